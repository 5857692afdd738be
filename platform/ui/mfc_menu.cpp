/*
 * Wraps menu handles in two kinds of object: owners, which destroy their menu when they go, and
 * temporary wrappers, which are kept in a map by handle and leave the menu alone. An owner gets
 * its handle from CreateMenu, CreatePopupMenu or Attach, which all need an empty object, and gives
 * it up through Detach. FromHandle and GetSubMenu hand out the temporary kind. The item calls pass
 * the held handle on to the plain menu functions.
 */
#include "platform/ui/mfc_menu.h"

#include <map>
#include <memory>
#include <utility>

#include "platform/ui/mfc_wnd.h"

namespace plat {

namespace {

std::map<HMENU, std::unique_ptr<CMenu>>& TemporaryMenus() {
    static std::map<HMENU, std::unique_ptr<CMenu>> map; // GUI thread only
    return map;
}

} // namespace

CMenu::~CMenu() {
    if (!m_temporary && m_hMenu != nullptr) {
        ::plat::DestroyMenu(m_hMenu);
    }
}

BOOL CMenu::CreateMenu() {
    // The left test runs first, so an object that already holds a menu keeps it and answers FALSE
    // instead of losing the handle.
    return m_hMenu == nullptr && (m_hMenu = ::plat::CreateMenu()) != nullptr ? TRUE : FALSE;
}

BOOL CMenu::CreatePopupMenu() {
    return m_hMenu == nullptr && (m_hMenu = ::plat::CreatePopupMenu()) != nullptr ? TRUE : FALSE;
}

BOOL CMenu::DestroyMenu() {
    // Detaching first leaves the object empty, so the destructor cannot destroy the same menu
    // again.
    HMENU h = Detach();
    return h != nullptr ? ::plat::DestroyMenu(h) : FALSE;
}

BOOL CMenu::Attach(HMENU menu) {
    if (m_hMenu != nullptr || !IsMenu(menu)) {
        return FALSE;
    }
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach() {
    return std::exchange(m_hMenu, nullptr);
}

// The map keeps ownership, so callers must not delete the result. Asking twice for a living menu
// gives the same wrapper.
CMenu* CMenu::FromHandle(HMENU menu) {
    if (!IsMenu(menu)) {
        return nullptr;
    }
    auto& map = TemporaryMenus();
    // Wrappers of menus that are gone are dropped on the way.
    for (auto it = map.begin(); it != map.end();) {
        // erase answers the iterator after the removed entry, so the walk goes on without touching
        // a dead one.
        it = IsMenu(it->first) ? std::next(it) : map.erase(it);
    }
    auto& slot = map[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = menu;
        slot->m_temporary = true;
    }
    return slot.get();
}

BOOL CMenu::AppendMenu(UINT flags, uintptr_t id, const char* text) {
    return ::plat::AppendMenu(m_hMenu, flags, id, text);
}
BOOL CMenu::InsertMenu(UINT position, UINT flags, uintptr_t id, const char* text) {
    return ::plat::InsertMenu(m_hMenu, position, flags, id, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, uintptr_t id, const char* text) {
    return ::plat::ModifyMenu(m_hMenu, position, flags, id, text);
}
BOOL CMenu::RemoveMenu(UINT position, UINT flags) {
    return ::plat::RemoveMenu(m_hMenu, position, flags);
}
BOOL CMenu::DeleteMenu(UINT position, UINT flags) {
    return ::plat::DeleteMenu(m_hMenu, position, flags);
}
UINT CMenu::EnableMenuItem(UINT item, UINT flags) {
    return static_cast<UINT>(::plat::EnableMenuItem(m_hMenu, item, flags));
}
UINT CMenu::CheckMenuItem(UINT item, UINT flags) {
    return static_cast<UINT>(::plat::CheckMenuItem(m_hMenu, item, flags));
}
UINT CMenu::GetMenuState(UINT item, UINT flags) const {
    return ::plat::GetMenuState(m_hMenu, item, flags);
}
int CMenu::GetMenuItemCount() const {
    return ::plat::GetMenuItemCount(m_hMenu);
}
UINT CMenu::GetMenuItemID(int position) const {
    return ::plat::GetMenuItemID(m_hMenu, position);
}
CMenu* CMenu::GetSubMenu(int position) const {
    return FromHandle(::plat::GetSubMenu(m_hMenu, position));
}
std::string CMenu::GetMenuString(UINT item, UINT flags) const {
    return GetMenuText(m_hMenu, item, flags);
}
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect) const {
    return ::plat::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

} // namespace plat
