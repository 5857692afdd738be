#pragma once

// A main project that defines every popup menu it is asked for (as an empty
// menu definition) and popup-menu hooks that log each menu shown, so that a
// test sees which menu a control's right click or menu key brings up, where
// and for which control. Install it in SetUp after the application exists;
// its destructor puts the project and the hooks back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/windows/interface.h"

namespace popuptest {

// The project's definition of each named menu is an empty composite.
class MenuProject : public XiResProjectImp {
public:
    explicit MenuProject(const XiError& errors)
        : XiResProjectImp(XiString("/nowhere/main.qnp"), errors, XiString(), XiString(), XiString(), XiString()),
          errors_(errors) {}
    void GetResource(XiResource& out, const XiString& name, int32_t typeId, const XiString& typeName,
                     uint8_t) override {
        (void)typeId;
        (void)typeName;
        names.emplace_back(name.c_str());
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("PopupMenu"), -1));
        out = XiMake<XiResourceImp>(builder.Root(), errors_);
    }
    std::vector<std::string> names; // the menus asked for, in order

private:
    XiError errors_;
};

// What the hooks saw: "menu for control-id", one line per menu shown.
struct ShownMenus {
    static inline std::vector<std::string> lines;
};

class PopupMenus {
public:
    PopupMenus() {
        XiCvApplication* application = XiCvApplication::Get();
        EXPECT_NE(application, nullptr);
        if (!application)
            return;
        savedProject_ = application->Projects().GetMainProject();
        project_ = XiMake<MenuProject>(XiError(XiMake<XiErrorGroupImp>()));
        application->Projects().SetMainProject(project_);
        savedHooks_ = SetPopupMenuHooks(XiCvPopupMenuHooks{&Build, &Show, nullptr});
        ShownMenus::lines.clear();
    }
    ~PopupMenus() {
        SetPopupMenuHooks(savedHooks_);
        if (XiCvApplication* application = XiCvApplication::Get())
            application->Projects().SetMainProject(savedProject_);
    }
    PopupMenus(const PopupMenus&) = delete;
    PopupMenus& operator=(const PopupMenus&) = delete;

    // The menus shown since the last call, and forgets them.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(ShownMenus::lines);
        project_->names.clear();
        return out;
    }
    // The names of the menus the project was asked for since the last Take.
    const std::vector<std::string>& Asked() const { return project_->names; }

private:
    static void Build(XiHandleBase& out, XiResourceImp&, const XiHandle<XiCvContextImp>&, XiWindowImp*) {
        out = XiMake<XiErrorGroupImp>(); // any object stands for the menu
    }
    static void Show(const XiHandleBase& menu, XiWindowImp*, const XiPoint&, int32_t controlId) {
        EXPECT_TRUE(menu.IsSet());
        ShownMenus::lines.push_back("for " + std::to_string(controlId));
    }

    XiHandle<MenuProject> project_;
    XiHandle<XiResProjectImp> savedProject_;
    XiCvPopupMenuHooks savedHooks_;
};

// The menus shown, each as "name for control-id": the project's names asked
// for, paired in order with the showings (every name asked here is shown).
inline std::vector<std::string> NamedShowings(PopupMenus& menus) {
    const std::vector<std::string> asked = menus.Asked();
    const std::vector<std::string> shown = menus.Take();
    std::vector<std::string> out;
    for (size_t i = 0; i < shown.size(); ++i)
        out.push_back((i < asked.size() ? asked[i] : std::string("?")) + " " + shown[i]);
    return out;
}

} // namespace popuptest
