#pragma once

#include "db/views/view.h"
#include "runtime/windows/rules.h"

// The empty-list rule of a list: enables its targets (menu items, menu
// groups, controls) while the list's view is empty, or while it holds
// records, and disables them otherwise. The list hands every rule its
// current view and applies the rules once it has been refreshed. A rule
// without view does nothing.
class XiCvChangeEmptyListImp : public XiCvEnableImp {
    XI_TYPE_KIND(XiCvChangeEmptyListImp, XiCvEnableImp)

public:
    // Reads the targets of the composite the reader stands on (3003, 3004,
    // 3035; ids are taken as they stand); any other property is reported.
    XiCvChangeEmptyListImp(XiResourceImp& reader, const XiDbView& view, bool enableWhenEmpty);
    XiCvChangeEmptyListImp(const XiCvChangeEmptyListImp& other) = default;

    void Apply(XiWindowImp& target, const XiCvContext& context) override;
    void Clone(XiHandle<XiCvChangeImp>& out) const override;
    void SetView(const XiDbView& view) { view_ = view; }
    const XiDbView& GetView() const noexcept { return view_; }
    bool EnablesWhenEmpty() const noexcept { return enableWhenEmpty_ != 0; }

private:
    uint8_t enableWhenEmpty_; // 1: enabled while the view is empty
    XiDbView view_;           // may be empty
};
