#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "core/object.h"
#include "core/string.h"
#include "xin/menu.h"

class XiToolBarButtonImp;
class XiWindowImp;
struct XinToolbarDef;

class XiMenuItemImp;

// One menu: a menu bar or a popup, held as a native menu record (a tree of
// items with texts, command ids, state flags, accelerators and submenus).
// The application's menu bar also owns the main frame's toolbars that were
// created through it, and destroys them with itself.
//
// Items handed out by FindItem and by iterators are views on records inside
// this menu's tree: they must not outlive the menu, nor an insertion or
// removal at their level (which moves the records). Inserting copies the
// item's record. Positions out of range answer false and change nothing.
// GUI thread only.
class XiMenuImp : public XiImp {
    XI_TYPE_OWN(XiMenuImp)

public:
    // A new empty menu with the title.
    explicit XiMenuImp(const XiString& title);
    // A deep copy of the other's menu; its toolbars are not copied.
    XiMenuImp(const XiMenuImp& other);
    // A deep copy of the window's current menu bar (empty without one).
    explicit XiMenuImp(const XiHandle<XiWindowImp>& window);
    XiMenuImp& operator=(const XiMenuImp&) = delete;
    // Frees the menu and destroys its toolbars.
    ~XiMenuImp() override;

    // A view on the first item with the command id (or the text, compared
    // whole and case-sensitively), searched depth first in pre-order: each
    // item before its submenu, its submenu before the next item. Null when
    // none.
    XiHandle<XiMenuItemImp> FindItem(int32_t id);
    XiHandle<XiMenuItemImp> FindItemByText(const XiString& text);
    // Whether a main-frame toolbar button or an item of this menu carries
    // the command.
    bool HasCommand(int32_t id);
    // Installs a copy of the menu as the window's menu bar; the native answer.
    bool SetInWindow(const XiHandle<XiWindowImp>& window, bool rebuild);
    // Drops the own menu for a copy of the window's current menu bar.
    void ReplaceFromWindow(const XiHandle<XiWindowImp>& window);
    // A copy of the item's record at the position (0 to the count; -1 the end).
    bool InsertItem(const XiMenuItemImp& item, int32_t position);
    // Removes the item at the position (-1 the last).
    bool RemoveItem(int32_t position);
    void RemoveAll();
    // The flag or text of the item with the command id in this menu and,
    // with a window, in the window's live menu, whether or not this menu
    // has the item. Whether this menu has it.
    bool SetItemEnabled(const XiHandle<XiWindowImp>& window, int32_t id, bool enabled);
    bool SetItemChecked(const XiHandle<XiWindowImp>& window, int32_t id, bool checked);
    bool SetItemText(const XiHandle<XiWindowImp>& window, int32_t id, const XiString& text);
    bool SetItemHelp(const XiHandle<XiWindowImp>& window, int32_t id, const XiString& text);

    // Toolbars. A name already in this menu's list (ignoring case), an
    // empty name or one the main frame knows fails. Sides below 0 become
    // every side.
    [[nodiscard]] bool AddToolBar(const XiString& name, int32_t sides, int32_t initialSide,
                                  int32_t placement1, int32_t placement2, bool hidden);
    // Adds the button to the toolbar of the name (ignoring case); false when
    // this menu has no such toolbar, else true whatever the button answers.
    [[nodiscard]] bool AddToolBarButton(const XiString& name, XiToolBarButtonImp& button);
    // Shows or hides every toolbar of the list for the window.
    void ShowToolBars(bool show, const XiHandle<XiWindowImp>& window);
    // Removes every toolbar of the list from the main frame and frees it.
    void DestroyToolBars();
    int32_t GetToolBarCount() const noexcept { return static_cast<int32_t>(toolbars_.size()); }

    XinMenu* GetMenu() const noexcept { return menu_; }
    int32_t GetItemCount() const noexcept { return menu_ ? menu_->count : 0; }

private:
    XinToolbarDef* FindToolBar(const XiString& name) const;

    XinMenu* menu_;                        // owned; never null
    std::vector<XinToolbarDef*> toolbars_; // created through this menu; freed by DestroyToolBars
};

// One menu item, possibly with a submenu. An item made by a constructor owns
// its record; one obtained from a menu (a search, an iterator) is a view on
// the record inside the menu's tree. GUI thread only.
class XiMenuItemImp : public XiImp {
    XI_TYPE_OWN(XiMenuItemImp)

public:
    // A view on a record of a menu tree.
    explicit XiMenuItemImp(XinMenuItem* record) : owned_(false), item_(record) { assert(record != nullptr); }
    // An owning deep copy of the other's record.
    XiMenuItemImp(const XiMenuItemImp& other);
    // A new record: the texts copied, the id and flags; no separator, no
    // submenu, no accelerators.
    XiMenuItemImp(const XiString& text, const XiString& help, int32_t id, bool enabled, bool checkable,
                  bool checked);
    XiMenuItemImp& operator=(const XiMenuItemImp&) = delete;
    ~XiMenuItemImp() override;

    int32_t GetId() const noexcept { return item_->tag; }
    bool IsEnabled() const noexcept { return item_->enabled != 0; }
    void SetId(int32_t id) noexcept { item_->tag = id; }
    void SetEnabled(bool flag) noexcept { item_->enabled = flag ? 1 : 0; }
    void SetChecked(bool flag) noexcept { item_->checked = flag ? 1 : 0; }
    void SetCheckable(bool flag) noexcept { item_->checkable = flag ? 1 : 0; }
    void SetSeparator(bool flag) noexcept { item_->separator = flag ? 1 : 0; }
    void SetText(const XiString& text);
    void SetHelp(const XiString& text);
    // This item when it matches; else the first match in its submenu.
    XiHandle<XiMenuItemImp> FindItem(int32_t id);
    XiHandle<XiMenuItemImp> FindItemByText(const XiString& text);
    // As for XiMenuImp, on the item's submenu.
    bool InsertItem(const XiMenuItemImp& item, int32_t position);
    bool RemoveItem(int32_t position);
    void RemoveAll();
    // Appends an accelerator: an XIN key code and three modifier flags.
    void AddAccelerator(int32_t key, bool control, bool alt, bool shift);

    const XinMenuItem* GetRecord() const noexcept { return item_; }
    XinMenuItem* GetRecord() noexcept { return item_; }
    bool IsOwned() const noexcept { return owned_; }

private:
    bool owned_;        // whether the record belongs to this object
    XinMenuItem* item_; // never null
};

// A cursor over the top-level items of a menu or the submenu of an item.
class XiMenuIterImp : public XiImp {
    XI_TYPE_OWN(XiMenuIterImp)

public:
    explicit XiMenuIterImp(const XiHandle<XiMenuImp>& menu) : menu_(menu) {}
    explicit XiMenuIterImp(const XiHandle<XiMenuItemImp>& item) : item_(item) {}

    // Position 0; whether there is an item.
    bool First();
    // Position count - 1; false (position 0) when empty.
    bool Last();
    // One on when valid; whether the new position is valid.
    bool Next();
    // False at 0; else one back.
    bool Prev();
    bool IsValid() const { return position_ >= 0 && position_ < GetCount(); }
    int32_t GetCount() const;
    int32_t GetPosition() const noexcept { return position_; }
    // A view on the item at the position; null when not valid.
    XiHandle<XiMenuItemImp> Current();
    bool InsertAfter(const XiMenuItemImp& item);
    // Inserts at the position and moves on, so the iterator stays on the
    // item it was on.
    bool Insert(const XiMenuItemImp& item);
    bool Remove();

private:
    bool InsertAt(const XiMenuItemImp& item, int32_t position);

    int32_t position_ = 0;
    XiHandle<XiMenuImp> menu_;     // the menu walked, or null
    XiHandle<XiMenuItemImp> item_; // the item whose submenu is walked, or null
};
