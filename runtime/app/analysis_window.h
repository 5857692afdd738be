#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/string.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"

// The modal window that shows the analysis of a database conversion before
// it runs: the text in the multi-line field 3 of form 2, "Continue" (button
// 5, the default) and "Cancel" (button 6) in container 4. It counts as
// cancelled until "Continue" is pressed, so that closing it in any other way
// stops the conversion.
//
// The constructor only defines the window; whoever shows it creates it.
// GUI thread only.
class AnalysisWindowImp : public XiWindowImp {
    XI_TYPE_KIND(AnalysisWindowImp, XiWindowImp)

public:
    static constexpr int32_t kFormId = 2;
    static constexpr int32_t kTextId = 3;
    static constexpr int32_t kButtonsId = 4;
    static constexpr int32_t kContinueId = 5;
    static constexpr int32_t kCancelId = 6;

    explicit AnalysisWindowImp(const XiString& analysis);
    ~AnalysisWindowImp() override = default;

    bool IsCancelled() const noexcept { return cancelled_ != 0; }
    const XiString& GetAnalysisText() const noexcept { return analysis_; }

    // The contents are built: the text goes into field 3.
    void OnOpen() override;
    // A button press (the XI library's button event reaches the window's
    // select operation): either button closes the window; "Continue" first
    // clears the cancelled mark.
    void OnSelect(const XiHandle<XiControlImp>& control) override;

private:
    XiString analysis_;
    uint8_t cancelled_ = 1;              // cleared by "Continue"
    XiHandle<XiInterfaceImp> interface_; // the window's interface
    XiHandle<XiControlImp> text_;        // field 3, in form 2
    uint8_t endsModalLoop_ = 0;          // a button press ends the modal loop that serves it

    friend void RunAnalysisWindowModally(AnalysisWindowImp& window);
};

// Creates the window unless it is created already and serves it in a modal
// loop of its own until one of its buttons ends the loop: what showing the
// analysis does when no hook shows the window.
void RunAnalysisWindowModally(AnalysisWindowImp& window);

// Shows the analysis of a conversion in the window and answers whether the
// user chose "Continue". A text longer than 1000 characters is also written
// whole to "analyze.txt" in the current directory, for reading at leisure.
bool ShowConversionAnalysis(const XiString& analysis);
