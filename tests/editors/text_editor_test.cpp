/*
 * Drives the text editor control through its public calls and its key, mouse, menu and paint
 * events, and compares text, caret, selection, line table, status and window pixels with
 * written-out rows or a plain scan of the text. The fixtures build on one another: the first
 * creates an editor in an offscreen interface with a pane of a chosen number of lines, the next
 * adds full key presses, pane cells and the clipboard, the last makes editors from a definition
 * text. Tests that change the buffer or the first visible line directly rebuild the view's line
 * starts before they read them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editors/buffer_lines.h"
#include "editors/res_text_editor.h"
#include "editors/text_editor.h"
#include "platform/window/shell.h"
#include "platform/window/test_answerer.h"
#include "project/edit/res_edit_buffer.h"
#include "project/edit/resource_info.h"
#include "project/edit/source_file.h"
#include "tests/project/edit/edit_test_support.h"
#include "tests/xi/controls/controls_fixture.h"
#include "tests/xi/list/window_pixels.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/id_list.h"
#include "xi/classes/interface_events.h"
#include "xi/classes/res_registry.h"
#include "xi/lib/edit_menu.h"
#include "xi/lib/preferences.h"
#include "xin/app.h"
#include "xin/dialogs.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_record.h"

namespace xi_test {
namespace {

// The buffer as the view state's text, read the way the editor reads it.
class BufferText : public XiTextSource {
public:
    // Keeps the bare pointer and owns nothing, so the buffer has to outlive it; the tests make one
    // as a temporary inside a single call.
    explicit BufferText(XiEditBufferImp* buffer) : buffer_(buffer) {}
    char CharAt(int32_t offset) const override { return buffer_->GetChar(offset); }
    int32_t Length() const override { return buffer_->GetLength(); }

private:
    XiEditBufferImp* buffer_;
};

// Make() gives a test its editor and measures, and the small readers below turn text, table,
// selection and status into strings that a failed comparison prints whole. A test may call Make()
// again for its next row, which replaces the editor and its interface.
class TextEditorTest : public ControlsTest {
protected:
    // An editor over text whose pane shows `lines` whole lines, created in
    // the offscreen interface and laid out from the first line.
    void Make(const std::string& text, int32_t lines = 20, int32_t firstLine = 0) {
        // The second and later calls in a test come through here: the old editor and window go,
        // and a new interface is made from the same definition, so no caret, selection or scroll
        // position carries over.
        if (editor.IsSet()) {
            // A case of a table before: its editor goes first, its window with the fixture.
            editor.Reset();
            if (itf->GetCObject())
                made.push_back(itf->GetCObject());
            window.Reset();
            itf = XiMake<XiInterfaceImp>(ItfDef());
        }
        editor = XiMake<XiTextEditorImp>(100, XiRect{});
        XiRect rect;
        rect.Set(0, 0, 800, 1000); // top, left, bottom, right
        // This first size only serves to create the window. The real one counts in lines and
        // characters, so it has to wait until the font is measured.
        editor->SetPixelRect(rect);
        CreateWith({editor});
        XiFontHandle mono; // family 0: fixed pitch, every column one width
        editor->SetFont(XiFontGet(mono, 0, 10, false, false, false));
        editor->RebuildLineStarts(); // measures the font in the window
        h = editor->View().line_height;
        w = editor->View().char_width;
        ASSERT_GT(h, 0);
        ASSERT_GT(w, 0);
        // The control's height gives the pane its whole lines; a paint
        // takes the text area from the control again.
        XiRect sized = rect;
        // Besides the margin and the lines there is one pixel at the top and one at the bottom.
        // Five lines of 12 pixels under a margin of 4 would make 4 + 1 + 60 + 1 = 66.
        sized.bottom = editor->View().margin_top + 1 + lines * h + 1;
        sized.right = 1100 * w; // all 1024 columns fit: no horizontal bar takes lines away
        editor->SetPixelRect(sized);
        XiRect pane;
        editor->GetTextRect(pane);
        editor->SetTextRect(pane);
        editor->AppendText(XiString(text.c_str()));
        editor->SetFirstVisibleLine(firstLine);
        editor->RebuildLineStarts();
    }
    // The editor is released before the base fixture cleans up, the same order in which Make()
    // replaces an editor and its window.
    void TearDown() override {
        editor.Reset();
        ControlsTest::TearDown();
    }
    std::string Status() const { return itf->GetWindowHandle()->status_text; }
    std::string Text() const {
        XiEditBufferImp* b = editor->GetBuffer();
        // GetRange() hands over an array that the caller has to delete. The copy stops at a zero
        // byte, which the texts of these tests do not contain.
        char* range = b->GetRange(0, b->GetLength());
        std::string out(range);
        delete[] range;
        return out;
    }
    // Joins the valid entries with blanks, the form in which the expected tables are written: an
    // editor over "ab" gives "0 3".
    std::string Table() const {
        std::string out;
        for (int32_t i = 0; i < editor->View().count; ++i)
            out += (i ? " " : "") + std::to_string(editor->View().lines[i]);
        return out;
    }
    // Every key sent this way must come back from OnChar() as false, so the call is a check as
    // well as a step.
    void Key(int32_t key, bool shift = false, bool control = false) {
        XiKeyEvent event;
        event.key = key;
        event.shift = shift;
        event.control = control;
        EXPECT_FALSE(editor->OnChar(XiHandle<XiControlImp>(editor.Get()), event));
    }
    int32_t Caret() const { return editor->View().caret_offset; }
    // Without a selection both ends are -1, which reads "-1--1" in the tables.
    std::string Selection() const {
        return std::to_string(editor->View().sel_start) + "-" + std::to_string(editor->View().sel_end);
    }
    XiHandle<XiTextEditorImp> editor;
    // Line height and character width in pixels, as the view measured them in Make(). Positions
    // and sizes in the tests are multiples of these, so they do not depend on the exact size of
    // the font.
    int32_t h = 0, w = 0;
};

// The table ends with the text's length if the last character is a line feed, and with one more
// otherwise: "ab\n" and "ab" both give "0 3". A point right of a line goes to the place before its
// line feed, so column 9 on "de" (offsets 4 and 5) becomes 6, and a point left of the text goes to
// the start of the line.
TEST_F(TextEditorTest, TheLineTableClosesWithTheEndOfTheTextAndAPointMapsToTheNearestCaretPlace) {
    struct Case {
        const char* name;
        const char* text;
        const char* table;
        int32_t col, line; // the point, in cells of the pane
        int32_t offset;
    } cases[] = {
        {"empty text, a click anywhere", "", "0 1", 7, 3, 0},
        {"right of the b", "ab", "0 3", 6, 0, 2},
        {"below the only line", "ab", "0 3", 1, 4, 2},
        {"right of the b, before the line feed", "ab\n", "0 3", 6, 0, 2},
        {"below: the empty last line", "ab\n", "0 3", 1, 4, 3},
        {"inside a middle line", "abc\nde\nfgh", "0 4 7 11", 1, 1, 5},
        {"past the end of a middle line", "abc\nde\nfgh", "0 4 7 11", 9, 1, 6},
        {"left of the text", "abc\nde\nfgh", "0 4 7 11", -3, 2, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.text);
        EXPECT_EQ(Table(), c.table);
        const XiTextViewState& v = editor->View();
        int32_t column = -1, line = -1;
        // One pixel is added to the height so that the point lies within the line instead of on
        // its border. The column and line are returned too but not compared here.
        const int32_t offset = v.OffsetFromPoint(BufferText(editor->GetBuffer()), v.rect.left + c.col * w,
                                                 v.rect.top + c.line * h + 1, &column, &line);
        EXPECT_EQ(offset, c.offset);
    }
}

TEST_F(TextEditorTest, ALaidOutPaneHoldsOnlyItsLinesAndTheStartOfTheNextOne) {
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "l" + std::to_string(i) + "\n"; // starts 0, 3, 6, ...
    Make(text, 3, 4);
    EXPECT_EQ(Table(), "12 15 18 21");
}

TEST_F(TextEditorTest, TheCaretPlaceShowsItsAbsoluteLineAndColumnInTheStatus) {
    struct Case {
        const char* name;
        int32_t firstLine;
        bool readOnly;
        int32_t offset;
        int32_t line, column;
        const char* status;
    } cases[] = {
        {"inside the pane", 0, false, 17, 2, 1, "Line 3, Col 1"},
        {"read-only, line index 2, column 5", 0, true, 21, 2, 5, "Line 3, Col 5  READONLY"},
        {"two lines above the pane", 4, false, 17, -2, 1, "Line 3, Col 1"},
        {"on the line feed just above the pane", 4, false, 31, -1, 7, "Line 4, Col 7"},
        {"below the laid-out lines", 0, false, 64, 8, 0, "Line 9, Col 0"},
    };
    // Eight lines of seven letters: line i starts at 8 i.
    std::string text;
    for (int i = 0; i < 8; ++i)
        text += "abcdefg\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(text, 3, c.firstLine);
        editor->SetReadOnly(c.readOnly);
        // Placing the caret on the view state itself does not scroll, which is how it can stand
        // outside the pane here. The view holds only lines relative to the pane, so the first
        // visible line is passed in for the status.
        editor->View().SetCaretOffset(BufferText(editor->GetBuffer()), c.offset, itf->GetWindowHandle(),
                                      c.firstLine);
        EXPECT_EQ(editor->View().caret_line, c.line);
        EXPECT_EQ(editor->View().caret_col, c.column);
        EXPECT_EQ(Status(), c.status);
    }
}

TEST_F(TextEditorTest, ACaretMovedOutOfThePaneScrollsItBackAndTheStatusKeepsItsAbsoluteLine) {
    Make("");
    editor->SetCaret(0);
    EXPECT_EQ(Status(), "Line 1, Col 0");
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "abcdefg\n";
    Make(text, 5);
    editor->SetCaret(30 * 8 + 2);
    EXPECT_EQ(Status(), "Line 31, Col 2");
    EXPECT_EQ(editor->GetFirstVisibleLine(), 28); // the caret line in the middle of the pane
    EXPECT_EQ(editor->View().caret_line, 2);
    EXPECT_EQ(editor->View().LineStart(0), 28 * 8);
}

// The offset of line k found by a plain scan of the text.
int32_t ScanLine(const std::string& text, int32_t k) {
    int32_t offset = 0;
    for (int32_t line = 0; line < k && offset < static_cast<int32_t>(text.size()); ++offset)
        line += text[offset] == '\n' ? 1 : 0;
    return offset;
}

// GoToLine() counts lines from 0 in the whole text, not in the pane, so the same call must land on
// the same offset whatever line is on top.
TEST_F(TextEditorTest, ALineJumpLandsAtTheStartOfThatLineFromAnyScrollPosition) {
    Make("a\nb\nc\nd\n", 20, 2);
    editor->GoToLine(1);
    EXPECT_EQ(Caret(), 2); // one line above the pane: not one too low
    editor->GoToLine(0);
    EXPECT_EQ(Caret(), 0);
    Make("a\nb\nc\nd\n", 20, 1);
    editor->GoToLine(0);
    EXPECT_EQ(Caret(), 0);

    std::string text;
    // The lines have 0 to 6 letters, so an offset cannot come out right by multiplying a line
    // length.
    for (int i = 0; i < 60; ++i)
        text += std::string(static_cast<size_t>(i % 7), 'x') + "\n";
    for (int32_t first : {0, 10, 30}) {
        // The lines lie before, on and after the edges of the panes: with 10 as the first line and
        // five lines shown, 9 is just above, 14 the last one inside, and 15 and 16 just below.
        for (int32_t k : {0, 3, 9, 14, 15, 16, 29, 30, 31, 35, 40, 59}) {
            SCOPED_TRACE("first " + std::to_string(first) + ", line " + std::to_string(k));
            Make(text, 5, first);
            editor->GoToLine(k);
            EXPECT_EQ(Caret(), ScanLine(text, k));
        }
    }
}

// The line table a pane of `lines` lines from line `first` holds, from a
// plain scan of the text: the starts of its lines and of the one below it,
// closed by the end of the text (one past it without a final line feed).
std::string ScanTable(const std::string& text, int32_t first, int32_t lines) {
    std::vector<int32_t> starts{0};
    for (int32_t i = 0; i < static_cast<int32_t>(text.size()); ++i)
        if (text[i] == '\n')
            starts.push_back(i + 1);
    std::vector<int32_t> table;
    // Takes one start more than the pane has lines, if the text has it. A first line beyond the
    // text leaves the table empty here, and it then holds nothing but the end added below.
    for (int32_t k = first; k < static_cast<int32_t>(starts.size()) && k <= first + lines; ++k)
        table.push_back(starts[k]);
    // The end closes the table when the pane reaches past the last line. After a final line feed
    // the last start already equals the end, as in "ab\n" with 0 and 3, and must not stand there
    // twice.
    if (first + lines >= static_cast<int32_t>(starts.size())) {
        const int32_t end = static_cast<int32_t>(text.size()) + (text.empty() || text.back() != '\n' ? 1 : 0);
        if (table.empty() || table.back() != end)
            table.push_back(end);
    }
    std::string out;
    for (size_t i = 0; i < table.size(); ++i)
        out += (i ? " " : "") + std::to_string(table[i]);
    return out;
}

// The status text of a caret at offset, from a plain scan of the text.
std::string ScanStatus(const std::string& text, int32_t offset) {
    int32_t line = 0, start = 0;
    for (int32_t i = 0; i < offset; ++i)
        if (text[i] == '\n')
            ++line, start = i + 1;
    return "Line " + std::to_string(line + 1) + ", Col " + std::to_string(offset - start);
}

// The walks to the first visible line start from a line start found before;
// whatever edits, undo steps and scrolls come between, the pane shows the
// lines a scan from the start of the text finds, and a caret far from the
// pane gets its line and column.
TEST_F(TextEditorTest, APaneFarDownTheTextLaysOutTheLinesAPlainScanFinds) {
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += std::string(static_cast<size_t>(i % 7), static_cast<char>('a' + i % 26)) + "\n";
    text += "end";
    Make(text, 10);
    XiEditBufferImp* buffer = editor->GetBuffer();
    // Runs a change inside a group, so that a step made of many insertions is undone by one
    // Undo().
    auto edit = [&](auto change) {
        buffer->BeginGroup();
        change();
        buffer->EndGroup();
    };
    // The rows run in this order on one buffer, and each starts from the text and the scroll
    // position that the ones before left. Moving or dropping a row therefore changes what the
    // later ones test, above all the undo and redo rows.
    struct Step {
        const char* name;
        int32_t first; // the first visible line afterwards
        std::function<void()> run;
    } steps[] = {
        {"far down", 300, [] {}},
        {"a little further", 305, [] {}},
        {"back up, nearer the start than the line found", 40, [] {}},
        {"near the end", 395, [] {}},
        {"beyond the last line", 450, [] {}},
        {"the last line", 400, [] {}},
        {"line feeds typed above the pane", 200,
         [&] { edit([&] { buffer->InsertText(XiString("\n\nx\n"), 30, false); }); }},
        {"lines joined above the pane, across pieces", 200,
         [&] { edit([&] { buffer->Delete(25, 12, true); }); }},
        {"a line typed below the first visible line", 200,
         [&] { edit([&] { buffer->InsertText(XiString("new\n"), ScanLine(Text(), 203), false); }); }},
        {"the first visible line's own line feed deleted", 200,
         [&] { edit([&] { buffer->Delete(ScanLine(Text(), 201) - 1, 1, true); }); }},
        {"undone", 200, [&] { EXPECT_TRUE(buffer->Undo()); }},
        {"undone to the start", 200,
         [&] {
             // Undo() returns false once nothing is left to take back, which ends the loop with
             // the text as it was loaded.
             while (buffer->Undo()) {
             }
         }},
        {"redone", 200, [&] { EXPECT_TRUE(buffer->Redo()); }},
        {"more edits above than a change mark remembers", 250,
         [&] {
             edit([&] {
                 for (int i = 0; i < 30; ++i)
                     buffer->InsertChar(i % 3 ? 'q' : '\n', 10 + i);
             });
         }},
        {"appended at the end", 250, [&] { editor->AppendText(XiString("\nmore\n")); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The change comes first, then the scroll, then the rebuild, so the walk to the first line
        // has to cope with a line start found in the older text.
        step.run();
        editor->SetFirstVisibleLine(step.first);
        editor->RebuildLineStarts();
        // Read after the step, so the expected table comes from what the buffer now holds and not
        // from a second model of the edits.
        const std::string now = Text();
        EXPECT_EQ(Table(), ScanTable(now, step.first, 10));
        // A paint may pull a pane past the end back to the text's last lines.
        editor->OnPaint(XiRect{});
        // The first line is asked for again because the paint may have changed it: row "beyond the
        // last line" asks for 450 in a text of 401 lines.
        EXPECT_EQ(Table(), ScanTable(now, editor->GetFirstVisibleLine(), 10));
    }
    // Carets far above and below the pane.
    const std::string now = Text();
    for (int32_t offset : {0, 5, 1000, ScanLine(now, 249) - 1, static_cast<int32_t>(now.size()) - 3,
                           static_cast<int32_t>(now.size())}) {
        SCOPED_TRACE("caret at " + std::to_string(offset));
        editor->SetFirstVisibleLine(250);
        editor->RebuildLineStarts();
        editor->View().SetCaretOffset(BufferText(buffer), offset, itf->GetWindowHandle(), 250);
        EXPECT_EQ(Status(), ScanStatus(now, offset));
    }
    // A new buffer forgets the lines of the old one.
    editor->NewBuffer();
    editor->AppendText(XiString("a\nb\nc\n"));
    editor->SetFirstVisibleLine(2);
    editor->RebuildLineStarts();
    EXPECT_EQ(Table(), ScanTable("a\nb\nc\n", 2, 10));
}

// Random edits, undo steps and scrolls: after each, the pane holds the
// lines a plain scan finds.
TEST_F(TextEditorTest, RandomEditsAndScrollsKeepThePaneAsAPlainScanFindsIt) {
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += std::string(static_cast<size_t>(i % 5), 'x') + "\n";
    Make(text, 6);
    XiEditBufferImp* buffer = editor->GetBuffer();
    // A fixed seed repeats the same run, so the step number in a failure leads to the same edit
    // again.
    std::mt19937 random(4242);
    for (int step = 0; step < 600; ++step) {
        const int32_t length = buffer->GetLength();
        // Of the eight kinds 0 undoes, 1 to 3 scroll, 4 deletes, 5 inserts a line feed, and 6 and
        // 7 insert text with two line feeds. A deletion drawn at the very end has nothing to take
        // and becomes an insertion.
        const int kind = static_cast<int>(random() % 8);
        if (kind == 0) {
            (void)buffer->Undo();
        } else if (kind < 4) {
            const int32_t lines = buffer->CountLines();
            // The draw reaches lines + 2, so a pane that starts beyond the text is tested as well.
            editor->SetFirstVisibleLine(static_cast<int32_t>(random() % static_cast<uint32_t>(lines + 3)));
        } else {
            // The modulus is one more than the length, so the end itself can be drawn, and an
            // empty text does not lead to a division by zero.
            const int32_t at = static_cast<int32_t>(random() % static_cast<uint32_t>(length + 1));
            buffer->BeginGroup();
            // A deletion takes 1 to 12 characters, but no more than remain after at.
            if (kind == 4 && at < length)
                buffer->Delete(at, std::min<int32_t>(length - at, 1 + static_cast<int32_t>(random() % 12)),
                               true);
            else
                buffer->InsertText(XiString(kind == 5 ? "\n" : "ab\n\nc"), at, random() % 2 == 0);
            buffer->EndGroup();
        }
        editor->RebuildLineStarts();
        ASSERT_EQ(Table(), ScanTable(Text(), editor->GetFirstVisibleLine(), 6)) << "step " << step;
    }
}

// The line feeds of a text of many pieces found piece by piece, against a
// plain scan of every range.
TEST(BufferLines, FeedsOfATextOfManyPiecesAreThoseOfAPlainScan) {
    // The buffer stands alone here, without an editor. The string text is its plain copy and gets
    // the same edits, so the scans below need nothing but the string.
    auto buffer = XiMake<XiEditBufferImp>();
    buffer->Reset();
    std::string text = "ab\ncd\n\nef";
    buffer->AppendText(XiString(text.c_str()));
    buffer->BeginGroup();
    // Pieces of one byte, empty ones and line feeds at their edges.
    const struct {
        int32_t at;
        const char* insert;
    } inserts[] = {{3, "\n"}, {0, "\nx"}, {6, "yy\n\n"}, {static_cast<int32_t>(text.size()), "z"},
                   {4, ""},   {1, "\n"}};
    // Each insertion goes into the buffer and the string at the same place. The place of "z" was
    // taken when the text had nine characters, so it lands at 9, inside the 16 there are by then.
    for (const auto& i : inserts) {
        const int32_t at = std::min(i.at, static_cast<int32_t>(text.size()));
        buffer->InsertText(XiString(i.insert), at, true);
        text.insert(static_cast<size_t>(at), i.insert);
    }
    buffer->Delete(9, 2, true);
    text.erase(9, 2);
    buffer->EndGroup();
    char* range = buffer->GetRange(0, buffer->GetLength());
    // Buffer and string have to agree first, or the scans below would give wrong expectations for
    // the searches.
    ASSERT_EQ(std::string(range), text);
    delete[] range;
    const int32_t n = static_cast<int32_t>(text.size());
    // Tries each range of the 16 characters, empty ones included, for which the count is 0 and the
    // last feed -1. The end of a range is not part of it.
    for (int32_t from = 0; from <= n; ++from) {
        for (int32_t to = from; to <= n; ++to) {
            SCOPED_TRACE("[" + std::to_string(from) + ", " + std::to_string(to) + ")");
            int32_t feeds = 0, last = -1;
            for (int32_t p = from; p < to; ++p)
                if (text[p] == '\n')
                    ++feeds, last = p;
            ASSERT_EQ(xi_buffer_lines::CountFeeds(*buffer, from, to), feeds);
            ASSERT_EQ(xi_buffer_lines::LastFeed(*buffer, from, to), last);
        }
        // The two searches differ in what they return: forwards it is the place after the k-th
        // line feed at or after from, backwards the k-th line feed itself, counted from the
        // character before from. There are at most eight line feeds, so k from 9 to 12 expects -1.
        for (int32_t k = 1; k <= 12; ++k) {
            SCOPED_TRACE("feed " + std::to_string(k) + " from " + std::to_string(from));
            int32_t after = -1, seen = 0;
            for (int32_t p = from; p < n && after == -1; ++p)
                if (text[p] == '\n' && ++seen == k)
                    after = p + 1;
            ASSERT_EQ(xi_buffer_lines::AfterFeedForward(*buffer, from, k), after);
            int32_t before = -1;
            seen = 0;
            for (int32_t p = from - 1; p >= 0 && before == -1; --p)
                if (text[p] == '\n' && ++seen == k)
                    before = p;
            ASSERT_EQ(xi_buffer_lines::FeedBackward(*buffer, from, k), before);
        }
    }
}

// A caret behind a replaced match moves by the change in length: "a" to "bb" takes it from 1 to 2,
// still in front of the X. A call that finds nothing returns false and leaves the text alone.
TEST_F(TextEditorTest, ReplaceAllIsOneUndoStepAndKeepsTheCaretOnItsText) {
    Make("aXa");
    editor->SetCaret(1);
    EXPECT_TRUE(editor->ReplaceAll(XiString("a"), XiString("bb"), false, false));
    EXPECT_EQ(Text(), "bbXbb");
    EXPECT_EQ(Caret(), 2);
    // The batch flag has to be clear again when the call returns, and the single Undo() after it
    // must bring back both places.
    EXPECT_FALSE(editor->GetBuffer()->GetBatchFlag());
    EXPECT_TRUE(editor->GetBuffer()->Undo());
    EXPECT_EQ(Text(), "aXa");
    EXPECT_FALSE(editor->ReplaceAll(XiString("q"), XiString("r"), false, false));
    EXPECT_EQ(Text(), "aXa");

    // A caret inside a match found after the wrap stays inside the text.
    struct Case {
        const char* name;
        const char* text;
        int32_t caret;
        const char* find;
        const char* replacement;
        const char* result;
        int32_t caretAfter;
    } cases[] = {
        {"replaced by nothing", "abXab", 1, "ab", "", "X", 0},
        {"replaced by less", "abcXabc", 2, "abc", "z", "zXz", 0},
        {"replaced by more", "abXab", 1, "ab", "xyz", "xyzXxyz", 2},
        {"a caret after the match", "abXab", 2, "ab", "", "X", 0},
    };
    // The expected carets equal the old one plus the change in length of the first match, but not
    // below 0: 1 + (0 - 2) gives 0, 2 + (1 - 3) gives 0 and 1 + (3 - 2) gives 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.text);
        editor->SetCaret(c.caret);
        EXPECT_TRUE(editor->ReplaceAll(XiString(c.find), XiString(c.replacement), false, false));
        EXPECT_EQ(Text(), c.result);
        EXPECT_EQ(Caret(), c.caretAfter);
    }
}

// Letters, digits and the underscore count as word characters. The byte 233 does not, so a
// character test that depended on the locale could fail here.
TEST_F(TextEditorTest, WordCharactersAndTheWordAtAnOffset) {
    for (uint8_t c : {'_', '7', 'Q', 'q'})
        EXPECT_TRUE(XiTextEditorImp::IsWordChar(c)) << c;
    for (uint8_t c : {uint8_t('-'), uint8_t(' '), uint8_t('\n'), uint8_t(233)})
        EXPECT_FALSE(XiTextEditorImp::IsWordChar(c)) << int(c);
    // A blank right behind a word still finds that word, so offset 3 of "foo bar" gives 0-3, while
    // the end of the text finds none. A punctuation character is a word of its own, as the comma
    // at 1-2, but the blank behind it does not find it.
    struct Case {
        const char* text;
        int32_t offset;
        bool found;
        int32_t start, end;
    } cases[] = {
        {"foo bar", 1, true, 0, 3},  {"foo bar", 3, true, 0, 3}, {"foo bar", 4, true, 4, 7},
        {"foo bar", 7, false, 0, 0}, {"a, b", 1, true, 1, 2},    {"a, b", 2, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.offset));
        Make(c.text);
        int32_t start = 0, end = 0;
        EXPECT_EQ(editor->GetWordAt(c.offset, &start, &end), c.found);
        // The two ends are compared only for a word that was found; a failed call may leave them
        // as they are.
        if (c.found) {
            EXPECT_EQ(std::to_string(start) + "-" + std::to_string(end),
                      std::to_string(c.start) + "-" + std::to_string(c.end));
        }
    }
}

// A search starts at the caret and goes on from the other end when it runs out of text, so from 7
// it finds the match at 2-4. Backwards, a match may reach beyond the caret: from 1 it finds 0-2. A
// match that is selected already is passed over, which lets repeated calls walk through the text.
TEST_F(TextEditorTest, FindNextSearchesFromTheCaretWithWrapCaseAndWholeWords) {
    struct Case {
        const char* name;
        const char* text;
        const char* find;
        int32_t caret;
        int32_t selStart, selEnd; // -1: none
        bool whole, matchCase, backwards;
        const char* match; // "" when not found
    } cases[] = {
        {"forwards from 0", "xxabxxab", "ab", 0, -1, -1, false, false, false, "2-4"},
        {"forwards from 4", "xxabxxab", "ab", 4, -1, -1, false, false, false, "6-8"},
        {"forwards from 7 wraps", "xxabxxab", "ab", 7, -1, -1, false, false, false, "2-4"},
        {"case folded", "xxabxxab", "AB", 0, -1, -1, false, false, false, "2-4"},
        {"match case", "xxabxxab", "AB", 0, -1, -1, false, true, false, ""},
        {"whole word skips abc", "abc ab", "ab", 0, -1, -1, true, false, false, "4-6"},
        {"whole word alone", "ab", "ab", 0, -1, -1, true, false, false, "0-2"},
        {"backwards skips the selected match", "xxabxxab", "ab", 8, 6, 8, false, false, true, "2-4"},
        {"backwards from 1", "abx", "ab", 1, -1, -1, false, false, true, "0-2"},
        {"backwards from 0 wraps", "abxab", "ab", 0, -1, -1, false, false, true, "3-5"},
        {"empty text", "", "ab", 0, -1, -1, false, false, false, ""},
        {"absent", "xyz", "ab", 1, -1, -1, false, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.text);
        editor->SetCaret(c.caret);
        if (c.selStart != -1)
            editor->View().ExtendSelection(nullptr, c.selStart, c.selEnd, -1);
        const bool found = editor->FindNext(XiString(c.find), c.whole, c.matchCase, c.backwards);
        EXPECT_EQ(found, *c.match != 0);
        if (found) {
            EXPECT_EQ(Selection(), c.match);
            // The number behind the dash of the selection is where the caret must stand: at the
            // end of the match, even when searching backwards.
            EXPECT_EQ(std::to_string(Caret()),
                      std::string(c.match).substr(std::string(c.match).find('-') + 1));
        } else {
            // A search without a result must leave the caret where it was.
            EXPECT_EQ(Caret(), c.caret);
        }
    }
}

TEST_F(TextEditorTest, TheWrapOfASearchIsReported) {
    Make("xxabxxab");
    editor->SetCaret(7);
    XiTextMatch match;
    // FindText reads the search length that FindNext takes first.
    EXPECT_TRUE(editor->FindNext(XiString("ab"), false, false, false));
    // The first search moved the caret to the end of its match, so it is put back to 7 to make the
    // next one wrap again.
    editor->SetCaret(7);
    EXPECT_TRUE(editor->FindText(XiString("ab"), false, false, false, &match));
    EXPECT_TRUE(match.wrapped);
    editor->SetCaret(0);
    EXPECT_TRUE(editor->FindText(XiString("ab"), false, false, false, &match));
    EXPECT_FALSE(match.wrapped);
}

// Saving needs a path, which a successful load leaves behind; before the first load it returns
// false. A load that fails leaves the text as it was.
TEST_F(TextEditorTest, FilesLoadAndSaveByteForByteAndAFailedSaveKeepsTheOldFile) {
    Make("");
    EXPECT_FALSE(editor->SaveToFile()); // never loaded a file
    const std::filesystem::path file = dir / "lines.txt";
    const std::string content = "first line\nsecond\n\nlast without end";
    // The unnamed stream is closed at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(file, std::ios::binary) << content;
    ASSERT_TRUE(editor->LoadFromFile(file.c_str()));
    EXPECT_EQ(Text(), content);
    ASSERT_TRUE(editor->SaveToFile());
    std::stringstream back;
    back << std::ifstream(file, std::ios::binary).rdbuf();
    EXPECT_EQ(back.str(), content);
    EXPECT_FALSE(editor->LoadFromFile((dir / "missing.txt").c_str()));
    EXPECT_EQ(Text(), content);

    // A folder without write permission: the save fails and the file stays whole.
    const std::filesystem::path locked = dir / "locked";
    std::filesystem::create_directories(locked);
    std::ofstream(locked / "keep.txt", std::ios::binary) << "old text\n";
    ASSERT_TRUE(editor->LoadFromFile((locked / "keep.txt").c_str()));
    editor->AppendText(XiString("more\n"));
    // The folder can be listed and entered but not written, so no file can be created in it. The
    // superuser is not bound by such permissions, which is why the expectations depend on
    // geteuid().
    chmod(locked.c_str(), 0500);
    if (geteuid() != 0) {
        EXPECT_FALSE(editor->SaveToFile());
    }
    // Write permission is given back so that the contents of the folder can be deleted later.
    chmod(locked.c_str(), 0700);
    std::stringstream kept;
    kept << std::ifstream(locked / "keep.txt", std::ios::binary).rdbuf();
    if (geteuid() != 0) {
        EXPECT_EQ(kept.str(), "old text\n");
    }
    // The folder must list one entry, keep.txt, with no temporary file left over from the save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(locked), {}), 1);
}

// Without shift a movement drops the selection, and left or up goes to its start: with 0-3
// selected, left gives 0, not 2. With shift the place before the move stays as the other end, so
// shift+down from 1 selects 1-8. Home with the caret already in column 0 is different: nothing
// moves and the selection stays.
TEST_F(TextEditorTest, MovementKeysPlaceTheCaretTheSelectionAndThePreferredColumn) {
    struct Step {
        int32_t key;
        bool shift, control;
    };
    struct Case {
        const char* name;
        const char* text;
        int32_t caret;
        int32_t selAnchor, selEnd; // a selection made first (-1: none)
        std::vector<Step> keys;
        // preferred is the column that up and down aim for, and it outlasts shorter lines: from
        // column 5 of the last "abcdef", up gives column 2 at the end of "ab", and up again gives
        // column 5. The other movements set it to the column they reach.
        int32_t offset, column, preferred;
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
        if (c.selAnchor != -1)
            editor->View().ExtendSelection(nullptr, c.selAnchor, c.selEnd, -1);
        for (const Step& s : c.keys)
            Key(s.key, s.shift, s.control);
        EXPECT_EQ(Caret(), c.offset);
        EXPECT_EQ(editor->View().caret_col, c.column);
        EXPECT_EQ(editor->View().preferred_col, c.preferred);
        EXPECT_EQ(Selection(), c.selection);
    }
}

// Paging moves the pane and the caret by the same 20 lines, so the caret keeps its line within the
// pane, until the start of the text stops it.
TEST_F(TextEditorTest, PagingMovesTheCaretAPaneOfLinesAndKeepsItsColumn) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += (i == 25 ? std::string("abc") : std::string("0123456789")) + "\n";
    Make(text, 20);
    editor->SetCaret(7); // line 0, column 7
    Key(kXiKeyPageDown);
    // The 20 lines before it have 11 characters each, and with column 7 that makes 227.
    EXPECT_EQ(Caret(), 20 * 11 + 7);
    EXPECT_EQ(editor->View().caret_col, 7);
    EXPECT_EQ(editor->View().preferred_col, 7);
    EXPECT_EQ(editor->GetFirstVisibleLine(), 20);
    Key(kXiKeyDown, false, false);
    Key(kXiKeyDown, false, false);
    Key(kXiKeyDown, false, false);
    Key(kXiKeyDown, false, false);
    Key(kXiKeyDown, false, false); // line 25 is shorter: its end
    EXPECT_EQ(editor->View().caret_col, 3);
    EXPECT_EQ(editor->View().preferred_col, 7);
    EXPECT_EQ(Status(), "Line 26, Col 3");
    const int32_t before = Caret();
    Key(kXiKeyPageDown, false, true); // scroll only
    EXPECT_EQ(Caret(), before);
    EXPECT_EQ(editor->GetFirstVisibleLine(), 40);
    Key(kXiKeyPageUp);
    Key(kXiKeyPageUp);
    Key(kXiKeyPageUp);
    EXPECT_EQ(editor->GetFirstVisibleLine(), 0);
    EXPECT_EQ(editor->View().caret_col, 7);
}

TEST_F(TextEditorTest, ScrollingStopsAtTheEndOfTheTextAndPagesHorizontallyBySmallerSteps) {
    Make("1\n2\n3\n4\n5", 20);
    editor->ScrollVertical(3);
    EXPECT_EQ(editor->GetFirstVisibleLine(), 4); // the end is on laid-out line 4
    editor->ScrollVertical(1);
    EXPECT_EQ(editor->GetFirstVisibleLine(), 4); // the end on the first line: no line down
    editor->ScrollVertical(2);
    EXPECT_EQ(editor->GetFirstVisibleLine(), 0);

    XiRect rect;
    editor->GetRect(rect);
    const int32_t bar = static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
    // Leaves 30 character widths beside the margin and the vertical bar. A page to the right then
    // moves by 27 columns, so a few of the columns shown before remain in view.
    rect.right = rect.left + editor->View().margin_left + bar + 30 * w;
    editor->SetRect(rect, false);
    editor->ScrollHorizontal(3);
    EXPECT_EQ(editor->GetFirstVisibleColumn(), 27);
    editor->ScrollHorizontal(2);
    EXPECT_EQ(editor->GetFirstVisibleColumn(), 0);
}

// A page as large as the maximum gives a thumb that fills the bar, the sign that the whole text
// fits into the pane.
TEST_F(TextEditorTest, AShortTextGetsAFullThumbAndANarrowControlAHorizontalBar) {
    Make("1\n2\n3\n4\n5", 20);
    editor->RecountLines();
    const XiTextScrollValues& v = editor->VerticalScroll();
    EXPECT_EQ(std::to_string(v.min) + " " + std::to_string(v.max) + " " + std::to_string(v.page),
              "0 100 100");
    EXPECT_EQ(editor->GetFirstVisibleLine(), 0);

    XiRect rect;
    editor->GetRect(rect);
    // The horizontal bar depends on whether the 1024 columns fit: 500 pixels are too few for them,
    // 1100 character widths are enough.
    editor->SetRight(rect.left + 500);
    EXPECT_TRUE(editor->HasHorizontalBar());
    editor->SetRight(rect.left + 1100 * w);
    EXPECT_FALSE(editor->HasHorizontalBar());
    // Sizes below the minimum are raised instead of refused: a width of 20 becomes 100, and a
    // height of 10 becomes 40.
    editor->SetRight(rect.left + 20);
    editor->GetRect(rect);
    EXPECT_EQ(rect.right - rect.left, 100);
    editor->SetBottom(rect.top + 10);
    editor->GetRect(rect);
    EXPECT_EQ(rect.bottom - rect.top, 40);
}

// The reset at the end is tested for bringing back the 4, and it also keeps the changed entry from
// reaching later tests.
TEST_F(TextEditorTest, TheTabWidthIsAPreferenceEntry) {
    EXPECT_EQ(xi_get_pref(kXiPrefTabWidth), 4);
    xi_set_pref(kXiPrefTabWidth, 8);
    EXPECT_EQ(xi_get_pref(kXiPrefTabWidth), 8);
    XiPrefsReset();
    EXPECT_EQ(xi_get_pref(kXiPrefTabWidth), 4);
}

// With nothing selected the call returns false and does not insert at the caret. With 0-5 selected
// "bye" takes the place of "hello", and one Undo() takes back both the removal and the insertion.
TEST_F(TextEditorTest, InsertTextReplacesOnlyASelectionAsOneStep) {
    Make("hello world");
    EXPECT_FALSE(editor->InsertText(XiString("X")));
    EXPECT_EQ(Text(), "hello world");
    editor->SetCaret(5);
    editor->View().ExtendSelection(nullptr, 0, 5, -1);
    EXPECT_TRUE(editor->InsertText(XiString("bye")));
    EXPECT_EQ(Text(), "bye world");
    EXPECT_TRUE(editor->GetBuffer()->Undo());
    EXPECT_EQ(Text(), "hello world");
    int32_t start = 0, end = 0;
    // The offset need not be the start of the line: 3 lies in the middle and still gives the whole
    // line.
    EXPECT_STREQ(editor->GetLineText(3, &start, &end).c_str(), "hello world");
}

TEST_F(TextEditorTest, PaintDrawsTheSelectionWhiteOnBlackAtTheCellsOfTheViewState) {
    Make("ab\ncd\n\tx\na\tx\nabcd\ty");
    editor->View().ExtendSelection(nullptr, 1, 4, -1); // "b", the line feed and "c"
    editor->OnPaint(XiRect{});
    // The text has 19 characters and no final line feed, so the table closes with 20. Tabs count
    // as one character here, however wide they are drawn.
    EXPECT_EQ(Table(), "0 3 6 9 13 20");
    const XiTextViewState& v = editor->View();
    XinWindow* win = itf->GetWindowHandle();
    // The colours of one character cell, by line and column.
    auto cell = [&](int32_t line, int32_t column) {
        // The rectangle comes from the view's text rectangle and measures, so line and column
        // count from the top left of the pane.
        XiRect r;
        r.top = v.rect.top + line * v.line_height;
        r.left = v.rect.left + column * v.char_width;
        r.bottom = r.top + v.line_height;
        r.right = r.left + v.char_width;
        return xi_list_test::WindowPixels(win, r);
    };
    auto count = [](const std::vector<uint32_t>& px, uint32_t colour) {
        return std::count(px.begin(), px.end(), colour);
    };
    const auto a = cell(0, 0), b = cell(0, 1), feed = cell(0, 2), after = cell(0, 3);
    const auto c = cell(1, 0), d = cell(1, 1);
    // A letter covers an unknown part of its cell, so the checks ask for more or less than half:
    // mostly black means a black ground with white text, mostly not black a letter that is not
    // selected. The cell of the line feed has no letter and must be black throughout.
    EXPECT_EQ(count(a, 0x000000u) * 2 < static_cast<long>(a.size()), true) << "a: not selected";
    EXPECT_GT(count(b, 0x000000u) * 2, static_cast<long>(b.size())) << "b: on black";
    EXPECT_GT(count(b, 0xFFFFFFu), 0) << "b: white text";
    EXPECT_EQ(count(feed, 0x000000u), static_cast<long>(feed.size())) << "the line end: one black space";
    EXPECT_EQ(count(after, 0x000000u), 0) << "right of the line end";
    EXPECT_GT(count(c, 0x000000u) * 2, static_cast<long>(c.size())) << "c: on black";
    EXPECT_LT(count(d, 0x000000u) * 2, static_cast<long>(d.size())) << "d: after the selection";
    // A tab takes the pen to the next multiple of 4 columns and paints nothing.
    struct Tab {
        // With stops four columns apart, a tab at column 0 or 1 takes the pen to 4. One at column
        // 4 already stands on a stop and goes a whole step further, to 8.
        int32_t line, blank_from, drawn_at;
    } tabs[] = {{2, 0, 4}, {3, 1, 4}, {4, 4, 8}};
    for (const Tab& t : tabs) {
        SCOPED_TRACE("tab on line " + std::to_string(t.line));
        for (int32_t col = t.blank_from + 1; col < t.drawn_at; ++col)
            EXPECT_EQ(count(cell(t.line, col), 0x000000u), 0) << col;
        EXPECT_GT(count(cell(t.line, t.drawn_at), 0x000000u), 0) << "drawn at the tab stop";
    }
    // A tab width below 1 is taken as 1 rather than dividing by zero.
    xi_set_pref(kXiPrefTabWidth, 0);
    // The selection is removed so that black in the cell can come only from the letter x. The
    // preference is reset once the painting is done, as the pixels are already in the window when
    // they are checked.
    editor->View().ClearSelection(nullptr);
    editor->OnPaint(XiRect{});
    XiPrefsReset();
    EXPECT_GT(count(cell(2, 1), 0x000000u), 0) << "x one column after the tab";
}

// ---- editing ----

struct Press {
    // The key comes first, so {9, true} is a shifted tab and {29, false, true} the code 29 with
    // control.
    int32_t key;
    bool shift = false, control = false, alt = false;
};

// Send() differs from Key() in carrying the alt flag, Cell() turns places in the pane into pointer
// positions, and UndoPos() is compared before and after an action to count its undo steps.
class TextEditingTest : public TextEditorTest {
protected:
    // An editor over text; a script buffer gives the indentation of script
    // source, the plain buffer none.
    void MakeEditing(const std::string& text, bool script) {
        // The buffer is exchanged while it is still empty, and the text goes in afterwards; text
        // appended earlier would stay behind in the old buffer. The pane has the default 20 lines.
        Make("");
        if (script)
            editor->SetBuffer(XiMake<XiResEditBufferImp>(nullptr, nullptr));
        editor->AppendText(XiString(text.c_str()));
        editor->RebuildLineStarts();
    }
    void Send(const Press& p) {
        XiKeyEvent event;
        event.key = p.key;
        event.shift = p.shift;
        event.control = p.control;
        event.alt = p.alt;
        EXPECT_FALSE(editor->OnChar(XiHandle<XiControlImp>(editor.Get()), event));
    }
    int32_t UndoPos() const { return editor->GetBuffer()->GetUndoPos(); }
    // A window point just inside the left edge of a cell of the pane: the
    // caret place before that cell.
    XiPoint Cell(int32_t column, int32_t line) const {
        XiPoint p;
        // One pixel into the cell and half a line down, so that rounding picks neither the next
        // column nor the next line.
        p.Set(editor->View().rect.left + column * w + 1, editor->View().rect.top + line * h + h / 2);
        return p;
    }
    std::string Clipboard() const {
        int32_t size = 0;
        char* block = static_cast<char*>(XinClipboardGet(0, &size, nullptr, 0));
        std::string out = block ? std::string(block, static_cast<size_t>(size)) : std::string("<none>");
        if (block)
            XinMemoryFree(block);
        return out;
    }
};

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
        // MakeEditing() has built a pane of 20 lines; a row with another height builds the editor
        // again over the same text.
        if (c.paneLines != 20)
            Make(c.text, c.paneLines);
        editor->GoToLine(c.line);
        const int32_t end = static_cast<int32_t>(c.text.size());
        EXPECT_EQ(Caret(), end);
        // Typing shows that the caret is a real place in the buffer: "a\nbc" must become "a\nbc!"
        // with the caret going from 4 to 5, even if the line asked for was 5.
        Send({'!'});
        EXPECT_EQ(Text(), c.text + "!");
        EXPECT_EQ(Caret(), end + 1);
    }
}

// A row gives a text, a caret, keys and what they must leave behind. The codes as the rows use
// them: 8 is backspace, 127 delete, 10 and 13 enter, 9 tab, 315 shift+tab, and 29 with control the
// jump between brackets. A key that can do nothing at an end of the text beeps and adds no undo
// step.
TEST_F(TextEditingTest, EditingKeysChangeTheTextAsOneUndoStepEach) {
    struct Case {
        const char* name;
        const char* text;
        // A selStart of -1 means that no selection is made before the keys.
        int32_t caret, selStart, selEnd;
        std::vector<Press> keys;
        const char* result;
        // Tab over a block keeps the selection on its lines: the three lines in 2-8 gain four
        // blanks each, so the end and the caret go to 8 + 12 = 20. Outdenting "  x", " \tx" and
        // six blanks before x takes 2, 2 and 4 characters, which turns 16 into 8.
        int32_t resultCaret;
        const char* selection; // "-1--1" for none
        int32_t steps;         // undo steps the keys leave
        int32_t beeps;
        // Set for rows whose buffer indents by itself. Enter after the 10 characters of "  if (a)
        // {" adds a line feed and four blanks, caret 15. A brace typed there first takes two of
        // the blanks away, so the caret is 10 + 1 + 2 + 1 = 14, and both changes count as one
        // step.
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
        // Steps and beeps are compared as differences, since neither count needs to be zero when a
        // row begins.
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
        // The start of the caret's line is found anew from the offset, so a column that was not
        // updated by an edit shows up as a difference.
        int32_t lineStart = 0;
        (void)editor->GetLineText(info.offset, &lineStart, nullptr);
        EXPECT_EQ(info.column, info.offset - lineStart);
        // This tests the number of steps from the other side: undoing just that many must give the
        // first text again, also for rows with 0.
        for (int32_t i = 0; i < c.steps; ++i)
            editor->OnMenuCommand(kXiTagUndo);
        EXPECT_EQ(Text(), c.text) << "undone to its start";
    }
}

// Enter at 3 makes "ab\n\ncd", one line more. The first backspace takes that line away again, and
// the second joins "ab" and "cd", which leaves one line less than at the start.
TEST_F(TextEditingTest, LineBreaksChangeTheTotalHeightByOneLine) {
    MakeEditing("ab\ncd", false);
    editor->RecountLines();
    const int32_t total = editor->TotalHeight();
    editor->SetCaret(3);
    Send({13});
    EXPECT_EQ(editor->TotalHeight(), total + h);
    Send({8});
    Send({8});
    EXPECT_EQ(Text(), "abcd");
    EXPECT_EQ(editor->TotalHeight(), total - h);
}

TEST_F(TextEditingTest, AReadOnlyEditorRefusesEveryChangeButMovesAndCopies) {
    MakeEditing("abc\ndef", false);
    editor->SetReadOnly(true);
    editor->SetCaret(1);
    const int beeps = plat::test::BeepCount();
    // Ctrl+S is among the refused keys, so a read-only text is not saved either.
    const std::vector<Press> keys = {{'x'}, {127}, {8}, {13}, {9}, {315}, {'s', false, true}};
    for (const Press& p : keys)
        Send(p);
    editor->View().ExtendSelection(nullptr, 0, 2, -1);
    Send({9}); // a block would be indented
    for (int32_t tag : {kXiTagCut, kXiTagPaste, kXiTagUndo, kXiTagRedo})
        editor->OnMenuCommand(tag);
    // Seven keys, the tab over a selection and four menu commands make 12 refusals, with one beep
    // for each. The selection must survive them, as the copy below still gets "ab".
    EXPECT_EQ(plat::test::BeepCount() - beeps, 12);
    EXPECT_EQ(Text(), "abc\ndef");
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
    editor->RebuildLineStarts();
    // Offset 2 is before the line feed of "ab\n", so typing "cd" and enter makes "abcd\n\n".
    // Ctrl+S writes to the path that the load left.
    editor->SetCaret(2);
    for (char k : std::string("cd"))
        Send({k});
    Send({13});
    Send({19, false, true}); // Ctrl+S as the native layer delivers it
    std::stringstream saved;
    saved << std::ifstream(path).rdbuf();
    EXPECT_EQ(saved.str(), "abcd\n\n");
    // The letter goes onto the new empty line and makes the text differ from the first save, so
    // the second key is seen to write again.
    Send({'e'});
    Send({'s', false, true}); // the letter with the control flag saves too
    std::stringstream again;
    again << std::ifstream(path).rdbuf();
    EXPECT_EQ(again.str(), "abcd\ne\n");
    std::filesystem::remove_all(dir);
}

// ---- mouse ----

TEST_F(TextEditingTest, PressesAndDragsPlaceTheCaretAndSelect) {
    struct Move {
        int32_t column, line;
        bool control;
    };
    // Button 0 is the left one, 1 the right and 2 the middle. A shift press keeps the caret at 10
    // and puts the other end at 12 + 13 = 25. A control press marks the word around the pointer
    // and leaves the caret at 5; a control drag then takes the caret to the far edge of the word
    // it reaches.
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
        // Letting go away from the last pointer position must neither move the caret nor change
        // the selection, and it has to end the drag for the middle button too.
        XiMouseEvent release(Cell(0, 0), false, false, c.button, 0);
        EXPECT_TRUE(editor->OnMouseUp(release));
        EXPECT_FALSE(editor->IsDragging());
        EXPECT_EQ(Caret(), c.caret);
        EXPECT_EQ(Selection(), c.selection);
    }
}

// The return value says only whether the press was used up, not whether the editor reacted: the
// press inside keeps 4-7, the one outside clears it and moves the caret, and both return false.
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

// The limits lie between 8 and 9 and between 23 and 24 pixels. Six moves scroll 2, 3 or 6 lines,
// so a third, half or all of them move the pane.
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
        // Cell() reads the view's rectangle, so the new margin has to be in it before the press is
        // aimed.
        XiRect pane;
        editor->GetTextRect(pane);
        editor->SetTextRect(pane);
        editor->SetFirstVisibleLine(50);
        editor->RebuildLineStarts();
        XiMouseEvent press(Cell(1, 2), false, false, 0, 0);
        ASSERT_TRUE(editor->OnMouseDown(press));
        // The cell gives only the horizontal place; the height is then set to the row's distance
        // above the text rectangle.
        XiPoint above = Cell(1, 0);
        above.vertical = pane.top - c.beyond;
        for (int i = 0; i < 6; ++i) {
            XiMouseEvent move(above, false, false, 0, 0);
            EXPECT_TRUE(editor->OnMouseMove(move));
        }
        EXPECT_EQ(editor->GetFirstVisibleLine(), 50 - c.lines);
        XiMouseEvent release(above, false, false, 0, 0);
        // The first release ends the drag and is taken. A second one finds no drag and returns
        // false, so the editor does not claim releases that are not its own.
        EXPECT_TRUE(editor->OnMouseUp(release));
        EXPECT_FALSE(editor->OnMouseUp(release)) << "no drag left to end";
    }
}

// The wheel moves one line whatever the size of its step, since -360 does the same as -120. Of the
// bar's actions 1 is a line up, 3 a page up and 4 a page down by 20 lines, and 5 and 6 jump to the
// given position. An unknown number is still accepted but moves nothing.
TEST_F(TextEditingTest, TheWheelAndTheScrollBarsMoveThePane) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line\n";
    struct Case {
        const char* name;
        int16_t delta;  // wheel, when action is 0
        int32_t action; // scroll bar
        int32_t first;  // the first visible line after it, from 50
    } cases[] = {
        {"wheel +120: a line up", 120, 0, 49},
        {"wheel -120: a line down", -120, 0, 51},
        {"wheel -360: still one line", -360, 0, 51},
        {"bar action 1: line up", 0, 1, 49},
        {"bar action 4: page down", 0, 4, 70},
        {"bar action 3: page up", 0, 3, 30},
        {"bar action 5 to 40", 0, 5, 40},
        {"bar action 6 to 40", 0, 6, 40},
        {"an unknown action", 0, 9, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeEditing(text, false);
        editor->SetFirstVisibleLine(50);
        editor->RebuildLineStarts();
        if (c.action == 0) {
            XiMouseEvent wheel(Cell(1, 1), false, false, 2, c.delta);
            EXPECT_TRUE(editor->OnMouseWheel(wheel));
        } else {
            // The position 40 goes with each action but counts for 5 and 6 alone; the line and
            // page rows show that it is ignored there.
            EXPECT_TRUE(editor->OnScrollBar(XiScrollBarEvent{editor->GetId(), c.action, 40}));
        }
        EXPECT_EQ(editor->GetFirstVisibleLine(), c.first);
    }
}

TEST_F(TextEditingTest, TheClipboardHoldsLineFeedsOnlyAndAPasteIsOneUndoStep) {
    MakeEditing("ab\ncd\nef", false);
    editor->SetCaret(4);
    // The range runs from the b of the first line to the c of the second, so the copied text has a
    // line feed inside it.
    editor->View().ExtendSelection(nullptr, 1, 4, -1);
    editor->OnMenuCommand(kXiTagCopy);
    EXPECT_EQ(Clipboard(), "b\nc");
    editor->OnMenuCommand(kXiTagCut);
    EXPECT_EQ(Text(), "ad\nef");
    editor->OnMenuCommand(kXiTagUndo);
    EXPECT_EQ(Text(), "ab\ncd\nef");

    // The clipboard gets six bytes with two kinds of line ends. Five characters arrive, and as
    // they replace "cd\n" from 3, the caret ends at 8.
    ASSERT_TRUE(XinClipboardPut(0, 6, "a\r\nb\rc"));
    editor->SetCaret(6);
    editor->View().ExtendSelection(nullptr, 3, 6, -1); // "cd\n"
    const int32_t steps = UndoPos();
    editor->OnMenuCommand(kXiTagPaste);
    EXPECT_EQ(Text(), "ab\na\nb\ncef");
    EXPECT_EQ(Caret(), 8);
    // Removing the selection and inserting the clipboard must count as one step, so that a single
    // undo brings "cd\n" back.
    EXPECT_EQ(UndoPos() - steps, 1);
    editor->OnMenuCommand(kXiTagUndo);
    EXPECT_EQ(Text(), "ab\ncd\nef");
    editor->OnMenuCommand(kXiTagRedo);
    EXPECT_EQ(Text(), "ab\na\nb\ncef");

    // The clear command is sent to the editor too, but it must leave the text as it is.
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
    // The four lines hold two, two, one and one "ab". Without them " x \ny \n\nzz " is left, 11 of
    // the 23 characters.
    const std::string original = "ab x ab\nyab ab\nab\nzz ab";
    std::string replaced = original;
    for (size_t at; (at = replaced.find("ab")) != std::string::npos;)
        replaced.erase(at, 2);
    MakeEditing("", false);
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The seed is set before the new buffer is filled, so that the pieces of this round are
        // built under it.
        XiEditSeedRandomLevel(seed);
        editor->NewBuffer();
        editor->AppendText(XiString(original.c_str()));
        editor->RebuildLineStarts();
        std::vector<std::string> states{original}; // the text after each undo step
        size_t at = 0;
        // The text could read correctly over a damaged index, so the index is checked as well and
        // must report the same length. The line table comes last, after a rebuild, because typing
        // and undoing change the lines.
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
        // An edit after an undo ends the chance to redo, so the states behind at are cut off
        // before the new one is added.
        const auto step = [&](std::string text) {
            states.resize(at + 1);
            states.push_back(std::move(text));
            ++at;
        };
        // An undo or redo with nothing left must keep the text, so at stops at the first state
        // here and at the last one in redo.
        const auto undo = [&] {
            editor->OnMenuCommand(kXiTagUndo);
            at -= at > 0 ? 1 : 0;
        };
        const auto redo = [&] {
            editor->OnMenuCommand(kXiTagRedo);
            at += at + 1 < states.size() ? 1 : 0;
        };
        // There are 23 offsets and 200 seeds, so the replacement is started from each offset, also
        // from inside a match.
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
            // The 99 stands for the end of the text, as it is cut to the present length.
            place = std::min(place, static_cast<int32_t>(states[at].size()));
            editor->SetCaret(place);
            for (char key : {'q', 'r'}) {
                Send({key});
                // The expected text is the state before the key with one letter put in, and place
                // moves on with the caret for the second letter.
                step(std::string(states[at]).insert(static_cast<size_t>(place), 1, key));
                check("typing");
                ++place;
            }
        }
        // Counting from 11, at runs 10, 9, 10, 9, 8, 9 and so on down to 6. The paste below
        // therefore comes with five states still ahead of it, which it has to drop.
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
        // The caret has already passed the new s, so the letter went in one place before it. This
        // holds wherever the undone paste left the caret.
        step(std::string(states[at]).insert(static_cast<size_t>(Caret() - 1), 1, 's'));
        check("typing after the paste");
    }
}

// The buffer's view closes the editor's window when asked (a resource
// taken out of the project asks it); an editor in no window ignores it.
TEST_F(TextEditingTest, TheBufferViewClosesTheEditorsWindow) {
    MakeEditing("ab", false);
    Send({'x'});
    // The interface gets its window here so that there is something to close. The typed x has
    // changed the buffer, so the prompt is cleared first and the close goes through without a
    // question.
    itf->SetWindow(window.Get());
    editor->GetBuffer()->ClearPromptOnClose();
    editor->GetBuffer()->GetEditor()->CloseWindow();
    EXPECT_TRUE(window->IsClosed());
    // The link to the window is taken away again before the fixture cleans up.
    itf->SetWindow(nullptr);

    // This editor was not created in an interface, so the same call finds no window, and it must
    // leave the buffer's view in place.
    auto alone = XiMake<XiTextEditorImp>(7, XiRect{});
    alone->GetBuffer()->GetEditor()->CloseWindow();
    EXPECT_TRUE(alone->GetBuffer()->GetEditor().IsSet());
}

// A CR in front of a CR LF is a line end of its own, which is why "\r\r\n" gives two line feeds
// and not one or three.
TEST_F(TextEditingTest, LineBreaksOfPastedTextAreNormalised) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"a\r\nb\rc", "a\nb\nc"}, {"\r\r\n", "\n\n"}, {"\r", "\n"}, {"x", "x"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // The function writes into the characters it is given, so the row's literal is copied
        // first. A pair becomes one character, so the result fits into the same space.
        std::string buffer = c.in;
        // The value returned is the length of the shortened text; buffer.size() still has the old
        // one.
        EXPECT_EQ(XiTextEditorImp::NormaliseLineBreaks(buffer.data()), static_cast<int32_t>(strlen(c.out)));
        EXPECT_STREQ(buffer.c_str(), c.out);
    }
}

TEST_F(TextEditingTest, WindowEventsFollowTheSizeFocusAndLineCount) {
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "x\n";
    MakeEditing(text, false);
    // A line height set by hand makes the expected height independent of the font: 182 is 14 times
    // 13, more than the text's own lines take. The measured height is put back before the size
    // events.
    editor->View().line_height = 13;
    editor->RecountLines();
    EXPECT_EQ(editor->TotalHeight(), 182);
    EXPECT_EQ(editor->WidthLimit(), 1024);
    editor->View().line_height = h;

    XiRect before;
    editor->GetRect(before);
    XiSizeEvent minimised{300, 200, true, false};
    // The editor follows the window's width but not its height. While the window is minimised its
    // size must not be taken over, so the right edge changes to 300 only with the second event.
    editor->SetFollowWindow(false, true);
    editor->OnSize(minimised);
    XiRect r;
    editor->GetRect(r);
    EXPECT_EQ(r.right, before.right);
    XiSizeEvent sized{300, 200, false, false};
    editor->OnSize(sized);
    editor->GetRect(r);
    EXPECT_EQ(r.right, 300);

    editor->OnWindowFocus(true);
    EXPECT_TRUE(editor->View().caret_enabled);
    editor->OnWindowFocus(false);
    EXPECT_FALSE(editor->View().caret_enabled);
}

// ---- the editor of a window definition ----

class ResTextEditorTest : public TextEditingTest {
protected:
    // Lists the properties a definition text may hold here, with their numbers and kinds. Junk is
    // part of the schema, so the reader knows the name, and the error expected for it has to come
    // from the editor.
    static XiHandle<XiResCompositePropertyImp> EditorSchema() {
        auto root = Group("Root", 1);
        Add(root, Simple("Id", 1050, kXiKindInteger));
        Add(root, Simple("Top", 1513, kXiKindInteger));
        Add(root, Simple("BackColor", 1526, kXiKindLong));
        Add(root, Simple("Columns", 1555, kXiKindInteger));
        Add(root, Simple("Lines", 1556, kXiKindInteger));
        auto font = Group("EditorFont", 1557);
        Add(font, Simple("Size", 1518, kXiKindInteger));
        Add(root, font);
        Add(root, Simple("FrameColor", 1685, kXiKindLong));
        Add(root, Simple("MarginTop", 1686, kXiKindInteger));
        Add(root, Simple("MarginLeft", 1687, kXiKindInteger));
        Add(root, Simple("MarginBottom", 1688, kXiKindInteger));
        Add(root, Simple("MarginRight", 1689, kXiKindInteger));
        Add(root, Simple("FollowHeight", 1690, kXiKindBoolean));
        Add(root, Simple("FollowWidth", 1691, kXiKindBoolean));
        Add(root, Simple("Junk", 1999, kXiKindInteger));
        return root;
    }
    XiHandle<XiResTextEditorImp> FromDefinition(const std::string& text) {
        // Each definition gets a new error group, so the counts of a table's rows do not add up.
        errors = XiMake<XiErrorGroupImp>(0);
        XiResource node = Reader(text, EditorSchema());
        return XiMake<XiResTextEditorImp>(*node);
    }
};

// The defaults are 80 columns, 20 lines and margins of 4, 4, 0 and 0. A negative margin is
// reported and its default kept, while the margin beside it still applies. A property given twice
// takes the last value, and one the editor does not know is an error that leaves the others valid,
// so Id is still 7.
TEST_F(ResTextEditorTest, DefinitionPropertiesSetTheEditorAndBadOnesAreReported) {
    struct Case {
        const char* text;
        int32_t columns, lines;
        int32_t margins[4]; // top, left, bottom, right
        bool followHeight, followWidth;
        int32_t id;
        size_t errors;
    } cases[] = {
        {"", 80, 20, {4, 4, 0, 0}, false, false, 0, 0},
        {"MarginTop(10) MarginBottom(-1)", 80, 20, {10, 4, 0, 0}, false, false, 0, 1},
        {"MarginLeft(7) MarginRight(3)", 80, 20, {4, 7, 0, 3}, false, false, 0, 0},
        {"FollowHeight(True) FollowWidth(False)", 80, 20, {4, 4, 0, 0}, true, false, 0, 0},
        {"Columns(40) Columns(60) Lines(5)", 60, 5, {4, 4, 0, 0}, false, false, 0, 0},
        {"Id(7) Junk(3)", 80, 20, {4, 4, 0, 0}, false, false, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto made = FromDefinition(c.text);
        ASSERT_TRUE(made.IsSet());
        const XiTextViewState& v = made->View();
        EXPECT_EQ(made->PreferredColumns(), c.columns);
        EXPECT_EQ(made->PreferredLines(), c.lines);
        // Compared as vectors, so that a failure prints the four margins together.
        EXPECT_EQ((std::vector<int32_t>{v.margin_top, v.margin_left, v.margin_bottom, v.margin_right}),
                  (std::vector<int32_t>(c.margins, c.margins + 4)));
        EXPECT_EQ(made->FollowHeight(), c.followHeight);
        EXPECT_EQ(made->FollowWidth(), c.followWidth);
        EXPECT_EQ(made->GetId(), c.id);
        EXPECT_EQ(static_cast<size_t>(errors->GetErrorCount()), c.errors);
    }
    auto margin = FromDefinition("MarginBottom(-1)");
    XiString expected;
    // The message is looked up by its number and searched for in the error, so the check does not
    // depend on the wording.
    LookupString(expected, 729);
    ASSERT_EQ(errors->GetErrorCount(), 1);
    EXPECT_NE(std::string(errors->GetErrorAt(0)->GetMessage().c_str()).find(expected.c_str()),
              std::string::npos);
}

// Colours are written in decimal in a definition: 16776960 is 0xFFFF00 and 16711680 is 0xFF0000.
// The editor has no text here, so the pane shows its ground alone.
TEST_F(ResTextEditorTest, TheBackgroundFillsTheTextAreaAndTheFrameTakesItsColour) {
    auto made = FromDefinition("BackColor(16776960) FrameColor(16711680)"); // yellow, red
    XiRect rect;
    rect.Set(0, 0, 200, 300);
    made->SetPixelRect(rect);
    editor.Reset();
    CreateWith({made});
    made->OnPaint(XiRect{});
    XinWindow* win = itf->GetWindowHandle();
    XiRect inside;
    // Four pixels in the middle of the control stand for the ground, and two in its leftmost
    // column for the frame, which is why the second rectangle is one pixel wide.
    inside.Set(100, 100, 102, 102);
    XiRect frame;
    frame.Set(100, 0, 102, 1);
    for (uint32_t px : xi_list_test::WindowPixels(win, inside))
        EXPECT_EQ(px, 0xFFFF00u);
    for (uint32_t px : xi_list_test::WindowPixels(win, frame))
        EXPECT_EQ(px, 0xFF0000u);
}

// Replaces the two calls that closing may lead to with counters. The file on disk is not written,
// and a row can choose whether the save succeeds.
class RecordingEditor : public XiResTextEditorImp {
public:
    bool SaveToFile() override {
        ++saves;
        return saveWorks;
    }
    void DiscardChanges() override { ++discards; }
    bool saveWorks = true;
    int saves = 0, discards = 0;
};

TEST_F(ResTextEditorTest, ClosingOverAChangedFileAsksToSave) {
    // The folder name contains %d, so a path that passed through a printf-style format would come
    // out changed; the titles below are searched for the path as written.
    const std::string dir = testing::TempDir() + "/qn_edit_close%d";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/a.txt";
    { std::ofstream(path) << "ab\n"; }
    // The rows expect a question for a changed text that has a path, and none if one of the two is
    // missing. Answer 1 saves, 2 discards and 3 cancels. A save that fails leads to a second
    // dialog and keeps the editor open, even though the user wanted to close it.
    struct Case {
        const char* name;
        bool load, change;
        const char* answer; // the button's number
        bool saveWorks;
        bool closes;
        int questions, saves, discards;
    } cases[] = {
        {"unchanged file", true, false, "1", true, true, 0, 0, 0},
        {"no file path", false, true, "1", true, true, 0, 0, 0},
        {"save and close", true, true, "1", true, true, 1, 1, 0},
        {"a failing save warns and stays", true, true, "1", false, false, 2, 1, 0},
        {"discard and close", true, true, "2", true, true, 1, 0, 1},
        {"cancel stays", true, true, "3", true, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ed = XiMake<RecordingEditor>();
        ed->saveWorks = c.saveWorks;
        if (c.load) {
            ASSERT_TRUE(ed->LoadFromFile(path.c_str()));
        }
        if (c.change) {
            XiKeyEvent key;
            key.key = 'x';
            ed->OnChar(XiHandle<XiControlImp>(ed.Get()), key);
        }
        std::vector<plat::TestQuestion> asked;
        XinDialogsInstall();
        // The answerer holds references to asked and to the row, so it is removed right after
        // CanClose(), before they go out of scope.
        plat::SetTestAnswerer([&](const plat::TestQuestion& q) {
            asked.push_back(q);
            return std::string(c.answer);
        });
        EXPECT_EQ(ed->CanClose(), c.closes);
        plat::SetTestAnswerer(nullptr);
        EXPECT_EQ(static_cast<int>(asked.size()), c.questions);
        EXPECT_EQ(ed->saves, c.saves);
        EXPECT_EQ(ed->discards, c.discards);
        // This covers the warning after a failed save as well as the question itself.
        for (const plat::TestQuestion& q : asked)
            EXPECT_NE(q.title.find(path), std::string::npos) << "the path as it is: " << q.title;
        // The labels are compared in order, because their order gives the numbers in answer their
        // meaning.
        if (!asked.empty()) {
            XiString save, discard, cancel;
            LookupString(save, 777);
            LookupString(discard, 756);
            LookupString(cancel, 749);
            EXPECT_EQ(asked[0].items,
                      (std::vector<std::string>{save.c_str(), discard.c_str(), cancel.c_str()}));
        }
    }
    std::filesystem::remove_all(dir);
}

// The registries are shared beyond this test, so they are emptied before it, to see what this
// registration adds, and after it, to leave nothing behind.
TEST_F(ResTextEditorTest, RegisteredUnderItsTypeCode) {
    ClearResMakeInfoRegistries();
    RegisterResTextEditor();
    errors = XiMake<XiErrorGroupImp>(0);
    XiResource node = Reader("Id(5)", EditorSchema());
    XiHandle<XiImp> made;
    XiResObjectRegistry().Create(made, kXiTypeTextEditor, *node, XiHandleBase(),
                                 XiHandle<XiResInterfaceImp>());
    ASSERT_TRUE(made.IsSet());
    EXPECT_TRUE(made->IsKindOf(XiResTextEditorImp::StaticTypeId()));
    EXPECT_EQ(static_cast<XiResTextEditorImp&>(*made).GetId(), 5);
    ClearResMakeInfoRegistries();
}

// Runs once with an editor created visible and once with one created hidden. In both rounds the
// bars exist, have ids and stand in the same places; only whether they can be seen differs.
TEST_F(TextEditingTest, TheNativeScrollBarsStandAtTheControlsEdgesAndFollowItsVisibility) {
    auto Visible = [](XinWindow* bar) { return bar->native && bar->native->IsWindowVisible(); };
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        // The second round replaces editor, window and interface the way Make() does, because the
        // bars are native windows made along with the control.
        if (editor.IsSet()) {
            editor.Reset();
            if (itf->GetCObject())
                made.push_back(itf->GetCObject());
            window.Reset();
            itf = XiMake<XiInterfaceImp>(ItfDef());
        }
        editor = XiMake<XiTextEditorImp>(100, XiRect{});
        XiRect rect;
        rect.Set(10, 20, 210, 420);
        editor->SetPixelRect(rect);
        // Set before the window is made, so that creating the bars already has to respect it.
        editor->SetShown(shown);
        CreateWith({editor});
        using Bar = XiTextEditorImp::Bar;
        // The control goes from 10, 20 to 210, 420. Inside a border of one pixel the bars are 16
        // thick: the vertical one starts at 419 - 16 = 403 and the horizontal one at 209 - 16 =
        // 193. Both stop short of the corner where they would overlap.
        EXPECT_EQ(editor->BarRect(Bar::kVertical), (XiRect{11, 403, 193, 419}));
        EXPECT_EQ(editor->BarRect(Bar::kHorizontal), (XiRect{193, 21, 209, 403}));
        std::vector<int32_t> ids;
        // The bar of the second pane is made and numbered as well, although the pane is not split
        // and the bar stays hidden.
        for (Bar bar : {Bar::kVertical, Bar::kSecondPane, Bar::kHorizontal}) {
            ASSERT_NE(editor->NativeBar(bar), nullptr);
            EXPECT_GT(editor->BarId(bar), 0);
            ids.push_back(editor->BarId(bar));
        }
        EXPECT_NE(ids[0], ids[1]);
        EXPECT_NE(ids[1], ids[2]);
        // The horizontal bar takes its height at the bottom from the start;
        // a control wide enough for every column gives it back.
        XiRect pane;
        editor->GetTextRect(pane);
        EXPECT_EQ(pane.bottom, 210 - 16 - 1 - editor->View().margin_bottom);
        EXPECT_TRUE(editor->HasHorizontalBar());
        EXPECT_EQ(Visible(editor->NativeBar(Bar::kHorizontal)), shown);
        editor->RebuildLineStarts(); // measures the font
        ASSERT_GT(editor->View().char_width, 0);
        // This is wider than the 1024 columns, so the horizontal bar disappears and the pane gets
        // its 16 pixels back at the bottom.
        editor->SetRight(20 + 1100 * editor->View().char_width);
        editor->GetTextRect(pane);
        EXPECT_EQ(pane.bottom, 210 - 1 - editor->View().margin_bottom);
        EXPECT_FALSE(editor->HasHorizontalBar());
        EXPECT_FALSE(Visible(editor->NativeBar(Bar::kHorizontal)));
        editor->SetRight(420);
        EXPECT_EQ(Visible(editor->NativeBar(Bar::kVertical)), shown);
        EXPECT_FALSE(Visible(editor->NativeBar(Bar::kSecondPane))) << "never split";
        // Showing the control brings out the vertical bar in the hidden round too, but it must not
        // bring out the bar of the second pane.
        editor->ApplyVisibility(true);
        EXPECT_TRUE(Visible(editor->NativeBar(Bar::kVertical)));
        EXPECT_FALSE(Visible(editor->NativeBar(Bar::kSecondPane)));
        // A notification of the vertical bar, found by its id, scrolls the pane.
        XiHandle<XiControlImp> found;
        itf->FindById(found, ids[0]);
        EXPECT_EQ(found.Get(), editor.Get());
        XiNotifyEvent thumb;
        thumb.control_id = static_cast<uint16_t>(ids[0]);
        thumb.code = kXiNotifyVScroll;
        thumb.action = 5;
        thumb.thumb = 3;
        editor->AppendText(XiString(std::string(50, '\n').c_str()));
        EXPECT_TRUE(editor->OnTabChange(thumb));
        EXPECT_EQ(editor->GetFirstVisibleLine(), 3);
        // Ids already given stay.
        XiIdListImp more(500);
        editor->AssignIds(more);
        EXPECT_EQ(editor->BarId(Bar::kVertical), ids[0]);
    }
}

// Text saved through the outer link must end up in real/target.txt, while both links stay links. A
// save that simply put a new file at the given path would replace the link and leave the target
// old.
TEST_F(TextEditorTest, ASaveThroughASymbolicLinkWritesItsTargetAndKeepsTheLink) {
    Make("");
    const std::filesystem::path sub = dir / "real";
    std::filesystem::create_directories(sub);
    std::ofstream(sub / "target.txt", std::ios::binary) << "old\n";
    // A chain of two links, the second relative to its own folder.
    std::filesystem::create_symlink("real/target.txt", dir / "hop.txt");
    std::filesystem::create_symlink(dir / "hop.txt", dir / "link.txt");
    ASSERT_TRUE(editor->LoadFromFile((dir / "link.txt").c_str()));
    editor->AppendText(XiString("new\n"));
    ASSERT_TRUE(editor->SaveToFile());
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "hop.txt"));
    std::stringstream back;
    back << std::ifstream(sub / "target.txt", std::ios::binary).rdbuf();
    EXPECT_EQ(back.str(), "old\nnew\n");
    // No temporary file is left beside the link or the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sub), {}), 1);

    // A link that ends in a loop cannot be saved.
    std::filesystem::create_symlink(dir / "loop_b", dir / "loop_a");
    // Each of the two links points to the other, so there is no file at the end of them, and the
    // save has to return false instead of following them forever.
    std::filesystem::create_symlink(dir / "loop_a", dir / "loop_b");
    editor->SetFilePath(XiString((dir / "loop_a").c_str()));
    EXPECT_FALSE(editor->SaveToFile());

    // A file the user may not write stays as it was, although its folder
    // would let a new file replace it.
    const std::filesystem::path locked = dir / "readonly.txt";
    std::ofstream(locked, std::ios::binary) << "kept\n";
    // The owner may read the file but not write it, while the folder stays writable. Root is not
    // bound by this, so the expectations are skipped for it.
    chmod(locked.c_str(), 0400);
    // Changing the path redirects the next save. The editor still holds other text, so a file that
    // was overwritten would no longer read "kept".
    editor->SetFilePath(XiString(locked.c_str()));
    if (geteuid() != 0) {
        EXPECT_FALSE(editor->SaveToFile());
        std::stringstream kept;
        kept << std::ifstream(locked, std::ios::binary).rdbuf();
        EXPECT_EQ(kept.str(), "kept\n");
    }
    chmod(locked.c_str(), 0600);
}

TEST_F(TextEditorTest, TheLayoutAsksForTheColumnsAndLinesAndTheRectangleKeepsItsOffset) {
    Make("");
    // MeasureLayout() takes a window object, so one is made over the interface's window handle.
    auto win = XiMake<XiWindowImp>(itf->GetWindowHandle());
    struct Case {
        const char* name;
        int32_t columns, lines;
    } cases[] = {{"the defaults", 80, 20}, {"a small editor", 31, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->SetPreferredColumns(c.columns);
        editor->SetPreferredLines(c.lines);
        editor->MeasureLayout(win);
        const XiLayoutSizes& sizes = editor->GetLayoutSizes();
        EXPECT_EQ(sizes.preferred_width, c.columns * w);
        EXPECT_EQ(sizes.preferred_height, c.lines * h);
        // The half is taken after multiplying: 31 columns must give 31 * w / 2, which 15 * w would
        // miss. The odd numbers of the second row tell the two apart. The maximum sizes are 0 in
        // both rows.
        EXPECT_EQ(sizes.minimum_width, c.columns * w / 2);
        EXPECT_EQ(sizes.minimum_height, c.lines * h / 2);
        EXPECT_EQ(sizes.maximum_width, 0);
        EXPECT_EQ(sizes.maximum_height, 0);
    }
    // The order is top, left, bottom, right, so 300 is the bottom and 400 the right edge checked
    // below.
    XiRect slot;
    slot.Set(5, 6, 300, 400);
    editor->ArrangeLayout(slot, true);
    EXPECT_EQ(editor->GetLayoutRect().bottom, 300);
    EXPECT_EQ(editor->GetLayoutRect().right, 400);
    EXPECT_EQ(editor->GetFocusKind(), kXiFocusSelf);

    // The container moved the object by 3 down and 7 right, and told the
    // interface so with the XI event of a moved object: a rectangle set
    // afterwards lands moved by as much, and stays at least 40 by 100.
    XiRect own;
    editor->GetRect(own);
    // The event names the object and carries its new rectangle, the old one shifted with its size
    // unchanged. The interface has its window set only around the handler call.
    XiEvent moved{};
    moved.type = kXiEventMoved;
    moved.obj = XiObjWord(editor->GetCObject());
    moved.v.moved.rect = own;
    moved.v.moved.rect.top += 3, moved.v.moved.rect.bottom += 3;
    moved.v.moved.rect.left += 7, moved.v.moved.rect.right += 7;
    itf->SetWindow(window.Get());
    XiInterfaceEventHandler(itf->GetCObject(), &moved);
    itf->SetWindow(nullptr);
    struct Placement {
        const char* name;
        int32_t top, left, bottom, right;
        // The least size counts from the moved corner: the second row starts at 13 and 27, so its
        // edges must be 53 and 127, although the rectangle asked for was 5 by 30.
        int32_t wantBottom, wantRight;
    } placements[] = {
        {"a roomy rectangle", 10, 20, 210, 420, 213, 427},
        {"too small", 10, 20, 15, 50, 13 + 40, 27 + 100},
    };
    for (const Placement& c : placements) {
        SCOPED_TRACE(c.name);
        XiRect r;
        r.Set(c.top, c.left, c.bottom, c.right);
        editor->SetRect(r, false);
        XiRect got;
        editor->GetRect(got);
        EXPECT_EQ(got.top, c.top + 3);
        EXPECT_EQ(got.left, c.left + 7);
        EXPECT_EQ(got.bottom, c.wantBottom);
        EXPECT_EQ(got.right, c.wantRight);
    }
}

// The word is picked by other rules than those of GetWordAt(): an underscore is a word by itself
// here, though IsWordChar() accepts it. Blanks behind the caret are skipped within the line, so
// "foo| \tbar" picks "bar". At the end of a line or of the text the word before the caret is
// taken, but blanks up to the line end give nothing.
TEST_F(TextEditorTest, TheWordAtTheCaretIsPickedAndOptionallySelected) {
    struct Case {
        const char* name;
        const char* text; // '|' marks the caret
        const char* word;
        const char* selection; // after a pick with select
    } cases[] = {
        {"inside a word", "fo|o bar", "foo", "0-3"},
        {"at the start of a word", "|foo bar", "foo", "0-3"},
        {"blanks before the next word", "foo| \tbar", "bar", "5-8"},
        {"the end of a line", "foo|\nbar", "foo", "0-3"},
        {"the end of the text", "x foo|", "foo", "2-5"},
        {"punctuation alone", "a |, b", ",", "2-3"},
        {"an underscore ends a run", "ab_c|d", "cd", "3-5"},
        {"an underscore at the caret stands alone", "ab|_c", "_", "2-3"},
        {"only blanks to the line end", "ab  |  \ncd", "", "-1--1"},
        {"an empty text", "|", "", "-1--1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // The mark is cut out and its place becomes the caret, so the offsets in selection count
        // without it.
        const size_t at = text.find('|');
        text.erase(at, 1);
        Make(text);
        editor->SetCaret(static_cast<int32_t>(at));
        EXPECT_EQ(std::string(editor->PickWordAtCaret(false).c_str()), c.word);
        EXPECT_EQ(Caret(), static_cast<int32_t>(at)); // without select nothing moves
        EXPECT_EQ(Selection(), "-1--1");
        // With select the word is marked and the caret goes to its end. If no word was found,
        // neither the caret nor the selection may change.
        EXPECT_EQ(std::string(editor->PickWordAtCaret(true).c_str()), c.word);
        EXPECT_EQ(Selection(), c.selection);
        if (*c.word)
            EXPECT_EQ(Caret(), editor->View().sel_end);
        else
            EXPECT_EQ(Caret(), static_cast<int32_t>(at));
    }
}

// The test follows one node from a loaded file to the pane: the buffer knows the node's offset,
// and the editor has to move its caret there and scroll if needed.
TEST_F(ResTextEditorTest, ShowDefinitionPutsTheCaretAtTheNodesTextAndScrollsItIntoThePane) {
    Make("", 5);
    // A small schema with a window that may occur more than once; without the repeatable flag the
    // ten windows of the text would not fit it.
    auto root = Group("Root", -1);
    auto windowDef = Group("Window", 100);
    windowDef->SetRepeatable(true);
    Add(windowDef, Simple("Width", 102, kXiKindInteger));
    Add(root, windowDef);
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "Window {\n  Width( " + std::to_string(i) + " )\n}\n";
    const std::filesystem::path file = dir / "a.qnp";
    std::ofstream(file, std::ios::binary) << text;
    auto files = XiMake<XiResFileListImp>(nullptr);
    auto info = XiMake<XiResResourceInfoImp>(XiString("Res"), XiResProperty(root), XiString(file.c_str()),
                                             files.Get());
    // Loading gives both halves of the test: the nodes, and the edit buffer of the file in which
    // they have their places.
    info->Load(files.Get(), false);
    XiHandle<XiResEditBufferImp> buffer = info->GetMainFile()->GetEditBuffer();
    ASSERT_TRUE(buffer.IsSet());
    ASSERT_EQ(info->GetNode()->GetChildCount(), 10);

    // An editor of the resource class in place of the fixture's, as high.
    XiRect rect;
    // The size is taken from the fixture's editor, so the new pane has five lines too.
    editor->GetRect(rect);
    editor.Reset();
    if (itf->GetCObject())
        made.push_back(itf->GetCObject());
    window.Reset();
    itf = XiMake<XiInterfaceImp>(ItfDef());
    auto shown = XiMake<XiResTextEditorImp>();
    shown->SetId(101);
    shown->SetPixelRect(rect);
    CreateWith({shown});
    XiFontHandle mono;
    shown->SetFont(XiFontGet(mono, 0, 10, false, false, false));
    // The editor gets the file's own buffer, because the offsets of the nodes refer to it.
    shown->SetBuffer(XiHandle<XiEditBufferImp>(buffer.Get()));
    shown->RebuildLineStarts();

    // The eighth window starts on line 21, far below a pane of 5 lines.
    const XiResNodeImp* eighth = info->GetNode()->ChildAt(7);
    const int32_t offset = buffer->OffsetOfNode(eighth);
    ASSERT_GE(offset, 0);
    // The offset may lie anywhere from the closing brace of the window before to the start of this
    // one. Searching from start - 3 finds that brace and its line feed at start - 2.
    const int32_t start = static_cast<int32_t>(text.find("Window {\n  Width( 7"));
    EXPECT_GE(offset, static_cast<int32_t>(text.find("}\n", start - 3)));
    EXPECT_LE(offset, start);
    shown->ShowDefinition(eighth);
    EXPECT_EQ(shown->View().caret_offset, offset);
    EXPECT_GT(shown->GetFirstVisibleLine(), 0);
    // caret_line counts from the top of the pane, so 0 to 4 means that the caret can be seen.
    EXPECT_GE(shown->View().caret_line, 0);
    EXPECT_LT(shown->View().caret_line, 5);

    // A node inside the pane moves the caret and leaves the pane where it is.
    const int32_t first = shown->GetFirstVisibleLine();
    const XiResNodeImp* same = info->GetNode()->ChildAt(7);
    // Moving the caret to 0 scrolls to the top, so the pane is put back to its former line before
    // the node is shown again.
    shown->SetCaret(0);
    shown->SetFirstVisibleLine(first);
    shown->RebuildLineStarts();
    shown->ShowDefinition(same);
    EXPECT_EQ(shown->View().caret_offset, offset);
    EXPECT_EQ(shown->GetFirstVisibleLine(), first);

    // A plain buffer has no definitions to show.
    shown->NewBuffer();
    shown->AppendText(XiString("Window {\n}\n"));
    // The node is still valid, but it belongs to the other buffer, so the caret has to stay at 3.
    shown->SetCaret(3);
    shown->ShowDefinition(eighth);
    EXPECT_EQ(shown->View().caret_offset, 3);
    // The editor lets go of its buffer and is released first, and the resource is detached last,
    // while the file list still exists.
    shown->SetBuffer(XiHandle<XiEditBufferImp>());
    shown.Reset();
    info->Detach(files.Get());
}

} // namespace
} // namespace xi_test
