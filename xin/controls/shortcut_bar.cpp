/*
 * Keeps the records of shortcut bars, their sections and entries, and carries changes over to the
 * native bar and lists where these exist; without them the records work alone. A section's
 * position in its bar is also the index of the native bar page, whereas entries are found again in
 * the native list by their item data. The list control feeds mouse messages to its own tooltip and
 * reports right clicks and drops to the event core of the nearest XI window above it. Its tooltip
 * keeps a rectangle for each entry, which has to be refreshed whenever entries move.
 */
#include "xin/controls/shortcut_bar.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "platform/gdi/clipboard.h"
#include "platform/gdi/gdi.h"
#include "platform/window/input.h"
#include "platform/window/window.h"
#include "xin/event.h"
#include "xin/main_frame.h"
#include "xin/popup_frame.h"
#include "xin/window_classes.h"

using namespace plat;

// InsertBar receives this run-time class and makes the lists from it, so the class has to keep a
// constructor without arguments.
PLAT_IMPLEMENT_DYNCREATE(CXINShortcutListCtrl, SECShortcutListCtrl)

namespace {

constexpr const char kMenuSelection[] = "MenuSelection";
// Leaves out the terminating null, giving 13, so that the comparison covers the letters alone.
constexpr size_t kMenuSelectionLength = sizeof kMenuSelection - 1;
constexpr size_t kEntryDragTextMax = 511;
constexpr UINT kWmContextMenu = 0x007B; // no window of ours sends it yet

// Exchanges the red and blue bytes: 0x00112233 becomes 0x00332211. Applying it twice gives the
// first value back.
uint32_t NativeOrder(uint32_t color) {
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// The record invariants the XI bar relies on: the count matches the
// sections, each section names this bar as its owner, the active section
// and each current entry are in range (or -1).
[[maybe_unused]] bool BarIsConsistent(const XinShortcutBar* bar) {
    if (bar->section_count != static_cast<int32_t>(bar->sections.size()))
        return false;
    if (bar->active < -1 || bar->active >= bar->section_count)
        return false;
    for (const XinShortcutSection* section : bar->sections) {
        if (!section || section->owner != bar)
            return false;
        if (section->current < -1 || section->current >= static_cast<int32_t>(section->items.size()))
            return false;
    }
    return true;
}

// With duplicate data the first entry wins. The pointer leads into section->items, so it must not
// be kept across an insertion or removal.
XinShortcutItem* FindItem(XinShortcutSection* section, uintptr_t data) {
    if (!section)
        return nullptr;
    for (XinShortcutItem& item : section->items) {
        if (item.data == data)
            return &item;
    }
    return nullptr;
}

// The first entry of the list with the item data, or -1.
int ListIndexOf(const SECShortcutListCtrl* list, uintptr_t data) {
    // A null list ends the loop at once and gives -1.
    for (int i = 0; list && i < list->GetItemCount(); ++i)
        if (list->GetItemData(i) == data)
            return i;
    return -1;
}

// The event core of the nearest XI window at or above window.
XinWCore* XiWindowCoreAbove(CWnd* window) {
    for (CWnd* w = window; w; w = w->GetParent()) {
        const bool xi_window = dynamic_cast<CChildPopup*>(w) || dynamic_cast<CChildFrame*>(w) ||
                               dynamic_cast<CDockClient*>(w) || dynamic_cast<CDockView*>(w) ||
                               dynamic_cast<CChildWnd*>(w) || w == XinMainFrameGet();
        // The second cast is not tested, so a class added to the list above must also derive from
        // XinWCoreOwner.
        if (xi_window)
            return dynamic_cast<XinWCoreOwner*>(w)->GetCore();
    }
    return nullptr;
}

// A prefix test: the word followed by more text passes, a shortened word does not.
bool IsMenuSelection(const DragData& data) {
    if (!data.Has(kDragTextFormat))
        return false;
    const std::string text = data.Get(kDragTextFormat);
    return text.compare(0, kMenuSelectionLength, kMenuSelection) == 0 && text.size() >= kMenuSelectionLength;
}

// The drop event to the XI window above the list: the list-format text,
// the plain text, the point, the copy flag, the list and the index.
uint16_t SendListDrop(CXINShortcutListCtrl* list, const DragData& data, POINT client, int32_t index) {
    // The texts are locals, so the pointers handed to the event are valid only until the call
    // returns. The answer is 0 when no XI window is above the list, which callers treat as a
    // refused drop.
    XinWCore* core = XiWindowCoreAbove(list);
    if (!core)
        return 0;
    std::string format_text, text;
    if (data.Has(XinListDropFormat()))
        format_text = data.Get(XinListDropFormat());
    if (data.Has(kDragTextFormat))
        text = data.Get(kDragTextFormat);
    // An empty list-format text is passed as null, but a plain text that is present and empty is
    // passed as an empty string.
    return core->XinWCoreEventSend(XinEventDrop, format_text.empty() ? nullptr : format_text.data(),
                                   data.Has(kDragTextFormat) ? text.c_str() : nullptr, client.x, client.y, 1,
                                   static_cast<uint32_t>(list->GetListId()), index,
                                   static_cast<uint32_t>(format_text.size()));
}

} // namespace

uint16_t XinListDropFormat() {
    // Registered on the first call and kept. Registering the same name gives the same number, so
    // drag source and drop target agree on it.
    static const auto format = static_cast<uint16_t>(RegisterClipboardFormat("CXIN_CF_LISTDROPTARGET"));
    return format;
}

// For list 3 and index 2 the inner lines are Section( 3 ) and Entry( 2 ). The section number is
// the list id, not the position of the section in its bar.
std::string XinShortcutEntryDragText(int32_t list, int32_t index) {
    char text[kEntryDragTextMax + 1];
    std::snprintf(text, sizeof text, "DragEntry {\n  Section( %d )\n  Entry( %d )\n}\n", list, index);
    return text;
}

// ---- the list

CXINShortcutListCtrl::CXINShortcutListCtrl() {
    // Without an MDI client the tooltip never gets a window. That is allowed: the methods that use
    // it test for the window first.
    CWnd* mdi = XinMdiClientGet();
    if (mdi && tooltip_.Create(mdi))
        tooltip_.Activate(TRUE);
}

CXINShortcutListCtrl::~CXINShortcutListCtrl() {
    if (IsWindow(tooltip_.GetSafeHwnd()))
        tooltip_.DestroyWindow();
}

void CXINShortcutListCtrl::DropAllowedSet(bool allowed) {
    drop_allowed_ = allowed;
    // There may be no target yet; CreateDropTarget then passes the stored flag on. The cast relies
    // on that method making only this type of target.
    if (auto* target = static_cast<CXINListDropTarget*>(DropTargetGet()))
        target->drop_allowed = allowed;
}

void CXINShortcutListCtrl::ToolAdd(uintptr_t data, const char* text) {
    // The entry must already be in the list with its data set, because it is looked up by that
    // data. The same data, cut to UINT, becomes the tool id that ToolRemove and ToolRectsRefresh
    // use.
    const int index = ListIndexOf(this, data);
    if (index < 0 || !IsWindow(tooltip_.GetSafeHwnd()))
        return;
    RECT r;
    GetItemRect(index, &r, LVIR_BOUNDS);
    tooltip_.AddTool(this, text ? text : "", &r, static_cast<UINT>(data));
}

void CXINShortcutListCtrl::ToolRemove(uintptr_t data) {
    if (IsWindow(tooltip_.GetSafeHwnd()))
        tooltip_.DelTool(this, static_cast<UINT>(data));
    // The entries behind the removed one have moved up, so their rectangles are out of date.
    ToolRectsRefresh();
}

void CXINShortcutListCtrl::ViewModeSet(uint16_t flag) {
    // The flag is turned round: nonzero selects view type 0, zero selects type 1. The entries
    // change place with the view, hence the refresh.
    SetViewType(flag ? 0 : 1);
    ToolRectsRefresh();
}

void CXINShortcutListCtrl::TextColorsSet(COLORREF color) {
    SetTextColors(color, color, color);
}

// The tooltip works with its own copies of the rectangles, so scrolling, a change of view or a
// removal must be followed by this call, or tips appear over the wrong entries.
void CXINShortcutListCtrl::ToolRectsRefresh() {
    if (!IsWindow(tooltip_.GetSafeHwnd()))
        return;
    for (int i = 0; i < GetItemCount(); ++i) {
        RECT r;
        GetItemRect(i, &r, LVIR_BOUNDS); // empty for an entry out of sight
        tooltip_.SetToolRect(this, static_cast<UINT>(GetItemData(i)), &r);
    }
}

void CXINShortcutListCtrl::ScrollUp() {
    SECShortcutListCtrl::ScrollUp();
    ToolRectsRefresh();
}

void CXINShortcutListCtrl::ScrollDown() {
    SECShortcutListCtrl::ScrollDown();
    ToolRectsRefresh();
}

// The base class decides whether the entry can be dragged and fills in its own formats first; when
// it refuses, nothing is added to the offer.
BOOL CXINShortcutListCtrl::PrepareDragData(int index, DragOffer* offer) {
    if (!SECShortcutListCtrl::PrepareDragData(index, offer))
        return FALSE;
    offer->emplace_back(XinListDropFormat(), XinShortcutEntryDragText(GetListId(), index));
    return TRUE;
}

SECShortcutListCtrl::ListDropTarget* CXINShortcutListCtrl::CreateDropTarget() {
    return new CXINListDropTarget(this, drop_allowed_);
}

LRESULT CXINShortcutListCtrl::Notify(UINT code, int index) {
    CWnd* notify = GetNotifyWnd();
    if (!notify)
        return 0;
    SECShortcutNotify record;
    record.hdr = NMHDR{m_hWnd, static_cast<uintptr_t>(GetDlgCtrlID()), code};
    // Carries the item data, not the index, with -1 for no entry. The record can live on the stack
    // because SendMessage returns only after the receiver is done with it.
    record.item = index >= 0 ? static_cast<intptr_t>(GetItemData(index)) : -1;
    return notify->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()),
                               reinterpret_cast<LPARAM>(&record));
}

void CXINShortcutListCtrl::Relay(UINT message, WPARAM wparam, POINT at) {
    if (!IsWindow(tooltip_.GetSafeHwnd()))
        return;
    // The tooltip expects a whole message, so one is put together again from the parts, with the
    // point packed into two 16-bit halves.
    MSG msg{};
    msg.hwnd = m_hWnd;
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
    tooltip_.RelayEvent(&msg);
}

void CXINShortcutListCtrl::OnRButtonUp(UINT flags, POINT client) {
    SECShortcutListCtrl::OnRButtonUp(flags, client);
    Relay(WM_RBUTTONUP, flags, client);
    POINT screen = client;
    ClientToScreen(m_hWnd, &screen);
    UINT hit = 0;
    int index = HitTest(client, &hit);
    // A hit on an entry but beside its icon and label counts as empty space, so the event then
    // carries -1.
    if (index >= 0 && !(hit & (LVHT_ONITEMICON | LVHT_ONITEMLABEL)))
        index = -1;
    if (XinWCore* core = XiWindowCoreAbove(this))
        core->XinWCoreShortcutEvent(screen.x, screen.y, GetListId(), index);
}

LRESULT CXINShortcutListCtrl::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    const POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    switch (message) {
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        // The wparam of these messages is a hit-test code and not key flags, so the tooltip gets 0
        // instead.
        Relay(message, 0, at);
        return CWnd::DefWindowProc(message, wparam, lparam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        Relay(message, wparam, at);
        return SECShortcutListCtrl::WindowProc(message, wparam, lparam);
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MOUSEMOVE: {
        LRESULT r = SECShortcutListCtrl::WindowProc(message, wparam, lparam);
        Relay(message, wparam, at);
        return r;
    }
    case WM_RBUTTONDBLCLK: {
        // Goes straight to the default procedure, past the handling in SECShortcutListCtrl.
        LRESULT r = CWnd::DefWindowProc(message, wparam, lparam);
        Relay(message, wparam, at);
        return r;
    }
    case kWmContextMenu:
        // Ends here, since default processing would pass the message on to the parent window.
        return 0;
    default:
        return SECShortcutListCtrl::WindowProc(message, wparam, lparam);
    }
}

// ---- its drop target

bool CXINListDropTarget::CanAccept(const DragData& data) {
    return data.Has(XinListDropFormat()) || IsMenuSelection(data);
}

DWORD CXINListDropTarget::OnDragEnter(HWND hwnd, const DragData& data, DWORD keys, POINT client) {
    if (!drop_allowed)
        return DROPEFFECT_NONE;
    // An effect chosen by the base class wins; a menu selection is offered as a copy only when the
    // base class declines.
    if (DWORD effect = ListDropTarget::OnDragEnter(hwnd, data, keys, client))
        return effect;
    return IsMenuSelection(data) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

DWORD CXINListDropTarget::OnDragOver(HWND hwnd, const DragData& data, DWORD keys, POINT client) {
    // Repeats the whole test on each move, so a change of drop_allowed during a drag takes effect
    // at the next one.
    return OnDragEnter(hwnd, data, keys, client);
}

BOOL CXINListDropTarget::OnDrop(HWND hwnd, const DragData& data, DWORD effect, POINT client) {
    auto* list = static_cast<CXINShortcutListCtrl*>(m_pList);
    if (!drop_allowed)
        return FALSE;
    // Turns the append marker into a real index: in a list of 4 entries it becomes 4.
    auto insertion = [list] {
        const int at = list->GetDropPosition();
        return at == SECShortcutListCtrl::kAppendPosition ? list->GetItemCount() : at;
    };
    // The base class has taken the drop here, so the index comes from the drop position it worked
    // out. The result still depends on the XI handler: an answer of 0 reports the drop as refused.
    if (ListDropTarget::OnDrop(hwnd, data, effect, client))
        return SendListDrop(list, data, client, insertion()) ? TRUE : FALSE;
    UINT hit = 0;
    // The second path is for data the base class declined, and only over empty space: a point on
    // an entry is refused.
    if (list->HitTest(client, &hit) != -1 || !(hit & LVHT_NOWHERE) || !CanAccept(data))
        return FALSE;
    const int at = list->InsertionAt(client);
    const int32_t index = at == SECShortcutListCtrl::kAppendPosition ? list->GetItemCount() : at;
    if (!SendListDrop(list, data, client, index))
        return FALSE;
    list->RecalcLayout();
    list->Invalidate();
    return TRUE;
}

// ---- the records

XinShortcutBar* XinShortcutBarCreate(XinWindow* parent, int32_t id, const XiRect& rect) {
    // The record is returned even when no native bar could be made; bar->bar is set only after a
    // successful Create, and the other functions test it.
    auto* bar = new XinShortcutBar;
    bar->parent = parent;
    bar->id = id;
    bar->rect = rect;
    // Each list starts with room for one image and grows by 100. The bar record owns both lists
    // and the native lists merely use them, so they are destroyed with the bar.
    bar->large_images = ImageList_Create(32, 32, ILC_COLOR24 | ILC_MASK, 1, 100);
    bar->small_images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 100);
    if (parent && parent->native && IsWindow(parent->native->GetSafeHwnd())) {
        auto* native = new SECShortcutBar;
        const RECT r{rect.left, rect.top, rect.right, rect.bottom};
        if (native->Create(0x50000011, r, parent->native, static_cast<UINT>(id))) {
            native->MoveWindow(r, TRUE);
            native->SetBkColor(GetSysColor(COLOR_BTNFACE));
            bar->bar = native;
        } else {
            delete native;
        }
    }
    return bar;
}

void XinShortcutBarDestroy(XinShortcutBar* bar) {
    if (!bar)
        return;
    // Order matters: the list windows go first, from last to first, then the bar window and its
    // object. The image lists follow once no window uses them, and the section records come last
    // because the loop reads them.
    if (bar->bar) {
        for (auto it = bar->sections.rbegin(); it != bar->sections.rend(); ++it)
            if ((*it)->list_bar && IsWindow((*it)->list_bar->GetSafeHwnd()))
                (*it)->list_bar->DestroyWindow();
        if (IsWindow(bar->bar->GetSafeHwnd()))
            bar->bar->DestroyWindow();
        delete bar->bar;
    }
    ImageList_Destroy(bar->large_images);
    ImageList_Destroy(bar->small_images);
    for (XinShortcutSection* section : bar->sections)
        delete section;
    delete bar;
}

void XinShortcutBarRectSet(XinShortcutBar* bar, const XiRect& rect) {
    if (!bar)
        return;
    bar->rect = rect;
    if (bar->bar)
        bar->bar->MoveWindow(RECT{rect.left, rect.top, rect.right, rect.bottom}, TRUE);
}

XinShortcutSection* XinShortcutSectionAdd(XinShortcutBar* bar, int32_t index, const char* label,
                                          int32_t ignored, uint16_t activate, uint16_t drop_allowed) {
    (void)ignored;
    if (!bar)
        return nullptr;
    auto* section = new XinShortcutSection;
    section->owner = bar;
    section->label = label ? label : "";
    section->drop_allowed = drop_allowed != 0;
    // An index outside the existing sections appends: with 3 sections, -1, 3 and 9 all become 3.
    if (index < 0 || index >= bar->section_count)
        index = bar->section_count;
    bar->sections.insert(bar->sections.begin() + index, section);
    ++bar->section_count;
    if (bar->bar) {
        auto* list = static_cast<CXINShortcutListCtrl*>(
            bar->bar->InsertBar(index, RUNTIME_CLASS(CXINShortcutListCtrl), section->label.c_str()));
        if (list) {
            list->SetImageList(bar->large_images, LVSIL_NORMAL);
            list->SetImageList(bar->small_images, LVSIL_SMALL);
            // Notifications go past the native bar to its parent window.
            list->SetNotifyWnd(bar->bar->GetParent());
            list->DropAllowedSet(section->drop_allowed);
            section->list_bar = list;
        }
    }
    // Keeps active on the same section unless the new one is to be activated. With active 1,
    // inserting at 0 makes it 2 and inserting at 2 leaves it at 1; the first section of an empty
    // bar becomes the active one.
    if (activate) {
        bar->active = index;
        if (bar->bar)
            bar->bar->ActivateBar(index);
    } else if (bar->active >= index) {
        ++bar->active; // the active section moved down
    } else if (bar->active < 0) {
        bar->active = 0;
    }
    assert(BarIsConsistent(bar));
    return section;
}

void XinShortcutSectionRemove(XinShortcutBar* bar, int32_t index) {
    if (!bar || index < 0 || index >= bar->section_count)
        return;
    delete bar->sections[static_cast<size_t>(index)];
    bar->sections.erase(bar->sections.begin() + index);
    --bar->section_count;
    if (bar->bar)
        bar->bar->RemoveBar(index);
    // With 3 sections and active 2, removing section 0 or section 2 gives 1. With active 1,
    // removing section 1 leaves 1, which is now the following section. Removing the only section
    // gives -1.
    if (bar->active >= bar->section_count || index < bar->active)
        bar->active = bar->active > 0 ? bar->active - 1 : (bar->section_count > 0 ? 0 : -1);
    assert(BarIsConsistent(bar));
}

void XinShortcutSectionLabelSet(XinShortcutSection* section, const char* text) {
    if (!section || !section->owner)
        return;
    auto& sections = section->owner->sections;
    // A section does not know its position, so it is searched for; the position is then the index
    // of the native page. A section that its owner does not list is left unchanged.
    auto it = std::find(sections.begin(), sections.end(), section);
    if (it == sections.end())
        return;
    section->label = text ? text : "";
    if (section->owner->bar)
        section->owner->bar->SetBarLabel(static_cast<int>(it - sections.begin()), section->label.c_str());
}

uint16_t XinShortcutSectionListIs(const XinShortcutSection* section, int32_t list) {
    // Compares the id of the native list, so a section without one never matches.
    return section && section->list_bar && section->list_bar->GetListId() == list ? 1 : 0;
}

void XinShortcutSectionViewSet(XinShortcutSection* section, uint16_t flag) {
    if (!section)
        return;
    section->view_mode = flag != 0;
    if (section->list_bar)
        section->list_bar->ViewModeSet(flag);
}

void XinShortcutSectionColorSet(XinShortcutSection* section, uint32_t color) {
    if (!section)
        return;
    // Stored in native order, so the value must not be converted again when it is read.
    section->text_color = NativeOrder(color);
    if (section->list_bar) {
        section->list_bar->TextColorsSet(section->text_color);
        section->list_bar->RecalcLayout();
    }
}

void XinShortcutItemAdd(XinShortcutSection* section, uintptr_t data, const char* label, int32_t index,
                        CBitmap* small_bitmap, CBitmap* large_bitmap, const char* tip) {
    if (!section || !section->owner)
        return;
    XinShortcutBar* bar = section->owner;
    XinShortcutItem item;
    item.data = data;
    item.label = label ? label : "";
    item.tip = tip ? tip : "";
    // The large picture uses the button face colour as its transparent colour, the small one
    // black. Only the index in the large list is kept in the entry.
    if (large_bitmap)
        item.image = ImageList_AddMasked(bar->large_images, static_cast<HBITMAP>(*large_bitmap),
                                         GetSysColor(COLOR_BTNFACE));
    if (small_bitmap)
        ImageList_AddMasked(bar->small_images, static_cast<HBITMAP>(*small_bitmap), 0);
    const auto count = static_cast<int32_t>(section->items.size());
    // Any index out of range appends: with 3 entries, -1 and 7 both become 3.
    if (index < 0 || index > count)
        index = count;
    section->items.insert(section->items.begin() + index, item);
    if (CXINShortcutListCtrl* list = section->list_bar) {
        const int at = list->InsertItem(index, item.label.c_str(), item.image);
        // The data has to be set before ToolAdd, which finds the entry by it.
        list->SetItemData(at, data);
        list->ToolAdd(data, item.tip.c_str());
        list->RecalcLayout();
    }
}

void XinShortcutItemRemove(XinShortcutSection* section, uintptr_t data) {
    if (!section)
        return;
    auto& items = section->items;
    auto it =
        std::find_if(items.begin(), items.end(), [data](const XinShortcutItem& i) { return i.data == data; });
    if (it == items.end())
        return;
    const auto index = static_cast<int32_t>(it - items.begin());
    items.erase(it);
    // Keeps current on the same entry: with current 3, removing entry 1 makes it 2, and removing
    // entry 3 itself leaves no current entry.
    if (section->current == index)
        section->current = -1;
    else if (section->current > index)
        --section->current;
    assert(!section->owner || BarIsConsistent(section->owner));
    if (CXINShortcutListCtrl* list = section->list_bar) {
        // The entry leaves the list before its tool does, because ToolRemove then measures the
        // remaining entries at their new places.
        list->DeleteItem(ListIndexOf(list, data));
        list->ToolRemove(data);
    }
}

void XinShortcutItemTextSet(XinShortcutSection* section, uintptr_t data, const char* text) {
    XinShortcutItem* item = FindItem(section, data);
    if (!item)
        return;
    item->label = text ? text : "";
    // The position is looked up in the native list by data and not taken from the record.
    if (section->list_bar)
        section->list_bar->SetItemText(ListIndexOf(section->list_bar, data), item->label.c_str());
}

void XinShortcutItemSelect(XinShortcutSection* section, uintptr_t data) {
    if (!section)
        return;
    // Cleared first, so unknown data leaves no entry current. Only the record changes; the native
    // list is not told.
    section->current = -1;
    for (size_t i = 0; i < section->items.size(); ++i) {
        if (section->items[i].data == data) {
            section->current = static_cast<int32_t>(i);
            return;
        }
    }
}

bool XinShortcutBarIsCurrentItem(const XinShortcutSection* section, uintptr_t data) {
    // The range test covers -1 for no current entry and keeps the index below from leaving the
    // items.
    if (!section || section->current < 0 || section->current >= static_cast<int32_t>(section->items.size()))
        return false;
    return section->items[static_cast<size_t>(section->current)].data == data;
}
