#pragma once

#include <cstdint>

// Classes and case of the system's 8-bit (Windows-1252) characters as the
// Windows user locale gives them, independent of the C locale. Codes are
// unsigned bytes; codes of 256 or more (keys that are no characters) are in
// no class and keep their case.
namespace xivalid {

bool IsPrintable(int32_t code) noexcept;
bool IsLetter(int32_t code) noexcept;
bool IsDigit(int32_t code) noexcept;
int32_t ToUpper(int32_t code) noexcept;
int32_t ToLower(int32_t code) noexcept;
// The code of a text's character (never negative).
inline int32_t CodeOf(char c) noexcept {
    return static_cast<unsigned char>(c);
}

} // namespace xivalid
