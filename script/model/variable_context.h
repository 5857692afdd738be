#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/defs/scope.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value_type.h"
#include "core/values/variable.h"
#include "script/model/class_def.h"
#include "script/model/function_def.h"

class XiResourceImp;
class XiResNodeBuilder;
class XiVariableImp;
class XiResDllDeclarationImp;

// One entry of a contents listing: a name and what it names.
class XiContextContentsImp : public XiImp {
    XI_TYPE_OWN(XiContextContentsImp)

public:
    enum Kind : int32_t { kVariable = 1, kFunction = 2 };
    XiContextContentsImp(const XiString& name, int32_t kind) : name_(name), kind_(kind) {}
    ~XiContextContentsImp() override = default;

    const XiString& GetName() const noexcept { return name_; }
    int32_t GetKind() const noexcept { return kind_; }

private:
    XiString name_; // the declared name
    int32_t kind_;  // Kind
};

// The scope of the script language: the definition layer's scope, which links
// scopes and finds action definitions, extended with what scripts declare in
// it: named types, variables (in declaration order, which is significant),
// functions and classes. Every scope that a reading makes afresh is one of
// these (the maker is installed when this family is linked in).
//
// A context searches only its own lists; walking up the tree is the callers'
// work. Names are compared without regard to letter case and every search
// answers the first match in list order. The lists hold counted references;
// the parent, the outer context, the owner class and the children are plain
// pointers (a parent never keeps a child alive, nor a child its parent).
class XiResVariableContextImp : public XiResScopeImp {
    XI_TYPE_KIND(XiResVariableContextImp, XiResScopeImp)

public:
    // No parent, nothing declared, no definitions.
    XiResVariableContextImp();
    // Clears the outer link of each child that points here, then unlinks.
    ~XiResVariableContextImp() override;

    // A new context with the same types and variables (shared), copies of the
    // functions and classes, the same definitions and method flag; unlinked,
    // with no owner class.
    void Clone(XiHandle<XiExprContextImp>& out) override;

    // Index of the first variable of that name, or -1. byAlias is for derived
    // contexts that map a column's alias first.
    virtual int32_t IndexOfVariable(const XiString& name, bool byAlias);
    // Adds a clone (same name, fresh value) of each variable to the target,
    // duplicates refused silently; the target's owner class becomes this one's.
    virtual void CopyVariablesTo(const XiHandle<XiResVariableContextImp>& target);
    // Initialises every non-Object variable, then every Object variable.
    virtual void InitialiseVariables();
    // The parent's answer; true at the root.
    virtual bool ValidateFocus();
    // The first context, from this one up the chain of parent contexts,
    // whose class is not this one (and so may validate the focus its own
    // way); null when there is none. Calling its ValidateFocus does what
    // calling this one's does, without the walk of the plain ones: the answer
    // is kept until a context anywhere is relinked or destroyed.
    XiResVariableContextImp* FocusTarget() noexcept {
        return focusGeneration_ == CurrentLinkGeneration() ? focusTarget_ : FindFocusTarget();
    }
    // Writes every variable as a declaration node with its current value.
    virtual void WriteVariables(XiResNodeBuilder& builder);
    virtual void Register();
    virtual void Unregister();
    // Appends an entry per variable and function not listed yet (same name and
    // kind), then the parent's.
    virtual void CollectContents(XiHandleArray& out);

    // Each Add refuses (false, nothing added) a name already declared here
    // unless duplicates are allowed.
    [[nodiscard]] bool AddType(const XiValueType& type, bool allowDuplicates);
    void FindType(XiValueType& out, const XiString& name) const;
    [[nodiscard]] bool AddVariable(const XiHandle<XiVariableImp>& variable, bool allowDuplicates);
    void LookupVariable(XiHandle<XiVariableImp>& out, const XiString& name) const;
    // LookupVariable, helped by the memo of the same caller's last lookup: it
    // holds while this scope's list of variables, every variable's name and
    // the name's text stay as they were. A hit is written into the memo.
    void LookupVariableKept(XiHandle<XiVariableImp>& out, const XiString& name,
                            XiMemberLookupMemo& memo) const;
    // The same answer as the variable itself, held by this scope; null when
    // there is none.
    XiVariableImp* FindVariableKept(const XiString& name, XiMemberLookupMemo& memo) const {
        // The same body is the same text: the memo's copy keeps it from
        // changing. The same stamp is the same list of names, in this scope
        // or in a whole copy of the same list (the objects of one class)
        // while no variable was renamed since the copies were made.
        const uint64_t renames = XiVariableImp::RenameCount();
        if (memo.stamp == variablesStamp_ && memo.renames == renames && memo.name.c_str() == name.c_str() &&
            (sharedRenames_ == 0 || sharedRenames_ == renames + 1)) {
            assert(memo.index >= 0 && memo.index < variables_.GetCount());
            return variables_.AtAs<XiVariableImp>(memo.index);
        }
        return FindVariableUnkept(name, memo);
    }
    // Empty for an index at or past the end. REQUIRES: index >= 0.
    void GetVariable(XiHandle<XiVariableImp>& out, int32_t index) const;
    int32_t GetVariableCount() const noexcept { return variables_.GetCount(); }
    // The variable at the index without a new reference; null outside the list.
    XiVariableImp* VariablePointerAt(int32_t index) const noexcept {
        return index >= 0 && index < variables_.GetCount() ? variables_.AtAs<XiVariableImp>(index) : nullptr;
    }
    void RemoveVariable(const XiString& name);
    [[nodiscard]] bool AddFunction(const XiResFunctionDef& function, bool allowDuplicates);
    void FindFunction(XiResFunctionDef& out, const XiString& name) const;
    // The index FindFunction takes the function from; -1 when none. Functions
    // are only ever appended, so the first of a name stays at its index.
    int32_t FindFunctionIndex(const XiString& name) const;
    // The function at the index without a new reference; null outside the list.
    XiResFunctionDefImp* FunctionPointerAt(int32_t index) const noexcept {
        return index >= 0 && index < functions_.GetCount() ? functions_.AtAs<XiResFunctionDefImp>(index)
                                                           : nullptr;
    }
    [[nodiscard]] bool AddClass(const XiResClassDef& classDef, bool allowDuplicates);
    void FindClass(XiResClassDef& out, const XiString& name) const;
    // Refuses (false, nothing added) a library already declared here (names
    // compared exactly); else adds it and then each of its functions, and
    // answers false at the first function whose name is taken (what was
    // added stays).
    [[nodiscard]] bool AddDllDeclaration(const XiHandle<XiResDllDeclarationImp>& declaration);
    void FindDllDeclaration(XiHandle<XiResDllDeclarationImp>& out, const XiString& name) const;
    // The action definition of the name here or in the nearest parent.
    void FindActionDefinition(XiHandle<XiResBasePropertyImp>& out, const XiString& name) const;
    // Reads a named type declaration (keyword 1040) and declares it.
    void ReadTypeDeclaration(XiResourceImp& reader);

    // Bytes of the data of the variables' current types.
    int32_t VariablesDataSize() const;
    // REQUIRES (both): the other holds the same variables in the same order.
    void CopyVariableValues(const XiResVariableContextImp& other);
    int32_t CompareVariables(const XiHandle<XiResVariableContextImp>& other, int32_t nullMode) const;
    // The variables give up the objects they refer to.
    void ReleaseVariables();
    // Adds (add) or takes back a script reference of each object held by an
    // Object variable.
    void ReleaseObjectVariables(bool add);

    void SetOuterContext(const XiHandle<XiResVariableContextImp>& outer);
    XiResVariableContextImp* GetOuterPointer() const noexcept { return outer_; }
    // The functions and classes declared here are re-linked under the context.
    void ReparentDefinitions(const XiHandle<XiResVariableContextImp>& context);
    // The parent when it is a variable context; else null.
    XiResVariableContextImp* GetParentContext() const noexcept;
    void SetMethodContext(bool flag) noexcept { hasThis_ = flag ? 1 : 0; }
    bool IsMethodContext() const noexcept { return hasThis_ != 0; }
    // A plain pointer, so that a class can name itself while it is being made.
    void SetOwnerClass(XiResClassDefImp* owner) noexcept { ownerClass_ = owner; }
    void GetOwnerClass(XiResClassDef& out) const { out = XiResClassDef(ownerClass_); }
    XiResClassDefImp* GetOwnerClassPointer() const noexcept { return ownerClass_; }

protected:
    XiResVariableContextImp(const XiResVariableContextImp& other);
    // The outer context follows the parent. Final: the kept focus targets
    // rely on every relinking passing here.
    void ParentChanged(XiResScopeImp* parent) final;

private:
    // FindVariableKept where the memo does not name the place outright.
    XiVariableImp* FindVariableUnkept(const XiString& name, XiMemberLookupMemo& memo) const;
    // Whether this scope's first members carry the names the memo holds,
    // up to its found one, so that a lookup here finds the same place.
    bool HasMemoPrefix(const XiMemberLookupMemo& memo) const noexcept;
    // Counts the relinkings and destructions of contexts; a kept focus
    // target is good while the count has not moved. Never 0.
    static uint32_t& LinkGeneration() noexcept;
    static uint32_t CurrentLinkGeneration() noexcept { return LinkGeneration(); }
    static void NextLinkGeneration() noexcept;
    XiResVariableContextImp* FindFocusTarget() noexcept;
    // A stamp no scope has had: every change of a list of variables takes
    // one, so a scope made where a freed one stood never shows the old stamp.
    static uint64_t NewVariablesStamp() noexcept { return ++lastVariablesStamp_; }

    static inline uint64_t lastVariablesStamp_ = 0;

    XiHandleArray types_{10};                       // XiValueTypeImp: named types
    XiHandleArray variables_{10};                   // XiVariableImp, in declaration order
    uint64_t variablesStamp_ = NewVariablesStamp(); // new at every change of variables_
    uint64_t copyStamp_ = 0;                        // the stamp of whole copies of variables_; 0: none yet
    uint64_t copyRenames_ = 0;                      // XiVariableImp::RenameCount() when copyStamp_ was taken
    // For a stamp shared with other whole copies: RenameCount() + 1 when it
    // was given (a rename since may have made the copies differ); 0 for a
    // stamp of this scope's own.
    uint64_t sharedRenames_ = 0;
    XiHandleArray functions_{10};                    // XiResFunctionDefImp
    XiHandleArray classes_{10};                      // XiResClassDefImp
    XiHandleArray dllDeclarations_{10};              // XiResDllDeclarationImp
    XiHandleArray fields_{10};                       // field definitions of a run-time context; not cloned
    XiResClassDefImp* ownerClass_ = nullptr;         // class whose member scope this is; not counted
    XiResVariableContextImp* outer_ = nullptr;       // context this one runs for; not counted
    uint8_t hasThis_ = 0;                            // variable 0 is "this" of a method or class scope
    uint32_t focusGeneration_ = 0;                   // the link generation focusTarget_ is good for
    XiResVariableContextImp* focusTarget_ = nullptr; // see FocusTarget; not counted
};

using XiResVariableContext = XiHandle<XiResVariableContextImp>;

// What XiValidateFocus does, inline for the statements that run it at every
// step: plain contexts only ask their parent, so the first one of another
// class answers for the whole chain.
inline void XiValidateFocusInline(const XiResVariableContext& context) {
    if (context.IsEmpty())
        return;
    if (XiResVariableContextImp* target = context->FocusTarget())
        (void)target->ValidateFocus();
}

// Makes the object of one declaration code from a reader that stands after
// the declaration's code property, and adds it to the context; false (out
// empty) when the context refuses it, for instance for a name it already
// holds.
using XiDeclarationMaker = bool (*)(XiHandleBase& out, XiResourceImp& reader, const XiResScope& context);

// Registers the maker of a declaration code, replacing an earlier one; a null
// maker removes the code.
void RegisterDeclarationMaker(int32_t typeCode, XiDeclarationMaker maker);

// Reads a declaration node whose first property is its integer type code
// (keyword 3) with the maker of that code into the context. The rest of the
// node is passed over when the first property is not the code or no maker
// knows the code; the result is then empty. Either way the reader is left
// after the declaration.
void ReadDeclaration(XiHandleBase& out, XiResourceImp& reader, const XiResScope& context);
