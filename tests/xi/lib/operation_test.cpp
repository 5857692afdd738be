/*
 * Checks the order in which an operation queue runs its work and when a run ends. Recording
 * operations append their names to the shared g_ran and may queue more work while they run, so the
 * list shows the exact sequence. The fixture empties g_ran before each test, as it outlives them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xi/lib/operation.h"

namespace {

std::vector<std::string> g_ran;

// Records its name; may queue a follow-up or itself.
class Recording : public XiOperationImp {
public:
    Recording(XiOperationQueue* queue, std::string name, int requeue_self = 0)
        : queue_(queue), name_(std::move(name)), requeue_self_(requeue_self) {}
    // The follow-up is queued before the operation itself, so it runs first in the next round.
    // Resetting it keeps a repeated run from queueing it twice. A negative requeue_self_ is not
    // counted down and so never runs out.
    void Run() override {
        g_ran.push_back(name_);
        if (follow_up.IsSet())
            queue_->Add(follow_up);
        follow_up.Reset();
        if (requeue_self_ != 0) {
            if (requeue_self_ > 0)
                --requeue_self_;
            queue_->Add(XiHandle<XiOperationImp>(this));
        }
    }
    XiHandle<XiOperationImp> follow_up;

private:
    // Not owned: the queue must still exist whenever Run is called.
    XiOperationQueue* queue_;
    std::string name_;
    int requeue_self_; // times to queue itself again; -1 always
};

class OperationTest : public ::testing::Test {
protected:
    void SetUp() override { g_ran.clear(); }
    XiOperationQueue queue;
};

TEST_F(OperationTest, RunsInQueueOrderOnceEach) {
    for (const char* name : {"a", "b", "c"})
        queue.Add(XiHandle<XiOperationImp>(new Recording(&queue, name)));
    XiOperationQueueRun(&queue);
    EXPECT_EQ(g_ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(queue.GetCount(), 0);
    XiOperationQueueRun(&queue);
    EXPECT_EQ(g_ran.size(), 3u);
}

TEST_F(OperationTest, OperationQueuedByRunRunsInTheSameCall) {
    auto* first = new Recording(&queue, "first");
    XiHandle<XiOperationImp> keep(first);
    first->follow_up = XiHandle<XiOperationImp>(new Recording(&queue, "second"));
    queue.Add(keep);
    queue.Add(XiHandle<XiOperationImp>(new Recording(&queue, "other")));
    XiOperationQueueRun(&queue);
    // "other" was already waiting when "first" queued "second", so "second" goes behind it.
    EXPECT_EQ(g_ran, (std::vector<std::string>{"first", "other", "second"}));
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST_F(OperationTest, RoundThatOnlyRequeuesItselfEndsTheRun) {
    // Waits twice (as a close waits for a busy interface), then finishes.
    queue.Add(XiHandle<XiOperationImp>(new Recording(&queue, "close", 2)));
    XiOperationQueueRun(&queue); // returns instead of spinning
    // The count goes 2, 1, 0 over three calls. The first two each leave the operation queued, and
    // the third does not.
    EXPECT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(queue.GetCount(), 1);
    XiOperationQueueRun(&queue);
    XiOperationQueueRun(&queue);
    EXPECT_EQ(g_ran.size(), 3u);
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST_F(OperationTest, SelfRequeueBesideNewWorkKeepsRunning) {
    auto* waiting = new Recording(&queue, "waiting", 1);
    XiHandle<XiOperationImp> keep(waiting);
    waiting->follow_up = XiHandle<XiOperationImp>(new Recording(&queue, "new"));
    queue.Add(keep);
    XiOperationQueueRun(&queue);
    // The new operation makes the round more than a bare requeue, so the same call goes on until
    // the queue is empty.
    EXPECT_EQ(g_ran, (std::vector<std::string>{"waiting", "new", "waiting"}));
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST_F(OperationTest, QueueDeletionReleasesItsOperations) {
    auto* q = XiOperationQueueNew();
    auto* op = new Recording(q, "never");
    XiHandle<XiOperationImp> held(op);
    q->Add(held);
    // One reference is the queue's and one is held, so deleting the queue must leave exactly one.
    EXPECT_EQ(op->GetRefCount(), 2);
    XiOperationQueueDelete(q);
    EXPECT_EQ(op->GetRefCount(), 1);
    EXPECT_TRUE(g_ran.empty());
}

} // namespace
