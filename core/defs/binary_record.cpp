/*
 * Turns resource nodes into compact binary records and back. The writer puts a little-endian
 * header, an id and a kind byte, before each value and closes a composite with an end mark. The
 * reader takes records from a block of a store or from a message body in memory, and a non-null
 * memory_ selects the second form throughout. ReadNode yields one node per call and leaves a
 * composite's children to further calls, while expressions, stored operator first, are rebuilt by
 * Decode on stacks shared with its nested calls. Broken input sets damaged_, which ends reading
 * until SeekOffset moves to another record.
 */
#include "core/defs/binary_record.h"

#include <cstring>
#include <utility>

#include "core/blob.h"
#include "core/date_time.h"
#include "core/defs/call_node.h"
#include "core/defs/scope.h"
#include "core/expr/expr_binary.h"
#include "core/expr/expr_conditional.h"
#include "core/expr/expr_convert.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_unary.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/values/operator_tables.h"
#include "core/values/value_type.h"
#include "platform/os/text_1252.h"

namespace {

// The end mark takes the place of an id, so no property may be written with this id; Header
// refuses such a definition.
constexpr uint32_t kEndId = 0xFFFFFFFF;
constexpr uint8_t kEndKind = 1;
// The largest length that survives the trip through a signed 16-bit field: 32768 would read back
// as -32768, which GetString treats as damage.
constexpr int32_t kMaxText = 32767;
// Deepest nesting of composites and of calls inside expressions a record
// stream may hold; real definitions stay far below it, and it keeps the
// recursion of nested nodes off the stack's end. Operators nest without limit.
constexpr int32_t kMaxDepth = 400;

// Writes the lowest byte first whatever the byte order of the machine: 0x0102 in 2 bytes becomes
// 02 01. Bits above the given width are dropped, so callers check the range beforehand where it
// matters.
void PutLE(uint8_t* out, uint64_t bits, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Starts at the highest byte and shifts down to the lowest: 02 01 gives 0x01, then 0x0102. The
// result is never sign-extended; a caller that wants a signed number casts to the narrow type
// first.
uint64_t GetLE(const uint8_t* in, int bytes) {
    uint64_t bits = 0;
    for (int i = bytes - 1; i >= 0; --i)
        bits = bits << 8 | in[i];
    return bits;
}

// The test relies on the unary codes lying in one unbroken range. The conversion to a variable is
// tested by itself, and Decode also builds a node type of its own for it.
bool IsUnaryOperator(uint8_t code) {
    return (code >= kXiOpPostIncrement && code <= kXiOpComplement) || code == kXiOpConvertToVariable;
}

// Codes are accepted by range, so inserting a new operator code between these bounds makes it a
// valid binary operator in a record.
bool IsBinaryOperator(uint8_t code) {
    return code == kXiOpIndex || code == kXiOpMember || (code >= kXiOpMultiply && code <= kXiOpOr) ||
           (code >= kXiOpAssign && code <= kXiOpValueAssign);
}

// Reads without looking at the length, so the caller must have made sure that from + count
// characters are there.
bool DigitsAt(const XiString& text, int32_t from, int32_t count) {
    for (int32_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// The key of a null time, each part written from -1.
constexpr char kNullTimeKey[] = "0/0/0/00/";
constexpr int32_t kDateKeyLength = 8;
constexpr int32_t kTimeKeyLength = 9;

// A time key at the position: nine digits, or the key of a null time.
bool IsTimeKeyAt(const XiString& text, int32_t from) {
    // The null key contains '/', which is no digit, so it needs a comparison of its own. Both
    // tests look at nine bytes, which IsDateTimeKey has ensured by its length check.
    return DigitsAt(text, from, kTimeKeyLength) ||
           std::memcmp(text.c_str() + from, kNullTimeKey, kTimeKeyLength) == 0;
}

// The key of a date, time or date-time literal record.
bool IsDateTimeKey(const XiString& text, uint8_t code) {
    // Gives 8 characters for a date, 9 for a time and 17 for a date-time.
    const int32_t length = code == kXiRecordDate   ? kDateKeyLength
                           : code == kXiRecordTime ? kTimeKeyLength
                                                   : kDateKeyLength + kTimeKeyLength;
    // The exact length comes first because the tests below index the text without checking its
    // end.
    if (text.GetLength() != length)
        return false;
    if (code == kXiRecordTime)
        return IsTimeKeyAt(text, 0);
    // The date part must be real digits; there is no null form for it, unlike for the time part
    // that may follow at position 8.
    if (!DigitsAt(text, 0, kDateKeyLength))
        return false;
    return code == kXiRecordDate || IsTimeKeyAt(text, kDateKeyLength);
}

XiExpr Literal(const XiValue& value) {
    return XiExpr(new XiExprValueImp(value));
}

// A literal of XiValue(kXiLiteralType, payload) that makes the value object
// only when it is asked for.
template <typename Payload> XiExpr PayloadLiteral(const Payload& payload) {
    return XiExpr(new XiExprValueImp(kXiLiteralType, payload));
}

// The call of a function by name, with its arguments as the properties of
// the node (mode 1: a declared definition or a whole definition node).
XiExpr MakeCall(const XiString& name, const XiResNode& arguments, int32_t mode) {
    return XiExpr(new XiExprGenericFunctionImp(name, arguments, mode));
}

} // namespace

// ---- writer ----

XiResOutputBinaryImp::XiResOutputBinaryImp(const XiResBinaryBlock& block, const XiError& errors)
    : XiResOutputImp(errors), block_(block) {}

// Reports the message and nothing else; the caller still has to return false itself. With no error
// object set, that false is the sole sign of the refusal.
void XiResOutputBinaryImp::Refuse(const XiString& message) {
    if (GetErrors().IsSet())
        GetErrors()->Report(kXiErrContent, message);
}

// The single way out for bytes of this writer. A missing block counts as a failed write, so the
// methods above it need no test of their own.
bool XiResOutputBinaryImp::Put(const void* bytes, uint32_t count) {
    return block_.IsSet() && block_->Write(bytes, count);
}

// Checks the id before a byte is put, so a refused property leaves no trace in the block. An id of
// 258 is written as 02 01 00 00, followed by the kind byte.
bool XiResOutputBinaryImp::Header(const XiHandle<XiResBasePropertyImp>& definition, uint8_t kind) {
    const int32_t id = definition.IsSet() ? definition->GetId() : kXiNoKeywordId;
    if (id == kXiNoKeywordId) {
        // Its id would read back as the end of the enclosing composite.
        XiString message;
        message.Format("The property %s has no keyword id and cannot be written in binary form.",
                       definition.IsSet() ? definition->GetName().c_str() : "");
        Refuse(message);
        return false;
    }
    uint8_t bytes[5];
    PutLE(bytes, static_cast<uint32_t>(id), 4);
    bytes[4] = kind;
    return Put(bytes, 5);
}

// Counts bytes, not including any terminator, and reports when the text is too long. WriteName and
// WriteString call it ahead of the header.
bool XiResOutputBinaryImp::FitsRecord(const XiString& text) {
    const int32_t length = text.GetLength();
    if (length <= kMaxText)
        return true;
    XiString message;
    message.Format("A text of %d bytes is too long for a binary record (at most %d bytes).", length,
                   kMaxText);
    Refuse(message);
    return false;
}

// Puts a 16-bit length and then the bare bytes: "ab" becomes 02 00 61 62, and an empty text is
// just 00 00. The length is checked here too because argument names from WriteExprList arrive
// without an earlier check.
bool XiResOutputBinaryImp::PutString(const XiString& text) {
    if (!FitsRecord(text))
        return false;
    const int32_t length = text.GetLength();
    uint8_t bytes[2];
    PutLE(bytes, static_cast<uint32_t>(length), 2);
    return Put(bytes, 2) && (length == 0 || Put(text.c_str(), static_cast<uint32_t>(length)));
}

bool XiResOutputBinaryImp::IsBinary() {
    return true;
}

// Reports success without putting a byte, so an include does not stop the writing of the nodes
// around it and leaves no record.
bool XiResOutputBinaryImp::WriteInclude(const XiString&) {
    return true;
}

bool XiResOutputBinaryImp::BeginComposite(const XiHandle<XiResBasePropertyImp>& definition) {
    return Header(definition, kXiKindComposite);
}

// The mark is as long as a record header, so the reader can take five bytes before it knows which
// of the two it has.
bool XiResOutputBinaryImp::EndComposite() {
    uint8_t bytes[5];
    PutLE(bytes, kEndId, 4);
    bytes[4] = kEndKind;
    return Put(bytes, 5);
}

// The length test must precede the header. PutString would refuse the text as well, but by then a
// header without a value would stand in the block.
bool XiResOutputBinaryImp::WriteName(const XiHandle<XiResBasePropertyImp>& definition, const XiString& text) {
    return FitsRecord(text) && Header(definition, kXiKindName) && PutString(text);
}

bool XiResOutputBinaryImp::WriteString(const XiHandle<XiResBasePropertyImp>& definition,
                                       const XiString& text) {
    return FitsRecord(text) && Header(definition, kXiKindString) && PutString(text);
}

bool XiResOutputBinaryImp::WriteKeyword(const XiHandle<XiResBasePropertyImp>& definition, int32_t keyword) {
    return WriteKeywordValue(definition, keyword);
}

bool XiResOutputBinaryImp::WriteKeywordValue(const XiHandle<XiResBasePropertyImp>& definition,
                                             int32_t keyword) {
    // Without this test the cast below would silently change the keyword: 70000 would be stored as
    // 4464. Negative values within the range survive, since GetI16 reads the field as signed.
    if (keyword < INT16_MIN || keyword > INT16_MAX) {
        XiString message;
        message.Format("The keyword value %d does not fit the 16 bits of a binary record.", keyword);
        Refuse(message);
        return false;
    }
    uint8_t bytes[2];
    PutLE(bytes, static_cast<uint16_t>(keyword), 2);
    return Header(definition, kXiKindKeyword) && Put(bytes, 2);
}

bool XiResOutputBinaryImp::WriteInteger(const XiHandle<XiResBasePropertyImp>& definition, int16_t number) {
    uint8_t bytes[2];
    PutLE(bytes, static_cast<uint16_t>(number), 2);
    return Header(definition, kXiKindInteger) && Put(bytes, 2);
}

bool XiResOutputBinaryImp::WriteLong(const XiHandle<XiResBasePropertyImp>& definition, int32_t number) {
    uint8_t bytes[4];
    PutLE(bytes, static_cast<uint32_t>(number), 4);
    return Header(definition, kXiKindLong) && Put(bytes, 4);
}

bool XiResOutputBinaryImp::WriteDouble(const XiHandle<XiResBasePropertyImp>& definition, double number) {
    // Copies the bit pattern instead of converting, so negative zero, infinities and NaN bits are
    // carried over as they are.
    uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    uint8_t bytes[8];
    PutLE(bytes, bits, 8);
    return Header(definition, kXiKindDouble) && Put(bytes, 8);
}

bool XiResOutputBinaryImp::WriteBoolean(const XiHandle<XiResBasePropertyImp>& definition, uint8_t flag) {
    // Whatever non-zero flag comes in, the stored byte is 1.
    const uint8_t byte = flag ? 1 : 0;
    return Header(definition, kXiKindBoolean) && Put(&byte, 1);
}

bool XiResOutputBinaryImp::WriteBinary(const XiHandle<XiResBasePropertyImp>& definition,
                                       const XiHandle<XiBlobImp>& blob) {
    // A missing blob is written as length 0 and therefore reads back as a blob of no bytes, not as
    // a missing one.
    const uint32_t size = blob.IsSet() ? blob->GetSize() : 0;
    uint8_t bytes[4];
    PutLE(bytes, size, 4);
    return Header(definition, kXiKindBinary) && Put(bytes, 4) && (size == 0 || Put(blob->GetData(), size));
}

bool XiResOutputBinaryImp::WriteExpression(const XiHandle<XiResBasePropertyImp>& definition,
                                           const XiExpr& expr) {
    // A literal that would read back changed is refused before its record
    // is begun.
    XiString why;
    if (expr.IsSet() && !XiExprImp::CanWriteTree(expr, why)) {
        Refuse(why);
        return false;
    }
    if (!Header(definition, kXiKindExpression))
        return false;
    // An expression that is not there still needs a token, because the header has promised one.
    // Decode turns this token back into an empty handle.
    if (expr.IsEmpty())
        return WriteExprToken(kXiRecordEmpty, 0, nullptr);
    return expr->WriteBinary(XiHandle<XiResOutputImp>(this));
}

bool XiResOutputBinaryImp::WriteStatement(const XiHandle<XiResBasePropertyImp>& definition,
                                          const XiExpr& expr) {
    return WriteExpression(definition, expr);
}

// Puts a code byte and its payload, with no record header, since tokens stand inside an expression
// record. Bad arguments are refused before the code byte goes out.
bool XiResOutputBinaryImp::WriteExprToken(uint8_t code, int32_t count, const uint8_t* bytes) {
    if (count < 0 || (count > 0 && !bytes))
        return false;
    return Put(&code, 1) && (count == 0 || Put(bytes, static_cast<uint32_t>(count)));
}

// Puts a 16-bit count and then, for every child, its name and its expression. DecodeCallByName
// reads the same order after the function's name, so the two must change together.
bool XiResOutputBinaryImp::WriteExprList(const XiHandle<XiResNodeImp>& arguments) {
    if (arguments.IsEmpty())
        return false;
    const int32_t count = arguments->GetChildCount();
    if (count > INT16_MAX) {
        XiString message;
        message.Format("A call with %d arguments is too long for a binary record.", count);
        Refuse(message);
        return false;
    }
    uint8_t bytes[2];
    PutLE(bytes, static_cast<uint16_t>(count), 2);
    if (!Put(bytes, 2))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const XiResNodeImp* child = arguments->ChildAt(i);
        const XiExpr& expr = child->GetExpression();
        // An argument without an expression fails here, as the reader would take an empty argument
        // for damage. The bytes of the arguments before it have already gone out by then.
        if (expr.IsEmpty() || !PutString(child->GetProperty()->GetName()) ||
            !expr->WriteBinary(XiHandle<XiResOutputImp>(this)))
            return false;
    }
    return true;
}

bool XiResOutputBinaryImp::WriteText(const XiString&) {
    return false;
}

// ---- reader ----

XiResBinaryStreamImp::XiResBinaryStreamImp(const XiResBinaryBlock& block, const XiError& errors,
                                           uint8_t recordOffsets, uint8_t useSchema)
    : XiResStreamImp(errors), block_(block), recordOffsets_(recordOffsets), useSchema_(useSchema) {
    // A missing or failed block marks the stream as damaged from the start, so the first
    // ReadHeader returns before it touches block_.
    if (block_.IsEmpty() || block_->HasFailed())
        Damaged();
}

bool XiResBinaryStreamImp::IsText() {
    return false;
}

void XiResBinaryStreamImp::GetSourceName(XiString& out) {
    if (block_.IsSet())
        block_->GetFileName(out);
    else
        out.Empty();
}

// Keeps two states apart: damaged_ stops the reading, reported_ limits the stream to one message.
// SeekOffset clears the first but not the second, so damage met after a reposition stops reading
// again without another message. Calling this repeatedly for the same damage is harmless.
void XiResBinaryStreamImp::Damaged() {
    damaged_ = true;
    if (reported_)
        return;
    reported_ = true;
    // The store may have found the damage itself and reported it already.
    if (block_.IsSet() && block_->GetStore()->IsDamaged())
        return;
    XiString name;
    GetSourceName(name);
    XiString message;
    LookupMessage(message, kXiMsgBinaryResourceInvalid, name);
    if (errors_.IsSet())
        errors_->Report(kXiErrDamaged, message);
}

bool XiResBinaryStreamImp::GetI16(int16_t& out) {
    uint8_t bytes[2];
    if (!Get(bytes, 2))
        return false;
    // The cast to the 16-bit type restores the sign: FF FF is 65535 from GetLE and -1 here.
    out = static_cast<int16_t>(GetLE(bytes, 2));
    return true;
}

bool XiResBinaryStreamImp::GetU32(uint32_t& out) {
    uint8_t bytes[4];
    if (!Get(bytes, 4))
        return false;
    out = static_cast<uint32_t>(GetLE(bytes, 4));
    return true;
}

// Reads the counted form in memory and the signed 16-bit length in a block. On failure out keeps
// its earlier text.
bool XiResBinaryStreamImp::GetString(XiString& out) {
    if (memory_)
        return GetCountedString(out);
    int16_t length = 0;
    if (!GetI16(length))
        return false;
    if (length < 0) {
        Damaged();
        return false;
    }
    if (length == 0) {
        out.Empty();
        return true;
    }
    // The block form needs no comparison with the bytes left before this, because its length
    // cannot ask for more than 32767 bytes. The buffer is a member and is reused from text to
    // text.
    scratch_.resize(static_cast<size_t>(length));
    if (!Get(scratch_.data(), static_cast<uint32_t>(length)))
        return false;
    out = XiString(scratch_.data(), length);
    return true;
}

// Tells three cases apart: a record, the end mark of a list, and nothing more to read. The last
// covers both damage and the regular end of a block, so a caller that must distinguish them looks
// at damaged_ afterwards.
XiResBinaryStreamImp::Header XiResBinaryStreamImp::ReadHeader(int32_t& id, uint8_t& kind) {
    // This also covers a missing block: the constructor sets the flag for it, and SeekOffset
    // clears the flag only when there is a block. The block branch below can therefore use block_
    // without testing it.
    if (damaged_)
        return Header::kNone;
    if (memory_) {
        // The message form: the end mark is the 4-byte word alone.
        if (memoryPosition_ == memorySize_) {
            // Even the top-level list ends with its mark.
            Damaged();
            return Header::kNone;
        }
        uint32_t word = 0;
        if (!GetU32(word))
            return Header::kNone;
        if (word == kEndId) {
            if (depth_ > 0)
                --depth_;
            return Header::kEnd;
        }
        if (!GetU8(kind))
            return Header::kNone;
        id = static_cast<int32_t>(word);
        return Header::kRecord;
    }
    if (block_->IsAtEnd()) {
        // The root's records end with the block; a composite must be closed.
        if (depth_ > 0)
            Damaged();
        return Header::kNone;
    }
    // Header and end mark are taken in one read of five bytes. For the mark, the fifth byte is
    // consumed but its value is not tested.
    uint8_t bytes[5];
    if (!Get(bytes, 5))
        return Header::kNone;
    const uint32_t word = static_cast<uint32_t>(GetLE(bytes, 4));
    kind = bytes[4];
    if (word == kEndId) {
        if (depth_ > 0)
            --depth_;
        return Header::kEnd;
    }
    // The kind byte is checked by the caller: against the definitions a
    // record is decoded by its definition's kind, whatever the byte says.
    id = static_cast<int32_t>(word);
    return Header::kRecord;
}

// Every call starts at nesting 0, even for a child of an open composite; depth_ is what bounds a
// caller that descends by calling this again and again.
bool XiResBinaryStreamImp::ReadNode(const XiHandle<XiResBasePropertyImp>& parentDefinition,
                                    const XiHandle<XiResScopeImp>& context, XiHandle<XiResNodeImp>& out) {
    return ReadNodeAt(parentDefinition, context, out, 0);
}

// Reads records until one has a definition and returns that one; unknown ones are passed over on
// the way. False means the end of the list or damage.
bool XiResBinaryStreamImp::ReadNodeAt(const XiHandle<XiResBasePropertyImp>& parentDefinition,
                                      const XiHandle<XiResScopeImp>& context, XiHandle<XiResNodeImp>& out,
                                      int32_t depth) {
    for (;;) {
        XiResOffset offset;
        // The offset must be taken before ReadHeader, so that it points at the header and the
        // whole record can be read again from there.
        if (recordOffsets_ && !damaged_)
            block_->MakeOffset(offset);
        int32_t id = 0;
        uint8_t kind = 0;
        // At an end mark out keeps whatever it held before, so callers must go by the result and
        // not by the handle.
        if (ReadHeader(id, kind) != Header::kRecord)
            return false;

        XiResProperty definition;
        bool adHoc = false;
        if (!useSchema_ || parentDefinition.IsEmpty()) {
            // Without definitions the kind byte decides how the value is read, so it has to be a
            // known one. In the message form an unknown kind returns early and no value bytes are
            // read; going on to ReadValue with the kind set to none would consume a string.
            if (kind > kXiKindBinary) {
                if (!memory_) {
                    Damaged();
                    return false;
                }
                // A kind the message form does not know is kept without a value.
                out = XiResNode(
                    new XiResNodeImp(XiResProperty(new XiResPropertyImp(XiString(), id, kXiKindNone)),
                                     static_cast<int32_t>(order_++), false));
                XiResErrorReference reference;
                MakeErrorReference(reference);
                out->SetSourceReference(reference);
                return true;
            }
            definition =
                XiResProperty(new XiResPropertyImp(XiString(), id, static_cast<XiResPropertyKind>(kind)));
            adHoc = true;
        } else {
            // The parent's own properties take precedence. Only when they lack the id are the
            // scopes searched, from the innermost outward, and the first match wins.
            parentDefinition->FindPropertyById(definition, id, nullptr);
            // Action properties are defined once, in the actions definition
            // of the scope (or of an enclosing one).
            for (const XiResScopeImp* scope = context.Get(); definition.IsEmpty() && scope;
                 scope = scope->GetParentPointer()) {
                if (scope->GetActionsSchema().IsSet())
                    scope->GetActionsSchema()->FindPropertyById(definition, id, nullptr);
            }
        }
        if (definition.IsEmpty()) {
            // A keyword the definitions do not know: its record is passed over
            // whole so that the records after it keep their places.
            if (!SkipValue(kind, depth))
                return false;
            continue;
        }

        // order_ runs on through the stream, so nodes are numbered in the order they are read. A
        // record that is passed over takes no number here.
        out = XiResNode(new XiResNodeImp(definition, static_cast<int32_t>(order_++), false));
        if (offset.IsSet()) {
            // The offset points at the record's header, so reading it again needs the definition
            // of the parent, in which the id is looked up.
            offset->SetDefinition(parentDefinition);
            offset->SetStream(XiResStream(this));
            out->SetOffset(offset);
        }
        XiResErrorReference reference;
        MakeErrorReference(reference);
        out->SetSourceReference(reference);
        // The kind comes from the definition, not from the byte in the record. After a failure the
        // node is dropped, so no half-filled node reaches the caller.
        if (!ReadValue(out, definition->GetKind(), adHoc, parentDefinition, context, depth)) {
            out.Reset();
            return false;
        }
        return true;
    }
}

bool XiResBinaryStreamImp::ReadValue(const XiHandle<XiResNodeImp>& node, XiResPropertyKind kind, bool adHoc,
                                     const XiHandle<XiResBasePropertyImp>& parentDefinition,
                                     const XiHandle<XiResScopeImp>& context, int32_t depth) {
    uint8_t bytes[8];
    switch (kind) {
    case kXiKindNone: {
        // This kind still has a string as its value; it has to be read so that the next header is
        // found in its place.
        XiString dropped;
        return GetString(dropped);
    }
    case kXiKindComposite:
        // The children are not read here: the caller fetches them one by one up to the end mark.
        // Raising the count to 401 is damage.
        if (++depth_ > kMaxDepth) {
            Damaged();
            return false;
        }
        return true;
    case kXiKindName:
    case kXiKindString: {
        XiString text;
        if (!GetString(text))
            return false;
        return node->AdoptLiteral(text);
    }
    case kXiKindKeyword:
    case kXiKindInteger: {
        int16_t number = 0;
        if (!GetI16(number))
            return false;
        // A keyword keeps the number as a LongInt, as the conversion of the
        // 16-bit number would give.
        if (kind == kXiKindKeyword)
            return node->AdoptLiteral(static_cast<int32_t>(number));
        return node->AdoptLiteral(number);
    }
    case kXiKindLong: {
        uint32_t number = 0;
        if (!GetU32(number))
            return false;
        return node->AdoptLiteral(static_cast<int32_t>(number));
    }
    case kXiKindDouble: {
        if (!Get(bytes, 8))
            return false;
        const uint64_t bits = GetLE(bytes, 8);
        double number;
        std::memcpy(&number, &bits, sizeof number);
        return node->AdoptLiteral(number);
    }
    case kXiKindBoolean:
        if (!Get(bytes, 1))
            return false;
        return node->AdoptLiteral(bytes[0] != 0);
    case kXiKindExpression: {
        XiExpr expr;
        Decode(expr, context, parentDefinition, depth);
        // Decode has no result, and an empty expression is a legal value, so the flag is the way
        // to recognise a failure.
        if (damaged_)
            return false;
        node->SetExpression(expr);
        // Only a definition made for this very record may be marked; one found in the definitions
        // is shared with other nodes.
        if (expr.IsEmpty() && adHoc)
            node->GetProperty()->SetExpressionA(1);
        return true;
    }
    case kXiKindBinary: {
        uint32_t size = 0;
        if (!GetU32(size))
            return false;
        // The length is the file's claim: never allocate more than it holds.
        if (size > BytesLeft()) {
            Damaged();
            return false;
        }
        XiHandle<XiBlobImp> blob;
        // In memory the blob may be taken over in place of a copy. The bytes are then not read, so
        // the position is moved past them by hand; the test above keeps it within the body.
        if (memory_ && size > 0)
            blob = AdoptBlob(memoryPosition_, size);
        if (blob.IsSet()) {
            memoryPosition_ += size;
            node->SetBinary(blob);
            return true;
        }
        blob = XiHandle<XiBlobImp>(new XiBlobImp());
        blob->Allocate(size);
        if (size > 0 && !Get(blob->GetData(), size))
            return false;
        node->SetBinary(blob);
        return true;
    }
    default:
        Damaged();
        return false;
    }
}

// Yields no blob, which sends ReadValue on to allocate one and copy the bytes.
XiHandle<XiBlobImp> XiResBinaryStreamImp::AdoptBlob(uint32_t, uint32_t) { return XiHandle<XiBlobImp>(); }

// Consumes the same bytes as ReadValue would for the kind, without making a node. Since records
// carry no total length, a value has to be walked through to find where it ends.
bool XiResBinaryStreamImp::SkipValue(uint8_t kind, int32_t depth) {
    if (depth > kMaxDepth) {
        Damaged();
        return false;
    }
    uint8_t bytes[8];
    switch (kind) {
    case kXiKindNone:
    case kXiKindName:
    case kXiKindString: {
        XiString dropped;
        return GetString(dropped);
    }
    case kXiKindComposite: {
        if (++depth_ > kMaxDepth) {
            Damaged();
            return false;
        }
        for (;;) {
            int32_t id = 0;
            uint8_t childKind = 0;
            const Header header = ReadHeader(id, childKind);
            if (header == Header::kEnd)
                return true;
            // A list that stops without its end mark is damage inside a composite, even where the
            // end of a block would be fine for the top-level records.
            if (header == Header::kNone) {
                Damaged();
                return false;
            }
            if (!SkipValue(childKind, depth + 1))
                return false;
        }
    }
    case kXiKindKeyword:
    case kXiKindInteger:
        return Get(bytes, 2);
    case kXiKindLong:
        return Get(bytes, 4);
    case kXiKindDouble:
        return Get(bytes, 8);
    case kXiKindBoolean:
        return Get(bytes, 1);
    case kXiKindExpression: {
        XiExpr dropped;
        // An expression's end shows only by decoding it. With no definition given, a node record
        // directly inside a call is read by its own kind byte.
        Decode(dropped, XiHandle<XiResScopeImp>(), XiResProperty(), depth + 1);
        return !damaged_;
    }
    case kXiKindBinary: {
        uint32_t size = 0;
        if (!GetU32(size))
            return false;
        // The test stands before the allocation, so a false length cannot claim more memory than
        // the source has bytes.
        if (size > BytesLeft()) {
            Damaged();
            return false;
        }
        std::string dropped(size, '\0');
        return size == 0 || Get(dropped.data(), size);
    }
    default:
        Damaged();
        return false;
    }
}

// An empty result can mean an empty expression or damage. The text argument is not used.
XiExpr& XiResBinaryStreamImp::ReadExpression(XiExpr& out, const XiHandle<XiResScopeImp>& context,
                                             const XiString&) {
    Decode(out, context, XiResProperty(), 0);
    return out;
}

// Operators are decoded with explicit stacks (operators waiting for their
// operands, and the operands decoded so far), so that the depth of an
// expression is bounded only by what the block holds. Only calls, whose
// arguments are read as nodes, nest Decode itself; depth counts them.
void XiResBinaryStreamImp::Decode(XiExpr& out, const XiHandle<XiResScopeImp>& context,
                                  const XiHandle<XiResBasePropertyImp>& definition, int32_t depth) {
    out.Reset();
    if (depth > kMaxDepth) {
        Damaged();
        return;
    }
    // A call's nested Decode works above this one's entries and leaves
    // them as they were; whatever this one leaves is dropped on the way out.
    struct Restore {
        std::vector<PendingOperator>& operators;
        std::vector<XiExpr>& operands;
        const size_t operatorBase;
        const size_t operandBase;
        ~Restore() {
            operators.resize(operatorBase);
            operands.resize(operandBase);
        }
    } restore{operators_, operands_, operators_.size(), operands_.size()};

    // Operators come before their operands, so a + b * c is stored as +, a, *, b, c. The + waits
    // with a as its first operand; * waits above it with its operands starting at index 1. Reading
    // c completes *, whose node replaces b and c as the second operand of +, which completes + in
    // the same inner loop. No operator is left waiting, and the + node is the result.
    for (;;) {
        uint8_t code = 0;
        if (!GetU8(code))
            return;
        if (code == kXiRecordUnary || code == kXiRecordBinary || code == kXiRecordTernary) {
            if (!BeginOperator(code))
                return;
            continue;
        }
        XiExpr value;
        DecodeLeaf(value, code, context, definition, depth);
        if (damaged_)
            return;
        // The value completes every operator that it gives its last operand.
        for (;;) {
            // Compares with the base and not with zero, because operators below the base belong to
            // an enclosing Decode whose argument is being read.
            if (operators_.size() == restore.operatorBase) {
                out = value;
                return;
            }
            if (value.IsEmpty()) {
                // An operator node needs every operand.
                Damaged();
                return;
            }
            // value may be moved from here: it is either assigned a new node below or replaced by
            // a fresh one in the next round of the outer loop.
            operands_.push_back(std::move(value));
            const PendingOperator top = operators_.back();
            // The operands since firstOperand belong to this operator. While there are too few,
            // the next token has to be read.
            if (operands_.size() - top.firstOperand < top.count)
                break;
            // An operator remembers the index of its first operand, not a pointer, since operands_
            // can move in memory as it grows. The pointer taken here lives only until the node is
            // made, with no push in between.
            XiExpr* operands = operands_.data() + top.firstOperand;
            if (top.code == kXiRecordUnary)
                value = top.op == kXiOpConvertToVariable ? XiExpr(new XiExprConvertToVariableImp(operands[0]))
                                                         : XiExpr(new XiExprUnaryImp(top.op, operands[0]));
            else if (top.code == kXiRecordBinary)
                value = XiExpr(new XiExprBinaryImp(top.op, operands[0], operands[1]));
            else
                value = XiExpr(new XiExprTernaryImp(top.op, operands[0], operands[1], operands[2]));
            operands_.resize(top.firstOperand);
            operators_.pop_back();
        }
    }
}

// Reads the operator byte after the code and refuses one of the wrong class, such as a binary
// operator behind a unary code. The present size of operands_ is where the first operand will
// land.
bool XiResBinaryStreamImp::BeginOperator(uint8_t code) {
    uint8_t op = 0;
    if (!GetU8(op))
        return false;
    const bool valid = code == kXiRecordUnary    ? IsUnaryOperator(op)
                       : code == kXiRecordBinary ? IsBinaryOperator(op)
                                                 : op == kXiOpConditional;
    if (!valid) {
        Damaged();
        return false;
    }
    const uint32_t count = code == kXiRecordUnary ? 1 : code == kXiRecordBinary ? 2 : 3;
    operators_.push_back(PendingOperator{code, op, count, operands_.size()});
    return true;
}

void XiResBinaryStreamImp::DecodeLeaf(XiExpr& out, uint8_t code, const XiHandle<XiResScopeImp>& context,
                                      const XiHandle<XiResBasePropertyImp>& definition, int32_t depth) {
    uint8_t bytes[8];
    XiString text;
    switch (code) {
    case kXiRecordIdentifier:
        if (GetString(text))
            out = XiExpr(new XiExprIdentifierImp(text));
        return;
    case kXiRecordString:
        if (GetString(text))
            out = PayloadLiteral(text);
        return;
    case kXiRecordShortInt: {
        int16_t number = 0;
        if (GetI16(number))
            out = Literal(XiValue(number));
        return;
    }
    case kXiRecordLongInt: {
        uint32_t number = 0;
        if (GetU32(number))
            out = PayloadLiteral(static_cast<int32_t>(number));
        return;
    }
    case kXiRecordFloat: {
        uint32_t bits = 0;
        if (!GetU32(bits))
            return;
        // Widening to double is exact, so the stored value is kept bit for bit in meaning: the
        // float nearest 0.1 becomes about 0.100000001490116 and not 0.1.
        float number;
        std::memcpy(&number, &bits, sizeof number);
        out = PayloadLiteral(static_cast<double>(number));
        return;
    }
    case kXiRecordDouble: {
        if (!Get(bytes, 8))
            return;
        const uint64_t bits = GetLE(bytes, 8);
        double number;
        std::memcpy(&number, &bits, sizeof number);
        out = PayloadLiteral(number);
        return;
    }
    case kXiRecordBoolean:
        if (Get(bytes, 1))
            out = PayloadLiteral(bytes[0] != 0);
        return;
    case kXiRecordCallByName:
        DecodeCallByName(out, context, definition, depth);
        return;
    case kXiRecordCallNode:
        DecodeCallNode(out, context, definition, depth);
        return;
    case kXiRecordNull: {
        // In a block a string follows the null code; it is read and dropped to keep the position
        // right. The message form has nothing after the code, so reading there would eat the next
        // token.
        if (!memory_ && !GetString(text))
            return;
        // The literal is a string value set to null, so it has a type even though it has no
        // content.
        XiValue value{XiString()};
        value->SetNull(true);
        out = Literal(value);
        return;
    }
    case kXiRecordEmpty:
        // No bytes follow, and out stays empty. That is legal for a whole expression, while an
        // operator or a named argument that receives it reports damage.
        return;
    case kXiRecordDate:
    case kXiRecordTime:
    case kXiRecordDateTime: {
        if (!GetString(text))
            return;
        // The key must be checked first: the functions below get a bare character pointer and no
        // length.
        if (!IsDateTimeKey(text, code)) {
            Damaged();
            return;
        }
        // The record's code is the literal's type (a date-time whose time is
        // null stays a date-time); the key is read into the value's own
        // date-time.
        const int32_t type = code == kXiRecordDate   ? kXiTypeDate
                             : code == kXiRecordTime ? kXiTypeTime
                                                     : kXiTypeDateTime;
        XiValue value(XiValueType(new XiValueTypeImp(type)), kXiNullValue);
        XiDateTime dateTime = value->GetDateTime();
        if (code == kXiRecordDate)
            dateTime->SetFromDateKey(text.c_str());
        else if (code == kXiRecordTime)
            dateTime->SetFromTimeKey(text.c_str());
        else
            dateTime->SetFromSortKey(text.c_str());
        // The value was created as null and filled through its date-time, so the null flag is
        // cleared separately.
        value->SetNull(false);
        out = Literal(value);
        return;
    }
    default:
        return;
    }
}

// Reads the name, a count and then pairs of argument name and expression. A definition is made up
// on the way, with the arguments as its properties numbered from 1, so that the call can hold them
// as an ordinary node.
void XiResBinaryStreamImp::DecodeCallByName(XiExpr& out, const XiHandle<XiResScopeImp>& context,
                                            const XiHandle<XiResBasePropertyImp>& definition, int32_t depth) {
    XiString name;
    int16_t count = 0;
    if (!GetString(name) || !GetI16(count))
        return;
    if (count < 0) {
        Damaged();
        return;
    }
    XiHandle<XiResCompositePropertyImp> callDefinition(new XiResCompositePropertyImp(name, kXiNoKeywordId));
    XiResNode arguments(new XiResNodeImp(callDefinition, 0, false));
    for (int16_t i = 1; i <= count; ++i) {
        XiString argumentName;
        if (!GetString(argumentName))
            return;
        XiExpr operand;
        // An argument may hold operators and calls of its own. The nested Decode works above the
        // entries of the enclosing one, and depth + 1 is what limits this recursion.
        Decode(operand, context, definition, depth + 1);
        if (damaged_)
            return;
        if (operand.IsEmpty()) {
            Damaged();
            return;
        }
        XiResProperty argumentDefinition(new XiResPropertyImp(argumentName, i, kXiKindExpression));
        callDefinition->AddProperty(argumentDefinition, 0);
        XiResNode argument(new XiResNodeImp(argumentDefinition, argumentDefinition->GetOrdinal(), false));
        argument->SetExpression(operand);
        arguments->AddChild(argument, kXiLinkParent);
    }
    out = MakeCall(name, arguments, 0);
}

void XiResBinaryStreamImp::DecodeCallNode(XiExpr& out, const XiHandle<XiResScopeImp>& context,
                                          const XiHandle<XiResBasePropertyImp>& definition, int32_t depth) {
    XiResNode node;
    // An end mark or the end of the block gives false without damage. Here a node is required, so
    // that case is turned into damage.
    if (!ReadNodeAt(definition, context, node, depth + 1)) {
        if (!damaged_)
            Damaged();
        return;
    }
    // ReadNodeAt opens a composite but leaves its children unread. They must be consumed before
    // the next token of the expression can be read.
    if (node->GetKind() == kXiKindComposite && !ReadChildren(node, context, depth + 1))
        return;
    out = MakeCall(XiString(), node, 1);
}

bool XiResBinaryStreamImp::ReadChildren(const XiHandle<XiResNodeImp>& node,
                                        const XiHandle<XiResScopeImp>& context, int32_t depth) {
    if (depth > kMaxDepth) {
        Damaged();
        return false;
    }
    XiResNode child;
    // The loop also consumes the end mark of the composite, leaving the position behind it. It
    // stops in the same way on damage, which is why the flag decides the result.
    while (ReadNodeAt(node->GetProperty(), context, child, depth)) {
        node->AddChild(child, kXiLinkParent);
        if (child->GetKind() == kXiKindComposite && !ReadChildren(child, context, depth + 1))
            return false;
    }
    return !damaged_;
}

void XiResBinaryStreamImp::MakeErrorReference(XiResErrorReference& out) {
    // Made at the first request and then shared by the nodes of the stream, so the source name is
    // looked up once.
    if (reference_.IsEmpty()) {
        XiString name;
        GetSourceName(name);
        reference_ = XiResErrorReference(new XiResBinaryReferenceImp(name, resourceName_));
    }
    out = reference_;
}

void XiResBinaryStreamImp::MakeOffset(XiHandle<XiResOffsetImp>& out) {
    if (block_.IsEmpty()) {
        out.Reset();
        return;
    }
    block_->MakeOffset(out);
}

// Reading starts afresh at the offset's record: damage is forgotten and no composite counts as
// open. When the seek fails, the present state stays as it was. order_ is not reset, so later
// nodes go on with new numbers.
bool XiResBinaryStreamImp::SeekOffset(const XiHandle<XiResOffsetImp>& offset) {
    if (block_.IsEmpty() || !block_->SeekOffset(offset))
        return false;
    damaged_ = false;
    depth_ = 0;
    return true;
}

// Gives a number from the same counter as the nodes that are read, which keeps the node in
// sequence with them.
void XiResBinaryStreamImp::AssignNodeNumber(const XiHandle<XiResNodeImp>& node) {
    if (node.IsSet())
        node->SetOrder(static_cast<int32_t>(order_++));
}

// ---- the record form of message bodies ----

XiResBinaryStreamImp::XiResBinaryStreamImp(const uint8_t* data, uint32_t size, const XiError& errors)
    : XiResStreamImp(errors), recordOffsets_(0), useSchema_(0), memory_(data), memorySize_(size) {
    // A stream over nothing still reads as memory, and finds no record.
    static const uint8_t kNothing = 0;
    // Elsewhere a null memory_ means the block form, so null data must be replaced by a real
    // address or the stream would turn to a block it does not have. Other data is used in place
    // and not copied, so it must outlive the stream.
    if (!memory_) {
        memory_ = &kNothing;
        memorySize_ = 0;
    }
}

uint32_t XiResBinaryStreamImp::BytesLeft() const {
    // The position never may exceed the size, since the unsigned difference would wrap to a huge
    // number.
    if (memory_)
        return memorySize_ - memoryPosition_;
    // This is the size of the whole store, not what lies after the position: an upper bound that
    // stops absurd lengths before allocation. A shorter shortfall shows when the bytes are read.
    return block_->GetStore()->GetStoreSize();
}

// A counted length: one byte below 255; else 255 and 16 bits below 65534;
// 65534 marks a two-byte text whose length follows in the same scheme;
// 65535 leads to 32 bits, and their all-ones to 64 bits.
bool XiResBinaryStreamImp::GetCountedLength(uint64_t& out, bool& wide) {
    // Examples: 05 is length 5; FF 2C 01 is 300; FF FE FF 03 is 3 two-byte units; FF FF FF 00 00
    // 01 00 is 65536. The caller must pass wide as false.
    uint8_t first = 0;
    if (!GetU8(first))
        return false;
    if (first < 0xFF) {
        out = first;
        return true;
    }
    int16_t word16 = 0;
    if (!GetI16(word16))
        return false;
    const uint16_t word = static_cast<uint16_t>(word16);
    if (word == 0xFFFE) {
        if (wide) {
            // Only one mark may stand before a length.
            Damaged();
            return false;
        }
        wide = true;
        // Recurses at most once, because a second mark is refused while wide is true.
        return GetCountedLength(out, wide);
    }
    if (word < 0xFFFE) {
        out = word;
        return true;
    }
    uint32_t word32 = 0;
    if (!GetU32(word32))
        return false;
    if (word32 != 0xFFFFFFFF) {
        out = word32;
        return true;
    }
    uint8_t bytes[8];
    if (!Get(bytes, 8))
        return false;
    out = GetLE(bytes, 8);
    return true;
}

bool XiResBinaryStreamImp::GetCountedString(XiString& out) {
    uint64_t units = 0;
    bool wide = false;
    if (!GetCountedLength(units, wide))
        return false;
    const uint64_t bytes = wide ? units * 2 : units;
    // The length is the peer's claim: it must lie within the body.
    if (units > 2147483647u || bytes > BytesLeft()) {
        Damaged();
        return false;
    }
    if (units == 0) {
        out.Empty();
        return true;
    }
    scratch_.resize(static_cast<size_t>(bytes));
    if (!Get(scratch_.data(), static_cast<uint32_t>(bytes)))
        return false;
    if (wide) {
        for (uint64_t i = 0; i < units; ++i) {
            // The low byte comes first: AC 20 is 0x20AC. Plain char can be signed, so the bytes go
            // through uint8_t to keep AC from being extended with ones.
            const uint32_t unit = static_cast<uint8_t>(scratch_[2 * i]) |
                                  static_cast<uint32_t>(static_cast<uint8_t>(scratch_[2 * i + 1])) << 8;
            const unsigned char byte = plat::Cp1252FromUnicode(unit);
            // The text is narrowed in place: unit i is read from bytes 2i and 2i + 1 and written
            // to byte i, so no unread byte is overwritten. A result of 0 for a non-zero unit means
            // there is no such character in code page 1252, and '?' stands in; a real zero stays.
            // 0x20AC becomes 0x80.
            scratch_[i] = static_cast<char>(byte != 0 || unit == 0 ? byte : '?');
        }
    }
    // The length is in units, since after narrowing a two-byte text fills only the first half of
    // the buffer.
    out = XiString(scratch_.data(), static_cast<int32_t>(units));
    return true;
}
