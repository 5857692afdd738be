/*
 * Feeds the preview tree on demand and paints its rows. When the view wants more, fetchMore runs a
 * slice of the report into the consumer, which appends items to this same model. The delegate then
 * takes the output line back out of each item to size and draw it, so the kinds handled in paint
 * and sizeHint have to be kept in step.
 */
#include "report/designer/preview_model.h"

#include <QPainter>
#include <QTextDocument>

#include "report/designer/designer_types.h"
#include "report/doc/output_line.h"

namespace {

// The gap between two columns of a row, in pixels.
constexpr int kColumnGap = 3;
// The height of the rows that only mark a place in the run.
constexpr int kMarkerRowHeight = 2;

// The output line a row holds; false for any other data.
bool OutputLineOf(const QModelIndex& index, XiHandle<XiRwOutputLineImp>& out) {
    // The type must match exactly; no conversion is tried, so a row holding plain text falls back
    // to the styled delegate.
    const QVariant data = index.data(Qt::DisplayRole);
    if (data.metaType() != QMetaType::fromType<XiRwOutputLine>())
        return false;
    out = data.value<XiRwOutputLine>();
    // A row may hold an empty handle; reporting false for it lets the callers dereference the line
    // without a test of their own.
    return out.IsSet();
}

bool IsHtml(const QString& text) {
    // The match is case-sensitive and may lie anywhere in the text; one that says "<!doctype html"
    // is drawn as plain text.
    return text.contains("<!DOCTYPE html", Qt::CaseSensitive);
}

void PaintColumns(QPainter& painter, QRect rect, const XiRwOutputLineImp& line) {
    for (int32_t i = 0; i < line.GetColumnCount(); ++i) {
        const XiRwOutputColumnImp& column = *line.ColumnAt(i);
        painter.setFont(column.GetFont());
        painter.setPen(column.GetColor().isValid() ? column.GetColor() : line.GetTextColor());
        rect.setWidth(column.GetWidth());
        const QString text = XiRwToQt(column.Text());
        if (IsHtml(text)) {
            // The translation for the rich text has to be undone, or the later columns would be
            // shifted by it.
            painter.save();
            QTextDocument document;
            document.setHtml(text);
            document.setTextWidth(column.GetWidth());
            painter.translate(rect.topLeft());
            document.drawContents(&painter);
            painter.restore();
        } else {
            switch (column.GetAlignment()) {
            case kRwAlignRight:
                painter.drawText(rect, Qt::AlignRight | Qt::AlignTop, text);
                break;
            case kRwAlignCentre:
                painter.drawText(rect, Qt::AlignCenter, text);
                break;
            case kRwAlignWrapped:
                painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
                break;
            default:
                painter.drawText(QRectF(rect), text, QTextOption());
                break;
            }
        }
        // QRect::right() is the last pixel inside the rectangle: a column at 0 of width 100 ends
        // at 99 and the next starts at 102. setLeft leaves the right edge where it was, which is
        // why the width is set afresh for each column.
        rect.setLeft(rect.right() + kColumnGap);
    }
}

} // namespace

preview_model::preview_model(const XiHandle<XiRwReportImp>& report,
                             const XiHandle<XiRwReportConsumerImp>& consumer, QObject* parent)
    : QStandardItemModel(parent), report_(report), consumer_(consumer) {
    XiRwRegisterDesignerTypes();
    setHorizontalHeaderLabels({report.IsSet() ? XiRwToQt(ReportPathText(*report)) : QString()});
}

preview_model::~preview_model() {
    // The consumer resets the report it ran, so it goes first.
    consumer_.Reset();
    report_.Reset();
}

bool preview_model::canFetchMore(const QModelIndex&) const {
    // The parent is ignored, as the run only goes forward as a whole. ranToEnd_ is needed beside
    // IsFinished because AttachToView resets a finished report; going by the report alone, the run
    // could start over and append its rows twice.
    return report_.IsSet() && consumer_.IsSet() && !ranToEnd_ && !report_->IsFinished();
}

void preview_model::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    report_->FetchMore(consumer_);
    // Noted right after the slice, before anyone can reset the report.
    if (report_->IsFinished())
        ranToEnd_ = true;
}

RWPreviewDelegate::RWPreviewDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void RWPreviewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    XiHandle<XiRwOutputLineImp> line;
    if (!OutputLineOf(index, line)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect rect = option.rect;
    // The view uses one painter for many rows, so the pen and font changed below are put back at
    // the end.
    const QPen pen = painter->pen();
    const QFont font = painter->font();
    switch (line->GetKind()) {
    case kRwOutPageBreak:
        painter->setPen(Qt::blue);
        painter->drawText(rect, Qt::AlignCenter, "--- Page Break --");
        break;
    case kRwOutPageHeader:
    case kRwOutPageFooter:
    case kRwOutDetail:
        painter->fillRect(rect, index.data(Qt::BackgroundRole).value<QBrush>());
        PaintColumns(*painter, rect, *line);
        break;
    default:
        break;
    }
    painter->setFont(font);
    painter->setPen(pen);
}

QSize RWPreviewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The styled delegate's hint supplies the width; only the height is replaced below. Page
    // breaks and the end of the report keep its height too, which leaves room for the page break's
    // text.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    XiHandle<XiRwOutputLineImp> line;
    if (!OutputLineOf(index, line))
        return size;
    switch (line->GetKind()) {
    case kRwOutPageHeader:
    case kRwOutPageFooter:
    case kRwOutDetail:
        size.setHeight(line->Height(nullptr));
        break;
    case kRwOutClearHeaders:
    case kRwOutEndOfPass:
        size.setHeight(kMarkerRowHeight);
        break;
    default:
        break;
    }
    return size;
}
