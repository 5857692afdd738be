/*
 * Runs the modal sheet on which a frame's toolbars are ticked and refilled. DoModal holds the
 * toolbars in customising mode around the dialog's loop; OnInitDialog builds the tabs, the check
 * boxes and the command list from m_toolbars, and a tab change swaps the pages through ShowPage.
 * The list works on its own flat copy of the buttons: a press picks a row, mouse capture carries
 * the drag outside the list, and the release drops the button on the toolbar under the mouse.
 * Drops change a toolbar at once, while the check boxes reach m_toolbars only in OnOK.
 */
#include "platform/ui/toolbar_sheet.h"

#include <algorithm>
#include <utility>

#include "platform/ui/controls.h"
#include "platform/ui/mfc_frame.h"
#include "platform/window/window.h"

namespace plat {

namespace {

constexpr uintptr_t kSheetTemplate = 20538;
// Where the parts go, in dialog units: the tabs over most of the sheet, the
// pages inside the tabs' display area.
constexpr RECT kTabsRect{4, 4, 296, 153};
constexpr int kBoxLeft = 13, kBoxTop = 24, kBoxWidth = 150, kBoxHeight = 10, kBoxStep = 12;
constexpr RECT kListRect{10, 22, 290, 147};
constexpr int kWheelDelta = 120;

// Takes r in dialog units and returns pixels. MapDialogRect converts in place, so r is a copy and
// the constant rectangles stay as they are.
RECT InDialogUnits(HWND dialog, RECT r) {
    MapDialogRect(dialog, &r);
    return r;
}

} // namespace

// ---- the Commands page's list

SECToolBarCmdList::SECToolBarCmdList(HWND frame, std::vector<Entry> entries)
    : m_frame(frame), m_entries(std::move(entries)) {}

// Paint draws from m_entries and does not read this text. The style leaves out WS_VISIBLE: the
// list stays hidden until ShowPage shows it.
BOOL SECToolBarCmdList::Create(CWnd* parent, UINT id, const RECT& rect) {
    std::string listing;
    for (const Entry& e : m_entries)
        listing += (e.heading ? "" : "    ") + e.text + "\r\n";
    return CreateEx(0, CWnd::kDefaultClass, listing.c_str(), WS_CHILD | WS_BORDER, rect, parent, id);
}

// Rows scrolled off the top get negative coordinates: with m_top 3, row 5 spans y 44 to 66 and row
// 2 spans -22 to 0.
RECT SECToolBarCmdList::RowRect(int row) const {
    RECT client;
    ::plat::GetClientRect(m_hWnd, &client);
    const int top = (row - m_top) * kRowHeight;
    return RECT{0, top, client.right, top + kRowHeight};
}

int SECToolBarCmdList::RowAt(POINT client) const {
    // Division truncates toward zero, so without this test y -5 would count as the top row.
    if (client.y < 0)
        return -1;
    const int row = m_top + client.y / kRowHeight;
    return row < GetRowCount() ? row : -1;
}

void SECToolBarCmdList::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT client;
    ::plat::GetClientRect(m_hWnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    // The text uses the sheet's font, asked of the parent at each paint; the list keeps none of
    // its own.
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(GetParent()->SendMessage(WM_GETFONT, 0, 0)));
    HDC images = CreateCompatibleDC(dc);
    for (int row = m_top; row < GetRowCount(); ++row) {
        const Entry& e = m_entries[static_cast<size_t>(row)];
        RECT r = RowRect(row);
        if (r.top >= client.bottom)
            break;
        RECT text = r;
        if (e.heading) {
            text.left += 4;
        } else {
            // The button as a toolbar shows it, then its text.
            RECT face{r.left + 16, r.top + 1, r.left + 16 + kRowHeight - 2, r.bottom - 1};
            DrawBarEdge(dc, face, true);
            if (e.image != nullptr) {
                HGDIOBJ old = SelectObject(images, e.image);
                // The face is 20 by 20 pixels (22 less 2 each way), which leaves 16 by 16 for the
                // image inside its edge. A larger bitmap is cut off, not scaled.
                BitBlt(dc, face.left + 2, face.top + 2, face.right - face.left - 4,
                       face.bottom - face.top - 4, images, 0, 0, SRCCOPY);
                // A bitmap can be selected into only one device context at a time, so it is taken
                // out again for others that draw with the same handle.
                SelectObject(images, old);
            }
            text.left = face.right + 6;
        }
        DrawText(dc, e.text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    DeleteDC(images);
    SelectObject(dc, oldFont);
    EndPaint(m_hWnd, &ps);
}

// The row must be a button's: WM_LBUTTONDOWN does not let a heading into m_dragged.
void SECToolBarCmdList::Drop(int row, POINT screen) {
    const Entry& e = m_entries[static_cast<size_t>(row)];
    SECCustomToolBar* target = SECCustomToolBar::FromScreenPoint(m_frame, screen);
    if (target == nullptr)
        return;
    POINT at = screen;
    ScreenToClient(target->GetSafeHwnd(), &at);
    // DropIndex gets the point in the toolbar's client coordinates, hence the conversion above.
    target->InsertButton(target->DropIndex(at), e.command, e.style, e.image, e.pressed);
    target->RecalcLayout();
}

LRESULT SECToolBarCmdList::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    // Meant for the button messages. The wheel's lparam holds screen coordinates, and its case
    // does not use this point.
    const POINT client{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_LBUTTONDOWN: {
        const int row = RowAt(client);
        // A press on a heading or below the last row starts no drag.
        m_dragged = row >= 0 && !m_entries[static_cast<size_t>(row)].heading ? row : -1;
        if (m_dragged >= 0)
            SetCapture(m_hWnd);
        return 0;
    }
    case WM_LBUTTONUP: {
        // The row is taken out before ReleaseCapture, which sends WM_CAPTURECHANGED and so sets
        // m_dragged to -1; read afterwards, it would be lost.
        const int row = std::exchange(m_dragged, -1);
        if (GetCapture() == m_hWnd)
            ReleaseCapture();
        if (row < 0)
            return 0;
        POINT screen = client;
        ClientToScreen(m_hWnd, &screen);
        Drop(row, screen);
        return 0;
    }
    // Losing the capture to another window cancels the drag.
    case WM_CAPTURECHANGED:
        m_dragged = -1;
        return 0;
    case WM_MOUSEWHEEL: {
        // The cast to short keeps the sign. A delta of 120 (wheel up) gives -1, one row back; -240
        // gives 2 rows forward. Turns of less than 120 give 0 and are not added up.
        const int steps = -static_cast<short>(HIWORD(wparam)) / kWheelDelta;
        // The last row may scroll up to the top of the list. The inner max keeps the upper bound
        // at 0 when there are no rows.
        m_top = std::clamp(m_top + steps, 0, std::max(GetRowCount() - 1, 0));
        Invalidate();
        return 0;
    }
    default:
        return CWnd::WindowProc(message, wparam, lparam);
    }
}

// ---- the sheet

SECToolBarSheet::SECToolBarSheet(CWnd* owner, std::vector<Toolbar> toolbars)
    : CDialog(MAKEINTRESOURCE(kSheetTemplate), owner), m_toolbars(std::move(toolbars)), m_owner(owner) {}

// m_list is still null if OnInitDialog never ran; deleting null does nothing.
SECToolBarSheet::~SECToolBarSheet() {
    delete m_list;
}

LRESULT SECToolBarSheet::DoModal() {
    // The sheet disables its frame, all but the toolbars, which take the
    // drags while it runs.
    std::vector<HWND> toolbars;
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_owner))
        for (CControlBar* bar : frame->m_listControlBars)
            if (dynamic_cast<SECCustomToolBar*>(bar))
                toolbars.push_back(bar->GetSafeHwnd());
    // The handles are collected once, so the loop after the dialog resets the same windows,
    // whatever the frame's bar list holds by then.
    for (HWND toolbar : toolbars)
        SetInputWhileDisabled(toolbar, true);
    SECCustomToolBar::SetCustomizing(true);
    const LRESULT result = CDialog::DoModal();
    SECCustomToolBar::SetCustomizing(false);
    for (HWND toolbar : toolbars)
        SetInputWhileDisabled(toolbar, false);
    return result;
}

BOOL SECToolBarSheet::OnInitDialog() {
    const auto font = static_cast<WPARAM>(SendMessage(WM_GETFONT, 0, 0));
    m_tabs.Create(WS_VISIBLE | WS_TABSTOP, InDialogUnits(m_hWnd, kTabsRect), this, kTabs);
    m_tabs.SendMessage(WM_SETFONT, font, 0);
    m_tabs.InsertItem(kToolbarsPage, "Toolbars");
    m_tabs.InsertItem(kCommandsPage, "Commands");
    m_tabs.SetCurSel(kToolbarsPage);
    std::vector<SECToolBarCmdList::Entry> entries;
    for (size_t i = 0; i < m_toolbars.size(); ++i) {
        const Toolbar& t = m_toolbars[i];
        // Box 2, for example, has its top at 24 + 2 * 12 = 48 dialog units and the id 3002.
        const int top = kBoxTop + static_cast<int>(i) * kBoxStep;
        const RECT r = InDialogUnits(m_hWnd, RECT{kBoxLeft, top, kBoxLeft + kBoxWidth, top + kBoxHeight});
        const auto id = static_cast<uintptr_t>(kFirstToolbarBox + static_cast<int>(i));
        HWND box = CreateWindowEx(
            0, kButtonClass, t.name.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, r.left,
            r.top, r.right - r.left, r.bottom - r.top, m_hWnd, reinterpret_cast<HMENU>(id), nullptr, nullptr);
        ::plat::SendMessage(box, WM_SETFONT, font, 0);
        ::plat::SendMessage(box, BM_SETCHECK, t.shown ? BST_CHECKED : 0, 0);
        // The heading goes in ahead of its buttons; this order alone ties a button to its toolbar
        // in the list.
        entries.push_back({t.name, true});
        for (const Button& b : t.buttons)
            entries.push_back({b.text, false, b.command, b.style, b.image, b.pressed});
    }
    m_list = new SECToolBarCmdList(m_owner ? m_owner->GetSafeHwnd() : nullptr, std::move(entries));
    m_list->Create(this, kCommandList, InDialogUnits(m_hWnd, kListRect));
    // The pages lie over the tabs' pane: they come first when drawn.
    ::plat::SetWindowPos(m_tabs.GetSafeHwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Comes after the boxes and the list are made, since it acts on their windows.
    ShowPage(kToolbarsPage);
    CenterWindow();
    return TRUE;
}

void SECToolBarSheet::ShowPage(int page) {
    for (size_t i = 0; i < m_toolbars.size(); ++i)
        ::plat::ShowWindow(GetDlgItemHwnd(kFirstToolbarBox + static_cast<int>(i)),
                           page == kToolbarsPage ? SW_SHOW : SW_HIDE);
    if (m_list)
        m_list->ShowWindow(page == kCommandsPage ? SW_SHOW : SW_HIDE);
}

// The boxes are read before CDialog::OnOK ends the dialog, while their windows still exist.
void SECToolBarSheet::OnOK() {
    for (size_t i = 0; i < m_toolbars.size(); ++i) {
        HWND box = GetDlgItemHwnd(kFirstToolbarBox + static_cast<int>(i));
        m_toolbars[i].shown = ::plat::SendMessage(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    CDialog::OnOK();
}

LRESULT SECToolBarSheet::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NOTIFY && lparam != 0) {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header->idFrom == static_cast<uintptr_t>(kTabs) && header->code == TCN_SELCHANGE) {
            // TCN_SELCHANGE comes after the selection has changed, so GetCurSel already names the
            // new page.
            ShowPage(m_tabs.GetCurSel());
            return 0;
        }
    }
    return CDialog::WindowProc(message, wparam, lparam);
}

} // namespace plat
