// The native call of a declared library function: arguments from the
// variables of a context into buffers of their own, the call over the
// prepared interface, the result into the caller's value and the
// by-reference buffers back into their variables.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/message_text.h"
#include "core/values/value_type.h"
#include "core/values/variable.h"
#include "platform/os/library.h"
#include "platform/os/native_call.h"
#include "script/model/action_errors.h"
#include "script/model/dll_declaration.h"
#include "script/model/script_messages.h"
#include "script/model/variable_context.h"

namespace {

using plat::NativeType;

constexpr int32_t kCodeNoEntry = 101;

bool IsText(int32_t code) {
    return code == kXiTypeString || code == kXiTypeVarString;
}

// Bytes of the buffer of a number or flag of the code; a type without a
// native form gets a pointer's worth of zeros.
int32_t FixedSize(int32_t code) {
    const int32_t size = XiValueTypeImp::ScalarDataSize(code);
    return size != 0 ? size : static_cast<int32_t>(sizeof(void*));
}

NativeType ValueType(int32_t code) {
    switch (code) {
    case kXiTypeShortInt:
        return NativeType::kInt16;
    case kXiTypeLongInt:
        return NativeType::kInt32;
    case kXiTypeFloat:
        return NativeType::kFloat;
    case kXiTypeDouble:
    case kXiTypeNumeric:
        return NativeType::kDouble;
    case kXiTypeBoolean:
        return NativeType::kBool8;
    default:
        return NativeType::kPointer; // text, and a null pointer for a type without native form
    }
}

NativeType ArgumentType(const XiResDllFunctionArgumentDecImp& declaration) {
    return declaration.IsByReference() ? NativeType::kPointer : ValueType(declaration.GetTypeCode());
}

// The native result of a result type code; none for a code without one.
NativeType ResultType(int32_t code) {
    switch (code) {
    case kXiTypeVarString:
    case kXiTypeShortInt:
    case kXiTypeLongInt:
    case kXiTypeFloat:
    case kXiTypeDouble:
    case kXiTypeNumeric:
    case kXiTypeBoolean:
        return ValueType(code);
    default:
        return NativeType::kVoid;
    }
}

// One argument of a call: a heap block of its own, freed with the call.
struct NativeArgument {
    std::unique_ptr<char[]> buffer;
    int32_t size = 0;
    void* address = nullptr; // the buffer; what a by-reference argument passes
};

// The text buffer: a String value's type length + 1 bytes, any other text
// its length + 1 (one byte for no value at all), the text cut to fit.
void FillText(NativeArgument& argument, const XiValue& value) {
    XiString text;
    if (value.IsSet())
        value->ToString(text);
    int32_t size = text.GetLength() + 1;
    if (value.IsSet() && value->GetTypeCode() == kXiTypeString)
        size = std::max(value->GetType()->GetLength(), 0) + 1;
    argument.size = size;
    argument.buffer.reset(new char[static_cast<size_t>(size)]());
    std::memcpy(argument.buffer.get(), text.c_str(),
                static_cast<size_t>(std::min(text.GetLength(), size - 1)));
}

void FillFixed(NativeArgument& argument, int32_t code, const XiValue& value) {
    argument.size = FixedSize(code);
    argument.buffer.reset(new char[static_cast<size_t>(argument.size)]());
    if (value.IsEmpty())
        return;
    char* data = argument.buffer.get();
    switch (code) {
    case kXiTypeShortInt: {
        const int16_t number = value.AsShortInt();
        std::memcpy(data, &number, sizeof number);
        break;
    }
    case kXiTypeLongInt: {
        const int32_t number = value.AsLongInt();
        std::memcpy(data, &number, sizeof number);
        break;
    }
    case kXiTypeFloat: {
        const float number = value.AsFloat();
        std::memcpy(data, &number, sizeof number);
        break;
    }
    case kXiTypeDouble:
    case kXiTypeNumeric: { // a Numeric travels as its unscaled value
        const double number = value.AsDouble();
        std::memcpy(data, &number, sizeof number);
        break;
    }
    case kXiTypeBoolean:
        data[0] = value.AsBoolean() ? 1 : 0;
        break;
    default:
        break;
    }
}

XiValue VariableValue(const XiResVariableContext& context, const XiString& name) {
    XiHandle<XiVariableImp> variable;
    if (context.IsSet())
        context->LookupVariable(variable, name);
    return variable.IsSet() ? XiValue(variable->GetValueHandle()) : XiValue();
}

// The value that receives the native result, of the result's own code (a
// Numeric result comes back as a Double, scaled when it is assigned).
XiValue IntermediateResult(int32_t code) {
    if (code == kXiTypeNumeric)
        code = kXiTypeDouble;
    return XiValue(XiValueType(new XiValueTypeImp(XiString(), code, 0)));
}

void StoreResult(XiValue& intermediate, int32_t code, const plat::NativeResult& native) {
    if (code == kXiTypeVarString) {
        // A function that answers no text answers the empty text.
        const char* text = static_cast<const char*>(native.pointer);
        intermediate = XiValue(XiString(text ? text : ""));
        return;
    }
    void* data = intermediate->DataPointer();
    switch (code) {
    case kXiTypeShortInt:
        std::memcpy(data, &native.int16, sizeof native.int16);
        break;
    case kXiTypeLongInt:
        std::memcpy(data, &native.int32, sizeof native.int32);
        break;
    case kXiTypeFloat:
        std::memcpy(data, &native.single, sizeof native.single);
        break;
    case kXiTypeDouble:
    case kXiTypeNumeric:
        std::memcpy(data, &native.number, sizeof native.number);
        break;
    case kXiTypeBoolean:
        std::memcpy(data, &native.flag, sizeof native.flag);
        break;
    default:
        break;
    }
}

void WriteBack(NativeArgument& argument, int32_t code, const XiValue& value) {
    char* data = argument.buffer.get();
    if (IsText(code)) {
        // Whatever the function wrote, the text ends inside its buffer.
        data[argument.size - 1] = '\0';
        (void)value->SetFromData(kXiTypeString, data);
        return;
    }
    if (code == kXiTypeNumeric) {
        double number;
        std::memcpy(&number, data, sizeof number);
        ConvertValue(XiValue(number), value);
        return;
    }
    if (code >= kXiTypeShortInt && code <= kXiTypeBoolean)
        (void)value->SetFromData(code, data);
}

} // namespace

bool XiResDllFunctionDefImp::ResolveEntry() {
    if (!entryPoint_) {
        if (!module_->Load())
            return false;
        entryPoint_ = plat::GetProcAddress(module_->GetModule(), entryName_.c_str());
    }
    return entryPoint_ != nullptr;
}

bool XiResDllFunctionDefImp::PrepareInterface() {
    if (callInterface_ && callInterface_->IsPrepared())
        return true;
    std::vector<NativeType> types;
    for (int32_t i = 0; i < argumentDecs_.GetCount(); ++i)
        types.push_back(ArgumentType(*argumentDecs_.AtAs<XiResDllFunctionArgumentDecImp>(i)));
    const int32_t resultCode = resultDec_.IsSet() ? resultDec_->GetTypeCode() : kXiTypeUnknown;
    callInterface_ = std::make_unique<plat::NativeCallInterface>();
    return callInterface_->Prepare(ResultType(resultCode), types.data(), static_cast<int32_t>(types.size()));
}

void XiResDllFunctionDefImp::Call(const XiResVariableContext& context, const XiValue& result) {
    if (!ResolveEntry() || !PrepareInterface()) {
        XiString message;
        LookupString(message, kXiMsgNoEntry, scriptName_);
        ReportActionNote(kCodeNoEntry, message);
        return;
    }
    const int32_t resultCode = resultDec_.IsSet() ? resultDec_->GetTypeCode() : kXiTypeUnknown;
    const bool hasResult = ResultType(resultCode) != NativeType::kVoid;
    XiValue intermediate;
    if (hasResult)
        intermediate = IntermediateResult(resultCode);

    const int32_t count = argumentDecs_.GetCount();
    std::vector<NativeArgument> arguments(static_cast<size_t>(count));
    std::vector<void*> slots(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const auto& declaration = *argumentDecs_.AtAs<XiResDllFunctionArgumentDecImp>(i);
        NativeArgument& argument = arguments[static_cast<size_t>(i)];
        const XiValue value = VariableValue(context, declaration.GetName());
        if (IsText(declaration.GetTypeCode()))
            FillText(argument, value);
        else
            FillFixed(argument, declaration.GetTypeCode(), value);
        argument.address = argument.buffer.get();
        slots[static_cast<size_t>(i)] =
            declaration.IsByReference() ? static_cast<void*>(&argument.address) : argument.address;
    }

    plat::NativeResult native;
    if (hasResult && resultCode != kXiTypeVarString)
        intermediate->SetNull(false);
    callInterface_->Call(entryPoint_, slots.data(), native);
    if (hasResult) {
        StoreResult(intermediate, resultCode, native);
        if (result.IsSet())
            result->Assign(intermediate);
    }

    for (int32_t i = 0; i < count; ++i) {
        const auto& declaration = *argumentDecs_.AtAs<XiResDllFunctionArgumentDecImp>(i);
        if (!declaration.IsByReference())
            continue;
        const XiValue value = VariableValue(context, declaration.GetName());
        // The result, when it is also an argument's variable, wins.
        if (value.IsEmpty() || value.Get() == result.Get())
            continue;
        WriteBack(arguments[static_cast<size_t>(i)], declaration.GetTypeCode(), value);
    }
}
