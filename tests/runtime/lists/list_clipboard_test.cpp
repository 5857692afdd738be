// The list's column table and its text clipboard over Items of a file
// database: the selected cells copied as tab-separated text, and text pasted
// over selections of rows, cells and whole columns, with the records read
// back from the database afterwards and one undo record per paste.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/message_text.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "runtime/windows/row_changes.h"
#include "script/model/action_errors.h"
#include "tests/runtime/lists/list_fixture.h"
#include "xi/classes/event_records.h"
#include "xi/lib/edit_menu.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"
#include "xi/list/list_record.h"

namespace {

using namespace listtest;

// Each entry is Id, A, B. All values differ, so a copied text shows which row and column it came
// from. Rows count from 0 and Ids from 1: row 4 is the record with Id 5.
const std::vector<Item> kItems = {{1, 10, 100}, {2, 20, 200}, {3, 30, 300}, {4, 40, 400}, {5, 50, 500}};

// Each test marks cells with Select, copies or pastes through the list, and then checks the
// effects separately: Stored for what the database holds, Changes for the undo records, and
// TakeNotes for the messages.
class ListClipboardTest : public NotedListTest {
protected:
    ListClipboardTest() : NotedListTest(kItems) {}
    void SetUp() override {
        NotedListTest::SetUp();
        // Wide and high enough to show every record.
        list = ReadList({Text(3008, "Items"), Int(1731, 300), Int(1732, 220)}, window);
        ASSERT_NE(list, nullptr);
        // The order of adding gives the XI column numbers used in all selections: Id is 0, A is 1
        // and B is 2. The numbers 11 to 13 are the columns' own ids, which reappear in the column
        // table.
        list->AddMember(XiMake<XiCvColumnImp>(11, 6, XiString("Id")));
        list->AddMember(XiMake<XiCvColumnImp>(12, 6, XiString("A")));
        list->AddMember(XiMake<XiCvColumnImp>(13, 6, XiString("B")));
        ASSERT_TRUE(window->Show());
        // Fetched once the window is shown, and checked here because every selection below works
        // through this pointer.
        lm = XiListLm(list->GetCObject());
        ASSERT_NE(lm, nullptr);
    }
    // The selection: of the kind, the XI rows and (cells kind) the columns.
    void Select(uint32_t kind, const std::vector<int32_t>& rows, const std::vector<int32_t>& columns = {}) {
        // Cleared first, since the tests select several times on one list and the marks would
        // otherwise add up.
        lm_selection_clear(lm);
        lm->selection_kind = kind;
        if (kind == kLmKindColumns)
            for (int32_t c : columns)
                lm_set_attrib(lm, kLmColumn, c, 0, lm_get_attrib(lm, kLmColumn, c, 0) | kLmSelected, 0);
        // In the cells kind rows and columns are crossed: {1, 3} with {1, 2} marks four cells. In
        // the rows kind the columns are ignored, and for the columns kind the callers leave the
        // rows empty. Row and column marks are added to the attributes already there, while a
        // cell's are set outright.
        for (int32_t r : rows) {
            if (kind == kLmKindRows)
                lm_set_attrib(lm, kLmRow, r, 0, lm_get_attrib(lm, kLmRow, r, 0) | kLmSelected, 0);
            else
                for (int32_t c : columns)
                    lm_set_attrib(lm, kLmCell, r, c, kLmSelected, 0);
        }
    }
    XiChangeList& Changes() { return window->GetCvInterface().GetChanges(); }
    // The note messages' texts, emptied.
    std::vector<std::string> TakeNotes() {
        // Each entry is "code/message". Emptying the group afterwards means that a call returns
        // only what came since the one before.
        std::vector<std::string> texts;
        for (int32_t i = 0; i < notes->GetErrorCount(); ++i)
            texts.push_back(std::to_string(notes->GetErrorAt(i)->GetCode()) + "/" +
                            notes->GetErrorAt(i)->GetMessage().c_str());
        notes->Clear();
        return texts;
    }

    XiHandle<XiCvWindowImp> window;
    // This and lm are plain pointers to parts of the shown window; they are of use only while
    // window holds it.
    XiCvListImp* list = nullptr;
    LM lm = nullptr;
};

// The two splitting functions are static, so this test needs neither list nor database.
TEST(ListTextSplitting, LinesAndFieldsFollowLineFeedsTabsAndCarriageReturns) {
    const struct {
        const char* name;
        const char* text;
        // The number of fields shared by all lines, 0 for no text, or -1 when the lines differ.
        int32_t fields;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty text", "", 0, {}},
        {"one field", "x", 1, {"x"}},
        {"a final line feed starts no line", "a\tb\nc\td\n", 2, {"a\tb", "c\td"}},
        {"CR LF ends a line like LF", "a\tb\r\nc\td", 2, {"a\tb", "c\td"}},
        {"a lone CR stays in the text", "a\rb\nc", 1, {"a\rb", "c"}},
        {"field counts differ", "a\tb\nc\nd\te", -1, {"a\tb", "c"}},
        {"an empty line has one field", "a\n\nb", 1, {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<XiString> lines;
        // With differing counts splitting ends at the first line that does not match: that line is
        // still handed out, the ones after it are not. "a\tb", "c", "d\te" therefore leaves two
        // lines.
        EXPECT_EQ(XiCvListImp::SplitLines(XiString(c.text), lines), c.fields);
        std::vector<std::string> got;
        for (const XiString& line : lines)
            got.emplace_back(line.c_str());
        EXPECT_EQ(got, c.lines);
    }
    std::vector<XiString> fields;
    XiCvListImp::SplitFields(XiString(""), fields);
    EXPECT_EQ(fields.size(), 1u) << "an empty line is one empty field";
    // Three tabs make four fields, including the empty ones in the middle and at the end. A size
    // of 4, not 5, also shows that the vector is refilled and the field from the call before is
    // dropped.
    XiCvListImp::SplitFields(XiString("a\t\tb\t"), fields);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_STREQ(fields[1].c_str(), "");
    EXPECT_STREQ(fields[3].c_str(), "");
}

// Checks which part of a selection each copy mode takes. With rows 1 and 3 selected, the first-row
// mode gives row 1, the record with Id 2, hence "20\t200". Fields are joined by tabs and rows by
// line feeds, with none after the last row.
TEST_F(ListClipboardTest, CopyingGivesTheShownTextsOfTheSelection) {
    const struct {
        const char* name;
        uint32_t kind;
        std::vector<int32_t> rows, columns;
        XiCvListImp::CopyMode mode;
        const char* text;
    } cases[] = {
        {"three rows of two cells",
         kLmKindCells,
         {0, 1, 2},
         {1, 2},
         XiCvListImp::CopyMode::kAll,
         "10\t100\n20\t200\n30\t300"},
        {"the first row only", kLmKindCells, {1, 3}, {1, 2}, XiCvListImp::CopyMode::kFirstRow, "20\t200"},
        {"the last row only", kLmKindCells, {1, 3}, {1, 2}, XiCvListImp::CopyMode::kLastRow, "40\t400"},
        {"the last column only",
         kLmKindCells,
         {0, 1},
         {0, 2},
         XiCvListImp::CopyMode::kLastColumn,
         "100\n200"},
        {"the first column only", kLmKindCells, {0, 1}, {0, 2}, XiCvListImp::CopyMode::kFirstColumn, "1\n2"},
        {"whole rows take every column", kLmKindRows, {4}, {}, XiCvListImp::CopyMode::kAll, "5\t50\t500"},
        {"a column stands for every record",
         kLmKindColumns,
         {},
         {1},
         XiCvListImp::CopyMode::kAll,
         "10\n20\n30\n40\n50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.kind, c.rows, c.columns);
        EXPECT_STREQ(list->CopyToText(c.mode).c_str(), c.text);
    }
    // The same work through the menu commands, where the text travels over the clipboard. The
    // selection moves from row 0 to row 4 in between, so the paste can succeed only with the text
    // taken at the time of the copy.
    Select(kLmKindCells, {0}, {1});
    XiCommandEvent copy{kXiTagCopy, false, false};
    list->OnCommand(XiHandle<XiControlImp>(), copy);
    Select(kLmKindCells, {4}, {1});
    XiCommandEvent paste{kXiTagPaste, false, false};
    list->OnCommand(XiHandle<XiControlImp>(), paste);
    EXPECT_EQ(Stored()[5].a, 10) << "the copied cell, pasted from the clipboard";
}

// The blocks run on the same records in order. The first one undoes its paste, so the second
// starts from the original values.
TEST_F(ListClipboardTest, PastingTilesTheTextOverTheSelectionWithOneUndoRecord) {
    {
        SCOPED_TRACE("one field over 4 rows of 3 columns; the key column keeps its values");
        // Whole rows select all three columns, so the single field is repeated over twelve cells.
        Select(kLmKindRows, {0, 1, 2, 3});
        list->PasteText(XiString("7"));
        const std::map<int32_t, Item> stored = Stored();
        // All five records still being there shows that no Id was overwritten with the 7.
        ASSERT_EQ(stored.size(), kItems.size());
        for (int32_t id = 1; id <= 4; ++id) {
            EXPECT_EQ(stored.at(id).a, 7) << id;
            EXPECT_EQ(stored.at(id).b, 7) << id;
        }
        EXPECT_EQ(stored.at(5).a, 50) << "an unselected row is left alone";
        ASSERT_EQ(Changes().GetCount(), 1) << "the whole paste is one undo record";
        EXPECT_TRUE(Changes().At(0)->IsKindOf(XiCvDeltaRowGroupImp::StaticTypeId()));
        // The undo goes through the change list and writes to the database, so the records are
        // read again below; the map taken earlier still holds the pasted values.
        ASSERT_TRUE(Changes().RunEditCommand(kXiCmdUndo));
        EXPECT_EQ(Stored().at(3).a, 30) << "undo gives every row back";
        EXPECT_EQ(Stored().at(1).b, 100);
    }
    {
        SCOPED_TRACE("CR LF lines over cells, the lines repeated");
        Select(kLmKindCells, {0, 1, 2, 3}, {1, 2});
        // Two lines over four rows are laid down as 1, 2, 1, 2: Ids 1 and 3 get 8 and 9, Ids 2 and
        // 4 get 6 and 5. The final CR LF starts no third line; three lines would not go evenly
        // into four rows.
        list->PasteText(XiString("8\t9\r\n6\t5\r\n"));
        const std::map<int32_t, Item> stored = Stored();
        EXPECT_EQ((std::vector<int32_t>{stored.at(1).a, stored.at(1).b, stored.at(2).a, stored.at(2).b,
                                        stored.at(3).a, stored.at(4).b}),
                  (std::vector<int32_t>{8, 9, 6, 5, 8, 5}));
    }
    {
        SCOPED_TRACE("a whole column takes every record");
        Select(kLmKindColumns, {}, {2});
        list->PasteText(XiString("1"));
        for (const auto& [id, item] : Stored())
            EXPECT_EQ(item.b, 1) << id;
    }
    EXPECT_TRUE(TakeNotes().empty());
    // A transaction that a paste left open would still count as a level in the change log.
    EXPECT_EQ(shop->ChangeLog().GetEngineLevelCount() + shop->ChangeLog().GetDeferredLevelCount(), 0)
        << "every transaction ended";
}

// A text fits when its lines go evenly into the selected rows and its fields into the selected
// columns. The selection here is three rows by two columns, so two lines fail and so do three
// fields.
TEST_F(ListClipboardTest, TextThatDoesNotFitChangesNothing) {
    const struct {
        const char* name;
        const char* text;
        std::string note;
    } cases[] = {
        {"two lines over three rows", "1\t2\n3\t4", "106/"},
        {"one field over two columns does fit, three fields do not", "1\t2\t3", "106/"},
        {"lines of different field counts", "1\t2\n3", "106/"},
        {"no text at all", "", "106/"},
    };
    const std::map<int32_t, Item> before = Stored();
    // The expected texts are looked up by message id, so that a change of wording does not break
    // the test.
    XiString noFields, doesNotFit;
    LookupString(noFields, kXiMsgPasteNoFields);
    LookupString(doesNotFit, kXiMsgPasteDoesNotFit);
    // Parallel to the cases above, so both lists must keep the same order. Lines of differing
    // field counts and an empty text share one message, since neither yields a usable number of
    // fields.
    const std::string expected[] = {doesNotFit.c_str(), doesNotFit.c_str(), noFields.c_str(),
                                    noFields.c_str()};
    int32_t i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select(kLmKindCells, {0, 1, 2}, {1, 2});
        list->PasteText(XiString(c.text));
        // Exactly one note per refused paste; the index moves on once per case, inside this
        // expression.
        EXPECT_EQ(TakeNotes(), std::vector<std::string>{c.note + expected[i++]});
    }
    EXPECT_EQ(Stored().at(2).a, before.at(2).a);
    EXPECT_EQ(Changes().GetCount(), 0);
}

TEST_F(ListClipboardTest, ARefusedTextIsSkippedAndAnEmptyFieldIsNull) {
    // A refused field is reported to the application's error handler, not as a note of the window,
    // so the test installs its own group to catch it.
    XiHandle<XiErrorGroupImp> shown = XiMake<XiErrorGroupImp>();
    application->SetErrorHandler(shown);
    Select(kLmKindCells, {0, 1}, {1, 2});
    // Two lines of two fields: "x1" and an empty one, then an empty one and "5". One paste thus
    // meets a refusal, two nulls and a plain value; Stored shows a null as -1.
    list->PasteText(XiString("x1\t\n\t5"));
    const std::map<int32_t, Item> stored = Stored();
    EXPECT_EQ(stored.at(1).a, 10) << "a text the LongInt field refuses keeps the value";
    EXPECT_EQ(stored.at(1).b, -1) << "an empty field with empty-means-null stores null";
    EXPECT_EQ(stored.at(2).a, -1);
    EXPECT_EQ(stored.at(2).b, 5);
    EXPECT_EQ(shown->GetErrorCount(), 1) << "the refused text is named once the paste ends";
    EXPECT_NE(std::string(shown->GetMessage().c_str()).find("x1"), std::string::npos);
    // The three cells that did change share one undo record.
    EXPECT_EQ(Changes().GetCount(), 1);
    {
        SCOPED_TRACE("only refused texts: no change, no undo record");
        Select(kLmKindCells, {3}, {1});
        list->PasteText(XiString("nope"));
        EXPECT_EQ(Stored().at(4).a, 40);
        // Still the one record from the paste above.
        EXPECT_EQ(Changes().GetCount(), 1);
    }
    {
        SCOPED_TRACE("a number is stored as that number; infinity is no number");
        // Emptied so that the count below concerns this paste alone.
        shown->Clear();
        Select(kLmKindCells, {4}, {1, 2});
        // The first field is read as a number, so 1e3 arrives as 1000. The second is refused, and
        // B keeps its 500.
        list->PasteText(XiString("1e3\tinf"));
        EXPECT_EQ(Stored().at(5).a, 1000);
        EXPECT_EQ(Stored().at(5).b, 500);
        ASSERT_EQ(shown->GetErrorCount(), 1);
        EXPECT_NE(std::string(shown->GetMessage().c_str()).find("inf"), std::string::npos);
    }
}

TEST_F(ListClipboardTest, ASelectedColumnThatNamesNoColumnOfTheListUsesUpItsTextOnly) {
    // The XI list holds a fourth column that is none of the list's columns.
    lm_create_column(lm, 3, 0, 40, "extra");
    // Makes sure that the XI list really has one column more than the list object knows; without
    // that the test would prove nothing.
    ASSERT_EQ(lm_get_nbr_columns(lm), list->GetChildCount() + 1);
    Select(kLmKindCells, {0, 1}, {1, 2, 3});
    // Three fields for three selected XI columns, so the extra column counts when the fit is
    // judged. Left out of the count, three fields over two columns would be refused.
    list->PasteText(XiString("4\t5\t6\n7\t8\t9"));
    const std::map<int32_t, Item> stored = Stored();
    EXPECT_EQ((std::vector<int32_t>{stored.at(1).a, stored.at(1).b, stored.at(2).a, stored.at(2).b}),
              (std::vector<int32_t>{4, 5, 7, 8}))
        << "the texts keep their columns; the extra column's texts go nowhere";
    EXPECT_EQ(stored.at(3).a, 30);
    EXPECT_TRUE(TakeNotes().empty());
    EXPECT_EQ(Changes().GetCount(), 1);
}

// Sixty records in a list that shows a handful: most records of a whole
// column have no row on the screen, and only the shown ones are redrawn.
TEST_F(ListClipboardTest, AWholeColumnPasteReachesRecordsWithoutAShownRow) {
    // Follows the same rule as the first five records, A = 10 * Id and B = 100 * Id, so one
    // formula can check column B for all sixty.
    std::vector<Item> more;
    for (int32_t id = 6; id <= 60; ++id)
        more.push_back({id, id * 10, id * 100});
    Insert(more);
    // The records were inserted behind the list's back; the reload makes it count them.
    list->Reload();
    ASSERT_EQ(list->GetRecordCount(), 60);
    // The precondition of this test: were all sixty rows held, a paste that walked only the rows
    // on the screen would pass as well.
    ASSERT_LT(lm_get_nbr_recs(lm), 60) << "the list holds rows for what it shows only";
    Select(kLmKindColumns, {}, {1});
    list->PasteText(XiString("3"));
    const std::map<int32_t, Item> stored = Stored();
    ASSERT_EQ(stored.size(), 60u);
    for (const auto& [id, item] : stored) {
        EXPECT_EQ(item.a, 3) << id;
        EXPECT_EQ(item.b, id * 100) << id;
    }
    EXPECT_EQ(Changes().GetCount(), 1);
    char text[16];
    // Only the rows that the XI list holds can be asked for their text; the other records are
    // covered by the database check above.
    for (int32_t row = 0; row < lm_get_nbr_recs(lm); ++row) {
        SCOPED_TRACE(row);
        EXPECT_STREQ(lm_get_text(lm, text, sizeof text, row, 1, 0), "3") << "a shown row shows the text";
    }
}

// Builds the table in both modes from five columns: three bound, one with a title only, and one
// with neither, which appears in neither result.
TEST_F(ListClipboardTest, TheColumnTableDescribesTheColumns) {
    list->AddMember(XiMake<XiCvColumnImp>(14, 6, XiString())); // unbound, no title: left out
    XiHandle<XiCvColumnImp> titled = XiMake<XiCvColumnImp>(15, 6, XiString());
    {
        // A title with a line feed, on a column without field.
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Column"), -1));
        // The line feed in the title comes back as a space, so the expected row says "a b".
        Add(builder, Str(3024, "a\nb"));
        XiResource reader = XiMake<XiResourceImp>(builder.Root(), readErrors);
        titled = XiMake<XiCvColumnImp>(*reader, list, &window->GetCvInterface());
        titled->SetId(15);
        list->AddMember(titled);
    }
    const struct {
        const char* name;
        XiCvListImp::ColumnTableMode mode;
        // Each row is the five field values joined by bars. "0|1|Items.A|12|" is the bound column
        // A with its id 12, and the last value is an empty text. A column without a field has null
        // in the first two places and its title in the third.
        std::vector<std::string> rows;
    } cases[] = {
        {"every column",
         XiCvListImp::ColumnTableMode::kAll,
         {"0|0|Items.Id|11|", "0|1|Items.A|12|", "0|2|Items.B|13|", "null|null|a b|15|"}},
        {"bound columns only",
         XiCvListImp::ColumnTableMode::kBoundOnly,
         {"0|0|Items.Id|11|", "0|1|Items.A|12|", "0|2|Items.B|13|"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiDbTableImp> table;
        list->BuildColumnTable(table, c.mode);
        ASSERT_TRUE(table.IsSet());
        ASSERT_EQ(table->GetFieldCount(), 5);
        std::vector<std::string> names;
        for (int32_t i = 0; i < table->GetFieldCount(); ++i)
            names.emplace_back(table->FieldAt(i)->GetName().c_str());
        XiString n[5];
        // The field names come from the string table, in field order, so the check does not depend
        // on their wording.
        for (int32_t i = 0; i < 5; ++i)
            LookupString(n[i], std::vector<XiStringId>{3019, 3020, 3024, 3022, 3025}[i]);
        EXPECT_EQ(names, (std::vector<std::string>{n[0].c_str(), n[1].c_str(), n[2].c_str(), n[3].c_str(),
                                                   n[4].c_str()}));
        XiDbKey key;
        table->GetPrimaryKey(key);
        ASSERT_TRUE(key.IsSet());
        EXPECT_STREQ(key->GetName().c_str(), "Primary");
        ASSERT_EQ(key->GetPartCount(), 1);
        // The key is the fourth field, the one that holds the column's id.
        EXPECT_EQ(key->PartAt(0)->GetFieldPosition(), 3);
        std::vector<std::string> rows;
        XiDbView view = XiMake<XiDbViewImp>(*table);
        XiDbRowGroup record;
        for (bool more = view->First(record); more && record.IsSet();) {
            std::string line;
            for (int32_t i = 0; i < 5; ++i) {
                const XiValue v = record->GetFirstRow()->ColumnAt(i)->GetValue();
                // Null is written out, because an empty text would otherwise look the same in the
                // joined line.
                line += (i ? "|" : "") + std::string(v->IsNull() ? "null" : v.AsString().c_str());
            }
            rows.push_back(line);
            XiDbRowGroup next;
            more = view->Next(record, next);
            record = next;
        }
        EXPECT_EQ(rows, c.rows);
    }
}

// Notes (Id, T, U: texts) in a database of its own: T's column stores an
// empty field as null (its default), U's column has the flag cleared.
class ListPasteEmptyTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        memo = runtimetest::NewFileDatabase(
            *application,
            "Name( Memo ) Version( \"1.0\" ) Table { Name( Notes ) Field { Name( Id ) DataType( LongInt ) } "
            "Field { Name( T ) DataType( VarString ) Length( 10 ) AllowNull( true ) } "
            "Field { Name( U ) DataType( VarString ) Length( 10 ) AllowNull( true ) } Key { Part( Id ) } }",
            fileengtest::FileDatabaseSchema(), dir / "memo", dbErrors);
        ASSERT_TRUE(memo.IsSet());
        // Added to the root context so that the list definition below can name its table as
        // Memo.Notes.
        application->GetRootContext()->AddDatabase(memo);
        memo->FindTable(notes, XiString("Notes"));
        ASSERT_TRUE(notes.IsSet());
        ASSERT_TRUE(memo->BeginTransaction(false));
        // The paste goes into record 1 only; record 2 is there to show that its neighbour is left
        // alone.
        for (int32_t id = 1; id <= 2; ++id) {
            XiDbRow row(new XiDbRowImp(*notes));
            (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue("t"));
            (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue("u"));
            ASSERT_TRUE(notes->InsertRecord(*row, false));
        }
        ASSERT_TRUE(memo->EndTransaction(true));
        list = ReadList({Text(3008, "Memo.Notes"), Int(1731, 300), Int(1732, 220)}, window);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(window->Show());
        // Only U's definition sets the flag, to false; T leaves it out and so tests the default.
        // Id gets no column, which makes T column 0 and U column 1 of the list.
        for (const auto& [id, column] : std::vector<std::pair<int32_t, std::vector<Prop>>>{
                 {21, {Expr(3022, "Notes.T")}}, {22, {Expr(3022, "Notes.U"), Flag(3330, false)}}}) {
            XiResource definition = Definition(column, readErrors, "Column");
            auto made = XiMake<XiCvColumnImp>(*definition, list, &window->GetCvInterface());
            made->SetId(id);
            list->AddMember(made);
        }
        ASSERT_EQ(list->GetChildCount(), 2);
        // These columns join a window that is already shown. The loop resolves their field names
        // in the window's context and then refreshes each one, in that order, since a refresh
        // needs the field it is to show.
        for (int32_t i = 0; i < 2; ++i) {
            XiHandle<XiControlImp> child;
            list->GetChild(child, i);
            ASSERT_TRUE(child->IsKindOf(XiCvColumnImp::StaticTypeId()));
            auto& column = static_cast<XiCvColumnImp&>(*child);
            column.BindNames(XiHandle<XiResVariableContextImp>(window->GetContext().Get()));
            column.Refresh();
        }
    }
    // The window and the table handle go before the database they use, and all three before the
    // base class takes down the application.
    void TearDown() override {
        window.Reset();
        notes.Reset();
        memo.Reset();
        ListTest::TearDown();
    }
    // T and U of the record as the file holds them ("null" for null).
    std::vector<std::string> Stored(int32_t id) {
        // Walks the whole table with an unfiltered view until the Id matches. An Id that is not
        // there gives an empty vector, which equals none of the expected pairs.
        XiDbView view = XiMake<XiDbViewImp>(*notes);
        XiDbRowGroup record;
        for (bool more = view->First(record); more && record.IsSet();) {
            const XiDbRow& row = record->GetFirstRow();
            if (row->ColumnAt(0)->GetValue().AsLong() == id) {
                std::vector<std::string> out;
                for (int32_t i : {1, 2}) {
                    const XiValue v = row->ColumnAt(i)->GetValue();
                    // The quotes keep an empty text apart from null: one prints as two quotes, the
                    // other as the bare word.
                    out.emplace_back(v->IsNull() ? "null" : "'" + std::string(v.AsString().c_str()) + "'");
                }
                return out;
            }
            XiDbRowGroup next;
            more = view->Next(record, next);
            record = next;
        }
        return {};
    }

    XiDbDatabase memo;
    XiDbTable notes;
    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = nullptr;
};

TEST_F(ListPasteEmptyTest, AnEmptyFieldIsNullWithTheFlagAndAnEmptyTextWithout) {
    LM lm = XiListLm(list->GetCObject());
    ASSERT_NE(lm, nullptr);
    lm_selection_clear(lm);
    lm->selection_kind = kLmKindCells;
    for (int32_t c : {0, 1})
        lm_set_attrib(lm, kLmCell, 0, c, kLmSelected, 0);
    // A single tab makes two empty fields, one for each selected column, so both columns get the
    // same input and only the flag can make the results differ.
    list->PasteText(XiString("\t"));
    EXPECT_EQ(Stored(1), (std::vector<std::string>{"null", "''"}));
    EXPECT_EQ(Stored(2), (std::vector<std::string>{"'t'", "'u'"})) << "an unselected row is left alone";
}

} // namespace
