#include "xin/shortcut_bar.h"

#include <algorithm>

namespace {

XinShortcutItem* FindItem(XinShortcutSection* section, uintptr_t data) {
    if (!section)
        return nullptr;
    for (XinShortcutItem& item : section->items) {
        if (item.data == data)
            return &item;
    }
    return nullptr;
}

uint32_t NativeOrder(uint32_t color) {
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

} // namespace

XinShortcutBar* XinShortcutBarCreate(XinWindow* parent, int32_t id, const XiRect& rect) {
    auto* bar = new XinShortcutBar;
    bar->parent = parent;
    bar->id = id;
    bar->rect = rect;
    return bar;
}

void XinShortcutBarDestroy(XinShortcutBar* bar) {
    if (!bar)
        return;
    for (auto it = bar->sections.rbegin(); it != bar->sections.rend(); ++it)
        delete *it;
    delete bar;
}

void XinShortcutBarRectSet(XinShortcutBar* bar, const XiRect& rect) {
    if (bar)
        bar->rect = rect;
}

XinShortcutSection* XinShortcutSectionAdd(XinShortcutBar* bar, int32_t index, const char* label,
                                          int32_t ignored, uint16_t activate, uint16_t drop_allowed) {
    (void)ignored;
    if (!bar)
        return nullptr;
    auto* section = new XinShortcutSection;
    section->owner = bar;
    section->label = label ? label : "";
    section->drop_allowed = drop_allowed != 0;
    const auto count = static_cast<int32_t>(bar->sections.size());
    if (index < 0 || index >= count)
        index = count;
    bar->sections.insert(bar->sections.begin() + index, section);
    if (activate)
        bar->active = index;
    return section;
}

void XinShortcutSectionRemove(XinShortcutBar* bar, int32_t index) {
    if (!bar || index < 0 || index >= static_cast<int32_t>(bar->sections.size()))
        return;
    delete bar->sections[static_cast<size_t>(index)];
    bar->sections.erase(bar->sections.begin() + index);
    if (bar->active >= static_cast<int32_t>(bar->sections.size()))
        bar->active = static_cast<int32_t>(bar->sections.size()) - 1;
}

void XinShortcutSectionLabelSet(XinShortcutSection* section, const char* text) {
    if (!section || !section->owner)
        return;
    auto& sections = section->owner->sections;
    if (std::find(sections.begin(), sections.end(), section) != sections.end())
        section->label = text ? text : "";
}

void XinShortcutSectionViewSet(XinShortcutSection* section, uint16_t flag) {
    if (section)
        section->view_mode = flag != 0;
}

void XinShortcutSectionColorSet(XinShortcutSection* section, uint32_t color) {
    if (section)
        section->text_color = NativeOrder(color);
}

void XinShortcutItemAdd(XinShortcutSection* section, uintptr_t data, const char* label, int32_t index,
                        plat::CBitmap* small_bitmap, plat::CBitmap* large_bitmap, const char* tip) {
    if (!section || !section->owner)
        return;
    XinShortcutBar* bar = section->owner;
    XinShortcutItem item;
    item.data = data;
    item.label = label ? label : "";
    item.tip = tip ? tip : "";
    if (large_bitmap)
        item.image = bar->large_images++;
    if (small_bitmap)
        ++bar->small_images;
    const auto count = static_cast<int32_t>(section->items.size());
    if (index < 0 || index > count)
        index = count;
    section->items.insert(section->items.begin() + index, item);
}

void XinShortcutItemRemove(XinShortcutSection* section, uintptr_t data) {
    if (!section)
        return;
    auto& items = section->items;
    auto it =
        std::find_if(items.begin(), items.end(), [data](const XinShortcutItem& i) { return i.data == data; });
    if (it == items.end())
        return;
    const auto index = static_cast<int32_t>(it - items.begin());
    items.erase(it);
    if (section->current == index)
        section->current = -1;
    else if (section->current > index)
        --section->current;
}

void XinShortcutItemTextSet(XinShortcutSection* section, uintptr_t data, const char* text) {
    if (XinShortcutItem* item = FindItem(section, data))
        item->label = text ? text : "";
}

void XinShortcutItemSelect(XinShortcutSection* section, uintptr_t data) {
    if (!section)
        return;
    section->current = -1;
    for (size_t i = 0; i < section->items.size(); ++i) {
        if (section->items[i].data == data) {
            section->current = static_cast<int32_t>(i);
            return;
        }
    }
}

bool XinShortcutBarIsCurrentItem(const XinShortcutSection* section, uintptr_t data) {
    if (!section || section->current < 0 || section->current >= static_cast<int32_t>(section->items.size()))
        return false;
    return section->items[static_cast<size_t>(section->current)].data == data;
}
