/*
 * Puts native tab controls inside XIN windows and keeps each one tied to the tab definition it was
 * made from. A window's core holds a registry of controls by id; the window calls look the control
 * up there and act on it. Callers name a tab by its id, stored as the native item's lParam, while
 * enabled state, tooltip and help are read from the definition by index, so both must list the
 * tabs in the same order. Painting and mouse handling run through WindowProc, and selection
 * changes come back through OnChildNotify. The control's rect is the offset that turns its own
 * coordinates into the parent's.
 */
#include "xin/controls/tab_control.h"

#include <cassert>
#include <cstring>
#include <string>

#include "platform/ui/controls.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/os/text_1252.h"
#include "platform/ui/tool_tip.h"
#include "platform/window/window.h"
#include "xin/host_paint.h"
#include "xin/main_frame.h"

using namespace plat;

namespace {

constexpr UINT kXinMsgTabPage = 0x178B;
// Longest tip in characters; the tooltip structures hold 80, so one is left for the terminator.
constexpr int kTabTipMax = 79;

// Position 1 puts the tabs at the bottom, 2 at the left, 3 at the right; 0 and anything above 3
// leave them at the top.
DWORD StyleOf(const XinTabControlDef* def) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TCS_TOOLTIPS;
    switch (def->position) {
    case 1:
        style |= TCS_BOTTOM;
        break;
    case 2:
        style |= TCS_VERTICAL;
        break;
    case 3:
        style |= TCS_VERTICAL | TCS_RIGHT;
        break;
    default:
        break;
    }
    return def->multi_line ? style | TCS_MULTILINE : style;
}

// Empty or inverted areas are skipped, so OnErase can pass strips that have no width or height.
void Fill(HDC dc, int32_t l, int32_t t, int32_t r, int32_t b) {
    if (r <= l || b <= t)
        return;
    RECT area{l, t, r, b};
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
}

// Null unless the lookup finds a native window of one of the listed kinds. The kind starts at -1,
// which matches none of them.
XinWCore* CoreOf(XinWindow* window) {
    int32_t kind = -1;
    CWnd* native = XinWindowLookup(window, &kind);
    if (!native || !(kind == 0 || kind == 1 || kind == 2 || kind == 9 || kind == 13 || kind == 14))
        return nullptr;
    return XinWCoreOfWindow(native);
}

} // namespace

// Registry ---------------------------------------------------------------------

void XinTabEntrySync(XinTabEntry* entry) {
    const CXinTabControl* c = entry->control;
    if (!c)
        return;
    // A tab id, not an index; -1 when no tab is selected.
    entry->selected_tab = c->CurrentGet();
    entry->forward_mouse = c->ForwardsMouse() != 0;
    entry->selection_allowed = c->SelectionAllowed() != 0;
    entry->page_painted = c->page_painted != 0;
}

void XinTabEntryPageDone(XinTabEntry* entry) {
    entry->page_painted = false;
    if (entry->control)
        entry->control->PageDone();
}

void XinTabRegistry::DestroyAll() {
    std::vector<XinTabEntry> entries;
    // The registry is emptied before the first window goes, so code that runs during DestroyWindow
    // finds no entries and cannot disturb this loop.
    entries.swap(entries_);
    for (XinTabEntry& e : entries) {
        if (e.control)
            e.control->DestroyWindow();
    }
}

bool XinTabRegistry::Remove(int32_t id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->id != id)
            continue;
        // The pointer is copied out because erase invalidates the iterator; the entry is gone
        // before the window is destroyed.
        CXinTabControl* control = it->control;
        entries_.erase(it);
        if (control)
            control->DestroyWindow();
        return true;
    }
    return false;
}

// The control --------------------------------------------------------------------

CXinTabControl::CXinTabControl(CWnd* parent_window, XinTabControlDef* def) : def_(def) {
    // These are set before Create because the message handlers read them and messages can arrive
    // while the window is being made.
    parent = parent_window;
    control_id = def->id;
    rect = RECT{def->rect.left, def->rect.top, def->rect.right, def->rect.bottom};
    // On failure there is no window and no record; XinTabControlCreate detects this by the missing
    // handle.
    if (!Create(StyleOf(def), rect, parent, static_cast<UINT>(control_id)))
        return;
    own_record_ = XinWindowRecordNew(this, XinKindTabControl);
    if (own_record_) {
        XinWindowSignatureSet(own_record_, kXinWindowSignature);
        XinWindowStore(own_record_);
    }
}

CXinTabControl::~CXinTabControl() {
    // Items can be deleted only while the native window still exists.
    if (GetSafeHwnd())
        DeleteAllItems();
    if (images_made_)
        images_.DeleteImageList();
    if (own_record_)
        XinWindowRecordDelete(own_record_);
}

// Turns a tab id into its native index, or -1. With duplicate ids the first tab wins.
int CXinTabControl::IndexOf(int32_t param) const {
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i) {
        TCITEM item;
        item.mask = TCIF_PARAM;
        if (GetItem(i, &item) && item.lParam == param)
            return i;
    }
    return -1;
}

BOOL CXinTabControl::TabAdd(const char* text, int32_t param, CBitmap* image) {
    if (!text || !*text)
        return FALSE;
    int image_index = -1;
    if (image) {
        BITMAP info{};
        image->GetBitmap(&info);
        // The list is made when the first image arrives and takes its size from that bitmap; tabs
        // without an image keep index -1.
        if (!images_made_) {
            if (!images_.Create(info.bmWidth, info.bmHeight, 0, 1, 1))
                return FALSE;
            images_made_ = true;
            SetImageList(&images_);
        }
        if (images_.Add(static_cast<HBITMAP>(image->GetSafeHandle()), static_cast<HBITMAP>(nullptr)) < 0)
            return FALSE;
        image_index = images_.GetImageCount() - 1;
    }
    TCITEM item;
    item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
    item.pszText = const_cast<char*>(text);
    item.iImage = image_index;
    item.lParam = param;
    // Appending keeps native indexes in step with the definition's order, on which the lookups by
    // index depend.
    return InsertItem(item, GetItemCount()) >= 0;
}

void CXinTabControl::TabDelete(int32_t param) {
    const int index = IndexOf(param);
    if (index >= 0)
        DeleteItem(index);
}

BOOL CXinTabControl::PageRectGet(RECT* out) const {
    assert(out);
    RECT client{};
    ::plat::GetClientRect(GetSafeHwnd(), &client);
    // A client area without width has no page; out is then left untouched. Otherwise the result is
    // in the control's own coordinates, unlike page_rect, which is in the parent's.
    if (client.left == 0 && client.right == 0)
        return FALSE;
    AdjustRect(FALSE, &client);
    *out = client;
    return TRUE;
}

void CXinTabControl::RectSet(const RECT& r) {
    // Must follow every move, since mouse forwarding, page_rect and the repaint after a selection
    // change add its left and top.
    rect = r;
    ::plat::MoveWindow(GetSafeHwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

int32_t CXinTabControl::CurrentGet() const {
    const int index = GetCurSel();
    if (index < 0)
        return -1;
    TCITEM item;
    item.mask = TCIF_PARAM;
    return GetItem(index, &item) ? static_cast<int32_t>(item.lParam) : -1;
}

BOOL CXinTabControl::Select(int32_t param) {
    const int index = IndexOf(param);
    if (index < 0)
        return FALSE;
    // SetCurSel sends no selection notifications, so a caller that needs the event has to raise
    // it, as XinTabControlSelect does. Disabled tabs are not refused here.
    SetCurSel(index);
    return TRUE;
}

uint16_t CXinTabControl::TabEnabledGet(int32_t param) const {
    const int index = IndexOf(param);
    return index < 0 ? 0 : XinTabDefEnabledAt(def_, index);
}

LRESULT CXinTabControl::OnErase(HDC dc) {
    // While the flag is set the erase is reported as done without drawing, so the page inside is
    // not disturbed and no second page message is posted.
    if (page_painted)
        return TRUE;
    RECT client{};
    ::plat::GetClientRect(GetSafeHwnd(), &client);
    RECT display = client;
    AdjustRect(FALSE, &display);
    const RECT outer{client.left - 1, client.top - 1, client.right + 1, client.bottom + 1};
    // Four strips fill everything around the display area and leave the page itself alone. With a
    // client of 0,0,200,100 and a display of 4,24,196,96, the top strip is -1,-1,201,24 and the
    // left one -1,24,4,96.
    Fill(dc, outer.left, outer.top, outer.right, display.top);
    Fill(dc, outer.left, display.bottom, outer.right, outer.bottom);
    Fill(dc, outer.left, display.top, display.left, display.bottom);
    Fill(dc, display.right, display.top, outer.right, display.bottom);
    // In the parent's coordinates: a display of 4,24,196,96 in a control placed at 10,20 gives
    // 14,44,206,116.
    page_rect = RECT{display.left + rect.left, display.top + rect.top, display.right + rect.left,
                     display.bottom + rect.top};
    // The message is handled after this method has returned, so it carries the address of a
    // member, not of a local. The control must still exist when the parent reads it.
    if (parent)
        ::plat::PostMessage(parent->GetSafeHwnd(), kXinMsgTabPage, static_cast<WPARAM>(control_id),
                            reinterpret_cast<LPARAM>(&page_rect));
    page_painted = 1;
    return TRUE;
}

void CXinTabControl::OnLeftDown(WPARAM flags, LPARAM point) {
    // Each press starts as allowed; only a hit on a disabled tab clears it. XinTabEntrySync copies
    // the result into the registry entry.
    selection_allowed = 1;
    TCHITTESTINFO hit;
    hit.pt = POINT{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
    const int index = HitTest(&hit);
    if (index >= 0 && hit.flags != TCHT_NOWHERE && XinTabDefEnabledAt(def_, index) == 0)
        selection_allowed = 0;
    // The parent gets the point in its own coordinates: a press at 5,6 in a control at 10,20
    // arrives as 15,26.
    if (ForwardsMouse() && parent)
        parent->SendMessage(
            WM_LBUTTONDOWN, flags,
            MAKELPARAM(static_cast<WORD>(hit.pt.x + rect.left), static_cast<WORD>(hit.pt.y + rect.top)));
}

// Asking for a tip also shows the tab's help text, if it has one, in the main frame's status line.
// Without a tip the result is empty.
std::string CXinTabControl::ToolText(int32_t index) const {
    const char* help = XinTabDefHelpAt(def_, index);
    if (help)
        MainFrameStatusTextSet(help);
    const char* tip = XinTabDefTooltipAt(def_, index);
    return tip ? std::string(tip, strnlen(tip, kTabTipMax)) : std::string();
}

void CXinTabControl::OnToolText(NMTTDISPINFOA* info) {
    // The tooltip's tool id is the tab's index, not its tab id.
    const std::string tip = ToolText(static_cast<int32_t>(info->hdr.idFrom));
    info->lpszText = info->szText;
    std::memset(info->szText, 0, sizeof info->szText);
    // The cleared buffer supplies the terminator, as ToolText returns at most kTabTipMax
    // characters.
    std::memcpy(info->szText, tip.data(), tip.size());
}

void CXinTabControl::OnToolTextW(NMTTDISPINFOW* info) {
    const std::string tip = ToolText(static_cast<int32_t>(info->hdr.idFrom));
    info->lpszText = info->szText;
    std::memset(info->szText, 0, sizeof info->szText);
    // Each code page 1252 byte becomes exactly one wide character, so the length limit holds here
    // too.
    for (size_t i = 0; i < tip.size(); ++i)
        info->szText[i] = static_cast<WCHAR>(UnicodeFrom1252(static_cast<unsigned char>(tip[i])));
}

// The themed look: the pane, then every tab but the selected one, then the
// selected one over them, each through the host's tab painter.
void CXinTabControl::PaintThemed() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(GetSafeHwnd(), &ps);
    GetXIDC()->BeginWithDC(dc);
    const uint32_t position = def_ ? def_->position : 0;
    // Positions 0 to 3 give 0, 8, 16 and 24.
    const int32_t orientation = (position == 1 || position == 3 ? 8 : 0) | (position >= 2 ? 16 : 0);
    RECT client{};
    ::plat::GetClientRect(GetSafeHwnd(), &client);
    RECT display = client;
    AdjustRect(FALSE, &display);
    // The pane covers the client area except the tab strip, reaching slightly past the display
    // edge to meet the tabs: a display top of 24 starts it at 22.
    RECT pane = client;
    if (position == 1)
        pane.bottom = display.bottom + 3;
    else if (position == 2)
        pane.left = display.left - 1;
    else if (position == 3)
        pane.right = display.right + 3;
    else
        pane.top = display.top - 2;
    // Index -1 stands for the pane. XiRect is filled as top, left, bottom, right, unlike RECT.
    XinTabItemDraw(own_record_, -1, nullptr, XiRect{pane.top, pane.left, pane.bottom, pane.right},
                   orientation | 1);
    const int count = GetItemCount();
    if (count > 0) {
        TCHITTESTINFO hit;
        GetCursorPos(&hit.pt);
        ::plat::ScreenToClient(GetSafeHwnd(), &hit.pt);
        const int hot = HitTest(&hit);
        const int selected = GetCurSel();
        for (int i = 0; i < count; ++i) {
            if (i == selected)
                continue;
            RECT r{};
            GetItemRect(i, &r);
            if (position == 2)
                r.right += 1;
            // 4 marks the tab under the cursor and 32 a disabled one; a disabled tab under the
            // cursor in a bottom control gets 8 + 4 + 32 = 44.
            const int32_t flags = orientation | (i == hot ? 4 : 0) | (XinTabDefEnabledAt(def_, i) ? 0 : 32);
            DrawTab(i, r, flags);
        }
        RECT r{};
        if (selected >= 0 && GetItemRect(selected, &r)) {
            // The selected tab is grown by 2 on each side to overlap its neighbours, which is why
            // it is drawn last.
            InflateRect(&r, 2, 2);
            if (position == 0 || position > 3)
                r.bottom -= 1;
            DrawTab(selected, r, orientation | 2 | (XinTabDefEnabledAt(def_, selected) ? 0 : 32));
        }
    }
    GetXIDC()->End(false);
    EndPaint(GetSafeHwnd(), &ps);
}

void CXinTabControl::DrawTab(int index, const RECT& r, int32_t flags) {
    // A label longer than 127 characters is cut for drawing.
    char text[128] = {};
    TCITEM item;
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = static_cast<int>(sizeof text);
    GetItem(index, &item);
    XinTabItemDraw(own_record_, index, text, XiRect{r.top, r.left, r.bottom, r.right}, flags);
}

LRESULT CXinTabControl::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_ERASEBKGND:
        return OnErase(reinterpret_cast<HDC>(wparam));
    case WM_NOTIFY: {
        auto* head = reinterpret_cast<NMHDR*>(lparam);
        if (head && head->code == TTN_GETDISPINFOA) {
            OnToolText(reinterpret_cast<NMTTDISPINFOA*>(lparam));
            return 0;
        }
        if (head && head->code == TTN_GETDISPINFOW) {
            OnToolTextW(reinterpret_cast<NMTTDISPINFOW*>(lparam));
            return 0;
        }
        break;
    }
    case WM_PAINT: {
        // One guard for every tab control: a nested paint does nothing.
        static bool painting = false;
        if (painting)
            return 0;
        // Without themes the native control paints itself through the base class.
        if (!XinThemesAvailable())
            break;
        painting = true;
        PaintThemed();
        painting = false;
        return 0;
    }
    case WM_LBUTTONDOWN:
        // Runs before the base class, so selection_allowed is already decided when the native
        // control starts to change the selection.
        OnLeftDown(wparam, lparam);
        break;
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_KEYUP:
        // Keys and the focus go to the parent and never reach the native control, so the arrow
        // keys do not switch tabs here.
        if (parent) {
            parent->SetFocus();
            parent->SendMessage(message, wparam, lparam);
        }
        return 0;
    case WM_RBUTTONDOWN:
        if (ForwardsMouse() && parent)
            parent->SendMessage(WM_RBUTTONDOWN, wparam,
                                MAKELPARAM(static_cast<WORD>(GET_X_LPARAM(lparam) + rect.left),
                                           static_cast<WORD>(GET_Y_LPARAM(lparam) + rect.top)));
        break;
    default:
        break;
    }
    return CTabCtrl::WindowProc(message, wparam, lparam);
}

BOOL CXinTabControl::OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    if (message != WM_NOTIFY)
        return CTabCtrl::OnChildNotify(message, wparam, lparam, result);
    const auto* head = reinterpret_cast<const NMHDR*>(lparam);
    // Only the low 16 bits are compared; notification codes are small negative numbers stored
    // unsigned.
    if ((head->code & 0xFFFF) == kXinTcnSelChanging) {
        // Remembered now because by the time of the change notification GetCurSel already returns
        // the new tab.
        previous_selection = GetCurSel();
        *result = 0;
        return FALSE;
    }
    if ((head->code & 0xFFFF) == kXinTcnSelChange) {
        const int now = GetCurSel();
        RECT old{};
        if (previous_selection >= 0 && previous_selection != now && parent &&
            GetItemRect(previous_selection, &old)) {
            // The old tab was drawn 2 pixels beyond its item rectangle, so the same margin is
            // repainted, in the parent's coordinates.
            RECT r{old.left - 2 + rect.left, old.top - 2 + rect.top, old.right + 2 + rect.left,
                   old.bottom + 2 + rect.top};
            InvalidateRect(parent->GetSafeHwnd(), &r, TRUE);
        }
        *result = 1;
        return FALSE; // the parent's core still turns the change into an event
    }
    return CTabCtrl::OnChildNotify(message, wparam, lparam, result);
}

// Window calls -----------------------------------------------------------------

CXinTabControl* XinTabControlFind(XinWindow* window, int32_t id) {
    XinWCore* core = CoreOf(window);
    if (!core || id < 1)
        return nullptr;
    XinTabEntry* entry = core->tab_controls.Find(id);
    return entry ? entry->control : nullptr;
}

int32_t XinTabControlFill(XinWindow* window, XinTabControlDef* def) {
    CXinTabControl* control = def ? XinTabControlFind(window, def->id) : nullptr;
    if (!control)
        return 0;
    // The first bad or refused tab ends the fill with 0; tabs added before it stay in the control.
    for (int32_t i = 0; i < def->tab_count; ++i) {
        const XinTabDef* tab = def->tabs[i];
        if (!tab || tab->tab_id < 1 || !control->TabAdd(tab->text, tab->tab_id, tab->image))
            return 0;
    }
    // Selects the first enabled tab without raising an event; with none enabled the selection is
    // left as it is. The entries are known to be non-null, as the loop above returns on a null
    // one.
    for (int32_t i = 0; i < def->tab_count; ++i) {
        if (def->tabs[i]->enabled) {
            control->Select(def->tabs[i]->tab_id);
            break;
        }
    }
    return 1;
}

int32_t XinTabControlCreate(XinWindow* window, XinTabControlDef* def) {
    XinWCore* core = CoreOf(window);
    if (!def || !core || !core->tab_controls.Parent() || def->id < 1)
        return 0;
    XinTabRegistry& registry = core->tab_controls;
    auto* control = new CXinTabControl(registry.Parent(), def);
    if (!control->GetSafeHwnd()) {
        delete control;
        return 0;
    }
    // One font is made on first use and shared by all controls of the registry.
    if (!registry.font) {
        LOGFONT lf{};
        lf.lfHeight = -11;
        lf.lfWeight = 400;
        std::strcpy(lf.lfFaceName, "arial");
        registry.font = CreateFontIndirect(&lf);
    }
    control->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(registry.font), 0);
    XinTabEntry entry;
    entry.control = control;
    entry.id = def->id;
    // Must come before the fill, which finds the control by its id. If the fill then fails, 0 is
    // returned but the control stays registered.
    registry.Add(entry);
    return XinTabControlFill(window, def);
}

void XinTabControlDestroy(XinWindow* window, const int32_t* id) {
    XinWCore* core = CoreOf(window);
    if (core && id && *id >= 1)
        core->tab_controls.Remove(*id);
}

void XinTabControlClear(XinWindow* window, XinTabControlDef* def) {
    if (!def)
        return;
    // The id is read again after this call, so clearing the definition must leave it intact.
    XinTabControlDefClear(def);
    if (CXinTabControl* control = XinTabControlFind(window, def->id))
        control->TabDeleteAll();
}

void XinTabRemove(XinWindow* window, XinTabControlDef* def, int32_t tab_id) {
    // The native tab goes only if the definition gave one up, which keeps the indexes of both in
    // step.
    if (!XinTabControlDefRemove(def, tab_id))
        return;
    if (CXinTabControl* control = tab_id >= 1 ? XinTabControlFind(window, def->id) : nullptr)
        control->TabDelete(tab_id);
}

void XinTabControlShow(XinWindow* window, const int32_t* id, uint16_t show) {
    CXinTabControl* control = id ? XinTabControlFind(window, *id) : nullptr;
    if (!control)
        return;
    control->ShowWindow(show ? SW_SHOWNORMAL : SW_HIDE);
    // The whole window is redrawn, so what lies under a hidden control appears.
    InvalidateRect(window->native->GetSafeHwnd(), nullptr, TRUE);
}

bool XinTabControlPageRectGet(XinWindow* window, const int32_t* id, XiRect* out) {
    CXinTabControl* control = id ? XinTabControlFind(window, *id) : nullptr;
    RECT r{};
    if (!control || !control->PageRectGet(&r))
        return false;
    *out = XiRect{r.top, r.left, r.bottom, r.right};
    return true;
}

void XinTabControlRectSet(XinWindow* window, const int32_t* id, const XiRect& rect) {
    if (CXinTabControl* control = id ? XinTabControlFind(window, *id) : nullptr)
        control->RectSet(RECT{rect.left, rect.top, rect.right, rect.bottom});
}

int32_t XinTabControlCurrentGet(XinWindow* window, const int32_t* id) {
    XinWCore* core = CoreOf(window);
    if (!id || !core)
        return -1;
    // An id below 1 gives 0, whereas a missing window core, control or selection gives -1.
    if (*id < 1)
        return 0;
    CXinTabControl* control = XinTabControlFind(window, *id);
    return control ? control->CurrentGet() : -1;
}

int32_t XinTabControlSelect(XinWindow* window, const int32_t* id, int32_t tab_id) {
    XinWCore* core = CoreOf(window);
    CXinTabControl* control = id ? XinTabControlFind(window, *id) : nullptr;
    if (!core || !control || tab_id < 1 || !control->Select(tab_id))
        return 0;
    LRESULT result = 0;
    // Stands in for the notification that SetCurSel does not send. The function returns 0 on
    // success as well, so its result does not tell whether the tab was selected.
    core->XinWCoreOnTabNotify(*id, &result, false);
    return 0;
}
