#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/error.h"
#include "core/expr/expr_node.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Converts its one argument (the statement's own value) into the type of the
// caller's result: the result value's own assignment does the conversion, so
// the declared result type (Boolean, Double or LongInt, fixed by the code it
// is registered under) tells callers which result to pass. An argument that
// is empty or cannot be evaluated leaves the result as it is. Always 0.
class XiResActionConvertToTypeImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionConvertToTypeImp, XiResActionImp)

public:
    XiResActionConvertToTypeImp(XiResourceImp& reader, int32_t targetTypeCode);
    XiResActionConvertToTypeImp(const XiResActionConvertToTypeImp& other) = default;
    ~XiResActionConvertToTypeImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionConvertToTypeImp>(*this); }

    // One registration per target type.
    [[nodiscard]] static bool RegisterBoolean(XiResKeywordId typeCode);
    [[nodiscard]] static bool RegisterDouble(XiResKeywordId typeCode);
    [[nodiscard]] static bool RegisterLongInt(XiResKeywordId typeCode);

private:
    ActionExpression argument_; // the statement's own value
};

// The first character of the text form of its argument as a signed byte
// (characters 128 to 255 give -128 to -1), a ShortInt; the empty text gives
// the LongInt 0. An argument that is empty or cannot be evaluated leaves the
// result as it is. Always 0.
class XiResActionCharacterToNumberImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionCharacterToNumberImp, XiResActionImp)

public:
    explicit XiResActionCharacterToNumberImp(XiResourceImp& reader);
    XiResActionCharacterToNumberImp(const XiResActionCharacterToNumberImp& other) = default;
    ~XiResActionCharacterToNumberImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionCharacterToNumberImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression argument_; // the statement's own value
};

// The one-character text of the low 8 bits of its argument taken as a
// 16-bit integer (321 gives the same character as 65), a VarString; an
// argument that is empty or gives no value gives the empty text. Always 0.
class XiResActionNumberToCharacterImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionNumberToCharacterImp, XiResActionImp)

public:
    explicit XiResActionNumberToCharacterImp(XiResourceImp& reader);
    XiResActionNumberToCharacterImp(const XiResActionNumberToCharacterImp& other) = default;
    ~XiResActionNumberToCharacterImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionNumberToCharacterImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression argument_; // the statement's own value
};

// Keyword ids of the properties of the value assignment.
enum XiResValueAssignKeyword : XiResKeywordId {
    kXiKwAssignTarget = 1907,   // the object variable assigned to
    kXiKwAssignSource = 1908,   // the object assigned from
    kXiKwAssignAnyClass = 1909, // boolean: the classes need not be related
};

// Assigns the content of one script object to another (the ValueAssign
// operator). Binding checks that both are objects and, unless any class is
// allowed, that the target's class is the source's class or derived from it;
// a refusal is reported (101) at the statement's position and the statement
// then does nothing. A copy assigns nothing until it is bound again.
// Always 0.
class XiResActionValueAssignImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionValueAssignImp, XiResActionImp)

public:
    explicit XiResActionValueAssignImp(XiResourceImp& reader);
    // The assignment node is not copied.
    XiResActionValueAssignImp(const XiResActionValueAssignImp& other);
    ~XiResActionValueAssignImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionValueAssignImp>(*this); }

    bool IsBound() const noexcept { return assignment_.IsSet(); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    // Whether the bound operands may be assigned; reports the refusal.
    bool CheckOperands();

    ActionExpression target_; // object variable
    ActionExpression source_; // object
    XiError errors_;          // places reports at the statement's position
    XiExpr assignment_;       // ValueAssign of target and source; empty until bound
    uint8_t anyClass_ = 0;    // the classes need not be related
};
