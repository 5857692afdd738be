/*
 * Plays an automation class for a test and keeps a transcript of its use. Register puts a factory
 * into the class registry, and the objects it makes share one Behaviour with the test, which sets
 * answers there beforehand and reads the calls afterwards. GetIDsOfNames turns a name into a
 * position in the member table; Invoke takes that position back, records the call, fills
 * by-reference cells, and then fails or answers. The helpers at the end build type information and
 * answer values.
 */
#pragma once

// A small automation class for tests: it records what it is called with,
// answers from a table of member names, writes into by-reference arguments
// and can fail with an exception. Registered in the platform's class
// registry under a ProgID of the test's choice.

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/automation.h"

namespace comtest {

using namespace plat;

// One recorded argument: its tag and its value read as the tag says.
struct Argument {
    // Keeps the by-reference bit: a long passed by reference has VT_BYREF | VT_I4 here, while
    // number holds the value it pointed to.
    VARTYPE vt = VT_EMPTY;
    int64_t number = 0; // integers, booleans, error codes
    double real = 0;    // floats, doubles, dates
    std::string text;   // strings
    std::vector<SAFEARRAYBOUND> bounds;
    std::vector<int32_t> elements; // of a VT_INT array
};

struct Call {
    std::string member;
    uint16_t flags = 0;
    std::vector<Argument> arguments; // as the array holds them: element 0 first
    std::vector<DISPID> named;
};

// What the class knows and records; shared by its objects.
struct Behaviour {
    // Only the position ties a name to its DISPID, so append to this table; inserting or removing
    // shifts identifiers already handed out.
    std::vector<std::string> members; // DISPID = index + 1
    std::vector<Call> calls;
    // The map owns its strings and references, which the destructor clears. A member without an
    // entry still succeeds and leaves the caller's result untouched.
    std::map<std::string, VARIANT> results;   // by member; strings copied
    std::map<std::string, int32_t> writeBack; // by member: written into every by-reference cell
    std::string failMember;                   // Invoke fails for it
    HRESULT failCode = DISP_E_EXCEPTION;
    std::string description;                          // of the exception
    std::u16string lastServer;                        // the server name a creation was given
    std::shared_ptr<const TypeDescription> classInfo; // answered through IProvideClassInfo
    std::u16string userType;                          // answered through IOleObject when set
    // Raised in the constructor of Object and lowered by the last Release, so a value above zero
    // after a script has ended shows a reference still held.
    int32_t live = 0;                                 // objects not yet released

    // Runs once the test, the registered factory and the last object have all let go of the shared
    // pointer.
    ~Behaviour() {
        for (auto& entry : results)
            VariantClear(&entry.second);
    }
};

// Reads by-reference cells through their pointer, so the record keeps the value passed in even
// when the cell changes later.
inline Argument Record(const VARIANT& v) {
    Argument a;
    a.vt = v.vt;
    const VARTYPE base = v.vt & ~VT_BYREF;
    const bool ref = (v.vt & VT_BYREF) != 0;
    // Only this exact tag takes the array path. An array passed by reference matches no case below
    // either, and leaves just its tag.
    if (v.vt == (VT_ARRAY | VT_INT) && v.parray) {
        a.bounds = v.parray->bounds;
        // Elements are four bytes wide: 12 bytes of data give 3 elements.
        a.elements.resize(v.parray->data.size() / 4);
        std::memcpy(a.elements.data(), v.parray->data.data(), v.parray->data.size());
        return a;
    }
    switch (base) {
    case VT_I2:
        a.number = ref ? *v.piVal : v.iVal;
        break;
    case VT_BOOL:
        a.number = ref ? *v.pboolVal : v.boolVal;
        break;
    // These 32-bit kinds are all read as signed, so an unsigned 4294967295 is recorded as -1.
    case VT_I4:
    case VT_INT:
    case VT_UI4:
    case VT_UINT:
        a.number = ref ? *v.plVal : v.lVal;
        break;
    case VT_ERROR:
        // Going through uint32_t keeps the code positive in the 64-bit field: 0x80020004 becomes
        // 2147614724 rather than a negative number.
        a.number = static_cast<uint32_t>(v.scode);
        break;
    case VT_R4:
        a.real = ref ? *v.pfltVal : v.fltVal;
        break;
    case VT_R8:
        a.real = ref ? *v.pdblVal : v.dblVal;
        break;
    case VT_DATE:
        a.real = ref ? *v.pdate : v.date;
        break;
    case VT_BSTR:
        a.text = Cp1252FromBstr(ref ? *v.pbstrVal : v.bstrVal);
        break;
    default:
        break;
    }
    return a;
}

// Starts with one reference, which belongs to the creator, and deletes itself in Release; the
// private destructor keeps others from doing so. The count is a plain integer, so references must
// not be changed from two threads at once.
class Object : public IDispatch, public IProvideClassInfo, public IOleObject {
public:
    explicit Object(std::shared_ptr<Behaviour> behaviour) : behaviour_(std::move(behaviour)) {
        ++behaviour_->live;
    }

    // The two optional interfaces are offered only while the behaviour has something to answer
    // through them, so a test can also pose as a class that lacks them.
    HRESULT QueryInterface(const IID& iid, void** out) override {
        *out = nullptr;
        // IUnknown is answered with the IDispatch base, the same pointer at each query, because
        // COM compares objects by it.
        if (iid == IID_IUnknown || iid == IID_IDispatch)
            *out = static_cast<IDispatch*>(this);
        else if (iid == IID_IProvideClassInfo && behaviour_->classInfo)
            *out = static_cast<IProvideClassInfo*>(this);
        else if (iid == IID_IOleObject && !behaviour_->userType.empty())
            *out = static_cast<IOleObject*>(this);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++count_; }
    uint32_t Release() override {
        if (--count_ > 0)
            return count_;
        // Must come before the delete, since behaviour_ goes with the object.
        --behaviour_->live;
        delete this;
        return 0;
    }
    // Resolves the first name only and compares case exactly. With members Open and Close, "Close"
    // gives 2 and "close" gives DISP_E_UNKNOWNNAME. Counting from 1 keeps clear of 0, which
    // automation reserves for the default member.
    HRESULT GetIDsOfNames(const IID&, const char16_t* const* names, uint32_t, LCID, DISPID* ids) override {
        const std::string name = Cp1252FromUtf16(names[0], std::char_traits<char16_t>::length(names[0]));
        for (size_t i = 0; i < behaviour_->members.size(); ++i) {
            if (behaviour_->members[i] == name) {
                ids[0] = static_cast<DISPID>(i + 1);
                return S_OK;
            }
        }
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, uint32_t*) override {
        Call call;
        // An identifier outside the table makes at() throw: 0 becomes the largest possible index.
        call.member = behaviour_->members.at(static_cast<size_t>(id - 1));
        call.flags = flags;
        for (uint32_t i = 0; i < params->cArgs; ++i) {
            // Recording precedes WriteBack, or the record would show the test's value instead of
            // the caller's.
            call.arguments.push_back(Record(params->rgvarg[i]));
            WriteBack(call.member, params->rgvarg[i]);
        }
        for (uint32_t i = 0; i < params->cNamedArgs; ++i)
            call.named.push_back(params->rgdispidNamedArgs[i]);
        // Stored before the failure check, so a failing call appears in the transcript too, with
        // its by-reference cells already written.
        behaviour_->calls.push_back(call);
        if (call.member == behaviour_->failMember) {
            if (exception && !behaviour_->description.empty())
                exception->bstrDescription = SysAllocString(Utf16From1252(behaviour_->description).c_str());
            return behaviour_->failCode;
        }
        auto answer = behaviour_->results.find(call.member);
        if (result && answer != behaviour_->results.end()) {
            *result = answer->second;
            // The assignment copied only the pointer. The caller frees its result, so it gets a
            // string of its own, copied by length to keep embedded nulls.
            if (result->vt == VT_BSTR)
                result->bstrVal =
                    SysAllocStringLen(answer->second.bstrVal, SysStringLen(answer->second.bstrVal));
            // The caller will release this object, so its copy needs a reference of its own.
            if (result->vt == VT_DISPATCH && result->pdispVal)
                result->pdispVal->AddRef();
        }
        return S_OK;
    }
    HRESULT GetClassInfo(std::shared_ptr<const TypeDescription>& out) override {
        out = behaviour_->classInfo;
        return out ? S_OK : E_FAIL;
    }
    HRESULT GetUserType(uint32_t, BSTR* out) override {
        *out = SysAllocString(behaviour_->userType.c_str());
        return S_OK;
    }

private:
    ~Object() override = default;
    // Converts the one number to the type of each cell: 7 becomes 7.0 in a VT_R8 cell, and -1 is
    // VARIANT_TRUE in a VT_BOOL cell. Cells of other types, such as strings, stay as they are.
    void WriteBack(const std::string& member, VARIANT& v) {
        auto it = behaviour_->writeBack.find(member);
        if (it == behaviour_->writeBack.end() || !(v.vt & VT_BYREF))
            return;
        switch (v.vt & ~VT_BYREF) {
        case VT_I4:
            *v.plVal = it->second;
            break;
        case VT_I2:
            *v.piVal = static_cast<int16_t>(it->second);
            break;
        case VT_BOOL:
            *v.pboolVal = static_cast<VARIANT_BOOL>(it->second);
            break;
        case VT_R8:
            *v.pdblVal = it->second;
            break;
        default:
            break;
        }
    }

    std::shared_ptr<Behaviour> behaviour_;
    uint32_t count_ = 1;
};

// Registers a class whose objects share the behaviour; with a type library
// it is registered under a path of its own.
inline void Register(const std::string& progId, uint32_t id, const std::shared_ptr<Behaviour>& behaviour,
                     std::shared_ptr<const TypeLibrary> library = nullptr) {
    AutomationClass cls;
    cls.progId = progId;
    cls.clsid.data1 = id;
    // The capture keeps the behaviour alive for as long as the class stays registered. The new
    // object's first reference passes to the caller, hence no AddRef.
    cls.factory = [behaviour](const std::u16string& server, IUnknown** out) {
        behaviour->lastServer = server;
        *out = static_cast<IDispatch*>(new Object(behaviour));
        return S_OK;
    };
    cls.typeLibrary = std::move(library);
    cls.typeLibraryPath = "/types/" + progId + ".tlb";
    RegisterAutomationClass(cls);
}

// A type interface with one method of the given parameter types.
inline TypeFunction Method(const std::u16string& name, std::vector<VARTYPE> parameters,
                           std::vector<std::u16string> parameterNames, uint16_t kind = DISPATCH_METHOD) {
    TypeFunction f;
    // The method's own name takes position 0, so parameter i has its name at i + 1.
    f.names.push_back(name);
    for (auto& n : parameterNames)
        f.names.push_back(n);
    f.parameters = std::move(parameters);
    f.invokeKind = kind;
    return f;
}

inline std::shared_ptr<const TypeLibrary> LibraryOf(std::vector<TypeFunction> functions,
                                                    std::vector<TypeVariable> variables = {}) {
    auto itf = std::make_shared<TypeInterface>();
    itf->functions = std::move(functions);
    itf->variables = std::move(variables);
    auto description = std::make_shared<TypeDescription>();
    description->name = u"Recorder";
    // The default flag marks this as the interface that a class answers with when asked for
    // IDispatch.
    description->implemented.push_back(TypeImplemented{IMPLTYPEFLAG_FDEFAULT, itf});
    auto library = std::make_shared<TypeLibrary>();
    library->descriptions.push_back(description);
    return library;
}

// The string belongs to whoever holds the value; placed in results, it is freed by the destructor
// of Behaviour.
inline VARIANT Text(const char* text) {
    VARIANT r;
    r.vt = VT_BSTR;
    r.bstrVal = SysAllocString(Utf16From1252(text).c_str());
    return r;
}

inline VARIANT Long(int32_t v) {
    VARIANT r;
    r.vt = VT_I4;
    r.lVal = v;
    return r;
}

} // namespace comtest
