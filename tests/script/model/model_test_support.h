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
#include "script/model/value_object.h"
#include "script/model/variable_context.h"
#include "tests/core/defs/defs_test_support.h"

namespace modeltest {

// A script class built in code: the real class with members added by name.
class TestScriptClass : public XiResClassDefImp {
public:
    explicit TestScriptClass(const char* name) : XiResClassDefImp(XiString(name)) {}
    void AddMember(const char* name, int32_t code) {
        (void)memberContext_->AddVariable(
            XiMake<XiResVariableImp>(XiString(name), XiMake<XiValueTypeImp>(code)), false);
    }
};

// The instances of script classes.
using TestScriptObject = XiResValueObjectImp;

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
    void MakeCall(XiResAction& out, XiResourceImp&, const XiResVariableContext&, int32_t) override {
        out.Reset();
    }
    void Execute(const XiResVariableContext&) override {}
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
