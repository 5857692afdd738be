#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

// A CUPS scheduler of the test's own, in a temporary folder and listening
// on a socket there, with one queue whose device writes each job it is
// given, as it is given, into a file of that folder (and the copies the
// job asked for into a second file). The scheduler is
// stopped (by its process id) when the object goes.
namespace qn_test {

class PrivateCups {
public:
    static bool Installed() {
        return ::access("/usr/sbin/cupsd", X_OK) == 0 && ::access("/usr/sbin/lpadmin", X_OK) == 0;
    }

    // Starts the scheduler in dir (made if missing) and adds the queue;
    // Started() tells whether both worked.
    PrivateCups(const std::filesystem::path& dir, const std::string& queue) : dir_(dir), queue_(queue) {
        namespace fs = std::filesystem;
        for (const char* sub : {"spool", "tmp", "cache", "state", "ppd", "out", "bin/backend"})
            fs::create_directories(dir_ / sub);
        // Jobs run as the scheduler's own user; its folders must be open to it.
        fs::permissions(dir_ / "out", fs::perms::all);
        fs::permissions(dir_ / "tmp", fs::perms::all);
        fs::create_directory_symlink("/usr/lib/cups/daemon", dir_ / "bin/daemon");
        fs::create_directory_symlink("/usr/lib/cups/filter", dir_ / "bin/filter");
        const fs::path backend = dir_ / "bin/backend/qnfile";
        std::ofstream(backend)
            << "#!/bin/sh\n"
               "[ $# -eq 0 ] && { echo 'direct qnfile \"Unknown\" \"Test file\"'; exit 0; }\n"
               "out=\"${DEVICE_URI#qnfile:}\"\n"
               "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
               "echo \"$4\" > \"$out.copies\"\n"
               "mv \"$out.part\" \"$out\"\n";
        ::chmod(backend.c_str(), 0700); // owned by the scheduler's user, run as it
        std::ofstream(dir_ / "cupsd.conf") << "Listen " << Socket() << "\n"
                                           << "LogLevel warn\nBrowsing No\nWebInterface No\n"
                                           << "DefaultAuthType None\n"
                                           << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                           << "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                           << "  </Limit>\n</Policy>\n";
        std::ofstream(dir_ / "cups-files.conf")
            << "ServerRoot " << dir_.string() << "\nRequestRoot " << (dir_ / "spool").string() << "\nTempDir "
            << (dir_ / "tmp").string() << "\nCacheDir " << (dir_ / "cache").string() << "\nStateDir "
            << (dir_ / "state").string() << "\nServerBin " << (dir_ / "bin").string()
            << "\nDataDir /usr/share/cups\nAccessLog " << (dir_ / "access_log").string() << "\nErrorLog "
            << (dir_ / "error_log").string() << "\nPageLog " << (dir_ / "page_log").string() << "\n";
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string conf = (dir_ / "cupsd.conf").string(),
                              files = (dir_ / "cups-files.conf").string();
            ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid_ < 0 || !WaitFor(Socket()))
            return;
        const std::string admin = "CUPS_SERVER='" + Socket() + "' /usr/sbin/lpadmin -p '" + queue_ +
                                  "' -v 'qnfile:" + Output() + "' -E >/dev/null 2>&1";
        started_ = std::system(admin.c_str()) == 0;
    }
    ~PrivateCups() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool Started() const { return started_; }
    std::string Socket() const { return (dir_ / "cups.sock").string(); }
    // Where the queue's device puts the last job it printed.
    std::string Output() const { return (dir_ / "out/job.prn").string(); }
    std::string Copies() const { return Output() + ".copies"; }

    // Waits up to ten seconds for a file to appear.
    static bool WaitFor(const std::string& path) {
        for (int i = 0; i < 1000; ++i) {
            if (std::filesystem::exists(path))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    std::filesystem::path dir_;
    std::string queue_;
    pid_t pid_ = -1;
    bool started_ = false;
};

} // namespace qn_test
