/*
 * Holds the editing steps that do not depend on one kind of rule. TypeIntoScratch drives a
 * validator through its own FilterKey, so converted text obeys the same rules as typed text.
 */
#include "db/rules/validation/edit_support.h"

#include <algorithm>
#include <cassert>

namespace xivalid {

bool MoveSelection(int32_t key, int32_t length, int32_t& start, int32_t& end) {
    assert(length >= 0);
    switch (key) {
    case kKeyRight:
        // Both arrows count from end: with length 8, a selection from 2 to 5 collapses to 6 on
        // Right and to 4 on Left.
        end = std::min(end + 1, length);
        break;
    case kKeyLeft:
        end = std::max(end - 1, 0);
        break;
    case kKeyHome:
        end = 0;
        break;
    case kKeyEnd:
        end = length;
        break;
    default:
        return false;
    }
    start = end;
    return true;
}

std::string TextOf(const XiValue& value) {
    XiString text;
    if (value.IsSet())
        value->ToString(text);
    return std::string(text.c_str(), static_cast<size_t>(text.GetLength()));
}

void TypeIntoScratch(XiDbValidateImp& validator, const XiString& text, const XiValue& value) {
    if (value.IsEmpty())
        return;
    const XiDbTextControl previous = validator.GetTarget();
    validator.SetTarget(XiDbTextControl(new XiDbStringControlSelectionImp()));
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        // A new variable for each character, since FilterKey may replace the key.
        int32_t key = static_cast<unsigned char>(text[i]);
        (void)validator.FilterKey(0, key);
    }
    XiValue out = value;
    validator.GetValue(out);
    validator.SetTarget(previous);
}

} // namespace xivalid
