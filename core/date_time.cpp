/*
 * Does the arithmetic of time spans and calendar dates by carrying parts in 64-bit integers with
 * floor division. Most setters store a part as given and clear the normalized flag when it may be
 * out of range; Normalize later carries the excess upward, from milliseconds to days. Dates go
 * through one running day number, so month lengths and leap years matter only where a date is
 * turned into that number or back. Null dates and null times hold marker values that the carries
 * must skip, so the null flags are settled before Normalize runs. Methods that answer a new value
 * copy this one, and copying normalizes a value whose flag is clear.
 */
#include "core/date_time.h"

#include <cmath>

#include "platform/os/crt.h"

namespace {

constexpr int64_t kMsPerDay = 86400000;
// Day number of 1899-12-30, day 0 of OLE Automation dates.
constexpr int64_t kOleEpochDay = 693594;

// Days before each month (index 0 = January; index 12 = the whole year).
constexpr int32_t kDaysBefore[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// Division rounding towards minus infinity, and its remainder (0..b-1 for b > 0).
int64_t FloorDiv(int64_t a, int64_t b) {
    // Integer division in C++ truncates towards zero, so a quotient with a remainder and operands
    // of opposite sign is one too high: -1 / 60 gives 0 and is corrected to -1.
    int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Pairs with FloorDiv so that quotient * b + remainder gives a back: -1 by 60 is quotient -1 and
// remainder 59, which is how a negative part borrows from the next larger one.
int64_t FloorMod(int64_t a, int64_t b) {
    return a - FloorDiv(a, b) * b;
}

// Parts are stored as 32-bit values; anything wider wraps, which only the
// absurd inputs reach, and never with undefined behaviour.
int32_t Narrow(int64_t value) {
    return static_cast<int32_t>(value);
}

bool InRange(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

} // namespace

// ---------------------------------------------------------------------------
// XiDurationImp

XiDurationImp::XiDurationImp(int32_t days, int32_t hours, int32_t minutes, int32_t seconds,
                             int32_t milliseconds) {
    SetParts(days, hours, minutes, seconds, milliseconds);
    Normalize(true);
}

XiDurationImp::XiDurationImp(const XiDuration& other)
    : XiDurationImp(other.IsSet() ? *other : XiDurationImp()) {}

// The base is built afresh instead of being copied from the other object; only the span's own
// fields are taken over.
XiDurationImp::XiDurationImp(const XiDurationImp& other)
    : XiImp(), normalized_(other.normalized_), days_(other.days_), hours_(other.hours_),
      minutes_(other.minutes_), seconds_(other.seconds_), milliseconds_(other.milliseconds_) {
    Normalize();
}

// Takes wide values so that callers can add or negate 32-bit parts without signed overflow; even
// the negated INT32_MIN is formed before it is narrowed. It clears the flag, so each caller
// normalizes afterwards or sets the flag itself.
void XiDurationImp::SetParts(int64_t days, int64_t hours, int64_t minutes, int64_t seconds,
                             int64_t milliseconds) noexcept {
    days_ = Narrow(days);
    hours_ = Narrow(hours);
    minutes_ = Narrow(minutes);
    seconds_ = Narrow(seconds);
    milliseconds_ = Narrow(milliseconds);
    normalized_ = false;
}

// Like the other part setters, it can only clear the flag. A good part does not set it again,
// because another part may still be out of range.
void XiDurationImp::SetDays(int32_t days) noexcept {
    days_ = days;
    if (days < 0)
        normalized_ = false;
}

void XiDurationImp::SetHours(int32_t hours) noexcept {
    hours_ = hours;
    if (!InRange(hours, 0, 23))
        normalized_ = false;
}

void XiDurationImp::SetMinutes(int32_t minutes) noexcept {
    minutes_ = minutes;
    if (!InRange(minutes, 0, 59))
        normalized_ = false;
}

void XiDurationImp::SetSeconds(int32_t seconds) noexcept {
    seconds_ = seconds;
    if (!InRange(seconds, 0, 59))
        normalized_ = false;
}

void XiDurationImp::SetMilliseconds(int32_t milliseconds) noexcept {
    milliseconds_ = milliseconds;
    if (!InRange(milliseconds, 0, 999))
        normalized_ = false;
}

// Works in two passes: floor carries from the smallest part up, then, for a negative span, a pass
// that moves every part to 0 or below. For -90 minutes the first pass gives -1 day, 22 hours, 30
// minutes; the second turns 30 into -30 and 22 into 23, then 23 into -1 and the day into 0,
// leaving -1 hour -30 minutes.
void XiDurationImp::Normalize(bool force) noexcept {
    if (!force && normalized_)
        return;
    int64_t ms = milliseconds_;
    // Each carry must be taken before the line below reduces the part it comes from, or the excess
    // would be lost.
    int64_t s = seconds_ + FloorDiv(ms, 1000);
    ms = FloorMod(ms, 1000);
    int64_t m = minutes_ + FloorDiv(s, 60);
    s = FloorMod(s, 60);
    int64_t h = hours_ + FloorDiv(m, 60);
    m = FloorMod(m, 60);
    int64_t d = days_ + FloorDiv(h, 24);
    h = FloorMod(h, 24);
    // The floor carries leave every smaller part positive; a negative span
    // gives those units back so that no part of it is above 0.
    if (d < 0) {
        if (ms > 0) {
            ms -= 1000;
            ++s;
        }
        // The unit given back above may have raised seconds from 59 to 60; subtracting 60 then
        // leaves 0 and passes the unit on. Minutes and hours behave the same way, so the steps
        // must run from small to large.
        if (s > 0) {
            s -= 60;
            ++m;
        }
        if (m > 0) {
            m -= 60;
            ++h;
        }
        if (h > 0) {
            h -= 24;
            ++d;
        }
    }
    SetParts(d, h, m, s, ms);
    // Must follow SetParts, which clears the flag.
    normalized_ = true;
}

// Compares normalized copies, so 90 minutes equals 1 hour 30 minutes and neither operand changes.
// Days are compared instead of subtracted because their difference may not fit 32 bits; the
// smaller parts are bounded once normalized, so their plain differences fit.
int32_t XiDurationImp::Compare(const XiDurationImp& other) const noexcept {
    XiDurationImp a(*this);
    XiDurationImp b(other);
    if (a.days_ != b.days_)
        return a.days_ < b.days_ ? -1 : 1;
    if (a.hours_ != b.hours_)
        return a.hours_ - b.hours_;
    if (a.minutes_ != b.minutes_)
        return a.minutes_ - b.minutes_;
    if (a.seconds_ != b.seconds_)
        return a.seconds_ - b.seconds_;
    return a.milliseconds_ - b.milliseconds_;
}

XiDuration XiDurationImp::Negate() const {
    XiDuration result = XiMake<XiDurationImp>();
    result->SetParts(-int64_t{days_}, -int64_t{hours_}, -int64_t{minutes_}, -int64_t{seconds_},
                     -int64_t{milliseconds_});
    result->Normalize(true);
    return result;
}

XiDuration XiDurationImp::Plus(const XiDurationImp& other) const {
    XiDuration result = XiMake<XiDurationImp>(*this);
    result->PlusInPlace(other);
    return result;
}

XiDuration XiDurationImp::Minus(const XiDurationImp& other) const {
    XiDuration result = XiMake<XiDurationImp>(*this);
    result->MinusInPlace(other);
    return result;
}

// All sums are formed before SetParts stores any of them, so other may be this very span. 50
// minutes plus 20 minutes stores 70, which Normalize turns into 1 hour 10 minutes.
void XiDurationImp::PlusInPlace(const XiDurationImp& other) noexcept {
    SetParts(int64_t{days_} + other.days_, int64_t{hours_} + other.hours_, int64_t{minutes_} + other.minutes_,
             int64_t{seconds_} + other.seconds_, int64_t{milliseconds_} + other.milliseconds_);
    Normalize(true);
}

void XiDurationImp::MinusInPlace(const XiDurationImp& other) noexcept {
    SetParts(int64_t{days_} - other.days_, int64_t{hours_} - other.hours_, int64_t{minutes_} - other.minutes_,
             int64_t{seconds_} - other.seconds_, int64_t{milliseconds_} - other.milliseconds_);
    Normalize(true);
}

// Every part is tested because a normalized negative span can have 0 days, as -1 hour -30 minutes
// does.
bool XiDurationImp::IsNegative() const noexcept {
    return days_ < 0 || hours_ < 0 || minutes_ < 0 || seconds_ < 0 || milliseconds_ < 0;
}

// Prints the sign once and the parts of the negated copy after it, since negative parts would each
// print their own minus. -1 hour -30 minutes becomes "-000000 01:30:00.000".
XiString XiDurationImp::ToText() const {
    XiDurationImp value(*this);
    char sign = '+';
    if (value.IsNegative()) {
        sign = '-';
        value.SetParts(-int64_t{value.days_}, -int64_t{value.hours_}, -int64_t{value.minutes_},
                       -int64_t{value.seconds_}, -int64_t{value.milliseconds_});
        value.Normalize(true);
    }
    XiString text;
    text.Format("%c%06d %02d:%02d:%02d.%03d", sign, value.days_, value.hours_, value.minutes_, value.seconds_,
                value.milliseconds_);
    return text;
}

// ---------------------------------------------------------------------------
// XiDateTimeImp: construction, parts and flags

XiDateTimeImp::XiDateTimeImp(int32_t mode) {
    // Any other mode, or a failed conversion, leaves the field initializers standing: 1900-01-01
    // at midnight, already normalized.
    if (mode == kModeNow)
        SetFromTime(time(nullptr));
}

XiDateTimeImp::XiDateTimeImp(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                             int32_t second, int32_t millisecond)
    : normalized_(false), year_(year), month_(month), day_(day), hour_(hour), minute_(minute),
      second_(second), millisecond_(millisecond) {
    // The flags are taken from the raw parts before Normalize, which would otherwise carry the
    // markers as numbers: 0-0-0 would become 30 November of year -1, and four times -1 would
    // become 22:58:58.999 of the day before.
    dateNull_ = year == 0 && month == 0 && day == 0;
    timeNull_ = hour == -1 && minute == -1 && second == -1 && millisecond == -1;
    Normalize(true);
}

XiDateTimeImp::XiDateTimeImp(const XiDateTime& other)
    : XiDateTimeImp(other.IsSet() ? *other : XiDateTimeImp()) {}

XiDateTimeImp::XiDateTimeImp(const XiDateTimeImp& other)
    : XiImp(), normalized_(other.normalized_), dateNull_(other.dateNull_), timeNull_(other.timeNull_),
      year_(other.year_), month_(other.month_), day_(other.day_), hour_(other.hour_), minute_(other.minute_),
      second_(other.second_), millisecond_(other.millisecond_) {
    Normalize();
}

XiDateTimeImp::XiDateTimeImp(time_t value) {
    SetFromTime(value);
}

void XiDateTimeImp::SetFromTime(time_t value) noexcept {
    struct tm local {};
    if (!plat::LocalTime(value, &local))
        return;
    dateNull_ = false;
    timeNull_ = false;
    // The C structure counts years from 1900 and months from 0.
    year_ = local.tm_year + 1900;
    month_ = local.tm_mon + 1;
    day_ = local.tm_mday;
    hour_ = local.tm_hour;
    minute_ = local.tm_min;
    second_ = local.tm_sec; // a leap second of 60 is carried below
    millisecond_ = 0;
    // Forced because the fields were written directly, so the flag may still be true from the
    // previous value.
    Normalize(true);
}

// Of all normalized dates only 29 February can stop existing when the year changes, hence the
// narrow test. Clearing a null date must come first, as it overwrites year, month and day
// together.
void XiDateTimeImp::SetYear(int32_t year) noexcept {
    if (dateNull_)
        SetDateNull(false);
    if (normalized_ && year != year_ && month_ == 2 && day_ > 28)
        normalized_ = false;
    year_ = year;
}

// Days 1 to 28 exist in every month, so they need no look at the calendar. Days 29 to 31 clear the
// flag even where the month has them; Normalize then rebuilds the same date, or moves 31 April on
// to 1 May.
void XiDateTimeImp::SetMonth(int32_t month) noexcept {
    if (dateNull_)
        SetDateNull(false);
    if (!InRange(month, 1, 12) || !InRange(day_, 1, 28))
        normalized_ = false;
    month_ = month;
}

void XiDateTimeImp::SetDay(int32_t day) noexcept {
    if (dateNull_)
        SetDateNull(false);
    if (!InRange(month_, 1, 12) || !InRange(day, 1, 28))
        normalized_ = false;
    day_ = day;
}

void XiDateTimeImp::SetHour(int32_t hour) noexcept {
    if (timeNull_)
        SetTimeNull(false);
    if (!InRange(hour, 0, 23))
        normalized_ = false;
    hour_ = hour;
}

void XiDateTimeImp::SetMinute(int32_t minute) noexcept {
    if (timeNull_)
        SetTimeNull(false);
    if (!InRange(minute, 0, 59))
        normalized_ = false;
    minute_ = minute;
}

void XiDateTimeImp::SetSecond(int32_t second) noexcept {
    if (timeNull_)
        SetTimeNull(false);
    if (!InRange(second, 0, 59))
        normalized_ = false;
    second_ = second;
}

void XiDateTimeImp::SetMillisecond(int32_t millisecond) noexcept {
    if (timeNull_)
        SetTimeNull(false);
    if (!InRange(millisecond, 0, 999))
        normalized_ = false;
    millisecond_ = millisecond;
}

// Clearing resets the date even when it was not null, so the date setters call this only after
// testing dateNull_. SetTimeNull differs: it keeps a time that is already there.
void XiDateTimeImp::SetDateNull(bool null) noexcept {
    dateNull_ = null;
    year_ = null ? 0 : 1900;
    month_ = null ? 0 : 1;
    day_ = null ? 0 : 1;
}

void XiDateTimeImp::SetTimeNull(bool null) noexcept {
    if (null) {
        SetTimeParts(-1, -1, -1, -1);
    } else if (timeNull_) {
        // The -1 parts of a null time are no time of day.
        SetTimeParts(0, 0, 0, 0);
    }
    timeNull_ = null;
}

// Stores the parts without touching either flag; callers must see to the normalized and null flags
// themselves.
void XiDateTimeImp::SetTimeParts(int32_t hour, int32_t minute, int32_t second, int32_t millisecond) noexcept {
    hour_ = hour;
    minute_ = minute;
    second_ = second;
    millisecond_ = millisecond;
}

// ---------------------------------------------------------------------------
// Calendar

bool XiDateTimeImp::IsLeapYear(int64_t year) noexcept {
    return FloorMod(year, 400) == 0 || (FloorMod(year, 4) == 0 && FloorMod(year, 100) != 0);
}

int64_t XiDateTimeImp::DaysBeforeYear(int64_t year) noexcept {
    // Floor division keeps the count consistent before year 1 as well.
    int64_t y = year - 1;
    // Year 1 gives 0, year 5 gives 4 * 365 + 1 = 1461, and year 0, a leap year, gives -366.
    return y * 365 + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400);
}

// Month 14 of 2023 becomes index 1 of 2024: 365 days of shift plus 31, so 396. Month 0 of 2024
// becomes December 2023: -365 + 334 = -31.
int64_t XiDateTimeImp::DaysBeforeMonth(int64_t month, int64_t year) noexcept {
    int64_t inYear = year + FloorDiv(month - 1, 12);
    int64_t index = FloorMod(month - 1, 12);
    int64_t shift = inYear == year ? 0 : DaysBeforeYear(inYear) - DaysBeforeYear(year);
    return shift + kDaysBefore[IsLeapYear(inYear) ? 1 : 0][index];
}

// The day may be any number, since it is simply added: day 0 of March names the last day of
// February.
int64_t XiDateTimeImp::DayNumberOf(int64_t year, int64_t month, int64_t day) noexcept {
    return DaysBeforeYear(year) + DaysBeforeMonth(month, year) + day;
}

void XiDateTimeImp::DateOfDayNumber(int64_t dayNumber, int32_t* year, int32_t* month, int32_t* day) noexcept {
    // 146,097 days make 400 years; the estimate is off by at most one year.
    int64_t y = FloorDiv((dayNumber - 1) * 400, 146097) + 1;
    // The two loops settle on the year whose preceding days fall short of dayNumber while the next
    // year's do not. For day 366 the estimate is year 1; the second loop moves to year 2, as 365
    // is less than 366.
    while (DaysBeforeYear(y) >= dayNumber)
        --y;
    while (DaysBeforeYear(y + 1) < dayNumber)
        ++y;
    int64_t rest = dayNumber - DaysBeforeYear(y); // 1..366
    const int32_t* before = kDaysBefore[IsLeapYear(y) ? 1 : 0];
    int32_t m = 12;
    // Finds the last month with fewer days before it than rest. A rest of 60 stops at February in
    // a leap year (60 - 31 = day 29) and at March otherwise (60 - 59 = day 1).
    while (m > 1 && before[m - 1] >= rest)
        --m;
    *year = Narrow(y);
    *month = m;
    *day = Narrow(rest - before[m - 1]);
}

void XiDateTimeImp::SetDateFromDayNumber(int64_t dayNumber) noexcept {
    // Number 0 is reserved for the null date, though by calendar count it would be 31 December of
    // year 0.
    if (dayNumber == 0) {
        SetDateNull(true);
        return;
    }
    DateOfDayNumber(dayNumber, &year_, &month_, &day_);
    dateNull_ = false;
}

int32_t XiDateTimeImp::GetDayNumber() const noexcept {
    return Narrow(GetWideDayNumber());
}

int64_t XiDateTimeImp::GetWideDayNumber() const noexcept {
    if (dateNull_)
        return 0;
    return DayNumberOf(year_, month_, day_);
}

int32_t XiDateTimeImp::GetDayOfYear() const noexcept {
    if (dateNull_)
        return 0;
    return Narrow(DaysBeforeMonth(month_, year_) + day_);
}

int32_t XiDateTimeImp::GetDayOfWeek() const noexcept {
    // Day 1 is a Monday, so the remainder counts from Sunday = 0; the floor remainder stays within
    // 0 to 6 for negative day numbers too.
    return Narrow(FloorMod(GetDayNumber(), 7));
}

int32_t XiDateTimeImp::GetMillisecondOfDay() const noexcept {
    if (timeNull_)
        return -1;
    return Narrow(((int64_t{hour_} * 60 + minute_) * 60 + second_) * 1000 + millisecond_);
}

void XiDateTimeImp::SetFromDayNumber(int32_t dayNumber) noexcept {
    SetDateFromDayNumber(dayNumber);
}

void XiDateTimeImp::SetMillisecondOfDay(int32_t millisecond) noexcept {
    if (millisecond == -1) {
        SetTimeNull(true);
        return;
    }
    timeNull_ = false;
    SetTimeParts(millisecond / 3600000, millisecond / 60000 % 60, millisecond / 1000 % 60,
                 millisecond % 1000);
    // 90,000,000 ms stores hour 25 and clears the flag; a later Normalize makes that 01:00 of the
    // next day.
    if (millisecond < 0 || hour_ > 23)
        normalized_ = false;
}

int32_t XiDateTimeImp::DaysInMonth(int32_t month, int32_t year) noexcept {
    if (!InRange(month, 1, 12))
        return 0;
    const int32_t* before = kDaysBefore[IsLeapYear(year) ? 1 : 0];
    // Neighbouring table entries differ by the month's length: February of a leap year is 60 - 31
    // = 29. The range test above keeps both indexes inside the table.
    return before[month] - before[month - 1];
}

bool XiDateTimeImp::PartsInRange() const noexcept {
    bool date = dateNull_ || (InRange(month_, 1, 12) && InRange(day_, 1, DaysInMonth(month_, year_)));
    bool time = timeNull_ || (InRange(hour_, 0, 23) && InRange(minute_, 0, 59) && InRange(second_, 0, 59) &&
                              InRange(millisecond_, 0, 999));
    return date && time;
}

// Compares the parts as they are stored, without normalizing either side. A null time's -1 hour
// puts it before midnight of the same date.
int32_t XiDateTimeImp::Compare(const XiDateTimeImp& other) const noexcept {
    const int32_t mine[] = {year_, month_, day_, hour_, minute_, second_, millisecond_};
    const int32_t theirs[] = {other.year_,   other.month_,  other.day_,        other.hour_,
                              other.minute_, other.second_, other.millisecond_};
    for (int i = 0; i < 7; ++i) {
        if (mine[i] == theirs[i])
            continue;
        // The wide difference is clamped so that its sign survives when it does not fit 32 bits.
        int64_t difference = int64_t{mine[i]} - theirs[i];
        if (difference > INT32_MAX)
            return INT32_MAX;
        if (difference < INT32_MIN)
            return INT32_MIN;
        return Narrow(difference);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// OLE dates

double XiDateTimeImp::ToOleDate() const noexcept {
    // A date without a time stands at midnight, so that its OLE date is the
    // whole day number rather than a hair before it.
    int64_t ms = timeNull_ ? 0 : GetMillisecondOfDay();
    // 1900-01-01 06:00 is day 693596, so the result is 2 + 0.25 = 2.25.
    return static_cast<double>(int64_t{GetDayNumber()} - kOleEpochDay) +
           static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

void XiDateTimeImp::SetFromOleDate(double oleDate) noexcept {
    // Not-a-number and infinities must go before the casts below, because converting a double that
    // the integer type cannot hold is undefined; the range test on dayNumber guards its cast
    // likewise.
    if (!std::isfinite(oleDate))
        return;
    double whole = std::floor(oleDate);
    double dayNumber = whole + static_cast<double>(kOleEpochDay);
    if (dayNumber < INT32_MIN || dayNumber > INT32_MAX)
        return;
    auto ms = static_cast<int64_t>(oleDate * kMsPerDay - whole * kMsPerDay);
    SetDateFromDayNumber(static_cast<int64_t>(dayNumber));
    timeNull_ = false;
    SetTimeParts(Narrow(ms / 3600000), Narrow(ms / 60000 % 60), Narrow(ms / 1000 % 60), 0);
    // Milliseconds were stored as 0, so the rest only decides the rounding: exactly 500 rounds
    // down, 501 up. Second 60 is left for Normalize, which may carry it as far as the next day.
    if (ms % 1000 > 500)
        ++second_;
    Normalize(true);
}

// ---------------------------------------------------------------------------
// Normalization and arithmetic

void XiDateTimeImp::Normalize(bool force) noexcept {
    if (!force && normalized_)
        return;
    int64_t dayCarry = 0;
    if (!timeNull_) {
        int64_t ms = millisecond_;
        int64_t s = second_ + FloorDiv(ms, 1000);
        int64_t m = minute_ + FloorDiv(s, 60);
        int64_t h = hour_ + FloorDiv(m, 60);
        // The time is worked out before the date because the date needs these whole days. 25:00 on
        // 31 December 2023 gives hour 1 and a carry of 1; day 32 then becomes 1 January 2024.
        dayCarry = FloorDiv(h, 24);
        SetTimeParts(Narrow(FloorMod(h, 24)), Narrow(FloorMod(m, 60)), Narrow(FloorMod(s, 60)),
                     Narrow(FloorMod(ms, 1000)));
    }
    // A null date has no day to carry into: the whole days are dropped.
    if (!dateNull_) {
        int64_t year = year_ + FloorDiv(int64_t{month_} - 1, 12);
        int64_t month = FloorMod(int64_t{month_} - 1, 12) + 1;
        int64_t day = day_ + dayCarry;
        // Days 1 to 28 are valid in any month and are stored directly; others take the longer way
        // through the day number, which makes 30 February 2023 into 2 March.
        if (day < 1 || day > 28) {
            SetDateFromDayNumber(DayNumberOf(year, month, day));
        } else {
            year_ = Narrow(year);
            month_ = Narrow(month);
            day_ = Narrow(day);
        }
    }
    normalized_ = true;
}

// Shared by the four add and subtract methods; sign is 1 or -1. The order can matter when a step
// lands on day number 0: the date turns null there, and the remaining step no longer moves it.
void XiDateTimeImp::MoveBy(const XiDurationImp& duration, int32_t sign, bool daysFirst) noexcept {
    auto moveDays = [&] {
        if (!dateNull_)
            SetDateFromDayNumber(DayNumberOf(year_, month_, day_) + int64_t{sign} * duration.GetDays());
    };
    if (daysFirst)
        moveDays();
    // With a null time the span's smaller parts are ignored: 1 day 12 hours moves the date by 1
    // day.
    if (!timeNull_) {
        SetTimeParts(Narrow(hour_ + int64_t{sign} * duration.GetHours()),
                     Narrow(minute_ + int64_t{sign} * duration.GetMinutes()),
                     Narrow(second_ + int64_t{sign} * duration.GetSeconds()),
                     Narrow(millisecond_ + int64_t{sign} * duration.GetMilliseconds()));
        // Forced because SetTimeParts leaves the flag as it was; this also carries whole days into
        // the date.
        Normalize(true);
    }
    if (!daysFirst)
        moveDays();
}

XiDateTime XiDateTimeImp::Add(const XiDurationImp& duration) const {
    XiDateTime result = XiMake<XiDateTimeImp>(*this);
    result->MoveBy(duration, 1, false);
    return result;
}

XiDateTime XiDateTimeImp::Subtract(const XiDurationImp& duration) const {
    XiDateTime result = XiMake<XiDateTimeImp>(*this);
    result->MoveBy(duration, -1, false);
    return result;
}

void XiDateTimeImp::AddInPlace(const XiDurationImp& duration) noexcept {
    MoveBy(duration, 1, true);
}

void XiDateTimeImp::SubtractInPlace(const XiDurationImp& duration) noexcept {
    MoveBy(duration, -1, true);
}

XiDuration XiDateTimeImp::Difference(const XiDateTimeImp& other) const {
    // Day numbers of far years do not fit 32 bits, nor does the span
    // between them: a span that a duration cannot count is refused rather
    // than wrapped into a wrong one.
    const int64_t span = GetWideDayNumber() - other.GetWideDayNumber();
    if (span > INT32_MAX || span < INT32_MIN)
        return XiDuration();
    const auto days = static_cast<int32_t>(span);
    // A null time holds -1 in each part, so subtracting it directly would put every part off by
    // one; the null side is left out instead.
    if (timeNull_ && !other.timeNull_)
        return XiMake<XiDurationImp>(days, -other.hour_, -other.minute_, -other.second_, -other.millisecond_);
    if (other.timeNull_ && !timeNull_)
        return XiMake<XiDurationImp>(days, hour_, minute_, second_, millisecond_);
    // When both times are null the -1 parts cancel to 0 and only days remain. Negative differences
    // are settled by the constructor: 1 day and -22 hours becomes 2 hours.
    return XiMake<XiDurationImp>(days, hour_ - other.hour_, minute_ - other.minute_, second_ - other.second_,
                                 millisecond_ - other.millisecond_);
}
