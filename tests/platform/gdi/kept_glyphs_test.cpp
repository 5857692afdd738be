#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/kept_glyphs.h"
#include "tests/platform/gdi/draw_fixture.h"
#include "tests/platform/os/test_folder.h"

namespace {

using plat::gdi::KeptGlyphs;

class KeptGlyphsTest : public plat::testing::DrawTest {
protected:
    TestFolder folder{"kept_glyphs_"};
};

// Which drawings of a font's texts come from kept glyphs, over a small
// bound: a text from its second drawing on; at the bound the texts seen
// once are forgotten and those drawn again stay, unless they fill half of
// it, when all go.
TEST_F(KeptGlyphsTest, TextsDrawnAgainAreKeptAndTheBoundForgetsTextsSeenOnceFirst) {
    struct Step {
        const char* text;
        bool kept; // drawn from kept glyphs
    };
    struct Case {
        const char* name;
        size_t bound;
        std::vector<Step> steps;
    } const cases[] = {
        {"from the second drawing",
         8,
         {{"Total", false}, {"Total", true}, {"Total", true}, {"AVAVA To", false}}},
        {"seen once go first",
         6,
         {{"R1", false},
          {"R1", true},
          {"R2", false},
          {"R2", true},
          {"U1", false},
          {"U2", false},
          {"U3", false},
          {"U4", false},
          {"U5", false},
          {"R1", true},
          {"R2", true},
          {"U1", false},
          {"U1", true}}},
        {"drawn again filling half",
         4,
         {{"R1", false},
          {"R1", true},
          {"R2", false},
          {"R2", true},
          {"R3", false},
          {"R3", true},
          {"U1", false},
          {"U2", false},
          {"R1", false},
          {"R1", true},
          {"U2", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPdfWriter writer(QString::fromStdString((folder.path() / "texts.pdf").string()));
        QPainter painter(&writer);
        painter.setFont(QFont("Arial", 10));
        KeptGlyphs kept(c.bound);
        KeptGlyphs::Texts* texts = kept.For(painter, 1, KeptGlyphs::Key::kAlone);
        ASSERT_NE(texts, nullptr);
        int64_t drawn = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            const QPointF at(10, 100 + 20.0 * static_cast<double>(i));
            EXPECT_EQ(kept.Draw(painter, *texts, at, std::string_view(step.text)), step.kept)
                << "step " << i << ": " << step.text;
            drawn += step.kept;
        }
        EXPECT_EQ(kept.Drawn(), drawn);
    }
}

// A font's texts are its own: by the key alone, or by the key and the
// painter's font; of more fonts than are kept, the oldest is forgotten.
TEST_F(KeptGlyphsTest, EachFontKeepsItsOwnTexts) {
    QPdfWriter writer(QString::fromStdString((folder.path() / "fonts.pdf").string()));
    QPainter painter(&writer);
    const QFont arial("Arial", 10);
    QFont bold = arial;
    bold.setBold(true);
    KeptGlyphs kept;
    const auto drawTwice = [&](uint64_t key, KeptGlyphs::Key how) {
        KeptGlyphs::Texts* texts = kept.For(painter, key, how);
        EXPECT_NE(texts, nullptr);
        return texts && !kept.Draw(painter, *texts, QPointF(10, 100), std::string_view("Florence")) &&
               kept.Draw(painter, *texts, QPointF(10, 100), std::string_view("Florence"));
    };
    const auto keptFor = [&](uint64_t key, KeptGlyphs::Key how) {
        KeptGlyphs::Texts* texts = kept.For(painter, key, how);
        return texts && kept.Draw(painter, *texts, QPointF(10, 100), std::string_view("Florence"));
    };
    painter.setFont(arial);
    EXPECT_TRUE(drawTwice(96, KeptGlyphs::Key::kWithFont));
    painter.setFont(bold);
    EXPECT_FALSE(keptFor(96, KeptGlyphs::Key::kWithFont));  // another font at the same key
    EXPECT_FALSE(keptFor(300, KeptGlyphs::Key::kWithFont)); // the same font at another key
    painter.setFont(arial);
    EXPECT_TRUE(keptFor(96, KeptGlyphs::Key::kWithFont));
    painter.setFont(QFont(arial)); // an equal font, set anew
    EXPECT_TRUE(keptFor(96, KeptGlyphs::Key::kWithFont));

    EXPECT_TRUE(drawTwice(1, KeptGlyphs::Key::kAlone));
    painter.setFont(bold);
    EXPECT_TRUE(keptFor(1, KeptGlyphs::Key::kAlone)); // the key alone names the font
    // Four fonts held (96 twice, 300, 1): five more forget the oldest.
    for (uint64_t key = 2; key < 2 + KeptGlyphs::kFonts - 3; ++key)
        EXPECT_TRUE(drawTwice(key, KeptGlyphs::Key::kAlone)) << key;
    EXPECT_TRUE(keptFor(1, KeptGlyphs::Key::kAlone));
    EXPECT_TRUE(keptFor(2, KeptGlyphs::Key::kAlone));
    painter.setFont(arial);
    EXPECT_FALSE(keptFor(96, KeptGlyphs::Key::kWithFont));
}

// Painters whose glyph runs may differ from their texts keep none.
TEST_F(KeptGlyphsTest, OnlyAPdfPainterOfTransparentBackgroundAtMostTranslatedKeepsGlyphs) {
    QImage image(64, 64, QImage::Format_ARGB32);
    struct Case {
        const char* name;
        bool pdf;
        void (*set)(QPainter&);
        bool keeps;
    } const cases[] = {
        {"a PDF painter", true, [](QPainter&) {}, true},
        {"a translated one", true, [](QPainter& p) { p.translate(12.5, 40.25); }, true},
        {"an opaque background", true, [](QPainter& p) { p.setBackgroundMode(Qt::OpaqueMode); }, false},
        {"a scaled one", true, [](QPainter& p) { p.scale(2, 2); }, false},
        {"a turned one", true, [](QPainter& p) { p.rotate(90); }, false},
        {"an image", false, [](QPainter&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPdfWriter writer(QString::fromStdString((folder.path() / "painter.pdf").string()));
        QPainter painter;
        ASSERT_TRUE(c.pdf ? painter.begin(&writer) : painter.begin(&image));
        c.set(painter);
        KeptGlyphs kept;
        EXPECT_EQ(kept.For(painter, 1, KeptGlyphs::Key::kAlone) != nullptr, c.keeps);
    }
}

} // namespace
