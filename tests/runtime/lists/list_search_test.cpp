// The list's text search: a pattern matches a column's whole text without
// case, "*" any run and "?" any one character, checked against Python's
// fnmatch with both sides upper-cased, over the view's records in its order;
// a row-number column is searched by the row's number.

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "tests/runtime/lists/list_fixture.h"

namespace {

using namespace listtest;

// The names mix cases and lengths, and "a.c" stands beside "ABC" and "aXc" so that a dot in a
// pattern can be told from a wildcard.
const std::vector<std::string> kNames = {"Apple", "ABC", "abcd", "aXc", "Banana", "cab", "a.c", "Zebra"};
// Some patterns must fail: "?" needs a name of one character and "z*z" one that also ends in z, so
// both expect -1. "abc" may find "ABC" but not "abcd", which has a character left over.
const std::vector<std::string> kPatterns = {"a*", "abc",   "a?c", "*an*", "A*C",  "*",
                                            "?",  "b?n*a", "z*z", "a.c",  "*c*d", ""};

// For each pattern, the first of the texts (in order) that Python's fnmatch
// accepts with both upper-cased; -1 when none.
std::vector<int32_t> PythonFirstMatches(const std::vector<std::string>& texts,
                                        const std::vector<std::string>& patterns) {
    // The program passes through the shell and printf before Python reads it; printf turns each
    // backslash-n into a line break. The texts and patterns go in unescaped, so they must hold no
    // quotes, backslashes, dollar signs, backquotes or percent signs.
    std::string program = "import fnmatch\\nt=[";
    for (const std::string& text : texts)
        program += "'" + text + "',";
    program += "]\\nfor p in [";
    for (const std::string& pattern : patterns)
        program += "'" + pattern + "',";
    // The default of next() prints -1 for a pattern without a match, so there is one output line
    // per pattern and the results stay aligned with the patterns.
    program +=
        "]:\\n print(next((i for i,x in enumerate(t) if fnmatch.fnmatchcase(x.upper(),p.upper())),-1))";
    std::vector<int32_t> first;
    // Without a pipe the result stays empty, and the caller's size check then ends the test.
    FILE* pipe = popen(("printf \"" + program + "\" | /usr/bin/python3").c_str(), "r");
    if (!pipe)
        return first;
    char line[32];
    while (fgets(line, sizeof line, pipe))
        first.push_back(std::stoi(line));
    pclose(pipe);
    return first;
}

// Fills the Names table with kNames and puts a list over a view of it without any window, so the
// first two tests search a list that is not shown.
class ListSearchTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        shop->FindTable(names, XiString("Names"));
        ASSERT_TRUE(names.IsSet());
        ASSERT_TRUE(shop->BeginTransaction(false));
        for (const std::string& name : kNames) {
            XiDbRow row(new XiDbRowImp(*names));
            (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(name.c_str()));
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(int32_t{1}));
            ASSERT_TRUE(names->InsertRecord(*row, false));
        }
        ASSERT_TRUE(shop->EndTransaction(true));
        list = XiMake<XiCvListImp>();
        list->SetView(XiMake<XiDbViewImp>(*names), XiError());
        list->Refresh();
    }
    // The names in the view's order.
    std::vector<std::string> Shown() {
        // A name's place in the result is its record index in the view; the loop ends at the first
        // index that has no record.
        std::vector<std::string> shown;
        XiDbRowGroup record;
        for (int32_t i = 0; list->GetView()->GetRecordAt(i, record); ++i)
            shown.push_back(record->GetFirstRow()->ColumnAt(0)->GetValue().AsString().c_str());
        return shown;
    }

    XiDbTable names;
    XiHandle<XiCvListImp> list;
};

TEST_F(ListSearchTest, PatternsMatchTheWholeTextAsFnmatchDoesWithoutCase) {
    // The expected indexes are computed over the view's order, not that of kNames, because the
    // focus index counts the view's records.
    const std::vector<std::string> shown = Shown();
    ASSERT_EQ(shown.size(), kNames.size());
    const std::vector<int32_t> expected = PythonFirstMatches(shown, kPatterns);
    ASSERT_EQ(expected.size(), kPatterns.size()) << "python3 answered";
    auto column = XiMake<XiCvColumnImp>(0, 10, XiString("Name"));
    for (size_t i = 0; i < kPatterns.size(); ++i) {
        SCOPED_TRACE(kPatterns[i]);
        // Clearing the focus keeps an earlier hit from passing as this one's result: "*" leaves
        // index 0, and the "?" after it must end at -1.
        list->Focus().SetIndex(-1);
        const bool found = list->FocusSearch(column.Get(), XiString(kPatterns[i].c_str()), false, nullptr);
        EXPECT_EQ(found, expected[i] >= 0);
        EXPECT_EQ(list->Focus().GetIndex(), expected[i]);
    }
    // From the focus the search starts behind the focused row.
    list->Focus().SetIndex(-1);
    ASSERT_TRUE(list->FocusSearch(column.Get(), XiString("a*"), false, nullptr));
    const int32_t first = list->Focus().GetIndex();
    // Several names begin with a, so a second search that starts behind the first hit must land on
    // a higher index.
    ASSERT_TRUE(list->FocusSearch(column.Get(), XiString("a*"), true, nullptr));
    EXPECT_GT(list->Focus().GetIndex(), first);
    // With the last row focused even "*" finds nothing, which shows that the search does not wrap
    // round to the top.
    list->Focus().SetIndex(static_cast<int32_t>(shown.size()) - 1);
    EXPECT_FALSE(list->FocusSearch(column.Get(), XiString("*"), true, nullptr))
        << "nothing after the last row";
}

TEST_F(ListSearchTest, ARowNumberColumnIsSearchedByTheRowsNumber) {
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Column"), -1));
    // This flag in the definition is what makes the column a row-number column.
    Add(builder, Flag(3037));
    XiResource reader = XiMake<XiResourceImp>(builder.Root(), readErrors);
    auto column = XiMake<XiCvColumnImp>(*reader, list.Get(), nullptr);
    ASSERT_TRUE(column->IsRowNumberColumn());
    // Row numbers count from 1 and the focus index from 0, so "3" finds index 2. "?" stops at row
    // 1, the first number of one digit, and "9" fails because there are only eight rows.
    const struct {
        const char* pattern;
        int32_t index;
    } cases[] = {{"1", 0}, {"3", 2}, {"?", 0}, {"9", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        list->Focus().SetIndex(-1);
        EXPECT_EQ(list->FocusSearch(column.Get(), XiString(c.pattern), false, nullptr), c.index >= 0);
        EXPECT_EQ(list->Focus().GetIndex(), c.index);
    }
}

TEST_F(ListSearchTest, AShownListPutsTheFocusOnTheFoundCellAndGoesOnFromTheFocusedRow) {
    XiHandle<XiCvWindowImp> window;
    XiCvListImp* shownList = ReadList({Text(3008, "Names"), Int(1731, 300), Int(1732, 200),
                                       Composite(3123, {Int(1050, 11), Expr(3022, "Names.Name")})},
                                      window);
    ASSERT_NE(shownList, nullptr);
    ASSERT_TRUE(window->Show());
    XiHandle<XiControlImp> column;
    shownList->FindShownColumn(column, 11);
    ASSERT_TRUE(column.IsSet());
    // Turns the window's focus control into the name in its row. The type check must come before
    // the cast, since the focus may be on a control that is no cell.
    auto focusedName = [&]() -> std::string {
        XiHandle<XiControlImp> focus;
        window->GetCvInterface().GetFocusControl(focus);
        if (focus.IsEmpty() || !focus->IsKindOf(XiCellImp::StaticTypeId()))
            return "none";
        const XiCvListRow* row =
            shownList->RowWindow().RowRecordAtXiRow(static_cast<XiCellImp&>(*focus).GetRow());
        return row && row->GetRecord().IsSet()
                   ? row->GetRecord()->GetFirstRow()->ColumnAt(0)->GetValue().AsString().c_str()
                   : "none";
    };
    std::vector<std::string> found; // every record "a*" finds, one after the other
    // The first search starts at the top and each later one behind the focused row; the loop ends
    // when a search finds nothing.
    for (bool fromFocus = false; shownList->StartSearch(column.Get(), XiString("a*"), fromFocus, nullptr);
         fromFocus = true)
        found.push_back(focusedName());
    // Shown() reads the fixture's own list, not the one in the window, so the comparison relies on
    // both views giving the records in the same order.
    std::vector<std::string> expected;
    for (const std::string& name : Shown())
        if (name[0] == 'a' || name[0] == 'A')
            expected.push_back(name);
    EXPECT_EQ(found, expected) << "each search goes on after the focused row, the last one finds nothing";
    EXPECT_FALSE(shownList->StartSearch(nullptr, XiString("*"), false, nullptr)) << "no search column";
}

} // namespace
