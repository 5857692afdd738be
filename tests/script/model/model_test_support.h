#pragma once

// Fixtures for the script model tests: a script class whose members are the
// variables of its member scope and whose objects hold a clone of that scope,
// a function definition by name, and declaration nodes built as a definition
// reader delivers them.

#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "script/model/class_def.h"
#include "script/model/function_def.h"
#include "script/model/script_variable.h"
#include "script/model/variable_context.h"
#include "tests/core/defs/defs_test_support.h"

namespace modeltest {

class TestScriptObject;

// A script class: its member scope is owned by it, and each instance gets a
// scope of its own with fresh copies of the members.
class TestScriptClass : public XiResClassDefImp {
public:
    explicit TestScriptClass(const char* name) : name_(name), members_(XiMake<XiResVariableContextImp>()) {
        members_->SetOwnerClass(this);
    }
    void AddMember(const char* name, int32_t code) {
        (void)members_->AddVariable(XiMake<XiResVariableImp>(XiString(name), XiMake<XiValueTypeImp>(code)),
                                    false);
    }

    void GetName(XiString& out) const override { out = name_.c_str(); }
    int32_t GetDataSize() const override { return members_->VariablesDataSize(); }
    void FindMemberType(XiHandle<XiValueTypeImp>& out, const XiString& name) const override {
        XiHandle<XiVariableImp> member;
        members_->LookupVariable(member, name);
        out = member.IsSet() ? member->GetValueType() : XiValueType();
    }
    void FindMethodResultType(XiHandle<XiValueTypeImp>& out, const XiString&) const override { out.Reset(); }
    bool IsDerivedFrom(const XiValueObjectDefImp* other) const override { return other == this; }
    void CreateInstance(XiHandle<XiValueObjectImp>& out) override;
    void GetMemberContext(XiResVariableContext& out) const override { out = members_; }
    void Copy(XiResClassDef& out) const override {
        auto copy = XiMake<TestScriptClass>(name_.c_str());
        members_->CopyVariablesTo(copy->members_);
        copy->members_->SetOwnerClass(copy.Get());
        out = copy;
    }
    void ReparentDefinitions(const XiResVariableContext& context) override { members_->SetParent(context); }

private:
    std::string name_;
    XiResVariableContext members_;
};

class TestScriptObject : public XiValueObjectImp {
public:
    explicit TestScriptObject(TestScriptClass* owner)
        : owner_(owner), members_(XiMake<XiResVariableContextImp>()) {
        XiResVariableContext classMembers;
        owner->GetMemberContext(classMembers);
        classMembers->CopyVariablesTo(members_);
    }
    void GetName(XiString& out) const override { owner_->GetName(out); }
    void GetClass(XiHandle<XiValueObjectDefImp>& out) const override {
        out = XiHandle<XiValueObjectDefImp>(owner_);
    }
    void LookupMember(XiHandle<XiVariableImp>& out, const XiString& name) override {
        members_->LookupVariable(out, name);
    }
    int32_t CompareDeep(const XiHandle<XiValueObjectImp>& other, int32_t nullMode) override {
        auto* theirs = static_cast<TestScriptObject*>(other.Get());
        return members_->CompareVariables(theirs->members_, nullMode);
    }
    void Assign(const XiHandle<XiValueImp>&) override {}
    void ReleaseScriptReference() override { --scriptRefs_; }
    XiHandle<XiValueObjectImp> Clone() override { return XiMake<TestScriptObject>(owner_); }
    void AddScriptReference(bool add) override { scriptRefs_ += add ? 1 : -1; }
    void WriteMembers(XiResNodeBuilder&) override {}
    bool AddMember(const XiHandle<XiVariableImp>& variable) override {
        return members_->AddVariable(variable, false);
    }

    const XiResVariableContext& Members() const { return members_; }

private:
    TestScriptClass* owner_;
    XiResVariableContext members_;
};

inline void TestScriptClass::CreateInstance(XiHandle<XiValueObjectImp>& out) {
    out = XiMake<TestScriptObject>(this);
}

// An Object type of the class.
inline XiValueType ObjectType(TestScriptClass* classDef) {
    XiValueType type(new XiValueTypeImp(XiString(), kXiTypeObject, 0));
    type->SetClassDef(XiHandle<XiValueObjectDefImp>(classDef));
    return type;
}

// A function known by name only; clones count themselves.
class TestFunction : public XiResFunctionDefImp {
public:
    explicit TestFunction(const char* name) : name_(name) {}
    void GetName(XiString& out) const override { out = name_.c_str(); }
    void Clone(XiResFunctionDef& out) const override { out = XiMake<TestFunction>(name_.c_str()); }
    void SetParentContext(const XiResVariableContext& context) override { parent = context.Get(); }

    XiResVariableContextImp* parent = nullptr;

private:
    std::string name_;
};

inline XiHandle<XiResVariableImp> Declared(const char* name, int32_t code, const char* text = nullptr) {
    auto variable = XiMake<XiResVariableImp>(XiString(name), XiMake<XiValueTypeImp>(code));
    if (text)
        XiValue(variable->GetValueHandle()).AssignValue(XiValue(text));
    return variable;
}

// Declaration properties, with the kinds the script definition gives them.
struct DeclProp {
    XiResKeywordId id;
    XiResPropertyKind kind;
    XiValue value;
};

// Reads a declaration node (keyword 1003) with the properties in order, as
// the definition reader delivers it, in the context.
inline XiHandle<XiResVariableImp> ReadDeclared(const std::vector<DeclProp>& props,
                                               const XiResVariableContext& context, const XiError& errors) {
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>());
    builder.AddProperty(kXiKwVariable, kXiKindComposite);
    for (const DeclProp& p : props) {
        builder.AddProperty(p.id, p.kind);
        EXPECT_TRUE(builder.SetValue(p.value));
    }
    builder.EndComposite(kXiKwVariable);
    XiResourceImp reader(builder.Root(), errors);
    EXPECT_TRUE(reader.Next());
    return XiMake<XiResVariableImp>(reader, context);
}

inline DeclProp Name(const char* name) {
    return {kXiKwVariableName, kXiKindName, XiValue(name)};
}
inline DeclProp Base(int32_t keyword) {
    return {kXiKwBaseType, kXiKindKeyword, XiValue(keyword)};
}
inline DeclProp Int(XiResKeywordId id, int32_t n) {
    return {id, kXiKindInteger, XiValue(static_cast<int16_t>(n))};
}
inline DeclProp NameProp(XiResKeywordId id, const char* name) {
    return {id, kXiKindName, XiValue(name)};
}

// Message texts "#<id> <arg>" so that the tests read the ids.
class IdStrings : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        if (id == 610 || id == 768 || id == 734 || id == 554)
            return XiString();
        XiString text;
        text.Format("#%d %%s|%%s", static_cast<int>(id));
        return text;
    }
};

// The message ids of the reported errors, in order.
inline std::vector<int> MessageIds(const XiHandle<XiErrorGroupImp>& errors) {
    std::vector<int> ids;
    for (int32_t i = 0; i < errors->GetErrorCount(); ++i) {
        const std::string text = errors->GetErrorAt(i)->GetMessage().c_str();
        const size_t at = text.find('#');
        ids.push_back(at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 1));
    }
    return ids;
}

} // namespace modeltest
