/*
 * Runtime helpers that give the same results whatever the process locale: a seeded random sequence
 * and printf-style formatting under the "C" locale, plus a local-time conversion. Both formatters
 * hold a CLocaleScope while they run.
 */
#include "platform/os/crt.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace plat {

namespace {
uint32_t g_randState = 1;  // the Windows default seed

// The "C" locale, made once; formatting switches this thread to it and back.
locale_t CLocale() noexcept {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

class CLocaleScope {
public:
    // uselocale changes the calling thread only and answers its previous locale, which the
    // destructor restores.
    CLocaleScope() noexcept : old_(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(old_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t old_;
};
}  // namespace

int Rand() noexcept {
    // The linear congruential step of the Windows C runtime.
    g_randState = g_randState * 214013u + 2531011u;
    // Bits 16 to 30 give 0 to 32767: seed 1 steps to 2745024, so the first answer is 41.
    return static_cast<int>((g_randState >> 16) & 0x7FFF);
}

void Srand(uint32_t seed) noexcept { g_randState = seed; }

int FormatC(char* buffer, size_t size, const char* format, ...) {
    CLocaleScope scope;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

char* VFormat(char* buffer, size_t size, int32_t* length, const char* format, va_list args) {
    CLocaleScope scope;
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    int n = vsnprintf(buffer, size, format, args);
    if (n < 0) {
        va_end(again);
        if (size > 0)
            buffer[0] = '\0';
        *length = 0;
        return buffer;
    }
    if (static_cast<size_t>(n) < size) {
        va_end(again);
        *length = n;
        return buffer;
    }
    // With size 8, seven characters fit beside the NUL; eight get a new array of 9, which the
    // caller must delete[] when the result is not buffer.
    char* big = new char[static_cast<size_t>(n) + 1];
    vsnprintf(big, static_cast<size_t>(n) + 1, format, again);
    va_end(again);
    *length = n;
    return big;
}

bool LocalTime(time_t value, struct tm* out) noexcept { return localtime_r(&value, out) != nullptr; }

}  // namespace plat
