#pragma once

#include <chrono>
#include <cstdint>

#include "core/object.h"
#include "core/string.h"
#include "db/core/progress_bar.h"
#include "runtime/windows/interface.h"
#include "xi/classes/window.h"

class XiProgressBarImp;

// The small window built in code that shows how far a long run has got: a
// text line (103), the position as a number (104), a second text line
// (105), the bar (101), the percentage (102) and, unless left out, a Cancel
// button (106). A press on Cancel is only recorded; the run asks
// IsCancelled and stops by itself.
//
// Every visible update lets pending window events run, so that the window
// repaints and Cancel can be pressed while the run keeps the GUI thread.
// Positions are shown only when they cross a step boundary or reach the
// maximum, and the percentage text only when it changes.
//
// GUI thread only.
class XiCvBarWindowImp : public XiWindowImp {
    XI_TYPE_KIND(XiCvBarWindowImp, XiWindowImp)

public:
    static constexpr int32_t kBarId = 101;
    static constexpr int32_t kPercentId = 102;
    static constexpr int32_t kTextId = 103;
    static constexpr int32_t kPositionId = 104;
    static constexpr int32_t kSubTextId = 105;
    static constexpr int32_t kCancelId = 106;
    // How long a shown position may wait for the pending events to run.
    static constexpr std::chrono::milliseconds kEventInterval{20};

    // Builds the controls on the interface; without Cancel when noCancel.
    XiCvBarWindowImp(const XiHandle<XiCvInterfaceImp>& interface, bool noCancel);
    ~XiCvBarWindowImp() override = default;

    // The control takes the press first; then the window counts as cancelled
    // (a press on the bar or a text cannot come: they take no clicks).
    void OnSelect(const XiHandle<XiControlImp>& control) override;

    bool IsCancelled() const noexcept { return cancelled_; }
    int32_t GetMaximum() const;
    // Shows the position when it crosses a step boundary or is the maximum;
    // the pending events then run (at most every kEventInterval unless the
    // percentage moved or the maximum is reached).
    void SetPosition(int32_t position);
    // A step below 1 counts as 1 (it divides the positions).
    void SetStep(int32_t step) noexcept { step_ = step < 1 ? 1 : step; }
    int32_t GetStep() const noexcept { return step_; }
    // Stored in the bar; shown with the next visible position.
    void SetMaximum(int32_t maximum);
    // The first and second text lines and the native window's title; a text
    // equal to the shown one changes nothing and lets no events run.
    void SetText(const XiString& text);
    void SetSubText(const XiString& text);
    void SetTitle(const XiString& text);

    // The control of the id among the window's own; null when none.
    XiControlImp* Control(int32_t id) const;

private:
    void SetLine(int32_t id, const XiString& text);
    XiProgressBarImp* Bar() const;

    int32_t step_ = 1;                                      // granularity of the visible updates, at least 1
    int32_t lastPosition_ = 0;                              // the position of the last visible update
    bool cancelled_ = false;                                // Cancel was pressed; never cleared
    std::chrono::steady_clock::time_point lastEventPass_{}; // the last time pending events ran
    XiHandle<XiControlImp> controls_[6];                    // 101 to 106; the button empty without Cancel
};

// The progress of a long run, shown in an XiCvBarWindowImp that it owns:
// the window opens with the constructor and closes (without force) when
// the last handle to the progress bar goes.
class XiCvProgressBarImp : public XiDbProgressBarImp {
    XI_TYPE_KIND(XiCvProgressBarImp, XiDbProgressBarImp)

public:
    // Builds and shows the window: the title, Cancel unless noCancel, its
    // top-left corner at (top, left).
    XiCvProgressBarImp(const XiString& title, bool noCancel, int32_t top, int32_t left);
    ~XiCvProgressBarImp() override;

    bool IsCancelled() override { return window_->IsCancelled(); }
    int32_t GetRange() override { return window_->GetMaximum(); }
    void SetPosition(int32_t position) override { window_->SetPosition(position); }
    void SetStep(int32_t step) override { window_->SetStep(step); }
    void SetRange(int32_t steps) override { window_->SetMaximum(steps); }
    // The long runs' names: the first text line, the second, the caption.
    void SetTitle(const XiString& text) override { window_->SetText(text); }
    void SetMessage(const XiString& text) override { window_->SetSubText(text); }
    void SetCaption(const XiString& text) override { window_->SetTitle(text); }

    XiCvBarWindowImp& GetWindow() const noexcept { return *window_; }

private:
    XiHandle<XiCvBarWindowImp> window_;
};

// Adds a step to what the runtime's end releases of the windows' process-
// wide state (progress windows left open, the PDF driver); each step once,
// whatever the number of calls. The steps run in the order added, then the
// release that was installed before the first call.
void XiCvAtWindowRelease(void (*release)());

// Makes the runtime's progress window the one that long runs of the
// layers below show (titled, with Cancel, at the frame's top-left corner).
void RegisterProgressWindowMaker();
