#include "script/model/script_definitions.h"

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "script/model/script_variable.h"
#include "script/model/variable_context.h"

namespace {

constexpr XiStringId kMsgDuplicateVariable = 635;

void ReadVariable(XiResourceImp& reader, const XiResVariableContext& context) {
    XiResVariable variable = XiMake<XiResVariableImp>(reader, context);
    if (!variable->HasType() || context->AddVariable(variable, false))
        return;
    XiString message;
    LookupString(message, kMsgDuplicateVariable, variable->GetName());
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
    case kXiKwDefineType:
        context->ReadTypeDeclaration(reader);
        return true;
    default:
        return false;
    }
}
