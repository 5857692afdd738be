// Core hot paths against their standard-library counterparts.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/block_pool.h"
#include "core/skip_list.h"
#include "core/string.h"

namespace {

// Same payload as PlainObject, so the two allocation benchmarks differ in how new and delete get
// their memory and not in what is stored.
struct PooledObject {
    XI_POOLED(PooledObject, 1000)
public:
    int64_t words[4];
};

struct PlainObject {
    int64_t words[4];
};

// Four 8-byte words make 32 bytes. The check also shows that XI_POOLED adds no data to the object;
// a change that made one struct larger would have the benchmarks compare blocks of different
// sizes.
static_assert(sizeof(PooledObject) == 32 && sizeof(PlainObject) == 32);

// Allocates a batch, then frees it, as definition nodes and values come and go.
template <class T>
void AllocFree(benchmark::State& state) {
    // All 256 objects are alive before the first delete, so the allocator has to hand out 256
    // distinct blocks rather than the same one again and again.
    std::vector<T*> objects(256);
    for (auto _ : state) {
        for (auto& p : objects) {
            p = new T;
            // The pointer has to count as used, or the compiler may drop a new whose object is
            // only deleted.
            benchmark::DoNotOptimize(p);
        }
        for (auto* p : objects)
            delete p;
    }
    // One item is one new with its delete, 256 per iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(objects.size()));
}

void BM_PoolAllocFree32(benchmark::State& state) { AllocFree<PooledObject>(state); }
void BM_NewDeleteAllocFree32(benchmark::State& state) { AllocFree<PlainObject>(state); }
BENCHMARK(BM_PoolAllocFree32);
BENCHMARK(BM_NewDeleteAllocFree32);

// The two texts share 99 characters and differ only in the last, so a compare from the front
// passes the whole common part before it can decide.
const std::string kText100 = std::string(99, 'k') + "a";
const std::string kOther100 = std::string(99, 'k') + "b";

void BM_XiStringCopy(benchmark::State& state) {
    XiString s(kText100.c_str());
    for (auto _ : state) {
        // The copy is destroyed at the end of each turn, so its release is timed along with its
        // making.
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

// Skip list against std::map: 100,000 keys in shuffled order, inserted into
// a fresh container, then every key found once.
constexpr int kKeys = 100000;

const std::vector<intptr_t>& ShuffledKeys() {
    // Built on the first call and kept, so all four container benchmarks use the same keys in the
    // same order.
    static const std::vector<intptr_t> keys = [] {
        std::vector<intptr_t> k(kKeys);
        for (int i = 0; i < kKeys; ++i)
            k[i] = i + 1;
        // A fixed start gives the same shuffle in every run. It must not be zero, since the shifts
        // and xors below would then yield zero forever.
        uint32_t x = 2463534242u;
        for (int i = kKeys - 1; i > 0; --i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // Swaps position i with one from 0 to i, so the keys stay a permutation of 1 to
            // 100,000 with no duplicates. At i = 1, x % 2 picks position 0 or 1.
            std::swap(k[i], k[x % static_cast<uint32_t>(i + 1)]);
        }
        return k;
    }();
    return keys;
}

// The pointers carry the key values themselves and are never dereferenced. Comparing instead of
// subtracting avoids overflow and narrowing to int: 3 against 5 gives 0 - 1 = -1.
int CompareKeys(const void* item, const void* key) {
    intptr_t a = reinterpret_cast<intptr_t>(item), b = reinterpret_cast<intptr_t>(key);
    return (a > b) - (a < b);
}

void BM_SkipListInsert(benchmark::State& state) {
    const auto& keys = ShuffledKeys();
    for (auto _ : state) {
        // Made inside the loop, so each turn starts empty and the destruction of the full list is
        // timed too, as it is for the map below.
        XiSkipList list;
        for (intptr_t k : keys)
            list.Insert(reinterpret_cast<void*>(k), CompareKeys);
        benchmark::DoNotOptimize(list.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
void BM_StdMapInsert(benchmark::State& state) {
    const auto& keys = ShuffledKeys();
    for (auto _ : state) {
        std::map<intptr_t, intptr_t> map;
        for (intptr_t k : keys)
            map.emplace(k, k);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
void BM_SkipListFind(benchmark::State& state) {
    const auto& keys = ShuffledKeys();
    // Filled once before the loop, so only the finds are timed. They follow the insertion order,
    // which is shuffled and so does not walk neighbouring keys.
    XiSkipList list;
    for (intptr_t k : keys)
        list.Insert(reinterpret_cast<void*>(k), CompareKeys);
    for (auto _ : state)
        for (intptr_t k : keys)
            benchmark::DoNotOptimize(list.Find(reinterpret_cast<void*>(k), CompareKeys));
    state.SetItemsProcessed(state.iterations() * kKeys);
}
void BM_StdMapFind(benchmark::State& state) {
    const auto& keys = ShuffledKeys();
    std::map<intptr_t, intptr_t> map;
    for (intptr_t k : keys)
        map.emplace(k, k);
    for (auto _ : state)
        for (intptr_t k : keys)
            benchmark::DoNotOptimize(map.find(k));
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_SkipListInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdMapInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkipListFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdMapFind)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
