/*
 * Keeps automation classes, their type libraries and their registry keys in memory, and supplies
 * the strings, arrays and variants that calls to them exchange. RegisterAutomationClass fills
 * three stores: the class list, the library map and the key tree. CLSIDFromProgID, ProgIDFromCLSID
 * and CoCreateInstanceEx search the list, LoadTypeLib reads the map, and the ClassKey functions
 * walk the tree. A script usually turns a ProgID into a class id and then has the class's factory
 * make the object. The stores are shared statics without a lock, so they must be used from one
 * thread.
 */
#include "platform/automation/automation.h"

#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <strings.h>

#include "platform/os/text_1252.h"

namespace plat {

namespace {

constexpr GUID MakeGuid(uint32_t a, uint16_t b, uint16_t c, uint8_t d0, uint8_t d1) {
    GUID g;
    g.data1 = a;
    g.data2 = b;
    g.data3 = c;
    g.data4[0] = d0;
    g.data4[1] = d1;
    return g;
}

} // namespace

const IID IID_NULL{};
const IID IID_IUnknown = MakeGuid(0x00000000, 0, 0, 0xC0, 0x00);
const IID IID_IDispatch = MakeGuid(0x00020400, 0, 0, 0xC0, 0x00);
const IID IID_IOleObject = MakeGuid(0x00000112, 0, 0, 0xC0, 0x00);
const IID IID_IProvideClassInfo = MakeGuid(0xB196B283, 0xBAB4, 0x101A, 0xB6, 0x9C);

bool GUID::operator==(const GUID& other) const noexcept {
    return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 &&
           std::memcmp(data4, other.data4, sizeof data4) == 0;
}

// The fixed-width fields make 38 characters, which fit the buffer with their terminator.
// Registration uses this upper-case form in its key names.
std::string GuidToString(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2],
                  g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

bool GuidFromString(const std::string& text, GUID& out) {
    unsigned a = 0, b = 0, c = 0, d[8] = {};
    char end = 0;
    // The twelve conversions are eleven hex fields and the closing character, read by %c so that
    // the brace can be checked. On failure out keeps its old value.
    if (text.size() != 38 ||
        std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &a, &b, &c, &d[0], &d[1], &d[2],
                    &d[3], &d[4], &d[5], &d[6], &d[7], &end) != 12 ||
        end != '}')
        return false;
    out.data1 = a;
    out.data2 = static_cast<uint16_t>(b);
    out.data3 = static_cast<uint16_t>(c);
    for (int i = 0; i < 8; ++i)
        out.data4[i] = static_cast<uint8_t>(d[i]);
    return true;
}

// ---- strings --------------------------------------------------------------------

BSTR SysAllocStringLen(const char16_t* text, uint32_t length) {
    // One block holds the length, the characters and a terminator, and callers get a pointer just
    // past the length. For "abc" that is 4 + 4 * 2 = 12 bytes, with a prefix of 3: characters, not
    // bytes, and without the terminator.
    auto* block = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) + (length + 1) * sizeof(char16_t)));
    if (!block)
        return nullptr;
    *block = length;
    auto* chars = reinterpret_cast<char16_t*>(block + 1);
    // A null text with a length gives a string of that many zeros, which the caller can fill in.
    if (text && length)
        std::memcpy(chars, text, length * sizeof(char16_t));
    else if (length)
        std::memset(chars, 0, length * sizeof(char16_t));
    chars[length] = 0;
    return chars;
}

// Stops at the first zero; text with embedded zeros needs SysAllocStringLen. Null gives null, with
// nothing allocated.
BSTR SysAllocString(const char16_t* text) {
    if (!text)
        return nullptr;
    uint32_t length = 0;
    while (text[length])
        ++length;
    return SysAllocStringLen(text, length);
}

// Steps back over the length to the address malloc returned, so only strings made by the two
// functions above may be passed.
void SysFreeString(BSTR text) noexcept {
    if (text)
        std::free(reinterpret_cast<uint32_t*>(text) - 1);
}

uint32_t SysStringLen(BSTR text) noexcept {
    return text ? *(reinterpret_cast<uint32_t*>(text) - 1) : 0;
}

std::u16string Utf16From1252(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    // Read as unsigned, so that bytes from 0x80 up do not turn into negative codes.
    for (unsigned char c : text)
        out.push_back(static_cast<char16_t>(UnicodeFrom1252(c)));
    return out;
}

std::string Cp1252FromUtf16(const char16_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        uint32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < length) { // a surrogate pair
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The pair counts
            // as one character and so yields one output byte.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        const unsigned char c = code < 0x80 ? static_cast<unsigned char>(code) : Cp1252FromUnicode(code);
        // A zero from Cp1252FromUnicode counts as no match and becomes '?'; a real zero in the
        // text is kept, so embedded zeros survive.
        out.push_back(c || code == 0 ? static_cast<char>(c) : '?');
    }
    return out;
}

// ---- arrays ---------------------------------------------------------------------

namespace {

// Zero means the type cannot be an array element. That covers strings, interfaces and variants, so
// an array never owns anything through its elements and can be freed by a plain delete.
uint32_t ElementSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_R8:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
        return 8;
    default:
        return 0;
    }
}

// The element's offset; false for an index outside its bound.
bool ElementOffset(const SAFEARRAY* array, const int32_t* indices, size_t& offset) {
    if (!array || !indices)
        return false;
    assert(!array->bounds.empty()); // an array is made with one dimension or more
    size_t at = 0;
    for (const SAFEARRAYBOUND& bound : array->bounds) {
        // Done in 64 bits, because a large index minus a negative lower bound may not fit in 32. A
        // dimension with no elements rejects every index.
        const int64_t i = static_cast<int64_t>(*indices++) - bound.lLbound;
        if (i < 0 || i >= bound.cElements)
            return false;
        // Each step scales the position so far by the next dimension. With bounds of 2 and 3
        // elements, both starting at 1, indices (2, 3) become 1 and 2, the position is 1 * 3 + 2 =
        // 5, and 4-byte elements give offset 20.
        at = at * bound.cElements + static_cast<size_t>(i);
    }
    offset = at * array->elementSize;
    assert(offset + array->elementSize <= array->data.size());
    return true;
}

} // namespace

// The bounds are copied and the elements start as zero bytes. The caller owns the result and frees
// it with SafeArrayDestroy, or with VariantClear once a VT_ARRAY variant holds it.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds) {
    const uint32_t size = ElementSize(vt);
    if (dims == 0 || !bounds || size == 0)
        return nullptr;
    auto* array = new SAFEARRAY;
    array->vt = vt;
    array->elementSize = size;
    size_t count = 1;
    for (uint32_t i = 0; i < dims; ++i) {
        array->bounds.push_back(bounds[i]);
        count *= bounds[i].cElements;
    }
    array->data.assign(count * size, 0);
    return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) noexcept {
    delete array;
    return S_OK;
}

uint32_t SafeArrayGetDim(const SAFEARRAY* array) noexcept {
    return array ? static_cast<uint32_t>(array->bounds.size()) : 0;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const int32_t* indices, const void* element) {
    size_t offset = 0;
    if (!element || !ElementOffset(array, indices, offset))
        return E_INVALIDARG;
    // Copies elementSize bytes whatever the caller's type is, so element must point to a value of
    // the array's own type, such as 2 bytes for VT_BOOL.
    std::memcpy(array->data.data() + offset, element, array->elementSize);
    return S_OK;
}

HRESULT SafeArrayGetElement(const SAFEARRAY* array, const int32_t* indices, void* element) {
    size_t offset = 0;
    if (!element || !ElementOffset(array, indices, offset))
        return E_INVALIDARG;
    std::memcpy(element, array->data.data() + offset, array->elementSize);
    return S_OK;
}

// ---- variants -------------------------------------------------------------------

void VariantInit(VARIANT* variant) noexcept {
    assert(variant);
    // Overwrites without freeing, so a variant that may own something has to go through
    // VariantClear instead.
    variant->vt = VT_EMPTY;
    variant->llVal = 0;
}

HRESULT VariantClear(VARIANT* variant) noexcept {
    if (!variant)
        return E_POINTER;
    // The flag bits are tested before the plain types: a by-reference variant owns nothing, and an
    // array such as VT_ARRAY | VT_BSTR (0x2008) must not be taken for a string.
    if ((variant->vt & VT_BYREF) == 0) {
        if (variant->vt & VT_ARRAY)
            SafeArrayDestroy(variant->parray);
        else if (variant->vt == VT_BSTR)
            SysFreeString(variant->bstrVal);
        else if ((variant->vt == VT_DISPATCH || variant->vt == VT_UNKNOWN) && variant->punkVal)
            variant->punkVal->Release();
    }
    // Emptying the variant also makes a second clear harmless.
    VariantInit(variant);
    return S_OK;
}

void ClearExcepInfo(EXCEPINFO* info) noexcept {
    assert(info);
    SysFreeString(info->bstrSource);
    SysFreeString(info->bstrDescription);
    *info = EXCEPINFO();
}

// ---- class keys -----------------------------------------------------------------

namespace {

// Children are held by pointer, so a node keeps its address when its parent's list grows. ClassKey
// handles are such addresses and depend on this.
struct KeyNode {
    std::string name;
    std::string value;
    std::vector<std::unique_ptr<KeyNode>> children; // in the order they were made
};

KeyNode& Root() {
    static KeyNode root;
    return root;
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// A new key keeps the spelling of its first use; later paths in another case find the same node.
KeyNode* Child(KeyNode* node, const std::string& name, bool make) {
    for (auto& child : node->children) {
        if (SameName(child->name, name))
            return child.get();
    }
    if (!make)
        return nullptr;
    node->children.push_back(std::make_unique<KeyNode>());
    node->children.back()->name = name;
    return node->children.back().get();
}

// Empty parts are skipped, so doubled or leading separators do no harm and an empty path returns
// the starting node. With make set the result is never null for a non-null start, which
// ClassKeySetValue relies on; without it a missing key ends the walk with null.
KeyNode* Walk(KeyNode* node, const std::string& path, bool make) {
    size_t start = 0;
    while (node && start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            node = Child(node, path.substr(start, end - start), make);
        start = end + 1;
    }
    return node;
}

struct Registry {
    std::vector<AutomationClass> classes;
    std::map<std::string, std::shared_ptr<const TypeLibrary>> libraries; // by path
};

Registry& Classes() {
    static Registry registry;
    return registry;
}

// Gives the key of the library map. Registration and LoadTypeLib must both use it, or paths that
// differ in case would not meet.
std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

int32_t ClassKeyOpen(const std::string& path, ClassKey* out) {
    KeyNode* node = Walk(&Root(), path, false);
    *out = node;
    return node ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

int32_t ClassKeyQueryValue(ClassKey key, const std::string& subkey, std::string& out) {
    // Walk takes a non-const node, but with make false it changes nothing.
    auto* node = const_cast<KeyNode*>(static_cast<const KeyNode*>(key));
    if (!node)
        return ERROR_FILE_NOT_FOUND;
    if (!subkey.empty())
        node = Walk(node, subkey, false);
    if (!node)
        return ERROR_FILE_NOT_FOUND;
    // A key made only as a step on the way to another, such as "CLSID", exists with an empty
    // value, and reading it succeeds.
    out = node->value;
    return ERROR_SUCCESS;
}

// Names come in the order the keys were made. Callers count up from 0 until ERROR_NO_MORE_ITEMS,
// which a null key gives at once.
int32_t ClassKeyEnum(ClassKey key, uint32_t index, std::string& name) {
    const auto* node = static_cast<const KeyNode*>(key);
    if (!node || index >= node->children.size())
        return ERROR_NO_MORE_ITEMS;
    name = node->children[index]->name;
    return ERROR_SUCCESS;
}

// A handle is just a node's address with no count behind it, so there is nothing to release.
void ClassKeyClose(ClassKey) noexcept {}

void ClassKeySetValue(const std::string& path, const std::string& value) {
    Walk(&Root(), path, true)->value = value;
}

// ---- the class registry ---------------------------------------------------------

bool RegisterAutomationClass(const AutomationClass& cls) {
    if (cls.progId.empty() || !cls.factory)
        return false;
    Registry& registry = Classes();
    bool replaced = false;
    for (AutomationClass& known : registry.classes) {
        if (SameName(known.progId, cls.progId)) {
            // Replaced in place, so a class keeps its position in the searches below when it is
            // registered again.
            known = cls;
            replaced = true;
        }
    }
    if (!replaced)
        registry.classes.push_back(cls);
    const std::string clsid = GuidToString(cls.clsid);
    // These keys form a chain: ProgID to class id, class id to library id under Interface, and
    // library id to path under TypeLib. The path is then what LoadTypeLib takes.
    ClassKeySetValue(cls.progId + "\\CLSID", clsid);
    ClassKeySetValue("CLSID\\" + clsid + "\\ProgID", cls.progId);
    if (cls.typeLibrary && !cls.typeLibraryPath.empty()) {
        const std::string library =
            GuidToString(GUID{cls.clsid.data1 ^ 0x5A5A5A5Au, cls.clsid.data2, cls.clsid.data3, {}});
        ClassKeySetValue("Interface\\" + clsid + "\\TypeLib", library);
        ClassKeySetValue("TypeLib\\" + library + "\\1.0\\0\\win32", cls.typeLibraryPath);
        registry.libraries[Lower(cls.typeLibraryPath)] = cls.typeLibrary;
    }
    return true;
}

// Handles to keys below the root are invalid after this. Type libraries already handed out live on
// through their shared pointers.
void ClearAutomationClasses() {
    Classes().classes.clear();
    Classes().libraries.clear();
    Root().children.clear();
}

HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* out) {
    if (!progId || !out)
        return E_INVALIDARG;
    // Registered names are 8-bit text, so the name is converted before it is compared.
    const std::string name = Cp1252FromUtf16(progId, std::char_traits<char16_t>::length(progId));
    for (const AutomationClass& cls : Classes().classes) {
        if (SameName(cls.progId, name)) {
            *out = cls.clsid;
            return S_OK;
        }
    }
    return CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(const CLSID& clsid, BSTR* out) {
    for (const AutomationClass& cls : Classes().classes) {
        if (cls.clsid == clsid) {
            *out = SysAllocString(Utf16From1252(cls.progId).c_str());
            return S_OK;
        }
    }
    *out = nullptr;
    return REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstanceEx(const CLSID& clsid, IUnknown* outer, uint32_t, const COSERVERINFO* server,
                           uint32_t count, MULTI_QI* results) {
    // An outer object would mean aggregation, which is refused.
    if (outer || count == 0 || !results)
        return E_INVALIDARG;
    const AutomationClass* found = nullptr;
    // The search runs to the end, so the last class registered with this id is the one used.
    for (const AutomationClass& cls : Classes().classes) {
        if (cls.clsid == clsid)
            found = &cls;
    }
    if (!found)
        return REGDB_E_CLASSNOTREG;
    IUnknown* object = nullptr;
    const std::u16string name = server && server->name ? std::u16string(server->name) : std::u16string();
    const HRESULT made = found->factory(name, &object);
    // A factory that reports success but gives no object counts as a failed start of the server.
    if (made < 0 || !object)
        return made < 0 ? made : CO_E_SERVER_EXEC_FAILURE;
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
        void* itf = nullptr;
        // Each interface has its own result, and each one obtained carries a reference that the
        // caller must release.
        results[i].hr = object->QueryInterface(*results[i].iid, &itf);
        results[i].itf = static_cast<IUnknown*>(itf);
        any = any || results[i].hr >= 0;
    }
    // Gives up the factory's reference; the object now lives on only through the interfaces
    // obtained above. If there were none, this lets it go.
    object->Release();
    // One interface is enough for S_OK, so callers have to check hr in each entry.
    return any ? S_OK : E_NOINTERFACE;
}

HRESULT LoadTypeLib(const char16_t* path, std::shared_ptr<const TypeLibrary>& out) {
    // Cleared first, so every failure leaves the caller with null and not an earlier library.
    out.reset();
    if (!path)
        return E_INVALIDARG;
    const std::string key = Lower(Cp1252FromUtf16(path, std::char_traits<char16_t>::length(path)));
    auto it = Classes().libraries.find(key);
    if (it == Classes().libraries.end())
        return static_cast<HRESULT>(0x80029C4A); // TYPE_E_CANTLOADLIBRARY
    out = it->second;
    return S_OK;
}

std::string AutomationErrorText(HRESULT code) {
    static const struct {
        HRESULT code;
        const char* text;
    } kTexts[] = {
        {E_NOTIMPL, "Not implemented"},
        {E_NOINTERFACE, "No such interface supported"},
        {E_POINTER, "Invalid pointer"},
        {E_FAIL, "Unspecified error"},
        {E_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
        {E_INVALIDARG, "The parameter is incorrect."},
        {DISP_E_UNKNOWNINTERFACE, "Unknown interface."},
        {DISP_E_MEMBERNOTFOUND, "Member not found."},
        {DISP_E_PARAMNOTFOUND, "Parameter not found."},
        {DISP_E_TYPEMISMATCH, "Type mismatch."},
        {DISP_E_UNKNOWNNAME, "Unknown name."},
        {DISP_E_EXCEPTION, "Exception occurred."},
        {DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
        {REGDB_E_CLASSNOTREG, "Class not registered"},
        {CO_E_CLASSSTRING, "Invalid class string"},
        {CO_E_SERVER_EXEC_FAILURE, "Server execution failed"},
    };
    // Only exact codes match. S_OK and the code LoadTypeLib returns for an unknown path have no
    // row, so callers need a text of their own for them.
    for (const auto& row : kTexts) {
        if (row.code == code)
            return row.text;
    }
    return std::string();
}

} // namespace plat
