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

// The default text of a state error of the class layer (18000 to 18999:
// a control's setter, getter or operation called in the wrong state or on
// a kind without it), naming the control by a "%d" for its id and what was
// asked of it; null for a code without one. A project's own string
// (code - 13000) takes precedence where it has one.
const char* XinStateErrorDefaultText(int32_t code);
// The text of a numbered error that the table above leaves without one (the
// print run's, the text editor's anchor check); null for any other code.
const char* XinErrorExtraText(int32_t code);
