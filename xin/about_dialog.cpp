/*
 * Runs the modal About box: XinAboutBoxShow makes the dialog, and OnInitDialog fills in the
 * caption and version before it appears.
 */
#include "xin/about_dialog.h"

#include <string>

#include "xin/small.h"
#include "xin/system_setup.h"

using namespace plat;

namespace {

constexpr int kAboutTemplate = 100;
constexpr int kVersionItem = 6699;

// An empty string counts as missing, like null, so the caption keeps a name: title "" with
// application name "Orders" gives "About Orders".
std::string AboutCaption() {
    const XinSystemSetup& setup = XinSystemSetupGet();
    const char* name = setup.title && *setup.title ? setup.title : setup.app_name;
    return std::string("About ") + (name && *name ? name : "QN Corvel");
}

} // namespace

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(MAKEINTRESOURCE(kAboutTemplate), parent) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(AboutCaption().c_str());
    ::plat::SetWindowText(GetDlgItemHwnd(kVersionItem), kVersionText);
    return TRUE;
}

void XinAboutBoxShow() {
    CAboutDlg dialog;
    (void)dialog.DoModal();
}
