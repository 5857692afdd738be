#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/controls/button.h"
#include "xi/controls/text.h"

class XiResourceImp;

// XIN error of the toggle looks and the separate label once created.
constexpr int32_t kXiErrToggleLookCreated = 18154; // push look, separate label
constexpr int32_t kXiErrTabLookCreated = 18155;

// The toggle buttons: the radio button and the check box. Either may show
// its label as a separate static text beside it (AttachLabel), which then
// follows the button's text, mnemonic and attributes.
class XiToggleImp : public XiButtonImp {
public:
    // Before creation the label gets the change first.
    void SetAttributeBits(uint32_t mask, bool on) override;
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    // A maximum size always clamps; the push look is stored grown by 2.
    void ArrangeLayout(const XiRect& rect, bool exact) override;
    // A text control with the button's text (without marker), rectangle,
    // font, colours, visibility and tool tip, linked to the button as its
    // label and added to the parent. 18154 once created.
    void AttachLabel(const XiHandle<XiControlImp>& parent);
    void GetLabel(XiHandle<XiTextImp>& out) const { out = label_; }

protected:
    XiToggleImp(int32_t id, const XiString& text, const XiRect& rect, int32_t kind, int32_t pushKind);
    // Keeps the raw text and takes its mnemonic onto the button and the
    // label; the stripped text goes to the button (unless ownText is false
    // and there is a label) and to the label.
    void SetToggleText(const XiString& text, bool ownText);
    // The definition's or object's button type.
    int32_t Kind() const;
    // Sets the button type before creation; the error once created.
    void SetKind(int32_t kind, int32_t error);

    XiHandle<XiTextImp> label_;

private:
    int32_t pushKind_; // the type of the push look
};

class XiRadioButtonImp : public XiToggleImp {
    XI_TYPE_KIND(XiRadioButtonImp, XiButtonImp)

public:
    XiRadioButtonImp(int32_t id, const XiString& text, const XiRect& rect);
    ~XiRadioButtonImp() override = default;

    int32_t GetFocusKind() const override { return kXiFocusSelf; }
    void SetText(const XiString& text) override { SetToggleText(text, true); }
    void SetPushLook(bool on) { SetKind(on ? kXiBtnDrawn5 : kXiBtnRadio, kXiErrToggleLookCreated); }
    void SetTabLook(bool on) { SetKind(on ? kXiBtnRadio2 : kXiBtnRadio, kXiErrTabLookCreated); }
};

class XiCheckBoxImp : public XiToggleImp {
    XI_TYPE_KIND(XiCheckBoxImp, XiButtonImp)

public:
    XiCheckBoxImp(int32_t id, const XiString& text, const XiRect& rect);
    ~XiCheckBoxImp() override = default;

    // Itself for its inner id, else the base's search.
    void FindByInnerId(XiHandle<XiControlImp>& out, int32_t id) override;
    int32_t GetFocusKind() const override { return kXiFocusSelf; }
    // With a label only the label shows the text.
    void SetText(const XiString& text) override { SetToggleText(text, false); }
    void SetPushLook(bool on) { SetKind(on ? kXiBtnDrawn4 : kXiBtnCheck, kXiErrToggleLookCreated); }
    int32_t GetInnerId() const noexcept { return innerId_; }
    void SetInnerId(int32_t id) noexcept { innerId_ = id; }
    // The check box's number (1795) is its item number.
    int32_t GetItemNumber() const override { return innerId_; }
    void SetItemNumber(int32_t number) noexcept { innerId_ = number; }

private:
    int32_t innerId_ = -1; // -1: none
};

// Applies a style keyword to a toggle read from a definition; false (and
// nothing changed) for a keyword the kind does not know.
bool ApplyToggleStyle(XiToggleImp& toggle, bool radio, int32_t keyword, const XiHandle<XiControlImp>& labelParent);

class XiResRadioButtonImp : public XiRadioButtonImp {
    XI_TYPE_KIND(XiResRadioButtonImp, XiRadioButtonImp)

public:
    XiResRadioButtonImp(XiResourceImp& node, const XiHandle<XiControlImp>& labelParent);
    ~XiResRadioButtonImp() override = default;
    bool ApplyStyle(int32_t keyword, const XiHandle<XiControlImp>& labelParent);
    bool IsStyleGiven() const noexcept { return styleGiven_ != 0; }
    // One property of a radio-button definition (the checked state, the
    // style, then the look, image and common properties); false when none
    // of them takes it.
    bool ReadRadioButtonProperty(XiResourceImp& node, const XiHandle<XiControlImp>& labelParent);

protected:
    // An empty radio button, for a derived class that reads the node itself.
    XiResRadioButtonImp() : XiRadioButtonImp(0, XiString(""), XiRect{}) {}

private:
    uint8_t styleGiven_ = 0;
};

class XiResCheckBoxImp : public XiCheckBoxImp {
    XI_TYPE_KIND(XiResCheckBoxImp, XiCheckBoxImp)

public:
    XiResCheckBoxImp(XiResourceImp& node, const XiHandle<XiControlImp>& labelParent);
    ~XiResCheckBoxImp() override = default;
    bool ApplyStyle(int32_t keyword, const XiHandle<XiControlImp>& labelParent);
    bool IsStyleGiven() const noexcept { return styleGiven_ != 0; }
    // One property of a check-box definition, as the radio button's reader.
    bool ReadCheckBoxProperty(XiResourceImp& node, const XiHandle<XiControlImp>& labelParent);

protected:
    // An empty check box, for a derived class that reads the node itself.
    XiResCheckBoxImp() : XiCheckBoxImp(0, XiString(""), XiRect{}) {}

private:
    uint8_t styleGiven_ = 0;
};
