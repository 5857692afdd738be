#pragma once

#include <cstdint>
#include <ctime>

#include "core/block_pool.h"
#include "core/object.h"
#include "core/string.h"

class XiDateTimeImp;
class XiDurationImp;

using XiDateTime = XiHandle<XiDateTimeImp>;
using XiDuration = XiHandle<XiDurationImp>;

// A signed span of days, hours, minutes, seconds and milliseconds. Held
// through handles like every value of the system; operations that give a new
// span make a new object. A normalized span has hours 0-23, minutes and
// seconds 0-59 and milliseconds 0-999 when it is not negative, and every part
// 0 or negative when it is.
class XiDurationImp : public XiImp {
    XI_TYPE_OWN(XiDurationImp)

public:
    // Stores the parts and normalizes them.
    explicit XiDurationImp(int32_t days = 0, int32_t hours = 0, int32_t minutes = 0, int32_t seconds = 0,
                           int32_t milliseconds = 0);
    // Copies the other span (an empty handle gives the zero span) and
    // normalizes the copy when the original was not normalized.
    explicit XiDurationImp(const XiDuration& other);
    XiDurationImp(const XiDurationImp& other);

    int32_t GetDays() const noexcept { return days_; }
    int32_t GetHours() const noexcept { return hours_; }
    int32_t GetMinutes() const noexcept { return minutes_; }
    int32_t GetSeconds() const noexcept { return seconds_; }
    int32_t GetMilliseconds() const noexcept { return milliseconds_; }
    bool IsNormalized() const noexcept { return normalized_; }

    // Store one part; the span stays normalized only when the part lies in
    // its range (days: not negative).
    void SetDays(int32_t days) noexcept;
    void SetHours(int32_t hours) noexcept;
    void SetMinutes(int32_t minutes) noexcept;
    void SetSeconds(int32_t seconds) noexcept;
    void SetMilliseconds(int32_t milliseconds) noexcept;

    // Carries every part into its range (floor carries, so negative parts
    // borrow); a negative span ends with no part above 0. Does nothing when
    // already normalized unless forced.
    void Normalize(bool force = false) noexcept;

    // Order of the two spans by value: negative, 0 or positive.
    int32_t Compare(const XiDurationImp& other) const noexcept;
    static bool IsLess(const XiDurationImp& a, const XiDurationImp& b) noexcept { return a.Compare(b) < 0; }

    // New spans: every part negated; the part-wise sum or difference.
    XiDuration Negate() const;
    XiDuration Plus(const XiDurationImp& other) const;
    XiDuration Minus(const XiDurationImp& other) const;
    void PlusInPlace(const XiDurationImp& other) noexcept;
    void MinusInPlace(const XiDurationImp& other) noexcept;

    // "+DDDDDD hh:mm:ss.SSS" of the absolute value, with '-' for a negative span.
    XiString ToText() const;

private:
    void SetParts(int64_t days, int64_t hours, int64_t minutes, int64_t seconds,
                  int64_t milliseconds) noexcept;
    bool IsNegative() const noexcept;

    bool normalized_ = false; // every part known to lie in its range
    int32_t days_ = 0;
    int32_t hours_ = 0;
    int32_t minutes_ = 0;
    int32_t seconds_ = 0;
    int32_t milliseconds_ = 0;
};

// The system's one date-and-time value: calendar parts from year to
// millisecond in the proleptic Gregorian calendar, with separate null flags
// for the date and the time. A null date has year, month and day 0; a null
// time has its four parts -1. Day numbers count from 0001-01-01 = day 1; the
// day of the week is the day number modulo 7 (0 = Sunday). Values are held
// through handles and come from a block pool.
//
// Parts may be set out of range; the normalized flag says whether they are
// known to be in range, and Normalize carries them (floor carries, so negative
// parts borrow from the next larger part).
//
// Text forms use pattern letters (case-sensitive): Y year, M month, N month
// name, D day, W weekday name, H hour (24-hour), h hour (12-hour), m minute,
// s second, S millisecond, A or a the AM/PM marker; every other character is
// a literal. Three process-wide formats stand in wherever no pattern is given.
class XiDateTimeImp : public XiImp {
    XI_POOLED(XiDateTimeImp, 100)
    XI_TYPE_OWN(XiDateTimeImp)

public:
    static constexpr int32_t kModeNow = 1; // construction mode: the current local date and time

    // kModeNow: the current local date and time (milliseconds 0); any other
    // mode: 1900-01-01 00:00:00.000. Neither part null; normalized.
    explicit XiDateTimeImp(int32_t mode = 0);
    // Stores the parts and normalizes. The date is null when year, month and
    // day are all 0; the time when the four time parts are all -1.
    XiDateTimeImp(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                  int32_t millisecond);
    // Copies flags and parts (an empty handle gives 1900-01-01 00:00) and
    // normalizes the copy when the original was not normalized.
    explicit XiDateTimeImp(const XiDateTime& other);
    XiDateTimeImp(const XiDateTimeImp& other);
    // The local date and time of a C time value.
    explicit XiDateTimeImp(time_t value);

    // Local-time conversion, milliseconds 0, neither part null, normalized. A
    // value the C library cannot convert leaves this value unchanged.
    void SetFromTime(time_t value) noexcept;

    int32_t GetYear() const noexcept { return year_; }
    int32_t GetMonth() const noexcept { return month_; }
    int32_t GetDay() const noexcept { return day_; }
    int32_t GetHour() const noexcept { return hour_; }
    int32_t GetMinute() const noexcept { return minute_; }
    int32_t GetSecond() const noexcept { return second_; }
    int32_t GetMillisecond() const noexcept { return millisecond_; }
    bool IsDateNull() const noexcept { return dateNull_; }
    bool IsTimeNull() const noexcept { return timeNull_; }
    bool IsNormalized() const noexcept { return normalized_; }

    // Date setters clear the date null flag (a null date first becomes
    // 1900-01-01). SetYear keeps normalized unless it moves a day 29-31 of
    // February into another year; SetMonth and SetDay keep it only when the
    // month is 1-12 and the day 1-28.
    void SetYear(int32_t year) noexcept;
    void SetMonth(int32_t month) noexcept;
    void SetDay(int32_t day) noexcept;
    // Time setters clear the time null flag (a null time first becomes
    // 00:00:00.000) and keep normalized only when the new part is in range.
    void SetHour(int32_t hour) noexcept;
    void SetMinute(int32_t minute) noexcept;
    void SetSecond(int32_t second) noexcept;
    void SetMillisecond(int32_t millisecond) noexcept;
    // Setting makes the date 0-0-0; clearing makes it 1900-01-01.
    void SetDateNull(bool null) noexcept;
    // Setting makes the four time parts -1; clearing a null time makes it
    // 00:00:00.000.
    void SetTimeNull(bool null) noexcept;

    // Day number of the date, day of the year (1-366) and day of the week
    // (0 = Sunday); a null date has day number 0 and day of the year 0.
    int32_t GetDayNumber() const noexcept;
    // The same day number without narrowing to 32 bits: the years far from
    // ours that a date can hold name day numbers beyond them.
    int64_t GetWideDayNumber() const noexcept;
    int32_t GetDayOfYear() const noexcept;
    int32_t GetDayOfWeek() const noexcept;
    // Milliseconds since midnight; -1 for a null time.
    int32_t GetMillisecondOfDay() const noexcept;
    // 0 makes the date null; any other number sets the date it names.
    void SetFromDayNumber(int32_t dayNumber) noexcept;
    // -1 makes the time null; otherwise the hour is not reduced modulo 24
    // (normalized is cleared when it comes out above 23).
    void SetMillisecondOfDay(int32_t millisecond) noexcept;
    // Days of the month (1-12) in the year; 0 for any other month.
    static int32_t DaysInMonth(int32_t month, int32_t year) noexcept;

    // First non-zero difference of year, month, day, hour, minute, second,
    // millisecond (this minus other); 0 when equal.
    int32_t Compare(const XiDateTimeImp& other) const noexcept;

    // OLE Automation date: days since 1899-12-30 with the time as a fraction
    // (a null time counts as midnight).
    double ToOleDate() const noexcept;
    // Date and time of an OLE date, rounded to whole seconds; a value that is
    // not finite or names no 32-bit day number leaves this value unchanged.
    void SetFromOleDate(double oleDate) noexcept;

    // Carries every part into its range; a day outside 1-28 is rebuilt
    // through the day number. Does nothing when normalized unless forced.
    void Normalize(bool force = false) noexcept;

    // New values moved by the span: the time parts (unless the time is null)
    // with carries into the date, then the date (unless null) by the days.
    XiDateTime Add(const XiDurationImp& duration) const;
    XiDateTime Subtract(const XiDurationImp& duration) const;
    // The same on this value: the days first, then the time parts.
    void AddInPlace(const XiDurationImp& duration) noexcept;
    void SubtractInPlace(const XiDurationImp& duration) noexcept;
    // The span from other to this value. A null time on one side counts the
    // other side's time from midnight. Empty when the days between the two
    // dates are more than a span can count (32 bits).
    XiDuration Difference(const XiDateTimeImp& other) const;

    // Text of the value by the pattern (an empty pattern: the date format for
    // a null time, the time format for a null date, else the date-time
    // format). The value is rounded to the smallest unit the pattern shows.
    // fieldsOnly leaves out the literals.
    void Format(XiString& out, const char* pattern, bool fieldsOnly = false) const;
    // The same text into buffer, closed by a NUL, without a string made:
    // the length, or -1 when it needs more than size - 1 characters (the
    // buffer then holds nothing of use). The pattern must not lie in buffer.
    int32_t FormatTo(char* buffer, int32_t size, const char* pattern, bool fieldsOnly = false) const;
    // Reads the text by the pattern (empty: the date-time format); true when
    // it fits. fieldsOnly skips the pattern's literals without reading them.
    // On failure the parts already read are kept, normalized cleared.
    bool Parse(const char* text, const char* pattern, bool fieldsOnly = false);
    // Lenient readers of typed text by the process-wide formats: digits are
    // found wherever they are, missing date parts come from today. ParseDate
    // answers the position after the date; it leaves the time null,
    // ParseTime leaves the date null, ParseDateTime neither. None of them
    // normalizes.
    const char* ParseDate(const char* text);
    void ParseTime(const char* text);
    void ParseDateTime(const char* text);

    // Fixed-width digit keys that sort in time order: YYYYMMDD, HHmmssSSS and
    // both together. A null time's key sorts before every real time.
    XiString GetDateKey() const;
    XiString GetTimeKey() const;
    XiString GetSortKey() const;
    // Read keys back: the date key leaves the time null, the time key the
    // date null. A key of a null date or time reads back as null.
    void SetFromDateKey(const char* key) noexcept;
    void SetFromTimeKey(const char* key) noexcept;
    void SetFromSortKey(const char* key) noexcept;

    // Process-wide formats. An empty text changes nothing; otherwise the
    // format is replaced and the date-time format becomes date format, one
    // space, time format.
    static void SetDateFormat(const char* format);
    static void SetTimeFormat(const char* format);
    static XiString GetDateFormat();
    static XiString GetTimeFormat();
    // Empties all three formats (application teardown).
    static void ClearFormats();

private:
    // Format's body, writing into a growing string or a fixed buffer.
    template <class Out> void FormatInto(Out& text, const char* pattern, bool fieldsOnly) const;
    // Calendar arithmetic on wide values so that no part overflows on the way.
    static bool IsLeapYear(int64_t year) noexcept;
    static int64_t DaysBeforeYear(int64_t year) noexcept;
    // Days from the start of the year to the start of the month; the month
    // may lie outside 1-12 and then counts into the neighbouring years.
    static int64_t DaysBeforeMonth(int64_t month, int64_t year) noexcept;
    static int64_t DayNumberOf(int64_t year, int64_t month, int64_t day) noexcept;
    static void DateOfDayNumber(int64_t dayNumber, int32_t* year, int32_t* month, int32_t* day) noexcept;
    void SetDateFromDayNumber(int64_t dayNumber) noexcept;
    void SetTimeParts(int32_t hour, int32_t minute, int32_t second, int32_t millisecond) noexcept;
    void MoveBy(const XiDurationImp& duration, int32_t sign, bool daysFirst) noexcept;
    bool PartsInRange() const noexcept;
    static const char* ReadDate(const char* text, int32_t* year, int32_t* month, int32_t* day);
    static void ReadTime(const char* text, int32_t* hour, int32_t* minute, int32_t* second,
                         int32_t* millisecond);
    void ApplyKeyFlags() noexcept;

    bool normalized_ = true; // every part known to lie in its range
    bool dateNull_ = false;  // no date: year, month, day 0
    bool timeNull_ = false;  // no time: hour, minute, second, millisecond -1
    int32_t year_ = 1900;
    int32_t month_ = 1;       // 1-12
    int32_t day_ = 1;         // 1-31
    int32_t hour_ = 0;        // 0-23
    int32_t minute_ = 0;      // 0-59
    int32_t second_ = 0;      // 0-59
    int32_t millisecond_ = 0; // 0-999
};
