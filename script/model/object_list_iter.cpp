/*
 * Gives scripts an iterator that walks an ObjectList by position. MakeMethodCall turns a method
 * name into an expression node; when that node runs, its Run gets the iterator instance and
 * forwards to it. The constructor node has to attach the instance to a list first, since a
 * detached iterator is never valid. The instance keeps a value holding the list, with one script
 * reference on it, and an index. Attach takes that reference, Detach gives it back, and Destroy
 * detaches an iterator that still holds one.
 */
#include "script/model/object_list_iter.h"

#include <cstdio>

#include "core/defs/resource_reader.h"
#include "script/model/object_list.h"
#include "script/model/variable_context.h"

namespace {

// Null for an empty handle or an object of another kind. The kind test is what makes the
// static_cast valid, so it has to stay in front of it. CopyConstruct relies on the null to pass
// over a source that is no iterator.
XiResObjectListIterObjectImp* IteratorOf(const XiHandle<XiValueObjectImp>& object) {
    if (object.IsEmpty() || !object->IsKindOf(XiResObjectListIterObjectImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiResObjectListIterObjectImp*>(object.Get());
}

// Base of the iterator's method nodes: evaluates the iterator first.
using IterCall = XiExprMethodCallImp<XiResObjectListIterObjectImp, &IteratorOf>;

} // namespace

// The constructor: attaches to the list. The iterator is in the context,
// the list in its parent.
class XiExprObjectListIterConstructImp : public XiExprConstructorCallImp<IterCall> {
    XI_TYPE_KIND(XiExprObjectListIterConstructImp, XiExprBuiltInCallImp)

public:
    explicit XiExprObjectListIterConstructImp(XiResourceImp& reader)
        : XiExprConstructorCallImp(reader, kXiTypeBoolean, {kXiKwObjectListIterList}) {}
    XiExprObjectListIterConstructImp(const XiExprObjectListIterConstructImp& other) = default;

    void Clone(XiExpr& out) const override { out = XiExpr(new XiExprObjectListIterConstructImp(*this)); }

private:
    // Answers true also when the value holds no list; the iterator is then detached, which a
    // script can learn from Valid.
    void Run(XiValue& out, XiResObjectListIterObjectImp& iterator, const XiExprContext& context) override {
        XiValue list;
        Member(0).Evaluate(list, context, true);
        iterator.Attach(list);
        // Comes after Attach, which by then has counted a script reference of its own on the list.
        Member(0).Release();
        out = XiValue(true);
    }
};

// Head, Next, GetCounters and Valid: no further member.
class XiExprObjectListIterStepImp : public IterCall {
    XI_TYPE_KIND(XiExprObjectListIterStepImp, XiExprBuiltInCallImp)

public:
    enum Step : int32_t { kHead, kNext, kCounters, kValid };

    XiExprObjectListIterStepImp(XiResourceImp& reader, Step step)
        : IterCall(reader, step == kCounters ? kXiTypeString : kXiTypeBoolean, {}), step_(step) {}
    XiExprObjectListIterStepImp(const XiExprObjectListIterStepImp& other)
        : IterCall(other), step_(other.step_) {}
    void Clone(XiExpr& out) const override { out = XiExpr(new XiExprObjectListIterStepImp(*this)); }

private:
    // Head and Next answer true even when the iterator is detached or past the end, so a script
    // loop has to end on Valid or on GetObject answering false.
    void Run(XiValue& out, XiResObjectListIterObjectImp& iterator, const XiExprContext&) override {
        switch (step_) {
        case kHead:
            iterator.Head();
            out = XiValue(true);
            break;
        case kNext:
            iterator.Next();
            out = XiValue(true);
            break;
        case kCounters:
            out = XiValue(iterator.Counters());
            break;
        case kValid:
            out = XiValue(iterator.Valid());
            break;
        }
    }

    // Chosen when the node is made; the copy constructor has to carry it over, or a cloned node
    // would run another step.
    Step step_;
};

class XiExprObjectListIterGetObjectImp : public IterCall {
    XI_TYPE_KIND(XiExprObjectListIterGetObjectImp, XiExprBuiltInCallImp)

public:
    explicit XiExprObjectListIterGetObjectImp(XiResourceImp& reader)
        : IterCall(reader, kXiTypeBoolean, {kXiKwObjectListObject}) {}
    XiExprObjectListIterGetObjectImp(const XiExprObjectListIterGetObjectImp& other) : IterCall(other) {}
    void Clone(XiExpr& out) const override { out = XiExpr(new XiExprObjectListIterGetObjectImp(*this)); }

private:
    void Run(XiValue& out, XiResObjectListIterObjectImp& iterator, const XiExprContext& context) override {
        XiValue receiver;
        Member(0).Evaluate(receiver, context, false);
        out = XiValue(iterator.GetObject(receiver));
    }
};

// ---- the class --------------------------------------------------------------

XiResObjectListIterClassDefImp::XiResObjectListIterClassDefImp(XiResourceImp& reader,
                                                               const XiResVariableContext& context) {
    Read(reader, context);
}

void XiResObjectListIterClassDefImp::CreateInstance(XiHandle<XiValueObjectImp>& out) {
    // The instance starts detached; the node from MakeConstructorCall attaches it to a list
    // afterwards.
    out = XiMake<XiResObjectListIterObjectImp>(this);
}

void XiResObjectListIterClassDefImp::MakeConstructorCall(XiExpr& out, const XiResFunctionDef&,
                                                         XiResourceImp& callReader,
                                                         const XiResVariableContext&) {
    out = XiExpr(new XiExprObjectListIterConstructImp(callReader));
}

void XiResObjectListIterClassDefImp::MakeMethodCall(XiExpr& out, const XiResFunctionDef& method,
                                                    XiResourceImp& callReader, const XiResVariableContext&,
                                                    int32_t) {
    using Step = XiExprObjectListIterStepImp;
    // Emptied first, so that a name matching none of the methods is recognised below by the empty
    // result and reported, and no earlier expression is left in it.
    out.Reset();
    XiString name;
    method->GetName(name);
    if (name.Equals(XiString("Head")))
        out = XiExpr(new Step(callReader, Step::kHead));
    else if (name.Equals(XiString("Next")))
        out = XiExpr(new Step(callReader, Step::kNext));
    else if (name.Equals(XiString("GetCounters")))
        out = XiExpr(new Step(callReader, Step::kCounters));
    else if (name.Equals(XiString("Valid")))
        out = XiExpr(new Step(callReader, Step::kValid));
    else if (name.Equals(XiString("GetObject")))
        out = XiExpr(new XiExprObjectListIterGetObjectImp(callReader));
    if (out.IsEmpty())
        ReportNotImplemented(callReader, method);
}

void XiResObjectListIterClassDefImp::Copy(XiResClassDef& out) const {
    out = XiResClassDef(new XiResObjectListIterClassDefImp(*this));
}

XiResClassDefImp* XiResObjectListIterClassDefImp::Create(XiResourceImp& reader,
                                                         const XiResVariableContext& context) {
    return new XiResObjectListIterClassDefImp(reader, context);
}

void XiResObjectListIterClassDefImp::Register(XiResKeywordId typeCode) {
    RegisterClassMaker(typeCode, Create);
}

// ---- the instances ----------------------------------------------------------

XiResObjectListIterObjectImp::XiResObjectListIterObjectImp(XiResClassDefImp* classDef)
    : XiResValueObjectImp(classDef) {}

int32_t XiResObjectListIterObjectImp::CompareDeep(const XiHandle<XiValueObjectImp>&, int32_t) {
    return kXiNotComparable;
}

// Assignment changes neither list nor position; another iterator's list is taken over only through
// CopyConstruct.
void XiResObjectListIterObjectImp::Assign(const XiHandle<XiValueImp>&) {}

void XiResObjectListIterObjectImp::WriteMembers(XiResNodeBuilder&) {}

bool XiResObjectListIterObjectImp::AppendChangedMembers(XiChangedVariableList&,
                                                        const XiHandle<XiValueObjectImp>&) {
    return false;
}

XiHandle<XiValueObjectImp> XiResObjectListIterObjectImp::Clone() {
    return XiHandle<XiValueObjectImp>(new XiResObjectListIterObjectImp(GetClassPointer()));
}

void XiResObjectListIterObjectImp::CopyConstruct(XiResClassDefImp* classDef,
                                                 const XiHandle<XiValueImp>& source, bool outermost) {
    // Without a class nothing is copied, not even the base's part.
    if (!classDef)
        return;
    XiResValueObjectImp::CopyConstruct(classDef, source, outermost);
    XiResObjectListIterObjectImp* other = IteratorOf(XiObjectOfValue(XiValue(source)));
    // Takes a script reference of its own; a source standing at 3 still gives a copy standing at
    // 0. The test against this matters: Attach gets list_ by reference and detaches first, so
    // attaching an iterator to its own list_ would empty the very value it is about to read.
    if (other && other != this && other->list_.IsSet())
        Attach(other->list_);
}

// The destructor is defaulted, so the script reference of an iterator that is still attached is
// given back here.
void XiResObjectListIterObjectImp::Destroy() {
    Detach();
    XiResValueObjectImp::Destroy();
}

void XiResObjectListIterObjectImp::Attach(const XiValue& list) {
    Detach();
    if (!XiObjectListOf(list))
        return;
    // The iterator holds the object in a new value of its own, so a script variable that is later
    // given another list does not change what is being walked.
    XiValue held(list->GetType(), kXiNullValue);
    const XiHandle<XiValueObjectImp> object = list->GetObject();
    held->SetObject(object);
    // Paired with ReleaseScriptReference in Detach. A list with one reference goes to 2 here and
    // back to 1 when its variable ends, so it stays alive for the iterator.
    object->SetScriptRefs(object->GetScriptRefs() + 1);
    list_ = held;
    position_ = 0;
}

void XiResObjectListIterObjectImp::Detach() {
    position_ = 0;
    if (list_.IsEmpty())
        return;
    // The local handle keeps the object reachable once list_ is empty. Because list_ is emptied
    // before the reference is released, anything that comes back to this iterator during the
    // release finds it detached, and a second Detach does nothing.
    const XiHandle<XiValueObjectImp> object = XiObjectOfValue(list_);
    list_.Reset();
    if (object.IsSet())
        object->ReleaseScriptReference();
}

XiResObjectListObjectImp* XiResObjectListIterObjectImp::List() const {
    return XiObjectListOf(list_);
}

void XiResObjectListIterObjectImp::Head() {
    position_ = 0;
}

// With two elements the position goes 0, 1, 2, and at 2 Valid is false. It may stand past the end:
// if the list then grows to three, position 2 is valid again.
void XiResObjectListIterObjectImp::Next() {
    if (List())
        ++position_;
}

// The count is asked for each time, so elements added or removed during the walk are taken into
// account.
bool XiResObjectListIterObjectImp::Valid() const {
    const XiResObjectListObjectImp* list = List();
    return list && position_ < list->GetCount();
}

bool XiResObjectListIterObjectImp::GetObject(const XiValue& receiver) const {
    const XiResObjectListObjectImp* list = List();
    return list && list->GetObject(position_, receiver);
}

XiString XiResObjectListIterObjectImp::Counters() const {
    const XiResObjectListObjectImp* list = List();
    // The fixed text takes 24 characters and two 32-bit numbers at most 11 each, 46 in all, so the
    // text and its terminator fit.
    char text[64];
    std::snprintf(text, sizeof text, "array size is %d index is %d", list ? list->GetCount() : 0,
                  static_cast<int>(position_));
    return XiString(text);
}
