/*
 * Sorts one property of a script scope by its keyword and enters the definition it describes into
 * the variable context. Variables, functions and library declarations are built from the reader
 * first and then offered to the context, and a refusal is reported through the reader as a
 * duplicate. Classes enter themselves while being read, and named types are read by the context
 * itself.
 */
#include "script/model/script_definitions.h"

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "script/model/class_def.h"
#include "script/model/com_class.h"
#include "script/model/dll_declaration.h"
#include "script/model/script_function.h"
#include "script/model/script_messages.h"
#include "script/model/script_variable.h"
#include "script/model/variable_context.h"

namespace {

void ReadVariable(XiResourceImp& reader, const XiResVariableContext& context) {
    XiResVariable variable = XiMake<XiResVariableImp>(reader, context);
    // A variable that came out without a type is dropped here without a message; the duplicate
    // message is only for one the context refuses.
    if (!variable->HasType() || context->AddVariable(variable, false))
        return;
    XiString message;
    LookupString(message, kXiMsgDuplicateMember, variable->GetName());
    reader.ReportError(message);
}

void ReadFunction(XiResourceImp& reader, const XiResVariableContext& context) {
    // The empty type means there is no "this": the function is read as a free one.
    auto function = XiMake<XiResScriptFunctionDefImp>(reader, context, XiValueType());
    if (function->IsQualifiedByClass())
        return; // its class has taken the body
    if (context->AddFunction(XiResFunctionDef(function), false))
        return;
    XiString name;
    function->GetName(name);
    XiString message;
    LookupString(message, kXiMsgDuplicateFunction, name);
    reader.ReportError(message);
}

void ReadClass(XiResourceImp& reader, const XiResVariableContext& context) {
    XiResClassDef builtIn;
    // The built-in kinds are tried first; only when none of them takes the node is it read as a
    // class written in script.
    XiResClassDefImp::MakeClass(builtIn, reader, context);
    if (builtIn.IsSet())
        return;
    // The class enters itself into the context while it reads its name.
    XiResClassDef made(new XiResClassDefImp(reader, context));
}

void ReadDllDeclaration(XiResourceImp& reader, const XiResVariableContext& context) {
    auto declaration = XiMake<XiResDllDeclarationImp>(reader, context);
    if (context->AddDllDeclaration(declaration))
        return;
    XiString message;
    LookupString(message, kXiMsgDuplicateDll, declaration->GetLibrary());
    reader.ReportError(message);
}

} // namespace

bool ReadScriptDefinition(XiResourceImp& reader, const XiResVariableContext& context) {
    assert(context.IsSet());
    switch (reader.GetKeywordId()) {
    case kXiKwDefineVariable:
    case kXiKwDefineVariableAlt:
        ReadVariable(reader, context);
        return true;
    case kXiKwFunctionDefinition:
        ReadFunction(reader, context);
        return true;
    case kXiKwClassDefinition:
        ReadClass(reader, context);
        return true;
    // The braces give the handle a scope of its own, as a switch may not jump past its
    // initialisation to the later labels.
    case kXiKwCOMClass: {
        // The class enters itself into the context while it reads its name.
        XiResClassDef made(new XiResCOMClassDefImp(reader, context));
        return true;
    }
    case kXiKwDefineType:
        context->ReadTypeDeclaration(reader);
        return true;
    case kXiKwDefineDll:
        ReadDllDeclaration(reader, context);
        return true;
    default:
        return false;
    }
}
