#pragma once
// A limit on the size of the files this process writes, for tests of what
// a full disk or a file grown too large does to a writer.

#include <sys/resource.h>

#include <csignal>

namespace qn_test {

// While it lives, files of this process grow to at most limit bytes (0: no
// limit, for the rows of a table that write whole): a write that starts at
// the limit fails with EFBIG (instead of raising SIGXFSZ), one that crosses
// it writes up to the limit. Writes inside the first limit bytes, and
// shrinking a file, are not limited.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        if (limit == 0) {
            set_ = true;
            return;
        }
        struct rlimit low = saved_;
        low.rlim_cur = limit;
        set_ = setrlimit(RLIMIT_FSIZE, &low) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit took effect.
    bool IsSet() const noexcept { return set_; }

private:
    struct rlimit saved_ {};           // the limit before, restored at the end
    void (*signal_)(int) = nullptr;    // the handler of SIGXFSZ before
    bool set_ = false;
};

} // namespace qn_test
