// A list of 100,000 rows of 8 columns served from memory, paged from the top
// to the end and painted at 800 x 600 after each page, against a QTableView
// over a QAbstractTableModel of the same texts rendered page by page into a
// QImage of the same size.
//
// The two sides take turns over the rounds (each round pages through the
// whole list) and each keeps its best round. Why they do the same work:
//   rows      the table's rows are as high as the list's, so a page holds
//             the same rows; each table page starts where the list's does
//             (the last full row of a page is the next page's first)
//   texts     both hold the texts made once; the list's owner copies a
//             cell's text into the list's buffer when asked, the model
//             hands out the QString it holds
//   drawing   each side paints every page whole: the list its frame,
//             headings, rules and cells; the table through render()
//   results   each round answers the checksum of the first row of every
//             page, so both must have shown the same pages
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_main_frame.h"
#include "bench/paired_benchmark.h"
#include "platform/window/message_queue.h"
#include "xi/base/font.h"
#include "xi/list/list_manager.h"
#include "xin/app.h"
#include "xin/main_frame.h"
#include "xin/window_classes.h"

namespace {

constexpr int kRows = 100000;
constexpr int kCols = 8;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kColWidth = kWidth / kCols - 5; // the list's spacing is 5

const bool kFontsPinned = bench::PinWindowEnvironment();

const std::vector<std::string>& Cells() {
    static std::vector<std::string> cells = [] {
        std::vector<std::string> out;
        out.reserve(static_cast<size_t>(kRows) * kCols);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                out.push_back(c == 0 ? "Row " + std::to_string(r) : "Cell " + std::to_string(r * 7 + c * 13));
        return out;
    }();
    return cells;
}

// The list's owner: records 1 to kRows, texts from memory.
void Owner(LmEvent* e) {
    const auto asked = static_cast<int32_t>(e->words[kLmWordTarget]);
    int32_t record = 0;
    switch (e->type) {
    case kLmEvFirstRow:
        record = asked > 0 ? asked : 1;
        break;
    case kLmEvNextRow:
        record = asked + 1;
        break;
    case kLmEvPrevRow:
        record = asked - 1;
        break;
    case kLmEvLastRow:
        record = kRows;
        break;
    case kLmEvCellRequest: {
        const std::string& text =
            Cells()[static_cast<size_t>(asked - 1) * kCols + static_cast<size_t>(e->column)];
        auto* buffer = reinterpret_cast<char*>(e->words[kLmWordText]);
        const size_t n = std::min(text.size(), static_cast<size_t>(e->words[kLmWordTextSize]) - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
        return;
    }
    default:
        return;
    }
    if (record < 1 || record > kRows)
        e->words[kLmWordRefused] = 1;
    else
        e->words[kLmWordRecord] = static_cast<uint32_t>(record);
}

// The list's side: a document window of a main frame, the list in it.
class ListSide {
public:
    ListSide() {
        plat::EnableTestMode();
        static bench::BenchApp app("xi-list-bench");
        frame_ = bench::MakeMainFrame(plat::RECT{0, 0, kWidth + 100, kHeight + 200});
        doc_ = new CChildFrame;
        doc_->Create(nullptr, "doc", plat::WS_CHILD | plat::WS_VISIBLE,
                     plat::RECT{0, 0, kWidth + 20, kHeight + 20}, frame_);
        window_ = XinWindowRecordNew(doc_, XinKindDocument);
        doc_->GetCore()->XinWCoreAttach(window_, 0, true, 0, false);
        XinWindowSignatureSet(window_, kXinWindowSignature);
        window_->creating = 0;
        XinWindowStore(window_);
        frame_->DocumentWindowAdd(doc_);
        plat::PumpUntilIdle();
        XiFontGet(font_, 1, 10, false, false, false);
        LmDef def{};
        def.rect = XiRect{0, 0, kHeight, kWidth};
        def.callback = Owner;
        def.font = font_;
        def.attrib = kLmEnabled | kLmListVisible;
        def.fixed_height = 1;
        lm_ = lm_create(window_, &def);
        for (int c = 0; c < kCols; ++c)
            lm_create_column(lm_, c, kLmEnabled, kColWidth - 1, ("Column " + std::to_string(c)).c_str());
        LmMetrics m{};
        lm_get_metrics(lm_, &m);
        row_pitch_ = m.row_pitch;
    }
    ~ListSide() { lm_delete(lm_); }
    ListSide(const ListSide&) = delete;
    ListSide& operator=(const ListSide&) = delete;

    int32_t RowPitch() const { return row_pitch_; }
    int32_t PageRows() {
        int32_t first = 0, last = 0, last_full = 0;
        lm_row_window_home(lm_);
        lm_get_visible_rows(lm_, &first, &last, &last_full);
        return last_full - first + 1;
    }

    bench::Round Round() {
        pages_ = 0;
        return bench::TimeRound([&] {
            uint64_t sum = bench::kCheckStart;
            lm_row_window_home(lm_);
            for (;;) {
                lm_draw_list(lm_, nullptr);
                int32_t first = 0, last = 0, last_full = 0;
                lm_get_visible_rows(lm_, &first, &last, &last_full);
                sum = bench::MixValue(sum, lm_get_rec_at_row(lm_, first) - 1);
                ++pages_;
                if (lm_get_rec_at_row(lm_, last_full) >= kRows)
                    break;
                LmScrollRequest request{};
                request.lm = lm_;
                request.lines = 1002;
                lm_scroll(&request);
            }
            return sum;
        });
    }
    int Pages() const { return pages_; }

private:
    XinFrameBase* frame_ = nullptr;
    CChildFrame* doc_ = nullptr;
    XinWindow* window_ = nullptr;
    XiFontHandle font_;
    LM lm_ = nullptr;
    int32_t row_pitch_ = 0;
    int pages_ = 0;
};

class Model : public QAbstractTableModel {
public:
    Model() {
        const std::vector<std::string>& cells = Cells();
        texts_.reserve(cells.size());
        for (const std::string& s : cells)
            texts_.push_back(QString::fromLatin1(s.c_str()));
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kCols; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        return texts_[static_cast<size_t>(index.row()) * kCols + static_cast<size_t>(index.column())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        return QStringLiteral("Column %1").arg(section);
    }

private:
    std::vector<QString> texts_;
};

// The table's side: the same rows and pages, rendered into an image.
class TableSide {
public:
    TableSide(int32_t row_pitch, int32_t page_rows) : image_(kWidth, kHeight, QImage::Format_RGB32) {
        page_rows_ = page_rows;
        view_.setModel(&model_);
        view_.resize(kWidth, kHeight);
        view_.verticalHeader()->hide();
        view_.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view_.verticalHeader()->setDefaultSectionSize(row_pitch);
        view_.horizontalHeader()->setDefaultSectionSize(kWidth / kCols);
        view_.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        view_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_.setAttribute(Qt::WA_DontShowOnScreen);
        view_.show();
        // The viewport holds as many whole rows as the list's page, so that the
        // last page starts at the same row on both sides.
        const int chrome = view_.height() - view_.viewport()->height();
        view_.resize(kWidth, std::min(kHeight, chrome + page_rows * row_pitch));
        QCoreApplication::processEvents();
    }

    bench::Round Round() {
        return bench::TimeRound([&] {
            uint64_t sum = bench::kCheckStart;
            const int step = std::max(1, page_rows_ - 1); // the last full row starts the next page
            for (int first = 0;; first += step) {
                first = std::min(first, kRows - page_rows_);
                view_.verticalScrollBar()->setValue(first);
                QPainter painter(&image_);
                view_.render(&painter);
                painter.end();
                sum = bench::MixValue(sum, view_.rowAt(0));
                if (first + page_rows_ >= kRows)
                    break;
            }
            return sum;
        });
    }

private:
    Model model_;
    QTableView view_;
    QImage image_;
    int page_rows_ = 0;
};

void BM_ListPagesAgainstQTableView(benchmark::State& state) {
    ListSide list;
    TableSide table(list.RowPitch(), list.PageRows());
    const bench::Paired paired =
        bench::RunPaired([&] { return list.Round(); }, [&] { return table.Round(); });
    bench::Report(state, "QTableView", {{"list pages, 100,000 rows x 8", ">= 1.0"}}, {paired});
    state.counters["pages"] = list.Pages();
    state.counters["pages_per_s"] = list.Pages() / paired.ours;
    state.counters["peer_pages_per_s"] = list.Pages() / paired.peer;
}
BENCHMARK(BM_ListPagesAgainstQTableView)->Apply(bench::Once);

} // namespace

BENCHMARK_MAIN();
