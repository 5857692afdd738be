#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/dialog.h"

// The one modal message box of the program: question (1), information (2),
// warning (3) or fatal message (4), an icon by kind, the message in a
// read-only box (its scroll bar only from 8 lines on) and up to three
// buttons. It ends with 1, 2 or 3 for the first (OK), second or third
// button. Escape and the close box are the Cancel button of a question
// that has one; otherwise they end a question that has a first-button text
// with 3, unless its third button discards, and are refused, so every other
// message is closed only by one of its buttons. Escape never answers a
// question with the button that throws work away.
class CXinGenDialog : public plat::CDialog {
public:
    CXinGenDialog(int32_t kind, plat::CWnd* parent);
    ~CXinGenDialog() override;
    CXinGenDialog(const CXinGenDialog&) = delete;
    CXinGenDialog& operator=(const CXinGenDialog&) = delete;
    // The message and the three button texts (null: empty).
    void SetText(const char* message, const char* b1, const char* b2, const char* b3);
    plat::BOOL OnInitDialog() override;
    void OnCancel() override;
    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;

private:
    void ShowButtons();
    // What Escape and the close box end the question with; 0: refused.
    int32_t CancelResult() const;

    int32_t kind_;               // CXinGenDialogKind
    std::string message_;        // shown in the text box
    std::string button_[3];      // texts of buttons 1, 2 and 3
    int32_t cancel_result_ = 0;  // Escape's result, fixed when the buttons are shown; 0: refused
    plat::HICON icon_ = nullptr; // owned; shown by the icon control
};

// Runs the dialog modally with the given texts; its result.
int32_t XinGenDialogRun(int32_t kind, plat::CWnd* owner, const char* message, const char* b1, const char* b2,
                        const char* b3);
// Makes the native layer's message dialogs show this one.
void XinGenDialogInstall();
