#pragma once

#include "core/color.h"
#include "core/object.h"

class XiBitmapImp;
class XiCvTreeV2Imp;

// The self-drawn tree's look and switches as its definition gives them:
// colours, the auto-scroll buttons' bitmaps, and whether the tree selects
// many rows, may split, stretches with its window, toggles a row from its
// text and tips clipped text. The tree fills it while it reads its
// definition and loads the bitmaps when attached; after that it is only
// read. Owned by its tree.
class XiCvTreeV2Look {
public:
    XiColor GetBackgroundColour() const noexcept { return background_; }
    XiColor GetBorderColour() const noexcept { return border_; }
    // The bitmaps of the auto-scroll buttons; empty until the tree is attached.
    const XiHandle<XiBitmapImp>& GetUpBitmap() const noexcept { return upBitmap_; }
    const XiHandle<XiBitmapImp>& GetDownBitmap() const noexcept { return downBitmap_; }
    bool TextTogglesRow() const noexcept { return textToggles_; }
    bool IsMultipleSelection() const noexcept { return multipleSelection_; }
    bool IsSplitAllowed() const noexcept { return splitAllowed_; }
    bool IsClippedTip() const noexcept { return clippedTip_; }
    bool IsStretchHeight() const noexcept { return stretchHeight_; }
    bool IsStretchWidth() const noexcept { return stretchWidth_; }

private:
    friend class XiCvTreeV2Imp; // the definition's reader sets the fields

    XiColor background_;                          // 1526
    XiColor border_ = XiColor(0x80000000u);       // 1685
    XiHandle<XiBitmapImp> upBitmap_, downBitmap_; // auto-scroll buttons
    bool textToggles_ = false;                    // 1826
    bool multipleSelection_ = true;               // 3625
    bool splitAllowed_ = true;                    // 3727
    bool clippedTip_ = false;                     // 3677
    bool stretchHeight_ = false;                  // 1690
    bool stretchWidth_ = false;                   // 1691
};
