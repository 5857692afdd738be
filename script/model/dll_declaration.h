#pragma once

#include <cstdint>
#include <memory>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"
#include "script/model/function_def.h"

class XiResourceImp;
class XiResVariableContextImp;
namespace plat {
class NativeCallInterface;
}

// Keywords of a library declaration and of its function declarations.
enum XiResDllKeyword : int32_t {
    kXiKwDllDeclaration = 1073, // a library declaration in a script definition
    kXiKwDllFunction = 1034,    // composite: one declared function
    kXiKwDllLibrary = 1046,     // string: the library's file name
    kXiKwDllResult = 1036,      // composite: the result declaration
    kXiKwDllArgument = 1037,    // composite: one argument declaration
    kXiKwDllName = 1004,        // name of an argument
    kXiKwDllType = 1005,        // keyword: the type of an argument or result
    kXiKwDllByReference = 1038, // boolean
    kXiKwDllEntryName = 1074,   // name: the export looked up in the library
    kXiKwDllScriptName = 1075,  // name: the name scripts call the function by
    kXiKwDllStandardCall = 1088 // boolean: the callee removes its arguments
};

// The declaration of one argument or of the result of a library function:
// its name, its type code and whether it travels by reference. Text is
// always passed by reference (a text declared otherwise is reported and
// passed by reference all the same). Immutable once read.
class XiResDllFunctionArgumentDecImp : public XiImp {
    XI_TYPE_OWN(XiResDllFunctionArgumentDecImp)

public:
    // Reads the declaration the reader stands on; faults go through the
    // reader (702 no name, 703 no usable type, 725/726 text by value).
    XiResDllFunctionArgumentDecImp(XiResourceImp& reader, bool isResult);
    ~XiResDllFunctionArgumentDecImp() override = default;

    const XiString& GetName() const noexcept { return name_; }
    bool IsByReference() const noexcept { return byReference_ != 0; }
    int32_t GetTypeCode() const noexcept { return typeCode_; }

    // The value type code of a type keyword; Unknown (14) for a keyword
    // that no library type has.
    static int32_t TypeCodeOfKeyword(int32_t keyword) noexcept;

private:
    void Finish(XiResourceImp& reader, bool isResult);

    XiString name_;           // also the name of the argument's variable
    uint8_t byReference_ = 0; // passed as the address of its buffer
    int32_t typeCode_ = 14;   // XiValueTypeCode; Unknown until a type is read
};

using XiResDllFunctionArgumentDec = XiHandle<XiResDllFunctionArgumentDecImp>;

// Whether a library is loaded: the state that a declaration and every
// function read with it share, so that a function (or a clone of one) never
// outlives what it needs for its call. The library is tried once; after a
// failure it is never tried again.
//
// States: untried (module null, not tried 1) -> loaded (module set, loaded 1)
// or failed (module null, not tried 0).
class XiResDllModuleImp : public XiImp {
    XI_TYPE_OWN(XiResDllModuleImp)

public:
    XiResDllModuleImp() = default;
    ~XiResDllModuleImp() override = default;

    // Loads the library on the first call (705, code 102, to the action note
    // receiver when it cannot be loaded); whether it is loaded.
    [[nodiscard]] bool Load();
    void* GetModule() const noexcept { return module_; }
    const XiString& GetLibrary() const noexcept { return library_; }
    void SetLibrary(const XiString& library) { library_ = library; }

private:
    XiString library_;       // handed to the loader unchanged
    void* module_ = nullptr; // the loaded library; never unloaded
    uint8_t loaded_ = 0;     // module_ is set
    uint8_t notTried_ = 1;   // no load was attempted yet
};

using XiResDllModule = XiHandle<XiResDllModuleImp>;

// The declaration of one outside library: its file name (also its name in
// the declaring context) and its functions in declaration order. The
// functions are added to the context with the declaration
// (XiResVariableContextImp::AddDllDeclaration).
class XiResDllDeclarationImp : public XiImp {
    XI_TYPE_OWN(XiResDllDeclarationImp)

public:
    // Reads the declaration node the reader stands on.
    XiResDllDeclarationImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    // The same library name and clones of the functions (which keep the load
    // state of the declaration they were read with); not loaded.
    XiResDllDeclarationImp(const XiResDllDeclarationImp& other);
    ~XiResDllDeclarationImp() override = default;
    XiResDllDeclarationImp& operator=(const XiResDllDeclarationImp&) = delete;

    // Loads the library on first use; whether it is loaded.
    [[nodiscard]] bool Load() { return module_->Load(); }
    const XiString& GetLibrary() const noexcept { return module_->GetLibrary(); }
    const XiHandleArray& GetFunctions() const noexcept { return functions_; }
    const XiResDllModule& GetModule() const noexcept { return module_; }

private:
    XiHandleArray functions_{10}; // XiResDllFunctionDefImp, in declaration order
    XiResDllModule module_;       // the library's name and load state; never empty
};

using XiResDllDeclaration = XiHandle<XiResDllDeclarationImp>;

// One declared function of a library. Each argument declaration has a
// variable of its name and type in the local scope; a call statement
// (XiResActionDllFunctionImp) puts the call's values into those variables
// and calls Call, which makes the native call: text in a buffer of its
// length + 1 passed by address, numbers and flags by value or by the address
// of their buffer, the result converted into the caller's value and every
// by-reference buffer written back into its variable.
//
// The standard-call flag is read and kept but changes nothing: a 64-bit
// Linux library has a single calling convention.
class XiResDllFunctionDefImp : public XiResFunctionDefImp {
    XI_TYPE_KIND(XiResDllFunctionDefImp, XiResFunctionDefImp)

public:
    // Reads the function node the reader stands on; the declaration is the
    // one being read (its load state is shared).
    XiResDllFunctionDefImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context,
                           const XiResDllModule& module);
    // The base's copy, the names, the flag and the declarations (shared:
    // they do not change after reading); not resolved.
    XiResDllFunctionDefImp(const XiResDllFunctionDefImp& other);
    ~XiResDllFunctionDefImp() override;
    XiResDllFunctionDefImp& operator=(const XiResDllFunctionDefImp&) = delete;

    // The script name.
    void GetName(XiString& out) const override;
    // A call statement over the call reader's argument expressions.
    void MakeCall(XiResAction& out, XiResourceImp& callReader,
                  const XiHandle<XiResVariableContextImp>& context, int32_t mode) override;
    // Nothing: the call statement calls Call.
    void Execute(const XiHandle<XiResVariableContextImp>& context) override;
    void Clone(XiHandle<XiResFunctionDefImp>& out) const override;

    // One property of the function node; false for a keyword of no
    // function declaration (the caller reports it).
    bool ReadProperty(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    // The export's address, looked up after loading the library; a failed
    // lookup is tried again on the next call, a failed load never.
    [[nodiscard]] bool ResolveEntry();
    // The native call with the values of the context's variables named like
    // the arguments; the result into result (deep assignment) when the
    // function has one and result is set. A missing library or export is
    // reported (705 once, 704 with code 101 on every call) and nothing is
    // called.
    void Call(const XiHandle<XiResVariableContextImp>& context, const XiValue& result);

    const XiString& GetEntryName() const noexcept { return entryName_; }
    const XiString& GetScriptName() const noexcept { return scriptName_; }
    bool IsStandardCall() const noexcept { return standardCall_ != 0; }
    const XiHandleArray& GetArgumentDeclarations() const noexcept { return argumentDecs_; }
    const XiResDllFunctionArgumentDec& GetResultDeclaration() const noexcept { return resultDec_; }
    const XiResDllModule& GetModule() const noexcept { return module_; }

private:
    void ReadResult(XiResourceImp& reader);
    void ReadArgument(XiResourceImp& reader);
    // A new signature of the name; the arguments already counted keep
    // their positions.
    void NewSignature(const XiString& name);
    // Prepares the call interface from the declarations; false when it cannot.
    bool PrepareInterface();

    XiResDllModule module_;                                    // the declaration's load state; never empty
    XiString entryName_;                                       // the export's name
    XiString scriptName_;                                      // the name scripts call it by
    void* entryPoint_ = nullptr;                               // resolved at the first successful lookup
    uint8_t standardCall_ = 0;                                 // as declared; no meaning on this platform
    XiHandleArray argumentDecs_{10};                           // XiResDllFunctionArgumentDecImp, in order
    XiResDllFunctionArgumentDec resultDec_;                    // empty without result
    std::unique_ptr<plat::NativeCallInterface> callInterface_; // prepared at the first call
};

using XiResDllFunctionDef = XiHandle<XiResDllFunctionDefImp>;
