#include "script/model/builtin_call.h"

#include <cassert>

#include "core/defs/resource_reader.h"
#include "core/values/variable.h"

XiResScope XiScopeOf(const XiExprContext& context) {
    if (!context.HoldsKind<XiResScopeImp>())
        return XiResScope();
    return XiResScope(static_cast<XiResScopeImp*>(context.Get()));
}

XiHandle<XiValueObjectImp> XiObjectOfValue(const XiValue& value) {
    if (value.IsEmpty() || value->GetTypeCode() != kXiTypeObject || !value->IsInitialised())
        return XiHandle<XiValueObjectImp>();
    return value->GetObject();
}

XiExprBuiltInCallImp::XiExprBuiltInCallImp(XiResourceImp& callReader, int32_t resultCode,
                                           std::initializer_list<int32_t> keywords)
    : resultCode_(resultCode) {
    assert(keywords.size() <= kMaxMembers);
    for (int32_t keyword : keywords)
        keywords_[memberCount_++] = keyword;
    if (!callReader.Next())
        return;
    self_.Read(callReader);
    while (callReader.Next()) {
        bool known = false;
        for (int32_t i = 0; i < memberCount_ && !known; ++i) {
            if (callReader.GetKeywordId() == keywords_[i]) {
                members_[i].Read(callReader);
                known = true;
            }
        }
        if (!known)
            callReader.ReportUnknownProperty();
    }
}

XiExprBuiltInCallImp::XiExprBuiltInCallImp(const XiExprBuiltInCallImp& other)
    : XiExprImp(other),
      self_(other.self_), members_{other.members_[0], other.members_[1]}, keywords_{other.keywords_[0],
                                                                                    other.keywords_[1]},
      memberCount_(other.memberCount_), resultCode_(other.resultCode_) {}

void XiExprBuiltInCallImp::GetType(XiValueType& out) const {
    out = XiValueType(new XiValueTypeImp(resultCode_));
}

void XiExprBuiltInCallImp::RenderText(XiString& out, const XiExprTextInfo&) {
    out.Empty();
}

int32_t XiExprBuiltInCallImp::DependsOn(const XiChangedVariableList&, const XiExprContext&,
                                        const XiExprContext&) {
    return 0;
}

bool XiExprBuiltInCallImp::Equals(const XiExpr&) const {
    return false;
}

namespace {

void BindOne(ActionExpression& member, const XiResScope& scope) {
    if (!member.Bind(scope, XiHandle<XiExprParserImp>()))
        member.Set(XiExpr());
}

} // namespace

void XiExprBuiltInCallImp::BindConstructorMembers(const XiExprContext& context) {
    XiResScope scope = XiScopeOf(context);
    XiExprContext parent;
    if (scope.IsSet() && scope->GetParentPointer())
        parent = XiExprContext(scope->GetParentPointer());
    BindMembers(context, parent);
}

void XiExprBuiltInCallImp::BindMembers(const XiExprContext& self, const XiExprContext& members) {
    BindOne(self_, XiScopeOf(self));
    const XiResScope scope = XiScopeOf(members);
    for (int32_t i = 0; i < memberCount_; ++i)
        BindOne(members_[i], scope);
}

void XiExprBuiltInCallImp::Prepare(const XiExprContext& context) {
    BindMembers(context, context);
}

bool XiExprBuiltInCallImp::AllPresent() const {
    if (self_.IsEmpty())
        return false;
    for (int32_t i = 0; i < memberCount_; ++i) {
        if (members_[i].IsEmpty())
            return false;
    }
    return true;
}

bool XiExprBuiltInCallImp::TypeCheck(const XiError&) {
    return AllPresent();
}

bool XiExprBuiltInCallImp::WriteBinary(const XiHandle<XiResOutputImp>&) {
    return false;
}

bool XiExprBuiltInCallImp::CanWriteBinary(XiString& why) const {
    why = XiString("a method call of a built-in class has no binary form");
    return false;
}

XiHandle<XiValueObjectImp> XiExprBuiltInCallImp::EvaluateSelf(const XiExprContext& context) {
    XiValue value;
    self_.Evaluate(value, context, false);
    return XiObjectOfValue(value);
}
