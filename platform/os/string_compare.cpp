#include "platform/os/string_compare.h"

#include <cstring>
#include <vector>

#include "platform/os/collation.h"

namespace plat {

int XinStringCompare(const char* a, const char* b) noexcept {
    return lstrcmpA(a ? a : "", b ? b : "");
}

int XinStringCompare(const char* a, int lengthA, const char* b, int lengthB) noexcept {
    return Collate(a, static_cast<size_t>(lengthA), b, static_cast<size_t>(lengthB), false);
}

namespace {

// Copies at most n characters of text into out (terminated).
const char* Prefix(const char* text, int n, char* small, std::vector<char>& big) {
    char* out = small;
    if (n >= 256) {
        big.resize(static_cast<size_t>(n) + 1);
        out = big.data();
    }
    size_t length = text ? strnlen(text, static_cast<size_t>(n)) : 0;
    if (length)
        std::memcpy(out, text, length);
    out[length] = '\0';
    return out;
}

} // namespace

int XinStringCompareN(const char* a, const char* b, int n) noexcept {
    if (n <= 0)
        return 0;
    char smallA[256];
    char smallB[256];
    std::vector<char> bigA;
    std::vector<char> bigB;
    return lstrcmpA(Prefix(a, n, smallA, bigA), Prefix(b, n, smallB, bigB));
}

} // namespace plat
