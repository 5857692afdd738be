#pragma once

#include <cstdint>

// The failure codes that both the window calls (GetLastError) and the
// class-key calls answer, defined once so that both kinds of header can
// be used in one file.
namespace plat {

constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;

} // namespace plat
