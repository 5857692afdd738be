#pragma once

#include <string>

// The process's current directory, with no limit on its length.
namespace plat {

// Stores the current directory; false when it cannot be determined.
bool GetCurrentDir(std::string& out);

// Makes the directory current. The text may use '\' and another letter case
// than the directory's own name (ResolvePath); false when it cannot be
// entered (also for an empty text).
[[nodiscard]] bool SetCurrentDir(const char* directory);

// Creates one directory (its parent must exist); false when it cannot.
[[nodiscard]] bool MakeDir(const char* directory);

} // namespace plat
