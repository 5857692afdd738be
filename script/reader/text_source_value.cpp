#include "script/reader/text_source_value.h"

#include "core/expr/expr_convert.h"
#include "script/reader/string_stream.h"
#include "script/reader/text_parser.h"
#include "script/model/action_expression.h"
#include "script/model/expr_parser.h"

void XiResTextSource::ParseValue(XiExpr& out) {
    out.Reset();
    auto stream = XiMake<XiResStringStreamImp>(text, errors);
    if (stream->NextToken())
        stream->ParseValueExpression(out, context, XiString(), true);
}

void XiResTextSource::ParseExpression(XiExpr& out, uint8_t, const XiString& subjectName, bool bindFlag) {
    out.Reset();
    XiResCharStream stream = XiMake<XiResStringStreamImp>(text, errors);
    auto parser = XiMake<XiResParseImp>(stream, errors, 0);
    parser->ReadExpression(out, context, subjectName);
    if (out.IsEmpty() || !subjectName.IsEmpty())
        return;
    ActionExpression argument;
    argument.Set(out);
    argument.ErrorReceiver = errors;
    argument.Bind(context, XiMake<XiResExprParserImp>(context, bindFlag));
    out = argument.Bound;
}

namespace {

// The convert-to-variable node reads its name texts through the script text
// reader, bound in the evaluation context and reporting to its collection.
void ParseVariableText(XiExpr& out, const XiString& text, const XiExprContext& context) {
    out.Reset();
    if (!context.HoldsKind<XiResScopeImp>())
        return;
    XiResScope scope(static_cast<XiResScopeImp*>(context.Get()));
    XiResTextSource source(context->GetErrors(), text, scope);
    source.ParseExpression(out, 0, XiString(), false);
}

struct TextParserInstaller {
    TextParserInstaller() { SetExprTextParser(ParseVariableText); }
} installTextParser;

} // namespace
