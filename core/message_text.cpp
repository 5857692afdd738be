/*
 * Finds the text for a message id and fills in its arguments without trusting the format to match
 * them. XiLookupStringArgs asks the loaded string sets first, then the caller's fallback, then the
 * built-in defaults, and passes the chosen format to XiFormatChecked. That function reads one
 * conversion at a time, takes its arguments from a counted list and rebuilds a pattern that agrees
 * with the type really passed to the C formatter. The string sets sit in one process-wide table,
 * which owns them from XiStringTableAppend until ClearStringTable.
 */
#include "core/message_text.h"

#include "core/message_ids.h"

#include <cstring>
#include <vector>

#include "platform/os/crt.h"

namespace {

// The process-wide table of string sets, in load order; it owns the sets.
std::vector<XiStringSet*>& Table() {
    // Created on first use, so sets can be appended even during static initialisation. The vector
    // holds plain pointers and its own destruction frees no set; ClearStringTable does that.
    static std::vector<XiStringSet*> table;
    return table;
}

// One conversion of a format, as read: "%[flags][width][.precision][length]conversion".
struct Conversion {
    char flags[10];
    int32_t flagCount = 0;
    bool widthStar = false;
    // -1 means not given, here and for precision, because 0 is a real value: "%.0f" differs from
    // "%f".
    int32_t width = -1;
    bool precisionStar = false;
    int32_t precision = -1;
    int32_t longs = 0;  // count of 'l' (or an I64 modifier as 2)
    int32_t shorts = 0;
    char conversion = 0;
};

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }

int32_t ReadNumber(const char*& p) {
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        // Stops adding digits once the value has six, but still skips the rest, so the number
        // cannot overflow: "1234567" gives 123456.
        if (v < 100000)
            v = v * 10 + (*p - '0');
        ++p;
    }
    return static_cast<int32_t>(v);
}

// Reads the conversion after '%'; false when it is not a complete one.
bool ReadConversion(const char*& p, Conversion* s) {
    while (IsFlag(*p)) {
        // Keeps at most seven flags and drops the others. The spare places hold the '-' that
        // XiFormatChecked adds for a negative '*' width, and the terminator.
        if (s->flagCount < static_cast<int32_t>(sizeof s->flags) - 3)
            s->flags[s->flagCount++] = *p;
        ++p;
    }
    s->flags[s->flagCount] = '\0';
    if (*p == '*') {
        s->widthStar = true;
        ++p;
    } else if (*p >= '0' && *p <= '9') {
        s->width = ReadNumber(p);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            s->precisionStar = true;
            ++p;
        } else {
            // A dot without digits gives precision 0, as in C.
            s->precision = ReadNumber(p);
        }
    }
    for (;;) {
        if (*p == 'l') {
            ++s->longs;
            ++p;
        } else if (*p == 'h') {
            ++s->shorts;
            ++p;
        } else if (*p == 'L' || *p == 'q' || *p == 'j' || *p == 'z' || *p == 't' || *p == 'w') {
            if (*p == 'q' || *p == 'j')
                s->longs = 2;
            ++p;
        } else if (*p == 'I') {
            // The tests run left to right and stop at the first mismatch, so a format ending just
            // after 'I' is not read past its terminator.
            if (p[1] == '6' && p[2] == '4') {
                s->longs = 2;
                p += 3;
            } else if (p[1] == '3' && p[2] == '2') {
                p += 3;
            } else {
                ++p;
            }
        } else {
            break;
        }
    }
    // The end of the text needs its own test, since strchr also finds the terminator. On failure p
    // stays at the character that did not fit, and the caller goes on from there.
    if (!*p || !std::strchr("diouxXeEfFgGaAcsSpn", *p))
        return false;
    s->conversion = *p++;
    return true;
}

// Appends snprintf output of one conversion, whatever its length.
void AppendFormatted(XiString& out, const char* pattern, ...) __attribute__((format(printf, 2, 3)));
void AppendFormatted(XiString& out, const char* pattern, ...) {
    char buffer[256];
    va_list args;
    va_start(args, pattern);
    int32_t length = 0;
    char* text = plat::VFormat(buffer, sizeof buffer, &length, pattern, args);
    va_end(args);
    out.AppendBytes(text, length);
    // A text too long for the local buffer comes back in an array of its own, which is freed here
    // after the copy.
    if (text != buffer)
        delete[] text;
}

// Builds "%<flags><width><.precision><modifier><conversion>" for snprintf.
void BuildPattern(char* to, size_t size, const Conversion& s, const char* modifier, char conversion) {
    char width[16] = "";
    char precision[16] = "";
    if (s.width >= 0)
        plat::FormatC(width, sizeof width, "%d", s.width);
    if (s.precision >= 0)
        plat::FormatC(precision, sizeof precision, ".%d", s.precision);
    // The caller must pass a value of exactly the type that modifier and conversion name; the
    // modifiers written in the message itself are not carried over.
    plat::FormatC(to, size, "%%%s%s%s%s%c", s.flags, width, precision, modifier, conversion);
}

int64_t AsSigned(const XiFormatArg& a) {
    switch (a.kind) {
    case XiFormatArg::kSigned:
        return a.i;
    case XiFormatArg::kUnsigned:
        // A value above the signed range turns negative here, but the unsigned conversions cast it
        // back and get the same bits.
        return static_cast<int64_t>(a.u);
    case XiFormatArg::kDouble:
        // Out of range (or NaN) becomes 0 instead of undefined behaviour.
        return (a.d > -9.2e18 && a.d < 9.2e18) ? static_cast<int64_t>(a.d) : 0;
    default:
        return 0;
    }
}

double AsDouble(const XiFormatArg& a) {
    switch (a.kind) {
    case XiFormatArg::kSigned:
        return static_cast<double>(a.i);
    case XiFormatArg::kUnsigned:
        return static_cast<double>(a.u);
    case XiFormatArg::kDouble:
        return a.d;
    default:
        return 0.0;
    }
}

// Shows an argument that does not fit its conversion in its own kind's form.
void AppendOwnForm(XiString& out, const Conversion& s, const XiFormatArg& a) {
    // Flags, width and precision are kept and only the conversion letter changes: "%5d" given the
    // text "abc" is printed with "%5s".
    char pattern[64];
    switch (a.kind) {
    case XiFormatArg::kSigned:
        BuildPattern(pattern, sizeof pattern, s, "ll", 'd');
        AppendFormatted(out, pattern, static_cast<long long>(a.i));
        break;
    case XiFormatArg::kUnsigned:
        BuildPattern(pattern, sizeof pattern, s, "ll", 'u');
        AppendFormatted(out, pattern, static_cast<unsigned long long>(a.u));
        break;
    case XiFormatArg::kDouble:
        BuildPattern(pattern, sizeof pattern, s, "", 'g');
        AppendFormatted(out, pattern, a.d);
        break;
    case XiFormatArg::kText:
        BuildPattern(pattern, sizeof pattern, s, "", 's');
        AppendFormatted(out, pattern, a.s ? a.s : "(null)");
        break;
    case XiFormatArg::kPointer:
        BuildPattern(pattern, sizeof pattern, s, "", 'p');
        AppendFormatted(out, pattern, a.p);
        break;
    case XiFormatArg::kNone:
        break;
    }
}

bool IsNumber(const XiFormatArg& a) {
    return a.kind == XiFormatArg::kSigned || a.kind == XiFormatArg::kUnsigned || a.kind == XiFormatArg::kDouble;
}

// Formats one conversion with its argument, at the sizes of the 32-bit
// original: plain integer conversions are 32 bits, ll/I64 64 bits.
void AppendConversion(XiString& out, const Conversion& s, const XiFormatArg& a) {
    char pattern[64];
    const char c = s.conversion;
    if (c == 'd' || c == 'i') {
        if (!IsNumber(a))
            return AppendOwnForm(out, s, a);
        int64_t v = AsSigned(a);
        // A single 'l' still means 32 bits, so 4294967297 prints as 1 with "%ld" and in full with
        // "%lld". With "%hd", 70000 prints as 4464.
        if (s.longs < 2)
            v = s.shorts ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
        BuildPattern(pattern, sizeof pattern, s, "ll", c);
        return AppendFormatted(out, pattern, static_cast<long long>(v));
    }
    if (c == 'o' || c == 'u' || c == 'x' || c == 'X') {
        if (!IsNumber(a))
            return AppendOwnForm(out, s, a);
        uint64_t v = static_cast<uint64_t>(AsSigned(a));
        // Narrowing before printing keeps a negative number at its 32-bit width: -1 with "%x"
        // gives ffffffff, not sixteen digits.
        if (s.longs < 2)
            v = s.shorts ? static_cast<uint16_t>(v) : static_cast<uint32_t>(v);
        BuildPattern(pattern, sizeof pattern, s, "ll", c);
        return AppendFormatted(out, pattern, static_cast<unsigned long long>(v));
    }
    if (std::strchr("eEfFgGaA", c)) {
        if (!IsNumber(a))
            return AppendOwnForm(out, s, a);
        BuildPattern(pattern, sizeof pattern, s, "", c);
        return AppendFormatted(out, pattern, AsDouble(a));
    }
    if (c == 'c') {
        if (!IsNumber(a))
            return AppendOwnForm(out, s, a);
        BuildPattern(pattern, sizeof pattern, s, "", 'c');
        return AppendFormatted(out, pattern, static_cast<int>(static_cast<unsigned char>(AsSigned(a))));
    }
    if (c == 's' || c == 'S') {
        // A number given to "%s" is printed as a number and never used as a text pointer.
        if (a.kind != XiFormatArg::kText)
            return AppendOwnForm(out, s, a);
        BuildPattern(pattern, sizeof pattern, s, "", 's');
        return AppendFormatted(out, pattern, a.s ? a.s : "(null)");
    }
    if (c == 'p') {
        if (a.kind != XiFormatArg::kPointer && a.kind != XiFormatArg::kText)
            return AppendOwnForm(out, s, a);
        BuildPattern(pattern, sizeof pattern, s, "", 'p');
        return AppendFormatted(out, pattern, a.p);
    }
}

}  // namespace

// The table takes ownership, so a set must be appended only once and not deleted by the caller.
// Null is ignored.
void XiStringTableAppend(XiStringSet* set) {
    if (set)
        Table().push_back(set);
}

void ClearStringTable() {
    // The sets are moved out first, so the table is already empty while their destructors run.
    std::vector<XiStringSet*> sets;
    sets.swap(Table());
    for (XiStringSet* set : sets)
        delete set;
}

int32_t XiStringTableCount() { return static_cast<int32_t>(Table().size()); }

// The first non-empty answer in load order wins, so an earlier set hides the same id in later
// ones. An empty result means that no set has a text.
XiString XiStringTableText(XiStringId id) {
    // By index: a set's answer may itself look texts up.
    for (size_t i = 0; i < Table().size(); ++i) {
        XiString text = Table()[i]->Answer(id);
        if (!text.IsEmpty())
            return text;
    }
    return XiString();
}

void XiFormatChecked(XiString& out, const char* format, const XiFormatArg* args, int32_t count) {
    // Built apart from out, so a format or argument that points into out stays readable until the
    // end.
    XiString result;
    int32_t next = 0;
    auto take = [&](XiFormatArg* a) {
        // Entries at or beyond count are never read. With the single argument 3, "%d of %d" gives
        // "3 of %d".
        if (next >= count)
            return false;
        *a = args[next++];
        return true;
    };
    const char* p = format ? format : "";
    while (*p) {
        const char* start = p;
        while (*p && *p != '%')
            ++p;
        result.AppendBytes(start, static_cast<int32_t>(p - start));
        if (!*p)
            break;
        const char* conversionStart = p++;
        if (*p == '%') {
            result.AppendChar('%');
            ++p;
            continue;
        }
        Conversion s;
        bool complete = ReadConversion(p, &s);
        XiFormatArg a;
        // "%n" is refused before any argument is taken, and it leaves nothing in the output.
        bool ok = complete && s.conversion != 'n';
        if (ok && s.widthStar) {
            ok = take(&a) && IsNumber(a);
            if (ok) {
                int64_t w = AsSigned(a);
                if (w < 0) {
                    // As in C, a negative '*' width means left alignment: -8 becomes the flag '-'
                    // and width 8.
                    s.flags[s.flagCount++] = '-';
                    s.flags[s.flagCount] = '\0';
                    w = -w;
                }
                s.width = static_cast<int32_t>(w > 100000 ? 100000 : w);
            }
        }
        if (ok && s.precisionStar) {
            ok = take(&a) && IsNumber(a);
            if (ok) {
                int64_t pr = AsSigned(a);
                s.precision = pr < 0 ? -1 : static_cast<int32_t>(pr > 100000 ? 100000 : pr);
            }
        }
        // The value comes after the '*' arguments: "%*.*f" with 8, 2 and 3.14159 becomes "%8.2f"
        // and prints 3.14 after four spaces.
        if (ok)
            ok = take(&a);
        if (!ok) {
            // Copied as it stands: better a visible gap than a read of nothing.
            if (s.conversion != 'n')
                result.AppendBytes(conversionStart, static_cast<int32_t>(p - conversionStart));
            continue;
        }
        AppendConversion(result, s, a);
    }
    out = result;
}

void XiLookupStringArgs(XiString& out, XiStringId id, const char* fallback, const XiFormatArg* args,
                        int32_t count) {
    XiString text = XiStringTableText(id);
    // A project's text is formatted with the same arguments as the default would be, so it should
    // use them in the same order.
    if (!text.IsEmpty())
        return XiFormatChecked(out, text.c_str(), args, count);
    // Without a caller's format, the system's own default text of the id.
    if (!fallback)
        fallback = XiMessageDefaultText(id);
    if (fallback)
        return XiFormatChecked(out, fallback, args, count);
    // Last resort: the id stays visible, and the arguments are not shown.
    out.Format("String #%d", id);
}
