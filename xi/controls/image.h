#pragma once

#include <cstdint>

#include "core/blob.h"
#include "core/defs/keyword.h"
#include "core/geometry.h"
#include "core/object.h"
#include "xi/classes/control.h"
#include "xi/controls/self_drawn.h"

namespace plat {
class CBitmap;
}
class XiMenuImp;
class XiResourceImp;

// Commands of the image control's popup menu.
constexpr int32_t kXiImageLoad = 32050;
constexpr int32_t kXiImagePaste = 32051;
constexpr int32_t kXiImageSave = 32052;
constexpr int32_t kXiImageCopy = 32053;
constexpr int32_t kXiImageClear = 32054;

// Keywords of the image definition.
constexpr XiResKeywordId kXiKwPreferredWidth = 1731;
constexpr XiResKeywordId kXiKwPreferredHeight = 1732;
constexpr XiResKeywordId kXiKwMinimumWidth = 1892;
constexpr XiResKeywordId kXiKwMaximumWidth = 1893;
constexpr XiResKeywordId kXiKwMinimumHeight = 1894;
constexpr XiResKeywordId kXiKwMaximumHeight = 1895;
constexpr XiResKeywordId kXiKwKeepAspect = 1897;

// The layout rectangle of a control that keeps the aspect ratio of a
// width x height picture: the rectangle shrunk in one direction to that
// ratio (rounded to nearest) and placed there by the control's alignment
// words (1 at the end, 2 centred, otherwise at the start). Without keep, or
// for a size of 0 in either direction, the rectangle as it is.
XiRect XiFitToAspect(const XiControlImp& control, const XiRect& rect, int32_t width, int32_t height,
                     bool keep);

// True when the blob holds a whole packed device-independent bitmap: a
// 40-byte information header with positive sizes, a known bit count and no
// compression (or bit fields), and its colour table and pixel rows inside
// the blob.
bool XiDibFits(const uint8_t* data, uint32_t size);

// A picture that the user loads, pastes, copies, saves and clears through
// its right-button popup menu, and that the program sets and reads as a
// device-independent bitmap. Drawn at its natural size cut to the
// rectangle (the rest dark grey), or stretched over it. The picture is a
// native bitmap owned by the control: released when replaced and when the
// control goes; a new picture replaces the old only once it exists.
class XiImageImp : public XiSelfDrawnImp {
    XI_TYPE_KIND(XiImageImp, XiSelfDrawnImp)

public:
    XiImageImp(int32_t id, const XiRect& rect);
    XiImageImp();
    ~XiImageImp() override;

    bool IsSelfDrawn() const override { return true; }
    void OnPaint(const XiRect& update) override;
    // The size words come from the definition.
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override { (void)window; }
    void ArrangeLayout(const XiRect& rect, bool flag) override;
    // A right-button release after a press inside opens the popup menu.
    bool OnMouseUp(XiMouseEvent& record) override;
    bool OnMouseDown(XiMouseEvent& record) override;
    // Paints the control over its own rectangle now.
    virtual void Redraw();
    // Asked before a picture of size bytes of pixel data is made from a
    // file (-1 when its size cannot be read) or the clipboard; false makes
    // none. True here.
    virtual bool AcceptImage(int32_t size);

    // A blob that does not hold a whole bitmap gives no picture and is not
    // read past its end; an empty one clears the picture (redrawn when
    // there was one).
    void SetImageFromDib(const XiHandle<XiBlobImp>& blob);
    // A new blob with the picture as a packed DIB; empty without picture.
    void GetImageAsDib(XiHandle<XiBlobImp>& out) const;
    // Fills the rectangle with solid 0x808080 and no outline, clipped to it.
    void PaintEmpty(const XiRect& rect);
    // The popup menu as the pointer finds it now: the entries greyed that
    // have nothing to act on.
    void BuildPopupMenu(XiHandle<XiMenuImp>& out) const;
    // Runs one popup command; a cancelled dialog, a file that cannot be read
    // or written, an empty or refused clipboard changes nothing.
    void RunCommand(int32_t command);
    // Loads the file as the picture (through the image cache, asking
    // AcceptImage); false leaves the picture as it was.
    [[nodiscard]] bool LoadFile(const char* path);

    bool HasImage() const noexcept { return image_ != nullptr; }
    plat::CBitmap* GetImage() const noexcept { return image_; }
    void SetStretch(bool stretch) noexcept { stretch_ = stretch; }
    void SetKeepAspect(bool keep) noexcept { keepAspect_ = keep; }
    bool GetKeepAspect() const noexcept { return keepAspect_; }

private:
    // Releases the old picture and keeps the new (may be null).
    void Replace(plat::CBitmap* image);

    plat::CBitmap* image_ = nullptr; // owned; null without picture
    bool pressed_ = false;           // a right-button press inside, until the next release
    bool keepAspect_ = true;
    bool stretch_ = false;
};

// The image control's definition reader.
class XiResImageImp : public XiImageImp {
    XI_TYPE_KIND(XiResImageImp, XiImageImp)

public:
    XiResImageImp() = default;
    ~XiResImageImp() override = default;
    // One property at the reader's current property; true when taken.
    virtual bool ReadProperty(XiResourceImp& node);
};
