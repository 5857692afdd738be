#include "script/model/com_dispatcher.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/date_time.h"
#include "core/values/value_type.h"
#include "core/xin_services.h"
#include "script/model/com_class.h"

using namespace plat;

namespace {

bool IsByRef(VARTYPE t) {
    return (t & VT_BYREF) != 0;
}

VARTYPE Base(VARTYPE t) {
    return static_cast<VARTYPE>(t & ~VT_BYREF);
}

std::u16string Wide(const XiString& text) {
    return Utf16From1252(std::string(text.c_str()));
}

XiString FromBstr(BSTR text) {
    return XiString(Cp1252FromBstr(text).c_str());
}

void FreeSlot(VARIANT& slot) {
    if (IsByRef(slot.vt)) {
        if (Base(slot.vt) == VT_BSTR && slot.pbstrVal)
            SysFreeString(*slot.pbstrVal);
        std::free(slot.byref);
    } else if (slot.vt & VT_ARRAY) {
        SafeArrayDestroy(slot.parray);
    } else if (slot.vt == VT_BSTR) {
        SysFreeString(slot.bstrVal);
    }
    VariantInit(&slot);
}

} // namespace

XiCOMDispatcher& XiCOMDispatcher::Get() {
    static XiCOMDispatcher dispatcher;
    return dispatcher;
}

XiCOMDispatcher::~XiCOMDispatcher() {
    ClearArguments();
    // The result may hold an interface of a server that is already gone at
    // process exit; it is only forgotten. Its own texts and arrays are freed.
    if (result_.vt == VT_DISPATCH || result_.vt == VT_UNKNOWN)
        VariantInit(&result_);
    else
        VariantClear(&result_);
}

void XiCOMDispatcher::ClearArguments() {
    for (VARIANT& slot : slots_)
        FreeSlot(slot);
    slots_.clear();
    arguments_ = DISPPARAMS();
    added_ = 0;
}

bool XiCOMDispatcher::BeginCall(IDispatch*, uint16_t invokeKind, const XiString& member, int32_t count,
                                const XiHandle<XiResCOMObjectStructureImp>& typeInfo) {
    ClearArguments();
    member_ = member;
    invokeKind_ = invokeKind;
    room_ = count > 0 ? count : 0;
    slots_.assign(static_cast<size_t>(room_), VARIANT());
    callTypes_ = typeInfo;
    cursor_ = -1;
    return true;
}

bool XiCOMDispatcher::ExpectedArgumentType(VARTYPE& t) {
    if (callTypes_.IsSet()) {
        XiHandle<XiResCOMMethodImp> method;
        callTypes_->FindMethod(method, member_, invokeKind_);
        if (method.IsSet() && added_ < method->GetParameterCount()) {
            const VARTYPE stated = method->GetParameter(added_)->GetVariantType();
            if (stated != VT_VARIANT)
                t = stated;
        }
    }
    ++added_;
    return added_ <= room_;
}

VARIANT* XiCOMDispatcher::NextSlot() {
    assert(added_ >= 1 && added_ <= room_);
    return &slots_[static_cast<size_t>(room_ - added_)];
}

bool XiCOMDispatcher::Expect(VARTYPE preset, VARTYPE& expected) {
    expected = preset;
    return ExpectedArgumentType(expected);
}

bool XiCOMDispatcher::Store(VARTYPE tag, const void* value, size_t size) {
    VARIANT* slot = NextSlot();
    if (IsByRef(tag)) {
        void* cell = std::calloc(1, 8);
        if (!cell)
            return false;
        std::memcpy(cell, value, size);
        slot->byref = cell;
    } else {
        std::memcpy(&slot->llVal, value, size);
    }
    slot->vt = tag;
    return true;
}

bool XiCOMDispatcher::AddMissingArgument() {
    VARTYPE t;
    if (!Expect(VT_ERROR, t))
        return false;
    const SCODE code = DISP_E_PARAMNOTFOUND;
    return Store(VT_ERROR, &code, sizeof code);
}

bool XiCOMDispatcher::AddDispatchArgument(IDispatch* interface) {
    VARTYPE t;
    if (!Expect(VT_DISPATCH, t) || t != VT_DISPATCH)
        return false;
    return Store(VT_DISPATCH, &interface, sizeof interface);
}

bool XiCOMDispatcher::AddShortArgument(int16_t value) {
    VARTYPE t;
    if (!Expect(VT_I2, t))
        return false;
    if (Base(t) == VT_PTR)
        t = VT_I2 | VT_BYREF;
    if (Base(t) != VT_I2 && Base(t) != VT_UI2)
        return false;
    return Store(t, &value, sizeof value);
}

bool XiCOMDispatcher::AddLongArgument(int32_t value) {
    VARTYPE t;
    if (!Expect(VT_I4, t))
        return false;
    if (Base(t) == VT_PTR)
        t = VT_I4 | VT_BYREF;
    else if (Base(t) == VT_USERDEFINED) // an enumeration
        t = static_cast<VARTYPE>(VT_I4 | (t & VT_BYREF));
    const VARTYPE base = Base(t);
    if (base != VT_I4 && base != VT_UI4 && base != VT_INT && base != VT_UINT)
        return false;
    return Store(t, &value, sizeof value);
}

bool XiCOMDispatcher::AddFloatArgument(float value) {
    VARTYPE t;
    if (!Expect(VT_R4, t) || Base(t) != VT_R4)
        return false;
    return Store(t, &value, sizeof value);
}

bool XiCOMDispatcher::AddDoubleArgument(double value) {
    VARTYPE t;
    if (!Expect(VT_R8, t) || Base(t) != VT_R8)
        return false;
    return Store(t, &value, sizeof value);
}

bool XiCOMDispatcher::AddStringArgument(const XiString& text) {
    VARTYPE t;
    if (!Expect(VT_BSTR, t) || Base(t) != VT_BSTR)
        return false;
    BSTR string = SysAllocString(Wide(text).c_str());
    if (Store(t, &string, sizeof string))
        return true;
    SysFreeString(string);
    return false;
}

bool XiCOMDispatcher::AddBooleanArgument(bool value, bool byReference) {
    VARTYPE t;
    if (!Expect(static_cast<VARTYPE>(VT_BOOL | (byReference ? VT_BYREF : 0)), t) || Base(t) != VT_BOOL)
        return false;
    const VARIANT_BOOL flag = value ? -1 : 0;
    return Store(t, &flag, sizeof flag);
}

bool XiCOMDispatcher::AddDateArgument(double oleDate, bool byReference) {
    VARTYPE t;
    if (!Expect(static_cast<VARTYPE>(VT_DATE | (byReference ? VT_BYREF : 0)), t) || Base(t) != VT_DATE)
        return false;
    return Store(t, &oleDate, sizeof oleDate);
}

bool XiCOMDispatcher::AddCharArgument(uint8_t value) {
    VARTYPE t;
    if (!Expect(VT_I1, t) || (Base(t) != VT_I1 && Base(t) != VT_UI1))
        return false;
    return Store(t, &value, sizeof value);
}

bool XiCOMDispatcher::AddExact(VARTYPE type, const void* value, size_t size) {
    VARTYPE t;
    if (!Expect(type, t) || t != type)
        return false;
    return Store(t, value, size);
}

bool XiCOMDispatcher::AddShortArgumentExact(int16_t value) {
    return AddExact(VT_I2, &value, sizeof value);
}
bool XiCOMDispatcher::AddUnsignedShortArgument(uint16_t value) {
    return AddExact(VT_UI2, &value, sizeof value);
}
bool XiCOMDispatcher::AddLongArgumentExact(int32_t value) {
    return AddExact(VT_I4, &value, sizeof value);
}
bool XiCOMDispatcher::AddUnsignedLongArgument(uint32_t value) {
    return AddExact(VT_UI4, &value, sizeof value);
}
bool XiCOMDispatcher::AddSignedByteArgument(int8_t value) {
    return AddExact(VT_I1, &value, sizeof value);
}
bool XiCOMDispatcher::AddByteArgument(uint8_t value) {
    return AddExact(VT_UI1, &value, sizeof value);
}
bool XiCOMDispatcher::AddStringArgumentExact(const XiString& text) {
    VARTYPE t;
    if (!Expect(VT_BSTR, t) || t != VT_BSTR)
        return false;
    BSTR string = SysAllocString(Wide(text).c_str());
    if (Store(t, &string, sizeof string))
        return true;
    SysFreeString(string);
    return false;
}

namespace {

// The element count at each depth along element 0; false when a level is
// empty or a nested array does not have the count of its depth.
bool ArrayShape(const XiValue& array, std::vector<SAFEARRAYBOUND>& bounds) {
    for (XiValue at = array; at.IsSet() && at->GetTypeCode() == kXiTypeArray; at = at->GetElement(0)) {
        if (at->GetElementCount() <= 0)
            return false;
        bounds.push_back(SAFEARRAYBOUND{static_cast<uint32_t>(at->GetElementCount()), 0});
    }
    return !bounds.empty();
}

// Stores every leaf, depth first, outermost index first.
bool PutLeaves(SAFEARRAY* target, const XiValue& level, size_t depth, std::vector<int32_t>& index) {
    const bool leaves = depth + 1 == target->bounds.size();
    if (level.IsEmpty() || level->GetTypeCode() != kXiTypeArray ||
        static_cast<uint32_t>(level->GetElementCount()) != target->bounds[depth].cElements)
        return false;
    for (int32_t i = 0; i < level->GetElementCount(); ++i) {
        index[depth] = i;
        const XiValue element = level->GetElement(i);
        if (leaves) {
            if (element.IsEmpty() || element->GetTypeCode() == kXiTypeArray)
                return false;
            const int32_t number = element.AsInt();
            if (SafeArrayPutElement(target, index.data(), &number) != S_OK)
                return false;
        } else if (!PutLeaves(target, element, depth + 1, index)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool XiCOMDispatcher::AddArrayArgument(const XiValue& array) {
    VARTYPE t = VT_SAFEARRAY;
    if (!ExpectedArgumentType(t))
        return false;
    std::vector<SAFEARRAYBOUND> bounds;
    if (!ArrayShape(array, bounds))
        return false;
    SAFEARRAY* safe = SafeArrayCreate(VT_INT, static_cast<uint32_t>(bounds.size()), bounds.data());
    std::vector<int32_t> index(bounds.size(), 0);
    if (!safe || !PutLeaves(safe, array, 0, index)) {
        SafeArrayDestroy(safe);
        return false;
    }
    return Store(static_cast<VARTYPE>(VT_ARRAY | VT_INT), &safe, sizeof safe);
}

bool XiCOMDispatcher::Invoke(IDispatch* interface, uint16_t invokeKind, const XiString& member,
                             XiString& errorText, bool resultWanted) {
    if ((invokeKind != DISPATCH_METHOD && invokeKind != DISPATCH_PROPERTYGET &&
         invokeKind != DISPATCH_PROPERTYPUT) ||
        !interface)
        return false;
    // An interface of the earlier result was handed over (ConvertResult) or
    // is released here; its texts are freed.
    VariantClear(&result_);
    EXCEPINFO exception;
    const std::u16string name = Wide(member);
    const char16_t* names[] = {name.c_str()};
    DISPID id = DISPID_UNKNOWN;
    if (interface->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id) < 0)
        return false;
    const uint32_t count = static_cast<uint32_t>(added_ < room_ ? added_ : room_);
    arguments_.rgvarg = count ? &slots_[static_cast<size_t>(room_) - count] : nullptr;
    arguments_.cArgs = count;
    arguments_.rgdispidNamedArgs = invokeKind == DISPATCH_PROPERTYPUT ? &putId_ : nullptr;
    arguments_.cNamedArgs = invokeKind == DISPATCH_PROPERTYPUT ? 1 : 0;
    uint32_t argumentError = 0;
    const HRESULT hr = interface->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, invokeKind, &arguments_,
                                         resultWanted ? &result_ : nullptr, &exception, &argumentError);
    if (hr < 0) {
        ErrorText(errorText, hr);
        if (errorText.Equals(XiString("Exception occurred.")) && SysStringLen(exception.bstrDescription) > 0)
            errorText = FromBstr(exception.bstrDescription);
        ClearExcepInfo(&exception);
        return false;
    }
    ClearExcepInfo(&exception);
    cursor_ = room_ - 1;
    return true;
}

VARIANT* XiCOMDispatcher::ReadSlot() {
    if (cursor_ < 0 || cursor_ >= static_cast<int32_t>(slots_.size()))
        return nullptr;
    return &slots_[static_cast<size_t>(cursor_--)];
}

void XiCOMDispatcher::ReadText(const VARIANT& slot, const XiValue& target) {
    XiString text;
    if (slot.vt == VT_BSTR)
        text = FromBstr(slot.bstrVal);
    else if (slot.vt == (VT_BSTR | VT_BYREF) && slot.pbstrVal)
        text = FromBstr(*slot.pbstrVal);
    else if (Base(slot.vt) == VT_DATE) {
        XiDateTimeImp date;
        date.SetFromOleDate(IsByRef(slot.vt) ? *slot.pdate : slot.date);
        text = date.GetSortKey();
    }
    target->Assign(XiValue(text));
}

namespace {

template <class T> bool ReadCell(const VARIANT* slot, VARTYPE base, T& out) {
    if (!slot || slot->vt != (base | VT_BYREF) || !slot->byref)
        return false;
    std::memcpy(&out, slot->byref, sizeof out);
    return true;
}

} // namespace

bool XiCOMDispatcher::ReadBackString(const XiValue& target) {
    if (cursor_ < 0)
        return false;
    const VARIANT* slot = ReadSlot();
    if (slot->vt != VT_ERROR && target.IsSet())
        ReadText(*slot, target);
    return true;
}

#define XI_READ_BACK(Name, Base, Type, Make)                                                                 \
    bool XiCOMDispatcher::Name(const XiValue& target) {                                                      \
        if (cursor_ < 0)                                                                                     \
            return false;                                                                                    \
        const VARIANT* slot = ReadSlot();                                                                    \
        Type cell{};                                                                                         \
        if (slot->vt != VT_ERROR && target.IsSet() && ReadCell(slot, Base, cell))                            \
            target->Assign(Make);                                                                            \
        return true;                                                                                         \
    }

XI_READ_BACK(ReadBackShort, VT_I2, int16_t, XiValue(cell))
XI_READ_BACK(ReadBackLong, VT_I4, int32_t, XiValue(cell))
XI_READ_BACK(ReadBackFloat, VT_R4, float, XiValue(static_cast<double>(cell)))
XI_READ_BACK(ReadBackDouble, VT_R8, double, XiValue(cell))
XI_READ_BACK(ReadBackBoolean, VT_BOOL, uint16_t, XiValue(cell == 0xFFFF))
XI_READ_BACK(ReadBackChar, VT_I1, uint8_t, XiValue(static_cast<int16_t>(cell)))

#undef XI_READ_BACK

bool XiCOMDispatcher::ReadBackDate(const XiValue& target) {
    if (cursor_ < 0)
        return false;
    const VARIANT* slot = ReadSlot();
    double cell = 0;
    if (slot->vt != VT_ERROR && target.IsSet() && ReadCell(slot, VT_DATE, cell)) {
        auto date = XiMake<XiDateTimeImp>();
        date->SetFromOleDate(cell);
        target->Assign(XiValue(XiHandle<XiDateTimeImp>(date)));
    }
    return true;
}

namespace {

// The numeric result as a double and whether it is integral; false for
// tags that do not convert to numbers.
bool NumericResult(const VARIANT& r, double& number, bool& boolean) {
    boolean = false;
    switch (r.vt) {
    case VT_I2:
        number = r.iVal;
        return true;
    case VT_UI2:
        number = r.uiVal;
        return true;
    case VT_I4:
        number = r.lVal;
        return true;
    case VT_UI4:
        number = r.ulVal;
        return true;
    case VT_R4:
        number = r.fltVal;
        return true;
    case VT_R8:
        number = r.dblVal;
        return true;
    case VT_I1:
    case VT_UI1:
        number = r.bVal;
        return true;
    case VT_BOOL:
        number = r.boolVal == -1 ? 1 : 0;
        boolean = true;
        return true;
    default:
        return false;
    }
}

} // namespace

bool XiCOMDispatcher::GetResultAs(int32_t typeCode, void* buffer, int32_t size) const {
    const VARIANT& r = result_;
    if (!buffer)
        return false;
    if (typeCode == kXiTypeString) {
        if (r.vt != VT_BSTR || size <= 0)
            return false;
        const std::string text = Cp1252FromBstr(r.bstrVal);
        const size_t n =
            text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
        std::memcpy(buffer, text.data(), n);
        static_cast<char*>(buffer)[n] = 0;
        return true;
    }
    if (typeCode == kXiTypeDateTime || typeCode == kXiTypeDate) {
        if (r.vt != VT_DATE)
            return false;
        auto date = XiMake<XiDateTimeImp>();
        date->SetFromOleDate(r.date);
        *static_cast<XiHandle<XiDateTimeImp>*>(buffer) = date;
        return true;
    }
    double number = 0;
    bool boolean = false;
    if (!NumericResult(r, number, boolean))
        return false;
    switch (typeCode) {
    case kXiTypeShortInt: {
        // 32-bit results keep their low 16 bits; floating ones are truncated.
        const int16_t v = r.vt == VT_I4 || r.vt == VT_UI4 ? static_cast<int16_t>(r.lVal & 0xFFFF)
                                                          : static_cast<int16_t>(std::trunc(number));
        std::memcpy(buffer, &v, sizeof v);
        return true;
    }
    case kXiTypeLongInt: {
        const int32_t v =
            r.vt == VT_UI4 ? static_cast<int32_t>(r.ulVal) : static_cast<int32_t>(std::trunc(number));
        std::memcpy(buffer, &v, sizeof v);
        return true;
    }
    case kXiTypeFloat: {
        const float v = static_cast<float>(number);
        std::memcpy(buffer, &v, sizeof v);
        return true;
    }
    case kXiTypeDouble:
        std::memcpy(buffer, &number, sizeof number);
        return true;
    case kXiTypeBoolean: {
        const int32_t v = number != 0 ? 1 : 0;
        std::memcpy(buffer, &v, sizeof v);
        return true;
    }
    default:
        return false;
    }
}

bool XiCOMDispatcher::GetResult(int32_t typeCode, void* buffer, int32_t size) {
    if (typeCode == kXiTypeLongInt && result_.vt == VT_DISPATCH) {
        if (!buffer || !result_.pdispVal)
            return false;
        *static_cast<IDispatch**>(buffer) = result_.pdispVal;
        VariantInit(&result_); // the reference goes to the caller
        return true;
    }
    return GetResultAs(typeCode, buffer, size);
}

void XiCOMDispatcher::AddOwnClass(const AutomationClass& cls) {
    for (AutomationClass& own : ownClasses_)
        if (own.progId == cls.progId) {
            own = cls;
            return;
        }
    ownClasses_.push_back(cls);
}

int32_t XiCOMDispatcher::ResultTypeCode() const {
    switch (result_.vt) {
    case VT_I2:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
        return kXiTypeShortInt;
    case VT_I4:
    case VT_UI4:
        return kXiTypeLongInt;
    case VT_R4:
        return kXiTypeFloat;
    case VT_R8:
        return kXiTypeDouble;
    case VT_DATE:
        return kXiTypeDate;
    case VT_BSTR:
        return kXiTypeString;
    case VT_BOOL:
        return kXiTypeBoolean;
    default:
        return -1;
    }
}

int32_t XiCOMDispatcher::ResultTextLength() const {
    return result_.vt == VT_BSTR ? static_cast<int32_t>(Cp1252FromBstr(result_.bstrVal).size()) : 0;
}

bool XiCOMDispatcher::ConvertResult(const XiValue& target) {
    if (target.IsEmpty())
        return false;
    const int32_t code = target->GetTypeCode();
    bool done = false;
    switch (code) {
    case kXiTypeString:
    case kXiTypeVarString: {
        const int32_t length = code == kXiTypeString ? target->GetType()->GetLength() : ResultTextLength();
        std::vector<char> buffer(static_cast<size_t>(length) + 1, 0);
        done = GetResultAs(kXiTypeString, buffer.data(), length + 1);
        if (done)
            target->Assign(XiValue(buffer.data()));
        break;
    }
    case kXiTypeObject: {
        if (result_.vt != VT_DISPATCH || !result_.pdispVal)
            return false;
        const XiHandle<XiValueObjectImp> object =
            target->IsInitialised() ? target->GetObject() : XiHandle<XiValueObjectImp>();
        if (object.IsSet() && object->IsKindOf(XiResCOMObjectImp::StaticTypeId())) {
            static_cast<XiResCOMObjectImp*>(object.Get())->AttachInterface(result_.pdispVal, true);
            VariantInit(&result_); // the object holds the reference now
        }
        done = true;
        break;
    }
    case kXiTypeShortInt: {
        int16_t v = 0;
        done = GetResultAs(code, &v, sizeof v);
        if (done)
            target->Assign(XiValue(v));
        break;
    }
    case kXiTypeLongInt: {
        int32_t v = 0;
        done = GetResultAs(code, &v, sizeof v);
        if (done)
            target->Assign(XiValue(v));
        break;
    }
    case kXiTypeFloat:
    case kXiTypeDouble: {
        double v = 0;
        done = GetResultAs(kXiTypeDouble, &v, sizeof v);
        if (done)
            target->Assign(XiValue(v));
        break;
    }
    case kXiTypeBoolean: {
        int32_t v = 0;
        done = GetResultAs(code, &v, sizeof v);
        if (done)
            target->Assign(XiValue(v != 0));
        break;
    }
    case kXiTypeDateTime:
    case kXiTypeDate: {
        XiHandle<XiDateTimeImp> date;
        done = GetResultAs(code, &date, 0);
        if (done)
            target->Assign(XiValue(date));
        break;
    }
    default:
        return false;
    }
    if (done && code != kXiTypeObject)
        target->SetNull(false);
    return done;
}

void XiCOMDispatcher::FormatComError(XiString& out, HRESULT code, const XiString& source,
                                     const XiString& description) {
    XiString meaning;
    ErrorText(meaning, code);
    char head[64];
    std::snprintf(head, sizeof head, "COM Error!\nCode: %08x\n", static_cast<unsigned>(code));
    std::string text = head;
    text += std::string("Code Meaning: ") + meaning.c_str() + "\n";
    text += std::string("Source: ") + (source.IsEmpty() ? "null" : source.c_str()) + "\n";
    text += std::string("Description: ") + (description.IsEmpty() ? "null" : description.c_str()) + "\n";
    out = XiString(text.c_str());
}

void XiCOMDispatcher::ReportComError(HRESULT code, const XiString& source, const XiString& description) {
    XiString text;
    FormatComError(text, code, source, description);
    XinDialogAsk("OK", nullptr, nullptr, "%s", text.c_str());
}

void XiCOMDispatcher::ErrorText(XiString& out, HRESULT code) {
    const std::string text = AutomationErrorText(code);
    if (!text.empty()) {
        out = XiString(text.c_str());
        return;
    }
    char buffer[64];
    const auto bits = static_cast<uint32_t>(code);
    if (bits >= 0x80040200u && bits <= 0x8004FFFFu)
        std::snprintf(buffer, sizeof buffer, "IDispatch error #%u", bits - 0x80040200u);
    else
        std::snprintf(buffer, sizeof buffer, "Unknown error 0x%0X", bits);
    out = XiString(buffer);
}

// ---- creation -------------------------------------------------------------------

IDispatch* XiCOMDispatcher::CreateObject(const XiString& progId, XiString& errorText,
                                         const XiString& server) {
    for (const AutomationClass& own : ownClasses_) {
        if (own.progId != progId.c_str())
            continue;
        IUnknown* made = nullptr;
        const HRESULT hr = own.factory(Wide(server), &made);
        void* dispatch = nullptr;
        const HRESULT asked = hr >= 0 && made ? made->QueryInterface(IID_IDispatch, &dispatch) : hr;
        if (made)
            made->Release();
        if (asked < 0 || !dispatch) {
            ErrorText(errorText, asked < 0 ? asked : E_NOINTERFACE);
            return nullptr;
        }
        ReadTypeInformation(typeInfo_, static_cast<IDispatch*>(dispatch), progId, false);
        return static_cast<IDispatch*>(dispatch);
    }
    CLSID clsid;
    if (CLSIDFromProgID(Wide(progId).c_str(), &clsid) < 0)
        return nullptr;
    IDispatch* dispatch = CreateInstance(clsid, errorText, server);
    if (!dispatch)
        return nullptr;
    ReadTypeInformation(typeInfo_, dispatch, progId, false);
    return dispatch;
}

IDispatch* XiCOMDispatcher::CreateInstance(const CLSID& clsid, XiString& errorText, const XiString& server) {
    const std::u16string name = Wide(server);
    COSERVERINFO info;
    info.name = name.c_str();
    MULTI_QI query;
    query.iid = &IID_IUnknown;
    const HRESULT hr =
        CoCreateInstanceEx(clsid, nullptr, 0x15, server.IsEmpty() ? nullptr : &info, 1, &query);
    if (hr < 0 || query.hr < 0 || !query.itf) {
        ErrorText(errorText, hr < 0 ? hr : query.hr);
        if (query.itf)
            query.itf->Release();
        return nullptr;
    }
    void* dispatch = nullptr;
    const HRESULT asked = query.itf->QueryInterface(IID_IDispatch, &dispatch);
    query.itf->Release();
    if (asked < 0 || !dispatch) {
        ErrorText(errorText, asked < 0 ? asked : E_NOINTERFACE);
        return nullptr;
    }
    return static_cast<IDispatch*>(dispatch);
}

// ---- type data ------------------------------------------------------------------

namespace {

XiHandle<XiResCOMMemberImp> Member(const XiString& name, VARTYPE vt, bool optional) {
    XiString text;
    bool byReference = false;
    XiCOMTypeText(text, vt, byReference);
    return XiMake<XiResCOMMemberImp>(name, text, vt, false, optional);
}

XiHandle<XiResCOMMemberImp> Parameter(const XiString& name, VARTYPE vt, bool optional) {
    XiString text;
    bool byReference = false;
    XiCOMTypeText(text, vt, byReference);
    return XiMake<XiResCOMMemberImp>(name, text, vt, byReference, optional);
}

XiString NameOf(const std::u16string& text) {
    return XiString(Cp1252FromUtf16(text.data(), text.size()).c_str());
}

} // namespace

void XiCOMDispatcher::WalkType(XiResCOMObjectStructureImp& structure, const TypeInterface& type) {
    for (const TypeVariable& v : type.variables) {
        if (v.name.empty())
            continue; // its name cannot be read
        structure.AppendProperty(Member(NameOf(v.name), v.type, false));
    }
    for (const TypeFunction& f : type.functions) {
        if (f.optionalCount < 0 || (f.flags & (FUNCFLAG_FRESTRICTED | FUNCFLAG_FHIDDEN)) || f.names.empty())
            continue;
        const auto parameterCount = static_cast<int32_t>(f.parameters.size());
        if (f.invokeKind == DISPATCH_PROPERTYGET && parameterCount == 0) {
            structure.AppendProperty(Member(NameOf(f.names[0]), f.result, false));
            continue;
        }
        const bool put = f.invokeKind == DISPATCH_PROPERTYPUT || f.invokeKind == DISPATCH_PROPERTYPUTREF;
        if (put && parameterCount < 2)
            continue; // a plain property put: the property is listed by its get
        XiString resultText;
        bool resultByReference = false;
        XiCOMTypeText(resultText, f.result, resultByReference);
        auto method = XiMake<XiResCOMMethodImp>(NameOf(f.names[0]), resultText, resultByReference);
        method->SetPropertyGet(f.invokeKind == DISPATCH_PROPERTYGET);
        method->SetPropertyPut(put);
        method->SetCallingConvention(f.callingConvention);
        method->SetMemberId(f.memberId);
        std::vector<std::u16string> names = f.names;
        if (static_cast<int32_t>(names.size()) < parameterCount + 1)
            names.push_back(u"rhs"); // the unnamed value of a put
        for (int32_t k = 0; k < parameterCount; ++k) {
            const XiString name =
                k + 1 < static_cast<int32_t>(names.size()) ? NameOf(names[k + 1]) : XiString();
            method->AppendParameter(Parameter(name, f.parameters[k], k >= parameterCount - f.optionalCount));
        }
        structure.AppendMethod(method);
    }
}

void XiCOMDispatcher::ReadTypeInformation(XiHandle<XiResCOMObjectStructureImp>& out, IDispatch* interface,
                                          const XiString& name, bool) {
    typeInfoReady_ = 0;
    out.Reset();
    if (!interface)
        return;
    auto structure = XiMake<XiResCOMObjectStructureImp>();
    structure->SetName(name);
    std::vector<std::shared_ptr<const TypeDescription>> descriptions;
    void* asked = nullptr;
    if (interface->QueryInterface(IID_IOleObject, &asked) >= 0 && asked) {
        auto* ole = static_cast<IOleObject*>(asked);
        BSTR userType = nullptr;
        if (ole->GetUserType(1, &userType) >= 0)
            structure->SetClassName(FromBstr(userType));
        SysFreeString(userType);
        ole->Release();
        void* provider = nullptr;
        if (interface->QueryInterface(IID_IProvideClassInfo, &provider) < 0 || !provider)
            return;
        auto* info = static_cast<IProvideClassInfo*>(provider);
        std::shared_ptr<const TypeDescription> description;
        const HRESULT got = info->GetClassInfo(description);
        info->Release();
        typeInfoReady_ = 1;
        if (got < 0 || !description)
            return;
        descriptions.push_back(description);
    } else {
        const std::shared_ptr<const TypeLibrary> library = LoadRegisteredTypeLibrary(name);
        if (!library)
            return;
        typeInfoReady_ = 1;
        descriptions = library->descriptions;
    }
    if (!descriptions.empty() && descriptions[0]) {
        structure->SetHelpFile(NameOf(descriptions[0]->helpFile));
        structure->SetTypeName(NameOf(descriptions[0]->name));
        structure->SetHelpContext(descriptions[0]->helpContext);
    }
    for (const auto& description : descriptions) {
        if (!description)
            continue;
        for (const TypeImplemented& implemented : description->implemented) {
            // The default interface; source (event) interfaces are not read.
            if ((implemented.flags & 7) == IMPLTYPEFLAG_FDEFAULT && implemented.interface)
                WalkType(*structure, *implemented.interface);
        }
    }
    out = structure;
}

std::shared_ptr<const TypeLibrary> XiCOMDispatcher::LoadRegisteredTypeLibrary(const XiString& progId) {
    XiString path;
    if (!FindTypeLibraryPath(progId, path))
        return nullptr;
    std::shared_ptr<const TypeLibrary> library;
    if (LoadTypeLib(Wide(path).c_str(), library) < 0)
        return nullptr;
    return library;
}

namespace {

// Opens a class key for one step of the search; closed when it goes.
struct OpenKey {
    explicit OpenKey(const std::string& path) { open = ClassKeyOpen(path, &key) == ERROR_SUCCESS; }
    ~OpenKey() {
        if (open)
            ClassKeyClose(key);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    ClassKey key = nullptr;
    bool open = false;
};

} // namespace

bool XiCOMDispatcher::FindTypeLibraryPath(const XiString& progId, XiString& path) {
    std::string clsid, library, version, locale, found;
    {
        OpenKey key(progId.c_str());
        if (!key.open || ClassKeyQueryValue(key.key, "CLSID", clsid) != ERROR_SUCCESS)
            return false;
    }
    {
        OpenKey key("Interface\\" + clsid);
        if (!key.open || ClassKeyQueryValue(key.key, "TypeLib", library) != ERROR_SUCCESS)
            return false;
    }
    {
        OpenKey key("TypeLib\\" + library);
        if (!key.open)
            return false;
        std::string name;
        for (uint32_t i = 0; ClassKeyEnum(key.key, i, name) == ERROR_SUCCESS; ++i)
            version = name; // the last one
        if (version.empty())
            return false;
    }
    const std::string versionPath = "TypeLib\\" + library + "\\" + version;
    {
        OpenKey key(versionPath);
        if (!key.open || ClassKeyEnum(key.key, 0, locale) != ERROR_SUCCESS)
            return false;
    }
    OpenKey key(versionPath + "\\" + locale);
    if (!key.open || (ClassKeyQueryValue(key.key, "win32", found) != ERROR_SUCCESS &&
                      ClassKeyQueryValue(key.key, "win16", found) != ERROR_SUCCESS))
        return false;
    path = XiString(found.c_str());
    return true;
}

void XiCOMDispatcher::ProgIdFromClsid(XiString& out, const CLSID& clsid) {
    BSTR text = nullptr;
    out.Empty();
    if (ProgIDFromCLSID(clsid, &text) >= 0)
        out = FromBstr(text);
    SysFreeString(text);
}

void XiCOMDispatcher::ListCreatableProgIds(XiStringArray& out) {
    OpenKey root("");
    std::string name;
    for (uint32_t i = 0; root.open && ClassKeyEnum(root.key, i, name) == ERROR_SUCCESS; ++i) {
        if (name.empty() || name[0] == '.')
            continue;
        OpenKey key(name + "\\CLSID");
        if (key.open)
            out.Append(XiString(name.c_str()));
    }
}

bool XiCOMDispatcher::HasTypeMembers(const XiString& progId, const XiString& server) {
    XiString error;
    IDispatch* dispatch = CreateObject(progId, error, server);
    if (!dispatch)
        return false;
    dispatch->Release();
    return typeInfo_.IsSet() && (typeInfo_->GetPropertyCount() > 0 || typeInfo_->GetMethodCount() > 0);
}
