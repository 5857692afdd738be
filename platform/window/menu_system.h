#pragma once

#include <string>
#include <vector>

#include "platform/window/menu.h"

// Private to the window layer: the items behind a menu handle, for the menu
// bar, tracked popups and the MDI client. GUI thread only.
namespace plat::detail {

struct MenuItem {
    UINT flags = 0;        // MF_* bits as given (MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, ...)
    uintptr_t id = 0;      // the command id; for a popup its handle
    std::string text;      // Windows-1252, '&' before the mnemonic, '\t' before the key text
    HMENU popup = nullptr; // the popup this item holds (owned by the menu), or null
};

struct MenuData {
    HMENU handle = nullptr;
    bool popup = false;
    HWND system_of = nullptr; // the window whose system menu this is, or null
    std::vector<MenuItem> items;
};

MenuData* FindMenu(HMENU menu);
// The item addressed by position or command id (depth first), with the menu
// that holds it and its position there; null when none.
MenuItem* LocateItem(HMENU menu, UINT item, UINT flags, HMENU* holder = nullptr, int* position = nullptr);
// A menu item can be chosen: not a separator, popup, greyed or disabled.
bool IsChoosable(const MenuItem& item);
// The mnemonic of a text (the character after a single '&', lower-cased), or 0.
char MnemonicOf(const std::string& text);
// The text without '&' markers and without the key text after '\t'.
std::string PlainText(const std::string& text);

// The bar of a top-level window (menu_bar.cpp): builds, rebuilds and drops
// the Qt menu bar of the window's surface.
void SyncMenuBar(HWND hwnd);
void DropMenuBar(HWND hwnd);
// Opens the bar popup of hwnd's menu whose mnemonic is ch (0: the first);
// TRUE when one opened.
BOOL OpenMenuBarPopup(HWND hwnd, char ch);
// Height of the menu strip above the client area of a top-level window's
// surface (0 without a menu).
int MenuInset(HWND hwnd);

} // namespace plat::detail
