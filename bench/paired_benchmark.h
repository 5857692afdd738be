#pragma once
// A Google Benchmark entry for pairings run in turns (bench/paired.h): the
// pairings are recorded, the entry's one iteration takes the project's time
// of all of them, and the entry fails when two answers differ.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/paired.h"
#include "db/storage/kfs.h"

namespace bench {

// A measure's name and its goal in the closing table.
struct Measure {
    std::string name;
    std::string goal;
};

inline void Report(benchmark::State& state, const char* peer, const std::vector<Measure>& measures,
                   const std::vector<Paired>& paired) {
    double ours = 0, theirs = 0;
    bool same = paired.size() == measures.size();
    for (size_t i = 0; i < paired.size() && i < measures.size(); ++i) {
        Record(measures[i].name, peer, paired[i], measures[i].goal);
        ours += paired[i].ours;
        theirs += paired[i].peer;
        same = same && paired[i].same;
    }
    if (!same)
        return state.SkipWithError("the answers differ");
    for (auto _ : state)
        state.SetIterationTime(ours);
    state.counters["peer_ms"] = theirs * 1e3;
}

// The registration of such an entry: one iteration, the time reported.
inline void Once(benchmark::internal::Benchmark* b) {
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// The peers of most pairings make nothing durable (SQLite with
// synchronous=OFF or NORMAL, a model in memory): the file database then
// skips its syncs too, so that both sides do the same work. A pairing that
// measures durable commits turns them on for its own rounds.
inline void MatchUnsyncedPeer() {
    kfs_set_sync(0);
}

} // namespace bench

// BENCHMARK_MAIN for a program whose pairings all have such a peer.
#define QN_BENCHMARK_MAIN_UNSYNCED()                                                                  \
    int main(int argc, char** argv) {                                                                 \
        bench::MatchUnsyncedPeer();                                                                   \
        benchmark::Initialize(&argc, argv);                                                           \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                       \
            return 1;                                                                                 \
        benchmark::RunSpecifiedBenchmarks();                                                          \
        benchmark::Shutdown();                                                                        \
        return 0;                                                                                     \
    }
