#pragma once

#include <cstdint>
#include <vector>

#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"
#include "runtime/windows/window.h"
#include "xi/base/font.h"

// The project windows that the system opens itself to ask the user for a
// few values: the values pass through variables of the window's context,
// loaded before the window shows and read back when it closes without
// force; the answer goes to a callback registered with untyped user data
// (not owned). A window closed with force reports nothing.

// The value of the window variable of the name, bound and evaluated as a
// script would; false (the binding errors shown as a note) when the name
// does not resolve.
bool XiCvReadWindowVariable(XiValue& out, XiCvInterfaceImp& interface, const char* name);
// Assigns the value to the context's variable of the name; false when
// there is none.
[[nodiscard]] bool XiCvLoadWindowVariable(XiCvInterfaceImp& interface, const char* name,
                                          const XiValue& value);

// The font window: the start font goes into "Family", "Size", "Bold",
// "Italic" and "Underline"; an unforced close hands them back.
class XiCvFontWindowImp : public XiCvWindowImp {
    XI_TYPE_KIND(XiCvFontWindowImp, XiCvWindowImp)

public:
    using Callback = void (*)(void* userData, const XiString* family, uint16_t size, bool bold, bool italic,
                              bool underline);

    // The first five as for XiCvWindowImp; the window type becomes 1.
    XiCvFontWindowImp(XiResourceImp* definition, const XiHandle<XiWindowImp>& owner, const XiString& name,
                      const XiResAction& opener, const XiResAction& closeReturnActions,
                      const XiFontHandle& font);
    explicit XiCvFontWindowImp(const XiHandle<XiCvInterfaceImp>& interface);
    XiCvFontWindowImp();

    void SetCallback(void* userData, Callback callback) noexcept {
        userData_ = userData;
        callback_ = callback;
    }
    // The start font (the default font when none was given) into the
    // variables that exist.
    void LoadVariables();
    // A close without force (a statement's or the frame's own) hands the
    // five values to the callback (none when a variable is missing: its
    // error is shown).
    void OnClose() override;

    // The family names by family code: 1 "Fixed", 2 "Times", 3
    // "Helvetica", 4 "Verdana", any other "System".
    static const char* FamilyName(int32_t code) noexcept;

private:
    void* userData_ = nullptr;
    Callback callback_ = nullptr;
    XiFontHandle font_; // may be empty
};

// The internal window: named parameters loaded into the variables of their
// names; an unforced close reports each one whose variable exists, in
// order, with the variable's current value.
class XiCvInternalWindowImp : public XiCvWindowImp {
    XI_TYPE_KIND(XiCvInternalWindowImp, XiCvWindowImp)

public:
    using Callback = void (*)(void* userData, const XiString* name, const XiValue* value);

    XiCvInternalWindowImp(XiResourceImp* definition, const XiHandle<XiWindowImp>& owner,
                          const XiString& name);
    ~XiCvInternalWindowImp() override;

    void SetCallback(void* userData, Callback callback) noexcept {
        userData_ = userData;
        callback_ = callback;
    }
    // Keeps a copy of the name and a second handle on the value.
    void AddParameter(const XiString& name, const XiValue& value);
    void LoadVariables();
    // A close without force reports the parameters.
    void OnClose() override;

private:
    struct Parameter {
        XiString name;
        XiValue value;
    };
    std::vector<Parameter> parameters_; // in the order added
    void* userData_ = nullptr;
    Callback callback_ = nullptr;
};
