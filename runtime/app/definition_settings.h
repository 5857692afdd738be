#pragma once

#include <cassert>
#include <cstdint>
#include <iterator>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiCvApplication;

// The settings the Application definition gives the run: input keys, the
// frame's window options, the display and save switches, the start and
// close objects, bitmaps, colours, texts and the help file. Filled by the
// application while it reads the definition (application_definition.cpp)
// and the start (start.cpp); owned by the application, reached through
// XiCvApplication::Definition(). GUI thread only.
class XiCvDefinitionSettings {
public:
    XiCvDefinitionSettings() = default;
    XiCvDefinitionSettings(const XiCvDefinitionSettings&) = delete;
    XiCvDefinitionSettings& operator=(const XiCvDefinitionSettings&) = delete;

    // Input settings that fields and cells share: the key that stores a
    // null value (3331, 335 by default), the beep on refused input (3458,
    // off by default), and whether fields limit typed text to their length
    // unless they say otherwise (3094).
    int32_t GetNullKey() const noexcept { return numbers_[0]; }
    void SetNullKey(int32_t key) noexcept { numbers_[0] = key; }
    bool GetBeepOnInvalidInput() const noexcept { return beepOnInvalidInput_ != 0; }
    void SetBeepOnInvalidInput(bool on) noexcept { beepOnInvalidInput_ = on ? 1 : 0; }
    bool GetLimitInputDefault() const noexcept { return limitInputDefault_ != 0; }
    void SetLimitInputDefault(bool on) noexcept { limitInputDefault_ = on ? 1 : 0; }
    // The key that asks the focus control for its context menu (3938).
    int32_t GetContextMenuKey() const noexcept { return numbers_[1]; }

    // The frame's window options: status bar, extra status pane, paint the
    // frame background (workbook mode), caption drawing, minimize box,
    // system menu. REQUIRES: 0 <= index < kWindowOptionCount.
    static constexpr int32_t kWindowOptionCount = 6;
    const uint8_t* GetWindowOptions() const noexcept { return windowOptions_; }
    uint8_t GetWindowOption(int32_t index) const noexcept {
        assert(index >= 0 && index < kWindowOptionCount);
        return windowOptions_[index];
    }
    void SetWindowOption(int32_t index, bool on) noexcept {
        assert(index >= 0 && index < kWindowOptionCount);
        windowOptions_[index] = on ? 1 : 0;
    }
    // Both window-title switches at once: the window's name, its file.
    void SetDisplayFlags(bool first, bool second) noexcept {
        displayFlags_[0] = first ? 1 : 0;
        displayFlags_[1] = second ? 1 : 0;
    }
    void SetSaveAllowed(bool on) noexcept { saveAllowed_ = on ? 1 : 0; }
    bool IsSaveAllowed() const noexcept { return saveAllowed_ != 0; }

    // The start's window, menu bar and action group, and whether the start
    // actions run at all (the setup record's start flag).
    const XiString& GetStartWindowName() const noexcept { return startWindowName_; }
    const XiString& GetMenuBarName() const noexcept { return menuBarName_; }
    const XiResAction& GetStartAction() const noexcept { return startAction_; }
    bool GetStartFlag() const noexcept { return startFlag_ != 0; }
    const XiResAction& GetCloseAction() const noexcept { return closeAction_; }
    void SetCloseAction(const XiResAction& action) { closeAction_ = action; }

    void SetBackgroundBitmap(const XiHandleBase& bitmap) { bitmaps_[0] = bitmap; }
    // The sortable list headings' default bitmaps (3501 to 3503) of state 0
    // unsorted, 1 ascending, 2 descending; empty when the project has none.
    // REQUIRES: 0 <= state < 3.
    const XiHandleBase& GetSortHeadingBitmap(int32_t state) const {
        assert(state >= 0 && state < 3);
        return bitmaps_[1 + state];
    }
    void SetSortHeadingBitmap(int32_t state, const XiHandleBase& bitmap) {
        assert(state >= 0 && state < 3);
        bitmaps_[1 + state] = bitmap;
    }

    bool GetReportOption() const noexcept { return reportOption_ != 0; }
    bool GetOptionFlag() const noexcept { return optionFlag_ != 0; }
    int32_t GetOptionWord() const noexcept { return optionWord_; }
    bool GetSetupFlag() const noexcept { return setupFlag_ != 0; }
    // String 3129 once the main project opened.
    const XiString& GetProjectText() const noexcept { return projectText_; }
    // The further texts: 0 the close question, 1 the question a window asks
    // before it closes when its focus cannot move (property 3775).
    // REQUIRES: 0 <= index < 2.
    const XiString& GetFurtherText(int32_t index) const noexcept {
        assert(index >= 0 && index < static_cast<int32_t>(std::size(furtherTexts_)));
        return furtherTexts_[index];
    }
    const XiString& GetCloseConfirmText() const noexcept { return furtherTexts_[1]; }
    void SetCloseConfirmText(const XiString& text) { furtherTexts_[1] = text; }
    const ActionExpression& GetHelpFileExpression() const noexcept { return helpFile_; }
    const XiStringArray& GetStartImportsExports() const noexcept { return startImportsExports_; }

private:
    friend class XiCvApplication; // reads the definition into these fields

    int32_t numbers_[2] = {335, 332}; // the null key (3331), the context-menu key (3938)
    uint8_t beepOnInvalidInput_ = 0;  // 3458
    uint8_t limitInputDefault_ = 0;   // 3094
    uint8_t windowOptions_[kWindowOptionCount] = {0, 0, 1, 0, 1, 1}; // see GetWindowOption
    uint8_t displayFlags_[2] = {0, 0}; // window name, window file: used by GetQualifiedName
    uint8_t saveAllowed_ = 1;
    XiString startWindowName_;
    XiString menuBarName_; // the main project's menu bar resource
    XiResAction startAction_;
    uint8_t startFlag_ = 0; // start actions run only when set
    XiResAction closeAction_;
    XiHandleBase bitmaps_[4];      // the frame's background bitmap, then the three heading bitmaps
    uint32_t backgroundColor_ = 0; // 0xRRGGBB; the system's application-workspace colour
    uint8_t reportOption_ = 0;
    uint8_t optionFlag_ = 1;
    int32_t optionWord_ = 0;
    uint8_t setupFlag_ = 1;
    XiString projectText_;
    XiString furtherTexts_[2]; // see GetFurtherText
    ActionExpression helpFile_;
    XiStringArray startImportsExports_{10};
};
