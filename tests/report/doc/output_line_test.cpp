/*
 * Checks how the output lines of a report measure and paint their columns, on raster images and
 * through a PDF. LineOf builds a line from a small table of columns, the tests paint it into a
 * rectangle whose top moves down with the line's height, and InkSpan reads back where dark pixels
 * lie. Expected heights come from other lines, not from fixed numbers, so they do not depend on
 * the metrics of the installed fonts. The PDF test also runs the command-line tools pdftotext and
 * pdftoppm, which must be on the path.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include "platform/window/window_system.h"
#include "report/doc/output_line.h"

namespace {

// An empty text gives a list without any token, not a list with one empty token, so a test can
// make a column that has no content at all.
XiHandle<XiRwTokenListImp> Content(const char* text) {
    auto list = XiMake<XiRwTokenListImp>();
    if (*text)
        list->Append(XiMake<XiRwTokenStringImp>(XiString(text), 0));
    return list;
}

struct ColumnLook {
    // In hundredths of an inch: 100 takes 96 pixels at 96 per inch.
    uint16_t width;
    const char* text;
    uint32_t alignment;
    // An invalid colour leaves the choice to the line: its text colour if one was set, else black.
    QColor color;
};

// The columns share the line's font, and the line's background is opaque white. Only widths are
// given here; the gaps between columns are the line's own doing.
XiHandle<XiRwOutputLineImp> LineOf(std::initializer_list<ColumnLook> columns, uint32_t kind = kRwOutDetail) {
    const QFont font("Arial", 14);
    auto line = XiMake<XiRwOutputLineImp>(kind, 0, font, QBrush(Qt::white));
    for (const ColumnLook& c : columns)
        line->AppendColumn(XiMake<XiRwOutputColumnImp>(c.width, Content(c.text), c.alignment, font, c.color));
    return line;
}

// Counts by brightness, so coloured text is ink too: qGray gives 87 for pure red and 39 for pure
// blue. The pale edge pixels of smoothed glyphs, at 128 and above, are left out.
bool IsInk(QRgb pixel) {
    return qGray(pixel) < 128;
}

// The first and last x with ink in the image between the two x, -1 when none.
std::pair<int, int> InkSpan(const QImage& image, int from, int to) {
    // Both stay -1 together when the range is blank. The range includes from, excludes to and is
    // cut at the image's right edge; from must not be negative.
    int first = -1, last = -1;
    for (int x = from; x < to && x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (IsInk(image.pixel(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
                // One dark pixel settles this x, so the search goes on with the next one.
                break;
            }
    return {first, last};
}

class OutputLineTest : public ::testing::Test {
protected:
    // Qt needs its application object before text can be measured or painted.
    void SetUp() override { plat::detail::EnsureApplication(); }
};

// Three columns of 100, 200 and 100 hundredths of an inch start at pixels
// 0, 99 and 294 (widths 96, 192 and 96 with gaps of 3) on any device.
void ExpectColumnPlaces(const QImage& image, int scaleNum, int scaleDen) {
    // The scale is a fraction, and the product is formed before the division so that little is
    // lost to whole numbers: for 300 per inch, passed as 300 and 96, the second column's left 99
    // becomes 29700 / 96 = 309.
    struct Place {
        const char* name;
        int from, to; // the column's pixels at 96 per inch
    } const places[] = {{"first", 0, 96}, {"second", 99, 291}, {"third", 294, 390}};
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        // The search stays inside the column's own range, so a neighbour's ink cannot stand in for
        // a missing text.
        const auto [first, last] = InkSpan(image, p.from * scaleNum / scaleDen, p.to * scaleNum / scaleDen);
        // Has to come first: a blank column gives -1, which would pass the upper limits below. The
        // ASSERT leaves only this function; the calling test goes on.
        ASSERT_GE(first, 0) << "the column shows";
        // The slack of a few pixels allows for the blank margin at a glyph's side. At scale 1 the
        // second column's ink must start by 102 and reach at least 287.
        EXPECT_LE(first, (p.from + 3) * scaleNum / scaleDen) << "left text starts at the column's left";
        EXPECT_LE(last, p.to * scaleNum / scaleDen);
        EXPECT_GE(last, (p.to - 4) * scaleNum / scaleDen) << "right text ends at the column's right";
    }
}

TEST_F(OutputLineTest, PaintPlacesTheColumnsAtTheirWidthsAndGaps) {
    // Each column holds a left and a right piece, so its ink spans its width.
    const auto left = LineOf({{100, "I", kRwAlignLeft, QColor()},
                              {200, "I", kRwAlignLeft, QColor()},
                              {100, "I", kRwAlignLeft, QColor()}});
    // Same widths and texts as the left line, so the two differ in alignment only. InkSpan ignores
    // y, and the two lines together give one span per column.
    const auto right = LineOf({{100, "I", kRwAlignRight, QColor()},
                               {200, "I", kRwAlignRight, QColor()},
                               {100, "I", kRwAlignRight, QColor()}});
    QImage image(420, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter before the image's pixels are read.
        QPainter painter(&image);
        QRectF rect(0, 0, 420, 80);
        left->Paint(painter, rect);
        const qreal height = rect.top();
        EXPECT_GT(height, 0) << "the rectangle moves below the line";
        right->Paint(painter, rect); // the second line goes below the first
        // Both lines hold one row of text in the same font, so alignment must not change the
        // height.
        EXPECT_EQ(rect.top(), 2 * height);
    }
    ExpectColumnPlaces(image, 1, 1);
}

TEST_F(OutputLineTest, MarkerLinesHaveNoHeightAndOnlyFillTheirRectangle) {
    for (const uint32_t kind : {kRwOutClearHeaders, kRwOutPageBreak, kRwOutEndOfPass, kRwOutEndOfReport}) {
        SCOPED_TRACE(kind);
        auto line = XiMake<XiRwOutputLineImp>(kind, 0, QFont(), QBrush(Qt::red));
        // A null device will do here, as a line without columns has no text to measure.
        EXPECT_EQ(line->Height(nullptr), 0);
        EXPECT_TRUE(line->AllColumnsEmpty());
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Covers y from 5 up to 15, so the pixel at y 8 must turn red while the one at y 2, above
        // the rectangle, stays white.
        QRectF rect(0, 5, 20, 10);
        line->Paint(painter, rect);
        painter.end();
        EXPECT_EQ(rect.top(), 5);
        EXPECT_EQ(image.pixel(10, 8), QColor(Qt::red).rgb());
        EXPECT_EQ(image.pixel(10, 2), QColor(Qt::white).rgb());
    }
}

// Painted with the page's background kept, a page of lines shows exactly
// what it shows when every line fills its background: the fills left out
// are white onto white only, and a white line after a coloured one still
// covers the colour below it.
TEST_F(OutputLineTest, APageOfLinesLooksTheSameWhenWhiteFillsOntoWhiteAreLeftOut) {
    // The last three brushes resemble plain white but must not be taken for it. Half-transparent
    // white over grey 200 gives about 228, the pattern lets the grey through between its dots, and
    // the last is one step short in blue.
    const QBrush white(Qt::white), grey(QColor(200, 200, 200)), none(Qt::NoBrush),
        clearWhite(QColor(255, 255, 255, 128)), dotted(Qt::white, Qt::Dense4Pattern),
        nearWhite(QColor(255, 255, 254));
    struct Case {
        const char* name;
        std::vector<QBrush> brushes; // header, lines, footer: top to bottom
    } const cases[] = {
        {"all white", {white, white, white, white}},
        {"a grey line among white ones", {white, grey, white, white}},
        {"a grey header", {grey, white, white}},
        {"a grey footer", {white, white, grey}},
        {"lines without a brush", {none, white, none, white}},
        {"no brush, then grey", {none, grey, white}},
        {"see-through white over grey", {grey, clearWhite, white}},
        {"a pattern of white over grey", {grey, dotted, white}},
        {"nearly white", {white, nearWhite, white}},
    };
    const QFont font("Arial", 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<XiHandle<XiRwOutputLineImp>> lines;
        for (size_t i = 0; i < c.brushes.size(); ++i) {
            auto line = XiMake<XiRwOutputLineImp>(kRwOutDetail, 0, font, c.brushes[i]);
            // The descenders put ink near the bottom of each row, close to where the next line's
            // fill begins.
            const std::string text = "Line " + std::to_string(i) + " gjpqy";
            line->AppendColumn(
                XiMake<XiRwOutputColumnImp>(200, Content(text.c_str()), kRwAlignLeft, font, QColor()));
            lines.push_back(line);
        }
        // Paints the same lines onto a fresh white image each time, top to bottom. With a null
        // page every line fills its background; with a page, the lines share what they know of the
        // colours painted so far.
        const auto paint = [&](XiRwPageBackground* page) {
            QImage image(240, 200, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QRectF rect(0, 0, 240, 200);
            for (const auto& line : lines)
                line->Paint(painter, rect, page);
            painter.end();
            return image;
        };
        // Made anew for each case, because it carries its state from line to line.
        XiRwPageBackground page;
        const QImage everyFill = paint(nullptr), kept = paint(&page);
        EXPECT_TRUE(kept == everyFill);
        // No brush counts as white because it paints nothing. QBrush compares style and colour, so
        // the see-through, dotted and nearly white brushes differ from white. One such brush makes
        // the result false for good: white, grey, white, white must end with page.white false
        // although white was painted last.
        const bool onlyWhite = std::all_of(c.brushes.begin(), c.brushes.end(), [&](const QBrush& b) {
            return b.style() == Qt::NoBrush || b == white;
        });
        EXPECT_EQ(page.white, onlyWhite) << "the page knows whether anything but white lies below";
    }
}

TEST_F(OutputLineTest, ColoursMarkersAndHeights) {
    QImage image(200, 40, QImage::Format_RGB32);
    struct Case {
        const char* name;
        const char* text;
        QColor color;
        QColor lineColor;
        QRgb expected; // the colour of the ink
    } const cases[] = {
        {"invalid column colour: the line's text colour", "MMMM", QColor(), QColor(Qt::blue),
         qRgb(0, 0, 255)},
        {"own colour", "MMMM", QColor(Qt::red), QColor(Qt::blue), qRgb(255, 0, 0)},
        {"black by default", "MMMM", QColor(), QColor(), qRgb(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = LineOf({{200, c.text, kRwAlignLeft, c.color}});
        // The last case leaves the line's text colour unset, to show the default.
        if (c.lineColor.isValid())
            line->SetTextColor(c.lineColor);
        image.fill(Qt::white);
        QPainter painter(&image);
        QRectF rect(0, 0, 200, 40);
        line->Paint(painter, rect);
        painter.end();
        // Counts exact matches only. Smoothed edges blend with the white background, so just the
        // cores of the strokes match, and the test asks for more than 10 pixels instead of a full
        // count.
        int matching = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                matching += image.pixel(x, y) == c.expected;
        EXPECT_GT(matching, 10);
    }

    // The marker decides, with its case: lower case is shown as text.
    const auto plain = LineOf({{300, "<!doctype html><b>x</b>", kRwAlignLeft, QColor()}});
    const auto html =
        LineOf({{300, "<!DOCTYPE html><p>one</p><p>two</p><p>three</p>", kRwAlignLeft, QColor()}});
    // The height of a single row at the image's resolution, used as the unit for the comparisons
    // below.
    const int oneLine = plain->Height(&image);
    EXPECT_GT(html->Height(&image), 2 * oneLine) << "an HTML document is laid out as rich text";
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QRectF rect(0, 0, 200, 40);
        plain->Paint(painter, rect);
    }
    // Laid out as rich text, the content would be a lone x of a few pixels; a span above 100 can
    // only come from the tags themselves.
    const auto [first, last] = InkSpan(image, 0, 200);
    EXPECT_GT(last - first, 100) << "the tags are drawn as characters";

    const auto wrapped =
        LineOf({{100, "many words that cannot fit on one line of an inch", kRwAlignWrapped, QColor()}});
    // The column is 96 pixels wide, so the text has to break into at least three rows.
    EXPECT_GT(wrapped->Height(&image), 2 * oneLine);
}

// Runs the command; its exit status.
int RunCommand(const std::string& command) {
    // The callers only compare the result with 0, which means success. Other values are the wait
    // status of std::system: on Linux an exit code of 1 arrives as 256.
    return std::system(command.c_str());
}

TEST_F(OutputLineTest, APdfShowsTheColumnsAtTheirPlaces) {
    // The process id keeps test runs at the same time out of each other's files.
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("report_pdf_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string pdf = (folder / "line.pdf").string();
    {
        // The painter and then the writer end with this block, which completes the file before the
        // tools open it.
        QPdfWriter writer(QString::fromStdString(pdf));
        // With 96 units per inch and no margins, painter coordinates equal the pixel positions
        // used for the images, counted from the page's corner.
        writer.setResolution(96);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        const auto line = LineOf({{100, "Alpha", kRwAlignLeft, QColor()},
                                  {200, "Beta", kRwAlignLeft, QColor()},
                                  {100, "Gamma", kRwAlignLeft, QColor()}});
        QRectF rect(0, 0, 700, 100);
        line->Paint(painter, rect);
    }
    const std::string html = (folder / "words.html").string();
    ASSERT_EQ(RunCommand("pdftotext -bbox '" + pdf + "' '" + html + "'"), 0);
    std::ifstream in(html);
    std::stringstream text;
    text << in.rdbuf();
    const std::string words = text.str();
    struct Word {
        const char* word;
        // For example, pixel 99 lies at 99 * 0.75 = 74.25 points and pixel 294 at 220.5.
        double xPoints; // the column's left at 72 points per 96 pixels
    } const expected[] = {{"Alpha", 0}, {"Beta", 99 * 0.75}, {"Gamma", 294 * 0.75}};
    for (const Word& w : expected) {
        SCOPED_TRACE(w.word);
        // With -bbox each word is an element with its box as attributes. The part after the number
        // skips the remaining attributes but cannot cross the closing bracket, so the xMin found
        // belongs to this very word.
        const std::regex pattern(std::string("xMin=\"([0-9.]+)\"[^>]*>") + w.word + "<");
        std::smatch match;
        ASSERT_TRUE(std::regex_search(words, match, pattern)) << words;
        EXPECT_NEAR(std::stod(match[1].str()), w.xPoints, 2.0);
    }

    // The pixels of the page at 96 per inch: ink inside each column's range.
    ASSERT_EQ(
        RunCommand("pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + (folder / "page").string() + "'"), 0);
    // The option -singlefile leaves the page number out of the name, hence plain page.png.
    QImage page(QString::fromStdString((folder / "page.png").string()));
    ASSERT_FALSE(page.isNull());
    const QImage top = page.copy(0, 0, 420, 40);
    for (const auto& [from, to] : {std::pair{0, 96}, std::pair{99, 291}, std::pair{294, 390}}) {
        const auto [first, last] = InkSpan(top, from, to);
        // Also fails for a blank column, since -1 is below every from, even 0.
        EXPECT_GE(first, from);
        EXPECT_LE(first, from + 3);
        EXPECT_LT(last, to);
    }
    std::filesystem::remove_all(folder);
}

// A line refilled for the next row is as tall as a new line of the same
// columns, whether or not it keeps the height measured before.
TEST_F(OutputLineTest, ARefilledLineIsAsTallAsANewLineOfItsColumns) {
    const QFont arial("Arial", 10);
    const QFont large("Arial", 24);
    const QFont times("Times New Roman", 18);
    const QFont arialAgain("Arial", 10); // equal to arial, not a copy of it
    struct Look {
        const char* text;
        uint32_t alignment;
        QFont font;
    };
    struct Case {
        const char* name;
        std::vector<Look> before, after;
    } const cases[] = {
        {"other texts in the same look",
         {{"100001", kRwAlignLeft, arial}, {"Item AB1234", kRwAlignLeft, arial}},
         {{"100002", kRwAlignLeft, arial}, {"a text far too wide for its column", kRwAlignLeft, arial}}},
        {"a column's font grows",
         {{"1", kRwAlignLeft, arial}, {"2", kRwAlignLeft, arial}},
         {{"1", kRwAlignLeft, arial}, {"2", kRwAlignLeft, large}}},
        {"a column's font shrinks",
         {{"1", kRwAlignLeft, large}, {"2", kRwAlignRight, arial}},
         {{"1", kRwAlignLeft, arial}, {"2", kRwAlignRight, arial}}},
        {"another family", {{"1", kRwAlignLeft, arial}}, {{"1", kRwAlignLeft, times}}},
        {"an equal font made apart", {{"1", kRwAlignLeft, arial}}, {{"1", kRwAlignLeft, arialAgain}}},
        {"a column becomes word-wrapped",
         {{"many words that cannot fit on one line of an inch", kRwAlignLeft, arial}},
         {{"many words that cannot fit on one line of an inch", kRwAlignWrapped, arial}}},
        {"a text becomes an HTML document",
         {{"plain", kRwAlignLeft, arial}},
         {{"<!DOCTYPE html><p>one</p><p>two</p><p>three</p>", kRwAlignLeft, arial}}},
        {"an HTML document becomes plain text",
         {{"<!DOCTYPE html><p>one</p><p>two</p><p>three</p>", kRwAlignLeft, arial}},
         {{"plain", kRwAlignLeft, arial}}},
        {"a text becomes empty", {{"x", kRwAlignLeft, large}}, {{"", kRwAlignLeft, large}}},
    };
    // Unlike LineOf, gives each column its own font; all columns are one inch wide.
    const auto lineOf = [](const std::vector<Look>& looks) {
        auto line = XiMake<XiRwOutputLineImp>(kRwOutDetail, 0, QFont("Arial", 14), QBrush(Qt::white));
        for (const Look& c : looks)
            line->AppendColumn(
                XiMake<XiRwOutputColumnImp>(100, Content(c.text), c.alignment, c.font, QColor()));
        return line;
    };
    // What the Detail line does for the next row.
    const auto refill = [](XiRwOutputLineImp& line, const std::vector<Look>& looks) {
        line.Restart(kRwOutDetail, 0, QFont("Arial", 14), QBrush(Qt::white));
        // No column is added or removed here, so before and after of a case must list equally many
        // looks.
        for (size_t i = 0; i < looks.size(); ++i) {
            XiRwOutputColumnImp& column = *line.ColumnAt(static_cast<int32_t>(i));
            XiRwTokenListImp* content = column.RefillableContent();
            ASSERT_NE(content, nullptr);
            content->RemoveAll();
            // Same rule as in Content: an empty text leaves the list empty, so that the refilled
            // column matches a new one.
            if (*looks[i].text)
                content->Append(XiMake<XiRwTokenStringImp>(XiString(looks[i].text), 0));
            column.SetLook(100, looks[i].alignment, looks[i].font, QColor());
        }
    };
    for (const int dpi : {96, 300}) {
        QImage device(10, 10, QImage::Format_RGB32);
        // Qt keeps resolution in dots per metre. Adding 0.5 rounds to the nearest whole number: 96
        // dpi gives 3780 and 300 dpi gives 11811.
        device.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
        device.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " dpi");
            const auto line = lineOf(c.before);
            // This first measurement matters beyond its check: it gives the line a height to keep,
            // which the refill below may have made stale.
            EXPECT_EQ(line->Height(&device), lineOf(c.before)->Height(&device));
            refill(*line, c.after);
            const int32_t expected = lineOf(c.after)->Height(&device);
            EXPECT_EQ(line->Height(&device), expected);
            EXPECT_EQ(line->Height(&device), expected) << "measured again";
            // And back, so that the height kept for the second look is
            // not the first's.
            refill(*line, c.before);
            EXPECT_EQ(line->Height(&device), lineOf(c.before)->Height(&device));
        }
    }
}

} // namespace
