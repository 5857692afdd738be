#include "host/gen_dialog.h"

#include <cctype>
#include <cstdio>

#include "host/app.h"
#include "platform/gdi/resources.h"
#include "platform/ui/controls.h"
#include "xin/dialogs.h"
#include "xin/main_frame.h"
#include "xin/system_setup.h"

using namespace plat;

namespace {

constexpr int kMessageTemplate = 130;
constexpr int kIconItem = 1001;
constexpr int kTextItem = 1002;
constexpr int kButtonItems[3] = {IDOK, 1003, 1000};
constexpr LRESULT kScrollFromLines = 8;

uintptr_t IconOf(int32_t kind) {
    switch (kind) {
    case 1:
        return IDI_QUESTION;
    case 3:
        return IDI_EXCLAMATION;
    case 4:
        return IDI_HAND;
    default:
        return IDI_ASTERISK;
    }
}

// The set-up's application name, else the main frame's caption, else empty.
std::string Caption() {
    if (const char* name = XinSystemSetupGet().app_name; name && *name)
        return name;
    XinFrameBase* frame = XinMainFrameGet();
    return frame && frame->GetSafeHwnd() ? frame->stored_title : std::string();
}

} // namespace

CXinGenDialog::CXinGenDialog(int32_t kind, CWnd* parent)
    : CDialog(MAKEINTRESOURCE(kMessageTemplate), parent), kind_(kind) {}

CXinGenDialog::~CXinGenDialog() {
    if (icon_)
        DestroyIcon(icon_);
}

void CXinGenDialog::SetText(const char* message, const char* b1, const char* b2, const char* b3) {
    message_ = message ? message : "";
    const char* texts[3] = {b1, b2, b3};
    for (int i = 0; i < 3; ++i)
        button_[i] = texts[i] ? texts[i] : "";
}

namespace {

// The text as a person reads it: without the mnemonic marks, in lower case.
std::string Plain(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '&')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

int32_t CXinGenDialog::CancelResult() const {
    for (int i = 0; i < 3; ++i)
        if (Plain(button_[i]) == "cancel")
            return i + 1;
    if (button_[0].empty() || Plain(button_[2]) == "discard")
        return 0;
    return 3;
}

void CXinGenDialog::ShowButtons() {
    // Only a question shows its own buttons' texts.
    cancel_result_ = kind_ == 1 ? CancelResult() : button_[0].empty() ? 0 : 3;
    for (int i = 0; i < 3; ++i) {
        HWND button = GetDlgItemHwnd(kButtonItems[i]);
        if (kind_ != 1) {
            if (i > 0)
                ::plat::ShowWindow(button, SW_HIDE);
            continue;
        }
        ::plat::SetWindowText(button, button_[i].c_str());
        if (button_[i].empty())
            ::plat::ShowWindow(button, SW_HIDE);
    }
    button_[1].clear();
    button_[2].clear();
}

BOOL CXinGenDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!icon_)
        icon_ = LoadIcon(nullptr, MAKEINTRESOURCE(IconOf(kind_)));
    ::plat::SendMessage(GetDlgItemHwnd(kIconItem), STM_SETICON, reinterpret_cast<WPARAM>(icon_), 0);
    HWND text = GetDlgItemHwnd(kTextItem);
    ::plat::SetWindowText(text, message_.c_str());
    if (::plat::SendMessage(text, EM_GETLINECOUNT, 0, 0) < kScrollFromLines) {
        SetWindowLong(text, GWL_STYLE, GetWindowLong(text, GWL_STYLE) & ~static_cast<LONG>(WS_VSCROLL));
        ::plat::SetWindowPos(text, nullptr, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    ShowButtons();
    SetWindowText(Caption().c_str());
    return TRUE;
}

void CXinGenDialog::OnCancel() {
    if (cancel_result_ != 0)
        EndDialog(m_hWnd, cancel_result_);
}

LRESULT CXinGenDialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND && lparam != 0 && HIWORD(wparam) == BN_CLICKED) {
        for (int i = 0; i < 3; ++i) {
            if (LOWORD(wparam) == kButtonItems[i]) {
                EndDialog(m_hWnd, i + 1);
                return 0;
            }
        }
    }
    return CDialog::WindowProc(message, wparam, lparam);
}

namespace {

// A program started for automation whose frame nobody can see: a modal box
// would wait for a person who is not there, and the client's call with it.
bool NobodyToAsk() {
    CVUROZAApp* app = XinHostApp();
    if (!app || !app->automation_start)
        return false;
    XinFrameBase* frame = XinMainFrameGet();
    return !frame || !frame->GetSafeHwnd() || !IsWindowVisible(frame->GetSafeHwnd());
}

} // namespace

int32_t XinGenDialogRun(int32_t kind, CWnd* owner, const char* message, const char* b1, const char* b2,
                        const char* b3) {
    if (NobodyToAsk()) {
        // The message goes to the standard error stream and the first button
        // is taken, as Return would take it.
        std::fprintf(stderr, "%s\n", message ? message : "");
        return 1;
    }
    CXinGenDialog dialog(kind, owner);
    dialog.SetText(message, b1, b2, b3);
    return static_cast<int32_t>(dialog.DoModal());
}

void XinGenDialogInstall() {
    XinGenDialogRunnerSet(XinGenDialogRun);
}
