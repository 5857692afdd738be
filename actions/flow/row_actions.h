#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "runtime/windows/references.h"
#include "runtime/windows/row_references.h"
#include "script/model/action.h"

class XiResourceImp;

// AssignRow: the values of an access row (3150) go into a row group (3151):
// its first access row takes them (reading the matching record by its key
// when it has one) and its dependent rows follow. With propagate (3371) the
// group's rows also become their read values and the lists that follow the
// first row's name read again. Nothing while either side is unresolved or
// the source holds no row.
class XiCvActionAssignRowImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionAssignRowImp, XiResActionImp)

public:
    explicit XiCvActionAssignRowImp(XiResourceImp& reader);
    XiCvActionAssignRowImp(const XiCvActionAssignRowImp& other) = default;
    ~XiCvActionAssignRowImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionAssignRowImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    AccessRowReference source;
    RowGroupReference target;
    uint8_t propagate = 0;
};

// ClearRow: the row group named by the node's value has its first row put
// back to its reset values, and its read values with it, so that the row
// counts as unchanged. The window's pending edit is ended first.
class XiCvActionClearRowImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionClearRowImp, XiResActionImp)

public:
    explicit XiCvActionClearRowImp(XiResourceImp& reader);
    XiCvActionClearRowImp(const XiCvActionClearRowImp& other) = default;
    ~XiCvActionClearRowImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionClearRowImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    RowGroupReference row;
};

// RowRevert: every access row of the named group that has read values
// takes them back, column by column by position. The window's pending edit
// is ended first.
class XiCvActionRowRevertImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionRowRevertImp, XiResActionImp)

public:
    explicit XiCvActionRowRevertImp(XiResourceImp& reader);
    XiCvActionRowRevertImp(const XiCvActionRowRevertImp& other) = default;
    ~XiCvActionRowRevertImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionRowRevertImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    RowGroupReference row;
};

// CopyList: every record of a list of the window (by its id, the node's
// value; else the first list), not only the rows on screen, goes to the
// clipboard as text: the shown cell texts of a record separated by tabs,
// each record's line ended by a line feed. Lines that would take the text
// past kMaxText characters are left out whole. Nothing when the window
// keeps its pending edit.
class XiCvActionCopyListImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionCopyListImp, XiResActionImp)

public:
    static constexpr int32_t kMaxText = 65000;
    static constexpr int32_t kMaxCellText = 32767;

    explicit XiCvActionCopyListImp(XiResourceImp& reader);
    // The list reference and the lines of the last copy are copied.
    XiCvActionCopyListImp(const XiCvActionCopyListImp& other);
    ~XiCvActionCopyListImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionCopyListImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    // The text of the lines as they go to the clipboard.
    XiString JoinedText() const;

    ObjectReference list;
    XiStringArray lines{10}; // of the last copy, each ended by its line feed
};
