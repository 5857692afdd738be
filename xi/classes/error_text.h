#pragma once

#include <cstdint>

// The texts of the numbered errors that the XI layers report through the
// native layer's error entry.
struct XinErrorRow {
    int32_t code;
    const char* text;
};
extern const XinErrorRow XinErrorTable[];

// The row's text; a code without a row gives "XIN Error <code>" in one
// process-wide buffer that the next such call overwrites.
const char* XinErrorText(int32_t code);
