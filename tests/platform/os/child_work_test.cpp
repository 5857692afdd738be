#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "platform/os/child_work.h"

namespace {

using plat::ChildLimits;
using plat::ChildOutcome;
using plat::RunInChild;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// What the child does, how it is limited, and how the caller must see it
// end. Nothing the child does may reach the caller but its bytes.
TEST(ChildWork, TheCallerGetsTheBytesOfAChildThatEndsWellAndNothingOfOneThatDoesNot) {
    struct Case {
        const char* name;
        std::function<std::string()> work;
        ChildLimits limits;
        ChildOutcome outcome;
        size_t bytes;
    };
    ChildLimits quick;
    quick.wallSeconds = 2;
    ChildLimits cpu;
    cpu.cpuSeconds = 1;
    cpu.wallSeconds = 30;
    ChildLimits small;
    small.addressSpaceBytes = 256ull << 20;
    std::vector<Case> cases = {
        {"no bytes", [] { return std::string(); }, {}, ChildOutcome::kDone, 0},
        // More than a pipe holds: the caller reads while the child writes.
        {"three megabytes", [] { return std::string(3u << 20, 'x'); }, {}, ChildOutcome::kDone, 3u << 20},
        {"an abort", []() -> std::string { std::abort(); }, {}, ChildOutcome::kFailed, 0},
        {"a kill",
         []() -> std::string {
             raise(SIGKILL);
             return "never";
         },
         {},
         ChildOutcome::kFailed,
         0},
        {"an exit status", []() -> std::string { _exit(5); }, {}, ChildOutcome::kFailed, 0},
        {"a thrown exception", []() -> std::string { throw std::bad_alloc(); }, {}, ChildOutcome::kFailed, 0},
        {"a child that sleeps past the wall clock",
         []() -> std::string {
             for (;;)
                 pause();
         },
         quick, ChildOutcome::kTimedOut, 0},
        {"a loop past its processor time",
         []() -> std::string {
             volatile uint64_t n = 0;
             for (;;)
                 n = n + 1;
         },
         cpu, ChildOutcome::kFailed, 0},
    };
    if (!kAddressSanitizer)
        cases.push_back({"memory past the limit",
                         []() -> std::string {
                             std::vector<char> big(1ull << 30, 'y');
                             return std::string(1, big[12345]);
                         },
                         small, ChildOutcome::kFailed, 0});
    const pid_t parent = getpid();
    const std::filesystem::path escaped =
        std::filesystem::path(testing::TempDir()) / ("child_work_escaped_" + std::to_string(parent));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output = "left over";
        const auto started = std::chrono::steady_clock::now();
        // A child whose work throws must end in the child: unwound into
        // this code, it would go on as a second copy of the caller.
        auto run = [&] {
            try {
                return RunInChild(c.work, output, c.limits);
            } catch (...) {
                if (getpid() != parent) {
                    std::ofstream(escaped) << c.name;
                    _exit(0);
                }
                throw;
            }
        };
        EXPECT_EQ(run(), c.outcome);
        EXPECT_FALSE(std::filesystem::exists(escaped)) << "the child went on in the caller's code";
        EXPECT_EQ(output.size(), c.bytes);
        if (c.outcome == ChildOutcome::kDone && c.bytes > 0) {
            EXPECT_EQ(output.find_first_not_of('x'), std::string::npos);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(25));
        // The child is reaped: none is left behind.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    }
    std::filesystem::remove(escaped);
}

} // namespace
