#include "core/values/value_text.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/date_time.h"
#include "platform/os/collation.h"
#include "platform/os/crt.h"
#include "core/values/value.h"
#include "core/values/value_type.h"

namespace {

// Buffer of the raw form inside the value form: raw texts are cut to 63 characters.
constexpr int32_t kRawTextBuffer = 64;
// Buffer of the number forms made without printf; a longer text is left to it.
constexpr int32_t kNumberTextBuffer = 128;

// Precision and width beyond these carry no information a double holds, and
// would only let a faulty type definition ask for enormous texts.
constexpr int32_t kMaxPrecision = 350;
constexpr int32_t kMaxWidth = 1024;

// printf's "%.*f" of a finite double, worked out in integers: the value is
// mantissa * 2^e exactly, so its fraction times 10^decimals, with the rest
// rounded half to even as printf rounds, gives the digits after the point.
// Covers values whose whole part fits 63 bits and whose binary fraction
// fits 64 bits (|v| >= 2^-11 or 0); -1 leaves others to to_chars.
int32_t ExactFixedText(double v, int32_t decimals, char* buffer, int32_t size) {
    if (decimals < 0 || decimals > 19)
        return -1;
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int32_t biased = static_cast<int32_t>((bits >> 52) & 0x7ff);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    if (biased == 0x7ff || (biased == 0 && mantissa != 0))
        return -1; // not finite, or subnormal
    int32_t e = 0;
    if (biased != 0) {
        mantissa |= uint64_t{1} << 52;
        e = biased - 1075;
    }
    uint64_t whole = 0, fraction = 0;
    int32_t shift = 0; // binary digits of the fraction
    if (e >= 0) {
        if (e > 10)
            return -1;
        whole = mantissa << e;
    } else {
        shift = -e;
        if (shift > 64)
            return -1;
        whole = shift == 64 ? 0 : mantissa >> shift;
        fraction = shift == 64 ? mantissa : mantissa & ((uint64_t{1} << shift) - 1);
    }
    uint64_t scale = 1;
    for (int32_t i = 0; i < decimals; ++i)
        scale *= 10;
    uint64_t digits = 0;
    if (shift > 0) {
        const unsigned __int128 scaled = static_cast<unsigned __int128>(fraction) * scale;
        const unsigned __int128 quotient = scaled >> shift;
        const unsigned __int128 rest = scaled - (quotient << shift);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        digits = static_cast<uint64_t>(quotient);
        // The last digit written decides a tie: the whole part's without decimals.
        const bool odd = ((decimals > 0 ? digits : whole) & 1) != 0;
        if (rest > half || (rest == half && odd))
            ++digits;
        if (digits == scale) {
            digits = 0;
            ++whole;
        }
    }
    char text[64];
    char* out = text;
    if (negative)
        *out++ = '-';
    out = std::to_chars(out, text + sizeof text, whole).ptr;
    if (decimals > 0) {
        *out++ = '.';
        for (int32_t i = decimals - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + digits % 10);
            digits /= 10;
        }
        out += decimals;
    }
    const int32_t length = static_cast<int32_t>(out - text);
    if (length > size)
        return -1;
    std::memcpy(buffer, text, static_cast<size_t>(length));
    return length;
}

// The C locale's white space, whatever the process locale is.
bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* SkipSpace(const char* p) {
    while (IsCSpace(*p))
        ++p;
    return p;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// True when the digits of a number that did not fit point to a tiny value:
// a negative exponent, or no non-zero digit before the point.
bool LooksTiny(const char* first, const char* last) {
    for (const char* p = first; p < last; ++p) {
        if ((*p == 'e' || *p == 'E') && p + 1 < last && p[1] == '-')
            return true;
    }
    for (const char* p = first; p < last && *p != '.' && *p != 'e' && *p != 'E'; ++p) {
        if (*p >= '1' && *p <= '9')
            return false;
    }
    return true;
}

int32_t Clamp(int32_t n, int32_t high) {
    return n > high ? high : n;
}

} // namespace

XiNumberRead XiReadDecimalInteger(const char* text, int64_t* value) {
    *value = 0;
    const char* p = SkipSpace(text ? text : "");
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return XiNumberRead::kNone;
    // The magnitude accumulates unsigned; one above INT64_MAX is the most a
    // negative number may reach.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        uint64_t digit = static_cast<uint64_t>(*p - '0');
        if (overflow || magnitude > (limit - digit) / 10) {
            overflow = true;
            continue;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (overflow) {
        *value = negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
        return XiNumberRead::kOverflow;
    }
    *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return XiNumberRead::kNumber;
}

XiNumberRead XiReadDouble(const char* text, double* value) {
    *value = 0.0;
    const char* p = SkipSpace(text ? text : "");
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p == '+' || *p == '-')
        return XiNumberRead::kNone;
    const char* last = p + std::strlen(p);
    double d = 0.0;
    std::from_chars_result r = std::from_chars(p, last, d, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument)
        return XiNumberRead::kNone;
    if (r.ec == std::errc::result_out_of_range) {
        if (LooksTiny(p, r.ptr)) {
            *value = negative ? -0.0 : 0.0;
            return XiNumberRead::kUnderflow;
        }
        double inf = std::numeric_limits<double>::infinity();
        *value = negative ? -inf : inf;
        return XiNumberRead::kOverflow;
    }
    *value = negative ? -d : d;
    return XiNumberRead::kNumber;
}

XiNumberRead XiReadFloat(const char* text, float* value) {
    double d = 0.0;
    XiNumberRead r = XiReadDouble(text, &d);
    float inf = std::numeric_limits<float>::infinity();
    if (r == XiNumberRead::kNumber && std::isfinite(d) && std::fabs(d) > FLT_MAX) {
        *value = d < 0 ? -inf : inf;
        return XiNumberRead::kOverflow;
    }
    if (r == XiNumberRead::kOverflow) {
        *value = d < 0 ? -inf : inf;
        return r;
    }
    *value = static_cast<float>(d);
    if (r == XiNumberRead::kNumber && d != 0.0 && *value == 0.0f)
        return XiNumberRead::kUnderflow;
    return r;
}

bool XiReadBooleanText(const char* text, uint8_t* value) {
    if (!text)
        return false;
    if (plat::lstrcmpiA(text, "TRUE") == 0) {
        *value = 1;
        return true;
    }
    if (plat::lstrcmpiA(text, "FALSE") == 0) {
        *value = 0;
        return true;
    }
    return false;
}

bool XiReadCStyleInteger(const char* text, int32_t* value) {
    const char* p = SkipSpace(text ? text : "");
    if (*p != '0')
        return false;
    ++p;
    uint32_t accumulator = 0;
    if (*p == 'x' || *p == 'X') {
        for (++p; HexDigit(*p) >= 0; ++p)
            accumulator = accumulator * 16u + static_cast<uint32_t>(HexDigit(*p));
    } else {
        for (; *p >= '0' && *p <= '7'; ++p)
            accumulator = accumulator * 8u + static_cast<uint32_t>(*p - '0');
    }
    *value = static_cast<int32_t>(accumulator);
    return true;
}

bool XiCopyTextTruncated(const char* text, char* buffer, int32_t size) {
    if (size < 1)
        return false;
    size_t n = text ? std::strlen(text) : 0;
    n = std::min(n, static_cast<size_t>(size - 1));
    if (n > 0)
        std::memmove(buffer, text, n);
    buffer[n] = '\0';
    buffer[size - 1] = '\0';
    return true;
}

bool XiFormatRawText(int32_t typeCode, const void* data, char* buffer, int32_t size) {
    if (size < 1)
        return false;
    char scratch[kRawTextBuffer];
    switch (typeCode) {
    case kXiTypeShortInt: {
        int16_t v;
        std::memcpy(&v, data, sizeof v);
        plat::FormatC(scratch, sizeof scratch, "%hd", v);
        break;
    }
    case kXiTypeLongInt: {
        int32_t v;
        std::memcpy(&v, data, sizeof v);
        plat::FormatC(scratch, sizeof scratch, "%d", v);
        break;
    }
    case kXiTypeFloat: {
        float v;
        std::memcpy(&v, data, sizeof v);
        plat::FormatC(scratch, sizeof scratch, "%g", static_cast<double>(v));
        break;
    }
    case kXiTypeDouble:
    case kXiTypeNumeric: {
        double v;
        std::memcpy(&v, data, sizeof v);
        plat::FormatC(scratch, sizeof scratch, "%g", v);
        break;
    }
    case kXiTypeBoolean:
        return XiCopyTextTruncated(*static_cast<const uint8_t*>(data) ? "TRUE" : "FALSE", buffer, size);
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime: {
        const XiHandle<XiDateTimeImp>& date = *static_cast<const XiHandle<XiDateTimeImp>*>(data);
        if (date.IsEmpty())
            return XiCopyTextTruncated("", buffer, size);
        // Straight into the buffer where the text fits; a longer one is cut.
        if (date->FormatTo(buffer, size, "") >= 0)
            return true;
        XiString text;
        date->Format(text, "", false);
        return XiCopyTextTruncated(text.c_str(), buffer, size);
    }
    default:
        return false;
    }
    return XiCopyTextTruncated(scratch, buffer, size);
}

int32_t XiNumberText(XiValueImp& source, char* buffer, int32_t size) {
    if (source.IsNull() || size < 1)
        return -1;
    char* const last = buffer + size;
    const void* data = source.DataPointer();
    std::to_chars_result r{};
    switch (source.GetTypeCode()) {
    case kXiTypeShortInt:
        r = std::to_chars(buffer, last, *static_cast<const int16_t*>(data));
        break;
    case kXiTypeLongInt:
        r = std::to_chars(buffer, last, *static_cast<const int32_t*>(data));
        break;
    case kXiTypeBoolean: {
        const char* text = *static_cast<const uint8_t*>(data) ? "TRUE" : "FALSE";
        const int32_t length = static_cast<int32_t>(std::strlen(text));
        if (length > size)
            return -1;
        std::memcpy(buffer, text, static_cast<size_t>(length));
        return length;
    }
    case kXiTypeFloat:
    case kXiTypeDouble: {
        const XiValueTypeImp& type = *source.GetType();
        const double v = source.GetTypeCode() == kXiTypeFloat
                             ? static_cast<double>(*static_cast<const float*>(data))
                             : *static_cast<const double*>(data);
        // printf's own forms of these (and of a negative precision) are left to it.
        if (!std::isfinite(v) || type.GetDecimals() < 0)
            return -1;
        if (!type.GetGeneralFormat()) {
            const int32_t exact = ExactFixedText(v, type.GetDecimals(), buffer, size);
            if (exact >= 0)
                return exact;
        }
        // to_chars with a precision writes exactly what printf's %.*g / %.*f
        // write in the C locale.
        r = std::to_chars(buffer, last, v,
                          type.GetGeneralFormat() ? std::chars_format::general : std::chars_format::fixed,
                          Clamp(type.GetDecimals(), kMaxPrecision));
        break;
    }
    default:
        return -1;
    }
    return r.ec == std::errc() ? static_cast<int32_t>(r.ptr - buffer) : -1;
}

bool XiValueFormText(XiValueImp& source, XiString& out) {
    char number[kNumberTextBuffer];
    const int32_t length = XiNumberText(source, number, kNumberTextBuffer);
    if (length >= 0) {
        out = XiString(number, length);
        return true;
    }
    const XiValueTypeImp& type = *source.GetType();
    int32_t precision = Clamp(type.GetDecimals(), kMaxPrecision);
    switch (source.GetTypeCode()) {
    case kXiTypeString:
    case kXiTypeVarString:
        out = XiString(source.GetText());
        return true;
    case kXiTypeFloat:
    case kXiTypeDouble: {
        double v = source.GetTypeCode() == kXiTypeFloat
                       ? static_cast<double>(*static_cast<float*>(source.DataPointer()))
                       : *static_cast<double*>(source.DataPointer());
        if (type.GetGeneralFormat())
            out.Format("%.*g", precision, v);
        else
            out.Format("%.*f", precision, v);
        return true;
    }
    case kXiTypeNumeric: {
        double v = source.GetUnscaledNumber();
        out.Format("%*.*f", Clamp(type.GetLength(), kMaxWidth), precision, v);
        return true;
    }
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime: {
        // A domain formats dates through its own definition; plain types give
        // the empty text and the raw form is used.
        XiValue copy(XiMake<XiValueImp>(source));
        type.FormatValue(out, copy);
        if (!out.IsEmpty())
            return true;
        break;
    }
    case kXiTypeShortInt:
    case kXiTypeLongInt:
    case kXiTypeBoolean:
        break;
    default:
        return false;
    }
    char raw[kRawTextBuffer];
    if (!source.ConvertTo(kXiTypeVarString, raw, kRawTextBuffer))
        return false;
    out = XiString(raw);
    return true;
}

namespace {
// Read texts starting with "0" as C-style hexadecimal or octal integers.
bool g_cStyleIntegers = true;
} // namespace

void SetCStyleIntegers(bool flag) noexcept {
    g_cStyleIntegers = flag;
}

bool GetCStyleIntegers() noexcept {
    return g_cStyleIntegers;
}

XiString& XiValueImp::ToString(XiString& out) {
    // The text a VarString would receive from this value, without making one.
    if (IsNull() || !XiValueFormText(*this, out))
        out.Empty();
    return out;
}
