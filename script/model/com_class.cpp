/*
 * Lets scripts use COM automation objects as if they were script classes. XiResCOMClassDefImp
 * reads the declaration: a ProgID, variables that stand for properties, and functions that stand
 * for methods or property access. An instance creates its automation object in Construct and keeps
 * it in holder_; its COM variables point back to it through OwnMembers and turn GetValue and
 * SetValue into property calls, while a function call becomes an XiResActionCOMFunctionImp. Calls
 * share one XiCOMDispatcher and need a fixed order: BeginCall, the arguments, Invoke, then any
 * read-back and result. Failed calls are noted as run-time messages.
 */
#include "script/model/com_class.h"

#include <cassert>

#include "core/date_time.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "script/model/action_errors.h"
#include "script/model/com_dispatcher.h"
#include "script/model/function_argument.h"
#include "script/model/script_messages.h"
#include "script/model/variable_context.h"

namespace {

constexpr int32_t kRunTimeCode = 106;

const XiString kThis("this");

template <class... A> void Note(XiStringId id, const A&... args) {
    XiString message;
    LookupString(message, id, args...);
    ReportActionNote(kRunTimeCode, message);
}

XiString ClassNameOf(const XiValueObjectImp* object) {
    XiString name;
    if (object)
        object->GetName(name);
    return name;
}

// The ProgID names the variable's dispatch name while a COM variable reads.
XiString& ReadingDispatchName() {
    // The base constructor does the reading before dispatchName_ exists in the derived part, so
    // the callback leaves the name here. All COM variables share it, and it is good only from
    // StartReading until the constructor has copied it.
    static XiString name;
    return name;
}

// With the name Caption followed by the property name Text, the dispatch name ends as Text;
// without the second it is Caption. The property name has to come after the variable name, or it
// is overwritten.
bool ReadVariableProperty(XiResVariableImp&, XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwVariableName:
        ReadingDispatchName() = reader.GetName();
        return false; // the declaration reads the name too
    case kXiKwCOMPropertyName:
        ReadingDispatchName() = reader.GetString();
        return true;
    default:
        return false;
    }
}

// Runs while the base constructor's arguments are evaluated, so the name left by the previous
// variable is gone before reading starts.
XiResourceImp& StartReading(XiResourceImp& reader) {
    ReadingDispatchName().Empty();
    return reader;
}

} // namespace

// Gives null for anything but an initialised Object value that holds a COM object. The handle made
// here is dropped on return, so the pointer is good only while the value or another holder keeps
// the object alive.
XiResCOMObjectImp* XiCOMObjectOf(const XiValue& value) {
    if (value.IsEmpty() || value->GetTypeCode() != kXiTypeObject || !value->IsInitialised())
        return nullptr;
    const XiHandle<XiValueObjectImp> object = value->GetObject();
    if (object.IsEmpty() || !object->IsKindOf(XiResCOMObjectImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiResCOMObjectImp*>(object.Get());
}

// ---- the class ------------------------------------------------------------------

XiResCOMClassDefImp::XiResCOMClassDefImp(const XiString& name) : XiResClassDefImp(name) {}

// Sets up the scopes by hand instead of through MakeScopes, which would put a "this" variable into
// the this-scope. With no such variable there is no prototype to store either.
XiResCOMClassDefImp::XiResCOMClassDefImp(XiResourceImp& reader, const XiResVariableContext& context)
    : XiResClassDefImp(XiString()) {
    IncRef(); // handles to the class are made and dropped while it is read
    memberContext_->SetParent(context);
    memberContext_->SetOwnerClass(this);
    ownType_ = XiObjectTypeOf(this);
    thisScope_ = XiMake<XiResVariableContextImp>(); // no "this": calls carry the object
    thisScope_->SetParent(context);
    if (reader.ExpectComposite()) {
        while (reader.Next()) {
            // ReadComProperty is asked first, since the inherited ReadProperty would take
            // variables and functions too and make plain script ones of them.
            if (!ReadComProperty(reader) && !ReadProperty(reader))
                reader.ReportUnknownProperty();
        }
    }
    // Appended directly, past the duplicate and copy tests of AddConstructor. Its signature has
    // just "this", so FindConstructor matches it for a call without arguments: 0 given plus 1 is
    // 1.
    constructors_.Append(XiMake<XiResCOMFunctionDefImp>());
    if (destructor_.IsSet())
        destructor_->SetParentContext(memberContext_);
    DecRef();
}

bool XiResCOMClassDefImp::ReadComProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwVariable: {
        auto variable = XiMake<XiResCOMVariableImp>(reader, memberContext_);
        if (!variable->HasType())
            return true; // dropped without a message
        // Only accepted variables are counted, as instances use the count to go through the member
        // scope by index.
        if (memberContext_->AddVariable(variable, false))
            ++memberCount_;
        else
            XiReportThroughReader(reader, kXiMsgDuplicateMember, variable->GetName());
        return true;
    }
    case kXiKwFunctionDefinition: {
        XiResFunctionDef function(new XiResCOMFunctionDefImp(reader, memberContext_, XiObjectTypeOf(this)));
        XiString name;
        function->GetName(name);
        if (!memberContext_->AddFunction(function, false))
            XiReportThroughReader(reader, kXiMsgDuplicateFunction, name);
        return true;
    }
    case kXiKwCOMProgId:
        progId_ = reader.GetString();
        return true;
    default:
        return false;
    }
}

void XiResCOMClassDefImp::CreateInstance(XiHandle<XiValueObjectImp>& out) {
    out = XiMake<XiResCOMObjectImp>(this, progId_, memberCount_);
}

// ---- variables ------------------------------------------------------------------

XiResCOMVariableImp::XiResCOMVariableImp(XiResourceImp& reader, const XiResVariableContext& context)
    : XiResVariableImp(StartReading(reader), context, ReadVariableProperty) {
    dispatchName_ = ReadingDispatchName();
}

// The parts of the base's clone are moved into a new COM variable. The owner is not passed on;
// OwnMembers has to set it before the new variable can reach an automation object.
void XiResCOMVariableImp::Clone(XiHandle<XiVariableImp>& out) {
    XiHandle<XiVariableImp> base;
    XiResVariableImp::Clone(base);
    XiHandle<XiResCOMVariableImp> copy(new XiResCOMVariableImp());
    copy->SetName(base->GetName());
    copy->SetAlias(base->GetAlias());
    copy->SetValueHandle(base->GetValueHandle());
    copy->SetDeclaredByClass(base->IsDeclaredByClass());
    copy->dispatchName_ = dispatchName_;
    out = copy;
}

// out and cache are the same value object, so the property read below shows up in what the caller
// already holds. Without an automation object, or when Invoke fails, the caller gets the value
// cached so far.
void XiResCOMVariableImp::GetValue(XiHandle<XiValueImp>& out) {
    const XiValue cache = GetValueHandle();
    out = cache;
    plat::IDispatch* interface = owner_ ? owner_->GetInterface() : nullptr;
    if (!interface)
        return;
    XiCOMDispatcher& dispatcher = XiCOMDispatcher::Get();
    const XiHandle<XiCOMIdImp>& holder = owner_->GetHolder();
    dispatcher.BeginCall(interface, plat::DISPATCH_PROPERTYGET, dispatchName_, 0,
                         holder->GetTypeInformation());
    XiString error;
    if (!dispatcher.Invoke(interface, plat::DISPATCH_PROPERTYGET, dispatchName_, error, true)) {
        if (error.IsEmpty())
            Note(kXiMsgPropertyFailed, dispatchName_, ClassNameOf(owner_));
        else
            Note(kXiMsgPropertyFailedWithText, dispatchName_, ClassNameOf(owner_), error);
        return;
    }
    if (!dispatcher.ConvertResult(cache))
        Note(kXiMsgPropertyNotConverted, GetName(), ClassNameOf(owner_));
}

// Adds the one argument of a property put, between SetValue's BeginCall and Invoke. False means
// that the type cannot be sent; called turns false when there is nothing to send, and SetValue
// then stops without a message.
bool XiResCOMVariableImp::SendValue(const XiValue& cache, bool& called) {
    XiCOMDispatcher& dispatcher = XiCOMDispatcher::Get();
    called = true;
    switch (cache->GetTypeCode()) {
    case kXiTypeString:
    case kXiTypeVarString:
        (void)dispatcher.AddStringArgument(cache.AsString());
        return true;
    case kXiTypeShortInt:
        (void)dispatcher.AddShortArgument(cache.AsShortInt());
        return true;
    case kXiTypeLongInt:
        (void)dispatcher.AddLongArgument(cache.AsLongInt());
        return true;
    case kXiTypeFloat:
        (void)dispatcher.AddFloatArgument(cache.AsFloat());
        return true;
    case kXiTypeDouble:
    case kXiTypeNumeric:
        (void)dispatcher.AddDoubleArgument(cache.AsDouble());
        return true;
    case kXiTypeBoolean:
        (void)dispatcher.AddBooleanArgument(cache.AsBoolean(), false);
        return true;
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime: {
        XiHandle<XiDateTimeImp> date;
        cache.AsDateTime(date);
        (void)dispatcher.AddDateArgument(date->ToOleDate(), false);
        return true;
    }
    case kXiTypeObject: {
        XiResCOMObjectImp* object = XiCOMObjectOf(cache);
        if (!object || !object->GetInterface()) {
            called = false; // an object without automation object is not sent
            return true;
        }
        (void)dispatcher.AddDispatchArgument(object->GetInterface());
        return true;
    }
    default:
        return false;
    }
}

// The source is assigned to the cache first, and SendValue takes both type code and value from the
// cache. A type that cannot be sent sets the cache to null, whereas after a failed Invoke it keeps
// the new value.
void XiResCOMVariableImp::SetValue(XiHandle<XiValueImp>& out, const XiHandle<XiValueImp>& source) {
    const XiValue cache = GetValueHandle();
    out = cache;
    if (cache.IsEmpty())
        return;
    cache->Assign(source);
    plat::IDispatch* interface = owner_ ? owner_->GetInterface() : nullptr;
    if (!interface)
        return;
    XiCOMDispatcher& dispatcher = XiCOMDispatcher::Get();
    dispatcher.BeginCall(interface, plat::DISPATCH_PROPERTYPUT, dispatchName_, 1,
                         owner_->GetHolder()->GetTypeInformation());
    bool called = false;
    if (!SendValue(cache, called)) {
        Note(kXiMsgPropertyFailed, dispatchName_, ClassNameOf(owner_));
        cache->SetNull(true);
        return;
    }
    if (!called)
        return;
    XiString error;
    if (dispatcher.Invoke(interface, plat::DISPATCH_PROPERTYPUT, dispatchName_, error, false))
        return;
    if (error.IsEmpty())
        Note(kXiMsgPropertyFailed, dispatchName_, ClassNameOf(owner_));
    else
        Note(kXiMsgPropertyFailedWithText, dispatchName_, ClassNameOf(owner_), error);
}

// ---- functions ------------------------------------------------------------------

XiResCOMFunctionDefImp::XiResCOMFunctionDefImp(XiResourceImp& reader,
                                               const XiResVariableContext& memberContext,
                                               const XiValueType& objectType) {
    // "this" is declared first, so positions in the local scope match those of the call: 0 is the
    // object and 1 the first argument.
    if (objectType.IsSet())
        DeclareThis(objectType);
    if (!reader.ExpectComposite())
        return;
    while (reader.Next()) {
        switch (reader.GetKeywordId()) {
        case kXiKwVariableName:
            // The script name serves as the dispatch name until a method name property replaces
            // it. ReadProperty gets the same node, so that the inherited definition can take the
            // name as well.
            dispatchName_ = reader.GetName();
            (void)ReadProperty(reader, memberContext);
            break;
        case kXiKwCOMMethodName:
            dispatchName_ = reader.GetString();
            break;
        case kXiKwCOMInvokeKind:
            switch (reader.GetKeyword()) {
            case kXiKwCOMInvokePut:
                invokeKind_ = plat::DISPATCH_PROPERTYPUT;
                break;
            case kXiKwCOMInvokeGet:
                invokeKind_ = plat::DISPATCH_PROPERTYGET;
                break;
            case kXiKwCOMInvokeMethod:
                invokeKind_ = plat::DISPATCH_METHOD;
                break;
            default:
                break;
            }
            break;
        default:
            if (!ReadProperty(reader, memberContext))
                reader.ReportUnknownProperty();
            break;
        }
    }
}

XiResCOMFunctionDefImp::XiResCOMFunctionDefImp() {
    StartSignature(XiString("Constructor"));
    GetSignature()->AddProperty(XiMake<XiResPropertyImp>(kThis, 1, kXiKindExpression), 0);
}

XiResCOMFunctionDefImp::XiResCOMFunctionDefImp(const XiResCOMFunctionDefImp& other)
    : XiResFunctionDefImp(other), dispatchName_(other.dispatchName_), invokeKind_(other.invokeKind_) {}

XiResCOMFunctionDefImp::~XiResCOMFunctionDefImp() {
    const XiResVariableContext& local = GetLocalContext();
    while (local.IsSet() && local->GetVariableCount() > 0) {
        XiHandle<XiVariableImp> variable;
        local->GetVariable(variable, 0);
        local->RemoveVariable(variable->GetName());
    }
}

// The caller's context and the mode are not used: the action takes the local scope, the arguments,
// the dispatch name and the invoke kind from this definition.
void XiResCOMFunctionDefImp::MakeCall(XiResAction& out, XiResourceImp& callReader,
                                      const XiResVariableContext&, int32_t) {
    out = XiResAction(new XiResActionCOMFunctionImp(callReader, *this));
}

void XiResCOMFunctionDefImp::Execute(const XiResVariableContext&) {}

void XiResCOMFunctionDefImp::Clone(XiResFunctionDef& out) const {
    out = XiResFunctionDef(new XiResCOMFunctionDefImp(*this));
}

// ---- objects --------------------------------------------------------------------

XiResCOMObjectImp::XiResCOMObjectImp(XiResClassDefImp* classDef, const XiString& progId, int32_t memberCount)
    : XiResValueObjectImp(classDef), progId_(progId), memberCount_(memberCount) {
    OwnMembers();
}

XiResCOMObjectImp::XiResCOMObjectImp(const XiResCOMObjectImp& other)
    : XiResValueObjectImp(other), progId_(other.progId_), memberCount_(other.memberCount_) {
    // The members have to point to this object, or property access through the copy would not
    // reach its own holder.
    OwnMembers();
}

// Looks at the first memberCount_ variables at most, and at no more than the scope has. Variables
// of another kind are passed over.
void XiResCOMObjectImp::OwnMembers() {
    const XiResVariableContext& members = GetMemberContext();
    for (int32_t i = 0; i < memberCount_ && i < members->GetVariableCount(); ++i) {
        XiHandle<XiVariableImp> variable;
        members->GetVariable(variable, i);
        if (variable.HoldsKind<XiResCOMVariableImp>())
            static_cast<XiResCOMVariableImp*>(variable.Get())->SetOwner(this);
    }
}

int32_t XiResCOMObjectImp::CompareDeep(const XiHandle<XiValueObjectImp>&, int32_t) {
    return kXiNotComparable;
}

// Both objects then share one holder and thereby one automation object. A source that is no COM
// object leaves the holder as it is; the inherited Assign runs in both cases.
void XiResCOMObjectImp::Assign(const XiHandle<XiValueImp>& source) {
    if (XiResCOMObjectImp* other = XiCOMObjectOf(XiValue(source)))
        holder_ = other->holder_;
    XiResValueObjectImp::Assign(source);
}

void XiResCOMObjectImp::ReleaseScriptReference() {
    // The inherited release may drop the last handle to this object, and its state is still read
    // afterwards.
    const XiHandle<XiValueObjectImp> keep(this);
    XiResValueObjectImp::ReleaseScriptReference();
    // An object still referred to keeps its automation object.
    if (GetScriptRefs() <= 0 || IsDestroyed())
        holder_.Reset();
}

XiHandle<XiValueObjectImp> XiResCOMObjectImp::Clone() {
    return XiHandle<XiValueObjectImp>(new XiResCOMObjectImp(*this));
}

// Takes over the source's automation object by sharing its holder instead of creating a new one.
// memberCount_ must be set before OwnMembers, which loops up to it. Calls with outermost false
// leave these fields alone.
void XiResCOMObjectImp::CopyConstruct(XiResClassDefImp* classDef, const XiHandle<XiValueImp>& source,
                                      bool outermost) {
    if (outermost) {
        if (XiResCOMObjectImp* other = XiCOMObjectOf(XiValue(source))) {
            progId_ = other->progId_;
            holder_ = other->holder_;
            memberCount_ = other->memberCount_;
        }
    }
    XiResValueObjectImp::CopyConstruct(classDef, source, outermost);
    OwnMembers();
}

// The constructor arguments are ignored, and the inherited Construct gets an empty expression.
// Without a ProgID no automation object is created; until an assignment or AttachInterface
// supplies one, property reads answer from the cache and calls give null.
void XiResCOMObjectImp::Construct(const XiExpr&, const XiString& name) {
    XiResValueObjectImp::Construct(XiExpr(), name);
    if (progId_.IsEmpty())
        return;
    XiCOMDispatcher& dispatcher = XiCOMDispatcher::Get();
    XiString error;
    plat::IDispatch* interface = dispatcher.CreateObject(progId_, error, name);
    if (interface) {
        holder_ = XiMake<XiCOMIdImp>(interface);
        // Calls on this object consult its own type data, whatever object
        // is created after it.
        holder_->SetTypeInformation(dispatcher.GetTypeInformation());
        return;
    }
    if (!error.IsEmpty())
        Note(kXiMsgCreateFailedWithText, progId_, error);
    else
        Note(kXiMsgCreateFailed, progId_, ClassNameOf(this));
}

void XiResCOMObjectImp::AttachInterface(plat::IDispatch* interface, bool owned) {
    auto holder = XiMake<XiCOMIdImp>(interface);
    if (!owned)
        holder->SetOwned();
    // Replaces the former holder for this object only; others that share it keep their automation
    // object.
    holder_ = holder;
}

// ---- calls ----------------------------------------------------------------------

XiResActionCOMFunctionImp::XiResActionCOMFunctionImp(XiResourceImp& callReader,
                                                     const XiResCOMFunctionDefImp& function)
    : XiResActionUserFunctionImp(
          callReader, function.GetResultType(), function.GetLocalContext(), nullptr,
          function.GetArgumentCount(),
          [&] {
              XiString name;
              function.GetName(name);
              return name;
          }(),
          XiResNode(), function.GetArguments(), true),
      dispatchName_(function.GetDispatchName()), invokeKind_(function.GetInvokeKind()) {}

XiResActionCOMFunctionImp::XiResActionCOMFunctionImp(const XiResActionCOMFunctionImp& other)
    : XiResActionUserFunctionImp(other), dispatchName_(other.dispatchName_), invokeKind_(other.invokeKind_) {}

void XiResActionCOMFunctionImp::Clone(XiResAction& out) const {
    out = XiResAction(new XiResActionCOMFunctionImp(*this));
}

// Position 0 is "this", so the first script argument is at 1. The type comes from the declaration,
// not from the value passed; -1 stands for a missing variable or type and makes AddArgument
// refuse.
int32_t XiResActionCOMFunctionImp::DeclaredCode(int32_t position) const {
    XiHandle<XiVariableImp> variable;
    const XiResVariableContext& local = GetCallLocalContext();
    if (local.IsSet() && position < local->GetVariableCount())
        local->GetVariable(variable, position);
    const XiValueType type = variable.IsSet() ? variable->GetValueType() : XiValueType();
    return type.IsSet() ? type->GetTypeCode() : -1;
}

namespace {

// Walks down nested array types to the element: an array of arrays of LongInt gives true, an array
// of String gives false, and so does an empty type.
bool EndsInWholeNumbers(const XiValueType& type) {
    const XiValueTypeImp* at = type.Get();
    while (at && at->GetTypeCode() == kXiTypeArray)
        at = at->GetElementType().Get();
    return at && (at->GetTypeCode() == kXiTypeShortInt || at->GetTypeCode() == kXiTypeLongInt);
}

} // namespace

// The declared type chooses the form in which the value is sent, and false makes Execute give up
// the call. Whether the argument is by reference is passed on just for Boolean and date types.
bool XiResActionCOMFunctionImp::AddArgument(int32_t position, const XiValue& value) {
    XiCOMDispatcher& dispatcher = XiCOMDispatcher::Get();
    const XiHandleArray& formals = GetFormals();
    const bool byReference =
        position < formals.GetCount() && formals.AtAs<XiResArgumentImp>(position)->IsByReference();
    switch (DeclaredCode(position)) {
    case kXiTypeString:
    case kXiTypeVarString:
        return dispatcher.AddStringArgument(value.AsString());
    case kXiTypeShortInt:
        return dispatcher.AddShortArgument(value.AsShortInt());
    case kXiTypeLongInt:
        return dispatcher.AddLongArgument(value.AsLongInt());
    case kXiTypeFloat:
        return dispatcher.AddFloatArgument(value.AsFloat());
    case kXiTypeDouble:
    case kXiTypeNumeric:
        return dispatcher.AddDoubleArgument(value.AsDouble());
    case kXiTypeBoolean:
        return dispatcher.AddBooleanArgument(value.AsBoolean(), byReference);
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime: {
        XiHandle<XiDateTimeImp> date;
        value.AsDateTime(date);
        return dispatcher.AddDateArgument(date->ToOleDate(), byReference);
    }
    case kXiTypeArray: {
        XiHandle<XiVariableImp> variable;
        GetCallLocalContext()->GetVariable(variable, position);
        return EndsInWholeNumbers(variable->GetValueType()) && dispatcher.AddArrayArgument(value);
    }
    case kXiTypeObject: {
        XiResCOMObjectImp* object = XiCOMObjectOf(value);
        // An object without automation object fails the whole call here, whereas a property put
        // passes over it in silence.
        return object && object->GetInterface() && dispatcher.AddDispatchArgument(object->GetInterface());
    }
    default:
        return false;
    }
}

// Each call moves the dispatcher on by one argument, so Execute has to go through all positions in
// order, including those with an empty value. Leaving one out would hand the next variable the
// wrong argument.
void XiResActionCOMFunctionImp::ReadBack(int32_t position, const XiValue& value) {
    XiCOMDispatcher& dispatcher = XiCOMDispatcher::Get();
    switch (value.IsSet() ? DeclaredCode(position) : -1) {
    case kXiTypeString:
    case kXiTypeVarString:
        (void)dispatcher.ReadBackString(value);
        break;
    case kXiTypeShortInt:
        (void)dispatcher.ReadBackShort(value);
        break;
    case kXiTypeLongInt:
        (void)dispatcher.ReadBackLong(value);
        break;
    case kXiTypeFloat:
        (void)dispatcher.ReadBackFloat(value);
        break;
    case kXiTypeDouble:
        (void)dispatcher.ReadBackDouble(value);
        break;
    case kXiTypeBoolean:
        (void)dispatcher.ReadBackBoolean(value);
        break;
    case kXiTypeDateTime:
    case kXiTypeDate:
        (void)dispatcher.ReadBackDate(value);
        break;
    default:
        (void)dispatcher.ReadBackString(XiValue()); // the cursor moves, nothing is read
        break;
    }
}

// Each path returns kXiExecuteGoOn, so a failure shows only as a null result and a note. For a
// call with the arguments 10 and 20 the count is 3, with "this" at position 0; BeginCall is told
// 2, and the loops run over positions 1 and 2.
ExecuteStatus XiResActionCOMFunctionImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    const XiHandleArray& actuals = GetActuals();
    const XiExprContext runtime(context);
    XiValue self;
    if (actuals.GetCount() > 0 && actuals.AtAs<XiExprImp>(0))
        actuals.AtAs<XiExprImp>(0)->Evaluate(self, runtime);
    XiResCOMObjectImp* object = XiCOMObjectOf(self);
    plat::IDispatch* interface = object ? object->GetInterface() : nullptr;
    // A call on a value without automation object gives a null result and no message.
    if (!interface) {
        if (result.IsSet())
            result->SetNull(true);
        return kXiExecuteGoOn;
    }
    // Every argument is evaluated before the call begins, and the values
    // (a variable's own value object) are the targets of the read-back, so
    // that an argument that itself calls an automation object cannot
    // disturb this call's argument block.
    const int32_t count = GetArgumentCount();
    // Slot 0 stays empty, since the object was evaluated on its own; keeping it lets the indexes
    // match the declared positions.
    std::vector<XiValue> values(static_cast<size_t>(count > 0 ? count : 0));
    for (int32_t k = 1; k < count; ++k) {
        if (k < actuals.GetCount() && actuals.AtAs<XiExprImp>(k))
            actuals.AtAs<XiExprImp>(k)->Evaluate(values[static_cast<size_t>(k)], runtime);
    }
    XiCOMDispatcher& dispatcher = XiCOMDispatcher::Get();
    dispatcher.BeginCall(interface, invokeKind_, dispatchName_, count - 1,
                         object->GetHolder()->GetTypeInformation());
    for (int32_t k = 1; k < count; ++k) {
        const XiValue& value = values[static_cast<size_t>(k)];
        // An argument left out of the call has an empty value and is sent as missing, so that the
        // later ones keep their positions.
        const bool stored = value.IsEmpty() ? dispatcher.AddMissingArgument() : AddArgument(k, value);
        if (!stored) {
            if (result.IsSet())
                result->SetNull(true);
            Note(kXiMsgArgumentNotConverted, k, GetName());
            return kXiExecuteGoOn;
        }
    }
    XiString error;
    if (!dispatcher.Invoke(interface, invokeKind_, dispatchName_, error, result.IsSet())) {
        if (error.IsEmpty())
            Note(kXiMsgCallFailed, dispatchName_, ClassNameOf(object));
        else
            Note(kXiMsgCallFailedWithText, dispatchName_, ClassNameOf(object), error);
        if (result.IsSet())
            result->SetNull(true);
        return kXiExecuteGoOn;
    }
    for (int32_t k = 1; k < count; ++k)
        ReadBack(k, values[static_cast<size_t>(k)]);
    // The call has been made and the arguments are read back by now, so a failed conversion costs
    // only the result.
    if (result.IsSet() && !dispatcher.ConvertResult(result)) {
        Note(kXiMsgResultNotConverted, GetName(), ClassNameOf(object));
        result->SetNull(true);
    }
    return kXiExecuteGoOn;
}
