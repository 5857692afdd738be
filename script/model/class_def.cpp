/*
 * Reads the classes of the script language from definition nodes and answers lookups for members,
 * methods and constructors. A class keeps two scopes side by side under the defining context: the
 * member scope for its variables and methods, and the this-scope for constructors and the
 * destructor. Reading makes the scopes first, then passes each property to ReadProperty, and
 * stores a prototype in "this" at the end. Classes of a kind built into the program come from a
 * registry instead: RegisterClassMaker fills it, and MakeClass picks the maker by the node's first
 * property.
 */
#include "script/model/class_def.h"

#include <cassert>

#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "script/model/expr_function.h"
#include "script/model/function_argument.h"
#include "script/model/script_function.h"
#include "script/model/script_messages.h"
#include "script/model/script_variable.h"
#include "script/model/value_object.h"
#include "script/model/variable_context.h"

namespace {

const XiString kThis("this");

// A function-local static is built at first use, so makers can be registered even while other
// static objects are still being initialised.
XiHandleArray& ClassMakers() {
    static XiHandleArray makers(10);
    return makers;
}

} // namespace

// Each call makes a new type object, so two types of one class are matched by their class
// definition pointer, as TestCopyConstructor does, not by handle.
XiValueType XiObjectTypeOf(XiValueObjectDefImp* classDef) {
    XiValueType type(new XiValueTypeImp(XiString(), kXiTypeObject, 0));
    type->SetClassDef(XiHandle<XiValueObjectDefImp>(classDef));
    return type;
}

XiResClassDefImp::XiResClassDefImp(const XiString& name)
    : name_(name), memberContext_(XiMake<XiResVariableContextImp>()) {
    IncRef(); // handles to the class are made and dropped while it is built
    memberContext_->SetOwnerClass(this);
    ownType_ = XiObjectTypeOf(this);
    DecRef();
}

XiResClassDefImp::XiResClassDefImp(XiResourceImp& reader, const XiResVariableContext& context)
    : memberContext_(XiMake<XiResVariableContextImp>()) {
    IncRef(); // handles to the class are made and dropped while it is read
    MakeScopes(context);
    if (reader.ExpectComposite()) {
        // Virtual calls made in a constructor stop at this class, so a derived class that
        // overrides ReadProperty has to run its own reading loop.
        while (reader.Next()) {
            if (!ReadProperty(reader))
                reader.ReportUnknownProperty();
        }
    }
    StorePrototype(XiMake<XiResValueObjectImp>(this));
    DecRef();
}

// The scopes and the own type are shared by handle with the original, while the constructors and
// the destructor are cloned. The shared member scope keeps the original as its owner.
XiResClassDefImp::XiResClassDefImp(const XiResClassDefImp& other)
    : XiValueObjectDefImp(other), name_(other.name_), memberContext_(other.memberContext_),
      thisScope_(other.thisScope_), ownType_(other.ownType_) {
    for (int32_t i = 0; i < other.constructors_.GetCount(); ++i) {
        XiResFunctionDef copy;
        other.constructors_.AtAs<XiResFunctionDefImp>(i)->Clone(copy);
        constructors_.Append(copy);
    }
    if (other.destructor_.IsSet())
        other.destructor_->Clone(destructor_);
}

XiResClassDefImp::~XiResClassDefImp() {
    copyConstructor_.Reset();
    thisScope_.Reset();
    destructor_.Reset();
    constructors_.RemoveAll();
    // A class made by Copy shares this scope without owning it, so its end must not clear the
    // owner. The real owner does clear it, since other holders of the scope would be left with a
    // dangling pointer.
    if (memberContext_.IsSet() && memberContext_->GetOwnerClassPointer() == this)
        memberContext_->SetOwnerClass(nullptr);
    memberContext_.Reset();
    baseClass_.Reset();
}

void XiResClassDefImp::MakeScopes(const XiResVariableContext& context) {
    memberContext_->SetParent(context);
    memberContext_->SetOwnerClass(this);
    ownType_ = XiObjectTypeOf(this);
    thisScope_ = XiMake<XiResVariableContextImp>();
    // "this" starts as a null of the class's own type, so ownType_ has to be made before it. It
    // must stay the first variable of the scope, as StorePrototype fetches it by index 0.
    auto self = XiMake<XiResVariableImp>(kThis, XiValue(ownType_, XiNullValueTag()));
    self->SetReferenceVariable(true);
    (void)thisScope_->AddVariable(self, false); // the scope is new and empty
    thisScope_->SetMethodContext(true);
    thisScope_->SetParent(context);
}

void XiResClassDefImp::StorePrototype(const XiHandle<XiValueObjectImp>& prototype) {
    XiHandle<XiVariableImp> self;
    thisScope_->GetVariable(self, 0);
    if (self.IsSet())
        self->GetValueHandle()->SetObject(prototype);
}

void XiResClassDefImp::GetName(XiString& out) const {
    out = name_;
}

int32_t XiResClassDefImp::GetDataSize() const {
    return memberContext_->VariablesDataSize();
}

// Goes from the class up through its bases, so the nearest declaration wins; when none has the
// name, out is emptied.
void XiResClassDefImp::FindMemberType(XiValueType& out, const XiString& name) const {
    for (const XiResClassDefImp* c = this; c; c = c->baseClass_.Get()) {
        XiHandle<XiVariableImp> member;
        c->memberContext_->LookupVariable(member, name);
        if (member.IsSet()) {
            out = member->GetValueType();
            return;
        }
    }
    out.Reset();
}

void XiResClassDefImp::FindMethodResultType(XiValueType& out, const XiString& name) const {
    XiResFunctionDef method;
    FindMethod(method, name);
    out = method.IsSet() ? method->GetResultType() : XiValueType();
}

// A class counts as derived from itself; a null argument gives false.
bool XiResClassDefImp::IsDerivedFrom(const XiValueObjectDefImp* other) const {
    for (const XiResClassDefImp* c = this; c; c = c->baseClass_.Get()) {
        if (c == other)
            return true;
    }
    return false;
}

void XiResClassDefImp::CreateInstance(XiHandle<XiValueObjectImp>& out) {
    out = XiMake<XiResValueObjectImp>(this);
}

// The call is made against the this-scope, not the caller's context, so that the constructor meets
// the shared "this". When MakeCall gives no action, out stays empty.
void XiResClassDefImp::MakeConstructorCall(XiExpr& out, const XiResFunctionDef& constructor,
                                           XiResourceImp& callReader, const XiResVariableContext&) {
    out.Reset();
    XiResAction call;
    constructor->MakeCall(call, callReader, thisScope_, kXiCallMethod);
    if (call.IsSet())
        out = XiExpr(XiMake<XiExprFunctionImp>(call, callReader.GetRoot()));
}

void XiResClassDefImp::MakeMethodCall(XiExpr& out, const XiResFunctionDef& method, XiResourceImp& callReader,
                                      const XiResVariableContext& context, int32_t mode) {
    out.Reset();
    XiResAction call;
    method->MakeCall(call, callReader, context, mode);
    if (call.IsSet())
        out = XiExpr(XiMake<XiExprFunctionImp>(call, callReader.GetRoot()));
}

void XiResClassDefImp::GetMemberContext(XiResVariableContext& out) const {
    out = memberContext_;
}

void XiResClassDefImp::Copy(XiResClassDef& out) const {
    out = XiResClassDef(new XiResClassDefImp(*this));
}

void XiResClassDefImp::ReparentDefinitions(const XiResVariableContext&) {
    // Methods stay under the member scope, whose parent is the defining scope.
    memberContext_->ReparentDefinitions(memberContext_);
    // Constructors and the destructor are held outside the member scope, so they are bound
    // separately. A class built from a name alone has no this-scope to bind them to.
    if (thisScope_.IsEmpty())
        return;
    for (int32_t i = 0; i < constructors_.GetCount(); ++i)
        constructors_.AtAs<XiResFunctionDefImp>(i)->Bind(thisScope_);
    if (destructor_.IsSet())
        destructor_->Bind(thisScope_);
}

void XiResClassDefImp::FindMethod(XiResFunctionDef& out, const XiString& name) const {
    memberContext_->FindFunction(out, name);
}

// Arguments are matched by name, whatever their order, and their types play no part. A call with 2
// children needs a signature of 3 properties, "this" included. An empty call node counts as 0
// children and so finds a constructor that has only "this".
void XiResClassDefImp::FindConstructor(XiResFunctionDef& out, const XiResNode& callNode) const {
    out.Reset();
    const int32_t given = callNode.IsSet() ? callNode->GetChildCount() : 0;
    for (int32_t i = 0; i < constructors_.GetCount(); ++i) {
        auto* constructor = constructors_.AtAs<XiResFunctionDefImp>(i);
        const auto& signature = constructor->GetSignature();
        if (signature.IsEmpty() || signature->GetPropertyCount() != given + 1)
            continue;
        bool all = true;
        for (int32_t k = 0; k < given && all; ++k) {
            XiResProperty property;
            signature->FindPropertyByName(property, callNode->ChildAt(k)->GetProperty()->GetName(), nullptr);
            all = property.IsSet();
        }
        if (all) {
            out = XiResFunctionDef(constructor);
            return;
        }
    }
}

void XiResClassDefImp::GetCopyConstructor(XiResFunctionDef& out) const {
    out = copyConstructor_;
}

void XiResClassDefImp::GetDestructor(XiResFunctionDef& out) const {
    out = destructor_;
}

// The class is entered into the member scope's parent, which therefore has to be set before; with
// no parent only the name is stored. A refused class is reported but keeps its name, and reading
// goes on.
void XiResClassDefImp::EnterName(XiResourceImp& reader, const XiString& name) {
    name_ = name;
    XiResVariableContextImp* parent = memberContext_->GetParentContext();
    if (parent && !parent->AddClass(XiResClassDef(this), false))
        XiReportThroughReader(reader, kXiMsgDuplicateClass, name_);
}

bool XiResClassDefImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwVariable:
        ReadMember(reader);
        return true;
    case kXiKwVariableName:
        EnterName(reader, reader.GetName());
        return true;
    case kXiKwFunctionDefinition:
        ReadMethod(reader);
        return true;
    case kXiKwClassConstructor: {
        XiResFunctionDef constructor(
            new XiResScriptFunctionDefImp(XiString("Constructor"), reader, thisScope_, ownType_));
        AddConstructor(constructor, reader);
        return true;
    }
    case kXiKwClassDestructor:
        destructor_ = XiResFunctionDef(
            new XiResScriptFunctionDefImp(XiString("Destructor"), reader, thisScope_, ownType_));
        return true;
    case kXiKwClassBase:
        ReadBaseClass(reader);
        return true;
    default:
        return false;
    }
}

void XiResClassDefImp::ReadMember(XiResourceImp& reader) {
    XiResVariable member = XiMake<XiResVariableImp>(reader, memberContext_);
    if (!member->HasType())
        return;
    // Only a base that has already been read can be searched, so the base property has to come
    // before the members. A member Width that also exists in a base Shape is reported as
    // Shape::Width and left out.
    for (XiResClassDefImp* base = baseClass_.Get(); base; base = base->baseClass_.Get()) {
        XiHandle<XiVariableImp> inherited;
        base->memberContext_->LookupVariable(inherited, member->GetName());
        if (inherited.IsSet()) {
            XiString joined = base->name_;
            joined.AppendText("::");
            joined.Append(member->GetName());
            XiReportThroughReader(reader, kXiMsgDuplicateMember, joined);
            return;
        }
    }
    if (!memberContext_->AddVariable(member, false))
        XiReportThroughReader(reader, kXiMsgDuplicateMember, member->GetName());
}

void XiResClassDefImp::ReadMethod(XiResourceImp& reader) {
    XiResFunctionDef method(new XiResScriptFunctionDefImp(reader, memberContext_, ownType_));
    XiString name;
    method->GetName(name);
    if (!memberContext_->AddFunction(method, false))
        XiReportThroughReader(reader, kXiMsgDuplicateFunction, name);
}

void XiResClassDefImp::ReadBaseClass(XiResourceImp& reader) {
    const XiString name = reader.GetName();
    XiResClassDef found;
    // The search starts at the defining scope. An unknown base is reported and baseClass_ stays as
    // it was.
    XiResVariableImp::FindClassInScope(found, name, memberContext_->GetParentContext());
    if (found.IsEmpty())
        XiReportThroughReader(reader, kXiMsgUnknownClass, name);
    else
        baseClass_ = found;
}

void XiResClassDefImp::AddConstructor(const XiResFunctionDef& constructor, XiResourceImp& reader) {
    for (int32_t i = 0; i < constructors_.GetCount(); ++i) {
        if (constructors_.AtAs<XiResFunctionDefImp>(i)->HasSameArguments(constructor)) {
            // The class name is reported because the constructors read from a node all bear the
            // same name, Constructor.
            XiReportThroughReader(reader, kXiMsgDuplicateConstructor, name_);
            return;
        }
    }
    TestCopyConstructor(constructor, reader);
    constructors_.Append(constructor);
}

// Recognises a constructor that takes "this" and one object of exactly this class by reference.
// For the properties "this" and other the count is 2, and other is the argument looked up. One
// taken by value draws a report and leaves copyConstructor_ unchanged. Whatever the outcome,
// AddConstructor appends the constructor to the list.
void XiResClassDefImp::TestCopyConstructor(const XiResFunctionDef& constructor, XiResourceImp& reader) {
    const auto& signature = constructor->GetSignature();
    if (signature.IsEmpty() || signature->GetPropertyCount() != 2)
        return;
    XiHandleArray properties(4);
    signature->CollectProperties(properties);
    XiString argument;
    for (int32_t i = 0; i < properties.GetCount(); ++i) {
        const XiString& name = properties.AtAs<XiResBasePropertyImp>(i)->GetName();
        if (name.CompareString(kThis, true) != 0)
            argument = name;
    }
    XiHandle<XiVariableImp> variable;
    constructor->GetLocalContext()->LookupVariable(variable, argument);
    if (variable.IsEmpty() || variable->GetValueHandle().IsEmpty())
        return;
    const XiValue& value = variable->GetValueHandle();
    if (value->GetTypeCode() != kXiTypeObject || value->GetType()->GetClassDefPointer() != this)
        return;
    if (variable.HoldsKind<XiResVariableImp>() &&
        static_cast<XiResVariableImp*>(variable.Get())->IsReferenceVariable()) {
        copyConstructor_ = constructor;
        return;
    }
    XiString message;
    LookupString(message, kXiMsgCopyByValue);
    reader.Report(101, message);
}

void XiResClassDefImp::RegisterClassMaker(XiResKeywordId typeCode, ClassCreator creator) {
    assert(creator);
    // MakeClass takes the first entry that fits, so a second maker for the same code is not
    // reached.
    ClassMakers().Append(XiMake<ClassMakeInfoImp>(typeCode, creator));
}

void XiResClassDefImp::ClearClassMakers() {
    ClassMakers().RemoveAll();
}

void XiResClassDefImp::MakeClass(XiResClassDef& out, XiResourceImp& reader,
                                 const XiResVariableContext& context) {
    out.Reset();
    // The node's children are inspected directly and the reader is not moved, so the maker still
    // meets the kind property itself.
    const XiResNode& node = reader.GetCurrent();
    if (node.IsEmpty() || node->GetChildCount() == 0)
        return;
    XiResNode first;
    node->GetChild(first, 0);
    if (first.IsEmpty() || first->GetKeywordId() != kXiKwClassKind)
        return;
    // A value of 7 picks the maker registered with code 7; a kind property without a value gives
    // -1.
    const int32_t kind = first->GetValue().IsSet() ? XiValue(first->GetValue()).AsLongInt() : -1;
    for (int32_t i = 0; i < ClassMakers().GetCount(); ++i) {
        auto* entry = ClassMakers().AtAs<ClassMakeInfoImp>(i);
        if (entry->GetTypeCode() != kind)
            continue;
        // A class that read its name through EnterName has already entered itself, so the entry
        // below can be refused. The search ends here even if the maker returns nothing.
        out.FromPointer(entry->Make(reader, context));
        if (out.IsSet())
            (void)context->AddClass(out, false); // a refusal is not reported
        return;
    }
}
