#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "platform/ui/mfc_gdi.h"
#include "platform/ui/shortcut_bar.h"
#include "platform/ui/tool_tip.h"
#include "xin/window_record.h"

// The shortcut bar of the XIN layer: stacked sections, each a list of
// entries with a caption, a large and a small icon at the same index of the
// bar's two image lists. The records keep what the XI shortcut bar asks of
// them; when the parent has a window, a native shortcut bar shows them, its
// lists report right-clicks, drags and drops to the nearest XI window above
// them. GUI thread only.

struct XinShortcutBar;

// A section's list: one tooltip per entry (by item data), entry drags that
// carry a text description, drops of entries and menu selections that
// become XIN drop events, right-clicks that become shortcut events.
class CXINShortcutListCtrl : public plat::SECShortcutListCtrl {
    PLAT_DECLARE_DYNCREATE(CXINShortcutListCtrl)

public:
    CXINShortcutListCtrl();
    ~CXINShortcutListCtrl() override;
    void DropAllowedSet(bool allowed);
    bool DropAllowed() const { return drop_allowed_; }
    // A tool for the first entry with the item data; none: nothing.
    void ToolAdd(uintptr_t data, const char* text);
    void ToolRemove(uintptr_t data);
    // A non-zero flag shows large icons, 0 small ones.
    void ViewModeSet(uint16_t flag);
    void TextColorsSet(plat::COLORREF color);
    // Every tool takes its entry's rectangle again.
    void ToolRectsRefresh();
    plat::CToolTipCtrl& Tooltip() { return tooltip_; }

    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;

protected:
    void ScrollUp() override;
    void ScrollDown() override;
    plat::BOOL PrepareDragData(int index, plat::DragOffer* offer) override;
    ListDropTarget* CreateDropTarget() override;
    // Sends the entry's item data (-1 without an entry) instead of its index.
    plat::LRESULT Notify(plat::UINT code, int index) override;
    void OnRButtonUp(plat::UINT flags, plat::POINT client) override;

private:
    friend class CXINListDropTarget;
    void Relay(plat::UINT message, plat::WPARAM wparam, plat::POINT at);
    bool drop_allowed_ = false;
    plat::CToolTipCtrl tooltip_;
};

// The list's drop target: entries of the bar, and plain text that begins
// with "MenuSelection", become drop events of the XI window.
class CXINListDropTarget : public plat::SECShortcutListCtrl::ListDropTarget {
public:
    CXINListDropTarget(CXINShortcutListCtrl* list, bool allowed)
        : ListDropTarget(list), drop_allowed(allowed) {}
    static bool CanAccept(const plat::DragData& data);
    plat::DWORD OnDragEnter(plat::HWND hwnd, const plat::DragData& data, plat::DWORD keys,
                            plat::POINT client) override;
    plat::DWORD OnDragOver(plat::HWND hwnd, const plat::DragData& data, plat::DWORD keys,
                           plat::POINT client) override;
    plat::BOOL OnDrop(plat::HWND hwnd, const plat::DragData& data, plat::DWORD effect,
                      plat::POINT client) override;

    bool drop_allowed;
};

// The list drop format's number, registered on first use.
uint16_t XinListDropFormat();
// The text an entry drag carries: "DragEntry {\n  Section( list )\n  Entry( index )\n}\n".
std::string XinShortcutEntryDragText(int32_t list, int32_t index);

// One entry of a section list.
struct XinShortcutItem {
    uintptr_t data = 0; // the caller's item data
    std::string label;
    std::string tip;
    int32_t image = -1; // index in the bar's image lists
};

struct XinShortcutSection {
    XinShortcutBar* owner = nullptr;
    CXINShortcutListCtrl* list_bar = nullptr; // the native list; null without a native bar
    std::string label;
    bool view_mode = false;  // the list's view mode flag
    uint32_t text_color = 0; // native order (red and blue swapped)
    bool drop_allowed = false;
    std::vector<XinShortcutItem> items;
    int32_t current = -1; // the list's current entry; -1 for none
};

struct XinShortcutBar {
    plat::SECShortcutBar* bar = nullptr; // the native bar; null when the parent had no window
    XinWindow* parent = nullptr;
    int32_t id = 0;
    XiRect rect;
    int32_t section_count = 0;
    std::vector<XinShortcutSection*> sections; // in bar order, owned
    int32_t active = -1;                       // the active section's index
    plat::HIMAGELIST large_images = nullptr;   // 32 x 32, owned
    plat::HIMAGELIST small_images = nullptr;   // 16 x 16, owned
};

XinShortcutBar* XinShortcutBarCreate(XinWindow* parent, int32_t id, const XiRect& rect);
void XinShortcutBarDestroy(XinShortcutBar* bar);
void XinShortcutBarRectSet(XinShortcutBar* bar, const XiRect& rect);
// At index, or appended for an index below 0 or not below the count; made
// the active section when activate is set.
XinShortcutSection* XinShortcutSectionAdd(XinShortcutBar* bar, int32_t index, const char* label,
                                          int32_t ignored, uint16_t activate, uint16_t drop_allowed);
// Nothing for an index out of range.
void XinShortcutSectionRemove(XinShortcutBar* bar, int32_t index);
void XinShortcutSectionLabelSet(XinShortcutSection* section, const char* text);
// Whether list (a list's id, as shortcut and drop events carry it) is the section's list.
uint16_t XinShortcutSectionListIs(const XinShortcutSection* section, int32_t list);
void XinShortcutSectionViewSet(XinShortcutSection* section, uint16_t flag);
void XinShortcutSectionColorSet(XinShortcutSection* section, uint32_t color);
// The large bitmap gives the entry its image; both go into the bar's lists.
void XinShortcutItemAdd(XinShortcutSection* section, uintptr_t data, const char* label, int32_t index,
                        plat::CBitmap* small_bitmap, plat::CBitmap* large_bitmap, const char* tip);
// The first entry (by index) with the item data; none: nothing.
void XinShortcutItemRemove(XinShortcutSection* section, uintptr_t data);
void XinShortcutItemTextSet(XinShortcutSection* section, uintptr_t data, const char* text);
// The section list's current entry becomes the first with the item data
// (as a click makes it); none: no current entry.
void XinShortcutItemSelect(XinShortcutSection* section, uintptr_t data);
// True when the section list's current entry has the item data.
bool XinShortcutBarIsCurrentItem(const XinShortcutSection* section, uintptr_t data);
