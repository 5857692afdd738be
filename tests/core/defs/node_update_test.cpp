/*
 * Checks how a change to a node reaches the clients on that node and on its parents, and how an
 * open batch holds and merges such changes. The tests build a small tree, attach recording clients
 * that append to a log, change a node and compare the log's size, order and fields. BeginUpdate or
 * SuppressUpdates opens a batch, and EndUpdate closes it and sends what is left. Further tests
 * cover trees where nobody listens, clients that act while being told, and a node class with its
 * own Notify.
 */
#include <gtest/gtest.h>

#include "core/defs/node.h"
#include "tests/core/defs/defs_test_support.h"

using namespace defstest;

namespace {

// root (a root node) > child > grandchild, each with a recording client.
class NoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = XiMake<XiResNodeImp>(Composite("", -1), 1, true);
        child_ = AddNode(root_, Composite("Box", 1));
        grandchild_ = AddNode(child_, value_);
        // Clients go on after the tree is built: adding a child is itself a change, and log_ has
        // to be empty when a test begins.
        root_->AddClient(XiMake<RecordingClient>("root", &log_));
        child_->AddClient(XiMake<RecordingClient>("child", &log_));
        grandchild_->AddClient(XiMake<RecordingClient>("grandchild", &log_));
    }

    std::vector<Seen> SeenBy(const std::string& client) const {
        std::vector<Seen> seen;
        for (const Seen& s : log_) {
            if (s.client == client)
                seen.push_back(s);
        }
        return seen;
    }

    XiResProperty value_ = Prop("Value", 2, kXiKindLong);
    XiResNode root_, child_, grandchild_;
    std::vector<Seen> log_;
};

TEST_F(NoticeTest, AValueChangeTravelsUpTheParents) {
    ASSERT_TRUE(grandchild_->SetValue(XiValue(int32_t(5))));
    ASSERT_EQ(log_.size(), 3u);
    // node stays the grandchild in all three entries, while via names the node one step below the
    // one that hears it: the grandchild for the child, the child for the root. At the changed node
    // itself, via is that node.
    const struct {
        const char* client;
        XiResNodeImp* via;
    } expected[] = {{"grandchild", grandchild_.Get()}, {"child", grandchild_.Get()}, {"root", child_.Get()}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log_[i].client, expected[i].client);
        EXPECT_EQ(log_[i].change, 3u);
        EXPECT_EQ(log_[i].kind, 3u);
        EXPECT_EQ(log_[i].node, grandchild_.Get());
        EXPECT_EQ(log_[i].via, expected[i].via);
    }
}

// Both additions wait as one pending update, and EndUpdate sends one notice that names the parent,
// not the new children. Its kind is 3, as for a value change, whereas a single child added outside
// a batch gives kind 1.
TEST_F(NoticeTest, ABatchMergesChildrenAddedUnderOneNode) {
    child_->BeginUpdate();
    AddNode(child_, value_);
    AddNode(child_, value_);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(child_->GetPendingUpdateCount(), 1);
    child_->EndUpdate();
    std::vector<Seen> seen = SeenBy("child");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, 3u);
    EXPECT_EQ(seen[0].node, child_.Get());
    EXPECT_EQ(SeenBy("root").size(), 1u);
    EXPECT_EQ(child_->GetUpdateDepth(), 0);
}

// The removal cancels the pending addition of the same child, so EndUpdate has nothing to send and
// no client on the three levels hears anything.
TEST_F(NoticeTest, AddedAndRemovedInOneBatchIsNoChange) {
    child_->BeginUpdate();
    XiResNode added = AddNode(child_, value_);
    ASSERT_TRUE(child_->RemoveChild(added));
    child_->EndUpdate();
    EXPECT_TRUE(log_.empty());
}

TEST_F(NoticeTest, TwoValueChangesInOneBatchAreOneNotice) {
    grandchild_->BeginUpdate();
    EXPECT_TRUE(grandchild_->SetValue(XiValue(int32_t(1))));
    EXPECT_TRUE(grandchild_->SetValue(XiValue(int32_t(2))));
    grandchild_->EndUpdate();
    EXPECT_EQ(SeenBy("grandchild").size(), 1u);
    EXPECT_EQ(SeenBy("root").size(), 1u);
}

// The batch is open two levels above the changed value, so what comes up from below is held at the
// root. The grandchild's value change and its new sibling end up as one notice of kind 3 on their
// common parent.
TEST_F(NoticeTest, ABatchOnTheRootMergesChangesBelowIt) {
    root_->BeginUpdate();
    EXPECT_TRUE(grandchild_->SetValue(XiValue(int32_t(1))));
    AddNode(child_, value_); // the child's pending value-change covers it
    root_->EndUpdate();
    std::vector<Seen> seen = SeenBy("root");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].node, child_.Get());
    EXPECT_EQ(seen[0].kind, 3u);
}

// The end of a suppression does not say what changed: it sends one notice of kind 6 with the child
// as both node and via. EndUpdate closes it like a batch, bringing the depth back to 0 and
// clearing the suppressed state.
TEST_F(NoticeTest, ASuppressionEndsWithOneEverythingChangedNotice) {
    child_->SuppressUpdates();
    AddNode(child_, value_);
    XiResNode removed = AddNode(child_, value_);
    child_->RemoveChild(removed);
    EXPECT_TRUE(SeenBy("child").empty());
    child_->EndUpdate();
    std::vector<Seen> seen = SeenBy("child");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, 6u);
    EXPECT_EQ(seen[0].node, child_.Get());
    EXPECT_EQ(seen[0].via, child_.Get());
    EXPECT_FALSE(child_->IsSuppressed());
    EXPECT_EQ(child_->GetUpdateDepth(), 0);
}

TEST_F(NoticeTest, AClientRemovedWhileBeingToldStillGetsThatNotice) {
    XiResNode node = NodeOf(value_);
    std::vector<Seen> log;
    XiHandle<RecordingClient> first = XiMake<RecordingClient>("first", &log);
    XiHandle<RecordingClient> second = XiMake<RecordingClient>("second", &log);
    node->AddClient(first);
    node->AddClient(second);
    // Runs in the middle of the first delivery. The second client is still told that time, so the
    // removal counts from the next notice on. The callback runs again for the second change, when
    // that client is already gone.
    first->onUpdate = [&] { node->RemoveClient(second.Get()); };
    EXPECT_TRUE(node->SetValue(XiValue(int32_t(1))));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(node->SetValue(XiValue(int32_t(2))));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].client, "first");
}

TEST_F(NoticeTest, ReactionsOfClientsAreDeliveredAfterTheNotice) {
    XiResNode other = AddNode(child_, value_);
    log_.clear();
    std::vector<Seen> log;
    XiHandle<RecordingClient> reacting = XiMake<RecordingClient>("reacting", &log);
    bool reacted = false;
    reacting->onUpdate = [&] {
        // Setting the other node's value sends a notice to this same client and so calls onUpdate
        // again; without the flag the reaction would set itself off once more.
        if (!reacted) {
            reacted = true;
            EXPECT_TRUE(other->SetValue(XiValue(int32_t(9))));
        }
    };
    child_->AddClient(reacting);
    EXPECT_TRUE(grandchild_->SetValue(XiValue(int32_t(4))));
    // The reaction's notice reaches the child after the first one was told.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].node, grandchild_.Get());
    EXPECT_EQ(log[1].node, other.Get());
}

TEST_F(NoticeTest, ReleaseAndDestructionReachEveryClient) {
    std::vector<Seen> log;
    XiResNode node = NodeOf(Composite("Box", 1));
    XiResNode inner = AddNode(node, value_);
    XiHandle<RecordingClient> outerClient = XiMake<RecordingClient>("outer", &log);
    XiHandle<RecordingClient> innerClient = XiMake<RecordingClient>("inner", &log);
    node->AddClient(outerClient);
    inner->AddClient(innerClient);
    node->NotifyReleased();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].client, "inner"); // the subtree first
    EXPECT_EQ(log[0].kind, 4u);
    EXPECT_EQ(log[0].node, nullptr);
    EXPECT_EQ(log[1].client, "outer");
    // The test lets go of both nodes before it reads the counts, but keeps the client handles,
    // because destroyed is read after the nodes are gone.
    inner.Reset();
    node.Reset();
    EXPECT_EQ(outerClient->destroyed, 1);
    EXPECT_EQ(innerClient->destroyed, 1);
}

// A node's clients and batch are kept whether they came before its first
// child or after, through its children growing past every storage size and
// going again: the batch still merges, EndUpdate delivers, and destruction
// still tells the client.
TEST(NodeClientTest, ClientsAndBatchesOutlastTheChildrenComingAndGoing) {
    const struct {
        const char* name;
        int32_t childrenFirst; // children added before the client
        int32_t childrenAfter; // children added inside the batch
    } cases[] = {{"leaf with a client", 0, 0},
                 {"client, then one child", 0, 1},
                 {"client, then many", 0, 17},
                 {"one child, then the client", 1, 0},
                 {"many, then the client, then more", 9, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Seen> log;
        XiHandle<RecordingClient> client = XiMake<RecordingClient>("box", &log);
        XiResProperty value = Prop("Value", 2, kXiKindLong);
        XiResNode box = NodeOf(Composite("Box", 1));
        for (int32_t i = 0; i < c.childrenFirst; ++i)
            AddNode(box, value);
        box->AddClient(client);
        box->BeginUpdate();
        for (int32_t i = 0; i < c.childrenAfter; ++i)
            AddNode(box, value);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(box->GetUpdateDepth(), 1);
        // One pending update however many children were added: 1 for one child, 1 for 17, and 0
        // when nothing changed in the batch.
        EXPECT_EQ(box->GetPendingUpdateCount(), c.childrenAfter > 0 ? 1 : 0);
        EXPECT_EQ(box->GetChildCount(), c.childrenFirst + c.childrenAfter);
        // This also removes children that were there before the batch: the last case goes from 18
        // to none. Index 0 is used each time because the list shortens with each removal.
        while (box->GetChildCount() > 0) {
            XiResNode child;
            box->GetChild(child, 0);
            ASSERT_TRUE(box->RemoveChild(child));
        }
        box->EndUpdate();
        EXPECT_EQ(box->GetUpdateDepth(), 0);
        EXPECT_EQ(box->GetPendingUpdateCount(), 0);
        EXPECT_EQ(box->GetClientCount(), 1);
        // What the batch delivered follows the merge rules; the next change
        // is heard at once.
        const size_t delivered = log.size();
        AddNode(box, value);
        ASSERT_EQ(log.size(), delivered + 1);
        EXPECT_EQ(log.back().kind, 1u);
        box.Reset();
        EXPECT_EQ(client->destroyed, 1);
    }
}

TEST_F(NoticeTest, ModeOneClientsAlsoGetNoticesWithoutVia) {
    std::vector<Seen> log;
    XiResNode node = NodeOf(value_);
    node->AddClient(XiMake<RecordingClient>("plain", &log, 0));
    node->AddClient(XiMake<RecordingClient>("all", &log, 1));
    // A notice sent by hand with its node set but no via. The client made with 0 is passed over,
    // the one made with 1 gets it.
    XiResNodeUpdate bare = XiMake<XiResNodeUpdateImp>();
    bare->SetNode(node);
    node->Notify(bare);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].client, "all");
}

} // namespace

// Nobody listening is the usual state while a project is read: notices then
// cost nothing, and must reach whoever starts to listen later, anywhere
// above the changed node.
class QuietTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = XiMake<XiResNodeImp>(Composite("", -1), 1, true);
        child_ = AddNode(root_, Composite("Box", 1));
        leaf_ = AddNode(child_, value_);
    }

    XiResProperty value_ = Prop("Value", 2, kXiKindLong);
    XiResNode root_, child_, leaf_;
    std::vector<Seen> log_;
};

TEST_F(QuietTreeTest, ListenersAttachedLaterHearChangesBelowThemUntilTheyLeave) {
    ASSERT_TRUE(leaf_->SetValue(XiValue(int32_t(1))));
    XiResNodeClient client = XiMake<RecordingClient>("root", &log_);
    root_->AddClient(client);
    ASSERT_TRUE(leaf_->SetValue(XiValue(int32_t(2))));
    AddNode(child_, value_);
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[0].node, leaf_.Get());
    EXPECT_EQ(log_[1].via, child_.Get());
    root_->RemoveClient(client.Get());
    ASSERT_TRUE(leaf_->SetValue(XiValue(int32_t(3))));
    EXPECT_EQ(log_.size(), 2u);
}

TEST_F(QuietTreeTest, ABatchWithoutClientsStillHoldsTheNotices) {
    root_->BeginUpdate();
    ASSERT_TRUE(leaf_->SetValue(XiValue(int32_t(4))));
    // Counted although no client is attached in this tree: the open batch is enough for a change
    // to be kept.
    EXPECT_EQ(root_->GetPendingUpdateCount(), 1);
    root_->EndUpdate();
    EXPECT_EQ(root_->GetPendingUpdateCount(), 0);
    root_->BeginUpdate();
    root_->EndUpdate();
    ASSERT_TRUE(leaf_->SetValue(XiValue(int32_t(5))));
    EXPECT_EQ(root_->GetPendingUpdateCount(), 0);
}

TEST_F(QuietTreeTest, AListenerOnADestroyedNodeLeavesTheOthersQuiet) {
    {
        // This tree goes away at the end of the block with a client attached and its batch still
        // open. Neither may affect the first tree, which stays quiet until it gets a client of its
        // own.
        XiResNode other = XiMake<XiResNodeImp>(Composite("", -1), 1, true);
        other->AddClient(XiMake<RecordingClient>("other", &log_));
        other->BeginUpdate();
    }
    ASSERT_TRUE(leaf_->SetValue(XiValue(int32_t(6))));
    EXPECT_TRUE(log_.empty());
    root_->AddClient(XiMake<RecordingClient>("root", &log_));
    ASSERT_TRUE(leaf_->SetValue(XiValue(int32_t(7))));
    EXPECT_EQ(log_.size(), 1u);
}

// A node class of its own that takes its children's notices itself.
int g_ownNotices = 0;
class OwnNotifyNode : public XiResNodeImp {
    XI_TYPE_KIND(OwnNotifyNode, XiResNodeImp)

public:
    using XiResNodeImp::XiResNodeImp;
    // Counts the notice, then hands it to the base class so that the usual delivery still takes
    // place.
    void Notify(const XiResNodeUpdate& notice) override {
        ++g_ownNotices;
        XiResNodeImp::Notify(notice);
    }
};

TEST(OwnNotifyNodeTest, ItsOwnNotifyIsReachedWithNobodyElseListening) {
    g_ownNotices = 0;
    XiResProperty value = Prop("Value", 2, kXiKindLong);
    XiResNode parent(new OwnNotifyNode(Composite("", -1), 1, true));
    XiResNode child = AddNode(parent, value);
    // Adding the child has already notified the parent once, and the value change makes it two. No
    // client is attached, so saving work on quiet trees must not bypass an overridden Notify.
    EXPECT_EQ(g_ownNotices, 1);
    ASSERT_TRUE(child->SetValue(XiValue(int32_t(8))));
    EXPECT_EQ(g_ownNotices, 2);
}
