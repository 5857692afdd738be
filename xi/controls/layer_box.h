#pragma once

#include <cstdint>
#include <vector>

#include "core/object.h"
#include "xi/classes/control.h"
#include "xi/controls/layout_box.h"
#include "xi/controls/self_drawn.h"

// Layout boxes stacked on one rectangle, one shown at a time (the pages of
// folder tabs are its layers). Its own object is never shown; it measures
// as the largest of its layers and gives each the same rectangle. The
// layers belong to the control tree; the stack only points at them.
class XiLayeredBoxesImp : public XiSelfDrawnImp {
    XI_TYPE_KIND(XiLayeredBoxesImp, XiSelfDrawnImp)

public:
    explicit XiLayeredBoxesImp(int32_t id);
    ~XiLayeredBoxesImp() override = default;

    bool IsVisible() const override { return shown_; }
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    // Shortened to the maximum sizes by the alignments, then given to every
    // layer; the stack keeps no rectangle of its own.
    void ArrangeLayout(const XiRect& rect, bool flag) override;
    void ApplyStoredRect() override;
    int32_t FirstTabStop() override;
    int32_t LinkTabOrder(int32_t id) override;
    void ApplyVisibility(bool shown) override;

    // Appends the layer, held by the stack from now on; every layer after
    // the first starts hidden.
    void AddLayer(const XiHandle<XiControlImp>& layer);
    // Hides every layer but the one given.
    void ShowOnlyLayer(const XiControlImp* layer);
    int32_t GetLayerCount() const noexcept { return static_cast<int32_t>(layers_.size()); }
    void GetLayer(XiHandle<XiControlImp>& out, int32_t index) const;

private:
    bool shown_ = true;
    std::vector<XiControlImp*> layers_; // not counted
};
