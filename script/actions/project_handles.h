#pragma once

#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Keyword ids of the arguments of the statements below.
enum XiResProjectHandleKeyword : XiResKeywordId {
    kXiKwReadDoneHandle = 1823, // the number of a resource read handle
    kXiKwProjectNumber = 1048,  // the number of an open project
    kXiKwProjectPath = 1046,    // the path of a binary project file
    kXiKwProjectKey = 1829,     // the key to check
};

// Ends the reading of a resource: removes the read handle of that number
// from the list of reads, so the number names nothing any more. A project
// number, when given, must name an open project (it is not compared with the
// handle's project). Answers true when a handle was removed. Always 0.
class XiResActionProjectReadDoneImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionProjectReadDoneImp, XiResActionImp)

public:
    explicit XiResActionProjectReadDoneImp(XiResourceImp& reader);
    XiResActionProjectReadDoneImp(const XiResActionProjectReadDoneImp& other) = default;
    ~XiResActionProjectReadDoneImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionProjectReadDoneImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression resource_; // read handle number
    ActionExpression project_;  // project number; optional
};

// Closes a project that a script opened or created: its reads and writes
// end, its number names nothing any more, and the reference that the opening
// took is released (the project goes when nothing else holds it). Answers
// true when the number named an open project. Always 0.
class XiResActionProjectCloseImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionProjectCloseImp, XiResActionImp)

public:
    explicit XiResActionProjectCloseImp(XiResourceImp& reader);
    XiResActionProjectCloseImp(const XiResActionProjectCloseImp& other) = default;
    ~XiResActionProjectCloseImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionProjectCloseImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression project_; // project number
};

// Opens a binary project file for reading and checks the key against it.
// Answers false without a path and for a file that cannot be opened; the
// errors of the open are not reported. Always 0.
class XiResActionProjectVerifyImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionProjectVerifyImp, XiResActionImp)

public:
    explicit XiResActionProjectVerifyImp(XiResourceImp& reader);
    XiResActionProjectVerifyImp(const XiResActionProjectVerifyImp& other) = default;
    ~XiResActionProjectVerifyImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionProjectVerifyImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression path_; // binary project file
    ActionExpression key_;  // key text; optional
};
