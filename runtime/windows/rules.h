#pragma once

#include <cstdint>
#include <vector>

#include "core/defs/keyword.h"
#include "core/object.h"
#include "runtime/app/context.h"
#include "script/model/action_expression.h"

class XiCvMenuImp;
class XiResourceImp;
class XiWindowImp;

// Target keywords of the enable rules.
constexpr XiResKeywordId kXiKwRuleCommand = 3003;
constexpr XiResKeywordId kXiKwRuleControl = 3004;
constexpr XiResKeywordId kXiKwRuleMenuGroup = 3035;

// A rule that sets the state of menu commands or controls of a window:
// bound once, applied whenever the window refreshes its menus.
class XiCvChangeImp : public XiImp {
    XI_TYPE_OWN(XiCvChangeImp)

public:
    virtual void Apply(XiWindowImp& target, const XiCvContext& context) = 0;
    virtual void Bind(const XiCvContext& context) { (void)context; }
};

// A fixed enable or disable list of menu commands (3003), controls (3004)
// and menu groups (3035). A command the window's menu bar does not have is
// reported as an invalid value and left out.
class XiCvFixedEnableImp : public XiCvChangeImp {
    XI_TYPE_KIND(XiCvFixedEnableImp, XiCvChangeImp)

public:
    XiCvFixedEnableImp(XiResourceImp& reader, XiCvMenuImp* menuBar, bool enabled);

    void Apply(XiWindowImp& target, const XiCvContext& context) override;

    struct Target {
        XiResKeywordId kind;
        int32_t id;
    };
    int32_t GetTargetCount() const noexcept { return static_cast<int32_t>(targets_.size()); }
    const Target& TargetAt(int32_t index) const { return targets_[static_cast<size_t>(index)]; }

private:
    std::vector<Target> targets_;
    uint8_t enabled_;
};

// The text (which 0) or the second text (which 1) of a menu command,
// computed from an expression.
class XiCvMenuTextExprImp : public XiCvChangeImp {
    XI_TYPE_KIND(XiCvMenuTextExprImp, XiCvChangeImp)

public:
    XiCvMenuTextExprImp(int32_t command, const ActionExpression& expression, uint8_t which)
        : command_(command), expression_(expression), which_(which) {}

    void Bind(const XiCvContext& context) override;
    void Apply(XiWindowImp& target, const XiCvContext& context) override;
    int32_t GetCommand() const noexcept { return command_; }
    uint8_t GetWhich() const noexcept { return which_; }

private:
    int32_t command_;
    ActionExpression expression_;
    uint8_t which_;
};

// Sets the enabled state of a menu command in the menu bar of every open
// runtime window and in the application's menu bar.
void EnableMenuCommandInAllWindows(int32_t command, bool enabled);
