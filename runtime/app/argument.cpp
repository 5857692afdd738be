/*
 * Lets a script function take a table row or a view's row group as an argument, beside the typed
 * values its base class handles. Reading the declaration settles on a value type, a table or a
 * view; DeclareVariable then gives the function's context a row scope, and BindActual checks the
 * name the caller passes. At run time PassActual and RestoreVariable both use Transfer, which
 * looks up the caller's rows from the runtime context upwards and the function's rows in its own
 * context, then copies one onto the other. An argument with neither table nor view goes to the
 * base class at each of these steps.
 */
#include "runtime/app/argument.h"

#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "db/core/access_row.h"
#include "db/core/db_messages.h"
#include "db/core/row_group.h"
#include "runtime/app/context.h"
#include "runtime/app/reader_steps.h"
#include "script/model/function_def.h"
#include "script/model/script_messages.h"
#include "script/model/variable_context.h"

namespace {

constexpr XiStringId kMsgViewNamedOtherwise = 3279;
constexpr XiStringId kMsgActualDoesNotFit = 3278;
constexpr int32_t kBindErrorCode = 1;

// The name an actual argument is, when it is a plain name.
const XiString* PlainName(const XiExpr& actual) {
    // The result points into the expression node itself, so it is usable only while the actual
    // still holds that node. Null stands for an empty actual and for any expression other than a
    // plain identifier.
    if (actual.IsEmpty() || !actual->IsKindOf(XiExprIdentifierImp::StaticTypeId()))
        return nullptr;
    return &static_cast<const XiExprIdentifierImp*>(actual.Get())->GetName();
}

void ReportBinding(const XiHandle<XiResVariableContextImp>& context, XiStringId id, const XiString& a,
                   const XiString& b = XiString()) {
    // Without a context, or with a context that has no error receiver, the report is dropped; the
    // binding goes on in either case.
    if (context.IsEmpty() || context->GetErrors().IsEmpty())
        return;
    XiString text;
    LookupString(text, id, a, b);
    context->GetErrors()->Report(kBindErrorCode, text);
}

// The access row (or row group) of the name in the context or above it.
void FindRowFrom(XiDbAccessRow& out, const XiExprContextImp* start, const XiString& name) {
    // The nearest context that knows the name wins, so an inner row hides an outer one of the same
    // name. The walk climbs static parents, that is, where a context was defined and not who
    // called it.
    out.Reset();
    for (XiCvContextImp* context = FindContextOf(start); context && out.IsEmpty();
         context = FindContextAbove(context))
        context->FindAccessRow(out, name);
}

void FindGroupFrom(XiDbRowGroup& out, const XiExprContextImp* start, const XiString& name) {
    out.Reset();
    for (XiCvContextImp* context = FindContextOf(start); context && out.IsEmpty();
         context = FindContextAbove(context))
        context->FindRowGroup(out, name);
}

// The row group pushed as a row scope of the function's context; what the
// push reports is not shown.
void PushScope(const XiHandle<XiResVariableContextImp>& local, const XiDbRowGroup& group,
               const XiDbView& view) {
    XiCvContextImp* context = FindContextOf(local.Get());
    // Nothing is pushed when no execution context lies on the chain or the group is empty. A later
    // lookup of the argument's rows then has to cope with an empty answer, as Transfer does.
    if (context && group.IsSet())
        context->PushRowScope(group, view, XiDbClient(), XiMake<XiErrorGroupImp>(0), XiResAction());
}

// Every access row of the target group takes the values and the record
// buffer of the source's row at the same position; groups that differ
// beyond their first row pass only the first row.
void TransferGroup(XiDbRowGroupImp& target, const XiDbRowGroupImp& source) {
    // Only the flag matters here; the answer of MatchTables is dropped because Transfer has
    // already tested the caller's group against the view before it calls.
    bool differs = false;
    (void)target.MatchTables(XiDbRowGroup(const_cast<XiDbRowGroupImp*>(&source)), differs);
    if (!differs) {
        // The smaller count bounds the loop: with 3 rows in the target and 2 in the source, rows 0
        // and 1 are copied and row 2 keeps what it had.
        const int32_t count = std::min(target.GetAccessRowCount(), source.GetAccessRowCount());
        for (int32_t i = 0; i < count; ++i) {
            target.AccessRowAt(i)->AssignFromAccessRow(*source.AccessRowAt(i));
            target.AccessRowAt(i)->AssignSavedFromAccessRow(*source.AccessRowAt(i));
        }
        return;
    }
    // The order matters: the saved record goes in first so that Refresh and WriteBack work from
    // it, and the source's current values are laid over it last. Assigning them earlier would
    // expose them to those two calls.
    XiDbAccessRowImp& first = *target.AccessRowAt(0);
    first.AssignFromSavedAccessRow(*source.AccessRowAt(0));
    target.Refresh();
    target.WriteBack();
    first.AssignFromAccessRow(*source.AccessRowAt(0));
}

} // namespace

// ReadProperty is virtual, but during construction the call reaches this class's version, so an
// override in a derived class would not take part. A false answer means the property was not
// accepted and is reported as a bad value.
XiCvArgumentImp::XiCvArgumentImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context,
                                 XiResFunctionDefImp* owner) {
    // Rows travel both ways, so these arguments are passed by reference.
    if (reader.ExpectComposite())
        while (reader.Next())
            if (!ReadProperty(reader, context, owner))
                reader.ReportBadValue();
    // A table or view argument is complete at this point: it has no value type, so the type checks
    // below must not see it.
    if (table_.IsSet() || view_.IsSet()) {
        SetByReference(true);
        return;
    }
    // A missing type is accepted when a class name was given; with neither, the argument is
    // reported but still exists.
    if (GetType().IsEmpty()) {
        if (GetClassName().IsEmpty())
            XiReportThroughReader(reader, kXiMsgArgumentWithoutType, GetName());
        return;
    }
    // The two string types have opposite length rules. A fixed string of length 0 is reported and
    // one of length 1 passes; a variable string passes with length 0 and is reported with length
    // 20.
    if (GetType()->GetTypeCode() == kXiTypeString && GetType()->GetLength() < 1)
        XiReportThroughReader(reader, kXiMsgStringWithoutLength);
    else if (GetType()->GetTypeCode() == kXiTypeVarString && GetType()->GetLength() > 0)
        XiReportThroughReader(reader, kXiMsgVarStringWithLength);
}

XiCvArgumentImp::XiCvArgumentImp(const XiCvArgumentImp& other)
    : XiResArgumentImp(other), table_(other.table_), view_(other.view_) {}

void XiCvArgumentImp::Clone(XiHandle<XiResArgumentImp>& out) const {
    out = XiMake<XiCvArgumentImp>(*this);
}

// Called before a table or view is stored, so the first type given stays in force and the second
// is reported. Without an owner the function name in the message is left empty.
bool XiCvArgumentImp::AlreadyTyped(XiResourceImp& reader, XiResFunctionDefImp* owner) const {
    if (GetType().IsEmpty() && table_.IsEmpty() && view_.IsEmpty())
        return false;
    XiString function;
    if (owner)
        owner->GetName(function);
    XiReportThroughReader(reader, kXiMsgTypeGivenTwice, GetName(), function);
    return true;
}

// True means the property was dealt with, even if it was reported as wrong; answering false after
// a report would make the constructor add a bad-value report for the same property.
bool XiCvArgumentImp::ReadProperty(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context,
                                   XiResFunctionDefImp* owner) {
    switch (reader.GetKeywordId()) {
    case kXiKwArgumentTable: {
        if (AlreadyTyped(reader, owner))
            return true;
        const XiString name = reader.GetName();
        // The default database goes along as the fallback, so a plain table name is tried there
        // before the work database. Without an execution context the table stays empty and is
        // reported as unknown.
        if (XiCvContextImp* found = FindContextOf(context.Get())) {
            XiDbDatabase database;
            found->GetDefaultDatabase(database);
            found->FindTable(table_, name, database.Get());
        }
        if (table_.IsEmpty())
            XiReportThroughReader(reader, kXiMsgTableUnknown, name);
        return true;
    }
    case kXiKwArgumentView: {
        if (AlreadyTyped(reader, owner)) {
            // A refused view definition is passed over before returning, so that the reader does
            // not go on inside it. The table branch needs no such step, as its property is just a
            // name.
            XiCvPassOver(reader);
            return true;
        }
        view_ = XiDbViewImp::Create(reader, XiResScope(context), GlobalLookupScopeRef().Get());
        if (view_.IsEmpty())
            return true;
        // Three cases reconcile the names. An unnamed argument takes the view's name; a view still
        // named like its table, say Orders, is renamed to the argument's name; a view with another
        // name of its own that differs from the argument's is reported as 3279.
        const XiDbTableImp* table = view_->GetTable();
        if (GetName().IsEmpty())
            SetName(view_->GetName());
        else if (table && view_->GetName().Equals(table->GetName()))
            view_->SetName(GetName()); // a view without a name of its own takes the argument's
        else if (!view_->GetName().Equals(GetName()))
            XiReportThroughReader(reader, kMsgViewNamedOtherwise, GetName(), view_->GetName());
        return true;
    }
    default:
        return XiResArgumentImp::ReadProperty(reader, context, owner);
    }
}

void XiCvArgumentImp::DeclareVariable(const XiHandle<XiResVariableContextImp>& local) {
    if (table_.IsSet()) {
        // A table argument gets a new access row carrying the argument's name, in a group of its
        // own; Transfer later finds the row by that name. A view argument pushes the view's
        // existing row group instead.
        PushScope(local, XiMake<XiDbRowGroupImp>(XiMake<XiDbAccessRowImp>(GetName(), *table_)), XiDbView());
        return;
    }
    if (view_.IsSet()) {
        PushScope(local, view_->GetRowGroup(), view_);
        return;
    }
    XiResArgumentImp::DeclareVariable(local);
}

void XiCvArgumentImp::BindActual(XiExpr& actual, const XiHandle<XiResVariableContextImp>& context) {
    if (table_.IsEmpty() && view_.IsEmpty()) {
        XiResArgumentImp::BindActual(actual, context);
        return;
    }
    const XiString& expected = table_.IsSet() ? table_->GetName() : view_->GetName();
    const XiString* name = PlainName(actual);
    // Rows are found by name, so a computed expression or a constant cannot be passed for a table
    // or view and is reported as not fitting.
    if (!name) {
        ReportBinding(context, kMsgActualDoesNotFit, GetName(), expected);
        return;
    }
    // The table must be the very same object, not merely one of the same name, because the
    // comparison is by pointer. An unknown name and a wrong table give different messages.
    if (table_.IsSet()) {
        XiDbAccessRow row;
        FindRowFrom(row, context.Get(), *name);
        if (row.IsEmpty())
            ReportBinding(context, kXiMsgUnknownName, *name);
        else if (row->GetTable() != table_.Get())
            ReportBinding(context, kMsgActualDoesNotFit, GetName(), expected);
        return;
    }
    XiDbRowGroup group;
    FindGroupFrom(group, context.Get(), *name);
    bool differs = false;
    if (group.IsEmpty())
        ReportBinding(context, kXiMsgUnknownName, *name);
    else if (!view_->GetRowGroup()->MatchTables(group, differs))
        ReportBinding(context, kMsgActualDoesNotFit, GetName(), expected);
}

// Every mismatch ends quietly, since BindActual is where such cases are reported. The checks are
// repeated because the name is looked up afresh in the runtime context, which may answer with
// other rows than the binding context did.
void XiCvArgumentImp::Transfer(const XiExpr& actual, const XiHandle<XiResVariableContextImp>& scope,
                               const XiHandle<XiResVariableContextImp>& runtime, bool inward) {
    const XiString* name = PlainName(actual);
    XiCvContextImp* function = FindContextOf(scope.Get());
    if (!name || !function)
        return;
    if (table_.IsSet()) {
        XiDbAccessRow callerRow, formalRow;
        FindRowFrom(callerRow, runtime.Get(), *name);
        function->FindAccessRow(formalRow, GetName());
        if (callerRow.IsEmpty() || formalRow.IsEmpty() || callerRow->GetTable() != table_.Get())
            return;
        // Inward the caller's row is the source and the function's row the target; outward the two
        // swap. Both the current values and the saved record are copied, so the target also takes
        // over the state its changes are measured against.
        XiDbAccessRowImp& to = inward ? *formalRow : *callerRow;
        const XiDbAccessRowImp& from = inward ? *callerRow : *formalRow;
        to.AssignFromAccessRow(from);
        to.AssignSavedFromAccessRow(from);
        return;
    }
    XiDbRowGroup callerGroup, formalGroup;
    FindGroupFrom(callerGroup, runtime.Get(), *name);
    function->FindRowGroup(formalGroup, GetName());
    bool differs = false;
    if (callerGroup.IsEmpty() || formalGroup.IsEmpty() ||
        !view_->GetRowGroup()->MatchTables(callerGroup, differs))
        return;
    if (inward)
        TransferGroup(*formalGroup, *callerGroup);
    else
        TransferGroup(*callerGroup, *formalGroup);
}

void XiCvArgumentImp::PassActual(const XiExpr& actual, const XiHandle<XiResVariableContextImp>& scope,
                                 const XiHandle<XiResVariableContextImp>& runtime, int32_t& status) {
    if (table_.IsEmpty() && view_.IsEmpty()) {
        XiResArgumentImp::PassActual(actual, scope, runtime, status);
        return;
    }
    // The status is left untouched for table and view arguments, so a transfer that found nothing
    // to copy does not show up in it.
    Transfer(actual, scope, runtime, true);
}

void XiCvArgumentImp::RestoreVariable(const XiExpr& actual, const XiHandle<XiResVariableContextImp>& scope,
                                      const XiHandle<XiResVariableContextImp>& runtime) {
    if (table_.IsEmpty() && view_.IsEmpty()) {
        XiResArgumentImp::RestoreVariable(actual, scope, runtime);
        return;
    }
    Transfer(actual, scope, runtime, false);
}

void MakeArgument(XiHandle<XiResArgumentImp>& out, XiResourceImp& reader,
                  const XiHandle<XiResVariableContextImp>& context, XiResFunctionDefImp* owner) {
    // Purely typed arguments are made as this class too; they behave as their base because each
    // override checks for a table or view first.
    out = XiMake<XiCvArgumentImp>(reader, context, owner);
}
