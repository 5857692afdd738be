/*
 * Keeps the rules in the order they were added and hands a view or a window to them one by one in
 * that order. Add and At assert their preconditions, so a build with NDEBUG runs without these
 * checks.
 */
#include "runtime/lists/list_view_listeners.h"

#include <cassert>

#include "runtime/app/context.h"
#include "runtime/lists/change_empty_list.h"
#include "xi/classes/window.h"

void XiCvListViewListeners::Add(const XiHandle<XiCvChangeEmptyListImp>& rule) {
    assert(rule.IsSet());
    rules_.Append(rule);
}

XiCvChangeEmptyListImp* XiCvListViewListeners::At(int32_t index) const {
    assert(index >= 0 && index < rules_.GetCount());
    return rules_.AtAs<XiCvChangeEmptyListImp>(index);
}

void XiCvListViewListeners::SetView(const XiDbView& view) {
    for (int32_t i = 0; i < rules_.GetCount(); ++i)
        At(i)->SetView(view);
}

void XiCvListViewListeners::Apply(XiWindowImp& window, const XiHandle<XiCvContextImp>& context) {
    for (int32_t i = 0; i < rules_.GetCount(); ++i)
        At(i)->Apply(window, context);
}
