#include "platform/os/shell_link.h"

#include <cstdio>

#include <sys/stat.h>

#include "platform/os/file_share.h"

namespace plat {

namespace {

// Header, offset size meaning:
//   0   4  header size, 0x4C
//   4  16  class id 00021401-0000-0000-C000-000000000046
//  20   4  link flags
//  24   4  file attributes of the target
//  28  24  creation, access and write times (FILETIME each; 0: unknown)
//  52   4  file size of the target (low 32 bits)
//  56   4  icon index
//  60   4  show command (1 normal, 3 maximised, 7 minimised without activation)
//  64   2  hot key, then 10 reserved bytes
constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint8_t kClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                  0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t kHasLinkInfo = 0x2;
constexpr uint32_t kHasWorkingDir = 0x10;
constexpr uint32_t kHasArguments = 0x20;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeArchive = 0x20;
constexpr uint32_t kShowMinimisedNoActivate = 7;

// Link info: size, header size 0x1C, flags (1: volume id and local base
// path), volume id offset, local base path offset, network link offset,
// common path suffix offset; then the volume id (size 0x11, drive type 3
// fixed, serial 0, label offset 0x10, empty label), the base path and the
// empty suffix, each ending in a zero byte.
constexpr uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr uint32_t kVolumeIdSize = 0x11;

void Put32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void Put16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

bool PutCounted(std::string& out, const std::string& text) {
    if (text.size() > 0xFFFF)
        return false;
    Put16(out, static_cast<uint16_t>(text.size()));
    out += text;
    return true;
}

} // namespace

bool WriteShellLink(const ShellLink& link, const char* path) {
    if (!path || !*path || link.target.empty())
        return false;
    uint32_t flags = kHasLinkInfo;
    if (!link.workingDirectory.empty())
        flags |= kHasWorkingDir;
    if (!link.arguments.empty())
        flags |= kHasArguments;
    struct stat status {};
    const bool known = ::stat(ResolvePath(link.target.c_str()).c_str(), &status) == 0;
    const uint32_t attributes = known && S_ISDIR(status.st_mode) ? kAttributeDirectory : kAttributeArchive;
    const uint32_t size = known ? static_cast<uint32_t>(status.st_size) : 0;
    const uint32_t show = link.showCommand == 2 ? kShowMinimisedNoActivate : link.showCommand == 3 ? 3 : 1;

    std::string out;
    Put32(out, kHeaderSize);
    out.append(reinterpret_cast<const char*>(kClassId), sizeof kClassId);
    Put32(out, flags);
    Put32(out, attributes);
    out.append(24, '\0');
    Put32(out, size);
    Put32(out, 0); // icon index
    Put32(out, show);
    out.append(12, '\0'); // hot key and reserved

    const uint32_t volumeOffset = kLinkInfoHeaderSize;
    const uint32_t baseOffset = volumeOffset + kVolumeIdSize;
    const uint32_t suffixOffset = baseOffset + static_cast<uint32_t>(link.target.size()) + 1;
    Put32(out, suffixOffset + 1);
    Put32(out, kLinkInfoHeaderSize);
    Put32(out, 1);
    Put32(out, volumeOffset);
    Put32(out, baseOffset);
    Put32(out, 0);
    Put32(out, suffixOffset);
    Put32(out, kVolumeIdSize);
    Put32(out, 3);
    Put32(out, 0);
    Put32(out, 0x10);
    out += '\0';
    out += link.target;
    out += '\0';
    out += '\0';

    if ((flags & kHasWorkingDir) && !PutCounted(out, link.workingDirectory))
        return false;
    if ((flags & kHasArguments) && !PutCounted(out, link.arguments))
        return false;
    Put32(out, 0); // terminal block

    std::FILE* file = std::fopen(ResolvePath(path).c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written;
}

} // namespace plat
