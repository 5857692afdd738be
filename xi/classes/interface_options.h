#pragma once

#include <cstdint>

class XiInterfaceImp;

// The window style and options of an interface that its C-level
// definition has no room for: the style word and its default, the three
// one-byte options, the maximise box, the modal frame and the native
// window to build in. Owned by the interface, reached through
// XiInterfaceImp::Options(); only the interface changes them, through its
// setters, which know when a change is still allowed (before or after
// creation). GUI thread only.
class XiInterfaceOptions {
public:
    XiInterfaceOptions() = default;
    XiInterfaceOptions(const XiInterfaceOptions&) = delete;
    XiInterfaceOptions& operator=(const XiInterfaceOptions&) = delete;

    // The style word; -1 while none was set.
    int32_t GetStyleFlags() const noexcept { return styleFlags_; }
    int32_t GetStyleDefault() const noexcept { return styleDefault_; }
    bool GetOptionA() const noexcept { return optionA_; }
    bool GetOptionB() const noexcept { return optionB_; }
    bool GetOptionF() const noexcept { return optionF_; }
    bool HasMaximizeBox() const noexcept { return !noMaximizeBox_; }
    // Set when the interface was created with frame kind 3.
    bool IsModalFrame() const noexcept { return modalFrame_; }
    // Set when UseNativeWindow named the native window to build in.
    bool UsesNativeWindow() const noexcept { return usesNativeWindow_; }

private:
    friend class XiInterfaceImp; // its setters check creation, then write here

    // Negative bits count as 0; 0 clears the style word; otherwise the bits
    // replace a word never set (-1) or join the word.
    void SetStyleFlags(int32_t bits) noexcept {
        if (bits < 0)
            bits = 0;
        if (bits == 0)
            styleFlags_ = 0;
        else
            styleFlags_ = styleFlags_ == -1 ? bits : (styleFlags_ | bits);
    }
    // The default style; also joins the style word when that is set.
    void SetStyleDefault(int32_t bits) noexcept {
        styleDefault_ = bits;
        if (styleFlags_ != -1)
            SetStyleFlags(bits);
    }

    int32_t styleFlags_ = -1; // -1: none set
    int32_t styleDefault_ = 4;
    bool optionA_ = false;
    bool optionB_ = false;
    bool optionF_ = false;
    bool noMaximizeBox_ = false;
    bool modalFrame_ = false; // created with frame kind 3
    bool usesNativeWindow_ = false;
};
