#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "core/blob.h"
#include "core/date_time.h"
#include "core/values/value.h"
#include "core/values/value_text.h"

namespace {

// One cell of the conversion matrix: source data, destination data, and the
// destination size in bytes (counted only for text destinations).
using Converter = bool (*)(const void* source, void* destination, int32_t size);

template <class T> T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T> void Store(void* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// The native type a code keeps inline; Numeric converts its stored number.
template <int32_t Code> struct Native;
template <> struct Native<kXiTypeShortInt> { using type = int16_t; };
template <> struct Native<kXiTypeLongInt> { using type = int32_t; };
template <> struct Native<kXiTypeFloat> { using type = float; };
template <> struct Native<kXiTypeDouble> { using type = double; };
template <> struct Native<kXiTypeNumeric> { using type = double; };
template <> struct Native<kXiTypeBoolean> { using type = uint8_t; };

// ---- text sources ----------------------------------------------------------

bool TextToText(const void* source, void* destination, int32_t size) {
    return XiCopyTextTruncated(static_cast<const char*>(source), static_cast<char*>(destination), size);
}

// Decimal integers are read into 64 bits and then must fit the target: a text
// naming a number outside the target's range is refused, not wrapped.
template <class Int> bool TextToInteger(const void* source, void* destination, int32_t) {
    int64_t v = 0;
    if (XiReadDecimalInteger(static_cast<const char*>(source), &v) == XiNumberRead::kOverflow)
        return false;
    if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max())
        return false;
    Store<Int>(destination, static_cast<Int>(v));
    return true;
}

bool TextToFloat(const void* source, void* destination, int32_t) {
    float v = 0.0f;
    if (XiReadFloat(static_cast<const char*>(source), &v) == XiNumberRead::kOverflow)
        return false;
    Store<float>(destination, v);
    return true;
}

bool TextToDouble(const void* source, void* destination, int32_t) {
    double v = 0.0;
    if (XiReadDouble(static_cast<const char*>(source), &v) == XiNumberRead::kOverflow)
        return false;
    Store<double>(destination, v);
    return true;
}

bool TextToBoolean(const void* source, void* destination, int32_t) {
    uint8_t v = 0;
    if (!XiReadBooleanText(static_cast<const char*>(source), &v))
        return false;
    Store<uint8_t>(destination, v);
    return true;
}

// The destination's date handle gets a new object only when the text fits.
template <int32_t To> bool TextToDate(const void* source, void* destination, int32_t) {
    XiDateTime& target = *static_cast<XiDateTime*>(destination);
    XiDateTime parsed = XiMake<XiDateTimeImp>(0);
    const char* text = static_cast<const char*>(source);
    bool ok;
    if constexpr (To == kXiTypeDate) {
        ok = parsed->Parse(text, XiDateTimeImp::GetDateFormat().c_str());
        parsed->SetTimeNull(true);
    } else if constexpr (To == kXiTypeTime) {
        ok = parsed->Parse(text, XiDateTimeImp::GetTimeFormat().c_str());
        parsed->SetDateNull(true);
    } else {
        ok = parsed->Parse(text, "");
    }
    if (!ok)
        return false;
    target = parsed;
    return true;
}

// ---- numbers ---------------------------------------------------------------

// Widening: every value of the source fits the target. Double to Float rounds
// to the nearest float; a finite double beyond the float range becomes an
// infinity of its sign rather than an undefined conversion.
template <int32_t From, int32_t To> bool Widen(const void* source, void* destination, int32_t) {
    using S = typename Native<From>::type;
    using D = typename Native<To>::type;
    S v = Load<S>(source);
    if constexpr (From == kXiTypeBoolean) {
        Store<D>(destination, static_cast<D>(v != 0 ? 1 : 0));
    } else if constexpr (std::is_same_v<D, float> && std::is_same_v<S, double>) {
        constexpr float inf = std::numeric_limits<float>::infinity();
        float f = (std::isfinite(v) && std::fabs(v) > FLT_MAX) ? (v > 0 ? inf : -inf) : static_cast<float>(v);
        Store<float>(destination, f);
    } else {
        Store<D>(destination, static_cast<D>(v));
    }
    return true;
}

// Narrowing into ShortInt or LongInt: the range is tested before truncation,
// written so that NaN and the infinities fail too.
template <int32_t From, class Int> bool Narrow(const void* source, void* destination, int32_t) {
    using S = typename Native<From>::type;
    S v = Load<S>(source);
    constexpr double low = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<Int>::max());
    if constexpr (std::is_floating_point_v<S>) {
        double d = static_cast<double>(v);
        if (!(d >= low && d <= high))
            return false;
        Store<Int>(destination, static_cast<Int>(d));
    } else {
        if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max())
            return false;
        Store<Int>(destination, static_cast<Int>(v));
    }
    return true;
}

template <int32_t From> bool ToBoolean(const void* source, void* destination, int32_t) {
    using S = typename Native<From>::type;
    Store<uint8_t>(destination, Load<S>(source) != 0 ? 1 : 0);
    return true;
}

template <int32_t From> bool ToText(const void* source, void* destination, int32_t size) {
    return XiFormatRawText(From, source, static_cast<char*>(destination), size);
}

// ---- dates -----------------------------------------------------------------

const XiDateTime& DateAt(const void* p) {
    return *static_cast<const XiDateTime*>(p);
}

// A private copy of the destination's date, changed and then put back, so that
// no other holder of the old object sees the change.
XiDateTime DestinationCopy(void* destination) {
    XiDateTime& target = *static_cast<XiDateTime*>(destination);
    return XiMake<XiDateTimeImp>(target);
}

template <int32_t From, int32_t To> bool DateToDate(const void* source, void* destination, int32_t) {
    if (DateAt(source).IsNull())
        return false;
    XiDateTime copy = XiMake<XiDateTimeImp>(DateAt(source));
    if constexpr (To == kXiTypeDate)
        copy->SetTimeNull(true);
    else if constexpr (To == kXiTypeTime && From == kXiTypeDateTime)
        copy->SetDateNull(true);
    else if constexpr (To == kXiTypeDateTime && From == kXiTypeDate)
        copy->SetMillisecondOfDay(0);
    *static_cast<XiDateTime*>(destination) = copy;
    return true;
}

// A number truncated toward zero into a 32-bit day or millisecond count;
// false when it has none (NaN, infinities, beyond 32 bits).
template <int32_t From> bool TruncatedCount(const void* source, int32_t* count) {
    using S = typename Native<From>::type;
    S v = Load<S>(source);
    if constexpr (std::is_floating_point_v<S>) {
        if (!(v > -2147483649.0 && v < 2147483648.0))
            return false;
        *count = static_cast<int32_t>(v);
    } else {
        *count = static_cast<int32_t>(v);
    }
    return true;
}

template <int32_t From> bool NumberToDate(const void* source, void* destination, int32_t) {
    int32_t days = 0;
    if (!TruncatedCount<From>(source, &days))
        return false;
    XiDateTime copy = DestinationCopy(destination);
    copy->SetFromDayNumber(days);
    *static_cast<XiDateTime*>(destination) = copy;
    return true;
}

template <int32_t From> bool NumberToTime(const void* source, void* destination, int32_t) {
    int32_t ms = 0;
    if (!TruncatedCount<From>(source, &ms))
        return false;
    XiDateTime copy = DestinationCopy(destination);
    copy->SetMillisecondOfDay(ms);
    *static_cast<XiDateTime*>(destination) = copy;
    return true;
}

bool DateToDayNumber(const void* source, void* destination, int32_t) {
    if (DateAt(source).IsNull())
        return false;
    Store<int32_t>(destination, DateAt(source)->GetDayNumber());
    return true;
}

bool TimeToMilliseconds(const void* source, void* destination, int32_t) {
    if (DateAt(source).IsNull())
        return false;
    Store<int32_t>(destination, DateAt(source)->GetMillisecondOfDay());
    return true;
}

bool BlobToBlob(const void* source, void* destination, int32_t) {
    *static_cast<XiHandle<XiBlobImp>*>(destination) = *static_cast<const XiHandle<XiBlobImp>*>(source);
    return true;
}

// ---- the matrix ------------------------------------------------------------

struct ConverterMatrix {
    Converter cell[kXiMatrixTypeCount][kXiMatrixTypeCount] = {};

    template <int32_t From> void TextRow() {
        cell[From][kXiTypeString] = TextToText;
        cell[From][kXiTypeVarString] = TextToText;
        cell[From][kXiTypeShortInt] = TextToInteger<int16_t>;
        cell[From][kXiTypeLongInt] = TextToInteger<int32_t>;
        cell[From][kXiTypeFloat] = TextToFloat;
        cell[From][kXiTypeDouble] = TextToDouble;
        cell[From][kXiTypeBoolean] = TextToBoolean;
        cell[From][kXiTypeDateTime] = TextToDate<kXiTypeDateTime>;
        cell[From][kXiTypeDate] = TextToDate<kXiTypeDate>;
        cell[From][kXiTypeTime] = TextToDate<kXiTypeTime>;
        cell[From][kXiTypeNumeric] = TextToDouble;
    }

    template <int32_t From> void TextColumns() {
        cell[From][kXiTypeString] = ToText<From>;
        cell[From][kXiTypeVarString] = ToText<From>;
    }

    // Float, Double and Numeric share their row but for the dates.
    template <int32_t From> void FloatingRow() {
        TextColumns<From>();
        cell[From][kXiTypeShortInt] = Narrow<From, int16_t>;
        cell[From][kXiTypeLongInt] = Narrow<From, int32_t>;
        cell[From][kXiTypeFloat] = Widen<From, kXiTypeFloat>;
        cell[From][kXiTypeDouble] = Widen<From, kXiTypeDouble>;
        cell[From][kXiTypeNumeric] = Widen<From, kXiTypeNumeric>;
    }

    ConverterMatrix() {
        TextRow<kXiTypeString>();
        TextRow<kXiTypeVarString>();

        TextColumns<kXiTypeShortInt>();
        cell[kXiTypeShortInt][kXiTypeShortInt] = Widen<kXiTypeShortInt, kXiTypeShortInt>;
        cell[kXiTypeShortInt][kXiTypeLongInt] = Widen<kXiTypeShortInt, kXiTypeLongInt>;
        cell[kXiTypeShortInt][kXiTypeFloat] = Widen<kXiTypeShortInt, kXiTypeFloat>;
        cell[kXiTypeShortInt][kXiTypeDouble] = Widen<kXiTypeShortInt, kXiTypeDouble>;
        cell[kXiTypeShortInt][kXiTypeBoolean] = ToBoolean<kXiTypeShortInt>;
        cell[kXiTypeShortInt][kXiTypeNumeric] = Widen<kXiTypeShortInt, kXiTypeNumeric>;

        TextColumns<kXiTypeLongInt>();
        cell[kXiTypeLongInt][kXiTypeShortInt] = Narrow<kXiTypeLongInt, int16_t>;
        cell[kXiTypeLongInt][kXiTypeLongInt] = Widen<kXiTypeLongInt, kXiTypeLongInt>;
        cell[kXiTypeLongInt][kXiTypeFloat] = Widen<kXiTypeLongInt, kXiTypeFloat>;
        cell[kXiTypeLongInt][kXiTypeDouble] = Widen<kXiTypeLongInt, kXiTypeDouble>;
        cell[kXiTypeLongInt][kXiTypeBoolean] = ToBoolean<kXiTypeLongInt>;
        cell[kXiTypeLongInt][kXiTypeDate] = NumberToDate<kXiTypeLongInt>;
        cell[kXiTypeLongInt][kXiTypeTime] = NumberToTime<kXiTypeLongInt>;
        cell[kXiTypeLongInt][kXiTypeNumeric] = Widen<kXiTypeLongInt, kXiTypeNumeric>;

        FloatingRow<kXiTypeFloat>();
        FloatingRow<kXiTypeDouble>();
        cell[kXiTypeDouble][kXiTypeDate] = NumberToDate<kXiTypeDouble>;
        cell[kXiTypeDouble][kXiTypeTime] = NumberToTime<kXiTypeDouble>;
        FloatingRow<kXiTypeNumeric>();

        TextColumns<kXiTypeBoolean>();
        cell[kXiTypeBoolean][kXiTypeShortInt] = Widen<kXiTypeBoolean, kXiTypeShortInt>;
        cell[kXiTypeBoolean][kXiTypeLongInt] = Widen<kXiTypeBoolean, kXiTypeLongInt>;
        cell[kXiTypeBoolean][kXiTypeBoolean] = Widen<kXiTypeBoolean, kXiTypeBoolean>;

        TextColumns<kXiTypeDateTime>();
        cell[kXiTypeDateTime][kXiTypeDateTime] = DateToDate<kXiTypeDateTime, kXiTypeDateTime>;
        cell[kXiTypeDateTime][kXiTypeDate] = DateToDate<kXiTypeDateTime, kXiTypeDate>;
        cell[kXiTypeDateTime][kXiTypeTime] = DateToDate<kXiTypeDateTime, kXiTypeTime>;

        TextColumns<kXiTypeDate>();
        cell[kXiTypeDate][kXiTypeLongInt] = DateToDayNumber;
        cell[kXiTypeDate][kXiTypeDateTime] = DateToDate<kXiTypeDate, kXiTypeDateTime>;
        cell[kXiTypeDate][kXiTypeDate] = DateToDate<kXiTypeDate, kXiTypeDate>;

        TextColumns<kXiTypeTime>();
        cell[kXiTypeTime][kXiTypeLongInt] = TimeToMilliseconds;
        cell[kXiTypeTime][kXiTypeDateTime] = DateToDate<kXiTypeTime, kXiTypeDateTime>;
        cell[kXiTypeTime][kXiTypeTime] = DateToDate<kXiTypeTime, kXiTypeTime>;

        cell[kXiTypeBinary][kXiTypeBinary] = BlobToBlob;
    }
};

Converter FindConverter(int32_t from, int32_t to) {
    static const ConverterMatrix matrix;
    if (from < 0 || from >= kXiMatrixTypeCount || to < 0 || to >= kXiMatrixTypeCount)
        return nullptr;
    return matrix.cell[from][to];
}

// Half away from zero, without leaving floating point (so no range limit).
// Not trunc(x + 0.5): for a whole number past 2^52 the sum has no exact
// double and rounds to the even neighbour, so an odd number would change,
// and the double just below 0.5 would become 1.
double RoundHalfAway(double x) {
    return std::round(x);
}

bool IsTextCode(int32_t code) {
    return code == kXiTypeString || code == kXiTypeVarString;
}

// Buffer a VarString gets before a store from a non-text source.
constexpr int32_t kVarStringScratch = 64;

} // namespace

bool XiConvertData(int32_t fromCode, const void* source, int32_t toCode, void* destination,
                   int32_t destinationSize) {
    Converter convert = FindConverter(fromCode, toCode);
    return convert && source && destination && convert(source, destination, destinationSize);
}

bool XiValueImp::CanConvert(int32_t fromCode, int32_t toCode) noexcept {
    return FindConverter(fromCode, toCode) != nullptr;
}

bool XiValueImp::ConvertTo(int32_t targetCode, void* destination, int32_t destinationSize) {
    if (IsNull())
        return false;
    return XiConvertData(GetTypeCode(), DataPointer(), targetCode, destination, destinationSize);
}

bool XiValueImp::SetFromData(int32_t sourceCode, const void* source) {
    Converter convert = FindConverter(sourceCode, GetTypeCode());
    // The source may be this value's own buffer, which the resize below frees.
    XiString text;
    if (IsTextCode(sourceCode) && source) {
        text = XiString(static_cast<const char*>(source));
        source = text.c_str();
    }
    if (GetTypeCode() == kXiTypeVarString)
        ReplaceTextBuffer(IsTextCode(sourceCode) ? text.GetLength() + 1 : kVarStringScratch);
    if (!convert || !source || !convert(source, DataPointer(), length_)) {
        SetNull(true);
        return false;
    }
    SetNull(false);
    return true;
}

bool XiValueImp::AssignFrom(const XiHandle<XiValueImp>& source) {
    if (source.IsNull())
        return false;
    return ConvertValue(*source, *this);
}

bool XiValueImp::AssignTo(const XiHandle<XiValueImp>& destination) {
    if (destination.IsNull())
        return false;
    return ConvertValue(*this, *destination);
}

bool ConvertValue(const XiHandle<XiValueImp>& source, const XiHandle<XiValueImp>& destination) {
    if (source.IsNull() || destination.IsNull())
        return false;
    return ConvertValue(*source, *destination);
}

bool ConvertValue(XiValueImp& source, XiValueImp& destination) {
    if (source.IsNull()) {
        destination.SetNull(true);
        return true;
    }
    destination.SetNull(false);
    int32_t from = source.GetTypeCode();
    int32_t to = destination.GetTypeCode();

    if (IsTextCode(to)) {
        // A text goes over as it stands, up to its first zero byte; the copy
        // through a string is needed only when the source is the destination.
        if (IsTextCode(from) && &source != &destination) {
            const char* sourceText = source.GetText();
            destination.StoreText(sourceText, static_cast<int32_t>(std::strlen(sourceText)));
            return true;
        }
        XiString text;
        if (!XiValueFormText(source, text)) {
            destination.SetNull(true);
            return false;
        }
        destination.StoreText(text.c_str(), text.GetLength());
        return true;
    }

    int32_t sourceDecimals = source.GetType()->GetDecimals();
    int32_t destinationDecimals = destination.GetType()->GetDecimals();
    if (from == kXiTypeNumeric && to == kXiTypeNumeric) {
        double stored = source.data_.number;
        // Dividing by an exact power of ten rounds once; multiplying by its
        // inexact inverse could land just below a half.
        if (destinationDecimals > sourceDecimals)
            stored = RoundHalfAway(stored * XiPowerOfTen(destinationDecimals - sourceDecimals));
        else if (destinationDecimals < sourceDecimals)
            stored = RoundHalfAway(stored / XiPowerOfTen(sourceDecimals - destinationDecimals));
        destination.data_.number = stored;
        return true;
    }

    bool ok;
    int32_t cStyle = 0;
    if (from == kXiTypeNumeric) {
        // The other types see the unscaled value for the time of the call.
        double stored = source.data_.number;
        source.data_.number = source.GetUnscaledNumber();
        ok = source.ConvertTo(to, destination.DataPointer(), destination.length_);
        source.data_.number = stored;
    } else if (GetCStyleIntegers() && IsTextCode(from) && (to == kXiTypeShortInt || to == kXiTypeLongInt) &&
               XiReadCStyleInteger(source.GetText(), &cStyle)) {
        // Read as a LongInt first, so that a ShortInt gets the range check.
        ok = XiConvertData(kXiTypeLongInt, &cStyle, to, destination.DataPointer(), destination.length_);
    } else {
        ok = source.ConvertTo(to, destination.DataPointer(), destination.length_);
    }

    if (!ok) {
        destination.SetNull(true);
        return false;
    }
    if (to == kXiTypeNumeric)
        destination.data_.number =
            RoundHalfAway(destination.data_.number * XiPowerOfTen(destinationDecimals));
    return true;
}
