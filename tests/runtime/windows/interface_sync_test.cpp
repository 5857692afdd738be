/*
 * Checks how an interface passes list and column changes on to its synchronisation sets, and how
 * it holds them back while suspended or already busy. Make hands out numbered FakeSets that write
 * to the shared log, so an entry such as "2:resync" tells both which set was asked and in what
 * order. A test steers a set through its public members: takes decides whether an event is
 * consumed, and the two callbacks run code in the middle of a call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "runtime/windows/interface.h"
#include "tests/runtime/windows/interface_test_support.h"

namespace {

using namespace windowstest;

// A set that logs what the interface asks of it, holds the lists it is
// given and answers the column events as told.
class FakeSet : public XiCvSyncSetBase {
public:
    FakeSet(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
    void Attach(XiCvInterfaceImp&) override { Note("attach"); }
    // The busy state is logged with the call, since it can only be seen from inside Bind.
    void Bind(XiCvInterfaceImp& itf) override { Note(itf.IsSyncBusy() ? "bind busy" : "bind"); }
    int32_t GetListCount() const override { return static_cast<int32_t>(lists.size()); }
    bool Contains(const XiControlImp& list) const override { return lists.count(&list) != 0; }
    void Resync(XiCvInterfaceImp&) override {
        Note("resync");
        if (duringResync)
            duringResync();
    }
    bool OnColumnWidth(int32_t listId, int32_t columnId, int32_t width) override {
        Note("width " + std::to_string(listId) + " " + std::to_string(columnId) + " " +
             std::to_string(width));
        if (duringEvent)
            duringEvent();
        // The answer tells the interface whether to stop: true ends the walk over the sets, false
        // lets the next one have the event.
        return takes;
    }
    bool OnColumnMoved(XiControlImp&, const XiCvColumnMove& move) override {
        Note("moved " + std::to_string(move.from) + ">" + std::to_string(move.to));
        return takes;
    }
    bool OnColumnRemoved(XiControlImp&, int32_t position) override {
        Note("removed " + std::to_string(position));
        return takes;
    }
    bool OnColumnShown(XiControlImp&, XiControlImp& column) override {
        Note("shown " + std::to_string(column.GetId()));
        return takes;
    }
    bool OnHorizontalScroll(XiControlImp&, int32_t position) override {
        Note("scroll " + std::to_string(position));
        return takes;
    }

    // The lists are compared by address only, and the set keeps no reference to them; the test's
    // handles keep them alive.
    std::set<const XiControlImp*> lists;
    bool takes = false;
    std::function<void()> duringEvent, duringResync;

private:
    void Note(const std::string& what) { log_->push_back(name_ + ":" + what); }
    std::string name_;
    Log* log_;
};

class InterfaceSyncTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        made.clear();
        // Make is a static function without access to the fixture, so it finds the running test
        // through this pointer. It has to be set before a definition is read.
        current = this;
        previous = SetSyncSetMaker(&Make);
    }
    void TearDown() override {
        SetSyncSetMaker(previous);
        current = nullptr;
        InterfaceTest::TearDown();
    }
    static XiCvSyncSetBase* Make(XiResourceImp&) {
        // Sets are numbered from 1 in the order they are made, so made[0] logs as "1".
        auto* set = new FakeSet(std::to_string(current->made.size() + 1), &current->log);
        current->made.push_back(set);
        return set;
    }
    // An interface with the sets read from its definition.
    XiHandle<TestInterface> WithSets(int count) {
        auto itf = XiMake<TestInterface>();
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(Read(*itf, kXiKwSyncSet, kXiKindComposite, errors));
        return itf;
    }

    static inline InterfaceSyncTest* current = nullptr;
    std::vector<FakeSet*> made; // owned by the interface
    XiCvSyncSetMaker previous = nullptr;
};

TEST_F(InterfaceSyncTest, ColumnEventsGoToTheSetsUntilOneTakesThemAndAreNotOfferedAgainMeanwhile) {
    auto itf = WithSets(2);
    ASSERT_EQ(itf->GetSyncSetCount(), 2);
    auto list = XiMake<Probe>("list", &log, 10);
    auto column = XiMake<Probe>("column", &log, 11);
    // The event on a column is reported with its list's id, 10 below, which the interface can only
    // find through this parent.
    column->SetParent(XiHandle<XiControlImp>(list));

    // The first set repeats the change on another list, which raises it here.
    made[0]->duringEvent = [&] { itf->SyncColumnMoved(*list, {1, 2, false}); };
    EXPECT_TRUE(itf->OnColumnWidthChanged(*column, 50)) << "no set took it";
    // The move raised inside the first set's event leaves no entry in either set, as the interface
    // is busy then. The first set takes nothing, so the second is still asked about the width.
    EXPECT_EQ(log, (Log{"1:width 10 11 50", "2:width 10 11 50"}));
    EXPECT_FALSE(itf->IsSyncBusy());

    made[0]->duringEvent = nullptr;
    made[0]->takes = true;
    log.clear();
    // The answer is turned round compared with the sets: false here means that a set took the
    // change.
    EXPECT_FALSE(itf->OnColumnWidthChanged(*column, 60));
    itf->SyncColumnMoved(*list, {3, 1, true});
    itf->SyncColumnRemoved(*list, 4);
    // Adding a column reaches a set as OnColumnShown with the column's id, 11, and SyncListValue
    // in the next call reaches it as OnHorizontalScroll.
    itf->SyncColumnAdded(*list, *column);
    itf->SyncListValue(*list, 5);
    EXPECT_EQ(log, (Log{"1:width 10 11 60", "1:moved 3>1", "1:removed 4", "1:shown 11", "1:scroll 5"}))
        << "the first set that takes an event ends the walk";

    // Suspensions nest; events are passed over until the outermost resume.
    log.clear();
    itf->SuspendListSync();
    itf->SuspendListSync();
    // Two suspensions and one resume leave one still in force, so the events that follow are
    // dropped, not kept for later: the scroll to 6 does not appear after the final resume either.
    itf->ResumeListSync();
    EXPECT_TRUE(itf->OnColumnWidthChanged(*column, 70));
    itf->SyncListValue(*list, 6);
    EXPECT_EQ(log, Log{});
    itf->ResumeListSync();
    itf->SyncListValue(*list, 7);
    EXPECT_EQ(log, Log{"1:scroll 7"});
    itf->ResumeListSync(); // one too many changes nothing
    itf->SyncListValue(*list, 8);
    EXPECT_EQ(log, (Log{"1:scroll 7", "1:scroll 8"}));
}

TEST_F(InterfaceSyncTest, BindingDropsSetsOfOneListAndAFlushResyncsEachSetOnce) {
    auto itf = WithSets(2);
    auto a = XiMake<Probe>("a", &log, 1);
    auto b = XiMake<Probe>("b", &log, 2);
    auto c = XiMake<Probe>("c", &log, 3);
    made[0]->lists = {a.Get(), b.Get()};
    made[1]->lists = {c.Get()};
    itf->BeforeCreate();
    itf->BindNames({});
    // All sets are attached before the first is bound, and during Bind the interface is busy, so
    // changes that binding makes to the lists are not passed round.
    EXPECT_EQ(log, (Log{"1:attach", "2:attach", "1:bind busy", "2:bind busy"}));
    // From here on only made[0] may be used; the interface has let go of the set behind made[1].
    EXPECT_EQ(itf->GetSyncSetCount(), 1) << "a set of one list is dropped";
    EXPECT_FALSE(itf->IsSyncBusy());

    log.clear();
    // The list a is queued twice to show that a repeat adds nothing: four calls leave three
    // waiting.
    for (const auto& list : {a, a, b, c})
        itf->QueueListSync(list);
    EXPECT_EQ(itf->GetPendingSyncListCount(), 3) << "each list waits once";
    itf->SuspendListSync();
    // A flush while suspended also leaves the queue as it is, which is why the later flush still
    // finds its lists.
    itf->FlushListSync();
    EXPECT_EQ(log, Log{}) << "nothing while synchronisation is suspended";
    itf->ResumeListSync();

    // A list the resync queues again waits for the next flush.
    made[0]->duringResync = [&] { itf->QueueListSync(b); };
    itf->FlushListSync();
    // Of the three waiting lists a and b belong to the first set and c to no remaining set, so a
    // single resync empties the queue; then b, queued again during it, is the one left.
    EXPECT_EQ(log, Log{"1:resync"}) << "one resync serves both of the set's lists";
    EXPECT_EQ(itf->GetPendingSyncListCount(), 1);
    made[0]->duringResync = nullptr;
    itf->FlushListSync();
    EXPECT_EQ(log, (Log{"1:resync", "1:resync"}));
    EXPECT_EQ(itf->GetPendingSyncListCount(), 0);
}

TEST_F(InterfaceSyncTest, WithoutAMakerASetIsNotTheInterfacesToRead) {
    SetSyncSetMaker(nullptr);
    auto itf = XiMake<TestInterface>();
    EXPECT_FALSE(Read(*itf, kXiKwSyncSet, kXiKindComposite, errors));
    EXPECT_EQ(itf->GetSyncSetCount(), 0);
}

} // namespace
