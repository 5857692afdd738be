/*
 * Implements two branching statements: one picks between two groups by a condition, the other
 * compares a selector's value with case labels and falls back to a default group. A statement is
 * filled from a resource reader, bound to a variable context and then run. Binding also reaches
 * the nested groups and the case labels, so it has to come before a run. The chosen group receives
 * the caller's result, and its status is passed back. Copies clone their groups, so a statement
 * and its copy can be bound separately.
 */
#include "script/actions/branch_statements.h"

#include "core/defs/resource_reader.h"
#include "script/actions/statement_support.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "script/model/expr_parser.h"
#include "script/model/variable_context.h"

namespace {

XiResActionImp* CreateIf(XiResourceImp& reader, const XiResVariableContext& context) {
    return new XiResActionIfImp(reader, context);
}

XiResActionImp* CreateSwitch(XiResourceImp& reader, const XiResVariableContext& context) {
    return new XiResActionSwitchImp(reader, context);
}

// Leaves the target untouched when the source is empty, so a group absent in the original is
// absent in the copy too.
void CloneIfSet(XiResAction& out, const XiResAction& source) {
    if (source.IsSet())
        source->Clone(out);
}

void BindIfSet(const XiResAction& group, const XiResVariableContext& context) {
    if (group.IsSet())
        group->Bind(context);
}

// An absent group counts as a normal finish: it answers go-on and leaves the caller's result
// alone.
ExecuteStatus RunIfSet(const XiResAction& group, const XiResVariableContext& context, const XiValue& result) {
    return group.IsSet() ? group->Execute(context, result) : kXiExecuteGoOn;
}

} // namespace

// ---------------------------------------------------------------------------
// If

XiResActionIfImp::XiResActionIfImp(XiResourceImp& reader, const XiResVariableContext& context) {
    // A value that is not composite leaves the condition and both groups empty; ExecuteGeneral
    // then answers go-on without running a group.
    if (!reader.ExpectComposite())
        return;
    while (reader.Next()) {
        switch (reader.GetKeywordId()) {
        case kXiKwCondition:
            condition_.Read(reader);
            break;
        case kXiKwThen:
            MakeGroupAction(then_, reader, context);
            break;
        case kXiKwElse:
            MakeGroupAction(else_, reader, context);
            break;
        default:
            reader.ReportUnknownProperty();
        }
    }
}

// The groups are missing from the initializer list on purpose of cloning: copied handles would
// share the group objects, and binding one statement would rebind the other's groups.
XiResActionIfImp::XiResActionIfImp(const XiResActionIfImp& other)
    : XiResActionImp(other), condition_(other.condition_) {
    CloneIfSet(then_, other.then_);
    CloneIfSet(else_, other.else_);
}

// Binds both groups, because the branch is not known until the condition is evaluated during a
// run.
void XiResActionIfImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(condition_, context);
    BindIfSet(then_, context);
    BindIfSet(else_, context);
}

ExecuteStatus XiResActionIfImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    return XiExecuteCompactFirst(*this, context, result);
}

// Lists the else-group at index 0 and the then-group at index 1, so the order must not be swapped.
// The form holds plain pointers into this statement and is valid only while the statement and its
// groups live. It describes the same branch as ExecuteGeneral, so a change to one needs a matching
// change to the other.
XiCompactStatement XiResActionIfImp::GetCompactForm() noexcept {
    return XiCompactStatement{
        &condition_, XiCompactStatement::kBranch, true, kXiExecuteGoOn, {else_.Get(), then_.Get()}};
}

ExecuteStatus XiResActionIfImp::ExecuteGeneral(const XiResVariableContext& context, const XiValue& result) {
    // Returns before the branch is chosen: a condition that cannot be evaluated is not the same as
    // a false one, which would run the else-group.
    if (condition_.IsEmpty() || !condition_.IsEvaluable())
        return kXiExecuteGoOn;
    return RunIfSet(XiEvaluateCondition(condition_, context) ? then_ : else_, context, result);
}

bool XiResActionIfImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateIf);
}

// ---------------------------------------------------------------------------
// Switch

SwitchCase::SwitchCase(const SwitchCase& other)
    : errorReceiver(other.errorReceiver), sourceReference(other.sourceReference) {
    // Labels are cloned one by one, since copying the handles would leave both cases evaluating
    // and releasing the same expression nodes.
    for (int32_t i = 0; i < other.values.GetCount(); ++i) {
        XiExpr copy;
        XiExprImp* label = other.values.AtAs<XiExprImp>(i);
        if (label)
            label->Clone(copy);
        // An empty label is appended as well, which keeps count and order equal to the source;
        // BindCase and Matches pass over such entries.
        values.Append(copy);
    }
    CloneIfSet(body, other.body);
}

XiResActionSwitchImp::XiResActionSwitchImp(XiResourceImp& reader, const XiResVariableContext& context) {
    if (!reader.ExpectComposite())
        return;
    while (reader.Next()) {
        switch (reader.GetKeywordId()) {
        case kXiKwCondition:
            selector_.Read(reader);
            break;
        case kXiKwCase:
            ReadCase(reader, context);
            break;
        case kXiKwDefault:
            // Kept apart from the cases, so it does not matter where the default stands among them
            // in the definition.
            MakeGroupAction(default_, reader, context);
            break;
        default:
            reader.ReportUnknownProperty();
        }
    }
}

void XiResActionSwitchImp::ReadCase(XiResourceImp& reader, const XiResVariableContext& context) {
    auto entry = std::make_unique<SwitchCase>();
    // Receiver and position are taken before the loop moves the reader on to the properties inside
    // the case.
    entry->errorReceiver = reader.GetErrors();
    reader.GetSourceReference(entry->sourceReference);
    if (reader.ExpectComposite()) {
        while (reader.Next()) {
            // Repeated label properties add up: a case with the labels 1 and 2 runs its body for
            // either value.
            if (reader.GetKeywordId() == kXiKwCaseValue)
                entry->values.Append(reader.GetValue());
            else if (reader.GetKeywordId() == kXiKwCaseBody)
                MakeGroupAction(entry->body, reader, context);
            else
                reader.ReportUnknownProperty();
        }
    }
    // The case is stored even if its value was not composite. It then has no labels, so it cannot
    // match and the search goes on to the next case.
    cases_.push_back(std::move(entry));
}

XiResActionSwitchImp::XiResActionSwitchImp(const XiResActionSwitchImp& other)
    : XiResActionImp(other), selector_(other.selector_) {
    for (const auto& entry : other.cases_)
        cases_.push_back(std::make_unique<SwitchCase>(*entry));
    CloneIfSet(default_, other.default_);
}

void XiResActionSwitchImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(selector_, context);
    for (const auto& entry : cases_)
        BindCase(*entry, context);
    BindIfSet(default_, context);
}

void XiResActionSwitchImp::BindCase(SwitchCase& entry, const XiResVariableContext& context) {
    BindIfSet(entry.body, context);
    for (int32_t i = 0; i < entry.values.GetCount(); ++i) {
        XiExprImp* label = entry.values.AtAs<XiExprImp>(i);
        if (!label)
            continue;
        XiExpr bound;
        label->Bind(bound, XiMake<XiResExprParserImp>(context, false));
        XiExpr simplified;
        if (bound.IsSet())
            bound->Simplify(simplified);
        // The bound and simplified label replaces the one that was read, so a later Bind starts
        // from this form. If binding gave nothing, the entry becomes empty and Matches skips it.
        entry.values.At(i) = simplified;
    }
}

ExecuteStatus XiResActionSwitchImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiValidateFocusInline(context);
    if (selector_.IsEmpty() || !selector_.IsEvaluable())
        return kXiExecuteGoOn;
    XiValue selector;
    // Evaluated once, ahead of the loop, so that the labels of all cases are compared with the
    // same value.
    selector_.Evaluate(selector, context, false);
    for (const auto& entry : cases_) {
        // Returning here means there is no fall-through. With the cases {1} and {1, 2}, selector 1
        // runs the first body and selector 2 the second.
        if (Matches(*entry, selector, context))
            return RunIfSet(entry->body, context, result);
    }
    return RunIfSet(default_, context, result);
}

// Tries the labels of one case in order and stops at the first equal one. When none is equal, an
// error pending in the context is reported and cleared before the answer is false.
bool XiResActionSwitchImp::Matches(SwitchCase& entry, const XiValue& selector,
                                   const XiResVariableContext& context) {
    for (int32_t i = 0; i < entry.values.GetCount(); ++i) {
        const XiExpr label(entry.values.AtAs<XiExprImp>(i));
        // The type check gets an empty error receiver, so a label that fails it is passed over
        // without a report and without being evaluated.
        if (label.IsEmpty() || !label->TypeCheck(XiError()))
            continue;
        XiValue value;
        label->Evaluate(value, context);
        label->Release();
        // An unset handle on either side matches nothing. This differs from a null value, which is
        // set and takes part in the comparison.
        if (selector.IsSet() && value.IsSet() && selector->Compare(value, kXiNullsFirst) == 0)
            return true;
    }
    const XiError& errors = context->GetErrors();
    if (errors->GetCode() != 0) {
        // Starts as the bare message, so a case without a source position still has a text to
        // report.
        XiString placed = errors->GetMessage();
        if (entry.sourceReference.IsSet())
            entry.sourceReference->FormatMessage(placed, errors->GetMessage());
        if (entry.errorReceiver.IsSet())
            (void)entry.errorReceiver->Report(kXiErrRunTime, placed);
        // Cleared even when there is no receiver; otherwise the same error would still be pending
        // after the next case and be handled there again.
        errors->Clear();
    }
    return false;
}

bool XiResActionSwitchImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateSwitch);
}
