#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/image_list.h"
#include "platform/ui/controls.h"
#include "platform/ui/mfc_wnd.h"
#include "platform/window/drag_drop.h"

// The shortcut bar: a child window of stacked sections, each a header
// button and a list of icon entries; the active section's list fills the
// room between the headers above it and those below. A click on a header
// makes its section active. GUI thread only.
namespace plat {

// Item rectangles and hit flags of a shortcut list.
constexpr UINT LVIR_BOUNDS = 0;
constexpr UINT LVIR_ICON = 1;
constexpr UINT LVIR_LABEL = 2;
constexpr UINT LVHT_NOWHERE = 0x1;
constexpr UINT LVHT_ONITEMICON = 0x2;
constexpr UINT LVHT_ONITEMLABEL = 0x4;
constexpr UINT LVHT_ONITEM_ELSEWHERE = 0x8; // inside an entry, off its icon and label
// Image lists of a shortcut list.
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
// Notifications a list sends its notify window.
constexpr UINT NM_CLICK = static_cast<UINT>(-2);

// What a list's WM_NOTIFY carries: the header and the entry (its index, or
// what a derived list puts there instead).
struct SECShortcutNotify {
    NMHDR hdr;
    intptr_t item = -1;
};

// One section's list: entries with a label, an image index (large icons
// from the normal list, small icons from the small list) and item data.
// The view type (bits 0x3) is 0 for large icons above their labels, any
// other for small icons beside them. Entries can be dragged out (their
// place in the process's own entry format) and dropped onto a list of the
// same bar. A list that does not fit scrolls by its arrow buttons.
class SECShortcutListCtrl : public CWnd {
    PLAT_DECLARE_DYNCREATE(SECShortcutListCtrl)

public:
    // The list's drop target: entries of this process's lists; derived
    // lists add what else they take.
    class ListDropTarget : public DropTarget {
    public:
        explicit ListDropTarget(SECShortcutListCtrl* list) : m_pList(list) {}
        DWORD OnDragEnter(HWND hwnd, const DragData& data, DWORD keys, POINT client) override;
        DWORD OnDragOver(HWND hwnd, const DragData& data, DWORD keys, POINT client) override;
        // TRUE for an entry of a list of this process, with the insertion
        // place in the list's drop position.
        BOOL OnDrop(HWND hwnd, const DragData& data, DWORD effect, POINT client) override;
        void OnDragLeave(HWND hwnd) override;

    protected:
        SECShortcutListCtrl* m_pList;
    };

    static constexpr int kAppendPosition = -2;

    SECShortcutListCtrl();
    ~SECShortcutListCtrl() override;
    // A number that tells this list from every other list of the process.
    int32_t GetListId() const { return m_listId; }

    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    // Inserts at index (clamped to the ends); answers the index taken.
    int InsertItem(int index, const char* label, int image);
    BOOL DeleteItem(int index);
    BOOL SetItemData(int index, uintptr_t data);
    uintptr_t GetItemData(int index) const;
    BOOL SetItemText(int index, const char* text);
    std::string GetItemText(int index) const;
    int GetItemImage(int index) const;
    // FALSE (and an empty rectangle) for an entry scrolled out of sight.
    BOOL GetItemRect(int index, RECT* r, UINT code) const;
    // The entry under the client point, with LVHT_* flags; -1 and LVHT_NOWHERE for none.
    int HitTest(POINT client, UINT* flags) const;
    void SetImageList(HIMAGELIST list, int which);
    HIMAGELIST GetImageList(int which) const;
    // Sets the view-type bits (mask 0x3) and redraws.
    void SetViewType(DWORD type);
    DWORD GetViewType() const { return m_viewType; }
    void SetTextColors(COLORREF normal, COLORREF selected, COLORREF disabled);
    COLORREF GetTextColor() const { return m_textNormal; }
    void SetNotifyWnd(CWnd* wnd) { m_pNotify = wnd; }
    CWnd* GetNotifyWnd() const { return m_pNotify; }
    int GetTopIndex() const { return m_top; }
    // Where the last accepted drop goes: an index, or kAppendPosition.
    int GetDropPosition() const { return m_dropPosition; }
    // The insertion place for a drop at the client point: the entry under
    // it, kAppendPosition below the last one.
    int InsertionAt(POINT client) const;
    // Lays out again and redraws (after changes from outside).
    void RecalcLayout() { Invalidate(); }
    // The drop target while the window lives, or null.
    ListDropTarget* DropTargetGet() const { return m_pDropTarget; }

    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    void PostNcDestroy() override { delete this; }

protected:
    // One entry up or down; nothing at the ends.
    virtual void ScrollUp();
    virtual void ScrollDown();
    // Fills the drag data of an entry; FALSE cancels the drag.
    virtual BOOL PrepareDragData(int index, DragOffer* offer);
    virtual ListDropTarget* CreateDropTarget() { return new ListDropTarget(this); }
    // Tells the notify window about the entry (its index); the answer of WM_NOTIFY.
    virtual LRESULT Notify(UINT code, int index);
    virtual void OnRButtonUp(UINT flags, POINT client) {
        (void)flags;
        (void)client;
    }
    // The format of entry drags inside the process.
    static UINT EntryFormat();

private:
    struct Item {
        std::string label;
        int image = -1;
        uintptr_t data = 0;
    };
    int ItemHeight() const;
    int VisibleCount() const;
    RECT ArrowRect(bool up) const;
    bool CanScrollDown() const;
    void Paint();
    void Click(POINT client);
    void BeginDrag(int index);

    std::vector<Item> m_items;
    int32_t m_listId;
    HIMAGELIST m_hNormal = nullptr, m_hSmall = nullptr; // not owned
    DWORD m_viewType = 0;
    COLORREF m_textNormal = 0, m_textSelected = 0, m_textDisabled = 0;
    CWnd* m_pNotify = nullptr;
    int m_top = 0;         // the first entry shown
    int m_pressed = -1;    // the entry under a held left button, or -1
    POINT m_pressAt{0, 0}; // where it was pressed
    int m_dropPosition = -1;
    ListDropTarget* m_pDropTarget = nullptr; // owned; registered while the window lives
};

// The bar of sections. Each section's list is made from a run-time class
// (a SECShortcutListCtrl or a class derived from it) as a child of the bar.
class SECShortcutBar : public CWnd {
    PLAT_DECLARE_DYNAMIC(SECShortcutBar)

public:
    static constexpr int kHeaderHeight = 22;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetBarCount() const { return static_cast<int>(m_bars.size()); }
    // A new section at index (appended for an index out of range) whose list
    // is made from list_class; null when the list cannot be made.
    SECShortcutListCtrl* InsertBar(int index, const CRuntimeClass* list_class, const char* label);
    void RemoveBar(int index);
    void SetBarLabel(int index, const char* label);
    std::string GetBarLabel(int index) const;
    SECShortcutListCtrl* GetBarList(int index) const;
    void ActivateBar(int index);
    int GetActiveIndex() const { return m_active; }
    void SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_bk; }
    // The header's rectangle in client coordinates.
    RECT GetHeaderRect(int index) const;

    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    struct Bar {
        std::string label;
        SECShortcutListCtrl* list = nullptr; // a child window; deletes itself
    };
    void Layout();
    void Paint();

    std::vector<Bar> m_bars;
    int m_active = -1;
    COLORREF m_bk = 0xC0C0C0;
};

} // namespace plat
