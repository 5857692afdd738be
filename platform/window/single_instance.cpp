#include "platform/window/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/window_system.h"

// A plain Unix socket instead of Qt's local sockets: the claim runs at every
// start, and Qt Network would bring its own libraries into every process.
namespace plat {
namespace {

constexpr int kConnectMs = 500;
constexpr int kBacklog = 8;
const char kRequest[] = "raise\n";

// The holder's listening socket and the copies that connected to it, each
// read until it hangs up.
struct Holder {
    int listener = -1;
    std::string path;
    QSocketNotifier* accepting = nullptr;
    std::vector<std::pair<int, QSocketNotifier*>> peers;
    std::function<void()> on_request;
};
Holder* g_holder = nullptr;

// Per user: the user's runtime folder when there is one (private to the
// user), else the temporary folder; the user id keeps two users of one
// machine apart where that folder is shared. Empty when the path does not
// fit a socket address.
std::string SocketPath(const char* name) {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (folder == nullptr || *folder == '\0')
        folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0')
        folder = "/tmp";
    std::string path = std::string(folder) + "/qncorvel-" + std::to_string(getuid()) + "-" + name;
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Only a process of this user counts as a copy of ours, on either side.
bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

enum class Probe { kAsked, kNobody, kStranger };

// Connects to whoever listens at path and asks it to come forward. A holder
// whose backlog is full is tried again until the connect time is up.
Probe AskHolder(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Probe::kNobody;
    const sockaddr_un address = AddressOf(path);
    int rc = -1;
    for (int waited = 0; waited <= kConnectMs; waited += 10) {
        rc = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (rc == 0 || errno != EAGAIN)
            break;
        poll(nullptr, 0, 10);
    }
    Probe answer = Probe::kNobody;
    if (rc == 0) {
        answer = PeerIsThisUser(fd) ? Probe::kAsked : Probe::kStranger;
        if (answer == Probe::kAsked)
            (void)send(fd, kRequest, sizeof kRequest - 1,
                       MSG_NOSIGNAL); // a lost request only loses the raise
    }
    close(fd);
    return answer;
}

void ReadPeer(Holder& holder, int fd) {
    char buffer[64];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n > 0) {
        if (std::memchr(buffer, kRequest[0], static_cast<size_t>(n)) != nullptr && holder.on_request)
            holder.on_request();
        return;
    }
    // Hung up (or failed): forget the peer. The notifier is deleted later,
    // since this runs inside its own signal.
    for (auto it = holder.peers.begin(); it != holder.peers.end(); ++it) {
        if (it->first == fd) {
            it->second->setEnabled(false);
            it->second->deleteLater();
            holder.peers.erase(it);
            break;
        }
    }
    close(fd);
}

void AcceptPeers(Holder& holder) {
    for (;;) {
        const int fd = accept4(holder.listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!PeerIsThisUser(fd)) {
            close(fd);
            continue;
        }
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        holder.peers.emplace_back(fd, notifier);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                         [&holder, fd] { ReadPeer(holder, fd); });
    }
}

// Listens at path, replacing a stale socket left by a copy that died.
Holder* Listen(const std::string& path, std::function<void()> on_request) {
    unlink(path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    const sockaddr_un address = AddressOf(path);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return nullptr;
    }
    // Only this user may connect; accepted peers are checked again.
    chmod(path.c_str(), S_IRUSR | S_IWUSR);
    if (listen(fd, kBacklog) != 0) {
        close(fd);
        unlink(path.c_str());
        return nullptr;
    }
    auto* holder = new Holder;
    holder->listener = fd;
    holder->path = path;
    holder->on_request = std::move(on_request);
    holder->accepting = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(holder->accepting, &QSocketNotifier::activated, holder->accepting,
                     [holder] { AcceptPeers(*holder); });
    return holder;
}

} // namespace

bool SingleInstanceClaim(const char* name, std::function<void()> on_request) {
    if (name == nullptr || *name == '\0') {
        return true;
    }
    detail::EnsureApplication();
    const std::string path = SocketPath(name);
    if (path.empty())
        return true; // no socket can carry the name; run without the rule
    switch (AskHolder(path)) {
    case Probe::kAsked:
        return false;
    case Probe::kStranger:
        return true; // another user's socket under our name: run without the rule
    case Probe::kNobody:
        break;
    }
    SingleInstanceRelease();
    g_holder = Listen(path, std::move(on_request));
    return true; // also when listening failed: nobody else holds the name
}

void SingleInstanceRelease() {
    if (g_holder == nullptr) {
        return;
    }
    for (auto& [fd, notifier] : g_holder->peers) {
        delete notifier;
        close(fd);
    }
    delete g_holder->accepting;
    close(g_holder->listener);
    unlink(g_holder->path.c_str());
    delete g_holder;
    g_holder = nullptr;
}

} // namespace plat
