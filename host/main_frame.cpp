#include "host/main_frame.h"

#include "host/app.h"
#include "xin/app.h"

using namespace plat;

PLAT_IMPLEMENT_DYNAMIC(CMainFrame, SECWorkbookWnd)

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kXinMsgCloseRequest) {
        if (!ready)
            return 0;
        ready = false;
        MainFrameCloseAll();
        XinPendingEventsProcess();
        if (XinWindow* task = XinWindowTaskGet()) {
            XinWindowTaskSet(nullptr);
            XinWindowRecordDelete(task);
        }
        closing = true;
        XinRunning = 0;
        DestroyWindow();
        return 0;
    }
    return XinFrameBase::WindowProc(message, wparam, lparam);
}

void CMainFrame::PostNcDestroy() {
    if (XinMainFrameGet() == this)
        XinMainFrameSet(nullptr);
    XinFrameBase::PostNcDestroy();
}
