#include "report/doc/output_line.h"

#include <algorithm>
#include <cassert>
#include <optional>

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QRectF>
#include <QTextDocument>
#include <QTextOption>

#include "platform/os/text_1252.h"
#include "report/expr/report_utilities.h"
#include "xi/classes/draw_context.h"
#include "xin/drawing.h"
#include "xin/geometry.h"

namespace {

// Qt's pixels for a length in hundredths of an inch (96 per inch).
int32_t PixelsOf(uint16_t width) {
    return static_cast<int32_t>(width * 0.96);
}

QString ToQt(const XiString& text) {
    return QString::fromStdString(plat::Utf8From1252(text.c_str()));
}

// A column text of this marker is an HTML document (the marker's case counts).
bool IsHtml(const QString& text) {
    return text.contains(QStringLiteral("<!DOCTYPE html"), Qt::CaseSensitive);
}

} // namespace

// ---- XiRwOutputColumnImp ----

XiRwOutputColumnImp::XiRwOutputColumnImp(uint16_t width, const XiHandle<XiRwTokenListImp>& content,
                                         uint32_t alignment, const QFont& font, const QColor& color)
    : width_(width), content_(content), alignment_(alignment), font_(font), color_(color) {}

XiString XiRwOutputColumnImp::Text() const {
    return content_.IsSet() ? content_->Text() : XiString();
}

int32_t XiRwOutputColumnImp::WrappedLineCount(const XiFontHandle& font, int32_t scale) const {
    const int32_t available = XiRwScale(width_, scale);
    XiString rest = Text();
    int32_t count = 0;
    do {
        (void)XiRwNextLineByWidth(rest, available, font);
        ++count;
    } while (!rest.IsEmpty());
    return count;
}

// ---- XiRwOutputLineImp ----

XiRwOutputLineImp::XiRwOutputLineImp(uint32_t kind, uint16_t level, const QFont& font, const QBrush& brush)
    : kind_(kind), level_(level), font_(font), brush_(brush), textColor_(Qt::black) {}

void XiRwOutputLineImp::Restart(uint32_t kind, uint16_t level, const QFont& font, const QBrush& brush) {
    assert(GetRefCount() == 1 && "a line that someone holds is not remade");
    kind_ = kind;
    level_ = level;
    placed_ = false;
    leading_ = ascent_ = descent_ = 0;
    spoolIndex_ = 0;
    xiFont_.Reset(); // made again from the font when it is asked for
    font_ = font;
    brush_ = brush;
    static const QColor black(Qt::black); // made once: a line is restarted for every row
    textColor_ = black;
    previewName_.clear();
    previewFooter_ = false;
    printed_ = false;
}

const XiFontHandle& XiRwOutputLineImp::GetXiFont() const {
    // Made on first use: most lines never reach the XI drawing path, and a
    // shared font that no line holds would be made and freed for every line.
    if (xiFont_.IsEmpty())
        XiFontGet(xiFont_, 0, font_.pointSize() > 0 ? font_.pointSize() : 0, font_.bold(), font_.italic(),
                  font_.underline());
    return xiFont_;
}

void XiRwOutputLineImp::SetMetrics(uint16_t leading, uint16_t ascent, uint16_t descent) noexcept {
    leading_ = leading;
    ascent_ = ascent;
    descent_ = descent;
}

bool XiRwOutputLineImp::AllColumnsEmpty() const {
    for (int32_t i = 0; i < columns_.GetCount(); ++i)
        if (!ColumnAt(i)->IsEmpty())
            return false;
    return true;
}

int32_t XiRwOutputLineImp::XiHeight(int32_t) const {
    const QFontMetrics metrics(font_);
    int32_t lines = 1;
    for (int32_t i = 0; i < columns_.GetCount(); ++i) {
        const XiRwOutputColumnImp& column = *ColumnAt(i);
        if (column.GetAlignment() != kRwAlignWrapped || column.GetWidth() == 0)
            continue;
        const int32_t width = metrics.horizontalAdvance(ToQt(column.Text()));
        lines = std::max(lines, width / column.GetWidth());
    }
    // A consumer that measured the line on its own device (a printer page)
    // has set the metrics: a text row is that tall there, not as tall as on
    // the screen, or the rows of a 300 dpi page would be drawn over each
    // other.
    const int32_t row = leading_ + ascent_ + descent_;
    return lines * (row > 0 ? row : metrics.height());
}

int32_t XiRwOutputLineImp::Height(QPaintDevice* device) const {
    // A text document is laid out only for HTML and word-wrapped columns;
    // the other columns are one line of their font. Lines are measured many
    // times while pages are laid out, so the document is made only when a
    // column needs one.
    std::optional<QTextDocument> document;
    const auto laidOut = [&](const XiRwOutputColumnImp& column) -> QTextDocument& {
        if (!document) {
            document.emplace();
            if (device)
                document->documentLayout()->setPaintDevice(device);
        }
        document->setDefaultFont(column.GetFont());
        document->setTextWidth(PixelsOf(column.GetWidth()));
        return *document;
    };
    int32_t height = 0;
    for (int32_t i = 0; i < columns_.GetCount(); ++i) {
        const XiRwOutputColumnImp& column = *ColumnAt(i);
        const QString text = ToQt(column.Text());
        if (IsHtml(text)) {
            QTextDocument& laid = laidOut(column);
            laid.setHtml(text);
            height = std::max(height, static_cast<int32_t>(laid.size().height()));
        } else if (column.GetAlignment() != kRwAlignWrapped) {
            height = std::max(height, QFontMetrics(column.GetFont(), device).lineSpacing());
        } else {
            QTextDocument& laid = laidOut(column);
            laid.setPlainText(text);
            height = std::max(height, static_cast<int32_t>(laid.size().height()));
        }
    }
    return height;
}

void XiRwOutputLineImp::Paint(QPainter& painter, QRectF& rect) const {
    const QPen savedPen = painter.pen();
    const QFont savedFont = painter.font();
    painter.fillRect(rect, brush_);
    QRectF work(rect.left(), rect.top(), rect.width(), Height(painter.device()));
    for (int32_t i = 0; i < columns_.GetCount(); ++i) {
        const XiRwOutputColumnImp& column = *ColumnAt(i);
        const QColor color = column.GetColor();
        painter.setFont(column.GetFont());
        painter.setPen(color.isValid() ? color : textColor_);
        work.setWidth(PixelsOf(column.GetWidth()));
        const QString text = ToQt(column.Text());
        if (IsHtml(text)) {
            painter.save();
            QTextDocument document;
            document.setDefaultFont(column.GetFont());
            document.setTextWidth(work.width());
            document.setHtml(text);
            painter.translate(work.topLeft());
            document.drawContents(&painter);
            painter.restore();
        } else {
            switch (column.GetAlignment()) {
            case kRwAlignRight:
                painter.drawText(work, Qt::AlignRight, text);
                break;
            case kRwAlignCentre:
                painter.drawText(work, Qt::AlignHCenter | Qt::AlignVCenter, text);
                break;
            case kRwAlignWrapped:
                painter.drawText(work, Qt::TextWordWrap, text);
                break;
            default:
                painter.drawText(work, text, QTextOption());
                break;
            }
        }
        const double width = work.width();
        work.moveLeft(work.left() + width + 3.0); // columns are 3 pixels apart
    }
    rect.setTop(work.top() + work.height());
    painter.setFont(savedFont);
    painter.setPen(savedPen);
}

void XiRwOutputLineImp::DrawXi(XiDrawContext& target, int32_t scale, int32_t left, int32_t top,
                               uint32_t bandColor) const {
    if (kind_ > kRwOutDetail)
        return;
    XiRect client{};
    XinWindowClientRectGet(target.GetXinWindow(), &client);
    client.Set(client.top + target.GetOriginY(), client.left + target.GetOriginX(),
               client.bottom + target.GetOriginY(), client.right + target.GetOriginX());
    if (bandColor != kRwNoBand) {
        XiDrawPen pen;
        pen.Set(XiColor(bandColor), kXiPenHollow, 1);
        XiDrawBrush brush;
        brush.Set(XiColor(bandColor), kXiBrushSolid);
        target.SetPen(pen);
        target.SetBrush(brush);
        const int32_t bottom = top + XiHeight(scale);
        target.DrawPolygon(
            {{top, client.left}, {top, client.right}, {bottom, client.right}, {bottom, client.left}});
    }
    const XiFontHandle& xiFont = GetXiFont();
    target.SetFont(xiFont);
    // Each column cuts its text at its own edges: its clip stands in for the
    // context's, which comes back at the end, so that what is drawn next
    // (the next line's band) is not cut. Setting a clip is dear on a page
    // (a PDF page holds every clip change): where the context's clip is no
    // less than its client area (what it reads as when nothing is clipped),
    // a text whose ink stays inside its column is drawn without one, which
    // shows the same.
    const XiRect contextClip = target.GetClipRect();
    const bool unclippedInside =
        contextClip.IsNull() || (contextClip.top <= client.top && contextClip.left <= client.left &&
                                 contextClip.bottom >= client.bottom && contextClip.right >= client.right);
    bool columnClipSet = false;
    const auto restoreClip = [&] {
        if (columnClipSet)
            target.SetClipRect(contextClip);
        columnClipSet = false;
    };
    const auto setClip = [&](const XiRect& clip) {
        target.SetClipRect(clip);
        columnClipSet = true;
    };
    const int32_t baseline = top + leading_ + ascent_;
    const int32_t lineStep = leading_ + ascent_ + descent_;
    int32_t before = 0; // the widths of the columns drawn so far
    for (int32_t i = 0; i < columns_.GetCount(); ++i) {
        const XiRwOutputColumnImp& column = *ColumnAt(i);
        const int32_t x0 = left + XiRwScale(before, scale);
        const int32_t x1 = left + XiRwScale(before + column.GetWidth(), scale);
        before += column.GetWidth();
        const bool wrapped = column.GetAlignment() == kRwAlignWrapped;
        XiRect clip{};
        clip.Set(top, x0, wrapped ? client.bottom : baseline + descent_, x1 - 1);
        XiString text = column.Text();
        if (wrapped) {
            setClip(clip);
            int32_t y = baseline;
            while (!text.IsEmpty()) {
                const XiString piece = XiRwNextLineByWidth(text, x1 - x0, xiFont_);
                if (!piece.IsEmpty())
                    target.DrawText(xiFont_, XiPoint{y, x0}, piece.c_str(), piece.GetLength());
                y += lineStep;
            }
            continue;
        }
        int32_t length = 0;
        const char* s = text.c_str();
        while (s[length] && s[length] != '\r' && s[length] != '\n' && s[length] != '\f')
            ++length;
        if (length == 0)
            continue;
        const int32_t alignment = column.GetAlignment();
        // Only a text placed by its width is measured: measuring shapes it.
        const bool byWidth = alignment == kRwAlignRight || alignment == kRwAlignCentre;
        const int32_t width = byWidth && xiFont_.IsSet() ? xiFont_->TextWidth(s, length) : 0;
        int32_t x = x0;
        if (alignment == kRwAlignRight)
            x = (x1 - 1) - width;
        else if (alignment == kRwAlignCentre)
            x = (x0 + x1 - 1 - width) / 2;
        if (unclippedInside && InkInside(target, x, baseline, s, length, clip))
            restoreClip();
        else
            setClip(clip);
        target.DrawText(xiFont_, XiPoint{baseline, x}, s, length);
    }
    restoreClip();
}

bool XiRwOutputLineImp::InkInside(XiDrawContext& target, int32_t x, int32_t baseline, const char* text,
                                  int32_t length, const XiRect& clip) const {
    XiRect ink{};
    if (!xiFont_.IsSet() ||
        !XinWindowTextInkGet(target.GetXinWindow(), xiFont_->GetXinFont(), text, length, &ink))
        return false;
    if (ink.left == ink.right)
        return true; // nothing inked
    return x + ink.left >= clip.left && x + ink.right <= clip.right && baseline + ink.top >= clip.top &&
           baseline + ink.bottom <= clip.bottom;
}
