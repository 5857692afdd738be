// The context and popup menus of a runtime window.

#include "core/defs/resource_reader.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/app/test_controller.h"
#include "runtime/windows/interface.h"
#include "xi/classes/window.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

// Holds no menu functions until SetPopupMenuHooks installs some; as long as show is unset,
// ShowPopupMenu returns before it builds anything.
XiCvPopupMenuHooks popupMenuHooks;

constexpr XiResKeywordId kPopupMenuResource = 3627;
constexpr const char* kPopupMenuKind = "PopupMenu";

// Frame kinds whose windows offer the test recorder's popup menu.
bool OffersTestMenu(int32_t frameKind) {
    return frameKind == 1 || frameKind == 3;
}

// The application's test recorder is recording.
bool TestRecorderRecording() {
    // The tests run in this order because the controller is asked for its state only once an
    // application exists and reports that it has one.
    XiCvApplication* application = XiCvApplication::Get();
    return application && application->HasTestController() &&
           application->GetTestController().GetState() == kXiTestRecording;
}

} // namespace

// Replaces the whole set at once and hands back the earlier one, so a caller can restore it
// afterwards.
XiCvPopupMenuHooks SetPopupMenuHooks(const XiCvPopupMenuHooks& hooks) {
    const XiCvPopupMenuHooks before = popupMenuHooks;
    popupMenuHooks = hooks;
    return before;
}

const XiCvPopupMenuHooks& GetPopupMenuHooks() {
    return popupMenuHooks;
}

// This request brings no position, so the menu opens at a fixed point near the origin of the
// interface.
bool XiCvInterfaceImp::ContextMenu() {
    return ContextMenuAt(XiPoint{5, 5});
}

void XiCvInterfaceImp::OnEvent42(XiEvent42Record& record) {
    (void)ContextMenuAt(record.point);
}

// The answer tells whether the request was taken, not whether a menu appeared: with a menu name
// set it is true even when ShowPopupMenu finds no definition or drops the menu because of errors.
bool XiCvInterfaceImp::ContextMenuAt(const XiPoint& point) {
    if (popupMenuName_.IsEmpty() && !(OffersTestMenu(GetFrameKind()) && TestRecorderRecording()))
        return false;
    XiHandle<XiControlImp> keep(this); // a menu's actions may close the window
    ShowPopupMenu(popupMenuName_, point, GetId());
    return true;
}

// Up to two menus are joined here: one built from the named definition and the recorder's own. An
// empty name skips the first, and when neither exists nothing is shown.
void XiCvInterfaceImp::ShowPopupMenu(const XiString& name, const XiPoint& point, int32_t controlId) {
    const XiCvPopupMenuHooks& hooks = GetPopupMenuHooks();
    XiCvApplication* application = XiCvApplication::Get();
    if (!application || !hooks.show)
        return;
    XiHandle<XiControlImp> keep(this);
    XiHandle<XiWindowImp> window;
    GetWindow(window);
    XiHandleBase menu;
    if (!name.IsEmpty() && hooks.build) {
        {
            // The guard lives for this block only, so lookup, reading and building run under it,
            // and it is gone before FlushCollectedErrors is asked below.
            XiCvErrorCollectGuard collecting;
            XiHandle<XiResProjectImp> project;
            application->FindProjectOf(project, name);
            XiResource definition;
            if (project.IsSet())
                project->GetResource(definition, name, kPopupMenuResource, XiString(kPopupMenuKind), 0);
            if (definition.IsSet())
                hooks.build(menu, *definition, context_, window.Get());
        }
        // A menu whose definition reported errors is not shown.
        if (!application->FlushCollectedErrors())
            menu.Reset();
    }
    // While a test is recorded, its own menu comes with the window's.
    const XiHandleBase& testMenu = application->TestSuite().GetPopupMenu();
    if (OffersTestMenu(GetFrameKind()) && TestRecorderRecording() && testMenu.IsSet()) {
        if (menu.IsEmpty())
            menu = testMenu;
        else if (hooks.merge)
            hooks.merge(menu, testMenu);
    }
    if (menu.IsEmpty())
        return;
    // The show hook gets the point relative to the task window; an interface without a native
    // window passes its point on untranslated.
    XinPoint at;
    at.vertical = point.vertical;
    at.horizontal = point.horizontal;
    if (XinWindow* native = GetWindowHandle())
        XinWindowPointsTranslate(native, XinWindowTaskGet(), &at, 1);
    hooks.show(menu, window.Get(), XiPoint{at.vertical, at.horizontal}, controlId);
}
