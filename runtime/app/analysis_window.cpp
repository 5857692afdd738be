#include "runtime/app/analysis_window.h"

#include <cstdio>

#include "runtime/app/service_hooks.h"
#include "xi/controls/button.h"
#include "xi/controls/button_container.h"
#include "xi/controls/field.h"
#include "xi/controls/form.h"
#include "xin/app.h"

namespace {

constexpr int32_t kModalFrame = 3;
// The field: 400 form units wide, 40 lines high with a scroll bar, holding
// up to 8000 characters of the analysis.
constexpr int16_t kFieldWidth = 400;
constexpr int16_t kFieldBuffer = 8000;
constexpr int32_t kFieldLines = 40;
// The buttons stand in one row below the field.
constexpr uint32_t kOneRow = 1;
// An analysis longer than this is also written to "analyze.txt".
constexpr int32_t kAnalysisFileThreshold = 1000;

// The whole text, no terminator, in the current directory. A file that
// did not take the whole text goes: a part of the analysis would read as
// all of it.
void WriteAnalysisFile(const XiString& text) {
    constexpr const char* kName = "analyze.txt";
    std::FILE* file = std::fopen(kName, "w");
    if (!file)
        return;
    const size_t length = static_cast<size_t>(text.GetLength());
    const bool written = std::fwrite(text.c_str(), 1, length, file) == length;
    if (std::fclose(file) != 0 || !written)
        (void)std::remove(kName);
}

XiHandle<XiInterfaceImp> MakeInterface() {
    auto interface = XiMake<XiInterfaceImp>(0);
    interface->SetFrameKind(kModalFrame);
    interface->SetTitle(XiString("Analysis of database conversion"));
    interface->SetDefinitionFlag(false);
    interface->SetDefaultBackground(true);
    return interface;
}

} // namespace

AnalysisWindowImp::AnalysisWindowImp(const XiString& analysis)
    : XiWindowImp(MakeInterface()), analysis_(analysis), interface_(GetInterface()) {
    auto form = XiMake<XiFormImp>(kFormId);
    XiPoint fieldPosition;
    fieldPosition.Set(8, 8);
    auto field = XiMake<XiFieldImp>(kTextId, fieldPosition, kFieldWidth, kFieldBuffer);
    field->SetLines(kFieldLines);
    field->SetScrollBarFlag(true);
    form->AddChild(field);
    text_ = field;
    XiRect buttonsRect;
    buttonsRect.Set(8, 416, 32, 500);
    auto buttons = XiMake<XiButtonContainerImp>(kButtonsId, buttonsRect, kOneRow);
    auto proceed = XiMake<XiButtonImp>(kContinueId, XiString("Continue"), XiRect{});
    proceed->SetDefault(true);
    buttons->AddChild(proceed);
    buttons->AddChild(XiMake<XiButtonImp>(kCancelId, XiString("Cancel"), XiRect{}));
    interface_->AddChild(form);
    interface_->AddChild(buttons);
}

void AnalysisWindowImp::OnOpen() {
    XiWindowImp::OnOpen();
    text_->SetText(analysis_);
}

void AnalysisWindowImp::OnSelect(const XiHandle<XiControlImp>& control) {
    const int32_t id = control.IsSet() ? control->GetId() : 0;
    if (id == kContinueId)
        cancelled_ = 0;
    if (id == kContinueId || id == kCancelId) {
        (void)Close(false);
        if (endsModalLoop_)
            (void)XinModalLoopEnd(0);
        return;
    }
    XiWindowImp::OnSelect(control);
}

void RunAnalysisWindowModally(AnalysisWindowImp& window) {
    if (!window.IsCreated() && !window.CreateFrame())
        return;
    XinWindow* native = window.GetNativeWindow();
    if (!native)
        return;
    window.endsModalLoop_ = 1;
    (void)XinModalLoopRun(1, &native);
    window.endsModalLoop_ = 0;
}

bool ShowConversionAnalysis(const XiString& text) {
    if (text.GetLength() > kAnalysisFileThreshold)
        WriteAnalysisFile(text);
    XiHandle<AnalysisWindowImp> window(new AnalysisWindowImp(text));
    if (GetServiceHooks().runAnalysisWindow)
        GetServiceHooks().runAnalysisWindow(*window);
    else
        RunAnalysisWindowModally(*window);
    const bool cancelled = window->IsCancelled();
    (void)window->Close(false);
    return !cancelled;
}
