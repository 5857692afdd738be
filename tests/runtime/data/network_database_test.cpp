// The server-held database and its tables over a scripted server session:
// the requests each operation sends, and what it makes of the replies.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/date_time.h"
#include "db/core/client.h"
#include "db/core/database_registry.h"
#include "db/core/foreign_key.h"
#include "db/core/key.h"
#include "db/core/row.h"
#include "runtime/data/network_database.h"
#include "runtime/data/network_table.h"
#include "tests/runtime/data/server_test_support.h"

namespace {

using servertest::Reply;

// Counts callbacks and ignores their arguments, so a test can tell when a change is announced. A
// count that stays at 0 inside a transaction shows that the announcement is still being held back.
class Listener : public XiDbClientImp {
public:
    void OnInsert(XiDbTableImp&, const XiDbRowImp&) override { ++inserts; }
    void OnRefresh(XiDbTableImp&, bool) override { ++refreshes; }
    int inserts = 0;
    int refreshes = 0;
};

// Each test queues the replies first, then calls an operation, then compares server->sent with the
// exact text of the requests. In that text a composite shows as its tag with its children in
// braces, so a change in the order of properties fails a test just as a changed value does.
class NetworkDatabaseTest : public servertest::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        database = XiMake<XiCvNetworkDatabaseImp>(XiString("Shop"), XiHandle<XiDbContextImp>(&Root()));
        errors = XiMake<XiErrorGroupImp>(0);
        database->SetErrorReceiver(XiError(errors));
    }
    // Tables go before the database because Items() builds them on the raw pointer database.Get().
    // Several tests also call TearDown and SetUp inside a loop to get a fresh database for each
    // case, so this must leave the fixture ready to be set up again.
    void TearDown() override {
        tables.clear();
        // This is the handle's own Reset, which drops the reference. The database's Reset, called
        // with an arrow in the status test, is a different operation that sends a 4556 request.
        database.Reset();
        ServerTest::TearDown();
    }
    bool OpenDatabase() {
        Answer(Reply().Tag(kXiMsgDbOpenReply));
        const bool opened = database->Open(XiString("shop.db"), XiString("ann"), XiString("pw"), XiString());
        // Dropping the open request lets tests index the list from their own first request: after
        // this call, sent[0] is whatever the test itself caused.
        server->sent.clear();
        return opened;
    }
    // A table Items(Id LongInt, Name VarString, Price Numeric) keyed by Id.
    XiCvNetworkTableImp& Items(bool sequential = false) {
        auto table = XiMake<XiCvNetworkTableImp>(XiString("Items"), database.Get());
        const int32_t types[] = {kXiTypeLongInt, kXiTypeVarString, kXiTypeNumeric};
        const char* names[] = {"Id", "Name", "Price"};
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(table->AddField(
                XiMake<XiDbFieldImp>(XiString(names[i]), XiValueType(XiMake<XiDbDomainImp>(types[i]))),
                true));
        auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
        // With sequential true, an insert takes the record number out of the server's reply; with
        // false the number is ignored. Two insert tests rely on this difference.
        key->SetSequential(sequential);
        // The key refers to the table's own field object, so the fields must have been added
        // before this line. Position 0 is Id.
        key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
        EXPECT_TRUE(table->AddKey(key));
        EXPECT_TRUE(database->AddTable(table));
        // A new group is made on each call, so tableErrors belongs to the table made last. Tables
        // report here, while the database reports to errors, and some failures show up in both.
        tableErrors = XiMake<XiErrorGroupImp>(0);
        table->SetErrorReceiver(XiError(tableErrors));
        // The method returns a plain reference, and this handle, held until TearDown, guarantees
        // that the reference stays good for the whole test.
        tables.push_back(table);
        return *table;
    }
    // Writes through a handle to the column's own value, so the row itself changes although the
    // XiValue built here is a temporary. The column keeps its type and the assigned value is
    // fitted to it.
    static void Set(XiDbRowImp& row, int32_t column, const XiValue& value) {
        XiValue(row.ColumnAt(column)->GetValue()).AssignValue(value);
    }
    // Joins the newest error's code and text, as in "210:disk full". An empty result means the
    // group holds no error at all, so comparing with "" asserts that nothing was reported.
    std::string LastError(const XiHandle<XiErrorGroupImp>& group) const {
        if (group->GetErrorCount() == 0)
            return "";
        const XiErrorImp* error = group->GetErrorAt(group->GetErrorCount() - 1);
        return std::to_string(error->GetCode()) + ":" + error->GetMessage().c_str();
    }

    XiHandle<XiCvNetworkDatabaseImp> database;
    XiHandle<XiErrorGroupImp> errors;
    XiHandle<XiErrorGroupImp> tableErrors;
    std::vector<XiHandle<XiCvNetworkTableImp>> tables;
};

TEST_F(NetworkDatabaseTest, OpenSendsItsPropertiesInOrderAndReadsTheReply) {
    database->SetServerNotification(true);
    // The two engine flags get opposite values on purpose: flag 1 must end up in IsCaseSensitive
    // and flag 2 in GetEngineSwitch, so reading them the wrong way round would fail the checks
    // below.
    Answer(Reply()
               .Tag(kXiMsgDbOpenReply)
               .Bool(kXiSrvEngineFlag2, false)
               .Bool(kXiSrvServerFeature, true)
               .Bool(kXiSrvEngineFlag1, true));
    ASSERT_TRUE(database->Open(XiString("shop.db"), XiString("ann"), XiString("pw"), XiString("main")));
    ASSERT_EQ(server->sent.size(), 1u);
    EXPECT_EQ(server->sent[0], "4504{4005=Shop 4007=shop.db 4507=ann 4508=pw 4591=main 4574=TRUE}");
    EXPECT_TRUE(database->IsOpen());
    EXPECT_TRUE(database->HasServerFeature());
    EXPECT_TRUE(database->IsCaseSensitive());
    EXPECT_FALSE(database->GetEngineSwitch());
    EXPECT_STREQ(database->GetLocation().c_str(), "shop.db");

    // Open again: nothing is sent.
    EXPECT_TRUE(database->Open(XiString("other"), XiString(), XiString(), XiString()));
    // The second Open returns true for another location without a request, so true means that the
    // database is open, not that the given location was opened. Create differs: on an open
    // database it fails with 206.
    EXPECT_EQ(server->sent.size(), 1u);
    // Create on an open database.
    EXPECT_FALSE(database->Create(XiString("x"), XiString(), XiString(), XiString()));
    EXPECT_EQ(server->sent.size(), 1u);
    EXPECT_EQ(errors->GetErrorAt(errors->GetErrorCount() - 1)->GetCode(), 206);
}

TEST_F(NetworkDatabaseTest, OpenRepliesDecideTheOpenFlagAndTheFeature) {
    struct Case {
        const char* name;
        XiResNode reply;
        bool empty;
        bool opened;
        bool feature;
        std::string error;
    };
    // Only a server error or an empty reply keeps the database closed; a reply with no properties
    // still opens it. The feature needs two things: the open-reply tag as first property, and a
    // true value. A Short of 1 counts as true but a Short of 2 does not, so this is no plain
    // non-zero test. An empty reply fails without leaving an error, unlike the server error, which
    // leaves code 210.
    std::vector<Case> cases = {
        {"feature set by 1", Reply().Tag(kXiMsgDbOpenReply).Short(kXiSrvServerFeature, 1).Node(), false, true,
         true, ""},
        {"feature not set by 2", Reply().Tag(kXiMsgDbOpenReply).Short(kXiSrvServerFeature, 2).Node(), false,
         true, false, ""},
        {"reply without properties", Reply().Node(), false, true, false, ""},
        {"another first property", Reply().Tag(kXiMsgReplyOk).Bool(kXiSrvServerFeature, true).Node(), false,
         true, false, ""},
        {"server error", Reply().Text(kXiMsgServerError, "no such database").Node(), false, false, false,
         "210:no such database"},
        {"empty reply", Reply().Node(), true, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a closed database, because Open on an open one returns true without
        // sending anything and would never look at the case's reply.
        TearDown();
        SetUp();
        if (c.empty)
            AnswerEmpty();
        else
            server->replies.push_back(c.reply);
        EXPECT_EQ(database->Open(XiString("shop.db"), XiString(), XiString(), XiString()), c.opened);
        EXPECT_EQ(database->IsOpen(), c.opened);
        EXPECT_EQ(database->HasServerFeature(), c.feature);
        EXPECT_EQ(LastError(errors), c.error);
    }
}

TEST_F(NetworkDatabaseTest, RefusedOpensSendNothing) {
    struct Case {
        const char* name;
        const char* databaseName;
        const char* location;
        bool session;
        int32_t code;
    };
    const Case cases[] = {
        {"empty location", "Shop", "", true, 206},
        {"empty database name", "", "shop.db", true, 206},
        {"no session", "Shop", "shop.db", false, 210},
    };
    // One database serves all the cases, since none of them opens it. Errors therefore pile up
    // from case to case, and only the newest one is compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->session = c.session;
        database->SetName(XiString(c.databaseName));
        EXPECT_FALSE(database->Open(XiString(c.location), XiString(), XiString(), XiString()));
        EXPECT_FALSE(database->Create(XiString(c.location), XiString(), XiString(), XiString()));
        EXPECT_TRUE(server->sent.empty());
        ASSERT_GT(errors->GetErrorCount(), 0);
        EXPECT_EQ(errors->GetErrorAt(errors->GetErrorCount() - 1)->GetCode(), c.code);
    }
}

TEST_F(NetworkDatabaseTest, APasswordTravelsOnlyOverAnEncryptedSession) {
    server->encrypted = false;
    // The empty reply makes this first Create fail, which keeps the database closed. Otherwise the
    // second Create below would be refused with 206 before it sent anything.
    AnswerEmpty();
    EXPECT_FALSE(database->Create(XiString("shop.db"), XiString("ann"), XiString("secret"), XiString()));
    ASSERT_EQ(server->sent.size(), 1u);
    // Without encryption the password property is still sent, but empty. The request keeps its
    // shape, and the caller gets no separate error about the dropped password.
    EXPECT_EQ(server->sent[0], "4557{4005=Shop 4007=shop.db 4507=ann 4508= 4591=}");
    server->encrypted = true;
    Answer(Reply().Tag(kXiMsgDbOpenReply));
    EXPECT_TRUE(database->Create(XiString("shop.db"), XiString("ann"), XiString("secret"), XiString()));
    EXPECT_EQ(server->sent[1], "4557{4005=Shop 4007=shop.db 4507=ann 4508=secret 4591=}");
}

TEST_F(NetworkDatabaseTest, StatusRequestsAndTheirEffects) {
    ASSERT_TRUE(OpenDatabase());
    database->SetChanged(true);
    // A bare reply with no properties counts as success for these status requests. Failure comes
    // from an error text or from an empty reply.
    Answer(Reply());
    EXPECT_TRUE(database->Save());
    EXPECT_FALSE(database->IsChanged());
    // The application's save (no new name) is the server's save, not a
    // save under some local file name.
    Answer(Reply());
    EXPECT_TRUE(server->SaveDatabase(XiDbDatabase(database.Get()), XiString()));
    database->SetChanged(true);
    Answer(Reply().Text(kXiMsgServerError, "disk full"));
    // A refused SaveAs must leave both the changed flag and the location as they were. Only the
    // accepted one below clears the flag and moves the location from shop.db to copy.db.
    EXPECT_FALSE(database->SaveAs(XiString("copy.db")));
    EXPECT_TRUE(database->IsChanged());
    EXPECT_EQ(LastError(errors), "210:disk full");
    EXPECT_STREQ(database->GetLocation().c_str(), "shop.db");
    Answer(Reply());
    EXPECT_TRUE(database->SaveAs(XiString("copy.db")));
    EXPECT_FALSE(database->IsChanged());
    EXPECT_STREQ(database->GetLocation().c_str(), "copy.db");
    Answer(Reply());
    EXPECT_TRUE(database->ExecuteStatement(XiString("PACK")));
    database->SetChanged(true);
    Answer(Reply());
    EXPECT_TRUE(database->Reset());
    EXPECT_FALSE(database->IsChanged());
    AnswerEmpty();
    // An empty reply to Close is a failure, and the database stays open so that the caller can try
    // again. That is why 4509 appears twice in the expected list although Close is called three
    // times.
    EXPECT_FALSE(database->Close(false));
    EXPECT_TRUE(database->IsOpen());
    Answer(Reply());
    EXPECT_TRUE(database->Close(false));
    EXPECT_FALSE(database->IsOpen());
    EXPECT_TRUE(database->Close(false)); // closed: nothing sent
    const std::vector<std::string> expected = {
        "4554{4005=Shop}",
        "4554{4005=Shop}",
        "4555{4005=Shop 4002=copy.db}",
        "4555{4005=Shop 4002=copy.db}",
        "4543{4005=Shop 4544=PACK}",
        "4556{4005=Shop}",
        "4509{4005=Shop}",
        "4509{4005=Shop}",
    };
    EXPECT_EQ(server->sent, expected);
}

TEST_F(NetworkDatabaseTest, OnlyTheOutermostLevelsTalkToTheServer) {
    struct Case {
        const char* name;
        std::string steps; // B begin, L begin with logging, E end, A abort
        bool internal;
        std::vector<std::string> sent;
    };
    // For "BBEE" the first B sends 4534, the second B and the first E only change the level count,
    // and the last E sends 4535. Aborts do not follow this pattern: "BBAA" sends 4536 for each A.
    // Under an internal transaction begins and ends send nothing, but an abort still does.
    const std::vector<Case> cases = {
        {"nested begin and end", "BBEE", false, {"4534{4005=Shop 4571=FALSE}", "4535{4005=Shop 4572=TRUE}"}},
        {"begin and abort", "BA", false, {"4534{4005=Shop 4571=FALSE}", "4536{4005=Shop}"}},
        {"every abort is sent",
         "BBAA",
         false,
         {"4534{4005=Shop 4571=FALSE}", "4536{4005=Shop}", "4536{4005=Shop}"}},
        {"logging asked at the start",
         "LE",
         false,
         {"4534{4005=Shop 4571=TRUE}", "4535{4005=Shop 4572=TRUE}"}},
        {"internal levels only count", "BBEE", true, {}},
        {"internal aborts still go", "BA", true, {"4536{4005=Shop}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_TRUE(OpenDatabase());
        if (c.internal)
            database->BeginInternalTransaction();
        int32_t depth = 0;
        for (char step : c.steps) {
            // A reply is queued for every step, including those that send nothing. The replies are
            // all alike, so it does not matter which step uses which.
            Answer(Reply());
            if (step == 'B' || step == 'L')
                EXPECT_TRUE(database->BeginTransaction(step == 'L'));
            else if (step == 'E')
                EXPECT_TRUE(database->EndTransaction(true));
            else
                EXPECT_TRUE(database->AbortTransaction());
            depth += (step == 'B' || step == 'L') ? 1 : -1;
            // InTransaction(false) leaves internal levels out. In the internal "BBEE" case it must
            // be false after the last E, although the internal transaction begun above was never
            // ended.
            EXPECT_EQ(database->InTransaction(false), depth > 0);
        }
        EXPECT_EQ(server->sent, c.sent);
        // With every level closed, both calls must report failure rather than take the count below
        // zero.
        EXPECT_FALSE(database->EndTransaction(true));
        EXPECT_FALSE(database->AbortTransaction());
    }
}

TEST_F(NetworkDatabaseTest, TransactionRefusals) {
    // Closed database.
    EXPECT_FALSE(database->BeginTransaction(false));
    EXPECT_EQ(errors->GetErrorAt(errors->GetErrorCount() - 1)->GetCode(), 210);
    EXPECT_TRUE(server->sent.empty());
    ASSERT_TRUE(OpenDatabase());
    // A refused begin opens no level.
    Answer(Reply().Text(kXiMsgServerError, "busy"));
    // When the server refuses the begin, the level count stays at zero, so the caller must not
    // pair this call with an end. The refusal further down, over logging, behaves differently.
    EXPECT_FALSE(database->BeginTransaction(false));
    EXPECT_EQ(LastError(errors), "210:busy");
    EXPECT_FALSE(database->InTransaction(false));
    // Logging asked inside a level that does not log: refused, level kept.
    Answer(Reply());
    EXPECT_TRUE(database->BeginTransaction(false));
    EXPECT_FALSE(database->BeginTransaction(true));
    EXPECT_EQ(errors->GetErrorAt(errors->GetErrorCount() - 1)->GetCode(), 210);
    // The begin refused over logging still counted as a level, so it needs its own end. The count
    // goes 1, 2 with the refused begin, 1 here, and 0 at the next end, which is the outermost and
    // the one that talks to the server.
    EXPECT_TRUE(database->EndTransaction(false)); // the inner level: nothing sent
    // A failed outermost end still closes the level.
    Answer(Reply().Text(kXiMsgServerError, "conflict"));
    EXPECT_FALSE(database->EndTransaction(false));
    EXPECT_FALSE(database->InTransaction(false));
}

TEST_F(NetworkDatabaseTest, CreatedFromTheRegistryUnderCodeFive) {
    RegisterNetworkDatabase();
    XiHandle<XiResCompositePropertyImp> schema = XiMake<XiResCompositePropertyImp>();
    // The reader needs a schema that knows each property in the text. The definition holds only a
    // Name, so one entry is enough.
    schema->AddProperty(dbtest::Simple("Name", 2011, kXiKindName), 0);
    XiDbDatabase made;
    CreateDatabase(made, kXiDbTypeNetwork,
                   *dbtest::ReaderOf("Name(Remote)", schema, XiMake<XiResVariableContextImp>(), errors),
                   XiHandle<XiDbContextImp>(&Root()), kXiDbLoadProject, XiString("Local"));
    // The registry outlives this test, so the registration is taken back once the database has
    // been made. The made object does not need it any more.
    ClearDatabaseTypes();
    ASSERT_TRUE(made.IsSet());
    EXPECT_TRUE(made->IsKindOf(XiCvNetworkDatabaseImp::StaticTypeId()));
    // The name passed by the caller wins over the one in the definition, which is kept apart as
    // the defined name. The sequence table name is not in the definition either, so the value
    // below is a default.
    EXPECT_STREQ(made->GetName().c_str(), "Local");
    EXPECT_STREQ(made->GetDefinedName().c_str(), "Remote");
    EXPECT_STREQ(made->GetSequenceTableName().c_str(), "QuorvantelSequence");
    EXPECT_FALSE(made->HasServerFeature());
}

// --- Tables ------------------------------------------------------------------------

TEST_F(NetworkDatabaseTest, InsertsNameColumnsOnlyWhenTheRowDiffersFromTheTable) {
    XiCvNetworkTableImp& table = Items();
    ASSERT_TRUE(OpenDatabase());
    XiDbRowImp full(table);
    Set(full, 0, XiValue(int32_t(7)));
    Set(full, 1, XiValue(XiString("pen")));
    Answer(Reply().Long(4001, 99));
    EXPECT_TRUE(table.InsertPhysical(full, false));
    // This row starts without columns and gets only Id and Name. It no longer matches the table's
    // three columns, so the request has to name the ones it carries.
    XiDbRowImp partial;
    ASSERT_TRUE(partial.AddColumnLike(*full.ColumnAt(0), false, false));
    ASSERT_TRUE(partial.AddColumnLike(*full.ColumnAt(1), false, false));
    Set(partial, 0, XiValue(int32_t(7)));
    Set(partial, 1, XiValue(XiString("pen")));
    Answer(Reply());
    EXPECT_TRUE(table.InsertPhysical(partial, true));
    // The full row sends three values and no names; Price was never set and travels as 0.000000.
    // The partial row sends a 4515 for each column ahead of the other properties. The 4578 in the
    // second request comes from passing true as the second argument.
    const std::vector<std::string> expected = {
        "4537{4005=Shop 4511=Items 4531{4532=7 4532=pen 4532=0.000000}}",
        "4537{4515=Id 4515=Name 4005=Shop 4578 4511=Items 4531{4532=7 4532=pen}}",
    };
    EXPECT_EQ(server->sent, expected);
    // The key is not Sequential: the reply's number is not taken.
    EXPECT_EQ(full.ColumnAt(0)->GetValue().AsLongInt(), 7);
}

TEST_F(NetworkDatabaseTest, ASequentialKeyTakesTheServersNumber) {
    XiCvNetworkTableImp& table = Items(true);
    ASSERT_TRUE(OpenDatabase());
    XiDbRowImp row(table);
    Answer(Reply().Long(4001, 41));
    EXPECT_TRUE(table.InsertPhysical(row, false));
    // The row's Id was never set before the insert. The 41 comes from property 4001 of the reply
    // and is written back into the caller's row.
    EXPECT_EQ(row.ColumnAt(0)->GetValue().AsLongInt(), 41);
    Set(row, 0, XiValue(int32_t(5)));
    Answer(Reply().Text(kXiMsgServerError, "duplicate"));
    EXPECT_FALSE(table.InsertPhysical(row, false));
    // A failed insert must not touch the key: the 5 set before the call is still there. Server
    // errors on a table carry code 209, while those on the database carry 210.
    EXPECT_EQ(row.ColumnAt(0)->GetValue().AsLongInt(), 5);
    EXPECT_EQ(LastError(tableErrors), "209:duplicate");
    AnswerEmpty();
    EXPECT_FALSE(table.InsertPhysical(row, false));
}

TEST_F(NetworkDatabaseTest, UpdatesSendOnlyTheChangedColumns) {
    XiCvNetworkTableImp& table = Items();
    // The database is not opened in this test. UpdatePhysical and DeletePhysical send their
    // requests all the same, whereas InsertPhysical on a closed database is refused with an error.
    XiDbRowImp before(table), after(table);
    Set(before, 0, XiValue(int32_t(1)));
    Set(after, 0, XiValue(int32_t(1)));
    Set(before, 1, XiValue(XiString("pen")));
    Set(after, 1, XiValue(XiString("ink")));
    // Price stays null on both sides: unchanged.
    Answer(Reply());
    EXPECT_TRUE(table.UpdatePhysical(before, after));
    Answer(Reply().Text(kXiMsgServerError, "gone"));
    EXPECT_FALSE(table.UpdatePhysical(before, before));
    EXPECT_EQ(LastError(tableErrors), "209:gone");
    Answer(Reply());
    EXPECT_TRUE(table.DeletePhysical(before));
    // An update sends the whole old row under 4540 and then, under 4531, one 4514 for each changed
    // column with its position and new value. Only Name differs, so the single entry is position 1
    // with "ink". Comparing a row with itself leaves 4531 empty, yet the request is still sent.
    const std::vector<std::string> expected = {
        "4539{4005=Shop 4511=Items 4540{4532=1 4532=pen 4532=0.000000} 4531{4514{4542=1 4532=ink}}}",
        "4539{4005=Shop 4511=Items 4540{4532=1 4532=pen 4532=0.000000} 4531{}}",
        "4538{4005=Shop 4511=Items 4531{4532=1 4532=pen 4532=0.000000}}",
    };
    EXPECT_EQ(server->sent, expected);
}

TEST_F(NetworkDatabaseTest, AClosedDatabaseRefusesTableOperationsWithoutRequests) {
    XiCvNetworkTableImp& table = Items();
    XiDbRowImp row(table);
    EXPECT_EQ(table.GetRecordCount(), -1);
    EXPECT_FALSE(table.InsertPhysical(row, false));
    EXPECT_FALSE(table.DeleteAll());
    XiDbIndex index;
    table.GetIndex(index, 0);
    EXPECT_FALSE(table.ReadRecord(index, row, row, true));
    EXPECT_TRUE(server->sent.empty());
    // The count, the insert, the clearing and the read each report once; GetIndex reports nothing.
    // Every refusal goes to the table's receiver and to the database's, hence four in both groups.
    EXPECT_EQ(tableErrors->GetErrorCount(), 4);
    EXPECT_EQ(tableErrors->GetErrorAt(0)->GetCode(), 210);
    EXPECT_EQ(errors->GetErrorCount(), 4);
    ASSERT_TRUE(OpenDatabase());
    // On the open database the record count is still -1, but now without a new error. A result of
    // -1 alone therefore does not mean that something failed.
    EXPECT_EQ(table.GetRecordCount(), -1);
    EXPECT_EQ(tableErrors->GetErrorCount(), 4);
}

TEST_F(NetworkDatabaseTest, ClearingTellsTheListenersAndMarksTheDatabaseChanged) {
    XiCvNetworkTableImp& table = Items();
    ASSERT_TRUE(OpenDatabase());
    Answer(Reply().Tag(kXiMsgReplyOk));
    EXPECT_TRUE(table.DeleteAll());
    EXPECT_TRUE(database->IsChanged());
    // Clearing the flag here lets the check at the end prove that neither of the two failed
    // clearings marks the database as changed.
    database->SetChanged(false);
    Answer(Reply().Text(kXiMsgServerError, "locked"));
    EXPECT_FALSE(table.DeleteAll());
    EXPECT_EQ(LastError(tableErrors), "209:locked");
    // A reply can refuse without an error text: DeleteAll accepts the OK tag, and an end-of-data
    // tag makes it return false.
    Answer(Reply().Tag(kXiMsgEndOfData));
    EXPECT_FALSE(table.DeleteAll());
    EXPECT_FALSE(database->IsChanged());
    EXPECT_EQ(server->sent[0], "4579{4005=Shop 4511=Items}");
}

TEST_F(NetworkDatabaseTest, ReadsByKeyFillTheResultRow) {
    XiCvNetworkTableImp& table = Items();
    ASSERT_TRUE(OpenDatabase());
    XiDbIndex index;
    table.GetIndex(index, 0);
    // The same row is both search key and result. Only its key column goes out, as 4531{4532=3},
    // and the reply then fills the columns in order: 3, "cup" and 4.0. The fourth value, 9, has no
    // column left.
    XiDbRowImp key(table);
    Set(key, 0, XiValue(int32_t(3)));
    // The values follow the composite; a surplus value is ignored.
    Answer(Reply()
               .Tag(kXiSrvValues)
               .Value(kXiSrvValue, XiValue(int32_t(3)))
               .Value(kXiSrvValue, XiValue(XiString("cup")))
               .Value(kXiSrvValue, XiValue(4.0))
               .Value(kXiSrvValue, XiValue(int32_t(9))));
    ASSERT_TRUE(table.ReadRecord(index, key, key, false));
    EXPECT_EQ(server->sent[0], "4541{4005=Shop 4511=Items 4542=Primary 4531{4532=3}}");
    EXPECT_STREQ(key.ColumnAt(1)->GetValue().AsString().c_str(), "cup");
    EXPECT_DOUBLE_EQ(key.ColumnAt(2)->GetValue().AsDouble(), 4.0);

    // A missing record: silent without notify, reported with it.
    Answer(Reply().Text(kXiMsgServerError, "not found"));
    EXPECT_FALSE(table.ReadRecord(index, key, key, false));
    // No error is expected yet, so any entry is a failure. The loop prints each one, which tells
    // more than a bare count would.
    for (int32_t i = 0; i < tableErrors->GetErrorCount(); ++i)
        ADD_FAILURE() << tableErrors->GetErrorAt(i)->GetCode() << " "
                      << tableErrors->GetErrorAt(i)->GetMessage().c_str();
    Answer(Reply().Text(kXiMsgServerError, "not found"));
    EXPECT_FALSE(table.ReadRecord(index, key, key, true));
    EXPECT_EQ(LastError(tableErrors), "209:not found");
    // A reply without properties leaves the row as it was.
    Answer(Reply());
    EXPECT_TRUE(table.ReadRecord(index, key, key, false));
    EXPECT_STREQ(key.ColumnAt(1)->GetValue().AsString().c_str(), "cup");
    AnswerEmpty();
    EXPECT_FALSE(table.ReadRecord(index, key, key, false));
}

TEST_F(NetworkDatabaseTest, ListenersRegisterWithTheServerOnlyWhenAsked) {
    XiCvNetworkTableImp& table = Items();
    XiDbRowImp row(table);
    auto client = XiMake<Listener>();
    table.AddClient(XiDbClient(client), XiDbRow(), XiExpr(), 31);
    table.RemoveClient(client.Get());
    EXPECT_TRUE(server->sent.empty());
    database->SetServerNotification(true);
    table.AddClient(XiDbClient(client), XiDbRow(), XiExpr(), 31);
    table.RemoveClient(client.Get());
    // Without a session AddClient sends nothing even though notification is on, but AddRowClient
    // still sends. The third expected request is therefore the row client's, and the last
    // AddClient adds none.
    server->session = false;
    table.AddRowClient(XiDbClient(client), row); // sent whether or not a session exists
    table.AddClient(XiDbClient(client), XiDbRow(), XiExpr(), 31);
    const std::vector<std::string> expected = {
        "4567{4005=Shop 4511=Items}",
        "4568{4005=Shop 4511=Items}",
        "4567{4005=Shop 4511=Items}",
    };
    EXPECT_EQ(server->sent, expected);
    table.RemoveClient(client.Get());
}

TEST_F(NetworkDatabaseTest, ValuesTravelByTheirType) {
    struct Case {
        const char* name;
        XiValue value;
        std::string sent;
    };
    // The -1 parts mark the time as absent, which gives the eight digits 20240309. A full value
    // adds two digits each for hour, minute and second and three for milliseconds, so 14, 5, 6, 7
    // becomes 140506007. A null date sends empty text although its parts are filled in.
    XiValue nullDate(XiHandle<XiDateTimeImp>(new XiDateTimeImp(2024, 3, 9, -1, -1, -1, -1)));
    nullDate->SetNull(true);
    XiValue binary = XiNewValueOfCode(kXiTypeBinary);
    binary->SetBlob(XiMake<XiBlobImp>(3, "abc"));
    XiValue numeric = XiNewValueOfCode(kXiTypeNumeric);
    // Assigning into a value that is already Numeric keeps it Numeric, so the case really tests
    // the change to a double on sending.
    XiValue(numeric).AssignValue(XiValue(int32_t(12)));
    const std::vector<Case> cases = {
        {"date", XiValue(XiHandle<XiDateTimeImp>(new XiDateTimeImp(2024, 3, 9, -1, -1, -1, -1))),
         "1=20240309"},
        {"date and time", XiValue(XiHandle<XiDateTimeImp>(new XiDateTimeImp(2024, 3, 9, 14, 5, 6, 7))),
         "1=20240309140506007"},
        {"time", XiValue(XiHandle<XiDateTimeImp>(new XiDateTimeImp(0, 0, 0, 9, 5, 6, 7))), "1=090506007"},
        {"null date", nullDate, "1="},
        {"numeric as a double", numeric, "1=12.000000"},
        {"binary bytes", binary, "1#3"},
        {"text", XiValue(XiString("a b")), "1=a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvServerRequest request;
        request.AddValue(1, c.value);
        EXPECT_EQ(servertest::RenderChildren(request.Root().Get()), c.sent);
    }
    XiCvServerRequest request;
    request.AddValue(1, numeric);
    XiValue evaluated;
    // The rendered text "12.000000" does not prove the type, so the stored expression is evaluated
    // and its type code checked as well.
    request.Root()->ChildAt(0)->GetExpression()->Evaluate(evaluated,
                                                          XiExprContext(XiMake<XiResVariableContextImp>()));
    EXPECT_EQ(evaluated->GetTypeCode(), kXiTypeDouble);
}

TEST_F(NetworkDatabaseTest, ADefinitionsTablesBecomeNetworkTables) {
    XiDbDatabase made(new XiCvNetworkDatabaseImp(
        *dbtest::ReaderOf("Name(Remote) Table{Name(Items) Field{Name(Id) DataType(LongInt)} Key{Part(Id) "
                          "Sequential(True)}}",
                          dbtest::DatabaseSchema(), XiMake<XiResVariableContextImp>(), errors),
        XiHandle<XiDbContextImp>(&Root()), XiString()));
    EXPECT_EQ(errors->GetErrorCount(), 0);
    ASSERT_EQ(made->Tables().GetCount(), 1);
    XiDbTableImp* items = made->Tables().At(0);
    EXPECT_TRUE(items->IsKindOf(XiCvNetworkTableImp::StaticTypeId()));
    EXPECT_STREQ(items->GetName().c_str(), "Items");
    XiDbKey key;
    // The key in the definition has no name, yet it must be found as the primary key, with the
    // Sequential setting carried over from the text.
    items->GetPrimaryKey(key);
    ASSERT_TRUE(key.IsSet());
    EXPECT_TRUE(key->IsSequential());
}

TEST_F(NetworkDatabaseTest, RecordChangesAreToldAtTheEndAndUndoneByAnAbort) {
    XiCvNetworkTableImp& table = Items();
    ASSERT_TRUE(OpenDatabase());
    auto listener = XiMake<Listener>();
    table.AddClient(XiDbClient(listener), XiDbRow(), XiExpr(), 31);
    XiDbRowImp row(table);
    Set(row, 0, XiValue(int32_t(1)));
    Set(row, 1, XiValue(XiString("pen")));
    // Outside a transaction the change is refused before any request.
    EXPECT_FALSE(table.InsertRecord(row, false));
    // InsertRecord insists on a transaction, unlike InsertPhysical, which the tests above call
    // without one.
    EXPECT_TRUE(server->sent.empty());

    Answer(Reply());
    ASSERT_TRUE(database->BeginTransaction(false));
    Answer(Reply());
    ASSERT_TRUE(table.InsertRecord(row, false));
    // The server has already accepted the insert, but listeners hear of it only when the outermost
    // level ends.
    EXPECT_EQ(listener->inserts, 0);
    Answer(Reply());
    ASSERT_TRUE(database->EndTransaction(true));
    EXPECT_EQ(listener->inserts, 1);

    Answer(Reply());
    ASSERT_TRUE(database->BeginTransaction(false));
    Answer(Reply());
    ASSERT_TRUE(table.InsertRecord(row, false));
    Answer(Reply());
    ASSERT_TRUE(database->AbortTransaction());
    // The second insert is never announced, since its transaction was aborted. The listener gets
    // one refresh instead.
    EXPECT_EQ(listener->inserts, 1);
    EXPECT_EQ(listener->refreshes, 1); // the lists read the table again
    // The six are begin, insert and end, then begin, insert and abort. The insert refused at the
    // start adds none.
    ASSERT_EQ(server->sent.size(), 6u);
    EXPECT_EQ(server->sent[5], "4536{4005=Shop}");
    table.RemoveClient(listener.Get());
}

// The server holds the rows other clients change and checks references
// itself: an update reads the stored row back first, and an insert sends no
// look-up of the referenced row.
TEST_F(NetworkDatabaseTest, RecordWritesReadBackBeforeUpdatesAndLeaveReferencesToTheServer) {
    XiCvNetworkTableImp& items = Items();
    auto lines = XiMake<XiCvNetworkTableImp>(XiString("Lines"), database.Get());
    for (const char* name : {"No", "Item"})
        ASSERT_TRUE(lines->AddField(
            XiMake<XiDbFieldImp>(XiString(name), XiValueType(XiMake<XiDbDomainImp>(kXiTypeLongInt))), true));
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(lines->FieldAt(0)), false));
    ASSERT_TRUE(lines->AddKey(key));
    auto link = XiMake<XiDbForeignKeyImp>(XiString("ToItem"), &items);
    link->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(lines->FieldAt(1)), false));
    // The foreign key is told which table it belongs to before it is added to that table; its
    // constructor was given only the table it points to.
    link->SetOwningTable(lines.Get());
    ASSERT_TRUE(lines->AddForeignKey(link));
    ASSERT_TRUE(database->AddTable(lines));
    ASSERT_TRUE(OpenDatabase());

    XiDbRowImp before(items), after(items);
    for (XiDbRowImp* row : {&before, &after})
        Set(*row, 0, XiValue(int32_t(1)));
    Set(before, 1, XiValue(XiString("pen")));
    Set(after, 1, XiValue(XiString("ink")));
    XiDbRowImp line(*lines);
    Set(line, 0, XiValue(int32_t(5)));
    // No Items row with Id 99 exists in this test. The insert must succeed all the same, because
    // the server is the one that judges the reference.
    Set(line, 1, XiValue(int32_t(99)));
    Answer(Reply());
    ASSERT_TRUE(database->BeginTransaction(false));
    // UpdateRecord uses up two replies in order: this one answers its read of the stored row, and
    // the next one answers the update itself.
    Answer(Reply().Begin(kXiSrvValues).Value(kXiSrvValue, XiValue(int32_t(1))).End(kXiSrvValues));
    Answer(Reply());
    EXPECT_TRUE(items.UpdateRecord(before, after));
    Answer(Reply());
    EXPECT_TRUE(lines->InsertRecord(line, false));
    // Begin, read, update and insert make four. A look-up of the referenced item would show as a
    // fifth request. Only the leading codes are compared, as the full texts are covered by the
    // tests above.
    ASSERT_EQ(server->sent.size(), 4u);
    EXPECT_EQ(server->sent[1].substr(0, 5), "4541{") << server->sent[1];
    EXPECT_EQ(server->sent[2].substr(0, 5), "4539{") << server->sent[2];
    EXPECT_EQ(server->sent[3].substr(0, 5), "4537{") << server->sent[3];
}

} // namespace
