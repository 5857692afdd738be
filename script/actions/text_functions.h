#pragma once

#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Keyword ids of the arguments of the substring.
enum XiResSubstringKeyword : XiResKeywordId {
    kXiKwSubstringText = 1007,  // the text
    kXiKwSubstringFirst = 1031, // first index, from 0; optional (0)
    kXiKwSubstringLast = 1032,  // last index, inclusive; optional (the end)
};

// The part of a text from the first to the last index, both inclusive,
// counted from 0: a last index beyond the text stops at its end, one below
// the first gives the empty text, a negative first index counts as 0. A
// missing text gives null. Used as a function; always 0.
class XiResActionSubstringImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionSubstringImp, XiResActionImp)

public:
    explicit XiResActionSubstringImp(XiResourceImp& reader);
    XiResActionSubstringImp(const XiResActionSubstringImp& other) = default;
    ~XiResActionSubstringImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionSubstringImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression text_;  // the text
    ActionExpression first_; // first index
    ActionExpression last_;  // last index
};

// The number of characters of the text form of its one argument (a number
// counts the characters of its text), as a LongInt; 0 without an argument.
// The argument is the statement's own value. Always 0.
class XiResActionStringLengthImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionStringLengthImp, XiResActionImp)

public:
    explicit XiResActionStringLengthImp(XiResourceImp& reader);
    XiResActionStringLengthImp(const XiResActionStringLengthImp& other) = default;
    ~XiResActionStringLengthImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionStringLengthImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression text_; // the statement's own value
};
