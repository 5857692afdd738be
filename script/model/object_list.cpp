/*
 * Implements the script language's list of object references, both as a built-in class and as the
 * instances behind it. MakeMethodCall picks a call node by method name; when run, the node
 * evaluates its arguments and calls the matching method on the list object. The list holds one
 * script count on each object it stores, taken when the object enters and dropped when it leaves.
 * Dropping a count can run a destructor that reaches back into the same list, so the order of the
 * steps in the instance methods matters.
 */
#include "script/model/object_list.h"

#include <cassert>

#include "core/defs/resource_reader.h"
#include "script/model/script_variable.h"
#include "script/model/variable_context.h"

namespace {

// Gives null for an empty handle and for an object of another kind. The call nodes take it as a
// template argument to get from an object to the list.
XiResObjectListObjectImp* ListOf(const XiHandle<XiValueObjectImp>& object) {
    if (object.IsEmpty() || !object->IsKindOf(XiResObjectListObjectImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiResObjectListObjectImp*>(object.Get());
}

// Both count helpers ignore an empty handle, which lets the list store null objects without
// special cases.
void AddScriptCount(const XiHandle<XiValueObjectImp>& object) {
    if (object.IsSet())
        object->SetScriptRefs(object->GetScriptRefs() + 1);
}

void DropScriptCount(const XiHandle<XiValueObjectImp>& object) {
    if (object.IsSet())
        object->ReleaseScriptReference();
}

// A new value of the value's type holding the same object.
XiValue ElementFor(const XiValue& value) {
    // Each element is a value object of its own, so pointing the script's variable at another
    // object later does not change the list.
    XiValue element(value->GetType(), kXiNullValue);
    element->SetObject(XiObjectOfValue(value));
    return element;
}

// Looks at the type only: an object variable that currently holds null passes, and its null can be
// added to a list.
bool IsObjectValue(const XiValue& value) {
    return value.IsSet() && value->GetTypeCode() == kXiTypeObject;
}

// Base of the list's method nodes: evaluates the list first.
class ListCall : public XiExprMethodCallImp<XiResObjectListObjectImp, &ListOf> {
public:
    using XiExprMethodCallImp::XiExprMethodCallImp;

protected:
    // The member's value; the expression's references are released after.
    XiValue Argument(int32_t member, const XiExprContext& context, bool keep) {
        // Member numbers follow the keyword list given to the node's constructor. With keep set,
        // the references stay held until the caller runs Member(member).Release(), so a caller
        // passing true must pair it with that call.
        XiValue value;
        Member(member).Evaluate(value, context, keep);
        return value;
    }
    int32_t Index(int32_t member, const XiExprContext& context) {
        const XiValue value = Argument(member, context, false);
        // A missing value becomes -1, which the range checks in ReplaceObject and GetObject turn
        // down, so the script gets false.
        return value.IsSet() ? value.AsInt() : -1;
    }
};

} // namespace

// The constructor: appends the source list's elements. The list being
// built is in the context, the source in its parent.
class XiExprObjectListConstructImp : public XiExprConstructorCallImp<ListCall> {
    XI_TYPE_KIND(XiExprObjectListConstructImp, XiExprBuiltInCallImp)

public:
    explicit XiExprObjectListConstructImp(XiResourceImp& reader)
        : XiExprConstructorCallImp(reader, kXiTypeBoolean, {kXiKwObjectListClass}) {}
    XiExprObjectListConstructImp(const XiExprObjectListConstructImp& other) = default;

    void Clone(XiExpr& out) const override { out = XiExpr(new XiExprObjectListConstructImp(*this)); }

private:
    void Run(XiValue& out, XiResObjectListObjectImp& list, const XiExprContext& context) override {
        // Kept until AddAll has taken its own counts, so that an object existing only through this
        // expression lasts long enough to be copied from.
        const XiValue source = Argument(0, context, true);
        // A source that is not a list adds nothing, and the call still yields true.
        if (XiResObjectListObjectImp* from = XiObjectListOf(source))
            list.AddAll(*from);
        Member(0).Release();
        out = XiValue(true);
    }
};

class XiExprObjectListAddImp : public ListCall {
    XI_TYPE_KIND(XiExprObjectListAddImp, XiExprBuiltInCallImp)

public:
    explicit XiExprObjectListAddImp(XiResourceImp& reader)
        : ListCall(reader, kXiTypeBoolean, {kXiKwObjectListObject}) {}
    XiExprObjectListAddImp(const XiExprObjectListAddImp& other) : ListCall(other) {}
    void Clone(XiExpr& out) const override { out = XiExpr(new XiExprObjectListAddImp(*this)); }

private:
    void Run(XiValue& out, XiResObjectListObjectImp& list, const XiExprContext& context) override {
        const XiValue object = Argument(0, context, true);
        // Add asserts an object value, so anything else is filtered out here. The script gets true
        // in both cases.
        if (IsObjectValue(object))
            list.Add(object);
        // Only after Add has taken the list's count; released earlier, an object created in the
        // argument itself could be gone before it was stored.
        Member(0).Release();
        out = XiValue(true);
    }
};

class XiExprObjectListReplaceObjectImp : public ListCall {
    XI_TYPE_KIND(XiExprObjectListReplaceObjectImp, XiExprBuiltInCallImp)

public:
    explicit XiExprObjectListReplaceObjectImp(XiResourceImp& reader)
        : ListCall(reader, kXiTypeBoolean, {kXiKwObjectListIndex, kXiKwObjectListObject}) {}
    XiExprObjectListReplaceObjectImp(const XiExprObjectListReplaceObjectImp& other) : ListCall(other) {}
    void Clone(XiExpr& out) const override { out = XiExpr(new XiExprObjectListReplaceObjectImp(*this)); }

private:
    void Run(XiValue& out, XiResObjectListObjectImp& list, const XiExprContext& context) override {
        // The object is evaluated before the index, the reverse of their order in the signature,
        // which shows when both expressions have side effects.
        const XiValue object = Argument(1, context, true);
        const int32_t index = Index(0, context);
        out = XiValue(IsObjectValue(object) && list.ReplaceObject(index, object));
        // Runs on failure too, since the object argument was evaluated with its references kept.
        Member(1).Release();
    }
};

class XiExprObjectListDeleteImp : public ListCall {
    XI_TYPE_KIND(XiExprObjectListDeleteImp, XiExprBuiltInCallImp)

public:
    explicit XiExprObjectListDeleteImp(XiResourceImp& reader)
        : ListCall(reader, kXiTypeBoolean, {kXiKwObjectListObject}) {}
    XiExprObjectListDeleteImp(const XiExprObjectListDeleteImp& other) : ListCall(other) {}
    void Clone(XiExpr& out) const override { out = XiExpr(new XiExprObjectListDeleteImp(*this)); }

private:
    void Run(XiValue& out, XiResObjectListObjectImp& list, const XiExprContext& context) override {
        // Nothing is stored, only compared, so the references need not be kept past the
        // evaluation.
        const XiValue object = Argument(0, context, false);
        out = XiValue(IsObjectValue(object) && list.Delete(object));
    }
};

class XiExprObjectListClearImp : public ListCall {
    XI_TYPE_KIND(XiExprObjectListClearImp, XiExprBuiltInCallImp)

public:
    explicit XiExprObjectListClearImp(XiResourceImp& reader) : ListCall(reader, kXiTypeBoolean, {}) {}
    XiExprObjectListClearImp(const XiExprObjectListClearImp& other) : ListCall(other) {}
    void Clone(XiExpr& out) const override { out = XiExpr(new XiExprObjectListClearImp(*this)); }

private:
    void Run(XiValue& out, XiResObjectListObjectImp& list, const XiExprContext&) override {
        list.Clear();
        out = XiValue(true);
    }
};

class XiExprObjectListGetObjectImp : public ListCall {
    XI_TYPE_KIND(XiExprObjectListGetObjectImp, XiExprBuiltInCallImp)

public:
    explicit XiExprObjectListGetObjectImp(XiResourceImp& reader)
        : ListCall(reader, kXiTypeBoolean, {kXiKwObjectListIndex, kXiKwObjectListObject}) {}
    XiExprObjectListGetObjectImp(const XiExprObjectListGetObjectImp& other) : ListCall(other) {}
    void Clone(XiExpr& out) const override { out = XiExpr(new XiExprObjectListGetObjectImp(*this)); }

private:
    void Run(XiValue& out, XiResObjectListObjectImp& list, const XiExprContext& context) override {
        // The list writes the found object through this handle into the value it refers to; the
        // call's own result says only whether that worked.
        const XiValue receiver = Argument(1, context, false);
        const int32_t index = Index(0, context);
        out = XiValue(list.GetObject(index, receiver));
    }
};

class XiExprObjectListGetCountImp : public ListCall {
    XI_TYPE_KIND(XiExprObjectListGetCountImp, XiExprBuiltInCallImp)

public:
    explicit XiExprObjectListGetCountImp(XiResourceImp& reader) : ListCall(reader, kXiTypeLongInt, {}) {}
    XiExprObjectListGetCountImp(const XiExprObjectListGetCountImp& other) : ListCall(other) {}
    void Clone(XiExpr& out) const override { out = XiExpr(new XiExprObjectListGetCountImp(*this)); }

private:
    void Run(XiValue& out, XiResObjectListObjectImp& list, const XiExprContext&) override {
        out = XiValue(list.GetCount());
    }
};

// ---- the class --------------------------------------------------------------

XiResObjectListClassDefImp::XiResObjectListClassDefImp(XiResourceImp& reader,
                                                       const XiResVariableContext& context) {
    // The declared members are read first and the extra variable is added after them.
    Read(reader, context);
    auto handle = XiMake<XiResVariableImp>(XiString("_handle"), XiValue(int32_t{3}));
    (void)memberContext_->AddVariable(handle, false); // no declaration names it
}

void XiResObjectListClassDefImp::CreateInstance(XiHandle<XiValueObjectImp>& out) {
    out = XiMake<XiResObjectListObjectImp>(this);
}

// Every constructor call becomes the copying node; the function passed in is not looked at.
void XiResObjectListClassDefImp::MakeConstructorCall(XiExpr& out, const XiResFunctionDef&,
                                                     XiResourceImp& callReader, const XiResVariableContext&) {
    out = XiExpr(new XiExprObjectListConstructImp(callReader));
}

void XiResObjectListClassDefImp::MakeMethodCall(XiExpr& out, const XiResFunctionDef& method,
                                                XiResourceImp& callReader, const XiResVariableContext&,
                                                int32_t) {
    out.Reset();
    XiString name;
    method->GetName(name);
    // The comparison is case-sensitive, so the names must match the declared methods exactly. A
    // new method needs a branch here as well as a node class, or its calls end in the report
    // below.
    if (name.Equals(XiString("Add")))
        out = XiExpr(new XiExprObjectListAddImp(callReader));
    else if (name.Equals(XiString("ReplaceObject")))
        out = XiExpr(new XiExprObjectListReplaceObjectImp(callReader));
    else if (name.Equals(XiString("Delete")))
        out = XiExpr(new XiExprObjectListDeleteImp(callReader));
    else if (name.Equals(XiString("Clear")))
        out = XiExpr(new XiExprObjectListClearImp(callReader));
    else if (name.Equals(XiString("GetObject")))
        out = XiExpr(new XiExprObjectListGetObjectImp(callReader));
    else if (name.Equals(XiString("GetCount")))
        out = XiExpr(new XiExprObjectListGetCountImp(callReader));
    if (out.IsEmpty())
        ReportNotImplemented(callReader, method);
}

void XiResObjectListClassDefImp::Copy(XiResClassDef& out) const {
    out = XiResClassDef(new XiResObjectListClassDefImp(*this));
}

XiResClassDefImp* XiResObjectListClassDefImp::Create(XiResourceImp& reader,
                                                     const XiResVariableContext& context) {
    return new XiResObjectListClassDefImp(reader, context);
}

void XiResObjectListClassDefImp::Register(XiResKeywordId typeCode) {
    RegisterClassMaker(typeCode, Create);
}

// ---- the instances ----------------------------------------------------------

XiResObjectListObjectImp* XiObjectListOf(const XiValue& value) {
    return ListOf(XiObjectOfValue(value));
}

XiResObjectListObjectImp::XiResObjectListObjectImp(XiResClassDefImp* classDef)
    : XiResValueObjectImp(classDef) {}

// Lists are not compared by content: two lists with the same elements still give this result.
int32_t XiResObjectListObjectImp::CompareDeep(const XiHandle<XiValueObjectImp>&, int32_t) {
    return kXiNotComparable;
}

// Assigning leaves the elements as they are. They are copied only through AddAll, from the
// constructor node or CopyConstruct.
void XiResObjectListObjectImp::Assign(const XiHandle<XiValueImp>&) {}

void XiResObjectListObjectImp::WriteMembers(XiResNodeBuilder&) {}

// Reports no change whatever happened to the elements.
bool XiResObjectListObjectImp::AppendChangedMembers(XiChangedVariableList&,
                                                    const XiHandle<XiValueObjectImp>&) {
    return false;
}

// The clone is an empty list of the same class; the elements stay behind.
XiHandle<XiValueObjectImp> XiResObjectListObjectImp::Clone() {
    return XiHandle<XiValueObjectImp>(new XiResObjectListObjectImp(GetClassPointer()));
}

// Without a class nothing happens. Otherwise the base part is built first, then the source's
// elements are appended to whatever the list holds. The copy is shallow: both lists refer to the
// same objects, each with its own script count.
void XiResObjectListObjectImp::CopyConstruct(XiResClassDefImp* classDef, const XiHandle<XiValueImp>& source,
                                             bool outermost) {
    if (!classDef)
        return;
    XiResValueObjectImp::CopyConstruct(classDef, source, outermost);
    if (XiResObjectListObjectImp* other = XiObjectListOf(XiValue(source)))
        AddAll(*other);
}

void XiResObjectListObjectImp::Destroy() {
    // The counts are dropped while the list is still whole, before the base class takes it down.
    Clear();
    XiResValueObjectImp::Destroy();
}

void XiResObjectListObjectImp::Add(const XiValue& value) {
    assert(IsObjectValue(value));
    XiValue element = ElementFor(value);
    AddScriptCount(element->GetObject());
    elements_.Append(element);
}

void XiResObjectListObjectImp::AddAll(const XiResObjectListObjectImp& other) {
    // Add lengthens the list during the loop when both are the same. With 2 elements the fixed
    // count stops at 4, while asking for the count on each turn would never end.
    const int32_t count = other.GetCount(); // a list added to itself is doubled once
    // Add wraps the object in a new element, so the lists share objects but no elements, and
    // ReplaceObject on one leaves the other alone.
    for (int32_t i = 0; i < count; ++i)
        Add(XiValue(other.elements_.AtAs<XiValueImp>(i)));
}

bool XiResObjectListObjectImp::ReplaceObject(int32_t index, const XiValue& value) {
    if (index < 0 || index >= GetCount())
        return false;
    XiValueImp* element = elements_.AtAs<XiValueImp>(index);
    // Held in a handle, because SetObject below takes it out of the element and its script count
    // is still to be dropped.
    const XiHandle<XiValueObjectImp> old = element->GetObject();
    const XiHandle<XiValueObjectImp> object = XiObjectOfValue(value);
    element->SetObject(object);
    // Counted before the old one is dropped. Replacing an object by itself with a count of 1 goes
    // to 2 and back to 1; the other order would pass through 0 and could destroy it.
    AddScriptCount(object);
    DropScriptCount(old);
    return true;
}

// Compares identity, not content, and removes the first match only: deleting A from A, B, A leaves
// B, A. A null object matches the first null element.
bool XiResObjectListObjectImp::Delete(const XiValue& value) {
    const XiValueObjectImp* wanted = XiObjectOfValue(value).Get();
    for (int32_t i = 0; i < GetCount(); ++i) {
        const XiHandle<XiValueObjectImp> held = elements_.AtAs<XiValueImp>(i)->GetObject();
        if (held.Get() != wanted)
            continue;
        // Removed before the count is dropped, so a destructor no longer finds the object at this
        // place. The held handle keeps it reachable for the drop, and the loop ends at once, so
        // later changes to the list do no harm to the index.
        elements_.RemoveAt(i);
        DropScriptCount(held);
        return true;
    }
    return false;
}

void XiResObjectListObjectImp::Clear() {
    // The array is emptied before the objects go, so that a destructor that
    // reaches this list finds it consistent.
    XiHandleArray dropped(10);
    for (int32_t i = 0; i < GetCount(); ++i)
        dropped.Append(elements_.At(i));
    elements_.RemoveAll();
    // Walks the local copy, so a destructor may change the list freely meanwhile. An object it
    // adds goes into the emptied array and stays there after Clear.
    for (int32_t i = 0; i < dropped.GetCount(); ++i)
        DropScriptCount(dropped.AtAs<XiValueImp>(i)->GetObject());
}

bool XiResObjectListObjectImp::GetObject(int32_t index, const XiValue& receiver) const {
    // A failed call leaves the receiver with the object it had.
    if (index < 0 || index >= GetCount() || !IsObjectValue(receiver))
        return false;
    const XiHandle<XiValueObjectImp> old = XiObjectOfValue(receiver);
    // Fetched before the old object's count is dropped, since a destructor set off by that drop
    // could change the list and make the index point elsewhere.
    const XiHandle<XiValueObjectImp> object = elements_.AtAs<XiValueImp>(index)->GetObject();
    // The receiver may already hold the same object. The list's own count then keeps it alive: 2
    // falls to 1 here and returns to 2 below.
    DropScriptCount(old);
    receiver->SetObject(object);
    AddScriptCount(object);
    return true;
}
