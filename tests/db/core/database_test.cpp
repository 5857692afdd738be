// Databases from definitions: the registries, table definitions, pending
// foreign-key references, global table names and weak references.

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "core/message_ids.h"
#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"
#include "db/core/range.h"
#include "db/core/unresolved.h"
#include "db_test_support.h"
#include "script/reader/file_stream.h"

namespace {

using dbtest::DbTest;

// A table kind read from its definition, whose storage always closes.
class ReadTable : public XiDbTableImp {
    XI_TYPE_KIND(ReadTable, XiDbTableImp)

public:
    ReadTable(XiResourceImp& reader, XiDbDatabaseImp* database, const XiHandle<XiExprContextImp>& context)
        : XiDbTableImp(database) {
        // Reading starts in the constructor body, when the base part is complete and virtual calls
        // already reach the overrides of this class.
        ReadDefinitionNode(reader, database, context);
    }
    // Hands back an empty handle whatever the arguments are, so these tables serve for checking
    // definitions and not for walking through rows.
    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>&) override {
        out.Reset();
    }
    bool Close() override { return true; }
};

// Has the signature that RegisterTableType expects. The context handle is wrapped again as a
// handle to its expression context base, which is the type the table constructor takes.
void MakeReadTable(XiDbTable& out, XiResourceImp& reader, const XiDbDatabase& database,
                   const XiHandle<XiDbContextImp>& context) {
    out = XiDbTable(new ReadTable(reader, database.Get(), XiHandle<XiExprContextImp>(context.Get())));
}

// A plain database that answers another engine's type code.
class TypedDatabase : public XiDbDatabaseImp {
    XI_TYPE_KIND(TypedDatabase, XiDbDatabaseImp)

public:
    TypedDatabase(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context, int32_t loadMode,
                  int32_t type)
        : XiDbDatabaseImp(XiString("database"), context, loadMode), type_(type) {
        // No handle owns the object while its constructor runs. Reading passes handles to this
        // database around, and without a count of its own the release of the last of them could
        // destroy it half built.
        IncRef();
        ReadDefinitionNode(reader, context, loadMode);
        FinishDefinition(context, XiString());
        DecRef();
    }
    // type_ is set in the initialiser list, before the definition is read, so tables read during
    // construction already meet the foreign type code. The global name test depends on that.
    int32_t GetDatabaseType() const override { return type_; }

private:
    int32_t type_;
};

int32_t g_madeBy = 0; // which of the test creators ran last

void MakeFirst(XiDbDatabase& out, XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
               int32_t loadMode, const XiString& name) {
    g_madeBy = 1;
    MakePlainDatabase(out, reader, context, loadMode, name);
}

// Leaves the result empty on purpose: if this creator were chosen over the first one, both
// g_madeBy and the missing database would show it.
void MakeSecond(XiDbDatabase& out, XiResourceImp&, const XiHandle<XiDbContextImp>&, int32_t,
                const XiString&) {
    g_madeBy = 2;
    out.Reset();
}

class DatabaseTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The sink is a second place for reports beside the receiver of the reader. Tests read the
        // reader's side through Ids and Errors and the sink through SinkIds, and so can tell which
        // way a report went.
        sink = XiMake<XiErrorGroupImp>(0);
        SetErrorSink(sink);
        RegisterPlainDatabase(kXiDbTypePlain);
        RegisterUnresolvedDatabase(kXiDbTypeUnresolved);
        // The one table kind registered here. The MemTable definitions in the tests are read
        // through it, while OtherTable finds no creator and is reported.
        RegisterTableType(2078, MakeReadTable);
    }
    void TearDown() override {
        // The type registries, the two processing hooks and the sink are shared by the whole
        // process, so what SetUp or a test installed is undone here; otherwise the next test would
        // start with it.
        ClearDatabaseTypes();
        ClearTableTypes();
        XiDbTableProcessing::SetIntegrityReader(nullptr);
        XiDbTableImp::SetPostChangeProcessingCreator(nullptr);
        SetErrorSink(XiError());
        // The path is empty unless FileReader ran, and then its temporary file is removed even
        // when the test stopped at a failed assertion.
        if (!path.empty())
            std::remove(path.c_str());
        DbTest::TearDown();
    }

    XiHandle<XiErrorGroupImp> sink; // every report, as the current receiver sees it
    std::string path;               // the definition file of FileReader

    XiDbDatabase Make(const char* text, int32_t code = kXiDbTypePlain, const char* name = "",
                      int32_t loadMode = kXiDbLoadProject) {
        // An empty name leaves the database with the name in its definition. For an unregistered
        // code the handle stays empty, so callers that do not expect that must check it before
        // use.
        XiResource reader = Reader(text, dbtest::DatabaseSchema());
        XiDbDatabase made;
        CreateDatabase(made, code, *reader, context, loadMode, XiString(name));
        return made;
    }
    // The message ids of the errors that reached the sink with the code.
    std::vector<int32_t> SinkIds(int32_t code) const {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < sink->GetErrorCount(); ++i) {
            if (sink->GetErrorAt(i)->GetCode() != code)
                continue;
            std::string text = sink->GetErrorAt(i)->GetMessage().c_str();
            // The id is taken from the message text, as the number right after the first '#': a
            // text with "#2083" gives 2083, since atoi stops at the first character that is no
            // digit. A message without '#' counts as -1, so it still shows up in a comparison.
            size_t at = text.find('#');
            ids.push_back(at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 1));
        }
        return ids;
    }
    // A reader over the text written to a file, so that reports carry lines.
    XiResource FileReader(const std::string& text) {
        // mkstemp fills in the name and creates the file, so the array must be writable. Its
        // descriptor is closed at once, because the text is written through a stream opened by
        // name.
        char pattern[] = "/tmp/dbdefXXXXXX";
        int fd = mkstemp(pattern);
        EXPECT_GE(fd, 0);
        close(fd);
        path = pattern;
        // The temporary ofstream is destroyed at the end of this statement, which flushes and
        // closes the file before the reader below opens it.
        std::ofstream(path, std::ios::binary) << text;
        auto stream = XiMake<XiResFileStreamImp>(XiString(path.c_str()), XiString("/tmp"), XiError(errors),
                                                 XiHandleBase(), XiString());
        auto parser = XiMake<XiResParseImp>(stream, XiError(errors), 0);
        return XiMake<XiResourceImp>(XiResStream(parser), XiResProperty(dbtest::DatabaseSchema()),
                                     definitions, XiError(errors), nullptr, 0, 1, 1);
    }

    static XiDbTableImp* Table(const XiDbDatabase& db, const char* name) {
        // The local handle gives up its reference on return, so the raw pointer is good only while
        // the database keeps the table. It is null when no table has the name.
        XiDbTable table;
        db->FindTable(table, XiString(name));
        return table.Get();
    }
};

const char* kCustomers = "MemTable { Name( Customers )\n"
                         "  Field { Name( Id ) DataType( LongInt ) }\n"
                         "  Key { Part( Id ) } }\n";

TEST_F(DatabaseTest, RegistryGivesEmptyForUnregisteredCodesAndFirstRegistrationWins) {
    for (int32_t code : {3, 4, 8, 42}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(Make("Name( A )", code).IsEmpty());
    }
    EXPECT_TRUE(Ids().empty());

    // Empties the registry filled by SetUp, so that the two creators below compete for code 0 with
    // nothing registered before them.
    ClearDatabaseTypes();
    RegisterDatabaseType(0, MakeFirst);
    RegisterDatabaseType(0, MakeSecond);
    XiDbDatabase made = Make("Name( A )");
    EXPECT_EQ(g_madeBy, 1);
    ASSERT_TRUE(made.IsSet());
    EXPECT_EQ(made->GetName(), "A");
    // Both registrations are counted although they share a code: the second is kept in the
    // registry, but the lookup stops at the first.
    EXPECT_EQ(GetDatabaseTypeCount(), 2);
    EXPECT_TRUE(made->IsKindOf(XiDbDatabaseImp::StaticTypeId()));
    EXPECT_FALSE(made->IsKindOf(XiDbUnresolvedDatabaseImp::TypeId()));
}

TEST_F(DatabaseTest, PlainDatabaseReadsItsPropertiesAndIsRegisteredWithItsContext) {
    // Taking the count first keeps the test independent of databases the context may already hold;
    // the new one is expected at exactly this index.
    int32_t before = context->GetDatabaseCount();
    XiDbDatabase db = Make("Name( Sales ) Version( \"2.1\" ) OpenDebug( TRUE ) CaseSensitive( FALSE )\n"
                           "SystemTables( FALSE )\n",
                           kXiDbTypePlain, "Local");
    ASSERT_TRUE(db.IsSet());
    EXPECT_EQ(context->GetDatabaseCount(), before + 1);
    EXPECT_EQ(context->DatabaseAt(before), db.Get());
    // The name argument wins over the Name property. The property is not lost: it remains as the
    // defined name and as the base for the file name.
    EXPECT_EQ(db->GetName(), "Local");
    EXPECT_EQ(db->GetDefinedName(), "Sales");
    EXPECT_EQ(db->GetFileBaseName(), "Sales");
    EXPECT_EQ(db->GetVersion(), "2.1");
    EXPECT_TRUE(db->Options().GetOpenDebugOption());
    EXPECT_FALSE(db->IsCaseSensitive());
    EXPECT_FALSE(db->Options().GetSystemTableOption());
    EXPECT_FALSE(db->IsOpen());
    EXPECT_EQ(db->GetFileName(), "Database");
    EXPECT_TRUE(Ids().empty());

    // Without a name argument the defined name stays empty.
    XiDbDatabase plain = Make("Name( Sales )");
    EXPECT_EQ(plain->GetName(), "Sales");
    EXPECT_TRUE(plain->GetDefinedName().IsEmpty());
}

TEST_F(DatabaseTest, TableDefinitionsAreAddedUnlessRefused) {
    XiDbDatabase db =
        Make("Name( Shop )\n"
             "MemTable { Name( Notes ) Field { Name( Text ) DataType( VarString ) } }\n" // no key
             "MemTable { Name( Items ) Field { Name( Id ) DataType( LongInt ) } Key { Part( Id ) }\n"
             "  Hidden( TRUE ) Qualifier( \"dbo\" ) ViewText( \"v\" ) }\n"
             "MemTable { Name( ITEMS ) Field { Name( Id ) DataType( LongInt ) } Key { Part( Id ) } }\n"
             "OtherTable { Name( Elsewhere ) }\n"
             "Domain { Name( Money ) }\n");
    ASSERT_TRUE(db.IsSet());
    // Of the three MemTable definitions one survives: Notes has no key, and ITEMS equals Items
    // when case is ignored.
    ASSERT_EQ(db->Tables().GetCount(), 1);
    XiDbTableImp* items = db->Tables().At(0);
    EXPECT_EQ(items->GetName(), "Items");
    EXPECT_TRUE(items->IsHidden());
    EXPECT_EQ(items->SqlText().GetQualifier(), "dbo");
    EXPECT_EQ(items->SqlText().GetViewText(), "v");
    EXPECT_EQ(items->GetDatabase(), db.Get());
    // 2082 for the table without key, 618 for the table kind nobody
    // registered and for the domain that no reader reads; the second
    // "Items" is dropped silently.
    std::vector<dbtest::Reported> reported = Errors();
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[0].id, 2082);
    EXPECT_EQ(reported[0].args, "Notes");
    EXPECT_EQ(reported[1].id, 618);
    EXPECT_EQ(reported[2].id, 618);
}

TEST_F(DatabaseTest, RefusedSchemaObjectsAreReportedOnTheirPropertyAndReadingGoesOn) {
    XiDbDatabase db = Make("MemTable { Name( T )\n"
                           "  Field { Name( A ) DataType( LongInt ) }\n"
                           "  Field { Name( a ) DataType( LongInt ) }\n"
                           "  Key { Part( A ) }\n"
                           "  Key { Part( A ) }\n"
                           "  Field { Name( B ) DataType( LongInt ) } }\n");
    XiDbTableImp* table = Table(db, "T");
    ASSERT_NE(table, nullptr);
    // A and B remain. The second field is refused because "a" equals "A" without regard to case,
    // and B shows that reading went on after the refused key.
    EXPECT_EQ(table->GetFieldCount(), 2);
    EXPECT_EQ(table->GetKeyCount(), 1);
    // The order follows the text: first the repeated field, then the repeated key.
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2042, 2039}));
    EXPECT_EQ(table->GetErrorReceiver()->GetCode(), 0); // cleared after each report
}

// Collects the keys in iteration order as plain pointers, which stay good while the table holds
// the keys. First returns false for a table without foreign keys, and the result is then empty.
std::vector<XiDbForeignKeyImp*> ForeignKeys(const XiDbTableImp& table) {
    std::vector<XiDbForeignKeyImp*> keys;
    XiHandleArrayConstIterator it = table.GetForeignKeyIterator();
    for (bool more = it.First(); more; more = it.Next())
        keys.push_back(it.CurrentAs<XiDbForeignKeyImp>());
    return keys;
}

const char* kOrders = "MemTable { Name( Orders )\n"
                      "  Field { Name( Id ) DataType( LongInt ) }\n"
                      "  Field { Name( Cust ) DataType( LongInt ) }\n"
                      "  Key { Part( Id ) }\n"
                      "  ForeignKey { Name( ToCustomer ) Part( Cust ) Table( Customers ) }\n"
                      "  ForeignKey { Name( ToNowhere ) Part( Cust ) Table( Nowhere ) }\n"
                      "  ForeignKey { Name( ToCase ) Part( Cust ) Table( CUSTOMERS ) } }\n";

TEST_F(DatabaseTest, ForeignKeysBindWhenTheirTableArrivesOrAreReportedAtTheirPlace) {
    // Orders comes before Customers, so all its foreign keys name a table that is not there yet
    // and must wait. The text goes through a file because the reports are checked for their lines.
    XiResource reader = FileReader(std::string(kOrders) + kCustomers);
    XiDbDatabase db;
    CreateDatabase(db, kXiDbTypePlain, *reader, context, kXiDbLoadProject, XiString());
    ASSERT_TRUE(db.IsSet());
    XiDbTableImp* orders = Table(db, "Orders");
    XiDbTableImp* customers = Table(db, "Customers");
    ASSERT_NE(orders, nullptr);
    ASSERT_NE(customers, nullptr);
    // Nothing is left waiting: one reference was bound, and the other two were taken off the list
    // when they were reported.
    EXPECT_EQ(db->PendingReferences().GetCount(), 0);
    // The exact name binds; another case does not (the binding compares
    // with case) and is reported like a table that never comes.
    std::vector<XiDbForeignKeyImp*> keys = ForeignKeys(*orders);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0]->ReferencedTable(), customers);
    EXPECT_EQ(customers->ForeignKeys().GetReferencingCount(), 1);
    EXPECT_EQ(keys[1]->ReferencedTable(), nullptr);
    EXPECT_TRUE(Ids().empty()); // nothing through the reader
    ASSERT_EQ(SinkIds(101), (std::vector<int32_t>{2083, 2083}));
    // Each placed at its foreign key's own line.
    std::string first = sink->GetErrorAt(0)->GetMessage().c_str();
    std::string second = sink->GetErrorAt(1)->GetMessage().c_str();
    // A search with rfind from position 0 can match only at the start, so this checks what the
    // message begins with.
    EXPECT_EQ(first.rfind("Error in line 6 of file", 0), 0u) << first;
    EXPECT_NE(first.find("ToNowhere|Nowhere"), std::string::npos) << first;
    EXPECT_EQ(second.rfind("Error in line 7 of file", 0), 0u) << second;
    EXPECT_NE(second.find("ToCase|CUSTOMERS"), std::string::npos) << second;
}

TEST_F(DatabaseTest, ALateTableThatDoesNotFitTakesTheForeignKeyOutAndSaysSo) {
    // Cust is a VarString while the key of Customers is a LongInt. The mismatch can show only when
    // Customers is read, after the foreign key has already joined Orders.
    XiDbDatabase made =
        Make((std::string("MemTable { Name( Orders )\n"
                          "  Field { Name( Id ) DataType( LongInt ) }\n"
                          "  Field { Name( Cust ) DataType( VarString ) }\n"
                          "  Key { Part( Id ) }\n"
                          "  ForeignKey { Name( ToCustomer ) Part( Cust ) Table( Customers ) } }\n") +
              kCustomers)
                 .c_str());
    XiDbTableImp* orders = Table(made, "Orders");
    XiDbTableImp* customers = Table(made, "Customers");
    ASSERT_NE(orders, nullptr);
    // The key must go from both sides: from the table that defined it and from the references
    // counted at Customers.
    EXPECT_EQ(orders->ForeignKeys().GetCount(), 0);
    EXPECT_EQ(customers->ForeignKeys().GetReferencingCount(), 0);
    // Unlike a table that never arrives, this is reported through the reader, so the id is found
    // here and not by way of the sink.
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2085}));
}

void MakeOdbcLike(XiDbDatabase& out, XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                  int32_t loadMode, const XiString&) {
    out = XiDbDatabase(new TypedDatabase(reader, context, loadMode, kXiDbTypeOdbc));
}

void MakeWatcomLike(XiDbDatabase& out, XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                    int32_t loadMode, const XiString&) {
    out = XiDbDatabase(new TypedDatabase(reader, context, loadMode, kXiDbTypeWatcom));
}

TEST_F(DatabaseTest, GlobalTableNamesAreTakenOnceExceptWhereTheEngineKeepsThemAsTheyAre) {
    RegisterDatabaseType(kXiDbTypeOdbc, MakeOdbcLike);
    RegisterDatabaseType(kXiDbTypeWatcom, MakeWatcomLike);
    // Both tables claim the same global name, so each case turns on what happens to the second
    // claim.
    const char* text = "MemTable { Name( A ) GlobalName( Stock ) Field { Name( Id ) DataType( LongInt ) }\n"
                       "  Key { Part( Id ) } }\n"
                       "MemTable { Name( B ) GlobalName( Stock ) Field { Name( Id ) DataType( LongInt ) }\n"
                       "  Key { Part( Id ) } }\n";
    struct Case {
        const char* name;
        int32_t code;
        int32_t loadMode;
        bool secondKeeps;
    } cases[] = {
        {"plain", kXiDbTypePlain, kXiDbLoadProject, false},
        {"odbc", kXiDbTypeOdbc, kXiDbLoadProject, true},
        {"type 3", kXiDbTypeWatcom, kXiDbLoadProject, true},
        {"schema load", kXiDbTypePlain, kXiDbLoadSchema, true},
        {"conversion load", kXiDbTypePlain, kXiDbLoadConversion, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken names are kept for the whole process, so a name left over from elsewhere would
        // make even the first table lose it.
        XiDbTableGlobalName::ClearAll();
        errors->Clear();
        XiDbDatabase db = Make(text, c.code, "", c.loadMode);
        ASSERT_EQ(db->Tables().GetCount(), 2);
        EXPECT_EQ(db->Tables().At(0)->GlobalName().Get(), "Stock");
        // A refused global name costs the table just that name: B still joins the database, as the
        // count of 2 above shows.
        EXPECT_EQ(db->Tables().At(1)->GlobalName().Get(), c.secondKeeps ? "Stock" : "");
        if (c.secondKeeps) {
            EXPECT_TRUE(Ids().empty());
        } else {
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_EQ(Errors()[0].id, 2128);
            EXPECT_EQ(Errors()[0].args, "Stock|B");
        }
        EXPECT_EQ(db->Options().IsConversionLoad(), c.loadMode == kXiDbLoadConversion);
        db->ReleaseGlobalTableNames();
        // Databases are registered with their context when made, so each round takes its own out
        // again before the next one reads the same tables.
        context->RemoveDatabase(db.Get());
    }
    // Released names can be taken again.
    EXPECT_TRUE(XiDbTableGlobalName::Register(XiString("Stock")));
}

// A field's table-qualified global name is taken only by a field that joins
// its table, and only where table global names are taken at all: a stored
// schema read again for a conversion keeps the names of the project's own
// reading of it.
TEST_F(DatabaseTest, FieldGlobalNamesAreTakenByTheFieldsATableKeepsWhereTableNamesAreTaken) {
    errors->Clear();
    // The third field asks for the name that the refused second Id carried. It can get it only if
    // names are taken after a field has been accepted, so the order of these fields is the test.
    XiDbDatabase shelf = Make("MemTable { Name( A ) GlobalName( Shelf )\n"
                              "  Field { Name( Id ) DataType( LongInt ) GlobalName( First ) }\n"
                              "  Field { Name( Id ) DataType( LongInt ) GlobalName( Second ) }\n"
                              "  Field { Name( Ref ) DataType( LongInt ) GlobalName( Second ) }\n"
                              "  Key { Part( Id ) } }\n");
    ASSERT_EQ(shelf->Tables().GetCount(), 1);
    const XiDbTableImp* table = shelf->Tables().At(0);
    ASSERT_EQ(table->GetFieldCount(), 2) << "the second Id is refused";
    EXPECT_STREQ(table->FieldAt(1)->GetGlobalName().c_str(), "Second") << "the refused field took no name";
    EXPECT_EQ(Ids(), std::vector<int32_t>{kXiMsgDuplicateField});

    const char* text = "MemTable { Name( B ) GlobalName( Bin ) Field { Name( Id ) DataType( LongInt )"
                       " GlobalName( Code ) } Key { Part( Id ) } }\n";
    // Stays alive through the loop below, so that Bin and Code are already taken whenever the same
    // text is read again.
    XiDbDatabase project = Make(text);
    ASSERT_EQ(project->Tables().GetCount(), 1);
    EXPECT_STREQ(project->Tables().At(0)->FieldAt(0)->GetGlobalName().c_str(), "Code");
    struct Case {
        const char* name;
        int32_t loadMode;
        std::vector<int32_t> ids;
    } cases[] = {
        // The table's name is taken, so its fields' names have no table.
        {"project load", kXiDbLoadProject, {kXiMsgGlobalTableName, kXiMsgUnknownProperty}},
        {"schema load", kXiDbLoadSchema, {}},
        {"conversion load", kXiDbLoadConversion, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors->Clear();
        XiDbDatabase again = Make(text, kXiDbTypePlain, "", c.loadMode);
        ASSERT_EQ(again->Tables().GetCount(), 1);
        EXPECT_EQ(Ids(), c.ids);
        // With no reports expected the field carries "Code" although the project's own reading
        // holds it: the two schema loads set the name without claiming it. In the project load the
        // field is left without a global name.
        EXPECT_STREQ(again->Tables().At(0)->FieldAt(0)->GetGlobalName().c_str(), c.ids.empty() ? "Code" : "");
        context->RemoveDatabase(again.Get());
    }
    // The names go back, so that a repeated run finds them free.
    for (const XiDbDatabase& db : {shelf, project})
        for (int32_t f = 0; f < db->Tables().At(0)->GetFieldCount(); ++f)
            db->Tables().At(0)->FieldAt(f)->ReleaseGlobalName();
}

// Post-change processing and integrity checks that remember what made them.
class NotedProcessing : public XiDbPostChangeProcessingImp {
    XI_TYPE_KIND(NotedProcessing, XiDbPostChangeProcessingImp)

public:
    explicit NotedProcessing(XiString step) : step(step) {}
    XiString step;
};

void MakeNotedProcessing(XiHandle<XiDbPostChangeProcessingImp>& out, XiResourceImp& reader,
                         const XiHandle<XiDbTableImp>&, const XiHandle<XiExprContextImp>&) {
    // Each property overwrites the last, so of several steps the final one would be remembered.
    // For Step( Audit ) GetName yields "Audit". Without a composite value the step stays empty,
    // but the processing object is made all the same.
    XiString step;
    if (reader.ExpectComposite())
        while (reader.NextInOrder())
            step = reader.GetName();
    out = XiHandle<XiDbPostChangeProcessingImp>(new NotedProcessing(step));
}

class NotedChecks : public XiDbIntegrityCheckImp {
    XI_TYPE_KIND(NotedChecks, XiDbIntegrityCheckImp)

public:
    // Both checks let every row pass; the tests look at nothing but the number of rules that were
    // read.
    bool BeforeInsert(XiDbTableImp&, const XiDbRowImp&) override { return true; }
    bool BeforeUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp&) override { return true; }
    int32_t rules = 0;
};

bool ReadNotedCheck(XiHandle<XiDbIntegrityCheckImp>& checks, XiResourceImp& reader,
                    const XiHandle<XiDbTableImp>&, const XiHandle<XiExprContextImp>&) {
    // Other keywords are declined before anything is taken from the reader, so the property is
    // still unread for whoever handles it.
    if (reader.GetKeywordId() != 2400)
        return false;
    // The first check makes the object and later ones add to it, so R1 and R2 end as one object
    // with rules equal to 2. The cast below holds because this reader is the one that makes the
    // object in these tests.
    if (checks.IsEmpty())
        checks = XiHandle<XiDbIntegrityCheckImp>(new NotedChecks());
    ++static_cast<NotedChecks*>(checks.Get())->rules;
    // The body is empty because the loop is there to consume the contents of the property; the
    // reader must be past them before the table goes on with its next property.
    if (reader.ExpectComposite())
        while (reader.NextInOrder()) {
        }
    return true;
}

TEST_F(DatabaseTest, PostChangeAndIntegrityPropertiesGoThroughTheirInstalledReaders) {
    // The field After stands last on purpose: a reader that lost its place in AfterChange or Check
    // would miss it, and the field count would drop to 1.
    const char* text = "MemTable { Name( T ) Field { Name( Id ) DataType( LongInt ) } Key { Part( Id ) }\n"
                       "  AfterChange { Step( Audit ) }\n"
                       "  Check { Rule( R1 ) } Check { Rule( R2 ) }\n"
                       "  Field { Name( After ) DataType( LongInt ) } }\n";
    // Nothing installed: 2182 for the post-change property, the checks are
    // not valid; what follows each is read all the same.
    XiDbDatabase bare = Make(text);
    XiDbTableImp* table = Table(bare, "T");
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->Processing().GetPostChangeProcessing().IsEmpty());
    EXPECT_TRUE(table->Processing().GetIntegrityChecks().IsEmpty());
    EXPECT_EQ(table->GetFieldCount(), 2);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2182, 618, 618}));

    errors->Clear();
    // Both hooks are consulted while a definition is read, so they have to be in place before the
    // second Make; the database already read is not affected.
    XiDbTableImp::SetPostChangeProcessingCreator(MakeNotedProcessing);
    XiDbTableProcessing::SetIntegrityReader(ReadNotedCheck);
    context->RemoveDatabase(bare.Get());
    XiDbDatabase db = Make(text);
    table = Table(db, "T");
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(Ids().empty());
    ASSERT_TRUE(table->Processing().GetPostChangeProcessing().IsSet());
    EXPECT_EQ(static_cast<NotedProcessing*>(table->Processing().GetPostChangeProcessing().Get())->step,
              "Audit");
    ASSERT_TRUE(table->Processing().GetIntegrityChecks().IsSet());
    EXPECT_EQ(static_cast<NotedChecks*>(table->Processing().GetIntegrityChecks().Get())->rules, 2);
    EXPECT_EQ(table->GetFieldCount(), 2);
}

// A database context that leaves pending references to be resolved later.
class LateContext : public XiDbContextImp {
    XI_TYPE_KIND(LateContext, XiDbContextImp)

public:
    // This answer is what makes CreateDatabase leave unmatched references pending instead of
    // reporting them at the end of the definition.
    bool UsesQualifiedLookup() const override { return true; }
};

TEST_F(DatabaseTest, AContextThatResolvesLaterKeepsPendingReferencesUntilItFindsTheTables) {
    auto late = XiMake<LateContext>();
    XiResource reader = Reader(kOrders, dbtest::DatabaseSchema());
    XiDbDatabase orders;
    CreateDatabase(orders, kXiDbTypePlain, *reader, late, kXiDbLoadProject, XiString("Sales"));
    ASSERT_TRUE(orders.IsSet());
    // All three wait, even the one with the exact name, since Customers is not defined in this
    // database.
    EXPECT_EQ(orders->PendingReferences().GetCount(), 3);
    EXPECT_TRUE(Ids().empty());

    XiResource second = Reader((std::string("Name( Crm ) ") + kCustomers).c_str(), dbtest::DatabaseSchema());
    XiDbDatabase crm;
    CreateDatabase(crm, kXiDbTypePlain, *second, late, kXiDbLoadProject, XiString());
    ASSERT_EQ(late->GetDatabaseCount(), 2);

    // Lookups through the context ignore case: two of three find the table
    // of the other database; the third stays pending until reported.
    orders->ResolvePendingInContext(late.Get());
    EXPECT_EQ(orders->PendingReferences().GetCount(), 1);
    XiDbTableImp* customers = Table(crm, "Customers");
    EXPECT_EQ(customers->ForeignKeys().GetReferencingCount(), 2);
    orders->ReportPendingReferences();
    EXPECT_EQ(orders->PendingReferences().GetCount(), 0);
    // The reader's receiver stays empty even now: the late report goes through the receiver of the
    // database and reaches the sink from there.
    EXPECT_TRUE(Ids().empty());
    ASSERT_EQ(SinkIds(101), (std::vector<int32_t>{2083}));
    EXPECT_NE(std::string(orders->GetErrorReceiver()->GetMessage().c_str()).find("ToNowhere|Nowhere"),
              std::string::npos);
}

TEST_F(DatabaseTest, WeakReferencesFollowAssignmentAndAreResetWhenTheDatabaseGoes) {
    XiDbDatabase db(new XiDbDatabaseImp(XiString("Gone")));
    XiDbDatabase other(new XiDbDatabaseImp(XiString("Stays")));
    XiDbDatabaseWeakRef first(db.Get());
    XiDbDatabaseWeakRef copy(first);
    XiDbDatabaseWeakRef moved(db.Get());
    moved = other.Get();
    {
        XiDbDatabaseWeakRef scoped(db.Get());
        // Counts first, copy and scoped. The reference named moved began on db too, but its
        // assignment took it off there and put it on other, which is why other shows 1 below.
        EXPECT_EQ(db->GetWeakRefCount(), 3);
    }
    EXPECT_EQ(db->GetWeakRefCount(), 2);
    EXPECT_EQ(other->GetWeakRefCount(), 1);
    // The last owning handle goes, since this database was made directly and joined no context.
    // Destroying it resets the weak references still attached, while moved points elsewhere and
    // keeps its target.
    db.Reset();
    EXPECT_TRUE(first.IsNull());
    EXPECT_TRUE(copy.IsNull());
    EXPECT_EQ(moved.Get(), other.Get());
    first = other.Get(); // a reset reference can be used again
    // The count covers moved and first: a reference that was reset registers with its new target
    // like a fresh one.
    EXPECT_EQ(other->GetWeakRefCount(), 2);
}

// An engine that notes when its own storage is closed.
class NotingEngine : public XiDbDatabaseImp {
    XI_TYPE_KIND(NotingEngine, XiDbDatabaseImp)

public:
    // Takes a pointer to a counter outside the object, because the close of interest happens
    // during destruction and the result is read afterwards. The counter must outlive the engine.
    NotingEngine(int32_t* closes) : XiDbDatabaseImp(XiString("Noting")), closes_(closes) {}
    // Closing from this destructor lets the override below run. From the base destructor the
    // virtual call would reach the base version, and the counter would stay at 0.
    ~NotingEngine() override { CloseOnDestroy(); }
    bool CloseStorage() override {
        ++*closes_;
        return XiDbDatabaseImp::CloseStorage();
    }

private:
    int32_t* closes_;
};

TEST_F(DatabaseTest, AnEngineClosesItsOwnStorageWhenDestroyedWhileOpen) {
    int32_t closes = 0;
    {
        XiDbDatabase db(new NotingEngine(&closes));
        // OpenStorage is inherited here and accepts the path, though the test creates no such
        // file.
        ASSERT_TRUE(db->Open(XiString("shop.db"), XiString(), XiString(), XiString()));
    }
    // Read after the scope has ended, as the handle's release is what triggers the close. Exactly
    // 1 also shows that the storage was not closed twice on the way down.
    EXPECT_EQ(closes, 1);
    { XiDbDatabase db(new NotingEngine(&closes)); }
    EXPECT_EQ(closes, 1); // a closed one has nothing to close
}

} // namespace
