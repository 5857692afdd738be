/*
 * Checks a node's operator against two code ranges, reports a refusal, then hands the same node to
 * the base check.
 */
#include "db/views/filter_parser.h"

#include "core/message_text.h"
#include "core/values/operator_tables.h"

namespace {

constexpr int32_t kMsgSideEffect = 2188;

} // namespace

bool XiDbFilterExprParserImp::IsRefused(int32_t code) noexcept {
    // Both ranges are inclusive, so any code placed between the named ends is refused too.
    return (code >= kXiOpPostIncrement && code <= kXiOpPreDecrement) ||
           (code >= kXiOpAssign && code <= kXiOpBitOrAssign);
}

void XiDbFilterExprParserImp::CheckNode(const XiExpr& node) {
    if (node.IsSet() && IsRefused(node->GetOperatorCode())) {
        XiString message;
        LookupString(message, kMsgSideEffect);
        GetErrors()->Report(1, message);
    }
    XiResExprParserImp::CheckNode(node);
}
