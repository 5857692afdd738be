#pragma once

#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// The statements that build a resource's node through a write handle (the
// number ProjectWriteResource gave). A number that names no listed write
// handle, or a closed project's, answers false. Each always answers 0.

// Adds a property to the node being written, by keyword id (from the
// schema, or without it when a kind is given) or by name, and gives it a
// value: typed, parsed as an expression for an expression property, or from
// its text. A composite becomes the level the next properties go into.
class XiResActionWritePropertyImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionWritePropertyImp, XiResActionImp)

public:
    explicit XiResActionWritePropertyImp(XiResourceImp& reader);
    XiResActionWritePropertyImp(const XiResActionWritePropertyImp& other) = default;
    ~XiResActionWritePropertyImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionWritePropertyImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression handle_;
    ActionExpression propertyName_; // used when there is no keyword id
    ActionExpression keywordId_;    // optional
    ActionExpression kind_;         // optional: made without the schema
    ActionExpression value_;        // optional
    ActionExpression typed_;        // optional, true by default
};

// Adds a raw text line to the node being written.
class XiResActionTextWriteImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionTextWriteImp, XiResActionImp)

public:
    explicit XiResActionTextWriteImp(XiResourceImp& reader);
    XiResActionTextWriteImp(const XiResActionTextWriteImp& other) = default;
    ~XiResActionTextWriteImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionTextWriteImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression handle_;
    ActionExpression text_;
};

// Closes the composite being filled, named by keyword id or by name;
// answers whether it was the one named.
class XiResActionWriteEndCompositeImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionWriteEndCompositeImp, XiResActionImp)

public:
    explicit XiResActionWriteEndCompositeImp(XiResourceImp& reader);
    XiResActionWriteEndCompositeImp(const XiResActionWriteEndCompositeImp& other) = default;
    ~XiResActionWriteEndCompositeImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionWriteEndCompositeImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression handle_;
    ActionExpression propertyName_; // used when there is no keyword id
    ActionExpression keywordId_;
};

// Stores the written node in its project (builder hints after the marker
// line) and ends the write: the handle's number names nothing afterwards,
// whether or not storing succeeded. Answers whether it was stored.
class XiResActionProjectWriteDoneImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionProjectWriteDoneImp, XiResActionImp)

public:
    explicit XiResActionProjectWriteDoneImp(XiResourceImp& reader);
    XiResActionProjectWriteDoneImp(const XiResActionProjectWriteDoneImp& other) = default;
    ~XiResActionProjectWriteDoneImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionProjectWriteDoneImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression handle_;
    ActionExpression unusedName_;    // accepted, not used
    ActionExpression unusedProject_; // accepted, not used
};
