// Edit buffer against a plain string: single-character inserts at random
// positions into a 1 MB text, each its own undo step, then undoing them all.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "project/edit/edit_buffer.h"

namespace {

// Replays one fixed list of insert positions over one generated text, through the edit buffer or
// through std::string, so every timing covers identical work. Loading and releasing the buffer sit
// between PauseTiming and ResumeTiming, which leaves the replay, and in one case the undo loop, on
// the clock. Item counts are iterations times kEdits, so the reported rate is per insert.
constexpr int32_t kTextSize = 1 << 20;
constexpr int32_t kEdits = 100000;

std::string MakeText() {
    std::string text;
    text.reserve(kTextSize);
    // Lines are 12 letters and a newline: i = 0 to 11 give 'a' to 'l', 12 gives the newline, and
    // 13 goes on with 'n'.
    for (int32_t i = 0; text.size() < static_cast<size_t>(kTextSize); ++i)
        text += (i % 13 == 12) ? '\n' : static_cast<char>('a' + i % 26);
    return text;
}

// The insert positions, each within the text as it then is.
std::vector<int32_t> MakePositions() {
    // The fixed seed gives every benchmark the same positions.
    std::mt19937 random(42);
    std::vector<int32_t> positions(kEdits);
    // Insert i meets kTextSize + i characters, so the remainder runs from 0 to that length, and
    // appending at the end is allowed.
    for (int32_t i = 0; i < kEdits; ++i)
        positions[i] = static_cast<int32_t>(random() % static_cast<uint32_t>(kTextSize + i + 1));
    return positions;
}

XiHandle<XiEditBufferImp> LoadedBuffer(std::string& text) {
    auto buffer = XiMake<XiEditBufferImp>();
    buffer->Reset();
    // The stream reads the string's own storage, so the text must stay alive and unchanged until
    // fclose.
    FILE* file = fmemopen(text.data(), text.size(), "r");
    if (!file || !buffer->LoadFile(file, false))
        std::abort();
    std::fclose(file);
    return buffer;
}

void InsertAll(XiEditBufferImp& buffer, const std::vector<int32_t>& positions) {
    for (int32_t position : positions) {
        buffer.BeginGroup();
        buffer.InsertChar('#', position);
        buffer.EndGroup();
    }
}

// Time per insert into the edit buffer.
void BM_EditBufferInsert(benchmark::State& state) {
    std::string text = MakeText();
    const std::vector<int32_t> positions = MakePositions();
    for (auto _ : state) {
        state.PauseTiming();
        auto buffer = LoadedBuffer(text);
        state.ResumeTiming();
        InsertAll(*buffer, positions);
        state.PauseTiming();
        // Released while the timer is paused, so tearing down the buffer and its undo history is
        // not counted.
        buffer.Reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEdits);
}

// Time per edit for inserting and then undoing every insert.
void BM_EditBufferInsertThenUndoAll(benchmark::State& state) {
    std::string text = MakeText();
    const std::vector<int32_t> positions = MakePositions();
    for (auto _ : state) {
        state.PauseTiming();
        auto buffer = LoadedBuffer(text);
        state.ResumeTiming();
        InsertAll(*buffer, positions);
        while (buffer->Undo()) {
        }
        state.PauseTiming();
        // Each insert adds one character, so a complete undo must bring the length back to
        // kTextSize.
        if (buffer->GetLength() != kTextSize)
            state.SkipWithError("undo did not restore the text");
        buffer.Reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEdits);
}

// The same inserts into a std::string.
void BM_StdStringInsert(benchmark::State& state) {
    const std::string base = MakeText();
    const std::vector<int32_t> positions = MakePositions();
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = base;
        // Room for every insert up front keeps reallocation out of the loop, leaving the cost of
        // moving the tail.
        text.reserve(base.size() + kEdits);
        state.ResumeTiming();
        for (int32_t position : positions)
            text.insert(text.begin() + position, '#');
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kEdits);
}

} // namespace

BENCHMARK(BM_EditBufferInsert)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EditBufferInsertThenUndoAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StdStringInsert)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
