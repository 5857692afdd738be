// A window with one data-bound list of 200 rows (Id, Name) over a table of
// the work database on a real X server. Prints the screen places "cell <x>
// <y>" (a point inside the list's second shown row) and "rows <left> <top>
// <right> <bottom>" (the Name cells of the shown rows), "page <rows>" (how far a
// Page Down moves the first shown row: from the first to the last fully
// shown one), "wheel <rows>" (rows a wheel step scrolls), then "first <Id>"
// (the first shown record) and "ready"; afterwards "first <Id>" whenever
// the first shown record changes. Ends after 20 seconds.
#include <cstdio>
#include <string>

#include "core/defs/node_builder.h"
#include "platform/window/message_queue.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "tests/runtime/controls/probe_support.h"
#include "xi/lib/list_events.h"
#include "xi/lib/preferences.h"
#include "xi/list/list_manager.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

using ctlprobe::Int;
using ctlprobe::Name;
XiHandle<XiCvWindowImp> gWindow;
XiCvListImp* gList = nullptr; // of gWindow

XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    ctlprobe::WindowPlace(b, 340, 420, "RT-List");
    b.AddProperty(kXiTypeDataBoundList, kXiKindComposite);
    Int(b, 1050, 7);
    Name(b, kXiKwListTable, "Items");
    Int(b, 1731, 360); // pixels wide
    Int(b, 1732, 260); // and high
    b.EndComposite(kXiTypeDataBoundList);
    return b.Root();
}

// The list's rectangle (or its row's, for a shown row) on the screen.
XiRect OnScreen(const XiRect& r) {
    return ctlprobe::OnScreen(*gWindow, r);
}

std::string FirstShown() {
    const XiCvListRow* row = gList->RowWindow().RowRecordAtXiRow(gList->GetFirstVisibleRow());
    if (!row || row->GetRecord().IsEmpty())
        return "none";
    return row->GetRecord()->GetFirstRow()->ColumnAt(0)->GetValue().AsString().c_str();
}

std::string lastFirst;

// Once the list shows rows: where they are, how far a page and a wheel
// step move them, then "ready".
bool ReportPlaces() {
    LM lm = XiListLm(gList->GetCObject());
    int32_t first = -1, last = -1, lastFull = -1;
    if (!lm || lm_get_visible_rows(lm, &first, &last, &lastFull) <= 1 || lastFull <= first)
        return false;
    // The Name cells of the shown rows, inside their margins (no rules).
    XiRect top{}, bottom{};
    lm_get_cell_rect(&top, lm, first + 1, 1, true, true);
    lm_get_cell_rect(&bottom, lm, lastFull, 1, true, true);
    const XiRect second = OnScreen(top);
    const XiRect rows = OnScreen(XiRect{top.top, top.left, bottom.bottom, bottom.right});
    std::printf("cell %d %d\n", second.left + 12, (second.top + second.bottom) / 2);
    std::printf("rows %d %d %d %d\n", rows.left, rows.top, rows.right, rows.bottom);
    std::printf("page %d\n", lastFull - first);
    std::printf("wheel %d\n", static_cast<int>(xi_get_pref(kXiPrefWheelRows)));
    std::printf("ready\n");
    return true;
}

bool reported = false;

void AddColumns() {
    gList->AddMember(XiMake<XiCvColumnImp>(0, 60, XiString("Id")));
    gList->AddMember(XiMake<XiCvColumnImp>(0, 160, XiString("Name")));
}

void Watch(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    if (gWindow.IsEmpty() || gWindow->IsClosed())
        return;
    if (!reported) {
        reported = ReportPlaces();
        if (!reported)
            return;
    }
    const std::string first = "first " + FirstShown();
    if (first != lastFirst) {
        lastFirst = first;
        std::printf("%s\n", first.c_str());
        std::fflush(stdout);
    }
}

} // namespace

int main() {
    XinAppBase app("RT-List-Probe");
    ctlprobe::RuntimeProbe probe;
    if (!probe.Start("RT-Main", &ctlprobe::NoGroups))
        return 1;
    RegisterDataBoundList();
    const int code = ctlprobe::RunControlWindow(
        app, probe,
        {.table = ctlprobe::NumberedTable("Items", 200, ctlprobe::RecordText::kName),
         .definition = WindowDefinition(),
         .windowName = "List",
         .controlId = 7,
         .missing = "no list",
         .watch = Watch,
         .prepare = AddColumns},
        gWindow, gList);
    probe.End();
    return code;
}
