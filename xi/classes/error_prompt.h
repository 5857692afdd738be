#pragma once

#include <cstdint>

// The standard handler of the XIN error entry: shows the error's text and
// answers 1 (terminate) or 0 (continue). A fatal error (severity 1) is only
// shown and always terminates; any other asks the user.
uint16_t XinErrorPrompt(int32_t code, int32_t severity, int32_t argument);
