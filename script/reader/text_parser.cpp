#include "script/reader/text_parser.h"

XiResParseImp::XiResParseImp(const XiResCharStream& stream, const XiError& errors, uint8_t recordOffsets)
    : XiResStreamImp(errors), stream_(stream), recordOffsets_(recordOffsets) {}

void XiResParseImp::GetSourceName(XiString& out) {
    stream_->GetFileName(out);
}

bool XiResParseImp::ReadNode(const XiResProperty& parentDefinition,
                             const XiHandle<XiResScopeImp>& context, XiResNode& out) {
    out = stream_->ReadNode(parentDefinition, context, recordOffsets_ != 0);
    if (out.IsSet() && out->GetOffset().IsSet())
        out->GetOffset()->SetStream(XiResStream(this));
    return out.IsSet() || keepReading_ != 0;
}

XiExpr& XiResParseImp::ReadExpression(XiExpr& out, const XiHandle<XiResScopeImp>& context,
                                      const XiString& subjectName) {
    out.Reset();
    // An empty text holds no expression (and is no error).
    if (stream_->NextToken())
        stream_->ParseValueExpression(out, context, subjectName, true);
    return out;
}

void XiResParseImp::MakeOffset(XiResOffset& out) {
    stream_->GetOffset(out);
}

bool XiResParseImp::SeekOffset(const XiResOffset& offset) {
    stream_->SeekToOffset(offset);
    return true;
}
