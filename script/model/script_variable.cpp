/*
 * Reads variable declarations of the script, gives them their first values and later compares,
 * clones and resizes them. A declaration is read property by property into a local type, and
 * FinishDeclaration turns that type into a value at the end. A declaration that fails there leaves
 * the variable without a value, which is why methods such as Initialise and Clone test for an
 * empty one first. Names of types and classes are looked up from the declaring scope outward.
 * Script reference counts decide whether an object is constructed in place or replaced by a new
 * instance.
 */
#include "script/model/script_variable.h"

#include <cassert>

#include "core/defs/call_node.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_node.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "script/model/script_messages.h"
#include "script/model/value_object.h"
#include "script/model/variable_context.h"

namespace {

struct BaseTypeRow {
    int32_t keyword;
    int32_t typeCode;
};

// 1007 to 1017 run on but 1066 stands apart, so the code is found by searching and not by an
// offset. The order of the rows does not matter because no keyword occurs twice.
constexpr BaseTypeRow kBaseTypes[] = {
    {1007, kXiTypeString}, {1008, kXiTypeShortInt}, {1009, kXiTypeLongInt},   {1010, kXiTypeFloat},
    {1011, kXiTypeDouble}, {1012, kXiTypeNumeric},  {1013, kXiTypeDateTime},  {1014, kXiTypeDate},
    {1015, kXiTypeTime},   {1016, kXiTypeBoolean},  {1017, kXiTypeVarString}, {1066, kXiTypeBinary},
};

// The value type code of a base type keyword; -1 for another keyword.
int32_t BaseTypeCode(int32_t keyword) {
    for (const BaseTypeRow& row : kBaseTypes) {
        if (row.keyword == keyword)
            return row.typeCode;
    }
    return -1;
}

void Report(XiResourceImp& reader, int32_t id, const XiString& argument = XiString()) {
    XiString message;
    LookupString(message, id, argument);
    reader.ReportError(message);
}

// The integer of a length, decimals or dimension property; false (reported)
// when it is below the least allowed or no type has been given yet.
bool ReadTypeNumber(XiResourceImp& reader, const XiValueType& type, int32_t least, int32_t& number) {
    number = reader.GetInteger();
    // The range comes first, so a bad number gives one report even when the type is missing too.
    // The number is already overwritten when false is returned.
    if (number < least) {
        reader.ReportBadValue();
        return false;
    }
    if (type.IsEmpty()) {
        Report(reader, kXiMsgModifierWithoutType);
        return false;
    }
    return true;
}

// Nests one more dimension inside the type: the first dimension given is the
// outermost array.
void AddDimension(XiValueType& type, int32_t count) {
    XiValueType array(new XiValueTypeImp(type->GetName(), kXiTypeArray, 0));
    array->SetLength(count);
    if (type->GetTypeCode() != kXiTypeArray) {
        array->SetElementType(type);
        type = array;
        return;
    }
    // Walks to the last array and puts the new one between it and the element type. Dimensions 3,
    // 4 and 5 on a long integer give first 3 of long, then 3 of 4 of long, then 3 of 4 of 5 of
    // long; from the second dimension on, the outermost type object stays the same.
    XiValueTypeImp* innermost = type.Get();
    while (innermost->GetElementType().IsSet() && innermost->GetElementType()->GetTypeCode() == kXiTypeArray)
        innermost = innermost->GetElementType().Get();
    // The new array must take over the element type before the old innermost array is pointed at
    // it; the other way round it would become its own element type.
    array->SetElementType(innermost->GetElementType());
    innermost->SetElementType(array);
}

// Gives null for an empty type, a type without a class and a class of another kind, so callers
// need one test before using script-class members. The result is a plain pointer that holds no
// reference.
XiResClassDefImp* ClassOfType(const XiValueType& type) {
    XiValueObjectDefImp* classDef = type.IsSet() ? type->GetClassDefPointer() : nullptr;
    return classDef && classDef->IsKindOf(XiResClassDefImp::StaticTypeId())
               ? static_cast<XiResClassDefImp*>(classDef)
               : nullptr;
}

// Runs the constructor call on a script object with the class's this-scope
// linked under the context; the call's object references are dropped after.
void ConstructObject(const XiHandle<XiValueObjectImp>& object, const XiExpr& call, const XiString& name,
                     const XiResVariableContext& context) {
    if (object.IsEmpty() || !object->IsKindOf(XiResValueObjectImp::StaticTypeId()))
        return;
    auto* script = static_cast<XiResValueObjectImp*>(object.Get());
    // The this-scope belongs to the class, so its objects share it, and the parent set here stays
    // set after the call. With either handle empty the existing link is kept.
    const XiResVariableContext& thisScope = script->GetClassPointer()->GetThisScope();
    if (thisScope.IsSet() && context.IsSet())
        thisScope->SetParent(XiResScope(context));
    script->Construct(call, name);
    if (call.IsSet())
        call->Release();
}

XiHandle<XiValueObjectImp> ObjectOf(const XiValue& value) {
    if (value.IsEmpty() || value->GetTypeCode() != kXiTypeObject)
        return XiHandle<XiValueObjectImp>();
    return value->GetObject();
}

// The innermost element type of an array value's type (the type itself for
// any other value).
int32_t InnermostCode(const XiValueType& type) {
    // Reads the type and not the elements, so an array with no elements still gives its innermost
    // code; ObjectsLive has to look at element 0 instead.
    const XiValueTypeImp* at = type.Get();
    while (at && at->GetTypeCode() == kXiTypeArray && at->GetElementType().IsSet())
        at = at->GetElementType().Get();
    return at ? at->GetTypeCode() : static_cast<int32_t>(kXiTypeUnknown);
}

// Gives up the script reference of every object held at or past the first
// index, nested arrays from their start.
void ReleaseArrayObjects(const XiValue& array, int32_t first) {
    // Called with 0 to release everything, or with the new count before an array shrinks: going
    // from 5 to 3 releases elements 3 and 4. The elements themselves stay in the array.
    for (int32_t i = first; i < array->GetElementCount(); ++i) {
        XiValue element = array->GetElement(i);
        if (element.IsEmpty())
            continue;
        if (element->GetTypeCode() == kXiTypeArray) {
            ReleaseArrayObjects(element, 0);
            continue;
        }
        XiHandle<XiValueObjectImp> object = ObjectOf(element);
        if (object.IsSet())
            object->ReleaseScriptReference();
    }
}

// What the objects of an array are constructed with: the declaration's
// constructor call (may be empty), the name text and the context the class's
// this-scope is linked under (may be empty).
struct ArrayConstruction {
    const XiExpr& call;
    const XiString& name;
    const XiResVariableContext& context;
};

// Gives the elements at or past the first index a fresh instance when their
// object is held by scripts or is of another class, and constructs each; with
// the reference flag their objects are cleared instead.
void InitialiseObjectArray(const XiValue& array, const ArrayConstruction& construction, int32_t first,
                           bool byReference) {
    for (int32_t i = first; i < array->GetElementCount(); ++i) {
        XiValue element = array->GetElement(i);
        if (element.IsEmpty())
            continue;
        if (element->GetTypeCode() == kXiTypeArray) {
            InitialiseObjectArray(element, construction, 0, byReference);
            continue;
        }
        if (byReference) {
            element->SetObject(XiHandle<XiValueObjectImp>());
            continue;
        }
        XiHandle<XiValueObjectDefImp> classDef = element->GetType()->GetClassDef();
        XiHandle<XiValueObjectImp> object = element->GetObject();
        XiHandle<XiValueObjectDefImp> held;
        if (object.IsSet())
            object->GetClass(held);
        // An object with a script reference may be in use through another variable, so it is
        // replaced rather than constructed again; one with no references and the right class is
        // used as it is.
        if (classDef.IsSet() &&
            (object.IsEmpty() || object->GetScriptRefs() != 0 || !held.SameObject(classDef))) {
            classDef->CreateInstance(object);
            element->SetObject(object);
        }
        ConstructObject(object, construction.call, construction.name, construction.context);
    }
}

// Element 0 down to the innermost level holds an object that scripts refer to.
bool ObjectsLive(const XiValue& value) {
    XiValue at = value;
    while (at.IsSet() && at->GetTypeCode() == kXiTypeArray && at->GetElementCount() > 0)
        at = at->GetElement(0);
    XiHandle<XiValueObjectImp> object = ObjectOf(at);
    return object.IsSet() && object->GetScriptRefs() != 0;
}

// Resizes one level of an array to counts[level], the inner levels first. For a 2 by 3 array and
// counts 4, 5 both rows go from 3 to 5, then the outer array from 2 to 4, and rows 2 and 3 are
// initialised if objects are live. Levels beyond the counts keep their size, and an array without
// elements has no rows to descend into.
void ResizeLevel(const XiValue& array, const std::vector<int32_t>& counts, size_t level, bool objectsLive,
                 bool byReference, const ArrayConstruction& construction) {
    if (level >= counts.size() || array.IsEmpty() || array->GetTypeCode() != kXiTypeArray)
        return;
    XiValue first = array->GetElementCount() > 0 ? array->GetElement(0) : XiValue();
    const bool nested = first.IsSet() && first->GetTypeCode() == kXiTypeArray;
    if (nested) {
        for (int32_t i = 0; i < array->GetElementCount(); ++i)
            ResizeLevel(array->GetElement(i), counts, level + 1, objectsLive, byReference, construction);
    }
    const int32_t count = array->GetElementCount();
    const int32_t wanted = counts[level];
    if (count == wanted)
        return;
    const bool holdsObjects =
        objectsLive && first.IsSet() && (first->GetTypeCode() == kXiTypeObject || nested);
    // Releasing has to come before ResizeArray, while the surplus elements can still be reached;
    // new elements can be constructed only after it, once they exist.
    if (holdsObjects && wanted < count)
        ReleaseArrayObjects(array, wanted);
    array->ResizeArray(wanted, byReference);
    if (holdsObjects && wanted > count)
        InitialiseObjectArray(array, construction, count, byReference);
}

// Whether two values are equal for change detection.
bool ValuesEqual(const XiValue& a, const XiValue& b);

bool ObjectsEqual(const XiValue& a, const XiValue& b) {
    XiHandle<XiValueObjectImp> first = ObjectOf(a), second = ObjectOf(b);
    if (first.IsEmpty() || second.IsEmpty())
        return first.IsEmpty() && second.IsEmpty();
    return first->CompareDeep(second, kXiNullsFirst) == 0;
}

// The first value's type chooses the comparison. Arrays differ at once when their counts do;
// otherwise elements are compared from the last to the first, each through this same function.
bool ValuesEqual(const XiValue& a, const XiValue& b) {
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() && b.IsEmpty();
    if (a->GetTypeCode() == kXiTypeObject)
        return ObjectsEqual(a, b);
    if (a->GetTypeCode() == kXiTypeArray) {
        if (a->GetElementCount() != b->GetElementCount())
            return false;
        for (int32_t i = a->GetElementCount() - 1; i >= 0; --i) {
            if (!ValuesEqual(a->GetElement(i), b->GetElement(i)))
                return false;
        }
        return true;
    }
    return a->CompareDeep(b, kXiNullsFirst) == 0;
}

} // namespace

XiResVariableImp::XiResVariableImp(const XiString& name, const XiValueType& type)
    : XiVariableImp(name, type) {}

XiResVariableImp::XiResVariableImp(const XiString& name, const XiValue& value) : XiVariableImp(name, value) {}

XiResVariableImp::XiResVariableImp() = default;

XiResVariableImp::XiResVariableImp(const XiExpr& constructorCall, const XiValueType& type,
                                   const XiResVariableContext& context, const XiExpr& nameExpression)
    : XiVariableImp(XiString(), type), constructorCall_(constructorCall), nameExpression_(nameExpression) {
    XiResClassDefImp* classDef = ClassOfType(type);
    if (!classDef || classDef->GetThisScope().IsEmpty())
        return;
    const XiResVariableContext& thisScope = classDef->GetThisScope();
    // The parent has to be linked before Prepare, so that names in both expressions can be
    // resolved through the this-scope and on into the declaring context. Without a script class
    // nothing is prepared.
    thisScope->SetParent(XiResScope(context));
    if (constructorCall_.IsSet())
        constructorCall_->Prepare(XiExprContext(thisScope));
    if (nameExpression_.IsSet())
        nameExpression_->Prepare(XiExprContext(thisScope));
}

XiResVariableImp::XiResVariableImp(XiResourceImp& reader, const XiResVariableContext& context)
    : XiResVariableImp(reader, context, nullptr) {}

XiResVariableImp::XiResVariableImp(XiResourceImp& reader, const XiResVariableContext& context,
                                   PropertyHook hook) {
    // Gathers the type while the properties are read; length and dimension change it step by step,
    // so the value is made from it only after the last one.
    XiValueType type;
    if (reader.ExpectComposite()) {
        while (reader.Next()) {
            // The hook sees each property first but does not shut out the readers below, which
            // still get a property it has taken. Its answer only matters when neither of them
            // knows the property.
            const bool taken = hook && hook(*this, reader);
            if (!ReadDeclarationProperty(reader, context.Get(), type) && !ReadTypeProperty(reader, type) &&
                !taken)
                reader.ReportUnknownProperty();
        }
    }
    FinishDeclaration(reader, type);
}

// True means the property was recognised, not that it was valid: errors are reported inside, and
// false could add an unknown-property report.
bool XiResVariableImp::ReadDeclarationProperty(XiResourceImp& reader, XiResVariableContextImp* context,
                                               XiValueType& type) {
    switch (reader.GetKeywordId()) {
    case kXiKwVariableName: {
        // Read while the variable is made: no scope lists it yet, so no
        // kept lookup can have seen it, and renaming it moves no count (a
        // count moved would make every object made before it look its
        // members up by name again).
        const XiString name = reader.GetName();
        NameUnlisted(name);
        SetAlias(name);
        return true;
    }
    case kXiKwNamedType:
        if (type.IsSet())
            Report(reader, kXiMsgVariableHasType, GetName());
        else
            FindTypeInScope(reader, context, type);
        return true;
    case kXiKwClassName:
        ReadClassName(reader, context, type);
        return true;
    case kXiKwConstructorCall:
        ReadConstructorCall(reader, context, type);
        return true;
    case kXiKwNameExpression:
        nameExpression_ = reader.GetValue();
        return true;
    default:
        return false;
    }
}

void XiResVariableImp::ReadClassName(XiResourceImp& reader, XiResVariableContextImp* context,
                                     XiValueType& type) {
    if (type.IsSet()) {
        Report(reader, kXiMsgTypeBeforeClass, GetName());
        return;
    }
    // Set before the class is looked up. The flag makes the value start as null and keeps
    // Initialise from creating an instance; it clears the object instead.
    SetDeclaredByClass(true);
    const XiString className = reader.GetName();
    XiResClassDef classDef;
    FindClassInScope(classDef, className, context);
    if (classDef.IsEmpty()) {
        Report(reader, kXiMsgUnknownClass, className);
        return;
    }
    type = XiValueType(new XiValueTypeImp(XiString(), kXiTypeObject, 0));
    type->SetClassDef(classDef);
}

void XiResVariableImp::ReadConstructorCall(XiResourceImp& reader, XiResVariableContextImp* context,
                                           XiValueType& type) {
    if (type.IsSet()) {
        Report(reader, kXiMsgTypeBeforeConstructor, GetName());
        return;
    }
    const XiExpr call = reader.GetValue();
    if (!call.HoldsKind<XiExprGenericFunctionImp>()) {
        Report(reader, kXiMsgNotACall, GetName());
        return;
    }
    const XiString& className = static_cast<XiExprGenericFunctionImp*>(call.Get())->GetName();
    XiResClassDef classDef;
    FindClassInScope(classDef, className, context);
    if (classDef.IsEmpty()) {
        Report(reader, kXiMsgUnknownClass, className);
        return;
    }
    XiExpr resolved;
    static_cast<XiExprGenericFunctionImp*>(call.Get())
        ->ResolveConstructorCall(resolved, XiResScope(context), reader.GetErrors(), type);
    constructorCall_ = resolved;
}

// Each failed check returns before a value is set. kXiTypeString needs a length of at least 1,
// while kXiTypeVarString must not have one above 0: length 0 on the first or 20 on the second is
// reported.
void XiResVariableImp::FinishDeclaration(XiResourceImp& reader, const XiValueType& type) {
    if (type.IsEmpty()) {
        Report(reader, kXiMsgVariableWithoutType, GetName());
        return;
    }
    if (type->GetTypeCode() == kXiTypeString && type->GetLength() < 1) {
        Report(reader, kXiMsgStringWithoutLength);
        return;
    }
    if (type->GetTypeCode() == kXiTypeVarString && type->GetLength() > 0) {
        Report(reader, kXiMsgVarStringWithLength);
        return;
    }
    if (IsDeclaredByClass())
        SetValueHandle(XiValue(type, XiNullValueTag()));
    else
        SetValueHandle(XiValue(type));
}

bool XiResVariableImp::ReadTypeProperty(XiResourceImp& reader, XiValueType& type) {
    int32_t number = 0;
    switch (reader.GetKeywordId()) {
    case kXiKwBaseType: {
        const int32_t code = BaseTypeCode(reader.GetKeyword());
        if (code < 0)
            reader.ReportBadValue();
        else
            type = XiValueType(new XiValueTypeImp(code));
        return true;
    }
    case kXiKwLength:
        // Length and decimals are set on the type as it stands, so they belong before the first
        // dimension; afterwards type is the array, whose length is its element count.
        if (ReadTypeNumber(reader, type, 0, number))
            type->SetLength(number);
        return true;
    case kXiKwDecimals:
        if (ReadTypeNumber(reader, type, 0, number))
            type->SetDecimals(number);
        return true;
    case kXiKwDimension:
        if (ReadTypeNumber(reader, type, 1, number))
            AddDimension(type, number);
        return true;
    default:
        return false;
    }
}

void XiResVariableImp::FindTypeInScope(XiResourceImp& reader, XiResVariableContextImp* context,
                                       XiValueType& type) {
    const XiString name = reader.GetName();
    // The nearest scope wins, so an inner type hides one of the same name further out. A null
    // context runs no step and ends in the unknown-type report.
    for (XiResVariableContextImp* c = context; c; c = c->GetParentContext()) {
        XiValueType found;
        c->FindType(found, name);
        if (found.IsSet()) {
            type = found;
            return;
        }
    }
    Report(reader, kXiMsgUnknownType, name);
}

void XiResVariableImp::FindClassInScope(XiResClassDef& out, const XiString& name,
                                        XiResVariableContextImp* context) {
    // Cleared first because the loop goes on only while out is empty; a class left from an earlier
    // call would stop the search at once. Failure is left to the caller to report.
    out.Reset();
    for (XiResVariableContextImp* c = context; c && out.IsEmpty(); c = c->GetParentContext())
        c->FindClass(out, name);
}

void XiResVariableImp::ReleaseObjects() {
    const XiValue& value = GetValueHandle();
    if (value.IsEmpty())
        return;
    if (value->GetTypeCode() == kXiTypeArray) {
        if (InnermostCode(value->GetType()) == kXiTypeObject)
            ReleaseArrayObjects(value, 0);
        return;
    }
    XiHandle<XiValueObjectImp> object = ObjectOf(value);
    if (object.IsSet())
        object->ReleaseScriptReference();
}

// The copy gets a new value of the same type and not the current contents. The constructor call
// and the name expression are taken over, so the copy can be initialised in the same way.
void XiResVariableImp::Clone(XiHandle<XiVariableImp>& out) {
    XiHandle<XiResVariableImp> copy(new XiResVariableImp());
    copy->NameUnlisted(GetName());
    copy->SetAlias(GetName());
    const XiValue& value = GetValueHandle();
    if (value.IsSet()) {
        if (IsDeclaredByClass() && !value->IsInitialised())
            copy->SetValueHandle(XiValue(value->GetType(), XiNullValueTag()));
        else
            copy->SetValueHandle(XiValue(value->GetType()));
    }
    copy->SetDeclaredByClass(IsDeclaredByClass());
    copy->isReference_ = isReference_;
    copy->constructorCall_ = constructorCall_;
    copy->nameExpression_ = nameExpression_;
    out = copy;
}

void XiResVariableImp::ApplyDimensions(const std::vector<int32_t>& counts) {
    const XiValue& value = GetValueHandle();
    if (value.IsEmpty() || value->GetTypeCode() != kXiTypeArray || counts.empty())
        return;
    const XiString noName;
    const XiResVariableContext noContext;
    ResizeLevel(value, counts, 0, ObjectsLive(value), IsDeclaredByClass(),
                ArrayConstruction{constructorCall_, noName, noContext});
}

bool XiResVariableImp::AppendIfChanged(XiChangedVariableList& list, const XiHandle<XiVariableImp>& other) {
    const XiValue& mine = GetValueHandle();
    const XiValue theirs = other.IsSet() ? other->GetValueHandle() : XiValue();
    bool changed;
    // An object variable that holds nothing counts as unchanged, even when the other one holds an
    // object. With other empty, a held object or a set value of another type counts as changed.
    if (mine.IsSet() && mine->GetTypeCode() == kXiTypeObject) {
        XiHandle<XiValueObjectImp> object = ObjectOf(mine);
        changed = object.IsSet() && !ObjectsEqual(mine, theirs);
    } else {
        changed = !ValuesEqual(mine, theirs);
    }
    if (changed)
        list.Append(XiHandle<XiVariableImp>(this));
    return changed;
}

void XiResVariableImp::Initialise(const XiResVariableContext& context) {
    const XiValue& value = GetValueHandle();
    if (value.IsEmpty())
        return;
    switch (value->GetTypeCode()) {
    case kXiTypeObject:
        InitialiseObject(context);
        break;
    case kXiTypeArray:
        if (InnermostCode(value->GetType()) == kXiTypeObject) {
            const XiString name = NameText(context);
            InitialiseObjectArray(value, ArrayConstruction{constructorCall_, name, context}, 0,
                                  IsDeclaredByClass());
        }
        break;
    default:
        value->SetNull(true);
        break;
    }
}

void XiResVariableImp::InitialiseObject(const XiResVariableContext& context) {
    // A handle of its own, not a reference, because SetValueHandle below replaces the variable's
    // value and the new one is then read again.
    XiValue value = GetValueHandle();
    if (IsDeclaredByClass()) {
        value->SetObject(XiHandle<XiValueObjectImp>());
        return;
    }
    XiHandle<XiValueObjectDefImp> classDef = value->GetType()->GetClassDef();
    XiHandle<XiValueObjectImp> object = value->GetObject();
    if (object.IsEmpty()) {
        SetValueHandle(XiValue(value->GetType()));
        value = GetValueHandle();
        object = value->GetObject();
    }
    XiHandle<XiValueObjectDefImp> held;
    if (object.IsSet())
        object->GetClass(held);
    if (classDef.IsSet() &&
        (object.IsEmpty() || object->GetScriptRefs() != 0 || !held.SameObject(classDef))) {
        classDef->CreateInstance(object);
        value->SetObject(object);
    }
    if (object.IsEmpty())
        return;
    if (constructorCall_.IsSet()) {
        ConstructObject(object, constructorCall_, NameText(context), context);
        return;
    }
    // Without a constructor call the variable counts itself as a holder by adding one reference,
    // unless the script class is marked as not releasing. A class of another kind gives no owner
    // here and is counted.
    XiResClassDefImp* owner = ClassOfType(value->GetType());
    if (!owner || !owner->IsNoRelease())
        object->SetScriptRefs(object->GetScriptRefs() + 1);
}

XiString XiResVariableImp::NameText(const XiResVariableContext& context) const {
    XiString text;
    // Without a constructor call the name has no use, so the expression is not evaluated at all; a
    // null result also gives an empty text.
    if (constructorCall_.IsEmpty() || nameExpression_.IsEmpty())
        return text;
    XiValue value;
    nameExpression_->Evaluate(value, XiExprContext(context));
    if (value.IsSet() && !value->IsNull())
        value->ToString(text);
    return text;
}

void XiResVariableImp::ResetToInitialValue() {
    const XiValue& value = GetValueHandle();
    if (value.IsEmpty())
        return;
    if (initialValue_.IsSet())
        value->Assign(initialValue_);
    else
        value->SetNull(true);
}

void XiResVariableImp::SetInitialValue(const XiValue& value) {
    // The value passed in must be set, as it is dereferenced here. A separate value is made, so
    // the caller's handle is not kept.
    initialValue_ = XiValue(new XiValueImp(*value));
    initialValue_->Assign(value);
}

void XiResVariableImp::AddScriptReference(bool add) {
    // ObjectOf gives nothing for an array, so the references of its elements are not touched.
    XiHandle<XiValueObjectImp> object = ObjectOf(GetValueHandle());
    if (object.IsSet())
        object->AddScriptReference(add);
}
