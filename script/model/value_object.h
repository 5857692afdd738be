#pragma once

#include <cstdint>

#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/values/variable.h"

class XiResClassDefImp;
class XiResVariableContextImp;
class XiChangedVariableList;

// An instance of a script class: its member variables live in a scope of
// its own (the most derived class's members first). Two counts are kept: the
// handle count keeps the object in memory, the script count (script
// variables that refer to it) decides when its destructor runs. Objects that
// refer to each other would never reach a script count of zero, so a release
// walks the graph of objects reachable through the members and destroys the
// object when no reference from outside that graph can reach it.
//
// States: live (script count > 0); destroyed by count (count 0); destroyed
// as garbage (Destroyed set, members fresh); constructed again (Construct
// clears Destroyed).
class XiResValueObjectImp : public XiValueObjectImp {
    XI_TYPE_KIND(XiResValueObjectImp, XiValueObjectImp)

public:
    // REQUIRES: the class is set; it must outlive the instance.
    explicit XiResValueObjectImp(XiResClassDefImp* classDef);
    // The same class, members made afresh (their values are not copied).
    XiResValueObjectImp(const XiResValueObjectImp& other);
    ~XiResValueObjectImp() override;

    void GetName(XiString& out) const override;
    void GetClass(XiHandle<XiValueObjectDefImp>& out) const override;
    void LookupMember(XiHandle<XiVariableImp>& out, const XiString& name) override;
    void LookupMemberKept(XiHandle<XiVariableImp>& out, const XiString& name,
                          XiMemberLookupMemo& memo) override;
    // The members stand in the object's member scope for its life.
    bool FindMemberKept(XiVariableImp*& out, const XiString& name, XiMemberLookupMemo& memo) override;
    int32_t CompareDeep(const XiHandle<XiValueObjectImp>& other, int32_t nullMode) override;
    void Assign(const XiHandle<XiValueImp>& source) override;
    void ReleaseScriptReference() override;
    XiHandle<XiValueObjectImp> Clone() override;
    void AddScriptReference(bool add) override;
    void WriteMembers(XiResNodeBuilder& builder) override;
    bool AddMember(const XiHandle<XiVariableImp>& variable) override;
    // Appends the members that differ from the other (saved) object's.
    virtual bool AppendChangedMembers(XiChangedVariableList& list, const XiHandle<XiValueObjectImp>& other);
    // Makes this object a copy of the part of the source object that the
    // class declares (outermost: the whole object, counted once more).
    virtual void CopyConstruct(XiResClassDefImp* classDef, const XiHandle<XiValueImp>& source,
                               bool outermost);
    // Runs the bound constructor call on this object.
    virtual void Construct(const XiExpr& constructorCall, const XiString& name);
    // Runs the destructor and releases the members.
    virtual void Destroy();

    void CreateMembers(XiResClassDefImp* classDef);
    XiResClassDefImp* GetClassPointer() const noexcept { return class_; }
    const XiHandle<XiResVariableContextImp>& GetMemberContext() const noexcept { return memberContext_; }
    void GetClassMemberContext(XiHandle<XiResVariableContextImp>& out) const;
    bool IsDestroyed() const noexcept { return destroyed_ != 0; }
    // Marks or unmarks the object as an argument of a running event
    // handler; kinds that must not go while a call holds them hear of it.
    virtual void MarkObjectInCall(bool flag) { inCall_ = flag ? 1 : 0; }
    bool IsInCall() const noexcept { return inCall_ != 0; }

private:
    enum VisitMode : int32_t {
        kCount = 0,
        kReach = 1,
        kSearch = 2,
        kClear = 3,
        kClearSecond = 4,
        kReset = 5
    };
    bool Visit(int32_t mode);
    bool VisitMembers(int32_t mode);
    static bool VisitValue(const XiValue& value, int32_t mode);
    // A new empty member scope under the old one's parent, members made afresh.
    void RenewMembers();
    // Runs the function with the class's "this" pointed at this object.
    void RunWithThis(XiResClassDefImp* owner, const XiExpr& call, bool destructor);

    XiResClassDefImp* class_;                         // not counted
    XiHandle<XiResVariableContextImp> memberContext_; // the instance's members
    int32_t internalRefs_ = 0;                        // scratch count of the cycle walk
    uint8_t mark_ = 0;                                // first mark of the cycle walk
    uint8_t mark2_ = 0;                               // second mark of the cycle walk
    uint8_t releasing_ = 0;                           // a release decides about this object
    uint8_t destroyed_ = 0;                           // destroyed as garbage
    uint8_t inCall_ = 0;                              // an argument of a running event handler
};

// Fills the target object from the source object: a script object copies
// itself (outermost) from the source's class; any other object assigns.
void XiCopyConstructObject(const XiHandle<XiValueObjectImp>& target, const XiHandle<XiValueObjectImp>& source,
                           const XiHandle<XiValueImp>& sourceValue);
