#pragma once

#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Declares a resource in an open project: its name, file name, type (a
// composite definition of the project's schema; any name in a binary
// project) and whether it is a string resource. Answers whether the project
// took it; a refusal stays reported in the project's errors (754 not
// writable, 665 taken, 603 unknown type), so that the project is not saved.
// Always 0.
class XiResActionProjectCreateResourceImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionProjectCreateResourceImp, XiResActionImp)

public:
    explicit XiResActionProjectCreateResourceImp(XiResourceImp& reader);
    XiResActionProjectCreateResourceImp(const XiResActionProjectCreateResourceImp& other) = default;
    ~XiResActionProjectCreateResourceImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionProjectCreateResourceImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression project_;
    ActionExpression name_;
    ActionExpression fileName_;
    ActionExpression resourceType_;
    ActionExpression stringResource_; // optional, false by default
};

// Starts writing a declared resource: a write handle over a new node of the
// resource's type, its number into the variable. False for a name the
// project has no typed entry for. Always 0.
class XiResActionProjectWriteResourceImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionProjectWriteResourceImp, XiResActionImp)

public:
    explicit XiResActionProjectWriteResourceImp(XiResourceImp& reader);
    XiResActionProjectWriteResourceImp(const XiResActionProjectWriteResourceImp& other) = default;
    ~XiResActionProjectWriteResourceImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionProjectWriteResourceImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression name_;
    ActionExpression handle_; // receives the number
    ActionExpression project_;
};

// Reads a resource of an open project ("prefix.name" reads "name"): a read
// handle over its node, its number into the variable. An unknown name is
// reported by the project (628) and answers false. Always 0.
class XiResActionProjectReadResourceImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionProjectReadResourceImp, XiResActionImp)

public:
    explicit XiResActionProjectReadResourceImp(XiResourceImp& reader);
    XiResActionProjectReadResourceImp(const XiResActionProjectReadResourceImp& other) = default;
    ~XiResActionProjectReadResourceImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionProjectReadResourceImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression name_;
    ActionExpression handle_; // receives the number
    ActionExpression project_;
};
