#include "runtime/windows/row_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/core/key.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

const char* kPeople = "Name( Club ) Version( \"1.0\" )\n"
                      "Table { Name( People )\n"
                      "  Field { Name( Id ) DataType( LongInt ) }\n"
                      "  Field { Name( Name ) DataType( VarString ) Length( 40 ) }\n"
                      "  Key { Part( Id ) } }\n";

// A record that answers as told and notes that it was asked.
class ScriptedDelta : public XiDeltaImp {
public:
    ScriptedDelta(std::vector<std::string>* log, std::string name, bool answer)
        : log_(log), name_(std::move(name)), answer_(answer) {}
    bool Undo() override {
        log_->push_back("undo " + name_);
        return answer_;
    }
    bool Redo() override {
        log_->push_back("redo " + name_);
        return answer_;
    }

private:
    std::vector<std::string>* log_;
    std::string name_;
    bool answer_;
};

class RowChangesTest : public fileengtest::FileDbTest {
protected:
    void SetUp() override {
        FileDbTest::SetUp();
        db = Define(kPeople);
        ASSERT_TRUE(db->Create(XiString("club"), XiString(), XiString(), XiString()));
        people = db->Tables().At(0);
        for (const char* id : {"1", "2", "3"}) {
            XiDbRow row = Row(*people, {id, (std::string("name ") + id).c_str()});
            ASSERT_TRUE(Insert(*people, *row));
        }
    }
    void TearDown() override {
        if (db.IsSet())
            (void)db->Close(false);
        db.Reset();
        FileDbTest::TearDown();
    }
    // The stored name of the person, "gone" when there is no such row.
    std::string StoredName(const char* id) {
        XiDbIndex index;
        people->GetIndex(index, 0);
        XiDbRow key = Row(*people, {id, nullptr});
        XiDbRow found = Row(*people, {nullptr, nullptr});
        if (!people->FindRecord(index, *key, *found, XiHandleBase()))
            return "gone";
        return Text(*found, 1);
    }
    // A group standing on the stored person, as a list holds it after reading.
    XiDbRowGroup Read(const char* id) {
        auto group = XiMake<XiDbRowGroupImp>(*people);
        const XiDbRow& row = group->AccessRowAt(0)->GetRow();
        XiDbIndex index;
        people->GetIndex(index, 0);
        XiDbRow key = Row(*people, {id, nullptr});
        EXPECT_TRUE(people->FindRecord(index, *key, *row, XiHandleBase()));
        group->SnapshotMissing();
        return group;
    }
    // Changes the name and stores it the way a list does; the record made
    // from the stored group.
    XiHandle<XiCvDeltaRowChangeImp> ChangeName(const char* id, const char* name) {
        XiDbRowGroup group = Read(id);
        Set(*group, 1, name);
        auto record = XiMake<XiCvDeltaRowChangeImp>(*group);
        EXPECT_TRUE(group->SaveChanges());
        return record;
    }
    static void Set(const XiDbRowGroupImp& group, int32_t column, const char* text) {
        (void)group.AccessRowAt(0)->GetRow()->ColumnAt(column)->GetValue()->AssignFrom(XiValue(text));
    }

    XiHandle<XiDbKFS2DatabaseImp> db;
    XiDbTableImp* people = nullptr;
};

TEST_F(RowChangesTest, ChangeUndoRedoUndoReusesTheAfterGroup) {
    XiHandle<XiCvDeltaRowChangeImp> record = ChangeName("2", "renamed");
    ASSERT_EQ(StoredName("2"), "renamed");

    ASSERT_TRUE(record->Undo());
    EXPECT_EQ(StoredName("2"), "name 2");
    XiDbRowGroupImp* after = record->GetAfter().Get();
    ASSERT_NE(after, nullptr);

    ASSERT_TRUE(record->Redo());
    EXPECT_EQ(StoredName("2"), "renamed");

    ASSERT_TRUE(record->Undo());
    EXPECT_EQ(StoredName("2"), "name 2");
    EXPECT_EQ(record->GetAfter().Get(), after) << "the second undo builds no new group";
    EXPECT_EQ(StoredName("1"), "name 1");
    EXPECT_EQ(StoredName("3"), "name 3");
}

TEST_F(RowChangesTest, InsertUndoDeletesAndRedoInsertsAgain) {
    auto group = XiMake<XiDbRowGroupImp>(*people);
    Set(*group, 0, "7");
    Set(*group, 1, "new one");
    ASSERT_TRUE(Insert(*people, *group->AccessRowAt(0)->GetRow()));
    auto record = XiMake<XiCvDeltaRowInsertImp>(*group);
    // The list goes on editing its own buffer; the record keeps its copy.
    Set(*group, 1, "edited later");

    ASSERT_TRUE(record->Undo());
    EXPECT_EQ(StoredName("7"), "gone");
    EXPECT_FALSE(record->Undo()) << "a row that is gone cannot be deleted again";
    ASSERT_TRUE(record->Redo());
    EXPECT_EQ(StoredName("7"), "new one");
    EXPECT_FALSE(record->Redo()) << "the key is taken";
    EXPECT_EQ(StoredName("7"), "new one");
}

TEST_F(RowChangesTest, GroupUndoesInReverseOrderSoThatAChangeOfAnInsertedRowComesBackFirst) {
    // The user inserts person 8, then renames it, stored as one step.
    auto inserted = XiMake<XiDbRowGroupImp>(*people);
    Set(*inserted, 0, "8");
    Set(*inserted, 1, "first");
    ASSERT_TRUE(Insert(*people, *inserted->AccessRowAt(0)->GetRow()));
    auto step = XiMake<XiCvDeltaRowGroupImp>(db.Get());
    step->Add(XiMake<XiCvDeltaRowInsertImp>(*inserted));
    step->Add(ChangeName("8", "second"));
    ASSERT_EQ(StoredName("8"), "second");

    ASSERT_TRUE(step->Undo());
    EXPECT_EQ(StoredName("8"), "gone");
    ASSERT_TRUE(step->Redo());
    EXPECT_EQ(StoredName("8"), "second");
}

TEST_F(RowChangesTest, GroupStopsAtTheFirstRefusalAndAsksNoFurtherRecord) {
    struct Case {
        const char* name;
        bool undo;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"undo walks backwards", true, {"undo third", "undo second"}},
        {"redo walks forwards", false, {"redo first", "redo second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        auto step = XiMake<XiCvDeltaRowGroupImp>(db.Get());
        step->Add(XiMake<ScriptedDelta>(&log, "first", true));
        step->Add(XiMake<ScriptedDelta>(&log, "second", false));
        step->Add(XiMake<ScriptedDelta>(&log, "third", true));
        EXPECT_FALSE(c.undo ? step->Undo() : step->Redo());
        EXPECT_EQ(log, c.asked);
    }
    // An empty step begins and commits an empty transaction.
    auto empty = XiMake<XiCvDeltaRowGroupImp>(db.Get());
    EXPECT_TRUE(empty->Undo());
    EXPECT_TRUE(empty->Redo());
}

TEST_F(RowChangesTest, AFailedStepRollsBackWhatItsEarlierRecordsWrote) {
    std::vector<std::string> log;
    auto step = XiMake<XiCvDeltaRowGroupImp>(db.Get());
    step->Add(XiMake<ScriptedDelta>(&log, "refuses", false));
    step->Add(ChangeName("1", "changed"));
    ASSERT_EQ(StoredName("1"), "changed");
    // Undo writes the old name back first, then the refusal aborts the step.
    EXPECT_FALSE(step->Undo());
    EXPECT_EQ(log, std::vector<std::string>{"undo refuses"});
    EXPECT_EQ(StoredName("1"), "changed");
}

} // namespace
