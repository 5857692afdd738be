/*
 * Creates a COM control inside an XI window and carries its events to the window's handler.
 * XinActiveXControlCreate builds the host window, the control and the window record in that order,
 * then has Attach connect the sinks and read the type data into tables. A fired event enters at
 * CDispatchEvents::Invoke, gets its name from the event table, has its arguments converted by
 * ArgOf and leaves through the core's dispatch. Property changes go through CPropertyNotifySink to
 * the same core. Teardown runs backwards: the sinks are disconnected while the control is still
 * alive, and then its reference is released.
 */
#include "xin/activex_control.h"

#include <cmath>
#include <cstring>

#include "platform/window/cursor.h"
#include "platform/window/window.h"
#include "xin/main_frame.h"
#include "xin/popup_frame.h"
#include "xin/window_classes.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

using namespace plat;

namespace {

// Standard dispatch ids of stock control events. Invoke acts on them by id, so they work even when
// the event table is missing.
constexpr DISPID kClick = -600, kDblClick = -601, kKeyDown = -602, kMouseDown = -605;
constexpr int16_t kTabKey = 9;

std::string Text(const std::u16string& wide) {
    return Cp1252FromUtf16(wide.data(), wide.size());
}

XinActiveXMember MemberOf(const TypeFunction& f) {
    XinActiveXMember m;
    m.member_id = f.memberId;
    m.member_name = f.names.empty() ? std::string() : Text(f.names[0]);
    // The count is the declared one even when fewer types are kept: 25 parameters give param_count
    // 25 with 20 entries in param_types. Bound a walk over the types by kTypesKept as well.
    m.param_count = static_cast<int16_t>(f.parameters.size());
    m.optional_count = f.optionalCount;
    for (size_t i = 0; i < f.parameters.size() && i < XinActiveXMember::kTypesKept; ++i)
        m.param_types[i] = f.parameters[i];
    return m;
}

// The implemented interface of the control's class: kind 1 the default
// source interface, else the default interface; null when there is none.
std::shared_ptr<const TypeInterface> InterfaceOf(IUnknown* control, int kind) {
    IProvideClassInfo* info = nullptr;
    if (control->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&info)) != S_OK || !info)
        return nullptr;
    std::shared_ptr<const TypeDescription> description;
    const HRESULT hr = info->GetClassInfo(description);
    // The description is held by its own shared pointer, so the provider can go before the
    // description is read.
    info->Release();
    if (hr != S_OK || !description)
        return nullptr;
    for (const TypeImplemented& impl : description->implemented) {
        // The source test masks the flags, so further bits do no harm, while the other test wants
        // the default flag alone. With default 1, source 2 and restricted 4, flags 7 match kind 1,
        // but flags 5 do not match kind 2.
        const bool match = kind == 1 ? (impl.flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) ==
                                           (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)
                                     : impl.flags == IMPLTYPEFLAG_FDEFAULT;
        if (match)
            return impl.interface;
    }
    return nullptr;
}

// The point comes back counted, and the caller must release it. Null covers both a control without
// connection points and one that has none for this interface.
IConnectionPoint* PointOf(IUnknown* control, const IID& iid) {
    IConnectionPointContainer* container = nullptr;
    if (control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)) !=
            S_OK ||
        !container)
        return nullptr;
    IConnectionPoint* point = nullptr;
    if (container->FindConnectionPoint(iid, &point) != S_OK)
        point = nullptr;
    container->Release();
    return point;
}

// The argument as the XI side takes it; strings go into texts (kept by the caller).
XinActiveXArg ArgOf(const VARIANT& v, std::string* text) {
    XinActiveXArg a{};
    switch (v.vt) {
    case VT_I2:
        a.kind = 2, a.short_value = v.iVal;
        break;
    case VT_I1:
        // The sign survives the widening: -1 stays -1. The unsigned byte below keeps its value
        // too, so 200 stays 200.
        a.kind = 2, a.short_value = v.cVal;
        break;
    case VT_UI1:
        a.kind = 2, a.short_value = v.bVal;
        break;
    case VT_I4:
    case VT_INT:
        a.kind = 3, a.long_value = v.lVal;
        break;
    case VT_UI4:
    case VT_UINT:
        // Values above the signed range keep their bits and turn negative: 4294967295 arrives as
        // -1.
        a.kind = 3, a.long_value = static_cast<int32_t>(v.ulVal);
        break;
    case VT_R4:
        a.kind = 4, a.float_value = v.fltVal;
        break;
    case VT_R8:
        a.kind = 5, a.double_value = v.dblVal;
        break;
    case VT_BSTR:
        // The string pointer is left null here. The caller sets it once the text is in its final
        // place.
        a.kind = 1;
        *text = Cp1252FromBstr(v.bstrVal);
        break;
    case VT_DATE:
        // The time of day is cut off towards zero: 45000.75 becomes 45000.
        a.kind = 8, a.long_value = static_cast<int32_t>(std::trunc(v.date));
        break;
    case VT_DISPATCH:
        // The object pointer is handed on without a reference of its own, so it is good for the
        // length of the event.
        a.kind = 12, a.object = v.pdispVal;
        break;
    case VT_BOOL:
        a.kind = 6, a.bool_value = v.boolVal;
        break;
    default:
        // By-reference values, such as the key code tested in Invoke, land here too: the handler
        // sees the kind and no value.
        a.kind = 14;
        break;
    }
    return a;
}

} // namespace

// ---- tables

const XinActiveXMember* XinActiveXEventTable::Find(int32_t id, const char* const** list) const {
    // lists runs parallel to entries, so one index serves both. The list handed out starts past
    // the event's name, at the first parameter name. On a miss *list is left as it was.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].member_id == id) {
            if (list)
                *list = lists[i].data() + 1;
            return &entries[i];
        }
    }
    return nullptr;
}

std::unique_ptr<XinActiveXEventTable> XinActiveXEventTableBuild(const TypeInterface& source) {
    auto table = std::make_unique<XinActiveXEventTable>();
    for (const TypeFunction& f : source.functions) {
        table->entries.push_back(MemberOf(f));
        // For an event Move(x, y) the names become "Move", "y", "x", because dispatch arguments
        // arrive last first. f.names[0] is the function itself, so parameter p has its name at
        // index p.
        std::vector<std::string> names{table->entries.back().member_name};
        // Every parameter has a place; one the type data leaves unnamed is "".
        for (size_t p = f.parameters.size(); p > 0; --p)
            names.push_back(p < f.names.size() ? Text(f.names[p]) : std::string());
        table->names.push_back(std::move(names));
    }
    // A second pass takes the pointers once all names are in place. The strings must not be
    // changed or moved after this, or the lists would point at dead text.
    for (const std::vector<std::string>& names : table->names) {
        std::vector<const char*> list;
        for (const std::string& n : names)
            list.push_back(n.c_str());
        list.push_back(nullptr);
        table->lists.push_back(std::move(list));
    }
    return table;
}

std::unique_ptr<XinActiveXMethodTable> XinActiveXMethodTableBuild(const TypeInterface& source) {
    auto table = std::make_unique<XinActiveXMethodTable>();
    for (const TypeFunction& f : source.functions)
        table->entries.push_back(MemberOf(f));
    return table;
}

// Properties come from the interface's variables, whereas the method table is built from its
// functions.
std::unique_ptr<XinActiveXPropertyTable> XinActiveXPropertyTableBuild(const TypeInterface& source) {
    auto table = std::make_unique<XinActiveXPropertyTable>();
    for (const TypeVariable& v : source.variables)
        table->entries.push_back(XinActiveXProperty{v.memberId, Text(v.name), v.type});
    return table;
}

// ---- raising event 32

int XinActiveXEventRaise(XinWCore* core, const char* name, const DISPPARAMS* params,
                         const char* const* names) {
    if (!core || !core->record || !core->record->handler)
        return 0;
    const uint32_t count = params ? params->cArgs : 0;
    // Sized in full before the loop, because args keeps pointers into these strings and a growing
    // vector could move them.
    std::vector<std::string> texts(count);
    std::vector<XinActiveXArg> args(count);
    for (uint32_t i = 0; i < count; ++i) {
        args[i] = ArgOf(params->rgvarg[i], &texts[i]);
        args[i].name = names ? names[i] : nullptr;
        if (args[i].kind == 1)
            args[i].string = texts[i].c_str();
        // The null must stop the lookup for good: with names "y", null and three arguments,
        // reading names[2] would run past the end of the list.
        if (names && !names[i])
            names = nullptr; // fewer names than arguments: the rest go without
    }
    XinEvent event = XinEventMake(XinEventActiveX);
    event.v.activex.name = name ? name : "";
    event.v.activex.count = count;
    // The arguments and their texts live in this call's locals. A handler that wants them after
    // the dispatch has to copy them.
    event.v.activex.args = args.empty() ? nullptr : args.data();
    core->XinWindowEventDispatch(&event);
    return 1;
}

// ---- the event sink

HRESULT CDispatchEvents::QueryInterface(const IID& iid, void** out) {
    return Answer(iid == IID_IUnknown || iid == IID_IDispatch || (owner_ && iid == owner_->event_iid), out);
}

// Events come in by member id, so no name is looked up. The first id is still given a defined
// value for a caller that ignores the result.
HRESULT CDispatchEvents::GetIDsOfNames(const IID&, const char16_t* const*, uint32_t, LCID, DISPID* ids) {
    if (ids)
        ids[0] = 0;
    return E_NOTIMPL;
}

HRESULT CDispatchEvents::Invoke(DISPID member, const IID& iid, LCID, uint16_t flags, DISPPARAMS* params,
                                VARIANT* result, EXCEPINFO*, uint32_t*) {
    if (!(iid == IID_NULL))
        return E_INVALIDARG;
    VARIANT local;
    // An event returns no value, so a result the caller passed in goes back empty.
    VariantInit(result ? result : &local);
    if (!(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    CWnd* parent = owner_->GetParent();
    if (member == kKeyDown && params && params->cArgs >= 2) {
        // Arguments are stored last first, so with two of them index 1 is the first declared one,
        // the key code.
        const VARIANT& key = params->rgvarg[1];
        if (key.vt == (VT_BYREF | VT_I2) && key.piVal && *key.piVal == kTabKey) {
            // Tab belongs to the parent's keyboard handling: it is passed up as a key message and
            // does not become event 32.
            if (parent)
                parent->SendMessage(WM_KEYDOWN, static_cast<WPARAM>(kTabKey), 0);
            return S_OK;
        }
    }
    // A press inside the control moves the XI focus to this host and clears the parent's flag, so
    // that both do not claim it. Unlike Tab, the event still goes on to the handler below.
    if (member == kClick || member == kDblClick || member == kMouseDown) {
        owner_->GetCore()->XinWCoreOnSetFocus();
        const bool xi_parent =
            parent && (parent == XinMainFrameGet() || dynamic_cast<CChildFrame*>(parent) ||
                       dynamic_cast<CChildPopup*>(parent) || dynamic_cast<CDockClient*>(parent) ||
                       dynamic_cast<CDockView*>(parent) || dynamic_cast<CChildWnd*>(parent));
        // The cast result is used unchecked. A window class added to the test above must therefore
        // derive from XinWCoreOwner.
        if (xi_parent)
            dynamic_cast<XinWCoreOwner*>(parent)->GetCore()->has_focus = false;
    }
    const char* const* names = nullptr;
    // The table may be null, as the sinks are connected before it is built and a control may have
    // no source interface. Such an event, or one with an unknown id, is raised with an empty name
    // and no parameter names.
    const XinActiveXMember* entry = owner_->event_table ? owner_->event_table->Find(member, &names) : nullptr;
    XinActiveXEventRaise(owner_->GetCore(), entry ? entry->member_name.c_str() : "", params,
                         entry ? names : nullptr);
    return S_OK;
}

// ---- the property sink

HRESULT CPropertyNotifySink::QueryInterface(const IID& iid, void** out) {
    return Answer(iid == IID_IUnknown || iid == IID_IPropertyNotifySink, out);
}

// Properties are searched before methods, so a property wins if an id is in both. Either table may
// be null, and an id found in neither gives an empty name.
std::string CPropertyNotifySink::NameOf(DISPID member) const {
    if (owner_->property_table)
        for (const XinActiveXProperty& p : owner_->property_table->entries)
            if (p.member_id == member)
                return p.member_name;
    if (owner_->method_table)
        for (const XinActiveXMember& m : owner_->method_table->entries)
            if (m.member_id == member)
                return m.member_name;
    return {};
}

HRESULT CPropertyNotifySink::OnChanged(DISPID member) {
    // The name is a temporary that ends with this statement, so its pointer must not be kept
    // beyond the call.
    owner_->GetCore()->XinWCorePropertyNotify(member, NameOf(member).c_str(), false);
    return S_OK;
}

HRESULT CPropertyNotifySink::OnRequestEdit(DISPID member) {
    // S_FALSE tells the control that the edit is refused.
    return owner_->GetCore()->XinWCorePropertyNotify(member, NameOf(member).c_str(), true) ? S_OK : S_FALSE;
}

// ---- the host

CXinActiveXCtrl::~CXinActiveXCtrl() {
    // Must come before the release: taking back the sinks calls into the control, and the control
    // pointer holds no reference of its own.
    Detach();
    if (site_reference)
        site_reference->Release();
}

bool CXinActiveXCtrl::Attach(IUnknown* unknown) {
    control = unknown;
    if (!control)
        return false;
    // The type data names no interface ids: the source interface is reached as a dispatch interface.
    std::shared_ptr<const TypeInterface> source = InterfaceOf(control, 1);
    event_iid = source ? IID_IDispatch : IID{};
    event_sink = new CDispatchEvents(this);
    property_sink = new CPropertyNotifySink(this);
    // Leaving here also skips the tables, so later name lookups have to cope with all three being
    // null.
    if (!SinksConnect())
        return true; // the control works without events
    if (source) {
        event_table = XinActiveXEventTableBuild(*source);
        if (!event_table) {
            SinksDisconnect();
            return false;
        }
    }
    if (std::shared_ptr<const TypeInterface> main = InterfaceOf(control, 2)) {
        property_table = XinActiveXPropertyTableBuild(*main);
        method_table = XinActiveXMethodTableBuild(*main);
    }
    return true;
}

bool CXinActiveXCtrl::SinksConnect() {
    bool any = false;
    for (bool events : {true, false}) {
        IConnectionPoint* point = PointOf(control, events ? event_iid : IID_IPropertyNotifySink);
        if (!point)
            continue;
        IUnknown* sink = events ? static_cast<IUnknown*>(event_sink) : static_cast<IUnknown*>(property_sink);
        uint32_t& cookie = events ? event_cookie : property_cookie;
        // Advise stands first in the expression on purpose: with the operands swapped, a connected
        // event sink would keep the property sink from being advised. A successful Advise also
        // gives the sink its first reference.
        any = point->Advise(sink, &cookie) == S_OK || any;
        point->Release();
    }
    return any;
}

void CXinActiveXCtrl::SinksDisconnect() {
    auto drop = [this](IUnknown* sink, uint32_t& cookie, const IID& iid) {
        // A sink already dropped is null, which lets Detach run more than once.
        if (!sink)
            return;
        if (cookie != 0 && control) {
            if (IConnectionPoint* point = PointOf(control, iid)) {
                if (point->Unadvise(cookie) == S_OK)
                    cookie = 0; // the point let go of its reference: the sink ended with it
                point->Release();
                // Returns without touching the sink, since Unadvise may have released its last
                // reference and deleted it.
                return;
            }
        }
        // Not advised, or no point to take it back: a reference of our own ends it unless the
        // control still holds one.
        sink->AddRef();
        sink->Release();
    };
    drop(event_sink, event_cookie, event_iid);
    drop(property_sink, property_cookie, IID_IPropertyNotifySink);
    event_sink = nullptr;
    property_sink = nullptr;
}

void CXinActiveXCtrl::Detach() {
    // Needs the control pointer to find the connection points, so the pointer is cleared last.
    SinksDisconnect();
    event_table.reset();
    property_table.reset();
    method_table.reset();
    control = nullptr;
}

bool CXinActiveXCtrl::AmbientPropertyGet(DISPID id, VARIANT* v) const {
    switch (id) {
    case kAppearance:
        v->vt = VT_I2, v->iVal = 1;
        return true;
    case kSupportsMnemonics:
        v->vt = VT_BOOL, v->boolVal = 1;
        return true;
    case kShowHatching:
    case kShowGrabHandles:
    case kUiDead:
        // These three are the reverse of kUserMode: user_mode 0 turns them on and kUserMode off.
        v->vt = VT_BOOL, v->boolVal = user_mode == 0 ? 1 : 0;
        return true;
    case kUserMode:
        v->vt = VT_BOOL, v->boolVal = user_mode ? 1 : 0;
        return true;
    case kLocaleId:
        v->vt = VT_I4, v->lVal = static_cast<int32_t>(locale);
        return true;
    case kForeColor:
    case kBackColor:
        if (!ambients_given)
            return false;
        // The cast keeps the bits: a system colour such as 0x80000008 has the top bit set and
        // reads as negative in lVal.
        v->vt = VT_I4, v->lVal = static_cast<int32_t>(id == kForeColor ? fore_color : back_color);
        return true;
    default:
        return false; // the font too: no ambient font is made while nothing gives the ambients
    }
}

IDispatch* CXinActiveXCtrl::DispatchGet() const {
    IDispatch* dispatch = nullptr;
    if (!control || control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)) != S_OK)
        return nullptr;
    return dispatch;
}

// The result points into the event table, so it is valid until Detach drops the table.
const char* const* CXinActiveXCtrl::EventParamNamesGet(const char* name) const {
    if (!event_table || !name)
        return nullptr;
    for (size_t i = 0; i < event_table->entries.size(); ++i)
        if (event_table->entries[i].member_name == name)
            return event_table->lists[i].data() + 1;
    return nullptr;
}

// ---- the creator

uint32_t XinActiveXControlCreate(XinWindow** out, XinWindowDef* def) {
    *out = nullptr;
    if (!def)
        return 0;
    auto* host = new CXinActiveXCtrl;
    // While it is made, the windows' ambient answers come from this host.
    activex_host = host;
    // Each failure after this point must leave through here, so that activex_host is cleared and
    // the host deleted exactly once. The host must not be used after the call.
    auto fail = [host]() -> uint32_t {
        activex_host = nullptr;
        if (host->GetSafeHwnd())
            host->DestroyWindow(); // deletes the host
        else
            delete host;
        return 0;
    };
    host->user_mode = def->design_mode == 0 ? 1 : 0;
    CWnd* parent = def->parent ? def->parent->native : nullptr;
    // A child of the main frame goes into the MDI client window, if there is one.
    if (parent && parent == XinMainFrameGet() && XinMdiClientGet())
        parent = XinMdiClientGet();
    CLSID clsid;
    // A null title is accepted and becomes an empty window text below, while a title given as ""
    // is refused.
    if (!parent || !def->prog_id || (def->title && !*def->title) || !def->rect ||
        CLSIDFromProgID(Utf16From1252(def->prog_id).c_str(), &clsid) != S_OK)
        return fail();
    host->class_text = def->prog_id;
    MULTI_QI made{&IID_IUnknown, nullptr, S_OK};
    const XiRect& r = *def->rect;
    constexpr DWORD kStyle = 0x10810000 | WS_CHILD; // visible, bordered, a tab stop
    if (!host->CreateEx(0, nullptr, def->title ? def->title : "", kStyle,
                        RECT{r.left, r.top, r.right, r.bottom}, parent, def->id) ||
        CoCreateInstanceEx(clsid, nullptr, 1, nullptr, 1, &made) != S_OK || !made.itf)
        return fail();
    // The host takes over the reference from creation. Later failures release it through the
    // host's destructor.
    host->site_reference = made.itf;
    XinWindow* record = XinWindowRecordNew(host, XinKindActiveX);
    if (!record)
        return fail();
    XinWCore* core = host->GetCore();
    // The record and its handler are set up before Attach, because the control may fire as soon as
    // a sink is connected and an event without them is dropped.
    core->XinWCoreAttach(record, 0, true, 0, false);
    record->back_color = def->back_color;
    XinWindowSignatureSet(record, kXinWindowSignature);
    record->handler = def->handler;
    record->uses_frame_menu = 1;
    record->cursor = LoadCursor(nullptr, reinterpret_cast<const char*>(IDC_ARROW));
    if (!host->Attach(made.itf)) {
        // Cleared before the record is deleted, so that destroying the window in fail does not
        // find a dead record through the core.
        core->record = nullptr;
        XinWindowRecordDelete(record);
        return fail();
    }
    // Keeps the low 16 bits as a signed number: id 70000 becomes 4464, and 40000 becomes -25536.
    record->control_id = static_cast<int16_t>(def->id & 0xFFFF);
    record->app_data = def->app_data;
    host->SetFocus();
    // The flag is up just while the core starts, and the record joins its parent after that.
    record->creating = 1;
    core->XinWCoreStart();
    record->creating = 0;
    XinWindowAttach(def->parent, record);
    activex_host = nullptr;
    *out = record;
    return 1;
}

// Makes a control with no window to ask its size and releases it again. Every failure leaves
// *width and *height untouched.
int32_t XinActiveXExtentGet(const char* text, int32_t* width, int32_t* height) {
    if (!text || !width || !height)
        return 0;
    CLSID clsid;
    // The opening brace alone decides how the text is read: a malformed class id is not tried
    // again as a ProgID.
    const bool known = text[0] == '{' ? GuidFromString(text, clsid)
                                      : CLSIDFromProgID(Utf16From1252(text).c_str(), &clsid) == S_OK;
    if (!known)
        return 0;
    constexpr uint32_t kAnyServer = 0x15; // in-process, local or remote
    MULTI_QI made{&IID_IUnknown, nullptr, S_OK};
    if (CoCreateInstanceEx(clsid, nullptr, kAnyServer, nullptr, 1, &made) != S_OK || !made.itf)
        return 0;
    void* asked = nullptr;
    SIZEL size;
    bool sized = false;
    if (made.itf->QueryInterface(IID_IOleObject, &asked) == S_OK && asked) {
        auto* ole = static_cast<IOleObject*>(asked);
        // The extent is in hundredths of a millimetre, so 2540 is one inch. It is copied out
        // before the references go, and both are released whether or not the control gave a size.
        sized = ole->GetExtent(DVASPECT_CONTENT, &size) == S_OK;
        ole->Release();
    }
    made.itf->Release();
    if (!sized)
        return 0;
    *width = size.cx;
    *height = size.cy;
    return 1;
}
