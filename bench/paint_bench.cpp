// Painting a list-like grid page by page: 10,000 rows of 6 text cells with
// row fills, rules and clipped cells, into an 800 x 600 window through
// BeginPaint, the framework's device context and EndPaint, against the same
// cells drawn with a plain QPainter on a QImage.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/message_queue.h"
#include "platform/ui/mfc_gdi.h"
#include "platform/window/window.h"

namespace {

// Draws the same pages of a text grid in two ways and reports frames per second for each. The
// window side goes through messages: the benchmark loop stores a page number in a global,
// invalidates the window and forces a paint, and GridProc hands the device context to PaintPage.
// The plain side repeats PaintPage's geometry and colours with QPainter calls in its own loop.
// Both take their text from Cells, so a change to the drawing in one has to be made in the other.
constexpr int kRows = 10000;
constexpr int kCols = 6;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kRowHeight = 20;
// 800 / 6 gives 133, so the columns cover 798 pixels and the last two show row fill and the
// horizontal rule only.
constexpr int kColWidth = kWidth / kCols;
constexpr int kPageRows = kHeight / kRowHeight;
// 10000 / 30 gives 333 full pages. The highest row drawn is 332 * 30 + 29 = 9989, so the cell
// index stays in range and the last ten rows are not painted.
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
    // A negative height asks for the character height without internal leading, here 12 pixels,
    // matching setPixelSize(12) on the plain side.
    lf.lfHeight = -12;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}

// A window procedure has a fixed signature, so the page and the font reach it through these two
// globals. Both must be set before a paint is delivered.
int page_to_paint = 0;
plat::CFont* grid_font = nullptr;

void PaintPage(plat::CDC& dc, int page) {
    const std::vector<std::string>& cells = Cells();
    plat::CFont* old_font = dc.SelectObject(grid_font);
    plat::CPen rule(plat::PS_SOLID, 1, plat::RGB(192, 192, 192));
    plat::CPen* old_pen = dc.SelectObject(&rule);
    plat::CBrush even(plat::RGB(255, 255, 255)), odd(plat::RGB(240, 244, 255));
    // Keeps DrawText from filling a background box over the row's colour.
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SetTextColor(plat::RGB(0, 0, 0));
    for (int i = 0; i < kPageRows; ++i) {
        int row = page * kPageRows + i;
        int top = i * kRowHeight;
        plat::RECT band{0, top, kWidth, top + kRowHeight};
        dc.FillRect(&band, row % 2 ? &odd : &even);
        for (int c = 0; c < kCols; ++c) {
            const std::string& text = cells[static_cast<size_t>(row * kCols + c)];
            // Column 1 runs from 136 to 263, 127 pixels wide, the same as kColWidth - 6 on the
            // plain side. DrawText clips to this rectangle because DT_NOCLIP is not given.
            plat::RECT cell{c * kColWidth + 3, top, (c + 1) * kColWidth - 3, top + kRowHeight - 1};
            dc.DrawText(text.c_str(), static_cast<int>(text.size()), &cell,
                        plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_NOPREFIX);
            dc.MoveTo((c + 1) * kColWidth - 1, top);
            // LineTo leaves out its end point, so the line covers exactly the 20 pixels of the
            // row.
            dc.LineTo((c + 1) * kColWidth - 1, top + kRowHeight);
        }
        dc.MoveTo(0, top + kRowHeight - 1);
        dc.LineTo(kWidth, top + kRowHeight - 1);
    }
    // The pen is local and goes away on return, so it must be out of the device context before
    // that.
    dc.SelectObject(old_pen);
    dc.SelectObject(old_font);
}

plat::LRESULT GridProc(plat::HWND hwnd, plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) {
    if (message == plat::WM_PAINT) {
        plat::PAINTSTRUCT ps;
        plat::CDC dc;
        dc.Attach(plat::BeginPaint(hwnd, &ps));
        PaintPage(dc, page_to_paint);
        // BeginPaint's handle belongs to EndPaint; detaching it keeps dc's destructor from
        // touching it.
        dc.Detach();
        plat::EndPaint(hwnd, &ps);
        return 0;
    }
    return plat::DefWindowProc(hwnd, message, wparam, lparam);
}

void BM_GridThroughDeviceContext(benchmark::State& state) {
    plat::EnableTestMode();
    plat::WNDCLASS wc;
    wc.lpfnWndProc = GridProc;
    wc.lpszClassName = "BenchGrid";
    plat::RegisterClass(&wc);
    plat::HWND w = plat::CreateWindowEx(0, "BenchGrid", "grid", plat::WS_POPUP | plat::WS_VISIBLE, 0, 0,
                                        kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    plat::CFont font;
    plat::LOGFONT lf = GridFont();
    font.CreateFontIndirect(&lf);
    // Set before the pump, which may already deliver the first paint of the visible window.
    grid_font = &font;
    plat::PumpUntilIdle();
    int page = 0;
    for (auto _ : state) {
        page_to_paint = page;
        plat::InvalidateRect(w, nullptr, plat::FALSE);
        // Paints synchronously, so an iteration is one whole frame. No background erase is
        // requested, as 30 rows of 20 pixels fill the 600 pixel height.
        plat::UpdateWindow(w);
        page = (page + 1) % kPages;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    grid_font = nullptr;
    plat::DestroyWindow(w);
}
BENCHMARK(BM_GridThroughDeviceContext)->Unit(benchmark::kMillisecond);

void BM_GridPlainQPainter(benchmark::State& state) {
    plat::ReleaseDC(nullptr, plat::GetDC(nullptr)); // starts the toolkit as the window side does
    const std::vector<std::string>& cells = Cells();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setKerning(false);
    font.setStyleStrategy(QFont::NoAntialias);
    // The texts converted once up front: the plain side pays no conversion.
    std::vector<QString> texts;
    texts.reserve(cells.size());
    for (const std::string& s : cells) {
        texts.push_back(QString::fromLatin1(s.c_str()));
    }
    QColor even(255, 255, 255), odd(240, 244, 255), rule(192, 192, 192);
    int page = 0;
    for (auto _ : state) {
        QPainter p(&image);
        p.setFont(font);
        for (int i = 0; i < kPageRows; ++i) {
            int row = page * kPageRows + i;
            int top = i * kRowHeight;
            p.fillRect(QRect(0, top, kWidth, kRowHeight), row % 2 ? odd : even);
            for (int c = 0; c < kCols; ++c) {
                QRect cell(c * kColWidth + 3, top, kColWidth - 6, kRowHeight - 1);
                // The clip has to be undone per cell: the rule drawn next lies outside it and
                // would be cut away.
                p.save();
                p.setClipRect(cell);
                p.setPen(Qt::black);
                p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                           texts[static_cast<size_t>(row * kCols + c)]);
                p.restore();
                p.fillRect(QRect((c + 1) * kColWidth - 1, top, 1, kRowHeight), rule);
            }
            p.fillRect(QRect(0, top + kRowHeight - 1, kWidth, 1), rule);
        }
        // Ends painting before the pixels are handed to DoNotOptimize.
        p.end();
        benchmark::DoNotOptimize(image.constBits());
        page = (page + 1) % kPages;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GridPlainQPainter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
