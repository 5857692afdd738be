/*
 * Tests how the root context makes, finds, opens, saves and replaces the databases that a project
 * defines. Definition parses a definition text, and the root turns it into a record in
 * Definitions() that holds the database made from it, or an empty handle when the schema or the
 * engine is lacking. The schema comes from the main project by the definition's name and the
 * engine from a registered type code, so both have to be in place before a definition is added.
 * Replacing a database changes it within its record, and the tests then follow the rows and names
 * that depend on it.
 */
#include <string>
#include <vector>

#include "db/core/access_row.h"
#include "db/core/unresolved.h"
#include "db/fileeng/kfs2_database.h"
#include "db/views/view.h"
#include "runtime/app/context.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace runtimetest {
namespace {

using dbtest::AddSimple;
using dbtest::Group;
using dbtest::Keywords;
using dbtest::Simple;

// The database definitions of a project as these tests write them.
XiHandle<XiResCompositePropertyImp> DefinitionSchema() {
    // Holds the properties a definition may carry. Elsewhere and Nowhere are keywords the parser
    // accepts but the record does not know; they let a test reach the fault for an unknown engine
    // or dialect.
    auto root = XiMake<XiResCompositePropertyImp>(XiString("DatabaseDefinition"), -1);
    root->AddProperty(Simple("Name", 3057, kXiKindName), 0);
    root->AddProperty(Simple("ConversionSource", 3058, kXiKindString), 0);
    root->AddProperty(Keywords("Engine", 3222,
                               {{"KFS2", 3628},
                                {"KFS", 3149},
                                {"Plain", 3629},
                                {"Server", 3856},
                                {"Unresolved", 3849},
                                {"Elsewhere", 3999}}),
                      0);
    AddSimple(*root, {{"LookupName", 3431, kXiKindName},
                      {"EngineArgument", 3041, kXiKindName},
                      {"Default", 3059, kXiKindBoolean},
                      {"OpenMode", 3988, kXiKindBoolean},
                      {"TableCheck", 3474, kXiKindBoolean},
                      {"Hidden", 2206, kXiKindBoolean},
                      {"Description", 2011, kXiKindString}});
    root->AddProperty(Keywords("Dialect", 3490, {{"Pervasive", 3887}, {"Access", 3491}, {"Nowhere", 3000}}),
                      0);
    return root;
}

class ContextDatabasesTest : public RuntimeTest {
protected:
    // Registers an engine for kXiDbTypeFile, the code that Engine(KFS2) gives. No engine is
    // registered here for the other codes, and tests count on that: Engine(Server) makes no
    // database, and Engine(Unresolved) needs a registration of its own.
    void SetUp() override {
        RuntimeTest::SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        project = XiMake<SchemaProject>("main.qnp", errors, fileengtest::FileDatabaseSchema());
        application->Projects().SetMainProject(project);
        // Each schema has one table Items with the key Id. The name Missing has no entry, which
        // gives the tests a definition without a schema. The project is already in use by now, and
        // a test may still change a text through this handle before it adds the definition.
        for (const char* name : {"Shop", "Stock", "Store"})
            project->schemas[name] = std::string("Name(") + name +
                                     ") Table{Name(Items) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}}";
    }
    void TearDown() override {
        project.Reset();
        RuntimeTest::TearDown();
    }
    XiResource Definition(const std::string& text) {
        return dbtest::ReaderOf(text, DefinitionSchema(), definitions, errors);
    }
    // Fills a record on its own: the root is not told and no database is made, so this tests the
    // reading of keywords alone.
    XiCvDatabaseDefinition Read(const std::string& text) {
        XiCvDatabaseDefinition record;
        record.Read(*Definition(text));
        return record;
    }
    XiHandle<SchemaProject> project;
};

TEST_F(ContextDatabasesTest, EngineAndDialectKeywordsFillTheRecord) {
    struct Row {
        const char* text;
        int32_t engine;
        bool openMode;
        int32_t dialect;
        bool variant;
        std::vector<dbtest::Reported> reported;
    };
    // An engine keyword also settles the open mode: both file engines turn it on though no
    // OpenMode is given. An unknown keyword reports 602 and leaves the earlier value, so Server
    // followed by Elsewhere stays kXiDbTypeNetwork. Pervasive sets the dialect 6 and an engine
    // interface besides, Access the dialect 2 alone.
    const Row rows[] = {
        {"Engine(KFS2)", kXiDbTypeFile, true, 0, false, {}},
        {"Engine(KFS)", kXiDbTypeFileOld, true, 0, false, {}},
        {"Engine(Server)", kXiDbTypeNetwork, false, 0, false, {}},
        {"Engine(Unresolved)", kXiDbTypeUnresolved, false, 0, false, {}},
        {"Engine(Server) Engine(Elsewhere)", kXiDbTypeNetwork, false, 0, false, {{101, 602, ""}}},
        {"Dialect(Pervasive)", 0, false, 6, true, {}},
        {"Dialect(Access)", 0, false, 2, false, {}},
        {"Dialect(Access) Dialect(Nowhere)", 0, false, 2, false, {{101, 602, ""}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        errors->Clear();
        XiCvDatabaseDefinition record = Read(row.text);
        EXPECT_EQ(record.engineType, row.engine);
        EXPECT_EQ(record.openMode != 0, row.openMode);
        EXPECT_EQ(record.dialect, row.dialect);
        EXPECT_EQ(record.engineInterface != 0, row.variant);
        const std::vector<dbtest::Reported> reported = dbtest::ReportedOf(errors);
        // Has to stop on a difference, since the loop below indexes both lists by the same number.
        // The loop compares the ids alone, not the other members of Reported.
        ASSERT_EQ(reported.size(), row.reported.size());
        for (size_t i = 0; i < reported.size(); ++i)
            EXPECT_EQ(reported[i].id, row.reported[i].id);
    }
    XiCvDatabaseDefinition plain = Read("Name(Shop) Description(\"the shop\") Hidden(true)");
    EXPECT_STREQ(plain.name.c_str(), "Shop");
    EXPECT_STREQ(plain.description.c_str(), "the shop");
    EXPECT_EQ(plain.tableCheck, 1) << "on when absent";
    EXPECT_EQ(plain.hidden, 1);
}

TEST_F(ContextDatabasesTest, TheDatabasesTableDescribesNameAndTimestamp) {
    XiHandle<XiDbTableImp> table;
    Root().CreateDatabasesTable(table);
    ASSERT_TRUE(table.IsSet());
    EXPECT_STREQ(table->GetName().c_str(), "Databases");
    EXPECT_EQ(table->GetDatabase(), nullptr);
    ASSERT_EQ(table->GetFieldCount(), 2);
    EXPECT_STREQ(table->FieldAt(0)->GetName().c_str(), "Name");
    EXPECT_EQ(table->FieldAt(0)->ValueType()->GetTypeCode(), kXiTypeString);
    EXPECT_EQ(table->FieldAt(0)->ValueType()->GetLength(), 8);
    EXPECT_STREQ(table->FieldAt(1)->GetName().c_str(), "Timestamp");
    EXPECT_EQ(table->FieldAt(1)->ValueType()->GetTypeCode(), kXiTypeDateTime);
    XiDbKey key;
    table->GetPrimaryKey(key);
    ASSERT_TRUE(key.IsSet());
    EXPECT_STREQ(key->GetName().c_str(), "Primary");
}

// The database's options hold the address of the root's trim flag, not a copy of its value. The
// root therefore has to clear that pointer as it goes, or a database kept by another handle would
// read freed memory.
TEST_F(ContextDatabasesTest, ADatabaseOutlivingItsRootForgetsTheTrimFlag) {
    auto root = XiMake<XiCvContextImp>();
    XiDbDatabase kept(
        new XiDbDatabaseImp(XiString("Kept"), XiHandle<XiDbContextImp>(root), kXiDbLoadProject));
    ASSERT_EQ(kept->Options().GetContextFlag(), &root->TrimTrailingBlanksRef());
    root.Reset();
    EXPECT_EQ(kept->Options().GetContextFlag(), nullptr);
}

TEST_F(ContextDatabasesTest, WorkAndSystemDatabasesAreMadeOnce) {
    XiDbDatabase first, second;
    Root().GetWorkDatabase(first);
    Root().GetWorkDatabase(second);
    ASSERT_TRUE(first.IsSet());
    EXPECT_TRUE(first.SameObject(second));
    // The work database is counted among the root's databases, though it came from no definition
    // text.
    EXPECT_EQ(Root().GetDatabaseCount(), 1);
    Root().CreateSystemDatabase();
    Root().CreateSystemDatabase();
    int systems = 0;
    for (int32_t i = 0; i < Root().GetDatabaseCount(); ++i)
        if (Root().DatabaseAt(i)->GetName().Equals(XiString("QNSystem"))) {
            ++systems;
            EXPECT_TRUE(Root().DatabaseAt(i)->IsHidden());
        }
    EXPECT_EQ(systems, 1);
    EXPECT_EQ(Root().Definitions().GetCount(), 1);
    XiDbDatabase none;
    Root().GetDatabase(none, -1);
    EXPECT_TRUE(none.IsEmpty());
    Root().GetDatabase(none, Root().GetDatabaseCount());
    EXPECT_TRUE(none.IsEmpty());
    // The flags live at the root: a window context reads and sets the root's.
    auto window = XiMake<XiCvContextImp>();
    // The window has the root as parent. What it sets below is read back from the root, and the
    // databases see the trim flag at once because they hold its address.
    window->SetParent(application->GetRootContext());
    window->SetTrimTrailingBlanks(true);
    EXPECT_EQ(*first->Options().GetContextFlag(), 1) << "every database holds the root's trim flag";
    window->SetResolveFlag(true);
    EXPECT_TRUE(Root().GetResolveFlag());
    EXPECT_TRUE(Root().UsesQualifiedLookup()) << "databases keep their pending references for the root";
    XiDbDatabase windowWork;
    window->GetWorkDatabase(windowWork);
    EXPECT_TRUE(windowWork.SameObject(first));
}

TEST_F(ContextDatabasesTest, QualifiedTableNamesSplitAtTheFirstPoint) {
    XiDbDatabase work;
    Root().GetWorkDatabase(work);
    // Shop is made with the root as its context, which lets its name be found; Fallback has no
    // context and comes into play when it is handed in.
    auto shop = XiDbDatabase(new XiDbDatabaseImp(
        XiString("Shop"), XiHandle<XiDbContextImp>(application->GetRootContext()), kXiDbLoadProject));
    ASSERT_TRUE(shop->AddTable(MemoryTable("Items", {"Id"}, shop.Get())));
    ASSERT_TRUE(shop->AddTable(MemoryTable("a.b", {"Id"}, shop.Get())));
    ASSERT_TRUE(work->AddTable(MemoryTable("Local", {"Id"}, work.Get())));
    auto fallback = XiDbDatabase(new XiDbDatabaseImp(XiString("Fallback")));
    ASSERT_TRUE(fallback->AddTable(MemoryTable("Local", {"Id"}, fallback.Get())));
    auto window = XiMake<XiCvContextImp>();
    window->SetParent(application->GetRootContext());
    struct Row {
        const char* name;
        XiDbDatabaseImp* fallback;
        XiDbDatabaseImp* expected; // the database of the table found, null for none
    };
    // Shop.a.b splits into the database Shop and the table a.b, and case does not matter on either
    // side. A name without a point is sought in the fallback first and then in the work database,
    // so Local gives two answers. Items gives none: it exists in Shop, which has to be named.
    const Row rows[] = {{"SHOP.items", nullptr, shop.Get()},
                        {"Shop.a.b", nullptr, shop.Get()},
                        {"Local", fallback.Get(), fallback.Get()},
                        {"Local", nullptr, work.Get()},
                        {"Items", nullptr, nullptr},
                        {"Nowhere.Items", nullptr, nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiHandle<XiDbTableImp> table;
        FindTableOf(table, window.Get(), XiString(row.name), row.fallback);
        ASSERT_EQ(table.IsSet(), row.expected != nullptr);
        if (table.IsSet()) {
            EXPECT_EQ(table->GetDatabase(), row.expected);
        }
    }
}

TEST_F(ContextDatabasesTest, ALaterDefinitionDisplacesTheDefaultOnlyWhenItAsks) {
    Root().SetDefaultDatabaseDefinition(*Definition("Name(Shop) Engine(KFS2) Default(true)"));
    XiDbDatabase shop;
    Root().GetDefaultDatabase(shop);
    ASSERT_TRUE(shop.IsSet());
    EXPECT_STREQ(shop->GetName().c_str(), "Shop");
    EXPECT_TRUE(shop->IsKindOf(XiDbKFS2DatabaseImp::StaticTypeId()));
    EXPECT_TRUE(shop->OpenState().GetRequestedCopyMode()) << "the engine keyword sets the open mode";
    // Without Default(true) the definition is recorded, but Shop stays the default.
    Root().SetDefaultDatabaseDefinition(*Definition("Name(Stock) Engine(KFS2)"));
    XiDbDatabase found;
    Root().GetDefaultDatabase(found);
    EXPECT_TRUE(found.SameObject(shop));
    Root().SetDefaultDatabaseDefinition(*Definition("Name(Store) Engine(KFS2) Default(true)"));
    Root().GetDefaultDatabase(found);
    EXPECT_STREQ(found->GetName().c_str(), "Store");
    // The displaced database loses its mark as work database, and the global lookup scope moves to
    // the new default.
    EXPECT_FALSE(shop->Options().IsWorkDatabase());
    EXPECT_TRUE(GlobalLookupScopeRef().SameObject(found));
    // A window context without its own default answers the root's.
    auto window = XiMake<XiCvContextImp>();
    window->SetParent(application->GetRootContext());
    XiDbDatabase windowDefault;
    GetDefaultDatabaseOf(windowDefault, window.Get());
    EXPECT_TRUE(windowDefault.SameObject(found));
    // Each of the three calls left a record, whether its database became the default or not.
    EXPECT_EQ(Root().Definitions().GetCount(), 3);
}

TEST_F(ContextDatabasesTest, OpeningChecksTheStoredFilesOfEachDefinition) {
    Root().AddDatabaseDefinition(*Definition("Name(Shop) Engine(KFS2) ConversionSource(\"shop\")"));
    ASSERT_EQ(Root().Definitions().GetCount(), 1);
    XiDbDatabase shop = Root().Definitions().At(0)->database;
    ASSERT_TRUE(shop.IsSet());
    auto handler = XiMake<XiErrorGroupImp>(0);
    // A missing database is made at its source; once the files exist it opens.
    EXPECT_TRUE(Root().OpenDatabases(handler)) << "no files yet";
    EXPECT_EQ(handler->GetErrorCount(), 0);
    EXPECT_TRUE(shop->IsOpen());
    // Closed so that the second call has to open files that exist, instead of finding the database
    // already open.
    ASSERT_TRUE(shop->Close(true));
    handler->Clear();
    EXPECT_TRUE(Root().OpenDatabases(handler));
    EXPECT_TRUE(shop->IsOpen());
    EXPECT_EQ(handler->GetErrorCount(), 0);
    // Saving under its own name and as another name; the copy is a file set of its own.
    EXPECT_TRUE(application->SaveDatabase(shop, XiString()));
    EXPECT_TRUE(application->SaveDatabase(shop, XiString("copy")));
    // The database itself goes over to the new name and stays open.
    EXPECT_STREQ(shop->GetFileName().c_str(), "copy");
    EXPECT_TRUE(shop->IsOpen());
    EXPECT_TRUE(Root().SaveDatabases());
}

TEST_F(ContextDatabasesTest, ADefinitionWithoutSchemaOrEngineMakesNoDatabase) {
    Root().AddDatabaseDefinition(*Definition("Name(Missing) Engine(KFS2)"));
    // A definition is recorded even when no database can be made from it, so a record's handle has
    // to be tested before use.
    ASSERT_EQ(Root().Definitions().GetCount(), 1);
    EXPECT_TRUE(Root().Definitions().At(0)->database.IsEmpty()) << "no schema resource";
    // Cleared so that the single error counted below belongs to the missing engine and not to the
    // missing schema.
    application->ErrorHandlers().GetCollectHandler()->Clear();
    Root().AddDatabaseDefinition(*Definition("Name(Shop) Engine(Server)"));
    EXPECT_TRUE(Root().Definitions().At(1)->database.IsEmpty()) << "no engine registered for the code";
    ASSERT_EQ(application->ErrorHandlers().GetCollectHandler()->GetErrorCount(), 1);
    EXPECT_EQ(application->ErrorHandlers().GetCollectHandler()->GetErrorAt(0)->GetCode(), 206);
    // Records without a database fail the open check.
    EXPECT_FALSE(Root().OpenDatabases(XiError()));
}

TEST_F(ContextDatabasesTest, PlaceholdersAreReportedAtStartAndReplacedByARealEngine) {
    // The placeholder engine needs its registration before the definition is added, because the
    // database is made at that moment.
    RegisterUnresolvedDatabase(kXiDbTypeUnresolved);
    Root().AddDatabaseDefinition(*Definition("Name(Shop) Engine(Unresolved) ConversionSource(\"shop\")"));
    Root().AddDatabaseDefinition(*Definition("Name(Missing) Engine(KFS2)"));
    Root().AddDatabaseDefinition(*Definition("Name(Stock) Engine(KFS2)"));
    XiDbDatabase placeholder = Root().Definitions().At(0)->database;
    ASSERT_TRUE(placeholder.IsSet());
    ASSERT_TRUE(placeholder->IsUnresolved());
    auto receiver = XiMake<XiErrorGroupImp>(0);
    // Of three definitions one is reported: Missing has no database at all and Stock has a real
    // engine, so neither is a placeholder.
    Root().CheckUnresolvedDatabases(receiver);
    ASSERT_EQ(receiver->GetErrorCount(), 1);
    EXPECT_EQ(receiver->GetErrorAt(0)->GetCode(), 106);
    // Searching backwards from position 0 finds a match at the start or not at all, so this asks
    // whether the message begins with the id and the name.
    EXPECT_EQ(std::string(receiver->GetErrorAt(0)->GetMessage().c_str()).rfind("#3156 Shop", 0), 0u);
    // The placeholder takes a real engine; its record follows.
    EXPECT_TRUE(Root().ReplaceDatabase(placeholder.Get(), kXiDbTypeFile)) << "the missing source is made";
    XiDbDatabase replaced = Root().Definitions().At(0)->database;
    ASSERT_TRUE(replaced.IsSet());
    EXPECT_TRUE(replaced->IsKindOf(XiDbKFS2DatabaseImp::StaticTypeId()));
    EXPECT_EQ(Root().Definitions().At(0)->engineType, kXiDbTypeFile);
    EXPECT_EQ(Root().FindDatabase(XiString("shop")), replaced.Get());
    XiString lookupName;
    int32_t engine = -1;
    Root().FindDatabaseDefinition(placeholder.Get(), lookupName, engine);
    EXPECT_EQ(engine, 0) << "no record holds the placeholder any more";
    EXPECT_FALSE(Root().ReplaceDatabase(placeholder.Get(), kXiDbTypeFile));
}

TEST_F(ContextDatabasesTest, TheEngineArgumentReachesTheEngineWhenMadeAndWhenReplaced) {
    RegisterUnresolvedDatabase(kXiDbTypeUnresolved);
    // The project has a schema for Shop and none for Branch, so the schema is still sought by Name
    // and not by the argument.
    Root().AddDatabaseDefinition(*Definition("Name(Shop) Engine(Unresolved) EngineArgument(Branch)"));
    XiDbDatabase placeholder = Root().Definitions().At(0)->database;
    ASSERT_TRUE(placeholder.IsSet());
    // The engine takes the argument as the name the storage goes by.
    EXPECT_STREQ(placeholder->GetName().c_str(), "Branch");
    EXPECT_STREQ(placeholder->GetDefinedName().c_str(), "Shop");
    ASSERT_TRUE(Root().ReplaceDatabase(placeholder.Get(), kXiDbTypeFile));
    XiDbDatabase replaced = Root().Definitions().At(0)->database;
    ASSERT_TRUE(replaced.IsSet());
    EXPECT_STREQ(replaced->GetName().c_str(), "Branch");
    EXPECT_STREQ(replaced->GetDefinedName().c_str(), "Shop");
}

// Replacing a database hands over every row that reads one of its tables,
// whether it waited for a placeholder or not; rows of other databases stay.
TEST_F(ContextDatabasesTest, AReplacedDatabaseHandsEveryRowOverItsTablesToTheNewOne) {
    RegisterUnresolvedDatabase(kXiDbTypeUnresolved);
    Root().AddDatabaseDefinition(*Definition("Name(Shop) Engine(Unresolved)"));
    Root().AddDatabaseDefinition(*Definition("Name(Stock) Engine(KFS2)"));
    Root().AddDatabaseDefinition(*Definition("Name(Store) Engine(KFS2)"));
    // Looks the table up afresh at each call, because a replacement puts another database into the
    // record.
    auto tableOf = [this](int32_t record) {
        XiHandle<XiDbTableImp> table;
        Root().Definitions().At(record)->database->FindTable(table, XiString("Items"));
        return table;
    };
    // These handles keep the old tables alive through the replacements, so a new table cannot turn
    // up at an old one's address and make a comparison below pass by chance.
    const XiHandle<XiDbTableImp> shopItems = tableOf(0), stockItems = tableOf(1), storeItems = tableOf(2);
    ASSERT_TRUE(shopItems.IsSet() && stockItems.IsSet() && storeItems.IsSet());
    auto waiting = XiMake<XiDbAccessRowImp>(XiString("Waiting"), *shopItems);
    auto stock = XiMake<XiDbAccessRowImp>(XiString("Stock"), *stockItems);
    // A copied row reads the same table and has to be moved as well, though it was not made from
    // the table directly.
    auto copied = XiMake<XiDbAccessRowImp>(*stock);
    auto other = XiMake<XiDbAccessRowImp>(XiString("Other"), *storeItems);
    // The row over the placeholder waits and the row over Stock does not, so a replacement that
    // went by the waiting rows alone would leave the latter at the old table.
    ASSERT_TRUE(XiDbAccessRowImp::IsPending(waiting.Get()));
    ASSERT_FALSE(XiDbAccessRowImp::IsPending(stock.Get()));
    const struct {
        const char* name;
        int32_t record;
        std::vector<XiDbAccessRowImp*> moved;
    } replacements[] = {{"a placeholder: the waiting row", 0, {waiting.Get()}},
                        {"a real database: rows that never waited", 1, {stock.Get(), copied.Get()}}};
    for (const auto& replacement : replacements) {
        SCOPED_TRACE(replacement.name);
        // A handle of its own and not a reference into the record, whose handle changes during the
        // replacement.
        const XiDbDatabase old = Root().Definitions().At(replacement.record)->database;
        ASSERT_TRUE(Root().ReplaceDatabase(old.Get(), kXiDbTypeFile));
        const XiHandle<XiDbTableImp> now = tableOf(replacement.record);
        ASSERT_TRUE(now.IsSet());
        for (XiDbAccessRowImp* row : replacement.moved) {
            EXPECT_EQ(row->GetTable(), now.Get()) << row->GetName().c_str();
            EXPECT_FALSE(XiDbAccessRowImp::IsPending(row));
        }
    }
    EXPECT_EQ(other->GetTable(), storeItems.Get()) << "a row of another database stays";
}

// A database made anew from its definition takes its fields' global names
// again, whether it replaces a placeholder or a real database, and as often
// as it is replaced; a name a second field of the table asks for stays the
// first field's each time.
TEST_F(ContextDatabasesTest, AReplacedDatabaseKeepsItsFieldsGlobalNames) {
    RegisterUnresolvedDatabase(kXiDbTypeUnresolved);
    // Written over the text from SetUp before the definition is added. Id and Code both ask for
    // Number; Id comes first and keeps it, and Code is left without a global name.
    project->schemas["Shop"] = "Name(Shop) Table{Name(Items) GlobalName(Goods) "
                               "Field{Name(Id) DataType(LongInt) GlobalName(Number)} "
                               "Field{Name(Code) DataType(LongInt) GlobalName(Number)} "
                               "Field{Name(Qty) DataType(LongInt) GlobalName(Amount)} Key{Part(Id)}}";
    Root().AddDatabaseDefinition(*Definition("Name(Shop) Engine(Unresolved)"));
    // The rounds build on each other, each replacement taking the database that the round before
    // left in record 0. An engine of -1 means that nothing is replaced and the first reading is
    // checked.
    const struct {
        const char* name;
        int32_t engine;
    } rounds[] = {{"the placeholder read from the project", -1},
                  {"the placeholder replaced by a real engine", kXiDbTypeFile},
                  {"the real database replaced again", kXiDbTypeFile},
                  {"and once more", kXiDbTypeFile}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        if (round.engine >= 0) {
            ASSERT_TRUE(Root().ReplaceDatabase(Root().Definitions().At(0)->database.Get(), round.engine));
        }
        XiHandle<XiDbTableImp> items;
        Root().Definitions().At(0)->database->FindTable(items, XiString("Items"));
        ASSERT_TRUE(items.IsSet());
        EXPECT_STREQ(items->GlobalName().Get().c_str(), "Goods");
        ASSERT_EQ(items->GetFieldCount(), 3);
        EXPECT_STREQ(items->FieldAt(0)->GetGlobalName().c_str(), "Number");
        EXPECT_TRUE(items->FieldAt(1)->GetGlobalName().IsEmpty()) << "taken by Id of the same table";
        EXPECT_STREQ(items->FieldAt(2)->GetGlobalName().c_str(), "Amount");
        // Found by its global name, which shows that the name serves for lookup and is not just
        // stored in the field.
        XiDbField found;
        items->FindFieldByAnyName(found, XiString("Amount"));
        EXPECT_EQ(found.Get(), items->FieldAt(2));
    }
}

TEST_F(ContextDatabasesTest, AnInlineTableOffersItsDatabaseOnlyWhenNoDefaultExists) {
    // The code 2078 ties MemTable in the view's schema to MakeMemoryTable, so that reading the
    // text can build the table. The registration does not belong to the view or the window, so the
    // test takes it back at the end with ClearTableTypes.
    RegisterTableType(2078, MakeMemoryTable);
    auto viewSchema = XiMake<XiResCompositePropertyImp>(XiString("View"), -1);
    viewSchema->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    viewSchema->AddProperty(XiResProperty(dbtest::TableSchemaAs("MemTable", 2078)), 0);
    const std::string text =
        "Name(Here) MemTable{Name(Local) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}}";
    auto window = XiMake<XiCvContextImp>();
    window->SetParent(application->GetRootContext());
    auto inline1 = XiDbDatabase(new XiDbDatabaseImp(XiString("Inline")));
    XiDbView view = XiDbViewImp::Create(*dbtest::ReaderOf(text, viewSchema, definitions, errors),
                                        XiResScope(window), inline1.Get());
    ASSERT_NE(view->GetTable(), nullptr);
    XiDbDatabase found;
    window->GetDefaultDatabase(found);
    EXPECT_TRUE(found.SameObject(inline1)) << "the context had no default";
    // A second inline table's database does not displace it.
    auto inline2 = XiDbDatabase(new XiDbDatabaseImp(XiString("Other")));
    view = XiDbViewImp::Create(*dbtest::ReaderOf(text, viewSchema, definitions, errors), XiResScope(window),
                               inline2.Get());
    window->GetDefaultDatabase(found);
    EXPECT_TRUE(found.SameObject(inline1));
    EXPECT_FALSE(inline2->Options().IsWorkDatabase());
    view.Reset();
    window.Reset();
    ClearTableTypes();
}

} // namespace
} // namespace runtimetest
