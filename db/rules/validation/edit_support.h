#pragma once

#include <cstdint>
#include <string>

#include "core/string.h"
#include "core/values/value.h"
#include "db/fileeng/validation.h"

// What the editing rules (templates and pictures) share: the key codes that
// reach them, the caret keys over a selection, texts between the value and
// the editing state, and typing a whole text through a validator.
namespace xivalid {

enum : int32_t {
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEscape = 27,
    kKeyDelete = 127,
    kKeyDeleteAlt = 317,
    kKeyRight = 303,
    kKeyLeft = 304,
    kKeyHome = 307,
    kKeyEnd = 308,
};

inline bool IsDeleteKey(int32_t key) noexcept {
    return key == kKeyDelete || key == kKeyDeleteAlt;
}

// Right, Left, Home and End collapse the selection to its new caret (within
// 0 to length); false (nothing changed) for any other key.
// REQUIRES: length >= 0.
bool MoveSelection(int32_t key, int32_t length, int32_t& start, int32_t& end);

// The value's text; empty for none and for a null value.
std::string TextOf(const XiValue& value);
inline XiString ToText(const std::string& text) {
    return XiString(text.c_str(), static_cast<int32_t>(text.size()));
}

// Types the text key by key into a scratch control that stands in for the
// validator's own, then takes the value from it; the validator's control
// is put back. Nothing for an empty value handle.
void TypeIntoScratch(XiDbValidateImp& validator, const XiString& text, const XiValue& value);

} // namespace xivalid
