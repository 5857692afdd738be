// The arranging, wait-cursor and calendar statements on a real X server.
// A main frame "Flow-Arrange" holds three document windows "Doc1" to
// "Doc3". Commands come one a line on standard input; after each the probe
// prints what the script checks, then "done <command>":
//   cascade, tile: the arranging statement, then "rect <title> left top
//     right bottom" of each document window in screen pixels;
//   wait: a group of WaitCursor and a step that prints "busy" and then
//     blocks for two seconds without serving events (the action running);
//   calendar: opens a runtime window and runs Calendar with left 10, top 4
//     form units on a variable holding 2009-03-15; prints "client x y" (the
//     window's client origin on the screen), "units w h" (10 by 4 form
//     units in pixels) before the popup shows, then "picked <yyyy-mm-dd>"
//     or "picked none";
//   quit.
// Ends after quit, or after 60 seconds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actions/flow/arrange_actions.h"
#include "actions/flow/flow_actions.h"
#include "core/date_time.h"
#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "runtime/app/application.h"
#include "runtime/windows/window.h"
#include "script/actions/registration.h"
#include "script/model/action_factory.h"
#include "script/model/script_variable.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/classes/window.h"
#include "xi/lib/lib_init.h"
#include "xin/geometry.h"

namespace {

constexpr XiResKeywordId kGroup = 1030, kCascade = 3478, kTile = 3481, kWaitCursor = 3889, kCalendar = 3486;
constexpr XiResKeywordId kBusy = 9002; // the probe's own step: prints "busy", then blocks

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class BusyAction : public XiResActionImp {
    XI_TYPE_KIND(BusyAction, XiResActionImp)

public:
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>&, const XiValue&) override {
        Say("busy");
        usleep(2000 * 1000);
        return kXiExecuteGoOn;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<BusyAction>(); }
};

XiResActionImp* MakeBusy(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    (void)reader;
    return new BusyAction();
}

std::vector<CChildFrame*> documents;
XiCvApplication* application = nullptr;
XiHandle<XiErrorGroupImp> errors;

CChildFrame* NewDocument(XinFrameBase* frame, const char* title, int offset) {
    auto* w = new CChildFrame;
    w->Create(nullptr, title, plat::WS_CHILD | plat::WS_VISIBLE | plat::WS_OVERLAPPEDWINDOW,
              plat::RECT{10 + offset, 10 + offset, 250 + offset, 170 + offset}, frame);
    XinWindow* r = XinWindowRecordNew(w, XinKindDocument);
    w->GetCore()->XinWCoreAttach(r, 0, true, 0, false);
    XinWindowSignatureSet(r, kXinWindowSignature);
    r->creating = 0;
    XinWindowStore(r);
    frame->DocumentWindowAdd(w);
    return w;
}

// The action of the node, made and bound in the context.
XiResAction Make(const XiResNode& node, const XiResVariableContext& context) {
    XiResourceImp reader(node, XiError(errors));
    XiResAction action;
    MakeAction(action, reader, context);
    if (action.IsSet())
        action->Bind(context);
    return action;
}

XiResNode Node(XiResKeywordId code, const std::vector<std::pair<XiResKeywordId, int32_t>>& integers,
               const char* expression = nullptr) {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Statement"), code));
    for (const auto& [id, value] : integers) {
        b.AddProperty(id, kXiKindInteger);
        (void)b.SetValue(XiValue(value));
    }
    if (expression) {
        b.AddProperty(3495, kXiKindExpression);
        (void)b.SetExpression(XiExpr(new XiExprIdentifierImp(XiString(expression))));
    }
    return b.Root();
}

void Arrange(XiResKeywordId code) {
    const XiResVariableContext root(application->GetRootContext());
    XiResAction action = Make(Node(code, {}), root);
    if (action.IsSet())
        (void)action->Execute(root, XiValue());
    plat::PumpUntilIdle();
    for (CChildFrame* d : documents) {
        plat::RECT r{};
        plat::GetWindowRect(d->GetSafeHwnd(), &r);
        char title[64] = {};
        plat::GetWindowText(d->GetSafeHwnd(), title, sizeof(title));
        Say("rect " + std::string(title) + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
            std::to_string(r.right) + " " + std::to_string(r.bottom));
    }
}

void WaitDuringAction() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Group"), kGroup));
    b.AddProperty(kWaitCursor, kXiKindComposite);
    (void)b.EndComposite(kWaitCursor);
    b.AddProperty(kBusy, kXiKindNone);
    const XiResVariableContext root(application->GetRootContext());
    XiResAction group = Make(b.Root(), root);
    if (group.IsSet())
        (void)group->Execute(root, XiValue());
}

XiHandle<XiCvWindowImp> calendarWindow;

void Calendar() {
    auto itf = XiMake<XiCvInterfaceImp>();
    calendarWindow = XiMake<XiCvWindowImp>(itf);
    calendarWindow->SetName(XiString("Dates"));
    // The first XI window warns that the probe has no drop-down bitmap: the
    // warning is answered while the window opens, the calendar is not.
    plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string(); });
    const bool shown = calendarWindow->Show();
    plat::PumpUntilIdle();
    plat::SetTestAnswerer({});
    if (!shown) {
        Say("picked none");
        return;
    }
    const XiCvContext& context = calendarWindow->GetContext();
    (void)context->AddVariable(
        XiMake<XiResVariableImp>(XiString("Day"), XiValue(XiMake<XiDateTimeImp>(2009, 3, 15, 10, 30, 0, 0))),
        false);
    XiPoint origin;
    origin.vertical = 0;
    origin.horizontal = 0;
    XiPoint client = origin;
    XinWindowPointsTranslate(itf->GetWindowHandle(), XinWindowTaskGet(), &client, 1);
    XiPoint units;
    units.vertical = 4;
    units.horizontal = 10;
    units = itf->FormUnitsToPixels(units);
    const XiPoint zero = itf->FormUnitsToPixels(origin);
    Say("client " + std::to_string(client.horizontal) + " " + std::to_string(client.vertical));
    Say("units " + std::to_string(units.horizontal - zero.horizontal) + " " +
        std::to_string(units.vertical - zero.vertical));
    const XiResVariableContext run(context);
    XiResAction calendar = Make(Node(kCalendar, {{1513, 10}, {1514, 4}}, "Day"), run);
    const XiValue picked(false);
    if (calendar.IsSet())
        (void)calendar->Execute(run, picked);
    if (!picked.AsBoolean()) {
        Say("picked none");
        return;
    }
    XiHandle<XiVariableImp> variable;
    context->LookupVariable(variable, XiString("Day"));
    XiValue value;
    variable->GetValue(value);
    XiHandle<XiDateTimeImp> date;
    value.AsDateTime(date);
    char text[32];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d", date->GetYear(), date->GetMonth(),
                  date->GetDay(), date->GetHour(), date->GetMinute());
    Say(std::string("picked ") + text);
}

std::string pending; // what came on standard input and is no full line yet

void GiveUp(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    plat::PostQuitMessage(2);
}

void ReadCommands(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    // The calendar's popup serves events while it is open: no command runs
    // inside another.
    static bool running = false;
    if (running)
        return;
    running = true;
    char buffer[256];
    const ssize_t n = read(0, buffer, sizeof(buffer));
    if (n > 0)
        pending.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        const std::string command = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (command == "cascade")
            Arrange(kCascade);
        else if (command == "tile")
            Arrange(kTile);
        else if (command == "wait")
            WaitDuringAction();
        else if (command == "calendar")
            Calendar();
        else if (command == "quit")
            plat::PostQuitMessage(0);
        Say("done " + command);
    }
    running = false;
}

} // namespace

int main() {
    XinAppBase app("Flow-Arrange-Probe");
    XinWindow* frameRecord = ProbeFrameStart("Flow-Arrange");
    if (!frameRecord)
        return 1;
    auto* frame = XinMainFrameGet();
    XinWindow* task = XinWindowRecordNew(nullptr, XinKindTask);
    XinWindowTaskSet(task);
    application = new XiCvApplication;
    errors = XiMake<XiErrorGroupImp>();
    application->SetErrorHandler(errors);
    if (!RegisterScriptStatements() || !RegisterFlowActions() || !RegisterAction(kBusy, MakeBusy))
        return 1;
    const char* titles[] = {"Doc1", "Doc2", "Doc3"};
    for (int i = 0; i < 3; ++i)
        documents.push_back(NewDocument(frame, titles[i], 30 * i));
    plat::PumpUntilIdle();
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    Say("ready");
    plat::SetTimer(nullptr, 0, 60000, GiveUp);
    plat::SetTimer(nullptr, 0, 100, ReadCommands);
    const int code = app.Run();
    calendarWindow.Reset();
    XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
    plat::PumpUntilIdle();
    delete application;
    ClearActionMakers();
    XiShutdown();
    XiFontReleaseEmpty();
    return code;
}
