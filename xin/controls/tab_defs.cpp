#include "xin/controls/tab_defs.h"

#include <cassert>
#include <cstring>

#include "xin/app.h"
#include "xin/image.h"
#include "xin/menu.h"

namespace {

void TextReplace(char** field, const char* text) {
    char* copy = XinStringDup(text);
    if (*field)
        XinMemoryFree(*field);
    *field = copy;
}

void TabFree(XinTabDef* tab) {
    if (!tab)
        return;
    if (tab->image)
        XinImageRelease(tab->image);
    XinMemoryFree(tab->text);
    XinMemoryFree(tab->tooltip);
    XinMemoryFree(tab->help_text);
    XinMemoryFree(tab);
}

} // namespace

XinTabControlDef* XinTabControlDefCreate(int32_t id, const XiRect& rect, uint16_t multi_line,
                                         uint32_t position) {
    if (id < -1)
        return nullptr;
    auto* def = static_cast<XinTabControlDef*>(XinMemoryAllocZero(sizeof(XinTabControlDef)));
    if (!def)
        return nullptr;
    def->id = id;
    def->rect = rect;
    def->multi_line = multi_line;
    def->position = position;
    return def;
}

XinTabDef* XinTabDefAdd(XinTabControlDef* def) {
    if (!def)
        return nullptr;
    auto* tab = static_cast<XinTabDef*>(XinMemoryAllocZero(sizeof(XinTabDef)));
    if (!tab)
        return nullptr;
    const uint32_t size =
        static_cast<uint32_t>(sizeof(XinTabDef*)) * static_cast<uint32_t>(def->tab_count + 1);
    void* grown = def->tabs ? XinMemoryRealloc(def->tabs, size) : XinMemoryAlloc(size);
    if (!grown) {
        XinMemoryFree(tab);
        return nullptr;
    }
    def->tabs = static_cast<XinTabDef**>(grown);
    tab->shown = 1;
    tab->enabled = 1;
    def->tabs[def->tab_count++] = tab;
    return tab;
}

XinTabDef* XinTabDefGet(const XinTabControlDef* def, int32_t index) {
    if (!def || index < 0 || index >= def->tab_count)
        return nullptr;
    assert(def->tabs); // a definition with tabs holds their array
    return def->tabs[index];
}

int32_t XinTabDefIdGet(const XinTabDef* tab) {
    return tab ? tab->tab_id : -1;
}

void XinTabDefIdSet(XinTabDef* tab, int32_t id) {
    if (tab)
        tab->tab_id = id;
}

void XinTabDefTextSet(XinTabDef* tab, const char* text) {
    if (tab)
        TextReplace(&tab->text, text);
}

void XinTabDefTooltipSet(XinTabDef* tab, const char* text) {
    if (tab)
        TextReplace(&tab->tooltip, text);
}

void XinTabDefHelpSet(XinTabDef* tab, const char* text) {
    if (tab)
        TextReplace(&tab->help_text, text);
}

void XinTabDefImageSet(XinTabDef* tab, const char* name, const char* dir) {
    if (!tab || !name)
        return;
    if (tab->image)
        XinImageRelease(tab->image);
    tab->image = XinImageLoad(name, dir, 0, 1, 0);
}

void XinTabDefEnabledSet(XinTabDef* tab, uint16_t enabled) {
    if (tab)
        tab->enabled = enabled;
}

void XinTabEnabledSet(void* window, XinTabControlDef* def, int32_t tab_id, uint16_t enabled) {
    (void)window;
    for (int32_t i = 0; def && i < def->tab_count; ++i) {
        if (def->tabs[i] && def->tabs[i]->tab_id == tab_id) {
            def->tabs[i]->enabled = enabled;
            return;
        }
    }
}

void XinTabControlDefFree(XinTabControlDef* def) {
    if (!def)
        return;
    XinTabControlDefClear(def);
    XinMemoryFree(def);
}

uint16_t XinTabDefEnabledAt(const XinTabControlDef* def, int32_t index) {
    const XinTabDef* tab = XinTabDefGet(def, index);
    return tab ? tab->enabled : 1;
}

const char* XinTabDefTooltipAt(const XinTabControlDef* def, int32_t index) {
    const XinTabDef* tab = XinTabDefGet(def, index);
    return tab ? tab->tooltip : nullptr;
}

const char* XinTabDefHelpAt(const XinTabControlDef* def, int32_t index) {
    const XinTabDef* tab = XinTabDefGet(def, index);
    return tab ? tab->help_text : nullptr;
}

void XinTabControlDefClear(XinTabControlDef* def) {
    if (!def)
        return;
    for (int32_t i = def->tab_count - 1; i >= 0; --i)
        TabFree(def->tabs[i]);
    XinMemoryFree(def->tabs);
    def->tabs = nullptr;
    def->tab_count = 0;
}

bool XinTabControlDefRemove(XinTabControlDef* def, int32_t tab_id) {
    for (int32_t i = 0; def && i < def->tab_count; ++i) {
        if (!def->tabs[i] || def->tabs[i]->tab_id != tab_id)
            continue;
        TabFree(def->tabs[i]);
        std::memmove(def->tabs + i, def->tabs + i + 1,
                     sizeof(XinTabDef*) * static_cast<size_t>(def->tab_count - i - 1));
        --def->tab_count;
        assert(def->tab_count >= 0);
        return true;
    }
    return false;
}
