/*
 * Keeps one process-wide pointer to the services that the expression nodes call, and supplies the
 * behaviour used while none is installed. GetExprServices reads the pointer on each call, so
 * SetExprServices takes effect from the next call on; neither function takes a lock.
 */
#include "core/expr/expr_services.h"

#include "core/values/variable.h"

namespace {

XiExprServices gDefaultServices;
XiExprServices* gServices = nullptr; // installed services; null for the defaults

} // namespace

void XiExprServices::LookupVariable(XiHandle<XiVariableImp>& out, const XiExprContext&, const XiString&) {
    out.Reset();
}

void XiExprServices::MemberCallContext(XiExprContext& out, XiValueObjectImp&, const XiExprContext& context) {
    out = context;
}

void XiExprServices::CopyConstruct(XiValueObjectImp& copy, XiValueObjectImp*,
                                   const XiHandle<XiValueObjectDefImp>&, const XiHandle<XiValueImp>& source) {
    copy.Assign(source);
}

void XiExprServices::FindDeclaredMember(XiHandle<XiVariableImp>& out, XiValueObjectDefImp&, const XiString&) {
    out.Reset();
}

void XiExprServices::SetOwnerObject(XiVariableImp&, XiValueObjectImp&) {}

void XiExprServices::InitialiseVariable(XiVariableImp&, const XiExprContext&) {}

XiExprServices& GetExprServices() noexcept {
    return gServices ? *gServices : gDefaultServices;
}

void SetExprServices(XiExprServices* services) noexcept {
    gServices = services;
}

XiTypeId XiResCOMClassDefTypeId() noexcept {
    // Drawn on the first call and kept, so later calls compare against the same id.
    static const XiTypeId id = XiNextTypeId();
    return id;
}
