#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "core/object.h"
#include "core/string.h"
#include "runtime/app/context.h"
#include "script/model/action_expression.h"

class XiCvMenuImp;
class XiMenuImp;
class XiResourceImp;
class XiWindowImp;

// Target keywords of the enable rules.
constexpr XiResKeywordId kXiKwRuleCommand = 3003;
constexpr XiResKeywordId kXiKwRuleControl = 3004;
constexpr XiResKeywordId kXiKwRuleMenuGroup = 3035;
// The condition of an expression enable rule: either keyword, the later wins.
constexpr XiResKeywordId kXiKwRuleCondition = 3022;
constexpr XiResKeywordId kXiKwRuleConditionAlt = 3460;
// The table of a no-record rule.
constexpr XiResKeywordId kXiKwRuleTable = 3008;

// A rule that sets the state of menu commands or controls of a window:
// bound once, applied whenever the window refreshes its menus. Rules keep
// no state between applications.
class XiCvChangeImp : public XiImp {
    XI_TYPE_OWN(XiCvChangeImp)

public:
    // The rule on the items of a menu not shown in a window yet (popup
    // menus); nothing for rules that only act on windows.
    virtual void ApplyToMenu(XiCvMenuImp& menu, const XiCvContext& context) {
        (void)menu;
        (void)context;
    }
    virtual void Apply(XiWindowImp& target, const XiCvContext& context) = 0;
    virtual void Clone(XiHandle<XiCvChangeImp>& out) const = 0;
    // A list-bound rule keeps its list; the others ignore it.
    virtual void SetSource(const XiHandleBase& source) { (void)source; }
    virtual void Bind(const XiCvContext& context) { (void)context; }
};

// One target of an enable rule, named by a number. Targets are shared
// between copies of a rule.
class XiCvEnableItemImp : public XiImp {
    XI_TYPE_OWN(XiCvEnableItemImp)

public:
    explicit XiCvEnableItemImp(int32_t id) : id_(id) {}
    virtual void Apply(XiWindowImp& target, bool enabled) = 0;
    int32_t GetId() const noexcept { return id_; }

private:
    int32_t id_;
};

// A menu command: the item of the target's menu bar (the runtime window's,
// or the application's for the main frame), else only its native menu.
class XiCvEnableMenuItemImp : public XiCvEnableItemImp {
    XI_TYPE_KIND(XiCvEnableMenuItemImp, XiCvEnableItemImp)

public:
    using XiCvEnableItemImp::XiCvEnableItemImp;
    void Apply(XiWindowImp& target, bool enabled) override;
};

// A menu group: one the application defines is set in every window and in
// the application's menu bar; otherwise the target's menu sets its own
// group of that id.
class XiCvEnableMenuGroupImp : public XiCvEnableItemImp {
    XI_TYPE_KIND(XiCvEnableMenuGroupImp, XiCvEnableItemImp)

public:
    using XiCvEnableItemImp::XiCvEnableItemImp;
    void Apply(XiWindowImp& target, bool enabled) override;
};

// A control of the target window's interface. Disabling the control that
// holds the focus (or whose cell or column does) moves the focus away first.
class XiCvEnableControlImp : public XiCvEnableItemImp {
    XI_TYPE_KIND(XiCvEnableControlImp, XiCvEnableItemImp)

public:
    using XiCvEnableItemImp::XiCvEnableItemImp;
    void Apply(XiWindowImp& target, bool enabled) override;
};

// The base of the enable rules: the list of targets that each application
// enables or disables together.
class XiCvEnableImp : public XiCvChangeImp {
    XI_TYPE_KIND(XiCvEnableImp, XiCvChangeImp)

public:
    XiCvEnableImp() = default;
    XiCvEnableImp(const XiCvEnableImp& other);

    // Every target with the flag, in order.
    void ApplyAll(XiWindowImp& target, bool enabled);
    // One target property (3003, 3004, 3035); false for another keyword. A
    // command that a given menu bar lacks is reported as an invalid value
    // and makes no target.
    bool ReadTarget(XiResourceImp& reader, XiMenuImp* menuBar);
    void AddTarget(const XiHandle<XiCvEnableItemImp>& target) { targets_.Append(target); }

    int32_t GetTargetCount() const noexcept { return targets_.GetCount(); }
    // REQUIRES: 0 <= index < GetTargetCount().
    XiCvEnableItemImp* TargetAt(int32_t index) const {
        assert(index >= 0 && index < GetTargetCount());
        return targets_.AtAs<XiCvEnableItemImp>(index);
    }

private:
    XiHandleArray targets_{10}; // XiCvEnableItemImp
};

// A fixed enable or disable list.
class XiCvFixedEnableImp : public XiCvEnableImp {
    XI_TYPE_KIND(XiCvFixedEnableImp, XiCvEnableImp)

public:
    // Reads the targets of the composite the reader stands on.
    XiCvFixedEnableImp(XiResourceImp& reader, XiMenuImp* menuBar, bool enabled);
    XiCvFixedEnableImp(const XiCvFixedEnableImp& other) = default;

    void Apply(XiWindowImp& target, const XiCvContext& context) override;
    void Clone(XiHandle<XiCvChangeImp>& out) const override;
    bool IsEnabling() const noexcept { return enabled_ != 0; }

private:
    uint8_t enabled_; // 1 enables, 0 disables
};

// Enables its targets while a condition holds; an undefined condition
// (none, or one that did not bind) changes nothing.
class XiCvExprEnableImp : public XiCvEnableImp {
    XI_TYPE_KIND(XiCvExprEnableImp, XiCvEnableImp)

public:
    XiCvExprEnableImp(XiResourceImp& reader, XiMenuImp* menuBar);
    XiCvExprEnableImp(const XiCvExprEnableImp& other) : XiCvEnableImp(other), condition_(other.condition_) {}

    void Bind(const XiCvContext& context) override;
    void Apply(XiWindowImp& target, const XiCvContext& context) override;
    void Clone(XiHandle<XiCvChangeImp>& out) const override;
    const ActionExpression& GetCondition() const noexcept { return condition_; }

private:
    ActionExpression condition_;
};

// The common part of the rules that compute one menu command's state from
// an expression: bound in the rule's context (emptied when that fails) and
// evaluated at each application.
class XiCvMenuExprRuleImp : public XiCvChangeImp {
    XI_TYPE_KIND(XiCvMenuExprRuleImp, XiCvChangeImp)

public:
    void Bind(const XiCvContext& context) override;
    int32_t GetCommand() const noexcept { return command_; }

protected:
    XiCvMenuExprRuleImp(int32_t command, const ActionExpression& expression)
        : command_(command), expression_(expression) {}
    XiCvMenuExprRuleImp(const XiCvMenuExprRuleImp& other)
        : XiCvChangeImp(other), command_(other.command_), expression_(other.expression_) {}
    // The value in the context; false when the expression is undefined.
    bool Evaluate(XiValue& out, const XiCvContext& context);

private:
    int32_t command_;
    ActionExpression expression_;
};

// The text (which 0) or the second text (which 1) of a menu command.
class XiCvMenuTextExprImp : public XiCvMenuExprRuleImp {
    XI_TYPE_KIND(XiCvMenuTextExprImp, XiCvMenuExprRuleImp)

public:
    XiCvMenuTextExprImp(int32_t command, const ActionExpression& expression, uint8_t which)
        : XiCvMenuExprRuleImp(command, expression), which_(which) {}
    XiCvMenuTextExprImp(const XiCvMenuTextExprImp& other) = default;

    void Apply(XiWindowImp& target, const XiCvContext& context) override;
    void ApplyToMenu(XiCvMenuImp& menu, const XiCvContext& context) override;
    void Clone(XiHandle<XiCvChangeImp>& out) const override;
    uint8_t GetWhich() const noexcept { return which_; }

private:
    bool Text(XiString& out, const XiCvContext& context);

    uint8_t which_;
};

// The check mark of a menu command.
class XiCvMenuCheckExprImp : public XiCvMenuExprRuleImp {
    XI_TYPE_KIND(XiCvMenuCheckExprImp, XiCvMenuExprRuleImp)

public:
    XiCvMenuCheckExprImp(int32_t command, const ActionExpression& expression)
        : XiCvMenuExprRuleImp(command, expression) {}
    XiCvMenuCheckExprImp(const XiCvMenuCheckExprImp& other) = default;

    void Apply(XiWindowImp& target, const XiCvContext& context) override;
    void ApplyToMenu(XiCvMenuImp& menu, const XiCvContext& context) override;
    void Clone(XiHandle<XiCvChangeImp>& out) const override;
};

// A menu command disabled while the expression is true.
class XiCvMenuDisableExprImp : public XiCvMenuExprRuleImp {
    XI_TYPE_KIND(XiCvMenuDisableExprImp, XiCvMenuExprRuleImp)

public:
    XiCvMenuDisableExprImp(int32_t command, const ActionExpression& expression)
        : XiCvMenuExprRuleImp(command, expression) {}
    XiCvMenuDisableExprImp(const XiCvMenuDisableExprImp& other) = default;

    void Apply(XiWindowImp& target, const XiCvContext& context) override;
    void ApplyToMenu(XiCvMenuImp& menu, const XiCvContext& context) override;
    void Clone(XiHandle<XiCvChangeImp>& out) const override;
};

// A menu command enabled only while a table holds a record; a missing or
// closed table disables it.
class XiCvMenuChangeNoRecordImp : public XiCvChangeImp {
    XI_TYPE_KIND(XiCvMenuChangeNoRecordImp, XiCvChangeImp)

public:
    // Reads the command (3003) and the table name (3008). A command the
    // given menu lacks is reported as an invalid value and kept.
    XiCvMenuChangeNoRecordImp(XiResourceImp& reader, XiMenuImp* menu);
    XiCvMenuChangeNoRecordImp(const XiCvMenuChangeNoRecordImp& other) = default;

    void Apply(XiWindowImp& target, const XiCvContext& context) override;
    void Clone(XiHandle<XiCvChangeImp>& out) const override;
    int32_t GetCommand() const noexcept { return command_; }
    const XiString& GetTableName() const noexcept { return tableName_; }

private:
    int32_t command_ = -1;
    XiString tableName_;
};

// The menu bar a rule acts on for the target: the runtime window's own, or
// the application's for the main frame's window; null without one.
XiMenuImp* XiCvMenuOf(XiWindowImp& target);

// Sets the enabled state of a menu command in the menu bar of every open
// runtime window and in the application's menu bar.
void EnableMenuCommandInAllWindows(int32_t command, bool enabled);
