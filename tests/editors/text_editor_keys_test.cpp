// The keys: caret movement and selection, the tab width, inserting, and
// the editing keys with their undo steps.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window/shell.h"
#include "tests/editors/text_editor_fixture.h"
#include "xi/lib/preferences.h"

namespace xi_test {
namespace {

// Builds a new editor for every row, because Make drops the one before it. The keys go through the
// fixture's Key, which also expects OnChar to return false, and the caret offset, its column, the
// preferred column and the selection are then compared. A row can therefore put the caret in the
// right place and still fail on a wrong preferred column.
TEST_F(TextEditorTest, MovementKeysPlaceTheCaretTheSelectionAndThePreferredColumn) {
    struct Step {
        int32_t key;
        bool shift, control;
    };
    struct Case {
        const char* name;
        const char* text;
        // Offsets count a line feed as one place. The lines of "abcdef\nab\nabcdef" start at 0, 7
        // and 10, so caret 15 is column 5 of the last line.
        int32_t caret;
        int32_t selAnchor, selEnd; // a selection made first (-1: none)
        std::vector<Step> keys;
        // The state after the last key. Column and preferred differ once a short line cuts the
        // caret back: up from 15 lands on 9, the end of "ab", with column 2 but preferred still 5,
        // and a second up uses that 5 to reach offset 5.
        int32_t offset, column, preferred;
        // Written as Selection() joins it, start, a dash and end. Without a selection both are -1,
        // which reads "-1--1". Shift+right at the end of the text has to leave it so, not make an
        // empty "3-3".
        const char* selection;
    } cases[] = {
        {"right", "abc", 2, -1, -1, {{kXiKeyRight, false, false}}, 3, 3, 3, "-1--1"},
        {"shift+right at the end", "abc", 3, -1, -1, {{kXiKeyRight, true, false}}, 3, 3, 3, "-1--1"},
        {"left collapses a selection", "abc", 3, 0, 3, {{kXiKeyLeft, false, false}}, 0, 0, 0, "-1--1"},
        {"up on the first line collapses", "abc", 3, 0, 3, {{kXiKeyUp, false, false}}, 0, 0, 0, "-1--1"},
        {"up keeps the preferred column",
         "abcdef\nab\nabcdef",
         15,
         -1,
         -1,
         {{kXiKeyUp, false, false}},
         9,
         2,
         5,
         "-1--1"},
        {"up twice comes back to it",
         "abcdef\nab\nabcdef",
         15,
         -1,
         -1,
         {{kXiKeyUp, false, false}, {kXiKeyUp, false, false}},
         5,
         5,
         5,
         "-1--1"},
        {"up from a forward selection", "ab\ncd", 4, 1, 4, {{kXiKeyUp, false, false}}, 1, 1, 1, "-1--1"},
        {"down", "abcdef\nab\nabcdef", 4, -1, -1, {{kXiKeyDown, false, false}}, 9, 2, 4, "-1--1"},
        {"shift+down selects", "abcdef\nab\nabcdef", 1, -1, -1, {{kXiKeyDown, true, false}}, 8, 1, 1, "1-8"},
        {"word right skips the spaces",
         "foo  bar",
         0,
         -1,
         -1,
         {{kXiKeyWordRight, false, false}},
         5,
         5,
         5,
         "-1--1"},
        {"word left from the end", "foo  bar", 8, -1, -1, {{kXiKeyWordLeft, false, false}}, 5, 5, 5, "-1--1"},
        {"word left twice",
         "foo  bar",
         8,
         -1,
         -1,
         {{kXiKeyWordLeft, false, false}, {kXiKeyWordLeft, false, false}},
         0,
         0,
         0,
         "-1--1"},
        {"word right over punctuation",
         "a.b",
         0,
         -1,
         -1,
         {{kXiKeyWordRight, false, false}},
         1,
         1,
         1,
         "-1--1"},
        {"word right twice",
         "a.b",
         0,
         -1,
         -1,
         {{kXiKeyWordRight, false, false}, {kXiKeyWordRight, false, false}},
         2,
         2,
         2,
         "-1--1"},
        {"home", "ab\ncdef", 6, -1, -1, {{kXiKeyHome, false, false}}, 3, 0, 0, "-1--1"},
        {"home on column 0 keeps the selection",
         "ab\ncdef",
         3,
         3,
         5,
         {{kXiKeyHome, false, false}},
         3,
         0,
         0,
         "3-5"},
        {"end", "ab\ncdef\ng", 4, -1, -1, {{kXiKeyEnd, false, false}}, 7, 4, 4, "-1--1"},
        {"shift+end selects", "ab\ncdef\ng", 4, -1, -1, {{kXiKeyEnd, true, false}}, 7, 4, 4, "4-7"},
        {"ctrl+end", "ab\ncdef\ngh", 1, -1, -1, {{kXiKeyEnd, false, true}}, 10, 2, 2, "-1--1"},
        {"shift+ctrl+home", "ab\ncdef\ngh", 5, -1, -1, {{kXiKeyHome, true, true}}, 0, 0, 0, "0-5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.text);
        editor->SetCaret(c.caret);
        // The selection goes straight into the view state, after the caret has been placed at one
        // of its ends. The rows thus test what a key does to an existing selection, independent of
        // the keys that could have made one.
        if (c.selAnchor != -1)
            editor->View().ExtendSelection(nullptr, c.selAnchor, c.selEnd, -1);
        // Rows with two keys check only the state after the second, so the first has to leave the
        // right state behind for it.
        for (const Step& s : c.keys)
            Key(s.key, s.shift, s.control);
        EXPECT_EQ(Caret(), c.offset);
        EXPECT_EQ(editor->View().caret_col, c.column);
        EXPECT_EQ(editor->View().preferred_col, c.preferred);
        EXPECT_EQ(Selection(), c.selection);
    }
}

TEST_F(TextEditorTest, TheTabWidthIsAPreferenceEntry) {
    EXPECT_EQ(xi_get_pref(kXiPrefTabWidth), 4);
    xi_set_pref(kXiPrefTabWidth, 8);
    EXPECT_EQ(xi_get_pref(kXiPrefTabWidth), 8);
    // The reset must bring back 4 after the 8 set above. The tab rows of the editing table further
    // down count on stops of four columns.
    XiPrefsReset();
    EXPECT_EQ(xi_get_pref(kXiPrefTabWidth), 4);
}

TEST_F(TextEditorTest, InsertTextReplacesOnlyASelectionAsOneStep) {
    Make("hello world");
    // Without a selection InsertText reports false and leaves the text alone; it does not insert
    // at the caret.
    EXPECT_FALSE(editor->InsertText(XiString("X")));
    EXPECT_EQ(Text(), "hello world");
    editor->SetCaret(5);
    editor->View().ExtendSelection(nullptr, 0, 5, -1);
    EXPECT_TRUE(editor->InsertText(XiString("bye")));
    EXPECT_EQ(Text(), "bye world");
    // One Undo has to bring "hello" back and take "bye" out again. If the removal and the
    // insertion were separate steps, the text would stop halfway here.
    EXPECT_TRUE(editor->GetBuffer()->Undo());
    EXPECT_EQ(Text(), "hello world");
    int32_t start = 0, end = 0;
    // Any offset within a line asks for the whole line: 3 lies inside "hello" and still gives the
    // text from its start to its end.
    EXPECT_STREQ(editor->GetLineText(3, &start, &end).c_str(), "hello world");
}

// A line past the last one, in a text with or without a final line feed,
// from inside the pane and from below it: the caret stops at the end of the
// text and a key typed there lands there.
TEST_F(TextEditingTest, ALineJumpPastTheLastLineStopsAtTheEndOfTheText) {
    struct Case {
        const char* name;
        std::string text;
        int32_t paneLines;
        int32_t line;
    } cases[] = {
        {"no final feed, line inside the pane", "a\nbc", 20, 5},
        {"no final feed, the line after the last", "a\nbc", 20, 2},
        {"no final feed, far below the pane", "a\nbc\nd", 2, 40},
        {"final feed, line inside the pane", "a\nbc\n", 20, 7},
        {"one line without a feed", "xyz", 20, 1},
        {"an empty text", "", 20, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeEditing(c.text, false);
        // MakeEditing lays out a pane of 20 lines, so a row that needs a smaller one makes its
        // editor again. This second Make brings the text along and drops the first editor.
        if (c.paneLines != 20)
            Make(c.text, c.paneLines);
        editor->GoToLine(c.line);
        // The size of the text is the last valid caret place. The line table of "a\nbc" closes
        // with 5, one past the end, because there is no final line feed; a jump that took that
        // entry as its target would put the caret at 5 instead of 4.
        const int32_t end = static_cast<int32_t>(c.text.size());
        EXPECT_EQ(Caret(), end);
        // Typing shows that the place is usable for an edit, not just a plausible number: the
        // character must land behind the last one and move the caret by one.
        Send({'!'});
        EXPECT_EQ(Text(), c.text + "!");
        EXPECT_EQ(Caret(), end + 1);
    }
}

TEST_F(TextEditingTest, EditingKeysChangeTheTextAsOneUndoStepEach) {
    struct Case {
        const char* name;
        const char* text;
        int32_t caret, selStart, selEnd;
        // Codes below 128 stand for themselves: 8 is backspace, 9 tab, 10 and 13 line breaks, 127
        // delete, and 29 with control is the jump to the matching parenthesis. 200 is outside that
        // range and has to change nothing.
        std::vector<Press> keys;
        // A tab fills up to the next multiple of four: at column 5 it adds three spaces, at column
        // 8 four. Over the selection 2-8 it indents the lines of b, c and d but not e, whose start
        // is where the selection ends, so the end moves by 3 * 4 to 20.
        const char* result;
        // Counted with the indentation the key adds. Enter behind the 10 characters of "  if (a)
        // {" adds a line feed and four spaces, giving 15. A closing brace typed there first cuts
        // the blanks to two, giving 11 + 2 + 1 = 14.
        int32_t resultCaret;
        const char* selection; // "-1--1" for none
        // Counted in undo positions. Enter followed by a brace leaves two, although the brace both
        // outdents and inserts. Switching to overwrite and jumping between parentheses leave none.
        int32_t steps;         // undo steps the keys leave
        // Backspace at the start and delete at the end beep once each. A parenthesis without a
        // partner and an outdent with no selection do nothing, and do it silently.
        int32_t beeps;
        // Selects the buffer that MakeEditing installs. Only the rows with it expect indentation
        // after enter and outdenting by a closing brace; the plain buffer breaks "  ab" without
        // carrying the blanks over.
        bool script = false;
    } cases[] = {
        {"backspace joins a line to the one above", "ab\ncd", 3, -1, -1, {{8}}, "abcd", 2, "-1--1", 1, 0},
        {"backspace at the start of the text", "ab", 0, -1, -1, {{8}}, "ab", 0, "-1--1", 0, 1},
        {"backspace removes a selection only", "abcd", 3, 1, 3, {{8}}, "ad", 1, "-1--1", 1, 0},
        {"delete at the end of the text", "ab", 2, -1, -1, {{127}}, "ab", 2, "-1--1", 0, 1},
        {"delete joins the next line", "ab\ncd", 2, -1, -1, {{127}}, "abcd", 2, "-1--1", 1, 0},
        {"enter in a plain buffer: no indentation", "  ab", 3, -1, -1, {{13}}, "  a\nb", 4, "-1--1", 1, 0},
        {"enter after an opening brace",
         "  if (a) {",
         10,
         -1,
         -1,
         {{13}},
         "  if (a) {\n    ",
         15,
         "-1--1",
         1,
         0,
         true},
        {"a brace right after the opening line stands under the if",
         "  if (a) {",
         10,
         -1,
         -1,
         {{10}, {'}'}},
         "  if (a) {\n  }",
         14,
         "-1--1",
         2,
         0,
         true},
        {"a brace after a statement outdents one step",
         "  if (a) {\n    x;",
         17,
         -1,
         -1,
         {{13}, {'}'}},
         "  if (a) {\n    x;\n  }",
         21,
         "-1--1",
         2,
         0,
         true},
        {"a brace after text only inserts", "  a", 3, -1, -1, {{'}'}}, "  a}", 4, "-1--1", 1, 0, true},
        {"a brace on the first line only inserts", "  ", 2, -1, -1, {{'}'}}, "  }", 3, "-1--1", 1, 0, true},
        {"tab at column 5 to the next stop", "abcdefgh", 5, -1, -1, {{9}}, "abcde   fgh", 8, "-1--1", 1, 0},
        {"tab at column 8: a whole stop", "abcdefgh", 8, -1, -1, {{9}}, "abcdefgh    ", 12, "-1--1", 1, 0},
        {"tab indents lines 2 to 4",
         "a\nb\nc\nd\ne",
         8,
         2,
         8,
         {{9}},
         "a\n    b\n    c\n    d\ne",
         20,
         "2-20",
         1,
         0},
        {"a shifted tab outdents them again",
         "a\nb\nc\nd\ne",
         8,
         2,
         8,
         {{9}, {9, true}},
         "a\nb\nc\nd\ne",
         8,
         "2-8",
         2,
         0},
        {"shift+tab (315) outdents too",
         "a\nb\nc\nd\ne",
         8,
         2,
         8,
         {{9}, {315}},
         "a\nb\nc\nd\ne",
         8,
         "2-8",
         2,
         0},
        {"outdent takes two spaces, a space and tab, four of six",
         "  x\n \tx\n      x\n",
         16,
         0,
         16,
         {{315}},
         "x\nx\n  x\n",
         8,
         "0-8",
         1,
         0},
        {"outdent of a last line of blanks only, without a final feed",
         "  a\n   ",
         7,
         0,
         7,
         {{315}},
         "a\n",
         2,
         "0-2",
         1,
         0},
        {"outdent without lines changes nothing", "  x", 2, -1, -1, {{315}}, "  x", 2, "-1--1", 0, 0},
        {"overwrite inside the text", "abc", 1, -1, -1, {{kXiKeyInsert}, {'Z'}}, "aZc", 2, "-1--1", 1, 0},
        {"overwrite at the end appends", "abc", 3, -1, -1, {{kXiKeyInsert}, {'Z'}}, "abcZ", 4, "-1--1", 1, 0},
        {"overwriting a line feed joins the lines",
         "ab\ncd",
         2,
         -1,
         -1,
         {{kXiKeyInsert}, {'Z'}},
         "abZcd",
         3,
         "-1--1",
         1,
         0},
        {"typing replaces a selection", "abc", 2, 0, 2, {{'x'}}, "xc", 1, "-1--1", 1, 0},
        {"ctrl+shift+s types S", "", 0, -1, -1, {{'S', true, true}}, "S", 1, "-1--1", 1, 0},
        {"ctrl+alt+s types s", "", 0, -1, -1, {{'s', false, true, true}}, "s", 1, "-1--1", 1, 0},
        {"ctrl+] before ( goes to its )",
         "f(a(b))",
         1,
         -1,
         -1,
         {{29, false, true}},
         "f(a(b))",
         6,
         "-1--1",
         0,
         0},
        {"ctrl+] after ) goes back to its (",
         "f(a(b))",
         7,
         -1,
         -1,
         {{29, false, true}},
         "f(a(b))",
         1,
         "-1--1",
         0,
         0},
        {"ctrl+] between () reads the )", "()", 1, -1, -1, {{29, false, true}}, "()", 0, "-1--1", 0, 0},
        {"ctrl+] without a partner", "a)", 2, -1, -1, {{29, false, true}}, "a)", 2, "-1--1", 0, 0},
        {"ctrl+] at the start of (x)", "(x)", 0, -1, -1, {{29, false, true}}, "(x)", 2, "-1--1", 0, 0},
        {"a code of 128 or more", "ab", 1, -1, -1, {{200}}, "ab", 1, "-1--1", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeEditing(c.text, c.script);
        editor->SetCaret(c.caret);
        if (c.selStart != -1)
            editor->View().ExtendSelection(nullptr, c.selStart, c.selEnd, -1);
        // Both counters are read after the set-up and compared as differences. Filling the editor
        // may already have moved the undo position, and the beep count runs on from one row to the
        // next.
        const int32_t steps = UndoPos();
        const int beeps = plat::test::BeepCount();
        for (const Press& p : c.keys)
            Send(p);
        EXPECT_EQ(Text(), c.result);
        EXPECT_EQ(Caret(), c.resultCaret);
        EXPECT_EQ(Selection(), c.selection);
        EXPECT_EQ(UndoPos() - steps, c.steps);
        EXPECT_EQ(plat::test::BeepCount() - beeps, c.beeps);
        // The caret's line and column agree with its offset.
        const XiTextCaretInfo info = editor->GetCaretInfo();
        // The line start is looked up again in the buffer from the offset, so a column that was
        // kept from before an edit and not brought up to date shows as a mismatch.
        int32_t lineStart = 0;
        (void)editor->GetLineText(info.offset, &lineStart, nullptr);
        EXPECT_EQ(info.column, info.offset - lineStart);
        // Undoes exactly as many steps as the row claims, through the menu command. Rows with 0
        // steps skip the loop, so their text has to be untouched already.
        for (int32_t i = 0; i < c.steps; ++i)
            editor->OnMenuCommand(kXiTagUndo);
        EXPECT_EQ(Text(), c.text) << "undone to its start";
    }
}

TEST_F(TextEditingTest, LineBreaksChangeTheTotalHeightByOneLine) {
    MakeEditing("ab\ncd", false);
    // The count is made once, before the reference height is taken. No recount follows, so the
    // edits below have to carry the height along themselves.
    editor->RecountLines();
    const int32_t total = editor->ScrollBars().TotalHeight();
    editor->SetCaret(3);
    // Enter in front of "cd" makes three lines out of two. The two backspaces then remove both
    // line feeds, which ends one line below the starting height, not back at it.
    Send({13});
    EXPECT_EQ(editor->ScrollBars().TotalHeight(), total + h);
    Send({8});
    Send({8});
    EXPECT_EQ(Text(), "abcd");
    EXPECT_EQ(editor->ScrollBars().TotalHeight(), total - h);
}

TEST_F(TextEditingTest, AReadOnlyEditorRefusesEveryChangeButMovesAndCopies) {
    MakeEditing("abc\ndef", false);
    editor->SetReadOnly(true);
    editor->SetCaret(1);
    const int beeps = plat::test::BeepCount();
    // Seven refusals, Ctrl+S among them. The tab over a selection and the four menu commands below
    // bring the beeps to 7 + 1 + 4 = 12.
    const std::vector<Press> keys = {{'x'}, {127}, {8}, {13}, {9}, {315}, {'s', false, true}};
    for (const Press& p : keys)
        Send(p);
    editor->View().ExtendSelection(nullptr, 0, 2, -1);
    Send({9}); // a block would be indented
    for (int32_t tag : {kXiTagCut, kXiTagPaste, kXiTagUndo, kXiTagRedo})
        editor->OnMenuCommand(tag);
    EXPECT_EQ(plat::test::BeepCount() - beeps, 12);
    EXPECT_EQ(Text(), "abc\ndef");
    // Copy works on the selection 0-2 that the refused tab and cut left in place.
    editor->OnMenuCommand(kXiTagCopy);
    EXPECT_EQ(Clipboard(), "ab");
    editor->SetCaret(1);
    Send({kXiKeyRight});
    EXPECT_EQ(Caret(), 2);
}

TEST_F(TextEditingTest, CtrlSSavesTheTextIntoItsFile) {
    const std::string dir = testing::TempDir() + "/qn_edit_save";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/a.txt";
    { std::ofstream(path) << "ab\n"; }
    MakeEditing("", false);
    ASSERT_TRUE(editor->LoadFromFile(path.c_str()));
    // The load replaced the text, so the line starts laid out for the empty one are rebuilt before
    // the caret is placed.
    editor->RebuildLineStarts();
    editor->SetCaret(2);
    for (char k : std::string("cd"))
        Send({k});
    // "ab\n" with "cd" typed before its line feed is "abcd\n"; enter adds a second line feed and
    // leaves the caret at 5, in front of the old one. The e typed after the first save therefore
    // gives "abcd\ne\n".
    Send({13});
    Send({19, false, true}); // Ctrl+S as the native layer delivers it
    std::stringstream saved;
    // The temporary stream lives until the end of this statement, long enough for its whole buffer
    // to be copied. The file is opened again for the second check, so that one sees what the
    // second save wrote.
    saved << std::ifstream(path).rdbuf();
    EXPECT_EQ(saved.str(), "abcd\n\n");
    Send({'e'});
    Send({'s', false, true}); // the letter with the control flag saves too
    std::stringstream again;
    again << std::ifstream(path).rdbuf();
    EXPECT_EQ(again.str(), "abcd\ne\n");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace xi_test
