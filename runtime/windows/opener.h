#pragma once

#include "core/array.h"
#include "runtime/windows/references.h"
#include "script/model/action.h"
#include "xi/classes/control.h"

// What the lists of a browser window take from the statement that opens it,
// while the window is being built: the fresh view of the browsed row, the
// column positions to show (XiDbArrayPositionImp, row and column index),
// the condition every search is combined with (possibly empty) and the
// context it is bound under, and the factor for the column widths.
struct XiCvBrowserSource {
    XiDbView runningView;
    XiHandleArray columns{10};
    XiExpr filter;
    XiHandle<XiResVariableContextImp> bindContext;
    double widthFactor = 1.0;
};

// What a runtime window and its interface need of the statement that opened
// the window: the statements that open windows derive from it. The window
// marks that it reported its own errors, the interface runs the accept
// actions when the user accepts the window, and the references reach the
// object and the views the statement hands to the window.
class XiCvWindowOpenerImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvWindowOpenerImp, XiResActionImp)

public:
    XiCvWindowOpenerImp() = default;

    // The window it opened reported its errors itself.
    virtual void MarkErrorsReported() = 0;
    // The accept actions in the context the window was opened from; true
    // when the window may be accepted.
    virtual bool RunAcceptActions() = 0;
    // The object of the window that the statement designates; none here.
    virtual void GetTarget(XiHandle<XiControlImp>& out) const { out.Reset(); }
    // The views the statement hands to the window.
    virtual const ViewListReference& GetViews() const = 0;
    // The browser's data; false (out untouched) for a statement that does
    // not open browsers.
    virtual bool GetBrowserSource(XiCvBrowserSource& out) const {
        (void)out;
        return false;
    }

protected:
    XiCvWindowOpenerImp(const XiCvWindowOpenerImp& other) = default;
};
