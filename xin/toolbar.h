#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/control_bar.h"
#include "xin/event_core.h"
#include "xin/small.h"

// The project's toolbars in the main frame, the status bar, and the bar
// state kept between runs. GUI thread only; every call does nothing (0 or
// null) while there is no main frame.

// Binds one toolbar definition (not owned) to its toolbar window: places
// it and adds the definition's buttons one by one.
class CXinToolBar {
public:
    CXinToolBar() = default;
    CXinToolBar(const CXinToolBar&) = delete;
    CXinToolBar& operator=(const CXinToolBar&) = delete;

    // Keeps the values, sets the bar style and docking sides from allowed
    // and side, and docks or floats the toolbar (position number places a
    // floating one).
    void Create(XinToolbarDef* def, int32_t value, int32_t number, int32_t allowed, int32_t side, int32_t row,
                int32_t column);
    // Adds the definition's next button; 0 without definition or buttons.
    int32_t ButtonAdd();
    // The floating point of position number.
    static plat::POINT CascadePoint(int32_t number);

    plat::SECCustomToolBar* toolbar = nullptr; // set by the main frame before Create
    int32_t shown = 0;
    int32_t bar_id = 0;
    int32_t creation_value = 0;
    int32_t button_count = 0;
    std::vector<uint32_t> command_ids; // of the added buttons, in order
    int32_t position_number = 0;       // 65000 for the first toolbar, one more for each further
    XinToolbarDef* definition = nullptr;
};

// The look (TBBS_*) a toolbar button of the definition shows with: a gap,
// a check box, disabled, checked.
plat::UINT XinToolbarButtonStyle(const XinToolbarButtonDef& button);

XinToolbarDef* XinToolbarCreate(const char* name, int32_t sides, int32_t side, int32_t row, int32_t column,
                                int16_t hidden);
int16_t XinToolbarButtonAdd(XinToolbarDef* def, int32_t command, uint32_t kind, const char* image,
                            const char* pressed, const char* directory, const char* tooltip,
                            const char* status, uint16_t s1, uint16_t s2, uint16_t s3);
int16_t XinToolbarApply(const char* name);
void XinToolbarShow(const char* name, int16_t show, XinWindow* owner);
void XinToolbarDestroy(XinToolbarDef* def);
XinToolbarDef* XinToolbarGet(const char* name);
int16_t XinToolbarCommandExists(uint32_t command);
void XinToolbarButtonEnable(uint32_t command, int16_t enabled);
void XinToolbarButtonCheck(uint32_t command, int16_t checked);
void XinToolbarStateLoad();
void XinDockingStateLoad(XinWindow** windows);
void XinBarStateSave();
void XinToolbarCustomize();
void XinStatusBarTextSet(const char* text);
void XinStatusBarShow(int16_t show);

// The main frame's toolbar operations.
int32_t MainFrameToolbarCreate(XinToolbarDef* def, int32_t sides, int32_t side, int32_t row, int32_t column);
int32_t MainFrameToolbarButtonAppend(XinToolbarDef* def);
int32_t MainFrameToolbarImagesApply(const char* name);
void MainFrameToolbarDestroy(const char* name);
// The description holding command, with the button's place in *index; null for none.
CXinToolBar* MainFrameCommandToolbarFind(uint32_t command, int32_t* index);
void MainFrameStatusBarShow(int16_t show);
void MainFrameToolbarStateLoad();
void MainFrameDockingStateLoad(XinWindow** windows);
void MainFrameBarStateSave();
XinToolbarDef* MainFrameToolbarDefinitionGet(const char* name);
CXinToolBar* MainFrameToolbarGet(const char* name);
void MainFrameToolbarShow(const char* name, int16_t show, XinWindow* owner, int16_t remember);
// Makes the frame's status bar (when it has none), shown.
plat::CStatusBar* MainFrameStatusBarCreate();
// The folder of the bar-state file; tests point it at a temporary folder.
void XinBarStateFolderSet(const char* folder);

// The names other layers call these by.
inline XinToolbarDef* XinToolBarCreate(const char* name, int32_t sides, int32_t side, int32_t row,
                                       int32_t column) {
    return XinToolbarCreate(name, sides, side, row, column, 0);
}
inline int16_t XinToolBarButtonAdd(XinToolbarDef* def, int32_t command, uint32_t kind, const char* image,
                                   const char* pressed, const char* directory, const char* tooltip,
                                   const char* status, uint16_t state, uint16_t enabled, uint16_t checked) {
    return XinToolbarButtonAdd(def, command, kind, image, pressed, directory, tooltip, status, state, enabled,
                               checked);
}
inline int16_t XinToolBarLayout(const char* name) {
    return XinToolbarApply(name);
}
inline void XinToolBarShow(const char* name, int16_t show, XinWindow* owner) {
    XinToolbarShow(name, show, owner);
}
// Shows the frame's toolbar of that name; false when there is none.
inline bool XinToolBarShow(const char* name) {
    if (!XinToolbarGet(name))
        return false;
    XinToolbarShow(name, 1, nullptr);
    return true;
}
inline void XinToolBarDestroy(XinToolbarDef* def) {
    XinToolbarDestroy(def);
}
inline bool XinCommandOnToolBar(uint32_t command) {
    return XinToolbarCommandExists(command) != 0;
}
inline void XinToolBarButtonCheck(uint32_t command, int16_t checked) {
    XinToolbarButtonCheck(command, checked);
}
inline void XinToolBarControlEnable(uint32_t command, int16_t enabled) {
    XinToolbarButtonEnable(command, enabled);
}
inline void XinToolBarCustomize() {
    XinToolbarCustomize();
}
inline void XinToolBarStateLoad() {
    XinToolbarStateLoad();
}
