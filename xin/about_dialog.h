#pragma once

#include "platform/ui/dialog.h"

// The modal About box: "About <title>" as its caption (the set-up title,
// else the application name, else the program's name), the version and OK.
class CAboutDlg : public plat::CDialog {
public:
    static constexpr const char* kVersionText = "Version 0.1";
    explicit CAboutDlg(plat::CWnd* parent = nullptr);
    plat::BOOL OnInitDialog() override;
};
