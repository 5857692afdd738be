#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/controls/self_drawn.h"

class XiResourceImp;
struct XinWindow;

// XIN error of the animation control: its window could not be made.
constexpr int32_t kXiErrAnimationWindow = 18227;
constexpr XiResKeywordId kXiTypeAnimation = 1767;
constexpr XiResKeywordId kXiKwAnimationFile = 1046;
constexpr XiResKeywordId kXiKwRepeat = 1766;

// An AVI clip played in a rectangle by an animation window of the native
// layer, a child of the interface's window made when the control is bound
// to its C-level object and destroyed when it is removed; the window
// follows the control's rectangle and visibility. In layouts the control
// asks for the clip's frame size (read from the file's header, 50 x 50
// until one is read) and may keep its aspect ratio.
class XiAnimationImp : public XiSelfDrawnImp {
    XI_TYPE_KIND(XiAnimationImp, XiSelfDrawnImp)

public:
    XiAnimationImp(int32_t id, const XiRect& rect, const XiString& fileName, bool repeat);
    ~XiAnimationImp() override = default;

    void SetRect(const XiRect& rect, bool redraw) override;
    void Remove() override;
    // The frame size, half of it and twice it; a file that cannot be read
    // keeps the size read last.
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    void ArrangeLayout(const XiRect& rect, bool flag) override;
    void OnEvent46(XiRectEvent& record) override;
    void ApplyVisibility(bool shown) override;
    // Makes the window and starts it (18227 when it cannot be made).
    void AttachCObject(XiObj* object) override;

    // Takes effect at the next play.
    void SetFileName(const XiString& name) { fileName_ = name; }
    // Stored; with a window the clip starts again with the new flag.
    void SetRepeat(bool repeat);
    // With a window: true plays from the first frame, false stops.
    void Play(bool play);
    void SetKeepAspect(bool keep) noexcept { keepAspect_ = keep; }

    const XiString& GetFileName() const noexcept { return fileName_; }
    bool GetRepeat() const noexcept { return repeat_; }
    bool GetKeepAspect() const noexcept { return keepAspect_; }
    int32_t GetVideoWidth() const noexcept { return videoWidth_; }
    int32_t GetVideoHeight() const noexcept { return videoHeight_; }
    XinWindow* GetAnimationWindow() const noexcept { return window_; }

private:
    void Start();

    XinWindow* window_ = nullptr; // the native animation window; null until created
    XiString fileName_;
    bool repeat_;
    bool visible_ = true; // the visibility last applied to the window
    bool keepAspect_ = true;
    int32_t videoWidth_ = 50, videoHeight_ = 50;
};

// The animation read from its definition: the file (when the image cache
// finds it), the repeat and keep-aspect flags and the common properties.
class XiResAnimationImp : public XiAnimationImp {
    XI_TYPE_KIND(XiResAnimationImp, XiAnimationImp)

public:
    explicit XiResAnimationImp(XiResourceImp& node);
    ~XiResAnimationImp() override = default;
};

// The creator for definitions of type code 1767 and its registration.
void RegisterAnimationMaker();
