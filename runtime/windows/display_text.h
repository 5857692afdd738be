#pragma once

#include "core/string.h"
#include "core/values/value.h"

// The text a list column, a cell or a field shows for a value: a value of a
// database domain with a validation definition is formatted by that
// definition (an empty text for a null value when null display is off);
// any other value shows its plain text, an empty handle the empty text.
XiString& FormatValueText(XiString& out, const XiValue& value);

// The name the lists use for the same text.
inline XiString& XiCvValueDisplayText(XiString& out, const XiValue& value) {
    return FormatValueText(out, value);
}
