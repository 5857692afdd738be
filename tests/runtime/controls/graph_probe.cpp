// Opens the runtime window "RT-Graph" (a frame of its own, background
// 0x3366CC) holding a graph (id 5) bound to a view over a file database's
// table of three rows, titled "Sales". Prints "ready", then every 300 ms
// "state <client width> <client height> <graph right> <graph bottom>
// <pixels the graph covers> <pixels sampled>", the samples a grid of 10 by
// 10 over the lower three quarters of the graph's rectangle; a sample is
// covered when it does not show the window's own background (the graph
// draws its white, its frame, axes, data and scroll bar there). Ends after
// 15 seconds.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/expr/expr_identifier.h"
#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/table.h"
#include "db/fileeng/kfs2_database.h"
#include "platform/gdi/screen_grab.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "runtime/app/application.h"
#include "runtime/controls/graph_control.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "tests/db/core/db_test_support.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/lib/lib_init.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

// Report compares pixels with the same number written out as a literal. The two must change
// together, or bare window pixels would be counted as covered.
constexpr uint32_t kWindowBackground = 0x3366CC;

// Both handles are globals because Report runs as a timer callback, which is passed nothing that
// leads to the window. main fills them before the first Report and empties them before the
// application is deleted.
XiHandle<XiCvWindowImp> g_window;
XiHandle<XiCvGraphImp> g_graph;

void AddExpression(XiResNodeBuilder& b, XiResKeywordId id, const char* name) {
    b.AddProperty(id, kXiKindExpression);
    (void)b.SetExpression(XiExpr(new XiExprIdentifierImp(XiString(name))));
}

// Properties land in whichever composite is open, so the order of calls is the nesting: the
// background belongs to the window, the view to the graph, and the two expressions and the title
// to the graph again once 3152 is closed.
XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    b.AddProperty(1526, kXiKindLong);
    (void)b.SetValue(XiValue(static_cast<int32_t>(kWindowBackground)));
    b.AddProperty(kXiTypeGraph, kXiKindComposite);
    b.AddProperty(1050, kXiKindInteger);
    (void)b.SetValue(XiValue(int32_t{5}));
    b.AddProperty(3152, kXiKindComposite);
    b.AddProperty(2033, kXiKindName);
    (void)b.SetValue(XiValue("Shop.Points"));
    b.EndComposite(3152);
    AddExpression(b, 3550, "Points.X");
    AddExpression(b, 3551, "Points.Y");
    b.AddProperty(3061, kXiKindString);
    (void)b.SetValue(XiValue("Sales"));
    b.EndComposite(kXiTypeGraph);
    return b.Root();
}

// Creates the database file, makes it known to the root context and writes the rows in one
// transaction. The first step that fails answers false, and main then ends with code 1.
bool OpenDatabase(XiCvApplication& application, const std::filesystem::path& dir) {
    RegisterKFS2Database(kXiDbTypeFile);
    XiResource reader = dbtest::ReaderOf(
        "Name( Shop ) Version( \"1.0\" ) Table { Name( Points ) Field { Name( Id ) DataType( LongInt ) } "
        "Field { Name( X ) DataType( LongInt ) } Field { Name( Y ) DataType( Double ) } Key { Part( Id ) } }",
        fileengtest::FileDatabaseSchema(), XiMake<XiResVariableContextImp>(), XiMake<XiErrorGroupImp>());
    XiDbDatabase shop;
    CreateDatabase(shop, kXiDbTypeFile, *reader, application.GetRootContext(), kXiDbLoadProject, XiString());
    if (shop.IsEmpty() || !shop->Create(XiString((dir / "shop").c_str()), XiString(), XiString(), XiString()))
        return false;
    application.GetRootContext()->AddDatabase(shop);
    XiDbTable table;
    shop->FindTable(table, XiString("Points"));
    if (table.IsEmpty() || !shop->BeginTransaction(false))
        return false;
    for (int32_t i = 1; i <= 3; ++i) {
        // The texts fill the columns in schema order: i = 2 gives Id 2, X 2, Y 10. The graph
        // therefore has the points (1, 10), (2, 10) and (3, 10).
        XiDbRow row = dbtest::RowOf(*table, {std::to_string(i).c_str(), std::to_string(i).c_str(), "10"});
        if (!table->InsertRecord(*row, false))
            return false;
    }
    return shop->EndTransaction(true);
}

// The parameters are there only to fit the timer's callback type. None is read, which is why main
// can also call this directly with nulls and zeros.
void Report(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    const XiRect client = g_window->GetPixelRect();
    const XiRect area = g_graph->GetGraphArea(0);
    int32_t like = 0, total = 0;
    const int32_t height = area.bottom - area.top;
    for (int32_t row = 0; row < 10; ++row) {
        for (int32_t column = 0; column < 10; ++column) {
            // The samples stay inside the edges. Across, column 0 is left + 2 and column 9 is
            // right - 2. Down, a height of 200 starts at top + 50 and ends at 50 + 147 = 197,
            // three pixels above the bottom.
            const int32_t x = area.left + 2 + (area.right - area.left - 4) * column / 9;
            const int32_t y = area.top + height / 4 + (height * 3 / 4 - 3) * row / 9;
            // A rectangle without extent stands for the point, so that the translation from the
            // window to the task window yields the position to read from the screen.
            XinRect r{y, x, y, x};
            XinWindowRectTranslate(g_window->GetNativeWindow(), XinWindowTaskGet(), &r);
            ++total;
            // The mask drops the top byte, so only the colour itself is compared.
            if ((plat::ScreenPixelGet(r.left, r.top) & 0xFFFFFF) != 0x3366CC)
                ++like;
        }
    }
    std::printf("state %d %d %d %d %d %d\n", client.right - client.left, client.bottom - client.top,
                area.right, area.bottom, like, total);
    // Output to a pipe is held back in blocks; without the flush a reading script would get the
    // states late and in bunches.
    std::fflush(stdout);
}

// The code 2 marks the time limit as the expected end: main turns it into 0 and passes other codes
// on unchanged.
void GiveUp(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    plat::PostQuitMessage(2);
}

} // namespace

int main() {
    XinAppBase app("RT-Graph-Probe");
    if (!ProbeTaskStart("RT-Graph-Main"))
        return 1;
    // The script's scratch folder (TMPDIR) holds ours: the script ends the
    // probe by a signal, and its own folder goes with the script's.
    const char* scratch = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the folder would be made directly under the root
    // directory.
    std::string folder = std::string(scratch != nullptr && *scratch != '\0' ? scratch : "/tmp") +
                         "/graph_probe_XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs the string's own writable
    // buffer.
    if (!mkdtemp(folder.data()))
        return 1;
    const std::filesystem::path dir(folder);
    auto* application = new XiCvApplication;
    auto errors = XiMake<XiErrorGroupImp>();
    application->SetErrorHandler(errors);
    RegisterRuntimeGraph();
    if (!OpenDatabase(*application, dir)) {
        std::printf("no database\n");
        return 1;
    }
    XiResource reader = XiMake<XiResourceImp>(WindowDefinition(), XiError(errors));
    g_window = XiMake<XiCvWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString("RT-Graph"),
                                     XiResAction(), XiResAction());
    g_window->GetCvInterface().SetFrameKind(1);
    g_window->GetCvInterface().SetTitle(XiString("RT-Graph"));
    g_window->GetCvInterface().SetDefinitionRect(XiRect{60, 60, 360, 460});
    XiHandle<XiControlImp> found;
    g_window->GetCvInterface().FindById(found, 5);
    // The cast gives null when id 5 is missing or is no graph, and the next test catches both
    // along with a window that does not open.
    g_graph = XiHandle<XiCvGraphImp>(dynamic_cast<XiCvGraphImp*>(found.Get()));
    if (g_graph.IsEmpty() || !g_window->Show()) {
        std::printf("not shown\n");
        for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
            std::printf("error %s\n", errors->GetErrorAt(i)->GetMessage().c_str());
        return 1;
    }
    // Deferred events and waiting messages are worked off first, so that the first samples are
    // taken from a window that had its chance to paint.
    XiFlushDeferredEvents();
    plat::PumpUntilIdle();
    std::printf("ready\n");
    // The first state comes at once instead of after 300 ms, and its flush also sends "ready" on
    // its way.
    Report(nullptr, 0, 0, 0);
    plat::SetTimer(nullptr, 0, 300, Report);
    plat::SetTimer(nullptr, 0, 15000, GiveUp);
    const int code = app.Run();
    // The graph and the window are let go before the databases close, because the graph's view
    // reads from their tables, and the databases close before the application that holds their
    // context is deleted.
    g_graph.Reset();
    XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
    plat::PumpUntilIdle();
    g_window.Reset();
    application->GetRootContext()->CloseDatabases();
    delete application;
    plat::SetTestAnswerer({});
    XiShutdown();
    XiFontReleaseEmpty();
    std::filesystem::remove_all(dir);
    return code == 2 ? 0 : code;
}
