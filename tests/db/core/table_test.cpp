/*
 * Checks how a table keeps its schema consistent while fields, keys, indexes, sets and foreign
 * keys are added to it, and what a copy, a name lookup or its database changes about it. The
 * fixture gives each test a fresh table with one number field, attached to the fixture's database
 * and reporting to a receiver the tests can read. A refused addition is expected to answer false,
 * to report a code and message id, and to leave the table's counts alone. Two small helpers build
 * loose fields and one-part keys, which belong to no table until they are added. Keys and indexes
 * refer to field objects, so a field has to be in the table before a key on it is added.
 */
#include <gtest/gtest.h>

#include <functional>

#include "db/core/table.h"
#include "tests/db/core/db_test_support.h"

namespace {

using dbtest::DbTest;
using dbtest::TestTable;

// Makes a new field object on each call. A field that already sits in one table is refused by
// another (2041), so tables cannot share the result of one call.
XiDbField LongField(const char* name) {
    return XiDbField(new XiDbFieldImp(XiString(name), XiMake<XiValueTypeImp>(int32_t(kXiTypeLongInt))));
}

// The key has a single part, the given field. With alternate false it is a primary key, which a
// table has to have before it takes an alternate one.
XiDbKey KeyOn(const char* name, bool alternate, const XiDbField& field) {
    XiDbKey key(new XiDbKeyImp(XiString(name), alternate));
    key->AddField(XiMake<XiDbIndexFieldImp>(field, false));
    return key;
}

// Stands in for real checks: the copy test compares its identity and never runs it through an
// insert.
class AcceptAll : public XiDbIntegrityCheckImp {
    XI_TYPE_KIND(AcceptAll, XiDbIntegrityCheckImp)

public:
    bool BeforeInsert(XiDbTableImp&, const XiDbRowImp&) override { return true; }
    bool BeforeUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp&) override { return true; }
};

// Overrides nothing. It gives a table a client to hold, so that the copy can be seen to have none.
class QuietClient : public XiDbClientImp {
    XI_TYPE_KIND(QuietClient, XiDbClientImp)
};

// Each test starts with the table "Orders" holding the field Id at position 0 and no key or index,
// so the expected counts and positions build on that one field.
class TableTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        table = XiDbTable(new TestTable("Orders", database.Get()));
        // Set before the first AddField, so that a refusal during the set-up is recorded too.
        table->SetErrorReceiver(errors);
        id = LongField("Id");
        ASSERT_TRUE(table->AddField(id, true));
    }
    // The code and message id of the last error.
    std::pair<int32_t, int32_t> Last() const {
        // Looks at the newest entry and clears nothing, so after a successful call it still
        // answers with an older error. The pair (0, 0) means that nothing has been reported yet.
        auto all = Errors();
        return all.empty() ? std::pair<int32_t, int32_t>(0, 0) : std::pair(all.back().code, all.back().id);
    }

    XiDbTable table;
    // The same object the table holds, not a copy, so keys built on it refer to the table's own
    // field.
    XiDbField id;
};

TEST_F(TableTest, RefusedSchemaObjectsAreReportedAndLeaveTheTableAsItWas) {
    XiDbTable other(new TestTable("Other"));
    XiDbField foreignField = LongField("Elsewhere");
    ASSERT_TRUE(other->AddField(foreignField, true));
    // The index has no parts. It is there for its name, with which "bydate" and "BYDATE" collide
    // below, since names are compared without regard to case.
    ASSERT_TRUE(table->AddIndex(XiDbIndex(new XiDbIndexImp(XiString("ByDate"), false))));

    // The lambdas run in the loop, not while the array is built. As each addition is refused, the
    // rows do not influence one another: the table still has no primary key when "bydate" is
    // tried.
    struct Case {
        const char* name;
        std::function<bool()> add;
        int32_t code;
        int32_t id;
    } cases[] = {
        {"first key alternate", [&] { return table->AddKey(KeyOn("K", true, id)); }, 207, 2039},
        {"field named in other case", [&] { return table->AddField(LongField("ID"), true); }, 200, 2042},
        {"field of another table", [&] { return table->AddField(foreignField, true); }, 207, 2041},
        {"key named like an index", [&] { return table->AddKey(KeyOn("bydate", false, id)); }, 207, 2043},
        {"second index of a name",
         [&] { return table->AddIndex(XiDbIndex(new XiDbIndexImp(XiString("BYDATE"), true))); }, 207, 2043},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.add());
        EXPECT_EQ(Last(), std::pair(c.code, c.id));
    }
    // Entry 1 belongs to the second row, as each refusal adds one error in row order. Its argument
    // is the refused spelling "ID", not the existing "Id".
    EXPECT_STREQ(Errors()[1].args.c_str(), "ID");
    EXPECT_EQ(table->GetFieldCount(), 1);
    EXPECT_EQ(table->GetKeyCount(), 0);
    EXPECT_EQ(table->GetIndexCount(), 1);
    // Still its place in the other table: the refused AddField did not renumber it.
    EXPECT_EQ(foreignField->GetPosition(), 0);
    XiDbKey none;
    table->GetPrimaryKey(none);
    EXPECT_TRUE(none.IsEmpty());

    // Without the duplicate test both spellings are fields.
    EXPECT_TRUE(table->AddField(LongField("ID"), false));
    EXPECT_EQ(table->FieldAt(1)->GetPosition(), 1);
}

TEST_F(TableTest, KeysComeFirstPrimaryThenAlternateEachWithItsIndex) {
    XiDbField other = LongField("Code");
    ASSERT_TRUE(table->AddField(other, true));
    ASSERT_TRUE(table->AddKey(KeyOn("Primary", false, id)));
    // The message id is the one given for an alternate key without a primary: 2039 covers a second
    // primary key as well.
    EXPECT_FALSE(table->AddKey(KeyOn("Second", false, other)));
    EXPECT_EQ(Last(), std::pair(207, 2039));
    // "primary" differs from the existing key's name in case alone. A clash between two keys has
    // its own id, 2040, while a key against a plain index gives 2043.
    EXPECT_FALSE(table->AddKey(KeyOn("primary", true, other)));
    EXPECT_EQ(Last(), std::pair(207, 2040));
    ASSERT_TRUE(table->AddKey(KeyOn("ByCode", true, other)));

    // Two accepted keys made two indexes, in the order of the keys; the two refused ones left none
    // behind.
    ASSERT_EQ(table->GetIndexCount(), 2);
    XiDbIndex index;
    table->GetIndex(index, 1);
    EXPECT_STREQ(index->GetName().c_str(), "ByCode");
    EXPECT_TRUE(index->IsUnique());
    // The key's own index shares its part objects.
    XiDbKey primary;
    table->GetPrimaryKey(primary);
    XiDbIndex first;
    table->GetIndex(first, 0);
    // Compares identity, not content: the index and the key hold one and the same part, so a
    // change to it shows in both.
    EXPECT_TRUE(first->GetParts().At(0).SameObject(primary->GetParts().At(0)));
}

TEST_F(TableTest, ASecondForeignKeyOfANameIsRefused) {
    XiDbTable parent(new TestTable("Parent"));
    XiDbField parentId = LongField("Id");
    ASSERT_TRUE(parent->AddField(parentId, true));
    ASSERT_TRUE(parent->AddKey(KeyOn("Primary", false, parentId)));
    // Each call builds a new key object, so the second refusal comes from the repeated name and
    // not from adding one object twice.
    auto make = [&] {
        XiDbForeignKey key(new XiDbForeignKeyImp(XiString("ToParent"), nullptr));
        key->SetOwningTable(table.Get());
        key->AddField(XiMake<XiDbIndexFieldImp>(id, false));
        key->SetReferencedTable(parent.Get());
        return key;
    };
    ASSERT_TRUE(table->AddForeignKey(make()));
    EXPECT_FALSE(table->AddForeignKey(make()));
    EXPECT_EQ(Last(), std::pair(207, 2044));
    // The refused key had named the parent as well, yet the parent counts one reference: a key
    // that was not accepted must not stay listed there.
    EXPECT_EQ(parent->ForeignKeys().GetReferencingCount(), 1);
}

// A foreign key made without its table belongs to the table it is added
// to: its parts are checked against that table's fields, and a refused key
// is left without an owner.
TEST_F(TableTest, AForeignKeyAddedWithoutItsTableBecomesTheTables) {
    XiDbTable parent(new TestTable("Parent"));
    XiDbField parentId = LongField("Id");
    ASSERT_TRUE(parent->AddField(parentId, true));
    ASSERT_TRUE(parent->AddKey(KeyOn("Primary", false, parentId)));
    XiDbField label(new XiDbFieldImp(XiString("Label"), XiMake<XiValueTypeImp>(int32_t(kXiTypeVarString))));
    ASSERT_TRUE(table->AddField(label, true));
    struct Case {
        const char* name;
        XiDbField part;
        bool accepted;
        std::pair<int32_t, int32_t> error;
    } cases[] = {
        {"parts of the same type", id, true, {0, 0}},
        {"a text part against a number", label, false, {101, 2085}},
    };
    // The key's name is made from the case's name, so the second key cannot be refused as a
    // duplicate of the first. What refuses it is its text part, set against the parent's LongInt
    // key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the call, so that an accepted key can be shown to add no report, whatever
        // was reported earlier.
        const size_t reported = Errors().size();
        XiDbForeignKey key(new XiDbForeignKeyImp(XiString((std::string("By") + c.name).c_str()), parent.Get()));
        key->AddField(XiMake<XiDbIndexFieldImp>(c.part, false));
        EXPECT_EQ(table->AddForeignKey(key), c.accepted);
        EXPECT_EQ(key->GetOwningTable(), c.accepted ? table.Get() : nullptr);
        if (c.accepted)
            EXPECT_EQ(Errors().size(), reported);
        else
            EXPECT_EQ(Last(), c.error);
    }
}

TEST_F(TableTest, ACopyHasTheSchemaButNoGlobalNameOrClients) {
    XiHandle<XiDbIntegrityCheckImp> checks(new AcceptAll());
    table->Processing().SetIntegrityChecks(checks);
    table->GlobalName().Set(XiString("GlobalOrders"));
    table->SetQualifier(XiString("dbo"));
    table->SetHidden(true);
    ASSERT_TRUE(table->AddKey(KeyOn("Primary", false, id)));
    XiDbIndex byId(new XiDbIndexImp(XiString("ById"), false));
    byId->AddField(XiMake<XiDbIndexFieldImp>(id, true));
    ASSERT_TRUE(table->AddIndex(byId));
    // Set names follow the same rule as the others: "LINES" is refused because "Lines" is there.
    ASSERT_TRUE(table->AddSet(XiMake<XiDbSetImp>(XiString("Lines"), table.Get(), nullptr)));
    EXPECT_FALSE(table->AddSet(XiMake<XiDbSetImp>(XiString("LINES"), table.Get(), nullptr)));
    table->AddClient(XiDbClient(new QuietClient()), XiDbRow(new XiDbRowImp(*table)), XiExpr(), 31);

    TestTable copy(*table);
    EXPECT_STREQ(copy.GetName().c_str(), "Orders");
    EXPECT_TRUE(copy.GlobalName().Get().IsEmpty());
    EXPECT_TRUE(copy.SqlText().GetQualifier().IsEmpty());
    EXPECT_TRUE(copy.IsHidden());
    EXPECT_TRUE(copy.Processing().GetIntegrityChecks().SameObject(checks));
    // The copy still points to the original's database, although it drops the qualifier and the
    // global name.
    EXPECT_EQ(copy.GetDatabase(), database.Get());
    EXPECT_EQ(copy.GetClientCount(), 0);
    ASSERT_EQ(copy.GetFieldCount(), 1);
    EXPECT_NE(copy.FieldAt(0), id.Get());
    EXPECT_EQ(copy.GetKeyCount(), 1);
    // One index comes from the primary key and one is "ById", so the copied key did not add its
    // index a second time.
    EXPECT_EQ(copy.GetIndexCount(), 2);
    XiDbIndex copiedIndex;
    copy.GetIndex(copiedIndex, 1);
    EXPECT_FALSE(copiedIndex->PartAt(0)->IsDescending());
    // The copied part has to refer to the copy's own field. If it kept the original's, the copy's
    // index would depend on another table.
    EXPECT_EQ(copiedIndex->PartAt(0)->GetField().Get(), copy.FieldAt(0));
    // Unlike fields, sets are shared: both tables hold the same set object.
    EXPECT_EQ(copy.GetSetIterator().Current().Get(), table->GetSetIterator().Current().Get());
}

TEST_F(TableTest, FieldsAreFoundByNameOrByGlobalName) {
    XiDbTable read = ReadTable("Name( Items )\n"
                               "GlobalName( Stock )\n"
                               "Field { Name( Qty ) DataType( LongInt ) GlobalName( Quantity ) }\n");
    XiDbField found;
    read->FindFieldByAnyName(found, XiString("qty"));
    EXPECT_EQ(found.Get(), read->FieldAt(0));
    read->FindFieldByAnyName(found, XiString("Quantity"));
    EXPECT_EQ(found.Get(), read->FieldAt(0));
    // The handle still holds the field from the search before, so the check below also shows that
    // a failed search empties it.
    read->FindFieldByAnyName(found, XiString("quantity")); // the global name counts case
    EXPECT_TRUE(found.IsEmpty());
    EXPECT_EQ(read->FindFieldIndex(XiString("QTY")), 0);
    EXPECT_EQ(read->FindFieldIndex(XiString("Nothing")), -1);
}

TEST_F(TableTest, GlobalTableNamesAreTakenOnceAndReleased) {
    table->GlobalName().Set(XiString("Unique"));
    // Succeeds although the table already carries this name: setting a global name does not
    // register it. The second call is refused because the first took the name.
    EXPECT_TRUE(XiDbTableGlobalName::Register(XiString("Unique")));
    EXPECT_FALSE(XiDbTableGlobalName::Register(XiString("Unique")));
    table->ReleaseGlobalName();
    EXPECT_TRUE(XiDbTableGlobalName::Register(XiString("Unique")));
}

TEST_F(TableTest, FlagsOfTheDatabaseReachTheTable) {
    EXPECT_FALSE(table->IsWriteProtected());
    // Set after the table was attached, so the table has to ask its database for these flags and
    // not keep what held when it was made.
    database->SetWriteProtected(true);
    database->SetCaseSensitive(true);
    table->MarkChanged();
    EXPECT_TRUE(table->IsWriteProtected());
    EXPECT_TRUE(table->IsCaseSensitive());
    EXPECT_TRUE(database->IsChanged());
    // A database that goes away leaves no pointer in its tables.
    XiDbTable held;
    {
        XiDbDatabase gone(new XiDbDatabaseImp(XiString("Gone")));
        held = XiDbTable(new TestTable("T"));
        ASSERT_TRUE(gone->AddTable(held));
        EXPECT_EQ(held->GetDatabase(), gone.Get());
    }
    EXPECT_EQ(held->GetDatabase(), nullptr);
    // Without a database there is nothing to take the protection from, and the answer is false.
    EXPECT_FALSE(held->IsWriteProtected());
}

} // namespace
