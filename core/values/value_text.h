#pragma once

#include <cstdint>

#include "core/string.h"

class XiValueImp;

// Reading and writing of the text forms of values. Every reader and writer
// here works the same whatever the process's C locale is: the decimal point is
// always ".", white space is the C locale's.

// How reading a number at the start of a text went.
enum class XiNumberRead {
    kNumber,    // a number was read
    kNone,      // no number at the start (the value is 0)
    kOverflow,  // the number is too large for the target (the value saturates)
    kUnderflow, // a floating-point number too small for the target (the value is 0)
};

// Leading white space, an optional sign and decimal digits, as atol reads them;
// text after the digits is ignored. The value saturates at the 64-bit range.
XiNumberRead XiReadDecimalInteger(const char* text, int64_t* value);
// Leading white space, an optional sign, then the longest decimal
// floating-point number (also "inf" and "nan"), as strtod reads it in the C
// locale; text after the number is ignored. An overflow gives +-infinity.
XiNumberRead XiReadDouble(const char* text, double* value);
// The same into a float.
XiNumberRead XiReadFloat(const char* text, float* value);
// "TRUE" (1) or "FALSE" (0) without regard to letter case; false for other texts.
bool XiReadBooleanText(const char* text, uint8_t* value);
// After white space, a text starting with "0" is read as a C-style integer:
// "0x" or "0X" and hexadecimal digits, else octal digits, into an unsigned
// 32-bit accumulator whose bits give the result. False, with nothing read,
// when the text does not start with "0".
bool XiReadCStyleInteger(const char* text, int32_t* value);

// Raw text form of the data of a number, Boolean or date-time code, written
// into a buffer of size bytes (cut to size - 1 characters, always
// zero-terminated). False for codes without a raw form or a size below 1.
bool XiFormatRawText(int32_t typeCode, const void* data, char* buffer, int32_t size);

// Value form of a ShortInt, LongInt, Float, Double or Boolean value, written
// into a buffer without allocating: its length (no terminating 0 is written),
// or -1 for a null, another type, an infinite or NaN number, or a text longer
// than size. XiValueFormText gives the same text.
int32_t XiNumberText(XiValueImp& source, char* buffer, int32_t size);

// Value form of a value: the text that a text destination of a value-to-value
// conversion receives. False for values without a text form (Array, Object,
// Binary, Unknown).
bool XiValueFormText(XiValueImp& source, XiString& out);

// Copies a text into a buffer of size bytes, cut to size - 1 characters; the
// last byte of the buffer is always set to 0. False when size is below 1.
bool XiCopyTextTruncated(const char* text, char* buffer, int32_t size);
