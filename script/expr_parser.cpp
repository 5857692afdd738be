/*
 * Represents calls known only by name and resolves names against a chain of variable scopes. A
 * call node has no value of its own: its Bind passes it to the parser, whose Resolve hands back
 * the same node and reports to the parser's error collection when it finds no match. Callers have
 * to look at the error code, since a set output alone does not mean success.
 */
#include "script/expr_parser.h"

#include <cstring>

#include "core/defs/node.h"
#include "core/defs/output.h"
#include "core/message_text.h"
#include "script/expr_identifier.h"
#include "script/expr_services.h"
#include "script/variable.h"

// ---- call by name ----

XiExprGenericFunctionImp::XiExprGenericFunctionImp(const XiString& name,
                                                   const XiHandle<XiResNodeImp>& callNode, int32_t form)
    : name_(name), callNode_(callNode), statementForm_(form == 1 ? 1 : 0) {}

XiExprGenericFunctionImp::~XiExprGenericFunctionImp() = default;

int32_t XiExprGenericFunctionImp::GetTypeCode() const {
    return kXiTypeUnknown;
}

void XiExprGenericFunctionImp::RenderText(XiString& out, const XiExprTextInfo&) {
    out.Empty();
    if (callNode_.IsSet())
        callNode_->GetText(out, 0, 0);
}

bool XiExprGenericFunctionImp::Equals(const XiExpr& other) const {
    if (other.IsEmpty() || !other->IsKindOf(StaticTypeId()))
        return false;
    const auto* call = static_cast<const XiExprGenericFunctionImp*>(other.Get());
    // An empty name on either side matches any name and leaves the decision to the call nodes.
    if (!name_.IsEmpty() && !call->name_.IsEmpty() && !name_.Equals(call->name_))
        return false;
    if (callNode_.IsEmpty() || call->callNode_.IsEmpty())
        return callNode_.IsEmpty() && call->callNode_.IsEmpty();
    return callNode_->IsEqual(*call->callNode_);
}

// The refusal keeps ActionExpression from evaluating an unresolved call; no error is added here
// because Resolve reports the call itself.
bool XiExprGenericFunctionImp::TypeCheck(const XiError&) {
    return false;
}

void XiExprGenericFunctionImp::Bind(XiExpr& out, const XiExprParser& parser) {
    if (parser.IsEmpty()) {
        out = Self();
        return;
    }
    parser->Resolve(out, Self());
}

void XiExprGenericFunctionImp::Evaluate(XiValue& out, const XiExprContext&) {
    out.Reset();
}

// Two layouts: an unnamed statement form writes its token and then the whole call node, while any
// other call writes its name followed by the node's expression list. A false answer can come after
// the token is already written.
bool XiExprGenericFunctionImp::WriteBinary(const XiHandle<XiResOutputImp>& output) {
    if (output.IsEmpty())
        return false;
    if (statementForm_ && name_.IsEmpty()) {
        if (!output->WriteExprToken(kXiRecordCallNode, 0, nullptr))
            return false;
        return callNode_.IsSet() && callNode_->WriteTo(output, 1, 0);
    }
    if (!XiWriteTextRecord(output, kXiRecordCallByName, name_))
        return false;
    return output->WriteExprList(callNode_);
}

void XiExprGenericFunctionImp::Clone(XiExpr& out) const {
    out = XiExpr(XiMake<XiExprGenericFunctionImp>(name_, callNode_, statementForm_ ? 1 : 0));
}

// ---- resolver ----

XiResExprParserImp::XiResExprParserImp(const XiResVariableContext& context, bool byAlias)
    : context_(context), byAlias_(byAlias ? 1 : 0) {}

XiResExprParserImp::XiResExprParserImp(const XiResVariableContext& context, const XiString& aliasFrom,
                                       const XiString& aliasTo)
    : context_(context), aliasFrom_(aliasFrom), aliasTo_(aliasTo) {}

void XiResExprParserImp::Resolve(XiExpr& out, const XiExpr& node) {
    out = node;
    if (node.IsEmpty())
        return;
    const XiError& errors = GetErrors();
    if (node.HoldsKind<XiExprGenericFunctionImp>()) {
        // Functions, methods and constructors are found by the call-node
        // family once it exists; until then no call matches.
        XiString text;
        LookupString(text, 642, static_cast<XiExprGenericFunctionImp*>(node.Get())->GetName());
        errors->Report(1, text);
        return;
    }
    if (node->GetOperatorCode() == 2) {
        XiExpr left;
        node->GetChild(left, 0);
        XiValueType type;
        if (left.IsSet()) {
            left->TypeCheck(errors);
            left->GetType(type);
        }
        // An earlier error is kept: message 656 is reported only when neither the left operand's
        // check nor a previous step left one. A missing left operand leaves the type empty and so
        // counts as a non-object.
        if ((type.IsEmpty() || type->GetTypeCode() != kXiTypeObject) && errors->GetCode() == 0) {
            XiString text;
            LookupString(text, 656);
            errors->Report(1, text);
        }
        return;
    }
    XiString name;
    node->ToTextAs(name, 0);
    XiExpr resolved;
    ResolveName(resolved, name, context_);
    if (resolved.IsEmpty()) {
        XiString text;
        // ResolveName has cut the name by now, so an unknown "a.b" is reported as "a".
        LookupString(text, 644, name);
        errors->Report(1, text);
        return;
    }
    out = resolved;
}

void XiResExprParserImp::ResolveName(XiExpr& out, XiString& name, const XiResVariableContext& scope) {
    out.Reset();
    const XiString whole = name;
    // The first component, with one blank trimmed on either side of the dot.
    const char* dot = std::strchr(name.c_str(), '.');
    if (dot) {
        int32_t length = static_cast<int32_t>(dot - name.c_str());
        // For "item .price" the dot is at 5 and the blank at 4, so the length becomes 4 and the
        // name "item". The length test keeps a leading dot from reading before the text.
        if (length > 0 && name[length - 1] == ' ')
            --length;
        name = XiString(whole.c_str(), length);
    }
    // The alias replaces a first component that matches exactly, for the lookup alone; the
    // identifier made below keeps the path as written.
    if (!aliasFrom_.IsEmpty() && std::strcmp(name.c_str(), aliasFrom_.c_str()) == 0)
        name = aliasTo_;
    XiExprServices& services = GetExprServices();
    // The innermost scope comes first, so its names hide equal ones in a parent. With no scope or
    // no match the output stays empty, which Resolve turns into message 644.
    for (XiResVariableContextImp* c = scope.Get(); c; c = c->GetParentPointer()) {
        XiHandle<XiVariableImp> variable;
        services.LookupVariable(variable, XiExprContext(c), name);
        if (variable.IsEmpty())
            continue;
        // Variable and member nodes belong to a family not built yet: the
        // name stays an identifier of the whole path, known to the scope.
        out = XiExpr(XiMake<XiExprIdentifierImp>(whole));
        return;
    }
}
