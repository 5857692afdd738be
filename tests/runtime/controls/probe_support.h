#pragma once

// What the Xvfb probes of the runtime share: a project without resources,
// definition builders, the start and end of a runtime application over the
// probe's main frame, window places on the screen, a table of numbered
// records, and a window read, shown and run until the probe quits or its
// time is up.

#include <cstdio>
#include <string>

#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/controls/registration.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "script/model/action_group.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/classes/window.h"
#include "xi/lib/lib_init.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace ctlprobe {

// A project whose resources are all missing: the probes build their windows
// from definitions of their own.
class EmptyProject : public XiResProjectImp {
public:
    explicit EmptyProject(const XiError& errors)
        : XiResProjectImp(XiString("/nowhere/probe"), errors, XiString(), XiString(), XiString(),
                          XiString()) {}
    void FindResource(XiResource& out, const XiString&, int32_t, const XiString&, const int32_t*,
                      uint8_t) override {
        out.Reset();
    }
};

inline void Int(XiResNodeBuilder& b, XiResKeywordId id, int32_t value,
                XiResPropertyKind kind = kXiKindInteger) {
    b.AddProperty(id, kind);
    (void)b.SetValue(XiValue(value));
}

inline void Text(XiResNodeBuilder& b, XiResKeywordId id, const char* text) {
    b.AddProperty(id, kXiKindString);
    (void)b.SetValue(XiValue(text));
}

inline void Expression(XiResNodeBuilder& b, XiResKeywordId id, const XiExpr& expression) {
    b.AddProperty(id, kXiKindExpression);
    (void)b.SetExpression(expression);
}

inline void Name(XiResNodeBuilder& b, XiResKeywordId id, const char* name) {
    b.AddProperty(id, kXiKindName);
    (void)b.SetValue(XiValue(name));
}

// An expression of one identifier ("Items.Id").
inline XiExpr Ident(const char* name) {
    return XiExpr(new XiExprIdentifierImp(XiString(name)));
}

// The head of a window definition: the window's top and left at 20, its
// bottom and right, and its title.
inline void WindowPlace(XiResNodeBuilder& b, int32_t bottom, int32_t right, const char* title) {
    Int(b, 1513, 20);
    Int(b, 1514, 20);
    Int(b, 1515, bottom);
    Int(b, 1516, right);
    Text(b, 1572, title);
}

// Opens a control of the type with its id and its rectangle (top, left,
// bottom, right) in the window.
inline void OpenControl(XiResNodeBuilder& b, XiResKeywordId type, int32_t id, const XiRect& place) {
    b.AddProperty(type, kXiKindComposite);
    Int(b, 1050, id);
    Int(b, 1727, place.top);
    Int(b, 1728, place.left);
    Int(b, 1729, place.bottom);
    Int(b, 1730, place.right);
}

// Reads past the composite the reader stands on (an action group the probe
// replaces with its own action).
inline void SkipComposite(XiResourceImp& reader) {
    if (reader.ExpectComposite())
        while (reader.NextInOrder()) {
        }
}

// The group creator of a probe whose windows run no action groups.
inline XiResActionImp* NoGroups(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    SkipComposite(reader);
    return nullptr;
}

// The runtime window read from the definition.
inline XiHandle<XiCvWindowImp> ReadWindow(const XiResNode& definition,
                                          const XiHandle<XiErrorGroupImp>& errors, const char* name) {
    XiResource reader = XiMake<XiResourceImp>(definition, XiError(errors));
    return XiMake<XiCvWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString(name), XiResAction(),
                                 XiResAction());
}

// The window's control of the id as the kind the probe drives; null when it
// has none of that kind.
template <typename T> T* FindControl(XiCvWindowImp& window, int32_t id) {
    XiHandle<XiControlImp> found;
    window.GetCvInterface().FindById(found, id);
    return dynamic_cast<T*>(found.Get());
}

// A point of the window's client area on the screen.
inline XiPoint OnScreen(const XiCvWindowImp& window, int32_t x, int32_t y) {
    XinRect client{};
    XinWindowClientRectGet(window.GetNativeWindow(), &client);
    XinWindowRectTranslate(window.GetNativeWindow(), XinWindowTaskGet(), &client);
    return XiPoint{y + client.top, x + client.left};
}

// A rectangle of the window's client area on the screen.
inline XiRect OnScreen(const XiCvWindowImp& window, const XiRect& r) {
    const XiPoint origin = OnScreen(window, 0, 0);
    return XiRect{r.top + origin.vertical, r.left + origin.horizontal, r.bottom + origin.vertical,
                  r.right + origin.horizontal};
}

// The control's rectangle on the screen.
inline XiRect OnScreen(const XiCvWindowImp& window, const XiControlImp& control) {
    XiRect r;
    control.GetRect(r);
    return OnScreen(window, r);
}

// Which columns a table of numbered records has besides its key Id.
enum class RecordText { kNone, kName };

// A memory table of the name with the key field Id (LongInt), and with
// RecordText::kName a field Name (VarString); holds the records 1 to count,
// each named "Row <Id>" where it has a name.
inline XiHandle<XiDbTableImp> NumberedTable(const char* name, int32_t count,
                                            RecordText text = RecordText::kNone) {
    auto table = XiMake<XiDbMemoryTableImp>(XiString(name), nullptr, false);
    (void)table->AddField(
        XiMake<XiDbFieldImp>(XiString("Id"), XiValueType(XiMake<XiDbDomainImp>(kXiTypeLongInt))), true);
    if (text == RecordText::kName)
        (void)table->AddField(
            XiMake<XiDbFieldImp>(XiString("Name"), XiValueType(XiMake<XiDbDomainImp>(kXiTypeVarString))),
            true);
    // A memory table keeps its rows in its keys' lists.
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
    (void)table->AddKey(key);
    for (int32_t id = 1; id <= count; ++id) {
        XiDbRow row(new XiDbRowImp(*table));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
        if (text == RecordText::kName)
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(("Row " + std::to_string(id)).c_str()));
        if (!table->InsertRecord(*row, false))
            std::printf("error record %d\n", id);
    }
    return table;
}

// Prints the line when it differs from the one last printed through last,
// so that a watch reports each change once.
inline void PrintWhenChanged(std::string& last, const std::string& line) {
    if (line == last)
        return;
    last = line;
    std::printf("%s\n", line.c_str());
}

// "focus <id>" of the window's focus control, -1 without one.
inline std::string FocusLine(XiCvWindowImp& window) {
    XiHandle<XiControlImp> focus;
    window.GetCvInterface().GetFocusControl(focus);
    return "focus " + std::to_string(focus.IsSet() ? focus->GetId() : -1);
}

// The code a probe quits with when its time is up.
inline int gGiveUpCode = 0;
inline void GiveUp(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    plat::PostQuitMessage(gGiveUpCode);
}

inline void PrintErrors(const XiHandle<XiErrorGroupImp>& errors) {
    for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
        std::printf("error %s\n", errors->GetErrorAt(i)->GetMessage().c_str());
}

// Shows the window, lets it settle and prints the errors that reading it
// reported. False after "not shown".
[[nodiscard]] inline bool Show(XiCvWindowImp& window, const XiHandle<XiErrorGroupImp>& errors) {
    if (!window.Show() || !window.GetNativeWindow()) {
        std::printf("not shown\n");
        return false;
    }
    plat::PumpUntilIdle();
    PrintErrors(errors);
    return true;
}

// Runs the probe's event loop over a shown window: the watch runs at once
// and every 100 ms, and after the time limit the loop ends with the give-up
// code. Answers the loop's code.
inline int Run(XinAppBase& app, plat::TIMERPROC watch, plat::UINT limitMs, int giveUpCode) {
    watch(nullptr, 0, 0, 0);
    plat::SetTimer(nullptr, 0, 100, watch);
    gGiveUpCode = giveUpCode;
    plat::SetTimer(nullptr, 0, limitMs, GiveUp);
    return app.Run();
}

// Show, then Run. Answers the loop's code, or 1 after "not shown".
inline int ShowAndRun(XinAppBase& app, XiCvWindowImp& window, const XiHandle<XiErrorGroupImp>& errors,
                      plat::TIMERPROC watch, plat::UINT limitMs, int giveUpCode) {
    if (!Show(window, errors))
        return 1;
    return Run(app, watch, limitMs, giveUpCode);
}

// The runtime application of a probe: the main frame of the title, the
// application with an empty project, the group creator and the runtime
// controls registered. End closes every window and shuts the library down.
class RuntimeProbe {
public:
    bool Start(const char* frameTitle,
               XiResActionImp* (*groups)(XiResourceImp&, const XiHandle<XiResVariableContextImp>&)) {
        frame_ = ProbeTaskStart(frameTitle);
        if (!frame_)
            return false;
        application_ = new XiCvApplication;
        errors_ = XiMake<XiErrorGroupImp>();
        application_->SetErrorHandler(errors_);
        application_->Projects().SetMainProject(XiMake<EmptyProject>(XiError(errors_)));
        SetGroupActionCreator(groups);
        RegisterRuntimeControlMakers();
        RegisterRuntimeControls();
        return true;
    }
    void End() {
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        delete application_;
        application_ = nullptr;
        SetGroupActionCreator(nullptr);
        plat::SetTestAnswerer({});
        XiShutdown();
        XiFontReleaseEmpty();
    }
    XinWindow* Frame() const { return frame_; }
    XiCvApplication* Application() const { return application_; }
    const XiHandle<XiErrorGroupImp>& Errors() const { return errors_; }

private:
    XinWindow* frame_ = nullptr;
    XiCvApplication* application_ = nullptr;
    XiHandle<XiErrorGroupImp> errors_;
};

// The window of a probe that drives one control: read from the definition,
// over a table put into the work database first where one is given.
struct ControlWindow {
    XiHandle<XiDbTableImp> table{}; // into the work database; none when empty
    XiResNode definition{};
    const char* windowName = "";
    int32_t controlId = 0;
    const char* missing = "no control"; // printed when the window has no such control
    plat::TIMERPROC watch = nullptr;    // what the loop runs every 100 ms
    plat::UINT limitMs = 20000;
    int giveUpCode = 0;
    void (*prepare)() = nullptr; // runs after the control is found, before the window is shown
};

// Reads the window into window and its control into control, shows it and
// runs the loop; afterwards both are cleared and the table is taken out of
// use again, so the probe can End. Answers the loop's code, or 1 after a
// line that says what failed.
template <typename Control>
int RunControlWindow(XinAppBase& app, RuntimeProbe& probe, ControlWindow setup,
                     XiHandle<XiCvWindowImp>& window, Control*& control) {
    XiDbDatabase work;
    if (setup.table.IsSet()) {
        probe.Application()->GetRootContext()->GetWorkDatabase(work);
        if (work.IsEmpty() || !work->AddTable(setup.table)) {
            std::printf("no work database\n");
            return 1;
        }
    }
    window = ReadWindow(setup.definition, probe.Errors(), setup.windowName);
    control = FindControl<Control>(*window, setup.controlId);
    int code = 1;
    if (!control) {
        std::printf("%s\n", setup.missing);
    } else {
        if (setup.prepare)
            setup.prepare();
        code = ShowAndRun(app, *window, probe.Errors(), setup.watch, setup.limitMs, setup.giveUpCode);
    }
    control = nullptr;
    window.Reset();
    setup.table.Reset();
    work.Reset();
    return code;
}

} // namespace ctlprobe
