/*
 * Classifies and case-converts single Windows-1252 codes with the platform's case mapping.
 * IsLetter rests on IsPrintable and on that mapping rather than on a table of letters.
 */
#include "db/rules/validation/character_class.h"

#include "platform/os/collation.h"

namespace xivalid {

bool IsPrintable(int32_t code) noexcept {
    if (code < 0x20 || code > 0xFF || code == 0x7F)
        return false;
    // The five codes that 1252 leaves undefined.
    return code != 0x81 && code != 0x8D && code != 0x8F && code != 0x90 && code != 0x9D;
}

bool IsLetter(int32_t code) noexcept {
    // This test also keeps the code within 0 to 255, so the cast below loses nothing.
    if (!IsPrintable(code))
        return false;
    const auto c = static_cast<unsigned char>(code);
    if (plat::ToUpper1252(c) != c || plat::ToLower1252(c) != c)
        return true;
    // Letters without a case partner: sharp s, the ordinal indicators, micro.
    return code == 0xDF || code == 0xAA || code == 0xBA || code == 0xB5;
}

bool IsDigit(int32_t code) noexcept {
    return code >= '0' && code <= '9';
}

int32_t ToUpper(int32_t code) noexcept {
    // Without the range check the cast would cut key code 303 to 47, the code of '/'.
    if (code < 0 || code > 0xFF)
        return code;
    return plat::ToUpper1252(static_cast<unsigned char>(code));
}

int32_t ToLower(int32_t code) noexcept {
    if (code < 0 || code > 0xFF)
        return code;
    return plat::ToLower1252(static_cast<unsigned char>(code));
}

} // namespace xivalid
