#include "host/server/socket_record.h"

#include <cstring>

#include "core/blob.h"
#include "core/defs/node.h"
#include "core/expr/expr_node.h"

namespace {

constexpr uint32_t kEndMark = 0xFFFFFFFF;

bool IsTextItem(uint8_t code) {
    return code == kXiRecordIdentifier || code == kXiRecordString || code == kXiRecordCallByName ||
           code == kXiRecordDate || code == kXiRecordTime || code == kXiRecordDateTime;
}

void AppendLE(std::vector<uint8_t>& out, uint64_t bits, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

} // namespace

void AppendCountedString(std::vector<uint8_t>& out, const char* text, uint64_t count) {
    if (count < 255) {
        out.push_back(static_cast<uint8_t>(count));
    } else if (count < 0xFFFE) {
        out.push_back(0xFF);
        AppendLE(out, count, 2);
    } else if (count < 0xFFFFFFFF) {
        out.push_back(0xFF);
        AppendLE(out, 0xFFFF, 2);
        AppendLE(out, count, 4);
    } else {
        out.push_back(0xFF);
        AppendLE(out, 0xFFFF, 2);
        AppendLE(out, 0xFFFFFFFF, 4);
        AppendLE(out, count, 8);
    }
    if (count > 0)
        out.insert(out.end(), text, text + count);
}

XiSocketOutputImp::XiSocketOutputImp(std::vector<uint8_t>& out, const XiError& errors)
    : XiResOutputImp(errors), out_(out) {}

void XiSocketOutputImp::Put(const void* bytes, size_t count) {
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    out_.insert(out_.end(), from, from + count);
}

void XiSocketOutputImp::PutLE(uint64_t bits, int bytes) {
    AppendLE(out_, bits, bytes);
}

void XiSocketOutputImp::Header(const XiHandle<XiResBasePropertyImp>& definition, uint8_t kind) {
    const int32_t id = definition.IsSet() ? definition->GetId() : kXiNoKeywordId;
    PutLE(static_cast<uint32_t>(id), 4);
    out_.push_back(kind);
}

bool XiSocketOutputImp::WriteInclude(const XiString&) {
    return true;
}

bool XiSocketOutputImp::BeginComposite(const XiHandle<XiResBasePropertyImp>& definition) {
    Header(definition, kXiKindComposite);
    return true;
}

bool XiSocketOutputImp::EndComposite() {
    PutLE(kEndMark, 4);
    return true;
}

bool XiSocketOutputImp::WriteName(const XiHandle<XiResBasePropertyImp>& definition, const XiString& text) {
    Header(definition, kXiKindName);
    AppendCountedString(out_, text.c_str(), static_cast<uint64_t>(text.GetLength()));
    return true;
}

bool XiSocketOutputImp::WriteString(const XiHandle<XiResBasePropertyImp>& definition, const XiString& text) {
    Header(definition, kXiKindString);
    AppendCountedString(out_, text.c_str(), static_cast<uint64_t>(text.GetLength()));
    return true;
}

bool XiSocketOutputImp::WriteKeyword(const XiHandle<XiResBasePropertyImp>& definition, int32_t keyword) {
    Header(definition, kXiKindKeyword);
    PutLE(static_cast<uint16_t>(keyword), 2);
    return true;
}

bool XiSocketOutputImp::WriteInteger(const XiHandle<XiResBasePropertyImp>& definition, int16_t number) {
    Header(definition, kXiKindInteger);
    PutLE(static_cast<uint16_t>(number), 2);
    return true;
}

bool XiSocketOutputImp::WriteLong(const XiHandle<XiResBasePropertyImp>& definition, int32_t number) {
    Header(definition, kXiKindLong);
    PutLE(static_cast<uint32_t>(number), 4);
    return true;
}

bool XiSocketOutputImp::WriteDouble(const XiHandle<XiResBasePropertyImp>& definition, double number) {
    uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    Header(definition, kXiKindDouble);
    PutLE(bits, 8);
    return true;
}

bool XiSocketOutputImp::WriteBoolean(const XiHandle<XiResBasePropertyImp>& definition, uint8_t flag) {
    Header(definition, kXiKindBoolean);
    out_.push_back(flag ? 1 : 0);
    return true;
}

bool XiSocketOutputImp::WriteBinary(const XiHandle<XiResBasePropertyImp>& definition,
                                    const XiHandle<XiBlobImp>& blob) {
    const uint32_t size = blob.IsSet() ? blob->GetSize() : 0;
    Header(definition, kXiKindBinary);
    PutLE(size, 4);
    if (size > 0)
        Put(blob->GetData(), size);
    return true;
}

bool XiSocketOutputImp::WriteExpression(const XiHandle<XiResBasePropertyImp>& definition,
                                        const XiExpr& expr) {
    Header(definition, kXiKindExpression);
    if (expr.IsEmpty())
        return WriteExprToken(kXiRecordEmpty, 0, nullptr);
    return expr->WriteBinary(XiHandle<XiResOutputImp>(this));
}

bool XiSocketOutputImp::WriteStatement(const XiHandle<XiResBasePropertyImp>& definition, const XiExpr& expr) {
    return WriteExpression(definition, expr);
}

bool XiSocketOutputImp::WriteExprToken(uint8_t code, int32_t count, const uint8_t* bytes) {
    if (count < 0 || (count > 0 && !bytes))
        return false;
    out_.push_back(code);
    if (IsTextItem(code)) {
        if (count < 2)
            return false;
        const uint32_t length = static_cast<uint32_t>(bytes[0] | bytes[1] << 8);
        if (length > static_cast<uint32_t>(count - 2))
            return false;
        AppendCountedString(out_, reinterpret_cast<const char*>(bytes + 2), length);
        return true;
    }
    switch (code) {
    case kXiRecordShortInt:
        return count == 2 && (Put(bytes, 2), true);
    case kXiRecordLongInt:
    case kXiRecordFloat:
        return count == 4 && (Put(bytes, 4), true);
    case kXiRecordDouble:
        return count == 8 && (Put(bytes, 8), true);
    case kXiRecordBoolean:
    case kXiRecordUnary:
    case kXiRecordBinary:
    case kXiRecordTernary:
        return count >= 1 && (Put(bytes, 1), true);
    default:
        return true;
    }
}

bool XiSocketOutputImp::WriteExprList(const XiHandle<XiResNodeImp>& arguments) {
    const int32_t count = arguments.IsSet() ? arguments->GetChildCount() : 0;
    if (count > 0xFFFF)
        return false;
    PutLE(static_cast<uint16_t>(count), 2);
    for (int32_t i = 0; i < count; ++i) {
        const XiResNodeImp* child = arguments->ChildAt(i);
        const XiExpr& expr = child->GetExpression();
        if (expr.IsEmpty())
            return false;
        const XiString& name = child->GetProperty()->GetName();
        AppendCountedString(out_, name.c_str(), static_cast<uint64_t>(name.GetLength()));
        if (!expr->WriteBinary(XiHandle<XiResOutputImp>(this)))
            return false;
    }
    return true;
}

bool XiSocketOutputImp::WriteText(const XiString&) {
    return false;
}
