#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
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
    // False when the server did not come up (pyftpdlib missing).
    bool Start(const std::string& folder) {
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
            return false;
        }
        for (int i = 0; i < 100; ++i) {
            if (CanConnect(port_))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Stop();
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
    static bool CanConnect(int port) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return ok;
    }

    pid_t pid_ = -1;
    int port_ = 0;
};
