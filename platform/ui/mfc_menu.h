#pragma once

#include "platform/window/menu.h"

// The framework's menu class over a menu handle. GUI thread only.
namespace plat {

class CWnd;

// A menu object: owns its menu while attached (the destructor destroys it).
class CMenu {
public:
    CMenu() = default;
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();
    // Takes a menu (FALSE when one is attached or the handle is no menu).
    BOOL Attach(HMENU menu);
    // Lets go of the menu without destroying it.
    HMENU Detach();
    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }
    // A wrapper of a menu that it does not own, valid while the menu lives.
    static CMenu* FromHandle(HMENU menu);

    BOOL AppendMenu(UINT flags, uintptr_t id = 0, const char* text = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, uintptr_t id = 0, const char* text = nullptr);
    BOOL ModifyMenu(UINT position, UINT flags, uintptr_t id = 0, const char* text = nullptr);
    BOOL RemoveMenu(UINT position, UINT flags);
    BOOL DeleteMenu(UINT position, UINT flags);
    UINT EnableMenuItem(UINT item, UINT flags);
    UINT CheckMenuItem(UINT item, UINT flags);
    UINT GetMenuState(UINT item, UINT flags) const;
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    CMenu* GetSubMenu(int position) const;
    std::string GetMenuString(UINT item, UINT flags) const;
    BOOL TrackPopupMenu(UINT flags, int x, int y, class CWnd* owner, const RECT* rect = nullptr) const;

    HMENU m_hMenu = nullptr;

private:
    bool m_temporary = false; // made by FromHandle: never destroys the menu
};

} // namespace plat
