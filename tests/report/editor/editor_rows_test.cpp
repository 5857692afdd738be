// The editor rows on the offscreen platform: nesting and titles, the base
// placement, the Open Section, Detail and Query Open rows' geometry and
// edits, the report fields' store, and the ruler driven by XI mouse events.

#include "report/editor/ruler.h"
#include "tests/report/editor/editor_fixture.h"
#include "xi/classes/event_records.h"
#include "xi/controls/rect_frame.h"
#include "xi/controls/text.h"

namespace editortest {
namespace {

using Q = XiRwEditorLineQueryOpenImp;

// Checks editor rows by opening small reports written as words ("Q:A" a query, "S" a section,
// "D:100" a detail line, "C" a close) and reading the rows' state and rectangles back. Edits go
// through the row, field or ruler methods that the controls would call, and the report line and
// its modified flag are checked afterwards. Rectangles are given as top, left, bottom, right.
// Several tests open one window per case, so rows and sizes are fetched anew from each window.
TEST_F(EditorTest, RowsNestByTheirOpenLinesAndCloseRowsNameWhatTheyClose) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<int32_t> levels;     // of every row, Report Start to Report End
        std::vector<std::string> closes; // titles of the close rows in order
    } const cases[] = {
        {"close right after start", {"C"}, {0, 0, 0}, {"Extra Close Query/Section"}},
        {"nested queries",
         {"Q:A", "Q:B", "C", "C"},
         {0, 0, 1, 1, 0, 0},
         {"Close Query (B)", "Close Query (A)"}},
        {"section around a query",
         {"S", "Q:inner", "D:100", "C", "C"},
         {0, 0, 1, 2, 1, 0, 0},
         {"Close Query (inner)", "Close Section"}},
        {"section inside a query",
         {"Q:A", "S", "C", "C"},
         {0, 0, 1, 1, 0, 0},
         {"Close Section", "Close Query (A)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window& window = Open(Report(c.words));
        ASSERT_FALSE(window.IsNarrowScreen()) << "the offscreen task window is wide";
        // Fatal, since a wrong count would make the comparisons by row below meaningless.
        ASSERT_EQ(window.GetRowCount(), static_cast<int32_t>(c.levels.size()));
        std::vector<int32_t> levels;
        std::vector<std::string> closes;
        for (int32_t i = 0; i < window.GetRowCount(); ++i) {
            XiRwEditorLineImp& row = *window.RowAt(i);
            EXPECT_EQ(row.GetRowIndex(), i);
            // Each nesting level indents a row by 10 pixels, so the division gives the level as
            // drawn.
            levels.push_back(row.GetIndent() / 10);
            XiString tip;
            row.GetFocusBox()->GetToolTip(tip);
            // The tip is checked against the row's own level, while the indent is checked against
            // the table of cases.
            EXPECT_EQ(std::string(tip.c_str()), "Nesting level " + std::to_string(row.GetLevel()));
            if (row.IsKindOf(XiRwEditorLineCloseImp::StaticTypeId()))
                closes.push_back(row.GetTitle().c_str());
        }
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(closes, c.closes);
    }
    // A clone keeps the title the row has now.
    Window& window = Open(Report({"Q:A", "C"}));
    const XiHandle<XiRwEditorLineImp> clone = window.RowAt(2)->Clone();
    EXPECT_STREQ(clone->GetTitle().c_str(), "Close Query (A)");
    clone->Detach();
}

// Place takes the row's top and, as its last argument, the nesting level. Its answer tells whether
// the row stands in the row area, and a false answer goes with every control of the row being
// hidden.
TEST_F(EditorTest, PlaceShowsWholeControlsHidesCutOnesAndIndentsLeftEdges) {
    Window& window = Open(Report({"P"}));
    auto& row = RowAs<XiRwEditorLineSimpleImp>(window, 1);
    const XiRect area = window.GetRowArea();
    // Before the first Place every control of a new row is hidden.
    const XiHandle<XiRwEditorLineImp> fresh = row.Clone();
    for (int32_t i = 0; i < fresh->GetControlCount(); ++i)
        EXPECT_FALSE(fresh->ControlAt(i)->IsShownItself()) << i;
    // A row never placed still has its layout position: top 0 and level 0.
    EXPECT_RECT(fresh->GetControlRect(fresh->GetFocusBox()), Rect(0, 0, 35, 20));
    fresh->Detach();

    struct Case {
        const char* name;
        int32_t top;
        bool answer;
        bool labelShown;
    } const cases[] = {
        {"inside", 40, true, true},
        {"below the area", area.bottom + 5, false, false},
        {"above the area", -100, false, false},
        {"first pixels above the top", -5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(row.Place(c.top, false, 0), c.answer);
        EXPECT_EQ(row.GetLabel()->IsShownItself(), c.labelShown);
        if (!c.answer) {
            for (int32_t i = 0; i < row.GetControlCount(); ++i)
                EXPECT_FALSE(row.ControlAt(i)->IsShownItself()) << i;
        }
    }
    // The focus box keeps its left edge; the label moves with the indent.
    ASSERT_TRUE(row.Place(40, false, 2));
    // The left edge stays at 0 but the right edge moves with the level, so the box widens from 20
    // pixels to 20 + 2 * 10 = 40 and fills the indent.
    EXPECT_RECT(row.GetControlRect(row.GetFocusBox()), Rect(40, 0, 75, 40));
    // Both edges move by 10 a level: 23 + 20 = 43 and 200 + 20 = 220. At level 1 they are 33 and
    // 210, so the width stays 177. This also shows that Place works from the base position and
    // does not add to the last indent.
    EXPECT_RECT(row.GetControlRect(row.GetLabel()), Rect(40, 43, 75, 220));
    ASSERT_TRUE(row.Place(40, false, 1));
    EXPECT_RECT(row.GetControlRect(row.GetLabel()), Rect(40, 33, 75, 210));
    EXPECT_EQ(row.GetControlRect(row.GetFrame()).right, area.right - 2) << "margin edges stay";
}

TEST_F(EditorTest, SectionRowGeometryNestedClickWidthTabAndFocus) {
    Window& window = Open(Report({"S", "C"}));
    auto& row = RowAs<XiRwEditorLineSectionOpenImp>(window, 1);
    const int32_t R = window.GetRowArea().right;
    EXPECT_EQ(row.GetHeight(), 60);
    EXPECT_RECT(InRow(row, row.GetControlRect(row.GetFocusBox())), Rect(0, 0, 65, 20));
    EXPECT_EQ(row.GetControlRect(row.GetFilterField()).right, R - 8);
    EXPECT_TRUE(row.GetNestedBox()->IsChecked()) << "a new section is nested";

    auto& line = static_cast<XiRwReportSectionOpenImp&>(*row.GetLine());
    // OnSelect stands in for the click. It must change the box and write the new state into the
    // report line.
    row.GetNestedBox()->OnSelect(XiHandle<XiControlImp>(row.GetNestedBox()));
    EXPECT_FALSE(row.GetNestedBox()->IsChecked());
    EXPECT_FALSE(line.IsNested());
    EXPECT_TRUE(window.GetReportPointer()->IsModified());

    const XiRect label = row.GetControlRect(row.GetFilterLabel());
    row.SetWidth(700);
    // Edges tied to the right margin follow the width at a distance of 8 (700 - 8 = 692), while
    // the label keeps its whole rectangle.
    EXPECT_EQ(row.GetControlRect(row.GetFilterField()).right, 692);
    EXPECT_EQ(row.GetControlRect(row.GetRequiredChildrenField()).right, 692);
    EXPECT_RECT(row.GetControlRect(row.GetFilterLabel()), label);

    // The focus order is a ring of three, with the nested box leading back to the filter.
    EXPECT_EQ(row.GetFilterField()->GetNextFocusId(), row.GetRequiredChildrenField()->GetId());
    EXPECT_EQ(row.GetRequiredChildrenField()->GetNextFocusId(), row.GetNestedBox()->GetId());
    EXPECT_EQ(row.GetNestedBox()->GetNextFocusId(), row.GetFilterField()->GetId());

    window.SetCurrentRow(&row, true);
    XiHandle<XiControlImp> focus;
    window.GetInterface()->GetFocusControl(focus);
    // Making the row current puts the focus into Required Children, although the filter stands
    // before it in the ring.
    EXPECT_EQ(focus.Get(), row.GetRequiredChildrenField());
}

TEST_F(EditorTest, DetailFieldsStandInProportionToTheColumns) {
    struct Case {
        const char* name;
        const char* widths;
        int32_t width; // of the report
        int32_t fields;
    } const cases[] = {
        {"filling the report", "D:100,200,450", 750, 3},
        {"wider than the report", "D:500,400,300", 750, 2},
        {"a report of width 0", "D:100,200,450", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = Report({c.widths});
        report->SetWidth(static_cast<int16_t>(c.width));
        Window& window = Open(report);
        auto& row = RowAs<XiRwEditorLineDetailImp>(window, 1);
        const int32_t R = window.GetRowArea().right;
        ASSERT_EQ(row.GetColumnFieldCount(), c.fields);
        const XiRect first = row.GetControlRect(row.ColumnFieldAt(0));
        EXPECT_EQ(first.left, row.GetIndent() + 25);
        // The last field ends at the margin in every case, also when its column runs past the
        // report's width.
        EXPECT_EQ(row.GetControlRect(row.ColumnFieldAt(c.fields - 1)).right, R - 8);
        for (int32_t i = 1; i < c.fields; ++i)
            EXPECT_EQ(row.GetControlRect(row.ColumnFieldAt(i)).left,
                      row.GetControlRect(row.ColumnFieldAt(i - 1)).right + 4);
        // A width of 0 gives no proportion to divide by, so the columns share the space equally.
        // The tolerance of 1 covers the rounding to whole pixels.
        if (c.width == 0) {
            const int32_t w0 = first.right - first.left;
            const XiRect second = row.GetControlRect(row.ColumnFieldAt(1));
            EXPECT_NEAR(second.right - second.left, w0, 1) << "equal shares";
        }
        // Fields side by side take one pitch of height, however many there are.
        EXPECT_EQ(row.GetHeight(), 53 + row.GetPitch());
    }
}

TEST_F(EditorTest, DetailStackedLevelChangeAndColumnButtons) {
    auto report = Report({"D:100,200,450"});
    report->stackedDetails = 1;
    Window& window = Open(report);
    auto& row = RowAs<XiRwEditorLineDetailImp>(window, 1);
    const int32_t R = window.GetRowArea().right;
    // Stacked columns take one pitch each, so three columns make the row two pitches higher than
    // the same line side by side.
    EXPECT_EQ(row.GetHeight(), 53 + 3 * row.GetPitch());
    for (int32_t i = 0; i < 3; ++i) {
        const XiRect r = row.GetControlRect(row.ColumnFieldAt(i));
        EXPECT_EQ(r.top, row.GetTop() + 60 + row.GetPitch() * i);
        EXPECT_EQ(r.right, R - 8);
    }
    report->stackedDetails = 0;
    // The flag was changed directly on the report, so the row has to be rebuilt before it takes
    // the new layout.
    row.Rebuild();
    const int32_t before = row.GetControlRect(row.ColumnFieldAt(1)).left;
    ASSERT_TRUE(row.Place(row.GetTop(), false, 2));
    // The columns share the area less 31 pixels of margins and 20 of indent. The first column is
    // 100 of 750 of that, and the second field starts 2 pixels after the column's edge. With R =
    // 801 the scale would be 750 * 100 / 750 = 100 and the field would start at 145.
    const int32_t scale = (R - 31 - 20) * 100 / 750;
    EXPECT_EQ(row.GetControlRect(row.ColumnFieldAt(1)).left, 20 + 23 + scale + 2);
    // A plain shift would add the full 20 pixels. The deeper indent also narrows the columns, so
    // the field moves 2 or 3 pixels less than that.
    EXPECT_NE(row.GetControlRect(row.ColumnFieldAt(1)).left, before + 20) << "laid out anew, not shifted";
    (void)row.Place(row.GetTop(), false, 0);

    XiRwReportDetailImp& line = row.GetDetailLine();
    // One letter a column makes the order readable as a string. An inserted column has an empty
    // template and shows as "_".
    for (int32_t i = 0; i < 3; ++i)
        line.ColumnAt(i)->SetTemplate(XiString(std::string(1, char('a' + i)).c_str()));
    auto templates = [&line] {
        std::string all;
        for (int32_t i = 0; i < line.GetColumnCount(); ++i)
            all +=
                line.ColumnAt(i)->GetTemplate().GetLength() ? line.ColumnAt(i)->GetTemplate().c_str() : "_";
        return all;
    };
    (void)window.GetInterface()->MoveFocus(0); // no column focused
    row.OnControlEvent(row.GetInsertBeforeButton());
    // With no column focused, the new column goes to the front of the line.
    EXPECT_EQ(templates(), "_abc");
    EXPECT_TRUE(report->IsModified());
    (void)window.GetInterface()->MoveFocus(0);
    row.OnControlEvent(row.GetInsertAfterButton());
    // The focus was moved away again first, so the column inserted before does not steer this
    // press. The string reads the same on either side of the blank first column.
    EXPECT_EQ(templates(), "__abc");
    EXPECT_EQ(row.GetColumnFieldCount(), line.GetColumnCount());

    // Delete keeps the last column of a line.
    auto single = Report({"D:300"});
    Window& other = Open(single);
    auto& one = RowAs<XiRwEditorLineDetailImp>(other, 1);
    // Delete works on the focused column, so one is focused first.
    one.FocusColumn(0);
    one.OnControlEvent(one.GetDeleteButton());
    EXPECT_EQ(one.GetDetailLine().GetColumnCount(), 1);
    EXPECT_EQ(one.GetColumnFieldCount(), 1);
    // The press marks the report even though the column count stays at 1.
    EXPECT_TRUE(single->IsModified());
}

// The digit after Q sets the style code of the query line. Code 7 belongs to none of the shapes:
// its row is 30 high, with no part and no focus box shown.
TEST_F(EditorTest, QueryOpenRowTakesTheShapeOfItsStyle) {
    struct Case {
        const char* word;
        int32_t height;
        std::vector<Q::Part> shown;
    } const cases[] = {
        {"Q0:a",
         85,
         {Q::kStyle, Q::kTable, Q::kKey, Q::kName, Q::kFilter, Q::kForceOutput, Q::kRequiredChildren}},
        {"Q1:a",
         112,
         {Q::kStyle, Q::kTable, Q::kKey, Q::kName, Q::kFilter, Q::kForceOutput, Q::kGroupBy, Q::kSortBy,
          Q::kAggregates}},
        {"Q2:a", 112, {Q::kStyle, Q::kName, Q::kForceOutput, Q::kView}},
        {"Q3:a", 60, {Q::kStyle, Q::kName, Q::kFilter, Q::kForceOutput, Q::kTemplate, Q::kSuffix}},
        {"Q7:a", 30, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Window& window = Open(Report({c.word, "C"}));
        auto& row = RowAs<Q>(window, 1);
        EXPECT_EQ(row.GetHeight(), c.height);
        std::vector<Q::Part> shown;
        for (int32_t i = 0; i < Q::kPartCount; ++i) {
            const auto part = static_cast<Q::Part>(i);
            if (row.GetField(part)->IsShownItself())
                shown.push_back(part);
            // A part may have no label. Where there is one, it must appear and vanish together
            // with its field.
            if (row.GetLabel(part)) {
                EXPECT_EQ(row.GetLabel(part)->IsShownItself(), row.GetField(part)->IsShownItself()) << i;
            }
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(row.GetFocusBox()->IsShownItself(), c.height != 30);
        // The answer is about the row's position, not its contents: the row of style 7 shows no
        // part and still answers true.
        EXPECT_TRUE(row.Place(row.GetTop(), false, 0)) << "a row in the area answers true";
    }
    struct Geometry {
        const char* word;
        Q::Part part;
        bool label;
        XiRect rect;
    } const places[] = {
        {"Q2:a", Q::kForceOutput, false, Rect(8, 160, 28, 277)},
        {"Q3:a", Q::kForceOutput, false, Rect(36, 23, 56, 140)},
        {"Q3:a", Q::kFilter, true, Rect(35, 150, 55, 190)},
        {"Q0:a", Q::kForceOutput, false, Rect(62, 23, 82, 140)},
        {"Q2:a", Q::kName, true, Rect(8, 555, 28, 595)},
    };
    for (const Geometry& g : places) {
        SCOPED_TRACE(g.word);
        Window& window = Open(Report({g.word, "C"}));
        auto& row = RowAs<Q>(window, 1);
        XiControlImp* control = g.label ? row.GetLabel(g.part) : row.GetField(g.part);
        EXPECT_RECT(InRow(row, row.GetControlRect(control)), g.rect);
    }
}

TEST_F(EditorTest, QueryOpenRowWidthExpressionsAndStyleName) {
    Window& window = Open(Report({"Q:a", "C"}));
    auto& row = RowAs<Q>(window, 1);
    EXPECT_STREQ(row.GetQueryLine().GetText(kRwQueryStyleString).c_str(), "Standard");
    // Opening the editor and reading the style's name must not mark the report as modified.
    EXPECT_FALSE(window.GetReportPointer()->IsModified());
    EXPECT_TRUE(row.IsExpressionControl(row.GetField(Q::kFilter)));
    for (Q::Part part : {Q::kRequiredChildren, Q::kGroupBy, Q::kSortBy, Q::kAggregates})
        EXPECT_FALSE(row.IsExpressionControl(row.GetField(part))) << part;
    // The width also reaches fields that the Standard style hides, such as Sort By and View, so
    // their edges are checked here without changing the style. Group By keeps its right edge at
    // 360 because it does not reach the margin.
    row.SetWidth(900);
    for (Q::Part part : {Q::kName, Q::kFilter, Q::kRequiredChildren, Q::kSortBy, Q::kAggregates, Q::kView})
        EXPECT_EQ(row.GetControlRect(row.GetField(part)).right, 892) << part;
    EXPECT_EQ(row.GetControlRect(row.GetField(Q::kGroupBy)).right, 360);
}

TEST_F(EditorTest, ReportFieldsStoreOnlyChangedTexts) {
    Window& window = Open(Report({"Q:a", "C"}));
    auto& row = RowAs<Q>(window, 1);
    XiRwReportImp& report = *window.GetReportPointer();
    auto* name = static_cast<XiRwFieldImp*>(row.GetField(Q::kName));
    EXPECT_EQ(Text(name), "a");
    // True means the text was accepted, not that something was written, so the modified flag is
    // checked separately.
    EXPECT_TRUE(name->Store(XiString("a")));
    EXPECT_FALSE(report.IsModified()) << "an unchanged text writes nothing";
    EXPECT_TRUE(name->Store(XiString("orders")));
    EXPECT_TRUE(report.IsModified());
    EXPECT_STREQ(row.GetQueryLine().GetText(kRwQueryQueryName).c_str(), "orders");
    EXPECT_STREQ(window.RowAt(2)->GetTitle().c_str(), "Close Query (orders)") << "titles follow the name";

    auto* view = static_cast<XiRwFieldImp*>(row.GetField(Q::kView));
    // Blanks and tabs around the view string are trimmed before it is stored.
    EXPECT_TRUE(view->Store(XiString("  View{x}\t ")));
    EXPECT_STREQ(row.GetQueryLine().GetText(kRwQueryViewString).c_str(), "View{x}");

    auto* style = static_cast<XiRwFieldImp*>(row.GetField(Q::kStyle));
    // An unknown style name is refused and the old code stays. False is the answer that keeps the
    // focus in the field.
    EXPECT_FALSE(style->Store(XiString("Fancy"))) << "the user stays in the field";
    EXPECT_EQ(row.GetStyleCode(), 0);
    EXPECT_TRUE(style->Store(XiString("Aggregate")));
    EXPECT_EQ(row.GetStyleCode(), 1);
    // Storing a valid style also lays the row out again at once: 112 is the height of the
    // Aggregate shape.
    EXPECT_EQ(row.GetHeight(), 112);
    EXPECT_TRUE(row.GetField(Q::kGroupBy)->IsShownItself());
}

// A mouse event at x pixels of the ruler's left edge, in its middle.
XiMouseEvent At(const XiRwRulerImp& ruler, int32_t dx, int16_t button = 0, bool shift = false) {
    XiRect r{};
    ruler.GetRect(r);
    return XiMouseEvent(XiPoint{(r.top + r.bottom) / 2, r.left + dx}, shift, false, button, 0);
}

TEST_F(EditorTest, RulerDragsWidthsAndCyclesAlignments) {
    Window& window = Open(Report({"D:100,200,450"}));
    auto& row = RowAs<XiRwEditorLineDetailImp>(window, 1);
    XiRwRulerImp& ruler = *row.GetRuler();
    XiRwReportDetailImp& line = row.GetDetailLine();
    XiRect r{};
    ruler.GetRect(r);
    // The test's scale: 750 hundredths of an inch spread over the ruler's pixels. px rounds down,
    // so it may fall a pixel short of the exact place.
    const int32_t pixels = r.right - r.left;
    auto px = [&](int32_t x) { return x * pixels / 750; };

    // Drag the first marker to 1.27 inches: 120, shown as 1.2 on the way.
    XiMouseEvent press = At(ruler, px(100));
    ASSERT_TRUE(ruler.OnMouseDown(press));
    EXPECT_TRUE(ruler.IsDragging());
    // The extra pixel makes up for the rounding in px. The drag still gives 120, since widths drop
    // to whole tenths of an inch; rounding to the nearest would give 130.
    XiMouseEvent move = At(ruler, px(127) + 1);
    EXPECT_TRUE(ruler.OnMouseMove(move));
    EXPECT_EQ(Text(row.GetPositionText()), "  1.2");
    EXPECT_TRUE(ruler.OnMouseUp(move));
    EXPECT_EQ(line.GetColumnWidth(0), 120);
    // The position text shows only during the drag, so the release empties it.
    EXPECT_EQ(Text(row.GetPositionText()), "");
    EXPECT_TRUE(window.GetReportPointer()->IsModified());

    struct Drag {
        const char* name;
        int32_t column;
        int32_t to; // hundredths of an inch from the ruler's start
        int32_t width;
    } const drags[] = {
        {"left of the column's start", 1, 50, 10},
        {"far right keeps 10 for each column after", 0, 740, 750 - 2 * 10},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        // A column's marker stands at its right edge, so its place is the sum of the widths up to
        // and including that column.
        XiMouseEvent down = At(ruler, px(line.TotalWidth(0, d.column + 1)));
        ASSERT_TRUE(ruler.OnMouseDown(down));
        ASSERT_EQ(ruler.GetDragColumn(), d.column);
        XiMouseEvent up = At(ruler, px(d.to));
        // DragWidth tells the width for a point before the release. The release must then store
        // the same value.
        EXPECT_EQ(ruler.DragWidth(up.point), d.width);
        EXPECT_TRUE(ruler.OnMouseUp(up));
        EXPECT_EQ(line.GetColumnWidth(d.column), d.width);
    }
    EXPECT_LE(line.TotalWidth(0, 3), 750) << "the columns after were fitted";

    // Right clicks cycle left, centre, right, word-wrapped, left.
    const uint32_t expected[] = {2, 1, 3, 0};
    for (uint32_t alignment : expected) {
        window.GetReportPointer()->ClearModified();
        XiMouseEvent click = At(ruler, px(line.TotalWidth(0, 1)), 1);
        EXPECT_TRUE(ruler.OnMouseDown(click));
        // A press of the right button is taken but must not begin a drag, or the next move would
        // change a width.
        EXPECT_FALSE(ruler.IsDragging());
        EXPECT_EQ(line.GetColumnAlignment(0), alignment);
        EXPECT_TRUE(window.GetReportPointer()->IsModified());
    }
    // The drags left the first column 730 wide, so the three markers stand close together at the
    // right end, and 30 pixels to the left is clear of them.
    XiMouseEvent nowhere = At(ruler, px(line.TotalWidth(0, 1)) - 30);
    EXPECT_FALSE(ruler.OnMouseDown(nowhere)) << "a press off the markers is left to others";

    // Columns to the right that cannot keep their tenth each: the column
    // still keeps its own tenth instead of a width below zero.
    window.GetReportPointer()->SetWidth(15);
    XiMouseEvent farRight = At(ruler, pixels);
    // Two columns after at 10 each would leave 15 - 20 = -5, so the least width has to be applied
    // last.
    EXPECT_EQ(ruler.DragWidth(farRight.point), 10);

    // The width-0 report has no scale: no marker takes a click.
    window.GetReportPointer()->SetWidth(0);
    XiMouseEvent any = At(ruler, 0);
    EXPECT_FALSE(ruler.OnMouseDown(any));
}

} // namespace
} // namespace editortest
