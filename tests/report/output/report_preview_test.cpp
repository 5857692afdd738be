// The report preview window and its spooler on the offscreen platform: the
// window's geometry, ids, menu and buttons; the journal and the positions
// it rebuilds, compared with a hand-made model; the status texts, the
// limit, scroll lock, sideways scrolling, the wheel; closing the window
// while the report still runs into it.

#include "report/output/report_preview.h"

#include <fstream>

#include "platform/window/message_queue.h"
#include "platform/window/shell.h"
#include "platform/window/win_constants.h"
#include "report/output/preview_spooler.h"
#include "tests/report/output/xi_output_fixture.h"
#include "xi/classes/change_list.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/classes/menu.h"
#include "xi/controls/button.h"
#include "xi/controls/scroll_bar.h"
#include "xi/controls/toggle.h"
#include "xi/lib/interface.h"
#include "xi/lib/preferences.h"
#include "xin/geometry.h"
#include "xin/menu.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

namespace xireporttest {
namespace {

using Journal = XiRwPreviewDataManagerImp;

// Keeps every line of a run.
class CollectingConsumer : public XiRwReportConsumerImp {
    XI_TYPE_KIND(CollectingConsumer, XiRwReportConsumerImp)

public:
    // The report runs inside the constructor, so the lines are complete as soon as the object
    // exists. No outside handle holds the object yet; without the extra count, the temporary
    // handle given to Generate would be the first and the last, and its release could delete the
    // object while it is still being built.
    explicit CollectingConsumer(const XiHandle<XiRwReportImp>& report) : XiRwReportConsumerImp(report) {
        IncRef();
        if (IsPrepared()) {
            GetReport()->Generate(XiHandle<XiRwReportConsumerImp>(this));
            GetReport()->Reset();
        }
        DecRef();
    }
    // Returning true lets the run go on. The handles keep the lines alive after the run, so a test
    // can later feed them to a window one at a time.
    bool OutputLine(const XiHandle<XiRwOutputLineImp>& line) override {
        lines.push_back(line);
        return true;
    }
    std::vector<XiHandle<XiRwOutputLineImp>> lines;
};

// Builds an output line without a report. Kinds numbered up to kRwOutDetail get one left-aligned
// text column 300 wide; kinds above that carry no column. The test depends on the order of the
// kind constants.
XiHandle<XiRwOutputLineImp> Line(uint32_t kind, uint16_t level, const char* text = "line") {
    auto line = XiMake<XiRwOutputLineImp>(kind, level, QFont("Arial", 10), QBrush());
    if (kind <= kRwOutDetail) {
        auto tokens = XiMake<XiRwTokenListImp>();
        tokens->Append(XiMake<XiRwTokenStringImp>(XiString(text), uint16_t{0}));
        line->AppendColumn(
            XiMake<XiRwOutputColumnImp>(uint16_t{300}, tokens, kRwAlignLeft, QFont("Arial", 10), QColor()));
    }
    return line;
}

// Tests either give Open a report for its layout alone, or collect a run with CollectingConsumer
// and pass its lines to the window with Feed or AddLine. Feeding by hand lets a test stop between
// two lines and look at the window, which a real run would not allow. Closing and sizing travel
// through the message queue and the deferred events, so both are drained before results are read.
class ReportPreviewTest : public XiOutputTest {
protected:
    void TearDown() override {
        // Tests close some windows themselves, so only those still open are closed here. The queue
        // is drained afterwards, while the handles still keep the window objects alive for their
        // last events.
        for (const auto& window : windows) {
            if (!window->IsGone() && !window->IsClosed())
                (void)window->Close(false);
        }
        plat::PumpUntilIdle();
        XiFlushDeferredEvents();
        // A consumer reads its report (which the window holds) until it goes.
        consumers.clear();
        windows.clear();
        // The help file name is shared by the whole process and one test changes it, so the plain
        // name is put back for the next test.
        XiRwSetHelpFile(XiString("ReportWriter.hlp"));
        XiOutputTest::TearDown();
    }
    // A preview window over the report, opened, its first event delivered.
    XiRwReportPreviewWindowImp& Open(const XiHandle<XiRwReportImp>& report) {
        // The consumer and the window refer to each other: the window takes the consumer when it
        // is made, and the consumer learns its window afterwards through SetWindow. Keep this
        // order, and set the window before anything runs.
        auto consumer = XiMake<XiRwReportPreviewImp>(report);
        auto window = XiMake<XiRwReportPreviewWindowImp>(report, consumer, XiHandle<XiWindowImp>());
        consumer->SetWindow(window);
        EXPECT_TRUE(window->Open());
        XiFlushDeferredEvents();
        plat::PumpUntilIdle();
        // The fixture's handle keeps the returned reference valid until TearDown, even after the
        // window was closed, which is what lets a test ask a closed window whether it is gone.
        windows.push_back(window);
        consumers.push_back(consumer);
        return *window;
    }
    static void Feed(XiRwReportPreviewWindowImp& window,
                     const std::vector<XiHandle<XiRwOutputLineImp>>& lines) {
        for (const auto& line : lines)
            EXPECT_TRUE(window.AddLine(line));
    }
    static XiRect RectOf(const XiControlImp* control) {
        XiRect r{};
        control->GetRect(r);
        return r;
    }
    // The order is top, left, bottom, right, as in XiRect::Set, and not the x before y that other
    // toolkits use.
    static XiRect Rect(int32_t top, int32_t left, int32_t bottom, int32_t right) {
        XiRect r{};
        r.Set(top, left, bottom, right);
        return r;
    }
    static XiNotifyEvent Scroll(int32_t action, uint16_t thumb = 0) {
        XiNotifyEvent event;
        event.action = action;
        event.thumb = thumb;
        return event;
    }

    std::vector<XiHandle<XiRwReportPreviewWindowImp>> windows;
    std::vector<XiHandle<XiRwReportPreviewImp>> consumers;
};

// Compares the four sides as one vector, so a failure prints both rectangles whole. Each argument
// is evaluated four times and must have no side effects.
#define EXPECT_RECT(actual, expected)                                                                        \
    EXPECT_EQ((std::vector<int32_t>{(actual).top, (actual).left, (actual).bottom, (actual).right}),          \
              (std::vector<int32_t>{(expected).top, (expected).left, (expected).bottom, (expected).right}))

TEST_F(ReportPreviewTest, TheWindowHasItsTitleIdsPlacesAndMenu) {
    XiRwReportPreviewWindowImp& window = Open(RowsReport(3));
    EXPECT_STREQ(XinWindowTitleGet(window.GetNativeWindow()), "Report Preview");
    const int32_t H = window.GetHeight();
    struct Case {
        const char* name;
        const XiControlImp* control;
        int32_t id;
    } const cases[] = {
        {"button bar", window.GetButtonBar(), 400},      {"corner box", window.GetCornerBox(), 401},
        {"Cancel", window.GetCancelButton(), 402},       {"Close", window.GetCloseButton(), 403},
        {"Scroll Lock", window.GetScrollLockBox(), 404}, {"status", window.GetStatusControl(), 405},
        {"vertical bar", window.GetVerticalBar(), 406},  {"horizontal bar", window.GetHorizontalBar(), 407},
    };
    // The ids run from 400 to 407 without a gap, so adding a control to the window shifts those
    // made after it and the focus ids below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->GetId(), c.id);
    }
    // The places are measured from the bottom edge H: the buttons are 32 high and end 4 above it,
    // and the check box is 24 high with its middle at the same height, H - 20.
    EXPECT_RECT(RectOf(window.GetCancelButton()), Rect(H - 36, 10, H - 4, 110));
    EXPECT_RECT(RectOf(window.GetCloseButton()), Rect(H - 36, 150, H - 4, 250));
    EXPECT_RECT(RectOf(window.GetScrollLockBox()), Rect(H - 32, 290, H - 8, 420));
    EXPECT_RECT(RectOf(window.GetStatusControl()), Rect(H - 36, 420, H - 4, 580));
    // The focus goes round in a ring, from Cancel (402) to Close (403) to Scroll Lock (404) and
    // back to Cancel.
    EXPECT_EQ(window.GetCancelButton()->GetNextFocusId(), 403);
    EXPECT_EQ(window.GetCloseButton()->GetNextFocusId(), 404);
    EXPECT_EQ(window.GetScrollLockBox()->GetNextFocusId(), 402);
    EXPECT_TRUE(window.GetInterface()->Options().GetOptionA());
    EXPECT_FALSE(window.GetInterface()->Options().GetOptionB());

    const XinMenu* menu = window.GetInterface()->GetMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->count, 1);
    const XinMenuItem& file = menu->items[0];
    EXPECT_EQ(file.tag, XiRwReportPreviewWindowImp::kMenuFile);
    EXPECT_STREQ(file.text, "&File");
    ASSERT_EQ(file.child_count, 1);
    EXPECT_EQ(file.children[0].tag, XiRwReportPreviewWindowImp::kMenuClose);
    EXPECT_STREQ(file.children[0].text, "&Close");
    EXPECT_TRUE(file.enabled && file.children[0].enabled);
    EXPECT_FALSE(file.children[0].checked || file.children[0].separator);

    // A second window counts its ids from 400 again.
    XiRwReportPreviewWindowImp& second = Open(RowsReport(3));
    EXPECT_EQ(second.GetButtonBar()->GetId(), 400);
    // Each call hands out a new number, as the two menu ids show. With 400 to 407 taken by the
    // controls, the next one is 408; a counter shared between windows would give more.
    EXPECT_EQ(second.NextControlId(), 408);
    EXPECT_EQ(second.NextMenuId(), 4000);
    EXPECT_EQ(second.NextMenuId(), 4001);
}

TEST_F(ReportPreviewTest, AWindowSizedBelowItsMinimumGrowsBackAtOnce) {
    XiRwReportPreviewWindowImp& window = Open(RowsReport(3));
    // The 40 is the height of the footer with the buttons; the rest is a metric asked from the
    // system, so the sum is not written as a fixed number.
    const int32_t minimum = 40 + XinMetricGet(2);
    // A height of 20 is less than the footer alone, so it is too small whatever the metric gives.
    XiSizeEvent small{window.GetWidth(), 20, false, false};
    // The event is handed over directly, but the window answers by sizing its native window, and
    // that change comes back as an event of its own. Hence both the queue and the deferred events
    // are drained before measuring.
    window.OnSize(small);
    plat::PumpUntilIdle();
    XiFlushDeferredEvents();
    XiRect client{};
    XinWindowClientRectGet(window.GetNativeWindow(), &client);
    EXPECT_EQ(client.bottom - client.top, minimum);
    EXPECT_EQ(window.GetHeight(), minimum) << "the grown size laid the window out";
    // A size at or above the minimum lays the buttons out on the new bottom.
    XiSizeEvent tall{window.GetWidth(), 300, false, false};
    window.OnSize(tall);
    // With a height of 300 the button runs from 300 - 36 = 264 to 300 - 4 = 296, and the footer
    // begins at 300 - 40 = 260.
    EXPECT_RECT(RectOf(window.GetCancelButton()), Rect(264, 10, 296, 110));
    EXPECT_EQ(window.GetFooterTop(), 260);
}

TEST_F(ReportPreviewTest, CancelScrollLockAndBothWaysOfClosing) {
    XiRwReportPreviewWindowImp& window = Open(RowsReport(3));
    XiCheckBoxImp* lock = window.GetScrollLockBox();
    EXPECT_TRUE(lock->IsChecked());
    // OnSelect itself turns the box over, so one call takes the mark away and the next sets it
    // again. The spooler follows the end just while the box is marked.
    window.OnSelect(XiHandle<XiControlImp>(lock));
    EXPECT_FALSE(lock->IsChecked());
    EXPECT_FALSE(window.GetDataManager().IsFollowingEnd());
    window.OnSelect(XiHandle<XiControlImp>(lock));
    EXPECT_TRUE(lock->IsChecked());
    EXPECT_TRUE(window.GetDataManager().IsFollowingEnd());

    EXPECT_TRUE(window.AddLine(Line(kRwOutDetail, 0)));
    // The second press shows that cancelling an already cancelled preview changes nothing.
    for (int press = 0; press < 2; ++press) {
        window.OnSelect(XiHandle<XiControlImp>(window.GetCancelButton()));
        EXPECT_STREQ(window.GetStatusText().c_str(), "Report Cancelled.");
    }
    // The refusal is how a running report learns of the cancel: AddLine answers false.
    EXPECT_FALSE(window.AddLine(Line(kRwOutDetail, 0)));
    EXPECT_EQ(window.GetDataManager().GetStoreCount(), 1) << "what was spooled stays";

    // The menu item and the button close alike.
    XiRwReportPreviewWindowImp& byMenu = Open(RowsReport(3));
    XiCommandEvent close{XiRwReportPreviewWindowImp::kMenuClose, false, false};
    byMenu.OnCommand(close);
    XiRwReportPreviewWindowImp& byButton = Open(RowsReport(3));
    byButton.OnSelect(XiHandle<XiControlImp>(byButton.GetCloseButton()));
    plat::PumpUntilIdle();
    XiFlushDeferredEvents();
    for (XiRwReportPreviewWindowImp* closed : {&byMenu, &byButton}) {
        EXPECT_TRUE(closed->IsGone());
        // A report may still be sending lines when its window goes, so AddLine on a closed window
        // has to refuse and not touch what is gone.
        EXPECT_FALSE(closed->AddLine(Line(kRwOutDetail, 0)));
    }
}

TEST_F(ReportPreviewTest, HelpGoesToTheReportWritersHelpFile) {
    // A name with a backslash (here one of this folder, written the
    // Windows way) is used as it is.
    const std::string kept = folder.string() + "\\Report.hlp";
    // The file is made under the folder's own spelling, while kept joins the two parts with a
    // backslash; opening the help has to find this file through that name.
    std::ofstream(folder / "Report.hlp") << "help";
    XiRwSetHelpFile(XiString(kept.c_str()));
    XiRwReportPreviewWindowImp& window = Open(RowsReport(1));
    EXPECT_FALSE(window.OnHelp());
    EXPECT_EQ(std::string(XiRwHelpFile().c_str()), kept);
    // The desktop's viewer takes no keyword: the file is what reaches it.
    EXPECT_NE(plat::test::LastShellOpen().find("Report.hlp"), std::string::npos)
        << plat::test::LastShellOpen();
    XiRwSetHelpFile(XiString("ReportWriter.hlp"));
    XiCommandEvent contents{XiRwReportWindowImp::kCommandHelpContents, false, false};
    window.OnCommand(contents);
    const std::string made = XiRwHelpFile().c_str();
    // A name without a backslash gets a folder in front of it when help is first asked for. The
    // last 17 characters are the backslash and the 16 of ReportWriter.hlp.
    EXPECT_EQ(made.substr(made.size() - 17), "\\ReportWriter.hlp");
    window.OnCommand(contents);
    EXPECT_EQ(std::string(XiRwHelpFile().c_str()), made) << "made absolute once";
    // Every other command reaches the base window, which hands the edit
    // commands to the interface's change list; the help commands do not.
    struct CountingDelta : XiDeltaImp {
        // The count is the probe: it goes up when a command reaches the change list, so 0 after
        // the two help commands shows that they were held back, and 1 after undo shows that the
        // way there works.
        bool Undo() override {
            ++undone;
            return true;
        }
        int undone = 0;
    };
    const auto delta = XiMake<CountingDelta>();
    window.GetInterface()->AddChange(delta);
    XiCommandEvent index{XiRwReportWindowImp::kCommandHelpIndex, false, false};
    window.OnCommand(index);
    window.OnCommand(contents);
    EXPECT_EQ(delta->undone, 0);
    XiCommandEvent undo{kXiCmdUndo, false, false};
    window.OnCommand(undo);
    EXPECT_EQ(delta->undone, 1);
}

// The journal of a page header, two outer rows and two inner rows each,
// and the positions its steps rebuild, against the hand-made model.
TEST_F(ReportPreviewTest, TheJournalRebuildsEveryPositionForwardAndBack) {
    const auto report = reporttest::NewReport();
    AddDetail(*report, kRwDetailPageHeader, "HEADTEXT");
    AddQuery(*report, "o", 2);
    AddDetail(*report, kRwDetailDetail, "outer");
    AddQuery(*report, "i", 2);
    AddDetail(*report, kRwDetailDetail, "inner");
    reporttest::AddLines(*report, "CC");
    const auto run = XiMake<CollectingConsumer>(report);
    // The window stands over an unrelated new report, because the lines come from the collected
    // run and not from the window's own.
    XiRwReportPreviewWindowImp& window = Open(reporttest::NewReport());
    Feed(window, run->lines);
    XiRwPreviewDataManagerImp& spooler = window.GetDataManager();
    EXPECT_STREQ(window.GetStatusText().c_str(), "Report Finished.");

    // Lines O1 I11 I12 O2 I21 I22 are 0 to 5; a line is popped when the
    // next line comes after the end of its group.
    const std::vector<std::pair<int32_t, uint16_t>> expected = {
        {Journal::kNewHeader, 0}, {Journal::kPushed, 0}, {Journal::kPushed, 1}, {Journal::kPopped, 1},
        {Journal::kPushed, 2},    {Journal::kPopped, 2}, {Journal::kPopped, 0}, {Journal::kPushed, 3},
        {Journal::kPushed, 4},    {Journal::kPopped, 4}, {Journal::kPushed, 5},
    };
    std::vector<std::pair<int32_t, uint16_t>> journal;
    for (const auto& entry : spooler.GetJournal())
        journal.emplace_back(entry.kind, entry.index);
    ASSERT_EQ(journal, expected);

    // Go to the top, then step forward and back; the page is the pinned
    // open lines, then the store from the position on.
    XiCommandEvent top{kRwPreviewTop, false, false};
    // The view followed the newest lines while they were fed, so it stands at the end and has to
    // be taken to the start first.
    window.OnCommand(top);
    struct Position {
        int32_t linePos;
        std::vector<int32_t> page;
    };
    // A step forward replays the journal up to and including the next pop. The first one pushes 0
    // and 1 and pops 1, which leaves position 2 with 0 pinned. The third only pops 0, so the
    // position stays at 3 and just the page changes. The last finds no more pops and runs to the
    // end: position 6, nothing left in the store, 3 and 5 pinned.
    const Position forward[] = {{0, {0, 1, 2, 3, 4, 5}}, {2, {0, 2, 3, 4, 5}}, {3, {0, 3, 4, 5}},
                                {3, {3, 4, 5}},          {5, {3, 5}},          {6, {3, 5}}};
    for (size_t i = 0; i < std::size(forward); ++i) {
        SCOPED_TRACE("forward " + std::to_string(i));
        if (i > 0) {
            EXPECT_TRUE(spooler.NextStep());
        }
        EXPECT_EQ(spooler.GetLinePos(), forward[i].linePos);
        EXPECT_EQ(spooler.PageIndexes(), forward[i].page);
    }
    EXPECT_FALSE(spooler.NextStep());
    // A step back undoes entries up to and including a pop, so it stops elsewhere than a step
    // forward. From the end it takes back the push of 5 and the pop of 4, which gives position 5
    // with 3 and 4 pinned, where the way forward showed only 3 and 5. The last step meets no pop
    // and ends at the top.
    const Position back[] = {{5, {3, 4, 5}},
                             {3, {0, 3, 4, 5}},
                             {3, {0, 2, 3, 4, 5}},
                             {2, {0, 1, 2, 3, 4, 5}},
                             {0, {0, 1, 2, 3, 4, 5}}};
    for (size_t i = 0; i < std::size(back); ++i) {
        SCOPED_TRACE("back " + std::to_string(i));
        EXPECT_TRUE(spooler.PreviousStep());
        EXPECT_EQ(spooler.GetLinePos(), back[i].linePos);
        EXPECT_EQ(spooler.PageIndexes(), back[i].page);
    }
    EXPECT_FALSE(spooler.PreviousStep()) << "one step back at position 0 stays there";
    EXPECT_EQ(spooler.GetLinePos(), 0);
}

TEST_F(ReportPreviewTest, SteppingBackBeforeANewHeaderShowsTheOneBeforeNeverTheEmptyEntry) {
    XiRwReportPreviewWindowImp& window = Open(reporttest::NewReport());
    const auto first = Line(kRwOutPageHeader, 0, "FIRST");
    const auto second = Line(kRwOutPageHeader, 0, "SECOND");
    Feed(window, {first, Line(kRwOutDetail, 0), Line(kRwOutEndOfPass, 0), Line(kRwOutDetail, 0),
                  Line(kRwOutEndOfPass, 0), second, Line(kRwOutDetail, 0), Line(kRwOutEndOfPass, 0),
                  Line(kRwOutEndOfReport, 0)});
    XiRwPreviewDataManagerImp& spooler = window.GetDataManager();
    const XiRwOutputLineViewerImp& viewer = *spooler.GetHeaderViewer();
    // The pointers are compared, not the texts: the viewer must hold the very line that was fed.
    EXPECT_EQ(viewer.GetLine().Get(), second.Get());
    while (spooler.NextStep()) {
    }
    EXPECT_EQ(spooler.GetHeaderIndex(), 2);
    // The assertion also ends the loop: if a step were refused while the index stays 2, the loop
    // would never finish.
    while (spooler.GetHeaderIndex() == 2)
        ASSERT_TRUE(spooler.PreviousStep());
    EXPECT_EQ(viewer.GetLine().Get(), first.Get());
    while (spooler.PreviousStep()) {
    }
    EXPECT_EQ(spooler.GetHeaderIndex(), 0);
    EXPECT_EQ(viewer.GetLine().Get(), first.Get());
}

TEST_F(ReportPreviewTest, TheStatusCountsEveryTwentiethLineThenTheEnd) {
    const auto report = RowsReport(30);
    const auto run = XiMake<CollectingConsumer>(report);
    XiRwReportPreviewWindowImp& window = Open(reporttest::NewReport());
    std::vector<std::string> statuses;
    for (const auto& line : run->lines) {
        EXPECT_TRUE(window.AddLine(line));
        const std::string status = window.GetStatusText().c_str();
        if (statuses.empty() || statuses.back() != status)
            statuses.push_back(status);
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"", "Spooling line 20", "Report Finished."}));
}

TEST_F(ReportPreviewTest, TheSpoolerStopsWithAWarningWhenFull) {
    XiRwReportPreviewWindowImp& window = Open(reporttest::NewReport());
    const auto line = Line(kRwOutDetail, 0);
    // Exactly the limit is accepted, without a warning; the single line after the loop is the
    // first to be refused, and it gives one warning.
    for (int i = 0; i < kXiRwPreviewMaxLines; ++i) {
        // One handle for every row keeps the test quick; the spooler only
        // reads the line.
        if (!window.AddLine(
                XiMake<XiRwOutputLineImp>(uint32_t{kRwOutDetail}, uint16_t{0}, QFont(), QBrush()))) {
            FAIL() << "refused at " << i;
        }
    }
    EXPECT_TRUE(application->warnings.empty());
    EXPECT_FALSE(window.AddLine(line));
    ASSERT_EQ(application->warnings.size(), 1u);
    EXPECT_NE(application->warnings[0].find("preview"), std::string::npos) << application->warnings[0];
}

TEST_F(ReportPreviewTest, ScrollLockIgnoresTheScrollBarUntilTheReportEnds) {
    const auto report = RowsReport(200);
    const auto run = XiMake<CollectingConsumer>(report);
    XiRwReportPreviewWindowImp& window = Open(reporttest::NewReport());
    XiRwPreviewDataManagerImp& spooler = window.GetDataManager();
    // Everything but the end of the report.
    for (size_t i = 0; i + 1 < run->lines.size(); ++i)
        ASSERT_TRUE(window.AddLine(run->lines[i]));
    // The last collected line, the end of the report, is held back up to here, because the lock
    // blocks the scroll bar only until that line has come.
    const int32_t followed = spooler.GetLinePos();
    // How many lines fit on the page depends on the font and the window height, so the test asks
    // for a lower bound and not for an exact position.
    EXPECT_GT(followed, 100) << "the view follows the newest lines";
    XiNotifyEvent top = Scroll(5, 0);
    (void)window.OnTabChange(XiHandle<XiControlImp>(window.GetVerticalBar()), top);
    EXPECT_EQ(spooler.GetLinePos(), followed);
    // With the end of the report in, the very same event that was ignored above now moves the view
    // to the top.
    ASSERT_TRUE(window.AddLine(run->lines.back()));
    (void)window.OnTabChange(XiHandle<XiControlImp>(window.GetVerticalBar()), top);
    EXPECT_EQ(spooler.GetLinePos(), 0);

    // The wheel steps by the preference's number of lines.
    xi_set_pref(13, 2);
    // One notch of the wheel is 120, and a negative value turns towards the user, which moves
    // down. From position 0 with two lines a notch the view lands on 2.
    XiMouseEvent wheel(XiPoint{10, 10}, false, false, 2, -120);
    (void)window.OnMouseWheel(wheel);
    EXPECT_EQ(spooler.GetLinePos(), 2);
}

TEST_F(ReportPreviewTest, SidewaysScrollingOnlyInAWindowNarrowerThanTheReport) {
    struct Case {
        int16_t width; // of the report, hundredths of an inch
        int32_t offset;
    } const cases[] = {{300, 0}, {3000, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const auto report = RowsReport(3);
        // The width is set before the window opens over the report. 300 is 3 inches and fits, so
        // the step to the right does nothing; 3000 is 30 inches, and one step moves the page by
        // 40.
        report->SetWidth(c.width);
        XiRwReportPreviewWindowImp& window = Open(report);
        XiNotifyEvent right = Scroll(2);
        (void)window.OnTabChange(XiHandle<XiControlImp>(window.GetHorizontalBar()), right);
        EXPECT_EQ(window.GetDataManager().GetHOffset(), c.offset);
    }
}

// Closing the window while the report runs into it: the close request is
// handled among the pending events inside the spooler, the run ends at the
// next line, and nothing is used after it was freed.
TEST_F(ReportPreviewTest, ClosingTheWindowWhileTheReportRunsEndsTheRun) {
    const auto report = RowsReport(200);
    auto consumer = XiMake<XiRwReportPreviewImp>(report);
    // Made by hand and not through Open, because the fixture would keep a handle until TearDown
    // and the window could then not go away during the run.
    auto window = XiMake<XiRwReportPreviewWindowImp>(report, consumer, XiHandle<XiWindowImp>());
    consumer->SetWindow(window);
    ASSERT_TRUE(window->Open());
    XiFlushDeferredEvents();
    plat::PumpUntilIdle();
    // This handle keeps the spooler alive after its window is gone, so that the checks at the end
    // can still ask it.
    const XiHandle<XiRwPreviewDataManagerImp> spooler(&window->GetDataManager());
    // Posting only puts the request in the queue. Nothing handles it before Run, so the close
    // falls in the middle of the running report.
    plat::PostMessage(window->GetNativeWindow()->native->GetSafeHwnd(), plat::WM_CLOSE, 0, 0);
    window.Reset(); // only the run and the window list hold it now
    consumer->Run();
    EXPECT_TRUE(spooler->IsCancelled());
    EXPECT_EQ(spooler->GetStoreCount(), 0) << "what was spooled went with the window";
    // The spooler outlives the window here, so its way back to the window must have been cleared
    // and not left pointing at freed memory.
    EXPECT_EQ(spooler->GetWindow(), nullptr);
    plat::PumpUntilIdle();
    XiFlushDeferredEvents();
}

} // namespace
} // namespace xireporttest
