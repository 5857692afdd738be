// Copied line-edit frames against the style drawing them itself: every
// pixel of the image must come out the same, wherever the frame lies, on
// whatever was painted before, and whatever the painter's state.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/window/window_system.h"
#include "report/designer/frame_cache.h"

namespace {

// Each test paints one thing twice onto equal images, once through RwFrameCache and once through
// the style or QPainter::fillRect, and compares the two images as wholes. DrawBoth makes such a
// pair on a Canvas background; the tests for wide frames and pattern fills build images of their
// own. Where a test keeps one cache over its table of cases, the later cases meet whatever the
// earlier ones left in it, so their order is part of the test. Equal pixels alone do not tell
// whether a copy was used, so two tests look at cache.size() as well.
QStyle* Style() {
    return QApplication::style();
}

// An image with a background the frame must leave as it was around it.
QImage Canvas(QImage::Format format) {
    QImage image(240, 70, format);
    // A new QImage holds undefined pixels and the pattern brush paints only its own dots, so
    // without this fill two canvases could differ before any frame is drawn.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QBrush(Qt::lightGray, Qt::Dense6Pattern));
    return image;
}

// The frame drawn as the cache would be asked to, and as the style draws it;
// filled first unless fill is null.
struct Drawn {
    QImage copied, drawn;
};

// Runs setUp on both painters before anything is drawn, so a clip, transform or opacity acts on
// the fill and the frame alike. Each painter lives in a block of its own and has ended before the
// images are returned. A null fill chooses DrawLineEditFrame and drops the fillRect on the other
// side, which leaves the Canvas pattern showing under both frames.
Drawn DrawBoth(RwFrameCache& cache, const QStyleOption& option, const QBrush* fill, QImage::Format format,
               const std::function<void(QPainter&)>& setUp) {
    Drawn out{Canvas(format), Canvas(format)};
    {
        QPainter painter(&out.copied);
        setUp(painter);
        if (fill)
            cache.DrawFilledLineEditFrame(&painter, option, *fill, Style());
        else
            cache.DrawLineEditFrame(&painter, option, Style());
    }
    {
        QPainter painter(&out.drawn);
        setUp(painter);
        if (fill)
            painter.fillRect(option.rect, *fill);
        // No widget is passed, so the style has only the option and the painter to go by, the same
        // as the cache is given.
        Style()->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, nullptr);
    }
    return out;
}

class FrameCacheTest : public ::testing::Test {
protected:
    // Runs before each test body, because Style() asks QApplication for its style and that needs
    // an application object.
    void SetUp() override { plat::detail::EnsureApplication(); }
};

TEST_F(FrameCacheTest, CopiesPaintAsTheStyleDrawsAtEveryPlaceSizeAndState) {
    struct Case {
        const char* name;
        QRect rect;
        QStyle::State state;
        QColor fill;
        QImage::Format format;
        QRect clip; // empty: none
    };
    const QStyle::State focus = QStyle::State_HasFocus | QStyle::State_Enabled;
    // Neighbouring cases change one thing at a time: the first two share rect and state but not
    // fill and format, and the focused and selected ones share rect and fill but not state. The
    // canvas is 240 by 70, so the rect at (200, 50) shows 40 of its 80 columns and 20 of its 30
    // rows, and the one at (-7, -5) loses 7 columns and 5 rows.
    const Case cases[] = {
        {"column", QRect(10, 20, 150, 35), QStyle::State_Horizontal, Qt::white, QImage::Format_RGB32, {}},
        {"coloured fill",
         QRect(10, 20, 150, 35),
         QStyle::State_Horizontal,
         QColor(250, 240, 180),
         QImage::Format_ARGB32_Premultiplied,
         {}},
        {"focused", QRect(3, 4, 60, 20), focus, Qt::white, QImage::Format_RGB32, {}},
        {"selected",
         QRect(3, 4, 60, 20),
         QStyle::State_Selected | QStyle::State_Enabled,
         Qt::white,
         QImage::Format_RGB32,
         {}},
        {"past the left and top",
         QRect(-7, -5, 80, 30),
         QStyle::State_None,
         Qt::white,
         QImage::Format_RGB32,
         {}},
        {"past the right and bottom",
         QRect(200, 50, 80, 30),
         QStyle::State_None,
         Qt::white,
         QImage::Format_RGB32,
         {}},
        {"clipped", QRect(20, 10, 120, 40), QStyle::State_None, Qt::white, QImage::Format_RGB32,
         QRect(25, 12, 60, 20)},
        {"smallest copied", QRect(30, 30, 5, 5), QStyle::State_None, Qt::white, QImage::Format_RGB32, {}},
        {"too small to copy", QRect(30, 30, 3, 1), QStyle::State_None, Qt::white, QImage::Format_RGB32, {}},
    };
    // Shared by all cases on purpose: a lookup that overlooked the fill or the state would find an
    // earlier case's frame here and paint wrong pixels.
    RwFrameCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStyleOptionFrame option;
        option.rect = c.rect;
        option.state = c.state;
        const QBrush fill(c.fill);
        // Twice: the first draw makes the copy, the second uses it.
        for (int round = 0; round < 2; ++round) {
            const Drawn d = DrawBoth(cache, option, &fill, c.format, [&](QPainter& painter) {
                // A case written with {} has a null rect, which counts as empty. Passing it to
                // setClipRect would clip everything away on both images, and the comparison would
                // hold without testing the frame.
                if (!c.clip.isEmpty())
                    painter.setClipRect(c.clip);
            });
            EXPECT_EQ(d.copied, d.drawn) << "round " << round;
        }
    }
    // Without this the test would also pass if the cache stored nothing and let the style draw
    // each time.
    EXPECT_GT(cache.size(), 0u);
}

// Where a copy could differ the style draws: a fill that shows what lies
// under it, a brush of the painter's own, a scale, a fractional offset, a
// device that is no image.
TEST_F(FrameCacheTest, PaintersAndFillsACopyCouldMisdrawAreDrawnByTheStyle) {
    struct Case {
        const char* name;
        QBrush fill;
        std::function<void(QPainter&)> setUp;
    };
    // The case moved by whole pixels is the exception in this table: the frame at (12, 9) lands at
    // (19, 6), still on the pixel grid, so a copy can serve. It stands before the opacity case,
    // which has the same rect and white fill and must still come out half transparent.
    const Case cases[] = {
        {"pattern fill", QBrush(Qt::darkBlue, Qt::Dense4Pattern), [](QPainter&) {}},
        {"translucent fill", QBrush(QColor(255, 0, 0, 100)), [](QPainter&) {}},
        {"painter brush", QBrush(Qt::white), [](QPainter& p) { p.setBrush(QColor(0, 128, 0)); }},
        {"scaled", QBrush(Qt::white), [](QPainter& p) { p.scale(1.5, 1.5); }},
        {"half pixel", QBrush(Qt::white), [](QPainter& p) { p.translate(0.5, 0.25); }},
        {"whole pixels moved, copied", QBrush(Qt::white), [](QPainter& p) { p.translate(7, -3); }},
        {"opacity", QBrush(Qt::white), [](QPainter& p) { p.setOpacity(0.5); }},
    };
    // The option stays the same through the loop and five of the seven cases fill with plain
    // white, so what sets those five apart is the painter's state alone. A copy made under one
    // state must not be painted under another that changes the pixels.
    RwFrameCache cache;
    QStyleOptionFrame option;
    option.rect = QRect(12, 9, 140, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 2; ++round) {
            const Drawn d = DrawBoth(cache, option, &c.fill, QImage::Format_RGB32, c.setUp);
            EXPECT_EQ(d.copied, d.drawn) << "round " << round;
        }
    }
}

// Frames over what the image holds: copied only onto the same pixels.
TEST_F(FrameCacheTest, FramesOverPaintedPixelsCopyOnlyOntoTheSamePixels) {
    struct Case {
        const char* name;
        QRect rect;
        QStyle::State state;
        QImage::Format format;
        std::function<void(QPainter&)> setUp; // painted on both images before the frame
    };
    const auto none = [](QPainter&) {};
    // The first two cases have equal sizes and differ by one pixel in x, so other pattern pixels
    // lie under the frame, and a copy found by size alone would bring the wrong background along.
    // The frames past the image show different parts: from x = 150 there are 90 of 150 columns
    // left, from x = 160 there are 80, and with the clip ending at 200 only 50.
    const Case cases[] = {
        {"on the pattern", QRect(10, 20, 150, 35), QStyle::State_None, QImage::Format_RGB32, none},
        {"pattern shifted a pixel", QRect(11, 20, 150, 35), QStyle::State_None, QImage::Format_RGB32, none},
        {"focused, premultiplied", QRect(10, 20, 150, 35), QStyle::State_HasFocus,
         QImage::Format_ARGB32_Premultiplied, none},
        {"a spot under it", QRect(10, 20, 150, 35), QStyle::State_None, QImage::Format_RGB32,
         [](QPainter& p) { p.fillRect(QRect(40, 30, 3, 2), Qt::red); }},
        {"partly clipped", QRect(10, 20, 150, 35), QStyle::State_None, QImage::Format_RGB32,
         [](QPainter& p) { p.setClipRect(QRect(0, 0, 100, 70)); }},
        {"wholly inside the clip", QRect(10, 20, 150, 35), QStyle::State_None, QImage::Format_RGB32,
         [](QPainter& p) { p.setClipRect(QRect(5, 5, 200, 60)); }},
        {"moved by the painter", QRect(10, 20, 150, 35), QStyle::State_None, QImage::Format_RGB32,
         [](QPainter& p) { p.translate(3, 5); }},
        {"past the image", QRect(150, 40, 150, 35), QStyle::State_None, QImage::Format_RGB32, none},
        {"past the image elsewhere", QRect(160, 30, 150, 35), QStyle::State_None, QImage::Format_RGB32, none},
        {"past the image and clipped", QRect(150, 40, 150, 35), QStyle::State_None, QImage::Format_RGB32,
         [](QPainter& p) { p.setClipRect(QRect(0, 0, 200, 70)); }},
        {"non-premultiplied image", QRect(10, 20, 150, 35), QStyle::State_None, QImage::Format_ARGB32, none},
    };
    RwFrameCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStyleOptionFrame option;
        option.rect = c.rect;
        option.state = c.state;
        for (int round = 0; round < 2; ++round) {
            // The null fill is what makes this test differ from the ones above: the background
            // stays visible inside the frame, so a copy carries background pixels with it and is
            // right only where the same ones lie.
            const Drawn d = DrawBoth(cache, option, nullptr, c.format, c.setUp);
            EXPECT_EQ(d.copied, d.drawn) << "round " << round;
        }
    }
}

// Wide frames drawn as narrow ones with their middle repeated, over what
// the designer paints under its fields and over what it must not repeat.
TEST_F(FrameCacheTest, WideFramesPaintAsTheStyleDrawsThemOverAnyBackground) {
    // Made by name, so the widths in the table are tried against one known style whatever the
    // application runs with. The factory hands over ownership, hence the unique_ptr.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("fusion"));
    ASSERT_TRUE(fusion);
    const auto pattern = [](QPainter& p) {
        p.fillRect(0, 0, 900, 60, QBrush(Qt::lightGray, Qt::Dense6Pattern));
    };
    // Returns a painter function for one-pixel red columns at 0, period, 2 * period and so on. The
    // period is captured by value because the parameter is gone by the time the returned function
    // runs.
    const auto stripes = [](int period) {
        return [period](QPainter& p) {
            for (int x = 0; x < 900; x += period)
                p.fillRect(x, 0, 1, 60, QColor(200, 30, 30));
        };
    };
    struct Case {
        const char* name;
        QRect rect;
        QStyle::State state;
        std::function<void(QPainter&)> under; // painted before the frame
        QStyleOption::OptionType type;
    };
    const QStyle::State on = QStyle::State_Enabled;
    const auto plain = [](QPainter&) {};
    // The images are 900 wide and 60 high, which decides the cut cases. A frame at 400 that is 503
    // wide ends at 903 and loses its last 3 columns, one 509 wide loses 9, and one 780 wide keeps
    // 500. The frame at 880 keeps just 20 columns, and the one at y = 50 keeps 10 of its 19 rows.
    // Widths 40 and 39 stand on either side of the limit for stretching, so moving that limit
    // means moving these cases.
    const Case cases[] = {
        {"plain, the designer's filter band", QRect(96, 20, 780, 19), on, plain, QStyleOption::SO_Default},
        {"block pattern", QRect(96, 20, 780, 19), on, pattern, QStyleOption::SO_Default},
        {"pattern a pixel on", QRect(97, 21, 500, 19), on, pattern, QStyleOption::SO_Default},
        {"focused", QRect(10, 5, 450, 46), QStyle::State_HasFocus | on, pattern, QStyleOption::SO_Default},
        {"frame option", QRect(10, 5, 300, 23), on, pattern, QStyleOption::SO_Frame},
        {"combo option", QRect(10, 5, 300, 23), on, pattern, QStyleOption::SO_ComboBox},
        {"stripes every 2", QRect(3, 3, 200, 20), on, stripes(2), QStyleOption::SO_Default},
        {"stripes every 8", QRect(3, 3, 200, 20), on, stripes(8), QStyleOption::SO_Default},
        {"stripes every 3: no period", QRect(3, 3, 200, 20), on, stripes(3), QStyleOption::SO_Default},
        {"a label's end under the left part", QRect(196, 20, 500, 19), on,
         [&](QPainter& p) {
             // The text box spans columns 96 to 205 and the frame starts at 196, so the end of the
             // box reaches under the frame's first 10 columns. Those pixels must not be repeated
             // along the middle.
             pattern(p);
             p.drawText(QRect(96, 20, 110, 19), "Required Children");
         },
         QStyleOption::SO_Default},
        {"a spot under the middle", QRect(10, 5, 450, 20), on,
         [&](QPainter& p) {
             pattern(p);
             // The frame covers columns 10 to 459, so this spot lies far from both ends, where a
             // repeated middle would either lose it or multiply it.
             p.fillRect(300, 10, 2, 2, Qt::blue);
         },
         QStyleOption::SO_Default},
        {"a spot under the right corner", QRect(10, 5, 450, 20), on,
         [&](QPainter& p) {
             pattern(p);
             // The frame's last column is 459 and its first row is 5, so the spot sits in the
             // fourth column from the right and the second row, under the corner and not under the
             // repeated part.
             p.fillRect(456, 6, 1, 1, Qt::blue);
         },
         QStyleOption::SO_Default},
        {"cut by the image in the middle", QRect(400, 20, 780, 19), on, pattern, QStyleOption::SO_Default},
        {"cut in the right corner", QRect(400, 20, 503, 19), on, pattern, QStyleOption::SO_Default},
        {"cut just before the right corner", QRect(400, 20, 509, 19), on, pattern, QStyleOption::SO_Default},
        {"cut past the narrow width", QRect(880, 20, 150, 19), on, pattern, QStyleOption::SO_Default},
        {"cut at the bottom", QRect(10, 50, 300, 19), on, pattern, QStyleOption::SO_Default},
        {"narrowest stretched", QRect(10, 5, 40, 19), on, pattern, QStyleOption::SO_Default},
        {"just too narrow", QRect(10, 5, 39, 19), on, pattern, QStyleOption::SO_Default},
        {"low", QRect(10, 5, 300, 5), on, pattern, QStyleOption::SO_Default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStyleOption base;
        QStyleOptionFrame frame;
        QStyleOptionComboBox combo;
        // Binding a reference keeps the derived object whole. A copy into a plain QStyleOption
        // would cut off the fields of the frame and combo options that the style may read after
        // checking the type.
        QStyleOption& option = c.type == QStyleOption::SO_Frame      ? frame
                               : c.type == QStyleOption::SO_ComboBox ? combo
                                                                     : base;
        option.rect = c.rect;
        option.state = c.state;
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            QImage stretched(900, 60, format), drawn(900, 60, format);
            stretched.fill(Qt::white);
            drawn.fill(Qt::white);
            // A fresh cache for each case and format, so each comparison is of a first draw and
            // cannot be met by a frame left from the case before.
            RwFrameCache cache;
            {
                QPainter painter(&stretched);
                c.under(painter);
                cache.DrawLineEditFrame(&painter, option, fusion.get());
            }
            {
                QPainter painter(&drawn);
                c.under(painter);
                fusion->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, nullptr);
            }
            EXPECT_EQ(stretched, drawn) << "format " << format;
        }
    }
}

// Pattern fills set the pattern's pixels as fillRect does, wherever the
// pattern's period falls and whatever lies under it.
TEST_F(FrameCacheTest, PatternFillsPaintAsFillRectDoes) {
    struct Case {
        const char* name;
        QRect rect;
        QBrush brush;
        std::function<void(QPainter&)> setUp;
    };
    const QBrush block(Qt::lightGray, Qt::Dense6Pattern);
    const auto none = [](QPainter&) {};
    // The rects are cut by the 240 by 70 image in several cases: the block background of 855 by 71
    // at (20, 7) shows 220 columns and 63 rows. Solid, translucent, scaled and half-pixel fills
    // are in the table too, since FillPattern must give fillRect's result for any brush and
    // painter it is handed, not just for opaque patterns on whole pixels.
    const Case cases[] = {
        {"the designer's block background", QRect(20, 7, 855, 71), block, none},
        {"at an odd place", QRect(13, 5, 101, 37), block, none},
        {"moved by the painter", QRect(13, 5, 101, 37), block, [](QPainter& p) { p.translate(3, 5); }},
        {"brush origin moved", QRect(13, 5, 101, 37), block, [](QPainter& p) { p.setBrushOrigin(2, 7); }},
        {"past the image", QRect(150, 40, 200, 60), block, none},
        {"clipped", QRect(10, 10, 200, 50), block, [](QPainter& p) { p.setClipRect(QRect(30, 20, 50, 20)); }},
        {"wholly inside the clip", QRect(10, 10, 100, 50), block,
         [](QPainter& p) { p.setClipRect(QRect(0, 0, 200, 70)); }},
        {"dense", QRect(13, 5, 101, 37), QBrush(Qt::darkBlue, Qt::Dense1Pattern), none},
        {"diagonal cross", QRect(13, 5, 101, 37), QBrush(QColor(10, 120, 30), Qt::DiagCrossPattern), none},
        {"translucent colour", QRect(13, 5, 101, 37), QBrush(QColor(255, 0, 0, 100), Qt::Dense4Pattern),
         none},
        {"solid", QRect(13, 5, 101, 37), QBrush(Qt::red), none},
        {"half pixel", QRect(13, 5, 101, 37), block, [](QPainter& p) { p.translate(0.5, 0.25); }},
        {"scaled", QRect(13, 5, 101, 37), block, [](QPainter& p) { p.scale(2, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            // Pixels the pattern must leave as they are: no two alike in a row.
            QImage filled(240, 70, format);
            // Gives the pixel at x = 10, y = 20 the colour (10, 60, 90). The blue part wraps at
            // 256, so x = 50, y = 10 gives 360 & 0xff = 104. A fill that touched a pixel between
            // the pattern's dots would show at once.
            for (int y = 0; y < filled.height(); ++y)
                for (int x = 0; x < filled.width(); ++x)
                    filled.setPixel(x, y, qRgb(x, y * 3, (x * 7 + y) & 0xff));
            // Taken before either image is painted on, so both fills start from the same pixels.
            QImage drawn = filled.copy();
            {
                QPainter painter(&filled);
                c.setUp(painter);
                RwFrameCache::FillPattern(&painter, c.rect, c.brush);
            }
            {
                QPainter painter(&drawn);
                c.setUp(painter);
                painter.fillRect(c.rect, c.brush);
            }
            EXPECT_EQ(filled, drawn) << "format " << format;
        }
    }
}

// A copy made for one look is never used for another.
TEST_F(FrameCacheTest, APaletteOrFillChangeDrawsAFrameOfItsOwn) {
    RwFrameCache cache;
    QStyleOptionFrame option;
    option.rect = QRect(10, 10, 100, 30);
    const QBrush white(Qt::white), green(QColor(10, 200, 10));
    (void)DrawBoth(cache, option, &white, QImage::Format_RGB32, [](QPainter&) {});
    // Starts from the option's own palette and changes two roles, so the second draw differs from
    // the first by those colours and by the focus, and the third from the second by the fill
    // alone.
    QPalette dark = option.palette;
    dark.setColor(QPalette::Window, QColor(20, 20, 90));
    dark.setColor(QPalette::Highlight, QColor(200, 40, 40));
    option.palette = dark;
    option.state = QStyle::State_HasFocus;
    Drawn d = DrawBoth(cache, option, &white, QImage::Format_RGB32, [](QPainter&) {});
    EXPECT_EQ(d.copied, d.drawn);
    d = DrawBoth(cache, option, &green, QImage::Format_RGB32, [](QPainter&) {});
    EXPECT_EQ(d.copied, d.drawn);
    // Three looks, three entries: two would mean that one draw had taken another's copy, even if
    // the pixels happened to agree.
    EXPECT_EQ(cache.size(), 3u);
}

} // namespace
