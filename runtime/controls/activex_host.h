#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "runtime/controls/bound_control.h"
#include "xi/controls/activex_host.h"

class XiCvInterfaceImp;
class XiResScriptFunctionDefImp;

constexpr XiResKeywordId kXiTypeActiveX = 3696;
// Properties of an ActiveX host.
constexpr XiResKeywordId kXiKwComObjectVariable = 3698;
constexpr XiResKeywordId kXiKwPropertyChangeClause = 3700;
constexpr XiResKeywordId kXiKwPropertyChangeVariable = 3699;
constexpr XiResKeywordId kXiKwEventHandler = 3941;
// Messages of the handler check.
constexpr int32_t kXiMsgNoSuchEvent = 3259;   // a handler (%s) names no event of the control
constexpr int32_t kXiMsgNotAnArgument = 3260; // a handler's (%s) variable (%s) is no argument

// The scriptable host of an ActiveX control: a COM object variable (3698)
// that is connected to the hosted control's dispatch interface (and whose
// class, when it already holds a COM object, names the control to host),
// event handlers (3941, script functions called by the event's name, names
// compared exactly, the first of a name winning) and a property-change
// clause (3700: 3699 a variable that takes the changed property's dispatch
// id, 3294 actions run then).
//
// This platform has no component system: the native layer makes no hosting
// window unless a host is installed there (xin/activex_site.h; the tests
// install a fake one), so in a running application the control hosts
// nothing, its dispatch interface is null and no property or method call
// of the COM object succeeds; events and property changes reach it only
// through the native layer's event delivery. The handlers are checked
// against the hosted control's events at every refresh while a hosting
// window exists: a handler of no event reports 3259, a handler variable
// that is no argument of its event 3260 (both code 101); nothing is removed.
// A handler runs in its own scope (no fresh scope per call).
class XiCvActiveXImp : public XiResActiveXImp {
    XI_TYPE_KIND(XiCvActiveXImp, XiResActiveXImp)

public:
    XiCvActiveXImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvActiveXImp() override = default;

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    // The COM object's class, when the variable holds one, names the
    // control to host; then the hosting window is made.
    void AttachCObject(XiObj* object) override;
    void OnActiveXEvent(XiActiveXEvent& record) override { OnControlEvent(record); }
    void OnActiveXNotify(XiActiveXNotification& record) override { OnPropertyChanged(record.dispid); }

    // Runs the first handler of the event's name with the event's
    // arguments in its variables; object arguments are marked in use for the
    // call. Then the application processes its pending requests.
    void OnControlEvent(const XiActiveXEvent& record);
    // The variable takes the dispatch id, then the actions run.
    void OnPropertyChanged(int32_t dispatchId);

    void BindNames(const XiHandle<XiResVariableContextImp>& context);
    void Refresh() override;

    int32_t GetHandlerCount() const noexcept { return handlers_.GetCount(); }
    XiResScriptFunctionDefImp* GetHandler(int32_t index) const { return HandlerAt(index); }

private:
    bool ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface);
    void ReadPropertyChangeClause(XiResourceImp& node, XiCvInterfaceImp* interface);
    XiResScriptFunctionDefImp* HandlerAt(int32_t index) const;
    void CheckHandlers();

    XiCvInterfaceImp* interface_;     // the interface the definition was read for
    ActionExpression comObject_;      // 3698
    ActionExpression changeVariable_; // 3699 in 3700
    XiResAction changeActions_;       // 3294 in 3700
    XiHandleArray handlers_{10};      // XiResScriptFunctionDefImp, in definition order
};
using XiCvActiveXHookImp = XiCvKindHook<XiCvActiveXImp>; // its hook

// Registers the ActiveX host (3696).
void RegisterRuntimeActiveX();
