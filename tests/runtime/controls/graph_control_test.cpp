/*
 * Checks how a graph control reads its definition, how it turns the rows of its view into points
 * and a builder call, and when a change makes it build again. The first tests mostly construct the
 * control straight from a property list and look at the stored settings and the reader's messages.
 * The later ones open it in a window over a table of points and compare GetLastBuild, which gives
 * the builder, its argument text and the data set of the latest build. Looping tests start their
 * cases from fresh messages or a new window, so that results do not mix.
 */
#include "runtime/controls/graph_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/defs/stream.h"
#include "tests/core/message_match.h"
#include "tests/runtime/controls/graph_fixture.h"

namespace graphtest {
namespace {

// An empty list gives false, so a refusal that was expected but not reported fails the comparison
// in the tests.
bool Contains(const std::vector<std::string>& messages, const std::string& part) {
    for (const std::string& m : messages)
        if (MentionsMessage(m, part))
            return true;
    return false;
}

// Constructs graphs from a definition alone, with a null second argument and no window, so the
// checks see what the constructor itself reads and reports.
class GraphReadTest : public GraphTest {
protected:
    // The definition reports into whatever group readErrors holds at the time of the call. A loop
    // therefore has to put a fresh group there first, or the messages of earlier cases would count
    // again.
    XiHandle<XiCvGraphImp> Read(const std::vector<Prop>& properties) {
        XiResource reader = Definition(properties, readErrors);
        return XiHandle<XiCvGraphImp>(new XiCvGraphImp(*reader, nullptr));
    }
    std::vector<std::string> ReadMessages() const { return MessagesOf(*readErrors); }
};

TEST_F(GraphReadTest, AnEmptyDefinitionGivesAPointGraphWithTheDefaults) {
    XiHandle<XiCvGraphImp> graph = Read({});
    EXPECT_EQ(graph->GetKind(), 0);
    EXPECT_EQ(graph->GetMarkerStyle(), 0);
    EXPECT_EQ(graph->GetPieSettingB(), 2);
    EXPECT_EQ(graph->GetPieSettingA(), 0);
    EXPECT_EQ(graph->GetXInterval(), 0);
    EXPECT_TRUE(graph->GetFollowHeight());
    EXPECT_TRUE(graph->GetFollowWidth());
    XiRect rect;
    graph->GetRect(rect);
    EXPECT_EQ(rect, (XiRect{0, 0, 300, 300}));
    int32_t first = 0, second = 0;
    graph->GetHideGrid(first, second);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(graph->GetLayoutNumber(0), 300);
    EXPECT_EQ(graph->GetBackgroundColor().Get(), 0xFFFFFFu);
    EXPECT_TRUE(graph->GetView().IsEmpty());
    EXPECT_TRUE(ReadMessages().empty());
    graph->Refresh(); // not created: nothing is built, nothing reported
    // Kind -1 stands for no build at all; 0 could not, since it is the kind of the point graph.
    EXPECT_EQ(graph->GetLastBuild().kind, -1);
    EXPECT_TRUE(Messages().empty());
}

// The table is indexed by keyword minus 3537 and has one entry for each keyword up to 3566. 3538
// has index 1 and gives kind 1; 3553 has index 16 and gives kind 4. The entries of -1 at indexes
// 13 to 15 are 3550, 3551 and 3552, which are property ids and not kinds, so they have to be
// refused with a message.
TEST_F(GraphReadTest, KindKeywordsMapToTheirKindsAndTheThreePropertyIdsAmongThemAreRefused) {
    const std::vector<GraphKind> kinds = {0,  1, 2,  3,  5,  6,  7,  8,  9,  10, 15, 16, 17, -1, -1,
                                          -1, 4, 11, 12, 13, 14, 18, 19, 20, 21, 22, 23, 24, 25, 26};
    for (int32_t keyword = 3537; keyword <= 3566; ++keyword) {
        SCOPED_TRACE(keyword);
        readErrors = XiMake<XiErrorGroupImp>();
        // A valid kind first: a refused keyword keeps it.
        XiHandle<XiCvGraphImp> graph = Read({Keyword(3309, 3538), Keyword(3309, keyword)});
        const GraphKind expected = kinds[static_cast<size_t>(keyword - 3537)];
        EXPECT_EQ(graph->GetKind(), expected < 0 ? 1 : expected);
        EXPECT_EQ(Contains(ReadMessages(), "is not a valid value of property"), expected < 0);
    }
}

// A marker is its keyword minus 3530, so 3534 gives 4, and 3536 gives 6 as the last one. The pie
// keywords do not count up that way: 3526, 3527 and 3528 give 2, 0 and 1. As 2 is also the
// default, the case for 3526 sets 3527 first, so that the 2 can only come from the second keyword.
// The refused cases likewise set a valid value first and expect it to stay.
TEST_F(GraphReadTest, MarkerAndPieKeywordsMapAndOthersKeepTheValue) {
    struct Case {
        const char* name;
        std::vector<Prop> properties;
        int32_t marker, pieB;
        bool refused;
    } cases[] = {
        {"markers count from 3530", {Keyword(3523, 3534)}, 4, 2, false},
        {"the last marker", {Keyword(3523, 3536)}, 6, 2, false},
        {"a marker outside", {Keyword(3523, 3531), Keyword(3523, 3537)}, 1, 2, true},
        {"3526 gives 2", {Keyword(3525, 3527), Keyword(3525, 3526)}, 0, 2, false},
        {"3527 gives 0", {Keyword(3525, 3527)}, 0, 0, false},
        {"3528 gives 1", {Keyword(3525, 3528)}, 0, 1, false},
        {"a pie keyword outside", {Keyword(3525, 3528), Keyword(3525, 3529)}, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readErrors = XiMake<XiErrorGroupImp>();
        XiHandle<XiCvGraphImp> graph = Read(c.properties);
        EXPECT_EQ(graph->GetMarkerStyle(), c.marker);
        EXPECT_EQ(graph->GetPieSettingB(), c.pieB);
        EXPECT_EQ(Contains(ReadMessages(), "is not a valid value of property"), c.refused);
    }
}

// 1 is the smallest interval accepted. 0 and -3 both leave GetXInterval at 0, the value it has
// when no interval is given, so a refused interval leaves the graph without one.
TEST_F(GraphReadTest, AnIntervalBelowOneIsRefusedAndTheIntervalStaysUnset) {
    struct Case {
        int32_t value;
        int32_t kept;
        bool refused;
    } cases[] = {{0, 0, true}, {-3, 0, true}, {1, 1, false}, {7, 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        readErrors = XiMake<XiErrorGroupImp>();
        XiHandle<XiCvGraphImp> graph = Read({Int(3958, c.value)});
        EXPECT_EQ(graph->GetXInterval(), c.kept);
        const std::vector<std::string> messages = ReadMessages();
        EXPECT_EQ(Contains(messages, "3270"), c.refused);
        if (c.refused) {
            ASSERT_EQ(messages.size(), 1u);
            // Finding the text at position 0 means that the message starts with it, so 101 is its
            // leading number and not just some part of it.
            EXPECT_EQ(messages[0].rfind("101 ", 0), 0u) << messages[0];
        }
    }
}

TEST_F(GraphReadTest, AnIntervalOfZeroIsReportedWithThePropertysLineAndFile) {
    XiResource reader = Definition({Int(3958, 0)}, readErrors);
    XiResNode property;
    reader->GetRoot()->GetChild(property, 0);
    ASSERT_TRUE(property.IsSet());
    ASSERT_EQ(property->GetKeywordId(), 3958);
    // The constructor reads the property and reports it in one go, so the file and line have to be
    // on the node before the graph is made. Read cannot be used here, as it builds a definition of
    // its own and leaves no moment to change the node.
    property->SetSourceReference(XiMake<XiResFileReferenceImp>(XiString("graphs.qnr"), 12, XiString()));
    XiHandle<XiCvGraphImp> graph(new XiCvGraphImp(*reader, nullptr));
    const std::vector<std::string> messages = ReadMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("101 ", 0), 0u) << messages[0];
    EXPECT_TRUE(Contains(messages, "3270")) << messages[0];
    EXPECT_TRUE(Contains(messages, "12")) << messages[0];
    EXPECT_TRUE(Contains(messages, "graphs.qnr")) << messages[0];
}

// A series number past the last series a graph can have is refused and
// stores nothing: the colour array would otherwise grow with the number.
TEST_F(GraphReadTest, ASeriesColourPastTheLastSeriesNumberIsRefusedAndStoresNothing) {
    // Numbers count from 0, so an accepted number n needs n + 1 slots: 1024 gives 1025. The
    // refused 1025 leaves 0 slots, which shows that the array did not grow before the check.
    struct Case {
        int32_t number;
        int32_t slots;
        bool refused;
    } cases[] = {{1024, 1025, false}, {1025, 0, true}, {30000, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        readErrors = XiMake<XiErrorGroupImp>();
        XiHandle<XiCvGraphImp> graph = Read({Composite(3046, {Int(3046, 0x00FF), Int(3579, c.number)})});
        EXPECT_EQ(graph->GetSeriesColorSlots(), c.slots);
        EXPECT_EQ(Contains(ReadMessages(), "is not a valid value of property"), c.refused);
    }
}

// Series are kept in the order of the definition, while colours go to the slot their number (3579)
// names, whatever their order. The two kinds of entry are mixed here to show that neither disturbs
// the other's places.
TEST_F(GraphReadTest, SeriesAndSeriesColoursKeepTheirPlacesAndLaterColoursWin) {
    XiHandle<XiCvGraphImp> graph = Read({
        Composite(3046, {Int(3046, 0x00FF), Int(3579, 2)}),
        Composite(3578, {Str(3024, "North"), Expr(3551, "Points.Y")}),
        Composite(3046, {Int(3046, 0x0F00), Int(3579, 0)}),
        Composite(3578, {Str(3024, "South"), Int(1050, 9)}), // an unknown inner id: reported, kept
        Composite(3046, {Int(3046, 0x7000), Int(3579, 2)}),
        Composite(3046, {Int(3046, 0x1234)}), // no place: refused
        Composite(3578, {Str(3024, "West")}),
        Flag(3519),
    });
    // The highest colour number is 2, so there are three slots. Nothing names 1, and its slot
    // stays null; code that walks the slots has to expect such holes.
    ASSERT_EQ(graph->GetSeriesColorSlots(), 3);
    EXPECT_NE(graph->GetSeriesColorSlot(0), nullptr);
    EXPECT_EQ(graph->GetSeriesColorSlot(1), nullptr);
    ASSERT_NE(graph->GetSeriesColorSlot(2), nullptr);
    XiString text;
    graph->GetSeriesColorSlot(2)->Defined->ToTextAs(text, 0);
    EXPECT_EQ(text.c_str(), std::to_string(0x7000)) << "the later colour for 2 replaced the first";
    ASSERT_EQ(graph->GetSeriesDefCount(), 3);
    EXPECT_STREQ(graph->GetSeriesDef(0).name.c_str(), "North");
    EXPECT_FALSE(graph->GetSeriesDef(0).value.IsEmpty());
    EXPECT_STREQ(graph->GetSeriesDef(1).name.c_str(), "South");
    EXPECT_STREQ(graph->GetSeriesDef(2).name.c_str(), "West");
    EXPECT_FALSE(graph->GetFollowHeight()) << "3519 true switches the flag off";
    EXPECT_TRUE(graph->GetFollowWidth());
    // One message is for the unknown id inside South, which stays in the list all the same, and
    // one for the colour without a number, which is dropped. More messages would mean that a valid
    // entry was refused.
    const std::vector<std::string> messages = ReadMessages();
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_TRUE(Contains(messages, "is not a valid value of property"));
}

// The graph walks its rows in a group separate from the view's own, while the view itself is
// shared: looking its name up in the window's context finds the same object.
TEST_F(GraphReadTest, AViewGivesTheGraphARowGroupOfItsOwnAndTheWindowKnowsIt) {
    XiCvGraphImp* shown = OpenGraph({PointsView()});
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->GetView().IsSet());
    ASSERT_TRUE(shown->GetRowGroup().IsSet());
    EXPECT_NE(shown->GetRowGroup().Get(), shown->GetView()->GetRowGroup().Get());
    EXPECT_TRUE(shown->HasClient()) << "binding attached the graph to its view";
    XiDbView found;
    window->GetContext()->FindView(found, shown->GetView()->GetName());
    EXPECT_EQ(found.Get(), shown->GetView().Get());
}

// --- Rows to points --------------------------------------------------------------------

TEST_F(GraphTest, RowsBecomePointsWithTheGapsOfAnIntervalFilled) {
    // The expected text lists the points in order: 1=10@A is X 1 with Y 10 in series A, gap:3 is
    // an empty point at X 3, and a minus after the Y marks a hidden point. An interval of 3 over X
    // 2 and 9 adds gaps at 5 and 8; the row at 9 stays although the maximum is 4. Two rows at X 1
    // follow each other without a gap.
    const Prop x = Expr(3550, "Points.X"), y = Expr(3551, "Points.Y");
    // xClass tells DataText how to read X: the cases use 0 for text, 1 for numbers and 2 for
    // dates. Gaps can only be filled when the rows ascend by X, either through the view's sort
    // column or, without a sort order, through the key. The last case passes the limit on empty
    // points: X 2 to 30000 makes 29999 gaps in each of four series, 119996 in all against 100000.
    struct Case {
        const char* name;
        std::vector<PointRow> rows;
        std::vector<Prop> properties;
        int32_t xClass;
        const char* points;
        const char* message; // of the application's handler; "" for none
    } cases[] = {
        {"single series with labels",
         {{1, 1, 10, "A"}, {2, 2, 20, "B"}},
         {PointsView(), x, y, Expr(3552, "Points.Name")},
         1,
         "1=10@A 2=20@B",
         ""},
        {"interval 1 over 1, 2, 5 from 0 to 7",
         {{1, 1, 10}, {2, 2, 20}, {3, 5, 50}},
         {PointsView("X"), x, y, Int(3958, 1), Int(3956, 0), Int(3957, 7)},
         1,
         "gap:0 1=10 2=20 gap:3 gap:4 5=50 gap:6 gap:7",
         ""},
        {"two rows at one X",
         {{1, 1, 10}, {2, 1, 11}, {3, 3, 30}},
         {PointsView("X"), x, y, Int(3958, 1)},
         1,
         "1=10 1=11 gap:2 3=30",
         ""},
        {"an X minimum above the first X is ignored",
         {{1, 3, 30}, {2, 4, 40}},
         {PointsView("X"), x, y, Int(3958, 1), Int(3956, 5)},
         1,
         "3=30 4=40",
         ""},
        {"rows beyond the X maximum stay",
         {{1, 2, 20}, {2, 9, 90}},
         {PointsView("X"), x, y, Int(3958, 3), Int(3957, 4)},
         1,
         "2=20 gap:5 gap:8 9=90",
         ""},
        {"the key orders the rows when the view has no sort order",
         {{1, 0, 1}, {3, 0, 3}},
         {PointsView(), Expr(3550, "Points.Id"), y, Int(3958, 1)},
         1,
         "1=1 gap:2 3=3",
         ""},
        {"no X value: every X is 0", {{1, 1, 10}, {2, 2, 20}}, {PointsView(), y}, 1, "0=10 0=20", ""},
        {"text X values",
         {{1, 1, 10, "one"}, {2, 2, 20, "two"}},
         {PointsView(), Expr(3550, "Points.Name"), y},
         0,
         "one=10 two=20",
         ""},
        {"dates stepping by two days",
         {{1, 0, 1, "", 1}, {2, 0, 5, "", 5}},
         {PointsView("Day"), Expr(3550, "Points.Day"), y, Int(3958, 2)},
         2,
         "1=1 gap:3 5=5",
         ""},
        {"several series, hidden where the condition is false",
         {{1, 1, 10, "", 0, 1}, {2, 2, 20, "", 0, 0}},
         {PointsView(), x, Composite(3578, {Str(3024, "Y"), y, Expr(3567, "Points.Other")}),
          Composite(3578, {Str(3024, "Other"), Expr(3551, "Points.Other")})},
         1,
         "1=10@Y 2=20-@Y 1=1@Other 2=0@Other",
         ""},
        {"several series with an interval: one gap per series",
         {{1, 1, 10}, {2, 3, 30}},
         {PointsView("X"), x, Int(3958, 1), Composite(3578, {Str(3024, "A"), y}),
          Composite(3578, {Str(3024, "B")})},
         1,
         "1=10@A gap:2@A 3=30@A 1=0@B gap:2@B 3=0@B",
         ""},
        {"a view without rows builds an empty graph",
         {},
         {PointsView("X"), x, y, Int(3958, 1), Int(3957, 3)},
         1,
         "",
         ""},
        {"text X with an interval",
         {{1, 1, 10, "a"}},
         {PointsView("Name"), Expr(3550, "Points.Name"), y, Int(3958, 1)},
         0,
         "<not built>",
         "106 The value classes do not match the graph."},
        {"an X minimum of another class",
         {{1, 1, 10}},
         {PointsView(), x, y, Str(3956, "a")},
         1,
         "<not built>",
         "106 The value classes do not match the graph."},
        {"a Y maximum of another class",
         {{1, 1, 10}},
         {PointsView(), x, y, Str(2995, "a")},
         1,
         "<not built>",
         "106 The value classes do not match the graph."},
        {"X not the column the view sorts by",
         {{1, 1, 10}},
         {PointsView(), x, y, Int(3958, 1)},
         1,
         "<not built>",
         "106 The rows are not in ascending order of X."},
        {"a descending sort",
         {{1, 1, 10}},
         {Composite(3152, {Text(2033, "Shop.Points"), Composite(2077, {Text(2031, "X")})}), x, y,
          Int(3958, 1)},
         1,
         "<not built>",
         "106 The rows are not in ascending order of X."},
        {"an interval fill past the cap ends the build",
         {{1, 1, 10}},
         {PointsView("X"), x, y, Int(3958, 1), Int(3957, 30000), Composite(3578, {Str(3024, "A")}),
          Composite(3578, {Str(3024, "B")}), Composite(3578, {Str(3024, "C")}),
          Composite(3578, {Str(3024, "D")})},
         1,
         "<not built>",
         "106 The X interval of the graph needs more than 100000 empty points; the graph is not built."},
    };
    // The rows go in before the window opens, because opening is what builds the graph. The
    // application's messages are cleared first, since one group collects them for all cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors->Clear();
        Insert(c.rows);
        // Opening reports what the build finds, and a window whose opening
        // reported errors closes again.
        EXPECT_EQ(OpenGraph(c.properties) != nullptr, *c.message == 0);
        // OpenGraph returns null in the cases with a message, so the checks go through the
        // fixture's own handle, which still holds the graph after its window has closed.
        ASSERT_TRUE(graph.IsSet());
        // An empty text means a graph built without points, and <not built> means that the build
        // was given up. A view without rows has to give the first.
        EXPECT_EQ(DataText(graph->GetLastBuild().data, c.xClass), c.points);
        const std::vector<std::string> messages = Messages();
        if (*c.message)
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0]);
        // The window closes and the handle is released before the rows are deleted, so no open
        // graph follows the deletions.
        window->Close(true);
        graph.Reset();
        // The next case starts from an empty table.
        ASSERT_TRUE(shop->BeginTransaction(false));
        // Column 0 is the id, the table's key, so a row with nothing else filled in is enough to
        // name the record to delete.
        for (const PointRow& r : c.rows) {
            XiDbRow key(new XiDbRowImp(*table));
            XiValue(key->ColumnAt(0)->GetValue()).AssignValue(XiValue(r.id));
            ASSERT_TRUE(table->DeleteRecord(*key, XiHandleBase()));
        }
        ASSERT_TRUE(shop->EndTransaction(true));
    }
}

// The row has Id 1, X 4, Y 10, name k, day 3 and Other 7. Properties 3573, 3575, 3576 and 3574
// supply open, high, low and close, in that order, so close has a lower id than high and low. The
// four numbers all differ, and a mix-up of two of them would show. With a date as X they become
// one candle carrying the series name.
TEST_F(GraphTest, ADateXWithTwoMiddleCandleValuesGivesCandlesAndANumberXDoesNot) {
    Insert({{1, 4, 10, "k", 3, 7}});
    const std::vector<Prop> candles = {Expr(3573, "Points.Y"), Expr(3575, "Points.Other"),
                                       Expr(3576, "Points.X"), Expr(3574, "Points.Id"),
                                       Expr(3551, "Points.Y"), Expr(3552, "Points.Name")};
    std::vector<Prop> byDate{PointsView(), Expr(3550, "Points.Day")};
    byDate.insert(byDate.end(), candles.begin(), candles.end());
    XiCvGraphImp* shown = OpenGraph(byDate);
    ASSERT_NE(shown, nullptr);
    const XiHandle<XiBgDataSetImp> data = shown->GetLastBuild().data;
    ASSERT_TRUE(data.IsSet());
    ASSERT_EQ(data->GetCount(), 1);
    XiHandle<XiDateTimeImp> date;
    double open = 0, high = 0, low = 0, close = 0;
    XiString series;
    data->PointAt(0)->GetCandle(date, open, high, low, close, series);
    ASSERT_TRUE(date.IsSet());
    EXPECT_EQ(date->GetDay(), 3);
    EXPECT_EQ(std::vector<double>({open, high, low, close}), std::vector<double>({10, 7, 4, 1}))
        << "values 1, 2, 3 and 4";
    EXPECT_STREQ(series.c_str(), "k");
    window->Close(true);

    // The same properties over a number X fall back to an ordinary point: Y comes from 3551 and
    // the series from 3552, and the four candle values are not used.
    std::vector<Prop> byNumber{PointsView(), Expr(3550, "Points.X")};
    byNumber.insert(byNumber.end(), candles.begin(), candles.end());
    shown = OpenGraph(byNumber);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(DataText(shown->GetLastBuild().data, 1), "4=10@k") << "one series point instead";
}

// --- The builder call and the settings -------------------------------------------------

TEST_F(GraphTest, EachKindGetsItsBuilderWithItsArgumentList) {
    Insert({{1, 1, 10}});
    // Every setting that can turn up in an argument list gets a value that can be told apart or at
    // least differs from its default: the texts pic, note and fmt, the number 45, marker 1 and pie
    // setting 1. The pie builders start with the 45 where the others start with 1.
    const std::vector<Prop> texts = {PointsView(),        Expr(3550, "Points.X"), Expr(3551, "Points.Y"),
                                     Str(3522, "pic"),    Str(3521, "note"),      Str(3384, "fmt"),
                                     Flag(3529, true),    Keyword(3523, 3531),    Int(3524, 45),
                                     Keyword(3525, 3528), Str(3061, "Title")};
    struct Case {
        int32_t keyword;
        const char* builder;
        const char* arguments;
    } cases[] = {
        {3537, "BuildPointGraph", R"(1, "pic", 1, "note", "fmt", 1, 1)"},
        {3540, "BuildPieGraph", R"(45, "pic", 1, "note", "fmt", 1, 1, 1)"},
        {3553, "Build3DPieGraph", R"(45, "pic", 1, "note", "fmt", 1, 1, 1)"},
        {3543, "BuildBarGraph", R"(1, "pic", "note", "fmt", 1, 1, 1)"},
        {3548, "Build3DHorzBarGraph", R"(1, "pic", "note", "fmt", 1, 1, 1)"},
        {3563, "BuildPointLineGraph", R"(1, "pic", 1, "note", "fmt", 1)"},
        {3565, "BuildAreaPointGraph", R"(1, "pic", 1, "note", "fmt", 1)"},
        {3542, "BuildAreaGraph2", R"(1, "pic", "note", "fmt", 1, 1)"},
        {3558, "Build3DStkHrzBarGraph", R"(1, "pic", "note", "fmt", 1, 1)"},
        {3566, "BuildCandleGraph", R"(1, "pic", "note", "fmt", 1, 1)"},
    };
    // The kind keyword alone picks the builder. 3566 calls BuildCandleGraph although X is a number
    // here and no candle values are given. As the arguments are compared as one text, a change in
    // their order or number fails as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builder);
        std::vector<Prop> properties = texts;
        properties.push_back(Keyword(3309, c.keyword));
        XiCvGraphImp* shown = OpenGraph(properties);
        ASSERT_NE(shown, nullptr);
        EXPECT_STREQ(shown->GetLastBuild().builder, c.builder);
        EXPECT_STREQ(shown->GetLastBuild().arguments.c_str(), c.arguments);
        window->Close(true);
    }
}

// The last argument of the builder is the number of heading lines. The second heading gives 2 even
// when the first is absent, because it keeps its place on the second line; a first heading that is
// empty counts as none.
TEST_F(GraphTest, TheHeadingLineCountFollowsTheSecondHeadingAlone) {
    struct Case {
        const char* name;
        std::vector<Prop> headings;
        const char* lastArgument;
    } cases[] = {
        {"none", {}, "0"},
        {"the first", {Str(3061, "T")}, "1"},
        {"the second alone", {Str(3577, "S")}, "2"},
        {"both", {Str(3061, "T"), Str(3577, "S")}, "2"},
        {"an empty first", {Str(3061, "")}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvGraphImp* shown = OpenGraph(c.headings);
        ASSERT_NE(shown, nullptr);
        const std::string arguments = shown->GetLastBuild().arguments.c_str();
        // Takes what follows the last space, which is the last argument, as the list is written
        // with a comma and a space between arguments.
        EXPECT_EQ(arguments.substr(arguments.rfind(' ') + 1), c.lastArgument) << arguments;
        EXPECT_EQ(DataText(shown->GetLastBuild().data, 1), "") << "no view: no points, built all the same";
        window->Close(true);
    }
}

TEST_F(GraphTest, TextsSwitchesAndColoursReachTheBaseAndItsObjects) {
    // The first row has no name and the second is called other, which makes two series, numbered 0
    // and 1. Colour number 1 therefore reaches a series, while number 5 is a valid number without
    // a series here.
    Insert({{1, 1, 10}, {2, 2, 20, "other"}});
    XiCvGraphImp* shown =
        OpenGraph({PointsView(), Expr(3550, "Points.X"), Expr(3551, "Points.Y"), Expr(3552, "Points.Name"),
                   Keyword(3309, 3563), Str(3061, "Sales"), Str(3516, "Month"), Flag(3518, true),
                   Flag(3567, true), Str(3521, "n"), Int(3423, 0x1020), Int(3512, 0x1111), Int(3589, 0x6666),
                   Int(2994, -5), Composite(3046, {Int(3046, 0x0BCD), Int(3579, 1)}),
                   Composite(3046, {Int(3046, 0x2222), Int(3579, 5)})});
    ASSERT_NE(shown, nullptr);
    // Kind 3563 draws with two objects, a base and an overlay. Both have to exist before the loop
    // below dereferences them.
    ASSERT_TRUE(shown->GetGraph().IsSet());
    ASSERT_TRUE(shown->GetOverlayGraph().IsSet());
    EXPECT_EQ(shown->GetBackgroundColor().Get(), 0x1020u);
    // Only 2994 is given, so the range is fixed at its lower end alone. The set flags are needed
    // because a number by itself could not tell a given limit from a missing one.
    EXPECT_TRUE(shown->FixedRange().minimumSet);
    EXPECT_EQ(shown->FixedRange().minimum, -5.0);
    EXPECT_FALSE(shown->FixedRange().maximumSet);
    int32_t first = 0, second = 0;
    shown->GetHideGrid(first, second);
    EXPECT_EQ(first, 0) << "the negated paired option";
    EXPECT_EQ(second, 1);
    // Settings have to reach both objects alike; one that went to the base alone would leave the
    // overlay with other titles, colours or scale.
    for (const XiBgObjectImp* object : {shown->GetGraph().Get(), shown->GetOverlayGraph().Get()}) {
        EXPECT_STREQ(object->Titles().title.c_str(), "Sales");
        EXPECT_STREQ(object->Titles().xAxisTitle.c_str(), "Month");
        EXPECT_TRUE(object->Switches().showValues);
        EXPECT_FALSE(object->Switches().showNames);
        EXPECT_TRUE(object->Switches().showFootnote) << "builder text 2 is not empty";
        EXPECT_EQ(object->AxisColor().Get(), 0x1111u);
        EXPECT_EQ(object->BandColor2().Get(), 0x6666u);
        EXPECT_EQ(object->GridColor().Get(), kXiColorDefault) << "not given";
        EXPECT_EQ(object->GetSeriesCount(), 2);
        EXPECT_EQ(object->SeriesColor(1).Get(), 0x0BCDu);
        EXPECT_EQ(object->SeriesColor(5).Get(), 0xFF00FFu)
            << "a series the graph does not have: the default stays";
        EXPECT_TRUE(object->Scale().fixedMin);
    }
}

// --- Changes ---------------------------------------------------------------------------

TEST_F(GraphTest, RowChangesRebuildAndOnlyChangesOfTheGraphsOwnExpressionsReload) {
    Insert({{1, 1, 10}});
    XiCvGraphImp* shown =
        OpenGraph({PointsView(), Expr(3550, "Points.X"), Expr(3551, "Points.Y"), Expr(3061, "Heading"),
                   Expr(3573, "Scale")},
                  {{"Heading", XiValue("first")}, {"Unused", XiValue("")}, {"Scale", XiValue(1.5)}});
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(DataText(shown->GetLastBuild().data, 1), "1=10");
    // The window is still open, and the new row reaches the graph without any call from the test.
    Insert({{2, 2, 20}});
    EXPECT_EQ(DataText(shown->GetLastBuild().data, 1), "1=10 2=20") << "the view's client rebuilt the graph";

    const auto variable = [&](const char* name) {
        XiHandle<XiVariableImp> found;
        window->GetContext()->LookupVariable(found, XiString(name));
        EXPECT_TRUE(found.IsSet());
        return found;
    };
    // Assigning through the value that GetValue filled in changes the variable itself, as the new
    // title shows. The test then calls OnChanged directly, with the changed variable in the list.
    XiHandle<XiVariableImp> heading = variable("Heading");
    XiValue value;
    heading->GetValue(value);
    value.AssignValue(XiValue("second"));
    XiHandleArray changes(1);
    changes.Append(heading);
    shown->OnChanged(changes);
    EXPECT_STREQ(shown->GetGraph()->Titles().title.c_str(), "second");

    // A build makes a new data set, so an unchanged address means that nothing was built. The
    // pointer is only compared, not followed.
    const XiBgDataSetImp* before = shown->GetLastBuild().data.Get();
    XiHandleArray unrelated(1);
    unrelated.Append(variable("Unused"));
    shown->OnChanged(unrelated);
    EXPECT_EQ(shown->GetLastBuild().data.Get(), before) << "nothing of the graph changed";
    // Scale is used by the graph, in 3573, but that expression is worked out for each row while
    // the points are built. Its variable in the list therefore does not start a reload, unlike
    // Heading, which belongs to the graph as a whole.
    XiHandleArray rowOnly(1);
    rowOnly.Append(variable("Scale"));
    shown->OnChanged(rowOnly);
    EXPECT_EQ(shown->GetLastBuild().data.Get(), before) << "row expressions follow the view, not changes";
}

// The view's filter reads a window variable (as a detail's graph reads its
// row copied from the master): the change pass names that variable, and the
// graph reads the view again; a change of another variable leaves it.
TEST_F(GraphTest, AChangedVariableThatTheViewsFilterReadsReloadsTheGraph) {
    Insert({{1, 1, 10}, {2, 2, 20}});
    // The filter (2076) is just the variable Wanted and reads no column, so it takes both rows
    // while true and none once false.
    XiCvGraphImp* shown = OpenGraph({Composite(3152, {Text(2033, "Shop.Points"), Expr(2076, "Wanted")}),
                                     Expr(3550, "Points.X"), Expr(3551, "Points.Y")},
                                    {{"Wanted", XiValue(true)}, {"Unused", XiValue("")}});
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(DataText(shown->GetLastBuild().data, 1), "1=10 2=20");
    XiHandle<XiVariableImp> wanted, unused;
    window->GetContext()->LookupVariable(wanted, XiString("Wanted"));
    window->GetContext()->LookupVariable(unused, XiString("Unused"));
    ASSERT_TRUE(wanted.IsSet() && unused.IsSet());
    XiValue value;
    wanted->GetValue(value);
    value.AssignValue(XiValue(false));
    // Wanted is already false at this point, but the list names only Unused. The two points stay,
    // which shows that the graph goes by the variables it is told about and does not test its
    // filter again on every call.
    XiHandleArray other(1);
    other.Append(unused);
    shown->OnChanged(other);
    EXPECT_EQ(DataText(shown->GetLastBuild().data, 1), "1=10 2=20") << "a change the filter does not read";
    // The same state of the variables now leads to a reload, because the list names the one the
    // filter reads. The empty text is a graph built without points, not a failed build.
    XiHandleArray changes(1);
    changes.Append(wanted);
    shown->OnChanged(changes);
    EXPECT_EQ(DataText(shown->GetLastBuild().data, 1), "") << "the filter now refuses every row";
}

} // namespace
} // namespace graphtest
