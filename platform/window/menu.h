#pragma once

#include <string>

#include "platform/window/win_constants.h"
#include "platform/window/win_types.h"

// Menus: menu bars and popup menus as lists of items (command items,
// separators, popups), the menu bar of a top-level window, and popup menus
// tracked at a point.
//
// A menu is a handle to a list of items. A popup appended to a menu is
// owned by it: DestroyMenu destroys the popups of a menu with it. An item
// is addressed by its command id (MF_BYCOMMAND, searched depth first, the
// popups included) or by its position (MF_BYPOSITION). A greyed or disabled
// item cannot be chosen. GUI thread only.
//
// The menu bar of a top-level window takes SM_CYMENU from the top of its
// client area. While a bar popup opens, the window gets WM_INITMENU (the bar)
// and WM_INITMENUPOPUP (the popup, its position), and may still change the
// popup's items; hovering an item sends WM_MENUSELECT; choosing it posts
// WM_COMMAND (WM_SYSCOMMAND for an item of a system menu). Alt+mnemonic opens
// the bar popup whose text has that mnemonic (through WM_SYSCHAR and
// SC_KEYMENU, which DefWindowProc handles).
namespace plat {

// Item flags (AppendMenu, InsertMenu, ModifyMenu, GetMenuState).
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_SYSMENU = 0x2000;
constexpr UINT MF_MOUSESELECT = 0x8000;

// TrackPopupMenu flags.
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

// Menu messages.
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;

// An item's answer of GetMenuItemID for a popup, and of the state calls for
// an item that does not exist.
constexpr UINT kMenuNoItem = 0xFFFFFFFF;

HMENU CreateMenu();      // an empty menu bar
HMENU CreatePopupMenu(); // an empty popup menu
// Destroys the menu and the popups it holds. FALSE for a handle that is not
// a menu.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// Appends an item: with MF_POPUP, id is the popup's handle (then owned by
// menu); with MF_SEPARATOR, id and text are ignored. FALSE when menu is not
// a menu or a popup would hold itself.
BOOL AppendMenu(HMENU menu, UINT flags, uintptr_t id, const char* text);
// Inserts before the item at position (MF_BYPOSITION; past the end appends)
// or before the item with that command id.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, uintptr_t id, const char* text);
// Replaces an item's flags, id and text; a popup it held is destroyed when
// the new item is not that popup.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, uintptr_t id, const char* text);
// Removes an item; its popup is not destroyed (RemoveMenu) or is
// (DeleteMenu).
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// The previous state (MF_GRAYED | MF_DISABLED bits, or MF_CHECKED), or
// kMenuNoItem (as -1) when there is no such item.
int32_t EnableMenuItem(HMENU menu, UINT item, UINT flags);
int32_t CheckMenuItem(HMENU menu, UINT item, UINT flags);
// The item's flags; for a popup MF_POPUP with its item count in bits 8 to
// 15. kMenuNoItem when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// The number of items; -1 for a handle that is not a menu.
int GetMenuItemCount(HMENU menu);
// The command id at a position: 0 for a separator, kMenuNoItem for a popup
// or a position outside the menu.
UINT GetMenuItemID(HMENU menu, int position);
// The popup at a position, or null.
HMENU GetSubMenu(HMENU menu, int position);
// The item's text (copied into out, at most size - 1 characters); the
// length. With a null out, the length only.
int GetMenuString(HMENU menu, UINT item, char* out, int size, UINT flags);
std::string GetMenuText(HMENU menu, UINT item, UINT flags);

// The menu bar of a top-level window. SetMenu takes the menu as the
// window's bar (the caller still owns it; a window's bar is destroyed with
// the window) and shows it; null removes the bar. Both change the client
// area by SM_CYMENU, with WM_SIZE.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
// Shows the bar's current items (after changes to the menu).
BOOL DrawMenuBar(HWND hwnd);
// The screen rectangle of a bar item of hwnd's menu (menu must be it).
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, RECT* out);

// The window's system menu (restore, move, size, minimize, maximize, close;
// its items post WM_SYSCOMMAND to the window). revert TRUE rebuilds it and
// answers null.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// Shows a popup menu at a screen point for the owner window and runs it
// until an item is chosen or the menu is closed; messages of this thread
// keep being dispatched meanwhile. The owner gets WM_INITMENUPOPUP first.
// With TPM_RETURNCMD the chosen command id is answered (0 for none) and
// nothing is posted; without it, WM_COMMAND with the id is posted to the
// owner and the answer is non-zero when an item was chosen. In test mode
// the test answerer chooses (see test_answerer.h); without one nothing is
// chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// The key of a character on the US layout: the virtual key in the low
// byte, the shift state in the high byte (1 Shift); -1 for none.
SHORT VkKeyScan(char ch);

} // namespace plat
