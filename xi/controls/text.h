#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/classes/control.h"
#include "xi/controls/layout_box.h"

class XiResourceImp;
class XiResInterfaceImp;

// The definition type code of a space holder.
constexpr XiResKeywordId kXiTypeSpaceHolder = 1896;

// Text attribute bits.
constexpr uint32_t kXiTextRight = 16;
constexpr uint32_t kXiTextCentred = 0x10000;

// A static text, optionally with a mnemonic character; in a layout it asks
// for one line of its text.
class XiTextImp : public XiControlImp {
    XI_TYPE_KIND(XiTextImp, XiControlImp)

public:
    // A parentless text definition with the id, the rectangle (form units),
    // shown and enabled, and the text.
    XiTextImp(int32_t id, const XiRect& rect, const XiString& text);
    ~XiTextImp() override = default;

    // The text as last set (with its marker); the base's while none was set.
    void GetText(XiString& out) const override;
    // With the mnemonic enabled the marker is taken out of the text shown
    // and becomes the mnemonic; once created the interface lays itself out
    // again.
    void SetText(const XiString& text) override;
    void SetFont(const XiFontHandle& font) override;
    // One line of the shown text in the effective font: its width (at least
    // 1) and leading + ascent + descent + 2, the same for all three sizes.
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    // Shortened to the maximum sizes by the alignments.
    void ArrangeLayout(const XiRect& rect, bool flag) override;

    void GetFont(XiFontHandle& out) const;
    // From now on SetText looks for a mnemonic marker.
    void EnableMnemonic() noexcept { mnemonic_ = 1; }
    void SetMnemonicChar(uint8_t character);
    void SetMnemonicInstance(uint16_t instance);
    void SetPixelRect(const XiRect& rect);

private:
    XiTextDef* Def() const;
    XiTextData* Data() const;

    XiString full_;       // as last set, marker included
    uint8_t mnemonic_ = 0; // SetText takes the marker out
};

// A text without text that only takes room in a layout box: its size
// words stay as set (all 1 at first) and it keeps no layout rectangle.
class XiSpaceHolderImp : public XiTextImp {
    XI_TYPE_KIND(XiSpaceHolderImp, XiTextImp)

public:
    explicit XiSpaceHolderImp(int32_t id);
    ~XiSpaceHolderImp() override = default;

    void MeasureLayout(const XiHandle<XiWindowImp>& window) override { (void)window; }
    void ArrangeLayout(const XiRect& rect, bool flag) override {
        (void)rect;
        (void)flag;
    }
};

// A text read from its definition: alignment and font, then the common
// control properties.
class XiResTextImp : public XiTextImp {
    XI_TYPE_KIND(XiResTextImp, XiTextImp)

public:
    XiResTextImp();
    explicit XiResTextImp(XiResourceImp& node);
    ~XiResTextImp() override = default;
};

// A space holder read from its definition: its sizes; every other
// property is ignored without a report.
class XiResSpaceHolderImp : public XiSpaceHolderImp {
    XI_TYPE_KIND(XiResSpaceHolderImp, XiSpaceHolderImp)

public:
    explicit XiResSpaceHolderImp(XiResourceImp& node);
    ~XiResSpaceHolderImp() override = default;
};

// Reads one text property; false when nobody takes it.
bool ReadTextProperty(XiResourceImp& node, const XiHandle<XiTextImp>& control);

// The space holder's creator and its registration under its type code.
XiHandle<XiImp>& XiMakeResSpaceHolder(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                      const XiHandle<XiResInterfaceImp>& second);
void RegisterResSpaceHolder();
