#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/object.h"
#include "xi/controls/lists/list_v2.h"
#include "xi/controls/lists/list_v2_rows.h"

class XiResourceImp;
class XiResInterfaceImp;

// The type codes of the definition-built self-drawn list and of its column
// node.
constexpr XiResKeywordId kXiTypeListV2Column = 1637;

// The self-drawn list as a project defines it: each property of its node
// sets one setting or adds one column; a property it does not know goes to
// the common control properties, and one nobody takes is reported.
class XiResListV2Imp : public XiListV2Imp {
    XI_TYPE_KIND(XiResListV2Imp, XiListV2Imp)

public:
    XiResListV2Imp() : XiListV2Imp(0, XiRect{}) {}
    // Reads every property of the node in order.
    XiResListV2Imp(XiResourceImp& node, const XiHandleBase& first, const XiHandle<XiResInterfaceImp>& second);
    ~XiResListV2Imp() override = default;

    // True when the property was used.
    virtual bool ReadProperty(XiResourceImp& node, const XiHandleBase& first,
                              const XiHandle<XiResInterfaceImp>& second);
};

// A column of the self-drawn list as a project defines it.
class XiResColumnV2Imp : public XiCellSourceImp {
    XI_TYPE_KIND(XiResColumnV2Imp, XiCellSourceImp)

public:
    XiResColumnV2Imp() : XiCellSourceImp(0) {}
    XiResColumnV2Imp(XiResourceImp& node, const XiHandleBase& first,
                     const XiHandle<XiResInterfaceImp>& second);
    ~XiResColumnV2Imp() override = default;

    // True when the property was used; the column knows no common property.
    virtual bool ReadProperty(XiResourceImp& node, const XiHandleBase& first,
                              const XiHandle<XiResInterfaceImp>& second);
};

// A placeholder row: the base row's "Dummy" cells, with a number that
// orders it among its kind.
class XiResTestRowImp : public XiRowV2Imp {
    XI_TYPE_KIND(XiResTestRowImp, XiRowV2Imp)

public:
    explicit XiResTestRowImp(int32_t number) : number(number) {}
    ~XiResTestRowImp() override = default;

    int32_t number;
};

// A source that gives a list rows without data: the first row is number 1
// and each next row the number after the one before; there is no last row,
// no row before another and no row at a position. It counts no records and
// places no row, so a list's vertical bar stays as it is.
class XiResTestRecordSourceImp : public XiRecordSourceImp {
    XI_TYPE_KIND(XiResTestRecordSourceImp, XiRecordSourceImp)

public:
    ~XiResTestRecordSourceImp() override = default;

    void GetRow(XiHandle<XiRowV2Imp>& out, int32_t relation, XiHandle<XiRowV2Imp> reference,
                int32_t position) override;
    int32_t Compare(const XiRowV2Imp& a, const XiRowV2Imp& b) override;
    int32_t GetCount() override { return 0; }
    int32_t GetPosition(const XiRowV2Imp& row) override {
        (void)row;
        return -1;
    }
};

// The creator of definition-built self-drawn lists, and its registration
// under the type code the central registration routine gives.
XiHandle<XiImp>& XiMakeResListV2(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                 const XiHandle<XiResInterfaceImp>& second);
void RegisterResListV2(XiResKeywordId typeCode);
