// Placeholders of databases whose engine is not named yet.

#include <gtest/gtest.h>

#include <functional>

#include "db/core/database_registry.h"
#include "db/core/range.h"
#include "db/core/unresolved.h"
#include "db_test_support.h"

namespace {

// Registers the placeholder type before each test and empties the type registry after it, so that
// no registration carries over into other tests.
class UnresolvedTest : public dbtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        RegisterUnresolvedDatabase(kXiDbTypeUnresolved);
    }
    void TearDown() override {
        ClearDatabaseTypes();
        DbTest::TearDown();
    }
    // Reads the schema text and has the registry build the database for the placeholder type. The
    // handle stays empty if nothing is made, so callers test it before use.
    XiDbDatabase Make(const char* text) {
        XiResource reader = Reader(text, dbtest::DatabaseSchema());
        XiDbDatabase made;
        CreateDatabase(made, kXiDbTypeUnresolved, *reader, context, kXiDbLoadProject, XiString());
        return made;
    }
};

// Holds two special cases: "Notes" has no key, and "items" repeats "Items" in another case. Two of
// the three tables are therefore expected to remain.
const char* kSchema = "Name( Remote )\n"
                      "Table { Name( Notes ) Field { Name( Text ) DataType( VarString ) } }\n"
                      "Table { Name( Items ) Field { Name( Id ) DataType( LongInt ) } Key { Part( Id ) } }\n"
                      "Table { Name( items ) Field { Name( Other ) DataType( LongInt ) } }\n";

TEST_F(UnresolvedTest, APlaceholderCarriesTheSchemaButCannotBeOpened) {
    XiDbDatabase db = Make(kSchema);
    ASSERT_TRUE(db.IsSet());
    EXPECT_TRUE(db->IsKindOf(XiDbUnresolvedDatabaseImp::TypeId()));
    // The placeholder answers to its own type id but not to the general database's, although an
    // XiDbDatabase handle holds it. Code that asks for the kind must therefore name the
    // placeholder's type.
    EXPECT_FALSE(db->IsKindOf(XiDbDatabaseImp::StaticTypeId()));
    EXPECT_TRUE(db->IsUnresolved());
    EXPECT_FALSE(db->IsHidden());
    EXPECT_EQ(db->GetName(), "Remote");
    // Creating the database also enters it in the context, which finds this same object by name.
    EXPECT_EQ(context->FindDatabase(XiString("Remote")), db.Get());
    // A table without key is accepted; the second "Items" is dropped silently.
    ASSERT_EQ(db->Tables().GetCount(), 2);
    EXPECT_EQ(db->Tables().At(1)->GetFieldCount(), 1);
    EXPECT_TRUE(db->Tables().At(0)->IsExtendedKind());
    EXPECT_TRUE(Ids().empty());

    // Creating and opening have to fail alike, with code 106 and message 2144, and neither may
    // leave the database marked as open.
    for (bool create : {false, true}) {
        SCOPED_TRACE(create);
        bool done = create ? db->Create(XiString("r.db"), XiString(), XiString(), XiString())
                           : db->Open(XiString("r.db"), XiString(), XiString(), XiString());
        EXPECT_FALSE(done);
        EXPECT_FALSE(db->IsOpen());
        EXPECT_EQ(db->GetErrorReceiver()->GetCode(), 106);
        EXPECT_NE(std::string(db->GetErrorReceiver()->GetMessage().c_str()).find("#2144"), std::string::npos);
    }
}

TEST_F(UnresolvedTest, RangesOfUnresolvedTablesRefuseEveryMoveInBothReceivers) {
    XiDbDatabase db = Make(kSchema);
    XiDbTableImp* table = db->Tables().At(1);
    XiDbRange range;
    table->CreateRange(range, XiMake<XiDbRangeArgumentsImp>());
    ASSERT_TRUE(range.IsSet());
    // The count is unknown, not zero: -1 keeps the range from looking like an empty one.
    EXPECT_EQ(range->GetRecordCount(true), -1);
    EXPECT_TRUE(range->UsesResultSet());
    EXPECT_EQ(range->CompareRecords(0, 1), 2);
    EXPECT_EQ(range->GetPosition(), -1);
    auto group = XiMake<XiDbRowGroupImp>(*table);
    XiDbRowImp key(*table);
    // The moves share one group and one key row. Each has to fail before it uses them, so their
    // contents do not matter.
    struct Move {
        const char* name;
        std::function<bool()> run;
    } moves[] = {
        {"first", [&] { return range->MoveFirst(*group); }},
        {"next", [&] { return range->MoveNext(*group); }},
        {"last", [&] { return range->MoveLast(*group); }},
        {"previous", [&] { return range->MovePrevious(*group); }},
        {"find", [&] { return range->FindRecord(key, *group); }},
        {"to", [&] { return range->MoveTo(0, *group); }},
        {"seek", [&] { return range->Seek(key, *group); }},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        // Both receivers are emptied before each move; otherwise the 210 left by the move before
        // would let a silent one pass.
        table->GetErrorReceiver()->Clear();
        db->GetErrorReceiver()->Clear();
        EXPECT_FALSE(move.run());
        EXPECT_EQ(table->GetErrorReceiver()->GetCode(), 210);
        EXPECT_EQ(db->GetErrorReceiver()->GetCode(), 210);
    }
    XiDbRowImp row(*table);
    // Writing is refused like the moves: a table without an engine has nowhere to put a row.
    EXPECT_FALSE(table->InsertPhysical(row, false));
    EXPECT_FALSE(table->DeletePhysical(row));
}

} // namespace
