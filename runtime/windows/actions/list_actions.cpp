/*
 * Two script statements work on the views and lists of a window: one gives a view a new sort
 * order, the other moves a list's focus to a row whose cell matches a text. Reading the definition
 * stores names and expressions, Bind looks up the view, the columns or the list, and Execute
 * evaluates the arguments and acts. Lookups that fail leave an empty handle, which the later steps
 * test for. An argument that does not bind counts as not given.
 */
#include "runtime/windows/actions/list_actions.h"

#include <string>

#include "core/defs/resource_reader.h"
#include "db/core/db_messages.h"
#include "runtime/app/context.h"
#include "runtime/controls/field_filter.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/opener.h"
#include "script/actions/statement_results.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"

namespace {

template <class Action>
XiResActionImp* Create(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    return new Action(reader);
}

XiString Message(XiStringId id) {
    XiString text;
    LookupString(text, id);
    return text;
}

// The view of the name: the views of the contexts from the binder outward,
// then those of the action that opened the binder's window (case ignored).
void FindViewNamed(XiDbView& out, const XiHandle<XiResVariableContextImp>& binder, const XiString& name) {
    out.Reset();
    // The walk stops at the first view found, so a view in an inner context hides one of the same
    // name further out.
    for (XiCvContextImp* context = FindContextOf(binder.Get()); context && out.IsEmpty();
         context = FindContextAbove(context))
        context->FindView(out, name);
    if (out.IsSet())
        return;
    XiCvInterfaceImp* interface = FindInterfaceOf(binder.Get());
    if (!interface)
        return;
    XiResAction opener;
    interface->GetOpeningAction(opener);
    // The kind is tested before the cast, because the window may have been opened by another sort
    // of action; out stays empty then.
    if (opener.IsSet() && opener->IsKindOf(XiCvWindowOpenerImp::StaticTypeId()))
        static_cast<XiCvWindowOpenerImp&>(*opener).GetViews().FindView(out, name);
}

} // namespace

void XiCvBindArgument(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context) {
    if (argument.Defined.IsSet() && !argument.Bind(context, XiHandle<XiExprParserImp>()))
        argument.Set(XiExpr());
}

XiValue XiCvEvaluateArgument(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context) {
    XiValue value;
    if (!argument.IsEmpty())
        argument.Evaluate(value, XiExprContext(context), false);
    return value;
}

void XiCvSetBooleanResult(const XiValue& result, bool answer) {
    if (result.IsSet())
        XiValue(result).AssignValue(XiValue(answer));
}

// --- ChangeSort ------------------------------------------------------------------

XiCvActionChangeSortImp::XiCvActionChangeSortImp(XiResourceImp& reader) {
    XiCvReadEachChild(reader, [&](XiResKeywordId id) {
        switch (id) {
        case kXiKwSortViewName:
            viewName_ = reader.GetName();
            reader.MakeErrorReference(viewErrorReference_);
            // From here on the other name property is refused. In the reverse order the name read
            // here replaces the earlier one without a report.
            nameFixed_ = 1;
            return true;
        case kXiKwSortViewAltName:
            if (nameFixed_) {
                reader.ReportError(Message(kXiMsgFilterViewTwice));
                return true;
            }
            viewName_ = reader.GetName();
            reader.MakeErrorReference(viewErrorReference_);
            return true;
        case kXiKwSortKeyList:
            // Set even when the list turns out empty: it then still decides alone and gives an
            // order without columns. A sort text read before the list is stored, but Execute
            // ignores it; one that follows the list is reported.
            keyList_ = 1;
            XiCvReadEachChild(reader, [&](XiResKeywordId key) {
                if (key != kXiKwSortKeyAscending && key != kXiKwSortKeyDescending)
                    return false;
                XiError reference;
                reader.MakeErrorReference(reference);
                keys_.push_back(std::make_unique<SortKeyReference>(reader.GetName(), reference,
                                                                   key == kXiKwSortKeyDescending));
                return true;
            });
            return true;
        case kXiKwSortText:
            if (keyList_)
                reader.ReportError(Message(kXiMsgSortTextAfterKeys));
            else
                sortText_.Read(reader);
            return true;
        default:
            return false;
        }
    });
}

XiCvActionChangeSortImp::XiCvActionChangeSortImp(const XiCvActionChangeSortImp& other)
    : XiResActionImp(other), viewName_(other.viewName_), viewErrorReference_(other.viewErrorReference_),
      sortText_(other.sortText_), keyList_(other.keyList_), nameFixed_(other.nameFixed_) {
    // Each key has a single owner, so the copy makes its own. view_ stays empty and the new keys
    // have no position until Bind runs on the new statement.
    for (const auto& key : other.keys_)
        keys_.push_back(std::make_unique<SortKeyReference>(*key));
}

void XiCvActionChangeSortImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    // A view found once is kept: binding again skips the search but resolves the columns anew.
    if (view_.IsEmpty() && !viewName_.IsEmpty()) {
        // Only a view is taken: any other object of the name is reported as missing.
        FindViewNamed(view_, context, viewName_);
        if (view_.IsEmpty()) {
            XiString text;
            LookupString(text, kXiMsgViewUnknown, viewName_.c_str());
            XiCvReportAt(viewErrorReference_, text);
        }
    }
    if (view_.IsEmpty())
        return;
    const XiDbRowGroup group = view_->GetRowGroup();
    for (auto& key : keys_) {
        key->position = group.IsSet() ? group->ResolveColumn(key->name, false, XiError())
                                      : XiHandle<XiDbArrayPositionImp>();
        if (key->position.IsEmpty()) {
            XiString text;
            LookupString(text, kXiMsgUnknownName, key->name.c_str());
            XiCvReportAt(key->errorReference, text);
        }
    }
    XiCvBindArgument(sortText_, context);
}

void XiCvActionChangeSortImp::AddTextKeys(XiDbSortOrderImp& order, const XiString& text) const {
    const XiDbRowGroup group = view_->GetRowGroup();
    std::string rest(text.c_str());
    // For "Name DESC,Date" the first round takes "Name DESC" and leaves "Date"; the second takes
    // "Date" and leaves nothing. The test comes last, so an empty text still makes one round, with
    // an empty name. A comma at the end adds no further item.
    do {
        std::string item;
        const size_t comma = rest.find(',');
        if (comma == std::string::npos) {
            item = rest;
            rest.clear();
        } else {
            item = rest.substr(0, comma);
            rest = rest.substr(comma + 1, 9999);
        }
        bool descending = false;
        std::string name = item;
        if (const size_t blank = item.find(' '); blank != std::string::npos) {
            // Compares the four characters after the first blank, with case: "DESC" and
            // "DESCENDING" count, "desc" does not. An item that begins with a blank, like the
            // second in "Date, Name", is left with an empty name.
            descending = item.compare(blank + 1, 4, "DESC") == 0;
            name = item.substr(0, blank);
        }
        XiHandle<XiDbArrayPositionImp> position;
        if (group.IsSet())
            position = group->ResolveColumn(XiString(name.c_str()), true, XiError());
        if (position.IsEmpty()) {
            XiString message;
            LookupString(message, kXiMsgUnknownName, name.c_str());
            ReportActionNote(kXiErrContent, message);
            // In a do loop, continue goes to the test at the end, so a bad item is skipped and the
            // rest is still handled.
            continue;
        }
        (void)order.AddOrderColumn(XiMake<XiDbOrderColumnImp>(position, descending));
    } while (!rest.empty());
}

ExecuteStatus XiCvActionChangeSortImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                               const XiValue& result) {
    (void)result;
    auto order = XiMake<XiDbSortOrderImp>();
    if (view_.IsEmpty())
        return kXiExecuteGoOn;
    // The key list wins over a sort text. Keys that Bind left without a position are passed over,
    // so the order may end up empty.
    if (keyList_) {
        for (const auto& key : keys_)
            if (key->position.IsSet())
                (void)order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(key->position, key->descending != 0));
    } else {
        // Without a sort text the view keeps the order it has; a text that evaluates to nothing
        // goes on and replaces it.
        if (sortText_.IsEmpty())
            return kXiExecuteGoOn;
        const XiValue value = XiCvEvaluateArgument(sortText_, context);
        AddTextKeys(*order, value.IsSet() ? value.AsString() : XiString());
    }
    // The extra handle keeps the view alive through SetSortOrder.
    XiDbView keep(view_);
    keep->SetSortOrder(order);
    return kXiExecuteGoOn;
}

// --- ListFocusSearch -------------------------------------------------------------

XiCvActionListFocusSearchImp::XiCvActionListFocusSearchImp(XiResourceImp& reader) : list_(reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    XiCvReadEachChild(reader, [&](XiResKeywordId id) {
        switch (id) {
        case kXiKwFocusColumn:
            column_.Read(reader);
            return true;
        case kXiKwFocusSecondColumn:
            second_.Read(reader);
            reader.MakeErrorReference(secondErrorReference_);
            return true;
        case kXiKwFocusExact:
            exact_.Read(reader);
            return true;
        case kXiKwFocusFromFocus:
            fromFocus_.Read(reader);
            return true;
        case kXiKwFocusSearchText:
            text_.Read(reader);
            return true;
        default:
            // Whatever is not an argument of the search is offered to the list reference, whose
            // answer decides whether the property is reported as unknown.
            return list_.ReadProperty(reader);
        }
    });
}

XiCvActionListFocusSearchImp::XiCvActionListFocusSearchImp(const XiCvActionListFocusSearchImp& other)
    : XiResActionImp(other), list_(other.list_), column_(other.column_), second_(other.second_),
      exact_(other.exact_), fromFocus_(other.fromFocus_), text_(other.text_),
      secondErrorReference_(other.secondErrorReference_) {}

void XiCvActionListFocusSearchImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    // Resolve is given the list type; the cast in Execute depends on it letting no other kind
    // through.
    list_.Resolve(FindInterfaceOf(context.Get()), XiCvListImp::StaticTypeId(), kXiMsgNotAList);
    for (ActionExpression* argument : {&column_, &exact_, &fromFocus_, &text_, &second_})
        XiCvBindArgument(*argument, context);
}

namespace {

// The list's child control of the id the argument gives; reports 3002 when none.
XiControlImp* ColumnOfList(XiControlImp& list, ActionExpression& argument,
                           const XiHandle<XiResVariableContextImp>& context) {
    const XiValue value = XiCvEvaluateArgument(argument, context);
    const int32_t id = value.IsSet() ? value.AsInt() : 0;
    XiHandle<XiControlImp> found;
    list.FindById(found, id);
    // The search can return the list itself when the id is its own; that is not a column and is
    // reported like a miss. An argument without a value searches for id 0.
    if (found.IsSet() && found.Get() != &list)
        return found.Get(); // the list's tree holds it
    XiString text;
    LookupString(text, kXiMsgNoControlWithId, id);
    ReportActionNote(kXiErrContent, text);
    return nullptr;
}

} // namespace

ExecuteStatus XiCvActionListFocusSearchImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                    const XiValue& result) {
    // Stored first so that each early return below answers false.
    XiCvSetBooleanResult(result, false);
    auto* list = static_cast<XiCvListImp*>(list_.GetObject());
    if (!list || column_.IsEmpty() || text_.IsEmpty())
        return kXiExecuteGoOn;
    // The handle keeps the list alive while the arguments are evaluated, and with it the columns
    // held as bare pointers.
    XiHandle<XiControlImp> keep(list);
    XiControlImp* column = ColumnOfList(*list, column_, context);
    if (!column)
        return kXiExecuteGoOn;
    const XiValue textValue = XiCvEvaluateArgument(text_, context);
    std::string text(textValue.IsSet() ? textValue.AsString().c_str() : "");
    const XiValue exact = XiCvEvaluateArgument(exact_, context);
    // When exact is missing or false, "Ber" becomes "Ber*" and matches with any rest; when it is
    // true the text is passed as it stands.
    if (!(exact.IsSet() && exact.AsBoolean()))
        text += '*';
    const XiValue from = XiCvEvaluateArgument(fromFocus_, context);
    XiControlImp* second = nullptr;
    // A second column that was not given is passed on as null; one that was given but is not found
    // ends the search with the result still false.
    if (second_.IsEvaluable()) {
        second = ColumnOfList(*list, second_, context);
        if (!second)
            return kXiExecuteGoOn;
    }
    XiCvSetBooleanResult(
        result, list->FocusSearch(column, XiString(text.c_str()), from.IsSet() && from.AsBoolean(), second));
    return kXiExecuteGoOn;
}

bool RegisterListStatements() {
    // The second registration is tried only when the first succeeded.
    return RegisterAction(kXiKwChangeSortStatement, &Create<XiCvActionChangeSortImp>) &&
           RegisterAction(kXiKwListFocusSearchStatement, &Create<XiCvActionListFocusSearchImp>);
}
