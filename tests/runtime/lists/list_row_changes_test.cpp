// A shown list follows records inserted, updated and deleted through its
// table: after each change the rows the XI list holds must be one unbroken
// run of the table's order and carry their true positions, both checked
// against sqlite3 over the same rows and ORDER BY; the current record keeps
// in step; and an update of the record the user edits is merged column by
// column, the user choosing each real conflict.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/runtime/lists/list_fixture.h"

namespace {

using namespace listtest;

// GNU diff3's three-way merge of the files, one field per entry (fields
// apart by a numbered separator line, so that no two fields share a hunk): each
// field's merged line, or "conflict" where diff3 brackets one.
std::vector<std::string> Diff3Merge(const std::vector<std::string>& mine,
                                    const std::vector<std::string>& older,
                                    const std::vector<std::string>& yours) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("list_merge_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::vector<std::string>& lines) {
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i)
            text += (i ? "-- " + std::to_string(i) + "\n" : std::string()) + lines[i] + "\n";
        FILE* file = fopen((dir / name).c_str(), "w");
        if (file) {
            fputs(text.c_str(), file);
            fclose(file);
        }
    };
    write("mine", mine);
    write("older", older);
    write("yours", yours);
    const std::string command = "/usr/bin/diff3 -m -E '" + (dir / "mine").string() + "' '" +
                                (dir / "older").string() + "' '" + (dir / "yours").string() + "'";
    std::vector<std::string> merged(1);
    bool inConflict = false;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[256];
        while (fgets(line, sizeof line, pipe)) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            if (text.rfind("<<<<<<<", 0) == 0) {
                inConflict = true;
                merged.back() = "conflict";
            } else if (text.rfind(">>>>>>>", 0) == 0) {
                inConflict = false;
            } else if (!inConflict && text.rfind("-- ", 0) == 0) {
                merged.emplace_back();
            } else if (!inConflict) {
                merged.back() = text;
            }
        }
        pclose(pipe);
    }
    std::filesystem::remove_all(dir);
    return merged;
}

class ListRowChangeTest : public ListTest {
public: // the case tables' changes call the helpers
    void SetUp() override {
        ListTest::SetUp();
        for (int32_t id = 10; id <= 300; id += 10)
            rows.push_back({id, id, 0});
        Insert(rows);
    }
    // The list over Items, shown in its window.
    XiCvListImp* ShowList(std::vector<Prop> properties = {}) {
        // 200 pixels high: some rows of the 30 show.
        properties.insert(properties.begin(), {Text(3008, "Items"), Int(1731, 300), Int(1732, 200)});
        XiCvListImp* list = ReadList(std::move(properties), window);
        EXPECT_NE(list, nullptr);
        EXPECT_TRUE(window.IsSet() && window->Show());
        return list;
    }
    static XiDbRow Row(XiDbTableImp& table, const Item& item) {
        XiDbRow row(new XiDbRowImp(table));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(item.id));
        (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(item.a));
        (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(item.b));
        return row;
    }
    // The changes go through the table in a transaction of their own, as
    // another window's would; rows mirrors them for sqlite3.
    void InsertOne(const Item& item) {
        ASSERT_TRUE(shop->BeginTransaction(false));
        XiDbRow row = Row(*items, item);
        ASSERT_TRUE(items->InsertRecord(*row, true));
        ASSERT_TRUE(shop->EndTransaction(true));
        rows.push_back(item);
    }
    void UpdateOne(int32_t id, const Item& to) {
        auto found = std::find_if(rows.begin(), rows.end(), [&](const Item& i) { return i.id == id; });
        ASSERT_NE(found, rows.end());
        ASSERT_TRUE(shop->BeginTransaction(false));
        XiDbRow before = Row(*items, *found);
        XiDbRow after = Row(*items, to);
        ASSERT_TRUE(items->UpdateRecord(*before, *after));
        ASSERT_TRUE(shop->EndTransaction(true));
        *found = to;
    }
    void DeleteOne(int32_t id) {
        auto found = std::find_if(rows.begin(), rows.end(), [&](const Item& i) { return i.id == id; });
        ASSERT_NE(found, rows.end());
        ASSERT_TRUE(shop->BeginTransaction(false));
        XiDbRow row = Row(*items, *found);
        ASSERT_TRUE(items->DeleteRecord(*row, XiHandleBase()));
        ASSERT_TRUE(shop->EndTransaction(true));
        rows.erase(found);
    }
    // "id@position" of every row the XI list holds, in row order.
    static std::vector<std::string> Held(XiCvListImp& list) {
        std::vector<std::string> held;
        for (int32_t i = 0; i < list.GetRowCount(); ++i) {
            const XiCvListRow* row = list.RowWindow().RowRecordAtXiRow(i);
            held.push_back(row && row->GetRecord().IsSet()
                               ? IdOf(row->GetRecord()) + "@" + std::to_string(row->GetPosition())
                               : "none");
        }
        return held;
    }
    // What sqlite3 says the held rows must be: the run of its order that
    // starts with the first held id, as long as the held rows.
    std::vector<std::string> Expected(XiCvListImp& list) const {
        const std::vector<std::string> order = SqliteIds(rows, "id");
        const std::vector<std::string> held = Held(list);
        std::vector<std::string> expected;
        if (held.empty())
            return expected;
        const std::string first = held[0].substr(0, held[0].find('@'));
        auto at = std::find(order.begin(), order.end(), first);
        for (size_t i = 0; i < held.size() && at != order.end(); ++i, ++at)
            expected.push_back(*at + "@" + std::to_string(at - order.begin() + 1));
        return expected;
    }
    static int32_t Shown(XiCvListImp& list, int32_t id) {
        for (int32_t i = 0; i < list.GetRowCount(); ++i)
            if (const XiCvListRow* row = list.RowWindow().RowRecordAtXiRow(i);
                row && row->GetRecord().IsSet() && IdOf(row->GetRecord()) == std::to_string(id))
                return i;
        return -1;
    }

    std::vector<Item> rows;
    XiHandle<XiCvWindowImp> window;
};

TEST_F(ListRowChangeTest, HeldRowsStayOneRunOfTheTablesOrderWithTruePositions) {
    XiCvListImp* list = ShowList();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->GetRowCount(), 3);
    ASSERT_LT(list->GetRowCount(), 30) << "the list must hold only part of the rows";
    const struct {
        const char* name;
        std::function<void(ListRowChangeTest&)> change;
        int32_t id;             // the record whose row is looked for afterwards
        bool shown;             // whether it must be held then
        bool untouched = false; // the row records stay as they were
    } cases[] = {
        {"an insert before every row of a list at its top",
         [](auto& t) {
             t.InsertOne({5, 5, 0});
         },
         5, true},
        {"an insert among the shown rows",
         [](auto& t) {
             t.InsertOne({15, 15, 0});
         },
         15, true},
        {"an insert far behind the held rows",
         [](auto& t) {
             t.InsertOne({1000, 1, 0});
         },
         1000, false},
        {"an update in place",
         [](auto& t) {
             t.UpdateOne(20, {20, 77, 1});
         },
         20, true},
        {"an update that moves a row to the top",
         [](auto& t) {
             t.UpdateOne(30, {1, 30, 0});
         },
         1, true},
        {"an update that moves a row out of the held ones",
         [](auto& t) {
             t.UpdateOne(40, {2000, 0, 0});
         },
         2000, false},
        {"a delete of a shown row", [](auto& t) { t.DeleteOne(15); }, 15, false},
        {"a delete behind the held rows", [](auto& t) { t.DeleteOne(1000); }, 1000, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t free = list->RowWindow().Rows().GetFreeCount();
        const int32_t count = list->RowWindow().Rows().GetCount();
        c.change(*this);
        EXPECT_EQ(Held(*list), Expected(*list));
        EXPECT_EQ(Shown(*list, c.id) >= 0, c.shown);
        if (c.untouched) {
            EXPECT_EQ(
                std::make_pair(list->RowWindow().Rows().GetFreeCount(), list->RowWindow().Rows().GetCount()),
                std::make_pair(free, count))
                << "a record outside the held rows takes no row record";
        }
    }
    const int32_t row20 = Shown(*list, 20);
    ASSERT_GE(row20, 0);
    const XiCvListRow* shown20 = list->RowWindow().RowRecordAtXiRow(row20);
    EXPECT_EQ(shown20->GetRecord()->GetFirstRow()->ColumnAt(1)->GetValue().AsLong(), 77);
}

TEST_F(ListRowChangeTest, ChangesAboveAScrolledListMoveThePositionsOfItsRows) {
    XiCvListImp* list = ShowList();
    ASSERT_NE(list, nullptr);
    list->Scroll(5);
    const std::vector<std::string> before = Held(*list);
    ASSERT_FALSE(before.empty());
    ASSERT_NE(before[0].substr(0, 3), "10@") << "the list must be scrolled";
    const struct {
        const char* name;
        std::function<void(ListRowChangeTest&)> change;
        int32_t shift;
    } cases[] = {
        {"an insert before the held rows",
         [](auto& t) {
             t.InsertOne({5, 5, 0});
         },
         1},
        {"a delete before the held rows", [](auto& t) { t.DeleteOne(5); }, 0},
        {"a second delete before the held rows", [](auto& t) { t.DeleteOne(10); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(*this);
        const std::vector<std::string> held = Held(*list);
        EXPECT_EQ(held, Expected(*list));
        ASSERT_EQ(held.size(), before.size());
        EXPECT_EQ(held[0].substr(0, held[0].find('@')), before[0].substr(0, before[0].find('@')))
            << "a scrolled list keeps its top row";
        EXPECT_EQ(std::stoi(held[0].substr(held[0].find('@') + 1)),
                  std::stoi(before[0].substr(before[0].find('@') + 1)) + c.shift);
    }
}

TEST_F(ListRowChangeTest, TheCurrentRecordFollowsAnUpdateAndResetsAtItsDelete) {
    XiCvListImp* list = ShowList();
    ASSERT_NE(list, nullptr);
    list->CurrentRow().SetCurrentXiRow(1);
    const XiDbRowGroup& current = list->CurrentRow().Group();
    ASSERT_TRUE(current.IsSet());
    ASSERT_EQ(IdOf(current), "20");
    UpdateOne(20, {20, 55, 3});
    EXPECT_EQ(current->GetFirstRow()->ColumnAt(1)->GetValue().AsLong(), 55)
        << "without edits the values follow";
    EXPECT_EQ(Held(*list), Expected(*list));
    DeleteOne(20);
    EXPECT_TRUE(current->GetFirstRow()->ColumnAt(0)->GetValue()->IsNull() ||
                current->GetFirstRow()->ColumnAt(0)->GetValue().AsLong() == 0)
        << "the deleted current record's values go back to their defaults";
    EXPECT_EQ(Held(*list), Expected(*list));
}

// The merge of one column, as old/source/own: the own value afterwards and
// the question asked, if any.
TEST_F(ListRowChangeTest, AColumnChangedOnBothSidesAsksAndTheAnswerDecides) {
    const struct {
        const char* name;
        XiValue old, source, own;
        const char* answer; // the button pressed when asked
        int32_t result;
        const char* asked; // empty: no question
    } cases[] = {
        {"changed elsewhere only", XiValue(int32_t{1}), XiValue(int32_t{2}), XiValue(int32_t{1}), "", 2, ""},
        {"both changed, the user keeps", XiValue(int32_t{1}), XiValue(int32_t{2}), XiValue(int32_t{3}), "1",
         3, "3009 3 2"},
        {"both changed, the user takes the new", XiValue(int32_t{1}), XiValue(int32_t{2}),
         XiValue(int32_t{3}), "2", 2, "3009 3 2"},
        {"not changed elsewhere", XiValue(int32_t{1}), XiValue(int32_t{1}), XiValue(int32_t{9}), "", 9, ""},
        {"both made the same change", XiValue(int32_t{1}), XiValue(int32_t{2}), XiValue(int32_t{2}), "", 2,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbRow old = Row(*items, {1, 0, 0}), source = Row(*items, {1, 0, 0}), own = Row(*items, {1, 0, 0});
        ASSERT_TRUE(old->ColumnAt(1)->GetValue()->AssignFrom(c.old));
        ASSERT_TRUE(source->ColumnAt(1)->GetValue()->AssignFrom(c.source));
        ASSERT_TRUE(own->ColumnAt(1)->GetValue()->AssignFrom(c.own));
        asked.clear();
        answers = {c.answer};
        XiCvListImp::CopyColumnValue(*source->ColumnAt(1), *old->ColumnAt(1), *own->ColumnAt(1));
        EXPECT_EQ(own->ColumnAt(1)->GetValue().AsLong(), c.result);
        if (*c.asked) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0], c.asked);
            EXPECT_EQ(buttons, (std::vector<std::string>{"3011", "3010", ""}));
        } else {
            EXPECT_TRUE(asked.empty());
        }
    }
}

TEST_F(ListRowChangeTest, TheMergeAgreesWithDiff3AndAsksExactlyAtItsConflicts) {
    // Every combination of null, 1 and 2 as the old, the source (stored
    // elsewhere) and the own (the user's) value of one field; diff3 sees
    // own, old and source as MINE, OLDER and YOURS.
    const XiValue choices[] = {XiValue(), XiValue(int32_t{1}), XiValue(int32_t{2})};
    auto text = [](const XiValue& value) {
        return value.IsEmpty() ? std::string("NULL") : std::to_string(value.AsLong());
    };
    std::vector<std::string> mine, older, yours, merged, conflicts, expectedConflicts;
    for (const XiValue& old : choices)
        for (const XiValue& source : choices)
            for (const XiValue& own : choices) {
                XiDbRow rows[3] = {Row(*items, {1, 0, 0}), Row(*items, {1, 0, 0}), Row(*items, {1, 0, 0})};
                const XiValue* values[3] = {&old, &source, &own};
                for (int32_t i = 0; i < 3; ++i) {
                    XiValue field = rows[i]->ColumnAt(1)->GetValue();
                    if (values[i]->IsEmpty())
                        field->SetNull(true);
                    else
                        ASSERT_TRUE(field->AssignFrom(*values[i]));
                }
                const std::string name = text(old) + "/" + text(source) + "/" + text(own);
                asked.clear();
                answers = {"1"}; // the user keeps his value
                XiCvListImp::CopyColumnValue(*rows[1]->ColumnAt(1), *rows[0]->ColumnAt(1),
                                             *rows[2]->ColumnAt(1));
                const XiValue result = rows[2]->ColumnAt(1)->GetValue();
                merged.push_back(asked.empty() ? (result->IsNull() ? "NULL" : std::to_string(result.AsLong()))
                                               : "conflict");
                if (!asked.empty())
                    conflicts.push_back(name);
                mine.push_back(text(own));
                older.push_back(text(old));
                yours.push_back(text(source));
            }
    const std::vector<std::string> byDiff3 = Diff3Merge(mine, older, yours);
    ASSERT_EQ(byDiff3.size(), merged.size()) << "diff3 answered";
    for (size_t i = 0; i < merged.size(); ++i) {
        SCOPED_TRACE(older[i] + "/" + yours[i] + "/" + mine[i]);
        EXPECT_EQ(merged[i], byDiff3[i]);
        if (byDiff3[i] == "conflict")
            expectedConflicts.push_back(older[i] + "/" + yours[i] + "/" + mine[i]);
    }
    EXPECT_EQ(conflicts, expectedConflicts);
    EXPECT_EQ(conflicts.size(), 6u) << "old, source and own all different";
}

TEST_F(ListRowChangeTest, AnUpdateElsewhereMergesIntoTheEditedCurrentRecord) {
    const struct {
        const char* name;
        int32_t source, own; // A stored elsewhere and typed by the user; A was 20
        const char* answer;
        int32_t result;
        size_t asked;
    } cases[] = {
        {"the user left A: it takes the new value", 21, 20, "", 21, 0},
        {"both changed A: the user takes the new one", 21, 25, "2", 21, 1},
        {"both changed A: the user keeps his", 21, 25, "1", 25, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvListImp* list = ShowList();
        ASSERT_NE(list, nullptr);
        list->CurrentRow().SetCurrentXiRow(1);
        const XiDbRowGroup& current = list->CurrentRow().Group();
        ASSERT_EQ(IdOf(current), "20");
        ASSERT_NE(list->CurrentRow().GetLoaded(), nullptr);
        // B typed as well, so that the record holds edits in every case.
        ASSERT_TRUE(current->GetFirstRow()->ColumnAt(2)->GetValue()->AssignFrom(XiValue(int32_t{9})));
        ASSERT_TRUE(current->GetFirstRow()->ColumnAt(1)->GetValue()->AssignFrom(XiValue(c.own)));
        asked.clear();
        answers = {c.answer};
        UpdateOne(20, {20, c.source, 0});
        EXPECT_EQ(current->GetFirstRow()->ColumnAt(1)->GetValue().AsLong(), c.result);
        EXPECT_EQ(current->GetFirstRow()->ColumnAt(2)->GetValue().AsLong(), 9)
            << "an edit nobody else made stays";
        EXPECT_EQ(asked.size(), c.asked);
        UpdateOne(20, {20, 20, 0});
        window.Reset();
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
    }
}

TEST_F(ListRowChangeTest, AnUpdateElsewhereWhileACellIsEditedKeepsTheEditAndTheFocus) {
    const struct {
        const char* name;
        int32_t source; // A stored elsewhere; A was 20
        const char* typed;
        const char* answer;
        int32_t result;
    } cases[] = {
        {"typed text takes part in the merge, kept", 21, "77", "1", 77},
        {"typed text takes part in the merge, taken", 21, "77", "2", 21},
        {"nothing typed: the cell shows the new value", 21, "", "", 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvListImp* list = ShowList({Composite(3123, {Int(1050, 11), Expr(3022, "Items.A")})});
        ASSERT_NE(list, nullptr);
        list->CurrentRow().SetCurrentXiRow(1);
        list->FocusFirstEditableCell(1);
        XiCvInterfaceImp& interface = window->GetCvInterface();
        // The interface makes a new cell control for each question.
        auto focusedCell = [&] {
            XiHandle<XiControlImp> focus;
            interface.GetFocusControl(focus);
            return focus.IsSet() && focus->IsKindOf(XiCvCellImp::StaticTypeId())
                       ? XiHandle<XiCvCellImp>(static_cast<XiCvCellImp*>(focus.Get()))
                       : XiHandle<XiCvCellImp>();
        };
        XiHandle<XiCvCellImp> cell = focusedCell();
        ASSERT_TRUE(cell.IsSet());
        if (*c.typed) { // as typing does: the text and the edit mark
            XiCvCellTextImp(cell).SetText(XiString(c.typed));
            XiCvCellTextImp(cell).MarkChanged(true);
        }
        asked.clear();
        answers = {c.answer};
        UpdateOne(20, {20, c.source, 0});
        EXPECT_EQ(asked.size(), *c.answer ? 1u : 0u);
        const XiDbRowGroup& current = list->CurrentRow().Group();
        EXPECT_EQ(IdOf(current), "20");
        EXPECT_EQ(current->GetFirstRow()->ColumnAt(1)->GetValue().AsLong(), c.result);
        {
            // The edit stays in the row: nothing is stored over the other writer's change.
            XiDbView stored = XiMake<XiDbViewImp>(*items);
            XiDbRowGroup record;
            ASSERT_TRUE(stored->GetRecordAt(1, record));
            EXPECT_EQ(record->GetFirstRow()->ColumnAt(1)->GetValue().AsLong(), c.source);
        }
        cell = focusedCell();
        ASSERT_TRUE(cell.IsSet()) << "the focus is back in the cell";
        EXPECT_EQ(cell->GetRow(), 1);
        EXPECT_EQ(std::string(XiCvCellTextImp(cell).GetText().c_str()), std::to_string(c.result))
            << "the cell shows the merged value";
        UpdateOne(20, {20, 20, 0});
        window.Reset();
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
    }
}

TEST_F(ListRowChangeTest, WithLinkValuesOnlyTheNamedRowHandsTheCurrentRecordOn) {
    window = Open(
        {Composite(kXiTypeDataBoundList, {Int(1050, 7), Text(3008, "Items"), Int(1731, 300), Int(1732, 200),
                                          Expr(3375, "N"), Composite(3499, {Expr(3495, "Key")})})},
        {{"Key", XiValue(int32_t{30})}, {"N", XiValue(int32_t{0})}});
    XiCvListImp* list = Find<XiCvListImp>(window, 7);
    ASSERT_NE(list, nullptr);
    const XiDbRowGroup& current = list->CurrentRow().Group();
    ASSERT_EQ(IdOf(current), "30");
    const struct {
        const char* name;
        int32_t deleted;
        const char* current; // the current record afterwards
    } cases[] = {
        {"a row the link values do not name", 50, "30"},
        {"the named row: the next one becomes current", 30, "40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteOne(c.deleted);
        EXPECT_EQ(Held(*list), Expected(*list)) << "the rows behind move up a place";
        EXPECT_EQ(IdOf(current), c.current);
        EXPECT_EQ(ValueOf(window->GetContext(), "N").AsLongInt(), static_cast<int64_t>(rows.size()))
            << "the record count follows";
    }
}

} // namespace
