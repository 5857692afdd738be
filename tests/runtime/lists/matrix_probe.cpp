// A matrix list on a real X server. A file database of the newer kind in
// the folder given holds RowT (Id 1 to 3), ColT (Id 10, 20, 30; the column
// records) and Cells (Row, Col, Kind, Slot, Value; one record, row 1 and
// column 10); a window shows the matrix whose cells show Value through the
// cell filter "c.Kind == 1 AND 0 == c.Slot".
//
//   matrix_probe <folder>        shows the window; prints "cell <x> <y>"
//                                (inside the empty cell of row 2, column 20),
//                                "rect <left> <top> <right> <bottom>" (that
//                                cell inside its margins), then "ready". Ends
//                                when <folder>/quit appears, or after 30 s.
//   matrix_probe check <folder>  opens the database again and prints "cell
//                                <Row> <Col> <Kind> <Slot> <Value>" for each
//                                cell record.
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/defs/node_builder.h"
#include "core/expr/expr_identifier.h"
#include "platform/window/message_queue.h"
#include "runtime/lists/matrix_list.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "tests/runtime/controls/probe_support.h"
#include "tests/runtime/lists/list_probe_support.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

using ctlprobe::Expression;
using ctlprobe::Ident;
using ctlprobe::Int;
using ctlprobe::Name;
std::filesystem::path gFolder;
XiHandle<XiCvWindowImp> gWindow;
XiCvMatrixListImp* gList = nullptr; // of gWindow

XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    ctlprobe::WindowPlace(b, 420, 300, "RT-Matrix");
    b.AddProperty(kXiTypeMatrixList, kXiKindComposite);
    Int(b, 1050, 7);
    Int(b, 1731, 380);
    Int(b, 1732, 220);
    b.AddProperty(kXiKwMatrixRowColumn, kXiKindComposite);
    Name(b, 2033, "Grid.RowT");
    b.AddProperty(kXiKwMatrixHeading, kXiKindComposite);
    Int(b, 1050, 8);
    Expression(b, 3022, Ident("RowT.Id"));
    Int(b, 1731, 80);
    b.EndComposite(kXiKwMatrixHeading);
    b.EndComposite(kXiKwMatrixRowColumn);
    b.AddProperty(kXiKwMatrixTemplate, kXiKindComposite);
    Name(b, 2033, "Grid.ColT");
    b.AddProperty(kXiKwMatrixHeading, kXiKindComposite);
    Int(b, 1050, 9);
    Expression(b, 1065, Ident("ColT.Id"));
    Int(b, 1731, 90);
    b.EndComposite(kXiKwMatrixHeading);
    b.EndComposite(kXiKwMatrixTemplate);
    b.AddProperty(kXiKwMatrixCells, kXiKindComposite);
    Name(b, 2033, "Grid.Cells");
    Name(b, kXiKwCellsRowName, "c");
    Name(b, kXiKwCellsRowKey, "ToRow");
    Name(b, kXiKwCellsColumnKey, "ToCol");
    b.AddProperty(kXiKwCellsColumn, kXiKindComposite);
    Expression(b, 3022, Ident("c.Value"));
    b.EndComposite(kXiKwCellsColumn);
    Expression(b, kXiKwCellsFilter,
               (Ident("c.Kind") == XiExpr(XiValue(int32_t{1}))) &&
                   (XiExpr(XiValue(int32_t{0})) == Ident("c.Slot")));
    b.EndComposite(kXiKwMatrixCells);
    b.EndComposite(kXiTypeMatrixList);
    return b.Root();
}

XiDbDatabase Grid(XiCvApplication& application, bool create) {
    const char* schema =
        "Name( Grid ) Version( \"1.0\" ) "
        "Table { Name( RowT ) Field { Name( Id ) DataType( LongInt ) } Key { Part( Id ) } } "
        "Table { Name( ColT ) Field { Name( Id ) DataType( LongInt ) } Key { Part( Id ) } } "
        "Table { Name( Cells ) Field { Name( Row ) DataType( LongInt ) } Field { Name( Col ) DataType( "
        "LongInt ) "
        "} Field { Name( Kind ) DataType( LongInt ) } Field { Name( Slot ) DataType( LongInt ) } "
        "Field { Name( Value ) DataType( LongInt ) AllowNull( true ) } "
        "Key { Part( Row ) Part( Col ) Part( Kind ) Part( Slot ) } "
        "ForeignKey { Name( ToRow ) Part( Row ) Table( RowT ) } "
        "ForeignKey { Name( ToCol ) Part( Col ) Table( ColT ) } }";
    XiDbDatabase grid =
        listprobe::FileDatabase(application, schema, gFolder / "grid",
                                create ? listprobe::Opening::kCreate : listprobe::Opening::kOpenAgain);
    if (grid.IsEmpty() || !create)
        return grid;
    const bool filled = listprobe::InsertRows(grid, "RowT", {{"1"}, {"2"}, {"3"}}) &&
                        listprobe::InsertRows(grid, "ColT", {{"10"}, {"20"}, {"30"}}) &&
                        listprobe::InsertRows(grid, "Cells", {{"1", "10", "1", "0", "5"}});
    return filled ? grid : XiDbDatabase();
}

// The cell's rectangle inside its margins, on the screen.
XiRect CellOnScreen(int32_t row, int32_t column) {
    return listprobe::CellOnScreen(*gWindow, *gList, row, column);
}

bool ReportPlaces() {
    // Row 2 (the second XI row), column record 20 (the second matrix column).
    LM lm = XiListLm(gList->GetCObject());
    int32_t first = -1, last = -1;
    if (!lm || lm_get_visible_rows(lm, &first, &last) <= 0 || last < 1 || gList->GetChildCount() != 4)
        return false;
    const XiRect cell = CellOnScreen(1, 2);
    std::printf("cell %d %d\n", (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    std::printf("rect %d %d %d %d\n", cell.left, cell.top, cell.right, cell.bottom);
    std::printf("ready\n");
    return true;
}

bool reported = false;

void Watch(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    if (std::filesystem::exists(gFolder / "quit")) {
        plat::PostQuitMessage(0);
        return;
    }
    if (gWindow.IsEmpty() || gWindow->IsClosed())
        return;
    if (!reported)
        reported = ReportPlaces();
    std::fflush(stdout);
}

int Check(ctlprobe::RuntimeProbe& probe) {
    const XiDbDatabase grid = Grid(*probe.Application(), false);
    return listprobe::PrintRecords(*probe.Application(), grid, "Cells", "cell", 5, listprobe::Nulls::kAsWord);
}

int Show(XinAppBase& app, ctlprobe::RuntimeProbe& probe) {
    XiDbDatabase grid = Grid(*probe.Application(), true);
    if (grid.IsEmpty()) {
        std::printf("no database\n");
        return 1;
    }
    RegisterDataBoundList();
    RegisterMatrixList();
    const XiHandle<XiErrorGroupImp>& errors = probe.Errors();
    gWindow = ctlprobe::ReadWindow(WindowDefinition(), errors, "Matrix");
    gList = ctlprobe::FindControl<XiCvMatrixListImp>(*gWindow, 7);
    if (!gList || !gWindow->Show() || !gWindow->GetNativeWindow()) {
        std::printf(gList ? "not shown\n" : "no list\n");
        ctlprobe::PrintErrors(errors);
        gList = nullptr;
        gWindow.Reset();
        return 1;
    }
    plat::PumpUntilIdle();
    ctlprobe::PrintErrors(errors);
    const int code = ctlprobe::Run(app, Watch, 30000, 2);
    gList = nullptr;
    gWindow.Reset();
    probe.Application()->GetRootContext()->CloseDatabases();
    return code;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return listprobe::RunShowOrCheck(
        argc, argv, gFolder,
        {.program = "matrix_probe", .applicationName = "RT-Matrix-Probe", .show = Show, .check = Check});
}
