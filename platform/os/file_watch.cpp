#include "platform/os/file_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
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
    int wd;
    uint32_t mask;
    void* data;
    ChangeCallback callback;
    bool posted; // a task for it waits in the GUI queue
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

    int32_t Add(const char* directory, uint32_t mask, void* data, ChangeCallback callback) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!Start())
            return 0;
        const int wd = inotify_add_watch(inotifyFd_, directory, kWatchedEvents | IN_ONLYDIR);
        if (wd < 0)
            return 0;
        const int32_t id = nextId_++;
        registrations_[id] = Registration{wd, mask, data, callback, false};
        return id;
    }

    void Remove(int32_t id) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = registrations_.find(id);
        if (it == registrations_.end())
            return;
        const int wd = it->second.wd;
        registrations_.erase(it);
        for (const auto& entry : registrations_)
            if (entry.second.wd == wd)
                return;
        inotify_rm_watch(inotifyFd_, wd);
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
                Dispatch(event->wd, KindsOf(event->mask));
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    // Watcher thread: posts one task per concerned registration that has
    // none waiting.
    void Dispatch(int wd, uint32_t kinds) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, reg] : registrations_) {
            if (reg.wd != wd || (reg.mask & kinds) == 0 || reg.posted)
                continue;
            reg.posted = true;
            const int32_t posted = id;
            PostToGuiThread([this, posted] { Deliver(posted); });
        }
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
    int32_t nextId_ = 1;                            // ids are never reused
    int inotifyFd_ = -1;                            // the kernel's event source
    int stopFd_ = -1;                               // written to end the thread
    std::thread thread_;                            // waits for events
};

} // namespace

int32_t ChangeNotificationAdd(const char* directory, uint32_t mask, void* data, ChangeCallback callback) {
    return Watcher::Get().Add(directory, mask, data, callback);
}

void ChangeNotificationRemove(int32_t id) {
    Watcher::Get().Remove(id);
}

} // namespace plat
