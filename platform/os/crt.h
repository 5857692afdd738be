#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>

// The few C-runtime services whose Windows behaviour the core relies on,
// made independent of the process's C locale (the GUI toolkit
// changes it at start-up).
namespace plat {

// 15-bit pseudo-random source with the range of the Windows rand (0..32767),
// private to the system so that no library's use of rand disturbs it.
constexpr int kRandMax = 32767;
int Rand() noexcept;
void Srand(uint32_t seed) noexcept;

// printf-style formatting in the "C" locale. Writes into buffer when the
// result fits in size bytes, else into a new heap buffer (release it with
// delete[]); returns the buffer that holds the text and sets *length.
char* VFormat(char* buffer, size_t size, int32_t* length, const char* format, va_list args)
    __attribute__((format(printf, 4, 0)));
// snprintf in the "C" locale.
int FormatC(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Local-time conversion; false when the time cannot be converted.
bool LocalTime(time_t value, struct tm* out) noexcept;

}  // namespace plat
