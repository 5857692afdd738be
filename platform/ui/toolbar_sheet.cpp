#include "platform/ui/toolbar_sheet.h"

#include <utility>

#include "platform/ui/controls.h"
#include "platform/window/window.h"

namespace plat {

namespace {

constexpr uintptr_t kSheetTemplate = 20538;
// Where the boxes go, in dialog units: inside the "Toolbars" group, one a row.
constexpr int kBoxLeft = 13, kBoxTop = 19, kBoxWidth = 123, kBoxHeight = 10, kBoxStep = 12;

} // namespace

SECToolBarSheet::SECToolBarSheet(CWnd* owner, std::vector<Toolbar> toolbars)
    : CDialog(MAKEINTRESOURCE(kSheetTemplate), owner), m_toolbars(std::move(toolbars)) {}

BOOL SECToolBarSheet::OnInitDialog() {
    const auto font = static_cast<WPARAM>(SendMessage(WM_GETFONT, 0, 0));
    std::string commands;
    for (size_t i = 0; i < m_toolbars.size(); ++i) {
        const Toolbar& t = m_toolbars[i];
        const int top = kBoxTop + static_cast<int>(i) * kBoxStep;
        RECT r{kBoxLeft, top, kBoxLeft + kBoxWidth, top + kBoxHeight};
        MapDialogRect(m_hWnd, &r);
        const auto id = static_cast<uintptr_t>(kFirstToolbarBox + static_cast<int>(i));
        HWND box = CreateWindowEx(
            0, kButtonClass, t.name.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, r.left,
            r.top, r.right - r.left, r.bottom - r.top, m_hWnd, reinterpret_cast<HMENU>(id), nullptr, nullptr);
        ::plat::SendMessage(box, WM_SETFONT, font, 0);
        ::plat::SendMessage(box, BM_SETCHECK, t.shown ? BST_CHECKED : 0, 0);
        commands += t.name + "\r\n";
        for (const std::string& c : t.commands)
            commands += "    " + c + "\r\n";
    }
    ::plat::SetWindowText(GetDlgItemHwnd(kCommandList), commands.c_str());
    CenterWindow();
    return TRUE;
}

void SECToolBarSheet::OnOK() {
    for (size_t i = 0; i < m_toolbars.size(); ++i) {
        HWND box = GetDlgItemHwnd(kFirstToolbarBox + static_cast<int>(i));
        m_toolbars[i].shown = ::plat::SendMessage(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    CDialog::OnOK();
}

} // namespace plat
