#pragma once

#include <cstdint>

#include "core/color.h"

// The settings a hierarchy control is given once, from its resource or by
// the kind that makes it, and reads while it lays out, paints and handles
// clicks: the margins around the rows, how a click selects and expands, how
// the control fits its window, the keyboard page and the expand box colours.
// A plain value owned by its control and copied with it; setting a value
// neither lays the control out again nor repaints it (the caller does).
class XiHierSettings {
public:
    // Margins between the control's edges and the rows, in pixels.
    void SetMargins(int32_t top, int32_t left, int32_t bottom, int32_t right) noexcept {
        marginTop_ = top;
        marginLeft_ = left;
        marginBottom_ = bottom;
        marginRight_ = right;
    }
    int32_t GetMarginTop() const noexcept { return marginTop_; }
    int32_t GetMarginLeft() const noexcept { return marginLeft_; }
    int32_t GetMarginBottom() const noexcept { return marginBottom_; }
    int32_t GetMarginRight() const noexcept { return marginRight_; }

    // A click on a row expands or collapses it.
    void SetClickExpands(bool on) noexcept { clickExpands_ = on; }
    bool GetClickExpands() const noexcept { return clickExpands_; }
    // More than one row may be selected (a control-click adds one).
    void SetMultipleSelection(bool on) noexcept { multipleSelection_ = on; }
    bool GetMultipleSelection() const noexcept { return multipleSelection_; }
    // A click, shifted or with control, replaces the selection instead of extending it.
    void SetClickReplacesSelection(bool on) noexcept { clickReplaces_ = on; }
    bool GetClickReplacesSelection() const noexcept { return clickReplaces_; }

    // The control's bottom or right edge follows its window's size.
    void SetFitHeight(bool on) noexcept { fitHeight_ = on; }
    bool GetFitHeight() const noexcept { return fitHeight_; }
    void SetFitWidth(bool on) noexcept { fitWidth_ = on; }
    bool GetFitWidth() const noexcept { return fitWidth_; }
    // The content width follows the widest row instead of the page.
    void SetWidenToContent(bool on) noexcept { widenToContent_ = on; }
    bool GetWidenToContent() const noexcept { return widenToContent_; }

    // What one page of the keyboard moves, in lines and in characters.
    void SetPages(int32_t lines, int32_t characters) noexcept {
        pageLines_ = lines;
        pageCharacters_ = characters;
    }
    int32_t GetPageLines() const noexcept { return pageLines_; }
    int32_t GetPageCharacters() const noexcept { return pageCharacters_; }

    // The lines joining the rows.
    void SetLineColor(XiColor color) noexcept { lineColor_ = color; }
    XiColor GetLineColor() const noexcept { return lineColor_; }
    // The expand box as drawn normally, with the focus and disabled.
    void SetExpandBoxColors(XiColor box, XiColor focus, XiColor disabled) noexcept {
        expandBoxColor_ = box;
        focusColor_ = focus;
        disabledColor_ = disabled;
    }
    XiColor GetExpandBoxColor() const noexcept { return expandBoxColor_; }
    XiColor GetFocusColor() const noexcept { return focusColor_; }
    XiColor GetDisabledColor() const noexcept { return disabledColor_; }

private:
    int32_t marginTop_ = 4, marginLeft_ = 4, marginBottom_ = 0, marginRight_ = 0;
    bool clickExpands_ = false;
    bool multipleSelection_ = false;
    bool clickReplaces_ = false;
    bool fitHeight_ = false;
    bool fitWidth_ = false;
    bool widenToContent_ = false;
    int32_t pageLines_ = 10;
    int32_t pageCharacters_ = 80; // columns a horizontal page moves
    XiColor lineColor_;
    XiColor expandBoxColor_;
    XiColor focusColor_;
    XiColor disabledColor_ = 0x808080u;
};
