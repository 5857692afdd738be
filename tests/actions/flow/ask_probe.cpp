// Asks a question through the Ask action on the screen, twice: labels
// "Yes", "No" and "" (two buttons), each reply group printing its name.
// Prints "asking <n>" before each question is shown and "status <n>
// <status>" after it, then "done". Ends after the second question, or after
// 30 seconds.
#include <cstdio>
#include <string>

#include "actions/flow/flow_actions.h"
#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "platform/window/message_queue.h"
#include "runtime/app/application.h"
#include "script/actions/registration.h"
#include "script/model/action_factory.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/classes/window.h"
#include "xi/lib/lib_init.h"

namespace {

constexpr XiResKeywordId kAsk = 3205;
constexpr XiResKeywordId kPrint = 9001; // the probe's own action: prints its text

// Makes the chosen reply visible in the output. It keeps its own copy of the text, so it does not
// depend on the reader after construction.
class PrintAction : public XiResActionImp {
    XI_TYPE_KIND(PrintAction, XiResActionImp)

public:
    explicit PrintAction(std::string text) : text_(std::move(text)) {}
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>&, const XiValue&) override {
        std::printf("%s\n", text_.c_str());
        // Output to a pipe is buffered; flushing lets the reading script see the line while the
        // probe is still running.
        std::fflush(stdout);
        return kXiExecuteGoOn;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<PrintAction>(text_); }

private:
    std::string text_;
};

XiResActionImp* MakePrint(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    return new PrintAction(reader.GetString().c_str());
}

// Adds to whatever composite is open in the builder: Ask itself for the question and labels, a
// reply group for its print step.
void AddText(XiResNodeBuilder& b, XiResKeywordId id, const char* text) {
    b.AddProperty(id, kXiKindString);
    (void)b.SetValue(XiValue(text));
}

XiResNode AskDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Ask"), kAsk));
    AddText(b, 3054, "Go on?");
    AddText(b, 3198, "Yes");
    AddText(b, 3199, "No");
    AddText(b, 3200, "");
    // Each reply must be closed with EndComposite before the next begins, or reply2 would be
    // nested inside reply1.
    for (const auto& [reply, name] :
         {std::pair<XiResKeywordId, const char*>{3201, "reply1"}, {3202, "reply2"}}) {
        b.AddProperty(reply, kXiKindComposite);
        AddText(b, kPrint, name);
        b.EndComposite(reply);
    }
    return b.Root();
}

// Global because the timer callback has no parameter to carry it; main fills it before starting
// the timers.
XiResAction ask;

void GiveUp(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    // Exit code 2 marks the timeout, apart from 0 for a finished run and 1 for a failed start.
    plat::PostQuitMessage(2);
}

// Runs from a timer, so the message loop is already turning when the question opens. The same
// action object is executed both times, which also tries its reuse.
void AskTwice(plat::HWND, plat::UINT, uintptr_t id, plat::DWORD) {
    // The timer repeats, so it is stopped before the first question: messages served while a
    // question is open could otherwise start a second round inside this one.
    plat::KillTimer(nullptr, id);
    const XiResVariableContext root(XiCvApplication::Get()->GetRootContext());
    for (int n = 1; n <= 2; ++n) {
        std::printf("asking %d\n", n);
        std::fflush(stdout);
        const ExecuteStatus status = ask->Execute(root, XiValue());
        std::printf("status %d %d\n", n, static_cast<int>(status));
        std::fflush(stdout);
    }
    std::printf("done\n");
    std::fflush(stdout);
    plat::PostQuitMessage(0);
}

} // namespace

int main() {
    XinAppBase app("Flow-Ask-Probe");
    if (!ProbeFrameStart("Flow-Main"))
        return 1;
    XinWindow* task = XinWindowRecordNew(nullptr, XinKindTask);
    XinWindowTaskSet(task);
    auto* application = new XiCvApplication;
    auto errors = XiMake<XiErrorGroupImp>();
    application->SetErrorHandler(errors);
    if (!RegisterScriptStatements() || !RegisterFlowActions() || !RegisterAction(kPrint, MakePrint))
        return 1;
    // Comes after the registrations, because making Ask needs the makers for it and for the print
    // steps in its replies.
    XiResourceImp reader(AskDefinition(), XiError(errors));
    MakeAction(ask, reader, XiResVariableContext(application->GetRootContext()));
    if (ask.IsEmpty() || errors->GetErrorCount() != 0) {
        std::printf("no action\n");
        return 1;
    }
    ask->Bind(XiResVariableContext(application->GetRootContext()));
    plat::SetTimer(nullptr, 0, 30000, GiveUp);
    plat::SetTimer(nullptr, 0, 200, AskTwice);
    const int code = app.Run();
    // Released by hand while the application and the action makers still exist; left to static
    // destruction, it would outlive both.
    ask.Reset();
    XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
    // Serves what closing the windows has queued before the application goes away.
    plat::PumpUntilIdle();
    delete application;
    ClearActionMakers();
    SetGroupActionCreator(nullptr);
    XiShutdown();
    XiFontReleaseEmpty();
    return code;
}
