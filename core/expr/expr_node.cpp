#include "core/expr/expr_node.h"

#include <utility>
#include <vector>

#include "core/values/variable.h"

int32_t XiExprImp::WriteOwnRecord(const XiHandle<XiResOutputImp>& output) {
    return WriteBinary(output) ? 0 : -1;
}

bool XiExprImp::CanWriteBinary(XiString&) const {
    return true;
}

bool XiExprImp::WriteTree(const XiHandle<XiResOutputImp>& output, const XiExpr& root) {
    std::vector<XiExpr> pending;
    pending.push_back(root);
    while (!pending.empty()) {
        XiExpr node = std::move(pending.back());
        pending.pop_back();
        if (node.IsEmpty())
            return false;
        const int32_t count = node->WriteOwnRecord(output);
        if (count < 0)
            return false;
        // Pushed last to first, so that the first operand is written next.
        for (int32_t i = count - 1; i >= 0; --i) {
            XiExpr operand;
            node->GetChild(operand, i);
            pending.push_back(std::move(operand));
        }
    }
    return true;
}

bool XiExprImp::CanWriteTree(const XiExpr& root, XiString& why) {
    std::vector<XiExpr> pending;
    pending.push_back(root);
    while (!pending.empty()) {
        XiExpr node = std::move(pending.back());
        pending.pop_back();
        if (node.IsEmpty())
            continue;
        if (!node->CanWriteBinary(why))
            return false;
        for (int32_t i = 0;; ++i) {
            XiExpr operand;
            node->GetChild(operand, i);
            if (operand.IsEmpty())
                break;
            pending.push_back(std::move(operand));
        }
    }
    return true;
}

namespace {

// Operands are released directly down to a fixed depth; deeper ones wait on
// a list that the outermost release works off, so that a deep tree never
// runs out of stack. GUI thread only, like the nodes.
constexpr int32_t kDirectReleaseDepth = 64;
int32_t g_releaseDepth = 0;     // releases running in the calls above
bool g_releasesPending = false; // the list below holds operands

std::vector<XiExpr>& PendingReleases() {
    static std::vector<XiExpr> pending;
    return pending;
}

// Drops the operand, or puts it on the list when the release (counted in
// the depth already) is too deep.
inline void ReleaseAtDepth(XiExpr& operand) noexcept {
    XiExprImp* node = operand.Get();
    if (!node)
        return;
    if (node->GetRefCount() > 1 || g_releaseDepth <= kDirectReleaseDepth) {
        operand.Reset();
        return;
    }
    PendingReleases().push_back(std::move(operand));
    g_releasesPending = true;
}

// The outermost release destroys the waiting operands, last first.
void WorkOffPendingReleases() noexcept {
    std::vector<XiExpr>& pending = PendingReleases();
    while (!pending.empty()) {
        XiExpr last = std::move(pending.back());
        pending.pop_back();
        last.Reset();
    }
    g_releasesPending = false;
}

} // namespace

void XiExprImp::ReleaseOperand(XiExpr& operand) noexcept {
    ++g_releaseDepth;
    ReleaseAtDepth(operand);
    if (g_releaseDepth == 1 && g_releasesPending)
        WorkOffPendingReleases();
    --g_releaseDepth;
}

void XiExprImp::ReleaseOperands(XiExpr& first, XiExpr& second) noexcept {
    // The second operand's count is read only once the first one's whole
    // subtree has gone: loading it meanwhile spares a large tree's release
    // a cache miss per binary node.
    __builtin_prefetch(second.Get(), 1);
    ++g_releaseDepth;
    ReleaseAtDepth(first);
    if (g_releaseDepth == 1 && g_releasesPending)
        WorkOffPendingReleases();
    ReleaseAtDepth(second);
    if (g_releaseDepth == 1 && g_releasesPending)
        WorkOffPendingReleases();
    --g_releaseDepth;
}

void XiExprImp::GetType(XiValueType& out) const {
    out.Reset();
}

void XiExprImp::GetClassDef(XiHandle<XiValueObjectDefImp>& out) const {
    XiValueType type;
    GetType(type);
    if (type.IsEmpty()) {
        out.Reset();
        return;
    }
    out = type->GetClassDef();
}

void XiExprImp::GetChild(XiExpr& out, int32_t) const {
    out.Reset();
}

int32_t XiExprImp::GetOperatorCode() const {
    return 0;
}

void XiExprImp::ToText(XiString& out, const XiExprTextInfo& info) {
    if (info.IsEmpty()) {
        XiExprTextInfo script(new XiExprTextInfoImp(kXiTextScript, true));
        script->RenderExpression(out, Self());
        return;
    }
    info->RenderExpression(out, Self());
}

void XiExprImp::ToTextAs(XiString& out, int32_t form) {
    XiExprTextInfo info(new XiExprTextInfoImp(static_cast<uint32_t>(form), true));
    ToText(out, info);
}

void XiExprImp::GetVariable(XiHandle<XiVariableImp>& out, const XiExprContext&) {
    out.Reset();
}

bool XiExprImp::IsAccessor() const {
    return false;
}

bool XiExprImp::IsConstant() const {
    return false;
}

bool XiExprImp::IsDefinedIn(const XiExprContext&) {
    return false;
}

bool XiExprImp::RefersTo(const XiExprContext&) {
    return false;
}

int32_t XiExprImp::DependsOn(const XiChangedVariableList&, const XiExprContext&, const XiExprContext&) {
    return 0;
}

bool XiExprImp::ContainsConvertToVariable() const {
    return false;
}

bool XiExprImp::SetChild(int32_t, const XiExpr&) {
    return false;
}

void XiExprImp::Prepare(const XiExprContext&) {}

void XiExprImp::Bind(XiExpr& out, const XiExprParser&) {
    out = Self();
}

void XiExprImp::Simplify(XiExpr& out) {
    Clone(out);
}

void XiExprImp::Release() {}

void XiExprImp::Rebind(const XiExprContext& context) {
    for (int32_t i = 0; i < 3; ++i) {
        XiExpr child;
        GetChild(child, i);
        if (child.IsEmpty())
            return;
        child->Rebind(context);
    }
}

void XiExprImp::Rename(const XiStringArray& from, const XiStringArray& to) {
    for (int32_t i = 0; i < 3; ++i) {
        XiExpr child;
        GetChild(child, i);
        if (child.IsEmpty())
            return;
        child->Rename(from, to);
    }
}

bool XiExprImp::Recheck(const XiExprContext&) {
    return true;
}

void XiExprImp::PartialEvaluate(XiExpr& out, const XiExprContext&, const XiExprContext&) {
    Clone(out);
}

void XiExprImp::GetOrCreateVariable(XiHandle<XiVariableImp>& out, const XiExprContext& context) {
    GetVariable(out, context);
}

int32_t NumericPromote(int32_t typeCode) noexcept {
    switch (typeCode) {
    case kXiTypeShortInt:
    case kXiTypeLongInt:
    case kXiTypeBoolean:
        return kXiTypeLongInt;
    case kXiTypeFloat:
    case kXiTypeDouble:
    case kXiTypeNumeric:
        return kXiTypeDouble;
    default:
        return kXiTypeUnknown;
    }
}

XiValue XiNewValueOfCode(int32_t typeCode) {
    return XiValue(XiSharedValueType(typeCode));
}

XiValue XiEvaluateOperand(const XiExpr& operand, const XiExprContext& context) {
    XiValue value;
    if (operand.IsSet())
        operand->Evaluate(value, context);
    if (value.IsSet())
        return value;
    int32_t code = operand.IsSet() ? operand->GetTypeCode() : static_cast<int32_t>(kXiTypeVarString);
    if (code < 0 || code > kXiTypeNumeric) // no null stand-in is needed for arrays, objects, blobs
        code = kXiTypeVarString;
    value = XiNewValueOfCode(code);
    value->SetNull(true);
    return value;
}

XiChangedVariableList::XiChangedVariableList(const XiChangedVariableList& other) : variables_(10) {
    for (int32_t i = 0; i < other.variables_.GetCount(); ++i)
        variables_.Append(other.variables_.At(i));
}

XiVariableImp* XiChangedVariableList::At(int32_t index) const noexcept {
    return variables_.AtAs<XiVariableImp>(index);
}

bool XiChangedVariableList::Contains(const XiHandle<XiVariableImp>& variable) const noexcept {
    for (int32_t i = 0; i < variables_.GetCount(); ++i) {
        if (variables_.At(i).Get() == variable.Get())
            return true;
    }
    return false;
}

bool XiChangedVariableList::ContainsValueOf(const XiHandle<XiVariableImp>& variable) const noexcept {
    if (variable.IsEmpty() || variable->GetValueHandle().IsEmpty())
        return false;
    const XiValueImp* value = variable->GetValueHandle().Get();
    for (int32_t i = 0; i < variables_.GetCount(); ++i) {
        const XiVariableImp* element = variables_.AtAs<XiVariableImp>(i);
        if (element && element->GetValueHandle().Get() == value)
            return true;
    }
    return false;
}

bool XiChangedVariableList::IsUsedBy(const XiExpr& expr, const XiExprContext& context) const {
    if (expr.IsEmpty())
        return false;
    return expr->DependsOn(*this, context, XiExprContext()) != 0;
}

int32_t XiChangedVariableList::DependencyOf(const XiExpr& expr, const XiExprContext& context,
                                            const XiExprContext& lookup) const {
    if (expr.IsEmpty())
        return 0;
    return expr->DependsOn(*this, context, lookup);
}
