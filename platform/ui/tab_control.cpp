/*
 * Implements a tab strip on any of the four sides of a pane. TabProc sorts the messages and works
 * on a TabState per window. Changes to tabs, font, images or sizes go through Layout, which places
 * the tabs, renews the tool tips' areas and cuts the display area out of the window's surface;
 * painting and hit tests then use the stored rectangles. A choice by mouse, by key or through
 * TCM_SETCURFOCUS asks the parent first and tells it afterwards, while TCM_SETCURSEL changes the
 * selection silently.
 */
#include "platform/ui/tab_control.h"

#include <QRegion>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/controls_private.h"
#include "platform/window/cursor.h"
#include "platform/window/message_queue.h"
#include "platform/window/qt_surface.h"
#include "platform/window/window_system.h"

namespace plat {
namespace detail {
namespace {

constexpr int kMargin = 2;    // before the first tab along the strip
constexpr int kPaneInset = 4; // between the pane's outer edge and the display area
constexpr int kImageGap = 3;  // between a tab's image and its text

// An image of -1 means none. The control only stores param and hands it back on request.
struct Item {
    std::string text;
    int image = -1;
    LPARAM param = 0;
    RECT rect; // client coordinates, set by the layout
};

// A tab control's tabs, selection and layout.
struct TabState {
    std::vector<Item> items;
    // Either -1 for no selection or a valid index: DrawTab uses it to reach into items without a
    // check.
    int cursel = -1;
    int focus = -1;
    HIMAGELIST images = nullptr; // not owned
    HFONT font = nullptr;        // WM_SETFONT; not owned
    // Present only if the window had TCS_TOOLTIPS when it was created and the tip window could be
    // made.
    std::unique_ptr<CToolTipCtrl> tips;
    size_t tool_count = 0; // tools registered with tips: ids 0 to tool_count - 1
    int rows = 1;
    int thickness = 0; // of one row of tabs
    // A component that is not above zero leaves that measure to the font, the images and the
    // padding.
    SIZE fixed{0, 0};  // TCM_SETITEMSIZE
    int pad_x = 6, pad_y = 3;
};

std::map<HWND, TabState>& Tabs() {
    // Never destroyed: what it holds may be used until the process ends.
    static auto* tabs = new std::map<HWND, TabState>;
    return *tabs;
}

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
}

// Which side the tabs are on.
enum class Side { kTop, kBottom, kLeft, kRight };

// TCS_RIGHT counts only together with TCS_VERTICAL; without that bit TCS_BOTTOM decides, and a
// style with none of them puts the tabs on top.
Side SideOf(DWORD style) {
    if (style & TCS_VERTICAL) {
        return (style & TCS_RIGHT) ? Side::kRight : Side::kLeft;
    }
    return (style & TCS_BOTTOM) ? Side::kBottom : Side::kTop;
}

bool IsVertical(Side side) {
    return side == Side::kLeft || side == Side::kRight;
}

// A missing list, or one whose size cannot be read, counts as 0 by 0, which leaves the layout to
// the text.
SIZE ImageSize(const TabState& s) {
    int cx = 0, cy = 0;
    if (s.images == nullptr || !ImageList_GetIconSize(s.images, &cx, &cy)) {
        return SIZE{0, 0};
    }
    return SIZE{cx, cy};
}

// The length of a tab along the strip.
int TabLength(HDC dc, const TabState& s, const Item& item) {
    // A fixed width overrides the content. Otherwise, with padding 6, text 40 wide and an image 16
    // wide, the tab takes 2 * 6 + 40 + 16 + 3 = 71 pixels. The text is measured in the font
    // selected in dc, so the caller has to select the control's font first.
    if (s.fixed.cx > 0) {
        return s.fixed.cx;
    }
    SIZE text{0, 0};
    GetTextExtentPoint32(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text);
    int image = item.image >= 0 ? ImageSize(s).cx + kImageGap : 0;
    return 2 * s.pad_x + text.cx + image;
}

// A rectangle given along and across the strip, turned to the side's
// client coordinates (across 0 is the control's edge on the tabs' side).
RECT Place(Side side, const RECT& client, int along0, int along1, int across0, int across1) {
    switch (side) {
    case Side::kTop:
        return RECT{along0, across0, along1, across1};
    // Across runs inward from the far edge here, so its two ends change places to keep the top
    // above the bottom. In a client area 100 high, a first row from 0 to 20 lands at 80 to 100 and
    // a second row from 20 to 40 at 60 to 80. The right side does the same with the width.
    case Side::kBottom:
        return RECT{along0, client.bottom - across1, along1, client.bottom - across0};
    case Side::kLeft:
        return RECT{across0, along0, across1, along1};
    default:
        return RECT{client.right - across1, along0, client.right - across0, along1};
    }
}

void UpdateTools(HWND hwnd, TabState& s) {
    if (!s.tips) {
        return;
    }
    // The loop runs to the old count, because the items have already changed by now. After one of
    // three tabs is deleted, ids 0 to 2 must go although only two come back.
    for (size_t i = 0; i < s.tool_count; ++i) {
        TOOLINFO info;
        info.hwnd = hwnd;
        info.uId = i;
        s.tips->SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
    }
    s.tool_count = s.items.size();
    for (size_t i = 0; i < s.items.size(); ++i) {
        TOOLINFO info;
        info.hwnd = hwnd;
        info.uId = i;
        info.rect = s.items[i].rect;
        // The tip has no text of its own and asks for it when needed. TabProc passes that request
        // on to the parent, and the tool's id is the tab's index.
        info.lpszText = LPSTR_TEXTCALLBACK;
        s.tips->SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info));
    }
}

RECT PaneRect(HWND hwnd, const TabState& s);
void UpdateHole(HWND hwnd, const TabState& s);

// Computes the rectangles, the row count and the thickness that the other functions read. The
// tools and the hole come last because they depend on these results. It does not redraw; Changed
// adds that.
void Layout(HWND hwnd, TabState& s) {
    RECT client;
    GetClientRect(hwnd, &client);
    DWORD style = StyleOf(hwnd);
    Side side = SideOf(style);
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, ControlFont(s.font));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    // The taller of text and image sets the thickness: a font 13 high, images 16 high and padding
    // 3 give 16 + 2 * 3 = 22.
    s.thickness = s.fixed.cy > 0 ? s.fixed.cy : std::max<int>(tm.tmHeight, ImageSize(s).cy) + 2 * s.pad_y;
    int length = (IsVertical(side) ? client.bottom : client.right) - kMargin;
    int along = kMargin, row = 0;
    for (Item& item : s.items) {
        int len = TabLength(dc, s, item);
        // A tab that would cross the end starts a new row. In a strip 200 long the limit is 198,
        // so of three tabs 70 long the first two take 2 to 72 and 72 to 142, and the third, which
        // would reach 212, moves to row 1. The test against kMargin keeps a tab longer than the
        // strip from leaving an empty row before it. Without TCS_MULTILINE the tabs simply run on
        // past the edge.
        if ((style & TCS_MULTILINE) && along > kMargin && along + len > length) {
            ++row;
            along = kMargin;
        }
        // Row 0 lies at the control's outer edge and later rows follow toward the pane. Selecting
        // a tab does not reorder the rows.
        item.rect = Place(side, client, along, along + len, row * s.thickness, (row + 1) * s.thickness);
        along += len;
    }
    // An empty control still keeps the room of one row, so its display area does not jump when the
    // first tab arrives.
    s.rows = s.items.empty() ? 1 : row + 1;
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    UpdateTools(hwnd, s);
    UpdateHole(hwnd, s);
}

RECT PaneRect(HWND hwnd, const TabState& s) {
    RECT r;
    GetClientRect(hwnd, &r);
    int strip = s.rows * s.thickness;
    // The limits keep the rectangle from turning inside out when the strip is thicker than the
    // control; the pane is then empty.
    switch (SideOf(StyleOf(hwnd))) {
    case Side::kTop:
        r.top = std::min(r.bottom, r.top + strip);
        break;
    case Side::kBottom:
        r.bottom = std::max(r.top, r.bottom - strip);
        break;
    case Side::kLeft:
        r.left = std::min(r.right, r.left + strip);
        break;
    case Side::kRight:
        r.right = std::max(r.left, r.right - strip);
        break;
    }
    return r;
}

// TCM_ADJUSTRECT: a window rectangle to its display area, or back.
void AdjustRect(HWND hwnd, const TabState& s, bool larger, RECT* r) {
    int strip = s.rows * s.thickness;
    // The sign makes the two directions exact inverses. With tabs on top in one row of 22, the top
    // inset is 26 and the others are 4, so 0,0,200,100 becomes 4,26,196,96, and larger leads back.
    // The row count is that of the last layout, so a rectangle of another size is adjusted as if
    // its tabs wrapped the same way.
    int d = larger ? -1 : 1;
    RECT insets{kPaneInset, kPaneInset, kPaneInset, kPaneInset};
    switch (SideOf(StyleOf(hwnd))) {
    case Side::kTop:
        insets.top += strip;
        break;
    case Side::kBottom:
        insets.bottom += strip;
        break;
    case Side::kLeft:
        insets.left += strip;
        break;
    case Side::kRight:
        insets.right += strip;
        break;
    }
    r->left += d * insets.left;
    r->top += d * insets.top;
    r->right -= d * insets.right;
    r->bottom -= d * insets.bottom;
}

RECT DisplayRect(HWND hwnd, const TabState& s) {
    RECT r;
    GetClientRect(hwnd, &r);
    AdjustRect(hwnd, s, false, &r);
    // A control too small for the insets yields a zero rectangle instead of an inverted one, which
    // UpdateHole takes as no hole.
    if (r.right <= r.left || r.bottom <= r.top) {
        return RECT{};
    }
    return r;
}

// The display area is a hole in the control's surface: the parent's own
// pixels (the page it paints there) show through it, and its clicks reach
// the parent.
void UpdateHole(HWND hwnd, const TabState& s) {
    WindowData* w = Find(hwnd);
    if (w == nullptr || w->surface == nullptr) {
        return;
    }
    RECT d = DisplayRect(hwnd, s);
    Margins m = MarginsOf(*w);
    // The mask is in window coordinates with the origin at the window's corner, whereas the
    // display area is in client coordinates; the margins added below shift the hole from one to
    // the other.
    QRect whole(0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
    if (IsRectEmpty(&d)) {
        // A mask from an earlier, larger size would still cut into the surface, so it is removed.
        w->surface->clearMask();
        return;
    }
    QRect hole(d.left + m.left, d.top + m.top, d.right - d.left, d.bottom - d.top);
    w->surface->setMask(QRegion(whole).subtracted(QRegion(hole)));
}

int HitTest(const TabState& s, POINT pt, UINT* flags) {
    // Tests the rectangles of the layout, not the enlarged one a selected tab is drawn with, so
    // its extra two pixels count for what lies beneath. PtInRect leaves out the right and bottom
    // edges, so a point on the border of two neighbours belongs to one of them.
    for (size_t i = 0; i < s.items.size(); ++i) {
        if (PtInRect(&s.items[i].rect, pt)) {
            if (flags) {
                *flags = TCHT_ONITEM;
            }
            return static_cast<int>(i);
        }
    }
    if (flags) {
        *flags = TCHT_NOWHERE;
    }
    return -1;
}

// The raised edges of one tab, open on the side of the pane.
void DrawTab(HDC dc, HWND hwnd, const TabState& s, int index, Side side) {
    const Item& item = s.items[static_cast<size_t>(index)];
    RECT r = item.rect;
    bool selected = index == s.cursel;
    if (selected) {
        // The selected tab grows by two pixels on each side and so covers the edges of its
        // neighbours and of the pane.
        InflateRect(&r, 2, 2);
    }
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // The edge on the pane's side lies beyond the tab, so the tab stays open.
    RECT edge = r;
    switch (side) {
    case Side::kTop:
        edge.bottom += 2;
        break;
    case Side::kBottom:
        edge.top -= 2;
        break;
    case Side::kLeft:
        edge.right += 2;
        break;
    case Side::kRight:
        edge.left -= 2;
        break;
    }
    // Clipping to the tab cuts off the edge that was moved out on the pane's side. The clip is
    // lifted again before the content is drawn, and the region can be deleted because
    // SelectClipRgn works with a copy.
    HRGN clip = CreateRectRgnIndirect(&r);
    SelectClipRgn(dc, clip);
    DrawButtonEdge(dc, edge, false);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    RECT content = r;
    InflateRect(&content, -2, -2);
    if (item.image >= 0 && s.images) {
        SIZE is = ImageSize(s);
        int y = content.top + (content.bottom - content.top - is.cy) / 2;
        // The content already starts 2 pixels inside the tab, hence pad_x - 2: with padding 6 the
        // image begins 6 pixels from the drawn tab's edge, and after an image 16 wide the text
        // begins at 6 + 16 + 3 = 25.
        ImageList_Draw(s.images, item.image, dc, content.left + s.pad_x - 2, y, ILD_TRANSPARENT);
        content.left += s.pad_x - 2 + is.cx + kImageGap;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawText(dc, item.text.c_str(), -1, &content,
             (item.image >= 0 ? DT_LEFT : DT_CENTER) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // After an image, content starts at the text, so the focus rectangle leaves the image out.
    if (selected && GetFocus() == hwnd) {
        InflateRect(&content, 1, -1);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
        DrawFocusRect(dc, &content);
    }
}

void Paint(HDC dc, HWND hwnd, TabState& s) {
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    DrawButtonEdge(dc, PaneRect(hwnd, s), false);
    Side side = SideOf(StyleOf(hwnd));
    HGDIOBJ old = SelectObject(dc, ControlFont(s.font));
    // The pane's edge comes first, then the other tabs, and the selected one last: drawn earlier,
    // its enlarged rectangle would be painted over by its neighbours.
    for (size_t i = 0; i < s.items.size(); ++i) {
        if (static_cast<int>(i) != s.cursel) {
            DrawTab(dc, hwnd, s, static_cast<int>(i), side);
        }
    }
    if (s.cursel >= 0) {
        DrawTab(dc, hwnd, s, s.cursel, side);
    }
    SelectObject(dc, old);
}

// For changes that can move or resize tabs. A new selection alone leaves every rectangle as it was
// and needs only the redraw.
void Changed(HWND hwnd, TabState& s) {
    Layout(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT Notify(HWND hwnd, UINT code) {
    // The header can live on the stack because SendMessage returns only after the parent has
    // handled it. The parent's answer is passed back.
    NMHDR nm{hwnd, static_cast<uintptr_t>(GetDlgCtrlID(hwnd)), code};
    return SendMessage(GetParent(hwnd), WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// A change the user asks for: the parent may refuse it.
void SelectByUser(HWND hwnd, int index) {
    TabState& s = Tabs()[hwnd];
    // Takes in the -1 of a click beside the tabs and the steps of Keys past either end; choosing
    // the current tab again sends nothing.
    if (index < 0 || index >= static_cast<int>(s.items.size()) || index == s.cursel) {
        return;
    }
    // A nonzero answer refuses the change. The handler may also have destroyed this window, and
    // the IsWindow test has to come before the next lookup, which would otherwise create a fresh
    // entry for a dead window.
    if (Notify(hwnd, TCN_SELCHANGING) != 0 || !IsWindow(hwnd)) {
        return;
    }
    // The state is looked up and the index checked again, since the parent may have removed tabs
    // while it was asked.
    TabState& now = Tabs()[hwnd];
    if (index >= static_cast<int>(now.items.size())) {
        return;
    }
    now.cursel = now.focus = index;
    InvalidateRect(hwnd, nullptr, TRUE);
    // Sent once the new index is stored, so a parent that asks for the selection in its handler
    // gets the new tab.
    Notify(hwnd, TCN_SELCHANGE);
}

void CopyItemOut(const Item& item, TCITEM* out) {
    if (out->mask & TCIF_TEXT && out->pszText && out->cchTextMax > 0) {
        // Leaves room for the terminating zero: a buffer of 8 receives the first 7 characters of
        // an 8-character text. A buffer size of zero or less copies nothing.
        size_t n = std::min(item.text.size(), static_cast<size_t>(out->cchTextMax - 1));
        std::memcpy(out->pszText, item.text.data(), n);
        out->pszText[n] = '\0';
    }
    if (out->mask & TCIF_IMAGE) {
        out->iImage = item.image;
    }
    if (out->mask & TCIF_PARAM) {
        out->lParam = item.param;
    }
}

// Fields outside the mask keep their values, so a new tab retains its defaults and TCM_SETITEMA
// changes just what is named. The text is copied, and a null pointer makes it empty.
void CopyItemIn(const TCITEM& in, Item* item) {
    if (in.mask & TCIF_TEXT) {
        item->text = in.pszText ? in.pszText : "";
    }
    if (in.mask & TCIF_IMAGE) {
        item->image = in.iImage;
    }
    if (in.mask & TCIF_PARAM) {
        item->param = in.lParam;
    }
}

LRESULT Insert(HWND hwnd, TabState& s, WPARAM wparam, const TCITEM* in) {
    if (in == nullptr) {
        return -1;
    }
    // Positions outside the range go to the nearest end: with three tabs, 99 becomes 3 and -1
    // becomes 0.
    int index = std::clamp(static_cast<int>(wparam), 0, static_cast<int>(s.items.size()));
    Item item;
    CopyItemIn(*in, &item);
    s.items.insert(s.items.begin() + index, item);
    // Keeps the same tab selected: with tab 1 selected, an insertion at 1 pushes it to 2.
    if (s.cursel >= index) {
        ++s.cursel;
    }
    Changed(hwnd, s);
    return index;
}

LRESULT Delete(HWND hwnd, TabState& s, WPARAM wparam) {
    int index = static_cast<int>(wparam);
    if (index < 0 || index >= static_cast<int>(s.items.size())) {
        return FALSE;
    }
    s.items.erase(s.items.begin() + index);
    // Deleting the selected tab leaves no selection and does not notify the parent. A tab behind
    // the deleted one moves down with its index: with 3 selected, deleting 1 makes it 2.
    s.cursel = s.cursel == index ? -1 : s.cursel > index ? s.cursel - 1 : s.cursel;
    s.focus = s.focus == index ? -1 : s.focus > index ? s.focus - 1 : s.focus;
    Changed(hwnd, s);
    return TRUE;
}

// The index is unsigned, so a negative one arrives as a huge number and yields null as well. The
// pointer holds only until the next insertion or deletion.
Item* ItemAt(TabState& s, WPARAM index) {
    return index < s.items.size() ? &s.items[index] : nullptr;
}

LRESULT ItemMessage(HWND hwnd, TabState& s, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case TCM_INSERTITEMA:
        return Insert(hwnd, s, wparam, reinterpret_cast<const TCITEM*>(lparam));
    case TCM_DELETEITEM:
        return Delete(hwnd, s, wparam);
    case TCM_DELETEALLITEMS:
        s.items.clear();
        s.cursel = s.focus = -1;
        Changed(hwnd, s);
        return TRUE;
    case TCM_GETITEMA: {
        Item* item = ItemAt(s, wparam);
        if (item == nullptr || lparam == 0) {
            return FALSE;
        }
        CopyItemOut(*item, reinterpret_cast<TCITEM*>(lparam));
        return TRUE;
    }
    case TCM_SETITEMA: {
        Item* item = ItemAt(s, wparam);
        if (item == nullptr || lparam == 0) {
            return FALSE;
        }
        CopyItemIn(*reinterpret_cast<const TCITEM*>(lparam), item);
        Changed(hwnd, s);
        return TRUE;
    }
    case TCM_GETITEMRECT: {
        Item* item = ItemAt(s, wparam);
        if (item == nullptr || lparam == 0) {
            return FALSE;
        }
        *reinterpret_cast<RECT*>(lparam) = item->rect;
        return TRUE;
    }
    default:
        return 0;
    }
}

LRESULT SelectionMessage(HWND hwnd, TabState& s, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case TCM_GETCURSEL:
        return s.cursel;
    case TCM_SETCURSEL: {
        int old = s.cursel;
        // The answer -1 stands both for a refused index and for no earlier selection. As -1 itself
        // is out of range here, this message cannot clear the selection.
        if (wparam >= s.items.size()) {
            return -1;
        }
        s.cursel = s.focus = static_cast<int>(wparam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case TCM_GETCURFOCUS:
        return s.focus;
    case TCM_SETCURFOCUS:
        if (wparam < s.items.size()) {
            // Unlike TCM_SETCURSEL this goes the user's way, so the parent is notified and can
            // refuse.
            SelectByUser(hwnd, static_cast<int>(wparam));
        }
        return 0;
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lparam);
        return info ? HitTest(s, info->pt, &info->flags) : -1;
    }
    default:
        return 0;
    }
}

void RelayToTips(HWND hwnd, TabState& s, UINT message, WPARAM wparam, LPARAM lparam) {
    if (s.tips) {
        MSG msg{hwnd, message, wparam, lparam, GetTickCount(), {}};
        s.tips->RelayEvent(&msg);
    }
}

void Create(HWND hwnd, TabState& s) {
    // The style is read once, at creation; setting the bit later brings no tips. If the tip window
    // cannot be made, the control goes on without it.
    if (StyleOf(hwnd) & TCS_TOOLTIPS) {
        s.tips = std::make_unique<CToolTipCtrl>();
        if (!s.tips->Create(hwnd)) {
            s.tips.reset();
        }
    }
    // Sets the thickness even with no tabs yet, so TCM_ADJUSTRECT answers properly from the start.
    Layout(hwnd, s);
}

LRESULT Keys(HWND hwnd, TabState& s, WPARAM key) {
    bool vertical = IsVertical(SideOf(StyleOf(hwnd)));
    int step = 0;
    // Only the arrows that run along the strip count. There is no wrapping: at tab 0 a step back
    // gives -1, which SelectByUser ignores. With nothing selected the keys do nothing.
    if (key == static_cast<WPARAM>(vertical ? VK_UP : VK_LEFT)) {
        step = -1;
    } else if (key == static_cast<WPARAM>(vertical ? VK_DOWN : VK_RIGHT)) {
        step = 1;
    }
    if (step != 0 && s.cursel >= 0) {
        SelectByUser(hwnd, s.cursel + step);
    }
    return 0;
}

// The tab control's own messages after the item ones.
LRESULT ControlMessage(HWND hwnd, TabState& s, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case TCM_GETITEMCOUNT:
        return static_cast<LRESULT>(s.items.size());
    case TCM_GETCURSEL:
    case TCM_SETCURSEL:
    case TCM_GETCURFOCUS:
    case TCM_SETCURFOCUS:
    case TCM_HITTEST:
        return SelectionMessage(hwnd, s, message, wparam, lparam);
    case TCM_ADJUSTRECT:
        if (lparam) {
            AdjustRect(hwnd, s, wparam != 0, reinterpret_cast<RECT*>(lparam));
        }
        return 0;
    case TCM_GETROWCOUNT:
        return s.rows;
    case TCM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(s.images);
    case TCM_SETIMAGELIST: {
        // The list is only borrowed, so the previous one goes back to the caller, who still has to
        // release it.
        HIMAGELIST old = s.images;
        s.images = reinterpret_cast<HIMAGELIST>(lparam);
        Changed(hwnd, s);
        return reinterpret_cast<LRESULT>(old);
    }
    case TCM_SETITEMSIZE: {
        // The old size is packed before it is overwritten, with the width in the low word and the
        // height in the high word.
        LRESULT old = MAKELPARAM(static_cast<WORD>(s.fixed.cx), static_cast<WORD>(s.fixed.cy));
        s.fixed = SIZE{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        Changed(hwnd, s);
        return old;
    }
    case TCM_SETPADDING:
        s.pad_x = GET_X_LPARAM(lparam);
        s.pad_y = GET_Y_LPARAM(lparam);
        Changed(hwnd, s);
        return 0;
    case TCM_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(s.tips ? s.tips->m_hWnd : nullptr);
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

LRESULT TabProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Stays valid while other tab controls come and go, since map entries do not move. After
    // SelectByUser has run the parent's handlers the entry may be gone, so the cases that call it
    // return without using s again.
    TabState& s = Tabs()[hwnd];
    // The item messages lie inside the wider range tested next, so they must be picked out first.
    if (message >= TCM_GETITEMA && message <= TCM_GETITEMRECT) {
        return ItemMessage(hwnd, s, message, wparam, lparam);
    }
    if (message >= TCM_FIRST && message <= TCM_SETCURFOCUS) {
        return ControlMessage(hwnd, s, message, wparam, lparam);
    }
    switch (message) {
    case WM_CREATE:
        Create(hwnd, s);
        return 0;
    case WM_SIZE:
        // A new size can change where the rows break, and tabs on the bottom or right are placed
        // from the far edge.
        Layout(hwnd, s);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(dc, hwnd, s);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wparam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    case WM_LBUTTONDOWN:
    // The class asks for double clicks, so the second of two quick presses comes as this message;
    // it must select just as a single press does.
    case WM_LBUTTONDBLCLK: {
        RelayToTips(hwnd, s, message, wparam, lparam);
        if (StyleOf(hwnd) & TCS_FOCUSONBUTTONDOWN) {
            SetFocus(hwnd);
        }
        SelectByUser(hwnd, HitTest(s, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, nullptr));
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
        RelayToTips(hwnd, s, message, wparam, lparam);
        return 0;
    case WM_KEYDOWN:
        return Keys(hwnd, s, wparam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The focus rectangle is drawn only while this window has the focus, so gaining or losing
        // it calls for a redraw.
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_NOTIFY:
        // The tool tips' requests go on to the parent.
        if (s.tips && lparam && reinterpret_cast<const NMHDR*>(lparam)->hwndFrom == s.tips->m_hWnd) {
            return SendMessage(GetParent(hwnd), WM_NOTIFY, wparam, lparam);
        }
        return 0;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wparam);
        // The font decides the size of the tabs, so the layout is renewed and redrawn whatever the
        // redraw flag in lparam says.
        Changed(hwnd, s);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_NCDESTROY:
        if (s.tips) {
            // The tip window goes while its object still exists; the erase below frees that object
            // with the rest of the state, and s must not be used after it.
            s.tips->DestroyWindow();
        }
        Tabs().erase(hwnd);
        return DefWindowProc(hwnd, message, wparam, lparam);
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

void RegisterTabControlClass() {
    RegisterControlClass(kTabControlClass, TabProc, CS_DBLCLKS, IDC_ARROW);
}

} // namespace detail

PLAT_IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, kTabControlClass, nullptr, style | WS_CHILD, rect, parent, id);
}

int CTabCtrl::InsertItem(int index, const char* text, int image) {
    TCITEM item;
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    // The cast is only there to fit the structure: insertion reads the text and copies it, so the
    // caller's string is neither changed nor kept. The tab's param is not in the mask and stays 0.
    item.pszText = const_cast<char*>(text);
    item.iImage = image;
    return InsertItem(item, index);
}

} // namespace plat
