#pragma once

#include "xin/main_frame.h"

// The program's one top-level window: the MDI workbook frame that the XI
// side sees as the frame record (kind 0).
class CMainFrame : public XinFrameBase {
    PLAT_DECLARE_DYNAMIC(CMainFrame)

public:
    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;
    void PostNcDestroy() override;

    bool ready = true; // cleared when the XI side is torn down
};
