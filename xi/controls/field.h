#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/object.h"
#include "xi/base/font.h"
#include "xi/classes/control.h"
#include "xi/controls/layout_box.h"

class XiBitmapImp;
struct XiFieldDef;

// XIN errors of the edit field (severity 0, the field's id as argument).
constexpr int32_t kXiErrSelectionRead = 18140;     // GetSelection before creation
constexpr int32_t kXiErrFrameStyleCreated = 18142; // SetFrameStyle after creation
constexpr int32_t kXiErrButtonKindCreated = 18143;
constexpr int32_t kXiErrButtonIconCreated = 18144; // SetButtonIcon, SetButtonBitmap
constexpr int32_t kXiErrSelectionSet = 18145;      // SetSelection before creation
constexpr int32_t kXiErrOption1737Created = 18146;
constexpr int32_t kXiErrLinesCreated = 18147;
constexpr int32_t kXiErrOption1657Created = 18148;
constexpr int32_t kXiErrButtonWidthCreated = 18149;
constexpr int32_t kXiErrScrollBarCreated = 18162;
constexpr int32_t kXiErrOption1741Created = 18165;
constexpr int32_t kXiErrButtonInsideCreated = 18166;
constexpr int32_t kXiErrButtonGapCreated = 18167;
constexpr int32_t kXiErrRuntimeOptionCreated = 18168;
constexpr int32_t kXiErrPixelWidthCreated = 18169;
constexpr int32_t kXiErrBufferLength = 18245; // a buffer length outside 1 to 32766
constexpr int32_t kXiErrPixelHeightCreated = 18247;

// The layout limits of a field: heights in text lines, widths in
// characters or, once the preferred pixel width is set, in pixels. -1 is
// a limit not set; a maximum of 0 lines is no maximum height.
struct XiFieldLimits {
    int32_t preferred_lines = -1, minimum_lines = -1, maximum_lines = -1;
    int32_t preferred_width = -1, minimum_width = -1, maximum_width = -1;
    int32_t preferred_pixel_width = -1, minimum_pixel_width = -1, maximum_pixel_width = -1;
};

// A single- or multi-line edit field inside a form. Editing, the caret and
// drawing are the XI library's; the field builds the definition, keeps its
// layout limits and offers the setters that write the definition before
// creation. The words the C-level definition has no room for (button
// placement and gap, three options) are kept by the field.
class XiFieldImp : public XiControlImp {
    XI_TYPE_OWN(XiFieldImp)

public:
    // A parentless field definition: position and width in form units,
    // shown and enabled, tab id = id; then attribute bits 2, 4, 8 and 128
    // and frame style 1.
    XiFieldImp(int32_t id, const XiPoint& position, int16_t width, int16_t bufferLength);
    ~XiFieldImp() override = default;

    void FindByInnerId(XiHandle<XiControlImp>& out, int32_t id) override;
    // Created: the text area; else the rectangle.
    void GetInnerRect(XiRect& out) const override;
    int32_t GetFocusKind() const override { return kXiFocusSelf; }
    void SetFont(const XiFontHandle& font) override;
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    void ArrangeLayout(const XiRect& rect, bool exact) override;
    virtual void SetAttributeBit256(bool on) { SetAttributeBits(256, on); }

    // The selection of the created field; 18140 and 18145 before.
    void GetSelection(int32_t& start, int32_t& end) const;
    void SetSelection(int32_t start, int32_t end);
    // The width in form units, and the option of keyword 1657.
    int32_t GetDefinedWidth() const;
    bool GetOption1657() const { return option1657_; }
    // Held to 1 to 32766 (18245 outside); the XI buffer takes one more.
    void SetBufferLength(int32_t length);
    int32_t GetBufferLength() const noexcept { return bufferLength_; }
    // Created: the field widens from its left edge; else the definition's
    // width (a multi-line rectangle follows it).
    void SetDefinedWidth(int32_t width);
    // The preferred lines and the definition's multi-line rectangle; 18147
    // once created.
    void SetLines(int32_t lines);
    void SetPixelRect(const XiRect& rect);
    void SetMnemonicChar(uint8_t character);

    // Before creation only; the errors above afterwards.
    void SetFrameStyle(int32_t style); // 0 none, 1 and 2 the two frames
    void SetButtonKind(int32_t kind);  // 0 none; 1 and 2 the two kinds
    void SetButtonIcon(int32_t icon);
    void SetButtonBitmap(const XiHandle<XiBitmapImp>& bitmap);
    void SetOption1657(bool on);
    void SetButtonWidth(int32_t width);
    void SetScrollBarFlag(bool on);
    void SetOption1741(bool on);
    void SetButtonInside(bool inside);
    void SetButtonGap(int16_t gap);
    void SetRuntimeOption(bool on);
    void SetPixelWidth(int32_t width);
    void SetPixelHeight(int16_t height);
    void SetOption1737(int32_t word);
    bool GetRuntimeOption() const noexcept { return runtimeOption_; }
    bool GetOption1741() const noexcept { return option1741_; }
    int32_t GetOption1737() const noexcept { return option1737_; }

    // Preferred w, minimum w / 2 and maximum w + w / 2 characters, each
    // only where not set yet.
    void DefaultWidthLimits(int32_t width);
    XiFieldLimits& Limits() noexcept { return limits_; }
    const XiFieldLimits& Limits() const noexcept { return limits_; }
    int32_t GetInnerId() const noexcept { return innerId_; }
    void SetInnerId(int32_t id) noexcept { innerId_ = id; }
    // The field number is its item number.
    int32_t GetItemNumber() const override { return innerId_; }
    void SetItemNumber(int32_t number) noexcept { innerId_ = number; }
    // Computed by MeasureLayout: the pixels of one line, of the frame, and
    // the pixels taken off the right for a button drawn outside.
    int32_t GetLineHeight() const noexcept { return lineHeight_; }
    int32_t GetFrameHeight() const noexcept { return frameHeight_; }
    int32_t GetOutsideButtonWidth() const noexcept { return outsideButtonWidth_; }

protected:
    // The definition part; null once created.
    XiFieldDef* Def() const;
    // The part the created field was made from; null before.
    const XiFieldDef* CreatedPart() const;
    // Reports code once created; true while the definition may be edited.
    bool EditableBefore(int32_t code) const;

private:
    int32_t innerId_ = -1;
    int32_t bufferLength_ = -1;
    XiFieldLimits limits_;
    int32_t lineHeight_ = -1;
    int32_t outsideButtonWidth_ = -1;
    int32_t frameHeight_ = -1;
    uint16_t buttonInside_ = 0; // 2: the button is drawn outside
    int16_t buttonGap_ = 0;
    bool option1657_ = false, option1741_ = false, runtimeOption_ = false;
    int32_t option1737_ = 0;
};
