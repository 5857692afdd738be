// Core hot paths against their standard-library counterparts.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/block_pool.h"
#include "core/string.h"

namespace {

// Times block-pool allocation, string copying and string comparison, each beside the standard
// library's way of doing the same. The allocation pair shares one template, so the two sides
// differ only in the object type; the string pairs share two constant texts. The benchmarks keep
// no state between them and can run in any order or alone.
struct PooledObject {
    XI_POOLED(PooledObject, 1000)
public:
    int64_t words[4];
};

struct PlainObject {
    int64_t words[4];
};

// Both types must be 4 * 8 = 32 bytes, or the two sides would allocate different sizes; this also
// shows that the pooling macro adds nothing to the object.
static_assert(sizeof(PooledObject) == 32 && sizeof(PlainObject) == 32);

// Allocates a batch, then frees it, as definition nodes and values come and go.
template <class T>
void AllocFree(benchmark::State& state) {
    std::vector<T*> objects(256);
    for (auto _ : state) {
        for (auto& p : objects) {
            p = new T;
            // Makes the pointer count as used, so the compiler cannot drop the matching new and
            // delete.
            benchmark::DoNotOptimize(p);
        }
        for (auto* p : objects)
            delete p;
    }
    // Counts objects rather than batches: 100 iterations report 25,600 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(objects.size()));
}

void BM_PoolAllocFree32(benchmark::State& state) { AllocFree<PooledObject>(state); }
void BM_NewDeleteAllocFree32(benchmark::State& state) { AllocFree<PlainObject>(state); }
BENCHMARK(BM_PoolAllocFree32);
BENCHMARK(BM_NewDeleteAllocFree32);

// The two texts differ only in their last character, the 100th, so a compare cannot stop early.
const std::string kText100 = std::string(99, 'k') + "a";
const std::string kOther100 = std::string(99, 'k') + "b";

void BM_XiStringCopy(benchmark::State& state) {
    XiString s(kText100.c_str());
    for (auto _ : state) {
        XiString copy(s);
        benchmark::DoNotOptimize(copy);
    }
}
void BM_StdStringCopy(benchmark::State& state) {
    std::string s(kText100);
    for (auto _ : state) {
        std::string copy(s);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_XiStringCopy);
BENCHMARK(BM_StdStringCopy);

// The locale-aware compare against std::string's byte compare (what each
// system's sort order costs), and the case-insensitive form.
void BM_XiStringCompare(benchmark::State& state) {
    XiString a(kText100.c_str()), b(kOther100.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(a.CompareString(b, false));
}
void BM_XiStringCompareIgnoreCase(benchmark::State& state) {
    XiString a(kText100.c_str()), b(kOther100.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(a.CompareString(b, true));
}
void BM_StdStringCompare(benchmark::State& state) {
    std::string a(kText100), b(kOther100);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(BM_XiStringCompare);
BENCHMARK(BM_XiStringCompareIgnoreCase);
BENCHMARK(BM_StdStringCompare);

}  // namespace

BENCHMARK_MAIN();
