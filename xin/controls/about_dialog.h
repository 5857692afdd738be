#pragma once

#include "platform/ui/dialog.h"

// The modal About box over dialog template 100: the banner drawn into the
// black frame 2003, the version text in 6699 and the web-address button
// 1006, which opens the address with the desktop's program.
class CAboutDlg : public plat::CDialog {
public:
    static const char* VersionText();
    static constexpr const char* kWebAddress = "https://qncorvel.example.org";
    CAboutDlg();
    plat::BOOL OnInitDialog() override;
    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;

private:
    void PaintBanner();
    int32_t m_unused = 0; // the callers' one argument, always 0
};
