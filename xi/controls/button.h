#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/classes/control.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/layout_box.h"

class XiBitmapImp;
class XiResourceImp;
class XiResInterfaceImp;

// XIN errors of the button setters that work only before creation
// (severity 0, the control id as argument; the value is dropped).
constexpr int32_t kXiErrCancelCreated = 18151;
constexpr int32_t kXiErrIconIdCreated = 18152;
constexpr int32_t kXiErrIconOffsetCreated = 18153;
constexpr int32_t kXiErrImageCreated = 18161;
constexpr int32_t kXiErrNativeLookCreated = 18163; // native control and text-left
constexpr int32_t kXiErrNoOutlineCreated = 18228;
constexpr int32_t kXiErrFlatCreated = 18237;

// The mnemonic of a label text: the character after the first '~', else
// after the first '&'. False, with the text unchanged, when there is no
// marker or it is the last character. Otherwise the marker is taken out of
// the text, character is the mnemonic and instance tells which occurrence
// of that character it marks (1 for the first; the marker itself counts,
// so 'a~~b' marks the second '~').
bool XiMnemonicSplit(XiString& text, uint8_t& character, int32_t& instance);

// XiMnemonicSplit on the text, giving each control (a button or a text)
// the mnemonic found; false when there is none.
template <class... Controls> bool XiTakeMnemonic(XiString& text, Controls*... controls) {
    uint8_t character = 0;
    int32_t instance = 0;
    if (!XiMnemonicSplit(text, character, instance))
        return false;
    auto give = [&](auto* control) {
        if (control) {
            control->SetMnemonicChar(character);
            control->SetMnemonicInstance(static_cast<uint16_t>(instance));
        }
    };
    (give(controls), ...);
    return true;
}

// The push button, and the base of the radio button and check box. Its
// settings live in the XI button definition until the control is created;
// afterwards a setter either reaches the live XI object or reports its
// wrong-state error.
class XiButtonImp : public XiControlImp {
    XI_TYPE_OWN(XiButtonImp)

public:
    // A parentless button definition with the id, the rectangle (none when
    // all four words are 0), shown and enabled, and the text.
    XiButtonImp(int32_t id, const XiString& text, const XiRect& rect);
    ~XiButtonImp() override = default;

    // The text as last given, mnemonic marker included; the base's text
    // while none was given.
    void GetText(XiString& out) const override;
    int32_t GetFocusKind() const override { return kXiFocusSelf; }
    // Keeps the text as given, takes its mnemonic and shows it without the
    // marker; once created the interface lays itself out again. The text
    // that GetText answers already changes nothing.
    void SetText(const XiString& text) override;
    void SetFont(const XiFontHandle& font) override;
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    // Without exact, shortened to the maximum sizes by the alignments; the
    // layout rectangle is grown by 2 on every side for a flat button or one
    // with an image.
    void ArrangeLayout(const XiRect& rect, bool exact) override;
    void OnWindowActive(bool active) override;

    bool IsChecked() const;
    void SetChecked(bool checked);
    // Both not created and of one button type, native-control word and
    // text-left flag.
    bool IsSameStyle(const XiHandle<XiControlImp>& other) const;
    void SetPixelRect(const XiRect& rect);
    void SetMnemonicChar(uint8_t character);
    void SetMnemonicInstance(uint16_t instance);
    void SetDefault(bool on);
    void SetCancel(bool on);
    void SetIconId(int32_t id);
    void SetIconX(int16_t x);
    void SetIconY(int16_t y);
    void SetUpBitmap(const XiHandle<XiBitmapImp>& bitmap);
    void SetDownBitmap(const XiHandle<XiBitmapImp>& bitmap);
    void SetDisabledBitmap(const XiHandle<XiBitmapImp>& bitmap);
    void SetHoverBitmap(const XiHandle<XiBitmapImp>& bitmap);
    void SetNativeControl(bool native);
    void SetTextLeft(bool left);
    void SetNoOutline(bool on);
    void SetFlat(int32_t flat);
    void SetHoverSound(const XiString& file);
    void SetBitmapObject(uint32_t pointer);
    void SetBitmapId(uint32_t id);

    // The margins around the text, per side, for the three sizes.
    struct Margins {
        int32_t preferred = 0, minimum = 0, maximum = 0;
    };
    Margins& VerticalMargins() noexcept { return vertical_; }
    Margins& HorizontalMargins() noexcept { return horizontal_; }

protected:
    // The definition's button part; null once created.
    XiBtnDef* Def() const;
    // The created object's button data; null before.
    XiBtnData* Data() const;
    // Reports the error once created (true); false before.
    bool RefusedWhenCreated(int32_t code) const;
    // The text that GetText answers from now on.
    void SetRawText(const XiString& text) { raw_ = text; }

private:
    void SetImage(XI_BITMAP* XiBtnDef::*slot, const XiHandle<XiBitmapImp>& bitmap);

    XiString raw_; // as last given to SetText
    Margins vertical_{2, 2, 2};
    Margins horizontal_{4, 4, 4};
};

// Reads the image and hover properties shared by the button readers; false
// for any other property.
bool ReadButtonImageProperty(XiResourceImp& node, const XiHandle<XiButtonImp>& control);

// Reads the font, the colour parts 10 and 11 and (with margins) the text
// margins of a button; false for any other property.
bool ReadButtonLookProperty(XiResourceImp& node, const XiHandle<XiButtonImp>& control, bool margins);

// Reads one push-button property (then the image properties and the common
// ones); false when nobody takes it.
bool ReadButtonProperty(XiResourceImp& node, const XiHandle<XiButtonImp>& control);

// A push button read from its definition.
class XiResButtonImp : public XiButtonImp {
    XI_TYPE_KIND(XiResButtonImp, XiButtonImp)

public:
    explicit XiResButtonImp(XiResourceImp& node);
    ~XiResButtonImp() override = default;

protected:
    // An empty button, for a derived class that reads the node itself
    // (through ReadButtonProperty for what it does not know).
    XiResButtonImp() : XiButtonImp(0, XiString(""), XiRect{}) {}
};

// The push button's creator and its registration under the type code as a
// resource object and as a button-container item.
XiHandle<XiImp>& XiMakeResButton(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                 const XiHandle<XiResInterfaceImp>& second);
void RegisterResButton(XiResKeywordId typeCode);

// The button-container item registration under the name the runtime's
// registration calls it by.
inline void RegisterButtonChildMaker(XiResKeywordId typeCode, XiResCreator creator) {
    RegisterButtonItemMaker(typeCode, creator);
}
