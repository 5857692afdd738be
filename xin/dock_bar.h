#pragma once

#include <cstdint>

#include "platform/ui/control_bar.h"
#include "xin/window_classes.h"
#include "xin/window_create.h"

// A docking bar of the main frame that holds an XI window: its client
// window (id 999) carries the XI window's record and event core; showing
// and hiding reach the XI window, and any change asks the frame to repaint
// at idle. The bar deletes itself with its window.
class CChildDock : public plat::SECControlBar {
public:
    static constexpr plat::UINT kClientId = 999;
    CDockClient client;
    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;
    void OnBarStateChanged() override;
};

// Sets a docking bar's sizes (mode 0 by its state, 1 the height docked at
// the top or bottom, 2 the width docked at a side, 3 floating, other all
// three); recalc lays the main frame out again.
void DockBarSizeSet(plat::SECControlBar* bar, plat::SIZE size, int32_t mode, bool recalc);

// The docking bar's id (its control-bar id in the main frame).
inline uint32_t DockBarIdGet(const CChildDock* bar) {
    return bar ? static_cast<uint32_t>(bar->GetDlgCtrlID()) : 0;
}
