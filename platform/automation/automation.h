#pragma once

// Our own stand-in for OLE Automation, written for what the script
// language's automation support calls: counted interfaces with a dispatch
// interface (names to member ids, invoke with positional and named
// arguments and exception information), VARIANT, BSTR and SAFEARRAY of the
// scalar types, an in-process registry of automation classes (ProgID ->
// class id -> factory, with optional type data) and an in-memory stand-in
// for the class keys of the registry that the type-library search reads.
// Type-library files cannot be read here: type data comes only from classes
// registered in this layer. GUI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/error_codes.h"

namespace plat {

using HRESULT = int32_t;
using DISPID = int32_t;
using VARTYPE = uint16_t;
using LCID = uint32_t;
using SCODE = int32_t;
using DATE = double;
using VARIANT_BOOL = int16_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3);
constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005);

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr LCID LOCALE_USER_DEFAULT = 0x800;

enum VarEnum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_VECTOR = 0x1000,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_RESERVED = 0x8000,
    VT_TYPEMASK = 0x0FFF,
};

// Invoke kinds (the dispatch flags).
enum DispatchFlag : uint16_t {
    DISPATCH_METHOD = 1,
    DISPATCH_PROPERTYGET = 2,
    DISPATCH_PROPERTYPUT = 4,
    DISPATCH_PROPERTYPUTREF = 8,
};

// Function flags of the type data.
enum FuncFlag : uint16_t {
    FUNCFLAG_FRESTRICTED = 0x1,
    FUNCFLAG_FHIDDEN = 0x40,
};

// Implementation flags of a class's implemented interfaces.
enum ImplTypeFlag : int32_t {
    IMPLTYPEFLAG_FDEFAULT = 0x1,
    IMPLTYPEFLAG_FSOURCE = 0x2,
    IMPLTYPEFLAG_FRESTRICTED = 0x4,
};

// A 128-bit class or interface id.
struct GUID {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
    bool operator==(const GUID& other) const noexcept;
};
using CLSID = GUID;
using IID = GUID;

extern const IID IID_NULL;
extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IOleObject;
extern const IID IID_IProvideClassInfo;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and back; false for a bad text.
std::string GuidToString(const GUID& guid);
bool GuidFromString(const std::string& text, GUID& out);

// ---- strings ------------------------------------------------------------------

// A counted UTF-16 string; null stands for the empty string. The length
// travels in front of the characters, as callers may hold embedded zeros.
using BSTR = char16_t*;
BSTR SysAllocString(const char16_t* text);
BSTR SysAllocStringLen(const char16_t* text, uint32_t length);
void SysFreeString(BSTR text) noexcept;
uint32_t SysStringLen(BSTR text) noexcept;

// UTF-16 from and to the system's 8-bit Windows-1252 text (characters 1252
// cannot hold become '?').
std::u16string Utf16From1252(const std::string& text);
std::string Cp1252FromUtf16(const char16_t* text, size_t length);
inline std::string Cp1252FromBstr(BSTR text) {
    return text ? Cp1252FromUtf16(text, SysStringLen(text)) : std::string();
}

// ---- arrays ---------------------------------------------------------------------

struct SAFEARRAYBOUND {
    uint32_t cElements = 0;
    int32_t lLbound = 0;
};

// A multi-dimensional array of one scalar element type, bounds outermost
// first; the elements are stored with the last index varying fastest.
struct SAFEARRAY {
    VARTYPE vt = VT_EMPTY;
    std::vector<SAFEARRAYBOUND> bounds;
    uint32_t elementSize = 0;
    std::vector<uint8_t> data;
};
// Null for no dimension, or an element type without a fixed size.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds);
HRESULT SafeArrayDestroy(SAFEARRAY* array) noexcept;
uint32_t SafeArrayGetDim(const SAFEARRAY* array) noexcept;
// indices: one per dimension, outermost first; the element is copied.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const int32_t* indices, const void* element);
HRESULT SafeArrayGetElement(const SAFEARRAY* array, const int32_t* indices, void* element);

// ---- variants -------------------------------------------------------------------

class IDispatch;
class IUnknown;

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    union {
        int16_t iVal;
        int32_t lVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        DATE date;
        BSTR bstrVal;
        IDispatch* pdispVal;
        IUnknown* punkVal;
        SCODE scode;
        int8_t cVal;
        uint8_t bVal;
        uint16_t uiVal;
        uint32_t ulVal;
        int32_t intVal;
        uint32_t uintVal;
        SAFEARRAY* parray;
        void* byref;
        int16_t* piVal;
        int32_t* plVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        DATE* pdate;
        BSTR* pbstrVal;
        uint8_t* pbVal;
        int64_t llVal;
    };
    VARIANT() noexcept : llVal(0) {}
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT* variant) noexcept;
// Frees what the variant owns (a string, an interface reference, an array;
// nothing behind a by-reference pointer) and empties it.
HRESULT VariantClear(VARIANT* variant) noexcept;

// The arguments of a call, in reverse order (the last argument is element
// 0), with the ids of the named ones (they come first in the array).
struct DISPPARAMS {
    VARIANTARG* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    uint32_t cArgs = 0;
    uint32_t cNamedArgs = 0;
};

// What a server that failed with DISP_E_EXCEPTION tells about the failure.
struct EXCEPINFO {
    uint16_t wCode = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    SCODE scode = 0;
};
// Frees the texts and empties the record.
void ClearExcepInfo(EXCEPINFO* info) noexcept;

// ---- interfaces -----------------------------------------------------------------

class IUnknown {
public:
    virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

class IDispatch : public IUnknown {
public:
    virtual HRESULT GetIDsOfNames(const IID& iid, const char16_t* const* names, uint32_t count, LCID locale,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, const IID& iid, LCID locale, uint16_t flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError) = 0;
};

// ---- type data ------------------------------------------------------------------

// One function of an interface: its names (the function's, then its
// parameters'; may hold fewer names than parameters; empty when the names
// cannot be read), the parameter types, how it is invoked.
struct TypeFunction {
    std::vector<std::u16string> names;
    DISPID memberId = 0;
    uint16_t invokeKind = DISPATCH_METHOD;
    std::vector<VARTYPE> parameters;
    int16_t optionalCount = 0; // -1: a variable argument list
    uint16_t flags = 0;        // FuncFlag
    int32_t callingConvention = 4;
    VARTYPE result = VT_EMPTY;
};
struct TypeVariable {
    std::u16string name; // empty when the name cannot be read
    DISPID memberId = 0;
    VARTYPE type = VT_EMPTY;
};
struct TypeInterface {
    std::vector<TypeFunction> functions;
    std::vector<TypeVariable> variables;
};
struct TypeImplemented {
    int32_t flags = IMPLTYPEFLAG_FDEFAULT;
    std::shared_ptr<const TypeInterface> interface;
};
// A class's type description: its documentation and implemented interfaces.
struct TypeDescription {
    std::u16string name;
    std::u16string helpFile;
    uint32_t helpContext = 0;
    std::vector<TypeImplemented> implemented;
};
struct TypeLibrary {
    std::vector<std::shared_ptr<const TypeDescription>> descriptions;
};

// Offered by objects whose class information travels with them (in place of
// a registered type library).
class IProvideClassInfo : public IUnknown {
public:
    virtual HRESULT GetClassInfo(std::shared_ptr<const TypeDescription>& out) = 0;
};
// A size in HIMETRIC units (hundredths of a millimetre).
struct SIZEL {
    int32_t cx = 0;
    int32_t cy = 0;
};
constexpr uint32_t DVASPECT_CONTENT = 1;

// Offered by embeddable objects: the user-type name of their class, and
// the natural size of their drawing.
class IOleObject : public IUnknown {
public:
    // form 1: the full name. The caller frees the returned string.
    virtual HRESULT GetUserType(uint32_t form, BSTR* out) = 0;
    // The size of the aspect's drawing; E_NOTIMPL for an object without one.
    virtual HRESULT GetExtent(uint32_t aspect, SIZEL* size) {
        (void)aspect;
        (void)size;
        return E_NOTIMPL;
    }
};

// ---- the class registry -----------------------------------------------------------

// Makes a new object of a registered class for the server named (empty:
// this machine); one reference on the IUnknown goes to the caller.
using AutomationFactory = std::function<HRESULT(const std::u16string& server, IUnknown** out)>;

// A class of the registry. With a type library the class keys are written
// that lead from the ProgID to the library's path, under which the library
// is found again by LoadTypeLib.
struct AutomationClass {
    std::string progId;
    CLSID clsid;
    AutomationFactory factory;
    std::shared_ptr<const TypeLibrary> typeLibrary; // may be empty
    std::string typeLibraryPath;                    // where it is registered
};

// Adds or replaces the class; false for an empty ProgID or no factory.
bool RegisterAutomationClass(const AutomationClass& cls);
// Forgets every class, every key and every type library.
void ClearAutomationClasses();

HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* out);
// The ProgID registered for the class id; the caller frees it.
HRESULT ProgIDFromCLSID(const CLSID& clsid, BSTR* out);
// Class context and server of a creation: the factory is given the server.
struct COSERVERINFO {
    const char16_t* name = nullptr;
};
struct MULTI_QI {
    const IID* iid = nullptr;
    IUnknown* itf = nullptr;
    HRESULT hr = S_OK;
};
HRESULT CoCreateInstanceEx(const CLSID& clsid, IUnknown* outer, uint32_t context, const COSERVERINFO* server,
                           uint32_t count, MULTI_QI* results);
// The library registered under the path (null when none).
HRESULT LoadTypeLib(const char16_t* path, std::shared_ptr<const TypeLibrary>& out);
// The system's text for a failure code (no trailing line end); empty when
// the layer has none.
std::string AutomationErrorText(HRESULT code);

// The class keys (HKEY_CLASSES_ROOT), read only through these calls. Paths
// use '\' between key names, compared without regard to case.
using ClassKey = const void*;
constexpr int32_t ERROR_NO_MORE_ITEMS = 259;
int32_t ClassKeyOpen(const std::string& path, ClassKey* out);
// The default value of the key's subkey (the key itself for an empty name).
int32_t ClassKeyQueryValue(ClassKey key, const std::string& subkey, std::string& out);
int32_t ClassKeyEnum(ClassKey key, uint32_t index, std::string& name);
void ClassKeyClose(ClassKey key) noexcept;
// Writes a key's default value, making the path (for registrations).
void ClassKeySetValue(const std::string& path, const std::string& value);

} // namespace plat
