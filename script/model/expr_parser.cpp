#include "script/model/expr_parser.h"

#include "core/defs/call_node.h"
#include <cstring>

#include "core/defs/node.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_services.h"
#include "core/message_text.h"
#include "core/output.h"
#include "core/values/variable.h"

// ---- resolver ----

XiResExprParserImp::XiResExprParserImp(const XiResScope& context, bool byAlias)
    : context_(context), byAlias_(byAlias ? 1 : 0) {}

XiResExprParserImp::XiResExprParserImp(const XiResScope& context, const XiString& aliasFrom,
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
        LookupString(text, 644, name);
        errors->Report(1, text);
        return;
    }
    out = resolved;
}

void XiResExprParserImp::ResolveName(XiExpr& out, XiString& name, const XiResScope& scope) {
    out.Reset();
    const XiString whole = name;
    // The first component, with one blank trimmed on either side of the dot.
    const char* dot = std::strchr(name.c_str(), '.');
    if (dot) {
        int32_t length = static_cast<int32_t>(dot - name.c_str());
        if (length > 0 && name[length - 1] == ' ')
            --length;
        name = XiString(whole.c_str(), length);
    }
    if (!aliasFrom_.IsEmpty() && std::strcmp(name.c_str(), aliasFrom_.c_str()) == 0)
        name = aliasTo_;
    XiExprServices& services = GetExprServices();
    for (XiResScopeImp* c = scope.Get(); c; c = c->GetParentPointer()) {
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
