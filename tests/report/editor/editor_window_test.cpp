// The editor window on the offscreen platform: its rectangle and controls,
// the shared "ReportMenu" and its toolbars, the current row, and closing a
// modified report.

#include "platform/window/test_answerer.h"
#include "report/doc/report_module.h"
#include "tests/report/editor/editor_fixture.h"
#include "tests/xi/classes/resource_fixture.h"
#include "xi/classes/menu.h"
#include "xi/classes/menu_defs.h"
#include "xi/controls/rect_frame.h"
#include "xi/controls/scroll_bar.h"
#include "xin/main_frame.h"
#include "xin/window_ops.h"

namespace editortest {
namespace {

// Checks a window opened without a menu definition. The size follows the main frame, less 50
// pixels each way, but the right edge never falls below 610 however narrow the frame is.
TEST_F(EditorTest, WindowFillsTheMainFrameWithCanvasAndScrollBar) {
    Window& window = Open(Report({"P"}));
    const XiRect frame = XiMake<XiWindowImp>(XinWindowMainFrameGet())->GetPixelRect();
    const XiRect rect = window.GetInterface()->GetDefinitionRect();
    EXPECT_EQ(rect.right, std::max(frame.right - 50, 610));
    EXPECT_EQ(rect.bottom, frame.bottom - 50);
    EXPECT_STREQ(XinWindowTitleGet(window.GetNativeWindow()), "Edit Report");
    EXPECT_EQ(window.GetCanvas()->GetId(), 300);
    const XiRect area = window.GetRowArea();
    EXPECT_EQ(area.bottom, rect.bottom - rect.top);
    EXPECT_EQ(window.GetViewHeight(), area.bottom);
    XiRect bar{};
    window.GetScrollBar()->GetRect(bar);
    // The bar starts where the row area ends, with neither a gap nor an overlap.
    EXPECT_EQ(bar.left, area.right);
    EXPECT_EQ(window.GetScrollBar()->GetId(), 400) << "the first id of the window";
    EXPECT_FALSE(window.HasMenu()) << "no menu definition, no menu";
    EXPECT_EQ(window.GetInterface()->GetMenu(), nullptr);
    // The count is kept for the class, not per window, so this holds only if no window of an
    // earlier test is still counted.
    EXPECT_EQ(Window::GetWindowCount(), 1);
    // The rows stand one under another from the top.
    int32_t y = 0;
    // y adds up the heights so far, so a gap or an overlap between two rows fails at the index of
    // the lower one. The sum left at the end must also be the total height.
    for (int32_t i = 0; i < window.GetRowCount(); ++i) {
        EXPECT_EQ(window.RowAt(i)->GetTop(), y) << i;
        y += window.RowAt(i)->GetHeight();
    }
    EXPECT_EQ(window.GetTotalHeight(), y);
    EXPECT_EQ(window.GetCurrentRow(), window.RowAt(0));
    EXPECT_TRUE(window.RowAt(0)->GetFocusBox()->IsChecked());
}

TEST_F(EditorTest, ReportEndNeverBecomesCurrentAndTheFocusBoxChoosesItsRow) {
    Window& window = Open(Report({"P", "D:300"}));
    XiRwEditorLineImp* end = window.RowAt(window.GetRowCount() - 1);
    // The request is ignored rather than redirected: row 0, current since the window opened, stays
    // current.
    window.SetCurrentRow(end, true);
    EXPECT_EQ(window.GetCurrentRow(), window.RowAt(0));
    XiRwEditorLineImp* detail = window.RowAt(2);
    // Calls the box's select handler directly, as a click would. That one call has to move the
    // current row, clear the old row's box and put the focus into the first column field of the
    // detail row.
    detail->GetFocusBox()->OnSelect(XiHandle<XiControlImp>(detail->GetFocusBox()));
    EXPECT_EQ(window.GetCurrentRow(), detail);
    EXPECT_TRUE(detail->GetFocusBox()->IsChecked());
    EXPECT_FALSE(window.RowAt(0)->GetFocusBox()->IsChecked());
    XiHandle<XiControlImp> focus;
    window.GetInterface()->GetFocusControl(focus);
    EXPECT_EQ(focus.Get(), RowAs<XiRwEditorLineDetailImp>(window, 2).ColumnFieldAt(0));
    // Looking a row up by its report line must lead back to the same row object.
    EXPECT_EQ(window.FindRowOfLine(detail->GetLine().Get()).Get(), detail);
}

TEST_F(EditorTest, ClosingAModifiedReportAsksAndCancelKeepsTheWindow) {
    EditorApplication* asking = editorApplication;
    // The answers are used up in order, one for each question that closing asks.
    asking->answers = {2, 1}; // Cancel, then Discard
    auto report = Report({"P"});
    Window& window = Open(report);
    report->MarkModified();
    EXPECT_FALSE(window.Close(false));
    EXPECT_FALSE(window.IsClosed());
    // The cast turns the window pointer into the link base that the line group stores, so both
    // sides compare as the same type. A cancelled close must leave this link in place.
    EXPECT_EQ(report->Lines().GetEditor(), static_cast<XiRwLineEditorLink*>(&window));
    EXPECT_TRUE(window.Close(false));
    // Two questions mean that the cancelled attempt left the report modified, so the second
    // attempt had to ask again.
    EXPECT_EQ(asking->questions.size(), 2u);
    // The test still holds the report here, so its lines can be read after the window has closed.
    EXPECT_EQ(report->Lines().GetEditor(), nullptr) << "the group forgets a closed window";
}

class EditorMenuTest : public EditorTest {
protected:
    // Builds the definition from text: the string stream feeds the parser, and the resource reads
    // the parser's output against the menu schema. A new call replaces both members, so they
    // belong to the definition built last.
    XiResource MenuDefinition() {
        errors = XiMake<XiErrorGroupImp>(0);
        definitions = XiMake<XiResVariableContextImp>();
        const std::string text =
            "Item{Text(\"Report\") Item{Text(\"Tables\") Id(2014)} Item{Text(\"Text\") Id(2015)}}";
        auto stream = XiMake<XiResStringStreamImp>(XiString(text.c_str()), XiError(errors));
        auto parser = XiMake<XiResParseImp>(stream, XiError(errors), 0);
        return XiMake<XiResourceImp>(XiResStream(parser), XiResProperty(xi_test::MenuSchema()),
                                     XiResScope(definitions.Get()), XiError(errors), nullptr, 0, 1, 1);
    }
    XiHandle<XiErrorGroupImp> errors;
    XiHandle<XiResVariableContextImp> definitions;
};

TEST_F(EditorMenuTest, TheSecondWindowSharesReportMenuAndAPlainWindowHasNone) {
    XiResource definition = MenuDefinition();
    Window& first = Open(Report({"P"}), definition.Get());
    ASSERT_NE(Window::GetSharedMenu(), nullptr);
    EXPECT_TRUE(first.HasMenu());
    EXPECT_NE(first.GetInterface()->GetMenu(), nullptr);
    ASSERT_EQ(first.GetInterface()->GetTexts().GetCount(), 1);
    // This text appears nowhere in the definition, whose top item is called "Report".
    EXPECT_STREQ(first.GetInterface()->GetTexts().At(0).c_str(), "Report Writer");
    EXPECT_NE(first.GetTablesItem(), nullptr);

    XiResource again = MenuDefinition();
    // The pointer is kept before the second window opens, because only comparing it afterwards
    // shows that the second definition did not build another menu.
    XiResMenuImp* shared = Window::GetSharedMenu();
    Window& second = Open(Report({"P"}), again.Get());
    EXPECT_EQ(Window::GetSharedMenu(), shared) << "built once";
    EXPECT_EQ(second.GetTablesItem(), nullptr) << "filled by the first window only";
    EXPECT_TRUE(second.HasMenu());

    // A shared menu exists by now, yet a window opened without a definition must not pick it up.
    Window& plain = Open(Report({"P"}));
    EXPECT_FALSE(plain.HasMenu());
    EXPECT_EQ(Window::GetWindowCount(), 3);
}

TEST_F(EditorMenuTest, ShutdownEmptiesTheSharedObjectsAndTheyComeBackOnUse) {
    XiRwRegisterEditorShutdown();
    // With nothing ever opened, shutdown leaves everything empty.
    XiRwReportModuleShutdown();
    EXPECT_STREQ(XiRwHelpFile().c_str(), "");
    EXPECT_EQ(Window::GetSharedMenu(), nullptr);
    // Set after the first shutdown, which would have emptied it again.
    XiRwSetHelpFile(XiString("ReportWriter.hlp"));

    XiResource definition = MenuDefinition();
    Window& window = Open(Report({"Q:a", "C"}), definition.Get());
    // The menu must exist at this point, or finding it null after the shutdown would prove
    // nothing.
    ASSERT_NE(Window::GetSharedMenu(), nullptr);
    EXPECT_STREQ(XiRwHelpFile().c_str(), "ReportWriter.hlp");
    // The window is still open during this shutdown, and its report is used again below.
    XiRwReportModuleShutdown();
    EXPECT_STREQ(XiRwHelpFile().c_str(), "");
    EXPECT_EQ(Window::GetSharedMenu(), nullptr);
    EXPECT_EQ(Window::GetFieldCommandCount(), 0);
    // A Query Open line made afterwards builds its schema again.
    XiRwReportLineGroupImp& lines = window.GetReportPointer()->Lines();
    XiHandle<XiRwReportLineImp> line;
    // The new line comes back through the first argument. The cast below relies on this call
    // producing a Query Open line.
    lines.InsertQueryOpen(line, lines.LineAt(0));
    auto& query = static_cast<XiRwReportQueryOpenImp&>(*line);
    query.SetText(kRwQueryQueryName, XiString("again"));
    EXPECT_STREQ(query.GetText(kRwQueryQueryName).c_str(), "again");
    // Puts back an empty set of steps, so that the editor's shutdown does not stay registered for
    // later tests in the same process.
    XiRwSetModuleShutdownSteps(XiRwModuleShutdownSteps{});
}

} // namespace
} // namespace editortest
