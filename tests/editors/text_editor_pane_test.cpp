// The pane over the text: its line table, the caret's line and column, line
// jumps, paging and scrolling, the scroll bars and the layout's sizes.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editors/buffer_lines.h"
#include "tests/editors/text_editor_fixture.h"
#include "xi/classes/id_list.h"
#include "xi/classes/interface_events.h"
#include "xi/lib/preferences.h"
#include "xin/window_record.h"

namespace xi_test {
namespace {

TEST_F(TextEditorTest, TheLineTableClosesWithTheEndOfTheTextAndAPointMapsToTheNearestCaretPlace) {
    struct Case {
        const char* name;
        const char* text;
        // The starts of the lines, closed by the end of the text. Both "ab" and "ab\n" give "0 3",
        // but for different reasons: in the first, 3 is one past the end at 2; in the second it is
        // the start of the empty last line. The clicks below the text tell them apart, with 2 and
        // 3.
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
        // Calls the view state directly, not the editor's SetCaret, which would scroll the pane to
        // the caret and leave no caret outside it to check. The first visible line is passed in
        // because the absolute line in the status is worked out from it.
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
    // Lengths run from 0 to 6, so empty lines are among the targets and no line start can be had
    // by multiplying.
    for (int i = 0; i < 60; ++i)
        text += std::string(static_cast<size_t>(i % 7), 'x') + "\n";
    for (int32_t first : {0, 10, 30}) {
        for (int32_t k : {0, 3, 9, 14, 15, 16, 29, 30, 31, 35, 40, 59}) {
            SCOPED_TRACE("first " + std::to_string(first) + ", line " + std::to_string(k));
            // A fresh editor for each pair, since a jump can scroll the pane and the next target
            // would then start from somewhere else.
            Make(text, 5, first);
            editor->GoToLine(k);
            EXPECT_EQ(Caret(), ScanLine(text, k));
        }
    }

    // A pane scrolled below the text holds only the closing entry, one past
    // the end of a text without a final line feed: the walk from the start
    // stops at the end of the text.
    struct Case {
        const char* name;
        const char* text;
        int32_t first, line;
        int32_t caret;
    } below[] = {
        {"an empty text", "", 235, 65, 0},
        {"one line without a feed, its own line", "ab", 10, 0, 0},
        {"one line without a feed, the line after it", "ab", 10, 1, 2},
        {"no final feed, the last line", "ab\ncd", 10, 1, 3},
        {"no final feed, past the last line", "ab\ncd", 10, 3, 5},
        {"final feed, past the last line", "ab\n", 10, 4, 3},
    };
    for (const Case& c : below) {
        SCOPED_TRACE(c.name);
        Make(c.text, 1, c.first);
        editor->GoToLine(c.line);
        EXPECT_EQ(Caret(), c.caret);
    }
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
    // A borrowed pointer to the editor's buffer. The steps change the buffer through it, behind
    // the editor's back, and it is not used again once NewBuffer has been called at the end.
    XiEditBufferImp* buffer = editor->GetBuffer();
    // Gathers everything a step changes into one undo group, so that a single Undo or Redo in a
    // later step takes back or repeats the whole of it.
    auto edit = [&](auto change) {
        buffer->BeginGroup();
        change();
        buffer->EndGroup();
    };
    // The steps run in order on one editor. Each starts from the text and the line positions the
    // one before it left, so moving or removing a step changes what the later ones test.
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
             // Undo returns false when nothing is left to take back, which ends the loop.
             while (buffer->Undo()) {
             }
         }},
        {"redone", 200, [&] { EXPECT_TRUE(buffer->Redo()); }},
        {"more edits above than a change mark remembers", 250,
         [&] {
             edit([&] {
                 // Thirty separate insertions from offset 10 upwards, each right behind the one
                 // before. Every third is a line feed, from i = 0 to 27, so ten lines are added
                 // above the pane.
                 for (int i = 0; i < 30; ++i)
                     buffer->InsertChar(i % 3 ? 'q' : '\n', 10 + i);
             });
         }},
        {"appended at the end", 250, [&] { editor->AppendText(XiString("\nmore\n")); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        // Setting the first line comes before the rebuild, which lays the table out from that line
        // in the changed text.
        editor->SetFirstVisibleLine(step.first);
        editor->RebuildLineStarts();
        const std::string now = Text();
        // Beyond the last line, at 450, the scan finds no line start at all and the table is the
        // closing entry alone.
        EXPECT_EQ(Table(), ScanTable(now, step.first, 10));
        // A paint may pull a pane past the end back to the text's last lines.
        editor->OnPaint(XiRect{});
        // Compared from the line the editor now reports, not from the step's own, because the
        // paint may have moved it.
        EXPECT_EQ(Table(), ScanTable(now, editor->GetFirstVisibleLine(), 10));
    }
    // Carets far above and below the pane.
    const std::string now = Text();
    for (int32_t offset : {0, 5, 1000, ScanLine(now, 249) - 1, static_cast<int32_t>(now.size()) - 3,
                           static_cast<int32_t>(now.size())}) {
        SCOPED_TRACE("caret at " + std::to_string(offset));
        // The pane is put back for every offset, so that each caret is looked up from the same
        // first line, 250.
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
    // The seed is fixed and the generator's sequence is laid down by the standard, so the same
    // numbers are drawn on each run and a failing step can be reached again.
    std::mt19937 random(4242);
    for (int step = 0; step < 600; ++step) {
        const int32_t length = buffer->GetLength();
        // Out of eight, 0 undoes, 1 to 3 scroll, 4 deletes, 5 inserts a single line feed, and 6
        // and 7 insert text that contains an empty line. A delete drawn at the very end of the
        // text has nothing to remove and inserts instead.
        const int kind = static_cast<int>(random() % 8);
        if (kind == 0) {
            (void)buffer->Undo();
        } else if (kind < 4) {
            const int32_t lines = buffer->CountLines();
            // Goes up to two past the line count, so some scrolls leave the pane entirely below
            // the text.
            editor->SetFirstVisibleLine(static_cast<int32_t>(random() % static_cast<uint32_t>(lines + 3)));
        } else {
            const int32_t at = static_cast<int32_t>(random() % static_cast<uint32_t>(length + 1));
            buffer->BeginGroup();
            // Removes 1 to 12 bytes, cut off at the end of the text: at offset 95 of 100 at most 5
            // go.
            if (kind == 4 && at < length)
                buffer->Delete(at, std::min<int32_t>(length - at, 1 + static_cast<int32_t>(random() % 12)),
                               true);
            else
                buffer->InsertText(XiString(kind == 5 ? "\n" : "ab\n\nc"), at, random() % 2 == 0);
            buffer->EndGroup();
        }
        editor->RebuildLineStarts();
        // An assertion that stops the test at the first wrong table. Later steps build on the same
        // state, so their failures would say nothing new.
        ASSERT_EQ(Table(), ScanTable(Text(), editor->GetFirstVisibleLine(), 6)) << "step " << step;
    }
}

// The line feeds of a text of many pieces found piece by piece, against a
// plain scan of every range.
TEST(BufferLines, FeedsOfATextOfManyPiecesAreThoseOfAPlainScan) {
    auto buffer = XiMake<XiEditBufferImp>();
    buffer->Reset();
    std::string text = "ab\ncd\n\nef";
    buffer->AppendText(XiString(text.c_str()));
    // The same changes are made to the buffer and to a plain string, which then serves as the
    // reference for the searches below.
    buffer->BeginGroup();
    // Pieces of one byte, empty ones and line feeds at their edges.
    const struct {
        // Positions apply to the text as it stands when the entry's turn comes. The length in the
        // fourth entry is read once, when the table is built, so "z" goes in at 9, which by then
        // lies between two line feeds.
        int32_t at;
        const char* insert;
    } inserts[] = {{3, "\n"}, {0, "\nx"}, {6, "yy\n\n"}, {static_cast<int32_t>(text.size()), "z"},
                   {4, ""},   {1, "\n"}};
    for (const auto& i : inserts) {
        const int32_t at = std::min(i.at, static_cast<int32_t>(text.size()));
        buffer->InsertText(XiString(i.insert), at, true);
        text.insert(static_cast<size_t>(at), i.insert);
    }
    buffer->Delete(9, 2, true);
    text.erase(9, 2);
    buffer->EndGroup();
    char* range = buffer->GetRange(0, buffer->GetLength());
    // Checked before the searches, since their expected values come from the string and mean
    // nothing if the buffer holds other text. Sixteen bytes are left, with line feeds at 0, 1, 5,
    // 6, 9, 12 and 13.
    ASSERT_EQ(std::string(range), text);
    // GetRange hands over an array that the caller has to free, as the fixture's Text() does too.
    delete[] range;
    const int32_t n = static_cast<int32_t>(text.size());
    for (int32_t from = 0; from <= n; ++from) {
        // Ranges are half open and may be empty: with from equal to to, the count has to be 0 and
        // the last feed -1, even when a line feed stands at that very offset.
        for (int32_t to = from; to <= n; ++to) {
            SCOPED_TRACE("[" + std::to_string(from) + ", " + std::to_string(to) + ")");
            int32_t feeds = 0, last = -1;
            for (int32_t p = from; p < to; ++p)
                if (text[p] == '\n')
                    ++feeds, last = p;
            ASSERT_EQ(xi_buffer_lines::CountFeeds(*buffer, from, to), feeds);
            ASSERT_EQ(xi_buffer_lines::LastFeed(*buffer, from, to), last);
        }
        // Twelve is more than the seven line feeds in the text, so from every start the larger k
        // run out and both searches have to answer -1.
        for (int32_t k = 1; k <= 12; ++k) {
            SCOPED_TRACE("feed " + std::to_string(k) + " from " + std::to_string(from));
            int32_t after = -1, seen = 0;
            for (int32_t p = from; p < n && after == -1; ++p)
                if (text[p] == '\n' && ++seen == k)
                    after = p + 1;
            // Forward, a line feed at the start offset itself counts, and the answer is the place
            // behind the k-th: from 0 the third feed stands at 5, which gives 6.
            ASSERT_EQ(xi_buffer_lines::AfterFeedForward(*buffer, from, k), after);
            int32_t before = -1;
            seen = 0;
            for (int32_t p = from - 1; p >= 0 && before == -1; --p)
                if (text[p] == '\n' && ++seen == k)
                    before = p;
            // Backward, the search begins one before the start offset, and the answer is the line
            // feed's own place: from 16 the second one back stands at 12. Mixing up the two
            // conventions moves a line start by one.
            ASSERT_EQ(xi_buffer_lines::FeedBackward(*buffer, from, k), before);
        }
    }
}

TEST_F(TextEditorTest, PagingMovesTheCaretAPaneOfLinesAndKeepsItsColumn) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += (i == 25 ? std::string("abc") : std::string("0123456789")) + "\n";
    Make(text, 20);
    editor->SetCaret(7); // line 0, column 7
    Key(kXiKeyPageDown);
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
    // The caret comes back to column 7 although it left from column 3 of the short line, because
    // paging uses the preferred column.
    EXPECT_EQ(editor->View().caret_col, 7);
}

TEST_F(TextEditorTest, ScrollingStopsAtTheEndOfTheTextAndPagesHorizontallyBySmallerSteps) {
    Make("1\n2\n3\n4\n5", 20);
    // These codes are not those of OnScrollBar: here 3 pages down, 2 pages up and 1 goes a line
    // down, whereas a scroll bar event pages up with 3 and down with 4. A page of 20 lines stops
    // at 4, the last of the five lines.
    editor->ScrollVertical(3);
    EXPECT_EQ(editor->GetFirstVisibleLine(), 4); // the end is on laid-out line 4
    editor->ScrollVertical(1);
    EXPECT_EQ(editor->GetFirstVisibleLine(), 4); // the end on the first line: no line down
    editor->ScrollVertical(2);
    EXPECT_EQ(editor->GetFirstVisibleLine(), 0);

    XiRect rect;
    editor->GetRect(rect);
    const int32_t bar = static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
    // The left margin and the vertical bar are added to 30 column widths so that about 30 columns
    // remain for text. A page to the right moves by 27 of them, which keeps a few columns in view
    // across the step.
    rect.right = rect.left + editor->View().margin_left + bar + 30 * w;
    editor->SetRect(rect, false);
    editor->ScrollHorizontal(3);
    EXPECT_EQ(editor->GetFirstVisibleColumn(), 27);
    editor->ScrollHorizontal(2);
    EXPECT_EQ(editor->GetFirstVisibleColumn(), 0);
}

TEST_F(TextEditorTest, AShortTextGetsAFullThumbAndANarrowControlAHorizontalBar) {
    Make("1\n2\n3\n4\n5", 20);
    editor->RecountLines();
    // All five lines fit the pane of 20, so the page covers the whole range from 0 to 100 and
    // there is nothing to drag.
    const XiTextScrollValues& v = editor->ScrollBars().VerticalScroll();
    EXPECT_EQ(std::to_string(v.min) + " " + std::to_string(v.max) + " " + std::to_string(v.page),
              "0 100 100");
    EXPECT_EQ(editor->GetFirstVisibleLine(), 0);

    XiRect rect;
    editor->GetRect(rect);
    // 500 pixels cannot hold the 1024 columns the editor provides for, so the bar appears; at 1100
    // column widths they fit and it goes.
    editor->SetRight(rect.left + 500);
    EXPECT_TRUE(editor->ScrollBars().HasHorizontalBar());
    editor->SetRight(rect.left + 1100 * w);
    EXPECT_FALSE(editor->ScrollBars().HasHorizontalBar());
    // Asking for 20 pixels gives 100, and asking for a height of 10 below gives 40: the control
    // keeps its smallest size by moving the edge that was set.
    editor->SetRight(rect.left + 20);
    editor->GetRect(rect);
    EXPECT_EQ(rect.right - rect.left, 100);
    editor->SetBottom(rect.top + 10);
    editor->GetRect(rect);
    EXPECT_EQ(rect.bottom - rect.top, 40);
}

TEST_F(TextEditingTest, TheWheelAndTheScrollBarsMoveThePane) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line\n";
    struct Case {
        const char* name;
        int16_t delta;  // wheel, when action is 0
        // Doubles as the switch between the two kinds of row: 0 sends the wheel event, anything
        // else a scroll bar event with this action.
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
            // The wheel event stands over a cell of the pane. Its distance does not matter, just
            // its sign: -360 moves one line, as -120 does.
            XiMouseEvent wheel(Cell(1, 1), false, false, 2, c.delta);
            EXPECT_TRUE(editor->OnMouseWheel(wheel));
        } else {
            // The 40 goes along with every action, but only 5 and 6 take it as the new first line.
            // The unknown action is still reported as handled, with the pane left at 50.
            EXPECT_TRUE(editor->OnScrollBar(XiScrollBarEvent{editor->GetId(), c.action, 40}));
        }
        EXPECT_EQ(editor->GetFirstVisibleLine(), c.first);
    }
}

TEST_F(TextEditingTest, TheNativeScrollBarsStandAtTheControlsEdgesAndFollowItsVisibility) {
    auto Visible = [](XinWindow* bar) { return bar->native && bar->native->IsWindowVisible(); };
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        // Called by hand because this test builds its editor without Make, which needs the control
        // at its own place and with its visibility set before it is created.
        DropEditorOfCaseBefore();
        editor = XiMake<XiTextEditorImp>(100, XiRect{});
        XiRect rect;
        rect.Set(10, 20, 210, 420);
        editor->SetPixelRect(rect);
        editor->SetShown(shown);
        CreateWith({editor});
        using Bar = XiTextEditorImp::Bar;
        // Rectangles read top, left, bottom, right. Inside the control's 10, 20, 210, 420 the bars
        // keep one pixel from the edge and are 16 thick: the vertical one runs from 403 to 419 and
        // ends at 193, where the horizontal one begins, so they do not overlap in the corner.
        EXPECT_EQ(editor->ScrollBars().BarRect(Bar::kVertical), (XiRect{11, 403, 193, 419}));
        EXPECT_EQ(editor->ScrollBars().BarRect(Bar::kHorizontal), (XiRect{193, 21, 209, 403}));
        std::vector<int32_t> ids;
        // All three bars exist and have ids from the start, also the one for a second pane, which
        // stays hidden throughout.
        for (Bar bar : {Bar::kVertical, Bar::kSecondPane, Bar::kHorizontal}) {
            ASSERT_NE(editor->ScrollBars().NativeBar(bar), nullptr);
            EXPECT_GT(editor->ScrollBars().BarId(bar), 0);
            ids.push_back(editor->ScrollBars().BarId(bar));
        }
        EXPECT_NE(ids[0], ids[1]);
        EXPECT_NE(ids[1], ids[2]);
        // The horizontal bar takes its height at the bottom from the start;
        // a control wide enough for every column gives it back.
        XiRect pane;
        editor->GetTextRect(pane);
        // The bottom edge 210 less the bar's 16, the one pixel of the edge and the margin. Once
        // the bar has gone, the same sum without the 16 is expected.
        EXPECT_EQ(pane.bottom, 210 - 16 - 1 - editor->View().margin_bottom);
        EXPECT_TRUE(editor->ScrollBars().HasHorizontalBar());
        EXPECT_EQ(Visible(editor->ScrollBars().NativeBar(Bar::kHorizontal)), shown);
        // The width below is given in columns, so the font has to be measured first; until then
        // the column width cannot be relied on.
        editor->RebuildLineStarts(); // measures the font
        ASSERT_GT(editor->View().char_width, 0);
        editor->SetRight(20 + 1100 * editor->View().char_width);
        editor->GetTextRect(pane);
        EXPECT_EQ(pane.bottom, 210 - 1 - editor->View().margin_bottom);
        EXPECT_FALSE(editor->ScrollBars().HasHorizontalBar());
        EXPECT_FALSE(Visible(editor->ScrollBars().NativeBar(Bar::kHorizontal)));
        editor->SetRight(420);
        EXPECT_EQ(Visible(editor->ScrollBars().NativeBar(Bar::kVertical)), shown);
        EXPECT_FALSE(Visible(editor->ScrollBars().NativeBar(Bar::kSecondPane))) << "never split";
        // Turns the control visible in the hidden round as well. The vertical bar has to follow,
        // but the second pane's must not appear just because the control does.
        editor->ApplyVisibility(true);
        EXPECT_TRUE(Visible(editor->ScrollBars().NativeBar(Bar::kVertical)));
        EXPECT_FALSE(Visible(editor->ScrollBars().NativeBar(Bar::kSecondPane)));
        // A notification of the vertical bar, found by its id, scrolls the pane.
        XiHandle<XiControlImp> found;
        // Looking up a bar's id gives the editor itself. That is how a notification carrying only
        // the id of the native bar finds the control to scroll.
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
        // A new list that counts from 500 must not renumber the bars, since their native windows
        // were created with the ids they have.
        editor->AssignIds(more);
        EXPECT_EQ(editor->ScrollBars().BarId(Bar::kVertical), ids[0]);
    }
}

TEST_F(TextEditorTest, TheLayoutAsksForTheColumnsAndLinesAndTheRectangleKeepsItsOffset) {
    Make("");
    auto win = XiMake<XiWindowImp>(itf->GetWindowHandle());
    struct Case {
        const char* name;
        int32_t columns, lines;
    } cases[] = {{"the defaults", 80, 20}, {"a small editor", 31, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->Fit().SetPreferredColumns(c.columns);
        editor->Fit().SetPreferredLines(c.lines);
        editor->MeasureLayout(win);
        const XiLayoutSizes& sizes = editor->GetLayoutSizes();
        EXPECT_EQ(sizes.preferred_width, c.columns * w);
        EXPECT_EQ(sizes.preferred_height, c.lines * h);
        // Half of the product, rounded down once, not half of the columns times the width. With 31
        // columns and a width of 7 that is 217 / 2 = 108, where 15 * 7 would give 105.
        EXPECT_EQ(sizes.minimum_width, c.columns * w / 2);
        EXPECT_EQ(sizes.minimum_height, c.lines * h / 2);
        EXPECT_EQ(sizes.maximum_width, 0);
        EXPECT_EQ(sizes.maximum_height, 0);
    }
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
    XiEvent moved{};
    moved.type = kXiEventMoved;
    moved.obj = XiObjWord(editor->GetCObject());
    moved.v.moved.rect = own;
    // The event carries the rectangle after the move. The editor has to take the difference from
    // its own, 3 down and 7 right, and keep it for later.
    moved.v.moved.rect.top += 3, moved.v.moved.rect.bottom += 3;
    moved.v.moved.rect.left += 7, moved.v.moved.rect.right += 7;
    // The window is attached to the interface for the handler's call and detached right after it.
    itf->SetWindow(window.Get());
    XiInterfaceEventHandler(itf->GetCObject(), &moved);
    itf->SetWindow(nullptr);
    struct Placement {
        const char* name;
        int32_t top, left, bottom, right;
        // The offset comes first and the smallest size is applied to the moved corner: 10, 20
        // becomes 13, 27, and a height of 5 and a width of 30 grow to 40 and 100, which gives 53
        // and 127.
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

} // namespace
TEST_F(TextEditorTest, PagingAndLineStepsDownStopWithTheEndOfTheTextAtTheTop) {
    // The end of a text ending in a line feed stands on the empty line after
    // it; the pane stops with that line at its top however often it pages.
    struct Case {
        const char* text;
        // The first visible line after each of three scrolls on the same editor. With seven lines,
        // a final line feed and a pane of 3, the pages go to 3 and 6, and the line step reaches 7,
        // the empty line; in the other rows the first page already arrives at the end.
        int32_t lines, afterPage, afterSecondPage, afterLineDown;
    };
    const Case cases[] = {
        {"1\n2\n3\n4\n5", 20, 4, 4, 4},
        {"1\n2\n3\n4\n5\n", 20, 5, 5, 5},
        {"1\n2\n3\n4\n5\n\n", 20, 6, 6, 6},
        {"1\n2\n3\n4\n5\n6\n7\n", 3, 3, 6, 7},
        {"\n", 20, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Make(c.text, c.lines);
        editor->ScrollVertical(3);
        EXPECT_EQ(editor->GetFirstVisibleLine(), c.afterPage);
        editor->ScrollVertical(3);
        EXPECT_EQ(editor->GetFirstVisibleLine(), c.afterSecondPage);
        editor->ScrollVertical(1);
        EXPECT_EQ(editor->GetFirstVisibleLine(), c.afterLineDown);
        // Control makes these scroll without the caret. Three are needed by the row with the small
        // pane: from 7 by threes to 4, 1 and then 0.
        Key(kXiKeyPageUp, false, true);
        Key(kXiKeyPageUp, false, true);
        Key(kXiKeyPageUp, false, true);
        EXPECT_EQ(editor->GetFirstVisibleLine(), 0);
    }
}

TEST_F(TextEditorTest, ACaretPutWhileThePaneStandsBelowTheTextTakesItsOwnLine) {
    // The thumb dragged to the bottom of a small pane leaves it below the
    // text; a find or a line jump then puts the caret from there.
    struct Case {
        const char* what;
        const char* text;
        std::function<void(XiTextEditorImp&)> put;
        int32_t line, column; // counted from 0
    };
    const Case cases[] = {
        {"find", "a\nb\nc\nd",
         [](XiTextEditorImp& e) { (void)e.FindNext(XiString("b"), false, false, false); }, 1, 1},
        {"line jump", "a\nb\nc\nd", [](XiTextEditorImp& e) { e.GoToLine(1); }, 1, 0},
        {"caret", "a\nbb\nc\nd\n", [](XiTextEditorImp& e) { e.SetCaret(3); }, 1, 1},
        {"text start", "a\nb\nc\nd\n", [](XiTextEditorImp& e) { e.SetCaret(0); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.text, 2);
        editor->RecountLines();
        const XiTextScrollValues& bar = editor->ScrollBars().VerticalScroll();
        // Action 5 with the largest position the thumb can take, the range less one page. This is
        // the set-up the test depends on, hence the assertion.
        ASSERT_TRUE(editor->OnScrollBar(XiScrollBarEvent{editor->GetId(), 5, bar.max - bar.page}));
        editor->RebuildLineStarts();
        // The table must hold nothing but its closing entry: 8 for the seven bytes of
        // "a\nb\nc\nd", and plain 9 for "a\nbb\nc\nd\n", which ends in a line feed. With a line of
        // the text still in the pane, the case would test something else.
        ASSERT_EQ(Table(),
                  std::to_string(std::strlen(c.text) + (c.text[std::strlen(c.text) - 1] == '\n' ? 0 : 1)));
        c.put(*editor);
        EXPECT_EQ(Status(), "Line " + std::to_string(c.line + 1) + ", Col " + std::to_string(c.column));
        const XiTextViewState& view = editor->View();
        // The first visible line and the caret's line within the pane have to add up to its line
        // in the text. The status alone could be right while the two disagree.
        EXPECT_EQ(editor->GetFirstVisibleLine() + view.caret_line, c.line);
        EXPECT_GE(view.caret_line, 0); // the pane shows the caret
        EXPECT_LT(view.caret_line, 2);
    }
}

TEST_F(TextEditorTest, AnEditOverASelectionFromAboveThePaneLeavesTheCaretOnItsLine) {
    // Lines 5 to 7 shown; the selection runs from above the pane into it.
    struct Case {
        const char* what;
        // Where the selection starts; it ends at the caret, 13. From 0, typing x leaves
        // "x\n7\n8\n9" with the caret at 1. From 2 the line of the 0 survives, so the x is on the
        // second line.
        int32_t from;
        int32_t key;
        const char* status;
    };
    const Case cases[] = {
        {"typed over", 0, 'x', "Line 1, Col 1"},
        {"deleted", 0, 8, "Line 1, Col 0"},
        {"typed over from line 2", 2, 'x', "Line 2, Col 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make("0\n1\n2\n3\n4\n5\n6\n7\n8\n9", 3);
        editor->RecountLines();
        // Code 4 goes straight to the line given, here 5.
        editor->ScrollVertical(4, 5);
        editor->RebuildLineStarts();
        editor->SetCaret(13); // line 6, before the 6
        editor->View().ExtendSelection(itf->GetWindowHandle(), c.from, 13, -1);
        Key(c.key);
        EXPECT_EQ(Status(), c.status);
        const XiTextViewState& view = editor->View();
        // The edit removes the lines the pane was showing along with those above it, so the pane
        // has to be scrolled back up to where the caret now is.
        EXPECT_GE(view.caret_line, 0); // the pane shows the caret
        EXPECT_LT(view.caret_line, 3);
    }
}

} // namespace xi_test
