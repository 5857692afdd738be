#pragma once

#include "core/defs/keyword.h"
#include "runtime/windows/hook.h"
#include "xi/controls/form.h"

// The definition node of a runtime form.
constexpr XiResKeywordId kXiTypeForm = 3117;

// The runtime form: the container of a window's edit fields. Its hook
// passes every event on to its fields (the base hook's path), and a field
// added to a form already on screen shows its value at once. Made from a
// definition (its fields through the form-child registry) or empty by the
// interface when it needs a form for its fields.
class XiCvFormImp : public XiResFormImp {
    XI_TYPE_KIND(XiCvFormImp, XiResFormImp)

public:
    XiCvFormImp() = default;
    XiCvFormImp(XiResourceImp& node, const XiHandleBase& first, const XiHandle<XiResInterfaceImp>& second)
        : XiResFormImp(node, first, second) {}
    ~XiCvFormImp() override = default;

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    // A child added to a created form is refreshed once it is created too.
    void AddChild(const XiHandle<XiControlImp>& child) override;
};

// The form's hook: no event of its own, every one reaches the fields.
class XiCvFormHookImp : public XiCvHookImp {
    XI_TYPE_KIND(XiCvFormHookImp, XiCvHookImp)

public:
    explicit XiCvFormHookImp(XiCvFormImp* form) noexcept : XiCvHookImp(form) {}
};

// Registers the form (3117) in the object map.
void RegisterRuntimeForms();
