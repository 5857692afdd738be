// A window holding a hierarchical edit control (full mode) over a window
// definition on a real X server: Title "Main" and a Frame, collapsed, with
// Color 3. Prints "box <x> <y>" (the Frame row's expand element on the
// screen) and "ready"; then every 100 ms, when they change, "field <x> <y>"
// (the Color field, once the Frame row is expanded), "value <Color's value>"
// and "row <the Color row's texts>". Ends after 20 seconds or when the
// script says so.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "platform/window/message_queue.h"
#include "runtime/controls/hier/hier_edit.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "tests/runtime/controls/probe_support.h"
#include "tests/xi/controls/probe_support.h"

namespace {

// Drives a live hierarchical edit control and reports its state as text lines that a script can
// read and act on. main builds the edited tree and the window definition, shows the window,
// collapses the Frame row, prints the first lines and then enters the message loop. From there a
// repeating timer runs Watch, which compares the rows and the Color node with what was last
// printed. The globals carry the window, node and control from main to the timer callback, so they
// are set before Watch first runs.
constexpr XiResKeywordId kProbeType = 9901;
constexpr int32_t kEditId = 5;

XiHandle<XiCvWindowImp> gWindow;
XiResNode gColor;
XiHierEditImp* gEdit = nullptr;

// Properties added between AddProperty(kProbeType) and EndComposite belong to the edit control,
// the earlier ones to the window. kProbeType has to match the type main registers, and kEditId the
// id main searches for.
XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    ctlprobe::Int(b, 1513, 20);
    ctlprobe::Int(b, 1514, 20);
    ctlprobe::Int(b, 1515, 260);
    ctlprobe::Int(b, 1516, 420);
    ctlprobe::Text(b, 1572, "Hier-Edit");
    b.AddProperty(kProbeType, kXiKindComposite);
    ctlprobe::Int(b, 1050, kEditId);
    ctlprobe::Int(b, 1727, 5);
    ctlprobe::Int(b, 1728, 5);
    ctlprobe::Int(b, 1729, 220);
    ctlprobe::Int(b, 1730, 400);
    b.EndComposite(kProbeType);
    return b.Root();
}

// The edited tree: Window { Title "Main" Frame { Color 3 } }.
XiResNode EditedTree() {
    // main looks these ids up again through Child (101, 120, 121), so both places must change
    // together.
    auto window = XiMake<XiResCompositePropertyImp>(XiString("Window"), 100);
    window->AddProperty(XiMake<XiResPropertyImp>(XiString("Title"), 101, kXiKindString), 0);
    auto frame = XiMake<XiResCompositePropertyImp>(XiString("Frame"), 120);
    frame->AddProperty(XiMake<XiResPropertyImp>(XiString("Color"), 121, kXiKindInteger), 0);
    window->AddProperty(XiResProperty(frame), 0);
    return XiMake<XiResNodeImp>(XiResProperty(window), 0, true);
}

// Takes the property and its order from the parent's own definition, so the id must be declared
// there. An unset value leaves the node without one, as main does for Frame.
XiResNode Child(const XiResNode& parent, XiResKeywordId id, const XiValue& value) {
    XiResProperty property;
    int32_t order = 0;
    parent->GetProperty()->FindPropertyById(property, id, &order);
    auto node = XiMake<XiResNodeImp>(property, order, false);
    if (value.IsSet())
        (void)node->SetValue(value);
    (void)parent->AddChild(node, kXiLinkParent);
    return node;
}

// A content point of the tree on the screen.
plat::POINT OnScreen(int32_t contentY, int32_t contentX) {
    // Takes y before x, while ProbeScreenOf gets x first. With a visible area starting at x 10 and
    // scrolled by 4, content x 50 becomes 56.
    const XiRect a = gEdit->GetVisibleArea();
    return ProbeScreenOf(*gWindow, a.left + contentX - gEdit->GetHorizontalScroll(),
                         a.top + contentY - gEdit->GetPaneScroll());
}

// A field keeps its brackets even when empty, while an empty text adds nothing, not even a blank:
// "Color", "" and a field showing 3 give "Color [3]".
std::string RowText(const XiHierNodeImp& row) {
    std::string out;
    for (int32_t e = 0; e < row.GetElementCount(); ++e) {
        const XiNodeElementImp* element = row.ElementAt(e);
        std::string text;
        if (element->IsKindOf(XiNodeFieldElementImp::StaticTypeId()))
            text = std::string("[") +
                   static_cast<const XiNodeFieldElementImp*>(element)->GetDisplayText().c_str() + "]";
        else if (element->IsKindOf(XiNodeTextElementImp::StaticTypeId()))
            text = static_cast<const XiNodeTextElementImp*>(element)->GetText().c_str();
        if (!text.empty())
            out += (out.empty() ? "" : " ") + text;
    }
    return out;
}

std::string lastField, lastValue, lastRow;

void Say(std::string& last, const std::string& now) {
    if (now == last)
        return;
    last = now;
    std::printf("%s\n", now.c_str());
    // Output to a pipe is normally buffered in blocks; flushing lets the reader see each line at
    // once.
    std::fflush(stdout);
}

void Watch(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    // The timer keeps firing after the window is closed, so the state is checked on each call.
    if (gWindow.IsEmpty() || gWindow->IsClosed() || !gEdit || !gEdit->GetRootRow())
        return;
    XiHandle<XiEditNodeImp> row = gEdit->GetRootRow()->FindDescendantNode(gColor.Get());
    if (row.IsSet() && row->IsInView()) {
        const XiRect r = row->GetRect();
        const XiRect box = row->ElementBox(2, r);
        const plat::POINT p = OnScreen((box.top + box.bottom) / 2, box.left + 8);
        Say(lastField, "field " + std::to_string(p.x) + " " + std::to_string(p.y));
        Say(lastRow, "row " + RowText(*row));
    }
    // Read from the node rather than the row, so it is reported even while Frame is collapsed.
    Say(lastValue, "value " + std::string(gColor->GetValue().AsString().c_str()));
    struct stat done;
    // The variable names a file whose mere existence ends the run; when unset, this check is
    // skipped.
    const char* flag = std::getenv("QN_PROBE_DONE");
    if (flag && stat(flag, &done) == 0)
        plat::PostQuitMessage(0);
}

XiResActionImp* NoGroups(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    ctlprobe::SkipComposite(reader);
    return nullptr;
}

void GiveUp(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    plat::PostQuitMessage(0);
}

} // namespace

int main() {
    XinAppBase app("Hier-Edit-Probe");
    ctlprobe::RuntimeProbe probe;
    if (!probe.Start("Hier-Main", &NoGroups))
        return 1;
    RegisterHierEdit(kProbeType);
    XiResNode tree = EditedTree();
    Child(tree, 101, XiValue("Main"));
    XiResNode frame = Child(tree, 120, XiValue());
    gColor = Child(frame, 121, XiValue(3));
    probe.Application()->EditInPlace().SetHierEditNode(tree);
    XiResource reader = XiMake<XiResourceImp>(WindowDefinition(), XiError(probe.Errors()));
    gWindow = XiMake<XiCvWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString("HierEdit"),
                                    XiResAction(), XiResAction());
    if (!gWindow->Show() || !gWindow->GetNativeWindow()) {
        std::printf("not shown\n");
        return 1;
    }
    XiHandle<XiControlImp> found;
    gWindow->GetCvInterface().FindById(found, kEditId);
    gEdit = dynamic_cast<XiHierEditImp*>(found.Get());
    if (!gEdit) {
        std::printf("no control\n");
        return 1;
    }
    // The code below dereferences the root row, so it is built here if showing the window has not
    // done so.
    if (!gEdit->GetRootRow())
        gEdit->Refresh();
    XiHandle<XiEditNodeImp> frameRow = gEdit->GetRootRow()->FindChildNode(frame.Get());
    frameRow->SetExpanded(false);
    // The layout is redone after collapsing, before the row's rectangle is read for the printed
    // position.
    gEdit->RecalcLayout();
    gEdit->Invalidate(true);
    plat::PumpUntilIdle();
    const XiRect r = frameRow->GetRect();
    const XiRect box = frameRow->ElementBox(0, r);
    const plat::POINT b = OnScreen((box.top + box.bottom) / 2, (box.left + box.right) / 2);
    std::printf("box %d %d\nready\n", b.x, b.y);
    std::fflush(stdout);
    // Reports the starting value immediately instead of after the first 100 ms.
    Watch(nullptr, 0, 0, 0);
    plat::SetTimer(nullptr, 0, 100, Watch);
    plat::SetTimer(nullptr, 0, 20000, GiveUp);
    const int code = app.Run();
    // These globals would otherwise hold their objects until static destruction, after
    // probe.End().
    gWindow.Reset();
    gColor.Reset();
    probe.End();
    return code;
}
