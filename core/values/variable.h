#pragma once

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"
#include "core/values/value_type.h"

class XiResNodeBuilder;
class XiVariableImp;
class XiValueObjectImp;

// What a member lookup by name found, kept by the expression that asked, so
// that the next lookup of the same name in the same unchanged member scope
// takes that member without comparing names again. Only the object kind
// that fills it reads it; a memo it cannot vouch for is looked past.
// Another scope whose first members carry the very name bodies the memo
// holds (the objects of one class, whose members are copies of the class's)
// gives the same answer too: a lookup by name depends on the names alone.
// Scopes that show the same stamp hold members of the same names and
// classes in the same order (a scope's own list, or full copies of one
// list), so the place found in one serves for them all.
struct XiMemberLookupMemo {
    static constexpr int32_t kPrefix = 8; // members up to the found one held by name, at most

    uint64_t stamp = 0;   // the searched scope's variable-list stamp at the lookup
    uint64_t renames = 0; // XiVariableImp::RenameCount() at the lookup
    XiString name;        // the name looked up, held: its body stands for the text
    int32_t index = -1;   // the member's place in the scope's list
    // The names of the members 0 .. index, held, when index < kPrefix.
    XiString prefix[kPrefix];
    // The member's HasPlainAccess, asked once for the place stamp and index
    // name (the member's class is the same wherever they are the same).
    uint64_t plainStamp = 0;
    int32_t plainIndex = -1;
    bool plain = false;
};

// Abstract class definition that an Object type names. Script classes and the
// classes built into the program implement it.
class XiValueObjectDefImp : public XiImp {
    XI_TYPE_OWN(XiValueObjectDefImp)

public:
    ~XiValueObjectDefImp() override = default;

    virtual void GetName(XiString& out) const = 0;
    // Bytes of the data of the class's own member variables.
    virtual int32_t GetDataSize() const = 0;
    // The value type of the member variable of that name; empty when none.
    virtual void FindMemberType(XiHandle<XiValueTypeImp>& out, const XiString& name) const = 0;
    // The result type of the method of that name; empty when none.
    virtual void FindMethodResultType(XiHandle<XiValueTypeImp>& out, const XiString& name) const = 0;
    // True when the other is this class or a class on its base-class chain.
    virtual bool IsDerivedFrom(const XiValueObjectDefImp* other) const = 0;
    // A new instance of the class.
    virtual void CreateInstance(XiHandle<XiValueObjectImp>& out) = 0;
};

// Abstract instance of a script class: what an Object value's handle holds.
// Besides the handle count it keeps a count of the script variables that refer
// to it, a flag set while its destructor runs and a recursion guard set while
// its members are walked by an assignment or a comparison.
class XiValueObjectImp : public XiImp {
    XI_TYPE_OWN(XiValueObjectImp)

public:
    ~XiValueObjectImp() override = default;

    virtual void GetName(XiString& out) const = 0;
    virtual void GetClass(XiHandle<XiValueObjectDefImp>& out) const = 0;
    // The member variable of that name; empty when none.
    virtual void LookupMember(XiHandle<XiVariableImp>& out, const XiString& name) = 0;
    // -1, 0, 1 or 2 as for values, under the null mode.
    virtual int32_t CompareDeep(const XiHandle<XiValueObjectImp>& other, int32_t nullMode) = 0;
    // Keeps its place in the order of operations; does nothing.
    virtual void Reserved(intptr_t, intptr_t) {}
    // Takes over the members of the object that the source value holds.
    virtual void Assign(const XiHandle<XiValueImp>& source) = 0;
    // Called when a script variable stops referring to the instance.
    virtual void ReleaseScriptReference() = 0;
    // A new instance of the same class with fresh members.
    virtual XiHandle<XiValueObjectImp> Clone() = 0;
    // Adds (add) or takes back one script reference, passed on to the members.
    virtual void AddScriptReference(bool add) = 0;
    // Writes the member variables as definition nodes.
    virtual void WriteMembers(XiResNodeBuilder& builder) = 0;
    // Adds a member variable; false when one of that name exists.
    virtual bool AddMember(const XiHandle<XiVariableImp>& variable) = 0;
    // LookupMember, helped by what the same caller's last lookup found; the
    // answer is always LookupMember's. Kinds without a cheaper way ask it.
    virtual void LookupMemberKept(XiHandle<XiVariableImp>& out, const XiString& name, XiMemberLookupMemo&) {
        LookupMember(out, name);
    }
    // LookupMemberKept's answer as the member itself (null when there is
    // none), for kinds whose members live as long as the object: true with
    // it, the memo's stamp and index then naming its place (see
    // XiMemberLookupMemo); false, nothing found, for kinds that make the
    // answer on request (ask LookupMemberKept then).
    virtual bool FindMemberKept(XiVariableImp*& out, const XiString&, XiMemberLookupMemo&) {
        out = nullptr;
        return false;
    }

    // While a hosted component holds the object it carries two script
    // references more: setting adds both, clearing takes both back.
    void SetHeld(bool flag);
    bool IsHeld() const noexcept { return held_ != 0; }

    int32_t GetScriptRefs() const noexcept { return scriptRefs_; }
    void SetScriptRefs(int32_t count) noexcept { scriptRefs_ = count; }
    bool IsInDestructor() const noexcept { return inDestructor_ != 0; }
    void SetInDestructor(bool flag) noexcept { inDestructor_ = flag ? 1 : 0; }
    // Non-null while the object's members are being walked.
    XiValueObjectImp* GetGuard() const noexcept { return guard_; }
    void SetGuard(XiValueObjectImp* guard) noexcept { guard_ = guard; }

protected:
    XiValueObjectImp() = default;
    // A copy starts with no script references, no guard and not held.
    XiValueObjectImp(const XiValueObjectImp& other) : XiImp(other) {}

    int32_t scriptRefs_ = 0;            // script variables referring to the instance
    uint8_t inDestructor_ = 0;          // set while the script destructor runs
    XiValueObjectImp* guard_ = nullptr; // recursion guard of member walks
    uint8_t held_ = 0;                  // set while a hosted component holds it
};

// A named holder of one value. Declared script variables, arguments and
// database columns build on it. The value object stays the same for the
// variable's life unless SetValueHandle rebinds it; SetValue and
// AssignFromVariable change only its content.
class XiVariableImp : public XiImp {
    XI_TYPE_OWN(XiVariableImp)

public:
    // Empty name and alias, no value.
    XiVariableImp() = default;
    // Name and alias = name; a new value of the type with its default content.
    XiVariableImp(const XiString& name, const XiHandle<XiValueTypeImp>& type);
    // Name and alias = name; shares the given value object.
    XiVariableImp(const XiString& name, const XiHandle<XiValueImp>& value);
    ~XiVariableImp() override = default;

    XiVariableImp(const XiVariableImp&) = delete;
    XiVariableImp& operator=(const XiVariableImp&) = delete;

    // The variable's own value object.
    virtual void GetValue(XiHandle<XiValueImp>& out);
    // Deep-assigns the source into the own value (which keeps its type) and
    // gives the own value handle.
    virtual void SetValue(XiHandle<XiValueImp>& out, const XiHandle<XiValueImp>& source);
    // Releases the objects the value refers to; nothing here.
    virtual void ReleaseObjects();
    // A new variable of the same name with a default value of the current
    // value's type (the content is not copied).
    virtual void Clone(XiHandle<XiVariableImp>& out);
    // Reshapes an array value to the element counts, outermost first; nothing here.
    virtual void ApplyDimensions(const std::vector<int32_t>& counts);
    // True when GetValue and SetValue are the plain ones of this class: the
    // own value handle given out, and assigned into as it stands. Each class
    // that keeps them answers for itself alone, so that a class deriving
    // from it (which may override them) answers false until it says so.
    virtual bool HasPlainAccess() const noexcept { return typeid(*this) == typeid(XiVariableImp); }

    // Rebinds the variable to another value object (no conversion).
    void SetValueHandle(const XiHandle<XiValueImp>& value) { value_ = value; }
    // Names a variable that no scope holds yet (a copy being made): no kept
    // lookup can have seen it, so it counts as no rename.
    void NameUnlisted(const XiString& name) { name_ = name; }
    // Changes the name only; the alias keeps the name the variable was made with.
    void SetName(const XiString& name) {
        name_ = name;
        ++renameCount_;
    }
    // Moves on at every rename of any variable: a lookup kept by name holds
    // while it stays (see XiMemberLookupMemo).
    static uint64_t RenameCount() noexcept { return renameCount_; }
    // The second name, by which the variable is rendered and written.
    void SetAlias(const XiString& alias) { alias_ = alias; }
    const XiString& GetName() const noexcept { return name_; }
    const XiString& GetAlias() const noexcept { return alias_; }
    const XiValue& GetValueHandle() const noexcept { return value_; }
    // The value's type; empty without a value.
    XiHandle<XiValueTypeImp> GetValueType() const;
    // Takes the source's value: an array source first gives its element counts
    // (outer count, then element 0's, while elements are arrays) to
    // ApplyDimensions; then the own value is deep-assigned from it.
    void AssignFromVariable(const XiHandle<XiVariableImp>& source);

    bool IsDeclaredByClass() const noexcept { return declaredByClass_ != 0; }
    void SetDeclaredByClass(bool flag) noexcept { declaredByClass_ = flag ? 1 : 0; }

private:
    static inline uint64_t renameCount_ = 0; // renames of all variables so far

    XiString name_;  // current name
    XiString alias_; // the name the variable was made with
    // The value object, may be shared; held as an XiValue, so that callers
    // that take it as one read it without a copy of the handle.
    XiValue value_;
    uint8_t declaredByClass_ = 0; // the declaration names a class
};

inline XiValueObjectImp* XiValueImp::GetObjectPointer() const noexcept {
    return code_ == kXiTypeObject ? data_.object->Get() : nullptr;
}
