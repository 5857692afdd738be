#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/expr/expr_node.h"
#include "script/model/action_expression.h"

class XiResourceImp;
class XiValueObjectImp;

// The shape shared by the method-call nodes of the built-in classes. The
// first property of the call node, whatever its keyword, is the object the
// method is called on ("this"); up to two further members are read by
// keyword id. The node has a fixed result type, no text, no binary form and
// no dependencies; it is usable exactly when every member is present.
class XiExprBuiltInCallImp : public XiExprImp {
    XI_TYPE_KIND(XiExprBuiltInCallImp, XiExprImp)

public:
    ~XiExprBuiltInCallImp() override = default;

    int32_t GetTypeCode() const override { return resultCode_; }
    void GetType(XiValueType& out) const override;
    // The empty text.
    void RenderText(XiString& out, const XiExprTextInfo& info) override;
    int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                      const XiExprContext& lookup) override;
    bool Equals(const XiExpr& other) const override;
    // Binds every member in the context; one that fails is emptied.
    void Prepare(const XiExprContext& context) override;
    bool TypeCheck(const XiError& errors) override;
    // False: the node has no binary form.
    [[nodiscard]] bool WriteBinary(const XiHandle<XiResOutputImp>& output) override;
    bool CanWriteBinary(XiString& why) const override;

protected:
    static constexpr int32_t kMaxMembers = 2;

    // Reads the call node that the reader stands on; the keyword ids name the
    // further members in their order. Other properties are reported.
    XiExprBuiltInCallImp(XiResourceImp& callReader, int32_t resultCode,
                         std::initializer_list<int32_t> keywords);
    // Copies the expressions, unbound again.
    XiExprBuiltInCallImp(const XiExprBuiltInCallImp& other);

    // Binds "this" in the first context and the members in the second.
    void BindMembers(const XiExprContext& self, const XiExprContext& members);
    // Binds "this" in the context and the members in the scope around it: a
    // constructor's arguments are read where the new object is made.
    void BindConstructorMembers(const XiExprContext& context);
    bool AllPresent() const;
    // The object "this" yields in the context; empty when it yields none.
    XiHandle<XiValueObjectImp> EvaluateSelf(const XiExprContext& context);
    ActionExpression& Member(int32_t index) {
        assert(index >= 0 && index < memberCount_);
        return members_[index];
    }

private:
    ActionExpression self_;                 // the object of the call
    ActionExpression members_[kMaxMembers]; // by the keyword order
    int32_t keywords_[kMaxMembers] = {0, 0};
    int32_t memberCount_ = 0;
    int32_t resultCode_; // value type code of the result
};

// The base of a built-in class's method nodes over objects that Of finds
// (null for another object): the object the method is called on is
// evaluated first, and Run runs only on such an object; otherwise, or with
// a member missing, the result stays empty.
template <class Object, Object* (*Of)(const XiHandle<XiValueObjectImp>&)>
class XiExprMethodCallImp : public XiExprBuiltInCallImp {
public:
    void Evaluate(XiValue& out, const XiExprContext& context) override {
        out.Reset();
        if (!AllPresent())
            return;
        const XiHandle<XiValueObjectImp> self = EvaluateSelf(context);
        if (Object* object = Of(self))
            Run(out, *object, context);
    }

protected:
    using XiExprBuiltInCallImp::XiExprBuiltInCallImp;

    virtual void Run(XiValue& out, Object& self, const XiExprContext& context) = 0;
};

// A constructor node over the method node Base: binds "this" in its
// context and its arguments in the scope around it (BindConstructorMembers)
// at its first run; a copy binds again at its own.
template <class Base> class XiExprConstructorCallImp : public Base {
public:
    void Prepare(const XiExprContext& context) override { this->BindConstructorMembers(context); }
    void Evaluate(XiValue& out, const XiExprContext& context) override {
        if (firstEvaluation_) {
            firstEvaluation_ = 0;
            Prepare(context);
        }
        Base::Evaluate(out, context);
    }

protected:
    using Base::Base;
    XiExprConstructorCallImp(const XiExprConstructorCallImp& other) : Base(other) {}

private:
    uint8_t firstEvaluation_ = 1; // the node binds itself at its first run
};

// The scope that a context is, empty when it is none.
XiResScope XiScopeOf(const XiExprContext& context);
// The object an Object value holds; empty for any other value.
XiHandle<XiValueObjectImp> XiObjectOfValue(const XiValue& value);
