#include "script/model/dll_declaration.h"

#include <cassert>

#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "platform/os/library.h"
#include "platform/os/native_call.h"
#include "script/model/action_errors.h"
#include "script/model/dll_function_call.h"
#include "script/model/script_messages.h"
#include "script/model/script_variable.h"
#include "script/model/variable_context.h"

namespace {

constexpr int32_t kCodeLoadFailed = 102;

bool IsText(int32_t code) {
    return code == kXiTypeString || code == kXiTypeVarString;
}

// A signature property of one argument: every library argument may be left
// out of a call.
XiResProperty ArgumentProperty(const XiString& name, int32_t position) {
    auto property = XiMake<XiResPropertyImp>(name, position, kXiKindExpression);
    property->SetRequired(false);
    return XiResProperty(property);
}

// The type code of the value that holds an argument or the result on the
// script side. A Numeric travels as a double; a Numeric of no decimals
// (a library declaration gives none) would round it on the way, so a
// by-value argument and the result are held as Double and scaled only by the
// caller's own variable. A by-reference argument shares the caller's value.
int32_t HeldCode(int32_t code, bool byReference) {
    return code == kXiTypeNumeric && !byReference ? kXiTypeDouble : code;
}

} // namespace

// ---------------------------------------------------------------------------
// Argument and result declarations.

int32_t XiResDllFunctionArgumentDecImp::TypeCodeOfKeyword(int32_t keyword) noexcept {
    switch (keyword) {
    case 1007: // the text keyword: library text is always sized to its content
    case 1017:
        return kXiTypeVarString;
    case 1008:
        return kXiTypeShortInt;
    case 1009:
        return kXiTypeLongInt;
    case 1010:
        return kXiTypeFloat;
    case 1011:
        return kXiTypeDouble;
    case 1012:
        return kXiTypeNumeric;
    case 1016:
        return kXiTypeBoolean;
    default:
        return kXiTypeUnknown;
    }
}

XiResDllFunctionArgumentDecImp::XiResDllFunctionArgumentDecImp(XiResourceImp& reader, bool isResult) {
    if (!reader.ExpectComposite())
        return;
    while (reader.Next()) {
        switch (reader.GetKeywordId()) {
        case kXiKwDllName:
            name_ = reader.GetName();
            break;
        case kXiKwDllType: {
            const int32_t code = TypeCodeOfKeyword(reader.GetKeyword());
            if (code != kXiTypeUnknown)
                typeCode_ = code;
            break;
        }
        case kXiKwDllByReference:
            byReference_ = reader.GetBoolean() ? 1 : 0;
            break;
        default:
            reader.ReportUnknownProperty();
            break;
        }
    }
    Finish(reader, isResult);
}

void XiResDllFunctionArgumentDecImp::Finish(XiResourceImp& reader, bool isResult) {
    if (!isResult && name_.IsEmpty()) {
        XiReportThroughReader(reader, kXiMsgArgumentWithoutName);
        return;
    }
    if (!isResult && typeCode_ == kXiTypeUnknown)
        XiReportThroughReader(reader, kXiMsgArgumentWithoutType, name_);
    if (!IsText(typeCode_))
        return;
    if (!byReference_) {
        if (isResult)
            XiReportThroughReader(reader, kXiMsgTextResultByValue);
        else
            XiReportThroughReader(reader, kXiMsgTextArgumentByValue, name_);
    }
    // Text always travels as the address of a buffer.
    byReference_ = 1;
}

// ---------------------------------------------------------------------------
// Load state.

bool XiResDllModuleImp::Load() {
    if (!loaded_ && notTried_) {
        notTried_ = 0;
        module_ = plat::LoadLibraryA(library_.c_str());
        if (module_) {
            loaded_ = 1;
        } else {
            XiString message;
            LookupString(message, kXiMsgLibraryNotLoaded, library_);
            ReportActionNote(kCodeLoadFailed, message);
        }
    }
    return loaded_ != 0;
}

// ---------------------------------------------------------------------------
// Library declarations.

XiResDllDeclarationImp::XiResDllDeclarationImp(XiResourceImp& reader, const XiResVariableContext& context)
    : module_(XiMake<XiResDllModuleImp>()) {
    if (!reader.ExpectComposite())
        return;
    while (reader.Next()) {
        switch (reader.GetKeywordId()) {
        case kXiKwDllFunction:
            functions_.Append(XiMake<XiResDllFunctionDefImp>(reader, context, module_));
            break;
        case kXiKwDllLibrary:
            module_->SetLibrary(reader.GetString());
            break;
        default:
            reader.ReportUnknownProperty();
            break;
        }
    }
}

XiResDllDeclarationImp::XiResDllDeclarationImp(const XiResDllDeclarationImp& other)
    : XiImp(other), module_(XiMake<XiResDllModuleImp>()) {
    module_->SetLibrary(other.GetLibrary());
    for (int32_t i = 0; i < other.functions_.GetCount(); ++i) {
        XiResFunctionDef copy;
        other.functions_.AtAs<XiResDllFunctionDefImp>(i)->Clone(copy);
        functions_.Append(copy);
    }
}

// ---------------------------------------------------------------------------
// Declared functions: reading.

XiResDllFunctionDefImp::XiResDllFunctionDefImp(XiResourceImp& reader, const XiResVariableContext& context,
                                               const XiResDllModule& module)
    : module_(module) {
    assert(module.IsSet());
    if (!reader.ExpectComposite())
        return;
    while (reader.Next()) {
        if (!ReadProperty(reader, context))
            reader.ReportUnknownProperty();
    }
}

XiResDllFunctionDefImp::XiResDllFunctionDefImp(const XiResDllFunctionDefImp& other)
    : XiResFunctionDefImp(other), module_(other.module_), entryName_(other.entryName_),
      scriptName_(other.scriptName_), standardCall_(other.standardCall_), resultDec_(other.resultDec_) {
    // A copy without its declarations would call the export with none of
    // its arguments.
    for (int32_t i = 0; i < other.argumentDecs_.GetCount(); ++i)
        argumentDecs_.Append(other.argumentDecs_.At(i));
}

XiResDllFunctionDefImp::~XiResDllFunctionDefImp() = default;

void XiResDllFunctionDefImp::GetName(XiString& out) const {
    out = scriptName_;
}

void XiResDllFunctionDefImp::MakeCall(XiResAction& out, XiResourceImp& callReader,
                                      const XiResVariableContext&, int32_t) {
    out = XiMake<XiResActionDllFunctionImp>(callReader, GetResultType(), GetLocalContext(),
                                            XiResFunctionDef(this), GetArgumentCount());
}

void XiResDllFunctionDefImp::Execute(const XiResVariableContext&) {}

void XiResDllFunctionDefImp::Clone(XiResFunctionDef& out) const {
    out = XiMake<XiResDllFunctionDefImp>(*this);
}

bool XiResDllFunctionDefImp::ReadProperty(XiResourceImp& reader, const XiResVariableContext&) {
    switch (reader.GetKeywordId()) {
    case kXiKwDllResult:
        ReadResult(reader);
        return true;
    case kXiKwDllArgument:
        ReadArgument(reader);
        return true;
    case kXiKwDllEntryName:
        entryName_ = reader.GetName();
        if (scriptName_.IsEmpty()) {
            // Callable under its export's name until a script name comes.
            scriptName_ = entryName_;
            if (GetSignature().IsEmpty())
                NewSignature(scriptName_);
        }
        return true;
    case kXiKwDllScriptName:
        scriptName_ = reader.GetName();
        NewSignature(scriptName_);
        return true;
    case kXiKwDllStandardCall:
        standardCall_ = reader.GetBoolean() ? 1 : 0;
        return true;
    default:
        return false;
    }
}

void XiResDllFunctionDefImp::NewSignature(const XiString& name) {
    // The base gives a signature a "this" argument when one argument was
    // counted (a method's); a library function has none.
    const int32_t count = GetArgumentCount();
    SetArgumentCount(0);
    StartSignature(name);
    SetArgumentCount(count);
}

void XiResDllFunctionDefImp::ReadResult(XiResourceImp& reader) {
    resultDec_ = XiMake<XiResDllFunctionArgumentDecImp>(reader, true);
    SetResultType(XiValueType(new XiValueTypeImp(HeldCode(resultDec_->GetTypeCode(), false))));
}

void XiResDllFunctionDefImp::ReadArgument(XiResourceImp& reader) {
    auto declaration = XiMake<XiResDllFunctionArgumentDecImp>(reader, false);
    const XiString& name = declaration->GetName();
    const int32_t code = HeldCode(declaration->GetTypeCode(), declaration->IsByReference());
    auto variable = XiMake<XiResVariableImp>(name, XiValueType(new XiValueTypeImp(code)));
    variable->SetReferenceVariable(declaration->IsByReference());
    // A second argument of the name keeps the first one's variable.
    (void)GetLocalContext()->AddVariable(XiHandle<XiVariableImp>(variable), false);
    if (GetSignature().IsEmpty())
        NewSignature(scriptName_);
    XiResProperty existing;
    GetSignature()->FindPropertyByName(existing, name, nullptr);
    if (existing.IsSet()) {
        XiReportThroughReader(reader, kXiMsgDuplicateArgument, name);
        return;
    }
    SetArgumentCount(GetArgumentCount() + 1);
    GetSignature()->AddProperty(ArgumentProperty(name, GetArgumentCount()), 0);
    argumentDecs_.Append(declaration);
}
