// Selecting with the mouse, the clipboard, and the undo and redo steps of
// replacing and pasting.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/editors/text_editor_fixture.h"
#include "tests/project/edit/edit_test_support.h"

namespace xi_test {
namespace {

TEST_F(TextEditingTest, PressesAndDragsPlaceTheCaretAndSelect) {
    struct Move {
        int32_t column, line;
        bool control;
    };
    struct Case {
        const char* name;
        int32_t caretBefore;
        int32_t column, line; // the press
        bool shift, control;
        int16_t button;
        std::vector<Move> moves;
        bool taken;
        int32_t caret;
        const char* selection;
    } cases[] = {
        {"right of a line's end: that end", 0, 20, 0, false, false, 0, {}, true, 11, "-1--1"},
        {"press and three characters to the right",
         0,
         1,
         0,
         false,
         false,
         0,
         {{4, 0, false}},
         true,
         4,
         "1-4"},
        {"shift press at 25 after the caret at 10", 10, 13, 1, true, false, 0, {}, true, 10, "10-25"},
        {"control press selects the word", 0, 5, 0, false, true, 0, {}, true, 5, "4-7"},
        {"control drag to another word", 0, 5, 0, false, true, 0, {{9, 0, true}}, true, 11, "4-11"},
        {"control drag backwards keeps the anchor word's end",
         0,
         9,
         0,
         false,
         true,
         0,
         {{1, 0, true}},
         true,
         0,
         "0-11"},
        {"a middle press only focuses", 3, 5, 0, false, false, 2, {}, true, 3, "-1--1"},
    };
    const std::string text = "foo bar baz\n" + std::string(40, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeEditing(text, false);
        editor->SetCaret(c.caretBefore);
        XiMouseEvent press(Cell(c.column, c.line), c.shift, c.control, c.button, 0);
        EXPECT_EQ(editor->OnMouseDown(press), c.taken);
        for (const Move& m : c.moves) {
            XiMouseEvent move(Cell(m.column, m.line), false, m.control, 0, 0);
            EXPECT_TRUE(editor->OnMouseMove(move));
        }
        // The release comes at cell (0, 0) whatever the row did before, so the expected caret and
        // selection also prove that letting go does not move them.
        XiMouseEvent release(Cell(0, 0), false, false, c.button, 0);
        EXPECT_TRUE(editor->OnMouseUp(release));
        EXPECT_FALSE(editor->IsDragging());
        EXPECT_EQ(Caret(), c.caret);
        EXPECT_EQ(Selection(), c.selection);
    }
}

// Both right presses come back as not taken, but they differ in effect: inside 4-7 the selection
// stays, outside it is dropped and the caret goes to offset 1.
TEST_F(TextEditingTest, ARightPressInsideTheSelectionChangesNothingAndIsNotTaken) {
    MakeEditing("foo bar baz", false);
    editor->SetCaret(7);
    editor->View().ExtendSelection(nullptr, 4, 7, -1);
    XiMouseEvent inside(Cell(5, 0), false, false, 1, 0);
    EXPECT_FALSE(editor->OnMouseDown(inside));
    EXPECT_EQ(Selection(), "4-7");
    XiMouseEvent outside(Cell(1, 0), false, false, 1, 0);
    EXPECT_FALSE(editor->OnMouseDown(outside));
    EXPECT_EQ(Selection(), "-1--1");
    EXPECT_EQ(Caret(), 1);
}

// The rate of scrolling depends on the distance: up to 8 pixels six moves scroll 2 lines, one in
// three moves; from 9 to 23 they scroll 3, one in two; from 24 on 6, one a move. The rows sit on
// both sides of each limit.
TEST_F(TextEditingTest, ADragBeyondTheTopScrollsFasterTheFartherItIs) {
    struct Case {
        int32_t beyond; // pixels above the text rectangle
        int32_t lines;  // scrolled by six moves
    } cases[] = {{1, 2}, {8, 2}, {9, 3}, {23, 3}, {24, 6}, {30, 6}};
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beyond);
        MakeEditing(text, false);
        // A top margin wide enough that the pointer stays inside the control.
        editor->View().margin_top = 40;
        // The text rectangle has to be taken again after the margin changed, because Cell() and
        // pane.top below are measured from it.
        XiRect pane;
        editor->GetTextRect(pane);
        editor->SetTextRect(pane);
        editor->SetFirstVisibleLine(50);
        editor->RebuildLineStarts();
        XiMouseEvent press(Cell(1, 2), false, false, 0, 0);
        ASSERT_TRUE(editor->OnMouseDown(press));
        XiPoint above = Cell(1, 0);
        above.vertical = pane.top - c.beyond;
        for (int i = 0; i < 6; ++i) {
            XiMouseEvent move(above, false, false, 0, 0);
            EXPECT_TRUE(editor->OnMouseMove(move));
        }
        EXPECT_EQ(editor->GetFirstVisibleLine(), 50 - c.lines);
        XiMouseEvent release(above, false, false, 0, 0);
        EXPECT_TRUE(editor->OnMouseUp(release));
        EXPECT_FALSE(editor->OnMouseUp(release)) << "no drag left to end";
    }
}

TEST_F(TextEditingTest, TheClipboardHoldsLineFeedsOnlyAndAPasteIsOneUndoStep) {
    MakeEditing("ab\ncd\nef", false);
    editor->SetCaret(4);
    editor->View().ExtendSelection(nullptr, 1, 4, -1);
    editor->OnMenuCommand(kXiTagCopy);
    EXPECT_EQ(Clipboard(), "b\nc");
    editor->OnMenuCommand(kXiTagCut);
    EXPECT_EQ(Text(), "ad\nef");
    editor->OnMenuCommand(kXiTagUndo);
    EXPECT_EQ(Text(), "ab\ncd\nef");

    // Six bytes with a CR LF and a lone CR go in; as line feeds they are five characters, so
    // pasting over "cd\n" at 3 puts the caret at 3 + 5 = 8.
    ASSERT_TRUE(XinClipboardPut(0, 6, "a\r\nb\rc"));
    editor->SetCaret(6);
    editor->View().ExtendSelection(nullptr, 3, 6, -1); // "cd\n"
    const int32_t steps = UndoPos();
    editor->OnMenuCommand(kXiTagPaste);
    EXPECT_EQ(Text(), "ab\na\nb\ncef");
    EXPECT_EQ(Caret(), 8);
    EXPECT_EQ(UndoPos() - steps, 1);
    editor->OnMenuCommand(kXiTagUndo);
    EXPECT_EQ(Text(), "ab\ncd\nef");
    editor->OnMenuCommand(kXiTagRedo);
    EXPECT_EQ(Text(), "ab\na\nb\ncef");

    const std::string before = Text();
    editor->OnMenuCommand(kXiTagClear);
    EXPECT_EQ(Text(), before);
}

// Replace All with an empty replacement, its undo and redo, then typing,
// more undo and redo steps and a paste, under many seeds of the piece
// levels (the index of the pieces takes another shape under each): the
// text is always the plain string's, no piece is empty, and the pane shows
// the lines a plain scan finds.
TEST_F(TextEditingTest, ReplacingWithNothingThenUndoRedoAndTypingKeepTheText) {
    // The 23 characters hold "ab" six times, and taking them out leaves 11, with one of the four
    // lines empty.
    const std::string original = "ab x ab\nyab ab\nab\nzz ab";
    std::string replaced = original;
    for (size_t at; (at = replaced.find("ab")) != std::string::npos;)
        replaced.erase(at, 2);
    MakeEditing("", false);
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        XiEditSeedRandomLevel(seed);
        editor->NewBuffer();
        editor->AppendText(XiString(original.c_str()));
        editor->RebuildLineStarts();
        std::vector<std::string> states{original}; // the text after each undo step
        size_t at = 0;
        // Compares the editor with states[at]. The table is rebuilt first because Table() reads
        // what the view last laid out, and 20 is the number of lines the pane was made with.
        const auto check = [&](const char* step) {
            SCOPED_TRACE(step);
            const std::string& model = states[at];
            ASSERT_EQ(Text(), model);
            ASSERT_EQ(CheckIndex(*editor->GetBuffer()), model.size());
            for (const std::string& piece : PieceTexts(*editor->GetBuffer()))
                ASSERT_FALSE(piece.empty());
            editor->RebuildLineStarts();
            ASSERT_EQ(Table(), ScanTable(model, editor->GetFirstVisibleLine(), 20));
        };
        // A new edit drops the states after at, just as it ends what the editor can redo, and then
        // becomes the latest state.
        const auto step = [&](std::string text) {
            states.resize(at + 1);
            states.push_back(std::move(text));
            ++at;
        };
        const auto undo = [&] {
            editor->OnMenuCommand(kXiTagUndo);
            at -= at > 0 ? 1 : 0;
        };
        const auto redo = [&] {
            editor->OnMenuCommand(kXiTagRedo);
            at += at + 1 < states.size() ? 1 : 0;
        };
        // The caret starts at seed modulo 23, so the 200 seeds put it on each offset of the text,
        // inside matches too.
        editor->SetCaret(static_cast<int32_t>(seed % original.size()));
        ASSERT_TRUE(editor->ReplaceAll(XiString("ab"), XiString(""), false, false));
        step(replaced);
        check("replace all");
        undo();
        check("undo");
        redo();
        check("redo");
        ASSERT_EQ(UndoPos(), 1); // the empty insertions made no step of their own
        // Typing where the replaced text stood and between, one step a key.
        for (int32_t place : {0, 2, 3, 99, 5}) {
            place = std::min(place, static_cast<int32_t>(states[at].size()));
            editor->SetCaret(place);
            for (char key : {'q', 'r'}) {
                Send({key});
                step(std::string(states[at]).insert(static_cast<size_t>(place), 1, key));
                check("typing");
                ++place;
            }
        }
        // The pattern undo, undo, redo runs nine undos and four redos, which takes at from 11 to
        // 6. Five states can still be redone when the paste comes, and it has to discard them.
        for (int i = 0; i < 13; ++i) {
            if (i % 3 == 2)
                redo();
            else
                undo();
            check(i % 3 == 2 ? "redo after typing" : "undo after typing");
        }
        ASSERT_TRUE(XinClipboardPut(0, 5, "12\n34"));
        const int32_t place = std::min<int32_t>(4, static_cast<int32_t>(states[at].size()));
        editor->SetCaret(place);
        editor->OnMenuCommand(kXiTagPaste);
        step(std::string(states[at]).insert(static_cast<size_t>(place), "12\n34"));
        check("paste");
        undo();
        check("paste undone");
        Send({'s'});
        // The place is read from the editor: after the key the caret stands one right of the new
        // letter, wherever undoing the paste had left it.
        step(std::string(states[at]).insert(static_cast<size_t>(Caret() - 1), 1, 's'));
        check("typing after the paste");
    }
}

// A CR LF pair and a lone CR each become one line feed, so "\r\r\n" shrinks from three characters
// to two.
TEST_F(TextEditingTest, LineBreaksOfPastedTextAreNormalised) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"a\r\nb\rc", "a\nb\nc"}, {"\r\r\n", "\n\n"}, {"\r", "\n"}, {"x", "x"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string buffer = c.in;
        // The change is made in the buffer itself and the new length returned; the string object
        // keeps its old size, so the result is read as a C string up to its terminator.
        EXPECT_EQ(XiTextEditorImp::NormaliseLineBreaks(buffer.data()), static_cast<int32_t>(strlen(c.out)));
        EXPECT_STREQ(buffer.c_str(), c.out);
    }
}

} // namespace
} // namespace xi_test
