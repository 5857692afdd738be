#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "db/views/view.h"

class XiCvChangeEmptyListImp;
class XiCvContextImp;
class XiWindowImp;

// The empty-list rules of a data-bound list (enable when empty, enable
// when filled): each counts the list's view and enables or disables its
// window's controls by whether the view holds records. They are read with
// the list's definition and live as long as the list. GUI thread only.
class XiCvListViewListeners {
public:
    XiCvListViewListeners() = default;
    XiCvListViewListeners(const XiCvListViewListeners&) = delete;
    XiCvListViewListeners& operator=(const XiCvListViewListeners&) = delete;

    // REQUIRES: rule is set.
    void Add(const XiHandle<XiCvChangeEmptyListImp>& rule);
    int32_t GetCount() const noexcept { return rules_.GetCount(); }
    // REQUIRES: 0 <= index < GetCount().
    XiCvChangeEmptyListImp* At(int32_t index) const;
    // Every rule counts the view from now on.
    void SetView(const XiDbView& view);
    // Every rule applies to the window in the context.
    void Apply(XiWindowImp& window, const XiHandle<XiCvContextImp>& context);

private:
    XiHandleArray rules_{10}; // XiCvChangeEmptyListImp rules, 3179 and 3180
};
