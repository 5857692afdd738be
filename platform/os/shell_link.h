#pragma once

#include <cstdint>
#include <string>

// A shell link (".lnk") file, written by our own writer in the shell link
// binary layout: the 76-byte header, a link-info block with the target as
// its local base path, then the working directory and the arguments as
// counted strings, then the terminal block. Texts are Windows-1252 (the
// layout's system code page form); no item-id list is written.
namespace plat {

struct ShellLink {
    std::string target;
    std::string arguments;
    std::string workingDirectory;
    int32_t showCommand = 1; // 1 normal, 2 minimised, 3 maximised
};

// Writes the link to path (replacing a file there); false when a text is
// too long for its 16-bit count or the file cannot be written.
[[nodiscard]] bool WriteShellLink(const ShellLink& link, const char* path);

} // namespace plat
