#pragma once

#include <cstdint>

#include "core/geometry.h"

struct XinWindow;

// What a scroll bar of the editor shows: its range, page and position.
struct XiTextScrollValues {
    int32_t min = 0, max = 0, page = 0, pos = 0;
};

// A text editor's three native scroll bars (vertical, the second pane's
// vertical, horizontal): their windows, control ids and the rectangles they
// were made in, the values they show, and the extents those values come
// from (the text's height and the width limit in columns). The values are
// kept here while the native bars do not exist yet, so they hold for an
// editor outside a window too. Owned by its editor, which alone writes it
// as it creates, detaches and recounts; the windows belong to the editor's
// window and go with it.
class XiTextEditorBars {
public:
    enum class Bar { kVertical, kSecondPane, kHorizontal };

    // Null until the editor is attached to a window and after it is detached.
    XinWindow* NativeBar(Bar bar) const noexcept {
        return bar == Bar::kVertical ? vBar_ : bar == Bar::kSecondPane ? v2Bar_ : hBar_;
    }
    // The vertical bars share one rectangle.
    const XiRect& BarRect(Bar bar) const noexcept { return bar == Bar::kHorizontal ? hBarRect_ : vBarRect_; }
    // 0 until the editor's interface assigns ids.
    int32_t BarId(Bar bar) const noexcept {
        return bar == Bar::kVertical ? vBarId_ : bar == Bar::kSecondPane ? v2BarId_ : hBarId_;
    }

    const XiTextScrollValues& VerticalScroll() const noexcept { return vScroll_; }
    const XiTextScrollValues& HorizontalScroll() const noexcept { return hScroll_; }
    // The width limit does not fit the pane: the horizontal bar is shown.
    bool HasHorizontalBar() const noexcept { return hasHBar_ != 0; }
    // (lines + 4) x line height at the last recount, kept up by line edits.
    int32_t TotalHeight() const noexcept { return totalHeight_; }
    // The horizontal range in columns; 1024 after the first recount.
    int32_t WidthLimit() const noexcept { return widthLimit_; }

private:
    friend class XiTextEditorImp;

    int32_t vBarId_ = 0, v2BarId_ = 0, hBarId_ = 0; // the scroll bars' control ids
    XinWindow* vBar_ = nullptr;                     // native bars, owned by the window
    XinWindow* v2Bar_ = nullptr;
    XinWindow* hBar_ = nullptr;
    XiRect vBarRect_{}, hBarRect_{}; // where the bars were created
    XiTextScrollValues vScroll_, hScroll_;
    uint8_t hasHBar_ = 0;
    int32_t totalHeight_ = 0;
    int32_t widthLimit_ = 0;
};
