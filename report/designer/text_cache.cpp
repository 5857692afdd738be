#include "report/designer/text_cache.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRect>
#include <QTextLayout>
#include <QTextOption>

#include <QFontMetricsF>

#include <algorithm>
#include <cassert>
#include <cmath>

// One text as one font, flags and width lay it out: the layout of its one
// line and the sizes drawText places it by. A null layout marks a text that
// takes more than one line: drawText draws it.
struct RwTextCache::Entry {
    QFont font;
    int dpiX, dpiY;
    Qt::LayoutDirection direction;
    int flags;
    QSize wrap;
    std::unique_ptr<QTextLayout> layout;
    qreal naturalWidth = 0; // the widest line without trailing spaces: where the bounds lie
    qreal advance = 0;      // a single line's advance: where it is drawn
    qreal height = 0;       // the lines' ascents, descents and leading, as drawText adds them
};

RwTextCache::RwTextCache() = default;
RwTextCache::~RwTextCache() = default;

namespace {

constexpr int kWrapped = Qt::AlignLeft | Qt::TextWordWrap;
constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;

bool KnownFlags(int flags) {
    return flags == Qt::AlignLeft || flags == Qt::AlignRight || flags == kCentred ||
           flags == Qt::TextWordWrap || flags == kWrapped;
}

// What a wrapping text's layout depends on: the rectangle's width, and its
// height, below which no line is laid out.
QSize WrapOf(const QRect& rect) {
    return QSize(std::max(0, rect.width()), std::max(0, rect.height()));
}

} // namespace

bool RwTextCache::CanKeep(const QPainter* painter, const QString& text) {
    if (text.isEmpty() || painter->pen().style() == Qt::NoPen ||
        painter->layoutDirection() == Qt::RightToLeft)
        return false;
    const QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    // Decorations are drawn after all of a line's text by drawText alone.
    const QFont& font = painter->font();
    if (font.underline() || font.overline() || font.strikeOut())
        return false;
    // Leading and trailing spaces move a line by its direction and flags;
    // line breaks, tabs and mnemonics are turned into something else before
    // the layout; right-to-left scripts and direction marks start at U+0590.
    if (text.front().isSpace() || text.back().isSpace())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == '&' || (u >= 0x7f && u < 0xa0) || u >= 0x0590)
            return false;
    }
    return true;
}

const RwTextCache::Entry* RwTextCache::Find(const QPainter* painter, int flags, const QSize& wrap,
                                            const QString& text) {
    const QFont& font = painter->font();
    const QPaintDevice* device = painter->device();
    const int dpiX = device->logicalDpiX(), dpiY = device->logicalDpiY();
    const Qt::LayoutDirection direction = painter->layoutDirection();
    assert(direction != Qt::RightToLeft);
    std::vector<std::unique_ptr<Entry>>& entries = byText_[text];
    for (const std::unique_ptr<Entry>& entry : entries) {
        if (entry->flags == flags && entry->wrap == wrap && entry->dpiX == dpiX && entry->dpiY == dpiY &&
            entry->direction == direction && entry->font == font)
            return entry->layout ? entry.get() : nullptr;
    }
    if (entries_ >= kMaxEntries) {
        byText_.clear();
        entries_ = layouts_ = 0;
        return Find(painter, flags, wrap, text);
    }

    // Laid out as drawText lays it out: the painter's font and direction, the
    // lines left aligned (drawText aligns them itself), as wide as the
    // rectangle when the text wraps and unbounded otherwise, each on a whole
    // pixel below the last one and its leading, no more of them once they
    // reach the rectangle's bottom.
    auto entry = std::make_unique<Entry>(Entry{font, dpiX, dpiY, direction, flags, wrap, nullptr});
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const qreal leading = QFontMetricsF(font).leading();
    qreal height = -leading, width = 0;
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(wrap.isValid() ? qreal(wrap.width()) : qreal(0x01000000));
        height += leading;
        height = std::ceil(height);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = std::max(width, line.naturalTextWidth());
        if (wrap.isValid() && height >= wrap.height())
            break;
    }
    layout->endLayout();
    // Only a wrapped text is drawn top left line by line; any other keeps
    // its one line.
    if (wrap.isValid() || layout->lineCount() == 1) {
        entry->naturalWidth = width;
        entry->advance = layout->lineAt(0).horizontalAdvance();
        entry->height = height;
        entry->layout = std::move(layout);
        ++layouts_;
    }
    entries.push_back(std::move(entry));
    ++entries_;
    assert(layouts_ <= entries_ && entries_ <= kMaxEntries);
    return entries.back()->layout ? entries.back().get() : nullptr;
}

void RwTextCache::DrawEntry(QPainter* painter, const QRect& rect, int flags, const Entry& entry) {
    const QRectF r(rect);
    qreal xoff = 0, yoff = 0;
    if (flags & Qt::AlignVCenter)
        yoff = (r.height() - entry.height) / 2;
    if (flags & Qt::AlignRight)
        xoff = r.width() - entry.naturalWidth;
    else if (flags & Qt::AlignHCenter)
        xoff = (r.width() - entry.naturalWidth) / 2;
    // A line reaching past its rectangle is cut at it, as drawText cuts it.
    const bool clip = !r.contains(QRectF(r.x() + xoff, r.y() + yoff, entry.naturalWidth, entry.height));
    if (clip) {
        painter->save();
        painter->setClipRect(r, Qt::IntersectClip);
    }
    qreal lineOffset = 0;
    if (flags & Qt::AlignRight)
        lineOffset = r.width() - entry.advance;
    else if (flags & Qt::AlignHCenter)
        lineOffset = (r.width() - entry.advance) / 2;
    const QPointF at(r.x() + lineOffset, r.y() + yoff);
    for (int i = 0; i < entry.layout->lineCount(); ++i)
        entry.layout->lineAt(i).draw(painter, at);
    if (clip)
        painter->restore();
}

void RwTextCache::Draw(QPainter* painter, const QRect& rect, int flags, const QString& text) {
    const Entry* entry = nullptr;
    if (KnownFlags(flags) && CanKeep(painter, text))
        entry = Find(painter, flags, flags & Qt::TextWordWrap ? WrapOf(rect) : QSize(), text);
    if (!entry) {
        painter->drawText(rect, flags, text);
        return;
    }
    DrawEntry(painter, rect, flags, *entry);
}

void RwTextCache::DrawWrapped(QPainter* painter, const QRect& rect, const QString& text) {
    const Entry* entry = CanKeep(painter, text) ? Find(painter, kWrapped, WrapOf(rect), text) : nullptr;
    if (!entry) {
        painter->drawText(QRectF(rect), text, QTextOption());
        return;
    }
    DrawEntry(painter, rect, kWrapped, *entry);
}
