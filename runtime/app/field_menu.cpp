// The menu of fields and variables a context offers the report editors:
// an item per access row (its fields beneath it) and per listable variable,
// long lists split into "More Fields" and "More Variables" submenus.

#include <vector>

#include "core/values/variable.h"
#include "db/core/access_row.h"
#include "db/core/field.h"
#include "db/core/table.h"
#include "runtime/app/context.h"
#include "xi/classes/menu.h"

namespace {

constexpr int32_t kAtEnd = -1;
constexpr int32_t kAtStart = 0;

using MenuItem = XiHandle<XiMenuItemImp>;

// Every item takes the counter's value as its command id, which then advances.
MenuItem NewItem(const XiString& text, const XiString& help, int32_t& commandId) {
    return XiMake<XiMenuItemImp>(text, help, commandId++, true, false, false);
}

// A menu that fills up is continued in an overflow item; the chain is
// linked at the end, deepest first, because inserting copies the item.
struct OverflowChain {
    MenuItem current;
    int32_t count = 0;
    std::vector<MenuItem> filled; // the menus before current, in order

    explicit OverflowChain(const MenuItem& first) : current(first) {}
    void Counted(int32_t maximum, const char* overflowText, int32_t& commandId) {
        ++count;
        Overflow(maximum, overflowText, commandId);
    }
    // When the count reaches maximum - 1 the menu continues in a new item.
    void Overflow(int32_t maximum, const char* overflowText, int32_t& commandId) {
        if (count != maximum - 1)
            return;
        filled.push_back(current);
        current = NewItem(XiString(overflowText), XiString(), commandId);
        count = 0;
    }
    void Link() {
        for (size_t i = filled.size(); i-- > 0;)
            (void)filled[i]->InsertItem(i + 1 < filled.size() ? *filled[i + 1] : *current, kAtStart);
    }
};

} // namespace

bool XiCvContextImp::BuildFieldVariableMenu(const XiHandle<XiMenuItemImp>& root, int32_t& commandId,
                                            int32_t maximum) {
    bool added = false;
    OverflowChain top(root);
    for (int32_t s = 0; s < RowScopes().GetCount(); ++s) {
        const XiDbRowGroup& group = RowScopes().At(s)->rowGroup;
        for (int32_t r = 0; r < group->GetAccessRowCount(); ++r) {
            const XiDbAccessRowImp& row = *group->AccessRowAt(r);
            OverflowChain fields(NewItem(row.GetName(), XiString(), commandId));
            const MenuItem rowItem = fields.current;
            const XiDbTableImp* table = row.GetTable();
            for (int32_t f = 0; table && f < table->GetFieldCount(); ++f) {
                const XiString& name = table->FieldAt(f)->GetName();
                const MenuItem item = NewItem(name, row.GetName() + XiString(".") + name, commandId);
                (void)fields.current->InsertItem(*item, kAtEnd);
                fields.Counted(maximum, "More Fields", commandId);
            }
            fields.Link();
            (void)top.current->InsertItem(*rowItem, kAtEnd);
            added = true;
            top.Counted(maximum, "More Variables", commandId);
        }
    }
    for (int32_t v = 0; v < GetVariableCount(); ++v) {
        if (!AddVariableItem(*VariablePointerAt(v), top.current, commandId, top.count, maximum))
            continue;
        added = true;
        top.Overflow(maximum, "More Variables", commandId);
    }
    top.Link();
    return added;
}

bool XiCvContextImp::AddVariableItem(const XiVariableImp& variable, const XiHandle<XiMenuItemImp>& menu,
                                     int32_t& commandId, int32_t& count, int32_t maximum) {
    (void)maximum;
    const XiHandle<XiValueTypeImp> type = variable.GetValueType();
    const int32_t code = type.IsSet() ? type->GetTypeCode() : kXiTypeUnknown;
    if (code == kXiTypeArray || code == kXiTypeObject || code == kXiTypeUnknown)
        return false;
    const MenuItem item = NewItem(variable.GetName(), variable.GetName(), commandId);
    (void)menu->InsertItem(*item, kAtEnd);
    ++count;
    return true;
}
