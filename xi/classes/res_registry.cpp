/*
 * Maps definition type codes to functions that build objects, with one list per family of
 * containers. The Register functions append pairs of code and creator; Create walks a list from
 * the front and hands the node and both extra handles to the first creator whose code matches. The
 * five lists are separate function-local statics. Two clear functions share the emptying, so a
 * full shutdown has to call both.
 */
#include "xi/classes/res_registry.h"

#include <cassert>

XiResMakeInfoImp::XiResMakeInfoImp(XiResKeywordId typeCode, XiResCreator creator)
    : XiMakeInfoImp(typeCode), creator_(creator) {
    assert(creator);
}

void XiResMakeInfoImp::Make(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                            const XiHandle<XiResInterfaceImp>& second) const {
    // The creator fills a local handle, so out keeps its earlier object until the creator has
    // returned.
    XiHandle<XiImp> made;
    out = creator_(made, node, first, second);
}

void XiResMakeInfoList::Register(XiResKeywordId typeCode, XiResCreator creator) {
    assert(creator);
    entries_.Append(XiHandle<XiResMakeInfoImp>(new XiResMakeInfoImp(typeCode, creator)));
}

void XiResMakeInfoList::Create(XiHandle<XiImp>& out, XiResKeywordId typeCode, XiResourceImp& node,
                               const XiHandleBase& first, const XiHandle<XiResInterfaceImp>& second) const {
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        const auto* entry = entries_.AtAs<XiResMakeInfoImp>(i);
        if (entry->GetTypeCode() == typeCode) {
            // The search ends here even when the creator made nothing; a later entry with the same
            // code is not tried.
            entry->Make(out, node, first, second);
            return;
        }
    }
    out.Reset();
}

XiResMakeInfoList& XiResObjectRegistry() {
    // Built on the first call, so a registration that runs during static initialisation finds a
    // constructed list.
    static XiResMakeInfoList list;
    return list;
}

XiResMakeInfoList& XiButtonItemRegistry() {
    static XiResMakeInfoList list;
    return list;
}

XiResMakeInfoList& XiFormItemRegistry() {
    static XiResMakeInfoList list;
    return list;
}

XiResMakeInfoList& XiListColumnRegistry() {
    static XiResMakeInfoList list;
    return list;
}

XiResMakeInfoList& XiRuntimeListColumnRegistry() {
    static XiResMakeInfoList list;
    return list;
}

void RegisterResMakeInfo(XiResKeywordId typeCode, XiResCreator creator) {
    XiResObjectRegistry().Register(typeCode, creator);
}

void RegisterButtonItemMaker(XiResKeywordId typeCode, XiResCreator creator) {
    XiButtonItemRegistry().Register(typeCode, creator);
}

void RegisterListChildMaker(XiResKeywordId typeCode, XiResCreator creator) {
    XiRuntimeListColumnRegistry().Register(typeCode, creator);
}

void ClearListChildMakers() noexcept {
    XiRuntimeListColumnRegistry().Clear();
}

void ClearResMakeInfoRegistries() noexcept {
    XiResObjectRegistry().Clear();
    XiButtonItemRegistry().Clear();
    XiFormItemRegistry().Clear();
    XiListColumnRegistry().Clear();
}
