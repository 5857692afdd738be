/*
 * Builds the tree of an export definition from its resource, then runs it against the database
 * views. The constructors read the properties in order, and ReadGroupProperty hands a keyword it
 * does not know to the item registry, whose product AddChild appends and announces upwards. A new
 * group copies its parent's view and name as they stand at that moment, so a view has to come
 * before the nested groups that should inherit it. Writing goes down the tree: the definition
 * prepares counter and progress, and a record repeats its children for every accepted row.
 */
#include "db/rules/impexp/export_groups.h"

#include "core/message_text.h"
#include "db/core/db_messages.h"
#include "db/rules/impexp/export_refs.h"
#include "script/model/action_expression.h"

namespace {

XiDbExportItemImp* AsExportItem(XiDbImportExportImp* item) {
    return item && item->IsKindOf(XiDbExportItemImp::StaticTypeId()) ? static_cast<XiDbExportItemImp*>(item)
                                                                     : nullptr;
}

// While it lives the view reads its rows straight from its range, without
// keeping them: a record reads each row once, in order.
class ReadThrough {
public:
    // The earlier setting is kept for the destructor, because a view can arrive already suspended,
    // as one given in place does, and must leave in the same state.
    explicit ReadThrough(XiDbViewImp& view) : view_(view), was_(view.Settings().AreUpdatesSuspended()) {
        view_.SetUpdatesSuspended(true);
        view_.Invalidate();
    }
    ~ReadThrough() { view_.SetUpdatesSuspended(was_); }

private:
    XiDbViewImp& view_;
    bool was_;
};

// An empty progress counts as not cancelled, so nested records, which are given one, finish their
// rows once the outer row has begun.
bool IsCancelled(const XiDbProgressBar& progress) {
    return progress.IsSet() && progress->IsCancelled();
}

} // namespace

// --- Group ----------------------------------------------------------------------------

XiDbExportGroupImp::XiDbExportGroupImp(XiDbImportExportImp* parent) : XiDbExportItemImp(parent) {
    // The parent may still be inside its own constructor, reading this very child. The view is
    // stored directly, since a virtual SetView called from here would not reach a derived class; a
    // record therefore calls SetView again in its own constructor.
    if (XiDbExportItemImp* item = AsExportItem(parent)) {
        item->GetView(view_);
        item->GetName(name_);
    }
}

bool XiDbExportGroupImp::Check(int32_t code) {
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        if (!ChildAt(i)->Check(code))
            return false;
    return true;
}

void XiDbExportGroupImp::GetName(XiString& out) {
    out = name_;
}

int32_t XiDbExportGroupImp::GetRecordCount() {
    int32_t total = 0;
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        total += ChildAt(i)->GetRecordCount();
    return total;
}

void XiDbExportGroupImp::GetView(XiHandle<XiDbViewImp>& out) {
    out = view_;
}

void XiDbExportGroupImp::Write(ExportWriter& writer, const XiDbProgressBar& progress, int32_t* counter,
                               int32_t tabbed) {
    WriteChildren(writer, progress, counter, tabbed);
}

void XiDbExportGroupImp::WriteChildren(ExportWriter& writer, const XiDbProgressBar& progress,
                                       int32_t* counter, int32_t tabbed) {
    for (int32_t i = 0; i < children_.GetCount(); ++i) {
        if (IsCancelled(progress))
            return;
        ChildAt(i)->Write(writer, progress, counter, tabbed);
    }
}

// Climbs only through parents that are groups. Both the returned pointer and the handle behind it
// can be empty, so a caller tests the two, as the record's SetView does.
XiHandle<XiDbViewListImp>* XiDbExportGroupImp::GetViewList() {
    XiDbImportExportImp* parent = GetParent();
    if (parent && parent->IsKindOf(XiDbExportGroupImp::StaticTypeId()))
        return static_cast<XiDbExportGroupImp*>(parent)->GetViewList();
    return nullptr;
}

void XiDbExportGroupImp::SetView(const XiHandle<XiDbViewImp>& view) {
    view_ = view;
}

// The item is fully constructed by now, so its name and view are settled when waiting references
// are compared with it. Items nested inside it were announced earlier, while its constructor ran.
void XiDbExportGroupImp::AddChild(const XiHandle<XiDbExportItemImp>& item) {
    children_.Append(item);
    ItemCreated(item);
}

// True means that the keyword was taken, even if its value was bad and has been reported here;
// false makes the calling constructor report an unknown property, so returning it after a report
// would give two messages for one mistake.
bool XiDbExportGroupImp::ReadGroupProperty(XiResourceImp& reader, const XiResVariableContext& context) {
    switch (reader.GetKeywordId()) {
    case kXiKwExportGroupName:
        name_ = reader.GetName();
        return true;
    case kXiKwExportGroupView: {
        const XiString name = reader.GetName();
        XiResVariableContext scope;
        GetContext(scope);
        XiDbDatabase database;
        GetDatabase(database);
        XiHandle<XiDbViewImp> view = XiDbExportViewOf(name, scope, database.Get());
        if (view.IsEmpty()) {
            XiDbReportAt(reader, kXiMsgUnknownTable, name);
            return true;
        }
        ownView_ = true;
        SetView(view);
        return true;
    }
    case kXiKwExportGroupViewInPlace: {
        // A view named earlier in the same group wins. The node in place is reported and passed
        // over, so that reading goes on with the next property.
        if (ownView_) {
            XiDbReportAt(reader, kXiMsgViewAfterRows);
            XiDbPassOver(reader);
            return true;
        }
        XiResVariableContext scope;
        GetContext(scope);
        XiDbDatabase database;
        GetDatabase(database);
        view_ = XiDbViewImp::Create(reader, XiResScope(scope), database.Get());
        // Without a row group there is nothing to bind or to step through, so such a view is
        // dropped and the group is left without one; a record then reports that a table is
        // required.
        if (view_.IsSet() && view_->GetRowGroup().IsSet()) {
            view_->Bind(XiResScope(scope));
            view_->SetUpdatesSuspended(true);
        } else {
            view_.Reset();
        }
        // Assigning view_ alone is not enough: the virtual call lets a record take the row group,
        // look for a listed view and link the contexts. The argument is a copy, since SetView
        // assigns view_ while it runs.
        if (view_.IsSet())
            SetView(XiHandle<XiDbViewImp>(view_));
        return true;
    }
    default: {
        XiHandle<XiDbExportItemImp> item;
        if (!XiDbMakeExportImp::MakeItem(item, reader, this, context))
            return false;
        AddChild(item);
        return true;
    }
    }
}

// --- Record ---------------------------------------------------------------------------

XiDbExportRecordImp::XiDbExportRecordImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                                         const XiResVariableContext& context)
    : XiDbExportGroupImp(parent) {
    // Holds a count while the children are read, because handles to this record may come and go
    // before anyone owns it, and the last one dropped would otherwise bring the count to zero.
    IncRef();
    // The base constructor only copied the parent's view. This gives the record its row group and
    // filter before the first property is read, as GetContext depends on them.
    if (View().IsSet())
        SetView(XiHandle<XiDbViewImp>(View()));
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadGroupProperty(reader, context))
                reader.ReportUnknownProperty();
    }
    if (View().IsEmpty())
        XiDbReportAt(reader, kXiMsgTableRequired);
    DecRef();
}

void XiDbExportRecordImp::GetRowGroup(XiDbRowGroup& out) {
    out = rowGroup_;
}

void XiDbExportRecordImp::GetContext(XiResVariableContext& out) {
    // Children ask this way for their scope, so names inside the record are looked up in its own
    // row first; the link made in SetView leads on to the enclosing ones.
    if (rowGroup_.IsSet())
        out = XiResVariableContext(rowGroup_->GetContext().Get());
    else
        XiDbExportGroupImp::GetContext(out);
}

// Can run more than once for a record: for the inherited view, then for one of its own. Filter and
// row group are therefore cleared first, so that nothing of the earlier view stays behind.
void XiDbExportRecordImp::SetView(const XiHandle<XiDbViewImp>& given) {
    XiHandle<XiDbViewImp> view = given;
    hasFilter_ = false;
    filter_.Reset();
    XiHandle<XiDbViewListImp>* list = GetViewList();
    if (view.IsSet() && list && list->IsSet()) {
        XiHandle<XiDbViewImp> listed = (*list)->FindByName(view->GetName());
        if (listed.IsSet()) {
            // The caller's view is used, narrowed by the definition's filter.
            const XiExpr filter = view->GetFilter();
            view = listed;
            XiDbRowGroup group = view->GetRowGroup();
            if (filter.IsSet() && group.IsSet()) {
                // The filter is cloned because the definition's view keeps its own, bound to its
                // own row group. The copy is bound to the listed view's columns and tested in
                // Step, on top of whatever that view selects itself.
                filter->Clone(filter_);
                filter_->Rebind(XiExprContext(group->GetContext()));
                hasFilter_ = true;
            }
        }
    }
    XiDbExportGroupImp::SetView(view);
    rowGroup_.Reset();
    if (view.IsEmpty())
        return;
    rowGroup_ = view->GetRowGroup();
    if (rowGroup_.IsEmpty())
        return;
    // Expressions of an inner record see the columns of every enclosing
    // record and the run's variables.
    XiResVariableContext outer;
    // The base version is named on purpose: the record's own GetContext would answer with the row
    // group just set, not with the enclosing scope.
    XiDbExportGroupImp::GetContext(outer);
    XiResScopeImp* own = rowGroup_->GetContext().Get();
    // A context is never made its own parent, which would turn a lookup through the parents into
    // an endless loop; this matters when a record shares its row group with the enclosing one. A
    // link already in place is left alone.
    if (outer.Get() != own && own->GetParentPointer() != outer.Get())
        own->SetParent(XiResScope(outer));
}

// Passes over refused rows within one call. With three rows of which only the third passes,
// Step(true) calls First, then Next twice, and returns true; the following Step(false) finds no
// more rows and returns false. A caller starts with true and stops at the first false.
bool XiDbExportRecordImp::Step(bool first) {
    const XiHandle<XiDbViewImp>& view = View();
    bool found = false;
    bool more = true;
    while (!found && more) {
        more = first ? view->First(rowGroup_) : view->Next(rowGroup_, rowGroup_);
        first = false;
        found = more;
        if (found && hasFilter_) {
            // A filter without a value, for instance over an empty column, refuses the row just as
            // false does.
            XiValue value;
            filter_->Evaluate(value, XiExprContext(rowGroup_->GetContext()));
            found = value.IsSet() && value.AsBoolean();
        }
    }
    return found;
}

// Counts this record's own rows and leaves out those of nested records, which matches Write, where
// only these rows move the progress. The walk moves the current row, so it must not run in the
// middle of a Write of the same record.
int32_t XiDbExportRecordImp::GetRecordCount() {
    if (View().IsEmpty() || rowGroup_.IsEmpty())
        return 0;
    // Counted by walking the rows: a view not yet read may not know its
    // count, and the filter is tested row by row anyway.
    ReadThrough reading(*View());
    int32_t count = 0;
    for (bool found = Step(true); found; found = Step(false))
        ++count;
    return count;
}

void XiDbExportRecordImp::Write(ExportWriter& writer, const XiDbProgressBar& progress, int32_t* counter,
                                int32_t tabbed) {
    if (View().IsEmpty() || rowGroup_.IsEmpty())
        return;
    ReadThrough reading(*View());
    if (!Step(true) || IsCancelled(progress))
        return;
    do {
        // The counter is shared by all records of the definition, so the position runs on from one
        // to the next: after a record of 3 rows, the first row of the following one is position 4.
        if (progress.IsSet())
            progress->SetPosition(++*counter);
        // Rows of nested records neither move the progress nor cancel.
        WriteChildren(writer, XiDbProgressBar(), counter, tabbed);
    } while (Step(false) && !IsCancelled(progress));
}

XiDbExportItemImp* XiDbExportRecordImp::Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                             const XiResVariableContext& context) {
    return new XiDbExportRecordImp(reader, parent, context);
}

// --- Forward references ---------------------------------------------------------------

bool XiDbExportForwardRefImp::TryResolve(const XiHandle<XiDbExportItemImp>& item) {
    // Both name and kind must fit; a class derived from the wanted kind is accepted too. On false
    // nothing has been touched, and the reference can go on waiting.
    XiString name;
    item->GetName(name);
    if (name.CompareString(name_, true) != 0 || !item->IsKindOf(kind_))
        return false;
    target_->FromPointer(item.Get());
    XiHandle<XiDbViewImp> view;
    item->GetView(view);
    if (view.IsSet())
        view->SetUpdatesSuspended(false);
    return true;
}

// --- Definition -----------------------------------------------------------------------

XiDbExportDefinitionImp::XiDbExportDefinitionImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                 const XiResVariableContext& context)
    : XiDbExportGroupImp(parent) {
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadDefinitionProperty(reader, context))
                reader.ReportUnknownProperty();
    }
    // Whatever still waits when the last property has been read can no longer be met, so each name
    // is reported. The list is then emptied, as its entries hold bare pointers into the referring
    // items.
    for (int32_t i = 0; i < pending_.GetCount(); ++i)
        XiDbReportAt(reader, kXiMsgExportUnresolvedName,
                     pending_.AtAs<XiDbExportForwardRefImp>(i)->GetName());
    pending_.RemoveAll();
    DecRef();
}

bool XiDbExportDefinitionImp::ReadDefinitionProperty(XiResourceImp& reader,
                                                     const XiResVariableContext& context) {
    switch (reader.GetKeywordId()) {
    case kXiKwExportDefinitionExpression: {
        ActionExpression expression;
        expression.Read(reader);
        XiResVariableContext scope;
        GetContext(scope);
        // The expression is kept only if it binds in this scope; the keyword counts as taken
        // either way.
        if (scope.IsSet() && expression.Bind(XiResScope(scope), XiHandle<XiExprParserImp>()))
            expression_ = expression.Bound;
        return true;
    }
    case kXiKwExportDefinitionCheck:
        AddChild(XiHandle<XiDbExportItemImp>(new XiDbExportCheckImp(reader, this)));
        return true;
    case kXiKwExportDefinitionTitle:
        title_ = reader.GetString();
        return true;
    default:
        return ReadGroupProperty(reader, context);
    }
}

XiString XiDbExportDefinitionImp::GetTitle() {
    if (!title_.IsEmpty())
        return title_;
    XiString name;
    GetName(name);
    return name;
}

void XiDbExportDefinitionImp::Write(ExportWriter& writer, const XiDbProgressBar& progress, int32_t* counter,
                                    int32_t tabbed) {
    *counter = 0;
    (void)Check(0);
    // The range is the sum over the children, so the rows are walked once here and again while
    // writing. Records of 3 and 4 rows give a range of 7. Without a progress the counting walk is
    // saved.
    if (progress.IsSet())
        progress->SetRange(GetRecordCount());
    WriteChildren(writer, progress, counter, tabbed);
}

// Looks at direct children only, while ItemCreated also hears of items added deeper down. The
// target is kept as a bare pointer, so the handle must stay in place until it is filled or the
// constructor ends.
bool XiDbExportDefinitionImp::AddForwardRef(XiHandleBase* target, const XiString& name, XiTypeId kind) {
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiDbExportItemImp* child = ChildAt(i);
        XiString childName;
        child->GetName(childName);
        if (childName.CompareString(name, true) == 0 && child->IsKindOf(kind)) {
            target->FromPointer(child);
            return true;
        }
    }
    pending_.Append(XiMake<XiDbExportForwardRefImp>(target, name, kind));
    return false;
}

// Announcements from nested groups climb up to here. The cast relies on callers passing export
// items, as AddChild does.
void XiDbExportDefinitionImp::ItemCreated(const XiHandleBase& item) {
    const XiHandle<XiDbExportItemImp> made(static_cast<XiDbExportItemImp*>(item.Get()));
    for (int32_t i = 0; i < pending_.GetCount();) {
        // The index stays put after a removal, since the next entry moves into the gap. The loop
        // does not stop at a match, because several references may wait for the same item.
        if (pending_.AtAs<XiDbExportForwardRefImp>(i)->TryResolve(made))
            pending_.RemoveAt(i);
        else
            ++i;
    }
}
