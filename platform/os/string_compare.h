#pragma once

// Case-sensitive text ordering of the native layer, used where an order is
// stored on disk (string keys of the storage engine) and must not depend on
// the C locale of the process.
namespace plat {

// Negative, 0 or positive as the user's collation (lstrcmpA) orders a
// against b. Both texts are zero-terminated.
int XinStringCompare(const char* a, const char* b) noexcept;
// The same for texts whose lengths are known, which spares measuring them.
// Each is zero-terminated at its length or before it: a length only bounds
// the text.
int XinStringCompare(const char* a, int lengthA, const char* b, int lengthB) noexcept;

// The same over the first n characters of both texts (a shorter text ends
// earlier); 0 when they agree in those n characters. n of 0 or less
// answers 0.
int XinStringCompareN(const char* a, const char* b, int n) noexcept;

} // namespace plat
