#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/string.h"
#include "runtime/lists/list.h"
#include "xi/controls/rect_frame.h"

class XiCvButtonImp;

constexpr XiResKeywordId kXiTypeMemberList = 3307;
// Properties of the member list.
constexpr XiResKeywordId kXiKwMemberSourceTable = 3008;
constexpr XiResKeywordId kXiKwMemberSourceList = 3301;
constexpr XiResKeywordId kXiKwMemberSelectionList = 3302;
constexpr XiResKeywordId kXiKwMemberAddButton = 3303;
constexpr XiResKeywordId kXiKwMemberRemoveButton = 3304;
constexpr XiResKeywordId kXiKwMemberOrderField = 3305;

// The source side of a member list: a data-bound list over the source
// table whose navigation skips every record the selection view's table
// holds, so that each record shows on one side only. Without a selection
// view it shows nothing. Positions and counts are those of the records it
// shows. GUI thread only.
class XiCvSourceListImp : public XiCvListImp {
    XI_TYPE_KIND(XiCvSourceListImp, XiCvListImp)

public:
    // A view over the source table (when given), then the node's properties
    // as a data-bound list reads them; sorted by the display-name field of
    // a column table when the source table has one.
    XiCvSourceListImp(XiResourceImp& node, XiCvInterfaceImp* interface, const XiHandle<XiDbTableImp>& source);

    void SetSelectionView(const XiDbView& view) { selectionView_ = view; }
    const XiDbView& GetSelectionViewOfMembers() const noexcept { return selectionView_; }

    bool FirstRecord(XiDbRowGroup& out) override;
    bool LastRecord(XiDbRowGroup& out) override;
    bool NextRecord(const XiDbRowGroup& record, XiDbRowGroup& out) override;
    bool PrevRecord(const XiDbRowGroup& record, XiDbRowGroup& out) override;
    bool RecordAt(int32_t index, XiDbRowGroup& out) override;
    // Counted over the shown records: 0 without a view or selection view.
    int32_t GetRecordCount() override;
    // The place of the record among the shown records; 0 when it is not
    // shown.
    int32_t IndexOfRecord(const XiDbRowGroup& record) override;

    // Whether the selection table holds a record equal to the row's.
    bool IsSelected(const XiDbRowImp& row) const;

private:
    // From r (already read) on in the direction to the first record the
    // selection does not hold; false when none.
    bool Skip(XiDbRowGroup& r, bool forward);

    XiDbView selectionView_; // the selection list's view, set by the member list
};

// The member list: a frame that owns a source list, a selection list over
// a selection table (a copy of the source table's definition, registered
// in the window) and an add and a remove button, which move the current
// record from one side to the other. With an order field the picked
// records are numbered 1, 2, ... in the order they were picked (removing
// one renumbers nothing). GUI thread only.
class XiCvMemberListImp : public XiRectangleImp {
    XI_TYPE_KIND(XiCvMemberListImp, XiRectangleImp)

public:
    // Reads the node's properties; one nobody takes is reported.
    XiCvMemberListImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    // Nothing read; the sort list prepares the tables first.
    XiCvMemberListImp();
    ~XiCvMemberListImp() override;

    static XiHandle<XiImp>& Create(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& argument,
                                   const XiHandle<XiResInterfaceImp>& interface);

    // One property of the definition; false when it is not one of the
    // member list's or the frame's.
    bool ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface);

    // The source list's current record moves into the selection table.
    void AddSelected();
    // The selection list's current record goes back to the source side.
    void RemoveSelected();

    // A press of one of the buttons reaches the member list here.
    void OnSelect(const XiHandle<XiControlImp>& control) override;
    void OnActivate(const XiHandle<XiControlImp>& control) override;
    // Showing or hiding the member list shows or hides its parts.
    void ApplyVisibility(bool shown) override;

    XiCvSourceListImp* GetSourceList() const noexcept { return sourceList_.Get(); }
    XiCvListImp* GetSelectionList() const noexcept { return selectionList_.Get(); }
    const XiHandle<XiDbTableImp>& GetSourceTable() const noexcept { return sourceTable_; }
    const XiHandle<XiDbTableImp>& GetSelectionTable() const noexcept { return selectionTable_; }
    const XiString& GetOrderFieldName() const noexcept { return orderField_; }

protected:
    // The tables of a sort list, prepared before the parts are read.
    void SetTables(const XiHandle<XiDbTableImp>& source, const XiHandle<XiDbTableImp>& selection);

private:
    void ReadSourceTable(XiResourceImp& node, XiCvInterfaceImp* interface);
    void ReadSourceList(XiResourceImp& node, XiCvInterfaceImp* interface);
    void ReadSelectionList(XiResourceImp& node, XiCvInterfaceImp* interface);
    void ReadButton(XiResourceImp& node, XiCvInterfaceImp* interface, XiHandle<XiCvButtonImp>& out);
    void AddOrderField();
    // The record behind the source list's current row; empty when none.
    XiDbRowGroup FindCurrentSourceRecord();
    void Dispatch(const XiControlImp* control);

    XiHandle<XiCvButtonImp> addButton_;      // 3303
    XiHandle<XiCvButtonImp> removeButton_;   // 3304
    XiHandle<XiDbTableImp> sourceTable_;     // 3008, or prepared by the sort list
    XiHandle<XiCvSourceListImp> sourceList_; // 3301
    XiDbRow sourceLink_;                     // key values of the source list's current record
    XiHandle<XiDbTableImp> selectionTable_;  // copy of the source's definition
    XiHandle<XiCvListImp> selectionList_;    // 3302
    XiDbRow selectionLink_;                  // key values of the selection list's current record
    XiString orderField_;                    // 3305
};

void RegisterMemberList();
