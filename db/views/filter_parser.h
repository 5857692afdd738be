#pragma once

#include "core/defs/scope.h"
#include "core/expr/expr_node.h"
#include "script/model/expr_parser.h"

// The parser with which expressions that select records are bound: the
// script parser, refusing operators with side effects (increments,
// decrements, assignments). A refusal reports message 2188 with code 1 to
// the parser's own errors and binding goes on.
class XiDbFilterExprParserImp : public XiResExprParserImp {
    XI_TYPE_KIND(XiDbFilterExprParserImp, XiResExprParserImp)

public:
    XiDbFilterExprParserImp(const XiResScope& context, bool byAlias) : XiResExprParserImp(context, byAlias) {}

    void CheckNode(const XiExpr& node) override;
    // True for the operator codes a filter refuses.
    static bool IsRefused(int32_t operatorCode) noexcept;
};
