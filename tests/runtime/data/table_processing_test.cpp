// Complex and post-change processing over a memory table of a database of
// the application's root context, built from definition text; a probe
// statement records what the actions see and may assign the named row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/rules/integrity/integrity_rules.h"
#include "runtime/app/application_settings.h"
#include "runtime/app/start.h"
#include "runtime/data/table_processing.h"
#include "script/actions/registration.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace {

using dbtest::AddSimple;
using dbtest::Group;
using dbtest::Simple;

// What the probe saw on each run: the kind, the flag, the named rows' B.
struct Seen {
    std::vector<int32_t> kinds;
    std::vector<std::string> flags;
    std::vector<std::string> newB, oldB;
    // Because -1 means "leave the row alone", it cannot itself be used as a value to assign.
    int32_t assignB = -1; // assigned to New.B when not -1
};
// The probes are made by the action maker and by Clone, so a test holds no pointer to them. They
// share this one record instead, which SetUp and TearDown reset to keep tests apart.
Seen& Record() {
    static Seen seen;
    return seen;
}

std::string TextOf(const XiValue& value) {
    if (value.IsEmpty())
        return "<none>";
    XiString text;
    value->ToString(text);
    return value->IsNull() ? "null" : text.c_str();
}

class Probe : public XiResActionImp {
public:
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue&) override {
        XiCvContextImp* own = FindContextOf(context.Get());
        XiHandle<XiVariableImp> variable;
        own->LookupVariable(variable, XiString("Kind"));
        XiHandle<XiValueImp> value;
        if (variable.IsSet())
            variable->GetValue(value);
        Record().kinds.push_back(value.IsSet() ? XiValue(value).AsLongInt() : -1);
        own->LookupVariable(variable, XiString("Flag"));
        // Without this reset a definition that has no Flag variable would have the kind's value
        // recorded as its flag.
        value.Reset();
        if (variable.IsSet())
            variable->GetValue(value);
        Record().flags.push_back(TextOf(XiValue(value)));
        // The text of B is taken before the assignment below. An insert of B = 2 with assignB 100
        // is therefore recorded as "2" while the row goes on with 100.
        for (auto [name, into] : {std::pair{"New.B", &Record().newB}, std::pair{"Old.B", &Record().oldB}}) {
            XiDbColumn column;
            own->FindRowColumn(column, XiString(name));
            into->push_back(column.IsSet() ? TextOf(column->GetValue()) : "<none>");
            // The address of the target list tells the new row from the old one, so only New.B is
            // ever assigned.
            if (column.IsSet() && into == &Record().newB && Record().assignB != -1)
                (void)column->GetValue()->AssignFrom(XiValue(Record().assignB));
        }
        return kXiExecuteGoOn;
    }
    // A probe has no state of its own, everything being in Record(), so a fresh one is a complete
    // copy.
    void Clone(XiResAction& out) const override { out = XiMake<Probe>(); }
};

// Built on the first call and then shared: every caller gets a handle to the same object, and
// TableWithProcessingSchema takes properties out of it. A change made through one handle would
// show in all later tests.
XiHandle<XiResCompositePropertyImp> ProcessingSchema() {
    static XiHandle<XiResCompositePropertyImp> root = [] {
        auto actions = Group("Actions", 3294);
        actions->AddProperty(Simple("Probe", 9902, kXiKindName), 1);
        auto fields = Group("Fields", 3927);
        // One definition may carry several field lists, as in "Fields{Field(A) Field(B)}
        // Fields{Field(C)}".
        fields->SetRepeatable(true);
        fields->AddProperty(Simple("Field", 3002, kXiKindName), 1);
        auto processing = Group("Processing", 3931);
        AddSimple(*processing, {{"Table", 3008, kXiKindName},
                                {"Name", 2011, kXiKindName},
                                {"OnInsert", 3924, kXiKindBoolean},
                                {"OnUpdate", 3925, kXiKindBoolean},
                                {"OnDelete", 3926, kXiKindBoolean}});
        processing->AddProperty(XiResProperty(fields), 0);
        AddSimple(*processing, {{"Row", 3148, kXiKindName},
                                {"OldRow", 3928, kXiKindName},
                                {"Kind", 3929, kXiKindName},
                                {"Flag", 3930, kXiKindName}});
        processing->AddProperty(XiResProperty(actions), 0);
        return processing;
    }();
    return root;
}

// A memory table's definition with both kinds of processing.
XiHandle<XiResCompositePropertyImp> TableWithProcessingSchema() {
    auto field = Group("Field", 2026);
    field->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    field->AddProperty(dbtest::Keywords("DataType", 2012, {{"LongInt", 2002}}), 0);
    auto key = Group("Key", 2041);
    key->AddProperty(Simple("Part", 2026, kXiKindName), 0);
    // The post-change group has its own tag, 2222, but its members are the property objects of the
    // Processing group, so both kinds are read by the same inner tags. Only these four are taken:
    // a definition text under AfterChange has to do without OldRow, Flag and the field lists.
    auto after = XiMake<XiResCompositePropertyImp>(XiString("AfterChange"), 2222);
    for (const char* name : {"OnInsert", "Row", "Kind", "Actions"}) {
        XiResProperty property;
        ProcessingSchema()->FindPropertyByName(property, XiString(name), nullptr);
        after->AddProperty(property, 0);
    }
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Table"), -1);
    root->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    root->AddProperty(XiResProperty(field), 0);
    root->AddProperty(XiResProperty(key), 0);
    root->AddProperty(XiResProperty(ProcessingSchema()), 0);
    root->AddProperty(XiResProperty(after), 0);
    return root;
}

// Switches on all three branches and uses the names the probe looks up. It has no Fields list, so
// no update is filtered out.
constexpr const char* kAll = "OnInsert(TRUE) OnUpdate(TRUE) OnDelete(TRUE) Row(New) OldRow(Old) Kind(Kind) "
                             "Flag(Flag) Actions{Probe(x)} ";

class TableProcessingTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The action makers are registered globally. They are cleared here before the two
        // registrations and again in TearDown, so that no other test meets the probe.
        ClearActionMakers();
        ASSERT_TRUE(XiResActionGroupImp::Register(1030));
        // 9902 is the tag ProcessingSchema gives to Probe, which is how "Actions{Probe(x)}" in a
        // definition ends up making this action.
        ASSERT_TRUE(RegisterAction(
            9902, [](XiResourceImp&, const XiResVariableContext&) -> XiResActionImp* { return new Probe; }));
        Record() = Seen();
        shop = XiDbDatabase(
            new XiDbDatabaseImp(XiString("Shop"), XiHandle<XiDbContextImp>(&Root()), kXiDbLoadProject));
        items = runtimetest::MemoryTable("Items", {"Id", "A", "B", "C"}, shop.Get());
        ASSERT_TRUE(shop->AddTable(items));
        // Errors from writing go to a group of their own, so the refused insert of one test cannot
        // be mistaken for an error in reading a definition.
        items->SetErrorReceiver(XiError(tableErrors));
    }
    // The table goes before the database it was made for, and both go before the base class takes
    // down the application whose root context the database was built on.
    void TearDown() override {
        items.Reset();
        shop.Reset();
        ClearActionMakers();
        Record() = Seen();
        RuntimeTest::TearDown();
    }
    XiResource Reader(const std::string& text) {
        return dbtest::ReaderOf(text, ProcessingSchema(), XiResVariableContext(&Root()), loadErrors);
    }
    // The complex processing of the text as the table's rule, prepared.
    XiCvComplexProcessingImp& Complex(const std::string& text) {
        XiResource reader = Reader(text);
        auto rule = XiMake<XiCvComplexProcessingImp>(*reader, *items);
        // Tests call this in a loop, and each call puts its new rule in place of the one before.
        // The returned reference relies on the table keeping the rule, since the local handle ends
        // with this function.
        items->Processing().SetIntegrityChecks(rule);
        // Binding comes after the rule is set, because it prepares the processing the table has at
        // that moment.
        items->BindProcessing();
        return *rule;
    }
    // Writes inside a level of the database, as every record change runs.
    bool Insert(std::vector<const char*> values) {
        EXPECT_TRUE(shop->BeginTransaction(false));
        XiDbRow row = dbtest::RowOf(*items, values);
        // The result is kept instead of asserted, so that the transaction level is closed for a
        // refused insert too. A level left open would carry over into the next write.
        const bool ok = items->InsertRecord(*row, false);
        EXPECT_TRUE(shop->EndTransaction(true));
        return ok;
    }
    bool Update(std::vector<const char*> before, std::vector<const char*> after) {
        EXPECT_TRUE(shop->BeginTransaction(false));
        // The old row is given in full and with the values now stored. After the probe has
        // assigned 100, the caller has to pass 100 for B and not the value it inserted.
        XiDbRow old = dbtest::RowOf(*items, before);
        XiDbRow row = dbtest::RowOf(*items, after);
        const bool ok = items->UpdateRecord(*old, *row);
        EXPECT_TRUE(shop->EndTransaction(true));
        return ok;
    }
    bool Delete(std::vector<const char*> values) {
        EXPECT_TRUE(shop->BeginTransaction(false));
        XiDbRow row = dbtest::RowOf(*items, values);
        const bool ok = items->DeleteRecord(*row, XiHandleBase());
        EXPECT_TRUE(shop->EndTransaction(true));
        return ok;
    }
    // Columns count from 0, so with the fields Id, A, B and C column 2 is B.
    std::string Stored(const char* id, int32_t column) {
        XiDbRow key = dbtest::RowOf(*items, {id});
        XiDbIndex primary;
        items->GetIndex(primary, 0);
        // The same row serves as search key and as target: it goes in with the id alone and comes
        // back filled with the stored record.
        if (!items->FindRecord(primary, *key, *key, XiHandleBase()))
            return "<none>";
        return TextOf(key->ColumnAt(column)->GetValue());
    }

    XiDbDatabase shop;
    XiHandle<XiDbTableImp> items;
    XiHandle<XiErrorGroupImp> tableErrors = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorGroupImp> loadErrors = XiMake<XiErrorGroupImp>(0);
};

TEST_F(TableProcessingTest, ComplexProcessingSeesEachChangeAndWritesWhatItAssigns) {
    Complex(kAll);
    Record().assignB = 100;
    ASSERT_TRUE(Insert({"1", "1", "2", "3"}));
    EXPECT_EQ(Stored("1", 2), "100"); // the assigned value is what the table writes
    // The update asks for B = 6, the probe replaces it with 100, and 100 is stored. Its before row
    // already holds the 100 left by the insert.
    ASSERT_TRUE(Update({"1", "1", "100", "3"}, {"1", "5", "6", "3"}));
    EXPECT_EQ(Stored("1", 2), "100");
    // The probe only watches the delete, so the recorded B is the one the row really had.
    Record().assignB = -1;
    ASSERT_TRUE(Delete({"1", "5", "100", "3"}));
    EXPECT_EQ(Stored("1", 2), "<none>");
    // The kinds are 0 for an insert, 1 for an update and 2 for a delete.
    EXPECT_EQ(Record().kinds, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Record().flags, (std::vector<std::string>{"FALSE", "FALSE", "FALSE"}));
    // For a delete the row being removed is the one seen as New, hence the 100 at the end.
    EXPECT_EQ(Record().newB, (std::vector<std::string>{"2", "6", "100"}));
    EXPECT_EQ(Record().oldB[1], "100"); // the update's old row
    EXPECT_EQ(loadErrors->GetErrorCount(), 0);
}

// An update runs the processing when all fields of at least one list have changed. A alone
// completes neither {A, B} nor {C}; A with B completes the first, C the second. Without lists each
// update runs it, and a list naming a field the table lacks cannot be completed, even when all
// other fields change.
TEST_F(TableProcessingTest, UpdateFieldListsDecideWhetherTheProcessingRuns) {
    const struct {
        const char* name;
        const char* lists;
        std::vector<const char*> after; // of the stored 1, 1, 1, 1
        bool runs;
    } cases[] = {
        {"A alone", "Fields{Field(A) Field(B)} Fields{Field(C)}", {"1", "2", "1", "1"}, false},
        {"A and B", "Fields{Field(A) Field(B)} Fields{Field(C)}", {"1", "2", "2", "1"}, true},
        {"C", "Fields{Field(A) Field(B)} Fields{Field(C)}", {"1", "1", "1", "2"}, true},
        {"no lists", "", {"1", "1", "1", "2"}, true},
        {"a missing field", "Fields{Field(A) Field(Z)}", {"1", "2", "2", "2"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Complex(std::string("OnUpdate(TRUE) Kind(Kind) Actions{Probe(x)} ") + c.lists);
        ASSERT_TRUE(Insert({"1", "1", "1", "1"}));
        // Starts the record afresh after the insert, so that the count below is that of the update
        // alone.
        Record() = Seen();
        ASSERT_TRUE(Update({"1", "1", "1", "1"}, c.after));
        EXPECT_EQ(Record().kinds.size(), c.runs ? 1u : 0u);
        // Takes the record out again, as the next case inserts the same id 1.
        ASSERT_TRUE(Delete(c.after));
    }
}

// The insert branch runs before the write, so it has already acted when the write is refused. With
// OnDelete the processing then runs once more as a delete, giving kinds 0 and 2; without it the 0
// stands alone.
TEST_F(TableProcessingTest, AFailedInsertRunsTheDeleteBranchOnlyWhenAsked) {
    for (bool onDelete : {true, false}) {
        SCOPED_TRACE(onDelete ? "on delete" : "no delete branch");
        Complex(std::string("OnInsert(TRUE) Kind(Kind) Actions{Probe(x)} OnDelete(") +
                (onDelete ? "TRUE)" : "FALSE)"));
        ASSERT_TRUE(Insert({"7", "1", "1", "1"}));
        // Drops the run of the insert that succeeded; only the refused one is examined.
        Record() = Seen();
        EXPECT_FALSE(Insert({"7", "2", "2", "2"})); // the key is taken
        EXPECT_EQ(Record().kinds, onDelete ? (std::vector<int32_t>{0, 2}) : (std::vector<int32_t>{0}));
        // The first record still holds key 7 and has to go before the second pass can insert it.
        ASSERT_TRUE(Delete({"7", "1", "1", "1"}));
    }
}

TEST_F(TableProcessingTest, ADisabledRuleRunsNothing) {
    XiCvComplexProcessingImp& rule = Complex(kAll);
    // The rule is already bound at this point: disabling it takes effect without binding again.
    rule.SetEnabled(false);
    ASSERT_TRUE(Insert({"1", "1", "2", "3"}));
    EXPECT_TRUE(Record().kinds.empty());
}

// The same definition text as for complex processing, but attached as post-change processing. The
// probe still assigns 100 to its New.B, and the stored 2 shows that the assignment comes too late
// to reach the record.
TEST_F(TableProcessingTest, PostChangeProcessingFollowsWritesWithoutChangingThem) {
    XiResource reader = Reader(kAll);
    XiHandle<XiDbPostChangeProcessingImp> made;
    XiCvPostChangeProcessingImp::Create(made, *reader, items, XiHandle<XiExprContextImp>(&Root()));
    ASSERT_TRUE(made.IsSet());
    items->SetPostChangeProcessing(made);
    items->BindProcessing();
    Record().assignB = 100;
    ASSERT_TRUE(Insert({"1", "1", "2", "3"}));
    EXPECT_EQ(Stored("1", 2), "2"); // nothing is copied back
    ASSERT_TRUE(Update({"1", "1", "2", "3"}, {"1", "1", "4", "3"}));
    ASSERT_TRUE(Delete({"1", "1", "4", "3"}));
    EXPECT_EQ(Record().kinds, (std::vector<int32_t>{0, 1, 2}));
    // The update is seen with its new B, 4, and the delete with the B of the record it removed,
    // also 4.
    EXPECT_EQ(Record().newB, (std::vector<std::string>{"2", "4", "4"}));
    // The flag variable belongs to complex processing alone.
    EXPECT_EQ(Record().flags, (std::vector<std::string>{"<none>", "<none>", "<none>"}));
}

TEST_F(TableProcessingTest, ATableDefinitionCarriesBothKindsOfProcessing) {
    // The registrations come before the table is constructed, because its constructor reads both
    // groups and needs to know by then what to make of them.
    XiDbRegisterIntegrityKinds();
    const XiCvStartHooks savedStart = GetStartHooks();
    RegisterTableProcessing();
    XiResource reader = dbtest::ReaderOf(
        "Name(Orders) Field{Name(Id) DataType(LongInt)} Field{Name(B) DataType(LongInt)} Key{Part(Id)}"
        " Processing{OnInsert(TRUE) Row(New) Kind(Kind) Actions{Probe(x)}}"
        " AfterChange{OnInsert(TRUE) Row(New) Kind(Kind) Actions{Probe(x)}}",
        TableWithProcessingSchema(), XiResVariableContext(&Root()), loadErrors);
    auto orders = XiMake<XiDbMemoryTableImp>(*reader, shop.Get(), XiHandle<XiExprContextImp>(&Root()));
    EXPECT_EQ(loadErrors->GetErrorCount(), 0);
    ASSERT_TRUE(shop->AddTable(orders));
    EXPECT_TRUE(orders->Processing().GetIntegrityChecks().HoldsKind<XiCvComplexProcessingImp>());
    EXPECT_TRUE(orders->Processing().GetPostChangeProcessing().HoldsKind<XiCvPostChangeProcessingImp>());
    // The constructor attaches the processing but the test still binds it, as the Complex helper
    // does for a rule set by hand.
    orders->BindProcessing();
    ASSERT_TRUE(shop->BeginTransaction(false));
    XiDbRow row = dbtest::RowOf(*orders, {"1", "2"});
    EXPECT_TRUE(orders->InsertRecord(*row, false));
    ASSERT_TRUE(shop->EndTransaction(true));
    // Once before the write, once after it.
    EXPECT_EQ(Record().kinds, (std::vector<int32_t>{0, 0}));
    SetStartHooks(savedStart);
    // These two are set on the table classes and not through the start hooks, so restoring the
    // hooks does not cover them.
    XiDbTableImp::SetPostChangeProcessingCreator(nullptr);
    XiDbTableProcessing::SetIntegrityReader(nullptr);
    ClearIntegrityKinds();
}

TEST_F(TableProcessingTest, TheApplicationAttachesProcessingToTablesOfTheDefaultDatabase) {
    // The definitions below name their tables without a database, so Items is found only if Shop
    // is the default one.
    shop->SetDefault(true);
    auto errors = XiMake<XiErrorGroupImp>(0);
    application->SetErrorHandler(XiError(errors));
    XiHandleArray& nodes = GetApplicationSettings().postChangeProcessing;
    // The settings are shared by the application, so the list is emptied before use and again once
    // it has been applied.
    nodes.RemoveAll();
    // The unknown table comes first, which shows that its error does not keep the next definition
    // from being attached.
    for (const char* table : {"Missing", "Items"}) {
        XiResource reader =
            Reader(std::string("Table(") + table + ") OnInsert(TRUE) Kind(Kind) Actions{Probe(x)}");
        nodes.Append(reader->GetCurrent());
    }
    ApplyApplicationPostChanges(application->GetRootContext());
    nodes.RemoveAll();
    ASSERT_TRUE(items->Processing().GetPostChangeProcessing().IsSet());
    items->BindProcessing();
    ASSERT_TRUE(Insert({"1", "1", "2", "3"}));
    EXPECT_EQ(Record().kinds, (std::vector<int32_t>{0}));
    // The name no table has is reported once.
    EXPECT_EQ(errors->GetErrorCount(), 1);
}

} // namespace
