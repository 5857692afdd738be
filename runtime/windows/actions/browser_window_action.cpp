// The browser window statement and the search window statement built on
// it: the columns a browser shows, its sort order and the fresh view over
// the browsed row that its lists take while the window opens.
#include "runtime/windows/actions/browser_window_action.h"

#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "db/core/access_row.h"
#include "db/core/db_messages.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "runtime/app/context.h"
#include "runtime/windows/interface.h"
#include "script/actions/statement_results.h"
#include "script/model/action_factory.h"

namespace {

using FieldItem = XiCvActionBrowserWindowImp::FieldItem;
using RowItem = XiCvActionBrowserWindowImp::RowItem;

// The arrays hold untyped pointers, so the cast is unchecked: Item must be the type that was
// appended. relatedRows_ holds RowItem; the shown, hidden and sort arrays hold FieldItem.
template <class Item> Item* ItemAt(const XiPtrArray& items, int32_t index) {
    return static_cast<Item*>(items.At(index));
}

// Deletes through the real type, since the array knows only pointers, then empties the array so
// that no dangling pointer stays in it.
template <class Item> void DeleteItems(XiPtrArray& items) {
    for (int32_t i = 0; i < items.GetCount(); ++i)
        delete ItemAt<Item>(items, i);
    items.RemoveAll();
}

// Makes a new item for each one in from, so that two statements never delete the same item. Items
// are appended: whatever to already holds stays in front.
template <class Item> void CopyItems(XiPtrArray& to, const XiPtrArray& from) {
    for (int32_t i = 0; i < from.GetCount(); ++i)
        to.Append(new Item(*ItemAt<Item>(from, i)));
}

// The caller owns the item. The error reference is made while the reader still stands on the
// property, because the name is resolved only at binding, when the reader is no longer at hand.
FieldItem* MakeField(XiResourceImp& reader, bool descending) {
    auto* item = new FieldItem;
    item->name = reader.GetName();
    item->descending = descending ? 1 : 0;
    reader.MakeErrorReference(item->errors);
    return item;
}

// The field's position in the group; a name that resolves to nothing is
// reported (2028 with the table of the first access row).
XiHandle<XiDbArrayPositionImp> ResolvePosition(const FieldItem& item, const XiDbRowGroupImp& group) {
    XiHandle<XiDbArrayPositionImp> position = group.ResolveColumn(item.name, false, XiError());
    if (position.IsSet())
        return position;
    // Stays empty when the group has no access row or its first one has no table; the message is
    // reported all the same.
    XiString tableName;
    if (group.GetAccessRowCount() > 0 && group.AccessRowAt(0)->GetTable())
        tableName = group.AccessRowAt(0)->GetTable()->GetName();
    XiString text;
    LookupString(text, kXiMsgFieldNotInTable, item.name, tableName);
    XiCvReportDefinitionError(item.errors, text);
    // The handle is empty here, so callers must test it before use.
    return position;
}

// The index of the group's access row of the item's name; -1, reported
// (2115), when none has it.
int32_t FindAccessRow(const RowItem& item, const XiDbRowGroupImp& group) {
    // With several access rows of the same name the first one wins.
    for (int32_t i = 0; i < group.GetAccessRowCount(); ++i)
        if (group.AccessRowAt(i)->GetName().CompareString(item.name, true) == 0)
            return i;
    XiString text;
    LookupString(text, kXiMsgNoSuchRow, item.name);
    XiCvReportDefinitionError(item.errors, text);
    return -1;
}

// Every column of the access row, in column order.
void AppendAllColumns(XiHandleArray& to, const XiDbRowGroupImp& group, int32_t rowIndex) {
    // An unset row adds nothing. Otherwise each position pairs the access row's index with a
    // column's: row 1 with three columns gives (1,0), (1,1), (1,2).
    const XiDbRow& row = group.AccessRowAt(rowIndex)->GetRow();
    for (int32_t c = 0; row.IsSet() && c < row->GetColumnCount(); ++c)
        to.Append(XiMake<XiDbArrayPositionImp>(rowIndex, c));
}

// Gives each statement class a plain function of the same signature, which Register hands to the
// action factory.
template <class Statement>
XiResActionImp* CreateStatement(XiResourceImp& reader, const XiResVariableContext& context) {
    return new Statement(reader, context);
}

} // namespace

// --- Construction ----------------------------------------------------------------

XiCvActionBrowserWindowImp::XiCvActionBrowserWindowImp(XiResourceImp& reader,
                                                       const XiResVariableContext& context) {
    ReadDefinition(reader, context, nullptr);
}

// Copies what was read from the definition, not what binding produced: the bound view, bind
// context, sort order and columns are left out. A copy therefore has to be bound itself before
// Execute can open a window.
XiCvActionBrowserWindowImp::XiCvActionBrowserWindowImp(const XiCvActionBrowserWindowImp& other)
    : XiCvActionWindowImp(other), row_(other.row_), view_(other.view_), filter_(other.filter_),
      widthFactor_(other.widthFactor_), rowName_(other.rowName_) {
    CopyItems<RowItem>(relatedRows_, other.relatedRows_);
    CopyItems<FieldItem>(shownFields_, other.shownFields_);
    CopyItems<FieldItem>(hiddenFields_, other.hiddenFields_);
    CopyItems<FieldItem>(sortFields_, other.sortFields_);
}

// The item arrays own their items through raw pointers, so each is emptied here with the type it
// was filled with.
XiCvActionBrowserWindowImp::~XiCvActionBrowserWindowImp() {
    DeleteItems<RowItem>(relatedRows_);
    DeleteItems<FieldItem>(shownFields_);
    DeleteItems<FieldItem>(hiddenFields_);
    DeleteItems<FieldItem>(sortFields_);
}

void XiCvActionBrowserWindowImp::ReadDefinition(XiResourceImp& reader, const XiResVariableContext& context,
                                                ObjectReference* ownReference) {
    IncRef(); // handles made while reading must not end the statement
    ReadNode(reader, context, ownReference);
    DecRef();
}

// True means the keyword belonged to this statement and was consumed. Field and related row
// properties may repeat and keep the order they were read in, which later decides column and sort
// order; a repeated width factor replaces the earlier one.
bool XiCvActionBrowserWindowImp::ReadOwnProperty(XiResourceImp& reader, const XiResVariableContext& context) {
    (void)context;
    switch (reader.GetKeywordId()) {
    case kXiKwBrowserRow:
        // Kept apart from row_ because BindRowGroup needs the name for its message when nothing
        // was found under it.
        rowName_ = reader.GetName();
        // The same property is read into both row_ and view_, as the name may stand for either;
        // BindRowGroup sees after resolving which of them has a view.
        row_.ReadProperty(reader);
        view_.ReadProperty(reader);
        return true;
    case kXiKwBrowserShownField:
        shownFields_.Append(MakeField(reader, false));
        return true;
    case kXiKwBrowserHiddenField:
        hiddenFields_.Append(MakeField(reader, false));
        return true;
    case kXiKwBrowserRelatedRow: {
        auto* item = new RowItem;
        item->name = reader.GetName();
        reader.MakeErrorReference(item->errors);
        relatedRows_.Append(item);
        return true;
    }
    case kXiKwBrowserFilter:
        filter_.Read(reader);
        return true;
    case kXiKwBrowserWidthFactor:
        widthFactor_ = reader.GetDouble();
        return true;
    case kXiKwBrowserSortBy:
        ReadSortBy(reader);
        return true;
    default:
        return false;
    }
}

void XiCvActionBrowserWindowImp::ReadSortBy(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        const XiResKeywordId id = reader.GetKeywordId();
        if (id != kXiKwBrowserSortField && id != kXiKwBrowserSortDescending) {
            // An unknown entry is reported and skipped; the sort fields after it are still read.
            reader.ReportUnknownProperty();
            continue;
        }
        sortFields_.Append(MakeField(reader, id == kXiKwBrowserSortDescending));
    }
}

void XiCvActionBrowserWindowImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionBrowserWindowImp>(*this);
}

// --- Binding -----------------------------------------------------------------------

void XiCvActionBrowserWindowImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    XiCvActionWindowImp::Bind(context);
    // Must be set before BindRowGroup, which resolves row_ and view_ against it.
    bindContext_ = context;
    const XiDbRowGroup group = BindRowGroup();
    if (group.IsEmpty())
        return;
    BindSortOrder(*group);
    BindColumns(*group);
}

// Finds the row group to browse and sets boundView_ to a view over it. An existing view with a row
// group is used as it is; failing that, a view is made from the access row. Each failure is
// reported, returns an empty group and leaves boundView_ empty, which is how Execute learns that
// there is nothing to browse.
XiDbRowGroup XiCvActionBrowserWindowImp::BindRowGroup() {
    row_.Resolve(bindContext_.Get(), false);
    view_.Resolve(bindContext_.Get(), false);
    // A view found through row_ goes before one found through view_.
    boundView_ = row_.GetView().IsSet() ? row_.GetView() : view_.GetView();
    if (boundView_.IsSet() && boundView_->GetRowGroup().IsSet())
        return boundView_->GetRowGroup();
    // Drops a view that has no row group, so that the failure returns below leave no half usable
    // view behind.
    boundView_.Reset();
    XiDbAccessRow first;
    row_.GetFirstAccessRow(first);
    if (first.IsEmpty()) {
        XiString text;
        LookupString(text, kXiMsgUnknownName, rowName_);
        row_.ReportError(text);
        return XiDbRowGroup();
    }
    if (!first->GetTable()) {
        XiString text;
        LookupString(text, kXiMsgRowWithoutTable, first->GetName());
        row_.ReportError(text);
        return XiDbRowGroup();
    }
    // The new view gets a copy of the row group. The group returned is the one the view holds, so
    // the positions resolved next fit that view.
    auto copy = XiMake<XiDbRowGroupImp>(*row_.GetRowGroup());
    boundView_ = XiMake<XiDbViewImp>(XiDbRowGroup(copy));
    return boundView_->GetRowGroup();
}

// Without sort fields sortOrder_ stays empty, and Execute then leaves the view's own order alone.
void XiCvActionBrowserWindowImp::BindSortOrder(const XiDbRowGroupImp& group) {
    if (sortFields_.GetCount() == 0)
        return;
    sortOrder_ = XiMake<XiDbSortOrderImp>();
    for (int32_t i = 0; i < sortFields_.GetCount(); ++i) {
        const FieldItem& item = *ItemAt<FieldItem>(sortFields_, i);
        // A field that was not found is left out; the others keep their sequence.
        if (const auto position = ResolvePosition(item, group); position.IsSet())
            (void)sortOrder_->AddOrderColumn(XiMake<XiDbOrderColumnImp>(position, item.descending != 0));
    }
}

// Builds the column list: first access row, then the related rows in definition order, less the
// hidden fields. Say row 0 has three columns, row 1 is related and has two, the shown field
// resolves to (0,2) and the hidden one to (1,0). Row 0 gives (0,2); row 1 has no shown field and
// gives (1,0) and (1,1); hiding leaves (0,2), (1,1).
void XiCvActionBrowserWindowImp::BindColumns(const XiDbRowGroupImp& group) {
    // The shown fields resolve once: their positions serve the first access
    // row and each related row alike.
    XiHandleArray shown(10);
    // A field that fails to resolve leaves an empty slot, which appendShownOf passes over.
    for (int32_t i = 0; i < shownFields_.GetCount(); ++i)
        shown.Append(ResolvePosition(*ItemAt<FieldItem>(shownFields_, i), group));
    // Appends the shown fields lying in one access row and tells whether there were any. False
    // makes the caller take all columns of that row, so shown fields narrow only the rows they
    // belong to. A shown field in a row that is neither first nor related is never appended.
    const auto appendShownOf = [&](XiHandleArray& to, int32_t rowIndex) {
        bool any = false;
        for (int32_t i = 0; i < shown.GetCount(); ++i) {
            auto* position = shown.AtAs<XiDbArrayPositionImp>(i);
            if (position && position->GetRowIndex() == rowIndex) {
                to.Append(XiHandle<XiDbArrayPositionImp>(position));
                any = true;
            }
        }
        return any;
    };

    XiHandleArray list(10);
    if (group.GetAccessRowCount() > 0 && !appendShownOf(list, 0))
        AppendAllColumns(list, group, 0);
    for (int32_t i = 0; i < relatedRows_.GetCount(); ++i) {
        const int32_t rowIndex = FindAccessRow(*ItemAt<RowItem>(relatedRows_, i), group);
        if (rowIndex >= 0 && !appendShownOf(list, rowIndex))
            AppendAllColumns(list, group, rowIndex);
    }
    for (int32_t i = 0; i < hiddenFields_.GetCount(); ++i) {
        const auto hidden = ResolvePosition(*ItemAt<FieldItem>(hiddenFields_, i), group);
        if (hidden.IsEmpty())
            continue;
        for (int32_t j = 0; j < list.GetCount(); ++j)
            if (list.AtAs<XiDbArrayPositionImp>(j)->SamePlace(*hidden)) {
                // Removing shifts the later entries down, so the search ends at once instead of
                // going on with a stale index. A hidden field that is not in the list changes
                // nothing.
                list.RemoveAt(j);
                break;
            }
    }
    for (int32_t i = 0; i < list.GetCount(); ++i)
        columns_.Append(list.At(i));
}

// --- Running -----------------------------------------------------------------------

ExecuteStatus XiCvActionBrowserWindowImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                  const XiValue& result) {
    // Without a bound view the binding found no browsable row (reported
    // then): there is no table to browse, so no window opens.
    if (boundView_.IsEmpty()) {
        // The script sees false as the result and carries on with its next statement.
        XiSetResult(result, XiValue(false));
        return kXiExecuteGoOn;
    }
    const XiResAction self(this); // the window's actions may drop the statement
    // Each run works on its own copy of the bound view, so the sort order is set on the copy and
    // not on boundView_.
    runningView_ = XiMake<XiDbViewImp>(*boundView_);
    if (sortOrder_.IsSet())
        runningView_->SetSortOrder(sortOrder_);
    const ExecuteStatus status = XiCvActionWindowImp::Execute(context, result);
    // runningView_ is set only while the base class executes; GetBrowserSource called at any other
    // time hands out an empty view.
    runningView_.Reset();
    return status;
}

bool XiCvActionBrowserWindowImp::GetBrowserSource(XiCvBrowserSource& out) const {
    out.runningView = runningView_;
    // Emptied first, so an out that was filled before does not collect columns twice.
    out.columns.RemoveAll();
    for (int32_t i = 0; i < columns_.GetCount(); ++i)
        out.columns.Append(columns_.At(i));
    out.filter = filter_.Bound;
    out.bindContext = bindContext_;
    out.widthFactor = widthFactor_;
    return true;
}

bool XiCvActionBrowserWindowImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateStatement<XiCvActionBrowserWindowImp>);
}

// --- The search window statement -------------------------------------------------------

XiCvActionSearchWindowImp::XiCvActionSearchWindowImp(XiResourceImp& reader,
                                                     const XiResVariableContext& context)
    : list_(reader) {
    // list_ is constructed before this body runs, so its address can be passed on as the reference
    // the reading fills.
    ReadDefinition(reader, context, &list_);
}

XiCvActionSearchWindowImp::XiCvActionSearchWindowImp(const XiCvActionSearchWindowImp& other)
    : XiCvActionBrowserWindowImp(other), list_(other.list_) {}

void XiCvActionSearchWindowImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    XiCvActionBrowserWindowImp::Bind(context);
    // Runs even when the base binding found no row group, since the early return there ends only
    // the base's part.
    list_.ResolveList(FindInterfaceOf(context.Get()));
}

void XiCvActionSearchWindowImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionSearchWindowImp>(*this);
}

void XiCvActionSearchWindowImp::GetTargetObject(XiHandle<XiControlImp>& out) const {
    out = XiHandle<XiControlImp>(list_.GetObject());
}

bool XiCvActionSearchWindowImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateStatement<XiCvActionSearchWindowImp>);
}

// The search window statement is registered only if the browser window statement was; true means
// both succeeded.
bool RegisterBrowserWindowStatements() {
    return XiCvActionBrowserWindowImp::Register(kXiKwBrowserWindowStatement) &&
           XiCvActionSearchWindowImp::Register(kXiKwSearchWindowStatement);
}
