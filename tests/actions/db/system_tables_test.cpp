// The system tables of "QNSystem" and "QNServerSystem" over the databases
// of the application's root context: memory databases built in code, a
// project with resources, and an "AppServer" file database on real files in
// the test's temporary folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "actions/db/system_tables.h"
#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/foreign_key.h"
#include "db/core/key.h"
#include "db/core/range.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/fileeng/kfs2_database.h"
#include "db/fileeng/validation.h"
#include "runtime/app/service_hooks.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Counts what a table tells its clients.
class CountingClient : public XiDbClientImp {
public:
    // The rows are ignored; the tests only ask how often a table spoke up.
    void OnUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp&) override { ++updates; }
    void OnRefresh(XiDbTableImp&, bool) override { ++refreshes; }
    int32_t updates = 0, refreshes = 0;
};

// A validation whose mask is some characters long.
class MaskOf : public XiDbValidateDefImp {
public:
    // Only the length counts here: the field rows derive a display width from it, and a length of
    // 0 leaves the width to the type.
    explicit MaskOf(int32_t length) : length_(length) {}
    int32_t GetLength() const override { return length_; }

private:
    int32_t length_;
};

// Databases made by a test join the root context, and the system tables describe them from there.
// A system table takes its rows when the first range over it is made, so a test sets up its
// databases, creates the system database and only then reads.
class SystemTablesTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // Both hook sets are saved before the system tables are registered, so that TearDown can
        // bring back the state without them.
        saved = GetContextHooks();
        savedServices = GetServiceHooks();
        RegisterSystemTables();
    }
    void TearDown() override {
        // Open databases are closed before their handles are let go, and the hooks are restored
        // before the base class takes the application down. The result of closing is dropped
        // because there is nothing left to do about it here.
        for (int32_t i = 0; i < Root().GetDatabaseCount(); ++i)
            if (Root().DatabaseAt(i)->IsOpen())
                (void)Root().DatabaseAt(i)->CloseDiscard(true);
        kept.clear();
        SetContextHooks(saved);
        SetServiceHooks(savedServices);
        RuntimeTest::TearDown();
    }

    // A plain database of the root context.
    XiDbDatabaseImp& Database(const char* name) {
        // Being constructed with the root context is enough to join it; no separate call adds the
        // database.
        XiDbDatabase made(
            new XiDbDatabaseImp(XiString(name), XiHandle<XiDbContextImp>(&Root()), kXiDbLoadProject));
        // The reference handed back outlives the local handle, so this second handle keeps the
        // database alive until TearDown.
        kept.push_back(made);
        return *made;
    }
    // A field of a domain of the type code and length.
    static XiDbField FieldOf(const char* name, int32_t typeCode, int32_t length = 0) {
        // The domain has no name, which is why the DomainName column of such fields reads empty.
        auto domain = XiMake<XiDbDomainImp>(XiString(), typeCode, 0);
        domain->SetLength(length);
        return XiMake<XiDbFieldImp>(XiString(name), XiValueType(domain));
    }
    // A memory table of the fields (LongInt unless given) in the database,
    // keyed over the first keyParts fields by a key of the name.
    static XiDbTableImp& TableIn(XiDbDatabaseImp& database, const char* name, std::vector<XiDbField> fields,
                                 int32_t keyParts = 1, const char* keyName = "Primary") {
        // The fields are added before the key, because the key's parts are taken from the table by
        // position. With keyParts 0 the table gets no key at all.
        auto table = XiMake<XiDbMemoryTableImp>(XiString(name), &database, false);
        for (const XiDbField& field : fields)
            EXPECT_TRUE(table->AddField(field, true));
        if (keyParts > 0) {
            auto key = XiMake<XiDbKeyImp>(XiString(keyName), false);
            for (int32_t i = 0; i < keyParts; ++i)
                key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(i)), false));
            EXPECT_TRUE(table->AddKey(key));
        }
        // The table is handed to the database before a reference to it is returned, as the local
        // handle ends with this call.
        EXPECT_TRUE(database.AddTable(table));
        return *table;
    }
    // The system database must have been created before, as nothing is created here.
    XiDbTableImp& System(const char* table, const char* database = "QNSystem") {
        XiDbDatabaseImp* system = Root().FindDatabase(XiString(database));
        EXPECT_NE(system, nullptr);
        XiHandle<XiDbTableImp> found;
        system->FindTable(found, XiString(table));
        EXPECT_TRUE(found.IsSet());
        return *found;
    }
    // Every row of a range over the table, each cell as text.
    static Rows Read(XiDbTableImp& table) {
        XiDbRowGroup group = runtimetest::GroupOf("R", table);
        XiDbRange range;
        // The empty expression sets no condition. For a system table, the first such range also
        // triggers the filling.
        table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        Rows rows;
        // No range means no rows. Each move overwrites the group's one row, so the cells are
        // copied out as text before the next move.
        for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
            std::vector<std::string> cells;
            const XiDbRowImp& row = *group->GetFirstRow();
            for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
                XiString text;
                row.ColumnAt(i)->GetValue()->ToString(text);
                cells.emplace_back(text.c_str());
            }
            rows.push_back(cells);
        }
        return rows;
    }
    // The rows of the table that describe the database.
    static Rows RowsOf(XiDbTableImp& table, const char* database) {
        // Column 0 is compared exactly, case included. This suits only the tables whose first
        // column is the database name.
        Rows out;
        for (auto& row : Read(table))
            if (row[0] == database)
                out.push_back(row);
        return out;
    }
    // The names come in field order, so a position in this list is also the index of the cell in a
    // row that Read answers.
    static std::vector<std::string> ColumnNames(const XiDbTableImp& table) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < table.GetFieldCount(); ++i)
            names.emplace_back(table.FieldAt(i)->GetName().c_str());
        return names;
    }

    XiCvContextHooks saved;
    XiCvServiceHooks savedServices;
    // Holds the databases that the helpers hand out by reference or handle; see TearDown for when
    // they are let go.
    std::vector<XiDbDatabase> kept;
};

// Nothing is read in this test, so the tables are still unfilled and have to count 0 records.
TEST_F(SystemTablesTest, TheSystemDatabasesHoldTheirTablesHiddenEmptyAndClosedToChanges) {
    Root().CreateSystemDatabase();
    Root().CreateServerSystemDatabase();
    // The table names are compared as a list, so their order in the database is checked too.
    const struct {
        const char* database;
        std::vector<std::string> tables;
    } expected[] = {
        {"QNSystem",
         {"DatabaseSchemas", "DatabaseTables", "DatabaseFields", "DatabasePrimaryKeys", "DatabaseIndexes",
          "DatabaseForeignKeys", "Resources"}},
        {"QNServerSystem", {"Connections"}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.database);
        XiDbDatabaseImp* database = Root().FindDatabase(XiString(e.database));
        ASSERT_NE(database, nullptr);
        EXPECT_TRUE(database->IsHidden());
        std::vector<std::string> names;
        for (int32_t i = 0; i < database->Tables().GetCount(); ++i) {
            XiDbTableImp* table = database->Tables().At(i);
            names.emplace_back(table->GetName().c_str());
            ASSERT_NE(dynamic_cast<XiCvSystemTableImp*>(table), nullptr);
            EXPECT_TRUE(table->IsHidden());
            EXPECT_EQ(table->GetRecordCount(), 0);
            // Each table gets its own error group, so exactly two reports are expected: one for
            // the refused insert and one for the refused DeleteAll.
            auto errors = XiMake<XiErrorGroupImp>(0);
            table->SetErrorReceiver(XiError(errors));
            XiDbRowImp row(*table);
            EXPECT_FALSE(table->InsertPhysical(row, false));
            EXPECT_FALSE(table->DeleteAll());
            ASSERT_EQ(errors->GetErrorCount(), 2);
            EXPECT_EQ(errors->GetErrorAt(0)->GetCode(), 214);
        }
        EXPECT_EQ(names, e.tables);
    }
}

TEST_F(SystemTablesTest, EachTableHasItsColumnsKeyAndNullRule) {
    Root().CreateSystemDatabase();
    Root().CreateServerSystemDatabase();
    // The key lists positions in the columns beside it. For DatabaseForeignKeys, {0, 1, 2, 4}
    // passes over ParentTableName at 3 and takes KeyPart. Resources is the one table whose column
    // takes null.
    const struct {
        const char* table;
        const char* database;
        std::vector<std::string> columns;
        std::vector<int32_t> key; // the key's column positions
        bool allowNull;
    } cases[] = {
        {"DatabaseSchemas",
         "QNSystem",
         {"DatabaseName", "DomainCount", "FileName", "TableCount", "Version", "Open", "Hidden", "Default"},
         {0},
         false},
        {"DatabaseTables",
         "QNSystem",
         {"DatabaseName", "TableName", "FieldCount", "ForeignKeyCount", "IndexCount", "KeyCount",
          "TableIndex", "Hidden", "Global"},
         {0, 1},
         false},
        {"DatabaseFields",
         "QNSystem",
         {"DatabaseName", "TableName", "FieldName", "AllowNull", "DataType", "Description", "DomainName",
          "FieldIndex", "Heading", "Length", "Precision", "Scientific", "TableIndex", "Hidden", "Width"},
         {0, 1, 2},
         false},
        {"DatabasePrimaryKeys",
         "QNSystem",
         {"DatabaseName", "TableName", "KeyPart", "FieldName", "Sequential", "TableIndex"},
         {0, 1, 2},
         false},
        {"DatabaseIndexes",
         "QNSystem",
         {"DatabaseName", "TableName", "IndexName", "IndexPart", "FieldName", "Unique", "TableIndex"},
         {0, 1, 2, 3},
         false},
        {"DatabaseForeignKeys",
         "QNSystem",
         {"DatabaseName", "ChildTableName", "ForeignKeyName", "ParentTableName", "KeyPart", "FieldName",
          "TableIndex"},
         {0, 1, 2, 4},
         false},
        {"Resources", "QNSystem", {"ResourceName"}, {0}, true},
        {"Connections", "QNServerSystem", {"AppName", "ConnectionCount"}, {0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        XiDbTableImp& table = System(c.table, c.database);
        EXPECT_EQ(ColumnNames(table), c.columns);
        ASSERT_EQ(table.GetKeyCount(), 1);
        EXPECT_STREQ(table.PrimaryKey()->GetName().c_str(), "Primary");
        // The key's parts are turned into field positions, so that both their choice and their
        // order are compared.
        std::vector<int32_t> key;
        for (int32_t i = 0; i < table.PrimaryKey()->GetPartCount(); ++i)
            key.push_back(table.PrimaryKey()->PartAt(i)->GetFieldPosition());
        EXPECT_EQ(key, c.key);
        for (int32_t i = 0; i < table.GetFieldCount(); ++i)
            EXPECT_EQ(table.FieldAt(i)->AllowsNull(), c.allowNull) << table.FieldAt(i)->GetName().c_str();
    }
}

TEST_F(SystemTablesTest, SchemasAndTablesDescribeEveryNamedDatabaseOnceFilled) {
    XiDbDatabaseImp& shop = Database("Shop");
    // This domain belongs to the database itself and makes the DomainCount 1. The nameless domains
    // of the fields below are not counted.
    ASSERT_TRUE(shop.AddDomain(XiMake<XiDbDomainImp>(XiString("Money"), kXiTypeDouble, 2)));
    XiDbTableImp& items =
        TableIn(shop, "Items", {FieldOf("Id", kXiTypeLongInt), FieldOf("Price", kXiTypeDouble)});
    XiDbTableImp& lines =
        TableIn(shop, "Lines", {FieldOf("Id", kXiTypeLongInt), FieldOf("Item", kXiTypeLongInt)});
    // With its primary key and this second one, Lines shows 2 for both IndexCount and KeyCount.
    // The link to Items makes its ForeignKeyCount 1.
    auto alternate = XiMake<XiDbKeyImp>(XiString("ByItem"), true);
    alternate->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(lines.FieldAt(1)), false));
    ASSERT_TRUE(lines.AddKey(alternate));
    auto link = XiMake<XiDbForeignKeyImp>(XiString("ToItem"), &items);
    link->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(lines.FieldAt(1)), false));
    ASSERT_TRUE(lines.AddForeignKey(link));
    Root().CreateSystemDatabase();

    // Read along the columns: one domain, the file name "Database" while none has been opened, two
    // tables, an empty version, and not open, not hidden, not the default.
    EXPECT_EQ(RowsOf(System("DatabaseSchemas"), "Shop"),
              (Rows{{"Shop", "1", "Database", "2", "", "FALSE", "FALSE", "FALSE"}}));
    EXPECT_EQ(RowsOf(System("DatabaseTables"), "Shop"),
              (Rows{{"Shop", "Items", "2", "0", "1", "1", "0", "FALSE", "TRUE"},
                    {"Shop", "Lines", "2", "1", "2", "2", "1", "FALSE", "TRUE"}}));
    // "QNSystem" describes itself: hidden, its tables hidden.
    EXPECT_EQ(RowsOf(System("DatabaseSchemas"), "QNSystem"),
              (Rows{{"QNSystem", "0", "Database", "7", "", "FALSE", "TRUE", "FALSE"}}));
    // The system database counts its own seven tables, so the same seven must appear here.
    const Rows own = RowsOf(System("DatabaseTables"), "QNSystem");
    ASSERT_EQ(own.size(), 7u);
    for (const auto& row : own)
        EXPECT_EQ(row[7], "TRUE") << row[1];

    // Filled once: a table added later does not appear, and a second read
    // shows the same rows.
    EXPECT_EQ(RowsOf(System("DatabaseFields"), "Shop").size(), 4u);
    // The tables read so far are filled by now, so the addition must leave their counts alone: two
    // tables, and two fields in each, which is four.
    TableIn(shop, "Later", {FieldOf("Id", kXiTypeLongInt)});
    EXPECT_EQ(RowsOf(System("DatabaseTables"), "Shop").size(), 2u);
    EXPECT_EQ(RowsOf(System("DatabaseFields"), "Shop").size(), 4u);
}

// Derived widths come to 8 for each character: 80 characters give 640, a mask of 9 gives 72 and a
// string of 20 gives 160. The width of 12 set on Code is not multiplied.
TEST_F(SystemTablesTest, FieldRowsShowTypesTextsAndWidths) {
    XiDbDatabaseImp& shop = Database("Shop");
    XiDbField explicitWidth = FieldOf("Code", kXiTypeString, 6);
    explicitWidth->ValueType()->SetDisplayWidth(12);
    XiDbField masked = FieldOf("Phone", kXiTypeString, 20);
    // The cast holds because FieldOf gives its fields a domain as their type.
    static_cast<XiDbDomainImp*>(masked->ValueType().Get())->SetValidateDef(XiMake<MaskOf>(9));
    XiDbField unmasked = FieldOf("Plain", kXiTypeString, 20);
    static_cast<XiDbDomainImp*>(unmasked->ValueType().Get())->SetValidateDef(XiMake<MaskOf>(0));
    // This domain is named but never added to the database; the field alone carries it. It
    // supplies the DomainName "Money" and the precision 2, and the general format set next shows
    // as Scientific.
    XiDbField named = XiMake<XiDbFieldImp>(
        XiString("Price"), XiValueType(XiMake<XiDbDomainImp>(XiString("Money"), kXiTypeDouble, 2)));
    named->ValueType()->SetGeneralFormat(true);
    TableIn(shop, "Items",
            {FieldOf("Id", kXiTypeLongInt), FieldOf("Note", kXiTypeVarString),
             FieldOf("Done", kXiTypeBoolean), explicitWidth, masked, unmasked, named});
    // Position 1 is Note. It is the only field of this table that refuses null, which separates
    // its AllowNull cell from the others.
    shop.Tables().At(0)->FieldAt(1)->SetAllowNull(false);
    Root().CreateSystemDatabase();

    const Rows rows = RowsOf(System("DatabaseFields"), "Shop");
    // By key order: DatabaseName, TableName, FieldName.
    std::map<std::string, std::vector<std::string>> byName;
    // The rows come sorted by field name while the cases are in field order, so they are looked up
    // by name.
    for (const auto& row : rows)
        byName[row[2]] = row;
    const struct {
        const char* field;
        const char* allowNull;
        const char* dataType;
        const char* domain;
        const char* fieldIndex;
        const char* length;
        const char* precision;
        const char* scientific;
        const char* width;
    } cases[] = {
        {"Id", "TRUE", "3", "", "0", "0", "0", "FALSE", "88"},
        {"Note", "FALSE", "1", "", "1", "0", "0", "FALSE", "640"}, // VarString(0): 80 characters
        {"Done", "TRUE", "6", "", "2", "0", "0", "FALSE", "40"},
        {"Code", "TRUE", "0", "", "3", "6", "0", "FALSE", "12"},    // an explicit width is taken as it is
        {"Phone", "TRUE", "0", "", "4", "20", "0", "FALSE", "72"},  // the mask's 9 characters
        {"Plain", "TRUE", "0", "", "5", "20", "0", "FALSE", "160"}, // a mask of none: the type's width
        {"Price", "TRUE", "5", "Money", "6", "0", "2", "TRUE", "144"},
    };
    // The field names differ, so equal sizes mean that no field is missing and none is extra.
    ASSERT_EQ(byName.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const auto& row = byName[c.field];
        // Looking up an unknown name in the map would add an empty row, so the size is checked
        // before the cells are read.
        ASSERT_EQ(row.size(), 15u);
        EXPECT_EQ(row[1], "Items");
        EXPECT_EQ(row[3], c.allowNull);
        EXPECT_EQ(row[4], c.dataType);
        EXPECT_EQ(row[6], c.domain);
        EXPECT_EQ(row[7], c.fieldIndex);
        EXPECT_EQ(row[9], c.length);
        EXPECT_EQ(row[10], c.precision);
        EXPECT_EQ(row[11], c.scientific);
        // Items is the first and only table of the database, hence table index 0.
        EXPECT_EQ(row[12], "0");
        EXPECT_EQ(row[14], c.width);
    }
    // The system tables' own fields are listed, never taking null.
    for (const auto& row : RowsOf(System("DatabaseFields"), "QNSystem")) {
        // Resources is passed over because its one column does take null.
        if (row[1] != "Resources") {
            EXPECT_EQ(row[3], "FALSE") << row[1] << "." << row[2];
        }
    }
}

// Positions are what a lookup by name answers: a field whose name repeats an
// earlier one without regard to case shows the earlier position. Cells that
// repeat across rows (names, types, numbers) still read row by row.
TEST_F(SystemTablesTest, FieldRowsShowPositionsAsNamesFindThem) {
    XiDbDatabaseImp& shop = Database("Shop");
    XiDbTableImp& first = TableIn(shop, "A",
                                  {FieldOf("Id", kXiTypeLongInt), FieldOf("Name", kXiTypeVarString, 20),
                                   FieldOf("code", kXiTypeString, 4)});
    // With false as the second argument the repeated name is accepted. "Code" stands at position
    // 3, yet a lookup finds "code" at 2 first, so both rows show 2. Their lengths, 4 and 6, prove
    // that they are still two different fields.
    ASSERT_TRUE(first.AddField(FieldOf("Code", kXiTypeString, 6), false)) << "a name again, other case";
    TableIn(shop, "B", {FieldOf("Name", kXiTypeVarString, 20), FieldOf("Id", kXiTypeLongInt)});
    Root().CreateSystemDatabase();

    // Key order: table, then field name (lower case before upper on a tie).
    const Rows expected = {
        // table, field, type, field index, length, table index
        {"A", "code", "0", "2", "4", "0"}, {"A", "Code", "0", "2", "6", "0"},
        {"A", "Id", "3", "0", "0", "0"},   {"A", "Name", "1", "1", "20", "0"},
        {"B", "Id", "3", "1", "0", "1"},   {"B", "Name", "1", "0", "20", "1"},
    };
    Rows seen;
    // Six of the fifteen cells are picked, in the order of the expected rows above. The result is
    // compared as a list, so the key order is checked as well.
    for (const auto& row : RowsOf(System("DatabaseFields"), "Shop"))
        seen.push_back({row[1], row[2], row[4], row[7], row[9], row[12]});
    EXPECT_EQ(seen, expected);
}

TEST_F(SystemTablesTest, KeyIndexAndForeignKeyRowsListTheirParts) {
    XiDbDatabaseImp& shop = Database("Shop");
    // All three fields form the key, so the foreign keys below need three parts to match it.
    XiDbTableImp& orders = TableIn(
        shop, "Orders",
        {FieldOf("Year", kXiTypeShortInt), FieldOf("Branch", kXiTypeShortInt), FieldOf("No", kXiTypeLongInt)},
        3);
    // The flag belongs to the key but is shown in each of its part rows: TRUE three times for
    // Orders, FALSE for Lines.
    orders.PrimaryKey()->SetSequential(true);
    // The key is named "primary" in lower case on purpose: the index rows leave out only the exact
    // name "Primary".
    XiDbTableImp& lines = TableIn(shop, "Lines",
                                  {FieldOf("Id", kXiTypeLongInt), FieldOf("Year", kXiTypeShortInt),
                                   FieldOf("Branch", kXiTypeShortInt), FieldOf("No", kXiTypeLongInt)},
                                  1, "primary");
    auto link = XiMake<XiDbForeignKeyImp>(XiString("ToOrder"), &orders);
    link->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(lines.FieldAt(1)), false));
    link->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(lines.FieldAt(2)), false));
    link->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(lines.FieldAt(3)), false));
    ASSERT_TRUE(lines.AddForeignKey(link));
    // A second key to the same parent whose parent is then let go.
    auto loose = XiMake<XiDbForeignKeyImp>(XiString("Nowhere"), &orders);
    // Takes the same three fields as the first link, so that the two keys differ only in what
    // happens to their parent.
    for (int32_t i = 1; i <= 3; ++i)
        loose->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(lines.FieldAt(i)), false));
    ASSERT_TRUE(lines.AddForeignKey(loose));
    // The parent is removed only after the key has been added, which leaves the table with a
    // foreign key that leads nowhere.
    loose->SetReferencedTable(nullptr);
    // A table without a key gives no key or index row, but its one field still counts: 3 of
    // Orders, 4 of Lines and this one make 8.
    TableIn(shop, "Notes", {FieldOf("Text", kXiTypeVarString)}, 0);
    Root().CreateSystemDatabase();

    // Key parts are numbered from 1, while table indexes start at 0. Lines comes before Orders
    // because the rows are sorted by name, although its table index is the higher one.
    EXPECT_EQ(RowsOf(System("DatabasePrimaryKeys"), "Shop"),
              (Rows{{"Shop", "Lines", "1", "Id", "FALSE", "1"},
                    {"Shop", "Orders", "1", "Year", "TRUE", "0"},
                    {"Shop", "Orders", "2", "Branch", "TRUE", "0"},
                    {"Shop", "Orders", "3", "No", "TRUE", "0"}}));
    // The index "Primary" is left out; "primary" differs in case and shows.
    EXPECT_EQ(RowsOf(System("DatabaseIndexes"), "Shop"),
              (Rows{{"Shop", "Lines", "primary", "1", "Id", "TRUE", "1"}}));
    // The unresolved foreign key gives no row.
    EXPECT_EQ(RowsOf(System("DatabaseForeignKeys"), "Shop"),
              (Rows{{"Shop", "Lines", "ToOrder", "Orders", "1", "Year", "1"},
                    {"Shop", "Lines", "ToOrder", "Orders", "2", "Branch", "1"},
                    {"Shop", "Lines", "ToOrder", "Orders", "3", "No", "1"}}));
    // A table without key still lists its fields.
    EXPECT_EQ(RowsOf(System("DatabaseFields"), "Shop").size(), 8u);
}

// A table's position in every system table is what a lookup of its name
// answers: a table renamed to an earlier one's name in other case shows the
// earlier position, also where a table between gives no row.
TEST_F(SystemTablesTest, TablePositionsAreThoseItsNameFinds) {
    XiDbDatabaseImp& shop = Database("Shop");
    XiDbTableImp& orders = TableIn(shop, "Orders", {FieldOf("No", kXiTypeLongInt)});
    TableIn(shop, "Notes", {FieldOf("Text", kXiTypeVarString)}, 0);
    XiDbTableImp& lines =
        TableIn(shop, "Lines", {FieldOf("Id", kXiTypeLongInt), FieldOf("No", kXiTypeLongInt)}, 1, "primary");
    auto link = XiMake<XiDbForeignKeyImp>(XiString("ToOrder"), &orders);
    link->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(lines.FieldAt(1)), false));
    ASSERT_TRUE(lines.AddForeignKey(link));
    TableIn(shop, "Stock", {FieldOf("Item", kXiTypeLongInt)});
    // The rename comes after the table has joined at position 2. A lookup of "NOTES" ignores case
    // and stops at Notes, so its rows show 1, while Stock behind it stays at 3.
    lines.SetName(XiString("NOTES"));
    Root().CreateSystemDatabase();

    struct Case {
        const char* table;
        const char* nameColumn;
        std::map<std::string, std::string> positions; // table name -> TableIndex of its rows
    } cases[] = {
        {"DatabaseTables", "TableName", {{"Orders", "0"}, {"Notes", "1"}, {"NOTES", "1"}, {"Stock", "3"}}},
        {"DatabaseFields", "TableName", {{"Orders", "0"}, {"Notes", "1"}, {"NOTES", "1"}, {"Stock", "3"}}},
        {"DatabasePrimaryKeys", "TableName", {{"Orders", "0"}, {"NOTES", "1"}, {"Stock", "3"}}},
        {"DatabaseIndexes", "TableName", {{"NOTES", "1"}}},
        {"DatabaseForeignKeys", "ChildTableName", {{"NOTES", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        XiDbTableImp& table = System(c.table);
        const std::vector<std::string> columns = ColumnNames(table);
        // Answers the number of columns when the name is not there, which is what the check of the
        // position below catches.
        const auto column = [&](const char* name) {
            return static_cast<size_t>(std::find(columns.begin(), columns.end(), name) - columns.begin());
        };
        const size_t name = column(c.nameColumn), position = column("TableIndex");
        ASSERT_LT(position, columns.size());
        std::map<std::string, std::string> seen;
        for (const auto& row : RowsOf(table, "Shop")) {
            // The first row of a table name sets the position, as emplace does not overwrite;
            // later rows of that name have to agree with it.
            const auto at = seen.emplace(row[name], row[position]).first;
            EXPECT_EQ(at->second, row[position]) << "every row of " << row[name] << " the same";
        }
        // The whole map is compared, so a table that should give no row, such as Notes among the
        // primary keys, would show up here.
        EXPECT_EQ(seen, c.positions);
    }
}

TEST_F(SystemTablesTest, WritesFromOutsideAreRefusedAndChangeNothing) {
    Database("Shop");
    Root().CreateSystemDatabase();
    XiDbTableImp& schemas = System("DatabaseSchemas");
    // This read fills the table before anything is refused, and its rows are the measure for the
    // last check.
    const Rows before = Read(schemas);
    ASSERT_FALSE(before.empty());
    auto errors = XiMake<XiErrorGroupImp>(0);
    schemas.SetErrorReceiver(XiError(errors));
    XiDbDatabaseImp& system = *schemas.GetDatabase();
    // The insert and the delete are tried within a transaction, so that the refusal cannot be put
    // down to a missing one. DeleteAll is tried outside.
    ASSERT_TRUE(system.BeginTransaction(false));
    XiDbRow row = dbtest::RowOf(schemas, {"Other", "0", "x", "0", "", "FALSE", "FALSE", "FALSE"});
    EXPECT_FALSE(schemas.InsertRecord(*row, false));
    XiDbRow stored = dbtest::RowOf(schemas, {"Shop"});
    XiDbIndex primary;
    schemas.GetIndex(primary, 0);
    // The record must be found first; otherwise a failed delete might only mean that there was
    // nothing to delete.
    ASSERT_TRUE(schemas.FindRecord(primary, *stored, *stored, XiHandleBase()));
    EXPECT_FALSE(schemas.DeleteRecord(*stored, XiHandleBase()));
    ASSERT_TRUE(system.EndTransaction(true));
    EXPECT_FALSE(schemas.DeleteAll());
    // Three writes, three equal reports: the insert, the delete and DeleteAll. The find in between
    // reports nothing.
    std::vector<std::string> codes;
    for (const auto& r : dbtest::ReportedOf(errors))
        codes.push_back(std::to_string(r.code) + "/" + std::to_string(r.id));
    EXPECT_EQ(codes, (std::vector<std::string>{"214/2145", "214/2145", "214/2145"}));
    EXPECT_EQ(Read(schemas), before);
}

TEST_F(SystemTablesTest, OpeningAndClosingThroughTheApplicationKeepTheSchemaRowCurrent) {
    // Follows one row of DatabaseSchemas through opening and closing. The changes have to go
    // through the application, as the database's own calls are not what is tried here.
    XiDbDatabaseImp& shop = Database("Shop");
    TableIn(shop, "Items", {FieldOf("Id", kXiTypeLongInt)});
    Root().CreateSystemDatabase();
    XiDbTableImp& schemas = System("DatabaseSchemas");
    // Besides checking the starting row, this read fills the table; without a stored row there
    // would be nothing to update later.
    ASSERT_EQ(RowsOf(schemas, "Shop"), (Rows{{"Shop", "0", "Database", "1", "", "FALSE", "FALSE", "FALSE"}}));
    auto client = XiMake<CountingClient>();
    // The client asks for updates only, with no row and no condition, so any updated row of the
    // table reaches it.
    schemas.AddClient(XiDbClient(client), XiDbRow(), XiExpr(), kXiDbChangeUpdate);

    // Setting the default tells nobody by itself. The new value appears with the next refresh of
    // the row, so a single update brings the file name, the open flag and the default flag
    // together.
    shop.SetDefault(true);
    ASSERT_TRUE(application->OpenDatabase(shop, XiString("shopfile"), XiString(), XiString(), XiString(), 0));
    EXPECT_EQ(RowsOf(schemas, "Shop"), (Rows{{"Shop", "0", "shopfile", "1", "", "TRUE", "FALSE", "TRUE"}}));
    EXPECT_EQ(client->updates, 1);
    // Closing puts the file name back to "Database" and the open flag to FALSE, but the database
    // stays the default.
    ASSERT_TRUE(application->CloseDatabase(XiDbDatabase(&shop), false));
    EXPECT_EQ(RowsOf(schemas, "Shop"), (Rows{{"Shop", "0", "Database", "1", "", "FALSE", "FALSE", "TRUE"}}));
    EXPECT_EQ(client->updates, 2);

    // A database that joined after the fill has no row: nothing is stored
    // and nobody hears of a change.
    Database("Later");
    // "Later" exists but has no row, and "Missing" does not exist at all. Both calls must pass
    // without storing a row or raising the update count from 2.
    XiCvSchemasTableImp::RefreshDatabaseRow(XiString("Later"));
    XiCvSchemasTableImp::RefreshDatabaseRow(XiString("Missing"));
    EXPECT_EQ(client->updates, 2);
    EXPECT_TRUE(RowsOf(schemas, "Later").empty());
    // The client is taken off the table before its handle ends with the test.
    schemas.RemoveClient(client.Get());
}

TEST_F(SystemTablesTest, ResourcesListTheMainProjectsResourcesOnce) {
    XiResProject project(new XiResProjectImp(XiString("app.qnb"), XiError(XiMake<XiErrorGroupImp>(0)),
                                             XiString(), XiString(), XiString(), XiString(), 1));
    // The names are added unsorted, so that the sorted rows below come from the table's key and
    // not from the order of adding.
    for (const char* name : {"Orders", "Main", "Customers", "Strings", "Report"})
        ASSERT_TRUE(project->AddResourceOfNewType(XiString(name), XiString(), 9, 0, XiString(), XiString()));
    // The table lists the resources of the main project, so the project must be in that place
    // before the first read.
    application->Projects().SetMainProject(project);
    Root().CreateSystemDatabase();
    XiDbTableImp& resources = System("Resources");
    auto errors = XiMake<XiErrorGroupImp>(0);
    resources.SetErrorReceiver(XiError(errors));
    const Rows expected{{"Customers"}, {"Main"}, {"Orders"}, {"Report"}, {"Strings"}};
    EXPECT_EQ(Read(resources), expected);
    // The project takes the new resource, but the table has been filled already and goes on
    // showing the five it read.
    ASSERT_TRUE(project->AddResourceOfNewType(XiString("Later"), XiString(), 9, 0, XiString(), XiString()));
    EXPECT_EQ(Read(resources), expected);
    EXPECT_EQ(errors->GetErrorCount(), 0);
}

// An application that offers a further context for the system tables.
class FurtherApplication : public XiCvApplication {
public:
    // Hands out one and the same context each time, so databases that a test puts into it are
    // found by the system tables.
    void GetReportContext(XiCvContext& out) const override { out = further; }
    XiCvContext further = XiMake<XiCvContextImp>();
};

TEST_F(SystemTablesTest, AFurtherContextsNamedDatabasesAreDescribedToo) {
    // The fixture's application is replaced. The new one is stored in the same member, so that the
    // helpers and TearDown work on it from here on.
    delete application;
    auto* own = new FurtherApplication;
    application = own;
    RegisterSystemTables();
    // This database joins the further context, not the root, so its row can come only from there.
    XiDbDatabase remote(new XiDbDatabaseImp(XiString("Remote"), XiHandle<XiDbContextImp>(own->further.Get()),
                                            kXiDbLoadProject));
    // A database without a name gives no row; with it there are four databases but only three
    // names below.
    XiDbDatabase unnamed(new XiDbDatabaseImp(XiHandle<XiDbContextImp>(own->further.Get())));
    Database("Shop");
    Root().CreateSystemDatabase();
    std::vector<std::string> names;
    for (const auto& row : Read(System("DatabaseSchemas")))
        names.push_back(row[0]);
    EXPECT_EQ(names, (std::vector<std::string>{"QNSystem", "Remote", "Shop"}));
    // TearDown closes only the databases of the root context, so those of the further one are
    // released here.
    own->further->ReleaseDatabases();
}

// The server's database "AppServer": a file database on real files whose
// table "Application" lists the applications.
class ConnectionsTest : public SystemTablesTest {
protected:
    // The file engine has to be registered before a database of the file type can be created. The
    // folder is made relative to the working directory and must not exist yet, or the assertion
    // fails.
    void SetUp() override {
        SystemTablesTest::SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        ASSERT_EQ(mkdir("qnas", 0755), 0);
    }
    XiDbDatabase AppServer(const char* name, std::vector<const char*> applications) {
        // The database is built from a definition text, because its name is what the tests vary.
        // AppName is the key, so an application can be deleted by its name alone.
        const std::string text =
            std::string("Name(") + name +
            ") Table{Name(Application) Field{Name(AppName) DataType(VarString) Length(40)}"
            " Key{Part(AppName)}}";
        XiDbDatabase made;
        CreateDatabase(made, kXiDbTypeFile,
                       *dbtest::ReaderOf(text, fileengtest::FileDatabaseSchema(), definitions, errors),
                       XiHandle<XiDbContextImp>(&Root()), kXiDbLoadProject, XiString());
        EXPECT_TRUE(made.IsSet());
        // Create leaves the database open, which is why the applications can be stored right after
        // it.
        EXPECT_TRUE(made->Create(XiString("qnas/qnas"), XiString(), XiString(), XiString()));
        Store(made, applications, true);
        // It is handed back closed, so that a later load has to open it from its path itself.
        EXPECT_TRUE(made->Close(true));
        kept.push_back(made);
        return made;
    }
    // Inserts (or deletes) the applications in an open database.
    static void Store(const XiDbDatabase& database, std::vector<const char*> applications, bool insert) {
        // The database must be open. One flag chooses between insert and delete so that both share
        // the transaction, and a row with only the name is enough for either.
        XiHandle<XiDbTableImp> table;
        database->FindTable(table, XiString("Application"));
        ASSERT_TRUE(database->BeginTransaction(false));
        for (const char* name : applications) {
            XiDbRow row = dbtest::RowOf(*table, {name});
            EXPECT_TRUE(insert ? table->InsertRecord(*row, false)
                               : table->DeleteRecord(*row, XiHandleBase()));
        }
        ASSERT_TRUE(database->EndTransaction(true));
    }
    XiDbTableImp& Connections() {
        // Creating the database does not fill the table; that waits for the first read.
        Root().CreateServerSystemDatabase();
        return System("Connections", "QNServerSystem");
    }
};

// The name has to match exactly: "appserver" gives no rows although it holds the same
// applications, and neither does having no server at all.
TEST_F(ConnectionsTest, LoadOnlyFromTheServersOwnDatabase) {
    const struct {
        const char* name; // of the database; null: none
        bool filled;
    } cases[] = {{nullptr, false}, {"appserver", false}, {"AppServer", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "none");
        // Runs from the end, because removing a database shifts those behind it. The server system
        // database goes as well, so each case starts with an unfilled table.
        for (int32_t i = Root().GetDatabaseCount() - 1; i >= 0; --i)
            Root().RemoveDatabase(Root().DatabaseAt(i));
        // The last handles are dropped before the files beneath them are deleted.
        kept.clear();
        // With -f the command also succeeds while the folder is still empty, as it is in the first
        // case.
        std::string removal = "rm -f qnas/*";
        ASSERT_EQ(std::system(removal.c_str()), 0);
        if (c.name)
            AppServer(c.name, {"Billing", "Stock"});
        XiDbTableImp& connections = Connections();
        auto* table = static_cast<XiCvConnectionsTableImp*>(&connections);
        // The read comes before the question whether the table is filled, since the read is what
        // tries to fill it.
        const Rows rows = Read(connections);
        EXPECT_EQ(table->IsFilled(), c.filled);
        EXPECT_EQ(rows, c.filled ? (Rows{{"Billing", "0"}, {"Stock", "0"}}) : Rows{});
    }
}

TEST_F(ConnectionsTest, CountsFollowOpenedAndClosedConnections) {
    XiDbDatabase server = AppServer("AppServer", {"Billing", "Stock"});
    XiDbTableImp& connections = Connections();
    // The table must be filled before connections are counted, because an application without a
    // row is not counted at all.
    ASSERT_EQ(Read(connections).size(), 2u);
    EXPECT_FALSE(server->IsOpen()); // the load closes what it opened
    auto client = XiMake<CountingClient>();
    connections.AddClient(XiDbClient(client), XiDbRow(), XiExpr(), kXiDbChangeUpdate);
    // Two opened and one closed leave Billing at 0 + 1 + 1 - 1 = 1. The client hears of each step,
    // not just of the result, which makes three updates.
    XiCvConnectionsTableImp::ConnectionOpened(XiString("Billing"));
    XiCvConnectionsTableImp::ConnectionOpened(XiString("Billing"));
    XiCvConnectionsTableImp::ConnectionClosed(XiString("Billing"));
    EXPECT_EQ(client->updates, 3);
    // An application without a row: nothing stored, nobody told.
    XiCvConnectionsTableImp::ConnectionOpened(XiString("Unknown"));
    EXPECT_EQ(client->updates, 3);
    EXPECT_EQ(Read(connections), (Rows{{"Billing", "1"}, {"Stock", "0"}}));
    connections.RemoveClient(client.Get());
}

TEST_F(ConnectionsTest, SynchroniseFollowsTheApplicationTableAndLeavesAnOpenServerOpen) {
    XiDbDatabase server = AppServer("AppServer", {"Billing", "Stock"});
    XiDbTableImp& connections = Connections();
    // The server is opened before the first read, so the load finds it open and must not close it
    // afterwards.
    ASSERT_TRUE(server->Open(XiString("qnas/qnas"), XiString(), XiString(), XiString()));
    ASSERT_EQ(Read(connections).size(), 2u);
    EXPECT_TRUE(server->IsOpen()); // the project had it open: it stays so
    // Gives Stock a count that differs from a freshly loaded 0, so that a rebuilt row could be
    // told from a kept one.
    XiCvConnectionsTableImp::ConnectionOpened(XiString("Stock"));
    // These changes reach only the server's own Application table. The rows of Connections follow
    // when Synchronise is called.
    Store(server, {"Billing"}, false);
    Store(server, {"Accounts"}, true);
    // Billing loses its row, Accounts enters with 0, and Stock keeps its 1: rows that stay are not
    // reset.
    XiCvConnectionsTableImp::Synchronise();
    EXPECT_TRUE(server->IsOpen());
    EXPECT_EQ(Read(connections), (Rows{{"Accounts", "0"}, {"Stock", "1"}}));
}

} // namespace
