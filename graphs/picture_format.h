#pragma once

#include "core/string.h"

// Writes a number by a picture: each picture character is one output
// position (digit places 9 and Z, the thousands comma, the floating symbols
// $ * + - ( left of the point; 9 Z + - ) C D % right of it). The result is
// the filled picture without its leading blanks. A value that is not a
// finite number gives the empty text. Never fails.
XiString FormatPicture(double value, const XiString& picture);
