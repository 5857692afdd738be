#include "db/core/binary_table.h"

#include "core/message_text.h"
#include "db/core/db_messages.h"
#include "db/core/range.h"
#include "script/model/variable_context.h"

XiDbBinaryTableImp::XiDbBinaryTableImp(XiResourceImp& reader, XiDbDatabaseImp* database,
                                       const XiHandle<XiExprContextImp>& context)
    : XiDbTableImp(XiString("BinaryTable"), database), context_(context) {
    ReadEachProperty(reader, [&] { return ReadProperty(reader, database, context); });
}

XiDbBinaryTableImp::XiDbBinaryTableImp(const XiString& name, bool readOnly)
    : XiDbTableImp(name, nullptr), readOnly_(readOnly ? 1 : 0) {}

XiDbBinaryTableImp::XiDbBinaryTableImp(const XiDbBinaryTableImp& source)
    : XiDbTableImp(source), number_(source.number_), flag_(source.flag_), readOnly_(source.readOnly_) {}

bool XiDbBinaryTableImp::ReadProperty(XiResourceImp& reader, XiDbDatabaseImp* database,
                                      const XiHandle<XiExprContextImp>& context) {
    switch (reader.GetKeywordId()) {
    case kXiKwBinaryFileName:
        fileExpression_.Read(reader);
        context_ = context;
        return true;
    case kXiKwBinaryFlag:
        flag_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwBinaryNumber:
        number_ = reader.GetLong();
        return true;
    case kXiKwBinaryReadOnly:
        readOnly_ = reader.GetBoolean() ? 1 : 0;
        return true;
    default:
        return ReadDefinition(reader, database, context);
    }
}

void XiDbBinaryTableImp::CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>&) {
    out.Reset();
}

bool XiDbBinaryTableImp::Open() {
    // The expression is evaluated at every open, so the path follows the
    // variables it names.
    XiResScope scope;
    if (context_.IsSet() && context_->IsKindOf(XiResScopeImp::StaticTypeId()))
        scope = XiResScope(static_cast<XiResScopeImp*>(context_.Get()));
    else
        scope = XiResScope(XiMake<XiResVariableContextImp>());
    if (fileExpression_.Bind(scope, XiHandle<XiExprParserImp>())) {
        XiValue value;
        fileExpression_.Evaluate(value, XiExprContext(scope.Get()), false);
        fileName_ = value.IsSet() ? value.AsString() : XiString();
    }
    if (open_) {
        stream_.clear();
        return true;
    }
    const std::ios::openmode mode = readOnly_ ? std::ios::in : (std::ios::in | std::ios::out);
    stream_.open(fileName_.c_str(), mode);
    open_ = stream_.is_open() ? 1 : 0;
    return open_ != 0;
}

bool XiDbBinaryTableImp::Close() {
    stream_.close(); // a failure sets the stream's fail state
    open_ = 0;
    return true;
}

bool XiDbBinaryTableImp::RefuseChange() {
    XiString text;
    LookupString(text, kXiMsgBinaryChange);
    ReportError(kXiDbErrWrite, text);
    return false;
}

bool XiDbBinaryTableImp::InsertPhysical(XiDbRowImp&, bool) {
    return RefuseChange();
}

bool XiDbBinaryTableImp::UpdatePhysical(const XiDbRowImp&, XiDbRowImp&) {
    return RefuseChange();
}

bool XiDbBinaryTableImp::DeletePhysical(const XiDbRowImp&) {
    return RefuseChange();
}
