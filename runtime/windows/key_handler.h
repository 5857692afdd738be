#pragma once

#include <cassert>
#include <cstdint>

#include "core/defs/keyword.h"
#include "runtime/app/context.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;
struct XiKeyEvent;

// Keyword ids of a window's key handler definition.
constexpr XiResKeywordId kXiKwKeyList = 3788;
constexpr XiResKeywordId kXiKwKeyCode = 3737;
constexpr XiResKeywordId kXiKwKeyModifiers = 3496;
constexpr XiResKeywordId kXiKwKeyPlain = 3789;      // no modifier
constexpr XiResKeywordId kXiKwKeySecondOnly = 3790; // the second modifier alone
constexpr XiResKeywordId kXiKwKeyFirstOnly = 3791;  // the first modifier alone
constexpr XiResKeywordId kXiKwKeyBoth = 3792;       // both modifiers
constexpr XiResKeywordId kXiKwKeyAnyModifiers = 3793;
constexpr XiResKeywordId kXiKwKeyVariable = 3729;
constexpr XiResKeywordId kXiKwFirstModifierVariable = 3731;
constexpr XiResKeywordId kXiKwSecondModifierVariable = 3730;
constexpr XiResKeywordId kXiKwActions = 3294;

// The modifier states of a key event as mask bits. The first modifier is
// the key event's shift flag, the second its control flag.
enum XiCvKeyMask : uint8_t {
    kXiKeyMaskPlain = 1,
    kXiKeyMaskSecond = 2,
    kXiKeyMaskFirst = 4,
    kXiKeyMaskBoth = 8,
    kXiKeyMaskAny = 15,
};
uint8_t XiCvKeyEventMask(const XiKeyEvent& key) noexcept;
// The mask bits a modifier keyword stands for; 0 for any other keyword.
uint8_t XiCvKeyMaskOfKeyword(int32_t keyword) noexcept;
// Whether a window offers the key code to its key handlers at all: the
// editing and navigation keys (Tab, Enter, Escape, the number-pad keys,
// Delete, the function and cursor keys); letters and digits never.
bool XiCvWindowOffersKey(int32_t key) noexcept;

// One key handler of a window definition: the keys it takes with the
// modifier states in which it takes each, the variables that receive the
// key and its modifiers, and the actions that run. A plain record owned by
// its window; not counted.
class WindowKeyHandler {
public:
    static constexpr int32_t kCapacity = 200;

    // A handler that takes no key.
    WindowKeyHandler() = default;
    // Reads the handler from the reader's current composite. The key list
    // is read in the order written: a key code applies to the modifier
    // keywords that follow it. The actions are made in the context.
    WindowKeyHandler(XiResourceImp& reader, const XiCvContext& context);
    WindowKeyHandler(const WindowKeyHandler&) = delete;
    WindowKeyHandler& operator=(const WindowKeyHandler&) = delete;

    // Joins the mask to the key's entry, or gives the key the first free
    // entry; a key beyond the 200th distinct one is ignored, as are codes
    // that no entry can hold (0 marks the end of the used entries).
    void AddKey(int32_t key, uint8_t mask);
    // True when the key has an entry whose mask holds the event's state.
    bool HandlesKey(const XiKeyEvent& key) const noexcept;
    bool Matches(const XiKeyEvent& key) const noexcept { return HandlesKey(key); }
    // Binds the three variables (each one that fails to bind is dropped)
    // and the actions in the context.
    void Bind(const XiCvContext& context);
    // When the handler matches: the key code and the two modifier flags go
    // into their variables, the actions run with a Boolean result that
    // starts true, and the key is taken when they go on to the end or return
    // with the result still true. Without actions a matching key is taken.
    bool HandleKey(const XiKeyEvent& key, const XiCvContext& context);

    int32_t GetKeyCount() const noexcept;
    uint16_t KeyAt(int32_t index) const noexcept {
        assert(index >= 0 && index < kCapacity);
        return keys_[index];
    }
    uint8_t MaskAt(int32_t index) const noexcept {
        assert(index >= 0 && index < kCapacity);
        return masks_[index];
    }

private:
    void ReadKeyList(XiResourceImp& reader);

    uint16_t keys_[kCapacity] = {};
    uint8_t masks_[kCapacity] = {};
    ActionExpression keyVariable_;
    ActionExpression firstModifierVariable_;
    ActionExpression secondModifierVariable_;
    XiResAction actions_;
};

// The name the window code and its tests used first.
using XiCvKeyHandler = WindowKeyHandler;

// Binds the expression in the context; one that fails is emptied, so that
// it is skipped later.
void XiCvBindOrDrop(ActionExpression& expression, const XiCvContext& context);
// Runs the actions in the context; kXiExecuteGoOn without actions.
ExecuteStatus XiCvRunActions(const XiResAction& actions, const XiCvContext& context,
                             const XiValue& result = XiValue());
