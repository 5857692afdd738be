/*
 * Implements two leaves of an expression tree, the unresolved name and the literal, together with
 * their binary records. A name is a placeholder: it fails its type check, evaluates to nothing and
 * is replaced when Bind asks the parser to resolve it. A literal holds either a value object or a
 * compact payload; PeekValue builds a temporary value from the payload, while MakeValue replaces
 * the payload by a value object for good use later. Records hold numbers in little-endian order
 * and texts behind a 16-bit length, and a value that does not fit is refused, not altered.
 */
#include "core/expr/expr_identifier.h"

#include <cassert>
#include <cstring>
#include <new>

#include "core/date_time.h"
#include "core/expr/expr_services.h"
#include "core/output.h"
#include "core/values/plain_literal.h"
#include "core/values/variable.h"

namespace {

// Longest text a record can carry: the reader takes the length as signed 16 bits.
constexpr int32_t kMaxRecordText = 32767;

bool WriteRecord(const XiHandle<XiResOutputImp>& output, uint8_t code, const uint8_t* bytes, int32_t count) {
    if (output.IsEmpty())
        return false;
    return output->WriteExprToken(code, count, count ? bytes : nullptr);
}

// Shifting makes the byte order independent of the host. The 16-bit value 300 (0x012C) is stored
// as 2C 01.
template <class T> void PutLittleEndian(uint8_t* out, T bits) {
    for (size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<uint8_t>((static_cast<uint64_t>(bits) >> (8 * i)) & 0xFF);
}

// The dotted parts of a name; a name without dots is one part.
void SplitName(XiStringArray& parts, const XiString& name) {
    int32_t start = 0;
    // The loop runs one step past the last character so that the final part is closed as well; the
    // length test comes first and keeps that step from reading a character. Empty parts are kept:
    // a..b gives a, an empty part and b, and an empty name gives one empty part.
    for (int32_t i = 0; i <= name.GetLength(); ++i) {
        if (i == name.GetLength() || name[i] == '.') {
            parts.Append(XiString(name.c_str() + start, i - start));
            start = i + 1;
        }
    }
}

} // namespace

bool XiWriteTextRecord(const XiHandle<XiResOutputImp>& output, uint8_t code, const XiString& text) {
    const int32_t length = text.GetLength();
    // A longer text is refused, not cut. The limit also means that the length survives the cast to
    // 16 bits below.
    if (length > kMaxRecordText)
        return false;
    // Small texts (names, keys) need no heap buffer.
    uint8_t local[2 + 64];
    // The heap buffer is needed from 65 bytes of text on; the comparison with local further down
    // decides whether there is something to delete.
    uint8_t* payload = length <= 64 ? local : new uint8_t[2 + length];
    PutLittleEndian(payload, static_cast<uint16_t>(length));
    if (length > 0)
        std::memcpy(payload + 2, text.c_str(), static_cast<size_t>(length));
    const bool ok = WriteRecord(output, code, payload, 2 + length);
    if (payload != local)
        delete[] payload;
    return ok;
}

// ---- identifier ----

int32_t XiExprIdentifierImp::GetTypeCode() const {
    return kXiTypeUnknown;
}

void XiExprIdentifierImp::RenderText(XiString& out, const XiExprTextInfo&) {
    out = name_;
}

bool XiExprIdentifierImp::RefersTo(const XiExprContext& context) {
    XiExprServices& services = GetExprServices();
    XiHandle<XiVariableImp> variable;
    // The full name is tried first, so a variable whose own name contains dots takes precedence
    // over a member of an object.
    services.LookupVariable(variable, context, name_);
    if (variable.IsSet())
        return true;
    const char* dot = std::strchr(name_.c_str(), '.');
    if (!dot)
        return false;
    // Only the first dot splits the name: for a.b.c the variable a is looked up and its object is
    // asked for the member b.c.
    const XiString head(name_.c_str(), static_cast<int32_t>(dot - name_.c_str()));
    const XiString tail(dot + 1);
    services.LookupVariable(variable, context, head);
    if (variable.IsEmpty() || variable->GetValueHandle().IsEmpty())
        return false;
    const XiValue value = variable->GetValueHandle();
    if (value->GetTypeCode() != kXiTypeObject)
        return false;
    XiHandle<XiValueObjectImp> object = value->GetObject();
    if (object.IsEmpty())
        return false;
    XiHandle<XiVariableImp> member;
    object->LookupMember(member, tail);
    return member.IsSet();
}

bool XiExprIdentifierImp::Equals(const XiExpr& other) const {
    if (other.IsEmpty() || !other->IsKindOf(StaticTypeId()))
        return false;
    return static_cast<const XiExprIdentifierImp*>(other.Get())->name_.Equals(name_);
}

// Fails without a report. An identifier that is still in the tree has not been replaced by a bound
// node, so it has no type to check.
bool XiExprIdentifierImp::TypeCheck(const XiError&) {
    return false;
}

// Without a parser the node itself is returned, not a copy, and the name stays unresolved.
void XiExprIdentifierImp::Bind(XiExpr& out, const XiExprParser& parser) {
    if (parser.IsEmpty()) {
        out = Self();
        return;
    }
    parser->Resolve(out, Self());
}

void XiExprIdentifierImp::Evaluate(XiValue& out, const XiExprContext&) {
    out.Reset();
}

bool XiExprIdentifierImp::WriteBinary(const XiHandle<XiResOutputImp>& output) {
    return XiWriteTextRecord(output, kXiRecordIdentifier, name_);
}

void XiExprIdentifierImp::Clone(XiExpr& out) const {
    out = XiExpr(new XiExprIdentifierImp(name_));
}

// Replaces whole dotted parts, wherever they stand in the name. Each part is looked up once in its
// original form, so a swap works: from {a, b} to {b, a} turns a.b into b.a.
void XiExprIdentifierImp::Rename(const XiStringArray& from, const XiStringArray& to) {
    XiStringArray parts(4);
    SplitName(parts, name_);
    XiString renamed;
    for (int32_t i = 0; i < parts.GetCount(); ++i) {
        if (i > 0)
            renamed.AppendChar('.');
        const int32_t index = from.Find(parts.At(i));
        // When the target list is shorter than the source list, a part without a counterpart keeps
        // its name.
        if (index >= 0 && index < to.GetCount())
            renamed.Append(to.At(index));
        else
            renamed.Append(parts.At(i));
    }
    name_ = renamed;
}

// ---- literal ----

XiExprValueImp::~XiExprValueImp() {
    // value_ and text_ share storage, so just the member that payload_ names is alive and may be
    // destroyed. The number and flag payloads need no cleanup.
    if (payload_ == Payload::kValue)
        value_.~XiValue();
    else if (payload_ == Payload::kText)
        text_.~XiString();
}

// Chooses the compact payload where it can. A value with another holder stays an object, because
// that holder and the node must go on sharing it. The emptiness test has to precede the two tests
// that dereference the value.
XiExpr XiExprValueImp::OfValue(const XiValue& value) {
    // The payload stands for the value when the value is exactly what
    // XiValue(kXiLiteralType, payload) makes of it and nobody else holds it.
    if (value.IsEmpty() || value->GetRefCount() != 1 || !XiIsPlainLiteral(*value))
        return XiExpr(new XiExprValueImp(value));
    XiValueImp& held = *value;
    switch (held.GetTypeCode()) {
    case kXiTypeLongInt: {
        int32_t number;
        // If the number cannot be peeked, the value object is kept by the return at the end.
        if (held.PeekLongInt(number))
            return XiExpr(new XiExprValueImp(kXiLiteralType, number));
        break;
    }
    case kXiTypeDouble: {
        double number;
        if (held.PeekDouble(number))
            return XiExpr(new XiExprValueImp(kXiLiteralType, number));
        break;
    }
    case kXiTypeVarString:
        return XiExpr(new XiExprValueImp(kXiLiteralType, XiString(held.GetText())));
    case kXiTypeBoolean:
        return XiExpr(
            new XiExprValueImp(kXiLiteralType, *static_cast<const uint8_t*>(held.DataPointer()) != 0));
    default: // a 16-bit integer has no payload of its own here
        break;
    }
    return XiExpr(new XiExprValueImp(value));
}

// Leaves the node as it is: a compact payload yields a new temporary value on each call.
// Rendering, comparing and writing use this, so they do not turn the payload into a lasting
// object.
XiValue XiExprValueImp::PeekValue() const {
    switch (payload_) {
    case Payload::kValue:
        return value_;
    case Payload::kText:
        return XiValue(kXiLiteralType, text_);
    case Payload::kLongInt:
        return XiValue(kXiLiteralType, longInt_);
    case Payload::kDouble:
        return XiValue(kXiLiteralType, double_);
    case Payload::kBoolean:
        return XiValue(kXiLiteralType, flag_);
    }
    return XiValue();
}

// Const for callers, although it changes how the literal is stored. It must run on a compact
// payload only: constructing over a live value_ would lose the handle already there without
// releasing it.
void XiExprValueImp::MakeValue() const {
    assert(payload_ != Payload::kValue);
    // The value is built first because PeekValue still reads text_, which is destroyed next to
    // free the shared storage. payload_ changes last, once value_ exists, as the destructor relies
    // on it.
    XiValue made = PeekValue();
    if (payload_ == Payload::kText)
        text_.~XiString();
    new (&value_) XiValue(std::move(made));
    payload_ = Payload::kValue;
}

int32_t XiExprValueImp::GetTypeCode() const {
    switch (payload_) {
    case Payload::kValue:
        return value_.IsEmpty() ? static_cast<int32_t>(kXiTypeUnknown) : value_->GetTypeCode();
    case Payload::kText:
        return kXiTypeVarString;
    case Payload::kLongInt:
        return kXiTypeLongInt;
    case Payload::kDouble:
        return kXiTypeDouble;
    case Payload::kBoolean:
        return kXiTypeBoolean;
    }
    return kXiTypeUnknown;
}

// An empty value gives an empty type here, whereas GetTypeCode answers with the unknown code for
// it.
void XiExprValueImp::GetType(XiValueType& out) const {
    if (payload_ != Payload::kValue)
        out = XiLiteralValueType(GetTypeCode());
    else if (value_.IsEmpty())
        out.Reset();
    else
        out = value_->GetType();
}

// Goes straight to FormatLiteral, so a text comes out quoted and escaped for the form. RenderText
// gives the bare text instead: for the string abc in script form, ToText writes "abc" with its
// quotes and RenderText writes abc.
void XiExprValueImp::ToText(XiString& out, const XiExprTextInfo& info) {
    const XiValue value = PeekValue();
    if (info.IsEmpty()) {
        XiExprTextInfo script(new XiExprTextInfoImp(kXiTextScript, true));
        script->FormatLiteral(out, value);
        return;
    }
    info->FormatLiteral(out, value);
}

void XiExprValueImp::RenderText(XiString& out, const XiExprTextInfo&) {
    out.Empty();
    const XiValue value = PeekValue();
    if (value.IsSet())
        value->ToString(out);
}

bool XiExprValueImp::IsConstant() const {
    return true;
}

bool XiExprValueImp::Equals(const XiExpr& other) const {
    if (other.IsEmpty() || !other->IsKindOf(StaticTypeId()))
        return false;
    const XiValue mine = PeekValue();
    const XiValue theirs = static_cast<const XiExprValueImp*>(other.Get())->PeekValue();
    // Two literals without a value are equal; one without a value never equals one that has a
    // value, even a null.
    if (mine.IsEmpty() || theirs.IsEmpty())
        return mine.IsEmpty() && theirs.IsEmpty();
    // The nulls-first mode gives nulls a place in the order, so literals holding a null can be
    // compared too.
    return mine->Compare(theirs, kXiNullsFirst) == 0;
}

bool XiExprValueImp::TypeCheck(const XiError&) {
    return true;
}

void XiExprValueImp::Evaluate(XiValue& out, const XiExprContext&) {
    out = GetValue();
}

namespace {

// The limit is exclusive and a power of ten, so it stands for a number of digits: 10000 admits
// four. Negative parts fail.
bool FitsDigits(int32_t part, int32_t limit) {
    return part >= 0 && part < limit;
}

// True when the date-time key of the literal's type reads back to the same
// parts: each part within its digits, and a time either null (its four
// parts -1, which the key keeps as such) or within its digits.
bool KeyHoldsParts(const XiDateTimeImp& dateTime, int32_t typeCode) {
    // The test is about width, not the calendar: month 13 passes because it fits two digits, while
    // year 12345 fails. A Time skips these parts, as its key has no date.
    if (typeCode != kXiTypeTime &&
        !(FitsDigits(dateTime.GetYear(), 10000) && FitsDigits(dateTime.GetMonth(), 100) &&
          FitsDigits(dateTime.GetDay(), 100)))
        return false;
    if (typeCode == kXiTypeDate)
        return true;
    const int32_t hour = dateTime.GetHour();
    const int32_t minute = dateTime.GetMinute();
    const int32_t second = dateTime.GetSecond();
    const int32_t millisecond = dateTime.GetMillisecond();
    // Only four parts of -1 together make a null time. Hour 10 with millisecond -1 goes on to the
    // digit test and fails there.
    if (hour == -1 && minute == -1 && second == -1 && millisecond == -1)
        return true;
    return FitsDigits(hour, 100) && FitsDigits(minute, 100) && FitsDigits(second, 100) &&
           FitsDigits(millisecond, 1000);
}

bool IsDateTimeCode(int32_t code) {
    return code == kXiTypeDate || code == kXiTypeTime || code == kXiTypeDateTime;
}

} // namespace

bool XiExprValueImp::CanWriteBinary(XiString& why) const {
    if (payload_ != Payload::kValue)
        return true; // no date or time
    const XiValue& value = value_;
    // A null date needs no check of its parts, because it is written as a null record.
    if (value.IsEmpty() || value->IsNull() || !IsDateTimeCode(value->GetTypeCode()))
        return true;
    XiHandle<XiDateTimeImp> dateTime = value->GetDateTime();
    // A missing date-time object passes here, as there are no parts to judge; WriteBinary refuses
    // it on its own.
    if (dateTime.IsEmpty() || KeyHoldsParts(*dateTime, value->GetTypeCode()))
        return true;
    XiString text;
    value->ToString(text);
    why.Format("The date or time %s has a part outside the range a binary record can hold.", text.c_str());
    return false;
}

bool XiExprValueImp::WriteBinary(const XiHandle<XiResOutputImp>& output) {
    const XiValue value = PeekValue();
    // An empty handle has no record and fails, unlike a null value, which gets a record below.
    if (value.IsEmpty())
        return false;
    // The reason is dropped here; a caller that wants to show it has to ask CanWriteBinary itself.
    XiString why;
    if (!CanWriteBinary(why))
        return false;
    // Handled before the switch, so a null is written the same way whatever its type, and the
    // record does not tell that type.
    if (value->IsNull())
        return XiWriteTextRecord(output, kXiRecordNull, XiString("NULL"));
    uint8_t bytes[8];
    switch (value->GetTypeCode()) {
    // Both string types share one record code, so the record does not tell them apart.
    case kXiTypeString:
    case kXiTypeVarString:
        return XiWriteTextRecord(output, kXiRecordString, value.AsString());
    case kXiTypeShortInt:
        // The cast keeps the bit pattern of negative numbers: -2 is written as FE FF.
        PutLittleEndian(bytes, static_cast<uint16_t>(value.AsShortInt()));
        return WriteRecord(output, kXiRecordShortInt, bytes, 2);
    case kXiTypeLongInt:
        PutLittleEndian(bytes, static_cast<uint32_t>(value.AsLongInt()));
        return WriteRecord(output, kXiRecordLongInt, bytes, 4);
    case kXiTypeFloat: {
        const float number = value.AsFloat();
        uint32_t bits;
        // Copies the bits unchanged, with no numeric conversion, so that they can be shifted out
        // as an integer.
        std::memcpy(&bits, &number, sizeof bits);
        PutLittleEndian(bytes, bits);
        return WriteRecord(output, kXiRecordFloat, bytes, 4);
    }
    // A Numeric is written as a double, with a double's precision and the same record code.
    case kXiTypeDouble:
    case kXiTypeNumeric: {
        const double number = value.AsDouble();
        uint64_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        PutLittleEndian(bytes, bits);
        return WriteRecord(output, kXiRecordDouble, bytes, 8);
    }
    case kXiTypeBoolean:
        bytes[0] = value.AsBoolean() ? 1 : 0;
        return WriteRecord(output, kXiRecordBoolean, bytes, 1);
    case kXiTypeDate:
    case kXiTypeTime:
    case kXiTypeDateTime: {
        XiHandle<XiDateTimeImp> dateTime = value->GetDateTime();
        if (dateTime.IsEmpty())
            return false;
        const int32_t code = value->GetTypeCode();
        // The keys are fixed-width texts, which is why CanWriteBinary has already checked the
        // width of the parts.
        if (code == kXiTypeDate)
            return XiWriteTextRecord(output, kXiRecordDate, dateTime->GetDateKey());
        if (code == kXiTypeTime)
            return XiWriteTextRecord(output, kXiRecordTime, dateTime->GetTimeKey());
        return XiWriteTextRecord(output, kXiRecordDateTime, dateTime->GetSortKey());
    }
    default:
        return false;
    }
}

void XiExprValueImp::Clone(XiExpr& out) const {
    // A clone shares the value object, so it has to exist from now on.
    out = XiExpr(new XiExprValueImp(GetValue()));
}
