/*
 * Checks an allocator whose blocks form a tree: each block has a header of four links in front of
 * it, and siblings form a closed ring. The helpers read those headers directly and compare them
 * with what the public walk returns. Hooks replace the allocate, resize, free and trace steps, so
 * that tests can count calls, force moves or make them fail. Hooks and handlers are shared by the
 * whole process, so the fixture resets them after each test and checks that no block is left under
 * the root.
 */
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/xin_services.h"
#include "xi/base/tree_memory.h"
#include "xin/app.h"

namespace {

// The four links in front of a block, in their stored order.
struct Links {
    void* parent;
    void* next;
    void* child;
    void* prev;
};
// Steps back by one Links, 32 bytes with 64-bit pointers. Valid just for a live block, and it
// depends on the struct matching the allocator's header.
const Links& LinksOf(void* block) {
    return *(reinterpret_cast<const Links*>(block) - 1);
}
// The stored links hold header addresses, not block addresses, so expected values have to pass
// through here.
void* HeaderOf(void* block) {
    return reinterpret_cast<Links*>(block) - 1;
}

// The public walk ends with null after the last sibling although the stored ring is closed, so the
// loop finishes. A null block walks the blocks under the root.
std::vector<void*> Children(void* block) {
    std::vector<void*> out;
    for (void* c = xi_tree_first_child(block); c; c = xi_tree_next_sibling(c))
        out.push_back(c);
    return out;
}

// Every ring link below `block` is consistent in both directions.
void ExpectSoundRing(void* block) {
    const std::vector<void*> kids = Children(block);
    for (size_t i = 0; i < kids.size(); ++i) {
        const Links& l = LinksOf(kids[i]);
        EXPECT_EQ(l.parent, HeaderOf(block)) << "child " << i;
        // The modulo closes the ring: with one child both neighbours are index 0, the child
        // itself. Adding size - 1 below avoids subtracting from an unsigned 0.
        EXPECT_EQ(l.next, HeaderOf(kids[(i + 1) % kids.size()])) << "child " << i;
        EXPECT_EQ(l.prev, HeaderOf(kids[(i + kids.size() - 1) % kids.size()])) << "child " << i;
        ExpectSoundRing(kids[i]);
    }
}

// A multiset keeps repeats, so an address freed twice raises the count, which a set would hide.
std::multiset<void*> g_freed;
void CountingFree(void* memory) {
    g_freed.insert(memory);
    std::free(memory);
}

// A resize that always moves, so that every link must follow the block.
void* MovingResize(void* memory, uint32_t size) {
    // The new memory is taken while the old is still held, so the address is certain to differ.
    void* moved = std::calloc(1, size);
    // The old size is not passed in, so the copy is limited by what the old allocation can hold
    // and by the new size.
    std::memcpy(moved, memory, std::min<size_t>(size, malloc_usable_size(memory)));
    std::memset(memory, 0xEE, sizeof(Links)); // stale links would now point at junk
    std::free(memory);
    return moved;
}

void* FailingAlloc(uint32_t) {
    return nullptr;
}
// As with a failed realloc, the old memory is left untouched and still belongs to the caller.
void* FailingResize(void*, uint32_t) {
    return nullptr;
}

int g_failures = 0;
void CountFailure() {
    ++g_failures;
}

class TreeMemory : public ::testing::Test {
protected:
    void TearDown() override {
        // Null entries stand for the built-in functions, so an empty set restores them all.
        xi_tree_hooks_set({});
        xi_tree_set_fail_handler(nullptr);
        XinErrorHandlerSet(nullptr);
        EXPECT_EQ(xi_tree_first_child(nullptr), nullptr) << "a test left blocks under the root";
    }
};

TEST_F(TreeMemory, ChildrenWalkInAllocationOrderAndFreeingUnlinks) {
    void* parent = xi_tree_alloc(8, nullptr);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(xi_tree_parent(parent), nullptr);
    void* a = xi_tree_alloc(4, parent);
    void* b = xi_tree_alloc(4, parent);
    void* c = xi_tree_alloc(4, parent);
    EXPECT_EQ(Children(parent), (std::vector<void*>{a, b, c}));
    EXPECT_EQ(xi_tree_parent(b), parent);
    ExpectSoundRing(parent);

    xi_tree_free(b); // the middle one: a ring of two
    EXPECT_EQ(Children(parent), (std::vector<void*>{a, c}));
    ExpectSoundRing(parent);
    xi_tree_free(a); // the first one: the next becomes the first child
    EXPECT_EQ(LinksOf(parent).child, HeaderOf(c));
    EXPECT_EQ(LinksOf(c).next, HeaderOf(c));
    EXPECT_EQ(LinksOf(c).prev, HeaderOf(c));
    xi_tree_free(c); // the only one: no child left
    EXPECT_EQ(LinksOf(parent).child, nullptr);
    xi_tree_free(parent);
    // Freeing null is allowed and does nothing.
    xi_tree_free(nullptr);
}

TEST_F(TreeMemory, BlocksAreZeroFilled) {
    auto* block = static_cast<unsigned char*>(xi_tree_alloc(64, nullptr));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(block[i], 0) << i;
    xi_tree_free(block);
}

TEST_F(TreeMemory, FreeingASubtreeFreesEveryDescendantOnceChildrenFirst) {
    g_freed.clear();
    xi_tree_hooks_set({nullptr, nullptr, CountingFree, nullptr});
    void* sibling = xi_tree_alloc(4, nullptr);
    void* top = xi_tree_alloc(4, nullptr);
    // Ten headers are expected: the top block, its three children and their six. The sibling is
    // left out, as it must survive.
    std::set<void*> expected{HeaderOf(top)};
    for (int i = 0; i < 3; ++i) {
        void* kid = xi_tree_alloc(4, top);
        expected.insert(HeaderOf(kid));
        for (int j = 0; j < 2; ++j)
            expected.insert(HeaderOf(xi_tree_alloc(4, kid)));
    }
    xi_tree_free(top);
    // The sizes show repeated frees and the sets show wrong or missing addresses, so both
    // comparisons are needed.
    EXPECT_EQ(g_freed.size(), expected.size());
    EXPECT_EQ(std::set<void*>(g_freed.begin(), g_freed.end()), expected);
    EXPECT_EQ(Children(nullptr), std::vector<void*>{sibling});
    xi_tree_free(sibling);
}

TEST_F(TreeMemory, MovingResizeKeepsEveryLinkOnTheNewHeader) {
    void* parent = xi_tree_alloc(4, nullptr);
    void* first = xi_tree_alloc(4, parent);
    // The middle block has a neighbour on each side and children below, so moving it touches its
    // parent link, both ring links and the parent links of g1 and g2.
    auto* middle = static_cast<char*>(xi_tree_alloc(8, parent));
    void* last = xi_tree_alloc(4, parent);
    std::strcpy(middle, "abcdefg");
    void* g1 = xi_tree_alloc(4, middle);
    void* g2 = xi_tree_alloc(4, middle);
    void* only = xi_tree_alloc(4, first);

    xi_tree_hooks_set({nullptr, MovingResize, nullptr, nullptr});
    auto* moved = static_cast<char*>(xi_tree_resize(middle, 4096));
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(moved, middle);
    EXPECT_STREQ(moved, "abcdefg");
    EXPECT_EQ(Children(parent), (std::vector<void*>{first, moved, last}));
    EXPECT_EQ(Children(moved), (std::vector<void*>{g1, g2}));
    ExpectSoundRing(parent);

    // The first child and an only child: the parent's child link and the
    // block's own ring of one follow the move too.
    void* moved_first = xi_tree_resize(first, 64);
    void* moved_only = xi_tree_resize(only, 64);
    EXPECT_EQ(LinksOf(parent).child, HeaderOf(moved_first));
    EXPECT_EQ(LinksOf(moved_only).next, HeaderOf(moved_only));
    EXPECT_EQ(LinksOf(moved_only).prev, HeaderOf(moved_only));
    EXPECT_EQ(xi_tree_parent(moved_only), moved_first);
    ExpectSoundRing(parent);
    xi_tree_hooks_set({});
    xi_tree_free(parent);
}

TEST_F(TreeMemory, MoveHangsTheSubtreeLastUnderTheNewParent) {
    void* p1 = xi_tree_alloc(4, nullptr);
    void* p2 = xi_tree_alloc(4, nullptr);
    void* a = xi_tree_alloc(4, p1);
    void* kid = xi_tree_alloc(4, a);
    void* b = xi_tree_alloc(4, p2);

    // A moved block goes behind the children already there, giving {b, a}, and takes its own
    // children along. A null parent means the root.
    xi_tree_move(a, p2);
    EXPECT_EQ(Children(p1), std::vector<void*>{});
    EXPECT_EQ(Children(p2), (std::vector<void*>{b, a}));
    EXPECT_EQ(xi_tree_parent(kid), a);
    ExpectSoundRing(p2);

    xi_tree_move(a, nullptr);
    EXPECT_EQ(xi_tree_parent(a), nullptr);
    EXPECT_EQ(Children(nullptr), (std::vector<void*>{p1, p2, a}));
    xi_tree_free(p1);
    xi_tree_free(p2);
    // This block needs its own free because it no longer hangs under p2.
    xi_tree_free(a);
}

TEST_F(TreeMemory, FailedAllocationCallsTheHandlerOnceAndGivesNull) {
    g_failures = 0;
    // The call returns the handler now in force, not the one it replaced.
    EXPECT_EQ(xi_tree_set_fail_handler(CountFailure), CountFailure);
    void* parent = xi_tree_alloc(4, nullptr);
    xi_tree_hooks_set({FailingAlloc, FailingResize, nullptr, nullptr});
    EXPECT_EQ(xi_tree_alloc(4, parent), nullptr);
    EXPECT_EQ(g_failures, 1);
    EXPECT_EQ(LinksOf(parent).child, nullptr);

    // A failed resize leaves the block where and as it was.
    xi_tree_hooks_set({});
    void* kid = xi_tree_alloc(4, parent);
    xi_tree_hooks_set({nullptr, FailingResize, nullptr, nullptr});
    EXPECT_EQ(xi_tree_resize(kid, 1 << 20), nullptr);
    EXPECT_EQ(g_failures, 2);
    EXPECT_EQ(Children(parent), std::vector<void*>{kid});
    // The child kept its place after the failed resize, so freeing the parent releases it too.
    xi_tree_free(parent);
}

struct ErrorSeen {
    int32_t code = 0, severity = -1, count = 0;
} g_error;
uint16_t GoOn(int32_t code, int32_t severity, int32_t) {
    // The braces are evaluated before the assignment, so the old count is read and raised by one.
    g_error = {code, severity, g_error.count + 1};
    return 0;
}

// With no failure handler set, a failed allocation is reported through the Xin error handler as
// code 20201 with severity 1. This handler returns 0, the run goes on and the caller gets null.
TEST_F(TreeMemory, DefaultHandlerReportsOutOfMemoryAsFatal) {
    g_error = {};
    XinErrorHandlerSet(GoOn);
    xi_tree_hooks_set({FailingAlloc, nullptr, nullptr, nullptr});
    EXPECT_EQ(xi_tree_alloc(16, nullptr), nullptr);
    EXPECT_EQ(g_error.count, 1);
    EXPECT_EQ(g_error.code, 20201);
    EXPECT_EQ(g_error.severity, 1);
}

std::vector<std::string> g_log;
void Collect(const XiString& line) {
    g_log.emplace_back(line.c_str());
}
std::vector<std::string> g_traced;
void TraceHook(const char* title) {
    g_traced.emplace_back(title);
}

TEST_F(TreeMemory, TraceWritesTheTreeIndentedByLevel) {
    void* top = xi_tree_alloc(4, nullptr);
    void* kid = xi_tree_alloc(4, top);
    g_log.clear();
    g_traced.clear();
    xi_tree_hooks_set({nullptr, nullptr, nullptr, TraceHook});
    XinDebugLogSink before = XinSetDebugLogSink(Collect);
    xi_tree_trace("t1");
    // The old sink is put back before the checks, so a failing ASSERT cannot leave the collector
    // installed.
    XinSetDebugLogSink(before);

    ASSERT_EQ(g_log.size(), 5u);
    EXPECT_EQ(g_log[0], "TREE MEMORY DEBUG TRACE (t1)");
    EXPECT_EQ(g_log[1], "=======================");
    char expected[200];
    const auto addr = [](void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); };
    std::snprintf(expected, sizeof expected, "   node %08lx: par=%08lx, sib=%08lx, psib=%08lx, ch=%08lx",
                  addr(HeaderOf(top)), addr(LinksOf(top).parent), addr(HeaderOf(top)), addr(HeaderOf(top)),
                  addr(HeaderOf(kid)));
    EXPECT_EQ(g_log[3], expected);
    // Each level adds three spaces, so the child is indented by six.
    EXPECT_EQ(g_log[4].rfind("      node ", 0), 0u) << g_log[4];
    // The searched text is 11 characters long, so finding it at size - 11 means the line ends with
    // an empty child link.
    EXPECT_EQ(g_log[4].find("ch=00000000"), g_log[4].size() - 11);
    EXPECT_EQ(g_traced, std::vector<std::string>{"t1"});
    xi_tree_free(top);
}

} // namespace
