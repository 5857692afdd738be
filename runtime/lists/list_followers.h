#pragma once

#include "core/string.h"

class XiCvContextImp;
class XiCvInterfaceImp;
class XiCvListImp;

// The lists of one window that follow each other's current record. A list
// registers in its window's runtime context once its definition is read;
// a master list's new current record then makes every other registered
// list of that context whose view depends on the master's current-row
// group (known by its access row's name) read again, and the windows opened
// with a copy of that row take the new record. The context also asks the
// registered lists to carry out the reloads they put off.
//
// A member of its list. The registry holds plain pointers: a list takes
// itself out (Unregister) before it goes. GUI thread only.
class XiCvListFollowers {
public:
    explicit XiCvListFollowers(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListFollowers(const XiCvListFollowers&) = delete;
    XiCvListFollowers& operator=(const XiCvListFollowers&) = delete;

    // The list joins the registry under the interface's context, once; the
    // context's hooks (the two statics below) are installed the first time.
    void Register(XiCvInterfaceImp* interface);
    void Unregister();
    // The list's current record changed: the lists and windows that follow
    // its row hear of it.
    void PropagateCurrentRecord();

    // The lists of a context that follow the named row: each one whose view
    // depends on a list's current-row group of that name reads again.
    static void RefreshListsOfTable(XiCvContextImp& context, const XiString& name);
    // The lists of the context that put off a reload carry it out (the
    // application's change pass calls it for a context that asked).
    static void RefreshWantedLists(XiCvContextImp& context);

private:
    XiCvListImp& list_;
    XiCvContextImp* context_ = nullptr; // where Register put the list; not counted
};
