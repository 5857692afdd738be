#pragma once

#include <cstdint>
#include <vector>

#include "core/object.h"
#include "core/string.h"
#include "db/core/row_group.h"

class XiCellRangeImp;
class XiCvColumnImp;
class XiCvDeltaRowGroupImp;
class XiCvListImp;
class XiDbColumnImp;
class XiDbTableImp;

// The text clipboard of a data-bound list: its selected cells as
// tab-separated text, such text pasted back over the selection field by
// field, and the list's columns as a table. A member of its list, which it
// reads through the back reference; it keeps no state of its own. GUI
// thread only.
class XiCvListClipboard {
public:
    enum class ColumnTableMode { kAll = 0, kNoRowNumbers = 1, kBoundOnly = 2 };
    enum class CopyMode { kAll = 1, kFirstRow = 2, kLastRow = 3, kLastColumn = 4, kFirstColumn = 5 };

    explicit XiCvListClipboard(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListClipboard(const XiCvListClipboard&) = delete;
    XiCvListClipboard& operator=(const XiCvListClipboard&) = delete;

    // A memory table "Columns" of the lookup scope with one record per
    // column object (3019 access row and 3020 position of the bound field,
    // 3024 title, 3022 id, keyed "Primary", 3025 filter text); a column
    // without title is left out, line feeds in a title become blanks.
    void BuildColumnTable(XiHandle<XiDbTableImp>& out, ColumnTableMode mode);
    // The selected cells as their shown texts: tabs between the cells, line
    // feeds between the rows, none at the end; a column selection stands for
    // every record of the view. Empty without view or created XI list.
    XiString CopyToText(CopyMode mode);
    // The lines of the text (line feeds end them; a carriage return before
    // one is dropped) and their number of tab-separated fields: 0 for an
    // empty text, -1 as soon as a line has another count than the first.
    static int32_t SplitLines(const XiString& text, std::vector<XiString>& lines);
    // The fields of a line; an empty line has one empty field.
    static void SplitFields(const XiString& line, std::vector<XiString>& fields);
    // Pastes tab-separated text over the selection, the lines and fields
    // repeated like tiles; a text that does not tile it is refused (106 with
    // 3119 without fields, 3120 when it does not fit) and nothing changes.
    // Key fields keep their values; an empty field is null where the column
    // takes empty as null; a text the field refuses is skipped and named at
    // the end. All stored rows make one undo record. Each record's fields go
    // through the list's AssignFieldsFromText, which list kinds override.
    void PasteText(const XiString& text);
    // The plain list's AssignFieldsFromText: one record's fields from the
    // text fields, column by selected column; true when the record was
    // changed and stored (its change then joins the undo group).
    bool AssignFieldsFromText(XiDbRowGroupImp& group, XiCvDeltaRowGroupImp& undo,
                              const std::vector<XiString>& fields, XiCellRangeImp& selection);
    // The edit menu's commands: copy (32028) puts CopyToText on the
    // clipboard; paste (32029) pastes the clipboard's text. Other tags do
    // nothing.
    void OnCommand(int32_t tag);

    // The text the column shows for the record, as its cell would paint it.
    // REQUIRES: the list has a view, and record is set.
    XiString ShownCellText(XiCvColumnImp& column, const XiDbRowGroup& record);

private:
    XiHandle<XiCellRangeImp> MakeSelectionRange() const;
    bool AssignFieldText(XiCvColumnImp& column, XiDbColumnImp& target, const XiString& text);
    static void ReportPasteRefusal(XiDbTableImp* table);

    XiCvListImp& list_;
};
