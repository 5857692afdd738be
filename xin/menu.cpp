#include "xin/menu.h"

#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/cursor.h"
#include "platform/window/window.h"
#include "xin/app.h"
#include "xin/dock_window.h"
#include "xin/main_frame.h"
#include "xin/window_classes.h"

using namespace plat;

XinMainWindowSetupRecord XinMainWindowSetup = {};

namespace {

// One built native menu shared by its record's title.
struct XinMenuCacheEntry {
    std::string title;
    HMENU menu; // owned by the cache while no CMenu holds it
    XiHandle<CXinMenuAcceleratorListImp> accel_list;
};
std::vector<XinMenuCacheEntry>& MenuCache() {
    static std::vector<XinMenuCacheEntry> cache;
    return cache;
}

const XinMenu* g_tracked = nullptr;

struct WindowCommand {
    int32_t tag;
    const char* text;
};
constexpr WindowCommand kWindowCommands[] = {
    {57650, "&Cascade"},       {57651, "Tile &Horizontal"}, {57652, "Tile &Vertical"},
    {57649, "&Arrange Icons"}, {32768, "Close Al&l"},
};

void WindowCommandsAppend(HMENU popup) {
    for (const WindowCommand& c : kWindowCommands)
        AppendMenu(popup, MF_STRING, static_cast<uintptr_t>(c.tag), c.text);
}

template <typename T> T* ArrayGrow(T* array, int32_t count) {
    const uint32_t size = static_cast<uint32_t>(sizeof(T)) * static_cast<uint32_t>(count + 1);
    void* block = array ? XinMemoryRealloc(array, size) : XinMemoryAlloc(size);
    return static_cast<T*>(block);
}

void TextsFree(XinMenuItem* item) {
    if (!item->text)
        return;
    XinMemoryFree(item->text);
    if (item->help_text)
        XinMemoryFree(item->help_text);
    item->text = nullptr;
    item->help_text = nullptr;
}

// The deep parts of one item (texts, accelerators, submenu) copied in place.
void ItemPartsCopy(XinMenuItem* item) {
    if (item->text) {
        item->text = XinStringDup(item->text);
        item->help_text = item->help_text ? XinStringDup(item->help_text) : nullptr;
    } else {
        item->help_text = item->help_text ? XinStringDup(item->help_text) : nullptr;
    }
    if (item->accel_count > 0 && item->accels) {
        const uint32_t size = sizeof(XinAccelerator) * static_cast<uint32_t>(item->accel_count);
        auto* accels = static_cast<XinAccelerator*>(XinMemoryAlloc(size));
        std::memcpy(accels, item->accels, size);
        item->accels = accels;
    } else {
        item->accel_count = 0;
        item->accels = nullptr;
    }
    if (item->child_count > 0 && item->children)
        item->children = XinMenuItemsCopy(item->child_count, item->children);
    else {
        item->child_count = 0;
        item->children = nullptr;
    }
}

void ItemPartsFree(XinMenuItem* item) {
    TextsFree(item);
    if (item->help_text) // a help text without a text is owned too
        XinMemoryFree(item->help_text);
    item->help_text = nullptr;
    if (item->accels)
        XinMemoryFree(item->accels);
    item->accels = nullptr;
    item->accel_count = 0;
    if (item->child_count && item->children) {
        XinMenuItemsFree(item->child_count, item->children);
        XinMemoryFree(item->children);
    }
    item->children = nullptr;
    item->child_count = 0;
}

XinMenuItem* ArrayInsert(XinMenuItem** array, int32_t* count, int32_t position, const XinMenuItem* item) {
    if (!item || position < 0 || position > *count)
        return nullptr;
    XinMenuItem* grown = ArrayGrow(*array, *count);
    if (!grown)
        return nullptr;
    std::memmove(grown + position + 1, grown + position,
                 sizeof(XinMenuItem) * static_cast<size_t>(*count - position));
    grown[position] = *item;
    ItemPartsCopy(&grown[position]);
    *array = grown;
    ++*count;
    return &grown[position];
}

void ArrayRemove(XinMenuItem* array, int32_t* count, int32_t position) {
    std::memmove(array + position, array + position + 1,
                 sizeof(XinMenuItem) * static_cast<size_t>(*count - position - 1));
    --*count;
}

struct KeyMap {
    uint16_t from_low, from_high, to_low;
};
constexpr KeyMap kKeyMap[] = {
    {127, 127, 46},  {301, 301, 38},  {302, 302, 40},  {303, 303, 39}, {304, 304, 37},  {305, 305, 33},
    {306, 306, 34},  {307, 307, 36},  {309, 309, 36},  {308, 308, 35}, {310, 310, 35},  {312, 312, 45},
    {315, 315, 8},   {316, 316, 47},  {317, 317, 27},  {318, 327, 96}, {331, 354, 112}, {372, 372, 106},
    {373, 373, 109}, {374, 374, 107}, {375, 375, 111},
};

bool VirtualKeyOf(uint16_t key, uint16_t* out) {
    for (const KeyMap& m : kKeyMap) {
        if (key >= m.from_low && key <= m.from_high) {
            *out = static_cast<uint16_t>(m.to_low + (key - m.from_low));
            return true;
        }
    }
    return false;
}

// The live checked and enabled state of a command: the window's current
// menu record wins over the item being built.
void LiveState(const XinMenuItem& item, XinWindow* record, uint16_t* checked, uint16_t* enabled) {
    *checked = item.checked;
    *enabled = item.enabled;
    if (!record)
        return;
    XinMenuItem* live = nullptr;
    if (XinWindowMenuItemLocate(record, item.tag, &live, nullptr, nullptr) && live) {
        *checked = live->checked;
        *enabled = live->enabled;
    }
}

void AcceleratorsAdd(const XinMenuItem& item, bool enabled, XiHandle<CXinMenuAcceleratorListImp>* list) {
    for (int32_t i = 0; i < item.accel_count; ++i) {
        const XinAccelerator& a = item.accels[i];
        if (!list->Get())
            *list = XiHandle<CXinMenuAcceleratorListImp>(new CXinMenuAcceleratorListImp);
        uint8_t flags = 0;
        flags |= a.control ? FCONTROL : 0;
        flags |= a.alt ? FALT : 0;
        flags |= a.shift ? FSHIFT : 0;
        flags |= a.virtual_key ? FVIRTKEY : 0;
        auto* entry =
            new CXinMenuAcceleratorImp(static_cast<uint16_t>(item.tag), enabled ? 1 : 0, a.key, flags);
        (*list)->Add(XiHandle<CXinMenuAcceleratorImp>(entry));
    }
}

CChildFrame* DocumentFrameOf(const XinWindow* record) {
    return record ? dynamic_cast<CChildFrame*>(record->native) : nullptr;
}

// The accelerator list and the core that uses it, by kind.
XiHandle<CXinMenuAcceleratorListImp>* AcceleratorListOf(const XinWindow* w) {
    if (w->kind == XinKindMainFrame && XinMainFrameGet())
        return &XinMainFrameGet()->accelerators;
    if (CChildFrame* frame = DocumentFrameOf(w); frame && w->kind == XinKindDocument)
        return &frame->accelerator_list;
    if (CDockDoc* doc = XinDockDocOf(w))
        return &doc->accelerators;
    return nullptr;
}

} // namespace

// Records --------------------------------------------------------------------

char* XinStringDup(const char* text) {
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(XinMemoryAlloc(static_cast<uint32_t>(n)));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

XinMenu* XinMenuCreate(const char* title) {
    auto* menu = static_cast<XinMenu*>(XinMemoryAllocZero(sizeof(XinMenu)));
    if (menu && title && *title)
        menu->title = XinStringDup(title);
    return menu;
}

XinMenu* XinMenuCopy(const XinMenu* menu) {
    if (!menu)
        return nullptr;
    XinMenu* copy = XinMenuCreate(menu->title);
    if (!copy)
        return nullptr;
    if (menu->count > 0) {
        copy->items = XinMenuItemsCopy(menu->count, menu->items);
        copy->count = copy->items ? menu->count : 0;
    }
    return copy;
}

void XinMenuDestroy(XinMenu* menu) {
    if (!menu)
        return;
    if (menu->items) {
        XinMenuItemsFree(menu->count, menu->items);
        XinMemoryFree(menu->items);
    }
    if (menu->title)
        XinMemoryFree(menu->title);
    XinMemoryFree(menu);
}

XinMenuItem* XinMenuItemInsert(XinMenu* menu, int32_t position, const XinMenuItem* item) {
    return menu ? ArrayInsert(&menu->items, &menu->count, position, item) : nullptr;
}

int32_t XinMenuItemRemove(XinMenu* menu, int32_t position) {
    if (!menu || position < 0 || position >= menu->count)
        return 0;
    ArrayRemove(menu->items, &menu->count, position);
    return 1;
}

XinMenuItem* XinMenuItemCreate(const char* text, const char* help_text) {
    auto* item = static_cast<XinMenuItem*>(XinMemoryAllocZero(sizeof(XinMenuItem)));
    if (!item)
        return nullptr;
    item->text = XinStringDup(text);
    item->help_text = XinStringDup(help_text);
    return item;
}

XinMenuItem* XinMenuItemCopy(const XinMenuItem* item) {
    if (!item)
        return nullptr;
    auto* copy = static_cast<XinMenuItem*>(XinMemoryAlloc(sizeof(XinMenuItem)));
    if (!copy)
        return nullptr;
    *copy = *item;
    ItemPartsCopy(copy);
    return copy;
}

void XinMenuItemDestroy(XinMenuItem* item) {
    if (!item)
        return;
    ItemPartsFree(item);
    XinMemoryFree(item);
}

void XinMenuItemTextSet(XinMenuItem* item, const char* text) {
    assert(item);
    char* copy = XinStringDup(text);
    if (item->text)
        XinMemoryFree(item->text);
    item->text = copy;
}

void XinMenuItemHelpSet(XinMenuItem* item, const char* text) {
    assert(item);
    char* copy = XinStringDup(text);
    if (item->help_text)
        XinMemoryFree(item->help_text);
    item->help_text = copy;
}

XinMenuItem* XinMenuItemSubInsert(XinMenuItem* item, int32_t position, const XinMenuItem* sub) {
    return item ? ArrayInsert(&item->children, &item->child_count, position, sub) : nullptr;
}

int32_t XinMenuItemSubRemove(XinMenuItem* item, int32_t position) {
    if (!item || position < 0 || position >= item->child_count)
        return 0;
    ItemPartsFree(&item->children[position]);
    ArrayRemove(item->children, &item->child_count, position);
    if (item->child_count == 0) {
        XinMemoryFree(item->children);
        item->children = nullptr;
    }
    return 1;
}

void XinMenuItemAcceleratorAdd(XinMenuItem* item, uint16_t key, uint16_t control, uint16_t alt,
                               uint16_t shift) {
    assert(item);
    XinAccelerator* grown = ArrayGrow(item->accels, item->accel_count);
    if (!grown)
        return;
    XinAccelerator a = {key, control, alt, shift, 1};
    if (!VirtualKeyOf(key, &a.key)) {
        if (!control && !alt && !shift)
            a.virtual_key = 0;
        else
            a.key = static_cast<uint16_t>(VkKeyScan(static_cast<char>(key)) & 0xFF);
    }
    grown[item->accel_count] = a;
    item->accels = grown;
    ++item->accel_count;
}

XinMenuItem* XinMenuItemsCopy(int32_t count, const XinMenuItem* items) {
    if (count <= 0 || !items)
        return nullptr;
    const uint32_t size = sizeof(XinMenuItem) * static_cast<uint32_t>(count);
    auto* copy = static_cast<XinMenuItem*>(XinMemoryAlloc(size));
    if (!copy)
        return nullptr;
    std::memcpy(copy, items, size);
    for (int32_t i = 0; i < count; ++i)
        ItemPartsCopy(&copy[i]);
    return copy;
}

void XinMenuItemsFree(int32_t count, XinMenuItem* items) {
    if (!items)
        return;
    for (int32_t i = 0; i < count; ++i)
        ItemPartsFree(&items[i]);
}

XinMenuItem* XinMenuItemFind(XinMenuItem* items, int32_t count, int32_t tag) {
    for (int32_t i = 0; items && i < count; ++i) {
        if (items[i].tag == tag)
            return &items[i];
        if (items[i].child_count > 0) {
            if (XinMenuItem* found = XinMenuItemFind(items[i].children, items[i].child_count, tag))
                return found;
        }
    }
    return nullptr;
}

// Native menus ---------------------------------------------------------------

void XinMenuBuild(const XinMenuItem* items, int32_t count, HMENU menu, int32_t* has_window_menu,
                  XinWindow* record, XiHandle<CXinMenuAcceleratorListImp>* accel_list) {
    for (int32_t i = 0; items && i < count; ++i) {
        const XinMenuItem& item = items[i];
        uint16_t checked = 0, enabled = 0;
        LiveState(item, record, &checked, &enabled);
        if (item.child_count == 0 && item.tag != kXinWindowMenuTag) {
            UINT flags = item.separator ? MF_SEPARATOR : MF_STRING;
            intptr_t id = item.tag;
            if (item.checkable && checked)
                flags |= MF_CHECKED;
            if (!enabled) {
                flags |= MF_GRAYED;
                id = -1;
            }
            AppendMenu(menu, flags, static_cast<uintptr_t>(id), item.text);
            if (accel_list)
                AcceleratorsAdd(item, id != -1, accel_list);
            continue;
        }
        HMENU popup = CreatePopupMenu();
        if (!popup)
            return;
        if (item.tag == kXinWindowMenuTag) {
            if (has_window_menu)
                *has_window_menu = 1;
            if (item.child_count == 0)
                WindowCommandsAppend(popup);
        }
        AppendMenu(menu, MF_POPUP | (enabled ? 0 : MF_GRAYED), reinterpret_cast<uintptr_t>(popup), item.text);
        XinMenuBuild(item.children, item.child_count, popup, has_window_menu, record, accel_list);
    }
}

namespace {
CMenu& MainFrameNativeMenu();
} // namespace

int32_t XinMenuSet(const XinMenu* menu_record, CMenu* menu, XiHandle<CXinMenuAcceleratorListImp>* accel_list,
                   int32_t rebuild, XinWindow* record) {
    if (!menu_record || !menu || !accel_list)
        return 0;
    auto& cache = MenuCache();
    // A rebuilt titled menu that the main frame's bar still shows (another
    // window's copy of the same menu is rebuilt) goes only once the bar
    // shows its successor.
    HMENU replaced_on_frame = nullptr;
    if (menu_record->title) {
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (it->title != menu_record->title)
                continue;
            if (!rebuild) {
                if (menu->GetSafeHmenu() != it->menu) {
                    menu->Detach();
                    menu->Attach(it->menu);
                }
                *accel_list = it->accel_list;
                return 1;
            }
            if (menu->GetSafeHmenu() == it->menu)
                menu->Detach();
            XinFrameBase* frame = XinMainFrameGet();
            if (frame && GetMenu(frame->GetSafeHwnd()) == it->menu)
                replaced_on_frame = it->menu;
            else
                DestroyMenu(it->menu);
            cache.erase(it);
            break;
        }
    }
    // A menu that the cache shares is let go of, never destroyed here.
    bool shared = false;
    for (const XinMenuCacheEntry& e : cache)
        shared = shared || e.menu == menu->GetSafeHmenu();
    const HMENU old = menu->Detach();
    if (old && !shared)
        DestroyMenu(old);
    if (!menu->CreateMenu())
        return 0;
    *accel_list = XiHandle<CXinMenuAcceleratorListImp>();
    int32_t has_window_menu = 0;
    XinMenuBuild(menu_record->items, menu_record->count, menu->GetSafeHmenu(), &has_window_menu, record,
                 accel_list);
    if ((XinMainWindowSetup.window_menu || XinMainWindowSetup.sheet_tabs) && !has_window_menu) {
        HMENU popup = CreatePopupMenu();
        if (popup) {
            WindowCommandsAppend(popup);
            AppendMenu(menu->GetSafeHmenu(), MF_POPUP, reinterpret_cast<uintptr_t>(popup), "&Window");
        }
    }
    if (menu_record->title)
        cache.push_back(XinMenuCacheEntry{menu_record->title, menu->GetSafeHmenu(), *accel_list});
    if (replaced_on_frame) {
        XinFrameBase* frame = XinMainFrameGet();
        if (CMenu& own = MainFrameNativeMenu(); own.GetSafeHmenu() == replaced_on_frame)
            own.Detach(); // the cache owns the successor; the frame's next build takes it
        if (frame->m_hMenuDefault == replaced_on_frame)
            frame->m_hMenuDefault = menu->GetSafeHmenu();
        SetMenu(frame->GetSafeHwnd(), menu->GetSafeHmenu());
        DestroyMenu(replaced_on_frame);
    }
    return 1;
}

void XinMenuCacheClear() {
    for (XinMenuCacheEntry& e : MenuCache()) {
        // A frame that still shows the menu owns it through its CMenu.
        bool held = false;
        if (XinFrameBase* frame = XinMainFrameGet())
            held = GetMenu(frame->GetSafeHwnd()) == e.menu;
        if (!held)
            DestroyMenu(e.menu);
    }
    MenuCache().clear();
}

// Lookup ---------------------------------------------------------------------

namespace {
CMenu& MainFrameNativeMenu() {
    static CMenu menu;
    return menu;
}
} // namespace

XinMenu* XinWindowMenuGetRecord(const XinWindow* record) {
    if (!record)
        return nullptr;
    if (record->kind == XinKindMainFrame)
        return MainFrameMenuGet();
    if (record->kind == XinKindDocument) {
        CChildFrame* frame = DocumentFrameOf(record);
        return frame ? frame->menu_description : nullptr;
    }
    if (CDockDoc* doc = XinDockDocOf(record))
        return doc->menu_description;
    return nullptr;
}

CMenu* XinWindowNativeMenuGet(const XinWindow* record) {
    if (!record)
        return nullptr;
    if (record->kind == XinKindMainFrame)
        return XinMainFrameGet() ? &MainFrameNativeMenu() : nullptr;
    if (record->kind == XinKindDocument) {
        CChildFrame* frame = DocumentFrameOf(record);
        return frame ? &frame->menu : nullptr;
    }
    if (CDockDoc* doc = XinDockDocOf(record))
        return &doc->menu;
    return nullptr;
}

int32_t XinWindowMenuOffset(const XinWindow* record) {
    if (!record || record->kind != XinKindDocument || !record->has_system_menu || !record->native)
        return 0;
    if (!IsZoomed(record->native->GetSafeHwnd()))
        return 0;
    CMenu* menu = XinWindowNativeMenuGet(record);
    if (!menu || !menu->GetSafeHmenu())
        return 0;
    return GetSubMenu(menu->GetSafeHmenu(), 0) ? 1 : 0;
}

XinMenuItem* XinWindowMenuItemFind(const XinWindow* record, int32_t tag) {
    if (!record || (record->kind != XinKindMainFrame && record->kind != XinKindDocument &&
                    record->kind != XinKindDockWindow))
        return nullptr;
    XinMenu* menu = XinWindowMenuGetRecord(record);
    return menu ? XinMenuItemFind(menu->items, menu->count, tag) : nullptr;
}

int32_t XinMenuItemLocate(XinMenuItem* items, int32_t count, HMENU menu, int32_t tag, XinMenuItem** out_item,
                          HMENU* out_menu, int32_t* out_position, int32_t offset) {
    if (!menu)
        return 0;
    for (int32_t i = 0; items && i < count; ++i) {
        if (items[i].tag == tag) {
            if (out_menu)
                *out_menu = menu;
            if (out_position)
                *out_position = i;
            if (out_item)
                *out_item = &items[i];
            return 1;
        }
        if (items[i].child_count > 0 &&
            XinMenuItemLocate(items[i].children, items[i].child_count, GetSubMenu(menu, i + offset), tag,
                              out_item, out_menu, out_position, 0))
            return 1;
    }
    return 0;
}

int32_t XinWindowMenuItemLocate(const XinWindow* record, int32_t tag, XinMenuItem** out_item, HMENU* out_menu,
                                int32_t* out_position) {
    XinMenu* menu_record = XinWindowMenuGetRecord(record);
    if (!menu_record)
        return 0;
    CMenu* menu = XinWindowNativeMenuGet(record);
    return XinMenuItemLocate(menu_record->items, menu_record->count, menu ? menu->GetSafeHmenu() : nullptr,
                             tag, out_item, out_menu, out_position, XinWindowMenuOffset(record));
}

// Window calls ---------------------------------------------------------------

void MainFrameMenuApply(const XinMenu* menu) {
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame)
        return;
    XinMenu* copy = menu ? XinMenuCopy(menu) : nullptr;
    XinMenuDestroy(frame->menu);
    frame->menu = copy;
}

void XinMainFrameMenuBarBuild(int32_t rebuild) {
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame || !frame->menu)
        return;
    CMenu& menu = MainFrameNativeMenu();
    const HWND hwnd = frame->GetSafeHwnd();
    if (GetMenu(hwnd) == menu.GetSafeHmenu())
        SetMenu(hwnd, nullptr); // the bar is rebuilt below; keep the window from destroying it
    if (!XinMenuSet(frame->menu, &menu, &frame->accelerators, rebuild, XinWindowMainFrameGet()))
        return;
    frame->m_hMenuDefault = menu.GetSafeHmenu();
    SetMenu(hwnd, menu.GetSafeHmenu());
    if (frame->GetCore())
        frame->GetCore()->XinWCoreAcceleratorsSet(frame->accelerators.Get());
}

XinMenu* XinWindowMenuGet(const XinWindow* w, int32_t tag) {
    XinMenu* menu = XinWindowMenuGetRecord(w);
    if (!menu)
        return nullptr;
    if (tag == 0)
        return XinMenuCopy(menu);
    XinMenuItem* item = XinMenuItemFind(menu->items, menu->count, tag);
    if (!item || item->child_count == 0)
        return nullptr;
    XinMenu* sub = XinMenuCreate(nullptr);
    if (!sub)
        return nullptr;
    sub->items = XinMenuItemsCopy(item->child_count, item->children);
    sub->count = sub->items ? item->child_count : 0;
    return sub;
}

int32_t XinWindowMenuSet(XinWindow* w, const XinMenu* menu, uint16_t rebuild) {
    if (!w)
        return 0;
    if (w->kind == XinKindMainFrame) {
        MainFrameMenuApply(menu);
        XinFrameBase* frame = XinMainFrameGet();
        if (frame && !frame->MDIGetActive())
            MainFrameMenuBarRebuild(rebuild);
        return 1;
    }
    if (CDockDoc* doc = XinDockDocOf(w))
        return doc->MenuSet(menu, rebuild);
    CChildFrame* frame = DocumentFrameOf(w);
    if (w->kind != XinKindDocument || !frame)
        return 0;
    XinMenu* copy = menu ? XinMenuCopy(menu) : nullptr;
    XinMenuDestroy(frame->menu_description);
    frame->menu_description = copy;
    frame->menu_named = copy && copy->title;
    if (!copy)
        return 1;
    const int32_t built = XinMenuSet(copy, &frame->menu, &frame->accelerator_list, rebuild, w);
    frame->m_hMenuShared = frame->menu.GetSafeHmenu();
    if (frame->GetCore())
        frame->GetCore()->XinWCoreAcceleratorsSet(frame->accelerator_list.Get());
    frame->MenuBarRedraw();
    return built;
}

XinMenuItem* XinWindowMenuItemGet(const XinWindow* w, int32_t tag) {
    XinMenuItem* item = XinWindowMenuItemFind(w, tag);
    return item ? XinMenuItemCopy(item) : nullptr;
}

uint16_t XinWindowMenuItemIsChecked(const XinWindow* w, int32_t tag) {
    XinMenuItem* item = XinWindowMenuItemFind(w, tag);
    return item ? item->checked : 0;
}

uint16_t XinWindowMenuItemIsEnabled(const XinWindow* w, int32_t tag) {
    XinMenuItem* item = XinWindowMenuItemFind(w, tag);
    return item ? item->enabled : 0;
}

const char* XinWindowMenuItemTextGet(const XinWindow* w, int32_t tag) {
    XinMenuItem* item = XinWindowMenuItemFind(w, tag);
    return item ? item->text : nullptr;
}

const char* XinWindowMenuItemHelpGet(const XinWindow* w, int32_t tag) {
    XinMenuItem* item = XinWindowMenuItemFind(w, tag);
    return item ? item->help_text : nullptr;
}

void XinWindowMenuItemTextChange(XinWindow* w, int32_t tag, const char* text) {
    XinMenuItem* item = XinWindowMenuItemFind(w, tag);
    if (!item || item->separator)
        return;
    if (item->text && text && std::strcmp(item->text, text) == 0)
        return;
    XinMenuItemTextSet(item, text);
}

void XinWindowMenuItemHelpChange(XinWindow* w, int32_t tag, const char* text) {
    XinMenuItem* item = XinWindowMenuItemFind(w, tag);
    if (!item || item->separator)
        return;
    if (item->help_text && text && std::strcmp(item->help_text, text) == 0)
        return;
    XinMenuItemHelpSet(item, text);
}

void XinWindowMenuItemCheck(XinWindow* w, int32_t tag, uint16_t checked) {
    MainFrameToolbarButtonCheck(static_cast<uint32_t>(tag), checked ? 0 : 1);
    XinMenuItem* item = nullptr;
    if (!XinWindowMenuItemLocate(w, tag, &item, nullptr, nullptr) || !item)
        return;
    if (item->checkable && !item->separator && (item->checked != 0) != (checked != 0))
        item->checked = checked ? 1 : 0;
}

void XinWindowMenuItemEnable(XinWindow* w, int32_t tag, uint16_t enabled) {
    MainFrameToolbarButtonEnable(static_cast<uint32_t>(tag), enabled);
    XinMenuItem* item = nullptr;
    HMENU native = nullptr;
    int32_t position = 0;
    if (!XinWindowMenuItemLocate(w, tag, &item, &native, &position) || !item)
        return;
    if (item->separator || (item->enabled != 0) == (enabled != 0))
        return;
    item->enabled = enabled ? 1 : 0;
    CMenu* menu = XinWindowNativeMenuGet(w);
    XinFrameBase* frame = XinMainFrameGet();
    if (menu && frame && menu->GetSafeHmenu() == GetMenu(frame->GetSafeHwnd())) {
        if (enabled && item->child_count == 0) {
            // A leaf built greyed carries no command id: picking it would send
            // nothing, so it gets its tag back along with its enabled state.
            const UINT checked = item->checkable && item->checked ? MF_CHECKED : 0;
            ModifyMenu(native, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING | checked,
                       static_cast<uintptr_t>(static_cast<intptr_t>(item->tag)), item->text);
        } else {
            EnableMenuItem(native, static_cast<UINT>(position),
                           MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
        }
        DrawMenuBar(frame->GetSafeHwnd());
    }
    XiHandle<CXinMenuAcceleratorListImp>* list = AcceleratorListOf(w);
    if (item->accel_count == 0 || !list || !list->Get())
        return;
    XinAcceleratorEnable(list->Get(), static_cast<uint16_t>(tag), enabled != 0);
    XinWCore* core = w->kind == XinKindMainFrame ? frame->GetCore() : XinWCoreOfWindow(w->native);
    if (core)
        core->XinWCoreAcceleratorsSet(list->Get());
}

int32_t XinWindowPopupMenuTrack(XinWindow* w, const XinMenu* menu, XinPoint point) {
    if (!menu || !w || !w->native)
        return 0;
    static CMenu popup;
    if (HMENU old = popup.Detach())
        DestroyMenu(old);
    if (!popup.CreatePopupMenu())
        return 0;
    XinMenuBuild(menu->items, menu->count, popup.GetSafeHmenu(), nullptr, w, nullptr);
    g_tracked = menu;
    if (XinAppBase* app = XinAppGet())
        app->WaitCursorEnd();
    SetCursor(LoadCursor(nullptr, reinterpret_cast<const char*>(IDC_ARROW)));
    const BOOL chosen =
        TrackPopupMenu(popup.GetSafeHmenu(), TPM_RIGHTBUTTON | TPM_RETURNCMD, point.horizontal,
                       point.vertical, 0, w->native->GetSafeHwnd(), nullptr);
    g_tracked = nullptr;
    popup.DestroyMenu();
    const int32_t command = static_cast<int32_t>(chosen);
    if (command == 0)
        return 0;
    XinWCore* core = nullptr;
    if (w->kind == XinKindMainFrame)
        core = XinMainFrameGet() ? XinMainFrameGet()->GetCore() : nullptr;
    else if (w->kind == 1 || w->kind == 2 || w->kind == 9 || w->kind == 13 || w->kind == 14)
        core = XinWCoreOfWindow(w->native);
    if (core)
        core->XinWCoreOnCommand(static_cast<uint32_t>(command));
    return command;
}

int32_t XinWindowMenuPopup(XinWindow* w, const XinMenu* menu, XinPoint point) {
    if (!w || !w->native)
        return 0;
    POINT p{point.horizontal, point.vertical};
    ClientToScreen(w->native->GetSafeHwnd(), &p);
    return XinWindowPopupMenuTrack(w, menu, XinPoint{p.y, p.x});
}

const XinMenu* XinMenuTrackedGet() {
    return g_tracked;
}
