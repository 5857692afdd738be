// The iteration statement: its step from record to record, its body's status,
// its progress window and cancel, and the rows it leaves, run in the
// application's root context, on file databases in a temporary folder and
// memory tables; questions are answered through the platform's test answerer.

#include "tests/actions/db/database_actions_fixture.h"

namespace {

using namespace dbactionstest;

// --- The iteration's step to the next record ------------------------------------------------

// Each step of an iteration copies the record read into the statement's row
// and that into its saved row in one walk. Over a run of records (nulls,
// texts of several lengths after longer and shorter ones, numbers), each
// changed by the body before the next step, both rows must end exactly as
// CopyFrom and then WriteBack leave them, with saved rows and without.
TEST_F(DatabaseActionsTest, TheIterationStepLeavesTheRowsAsCopyAndWriteBack) {
    XiDbDatabase work;
    Root().GetWorkDatabase(work);
    auto table = XiMake<XiDbMemoryTableImp>(XiString("Steps"), work.Get(), false);
    const int32_t types[] = {kXiTypeLongInt, kXiTypeVarString, kXiTypeDouble};
    const char* names[] = {"Id", "Label", "Price"};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(table->AddField(
            XiMake<XiDbFieldImp>(XiString(names[i]), XiValueType(XiMake<XiDbDomainImp>(types[i]))), true));
    const std::string longText(200, 'w');
    const std::string label40 = "00000017:label-of-record-00000119-abcdef";
    struct Step {
        const char* name;
        const char* values[3]; // null: a null value
    } steps[] = {
        {"plain record", {"1", "first", "0.25"}},
        {"a long text", {"2", longText.c_str(), "-0"}},
        {"a short text after it", {"3", "x", "1e300"}},
        {"nulls", {nullptr, nullptr, nullptr}},
        {"values after nulls", {"5", label40.c_str(), "2.5"}},
        {"an empty text", {"6", "", "0"}},
        {"a text of 16", {"7", "0123456789abcdef", "-1.5"}},
        {"the same again", {"7", "0123456789abcdef", "-1.5"}},
    };
    auto read = XiMake<XiDbRowGroupImp>(*table);
    auto plainSaved = XiMake<XiDbRowGroupImp>(*read);
    auto takenSaved = XiMake<XiDbRowGroupImp>(*read);
    plainSaved->MakeSavedRows();
    takenSaved->MakeSavedRows();
    auto plain = XiMake<XiDbRowGroupImp>(*read);
    auto taken = XiMake<XiDbRowGroupImp>(*read);
    auto expectSame = [](const XiDbRow& got, const XiDbRow& want) {
        ASSERT_TRUE(got.IsSet() && want.IsSet());
        for (int32_t c = 0; c < want->GetColumnCount(); ++c) {
            SCOPED_TRACE(c);
            const XiValueImp& g = *got->ColumnAt(c)->GetValue();
            const XiValueImp& w = *want->ColumnAt(c)->GetValue();
            ASSERT_EQ(g.GetTypeCode(), w.GetTypeCode());
            EXPECT_EQ(g.IsNull(), w.IsNull());
            EXPECT_EQ(g.IsInitialised(), w.IsInitialised());
            if (const char* text = w.GetText()) {
                EXPECT_STREQ(g.GetText(), text);
                EXPECT_EQ(g.LengthOfText(g.GetText()), static_cast<int32_t>(std::strlen(text)));
                EXPECT_EQ(g.GetLength(), w.GetLength());
            } else if (!w.IsNull()) {
                const double a = g.GetStoredNumber();
                const double b = w.GetStoredNumber();
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
                int32_t x = 0, y = 0;
                EXPECT_EQ(g.PeekLongInt(x), w.PeekLongInt(y));
                EXPECT_EQ(x, y);
            }
        }
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const XiDbRow& row = read->AccessRowAt(0)->GetRow();
        for (int c = 0; c < 3; ++c) {
            const XiValue& value = row->ColumnAt(c)->GetValue();
            if (step.values[c])
                (void)value->SetFromData(kXiTypeVarString, step.values[c]);
            else
                value->SetNull(true);
        }
        plainSaved->CopyFrom(*read);
        plainSaved->WriteBack();
        XiCvTakeIterationRows(*takenSaved, *read);
        plain->CopyFrom(*read);
        plain->WriteBack();
        XiCvTakeIterationRows(*taken, *read);
        expectSame(takenSaved->AccessRowAt(0)->GetRow(), plainSaved->AccessRowAt(0)->GetRow());
        expectSame(takenSaved->AccessRowAt(0)->GetSavedRow(), plainSaved->AccessRowAt(0)->GetSavedRow());
        expectSame(taken->AccessRowAt(0)->GetRow(), plain->AccessRowAt(0)->GetRow());
        EXPECT_TRUE(taken->AccessRowAt(0)->GetSavedRow().IsEmpty());
        // The body changes the row; the saved row keeps the record as read.
        for (const XiDbRowGroup& group : {plainSaved, takenSaved, plain, taken})
            (void)group->AccessRowAt(0)->GetRow()->ColumnAt(1)->GetValue()->SetFromData(
                kXiTypeVarString, "changed by the body, longer than most");
        expectSame(takenSaved->AccessRowAt(0)->GetSavedRow(), plainSaved->AccessRowAt(0)->GetSavedRow());
    }
}

// --- Iterating -----------------------------------------------------------------------------

// A statement of the tests' own inside an iteration's body: notes the label
// of the current "Items" row and whether the table checks references,
// writes a record into "Log", and answers the status asked for at the item
// asked for.
struct ProbeRecord {
    std::vector<std::string> labels;
    std::vector<bool> checks;
    int32_t stopAt = 0;
    ExecuteStatus stopStatus = kXiExecuteGoOn;
    XiDbTableImp* log = nullptr;
    bool scribble = false;   // the body overwrites the key and label it read
    std::string deleteLabel; // the body deletes the record of this label
    bool endsLevel = false;  // the body ends the transaction level open around it
    // The exact state of every value of the row and of its saved row, one
    // entry per body run; when set, the body then overwrites every value.
    std::vector<std::string>* states = nullptr;
};

// What a value holds, down to the bytes that a null text keeps.
std::string StateOf(const XiValueImp& value) {
    std::string out = std::to_string(value.GetTypeCode()) + (value.IsNull() ? " null" : " set") +
                      (value.IsInitialised() ? "" : " uninitialised") + " length " +
                      std::to_string(value.GetLength()) + ": ";
    const int32_t code = value.GetTypeCode();
    if (const char* text = value.GetText()) {
        out += "\"" + std::string(text) + "\" measured " + std::to_string(value.LengthOfText(text));
    } else if (code == kXiTypeLongInt || code == kXiTypeDouble || code == kXiTypeNumeric) {
        const double stored = value.GetStoredNumber();
        uint64_t bits = 0;
        std::memcpy(&bits, &stored, sizeof bits);
        out += std::to_string(code == kXiTypeLongInt ? bits & 0xFFFFFFFFu : bits);
    } else if (!value.IsNull()) {
        XiString text;
        const_cast<XiValueImp&>(value).ToString(text);
        out += text.c_str();
    }
    return out;
}

std::string StatesOf(const XiDbRowImp& row) {
    std::string out;
    for (int32_t i = 0; i < row.GetColumnCount(); ++i)
        out += StateOf(*row.ColumnAt(i)->GetValue()) + "; ";
    return out;
}
ProbeRecord& Probe() {
    static ProbeRecord record;
    return record;
}

class ProbeAction : public XiResActionImp {
    XI_TYPE_KIND(ProbeAction, XiResActionImp)

public:
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue&) override {
        XiDbAccessRow row;
        for (XiCvContextImp* at = FindContextOf(context.Get()); at && row.IsEmpty();
             at = FindContextAbove(at))
            at->FindAccessRow(row, XiString("Items"));
        ProbeRecord& probe = Probe();
        XiString text;
        if (row.IsSet())
            row->GetRow()->ColumnAt(1)->GetValue()->ToString(text);
        probe.labels.emplace_back(text.c_str());
        probe.checks.push_back(row.IsSet() && row->GetTable()->Switches().ChecksReferences());
        if (probe.states && row.IsSet()) {
            const XiDbRow& saved = row->GetSavedRow();
            probe.states->push_back("row " + StatesOf(*row->GetRow()) + "saved " +
                                    (saved.IsSet() ? StatesOf(*saved) : "none"));
            // A text longer than any read, and numbers where the next
            // record may have nulls.
            const std::string overwrite(90, 'o');
            for (int32_t i = 0; i < row->GetRow()->GetColumnCount(); ++i) {
                XiValueImp& value = *row->GetRow()->ColumnAt(i)->GetValue();
                (void)value.AssignFrom(XiValue(value.GetText() ? overwrite.c_str() : "3"));
            }
        }
        if (probe.scribble && row.IsSet()) {
            const int32_t key = 1;
            (void)row->GetRow()->ColumnAt(0)->GetValue()->SetFromData(kXiTypeLongInt, &key);
            (void)row->GetRow()->ColumnAt(1)->GetValue()->SetFromData(kXiTypeVarString, "scribbled");
        }
        if (row.IsSet() && !probe.deleteLabel.empty() && probe.deleteLabel == text.c_str()) {
            EXPECT_TRUE(row->GetTable()->DeleteRecord(*row->GetRow(), XiHandleBase()));
        }
        if (probe.log) {
            XiDbRow entry = dbtest::RowOf(*probe.log, {nullptr});
            EXPECT_TRUE(probe.log->InsertRecord(*entry, false));
        }
        if (probe.endsLevel && probe.log) {
            EXPECT_TRUE(probe.log->GetDatabase()->EndTransaction(true));
        }
        return static_cast<int32_t>(probe.labels.size()) == probe.stopAt ? probe.stopStatus : kXiExecuteGoOn;
    }
    void Clone(XiResAction& out) const override { out = XiMake<ProbeAction>(); }
};

// A progress window that records what it shows and may be cancelled.
class TestProgress : public XiDbProgressBarImp {
public:
    bool IsCancelled() override { return cancel; }
    int32_t GetRange() override { return range; }
    void SetPosition(int32_t position) override { positions.push_back(position); }
    void SetStep(int32_t) override {}
    void SetRange(int32_t steps) override { range = steps; }
    void SetTitle(const XiString& text) override { line1 = text.c_str(); }
    void SetMessage(const XiString& text) override { line2 = text.c_str(); }
    void SetCaption(const XiString& text) override { captions.emplace_back(text.c_str()); }
    static XiHandle<TestProgress>& Last() {
        static XiHandle<TestProgress> last;
        return last;
    }
    static bool& CancelNext() {
        static bool cancel = false;
        return cancel;
    }
    bool cancel = false;
    int32_t range = 0;
    std::vector<int32_t> positions;
    std::string line1, line2;
    std::vector<std::string> captions;
};

class IterateTest : public DatabaseActionsTest {
protected:
    void SetUp() override {
        DatabaseActionsTest::SetUp();
        ASSERT_TRUE(RegisterAction(9901, [](XiResourceImp&, const XiResVariableContext&) -> XiResActionImp* {
            return new ProbeAction;
        }));
        Probe() = ProbeRecord();
        ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"iterate\") }"));
        log = Table(shop, "Log");
        Probe().log = log.Get();
        XiCvServiceHooks hooks = GetServiceHooks();
        hooks.makeProgressBar = [](XiHandleBase& out, const XiString& title) {
            auto made = XiMake<TestProgress>();
            made->captions.emplace_back(title.c_str());
            made->cancel = TestProgress::CancelNext();
            TestProgress::Last() = made;
            out = made;
        };
        savedServices = SetServiceHooks(hooks);
        TestProgress::CancelNext() = false;
    }
    void TearDown() override {
        SetServiceHooks(savedServices);
        TestProgress::Last().Reset();
        Probe() = ProbeRecord();
        log.Reset();
        DatabaseActionsTest::TearDown();
    }
    // Runs the first statement into a result that starts as the sentinel.
    ExecuteStatus RunIterate(const std::string& text, XiValue& result) {
        XiResAction group = Load(text);
        XiResAction first;
        static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(first, 0);
        return first->Execute(XiResVariableContext(application->GetRootContext()), result);
    }

    XiHandle<XiDbTableImp> log;
    XiCvServiceHooks savedServices;
};

// The body's status ends the loop and decides whether its level is kept;
// levels that log row by row (TransactionOption) and table by table alike.
TEST_F(IterateTest, TheBodysStatusEndsTheLoopAndDecidesTheLevel) {
    Fill(3);
    struct Case {
        const char* name;
        int32_t stopAt;
        ExecuteStatus stop;
        ExecuteStatus returned;
        bool resultStored; // else the result keeps its first value
        int32_t items;     // the body ran this often
        int32_t logged;    // what its writes left in "Log"
    } cases[] = {
        {"to the end", 0, kXiExecuteGoOn, kXiExecuteGoOn, true, 3, 3},
        {"break", 2, kXiExecuteBreak, kXiExecuteGoOn, false, 2, 2},
        {"abort", 2, kXiExecuteAbort, kXiExecuteAbort, false, 2, 0},
        {"return", 2, kXiExecuteReturn, kXiExecuteReturn, false, 2, 2},
        {"continue goes on", 1, kXiExecuteContinue, kXiExecuteGoOn, true, 3, 3},
    };
    // Per-row and table-level transactions alike: an abort keeps nothing.
    for (const char* option : {" TransactionOption(TRUE)", ""}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + option);
            ASSERT_TRUE(log->DeleteAll() || log->GetRecordCount() == 0);
            Probe().labels.clear();
            Probe().stopAt = c.stopAt;
            Probe().stopStatus = c.stop;
            XiValue result(XiString("untouched"));
            EXPECT_EQ(RunIterate(std::string("RecordsIterate { Table(Shop.Items) ShowProgress(FALSE)") +
                                     option + " Body { Probe(x) } }",
                                 result),
                      c.returned);
            EXPECT_EQ(static_cast<int32_t>(Probe().labels.size()), c.items);
            EXPECT_EQ(result.AsString() == "untouched", !c.resultStored);
            if (c.resultStored) {
                EXPECT_TRUE(result.AsBoolean());
            }
            EXPECT_EQ(RecordCount(*log), c.logged) << "committed or aborted with the loop";
            EXPECT_EQ(shop->ChangeLog().GetDeferredLevelCount() + shop->ChangeLog().GetEngineLevelCount(), 0)
                << "the level is closed";
        }
    }
    EXPECT_EQ(Probe().labels[0], "record 1");
}

// The body's row is its own: a body that overwrites the key and the label
// it was given neither moves the walk nor reaches the next record, whether
// the walk reads straight through or through the view's record list.
TEST_F(IterateTest, ABodyChangingItsRowLeavesTheWalkAlone) {
    Fill(4);
    Probe().scribble = true;
    const std::vector<std::string> expected = {"record 1", "record 2", "record 3", "record 4"};
    for (const char* progress : {"FALSE", "TRUE"}) {
        SCOPED_TRACE(std::string("ShowProgress ") + progress);
        Probe().labels.clear();
        XiValue result(false);
        EXPECT_EQ(RunIterate(std::string("RecordsIterate { Table(Shop.Items) ShowProgress(") + progress +
                                 ") Body { Probe(x) } }",
                             result),
                  kXiExecuteGoOn);
        EXPECT_TRUE(result.AsBoolean());
        EXPECT_EQ(Probe().labels, expected);
    }
    EXPECT_EQ(RecordCount(*items), 4);
}

// A body deleting the record it was given: the walk goes on with the next
// record, and after the last one it ends, whether the walk reads straight
// through or finds its record again at every step (with a progress window).
TEST_F(IterateTest, ABodyDeletingItsRecordMovesTheWalkOnOnce) {
    const std::vector<std::string> all = {"record 1", "record 2", "record 3", "record 4"};
    for (const char* progress : {"FALSE", "TRUE"}) {
        for (const char* deleted : {"record 2", "record 4"}) {
            SCOPED_TRACE(std::string("ShowProgress ") + progress + ", deleting " + deleted);
            ASSERT_TRUE(items->DeleteAll() || items->GetRecordCount() == 0);
            Fill(4);
            Probe().labels.clear();
            Probe().deleteLabel = deleted;
            Probe().log = nullptr; // the body writes nothing else
            XiValue result(false);
            EXPECT_EQ(RunIterate(std::string("RecordsIterate { Table(Shop.Items) ShowProgress(") + progress +
                                     ") Body { Probe(x) } }",
                                 result),
                      kXiExecuteGoOn);
            EXPECT_TRUE(result.AsBoolean());
            EXPECT_EQ(Probe().labels, all);
            EXPECT_EQ(RecordCount(*items), 3);
        }
    }
}

// A walk that reads straight through its table puts each record into the
// body's row, whose saved row then takes it; a walk with a progress window
// reads into the view's group and copies from there. Over records of every
// field kind (nulls, empty, short and long texts, the ends of each number
// type), with a body that overwrites every value it was given, both leave
// the body's row and its saved row in the same state at every step.
TEST_F(IterateTest, AStraightWalkLeavesTheRowsAsTheWalkThroughTheViewsGroup) {
    XiDbDatabase kinds =
        Define("Name(Kinds) Version(\"1\") Table{Name(Items) Field{Name(Id) DataType(LongInt)}"
               " Field{Name(Label) DataType(VarString) Length(120) AllowNull(true)}"
               " Field{Name(Code) DataType(String) Length(10) AllowNull(true)}"
               " Field{Name(Small) DataType(ShortInt) AllowNull(true)}"
               " Field{Name(Count) DataType(LongInt) AllowNull(true)}"
               " Field{Name(Ratio) DataType(Float) AllowNull(true)}"
               " Field{Name(Price) DataType(Double) AllowNull(true)}"
               " Field{Name(Amount) DataType(Numeric) Length(10) Precision(2) AllowNull(true)}"
               " Field{Name(Flag) DataType(Boolean) AllowNull(true)}"
               " Field{Name(Day) DataType(Date) AllowNull(true)}"
               " Field{Name(At) DataType(DateTime) AllowNull(true)}"
               " Field{Name(Clock) DataType(Time) AllowNull(true)} Key{Part(Id)}}");
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Kinds) Path(\"kinds\") }"));
    XiHandle<XiDbTableImp> table = Table(kinds, "Items");
    ASSERT_TRUE(table.IsSet());
    const std::string long100(100, 'L');
    const std::string text16 = "0123456789abcdef", text33 = "00000017:label-of-record-00000119";
    const std::string text64(64, 's'), text65(65, 't');
    const std::vector<std::vector<const char*>> records = {
        {"1", "first", "abc", "-7", "42", "1.5", "0.25", "12.34", "TRUE", "2024-02-29", "2024-02-29 13:05:09",
         "13:05:09"},
        {"2", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr},
        {"3", long100.c_str(), "", "-32767", "2147483647", "-0.5", "-1e300", "-0.5", "FALSE", "1999-12-31",
         "1999-12-31 23:59:59", "00:00:00"},
        {"4", "", "0123456789", "32767", "-2147483647", "0", "-0", "99999999.99", nullptr, nullptr, nullptr,
         nullptr},
        {"5", text16.c_str(), "x", "0", "0", "3.25", "1e300", "0", "TRUE", "2000-01-01",
         "2000-01-01 00:00:00", "12:00:00"},
        {"6", text33.c_str(), nullptr, "1", "-1", nullptr, "0.1", nullptr, "FALSE", nullptr, nullptr,
         nullptr},
        {"7", text64.c_str(), "abcdefghij", nullptr, "7", "2", "2", "0.01", nullptr, "2024-01-31", nullptr,
         nullptr},
        {"8", text65.c_str(), "y", "5", nullptr, "-2", "-2", "-0.01", "TRUE", nullptr, nullptr, "23:59:59"},
        {"9", "last", "z", "9", "9", "9", "9", "9", "FALSE", "2024-12-31", "2024-12-31 12:30:00", "01:02:03"},
    };
    ASSERT_TRUE(kinds->BeginTransaction(false));
    for (const std::vector<const char*>& record : records) {
        XiDbRow row = dbtest::RowOf(*table, record);
        // Dates and times of day come as date-time values.
        for (int32_t column : {9, 10}) {
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
            const char* text = record[static_cast<size_t>(column)];
            if (!text ||
                std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) < 3)
                continue;
            ASSERT_TRUE(row->ColumnAt(column)->GetValue()->AssignFrom(XiValue(
                XiHandle<XiDateTimeImp>(new XiDateTimeImp(year, month, day, hour, minute, second, 0)))));
        }
        ASSERT_TRUE(table->InsertRecord(*row, false));
    }
    ASSERT_TRUE(kinds->EndTransaction(true));

    Probe().log = nullptr;
    std::vector<std::string> straight, general;
    for (const char* progress : {"FALSE", "TRUE"}) {
        SCOPED_TRACE(std::string("ShowProgress ") + progress);
        std::vector<std::string>& states = progress[0] == 'F' ? straight : general;
        Probe().states = &states;
        XiResAction group = Load(std::string("RecordsIterate { Table(Kinds.Items) ShowProgress(") + progress +
                                 ") Body { Probe(x) } }");
        XiResAction first;
        static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(first, 0);
        XiValue result(false);
        ASSERT_EQ(first->Execute(XiResVariableContext(application->GetRootContext()), result),
                  kXiExecuteGoOn);
        EXPECT_TRUE(result.AsBoolean());
        ASSERT_EQ(states.size(), records.size());
        // Only the walk without a window steps without looking at its key.
        auto* iterate = static_cast<XiCvActionRecordsIterateImp*>(first.Get());
        EXPECT_EQ(iterate->view->StepsIgnoreKey(), progress[0] == 'F');
    }
    Probe().states = nullptr;
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(records[i][0]);
        EXPECT_EQ(straight[i], general[i]);
        EXPECT_EQ(straight[i].find("saved none"), std::string::npos) << "the rows have saved rows";
    }
    EXPECT_NE(straight[0].find("\"first\""), std::string::npos);
    EXPECT_NE(straight[2].find(long100), std::string::npos);
    EXPECT_NE(straight[0].find("2024"), std::string::npos) << "the dates were read";
}

TEST_F(IterateTest, TheSuspendOptionReachesTheViewMadeBeforeIt) {
    struct Case {
        const char* text;
        bool option;
    } cases[] = {
        {"RecordsIterate { Table(Shop.Items) SuspendOption(TRUE) }", true},
        {"RecordsIterate { Table(Shop.Items) }", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XiResAction group = Load(c.text), action;
        ASSERT_TRUE(group.IsSet());
        static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(action, 0);
        auto* iterate = dynamic_cast<XiCvActionRecordsIterateImp*>(action.Get());
        ASSERT_NE(iterate, nullptr);
        ASSERT_TRUE(iterate->view.IsSet());
        EXPECT_EQ(iterate->view->Settings().GetSuspendOption(), c.option);
    }
}

TEST_F(IterateTest, AnEmptyViewGivesTrueAndTheChecksAreOnAfterwards) {
    items->Switches().SetCheckReferences(false);
    EXPECT_TRUE(RunTrue("RecordsIterate { Table(Shop.Items) Body { Probe(x) } }"));
    EXPECT_TRUE(Probe().labels.empty());
    EXPECT_TRUE(items->Switches().ChecksReferences());
    EXPECT_EQ(shop->ChangeLog().GetDeferredLevelCount() + shop->ChangeLog().GetEngineLevelCount(), 0);
    Fill(2);
    EXPECT_TRUE(RunTrue("RecordsIterate { Table(Shop.Items) SuspendChecks(TRUE) Body { Probe(x) } }"));
    EXPECT_EQ(Probe().checks, (std::vector<bool>{false, false})) << "off while the body runs";
    EXPECT_TRUE(items->Switches().ChecksReferences());
    // Without a body nothing runs and the answer is false.
    EXPECT_FALSE(RunTrue("RecordsIterate { Table(Shop.Items) }"));
}

// A body that ends the walk's own level (as a script's EndTransaction can)
// leaves the walk nothing to commit: that is no refused commit, and the
// walk still answers true with the body's write kept.
TEST_F(IterateTest, ABodyThatEndsTheWalksLevelStillAnswersTrue) {
    Fill(1);
    Probe().endsLevel = true;
    EXPECT_TRUE(RunTrue("RecordsIterate { Table(Shop.Items) Body { Probe(x) } }"));
    Probe().endsLevel = false;
    EXPECT_EQ(Probe().labels.size(), 1u);
    EXPECT_EQ(RecordCount(*log), 1);
    EXPECT_EQ(shop->ChangeLog().GetDeferredLevelCount() + shop->ChangeLog().GetEngineLevelCount(), 0);
}

TEST_F(IterateTest, TheProgressWindowShowsTheRunAndItsCancelAborts) {
    Fill(3);
    EXPECT_TRUE(RunTrue("RecordsIterate { Table(Shop.Items) ProgressText(\"Counting\") Body { Probe(x) } }"));
    ASSERT_TRUE(TestProgress::Last().IsSet());
    EXPECT_EQ(TestProgress::Last()->range, 3);
    EXPECT_EQ(TestProgress::Last()->positions, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(TestProgress::Last()->line2, "Items");
    EXPECT_EQ(TestProgress::Last()->captions, std::vector<std::string>{"Counting"})
        << "a literal is shown once";

    Probe().labels.clear();
    TestProgress::CancelNext() = true;
    EXPECT_FALSE(RunTrue("RecordsIterate { Table(Shop.Items) TransactionOption(TRUE) Body { Probe(x) } }"));
    EXPECT_EQ(Probe().labels.size(), 1u) << "the loop stops after the current item";
    EXPECT_EQ(RecordCount(*log), 3) << "the cancelled run's write is undone";
}

// A cancelled or aborted run takes its body's writes back, whether its
// level logs row by row or table by table, on a file table and on a memory
// table of the same database; a run to the end keeps them.
TEST_F(IterateTest, ACancelledOrAbortedRunTakesItsWritesBackOnEveryTableKind) {
    Fill(3);
    XiDbTable memo(new XiDbMemoryTableImp(XiString("Memo"), shop.Get(), false));
    XiDbField id(new XiDbFieldImp(XiString("Id"), XiSharedValueType(kXiTypeLongInt)));
    ASSERT_TRUE(memo->AddField(id, true));
    XiDbKey key(new XiDbKeyImp(XiString("Primary"), false));
    key->SetSequential(true);
    key->AddField(XiDbIndexField(new XiDbIndexFieldImp(id, false)));
    ASSERT_TRUE(memo->AddKey(key));
    ASSERT_TRUE(shop->AddTable(memo));
    enum Ending { kCancel, kAbort, kToTheEnd };
    struct Case {
        const char* name;
        XiDbTableImp* target;
        const char* option;
        Ending ending;
        int32_t added; // records the run leaves in the target
    } cases[] = {
        {"file table, table-level, cancelled", log.Get(), "", kCancel, 0},
        {"file table, row by row, cancelled", log.Get(), " TransactionOption(TRUE)", kCancel, 0},
        {"memory table, table-level, cancelled", memo.Get(), "", kCancel, 0},
        {"memory table, row by row, cancelled", memo.Get(), " TransactionOption(TRUE)", kCancel, 0},
        {"memory table, table-level, aborted", memo.Get(), "", kAbort, 0},
        {"memory table, row by row, aborted", memo.Get(), " TransactionOption(TRUE)", kAbort, 0},
        {"memory table, table-level, to the end", memo.Get(), "", kToTheEnd, 3},
        {"file table, table-level, to the end", log.Get(), "", kToTheEnd, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = RecordCount(*c.target);
        Probe() = ProbeRecord();
        Probe().log = c.target;
        if (c.ending == kAbort) {
            Probe().stopAt = 2;
            Probe().stopStatus = kXiExecuteAbort;
        }
        TestProgress::CancelNext() = c.ending == kCancel;
        XiValue result(XiString("untouched"));
        (void)RunIterate(
            std::string("RecordsIterate { Table(Shop.Items)") + c.option + " Body { Probe(x) } }", result);
        EXPECT_EQ(RecordCount(*c.target), before + c.added);
        EXPECT_EQ(shop->ChangeLog().GetDeferredLevelCount() + shop->ChangeLog().GetEngineLevelCount(), 0)
            << "the level is closed";
    }
    TestProgress::CancelNext() = false;
}

TEST_F(IterateTest, SourcesAreCheckedWhileReadingAndANamedViewIsFoundAtBind) {
    Load("RecordsIterate { Table(Shop.Items) ViewName(Other) Body { Probe(x) } }"
         " RecordsIterate { Table(Shop.Nowhere) Body { Probe(x) } }");
    EXPECT_EQ(Codes(loadErrors), (std::vector<std::string>{"101/3104", "101/602"}));
    Fill(2);
    auto view = XiMake<XiDbViewImp>(*items);
    view->Bind(XiResScope(application->GetRootContext()));
    Root().AddViewScope(view);
    loadErrors = XiMake<XiErrorGroupImp>(0);
    EXPECT_TRUE(RunTrue("RecordsIterate { ViewName(items) Body { Probe(x) } }"));
    EXPECT_EQ(Probe().labels, (std::vector<std::string>{"record 1", "record 2"}));
    Load("RecordsIterate { ViewName(Missing) Body { Probe(x) } }");
    EXPECT_EQ(Codes(loadErrors), std::vector<std::string>{"101/2029"});
}

TEST_F(IterateTest, DroppedRecordsReachTheTargetRowOfTheirTable) {
    Fill(2);
    Scope(*items, "Items");
    // No drop under way: nothing runs, the note says so, the sequence is empty.
    EXPECT_TRUE(RunTrue("DropRecordsIterate { Target(Items) Body { Probe(x) } }"));
    EXPECT_EQ(Codes(notes), std::vector<std::string>{"106/3098"});
    EXPECT_TRUE(Probe().labels.empty());

    auto dropped = XiMake<XiDbViewImp>(*items);
    dropped->Bind(XiResScope(application->GetRootContext()));
    SetDropUnderWay(items, dropped);
    EXPECT_TRUE(RunTrue("DropRecordsIterate { Target(Items) Body { Probe(x) } }"));
    EXPECT_EQ(Probe().labels, (std::vector<std::string>{"record 1", "record 2"}));
    EXPECT_EQ(shop->ChangeLog().GetDeferredLevelCount() + shop->ChangeLog().GetEngineLevelCount(), 0);

    // Records of another table than the target row's.
    SetDropUnderWay(log, dropped);
    notes = XiMake<XiErrorGroupImp>(0);
    SetActionNoteErrors(XiError(notes));
    EXPECT_TRUE(RunTrue("DropRecordsIterate { Target(Items) Body { Probe(x) } }"));
    EXPECT_EQ(Codes(notes), std::vector<std::string>{"106/3099"});
    EXPECT_EQ(Probe().labels.size(), 2u);
    SetDropUnderWay(XiHandle<XiDbTableImp>(), XiDbView());
}

} // namespace
