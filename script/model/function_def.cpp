/*
 * Reads a function definition property by property and builds from it a call signature, a result
 * type, a list of arguments and a local scope. The name opens the signature; arguments read after
 * it join the signature, the scope and the list together, numbered by one running count. A
 * method's "this" has to be set up before the name is read, since that is when it enters the
 * signature. MakeCallNode later matches a caller's named arguments against that signature.
 * Argument and scope objects come from two replaceable makers shared by all definitions.
 */
#include "script/model/function_def.h"

#include <cassert>

#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_node.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "script/model/function_argument.h"
#include "script/model/script_messages.h"
#include "script/model/script_variable.h"
#include "script/model/variable_context.h"

namespace {

constexpr XiStringId kMsgNoResultType = 575;

const XiString kThis("this");

void MakeArgument(XiResArgument& out, XiResourceImp& reader, const XiResVariableContext& context,
                  XiResFunctionDefImp* owner) {
    out = XiMake<XiResArgumentImp>(reader, context, owner);
}

void MakePlainContext(XiResVariableContext& out) {
    out = XiMake<XiResVariableContextImp>();
}

// A scope maker has to fill its out parameter, because SetParentContext and the copy constructor
// use the local scope without checking it. An argument maker may leave its own empty; ReadArgument
// then skips the argument.
XiResFunctionDefImp::ArgumentMaker gArgumentMaker = MakeArgument;
XiResFunctionDefImp::LocalContextMaker gContextMaker = MakePlainContext;

XiResProperty ArgumentProperty(const XiString& name, int32_t id, bool required) {
    auto property = XiMake<XiResPropertyImp>(name, id, kXiKindExpression);
    property->SetRequired(required);
    return XiResProperty(property);
}

} // namespace

void XiReportThroughReader(XiResourceImp& reader, int32_t id, const XiString& a, const XiString& b) {
    XiString message;
    LookupString(message, id, a, b);
    reader.ReportError(message);
}

XiResFunctionDefImp::XiResFunctionDefImp() {
    gContextMaker(localContext_);
}

// The signature handle is shared, so a property added through one copy shows up in the other.
// StartSignature replaces the handle of its own object only.
XiResFunctionDefImp::XiResFunctionDefImp(const XiResFunctionDefImp& other)
    : XiImp(other), signature_(other.signature_), resultType_(other.resultType_),
      argumentCount_(other.argumentCount_), qualifiedByClass_(other.qualifiedByClass_) {
    XiExprContext scope;
    // Clone hands the scope back as a general expression context, hence the cast to the script
    // scope type.
    other.localContext_->Clone(scope);
    localContext_ = XiResVariableContext::Cast(scope);
    for (int32_t i = 0; i < other.arguments_.GetCount(); ++i) {
        XiResArgument copy;
        other.arguments_.AtAs<XiResArgumentImp>(i)->Clone(copy);
        arguments_.Append(copy);
    }
}

XiResFunctionDefImp::~XiResFunctionDefImp() {
    // This is also the order in which the members would be destroyed by themselves, the reverse of
    // their declaration.
    arguments_.RemoveAll();
    localContext_.Reset();
    resultType_.Reset();
    signature_.Reset();
}

void XiResFunctionDefImp::GetName(XiString& out) const {
    if (signature_.IsSet())
        out = signature_->GetName();
    else
        out.Empty();
}

void XiResFunctionDefImp::GetBody(XiResAction& out) const {
    out.Reset();
}

void XiResFunctionDefImp::GetBodyNode(XiHandle<XiResNodeImp>& out) const {
    out.Reset();
}

bool XiResFunctionDefImp::AcceptArgument(const XiResArgument&, XiResourceImp&) {
    return true;
}

void XiResFunctionDefImp::SetParentContext(const XiResVariableContext& context) {
    localContext_->SetParent(context);
}

void XiResFunctionDefImp::Bind(const XiResVariableContext&) {}

void XiResFunctionDefImp::SetBody(const XiResAction&, const XiHandle<XiResNodeImp>&) {}

void XiResFunctionDefImp::StartSignature(const XiString& name) {
    // Replaces any earlier signature. A count of 1 left by AddThisArgument puts "this" in as the
    // first property, with id 1.
    signature_ = XiMake<XiResCompositePropertyImp>(name, 0);
    if (argumentCount_ == 1)
        signature_->AddProperty(ArgumentProperty(kThis, 1, true), 0);
}

void XiResFunctionDefImp::AddThisArgument(const XiString& name, const XiValueType& type,
                                          const XiHandle<XiVariableImp>& variable) {
    // The cast below is unchecked in builds without asserts, so callers must pass a script
    // variable. DeclareThis makes one and BindThisTo tests for it.
    assert(variable.HoldsKind<XiResVariableImp>());
    arguments_.Append(
        XiMake<XiResArgumentImp>(name, type, static_cast<XiResVariableImp*>(variable.Get()), true, true));
    // The count is set, not raised: "this" has to be the first argument, before any declared one.
    // In a method with arguments a and b the ids are then 1 for "this", 2 for a and 3 for b; in a
    // plain function a gets 1 and b gets 2.
    argumentCount_ = 1;
}

void XiResFunctionDefImp::DeclareThis(const XiValueType& type) {
    assert(type.IsSet());
    auto self = XiMake<XiResVariableImp>(kThis, XiValue(type, XiNullValueTag()));
    self->SetReferenceVariable(true);
    (void)localContext_->AddVariable(self, false); // the scope is new and empty
    AddThisArgument(kThis, type, self);
}

// Unlike DeclareThis, this puts the context's own variable into the local scope, so both scopes
// refer to one variable object.
void XiResFunctionDefImp::BindThisTo(const XiResVariableContext& context, const XiValueType& type) {
    XiHandle<XiVariableImp> self;
    if (context.IsSet())
        context->GetVariable(self, 0);
    if (type.IsSet() && self.HoldsKind<XiResVariableImp>()) {
        (void)localContext_->AddVariable(self, false);
        AddThisArgument(kThis, type, self);
    }
}

bool XiResFunctionDefImp::ReadProperty(XiResourceImp& reader, const XiResVariableContext& context) {
    switch (reader.GetKeywordId()) {
    case kXiKwVariableName:
        StartSignature(reader.GetName());
        return true;
    case kXiKwFunctionResult:
        ReadResultType(reader, context);
        return true;
    case kXiKwFunctionArgument:
        ReadArgument(reader, context);
        return true;
    default:
        return false;
    }
}

void XiResFunctionDefImp::ReadResultType(XiResourceImp& reader, const XiResVariableContext& context) {
    // A property that is not composite ends the reading here, without the message about a missing
    // result type.
    if (!reader.ExpectComposite())
        return;
    XiString name;
    GetName(name);
    while (reader.Next()) {
        switch (reader.GetKeywordId()) {
        case kXiKwNamedType:
            if (resultType_.IsSet())
                XiReportThroughReader(reader, kXiMsgSecondResultType, name);
            else
                XiResVariableImp::FindTypeInScope(reader, context.Get(), resultType_);
            break;
        case kXiKwClassName: {
            const XiString className = reader.GetName();
            XiResClassDef classDef;
            XiResVariableImp::FindClassInScope(classDef, className, context.Get());
            // Tested before the check for a second type, so an unknown name is always reported as
            // such. If nothing else sets the type, it stays empty and the missing-type message
            // follows after the loop.
            if (classDef.IsEmpty()) {
                XiReportThroughReader(reader, kXiMsgUnknownClass, className);
            } else if (resultType_.IsSet()) {
                XiReportThroughReader(reader, kXiMsgSecondResultType, name);
            } else {
                // SetClassDef changes the type object in place, so the class goes into one made
                // here and not into a type that others may share.
                resultType_ = XiValueType(new XiValueTypeImp(XiString(), kXiTypeObject, 0));
                resultType_->SetClassDef(classDef);
            }
            break;
        }
        default:
            if (!XiResVariableImp::ReadTypeProperty(reader, resultType_))
                reader.ReportUnknownProperty();
            break;
        }
    }
    // Checked after the loop because type and length can arrive as separate properties in either
    // order. A fixed string of length 0 is reported, and so is a variable string of length 20; a
    // variable string of length 0 passes. The type stays set after a length message.
    if (resultType_.IsEmpty())
        XiReportThroughReader(reader, kMsgNoResultType);
    else if (resultType_->GetTypeCode() == kXiTypeString && resultType_->GetLength() <= 0)
        XiReportThroughReader(reader, kXiMsgStringWithoutLength);
    else if (resultType_->GetTypeCode() == kXiTypeVarString && resultType_->GetLength() > 0)
        XiReportThroughReader(reader, kXiMsgVarStringWithLength);
}

void XiResFunctionDefImp::ReadArgument(XiResourceImp& reader, const XiResVariableContext& context) {
    XiResArgument argument;
    gArgumentMaker(argument, reader, context, this);
    if (argument.IsEmpty())
        return;
    if (signature_.IsEmpty()) {
        // The name comes first; an argument before it has no signature to join.
        XiString empty;
        StartSignature(empty);
    }
    XiResProperty existing;
    // In a method this also catches a declared argument named "this", which the signature already
    // holds.
    signature_->FindPropertyByName(existing, argument->GetName(), nullptr);
    if (existing.IsSet()) {
        XiReportThroughReader(reader, kXiMsgDuplicateArgument, argument->GetName());
        return;
    }
    // Asked before the argument is recorded, so a refused one uses up no id and adds no property,
    // variable or list entry.
    if (!AcceptArgument(argument, reader))
        return;
    // Raised first, because the new property takes the raised count as its id.
    ++argumentCount_;
    signature_->AddProperty(ArgumentProperty(argument->GetName(), argumentCount_, argument->IsRequired()), 0);
    argument->DeclareVariable(localContext_);
    arguments_.Append(argument);
}

// Order, types and optional flags play no part: (a, b) matches (b, a). "this" counts like any
// other name where the signature holds it.
bool XiResFunctionDefImp::HasSameArguments(const XiResFunctionDef& other) const {
    if (other.IsEmpty() || signature_.IsEmpty() || other->signature_.IsEmpty())
        return false;
    if (signature_->GetPropertyCount() != other->signature_->GetPropertyCount())
        return false;
    XiHandleArray theirs(10);
    other->signature_->CollectProperties(theirs);
    // One direction is enough: the counts are equal and ReadArgument lets no name in twice, so
    // finding all their names here leaves none of ours over.
    for (int32_t i = 0; i < theirs.GetCount(); ++i) {
        XiResProperty mine;
        signature_->FindPropertyByName(mine, theirs.AtAs<XiResBasePropertyImp>(i)->GetName(), nullptr);
        if (mine.IsEmpty())
            return false;
    }
    return true;
}

void XiResFunctionDefImp::MakeCallNode(XiResNode& out, const XiResFunctionDef& function,
                                       const XiResNode& arguments, const XiExpr& self,
                                       const XiError& errors) {
    out.Reset();
    assert(function.IsSet());
    const auto& signature = function->signature_;
    if (signature.IsEmpty())
        return;
    // Built in a local handle and handed out only at the end, so a failed match leaves the caller
    // with an empty node, not a half-filled one.
    XiResNode call = XiMake<XiResNodeImp>(XiResProperty(signature), 0, false);
    auto addChild = [&](const XiResProperty& property, const XiExpr& expression) {
        XiResNode child = XiMake<XiResNodeImp>(property, property->GetId(), false);
        child->SetExpression(expression);
        call->AddChild(child, kXiLinkParent);
    };
    // An object expression given for a function whose signature has no "this" is dropped without a
    // message.
    if (self.IsSet()) {
        XiResProperty thisProperty;
        signature->FindPropertyByName(thisProperty, kThis, nullptr);
        if (thisProperty.IsSet())
            addChild(thisProperty, self);
    }
    const int32_t count = arguments.IsSet() ? arguments->GetChildCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        XiResNodeImp* given = arguments->ChildAt(i);
        const XiString& name = given->GetProperty()->GetName();
        XiResProperty property;
        signature->FindPropertyByName(property, name, nullptr);
        // Without a receiver the empty result is the only sign of failure. Only given names are
        // checked here; a required argument that was left out raises no message at this point.
        if (property.IsEmpty()) {
            XiString message;
            LookupString(message, kXiMsgUnknownCallArgument, name, signature->GetName());
            if (errors.IsSet())
                errors->Report(1, message);
            return;
        }
        addChild(property, given->GetExpression());
    }
    out = call;
}

// The search includes the implicit "this", which AddThisArgument puts into the same list.
void XiResFunctionDefImp::FindArgument(XiResArgument& out, const XiString& name) const {
    out.Reset();
    for (int32_t i = 0; i < arguments_.GetCount(); ++i) {
        auto* argument = arguments_.AtAs<XiResArgumentImp>(i);
        if (argument->GetName().Equals(name)) {
            out = XiResArgument(argument);
            return;
        }
    }
}

void XiResFunctionDefImp::SetArgumentMaker(ArgumentMaker maker) {
    // Null puts the default maker back, so the pointer can be called without a test.
    gArgumentMaker = maker ? maker : MakeArgument;
}

void XiResFunctionDefImp::SetLocalContextMaker(LocalContextMaker maker) {
    gContextMaker = maker ? maker : MakePlainContext;
}

void XiResFunctionDefImp::MakeLocalContext(XiResVariableContext& out) {
    gContextMaker(out);
}
