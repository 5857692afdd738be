/*
 * Checks how a view's query, made of filter, sort order, record limit and binding, decides what it
 * reads, and how changes to its tables reach it and its clients. The tests attach a recorder to a
 * view, change the query or commit table changes, and then compare the recorded events, the state
 * of the range and the ids read afterwards. Where a change can be placed in the list it is merged
 * and told as an insert, update or delete; otherwise the view drops its range, tells a refresh and
 * reads anew on the next request. Recorded events pile up, so tests clear them before the step
 * they measure.
 */
#include <gtest/gtest.h>

#include "core/expr/expr_identifier.h"
#include "core/values/value.h"
#include "script/model/expr_parser.h"
#include "script/model/script_variable.h"
#include "tests/db/views/view_test_support.h"

namespace {

using viewstest::Recorder;
using viewstest::ViewTest;

// Qty follows from the id as its remainder by 3, which the expected ids rely on: 1, 4 and 7 have
// qty 1, 2 and 5 have qty 2, and 3 has qty 0.
class ViewQueryTest : public ViewTest {
protected:
    // A bound view of the items with a recording client.
    XiDbView BoundView() {
        XiDbView view = XiMake<XiDbViewImp>(*items);
        view->Bind(XiResScope(definitions));
        view->AddClient(XiDbClient(recorder));
        return view;
    }
    // "Items.Qty == <n>" bound in the view's group.
    static XiExpr QtyIs(const XiDbView& view, int32_t n) {
        return BindIn(view, XiExpr(new XiExprIdentifierImp(XiString("Items.Qty"))) == XiExpr(XiValue(n)));
    }
    static XiExpr BindIn(const XiDbView& view, const XiExpr& text) {
        ActionExpression argument;
        argument.Set(text);
        // The names are looked up through the row group's context, so a name from an outer scope
        // resolves only if that context's parent was set before this call. The check is an EXPECT
        // because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(
            argument.Bind(XiResScope(view->GetRowGroup()->GetContext()), XiHandle<XiExprParserImp>()));
        return argument.Bound;
    }
    static bool IsLiteral(const XiExpr& expression, bool value) {
        // An empty expression or one that still has to be computed is no literal, even if it would
        // come out as the wanted value.
        if (expression.IsEmpty() || !expression->IsKindOf(XiExprValueImp::StaticTypeId()))
            return false;
        XiValue v;
        // A literal needs no names, so an empty context is enough to evaluate it.
        expression->Evaluate(v, XiExprContext());
        return v.AsBoolean() == value;
    }
    XiHandle<Recorder> recorder = XiMake<Recorder>();
};

TEST_F(ViewQueryTest, FiltersWaitForBindingAndALiteralTrueLeavesTheViewUnfiltered) {
    Fill({1, 2, 3, 4, 5, 6});
    XiDbView view = XiMake<XiDbViewImp>(*items);
    view->SetFilter(QtyIs(view, 1));
    // Without binding the filter is kept as a definition and does not act yet, so six ids come
    // back. Bind puts it to work and leaves 1 and 4.
    EXPECT_TRUE(view->UserFilterRef().IsEmpty());
    EXPECT_TRUE(view->GetUserFilterArgument().Defined.IsSet());
    EXPECT_EQ(RecordIds(view), "1 2 3 4 5 6");
    view->Bind(XiResScope(definitions));
    EXPECT_EQ(RecordIds(view), "1 4");
    struct Case {
        const char* name;
        XiExpr filter;
        bool unfiltered;
        const char* ids;
    } cases[] = {
        {"true", XiExpr(XiValue(true)), true, "1 2 3 4 5 6"},
        {"false", XiExpr(XiValue(false)), false, ""},
        {"qty 2", QtyIs(view, 2), false, "2 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->events.clear();
        // The recorder is attached for one case at a time and removed at its end. Left in place it
        // would be listed again by the next case and receive the refresh twice.
        view->AddClient(XiDbClient(recorder));
        view->SetFilter(c.filter);
        // A literal true is dropped as a filter, whereas a literal false is kept and yields no
        // records.
        EXPECT_EQ(view->GetFilter().IsEmpty(), c.unfiltered);
        EXPECT_EQ(RecordIds(view), c.ids);
        EXPECT_EQ(recorder->events, std::vector<std::string>{"refresh0"});
        view->RemoveClient(recorder.Get());
    }
}

TEST_F(ViewQueryTest, RangeArgumentsSendTrueWhereTheOpenRangeGetsNoFilter) {
    XiDbView view = BoundView();
    // The arguments always carry a filter expression, here a literal true, while the range opened
    // from the same view is given an empty one.
    EXPECT_TRUE(IsLiteral(view->MakeRangeArguments()->filter, true));
    view->EnsureOpen();
    EXPECT_TRUE(items->log.lastFilter.IsEmpty());
    view->SetFilter(QtyIs(view, 0));
    EXPECT_FALSE(IsLiteral(view->MakeRangeArguments()->filter, true));
    // The range opened above had no filter. Finding one in the log now shows that setting the
    // filter made the view open a new range.
    view->EnsureOpen();
    EXPECT_TRUE(items->log.lastFilter.IsSet());
}

TEST_F(ViewQueryTest, APrefixOfTheSortOrderChangesNothing) {
    Fill({1, 2, 3});
    XiDbView view = BoundView();
    auto order = XiMake<XiDbSortOrderImp>();
    // Sorts by qty first and by label second, so an order on qty alone is a prefix of it.
    order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, 2), false));
    order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, 1), false));
    view->SetSortOrder(order);
    XiDbRowGroup out;
    ASSERT_TRUE(view->First(out));
    const int32_t ranges = items->log.ranges;
    recorder->events.clear();
    view->SetSortOrder(OrderOn(2));
    // Going back to the full order is silent as well: no new range and no event, just as for the
    // prefix before it.
    view->SetSortOrder(order);
    EXPECT_EQ(items->log.ranges, ranges);
    EXPECT_TRUE(view->HasRange());
    EXPECT_TRUE(recorder->events.empty());
    // Label order is no prefix of qty and label, so this one refreshes. Descending labels L3, L2,
    // L1 give the ids 3 2 1.
    view->SetSortOrder(OrderOn(1, true));
    EXPECT_EQ(recorder->events, std::vector<std::string>{"refresh0"});
    EXPECT_EQ(RecordIds(view), "3 2 1");
}

TEST_F(ViewQueryTest, ChangesMergeIntoTheListOrReachNobody) {
    struct Case {
        const char* name;
        int32_t fetched; // records read before the change; -1 all
        char change;     // i insert, u update, d delete
        bool orderByKey;
        const char* events;
        int32_t pending;
        const char* ids; // after the change
    } cases[] = {
        {"insert before any fetch", 0, 'i', true, "", 0, "1 2 3 4 5 7"},
        {"insert after a full fetch", -1, 'i', true, "insert", 0, "1 2 3 4 5 7"},
        {"insert beyond the fetched part", 2, 'i', true, "insert", 1, "1 2 3 4 5 7"},
        {"update outside the fetched part", 2, 'u', true, "update", 2, "1 2 3 4 6"},
        {"delete inside the fetched part", 2, 'd', true, "delete", 0, "2 3 4 5"},
        {"delete without key order", -1, 'd', false, "refresh0", 0, "2 3 4 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one table and change it, so each begins again with ids 1 to 5.
        items->DeleteAll();
        Fill({1, 2, 3, 4, 5});
        XiDbView view = BoundView();
        // The setting must be in place before records are fetched. Without key order the list
        // cannot place a deletion, and the view refreshes instead.
        view->Settings().SetOrderByKey(c.orderByKey);
        XiDbRowGroup out;
        if (c.fetched < 0) {
            view->FetchAll();
        } else if (c.fetched > 0) {
            ASSERT_TRUE(view->GetRecordAt(c.fetched - 1, out));
        }
        recorder->events.clear();
        // With two records fetched, 7 lies beyond the list and waits as one pending entry. The
        // update from 5 to 6 changes the key and leaves two, while deleting 1 acts on the list
        // itself and leaves none.
        Commit([&] {
            if (c.change == 'i') {
                EXPECT_TRUE(items->InsertRecord(*ItemRow(7), true));
            } else if (c.change == 'u') {
                EXPECT_TRUE(items->UpdateRecord(*ItemRow(5), *ItemRow(6)));
            } else {
                EXPECT_TRUE(items->DeleteRecord(*ItemRow(1), XiHandleBase()));
            }
        });
        std::string events;
        for (const std::string& e : recorder->events)
            events += e;
        EXPECT_EQ(events, c.events);
        // The pending count has to be read before the ids, since reading the ids fetches to the
        // end. A view without a list counts as 0.
        EXPECT_EQ(view->GetRecords() ? view->GetRecords()->PendingCount() : 0, c.pending);
        EXPECT_EQ(RecordIds(view), c.ids);
    }
}

TEST_F(ViewQueryTest, ChangesTheListCannotPlaceInvalidateTheView) {
    XiDbTable people = Memory("Name(People) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}");
    Fill({1, 2});
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*items);
    // The view joins a second table under the name P. A change to a person does not tell the list
    // which joined records it touches.
    ASSERT_TRUE(group->AddAccessRow(XiMake<XiDbAccessRowImp>(XiString("P"), *people), XiError()));
    XiDbView view = XiMake<XiDbViewImp>(group);
    view->AddClient(XiDbClient(recorder));
    XiDbRowGroup out;
    ASSERT_TRUE(view->First(out));
    ASSERT_TRUE(view->HasRange());
    XiDbRow person(new XiDbRowImp(*people));
    Set(*person, 0, "1");
    Commit([&] { EXPECT_TRUE(people->InsertRecord(*person, true)); });
    XiDbRow changed(new XiDbRowImp(*people));
    Set(*changed, 0, "9");
    Commit([&] { EXPECT_TRUE(people->UpdateRecord(*person, *changed)); });
    EXPECT_FALSE(view->HasRange());
    // The two commits together bring a single refresh.
    EXPECT_EQ(recorder->events, std::vector<std::string>{"refresh1"});
    // Scrollable views invalidate on every change of their own table too.
    items->scrollable = true;
    // The recorder is now a client of both views, and the earlier one has no range left. The
    // insert below must still produce just one event.
    XiDbView scrolling = BoundView();
    ASSERT_TRUE(scrolling->First(out));
    recorder->events.clear();
    Commit([&] { EXPECT_TRUE(items->InsertRecord(*ItemRow(3), true)); });
    EXPECT_FALSE(scrolling->HasRange());
    EXPECT_EQ(recorder->events, std::vector<std::string>{"refresh0"});
    EXPECT_EQ(RecordIds(scrolling), "1 2 3");
}

TEST_F(ViewQueryTest, ATableRefreshOrCloseStartsTheViewAfresh) {
    Fill({1, 2});
    XiDbView view = BoundView();
    view->FetchAll();
    items->NotifyRefresh();
    EXPECT_FALSE(view->HasRange());
    EXPECT_FALSE(view->FetchState().IsFetchComplete());
    // This opens a range again, so that the close that follows has something to drop.
    view->FetchAll();
    items->NotifyClosed();
    EXPECT_FALSE(view->HasRange());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"refresh0", "refresh0"}));
}

TEST_F(ViewQueryTest, TheFilterDecidesWhetherAChangedContextConcernsTheView) {
    // A scope whose variable the filter names.
    auto scope = XiMake<XiResVariableContextImp>();
    auto limit = XiMake<XiResVariableImp>(XiString("Limit"), XiValue(int32_t(2)));
    ASSERT_TRUE(scope->AddVariable(limit, false));
    scope->SetParent(XiResScope(definitions));
    Fill({1, 2, 3});
    XiDbView view = XiMake<XiDbViewImp>(*items);
    // The group's context needs this parent before the filter is bound, or the name Limit would
    // not be found.
    view->GetRowGroup()->GetContext()->SetParent(XiResScope(scope));
    XiExpr text = XiExpr(new XiExprIdentifierImp(XiString("Items.Qty"))) ==
                  XiExpr(new XiExprIdentifierImp(XiString("Limit")));
    XiExpr bound = BindIn(view, text);
    ASSERT_TRUE(bound.IsSet());
    view->Bind(XiResScope(scope));
    view->SetFilter(bound);
    // Qty must equal the Limit of 2. Of the ids 1 to 3, with qty 1, 2 and 0, that leaves id 2.
    EXPECT_EQ(RecordIds(view), "2");
    auto other = XiMake<XiResVariableContextImp>();
    // The filter names nothing from this scope, so the view reports that it is not concerned and
    // keeps its range. The scope that holds Limit makes it drop the range.
    EXPECT_FALSE(view->NotifyChange(XiExprContext(other), XiExprContext(definitions)));
    EXPECT_TRUE(view->HasRange());
    EXPECT_TRUE(view->NotifyChange(XiExprContext(scope), XiExprContext(definitions)));
    EXPECT_FALSE(view->HasRange());
}

TEST_F(ViewQueryTest, MatchesFilterTestsAGivenGroup) {
    XiDbView view = BoundView();
    view->SetFilter(QtyIs(view, 1));
    // The group is separate from the view's own and the table is empty, so the answer rests on the
    // given row alone: 4 has qty 1 and passes, 5 has qty 2 and fails.
    XiDbRowGroup probe = XiMake<XiDbRowGroupImp>(*items);
    probe->AssignRow(*ItemRow(4));
    EXPECT_TRUE(view->MatchesFilter(*probe));
    probe->AssignRow(*ItemRow(5));
    EXPECT_FALSE(view->MatchesFilter(*probe));
}

TEST_F(ViewQueryTest, ClientsAreListedOncePerAdd) {
    Fill({1});
    XiDbView view = BoundView();
    // BoundView has already added this recorder. A second add lists it twice, each requery then
    // tells it twice, and one removal takes away one of the two entries.
    view->AddClient(XiDbClient(recorder));
    view->Requery();
    EXPECT_EQ(recorder->events.size(), 2u);
    view->RemoveClient(recorder.Get());
    recorder->events.clear();
    view->Requery();
    EXPECT_EQ(recorder->events.size(), 1u);
}

// A client that, when told of a refresh, removes a client from the view.
class Remover : public Recorder {
    XI_TYPE_KIND(Remover, Recorder)

public:
    void OnRefresh(XiDbTableImp& table, bool flag) override {
        // The event is recorded before the removal, which then shortens the view's client list
        // while the view is still going through it.
        Recorder::OnRefresh(table, flag);
        if (view && gone)
            view->RemoveClient(gone);
    }
    // Both pointers are plain and own nothing. Until a test sets them, a refresh is recorded and
    // no client is removed.
    XiDbViewImp* view = nullptr;
    const XiDbClientImp* gone = nullptr;
};

TEST_F(ViewQueryTest, AClientRemovedWhileTheClientsAreToldNeitherSkipsNorReachesOthers) {
    Fill({1});
    XiDbView view = BoundView();
    auto remover = XiMake<Remover>();
    auto after = XiMake<Recorder>();
    view->AddClient(XiDbClient(remover));
    view->AddClient(XiDbClient(after));
    remover->view = view.Get();
    remover->gone = remover.Get(); // removes itself
    view->Requery();
    // Clients are told in the order recorder, remover, after. When the remover takes itself out,
    // the one behind it must not be passed over.
    EXPECT_EQ(after->events, std::vector<std::string>{"refresh0"});
    auto removed = XiMake<Recorder>();
    // The remover left the list in the first round and has to be added again. It now stands behind
    // after and directly before the client it removes.
    view->AddClient(XiDbClient(remover));
    view->AddClient(XiDbClient(removed));
    remover->gone = removed.Get(); // removes the one after it
    after->events.clear();
    view->Requery();
    // The removed client was still listed when the round began, but must not be told once it is
    // gone.
    EXPECT_TRUE(removed->events.empty());
    EXPECT_EQ(after->events, std::vector<std::string>{"refresh0"});
}

TEST_F(ViewQueryTest, AnyChangeOfAnAggregateViewInvalidatesIt) {
    Fill({1, 2, 3});
    auto arguments = XiMake<XiDbAggregateViewArgsImp>();
    arguments->name = XiString("Totals");
    arguments->tableName = XiString("Items");
    arguments->rowGroup = XiMake<XiDbRowGroupImp>(*items);
    // Records are grouped by qty and counted, so one record of the view can stand for several
    // items.
    arguments->groupBy = OrderOn(2);
    arguments->groupBy->ColumnAt(0)->SetText(XiString("Qty"));
    arguments->aggregates = XiMake<XiDbAggregateListImp>();
    arguments->aggregates->Add(
        XiMake<XiDbAggregateImp>(XiString("N"), kXiAggregateCount, XiExpr(), XiExpr(), false));
    XiDbView view = XiMake<XiDbViewImp>(*arguments, database.Get(), definitions.Get());
    view->Bind(XiResScope(definitions));
    view->AddClient(XiDbClient(recorder));
    view->FetchAll();
    ASSERT_TRUE(view->HasRange());
    // One changed item can alter the counts of groups, which is not a change the list can merge.
    // The view gives up its range and tells a refresh, not an update.
    Commit([&] { EXPECT_TRUE(items->UpdateRecord(*ItemRow(2), *ItemRow(2, 0))); });
    EXPECT_FALSE(view->HasRange());
    EXPECT_EQ(recorder->events, std::vector<std::string>{"refresh1"});
}

TEST_F(ViewQueryTest, ChangesOutsideTheFilterNeverReachTheView) {
    Fill({1, 2, 3});
    XiDbView view = BoundView();
    view->SetFilter(QtyIs(view, 1));
    view->FetchAll();
    recorder->events.clear();
    // Item 5 is new in the table but fails the filter, so neither the list nor the clients hear of
    // it.
    Commit([&] { EXPECT_TRUE(items->InsertRecord(*ItemRow(5), true)); }); // qty 2
    EXPECT_TRUE(recorder->events.empty());
    Commit([&] { EXPECT_TRUE(items->InsertRecord(*ItemRow(7), true)); }); // qty 1
    EXPECT_EQ(recorder->events, std::vector<std::string>{"insert"});
    EXPECT_EQ(RecordIds(view), "1 7");
}

TEST_F(ViewQueryTest, TheCurrentRowIsReadAgainByItsKey) {
    Fill({1, 2});
    XiDbView view = BoundView();
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*items);
    struct Case {
        const char* order; // k: key order, l: label order
        const char* id;
        const char* label; // after the re-read
    } cases[] = {{"k", "2", "stale"}, {"l", "2", "L2"}, {"l", "9", "null"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.order) + c.id);
        // In key order the row keeps its stale label. In label order the record is read again by
        // its id, and id 9, which has no record, leaves the label null.
        view->SetSortOrder(*c.order == 'k' ? OrderOn(0) : OrderOn(1));
        Set(*group->GetFirstRow(), 0, c.id);
        // The label is spoiled anew for each case, since the re-read of the case before may have
        // replaced it.
        Set(*group->GetFirstRow(), 1, "stale");
        view->RereadCurrentRow(*group);
        EXPECT_EQ(Text(*group->GetFirstRow(), 1), c.label);
    }
}

TEST_F(ViewQueryTest, ACopyTakesTheQueryUnboundAndAReplacedDefinitionBindsAgain) {
    Fill({1, 2, 3, 4});
    XiDbView view = BoundView();
    view->SetFilter(QtyIs(view, 1));
    view->SetSortOrder(OrderOn(0, true));
    view->SetRecordLimit(1);
    XiDbView copy = XiMake<XiDbViewImp>(*view);
    EXPECT_FALSE(copy->IsBound());
    EXPECT_TRUE(copy->GetUserFilterArgument().Defined.IsSet());
    // The order is a separate object, so changing it in one view does not reach into the other.
    EXPECT_FALSE(copy->GetSortOrder().SameObject(view->GetSortOrder()));
    EXPECT_EQ(copy->Settings().GetRecordLimit(), 1);
    copy->Bind(XiResScope(definitions));
    // Ids 1 and 4 pass the filter, descending order puts 4 first, and the copied limit of 1 cuts
    // the rest.
    EXPECT_EQ(RecordIds(copy), "4");
    // The copy shares the group: releasing the client of one leaves the other's.
    EXPECT_EQ(items->GetClientCount(), 2);
    copy->SetRegisterClient(false);
    EXPECT_EQ(items->GetClientCount(), 1);
    // A replaced definition is the only filter once the view is bound again.
    view->ReplaceFilterDefinition(QtyIs(view, 0));
    EXPECT_FALSE(view->IsBound());
    EXPECT_TRUE(view->GetFixedFilter().IsEmpty());
    EXPECT_TRUE(view->GetDefinedFilter().SameObject(view->GetUserFilterArgument().Defined));
    view->Bind(XiResScope(definitions));
    // A leftover limit of 1 would hide further matches. Id 3 is the one with qty 0, and if the old
    // filter for qty 1 still applied as well, no record could pass.
    view->SetRecordLimit(0);
    EXPECT_EQ(RecordIds(view), "3");
}

} // namespace
