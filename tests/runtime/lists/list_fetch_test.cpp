// The data-bound list's answers to the XI list's row requests over a file
// database's table, checked against sqlite3 run on the same rows: walks
// from the first and the last row, the thumb's percentages, the reuse of an
// offered record, the percentage of a row, the order of two rows, the
// insert row at either end and the empty view.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/lists/list_fixture.h"
#include "xi/classes/event_records.h"

namespace {

using namespace listtest;

// The ids go in out of order, so a walk that follows the insertion order starts with 4 and fails.
// A and B are 1 throughout, which leaves only the id to tell the rows apart.
const std::vector<Item> kSeven = {{4, 1, 1}, {2, 1, 1}, {7, 1, 1}, {1, 1, 1},
                                  {5, 1, 1}, {3, 1, 1}, {6, 1, 1}};

using Placement = XiCvListImp::InsertRow;

// The tests talk to the list through one request record: first names the row to step from, second
// offers a record on the way in and names the answered row on the way out, value is the thumb's
// percentage, and third brings back flag bits.
class ListFetchTest : public ListTest {
protected:
    // The list stands in no window, so the tests call its fetch methods directly. The view and the
    // placement are both set before the refresh, and items must already be found by the fixture's
    // SetUp.
    XiHandle<XiCvListImp> ListOver(Placement placement) {
        auto list = XiMake<XiCvListImp>();
        list->SetView(XiMake<XiDbViewImp>(*items), XiError());
        list->Records().SetInsertPosition(placement);
        list->Refresh();
        return list;
    }
    // Looks up the row whose number the list left in second. The caller does not own the result,
    // and a number of no row can give null, which Id allows for.
    static const XiCvListRow* Answer(const XiCvListImp& list, const XiRecordRequest& request) {
        return list.RowWindow().RowRecordOf(static_cast<int32_t>(request.second));
    }
    // A missing row becomes the text "none", so it shows as a plain mismatch instead of a null
    // dereference. The insert row, whose Id is null, reads "insert".
    static std::string Id(const XiCvListImp& list, const XiRecordRequest& request) {
        const XiCvListRow* row = Answer(list, request);
        return row ? IdOf(row->GetRecord()) : "none";
    }
    // The ids and positions walked from the first row on (or from the last
    // one back); every answered record is released afterwards.
    static std::vector<std::string> Walk(XiCvListImp& list, bool forward, std::vector<int32_t>& positions) {
        std::vector<std::string> ids;
        std::vector<uintptr_t> held;
        XiRecordRequest request;
        bool more = forward ? list.FetchFirstRow(request) : list.FetchLastRow(request);
        // The longest right sequence has eight rows, so the limit of 20 cuts off only a walk that
        // fails to end, and that walk then shows as a wrong sequence.
        while (more && ids.size() < 20) {
            const XiCvListRow* row = Answer(list, request);
            // Walking back puts each id in front, so 7, 6, 5 is kept as 5, 6, 7 and both
            // directions compare with the same expected sequence. The positions are turned round
            // the same way.
            ids.insert(forward ? ids.end() : ids.begin(), IdOf(row->GetRecord()));
            positions.insert(forward ? positions.end() : positions.begin(), row->GetPosition());
            held.push_back(request.second);
            XiRecordRequest next;
            // The row just answered becomes the one to step from. Starting from a new request also
            // keeps the walk from offering that row's record for reuse.
            next.first = request.second;
            more = forward ? list.FetchNextRow(next) : list.FetchPreviousRow(next);
            request = next;
        }
        // The records are given back only after the walk, since each step names the previous row
        // by its number and that row must still be held.
        for (uintptr_t word : held) {
            XiEvent34Record release{word};
            list.ReleaseRow(release);
        }
        return ids;
    }
};

TEST_F(ListFetchTest, WalksAndThumbPositionsFollowTheViewsOrderWithTheInsertRow) {
    Insert(kSeven);
    const std::vector<std::string> ordered = SqliteIds(kSeven, "id");
    // SqliteLines gives an empty list when sqlite3 cannot be run. Stopping here keeps that from
    // looking like a fault in the list's order.
    ASSERT_EQ(ordered.size(), kSeven.size()) << "sqlite3 answers";
    std::vector<std::string> first = ordered, last = ordered;
    // The insert row is not in the table, so sqlite3 cannot answer it and it is added by hand at
    // the end where the placement puts it.
    first.insert(first.begin(), "insert");
    last.push_back("insert");
    const struct {
        const char* name;
        Placement placement;
        std::vector<std::string> sequence;
    } cases[] = {
        {"no insert row", Placement::kNone, ordered},
        {"insert row first", Placement::kFirst, first},
        {"insert row last", Placement::kLast, last},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvListImp> list = ListOver(c.placement);
        std::vector<int32_t> expectedPositions;
        // Positions count from one and include the insert row: seven records with an insert row
        // give 1 to 8, and with the insert row first the record 1 has position 2.
        for (size_t i = 0; i < c.sequence.size(); ++i)
            expectedPositions.push_back(static_cast<int32_t>(i + 1));
        for (bool forward : {true, false}) {
            std::vector<int32_t> positions;
            EXPECT_EQ(Walk(*list, forward, positions), c.sequence) << forward;
            EXPECT_EQ(positions, expectedPositions) << forward;
        }
        // A record still held after the two walks would leave the free count below the count of
        // records made.
        EXPECT_EQ(list->RowWindow().Rows().GetFreeCount(), list->RowWindow().Rows().GetCount())
            << "all released";
        // Releasing the insert row must also clear the list's pointer to its record, or this would
        // still name a record that is back in the pool.
        EXPECT_EQ(list->Records().GetInsertRecord(), nullptr);

        // The thumb: the record at pct * n / 100, the last one for 100.
        const auto n = static_cast<int32_t>(c.sequence.size());
        for (int16_t pct : {1, 50, 99, 100}) {
            // With seven rows, 50 gives 350 / 100 = 3, the id 4, and 99 gives 693 / 100 = 6, the
            // id 7. 100 would give 7, one past the end, so it is held at 6.
            const int32_t index = std::min(pct * n / 100, n - 1);
            XiRecordRequest request;
            request.value = pct;
            ASSERT_TRUE(list->FetchFirstRow(request)) << pct;
            EXPECT_EQ(Id(*list, request), c.sequence[static_cast<size_t>(index)]) << pct;
            EXPECT_EQ(Answer(*list, request)->GetPosition(), index + 1) << pct;
            // Both sides are compared as truth values: the insert record is the answered row
            // exactly when the expected id is "insert". With the insert row first that happens at
            // 1 percent, with it last at 99 and 100.
            EXPECT_EQ(list->Records().GetInsertRecord() == Answer(*list, request),
                      c.sequence[static_cast<size_t>(index)] == "insert")
                << pct;
            XiEvent34Record release{request.second};
            list->ReleaseRow(release);
        }
    }
    // The percentage against sqlite3's own offset.
    XiHandle<XiCvListImp> list = ListOver(Placement::kNone);
    for (int16_t pct : {50, 100}) {
        // 50 gives offset 3 and the id 4. 100 gives 7, which is cut to 6 because sqlite3 answers
        // no row at offset 7.
        const int32_t offset = std::min(pct * 7 / 100, 6);
        XiRecordRequest request;
        request.value = pct;
        ASSERT_TRUE(list->FetchFirstRow(request));
        EXPECT_EQ(std::vector<std::string>{Id(*list, request)},
                  SqliteIds(kSeven, "id LIMIT 1 OFFSET " + std::to_string(offset)))
            << pct;
    }
}

TEST_F(ListFetchTest, AnOfferedRecordOfTheSameRowAnswersAndTheTakenOneGoesBack) {
    Insert(kSeven);
    XiHandle<XiCvListImp> list = ListOver(Placement::kNone);
    XiRecordRequest first;
    ASSERT_TRUE(list->FetchFirstRow(first));
    XiRecordRequest spare; // leaves one record in the free pool
    ASSERT_TRUE(list->FetchLastRow(spare));
    XiEvent34Record releaseSpare{spare.second};
    list->ReleaseRow(releaseSpare);
    // The counts are taken while a spare record lies in the pool. A fetch that kept the spare
    // would lower the free count, and one that made a new record would raise the total.
    const int32_t freeBefore = list->RowWindow().Rows().GetFreeCount();
    const int32_t madeBefore = list->RowWindow().Rows().GetCount();
    XiRecordRequest again;
    // Putting a held row's number in second offers its record. The first row is asked for again,
    // so the same number must come back.
    again.second = first.second;
    ASSERT_TRUE(list->FetchFirstRow(again));
    EXPECT_EQ(again.second, first.second);
    EXPECT_EQ(list->RowWindow().Rows().GetFreeCount(), freeBefore);
    EXPECT_EQ(list->RowWindow().Rows().GetCount(), madeBefore);
    // An offered record of another row is replaced.
    XiRecordRequest last;
    // The offered record shows id 1 while the last row is id 7, so the answer has to come in
    // another record.
    last.second = first.second;
    ASSERT_TRUE(list->FetchLastRow(last));
    EXPECT_NE(last.second, first.second);
    EXPECT_EQ(Id(*list, last), "7");
    EXPECT_EQ(Answer(*list, last)->GetPosition(), 7);
    // Words no shown row carries are refused or ignored.
    XiRecordRequest unknown;
    // 999 stands for a row the list never handed out. The step from it must be refused, while the
    // release below only has to return, as nothing is checked after it.
    unknown.first = 999;
    EXPECT_FALSE(list->FetchNextRow(unknown));
    XiEvent34Record release{999};
    list->ReleaseRow(release);
}

TEST_F(ListFetchTest, AnEmptyViewRefusesOrAnswersTheInsertRow) {
    for (Placement placement : {Placement::kNone, Placement::kFirst, Placement::kLast}) {
        SCOPED_TRACE(static_cast<int>(placement));
        auto list = XiMake<XiCvListImp>();
        list->SetFlagA(true); // rows may be dragged
        list->SetView(XiMake<XiDbViewImp>(*items), XiError());
        list->Records().SetInsertPosition(placement);
        list->Refresh();
        if (placement == Placement::kNone) {
            // The bound variables show an empty row.
            const XiDbRow& row = list->CurrentRow().Group()->GetFirstRow();
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(int32_t{9}));
            XiRecordRequest request;
            EXPECT_FALSE(list->FetchFirstRow(request));
            // The 9 was written just before the fetch, so a null here shows that the refused fetch
            // emptied the row. It is written again before the next fetch, which must empty the row
            // by itself.
            EXPECT_TRUE(row->ColumnAt(1)->GetValue()->IsNull());
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(int32_t{9}));
            EXPECT_FALSE(list->FetchLastRow(request));
            EXPECT_TRUE(row->ColumnAt(1)->GetValue()->IsNull());
            // A thumb position in the middle of no rows is refused as well, and the counts below
            // show that none of the three refusals kept a record.
            request.value = 50;
            EXPECT_FALSE(list->FetchFirstRow(request));
            EXPECT_EQ(list->RowWindow().Rows().GetFreeCount(), list->RowWindow().Rows().GetCount());
            continue;
        }
        // The insert row counts as a record: none in the view and one for the insert row. As the
        // only row it is also the first one, whether it is placed first or last.
        EXPECT_EQ(list->GetRecordCount(), 1);
        XiRecordRequest request;
        ASSERT_TRUE(list->FetchFirstRow(request));
        EXPECT_EQ(Id(*list, request), "insert");
        EXPECT_EQ(list->Records().GetInsertRecord(), Answer(*list, request));
        EXPECT_EQ(Answer(*list, request)->GetPosition(), 1);
        // Dragging was turned on above, so the clear bit comes from the row being the insert row
        // and not from the list's setting.
        EXPECT_EQ(request.third & 0x80000, 0u) << "the insert row is not dragged";
        EXPECT_EQ(list->GetRecordRow(*Answer(*list, request)), 0);
    }
}

TEST_F(ListFetchTest, DragBitMarksTheViewsRowsOnly) {
    Insert(kSeven);
    auto list = XiMake<XiCvListImp>();
    list->SetFlagA(true);
    list->SetView(XiMake<XiDbViewImp>(*items), XiError());
    list->Records().SetInsertPosition(Placement::kFirst);
    list->Refresh();
    XiRecordRequest first;
    ASSERT_TRUE(list->FetchFirstRow(first));
    EXPECT_EQ(first.third & 0x80000, 0u);
    XiRecordRequest next;
    // The insert row is placed first, so the step from it reaches the view's own first record,
    // which must carry the drag bit that the insert row lacks.
    next.first = first.second;
    ASSERT_TRUE(list->FetchNextRow(next));
    EXPECT_EQ(next.third & 0x80000, 0x80000u);
    EXPECT_EQ(next.third & 0x1000, 0u) << "nothing selected";
}

TEST_F(ListFetchTest, PercentOrderAndRowIndexOfShownRows) {
    // Eight rows make the two ways of counting differ for the third row: from zero it is 2 * 100 /
    // 8 = 25, from one it is 3 * 100 / 8 = 37 with the fraction dropped.
    std::vector<Item> eight = kSeven;
    eight.push_back({8, 1, 1});
    Insert(eight);
    XiHandle<XiCvListImp> list = ListOver(Placement::kNone);
    XiRecordRequest first, second, third;
    ASSERT_TRUE(list->FetchFirstRow(first));
    second.first = first.second;
    ASSERT_TRUE(list->FetchNextRow(second));
    third.first = second.second;
    ASSERT_TRUE(list->FetchNextRow(third));
    const struct {
        const char* name;
        uint8_t fromZero;
        int16_t percent;
    } percents[] = {{"from zero", 1, 25}, {"from one", 0, 37}};
    for (const auto& c : percents) {
        SCOPED_TRACE(c.name);
        // The result starts at 50 and the last word at 0, values that differ from both expected
        // answers, so the checks prove that the call wrote them.
        XiEvent22Record request{third.second, 50, c.fromZero, 0};
        list->GetRowPercent(request);
        EXPECT_EQ(request.result, c.percent);
        EXPECT_EQ(request.result_word, 3u);
    }
    // The order of two rows: 1 the first comes first, 0 the second, 2 the same.
    const struct {
        const char* name;
        uintptr_t a, b, result;
    } orders[] = {{"before", first.second, third.second, 1},
                  {"after", third.second, first.second, 0},
                  {"same", second.second, second.second, 2},
                  {"unknown word", 999, first.second, 2}};
    for (const auto& c : orders) {
        SCOPED_TRACE(c.name);
        // The result starts at 2, which is also the answer for the same row and for an unknown
        // one. Only a 1 or a 0 shows that an order was found.
        XiEvent35Record request{c.a, c.b, 2};
        list->CompareRows(request);
        EXPECT_EQ(request.result, c.result);
    }
    list->GetView()->SetUpdatesSuspended(true);
    // This is the pair that gave 1 in the "before" case, so only the suspension can account for
    // the 2.
    XiEvent35Record suspended{first.second, third.second, 2};
    list->CompareRows(suspended);
    EXPECT_EQ(suspended.result, 2u) << "a suspended view cannot tell";
    list->GetView()->SetUpdatesSuspended(false);

    // Without a view nothing is answered.
    auto bare = XiMake<XiCvListImp>();
    XiRecordRequest none;
    EXPECT_FALSE(bare->FetchFirstRow(none));
    XiEvent22Record percent{1, 50, 0, 0};
    bare->GetRowPercent(percent);
    // The 50 and the 0 are the values passed in: a list without a view leaves the request as it
    // was.
    EXPECT_EQ(percent.result, 50);
    EXPECT_EQ(percent.result_word, 0u);
}

TEST_F(ListFetchTest, TheInsertRowOrdersAndIndexesByItsPlacement) {
    Insert(kSeven);
    const struct {
        const char* name;
        Placement placement;
        uintptr_t insertFirst; // CompareRows with the insert record as the first record
        // Row indexes count from zero. Placed first, the insert row takes 0 and moves the records
        // up by one; placed last, it takes 7, after the records at 0 to 6.
        int32_t insertIndex;
        int32_t recordOffset; // a record's row index less its view index
    } cases[] = {
        {"first", Placement::kFirst, 1, 0, 1},
        {"last", Placement::kLast, 0, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvListImp> list = ListOver(c.placement);
        XiRecordRequest insert, record;
        ASSERT_TRUE(c.placement == Placement::kFirst ? list->FetchFirstRow(insert)
                                                     : list->FetchLastRow(insert));
        ASSERT_EQ(list->Records().GetInsertRecord(), Answer(*list, insert));
        // The step goes from the insert row to its only neighbour, the id 1 when it is placed
        // first and the id 7 when it is placed last.
        record.first = insert.second;
        ASSERT_TRUE(c.placement == Placement::kFirst ? list->FetchNextRow(record)
                                                     : list->FetchPreviousRow(record));
        for (bool swap : {false, true}) {
            XiEvent35Record request{swap ? record.second : insert.second,
                                    swap ? insert.second : record.second, 2};
            list->CompareRows(request);
            // Swapping the two rows must turn the answer round: placed first, the insert row gives
            // 1 as the first of the pair and 0 as the second. The values are only 0 and 1, so the
            // unsigned subtraction cannot wrap.
            EXPECT_EQ(request.result, swap ? 1 - c.insertFirst : c.insertFirst) << swap;
        }
        EXPECT_EQ(list->GetRecordRow(*Answer(*list, insert)), c.insertIndex);
        const XiCvListRow* row = Answer(*list, record);
        // For the id 1 behind a leading insert row this is 0 + 1 = 1; for the id 7 before a
        // trailing one it is 6 + 0 = 6.
        EXPECT_EQ(list->GetRecordRow(*row), list->GetView()->IndexOf(row->GetRecord()) + c.recordOffset);
        XiEvent34Record release{insert.second};
        list->ReleaseRow(release);
        EXPECT_EQ(list->Records().GetInsertRecord(), nullptr);
    }
}

TEST_F(ListFetchTest, FindViewAnswersTheExactName) {
    XiHandle<XiCvListImp> list = ListOver(Placement::kNone);
    list->GetView()->SetNameOnly(XiString("Goods"));
    const struct {
        const char* name;
        bool found;
    } cases[] = {{"Goods", true}, {"goods", false}, {"Good", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new handle for each name keeps a view found for an earlier name from passing as the
        // answer to a later one.
        XiDbView found;
        list->FindView(found, XiString(c.name));
        EXPECT_EQ(found.SameObject(list->GetView()), c.found);
        EXPECT_EQ(found.IsSet(), c.found);
    }
}

TEST_F(ListFetchTest, CellsShowTheRowsValuesAndTheLoadedRowsEdits) {
    Insert(kSeven);
    XiHandle<XiCvListImp> list = ListOver(Placement::kLast);
    list->AddColumn(XiMake<XiCvColumnImp>(0, 6, XiString("Id")));
    list->AddColumn(XiMake<XiCvColumnImp>(0, 6, XiString("A")));
    // A column fills its cells once it is refreshed (a window's refresh reaches it through its hook).
    for (int32_t i = 0; i < list->GetChildCount(); ++i)
        list->ColumnAt(i)->Refresh();
    XiRecordRequest first, insert;
    ASSERT_TRUE(list->FetchFirstRow(first));
    ASSERT_TRUE(list->FetchLastRow(insert));
    ASSERT_EQ(list->Records().GetInsertRecord(), Answer(*list, insert));
    // This record is taken without a fetch, so no row of the view was put in it. It has a number
    // the list knows but no key to show cells for.
    const XiCvListRow* keyless = list->TakeRowRecord();
    // The text is filled in beforehand, so a request that the list ignores comes back as
    // "untouched". The ending " +new" shows flag1, so the insert row's empty cell reads " +new".
    auto cell = [&](uintptr_t record, int16_t column) {
        XiCellRequest request;
        request.first = record;
        request.value = column;
        request.text = XiString("untouched");
        list->FillCellRequest(request);
        return std::string(request.text.c_str()) + (request.flag1 ? " +new" : "");
    };
    const struct {
        const char* name;
        uintptr_t record;
        int16_t column;
        std::string text;
    } cases[] = {
        {"the key", first.second, 0, "1"},
        {"a field", first.second, 1, "1"},
        {"the insert row", insert.second, 0, " +new"},
        {"a record without key", static_cast<uintptr_t>(keyless->GetNumber()), 0, "untouched"},
        {"an unknown record", 999, 0, "untouched"},
        {"no such column", first.second, 5, "untouched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cell(c.record, c.column), c.text);
    }
    // A value typed into the loaded row shows before it is stored.
    list->CurrentRow().LoadRecord(*list->RowWindow().RowRecordOf(static_cast<int32_t>(first.second)));
    (void)list->CurrentRow().Group()->GetFirstRow()->ColumnAt(1)->GetValue()->AssignFrom(
        XiValue(int32_t{42}));
    // The table still holds 1 in A for this record, so 42 can only come from the loaded row. The
    // key's cell beside it keeps its value.
    EXPECT_EQ(cell(first.second, 1), "42");
    EXPECT_EQ(cell(first.second, 0), "1");
}

} // namespace
