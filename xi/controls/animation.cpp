/*
 * Plays a video file in a native child window that follows the control's rectangle and visibility.
 * AttachCObject makes the window and starts playback; before that, setters merely store values,
 * which the creation and Start then use. Layout works from the frame size read out of the file,
 * and the constructor taking a resource node fills the same fields from a definition.
 */
#include "xi/controls/animation.h"

#include "core/defs/resource_reader.h"
#include "core/xin_services.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/event_records.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/image.h"
#include "xi/controls/progress_bar.h"
#include "xin/animation.h"
#include "xin/app.h"
#include "xin/geometry.h"
#include "xin/image_cache.h"
#include "xin/window_ops.h"

XiAnimationImp::XiAnimationImp(int32_t id, const XiRect& rect, const XiString& fileName, bool repeat)
    : XiSelfDrawnImp(id, rect), fileName_(fileName), repeat_(repeat) {}

void XiAnimationImp::Start() {
    (void)XinAnimationPlay(window_, fileName_.IsEmpty() ? nullptr : fileName_.c_str(), repeat_);
}

void XiAnimationImp::SetRepeat(bool repeat) {
    repeat_ = repeat;
    // The new setting reaches an existing window by issuing the play call again, so this also
    // starts an animation that Play(false) had stopped.
    if (IsCreated() && window_)
        Start();
}

void XiAnimationImp::Play(bool play) {
    if (!IsCreated() || !window_)
        return;
    if (play)
        Start();
    else
        XinAnimationStop(window_);
}

void XiAnimationImp::SetRect(const XiRect& rect, bool redraw) {
    XiSelfDrawnImp::SetRect(rect, redraw);
    if (IsCreated() && window_)
        XinWindowRectSet(window_, &rect);
}

void XiAnimationImp::OnEvent46(XiRectEvent& record) {
    if (IsCreated() && window_)
        XinWindowRectSet(window_, &record.rect);
}

void XiAnimationImp::ApplyVisibility(bool shown) {
    if (shown != visible_ && IsCreated() && window_)
        XinWindowVisibleSet(window_, shown ? 1 : 0);
    // Remembered without a window too, since the window is later created with this visibility.
    visible_ = shown;
    XiSelfDrawnImp::ApplyVisibility(shown);
}

void XiAnimationImp::Remove() {
    XiHandle<XiControlImp> self = Self(); // the base gives back the parent's reference
    XiSelfDrawnImp::Remove();
    if (window_) {
        XinWindowDestroy(window_);
        window_ = nullptr;
    }
}

void XiAnimationImp::AttachCObject(XiObj* object) {
    XiSelfDrawnImp::AttachCObject(object);
    if (window_ || !object)
        return;
    XiRect r;
    GetRect(r);
    XinAnimationCreate(&window_, XiControlWindow(*this), fileName_.c_str(), r, visible_, GetId(),
                       reinterpret_cast<uintptr_t>(this));
    // After a failure the control lives on without a window, and the later calls skip their native
    // part.
    if (!window_) {
        XinError(kXiErrAnimationWindow, 0, GetId());
        return;
    }
    Start();
}

void XiAnimationImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    (void)window;
    int32_t w = 0, h = 0;
    char* path = fileName_.IsEmpty() ? nullptr : XinFileFind(fileName_.c_str(), 1);
    // The stored size changes only when the file is found and yields a positive width and height;
    // otherwise the previous values go on serving the layout.
    if (path && XinAviFrameSize(path, &w, &h) && w > 0 && h > 0) {
        videoWidth_ = w;
        videoHeight_ = h;
    }
    if (path)
        XinMemoryFree(path);
    // For a 320 x 240 video the three pairs are 320 x 240, 160 x 120 and 640 x 480. Halving is
    // integer division, so a width of 321 gives 160.
    GetLayoutSizes() = XiLayoutSizes{videoWidth_,      videoHeight_,    videoWidth_ / 2,
                                     videoHeight_ / 2, videoWidth_ * 2, videoHeight_ * 2};
}

void XiAnimationImp::ArrangeLayout(const XiRect& rect, bool flag) {
    (void)flag;
    SetLayoutRect(XiFitToAspect(*this, rect, videoWidth_, videoHeight_, keepAspect_));
}

// The definition-built form.

XiResAnimationImp::XiResAnimationImp(XiResourceImp& node) : XiAnimationImp(0, XiRect{}, XiString(), true) {
    IncRef(); // the handles made while reading must not end the control
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            switch (node.GetKeywordId()) {
            case kXiKwAnimationFile: {
                const XiString name = node.GetString();
                // The lookup only tests that the file exists: the path found is freed at once and
                // the name as written is stored. A name that is not found is reported and leaves
                // the file name empty or as it was.
                if (char* found = XinFileFind(name.c_str(), 1)) {
                    XinMemoryFree(found);
                    SetFileName(name);
                } else {
                    node.ReportInvalidValue();
                }
                break;
            }
            case kXiKwRepeat:
                // No window exists during construction, so this only stores the flag; without the
                // keyword the animation repeats.
                SetRepeat(node.GetBoolean());
                break;
            case kXiKwKeepAspect:
                SetKeepAspect(node.GetBoolean());
                break;
            default:
                if (!ReadControlProperty(node, Self()))
                    node.ReportUnknownProperty();
                break;
            }
        }
    }
    DecRef();
}

namespace {

XiHandle<XiImp>& MakeAnimation(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                               const XiHandle<XiResInterfaceImp>& second) {
    (void)first;
    (void)second;
    out = XiHandle<XiImp>(new XiResAnimationImp(node));
    return out;
}

} // namespace

void RegisterAnimationMaker() {
    // MakeAnimation is local to this source, so this registration is what makes it reachable for
    // definitions of the animation type.
    RegisterResMakeInfo(kXiTypeAnimation, MakeAnimation);
}
