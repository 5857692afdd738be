// Editable imports over real text files in a temporary folder into tables of
// a file database: the work table's layout, the error flags kept in work
// rows, the end step's transfer and window decisions, and the field item's
// parse and transfer.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "db/core/key.h"
#include "db/fileeng/validation.h"
#include "db/rules/impexp/import_root.h"
#include "db/views/view.h"
#include "runtime/app/context.h"
#include "runtime/data/editable_import.h"
#include "runtime/data/editing_window.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "tests/runtime/data/editable_import_support.h"

namespace {

using editimporttest::EditingOf;
using editimporttest::ForgetImports;
using editimporttest::RegisterImports;
using editimporttest::Rows;
using editimporttest::Schema;
using editimporttest::TextOf;

// Items has the nullable columns Label and Price, so a row can be stored without them. Parts is
// the smaller table, for tests that need a numeric key and one text.
const char* const kShop = "Name( Shop ) Version( \"1\" )\n"
                          "Table { Name( Items )\n"
                          "  Field { Name( Id ) DataType( LongInt ) }\n"
                          "  Field { Name( Label ) DataType( VarString ) Length( 40 ) AllowNull( TRUE ) }\n"
                          "  Field { Name( Price ) DataType( LongInt ) AllowNull( TRUE ) }\n"
                          "  Key { Part( Id ) } }\n"
                          "Table { Name( Parts )\n"
                          "  Field { Name( A ) DataType( LongInt ) }\n"
                          "  Field { Name( B ) DataType( VarString ) Length( 10 ) AllowNull( TRUE ) }\n"
                          "  Key { Part( A ) } }\n";

// An Items definition: Id, Label, Price of each line (the extra text goes
// into the definition, the fields' extras into Price).
std::string ItemsDefinition(const std::string& extra, const std::string& priceExtra = "",
                            const std::string& labelExtra = "") {
    return "Definition { Name( Items ) " + extra + EditingOf("Items", "WorkItems") +
           "  Repeat { Record { Table( Items ) End( Line ) Field { Name( Id ) } Field { Name( Label ) " +
           labelExtra + " } Field { Name( Price ) " + priceExtra + " } } } }\n";
}

// A global, because the window opener is a plain function pointer and cannot carry a fixture with
// it. SetUp sets it back to 0, and so does a test that counts per case.
int g_windowsOpened = 0;

// What a table's client hears, one text per change: the kind and the first
// two columns of the rows.
class ChangeLog : public XiDbClientImp {
public:
    // Entries begin with a letter for the change: an insert of 1, one is "I1|one", and an update
    // from old two to two is "U2|old two>2|two".
    void OnInsert(XiDbTableImp&, const XiDbRowImp& row) override { heard.push_back("I" + Text(row)); }
    void OnUpdate(XiDbTableImp&, const XiDbRowImp& before, const XiDbRowImp& after) override {
        heard.push_back("U" + Text(before) + ">" + Text(after));
    }
    void OnDelete(XiDbTableImp&, const XiDbRowImp& row) override { heard.push_back("D" + Text(row)); }
    void OnRefresh(XiDbTableImp&, bool) override { heard.push_back("R"); }
    // Reads columns 0 and 1 without a check, so the table listened to must have at least two.
    static std::string Text(const XiDbRowImp& row) {
        return TextOf(row.ColumnAt(0)->GetValue()) + "|" + TextOf(row.ColumnAt(1)->GetValue());
    }
    std::vector<std::string> heard;
};
// Table-wide changes are asked for along with the row changes, so that a refresh in place of
// single row changes would show up in the log.
constexpr uint32_t kChanges = kXiDbChangeInsert | kXiDbChangeUpdate | kXiDbChangeDelete | kXiDbChangeTable;

// Holds a file database Shop, the work database of the root context and the import under test. The
// usual order in a test is Build, then Run or a direct call on the definition, then Table and Rows
// to see what ended up where.
class EditableImportTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        RegisterImports();
        // Stands in for opening a window: it counts the call and answers 0, so no window appears
        // and the work rows can be looked at afterwards. The plus sign turns the lambda into a
        // function pointer.
        XiCvEditingImportDefinitionImp::SetWindowOpener(+[](XiCvEditingImportDefinitionImp&) {
            ++g_windowsOpened;
            return int32_t{0};
        });
        g_windowsOpened = 0;
        shop = DefineDatabase(kShop, fileengtest::FileDatabaseSchema(), kXiDbTypeFile, true);
        ASSERT_TRUE(shop->Create(XiString("shop"), XiString(), XiString(), XiString()));
        GetWorkDatabaseOf(work, &Root());
        ASSERT_TRUE(work.IsSet());
        // Made before any Build, which hands this group to the import as its error receiver.
        runErrors = XiMake<XiErrorGroupImp>(0);
    }
    // GoogleTest calls this even when an assertion in SetUp failed, so the database may be unset
    // or not open. The import goes first because it was made over the database that is closed
    // next.
    void TearDown() override {
        root.Reset();
        ForgetImports();
        if (shop.IsSet() && shop->IsOpen())
            (void)shop->Close(true);
        shop.Reset();
        work.Reset();
        RuntimeTest::TearDown();
    }
    // Old definition resources are cleared first, so a test can build a second definition under
    // the name Items. Both the error group and the import are replaced: DefinitionIds then speaks
    // of the last text alone, and pointers obtained through Definition have to be fetched again.
    void Build(const std::string& text) {
        ClearDefinitionResources();
        definitionErrors = XiMake<XiErrorGroupImp>(0);
        XiResource reader = dbtest::ReaderOf(text, Schema(), XiResVariableContext(&Root()), definitionErrors);
        root = XiMake<XiDbImportImp>(shop, XiHandleBase(), *reader, XiResVariableContext(&Root()));
        root->SetErrorReceiver(runErrors);
    }
    // Gives null when there is no definition Items or when it is of another type; the type is
    // tested before the cast.
    XiCvEditingImportDefinitionImp* Definition() {
        XiDbImportDefinitionImp* found = root->FindDefinition(XiString("Items"));
        return found && found->IsKindOf(XiCvEditingImportDefinitionImp::StaticTypeId())
                   ? static_cast<XiCvEditingImportDefinitionImp*>(found)
                   : nullptr;
    }
    // A new file is written for each call, in1.txt, then in2.txt and so on. Binary mode keeps the
    // line ends as given, and the temporary stream is closed at the end of its statement, before
    // the import reads the file.
    bool Run(const std::string& bytes) {
        const std::string path = folder_ + "/in" + std::to_string(++files_) + ".txt";
        std::ofstream(path, std::ios::binary) << bytes;
        return root->Run(XiString("Items"), XiString(path.c_str()), XiDbProgressBar(), kImportInsertOnly);
    }
    // Without a database argument the table is looked up in the shop. The handle is kept in held_
    // so that the returned reference stays valid after the local handle is gone.
    XiDbTableImp& Table(const char* name, XiDbDatabaseImp* database = nullptr) {
        XiDbTable table;
        (database ? database : shop.Get())->FindTable(table, XiString(name));
        EXPECT_TRUE(table.IsSet()) << name;
        held_.push_back(table);
        return *table;
    }
    // The ids of what reading the last definition reported, without the errors of a run, which go
    // to runErrors.
    std::vector<int32_t> DefinitionIds() const {
        std::vector<int32_t> out;
        for (const dbtest::Reported& r : dbtest::ReportedOf(definitionErrors))
            out.push_back(r.id);
        return out;
    }

    XiDbDatabase shop;
    XiDbDatabase work;
    XiHandle<XiDbImportImp> root;
    XiHandle<XiErrorGroupImp> runErrors;
    XiHandle<XiErrorGroupImp> definitionErrors;

private:
    int files_ = 0;
    std::vector<XiDbTable> held_;
};

TEST_F(EditableImportTest, WorkTableHasTheSourceColumnsThenTheControlFieldsKeyedOnTheSequence) {
    Build("Definition { Name( Items ) " + EditingOf("Parts", "WorkParts") + "}\n");
    XiDbTableImp& workParts = Table("WorkParts", work.Get());
    std::vector<std::string> names;
    for (int32_t i = 0; i < workParts.GetFieldCount(); ++i)
        names.push_back(workParts.FieldAt(i)->GetName().c_str());
    // A and B come from Parts; the six names after them are the control fields, in the order in
    // which EditingOf writes them.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "F", "M", "V", "K", "T", "S"}));
    ASSERT_GE(workParts.GetKeyCount(), 1);
    const XiDbKeyImp& key = *workParts.PrimaryKey();
    EXPECT_STREQ(key.GetName().c_str(), "Primary");
    EXPECT_TRUE(key.IsSequential());
    ASSERT_EQ(key.GetPartCount(), 1);
    EXPECT_STREQ(key.PartAt(0)->GetField()->GetName().c_str(), "S");
    // A is a LongInt in Parts but text in the work table, which lets a work row hold input that is
    // not a number.
    EXPECT_EQ(workParts.FieldAt(0)->ValueType()->GetTypeCode(), kXiTypeVarString);

    // A second definition finds the table by name and adds nothing to it.
    const int32_t fields = workParts.GetFieldCount();
    Build("Definition { Name( Items ) " + EditingOf("Parts", "WorkParts") + "}\n");
    // The count alone would also fit a new table of the same shape; the equal addresses below show
    // that it is the same object.
    EXPECT_EQ(Table("WorkParts", work.Get()).GetFieldCount(), fields);
    EXPECT_EQ(&Table("WorkParts", work.Get()), &workParts);

    // A source table that does not exist is reported and builds nothing.
    Build("Definition { Name( Items ) " + EditingOf("Nowhere", "WorkNowhere") + "}\n");
    const std::vector<int32_t> ids = DefinitionIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 2007), ids.end());
    XiDbTable none;
    work->FindTable(none, XiString("WorkNowhere"));
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(EditableImportTest, FieldErrorsSetOneFlagPerColumnAndKeepTheFirstMessage) {
    Build(ItemsDefinition(""));
    XiCvEditingImportRecordImp* record = Definition()->EditingTableAt(0)->GetRecord();
    ASSERT_NE(record, nullptr);
    // One row serves all cases, so each case resets its columns and sets flags, message and
    // validity itself.
    XiDbRowImp& row = *record->WorkRow();
    const XiDbColumn flags = row.FindColumn(XiString("F"));
    const XiDbColumn message = row.FindColumn(XiString("M"));
    const XiDbColumn valid = row.FindColumn(XiString("V"));
    const struct {
        const char* name;
        const char* before; // null: the flags are null
        // A position is the index of a column and of its character in the flags. The text is
        // filled up with zeros as far as needed: position 5 on null flags gives "000001", and
        // positions 0 and 3 on an empty text give "1", then "1001".
        std::vector<int32_t> positions;
        const char* after;
    } cases[] = {
        {"empty text, column 5", nullptr, {5}, "000001"},
        {"the same column twice", nullptr, {2, 2}, "001"},
        {"inside a longer text", "0000", {1}, "0100"},
        {"two columns", "", {0, 3}, "1001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        row.ResetColumns();
        if (c.before)
            (void)flags->GetValue()->AssignFrom(XiValue(XiString(c.before)));
        else
            flags->GetValue()->SetNull(true);
        message->GetValue()->SetNull(true);
        (void)valid->GetValue()->AssignFrom(XiValue(true));
        int n = 0;
        // The messages are numbered, so "message 1" at the end proves that a later error did not
        // replace the first.
        for (int32_t position : c.positions)
            record->ReportFieldError(XiString(("message " + std::to_string(++n)).c_str()), position);
        EXPECT_EQ(TextOf(flags->GetValue()), c.after);
        EXPECT_EQ(TextOf(message->GetValue()), "message 1");
        EXPECT_FALSE(valid->GetValue().AsBoolean());
        EXPECT_TRUE(record->HasErrors());
    }
}

TEST_F(EditableImportTest, WithoutWindowGoodRowsTransferAndAFailingRowStaysWithTheRowsAfterIt) {
    // Validation off: every line lands in the work table; the transfer
    // fails at the price that is not a number.
    Build(ItemsDefinition("Validate( FALSE ) ", "", "Required( TRUE )"));
    // The second line has an empty label, which this definition requires. Row 1 is transferred,
    // row 2 fails its check, and row 3 is not tried.
    EXPECT_FALSE(Run("1,one,10\n2,,20\n3,three,30\n"));
    EXPECT_EQ(Rows(Table("Items")), (std::vector<std::string>{"1|one|10"}));
    const std::vector<std::string> left = Rows(Table("WorkItems", work.Get()));
    // The compared beginning holds the columns, the flags "01" for column 1 and the message's id,
    // but not the wording after it.
    ASSERT_EQ(left.size(), 2u);
    // The row keeps the flag of its label and the message.
    EXPECT_EQ(left[0].substr(0, 18), "2|null|20|01|#2096") << left[0];
    EXPECT_EQ(left[1].substr(0, 10), "3|three|30");
    EXPECT_EQ(g_windowsOpened, 0);
}

TEST_F(EditableImportTest, AnExistingWorkTableIsTransferredInSequenceOrderWhateverItsKey) {
    // A work table made before, keyed on A: its own order puts the good row
    // "1" first, the sequence puts the bad row "z9" first.
    auto existing = XiMake<XiDbMemoryTableImp>(XiString("WorkParts"), work.Get(), false);
    const struct {
        const char* name;
        int32_t type;
    } fields[] = {{"A", kXiTypeVarString}, {"B", kXiTypeVarString}, {"F", kXiTypeVarString},
                  {"M", kXiTypeVarString}, {"V", kXiTypeBoolean},   {"K", kXiTypeBoolean},
                  {"T", kXiTypeBoolean},   {"S", kXiTypeLongInt}};
    for (const auto& f : fields)
        ASSERT_TRUE(existing->AddField(
            XiMake<XiDbFieldImp>(XiString(f.name), XiValueType(XiMake<XiDbDomainImp>(f.type))), true));
    auto key = XiMake<XiDbKeyImp>(XiString("ByA"), false);
    // The key is on A, not on S as in a work table the import builds itself. As texts, "1" sorts
    // before "z9".
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(existing->FieldAt(0)), false));
    ASSERT_TRUE(existing->AddKey(key));
    ASSERT_TRUE(work->AddTable(XiDbTable(existing.Get())));
    ASSERT_TRUE(work->BeginTransaction(false));
    // Sequence 1 goes to "z9" and 2 to "1", the reverse of the key order. Column 7 is S, the last
    // of the fields added above.
    for (auto [a, sequence] : {std::pair{"z9", 1}, std::pair{"1", 2}}) {
        XiDbRow row(new XiDbRowImp(*existing));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(XiString(a)));
        (void)row->ColumnAt(7)->GetValue()->AssignFrom(XiValue(int32_t{sequence}));
        ASSERT_TRUE(existing->InsertRecord(*row, true));
    }
    ASSERT_TRUE(work->EndTransaction(true));
    Build("Definition { Name( Items ) " + EditingOf("Parts", "WorkParts") +
          "  Repeat { Record { Table( Parts ) End( Line ) Field { Name( A ) } Field { Name( B ) } } } }\n");
    // The definition must have taken over the prepared table; otherwise the checks below would
    // look at another one.
    ASSERT_EQ(Definition()->EditingTableAt(0)->GetWorkTable().Get(), existing.Get());
    // "z9" does not convert to the numeric A and comes first by sequence. In key order "1" would
    // have been transferred before the failure, and Parts would hold a row.
    EXPECT_FALSE(Definition()->EditingTableAt(0)->ReimportAll());
    EXPECT_TRUE(Rows(Table("Parts")).empty()) << "the transfer stopped at the first row by sequence";
    EXPECT_EQ(Rows(*existing).size(), 2u);
}

TEST_F(EditableImportTest, AReimportUpdatesStoredRecordsInsertsTheOthersAndTransfersEveryRow) {
    // Stored records between new ones: the rows' lookups miss and hit in
    // turn. The run's bulk level on the work database is over: each work
    // row's own level is heard row by row, and the walk over the work rows
    // goes on after each deleted one.
    Build(ItemsDefinition("Window( Fix ) OnlyOnErrors( FALSE ) "));
    // OnlyOnErrors( FALSE ) has the window opened for good rows too, which is what leaves all five
    // in the work table after the run.
    XiDbTableImp& items = Table("Items");
    ASSERT_TRUE(shop->BeginTransaction(false));
    // The stored prices are a hundred times the id, so an updated row is easy to tell: record 2
    // goes from 200 to 20. Record 6 has no line in the input and must come out untouched.
    for (auto [id, label] : {std::pair{2, "old two"}, std::pair{4, "old four"}, std::pair{6, "six"}}) {
        XiDbRow row(new XiDbRowImp(items));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(int32_t{id}));
        (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(label));
        (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(int32_t{id * 100}));
        ASSERT_TRUE(items.InsertRecord(*row, true));
    }
    ASSERT_TRUE(shop->EndTransaction(true));
    // The window keeps the rows in the work table until the reimport.
    EXPECT_TRUE(Run("1,one,10\n2,two,20\n3,three,30\n4,four,40\n5,five,50\n"));
    ASSERT_EQ(g_windowsOpened, 1);
    XiDbTableImp& workItems = Table("WorkItems", work.Get());
    ASSERT_EQ(Rows(workItems).size(), 5u);
    auto real = XiMake<ChangeLog>();
    auto left = XiMake<ChangeLog>();
    // The clients are added after the run, so they hear the changes of the reimport and none of
    // the import before it.
    items.AddClient(XiDbClient(real), XiDbRow(), XiExpr(), kChanges);
    workItems.AddClient(XiDbClient(left), XiDbRow(), XiExpr(), kChanges);
    EXPECT_TRUE(Definition()->EditingTableAt(0)->ReimportAll());
    items.RemoveClient(real.Get());
    workItems.RemoveClient(left.Get());
    EXPECT_EQ(Rows(items), (std::vector<std::string>{"1|one|10", "2|two|20", "3|three|30", "4|four|40",
                                                     "5|five|50", "6|six|600"}));
    EXPECT_TRUE(Rows(workItems).empty());
    // The changes come in the order of the input lines: 1, 3 and 5 are not stored yet and are
    // inserted, 2 and 4 are found and updated.
    EXPECT_EQ(real->heard, (std::vector<std::string>{"I1|one", "U2|old two>2|two", "I3|three",
                                                     "U4|old four>4|four", "I5|five"}));
    EXPECT_EQ(left->heard, (std::vector<std::string>{"D1|one", "D2|two", "D3|three", "D4|four", "D5|five"}));
}

TEST_F(EditableImportTest, FixedWidthLinesLandInWorkRowsAndTheGoodOnesTransfer) {
    // Id 3, Label 6 and Price 4 characters; the second line's price is no
    // number; the third's label is cut at its width and its rest is read
    // as the price. The transfer stops at the second: the third stays
    // unchecked.
    Build("Definition { Name( Items ) Validate( FALSE ) " + EditingOf("Items", "WorkItems") +
          "  Repeat { Record { Table( Items ) End( Line ) Field { Name( Id ) Width( 3 ) }"
          " Field { Name( Label ) Width( 6 ) } Field { Name( Price ) Width( 4 ) } } } }\n");
    // The third line splits into "  3", "threef" and "old ", and its last two characters, 30,
    // belong to no field.
    EXPECT_FALSE(Run("  1one     10\n  2two     x5\n  3threefold 30\n"));
    EXPECT_EQ(Rows(Table("Items")), (std::vector<std::string>{"1|one|10"}));
    const std::vector<std::string> left = Rows(Table("WorkItems", work.Get()));
    ASSERT_EQ(left.size(), 2u);
    // The flags "001" mark column 2, the price. The row after it has null flags and a null
    // message, because no check has reached it.
    EXPECT_EQ(left[0].substr(0, 18), "2|two|x5|001|#2037") << left[0];
    EXPECT_EQ(left[1].substr(0, 22), "3|threef|old|null|null") << left[1];
}

TEST_F(EditableImportTest, EndStepOpensTheWindowOnlyWhenItShould) {
    const struct {
        const char* name;
        const char* options;
        const char* input;
        // Every case has one line of input, so the window count is 0 or 1, and a row that did not
        // reach Items is waiting in the work table.
        int windows;
        bool transferred; // the good row reached Items
    } cases[] = {
        {"only on errors, no errors", "Window( Fix ) ", "1,one,10\n", 0, true},
        {"only on errors, a missing label", "Window( Fix ) ", "1,,10\n", 1, false},
        {"always", "Window( Fix ) OnlyOnErrors( FALSE ) ", "1,one,10\n", 1, false},
        {"validation off opens it always", "Window( Fix ) Validate( FALSE ) ", "1,one,10\n", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_windowsOpened = 0;
        // Both tables outlive a case and are emptied before the run: the row with the empty label
        // would otherwise still be in WorkItems when the next case starts.
        Build(ItemsDefinition(c.options, "", "Required( TRUE )"));
        (void)Table("Items").DeleteAll();
        (void)Table("WorkItems", work.Get()).DeleteAll();
        // The run answers true even when rows stay behind for the window.
        EXPECT_TRUE(Run(c.input));
        EXPECT_EQ(g_windowsOpened, c.windows);
        EXPECT_EQ(Rows(Table("Items")).size(), c.transferred ? 1u : 0u);
    }
}

TEST_F(EditableImportTest, TrueAndFalseTextsCheckTheInputInWorkRows) {
    Build(ItemsDefinition("Window( Fix ) ", "", "TrueText( \"yes\" ) FalseText( \"no\" )"));
    // The third label matches neither text and is flagged. That one error opens the window, and
    // the two good rows stay in the work table with it.
    EXPECT_TRUE(Run("1,yes,1\n2,no,2\n3,maybe,3\n"));
    const std::vector<std::string> rows = Rows(Table("WorkItems", work.Get()));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].substr(0, 11), "1|TRUE|1|nu");
    EXPECT_EQ(rows[1].substr(0, 12), "2|FALSE|2|nu");
    // Neither text: TRUE with message 2037 and the flag of column 1.
    EXPECT_EQ(rows[2].substr(0, 15), "3|TRUE|3|01|#20") << rows[2];
    EXPECT_EQ(g_windowsOpened, 1);
}

TEST_F(EditableImportTest, TransferOfANumericZeroPassesOnlyWithoutADigitOneToNine) {
    Build(ItemsDefinition("Validate( FALSE ) "));
    XiCvEditingImportDefinitionImp* definition = Definition();
    XiCvEditingImportRecordImp* record = definition->EditingTableAt(0)->GetRecord();
    XiDbTableImp& workItems = Table("WorkItems", work.Get());
    // A text that is no number converts to zero, and that zero is accepted unless the text has a
    // digit from 1 to 9. So "abc" passes as "0" does, "x5" is reported because of its 5, and "12"
    // converts to a number other than zero.
    const struct {
        const char* price;
        bool passes;
    } cases[] = {{"0", true}, {"00.0", true}, {"", true}, {"12", true}, {"abc", true}, {"x5", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        XiDbRowGroup group = runtimetest::GroupOf("W", workItems);
        XiDbRowImp& row = *group->GetFirstRow();
        // The id has to be valid in every case, here "7", so that a message can come from the
        // price alone.
        row.ResetColumns();
        (void)row.ColumnAt(0)->GetValue()->AssignFrom(XiValue(XiString("7")));
        if (*c.price)
            (void)row.ColumnAt(2)->GetValue()->AssignFrom(XiValue(XiString(c.price)));
        else
            row.ColumnAt(2)->GetValue()->SetNull(true);
        record->CheckRow(*group, 0);
        // CheckRow leaves the message null when it found nothing to report, which is how a pass is
        // recognised.
        EXPECT_EQ(TextOf(row.FindColumn(XiString("M"))->GetValue()) == "null", c.passes)
            << TextOf(row.FindColumn(XiString("M"))->GetValue());
    }
}

TEST_F(EditableImportTest, RequiredEmptyInputReportsTheFieldsOwnMessage) {
    Build(ItemsDefinition("Window( Fix ) ", "Required( TRUE ) Message( \"price needed\" )"));
    EXPECT_TRUE(Run("1,one,\n2,two,\n"));
    const std::vector<std::string> rows = Rows(Table("WorkItems", work.Get()));
    ASSERT_EQ(rows.size(), 2u);
    // Read by columns: id 1, label one, no price, flags "001" for column 2, the definition's
    // message in place of a numbered one, V false, K true, T null and sequence 1.
    EXPECT_EQ(rows[0], "1|one|null|001|price needed|FALSE|TRUE|null|1");
    EXPECT_EQ(g_windowsOpened, 1);
}

} // namespace

namespace {

TEST_F(EditableImportTest, ADirectRecordStoresTheTextOfNeitherTruthTextAndReportsNothing) {
    // Parts has no editing table: its record writes straight into it.
    Build("Definition { Name( Items ) "
          "  Repeat { Record { Table( Parts ) End( Line ) Field { Name( A ) } "
          "Field { Name( B ) TrueText( \"yes\" ) FalseText( \"no\" ) } } } }\n");
    // B is a text column, so the two truth texts are stored as "1" and "0", and "maybe" goes in
    // unchanged. In a work row such a text is flagged instead.
    EXPECT_TRUE(Run("1,yes\n2,no\n3,maybe\n"));
    EXPECT_EQ(Rows(Table("Parts")), (std::vector<std::string>{"1|1", "2|0", "3|maybe"}));
    EXPECT_TRUE(dbtest::ReportedOf(runErrors).empty());
}

} // namespace

namespace {

TEST_F(EditableImportTest, AnExpressionComputesOverTheRealRowAtTransfer) {
    // The price is computed from the converted id, not read from the line.
    Build("Definition { Name( Items ) " + EditingOf("Items", "WorkItems") +
          "  Repeat { Record { Table( Items ) End( Line ) Field { Name( Id ) } Field { Name( Label ) } "
          "Expression { Name( Price ) Value( Items.Id * 10 ) } } } }\n");
    EXPECT_TRUE(DefinitionIds().empty());
    // The lines have no third item. Id 3 gives the price 3 * 10 = 30, and the work table ends up
    // empty because both rows were transferred.
    EXPECT_TRUE(Run("3,three\n4,four\n"));
    EXPECT_EQ(Rows(Table("Items")), (std::vector<std::string>{"3|three|30", "4|four|40"}));
    EXPECT_TRUE(Rows(Table("WorkItems", work.Get())).empty());

    // Without a target column the expression is reported.
    Build("Definition { Name( Items ) " + EditingOf("Items", "WorkItems") +
          "  Repeat { Record { Table( Items ) End( Line ) Field { Name( Id ) } "
          "Expression { Value( 1 ) } } } }\n");
    // The expression has no Name, so there is no column its value could go to. Reading the
    // definition reports 2008, before any run.
    const std::vector<int32_t> ids = DefinitionIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 2008), ids.end());
}

} // namespace

namespace {

TEST_F(EditableImportTest, AMissingWindowFailsTheRunAndKeepsTheWorkRows) {
    // Replaces the counting opener from SetUp with the runtime's own, which has to find the window
    // by name; Nowhere is not defined. With validation off the window is wanted even for a good
    // row.
    XiCvEditingImportDefinitionImp::SetWindowOpener(XiCvOpenEditingWindow);
    Build(ItemsDefinition("Window( Nowhere ) Validate( FALSE ) "));
    EXPECT_FALSE(Run("1,one,10\n"));
    EXPECT_TRUE(Rows(Table("Items")).empty());
    // The row is still there after the failure, so its input is not lost.
    EXPECT_EQ(Rows(Table("WorkItems", work.Get())).size(), 1u);
}

} // namespace

namespace {

TEST_F(EditableImportTest, CheckFieldRechecksOneFieldAndKeepsTheOtherFlags) {
    Build(ItemsDefinition("Validate( FALSE ) "));
    XiCvEditingImportRecordImp* record = Definition()->EditingTableAt(0)->GetRecord();
    XiDbTableImp& workItems = Table("WorkItems", work.Get());
    // The flags start as "101", for columns 0 and 2. Column 0 holds a valid "7", so its flag shows
    // that the other fields are not looked at again.
    const struct {
        const char* name;
        const char* field;
        const char* price;
        const char* flagsAfter;
        const char* messageAfter;
    } cases[] = {
        // A field that is valid now clears the message but keeps its flag.
        {"price now valid", "Price", "12", "101", "null"},
        {"price still bad", "Price", "x5", "101", "#2037"},
        {"no such field", "Nowhere", "x5", "101", "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbRowGroup group = runtimetest::GroupOf("W", workItems);
        XiDbRowImp& row = *group->GetFirstRow();
        // Every case starts from an old message, which must be gone afterwards. Even the unknown
        // field name clears it, and the bad price "x5" is not reported because Price was not the
        // field asked for.
        row.ResetColumns();
        (void)row.ColumnAt(0)->GetValue()->AssignFrom(XiValue(XiString("7")));
        (void)row.ColumnAt(2)->GetValue()->AssignFrom(XiValue(XiString(c.price)));
        (void)row.ColumnAt(3)->GetValue()->AssignFrom(XiValue(XiString("101")));
        (void)row.ColumnAt(4)->GetValue()->AssignFrom(XiValue(XiString("old message")));
        // Column 3 holds the flags and column 4 the message. Five characters are enough for both
        // outcomes, "null" and an id such as "#2037".
        record->CheckField(*group, XiString(c.field), 0);
        EXPECT_EQ(TextOf(row.ColumnAt(3)->GetValue()), c.flagsAfter);
        EXPECT_EQ(TextOf(row.ColumnAt(4)->GetValue()).substr(0, 5), c.messageAfter); // the id of the message
    }
}

} // namespace
