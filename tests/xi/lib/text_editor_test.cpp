/*
 * Drives the text editor through its calls and events, then checks the text, line table,
 * selection, caret and scrolling that result. The fixture measures one cell and one line of a
 * fixed-pitch font, and Make turns counts of cells and lines into a rectangle, so expected
 * positions are plain multiples. The usual sequence is to create an editor, set its flags, set the
 * text, start editing, place the selection, send events and read the fields. Offsets count
 * characters from 0, and a selection whose start equals its end is a caret. TearDown destroys the
 * editors collected in a shared list.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/xin/xin_fixture.h"
#include "xi/base/font.h"
#include "xi/lib/preferences.h"
#include "xi/text/text_editor.h"

namespace {

// An editor on the test document window, in a fixed-pitch font so that
// every width is a whole number of character cells.
class TextEditorTest : public xin_test::XinTest {
protected:
    // The variable is set before the base SetUp because fontconfig reads it when it loads its
    // configuration; set later, the tests could measure with whatever fonts the machine has. cell
    // and line must both be known before Make is called.
    void SetUp() override {
        setenv("FONTCONFIG_FILE", QN_TEST_FONTS_CONF, 1);
        XinTest::SetUp();
        XiPrefsReset();
        XiFontGet(font, 1, 10, false, false, false);
        XinWindowFontMap(DocRecord(), font->GetXinFont());
        cell = font->TextWidth("M", 1);
        // These are ASSERTs because Make builds its rectangles from cell: with a zero or uneven
        // width the numbers in the tests would mean nothing, so the test body is not run.
        ASSERT_GT(cell, 0);
        ASSERT_EQ(font->TextWidth("MMMM", 4), 4 * cell) << "the test font must be fixed-pitch";
        int32_t leading = 0, ascent = 0, descent = 0;
        font->GetMetrics(&leading, &ascent, &descent);
        line = leading + ascent + descent;
    }
    // Undoes SetUp from the inside out: first the editors, which were created with the font and on
    // the window, then the font handle, then the default and empty fonts, and the base fixture
    // last.
    void TearDown() override {
        for (XI_TEXT* t : made)
            xi_text_destroy(t);
        font = XiFontHandle();
        XiFontReleaseDefault();
        XiFontReleaseEmpty();
        XinTest::TearDown();
    }

    // cells: characters that fit on a line (the width is one pixel more).
    XI_TEXT* Make(bool multi, int32_t cells, int32_t shown_lines = 4, int32_t buffer = 200,
                  bool bar = false) {
        // The editor goes into the list at once, so TearDown destroys it even if an assertion ends
        // the test early. A test must not destroy it itself.
        XI_TEXT* t = xi_text_create(DocRecord(), 0, font, nullptr, multi ? 1 : 0, 31000, 0);
        made.push_back(t);
        t->has_scroll_bar = bar ? 1 : 0;
        // The bar takes its room out of the rectangle, so the rectangle grows by preference 17
        // plus 3 pixels to leave the text its full number of cells.
        const int32_t extra = bar ? static_cast<int32_t>(xi_get_pref(17)) + 3 : 0;
        // The order is top, left, bottom, right. With 5 cells of 8 pixels and no bar, right is 10
        // + 40 + 1 = 51.
        const XiRect r{10, 10, 10 + shown_lines * line, 10 + cells * cell + 1 + extra};
        xi_text_set_rect(t, &r);
        xi_text_set_buf_size(t, buffer);
        return t;
    }
    // Gathers the start offsets of the lines in use, so that a whole line break is compared at
    // once: "ab cd ef" in 5 cells gives {0, 6}.
    static std::vector<int32_t> Starts(const XI_TEXT* t) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < t->line_count; ++i)
            out.push_back(t->lines[i].start);
        return out;
    }
    // Sends one key as a character event, the form used here for letters, control codes and
    // movement keys alike. The result is the editor's own answer: the tests expect 1 for a key it
    // used and 0 for one it left alone. changed may stay null when a test does not look at it.
    static uint16_t Key(XI_TEXT* t, uint16_t key, bool shift = false, uint16_t* changed = nullptr) {
        XinEvent e = XinEventMake(XinEventCharacter);
        e.v.key.key = key;
        e.v.key.shift = shift ? 1 : 0;
        return xi_text_event(t, &e, 0, changed);
    }
    static void Type(XI_TEXT* t, const char* chars) {
        // The cast keeps characters above 0x7F positive. Where char is signed, 0xE9 would
        // otherwise widen to the key 0xFFE9.
        for (; *chars; ++chars)
            Key(t, static_cast<uint8_t>(*chars));
    }
    // The anchor is the end that stays put while the other one moves, so it equals start or end.
    // For a caret all three numbers are the same.
    static void Selection(const XI_TEXT* t, int32_t start, int32_t end, int32_t anchor) {
        EXPECT_EQ(t->sel_start, start);
        EXPECT_EQ(t->sel_end, end);
        EXPECT_EQ(t->anchor, anchor);
    }

    XiFontHandle font;
    int32_t cell = 0, line = 0;
    std::vector<XI_TEXT*> made;
};

// Each row wraps a text and compares the line starts and the text that is left. In "ab cd ef" the
// first line takes the five characters "ab cd", the blank at 5 is skipped and the next line starts
// at 6. In "abc\n de" the blank after the break is kept, so the second line starts at 4. A
// max_lines of 0 sets no limit.
TEST_F(TextEditorTest, LinesBreakAtBlanksAndSplitWordsLongerThanALine) {
    struct Row {
        const char* name;
        const char* text;
        int32_t cells, max_lines;
        std::vector<int32_t> starts;
        const char* kept; // the text after wrapping
    } const rows[] = {
        {"overlong word breaks after its last fitting character", "abcdefghij", 5, 0, {0, 5}, "abcdefghij"},
        {"break at the blank, blanks skipped", "ab cd ef", 5, 0, {0, 6}, "ab cd ef"},
        {"a fitting paragraph is one line", "abc\n de", 5, 0, {0, 4}, "abc\n de"},
        {"short text, one line", "abc", 5, 0, {0}, "abc"},
        {"empty text has one empty line", "", 5, 0, {0}, ""},
        {"the text past the last allowed line is cut", "aaaa bbbb cccc", 5, 2, {0, 5}, "aaaa bbbb "},
        {"a cut at a paragraph end drops the line break", "ab\ncd\nef", 5, 2, {0, 3}, "ab\ncd"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XI_TEXT* t = Make(true, row.cells);
        // The limit has to be in place before the text, since xi_text_set both wraps and cuts.
        // With 2 lines, "aaaa bbbb cccc" would start its third line at 10, so 10 characters stay,
        // the trailing blank included.
        t->max_lines = row.max_lines;
        xi_text_set(t, row.text);
        EXPECT_EQ(Starts(t), row.starts);
        EXPECT_STREQ(t->text, row.kept);
        // Widths are checked for this row alone: "abc" plus its line break makes 4 cells, and "
        // de" makes 3.
        if (t->line_count == 2 && std::string(row.text) == "abc\n de") {
            EXPECT_EQ(t->lines[0].width, 4 * cell) << "the line break measures as a blank";
            EXPECT_EQ(t->lines[1].width, 3 * cell);
        }
    }
}

// The limit must hold for typed text as well as for text set in one go. Two lines of 5 cells take
// "aaaa bbbb ", and the comparison covers just those 10 characters.
TEST_F(TextEditorTest, TypingWrapsAndStopsAtTheMaximumLines) {
    XI_TEXT* t = Make(true, 5);
    t->max_lines = 2;
    xi_text_set(t, "");
    xi_text_edit_start(t);
    Type(t, "aaaa bbbb cccc");
    EXPECT_EQ(t->line_count, 2);
    EXPECT_EQ(std::string(t->text).substr(0, 10), "aaaa bbbb ");
    // If the text is cut after a character has gone in, the selection has to be pulled back too,
    // or it would point past the terminator.
    EXPECT_LE(t->sel_end, static_cast<int32_t>(std::string(t->text).size()));
}

// Typing and deleting re-break only around the edit; the lines must come
// out as a fresh break of the same text would give them.
TEST_F(TextEditorTest, LinesAfterEditsMatchAFreshBreak) {
    // The buffer leaves room for the whole run: 62 characters at the start plus at most one for
    // each of 300 steps is 362, below 400, so no key is refused for lack of space.
    XI_TEXT* t = Make(true, 8, 4, 400);
    XI_TEXT* fresh = Make(true, 8, 4, 400);
    xi_text_set(t, "one two three four\nfive six seven eight nine ten eleven twelve");
    xi_text_edit_start(t);
    // A fixed seed makes each run repeat the same edits, so a failing step number can be
    // reproduced.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The upper half of the seed is used because the low bits of such a generator repeat after
        // a short period. The first draw gives 54236, and modulo 63 that is offset 56.
        return (seed >> 16) % n;
    };
    const char typed[] = "ab \r";
    // Without this flag the '\r' among the typed characters would not become a line break, and
    // paragraph ends would never be inserted.
    t->enter_new_line = 1;
    for (int step = 0; step < 300; ++step) {
        const int32_t len = static_cast<int32_t>(std::strlen(t->text));
        // Adding 1 lets the caret land at the end of the text as well, and keeps the divisor above
        // zero once the text is empty.
        const int32_t at = static_cast<int32_t>(next(static_cast<uint32_t>(len + 1)));
        xi_text_selection_set(t, at, at, at, 1, 1, 1);
        // Of six outcomes one is backspace, one is delete and four are typing, so the text tends
        // to grow. next(4) picks from the four characters and never reaches the array's
        // terminator.
        const uint32_t what = next(6);
        if (what == 0)
            Key(t, 8);
        else if (what == 1)
            Key(t, 0x7F);
        else
            Key(t, static_cast<uint8_t>(typed[next(4)]));
        // The second editor has the same width and gets the whole text anew, so it serves as the
        // reference. ASSERT stops at the first difference, because later steps would build on a
        // wrong line table.
        xi_text_set(fresh, t->text);
        ASSERT_EQ(Starts(t), Starts(fresh)) << "step " << step << ": \"" << t->text << "\"";
        // Equal starts are not enough: a line whose start did not move can still carry a width
        // measured before the edit.
        for (int32_t i = 0; i < t->line_count; ++i)
            ASSERT_EQ(t->lines[i].width, fresh->lines[i].width) << "step " << step << ", line " << i;
    }
}

// With shift the moving end travels and the anchor stays; without it a range collapses to the side
// the key points to. In "abc def" the blank is at 3, so word left from 7 gives 3, while word right
// from 0 passes the blank and gives 4.
TEST_F(TextEditorTest, MovementKeysWithAndWithoutShift) {
    struct Row {
        const char* name;
        int32_t start, end, anchor; // the selection before
        uint16_t key;
        bool shift;
        int32_t want_start, want_end, want_anchor;
    } const rows[] = {
        {"shift+left from a caret selects back", 5, 5, 5, XinKeyLeft, true, 4, 5, 5},
        {"shift+right back over the anchor collapses", 4, 5, 5, XinKeyRight, true, 5, 5, 5},
        {"shift+right past the anchor swaps the ends", 4, 5, 5, XinKeyRight, true, 5, 5, 5},
        {"left on a selection collapses to its start", 2, 5, 2, XinKeyLeft, false, 2, 2, 2},
        {"right on a selection collapses to its end", 2, 5, 2, XinKeyRight, false, 5, 5, 5},
        {"left at the start stays", 0, 0, 0, XinKeyLeft, false, 0, 0, 0},
        {"word left from the end lands before the blank", 7, 7, 7, XinKeyWordLeft, false, 3, 3, 3},
        {"word right skips the word and its blank", 0, 0, 0, XinKeyWordRight, false, 4, 4, 4},
        {"end goes to the text end", 1, 1, 1, 0x134, false, 7, 7, 7},
        {"shift+home selects to the start", 5, 5, 5, 0x133, true, 0, 5, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XI_TEXT* t = Make(false, 20);
        xi_text_set(t, "abc def");
        xi_text_edit_start(t);
        xi_text_selection_set(t, row.start, row.end, row.anchor, 1, 1, 1);
        // The answer is 1 even where nothing moves, as for left at offset 0: the editor still
        // counts the key as used.
        EXPECT_EQ(Key(t, row.key, row.shift), 1);
        Selection(t, row.want_start, row.want_end, row.want_anchor);
    }
}

// Select-all has to work whether the key arrives as character 1 or as a letter with the control
// flag. It must neither change the text nor report a change, and it leaves the anchor at 0.
TEST_F(TextEditorTest, ControlASelectsTheWholeTextAndTypesNothing) {
    const struct Row {
        const char* name;
        uint16_t key;
        bool control;
    } rows[] = {
        {"the control character", 1, true},
        {"the letter with the control key", 'a', true},
        {"the capital with the control key", 'A', true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XI_TEXT* t = Make(false, 20);
        xi_text_set(t, "abc def");
        xi_text_edit_start(t);
        xi_text_selection_set(t, 3, 3, 3, 1, 1, 1);
        // Built by hand because Key has no way to set the control flag.
        XinEvent e = XinEventMake(XinEventCharacter);
        e.v.key.key = row.key;
        e.v.key.control = row.control ? 1 : 0;
        uint16_t changed = 0;
        EXPECT_EQ(xi_text_event(t, &e, 0, &changed), 1);
        EXPECT_EQ(changed, 0);
        EXPECT_STREQ(t->text, "abc def");
        Selection(t, 0, 7, 0);
    }
    // Without the control key the letter is typed.
    XI_TEXT* t = Make(false, 20);
    xi_text_set(t, "bc");
    xi_text_edit_start(t);
    xi_text_selection_set(t, 0, 0, 0, 1, 1, 1);
    Key(t, 'a');
    EXPECT_STREQ(t->text, "abc");
}

// The lines start at 0, 5 and 10. Column 2 is offset 2 on the first line, 5 + 2 = 7 on the second
// and 10 + 2 = 12 on the third, which is also the end of the text.
TEST_F(TextEditorTest, UpAndDownKeepTheColumnInAMultiLineEditor) {
    XI_TEXT* t = Make(true, 5);
    xi_text_set(t, "abcd\nefgh\nij");
    xi_text_edit_start(t);
    xi_text_selection_set(t, 2, 2, 2, 1, 1, 1);
    EXPECT_EQ(Key(t, XinKeyDown), 1);
    Selection(t, 7, 7, 7);
    EXPECT_EQ(Key(t, XinKeyDown, true), 1);
    Selection(t, 7, 12, 7); // the last line is shorter: its end
    EXPECT_EQ(Key(t, XinKeyUp), 1);
    Selection(t, 7, 7, 7);
    XI_TEXT* single = Make(false, 20);
    xi_text_set(single, "abc");
    EXPECT_EQ(Key(single, XinKeyUp), 0);
}

// The buffer size counts the terminator, so a buffer of 5 is full with "abcd" and refuses an 'e'
// unless the editor may grow. Keys without effect must leave both the text and the change flag
// alone.
TEST_F(TextEditorTest, EditingKeysChangeTheTextWithinItsBuffer) {
    struct Row {
        const char* name;
        const char* text;
        int32_t buffer;
        bool growable;
        int32_t caret;
        std::vector<uint16_t> keys;
        const char* want;
        int32_t want_caret;
        bool changed;
    } const rows[] = {
        {"typed characters go in at the caret", "ac", 10, false, 1, {'b'}, "abc", 2, true},
        {"backspace removes the character before", "abc", 10, false, 2, {8}, "ac", 1, true},
        {"backspace at the start does nothing", "abc", 10, false, 0, {8}, "abc", 0, false},
        {"delete removes the character after", "abc", 10, false, 0, {0x7F}, "bc", 0, true},
        {"a full buffer refuses more", "abcd", 5, false, 4, {'e'}, "abcd", 4, false},
        {"a growable buffer takes more", "abcd", 5, true, 4, {'e', 'f'}, "abcdef", 6, true},
        {"control characters are not text", "ab", 10, false, 2, {2}, "ab", 2, false},
        {"enter is not text unless asked for", "ab", 10, false, 2, {13}, "ab", 2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XI_TEXT* t = Make(false, 30, 1, row.buffer);
        t->growable = row.growable ? 1 : 0;
        xi_text_set(t, row.text);
        xi_text_edit_start(t);
        xi_text_selection_set(t, row.caret, row.caret, row.caret, 1, 1, 1);
        bool any_change = false;
        for (uint16_t key : row.keys) {
            // Reset for each key and gathered in any_change, so that one change anywhere in the
            // sequence counts.
            uint16_t changed = 0;
            Key(t, key, false, &changed);
            any_change |= changed != 0;
        }
        EXPECT_STREQ(t->text, row.want);
        EXPECT_EQ(t->sel_start, row.want_caret);
        EXPECT_EQ(any_change, row.changed);
    }
}

// Typing replaces the selected "hello" with "J". Escape then brings back the text as it stood when
// editing began, and reports that as a change.
TEST_F(TextEditorTest, TypingOverASelectionReplacesItAndEscapeReverts) {
    XI_TEXT* t = Make(false, 30);
    xi_text_set(t, "hello world");
    xi_text_edit_start(t);
    xi_text_selection_set(t, 0, 5, 0, 1, 1, 1);
    // The event is kept in the test instead of going through Key, because its refused field is
    // read after the call.
    XinEvent e = XinEventMake(XinEventCharacter);
    e.v.key.key = 'J';
    EXPECT_EQ(xi_text_event(t, &e, 0, nullptr), 1);
    EXPECT_EQ(e.refused, 1) << "a typed character stops the broadcast";
    EXPECT_STREQ(t->text, "J world");
    uint16_t changed = 0;
    EXPECT_EQ(Key(t, 27, false, &changed), 1);
    EXPECT_STREQ(t->text, "hello world");
    EXPECT_EQ(changed, 1);
    // An answer of 0 leaves the second escape unused by the editor.
    EXPECT_EQ(Key(t, 27), 0) << "nothing left to revert";
}

// Key 13 is stored as '\n', not as '\r'. It lands at offset 2, so the second line starts at 3.
TEST_F(TextEditorTest, EnterInsertsALineBreakWhenAllowed) {
    XI_TEXT* t = Make(true, 10);
    t->enter_new_line = 1;
    xi_text_set(t, "abcd");
    xi_text_edit_start(t);
    xi_text_selection_set(t, 2, 2, 2, 1, 1, 1);
    EXPECT_EQ(Key(t, 13), 1);
    EXPECT_STREQ(t->text, "ab\ncd");
    EXPECT_EQ(Starts(t), (std::vector<int32_t>{0, 3}));
}

TEST_F(TextEditorTest, PasteDropsCarriageReturnsAndRespectsTheBuffer) {
    XI_TEXT* t = Make(true, 30);
    xi_text_set(t, "ad");
    xi_text_edit_start(t);
    xi_text_selection_set(t, 1, 1, 1, 1, 1, 1);
    // Three of the four characters go in, because the '\r' is dropped. The caret moves from 1 to 1
    // + 3 = 4.
    xi_text_insert(t, "b\r\nc");
    EXPECT_STREQ(t->text, "ab\ncd");
    Selection(t, 4, 4, 4);
    // A buffer of 4 holds three characters and the terminator, so the paste is cut to "abc" rather
    // than refused as a whole.
    XI_TEXT* small = Make(false, 30, 1, 4);
    xi_text_set(small, "");
    xi_text_edit_start(small);
    xi_text_insert(small, "abcdef");
    EXPECT_STREQ(small->text, "abc");
}

// A point belongs to the nearer edge of the character under it, and points outside the text go to
// its first or last offset. The offsets of one pixel keep the samples clear of the exact middle,
// where rounding would decide.
TEST_F(TextEditorTest, HitTestFindsTheNearestCharacterBoundary) {
    XI_TEXT* t = Make(false, 30);
    xi_text_set(t, "abcdef");
    const int32_t left = t->rect.left;
    struct Row {
        int32_t x;
        int32_t want;
    } const rows[] = {
        {left - 50, 0},           // left of the text
        {left + cell / 2 - 1, 0}, // first half of 'a'
        {left + cell / 2 + 1, 1}, // second half of 'a'
        {left + 3 * cell + 1, 3}, // just past 'c'
        {left + 100 * cell, 6},   // right of the text
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        // The vertical position comes before the horizontal one in this call.
        EXPECT_EQ(xi_text_hit(t, t->rect.top + 2, row.x), row.want);
    }
    XI_TEXT* m = Make(true, 5);
    // The lines start at 0, 5 and 10, so one cell into the second line is offset 5 + 1 = 6.
    xi_text_set(m, "abcd efgh ijkl");
    EXPECT_EQ(xi_text_hit(m, m->rect.top + line + 1, left + cell + 1), 6); // second line, after 'e'
    EXPECT_EQ(xi_text_hit(m, m->rect.top - 5, left), 0);                   // above: the first line
}

// A proportional font is needed here: in a fixed-pitch one 'i' and '#' are equally wide, and
// measuring the real characters would pass unnoticed.
TEST_F(TextEditorTest, PasswordEditorMeasuresAndPlacesTheCaretOnMasks) {
    XiFontHandle proportional;
    XiFontGet(proportional, 3, 12, false, false, false);
    XI_TEXT* t = xi_text_create(DocRecord(), 0, proportional, nullptr, 0, 0, 0);
    made.push_back(t);
    XinWindowFontMap(DocRecord(), proportional->GetXinFont());
    const int32_t hash = proportional->TextWidth("#", 1);
    ASSERT_NE(proportional->TextWidth("iii", 3), 3 * hash) << "the font must tell 'i' from '#'";
    const XiRect r{10, 10, 40, 400};
    xi_text_set_rect(t, &r);
    xi_text_set_buf_size(t, 50);
    // Set before the text, so that the text is measured as masks from the start.
    t->password = 1;
    xi_text_set(t, "iiii");
    xi_text_edit_start(t);
    xi_text_selection_set(t, 3, 3, 3, 1, 1, 1);
    // Three masks lie before the caret, so it stands three '#' widths from the left edge, however
    // narrow the real characters are.
    EXPECT_EQ(t->caret_h, r.left + 3 * hash);
    EXPECT_EQ(xi_text_hit(t, 20, r.left + 2 * hash + 1), 2);
}

// Editing starts with a caret after the last character, at offset 3, and its position is the left
// edge plus the text's width. A multi-line editor ignores the request and keeps the flag at 0.
TEST_F(TextEditorTest, RightJustifiedEditingStartsWithTheCaretAtTheEnd) {
    XI_TEXT* t = Make(false, 30);
    xi_text_set_right_justify(t, 1);
    xi_text_set(t, "abc");
    xi_text_edit_start(t);
    Selection(t, 3, 3, 3);
    EXPECT_EQ(t->caret_h, t->rect.left + t->text_width);
    XI_TEXT* m = Make(true, 30);
    xi_text_set_right_justify(m, 1);
    EXPECT_EQ(m->right_justified, 0) << "multi-line text is never right-justified";
}

TEST_F(TextEditorTest, LongSingleLineScrollsToKeepTheCaretInView) {
    XI_TEXT* t = Make(false, 5);
    xi_text_set(t, "abcdefghij");
    xi_text_edit_start(t);
    xi_text_selection_set(t, 10, 10, 10, 1, 1, 1);
    // Ten characters with room for five: the caret at 10 is in view once the first 10 - 5 = 5 are
    // scrolled off.
    EXPECT_EQ(t->scrolled_chars, 5);
    Key(t, 0x133); // home
    EXPECT_EQ(t->scrolled_chars, 0);
}

// "two" covers offsets 4 to 7 and the whole text ends at 13. The order of events matters: a drag
// needs the button down first, and the triple click needs a double click shortly before it.
TEST_F(TextEditorTest, MouseSelectsByDragAndATripleClickSelectsAll) {
    XI_TEXT* t = Make(false, 30);
    xi_text_set(t, "one two three");
    xi_text_edit_start(t);
    const int32_t v = t->rect.top + 2, left = t->rect.left;
    XinEvent down = XinEventMake(XinEventMouseDown);
    down.v.mouse.v = v;
    down.v.mouse.h = left + 4 * cell + 1;
    EXPECT_EQ(xi_text_event(t, &down, 0, nullptr), 1);
    Selection(t, 4, 4, 4);
    XinEvent move = XinEventMake(XinEventMouseMove);
    move.v.mouse.v = v;
    move.v.mouse.h = left + 1;
    xi_text_event(t, &move, 0, nullptr);
    // The press at 4 set the anchor, so dragging left moves the start to 0 and leaves the end at
    // 4.
    Selection(t, 0, 4, 4);
    XinEvent up = XinEventMake(XinEventMouseUp);
    up.v.mouse = move.v.mouse;
    xi_text_event(t, &up, 0, nullptr);
    EXPECT_EQ(t->mouse_selecting, 0);

    XinEvent dbl = XinEventMake(XinEventMouseDouble);
    dbl.v.mouse.v = v;
    dbl.v.mouse.h = left + 5 * cell + 1; // in "two"
    xi_text_event(t, &dbl, 0, nullptr);
    Selection(t, 4, 7, 4);
    xi_text_event(t, &up, 0, nullptr);
    // The running timer is what makes the next press a third click. That press is at offset 4,
    // where a plain click would just set a caret.
    EXPECT_EQ(t->timer_running, 1);
    xi_text_event(t, &down, 0, nullptr); // the third click, within the double-click time
    Selection(t, 0, 13, 0);
    xi_text_event(t, &up, 0, nullptr);
}

TEST_F(TextEditorTest, ScrollBarThumbWheelAndProportion) {
    XI_TEXT* t = Make(true, 10, 4, 200, true);
    xi_text_set(t, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    xi_text_edit_start(t);
    ASSERT_NE(t->scroll_bar, nullptr);
    ASSERT_EQ(t->line_count, 10);
    // Four of ten lines are shown, so the thumb takes 4 * 1000 / 10 = 400 of the bar's 1000.
    EXPECT_EQ(t->last_proportion, 400);
    XinEvent thumb = XinEventMake(XinEventControl);
    thumb.v.control.record = t->scroll_bar;
    thumb.v.control.action = XinScrollThumb;
    thumb.v.control.position = 500;
    EXPECT_EQ(xi_text_event(t, &thumb, 0, nullptr), 1);
    EXPECT_EQ(t->first_line, 5);
    EXPECT_EQ(t->last_position, 500);

    XinEvent wheel = XinEventMake(XinEventMouseWheel);
    struct Notch {
        int32_t delta, first_line;
    } const notches[] = {{120, 2}, {120, 0}, {0, 0}, {-120, 3}, {-120, 6}, {-120, 6}};
    for (const Notch& n : notches) {
        wheel.v.wheel.delta = n.delta;
        EXPECT_EQ(xi_text_event(t, &wheel, 0, nullptr), 1);
        EXPECT_EQ(t->first_line, n.first_line) << "after a notch of " << n.delta;
    }

    XI_TEXT* few = Make(true, 10, 4, 200, true);
    xi_text_set(few, "a\nb\nc");
    xi_text_edit_start(few);
    // Three lines in a view of four would come to more than 1000, so the share is capped. The
    // thumb then has a range of 1000 - 1000 = 0 to move in.
    EXPECT_EQ(few->last_proportion, 1000);
    thumb.v.control.record = few->scroll_bar;
    xi_text_event(few, &thumb, 0, nullptr);
    EXPECT_EQ(few->first_line, 0) << "a thumb over the whole bar scrolls nothing";
}

TEST_F(TextEditorTest, CaretFollowsToALineBelowTheView) {
    XI_TEXT* t = Make(true, 10, 2);
    xi_text_set(t, "a\nb\nc\nd");
    xi_text_edit_start(t);
    xi_text_selection_set(t, 6, 6, 6, 1, 1, 1); // on "d"
    EXPECT_EQ(t->first_line, 2);
    EXPECT_EQ(t->caret_v, t->rect.top + 2 * line);
    Key(t, XinKeyUp);
    Key(t, XinKeyUp);
    EXPECT_EQ(t->first_line, 1);
}

uint16_t g_fatal_answer_calls = 0;
// Counts reports of a misplaced anchor and returns 0, after which the test carries on and can read
// the count.
uint16_t NoteError(int32_t code, int32_t, int32_t) {
    if (code == kXiErrorTextAnchor)
        ++g_fatal_answer_calls;
    return 0;
}

// For the range 1 to 4 an anchor of 2 is reported once, while an anchor of 4 is accepted, so the
// count stays at 1.
TEST_F(TextEditorTest, AnAnchorAtNeitherEndIsAnError) {
    XinErrorHandlerSet(NoteError);
    g_fatal_answer_calls = 0;
    XI_TEXT* t = Make(false, 30);
    xi_text_set(t, "abcdef");
    xi_text_edit_start(t);
    xi_text_selection_set(t, 1, 4, 2, 1, 1, 1);
    EXPECT_EQ(g_fatal_answer_calls, 1);
    xi_text_selection_set(t, 1, 4, 4, 1, 1, 1);
    EXPECT_EQ(g_fatal_answer_calls, 1);
    // The handler outlives the test unless it is removed. The checks above are EXPECTs, so this
    // line is reached even if one fails.
    XinErrorHandlerSet(nullptr);
}

} // namespace
