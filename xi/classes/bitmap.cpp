#include "xi/classes/bitmap.h"

#include "core/defs/resource_reader.h"
#include "xi/classes/xi_calls.h"
#include "xin/app.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/system_services.h"

namespace {

constexpr uint32_t kNoTransparency = 0xFFFFFFFFu;
constexpr int32_t kButtonFaceColor = 2; // XIN system colour

uint32_t KindOf(int32_t placement) {
    return placement >= 0 && placement <= 2 ? static_cast<uint32_t>(placement) : 0u;
}

} // namespace

XiBitmapImp::XiBitmapImp(XI_BITMAP* image) : image_(xi_bitmap_copy(image)) {}

XiBitmapImp::XiBitmapImp(const XiString& fileName, const XiString& directory, int32_t placement)
    : fileName_(fileName), directory_(directory), placement_(placement) {}

XiBitmapImp::~XiBitmapImp() {
    ReleaseImage();
}

void XiBitmapImp::ReleaseImage() noexcept {
    xi_image_release(image_);
    image_ = nullptr;
}

void XiBitmapImp::Load() {
    // Loading again replaces the record; the old one must not stay held.
    ReleaseImage();
    if (fileName_.IsEmpty())
        return;
    image_ = xi_image_create(fileName_.c_str(), directory_.c_str(), KindOf(placement_), map3D_ ? 1 : 0);
    if (!image_)
        return;
    if (hasBackground_)
        image_->back_color = background_;
    else if (map3D_)
        image_->back_color = XinColorSystemGet(kButtonFaceColor);
    if (hasTransparent_)
        image_->transparent_color = transparent_;
    image_->x_offset = offsetX_;
    image_->y_offset = offsetY_;
    image_->center_x = centerH_ ? 1 : 0;
    image_->center_y = centerV_ ? 1 : 0;
}

int32_t XiBitmapImp::GetWidth() const {
    int16_t width = 0, height = 0;
    if (image_ && image_->image)
        xi_image_get_size(image_, &width, &height);
    return width;
}

int32_t XiBitmapImp::GetHeight() const {
    int16_t width = 0, height = 0;
    if (image_ && image_->image)
        xi_image_get_size(image_, &width, &height);
    return height;
}

void XiBitmapImp::SetPlacement(int32_t placement) {
    placement_ = placement;
    if (image_)
        image_->mode = KindOf(placement);
}

void XiBitmapImp::SetBackgroundColor(XiColor color) {
    hasBackground_ = true;
    background_ = color;
    if (image_)
        image_->back_color = color;
}

XiColor XiBitmapImp::GetBackgroundColor() const {
    if (image_)
        return image_->back_color;
    return hasBackground_ ? background_ : XiColor(0u);
}

void XiBitmapImp::SetTransparentColor(XiColor color) {
    hasTransparent_ = true;
    transparent_ = color;
    if (image_)
        image_->transparent_color = color;
}

void XiBitmapImp::SetOffsetX(int16_t x) {
    offsetX_ = x;
    if (image_)
        image_->x_offset = x;
}

void XiBitmapImp::SetOffsetY(int16_t y) {
    offsetY_ = y;
    if (image_)
        image_->y_offset = y;
}

void XiBitmapImp::SetCenterHorizontal(bool flag) {
    centerH_ = flag;
    if (image_)
        image_->center_x = flag ? 1 : 0;
}

void XiBitmapImp::SetCenterVertical(bool flag) {
    centerV_ = flag;
    if (image_)
        image_->center_y = flag ? 1 : 0;
}

// XiResBitmapImp ----------------------------------------------------------

XiResBitmapImp::XiResBitmapImp(XiResourceImp& node, const XiString& directory)
    : XiBitmapImp(XiString(), directory, kXiPlaceOffset) {
    IncRef(); // handles made while reading must not end the object
    expression_.Read(node);
    DecRef();
}

void XiResBitmapImp::Bind(const XiResScope& context) {
    if (!expression_.Bind(context, XiHandle<XiExprParserImp>())) {
        expression_.Set(XiExpr());
        SetFileName(XiString("silly"));
        return;
    }
    if (expression_.Bound.IsSet() && expression_.Bound->IsConstant()) {
        SetFileName(Evaluate(XiExprContext()));
        Load();
    }
}

XiString XiResBitmapImp::Evaluate(const XiExprContext& context) {
    if (expression_.IsEmpty())
        return XiString();
    XiValue value;
    expression_.Evaluate(value, context, false);
    return value.IsSet() ? value.AsString() : XiString();
}

XI_BITMAP* XiResBitmapImp::GetImage(const XiExprContext& context) {
    if (!XiBitmapImp::GetFileName().IsEmpty())
        return XiBitmapImp::GetImage(); // fixed: a literal, or an expression that failed to bind
    XiString name = Evaluate(context);
    if (!name.IsEmpty()) {
        SetFileName(name);
        Load();
        // Empty again, so that the next call follows the expression's value.
        SetFileName(XiString());
    }
    return XiBitmapImp::GetImage();
}

XiString XiResBitmapImp::GetFileName(const XiExprContext& context) {
    const XiString& fixed = XiBitmapImp::GetFileName();
    return fixed.IsEmpty() ? Evaluate(context) : fixed;
}

bool XiResBitmapImp::RefersTo(const XiExprContext& object, const XiExprContext& context) const {
    if (!XiBitmapImp::GetFileName().IsEmpty() || context.IsNull() || expression_.Bound.IsNull())
        return false;
    return context->ExprRefersTo(object, expression_.Bound, XiHandleBase());
}

bool XiImageFileFound(const XiString& file, const XiString& directory) {
    XinImageBaseDirectorySet(directory.c_str());
    char* path = XinImageGet(file.c_str(), 1);
    XinMemoryFree(path);
    return path != nullptr;
}
