#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "runtime/app/context.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "xi/classes/id_list.h"
#include "xi/classes/menu_defs.h"

class XiCvChangeImp;
class XiResourceImp;
class XiWindowImp;

// The first command id a runtime menu bar hands out.
constexpr int32_t kXiFirstMenuCommandId = 32768;
// Keyword ids of runtime menu definitions.
constexpr XiResKeywordId kXiKwCvMenuItem = 3009;
constexpr XiResKeywordId kXiKwCvSubMenu = 3010;
constexpr XiResKeywordId kXiKwNoRecordRule = 3007;
constexpr XiResKeywordId kXiKwItemCheckExpression = 1506;
constexpr XiResKeywordId kXiKwItemDisableExpression = 1504;
constexpr XiResKeywordId kXiKwItemGroup = 3035;
constexpr XiResKeywordId kXiKwCommandActions = 3294;
constexpr XiResKeywordId kXiKwPopupActions = 3074;
constexpr XiResKeywordId kXiKwPopupValue = 3640;
// A second command action for one command id.
constexpr XiStringId kXiMsgDuplicateCommandActions = 3082;

// One command of a menu: its id (-1 until set) and the actions it runs.
class XiCvMenuActionImp : public XiImp {
    XI_TYPE_OWN(XiCvMenuActionImp)

public:
    XiCvMenuActionImp(int32_t command, const XiResAction& actions) : command_(command), actions_(actions) {}
    // The same id with a clone of the actions.
    XiCvMenuActionImp(const XiCvMenuActionImp& other);

    int32_t GetCommand() const noexcept { return command_; }
    const XiResAction& GetActions() const noexcept { return actions_; }
    void Bind(const XiCvContext& context);
    // Runs the actions in the context with an empty result.
    void Run(const XiCvContext& context);

private:
    int32_t command_;
    XiResAction actions_;
};

// A named set of command ids that rules enable or disable together.
// Groups are shared between copies of a menu.
class XiCvMenuGroupImp : public XiImp {
    XI_TYPE_OWN(XiCvMenuGroupImp)

public:
    explicit XiCvMenuGroupImp(int32_t id) : id_(id) {}

    int32_t GetId() const noexcept { return id_; }
    int32_t GetCount() const noexcept { return static_cast<int32_t>(commands_.size()); }
    // The command at the index; -1 outside 0 to count - 1.
    int32_t GetAt(int32_t index) const;
    void Add(int32_t command) { commands_.push_back(command); }
    // Every command of the group, in order: in the target's menu bar (the
    // runtime window's, or the application's for the main frame) with its
    // native menu, else in the target's native menu only.
    void SetEnabled(XiWindowImp& target, bool enabled) const;

private:
    int32_t id_;
    std::vector<int32_t> commands_;
};

// The id list of a runtime menu, a base of its own so that it exists
// before the menu's definition is read with it.
struct XiCvMenuIds {
    explicit XiCvMenuIds(int32_t first) : ids_(XiMake<XiIdListImp>(first)) {}
    explicit XiCvMenuIds(const XiIdListImp& other) : ids_(XiMake<XiIdListImp>(other)) {}
    XiHandle<XiIdListImp> ids_;
};

// A runtime menu: a menu bar built from a MenuBar definition, or the base of
// a popup menu. It keeps one list of command actions keyed by command id
// (items and tool-bar buttons of one id run the same actions), the change
// rules of its items, its menu groups and a variable context of its own
// whose parent is the context of the window the menu serves. Items and
// buttons without an id of their own get ids from the first command id on.
//
// The menu that last dispatched a command is held process-wide until the
// next dispatch (or the end of the run), so that it outlives an action that
// closes its window. GUI thread only.
class XiCvMenuImp : private XiCvMenuIds, public XiResMenuImp {
    XI_TYPE_KIND(XiCvMenuImp, XiResMenuImp)

public:
    // Reads the definition the reader stands on; its context's parent is
    // the given context (which may be empty).
    XiCvMenuImp(const XiString& name, XiResourceImp& definition, const XiCvContext& context,
                int32_t firstCommand);
    // No name, nothing read, ids from 1.
    XiCvMenuImp();
    // The menu and its id list, copies of its actions, clones of its rules,
    // the same groups and a clone of its context.
    XiCvMenuImp(const XiCvMenuImp& other);
    ~XiCvMenuImp() override;

    virtual void Clone(XiHandle<XiCvMenuImp>& out) const { out = XiMake<XiCvMenuImp>(*this); }
    // The context's parent becomes the given context and the context
    // prepares itself; then the rules and the actions bind in it.
    virtual void Bind(const XiCvContext& context);

    // Replaces an action with the same command id, else appends.
    void AddMenuAction(const XiHandle<XiCvMenuActionImp>& action);
    // Runs the first action of the command in the menu's context (whose
    // parent becomes the given context); false when the menu has none.
    bool DispatchCommand(int32_t command, const XiCvContext& context);
    // Appends copies of the other's top-level items, its actions and rules
    // (shared) and its group memberships.
    void Merge(const XiCvMenuImp& other);
    // Applies every rule to the window, in the window interface's context
    // when it has one, else in the menu's.
    void Refresh(const XiHandle<XiWindowImp>& window);
    // Applies every rule to the menu's own items (a popup before it shows).
    void ApplyRules();
    // Every command of the group; nothing without a group of that id.
    void EnableGroup(XiWindowImp& target, int32_t group, bool enabled);

    // The group of the id, made empty when there is none.
    XiCvMenuGroupImp& FindOrAddGroup(int32_t group);
    XiCvMenuGroupImp* FindGroup(int32_t group) const;
    void RemoveGroup(int32_t group);
    void AddToGroup(int32_t group, int32_t command) { FindOrAddGroup(group).Add(command); }
    // The first action of the command; null when none.
    XiCvMenuActionImp* FindMenuAction(int32_t command) const;
    // Appends without looking for an action of the same id.
    void AppendMenuAction(const XiHandle<XiCvMenuActionImp>& action) { actions_.Append(action); }
    void AddChangeRule(const XiHandle<XiCvChangeImp>& rule) { rules_.Append(rule); }

    const XiCvContext& GetContext() const noexcept {
        assert(context_.IsSet());
        return context_;
    }
    int32_t GetMenuActionCount() const noexcept { return actions_.GetCount(); }
    int32_t GetChangeRuleCount() const noexcept { return rules_.GetCount(); }
    // REQUIRES: 0 <= index < GetChangeRuleCount().
    XiCvChangeImp* GetChangeRuleAt(int32_t index) const {
        assert(index >= 0 && index < GetChangeRuleCount());
        return rules_.AtAs<XiCvChangeImp>(index);
    }
    int32_t GetMenuGroupCount() const noexcept { return groups_.GetCount(); }
    XiIdListImp& GetIds() noexcept { return *ids_; }

protected:
    // One property of a MenuBar or PopupMenu definition; false when it is
    // not one.
    bool ReadMenuBarProperty(XiResourceImp& reader);
    // Every property of the definition through the reader of the kind.
    void ReadDefinition(XiResourceImp& definition);
    virtual bool ReadProperty(XiResourceImp& reader) { return ReadMenuBarProperty(reader); }

private:
    void ReadToolBar(XiResourceImp& reader);

    XiHandleArray actions_{10}; // XiCvMenuActionImp
    XiHandleArray rules_{10};   // XiCvChangeImp
    XiHandleArray groups_{10};  // XiCvMenuGroupImp
    XiCvContext context_;       // the menu's own; never empty
};

// A popup menu: a runtime menu that also assigns a value to a variable and
// runs its popup actions when the interface shows it.
class XiCvPopupMenuImp : public XiCvMenuImp {
    XI_TYPE_KIND(XiCvPopupMenuImp, XiCvMenuImp)

public:
    // Reads the definition the reader stands on: 3074 and 3640 here,
    // everything else as a menu bar's.
    XiCvPopupMenuImp(XiResourceImp& definition, const XiCvContext& context, int32_t firstCommand);
    XiCvPopupMenuImp(const XiCvPopupMenuImp& other);

    void Clone(XiHandle<XiCvMenuImp>& out) const override { out = XiMake<XiCvPopupMenuImp>(*this); }
    void Bind(const XiCvContext& context) override;
    // The value (a LongInt) into the popup value's variable, then the popup
    // actions in the menu's context.
    void Run(int32_t value);

protected:
    bool ReadProperty(XiResourceImp& reader) override;

private:
    ActionExpression value_;
    XiResAction actions_;
};

// An item of a runtime menu, read with the menu's actions, rules, groups,
// ids and context: it takes the next id, then reads its properties, whose
// expressions give the item's texts, check mark and enabled state now when
// they are constant, and rules of the menu otherwise.
class XiCvMenuItemImp : public XiResMenuItemImp {
    XI_TYPE_KIND(XiCvMenuItemImp, XiResMenuItemImp)

public:
    XiCvMenuItemImp(XiResourceImp& definition, XiCvMenuImp& menu);

    int32_t GetCommandId() const noexcept { return GetId(); }
    void SetCommandId(int32_t id) noexcept { SetId(id); }
    void SetSecondText(const XiString& text) { SetHelp(text); }
};

// A tool-bar button of a runtime menu, of kind 4, 5 or 6. A button without
// actions of its own that names a menu item's command runs the item's.
class XiCvToolBarButtonImp : public XiResToolBarButtonImp {
    XI_TYPE_KIND(XiCvToolBarButtonImp, XiResToolBarButtonImp)

public:
    XiCvToolBarButtonImp(XiResourceImp& definition, int32_t kind, XiCvMenuImp& menu);

    int32_t GetButtonKind() const noexcept { return GetKind(); }
};

// Reads command actions (3294) for the command of an item or a button into
// the menu: a command that has actions already is reported (3082) at the
// property, and the new actions are appended all the same.
void XiCvReadCommandActions(XiResourceImp& reader, XiCvMenuImp& menu, int32_t command);

// The menu that dispatched the last command; empty before the first.
const XiHandle<XiCvMenuImp>& XiCvCurrentMenu();

// Installs the menus into the application's start, its command dispatch and
// the runtime interface's popup menus.
void RegisterRuntimeMenus();
