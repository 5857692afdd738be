/*
 * Runs a body action once per record of a sequence, which is a view, the drag-and-drop under way
 * or a list's selection. The shared Execute drives the loop through the First, GetCount, Next and
 * End of the derived action, and relies on Bind having set up the scope and rows they use. A
 * record goes from a view into readRows and from there into the rows the body reads, whose saved
 * rows then take the same values. BeginLevel and EndLevel put one transaction level around the run
 * where there is a database, tracked by the derived action's transactionOpen. End also follows a
 * First that answered false, so First may return halfway and leave the undoing to it.
 */
#include "actions/db/iterate_actions.h"

#include "actions/db/action_frame.h"
#include "actions/db/list_row_actions.h"
#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/db_messages.h"
#include "db/core/progress_bar.h"
#include "db/core/table.h"
#include "db/fileeng/kfs2_table.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/app/service_hooks.h"
#include "runtime/lists/list.h"
#include "runtime/windows/drop_source.h"
#include "runtime/windows/interface.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"

namespace {

// These three codes are what RegisterIterateActions registers the actions under; the remaining
// keyword ids are matched against the reader's properties.
constexpr XiResKeywordId kCodeRecordsIterate = 3144;
constexpr XiResKeywordId kCodeDropRecordsIterate = 3695;
constexpr XiResKeywordId kCodeListSelectionIterate = 3669;
constexpr XiStringId kMsgNoSelectionKept = 3095;
constexpr XiStringId kMsgOtherListTable = 3096;
constexpr XiResKeywordId kKwTargetRow = 3148;
constexpr int32_t kCodeRunTime = 106;
constexpr XiStringId kMsgNoDrop = 3098;
constexpr XiStringId kMsgOtherDropTable = 3099;

// The body, progress, transaction and check keywords are taken by ReadBaseProperty for all three
// actions; the table and view keywords are read by RecordsIterate alone.
constexpr XiResKeywordId kKwBody = 3294;
constexpr XiResKeywordId kKwProgressText = 2125;
constexpr XiResKeywordId kKwShowProgress = 3329;
constexpr XiResKeywordId kKwTransactionOption = 3439;
constexpr XiResKeywordId kKwSuspendChecks = 2136;
constexpr XiResKeywordId kKwTable = 3008;
constexpr XiResKeywordId kKwViewDefinition = 3152;
constexpr XiResKeywordId kKwViewName = 3350;
// Not to be confused with kKwSuspendChecks: this one sets an option on the view, while that one
// turns off the table's reference checks during the run.
constexpr XiResKeywordId kKwSuspendOption = 3204;

constexpr XiStringId kMsgSecondSource = 3104;

// The progress window the runtime shows; empty when it shows none.
XiDbProgressBar MakeProgress(const XiString& title) {
    XiHandleBase made;
    if (GetServiceHooks().makeProgressBar)
        GetServiceHooks().makeProgressBar(made, title);
    // The hook hands back a handle of a general type, so the kind is tested before the cast below;
    // an object of another kind counts as no window.
    if (made.IsEmpty() || !made.Get()->IsKindOf(XiDbProgressBarImp::StaticTypeId()))
        return XiDbProgressBar();
    return XiDbProgressBar(static_cast<XiDbProgressBarImp*>(made.Get()));
}

// Without a window there is nobody to cancel, so the answer is false.
bool Cancelled(const XiDbProgressBar& progress) {
    return progress.IsSet() && progress->IsCancelled();
}

// The row takes the values of from, and its saved row (when it has one)
// takes them from it: CopyValuesFrom twice, the saved row's copy of each
// column made right after that column's, in one walk over the columns.
void CopyRowKeeping(XiDbRowImp& row, const XiDbRowImp& from, XiDbRowImp* saved) {
    const int32_t count = row.GetColumnCount();
    // Walking both copies column by column gives the result of two whole copies only when the
    // three rows are distinct objects and the saved row has as many columns as the row. Otherwise
    // a column could be overwritten before it is read, so the plain two-step copy is used.
    if (!saved || saved == &row || saved == &from || &from == &row || saved->GetColumnCount() != count) {
        row.CopyValuesFrom(from);
        if (saved)
            saved->CopyValuesFrom(row);
        return;
    }
    const int32_t given = from.GetColumnCount();
    for (int32_t i = 0; i < count; ++i) {
        const XiValue& mine = row.ColumnAt(i)->GetValue();
        const XiValue& kept = saved->ColumnAt(i)->GetValue();
        // A shorter source leaves the row's surplus columns null: with 5 columns in the row and 3
        // in from, columns 3 and 4 become null and the saved row takes those nulls too. A longer
        // source has its extra columns ignored.
        if (i < given) {
            const XiValue& source = from.ColumnAt(i)->GetValue();
            // Both copies at once where all three have one plain kind:
            // what the row's copy stores is what the saved row's would
            // take from the row.
            XiValueImp* const both[] = {mine.Get(), kept.Get()};
            if (XiDbStorePlainValue(source.Get(), both))
                continue;
            XiDbCopyColumnValue(mine, source);
        } else {
            mine->SetNull(true);
        }
        // Copies from the row and not from the source, so the saved value matches what the row
        // really holds after the store. It has to come after the row's own column is set.
        XiDbCopyColumnValue(kept, mine);
    }
}

} // namespace

void XiCvTakeIterationRows(XiDbRowGroupImp& rows, const XiDbRowGroupImp& read) {
    // Reading from the group itself gives a count of 0, so no row is copied onto itself and the
    // loop just brings the saved rows up to date.
    const int32_t readCount = &read == &rows ? 0 : read.GetAccessRowCount();
    for (int32_t i = 0; i < rows.GetAccessRowCount(); ++i) {
        const XiDbAccessRowImp* access = rows.AccessRowAt(i);
        const XiDbRow& row = access->GetRow();
        if (row.IsEmpty())
            continue;
        XiDbRowImp* saved = access->GetSavedRow().Get();
        // Rows are paired by position. With 3 rows here and 2 read, the third has no source: it
        // keeps its values and its saved row takes them.
        const XiDbRow* from = i < readCount ? &read.AccessRowAt(i)->GetRow() : nullptr;
        if (from && from->IsSet()) {
            CopyRowKeeping(*row, **from, saved);
        } else if (saved) {
            saved->CopyValuesFrom(*row);
        }
    }
}

// --- XiCvActionBaseIterateImp ------------------------------------------------------------

XiCvActionBaseIterateImp::XiCvActionBaseIterateImp() {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
}

XiCvActionBaseIterateImp::XiCvActionBaseIterateImp(const XiCvActionBaseIterateImp& other)
    : XiResActionImp(other), progressText(other.progressText), showProgress(other.showProgress),
      transactionOption(other.transactionOption), suspendChecks(other.suspendChecks) {
    if (other.body.IsSet())
        other.body->Clone(body);
}

// The derived constructors hand over whatever they do not know themselves, and the false at the
// end tells the property loop that nobody took the property.
bool XiCvActionBaseIterateImp::ReadBaseProperty(XiResourceImp& reader, const XiResVariableContext& context) {
    switch (reader.GetKeywordId()) {
    case kKwBody:
        MakeGroupAction(body, reader, context);
        return true;
    case kKwProgressText:
        progressText.Read(reader);
        return true;
    case kKwShowProgress:
        showProgress = reader.GetBoolean() ? 1 : 0;
        return true;
    case kKwTransactionOption:
        transactionOption = reader.GetBoolean() ? 1 : 0;
        return true;
    case kKwSuspendChecks:
        suspendChecks = reader.GetBoolean() ? 1 : 0;
        return true;
    default:
        return false;
    }
}

void XiCvActionBaseIterateImp::Bind(const XiResVariableContext& context) {
    // RecordsIterate sets local to a scope holding its iteration rows before it calls this, so
    // here the outer context merely becomes that scope's parent. The other two actions come with
    // local empty and run the body straight in the given context.
    if (local.IsEmpty())
        local = context;
    else
        local->SetParent(context);
    // The body's own scope is hung under local before the body is bound, so that names it does not
    // find itself are looked up in the iteration rows and then further out.
    if (body.IsSet()) {
        XiResVariableContext bodyScope;
        body->GetLocalContext(bodyScope);
        if (bodyScope.IsSet())
            bodyScope->SetParent(local);
    }
    // Bound in local and not in context, so the progress text can refer to the record being
    // iterated.
    dbaction::BindAll(local, {&progressText});
    if (body.IsSet())
        body->Bind(local);
}

// The context passed in serves just to find the window; the body and the progress text run in
// local, as Bind left it. Commit refusals of an earlier run are cleared first.
ExecuteStatus XiCvActionBaseIterateImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    bool answer = false;
    commitRefused_ = 0;
    if (body.IsSet()) {
        XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
        XiDbProgressBar progress;
        bool perItemTitle = false;
        if (showProgress) {
            // A constant text is evaluated once, for the window's creation. Any other text is
            // evaluated again before each item, when the iteration rows hold that item.
            perItemTitle = !progressText.IsEmpty() && !progressText.Bound->IsConstant();
            progress = MakeProgress(dbaction::TextOf(progressText, local));
        }
        XinCursorWaitBegin();
        // Asked before First, so that a window holding on to its pending edit stops the run before
        // any transaction level is begun; the answer then stays false.
        if (dbaction::PendingEditAccepted(interface)) {
            if (!First()) {
                answer = true;
                // First may have switched off reference checks or begun a level before it found no
                // record; End puts that back.
                End(false);
            } else {
                if (progress.IsSet()) {
                    progress->SetTitle(caption1);
                    progress->SetPosition(0);
                    progress->SetMessage(caption2);
                    // GetCount is asked after First because the list selection's view does not
                    // exist until First has made it.
                    progress->SetRange(GetCount());
                }
                answer = true;
                int32_t item = 0;
                do {
                    if (progress.IsSet()) {
                        // Counted up before use, so the first item shows position 1 and the last
                        // one reaches the end of a range set to the item count.
                        progress->SetPosition(++item);
                        if (perItemTitle)
                            progress->SetCaption(dbaction::TextOf(progressText, local));
                    }
                    const ExecuteStatus status = body->Execute(local, result);
                    if (status == kXiExecuteBreak || status == kXiExecuteAbort ||
                        status == kXiExecuteReturn) {
                        // Break and return end the level normally, which keeps the changes made so
                        // far; abort alone rolls them back. Break is turned into go-on here
                        // because it is meant for this loop and must not end an enclosing one.
                        End(status == kXiExecuteAbort);
                        return status == kXiExecuteBreak ? kXiExecuteGoOn : status;
                    }
                    // Looked at after the body, so the current item is finished before a cancel
                    // takes effect. The End below then aborts the level, and the finished items
                    // are undone with it.
                    if (Cancelled(progress)) {
                        answer = false;
                        break;
                    }
                } while (Next());
                End(Cancelled(progress));
            }
        }
    }
    // Has to come after End, since it is EndLevel that notes a refused commit.
    dbaction::Answer(result, answer && !commitRefused_);
    return kXiExecuteGoOn;
}

bool XiCvActionBaseIterateImp::BeginLevel(XiDbDatabaseImp* database, uint8_t& open) {
    // Without a database there is no level to begin: the run goes on, open keeps its value and
    // EndLevel has nothing to end.
    if (!database)
        return true;
    if (!database->BeginTransaction(transactionOption == 0)) {
        XiError receiver;
        GetActionErrors(receiver);
        if (receiver.IsSet())
            (void)database->GetErrorReceiver()->ForwardTo(receiver);
        return false;
    }
    // Set only once the database has accepted the level, so that a refused begin is not followed
    // by a commit or abort of a level somebody else holds.
    open = 1;
    return true;
}

void XiCvActionBaseIterateImp::EndLevel(XiDbDatabaseImp* database, uint8_t& open, bool aborted) {
    if (database && open) {
        // A body that ended the walk's level itself left nothing to end:
        // that is no refused commit.
        if (aborted) {
            (void)database->AbortTransaction();
        } else if (database->InTransaction(false) && !database->EndTransaction(true)) {
            commitRefused_ = 1;
            XiError receiver;
            GetActionErrors(receiver);
            if (receiver.IsSet())
                (void)database->GetErrorReceiver()->ForwardTo(receiver);
        }
    }
    // Cleared whatever the outcome, so a second End would not touch the database again. The
    // application's state is updated even when no level was open.
    open = 0;
    if (XiCvApplication* application = XiCvApplication::Get())
        application->UpdateDatabaseChangedState();
}

// --- RecordsIterate ------------------------------------------------------------------------

XiCvActionRecordsIterateImp::XiCvActionRecordsIterateImp(XiResourceImp& reader,
                                                         const XiResVariableContext& context) {
    // The first source read stands; a further one is reported and dropped.
    const auto secondSource = [&reader]() {
        XiString text;
        LookupString(text, kMsgSecondSource);
        reader.ReportError(text);
    };
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        switch (id) {
        case kKwTable: {
            if (view.IsSet() || named) {
                secondSource();
                return true;
            }
            XiHandle<XiDbTableImp> table;
            FindTableOf(table, context.Get(), reader.GetName(), GlobalLookupScopeRef().Get());
            if (table.IsEmpty()) {
                // The view stays empty after an unknown table, so a later source property can
                // still be accepted.
                reader.ReportBadValue();
                return true;
            }
            view = XiMake<XiDbViewImp>(*table);
            view->SetUpdatesSuspended(true);
            return true;
        }
        case kKwViewDefinition:
            if (view.IsSet() || named) {
                secondSource();
                // The refused definition has to be passed over, so that reading goes on with the
                // property after it.
                reader.SkipRest();
                return true;
            }
            view = XiDbViewImp::Create(reader, XiResScope(context.Get()), GlobalLookupScopeRef().Get());
            if (view.IsSet())
                view->SetUpdatesSuspended(true);
            return true;
        case kKwViewName:
            if (view.IsSet()) {
                secondSource();
                return true;
            }
            viewReference.ReadProperty(reader);
            // The view itself is looked up in Bind, so this flag is what tells the other source
            // properties that a source has been given.
            named = 1;
            return true;
        case kKwSuspendOption: {
            const bool flag = reader.GetBoolean();
            if (view.IsSet())
                view->SetSuspendOption(flag);
            return true;
        }
        default:
            return ReadBaseProperty(reader, context);
        }
    });
    // Done after the whole property list because the progress option may come later than the view
    // it affects. A view given by name is still empty here and is left as it is.
    if (showProgress && view.IsSet())
        view->SetUpdatesSuspended(false);
}

XiCvActionRecordsIterateImp::XiCvActionRecordsIterateImp(const XiCvActionRecordsIterateImp& other)
    : XiCvActionBaseIterateImp(other), named(other.named), viewReference(other.viewReference) {
    // A view given by name is found again; a view of the action's own is
    // copied when it is a plain one (a view of another kind is shared).
    if (!named && other.view.IsSet())
        view = other.view->ClassId() == XiDbViewImp::StaticTypeId() ? XiMake<XiDbViewImp>(*other.view)
                                                                    : other.view;
}

void XiCvActionRecordsIterateImp::Bind(const XiResVariableContext& context) {
    // A name is resolved until it yields a view; later binds keep the view found.
    if (view.IsEmpty() && named) {
        viewReference.Resolve(context.Get(), true);
        view = viewReference.GetView();
    }
    const XiDbRowGroup group = view.IsSet() ? view->GetRowGroup() : XiDbRowGroup();
    // Without a row in the view's group there is nothing to deliver records into: the body is not
    // bound, and a First that finds iterationRows empty answers false.
    if (group.IsSet() && group->GetAccessRowCount() > 0) {
        view->Bind(XiResScope(context.Get()));
        // The action's own plain view (each copy of the action has its own)
        // is read by nobody else: the walk reads into its group, which the
        // range fills anyway, instead of copying each record out of it. A view
        // found by name, or shared between copies, may be moved by others.
        const bool ownView = !named && view->ClassId() == XiDbViewImp::StaticTypeId();
        readRows = ownView ? group : XiMake<XiDbRowGroupImp>(*group);
        // A separate copy even when readRows is the view's own group, so that the body can change
        // its row without disturbing the rows the view steps from.
        iterationRows = XiMake<XiDbRowGroupImp>(*group);
        auto scope = XiMake<XiCvContextImp>();
        scope->PushRowScope(iterationRows, XiDbView(), XiDbClient(), XiError(), XiResAction());
        // Must be in place before the base Bind, which keeps a scope that is already set and gives
        // it the context as parent. The body thus finds the iteration rows ahead of outer rows of
        // the same name.
        local = XiResVariableContext(scope);
        XiCvActionBaseIterateImp::Bind(context);
        LookupString(caption1, kXiMsgProcessing);
        caption2 = view->GetTable() ? view->GetTable()->GetName() : XiString();
    }
    transactionOpen = 0;
    // Neither a count nor a table name could be shown without a view.
    if (view.IsEmpty())
        showProgress = 0;
}

XiDbDatabaseImp* XiCvActionRecordsIterateImp::Database() const {
    return view.IsSet() && view->GetTable() ? view->GetTable()->GetDatabase() : nullptr;
}

int32_t XiCvActionRecordsIterateImp::GetCount() {
    return view.IsSet() ? view->GetRecordCount() : 0;
}

void XiCvActionRecordsIterateImp::TakeRecord() {
    XiCvTakeIterationRows(*iterationRows, *readRows);
}

bool XiCvActionRecordsIterateImp::ReadsStraightIn() const {
    // The view's own group is read by nobody but the walk, and no step of
    // the walk looks at its key, whatever the body does to the table.
    if (readRows.IsEmpty() || !readRows.SameObject(view->GetRowGroup()) || !view->StepsIgnoreKey())
        return false;
    // A table of the newer file database decodes every field of its record
    // into the one row of the group it is given, of the types the view's
    // group has.
    XiDbTableImp* table = view->GetTable();
    if (!table || !table->IsKindOf(XiDbKFS2TableImp::StaticTypeId()) || readRows->GetAccessRowCount() != 1 ||
        iterationRows->GetAccessRowCount() != 1)
        return false;
    const XiDbAccessRowImp& from = *readRows->AccessRowAt(0);
    const XiDbAccessRowImp& to = *iterationRows->AccessRowAt(0);
    // Dependent rows would be read again for the group delivered into.
    if (from.GetDependentCount() != 0 || to.GetDependentCount() != 0 || from.GetRow().IsEmpty() ||
        to.GetRow().IsEmpty())
        return false;
    const XiDbRowImp& read = *from.GetRow();
    const XiDbRowImp& mine = *to.GetRow();
    const int32_t count = mine.GetColumnCount();
    // Both rows must have the same columns, and no more than the table has fields: rows of 6
    // columns over a table of 5 fields take the ordinary way through readRows.
    if (read.GetColumnCount() != count || count > table->GetFieldCount())
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const XiValue& a = read.ColumnAt(i)->GetValue();
        const XiValue& b = mine.ColumnAt(i)->GetValue();
        // One pair that differs in type, or lacks a value, is enough to send the whole walk the
        // ordinary way.
        if (a.IsEmpty() || b.IsEmpty() || a->GetTypeCode() != b->GetTypeCode())
            return false;
    }
    return true;
}

bool XiCvActionRecordsIterateImp::First() {
    straightIn_ = 0;
    if (view.IsEmpty() || iterationRows.IsEmpty())
        return false;
    view->Invalidate();
    // Switched off before the level begins and the body writes; End switches the checks on again,
    // also when one of the steps below fails.
    if (suspendChecks && view->GetTable())
        view->GetTable()->Switches().SetCheckReferences(false);
    if (!BeginLevel(Database(), transactionOpen))
        return false;
    if (!view->First(readRows))
        return false;
    TakeRecord();
    // Decided after the first record, which goes through readRows in either case. The answer then
    // holds for the rest of the walk, until End clears it.
    straightIn_ = ReadsStraightIn() ? 1 : 0;
    return true;
}

bool XiCvActionRecordsIterateImp::Next() {
    if (straightIn_)
        return NextStraightIn();
    // readRows is both the place stepped from and the place read into, so whatever the body did to
    // iterationRows has no influence on which record comes next.
    if (view.IsEmpty() || !view->Next(readRows, readRows))
        return false;
    TakeRecord();
    return true;
}

// Stepping from the body's own rows, which the body may have changed, works only because
// ReadsStraightIn has made sure that the view's steps ignore the key. The same test guarantees
// exactly one access row, hence the fixed index 0.
bool XiCvActionRecordsIterateImp::NextStraightIn() {
    // The record goes into the body's row, whose saved row then takes it,
    // instead of into the view's group and from there into both.
    if (!view->Next(iterationRows, iterationRows))
        return false;
    const XiDbAccessRowImp& access = *iterationRows->AccessRowAt(0);
    XiDbRowImp* saved = access.GetSavedRow().Get();
    if (saved && access.GetRow().IsSet())
        saved->CopyValuesFrom(*access.GetRow());
    return true;
}

void XiCvActionRecordsIterateImp::End(bool aborted) {
    straightIn_ = 0;
    if (view.IsEmpty())
        return;
    // The checks are on again before the level ends, so the commit itself does not run with them
    // suspended.
    if (view->GetTable())
        view->GetTable()->Switches().SetCheckReferences(true);
    EndLevel(Database(), transactionOpen, aborted);
    view->Invalidate();
}

// --- DropRecordsIterate -------------------------------------------------------------------

XiCvActionDropRecordsIterateImp::XiCvActionDropRecordsIterateImp(XiResourceImp& reader,
                                                                 const XiResVariableContext& context) {
    // Set before the properties are read, so that an explicit progress property can still turn the
    // window on; the base starts with it on.
    showProgress = 0;
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        if (id == kKwTargetRow) {
            target.ReadProperty(reader);
            return true;
        }
        return ReadBaseProperty(reader, context);
    });
}

void XiCvActionDropRecordsIterateImp::Bind(const XiResVariableContext& context) {
    XiCvActionBaseIterateImp::Bind(context);
    target.Resolve(context.Get(), true);
    transactionOpen = 0;
}

int32_t XiCvActionDropRecordsIterateImp::GetCount() {
    XiDbView dropped;
    GetDropRecordsView(dropped);
    return dropped.IsSet() ? dropped->GetRecordCount() : 0;
}

// Needs a target with at least one access row, which First has tested, and readRows copied from
// that target's group, so index 0 exists in both.
void XiCvActionDropRecordsIterateImp::TakeRecord() {
    target.GetRowGroup()->AssignAccessRow(*readRows->AccessRowAt(0));
    target.GetRowGroup()->WriteBack();
}

bool XiCvActionDropRecordsIterateImp::First() {
    // Kept in the member for the whole run, because End needs the same table's database to close
    // the level.
    GetDropSourceTable(dropTable_);
    if (dropTable_.IsEmpty()) {
        XiString text;
        LookupString(text, kMsgNoDrop);
        ReportActionNote(kCodeRunTime, text);
        return false;
    }
    if (!BeginLevel(dropTable_->GetDatabase(), transactionOpen))
        return false;
    const XiDbRowGroup& group = target.GetRowGroup();
    // The level is already open from here on; the false answers below rely on Execute calling End,
    // which ends it.
    if (group.IsEmpty() || group->GetAccessRowCount() == 0)
        return false;
    XiDbTableImp* table = group->AccessRowAt(0)->GetTable();
    // Compares table objects, not names. A target row without a table fails as well, and the note
    // then shows an empty name for it.
    if (table != dropTable_.Get()) {
        XiString text;
        LookupString(text, kMsgOtherDropTable, table ? table->GetName() : XiString(), dropTable_->GetName());
        ReportActionNote(kCodeRunTime, text);
        return false;
    }
    XiDbView dropped;
    GetDropRecordsView(dropped);
    // A copy with the target's layout: the view steps in this copy, and the target row is left for
    // the body to change.
    readRows = XiMake<XiDbRowGroupImp>(*group);
    if (dropped.IsEmpty() || !dropped->First(readRows))
        return false;
    TakeRecord();
    return true;
}

bool XiCvActionDropRecordsIterateImp::Next() {
    // The dropped records' view is fetched anew for each step and not kept; the position is
    // carried by readRows alone.
    XiDbView dropped;
    GetDropRecordsView(dropped);
    if (dropped.IsEmpty() || readRows.IsEmpty() || !dropped->Next(readRows, readRows))
        return false;
    TakeRecord();
    return true;
}

void XiCvActionDropRecordsIterateImp::End(bool aborted) {
    if (dropTable_.IsSet())
        EndLevel(dropTable_->GetDatabase(), transactionOpen, aborted);
    // Released after EndLevel, which took its database from the table. When First found no drop
    // the handle is empty and there is no level to end.
    dropTable_.Reset();
}

// --- ListSelectionIterate -----------------------------------------------------------------

XiCvActionListSelectionIterateImp::XiCvActionListSelectionIterateImp(XiResourceImp& reader,
                                                                     const XiResVariableContext& context) {
    showProgress = 0;
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        if (id == kKwTargetRow) {
            target.ReadProperty(reader);
            return true;
        }
        // The list reference gets the first look at a property, and the base sees just what it
        // declines.
        return list.ReadProperty(reader) || ReadBaseProperty(reader, context);
    });
}

// Null both for an unresolved reference and for a control that is not a list, so callers have one
// case to test.
XiCvListImp* XiCvActionListSelectionIterateImp::List() const {
    XiControlImp* object = list.GetObject();
    return object && object->IsKindOf(XiCvListImp::StaticTypeId()) ? static_cast<XiCvListImp*>(object)
                                                                   : nullptr;
}

// The database comes from the table the list shows, not from the selection table that First walks.
// Null when the list, its view or its table is missing, and BeginLevel then opens nothing.
XiDbDatabaseImp* XiCvActionListSelectionIterateImp::Database() const {
    const XiCvListImp* shown = List();
    if (!shown || shown->GetView().IsEmpty() || !shown->GetView()->GetTable())
        return nullptr;
    return shown->GetView()->GetTable()->GetDatabase();
}

void XiCvActionListSelectionIterateImp::Bind(const XiResVariableContext& context) {
    XiCvActionBaseIterateImp::Bind(context);
    list.ResolveList(FindInterfaceOf(context.Get()));
    target.Resolve(context.Get(), true);
    transactionOpen = 0;
    XiDbAccessRow row;
    target.GetFirstAccessRow(row);
    XiCvListImp* shown = List();
    // CheckTarget uses the row and the list without testing them, so it must not be reached when
    // either is missing.
    if (row.IsEmpty() || !shown)
        return;
    XiString text;
    if (!shown->Selection().Keeps()) {
        LookupString(text, kMsgNoSelectionKept);
        list.ReportError(text);
    }
    LookupString(caption1, kXiMsgProcessing);
    CheckTarget(*shown);
}

void XiCvActionListSelectionIterateImp::CheckTarget(XiCvListImp& shown) {
    XiDbAccessRow row;
    target.GetFirstAccessRow(row);
    const XiDbView& view = shown.GetView();
    if (view.IsEmpty())
        return;
    XiDbTableImp* listTable = view->GetTable();
    XiString text;
    if (row->GetTable()) {
        // A target with a table must belong to the very table object the list shows. If the list's
        // view has no table, this differs too and is reported with an empty name.
        if (row->GetTable() != listTable) {
            LookupString(text, kMsgOtherListTable, target.GetName(),
                         listTable ? listTable->GetName() : XiString());
            target.ReportError(text);
        }
        return;
    }
    const XiDbRowGroup group = view->GetRowGroup();
    const XiDbAccessRowImp* listRow =
        group.IsSet() && group->GetAccessRowCount() > 0 ? group->AccessRowAt(0) : nullptr;
    if (!listRow)
        return;
    // Reached when the target row has no table: a list row that has one is an error, and two rows
    // without tables must have compatible layouts.
    if (listRow->GetTable()) {
        LookupString(text, kXiMsgRowWithoutTable, target.GetName());
        target.ReportError(text);
    } else if (!row->IsCompatible(*listRow)) {
        LookupString(text, kXiMsgRowOtherLayout, target.GetName(), listRow->GetName());
        target.ReportError(text);
    }
}

int32_t XiCvActionListSelectionIterateImp::GetCount() {
    return selectionView.IsSet() ? selectionView->GetRecordCount() : 0;
}

void XiCvActionListSelectionIterateImp::TakeRecord() {
    target.GetRowGroup()->AssignAccessRow(*readRows->AccessRowAt(0));
    target.GetRowGroup()->WriteBack();
}

bool XiCvActionListSelectionIterateImp::First() {
    XiCvListImp* shown = List();
    if (!shown || target.GetRowGroup().IsEmpty() || shown->Selection().GetTable().IsEmpty())
        return false;
    // Made anew for each run from the selection table as it is now. readRows takes this view's
    // layout, and TakeRecord moves its first row over to the target.
    selectionView = XiMake<XiDbViewImp>(*shown->Selection().GetTable());
    readRows = XiMake<XiDbRowGroupImp>(*selectionView->GetRowGroup());
    if (!BeginLevel(Database(), transactionOpen))
        return false;
    // With nothing selected the level is already open; End closes it again.
    if (!selectionView->First(readRows))
        return false;
    TakeRecord();
    return true;
}

bool XiCvActionListSelectionIterateImp::Next() {
    if (selectionView.IsEmpty() || readRows.IsEmpty() || !selectionView->Next(readRows, readRows))
        return false;
    TakeRecord();
    return true;
}

void XiCvActionListSelectionIterateImp::End(bool aborted) {
    if (List())
        EndLevel(Database(), transactionOpen, aborted);
    // With the view gone, GetCount gives 0 and Next answers false until First has made another.
    selectionView.Reset();
}

bool RegisterIterateActions() {
    bool all = RegisterAction(kCodeRecordsIterate, dbaction::CreateInContext<XiCvActionRecordsIterateImp>);
    // The call stands left of the && so that it runs even after an earlier failure. If the first
    // code was taken, the other two actions are still registered and the result is false.
    all =
        RegisterAction(kCodeDropRecordsIterate, dbaction::CreateInContext<XiCvActionDropRecordsIterateImp>) &&
        all;
    all = RegisterAction(kCodeListSelectionIterate,
                         dbaction::CreateInContext<XiCvActionListSelectionIterateImp>) &&
          all;
    return all;
}
