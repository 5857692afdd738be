#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/image_list.h"
#include "platform/ui/tab_control.h"
#include "xin/controls/tab_defs.h"
#include "xin/drawing_state.h"
#include "xin/event_core.h"
#include "xin/window_record.h"

// The native window of an XI folder-tab control. Its tabs carry a text, an
// image of the control's image list, the tab id as their parameter; the
// definition (kept, not copied; it must outlive the control) says which tabs
// are enabled and gives their tips and help texts. It never keeps the focus:
// keys go to the parent, and clicks too when the definition forwards them.
// A click on a disabled tab clears the selection-allowed flag, which the
// parent's event core reads to refuse the change. Each erase cycle posts the
// page rectangle once to the parent (6027) until the parent has painted it.
// With the host's visual styles on, the control paints its pane and tabs
// through the host's tab painter; otherwise it is drawn in the classic look.
class CXinTabControl : public XinWCoreOwner, public plat::CTabCtrl, public XIDCOwner {
public:
    CXinTabControl(plat::CWnd* parent, XinTabControlDef* def);
    ~CXinTabControl() override;

    // False for a missing or empty text or an image the list cannot take.
    plat::BOOL TabAdd(const char* text, int32_t param, plat::CBitmap* image);
    void TabDelete(int32_t param);
    void TabDeleteAll() { DeleteAllItems(); }
    // The display area in the control's client coordinates; FALSE when the
    // client area has no width.
    plat::BOOL PageRectGet(plat::RECT* out) const;
    void RectSet(const plat::RECT& r);
    int32_t CurrentGet() const;
    plat::BOOL Select(int32_t param);
    uint16_t TabEnabledGet(int32_t param) const;
    int32_t Count() const { return GetItemCount(); }
    int32_t SelectionAllowed() const { return selection_allowed; }
    uint16_t ForwardsMouse() const { return def_ ? def_->forward_mouse : 0; }
    void PageDone() { page_painted = 0; }

    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;
    void PostNcDestroy() override { delete this; }
    plat::BOOL OnChildNotify(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam,
                             plat::LRESULT* result) override;

    plat::RECT rect{}; // in the parent's coordinates
    plat::CWnd* parent = nullptr;
    int32_t control_id = 0;
    int32_t selection_allowed = 1;   // cleared by a click on a disabled tab
    int32_t page_painted = 0;        // the page was announced and not yet painted
    plat::RECT page_rect{};          // display area in the parent's coordinates
    int32_t previous_selection = -1; // the tab selected when a change began

private:
    int IndexOf(int32_t param) const;
    plat::LRESULT OnErase(plat::HDC dc);
    void OnLeftDown(plat::WPARAM flags, plat::LPARAM point);
    // The tip of tab index (cut to 79); its help text goes to the status line.
    std::string ToolText(int32_t index) const;
    void OnToolText(plat::NMTTDISPINFOA* info);
    void OnToolTextW(plat::NMTTDISPINFOW* info);
    void PaintThemed();
    void DrawTab(int index, const plat::RECT& r, int32_t flags);

    XinTabControlDef* def_;
    plat::CImageList images_;
    bool images_made_ = false;
    XinWindow* own_record_ = nullptr; // kind 15, for its own core only
};

// Window calls of folder tabs (main frame, document, popup, docking bar,
// child and docking windows; other kinds do nothing and answer 0 or -1).
int32_t XinTabControlCreate(XinWindow* window, XinTabControlDef* def);
int32_t XinTabControlFill(XinWindow* window, XinTabControlDef* def);
void XinTabControlDestroy(XinWindow* window, const int32_t* id);
void XinTabControlClear(XinWindow* window, XinTabControlDef* def);
void XinTabRemove(XinWindow* window, XinTabControlDef* def, int32_t tab_id);
void XinTabControlShow(XinWindow* window, const int32_t* id, uint16_t show);
bool XinTabControlPageRectGet(XinWindow* window, const int32_t* id, XiRect* out);
void XinTabControlRectSet(XinWindow* window, const int32_t* id, const XiRect& rect);
int32_t XinTabControlCurrentGet(XinWindow* window, const int32_t* id);
int32_t XinTabControlSelect(XinWindow* window, const int32_t* id, int32_t tab_id);
// The control with the id in the window's registry, or null.
CXinTabControl* XinTabControlFind(XinWindow* window, int32_t id);
