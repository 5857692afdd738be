/*
 * Lets outside programs drive the application through a dispatch object, made by a registered
 * class factory or by the bus server. A client turns a member name into an id with GetIDsOfNames
 * and passes the id to Invoke, which checks the arguments, converts them and calls the typed
 * method; that one works on the application object or the main frame. Each object holds a lock on
 * the application for its whole life, so releasing the last one can end the process. The ids
 * follow the order of kMemberNames, which the bus description uses too.
 */
#include "host/automation.h"

#include <strings.h>

#include <chrono>
#include <string>

#include "host/app.h"
#include "platform/automation/bus_server.h"
#include "platform/window/window.h"
#include "runtime/app/application.h"
#include "xin/main_frame.h"

using namespace plat;

const CLSID kCorvelClassId = {0x6E1C2D3A, 0x5B0F, 0x4C7E, {0x9A, 0x41, 0x2F, 0x8D, 0x3C, 0x6B, 0x7A, 0x10}};

namespace {

constexpr const char* kProgId = "QN.Corvel";
constexpr const char* kBusService = "org.qncorvel.Corvel";
constexpr const char* kBusPath = "/QN/Corvel";
constexpr const char* kBusInterface = "org.qncorvel.Corvel";

// How long the object outlives its last bus client.
constexpr std::chrono::seconds kLingerAfterLastClient{10};

// The members in dispatch-id order.
constexpr const char* kMemberNames[] = {"bVisible", "StartCorvel", "ProcessCorvelScript"};

HWND FrameWindow() {
    XinFrameBase* frame = XinMainFrameGet();
    return frame ? frame->GetSafeHwnd() : nullptr;
}

// A text argument; a missing, empty or null one reads as absent.
bool TextArgument(const VARIANT& v, std::string& out, bool& present) {
    // The return value and present say different things: VT_EMPTY gives true with present false, a
    // text left out, while VT_I4 gives false, an argument of the wrong type.
    present = false;
    out.clear();
    switch (v.vt) {
    case VT_BSTR:
        present = true;
        out = Cp1252FromBstr(v.bstrVal);
        return true;
    case VT_BSTR | VT_BYREF:
        // A by-reference text without a target reads as left out.
        present = v.pbstrVal != nullptr;
        if (present)
            out = Cp1252FromBstr(*v.pbstrVal);
        return true;
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR: // an optional argument left out
        return true;
    default:
        return false;
    }
}

// Any number but 0 is true, and a by-reference value without a target is false. Unlike a text, a
// boolean cannot be left out: VT_EMPTY is refused.
bool BoolArgument(const VARIANT& v, bool& out) {
    switch (v.vt) {
    case VT_BOOL:
        out = v.boolVal != 0;
        return true;
    case VT_BOOL | VT_BYREF:
        out = v.pboolVal && *v.pboolVal != 0;
        return true;
    case VT_I2:
        out = v.iVal != 0;
        return true;
    case VT_I4:
        out = v.lVal != 0;
        return true;
    default:
        return false;
    }
}

void BoolResult(VARIANT* result, bool value) {
    if (!result)
        return;
    // Releases what the variant held before, so the caller must pass an initialised one.
    VariantClear(result);
    result->vt = VT_BOOL;
    // A variant's true is -1, all bits set, not 1.
    result->boolVal = value ? -1 : 0;
}

} // namespace

CQNCorvel::CQNCorvel() {
    // Taken here and given back in the destructor, so the lock count follows the number of living
    // objects.
    if (CVUROZAApp* app = XinHostApp())
        app->AutomationLock();
}

CQNCorvel::~CQNCorvel() {
    if (CVUROZAApp* app = XinHostApp())
        app->AutomationUnlock();
}

HRESULT CQNCorvel::QueryInterface(const IID& iid, void** out) {
    if (!out)
        return E_POINTER;
    // Both interfaces give the same pointer, as COM's identity rule asks of IUnknown. The
    // reference added here belongs to the caller.
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

uint32_t CQNCorvel::AddRef() {
    return ++references_;
}

uint32_t CQNCorvel::Release() {
    // The count is kept in a local because the object is gone after the delete. The delete also
    // gives up the application lock, which may post the end of the program.
    const uint32_t left = --references_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CQNCorvel::GetIDsOfNames(const IID&, const char16_t* const* names, uint32_t count, LCID,
                                 DISPID* ids) {
    if (!names || !ids)
        return E_POINTER;
    if (count == 0)
        return S_OK;
    HRESULT hr = S_OK;
    // Only the member's own name is known; parameter names are not.
    for (uint32_t i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    const std::string name =
        names[0] ? Cp1252FromUtf16(names[0], std::char_traits<char16_t>::length(names[0])) : "";
    // Ids count from 1 and the table from 0: "startcorvel" matches entry 1 in any case and gets id
    // 2. Reordering the table changes the ids that Invoke has to understand.
    for (DISPID id = 1; id <= 3; ++id)
        if (strcasecmp(name.c_str(), kMemberNames[id - 1]) == 0)
            ids[0] = id;
    // With parameter names in the request the call reports an unknown name, though ids[0] still
    // holds the member's id if it was found.
    if (ids[0] == DISPID_UNKNOWN || count > 1)
        hr = DISP_E_UNKNOWNNAME;
    return hr;
}

HRESULT CQNCorvel::Invoke(DISPID member, const IID&, LCID, uint16_t flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError) {
    // Null params count as no arguments. With four, arg(0) reads rgvarg[3] and arg(3) reads
    // rgvarg[0], so arg may be used only after the count has been checked.
    const uint32_t count = params ? params->cArgs : 0;
    // The arguments come last first.
    auto arg = [&](uint32_t position) -> const VARIANT& { return params->rgvarg[count - 1 - position]; };
    auto bad = [&](uint32_t position) {
        if (argumentError)
            *argumentError = position;
        return DISP_E_TYPEMISMATCH;
    };
    switch (member) {
    case kVisible:
        // Reading is tested first, so a call flagged as both method and property read still gets
        // the value.
        if (flags & DISPATCH_PROPERTYGET) {
            BoolResult(result, Visible());
            return S_OK;
        }
        if (flags & DISPATCH_PROPERTYPUT) {
            if (count != 1)
                return DISP_E_BADPARAMCOUNT;
            bool visible = false;
            if (!BoolArgument(params->rgvarg[0], visible))
                return bad(0);
            SetVisible(visible);
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    case kStartCorvel: {
        if (!(flags & DISPATCH_METHOD))
            return DISP_E_MEMBERNOTFOUND;
        // All four positions are required, but the two texts may be passed as empty or left-out
        // variants and then arrive as empty strings.
        if (count != 4)
            return DISP_E_BADPARAMCOUNT;
        std::string project, directory;
        bool present = false, start_flag = false, visible = false;
        if (!TextArgument(arg(0), project, present))
            return bad(0);
        if (!TextArgument(arg(1), directory, present))
            return bad(1);
        if (!BoolArgument(arg(2), start_flag))
            return bad(2);
        if (!BoolArgument(arg(3), visible))
            return bad(3);
        // A refused start is a normal answer: the call succeeds and the result is false.
        BoolResult(result, StartCorvel(project, directory, start_flag, visible));
        return S_OK;
    }
    case kProcessCorvelScript: {
        if (!(flags & DISPATCH_METHOD))
            return DISP_E_MEMBERNOTFOUND;
        if (count > 1)
            return DISP_E_BADPARAMCOUNT;
        std::string text;
        bool present = false;
        if (count == 1 && !TextArgument(arg(0), text, present))
            return bad(0);
        // A script text left out is passed on as null, which runs nothing and counts as success.
        const std::string failure = ProcessCorvelScript(present ? text.c_str() : nullptr);
        if (failure.empty())
            return S_OK;
        // The failure text reaches the client only through this record; the strings allocated here
        // become the caller's to free.
        if (exception) {
            ClearExcepInfo(exception);
            exception->bstrSource = SysAllocString(u"QN.Corvel");
            exception->bstrDescription = SysAllocString(Utf16From1252(failure).c_str());
            exception->scode = E_FAIL;
        }
        return DISP_E_EXCEPTION;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

bool CQNCorvel::Visible() {
    const HWND frame = FrameWindow();
    return frame && (GetWindowLong(frame, GWL_STYLE) & WS_VISIBLE) != 0;
}

void CQNCorvel::SetVisible(bool visible) {
    // Hiding before any start ends here, so it does not create a frame.
    if (visible == Visible())
        return;
    if (visible) {
        // Showing without a frame starts the program with no project, in the current folder. If
        // that is refused, user_control stays as it was.
        if (!FrameWindow() && !StartCorvel("", "", false, true))
            return;
        if (HWND frame = FrameWindow())
            ShowWindow(frame, SW_SHOWNORMAL);
        if (CVUROZAApp* app = XinHostApp())
            app->user_control = true;
    } else if (HWND frame = FrameWindow()) {
        // user_control is left alone: a frame once handed to the user keeps the process alive even
        // when hidden again.
        ShowWindow(frame, SW_HIDE);
    }
}

bool CQNCorvel::StartCorvel(const std::string& project, const std::string& directory, bool start_flag,
                            bool visible) {
    CVUROZAApp* app = XinHostApp();
    return app && app->AutomationStart(project, directory, start_flag, visible);
}

std::string CQNCorvel::ProcessCorvelScript(const char* text) {
    // Before the start there is no runtime application to run it.
    CVUROZAApp* app = XinHostApp();
    // An empty answer means no failure to report, so a call before the start looks to the client
    // like a script that ran.
    if (!text || !app || !app->Started())
        return std::string();
    XiCvApplication* runtime = XiCvApplication::Get();
    if (!runtime)
        return std::string();
    // The value of the text is not the client's; what went wrong is.
    XiString failure;
    (void)runtime->RunScriptText(XiString(text), &failure);
    return failure.c_str();
}

void RegisterCorvelAutomation() {
    AutomationClass cls;
    cls.progId = kProgId;
    cls.clsid = kCorvelClassId;
    // Each call makes a separate object with its own lock, but all of them drive the one
    // application.
    cls.factory = [](const std::u16string&, IUnknown** out) -> HRESULT {
        if (!out)
            return E_POINTER;
        *out = new CQNCorvel;
        return S_OK;
    };
    RegisterAutomationClass(cls);
}

bool ServeCorvelOnBus() {
    // The bus answers through the Qt event loop, which no window has made yet.
    StartWindowSystem();
    BusObject object;
    object.service = kBusService;
    object.path = kBusPath;
    object.interface = kBusInterface;
    // The argument types must agree with what Invoke accepts: four for the second member, one text
    // for the third.
    object.members = {
        {kMemberNames[0], true, {}, VT_BOOL},
        {kMemberNames[1], false, {VT_BSTR, VT_BSTR, VT_BOOL, VT_BOOL}, VT_BOOL},
        {kMemberNames[2], false, {VT_BSTR}, VT_EMPTY},
    };
    object.make = []() -> IDispatch* { return new CQNCorvel; };
    // A shell drives the object one call a connection: the object, and with
    // it the program, outlives a call long enough for the next one.
    object.linger = kLingerAfterLastClient;
    return BusServe(std::move(object));
}
