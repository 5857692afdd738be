#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/variable.h"
#include "script/model/variable_context.h"

// The record class of rows: a script class whose member declarations are the
// columns of a row, in column order, and whose instances hold one variable
// per declaration. Every row is at the same time an object of its record
// class, so scripts reach columns by name while the database code reaches
// them by position.

// The member scope of one record object: its variables, in declaration
// order, found by name without regard to case. They are the scope's own
// variables, so expressions bound in the scope find the columns by name.
class XiDbRecordScopeImp : public XiResVariableContextImp {
    XI_TYPE_KIND(XiDbRecordScopeImp, XiResVariableContextImp)
    XI_POOLED(XiDbRecordScopeImp, 200)

public:
    XiDbRecordScopeImp() = default;

    // Appends the variable; false (nothing added) when duplicates are not
    // allowed and a variable of that name is present.
    bool AddVariable(const XiHandle<XiVariableImp>& variable, bool allowDuplicates) {
        return XiResVariableContextImp::AddVariable(variable, allowDuplicates);
    }
    // The variable at the index; empty past the end.
    XiHandle<XiVariableImp> GetVariable(int32_t index) const;
    XiVariableImp* VariableAt(int32_t index) const noexcept { return VariablePointerAt(index); }
    // Index of the first variable of that name (case ignored), else of the
    // first whose name is "<qualifier>.<name>" (an access row renames its
    // columns' variables so), or -1.
    int32_t IndexOf(const XiString& name) const;
    // Binding finds the columns by their own names too.
    int32_t IndexOfVariable(const XiString& name, bool) override { return IndexOf(name); }
    XiHandle<XiVariableImp> LookupVariable(const XiString& name) const { return GetVariable(IndexOf(name)); }
};

// A record class: a name and its member declarations (one variable each,
// holding a name and a value type). Shared by every row of one table and by
// the copies of a row; rows that share it share its declarations, never
// their values. Instances skip the script-level reference release, so no
// class destructor runs for them.
class XiDbRecordClassImp : public XiValueObjectDefImp {
    XI_TYPE_KIND(XiDbRecordClassImp, XiValueObjectDefImp)

public:
    explicit XiDbRecordClassImp(const XiString& name) : name_(name) {}

    void GetName(XiString& out) const override { out = name_; }
    int32_t GetDataSize() const override { return 0; }
    void FindMemberType(XiHandle<XiValueTypeImp>& out, const XiString& name) const override;
    // Record classes have no methods.
    void FindMethodResultType(XiHandle<XiValueTypeImp>& out, const XiString& name) const override;
    bool IsDerivedFrom(const XiValueObjectDefImp* other) const override { return other == this; }
    // A record object with a fresh value of each declared type.
    void CreateInstance(XiHandle<XiValueObjectImp>& out) override;

    // Appends a declaration (duplicates allowed).
    void Declare(const XiHandle<XiVariableImp>& declaration) { declarations_.Append(declaration); }
    int32_t GetDeclarationCount() const noexcept { return declarations_.GetCount(); }
    XiVariableImp* DeclarationAt(int32_t index) const noexcept {
        return declarations_.AtAs<XiVariableImp>(index);
    }
    // Index of the first declaration of that name (case ignored), or -1.
    int32_t IndexOf(const XiString& name) const;

    void MarkAsRecordClass() noexcept { recordClass_ = 1; }
    bool IsRecordClass() const noexcept { return recordClass_ != 0; }
    const XiString& GetClassName() const noexcept { return name_; }

private:
    XiString name_;                  // the table's name, empty for a row of its own
    XiHandleArray declarations_{10}; // XiVariableImp: name and value type per column
    uint8_t recordClass_ = 0;        // instances skip the script reference release
};

// One instance of a record class: its member scope holds the column values.
class XiDbRecordObjectImp : public XiValueObjectImp {
    XI_TYPE_KIND(XiDbRecordObjectImp, XiValueObjectImp)
    XI_POOLED(XiDbRecordObjectImp, 200)

public:
    // A variable cloned from each declaration of the class.
    explicit XiDbRecordObjectImp(XiDbRecordClassImp& recordClass);

    void GetName(XiString& out) const override { recordClass_->GetName(out); }
    void GetClass(XiHandle<XiValueObjectDefImp>& out) const override { out = recordClass_; }
    void LookupMember(XiHandle<XiVariableImp>& out, const XiString& name) override;
    // Member values pairwise in order under the null mode; the first result
    // that is not 0, or a count difference as -1 or 1.
    int32_t CompareDeep(const XiHandle<XiValueObjectImp>& other, int32_t nullMode) override;
    // Takes the values of a record object held by the source, by position.
    void Assign(const XiHandle<XiValueImp>& source) override;
    void ReleaseScriptReference() override {}
    XiHandle<XiValueObjectImp> Clone() override;
    void AddScriptReference(bool) override {}
    // Rows are not written as definitions; nothing here.
    void WriteMembers(XiResNodeBuilder&) override {}
    bool AddMember(const XiHandle<XiVariableImp>& variable) override {
        return scope_->AddVariable(variable, false);
    }

    XiDbRecordScopeImp& Scope() const noexcept { return *scope_; }
    const XiHandle<XiDbRecordScopeImp>& GetScope() const noexcept { return scope_; }

private:
    XiHandle<XiDbRecordClassImp> recordClass_; // the class, never empty
    XiHandle<XiDbRecordScopeImp> scope_;       // the member variables
};
