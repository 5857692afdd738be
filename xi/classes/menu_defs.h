#pragma once

#include <cstdint>

#include "core/string.h"
#include "xi/classes/menu.h"
#include "xi/classes/toolbar.h"

class XiIdListImp;
class XiResourceImp;

// Keyword ids of menu, menu item and toolbar definitions.
enum XiMenuKeyword : int32_t {
    kXiKwMenuItem = 1501,
    kXiKwToolBarGroup = 1764,
    kXiKwToolBarName = 1004,
    kXiKwDockSide = 1773,
    kXiKwInitialSide = 1774,
    kXiKwPlacement1 = 1775,
    kXiKwPlacement2 = 1776,
    kXiKwToolBarHidden = 1794,
    kXiKwButton4 = 1625,
    kXiKwButton5 = 1634,
    kXiKwButton6 = 1626,
    kXiKwSeparator = 1507,
    kXiKwItemText = 1065,
    kXiKwItemHelp = 1762,
    kXiKwButtonText = 1765,
    kXiKwCommandId = 1503,
    kXiKwItemDisabled = 1504,
    kXiKwCheckable = 1505,
    kXiKwChecked = 1506,
    kXiKwButtonBitmap = 1771,
    kXiKwButtonBitmap2 = 1772,
    kXiKwAccelerator = 1805,
    kXiKwAccelKey = 1806,
    kXiKwAccelControl = 1807,
    kXiKwAccelAlt = 1808,
    kXiKwAccelShift = 1809,
    kXiKwSideEvery = 1777,
    kXiKwSideNone = 1561, // also "floating" as an initial side
};

// Message of a toolbar button whose command id is 0.
constexpr int32_t kXiMsgButtonWithoutId = 760;

// A menu bar or popup built from its definition, with the options of the
// toolbar being defined. Command ids come from, and are recorded in, the
// caller's id list, so that items and buttons without an explicit id get
// unique ones. Definition errors are reported through the reader, and
// reading goes on after each. GUI thread only.
class XiResMenuImp : public XiMenuImp {
    XI_TYPE_KIND(XiResMenuImp, XiMenuImp)

public:
    // An empty menu with the title; the toolbar options at their defaults.
    explicit XiResMenuImp(const XiString& name);
    // The same, then reads the menu definition at the reader's current property.
    XiResMenuImp(const XiString& name, XiResourceImp& node, XiIdListImp& ids);
    // The menu deep-copied and the toolbar options copied.
    XiResMenuImp(const XiResMenuImp& other);
    ~XiResMenuImp() override = default;

    // One property of a toolbar group. Options apply to the next toolbar
    // name; buttons go to the toolbar named last (currentName, empty while
    // none or after a name that failed). False, reported, for a property
    // that a toolbar group does not take.
    bool ReadToolBarProperty(XiResourceImp& node, XiIdListImp& ids, XiString& currentName);

private:
    int32_t sides_ = -1; // docking sides; -1 none given yet
    int32_t initialSide_ = 1;
    int32_t placement1_ = 0;
    int32_t placement2_ = 0;
    bool hidden_ = false;
};

class XiResMenuItemImp : public XiMenuItemImp {
    XI_TYPE_KIND(XiResMenuItemImp, XiMenuItemImp)

public:
    // No texts, id 0, enabled, not checkable, not checked.
    XiResMenuItemImp();
    // Reads the item definition at the reader's current property; an item
    // left without id takes the next free one.
    XiResMenuItemImp(XiResourceImp& node, XiIdListImp& ids);
    // An empty separator item with the id.
    explicit XiResMenuItemImp(int32_t id);
    ~XiResMenuItemImp() override = default;

    // One property of an item definition; id holds the item's command id
    // while it is read (an explicit id replaces it in the list). False,
    // unreported, for a property that an item does not take.
    bool ReadItemProperty(XiResourceImp& node, XiIdListImp& ids, int32_t& id);
};

class XiResToolBarButtonImp : public XiToolBarButtonImp {
    XI_TYPE_KIND(XiResToolBarButtonImp, XiToolBarButtonImp)

public:
    XiResToolBarButtonImp() = default;
    // Reads the button definition at the reader's current property as a
    // button of the kind; a button left without id takes the next free one.
    // A picture that cannot be found is reported and its name left empty.
    XiResToolBarButtonImp(XiResourceImp& node, int32_t kind, XiIdListImp& ids);
    ~XiResToolBarButtonImp() override = default;

    // One property of a button definition, as for an item; id is -1 while
    // the button has none.
    bool ReadButtonProperty(XiResourceImp& node, XiIdListImp& ids, int32_t& id);
};
