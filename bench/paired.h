#pragma once
// Timing the project against a peer on the same work. Both sides run in
// turns, the side that starts changing every round, and each keeps its best
// round: the load of a shared machine changes within seconds, and turns give
// both sides the same share of it. Rounds are timed in processor time of
// the process (user and system, every thread), which other programs on the
// machine disturb far less than the wall clock; no side waits for a disk
// (none calls fsync), so its work is all processor time. Every round answers a checksum of what it
// read or wrote, and all rounds of both sides must agree, so that neither
// side's work can be skipped or optimised away.
//
// A finished pairing is printed and appended, one tab-separated line, to the
// file named by QN_BENCH_TABLE (when set), from which tools/run-bench prints
// its closing table:
//   measure  peer  peer seconds  project seconds  goal  answers (same|differ)
// A figure of the project alone is a line with the peer "-":
//   measure  -  value  unit  goal  -
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// One round of one side: its time and the checksum of its answer.
struct Round {
    double seconds = 0;
    uint64_t check = 0;
    bool ok = true; // false: the side failed (the pairing is marked so)
};

// The best times of both sides and whether every round gave one answer.
struct Paired {
    double peer = 0;
    double ours = 0;
    bool same = true;
};

// Rounds of every pairing: at least three.
constexpr int kRounds = 3;

inline double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Times the body once; its result is the checksum.
template <typename Body> Round TimeRound(Body&& body) {
    Round r;
    const double start = ProcessSeconds();
    r.check = body();
    r.seconds = ProcessSeconds() - start;
    return r;
}

// A checksum step (FNV-1a over the bytes).
inline uint64_t Mix(uint64_t sum, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        sum = (sum ^ bytes[i]) * 0x100000001b3ULL;
    return sum;
}
template <typename T> uint64_t MixValue(uint64_t sum, const T& value) {
    return Mix(sum, &value, sizeof value);
}
constexpr uint64_t kCheckStart = 0xcbf29ce484222325ULL;

// Calls each side once a round, the side that starts changing every round.
template <typename Ours, typename Peer> void InTurns(int rounds, Ours&& ours, Peer&& peer) {
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            ours();
            peer();
        } else {
            peer();
            ours();
        }
    }
}

// Runs the rounds in turns; each side is a callable answering the Rounds of
// its phases, in the same order on both sides. One Paired for each phase.
inline std::vector<Paired> RunPairedPhases(const std::function<std::vector<Round>()>& ours,
                                           const std::function<std::vector<Round>()>& peer,
                                           int rounds = kRounds) {
    std::vector<Paired> result;
    std::vector<uint64_t> answers;
    auto take = [&](const std::vector<Round>& phases, bool peerSide) {
        const bool first = answers.empty();
        if (first) {
            answers.resize(phases.size());
            result.resize(phases.size());
        }
        if (phases.size() != result.size()) {
            for (Paired& p : result)
                p.same = false;
            return;
        }
        for (size_t i = 0; i < phases.size(); ++i) {
            const Round& r = phases[i];
            Paired& p = result[i];
            if (!r.ok || (!first && r.check != answers[i]))
                p.same = false;
            if (first)
                answers[i] = r.check;
            double& best = peerSide ? p.peer : p.ours;
            best = best == 0 ? r.seconds : std::min(best, r.seconds);
        }
    };
    InTurns(
        std::max(rounds, kRounds), [&] { take(ours(), false); }, [&] { take(peer(), true); });
    return result;
}

// The same for a single measure.
inline Paired RunPaired(const std::function<Round()>& ours, const std::function<Round()>& peer,
                        int rounds = kRounds) {
    return RunPairedPhases([&] { return std::vector<Round>{ours()}; },
                           [&] { return std::vector<Round>{peer()}; }, rounds)
        .front();
}

inline void AppendLine(const std::string& line) {
    const char* path = std::getenv("QN_BENCH_TABLE");
    if (!path || !*path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fputs(line.c_str(), f);
        std::fclose(f);
    }
}

// Prints the pairing and adds it to the closing table.
inline void Record(const std::string& measure, const std::string& peerName, const Paired& p,
                   const std::string& goal) {
    std::printf("%-34s %-10s %12.3f ms  project %12.3f ms  ratio %7.2f  %s\n", measure.c_str(),
                peerName.c_str(), p.peer * 1e3, p.ours * 1e3, p.ours > 0 ? p.peer / p.ours : 0.0,
                p.same ? "answers equal" : "ANSWERS DIFFER");
    std::fflush(stdout);
    char line[512];
    std::snprintf(line, sizeof line, "%s\t%s\t%.9g\t%.9g\t%s\t%s\n", measure.c_str(), peerName.c_str(),
                  p.peer, p.ours, goal.c_str(), p.same ? "same" : "differ");
    AppendLine(line);
}

// Adds a figure of the project alone to the closing table.
inline void RecordFigure(const std::string& measure, double value, const std::string& unit,
                         const std::string& goal) {
    std::printf("%-34s %12.2f %s\n", measure.c_str(), value, unit.c_str());
    std::fflush(stdout);
    char line[512];
    std::snprintf(line, sizeof line, "%s\t-\t%.9g\t%s\t%s\t-\n", measure.c_str(), value, unit.c_str(),
                  goal.c_str());
    AppendLine(line);
}

} // namespace bench
