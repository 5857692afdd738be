#pragma once

#include "core/string.h"

// An amount of money written out in English words, as cheques show it:
// "One Thousand Two Hundred Thirty-Four Dollars and 56 Cents". The text is
// read as a decimal number (its leading number; 0 when it has none). The
// words come from the amount rounded to cents; "Dollar" stands only for an
// unrounded amount from 0.9999999 to 1.99999. Amounts below 0, above
// 9999999.99 or not finite give the empty text.
XiString XiRwAmountInWords(const XiString& text);
