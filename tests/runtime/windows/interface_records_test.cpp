/*
 * Checks how an interface turns the tables of its definition into records, keeps its title in step
 * with an expression, and reacts when rows behind its records are deleted or read again. The
 * fixture registers the in-memory table type and puts a table "Items" into the work database, so
 * that definition text can refer to a real table. ReadWindow feeds such text to an interface, and
 * Records and ReadMessages give the resulting records and faults as plain strings. ClosingWindow
 * takes the place of a real window, so a close request can be observed without anything going
 * away.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/memory_table.h"
#include "runtime/windows/interface.h"
#include "tests/runtime/windows/interface_test_support.h"
#include "xi/classes/window.h"

namespace {

using namespace windowstest;
using dbtest::Simple;

// The window properties the tests read, as a project's text gives them.
XiHandle<XiResCompositePropertyImp> WindowSchema() {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Window"), -1);
    root->AddProperty(Simple("Table", kXiKwTableRecord, kXiKindName), 0);
    root->AddProperty(Simple("Title", kXiKwTitleExpression, kXiKindExpression), 0);
    // The property for inline tables carries the type id 2078, the same one that SetUp registers
    // with MakeMemoryTable; the two must agree for a MemTable in the text to become a table.
    root->AddProperty(XiResProperty(dbtest::TableSchemaAs("MemTable", 2078)), 0);
    // A property the schema knows but the interface does not read, for the path of a refused
    // property.
    root->AddProperty(Simple("Other", 4321, kXiKindLong), 0);
    return root;
}

// A window that logs its close requests instead of closing.
class ClosingWindow : public XiWindowImp {
public:
    using XiWindowImp::XiWindowImp;
    // Answers true, as if the window had closed, and keeps the flag it was called with.
    bool Close(bool flag) override {
        closes.push_back(flag);
        return true;
    }
    std::vector<bool> closes;
};

class InterfaceRecordsTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        // Has to come before a definition with a MemTable is read. TearDown clears the registered
        // types again, so they do not reach other tests.
        RegisterTableType(2078, MakeMemoryTable);
        Root().GetWorkDatabase(work);
        items = runtimetest::MemoryTable("Items", {"Id", "Qty"}, work.Get());
        // The assertion ends SetUp early if the table is refused, because the tests below look up
        // "Items" by name in this database.
        ASSERT_TRUE(work->AddTable(items));
    }
    void TearDown() override {
        items.Reset();
        work.Reset();
        ClearTableTypes();
        InterfaceTest::TearDown();
    }
    // Feeds every property of the text to the interface, as its window's
    // reader does; answers the ids it did not take.
    std::vector<int32_t> ReadWindow(XiCvInterfaceImp& itf, const std::string& text) {
        // The reader reports its faults to readErrors, apart from the application's errors, so
        // ReadMessages sees just those of the definition.
        XiResource reader = dbtest::ReaderOf(text, WindowSchema(), definitions, readErrors);
        std::vector<int32_t> refused;
        while (reader->Next())
            if (!itf.ReadProperty(*reader))
                refused.push_back(reader->GetKeywordId());
        return refused;
    }
    std::vector<std::string> ReadMessages() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < readErrors->GetErrorCount(); ++i) {
            const std::string message = readErrors->GetErrorAt(i)->GetMessage().c_str();
            // Cuts a message at the first " (", so that trailing details do not have to match.
            // Without one, find gives npos and substr keeps the whole message.
            out.push_back(message.substr(0, message.find(" (")));
        }
        return out;
    }
    // The records of the context, by name.
    static std::vector<std::string> Records(XiCvInterfaceImp& itf) {
        std::vector<std::string> out;
        const XiHandle<XiCvContextImp>& context = itf.GetContext();
        for (int32_t s = 0; s < context->RowScopes().GetCount(); ++s) {
            // One scope may hold several access rows, hence the inner loop; the names come out in
            // scope order, then in row order.
            const XiDbRowGroup& group = context->RowScopes().At(s)->rowGroup;
            for (int32_t r = 0; r < group->GetAccessRowCount(); ++r)
                out.push_back(group->AccessRowAt(r)->GetName().c_str());
        }
        return out;
    }

    XiHandle<XiErrorGroupImp> readErrors = XiMake<XiErrorGroupImp>();
    XiDbDatabase work;
    XiHandle<XiDbTableImp> items;
};

TEST_F(InterfaceRecordsTest, TablesOfTheDefinitionBecomeRecordsAndFaultsAreReportedWhileReadingGoesOn) {
    // The entries in turn: Items becomes a record; Nowhere is not found (2007); the second Items
    // is a repeat (3047); the inline Local becomes a table and a record; the inline Items clashes
    // with the existing name (3242); Other is taken by no reader. Reading goes on after each
    // fault, which is why Local, after two of them, still arrives.
    XiResource reader =
        dbtest::ReaderOf("Table(Items) Table(Nowhere) Table(Items) "
                         "MemTable{Name(Local) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}} "
                         "MemTable{Name(Items) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}} Other(1)",
                         WindowSchema(), definitions, readErrors);
    auto itf = XiMake<XiCvInterfaceImp>(*reader, nullptr);
    std::vector<std::string> messages = ReadMessages();
    ASSERT_EQ(messages.size(), 4u) << "the property no reader takes is reported as unknown";
    // This message comes last because Other stands last in the text. It is checked and popped
    // first, which leaves three messages of one form for the next comparison.
    EXPECT_EQ(messages.back(), "Property Other is not valid in Window.") << "618: an unknown property";
    messages.pop_back();
    EXPECT_EQ(messages, (std::vector<std::string>{"2007 Nowhere", "3047 Items", "3242 Items"}));
    EXPECT_EQ(Records(*itf), (std::vector<std::string>{"Items", "Local"})) << "one record per table";

    // The inline table joined the work database and leaves it with the window.
    ASSERT_EQ(itf->GetTableCount(), 1);
    // Only the inline table counts as the window's own, so the count is 1 although there are two
    // records.
    XiHandle<XiDbTableImp> local;
    itf->GetTable(local, 0);
    EXPECT_EQ(std::string(local->GetName().c_str()), "Local");
    EXPECT_EQ(local->GetDatabase(), work.Get());
    XiHandle<XiDbTableImp> past;
    // An index one past the end leaves the handle empty.
    itf->GetTable(past, 1);
    EXPECT_TRUE(past.IsEmpty());
    // Dropping the last handle destroys the interface, and with it the inline table's entry in the
    // database.
    itf.Reset();
    EXPECT_EQ(work->Tables().FindIndex(XiString("Local")), -1);
    EXPECT_GE(work->Tables().FindIndex(XiString("Items")), 0) << "a table the window only showed stays";
}

TEST_F(InterfaceRecordsTest, TheTitleFollowsItsExpressionAndAnUnboundTitleIsDropped) {
    auto itf = XiMake<TestInterface>();
    // The variables must be in the context before BindNames, which resolves the names of the title
    // expression against it.
    ASSERT_TRUE(itf->GetContext()->AddVariable(XiMake<XiVariableImp>(XiString("Count"), XiValue(7)), false));
    ASSERT_TRUE(itf->GetContext()->AddVariable(XiMake<XiVariableImp>(XiString("Other"), XiValue(0)), false));
    ReadWindow(*itf, "Title(Count)");
    itf->BindNames({});
    itf->Refresh();
    XiString title;
    itf->GetText(title);
    EXPECT_EQ(std::string(title.c_str()), "7");

    XiHandle<XiVariableImp> count, other;
    itf->GetContext()->LookupVariable(count, XiString("Count"));
    itf->GetContext()->LookupVariable(other, XiString("Other"));
    XiHandle<XiValueImp> set;
    count->SetValue(set, XiValue(8));
    // The list names Other alone although Count is already 8. The title staying at "7" therefore
    // shows that ObjectChanged looks at what the expression depends on, and does not simply
    // evaluate it again.
    XiHandleArray changes(10);
    changes.Append(other);
    itf->ObjectChanged(changes);
    itf->GetText(title);
    EXPECT_EQ(std::string(title.c_str()), "7") << "the title does not depend on that variable";
    // The list now holds both variables, and one that the title depends on is enough to evaluate
    // it again.
    changes.Append(count);
    itf->ObjectChanged(changes);
    itf->GetText(title);
    EXPECT_EQ(std::string(title.c_str()), "8");

    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("State"), -1));
    itf->WriteState(builder);
    XiResourceImp state(builder.Root(), readErrors);
    std::vector<std::string> written;
    // The state holds other properties besides the title, so the loop picks out the title by its
    // keyword; the single "8" also shows that it is written once.
    while (state.Next())
        if (state.GetKeywordId() == kXiKwStateTitle)
            written.push_back(state.GetString().c_str());
    EXPECT_EQ(written, (std::vector<std::string>{"8"}));

    auto unbound = XiMake<TestInterface>();
    unbound->ShowTitle(XiString("Fixed"));
    // No variable "Missing" exists in this context. Reading still accepts the expression, and the
    // failure shows only at BindNames, which drops it.
    ReadWindow(*unbound, "Title(Missing)");
    ASSERT_TRUE(unbound->HasTitleExpression());
    unbound->BindNames({});
    EXPECT_FALSE(unbound->HasTitleExpression());
    // With the expression gone, Refresh has nothing to evaluate and leaves the text set by
    // ShowTitle as it was.
    unbound->Refresh();
    unbound->GetText(title);
    EXPECT_EQ(std::string(title.c_str()), "Fixed");
}

TEST_F(InterfaceRecordsTest, TheTitleNamesTheWindowWhenTheApplicationAsks) {
    auto itf = XiMake<TestInterface>();
    ASSERT_TRUE(itf->GetContext()->AddVariable(XiMake<XiVariableImp>(XiString("Count"), XiValue(7)), false));
    ReadWindow(*itf, "Title(Count)");
    auto window = XiMake<XiWindowImp>(XiHandle<XiInterfaceImp>(itf));
    itf->SetWindow(window.Get());
    // The name in brackets is the window's, not the interface's, so a window has to be attached
    // and named before Refresh.
    window->SetName(XiString("Orders"));
    itf->BindNames({});
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named);
        application->SetShowWindowName(named);
        // The title text is made anew at each Refresh, so a changed application setting takes
        // effect here without binding again.
        itf->Refresh();
        XiString title;
        itf->GetText(title);
        EXPECT_EQ(std::string(title.c_str()), named ? "7 [Orders]" : "7");
    }
}

TEST_F(InterfaceRecordsTest, ADeletedRowClosesTheWindowOnlyWhenARecordCannotMoveOffIt) {
    for (const bool canReset : {false, true}) {
        SCOPED_TRACE(canReset);
        asked.clear();
        auto itf = XiMake<TestInterface>();
        auto window = XiMake<ClosingWindow>(XiHandle<XiInterfaceImp>(itf));
        itf->SetWindow(window.Get());
        // The group's access row is the record under test. It is given the values {1, 2}, saved as
        // its stored state, and then placed in the window's context.
        XiDbRowGroup group = runtimetest::GroupOf("Shown", *items);
        XiDbAccessRow record(group->AccessRowAt(0));
        SetValues(record->GetRow(), {1, 2});
        record->KeepSavedRow();
        // The flag tells whether the record may be moved off its row. When it is false, the window
        // has to close once the row is gone.
        record->SetFlag(canReset);
        itf->GetContext()->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());

        // A separate row object with the same values: the deleted row is matched to the record by
        // its contents, not by its address.
        XiDbRow deleted(new XiDbRowImp(*items));
        SetValues(deleted, {1, 2});
        itf->GetClient()->OnDelete(*items, *deleted);
        EXPECT_EQ(asked, canReset ? std::vector<std::string>{} : std::vector<std::string>{"3012"});
        // The logged false is the argument of Close, not a result; an empty list means that Close
        // was not called at all.
        EXPECT_EQ(window->closes, canReset ? std::vector<bool>{} : std::vector<bool>{false});
        // The interface was given a plain pointer, and window, declared after itf, is destroyed
        // first, so the pointer is taken back beforehand.
        itf->SetWindow(nullptr);
    }
}

// The record starts at {1, 2} in each case. If the table holds {1, 9}, the record takes over the
// 9. If the key is no longer found, the window is asked to close and the record keeps {1, 2},
// unless the window is detached or the record has no key and so never stood for a stored row.
TEST_F(InterfaceRecordsTest, AReReadTableRefreshesItsRecordsAndTreatsAGoneRowAsDeleted) {
    struct Case {
        const char* what;
        bool stored;   // the record's row is in the table
        bool keyNull;  // the record's stored row has no key value
        bool detached; // the window's native part is gone
        bool expectClose;
        // Empty for the null key, where the row's values are not compared.
        std::vector<int32_t> expectRow;
    };
    const Case cases[] = {
        {"present", true, false, false, false, {1, 9}},
        {"gone", false, false, false, true, {1, 2}},
        {"gone, detached", false, false, true, false, {1, 2}},
        {"never stored", false, true, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        auto table = runtimetest::MemoryTable("Stock", {"Id", "Qty"}, work.Get());
        ASSERT_TRUE(work->AddTable(table));
        if (c.stored) {
            XiDbRow row(new XiDbRowImp(*table));
            SetValues(row, {1, 9});
            // The row is inserted and committed before the interface exists, so it is simply part
            // of the table when OnRefresh reads it.
            ASSERT_TRUE(work->BeginTransaction(false));
            ASSERT_TRUE(table->InsertRecord(*row, true));
            ASSERT_TRUE(work->EndTransaction(true));
        }
        auto itf = XiMake<TestInterface>();
        auto window = XiMake<ClosingWindow>(XiHandle<XiInterfaceImp>(itf));
        itf->SetWindow(window.Get());
        itf->SetDetached(c.detached);
        XiDbRowGroup group = runtimetest::GroupOf("Shown", *table);
        XiDbAccessRow record(group->AccessRowAt(0));
        SetValues(record->GetRow(), {1, 2});
        if (c.keyNull)
            XiValue(record->GetRow()->ColumnAt(0)->GetValue())->SetNull(true);
        // Comes after the key may have been set to null, so that the saved row lacks its key as
        // well.
        record->KeepSavedRow();
        record->SetFlag(false); // the record cannot simply be emptied
        itf->GetContext()->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());

        itf->GetClient()->OnRefresh(*table, false);
        EXPECT_EQ(window->closes, c.expectClose ? std::vector<bool>{false} : std::vector<bool>{});
        EXPECT_EQ(asked, c.expectClose ? std::vector<std::string>{"3012"} : std::vector<std::string>{});
        if (!c.keyNull) {
            EXPECT_EQ(ValuesOf(record->GetRow()), c.expectRow);
        }
        itf->SetWindow(nullptr);
        // The next case adds a new table under the same name "Stock", so this one has to leave the
        // database first.
        work->RemoveTable(table.Get());
    }
}

} // namespace
