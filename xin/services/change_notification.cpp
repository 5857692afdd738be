/*
 * Lets several registrations share one platform watch on a directory. XinChangeNotificationAdd
 * joins an existing ChangeDirectory with the same real path, filter and subtree flag or starts a
 * new watch, and DirectoryChanged passes each platform change on to the registrations listed
 * there. Removing the last registration ends the watch. The directory list has no lock, so its
 * functions belong on the GUI thread.
 */
#include "xin/services/change_notification.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/file_share.h"
#include "platform/os/file_watch.h"

namespace {

// One watched directory and the registrations that share its system watch.
struct ChangeDirectory {
    std::string resolved; // the directory after path resolution
    uint16_t subtree = 0;
    uint32_t filter = 0;
    int32_t watch = 0; // the platform's registration id
    std::vector<XiHandle<XinChangeNotificationImp>> notifications;
};

// GUI thread only: the platform delivers every change there.
std::vector<std::unique_ptr<ChangeDirectory>>& Directories() {
    // The elements are held by pointer because the platform gets a ChangeDirectory's address as
    // callback data; that address must stay the same while the vector grows.
    static std::vector<std::unique_ptr<ChangeDirectory>> directories;
    return directories;
}

void DirectoryChanged(void* data) {
    auto* directory = static_cast<ChangeDirectory*>(data);
    // A callback may remove registrations, this directory among them: call a copy.
    const std::vector<XiHandle<XinChangeNotificationImp>> notifications = directory->notifications;
    // The handles in the copy keep each notification alive through the loop. One that an earlier
    // callback removed has a null callback_ by now, so its Notify does nothing.
    for (const auto& notification : notifications)
        notification->Notify();
}

XiString WithoutTrailingSeparator(const XiString& path) {
    int32_t length = path.GetLength();
    // Stops at one character, so that the root "/" is not cut down to an empty path.
    while (length > 1 && (path[length - 1] == '/' || path[length - 1] == '\\'))
        --length;
    return XiString(path.c_str(), length);
}

// The directory as the system knows it: separators and letter case
// resolved, then links, "." and ".." and trailing separators.
std::string RealDirectory(const XiString& path) {
    std::string resolved = plat::ResolvePath(path.c_str());
    char real[PATH_MAX];
    // When realpath fails, for instance because the directory does not exist, the path resolved so
    // far is used.
    if (::realpath(resolved.c_str(), real))
        resolved = real;
    while (resolved.size() > 1 && resolved.back() == '/')
        resolved.pop_back();
    return resolved;
}

uint32_t FilterOf(uint32_t kinds) {
    // The low five kinds keep their bits and security moves from 32 to 0x100: kinds 33, a file
    // name and security change, gives 0x101.
    uint32_t filter = kinds & 31;
    if (kinds & kXinChangeSecurity)
        filter |= 0x100;
    return filter;
}

uint32_t PlatformMask(uint32_t filter) {
    uint32_t mask = filter & plat::kChangeAll;
    if (filter & 0x100)
        mask |= plat::kChangeAttributes; // ownership and modes are attributes here
    return mask;
}

} // namespace

XinChangeNotificationImp::XinChangeNotificationImp(const XiString& path, uint16_t subtree, uint32_t filter,
                                                   XinChangeCallback callback, void* data)
    : path_(WithoutTrailingSeparator(path)), subtree_(subtree), filter_(filter), callback_(callback),
      data_(data) {}

void XinChangeNotificationImp::Notify() {
    if (callback_)
        callback_(this, data_);
}

XiHandle<XinChangeNotificationImp> XinChangeNotificationAdd(const XiString& path, uint16_t subtree,
                                                            uint32_t kinds, XinChangeCallback callback,
                                                            void* data) {
    XiHandle<XinChangeNotificationImp> notification(
        new XinChangeNotificationImp(path, subtree, FilterOf(kinds), callback, data));
    const std::string resolved = RealDirectory(notification->GetPath());
    auto& directories = Directories();
    for (auto& directory : directories) {
        // Compares the resolved path, so two spellings of one directory meet here, while each
        // notification keeps its own spelling in path_.
        if (directory->resolved == resolved && directory->filter == notification->GetFilter() &&
            directory->subtree == subtree) {
            directory->notifications.push_back(notification);
            return notification;
        }
    }
    auto directory = std::make_unique<ChangeDirectory>();
    directory->resolved = resolved;
    directory->subtree = subtree;
    directory->filter = notification->GetFilter();
    directory->watch = plat::ChangeNotificationAdd(
        resolved.c_str(), PlatformMask(directory->filter), directory.get(), DirectoryChanged,
        subtree ? plat::WatchScope::kSubtree : plat::WatchScope::kFolder);
    // Nothing has been listed yet, so returning here frees the new directory and the notification
    // with it.
    if (directory->watch == 0)
        return XiHandle<XinChangeNotificationImp>();
    directory->notifications.push_back(notification);
    directories.push_back(std::move(directory));
    return notification;
}

void XinChangeNotificationRemove(const XiHandle<XinChangeNotificationImp>& notification) {
    if (notification.IsEmpty())
        return;
    // Cleared before the search, so that a DirectoryChanged loop already under way skips this
    // registration, and so does one whose directory is no longer listed.
    notification->callback_ = nullptr;
    auto& directories = Directories();
    for (auto it = directories.begin(); it != directories.end(); ++it) {
        auto& list = (*it)->notifications;
        auto found = std::find_if(list.begin(), list.end(),
                                  [&](const auto& held) { return held.Get() == notification.Get(); });
        if (found == list.end())
            continue;
        list.erase(found);
        if (list.empty()) {
            // The platform's watch ends before erase frees the directory it points to.
            plat::ChangeNotificationRemove((*it)->watch);
            directories.erase(it);
        }
        // The erase above invalidates the iterator and list, so the loop must not go on; a
        // notification is listed in one directory at most.
        return;
    }
}

void XinChangeNotificationStop() {
    auto& directories = Directories();
    // The watches end first, then clear frees the directories and drops the references they held.
    for (auto& directory : directories)
        plat::ChangeNotificationRemove(directory->watch);
    directories.clear();
}

int32_t XinChangeDirectoryCount() {
    return static_cast<int32_t>(Directories().size());
}
