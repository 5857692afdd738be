// The list's columns as a table, and its selected cells as tab-separated
// text: copied to the clipboard, and pasted back field by field with one
// undo record for the whole paste.
#include <string>
#include <vector>

#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/database.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/core/row.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/lists/list_clipboard.h"
#include "runtime/lists/list_steps.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/row_changes.h"
#include "script/model/action_errors.h"
#include "xi/classes/event_records.h"
#include "xi/lib/edit_menu.h"
#include "xi/lib/list_events.h"
#include "xi/list/cell_range.h"
#include "xin/app.h"
#include "xin/services/scroll_clipboard.h"

namespace {

// Field names of the column table, by string id, in table order.
enum : XiStringId {
    kXiMsgColumnTableRow = 3019,
    kXiMsgColumnTableField = 3020,
    kXiMsgColumnTableTitle = 3024,
    kXiMsgColumnTableId = 3022,
    kXiMsgColumnTableFilter = 3025,
};
constexpr int32_t kXiClipboardText = 0; // the clipboard's text format

XiString Text(XiStringId id) {
    XiString out;
    LookupString(out, id);
    return out;
}

XiDbDatabaseImp* DatabaseOf(const XiDbRowGroupImp& group) {
    XiDbTableImp* table = group.GetFirstTable();
    return table ? table->GetDatabase() : nullptr;
}

// Ends a transaction only when the caller's own begin reported one; a null database or a false
// flag makes the call do nothing, so callers need no branch of their own.
void EndOn(XiDbDatabaseImp* database, bool begun) {
    if (database && begun)
        (void)database->EndTransaction(true);
}

// Whether the row group's field at the position is part of its table's
// primary key.
bool IsPrimaryKeyField(const XiDbRowGroupImp& group, const XiDbArrayPositionImp& position) {
    // A position outside the group's access rows counts as no key field, as do a row without a
    // table and a table without a primary key.
    if (position.GetRowIndex() < 0 || position.GetRowIndex() >= group.GetAccessRowCount())
        return false;
    const XiDbTableImp* table = group.AccessRowAt(position.GetRowIndex())->GetTable();
    if (!table)
        return false;
    XiDbKey key;
    table->GetPrimaryKey(key);
    // Each part of a compound key is compared, by its field position within the table.
    for (int32_t i = 0; key.IsSet() && i < key->GetPartCount(); ++i)
        if (key->PartAt(i)->GetFieldPosition() == position.GetColumnIndex())
            return true;
    return false;
}

} // namespace

// --- The column table -----------------------------------------------------------------

void XiCvListClipboard::BuildColumnTable(XiHandle<XiDbTableImp>& out, ColumnTableMode mode) {
    XiDbDatabase& lookup = GlobalLookupScopeRef();
    auto table = XiMake<XiDbMemoryTableImp>(XiString("Columns"), lookup.Get(), false);
    const XiValueType integer(XiMake<XiDbDomainImp>(kXiTypeShortInt));
    const XiValueType text(XiMake<XiDbDomainImp>(kXiTypeVarString));
    // The order of this list fixes the field positions: 0 row, 1 field, 2 title, 3 id, 4 filter.
    // The key and the ColumnAt calls below use these numbers, so a field added or moved here has
    // to be followed there.
    for (const auto& [id, type] : {std::pair{kXiMsgColumnTableRow, &integer},
                                   {kXiMsgColumnTableField, &integer},
                                   {kXiMsgColumnTableTitle, &text},
                                   {kXiMsgColumnTableId, &integer},
                                   {kXiMsgColumnTableFilter, &text}})
        (void)table->AddField(XiMake<XiDbFieldImp>(Text(id), *type), true);
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    // Position 3 is the column's id. Row and field numbers are null for unbound columns and could
    // not identify their lines.
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(3)), false));
    (void)table->AddKey(key);

    // Without a view the group stays empty: untitled columns then get no substitute title, and the
    // filter text stays empty.
    const XiDbRowGroup group = list_.view_.IsSet() ? list_.view_->GetRowGroup() : XiDbRowGroup();
    const bool begun = XiCvBeginListTransaction(lookup.Get());
    for (int32_t i = 0; i < list_.Columns().GetColumnObjectCount(); ++i) {
        XiCvColumnImp* column = list_.Columns().ColumnObjectAt(i);
        if (!column || (mode == ColumnTableMode::kNoRowNumbers && column->IsRowNumberColumn()))
            continue;
        const XiHandle<XiDbArrayPositionImp> bound = column->GetBoundPosition();
        if (mode == ColumnTableMode::kBoundOnly && bound.IsEmpty())
            continue;
        XiString title = column->GetTitle();
        // An untitled column borrows the qualified name of its field, which takes both a binding
        // and the view's row group. A column that still has no title gets no line in the table.
        if (title.IsEmpty() && bound.IsSet() && group.IsSet())
            column->GetQualifiedFieldName(title, *group);
        if (title.IsEmpty())
            continue;
        // The table shows one line per column: later line feeds become blanks.
        std::string flat = title.c_str();
        for (size_t at = 1; at < flat.size(); ++at)
            if (flat[at] == '\n')
                flat[at] = ' ';
        auto row = XiMake<XiDbRowImp>(*table);
        if (bound.IsSet()) {
            (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(bound->GetRowIndex()));
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(bound->GetColumnIndex()));
        } else {
            // Null marks the unbound column, because 0 is itself a valid row and field index.
            row->ColumnAt(0)->GetValue()->SetNull(true);
            row->ColumnAt(1)->GetValue()->SetNull(true);
        }
        (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(flat.c_str()));
        (void)row->ColumnAt(3)->GetValue()->AssignFrom(XiValue(column->GetId()));
        XiString filter;
        if (group.IsSet())
            column->GetFilterText(filter, *group);
        (void)row->ColumnAt(4)->GetValue()->AssignFrom(XiValue(filter));
        (void)table->InsertRecord(*row, false);
    }
    EndOn(lookup.Get(), begun);
    out = table;
}

// --- Copying ------------------------------------------------------------------------------

XiString XiCvListClipboard::ShownCellText(XiCvColumnImp& column, const XiDbRowGroup& record) {
    assert(list_.view_.IsSet() && record.IsSet());
    // The column fills its request from the list's cell row group, so the record has to be loaded
    // there first. The result is the text the cell would paint, and the record need not be among
    // the rows on the screen.
    list_.rowWindow_.LoadCellRowGroup(*record);
    XiCellRequest request;
    // A temporary list row stands for the record. Its position is one-based: the record at index 4
    // gets position 5.
    XiCvListRow row(record, 1);
    row.SetPosition(list_.IndexOfRecord(record) + 1);
    column.FillCellRequest(request, row, false);
    return request.text;
}

XiHandle<XiCellRangeImp> XiCvListClipboard::MakeSelectionRange() const {
    // The empty handle means that there is no native list to ask; CopyToText and PasteText both
    // stop on it.
    if (!list_.IsCreated())
        return {};
    LM lm = XiListLm(list_.GetCObject());
    return lm ? XiMake<XiCellRangeImp>(lm) : XiHandle<XiCellRangeImp>();
}

XiString XiCvListClipboard::CopyToText(CopyMode mode) {
    // Cells are joined by tabs and rows by line feeds, with no separator after the last one. Two
    // rows of two cells give a, tab, b, line feed, c, tab, d. Without a view or a native list the
    // text is empty.
    const XiHandle<XiCellRangeImp> selection = MakeSelectionRange();
    if (list_.view_.IsEmpty() || selection.IsEmpty())
        return {};
    std::string text;
    // With whole columns selected the records come from the view itself, from first to last.
    // Otherwise the selected XI rows are walked and each is mapped to its record.
    const bool allRecords = selection->IsColumnSelection();
    XiDbRowGroup record;
    int32_t xiRow = -1;
    selection->ResetRows();
    bool have = false;
    if (allRecords)
        have = mode == CopyMode::kLastRow ? list_.view_->Last(record) : list_.view_->First(record);
    else {
        // The selected cells are walked per row: the last row is reached by
        // walking to it, so that its columns are the ones walked.
        xiRow = selection->NextRow();
        if (mode == CopyMode::kLastRow)
            for (const int32_t last = selection->LastRow(); xiRow >= 0 && xiRow != last;)
                xiRow = selection->NextRow();
        have = xiRow >= 0 && list_.XiRowRecord(xiRow, record);
    }
    for (bool first = true; have; first = false) {
        if (!first)
            text += '\n';
        selection->ResetColumns();
        // The two single-column modes leave the loop below after one cell per row; they differ
        // only in where this start puts them.
        int32_t c = mode == CopyMode::kLastColumn ? selection->LastColumn() : selection->NextColumn();
        for (bool firstCell = true; c >= 0; firstCell = false) {
            XiHandle<XiControlImp> child;
            if (c < list_.GetChildCount())
                list_.GetChild(child, c);
            if (!firstCell)
                text += '\t';
            // The tab is already written at this point, so a column number without a runtime
            // column behind it leaves an empty cell and the cells after it keep their place.
            if (child.IsSet() && child->IsKindOf(XiCvColumnImp::StaticTypeId()))
                text += ShownCellText(static_cast<XiCvColumnImp&>(*child), record).c_str();
            if (mode == CopyMode::kLastColumn || mode == CopyMode::kFirstColumn)
                break;
            c = selection->NextColumn();
        }
        if (mode == CopyMode::kFirstRow || mode == CopyMode::kLastRow)
            break;
        if (allRecords) {
            // The step goes into a fresh handle, so the record being stepped from stays as it is
            // during the call.
            XiDbRowGroup next;
            have = list_.view_->Next(record, next);
            record = next;
        } else {
            xiRow = selection->NextRow();
            have = xiRow >= 0 && list_.XiRowRecord(xiRow, record);
        }
    }
    return XiString(text.c_str());
}

// --- Splitting text --------------------------------------------------------------------

int32_t XiCvListClipboard::SplitLines(const XiString& text, std::vector<XiString>& lines) {
    // Returns the number of fields that all lines share, 0 for an empty text and -1 as soon as a
    // line differs from the first. Two lines of two fields give 2; a first line of two fields
    // followed by a line of one gives -1, with the lines read so far left in the array.
    lines.clear();
    const char* p = text.c_str();
    if (!*p)
        return 0;
    int32_t fields = 0;
    while (*p) {
        const char* end = p;
        int32_t count = 1;
        for (; *end && *end != '\n'; ++end)
            if (*end == '\t')
                ++count;
        // A carriage return right before the line feed ends the line too.
        const char* last = end;
        // The test against the line's start keeps the look-back inside the line. A carriage return
        // that no line feed follows stays part of the text.
        if (*end == '\n' && last > p && last[-1] == '\r')
            --last;
        lines.emplace_back(p, static_cast<int32_t>(last - p));
        if (lines.size() == 1)
            fields = count;
        else if (count != fields)
            return -1;
        // A line feed at the very end of the text closes the last line and does not open an empty
        // one, so text copied with a final line break has no extra row.
        p = *end ? end + 1 : end;
    }
    return fields;
}

void XiCvListClipboard::SplitFields(const XiString& line, std::vector<XiString>& fields) {
    // Gives one field more than the line has tabs, matching the count in SplitLines. An empty line
    // gives one empty field, so the result is never empty, which AssignFieldsFromText relies on.
    fields.clear();
    const char* p = line.c_str();
    for (;;) {
        const char* end = p;
        while (*end && *end != '\t')
            ++end;
        fields.emplace_back(p, static_cast<int32_t>(end - p));
        if (!*end)
            return;
        p = end + 1;
    }
}

// --- Pasting ------------------------------------------------------------------------------

bool XiCvListClipboard::AssignFieldsFromText(XiDbRowGroupImp& group, XiCvDeltaRowGroupImp& undo,
                                             const std::vector<XiString>& fields, XiCellRangeImp& selection) {
    assert(!fields.empty());
    group.WriteBack();
    // Only the column walk starts again; the caller has already placed the selection on the row
    // whose columns are wanted.
    selection.ResetColumns();
    size_t field = 0;
    bool changed = false;
    XiDbRowGroup record(&group);
    const int32_t shownRow = list_.FindRow(record);
    for (int32_t c = selection.NextColumn(); c >= 0; c = selection.NextColumn()) {
        const XiString& text = fields[field];
        // The index wraps, so a short line repeats across the selection: two fields over four
        // columns are used as 0, 1, 0, 1. It moves on before the checks below, so a skipped column
        // does not shift the fields of those after it.
        field = (field + 1) % fields.size();
        // A column number the XI list knows but that names none of our
        // children is skipped (its field is used up all the same).
        if (c >= list_.GetChildCount())
            continue;
        XiHandle<XiControlImp> child;
        list_.GetChild(child, c);
        if (child.IsEmpty() || !child->IsKindOf(XiCvColumnImp::StaticTypeId()))
            continue;
        auto& column = static_cast<XiCvColumnImp&>(*child);
        // Columns that are unbound, read-only or without this attribute bit take nothing, and the
        // same goes for primary key fields below. Such a column is passed over without a message
        // and the rest of the row is still pasted.
        if (!column.IsBound() || column.HasAttribute(kXiColumnReadOnly) || !column.HasAttributeBit1())
            continue;
        XiDbColumnImp* target = column.GetRowColumn(group);
        if (!target || IsPrimaryKeyField(group, *column.GetBoundPosition()))
            continue;
        // A refused text costs only its own field; the other fields of the row are still assigned
        // and saved.
        if (!AssignFieldText(column, *target, text))
            continue;
        changed = true;
        if (shownRow >= 0)
            list_.RedrawRow(shownRow);
    }
    if (!changed)
        return false;
    // The row is saved once, after all its fields are assigned. A refused save is reported with
    // the table's error and leaves no entry in the undo record.
    if (!group.SaveChanges()) {
        ReportPasteRefusal(group.GetFirstTable());
        return false;
    }
    // The rows hold the new values and the saved rows the old ones: what
    // the undo record starts from.
    undo.Add(XiMake<XiCvDeltaRowChangeImp>(group));
    group.WriteBack();
    return true;
}

bool XiCvListClipboard::AssignFieldText(XiCvColumnImp& column, XiDbColumnImp& target, const XiString& text) {
    const XiValue value = target.GetValue();
    // This test comes before the validator, so a blank clears such a field even where the
    // validator would not accept an empty text.
    if (text.IsEmpty() && column.EmptyMeansNull()) {
        value->SetNull(true);
        return true;
    }
    // The conversion works on a copy, made from the field's value so that it starts with the
    // field's type. The field itself changes only in the final assignment, after the text was
    // accepted.
    XiValue converted(new XiValueImp(*value));
    bool accepted = true;
    if (const XiDbValidateDef& format = column.GetValidation(); format.IsSet()) {
        // The validator reads its text from a control, and a paste has no cell being edited, so a
        // string control holds the text for it. When the definition yields no validator the text
        // counts as refused.
        auto control = XiMake<XiDbStringControlImp>();
        control->SetText(text);
        XiDbValidate validator;
        format->CreateValidator(validator, XiDbTextControl(control));
        accepted = validator.IsSet() && validator->CheckText();
        if (accepted)
            validator->ConvertText(text, converted);
    } else {
        accepted = XiCvConvertCellText(converted, text);
    }
    if (!accepted) {
        // The field keeps its value; the text is named once the paste ends.
        XiCvReportRefusedCellText(column, text);
        return false;
    }
    value->Assign(converted);
    return true;
}

void XiCvListClipboard::ReportPasteRefusal(XiDbTableImp* table) {
    if (!table || table->GetErrorReceiver().IsEmpty() || table->GetErrorReceiver()->GetCode() == 0)
        return;
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ReportErrorObject(table->GetErrorReceiver());
    // Cleared once reported, so that the closing call in PasteText does not show the same refusal
    // again. It is cleared even when there is no application to report to.
    table->GetErrorReceiver()->Clear();
}

void XiCvListClipboard::PasteText(const XiString& text) {
    XinCursorWaitBegin();
    const XiHandle<XiCellRangeImp> selection = MakeSelectionRange();
    if (selection.IsEmpty() || list_.view_.IsEmpty())
        return;
    // Must agree with the branch further down that does the pasting: whole columns count and paste
    // the view's records, anything else the selected XI rows.
    const bool allRecords = selection->IsColumnSelection();
    int32_t rows = 0;
    if (allRecords) {
        rows = list_.GetRecordCount();
    } else {
        selection->ResetRows();
        while (selection->NextRow() >= 0)
            ++rows;
    }
    // Selected cells are walked per row: the first selected row's columns
    // count (a text that tiles them tiles every row the same way).
    int32_t columns = 0;
    // The row count has used up the walk, so it starts again. A cell selection then needs one step
    // onto its first row before its columns can be counted.
    selection->ResetRows();
    if (!allRecords)
        (void)selection->NextRow();
    selection->ResetColumns();
    while (selection->NextColumn() >= 0)
        ++columns;
    // An empty selection ends the paste without a message.
    if (rows == 0 || columns == 0)
        return;
    std::vector<XiString> lines;
    const int32_t fields = SplitLines(text, lines);
    XiString message;
    // Covers both an empty text and lines of unequal length. Past this point there is at least one
    // line and one field, so the divisions below cannot be by zero.
    if (fields <= 0) {
        LookupString(message, kXiMsgPasteNoFields);
        ReportActionNote(kXiErrRunTime, message);
        return;
    }
    // The text is laid over the selection like tiles.
    if (rows % static_cast<int32_t>(lines.size()) != 0 || columns % fields != 0) {
        // Two lines fill four rows twice over. Two lines on three rows leave a remainder, and so
        // do three lines on two rows, so a text larger than the selection is refused as well.
        // Nothing has been changed yet.
        LookupString(message, kXiMsgPasteDoesNotFit);
        ReportActionNote(kXiErrRunTime, message);
        return;
    }
    const XiDbRowGroup viewGroup = list_.view_->GetRowGroup();
    // One record gathers the changes of every pasted row and is handed over at the end, which
    // makes the whole paste a single undo step.
    auto undo = XiMake<XiCvDeltaRowGroupImp>(DatabaseOf(*viewGroup));
    // Holds the list until the method returns, whatever the saves and error reports set off.
    XiHandle<XiControlImp> keep(&list_);
    {
        // Refused texts are gathered while this guard lives. The flush has to stay inside the
        // block, after the last row.
        XiCvErrorCollectGuard collect;
        std::vector<XiString> split;
        size_t line = 0;
        auto pasteInto = [&](XiDbRowGroupImp& group) {
            SplitFields(lines[line], split);
            // Lines wrap as fields do: with two lines and four rows the lines go 0, 1, 0, 1.
            line = (line + 1) % lines.size();
            (void)list_.AssignFieldsFromText(group, *undo, split, *selection);
        };
        if (allRecords) {
            XiDbRowGroup record;
            if (list_.view_->First(record)) {
                XiDbDatabaseImp* database = DatabaseOf(*record);
                // One transaction spans all records, so the begin and its matching end stay
                // outside the loop.
                const bool begun = XiCvBeginListTransaction(database);
                for (bool have = true; have;) {
                    // Keeps the old values before the fields are overwritten; the undo entry is
                    // built from these saved rows.
                    record->MakeSavedRows();
                    pasteInto(*record);
                    XiDbRowGroup next;
                    have = list_.view_->Next(record, next);
                    record = next;
                }
                EndOn(database, begun);
            }
        } else {
            // Cell selections are pasted through one working group that is refilled for each row,
            // so the edits are made in the copy and not in the record group the list handed out.
            auto working = XiMake<XiDbRowGroupImp>(*viewGroup);
            XiDbDatabaseImp* database = DatabaseOf(*working);
            const bool begun = XiCvBeginListTransaction(database);
            // The counting above left the walk on the first row, so without this reset the paste
            // would begin at the second.
            selection->ResetRows();
            for (int32_t row = selection->NextRow(); row >= 0; row = selection->NextRow()) {
                XiDbRowGroup record;
                if (!list_.XiRowRecord(row, record) || record.IsEmpty())
                    continue;
                working->CopyFrom(*record);
                working->MakeSavedRows();
                pasteInto(*working);
            }
            EndOn(database, begun);
        }
        // A paste that stored nothing adds no empty undo step.
        if (undo->GetCount() > 0)
            if (XiCvInterfaceImp* interface = list_.RuntimeInterface())
                interface->AddChange(undo);
        // Picks up an error still standing on the view's first table, then shows everything
        // collected.
        if (XiCvApplication* application = XiCvApplication::Get()) {
            ReportPasteRefusal(viewGroup->GetFirstTable());
            (void)application->FlushCollectedErrors();
        }
    }
    // Runs after the transaction has ended and the collecting guard is gone.
    if (XiCvApplication* application = XiCvApplication::Get())
        application->UpdateDatabaseChangedState();
}

// --- Commands ---------------------------------------------------------------------------

void XiCvListClipboard::OnCommand(int32_t tag) {
    if (tag == kXiTagCopy) {
        const XiString text = CopyToText(CopyMode::kAll);
        // The length includes the terminating zero. An empty copy leaves the clipboard as it was.
        if (!text.IsEmpty())
            (void)XinClipboardPut(kXiClipboardText, text.GetLength() + 1, text.c_str());
        return;
    }
    if (tag != kXiTagPaste || !XinClipboardFormatAvailable(kXiClipboardText))
        return;
    int32_t size = 0;
    void* data = XinClipboardGet(kXiClipboardText, &size, nullptr, 0);
    if (!data)
        return;
    const char* bytes = static_cast<const char*>(data);
    // The text ends at the first zero byte or at the reported size, whichever comes first, so data
    // without a terminator is not read past its end.
    int32_t length = 0;
    while (length < size && bytes[length])
        ++length;
    const XiString text(bytes, length);
    // The clipboard data is ours to free. The text has been built from it by now, and freeing it
    // here covers each early return inside PasteText.
    XinMemoryFree(data);
    PasteText(text);
}

void XiCvListImp::OnCommand(const XiHandle<XiControlImp>& control, XiCommandEvent& record) {
    (void)control;
    // Only the tag matters; tags other than copy and paste are ignored there.
    clipboard_.OnCommand(record.tag);
}
