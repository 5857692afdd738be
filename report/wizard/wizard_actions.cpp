/*
 * Implements the statements that start the report wizard and those with which the wizard window's
 * own script lists tables, edits the view and writes the report. Constructors read a statement's
 * properties, Bind prepares its arguments and may already look up a view or table, and Execute
 * evaluates the rest and passes it on to the wizard, its window or its view tree. Statements that
 * work on an open wizard find it by going from the variable context to the owning interface and
 * its window, so they have no effect elsewhere. Registration makes all of them known, along with
 * the view tree and the report editor's wizard command.
 */
#include "report/wizard/wizard_actions.h"

#include "core/message_text.h"
#include "core/values/value_type.h"
#include "db/core/db_messages.h"
#include "db/core/memory_table.h"
#include "db/core/row_group.h"
#include "report/doc/report_makers.h"
#include "report/wizard/report_wizard.h"
#include "report/wizard/view_tree.h"
#include "report/wizard/wizard_window.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "script/actions/statement_results.h"
#include "script/actions/statement_support.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"

namespace {

// The reader identifies a property by these numbers, so they have to stay equal to the keyword ids
// it delivers.
enum : XiResKeywordId {
    kKwTable = 3008,
    kKwUseWindowView = 3040,
    kKwReportFile = 3058,
    kKwViewName = 3350,
    kKwPortrait = 3873,
    kKwMemoryTable = 3874,
    kKwStyle = 3875,
    kKwWithHeadings = 3876,
    kKwPreview = 3881,
    kKwForeignKey = 2042,
};
// Goes with errors found while reading or binding, and with a style number that Conjure refuses
// when it runs.
constexpr int32_t kCodeDefinition = 109;
// Goes with an unknown table or a missing wizard window met while a statement runs.
constexpr int32_t kCodeRun = 106;

// Without a receiver the message is dropped before its text is even looked up.
template <class... A> void ReportTo(const XiError& errors, int32_t code, XiStringId id, const A&... args) {
    if (errors.IsEmpty())
        return;
    XiString message;
    LookupString(message, id, args...);
    errors->Report(code, message);
}

// The callback returns whether it took the current property. On false the property is reported as
// unknown and reading goes on; a node that is not composite yields no properties at all.
template <class Reader> void ReadProperties(XiResourceImp& reader, Reader&& read) {
    if (!reader.ExpectComposite())
        return;
    while (reader.Next())
        if (!read())
            reader.ReportUnknownProperty();
}

// The wizard window that owns the context's interface; null elsewhere.
XiRwWizardWindowImp* WizardWindowOf(const XiHandle<XiResVariableContextImp>& context) {
    XiCvInterfaceImp* interface = context.IsSet() ? FindInterfaceOf(context.Get()) : nullptr;
    XiCvWindowImp* window = interface ? XiCvWindowOf(interface) : nullptr;
    return window && window->IsKindOf(XiRwWizardWindowImp::StaticTypeId())
               ? static_cast<XiRwWizardWindowImp*>(window)
               : nullptr;
}

// The window of the context's interface, the wizard's parent; empty when
// the statement runs outside a window.
XiHandle<XiWindowImp> ParentWindowOf(const XiHandle<XiResVariableContextImp>& context) {
    XiCvInterfaceImp* interface = context.IsSet() ? FindInterfaceOf(context.Get()) : nullptr;
    return XiHandle<XiWindowImp>(interface ? XiCvWindowOf(interface) : nullptr);
}

// Null outside a wizard window, and also inside one that has no tree registered.
XiRwViewTreeImp* ViewTreeOf(const XiHandle<XiResVariableContextImp>& context) {
    XiRwWizardWindowImp* window = WizardWindowOf(context);
    return window ? window->GetViewTree() : nullptr;
}

// An argument left out of the definition is empty and needs no binding. The Bind methods below
// hide this function by name, which is why they call it as ::Bind.
void Bind(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context) {
    if (!argument.IsEmpty())
        (void)XiBindStatementArgument(argument, XiResVariableContext(context));
}

XiString Text(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context) {
    return argument.IsEmpty() ? XiString() : XiArgumentText(argument, XiResVariableContext(context));
}

bool Flag(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context) {
    // A flag that was left out counts as false.
    return !argument.IsEmpty() && XiEvaluateCondition(argument, XiResVariableContext(context));
}

// A view of the name that the context, or a context around it, knows.
XiDbView FindViewAround(const XiResVariableContextImp* start, const XiString& name) {
    // The search goes outward, so the nearest view of that name wins. At each level the context's
    // own views come before the objects of its interface.
    for (XiCvContextImp* context = FindContextOf(start); context; context = FindContextAbove(context)) {
        XiDbView view;
        context->FindView(view, name);
        if (view.IsSet())
            return view;
        if (XiCvInterfaceImp* interface = context->GetOwningInterface()) {
            XiHandleBase object;
            interface->FindObject(object, name);
            // The name may belong to an object of another kind; the search then goes on in the
            // next context outward.
            if (object.IsSet() && object.Get()->IsKindOf(XiDbViewImp::StaticTypeId()))
                return XiDbView(static_cast<XiDbViewImp*>(object.Get()));
        }
    }
    return XiDbView();
}

void StartWizard(const XiHandle<XiRwReportWizardImp>& wizard,
                 const XiHandle<XiResVariableContextImp>& context) {
    wizard->Run(ParentWindowOf(context));
}

// The report editor's wizard command: a wizard without view whose report
// goes back into the editor.
void OpenWizardFromEditor(XiWindowImp* editor) {
    // With false, the view tree looks tables up from the application's root context and not from
    // its own one.
    const auto wizard = XiMake<XiRwReportWizardImp>(false);
    wizard->Run(XiHandle<XiWindowImp>(editor));
}

} // namespace

// ---- GenericWizard ----

ExecuteStatus XiRwActionGenericWizardImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                  const XiValue&) {
    // Every run makes a new wizard, so no view is carried over from an earlier run.
    StartWizard(XiMake<XiRwReportWizardImp>(ownContext), context);
    return kXiExecuteGoOn;
}

// ---- ViewWizard ----

XiRwActionViewWizardImp::XiRwActionViewWizardImp(XiResourceImp& reader) {
    // Taken before any property is read, so that a missing view is reported at the statement
    // itself. Errors about a given view use viewErrors, which points at the property.
    XiError nodeErrors;
    reader.MakeErrorReference(nodeErrors);
    ReadProperties(reader, [&]() {
        switch (reader.GetKeywordId()) {
        case kKwUseWindowView:
            useWindowView = reader.GetBoolean();
            reader.MakeErrorReference(viewErrors);
            return true;
        case kKwViewName:
            reader.MakeErrorReference(viewErrors);
            // Once the window's view has been asked for, a name after it is an error and is not
            // read. With the name first, both are kept, and Bind goes by useWindowView.
            if (useWindowView)
                ReportTo(viewErrors, kCodeDefinition, kRwMsgViewNameAfterWindowView);
            else
                viewName.Read(reader);
            return true;
        default:
            return false;
        }
    });
    if (!useWindowView && viewName.IsEmpty())
        ReportTo(nodeErrors, kCodeDefinition, kRwMsgNoViewGiven);
}

void XiRwActionViewWizardImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    // Dropped first, so that a binding that fails does not leave the view of an earlier one for
    // Execute to use.
    view.Reset();
    if (!useWindowView) {
        if (viewName.IsEmpty() || !XiBindStatementArgument(viewName, XiResVariableContext(context)))
            return;
        // The name is evaluated while binding; if its value changes later, the view stays the one
        // found here.
        const XiString name = XiArgumentText(viewName, XiResVariableContext(context));
        view = FindViewAround(context.Get(), name);
        if (view.IsEmpty())
            ReportTo(viewErrors, kCodeDefinition, kXiMsgViewUnknown, name);
        return;
    }
    XiCvInterfaceImp* interface = context.IsSet() ? FindInterfaceOf(context.Get()) : nullptr;
    XiHandle<XiControlImp> list;
    if (interface)
        interface->GetOpenerTarget(list);
    // Only a list control can supply the view. With no opener target, or one of another kind, the
    // view stays empty and the message below follows.
    if (list.IsSet() && list->IsKindOf(XiCvListImp::StaticTypeId()))
        view = static_cast<XiCvListImp&>(*list).GetView();
    if (view.IsEmpty())
        ReportTo(viewErrors, kCodeDefinition, kRwMsgNoListView);
}

ExecuteStatus XiRwActionViewWizardImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                               const XiValue&) {
    // Without a bound view no wizard is opened, and the script simply goes on.
    if (view.IsSet())
        StartWizard(XiMake<XiRwReportWizardImp>(view, ownContext), context);
    return kXiExecuteGoOn;
}

// ---- Conjure ----

XiRwActionConjureImp::XiRwActionConjureImp(XiResourceImp& reader) {
    reader.MakeErrorReference(errors);
    ReadProperties(reader, [&]() {
        // Remembers where the memory table was named, so that a wrong table is reported at that
        // property and other errors at the statement.
        if (reader.GetKeywordId() == kKwMemoryTable)
            reader.MakeErrorReference(tableErrors);
        // Pairs each keyword with the member it fills, so the properties may come in any order.
        // Keyword 3875, for example, is read into style.
        const std::pair<XiResKeywordId, ActionExpression*> arguments[] = {
            {kKwMemoryTable, &tableName}, {kKwPortrait, &portrait},         {kKwReportFile, &reportFile},
            {kKwStyle, &style},           {kKwWithHeadings, &withHeadings}, {kKwPreview, &preview}};
        for (const auto& [keyword, argument] : arguments)
            if (keyword == reader.GetKeywordId()) {
                argument->Read(reader);
                return true;
            }
        return false;
    });
}

void XiRwActionConjureImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    table.Reset();
    XiRwWizardWindowImp* window = WizardWindowOf(context);
    if (!window) {
        ReportTo(errors, kCodeDefinition, kRwMsgNotInWizardWindow);
        return;
    }
    // Name and table are settled while binding, so Execute uses the table found here even if the
    // argument's value changes afterwards.
    const XiString name =
        !tableName.IsEmpty() && XiBindStatementArgument(tableName, XiResVariableContext(context))
            ? XiArgumentText(tableName, XiResVariableContext(context))
            : XiString();
    XiDbRowGroup group;
    if (!name.IsEmpty())
        window->GetCvInterface().GetContext()->FindRowGroupByRowName(group, name);
    // A missing or empty name ends here too, because the group was then never looked up.
    if (group.IsEmpty() || group->GetAccessRowCount() == 0) {
        ReportTo(tableErrors.IsSet() ? tableErrors : errors, kCodeDefinition, kXiMsgUnknownTable, name);
    } else if (XiDbTableImp* found = group->AccessRowAt(0)->GetTable();
               found && found->IsKindOf(XiDbMemoryTableImp::StaticTypeId())) {
        // The table is kept by a counted handle, so it lasts from binding until Execute hands it
        // to Conjure.
        table = XiHandle<XiDbTableImp>(found);
    } else {
        ReportTo(tableErrors.IsSet() ? tableErrors : errors, kCodeDefinition, kRwMsgNotMemoryTable, name);
    }
    // Bound even when the table was refused, since Execute evaluates these arguments before it
    // looks at the table.
    for (ActionExpression* argument : {&portrait, &reportFile, &style, &withHeadings, &preview})
        ::Bind(*argument, context);
}

ExecuteStatus XiRwActionConjureImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                            const XiValue&) {
    XiRwWizardWindowImp* window = WizardWindowOf(context);
    if (!window)
        return kXiExecuteGoOn;
    // Conjure closes the window, and a closing window gives up its hold on the wizard. Both are
    // therefore held here until the call returns.
    const XiHandle<XiWindowImp> holdWindow(window);
    const XiHandle<XiRwReportWizardImp> wizard = window->GetWizard();
    XiRwConjureOptions options;
    // Flag overrides the default of the options: without a Portrait property the report is 1050
    // wide, not 800.
    options.portrait = Flag(portrait, context);
    // A missing style becomes 0, which lies below the first layout and is refused like any other
    // bad number. The range 1 to 3 is accepted: 2 gives kColumns, 4 is reported. Testing before
    // the cast keeps values without a layout out of the enum.
    const int32_t code = style.IsEmpty() ? 0 : XiArgumentLong(style, XiResVariableContext(context));
    if (code < static_cast<int32_t>(WizardStyle::kForm) || code > static_cast<int32_t>(WizardStyle::kBands)) {
        XiError notes;
        GetActionNoteErrors(notes);
        ReportTo(notes, kCodeDefinition, kRwMsgBadWizardStyle);
        return kXiExecuteGoOn;
    }
    options.style = static_cast<WizardStyle>(code);
    options.withHeadings = Flag(withHeadings, context);
    options.preview = Flag(preview, context);
    options.reportFile = Text(reportFile, context);
    // A table that Bind refused leaves the handle empty; nothing is written then and the window
    // stays open.
    if (wizard.IsSet() && table.IsSet())
        wizard->Conjure(*table, options, window);
    return kXiExecuteGoOn;
}

// ---- FillTables ----

XiRwActionFillTablesImp::XiRwActionFillTablesImp(XiResourceImp& reader) {
    reader.MakeErrorReference(errors);
    ReadProperties(reader, [&]() {
        if (reader.GetKeywordId() != kKwTable)
            return false;
        table.Read(reader);
        return true;
    });
}

void XiRwActionFillTablesImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    // Settles only whether the argument gets bound; Execute looks the window up again for itself.
    inWizardWindow = WizardWindowOf(context) != nullptr;
    if (!inWizardWindow) {
        ReportTo(errors, kCodeDefinition, kRwMsgNotInWizardWindow);
        return;
    }
    ::Bind(table, context);
}

ExecuteStatus XiRwActionFillTablesImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                               const XiValue&) {
    XiRwWizardWindowImp* window = WizardWindowOf(context);
    if (!window)
        return kXiExecuteGoOn;
    XiHandle<XiDbTableImp> found;
    // Without a Table property, FillTables is called with null. A name that is given but unknown
    // is reported instead, and FillTables is not called.
    if (!table.IsEmpty()) {
        const XiString name = Text(table, context);
        // The lookup starts at the statement's own context, unlike the view tree's, which starts
        // at a context of the application.
        FindTableOf(found, context.Get(), name, GlobalLookupScopeRef().Get());
        if (found.IsEmpty()) {
            XiError notes;
            GetActionNoteErrors(notes);
            ReportTo(notes, kCodeRun, kXiMsgUnknownTable, name);
            return kXiExecuteGoOn;
        }
    }
    window->FillTables(found.Get());
    return kXiExecuteGoOn;
}

// ---- SetBaseTable, SetBaseFilter ----

XiRwActionSetBaseTableImp::XiRwActionSetBaseTableImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    reader.MakeErrorReference(errors);
    // The statement has a single value in place of named properties, so it is read directly and
    // not through ReadProperties.
    value.Read(reader);
}

void XiRwActionSetBaseTableImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    ::Bind(value, context);
}

// Execute has already found the tree and evaluated the text; what is returned here becomes the
// statement's Boolean result.
bool XiRwActionSetBaseTableImp::Apply(XiRwViewTreeImp& tree, const XiString& text) {
    return tree.SetBaseTable(text);
}

ExecuteStatus XiRwActionSetBaseTableImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                 const XiValue& result) {
    // A counted handle, so the tree outlives the call even if changing it leads to the window
    // being closed.
    const XiHandle<XiRwViewTreeImp> tree(ViewTreeOf(context));
    bool taken = false;
    if (tree.IsEmpty())
        ReportTo(errors, kCodeRun, kRwMsgNotInWizardWindow);
    else
        taken = Apply(*tree, Text(value, context));
    // Set on both paths: outside a wizard window the script gets false along with the report.
    XiSetResult(result, XiValue(taken));
    return kXiExecuteGoOn;
}

// True also for an empty text when the tree has a view, as that removes the filter; without a view
// even an empty text gives false.
bool XiRwActionSetBaseFilterImp::Apply(XiRwViewTreeImp& tree, const XiString& text) {
    return tree.SetBaseFilter(text);
}

// ---- AddTable ----

XiRwActionAddTableImp::XiRwActionAddTableImp(XiResourceImp& reader) {
    reader.MakeErrorReference(errors);
    // The two properties may come in either order, and a missing one is not reported here.
    ReadProperties(reader, [&]() {
        switch (reader.GetKeywordId()) {
        case kKwTable:
            table.Read(reader);
            return true;
        case kKwForeignKey:
            foreignKey.Read(reader);
            return true;
        default:
            return false;
        }
    });
}

void XiRwActionAddTableImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    ::Bind(table, context);
    ::Bind(foreignKey, context);
}

ExecuteStatus XiRwActionAddTableImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                             const XiValue&) {
    const XiHandle<XiRwViewTreeImp> tree(ViewTreeOf(context));
    if (tree.IsEmpty()) {
        ReportTo(errors, kCodeRun, kRwMsgNotInWizardWindow);
        return kXiExecuteGoOn;
    }
    // A property that was left out arrives as empty text. The tree joins the table to its current
    // node, so without an earlier successful "Add Tables" press this does nothing.
    tree->AddTable(Text(table, context), Text(foreignKey, context));
    return kXiExecuteGoOn;
}

// ---- Registration ----

namespace {

XiResActionImp* CreateGenericWizard(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    // The statement has no properties: its node is passed over.
    const XiResNode& current = reader.GetCurrent();
    // A composite node is entered and its contents skipped, so that the reader does not stop
    // inside a statement that takes nothing from it.
    if (current.IsSet() && current->GetKind() == kXiKindComposite && reader.Next()) {
        reader.SkipRest();
        (void)reader.Next();
    }
    return new XiRwActionGenericWizardImp();
}

} // namespace

bool XiRwRegisterWizard() {
    // In the lines that follow, the call stands before "&& all", so every statement is registered
    // even after one has failed. With the operands swapped, the first failure would skip the rest.
    bool all = RegisterAction(kXiActionGenericWizard, CreateGenericWizard);
    all = RegisterAction(kXiActionViewWizard, XiCreateStatement<XiRwActionViewWizardImp>) && all;
    all = RegisterAction(kXiActionConjure, XiCreateStatement<XiRwActionConjureImp>) && all;
    all = RegisterAction(kXiActionFillTables, XiCreateStatement<XiRwActionFillTablesImp>) && all;
    all = RegisterAction(kXiActionSetBaseTable, XiCreateStatement<XiRwActionSetBaseTableImp>) && all;
    all = RegisterAction(kXiActionAddTable, XiCreateStatement<XiRwActionAddTableImp>) && all;
    all = RegisterAction(kXiActionSetBaseFilter, XiCreateStatement<XiRwActionSetBaseFilterImp>) && all;
    RegisterViewTree();
    // The current set is fetched, one entry replaced and the whole written back, which leaves the
    // other makers as they were.
    XiRwReportMakers makers = XiRwGetReportMakers();
    makers.wizard = OpenWizardFromEditor;
    (void)XiRwSetReportMakers(makers);
    return all;
}
