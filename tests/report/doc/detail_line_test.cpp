/*
 * Tests how detail, page header and page footer lines keep their look and columns, and how that
 * state passes through copying, the text form, the binary form and a run of the report. Most tests
 * change the fixture's line, which stands between the report's Start and End lines and so has
 * index 1. Tests that read lines back put new ones in the report, while the fixture's handle keeps
 * the old line for comparison. Tests that run the report make a consumer, check that it is
 * prepared, and then call Generate, which hands the finished lines to the consumer's OutputLine.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "report/doc/detail_keywords.h"
#include "report/doc/expression_parser.h"
#include "report/doc/output_line.h"
#include "script/model/script_variable.h"
#include "tests/db/core/db_test_support.h"
#include "tests/report/doc/detail_fixture.h"

namespace reporttest {
namespace {

// Keeps every output line it is given.
class KeepingConsumer : public XiRwReportConsumerImp {
    XI_TYPE_KIND(KeepingConsumer, XiRwReportConsumerImp)

public:
    explicit KeepingConsumer(const XiHandle<XiRwReportImp>& report) : XiRwReportConsumerImp(report) {}
    bool OutputLine(const XiHandle<XiRwOutputLineImp>& line) override {
        // Kinds above kRwOutDetail are dropped. Page headers and page footers pass this test too,
        // which the check of the line kinds further down relies on.
        if (line->GetKind() <= kRwOutDetail)
            lines.push_back(line);
        return true;
    }
    std::vector<XiHandle<XiRwOutputLineImp>> lines;
};

// The open line of the fixture that also shows the row to the run, as a
// Query Open line shows its view's row.
class RowOpenLine : public OpenLine {
    XI_TYPE_KIND(RowOpenLine, OpenLine)

public:
    // The number of rows goes to the base class; the row itself is one object, so with 4 rows the
    // same values pass four times and just the aggregates differ.
    RowOpenLine(const XiHandle<XiRwReportLineGroupImp>& group, const XiHandle<XiDbAccessRowImp>& row,
                int32_t rows)
        : OpenLine(group, kRwLineQueryOpen, "Orders", rows), row_(row) {}
    bool Prepare(const XiHandle<XiRwReportConsumerImp>& consumer,
                 const XiHandle<XiCvContextImp>& context) override {
        // The scope is pushed before the base class prepares, and on the context this preparation
        // was given, so the row is in place for whatever is prepared after it.
        context->PushSingleRowScope(row_, XiDbView(), false, XiDbClient());
        return OpenLine::Prepare(consumer, context);
    }

private:
    XiHandle<XiDbAccessRowImp> row_;
};

// The nodes of Detail lines in the text form, under a report root.
XiHandle<XiResCompositePropertyImp> DetailSchema() {
    // Builds a new Font node at each call. Three lines and the column in each of them take one, so
    // six separate nodes are made and no node has two parents.
    auto font = [] {
        auto node = dbtest::Group("Font", kRwKwFont);
        node->AddProperty(dbtest::Simple("Family", kRwKwFontFamily, kXiKindString), 0);
        node->AddProperty(dbtest::Keywords("Face", kRwKwFontFace,
                                           {{"None", kRwKwFaceNone},
                                            {"Default", kRwKwFaceDefault},
                                            {"Courier", kRwKwFaceCourier},
                                            {"Times", kRwKwFaceTimes},
                                            {"Helvetica", kRwKwFaceHelvetica},
                                            {"Verdana", kRwKwFaceVerdana}}),
                          0);
        node->AddProperty(dbtest::Simple("Bold", kRwKwFontBold, kXiKindBoolean), 0);
        node->AddProperty(dbtest::Simple("Italic", kRwKwFontItalic, kXiKindBoolean), 0);
        node->AddProperty(dbtest::Simple("Underline", kRwKwFontUnderline, kXiKindBoolean), 0);
        node->AddProperty(dbtest::Simple("Size", kRwKwFontSize, kXiKindInteger), 0);
        return node;
    };
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Report"), -1);
    const std::pair<const char*, int32_t> lines[] = {
        {"Detail", kRwKwDetail}, {"PageHeader", kRwKwPageHeader}, {"PageFooter", kRwKwPageFooter}};
    for (const auto& [name, id] : lines) {
        auto line = dbtest::Group(name, id);
        line->AddProperty(XiResProperty(font().Get()), 0);
        line->AddProperty(dbtest::Simple("TextColor", kRwKwTextColor, kXiKindString), 0);
        auto column = dbtest::Group("Column", kRwKwColumn);
        column->AddProperty(dbtest::Simple("Text", kRwKwColumnTemplate, kXiKindString), 0);
        column->AddProperty(dbtest::Simple("Width", kRwKwColumnWidth, kXiKindInteger), 0);
        column->AddProperty(dbtest::Simple("Color", kRwKwTextColor, kXiKindString), 0);
        // The schema knows Bogus as a keyword, but its id belongs to no alignment. The reader
        // therefore lets it through, and the line has to turn it down.
        column->AddProperty(dbtest::Keywords("Align", kRwKwColumnAlignment,
                                             {{"Right", kRwKwAlignRight},
                                              {"Left", kRwKwAlignLeft},
                                              {"Centre", kRwKwAlignCentre},
                                              {"Wrap", kRwKwAlignWrapped},
                                              {"Bogus", 4999}}),
                            0);
        column->AddProperty(XiResProperty(font().Get()), 0);
        line->AddProperty(XiResProperty(column.Get()), 0);
        line->AddProperty(dbtest::Simple("PreviewName", kRwKwPreviewName, kXiKindString), 0);
        line->AddProperty(dbtest::Simple("PreviewFooter", kRwKwPreviewFooter, kXiKindBoolean), 0);
        auto brush = dbtest::Group("Brush", kRwKwBrush);
        brush->AddProperty(dbtest::Simple("Color", kRwKwBrushColor, kXiKindString), 0);
        brush->AddProperty(dbtest::Simple("Style", kRwKwBrushStyle, kXiKindInteger), 0);
        // Another id the line has no use for. Unlike Bogus it is passed over without an error: the
        // text that gives Other( 1 ) expects a count of 0.
        brush->AddProperty(dbtest::Simple("Other", 4998, kXiKindInteger), 0);
        line->AddProperty(XiResProperty(brush.Get()), 0);
        root->AddProperty(XiResProperty(line.Get()), 0);
    }
    return root;
}

// Adds the text form to the fixture: lines are read from a string, or written out and read back in
// place. After either, the report holds new line objects, and detail still points at the old one,
// which is no longer part of the report.
class DetailLineTest : public DetailTest {
protected:
    // The report's lines between Start and End replaced by those of the text.
    void ReadLines(const std::string& text) {
        // Start and End stay when the lines are cleared, so the lines read from the text get the
        // indexes from 1 on.
        report->Lines().Clear();
        auto errors = XiMake<XiErrorGroupImp>(0);
        XiResource reader = dbtest::ReaderOf(text, DetailSchema(), XiMake<XiResVariableContextImp>(), errors);
        while (reader->Next())
            EXPECT_TRUE(report->Lines().ReadTextLine(*reader));
        // The count is kept for the test to judge and not checked here, since some texts contain
        // properties that are meant to be turned down.
        unknown = errors->GetErrorCount();
    }
    // The report's lines written in the text form and read back in their place.
    void ReadBackWrittenLines() {
        XiResNodeBuilder builder(DetailSchema());
        // Writing has to come before Clear, which takes out the very lines that are written. A
        // failed ASSERT_TRUE leaves just this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(report->Lines().WriteText(builder));
        auto errors = XiMake<XiErrorGroupImp>(0);
        XiResource reader = XiMake<XiResourceImp>(builder.Root(), XiError(errors));
        report->Lines().Clear();
        while (reader->Next())
            EXPECT_TRUE(report->Lines().ReadTextLine(*reader));
        EXPECT_EQ(errors->GetErrorCount(), 0);
    }
    // Index 0 is the Start line, so the first line of a text is at 1. The kind is checked with
    // EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a reference.
    XiRwReportDetailImp& LineAt(int32_t index) const {
        XiRwReportLineImp* line = report->Lines().LineAt(index);
        EXPECT_TRUE(line->IsKindOf(XiRwReportDetailImp::StaticTypeId()));
        return *static_cast<XiRwReportDetailImp*>(line);
    }
    std::vector<int> Widths(const XiRwReportDetailImp& line) const {
        std::vector<int> widths;
        for (int32_t i = 0; i < line.GetColumnCount(); ++i)
            widths.push_back(line.GetColumnWidth(i));
        return widths;
    }
    int32_t unknown = 0;
};

TEST_F(DetailLineTest, ANewLineHasTheReportsFontBlackOnWhiteAndOneFullColumn) {
    EXPECT_EQ(detail->GetFont().family().toStdString(), "Arial");
    EXPECT_EQ(detail->GetFont().pointSize(), 10);
    EXPECT_FALSE(detail->GetFont().bold());
    EXPECT_EQ(detail->GetTextColor(), QColor(Qt::black));
    EXPECT_EQ(detail->GetBackground().color(), QColor(Qt::white));
    EXPECT_EQ(detail->GetBackground().style(), Qt::SolidPattern);
    EXPECT_EQ(detail->GetXiFont()->GetFamily(), 0);
    EXPECT_EQ(detail->GetXiFont()->GetSize(), 10);
    ASSERT_EQ(detail->GetColumnCount(), 1);
    // 750 is the full width that the columns of a line share; the insertion test below fits its
    // columns into it.
    EXPECT_EQ(detail->GetColumnWidth(0), 750);
    EXPECT_STREQ(Column().GetTemplate().c_str(), "");
    EXPECT_TRUE(detail->GetPreviewName().isEmpty());
    EXPECT_FALSE(detail->GetPreviewFooter());
}

// A new column takes the width left up to 750. When 5 are left it gets 100 instead, and the excess
// is taken from the leftmost column on, down to 10 each: 745 loses 95 and becomes 650. In front of
// a full column the new one is itself the leftmost, so it drops from 100 to 10 and the old one
// gives the last 10, from 750 to 740.
TEST_F(DetailLineTest, InsertingAColumnTakesTheFreeWidthAndShrinksFromTheLeft) {
    struct Case {
        const char* name;
        std::vector<int> before;
        bool after;
        int32_t index;
        std::vector<int> widths;
    } cases[] = {
        {"40 free", {710}, true, 0, {710, 40}},
        {"5 free", {745}, true, 0, {650, 100}},
        {"full, in front", {750}, false, 0, {10, 740}},
        {"full, three columns", {300, 300, 150}, true, 2, {200, 300, 150, 100}},
        {"past the end appends", {700}, true, 5, {700, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the line back to one column between cases. The loop has to stop at 1, since the
        // last column cannot be removed and a loop down to 0 would not end.
        while (detail->GetColumnCount() > 1)
            detail->RemoveColumn(0);
        detail->SetColumnWidth(0, static_cast<uint16_t>(c.before[0]));
        for (size_t i = 1; i < c.before.size(); ++i) {
            // InsertColumn picks a width itself, so the wanted one is set right after it. In the
            // three-column case 450 and then 150 are free at this point, so the columns already
            // set are not shrunk.
            detail->InsertColumn(true, static_cast<int32_t>(i) - 1);
            detail->SetColumnWidth(static_cast<int32_t>(i), static_cast<uint16_t>(c.before[i]));
        }
        detail->InsertColumn(c.after, c.index);
        EXPECT_EQ(Widths(*detail), c.widths);
        for (int32_t i = 0; i < detail->GetColumnCount(); ++i)
            EXPECT_EQ(detail->ColumnAt(i)->GetIndex(), i) << "renumbered";
    }
}

TEST_F(DetailLineTest, TheLastColumnIsNeverRemoved) {
    Column().SetTemplate(XiString("kept"));
    detail->RemoveColumn(0);
    ASSERT_EQ(detail->GetColumnCount(), 1);
    EXPECT_STREQ(Column().GetTemplate().c_str(), "kept");
    detail->InsertColumn(true, 0);
    detail->ColumnAt(1)->SetTemplate(XiString("second"));
    // With a second column present the removal takes effect, unlike the one above, and the
    // remaining column moves from index 1 to 0.
    detail->RemoveColumn(0);
    ASSERT_EQ(detail->GetColumnCount(), 1);
    EXPECT_STREQ(Column().GetTemplate().c_str(), "second");
    EXPECT_EQ(Column().GetIndex(), 0);
}

TEST_F(DetailLineTest, FontsAndXiFontsFollowEachOther) {
    QFont font(QStringLiteral("Times"), 12);
    font.setBold(true);
    font.setUnderline(true);
    detail->SetFont(font);
    // Size and styles go over to the XiFont, but the family code stays 0 even for Times, although
    // code 2 gives Times in the other direction below.
    EXPECT_EQ(detail->GetXiFont()->GetFamily(), 0);
    EXPECT_EQ(detail->GetXiFont()->GetSize(), 12);
    EXPECT_TRUE(detail->GetXiFont()->IsBold());
    EXPECT_TRUE(detail->GetXiFont()->IsUnderline());
    EXPECT_FALSE(detail->GetXiFont()->IsItalic());

    struct Case {
        int32_t code;
        const char* family;
    } cases[] = {{0, ""}, {1, "Courier New"}, {2, "Times"}, {3, "Helvetica"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        XiFontHandle xi;
        XiFontGet(xi, c.code, 14, false, true, false);
        detail->SetXiFont(xi);
        // Code 0 names no family, so the line gets the one a default QFont has, whatever that is
        // on the machine; codes 1 to 3 give fixed names.
        EXPECT_EQ(detail->GetFont().family(), *c.family ? QString(c.family) : QFont().family());
        EXPECT_EQ(detail->GetFont().pointSize(), 14);
        EXPECT_TRUE(detail->GetFont().italic());
        EXPECT_FALSE(detail->GetFont().bold());
    }
}

TEST_F(DetailLineTest, LineNodesGiveTheirKindFontColoursAndColumns) {
    ReadLines("Detail { Font { Face( Courier ) } TextColor( \"#0000ff\" ) PreviewName( \"Group\" ) "
              "  PreviewFooter( TRUE ) Brush { Color( \"#00ff00\" ) Style( 2 ) Other( 1 ) } "
              "  Column { Text( \"a\" ) Align( Right ) Font { Family( \"Verdana\" ) Italic( TRUE ) } } "
              "  Column { Text( \"b\" ) Width( 100 ) Align( Wrap ) } } "
              "PageHeader { Font { Family( \"Helvetica\" ) Size( 12 ) Bold( TRUE ) } "
              "  Column { Text( \"head\" ) Width( 200 ) Align( Centre ) Color( \"#ff0000\" ) } } "
              "PageFooter { Column { Text( \"foot\" ) Width( 300 ) } }");
    EXPECT_EQ(unknown, 0);
    ASSERT_EQ(report->Lines().GetLineCount(), 5);

    XiRwReportDetailImp& header = LineAt(2);
    EXPECT_EQ(header.GetDetailKind(), kRwDetailPageHeader);
    EXPECT_EQ(header.GetFont().family().toStdString(), "Arial") << "Helvetica is read as Arial";
    EXPECT_EQ(header.GetFont().pointSize(), 12);
    EXPECT_TRUE(header.GetFont().bold());
    EXPECT_EQ(header.GetXiFont()->GetSize(), 12);
    ASSERT_EQ(header.GetColumnCount(), 1);
    EXPECT_EQ(header.GetColumnAlignment(0), kRwAlignCentre);
    EXPECT_EQ(header.GetColumnColor(0), QColor(Qt::red));
    EXPECT_EQ(header.GetTextColor(), QColor(Qt::black)) << "no text colour: black";

    XiRwReportDetailImp& body = LineAt(1);
    EXPECT_EQ(body.GetDetailKind(), kRwDetailDetail);
    EXPECT_EQ(body.GetFont().family().toStdString(), "Courier New");
    EXPECT_EQ(body.GetTextColor(), QColor(Qt::blue));
    EXPECT_EQ(body.GetPreviewName().toStdString(), "Group");
    EXPECT_TRUE(body.GetPreviewFooter());
    EXPECT_EQ(body.GetBackground().color(), QColor(Qt::green));
    // The style in the text is the number of a Qt::BrushStyle, in which 2 is Dense1Pattern.
    EXPECT_EQ(body.GetBackground().style(), Qt::Dense1Pattern);
    ASSERT_EQ(body.GetColumnCount(), 2);
    // The 750 stands although the second column asks for 100 more: columns read from a text are
    // not fitted into the line as inserted ones are.
    EXPECT_EQ(body.GetColumnWidth(0), 750) << "a column without a width is as wide as the report";
    EXPECT_EQ(body.GetColumnAlignment(0), kRwAlignRight);
    EXPECT_EQ(body.GetColumnFont(0).family().toStdString(), "Verdana");
    EXPECT_TRUE(body.GetColumnFont(0).italic());
    // An invalid colour marks a column without one of its own, so that the line's colour applies
    // to it.
    EXPECT_FALSE(body.GetColumnColor(0).isValid());
    EXPECT_EQ(body.GetColumnAlignment(1), kRwAlignWrapped);
    EXPECT_EQ(body.ColumnAt(1)->GetIndex(), 1);
    EXPECT_EQ(body.GetColumnFont(1).family(), body.GetFont().family()) << "a column takes its line's font";

    XiRwReportDetailImp& footer = LineAt(3);
    EXPECT_EQ(footer.GetDetailKind(), kRwDetailPageFooter);

    // The kinds reach the output lines.
    const auto keeper = XiMake<KeepingConsumer>(report);
    ASSERT_TRUE(keeper->IsPrepared());
    report->Generate(keeper);
    std::vector<uint32_t> kinds;
    for (const auto& line : keeper->lines)
        kinds.push_back(line->GetKind());
    // Output follows the order of the lines in the report, so the detail comes first here and the
    // header after it.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{kRwOutDetail, kRwOutPageHeader, kRwOutPageFooter}));
}

TEST_F(DetailLineTest, PropertiesALineDoesNotTakeGoToTheReader) {
    // The schema accepts both properties, so it is the line that turns them down. Each adds one
    // error and leaves the value the line had before, here the default font and left alignment.
    ReadLines("Detail { Font { Family( \"\" ) } Column { Text( \"x\" ) Align( Bogus ) } }");
    EXPECT_EQ(unknown, 2) << "the font without a family and the alignment that is none";
    XiRwReportDetailImp& line = LineAt(1);
    EXPECT_EQ(line.GetFont().family().toStdString(), "Arial") << "the line keeps its font";
    EXPECT_EQ(line.GetColumnAlignment(0), kRwAlignLeft);
}

TEST_F(DetailLineTest, TheTextFormReadsBackAsWritten) {
    QFont bold(QStringLiteral("Times"), 9);
    bold.setBold(true);
    // The column setters differ in argument order: font and colour take the index last, width and
    // alignment take it first.
    detail->SetColumnFont(bold, 0);
    detail->SetColumnColor(QColor(Qt::darkRed), 0);
    Column().SetTemplate(XiString("{Orders.Name}"));
    detail->SetColumnAlignment(0, kRwAlignCentre);
    // The first column fills the line, so the new one gets 100 and the first shrinks to 650. The
    // widths compared after reading are therefore not those of a new line.
    detail->InsertColumn(true, 0);
    detail->ColumnAt(1)->SetTemplate(XiString("second"));
    detail->SetPreviewName(QStringLiteral("Top"));
    detail->SetPreviewFooter(true);
    detail->SetTextColor(QColor(Qt::blue));
    detail->SetBackground(QBrush(QColor(Qt::yellow), Qt::Dense3Pattern));

    ASSERT_NO_FATAL_FAILURE(ReadBackWrittenLines());
    ASSERT_EQ(report->Lines().GetLineCount(), 3);

    XiRwReportDetailImp& read = LineAt(1);
    EXPECT_EQ(read.GetPreviewName().toStdString(), "Top");
    EXPECT_TRUE(read.GetPreviewFooter());
    EXPECT_EQ(read.GetTextColor(), QColor(Qt::blue));
    EXPECT_EQ(read.GetBackground().color(), QColor(Qt::yellow));
    EXPECT_EQ(read.GetBackground().style(), Qt::Dense3Pattern);
    ASSERT_EQ(read.GetColumnCount(), 2);
    EXPECT_STREQ(read.ColumnAt(0)->GetTemplate().c_str(), "{Orders.Name}");
    EXPECT_EQ(read.GetColumnAlignment(0), kRwAlignCentre);
    EXPECT_EQ(read.GetColumnColor(0), QColor(Qt::darkRed));
    EXPECT_EQ(read.GetColumnFont(0).family().toStdString(), "Times");
    EXPECT_EQ(read.GetColumnFont(0).pointSize(), 9);
    EXPECT_TRUE(read.GetColumnFont(0).bold());
    // detail is the line that was written. The report let it go when the lines were cleared, but
    // the fixture's handle keeps it alive for this comparison.
    EXPECT_EQ(Widths(read), Widths(*detail));
    EXPECT_STREQ(read.ColumnAt(1)->GetTemplate().c_str(), "second");
    EXPECT_FALSE(read.GetColumnColor(1).isValid())
        << "a column without a colour keeps printing in the line's";
}

// Columns read back each in the font written for it, whether it repeats
// the line's font, an earlier column's, or differs from one only in a style.
TEST_F(DetailLineTest, ColumnFontsReadBackEachAsWritten) {
    QFont line(QStringLiteral("Courier New"), 10);
    detail->SetFont(line);
    QFont bold(QStringLiteral("Times"), 9);
    bold.setBold(true);
    QFont italic = line;
    italic.setItalic(true);
    // The order matters, since fonts stand next to ones they could be confused with. Plain Times
    // comes right after bold Times of the same size, the italic and the larger font differ from
    // the line's font in one property, and the line's font returns at the end after others have
    // been used.
    const struct {
        const char* name;
        QFont font;
    } columns[] = {
        {"the line's font", line},      {"bold", bold},
        {"bold again", bold},           {"bold no more", QFont("Times", 9)},
        {"the line's, italic", italic}, {"larger", QFont("Courier New", 11)},
        {"the line's again", line},
    };
    const int count = static_cast<int>(sizeof columns / sizeof columns[0]);
    // Column c goes in behind column c - 1, so the columns stand in the order of the table, and a
    // font set at index c belongs to entry c.
    for (int c = 1; c < count; ++c)
        detail->InsertColumn(true, c - 1);
    for (int c = 0; c < count; ++c)
        detail->SetColumnFont(columns[c].font, c);

    ASSERT_NO_FATAL_FAILURE(ReadBackWrittenLines());
    XiRwReportDetailImp& read = LineAt(1);
    ASSERT_EQ(read.GetColumnCount(), count);
    for (int c = 0; c < count; ++c) {
        // The four properties are compared one by one, so a failure names the one that was lost,
        // under the name of the font.
        SCOPED_TRACE(columns[c].name);
        const QFont& font = read.GetColumnFont(c);
        EXPECT_EQ(font.family(), columns[c].font.family());
        EXPECT_EQ(font.pointSize(), columns[c].font.pointSize());
        EXPECT_EQ(font.bold(), columns[c].font.bold());
        EXPECT_EQ(font.italic(), columns[c].font.italic());
    }
}

TEST_F(DetailLineTest, ACopyKeepsTheLinesLook) {
    QFont font(QStringLiteral("Verdana"), 13);
    font.setItalic(true);
    detail->SetFont(font);
    detail->SetTextColor(QColor(Qt::darkGreen));
    detail->SetBackground(QBrush(QColor(Qt::cyan), Qt::Dense5Pattern));
    detail->SetPreviewName(QStringLiteral("Customer"));
    detail->SetPreviewFooter(true);
    Column().SetTemplate(XiString("{Orders.Qty}"));
    detail->SetColumnColor(QColor(Qt::magenta), 0);
    detail->SetColumnFont(QFont(QStringLiteral("Times"), 8), 0);
    detail->SetColumnAlignment(0, kRwAlignRight);
    // Inserted after the first column got its look, so the copy also has to carry a column left at
    // its defaults, and widths of 650 and 100.
    detail->InsertColumn(true, 0);

    XiHandle<XiRwReportLineImp> clone;
    detail->Clone(clone);
    ASSERT_TRUE(clone.HoldsKind<XiRwReportDetailImp>());
    const auto& copy = static_cast<const XiRwReportDetailImp&>(*clone);
    EXPECT_EQ(copy.GetKind(), kRwLineDetail);
    EXPECT_EQ(copy.GetDetailKind(), kRwDetailDetail);
    EXPECT_EQ(copy.GetFont(), font);
    // Line and copy share one XiFont object. The templates are separate, as the change to the copy
    // at the end shows.
    EXPECT_TRUE(copy.GetXiFont().SameObject(detail->GetXiFont()));
    EXPECT_EQ(copy.GetTextColor(), QColor(Qt::darkGreen));
    EXPECT_EQ(copy.GetBackground(), QBrush(QColor(Qt::cyan), Qt::Dense5Pattern));
    EXPECT_EQ(copy.GetPreviewName().toStdString(), "Customer");
    EXPECT_TRUE(copy.GetPreviewFooter());
    ASSERT_EQ(copy.GetColumnCount(), 2);
    EXPECT_STREQ(copy.ColumnAt(0)->GetTemplate().c_str(), "{Orders.Qty}");
    EXPECT_EQ(copy.GetColumnColor(0), QColor(Qt::magenta));
    EXPECT_EQ(copy.GetColumnFont(0), QFont(QStringLiteral("Times"), 8));
    EXPECT_EQ(copy.GetColumnAlignment(0), kRwAlignRight);
    EXPECT_EQ(Widths(copy), Widths(*detail));
    copy.ColumnAt(0)->SetTemplate(XiString("changed"));
    EXPECT_STREQ(Column().GetTemplate().c_str(), "{Orders.Qty}") << "the copy's template is its own";
}

TEST_F(DetailLineTest, TheBinaryFormRoundTripsAndIsLaidOutByteByByte) {
    Column().SetTemplate(XiString("ab"));
    detail->SetColumnWidth(0, 0x0102);
    detail->SetColumnAlignment(0, kRwAlignWrapped);
    std::ostringstream column;
    ASSERT_TRUE(Column().WriteBinary(column));
    // A column is written as its template with a closing zero byte, then width and alignment in
    // two bytes each, low byte first: 0x0102 gives 02 01 and the wrapped alignment 03 00. The
    // length 7 is passed because the expected bytes contain zeros, at which the string would
    // otherwise end.
    EXPECT_EQ(column.str(), std::string("ab\0\x02\x01\x03\x00", 7));

    QFont font(QStringLiteral("Times"), 11);
    font.setItalic(true);
    detail->SetFont(font);
    detail->InsertColumn(true, 0);
    detail->ColumnAt(1)->SetTemplate(XiString("{Orders.Qty,Z9}"));
    XiHandle<XiRwReportLineImp> header;
    // The new line goes in behind the one given, so the header gets index 2, after the detail,
    // although it is a page header.
    report->Lines().InsertDetail(header, report->Lines().LineAt(1), kRwDetailPageHeader);
    std::ostringstream out;
    ASSERT_TRUE(report->Lines().WriteBinary(out));

    // Reading into a second report makes sure that what is checked below came from the stream and
    // not from lines already there.
    const auto copy = NewReport();
    std::istringstream in(out.str());
    ASSERT_TRUE(copy->Lines().ReadBinary(in));
    ASSERT_EQ(copy->Lines().GetLineCount(), 4);
    const auto& read = static_cast<const XiRwReportDetailImp&>(*copy->Lines().LineAt(1));
    EXPECT_EQ(read.GetDetailKind(), kRwDetailDetail);
    EXPECT_EQ(read.GetFont().family().toStdString(), "Times");
    EXPECT_EQ(read.GetFont().pointSize(), 11);
    EXPECT_TRUE(read.GetFont().italic());
    EXPECT_EQ(Widths(read), Widths(*detail));
    EXPECT_STREQ(read.ColumnAt(1)->GetTemplate().c_str(), "{Orders.Qty,Z9}");
    EXPECT_EQ(read.GetColumnAlignment(0), kRwAlignWrapped);
    EXPECT_EQ(static_cast<const XiRwReportDetailImp&>(*copy->Lines().LineAt(2)).GetDetailKind(),
              kRwDetailPageHeader);

    // A record cut short is refused and leaves no line behind.
    const auto cut = NewReport();
    // The last three bytes are left off. The detail's own record comes before the cut and is
    // whole, yet it must not stay either: the two lines counted are Start and End.
    std::istringstream shorter(out.str().substr(0, out.str().size() - 3));
    EXPECT_FALSE(cut->Lines().ReadBinary(shorter));
    EXPECT_EQ(cut->Lines().GetLineCount(), 2);
}

// The decimals are kept and the part before the point becomes ten Z and a 9, so ##0.0 turns into
// ZZZZZZZZZZ9.9. A picture without a point stays as it is, as does one already written with Z and
// 9. In a text with two fields the first is converted and the second is left.
TEST_F(DetailLineTest, OldFilesHaveTheirNumericPicturesConverted) {
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"{Amount,0.00}", "{Amount,ZZZZZZZZZZ9.99}"},
        {"Sum {A,##0.0} and {B,0.00}", "Sum {A,ZZZZZZZZZZ9.9} and {B,0.00}"},
        {"{A,#,##0.0}", "{A,#,##0.0}"}, // the format ends at the second comma
        {"{Amount}", "{Amount}"},
        {"{Amount,000}", "{Amount,000}"},
        {"{Amount,ZZ9.99}", "{Amount,ZZ9.99}"},
        {"no field, 0.00", "no field, 0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_STREQ(XiRwConvertOldPicture(XiString(c.before)).c_str(), c.after);
    }
    // The 18 bytes are 13 of template, its zero byte, the width 64 00, which is 100, and the
    // alignment 00 00. The length is given because of the zeros inside.
    std::string record("{Amount,0.00}\0\x64\x00\x00\x00", 18);
    std::istringstream old(record);
    // The number passed with the stream decides: the same record is converted at 106 and taken as
    // it stands at 107. The second reading needs a stream of its own, since this one is used up.
    ASSERT_TRUE(Column().ReadBinary(old, 106));
    EXPECT_STREQ(Column().GetTemplate().c_str(), "{Amount,ZZZZZZZZZZ9.99}");
    EXPECT_EQ(Column().GetWidth(), 100);
    std::istringstream current(record);
    ASSERT_TRUE(Column().ReadBinary(current, 107));
    EXPECT_STREQ(Column().GetTemplate().c_str(), "{Amount,0.00}");
}

TEST_F(DetailLineTest, AStepMakesOneOutputLineOfTheLinesLookAndColumns) {
    detail->SetPreviewName(QStringLiteral("Top"));
    detail->SetTextColor(QColor(Qt::blue));
    detail->SetBackground(QBrush(QColor(Qt::gray), Qt::SolidPattern));
    // The comparison gives a boolean, so the output reads "n=True". The red set next belongs to
    // the column alone and must reach its output column, while the output line keeps blue.
    Column().SetTemplate(XiString("n={1 < 2}"));
    detail->SetColumnColor(QColor(Qt::red), 0);
    detail->InsertColumn(true, 0);
    detail->SetColumnAlignment(1, kRwAlignRight);
    detail->ColumnAt(1)->SetTemplate(XiString("{\"x\"}"));

    const auto keeper = XiMake<KeepingConsumer>(report);
    ASSERT_TRUE(keeper->IsPrepared());
    report->Generate(keeper);
    // No query surrounds the detail, so the run passes it once and gives one line.
    ASSERT_EQ(keeper->lines.size(), 1u);
    const XiRwOutputLineImp& line = *keeper->lines[0];
    EXPECT_EQ(line.GetKind(), kRwOutDetail);
    EXPECT_EQ(line.GetLevel(), 0);
    EXPECT_EQ(line.GetFont(), detail->GetFont());
    EXPECT_EQ(line.GetBrush(), detail->GetBackground());
    EXPECT_EQ(line.GetTextColor(), QColor(Qt::blue));
    EXPECT_EQ(line.GetPreviewName().toStdString(), "Top");
    ASSERT_EQ(line.GetColumnCount(), 2);
    EXPECT_STREQ(line.ColumnAt(0)->Text().c_str(), "n=True");
    EXPECT_EQ(line.ColumnAt(0)->GetColor(), QColor(Qt::red));
    EXPECT_EQ(line.ColumnAt(0)->GetWidth(), detail->GetColumnWidth(0));
    EXPECT_STREQ(line.ColumnAt(1)->Text().c_str(), "x");
    EXPECT_EQ(line.ColumnAt(1)->GetAlignment(), kRwAlignRight);
}

// A field over binary data used to end the program when its line was
// output; it is refused when the report is prepared, and the program goes on.
TEST_F(DetailLineTest, ATemplateOverBinaryDataFailsPreparationWithAMessage) {
    XiHandle<XiCvContextImp> parent;
    report->GetParentContext(parent);
    ASSERT_TRUE(parent.IsSet());
    // The value has a binary type but no data. That is enough here, because the field is refused
    // for its type while the template is compiled, before any value is shown.
    const XiValue blob(XiHandle<XiValueTypeImp>(XiMake<XiDbDomainImp>(kXiTypeBinary)));
    // The variable goes into the parent context and not into the report, so the test takes it out
    // again at its end.
    ASSERT_TRUE(parent->AddVariable(XiMake<XiResVariableImp>(XiString("picture"), blob), false));
    Column().SetTemplate(XiString("Photo: {picture}"));
    // Emptied first, so that the list compared below holds what this preparation reported and
    // nothing from the setup.
    application->warnings.clear();
    const auto keeper = XiMake<KeepingConsumer>(report);
    EXPECT_FALSE(keeper->IsPrepared());
    EXPECT_EQ(application->warnings,
              (std::vector<std::string>{"A field of this type cannot be shown as text"}));
    EXPECT_STREQ(detail->GetErrorText().c_str(), "A field of this type cannot be shown as text");
    // "Photo: " takes offsets 0 to 6 and the brace 7, so the expression starts at 8.
    EXPECT_EQ(Column().GetErrorPosition(), 8u);
    parent->RemoveVariable(XiString("picture"));
}

TEST_F(DetailLineTest, PropertiesAreTheColumnsTemplatesAndAFailureIsShownAtItsColumn) {
    detail->InsertColumn(true, 0);
    // The property number is the column index. A number without a column gives an empty value when
    // read and is ignored when set; it does not add a column.
    detail->SetProperty(1, XiValue("{Orders.Qty}"));
    XiValue value;
    detail->GetProperty(value, 1);
    EXPECT_STREQ(value.AsString().c_str(), "{Orders.Qty}");
    detail->GetProperty(value, 2);
    EXPECT_TRUE(value.IsEmpty()) << "no column 2";
    detail->SetProperty(2, XiValue("ignored"));
    EXPECT_EQ(detail->GetColumnCount(), 2);

    detail->SetPreviewName(QStringLiteral("All"));
    // A preview name of "All" makes the line count as being at the default expand level, and
    // "Other" does not.
    EXPECT_TRUE(detail->IsDefaultExpandLevel());
    detail->SetPreviewName(QStringLiteral("Other"));
    EXPECT_FALSE(detail->IsDefaultExpandLevel());

    // Without the Orders row in the run context the second column fails.
    EditorLink editor;
    report->Lines().AttachEditor(&editor);
    application->warnings.clear();
    const auto keeper = XiMake<KeepingConsumer>(report);
    EXPECT_FALSE(keeper->IsPrepared());
    EXPECT_EQ(application->warnings.size(), 1u);
    ASSERT_EQ(editor.shown.size(), 1u) << "the failing column is pointed at once";
    EXPECT_EQ(editor.shown[0], detail.Get());
    // The first column has an empty template and did not fail itself. Its tokens are gone because
    // the failure of the second undoes the preparation of both.
    EXPECT_FALSE(Column().GetTokens().IsSet()) << "the failed preparation was reset";
    // editor is a local variable and the report outlives it, so the link has to be cut before the
    // test returns.
    report->Lines().DetachEditor();
}

// Lines: Start, Open "Orders", the detail, Close, a second detail, End.
TEST_F(DetailLineTest, AggregatesAreResetWhereTheirQueryOpensAndFedWhereItsRowsPass) {
    XiRwReportLineGroupImp& group = report->Lines();
    group.InsertAt(XiMake<OpenLine>(XiHandle<XiRwReportLineGroupImp>(&group), kRwLineQueryOpen, "Orders"), 1);
    XiHandle<XiRwReportLineImp> close;
    group.InsertQueryClose(close, detail.Get());
    XiHandle<XiRwReportLineImp> after;
    group.InsertDetail(after, close.Get(), kRwDetailDetail);
    auto& second = static_cast<XiRwReportDetailImp&>(*after);

    Column().SetTemplate(XiString("{total(Orders.Amount)}"));
    ASSERT_TRUE(Column().Prepare(consumer)) << Column().GetErrorText().c_str();
    // The aggregate is entered for reset at the Open line, index 1, since it starts again with
    // each opening of its query. Where it is fed depends on the column that uses it: its own line
    // inside the query, the Close line after it.
    EXPECT_EQ(group.LineAt(1)->ResetList().GetCount(), 1);
    EXPECT_EQ(detail->AccumulateList().GetCount(), 1) << "inside the query: fed by its own line";

    second.ColumnAt(0)->SetTemplate(XiString("{count(Orders.Qty)}"));
    ASSERT_TRUE(second.ColumnAt(0)->Prepare(consumer)) << second.ColumnAt(0)->GetErrorText().c_str();
    // The second detail stands outside the query but is reset at the same Open line, so the list
    // now holds its count beside the total of the first detail.
    EXPECT_EQ(group.LineAt(1)->ResetList().GetCount(), 2);
    EXPECT_EQ(close->AccumulateList().GetCount(), 1) << "after the query: fed at its close";
    EXPECT_EQ(second.AccumulateList().GetCount(), 0);

    second.ColumnAt(0)->SetTemplate(XiString("Sum: {total(1)}"));
    EXPECT_FALSE(second.ColumnAt(0)->Prepare(consumer));
    EXPECT_STREQ(second.ColumnAt(0)->GetErrorText().c_str(), "Total() must have a column variable.");
    // The expression is parsed alone to learn where the error lies within it. In the template it
    // follows "Sum: {", which is 6 characters long, so 6 is added to that place.
    const XiRwExpr alone = XiRwExprParser::Parse(XiString("total(1)"), report, consumer, 4);
    EXPECT_EQ(second.ColumnAt(0)->GetErrorPosition(), 6u + alone->GetPosition()) << "the function's place";
}

// A run hands out one output line per row. Whatever a consumer keeps of a
// line (the line, only a column, every other line, pages of lines let go
// together, nothing) must still read as it did when it was handed over,
// however the following rows are made.
TEST_F(DetailLineTest, WhatAConsumerKeepsOfALineStillShowsItsOwnRow) {
    // With kNothing a line is let go at once, and nothing stops the run from filling it again for
    // the next row. The other modes hold back a line or a column, which the run then must not
    // write over.
    enum class Keep { kNothing, kLines, kFirstColumns, kEverySecondLine, kPagesOfTwo };
    class HoldingConsumer : public XiRwReportConsumerImp {
    public:
        HoldingConsumer(const XiHandle<XiRwReportImp>& report, Keep keep)
            : XiRwReportConsumerImp(report), keep_(keep) {}
        bool OutputLine(const XiHandle<XiRwOutputLineImp>& line) override {
            if (line->GetKind() != kRwOutDetail)
                return true;
            // Recorded at the moment of handing over; what is kept is compared with this text, or
            // with the expected rows, later on.
            seen.push_back(TextOf(*line));
            // seen already counts this row, so an odd size stands for indexes 0 and 2. Those lines
            // are held while the ones between are let go, which mixes new and reused lines in one
            // run.
            if (keep_ == Keep::kLines || (keep_ == Keep::kEverySecondLine && seen.size() % 2 == 1))
                lines.emplace_back(seen.size() - 1, line);
            // Holds the column without its line: the line itself may be used again, but this
            // column has to keep its text.
            if (keep_ == Keep::kFirstColumns)
                columns.emplace_back(seen.size() - 1, XiHandle<XiRwOutputColumnImp>(line->ColumnAt(0)));
            if (keep_ == Keep::kPagesOfTwo) {
                page.emplace_back(seen.size() - 1, line);
                // The page is checked while it still holds both lines, since they may be filled
                // again once it lets them go. The index stored with a line finds the text it had.
                if (page.size() == 2) {
                    for (const auto& [row, held] : page)
                        if (TextOf(*held) != seen[row])
                            changed.push_back(row);
                    page.clear(); // printed: the page lets its lines go
                }
            }
            return true;
        }
        // The bar between columns makes a text that slipped into a neighbouring column show up. It
        // is static because the test also reads kept lines with it after the run.
        static std::string TextOf(const XiRwOutputLineImp& line) {
            std::string text;
            for (int32_t c = 0; c < line.GetColumnCount(); ++c)
                text += std::string(c ? "|" : "") + line.ColumnAt(c)->Text().c_str();
            return text;
        }
        std::vector<std::string> seen;
        std::vector<std::pair<size_t, XiHandle<XiRwOutputLineImp>>> lines;
        std::vector<std::pair<size_t, XiHandle<XiRwOutputColumnImp>>> columns;
        std::vector<std::pair<size_t, XiHandle<XiRwOutputLineImp>>> page;
        std::vector<size_t> changed; // rows whose line read otherwise when its page was let go

    private:
        Keep keep_;
    };

    XiRwReportLineGroupImp& group = report->Lines();
    // row is the fixture's row here, passed four times. In the loops at the end of the test the
    // same name stands for an index into rows.
    group.InsertAt(XiMake<RowOpenLine>(XiHandle<XiRwReportLineGroupImp>(&group), row, 4), 1);
    XiHandle<XiRwReportLineImp> close;
    group.InsertQueryClose(close, detail.Get());
    Column().SetTemplate(XiString("row {count(Orders.Qty)}"));
    detail->InsertColumn(true, 0);
    // The product has no format and is expected with six decimals, so the first row shows
    // 10.000000. Together with the plain count and the literal "fixed" it gives a line both
    // changing and unchanging columns.
    detail->ColumnAt(1)->SetTemplate(XiString("{count(Orders.Qty) * 10}"));
    detail->InsertColumn(true, 1);
    detail->ColumnAt(2)->SetTemplate(XiString("fixed"));
    Set("Qty", XiValue(int32_t{1}));
    const std::vector<std::string> rows = {"row 1|10.000000|fixed", "row 2|20.000000|fixed",
                                           "row 3|30.000000|fixed", "row 4|40.000000|fixed"};

    const std::pair<const char*, Keep> modes[] = {{"nothing", Keep::kNothing},
                                                  {"lines", Keep::kLines},
                                                  {"first columns", Keep::kFirstColumns},
                                                  {"every second line", Keep::kEverySecondLine},
                                                  {"pages of two lines", Keep::kPagesOfTwo}};
    for (const auto& [name, keep] : modes) {
        SCOPED_TRACE(name);
        const auto holder = XiMake<HoldingConsumer>(report, keep);
        ASSERT_TRUE(holder->IsPrepared());
        report->Generate(holder);
        // The kept lines and columns are read after this reset, so their texts must not depend on
        // the state of the run. The next mode then prepares the same report again with a consumer
        // of its own.
        report->Reset();
        EXPECT_EQ(holder->seen, rows);
        for (const auto& [row, line] : holder->lines)
            EXPECT_EQ(HoldingConsumer::TextOf(*line), rows[row]) << "kept line " << row;
        EXPECT_TRUE(holder->changed.empty()) << "a line changed while its page held it";
        for (const auto& [row, column] : holder->columns)
            EXPECT_EQ(std::string(column->Text().c_str()), rows[row].substr(0, 5)) << "kept column " << row;
        if (keep == Keep::kLines) {
            // Lines held at the same time must be separate objects. Comparing neighbours is enough
            // to show a line that was handed out twice in a row.
            for (size_t i = 1; i < holder->lines.size(); ++i)
                EXPECT_NE(holder->lines[i].second.Get(), holder->lines[i - 1].second.Get());
        }
    }
}

} // namespace
} // namespace reporttest
