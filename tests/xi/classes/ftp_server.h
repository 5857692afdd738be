#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

// An anonymous, writable FTP server (Debian's pyftpdlib) on 127.0.0.1 over
// a folder, on a port that was free when it started. Stopped by the
// destructor.
class FtpTestServer {
public:
    // False when the server did not come up (pyftpdlib missing). A port
    // that was free when it was chosen can be taken before the server binds
    // it (by another test's passive data socket, say): the server then ends,
    // and another port is tried. Only our own server's FTP greeting counts as
    // up, so that a foreign listener on the port is never taken for it.
    bool Start(const std::string& folder) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            switch (StartOnce(folder)) {
            case Outcome::kUp:
                return true;
            case Outcome::kPortTaken:
                continue;
            case Outcome::kFailed:
                return false;
            }
        }
        return false;
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    ~FtpTestServer() { Stop(); }

    int Port() const { return port_; }
    // "127.0.0.1:<port>/" and the path: a location's part after "ftp://".
    std::string Place(const std::string& path) const {
        return "127.0.0.1:" + std::to_string(port_) + "/" + path;
    }

    // A port on 127.0.0.1 that nobody listens on now.
    static int FreePort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        close(fd);
        return ntohs(address.sin_port);
    }

private:
    enum class Outcome { kUp, kPortTaken, kFailed };

    Outcome StartOnce(const std::string& folder) {
        port_ = FreePort();
        const std::string port = std::to_string(port_);
        const char* argv[] = {"/usr/bin/python3", "-m", "pyftpdlib", "-i",           "127.0.0.1", "-p",
                              port.c_str(),       "-w", "-d",        folder.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = -1;
            return Outcome::kFailed;
        }
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return Outcome::kPortTaken;
            }
            if (Greets(port_) && waitpid(pid_, nullptr, WNOHANG) == 0)
                return Outcome::kUp;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Stop();
        return Outcome::kFailed;
    }

    // Whether the listener on the port greets as an FTP server ("220").
    static bool Greets(int port) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        timeval wait{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char greeting[3] = {};
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                        recv(fd, greeting, sizeof greeting, MSG_WAITALL) == 3 && greeting[0] == '2' &&
                        greeting[1] == '2' && greeting[2] == '0';
        close(fd);
        return ok;
    }

    pid_t pid_ = -1;
    int port_ = 0;
};
