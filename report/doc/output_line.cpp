#include "report/doc/output_line.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QTextDocument>
#include <QTextOption>

#include "platform/gdi/kept_glyphs.h"
#include "platform/os/text_1252.h"
#include "report/expr/report_utilities.h"
#include "xi/classes/draw_context.h"
#include "xin/drawing.h"
#include "xin/geometry.h"

namespace {

// An opaque white fill: on white paper it changes no pixel.
bool IsPlainWhite(const QBrush& brush) {
    return brush.style() == Qt::SolidPattern && brush.color().rgba() == qRgba(255, 255, 255, 255);
}

// Sets the pen that QPainter::setPen(color) would make, reusing pen when
// it already is that pen.
void SetTextPen(QPainter& painter, QPen& pen, const QColor& color) {
    const QColor wanted = color.isValid() ? color : QColor(Qt::black);
    if (pen.color() != wanted)
        pen = QPen(wanted);
    painter.setPen(pen);
}

// Qt's pixels for a length in hundredths of an inch (96 per inch).
int32_t PixelsOf(uint16_t width) {
    return static_cast<int32_t>(width * 0.96);
}

QString ToQt(const XiString& text) {
    return QString::fromStdString(plat::Utf8From1252(text.c_str()));
}

// A column text of this marker is an HTML document (the marker's case
// counts; its characters are the same in 1252 and in Unicode).
bool IsHtml(const XiString& text) {
    // Most texts hold no '<' at all: looked for first, it rules them out at once.
    return std::memchr(text.c_str(), '<', static_cast<size_t>(text.GetLength())) != nullptr &&
           text.FindText("<!DOCTYPE html") != nullptr;
}

// What drawing a column as one line at a point needs to know of the
// painter's font: the advance of each printable ASCII character (0 for one
// the font lacks), the ascent and descent, and what kerning may add per
// character at most.
struct AsciiMetrics {
    static constexpr int kFirst = 0x20, kLast = 0x7E;
    QFont font;      // the painter's font, resolved for its device
    int32_t dpi = 0; // its device's vertical resolution
    qreal advance[kLast - kFirst + 1] = {};
    qreal ascent = 0, descent = 0, slack = 0;
    bool plain = false; // no decoration, spacing or case change of its own
};

// The metrics of the painter's font, made once for each of the few fonts
// a report uses (the oldest of more than eight dropped). The store itself
// is never freed, so that no font is released after the toolkit in an
// exit-time destructor.
std::shared_ptr<const AsciiMetrics> MetricsOf(const QPainter& painter) {
    static std::mutex guard;
    static auto* const known = new std::vector<std::shared_ptr<const AsciiMetrics>>();
    const QFont& font = painter.font();
    const int32_t dpi = painter.device()->logicalDpiY();
    const std::lock_guard<std::mutex> lock(guard);
    for (const auto& m : *known)
        if (m->dpi == dpi && (m->font.isCopyOf(font) || m->font == font))
            return m;
    if (known->size() >= 8)
        known->erase(known->begin());
    auto m = std::make_shared<AsciiMetrics>();
    m->font = font;
    m->dpi = dpi;
    const QFontMetricsF metrics(font);
    m->ascent = metrics.ascent();
    m->descent = metrics.descent();
    // A fifth of the height a character may grow by a kerning pair: far
    // more than the fonts of text set between two letters.
    m->slack = metrics.height() / 5;
    m->plain = !font.underline() && !font.overline() && !font.strikeOut() && font.letterSpacing() == 0 &&
               font.wordSpacing() == 0 && font.capitalization() == QFont::MixedCase;
    for (int c = AsciiMetrics::kFirst; c <= AsciiMetrics::kLast; ++c)
        if (metrics.inFont(QChar(c)))
            m->advance[c - AsciiMetrics::kFirst] = metrics.horizontalAdvance(QChar(c));
    known->push_back(m);
    return m;
}

// Whether a left-aligned text certainly fits the box on one line, so that
// drawing it at its baseline puts every glyph where the laid-out text in
// the box would: printable ASCII that the font holds (no tab, line break,
// fallback font, bidirectional text or HTML), no trailing space, at most as wide
// as the box even with every character widened by the kerning slack, the
// font's height inside the box, the box on Qt's fixed-point grid.
bool DrawsAsOneLine(const AsciiMetrics& m, const XiString& text, const QRectF& box) {
    const int32_t length = text.GetLength();
    if (!m.plain || length == 0 || text.c_str()[length - 1] == ' ' || m.ascent + m.descent > box.height() ||
        !plat::gdi::OnSixtyFourths(box.left()) || !plat::gdi::OnSixtyFourths(box.top()))
        return false;
    qreal width = 0;
    for (int32_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text.c_str()[i]);
        // '<' may open an HTML document, which is not drawn as its text.
        if (c < AsciiMetrics::kFirst || c > AsciiMetrics::kLast || c == '<' ||
            m.advance[c - AsciiMetrics::kFirst] <= 0)
            return false;
        width += m.advance[c - AsciiMetrics::kFirst] + m.slack;
    }
    return width <= box.width();
}

// The ASCII text as a string that the painter draws and lets go: one per
// thread, refilled for every text, so that drawing a column makes no
// string of its own.
const QString& AsciiText(const XiString& text) {
    thread_local QString drawn;
    const int32_t length = text.GetLength();
    drawn.resize(length);
    QChar* out = drawn.data();
    for (int32_t i = 0; i < length; ++i)
        out[i] = QLatin1Char(text.c_str()[i]);
    return drawn;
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
    heightUnchecked_ = true;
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
    // A line is measured several times while a page is laid out and again
    // when it is painted; a line of one-line columns is as tall as its
    // fonts' line spacing at the device's vertical resolution, which is all
    // that the kept height depends on.
    const int32_t dpi = device ? device->logicalDpiY() : 0;
    if (device && heightDpi_ == dpi) {
        if (!heightUnchecked_)
            return height_;
        // Refilled for another row: the height holds while every column
        // has the font and alignment measured and stays one line.
        bool holds = true;
        for (int32_t i = 0; holds && i < columns_.GetCount(); ++i) {
            const XiRwOutputColumnImp& column = *ColumnAt(i);
            const XiString* peeked = column.PeekText();
            holds = column.lookMeasured_ && !IsHtml(peeked ? *peeked : column.Text());
        }
        if (holds) {
            heightUnchecked_ = false;
            return height_;
        }
    }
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
    // Columns of one font have one line spacing: measured once.
    const QFont* spaced = nullptr;
    for (int32_t i = 0; i < columns_.GetCount(); ++i) {
        const XiRwOutputColumnImp& column = *ColumnAt(i);
        const XiString* peeked = column.PeekText();
        const XiString made = peeked ? XiString() : column.Text();
        const XiString& text = peeked ? *peeked : made;
        if (IsHtml(text)) {
            QTextDocument& laid = laidOut(column);
            laid.setHtml(ToQt(text));
            height = std::max(height, static_cast<int32_t>(laid.size().height()));
        } else if (column.GetAlignment() != kRwAlignWrapped) {
            if (!spaced || !(*spaced == column.GetFont())) {
                spaced = &column.GetFont();
                height = std::max(height, QFontMetrics(*spaced, device).lineSpacing());
            }
        } else {
            QTextDocument& laid = laidOut(column);
            laid.setPlainText(ToQt(text));
            height = std::max(height, static_cast<int32_t>(laid.size().height()));
        }
    }
    // A laid-out document depends on more of the device than its
    // resolution: only one-line columns keep their height.
    if (device && !document) {
        heightDpi_ = dpi;
        height_ = height;
        heightUnchecked_ = false;
        for (int32_t i = 0; i < columns_.GetCount(); ++i)
            ColumnAt(i)->lookMeasured_ = true;
    } else if (device) {
        heightDpi_ = -1;
    }
    return height;
}

void XiRwOutputLineImp::Paint(QPainter& painter, QRectF& rect, XiRwPageBackground* page,
                              plat::gdi::KeptGlyphs* kept) const {
    const QPen savedPen = painter.pen();
    const QFont savedFont = painter.font();
    if (!page || !page->white || !IsPlainWhite(brush_)) {
        painter.fillRect(rect, brush_);
        // A brush that fills nothing leaves the page as it was.
        if (page && brush_.style() != Qt::NoBrush && !IsPlainWhite(brush_))
            page->white = false;
    }
    QRectF work(rect.left(), rect.top(), rect.width(), Height(painter.device()));
    // Setting a font makes the painter resolve it against its device and
    // look its font engine up again for the next text, so columns of one
    // font set it once, and a painter that already has it keeps it.
    const QFont* font = nullptr;
    bool fontSet = false;
    std::shared_ptr<const AsciiMetrics> metrics;
    plat::gdi::KeptGlyphs::Texts* keptTexts = nullptr; // those of the painter's font
    // ASCII text has no right-to-left letter: it runs left to right unless
    // the painter turns it.
    const bool leftToRight = painter.layoutDirection() != Qt::RightToLeft;
    // A pen made from a colour costs an allocation: columns of one colour
    // share one. The default pen is the one a colour makes of black.
    QPen pen;
    for (int32_t i = 0; i < columns_.GetCount(); ++i) {
        const XiRwOutputColumnImp& column = *ColumnAt(i);
        const QColor color = column.GetColor();
        if (!font || !(*font == column.GetFont())) {
            font = &column.GetFont();
            if (fontSet || !(painter.font() == *font)) {
                painter.setFont(*font);
                fontSet = true;
            }
            metrics = nullptr;
        }
        SetTextPen(painter, pen, color.isValid() ? color : textColor_);
        work.setWidth(PixelsOf(column.GetWidth()));
        const XiString* peeked = column.PeekText();
        const XiString made = peeked ? XiString() : column.Text();
        const XiString& raw = peeked ? *peeked : made;
        const bool leftLine = column.GetAlignment() == kRwAlignLeft && leftToRight;
        if (leftLine && !raw.IsEmpty() && !metrics) {
            metrics = MetricsOf(painter);
            // A font is kept for the resolution it was resolved at.
            keptTexts = kept ? kept->For(painter, static_cast<uint64_t>(painter.device()->logicalDpiY()),
                                         plat::gdi::KeptGlyphs::Key::kWithFont)
                             : nullptr;
        }
        if (leftLine && raw.IsEmpty()) {
            // Laid out in its box, an empty text draws nothing.
        } else if (leftLine && DrawsAsOneLine(*metrics, raw, work)) {
            // A text that certainly fits needs no line breaking and no clip:
            // drawn at its baseline, it is what the laid-out box would draw.
            const QPointF at(work.left(), work.top() + metrics->ascent);
            if (!keptTexts ||
                !kept->Draw(painter, *keptTexts, at,
                            std::string_view(raw.c_str(), static_cast<size_t>(raw.GetLength()))))
                painter.drawText(at, AsciiText(raw));
        } else {
            const QString text = ToQt(raw);
            if (IsHtml(raw)) {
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
        }
        const double width = work.width();
        work.moveLeft(work.left() + width + 3.0); // columns are 3 pixels apart
    }
    rect.setTop(work.top() + work.height());
    if (fontSet)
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
