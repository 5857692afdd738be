#include "platform/os/directory_guard.h"

#include "platform/os/directory.h"

namespace plat {

DirectoryGuard::DirectoryGuard() {
    if (!GetCurrentDir(saved_))
        saved_.clear();
}

DirectoryGuard::~DirectoryGuard() {
    if (!saved_.empty())
        (void)SetCurrentDir(saved_.c_str());
}

} // namespace plat
