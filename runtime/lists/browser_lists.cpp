// The two lists of a browser window: the record list over the view the
// opening statement made, and the column list of the chosen columns with
// a value text each.
#include "runtime/lists/browser_lists.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "core/message_text.h"
#include "db/core/access_row.h"
#include "db/core/database.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/controls/bound_control.h"
#include "runtime/lists/list_steps.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/opener.h"
#include "script/model/expr_parser.h"
#include "xi/classes/res_registry.h"

namespace {

// Names of the column table's fields, by string id, in their order.
enum : XiStringId {
    // The rest of the code addresses these fields by number, not by name: 0 row index, 1 column
    // index, 2 display name, 3 column id, 4 value text. The numbers come from the order in which
    // BuildColumnTable adds the fields, so a change of that order must also reach the key, the
    // inserts, RewriteValues, FillValues and CopyValuesToRow.
    kRowIndexField = 3019,
    kColumnIndexField = 3020,
    kDisplayNameField = 3024,
    kColumnIdField = 3022,
    kValueTextField = 3025,
};
// The record list's column ids start here, one per column position.
constexpr int32_t kFirstColumnId = 10;

XiString Text(XiStringId id) {
    XiString out;
    LookupString(out, id);
    return out;
}

void ReportOn(XiResourceImp& node, XiStringId id) {
    XiString message;
    LookupString(message, id);
    node.ReportError(message);
}

// What the opening statement of the interface gives a browser list. False
// without opening statement (nothing to show, no message) and for one that
// opens no browsers (3037 through the reader).
bool TakeBrowserSource(XiCvBrowserSource& out, XiCvInterfaceImp* interface, XiResourceImp& node) {
    // A true result therefore implies a non-null interface; BuildColumnTable relies on that and
    // uses the interface without a check of its own.
    if (!interface)
        return false;
    XiResAction opener;
    interface->GetOpeningAction(opener);
    if (opener.IsEmpty())
        return false;
    // The kind test has to stand before the cast. An opener of the right kind that yields no
    // source falls through to the same message as one of another kind.
    if (opener->IsKindOf(XiCvWindowOpenerImp::StaticTypeId()) &&
        static_cast<const XiCvWindowOpenerImp&>(*opener).GetBrowserSource(out))
        return true;
    ReportOn(node, kXiMsgNotABrowserOpener);
    return false;
}

// Every record of the table, as rows of their own (the caller may then
// update them without disturbing the walk).
std::vector<XiDbRow> AllRecords(XiDbTableImp& table) {
    // The walk finishes before the caller sees a record, and each entry holds its own values, so
    // later updates or a requery cannot change what was collected.
    std::vector<XiDbRow> out;
    XiDbView all = XiMake<XiDbViewImp>(table);
    XiDbRowGroup record;
    for (bool more = all->First(record); more && record.IsSet();) {
        auto copy = XiMake<XiDbRowImp>(table);
        copy->CopyValuesFrom(*record->GetFirstRow());
        out.push_back(copy);
        XiDbRowGroup next;
        more = all->Next(record, next);
        record = next;
    }
    return out;
}

// Null becomes -1, which no valid index equals, so the range checks of FillValues and the test for
// row 0 in CopyValuesToRow drop such a record without a separate null test.
int32_t IntegerAt(const XiDbRowImp& row, int32_t column) {
    const XiValue value = row.ColumnAt(column)->GetValue();
    return value->IsNull() ? -1 : value.AsLongInt();
}

// The text a value shows in the column list: dates through the format when
// one is given, everything else (and a null date) as its own text.
XiValue ValueText(const XiValue& value, const XiString& format) {
    // Only a non-null date with a non-empty format is turned into a string; in the other cases the
    // value is passed on with its own type, and the assignment to the text field converts it.
    const int32_t type = value->GetTypeCode();
    if ((type == kXiTypeDateTime || type == kXiTypeDate) && !format.IsEmpty() && !value->IsNull()) {
        XiHandle<XiDateTimeImp> when;
        value.AsDateTime(when);
        XiString out;
        if (when.IsSet())
            when->Format(out, format.c_str());
        return XiValue(out);
    }
    return value;
}

// The display name of the column at the position: the field's description,
// else the column's name, qualified by its access row's name beyond the
// first row; line feeds become blanks, as the table shows one line each.
XiString DisplayName(const XiDbRowGroupImp& group, const XiDbArrayPositionImp& position) {
    // A description is used as it stands; only the fallback name gets the row prefix. With no
    // description, field City at row index 0 shows as "City", while the same field at row index 1
    // in a row named Address shows as "Address.City".
    const int32_t r = position.GetRowIndex(), c = position.GetColumnIndex();
    XiString name;
    const XiDbAccessRowImp* row = r >= 0 && r < group.GetAccessRowCount() ? group.AccessRowAt(r) : nullptr;
    const XiDbFieldImp* field = row && row->GetTable() ? row->GetTable()->FieldAt(c) : nullptr;
    if (field)
        name = field->GetDescription();
    if (name.IsEmpty()) {
        // The row group names its columns "row.column": the first row's
        // columns go by their plain names, a related row's keep the row.
        if (field) {
            // The plain field name is what the prefix below is added to. The other branch takes
            // the group's column name and gets no prefix, because the test below also asks for a
            // field.
            name = field->GetName();
        } else if (const XiDbColumn column = group.GetColumn(position); column.IsSet()) {
            name = column->GetName();
        }
        if (r > 0 && row && field)
            name = row->GetName().PlusText(".") + name;
    }
    std::string flat = name.c_str();
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    return XiString(flat.c_str());
}

} // namespace

// --- The record list ------------------------------------------------------------------

XiCvBrowserListImp::XiCvBrowserListImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    IncRef(); // handles made while reading must not end the list
    XiCvBrowserSource source;
    // Without a usable source the definition is still read in full, but no view, generated columns
    // or fixed filter come from an opener.
    const bool fromOpener = TakeBrowserSource(source, interface, node);
    if (fromOpener)
        SetUpFrom(source, node.GetErrors());
    const XiHandle<XiResInterfaceImp> owner(interface);
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            switch (node.GetKeywordId()) {
            case kXiKwBrowserRecordLimit:
                // The limit belongs to the view, which is why the set-up from the opener runs
                // before the properties are read. Without a view the property has no effect.
                if (GetView().IsSet())
                    (void)GetView()->SetRecordLimit(node.GetLong());
                break;
            case kXiKwBrowserMaxColumnWidth:
                // Only stored here; the widths are cut after the loop, so it does not matter where
                // the property stands among the others.
                maxWidth_ = node.GetInteger();
                break;
            default:
                if (!ReadProperty(node, XiHandleBase(), owner))
                    node.ReportUnknownProperty();
            }
        }
    }
    // Both steps need the complete set of columns, generated and declared, and so wait until the
    // whole definition has been read.
    LimitColumnWidths();
    ConvertColumnPosition();
    // This only stores the bound condition. The constant-false filter from the set-up stays in
    // force until the next SetFilter call, which then joins the stored condition to its own.
    if (fromOpener)
        BindFixedFilter(source);
    CreateSelectionTable(interface, node.GetErrors());
    DecRef();
}

XiHandle<XiImp>& XiCvBrowserListImp::Create(XiHandle<XiImp>& out, XiResourceImp& node,
                                            const XiHandleBase& argument,
                                            const XiHandle<XiResInterfaceImp>& interface) {
    out = XiHandle<XiImp>(new XiCvBrowserListImp(node, XiCvCreatorInterface(argument, interface)));
    return out;
}

void XiCvBrowserListImp::SetUpFrom(const XiCvBrowserSource& source, const XiError& errors) {
    // The generated columns are bound against the view's row group, so a source lacking either
    // leaves the list without both view and columns.
    if (source.runningView.IsEmpty() || source.runningView->GetRowGroup().IsEmpty())
        return;
    // The view must be in place before the filter and the columns. The fixed filter is still empty
    // at this point, so SetFilter passes the constant false on unchanged.
    SetView(source.runningView, errors);
    // No record shows before the window's first search.
    SetFilter(XiExpr(XiMake<XiExprValueImp>(XiValue(false))));
    for (int32_t i = 0; i < source.columns.GetCount(); ++i)
        AddGeneratedColumn(source, i);
}

// The id follows from the place in the statement: index 0 gives 10, index 2 gives 12.
// BuildColumnTable stores the same sum in field 3, so a record of the column list and a column of
// this list that stem from the same index carry the same id.
void XiCvBrowserListImp::AddGeneratedColumn(const XiCvBrowserSource& source, int32_t index) {
    assert(GetView().IsSet());
    const XiDbRowGroup group = GetView()->GetRowGroup();
    assert(group.IsSet());
    const XiHandle<XiDbArrayPositionImp> position(source.columns.AtAs<XiDbArrayPositionImp>(index));
    assert(position.IsSet()); // the statement keeps only positions it resolved
    const XiDbColumn data = group->GetColumn(*position);
    auto column = XiMake<XiCvColumnImp>(index + kFirstColumnId, 0, XiString());
    // The column was made with an empty field name, so nothing could be looked up by name. The
    // position is set first, and binding to the group then supplies the field's width, which the
    // calculation below starts from.
    column->SetBoundField(position);
    column->BindToRowGroup(group);
    column->SetReadOnly(true);
    column->SetAttribute4000IfNotCreated(true);
    XiString heading;
    if (data.IsSet()) {
        // The heading found here replaces whatever text the binding gave the column; without
        // column data it stays empty.
        if (data->GetInfo().IsSet())
            heading = data->GetInfo()->GetHeading();
        // The row group calls its columns "row.column"; the heading is the
        // column's own name.
        if (heading.IsEmpty())
            heading = XiDbShortColumnName(*data);
    }
    column->SetText(heading);
    // Widths count eighths of a character, so each heading character needs 8. A heading of 7
    // characters wants 56; with a field width of 40 the larger 56 wins, and a factor of 1.3 gives
    // 72.8, which the added 0.5 and the cast round to 73.
    const int32_t wanted = std::max(column->GetWidth(), 8 * static_cast<int32_t>(heading.GetLength()));
    column->SetWidth(static_cast<int32_t>(wanted * source.widthFactor + 0.5));
    AddColumn(column);
}

// A missing or non-positive maximum falls back to the default. Narrower columns keep their width,
// since the limit only cuts.
void XiCvBrowserListImp::LimitColumnWidths() {
    if (maxWidth_ < 1)
        maxWidth_ = kXiBrowserDefaultMaxWidth;
    // The column objects too, so that a column shown again later keeps the
    // limit.
    for (int32_t i = 0; i < Columns().GetColumnObjectCount(); ++i)
        if (Columns().ColumnObjectAt(i)->GetWidth() > maxWidth_)
            Columns().ColumnObjectAt(i)->SetWidth(maxWidth_);
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        GetChild(child, i);
        // Children need not be columns, so the kind is tested before the cast.
        if (child.IsEmpty() || !child->IsKindOf(XiColumnImp::StaticTypeId()))
            continue;
        auto& column = static_cast<XiColumnImp&>(*child);
        if (column.GetWidth() > maxWidth_)
            column.SetWidth(maxWidth_);
    }
}

void XiCvBrowserListImp::ConvertColumnPosition() {
    // A column given by its place (1 the first) names the column there by
    // id, now that the generated columns exist.
    if (Mirrors().IsSearchColumnResolved())
        return;
    // Places count from 1 and children from 0: place 2 reads child 1, whose id is 11 when the
    // children are just the generated columns in order. A place of 0 or less, or beyond the last
    // child, is left as it is.
    const int32_t place = GetSearchColumn();
    if (place <= 0 || place - 1 >= GetChildCount())
        return;
    XiHandle<XiControlImp> child;
    GetChild(child, place - 1);
    if (child.IsSet())
        SetSearchColumn(child->GetId(), true);
}

// Turns the statement's unbound filter into an expression over the view's row group and keeps it
// in fixedFilter_. If anything needed is absent or the binding fails, fixedFilter_ stays empty and
// SetFilter then works as in the base list.
void XiCvBrowserListImp::BindFixedFilter(const XiCvBrowserSource& source) {
    if (source.filter.IsEmpty() || GetView().IsEmpty())
        return;
    const XiDbRowGroup group = GetView()->GetRowGroup();
    if (group.IsEmpty() || group->GetContext().IsEmpty())
        return;
    ActionExpression condition;
    condition.Set(source.filter);
    if (XiCvApplication* application = XiCvApplication::Get())
        condition.ErrorReceiver = application->ErrorHandlers().GetDialogHandler();
    XiResScopeImp& scope = *group->GetContext();
    // The parent has to be set before the binding, so that names the row group's context does not
    // hold can be found in the context the statement came with.
    scope.SetParent(XiResScope(source.bindContext.Get()));
    auto parser = XiMake<XiResExprParserImp>(XiResScope(&scope), true);
    if (condition.Bind(XiResScope(&scope), XiExprParser(parser)) && condition.Bound.IsSet())
        fixedFilter_ = condition.Bound;
}

// Callers cannot remove the fixed condition: an empty expression means the fixed filter alone, and
// another one is joined to it. With a fixed "A" and an expression "B" the base list receives "A
// and B". The empty cases are split off so that a conjunction is built only from two real
// expressions.
void XiCvBrowserListImp::SetFilter(const XiExpr& expression) {
    if (expression.IsEmpty())
        XiCvListImp::SetFilter(fixedFilter_);
    else if (fixedFilter_.IsEmpty())
        XiCvListImp::SetFilter(expression);
    else
        XiCvListImp::SetFilter(fixedFilter_ && expression);
}

// The lookup has a side effect: the first row of the loaded record is assigned to the current row
// group before the names are compared, so the row returned reflects that record. Without a loaded
// record the group keeps its values. The pointer is not counted and belongs to the current row
// group.
XiDbAccessRowImp* XiCvBrowserListImp::FindAccessRow(const XiString& name) {
    const XiDbRowGroup& current = CurrentRow().Group();
    if (current.IsEmpty())
        return nullptr;
    const XiDbRowGroup record = GetLoadedRecordRowGroup();
    if (record.IsSet() && current->GetAccessRowCount() > 0 && record->GetAccessRowCount() > 0)
        current->AssignRow(*record->GetFirstRow());
    for (int32_t i = 0; i < current->GetAccessRowCount(); ++i)
        if (current->AccessRowAt(i)->GetName().CompareString(name, true) == 0)
            return current->AccessRowAt(i);
    return nullptr;
}

// --- The column list ------------------------------------------------------------------

XiCvBrowserColumnListImp::XiCvBrowserColumnListImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    IncRef(); // handles made while reading must not end the list
    const XiHandle<XiResInterfaceImp> owner(interface);
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            // The name given with this property becomes the name of the memory table; the
            // remaining properties are offered to the base list.
            if (node.GetKeywordId() == kXiKwBrowserColumnTable)
                BuildColumnTable(node, interface, node.GetName());
            else if (!ReadProperty(node, XiHandleBase(), owner))
                node.ReportUnknownProperty();
        }
    }
    CreateSelectionTable(interface, node.GetErrors());
    DecRef();
}

XiHandle<XiImp>& XiCvBrowserColumnListImp::Create(XiHandle<XiImp>& out, XiResourceImp& node,
                                                  const XiHandleBase& argument,
                                                  const XiHandle<XiResInterfaceImp>& interface) {
    out = XiHandle<XiImp>(new XiCvBrowserColumnListImp(node, XiCvCreatorInterface(argument, interface)));
    return out;
}

// Builds a memory table with one record per chosen column and makes a view over it the list's
// view. The value texts are not written here; FillValues supplies them later from a row group.
void XiCvBrowserColumnListImp::BuildColumnTable(XiResourceImp& node, XiCvInterfaceImp* interface,
                                                const XiString& name) {
    XiCvBrowserSource source;
    if (!TakeBrowserSource(source, interface, node))
        return;
    XiDbDatabase work;
    GetWorkDatabaseOf(work, interface->GetContext().Get());
    auto table = XiMake<XiDbMemoryTableImp>(name, work.Get(), false);
    const XiValueType integer(XiMake<XiDbDomainImp>(kXiTypeShortInt));
    const XiValueType text(XiMake<XiDbDomainImp>(kXiTypeVarString));
    for (const auto& [id, type] : {std::pair{kRowIndexField, &integer},
                                   {kColumnIndexField, &integer},
                                   {kDisplayNameField, &text},
                                   {kColumnIdField, &integer},
                                   {kValueTextField, &text}})
        (void)table->AddField(XiMake<XiDbFieldImp>(Text(id), *type), true);
    // The key is field 3, the column id. As the id is the loop index plus 10, no two records share
    // a key value.
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(3)), false));
    (void)table->AddKey(key);

    // Without a running view there is no group to name the columns from, so the table stays
    // without records, but the list still gets its view.
    const XiDbRowGroup group =
        source.runningView.IsSet() ? source.runningView->GetRowGroup() : XiDbRowGroup();
    if (group.IsSet()) {
        // One row serves as the buffer for all inserts; fields 0 to 3 are overwritten on each
        // turn, so nothing carries over from the record before.
        auto row = XiMake<XiDbRowImp>(*table);
        const bool begun = XiCvBeginListTransaction(work.Get());
        for (int32_t i = 0; i < source.columns.GetCount(); ++i) {
            const XiDbArrayPositionImp& position = *source.columns.AtAs<XiDbArrayPositionImp>(i);
            (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(position.GetRowIndex()));
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(position.GetColumnIndex()));
            (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(DisplayName(*group, position)));
            (void)row->ColumnAt(3)->GetValue()->AssignFrom(XiValue(i + kFirstColumnId));
            (void)table->InsertRecord(*row, false);
        }
        if (begun)
            (void)work->EndTransaction(true);
    }
    XiDbView view = XiMake<XiDbViewImp>(*table);
    // The view is bound to the window's context before the list takes it over.
    view->Bind(XiResScope(interface->GetContext().Get()));
    SetView(view, node.GetErrors());
    KeepOwnTable(table);
}

// Shared by ClearValues and FillValues. The callable gets each record and an empty value; it
// returns true to have the value written to field 4, or false to leave that record untouched. The
// view is queried again afterwards even if no record changed.
template <class Answer>
void XiCvBrowserColumnListImp::RewriteValues(bool moveFocus, bool reportAfter, Answer&& answer) {
    XiDbTableImp* table = GetTable();
    if (!table)
        return;
    // Holds the table for the whole call, since the focus changes and the requery below run code
    // outside this function.
    const XiHandle<XiDbTableImp> keep(table);
    XiDbDatabaseImp* database = table->GetDatabase();
    XiCvInterfaceImp* interface = XiCvInterfaceOf(*this);
    // An open cell editor stores its text before the values change under it.
    XiHandle<XiControlImp> focused;
    if (interface && moveFocus) {
        interface->GetFocusControl(focused);
        if (focused.IsSet())
            interface->SetFocus();
    }
    // Taken after the focus has moved, so that a text the editor has just stored is part of the
    // records that are copied and compared.
    const std::vector<XiDbRow> records = AllRecords(*table);
    const bool begun = XiCvBeginListTransaction(database);
    if (reportAfter && database && database->GetErrorReceiver().IsSet() &&
        database->GetErrorReceiver()->GetCode() != 0)
        if (XiCvApplication* application = XiCvApplication::Get())
            application->ReportErrorObject(database->GetErrorReceiver());
    for (const XiDbRow& old : records) {
        XiValue value;
        if (!answer(*old, value))
            continue;
        auto changed = XiMake<XiDbRowImp>(*table);
        // The copy carries over the indexes, name and id, so that the update changes field 4
        // alone; the old row tells the table which record is meant.
        changed->CopyValuesFrom(*old);
        (void)changed->ColumnAt(4)->GetValue()->AssignFrom(value);
        (void)table->UpdateRecord(*old, *changed);
    }
    if (begun)
        (void)database->EndTransaction(true);
    // The updates went to the table directly, so the view must fetch its records again to show
    // them. The focus returns only after that, when the control can pick up the new text.
    if (GetView().IsSet())
        GetView()->Requery();
    if (focused.IsSet())
        focused->SetFocus();
}

void XiCvBrowserColumnListImp::ClearValues() {
    RewriteValues(true, false, [](const XiDbRowImp&, XiValue& value) {
        value = XiValue(XiString());
        return true;
    });
}

void XiCvBrowserColumnListImp::FillValues(const XiDbRowGroupImp& group, const XiString& format) {
    XiCvInterfaceImp* interface = XiCvInterfaceOf(*this);
    // The focus stays where it is while the interface's flag is set. Without an interface the
    // value makes no difference, because RewriteValues then moves no focus.
    const bool moveFocus = !interface || !interface->IsFlagSet();
    RewriteValues(moveFocus, true, [&](const XiDbRowImp& record, XiValue& value) {
        const int32_t r = IntegerAt(record, 0), c = IntegerAt(record, 1);
        // A record may name an access row the group does not have.
        if (r < 0 || r >= group.GetAccessRowCount())
            return false;
        // The access row may hold no row, and the stored column index may not fit it. Such a
        // record keeps its previous text instead of being cleared.
        const XiDbRow& row = group.AccessRowAt(r)->GetRow();
        if (row.IsEmpty() || c < 0 || c >= row->GetColumnCount())
            return false;
        value = ValueText(row->ColumnAt(c)->GetValue(), format);
        return true;
    });
}

// Only records with row index 0 are copied, as the target is a single row. A record with indexes 0
// and 3 writes its text to column 3; one with 1 and 3 is skipped, since its column belongs to
// another access row. The target column's value converts the text, and a refusal is not reported
// here.
void XiCvBrowserColumnListImp::CopyValuesToRow(XiDbRowImp& row) {
    XiDbTableImp* table = GetTable();
    if (!table)
        return;
    for (const XiDbRow& record : AllRecords(*table)) {
        const int32_t r = IntegerAt(*record, 0), c = IntegerAt(*record, 1);
        if (r != 0 || c < 0 || c >= row.GetColumnCount())
            continue;
        (void)row.ColumnAt(c)->GetValue()->AssignFrom(record->ColumnAt(4)->GetValue());
    }
}

// Has to run before a definition with either type code is read, since the Create functions are
// reached through this registration.
void RegisterBrowserLists() {
    RegisterResMakeInfo(kXiTypeBrowserList, &XiCvBrowserListImp::Create);
    RegisterResMakeInfo(kXiTypeBrowserColumnList, &XiCvBrowserColumnListImp::Create);
}
