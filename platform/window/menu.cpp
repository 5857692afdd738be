#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "platform/window/menu_system.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_system.h"

namespace plat {
namespace detail {
namespace {

struct MenuTable {
    std::map<uintptr_t, std::unique_ptr<MenuData>> menus; // by handle value
    uintptr_t next = 0x20000;                             // handles are never reused
    std::map<HWND, HMENU> system_menus;
};

MenuTable& Menus() {
    static MenuTable table; // GUI thread only
    return table;
}

HMENU NewMenu(bool popup) {
    MenuTable& t = Menus();
    auto data = std::make_unique<MenuData>();
    data->handle = reinterpret_cast<HMENU>(t.next++);
    data->popup = popup;
    HMENU h = data->handle;
    t.menus[reinterpret_cast<uintptr_t>(h)] = std::move(data);
    return h;
}

// Whether menu holds target (itself or in one of its popups).
bool Contains(HMENU menu, HMENU target) {
    if (menu == target) {
        return true;
    }
    const MenuData* m = FindMenu(menu);
    if (m == nullptr) {
        return false;
    }
    return std::any_of(m->items.begin(), m->items.end(),
                       [&](const MenuItem& i) { return i.popup && Contains(i.popup, target); });
}

// Builds an item from the flags of the insert calls; false when a popup
// would hold its own menu or is no menu.
bool MakeItem(HMENU menu, UINT flags, uintptr_t id, const char* text, MenuItem* out) {
    out->flags = flags & ~MF_BYPOSITION;
    out->id = id;
    out->popup = nullptr;
    out->text.clear();
    if (flags & MF_POPUP) {
        auto popup = reinterpret_cast<HMENU>(id);
        if (FindMenu(popup) == nullptr || Contains(popup, menu)) {
            return false;
        }
        out->popup = popup;
    }
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text != nullptr) {
        out->text = text;
    }
    return true;
}

UINT StateOf(const MenuItem& item) {
    UINT state = item.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_SEPARATOR | MF_POPUP |
                               MF_MENUBREAK | MF_MENUBARBREAK | MF_BITMAP | MF_OWNERDRAW);
    if (item.popup != nullptr) {
        int count = GetMenuItemCount(item.popup);
        state |= static_cast<UINT>(std::clamp(count, 0, 255)) << 8;
    }
    return state;
}

void AppendSystemItems(HMENU menu) {
    AppendMenu(menu, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(menu, MF_STRING, SC_MOVE, "&Move");
    AppendMenu(menu, MF_STRING, SC_SIZE, "&Size");
    AppendMenu(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
}

} // namespace

MenuData* FindMenu(HMENU menu) {
    auto& m = Menus().menus;
    auto it = m.find(reinterpret_cast<uintptr_t>(menu));
    return it == m.end() ? nullptr : it->second.get();
}

MenuItem* LocateItem(HMENU menu, UINT item, UINT flags, HMENU* holder, int* position) {
    MenuData* m = FindMenu(menu);
    if (m == nullptr) {
        return nullptr;
    }
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) {
            return nullptr;
        }
        if (holder) {
            *holder = menu;
        }
        if (position) {
            *position = static_cast<int>(item);
        }
        return &m->items[item];
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        if (it.popup == nullptr && !(it.flags & MF_SEPARATOR) && static_cast<UINT>(it.id) == item) {
            if (holder) {
                *holder = menu;
            }
            if (position) {
                *position = static_cast<int>(i);
            }
            return &it;
        }
        if (it.popup != nullptr) {
            if (MenuItem* found = LocateItem(it.popup, item, flags, holder, position)) {
                return found;
            }
        }
    }
    return nullptr;
}

bool IsChoosable(const MenuItem& item) {
    return item.popup == nullptr && !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

char MnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') {
            continue;
        }
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

std::string PlainText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

} // namespace detail

using namespace detail;

HMENU CreateMenu() {
    return NewMenu(false);
}

HMENU CreatePopupMenu() {
    return NewMenu(true);
}

BOOL DestroyMenu(HMENU menu) {
    MenuData* m = FindMenu(menu);
    if (m == nullptr) {
        return FALSE;
    }
    std::vector<HMENU> popups;
    for (const MenuItem& i : m->items) {
        if (i.popup != nullptr) {
            popups.push_back(i.popup);
        }
    }
    auto& sys = Menus().system_menus;
    if (m->system_of != nullptr) {
        sys.erase(m->system_of);
    }
    Menus().menus.erase(reinterpret_cast<uintptr_t>(menu));
    for (HMENU p : popups) {
        DestroyMenu(p);
    }
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    return FindMenu(menu) != nullptr ? TRUE : FALSE;
}

BOOL AppendMenu(HMENU menu, UINT flags, uintptr_t id, const char* text) {
    MenuData* m = FindMenu(menu);
    MenuItem item;
    if (m == nullptr || !MakeItem(menu, flags, id, text, &item)) {
        return FALSE;
    }
    m->items.push_back(std::move(item));
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, uintptr_t id, const char* text) {
    MenuData* m = FindMenu(menu);
    MenuItem item;
    if (m == nullptr || !MakeItem(menu, flags, id, text, &item)) {
        return FALSE;
    }
    if (flags & MF_BYPOSITION) {
        size_t at = std::min(static_cast<size_t>(position), m->items.size());
        m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
        return TRUE;
    }
    HMENU holder = nullptr;
    int at = 0;
    if (LocateItem(menu, position, MF_BYCOMMAND, &holder, &at) == nullptr) {
        return FALSE;
    }
    MenuData* h = FindMenu(holder);
    h->items.insert(h->items.begin() + at, std::move(item));
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, uintptr_t id, const char* text) {
    MenuItem* it = LocateItem(menu, position, flags & MF_BYPOSITION);
    MenuItem item;
    if (it == nullptr || !MakeItem(menu, flags, id, text, &item)) {
        return FALSE;
    }
    HMENU old_popup = it->popup;
    *it = std::move(item);
    if (old_popup != nullptr && old_popup != it->popup) {
        DestroyMenu(old_popup);
    }
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    HMENU holder = nullptr;
    int at = 0;
    if (LocateItem(menu, position, flags & MF_BYPOSITION, &holder, &at) == nullptr) {
        return FALSE;
    }
    MenuData* h = FindMenu(holder);
    h->items.erase(h->items.begin() + at);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    MenuItem* it = LocateItem(menu, position, flags & MF_BYPOSITION);
    HMENU popup = it ? it->popup : nullptr;
    if (!RemoveMenu(menu, position, flags)) {
        return FALSE;
    }
    if (popup != nullptr) {
        DestroyMenu(popup);
    }
    return TRUE;
}

int32_t EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItem* it = LocateItem(menu, item, flags & MF_BYPOSITION);
    if (it == nullptr) {
        return -1;
    }
    UINT before = it->flags & (MF_GRAYED | MF_DISABLED);
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return static_cast<int32_t>(before);
}

int32_t CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItem* it = LocateItem(menu, item, flags & MF_BYPOSITION);
    if (it == nullptr) {
        return -1;
    }
    UINT before = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return static_cast<int32_t>(before);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItem* it = LocateItem(menu, item, flags & MF_BYPOSITION);
    return it ? StateOf(*it) : kMenuNoItem;
}

int GetMenuItemCount(HMENU menu) {
    MenuData* m = FindMenu(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    MenuData* m = FindMenu(menu);
    if (m == nullptr || position < 0 || static_cast<size_t>(position) >= m->items.size()) {
        return kMenuNoItem;
    }
    const MenuItem& it = m->items[static_cast<size_t>(position)];
    if (it.popup != nullptr) {
        return kMenuNoItem;
    }
    return (it.flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(it.id);
}

HMENU GetSubMenu(HMENU menu, int position) {
    MenuData* m = FindMenu(menu);
    if (m == nullptr || position < 0 || static_cast<size_t>(position) >= m->items.size()) {
        return nullptr;
    }
    return m->items[static_cast<size_t>(position)].popup;
}

int GetMenuString(HMENU menu, UINT item, char* out, int size, UINT flags) {
    MenuItem* it = LocateItem(menu, item, flags & MF_BYPOSITION);
    if (it == nullptr) {
        if (out != nullptr && size > 0) {
            out[0] = '\0';
        }
        return 0;
    }
    if (out == nullptr || size <= 0) {
        return static_cast<int>(it->text.size());
    }
    size_t n = std::min(it->text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, it->text.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

std::string GetMenuText(HMENU menu, UINT item, UINT flags) {
    MenuItem* it = LocateItem(menu, item, flags & MF_BYPOSITION);
    return it ? it->text : std::string();
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr || !IsTopLevel(*w) || (menu != nullptr && FindMenu(menu) == nullptr)) {
        return FALSE;
    }
    if (w->menu == menu) {
        SyncMenuBar(hwnd);
        return TRUE;
    }
    bool had = w->menu != nullptr;
    w->menu = menu;
    SyncMenuBar(hwnd);
    if (had != (menu != nullptr)) {
        SyncSurfaceGeometry(*w);
        RECT c;
        GetClientRect(hwnd, &c);
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MakePointLParam(c.right, c.bottom));
    }
    return TRUE;
}

HMENU GetMenu(HWND hwnd) {
    WindowData* w = Find(hwnd);
    return w && IsTopLevel(*w) ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr || w->menu == nullptr) {
        return FALSE;
    }
    SyncMenuBar(hwnd);
    return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!IsWindow(hwnd)) {
        return nullptr;
    }
    auto& sys = Menus().system_menus;
    auto it = sys.find(hwnd);
    if (revert) {
        if (it != sys.end()) {
            DestroyMenu(it->second);
        }
        return nullptr;
    }
    if (it != sys.end()) {
        return it->second;
    }
    HMENU menu = CreatePopupMenu();
    FindMenu(menu)->system_of = hwnd;
    AppendSystemItems(menu);
    sys[hwnd] = menu;
    return menu;
}

SHORT VkKeyScan(char ch) {
    auto c = static_cast<unsigned char>(ch);
    if (std::isalpha(c)) {
        return static_cast<SHORT>(std::toupper(c) | (std::isupper(c) ? 0x100 : 0));
    }
    if (std::isdigit(c)) {
        return static_cast<SHORT>(c);
    }
    static const struct {
        char ch;
        SHORT code;
    } kTable[] = {
        {' ', VK_SPACE},
        {'\t', VK_TAB},
        {'\r', VK_RETURN},
        {'\b', VK_BACK},
        {'\x1b', VK_ESCAPE},
        {';', VK_OEM_1},
        {':', 0x100 | VK_OEM_1},
        {'=', VK_OEM_PLUS},
        {'+', 0x100 | VK_OEM_PLUS},
        {',', VK_OEM_COMMA},
        {'<', 0x100 | VK_OEM_COMMA},
        {'-', VK_OEM_MINUS},
        {'_', 0x100 | VK_OEM_MINUS},
        {'.', VK_OEM_PERIOD},
        {'>', 0x100 | VK_OEM_PERIOD},
        {'/', VK_OEM_2},
        {'?', 0x100 | VK_OEM_2},
        {'`', VK_OEM_3},
        {'~', 0x100 | VK_OEM_3},
        {'[', VK_OEM_4},
        {'{', 0x100 | VK_OEM_4},
        {'\\', VK_OEM_5},
        {'|', 0x100 | VK_OEM_5},
        {']', VK_OEM_6},
        {'}', 0x100 | VK_OEM_6},
        {'\'', VK_OEM_7},
        {'"', 0x100 | VK_OEM_7},
        {'!', 0x100 | '1'},
        {'@', 0x100 | '2'},
        {'#', 0x100 | '3'},
        {'$', 0x100 | '4'},
        {'%', 0x100 | '5'},
        {'^', 0x100 | '6'},
        {'&', 0x100 | '7'},
        {'*', 0x100 | '8'},
        {'(', 0x100 | '9'},
        {')', 0x100 | '0'},
    };
    for (const auto& e : kTable) {
        if (e.ch == ch) {
            return e.code;
        }
    }
    return -1;
}

} // namespace plat
