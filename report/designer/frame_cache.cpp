#include "report/designer/frame_cache.h"

#include <algorithm>
#include <cassert>

#include <QBrush>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStyleOption>

#include <cmath>
#include <cstring>
#include <functional>

size_t RwFrameCache::KeyHash::operator()(const Key& key) const noexcept {
    size_t hash = std::hash<int64_t>()(key.palette);
    for (const int64_t part :
         {int64_t{key.width}, int64_t{key.height}, int64_t{key.state}, int64_t{key.fill},
          int64_t{key.direction}, int64_t{key.lineWidth}, int64_t{key.midLineWidth}, int64_t{key.features},
          int64_t{key.shape}, int64_t{key.placeX}, int64_t{key.placeY}, int64_t{key.cutX}, int64_t{key.cutY},
          int64_t{key.cutWidth}, int64_t{key.cutHeight}})
        hash = hash * 1000003u ^ std::hash<int64_t>()(part);
    return hash;
}

bool RwFrameCache::CanCopy(const QPainter* painter, const QBrush& fill) {
    if (fill.style() != Qt::SolidPattern || fill.color().alpha() != 255)
        return false;
    return CanCopy(painter);
}

bool RwFrameCache::CanCopy(const QPainter* painter) {
    // The style strokes with the painter's brush still set: a brush of its
    // own would fill the frame.
    return painter->brush().style() == Qt::NoBrush && CanWrite(painter);
}

bool RwFrameCache::CanWrite(const QPainter* painter) {
    const QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    if (painter->device()->devicePixelRatio() != 1.0)
        return false;
    if (painter->compositionMode() != QPainter::CompositionMode_SourceOver || painter->opacity() != 1.0)
        return false;
    const QTransform& device = painter->deviceTransform();
    return device.type() <= QTransform::TxTranslate && device.dx() == std::floor(device.dx()) &&
           device.dy() == std::floor(device.dy());
}

RwFrameCache::Key RwFrameCache::KeyOf(const QStyleOption& option, uint32_t fill) {
    Key key{option.rect.width(),
            option.rect.height(),
            static_cast<uint32_t>(option.state),
            static_cast<int>(option.direction),
            option.palette.cacheKey(),
            fill,
            0,
            0,
            0,
            0};
    if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(&option)) {
        key.lineWidth = frame->lineWidth;
        key.midLineWidth = frame->midLineWidth;
        key.features = static_cast<int>(frame->features);
        key.shape = static_cast<int>(frame->frameShape);
    }
    return key;
}

void RwFrameCache::Clear() {
    frames_.clear();
    overs_.clear();
    overPixels_ = 0;
}

QImage* RwFrameCache::TargetOf(QPainter* painter, const QRect& rect, QRect& onImage, QRect& visible) {
    QPaintDevice* device = painter->paintEngine()->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    // Formats a copy in Source mode writes unchanged.
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    const QTransform& transform = painter->deviceTransform();
    const QPoint offset(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));
    onImage = rect.translated(offset);
    visible = onImage & image->rect();
    // A widget's painter keeps to the widget's rectangle on its window's
    // image: the part of the frame there is the part drawn.
    const QRegion system = painter->paintEngine()->systemClip();
    if (system.rectCount() == 1)
        visible &= system.boundingRect();
    if (visible.isEmpty())
        return nullptr;
    // Pixels outside the clip keep what they hold: only a frame whose
    // visible part lies wholly inside it gives the same pixels as a copy.
    if (!system.isEmpty() && QRegion(visible).subtracted(system) != QRegion())
        return nullptr;
    if (painter->hasClipping() &&
        QRegion(visible.translated(-offset)).subtracted(painter->clipRegion()) != QRegion())
        return nullptr;
    return image;
}

namespace {

// Styles whose line-edit frame is a rounded outline with a straight inner
// shadow: between its corners every column is stroked alike.
bool StrokesStraightEdges(const QStyle* style) {
    return std::strcmp(style->metaObject()->className(), "QFusionStyle") == 0;
}

// The first column from which every row of the image repeats with the
// period: each pixel there equals the one period to its right.
int PeriodicFrom(const QImage& image, int period) {
    // Rows are compared a block at a time from their right end; only the
    // block holding a row's last difference is searched pixel by pixel.
    constexpr int kBlock = 64;
    const int width = image.width(), height = image.height();
    int from = 0;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int end = width - period; end > from;) {
            const int begin = std::max(from, end - kBlock);
            if (std::memcmp(row + begin, row + begin + period, static_cast<size_t>(end - begin) * 4) != 0) {
                int x = end - 1;
                while (row[x] == row[x + period])
                    --x;
                from = x + 1;
                break;
            }
            end = begin;
        }
    }
    return from;
}

// The image's pixels for writing in place. A painter's image holds its
// pixels alone (Qt detaches it when painting begins and copies it deep while
// painting); should one ever share them, detaching would move them away from
// under its painter, so that image gets null.
uchar* WritablePixels(QImage& image) {
    return image.isDetached() ? image.bits() : nullptr;
}

// The rows of the image's rectangle as an image of its own over the same
// pixels: what is drawn onto it lands on the image.
QImage PixelsIn(uchar* bits, const QImage& image, const QRect& rect) {
    const qsizetype stride = image.bytesPerLine();
    return QImage(bits + rect.y() * stride + rect.x() * 4, rect.width(), rect.height(), stride,
                  image.format());
}

// Copies count four-byte pixels of a row from column from to column to.
// The images may be one and the same; their rows are reached from their
// first pixel, the target's taken (and detached) before the source's.
void CopyPixels(const QImage& source, int from, QImage& target, int to, int count) {
    uchar* out = target.bits() + to * 4;
    const uchar* in = source.constBits() + from * 4;
    const qsizetype outStride = target.bytesPerLine(), inStride = source.bytesPerLine();
    const size_t bytes = static_cast<size_t>(count) * 4;
    const int height = target.height();
    assert(source.height() >= height);
    for (int y = 0; y < height; ++y)
        std::memcpy(out + y * outStride, in + y * inStride, bytes);
}

// The style's frame for a copy of the option, width pixels wide.
template <class Option> void DrawNarrowed(const Option& option, int width, QStyle* style, QPainter* painter) {
    Option narrow(option);
    narrow.rect.setWidth(width);
    style->drawPrimitive(QStyle::PE_FrameLineEdit, &narrow, painter, nullptr);
}

} // namespace

bool RwFrameCache::DrawStretched(const QStyleOption& option, QStyle* style, QImage& target,
                                 const QRect& onImage, const QRect& visible) {
    // Only the right edge may be cut: every row must lie on the image.
    if (visible.left() != onImage.left() || visible.top() != onImage.top() ||
        visible.height() != onImage.height() || !StrokesStraightEdges(style))
        return false;
    assert(target.depth() == 32);
    uchar* bits = WritablePixels(target);
    if (!bits)
        return false;
    // Stretched in place: the frame's pixels are the image's own.
    QImage pixels = PixelsIn(bits, target, visible);
    return StretchFrame(pixels, onImage.width(), option, style);
}

bool RwFrameCache::StretchFrame(QImage& pixels, int width, const QStyleOption& option, QStyle* style) {
    constexpr int corner = kStretchCorner, period = kStretchPeriod;
    const int shown = pixels.width();
    if (width < 2 * corner + 3 * period || !StrokesStraightEdges(style))
        return false;
    // The narrow frame: the wide one's first columns (its left corner and
    // whatever does not repeat, such as a label's end), one period, and a
    // right corner; all of it within the part shown.
    const int left = std::max(corner, PeriodicFrom(pixels, period));
    const int narrowWidth = left + period + corner;
    const int rightCorner = width - corner; // the wide frame's first column of its right corner
    if (rightCorner < left + 2 * period || shown < narrowWidth)
        return false;

    // The narrow frame over what lies under the wide one; under its right
    // corner the columns a whole number of periods back from the wide
    // frame's right corner, which may lie past the image.
    const int rightSource = left + (rightCorner - left) % period;
    QImage narrow(narrowWidth, pixels.height(), pixels.format());
    CopyPixels(pixels, 0, narrow, 0, left + period);
    CopyPixels(pixels, rightSource, narrow, left + period, corner);
    {
        QPainter narrowPainter(&narrow);
        // The style draws at the option's place; only whole pixels move.
        narrowPainter.translate(-option.rect.x(), -option.rect.y());
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(&option))
            DrawNarrowed(*frame, narrowWidth, style, &narrowPainter);
        else if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(&option))
            DrawNarrowed(*combo, narrowWidth, style, &narrowPainter);
        else
            DrawNarrowed(option, narrowWidth, style, &narrowPainter);
    }

    // Back onto the wide frame's columns: the first ones as drawn, the
    // period after them repeated up to the right corner, the right corner
    // as drawn.
    CopyPixels(narrow, 0, pixels, 0, left + period);
    for (int x = left + period; x < std::min(rightCorner, shown);) {
        const int count = std::min({x - left, rightCorner - x, shown - x});
        CopyPixels(pixels, left, pixels, x, count);
        x += count;
    }
    if (rightCorner < shown)
        CopyPixels(narrow, left + period, pixels, rightCorner, shown - rightCorner);
    return true;
}

void RwFrameCache::FillPattern(QPainter* painter, const QRect& rect, const QBrush& pattern) {
    const Qt::BrushStyle style = pattern.style();
    QRect onImage, visible;
    QImage* target = nullptr;
    if (style >= Qt::Dense1Pattern && style <= Qt::DiagCrossPattern && pattern.transform().isIdentity() &&
        CanWrite(painter))
        target = TargetOf(painter, rect, onImage, visible);
    if (!target) {
        painter->fillRect(rect, pattern);
        return;
    }
    // One period of the pattern (8 pixels each way) as the painter fills it
    // at the visible part's top left corner.
    const QTransform& device = painter->deviceTransform();
    const QPoint offset(static_cast<int>(device.dx()), static_cast<int>(device.dy()));
    constexpr int kPeriod = 8;
    QImage tile(kPeriod, kPeriod, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    {
        QPainter tilePainter(&tile);
        tilePainter.translate(offset.x() - visible.x(), offset.y() - visible.y());
        tilePainter.setBrushOrigin(painter->brushOrigin());
        tilePainter.fillRect(QRect(visible.topLeft() - offset, QSize(kPeriod, kPeriod)), pattern);
    }
    // An opaque pattern pixel replaces the image's, a clear one leaves it:
    // any other would blend.
    for (int y = 0; y < kPeriod; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(tile.constScanLine(y));
        for (int x = 0; x < kPeriod; ++x) {
            if (qAlpha(row[x]) != 0 && qAlpha(row[x]) != 255) {
                painter->fillRect(rect, pattern);
                return;
            }
        }
    }
    uchar* bits = WritablePixels(*target);
    if (!bits) {
        painter->fillRect(rect, pattern);
        return;
    }
    // Set in place, row by row: the painter draws straight onto the image.
    const qsizetype stride = target->bytesPerLine();
    const int width = visible.width();
    for (int y = 0; y < visible.height(); ++y) {
        const auto* tileRow = reinterpret_cast<const uint32_t*>(tile.constScanLine(y % kPeriod));
        auto* row = reinterpret_cast<uint32_t*>(bits + (visible.y() + y) * stride) + visible.x();
        for (int k = 0; k < kPeriod; ++k) {
            if (qAlpha(tileRow[k]) == 0)
                continue;
            const uint32_t pixel = tileRow[k];
            for (int x = k; x < width; x += kPeriod)
                row[x] = pixel;
        }
    }
}

const RwFrameCache::Over* RwFrameCache::Find(const Key& key, const QImage& target,
                                             const QRect& onImage) const {
    // The rows are compared as bytes of four-byte pixels, inside the image.
    assert(target.depth() == 32);
    assert(target.rect().contains(onImage));
    const size_t rowBytes = static_cast<size_t>(onImage.width()) * 4;
    const auto [first, last] = overs_.equal_range(key);
    for (auto it = first; it != last; ++it) {
        const QImage& before = it->second.before;
        if (before.format() != target.format())
            continue;
        bool same = true;
        for (int y = 0; y < onImage.height() && same; ++y)
            same = std::memcmp(target.constScanLine(onImage.y() + y) + onImage.x() * 4,
                               before.constScanLine(y), rowBytes) == 0;
        if (same)
            return &it->second;
    }
    return nullptr;
}

void RwFrameCache::DrawLineEditFrame(QPainter* painter, const QStyleOption& option, QStyle* style) {
    const bool small = option.rect.width() < kMinSide || option.rect.height() < kMinSide;
    QRect onImage, visible;
    QImage* target = small || !CanCopy(painter) ? nullptr : TargetOf(painter, option.rect, onImage, visible);
    if (!target) {
        style->drawPrimitive(QStyle::PE_FrameLineEdit, &option, painter, nullptr);
        return;
    }
    if (style != style_) {
        Clear();
        style_ = style;
    }
    if (DrawStretched(option, style, *target, onImage, visible))
        return;
    Key key = KeyOf(option, 0);
    // A frame cut by the image's edge or the clip is drawn the same only at
    // the same place with the same cut.
    if (visible != onImage) {
        key.placeX = onImage.x();
        key.placeY = onImage.y();
        key.cutX = visible.x();
        key.cutY = visible.y();
        key.cutWidth = visible.width();
        key.cutHeight = visible.height();
    }
    if (const Over* over = Find(key, *target, visible)) {
        const QPainter::CompositionMode mode = painter->compositionMode();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(option.rect.topLeft() + (visible.topLeft() - onImage.topLeft()), over->after);
        painter->setCompositionMode(mode);
        return;
    }
    QImage before = target->copy(visible);
    style->drawPrimitive(QStyle::PE_FrameLineEdit, &option, painter, nullptr);
    const size_t pixels = static_cast<size_t>(visible.width()) * static_cast<size_t>(visible.height());
    if (overPixels_ + 2 * pixels > kMaxOverPixels) {
        overs_.clear();
        overPixels_ = 0;
    }
    overPixels_ += 2 * pixels;
    overs_.emplace(key, Over{std::move(before), target->copy(visible)});
    assert(overPixels_ <= kMaxOverPixels || overs_.size() == 1);
}

void RwFrameCache::DrawFilledLineEditFrame(QPainter* painter, const QStyleOption& option, const QBrush& fill,
                                           QStyle* style) {
    // The style's strokes of a very small frame run past its rectangle.
    const bool small = option.rect.width() < kMinSide || option.rect.height() < kMinSide;
    if (small || !CanCopy(painter, fill)) {
        painter->fillRect(option.rect, fill);
        style->drawPrimitive(QStyle::PE_FrameLineEdit, &option, painter, nullptr);
        return;
    }
    if (style != style_) {
        Clear();
        style_ = style;
    }
    const Frame& frame = FrameFor(KeyOf(option, fill.color().rgba()), option, fill, style);
    QRect onImage, visible;
    QImage* target = frame.opaque ? TargetOf(painter, option.rect, onImage, visible) : nullptr;
    uchar* bits = target ? WritablePixels(*target) : nullptr;
    if (!bits) {
        painter->drawImage(option.rect.topLeft(), frame.image);
        return;
    }
    // An opaque frame over the image replaces its pixels: its rows are
    // copied straight into the part of the image the painter may reach.
    const QPoint from = visible.topLeft() - onImage.topLeft();
    const qsizetype stride = target->bytesPerLine();
    const size_t rowBytes = static_cast<size_t>(visible.width()) * 4;
    for (int y = 0; y < visible.height(); ++y)
        std::memcpy(bits + (visible.y() + y) * stride + visible.x() * 4,
                    frame.image.constScanLine(from.y() + y) + from.x() * 4, rowBytes);
}

bool RwFrameCache::IsOpaque(const QImage& image) {
    assert(image.format() == QImage::Format_ARGB32_Premultiplied);
    const int width = image.width(), height = image.height();
    uint32_t all = 0xffffffffu; // the bits every pixel has
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            all &= row[x];
    }
    return qAlpha(all) == 255;
}

const RwFrameCache::Frame& RwFrameCache::FrameFor(const Key& key, const QStyleOption& option,
                                                  const QBrush& fill, QStyle* style) {
    const auto found = frames_.find(key);
    if (found != frames_.end())
        return found->second;
    if (frames_.size() >= kMaxFrames)
        frames_.clear();
    QImage image(key.width, key.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill.color());
    if (!StretchFrame(image, key.width, option, style)) {
        QPainter painter(&image);
        // The style draws at the option's place; only whole pixels move.
        painter.translate(-option.rect.x(), -option.rect.y());
        style->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, nullptr);
    }
    const bool opaque = IsOpaque(image);
    return frames_.emplace(key, Frame{std::move(image), opaque}).first->second;
}
