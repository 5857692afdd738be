#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Launch: starts a program (not waiting for it) in the given working
// directory, shown normal, minimised or maximised, and stores the new
// process's id into the receiver. Boolean: whether it started. A working
// directory that cannot be entered is noted (102, 674) and the program
// started where the process is; a program that does not start is noted
// (102, 605). The current directory is the same afterwards.
class XiCvActionLaunchImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionLaunchImp)

public:
    explicit XiCvActionLaunchImp(XiResourceImp& reader);
    XiCvActionLaunchImp(const XiCvActionLaunchImp& other) = default;
    ~XiCvActionLaunchImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionLaunchImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression processId;
    ActionExpression workingDirectory;
    ActionExpression program;
    ActionExpression arguments;
    int32_t startMode = 0; // 0 normal, 1 minimised, 2 maximised
};

// ProcessStateChange: shows the first window of the process normal (0),
// minimised (1), maximised (2) or restored (3). Boolean: whether the
// process had a window to act on.
class XiCvActionProcessStateChangeImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionProcessStateChangeImp)

public:
    explicit XiCvActionProcessStateChangeImp(XiResourceImp& reader);
    XiCvActionProcessStateChangeImp(const XiCvActionProcessStateChangeImp& other) = default;
    ~XiCvActionProcessStateChangeImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionProcessStateChangeImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression processId;
    int32_t state = 0;
};

// ProcessClose: posts the close request to the first window of the
// process (the node is the process id, a LongInt; another type is
// reported when bound, 101/3035). Boolean: whether it had a window.
class XiCvActionProcessCloseImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionProcessCloseImp)

public:
    explicit XiCvActionProcessCloseImp(XiResourceImp& reader);
    XiCvActionProcessCloseImp(const XiCvActionProcessCloseImp& other) = default;
    ~XiCvActionProcessCloseImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionProcessCloseImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression processId;
};
