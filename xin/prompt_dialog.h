#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/dialog.h"

// The one-line input dialog: a message, an edit field that starts with the
// caller's text (all of it selected) and OK, Cancel. OK copies what was
// typed back into the caller's buffer, at most its size - 1 characters and
// a terminator; Cancel leaves the buffer as it was. The caption is the
// profile name, else the main frame's stored title, else the template's.
class CXinPromptDialog : public plat::CDialog {
public:
    explicit CXinPromptDialog(plat::CWnd* owner);
    // Keeps a copy of message and the buffer's address and size (not owned).
    // REQUIRES: buffer is NUL-terminated and size >= 1.
    void PromptSet(const char* message, char* buffer, int32_t size);
    plat::BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::string prompt;      // the message shown
    char* answer = nullptr;  // the caller's buffer: in the default text, out the answer
    int32_t answer_size = 0; // its size, the terminator included
};
