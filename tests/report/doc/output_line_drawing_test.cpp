// An output line draws every column as Qt lays the text out in the
// column's box: the glyph runs that reach the paint engine (place, text,
// font, colour, clip) equal those of drawing each column's text into its
// box, whichever way the line draws a column; on a PDF, the words and their
// boxes equal.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextItem>
#include <QTextOption>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/kept_glyphs.h"
#include "platform/window/window_system.h"
#include "report/doc/output_line.h"
#include "tests/platform/gdi/pdf_check.h"
#include "tests/report/doc/text_item_engine.h"

namespace {

// One glyph run as the engine got it.
struct Run {
    // In device coordinates: the recorder maps the engine's point through the painter's transform,
    // so a translated painter and a shifted box can be compared.
    QPointF at;
    QString text;
    QString font;
    QRgb color;
    bool clipped;
    // Has a meaning when clipped is true; the comparison skips it otherwise.
    QRectF clip;
    bool operator==(const Run& o) const {
        return at == o.at && text == o.text && font == o.font && color == o.color && clipped == o.clipped &&
               (!clipped || clip == o.clip);
    }
};

// Used in failure messages. Colour and clip rectangle are not printed, so two runs that differ in
// those alone look the same here.
std::string Describe(const std::vector<Run>& runs) {
    std::string out;
    for (const Run& r : runs)
        out += "  (" + std::to_string(r.at.x()) + ", " + std::to_string(r.at.y()) + ") '" +
               r.text.toStdString() + "' " + r.font.toStdString() + (r.clipped ? " clipped" : "") + "\n";
    return out;
}

// A device of the given resolution whose engine keeps the glyph runs.
class RunRecorder : public QPaintDevice {
public:
    // The engine calls back for each text item while the painter still has the state it draws
    // with, which is where pen colour and clip come from. The callback holds this, so the recorder
    // has to stay in place while it is in use.
    explicit RunRecorder(int dpi)
        : dpi_(dpi), engine_([this](const QPointF& at, const QTextItem& item, const QPainter& p) {
              runs.push_back({p.transform().map(at), item.text(), item.font().key(), p.pen().color().rgba(),
                              p.hasClipping(), p.hasClipping() ? p.clipBoundingRect() : QRectF()});
          }) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    std::vector<Run> runs;

protected:
    // Describes a page of 8 by 2 inches. The millimetres agree with that: 8 * 25.4 is 203 and 2 *
    // 25.4 is 51 when rounded. The pixel size grows with the resolution, for example 768 by 192 at
    // 96 dpi, and the logical and physical resolutions are equal so that fonts scale by one
    // figure.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return 8 * dpi_;
        case PdmHeight:
            return 2 * dpi_;
        case PdmWidthMM:
            return 203;
        case PdmHeightMM:
            return 51;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi_;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    int dpi_;
    // Mutable because Qt declares paintEngine() const but wants a pointer it can write through.
    mutable reporttest::TextItemEngine engine_;
};

struct Column {
    uint16_t width; // hundredths of an inch
    const char* text;
    uint32_t alignment;
    QFont font;
};

// Builds a detail line with one output column per entry, each with its own font and alignment. An
// empty text gives a column whose token list is empty, not one with an empty token.
XiHandle<XiRwOutputLineImp> LineOf(const std::vector<Column>& columns) {
    auto line = XiMake<XiRwOutputLineImp>(kRwOutDetail, 0, QFont("Arial", 10), QBrush(Qt::white));
    for (const Column& c : columns) {
        auto content = XiMake<XiRwTokenListImp>();
        if (*c.text)
            content->Append(XiMake<XiRwTokenStringImp>(XiString(c.text), 0));
        line->AppendColumn(XiMake<XiRwOutputColumnImp>(c.width, content, c.alignment, c.font, QColor()));
    }
    return line;
}

// Each column's text drawn into its box the way Qt lays text out: the
// columns side by side at 0.96 pixels per hundredth of an inch, 3 pixels
// apart, each box as tall as the line.
void DrawInBoxes(QPainter& painter, const XiRwOutputLineImp& line, QRectF& rect) {
    // All boxes share one height, taken for the device being painted on, since the line's height
    // depends on that device.
    QRectF box(rect.left(), rect.top(), 0, line.Height(painter.device()));
    for (int32_t i = 0; i < line.GetColumnCount(); ++i) {
        const XiRwOutputColumnImp& column = *line.ColumnAt(i);
        painter.setFont(column.GetFont());
        painter.setPen(Qt::black);
        // The width is cut to whole pixels: 66 gives 63.36 and so 63. The cut adds up along the
        // line, because every later box starts from this one's right edge.
        box.setWidth(static_cast<int32_t>(column.GetWidth() * 0.96));
        // Column text is single-byte Latin-1, so a byte such as 0xE9 becomes one character.
        const QString text = QString::fromLatin1(column.Text().c_str());
        if (text.contains(QStringLiteral("<!DOCTYPE html"))) {
            // A document draws from the origin, so the painter is moved to the box. Save and
            // restore keep that shift, and whatever the document does to the painter, away from
            // the next column.
            painter.save();
            QTextDocument document;
            document.setDefaultFont(column.GetFont());
            document.setTextWidth(box.width());
            document.setHtml(text);
            painter.translate(box.topLeft());
            document.drawContents(&painter);
            painter.restore();
        } else if (column.GetAlignment() == kRwAlignRight) {
            painter.drawText(box, Qt::AlignRight, text);
        } else if (column.GetAlignment() == kRwAlignWrapped) {
            painter.drawText(box, Qt::TextWordWrap, text);
        } else {
            // A default QTextOption aligns left and wraps at word boundaries, so a long text runs
            // on below its box's first line.
            painter.drawText(box, text, QTextOption());
        }
        box.moveLeft(box.left() + box.width() + 3.0);
    }
    // Hands the bottom edge back through rect, so that a second call with the same rectangle draws
    // the next line below.
    rect.setTop(box.bottom());
}

class OutputLineDrawingTest : public ::testing::Test {
protected:
    // Qt needs an application object before fonts and text can be used.
    void SetUp() override { plat::detail::EnsureApplication(); }
};

// Paints the same line twice, through Paint and through DrawInBoxes, and compares the glyph runs.
TEST_F(OutputLineDrawingTest, EveryColumnDrawsAsItsTextLaidOutInItsBox) {
    const QFont arial("Arial", 10);
    QFont bold = arial;
    bold.setBold(true);
    QFont underlined = arial;
    underlined.setUnderline(true);
    const QFont large("Times New Roman", 18);
    // The AVAVAVAV columns of 62, 66, 70 and 74 give boxes of 59, 63, 67 and 71 pixels, a walk
    // across the point where a kerned text stops fitting. The pound sign and the 5 are separate
    // literals because a hex escape would otherwise take the 5 as one more digit.
    struct Case {
        const char* name;
        std::vector<Column> columns;
    } const cases[] = {
        {"a row of short texts",
         {{100, "100001", kRwAlignLeft, arial},
          {200, "Item AB1234", kRwAlignLeft, arial},
          {100, "7", kRwAlignLeft, arial},
          {150, "  12.25", kRwAlignLeft, arial},
          {150, "Florence", kRwAlignLeft, arial}}},
        {"a page heading", {{400, "Stock list, page 12", kRwAlignLeft, arial}}},
        {"texts too wide for their columns",
         {{100, "a long text that wraps beyond an inch", kRwAlignLeft, arial},
          {30, "WWWWWWWWWW", kRwAlignLeft, arial},
          {60, "AVAVAVAVAVAV", kRwAlignLeft, arial}}},
        {"texts just inside and just outside their columns",
         {{62, "AVAVAVAV", kRwAlignLeft, arial},
          {66, "AVAVAVAV", kRwAlignLeft, arial},
          {70, "AVAVAVAV", kRwAlignLeft, arial},
          {74, "AVAVAVAV", kRwAlignLeft, arial}}},
        {"spaces, tabs, line breaks and Latin-1",
         {{100, "trail ", kRwAlignLeft, arial},
          {100, " lead", kRwAlignLeft, arial},
          {100, "a\tb", kRwAlignLeft, arial},
          {100, "one\ntwo", kRwAlignLeft, arial},
          {100, "caf\xe9 \xa3" "5", kRwAlignLeft, arial},
          {100, "", kRwAlignLeft, arial}}},
        {"fonts that change between columns",
         {{150, "plain", kRwAlignLeft, arial},
          {150, "bold", kRwAlignLeft, bold},
          {150, "under", kRwAlignLeft, underlined},
          {150, "large", kRwAlignLeft, large},
          {150, "plain again", kRwAlignLeft, arial}}},
        {"other alignments and HTML",
         {{150, "right", kRwAlignRight, arial},
          {150, "wrapped words in a column", kRwAlignWrapped, arial},
          {300, "<!DOCTYPE html><b>x</b>", kRwAlignLeft, arial}}},
    };
    for (const int dpi : {96, 300, 600}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " dpi");
            const auto line = LineOf(c.columns);
            // Three lines: the second below the first, the third in a
            // rectangle off the pixel grid.
            RunRecorder drawn(dpi), expected(dpi);
            // Both recorders go through the same three calls. The painter ends with the lambda, so
            // painting is finished before the runs are compared.
            const auto draw = [&](RunRecorder& device, auto&& paint) {
                QPainter painter(&device);
                QRectF rect(0, 0, 8 * dpi, 2 * dpi);
                paint(painter, rect);
                paint(painter, rect);
                QRectF shifted(10.3, rect.top() + 0.7, 8 * dpi, dpi);
                paint(painter, shifted);
            };
            draw(drawn, [&](QPainter& p, QRectF& r) { line->Paint(p, r); });
            draw(expected, [&](QPainter& p, QRectF& r) { DrawInBoxes(p, *line, r); });
            // Two empty lists would be equal, so this makes sure that something was drawn.
            EXPECT_FALSE(expected.runs.empty());
            EXPECT_TRUE(drawn.runs == expected.runs)
                << "drawn:\n" << Describe(drawn.runs) << "laid out:\n" << Describe(expected.runs);
        }
    }
}

// A painter that already holds a column's font draws every column as the
// laid-out boxes do, and has its own font again after the line.
TEST_F(OutputLineDrawingTest, APainterHoldingAFontDrawsTheSameAndKeepsItsFont) {
    const QFont arial("Arial", 10);
    const QFont arialAgain("Arial", 10); // equal to arial, not a copy of it
    QFont bold = arial;
    bold.setBold(true);
    const QFont large("Times New Roman", 18);
    const std::vector<Column> oneFont = {{100, "100001", kRwAlignLeft, arial},
                                         {200, "Item AB1234", kRwAlignLeft, arial},
                                         {150, "  12.25", kRwAlignRight, arial}};
    const std::vector<Column> fonts = {{150, "plain", kRwAlignLeft, arial},
                                       {150, "bold", kRwAlignLeft, bold},
                                       {150, "plain again", kRwAlignLeft, arial},
                                       {150, "large", kRwAlignLeft, large}};
    struct Case {
        const char* name;
        // A reference to one of the two vectors above, which must therefore outlive the table.
        const std::vector<Column>& columns;
        QFont held; // the painter's font before the line
    } const cases[] = {
        {"one font, held", oneFont, arial},
        {"one font, an equal one held", oneFont, arialAgain},
        {"one font, another held", oneFont, large},
        {"fonts that change, the first held", fonts, arial},
        {"fonts that change, a later one held", fonts, bold},
        {"fonts that change, the last held", fonts, large},
    };
    for (const int dpi : {96, 300}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " dpi");
            const auto line = LineOf(c.columns);
            RunRecorder drawn(dpi), expected(dpi);
            const auto draw = [&](RunRecorder& device, bool throughLine) {
                QPainter painter(&device);
                QRectF rect(0, 0, 8 * dpi, 2 * dpi);
                for (int row = 0; row < 2; ++row) {
                    // Set again for every row, because DrawInBoxes leaves the painter with the
                    // last column's font.
                    painter.setFont(c.held);
                    // Read back from the painter and not taken from c.held, since setFont can
                    // adapt a font to the device.
                    const QFont before = painter.font();
                    if (!throughLine) {
                        DrawInBoxes(painter, *line, rect);
                        // The boxes change the font freely, so the check below applies to the
                        // line's own painting.
                        continue;
                    }
                    line->Paint(painter, rect);
                    EXPECT_TRUE(painter.font() == before && painter.font().key() == before.key());
                }
            };
            draw(drawn, true);
            draw(expected, false);
            EXPECT_FALSE(expected.runs.empty());
            EXPECT_TRUE(drawn.runs == expected.runs)
                << "drawn:\n" << Describe(drawn.runs) << "laid out:\n" << Describe(expected.runs);
        }
    }
}

TEST_F(OutputLineDrawingTest, APdfOfLinesHoldsTheWordsOfTheLaidOutTextInTheirBoxes) {
    // The process id in the name keeps test processes that run side by side out of each other's
    // files.
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("output_line_pdf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const QFont arial("Arial", 10);
    const auto line = LineOf({{100, "100001", kRwAlignLeft, arial},
                              {200, "Item AB1234", kRwAlignLeft, arial},
                              {100, "7", kRwAlignLeft, arial},
                              {150, "  12.25", kRwAlignLeft, arial},
                              {150, "Florence", kRwAlignLeft, arial},
                              {40, "too wide for it", kRwAlignLeft, arial}});
    // The same page twice: through the line and through the boxes.
    const auto write = [&](const std::string& name, bool throughLine) {
        const std::string path = (folder / name).string();
        QPdfWriter writer(QString::fromStdString(path));
        // At 96 dpi one painter unit is one pixel of the column scale, and with no margins the
        // origin is the corner of the page.
        writer.setResolution(96);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        QRectF rect(0, 0, 760, 1000);
        // Both ways of drawing move rect down by a line, so the twenty rows follow each other on
        // one page.
        for (int row = 0; row < 20; ++row) {
            if (throughLine)
                line->Paint(painter, rect);
            else
                DrawInBoxes(painter, *line, rect);
        }
        // Ending the painter completes the PDF. It has to happen before the command reads the
        // file, as the writer is still alive at that point.
        painter.end();
        return qn_test::CommandOutput("pdftotext -bbox '" + path + "' - 2>/dev/null");
    };
    const std::string drawn = write("line.pdf", true);
    const std::string expected = write("boxes.pdf", false);
    // Confirms that words were extracted at all; without this, two outputs with no words could
    // pass as equal. AB1234 is looked for alone because the tool splits "Item AB1234" at the
    // space.
    EXPECT_NE(expected.find(">Florence<"), std::string::npos) << expected;
    EXPECT_NE(expected.find(">AB1234<"), std::string::npos) << expected;
    // The documents' own titles and dates aside, the word boxes are equal.
    const auto words = [](const std::string& text) { return text.substr(text.find("<doc>")); };
    EXPECT_EQ(words(drawn), words(expected));
    std::filesystem::remove_all(folder);
}

// Kept glyphs write the same PDF as drawing every text, byte for byte (the
// document's date aside): over repeated and unique texts, fonts that share
// a text, kerned pairs, columns on and off Qt's grid, pages, resolutions,
// a bound that forgets, a moved painter; a painter whose glyph runs would
// differ (an opaque background) draws its texts.
TEST_F(OutputLineDrawingTest, KeptGlyphsWriteTheSamePdfAsTheTexts) {
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("kept_glyphs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const QFont arial("Arial", 10);
    QFont bold = arial;
    bold.setBold(true);
    const QFont large("Times New Roman", 18);
    const char* const cities[] = {"Florence", "Gdansk", "Evora"};
    // Row i mixes texts that never repeat with ones that do. Row 5 is 100006, "Item AF" in bold,
    // 2, "  12.25" and Evora; row 6 has "AVAVA To Wa" in the large font. The texts vector lives
    // until the return, so the c_str pointers are valid while LineOf reads them.
    const auto rowOf = [&](int i) {
        const std::vector<std::string> texts = {std::to_string(100001 + i), "Item A" + std::string(1, static_cast<char>('A' + i % 26)),
                 std::to_string(1 + i % 4), i % 2 ? "  12.25" : "AVAVA To Wa", cities[i % 3]};
        return LineOf({{100, texts[0].c_str(), kRwAlignLeft, arial},
                       {200, texts[1].c_str(), kRwAlignLeft, i % 5 ? arial : bold},
                       {100, texts[2].c_str(), kRwAlignLeft, bold},
                       {150, texts[3].c_str(), kRwAlignLeft, i % 3 ? arial : large},
                       {150, texts[4].c_str(), kRwAlignLeft, arial}});
    };
    struct Case {
        const char* name;
        int dpi;
        // Passed to KeptGlyphs. With 3, the rows bring more different texts than fit, so glyphs
        // have to be dropped and built again without changing the PDF.
        size_t bound;
        QPointF moved; // the painter's translation
        bool opaque;   // an opaque background
        bool keeps;    // some texts come from kept glyphs
    } const cases[] = {
        {"rows at 96 dpi", 96, 8192, {}, false, true},
        {"rows at 300 dpi", 300, 8192, {}, false, true},
        {"rows at 600 dpi", 600, 8192, {}, false, true},
        {"a bound below the texts of a font", 96, 3, {}, false, true},
        {"a moved painter", 96, 8192, {12.5, 40.25}, false, true},
        {"an opaque background", 96, 8192, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so the count checked at the end belongs to that case, and shared by
        // both pages, so texts can be reused across a page break.
        plat::gdi::KeptGlyphs kept(c.bound);
        const auto write = [&](const std::string& name, plat::gdi::KeptGlyphs* glyphs) {
            const std::string path = (folder / name).string();
            {
                // The inner block ends the painter first and then the writer, so the file is
                // complete before it is read back below.
                QPdfWriter writer(QString::fromStdString(path));
                writer.setResolution(c.dpi);
                writer.setPageMargins(QMarginsF(0, 0, 0, 0));
                QPainter painter(&writer);
                painter.translate(c.moved);
                if (c.opaque) {
                    // An opaque background fills the area behind each text, which is the case
                    // where the texts themselves have to be drawn and no kept glyphs used.
                    painter.setBackgroundMode(Qt::OpaqueMode);
                    painter.setBackground(QColor(255, 255, 160));
                }
                for (int page = 0; page < 2; ++page) {
                    if (page > 0)
                        writer.newPage();
                    // Tops and lefts on the 1/64 grid, and some rows off it.
                    QRectF rect(0, 33.0 / 64, 8 * c.dpi, 10 * c.dpi);
                    for (int row = 0; row < 24; ++row) {
                        // Rows 6, 13 and 20 of each page are drawn off the grid through a
                        // rectangle of their own.
                        if (row % 7 == 6) {
                            QRectF off(10.3, rect.top() + 0.7, rect.width(), rect.height());
                            rowOf(page * 24 + row)->Paint(painter, off, nullptr, glyphs);
                            // Paint moved off.top() below the row. Rounding that down and adding
                            // 33/64 puts the following rows back on the grid.
                            rect.setTop(std::floor(off.top()) + 33.0 / 64);
                        } else {
                            rowOf(page * 24 + row)->Paint(painter, rect, nullptr, glyphs);
                        }
                    }
                }
            }
            std::ifstream in(path, std::ios::binary);
            // The extra parentheses around the first iterator keep this from being parsed as a
            // function declaration.
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Drops the digits between the marker and the closing parenthesis, as two files
            // written at different moments would differ there. A file without the marker is
            // compared as it is.
            const size_t date = bytes.find("/CreationDate (D:");
            if (date != std::string::npos)
                bytes.replace(date, bytes.find(')', date) - date, "/CreationDate (D:");
            return bytes;
        };
        // A null pointer makes every row draw its texts, which gives the reference file; the
        // second run paints the same rows with the kept glyphs.
        const std::string expected = write("texts.pdf", nullptr);
        const std::string drawn = write("kept.pdf", &kept);
        // An unreadable or nearly empty file would give two equal strings, so a minimum size is
        // asked for.
        EXPECT_GT(expected.size(), 1000u);
        // Compares inside EXPECT_TRUE so that a failure prints the two sizes and not the whole
        // binary content.
        EXPECT_TRUE(drawn == expected) << "the PDF with kept glyphs differs (" << drawn.size() << " against "
                                       << expected.size() << " bytes)";
        // Equal files alone do not show that kept glyphs took part. The counter must be above zero
        // where they are expected and zero with the opaque background.
        EXPECT_EQ(kept.Drawn() > 0, c.keeps) << kept.Drawn();
    }
    std::filesystem::remove_all(folder);
}

} // namespace
