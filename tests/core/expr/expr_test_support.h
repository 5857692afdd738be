/*
 * Builds expression trees in memory and gives ways out of them, so a test can compare plain
 * results: a value, a text or the recorded bytes. The builder functions return a XiExpr that can
 * be nested straight into the next builder. Variables stay in handles that the test keeps, so it
 * can look at the stored value after evaluating a node over it. TestClass and TestObject work as a
 * pair: the class makes the objects, and an object reads the class's member list once, on
 * construction, so members have to be declared before an instance is made.
 */
#pragma once

// Small fixtures for the expression tests: literals, a writer that records
// the expression records it is given, variables and a minimal script class.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/output.h"
#include "core/error.h"
#include "core/message_text.h"
#include "core/expr/expr_binary.h"
#include "core/expr/expr_builders.h"
#include "core/expr/expr_conditional.h"
#include "core/expr/expr_context.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_node.h"
#include "core/expr/expr_unary.h"
#include "core/expr/expr_variable.h"
#include "core/values/operator_tables.h"
#include "core/values/value.h"
#include "core/values/variable.h"

namespace exprtest {

// The C++ type of the argument picks the overload and with it the type of the literal: Lit(2) is
// an integer, Lit(2.0) a double.
inline XiExpr Lit(int32_t n) {
    return XiExpr(XiValue(n));
}
inline XiExpr Lit(double d) {
    return XiExpr(XiValue(d));
}
inline XiExpr Lit(bool b) {
    return XiExpr(XiValue(b));
}
// Without this overload a string literal would convert to bool and quietly select Lit(bool).
inline XiExpr Lit(const char* s) {
    return XiExpr(XiValue(s));
}
// An int16_t passed to Lit would be promoted to int and select the 32-bit overload, so the 16-bit
// literal needs a name of its own.
inline XiExpr LitShort(int16_t n) {
    return XiExpr(XiValue(n));
}
// A literal of a fresh value of the code, set from the text (numbers, dates).
inline XiExpr LitOf(int32_t code, const char* text) {
    // The type comes first and the text second. Building the value from the text directly would
    // give a text literal, as Lit("1.5") does, and not one of the requested code.
    XiValue value = XiNewValueOfCode(code);
    value.AssignValue(XiValue(text));
    return XiExpr(value);
}
// The NULL literal: a VarString marked null.
inline XiExpr NullLit() {
    XiValue value(XiString(""));
    value->SetNull(true);
    return XiExpr(value);
}
inline XiExpr Name(const char* name) {
    return XiExpr(new XiExprIdentifierImp(XiString(name)));
}
inline XiExpr Un(int32_t op, const XiExpr& a) {
    return XiExpr(new XiExprUnaryImp(op, a));
}
inline XiExpr Bin(int32_t op, const XiExpr& a, const XiExpr& b) {
    return XiExpr(new XiExprBinaryImp(op, a, b));
}
// c is the condition, t the branch taken when it is true and e the one taken when it is false.
inline XiExpr Cond(const XiExpr& c, const XiExpr& t, const XiExpr& e) {
    return XiExpr(new XiExprTernaryImp(kXiOpConditional, c, t, e));
}

inline XiExprContext Context(uint32_t kind = 1) {
    return XiExprContext(new XiExprContextImp(kind));
}

// The result can be a variable's own value object and not a copy: a pre-increment hands out
// exactly that. Compare handles with Get() where the difference matters.
inline XiValue Eval(const XiExpr& expr, const XiExprContext& context) {
    XiValue value;
    expr->Evaluate(value, context);
    return value;
}
// A fresh context is made for each call, so two evaluations have in common only what the tree
// itself holds, such as its variables.
inline XiValue Eval(const XiExpr& expr) {
    return Eval(expr, Context());
}

inline std::string Text(const XiExpr& expr, int32_t form = kXiTextScript) {
    XiString out;
    expr->ToTextAs(out, form);
    return out.c_str();
}

// Returning a std::string copies the characters, so the text stays valid whatever becomes of the
// XiString it came from.
inline std::string Str(const XiValue& value) {
    return value.AsString().c_str();
}

// The text that LookupString gives for an id while no string set is loaded.
inline std::string MessageText(int32_t id) {
    // Passes no arguments for the message. A test whose message takes some, such as type names,
    // calls LookupString itself.
    XiString out;
    LookupString(out, id);
    return out.c_str();
}

// Collects every error reported to it.
inline XiHandle<XiErrorGroupImp> Errors() {
    // The handle is to the concrete group, so after passing it to TypeCheck a test can read the
    // code and message from it.
    return XiHandle<XiErrorGroupImp>(new XiErrorGroupImp());
}

// Records the expression records handed to it; every other operation fails.
class RecordingOutput : public XiResOutputImp {
public:
    RecordingOutput() : XiResOutputImp(XiError()) {}

    bool IsBinary() override { return true; }
    bool WriteInclude(const XiString&) override { return false; }
    bool BeginComposite(const XiHandle<XiResBasePropertyImp>&) override { return false; }
    bool EndComposite() override { return false; }
    bool WriteName(const XiHandle<XiResBasePropertyImp>&, const XiString&) override { return false; }
    bool WriteString(const XiHandle<XiResBasePropertyImp>&, const XiString&) override { return false; }
    bool WriteKeyword(const XiHandle<XiResBasePropertyImp>&, int32_t) override { return false; }
    bool WriteInteger(const XiHandle<XiResBasePropertyImp>&, int16_t) override { return false; }
    bool WriteLong(const XiHandle<XiResBasePropertyImp>&, int32_t) override { return false; }
    bool WriteDouble(const XiHandle<XiResBasePropertyImp>&, double) override { return false; }
    bool WriteBoolean(const XiHandle<XiResBasePropertyImp>&, uint8_t) override { return false; }
    bool WriteBinary(const XiHandle<XiResBasePropertyImp>&, const XiHandle<XiBlobImp>&) override {
        return false;
    }
    // These two would take a whole expression in one call. Refusing them keeps the recording to
    // what arrives through WriteExprToken.
    bool WriteExpression(const XiHandle<XiResBasePropertyImp>&, const XiExpr&) override { return false; }
    bool WriteStatement(const XiHandle<XiResBasePropertyImp>&, const XiExpr&) override { return false; }
    bool WriteExprList(const XiHandle<XiResNodeImp>&) override { return false; }
    bool WriteText(const XiString&) override { return false; }

    // Appends one record, or refuses it before anything is stored. With tokensLeft at 1 the first
    // record is accepted and lowers it to 0, and the second returns false and leaves bytes and
    // tokens as they were. A negative limit is not counted down, so it never runs out.
    bool WriteExprToken(uint8_t code, int32_t count, const uint8_t* data) override {
        if (tokensLeft == 0)
            return false;
        if (tokensLeft > 0)
            --tokensLeft;
        ++tokens;
        // Code and data are stored back to back, with no length or separator: code 5 with the data
        // 1, 2 adds 5 1 2. With a count of 0 the data pointer is not read.
        bytes.push_back(code);
        for (int32_t i = 0; i < count; ++i)
            bytes.push_back(data[i]);
        return true;
    }

    std::vector<uint8_t> bytes; // every record, in the order written
    int32_t tokens = 0;         // records accepted
    int32_t tokensLeft = -1;    // records still accepted; -1 for no limit
};

// The bytes come back even when writing fails, and then hold the records accepted up to that
// point. Pass ok to tell the two outcomes apart; a null ok drops the result.
inline std::vector<uint8_t> Record(const XiExpr& expr, bool* ok = nullptr) {
    XiHandle<RecordingOutput> output(new RecordingOutput());
    const bool written = expr->WriteBinary(output);
    if (ok)
        *ok = written;
    return output->bytes;
}

// A variable of the code holding the value read from the text (or null).
inline XiHandle<XiVariableImp> Variable(const char* name, int32_t code, const char* text = nullptr) {
    // Each variable gets a type object of its own, even when two share a code.
    XiHandle<XiVariableImp> variable(
        new XiVariableImp(XiString(name), XiValueType(new XiValueTypeImp(code))));
    if (text) {
        // The handle refers to the value inside the variable, so assigning through it fills the
        // variable itself. The value keeps the variable's type: "5" in a LongInt variable reads
        // back as 5.
        XiValue value = variable->GetValueHandle();
        value.AssignValue(XiValue(text));
    }
    return variable;
}
// The node works on the same variable that the caller holds, which is how a test sees what an
// increment stored.
inline XiExpr Var(const XiHandle<XiVariableImp>& variable) {
    return XiExpr(new XiExprVariableImp(variable, XiExprVariableImp::kPlain));
}

// A script class with named member types; its objects hold one variable per
// member, made on construction.
class TestClass : public XiValueObjectDefImp {
public:
    explicit TestClass(const char* name) : name_(name) {}
    // Reaches only objects made afterwards. Repeating a name replaces its code.
    void AddMember(const char* name, int32_t code) { members_[name] = code; }

    void GetName(XiString& out) const override { out = name_.c_str(); }
    int32_t GetDataSize() const override { return 0; }
    // Names must match exactly, including case. A known name gives a new type object on each call,
    // an unknown one an empty handle.
    void FindMemberType(XiHandle<XiValueTypeImp>& out, const XiString& name) const override {
        auto it = members_.find(name.c_str());
        out = it == members_.end() ? XiValueType() : XiValueType(new XiValueTypeImp(it->second));
    }
    void FindMethodResultType(XiHandle<XiValueTypeImp>& out, const XiString&) const override { out.Reset(); }
    // Identity is the only relation: a class counts as derived from itself and from nothing else.
    bool IsDerivedFrom(const XiValueObjectDefImp* other) const override { return other == this; }
    // Defined below TestObject, because making one needs the complete type.
    void CreateInstance(XiHandle<XiValueObjectImp>& out) override;

    std::string name_;
    std::map<std::string, int32_t> members_;
};

class TestObject : public XiValueObjectImp {
public:
    explicit TestObject(TestClass* cls) : class_(cls) {
        // The map is walked in name order, so members declared as "b", "a" end up as a, b. Objects
        // of one class therefore start with the same member at the same position, which Assign
        // relies on.
        for (const auto& [name, code] : cls->members_)
            members_.push_back(Variable(name.c_str(), code));
    }
    void GetName(XiString& out) const override { out = class_->name_.c_str(); }
    void GetClass(XiHandle<XiValueObjectDefImp>& out) const override {
        out = XiHandle<XiValueObjectDefImp>(class_);
    }
    void LookupMember(XiHandle<XiVariableImp>& out, const XiString& name) override {
        // Cleared first so that an unknown name leaves the handle empty. The loop does not stop at
        // a match, so of two members with the same name the later one is given.
        out.Reset();
        for (const auto& member : members_) {
            if (member->GetName().Equals(name))
                out = member;
        }
    }
    // Gives 0 only for the very same object and 1 otherwise, even when the members hold equal
    // values. The 1 says nothing about order.
    int32_t CompareDeep(const XiHandle<XiValueObjectImp>& other, int32_t) override {
        return other.Get() == this ? 0 : 1;
    }
    void Assign(const XiHandle<XiValueImp>& source) override {
        // The cast is unchecked, so an object in the source has to be a TestObject. An empty one
        // gives a null pointer, and the loop then copies nothing.
        auto* from = static_cast<TestObject*>(source->GetObject().Get());
        // Copies by position up to the shorter list: with 3 members here and 2 there, the first 2
        // are set. The variables stay in place and only their values change.
        for (size_t i = 0; i < members_.size() && from && i < from->members_.size(); ++i)
            members_[i]->GetValueHandle()->Assign(from->members_[i]->GetValueHandle());
    }
    void ReleaseScriptReference() override { --scriptRefs_; }
    XiHandle<XiValueObjectImp> Clone() override { return XiHandle<XiValueObjectImp>(new TestObject(class_)); }
    // Passing false lowers the count by one, the same step as ReleaseScriptReference.
    void AddScriptReference(bool add) override { scriptRefs_ += add ? 1 : -1; }
    void WriteMembers(XiResNodeBuilder&) override {}
    // Extends this object only. The class's list is unchanged, so FindMemberType does not learn of
    // the name.
    bool AddMember(const XiHandle<XiVariableImp>& variable) override {
        members_.push_back(variable);
        return true;
    }

    // A plain pointer that does not keep the class alive, so the class has to outlive its objects.
    TestClass* class_;
    std::vector<XiHandle<XiVariableImp>> members_;
};

inline void TestClass::CreateInstance(XiHandle<XiValueObjectImp>& out) {
    out = XiHandle<XiValueObjectImp>(new TestObject(this));
}

// An Object variable of the class holding a new instance with one script
// reference.
inline XiHandle<XiVariableImp> ObjectVariable(const char* name, TestClass* cls) {
    XiValueType type(new XiValueTypeImp(kXiTypeObject));
    // The class goes on the type before the variable is built from that type.
    type->SetClassDef(XiHandle<XiValueObjectDefImp>(cls));
    XiHandle<XiVariableImp> variable(new XiVariableImp(XiString(name), type));
    XiHandle<XiValueObjectImp> object;
    cls->CreateInstance(object);
    // Set by hand, because TestObject's constructor does not touch the count.
    object->SetScriptRefs(1);
    variable->GetValueHandle()->SetObject(object);
    return variable;
}

} // namespace exprtest
