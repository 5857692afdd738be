// The stored forms of field values in the newer file database's records.

#include <bit>
#include <cassert>
#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/blob.h"
#include "core/date_time.h"
#include "db/core/row.h"
#include "db/fileeng/kfs2_table.h"

namespace {

constexpr uint8_t kNullText[2] = {0x7F, 0x00};
constexpr int16_t kNullShort = INT16_MIN;
constexpr int32_t kNullLong = INT32_MIN;
constexpr float kNullFloat = -FLT_MAX;
constexpr double kNullDouble = -DBL_MAX;

// Where n more bytes go in a buffer of bytes that has room for them, or
// null (the engine's append then grows it). A field's buffer keeps the room
// of the longest value it held, so most values are copied straight in.
inline uint8_t* RoomFor(KfsArray* buffer, int32_t n) {
    if (buffer->elementSize != 1 || n > buffer->capacity - buffer->count)
        return nullptr;
    return buffer->data + buffer->count;
}

bool Put(KfsArray* buffer, const void* bytes, int32_t n) {
    if (uint8_t* at = n > 0 ? RoomFor(buffer, n) : nullptr) {
        std::memcpy(at, bytes, static_cast<size_t>(n));
        buffer->count += n;
        return true;
    }
    return kfs_array_append(buffer, n, bytes) == 1;
}

bool PutText(KfsArray* buffer, const char* text) {
    return Put(buffer, text, static_cast<int32_t>(std::strlen(text)) + 1);
}

template <class T> bool PutLittleEndian(KfsArray* buffer, T number) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &number, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        for (size_t i = 0; i < sizeof(T) / 2; ++i)
            std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    if (uint8_t* at = RoomFor(buffer, sizeof(T))) {
        std::memcpy(at, bytes, sizeof(T));
        buffer->count += static_cast<int32_t>(sizeof(T));
        return true;
    }
    return kfs_array_append(buffer, sizeof(T), bytes) == 1;
}

template <class T> bool GetLittleEndian(const KfsArray* buffer, T& number) {
    if (buffer->count < static_cast<int32_t>(sizeof(T)))
        return false;
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, buffer->data, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        for (size_t i = 0; i < sizeof(T) / 2; ++i)
            std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    std::memcpy(&number, bytes, sizeof(T));
    return true;
}

// The buffer's bytes up to its first zero.
std::string_view ViewOf(const KfsArray* buffer) {
    const char* bytes = reinterpret_cast<const char*>(buffer->data);
    return std::string_view(bytes, strnlen(bytes, static_cast<size_t>(buffer->count)));
}

// The buffer's bytes as a text, up to its first zero.
std::string TextOf(const KfsArray* buffer) {
    return std::string(ViewOf(buffer));
}

// The buffer's text (up to its first zero byte) stored into a VarString
// value without a copy aside; false (nothing changed) for other values.
[[gnu::always_inline]] inline bool StoreTextInPlace(const KfsArray* buffer, XiValueImp& value) {
    const char* bytes = reinterpret_cast<const char*>(buffer->data);
    // Measured to its first zero, the text holds none: it is stored without
    // being searched for one again.
    const auto length = static_cast<int32_t>(strnlen(bytes, static_cast<size_t>(buffer->count)));
    return value.StoreMeasuredText(bytes, length);
}

bool StartsNull(const KfsArray* buffer) {
    return buffer->count > 0 && buffer->data[0] == 0x7F;
}

// A text's null form is the marker byte alone: a text that only begins
// with it is data.
bool IsNullText(const KfsArray* buffer) {
    return buffer->count == 0 || (buffer->data[0] == 0x7F && (buffer->count == 1 || buffer->data[1] == 0));
}

// The one text that would read back as null; it is refused, never stored.
bool IsMarkerText(const char* text) {
    return text[0] == static_cast<char>(0x7F) && text[1] == 0;
}

bool AllDigits(std::string_view text, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// The number at the start of the n characters from at, read as strtol reads
// it (leading white space, a sign, digits up to the first other character),
// without copying the part out: every date value read passes here.
int32_t Digits(std::string_view text, size_t at, size_t n) {
    const std::string_view part = text.substr(at, n);
    size_t i = 0;
    while (i < part.size() && std::isspace(static_cast<unsigned char>(part[i])))
        ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-'))
        negative = part[i++] == '-';
    int32_t number = 0;
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i)
        number = number * 10 + (part[i] - '0');
    return negative ? -number : number;
}

bool EncodeDateTime(const XiValueImp& value, int32_t code, KfsArray* buffer) {
    XiHandle<XiDateTimeImp> when = value.GetDateTime();
    if (when.IsEmpty())
        return PutText(buffer, "");
    char text[32];
    const XiDateTimeImp& t = *when;
    if (code == kXiTypeDate)
        std::snprintf(text, sizeof text, "%04d%02d%02d", t.GetYear() % 10000, t.GetMonth() % 100,
                      t.GetDay() % 100);
    else if (code == kXiTypeTime)
        std::snprintf(text, sizeof text, "%02d%02d%02d%03d", t.GetHour() % 100, t.GetMinute() % 100,
                      t.GetSecond() % 100, t.GetMillisecond() % 1000);
    else
        std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", t.GetYear() % 10000,
                      t.GetMonth() % 100, t.GetDay() % 100, t.GetHour() % 100, t.GetMinute() % 100,
                      t.GetSecond() % 100, t.GetMillisecond() % 1000);
    return PutText(buffer, text);
}

bool EncodeNull(int32_t code, bool formatted, KfsArray* buffer) {
    switch (code) {
    case kXiTypeShortInt:
        return PutLittleEndian(buffer, kNullShort);
    case kXiTypeLongInt:
        return formatted ? Put(buffer, kNullText, 2) : PutLittleEndian(buffer, kNullLong);
    case kXiTypeFloat:
        return PutLittleEndian(buffer, kNullFloat);
    case kXiTypeDouble:
    case kXiTypeNumeric:
        return PutLittleEndian(buffer, kNullDouble);
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime:
        return PutText(buffer, "");
    case kXiTypeString:
    case kXiTypeVarString:
    case kXiTypeBoolean:
    case kXiTypeBinary:
        return Put(buffer, kNullText, 2);
    default:
        return true; // no stored form: nothing
    }
}

// Reads a formatted number: the fill of the format ('0' or blanks) before
// the digits and the sign is passed over.
int32_t ParseFormatted(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == '0' || text[at] == ' '))
        ++at;
    return static_cast<int32_t>(std::strtol(text.c_str() + at, nullptr, 10));
}

// A part of a date text that may end early: the digits present, 0 beyond.
int32_t DigitsOrZero(std::string_view text, size_t at, size_t n) {
    return at < text.size() ? Digits(text, at, n) : 0;
}

bool DateTextIsNull(std::string_view text, size_t wanted, bool lenient) {
    if (lenient)
        return text.empty() || (text.size() == wanted && text.find_first_not_of('0') == std::string::npos);
    return text.size() < wanted || !AllDigits(text, wanted) || text.find_first_not_of('0') >= wanted;
}

void DecodeDateTime(std::string_view text, int32_t code, XiValueImp& value, bool lenient) {
    const size_t wanted = code == kXiTypeDate ? 8 : code == kXiTypeTime ? 9 : 17;
    if (DateTextIsNull(text, wanted, lenient)) {
        value.SetNull(true);
        return;
    }
    XiHandle<XiDateTimeImp> when;
    if (code == kXiTypeTime) {
        when = XiHandle<XiDateTimeImp>(new XiDateTimeImp(1900, 1, 1, DigitsOrZero(text, 0, 2),
                                                         DigitsOrZero(text, 2, 2), DigitsOrZero(text, 4, 2),
                                                         DigitsOrZero(text, 6, 3)));
        when->SetDateNull(true);
    } else {
        const bool withTime = code == kXiTypeDateTime;
        when = XiHandle<XiDateTimeImp>(new XiDateTimeImp(
            DigitsOrZero(text, 0, 4), DigitsOrZero(text, 4, 2), DigitsOrZero(text, 6, 2),
            withTime ? DigitsOrZero(text, 8, 2) : 0, withTime ? DigitsOrZero(text, 10, 2) : 0,
            withTime ? DigitsOrZero(text, 12, 2) : 0, withTime ? DigitsOrZero(text, 14, 3) : 0));
        if (!withTime)
            when->SetTimeNull(true);
    }
    // Into a value of a date kind (or any kind but text) the date goes by its
    // converter, as an assignment would take it, without wrapping it in a
    // value of its own first; a text value takes it through its text form.
    const int32_t to = value.GetTypeCode();
    if (to != kXiTypeString && to != kXiTypeVarString) {
        (void)value.SetFromData(code, &when);
        return;
    }
    if (!value.AssignFrom(XiValue(when)))
        value.SetNull(true);
}

} // namespace

bool XiDbKFS2FormatOf(const XiValueTypeImp& type, XiString& format) {
    if (type.GetTypeCode() != kXiTypeLongInt || !type.GetFormat(format))
        return false;
    return !format.IsEmpty();
}

bool XiDbKFS2TableImp::EncodeValue(const XiValueImp& constValue, const XiValueTypeImp& type,
                                   KfsArray* buffer) {
    buffer->count = 0;
    auto& value = const_cast<XiValueImp&>(constValue);
    const int32_t code = type.GetTypeCode();
    XiString format;
    const bool formatted = XiDbKFS2FormatOf(type, format);
    if (value.IsNull())
        return EncodeNull(code, formatted, buffer);
    switch (code) {
    case kXiTypeString:
    case kXiTypeVarString: {
        XiString text;
        value.ToString(text);
        return !IsMarkerText(text.c_str()) && PutText(buffer, text.c_str());
    }
    case kXiTypeShortInt:
        return PutLittleEndian(buffer, XiValue(&value).AsShortInt());
    case kXiTypeLongInt: {
        if (!formatted)
            return PutLittleEndian(buffer, XiValue(&value).AsLongInt());
        XiString text;
        value.ToString(text);
        // A number longer than its format is refused: cutting it would
        // store another number.
        if (text.GetLength() > format.GetLength())
            return false;
        const XiString padded = format + text;
        return PutText(buffer, padded.c_str() + (padded.GetLength() - format.GetLength()));
    }
    case kXiTypeFloat:
        return PutLittleEndian(buffer, XiValue(&value).AsFloat());
    case kXiTypeDouble:
    case kXiTypeNumeric:
        return PutLittleEndian(buffer, value.GetStoredNumber());
    case kXiTypeBoolean: {
        const uint8_t bytes[2] = {static_cast<uint8_t>(XiValue(&value).AsBoolean() ? 1 : 0), 0};
        return Put(buffer, bytes, 2);
    }
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime:
        return EncodeDateTime(value, code, buffer);
    case kXiTypeBinary: {
        XiHandle<XiBlobImp> blob = value.GetBlob();
        return blob.IsEmpty() || Put(buffer, blob->GetData(), static_cast<int32_t>(blob->GetSize()));
    }
    default:
        return true;
    }
}

namespace {

// The buffer's text into a value of another type, through the conversion.
[[gnu::noinline]] void ConvertText(const KfsArray* buffer, XiValueImp& value) {
    (void)value.AssignFrom(XiValue(TextOf(buffer).c_str()));
}

[[gnu::noinline]] void ConvertLongInt(int32_t n, XiValueImp& value) {
    (void)value.AssignFrom(XiValue(n));
}

// Inlined where each record's fields are decoded, the common stores with
// no call of their own; the conversions stay out of line.
[[gnu::always_inline]] inline void DecodeText(const KfsArray* buffer, XiValueImp& value) {
    if (IsNullText(buffer)) {
        value.SetNull(true);
        return;
    }
    // Into a VarString (most rows' text columns) the text goes in place,
    // as the converting assignment stores it.
    if (!StoreTextInPlace(buffer, value))
        ConvertText(buffer, value);
}

void DecodeShortInt(const KfsArray* buffer, XiValueImp& value) {
    int16_t n;
    if (!GetLittleEndian(buffer, n) || n == kNullShort)
        value.SetNull(true);
    else
        (void)value.AssignFrom(XiValue(n));
}

[[gnu::always_inline]] inline void DecodePlainLongInt(const KfsArray* buffer, XiValueImp& value) {
    int32_t n;
    if (!GetLittleEndian(buffer, n) || n == kNullLong)
        value.SetNull(true);
    else if (!value.StoreLongInt(n))
        ConvertLongInt(n, value);
}

// Double and Numeric (code) alike.
void DecodeDouble(const KfsArray* buffer, int32_t code, XiValueImp& value) {
    double d;
    if (!GetLittleEndian(buffer, d) || d == kNullDouble)
        value.SetNull(true);
    else if (code != kXiTypeDouble || !value.StoreDouble(d)) // a Double into a Double moves bit for bit
        (void)value.SetFromData(code, &d);
}

// The decoding a field's type takes, when it is one of the common kinds.
enum DecodeKind : uint8_t { kDecodeOther, kDecodeText, kDecodeShortInt, kDecodePlainLongInt, kDecodeDouble };

DecodeKind KindOf(const XiValueTypeImp& type) {
    XiString format;
    switch (type.GetTypeCode()) {
    case kXiTypeString:
    case kXiTypeVarString:
        return kDecodeText;
    case kXiTypeShortInt:
        return kDecodeShortInt;
    case kXiTypeLongInt:
        return XiDbKFS2FormatOf(type, format) ? kDecodeOther : kDecodePlainLongInt;
    case kXiTypeDouble:
    case kXiTypeNumeric:
        return kDecodeDouble;
    default:
        return kDecodeOther;
    }
}

} // namespace

void XiDbKFS2TableImp::PlanDecoding() {
    decodeSteps_.clear();
    for (int32_t i = 0; i < GetFieldCount(); ++i) {
        const XiHandle<XiValueTypeImp>& type = FieldAt(i)->ValueType();
        decodeSteps_.push_back(
            DecodeStep{type, static_cast<uint8_t>(type.IsSet() ? KindOf(*type) : kDecodeOther)});
    }
}

bool XiDbKFS2TableImp::DecodeByPlan(const DecodeStep& step, const XiDbFieldImp& field, const KfsArray* buffer,
                                    XiValueImp& value) {
    // Each record read decodes every field: the kind its type was planned
    // as spares the type's code and format, while the field still has the
    // very type the plan was made for (it holds that type, so no other can
    // take its place).
    if (step.type.Get() != field.ValueType().Get())
        return false;
    switch (step.kind) {
    case kDecodeText:
        DecodeText(buffer, value);
        return true;
    case kDecodeShortInt:
        DecodeShortInt(buffer, value);
        return true;
    case kDecodePlainLongInt:
        DecodePlainLongInt(buffer, value);
        return true;
    case kDecodeDouble:
        DecodeDouble(buffer, step.type->GetTypeCode(), value);
        return true;
    default:
        return false;
    }
}

void XiDbKFS2TableImp::DecodeValue(int32_t field, KfsArray** buffers, XiValueImp& value) const {
    assert(field >= 0 && field < GetFieldCount() && buffers);
    if (static_cast<size_t>(field) < decodeSteps_.size() &&
        DecodeByPlan(decodeSteps_[static_cast<size_t>(field)], *FieldAt(field), buffers[field], value))
        return;
    DecodeAnyValue(field, buffers, value);
}

bool XiDbKFS2TableImp::PeekPlainLongInt(int32_t field, const KfsArray& buffer, int32_t& out) const {
    assert(field >= 0 && field < GetFieldCount());
    if (static_cast<size_t>(field) >= decodeSteps_.size())
        return false;
    const DecodeStep& step = decodeSteps_[static_cast<size_t>(field)];
    int32_t n;
    if (step.kind != kDecodePlainLongInt || step.type.Get() != FieldAt(field)->ValueType().Get() ||
        !GetLittleEndian(&buffer, n) || n == kNullLong)
        return false;
    out = n;
    return true;
}

void XiDbKFS2TableImp::DecodeAnyValue(int32_t field, KfsArray** buffers, XiValueImp& value) const {
    const KfsArray* buffer = buffers[field];
    const XiValueTypeImp& type = *FieldAt(field)->ValueType();
    const int32_t code = type.GetTypeCode();
    XiString format;
    switch (code) {
    case kXiTypeString:
    case kXiTypeVarString:
        DecodeText(buffer, value);
        return;
    case kXiTypeBoolean:
        if (StartsNull(buffer) || buffer->count == 0) {
            value.SetNull(true);
            return;
        }
        if (!value.StoreBoolean(buffer->data[0] != 0))
            (void)value.AssignFrom(XiValue(buffer->data[0] != 0));
        return;
    case kXiTypeShortInt:
        DecodeShortInt(buffer, value);
        return;
    case kXiTypeLongInt: {
        if (XiDbKFS2FormatOf(type, format)) {
            if (StartsNull(buffer) || buffer->count == 0)
                value.SetNull(true);
            else
                (void)value.AssignFrom(XiValue(ParseFormatted(TextOf(buffer))));
            return;
        }
        DecodePlainLongInt(buffer, value);
        return;
    }
    case kXiTypeFloat: {
        float f;
        if (!GetLittleEndian(buffer, f) || f == kNullFloat)
            value.SetNull(true);
        else
            (void)value.SetFromData(kXiTypeFloat, &f);
        return;
    }
    case kXiTypeDouble:
    case kXiTypeNumeric:
        DecodeDouble(buffer, code, value);
        return;
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime:
        DecodeDateTime(ViewOf(buffer), code, value, lenientDateTexts_);
        return;
    case kXiTypeBinary:
        // Only the null form itself is null: a two-byte blob is data.
        if (buffer->count == 2 && buffer->data[0] == 0x7F && buffer->data[1] == 0) {
            value.SetNull(true);
            return;
        }
        value.SetBlob(XiHandle<XiBlobImp>(new XiBlobImp(static_cast<uint32_t>(buffer->count), buffer->data)));
        value.SetNull(false);
        return;
    default:
        value.SetNull(true);
    }
}

bool XiDbKFS2TableImp::EncodeFieldValue(int32_t field, const XiValueImp& value, KfsArray* buffer) {
    assert(field >= 0 && field < GetFieldCount() && buffer);
    // Every insert and update encodes every field: the kind planned for the
    // field's type spares its code and format, and a value of the field's
    // own kind is written from its data (a text from its bytes, with no copy
    // aside). Anything else takes the full encoding, which writes the same.
    if (static_cast<size_t>(field) < decodeSteps_.size()) {
        const DecodeStep& step = decodeSteps_[static_cast<size_t>(field)];
        if (step.type.Get() == FieldAt(field)->ValueType().Get()) {
            buffer->count = 0;
            switch (step.kind) {
            case kDecodeText: {
                if (value.IsNull())
                    return Put(buffer, kNullText, 2);
                const char* text = value.GetText();
                if (text)
                    return !IsMarkerText(text) && PutText(buffer, text);
                break;
            }
            case kDecodePlainLongInt: {
                int32_t number;
                if (value.IsNull())
                    return PutLittleEndian(buffer, kNullLong);
                if (value.PeekLongInt(number))
                    return PutLittleEndian(buffer, number);
                break;
            }
            case kDecodeDouble:
                return PutLittleEndian(buffer, value.IsNull() ? kNullDouble : value.GetStoredNumber());
            default:
                break;
            }
        }
    }
    return EncodeValue(value, *FieldAt(field)->ValueType(), buffer);
}

bool XiDbKFS2TableImp::RowToBuffers(const XiDbRowImp& row, KfsArray** buffers) {
    const int32_t n = row.GetColumnCount() < GetFieldCount() ? row.GetColumnCount() : GetFieldCount();
    for (int32_t i = 0; i < n; ++i)
        if (!EncodeFieldValue(i, *row.ColumnAt(i)->GetValue(), buffers[i]))
            return false;
    return true;
}

void XiDbKFS2TableImp::BuffersToRow(KfsArray** buffers, XiDbRowImp& row) const {
    const int32_t n = row.GetColumnCount() < GetFieldCount() ? row.GetColumnCount() : GetFieldCount();
    // The plan is taken once for the row: the values written field by field
    // leave it as it is, which the compiler cannot see.
    const DecodeStep* steps = decodeSteps_.data();
    const int32_t planned = static_cast<int32_t>(decodeSteps_.size());
    for (int32_t i = 0; i < n; ++i) {
        XiValueImp& value = *row.ColumnAt(i)->GetValue();
        if (i >= planned || !DecodeByPlan(steps[i], *FieldAt(i), buffers[i], value))
            DecodeAnyValue(i, buffers, value);
    }
}
