#pragma once

#include "runtime/windows/hook.h"
#include "xi/controls/form.h"

// The runtime form: the form that holds a runtime window's fields. Made
// empty here; the fields join it as the window's definition is read.
class XiCvFormImp : public XiFormImp {
    XI_TYPE_KIND(XiCvFormImp, XiFormImp)

public:
    XiCvFormImp() : XiFormImp(0) {}
    ~XiCvFormImp() override = default;

    // The base hook: every event goes on to the form's fields.
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override {
        if (hookType == XiCvHookImp::StaticTypeId())
            out = XiMake<XiCvHookImp>(this);
        else
            XiFormImp::CreateHook(out, hookType);
    }
};
