/*
 * Turns the declaration node of a class implemented by the program into a class definition that
 * holds signatures only. Read sets up the scopes and hands each property to ReadProperty, which
 * enters the name into the defining scope, puts methods into the member scope and constructors
 * into the constructor list. The function definitions read just a name and arguments, and their
 * MakeCall and Execute do nothing, so a kind derived from the class has to build the calls itself.
 */
#include "script/model/builtin_class.h"

#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "script/model/script_messages.h"
#include "script/model/script_variable.h"
#include "script/model/value_object.h"
#include "script/model/variable_context.h"

XiResBuiltInClassDefImp::XiResBuiltInClassDefImp() : XiResClassDefImp(XiString()) {}

// ReadProperty is virtual, and a call from this class's own constructor could not reach a derived
// kind's override, so reading is a separate step that the derived class starts. The scopes have to
// exist before the loop, since names, methods and constructors go straight into them.
void XiResBuiltInClassDefImp::Read(XiResourceImp& reader, const XiResVariableContext& context) {
    IncRef(); // handles to the class are made and dropped while it is read
    MakeScopes(context);
    while (reader.Next()) {
        if (!ReadProperty(reader))
            reader.ReportUnknownProperty();
    }
    StorePrototype(XiMake<XiResValueObjectImp>(this));
    DecRef();
}

bool XiResBuiltInClassDefImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwClassKind:
        // MakeClass looks at this property without consuming it, so it turns up again here; false
        // would report it as unknown.
        return true; // chose the maker already
    case kXiKwBuiltInName:
        EnterName(reader, reader.GetName());
        return true;
    case kXiKwBuiltInMethod: {
        XiResFunctionDef method(new XiResBuiltInClassFunctionDefImp(reader, memberContext_, ownType_));
        XiString name;
        method->GetName(name);
        if (!memberContext_->AddFunction(method, false))
            XiReportThroughReader(reader, kXiMsgDuplicateFunction, name);
        return true;
    }
    case kXiKwBuiltInConstructor:
        AddConstructor(XiResFunctionDef(new XiResBuiltInClassFunctionDefImp(XiString("Constructor"), reader,
                                                                            thisScope_, ownType_)),
                       reader);
        return true;
    default:
        return false;
    }
}

void XiResBuiltInClassDefImp::ReportNotImplemented(XiResourceImp& callReader,
                                                   const XiResFunctionDef& method) {
    const XiError& errors = callReader.GetErrors();
    if (errors.IsEmpty())
        return;
    XiString name;
    method->GetName(name);
    XiString message;
    LookupString(message, kXiMsgUnknownFunction, name);
    errors->Report(1, message);
}

XiResBuiltInClassFunctionDefImp::XiResBuiltInClassFunctionDefImp(XiResourceImp& reader,
                                                                 const XiResVariableContext&,
                                                                 const XiValueType& thisType)
    : errorReceiver_(reader.GetErrors()) {
    // "this" is declared before the arguments are read, so it keeps the first place. Without a
    // this-type the method has no "this".
    if (thisType.IsSet()) {
        DeclareThis(thisType);
        GetLocalContext()->SetMethodContext(true);
    }
    if (reader.ExpectComposite())
        ReadAll(reader);
}

XiResBuiltInClassFunctionDefImp::XiResBuiltInClassFunctionDefImp(const XiString& name, XiResourceImp& reader,
                                                                 const XiResVariableContext& context,
                                                                 const XiValueType& thisType)
    : errorReceiver_(reader.GetErrors()) {
    BindThisTo(context, thisType);
    // The signature has to be started before ReadAll, because ReadDeclaration refuses an argument
    // while there is none.
    StartSignature(name);
    // A built-in class has no base class, so no base constructor is looked for.
    ReadAll(reader);
}

XiResBuiltInClassFunctionDefImp::XiResBuiltInClassFunctionDefImp(const XiResBuiltInClassFunctionDefImp& other)
    : XiResFunctionDefImp(other) {}

void XiResBuiltInClassFunctionDefImp::ReadAll(XiResourceImp& reader) {
    while (reader.Next()) {
        if (!ReadDeclaration(reader))
            reader.ReportUnknownProperty();
    }
}

bool XiResBuiltInClassFunctionDefImp::ReadDeclaration(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwBuiltInArgument: {
        // Declarations are written name first: an argument before the name
        // has no signature to go into.
        if (GetSignature().IsEmpty())
            return false;
        XiResProperty argument;
        ReadPropertyDefinition(argument, reader, XiResProperty());
        // An argument node that gives no property is skipped, yet counts as read.
        if (argument.IsSet())
            GetSignature()->AddProperty(argument, 0);
        return true;
    }
    case kXiKwBuiltInName:
        StartSignature(reader.GetName());
        return true;
    default:
        return false;
    }
}

void XiResBuiltInClassFunctionDefImp::MakeCall(XiResAction& out, XiResourceImp&, const XiResVariableContext&,
                                               int32_t) {
    // With an empty action the inherited MakeMethodCall and MakeConstructorCall give an empty
    // expression, so a kind that wants calls must override them.
    out.Reset();
}

void XiResBuiltInClassFunctionDefImp::Execute(const XiResVariableContext&) {}

void XiResBuiltInClassFunctionDefImp::Clone(XiResFunctionDef& out) const {
    out = XiResFunctionDef(new XiResBuiltInClassFunctionDefImp(*this));
}
