// The statements over a browser window's column list: the value texts
// filled from a row's record, and written back through the
// "BrowserResult" row as an insert, update and delete of Items, read back
// from the file database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/db/browser_record_actions.h"
#include "db/core/access_row.h"
#include "tests/runtime/windows/actions/browser_fixture.h"

namespace {

using namespace browsertest;

// Fixture whose tests share one open window. OpenBrowser, or the test itself, must set window
// before Make or Run is called, since both take the variable context from it.
class BrowserRecordActionsTest : public BrowserWindowTest {
protected:
    // Opens the browser over every column of Items; its column list.
    XiCvBrowserColumnListImp* OpenBrowser(bool withResultRow) {
        // EXPECT rather than ASSERT is used because this method returns a value. A browser that
        // did not open shows up as a null return, which the tests check before going on.
        const auto statement = Make({Text(3024, "Browse"), Text(3341, "Items")});
        EXPECT_TRUE(Open(*statement));
        window = Window();
        if (window.IsEmpty())
            return nullptr;
        // The row is pushed onto the context's scope under the kXiBrowserResultRow name, where the
        // insert, update and delete statements look for it. With false the scope lacks it, and
        // those statements give false.
        if (withResultRow) {
            resultRow = XiMake<XiDbAccessRowImp>(XiString(kXiBrowserResultRow), *items);
            window->GetContext()->PushSingleRowScope(resultRow, XiDbView(), false, XiDbClient());
        }
        return Find<XiCvBrowserColumnListImp>(window, 21);
    }
    // The statement of the type read from the properties, bound in the window.
    template <class Statement>
    XiHandle<Statement> Make(XiResKeywordId code, const std::vector<Prop>& properties) {
        // Whatever the reader reports is collected in readErrors, so a test can check reading
        // apart from running.
        XiResource reader = PropertyReader(Composite(code, properties), readErrors);
        auto statement = XiMake<Statement>(*reader);
        statement->Bind(XiResVariableContext(window->GetContext()));
        return statement;
    }
    using BrowserWindowTest::Make;
    template <class Statement> bool Run(Statement& statement) {
        // The result starts as true, so false can only come from a statement that wrote it. A
        // statement that leaves the result alone also makes Run return true.
        const XiValue result(true);
        EXPECT_EQ(statement.Execute(XiResVariableContext(window->GetContext()), result), kXiExecuteGoOn);
        return result.AsBoolean();
    }
    // The value texts typed for the columns, in column-list key order.
    static void Type(XiCvBrowserColumnListImp& columns, const std::vector<const char*>& texts) {
        XiDbTableImp& table = *columns.GetTable();
        // A table without a database is allowed; both transaction steps are then skipped.
        XiDbDatabaseImp* database = table.GetDatabase();
        ASSERT_TRUE(!database || database->BeginTransaction(true));
        XiDbView all = XiMake<XiDbViewImp>(table);
        // The records are gathered before any is changed, so the updates do not disturb the walk
        // through the view.
        std::vector<XiDbRow> records;
        XiDbRowGroup record;
        for (bool more = all->First(record); more && record.IsSet();) {
            auto copy = XiMake<XiDbRowImp>(table);
            copy->CopyValuesFrom(*record->GetFirstRow());
            records.push_back(copy);
            XiDbRowGroup next;
            more = all->Next(record, next);
            record = next;
        }
        // One text is needed per column record: Items shows three columns, so each call passes
        // three texts.
        ASSERT_EQ(records.size(), texts.size());
        for (size_t i = 0; i < records.size(); ++i) {
            // UpdateRecord takes the record as read and the record as wanted, so the change is
            // made on a second copy and records[i] keeps the old values.
            auto changed = XiMake<XiDbRowImp>(table);
            changed->CopyValuesFrom(*records[i]);
            ASSERT_TRUE(changed->ColumnAt(4)->GetValue()->AssignFrom(XiValue(texts[i])));
            ASSERT_TRUE(table.UpdateRecord(*records[i], *changed));
        }
        ASSERT_TRUE(!database || database->EndTransaction(true));
    }
    // "id:a:b" of every record of Items, read from the table.
    std::vector<std::string> StoredItems() {
        std::vector<std::string> out;
        // A new view is made on each call, so the walk starts from the first record and reflects
        // earlier writes.
        XiDbView all = XiMake<XiDbViewImp>(*items);
        XiDbRowGroup record;
        for (bool more = all->First(record); more && record.IsSet();) {
            const XiDbRow& row = record->GetFirstRow();
            std::string line;
            for (int32_t i = 0; i < 3; ++i) {
                const XiValue v = row->ColumnAt(i)->GetValue();
                // A null value is written as "null", which keeps it distinct from an empty text.
                // Values 1, 50 and 100 give "1:50:100".
                line += (i ? ":" : "") + std::string(v->IsNull() ? "null" : v.AsString().c_str());
            }
            out.push_back(line);
            XiDbRowGroup next;
            more = all->Next(record, next);
            record = next;
        }
        return out;
    }

    void TearDown() override {
        // Windows are closed and their pending messages handled while the row and window handles
        // are still held. The handles are released next, and the base teardown comes last.
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        resultRow.Reset();
        window.Reset();
        BrowserWindowTest::TearDown();
    }

    XiHandle<XiCvWindowImp> window;
    // Stays empty unless OpenBrowser(true) ran. It is the same row the window's scope holds, so
    // calls on it here affect what the statements see.
    XiDbAccessRow resultRow;
};

TEST_F(BrowserRecordActionsTest, TypedValuesAreInsertedUpdatedAndDeletedThroughTheResultRow) {
    XiCvBrowserColumnListImp* columns = OpenBrowser(true);
    ASSERT_NE(columns, nullptr);
    // Records come back in id order. Record 6 therefore lands at the end, and push_back, back and
    // pop_back are enough to follow it.
    std::vector<std::string> expected = {"1:50:100", "2:20:500", "3:40:300", "4:10:200", "5:30:400"};
    ASSERT_EQ(StoredItems(), expected);

    Type(*columns, {"6", "60", "600"});
    const auto insert = Make<XiCvActionBrowserInsertImp>(kXiKwBrowserInsertStatement, {});
    EXPECT_TRUE(Run(*insert)) << ::testing::PrintToString(Messages());
    expected.push_back("6:60:600");
    EXPECT_EQ(StoredItems(), expected);

    // The result row now holds record 6 as read, as after a selection.
    resultRow->KeepSavedRow();
    // The id stays 6 while the other two values go from 60 and 600 to 61 and 601, so the update
    // must change the existing record and not add one.
    Type(*columns, {"6", "61", "601"});
    const auto update = Make<XiCvActionBrowserUpdateImp>(kXiKwBrowserUpdateStatement, {});
    EXPECT_TRUE(Run(*update)) << ::testing::PrintToString(Messages());
    expected.back() = "6:61:601";
    EXPECT_EQ(StoredItems(), expected);

    // Nothing is typed and KeepSavedRow is not called again, so the delete must find record 6 from
    // the state the update left.
    const auto erase = Make<XiCvActionBrowserDeleteImp>(kXiKwBrowserDeleteStatement, {});
    EXPECT_TRUE(Run(*erase)) << ::testing::PrintToString(Messages());
    expected.pop_back();
    EXPECT_EQ(StoredItems(), expected);
}

TEST_F(BrowserRecordActionsTest, WithoutTheResultRowNothingIsWritten) {
    XiCvBrowserColumnListImp* columns = OpenBrowser(false);
    ASSERT_NE(columns, nullptr);
    // Id 7 is not in use and all three values are filled, so the missing result row is what stops
    // the insert.
    Type(*columns, {"7", "70", "700"});
    const std::vector<std::string> before = StoredItems();
    const auto insert = Make<XiCvActionBrowserInsertImp>(kXiKwBrowserInsertStatement, {});
    const auto update = Make<XiCvActionBrowserUpdateImp>(kXiKwBrowserUpdateStatement, {});
    const auto erase = Make<XiCvActionBrowserDeleteImp>(kXiKwBrowserDeleteStatement, {});
    EXPECT_FALSE(Run(*insert));
    EXPECT_FALSE(Run(*update));
    EXPECT_FALSE(Run(*erase));
    EXPECT_EQ(StoredItems(), before);
}

TEST_F(BrowserRecordActionsTest, TheFillStatementTakesARowsRecordOrClears) {
    XiCvBrowserColumnListImp* columns = OpenBrowser(false);
    ASSERT_NE(columns, nullptr);
    // The window's Items row (the record list's current record) holds record 4.
    XiDbRowGroup group;
    window->GetContext()->FindRowGroup(group, XiString("Items"));
    ASSERT_TRUE(group.IsSet());
    // Only the row in memory is set; the table is not written. The first pair spells out its type
    // so that the other two can be bare braces.
    for (const auto& [at, value] : {std::pair{0, 4}, {1, 10}, {2, 200}})
        ASSERT_TRUE(group->GetFirstRow()->ColumnAt(at)->GetValue()->AssignFrom(XiValue(value)));

    const auto fill = Make<XiCvActionBrowserFillColImp>(kXiKwBrowserFillStatement, {Text(3344, "Items")});
    EXPECT_EQ(ReadMessages(), std::vector<std::string>{});
    // True here is Run's own starting value, still in place after the fill.
    EXPECT_TRUE(Run(*fill)) << "the result is not written";
    // The last part of each line is the value text: ordinals 0, 1 and 2 of the row supply 4, 10
    // and 200.
    EXPECT_EQ(ColumnRows(*columns), (std::vector<std::string>{"0|0|Id|10|4", "0|1|A|11|10", "0|2|B|12|200"}));

    // A new error group keeps messages from the first statement out of the check on the second.
    readErrors = XiMake<XiErrorGroupImp>();
    const auto clear =
        Make<XiCvActionBrowserFillColImp>(kXiKwBrowserFillStatement, {Text(3344, "Nobody"), Flag(3351)});
    EXPECT_EQ(ReadMessages(), std::vector<std::string>{}) << "clearing needs no row";
    (void)Run(*clear);
    // The previous fill left 4, 10 and 200 here, so the empty last parts show that the texts were
    // removed while the column records stayed.
    EXPECT_EQ(ColumnRows(*columns), (std::vector<std::string>{"0|0|Id|10|", "0|1|A|11|", "0|2|B|12|"}));
}

TEST_F(BrowserRecordActionsTest, AFillInAWindowWithoutColumnListIsReported) {
    // The window is built without controls and assigned directly, because Make needs its context.
    window = Build({}, "Plain");
    ASSERT_TRUE(window->Show());
    const auto fill = Make<XiCvActionBrowserFillColImp>(kXiKwBrowserFillStatement, {Flag(3351)});
    // Messages are taken before Run, so the single report comes from making the statement, not
    // from executing it.
    const std::vector<std::string> reported = ReadMessages();
    ASSERT_EQ(reported.size(), 1u) << ::testing::PrintToString(reported);
    (void)Run(*fill); // nothing to fill, and no crash
}

} // namespace
