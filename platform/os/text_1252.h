#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The one conversion between the system's 8-bit Windows-1252 text and the
// UTF-8 (Unicode) text of the toolkit and the terminal.
namespace plat {

std::string Utf8From1252(std::string_view text);
// Characters that 1252 cannot hold become '?'.
std::string Cp1252FromUtf8(std::string_view text);
// The 1252 byte of one Unicode character, or 0 when 1252 has none.
unsigned char Cp1252FromUnicode(uint32_t code_point);
uint32_t UnicodeFrom1252(unsigned char c);

} // namespace plat
