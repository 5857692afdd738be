#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/window/message_queue.h"
#include "platform/window/shell.h"
#include "tests/xi/classes/test_controls.h"
#include "xi/classes/change_list.h"

namespace {

// A change that writes "u<name>" or "r<name>" into a shared log and answers
// as it is told; an optional action runs inside the undo.
class LoggedDelta : public XiDeltaImp {
    XI_TYPE_KIND(LoggedDelta, XiDeltaImp)

public:
    LoggedDelta(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    bool Undo() override {
        log_->push_back("u" + name_);
        if (duringUndo)
            duringUndo();
        return undoAnswer;
    }
    bool Redo() override {
        log_->push_back("r" + name_);
        return redoAnswer;
    }

    bool undoAnswer = true;
    bool redoAnswer = true;
    std::function<void()> duringUndo;

private:
    std::string name_;
    std::vector<std::string>* log_;
};

class ChangeListTest : public testing::Test {
protected:
    // Beeps are counted, not sounded.
    void SetUp() override { plat::EnableTestMode(); }

    // Adds changes named "1", "2", ... and answers the last one.
    LoggedDelta* AddChanges(int n) {
        LoggedDelta* last = nullptr;
        for (int i = 0; i < n; ++i) {
            XiHandle<LoggedDelta> d = XiMake<LoggedDelta>(std::to_string(list.GetCount() + 1), &log);
            last = d.Get();
            list.Add(d);
        }
        return last;
    }
    LoggedDelta* DeltaAt(int32_t index) { return static_cast<LoggedDelta*>(list.At(index).Get()); }

    // Runs a command and answers how many beeps it made.
    int Run(int32_t tag) {
        const int before = plat::test::BeepCount();
        EXPECT_TRUE(list.RunEditCommand(tag));
        return plat::test::BeepCount() - before;
    }

    XiChangeList list;
    std::vector<std::string> log;
};

TEST(XiDelta, TheBaseCanNeitherUndoNorRedoAndIsItsOwnKind) {
    XiHandle<XiDeltaImp> delta = XiMake<XiDeltaImp>();
    EXPECT_FALSE(delta->Undo());
    EXPECT_FALSE(delta->Redo());
    EXPECT_TRUE(delta->IsKindOf(XiDeltaImp::StaticTypeId()));
    XiHandle<XiDeltaImp> derived = XiMake<LoggedDelta>("x", nullptr);
    EXPECT_TRUE(derived->IsKindOf(XiDeltaImp::StaticTypeId()));
    EXPECT_FALSE(delta->IsKindOf(LoggedDelta::StaticTypeId()));
}

// Each command from a list of three changes with the cursor on the given
// change: what is called, where the cursor ends, the two enabling flags and
// whether it beeped.
TEST_F(ChangeListTest, CommandsWalkTheCursorAndSetTheEnablingFlags) {
    struct Case {
        const char* name;
        int32_t tag;
        int undos_before; // single undos run first to place the cursor
        int refusing;     // index of a change that refuses, -1 none
        std::vector<std::string> calls;
        int32_t cursor;
        bool undo, redo;
        int beeps;
    } cases[] = {
        {"undo", kXiCmdUndo, 0, -1, {"u3"}, 1, true, true, 0},
        {"undo of the first change", kXiCmdUndo, 2, -1, {"u1"}, -1, false, true, 0},
        {"refused undo still steps back", kXiCmdUndo, 0, 2, {"u3"}, 1, true, true, 1},
        {"undo all", kXiCmdUndoAll, 0, -1, {"u3", "u2", "u1"}, -1, false, true, 0},
        {"undo all stops on a refusal", kXiCmdUndoAll, 0, 1, {"u3", "u2"}, 1, true, true, 1},
        {"redo", kXiCmdRedo, 2, -1, {"r2"}, 1, true, true, 0},
        {"redo of the last change", kXiCmdRedo, 1, -1, {"r3"}, 2, true, false, 0},
        {"refused redo keeps the cursor on it", kXiCmdRedo, 3, 0, {"r1"}, 0, true, true, 1},
        {"redo all", kXiCmdRedoAll, 3, -1, {"r1", "r2", "r3"}, 2, true, false, 0},
        {"redo all stops on a refusal", kXiCmdRedoAll, 3, 1, {"r1", "r2"}, 1, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.Clear();
        AddChanges(3);
        for (int i = 0; i < c.undos_before; ++i)
            ASSERT_EQ(Run(kXiCmdUndo), 0);
        if (c.refusing >= 0)
            DeltaAt(c.refusing)->undoAnswer = DeltaAt(c.refusing)->redoAnswer = false;
        log.clear();
        EXPECT_EQ(Run(c.tag), c.beeps);
        EXPECT_EQ(log, c.calls);
        EXPECT_EQ(list.GetCursor(), c.cursor);
        EXPECT_EQ(list.IsUndoEnabled(), c.undo);
        EXPECT_EQ(list.IsRedoEnabled(), c.redo);
        EXPECT_EQ(list.GetCount(), 3);
    }
}

// Nothing to undo or redo: a beep, no call, and the flags as they were.
TEST_F(ChangeListTest, NothingToWalkBeepsAndChangesNothing) {
    struct Case {
        const char* name;
        int changes;
        int undos_before;
        int32_t tag;
    } cases[] = {
        {"undo on an empty list", 0, 0, kXiCmdUndo},
        {"undo all on an empty list", 0, 0, kXiCmdUndoAll},
        {"redo on an empty list", 0, 0, kXiCmdRedo},
        {"redo all on an empty list", 0, 0, kXiCmdRedoAll},
        {"redo with nothing undone", 2, 0, kXiCmdRedo},
        {"undo with everything undone", 2, 2, kXiCmdUndo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.Clear();
        AddChanges(c.changes);
        for (int i = 0; i < c.undos_before; ++i)
            ASSERT_EQ(Run(kXiCmdUndo), 0);
        const int32_t cursor = list.GetCursor();
        const bool undo = list.IsUndoEnabled();
        const bool redo = list.IsRedoEnabled();
        log.clear();
        EXPECT_EQ(Run(c.tag), 1);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(list.GetCursor(), cursor);
        EXPECT_EQ(list.IsUndoEnabled(), undo);
        EXPECT_EQ(list.IsRedoEnabled(), redo);
    }
    EXPECT_FALSE(list.RunEditCommand(32027)) << "other commands are not the list's";
}

TEST_F(ChangeListTest, AddingAfterUndosDropsTheUndoneChanges) {
    AddChanges(3);
    ASSERT_EQ(Run(kXiCmdUndo), 0);
    ASSERT_EQ(Run(kXiCmdUndo), 0);
    EXPECT_TRUE(list.IsRedoEnabled());
    XiHandle<LoggedDelta> fresh = XiMake<LoggedDelta>("new", &log);
    list.Add(fresh);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetCursor(), 1);
    EXPECT_EQ(list.At(1).Get(), fresh.Get());
    EXPECT_TRUE(list.IsUndoEnabled());
    EXPECT_FALSE(list.IsRedoEnabled());

    log.clear();
    EXPECT_EQ(Run(kXiCmdUndoAll), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"unew", "u1"}));

    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCursor(), -1);
    EXPECT_FALSE(list.IsUndoEnabled());
    EXPECT_FALSE(list.IsRedoEnabled());
}

// A change whose undo edits the list (clears it, or adds a change) ends the
// walk; the list stays as the change left it and the change itself lives
// until its call returns.
TEST_F(ChangeListTest, AChangeThatEditsTheListDuringItsUndoEndsTheWalk) {
    AddChanges(3);
    DeltaAt(2)->duringUndo = [this] { list.Clear(); };
    EXPECT_EQ(Run(kXiCmdUndoAll), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"u3"}));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCursor(), -1);
    EXPECT_FALSE(list.IsUndoEnabled());
    EXPECT_FALSE(list.IsRedoEnabled());

    log.clear();
    AddChanges(2);
    DeltaAt(1)->duringUndo = [this] { AddChanges(1); };
    EXPECT_EQ(Run(kXiCmdUndo), 0);
    EXPECT_EQ(list.GetCount(), 3) << "the change added during the undo stays";
    EXPECT_EQ(list.GetCursor(), 2);
    EXPECT_TRUE(list.IsUndoEnabled());
    EXPECT_FALSE(list.IsRedoEnabled());
}

// The interface keeps its own change list.
TEST(XiInterfaceChanges, AddChangeAndClearChangesWorkOnTheInterfacesList) {
    XiHandle<xi_test::TestInterface> itf = XiMake<xi_test::TestInterface>();
    std::vector<std::string> log;
    itf->AddChange(XiMake<LoggedDelta>("a", &log));
    itf->AddChange(XiMake<LoggedDelta>("b", &log));
    EXPECT_EQ(itf->GetChanges().GetCount(), 2);
    EXPECT_TRUE(itf->GetChanges().RunEditCommand(kXiCmdUndo));
    EXPECT_EQ(log, (std::vector<std::string>{"ub"}));
    itf->ClearChanges();
    EXPECT_EQ(itf->GetChanges().GetCount(), 0);
    EXPECT_EQ(itf->GetChanges().GetCursor(), -1);
}

} // namespace
