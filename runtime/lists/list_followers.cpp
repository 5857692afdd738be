// The lists of a window that follow a master list's current record, and
// the registry of the lists of each runtime context behind it.
#include "runtime/lists/list_followers.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"

namespace {

// The lists that registered in a runtime context, so that a master list's
// new current record reaches the detail lists of the same window. Plain
// pointers: a list takes itself out before it goes. GUI thread only.
std::vector<std::pair<XiCvContextImp*, XiCvListImp*>>& ContextLists() {
    static std::vector<std::pair<XiCvContextImp*, XiCvListImp*>> lists;
    return lists;
}

bool SameName(const XiString& a, const XiString& b) {
    return a.Compare(b.c_str(), true) == 0;
}

} // namespace

void XiCvListFollowers::Register(XiCvInterfaceImp* interface) {
    if (!interface || interface->GetContext().IsEmpty() || context_)
        return;
    context_ = interface->GetContext().Get();
    ContextLists().emplace_back(context_, &list_);
    XiCvContextHooks hooks = GetContextHooks();
    if (hooks.refreshListsOfTable != &XiCvListFollowers::RefreshListsOfTable ||
        hooks.refreshWantedLists != &XiCvListFollowers::RefreshWantedLists) {
        hooks.refreshListsOfTable = &XiCvListFollowers::RefreshListsOfTable;
        hooks.refreshWantedLists = &XiCvListFollowers::RefreshWantedLists;
        (void)SetContextHooks(hooks);
    }
}

void XiCvListFollowers::Unregister() {
    if (!context_)
        return;
    auto& lists = ContextLists();
    lists.erase(std::remove(lists.begin(), lists.end(), std::make_pair(context_, &list_)), lists.end());
    context_ = nullptr;
}

void XiCvListFollowers::RefreshListsOfTable(XiCvContextImp& context, const XiString& name) {
    // A list that reads again may make or drop lists: work on a copy.
    std::vector<XiHandle<XiCvListImp>> lists;
    XiHandleArray changes(10);
    for (const auto& [where, list] : ContextLists()) {
        if (where != &context)
            continue;
        lists.emplace_back(list);
        const XiDbRowGroup& group = list->CurrentRow().Group();
        if (group.IsSet() && group->GetAccessRowCount() > 0 &&
            SameName(group->AccessRowAt(0)->GetName(), name))
            changes.Append(XiHandle<XiExprContextImp>(group->GetContext().Get()));
    }
    if (changes.GetCount() == 0)
        return;
    for (const XiHandle<XiCvListImp>& list : lists) {
        const XiDbRowGroup& group = list->CurrentRow().Group();
        const bool master = group.IsSet() && group->GetAccessRowCount() > 0 &&
                            SameName(group->AccessRowAt(0)->GetName(), name);
        if (!master)
            list->RefreshDependents(changes);
    }
}

void XiCvListFollowers::RefreshWantedLists(XiCvContextImp& context) {
    // A list that reloads may make or drop lists: work on held copies.
    std::vector<XiHandle<XiCvListImp>> lists;
    for (const auto& [where, list] : ContextLists())
        if (where == &context && list->reload_.IsPending())
            lists.emplace_back(list);
    const XiHandleArray none(1);
    for (const XiHandle<XiCvListImp>& list : lists)
        list->RefreshDependents(none);
}

void XiCvListFollowers::PropagateCurrentRecord() {
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    const XiDbRowGroup& current = list_.current_.Group();
    if (!interface || interface->GetContext().IsEmpty() || current.IsEmpty() ||
        current->GetAccessRowCount() == 0)
        return;
    const XiString name = current->AccessRowAt(0)->GetName();
    // A list that re-reads may close or rebuild this list's window: held.
    const XiHandle<XiCvContextImp> context = interface->GetContext();
    context->RefreshListsOfTable(name);
    // Windows opened with a copy of this row (a detail window) take the new
    // record too.
    context->RunCopiesOfRow(name);
}
