#pragma once

// Ordering of 8-bit Windows-1252 text as the Windows user locale orders it
// (what lstrcmpA and lstrcmpiA answer), independent of the C locale.
//
// Levels, each consulted only on a tie of the ones before it:
//  1. base characters: symbols and punctuation (by code) before digits before
//     letters; letters by their base letter without regard to case or accent
//     (Æ, Œ and ß count as AE, OE and ss); hyphen and apostrophe are ignored;
//  2. accents: the plain letter before its accented forms;
//  3. case: lower case before upper case (a < A < b < B);
//  4. the ignored hyphens and apostrophes.
// The ignore-case form stops after level 2.
#include <cstddef>
#include <cstdint>

namespace plat {

// Negative, 0 or positive as a orders before, equal to, or after b.
int lstrcmpA(const char* a, const char* b) noexcept;
int lstrcmpiA(const char* a, const char* b) noexcept;
// The same order for texts whose lengths are known (each NUL-terminated
// at its length or before it: a length only bounds the text); ignoreCase
// as lstrcmpiA.
int Collate(const char* a, size_t lengthA, const char* b, size_t lengthB, bool ignoreCase) noexcept;
// A hash of the NUL-terminated text that is the same for every two texts
// Collate finds equal with ignoreCase: it takes the base letters and their
// accents, not their case nor the ignored characters.
uint64_t CollateHashIgnoringCase(const char* text) noexcept;

// Case mapping of the 1252 letters (ASCII and the accented Latin letters).
unsigned char ToLower1252(unsigned char c) noexcept;
unsigned char ToUpper1252(unsigned char c) noexcept;

} // namespace plat
