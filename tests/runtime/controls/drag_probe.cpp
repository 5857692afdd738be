// Two project windows on a real X server. The first holds a drag area:
// pressed, it drags two rows of Orders (Id, Name) as the runtime lists do.
// The second holds a button that accepts rows of Orders; its drop actions
// print "dropped <rows> <first name>" from the dropped rows. Prints
// "source <x> <y>" and "target <x> <y>" (screen places), then "ready", and
// "drag ended <result>" each time a drag returns. Started with "peer" it is
// another program under its own main frame "RT-Peer", further right, with
// the target window alone. Ends when its script is done (the file
// QN_PROBE_DONE names exists), after 45 seconds at the latest.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "db/core/database.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/controls/registration.h"
#include "runtime/windows/drag_rows.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "script/model/action_group.h"
#include "tests/runtime/controls/probe_support.h"
#include "xi/base/font.h"
#include "xi/classes/event_records.h"
#include "xi/controls/self_drawn.h"
#include "xi/lib/lib_init.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

XiHandle<XiCvWindowImp> gSource, gTarget;

// The drop actions: the number of dropped rows and the first one's name.
class DroppedAction : public XiResActionImp {
    XI_TYPE_KIND(DroppedAction, XiResActionImp)

public:
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>&, const XiValue&) override {
        XiDbView rows;
        XiCvGetDroppedRows(rows);
        int32_t count = rows.IsSet() ? 0 : -1;
        XiString name("-");
        XiDbRowGroup group;
        for (bool more = rows.IsSet() && rows->First(group); more;
             more = rows->Next(XiDbRowGroup(group), group)) {
            if (count++ == 0)
                name = XiValue(group->GetFirstRow()->ColumnAt(1)->GetValue()).AsString();
        }
        std::printf("dropped %d %s\n", count, name.c_str());
        std::fflush(stdout);
        return kXiExecuteGoOn;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<DroppedAction>(); }
};

XiResActionImp* MakeDropped(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    ctlprobe::SkipComposite(reader);
    return new DroppedAction;
}

void EndWhenDone(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    const char* path = std::getenv("QN_PROBE_DONE");
    if (path && *path && ::access(path, F_OK) == 0)
        plat::PostQuitMessage(0);
}

// Drags the two rows of Orders while the mouse is pressed inside it.
class DragArea : public XiSelfDrawnImp {
public:
    DragArea(int32_t id, const XiHandle<XiDbTableImp>& orders)
        : XiSelfDrawnImp(id, XiRect{}), orders_(orders) {}
    bool IsSelfDrawn() const override { return true; }
    bool OnMouseDown(XiMouseEvent& mouse) override {
        XiRect r;
        GetRect(r);
        const XiPoint& p = mouse.point;
        if (p.vertical < r.top || p.vertical >= r.bottom || p.horizontal < r.left || p.horizontal >= r.right)
            return false;
        XiCvDragRows drag(orders_);
        const char* names[] = {"Ann", "Bob"};
        for (int32_t i = 0; i < 2; ++i) {
            XiDbRow row(new XiDbRowImp(*orders_));
            XiValue(row->ColumnAt(0)->GetValue()).AssignValue(XiValue(i + 1));
            XiValue(row->ColumnAt(1)->GetValue()).AssignValue(XiValue(names[i]));
            drag.AddRow(*row);
        }
        const bool taken = drag.DoDragDrop();
        std::printf("drag ended %d\n", taken ? 1 : 0);
        std::fflush(stdout);
        return true;
    }

private:
    XiHandle<XiDbTableImp> orders_;
};

// A window at the place (form units) with one button, which takes rows of
// Orders when asked to.
XiResNode WindowDefinition(const char* title, int32_t left, bool takesDrops) {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    ctlprobe::Int(b, 1513, 4);
    ctlprobe::Int(b, 1514, left);
    ctlprobe::Int(b, 1515, 150);
    ctlprobe::Int(b, 1516, left + 180);
    ctlprobe::Text(b, 1572, title);
    b.AddProperty(3115, kXiKindComposite);
    ctlprobe::Int(b, 1050, 20);
    ctlprobe::Text(b, 1065, takesDrops ? "Drop here" : "Plain");
    ctlprobe::Int(b, 1727, 20);
    ctlprobe::Int(b, 1728, 20);
    ctlprobe::Int(b, 1729, 80);
    ctlprobe::Int(b, 1730, 160);
    if (takesDrops) {
        b.AddProperty(3687, kXiKindComposite);
        b.AddProperty(3689, kXiKindComposite);
        b.AddProperty(3008, kXiKindName);
        (void)b.SetValue(XiValue("Orders"));
        b.AddProperty(3415, kXiKindComposite);
        b.EndComposite(3415);
        b.EndComposite(3689);
        b.EndComposite(3687);
    }
    b.EndComposite(3115);
    return b.Root();
}

// The middle of the control's rectangle on the screen.
void PrintMiddle(const char* label, const XiCvWindowImp& window, const XiControlImp& control) {
    const XiRect r = ctlprobe::OnScreen(window, control);
    std::printf("%s %d %d\n", label, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

XiHandle<XiCvWindowImp> OpenWindow(const XiError& errors, const char* title, int32_t left, bool takesDrops) {
    XiResource reader = XiMake<XiResourceImp>(WindowDefinition(title, left, takesDrops), errors);
    auto window = XiMake<XiCvWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString(title), XiResAction(),
                                        XiResAction());
    if (!window->Show() || !window->GetNativeWindow())
        return XiHandle<XiCvWindowImp>();
    return window;
}

} // namespace

int main(int argc, char** argv) {
    const bool peer = argc > 1 && std::strcmp(argv[1], "peer") == 0;
    XinAppBase app(peer ? "RT-Drag-Peer" : "RT-Drag-Probe");
    ctlprobe::RuntimeProbe probe;
    if (!probe.Start(peer ? "RT-Peer" : "RT-Main", &MakeDropped))
        return 1;
    if (peer) {
        const XinRect right{300, 600, 700, 1020};
        XinWindowRectSet(probe.Frame(), &right);
    }
    const XiHandle<XiErrorGroupImp>& errors = probe.Errors();
    XiDbDatabase work(new XiDbDatabaseImp(XiString("Work")));
    XiHandle<XiDbTableImp> orders = ctlprobe::NumberedTable("Orders", 0, ctlprobe::RecordText::kName);
    (void)work->AddTable(orders);
    probe.Application()->GetRootContext()->AddDatabase(work);

    if (!peer)
        gSource = OpenWindow(XiError(errors), "RT-Source", 4, false);
    gTarget = OpenWindow(XiError(errors), "RT-Target", peer ? 4 : 200, true);
    if ((!peer && gSource.IsEmpty()) || gTarget.IsEmpty()) {
        std::printf("not shown\n");
        return 1;
    }
    XiHandle<DragArea> area;
    if (!peer) {
        area = XiMake<DragArea>(30, orders);
        area->SetPixelRect(XiRect{90, 20, 140, 160});
        gSource->GetCvInterface().AddChild(XiHandle<XiControlImp>(area.Get()));
    }
    plat::PumpUntilIdle();
    ctlprobe::PrintErrors(errors);
    XiHandle<XiControlImp> target;
    gTarget->GetCvInterface().FindById(target, 20);
    if (!peer)
        PrintMiddle("source", *gSource, *area);
    PrintMiddle("target", *gTarget, *target);
    std::printf("ready\n");
    std::fflush(stdout);
    plat::SetTimer(nullptr, 0, 100, EndWhenDone);
    ctlprobe::gGiveUpCode = 0;
    plat::SetTimer(nullptr, 0, 45000, ctlprobe::GiveUp);
    const int code = app.Run();
    area.Reset();
    target.Reset();
    gSource.Reset();
    gTarget.Reset();
    probe.End();
    return code;
}
