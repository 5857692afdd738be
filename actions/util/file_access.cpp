#include "actions/util/file_access.h"

#include <string>

#include <sys/stat.h>

#include "platform/os/file_share.h"

namespace {

bool IsDisk(const XiFsFileImp& file) {
    return file.GetProtocol() == "file";
}

bool StatDisk(const XiFsFileImp& file, struct stat& info) {
    const std::string path = plat::ResolvePath(file.GetName().c_str());
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

int32_t UtilModificationTime(XiFsFileImp& file) {
    long long seconds = 0;
    if (!IsDisk(file)) {
        const int64_t remote = file.GetModificationTime();
        return remote < 0 ? -1 : static_cast<int32_t>(remote);
    }
    if (!plat::GetModificationTime(file.GetName().c_str(), seconds))
        return -1;
    return static_cast<int32_t>(seconds);
}

bool UtilCopyFile(XiFsFileImp& target, XiFsFileImp& source, bool overwrite) {
    if (IsDisk(target) && IsDisk(source)) {
        struct stat to {};
        struct stat from {};
        if (StatDisk(target, to) && StatDisk(source, from) && to.st_dev == from.st_dev &&
            to.st_ino == from.st_ino)
            return false;
    }
    return target.CopyFrom(source, overwrite);
}
