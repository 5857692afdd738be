#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/object.h"
#include "core/string.h"
#include "script/model/action_expression.h"
#include "xi/lib/bitmap.h"

class XiResourceImp;

// The program's picture: an image file named by a file name and a directory,
// loaded through the image cache into one image record of the object
// library, with how it fills the rectangle it is drawn into (placement,
// offsets, centring), its background colour and its transparent colour.
// Shared through handles by every control that shows a picture.
//
// Every setter stores its value here and, once an image record exists, in
// the record as well, so a picture already on screen changes at its next
// paint without a reload. The bitmap holds one reference on its record.
// GUI thread only.
class XiBitmapImp : public XiImp {
    XI_TYPE_OWN(XiBitmapImp)

public:
    // Placements; any other value is kept but draws as kXiPlaceOffset.
    static constexpr int32_t kXiPlaceOffset = 0; // at the offset or centred, margins filled
    static constexpr int32_t kXiPlaceStretch = 1;
    static constexpr int32_t kXiPlaceTile = 2;

    // No image, empty names, placement 0, all options clear.
    XiBitmapImp() = default;
    // Wraps an existing record (one more reference on it); names empty.
    explicit XiBitmapImp(XI_BITMAP* image);
    // The names and the placement; no image until Load.
    XiBitmapImp(const XiString& fileName, const XiString& directory, int32_t placement);
    ~XiBitmapImp() override;
    XiBitmapImp(const XiBitmapImp&) = delete;
    XiBitmapImp& operator=(const XiBitmapImp&) = delete;

    // Makes the image record from the file and the options. A file that
    // cannot be loaded leaves the bitmap without image. A record the bitmap
    // had before is given back first.
    void Load();
    // The image record, or null.
    virtual XI_BITMAP* GetImage() { return image_; }

    // The native image's size in pixels; 0 without image.
    int32_t GetWidth() const;
    int32_t GetHeight() const;

    int32_t GetPlacement() const noexcept { return placement_; }
    void SetPlacement(int32_t placement);
    void SetBackgroundColor(XiColor color);
    // The record's colour when an image exists; else the stored one when
    // set; else 0.
    XiColor GetBackgroundColor() const;
    void SetTransparentColor(XiColor color);
    void SetOffsetX(int16_t x);
    void SetOffsetY(int16_t y);
    void SetCenterHorizontal(bool flag);
    void SetCenterVertical(bool flag);
    // Load with the 3-D colour mapping, and with the button-face colour as
    // background when none is set.
    void SetMap3DColors(bool flag) noexcept { map3D_ = flag; }
    bool GetMap3DColors() const noexcept { return map3D_; }

    const XiString& GetFileName() const noexcept { return fileName_; }
    const XiString& GetDirectory() const noexcept { return directory_; }

protected:
    void SetFileName(const XiString& name) { fileName_ = name; }
    // Gives the record back; the bitmap is without image afterwards.
    void ReleaseImage() noexcept;

private:
    XI_BITMAP* image_ = nullptr; // one reference held; null without image
    XiString fileName_;
    XiString directory_; // where the image cache looks for the file
    int32_t placement_ = kXiPlaceOffset;
    bool map3D_ = false;
    bool hasBackground_ = false;
    XiColor background_ = 0u;
    bool hasTransparent_ = false;
    XiColor transparent_ = 0u;
    int16_t offsetX_ = 0;
    int16_t offsetY_ = 0;
    bool centerH_ = false;
    bool centerV_ = false;
};

// A picture whose file name is an expression of the project. A literal name
// is loaded once, when the expression is bound; any other expression is
// evaluated afresh at every GetImage, so the picture follows its value.
// An expression that cannot be bound gives no picture for ever: the name
// then reads "silly", a name that the cache does not find.
class XiResBitmapImp : public XiBitmapImp {
    XI_TYPE_KIND(XiResBitmapImp, XiBitmapImp)

public:
    // Reads the file expression from the reader's current property.
    XiResBitmapImp(XiResourceImp& node, const XiString& directory);
    ~XiResBitmapImp() override = default;

    // Binds the expression in the definition-time context; a literal is
    // evaluated and loaded now.
    void Bind(const XiResScope& context);
    // The image record, loaded from the expression's value in the run-time
    // context when the name is not fixed; may be null.
    XI_BITMAP* GetImage(const XiExprContext& context);
    // The record as it stands, without evaluating (what drawing shows).
    using XiBitmapImp::GetImage;
    // The fixed name; when there is none, the expression's value (nothing is
    // loaded).
    XiString GetFileName(const XiExprContext& context);
    XiExpr GetExpression() const {
        return expression_.Bound.IsSet() ? expression_.Bound : expression_.Defined;
    }
    // Whether a change of the object calls for a reload: false while the
    // name is fixed, else whether the bound expression refers to it.
    bool RefersTo(const XiExprContext& object, const XiExprContext& context) const;

private:
    // The expression's text in the context; empty without expression or value.
    XiString Evaluate(const XiExprContext& context);

    ActionExpression expression_; // the file name; empty after a failed Bind
};

// Whether the image cache finds the picture file in the directory (a probe:
// nothing is loaded).
bool XiImageFileFound(const XiString& file, const XiString& directory);
