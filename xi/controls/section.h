#pragma once

#include <cstdint>
#include <vector>

#include "core/object.h"
#include "xi/classes/control.h"
#include "xi/controls/self_drawn.h"

class XiInterfaceImp;
class XiResourceImp;

// A named set of existing controls of an interface that are shown, hidden,
// enabled and disabled together. The members stay where they are in the
// control tree; the section keeps plain pointers to them (the tree holds
// them). Its own self-drawn rectangle is never shown.
class XiSectionImp : public XiSelfDrawnImp {
    XI_TYPE_KIND(XiSectionImp, XiSelfDrawnImp)

public:
    explicit XiSectionImp(int32_t id);
    ~XiSectionImp() override = default;

    bool IsVisible() const override { return shown_; }
    bool IsEnabled() const override { return enabled_; }
    int32_t GetChildCount() const override { return static_cast<int32_t>(members_.size()); }
    void GetChild(XiHandle<XiControlImp>& out, int32_t index) const override;
    // Only the section: its members belong to the parents that hold them.
    void CollectSubtree(XiHandleArray& out) override;
    // Every member, whatever its state before, then the section's flag.
    void SetEnabled(bool on) override;
    // Appends the control to the members (it stays where it is in the tree);
    // a created section hides or shows it at once by its own visibility.
    void AddChild(const XiHandle<XiControlImp>& control) override;
    void ApplyVisibility(bool shown) override;

private:
    bool enabled_ = true;
    bool shown_ = true;
    std::vector<XiControlImp*> members_; // not counted: the control tree holds them
};

// A section built from a definition node: every 1571 names a control of
// the interface by id (an id the interface does not have adds none), then
// the common control properties.
class XiResSectionImp : public XiSectionImp {
    XI_TYPE_KIND(XiResSectionImp, XiSectionImp)

public:
    XiResSectionImp() : XiSectionImp(0) {}
    XiResSectionImp(XiResourceImp& node, XiInterfaceImp& interface);
    ~XiResSectionImp() override = default;
};
