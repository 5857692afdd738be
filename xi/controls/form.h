#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/classes/control.h"
#include "xi/classes/res_registry.h"

class XiResourceImp;
class XiResInterfaceImp;

// The property that names a form.
constexpr XiResKeywordId kXiKwFormName = 2011;

// The container of edit fields: the XI library accepts fields only inside a
// form. Showing and hiding a form acts on each of its fields; the form's own
// flags stay as they are.
class XiFormImp : public XiControlImp {
    XI_TYPE_OWN(XiFormImp)

public:
    // A parentless form definition whose next-focus id is the id.
    explicit XiFormImp(int32_t id);
    ~XiFormImp() override = default;

    int32_t GetFocusKind() const override { return kXiFocusContainer; }
    void SetShown(bool shown) override;
    void SetContainerShown(bool shown) override;
    // The buffer length of every field of the form.
    void SetBufferLengths(int32_t length);
    // The name by which statements find the form (2011); empty when none.
    const XiString& GetName() const noexcept { return name_; }
    void SetName(const XiString& name) { name_ = name; }

private:
    XiString name_;
};

// A form read from its definition: each property is offered to the form-item
// registry first (what it makes becomes a child), then to the common control
// properties; what neither takes is reported. The two handles are those the
// form's own creator was given, passed on to the item creators.
class XiResFormImp : public XiFormImp {
    XI_TYPE_KIND(XiResFormImp, XiFormImp)

public:
    // An empty form, for forms made by program.
    XiResFormImp() : XiFormImp(0) {}
    XiResFormImp(XiResourceImp& node, const XiHandleBase& first, const XiHandle<XiResInterfaceImp>& second);
    ~XiResFormImp() override = default;

    bool ReadFormProperty(XiResourceImp& node, const XiHandleBase& first,
                          const XiHandle<XiResInterfaceImp>& second);
};

// The form item registry's registration (the runtime's field-like kinds
// register there), under the names both families of callers use.
void RegisterFormItemMaker(XiResKeywordId typeCode, XiResCreator creator);
inline void RegisterFormChildMaker(XiResKeywordId typeCode, XiResCreator creator) {
    RegisterFormItemMaker(typeCode, creator);
}

// The definition-built form's creator, and its registration under the type
// code given (the central registration registers the runtime form instead).
XiHandle<XiImp>& XiMakeResForm(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                               const XiHandle<XiResInterfaceImp>& second);
void RegisterResForm(XiResKeywordId typeCode);
