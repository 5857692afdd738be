// Painting a list-like grid page by page: 10,000 rows of 6 text cells with
// row fills, rules and clipped cells, into an 800 x 600 window through
// BeginPaint, the framework's device context and EndPaint, against the same
// cells drawn with a plain QPainter on a QImage.
//
// The two sides take turns over the rounds (each round paints every page
// once) and each keeps its best round. Why they do the same work:
//   drawing   the plain side draws as the framework's DrawText does: the
//             cell's clip set, then drawText at a point on the baseline (no
//             save and restore, no layout in a rectangle); row fills and
//             rules are the same rectangles
//   texts     the plain side holds its texts converted once, as a Qt
//             program holds QStrings; the framework converts each
//             Windows-1252 text when it draws it
//   results   after every round both sides' last page is read back (the
//             window's pixels through a client context, the image's) and
//             both must give the same checksum
#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/paired_benchmark.h"
#include "platform/ui/mfc_gdi.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

namespace {

constexpr int kRows = 10000;
constexpr int kCols = 6;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kRowHeight = 20;
constexpr int kColWidth = kWidth / kCols;
constexpr int kPageRows = kHeight / kRowHeight;
constexpr int kPages = kRows / kPageRows;

const bool kFontsPinned = [] {
    setenv("FONTCONFIG_FILE", QN_BENCH_FONTS_CONF, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

// The cell texts, made once so that both sides draw the same bytes.
const std::vector<std::string>& Cells() {
    static std::vector<std::string> cells = [] {
        std::vector<std::string> out;
        out.reserve(kRows * kCols);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kCols; ++c) {
                out.push_back(c == 0 ? "Row " + std::to_string(r)
                                     : "Cell " + std::to_string(r * 7 + c * 13) +
                                           (c % 2 ? " caf\xE9" : " text"));
            }
        }
        return out;
    }();
    return cells;
}

plat::LOGFONT GridFont() {
    plat::LOGFONT lf;
    lf.lfHeight = -12;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}

int page_to_paint = 0;
plat::CFont* grid_font = nullptr;

void PaintPage(plat::CDC& dc, int page) {
    const std::vector<std::string>& cells = Cells();
    plat::CFont* old_font = dc.SelectObject(grid_font);
    plat::CPen rule(plat::PS_SOLID, 1, plat::RGB(192, 192, 192));
    plat::CPen* old_pen = dc.SelectObject(&rule);
    plat::CBrush even(plat::RGB(255, 255, 255)), odd(plat::RGB(240, 244, 255));
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SetTextColor(plat::RGB(0, 0, 0));
    for (int i = 0; i < kPageRows; ++i) {
        int row = page * kPageRows + i;
        int top = i * kRowHeight;
        plat::RECT band{0, top, kWidth, top + kRowHeight};
        dc.FillRect(&band, row % 2 ? &odd : &even);
        for (int c = 0; c < kCols; ++c) {
            const std::string& text = cells[static_cast<size_t>(row * kCols + c)];
            plat::RECT cell{c * kColWidth + 3, top, (c + 1) * kColWidth - 3, top + kRowHeight - 1};
            dc.DrawText(text.c_str(), static_cast<int>(text.size()), &cell,
                        plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_NOPREFIX);
            dc.MoveTo((c + 1) * kColWidth - 1, top);
            dc.LineTo((c + 1) * kColWidth - 1, top + kRowHeight);
        }
        dc.MoveTo(0, top + kRowHeight - 1);
        dc.LineTo(kWidth, top + kRowHeight - 1);
    }
    dc.SelectObject(old_pen);
    dc.SelectObject(old_font);
}

plat::LRESULT GridProc(plat::HWND hwnd, plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) {
    if (message == plat::WM_PAINT) {
        plat::PAINTSTRUCT ps;
        plat::CDC dc;
        dc.Attach(plat::BeginPaint(hwnd, &ps));
        PaintPage(dc, page_to_paint);
        dc.Detach();
        plat::EndPaint(hwnd, &ps);
        return 0;
    }
    return plat::DefWindowProc(hwnd, message, wparam, lparam);
}

// The checksum of the pixels' colours, row by row; pixel(x, y) answers a
// COLORREF.
template <typename Pixel> uint64_t PixelCheck(Pixel pixel) {
    uint64_t sum = bench::kCheckStart;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            sum = bench::MixValue(sum, static_cast<uint32_t>(pixel(x, y)));
    return sum;
}

// The window's pixels, read through a client context.
uint64_t WindowCheck(plat::HWND w) {
    plat::HDC dc = plat::GetDC(w);
    const uint64_t sum = PixelCheck([&](int x, int y) { return plat::GetPixel(dc, x, y); });
    plat::ReleaseDC(w, dc);
    return sum;
}

// The image's pixels as COLORREFs.
uint64_t ImageCheck(const QImage& image) {
    return PixelCheck([&](int x, int y) {
        const QRgb c = image.pixel(x, y);
        return plat::RGB(qRed(c), qGreen(c), qBlue(c));
    });
}

// The framework's side: the window, its font, and a round of every page.
class DeviceContextGrid {
public:
    DeviceContextGrid() {
        plat::EnableTestMode();
        plat::WNDCLASS wc;
        wc.lpfnWndProc = GridProc;
        wc.lpszClassName = "BenchGrid";
        plat::RegisterClass(&wc);
        window_ = plat::CreateWindowEx(0, "BenchGrid", "grid", plat::WS_POPUP | plat::WS_VISIBLE, 0, 0,
                                       kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
        plat::LOGFONT lf = GridFont();
        font_.CreateFontIndirect(&lf);
        grid_font = &font_;
        plat::PumpUntilIdle();
    }
    ~DeviceContextGrid() {
        grid_font = nullptr;
        plat::DestroyWindow(window_);
    }
    DeviceContextGrid(const DeviceContextGrid&) = delete;
    DeviceContextGrid& operator=(const DeviceContextGrid&) = delete;

    bench::Round Round() {
        bench::Round r = bench::TimeRound([&] {
            for (int page = 0; page < kPages; ++page) {
                page_to_paint = page;
                plat::InvalidateRect(window_, nullptr, plat::FALSE);
                plat::UpdateWindow(window_);
            }
            return uint64_t{0};
        });
        r.check = WindowCheck(window_);
        return r;
    }

private:
    plat::HWND window_ = nullptr;
    plat::CFont font_;
};

// The plain side: the same cells with a QPainter on an image.
class PlainGrid {
public:
    PlainGrid() : image_(kWidth, kHeight, QImage::Format_RGB32), font_(QStringLiteral("Arial")) {
        plat::ReleaseDC(nullptr, plat::GetDC(nullptr)); // starts the toolkit as the window side does
        font_.setPixelSize(12);
        font_.setKerning(false);
        font_.setStyleHint(QFont::SansSerif);
        font_.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
        font_.setHintingPreference(QFont::PreferFullHinting);
        const std::vector<std::string>& cells = Cells();
        texts_.reserve(cells.size());
        for (const std::string& s : cells)
            texts_.push_back(QString::fromLatin1(s.c_str()));
    }

    bench::Round Round() {
        bench::Round r = bench::TimeRound([&] {
            for (int page = 0; page < kPages; ++page)
                Paint(page);
            return uint64_t{0};
        });
        r.check = ImageCheck(image_);
        return r;
    }

private:
    void Paint(int page) {
        const QColor even(255, 255, 255), odd(240, 244, 255), rule(192, 192, 192);
        QPainter p(&image_);
        p.setFont(font_);
        p.setPen(Qt::black);
        const QFontMetrics metrics(p.fontMetrics());
        // The framework centres a line of the font's height in the cell.
        const int lineOffset =
            (kRowHeight - 1 - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
        for (int i = 0; i < kPageRows; ++i) {
            const int row = page * kPageRows + i;
            const int top = i * kRowHeight;
            p.setClipping(false);
            p.fillRect(QRect(0, top, kWidth, kRowHeight), row % 2 ? odd : even);
            for (int c = 0; c < kCols; ++c) {
                const QRect cell(c * kColWidth + 3, top, kColWidth - 6, kRowHeight - 1);
                p.setClipRect(cell);
                p.drawText(QPoint(cell.left(), top + lineOffset),
                           texts_[static_cast<size_t>(row * kCols + c)]);
                p.setClipping(false);
                p.fillRect(QRect((c + 1) * kColWidth - 1, top, 1, kRowHeight), rule);
            }
            p.fillRect(QRect(0, top + kRowHeight - 1, kWidth, 1), rule);
        }
        p.end();
    }

    QImage image_;
    QFont font_;
    std::vector<QString> texts_;
};

void BM_GridAgainstPlainQPainter(benchmark::State& state) {
    DeviceContextGrid framework;
    PlainGrid plain;
    const bench::Paired paired =
        bench::RunPaired([&] { return framework.Round(); }, [&] { return plain.Round(); });
    bench::Report(state, "QPainter", {{"paint grid, " + std::to_string(kPages) + " pages", "-"}}, {paired});
    state.counters["fps"] = kPages / paired.ours;
    state.counters["plain_fps"] = kPages / paired.peer;
}
BENCHMARK(BM_GridAgainstPlainQPainter)->Apply(bench::Once);

} // namespace

BENCHMARK_MAIN();
