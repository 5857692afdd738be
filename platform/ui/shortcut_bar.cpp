/*
 * Implements a bar of stacked headers, of which one is open and shows its list of icon entries.
 * The bar holds the lists as child windows, and Layout places the active one between the headers
 * and hides the others. Each list draws its entries, scrolls by whole rows from m_top, and turns
 * the mouse into NM_CLICK notifications or entry drags. Drawing and hit testing both use
 * GetItemRect, and a list is also a drop target that records where an entry was dropped.
 */
#include "platform/ui/shortcut_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/gdi/clipboard.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/control_bar.h"
#include "platform/window/input.h"
#include "platform/window/window.h"

namespace plat {

// The list has to be creatable at run time, because InsertBar makes it through its CRuntimeClass;
// the bar needs only its type information.
PLAT_IMPLEMENT_DYNCREATE(SECShortcutListCtrl, CWnd)
PLAT_IMPLEMENT_DYNAMIC(SECShortcutBar, CWnd)

namespace {

constexpr int kLargeIcon = 32, kSmallIcon = 16;
constexpr int kLargeItemHeight = 60, kSmallItemHeight = 20;
constexpr int kArrow = 16;
constexpr int kDragDistance = 4;

// Ids start at 1 and are not reused, so a drag can name its source list without carrying a
// pointer.
int32_t NextListId() {
    static int32_t next = 1; // GUI thread only
    return next++;
}

// "list id:index" of an entry drag inside the process.
std::string EntryDragBytes(int32_t list, int index) {
    // Two 32-bit numbers, the colon and the end mark need at most 24 characters. Entry 2 of list 3
    // gives "3:2".
    char text[32];
    std::snprintf(text, sizeof text, "%d:%d", list, index);
    return text;
}

} // namespace

// ---- list

SECShortcutListCtrl::SECShortcutListCtrl() : m_listId(NextListId()) {
    m_textNormal = GetSysColor(COLOR_BTNTEXT);
    m_textSelected = m_textNormal;
    m_textDisabled = GetSysColor(COLOR_GRAYTEXT);
}

SECShortcutListCtrl::~SECShortcutListCtrl() {
    delete m_pDropTarget;
}

// Registered once, on first use. All lists share this format, which is why an entry of one list
// can be dropped on another.
UINT SECShortcutListCtrl::EntryFormat() {
    static const UINT format = RegisterClipboardFormat("SECShortcutListEntry");
    return format;
}

int SECShortcutListCtrl::InsertItem(int index, const char* label, int image) {
    // Out-of-range positions are moved to the nearest end, so a negative index inserts at the
    // front and a large one appends. The result is the index really used.
    index = std::clamp(index, 0, GetItemCount());
    m_items.insert(m_items.begin() + index, Item{label ? label : "", image, 0});
    Invalidate();
    return index;
}

BOOL SECShortcutListCtrl::DeleteItem(int index) {
    if (index < 0 || index >= GetItemCount()) {
        return FALSE;
    }
    m_items.erase(m_items.begin() + index);
    // Keeps the first visible row on an existing entry. With five entries and m_top 4, a deletion
    // leaves m_top at 3; an empty list gives 0.
    m_top = std::max(0, std::min(m_top, GetItemCount() - 1));
    Invalidate();
    return TRUE;
}

BOOL SECShortcutListCtrl::SetItemData(int index, uintptr_t data) {
    if (index < 0 || index >= GetItemCount()) {
        return FALSE;
    }
    m_items[static_cast<size_t>(index)].data = data;
    return TRUE;
}

uintptr_t SECShortcutListCtrl::GetItemData(int index) const {
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)].data : 0;
}

BOOL SECShortcutListCtrl::SetItemText(int index, const char* text) {
    if (index < 0 || index >= GetItemCount()) {
        return FALSE;
    }
    m_items[static_cast<size_t>(index)].label = text ? text : "";
    Invalidate();
    return TRUE;
}

std::string SECShortcutListCtrl::GetItemText(int index) const {
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)].label : std::string();
}

int SECShortcutListCtrl::GetItemImage(int index) const {
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)].image : -1;
}

// Of the view type only the low two bits count: 0 is the large view with the label under the icon,
// and any other value is the small one.
int SECShortcutListCtrl::ItemHeight() const {
    return (m_viewType & 3) == 0 ? kLargeItemHeight : kSmallItemHeight;
}

// Counts whole rows only, after the 4 pixels above the first one. A client height of 200 in the
// large view gives 196 / 60 = 3. At least 1 is returned, even for a list that has no height yet.
int SECShortcutListCtrl::VisibleCount() const {
    RECT c;
    GetClientRect(&c);
    return std::max(1, (c.bottom - 4) / ItemHeight());
}

// With 10 entries and 3 visible rows this turns false at m_top 7, so scrolling stops when the last
// entry is in view.
bool SECShortcutListCtrl::CanScrollDown() const {
    return m_top + VisibleCount() < GetItemCount();
}

RECT SECShortcutListCtrl::ArrowRect(bool up) const {
    RECT c;
    GetClientRect(&c);
    return up ? RECT{c.right - kArrow - 2, 2, c.right - 2, 2 + kArrow}
              : RECT{c.right - kArrow - 2, c.bottom - kArrow - 2, c.right - 2, c.bottom - 2};
}

// Fails for entries that are scrolled out or do not fit whole, and sets r to an empty rectangle
// then. Loops that start at m_top use this failure as their end. Unknown codes get the bounds of
// the whole row.
BOOL SECShortcutListCtrl::GetItemRect(int index, RECT* r, UINT code) const {
    *r = RECT{0, 0, 0, 0};
    if (index < m_top || index >= GetItemCount() || index >= m_top + VisibleCount()) {
        return FALSE;
    }
    RECT c;
    GetClientRect(&c);
    const int top = 4 + (index - m_top) * ItemHeight();
    const RECT bounds{2, top, c.right - 2, top + ItemHeight()};
    const bool large = (m_viewType & 3) == 0;
    const int mid = (bounds.left + bounds.right) / 2;
    switch (code) {
    case LVIR_ICON:
        *r = large ? RECT{mid - kLargeIcon / 2, top + 2, mid + kLargeIcon / 2, top + 2 + kLargeIcon}
                   : RECT{bounds.left + 2, top + 2, bounds.left + 2 + kSmallIcon, top + 2 + kSmallIcon};
        break;
    case LVIR_LABEL: {
        const std::string& label = m_items[static_cast<size_t>(index)].label;
        // The text is not measured: each byte counts as 7 pixels, plus 4 in all, up to the row's
        // width. "Inbox" gets 5 * 7 + 4 = 39. DrawText shortens a longer text with an ellipsis.
        const int width = std::min<int>(static_cast<int>(label.size()) * 7 + 4, bounds.right - bounds.left);
        *r = large ? RECT{mid - width / 2, top + 4 + kLargeIcon, mid + width / 2, top + 4 + kLargeIcon + 16}
                   : RECT{bounds.left + 4 + kSmallIcon, top + 2, bounds.left + 4 + kSmallIcon + width,
                          top + 18};
        break;
    }
    default:
        *r = bounds;
        break;
    }
    return TRUE;
}

// The whole row counts as a hit; flags tells whether the point was on the icon, on the label or
// beside both. flags may be null.
int SECShortcutListCtrl::HitTest(POINT client, UINT* flags) const {
    for (int i = m_top; i < GetItemCount(); ++i) {
        RECT bounds, icon, label;
        if (!GetItemRect(i, &bounds, LVIR_BOUNDS)) {
            break;
        }
        if (!PtInRect(&bounds, client)) {
            continue;
        }
        GetItemRect(i, &icon, LVIR_ICON);
        GetItemRect(i, &label, LVIR_LABEL);
        if (flags) {
            *flags = PtInRect(&icon, client)    ? LVHT_ONITEMICON
                     : PtInRect(&label, client) ? LVHT_ONITEMLABEL
                                                : LVHT_ONITEM_ELSEWHERE;
        }
        return i;
    }
    if (flags) {
        *flags = LVHT_NOWHERE;
    }
    return -1;
}

// Gives the index before which a dropped entry would go. A point anywhere in a row, or above the
// first one, means before that row, and a point below the last visible row gives kAppendPosition.
int SECShortcutListCtrl::InsertionAt(POINT client) const {
    for (int i = m_top; i < GetItemCount(); ++i) {
        RECT bounds;
        if (!GetItemRect(i, &bounds, LVIR_BOUNDS)) {
            break;
        }
        if (client.y < bounds.bottom) {
            return i;
        }
    }
    return kAppendPosition;
}

// Only the handle is stored and nothing here destroys it, so the image list must outlive its use
// by this control.
void SECShortcutListCtrl::SetImageList(HIMAGELIST list, int which) {
    (which == LVSIL_SMALL ? m_hSmall : m_hNormal) = list;
    Invalidate();
}

HIMAGELIST SECShortcutListCtrl::GetImageList(int which) const {
    return which == LVSIL_SMALL ? m_hSmall : m_hNormal;
}

void SECShortcutListCtrl::SetViewType(DWORD type) {
    // Has to come first, because VisibleCount depends on the row height of the new type. The line
    // after it pulls m_top back so that no rows stay empty below the last entry when there are
    // enough entries.
    m_viewType = type & 3;
    m_top = std::max(0, std::min(m_top, GetItemCount() - VisibleCount()));
    Invalidate();
}

void SECShortcutListCtrl::SetTextColors(COLORREF normal, COLORREF selected, COLORREF disabled) {
    m_textNormal = normal;
    m_textSelected = selected;
    m_textDisabled = disabled;
    Invalidate();
}

void SECShortcutListCtrl::ScrollUp() {
    if (m_top > 0) {
        --m_top;
        Invalidate();
    }
}

void SECShortcutListCtrl::ScrollDown() {
    if (CanScrollDown()) {
        ++m_top;
        Invalidate();
    }
}

// Adds to the offer without clearing it. A FALSE answer makes BeginDrag give up the drag.
BOOL SECShortcutListCtrl::PrepareDragData(int index, DragOffer* offer) {
    if (index < 0 || index >= GetItemCount()) {
        return FALSE;
    }
    offer->emplace_back(EntryFormat(), EntryDragBytes(m_listId, index));
    return TRUE;
}

// The record lives on the stack, which is enough because SendMessage returns only after the
// receiver is done. A receiver must not keep the pointer. Without a receiver the answer is 0.
LRESULT SECShortcutListCtrl::Notify(UINT code, int index) {
    if (m_pNotify == nullptr) {
        return 0;
    }
    SECShortcutNotify record;
    record.hdr = NMHDR{m_hWnd, static_cast<uintptr_t>(GetDlgCtrlID()), code};
    record.item = index;
    return m_pNotify->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()),
                                  reinterpret_cast<LPARAM>(&record));
}

void SECShortcutListCtrl::Click(POINT client) {
    // The arrows lie over the rows, so they are tested before the entries. The conditions are the
    // same as in Paint, and an arrow that is not drawn leaves the click to the entry under it.
    RECT up = ArrowRect(true), down = ArrowRect(false);
    if (m_top > 0 && PtInRect(&up, client)) {
        ScrollUp();
        return;
    }
    if (CanScrollDown() && PtInRect(&down, client)) {
        ScrollDown();
        return;
    }
    const int index = HitTest(client, nullptr);
    if (index >= 0) {
        Notify(NM_CLICK, index);
    }
}

void SECShortcutListCtrl::BeginDrag(int index) {
    DragOffer offer;
    if (!PrepareDragData(index, &offer)) {
        return;
    }
    (void)DoDragDrop(offer, DROPEFFECT_COPY | DROPEFFECT_MOVE);
}

void SECShortcutListCtrl::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT c;
    GetClientRect(&c);
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    FillRect(dc, &c, back);
    DeleteObject(back);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const bool large = (m_viewType & 3) == 0;
    HIMAGELIST images = large ? m_hNormal : m_hSmall;
    for (int i = m_top; i < GetItemCount(); ++i) {
        RECT icon, label;
        if (!GetItemRect(i, &icon, LVIR_ICON)) {
            break;
        }
        GetItemRect(i, &label, LVIR_LABEL);
        const Item& item = m_items[static_cast<size_t>(i)];
        if (images != nullptr && item.image >= 0) {
            ImageList_Draw(images, item.image, dc, icon.left, icon.top, ILD_TRANSPARENT);
        }
        SetTextColor(dc, i == m_pressed ? m_textSelected : m_textNormal);
        DrawText(dc, item.label.c_str(), -1, &label,
                 (large ? DT_CENTER : 0) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    // Drawn after the entries so that the arrows stay on top of them.
    for (bool up : {true, false}) {
        if (up ? m_top > 0 : CanScrollDown()) {
            RECT a = ArrowRect(up);
            FillRect(dc, &a, GetSysColorBrush(COLOR_BTNFACE));
            DrawBarEdge(dc, a, true);
        }
    }
    SelectObject(dc, old);
    EndPaint(m_hWnd, &ps);
}

LRESULT SECShortcutListCtrl::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    // Has a meaning only for the mouse messages below.
    const POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    switch (message) {
    case WM_CREATE: {
        LRESULT r = CWnd::WindowProc(message, wparam, lparam);
        // Created after the base class has handled the message. A null target just means that the
        // list accepts no drops.
        m_pDropTarget = CreateDropTarget();
        if (m_pDropTarget != nullptr) {
            RegisterDragDrop(m_hWnd, m_pDropTarget);
        }
        return r;
    }
    case WM_DESTROY:
        // The window must let go of the target here, because the destructor deletes the object
        // later.
        RevokeDragDrop(m_hWnd);
        return CWnd::WindowProc(message, wparam, lparam);
    case WM_PAINT:
        Paint();
        return 0;
    case WM_LBUTTONDOWN:
        m_pressed = HitTest(at, nullptr);
        m_pressAt = at;
        Invalidate();
        return 0;
    case WM_MOUSEMOVE:
        // The two distances are added and must exceed 4: a move of 3 across and 2 down starts a
        // drag, a move of 4 in one direction does not.
        if ((wparam & MK_LBUTTON) && m_pressed >= 0 &&
            std::abs(at.x - m_pressAt.x) + std::abs(at.y - m_pressAt.y) > kDragDistance) {
            // m_pressed is cleared before the drag begins, so mouse moves handled while DoDragDrop
            // runs cannot start a second one.
            const int index = std::exchange(m_pressed, -1);
            Invalidate();
            BeginDrag(index);
        }
        return 0;
    case WM_LBUTTONUP:
        m_pressed = -1;
        Invalidate();
        Click(at);
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(static_cast<UINT>(wparam), at);
        return 0;
    default:
        return CWnd::WindowProc(message, wparam, lparam);
    }
}

// ---- its drop target

DWORD SECShortcutListCtrl::ListDropTarget::OnDragEnter(HWND, const DragData& data, DWORD, POINT) {
    // Looks only at the format, not at the list id, so entries from any list are accepted.
    return data.Has(EntryFormat()) ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
}

DWORD SECShortcutListCtrl::ListDropTarget::OnDragOver(HWND hwnd, const DragData& data, DWORD keys,
                                                      POINT client) {
    return OnDragEnter(hwnd, data, keys, client);
}

BOOL SECShortcutListCtrl::ListDropTarget::OnDrop(HWND, const DragData& data, DWORD, POINT client) {
    if (!data.Has(EntryFormat())) {
        return FALSE;
    }
    // Only the position is recorded; the entries themselves are not changed here.
    m_pList->m_dropPosition = m_pList->InsertionAt(client);
    return TRUE;
}

void SECShortcutListCtrl::ListDropTarget::OnDragLeave(HWND) {}

// ---- bar

BOOL SECShortcutBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // WS_CLIPCHILDREN keeps the bar's background fill from painting over the open list.
    return CreateEx(0, nullptr, "", style | WS_CHILD | WS_CLIPCHILDREN, rect, parent, id);
}

// The bar's own window must exist already, since the new list becomes its child. Null is returned
// when the class is missing, cannot be created or is not a list class, and in the last case the
// object made is deleted.
SECShortcutListCtrl* SECShortcutBar::InsertBar(int index, const CRuntimeClass* list_class,
                                               const char* label) {
    CObject* made = list_class ? list_class->CreateObject() : nullptr;
    auto* list = dynamic_cast<SECShortcutListCtrl*>(made);
    if (list == nullptr) {
        delete made;
        return nullptr;
    }
    if (!list->CreateEx(0, nullptr, "", WS_CHILD, RECT{0, 0, 0, 0}, this, 0)) {
        return nullptr; // a failed creation deletes the list
    }
    // Unlike InsertItem, a negative index appends here.
    if (index < 0 || index >= GetBarCount()) {
        index = GetBarCount();
    }
    m_bars.insert(m_bars.begin() + index, Bar{label ? label : "", list});
    // The first bar becomes the active one. Later the index moves along with the bar that is open:
    // with bar 1 active, inserting at 0 makes it 2, so the same list stays open.
    if (m_active < 0) {
        m_active = 0;
    } else if (index <= m_active && GetBarCount() > 1) {
        ++m_active;
    }
    Layout();
    return list;
}

void SECShortcutBar::RemoveBar(int index) {
    if (index < 0 || index >= GetBarCount()) {
        return;
    }
    SECShortcutListCtrl* list = m_bars[static_cast<size_t>(index)].list;
    // The entry goes before the window is destroyed, so that messages handled during the
    // destruction no longer find the list in m_bars.
    m_bars.erase(m_bars.begin() + index);
    if (list != nullptr && IsWindow(list->GetSafeHwnd())) {
        list->DestroyWindow();
    }
    // Removing a bar before the active one moves the index down, so the same bar stays open.
    // Removing the active bar opens the one that takes its place, or the one before it if it was
    // last. When no bar is left the index is -1.
    if (m_active >= GetBarCount() || index < m_active) {
        m_active = m_active > 0 ? m_active - 1 : (GetBarCount() > 0 ? 0 : -1);
    }
    Layout();
}

void SECShortcutBar::SetBarLabel(int index, const char* label) {
    if (index >= 0 && index < GetBarCount()) {
        m_bars[static_cast<size_t>(index)].label = label ? label : "";
        Invalidate();
    }
}

std::string SECShortcutBar::GetBarLabel(int index) const {
    return index >= 0 && index < GetBarCount() ? m_bars[static_cast<size_t>(index)].label : std::string();
}

SECShortcutListCtrl* SECShortcutBar::GetBarList(int index) const {
    return index >= 0 && index < GetBarCount() ? m_bars[static_cast<size_t>(index)].list : nullptr;
}

void SECShortcutBar::ActivateBar(int index) {
    if (index >= 0 && index < GetBarCount() && index != m_active) {
        m_active = index;
        Layout();
    }
}

void SECShortcutBar::SetBkColor(COLORREF color) {
    m_bk = color;
    Invalidate();
}

RECT SECShortcutBar::GetHeaderRect(int index) const {
    RECT c;
    GetClientRect(&c);
    if (index < 0 || index >= GetBarCount()) {
        return RECT{0, 0, 0, 0};
    }
    // Headers up to the active one stack at the top, the later ones at the bottom.
    if (index <= m_active) {
        return RECT{0, index * kHeaderHeight, c.right, (index + 1) * kHeaderHeight};
    }
    // With four bars and bar 1 active, headers 0 and 1 are the top two rows, while 2 and 3 are two
    // rows and one row up from the bottom.
    const int from_bottom = GetBarCount() - index;
    return RECT{0, c.bottom - from_bottom * kHeaderHeight, c.right,
                c.bottom - (from_bottom - 1) * kHeaderHeight};
}

// Must run after each change of the bars, of the active index or of the size, because nothing else
// places the lists.
void SECShortcutBar::Layout() {
    RECT c;
    GetClientRect(&c);
    for (int i = 0; i < GetBarCount(); ++i) {
        SECShortcutListCtrl* list = m_bars[static_cast<size_t>(i)].list;
        if (i != m_active) {
            list->ShowWindow(SW_HIDE);
            continue;
        }
        // The space left between the two stacks of headers; it has to match GetHeaderRect. With
        // four bars and bar 1 active, two header heights are taken off at the top and two at the
        // bottom.
        const int top = (i + 1) * kHeaderHeight, bottom = c.bottom - (GetBarCount() - 1 - i) * kHeaderHeight;
        // When the headers need more height than there is, the list gets height 0 instead of a
        // reversed rectangle.
        list->MoveWindow(RECT{0, top, c.right, std::max(top, bottom)}, TRUE);
        list->ShowWindow(SW_SHOW);
    }
    Invalidate();
}

void SECShortcutBar::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT c;
    GetClientRect(&c);
    HBRUSH back = CreateSolidBrush(m_bk);
    FillRect(dc, &c, back);
    DeleteObject(back);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < GetBarCount(); ++i) {
        RECT h = GetHeaderRect(i);
        DrawBarEdge(dc, h, true);
        DrawText(dc, m_bars[static_cast<size_t>(i)].label.c_str(), -1, &h,
                 DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SelectObject(dc, old);
    EndPaint(m_hWnd, &ps);
}

LRESULT SECShortcutBar::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE: {
        LRESULT r = CWnd::WindowProc(message, wparam, lparam);
        Layout();
        return r;
    }
    case WM_LBUTTONUP: {
        const POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        for (int i = 0; i < GetBarCount(); ++i) {
            RECT h = GetHeaderRect(i);
            // Headers react to the release of the button. ActivateBar ignores the bar that is
            // already open, so a click on its header changes nothing.
            if (PtInRect(&h, at)) {
                ActivateBar(i);
                break;
            }
        }
        return 0;
    }
    default:
        return CWnd::WindowProc(message, wparam, lparam);
    }
}

} // namespace plat
