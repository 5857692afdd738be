// A window of three runtime fields over the record Rec of a table on a
// real X server: Rec.Level (a domain whose colour rule paints the
// background 0xFF8040 while Level >= 0), Rec.Name and Rec.Note. Prints the
// screen places "name <x> <y>" (the second field's middle) and "level <x>
// <y>" (a point of the first field's background right of its text), then
// "ready"; afterwards, whenever they change, "value <Rec.Name>" and "focus
// <id of the focus control>". Ends after 20 seconds.
#include <cstdio>
#include <string>

#include "core/defs/node_builder.h"
#include "core/expr/expr_identifier.h"
#include "db/core/access_row.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/core/row_group.h"
#include "platform/window/message_queue.h"
#include "runtime/controls/field_control.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "tests/runtime/controls/probe_support.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

using ctlprobe::Int;
XiHandle<XiCvWindowImp> gWindow;
XiDbRowGroup gGroup;

void Name(XiResNodeBuilder& b, XiResKeywordId id, const char* name) {
    b.AddProperty(id, kXiKindExpression);
    (void)b.SetExpression(XiExpr(new XiExprIdentifierImp(XiString(name))));
}

void Field(XiResNodeBuilder& b, int32_t id, const char* expression, int32_t top) {
    b.AddProperty(3122, kXiKindComposite);
    Int(b, 1050, id);
    Int(b, 1554, 12);
    Name(b, 3495, expression);
    Int(b, 1727, top);
    Int(b, 1728, 10);
    Int(b, 1729, top + 22);
    Int(b, 1730, 200);
    b.EndComposite(3122);
}

XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    Int(b, 1513, 20);
    Int(b, 1514, 20);
    Int(b, 1515, 200);
    Int(b, 1516, 320);
    ctlprobe::Text(b, 1572, "RT-Fields");
    Field(b, 11, "Rec.Level", 10);
    Field(b, 12, "Rec.Name", 50);
    Field(b, 13, "Rec.Note", 90);
    return b.Root();
}

// Items (Id, Level of the domain Level, Name, Note), a memory table; the
// domain's one rule paints the background while Level >= 0.
XiHandle<XiDbTableImp> Items() {
    auto level = XiMake<XiDbDomainImp>(XiString("Level"), kXiTypeLongInt, 0);
    auto rule = XiMake<XiDbDomainColorImp>();
    rule->SetExpression(0, XiExpr(new XiExprIdentifierImp(XiString("Level"))) >= XiExpr(XiValue(int32_t{0})));
    rule->SetExpression(2, XiExpr(XiValue(int32_t{0xFF8040})));
    level->AddColor(rule);
    auto table = XiMake<XiDbMemoryTableImp>(XiString("Items"), nullptr, false);
    (void)table->AddField(
        XiMake<XiDbFieldImp>(XiString("Id"), XiValueType(XiMake<XiDbDomainImp>(kXiTypeLongInt))), true);
    (void)table->AddField(XiMake<XiDbFieldImp>(XiString("Level"), XiValueType(level)), true);
    (void)table->AddField(
        XiMake<XiDbFieldImp>(XiString("Name"), XiValueType(XiMake<XiDbDomainImp>(kXiTypeVarString))), true);
    (void)table->AddField(
        XiMake<XiDbFieldImp>(XiString("Note"), XiValueType(XiMake<XiDbDomainImp>(kXiTypeVarString))), true);
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
    (void)table->AddKey(key);
    return table;
}

XiValue Column(const char* name) {
    return gGroup->AccessRowAt(0)->GetRow()->FindColumn(XiString(name))->GetValue();
}

// The control's rectangle on the screen.
XiRect OnScreen(const XiControlImp& control) {
    return ctlprobe::OnScreen(*gWindow, control);
}

XiControlImp* Control(int32_t id) {
    return ctlprobe::FindControl<XiControlImp>(*gWindow, id);
}

std::string lastValue, lastFocus;

void Watch(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    if (gWindow.IsEmpty() || gWindow->IsClosed())
        return;
    const XiValue name = Column("Name");
    ctlprobe::PrintWhenChanged(lastValue,
                               "value " + std::string(name->IsNull() ? "" : name.AsString().c_str()));
    ctlprobe::PrintWhenChanged(lastFocus, ctlprobe::FocusLine(*gWindow));
    std::fflush(stdout);
}

} // namespace

int main() {
    XinAppBase app("RT-Fields-Probe");
    ctlprobe::RuntimeProbe probe;
    if (!probe.Start("RT-Main", &ctlprobe::NoGroups))
        return 1;
    const XiHandle<XiErrorGroupImp>& errors = probe.Errors();
    XiHandle<XiDbTableImp> items = Items();
    gWindow = ctlprobe::ReadWindow(WindowDefinition(), errors, "Fields");
    gGroup = XiMake<XiDbRowGroupImp>(XiMake<XiDbAccessRowImp>(XiString("Rec"), *items));
    gWindow->GetContext()->PushRowScope(gGroup, XiDbView(), XiDbClient(), XiError(), XiResAction());
    gWindow->GetCvInterface().AnnounceWindowBuilt();
    XiValue(Column("Level")).AssignValue(XiValue(int32_t{5}));
    XiValue(Column("Name")).AssignValue(XiValue("old"));
    if (!ctlprobe::Show(*gWindow, errors))
        return 1;
    const XiRect name = OnScreen(*Control(12));
    std::printf("name %d %d\n", (name.left + name.right) / 2, (name.top + name.bottom) / 2);
    const XiRect level = OnScreen(*Control(11));
    std::printf("level %d %d\n", level.right - 12, (level.top + level.bottom) / 2);
    std::printf("ready\n");
    std::fflush(stdout);
    const int code = ctlprobe::Run(app, Watch, 20000, 0);
    gWindow.Reset();
    gGroup.Reset();
    probe.End();
    return code;
}
