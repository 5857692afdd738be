#pragma once

#include "core/error.h"
#include "core/object.h"

class XiCvContextImp;
class XiCvInterfaceImp;
class XiCvListImp;

// The row being edited as a row scope of the window's context: the window's
// scripts name the current-row group (and the selection view's row group)
// by their access rows' names. Made once the list's definition is read,
// taken out again before the list or a table it defined itself goes (the
// scope's rows name the table without holding it).
//
// A member of its list. GUI thread only.
class XiCvListRowScope {
public:
    explicit XiCvListRowScope(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListRowScope(const XiCvListRowScope&) = delete;
    XiCvListRowScope& operator=(const XiCvListRowScope&) = delete;

    // The current-row group becomes a row scope of the interface's context
    // (a name taken there is reported to the errors); the list joins the
    // lists that follow each other; then the selection table and view
    // (XiCvListSelection::Create), the view's row group a second row scope.
    void Create(XiCvInterfaceImp* interface, const XiError& errors);
    // The scopes leave the context and the list the lists that follow each
    // other.
    void Release();

private:
    XiCvListImp& list_;
    XiHandle<XiCvContextImp> context_; // where the current-row group is a row scope; empty when nowhere
};
