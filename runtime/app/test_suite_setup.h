#pragma once

#include "core/object.h"
#include "core/string.h"
#include "project/project.h"
#include "script/model/action.h"

class XiCvApplication;

// The test suite a test-mode run opens beside the main project: its project
// (the second project, where a window or bitmap the main project lacks is
// looked for), its menu bar merged into every menu bar, its popup menu
// that recording windows offer, and its start actions. Filled by the start
// (start.cpp); owned by the application, reached through
// XiCvApplication::TestSuite(). GUI thread only.
class XiCvTestSuiteSetup {
public:
    XiCvTestSuiteSetup() = default;
    XiCvTestSuiteSetup(const XiCvTestSuiteSetup&) = delete;
    XiCvTestSuiteSetup& operator=(const XiCvTestSuiteSetup&) = delete;

    // The test-suite project; empty without one.
    const XiHandle<XiResProjectImp>& GetProject() const noexcept { return project_; }
    void SetProject(const XiHandle<XiResProjectImp>& project) { project_ = project; }
    const XiString& GetMenuBarName() const noexcept { return menuBarName_; }
    void SetMenuBar(const XiHandleBase& menu) { menuBar_ = menu; }
    const XiString& GetPopupMenuName() const noexcept { return popupMenuName_; }
    // The test recorder's popup menu, which recording windows offer too.
    const XiHandleBase& GetPopupMenu() const noexcept { return popupMenu_; }
    void SetPopupMenu(const XiHandleBase& menu) { popupMenu_ = menu; }

private:
    friend class XiCvApplication; // the start reads the suite's definition into these

    XiHandle<XiResProjectImp> project_;
    XiHandleBase menuBar_;
    XiString menuBarName_;
    XiResAction actions_; // run after the first window while the start flag is set
    XiHandleBase popupMenu_;
    XiString popupMenuName_;
};
