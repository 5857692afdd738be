#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "core/defs/stream.h"
#include "core/error.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Keyword ids of the properties of If and Switch.
enum XiResBranchKeyword : XiResKeywordId {
    kXiKwCondition = 1023, // If: the condition; Switch: the selector
    kXiKwThen = 1024,      // If: the group run on true
    kXiKwElse = 1025,      // If: the group run otherwise
    kXiKwCase = 1027,      // Switch: one case (composite)
    kXiKwCaseValue = 1028, // case: one label expression
    kXiKwDefault = 1029,   // Switch: the group run when no case matches
    kXiKwCaseBody = 1030,  // case: the group run when the case matches
};

// Runs the then-group when the condition is true, else the else-group, and
// answers the status of the group it ran (0 when that group is absent). A
// condition that is absent, did not bind or no longer type-checks runs
// neither.
class XiResActionIfImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionIfImp, XiResActionImp)

public:
    XiResActionIfImp() = default;
    XiResActionIfImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    // The condition unbound, the groups cloned.
    XiResActionIfImp(const XiResActionIfImp& other);
    ~XiResActionIfImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    ExecuteStatus ExecuteGeneral(const XiHandle<XiResVariableContextImp>& context,
                                 const XiValue& result) override;
    XiCompactStatement GetCompactForm() noexcept override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionIfImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression condition_; // chooses the branch
    XiResAction then_;           // may be empty
    XiResAction else_;           // may be empty
};

// One case of a Switch: its labels, its body and where its errors go.
struct SwitchCase {
    SwitchCase() = default;
    // Labels cloned, body cloned, receiver and position shared.
    SwitchCase(const SwitchCase& other);
    SwitchCase& operator=(const SwitchCase&) = delete;

    XiHandleArray values{10};            // XiExprImp: the labels, in definition order
    XiResAction body;                    // may be empty
    XiError errorReceiver;               // of the reader that read the case
    XiResErrorReference sourceReference; // where the case stands; may be empty
};

// Compares the selector's value with the labels of its cases in order and
// runs the body of the first case with a label equal to it (a null equals
// only a null), answering its status; later cases are neither tried nor run.
// When none matches, the default group runs. Labels are evaluated at every
// run, and only until the first match.
class XiResActionSwitchImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionSwitchImp, XiResActionImp)

public:
    XiResActionSwitchImp() = default;
    XiResActionSwitchImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    XiResActionSwitchImp(const XiResActionSwitchImp& other);
    ~XiResActionSwitchImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionSwitchImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    void ReadCase(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    static void BindCase(SwitchCase& entry, const XiHandle<XiResVariableContextImp>& context);
    static bool Matches(SwitchCase& entry, const XiValue& selector,
                        const XiHandle<XiResVariableContextImp>& context);

    ActionExpression selector_;                      // evaluated once per run
    std::vector<std::unique_ptr<SwitchCase>> cases_; // in definition order; owned
    XiResAction default_;                            // may be empty
};
