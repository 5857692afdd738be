#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "runtime/controls/bound_control.h"
#include "xi/controls/image.h"

class XiCvInterfaceImp;

constexpr XiResKeywordId kXiTypeImage = 3940;
// Properties of an image.
constexpr XiResKeywordId kXiKwImageDrawing = 3029;
constexpr XiResKeywordId kXiKwImageAcceptClause = 3110;
constexpr XiResKeywordId kXiKwImageSizeVariable = 3023;
// Messages of an image.
constexpr int32_t kXiMsgPictureNotBinary = 3263; // the picture variable holds no binary data

// The image control bound to a variable or field of binary data (3495):
// the picture is read from the value at every refresh and when the value
// changes, and written back into it as a device-independent bitmap when the
// user loads, pastes or clears it (a cleared picture writes null). An
// acceptance clause (3110: 3023 a variable that receives the new picture's
// size, 3294 actions that must answer true) may refuse a new picture. A
// variable that turns out not to hold binary data is reported once (3263)
// and dropped: the control then stays a plain picture control. Inside a
// box an image needs its pixel sizes; a missing one is reported (626) and
// taken as 100.
class XiCvImageImp : public XiResImageImp {
    XI_TYPE_KIND(XiCvImageImp, XiResImageImp)

public:
    XiCvImageImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvImageImp() override = default;

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    bool ReadProperty(XiResourceImp& node) override;
    void SetEnabled(bool on) override;
    void Enable(bool on) { SetEnabled(on); }
    void UpdateBinding() override;
    void UpdateEditability() { UpdateBinding(); }
    // After a change by the user: the picture goes into the variable, then
    // the control is drawn again.
    void Redraw() override;
    void StorePicture() { Redraw(); }
    // Before a new picture is taken: the acceptance clause's answer.
    bool AcceptImage(int32_t size) override;

    void BindNames(const XiHandle<XiResVariableContextImp>& context);
    void Refresh() override;
    void ObjectChanged(const XiHandleArray& changes);
    // The picture from the blob; none for an empty or missing blob.
    void LoadPicture(const XiHandle<XiBlobImp>& blob);

    bool HasPictureVariable() const { return !picture_.IsEmpty(); }
    int32_t GetPixelWidth() const noexcept { return pixelWidth_; }
    int32_t GetPixelHeight() const noexcept { return pixelHeight_; }

private:
    void ReadAcceptClause(XiResourceImp& node);
    // The picture variable's value when it holds binary data; otherwise
    // reports 3263 once, drops the variable and answers empty.
    XiValue BinaryValue();

    XiCvInterfaceImp* interface_; // the interface the definition was read for
    ActionExpression picture_;    // 3495
    ActionExpression size_;       // 3023 in 3110
    XiResAction acceptActions_;   // 3294 in 3110
    uint8_t enabledWish_ = 1;
    uint8_t writable_ = 1;
    int32_t pixelWidth_ = -1;  // 1731; -1 until given
    int32_t pixelHeight_ = -1; // 1732
    bool loading_ = false;     // the picture comes from the variable: nothing to store
};
using XiCvImageHookImp = XiCvKindHook<XiCvImageImp>; // its hook

// Registers the image (3940).
void RegisterRuntimeImages();
