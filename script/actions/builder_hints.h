#pragma once

#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Keyword ids of the arguments of the builder-hint statements.
enum XiResBuilderHintKeyword : XiResKeywordId {
    kXiKwBuilderHintName = 1851,   // the hint's name
    kXiKwBuilderHintValue = 1028,  // write: the value; read: the variable of the previous and next value
    kXiKwBuilderHintHandle = 1050, // the number of the write or read handle
};

// Appends a value to a named hint of a resource being written, through the
// write handle's builder (a name used again collects further values under
// the same hint; values are never replaced). Answers true when the value
// was added; false when an argument is missing, the handle is unknown or the
// resource's schema has no hint collection. Always 0.
class XiResActionBuilderHintWriteImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionBuilderHintWriteImp, XiResActionImp)

public:
    explicit XiResActionBuilderHintWriteImp(XiResourceImp& reader);
    XiResActionBuilderHintWriteImp(const XiResActionBuilderHintWriteImp& other) = default;
    ~XiResActionBuilderHintWriteImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionBuilderHintWriteImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression name_;   // hint name
    ActionExpression value_;  // value appended
    ActionExpression handle_; // write handle number
};

// Walks the values of a named hint of a resource being read, one per run.
// The variable carries the position: empty, it receives the first value; a
// value of the hint, it receives the value after it (true), or null when it
// was the last (false); a value that the hint does not hold leaves it as it
// is (false). Of two hints of one name the later is read. Always 0.
class XiResActionBuilderHintReadImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionBuilderHintReadImp, XiResActionImp)

public:
    explicit XiResActionBuilderHintReadImp(XiResourceImp& reader);
    XiResActionBuilderHintReadImp(const XiResActionBuilderHintReadImp& other) = default;
    ~XiResActionBuilderHintReadImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionBuilderHintReadImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression name_;   // hint name
    ActionExpression value_;  // variable: previous value in, next value out
    ActionExpression handle_; // read handle number
};
