#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "runtime/app/context.h"
#include "script/model/action.h"
#include "xi/classes/id_list.h"
#include "xi/classes/menu_defs.h"

class XiResourceImp;
class XiWindowImp;

// The first command id a runtime menu bar hands out.
constexpr int32_t kXiFirstMenuCommandId = 32768;

// One command of a menu: its id and the actions it runs.
class XiCvMenuActionImp : public XiImp {
    XI_TYPE_OWN(XiCvMenuActionImp)

public:
    XiCvMenuActionImp(int32_t command, const XiResAction& actions) : command_(command), actions_(actions) {}

    int32_t GetCommand() const noexcept { return command_; }
    const XiResAction& GetActions() const noexcept { return actions_; }
    void Bind(const XiCvContext& context);

private:
    int32_t command_;
    XiResAction actions_;
};

// The id list of a runtime menu, a base of its own so that it exists
// before the menu's definition is read with it.
struct XiCvMenuIds {
    explicit XiCvMenuIds(int32_t first) : ids_(XiMake<XiIdListImp>(first)) {}
    explicit XiCvMenuIds(const XiIdListImp& other) : ids_(XiMake<XiIdListImp>(other)) {}
    XiHandle<XiIdListImp> ids_;
};

// A runtime menu bar: the menu built from a MenuBar definition, whose items
// without an id of their own get ids from the first command id on, and the
// command actions that windows add to it. GUI thread only.
class XiCvMenuImp : private XiCvMenuIds, public XiResMenuImp {
    XI_TYPE_KIND(XiCvMenuImp, XiResMenuImp)

public:
    // Reads the definition the reader stands on.
    XiCvMenuImp(const XiString& name, XiResourceImp& definition, const XiCvContext& context,
                int32_t firstCommand);
    // The menu and its command actions; the ids go on where the other's do.
    XiCvMenuImp(const XiCvMenuImp& other);

    void Clone(XiHandle<XiCvMenuImp>& out) const { out = XiMake<XiCvMenuImp>(*this); }
    // Adds the command action; one with the same command id is replaced.
    void AddMenuAction(const XiHandle<XiCvMenuActionImp>& action);
    // Runs the actions of the command in the context; false when the menu
    // has no action for it.
    bool DispatchCommand(int32_t command, const XiCvContext& context);
    // The menu's own rules for the window; it keeps none yet.
    void Refresh(const XiHandle<XiWindowImp>& window) { (void)window; }

    int32_t GetMenuActionCount() const noexcept { return actions_.GetCount(); }
    XiIdListImp& GetIds() noexcept { return *ids_; }

private:
    XiHandleArray actions_{10}; // XiCvMenuActionImp
};
