#include "xi/controls/rect_frame.h"

#include <algorithm>
#include <iterator>

#include "core/defs/resource_reader.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/interface.h"
#include "xi/controls/res_interface.h"
#include "xi/lib/access.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/object_setters.h"
#include "xin/app.h"

namespace {

constexpr int32_t kDefaultStyle = 1;

XiRectDef* RectDefOf(const XiControlImp& c) {
    const XiObjDef* def = c.GetDefinition();
    return def && def->type == XIT_RECT ? static_cast<XiRectDef*>(def->type_def) : nullptr;
}

XiRectData* RectDataOf(const XiControlImp& c) {
    const XiObj* obj = c.GetCObject();
    return obj && obj->type == XIT_RECT ? static_cast<XiRectData*>(obj->data) : nullptr;
}

} // namespace

namespace {

XiObjDef* RectDefinition(int32_t id, const XiRect& rect) {
    XiObjDef* def = xi_add_rect_def(nullptr, id, &rect, kXiAttrVisible, XiColor(0), XiColor(0));
    if (def)
        static_cast<XiRectDef*>(def->type_def)->option = kDefaultStyle;
    return def;
}

} // namespace

XiRectangleImp::XiRectangleImp(int32_t id, const XiRect& rect) : XiControlImp(RectDefinition(id, rect)) {}

XiRectangleImp::~XiRectangleImp() = default;

int32_t XiRectangleImp::FrameThickness(int32_t style) noexcept {
    if (style >= 0 && style <= 2)
        return 1;
    if (style == 3 || style == 4)
        return 2;
    return 0;
}

int32_t XiRectangleImp::GetStyle() const {
    if (const XiRectData* d = RectDataOf(*this))
        return static_cast<int32_t>(d->option);
    if (const XiRectDef* d = RectDefOf(*this))
        return static_cast<int32_t>(d->option);
    return kDefaultStyle;
}

void XiRectangleImp::SetStyle(int32_t style) {
    if (IsCreated()) {
        XinError(kXiErrRectStyleCreated, 0, GetId());
        return;
    }
    if (style < 0 || style > 6)
        return;
    if (XiRectDef* d = RectDefOf(*this))
        d->option = static_cast<uint32_t>(style);
}

void XiRectangleImp::SetIcon(const XiHandle<XiBitmapImp>& icon) {
    icon_ = icon;
    XI_BITMAP* image = icon.IsSet() ? icon->GetImage() : nullptr;
    if (IsCreated()) {
        xi_set_icon(GetCObject(), image);
        XiHandle<XiInterfaceImp> itf;
        GetInterface(itf);
        if (itf.IsSet())
            itf->Relayout();
    } else if (XiRectDef* d = RectDefOf(*this)) {
        // The definition tree gives its bitmaps back when it is freed.
        XI_BITMAP* old = d->bitmap;
        d->bitmap = XiBitmapRef(image);
        XiBitmapRelease(old);
    }
}

void XiRectangleImp::SetContent(const XiHandle<XiControlImp>& content) {
    content_ = content;
    if (content_.IsSet())
        content_->SetInLayoutBox(true);
}

void XiRectangleImp::SetPixelRect(const XiRect& rect) {
    if (IsCreated())
        SetRect(rect, true);
    else if (XiRectDef* d = RectDefOf(*this))
        d->pixel_rect = rect;
}

void XiRectangleImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    const int32_t border = 2 * FrameThickness(GetStyle());
    XiLayoutSizes& s = GetLayoutSizes();
    if (!content_.IsSet()) {
        s.preferred_width = s.minimum_width = s.maximum_width = border + 1;
        s.preferred_height = s.minimum_height = s.maximum_height = border + 1;
    } else {
        content_->MeasureLayout(window);
        const XiLayoutSizes& c = content_->GetLayoutSizes();
        const int32_t b = border + 2 * margin_;
        s.preferred_width = c.preferred_width + b;
        s.minimum_width = c.minimum_width + b;
        s.preferred_height = c.preferred_height + b;
        s.minimum_height = c.minimum_height + b;
        s.maximum_width = c.maximum_width ? c.maximum_width + b : 0;
        s.maximum_height = c.maximum_height ? c.maximum_height + b : 0;
    }
    if (icon_.IsSet() && icon_->GetImage()) {
        const int32_t w = icon_->GetWidth() + border;
        const int32_t h = icon_->GetHeight() + border;
        s.preferred_width = std::max(s.preferred_width, w);
        s.minimum_width = std::max(s.minimum_width, w);
        s.preferred_height = std::max(s.preferred_height, h);
        s.minimum_height = std::max(s.minimum_height, h);
        if (s.maximum_width)
            s.maximum_width = std::max(s.maximum_width, w);
        if (s.maximum_height)
            s.maximum_height = std::max(s.maximum_height, h);
    }
}

void XiRectangleImp::ArrangeLayout(const XiRect& rect, bool flag) {
    (void)flag;
    const XiRect stored = XiFitToMaximum(*this, rect);
    SetLayoutRect(stored);
    if (content_.IsSet()) {
        const int32_t inset = margin_ + FrameThickness(GetStyle());
        const XiRect inner{stored.top + inset, stored.left + inset, stored.bottom - inset,
                           stored.right - inset};
        content_->ArrangeLayout(inner, false);
    }
}

void XiRectangleImp::ApplyStoredRect() {
    XiControlImp::ApplyStoredRect();
    if (content_.IsSet())
        content_->ApplyStoredRect();
}

int32_t XiRectangleImp::FirstTabStop() {
    return content_.IsSet() ? content_->FirstTabStop() : -1;
}

int32_t XiRectangleImp::LinkTabOrder(int32_t id) {
    return content_.IsSet() ? content_->LinkTabOrder(id) : id;
}

void XiRectangleImp::ApplyVisibility(bool shown) {
    if (HasAttributes(kXiAttrVisible) == shown)
        return;
    XiControlImp::ApplyVisibility(shown);
    if (content_.IsSet())
        content_->SetShown(shown);
}

namespace {

enum : int32_t {
    kKwStyle = 1551,
    kKwMargin = 1595,
    kKwIcon = 1704,
    kKwHorizontalBox = 1884,
    kKwVerticalBox = 1885,
    kKwContent = 1898,
};

// The frame style of each style keyword, in style order.
constexpr int32_t kStyleKeywords[] = {1558, 1559, 1560, 1683, 1684, 1833, 1748};

} // namespace

XiResRectangleImp::XiResRectangleImp(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& interface)
    : XiRectangleImp(0, XiRect{}) {
    IncRef();
    if (node.ExpectComposite()) {
        while (node.Next())
            if (!ReadRectangleProperty(node, interface))
                node.ReportUnknownProperty();
    }
    DecRef();
}

bool XiResRectangleImp::ReadRectangleProperty(XiResourceImp& node,
                                              const XiHandle<XiResInterfaceImp>& interface) {
    switch (node.GetKeywordId()) {
    case kKwStyle: {
        const int32_t keyword = node.GetKeyword();
        const auto* at = std::find(std::begin(kStyleKeywords), std::end(kStyleKeywords), keyword);
        if (at == std::end(kStyleKeywords))
            node.ReportInvalidValue();
        else
            SetStyle(static_cast<int32_t>(at - std::begin(kStyleKeywords)));
        return true;
    }
    case kKwMargin:
        SetMargin(node.GetInteger());
        return true;
    case kKwIcon: {
        XiHandle<XiBitmapImp> icon;
        ReadBitmapDefinition(node, XiString(), icon, true);
        if (icon.IsSet())
            SetIcon(icon);
        return true;
    }
    case kKwHorizontalBox:
    case kKwVerticalBox:
    case kKwContent: {
        XiHandle<XiControlImp> content;
        if (interface.IsEmpty() || interface->AddControlFromNode(content, node).IsEmpty())
            return false;
        SetContent(content);
        return true;
    }
    default:
        return ReadControlProperty(node, Self());
    }
}
