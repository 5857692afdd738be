/*
 * Shows a modal dialog and extends its base window procedure in two places: the banner is drawn
 * after WM_PAINT, and a click on the web button opens the address.
 */
#include "xin/controls/about_dialog.h"

#include "platform/gdi/gdi.h"
#include "platform/gdi/resources.h"
#include "xin/app.h"
#include "xin/small.h"

using namespace plat;

namespace {

constexpr int kAboutTemplate = 100;
constexpr int kVersionItem = 6699;
constexpr int kBannerItem = 2003;
constexpr int kWebItem = 1006;
constexpr int kBannerWidth = 348;
constexpr int kBannerHeight = 100;
constexpr DWORD kSrcCopy = 0xCC0020;

} // namespace

const char* CAboutDlg::VersionText() { return "Version 0.1 build 1"; }

CAboutDlg::CAboutDlg() : CDialog(MAKEINTRESOURCE(kAboutTemplate), nullptr) { (void)m_unused; }

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    ::plat::SetWindowText(GetDlgItemHwnd(kVersionItem), VersionText());
    return TRUE;
}

// Loads and frees the bitmap on every paint, so nothing is kept between calls. Without the bitmap
// the frame stays as the dialog painted it.
void CAboutDlg::PaintBanner() {
    HBITMAP banner = LoadBitmap(nullptr, MAKEINTRESOURCE(kIdAboutBanner));
    if (!banner)
        return;
    HWND frame = GetDlgItemHwnd(kBannerItem);
    HDC dc = GetDC(frame);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, banner);
    BitBlt(dc, 0, 0, kBannerWidth, kBannerHeight, memory, 0, 0, kSrcCopy);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(frame, dc);
    DeleteObject(banner);
}

LRESULT CAboutDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        // The base class paints first; in the other order its painting could cover the banner.
        LRESULT result = CDialog::WindowProc(message, wparam, lparam);
        PaintBanner();
        return result;
    }
    if (message == WM_COMMAND && LOWORD(wparam) == kWebItem && HIWORD(wparam) == BN_CLICKED) {
        (void)XinShellOpen(kWebAddress);
        return 0;
    }
    return CDialog::WindowProc(message, wparam, lparam);
}

void XinAboutBoxShow() {
    CAboutDlg dialog;
    (void)dialog.DoModal();
}
