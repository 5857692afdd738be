/*
 * Runs script statements that act on native windows through XIN calls, and derives one identifier
 * from the system's machine id. The constructors take the properties from the reader, Bind ties
 * the rectangle expressions to a context, and Execute evaluates or fills them at run time. Both
 * rectangle statements pick their window through StatementWindow, while the two statements for all
 * windows walk the window list and ignore the context. Every Execute answers kXiExecuteGoOn, so a
 * missing window or a failed call does not show in the status.
 */
#include "actions/util/window_focus_actions.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "actions/util/action_reading.h"
#include "core/values/value_type.h"
#include "platform/os/crypto_calls.h"
#include "runtime/app/context.h"
#include "runtime/windows/interface.h"
#include "xi/classes/window.h"
#include "xi/lib/interface.h"
#include "xi/lib/preferences.h"
#include "xin/event.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/system_services.h"
#include "xin/window_ops.h"

namespace {

// The Get and Set statements share these ids: in Get they name the variables to fill, in Set the
// values to apply.
constexpr XiResKeywordId kKwTop = 1513;
constexpr XiResKeywordId kKwLeft = 1514;
constexpr XiResKeywordId kKwBottom = 1515;
constexpr XiResKeywordId kKwRight = 1516;

constexpr uint16_t kKeyEnter = 13;

// The message the machine identifier is made from. It is not a secret: it
// only keeps this application's identifier apart from what other programs
// derive from the same system id.
constexpr char kMachineIdApplicationKey[] = "qncorvel machine identifier 1";

// The native window of the interface that runs the statement; the main
// frame's when it has none (yet).
XinWindow* StatementWindow(const XiResVariableContext& context) {
    // The answer can still be null when there is no main frame either, so both callers test it.
    const XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    XinWindow* window = interface ? interface->GetWindowHandle() : nullptr;
    return window ? window : XinWindowMainFrameGet();
}

} // namespace

// --- WindowRectangleGet, WindowRectangleSet --------------------------------------------

XiCvActionWindowRectangleGetImp::XiCvActionWindowRectangleGetImp(XiResourceImp& reader) {
    IncRef(); // a handle taken and dropped while reading must not free the statement
    UtilReadProperties(reader,
                       {{kKwTop, &top_}, {kKwLeft, &left_}, {kKwBottom, &bottom_}, {kKwRight, &right_}});
    DecRef();
}

void XiCvActionWindowRectangleGetImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&top_, &bottom_, &left_, &right_});
}

// The rectangle is complete before the first store, so when there is no window or the read fails,
// the variables keep their old values.
ExecuteStatus XiCvActionWindowRectangleGetImp::Execute(const XiResVariableContext& context, const XiValue&) {
    XinWindow* window = StatementWindow(context);
    if (!window)
        return kXiExecuteGoOn;
    XinRect rect{};
    if (!XinWindowClientRectGet(window, &rect))
        return kXiExecuteGoOn;
    // The client rectangle is moved from the window's coordinates to its frame's. With the
    // window's client area at left 40, top 30 in the frame, a rectangle of 0, 0, 200, 100 (left,
    // top, right, bottom) becomes 40, 30, 240, 130. A window that is its own top frame, or has
    // none, needs no translation.
    if (XinWindow* frame = XinWindowGetTopFrame(window); frame && frame != window)
        XinWindowRectTranslate(window, frame, &rect);
    UtilStoreOutput(top_, context, XiValue(rect.top));
    UtilStoreOutput(left_, context, XiValue(rect.left));
    UtilStoreOutput(bottom_, context, XiValue(rect.bottom));
    UtilStoreOutput(right_, context, XiValue(rect.right));
    return kXiExecuteGoOn;
}

XiCvActionWindowRectangleSetImp::XiCvActionWindowRectangleSetImp(XiResourceImp& reader) {
    IncRef();
    UtilReadProperties(reader,
                       {{kKwTop, &top_}, {kKwLeft, &left_}, {kKwBottom, &bottom_}, {kKwRight, &right_}});
    DecRef();
}

void XiCvActionWindowRectangleSetImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&top_, &bottom_, &left_, &right_});
}

ExecuteStatus XiCvActionWindowRectangleSetImp::Execute(const XiResVariableContext& context, const XiValue&) {
    // Tested before anything is evaluated, so an incomplete statement runs none of its
    // expressions.
    if (top_.IsEmpty() || left_.IsEmpty() || bottom_.IsEmpty() || right_.IsEmpty())
        return kXiExecuteGoOn;
    XinRect rect{};
    rect.top = XiArgumentLong(top_, context);
    rect.left = XiArgumentLong(left_, context);
    rect.bottom = XiArgumentLong(bottom_, context);
    rect.right = XiArgumentLong(right_, context);
    // The window is looked up only after the four values are evaluated; whatever the expressions
    // do happens even when there is no window to move.
    if (XinWindow* window = StatementWindow(context))
        XinWindowRectSet(window, &rect);
    return kXiExecuteGoOn;
}

// --- AllWindowsFocusUpdate, AllWindowsPendingChangesCheck --------------------------------

XiCvActionAllWindowsFocusUpdateImp::XiCvActionAllWindowsFocusUpdateImp(XiResourceImp& reader) {
    UtilReadNoArguments(reader);
}

// The answer of CanLeaveFocus is dropped, so a window that refuses does not end the walk and the
// ones after it still get their turn.
ExecuteStatus XiCvActionAllWindowsFocusUpdateImp::Execute(const XiResVariableContext&, const XiValue&) {
    XiHandle<XiWindowImp> window;
    // The handle is also the cursor: NextWindow goes on from the window it holds, so the loop body
    // must not reassign it.
    for (bool more = XiWindowImp::FirstWindow(window); more; more = XiWindowImp::NextWindow(window)) {
        const XiHandle<XiInterfaceImp> interface = window->GetInterface();
        if (interface.IsSet())
            (void)interface->CanLeaveFocus(); // only the taking over of pending input matters
    }
    return kXiExecuteGoOn;
}

XiCvActionAllWindowsPendingChangesCheckImp::XiCvActionAllWindowsPendingChangesCheckImp(
    XiResourceImp& reader) {
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionAllWindowsPendingChangesCheckImp::Execute(const XiResVariableContext&,
                                                                  const XiValue&) {
    XiHandle<XiWindowImp> window;
    // No test for unsaved changes is made in this loop; each runtime interface is asked, and the
    // decision is left to RunPendingChangesGroup.
    for (bool more = XiWindowImp::FirstWindow(window); more; more = XiWindowImp::NextWindow(window)) {
        const XiHandle<XiInterfaceImp> interface = window->GetInterface();
        // The kind test makes the cast below valid. Windows with no interface, or with another
        // kind of interface, are passed over.
        if (interface.IsSet() && interface->IsKindOf(XiCvInterfaceImp::StaticTypeId()))
            static_cast<XiCvInterfaceImp*>(interface.Get())->RunPendingChangesGroup();
    }
    return kXiExecuteGoOn;
}

// --- FocusNext --------------------------------------------------------------------------

XiCvActionFocusNextImp::XiCvActionFocusNextImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    UtilReadNoArguments(reader);
}

// Unlike the rectangle statements, this one does not fall back to the main frame: without a native
// window of its own no key is typed and the result is false.
ExecuteStatus XiCvActionFocusNextImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    bool moved = false;
    XiCvInterfaceImp* found = FindInterfaceOf(context.Get());
    // The raw pointer is used again after the event, so this handle must live until the end of the
    // method.
    const XiHandle<XiControlImp> interface(found); // the key may close the window
    XinWindow* window = found ? found->GetWindowHandle() : nullptr;
    if (window) {
        XinEvent event = XinEventMake(XinEventCharacter);
        // The preference is cut to its low 16 bits to fit the key field: 0x10009 would give key 9.
        event.v.key.key = found->GetEnterMovesFocus()
                              ? kKeyEnter
                              : static_cast<uint16_t>(xi_get_pref(kXiPrefNextFieldKey) & 0xFFFF);
        XiHandle<XiControlImp> before, after;
        // Must be read before the event is sent. Holding the control in a handle also keeps its
        // address from being reused, so comparing the two pointers later is meaningful even if the
        // event destroys it.
        found->GetFocusControl(before);
        xi_event(window, &event);
        found->GetFocusControl(after);
        // True also when the focus went from a control to none or the reverse; false when neither
        // reading found a control.
        moved = before.Get() != after.Get();
    }
    if (result.IsSet())
        XiSetResult(result, XiValue(moved));
    return kXiExecuteGoOn;
}

// --- MachineId --------------------------------------------------------------------------

XiString XiApplicationMachineId(const char* systemId) {
    // The pointer is tested before it is read, and the crypto library is loaded before any call
    // through its table. Each failure gives the empty text.
    if (!systemId || !*systemId || !plat::LoadCrypto())
        return XiString();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The system id is the HMAC key and the constant is the message, without its closing zero
    // byte. Changing either, or swapping them, would change the identifier on every machine.
    if (!plat::Crypto().HMAC(plat::Crypto().EVP_sha256(), systemId, static_cast<int>(std::strlen(systemId)),
                             reinterpret_cast<const unsigned char*>(kMachineIdApplicationKey),
                             sizeof(kMachineIdApplicationKey) - 1, digest, &length) ||
        length < 16)
        return XiString();
    // Braced GUID form: 8-4-4-4-12 hexadecimal digits.
    char text[39];
    char* out = text;
    *out++ = '{';
    for (int i = 0; i < 16; ++i) {
        // A dash goes before bytes 4, 6, 8 and 10, which splits the 16 bytes into groups of 4, 2,
        // 2, 2 and 6, twice as many digits each.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = '-';
        // Size 3 leaves room for two digits and the zero byte, which the next character written
        // replaces.
        std::snprintf(out, 3, "%02X", digest[i]);
        out += 2;
    }
    *out++ = '}';
    assert(out == text + sizeof text - 1); // braces, 32 digits and 4 dashes
    *out = '\0';
    return XiString(text);
}

XiCvActionMachineIDImp::XiCvActionMachineIDImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeVarString));
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionMachineIDImp::Execute(const XiResVariableContext&, const XiValue& result) {
    // The identifier is worked out only when the caller wants a result.
    if (result.IsSet())
        XiSetResult(result, XiValue(XiApplicationMachineId(XinMachineIdGet())));
    return kXiExecuteGoOn;
}

// --- Registration -----------------------------------------------------------------------

UTIL_REGISTER(XiCvActionWindowRectangleGetImp)
UTIL_REGISTER(XiCvActionWindowRectangleSetImp)
UTIL_REGISTER(XiCvActionAllWindowsFocusUpdateImp)
UTIL_REGISTER(XiCvActionAllWindowsPendingChangesCheckImp)
UTIL_REGISTER(XiCvActionFocusNextImp)
UTIL_REGISTER(XiCvActionMachineIDImp)
