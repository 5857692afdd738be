// Text forms of date-time values: formatting and parsing by pattern, the
// lenient readers of typed dates and times, sort keys and the process-wide
// formats. Nothing here depends on the C locale: digits are '0'-'9' and the
// names are English.

#include <climits>
#include <cstring>
#include <ctime>

#include "core/date_time.h"
#include "platform/os/crt.h"

namespace {

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthShort[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
const char* const kDayShort[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The longest run of letters read as a full name.
constexpr int kNameLetters = 10;

// The three formats used wherever no pattern is given. Made on first use so
// that no static initialiser elsewhere meets them unconstructed.
struct DateTimeFormats {
    XiString dateTime{"YYYY/MM/DD HH:mm:ss.SSS"};
    XiString date{"YYYY/MM/DD"};
    XiString time{"HH:mm:ss.SSS"};
};

DateTimeFormats& Formats() {
    static DateTimeFormats formats;
    return formats;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLetter(char c) {
    return IsUpper(c) || (c >= 'a' && c <= 'z');
}
char ToUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char ToLower(char c) {
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
bool SameLetter(char a, char b) {
    return ToUpper(a) == ToUpper(b);
}

// Number of repetitions of the pattern letter at p.
int RunLength(const char* p) {
    int n = 1;
    while (p[n] == p[0])
        ++n;
    return n;
}

// A name run is the letter N or W followed by at most two more of the same
// letter in either case ("NN", "Nn", "NNN", "Nnn").
int NameRunLength(const char* p) {
    int n = 1;
    while (n < 3 && (p[n] == p[0] || p[n] == ToLower(p[0])))
        ++n;
    return n;
}

// Reads up to maxDigits digits (any number when maxDigits < 0); the value
// stops growing at INT32_MAX. Returns the number of digits read.
int ReadDigits(const char* text, int maxDigits, int32_t* value) {
    int64_t v = 0;
    int n = 0;
    while ((maxDigits < 0 || n < maxDigits) && IsDigit(text[n])) {
        v = v * 10 + (text[n] - '0');
        if (v > INT32_MAX)
            v = INT32_MAX;
        ++n;
    }
    *value = static_cast<int32_t>(v);
    return n;
}

const char* SkipNonDigits(const char* text) {
    while (*text && !IsDigit(*text))
        ++text;
    return text;
}

// Index of the full name that the letters at text spell (whole word, any
// case), or -1; *length receives the number of letters.
int MatchFullName(const char* text, const char* const* names, int count, int* length) {
    int n = 0;
    while (n < kNameLetters && IsLetter(text[n]))
        ++n;
    *length = n;
    for (int i = 0; i < count; ++i) {
        const char* name = names[i];
        int k = 0;
        while (k < n && name[k] && SameLetter(name[k], text[k]))
            ++k;
        if (k == n && name[k] == '\0' && n > 0)
            return i;
    }
    return -1;
}

// Index of the short name that the first three characters at text spell
// (any case), or -1.
int MatchShortName(const char* text, const char* const* names, int count) {
    for (int i = 0; i < count; ++i) {
        const char* name = names[i];
        if (SameLetter(name[0], text[0]) && SameLetter(name[1], text[1]) && SameLetter(name[2], text[2]))
            return i;
    }
    return -1;
}

// Reads a name by a run of two (full name) or three (short name) letters;
// returns the index or -1 and sets *length to the characters consumed.
int MatchName(const char* text, int run, const char* const* full, const char* const* abbreviated, int count,
              int* length) {
    if (run == 2)
        return MatchFullName(text, full, count, length);
    *length = 3;
    return MatchShortName(text, abbreviated, count);
}

// A number in exactly width digits (zero-padded, higher digits dropped), or
// in as many as it needs for a width of 1.
template <class Out> void AppendNumber(Out& out, int64_t value, int width) {
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char digits[20];
    if (width <= 1) {
        if (value < 0)
            out += '-';
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (n > 0)
            out += digits[--n];
        return;
    }
    for (; width > 20; --width)
        out += '0';
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    out.AppendBytes(digits, width);
}

template <class Out> void AppendName(Out& out, const char* name, bool upper) {
    for (const char* c = name; *c; ++c)
        out += upper ? ToUpper(*c) : *c;
}

// Writes the value digit by digit from the top, without taking its sign
// apart: -1 in two places gives "0/", which sorts before "00".
void AppendKeyDigits(XiString& out, int32_t value, int width) {
    int32_t divisor = 1;
    for (int i = 1; i < width; ++i)
        divisor *= 10;
    for (; divisor > 0; divisor /= 10)
        out += static_cast<char>('0' + value / divisor % 10);
}

// The inverse of AppendKeyDigits; a key that ends early reads as zeros.
int32_t ReadKeyDigits(const char*& key, int width) {
    int32_t value = 0;
    for (int i = 0; i < width; ++i) {
        value *= 10;
        if (*key) {
            value += *key - '0';
            ++key;
        }
    }
    return value;
}

// What a pattern shows, learned before it is written out.
struct Shown {
    int days = 0; // D letters in total
    bool hour = false;
    bool minute = false;
    bool second = false;
    bool millisecond = false;
};

Shown ScanPattern(const char* pattern) {
    Shown shown;
    for (const char* p = pattern; *p; ++p) {
        // The M of an AM marker is no month or minute.
        if ((*p == 'A' || *p == 'a') && (p[1] == 'M' || p[1] == 'm')) {
            ++p;
            continue;
        }
        switch (*p) {
        case 'D':
            ++shown.days;
            break;
        case 'H':
        case 'h':
            shown.hour = true;
            break;
        case 'm':
            shown.minute = true;
            break;
        case 's':
            shown.second = true;
            break;
        case 'S':
            shown.millisecond = true;
            break;
        default:
            break;
        }
    }
    return shown;
}

// Parts found by Parse, with what was read of them.
struct ParsedParts {
    int32_t year = 0;
    int32_t month = -1;
    int32_t day = -1;
    int32_t hour = -1;
    int32_t minute = -1;
    int32_t second = -1;
    int32_t millisecond = -1;
    bool yearRead = false;
    bool monthRead = false;
    bool dayRead = false;
    bool hourRead = false;
    bool minuteRead = false;
    bool secondRead = false;
    bool millisecondRead = false;
    int yearDigits = 0;
    bool twelveHour = false; // an h was read
    bool afternoon = false;  // a P marker was read
};

void StoreNumber(ParsedParts& parts, char letter, int32_t value, int digits) {
    switch (letter) {
    case 'D':
        parts.day = value;
        parts.dayRead = true;
        break;
    case 'M':
        parts.month = value;
        parts.monthRead = true;
        break;
    case 'Y':
        parts.year = value;
        parts.yearRead = true;
        parts.yearDigits = digits;
        break;
    case 'H':
    case 'h':
        parts.hour = value;
        parts.hourRead = true;
        parts.twelveHour = parts.twelveHour || letter == 'h';
        break;
    case 'm':
        parts.minute = value;
        parts.minuteRead = true;
        break;
    case 's':
        parts.second = value;
        parts.secondRead = true;
        break;
    default: // 'S'
        parts.millisecond = value;
        parts.millisecondRead = true;
        break;
    }
}

bool IsDateLetter(char c) {
    return c == 'D' || c == 'M' || c == 'Y';
}
bool IsTimeLetter(char c) {
    return c == 'H' || c == 'h' || c == 'm' || c == 's' || c == 'S';
}

// Walks the pattern over the text. False when a field cannot be read; a
// literal that does not match only ends the walk.
bool WalkPattern(const char* text, const char* pattern, bool fieldsOnly, ParsedParts& parts) {
    const char* t = text;
    const char* p = pattern;
    while (*p) {
        char c = *p;
        if (IsDateLetter(c) || IsTimeLetter(c)) {
            int run = RunLength(p);
            // A single D, M or Y takes every digit; any other run one digit a letter.
            int wanted = (IsDateLetter(c) && run == 1) ? -1 : run;
            int32_t value = 0;
            int digits = ReadDigits(t, wanted, &value);
            if (digits == 0 || (wanted > 0 && digits < wanted))
                return false;
            StoreNumber(parts, c, value, digits);
            t += digits;
            p += run;
        } else if (c == 'A' || c == 'a') {
            if (SameLetter(*t, 'P'))
                parts.afternoon = true;
            else if (!SameLetter(*t, 'A'))
                return false;
            ++t;
            ++p;
            if (*p == 'M' || *p == 'm') {
                ++p;
                if (!fieldsOnly) {
                    if (!SameLetter(*t, 'M'))
                        return false;
                    ++t;
                }
            }
        } else if (c == 'N' || c == 'W') {
            int run = NameRunLength(p);
            if (run == 1)
                return false;
            int length = 0;
            int index = c == 'N' ? MatchName(t, run, kMonthNames, kMonthShort, 12, &length)
                                 : MatchName(t, run, kDayNames, kDayShort, 7, &length);
            if (index < 0)
                return false;
            if (c == 'N') {
                parts.month = index + 1;
                parts.monthRead = true;
            }
            t += length;
            p += run;
        } else if (fieldsOnly) {
            ++p;
        } else if (*t == c) {
            ++p;
            ++t;
        } else {
            break;
        }
    }
    return true;
}

// Fills the time parts that were not read from the smaller ones; false when
// a part is out of range.
bool ResolveTime(ParsedParts& parts) {
    if (!parts.millisecondRead)
        parts.millisecond = 0;
    if (!parts.secondRead) {
        parts.second = parts.millisecond / 1000;
        parts.millisecond %= 1000;
    }
    if (!parts.minuteRead)
        parts.minute = parts.second / 60;
    if (!parts.hourRead)
        parts.hour = parts.minute / 60;
    return parts.hour <= 23 && parts.minute <= 59 && parts.second <= 59 && parts.millisecond <= 999;
}

// 24:00 with nothing after it stands for no time at all.
bool IsEndOfDay(const ParsedParts& parts) {
    return parts.hourRead && parts.hour == 24 && (!parts.minuteRead || parts.minute == 0) &&
           (!parts.secondRead || parts.second == 0) && (!parts.millisecondRead || parts.millisecond == 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Format

template <class Out> void XiDateTimeImp::FormatInto(Out& text, const char* pattern, bool fieldsOnly) const {
    XiString chosen; // keeps a default pattern alive while it is read
    if (!pattern || !*pattern) {
        const DateTimeFormats& formats = Formats();
        chosen = timeNull_ ? formats.date : dateNull_ ? formats.time : formats.dateTime;
        pattern = chosen.c_str();
    }
    XiDateTimeImp value(*this);
    const Shown shown = ScanPattern(pattern);

    // Round to the smallest unit shown, carrying upwards as far as shown.
    int32_t hour = value.timeNull_ ? 0 : value.hour_;
    int32_t minute = value.timeNull_ ? 0 : value.minute_;
    int32_t second = value.timeNull_ ? 0 : value.second_;
    int32_t millisecond = value.timeNull_ ? 0 : value.millisecond_;
    if (shown.hour && !shown.minute && minute > 29)
        ++hour;
    if (shown.minute && !shown.second && second > 29)
        ++minute;
    if (shown.second && !shown.millisecond && millisecond > 499)
        ++second;
    if (second == 60 && shown.minute) {
        second = 0;
        ++minute;
    }
    if (minute == 60 && shown.hour) {
        minute = 0;
        ++hour;
    }
    if (hour == 24) {
        hour = 0;
        if (!value.dateNull_)
            value.SetDateFromDayNumber(value.GetDayNumber() + int64_t{1});
    }
    const int32_t day = shown.days < 3 ? value.day_ : value.GetDayOfYear();
    const int32_t hour12 = hour > 12 ? hour - 12 : (hour == 0 ? 12 : hour);

    for (const char* p = pattern; *p;) {
        const char c = *p;
        switch (c) {
        case 'D':
        case 'H':
        case 'h':
        case 'M':
        case 'm':
        case 's':
        case 'S':
        case 'Y': {
            const int run = RunLength(p);
            int32_t number = c == 'D'   ? day
                             : c == 'H' ? hour
                             : c == 'h' ? hour12
                             : c == 'M' ? value.month_
                             : c == 'm' ? minute
                             : c == 's' ? second
                             : c == 'S' ? millisecond
                                        : value.year_;
            AppendNumber(text, number, run);
            p += run;
            break;
        }
        case 'N':
        case 'W': {
            const int run = NameRunLength(p);
            if (run == 2 || (run == 3 && p[1] == p[2])) {
                const char* name;
                if (c == 'N') {
                    int index = value.month_ >= 1 && value.month_ <= 12 ? value.month_ - 1 : 0;
                    name = run == 2 ? kMonthNames[index] : kMonthShort[index];
                } else {
                    int index = value.GetDayOfWeek();
                    name = run == 2 ? kDayNames[index] : kDayShort[index];
                }
                AppendName(text, name, IsUpper(p[1]));
            }
            p += run;
            break;
        }
        case 'A':
        case 'a':
            text += hour < 12 ? c : (c == 'A' ? 'P' : 'p');
            ++p;
            if (*p == 'M' || *p == 'm') {
                if (!fieldsOnly)
                    text += *p;
                ++p;
            }
            break;
        default:
            if (!fieldsOnly)
                text += c;
            ++p;
            break;
        }
    }
}

void XiDateTimeImp::Format(XiString& out, const char* pattern, bool fieldsOnly) const {
    XiString text; // built apart from out, which may hold the pattern
    FormatInto(text, pattern, fieldsOnly);
    out = text;
}

namespace {

// A caller's buffer as the target of FormatInto: it notes running out of
// room instead of growing.
struct BufferText {
    char* at;
    char* end;
    bool full = false;

    BufferText& operator+=(char c) {
        if (at < end)
            *at++ = c;
        else
            full = true;
        return *this;
    }
    void AppendBytes(const char* bytes, int32_t n) {
        if (end - at < n) {
            full = true;
            return;
        }
        std::memcpy(at, bytes, static_cast<size_t>(n));
        at += n;
    }
};

} // namespace

int32_t XiDateTimeImp::FormatTo(char* buffer, int32_t size, const char* pattern, bool fieldsOnly) const {
    if (size < 1)
        return -1;
    BufferText text{buffer, buffer + size - 1};
    FormatInto(text, pattern, fieldsOnly);
    if (text.full)
        return -1;
    *text.at = '\0';
    return static_cast<int32_t>(text.at - buffer);
}

// ---------------------------------------------------------------------------
// Parse

bool XiDateTimeImp::Parse(const char* text, const char* pattern, bool fieldsOnly) {
    XiString chosen; // keeps the default pattern alive while it is read
    if (!pattern || !*pattern) {
        chosen = Formats().dateTime;
        pattern = chosen.c_str();
    }
    if (!text)
        text = "";
    ParsedParts parts;

    // A failed parse keeps the parts it had read, through the setters so
    // that the flags stay true to the parts.
    auto fail = [&]() {
        if (parts.yearRead)
            SetYear(parts.year);
        if (parts.monthRead)
            SetMonth(parts.month);
        if (parts.dayRead)
            SetDay(parts.day);
        if (parts.hourRead)
            SetHour(parts.hour);
        if (parts.minuteRead)
            SetMinute(parts.minute);
        if (parts.secondRead)
            SetSecond(parts.second);
        if (parts.millisecondRead)
            SetMillisecond(parts.millisecond);
        normalized_ = false;
        return false;
    };

    if (!WalkPattern(text, pattern, fieldsOnly, parts))
        return fail();
    if (!(parts.yearRead && parts.monthRead) && !(parts.hourRead && parts.minuteRead))
        return fail();
    if (parts.yearRead && parts.monthRead && !parts.dayRead) {
        parts.day = 1;
        parts.dayRead = true;
    }
    if (parts.yearRead && parts.yearDigits <= 2)
        parts.year += parts.year < 50 ? 2000 : 1900;
    if (parts.twelveHour && parts.hourRead) {
        if (parts.hour > 12)
            return fail();
        if (parts.hour == 12)
            parts.hour = 0;
        if (parts.afternoon)
            parts.hour += 12;
    }

    // Turns what was read into a calendar date; false when it names none.
    auto resolveDate = [&]() {
        if (parts.yearRead && !parts.monthRead) {
            // The day count is the day of the year.
            int32_t dayOfYear = parts.dayRead ? parts.day : 1;
            if (dayOfYear < 1 || dayOfYear > (IsLeapYear(parts.year) ? 366 : 365))
                return false;
            DateOfDayNumber(DayNumberOf(parts.year, 1, dayOfYear), &parts.year, &parts.month, &parts.day);
        } else if (parts.monthRead && !parts.yearRead) {
            parts.year = (parts.month - 1) / 12 + 1;
            parts.month = (parts.month - 1) % 12 + 1;
        } else if (!parts.yearRead && !parts.monthRead) {
            // Only a day count: a day number.
            if (parts.day < 1)
                return false;
            DateOfDayNumber(parts.day, &parts.year, &parts.month, &parts.day);
        }
        return parts.month >= 1 && parts.month <= 12 && parts.day >= 1 &&
               parts.day <= DaysInMonth(parts.month, parts.year) && parts.year >= 1;
    };

    const bool anyDate = parts.yearRead || parts.monthRead || parts.dayRead;
    if (anyDate && !resolveDate())
        return fail();
    const bool anyTime = parts.hourRead || parts.minuteRead || parts.secondRead || parts.millisecondRead;
    const bool timeNull = !anyTime || IsEndOfDay(parts);
    if (!timeNull && !ResolveTime(parts))
        return fail();

    if (anyDate) {
        dateNull_ = false;
        year_ = parts.year;
        month_ = parts.month;
        day_ = parts.day;
    } else {
        SetDateNull(true);
    }
    if (timeNull) {
        SetTimeNull(true);
    } else {
        timeNull_ = false;
        SetTimeParts(parts.hour, parts.minute, parts.second, parts.millisecond);
    }
    normalized_ = true;
    return true;
}

// ---------------------------------------------------------------------------
// Lenient readers

const char* XiDateTimeImp::ReadDate(const char* text, int32_t* year, int32_t* month, int32_t* day) {
    const XiString format = Formats().date;
    const char* t = text ? text : "";
    bool yearRead = false;
    bool monthRead = false;
    bool dayRead = false;
    for (const char* p = format.c_str(); *p;) {
        const char c = *p;
        if (c == 'D' || c == 'M' || c == 'Y') {
            t = SkipNonDigits(t);
            int32_t value = 0;
            int digits = ReadDigits(t, c == 'Y' ? 4 : 2, &value);
            if (digits > 0) {
                int32_t* target = c == 'D' ? day : c == 'M' ? month : year;
                bool* read = c == 'D' ? &dayRead : c == 'M' ? &monthRead : &yearRead;
                *target = value;
                *read = true;
                t += digits;
            }
            p += RunLength(p);
        } else if (c == 'N') {
            const int run = NameRunLength(p);
            // The text stays at the start of the name; the next number skips it.
            for (const char* s = t; run >= 2 && *s; ++s) {
                int length = 0;
                int index = MatchName(s, run, kMonthNames, kMonthShort, 12, &length);
                if (index >= 0) {
                    *month = index + 1;
                    monthRead = true;
                    t = s;
                    break;
                }
            }
            p += run;
        } else {
            ++p;
        }
    }
    if (yearRead && *year < 100)
        *year += *year < 50 ? 2000 : 1900;
    if (!yearRead || !monthRead || !dayRead) {
        struct tm today {};
        if (!plat::LocalTime(time(nullptr), &today)) {
            today.tm_year = 0;
            today.tm_mon = 0;
            today.tm_mday = 1;
        }
        if (!yearRead)
            *year = today.tm_year + 1900;
        if (!monthRead)
            *month = today.tm_mon + 1;
        if (!dayRead)
            *day = today.tm_mday;
    }
    return t;
}

void XiDateTimeImp::ReadTime(const char* text, int32_t* hour, int32_t* minute, int32_t* second,
                             int32_t* millisecond) {
    const XiString format = Formats().time;
    const char* t = text ? text : "";
    *hour = *minute = *second = *millisecond = 0;
    bool twelveHour = false;
    bool morning = false;
    bool afternoon = false;
    for (const char* p = format.c_str(); *p;) {
        const char c = *p;
        if (IsTimeLetter(c)) {
            t = SkipNonDigits(t);
            int32_t value = 0;
            int digits = ReadDigits(t, c == 'S' ? 3 : 2, &value);
            if (digits > 0) {
                int32_t* target = (c == 'H' || c == 'h') ? hour
                                  : c == 'm'             ? minute
                                  : c == 's'             ? second
                                                         : millisecond;
                *target = value;
                t += digits;
            }
            twelveHour = twelveHour || c == 'h';
            p += RunLength(p);
        } else if (c == 'A' || c == 'a') {
            while (*t == ' ')
                ++t;
            if (SameLetter(*t, 'A') || SameLetter(*t, 'P')) {
                morning = SameLetter(*t, 'A');
                afternoon = !morning;
                ++t;
                if (SameLetter(*t, 'M'))
                    ++t;
            }
            ++p;
            if (*p == 'M' || *p == 'm')
                ++p;
        } else {
            ++p;
        }
    }
    if (twelveHour && morning && *hour == 12)
        *hour = 0;
    if (twelveHour && afternoon && *hour < 12)
        *hour += 12;
}

const char* XiDateTimeImp::ParseDate(const char* text) {
    const char* end = ReadDate(text, &year_, &month_, &day_);
    dateNull_ = false;
    SetTimeNull(true);
    normalized_ = false;
    return end;
}

void XiDateTimeImp::ParseTime(const char* text) {
    int32_t hour, minute, second, millisecond;
    ReadTime(text, &hour, &minute, &second, &millisecond);
    SetDateNull(true);
    timeNull_ = false;
    SetTimeParts(hour, minute, second, millisecond);
    normalized_ = false;
}

void XiDateTimeImp::ParseDateTime(const char* text) {
    int32_t hour, minute, second, millisecond;
    const char* rest = ReadDate(text, &year_, &month_, &day_);
    ReadTime(rest, &hour, &minute, &second, &millisecond);
    SetTimeParts(hour, minute, second, millisecond);
    dateNull_ = false;
    timeNull_ = false;
    normalized_ = false;
}

// ---------------------------------------------------------------------------
// Sort keys

XiString XiDateTimeImp::GetDateKey() const {
    XiString key;
    AppendKeyDigits(key, year_, 4);
    AppendKeyDigits(key, month_, 2);
    AppendKeyDigits(key, day_, 2);
    return key;
}

XiString XiDateTimeImp::GetTimeKey() const {
    XiString key;
    AppendKeyDigits(key, hour_, 2);
    AppendKeyDigits(key, minute_, 2);
    AppendKeyDigits(key, second_, 2);
    AppendKeyDigits(key, millisecond_, 3);
    return key;
}

XiString XiDateTimeImp::GetSortKey() const {
    return GetDateKey() + GetTimeKey();
}

void XiDateTimeImp::SetFromDateKey(const char* key) noexcept {
    const char* p = key ? key : "";
    year_ = ReadKeyDigits(p, 4);
    month_ = ReadKeyDigits(p, 2);
    day_ = ReadKeyDigits(p, 2);
    dateNull_ = false;
    SetTimeNull(true);
    ApplyKeyFlags();
}

void XiDateTimeImp::SetFromTimeKey(const char* key) noexcept {
    const char* p = key ? key : "";
    int32_t hour = ReadKeyDigits(p, 2);
    int32_t minute = ReadKeyDigits(p, 2);
    int32_t second = ReadKeyDigits(p, 2);
    int32_t millisecond = ReadKeyDigits(p, 3);
    SetDateNull(true);
    timeNull_ = false;
    SetTimeParts(hour, minute, second, millisecond);
    ApplyKeyFlags();
}

void XiDateTimeImp::SetFromSortKey(const char* key) noexcept {
    const char* p = key ? key : "";
    year_ = ReadKeyDigits(p, 4);
    month_ = ReadKeyDigits(p, 2);
    day_ = ReadKeyDigits(p, 2);
    int32_t hour = ReadKeyDigits(p, 2);
    int32_t minute = ReadKeyDigits(p, 2);
    int32_t second = ReadKeyDigits(p, 2);
    int32_t millisecond = ReadKeyDigits(p, 3);
    SetTimeParts(hour, minute, second, millisecond);
    dateNull_ = false;
    timeNull_ = false;
    ApplyKeyFlags();
}

void XiDateTimeImp::ApplyKeyFlags() noexcept {
    // The key of a null date or time reads back as null, not as parts 0 / -1.
    if (!dateNull_ && year_ == 0 && month_ == 0 && day_ == 0)
        dateNull_ = true;
    if (!timeNull_ && hour_ == -1 && minute_ == -1 && second_ == -1 && millisecond_ == -1)
        timeNull_ = true;
    normalized_ = PartsInRange();
}

// ---------------------------------------------------------------------------
// Process-wide formats

void XiDateTimeImp::SetDateFormat(const char* format) {
    if (!format || !*format)
        return;
    DateTimeFormats& formats = Formats();
    formats.date = format;
    formats.dateTime = formats.date.PlusText(" ") + formats.time;
}

void XiDateTimeImp::SetTimeFormat(const char* format) {
    if (!format || !*format)
        return;
    DateTimeFormats& formats = Formats();
    formats.time = format;
    formats.dateTime = formats.date.PlusText(" ") + formats.time;
}

XiString XiDateTimeImp::GetDateFormat() {
    return Formats().date;
}

XiString XiDateTimeImp::GetTimeFormat() {
    return Formats().time;
}

void XiDateTimeImp::ClearFormats() {
    DateTimeFormats& formats = Formats();
    formats.dateTime = XiString();
    formats.date = XiString();
    formats.time = XiString();
}
