#pragma once

#include <cstdint>

#include "xi/classes/control.h"

constexpr int32_t kXiErrListFlagRead = 18191; // GetFlag1615 once created
constexpr int32_t kXiErrListFlagSet = 18195;  // SetFlag1615 once created

// The points of the list controls that the interface and the definition
// readers rely on: a list's children are its columns in column order, a
// row object stands for a control the list makes, a cell object for one
// its column makes. The list kinds derive from these and answer the
// controls; the bases answer none. GUI thread only.
class XiListBaseImp : public XiControlImp {
    XI_TYPE_KIND(XiListBaseImp, XiControlImp)

public:
    explicit XiListBaseImp(XiObjDef* definition = nullptr) : XiControlImp(definition) {}

    // The control that stands for the row object of this list.
    virtual void MakeRow(XiHandle<XiControlImp>& out, XiObj* row) {
        (void)row;
        out.Reset();
    }
    // The list option that follows the window's size, kept in the
    // definition: read and set before creation only (18191 and false, or
    // 18195 and no change, once created).
    bool GetFlag1615() const;
    void SetFlag1615(bool on);
};

class XiColumnBaseImp : public XiControlImp {
    XI_TYPE_KIND(XiColumnBaseImp, XiControlImp)

public:
    explicit XiColumnBaseImp(XiObjDef* definition = nullptr) : XiControlImp(definition) {}

    // The control that stands for the cell object of this column.
    virtual void MakeCell(XiHandle<XiControlImp>& out, XiObj* cell) {
        (void)cell;
        out.Reset();
    }
};
