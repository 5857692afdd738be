#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <QBrush>
#include <QFont>
#include <QImage>

#include "platform/gdi/gdi.h"
#include "report/doc/output_line.h"
#include "report/doc/report.h"
#include "report/expr/report_utilities.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/window.h"
#include "xin/drawing.h"
#include "xin/event_core.h"
#include "xin/fonts.h"
#include "xin/geometry.h"
#include "xin/image_cache.h"

namespace {

XiHandle<XiRwTokenListImp> Content(const char* text) {
    auto list = XiMake<XiRwTokenListImp>();
    list->Append(XiMake<XiRwTokenStringImp>(XiString(text), 0));
    return list;
}

// An interface window 400 x 200 with an open drawing cleared to white.
class DrawXiTest : public xi_test::XiLibTest {
protected:
    void SetUp() override {
        XiLibTest::SetUp();
        XiObjDef* def = xi_test::ItfDef();
        xi_test::RectDef(def, 5, {0, 0, 200, 400});
        itf = Make(def);
        ASSERT_NE(itf, nullptr);
        w = XiItfDataOf(itf)->window;
        window = XiMake<XiWindowImp>(w);
        ASSERT_EQ(XinWindowDrawOpen(w), 1);
        dc = XinWindowDrawContextGet(w, nullptr)->DC();
        const plat::RECT all{0, 0, 400, 200};
        plat::FillRect(dc, &all, static_cast<plat::HBRUSH>(plat::GetStockObject(plat::WHITE_BRUSH)));
    }
    void TearDown() override {
        XinWindowDrawClose(w);
        window.Reset();
        XiLibTest::TearDown();
    }
    // A detail line of the columns (width, text, alignment) with the metrics
    // of its font on the window.
    XiHandle<XiRwOutputLineImp>
    Line(std::initializer_list<std::tuple<uint16_t, const char*, uint32_t>> columns,
         uint32_t kind = kRwOutDetail) {
        const QFont font("Arial", 12);
        auto line = XiMake<XiRwOutputLineImp>(kind, 0, font, QBrush());
        for (const auto& [width, text, alignment] : columns)
            line->AppendColumn(XiMake<XiRwOutputColumnImp>(width, Content(text), alignment, font, QColor()));
        XinWindowFontMap(w, line->GetXiFont()->GetXinFont());
        int32_t leading = 0, ascent = 0, descent = 0;
        line->GetXiFont()->GetMetrics(&leading, &ascent, &descent);
        line->SetMetrics(leading, ascent, descent);
        return line;
    }
    uint32_t At(int v, int h) const { return XinColorToNative(plat::GetPixel(dc, h, v)); }
    bool Ink(int v, int h) const {
        const uint32_t c = At(v, h);
        return ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) < 3 * 128;
    }
    // The first column at or after from with ink in the rows, -1 when none.
    int FirstInkColumn(int from, int to, int top = 0, int bottom = 200) const {
        for (int h = from; h < to; ++h)
            for (int v = top; v < bottom; ++v)
                if (Ink(v, h))
                    return h;
        return -1;
    }
    int LastInkColumn(int from, int to) const {
        for (int h = to - 1; h >= from; --h)
            for (int v = 0; v < 200; ++v)
                if (Ink(v, h))
                    return h;
        return -1;
    }

    XiObj* itf = nullptr;
    XinWindow* w = nullptr;
    XiHandle<XiWindowImp> window;
    plat::HDC dc = nullptr;
};

TEST_F(DrawXiTest, ColumnsArePlacedByTheScaledWidthsBeforeThem) {
    const auto line = Line({{100, "I", kRwAlignLeft}, {100, "I", kRwAlignLeft}, {100, "I", kRwAlignRight}});
    XiDrawContext context(window);
    context.SetClipRect(XiRect{0, 0, 5, 5}); // a clip of the caller's own
    line->DrawXi(context, 50, 0, 10, kRwNoBand);
    EXPECT_EQ(context.GetClipRect(), (XiRect{0, 0, 5, 5})) << "the caller's clip comes back";
    context.SetClipRect(XiRect{});
    const int first = FirstInkColumn(0, 50);
    const int second = FirstInkColumn(50, 100);
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 3);
    EXPECT_GE(second, 50) << "the second column starts at X + 50";
    EXPECT_LE(second, 53);
    const int third = LastInkColumn(100, 400);
    EXPECT_LE(third, 149) << "right-aligned text ends at the column's last pixel";
    EXPECT_GE(third, 145);
    EXPECT_EQ(XiRwScale(750, 600), 4500);
}

// A page has no clip of its own: a text that fits its column is drawn
// without one, a text that does not is still cut at its column's edges, and
// the cut of one column never reaches the text of the next.
TEST_F(DrawXiTest, OverflowingTextsAreCutAtTheirColumnAndTheNextColumnStillShows) {
    struct Row {
        const char* name;
        uint32_t alignment;
        const char* first;  // the text of the column 0 to 100
        const char* second; // the text of the column 100 to 200
    };
    const Row rows[] = {
        {"left, too wide", kRwAlignLeft, "WWWWWWWWWWWWWWWW", "I"},
        {"right, too wide", kRwAlignRight, "I", "WWWWWWWWWWWWWWWW"},
        {"centred, too wide", kRwAlignCentre, "WWWWWWWWWWWWWWWW", "WWWWWWWWWWWWWWWW"},
        {"both fit", kRwAlignLeft, "Wj", "I"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const plat::RECT all{0, 0, 400, 200};
        plat::FillRect(dc, &all, static_cast<plat::HBRUSH>(plat::GetStockObject(plat::WHITE_BRUSH)));
        const auto line = Line({{100, row.first, row.alignment}, {100, row.second, row.alignment}});
        XiDrawContext context(window);
        const XiRect before = context.GetClipRect();
        line->DrawXi(context, 100, 0, 10, kRwNoBand);
        EXPECT_EQ(context.GetClipRect(), before) << "no column's clip is left behind";
        const int firstRight = LastInkColumn(0, 100);
        const int secondLeft = FirstInkColumn(100, 400);
        EXPECT_GE(firstRight, 0) << "the first column shows";
        EXPECT_LT(firstRight, 99) << "the first column is cut at its last pixel";
        EXPECT_GE(secondLeft, 100) << "the second column shows, from its own left edge";
        EXPECT_LT(LastInkColumn(100, 400), 199) << "the second column is cut at its last pixel";
    }
}

TEST_F(DrawXiTest, MarkerLinesDrawNothing) {
    for (const uint32_t kind : {kRwOutClearHeaders, kRwOutPageBreak, kRwOutEndOfPass, kRwOutEndOfReport}) {
        SCOPED_TRACE(kind);
        const auto line = Line({{300, "Text", kRwAlignLeft}}, kind);
        XiDrawContext context(window);
        line->DrawXi(context, 100, 0, 10, 0xFF0000);
        context.SetClipRect(XiRect{});
        EXPECT_EQ(FirstInkColumn(0, 400), -1);
        EXPECT_EQ(At(12, 200), 0xFFFFFFu) << "no band";
    }
}

TEST_F(DrawXiTest, ABandAndWrappedColumnsOnSeveralBaselines) {
    const auto line = Line({{120, "wide words wrapped here", kRwAlignWrapped}});
    XiDrawContext context(window);
    line->DrawXi(context, 100, 0, 20, 0xC0FFC0);
    context.SetClipRect(XiRect{});
    const int step = line->GetLeading() + line->GetAscent() + line->GetDescent();
    ASSERT_GT(step, 0);
    EXPECT_EQ(At(21, 390), 0xC0FFC0u) << "the band runs across the window";
    EXPECT_EQ(At(19, 390), 0xFFFFFFu) << "not above the line";
    // Ink on the first and on the second text line, within the column.
    EXPECT_GE(FirstInkColumn(0, 120, 20, 20 + step), 0);
    EXPECT_GE(FirstInkColumn(0, 120, 20 + step, 20 + 2 * step), 0);
    EXPECT_EQ(FirstInkColumn(121, 400), -1) << "clipped to the column";

    const XiRwOutputColumnImp& column = *line->ColumnAt(0);
    EXPECT_GT(column.WrappedLineCount(line->GetXiFont(), 100), 1);
    EXPECT_EQ(column.WrappedLineCount(line->GetXiFont(), 1000), 1);
}

TEST_F(DrawXiTest, ThePageBitmapIsDrawnAtTheOriginAndClippedToItsSize) {
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("report_bitmap_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    QImage image(30, 12, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString((folder / "page.png").string())));
    XinImageCacheInit();
    const auto report = XiMake<XiRwReportImp>(uint8_t{0});
    report->DrawPageBitmap(w); // none set: nothing
    EXPECT_EQ(At(5, 5), 0xFFFFFFu);
    auto bitmap = XiMake<XiBitmapImp>(XiString("page.png"), XiString(folder.string().c_str()), 0);
    bitmap->Load();
    report->pageBitmap = bitmap;
    ASSERT_EQ(report->pageBitmap->GetWidth(), 30);
    report->DrawPageBitmap(w);
    EXPECT_EQ(At(5, 5), 0xFF0000u);
    EXPECT_EQ(At(11, 29), 0xFF0000u);
    EXPECT_EQ(At(5, 31), 0xFFFFFFu) << "nothing right of the bitmap";
    EXPECT_EQ(At(13, 5), 0xFFFFFFu) << "nothing below it";
    report->pageBitmap.Reset();
    bitmap.Reset();
    XinImageCacheFree();
    std::filesystem::remove_all(folder);
}

} // namespace
