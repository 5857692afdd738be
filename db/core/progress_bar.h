#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/string.h"

// The progress shown during a long database run (a schema conversion). The
// runtime's progress window implements it; a run without one is handed an
// empty handle.
class XiDbProgressBarImp : public XiImp {
    XI_TYPE_OWN(XiDbProgressBarImp)

public:
    ~XiDbProgressBarImp() override = default;

    // The number of steps of the run.
    virtual void SetMaximum(int32_t steps) = 0;
    virtual void SetPosition(int32_t position) = 0;
    // The step by which the shown position is redrawn.
    virtual void SetStep(int32_t step) = 0;
    // Shows a line of text (when it differs from the shown one) and lets
    // pending window events run.
    virtual void SetText(const XiString& text) = 0;

protected:
    XiDbProgressBarImp() = default;
};

using XiDbProgressBar = XiHandle<XiDbProgressBarImp>;
