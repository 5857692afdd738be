#include "core/block_pool.h"

#include "core/block_pool_pages.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {
constexpr uint32_t kMaxChunkBytes = 32000;
constexpr size_t kChunkAlign = 16;
constexpr size_t kCacheLineBytes = 64;

XiBlockPool* g_pools = nullptr; // head of the list of all pools

// The owning thread, and the blocks other threads gave back with the pool
// slot they were freed through.
std::mutex g_ownerLock;
bool g_ownerClaimed = false;
std::thread::id g_owner;
std::mutex g_waitingLock;
std::vector<std::pair<XiBlockPool**, void*>>* g_waiting = nullptr;

// Makes plain pages present on a thread of its own, a stretch ahead of
// where the chunks are cut. A tree of hundreds of megabytes spends a fifth
// of its read in the kernel setting up fresh pages; that work needs nothing
// from the reading thread and can be done beside it. Nothing depends on
// this thread keeping up: before the cutting thread hands out a chunk in a
// stretch, it checks that the stretch is done, and where the populator
// lags it makes the stretch present itself, as it would without one.
// Making present pages that are present, or that are in use, changes
// nothing in them.
class PagePopulator {
public:
    // A populator with its thread running; null when no thread can be made.
    static PagePopulator* Start(size_t step) noexcept {
        auto* populator = new (std::nothrow) PagePopulator(step);
        if (!populator)
            return nullptr;
        // The thread takes no signals: those meant for the process go to
        // the threads that handle them.
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        bool started = true;
        try {
            std::thread([populator] { populator->Run(); }).detach();
        } catch (...) {
            started = false;
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (!started) {
            delete populator;
            return nullptr;
        }
        return populator;
    }
    // Only the process that made it has the thread: after a fork the child
    // must not wait for it (its lock may even be held by the thread gone).
    bool Serves() const noexcept { return getpid() == process_; }
    // Queues the pages of [from, to) to be made present, after those
    // queued before.
    void Post(char* from, char* to) {
        std::lock_guard<std::mutex> lock(lock_);
        if (!queue_.empty() && queue_.back().second == from)
            queue_.back().second = to;
        else
            queue_.emplace_back(from, to);
        (void)sem_post(&posted_);
    }
    // How many of the bytes queued so far, counted in the order they were
    // queued, are present: all those in ranges queued before them are too.
    uint64_t DoneBytes() const noexcept { return done_.load(std::memory_order_acquire); }

private:
    explicit PagePopulator(size_t step) : step_(step), process_(getpid()) { (void)sem_init(&posted_, 0, 0); }
    // Never returns: the thread is detached and ends with the process.
    void Run() noexcept {
        bool failed = false; // once a range fails, none later counts as done
        for (;;) {
            char* from = nullptr;
            char* to = nullptr;
            {
                std::unique_lock<std::mutex> lock(lock_);
                while (queue_.empty()) {
                    // Every post counts the semaphore up: one made after the
                    // queue was found empty ends the wait at once.
                    lock.unlock();
                    while (sem_wait(&posted_) != 0) {
                    }
                    lock.lock();
                }
                auto& [first, last] = queue_.front();
                from = first;
                to = std::min(last, first + step_);
                first = to;
                if (first >= last)
                    queue_.pop_front();
            }
#ifdef MADV_POPULATE_WRITE
            failed = failed || madvise(from, static_cast<size_t>(to - from), MADV_POPULATE_WRITE) != 0;
#else
            failed = true;
#endif
            if (!failed)
                done_.fetch_add(static_cast<uint64_t>(to - from), std::memory_order_release);
        }
    }

    const size_t step_;
    const pid_t process_;
    std::mutex lock_;
    sem_t posted_;                              // counts the posts not yet waited for
    std::deque<std::pair<char*, char*>> queue_; // ranges of whole pages, oldest first
    std::atomic<uint64_t> done_{0};
};

// The memory of the chunks. A large text read into nodes takes thousands of
// fresh pages, and the kernel makes a run of pages present in one call for
// much less than it takes to fault them in one at a time: chunks are cut
// one after the other from large reserved regions, whose pages are made
// present a stretch ahead of the cut. A chunk given back is kept for the
// next chunk of its size, as the heap would keep it, and up to a bound it
// keeps its pages (see Give).
class ChunkSlabs {
public:
    // At least bytes of memory, aligned to kCutAlign; null when none is left.
    void* Take(size_t bytes) {
        bytes = RoundUp(bytes, kCutAlign);
        std::lock_guard<std::mutex> lock(lock_);
        auto spare = spare_.find(bytes);
        if (spare != spare_.end()) {
            if (!spare->second.present.empty()) {
                char* chunk = static_cast<char*>(spare->second.present.back());
                spare->second.present.pop_back();
                presentSpareBytes_ -= bytes;
                return chunk;
            }
            if (!spare->second.handedBack.empty()) {
                char* chunk = static_cast<char*>(spare->second.handedBack.back());
                spare->second.handedBack.pop_back();
                Populate(chunk, bytes);
                return chunk;
            }
        }
        if (bytes > kRegionBytes / 4)
            return nullptr;
        if (!next_ || bytes > static_cast<size_t>(end_ - next_)) {
            if (!Reserve())
                return nullptr;
        }
        char* chunk = next_;
        next_ += bytes;
        if (next_ > present_)
            MakePresent();
        // The next chunk's header is written as soon as it is cut, on a
        // page another thread made present: start loading it now.
        __builtin_prefetch(next_, 1);
        return chunk;
    }
    // Takes back what Take gave for the same bytes; the addresses serve the
    // next chunk of its size. While the spare chunks that keep their pages
    // stay within kKeptPresentBytes, this one keeps its pages too: a trim
    // comes after each command and window, and the next scan of the same
    // rows takes the same chunks again, which would otherwise cost it their
    // pages zeroed and faulted in afresh. Beyond the bound the whole pages go
    // back to the system, so that what a huge result took is returned.
    void Give(void* chunk, size_t bytes) {
        bytes = RoundUp(bytes, kCutAlign);
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (presentSpareBytes_ + bytes <= kKeptPresentBytes) {
#if defined(__SANITIZE_ADDRESS__)
                // The regions are roots of the leak checker: no pointer left
                // in a spare chunk may keep a leaked block looking reachable.
                std::memset(chunk, 0, bytes);
#endif
                presentSpareBytes_ += bytes;
                spare_[bytes].present.push_back(chunk);
                return;
            }
        }
        const auto [first, length] = InnerPages(static_cast<char*>(chunk), bytes);
        if (length > 0)
            (void)madvise(first, length, MADV_DONTNEED);
        std::lock_guard<std::mutex> lock(lock_);
        spare_[bytes].handedBack.push_back(chunk);
    }
    // Whether the memory came from Take.
    bool Holds(const void* chunk) const {
        std::lock_guard<std::mutex> lock(lock_);
        const char* p = static_cast<const char*>(chunk);
        for (const char* region : regions_)
            if (region <= p && p < region + kRegionBytes)
                return true;
        return false;
    }

    static constexpr size_t kCutAlign = 64;

    // For tests that must take one road (core/block_pool_pages.h).
    void UsePlainPagesOnly() {
        std::lock_guard<std::mutex> lock(lock_);
        hugePagesCheap_ = false;
    }
    bool PopulatorRuns() const {
        std::lock_guard<std::mutex> lock(lock_);
        return populator_ != nullptr;
    }

private:
    static constexpr size_t kRegionBytes = size_t{64} << 20;
    // Spare chunks that keep their pages, at most: about what the records
    // and values of a scan of a few hundred thousand rows take.
    static constexpr size_t kKeptPresentBytes = size_t{16} << 20;
    static constexpr size_t kHugePageBytes = size_t{2} << 20;
    // Pages made present in one call: small enough that a short run leaves
    // few of them unused.
    static constexpr size_t kPresentStep = size_t{256} << 10;
    // The populator starts once this much has come in plain pages, so that
    // a small tree makes no thread; and it works this far ahead of the cut,
    // a few milliseconds of reading.
    static constexpr size_t kBackgroundAfterBytes = size_t{8} << 20;
    static constexpr size_t kAheadBytes = size_t{4} << 20;
    // A huge page that takes longer than this to be made present came the
    // slow way. Where it was measured, the same 2 MB took about 0.75 ms in
    // plain pages, 0.1 ms as a huge page at hand and 5 ms as one that came
    // the slow way: when more than one in six comes the slow way, huge pages
    // cost more than they save, and two slow ones among the last eight say so.
    static constexpr int64_t kSlowHugePageNanoseconds = 1000000;
    static constexpr int kSlowHugePagesInEight = 2;

    static size_t RoundUp(size_t n, size_t to) { return (n + to - 1) & ~(to - 1); }
    static size_t PageBytes() {
        static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        return page;
    }
    // The whole pages of a chunk, as a start and a length (maybe 0).
    static std::pair<char*, size_t> InnerPages(char* chunk, size_t bytes) {
        const size_t page = PageBytes();
        char* first = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(chunk), page));
        char* last = chunk + bytes;
        if (first >= last)
            return {first, 0};
        return {first, static_cast<size_t>(last - first) & ~(page - 1)};
    }
    // Makes the whole pages of a reused chunk present again.
    void Populate(char* chunk, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
        const auto [first, length] = InnerPages(chunk, bytes);
        if (populate_ && length > 0)
            (void)madvise(first, length, MADV_POPULATE_WRITE);
#else
        (void)chunk;
        (void)bytes;
#endif
    }

    bool Reserve() {
        // Reserved one huge page longer, so that the region can start on a
        // huge-page boundary: the kernel may then back it with huge pages,
        // which are made present for far less per byte and take far fewer
        // TLB entries for a large tree. But a huge page is cheap only while
        // the kernel has one at hand: one that must first be compacted out
        // of fragmented memory, or that a virtual machine's host took back
        // while it lay free, costs several times what the same bytes cost
        // in plain pages. So regions ask for huge pages until too many are
        // slow to come (see PresentHugeSteps), and plain pages serve from
        // then on.
        const size_t mapped = kRegionBytes + kHugePageBytes;
        void* raw =
            mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (raw == MAP_FAILED)
            return false;
        char* start = static_cast<char*>(raw);
        char* region = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(start), kHugePageBytes));
        if (region > start)
            (void)munmap(start, static_cast<size_t>(region - start));
        if (char* tail = region + kRegionBytes; tail < start + mapped)
            (void)munmap(tail, static_cast<size_t>(start + mapped - tail));
        regionHuge_ = false;
#if defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
        if (hugePagesCheap_ && populate_)
            regionHuge_ = madvise(region, kRegionBytes, MADV_HUGEPAGE) == 0;
#endif
#if defined(__SANITIZE_ADDRESS__)
        // Pooled objects hold the only pointers to some heap blocks.
        __lsan_register_root_region(region, kRegionBytes);
#endif
        regions_.push_back(region);
        next_ = present_ = posted_ = region;
        postFrom_ = nullptr;
        end_ = next_ + kRegionBytes;
        return true;
    }
    void MakePresent() {
        if (regionHuge_ && PresentHugeSteps())
            return;
        char* upTo = present_ + RoundUp(static_cast<size_t>(next_ - present_), kPresentStep);
        if (upTo > end_)
            upTo = end_;
#ifdef MADV_POPULATE_WRITE
        if (populate_)
            PostAhead(upTo);
        // A kernel without it faults the pages in as they are touched.
        if (populate_ && !PopulatorMadePresent(upTo) &&
            madvise(present_, static_cast<size_t>(upTo - present_), MADV_POPULATE_WRITE) != 0)
            populate_ = false;
        plainPresentBytes_ += static_cast<size_t>(upTo - present_);
#endif
        present_ = upTo;
    }
    // Once plain pages have served a large tree, queues the pages from the
    // stretch just asked for to kAheadBytes beyond it for the populator.
    void PostAhead(char* upTo) {
        if (plainPresentBytes_ < kBackgroundAfterBytes)
            return;
        if (!populator_ && !populatorFailed_) {
            populator_ = PagePopulator::Start(kPresentStep);
            populatorFailed_ = !populator_;
        }
        if (!populator_ || !populator_->Serves())
            return;
        if (posted_ < upTo) {
            // The first stretch of a region, or of the populator: the
            // cutting thread's own. What is queued next counts from its end.
            posted_ = postFrom_ = upTo;
            postBase_ = postedBytes_;
        }
        // Topped up only once half the lead is cut: every post wakes the
        // thread, which costs the cutting thread a system call and the
        // wake-up, and one post per stretch made a thousand of them for a
        // large tree.
        char* half = upTo + kAheadBytes / 2 < end_ ? upTo + kAheadBytes / 2 : end_;
        if (posted_ >= half)
            return;
        char* ahead = upTo + kAheadBytes < end_ ? upTo + kAheadBytes : end_;
        if (posted_ < ahead) {
            populator_->Post(posted_, ahead);
            postedBytes_ += static_cast<uint64_t>(ahead - posted_);
            posted_ = ahead;
        }
    }
    // Whether the populator has made the stretch from present_ to upTo
    // present already: it was queued, and all bytes up to its end are done.
    bool PopulatorMadePresent(char* upTo) const noexcept {
        return populator_ && postFrom_ && present_ >= postFrom_ && upTo <= posted_ && populator_->Serves() &&
               populator_->DoneBytes() >= postBase_ + static_cast<uint64_t>(upTo - postFrom_);
    }
    // The calling thread's processor time, which the kernel's work for it
    // counts in and the time other threads run on its processor does not:
    // on a loaded machine wall time would take a preempted step for a slow
    // page.
    static int64_t ThreadCpuNanoseconds() noexcept {
        timespec now{};
        (void)clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
    }
    // Makes the huge pages up to the cut present one at a time, timing
    // each. True when they are; false, with the rest of the region and
    // every later one left to plain pages, as soon as too many were slow
    // (MakePresent then goes on with plain pages). One slow page alone
    // does not decide: the first of a process often is, with the rest at
    // hand. But a slow page after a fast one does: the pages at hand (those
    // that processes before this one gave back) have run out, and every
    // page after it comes the slow way as well, which a second slow one
    // to decide would cost a small read again as much as all its pages.
    bool PresentHugeSteps() {
#if defined(MADV_NOHUGEPAGE) && defined(MADV_POPULATE_WRITE)
        while (present_ < next_) {
            const int64_t start = ThreadCpuNanoseconds();
            if (madvise(present_, kHugePageBytes, MADV_POPULATE_WRITE) != 0) {
                populate_ = false;
                present_ = end_;
                return true;
            }
            present_ += kHugePageBytes;
            const bool slow = ThreadCpuNanoseconds() - start > kSlowHugePageNanoseconds;
            const bool ranOut = slow && hugePageTimed_ && (slowHugePages_ & 1) == 0;
            slowHugePages_ = static_cast<uint8_t>(slowHugePages_ << 1 | (slow ? 1 : 0));
            hugePageTimed_ = true;
            if (ranOut || __builtin_popcount(slowHugePages_) >= kSlowHugePagesInEight) {
                hugePagesCheap_ = false;
                regionHuge_ = false;
                if (present_ < end_)
                    (void)madvise(present_, static_cast<size_t>(end_ - present_), MADV_NOHUGEPAGE);
                return present_ >= next_;
            }
        }
        return true;
#else
        return false;
#endif
    }

    mutable std::mutex lock_;
    std::vector<char*> regions_;                 // every region reserved, never unmapped
    char* next_ = nullptr;                       // the next byte to cut in the newest region
    char* present_ = nullptr;                    // the newest region's pages below here are present
    char* end_ = nullptr;                        // the end of the newest region
    char* posted_ = nullptr;                     // the newest region's pages below here went to the populator
    char* postFrom_ = nullptr;                   // where the newest region's queued pages start; null: none
    uint64_t postBase_ = 0;                      // bytes queued before those from postFrom_
    uint64_t postedBytes_ = 0;                   // bytes queued for the populator in all
    size_t plainPresentBytes_ = 0;               // bytes made present in plain pages so far
    PagePopulator* populator_ = nullptr;         // never deleted: its thread runs to the end of the process
    bool populatorFailed_ = false;               // no thread could be made for it
    bool populate_ = true;                       // the kernel makes pages present on request
    bool hugePagesCheap_ = true;                 // huge pages have not yet been found to cost more
    uint8_t slowHugePages_ = 0;                  // a bit per huge page of the last eight: it was slow to come
    bool hugePageTimed_ = false;                 // some huge page was made present and timed
    bool regionHuge_ = false;                    // the newest region asks for huge pages
    // Chunks given back, of one rounded size: those that keep their pages,
    // and those whose pages went back to the system.
    struct Spare {
        std::vector<void*> present;
        std::vector<void*> handedBack;
    };
    std::map<size_t, Spare> spare_; // by the chunks' rounded size
    size_t presentSpareBytes_ = 0;  // bytes of the spare chunks that keep their pages
};

ChunkSlabs& Slabs() {
    // Never destroyed: pools may give chunks back during the exit.
    static ChunkSlabs* slabs = new ChunkSlabs();
    return *slabs;
}

} // namespace

void XiPoolPagesUsePlainOnly() noexcept {
    Slabs().UsePlainPagesOnly();
}

bool XiPoolPagesPopulatorRuns() noexcept {
    return Slabs().PopulatorRuns();
}

namespace {
// Chunk memory from the slabs, or from the heap when they have none.
void* NewChunkMemory(size_t bytes) {
    if (void* memory = Slabs().Take(bytes))
        return memory;
    return ::operator new(bytes, std::align_val_t(kChunkAlign));
}

void DeleteChunkMemory(void* memory, size_t bytes) noexcept {
    if (Slabs().Holds(memory))
        Slabs().Give(memory, bytes);
    else
        ::operator delete(memory, std::align_val_t(kChunkAlign));
}
} // namespace

std::atomic<bool> g_xiPoolFreesWaiting{false};

bool XiPoolThreadClaim() noexcept {
    std::lock_guard<std::mutex> lock(g_ownerLock);
    if (!g_ownerClaimed) {
        g_ownerClaimed = true;
        g_owner = std::this_thread::get_id();
    }
    return g_owner == std::this_thread::get_id();
}

bool XiPoolThreadSettle() noexcept {
    const bool owner = XiPoolThreadClaim();
    t_xiPoolOwner = owner ? 1 : 0;
    return owner;
}

void XiPoolFreeLater(XiBlockPool** pool, void* block) noexcept {
    std::lock_guard<std::mutex> lock(g_waitingLock);
    if (!g_waiting)
        g_waiting = new std::vector<std::pair<XiBlockPool**, void*>>();
    g_waiting->emplace_back(pool, block);
    g_xiPoolFreesWaiting.store(true, std::memory_order_release);
}

void XiPoolFreeWaiting() noexcept {
    std::vector<std::pair<XiBlockPool**, void*>>* taken = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_waitingLock);
        taken = std::exchange(g_waiting, nullptr);
        g_xiPoolFreesWaiting.store(false, std::memory_order_release);
    }
    if (!taken)
        return;
    // Heap blocks first: giving a pool its last block back may delete the
    // pool (release mode), after which its slot reads null.
    for (auto& [slot, block] : *taken) {
        if (!*slot || !(*slot)->Owns(block)) {
            ::operator delete(block);
            block = nullptr;
        }
    }
    for (auto& [slot, block] : *taken) {
        if (block && *slot)
            (*slot)->Free(block);
    }
    delete taken;
}

bool XiBlockPool::releaseMode_ = false;

size_t XiBlockPool::ChunkBytes(const Chunk* chunk) noexcept {
    return ChunkHeaderBytes() + static_cast<size_t>(chunk->blockSize) * static_cast<size_t>(chunk->capacity);
}

XiBlockPool::Chunk* XiBlockPool::NewChunk(int32_t capacity) {
    const uint32_t blockSize = blockSize_;
    static_assert(ChunkHeaderBytes() % kChunkAlign == 0, "blocks start aligned after the header");
    const size_t header = ChunkHeaderBytes();
    size_t bytes = static_cast<size_t>(blockSize) * static_cast<size_t>(capacity);
    void* raw = NewChunkMemory(header + bytes);
    Chunk* c = static_cast<Chunk*>(raw);
    c->next = nullptr;
    c->blockSize = blockSize;
    c->capacity = capacity;
    c->used = 0;
    c->freeHead = -1;
    c->freeCount = 0;
    c->data = static_cast<char*>(raw) + header;
    c->dataEnd = c->data + bytes - 1;
    c->sequence = nextSequence_++;
    if (!byAddress_.empty() && c->data < byAddress_.back().data) {
        std::inplace_merge(byAddress_.begin(), byAddress_.begin() + static_cast<ptrdiff_t>(runStart_),
                           byAddress_.end(),
                           [](const AddressEntry& a, const AddressEntry& b) { return a.data < b.data; });
        runStart_ = byAddress_.size();
    }
    byAddress_.push_back({c->data, c->dataEnd, c});
    bySequence_.push_back(c);
    if (nonFull_.size() * 64 < bySequence_.size())
        nonFull_.push_back(0);
    MarkNonFull(c, true);
    return c;
}

void XiBlockPool::MarkNonFull(const Chunk* chunk, bool nonFull) noexcept {
    uint64_t bit = uint64_t{1} << (chunk->sequence % 64);
    uint64_t& word = nonFull_[chunk->sequence / 64];
    word = nonFull ? (word | bit) : (word & ~bit);
}

void XiBlockPool::DeleteChunk(Chunk* chunk) noexcept {
    if (lastFound_ == chunk)
        lastFound_ = nullptr;
    MarkNonFull(chunk, false);
    bySequence_[chunk->sequence] = nullptr;
    if (const AddressEntry* entry = FindEntry(chunk->data); entry && entry->chunk == chunk) {
        const size_t at = static_cast<size_t>(entry - byAddress_.data());
        byAddress_.erase(byAddress_.begin() + static_cast<ptrdiff_t>(at));
        if (at < runStart_)
            --runStart_;
    }
    DeleteChunkMemory(chunk, ChunkBytes(chunk));
}

XiBlockPool::Chunk* XiBlockPool::FindChunk(const void* block) const noexcept {
    // Blocks tend to come back in runs from one chunk (a tree released in
    // the order it was built), and Free has tried the current chunk already.
    if (lastFound_ && lastFound_->Holds(block))
        return lastFound_;
    // The chunk made after the one given; null when there is none (yet, or
    // any more).
    const auto madeAfter = [this](const Chunk* chunk) -> Chunk* {
        if (!chunk || chunk->sequence + 1 >= bySequence_.size())
            return nullptr;
        return bySequence_[chunk->sequence + 1];
    };
    // A tree released in the order it was built runs from chunk to chunk
    // in creation order: a block that is not in the chunk found last is
    // most often in the chunk made after it, which is tried before the
    // search. And whenever a chunk is found, the chunk made after it starts
    // loading: its header, which the run reads on arriving there, and its
    // first blocks, up to where the prefetch of each free
    // (kXiFreePrefetchAhead) takes over. That chunk lies elsewhere in the
    // region, among other pools' chunks, so nothing else loads it ahead: for
    // a tree far larger than the caches, each was a miss of its own at every
    // chunk.
    const auto foundNow = [this, &madeAfter](Chunk* chunk) {
        lastFound_ = chunk;
        const char* next = reinterpret_cast<const char*>(madeAfter(chunk));
        if (!next)
            return;
        for (size_t at = 0; at < ChunkHeaderBytes() + kXiFreePrefetchAhead; at += kCacheLineBytes)
            __builtin_prefetch(next + at, 1);
    };
    if (Chunk* next = madeAfter(lastFound_); next && next->Holds(block)) {
        foundNow(next);
        return next;
    }
    if (current_ && current_->Holds(block))
        return current_;
    if (first_->Holds(block))
        return first_;
    const char* p = static_cast<const char*>(block);
    // In each run, the chunk of the last entry starting at or below the
    // block, when its blocks reach that far: the entry says so without the
    // chunk's header being read.
    const auto holding = [p](const AddressEntry* first, const AddressEntry* last) -> Chunk* {
        const AddressEntry* after =
            std::upper_bound(first, last, p, [](const char* q, const AddressEntry& e) { return q < e.data; });
        if (after == first)
            return nullptr;
        const AddressEntry& below = *(after - 1);
        return p <= below.dataEnd ? below.chunk : nullptr;
    };
    const AddressEntry* entries = byAddress_.data();
    Chunk* c = holding(entries + runStart_, entries + byAddress_.size());
    if (!c)
        c = holding(entries, entries + runStart_);
    if (!c)
        return nullptr;
    assert(c->Holds(block));
    foundNow(c);
    return c;
}

const XiBlockPool::AddressEntry* XiBlockPool::FindEntry(const char* data) const noexcept {
    const auto exact = [data](const AddressEntry* first, const AddressEntry* last) -> const AddressEntry* {
        const AddressEntry* at = std::lower_bound(
            first, last, data, [](const AddressEntry& e, const char* d) { return e.data < d; });
        return at != last && at->data == data ? at : nullptr;
    };
    const AddressEntry* entries = byAddress_.data();
    if (const AddressEntry* found = exact(entries + runStart_, entries + byAddress_.size()))
        return found;
    return exact(entries, entries + runStart_);
}

XiBlockPool::XiBlockPool(uint32_t blockSize, int32_t blocksPerChunk)
    : blockSize_(blockSize < 2 ? 2 : blockSize), blocksPerChunk_(blocksPerChunk) {
    if (blocksPerChunk_ <= 0 || static_cast<uint64_t>(blockSize_) * blocksPerChunk_ > kMaxChunkBytes)
        blocksPerChunk_ = static_cast<int32_t>(kMaxChunkBytes / blockSize_);
    if (blocksPerChunk_ < 1)
        blocksPerChunk_ = 1;
    first_ = current_ = NewChunk(blocksPerChunk_);
    next_ = g_pools;
    g_pools = this;
}

XiBlockPool::~XiBlockPool() {
    for (Chunk* c = first_; c;) {
        Chunk* n = c->next;
        DeleteChunkMemory(c, ChunkBytes(c));
        c = n;
    }
    byAddress_.clear();
    runStart_ = 0;
    if (owner_ && *owner_ == this)
        *owner_ = nullptr;
    // Unlink from the global list when still on it (ReleaseAll takes pools off first).
    for (XiBlockPool** p = &g_pools; *p; p = &(*p)->next_) {
        if (*p == this) {
            *p = next_;
            break;
        }
    }
}

void XiBlockPool::AdvancePastFull() noexcept {
    if (!current_ || !current_->Full())
        return;
    // The list runs from the newest chunk to the oldest: the next chunk with
    // room is the one with the highest sequence number below the current one.
    uint64_t s = current_->sequence;
    size_t w = s / 64;
    uint64_t word = nonFull_[w] & ((uint64_t{1} << (s % 64)) - 1);
    for (;;) {
        if (word) {
            current_ = bySequence_[w * 64 + 63 - static_cast<size_t>(__builtin_clzll(word))];
            return;
        }
        if (w == 0)
            break;
        word = nonFull_[--w];
    }
    current_ = nullptr;
}

void* XiBlockPool::AllocSlow() {
    if (!current_) {
        Chunk* c = NewChunk(first_->capacity);
        c->next = first_;
        first_ = current_ = c;
    }
    void* block = current_->Take();
    if (current_->Full())
        MarkNonFull(current_, false);
    AdvancePastFull();
    return block;
}

void XiBlockPool::FreeSlow(void* block) {
    // Most often the chunk of the block freed before (see FindChunk).
    Chunk* c = lastFound_ && lastFound_->Holds(block) ? lastFound_ : FindChunk(block);
    if (!c) {
        // Not one of ours: another thread made it on the heap.
        ::operator delete(block);
        return;
    }
    if (c->Full())
        MarkNonFull(c, true);
    c->Give(block);
    // A chunk that lies before the current one in the list (newer), or is the
    // current one, becomes current: every chunk before the current one stays full.
    if (!current_ || c->sequence >= current_->sequence)
        current_ = c;
    if (releaseMode_)
        ReleaseAll();
}

void XiBlockPool::Trim() {
    bool currentGone = false;
    for (Chunk* prev = first_; prev->next;) {
        Chunk* c = prev->next;
        if (c->Idle()) {
            prev->next = c->next;
            currentGone |= (c == current_);
            DeleteChunk(c);
        } else {
            prev = c;
        }
    }
    if (first_->Idle() && first_->next) {
        Chunk* old = first_;
        first_ = old->next;
        currentGone |= (old == current_);
        DeleteChunk(old);
    }
    if (currentGone) {
        current_ = first_;
        AdvancePastFull();
    }
}

bool XiBlockPool::AllIdle() const noexcept {
    for (Chunk* c = first_; c; c = c->next)
        if (!c->Idle())
            return false;
    return true;
}

int32_t XiBlockPool::GetChunkCount() const noexcept {
    int32_t n = 0;
    for (Chunk* c = first_; c; c = c->next)
        ++n;
    return n;
}

int32_t XiBlockPool::ChunkIndexOf(const void* block) const noexcept {
    int32_t i = 0;
    for (Chunk* c = first_; c; c = c->next, ++i)
        if (c->Holds(block))
            return i;
    return -1;
}

void XiBlockPool::TrimAll() {
    XiPoolFreeWaiting();
    for (XiBlockPool* p = g_pools; p; p = p->next_)
        p->Trim();
}

void XiBlockPool::ReleaseAll() {
    XiPoolFreeWaiting();
    XiBlockPool* taken = g_pools;
    g_pools = nullptr;
    while (taken) {
        XiBlockPool* p = taken;
        taken = p->next_;
        p->next_ = nullptr;
        if (p->AllIdle()) {
            delete p;
        } else {
            p->next_ = g_pools;
            g_pools = p;
        }
    }
    releaseMode_ = true;
}

bool XiBlockPool::InReleaseMode() noexcept {
    return releaseMode_;
}

void* XiPooledAllocFull(XiBlockPool*& pool, size_t blockSize, int32_t perChunk, size_t size) {
    if (!XiOnPoolThread())
        return ::operator new(size);
    if (g_xiPoolFreesWaiting.load(std::memory_order_acquire))
        XiPoolFreeWaiting();
    if (pool && size <= blockSize)
        return pool->Alloc(size);
    return XiPooledAllocSlow(pool, blockSize, perChunk, size);
}

namespace {

// XiPooledFreeFull's cases other than a pool thread's free to its class's
// pool: a large block, a free from another thread, waiting frees to take
// in first, a pool that ReleaseAll deleted.
[[gnu::noinline]] void PooledFreeOther(XiBlockPool*& pool, size_t blockSize, void* block,
                                       size_t size) noexcept {
    if (size > blockSize) {
        ::operator delete(block);
        return;
    }
    if (!XiOnPoolThread()) {
        XiPoolFreeLater(&pool, block);
        return;
    }
    if (g_xiPoolFreesWaiting.load(std::memory_order_acquire))
        XiPoolFreeWaiting();
    if (!pool) {
        ::operator delete(block);
        return;
    }
    pool->Free(block);
}

} // namespace

void XiPooledFreeFull(XiBlockPool*& pool, size_t blockSize, void* block, size_t size) noexcept {
    // The common case, a block going back to an older chunk of the pool
    // (a table's values dying in the order they were made), is done before
    // the rare cases' calls make the function save and restore registers.
    if (pool && size <= blockSize && XiPoolFastPathOpen()) {
        pool->Free(block);
        return;
    }
    PooledFreeOther(pool, blockSize, block, size);
}

void* XiPooledAllocSlow(XiBlockPool*& pool, size_t blockSize, int32_t perChunk, size_t size) {
    if (size > blockSize)
        return ::operator new(size);
    if (!pool) {
        // After ReleaseAll deleted the class's pool this makes a fresh one; it
        // goes again as soon as its blocks are all back.
        pool = new XiBlockPool(static_cast<uint32_t>(blockSize), perChunk);
        pool->SetOwner(&pool);
    }
    return pool->Alloc(size);
}
