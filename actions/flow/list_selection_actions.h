#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "runtime/windows/references.h"
#include "script/model/action.h"

class XiResourceImp;

// ListSelectionFill: fills the selection of a list of the window (3166,
// else the first list) the way a spreadsheet fills down or across: one edge
// of the selection (3753: its first or last row, its last or first column)
// is pasted over the whole selection. Nothing without a selection or
// without a fill mode.
class XiCvActionListSelectionFillImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionListSelectionFillImp, XiResActionImp)

public:
    // The list's copy modes that the fill modes name; kNone fills nothing.
    enum : int32_t { kNone = 0, kFirstRow = 2, kLastRow = 3, kLastColumn = 4, kFirstColumn = 5 };

    explicit XiCvActionListSelectionFillImp(XiResourceImp& reader);
    XiCvActionListSelectionFillImp(const XiCvActionListSelectionFillImp& other) = default;
    ~XiCvActionListSelectionFillImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionListSelectionFillImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ObjectReference list;
    int32_t fillMode = kNone;
};

// ListSelectAllRows: every record of the list's view becomes selected: the
// list's selection table is emptied and takes each record, and every row
// the list holds is shown selected. Nothing for a list without view or
// selection table, or when the window keeps its pending edit.
class XiCvActionListSelectAllRowsImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionListSelectAllRowsImp, XiResActionImp)

public:
    explicit XiCvActionListSelectAllRowsImp(XiResourceImp& reader);
    XiCvActionListSelectAllRowsImp(const XiCvActionListSelectAllRowsImp& other) = default;
    ~XiCvActionListSelectAllRowsImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionListSelectAllRowsImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ObjectReference list;
};
