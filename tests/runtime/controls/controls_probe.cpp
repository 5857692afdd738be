// A window of runtime controls on a real X server: folder tabs bound to
// the variable Tab (tab 11 value 1, tab 12 value 2 with actions), a slider
// whose number field is bound to N, an image of the binary variable Picture
// (solid green) and a rectangle filled by the variable Fill (0x3366CC).
// Prints the screen places "tab2 <x> <y>", "thumb <x> <y> <end-x>",
// "image <x> <y> <w> <h>", "rect <x> <y> <w> <h>", then "ready"; afterwards
// "actions saw <Tab>" when the second tab's actions run, and whenever they
// change "tab <selected id> <Tab> <second page shown>" and "slider <value>
// <field text> <N>". Ends after 20 seconds.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/blob.h"
#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/controls/registration.h"
#include "runtime/controls/slider_control.h"
#include "runtime/controls/tab_control.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "script/model/action_group.h"
#include "script/model/script_variable.h"
#include "tests/runtime/controls/probe_support.h"
#include "xi/base/font.h"
#include "xi/controls/progress_bar.h"
#include "xi/lib/lib_init.h"
#include "xin/controls/tab_control.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

constexpr XiResKeywordId kLabel = 9001; // the probe's own action text
XiHandle<XiCvWindowImp> gWindow;

// Prints the value of Tab when it runs: the second tab's actions.
class SawAction : public XiResActionImp {
    XI_TYPE_KIND(SawAction, XiResActionImp)

public:
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue&) override {
        XiHandle<XiVariableImp> tab;
        if (context.IsSet())
            context->LookupVariable(tab, XiString("Tab"));
        XiValue value;
        if (tab.IsSet())
            tab->GetValue(value);
        std::printf("actions saw %d\n", value.IsSet() ? value.AsLongInt() : -1);
        std::fflush(stdout);
        return kXiExecuteGoOn;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<SawAction>(); }
};

XiResActionImp* MakeSaw(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    ctlprobe::SkipComposite(reader);
    return new SawAction;
}

using ctlprobe::Int;
using ctlprobe::Text;

void Name(XiResNodeBuilder& b, XiResKeywordId id, const char* name) {
    b.AddProperty(id, kXiKindExpression);
    (void)b.SetExpression(XiExpr(new XiExprIdentifierImp(XiString(name))));
}
void Pixels(XiResNodeBuilder& b, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    Int(b, 1727, top);
    Int(b, 1728, left);
    Int(b, 1729, bottom);
    Int(b, 1730, right);
}
void Open(XiResNodeBuilder& b, XiResKeywordId id) {
    b.AddProperty(id, kXiKindComposite);
}

void Tab(XiResNodeBuilder& b, int32_t id, const char* text, int32_t value, bool actions) {
    Open(b, 1769);
    Int(b, 1050, id);
    Text(b, 1065, text);
    Int(b, 3599, value);
    if (!actions) {
        b.AddProperty(1616, kXiKindBoolean);
        (void)b.SetValue(XiValue(true));
    } else {
        Open(b, 3294);
        Text(b, kLabel, "saw");
        b.EndComposite(3294);
    }
    Open(b, 1885);
    Open(b, 3000);
    Int(b, 1050, id + 2);
    Text(b, 1065, text);
    b.EndComposite(3000);
    b.EndComposite(1885);
    b.EndComposite(1769);
}

XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    Int(b, 1513, 20);
    Int(b, 1514, 20);
    Int(b, 1515, 250);
    Int(b, 1516, 420);
    Text(b, 1572, "RT-Controls");
    Open(b, 1770);
    Int(b, 1050, 10);
    Pixels(b, 10, 10, 150, 250);
    Name(b, 3495, "Tab");
    Tab(b, 11, "One", 1, false);
    Tab(b, 12, "Two", 2, true);
    b.EndComposite(1770);
    Open(b, 3021);
    Int(b, 1050, 20);
    Open(b, 1604);
    Int(b, 1050, 21);
    Int(b, 1599, 0);
    Int(b, 1598, 100);
    Pixels(b, 170, 10, 188, 250);
    b.EndComposite(1604);
    Open(b, 3122);
    Int(b, 1050, 22);
    Int(b, 1554, 6);
    Int(b, 1555, 6);
    Name(b, 3495, "N");
    Pixels(b, 195, 10, 215, 80);
    b.EndComposite(3122);
    b.EndComposite(3021);
    Open(b, 3940);
    Int(b, 1050, 30);
    Name(b, 3495, "Picture");
    b.AddProperty(3029, kXiKindBoolean);
    (void)b.SetValue(XiValue(true));
    Pixels(b, 10, 270, 90, 370);
    b.EndComposite(3940);
    Open(b, 1629);
    Int(b, 1050, 40);
    Name(b, 1526, "Fill");
    Pixels(b, 100, 270, 150, 370);
    b.EndComposite(1629);
    return b.Root();
}

// A packed 8 x 8, 24-bit bitmap of one colour (blue, green, red).
XiHandle<XiBlobImp> SolidDib(uint8_t b, uint8_t g, uint8_t r) {
    std::vector<uint8_t> bytes(40 + 8 * 24, 0);
    const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    const auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
    put32(0, 40);
    put32(4, 8);
    put32(8, 8);
    put16(12, 1);
    put16(14, 24);
    put32(20, 8 * 24);
    for (size_t i = 0; i < 64; ++i) {
        bytes[40 + i * 3] = b;
        bytes[40 + i * 3 + 1] = g;
        bytes[40 + i * 3 + 2] = r;
    }
    return XiMake<XiBlobImp>(static_cast<uint32_t>(bytes.size()), bytes.data());
}

void AddVariable(const XiCvContext& context, const char* name, const XiValue& value) {
    (void)context->AddVariable(XiMake<XiResVariableImp>(XiString(name), value), false);
}

XiValue ValueOf(const char* name) {
    XiHandle<XiVariableImp> variable;
    gWindow->GetContext()->LookupVariable(variable, XiString(name));
    XiValue value;
    if (variable.IsSet())
        variable->GetValue(value);
    return value;
}

XiControlImp* Control(int32_t id) {
    return ctlprobe::FindControl<XiControlImp>(*gWindow, id);
}

// The control's rectangle on the screen.
XiRect OnScreen(const XiControlImp& control) {
    return ctlprobe::OnScreen(*gWindow, control);
}

std::string lastTab, lastSlider;

void Watch(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    if (gWindow.IsEmpty() || gWindow->IsClosed())
        return;
    auto* tabs = static_cast<XiCvFolderTabsImp*>(Control(10));
    auto* slider = static_cast<XiCvSliderImp*>(Control(20));
    XiControlImp* page = tabs->GetCvTab(1)->GetPage();
    char line[160];
    std::snprintf(line, sizeof line, "tab %d %d %d", tabs->GetSelectedTabId(), ValueOf("Tab").AsLongInt(),
                  page && page->IsShownItself() ? 1 : 0);
    ctlprobe::PrintWhenChanged(lastTab, line);
    std::snprintf(line, sizeof line, "slider %d %s %d", slider->GetValue(), slider->FieldText().c_str(),
                  ValueOf("N").AsLongInt());
    ctlprobe::PrintWhenChanged(lastSlider, line);
    std::fflush(stdout);
}

} // namespace

int main() {
    XinAppBase app("RT-Controls-Probe");
    ctlprobe::RuntimeProbe probe;
    if (!probe.Start("RT-Main", &MakeSaw))
        return 1;
    const XiHandle<XiErrorGroupImp>& errors = probe.Errors();

    XiResource reader = XiMake<XiResourceImp>(WindowDefinition(), XiError(errors));
    gWindow = XiMake<XiCvWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString("Controls"),
                                    XiResAction(), XiResAction());
    XiValue picture(XiMake<XiValueImp>(XiValueType(XiMake<XiValueTypeImp>(kXiTypeBinary))));
    picture->SetBlob(SolidDib(0x00, 0xFF, 0x00));
    AddVariable(gWindow->GetContext(), "Tab", XiValue(int32_t{0}));
    AddVariable(gWindow->GetContext(), "N", XiValue(int32_t{30}));
    AddVariable(gWindow->GetContext(), "Picture", picture);
    AddVariable(gWindow->GetContext(), "Fill", XiValue(int32_t{0x3366CC}));
    if (!gWindow->Show() || !gWindow->GetNativeWindow()) {
        std::printf("not shown\n");
        for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
            std::printf("error %s\n", errors->GetErrorAt(i)->GetMessage().c_str());
        return 1;
    }
    plat::PumpUntilIdle();
    ctlprobe::PrintErrors(errors);

    // The second tab's label on the screen.
    auto* tabs = static_cast<XiCvFolderTabsImp*>(Control(10));
    const XiRect strip = OnScreen(*tabs);
    plat::RECT item{};
    if (CXinTabControl* native = XinTabControlFind(XiControlWindow(*tabs), tabs->GetId()))
        native->GetItemRect(1, &item);
    std::printf("tab2 %d %d\n", strip.left + (item.left + item.right) / 2,
                strip.top + (item.top + item.bottom) / 2);
    // The slider's thumb at 30 of 0..100: arrows as wide as the bar is high.
    auto* slider = static_cast<XiCvSliderImp*>(Control(20));
    const XiRect bar = OnScreen(*slider->GetScrollBar());
    const int32_t height = bar.bottom - bar.top;
    const int32_t track = bar.right - bar.left - 2 * height;
    std::printf("thumb %d %d %d\n", bar.left + height + track * 30 / 110 + 4, (bar.top + bar.bottom) / 2,
                bar.right - height - 2);
    const XiRect image = OnScreen(*Control(30));
    std::printf("image %d %d %d %d\n", image.left, image.top, image.right - image.left,
                image.bottom - image.top);
    const XiRect rect = OnScreen(*Control(40));
    std::printf("rect %d %d %d %d\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    std::printf("ready\n");
    std::fflush(stdout);
    const int code = ctlprobe::Run(app, Watch, 20000, 0);
    gWindow.Reset();
    probe.End();
    return code;
}
