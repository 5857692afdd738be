#pragma once

#include <cstdint>

#include "core/object.h"

class XiControlImp;
class XiCvInterfaceImp;
class XiResourceImp;

// A column move of a list: where the column stood, where it went, and the
// list's own flag for the move.
struct XiCvColumnMove {
    int32_t from = 0;
    int32_t to = 0;
    bool flag = false;
};

// What a window's interface needs of a list synchronisation set: the set
// ties two or more lists of the window together, and the interface attaches
// it before the lists exist natively, binds it with the window's names and
// offers it every column event of its lists. The sets themselves come with
// the lists (they need the lists' columns); the interface holds them
// through this base and makes them through the maker the lists' layer
// registers.
//
// A column event answers true when the interface must stop offering it to
// further sets. GUI thread only.
class XiCvSyncSetBase : public XiImp {
    XI_TYPE_OWN(XiCvSyncSetBase)

public:
    ~XiCvSyncSetBase() override = default;

    // Before the lists are created natively: resolves the set's lists.
    virtual void Attach(XiCvInterfaceImp& interface) = 0;
    // When the window binds its names.
    virtual void Bind(XiCvInterfaceImp& interface) = 0;
    // The lists the set holds now; a set of fewer than two is dropped at
    // bind time.
    virtual int32_t GetListCount() const = 0;
    virtual bool Contains(const XiControlImp& list) const = 0;
    // Rebuilds the set from the lists' present columns.
    virtual void Resync(XiCvInterfaceImp& interface) = 0;

    virtual bool OnColumnWidth(int32_t listId, int32_t columnId, int32_t width) = 0;
    virtual bool OnColumnMoved(XiControlImp& list, const XiCvColumnMove& move) = 0;
    virtual bool OnColumnRemoved(XiControlImp& list, int32_t position) = 0;
    virtual bool OnColumnShown(XiControlImp& list, XiControlImp& column) = 0;
    virtual bool OnHorizontalScroll(XiControlImp& list, int32_t position) = 0;
};

// Makes a set from its definition (the reader stands on the property);
// null when it makes none.
using XiCvSyncSetMaker = XiCvSyncSetBase* (*)(XiResourceImp& reader);
// Installs the maker; answers the one installed before. Without a maker a
// window's synchronisation sets are not read.
XiCvSyncSetMaker SetSyncSetMaker(XiCvSyncSetMaker maker);
XiCvSyncSetMaker GetSyncSetMaker();
