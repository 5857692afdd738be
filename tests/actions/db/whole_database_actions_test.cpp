// The statements over databases, views and tables as a whole (kinds resolved,
// write protection, sort texts, tables cleared), run in the
// application's root context, on file databases in a temporary folder and
// memory tables; questions are answered through the platform's test answerer.

#include "tests/actions/db/database_actions_fixture.h"

namespace {

using namespace dbactionstest;

// --- Databases, views and tables as a whole ---------------------------------------------

TEST_F(DatabaseActionsTest, ResolveMapsTheKindTextExactly) {
    // The placeholder type has to be registered before the definition below is read, as its
    // Engine(Unresolved) produces a database of that type.
    RegisterUnresolvedDatabase(kXiDbTypeUnresolved);
    auto project =
        XiMake<runtimetest::SchemaProject>("main.qnp", XiError(errors), fileengtest::FileDatabaseSchema());
    // The project carries a schema text under the database's own name, with one table Rows keyed
    // on Id, for the placeholder to be resolved against.
    project->schemas["Late"] =
        "Name(Late) Version(\"1\") Table{Name(Rows) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}}";
    application->Projects().SetMainProject(project);
    // The definition is built by hand with the four properties that the text read below uses; a
    // property missing here could not be read from that text.
    auto definition = Group("DatabaseDefinition", -1);
    definition->AddProperty(Simple("Name", 3057, kXiKindName), 0);
    definition->AddProperty(Simple("ConversionSource", 3058, kXiKindString), 0);
    definition->AddProperty(Keywords("Engine", 3222, {{"KFS2", 3628}, {"Unresolved", 3849}}), 0);
    definition->AddProperty(Simple("LookupName", 3431, kXiKindName), 0);
    Root().AddDatabaseDefinition(
        *dbtest::ReaderOf("Name(Late) LookupName(Late) Engine(Unresolved) ConversionSource(\"late\")",
                          definition, definitions, errors));
    // Precondition of the cases: the database exists in the root context and is still a
    // placeholder, so a false result below comes from the kind and not from a missing database.
    ASSERT_TRUE(FindDatabaseOf(application->GetRootContext().Get(), XiString("Late"))->IsUnresolved());

    // The mapping from kind text to engine code is checked directly first, apart from whether an
    // engine is registered for the code.
    EXPECT_EQ(XiCvActionDatabaseResolveImp::EngineOf(XiString("Quorvantel1")), 9);
    EXPECT_EQ(XiCvActionDatabaseResolveImp::EngineOf(XiString("Network")), 5);
    EXPECT_EQ(XiCvActionDatabaseResolveImp::EngineOf(XiString("IMS")), 4);
    struct Case {
        const char* kind;
        bool result;
        bool unknownKind; // 106/3155 at the note receiver
    } cases[] = {
        {"quorvantel", false, true},
        {"Watcom", false, false}, // no engine of code 3: the placeholder stays
        {"Quorvantel", true, false},
        {"Quorvantel", false, false}, // no placeholder any more
    };
    // The order of the cases matters, as they share one database. The first two fail and leave the
    // placeholder, the third replaces it, and the fourth repeats the same text and fails because
    // nothing is left to resolve.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A fresh receiver for each case, so that a code noted by an earlier case is not counted
        // again.
        notes = XiMake<XiErrorGroupImp>(0);
        SetActionNoteErrors(XiError(notes));
        EXPECT_EQ(RunTrue(std::string("DatabaseResolve { Database(Late) Kind(\"") + c.kind + "\") }"),
                  c.result);
        const std::vector<std::string> got = Codes(notes);
        // Counts the one code instead of comparing the whole list: a known kind may fail with
        // other notes, but not with this one.
        EXPECT_EQ(std::count(got.begin(), got.end(), "106/3155"), c.unknownKind ? 1 : 0);
    }
    // Looked up by name again after the cases, since the resolve changes which type of database
    // stands under Late.
    XiDbDatabaseImp* late = FindDatabaseOf(application->GetRootContext().Get(), XiString("Late"));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->GetDatabaseType(), kXiDbTypeFile);
    if (late->IsOpen())
        (void)late->Close(true);
}

TEST_F(DatabaseActionsTest, WriteProtectionServerMessageAndUnregister) {
    // Loading is enough to get the error: the database name is resolved at load, so the statement
    // is never run.
    XiResAction missing = Load("DatabaseWriteProtect { Database(Nowhere) Protect(TRUE) }");
    EXPECT_EQ(Codes(loadErrors), std::vector<std::string>{"101/2097"});
    Run("DatabaseWriteProtect { Database(Shop) Protect(TRUE) }");
    EXPECT_TRUE(shop->IsWriteProtected());
    Run("DatabaseWriteProtect { Database(Shop) Protect(FALSE) }");
    EXPECT_FALSE(shop->IsWriteProtected());
    // The default database answers an empty text; without one the result is null.
    XiValue reply = Run("DatabaseServerMessage(\"status\")", kXiTypeVarString);
    XiDbDatabase defaultDatabase;
    application->GetDefaultDatabase(defaultDatabase);
    // Both outcomes are accepted, because the expected reply depends on whether the application
    // has a default database at this point.
    if (defaultDatabase.IsSet()) {
        EXPECT_FALSE(reply->IsNull());
        EXPECT_STREQ(reply.AsString().c_str(), "");
    } else {
        EXPECT_TRUE(reply->IsNull());
    }
    // A database that is not open unregisters at once.
    EXPECT_TRUE(RunTrue("DatabaseUnregister(Shop)"));
}

// The windows hear of a protection only when it changes: the same state
// again refreshes none of them.
int protectionAnnouncements = 0;
TEST_F(DatabaseActionsTest, WriteProtectionIsAnnouncedOnlyWhenItChanges) {
    // Starts from a copy of the current hooks, so that replacing one of them leaves the others
    // working.
    XiCvServiceHooks counting = GetServiceHooks();
    counting.announceDatabaseState = [] { ++protectionAnnouncements; };
    const XiCvServiceHooks previous = SetServiceHooks(counting);
    // The counter has namespace scope and outlives the test, so it is set to zero before the
    // steps.
    protectionAnnouncements = 0;
    const struct {
        const char* protect;
        // A running total, not the count of one step: the second TRUE stays at 1, the first FALSE
        // makes it 2, and the last TRUE makes it 3.
        int announcements;
    } kSteps[] = {{"TRUE", 1}, {"TRUE", 1}, {"FALSE", 2}, {"FALSE", 2}, {"TRUE", 3}};
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.protect);
        Run(std::string("DatabaseWriteProtect { Database(Shop) Protect(") + step.protect + ") }");
        EXPECT_EQ(protectionAnnouncements, step.announcements);
    }
    (void)SetServiceHooks(previous);
    Run("DatabaseWriteProtect { Database(Shop) Protect(FALSE) }");
}

TEST_F(DatabaseActionsTest, SortTextNamesEveryOrderColumn) {
    // The fixture member holds the table, so the plain pointer taken from it stays valid while the
    // group and the view use it.
    keptTable = runtimetest::MemoryTable("Other", {"y"});
    XiDbTableImp* other = keptTable.Get();
    XiDbRowGroup group = runtimetest::GroupOf("a", *items);
    ASSERT_TRUE(group->AddAccessRow(XiMake<XiDbAccessRowImp>(XiString("b"), *other), XiError(errors)));
    auto view = XiMake<XiDbViewImp>(group);
    EXPECT_STREQ(XiCvActionSortExpressionGetImp::SortTextOf(*view).c_str(), "") << "no order";
    auto order = XiMake<XiDbSortOrderImp>();
    // An array position is access row, then column: (0, 1) is Label of row a, and (1, 0) is y of
    // row b. The flag selects descending order, which gives "a.Label,b.y DESC".
    ASSERT_TRUE(order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, 1), false)));
    ASSERT_TRUE(order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(1, 0), true)));
    view->SortOrderRef() = order;
    EXPECT_STREQ(XiCvActionSortExpressionGetImp::SortTextOf(*view).c_str(), "a.Label,b.y DESC");
    // Through the statement, with the view as a scope of the root.
    Root().AddViewScope(view);
    EXPECT_STREQ(Run("SortExpressionGet(a)", kXiTypeVarString).AsString().c_str(), "a.Label,b.y DESC");
    // Both statements are loaded together to show that the error of the first does not keep the
    // second from being checked.
    XiResAction unknown = Load("SortExpressionGet(Nothing) SQLStatementGet(a)");
    EXPECT_EQ(Codes(loadErrors), (std::vector<std::string>{"101/3100", "101/3101"}))
        << "no such view; a view over a file table has no SELECT";
}

TEST_F(DatabaseActionsTest, TablesAreClearedAndFilteredByName) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"clear\") }"));
    XiDbAccessRow item = Scope(*items);
    // The key is left null, since DatabaseInsert numbers it.
    SetValues(item, {nullptr, "x"});
    ASSERT_TRUE(RunTrue("DatabaseInsert(Item)"));
    // The table is named by a text that is looked up when the statement runs, so the unknown name
    // shows up in the notes and not at load. The record count proves that nothing was cleared.
    Run("TableClearByExpression(\"Shop.Nowhere\")");
    EXPECT_EQ(Codes(notes), std::vector<std::string>{"106/2007"});
    EXPECT_EQ(RecordCount(*items), 1);
    Run("TableClearByExpression(\"Shop.Items\")");
    EXPECT_EQ(RecordCount(*items), 0);

    Run("GlobalFilterApply { Table(Shop.Items) Filter(Items.Id > 3) }");
    EXPECT_TRUE(items->SqlText().GetRestriction().IsSet());
    Run("GlobalFilterApply { Table(Shop.Items) }");
    EXPECT_TRUE(items->SqlText().GetRestriction().IsEmpty()) << "without a filter the global filter goes";
    EXPECT_TRUE(Codes(loadErrors).empty()) << testing::PrintToString(Codes(loadErrors));
}

} // namespace
