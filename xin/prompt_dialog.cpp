/*
 * Shows a message with an edit field and passes the text between that field and a buffer the
 * caller owns. PromptSet has to run before the dialog opens, because OnInitDialog reads what it
 * stored, and the buffer must outlive the dialog, since OnOK writes through the kept pointer.
 */
#include "xin/prompt_dialog.h"

#include <cassert>
#include <cstring>

#include "platform/ui/controls.h"
#include "xin/main_frame.h"

using namespace plat;

namespace {

constexpr int kPromptTemplate = 137;
constexpr int kMessageItem = 1002;
constexpr int kEditItem = 1004;

} // namespace

CXinPromptDialog::CXinPromptDialog(CWnd* owner) : CDialog(MAKEINTRESOURCE(kPromptTemplate), owner) {}

void CXinPromptDialog::PromptSet(const char* message, char* buffer, int32_t size) {
    assert(buffer != nullptr && size >= 1);
    prompt = message ? message : "";
    answer = buffer;
    answer_size = size;
}

BOOL CXinPromptDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    XinFrameBase* frame = XinMainFrameGet();
    if (XinProfileName && *XinProfileName)
        SetWindowText(XinProfileName);
    else if (frame && frame->GetSafeHwnd())
        SetWindowText(frame->stored_title.c_str());
    ::plat::SetWindowText(GetDlgItemHwnd(kMessageItem), prompt.c_str());
    HWND edit = GetDlgItemHwnd(kEditItem);
    if (answer && *answer)
        ::plat::SetWindowText(edit, answer);
    ::plat::SendMessage(edit, EM_SETSEL, 0, -1);
    ::plat::SendMessage(edit, EM_SCROLLCARET, 0, 0);
    ::plat::SendMessage(edit, EM_LIMITTEXT, static_cast<WPARAM>(answer_size), 0);
    GotoDlgCtrl(edit); // the dialog is still hidden: it takes the focus when shown
    // FALSE tells the dialog manager that the focus has been set here; TRUE would let it pick the
    // control itself.
    return FALSE;
}

void CXinPromptDialog::OnOK() {
    if (answer) {
        const std::string typed = GetWindowTextString(GetDlgItemHwnd(kEditItem));
        // One byte is kept for the terminator: with a size of 8 and ten characters typed, 7 are
        // copied and the NUL goes to index 7.
        const size_t n = std::min(typed.size(), static_cast<size_t>(answer_size - 1));
        std::memcpy(answer, typed.data(), n);
        answer[n] = '\0';
    }
    CDialog::OnOK();
}
