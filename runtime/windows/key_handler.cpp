/*
 * Reads a window's key handler from its definition, decides which key events it answers and runs
 * its actions for them. Reading fills a fixed table of key codes, each with a mask of the modifier
 * states it reacts to, and Bind then ties the variables and actions to the window's context.
 * HandleKey checks an event against that table, writes key and modifiers to the variables and runs
 * the actions, whose result decides whether the key counts as handled. Bind has to come before the
 * first HandleKey.
 */
#include "runtime/windows/key_handler.h"

#include "core/defs/resource_reader.h"
#include "script/actions/statement_results.h"
#include "script/model/action_group.h"
#include "xi/classes/event_records.h"

// The pair is tested first; otherwise shift with control would be taken for shift alone.
uint8_t XiCvKeyEventMask(const XiKeyEvent& key) noexcept {
    if (key.shift && key.control)
        return kXiKeyMaskBoth;
    if (key.shift)
        return kXiKeyMaskFirst;
    if (key.control)
        return kXiKeyMaskSecond;
    return kXiKeyMaskPlain;
}

// Any other keyword gives 0, a mask that AddKey refuses.
uint8_t XiCvKeyMaskOfKeyword(int32_t keyword) noexcept {
    switch (keyword) {
    case kXiKwKeyPlain:
        return kXiKeyMaskPlain;
    case kXiKwKeySecondOnly:
        return kXiKeyMaskSecond;
    case kXiKwKeyFirstOnly:
        return kXiKeyMaskFirst;
    case kXiKwKeyBoth:
        return kXiKeyMaskBoth;
    case kXiKwKeyAnyModifiers:
        return kXiKeyMaskAny;
    default:
        return 0;
    }
}

// Both ends of each range belong to it: 45 and 57 are offered, 44 and 58 are not.
bool XiCvWindowOffersKey(int32_t key) noexcept {
    switch (key) {
    case 9:
    case 13:
    case 27:
    case 42:
    case 43:
    case 127:
    case 312:
    case 315:
    case 317:
        return true;
    default:
        return (key >= 45 && key <= 57) || (key >= 303 && key <= 310) || (key >= 331 && key <= 342) ||
               (key >= 372 && key <= 375);
    }
}

// Entries may come in any order, and several key lists add up in the same table. A definition that
// is not composite leaves the handler without keys, so it answers no event.
WindowKeyHandler::WindowKeyHandler(XiResourceImp& reader, const XiCvContext& context) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwKeyList:
            ReadKeyList(reader);
            break;
        case kXiKwKeyVariable:
            keyVariable_.Read(reader);
            break;
        case kXiKwFirstModifierVariable:
            firstModifierVariable_.Read(reader);
            break;
        case kXiKwSecondModifierVariable:
            secondModifierVariable_.Read(reader);
            break;
        case kXiKwActions:
            MakeGroupAction(actions_, reader, XiResVariableContext(context));
            break;
        default:
            reader.ReportUnknownProperty();
            break;
        }
    }
}

void WindowKeyHandler::ReadKeyList(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    // Each modifier entry applies to the code read last. Code 13 followed by two modifier entries
    // gives one table entry with both masks; a modifier entry before any code meets 0 and is
    // ignored, and a code without modifiers adds nothing.
    int32_t key = 0; // the key code the modifier keywords apply to
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwKeyCode:
            key = reader.GetInteger();
            break;
        case kXiKwKeyModifiers:
            AddKey(key, XiCvKeyMaskOfKeyword(reader.GetKeyword()));
            break;
        default:
            break; // other entries of a key list carry nothing for the handler
        }
    }
}

// A code already in the table gains the new mask bits instead of a second entry. When the table is
// full, a further code is dropped silently.
void WindowKeyHandler::AddKey(int32_t key, uint8_t mask) {
    // A 0 entry ends the used part, so code 0 has no entry of its own: taking
    // a free entry for it would leave its mask bits to the next key added.
    if (key <= 0 || key > 0xFFFF || mask == 0)
        return;
    for (int32_t i = 0; i < kCapacity; ++i) {
        // Writing the code claims the free entry, and the test below then matches it. Entries thus
        // fill from the front without gaps, which HandlesKey and GetKeyCount rely on.
        if (keys_[i] == 0)
            keys_[i] = static_cast<uint16_t>(key);
        if (keys_[i] == key) {
            masks_[i] |= mask;
            return;
        }
    }
}

bool WindowKeyHandler::HandlesKey(const XiKeyEvent& key) const noexcept {
    const uint8_t bit = XiCvKeyEventMask(key);
    for (int32_t i = 0; i < kCapacity && keys_[i] != 0; ++i) {
        // AddKey keeps one entry per code, so the first match decides.
        if (keys_[i] == key.key)
            return (masks_[i] & bit) != 0;
    }
    return false;
}

int32_t WindowKeyHandler::GetKeyCount() const noexcept {
    int32_t count = 0;
    while (count < kCapacity && keys_[count] != 0)
        ++count;
    return count;
}

// A variable that fails to bind is emptied and the others are still bound.
void WindowKeyHandler::Bind(const XiCvContext& context) {
    for (ActionExpression* variable : {&keyVariable_, &firstModifierVariable_, &secondModifierVariable_})
        XiCvBindOrDrop(*variable, context);
    if (actions_.IsSet())
        actions_->Bind(XiResVariableContext(context));
}

bool WindowKeyHandler::HandleKey(const XiKeyEvent& key, const XiCvContext& context) {
    if (!HandlesKey(key))
        return false;
    const XiResVariableContext running(context);
    // The variables are set before the actions run, so that these can read the key that started
    // them.
    XiSetOutput(keyVariable_, running, XiValue(static_cast<int32_t>(key.key)));
    XiSetOutput(firstModifierVariable_, running, XiValue(key.shift));
    XiSetOutput(secondModifierVariable_, running, XiValue(key.control));
    if (actions_.IsEmpty())
        return true;
    // The result starts as true, so a return that leaves it alone still counts as handled; only a
    // return with false, or a status other than going on or returning, gives the key back.
    const XiValue result(true);
    const ExecuteStatus status = XiCvRunActions(actions_, context, result);
    return status == kXiExecuteGoOn || (status == kXiExecuteReturn && result.AsBoolean());
}

// An expression that was never read is left alone, as there is nothing to bind.
void XiCvBindOrDrop(ActionExpression& expression, const XiCvContext& context) {
    if (expression.Defined.IsEmpty() && expression.Bound.IsEmpty())
        return;
    if (!expression.Bind(XiResScope(context), XiHandle<XiExprParserImp>()))
        expression.Set(XiExpr());
}

// Having no actions counts as having run through them, so callers need no check of their own.
ExecuteStatus XiCvRunActions(const XiResAction& actions, const XiCvContext& context, const XiValue& result) {
    if (actions.IsEmpty())
        return kXiExecuteGoOn;
    const XiResAction keep(actions); // the actions may replace what holds them
    return keep->Execute(XiResVariableContext(context), result);
}
