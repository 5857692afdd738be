#include "xi/classes/console_table.h"

#include <utility>
#include <vector>

#include "xi/classes/text_pane.h"

namespace {

struct Console {
    int32_t number;
    XinWindow* window;
};

struct Table {
    std::vector<Console> open; // in the order of opening
    int32_t last = 0;          // the number given last
};

Table& TheTable() {
    static Table table;
    return table;
}

} // namespace

int32_t XiCvConsoleTable::Register(XinWindow* window) {
    if (!window)
        return 0;
    Table& table = TheTable();
    if (table.last == INT32_MAX)
        return 0; // numbers are never given twice
    table.open.push_back({++table.last, window});
    return table.last;
}

XinWindow* XiCvConsoleTable::Find(int32_t number) {
    if (number == 0)
        return nullptr;
    for (const Console& console : TheTable().open)
        if (console.number == number)
            return console.window;
    return nullptr;
}

void XiCvConsoleTable::Remove(int32_t number) {
    std::vector<Console>& open = TheTable().open;
    for (auto it = open.begin(); it != open.end(); ++it)
        if (it->number == number) {
            open.erase(it);
            return;
        }
}

int32_t XiCvConsoleTable::GetCount() {
    return static_cast<int32_t>(TheTable().open.size());
}

void XiCvConsoleTable::CloseAll() {
    std::vector<Console> open = std::move(TheTable().open);
    TheTable().open.clear();
    for (const Console& console : open)
        TextPaneDestroy(console.window);
}
