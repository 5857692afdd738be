#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/object.h"
#include "core/string.h"
#include "xi/classes/interface.h"

class XiFormImp;
class XiResourceImp;
class XiWindowImp;

// Message ids of the window and interface readers.
constexpr int32_t kXiMsgListOptionCleared = 681; // a list's option cleared under window scroll bars
constexpr int32_t kXiMsgWindowTypeRefused = 731; // a setting of window types 0 and 1 only
constexpr int32_t kXiMsgNoMinMaxSet = 732;       // 1584 while the boxes are off
constexpr int32_t kXiMsgNoMinMaxRefused = 742;   // 1803 for another window type, or with 1584
constexpr int32_t kXiMsgNameTextRefused = 744;   // 1764 for this window type or frame kind

// The interface of a window built from its definition node. The reader takes
// the interface-level keywords and turns every other node into a control
// through the resource-object registry, adding it to the interface. Fields
// must live in a form: those placed directly in the interface share one
// default form, or each get a form of their own while the application's
// form-per-field option is set.
//
// The window options named by keyword numbers are kept here by keyword for
// the native layer and the runtime to read; those that have a word of their
// own in the window definition are also written there (1504 the enabled
// word, 1582 and 1583 the two window-scroll-bar words). GUI thread only.
class XiResInterfaceImp : public XiInterfaceImp {
    XI_TYPE_KIND(XiResInterfaceImp, XiInterfaceImp)

public:
    // An interface without window, using the default background, with
    // window option 1584 set.
    XiResInterfaceImp();
    ~XiResInterfaceImp() override = default;

    // A new form, neither kept nor added.
    virtual void CreateForm(XiHandle<XiFormImp>& out);
    // One property of the window definition at the reader's current
    // property: an interface setting, else a control built from the node,
    // else a common control property. True when it was taken.
    virtual bool ReadProperty(XiResourceImp& node);
    // A new form becomes the default form and a child of the interface.
    virtual void AddDefaultForm();

    // The object the resource-object registry makes of the node (by its
    // keyword id), with this interface as both extra handles; nothing is
    // added. Empty when the code is not registered.
    void CreateObject(XiHandle<XiImp>& out, XiResourceImp& node);
    // Builds the control of the node and adds it: a field to a form (the
    // default form, or a new one), anything else to the interface. Out is
    // empty when nothing was built (or what was built is no control).
    // Layout boxes and other containers call it for their child nodes and
    // then keep the control in their own way.
    XiHandle<XiControlImp>& AddControlFromNode(XiHandle<XiControlImp>& out, XiResourceImp& node);
    // A window over the native parent window that the definition names, to
    // measure it.
    void MakeParentWindow(XiHandle<XiWindowImp>& out) const;

    // The form of the fields placed directly here; null until the first.
    XiFormImp* GetDefaultForm() const noexcept { return defaultForm_; }

    // The window options by keyword number; 0 for one never set.
    uint32_t GetWindowOption(int32_t keyword) const;
    void SetWindowOption(int32_t keyword, uint32_t value);
    // The name text of the window definition (keyword 1764); empty when none.
    const XiString& GetNameText() const noexcept { return nameText_; }
    void SetNameText(const XiString& text) { nameText_ = text; }

private:
    // The window-scroll-bars composite: its two bar words.
    void ReadScrollBars(XiResourceImp& node);

    XiFormImp* defaultForm_ = nullptr; // not counted: the interface holds it as a child
    std::vector<std::pair<int32_t, uint32_t>> options_;
    XiString nameText_;
};
