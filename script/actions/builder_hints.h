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

// What the two builder-hint statements share: their three arguments (the
// hint's name, a value, a handle number), read and bound together, and a
// boolean result.
class XiResActionBuilderHintImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionBuilderHintImp, XiResActionImp)

public:
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

protected:
    explicit XiResActionBuilderHintImp(XiResourceImp& reader);
    XiResActionBuilderHintImp(const XiResActionBuilderHintImp& other) = default;
    ~XiResActionBuilderHintImp() override = default;

    // False when an argument is missing: the statement then does nothing.
    bool ArgumentsEvaluable() const;

    ActionExpression name_;   // hint name
    ActionExpression value_;  // write: value appended; read: variable, previous value in, next value out
    ActionExpression handle_; // write or read handle number
};

// Appends a value to a named hint of a resource being written, through the
// write handle's builder (a name used again collects further values under
// the same hint; values are never replaced). Answers true when the value
// was added; false when an argument is missing, the handle is unknown or the
// resource's schema has no hint collection. Always 0.
class XiResActionBuilderHintWriteImp : public XiResActionBuilderHintImp {
    XI_TYPE_KIND(XiResActionBuilderHintWriteImp, XiResActionBuilderHintImp)

public:
    explicit XiResActionBuilderHintWriteImp(XiResourceImp& reader);
    XiResActionBuilderHintWriteImp(const XiResActionBuilderHintWriteImp& other) = default;
    ~XiResActionBuilderHintWriteImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionBuilderHintWriteImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// Walks the values of a named hint of a resource being read, one per run.
// The variable carries the position: empty, it receives the first value; a
// value of the hint, it receives the value after it (true), or null when it
// was the last (false); a value that the hint does not hold leaves it as it
// is (false). Of two hints of one name the later is read. Always 0.
class XiResActionBuilderHintReadImp : public XiResActionBuilderHintImp {
    XI_TYPE_KIND(XiResActionBuilderHintReadImp, XiResActionBuilderHintImp)

public:
    explicit XiResActionBuilderHintReadImp(XiResourceImp& reader);
    XiResActionBuilderHintReadImp(const XiResActionBuilderHintReadImp& other) = default;
    ~XiResActionBuilderHintReadImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionBuilderHintReadImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};
