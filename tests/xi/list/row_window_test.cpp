/*
 * Checks the row window of a list that caches the records of its shown rows and asks its owner for
 * others by events as it moves. A typical test sets owner.count, makes a list, homes the window,
 * then scrolls, inserts or deletes, and reads the result back as record numbers, logged events,
 * pixels or scroll bar figures. The count is set before homing because homing fills the window
 * from the owner's answers. The hooks owner.also and owner.destroy_on act inside a callback, so
 * they are armed only once the setup calls are done. The last tests cover a partner list that
 * follows another's scrolling, and a pending resize.
 */
#include <functional>
#include <string>

#include "tests/xi/list/list_fixture.h"
#include "xi/base/tree_memory.h"
#include "xin/geometry.h"

namespace xi_list_test {
namespace {

using RowWindowTest = ListManagerTest;

// The records of the shown rows, first to last.
std::vector<int32_t> Shown(LM lm) {
    int32_t first = 0, last = 0;
    lm_get_visible_rows(lm, &first, &last);
    std::vector<int32_t> records;
    // An empty window reports -1 for both ends, so without the r >= 0 test the loop would run once
    // and ask for row -1.
    for (int32_t r = first; r >= 0 && r <= last; ++r)
        records.push_back(lm_get_rec_at_row(lm, r));
    return records;
}

// Hands back request.lines, which lm_scroll overwrites with the distance moved in pixels, negative
// for upwards. It expects lm_scroll to return 1, so a test whose list is deleted during the scroll
// has to call lm_scroll itself.
int32_t Scroll(LM lm, int32_t lines, int32_t percent = 0) {
    LmScrollRequest request{};
    request.lm = lm;
    request.lines = lines;
    request.percent = percent;
    EXPECT_EQ(lm_scroll(&request), 1);
    return request.lines;
}

// A text given to a cell or a heading, or asked of the owner again, takes
// the place of the one before in the list's memory: the list holds as many
// blocks however often its texts change (the old texts stayed under the
// list until it was deleted, growing with every change).
TEST_F(RowWindowTest, ANewTextTakesThePlaceOfTheOldOneInTheListsMemory) {
    owner.count = 5;
    LM lm = Make();
    lm_create_column(lm, 0, kLmEnabled, 60, "a");
    lm_row_window_home(lm);
    (void)lm_get_text(lm, nullptr, 0, 0, 0, 0);
    // Counts the blocks directly under the list in the memory tree; blocks nested deeper are not
    // counted.
    auto blocks = [&] {
        int32_t n = 0;
        for (void* b = xi_tree_first_child(lm); b; b = xi_tree_next_sibling(b))
            ++n;
        return n;
    };
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"a cell's text set", [&] { lm_set_text(lm, "x", 0, 0, 0); }},
        {"the heading set", [&] { lm_set_text(lm, "h", kLmHeadingRow, 0, 0); }},
        {"a cell asked again, its owner setting it meanwhile",
         [&] {
             // Sets a text on the very cell whose request is still being answered, so two texts
             // compete for one cell: "y" from here and the owner's own answer.
             owner.also = [&](LmEvent* e) {
                 if (e->type == kLmEvCellRequest)
                     lm_set_text(e->lm, "y", e->row, e->column, 0);
             };
             lm_refresh_row(lm, 0);
             (void)lm_get_text(lm, nullptr, 0, 0, 0, 0);
             owner.also = nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // The baseline is taken after one change, since a first text may rightly add a block; the
        // twenty repeats after it may not.
        const int32_t once = blocks();
        for (int i = 0; i < 20; ++i)
            c.change();
        EXPECT_EQ(blocks(), once);
    }
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, 0, 0, 0), "r1c0") << "the owner's answer is the cell's text";
}

TEST_F(RowWindowTest, AnOwnerWithoutRowsLeavesTheWindowEmptyForEveryCode) {
    LM lm = Make(3);
    lm_row_window_home(lm);
    int32_t first = 0, last = 0, last_full = 0;
    EXPECT_EQ(lm_get_visible_rows(lm, &first, &last, &last_full), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(last_full, -1);
    for (int32_t code : {1001, 1002, 1004, 5, -5}) {
        SCOPED_TRACE(code);
        // Cleared for each code, so the single event counted below belongs to this scroll: one
        // request for a first row, which the owner refuses, and no further attempt.
        owner.log.clear();
        Scroll(lm, code);
        EXPECT_EQ(lm_get_visible_rows(lm, nullptr, nullptr), 0);
        ASSERT_EQ(owner.log.size(), 1u);
        EXPECT_EQ(owner.log[0].type, kLmEvFirstRow) << "acts as home";
    }
}

TEST_F(RowWindowTest, ScrollCodesMoveTheWindow) {
    owner.count = 100;
    LM lm = Make(3);
    lm_row_window_home(lm);
    ASSERT_EQ(Shown(lm), (std::vector<int32_t>{1, 2, 3}));
    // The steps build on each other, each starting from the window the one before left. From 4, 5,
    // 6 a page down puts 6 at the top, giving 6, 7, 8, and a page up then puts 6 at the bottom
    // again. Reordering or removing a step changes what the later ones must show.
    struct Step {
        const char* name;
        int32_t lines, percent;
        std::vector<int32_t> shown;
    } steps[] = {
        {"+5 with three rows shown moves three", 5, 0, {4, 5, 6}},
        {"page down: the last full row goes to the top", 1002, 0, {6, 7, 8}},
        {"page up: the top row goes to the bottom", 1001, 0, {4, 5, 6}},
        {"one row up", -1, 0, {3, 4, 5}},
        {"up past the top stops there", -10, 0, {1, 2, 3}},
        {"page up at the top stays", 1001, 0, {1, 2, 3}},
        {"the end", 1004, 0, {98, 99, 100}},
        {"down at the end stays", 1, 0, {98, 99, 100}},
        {"home", 1003, 0, {1, 2, 3}},
        {"1003 at 100 is the end", 1003, 100, {98, 99, 100}},
        {"1003 to a target row", 1003, 40, {40, 41, 42}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Scroll(lm, s.lines, s.percent);
        EXPECT_EQ(Shown(lm), s.shown);
        EXPECT_EQ(lm_get_nbr_recs(lm), 3) << "only the shown rows stay cached";
    }
}

TEST_F(RowWindowTest, ScrollingByRowsReportsThePixelsAndGivesRecordsBack) {
    owner.count = 100;
    LM lm = Make(3);
    lm_row_window_home(lm);
    LmMetrics m{};
    lm_get_metrics(lm, &m);
    EXPECT_EQ(Scroll(lm, 2), 2 * m.row_pitch);
    EXPECT_EQ(Scroll(lm, -1), -m.row_pitch);
    std::vector<int32_t> released;
    for (const LmEvent& e : owner.log)
        if (e.type == kLmEvRecRelease)
            released.push_back(static_cast<int32_t>(e.words[kLmWordTarget]));
    // Two rows down turns 1, 2, 3 into 3, 4, 5 and gives back 2 before 1; one row up then shows 2,
    // 3, 4 and gives back 5. The order of the releases is checked too.
    EXPECT_EQ(released, (std::vector<int32_t>{2, 1, 5})) << "rows that left the window, each once";

    owner.log.clear();
    // From 2, 3, 4 the top row advances by two a page, so 48 pages reach 98; the other twelve find
    // the window at the end and must release nothing more.
    for (int i = 0; i < 60; ++i) // two rows a page
        Scroll(lm, 1002);
    EXPECT_EQ(Shown(lm), (std::vector<int32_t>{98, 99, 100}));
    EXPECT_EQ(lm_get_nbr_recs(lm), 3);
    EXPECT_EQ(owner.Sent(kLmEvRecRelease), 96) << "records 2 to 97 went back, each once";
}

TEST_F(RowWindowTest, InsertedAndDeletedRows) {
    owner.count = 0;
    LM lm = Make(3);
    lm_create_column(lm, 0, 1, 40, "a");
    EXPECT_EQ(lm_insert_row(lm, 7, 0), 0);
    EXPECT_EQ(Shown(lm), std::vector<int32_t>{7}) << "an empty window shows the new row";
    // Emptied here so that the refused insert can be shown to send nothing, and so that the
    // release counted at the end comes from the deletion.
    owner.log.clear();
    EXPECT_EQ(lm_insert_row(lm, 7, 0), -1) << "a cached record";
    EXPECT_TRUE(owner.log.empty()) << "nothing is sent for it";
    lm_set_text(lm, "seven", 0, 0, 0);
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, 0, 0, 0), "seven");
    lm_delete_row(lm, 0);
    EXPECT_EQ(lm_get_visible_rows(lm, nullptr, nullptr), 0) << "the only row went";
    ASSERT_EQ(owner.Sent(kLmEvRecRelease), 1);
    // The release has to be the last event in the log and to name the record that was inserted,
    // not its row.
    EXPECT_EQ(owner.log.back().words[kLmWordTarget], 7u);
}

// The owner may delete the list from any callback; the list touches nothing afterwards.
TEST_F(RowWindowTest, AnOwnerThatDeletesTheListInACallback) {
    struct Case {
        const char* name;
        int32_t type;
        int32_t lines;
    } cases[] = {
        {"on the next row request", kLmEvNextRow, 1},
        {"on a release", kLmEvRecRelease, 1},
        {"on the previous row request", kLmEvPrevRow, -1},
        {"on the last row request", kLmEvLastRow, 1004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.count = 100;
        LM lm = Make(3);
        lm_row_window_home(lm);
        // Moves the window to 4, 5, 6 so that there is a previous row to ask for. It runs before
        // the deletion is armed, because this scroll has to complete.
        if (c.lines < 0)
            Scroll(lm, 5);
        owner.destroy_on = &lm;
        owner.destroy_type = c.type;
        LmScrollRequest request{};
        request.lm = lm;
        request.lines = c.lines;
        EXPECT_EQ(lm_scroll(&request), 0) << "the list went away";
        Forget(lm);
    }
}

// A row inserted among the shown ones pushes the last off the bottom; an
// owner that deletes the list on that release gets -1, and the list is not
// touched again.
TEST_F(RowWindowTest, AnOwnerThatDeletesTheListWhenAnInsertPushesARowOff) {
    owner.count = 100;
    LM lm = Make(3);
    lm_row_window_home(lm);
    // Takes record 2 out of the cache, since inserting a cached record returns -1 without any
    // event. The deletion is armed afterwards because lm_delete_row sends a release of its own.
    lm_delete_row(lm, 1);
    ASSERT_EQ(Shown(lm), (std::vector<int32_t>{1, 3, 4}));
    owner.destroy_on = &lm;
    owner.destroy_type = kLmEvRecRelease;
    EXPECT_EQ(lm_insert_row(lm, 2, 0), -1);
    // Tells the two meanings of -1 apart: a refused insert would leave destroy_on set, while here
    // record 4 was pushed off and its release triggered the deletion.
    EXPECT_EQ(owner.destroy_on, nullptr) << "the release deleted the list";
    Forget(lm);
}

} // namespace
} // namespace xi_list_test

namespace xi_list_test {
namespace {

TEST_F(RowWindowTest, TheScrollBarFollowsTheOwnersPositions) {
    struct Case {
        const char* name;
        int32_t count, lines;
        // The figures are percentages of the owner's rows, rounded down. At the end of twenty, 17
        // rows lie above the window, so start is 85 and page is 3 of 20, or 15. With a thousand,
        // the window 4 to 6 gives 0.3 and 0.6, hence 0 and 0, and only the page is raised to 1.
        LmVScrollState want;
    } cases[] = {
        {"no rows: the whole bar", 0, 0, {0, 100, 100}},
        {"three of twenty at the top", 20, 0, {0, 15, 15}},
        {"at the end", 20, 1004, {85, 100, 15}},
        {"three of a thousand: never less than one", 1000, 5, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.count = c.count;
        LM lm = Make(3);
        lm_row_window_home(lm);
        if (c.lines) {
            LmScrollRequest request{};
            request.lm = lm;
            request.lines = c.lines;
            lm_scroll(&request);
        }
        LmVScrollState state{};
        ASSERT_TRUE(lm_vscroll_state(lm, &state));
        EXPECT_EQ(state.start, c.want.start);
        EXPECT_EQ(state.end, c.want.end);
        EXPECT_EQ(state.page, c.want.page);
    }
}

} // namespace
} // namespace xi_list_test

namespace xi_list_test {
namespace {

using SyncTest = ListManagerTest;

TEST_F(SyncTest, APartnerListFollowsTheVerticalScrolling) {
    owner.count = 100; // the fake owner's positions are the records' rows
    LM partner = Make(3, 10, 20, [](LmDef& d) { d.list_id = 2; });
    LM lead = Make(3, 10, 340, [](LmDef& d) {
        d.list_id = 1;
        // Names the partner by its list_id. The link is set on the lead alone, so scrolling passes
        // one way.
        d.sync_list_id = 2;
    });
    lm_row_window_home(partner);
    lm_row_window_home(lead);
    struct Step {
        const char* name;
        int32_t lines;
        int32_t top;
    } steps[] = {
        {"five rows down, three at most", 5, 4},
        {"a page down", 1002, 6},
        {"to the end", 1004, 98},
        {"home", 1003, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        LmScrollRequest request{};
        request.lm = lead;
        request.lines = s.lines;
        ASSERT_EQ(lm_scroll(&request), 1);
        int32_t first = 0;
        lm_get_visible_rows(lead, &first, nullptr);
        EXPECT_EQ(lm_get_rec_at_row(lead, first), s.top);
        // The call yields a row index, not a record, so it is turned into a record through the
        // partner's own rows before comparing.
        lm_get_visible_rows(partner, &first, nullptr);
        EXPECT_EQ(lm_get_rec_at_row(partner, first), s.top) << "the partner follows";
    }
    LmScrollRequest request{};
    request.lm = partner;
    // Both lists stand at record 1 after the last step, so a lead that followed this scroll would
    // no longer show 1 at its top.
    request.lines = 4;
    lm_scroll(&request);
    int32_t first = 0;
    lm_get_visible_rows(lead, &first, nullptr);
    EXPECT_EQ(lm_get_rec_at_row(lead, first), 1) << "the partner leads nothing";
}

// With resize_pending, the first scroll fits a list whose rows end above its
// bottom to them, and its window to the list; only once.
TEST_F(RowWindowTest, APendingResizeFitsTheListAndItsWindowToTheRows) {
    owner.count = 8; // rows taller than the smallest window the platform allows
    LM lm = Make(0, 10, 20, [](LmDef& d) {
        d.rect.bottom = d.rect.top + 300;
        d.resize_pending = 1;
    });
    lm_create_column(lm, 0, 1, 60, "a");
    LmMetrics before{};
    lm_get_metrics(lm, &before);
    LmScrollRequest home{};
    home.lm = lm;
    home.lines = 1003;
    ASSERT_EQ(lm_scroll(&home), 1);
    LmMetrics after{};
    lm_get_metrics(lm, &after);
    EXPECT_LT(after.rect.bottom, before.rect.bottom) << "shrunk to its eight rows";
    EXPECT_EQ(after.visible_rows, 8);
    XiRect client{};
    XinWindowClientRectGet(DocRecord(), &client);
    // The client height is compared with the list's bottom edge, not with its height: the window
    // has to end where the list ends.
    EXPECT_EQ(client.bottom - client.top, after.rect.bottom) << "the window follows the list";
    owner.count = 20;
    ASSERT_EQ(lm_scroll(&home), 1);
    LmMetrics again{};
    lm_get_metrics(lm, &again);
    EXPECT_EQ(again.rect.bottom, after.rect.bottom) << "the mark went with the first scroll";
}

} // namespace
} // namespace xi_list_test
