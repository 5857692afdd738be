#pragma once

// A window of runtime controls over the offscreen main frame: controls
// written as definition tables, variables added to the window's context
// before it opens, changed variables announced as the application does,
// and state nodes shown as text.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/values/variable.h"
#include "runtime/controls/registration.h"
#include "runtime/windows/interface.h"
#include "tests/runtime/windows/window_fixture.h"

namespace shown {

using namespace wintest;

inline Prop Control(XiResKeywordId type, int32_t id, std::vector<Prop> properties) {
    properties.insert(properties.begin(), Int(1050, id));
    return Composite(type, std::move(properties));
}

inline std::string TextOf(const XiValue& value) {
    if (value.IsEmpty())
        return "<none>";
    return value->IsNull() ? "<null>" : value.AsString().c_str();
}

// "type{id=value ...}" of every node the builder holds, nested nodes in
// braces.
inline std::string NodeText(const XiResNode& node) {
    std::string shown = std::to_string(node->GetProperty()->GetId());
    if (node->GetChildCount() == 0) {
        XiString text;
        node->GetValueText(text);
        return text.IsEmpty() ? shown : shown + "=" + text.c_str();
    }
    shown += "{";
    for (int32_t j = 0; j < node->GetChildCount(); ++j) {
        XiResNode child;
        node->GetChild(child, j);
        shown += (j ? " " : "") + NodeText(child);
    }
    return shown + "}";
}

// The texts of the controls' messages, showing their arguments.
class ShownControlIds : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        switch (id) {
        case 626:
            return XiString("626 %s %s");
        case 3112:
            return XiString("3112");
        case 3259:
            return XiString("3259 %s");
        case 3260:
            return XiString("3260 %s %s");
        case 3263:
            return XiString("3263");
        default:
            return XiString();
        }
    }
};

// The popup menus noted by ShownControlsTest::NotePopupMenus, each as
// "<x>,<y> for <control id>".
inline std::vector<std::string>& ShownMenus() {
    static std::vector<std::string> shown;
    return shown;
}

// A project whose every resource is an empty popup menu.
class MenuProject : public TableProject {
public:
    using TableProject::TableProject;
    void GetResource(XiResource& out, const XiString&, int32_t, const XiString&, uint8_t) override {
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("PopupMenu"), -1));
        out = XiMake<XiResourceImp>(builder.Root(), XiError(XiMake<XiErrorGroupImp>()));
    }
};

class ShownControlsTest : public WindowTest {
protected:
    static void SetUpTestSuite() {
        static const bool registered = (RegisterRuntimeControls(), RegisterRuntimeControlMakers(), true);
        (void)registered;
    }
    void SetUp() override {
        WindowTest::SetUp();
        XiStringTableAppend(new ShownControlIds);
        project = XiMake<TableProject>(XiError(errors));
        application->Projects().SetMainProject(project);
    }
    // Assigns the value to the variable and tells the window's controls,
    // as the application does after actions ran.
    static void Change(const XiHandle<XiCvWindowImp>& window, const char* name, const XiValue& value) {
        XiHandle<XiVariableImp> variable;
        window->GetContext()->LookupVariable(variable, XiString(name));
        ASSERT_TRUE(variable.IsSet()) << name;
        XiValue held;
        variable->GetValue(held);
        held.AssignValue(value);
        XiHandleArray changes(1);
        changes.Append(variable);
        SendHookEvent(window->GetCvInterface(), [&](XiCvHookImp& hook) { hook.ObjectChanged(changes); });
    }
    // The state node that the control writes through its hook.
    static std::string StateOf(XiControlImp& control) {
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("State"), -1));
        SendHookEvent(control, [&](XiCvHookImp& hook) { hook.WriteState(builder); });
        const XiResNode& root = builder.Root();
        std::string out;
        for (int32_t i = 0; i < root->GetChildCount(); ++i) {
            XiResNode node;
            root->GetChild(node, i);
            out += (i ? " " : "") + NodeText(node);
        }
        return out;
    }
    // Popup menus noted in ShownMenus (emptied first) instead of shown, over
    // a MenuProject as the main project. Answers the hooks it replaced; the
    // test sets them back, and project as the main project again.
    XiCvPopupMenuHooks NotePopupMenus() {
        const XiCvPopupMenuHooks before = SetPopupMenuHooks(XiCvPopupMenuHooks{
            [](XiHandleBase& out, XiResourceImp&, const XiHandle<XiCvContextImp>&, XiWindowImp*) {
                out = XiMake<XiErrorGroupImp>(); // any object stands for the menu
            },
            [](const XiHandleBase&, XiWindowImp*, const XiPoint& point, int32_t control) {
                ShownMenus().push_back(std::to_string(point.horizontal) + "," +
                                       std::to_string(point.vertical) + " for " + std::to_string(control));
            },
            nullptr});
        ShownMenus().clear();
        application->Projects().SetMainProject(XiMake<MenuProject>(XiError(errors)));
        return before;
    }
    XiHandle<TableProject> project;
};

} // namespace shown
