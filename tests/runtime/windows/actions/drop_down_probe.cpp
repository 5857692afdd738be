// Opens the project window "Caller" (background 0x3366CC) through a Window
// statement, puts a text field into it and runs a DropDownList statement
// over the People table with the field as the active control, the way a
// button beside the field would. Prints "field <x> <y> <width> <height>"
// and "dropdown <x> <y> <width> <height>" (screen rectangles: the field's
// and the drop-down window's client area), then "ready"; "chosen <age>"
// once the list's choice has run the select action, which writes the
// chosen record's age into the caller's variable "picked". Ends after ten
// seconds.
#include <cstdio>
#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "runtime/app/application.h"
#include "runtime/lists/list.h"
#include "runtime/windows/actions/drop_down_action.h"
#include "runtime/windows/actions/window_actions.h"
#include "runtime/windows/window.h"
#include "script/model/action_group.h"
#include "script/model/script_variable.h"
#include "tests/runtime/windows/actions/probe_support.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/controls/text.h"
#include "xi/lib/lib_init.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

constexpr XiRect kPlace{60, 80, 420, 620}; // the caller's client area in the main frame
constexpr XiRect kField{40, 30, 64, 230};  // the field in the caller
// Registered with the project by address in main under the name "Caller", the same name the
// opening statement asks for.
XiResNode CallerDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    probe::AddInt(b, 1526, kXiKindLong, 0x3366CC);
    probe::AddPlace(b, kPlace);
    // SetValue fills the property added just before it, so each such pair has to stay together.
    b.AddProperty(1572, kXiKindString);
    (void)b.SetValue(XiValue("RT-Caller"));
    return b.Root();
}

// Field order matters, since the code below works by index: column 0 is Id and column 1 is Age.
// The key is built on field 0.
XiHandle<XiDbTableImp> People(XiDbDatabaseImp* database) {
    auto table = XiMake<XiDbMemoryTableImp>(XiString("People"), database, false);
    for (const char* field : {"Id", "Age"})
        (void)table->AddField(
            XiMake<XiDbFieldImp>(XiString(field), XiValueType(XiMake<XiDbDomainImp>(kXiTypeLongInt))), true);
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
    (void)table->AddKey(key);
    return table;
}

// The rectangle comes in the coordinates of `native` and is translated in place to those of the
// task window. It is passed by value, so the caller's copy keeps its numbers. Width and height are
// edge differences: left 100 and right 300 print a width of 200.
void ScreenRect(const char* label, XinWindow* native, XinRect rect) {
    XinWindowRectTranslate(native, XinWindowTaskGet(), &rect);
    std::printf("%s %d %d %d %d\n", label, rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top);
}

// Timer callback that ends app.Run by posting the quit message, whether or not a choice was made.
void GiveUp(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    plat::PostQuitMessage(0);
}

// Not owned. Main sets it once the list is found, and the first timer tick that sees it takes it.
XiCvListImp* chosenList = nullptr;

// The timer keeps firing, so the pointer is cleared to make the choice happen once. Clearing it
// before Choose also covers a tick that arrives while Choose is still running.
void ChooseSecond(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    if (!chosenList)
        return;
    XiCvListImp* list = chosenList;
    chosenList = nullptr;
    (void)list->Choose(1);
}

} // namespace

int main() {
    XinAppBase app("RT-DropDown-Probe");
    if (!ProbeTaskStart("RT-Main"))
        return 1;
    // Allocated on the heap so that it can be deleted at a chosen point in the teardown, ahead of
    // XiShutdown.
    auto* application = new XiCvApplication;
    auto errors = XiMake<XiErrorGroupImp>();
    application->SetErrorHandler(errors);
    application->Projects().SetMainProject(
        XiMake<probe::Project>(XiError(errors), probe::Project::Definitions{{"Caller", &CallerDefinition}}));
    (void)RegisterDropDownStatement();
    XiDbDatabase work;
    // People goes into the root context's work database, and the drop-down statement later refers
    // to it by name alone.
    application->GetRootContext()->GetWorkDatabase(work);
    XiHandle<XiDbTableImp> people = People(work.Get());
    (void)work->AddTable(people);
    (void)work->BeginTransaction(false);
    // Gives the rows (1, 10), (2, 20) and (3, 30). The ages differ, so the printed number tells
    // which record was chosen.
    for (int32_t id = 1; id <= 3; ++id) {
        XiDbRow row(new XiDbRowImp(*people));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
        (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(id * 10));
        (void)people->InsertRecord(*row, false);
    }
    (void)work->EndTransaction(true);

    // The select action writes the age of the chosen record (the view's
    // current one) into the caller's variable.
    XiCvContextImp* callerContext = nullptr;
    // This and callerContext are declared ahead of the lambda because it captures them by
    // reference. They are filled in further down, and until then the lambda returns without doing
    // anything.
    XiDbView dropView;
    probe::LabelAction::AfterRun() = [&](const std::string& label) {
        if (label != "pick" || !callerContext || dropView.IsEmpty())
            return;
        XiHandle<XiVariableImp> picked;
        callerContext->LookupVariable(picked, XiString("picked"));
        if (picked.IsEmpty())
            return;
        XiValue value;
        picked->GetValue(value);
        // Column 1 is Age, so choosing the record with Id 2 prints "chosen 20".
        value.AssignValue(dropView->GetRowGroup()->GetFirstRow()->ColumnAt(1)->GetValue());
        std::printf("chosen %d\n", value.AsInt());
        std::fflush(stdout);
    };
    // Has to be in place before the drop-down statement is read, since its select action is the
    // labelled action that the lambda above waits for.
    SetGroupActionCreator(&probe::MakeLabel);

    XiResNodeBuilder open(XiMake<XiResCompositePropertyImp>(XiString("Statement"), 3113));
    open.AddProperty(kXiKwWindowName, kXiKindName);
    (void)open.SetValue(XiValue("Caller"));
    XiResourceImp openReader(open.Root(), XiError(errors));
    auto opening =
        XiMake<XiCvActionWindowImp>(openReader, XiResVariableContext(application->GetRootContext()));
    // Declared const yet read back below: Execute reports through the value's content, and false
    // stands if the window was not shown.
    const XiValue shown(false);
    (void)opening->Execute(XiResVariableContext(application->GetRootContext()), shown);
    XiHandle<XiWindowImp> found;
    XiCvFindWindowByName(found, XiString("Caller"));
    auto* caller = dynamic_cast<XiCvWindowImp*>(found.Get());
    if (!shown.AsBoolean() || !caller || !caller->GetNativeWindow()) {
        std::printf("caller not shown\n");
        return 1;
    }
    XiCvInterfaceImp& interface = caller->GetCvInterface();
    // From here on the lambda has a context to search. The variable "picked" must be added to it
    // before a choice is made, or the lookup comes back empty and nothing is printed.
    callerContext = interface.GetContext().Get();
    (void)callerContext->AddVariable(XiMake<XiResVariableImp>(XiString("picked"), XiValue(int32_t{0})),
                                     false);
    auto field = XiMake<XiTextImp>(41, kField, XiString("field"));
    interface.AddChild(field);
    // Must precede the drop-down's Execute, which places its window by the active control.
    interface.SetActiveControl(field);

    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Statement"), kXiKwDropDownListStatement));
    b.AddProperty(kXiKwDropDownTable, kXiKindName);
    (void)b.SetValue(XiValue("People"));
    // Opens a nested composite: the label set next belongs to the select action until EndComposite
    // closes it. Its value "pick" must match the label tested in the lambda.
    b.AddProperty(kXiKwDropDownSelectAction, kXiKindComposite);
    b.AddProperty(probe::kLabel, kXiKindString);
    (void)b.SetValue(XiValue("pick"));
    b.EndComposite(kXiKwDropDownSelectAction);
    XiResourceImp reader(b.Root(), XiError(errors));
    auto statement = XiMake<XiCvActionDropDownListImp>(reader, XiResVariableContext(interface.GetContext()));
    statement->Bind(XiResVariableContext(interface.GetContext()));
    // Keeps the statement's own view, through which the lambda reads the chosen record. It has to
    // be taken before the timer makes the choice.
    dropView = statement->GetView();
    (void)statement->Execute(XiResVariableContext(interface.GetContext()), XiValue());
    plat::PumpUntilIdle();

    XiCvWindowImp* dropDown = nullptr;
    XiHandle<XiWindowImp> window;
    // There is no early exit, so the last drop-down window in the walk is the one used.
    for (bool more = XiWindowImp::FirstWindow(window); more; more = XiWindowImp::NextWindow(window))
        if (auto* cv = dynamic_cast<XiCvWindowImp*>(window.Get());
            cv && cv->GetCvInterface().GetFrameKind() == kXiDropDownFrameKind)
            dropDown = cv;
    if (!dropDown || !dropDown->GetNativeWindow()) {
        std::printf("drop-down not shown\n");
        // The messages collected while reading and running the statements are printed, so a failed
        // start explains itself.
        for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
            std::printf("error %s\n", errors->GetErrorAt(i)->GetMessage().c_str());
        return 1;
    }
    XiRect fieldRect;
    field->GetRect(fieldRect);
    ScreenRect("field", caller->GetNativeWindow(), fieldRect);
    // The client rectangle is relative to the drop-down itself, so it is translated with that
    // window, whereas the field's rectangle is translated with the caller's.
    XinRect client{};
    XinWindowClientRectGet(dropDown->GetNativeWindow(), &client);
    ScreenRect("dropdown", dropDown->GetNativeWindow(), client);
    std::printf("ready\n");
    // Output to a pipe is buffered, so without the flush a waiting reader might not see "ready"
    // before the message loop starts.
    std::fflush(stdout);
    XiCvInterfaceImp& dropped = dropDown->GetCvInterface();
    for (int32_t i = 0; i < dropped.GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        dropped.GetChild(child, i);
        if (child.IsSet() && child->IsKindOf(XiCvListImp::StaticTypeId()))
            chosenList = static_cast<XiCvListImp*>(child.Get());
    }
    // With no window given, the callbacks run from the message loop, so nothing is chosen before
    // app.Run. The 1.5 seconds leave a watcher time to inspect the open list after "ready".
    plat::SetTimer(nullptr, 0, 1500, ChooseSecond);
    plat::SetTimer(nullptr, 0, 10000, GiveUp);
    const int code = app.Run();
    // The order counts from here: statements go first, then the windows are closed and their
    // messages pumped. The view, table and database handles follow, all released before the
    // application is deleted and the library shut down.
    statement.Reset();
    opening.Reset();
    XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
    plat::PumpUntilIdle();
    dropView.Reset();
    people.Reset();
    work.Reset();
    delete application;
    SetGroupActionCreator(nullptr);
    plat::SetTestAnswerer({});
    XiShutdown();
    XiFontReleaseEmpty();
    return code;
}
