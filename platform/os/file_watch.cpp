#include "platform/os/file_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/os/post_queue.h"

namespace plat {
namespace {

constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                    IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

// The change kinds an inotify event stands for.
uint32_t KindsOf(uint32_t event) {
    uint32_t kinds = 0;
    if (event & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
        kinds |= (event & IN_ISDIR) ? kChangeDirName : kChangeFileName;
    if (event & IN_ATTRIB)
        kinds |= kChangeAttributes;
    if (event & IN_MODIFY)
        kinds |= kChangeSize | kChangeLastWrite;
    if (event & IN_CLOSE_WRITE)
        kinds |= kChangeLastWrite;
    if (event & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
        kinds |= kChangeAll;
    return kinds;
}

struct Registration {
    std::set<int> wds; // the directory's watch, and with a subtree one per folder below it
    uint32_t mask;
    void* data;
    ChangeCallback callback;
    bool posted; // a task for it waits in the GUI queue
    bool subtree;
};

// The process's watcher: its inotify descriptor, the registrations and the
// thread. The thread starts with the first registration and is stopped and
// joined when the process ends.
class Watcher {
public:
    static Watcher& Get() {
        static Watcher watcher;
        return watcher;
    }

    int32_t Add(const char* directory, uint32_t mask, void* data, ChangeCallback callback, WatchScope scope) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!Start())
            return 0;
        const int wd = Watch(directory);
        if (wd < 0)
            return 0;
        const int32_t id = nextId_++;
        Registration& reg = registrations_[id] =
            Registration{{wd}, mask, data, callback, false, scope == WatchScope::kSubtree};
        if (reg.subtree)
            WatchFoldersBelow(reg, directory);
        return id;
    }

    void Remove(int32_t id) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = registrations_.find(id);
        if (it == registrations_.end())
            return;
        const std::set<int> wds = std::move(it->second.wds);
        registrations_.erase(it);
        for (int wd : wds)
            Unwatch(wd);
    }

    ~Watcher() {
        if (thread_.joinable()) {
            const uint64_t one = 1;
            (void)!write(stopFd_, &one, sizeof one);
            thread_.join();
        }
        if (inotifyFd_ >= 0)
            close(inotifyFd_);
        if (stopFd_ >= 0)
            close(stopFd_);
    }

private:
    // REQUIRES: mutex_ held. The kernel answers the same descriptor for a
    // folder watched twice; its path is kept to find the folders made in it.
    int Watch(const std::string& folder) {
        const int wd = inotify_add_watch(inotifyFd_, folder.c_str(), kWatchedEvents | IN_ONLYDIR);
        if (wd >= 0)
            paths_[wd] = folder;
        return wd;
    }

    // REQUIRES: mutex_ held. Gives the watch back once no registration uses it.
    void Unwatch(int wd) {
        for (const auto& entry : registrations_)
            if (entry.second.wds.count(wd) != 0)
                return;
        inotify_rm_watch(inotifyFd_, wd);
        paths_.erase(wd);
    }

    // REQUIRES: mutex_ held. Every folder below the given one (not through
    // links: a link back up would never end) joins the registration.
    void WatchFoldersBelow(Registration& reg, const std::string& folder) {
        std::error_code error;
        namespace fs = std::filesystem;
        for (fs::recursive_directory_iterator
                 it(folder, fs::directory_options::skip_permission_denied, error),
             end;
             !error && it != end; it.increment(error)) {
            if (!it->is_directory(error) || it->is_symlink(error))
                continue;
            const int wd = Watch(it->path().string());
            if (wd >= 0)
                reg.wds.insert(wd);
        }
    }

    // REQUIRES: mutex_ held. A folder made in (or moved into) a watched one
    // joins the subtree registrations over it; a watch the kernel dropped
    // (its folder went) leaves every registration.
    void FollowFolders(const inotify_event& event) {
        if (event.mask & IN_IGNORED) {
            for (auto& entry : registrations_)
                entry.second.wds.erase(event.wd);
            paths_.erase(event.wd);
            return;
        }
        if (!(event.mask & IN_ISDIR) || !(event.mask & (IN_CREATE | IN_MOVED_TO)) || event.len == 0)
            return;
        auto path = paths_.find(event.wd);
        if (path == paths_.end())
            return;
        const std::string folder = path->second + "/" + event.name;
        for (auto& entry : registrations_) {
            Registration& reg = entry.second;
            if (!reg.subtree || reg.wds.count(event.wd) == 0)
                continue;
            const int wd = Watch(folder);
            if (wd < 0)
                continue;
            reg.wds.insert(wd);
            WatchFoldersBelow(reg, folder);
        }
    }

    // REQUIRES: mutex_ held.
    bool Start() {
        if (thread_.joinable())
            return true;
        inotifyFd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        stopFd_ = eventfd(0, EFD_CLOEXEC);
        if (inotifyFd_ < 0 || stopFd_ < 0)
            return false;
        thread_ = std::thread([this] { Loop(); });
        return true;
    }

    void Loop() {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents)
                return;
            const ssize_t n = read(inotifyFd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                Dispatch(*event);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    // Watcher thread: posts one task per concerned registration that has
    // none waiting.
    void Dispatch(const inotify_event& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        const uint32_t kinds = KindsOf(event.mask);
        for (auto& [id, reg] : registrations_) {
            if (reg.wds.count(event.wd) == 0 || (reg.mask & kinds) == 0 || reg.posted)
                continue;
            reg.posted = true;
            const int32_t posted = id;
            PostToGuiThread([this, posted] { Deliver(posted); });
        }
        FollowFolders(event);
    }

    // GUI thread: the callback of a registration that still exists.
    void Deliver(int32_t id) {
        ChangeCallback callback = nullptr;
        void* data = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = registrations_.find(id);
            if (it == registrations_.end())
                return;
            it->second.posted = false;
            callback = it->second.callback;
            data = it->second.data;
        }
        if (callback)
            callback(data);
    }

    std::mutex mutex_;                              // guards everything below but the descriptors
    std::map<int32_t, Registration> registrations_; // by id
    std::map<int, std::string> paths_;              // the folder of each watch descriptor
    int32_t nextId_ = 1;                            // ids are never reused
    int inotifyFd_ = -1;                            // the kernel's event source
    int stopFd_ = -1;                               // written to end the thread
    std::thread thread_;                            // waits for events
};

} // namespace

int32_t ChangeNotificationAdd(const char* directory, uint32_t mask, void* data, ChangeCallback callback,
                              WatchScope scope) {
    return directory ? Watcher::Get().Add(directory, mask, data, callback, scope) : 0;
}

void ChangeNotificationRemove(int32_t id) {
    Watcher::Get().Remove(id);
}

} // namespace plat
