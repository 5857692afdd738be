// A browser window on a real X server. A file database of the newer kind in
// the folder given holds Items (Id, A, B; key Id) with five records; the
// project window "Caller" has a button (40) whose statement opens the
// browser window "Browse" over the row Items: its record list (20), its
// column list (21) with an editable value column, and a search button (22)
// whose list filter statement turns the typed values into the record
// list's filter.
//
//   browser_probe <folder>   prints "open <x> <y>" (inside the Caller's
//                            button), then "ready"; once the browser is
//                            open "value <x> <y>" (inside the value cell of
//                            column A), "search <x> <y>" (inside the search
//                            button), "opened", then "rows <Ids>" whenever
//                            the records the list shows change, followed by
//                            "firstrow <left> <top> <right> <bottom>" (the
//                            first cell of the list's first row) when it
//                            shows any. Ends when <folder>/quit appears,
//                            or after 40 seconds.
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/defs/node_builder.h"
#include "core/expr/expr_identifier.h"
#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/table.h"
#include "db/fileeng/kfs2_database.h"
#include "db/views/view.h"
#include "platform/window/message_queue.h"
#include "runtime/lists/browser_lists.h"
#include "runtime/lists/list.h"
#include "runtime/windows/actions/browser_window_action.h"
#include "runtime/windows/actions/list_window_actions.h"
#include "runtime/windows/actions/window_actions.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "script/model/action_group.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/controls/probe_support.h"
#include "tests/runtime/windows/actions/probe_support.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

using ctlprobe::Int;
// Set once in main before anything reads it: Shop creates the database in it and Watch looks there
// for the quit file.
std::filesystem::path gFolder;

void Name(XiResNodeBuilder& b, XiResKeywordId id, const char* name) {
    b.AddProperty(id, kXiKindName);
    (void)b.SetValue(XiValue(name));
}

// Each Begin needs an End with the same id; properties added between the two belong to that
// composite.
void Begin(XiResNodeBuilder& b, XiResKeywordId id) {
    b.AddProperty(id, kXiKindComposite);
}

void End(XiResNodeBuilder& b, XiResKeywordId id) {
    (void)b.EndComposite(id);
}

// The callback writes the button's statements into the action group while that composite is open.
// It is a plain function pointer, so the lambdas passed here cannot capture anything.
void Button(XiResNodeBuilder& b, int32_t id, int32_t top, const char* text,
            void (*statements)(XiResNodeBuilder&)) {
    Begin(b, 3115);
    Int(b, 1050, id);
    // The order is top, left, bottom, right. With top 27 the button spans 27 to 30, below the
    // column list that ends at 25.
    probe::AddPlace(b, XiRect{top, 10, top + 3, 30});
    ctlprobe::Text(b, 1065, text);
    Begin(b, 3294);
    statements(b);
    End(b, 3294);
    End(b, 3115);
}

XiResNode CallerDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    probe::AddPlace(b, XiRect{20, 20, 120, 260});
    ctlprobe::Text(b, 1572, "RT-Caller");
    // Both names are links to other places: "Browse" to the project's definitions in main, "Items"
    // to the table scope that Shop pushes on the root context.
    Button(b, 40, 1, "Browse", [](XiResNodeBuilder& s) {
        Begin(s, kXiKwBrowserWindowStatement);
        Name(s, kXiKwWindowName, "Browse");
        Name(s, kXiKwBrowserRow, "Items");
        End(s, kXiKwBrowserWindowStatement);
    });
    return b.Root();
}

XiResNode BrowseDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    probe::AddPlace(b, XiRect{140, 20, 600, 420});
    ctlprobe::Text(b, 1572, "RT-Browse");
    // The record list above the column list, the search button below both.
    Begin(b, kXiTypeBrowserList);
    // The ids 20, 21 and 22 are used again by the search statement below and by ReportBrowser and
    // Watch, so they have to change together.
    Int(b, 1050, 20);
    probe::AddPlace(b, XiRect{1, 1, 12, 44});
    Int(b, 1731, 340);
    Int(b, 1732, 150);
    End(b, kXiTypeBrowserList);
    Begin(b, kXiTypeBrowserColumnList);
    Int(b, 1050, 21);
    probe::AddPlace(b, XiRect{14, 1, 25, 44});
    Int(b, 1731, 340);
    Int(b, 1732, 120);
    Name(b, kXiKwBrowserColumnTable, "BrowserColumns");
    // The value column alone: the probe finds column A's row by its record.
    Begin(b, kXiTypeBoundColumn);
    Int(b, 1050, 24);
    // The part before the dot is the table name given to the column list above; the two must
    // agree.
    b.AddProperty(3022, kXiKindExpression);
    (void)b.SetExpression(XiExpr(new XiExprIdentifierImp(XiString("BrowserColumns.Filter"))));
    End(b, kXiTypeBoundColumn);
    End(b, kXiTypeBrowserColumnList);
    // The statement names both lists by control id: 21 as the source of the typed values, 20 as
    // the list that gets the filter.
    Button(b, 22, 27, "Search", [](XiResNodeBuilder& s) {
        Begin(s, kXiKwListFilterStatement);
        Begin(s, kXiKwColumnListReference);
        Int(s, 3166, 21);
        End(s, kXiKwColumnListReference);
        Begin(s, kXiKwConfiguredList);
        Int(s, 3166, 20);
        End(s, kXiKwConfiguredList);
        End(s, kXiKwListFilterStatement);
    });
    return b.Root();
}

// Creates the database, fills it and makes Items visible in the root context. A failed step
// returns an empty handle, which main reports as "no database".
XiDbDatabase Shop(XiCvApplication& application) {
    // The file type must be registered before CreateDatabase is asked for it.
    RegisterKFS2Database(kXiDbTypeFile);
    XiResource reader = dbtest::ReaderOf(
        "Name( Shop ) Version( \"1.0\" ) Table { Name( Items ) Field { Name( Id ) DataType( LongInt ) } "
        "Field { Name( A ) DataType( LongInt ) AllowNull( true ) } "
        "Field { Name( B ) DataType( LongInt ) AllowNull( true ) } Key { Part( Id ) } }",
        fileengtest::FileDatabaseSchema(), XiMake<XiResVariableContextImp>(), XiMake<XiErrorGroupImp>());
    XiDbDatabase shop;
    CreateDatabase(shop, kXiDbTypeFile, *reader, application.GetRootContext(), kXiDbLoadProject, XiString());
    if (shop.IsEmpty() ||
        !shop->Create(XiString((gFolder / "shop").c_str()), XiString(), XiString(), XiString()))
        return XiDbDatabase();
    // From here the root context knows the database; main ends that with CloseDatabases.
    application.GetRootContext()->AddDatabase(shop);
    XiDbTable items;
    shop->FindTable(items, XiString("Items"));
    if (items.IsEmpty() || !shop->BeginTransaction(false))
        return XiDbDatabase();
    // The value 20 stands twice in A, in records 2 and 4, so a search for A = 20 leaves two
    // records, not one. The first entry spells out std::tuple because the loop takes its element
    // type from it; the bare braces after it could not supply one.
    for (const auto& [id, a, b] :
         {std::tuple{1, 50, 100}, {2, 20, 500}, {3, 40, 300}, {4, 20, 200}, {5, 30, 400}}) {
        // The temporary strings behind these pointers live until the end of this statement, long
        // enough for RowOf to read them.
        XiDbRow row = dbtest::RowOf(
            *items, {std::to_string(id).c_str(), std::to_string(a).c_str(), std::to_string(b).c_str()});
        if (!items->InsertRecord(*row, false))
            return XiDbDatabase();
    }
    if (!shop->EndTransaction(true))
        return XiDbDatabase();
    // This scope is what the Caller's statement refers to as "Items"; without it the browser has
    // no row to open over.
    application.GetRootContext()->PushTableScope(items, XiDbClient());
    return shop;
}

// Answers nullptr for a closed window or one without a native window too. The pointer holds no
// reference, so callers look the window up again on each timer tick instead of keeping it.
XiCvWindowImp* FindWindow(const char* name) {
    XiHandle<XiWindowImp> found;
    XiCvFindWindowByName(found, XiString(name));
    auto* window = dynamic_cast<XiCvWindowImp*>(found.Get());
    return window && !window->IsClosed() && window->GetNativeWindow() ? window : nullptr;
}

// Moves a rectangle from the window's client area to the screen by adding the client area's screen
// origin. With that origin at left 30, top 160, a rectangle of left 7, top 5, right 107, bottom 25
// becomes left 37, top 165, right 137, bottom 185.
XinRect OnScreen(XiCvWindowImp& window, const XiRect& r) {
    XinRect client{};
    XinWindowClientRectGet(window.GetNativeWindow(), &client);
    XinWindowRectTranslate(window.GetNativeWindow(), XinWindowTaskGet(), &client);
    return XinRect{r.top + client.top, r.left + client.left, r.bottom + client.top, r.right + client.left};
}

// Prints x before y, although the rectangles store top first: left 37, right 137, top 165, bottom
// 185 gives "87 175".
void PrintCentre(const char* label, const XinRect& r) {
    std::printf("%s %d %d\n", label, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A missing id and a control of another class both give nullptr. The local handle ends here, so
// the pointer is good only while the window keeps its control.
template <class Kind> Kind* Control(XiCvWindowImp& window, int32_t id) {
    XiHandle<XiControlImp> found;
    window.GetCvInterface().FindById(found, id);
    return dynamic_cast<Kind*>(found.Get());
}

// The column list's XI row that shows column A.
int32_t RowOfColumnA(XiCvListImp& columns) {
    LM lm = XiListLm(columns.GetCObject());
    int32_t first = -1, last = -1;
    // Only the rows on display are searched. Without any, or when A is not among them, the answer
    // is -1 and ReportBrowser tries again on the next tick.
    if (!lm || lm_get_visible_rows(lm, &first, &last) <= 0)
        return -1;
    for (int32_t row = first; row <= last; ++row) {
        const XiCvListRow* shown = columns.RowWindow().RowRecordAtXiRow(row);
        // A displayed row need not have a record behind it.
        if (!shown || shown->GetRecord().IsEmpty())
            continue;
        const XiDbColumn title = shown->GetRecord()->FindColumn(XiString("Title"), false);
        if (title.IsSet() && std::string(title->GetValue().AsString().c_str()) == "A")
            return row;
    }
    return -1;
}

bool browserReported = false;
// Starts empty while a report always begins with "rows", so the first look at the list prints a
// line even if it shows no records.
std::string lastRows;

// Says once why the browser is not ready yet, for the log of a failure.
void Note(const char* why) {
    static std::string last;
    // A reason is printed when it differs from the previous one, so a wait of many ticks for the
    // same thing gives a single line.
    if (last == why)
        return;
    last = why;
    std::printf("waiting %s\n", why);
    std::fflush(stdout);
}

// Shares the probe's error group with the timer callback, which gets no context of its own.
XiHandle<XiErrorGroupImp> gErrors;

// Checks step by step whether the browser can be used yet, and answers false at the first thing
// that is not ready. Nothing but errors and the reason for waiting is printed until every point is
// known.
bool ReportBrowser() {
    // Errors collected since the last tick are printed and then cleared, so each appears once.
    // This stops when the browser has been reported, as Watch no longer calls here.
    for (int32_t i = 0; gErrors.IsSet() && i < gErrors->GetErrorCount(); ++i)
        std::printf("error %s\n", gErrors->GetErrorAt(i)->GetMessage().c_str());
    if (gErrors.IsSet())
        gErrors->Clear();
    XiCvWindowImp* browse = FindWindow("Browse");
    if (!browse) {
        Note("browse window");
        return false;
    }
    auto* columns = Control<XiCvListImp>(*browse, 21);
    auto* search = Control<XiControlImp>(*browse, 22);
    auto* records = Control<XiCvListImp>(*browse, 20);
    // The XI objects behind the lists are checked as well, because the lm calls here and in Watch
    // work on them and not on the controls.
    if (!columns || !search || !records || !columns->GetCObject() || !records->GetCObject()) {
        Note("browse controls");
        return false;
    }
    const int32_t row = RowOfColumnA(*columns);
    if (row < 0) {
        Note("column A row");
        return false;
    }
    XiRect cell{};
    // Cell 0 is the value cell, since the column list is defined with a single bound column.
    lm_get_cell_rect(&cell, XiListLm(columns->GetCObject()), row, 0, true, true);
    const XinRect value = OnScreen(*browse, cell);
    // Aims 8 units in from the cell's left edge and halfway down: a cell starting at 40 gives x
    // 48.
    std::printf("value %d %d\n", value.left + 8, (value.top + value.bottom) / 2);
    XiRect button{};
    search->GetRect(button);
    PrintCentre("search", OnScreen(*browse, button));
    // Comes after both points, so whoever waits for "opened" already has them.
    std::printf("opened\n");
    return true;
}

// Runs on each timer tick. The quit file is looked at first, so the probe can be ended even when
// the browser never opens.
void Watch(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    if (std::filesystem::exists(gFolder / "quit")) {
        plat::PostQuitMessage(0);
        return;
    }
    // The assignment keeps the outcome: false means another try on the next tick, true goes
    // straight on to the rows and skips the report from then on.
    if (!browserReported && !(browserReported = ReportBrowser()))
        return;
    XiCvWindowImp* browse = FindWindow("Browse");
    // Looked up again because the browser may have been closed since it was reported; then there
    // is nothing to print.
    auto* records = browse ? Control<XiCvListImp>(*browse, 20) : nullptr;
    if (!records || records->GetView().IsEmpty())
        return;
    std::string rows = "rows";
    XiDbRowGroup record;
    for (bool more = records->GetView()->First(record); more && record.IsSet();) {
        // Column 0 is Id in the definition Shop reads. All five records in key order give "rows 1
        // 2 3 4 5", a filter on A = 20 gives "rows 2 4".
        rows += " " + std::string(record->GetFirstRow()->ColumnAt(0)->GetValue().AsString().c_str());
        XiDbRowGroup next;
        more = records->GetView()->Next(record, next);
        record = next;
    }
    // Compared as text, so a changed order counts as a change just like a changed set of records.
    if (rows != lastRows) {
        // Stored before the messages are pumped below; should a timer tick arrive during that, the
        // nested call finds the same rows and prints nothing twice.
        lastRows = rows;
        std::printf("%s\n", rows.c_str());
        // The first row's first cell, once the list shows a record.
        if (rows != "rows") {
            // Lets the list work off its pending messages first, so that the rectangle belongs to
            // the new rows.
            plat::PumpUntilIdle();
            XiRect first{};
            lm_get_cell_rect(&first, XiListLm(records->GetCObject()), 0, 0, true, true);
            const XinRect cell = OnScreen(*browse, first);
            std::printf("firstrow %d %d %d %d\n", cell.left, cell.top, cell.right, cell.bottom);
        }
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: browser_probe <folder>\n");
        return 2;
    }
    gFolder = argv[1];
    XinAppBase app("RT-Browser-Probe");
    ctlprobe::RuntimeProbe probe;
    // The probe gets the real action group factory, because the buttons in these windows carry
    // statements that have to run.
    if (!probe.Start("RT-Main", &XiResActionGroupImp::Create))
        return 1;
    XiCvApplication& application = *probe.Application();
    const XiHandle<XiErrorGroupImp>& errors = probe.Errors();
    gErrors = errors;
    // Window names map to the functions that build their definitions; the window statements find
    // them under these names.
    application.Projects().SetMainProject(
        XiMake<probe::Project>(XiError(errors), probe::Project::Definitions{{"Caller", &CallerDefinition},
                                                                            {"Browse", &BrowseDefinition}}));
    // Control and statement kinds have to be known before a definition that uses them is read, so
    // all registrations come before the Caller is opened.
    RegisterDataBoundList();
    RegisterBoundColumn();
    RegisterBrowserLists();
    (void)RegisterWindowStatements();
    (void)RegisterBrowserWindowStatements();
    (void)RegisterListWindowStatements();
    // Stays 1 unless the message loop runs and supplies its own code. The block below makes sure
    // the database handle is gone before the probe ends.
    int code = 1;
    {
        XiDbDatabase shop = Shop(application);
        if (shop.IsEmpty()) {
            std::printf("no database\n");
            probe.End();
            return 1;
        }
        // The Caller is opened through a window statement of its own. Here the statement is the
        // root of the definition, so the reader needs no step into a wrapper.
        XiResNodeBuilder open(XiMake<XiResCompositePropertyImp>(XiString("Statement"), kXiKwWindowStatement));
        Name(open, kXiKwWindowName, "Caller");
        XiResourceImp openReader(open.Root(), XiError(errors));
        auto opening =
            XiMake<XiCvActionWindowImp>(openReader, XiResVariableContext(application.GetRootContext()));
        // Execute reports through this value; it stays false if the window was not opened.
        const XiValue shown(false);
        (void)opening->Execute(XiResVariableContext(application.GetRootContext()), shown);
        XiCvWindowImp* caller = FindWindow("Caller");
        auto* button = caller ? Control<XiControlImp>(*caller, 40) : nullptr;
        if (!shown.AsBoolean() || !button) {
            std::printf("caller not shown\n");
        } else {
            // The window has to be laid out before the button's place on the screen is measured.
            plat::PumpUntilIdle();
            XiRect r{};
            button->GetRect(r);
            const XinRect place = OnScreen(*caller, r);
            std::printf("button %d %d %d %d\n", place.left, place.top, place.right, place.bottom);
            PrintCentre("open", place);
            for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
                std::printf("error %s\n", errors->GetErrorAt(i)->GetMessage().c_str());
            std::printf("ready\n");
            // Output to a pipe is buffered, so without this a process waiting for "ready" would
            // not see it while the loop runs.
            std::fflush(stdout);
            plat::SetTimer(nullptr, 0, 100, Watch);
            // Set before the timer starts whose callback uses it.
            ctlprobe::gGiveUpCode = 2;
            plat::SetTimer(nullptr, 0, 40000, ctlprobe::GiveUp);
            code = app.Run();
        }
        // The order matters: windows go first because their lists hold views on the tables, the
        // pump finishes their closing, then the statement is released, and the databases close
        // last.
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        opening.Reset();
        application.GetRootContext()->CloseDatabases();
    }
    // The global handle would otherwise keep the error group alive beyond the probe's end.
    gErrors.Reset();
    probe.End();
    return code;
}
