// Texts drawn from kept layouts against QPainter's drawText: every pixel of
// the image must come out the same, for every flag the designer draws
// with, wherever the text lands, whatever its font, and whether it fits its
// rectangle or not.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextOption>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/window/window_system.h"
#include "report/designer/text_cache.h"

namespace {

// A background the text must blend onto as drawText blends it.
QImage Canvas() {
    // Both images of a comparison start from this same pattern, so they can differ only in the
    // text drawn on them.
    QImage image(420, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QBrush(Qt::lightGray, Qt::Dense6Pattern));
    return image;
}

// Not a real set of flags but a marker for the QTextOption form, which wraps at words by default.
// DrawBoth must catch it before any flags reach Draw or drawText.
constexpr int kWrappedOption = -1; // drawText(QRectF, text, QTextOption())

struct Drawn {
    QImage kept, drawn;
};

// The text drawn into each rectangle in turn, through the cache and by
// drawText, with the same painter set-up.
Drawn DrawBoth(RwTextCache& cache, const std::vector<QRect>& rects, int flags, const QString& text,
               const QFont& font, const std::function<void(QPainter&)>& setUp) {
    // Each image gets its own canvas and its own painter; the painter ends with its loop pass,
    // before the images are returned.
    Drawn out{Canvas(), Canvas()};
    for (const bool kept : {true, false}) {
        QPainter painter(kept ? &out.kept : &out.drawn);
        // Runs before the font and pen are set, so a set-up that changed either would be
        // overridden.
        setUp(painter);
        painter.setFont(font);
        painter.setPen(QColor(20, 40, 160));
        // Some cases use rectangles that overlap, so both images must be drawn in the same order
        // to be comparable.
        for (const QRect& rect : rects) {
            if (kept && flags == kWrappedOption)
                cache.DrawWrapped(&painter, rect, text);
            else if (kept)
                cache.Draw(&painter, rect, flags, text);
            else if (flags == kWrappedOption)
                painter.drawText(QRectF(rect), text, QTextOption());
            else
                painter.drawText(rect, flags, text);
        }
    }
    return out;
}

class TextCacheTest : public ::testing::Test {
protected:
    // Qt needs an application object before fonts can be used to draw text.
    void SetUp() override { plat::detail::EnsureApplication(); }
};

TEST_F(TextCacheTest, KeptTextsPaintAsDrawTextDoesWhereverTheyLand) {
    const QFont arial("Arial", 9);
    QFont bold = arial;
    bold.setBold(true);
    QFont italic("Times New Roman", 14);
    italic.setItalic(true);
    const QFont small("Arial", 6);
    const int centred = Qt::AlignHCenter | Qt::AlignVCenter;
    // The size stands alone because each case is drawn at three places. Cases with kept false
    // cover a line break, a tab, an ampersand, outer spaces, right-to-left letters and empty text:
    // they must leave the cache empty, yet still match drawText pixel for pixel.
    struct Case {
        const char* name;
        int flags;
        QString text;
        QFont font;
        QSize size;
        bool kept; // drawn from a kept layout on a plain painter
    } const cases[] = {
        {"a label", kWrappedOption, "Base Table", arial, QSize(80, 20), true},
        {"a bold label", kWrappedOption, "Query Name", bold, QSize(140, 20), true},
        {"a label lower than its line", kWrappedOption, "Required Children", arial, QSize(110, 9), true},
        {"a label wrapping onto two lines", kWrappedOption, "Force Output", arial, QSize(40, 40), true},
        {"a label cut after its first line", kWrappedOption, "Force Output", arial, QSize(40, 16), true},
        {"one word wider than its label", kWrappedOption, "Aggregates", bold, QSize(20, 20), true},
        {"a caption", kWrappedOption, "Query Close ( Q12 )", arial, QSize(400, 18), true},
        {"left", Qt::AlignLeft, "{Q0.Field0}", arial, QSize(150, 40), true},
        {"left, too wide", Qt::AlignLeft, "{Q0.Field0} and a great deal more", arial, QSize(60, 40), true},
        {"right", Qt::AlignRight, "{Q0.Field2}", arial, QSize(150, 40), true},
        {"right, too wide", Qt::AlignRight, "{Orders.Amount} * 1.16", arial, QSize(50, 40), true},
        {"centred", centred, "{Q0.Field1}", arial, QSize(300, 41), true},
        {"centred in an odd box", centred, "Total", italic, QSize(101, 27), true},
        {"centred, too wide and too low", centred, "Grand total of all orders", italic, QSize(70, 10), true},
        {"wrapped, fitting", Qt::TextWordWrap, "Page {PageNo}", arial, QSize(150, 40), true},
        {"wrapped onto lines", Qt::TextWordWrap, "a long text that wraps in its column", arial, QSize(90, 60),
         true},
        {"wrapped onto lines, lower than them", Qt::TextWordWrap, "a long text that wraps in its column",
         bold, QSize(90, 35), true},
        {"wrapped, leading spaces on a line", Qt::TextWordWrap, "aa    bb cc dd", arial, QSize(25, 80), true},
        {"a small font", Qt::AlignLeft, "HEADER", small, QSize(60, 20), true},
        {"Latin-1 letters", Qt::AlignLeft,
         QString::fromLatin1("Caf\xe9 \xa3"
                             "5 \xbd"),
         arial, QSize(150, 20), true},
        {"a line break", Qt::AlignLeft, "one\ntwo", arial, QSize(150, 40), false},
        {"a tab", Qt::AlignLeft, "a\tb", arial, QSize(150, 20), false},
        {"an ampersand", kWrappedOption, "Q&A", arial, QSize(150, 20), false},
        {"trailing and leading spaces", Qt::AlignRight, " padded ", arial, QSize(150, 20), false},
        {"right to left letters", Qt::AlignLeft, QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d abc"),
         arial, QSize(150, 20), false},
        {"empty", Qt::AlignLeft, QString(), arial, QSize(150, 20), false},
    };
    const auto none = [](QPainter&) {};
    // Each set-up changes where or how the text lands. Moving by half a pixel and scaling matter
    // most, since glyphs placed at fractions of a pixel are where a kept layout could drift from
    // drawText.
    struct Painter {
        const char* name;
        std::function<void(QPainter&)> setUp;
    } const painters[] = {
        {"plain", none},
        {"moved by the painter", [](QPainter& p) { p.translate(7, -3); }},
        {"moved by half a pixel", [](QPainter& p) { p.translate(0.5, 0.25); }},
        {"scaled", [](QPainter& p) { p.scale(1.5, 1.5); }},
        {"clipped", [](QPainter& p) { p.setClipRect(QRect(0, 0, 200, 50)); }},
        {"right to left", [](QPainter& p) { p.setLayoutDirection(Qt::RightToLeft); }},
    };
    for (const Painter& p : painters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + p.name);
            // A new cache for each pair of painter and case, so the first draw has to lay the text
            // out and the size reflects this one text.
            RwTextCache cache;
            // Laid out at the first place, drawn again at others, then
            // drawn once more from what the cache kept.
            const std::vector<QRect> rects = {QRect(QPoint(5, 4), c.size), QRect(QPoint(203, 61), c.size),
                                              QRect(QPoint(98, 37), c.size)};
            for (int round = 0; round < 2; ++round) {
                // Starts from fresh canvases each round, so the second round does not paint over
                // the first; it differs only in finding the cache already filled.
                const Drawn d = DrawBoth(cache, rects, c.flags, c.text, c.font, p.setUp);
                EXPECT_EQ(d.kept, d.drawn) << "round " << round;
            }
            // Only the plain painter promises whether a layout is kept. Under the others the
            // pixels must match, however the cache gets there.
            if (std::string(p.name) == "plain") {
                EXPECT_EQ(cache.size() > 0, c.kept);
            }
        }
    }
}

// The same text in another font, flag or wrapping width is laid out anew;
// a text drawn by drawText is never kept.
TEST_F(TextCacheTest, ALayoutIsKeptForItsFontFlagsAndWidthOnly) {
    QImage image = Canvas();
    QPainter painter(&image);
    RwTextCache cache;
    const QFont arial("Arial", 9);
    QFont bold = arial;
    bold.setBold(true);
    // Draw takes no font argument, so the painter's current font is the one a layout belongs to.
    painter.setFont(arial);
    cache.Draw(&painter, QRect(5, 5, 150, 20), Qt::AlignLeft, "Amount");
    cache.Draw(&painter, QRect(5, 30, 150, 20), Qt::AlignLeft, "Amount");
    // Only the position differs between the two calls, and position is not part of what identifies
    // a layout, so the second reuses the first.
    EXPECT_EQ(cache.size(), 1u);
    cache.Draw(&painter, QRect(5, 55, 150, 20), Qt::AlignRight, "Amount");
    cache.DrawWrapped(&painter, QRect(5, 80, 150, 20), "Amount");
    // Ten pixels narrower than the call above. The text fits either way, but the width counts for
    // a wrapped text, so this is a separate entry.
    cache.DrawWrapped(&painter, QRect(5, 80, 140, 20), "Amount");
    painter.setFont(bold);
    cache.Draw(&painter, QRect(200, 5, 150, 20), Qt::AlignLeft, "Amount");
    // One entry from the first pair, then one each for right alignment, wrapping at 150, wrapping
    // at 140 and the bold font: 1 + 4 = 5.
    EXPECT_EQ(cache.size(), 5u);
    cache.Draw(&painter, QRect(200, 30, 150, 20), Qt::AlignLeft, "a\tb");
    // Bottom alignment is left to drawText even for a text that is kept under other flags, so like
    // the tab before it, it adds nothing to the five.
    cache.Draw(&painter, QRect(200, 55, 150, 20), Qt::AlignBottom, "Amount");
    EXPECT_EQ(cache.size(), 5u);
}

} // namespace
