// The self-drawn tree over 100,000 nodes (1,000 top nodes of 100 children),
// each row an expand box, a 16x16 bitmap and a text, in an 800x600 pane
// offscreen; against a QTreeView over a QStandardItemModel of the same nodes
// (a 16x16 icon and the same text) in the same run, with the same font.
// Each round on each side:
//   build       make the nodes (top nodes collapsed), lay out, paint
//   expand      expand every node, paint
//   scroll      500 line scrolls down from the top, each painted
//   arrows      1,000 Down keys from the first row (each side repaints
//               what the move changed, the way it always does)
//   hits        10,000 hit tests at the middles of the first 20 rows, from
//               the top
//   collapse    collapse every node from where the arrows ended, paint
// Every phase answers the identity (top index, child index) of the nodes it
// ends on or hits, so both sides must agree on what is shown where.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/paired_benchmark.h"
#include "platform/window/message_queue.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/controls/tree/hier_control.h"
#include "xi/lib/bitmap.h"
#include "xi/lib/interface.h"
#include "xin/app.h"
#include "xin/drawing.h"
#include "xin/fonts.h"
#include "xin/image.h"

namespace {

// Times six phases on the self-drawn tree and on a QTreeView holding equal nodes, and reduces what
// both show to checksums that can be compared. TreeSide and QtSide build their widgets once and
// keep them; a call of Round() throws the old nodes away outside the timer, then runs the phases
// in a fixed order. That order matters, because a phase starts from the nodes, expansion and
// current row that earlier phases left. Both sides name nodes by the same pair of numbers through
// MixPlace, so equal rows give equal sums. The benchmark function starts the application, then
// hands both Round() methods to the paired runner.
constexpr int32_t kTops = 1000;
constexpr int32_t kChildren = 100;
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int32_t kLineScrolls = 500;
constexpr int32_t kArrowMoves = 1000;
constexpr int32_t kHitTests = 10000;
constexpr int32_t kHitRows = 20; // fewer than either side shows
constexpr int32_t kKeyDown = 302;

// Runs during static initialization, before main, so both variables are in place before an
// application or a font exists. The last argument 1 overwrites a font configuration already set,
// while 0 keeps a QT_QPA_PLATFORM that the caller chose.
const bool kEnvironment = [] {
    setenv("FONTCONFIG_FILE", QN_BENCH_FONTS_CONF, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

// A node's place: top index, and child index or -1 for a top node.
uint64_t MixPlace(uint64_t sum, int32_t top, int32_t child) {
    // Both sides mix top first and child second, so a change of this order here stays the same for
    // both.
    return bench::MixValue(bench::MixValue(sum, top), child);
}

std::string NodeText(int32_t top, int32_t child) {
    // The longest text, "Item 999.99", takes 11 characters; snprintf would cut off anything beyond
    // the buffer.
    char text[48];
    // NodeText(7, -1) gives "Folder 7" and NodeText(7, 3) gives "Item 7.3".
    if (child < 0)
        std::snprintf(text, sizeof text, "Folder %d", top);
    else
        std::snprintf(text, sizeof text, "Item %d.%d", top, child);
    return text;
}

// The Qt font our default font is made of: its face and pixel height.
QFont SameFont() {
    XiFontHandle font;
    XiFontGetDefault(font);
    // Zeroed, so that a missing default font leaves an empty face name and height 0, which fall
    // back to Arial at 16 pixels below.
    plat::LOGFONT lf{};
    if (font.IsSet() && font->GetXinFont())
        font->GetXinFont()->GetLogFont(&lf);
    QFont f(QString::fromLatin1(lf.lfFaceName[0] ? lf.lfFaceName : "Arial"));
    f.setKerning(false);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferFullHinting);
    int32_t h = lf.lfHeight;
    // In a LOGFONT a positive height is that of the cell, a negative one that of the characters,
    // and 0 asks for a default.
    if (h > 0) { // a cell height: the em that gives it
        // Measuring at 1,000 pixels keeps rounding in the metrics small. If ascent plus descent
        // came to 1,150 there, a cell height of 16 would give 16 * 1000 / 1150 = 13.9, so h
        // becomes -14 and the font gets 14 pixels.
        f.setPixelSize(1000);
        const QFontMetricsF m(f);
        h = -static_cast<int32_t>(std::lround(h * 1000.0 / (m.ascent() + m.descent())));
    }
    // setPixelSize needs a value above zero, so a height of 0 takes 16.
    f.setPixelSize(h < 0 ? -h : 16);
    return f;
}

class BenchApp : public XinAppBase {
public:
    BenchApp() : XinAppBase("tree-bench") {}
};

// A 16x16 image of one colour (a packed 24-bit DIB).
XI_BITMAP* PlainBitmap() {
    // The rows of a DIB are padded to 4 bytes; 16 * 3 = 48 already divides by 4, so no padding is
    // needed. Another side length may need some.
    const int32_t side = 16, stride = side * 3;
    // 40 header bytes plus 48 * 16 = 768 pixel bytes, filled with 0x60. The pixels are thereby
    // finished, and what follows writes just the header.
    std::vector<uint8_t> dib(40 + static_cast<size_t>(stride) * side, 0x60);
    // Writes the low byte first, the byte order of a DIB header, whatever the order of the host.
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            dib[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The BITMAPINFOHEADER fields: its own size, width, height, one plane and 24 bits a pixel. The
    // positive height means the rows run bottom up.
    put(0, 40, 4);
    put(4, side, 4);
    put(8, side, 4);
    put(12, 1, 2);
    put(14, 24, 2);
    // The rest of the header still holds the 0x60 fill; zero there means uncompressed and no
    // palette.
    for (size_t at = 16; at < 40; ++at)
        dib[at] = 0;
    XI_BITMAP* bitmap = xi_bitmap_create(nullptr, nullptr, 0, 0);
    // The result can be null, or have a null image when the conversion fails; the caller tests for
    // both and releases the bitmap.
    if (bitmap)
        bitmap->image = XinBitmapFromDIB(0, dib.data());
    return bitmap;
}

// A node that knows its place, for the answers.
class PlacedNode : public XiHierNodeImp {
public:
    PlacedNode(const XiHierControlHandle& control, int32_t top, int32_t child)
        : XiHierNodeImp(control, false), top(top), child(child) {}
    int32_t top, child;
};

uint64_t MixNode(uint64_t sum, const XiHierNodeHandle& node) {
    // A missing node counts as (-1, -2). No real node has that place, since tops start at 0 and
    // children at -1.
    if (node.IsEmpty())
        return MixPlace(sum, -1, -2);
    // The cast is unchecked: the node must come from TreeSide::Node. The tree's own root must not
    // be passed in.
    const auto& placed = static_cast<const PlacedNode&>(*node);
    return MixPlace(sum, placed.top, placed.child);
}

// The tree in an interface window of its own, painted into the window's
// backing store.
class TreeSide {
public:
    TreeSide() {
        XI_BITMAP* image = PlainBitmap();
        // On failure bitmap_ stays unset, and Round() then marks its results as not ok.
        if (image && image->image)
            bitmap_ = XiMake<XiBitmapImp>(image);
        xi_bitmap_release(image);
        itf_ = XiMake<XiInterfaceImp>(1);
        tree_ = XiMake<XiHierControlImp>(5, XiRect{});
        // The rectangle takes bottom before right, hence height before width.
        tree_->SetPixelRect(XiRect{0, 0, kHeight, kWidth});
        itf_->AddChild(tree_);
        itf_->Create(XiHandle<XiControlImp>());
        // Deferred events and queued messages of the set-up are worked off here, so they don't
        // fall into the first timed phase.
        XiFlushDeferredEvents();
        plat::PumpUntilIdle();
        if (itf_->GetCObject())
            window_ = XiMake<XiWindowImp>(XiItfDataOf(itf_->GetCObject())->window);
        itf_->SetWindow(window_.Get());
        native_ = itf_->GetWindowHandle();
        // Drawing stays open for the life of this object and is closed in the destructor, so
        // opening it isn't part of the timed paints.
        if (native_)
            XinWindowDrawOpen(native_);
    }
    ~TreeSide() {
        if (native_)
            XinWindowDrawClose(native_);
        // window_ is declared after itf_ and so is destroyed first; the interface is detached from
        // it before that happens.
        itf_->SetWindow(nullptr);
    }

    std::vector<bench::Round> Round() {
        // Removing the former round's nodes happens outside the timers, as does clearing the model
        // on the Qt side.
        tree_->GetRoot()->RemoveAllChildren();
        tree_->ScrollVertical(5, 0);
        // Tested once and copied into all six rounds at the end; the phases run either way.
        const bool ok = native_ != nullptr && bitmap_.IsSet();
        const XiHierNodeHandle& root = tree_->GetRoot();
        const XiHierControlHandle self(tree_.Get());
        bench::Round build = bench::TimeRound([&] {
            for (int32_t t = 0; t < kTops; ++t) {
                // The top node gets its children and is collapsed before it joins the root. The Qt
                // side likewise fills a top item before appending it.
                XiHierNodeHandle top = Node(self, t, -1);
                for (int32_t c = 0; c < kChildren; ++c)
                    (void)top->AddChild(Node(self, t, c));
                top->SetExpanded(false);
                (void)root->AddChild(top);
            }
            tree_->Invalidate(true);
            // OnPaint is called directly, not through the message queue, so the painting falls
            // inside the timer.
            tree_->OnPaint(XiRect{});
            // With the tops collapsed, rows 0 and 1 are Folder 0 and Folder 1. After the expand
            // phase the same call finds Folder 0 and Item 0.0.
            return Answer(1);
        });
        bench::Round expand = bench::TimeRound([&] {
            root->SetExpandedAll(true, XiExpandReach::kBelowOnly);
            tree_->Invalidate(true);
            tree_->OnPaint(XiRect{});
            return Answer(1);
        });
        // An expanded top node takes 101 rows. If a line is one row, 500 lines end on row 500 = 4
        // * 101 + 96, which is Item 4.95.
        bench::Round scroll = bench::TimeRound([&] {
            for (int32_t i = 0; i < kLineScrolls; ++i) {
                tree_->ScrollVertical(1, 0);
                tree_->OnPaint(XiRect{});
            }
            // Row 0 is mixed in twice here, which is harmless because the Qt side does the same.
            return Answer(0);
        });
        tree_->ScrollVertical(5, 0);
        tree_->OnPaint(XiRect{});
        // Down moves from the current node, so the first row is made current before the timer
        // starts.
        tree_->SetCurrentNode(tree_->HitTest(RowMiddle(0)), true);
        bench::Round arrows = bench::TimeRound([&] {
            for (int32_t i = 0; i < kArrowMoves; ++i) {
                XiKeyEvent key;
                key.key = kKeyDown;
                (void)tree_->OnChar(XiHandle<XiControlImp>(), key);
            }
            // From row 0, 1,000 moves reach row 1000 = 9 * 101 + 91, which is Item 9.90. The
            // answer takes the current node, wherever the pane is scrolled.
            return MixNode(bench::kCheckStart, tree_->GetCurrentNode());
        });
        tree_->ScrollVertical(5, 0);
        tree_->OnPaint(XiRect{});
        bench::Round hits = bench::TimeRound([&] {
            uint64_t sum = bench::kCheckStart;
            // 7 and 20 share no factor, so the rows come as 0, 7, 14, 1, 8 and so on, and 10,000
            // tests hit each of the 20 rows 500 times. RowMiddle is part of the timed work on both
            // sides.
            for (int32_t i = 0; i < kHitTests; ++i)
                sum = MixNode(sum, tree_->HitTest(RowMiddle((i * 7) % kHitRows)));
            return sum;
        });
        // The hits phase left the pane at the top; this goes back to the current node, untimed.
        tree_->ScrollNodeIntoView(tree_->GetCurrentNode());
        tree_->OnPaint(XiRect{});
        bench::Round collapse = bench::TimeRound([&] {
            root->SetExpandedAll(false, XiExpandReach::kBelowOnly);
            tree_->Invalidate(true);
            tree_->OnPaint(XiRect{});
            // A placeholder: the real check is taken below, after an untimed return to the top, so
            // it doesn't depend on where collapsing leaves the scroll position.
            return uint64_t{0};
        });
        tree_->ScrollVertical(5, 0);
        collapse.check = Answer(1);
        std::vector<bench::Round> rounds{build, expand, scroll, arrows, hits, collapse};
        for (bench::Round& r : rounds)
            r.ok = ok;
        return rounds;
    }

private:
    XiHierNodeHandle Node(const XiHierControlHandle& self, int32_t top, int32_t child) {
        auto node = XiMake<PlacedNode>(self, top, child);
        auto box = XiMake<XiNodeExpandBoxElementImp>(XiHierNodeHandle(node.Get()));
        // Children get a box too, but hidden, so all nodes carry the same three elements.
        box->SetShown(child < 0);
        node->AddElement(box);
        node->AddElement(XiMake<XiNodeBitmapElementImp>(bitmap_));
        node->AddElement(XiMake<XiNodeTextElementImp>(
            XiHierNodeHandle(node.Get()), XiString(NodeText(top, child).c_str()), tree_->GetFont()));
        return XiHierNodeHandle(node.Get());
    }
    // The window position of the middle of the pane's row at index.
    int32_t RowMiddle(int32_t index) const {
        // The height of the top node stands for all rows, so rows must be equally high. With no
        // top node the height is 0 and the result is the top of the visible area. With height 18
        // and area top 0, row 3 gives 54 + 9 = 63.
        const XiHierNodeHandle& top = tree_->Panes().GetTopNode();
        const int32_t h = top.IsSet() ? top->GetRect().bottom - top->GetRect().top : 0;
        return tree_->GetVisibleArea().top + h * index + h / 2;
    }
    // The nodes at the top row and at the given row.
    uint64_t Answer(int32_t row) const {
        return MixNode(MixNode(bench::kCheckStart, tree_->HitTest(RowMiddle(0))),
                       tree_->HitTest(RowMiddle(row)));
    }

    XiHandle<XiBitmapImp> bitmap_;
    XiHandle<XiInterfaceImp> itf_;
    XiHandle<XiHierControlImp> tree_;
    XiHandle<XiWindowImp> window_;
    XinWindow* native_ = nullptr;
};

class QtSide {
public:
    QtSide() : icon_(16, 16) {
        // The same grey as the 0x60 bytes of the other side's bitmap.
        icon_.fill(QColor(0x60, 0x60, 0x60));
        view_.setFont(SameFont());
        view_.setIconSize(QSize(16, 16));
        view_.setHeaderHidden(true);
        // By item, a single step is one row and a row begins exactly at the top of the viewport.
        // RowMiddle and the answer after the line scrolls depend on both.
        view_.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        view_.resize(kWidth, kHeight);
        view_.show();
        QApplication::processEvents();
    }

    std::vector<bench::Round> Round() {
        // The view lets go of the model first, so it doesn't have to follow the removal of the
        // items.
        view_.setModel(nullptr);
        model_.clear();
        bench::Round build = bench::TimeRound([&] {
            QStandardItem* root = model_.invisibleRootItem();
            for (int32_t t = 0; t < kTops; ++t) {
                auto* top = Item(t, -1);
                QList<QStandardItem*> children;
                children.reserve(kChildren);
                for (int32_t c = 0; c < kChildren; ++c)
                    children.append(Item(t, c));
                top->appendRows(children);
                root->appendRow(top);
            }
            // Attached after the items are in, so the view takes them in one go instead of
            // following the insertions.
            view_.setModel(&model_);
            // repaint() paints at once, inside the timer; update() would leave it to the event
            // loop.
            view_.viewport()->repaint();
            return Answer(1);
        });
        bench::Round expand = bench::TimeRound([&] {
            view_.expandAll();
            view_.viewport()->repaint();
            return Answer(1);
        });
        QScrollBar* bar = view_.verticalScrollBar();
        bench::Round scroll = bench::TimeRound([&] {
            for (int32_t i = 0; i < kLineScrolls; ++i) {
                bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                view_.viewport()->repaint();
            }
            return Answer(0);
        });
        bar->setValue(0);
        view_.viewport()->repaint();
        // The tree has one column, so x merely has to lie inside it; y picks the row.
        view_.setCurrentIndex(view_.indexAt(QPoint(40, RowMiddle(0))));
        QApplication::processEvents();
        bench::Round arrows = bench::TimeRound([&] {
            for (int32_t i = 0; i < kArrowMoves; ++i) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QApplication::sendEvent(&view_, &press);
                // Runs the repaint this key asked for before the next is sent; otherwise the
                // repaints of many moves would merge into one.
                QApplication::processEvents();
            }
            return MixIndex(bench::kCheckStart, view_.currentIndex());
        });
        bar->setValue(0);
        view_.viewport()->repaint();
        bench::Round hits = bench::TimeRound([&] {
            uint64_t sum = bench::kCheckStart;
            for (int32_t i = 0; i < kHitTests; ++i)
                sum = MixIndex(sum, view_.indexAt(QPoint(40, RowMiddle((i * 7) % kHitRows))));
            return sum;
        });
        view_.scrollTo(view_.currentIndex());
        view_.viewport()->repaint();
        bench::Round collapse = bench::TimeRound([&] {
            view_.collapseAll();
            view_.viewport()->repaint();
            return uint64_t{0};
        });
        bar->setValue(0);
        collapse.check = Answer(1);
        return {build, expand, scroll, arrows, hits, collapse};
    }

private:
    QStandardItem* Item(int32_t top, int32_t child) {
        // Raw until appended: the parent item then owns it, and clearing or destroying the model
        // frees it.
        auto* item = new QStandardItem(QIcon(icon_), QString::fromLatin1(NodeText(top, child).c_str()));
        item->setEditable(false);
        return item;
    }
    int32_t RowMiddle(int32_t index) const {
        // Takes the row at y = 1 as the measure for all rows. An empty view gives height 0, and so
        // the position 0.
        const int32_t h = view_.visualRect(view_.indexAt(QPoint(40, 1))).height();
        return h * index + h / 2;
    }
    static uint64_t MixIndex(uint64_t sum, const QModelIndex& index) {
        if (!index.isValid())
            return MixPlace(sum, -1, -2);
        // Row numbers serve as places because items are appended in counting order; a top item has
        // no valid parent and gets child -1.
        if (index.parent().isValid())
            return MixPlace(sum, index.parent().row(), index.row());
        return MixPlace(sum, index.row(), -1);
    }
    uint64_t Answer(int32_t row) const {
        return MixIndex(MixIndex(bench::kCheckStart, view_.indexAt(QPoint(40, RowMiddle(0)))),
                        view_.indexAt(QPoint(40, RowMiddle(row))));
    }

    QPixmap icon_;
    // Declared before view_, so the view is destroyed first, while its model still exists.
    QStandardItemModel model_;
    QTreeView view_;
};

void BM_TreeAgainstQTreeView(benchmark::State& state) {
    plat::EnableTestMode();
    // Static, so a repeated run of this function uses the same application object.
    static BenchApp app;
    ProbeFrameStart("tree-bench");
    plat::PumpUntilIdle();
    // Both sides create windows, and QtSide a QPixmap, which needs a running Qt application; the
    // set-up above must come first.
    TreeSide tree;
    QtSide qt;
    const std::vector<bench::Paired> paired =
        bench::RunPairedPhases([&] { return tree.Round(); }, [&] { return qt.Round(); });
    bench::Report(state, "QTreeView",
                  {{"tree: build 100,000 nodes, first paint", "-"},
                   {"tree: expand all, paint", "1.0"},
                   {"tree: " + std::to_string(kLineScrolls) + " line scrolls, painted", "1.0"},
                   {"tree: " + std::to_string(kArrowMoves) + " down-arrow moves", "-"},
                   {"tree: " + std::to_string(kHitTests) + " hit tests", "-"},
                   {"tree: collapse all, paint", "-"}},
                  paired);
}
BENCHMARK(BM_TreeAgainstQTreeView)->Apply(bench::Once);

} // namespace

BENCHMARK_MAIN();
