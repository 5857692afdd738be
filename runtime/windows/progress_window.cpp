#include "runtime/windows/progress_window.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>
#include <vector>

#include "runtime/app/service_hooks.h"
#include "xi/controls/button.h"
#include "xi/controls/progress_bar.h"
#include "xi/controls/text.h"
#include "xin/app.h"
#include "xin/window_ops.h"

namespace {

// Frame kind and window type of a small fixed window with a title.
constexpr int32_t kProgressFrameKind = 1;
constexpr int32_t kProgressWindowType = 1;
// The client area in pixels: the controls' 48 by 384 form units with margins.
constexpr int32_t kClientHeight = 150;
constexpr int32_t kClientWidth = 370;

struct ControlPlace {
    int32_t id;
    const char* text;
    XiRect rect; // top, left, bottom, right
};

// In the order the controls join the interface.
constexpr ControlPlace kPlaces[] = {
    {XiCvBarWindowImp::kBarId, nullptr, {16, 8, 24, 328}},
    {XiCvBarWindowImp::kPercentId, "0%", {16, 336, 24, 384}},
    {XiCvBarWindowImp::kTextId, "", {0, 8, 8, 384}},
    {XiCvBarWindowImp::kPositionId, "0", {8, 8, 16, 160}},
    {XiCvBarWindowImp::kSubTextId, "", {8, 168, 16, 328}},
    {XiCvBarWindowImp::kCancelId, "Cancel", {32, 160, 48, 240}},
};

int32_t SlotOf(int32_t id) {
    return id - XiCvBarWindowImp::kBarId;
}

// The slot of one of the window's own controls.
int32_t OwnSlot(int32_t id) {
    const int32_t slot = SlotOf(id);
    assert(slot >= 0 && slot < 6);
    return slot;
}

XiString TextOf(const XiControlImp& control) {
    XiString text;
    control.GetText(text);
    return text;
}

// A text at a fixed place: a new text is shown without laying the
// interface out again (the window's controls do not move), which would
// cost far more than the update itself on every position.
class FixedTextImp : public XiTextImp {
public:
    using XiTextImp::XiTextImp;
    void SetText(const XiString& text) override { XiControlImp::SetText(text); }
    void GetText(XiString& out) const override { XiControlImp::GetText(out); }
};

struct ReleaseSteps {
    std::vector<void (*)()> steps;
    void (*before)() = nullptr; // what was installed before the first step
    bool installed = false;
};

ReleaseSteps& Releases() {
    static ReleaseSteps releases;
    return releases;
}

void ReleaseWindowGlobals() {
    const ReleaseSteps& r = Releases();
    for (void (*step)() : r.steps)
        step();
    if (r.before)
        r.before();
}

void MakeProgressBar(XiHandleBase& out, const XiString& title) {
    out = XiHandle<XiDbProgressBarImp>(XiMake<XiCvProgressBarImp>(title, false, 0, 0));
}

} // namespace

// --- The window ----------------------------------------------------------------

XiCvBarWindowImp::XiCvBarWindowImp(const XiHandle<XiCvInterfaceImp>& interface, bool noCancel)
    : XiWindowImp(XiHandle<XiInterfaceImp>(interface)) {
    for (const ControlPlace& place : kPlaces) {
        XiHandle<XiControlImp> made;
        if (place.id == kBarId)
            made = XiMake<XiProgressBarImp>(place.id, 0, place.rect);
        else if (place.id == kCancelId)
            made =
                noCancel
                    ? XiHandle<XiControlImp>()
                    : XiHandle<XiControlImp>(XiMake<XiButtonImp>(place.id, XiString(place.text), place.rect));
        else
            made = XiMake<FixedTextImp>(place.id, place.rect, XiString(place.text));
        controls_[OwnSlot(place.id)] = made;
    }
    if (noCancel)
        interface->SetDefinitionFlag(false);
    // The number and the percentage stand right-aligned.
    controls_[OwnSlot(kPercentId)]->SetAttributeBits(kXiTextRight, true);
    controls_[OwnSlot(kPositionId)]->SetAttributeBits(kXiTextRight, true);
    for (const ControlPlace& place : kPlaces)
        if (const XiHandle<XiControlImp>& control = controls_[OwnSlot(place.id)]; control.IsSet())
            interface->AddChild(control);
}

void XiCvBarWindowImp::OnSelect(const XiHandle<XiControlImp>& control) {
    XiWindowImp::OnSelect(control);
    cancelled_ = true;
}

XiControlImp* XiCvBarWindowImp::Control(int32_t id) const {
    const int32_t slot = SlotOf(id);
    return slot >= 0 && slot < 6 ? controls_[slot].Get() : nullptr;
}

XiProgressBarImp* XiCvBarWindowImp::Bar() const {
    return static_cast<XiProgressBarImp*>(controls_[OwnSlot(kBarId)].Get());
}

int32_t XiCvBarWindowImp::GetMaximum() const {
    return Bar()->GetMaximum();
}

void XiCvBarWindowImp::SetMaximum(int32_t maximum) {
    Bar()->SetMaximum(maximum);
}

void XiCvBarWindowImp::SetPosition(int32_t position) {
    XiProgressBarImp* bar = Bar();
    assert(step_ >= 1); // SetStep keeps it so; the division below relies on it
    if (position / step_ == lastPosition_ / step_ && position != bar->GetMaximum())
        return;
    lastPosition_ = position;
    const int32_t before = bar->GetPercent();
    bar->SetPosition(position);
    XiString number;
    number.Format("%li", static_cast<long>(position));
    controls_[OwnSlot(kPositionId)]->SetText(number);
    const bool percentChanged = bar->GetPercent() != before;
    if (percentChanged) {
        XiString percent;
        percent.Format("%i%%", static_cast<int>(bar->GetPercent()));
        controls_[OwnSlot(kPercentId)]->SetText(percent);
    }
    // The pending events (the repaint among them) run at least every
    // kEventInterval and whenever the percentage moved or the run reached
    // its end; a run that reports every record would otherwise spend its
    // time repainting a number faster than anyone can read it.
    const auto now = std::chrono::steady_clock::now();
    if (percentChanged || position == bar->GetMaximum() || now - lastEventPass_ >= kEventInterval) {
        lastEventPass_ = now;
        (void)XinPendingEventsProcess();
    }
}

void XiCvBarWindowImp::SetLine(int32_t id, const XiString& text) {
    XiControlImp& line = *controls_[OwnSlot(id)];
    if (TextOf(line).CompareString(text, false) == 0)
        return;
    line.SetText(text);
    (void)XinPendingEventsProcess();
}

void XiCvBarWindowImp::SetText(const XiString& text) {
    SetLine(kTextId, text);
}

void XiCvBarWindowImp::SetSubText(const XiString& text) {
    SetLine(kSubTextId, text);
}

void XiCvBarWindowImp::SetTitle(const XiString& text) {
    XinWindow* native = GetNativeWindow();
    if (!native) {
        // Not created yet: the title is the definition's.
        GetInterface()->SetTitle(text);
        return;
    }
    const char* shown = XinWindowTitleGet(native);
    if (std::strcmp(shown ? shown : "", text.c_str()) == 0)
        return;
    XinWindowTitleSet(native, text.c_str());
    (void)XinPendingEventsProcess();
}

// --- The progress bar ------------------------------------------------------------

XiCvProgressBarImp::XiCvProgressBarImp(const XiString& title, bool noCancel, int32_t top, int32_t left) {
    auto interface = XiMake<XiCvInterfaceImp>();
    window_ = XiMake<XiCvBarWindowImp>(interface, noCancel);
    interface->SetTitle(title);
    interface->SetFrameKind(kProgressFrameKind);
    interface->SetWindowType(kProgressWindowType);
    interface->SetDefinitionFlag(false);
    // Built in code, the window has no background colour of its own: it
    // takes the system's, as dialogs do (without it the client is black).
    interface->SetDefaultBackground(true);
    XiRect rect = interface->GetDefinitionRect();
    rect.top = top;
    rect.left = left;
    // A size of its own (client pixels) that holds the controls: a window
    // left to size itself from its controls is created at one size and
    // shown at another, and its client area then stays unpainted.
    rect.bottom = top + kClientHeight;
    rect.right = left + kClientWidth;
    interface->SetDefinitionRect(rect);
    (void)window_->CreateFrame();
}

XiCvProgressBarImp::~XiCvProgressBarImp() {
    (void)window_->Close(false);
}

void XiCvAtWindowRelease(void (*release)()) {
    ReleaseSteps& r = Releases();
    if (std::find(r.steps.begin(), r.steps.end(), release) == r.steps.end())
        r.steps.push_back(release);
    XiCvServiceHooks services = SetServiceHooks(XiCvServiceHooks{});
    if (services.releaseWindowGlobals != &ReleaseWindowGlobals) {
        // Installed anew (a test may have put its own hooks back): keep what
        // stands there now as the release to run after the steps.
        r.before = services.releaseWindowGlobals;
        services.releaseWindowGlobals = &ReleaseWindowGlobals;
    }
    (void)SetServiceHooks(services);
}

void RegisterProgressWindowMaker() {
    XiCvServiceHooks services = SetServiceHooks(XiCvServiceHooks{});
    services.makeProgressBar = &MakeProgressBar;
    (void)SetServiceHooks(services);
}
