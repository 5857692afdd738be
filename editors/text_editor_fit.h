#pragma once

#include <cstdint>

// How a text editor fits its window: the size it asks the layout for (in
// columns of its font's character width and lines of its line height) and
// whether its bottom and right edges follow the window's size. Owned by its
// editor, set from its resource or by the kind that makes it; setting a
// value neither lays the editor out again nor repaints it.
class XiTextEditorFit {
public:
    void SetPreferredColumns(int32_t columns) noexcept { prefColumns_ = columns; }
    void SetPreferredLines(int32_t lines) noexcept { prefLines_ = lines; }
    int32_t PreferredColumns() const noexcept { return prefColumns_; }
    int32_t PreferredLines() const noexcept { return prefLines_; }

    // The edges follow the window as it is sized.
    void SetFollowWindow(bool height, bool width) noexcept {
        followHeight_ = height;
        followWidth_ = width;
    }
    bool FollowHeight() const noexcept { return followHeight_; }
    bool FollowWidth() const noexcept { return followWidth_; }

private:
    int32_t prefColumns_ = 80, prefLines_ = 20;
    bool followHeight_ = false, followWidth_ = false;
};
