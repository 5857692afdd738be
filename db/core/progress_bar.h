#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/string.h"

// The progress shown during a long database run (a schema conversion, an
// export, an integrity process). The runtime's progress window implements
// it; a run without one is handed an empty handle, and every use tests the
// handle first.
class XiDbProgressBarImp : public XiImp {
    XI_TYPE_OWN(XiDbProgressBarImp)

public:
    ~XiDbProgressBarImp() override = default;

    // True once the user asked to cancel; runs test it between records.
    virtual bool IsCancelled() = 0;
    // The maximum that SetRange set.
    virtual int32_t GetRange() = 0;
    virtual void SetPosition(int32_t position) = 0;
    // The step by which the shown position is redrawn.
    virtual void SetStep(int32_t step) = 0;
    // The number of steps of the run (the maximum of the positions).
    virtual void SetRange(int32_t steps) = 0;
    // The first text line of the window.
    virtual void SetTitle(const XiString& text) = 0;
    // The second text line (shown when it differs from the shown one); lets
    // pending window events run.
    virtual void SetMessage(const XiString& text) = 0;
    // The caption of the window.
    virtual void SetCaption(const XiString& text) = 0;

protected:
    XiDbProgressBarImp() = default;
};

using XiDbProgressBar = XiHandle<XiDbProgressBarImp>;
