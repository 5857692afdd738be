/*
 * Stacks several controls on one rectangle and lets one of them show at a time. Measuring takes
 * the largest sizes over the layers, arranging hands them all the same rectangle, and tab order
 * and visibility are passed on to them. A box added as a layer learns of its stack, and when it is
 * shown it calls back into ShowOnlyLayer to hide the others.
 */
#include "xi/controls/layer_box.h"

#include <algorithm>

XiLayeredBoxesImp::XiLayeredBoxesImp(int32_t id) : XiSelfDrawnImp(id, XiRect{}) {
    // Only the layers are ever shown, never the stack's own object.
    XiControlImp::ApplyVisibility(false);
}

void XiLayeredBoxesImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    XiLayoutSizes& s = GetLayoutSizes();
    s = XiLayoutSizes{};
    bool widthOpen = false, heightOpen = false;
    for (XiControlImp* layer : layers_) {
        layer->MeasureLayout(window);
        // Boxes count even while hidden, so the stack is large enough for each page and does not
        // change size when another one is shown. Other controls count only when shown or when they
        // reserve their space.
        if (!layer->IsKindOf(XiBoxImp::StaticTypeId()) && !layer->IsShownItself() && !layer->HasLayoutReserve())
            continue;
        const XiLayoutSizes& l = layer->GetLayoutSizes();
        s.preferred_width = std::max(s.preferred_width, l.preferred_width);
        s.minimum_width = std::max(s.minimum_width, l.minimum_width);
        s.maximum_width = std::max(s.maximum_width, l.maximum_width);
        s.preferred_height = std::max(s.preferred_height, l.preferred_height);
        s.minimum_height = std::max(s.minimum_height, l.minimum_height);
        s.maximum_height = std::max(s.maximum_height, l.maximum_height);
        // A maximum of 0 means no limit, which std::max would lose: layers with 0 and 300 must
        // give 0, not 300.
        widthOpen = widthOpen || l.maximum_width == 0;
        heightOpen = heightOpen || l.maximum_height == 0;
    }
    if (widthOpen)
        s.maximum_width = 0;
    if (heightOpen)
        s.maximum_height = 0;
}

void XiLayeredBoxesImp::ArrangeLayout(const XiRect& rect, bool flag) {
    (void)flag;
    const XiRect r = XiFitToMaximum(*this, rect);
    for (XiControlImp* layer : layers_)
        layer->ArrangeLayout(r, false);
}

void XiLayeredBoxesImp::ApplyStoredRect() {
    for (XiControlImp* layer : layers_)
        layer->ApplyStoredRect();
}

int32_t XiLayeredBoxesImp::FirstTabStop() {
    for (XiControlImp* layer : layers_) {
        const int32_t id = layer->FirstTabStop();
        if (id != -1)
            return id;
    }
    return -1;
}

int32_t XiLayeredBoxesImp::LinkTabOrder(int32_t id) {
    // Walks backwards, because each layer takes the id that follows it and returns the one its
    // predecessor needs.
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
        id = (*it)->LinkTabOrder(id);
    return id;
}

void XiLayeredBoxesImp::ApplyVisibility(bool shown) {
    if (shown == shown_)
        return;
    for (XiControlImp* layer : layers_)
        layer->SetContainerShown(shown);
    shown_ = shown;
}

void XiLayeredBoxesImp::AddLayer(const XiHandle<XiControlImp>& layer) {
    if (layer.IsNull())
        return;
    layers_.push_back(layer.Get());
    layer->SetInLayoutBox(true);
    // Set before the layer can be shown, since XiBoxImp::ApplyVisibility uses this link to hide
    // the other layers.
    if (layer->IsKindOf(XiBoxImp::StaticTypeId()))
        static_cast<XiBoxImp&>(*layer).SetLayeredGroup(this);
    if (layers_.size() > 1)
        layer->SetShown(false);
}

void XiLayeredBoxesImp::ShowOnlyLayer(const XiControlImp* layer) {
    for (XiControlImp* other : layers_) {
        if (other != layer)
            other->SetShown(false);
    }
}

void XiLayeredBoxesImp::GetLayer(XiHandle<XiControlImp>& out, int32_t index) const {
    if (index >= 0 && index < GetLayerCount())
        out.FromPointer(layers_[static_cast<size_t>(index)]);
    else
        out.Reset();
}
