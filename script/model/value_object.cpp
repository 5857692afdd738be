/*
 * Implements instances of script classes: each holds its class and a variable context built from
 * the member declarations of that class and its bases. Construct and the outermost CopyConstruct
 * each add a script reference, and ReleaseScriptReference takes one away and leads to Destroy.
 * Because objects can refer to each other in a cycle, a release that leaves the count above zero
 * walks the member graph with Visit to learn whether the remaining references all come from inside
 * it. Constructor expressions and destructors run through RunWithThis, which lends the class's
 * shared "this" variable to the object.
 */
#include "script/model/value_object.h"

#include <cassert>

#include "core/defs/node.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_variable.h"
#include "script/model/class_def.h"
#include "script/model/expr_function.h"
#include "script/model/function_argument.h"
#include "script/model/function_def.h"
#include "script/model/script_variable.h"
#include "script/model/variable_context.h"

namespace {

// Gives null for an empty, uninitialised or non-object value and for an object of another kind, so
// callers need one test only. The pointer returned is not counted: it is good only while the
// value, or some other handle, holds the object.
XiResValueObjectImp* ScriptObjectOf(const XiValue& value) {
    if (value.IsEmpty() || value->GetTypeCode() != kXiTypeObject || !value->IsInitialised())
        return nullptr;
    XiHandle<XiValueObjectImp> object = value->GetObject();
    if (object.IsEmpty() || !object->IsKindOf(XiResValueObjectImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiResValueObjectImp*>(object.Get());
}

// The "this" variable of the class's this-scope.
XiHandle<XiVariableImp> ThisOf(XiResClassDefImp* classDef) {
    XiHandle<XiVariableImp> self;
    if (classDef->GetThisScope().IsSet())
        classDef->GetThisScope()->GetVariable(self, 0);
    return self;
}

void CopyMember(const XiHandle<XiVariableImp>& target, const XiHandle<XiVariableImp>& source);

// Copies by the target's type: arrays element by element, objects by copy construction into an
// object of the target's own, everything else by Assign. A nested object is therefore duplicated
// and not shared with the source.
void CopyMemberValue(const XiValue& target, const XiValue& source) {
    if (target.IsEmpty() || source.IsEmpty())
        return;
    if (target->GetTypeCode() == kXiTypeArray) {
        // The target takes the source's length first, so the loop below finds a source element for
        // each index.
        target->ResizeArray(source->GetElementCount(), false);
        for (int32_t i = 0; i < target->GetElementCount(); ++i)
            CopyMemberValue(target->GetElement(i), source->GetElement(i));
        return;
    }
    if (target->GetTypeCode() == kXiTypeObject) {
        XiHandle<XiValueObjectImp> from =
            source->IsInitialised() ? source->GetObject() : XiHandle<XiValueObjectImp>();
        // A null source object makes the target null too; no instance is created for it.
        if (from.IsEmpty()) {
            target->SetObject(XiHandle<XiValueObjectImp>());
            return;
        }
        // An object already in the target is reused. Otherwise one is created from the class the
        // target's type declares; without such a class the target stays null and nothing is
        // copied.
        XiHandle<XiValueObjectImp> into =
            target->IsInitialised() ? target->GetObject() : XiHandle<XiValueObjectImp>();
        if (into.IsEmpty()) {
            if (XiValueObjectDefImp* classDef = target->GetType()->GetClassDefPointer())
                classDef->CreateInstance(into);
            target->SetObject(into);
        }
        if (into.IsSet())
            XiCopyConstructObject(into, from, source);
        return;
    }
    target->Assign(source);
}

void CopyMember(const XiHandle<XiVariableImp>& target, const XiHandle<XiVariableImp>& source) {
    CopyMemberValue(target->GetValueHandle(), source->GetValueHandle());
}

} // namespace

// Copy constructs when both are script class instances, the target taking the source's class;
// otherwise the target's own Assign does the work. An empty target is ignored, but source must be
// set, as it is read without a test.
void XiCopyConstructObject(const XiHandle<XiValueObjectImp>& target, const XiHandle<XiValueObjectImp>& source,
                           const XiHandle<XiValueImp>& sourceValue) {
    if (target.IsEmpty())
        return;
    if (!target->IsKindOf(XiResValueObjectImp::StaticTypeId()) ||
        !source->IsKindOf(XiResValueObjectImp::StaticTypeId())) {
        target->Assign(sourceValue);
        return;
    }
    auto* from = static_cast<XiResValueObjectImp*>(source.Get());
    static_cast<XiResValueObjectImp*>(target.Get())
        ->CopyConstruct(from->GetClassPointer(), sourceValue, true);
}

XiResValueObjectImp::XiResValueObjectImp(XiResClassDefImp* classDef)
    : class_(classDef), memberContext_(XiMake<XiResVariableContextImp>()) {
    assert(classDef && "an instance has a class");
    CreateMembers(classDef);
}

// The copy shares only the class: its members are made from the class declarations, so the values
// in other's members do not come along. Clone gives the same result.
XiResValueObjectImp::XiResValueObjectImp(const XiResValueObjectImp& other)
    : XiValueObjectImp(other), class_(other.class_), memberContext_(XiMake<XiResVariableContextImp>()) {
    CreateMembers(class_);
}

XiResValueObjectImp::~XiResValueObjectImp() = default;

void XiResValueObjectImp::CreateMembers(XiResClassDefImp* classDef) {
    // Goes from the class itself up to its last base, so the members of the most derived class are
    // handed over first.
    for (XiResClassDefImp* c = classDef; c; c = c->GetBaseClass())
        c->MemberContext()->CopyVariablesTo(memberContext_);
    memberContext_->SetOwnerClass(classDef);
}

// Replaces the whole context instead of clearing it: whoever still holds the old one, as Assign
// does, can go on reading the old variables. The parent link is carried over by hand because a new
// context has none.
void XiResValueObjectImp::RenewMembers() {
    XiResVariableContextImp* parent = memberContext_->GetParentContext();
    memberContext_ = XiMake<XiResVariableContextImp>();
    if (parent)
        memberContext_->SetParent(XiResScope(parent));
    CreateMembers(class_);
}

void XiResValueObjectImp::GetName(XiString& out) const {
    class_->GetName(out);
}

void XiResValueObjectImp::GetClass(XiHandle<XiValueObjectDefImp>& out) const {
    out = XiHandle<XiValueObjectDefImp>(class_);
}

// These are the class's declared members, not the variables of this object.
void XiResValueObjectImp::GetClassMemberContext(XiResVariableContext& out) const {
    out = class_->MemberContext();
}

void XiResValueObjectImp::LookupMember(XiHandle<XiVariableImp>& out, const XiString& name) {
    memberContext_->LookupVariable(out, name);
}

void XiResValueObjectImp::LookupMemberKept(XiHandle<XiVariableImp>& out, const XiString& name,
                                           XiMemberLookupMemo& memo) {
    memberContext_->LookupVariableKept(out, name, memo);
}

// The result is true whatever the lookup gave, so only out can tell whether the name was found.
bool XiResValueObjectImp::FindMemberKept(XiVariableImp*& out, const XiString& name,
                                         XiMemberLookupMemo& memo) {
    out = memberContext_->FindVariableKept(name, memo);
    return true;
}

int32_t XiResValueObjectImp::CompareDeep(const XiHandle<XiValueObjectImp>& other, int32_t nullMode) {
    if (other.IsEmpty() || !other->IsKindOf(StaticTypeId()))
        return kXiNotComparable;
    auto* theirs = static_cast<XiResValueObjectImp*>(other.Get());
    // The classes must be identical: an instance of a derived class is not comparable with one of
    // its base.
    if (theirs->class_ != class_)
        return kXiNotComparable;
    return memberContext_->CompareVariables(theirs->memberContext_, nullMode);
}

// Takes over the source's class if it differs, then its member values. A source that holds no
// script object, or holds this very object, changes nothing.
void XiResValueObjectImp::Assign(const XiHandle<XiValueImp>& source) {
    XiResValueObjectImp* from = ScriptObjectOf(XiValue(source));
    if (!from || from == this)
        return;
    if (from->class_ != class_) {
        // Kept because RenewMembers replaces memberContext_, and the loop below still needs the
        // former variables.
        XiResVariableContext old = memberContext_;
        class_ = from->class_;
        RenewMembers();
        // Only an object under script references has its old members carried over: an object
        // member of the same name in the new class receives the former object, and the other old
        // variables release theirs. The value copy afterwards works on the result.
        if (scriptRefs_ != 0) {
            for (int32_t i = 0; i < old->GetVariableCount(); ++i) {
                XiHandle<XiVariableImp> was, now;
                old->GetVariable(was, i);
                memberContext_->LookupVariable(now, was->GetName());
                if (now.IsSet() && now->GetValueHandle().IsSet() &&
                    now->GetValueHandle()->GetTypeCode() == kXiTypeObject)
                    now->GetValueHandle()->SetObject(was->GetValueHandle()->GetObject());
                else
                    was->ReleaseObjects();
            }
        }
    }
    from->SetGuard(this);
    memberContext_->CopyVariableValues(*from->memberContext_);
    from->SetGuard(nullptr);
}

// Drops one script reference and destroys the object at zero. Above zero it tests whether only a
// cycle keeps the object alive: count the references found inside the graph, clear the marks, look
// for a holder outside, and reset. The order matters, since kReach compares the counts that kCount
// left and kReset wipes them.
void XiResValueObjectImp::ReleaseScriptReference() {
    if (class_->IsNoRelease())
        return;
    // While the object is being tested or torn down, releases that come back to it leave the count
    // alone.
    if (!releasing_)
        --scriptRefs_;
    if (destroyed_)
        return;
    if (scriptRefs_ <= 0 || releasing_) {
        scriptRefs_ = 0;
        // Set only when a cycle is being destroyed. Releases arriving round the cycle during
        // Destroy then return early, and Visit passes the object by; an ordinary destruction
        // leaves it 0.
        destroyed_ = releasing_;
        Destroy();
        return;
    }
    // Also marks this object as the one that kSearch looks for.
    releasing_ = 1;
    Visit(kCount);
    Visit(kClear);
    // The starting Visit(kCount) adds one reference that no member holds, hence the + 1. Example:
    // an object held by one variable and by its own member has count 2; releasing the variable
    // leaves 1, the walk counts 1 for the start and 1 for the member, and 2 == 1 + 1. With a
    // second outside variable the count would be 2, and 2 == 3 fails.
    const bool garbage = internalRefs_ == scriptRefs_ + 1 && !Visit(kReach);
    Visit(kReset);
    if (!garbage) {
        releasing_ = 0;
        return;
    }
    // Every remaining reference comes from inside the graph: destroy it, and
    // cut the graph by making the members afresh.
    const XiHandle<XiValueObjectImp> keep(this);
    // With releasing_ set, this nested call does not lower the count again but goes straight to
    // the destroying branch.
    ReleaseScriptReference();
    RenewMembers();
    releasing_ = 0;
}

// One step of a walk over the objects reachable through members. Each mode changes its mark before
// going into the members, which is what ends the recursion on a cycle. Only kReach and kSearch can
// answer true.
bool XiResValueObjectImp::Visit(int32_t mode) {
    if (destroyed_)
        return false;
    switch (mode) {
    case kCount:
        // Counted before the mark is tested, so each reference met adds one, while the members are
        // walked only the first time.
        ++internalRefs_;
        if (mark_)
            return false;
        mark_ = 1;
        break;
    case kReach: {
        if (mark_)
            return false;
        mark_ = 1;
        // More script references than the walk counted means something outside the graph holds
        // this object. That matters only if the released object can be reached from here, which
        // the nested search finds out.
        if (scriptRefs_ > internalRefs_ && Visit(kSearch)) {
            Visit(kClearSecond);
            return true;
        }
        Visit(kClearSecond);
        break;
    }
    case kSearch:
        if (releasing_)
            return true;
        if (mark2_)
            return false;
        // The search runs inside the kReach walk, so it needs a mark of its own; kClearSecond
        // removes it again so that the next search starts afresh.
        mark2_ = 1;
        break;
    case kClear:
        if (mark_) {
            mark_ = mark2_ = 0;
        } else if (!mark2_) {
            return false;
        } else {
            mark_ = mark2_ = 0;
        }
        break;
    case kClearSecond:
        if (!mark2_)
            return false;
        mark2_ = 0;
        break;
    case kReset:
        // After kClear the marks are gone, and kReach may not have run. A count other than zero
        // then still shows that the object was visited, so the mark is put back to let the walk
        // pass through it once.
        if (internalRefs_ != 0)
            mark_ = 1;
        internalRefs_ = 0;
        if (mark_) {
            mark_ = mark2_ = 0;
        } else if (!mark2_) {
            return false;
        } else {
            mark_ = mark2_ = 0;
        }
        break;
    default:
        return false;
    }
    return VisitMembers(mode);
}

bool XiResValueObjectImp::VisitValue(const XiValue& value, int32_t mode) {
    if (value.IsEmpty())
        return false;
    if (value->GetTypeCode() == kXiTypeArray) {
        bool any = false;
        // The visit stands before "|| any" so that it runs for each element even after one has
        // answered true; otherwise marks and counts would be left behind. VisitMembers does the
        // same.
        for (int32_t i = value->GetElementCount() - 1; i >= 0; --i)
            any = VisitValue(value->GetElement(i), mode) || any;
        return any;
    }
    XiResValueObjectImp* object = ScriptObjectOf(value);
    return object ? object->Visit(mode) : false;
}

bool XiResValueObjectImp::VisitMembers(int32_t mode) {
    bool any = false;
    // A handle of its own keeps this context alive for the whole loop, even if memberContext_ is
    // replaced.
    const XiResVariableContext members = memberContext_;
    for (int32_t i = 0; i < members->GetVariableCount(); ++i) {
        XiHandle<XiVariableImp> member;
        members->GetVariable(member, i);
        any = VisitValue(member->GetValueHandle(), mode) || any;
    }
    return any;
}

XiHandle<XiValueObjectImp> XiResValueObjectImp::Clone() {
    return XiHandle<XiValueObjectImp>(new XiResValueObjectImp(*this));
}

// Makes no test for zero or for a cycle; those belong to ReleaseScriptReference.
void XiResValueObjectImp::AddScriptReference(bool add) {
    scriptRefs_ += add ? 1 : -1;
    memberContext_->ReleaseObjectVariables(add);
}

void XiResValueObjectImp::WriteMembers(XiResNodeBuilder& builder) {
    memberContext_->WriteVariables(builder);
}

// Adds to this instance only. RenewMembers rebuilds from the class declarations, so such a member
// does not survive a change of class.
bool XiResValueObjectImp::AddMember(const XiHandle<XiVariableImp>& variable) {
    return memberContext_->AddVariable(variable, false);
}

bool XiResValueObjectImp::AppendChangedMembers(XiChangedVariableList& list,
                                               const XiHandle<XiValueObjectImp>& other) {
    // The guard stops the recursion when comparing members leads back to this object; the inner
    // call then reports no change.
    if (guard_ || other.IsEmpty() || !other->IsKindOf(StaticTypeId()))
        return false;
    guard_ = this;
    bool any = false;
    const XiResVariableContext& theirs = static_cast<XiResValueObjectImp*>(other.Get())->memberContext_;
    for (int32_t i = 0; i < theirs->GetVariableCount(); ++i) {
        XiHandle<XiVariableImp> saved, mine;
        theirs->GetVariable(saved, i);
        memberContext_->LookupVariable(mine, saved->GetName());
        // Members are paired by name, and a saved one without a matching script variable here is
        // skipped. The call comes before "|| any" so that each changed member is listed, not just
        // the first.
        if (mine.HoldsKind<XiResVariableImp>())
            any = static_cast<XiResVariableImp*>(mine.Get())->AppendIfChanged(list, saved) || any;
    }
    guard_ = nullptr;
    return any;
}

// Builds this object from source, class by class. Only the outermost call adopts the class, adds
// the script reference and initialises the members; the calls for base classes pass false so that
// none of this happens twice.
void XiResValueObjectImp::CopyConstruct(XiResClassDefImp* classDef, const XiHandle<XiValueImp>& source,
                                        bool outermost) {
    if (!classDef)
        return;
    XiResValueObjectImp* from = ScriptObjectOf(XiValue(source));
    if (outermost) {
        if (classDef != class_) {
            class_ = classDef;
            RenewMembers();
        }
        ++scriptRefs_;
    }
    XiResFunctionDef copier;
    classDef->GetCopyConstructor(copier);
    if (copier.IsEmpty()) {
        // Without a copy constructor the base part is copied first, by the base's copy constructor
        // if it has one, and then the members this class declares, by name. The null check at the
        // top ends the climb.
        CopyConstruct(classDef->GetBaseClass(), source, false);
        if (!from)
            return;
        const XiResVariableContext& declared = classDef->MemberContext();
        for (int32_t i = 0; i < declared->GetVariableCount(); ++i) {
            XiHandle<XiVariableImp> declaration, target, origin;
            declared->GetVariable(declaration, i);
            memberContext_->LookupVariable(target, declaration->GetName());
            from->LookupMember(origin, declaration->GetName());
            if (target.IsSet() && origin.IsSet())
                CopyMember(target, origin);
        }
        return;
    }
    // The copy constructor runs with the source as its argument and this
    // object as "this".
    auto argument = XiMake<XiResVariableImp>(class_->Name(), XiValue(source));
    XiValue self(XiObjectTypeOf(class_), XiNullValueTag());
    self->SetObject(XiHandle<XiValueObjectImp>(this));
    XiResNode arguments = XiMake<XiResNodeImp>(XiResProperty(copier->GetSignature()), 0, false);
    XiHandleArray properties(4);
    copier->GetSignature()->CollectProperties(properties);
    for (int32_t i = 0; i < properties.GetCount(); ++i) {
        auto* property = properties.AtAs<XiResBasePropertyImp>(i);
        XiResNode child = XiMake<XiResNodeImp>(XiResProperty(property), property->GetId(), false);
        // The "this" parameter gets this object; any other parameter in the signature gets the
        // source.
        const bool isThis = property->GetName().Equals(XiString("this"));
        auto variable = isThis ? XiMake<XiResVariableImp>(XiString("this"), self) : argument;
        child->SetExpression(XiExpr(new XiExprVariableImp(variable, XiExprVariableImp::kPlain)));
        arguments->AddChild(child, kXiLinkParent);
    }
    XiResourceImp reader(arguments, XiMake<XiErrorImp>());
    XiResAction call;
    copier->MakeCall(call, reader, class_->GetThisScope(), kXiCallMethod);
    if (call.IsEmpty())
        return;
    XiExpr expression(XiMake<XiExprFunctionImp>(call, arguments));
    if (outermost)
        memberContext_->InitialiseVariables();
    XiResVariableContext temporary;
    // With no parent context there is nowhere for "this" to be found, so a temporary one holding
    // it is linked in for the call. It is local to this function, so the link is cut again at the
    // end; an existing parent is left as it is.
    if (!memberContext_->GetParentPointer()) {
        temporary = XiMake<XiResVariableContextImp>();
        (void)temporary->AddVariable(XiMake<XiResVariableImp>(XiString("this"), self), false);
        memberContext_->SetParent(XiResScope(temporary));
    }
    expression->Prepare(XiExprContext(memberContext_));
    XiValue ignored;
    expression->Evaluate(ignored, XiExprContext(memberContext_));
    expression->Release();
    if (temporary.IsSet())
        memberContext_->SetParent(XiResScope());
}

// Runs the call, or the owner's destructor, with this object in the "this" variable shared by the
// class's instances. Without such a variable nothing runs.
void XiResValueObjectImp::RunWithThis(XiResClassDefImp* owner, const XiExpr& call, bool destructor) {
    XiHandle<XiVariableImp> self = ThisOf(owner);
    if (self.IsEmpty())
        return;
    const XiValue& value = self->GetValueHandle();
    // The former object is put back afterwards, so calls can nest: if a constructor creates
    // another instance of its class, the outer one finds its own "this" again when the inner one
    // is done.
    const XiHandle<XiValueObjectImp> saved =
        value->IsInitialised() ? value->GetObject() : XiHandle<XiValueObjectImp>();
    value->SetObject(XiHandle<XiValueObjectImp>(this));
    if (destructor) {
        XiResFunctionDef function;
        owner->GetDestructor(function);
        if (function.IsSet())
            function->Execute(owner->GetThisScope());
    } else {
        XiValue ignored;
        XiExpr(call)->Evaluate(ignored, XiExprContext(owner->GetThisScope()));
    }
    value->SetObject(saved);
}

void XiResValueObjectImp::Construct(const XiExpr& constructorCall, const XiString&) {
    // A destroyed object may be constructed again; with the flag still set, releases and graph
    // walks would pass it by.
    destroyed_ = 0;
    ++scriptRefs_;
    // Comes before the constructor call, so its body already finds initialised members.
    memberContext_->InitialiseVariables();
    if (constructorCall.IsSet())
        RunWithThis(class_, constructorCall, false);
}

void XiResValueObjectImp::Destroy() {
    // The destructor or the release of the members may drop the last other handle to this object,
    // which must live until the end of this method.
    const XiHandle<XiValueObjectImp> keep(this);
    for (XiResClassDefImp* c = class_; c; c = c->GetBaseClass()) {
        XiResFunctionDef destructor;
        c->GetDestructor(destructor);
        if (destructor.IsEmpty())
            continue;
        inDestructor_ = 1;
        RunWithThis(c, XiExpr(), true);
        inDestructor_ = 0;
        // The climb stops at the first class that has a destructor, the most derived one; this
        // loop runs no further one.
        break;
    }
    // Last, so that the destructor can still use the members.
    memberContext_->ReleaseVariables();
}
