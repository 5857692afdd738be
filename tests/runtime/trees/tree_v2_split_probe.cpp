// A window with a self-drawn tree on a real X server for the splitter and
// the click modifiers: one database node of 40 rows that allow multiple
// selection. Prints "box <x> <y> <top>" (the split box's centre and the
// control's inner top on the screen) and "ready"; once the view is split
// "split <first bottom> <second top> <bar top>" with the splitter bar's top
// on the screen, "edge <rrggbb>" (the colour of the bar's light edge),
// "row <n> <x> <y>" for rows 0, 2 and 3 of the first pane; then each change
// of the selected rows as "selected <rows>". Ends after 30 seconds.
#include <cstdio>
#include <string>

#include "core/defs/node_builder.h"
#include "platform/window/message_queue.h"
#include "runtime/trees/tree_v2.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "tests/runtime/controls/probe_support.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/services/scroll_clipboard.h"

namespace {

XiHandle<XiCvWindowImp> gWindow;
XiCvTreeV2Imp* gTree = nullptr; // of gWindow

XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    ctlprobe::WindowPlace(b, 340, 460, "RT-Tree");
    ctlprobe::OpenControl(b, kXiTypeTreeV2, 5, XiRect{4, 4, 300, 420});
    b.AddProperty(3608, kXiKindComposite);
    b.AddProperty(3625, kXiKindBoolean);
    (void)b.SetValue(XiValue(true));
    ctlprobe::Text(b, 3000, "row");
    b.EndComposite(3608);
    b.EndComposite(kXiTypeTreeV2);
    return b.Root();
}

// A point of the tree's window on the screen.
XiPoint OnScreen(int32_t x, int32_t y) {
    return ctlprobe::OnScreen(*gWindow, x, y);
}

bool boxReported = false, splitReported = false;
std::string lastSelected = "";

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Watch(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    if (gWindow.IsEmpty() || gWindow->IsClosed() || !gTree || !gTree->Panes().GetFirstPane())
        return;
    XiRect control;
    gTree->GetRect(control);
    const XiRect inner = control.Inflate(-1);
    if (!boxReported) {
        const XiRect& box = gTree->Splitter().GetRect();
        if (box.bottom <= box.top)
            return;
        const XiPoint at = OnScreen((box.left + box.right) / 2, (box.top + box.bottom) / 2);
        const XiPoint top = OnScreen(0, inner.top);
        Say("box " + std::to_string(at.horizontal) + " " + std::to_string(at.vertical) + " " +
            std::to_string(top.vertical) + "\nready");
        boxReported = true;
    }
    XiCvTreeViewportImp* second = gTree->Panes().GetSecondPane();
    if (!splitReported && gTree->IsSplit() && second && second->IsShown()) {
        const XiPoint bar = OnScreen(0, gTree->Splitter().GetPosition());
        Say("split " + std::to_string(gTree->Panes().GetFirstPane()->GetRect().bottom - inner.top) + " " +
            std::to_string(second->GetRect().top - inner.top) + " " + std::to_string(bar.vertical));
        char edge[16];
        const uint32_t colour = XinColorSystemGet(5);
        std::snprintf(edge, sizeof edge, "%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF,
                      (colour >> 16) & 0xFF);
        Say(std::string("edge ") + edge);
        for (int32_t row : {0, 2, 3}) {
            XiPoint origin;
            if (!gTree->Panes().GetFirstPane()->RowOrigin(row, origin))
                return;
            XiHandle<XiCvTreeDisplayNodeImp> display;
            gTree->GetDisplayRow(display, row);
            const XiPoint at = OnScreen(origin.horizontal + 60, origin.vertical + display->Height() / 2);
            Say("row " + std::to_string(row) + " " + std::to_string(at.horizontal) + " " +
                std::to_string(at.vertical));
        }
        splitReported = true;
    }
    if (!splitReported)
        return;
    XiHandleArray rows(10);
    gTree->CollectSelected(rows);
    std::string selected;
    for (int32_t i = 0; i < rows.GetCount(); ++i)
        selected += (selected.empty() ? "" : ",") +
                    std::to_string(gTree->RowOfNode(*rows.AtAs<XiCvTreeDisplayNodeImp>(i)));
    if (selected != lastSelected) {
        lastSelected = selected;
        Say("selected " + selected);
    }
}

} // namespace

int main() {
    XinAppBase app("RT-Tree-V2-Split-Probe");
    ctlprobe::RuntimeProbe probe;
    if (!probe.Start("RT-Main", &ctlprobe::NoGroups))
        return 1;
    RegisterRuntimeTreeV2();
    const XiHandle<XiErrorGroupImp>& errors = probe.Errors();
    gWindow = ctlprobe::ReadWindow(WindowDefinition(), errors, "Tree");
    gTree = ctlprobe::FindControl<XiCvTreeV2Imp>(*gWindow, 5);
    if (!gTree) {
        std::printf("no tree\n");
        return 1;
    }
    if (!gWindow->Show() || !gWindow->GetNativeWindow()) {
        std::printf("not shown\n");
        return 1;
    }
    // Forty rows of one definition, without a table behind them.
    static_cast<XiCvTreeDatabaseNodeV2Imp*>(gTree->RootNode().ChildPointer(0))->SetFixedInstanceEnds({40});
    gTree->MarkRowsDirty();
    plat::PumpUntilIdle();
    ctlprobe::PrintErrors(errors);
    const int code = ctlprobe::Run(app, Watch, 30000, 0);
    gTree = nullptr;
    gWindow.Reset();
    probe.End();
    return code;
}
