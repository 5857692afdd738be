/*
 * Checks the graph code in two ways: by calling its calculations directly and by drawing into a
 * window and reading pixels back. The calculation tests load small series into graph objects, set
 * layout numbers by hand through TestGraph and TestCurve, and run the range, step, label, scroll
 * and curve steps in order. The GraphDrawTest cases build a whole control with MakeShown, then
 * compare its state or its pixels with positions taken from the graph object itself. Many tests
 * walk a local table of cases, and where the rows share one control each row starts from the state
 * the previous one left. Points and rectangles put the vertical coordinate first: top, left,
 * bottom, right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "graphs/graph_control.h"
#include "graphs/line_graphs.h"
#include "graphs/picture_format.h"
#include "tests/graphs/graph_fixture.h"
#include "tests/xi/list/window_pixels.h"
#include "xi/classes/draw_context.h"
#include "xi/lib/preferences.h"

namespace xi_test {
namespace {

// One value, the picture that edits it and the exact text expected. Two tests read these rows: one
// passes each row to FormatPicture, the other also passes the rows marked cobol through a compiled
// COBOL program.
struct PictureRow {
    double value;
    const char* picture;
    const char* result;
    bool cobol; // COBOL numeric editing writes the same
};

const PictureRow kPictureRows[] = {
    {1234.567, "9,999.99", "1,234.57", true},
    {-1234.567, "9,999.99", "1,234.57", true},
    {5, "999", "005", true},
    {12345, "999", "345", true},
    {0.5, "ZZ9.99", "0.50", true},
    {0, "ZZZ.ZZ", "0.00", false},
    {7, "Z,ZZZ,ZZ9", "7", true},
    {1234567.891, "Z,ZZZ,ZZ9.99", "1,234,567.89", true},
    {12, "9,999", "0,012", true},
    {12, "Z,ZZ9", "12", true},
    {42, "$$$9", "$42", true},
    {5, "$,$$9", "$5", false},
    {1234, "$,$$9", "1,234", false},
    {5, "***9.99", "**$5.00", false},
    {12, "*,**9", "**$12", false},
    {-42, "-999", "-042", true},
    {42, "-999", "042", true},
    {-42, "+999", "-042", true},
    {42, "+999", "+042", true},
    {-3.14159, "-9.99", "-3.14", true},
    {-0.001, "-9.99", "-0.00", false},
    {-42.5, "999.99CR", "042.50CR", true},
    {42.5, "999.99CR", "042.50  ", true},
    {-42.5, "999.99DR", "042.50CR", false},
    {42.5, "999.99DR", "042.50DR", false},
    {12.5, "99.99%", "12.50%", false},
    // The fraction sign ")" and its absence in the integer part.
    {-42.5, "999.99)", "042.50)", false},
    {-42, "(999)", "(042 ", false}, // trailing blanks stay
    // Beyond the table: a value that is not a number, and a picture far
    // longer than any scratch text.
    {NAN, "999.99", "", false},
    {INFINITY, "9", "", false},
};

TEST(PictureFormat, EachRowOfTheTableIsWrittenByItsPicture) {
    for (const PictureRow& row : kPictureRows) {
        SCOPED_TRACE(std::string(row.picture) + " " + std::to_string(row.value));
        // Both sides are compared by content, because the left one is a std::string. Trailing
        // blanks count, as in "042.50  " for a positive value with CR.
        EXPECT_EQ(std::string(FormatPicture(row.value, XiString(row.picture)).c_str()), row.result);
    }
    // The picture has 2 + 2000 characters, and the text must come out at the same 2002, so a
    // result cut to some fixed buffer size would fail here.
    const std::string longPicture = "9." + std::string(2000, '9');
    const XiString text = FormatPicture(1.5, XiString(longPicture.c_str()));
    ASSERT_EQ(text.GetLength(), 2002);
    EXPECT_EQ(std::string(text.c_str(), 3), "1.5");
}

// GnuCOBOL edits the shared rows the same way, up to the leading blanks
// that the picture format drops.
TEST(PictureFormat, SharedRowsAgreeWithCobolNumericEditing) {
    // A missing compiler fails the test instead of skipping it, and FAIL() returns at once, so
    // nothing below runs without cobc.
    if (std::system("command -v cobc >/dev/null 2>&1") != 0)
        FAIL() << "cobc (package gnucobol3) is needed for this reference";
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/qn_graph_picture_XXXXXX";
    const std::string folder = mkdtemp(pattern);
    std::ostringstream program;
    program << "IDENTIFICATION DIVISION.\nPROGRAM-ID. PICTURES.\nDATA DIVISION.\nWORKING-STORAGE SECTION.\n";
    int n = 0;
    // Each shared row gets a field E1, E2 and so on. The loop that writes the COMPUTE statements
    // must use the same filter and order, or a value would land in another row's picture.
    for (const PictureRow& row : kPictureRows)
        if (row.cobol)
            program << "01 E" << ++n << " PIC " << row.picture << ".\n";
    program << "PROCEDURE DIVISION.\n";
    // Counting starts again so that the numbers match the fields declared above.
    n = 0;
    for (const PictureRow& row : kPictureRows) {
        if (!row.cobol)
            continue;
        std::ostringstream value;
        // The default precision of 6 would write 1234567.891 as 1.23457e+06 and lose the digits
        // under test; 12 keeps the number whole.
        value.precision(12);
        value << row.value;
        ++n;
        // The brackets mark where the edited field begins and ends, so its trailing blanks can
        // still be told apart when the line is read back.
        program << "COMPUTE E" << n << " ROUNDED = " << value.str() << "\nDISPLAY \"[\" E" << n << " \"]\"\n";
    }
    program << "STOP RUN.\n";
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before cobc opens it.
    std::ofstream(folder + "/pictures.cob") << program.str();
    // The commands are joined by &&, so a failed compile or a failed run both give a non-zero
    // result, and out.txt is written only after a successful compile.
    const std::string build =
        "cd " + folder + " && cobc -free -x -o pictures pictures.cob 2>&1 && ./pictures > out.txt";
    const int built = std::system(build.c_str());
    std::ifstream out(folder + "/out.txt");
    std::string line;
    for (const PictureRow& row : kPictureRows) {
        // After a failed build there is no output to compare, so all rows are passed over and the
        // check at the end reports the failure once.
        if (!row.cobol || built != 0)
            continue;
        SCOPED_TRACE(row.picture);
        ASSERT_TRUE(std::getline(out, line));
        // Skips the opening bracket and the leading blanks, then leaves off the closing bracket.
        // For 7 in "Z,ZZZ,ZZ9" the line is 11 characters long and the digit stands at index 9, so
        // 11 - 1 - 9 = 1 character remains: "7".
        const size_t first = line.find_first_not_of(" [");
        const std::string cobol =
            first == std::string::npos ? "" : line.substr(first, line.size() - 1 - first);
        EXPECT_EQ(cobol, row.result);
    }
    (void)std::system(("rm -rf " + folder).c_str());
    // Checked after the folder has been removed, so that a failed build is cleaned up too.
    EXPECT_EQ(built, 0);
}

// A graph object whose layout numbers are set by hand.
class TestGraph : public XiBgLineGraphImp {
public:
    TestGraph() : XiBgLineGraphImp(nullptr) {}
    // Sets the numbers from which ComputeYStep gets its count of label rows: plot height divided
    // by label height. Place(10, 110, 10) makes (110 - 10) / 10 = 10 rows, and a label height of 0
    // makes none.
    void Place(int32_t plotTop, int32_t plotBottom, int32_t labelHeight) {
        bands_.plotTop = plotTop;
        bands_.plotBottom = plotBottom;
        layout_.labelHeight = labelHeight;
    }
    // Writes the scroll window directly, without the limits that Scroll applies, so the caller
    // must pass a range that fits the loaded data.
    void SetVisible(int32_t first, int32_t count) {
        firstVisible_ = first;
        visibleCount_ = count;
    }
    void SetCategoryWidth(int32_t width) { layout_.categoryWidth = width; }
    void SetFont(const XiFontHandle& font) { labelFont_ = font; }
    // These three counts decide which bands Layout reserves: lines of title, rows of category
    // labels, and a legend once there is more than one series.
    void SetRows(int32_t titleLines, int32_t rows, int32_t series) {
        titleLines_ = titleLines;
        xLabelRows_ = rows;
        seriesCount_ = series;
    }
    // Supplies the text heights that Layout stacks, so the expected positions do not depend on an
    // installed font. The label height is the same field that Place sets.
    void SetMetrics(int32_t title, int32_t subtitle, int32_t label, int32_t legend, int32_t axisTitle) {
        titleHeight_ = title;
        subtitleHeight_ = subtitle;
        layout_.labelHeight = label;
        legendHeight_ = legend;
        axisTitleHeight_ = axisTitle;
    }
};

// The range is widened by 2 % of the distance between the data limits and includes zero. For 5 to
// 105 that is 2, giving 0 to 107; for -50 to 0 it is 1, giving -51 to 1.
TEST(GraphScale, RangeStepAndValueLabelsFollowTheData) {
    struct Case {
        const char* name;
        std::vector<double> values;
        bool fixMax;
        double fixedMax;
        double rangeMin, rangeMax; // before the step
        double dataMin, dataMax;
    } cases[] = {
        {"all zero: 0 to 1", {0, 0, 0}, false, 0, 0, 1, 0, 0},
        {"5 to 105: 2 % head room", {5, 105, 50}, false, 0, 0, 107, 5, 105},
        {"negative with the first missing", {NAN, -10, -50}, false, 0, -51, 1, -50, 0},
        {"contradictory fixed maximum", {1, 2, 3}, true, -5, 0, -5.12, 1, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGraph graph;
        // The limit has to be set before ComputeRange, which works it into the data limits. With a
        // minimum of 1 and a fixed maximum of -5 the distance is -6, so the upper end becomes -5 -
        // 0.12 = -5.12, below the lower end of 0.
        if (c.fixMax)
            graph.SetFixedMaximum(c.fixedMax);
        ASSERT_EQ(graph.LoadData(Series(c.values)), 0);
        graph.ComputeRange();
        EXPECT_DOUBLE_EQ(graph.Scale().dataMin, c.dataMin);
        EXPECT_DOUBLE_EQ(graph.Scale().dataMax, c.dataMax);
        EXPECT_NEAR(graph.Scale().rangeMin, c.rangeMin, 1e-9);
        EXPECT_NEAR(graph.Scale().rangeMax, c.rangeMax, 1e-9);
        graph.Place(10, 110, 10); // ten label rows
        graph.ComputeYStep();
        // With the ends reversed, ComputeYStep makes both equal, and ValueY then answers -1
        // instead of dividing by an empty range.
        if (c.fixMax) {
            EXPECT_EQ(graph.Scale().rangeMax, graph.Scale().rangeMin) << "the axis collapses";
            EXPECT_EQ(graph.ValueY(1.0), -1);
        }
    }
}

TEST(GraphScale, StepsRoundUpAndTheMinimumMovesOntoAStepBelow) {
    TestGraph graph;
    // Pairs of raw step and rounded step. 10 and 100 stay as they are while 1 goes up to 2 and
    // 0.05 to 0.075, so keep the exact values when changing the rounding. Zero and negative steps
    // give 0.
    const std::pair<double, double> steps[] = {{3, 4},     {1, 2}, {7.5, 10}, {10, 10},      {100, 100},
                                               {0.3, 0.4}, {0, 0}, {-4, 0},   {0.05, 0.075}, {0.0042, 0.005}};
    for (auto [raw, step] : steps)
        EXPECT_DOUBLE_EQ(graph.RoundStep(raw), step) << raw;

    // -20 with a step of 10 goes one step further down; a font without
    // height leaves no row for a label.
    ASSERT_EQ(graph.LoadData(Series({-18, 0, 5})), 0);
    // The distance from -18 to 5 is 23, so 0.46 is added at both ends: -18.46 to 5.46. The raw
    // step 2.392 becomes 2.5, and the next multiple of 2.5 below -18.46 is -20.
    graph.ComputeRange();
    graph.Place(0, 100, 10); // 10 rows
    graph.ComputeYStep();
    EXPECT_DOUBLE_EQ(graph.Scale().step, 2.5); // 23.92 / 10
    EXPECT_DOUBLE_EQ(graph.Scale().rangeMin, -20);
    graph.SetFixedMinimum(-20);
    graph.SetFixedMaximum(70);
    graph.ComputeRange(); // span 90, rangeMin -20 - 1.8
    graph.Place(0, 110, 10);
    graph.ComputeYStep(); // raw 93.6 / 11 -> 10
    EXPECT_DOUBLE_EQ(graph.Scale().step, 10);
    // The widened minimum is -21.8, not the fixed -20, so the step below it is -30.
    EXPECT_DOUBLE_EQ(graph.Scale().rangeMin, -30);

    // A label height of 0 gives no rows to divide by. The axis collapses as it does for
    // contradictory limits, and BuildYLabels must cope with that and leave the list empty.
    graph.Place(0, 100, 0);
    graph.ComputeRange();
    graph.ComputeYStep();
    EXPECT_EQ(graph.Scale().rangeMax, graph.Scale().rangeMin);
    graph.SetVisible(0, 3);
    graph.BuildYLabels();
    EXPECT_TRUE(graph.Labels().yLabels.empty());
}

TEST(GraphScale, ValueLabelsStartAtTheMinimumAndStopBelowTheMaximum) {
    TestGraph graph;
    ASSERT_EQ(graph.LoadData(Series({0, 50, 100})), 0);
    graph.ComputeRange(); // 0 .. 102
    graph.Place(0, 100, 10);
    graph.ComputeYStep(); // 10.2 -> 20
    graph.SetVisible(0, 3);
    graph.BuildYLabels();
    std::vector<std::string> texts;
    for (const auto& label : graph.Labels().yLabels) {
        texts.push_back(label->GetText().c_str());
        // The text was added just before, so size() - 1 is the index of this label: the third one
        // belongs to 20.0 * 2 = 40. Heights are compared through ValueY, which keeps labels and
        // plotted values on one scale.
        EXPECT_EQ(label->GetY(), graph.ValueY(20.0 * (texts.size() - 1)));
    }
    // An empty picture writes no digits: "-" for 0, nothing for the rest.
    EXPECT_EQ(texts.size(), 6u);
    // The minimum lies on the bottom of the plot, which Place set to 100.
    EXPECT_EQ(graph.ValueY(0), 100);
}

// Mode 0 takes the position as the new first category, mode 1 adds it to the present one, and
// another mode changes nothing. The result is held between 0 and points - visible: 2 + 40 with 10
// points and 3 visible stops at 7. Scroll returns true only if the first category really changed.
TEST(GraphCategories, ScrollKeepsTheWindowInsideTheSeriesAndPrintPagesCoverIt) {
    struct Case {
        const char* name;
        int32_t points, visible, from, position, mode, first;
        bool changed;
    } cases[] = {
        {"absolute past the end", 10, 8, 0, 5, 0, 2, true}, {"relative below 0", 10, 8, 1, -3, 1, 0, true},
        {"relative within", 10, 3, 2, 4, 1, 6, true},       {"relative to the end", 10, 3, 2, 40, 1, 7, true},
        {"other mode", 10, 3, 2, 4, 7, 2, false},           {"all visible", 4, 4, 0, 2, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGraph graph;
        ASSERT_EQ(graph.LoadData(Series(std::vector<double>(static_cast<size_t>(c.points), 1.0))), 0);
        graph.SetVisible(c.from, c.visible);
        EXPECT_EQ(graph.Scroll(c.position, c.mode), c.changed);
        int32_t first = 0, visible = 0;
        graph.GetScrollInfo(first, visible);
        EXPECT_EQ(first, c.first);
    }
    TestGraph pages;
    ASSERT_EQ(pages.LoadData(Series(std::vector<double>(25, 1.0))), 0);
    pages.SetVisible(0, 10);
    // Starts with 10 because the first page is already in place before NextPage is called.
    std::vector<int32_t> sizes{10};
    while (pages.NextPage() == 0) {
        int32_t first = 0, visible = 0;
        pages.GetScrollInfo(first, visible);
        sizes.push_back(visible);
    }
    // The last page shrinks to what is left, 25 - 20 = 5 points. After it NextPage answers 9,
    // which is what ends a printing loop.
    EXPECT_EQ(sizes, (std::vector<int32_t>{10, 10, 5}));
    EXPECT_EQ(pages.NextPage(), 9);
}

// Bands are taken off from the bottom upwards. In the third row the axis title starts at 299 - 26
// = 273, the legend at 273 - 18 = 255 and three label rows at 255 - 42 = 213, while title and
// subtitle push the plot frame down to 22 + 20 = 42. With one series the legend takes no height.
TEST(GraphLayout, BandsStackFromTheBottomByTitlesLabelRowsAndLegend) {
    struct Case {
        const char* name;
        int32_t titleLines, rows, series;
        int32_t plotFrameTop, legendTop, xLabelsTop;
    } cases[] = {
        // graph 0..300 high: bottom 299; axis title 20 + 6; label 10 + 4;
        // legend 12 + 6; title 16 + 6; subtitle 14 + 6.
        {"no title, one row, one series", 0, 1, 1, 0, 273, 259},
        {"title, two rows", 1, 2, 1, 22, 273, 245},
        {"title and subtitle, three rows, a legend", 2, 3, 2, 42, 255, 213},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGraph graph;
        graph.SetGraphRect(XiRect{0, 0, 300, 400});
        graph.SetMetrics(16, 14, 10, 12, 20);
        graph.SetRows(c.titleLines, c.rows, c.series);
        ASSERT_TRUE(graph.Layout());
        EXPECT_EQ(graph.Bands().plotFrameTop, c.plotFrameTop);
        // One label height is kept free above the plot, inside the frame.
        EXPECT_EQ(graph.Bands().plotTop, c.plotFrameTop + 10);
        EXPECT_EQ(graph.Bands().xAxisTitleTop, 273);
        EXPECT_EQ(graph.Bands().legendTop, c.legendTop);
        EXPECT_EQ(graph.Bands().xLabelsTop, c.xLabelsTop);
        EXPECT_EQ(graph.Bands().plotBottom, c.xLabelsTop) << "no tick strip";
    }
    // The axis title alone needs 26 of the 30 available, so no room is left for labels and plot.
    // Layout must report this both by its result and in layoutValid.
    TestGraph tiny;
    tiny.SetGraphRect(XiRect{0, 0, 30, 400});
    tiny.SetMetrics(16, 14, 10, 12, 20);
    EXPECT_FALSE(tiny.Layout());
    EXPECT_FALSE(tiny.LayoutState().layoutValid);
}

// Points are gathered into series by name, and all series need the same length. Unequal lengths
// give status 2, no points 3 and a single point 6; after each of these failures the series count
// is 0. Points of one name need not be adjacent, which is why a late A makes four against two.
TEST(GraphData, LineFamilyReadsSeriesOfEqualLength) {
    struct Case {
        const char* name;
        std::vector<const char*> names;
        int32_t status, series;
    } cases[] = {
        {"two of three", {"A", "A", "A", "B", "B", "B"}, 0, 2},
        {"three of two", {"A", "A", "B", "B", "C", "C"}, 0, 3},
        {"a late A joins its series: four and two", {"A", "A", "B", "B", "A", "A"}, 2, 0},
        {"six is no multiple of four", {"A", "A", "A", "A", "B", "B"}, 2, 0},
        {"empty", {}, 3, 0},
        {"one point", {"A"}, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<XiHandle<XiBgDataPointImp>> points;
        for (const char* n : c.names)
            points.push_back(Point(n, 1));
        XiBgPointGraphImp graph(nullptr);
        EXPECT_EQ(graph.LoadData(Data(points)), c.status);
        EXPECT_EQ(graph.GetSeriesCount(), c.series);
    }
}

class TestCurve : public XiBgCurveGraphImp {
public:
    TestCurve() : XiBgCurveGraphImp(nullptr) {}
    // Makes the first count categories visible by hand, since no layout has run that would work
    // them out.
    void Show(int32_t count) {
        visibleCount_ = count;
        firstVisible_ = 0;
    }
};

// Missing points are left out of a curve, so the series may have different numbers of points:
// {NAN, 4, NAN, 8} keeps 2. GetCurveCounts holds one number for each series, 0 included.
TEST(GraphCurves, SegmentsMeetTheirEndsAndSlopesAndEachSeriesKeepsItsOwnPoints) {
    struct Case {
        const char* name;
        std::vector<double> a, b; // two series, NAN missing
        std::vector<int32_t> counts;
    } cases[] = {
        {"no gaps", {1, 4, 2, 8}, {3, 3, 5, 1}, {4, 4}},
        {"unequal gaps", {NAN, 4, NAN, 8}, {3, NAN, 5, 1}, {2, 3}},
        {"series 0 all missing", {NAN, NAN, NAN, NAN}, {3, 2, 5, 1}, {0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = XiMake<XiBgDataSetImp>();
        // NAN in the table stands for a missing point. It is turned into the flag in the last
        // argument, with 0 as the value, so no NAN reaches the graph through the value.
        for (double v : c.a)
            data->AddPoint(Point("A", std::isnan(v) ? 0 : v, "", std::isnan(v)));
        for (double v : c.b)
            data->AddPoint(Point("B", std::isnan(v) ? 0 : v, "", std::isnan(v)));
        TestCurve curve;
        ASSERT_EQ(curve.LoadData(data), 0);
        curve.ComputeRange();
        curve.Show(4);
        ASSERT_TRUE(curve.ComputeCurves());
        EXPECT_EQ(curve.GetCurveCounts(), c.counts);
        // The points of all series lie in one list, one series after the other. The start of a
        // series is therefore the sum of the counts before it; with counts 2 and 3 the second
        // starts at index 2.
        size_t first = 0;
        for (int32_t count : curve.GetCurveCounts()) {
            // Written as k + 1 < count because count - 1 in an unsigned type would wrap around for
            // an empty series.
            for (size_t k = 0; k + 1 < static_cast<size_t>(count); ++k) {
                const XiBgCurveInfoImp& e = *curve.GetCurveInfos()[first + k];
                const XiBgCurveInfoImp& f = *curve.GetCurveInfos()[first + k + 1];
                // The curve parameter runs on along the series, so a segment covers arcStart to
                // arcStart + chordLength and not 0 to 1. Position and slope are checked at both
                // ends against the two points, which makes neighbouring segments join without a
                // kink.
                const double a = e.arcStart, b = a + e.chordLength;
                EXPECT_NEAR(XiBgCubicAt(e.xCoefficients, a), e.x, 1e-9);
                EXPECT_NEAR(XiBgCubicAt(e.xCoefficients, b), f.x, 1e-9);
                EXPECT_NEAR(XiBgCubicAt(e.yCoefficients, a), e.y, 1e-9);
                EXPECT_NEAR(XiBgCubicAt(e.yCoefficients, b), f.y, 1e-9);
                EXPECT_NEAR(XiBgCubicSlopeAt(e.xCoefficients, a), e.tangentX, 1e-9);
                EXPECT_NEAR(XiBgCubicSlopeAt(e.xCoefficients, b), f.tangentX, 1e-9);
                EXPECT_NEAR(XiBgCubicSlopeAt(e.yCoefficients, a), e.tangentY, 1e-9);
                EXPECT_NEAR(XiBgCubicSlopeAt(e.yCoefficients, b), f.tangentY, 1e-9);
            }
            first += static_cast<size_t>(count);
        }
    }
}

TEST_F(GraphDrawTest, StackedAreasSumTheSeriesBelowAndTheAxisReachesTheStack) {
    XiBgAreaGraphImp stacked(nullptr);
    XiDrawContext none;
    // Without a rectangle the layout fails after the data were read.
    EXPECT_EQ(stacked.Init(none, XiRect{}, Data({Point("A", 2), Point("A", 1), Point("B", 3), Point("B", 1)}),
                           0, XiString(), 0, XiString(), XiString(), true, 0),
              5);
    ASSERT_EQ(stacked.GetAreaInfos().size(), 4u);
    // Entries are stored series by series, so index 2 is the first point of B: its own 3 on top of
    // A's 2.
    EXPECT_DOUBLE_EQ(stacked.GetAreaInfos()[2]->value, 5);
    stacked.ComputeRange();
    // The axis follows the top of the stack, 5, and not the largest single value, 3.
    EXPECT_DOUBLE_EQ(stacked.Scale().dataMax, 5);
    // A stacked area graph ignores the request to show values, so the switch stays off.
    stacked.SetShowValues(true);
    EXPECT_FALSE(stacked.Switches().showValues);
}

// All rows build into the same control, so each build has to replace what the row before left. The
// two failing builds come after successful ones and must leave neither a graph nor an overlay, yet
// the horizontal scroll bar is there again although the pie had none.
TEST_F(GraphDrawTest, BuildersMakeTheirClassesAreasAndScrollBarsAndFailuresLeaveNoGraph) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 400, 600});
    const int32_t barHeight = static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight));
    auto two = Data({Point("A", 1), Point("A", 2), Point("B", 3), Point("B", 4)});
    using Build = std::function<int32_t(XiBgControlImp&, const XiHandle<XiBgDataSetImp>&)>;
    const XiString e;
    struct Case {
        const char* name;
        Build build;
        // Code and overlay are class codes, with -1 for no object. A combined graph has two: area
        // with points, for example, is 3 with 0 laid over it.
        int32_t status, code, overlay;
        bool horizontalBar, bar;
    } cases[] = {
        {"kind 5", [&](auto& g, auto& d) { return g.BuildAreaGraph(d, 0, e, e, e, true, 0); }, 0, 3, -1, true,
         true},
        {"kind 23", [&](auto& g, auto& d) { return g.BuildPointLineGraph(d, 0, e, 0, e, e, 0); }, 0, 0, 1,
         true, true},
        {"kind 24", [&](auto& g, auto& d) { return g.BuildPointCurveGraph(d, 0, e, 0, e, e, 0); }, 0, 0, 2,
         true, true},
        {"kind 25", [&](auto& g, auto& d) { return g.BuildAreaPointGraph(d, 0, e, 0, e, e, 0); }, 0, 3, 0,
         true, true},
        {"kind 15: a vertical bar",
         [&](auto& g, auto&) {
             return g.BuildHorzBarGraph(Series({1, 2}), 0, e, e, e, false, true, 0);
         },
         0, 12, -1, false, true},
        {"kind 3: no bar",
         [&](auto& g, auto&) {
             return g.BuildPieGraph(Data({Point("A", 1), Point("B", 2)}), 0, e, 0, e, e, false, true, 0);
         },
         0, 4, -1, false, false},
        {"empty: 3, no graph",
         [&](auto& g, auto&) { return g.BuildPointGraph(XiMake<XiBgDataSetImp>(), 0, e, 0, e, e, true, 0); },
         3, -1, -1, true, true},
        {"combined over one point: 6, no graph",
         [&](auto& g, auto&) { return g.BuildPointLineGraph(Data({Point("A", 1)}), 0, e, 0, e, e, 0); }, 6,
         -1, -1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.build(*graph, two), c.status);
        EXPECT_EQ(graph->GetGraph().IsSet() ? graph->GetGraph()->GetClassCode() : -1, c.code);
        EXPECT_EQ(graph->GetOverlayGraph().IsSet() ? graph->GetOverlayGraph()->GetClassCode() : -1,
                  c.overlay);
        EXPECT_EQ(graph->GetScrollBar() != nullptr, c.bar);
        if (c.bar) {
            EXPECT_EQ(graph->HasHorizontalScrollBar(), c.horizontalBar);
        }
        // The horizontal scroll bar takes its height from the bottom of the graph. Codes 4 and 12,
        // the pie and the horizontal bars, have no such bar below them and are left out.
        if (graph->GetGraph().IsSet() && c.code != 4 && c.code != 12) {
            EXPECT_EQ(graph->GetGraph()->LayoutState().graphRect, (XiRect{0, 0, 400 - barHeight, 600}));
        }
    }
}

// Actions 1 and 2 move by one category and 3 and 4 by a page, while 5 and 6 set the position and
// others do nothing. A page moves by page - 1, so one category stays in view. The rows build on
// each other: 0, 1, page, page - 1, 0, 0, 5, 5.
TEST_F(GraphDrawTest, OnScrollMovesByItsActionAndShowsThePositionFromOne) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 300, 400});
    EXPECT_TRUE(graph->OnScroll(2, 0)) << "no graph: nothing to move";
    ASSERT_EQ(graph->BuildLineGraph(Series(std::vector<double>(40, 1.0)), 0, XiString(), XiString(),
                                    XiString(), true, 0),
              0);
    int32_t first = 0, page = 0;
    graph->GetGraph()->GetScrollInfo(first, page);
    // With a page of 1 or 2 the page steps could not be told apart from standing still or from a
    // step by one.
    ASSERT_GT(page, 2);
    struct Case {
        const char* name;
        int32_t action, position, first;
    } cases[] = {
        {"line forward", 2, 0, 1}, {"page forward", 4, 0, 1 + page - 1}, {"line back", 1, 0, page - 1},
        {"page back", 3, 0, 0},    {"thumb released at 1", 6, 1, 0},     {"thumb moved to 6", 5, 6, 5},
        {"other", 9, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiNotifyEvent notify; // as the window hands the bar's notification on
        notify.control_id = 9;
        notify.code = kXiNotifyHScroll;
        notify.action = c.action;
        notify.thumb = static_cast<uint16_t>(c.position);
        // Goes through the notification path, so the test also covers how OnTabChange hands action
        // and thumb on to the scrolling code.
        EXPECT_TRUE(graph->OnTabChange(notify));
        graph->GetGraph()->GetScrollInfo(first, page);
        EXPECT_EQ(first, c.first);
        int32_t minimum = 0, maximum = 0, barPage = 0, position = 0;
        graph->GetScrollBarData(minimum, maximum, barPage, position);
        // The bar counts from 1 and the graph from 0: a thumb at 6 makes category 5 the first.
        EXPECT_EQ(position, c.first + 1);
    }
}

TEST_F(GraphDrawTest, PaintShowsBandsLegendSeriesAndZoomAtTheObjectsOwnPositions) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 300, 500});
    auto data = XiMake<XiBgDataSetImp>();
    const double a[] = {10, 40, 20, 30, 5, 25}, b[] = {-5, 15, 35, 10, 20, 0};
    for (int i = 0; i < 6; ++i)
        data->AddPoint(Point("A", a[i], "M"));
    for (int i = 0; i < 6; ++i)
        data->AddPoint(Point("B", b[i], "M"));
    ASSERT_EQ(graph->BuildLineGraph(data, 0, XiString("99"), XiString(), XiString(), true, 0), 0);
    // The reference stays usable because the control keeps this graph object until another one is
    // built.
    const XiBgObjectImp& object = *graph->GetGraph();
    ASSERT_TRUE(object.LayoutState().layoutValid);
    ASSERT_GE(object.Labels().xLabels.size(), 3u);
    graph->OnPaint(XiRect{});
    XinWindow* w = window->GetNativeWindow();
    const int32_t cw = object.LayoutState().categoryWidth, pl = object.Bands().plotLeft,
                  pb = object.Bands().plotBottom;
    const int32_t strip = object.Bands().xLabelsTop - pb;
    // The band probes need a row of pixels inside the strip between plot and labels, so it must be
    // more than one pixel high.
    ASSERT_GT(strip, 1);
    // Probe positions come from the object's own bands and scale, so they move along with the font
    // and layout. The added 6 pixels lead from the left edge into a band or legend box. The legend
    // divides its width equally, so the box of series 1 starts half way.
    struct Probe {
        const char* name;
        int32_t v, h;
        uint32_t color;
    } probes[] = {
        {"first band", pb + strip / 2 + 1, pl + 6, 0x404040},
        {"second band", pb + strip / 2 + 1, pl + cw + 6, 0xC0C0C0},
        {"series 0 at its second point", object.ValueY(40), object.CategoryX(1), 0x808080},
        {"series 1 at its third point", object.ValueY(35), object.CategoryX(2), 0x0000FF},
        {"legend box of series 1", object.Bands().legendTop + 6,
         pl + 2 + (object.Bands().right - pl - 4) / 2 + 6, 0x0000FF},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        const std::vector<uint32_t> px = xi_list_test::WindowPixels(w, XiRect{p.v, p.h, p.v + 1, p.h + 1});
        // Guards the access to px[0] if the pixel cannot be read.
        ASSERT_EQ(px.size(), 1u);
        EXPECT_EQ(px[0], p.color);
    }
    // The zoom label stands in the corner left of the plot, beside the axis title. Any black pixel
    // will do, since the shapes of the letters depend on the font.
    const XiRect zoomCell{object.Bands().xAxisTitleTop + 1, object.Bands().left + 1, object.Bands().bottom,
                          pl};
    EXPECT_TRUE(AnyPixel(w, zoomCell, 0x000000)) << "the zoom label";
}

TEST_F(GraphDrawTest, ATooSmallRectangleShowsTheRedMessageInsteadOfTheGraph) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 120, 150});
    ASSERT_EQ(graph->BuildPointGraph(Series(std::vector<double>(12, 3.0)), 0, XiString(), 0, XiString(),
                                     XiString(), true, 0),
              0);
    // Level 4 makes a category four times as wide, too wide for this control. The invalid layout
    // is checked after painting, together with the message that is drawn in place of the graph.
    graph->SetZoom(4);
    const XiBgObjectImp& object = *graph->GetGraph();
    graph->OnPaint(XiRect{});
    EXPECT_FALSE(object.LayoutState().layoutValid) << "one category no longer fits";
    XiFontHandle font;
    XiFontGet(font, 3, 10, true, false, false);
    XiDrawContext dc(window);
    ASSERT_TRUE(dc.SetFont(font));
    int32_t leading = 0, ascent = 0, descent = 0;
    font->GetMetrics(&leading, &ascent, &descent);
    // The height of one text line. The letters of the first line lie between h - ascent and h and
    // those of the second one line height lower, which is where red is looked for.
    const int32_t h = leading + ascent + descent;
    ASSERT_GT(h, 0);
    XinWindow* w = window->GetNativeWindow();
    EXPECT_TRUE(AnyPixel(w, XiRect{h - ascent, 0, h, 140}, 0xFF0000)) << "first line";
    EXPECT_TRUE(AnyPixel(w, XiRect{2 * h - ascent, 0, 2 * h, 140}, 0xFF0000)) << "second line";
}

// The right and bottom edges belong to the area: row 210 is taken and row 211 is not. A hidden
// control takes no press even inside its rectangle, and releasing the button is not taken in any
// of the cases.
TEST_F(GraphDrawTest, ButtonDownIsTakenOnlyInsideTheAreaOfAShownControl) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{10, 20, 210, 320});
    struct Case {
        const char* name;
        int32_t v, h;
        bool shown, taken;
    } cases[] = {
        {"inside", 100, 100, true, true},
        {"on the bottom right corner", 210, 320, true, true},
        {"outside", 211, 100, true, false},
        {"hidden", 100, 100, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graph->SetShown(c.shown);
        XiMouseEvent down(XiPoint{c.v, c.h}, false, false, 0, 0);
        EXPECT_EQ(graph->OnMouseDown(down), c.taken);
        EXPECT_EQ(graph->OnMouseDoubleClick(down), c.taken);
        EXPECT_FALSE(graph->OnMouseUp(down));
    }
}

TEST_F(GraphDrawTest, LabelsSplitIntoRowsOfWholeWordsThatFitTheCategory) {
    MakeShown(XiRect{0, 0, 100, 200});
    XiFontHandle font;
    XiFontGet(font, 3, 10, false, false, false);
    XiDrawContext dc(window);
    ASSERT_TRUE(dc.SetFont(font));
    TestGraph graph;
    graph.SetFont(font);
    // The category is exactly as wide as "one two". A row may still keep the blank after its last
    // word, so that blank must not count when the fit is tested.
    graph.SetCategoryWidth(font->TextWidth("one two", -1));
    struct Case {
        const char* name;
        const char* text;
        const char *row1, *row2, *row3;
    } cases[] = {
        {"four words in a category two wide", "one two one two", "one two ", "one two", ""},
        {"blanks around are cut", "  one  ", "one", "", ""},
        {"a word wider than the category keeps its row", "onetwoonetwo two", "onetwoonetwo ", "two", ""},
        {"more than three rows are dropped", "one two one two one two one", "one two ", "one two ",
         "one two "},
        {"all blanks", "   ", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiString r1, r2, r3;
        // A word that is too wide is not cut but fills a row alone. Text beyond the third row is
        // lost, and unused rows come back empty.
        graph.SplitLabel(XiString(c.text), r1, r2, r3);
        EXPECT_STREQ(r1.c_str(), c.row1);
        EXPECT_STREQ(r2.c_str(), c.row2);
        EXPECT_STREQ(r3.c_str(), c.row3);
    }
}

TEST_F(GraphDrawTest, ZoomScalesTheCategoriesAndStartsAgainAtTheFirst) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 300, 500});
    ASSERT_EQ(graph->BuildLineGraph(Series(std::vector<double>(200, 2.0)), 0, XiString(), XiString(),
                                    XiString(), true, 0),
              0);
    const XiBgObjectImp& object = *graph->GetGraph();
    const int32_t base = object.LayoutState().categoryWidth; // 100 %
    // Ensures that a quarter of the width is still at least 2 pixels, so the smallest zoom gives a
    // usable divisor further down.
    ASSERT_GT(base, 8);
    struct Case {
        int32_t level;
        int32_t width;
    } cases[] = {{0, base / 4}, {1, base / 2}, {3, base * 2}, {4, base * 4}, {2, base}};
    // Each width is worked out from the width at 100 % and not from the present one. Otherwise the
    // rounding at levels 0 and 1 would pile up and level 2 would not return exactly to base.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Moves away from the first category beforehand, so that finding 0 afterwards shows that
        // SetZoom did the reset.
        graph->ScrollGraph(3, 0);
        graph->SetZoom(c.level);
        EXPECT_EQ(object.LayoutState().categoryWidth, c.width);
        int32_t first = 0, visible = 0;
        object.GetScrollInfo(first, visible);
        EXPECT_EQ(first, 0);
        // Points stand at both ends of the axis, hence the + 1: a width of 400 with categories of
        // 50 has 8 gaps and 9 points.
        EXPECT_EQ(visible, (object.Bands().right - 2 - object.Bands().plotLeft) / c.width + 1);
        int32_t minimum = 0, maximum = 0, page = 0, position = 0;
        graph->GetScrollBarData(minimum, maximum, page, position);
        EXPECT_EQ(std::vector<int32_t>({minimum, maximum, page, position}),
                  std::vector<int32_t>({1, 200, visible, 1}));
    }
}

TEST_F(GraphDrawTest, APrintedStrokeMarkIsABarTwoWideAndTwelveHigh) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 300, 400});
    ASSERT_EQ(graph->BuildPointGraph(Series({1, 2, 3}), 0, XiString(), 6, XiString(), XiString(), true, 0),
              0);
    // Preparing for print changes the object's layout and switches, so it is done on a copy and
    // the graph on screen keeps its own state.
    XiHandle<XiBgObjectImp> copy = graph->GetGraph()->Clone();
    XiDrawContext dc(window);
    ASSERT_EQ(copy->PrepareForPrint(dc, XiRect{0, 0, 300, 400}), 0);
    ASSERT_TRUE(copy->LayoutState().printing);
    // The white ground makes unpainted pixels recognisable. Pen and brush share one red so that
    // outline and filling cannot be mistaken for each other's absence.
    dc.FillWindow(XiColor(0xFFFFFF));
    dc.SetPen(XiDrawPen().Set(XiColor(0xFF0000), kXiPenSolid, 1));
    dc.SetBrush(XiDrawBrush().Set(XiColor(0xFF0000), kXiBrushSolid));
    // The cast relies on BuildPointGraph having made a point graph, whose copy is of the same
    // class.
    static_cast<XiBgPointGraphImp&>(*copy).DrawMarker(dc, 100, 100);
    XinWindow* w = window->GetNativeWindow();
    const auto at = [&](int32_t v, int32_t h) {
        const std::vector<uint32_t> px = xi_list_test::WindowPixels(w, XiRect{v, h, v + 1, h + 1});
        // An unreadable pixel gives 0, which is neither the red nor the white expected below, so
        // it fails the check.
        return px.empty() ? 0u : px[0];
    };
    EXPECT_EQ(at(100, 100), 0xFF0000u);
    EXPECT_EQ(at(95, 101), 0xFF0000u);
    EXPECT_EQ(at(104, 100), 0xFF0000u);
    EXPECT_EQ(at(100, 103), 0xFFFFFFu) << "two wide";
    EXPECT_EQ(at(92, 100), 0xFFFFFFu) << "twelve high";
    EXPECT_EQ(at(108, 100), 0xFFFFFFu);
}

// Bars stand in the middle of their category, so the first half category before the first centre
// is a band of its own. With a category of 60, CategoryX(1) is 90 right of the plot edge and band
// 1 starts 30 right of it.
TEST_F(GraphDrawTest, UprightBarsCentreTheirCategoriesAndFillEveryBandFromHalfACategory) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 300, 500});
    ASSERT_EQ(graph->BuildBarGraph(Series({1, 2, 3, 4, 5, 6}), 0, XiString(), XiString(), XiString(), false,
                                   true, 0),
              0);
    const XiBgObjectImp& object = *graph->GetGraph();
    const int32_t cw = object.LayoutState().categoryWidth, pl = object.Bands().plotLeft;
    EXPECT_EQ(object.CategoryX(1), pl + cw + cw / 2);
    graph->OnPaint(XiRect{});
    XinWindow* w = window->GetNativeWindow();
    const int32_t v =
        object.Bands().plotBottom + (object.Bands().xLabelsTop - object.Bands().plotBottom) / 2 + 1;
    const auto at = [&](int32_t h) {
        const std::vector<uint32_t> px = xi_list_test::WindowPixels(w, XiRect{v, h, v + 1, h + 1});
        return px.empty() ? 0u : px[0];
    };
    EXPECT_EQ(at(pl + 6), 0x404040u) << "band 0: half a category";
    EXPECT_EQ(at(pl + cw / 2 + 6), 0xC0C0C0u) << "band 1 starts at the first centre";
}

// A control that counts how often it is drawn.
class CountedGraph : public XiBgControlImp {
public:
    using XiBgControlImp::XiBgControlImp;
    // Counts first and then draws as usual, so the control behaves like the real one while the
    // test watches it.
    void OnPaint(const XiRect& update) override {
        ++paints;
        XiBgControlImp::OnPaint(update);
    }
    int paints = 0;
};

// Scrolling, zooming and redrawing change both objects of a combined graph
// and then draw the control once, not once for each object; a scroll that
// moves nothing draws nothing.
TEST_F(GraphDrawTest, ChangesOfACombinedGraphDrawTheControlOnce) {
    // Built by hand because MakeShown returns a plain XiBgControlImp, which does not count. The
    // real rectangle is set before the control is created in the window.
    auto graph = XiMake<CountedGraph>(9, XiRect{0, 0, 0, 0}, XiString());
    graph->SetPixelRect(XiRect{0, 0, 300, 500});
    CreateWith({XiHandle<XiControlImp>(graph)});
    itf->SetWindow(window.Get());
    std::vector<double> values;
    for (int i = 0; i < 200; ++i)
        values.push_back(1 + i % 7);
    ASSERT_EQ(graph->BuildPointLineGraph(Series(values), 0, XiString(), 0, XiString(), XiString(), 0), 0);
    ASSERT_TRUE(graph->GetOverlayGraph().IsSet());
    // The rows follow one another on one control: the scroll by -1 moves nothing because the zoom
    // before it went back to category 0.
    struct Case {
        const char* name;
        std::function<void()> change;
        int paints, first;
    } cases[] = {
        {"a scroll by one", [&] { graph->ScrollGraph(1, 1); }, 1, 1},
        {"a scroll to 5", [&] { graph->ScrollGraph(5, 0); }, 1, 5},
        {"a zoom, back at the first category", [&] { graph->SetZoom(3); }, 1, 0},
        {"a scroll back from the first category", [&] { graph->ScrollGraph(-1, 1); }, 0, 0},
        {"a redraw", [&] { graph->Redraw(); }, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the count from building the graph and from the row before.
        graph->paints = 0;
        c.change();
        EXPECT_EQ(graph->paints, c.paints);
        // Both objects must show the same first category, or the overlay would be shifted against
        // the graph below it. Starting from -1 makes a value that was not filled in visible.
        for (const XiBgObjectImp* object : {graph->GetGraph().Get(), graph->GetOverlayGraph().Get()}) {
            int32_t first = -1, visible = 0;
            object->GetScrollInfo(first, visible);
            EXPECT_EQ(first, c.first);
        }
    }
}

} // namespace
} // namespace xi_test
