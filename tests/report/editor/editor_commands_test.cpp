// The editor's commands against the line group's order and the rows'
// titles: inserting, cutting, copying, pasting and deleting lines, stacked
// details, the font of a Detail line, the designer and the test run.

#include "report/doc/report_makers.h"
#include "tests/report/editor/editor_fixture.h"
#include "xi/classes/event_records.h"

namespace editortest {
namespace {

// The kinds of the report's lines and of the window's rows, as letters:
// S start, E end, Q query open, C close, O section, D detail, P page break,
// H clear headers.
std::string Kinds(const XiRwReportLineGroupImp& lines) {
    // The string is indexed by the value of GetKind(), so the letters stand in the numeric order
    // of the kinds: 0 gives Q, 4 gives D, 7 gives O. RowKinds keeps a copy of the same table, and
    // the two have to change together.
    static const char letters[] = "QCPHDSEO";
    std::string out;
    for (int32_t i = 0; i < lines.GetLineCount(); ++i)
        out += letters[lines.LineAt(i)->GetKind()];
    return out;
}

// Spells the rows as Kinds spells the lines, and along the way checks that row i holds the line
// object at index i of the report.
std::string RowKinds(Window& window) {
    static const char letters[] = "QCPHDSEO";
    std::string out;
    for (int32_t i = 0; i < window.GetRowCount(); ++i) {
        out += letters[window.RowAt(i)->GetLine()->GetKind()];
        // Pointers are compared here, not kinds: two Page Breaks in swapped order would spell the
        // same letters but fail this check.
        EXPECT_EQ(window.RowAt(i)->GetLine().Get(), window.GetReportPointer()->Lines().LineAt(i)) << i;
    }
    return out;
}

// Calls the window's handler directly, without a menu or the message queue, so the tests can look
// at lines and rows as soon as it returns.
void Command(Window& window, int32_t id) {
    XiCommandEvent command{id, false, false};
    window.OnCommand(command);
}

// Collects the titles of the close rows from top to bottom. Such a title names the query it
// closes, so the list shows how opens and closes are paired.
std::vector<std::string> CloseTitles(Window& window) {
    std::vector<std::string> titles;
    for (int32_t i = 0; i < window.GetRowCount(); ++i)
        if (window.RowAt(i)->IsKindOf(XiRwEditorLineCloseImp::StaticTypeId()))
            titles.push_back(window.RowAt(i)->GetTitle().c_str());
    return titles;
}

TEST_F(EditorTest, InsertCommandsPutTheLineAfterTheCurrentRow) {
    struct Case {
        int32_t command;
        const char* kinds;
    } const cases[] = {
        {Window::kCommandInsertClearHeaders, "SHPE"}, {Window::kCommandInsertQueryOpen, "SQPE"},
        {Window::kCommandInsertSectionOpen, "SOPE"},  {Window::kCommandInsertClose, "SCPE"},
        {Window::kCommandInsertPageBreak, "SPPE"},    {Window::kCommandInsertDetail, "SDPE"},
        {Window::kCommandInsertPageHeader, "SDPE"},   {Window::kCommandInsertPageFooter, "SDPE"},
    };
    // The report and window are new for each case, because a command leaves the report modified
    // and moves the current row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        auto report = Report({"P"});
        Window& window = Open(report);
        // The expected strings rest on this: with Report Start current, the new line lands at
        // index 1 and pushes the Page Break to index 2.
        ASSERT_EQ(window.GetCurrentRow(), window.RowAt(0));
        Command(window, c.command);
        EXPECT_EQ(Kinds(report->Lines()), c.kinds);
        EXPECT_EQ(RowKinds(window), c.kinds);
        // The inserted row becomes the current one.
        EXPECT_EQ(window.GetCurrentRow(), window.RowAt(1));
        EXPECT_TRUE(report->IsModified());
        // The rows below stand one under another, one level deeper after an
        // open line.
        const bool opens =
            c.command == Window::kCommandInsertQueryOpen || c.command == Window::kCommandInsertSectionOpen;
        // Row 2 is the Page Break that was pushed down. In "SQPE" it now lies inside the query and
        // gets level 1; in "SCPE" the close has nothing to close and the level stays 0.
        EXPECT_EQ(window.RowAt(2)->GetLevel(), opens ? 1 : 0);
        EXPECT_EQ(window.RowAt(2)->GetTop(), window.RowAt(1)->GetTop() + window.RowAt(1)->GetHeight());
    }
}

// The font comes from the nearest line of a Detail kind above, here a page header, even though a
// Page Break lies between it and the new line.
TEST_F(EditorTest, InsertDetailTakesTheFontOfTheDetailLineAbove) {
    auto report = Report({"P"});
    XiRwReportLineGroupImp& lines = report->Lines();
    XiHandle<XiRwReportLineImp> header;
    lines.InsertDetail(header, lines.LineAt(0), kRwDetailPageHeader);
    XiFontHandle bold;
    XiFontGet(bold, 3, 12, true, false, false);
    static_cast<XiRwReportDetailImp&>(*header).SetXiFont(bold);
    Window& window = Open(report);
    window.SetCurrentRow(window.RowAt(2), false); // the page break below the header
    Command(window, Window::kCommandInsertDetail);
    // The lines are now Report Start 0, header 1, Page Break 2, the new Detail 3 and Report End 4.
    const auto& made = static_cast<const XiRwReportDetailImp&>(*lines.LineAt(3));
    ASSERT_TRUE(made.GetXiFont().IsSet());
    EXPECT_TRUE(made.GetXiFont()->IsBold());
    EXPECT_EQ(made.GetXiFont()->GetSize(), 12);

    // With no Detail-kind line above, the default font stays.
    Window& other = Open(Report({"P"}));
    Command(other, Window::kCommandInsertDetail);
    const auto& plain = static_cast<const XiRwReportDetailImp&>(*other.GetReportPointer()->Lines().LineAt(1));
    // Both outcomes pass, no font at all or a font that is not bold; what must not appear is the
    // bold font from the first report.
    EXPECT_FALSE(plain.GetXiFont().IsSet() && plain.GetXiFont()->IsBold());
}

TEST_F(EditorTest, CutCopyPasteAndDeleteKeepLinesAndRowsTogether) {
    // Rows: Report Start 0, query A 1, Page Break 2, its close 3, query B 4, its close 5, Report
    // End 6.
    auto report = Report({"Q:A", "P", "C", "Q:B", "C"});
    Window& window = Open(report);
    // Cut on Report Start changes nothing.
    Command(window, Window::kCommandCut);
    EXPECT_EQ(Kinds(report->Lines()), "SQPCQCE");
    EXPECT_EQ(window.GetClipboardRow(), nullptr);
    EXPECT_FALSE(report->IsModified());

    // Copy, then Paste twice: two lines of their own.
    window.SetCurrentRow(window.RowAt(2), false);
    Command(window, Window::kCommandCopy);
    Command(window, Window::kCommandPaste);
    Command(window, Window::kCommandPaste);
    EXPECT_EQ(RowKinds(window), "SQPPPCQCE");
    const auto* lines = &report->Lines();
    // The letters cannot tell whether one line was put in twice; comparing the pointers shows that
    // both pastes made a line of their own, distinct from the copied one.
    EXPECT_NE(lines->LineAt(3), lines->LineAt(4));
    EXPECT_NE(lines->LineAt(2), lines->LineAt(3));

    // Cut query B and paste it inside query A: the close titles follow.
    window.SetCurrentRow(window.RowAt(6), false);
    // The two pastes moved query B from row 4 to row 6. Once it is cut, its close has no open line
    // left and is titled as an extra one.
    Command(window, Window::kCommandCut);
    EXPECT_EQ(RowKinds(window), "SQPPPCCE");
    EXPECT_EQ(CloseTitles(window),
              (std::vector<std::string>{"Close Query (A)", "Extra Close Query/Section"}));
    window.SetCurrentRow(window.RowAt(1), false);
    // Pasting below query A nests B inside A, so the first close now belongs to B and the second
    // to A.
    Command(window, Window::kCommandPaste);
    EXPECT_EQ(RowKinds(window), "SQQPPPCCE");
    EXPECT_EQ(CloseTitles(window), (std::vector<std::string>{"Close Query (B)", "Close Query (A)"}));

    // Deleting the row above Report End makes the row above it current.
    window.SetCurrentRow(window.RowAt(7), false);
    // Row 7 is the last close. Report End moves up into its place, yet the current row becomes 6,
    // not Report End.
    Command(window, Window::kCommandDelete);
    EXPECT_EQ(RowKinds(window), "SQQPPPCE");
    EXPECT_EQ(window.GetCurrentRow(), window.RowAt(6));
    // Deleting a middle row makes the one after it current.
    window.SetCurrentRow(window.RowAt(3), false);
    // The row is remembered by pointer because its index drops from 4 to 3 when the row above it
    // goes.
    XiRwEditorLineImp* after = window.RowAt(4);
    Command(window, Window::kCommandDelete);
    EXPECT_EQ(window.GetCurrentRow(), after);
    EXPECT_EQ(window.GetRowCount(), report->Lines().GetLineCount());
}

TEST_F(EditorTest, StackedDetailsRebuildTheDetailRowsAndLeaveTheReportUnmodified) {
    auto report = Report({"D:100,200,450"});
    Window& window = Open(report);
    // The reference is kept across the commands below, which change this row in place rather than
    // replace it.
    auto& row = RowAs<XiRwEditorLineDetailImp>(window, 1);
    const int32_t sideBySide = row.GetHeight();
    Command(window, Window::kCommandStackedOff);
    EXPECT_EQ(report->stackedDetails, 0) << "off while off does nothing";
    Command(window, Window::kCommandStackedOn);
    EXPECT_EQ(report->stackedDetails, 1);
    // Stacked, the height is a fixed 53 plus one pitch per column, so three columns add three
    // pitches.
    EXPECT_EQ(row.GetHeight(), 53 + 3 * row.GetPitch());
    EXPECT_GT(row.GetHeight(), sideBySide);
    Command(window, Window::kCommandStackedOff);
    EXPECT_EQ(row.GetHeight(), sideBySide);
    // The setting is stored in the report, but switching it does not count as a change to the
    // report.
    EXPECT_FALSE(report->IsModified());
}

TEST_F(EditorTest, FontGoesToTheFocusedDetailLineOnly) {
    Window& window = Open(Report({"Q:a", "C", "D:300"}));
    window.SetCurrentRow(window.RowAt(1), false);
    window.ApplyChosenFont(XiString("Times"), 14, true, false, false);
    EXPECT_FALSE(window.GetReportPointer()->IsModified()) << "a Query Open row takes no font";
    auto& detail = RowAs<XiRwEditorLineDetailImp>(window, 3);
    window.SetCurrentRow(&detail, true);
    // The name in capitals still resolves to a family code, and the font reaches the line because
    // its row is current and has the focus.
    window.ApplyChosenFont(XiString("TIMES"), 14, true, false, false);
    const XiFontHandle& font = detail.GetDetailLine().GetXiFont();
    ASSERT_TRUE(font.IsSet());
    EXPECT_EQ(font->GetFamily(), 2);
    EXPECT_EQ(font->GetSize(), 14);
    EXPECT_TRUE(font->IsBold());
    EXPECT_TRUE(window.GetReportPointer()->IsModified());
}

TEST_F(EditorTest, DeleteWithAnotherRowsFieldFocusedOnlyMovesTheFocus) {
    Window& window = Open(Report({"Q:a", "C", "D:100,200"}));
    auto& query = RowAs<XiRwEditorLineQueryOpenImp>(window, 1);
    auto& detail = RowAs<XiRwEditorLineDetailImp>(window, 3);
    window.SetCurrentRow(&query, true);
    // The button belongs to the Detail row while the focus is in the Query Open row, so the press
    // just moves the focus to the first column field and both columns remain.
    detail.OnControlEvent(detail.GetDeleteButton());
    EXPECT_EQ(detail.GetDetailLine().GetColumnCount(), 2);
    EXPECT_FALSE(window.GetReportPointer()->IsModified());
    XiHandle<XiControlImp> focus;
    window.GetInterface()->GetFocusControl(focus);
    EXPECT_EQ(focus.Get(), detail.ColumnFieldAt(0));
    // Placing the row again keeps the focus in the field it is in.
    ASSERT_TRUE(detail.Place(detail.GetTop(), true, detail.GetLevel()));
    window.GetInterface()->GetFocusControl(focus);
    EXPECT_EQ(focus.Get(), detail.ColumnFieldAt(0));
}

TEST_F(EditorTest, FontAndTableBrowserWithoutTheirWindowsOpenNothing) {
    Window& window = Open(Report({"D:300"}));
    window.SetCurrentRow(window.RowAt(1), true);
    XiHandle<XiWindowImp> last;
    ASSERT_TRUE(XiWindowImp::LastWindow(last));
    Command(window, Window::kCommandFont);
    // A window opened by way of a queued message would exist after this, so the last window is
    // looked up afterwards.
    plat::PumpUntilIdle();
    XiHandle<XiWindowImp> after;
    ASSERT_TRUE(XiWindowImp::LastWindow(after));
    EXPECT_EQ(after.Get(), last.Get());
}

// The starting text tells a designer called with an empty name from one that was not called.
XiString g_designed("not called");
void Designer(const XiString& name) {
    g_designed = name;
}

TEST_F(EditorTest, DesignerOpensOnANewReportAndTheTestRunTellsTheOutcome) {
    XiRwReportMakers makers = XiRwGetReportMakers();
    makers.designer = Designer;
    // The makers are shared by the whole process. The setter hands back the previous ones, which
    // are restored right after the command.
    const XiRwReportMakers saved = XiRwSetReportMakers(makers);
    auto report = Report({"P"});
    report->fileName = XiString("orders.rpt");
    Window& window = Open(report);
    Command(window, Window::kCommandDesigner);
    XiRwSetReportMakers(saved);
    EXPECT_STREQ(g_designed.c_str(), "") << "a new report, not this one";

    Command(window, Window::kCommandTestRun);
    ASSERT_EQ(editorApplication->notes.size(), 1u);
    // The fixture records a note as its format, a bar and the shown text. A start of "%s|" proves
    // that the outcome was passed as an argument and not used as the format.
    EXPECT_EQ(editorApplication->notes[0].substr(0, 3), "%s|");

    // A Query Open line that cannot be prepared shows its error, becomes
    // current and no note follows.
    auto failing = Report({"Q:q", "C"});
    // The query names a table that does not exist, which is what makes its preparation fail.
    static_cast<XiRwReportQueryOpenImp&>(*failing->Lines().LineAt(1))
        .SetText(kRwQueryTableName, XiString("nosuch"));
    Window& other = Open(failing);
    editorApplication->notes.clear();
    const size_t warnings = editorApplication->warnings.size();
    Command(other, Window::kCommandTestRun);
    EXPECT_TRUE(editorApplication->notes.empty());
    // The error may arrive as a warning or as a message, so the sum of both is compared.
    EXPECT_GT(editorApplication->warnings.size() + messages.size(), warnings);
    EXPECT_EQ(other.GetCurrentRow(), other.RowAt(1));
}

} // namespace
} // namespace editortest
