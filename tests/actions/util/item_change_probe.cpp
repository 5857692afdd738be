// A numbered-item window on a real X server: the command field 20 (Cmd),
// the fields 11, 12 and 13 numbered 1, 2 and 3, and folder tabs 30 with
// the tabs 31 and 32. Enter in the window carries out the command typed
// into the command field. Prints "cmd <x> <y>" (the command field's
// middle), "tabs <y> <x0> <x1>" (a line through the tab row), then
// "ready"; afterwards, whenever they change, "focus <id>" and "tab <id of
// the selected tab>". Ends after 20 seconds.
#include <cstdio>
#include <string>

#include "actions/util/registration.h"
#include "core/defs/node_builder.h"
#include "core/expr/expr_identifier.h"
#include "platform/window/message_queue.h"
#include "runtime/controls/tab_control.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/key_handler.h"
#include "runtime/windows/window.h"
#include "script/model/action_factory.h"
#include "script/model/script_variable.h"
#include "tests/runtime/controls/probe_support.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

using ctlprobe::Int;
using ctlprobe::Text;
// Kept global because Watch, OnScreen and Control are not passed a window. main fills it once the
// probe has started and empties it before the probe ends.
XiHandle<XiCvWindowImp> gWindow;

// Leaves the new composite open, so properties added next land inside it. The caller must close it
// with EndComposite and the same id.
void Open(XiResNodeBuilder& b, XiResKeywordId id) {
    b.AddProperty(id, kXiKindComposite);
}

void Name(XiResNodeBuilder& b, XiResKeywordId id, const char* name) {
    b.AddProperty(id, kXiKindExpression);
    (void)b.SetExpression(XiExpr(new XiExprIdentifierImp(XiString(name))));
}

// Adds one field to the composite that is open. A number of 0 or less leaves property 1795 out
// altogether, which is how the command field 20 stays outside the numbering 1, 2, 3. The field is
// 22 high: a top of 50 gives 50 to 72.
void Field(XiResNodeBuilder& b, int32_t id, int32_t number, const char* expression, int32_t top) {
    Open(b, 3122);
    Int(b, 1050, id);
    Int(b, 1554, 12);
    Name(b, 3495, expression);
    if (number > 0)
        Int(b, 1795, number);
    Int(b, 1727, top);
    Int(b, 1728, 10);
    Int(b, 1729, top + 22);
    Int(b, 1730, 200);
    b.EndComposite(3122);
}

void Tab(XiResNodeBuilder& b, int32_t id, const char* text) {
    Open(b, 1769);
    Int(b, 1050, id);
    Text(b, 1065, text);
    b.EndComposite(1769);
}

// Builds the definition in memory, in nesting order: every Open has its EndComposite before the
// next sibling starts, otherwise the following fields or tabs would become children of the wrong
// node.
XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    Int(b, 1513, 20);
    Int(b, 1514, 20);
    Int(b, 1515, 330);
    Int(b, 1516, 420);
    Text(b, 1572, "RT-Items");
    Field(b, 20, 0, "Cmd", 10);
    Field(b, 11, 1, "A", 50);
    Field(b, 12, 2, "B", 90);
    Field(b, 13, 3, "C", 130);
    Open(b, 1770);
    Int(b, 1050, 30);
    Int(b, 1727, 170);
    Int(b, 1728, 10);
    Int(b, 1729, 290);
    Int(b, 1730, 390);
    Tab(b, 31, "First");
    Tab(b, 32, "Second");
    b.EndComposite(1770);
    // Enter, whatever the modifiers, runs the window's command.
    Open(b, kXiKwKeyHandler);
    Open(b, kXiKwKeyList);
    Int(b, kXiKwKeyCode, 13);
    Int(b, kXiKwKeyModifiers, kXiKwKeyAnyModifiers, kXiKindKeyword);
    b.EndComposite(kXiKwKeyList);
    // Left empty on purpose: Groups skips the composite it is given and supplies a CommandGroup
    // instead of reading statements from it.
    Open(b, kXiKwActions);
    b.EndComposite(kXiKwActions);
    b.EndComposite(kXiKwKeyHandler);
    return b.Root();
}

// The window's one action group: the item-change command over the command
// field 20 and the folder tabs 30.
class CommandGroup : public XiResActionImp {
    XI_TYPE_KIND(CommandGroup, XiResActionImp)

public:
    // Writes the statement 3711 with its two ids as a small property tree, then reads it back
    // through MakeAction. The statement therefore comes from the registered makers, so
    // RegisterUtilityActions must have run before the window is read.
    explicit CommandGroup(const XiResVariableContext& context) {
        XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Statement"), -1));
        Open(b, 3711);
        Int(b, 3170, 20);
        Int(b, 3713, 30);
        b.EndComposite(3711);
        // The reader starts at the root node "Statement", so it is advanced once before MakeAction
        // reads from it.
        XiResource reader = XiMake<XiResourceImp>(b.Root(), XiError(XiMake<XiErrorImp>()));
        (void)reader->NextInOrder();
        MakeAction(statement_, *reader, context);
        if (statement_.IsSet())
            statement_->Bind(context);
    }
    // Runs the statement with an answer of its own and prints "answer 1" or "answer 0" besides the
    // lines named at the top. The answer starts as false, so a statement that never sets it prints
    // 0. The caller's value is ignored, and the statement's status is handed on.
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue&) override {
        if (statement_.IsEmpty())
            return kXiExecuteGoOn;
        XiValue answer(false);
        const ExecuteStatus status = statement_->Execute(context, answer);
        std::printf("answer %d\n", answer.AsBoolean() ? 1 : 0);
        // Output to a pipe is buffered in blocks; without the flush a program reading it would get
        // the line late.
        std::fflush(stdout);
        return status;
    }
    // Gives an empty handle: this group cannot be copied.
    void Clone(XiHandle<XiResActionImp>& out) const override { out.Reset(); }

private:
    XiResAction statement_;
};

XiResActionImp* Groups(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context) {
    ctlprobe::SkipComposite(reader);
    return new CommandGroup(context);
}

// The control's rectangle on the screen.
XiRect OnScreen(const XiControlImp& control) {
    return ctlprobe::OnScreen(*gWindow, control);
}

XiControlImp* Control(int32_t id) {
    return ctlprobe::FindControl<XiControlImp>(*gWindow, id);
}

// The lines printed last. They outlive the calls of Watch, which compares against them to stay
// silent while nothing changes.
std::string lastFocus, lastTab;

// Called again and again while ctlprobe::Run is running. It returns early once the window is
// closed, as the lookups below need a live one. If the control 30 is not found, the tab line reads
// "tab -1".
void Watch(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    if (gWindow.IsEmpty() || gWindow->IsClosed())
        return;
    ctlprobe::PrintWhenChanged(lastFocus, ctlprobe::FocusLine(*gWindow));
    auto* tabs = static_cast<XiCvFolderTabsImp*>(Control(30));
    ctlprobe::PrintWhenChanged(lastTab, "tab " + std::to_string(tabs ? tabs->GetSelectedTabId() : -1));
    std::fflush(stdout);
}

} // namespace

// The order matters: the makers are registered before the window is read, the variables exist
// before it is shown, and the rectangles are taken only after it is on the screen.
int main() {
    XinAppBase app("RT-Items-Probe");
    ctlprobe::RuntimeProbe probe;
    if (!probe.Start("RT-Main", &Groups))
        return 1;
    ClearActionMakers();
    if (!RegisterUtilityActions())
        return 1;
    const XiHandle<XiErrorGroupImp>& errors = probe.Errors();
    gWindow = ctlprobe::ReadWindow(WindowDefinition(), errors, "Items");
    // The names are those the fields' expressions refer to, each variable starting as an empty
    // text.
    for (const char* name : {"Cmd", "A", "B", "C"})
        (void)gWindow->GetContext()->AddVariable(XiMake<XiResVariableImp>(XiString(name), XiValue("")),
                                                 false);
    if (!ctlprobe::Show(*gWindow, errors))
        return 1;
    const XiRect cmd = OnScreen(*Control(20));
    std::printf("cmd %d %d\n", (cmd.left + cmd.right) / 2, (cmd.top + cmd.bottom) / 2);
    // The line runs 10 below the top edge of the tabs, from 2 to 200 right of their left edge, so
    // it crosses the tab row and not the page beneath.
    const XiRect tabs = OnScreen(*Control(30));
    std::printf("tabs %d %d %d\n", tabs.top + 10, tabs.left + 2, tabs.left + 200);
    std::printf("ready\n");
    std::fflush(stdout);
    const int code = ctlprobe::Run(app, Watch, 20000, 0);
    // Released while the probe still runs, since the window holds the statement and its bindings.
    gWindow.Reset();
    ClearActionMakers();
    probe.End();
    return code;
}
