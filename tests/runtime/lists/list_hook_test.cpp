// What reaches a data-bound list from outside: the hook events of its
// window, its view's changes through its client, and its empty-list rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "runtime/lists/change_empty_list.h"
#include "runtime/lists/list_client.h"
#include "runtime/lists/list_hook.h"
#include "tests/runtime/lists/list_fixture.h"

namespace {

using namespace listtest;

// A list that records which of its operations ran.
class RecordingList : public XiCvListImp {
    XI_TYPE_KIND(RecordingList, XiCvListImp)

public:
    // Operation names in the order they ran. Tests compare the whole vector, so an extra or
    // repeated call fails as surely as a missing one.
    std::vector<std::string> calls;

    // BindNames and Refresh log first and then run the base operation, so binding and refreshing
    // still happen; the overrides after them only log.
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override {
        calls.push_back("bind");
        XiCvListImp::BindNames(context);
    }
    void Refresh() override {
        calls.push_back("refresh");
        XiCvListImp::Refresh();
    }
    void RefreshDependents(const XiHandleArray& changes) override {
        (void)changes;
        calls.push_back("dependents");
    }
    void WriteConfig(XiResNodeBuilder& builder) override {
        (void)builder;
        calls.push_back("write config");
    }
    void ReadConfig(XiResourceImp& reader, const XiCvLayoutOptions& options) override {
        (void)reader;
        (void)options;
        calls.push_back("read config");
    }
    void WriteState(XiResNodeBuilder& builder) override {
        (void)builder;
        calls.push_back("write state");
    }
    void OnRowInserted(XiDbTableImp& source, const XiDbRowImp& record) override {
        (void)source;
        calls.push_back("inserted " + A(record));
    }
    // The old version is logged before the new one: a change of column 1 from 10 to 20 reads
    // "updated 10 20".
    void OnRowUpdated(XiDbTableImp& source, const XiDbRowImp& before, const XiDbRowImp& after) override {
        (void)source;
        calls.push_back("updated " + A(before) + " " + A(after));
    }
    void OnRowDeleted(XiDbTableImp& source, const XiDbRowImp& record) override {
        (void)source;
        calls.push_back("deleted " + A(record));
    }
    void OnTableChanged(XiDbTableImp& source, bool defer) override {
        (void)source;
        calls.push_back(defer ? "table deferred" : "table now");
    }

private:
    // Rows are told apart by the text of their column 1. The std::string return type copies that
    // text before the temporary behind c_str() is gone.
    static std::string A(const XiDbRowImp& row) { return row.ColumnAt(1)->GetValue().AsString().c_str(); }
};

// A column that records the hook events reaching it.
class RecordingColumn : public XiCvColumnImp {
    XI_TYPE_KIND(RecordingColumn, XiCvColumnImp)

public:
    RecordingColumn() : XiCvColumnImp(3, 6, XiString("A")) {}
    // Hands out this very object instead of a copy. An event sent to the clone is thus logged in
    // the column the test holds; with a real copy, events would stay empty there.
    void Clone(XiHandle<XiCvColumnImp>& out) const override { out = XiHandle<XiCvColumnImp>(self); }
    void ChangeFormat(const XiHandleArray& formats) override {
        (void)formats;
        events.push_back("format");
    }
    void WriteConfig(XiResNodeBuilder& builder) override {
        (void)builder;
        events.push_back("write config");
    }
    // Clone is const, where `this` points to a const object; this member gives it the non-const
    // pointer the handle needs.
    RecordingColumn* self = this; // its own shown control
    std::vector<std::string> events;
};

class ListHookTest : public ListTest {};

TEST_F(ListHookTest, EachHookEventReachesTheListsOwnOperationOrItsColumns) {
    auto list = XiMake<RecordingList>();
    auto column = XiMake<RecordingColumn>();
    list->AddColumn(column);
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("State"), -1));
    // A reader over an empty definition is enough, because RecordingList::ReadConfig ignores its
    // arguments.
    XiResource reader = Definition({}, readErrors);
    // Each case names the expected log of both the list and the column. An empty vector is a check
    // too: the event must not reach that side.
    const struct {
        const char* name;
        std::function<void(XiCvHookImp&)> send;
        std::vector<std::string> list;
        std::vector<std::string> column;
    } cases[] = {
        {"bind names",
         [](XiCvHookImp& h) { h.BindNames(XiHandle<XiResVariableContextImp>()); },
         {"bind"},
         {}},
        {"refresh", [](XiCvHookImp& h) { h.Refresh(); }, {"refresh"}, {}},
        {"a changed object", [](XiCvHookImp& h) { h.ObjectChanged(XiHandleArray(1)); }, {"dependents"}, {}},
        {"write config", [&](XiCvHookImp& h) { h.WriteLayout(builder); }, {"write config"}, {}},
        {"read config",
         [&](XiCvHookImp& h) { h.ApplyLayout(*reader, XiCvLayoutOptions{}); },
         {"read config"},
         {}},
        {"write state", [&](XiCvHookImp& h) { h.WriteState(builder); }, {"write state"}, {}},
        {"a format change goes to the columns",
         [](XiCvHookImp& h) { h.FormatChanged(XiHandleArray(1)); },
         {},
         {"format"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both logs start empty for each case, since the same list and column serve them all.
        list->calls.clear();
        column->events.clear();
        SendHookEvent(*list, c.send);
        EXPECT_EQ(list->calls, c.list);
        EXPECT_EQ(column->events, c.column);
    }
    // The list's own configuration writing lets its columns take part.
    column->events.clear();
    // The qualified name bypasses RecordingList's override, which would only log, and runs the
    // base code that passes the builder on to the columns.
    list->XiCvListImp::WriteConfig(builder);
    EXPECT_EQ(column->events, (std::vector<std::string>{"write config"}));
}

TEST_F(ListHookTest, TheHookFindsTheListsViewByItsExactName) {
    auto list = XiMake<XiCvListImp>();
    // The pointer returned outlives the handle it came from, so it serves for comparison only.
    const auto find = [&list](const char* name) {
        XiHandleBase found;
        SendHookEvent(*list, [&](XiCvHookImp& hook) { hook.FindNamedObject(found, XiString(name)); });
        return found.Get();
    };
    EXPECT_EQ(find("Items"), nullptr) << "no view";
    list->SetView(XiMake<XiDbViewImp>(*items), XiError());
    // The cast brings the view to the base type that a handle of any object yields, so that both
    // sides compare as the same kind of pointer.
    EXPECT_EQ(find("Items"), static_cast<XiImp*>(list->GetView().Get()));
    EXPECT_EQ(find("items"), nullptr) << "letter case counts";
    EXPECT_EQ(find("Other"), nullptr);
}

TEST_F(ListHookTest, TheViewsChangesReachTheListThroughItsClientAndStopWithAnotherView) {
    auto list = XiMake<RecordingList>();
    XiDbView first = XiMake<XiDbViewImp>(*items);
    XiDbView second = XiMake<XiDbViewImp>(*items);
    // Makes a loose row that is never inserted: column 0 is fixed at 1 and column 1 takes the
    // argument, which is the value the list logs.
    const auto row = [this](int32_t a) {
        XiDbRow made(new XiDbRowImp(*items));
        (void)made->ColumnAt(0)->GetValue()->AssignFrom(XiValue(1));
        (void)made->ColumnAt(1)->GetValue()->AssignFrom(XiValue(a));
        return made;
    };
    list->SetView(first, XiError());
    ASSERT_EQ(first->GetClientCount(), 1);
    // The view's notifications are called directly, so no record changes in the table and the log
    // holds nothing but these calls.
    first->NotifyClientsInsert(*items, *row(10));
    first->NotifyClientsUpdate(*items, *row(10), *row(20));
    list->SetView(second, XiError());
    EXPECT_EQ(first->GetClientCount(), 0);
    // Row 20 goes to the replaced view and must leave no trace, while row 30 goes to the current
    // one and must be logged.
    first->NotifyClientsDelete(*items, *row(20));
    second->NotifyClientsDelete(*items, *row(30));
    EXPECT_EQ(list->calls, (std::vector<std::string>{"inserted 10", "updated 10 20", "deleted 30"}))
        << "the first view tells the list nothing after the second replaced it";
    // A whole-table change passes its defer flag unchanged.
    list->calls.clear();
    // A client made by hand around the list lets the test choose the defer flag itself, without
    // going through a view.
    XiCvListClientImp client(list.Get());
    client.OnRefresh(*items, true);
    client.OnRefresh(*items, false);
    EXPECT_EQ(list->calls, (std::vector<std::string>{"table deferred", "table now"}));
    // The list's destruction takes its client off the view.
    list.Reset();
    // The test's own handle keeps the second view alive after the list is gone, so its client
    // count can still be read.
    EXPECT_EQ(second->GetClientCount(), 0);
}

TEST_F(ListHookTest, EmptyListRulesEnableTheirTargetsByTheRecordCountOnceRefreshed) {
    // Only the state for an empty table is listed; the state for a filled one is its opposite.
    const struct {
        const char* name;
        XiResKeywordId rule;
        bool enabledWhileEmpty;
    } cases[] = {
        {"3179: enabled while empty", kXiKwListEnableWhenEmpty, true},
        {"3180: enabled while filled", kXiKwListEnableWhenFilled, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        readErrors = XiMake<XiErrorGroupImp>();
        // List 7 carries the rule, and the rule's 3004 holds 20, the number the second list has as
        // its 1050. That is how the rule finds its target.
        XiHandle<XiCvWindowImp> window =
            Build({Composite(kXiTypeDataBoundList,
                             {Int(1050, 7), Text(3008, "Items"), Composite(c.rule, {Int(3004, 20)})}),
                   Composite(kXiTypeDataBoundList, {Int(1050, 20), Text(3008, "Items")})});
        // Plain pointers into the window's controls, not to be used once the window is reset
        // below.
        XiCvListImp* list = Find<XiCvListImp>(window, 7);
        XiCvListImp* target = Find<XiCvListImp>(window, 20);
        ASSERT_TRUE(list && target);
        ASSERT_EQ(list->ViewListeners().GetCount(), 1);
        EXPECT_TRUE(target->IsEnabled()) << "no rule acts before the first refresh";
        // Showing the window brings the first refresh, with the table still empty: rule 3179
        // leaves the target enabled, rule 3180 disables it.
        ASSERT_TRUE(window->Show());
        EXPECT_EQ(target->IsEnabled(), c.enabledWhileEmpty);
        Insert({{1, 1, 1}});
        // The rule is applied on a refresh, so the list is refreshed explicitly after the insert
        // before the target is looked at again.
        list->Refresh();
        EXPECT_EQ(target->IsEnabled(), !c.enabledWhileEmpty);
        // The table is emptied again because the next case also expects to start without records.
        ASSERT_TRUE(shop->BeginTransaction(false));
        ASSERT_TRUE(items->DeleteAll());
        ASSERT_TRUE(shop->EndTransaction(true));
        // The window goes and the waiting messages are handled before the next case builds a
        // window with the same control numbers.
        window.Reset();
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
    }
}

} // namespace
