#include "report/designer/frame_cache.h"

#include <QBrush>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <cmath>
#include <functional>

size_t RwFrameCache::KeyHash::operator()(const Key& key) const noexcept {
    size_t hash = std::hash<int64_t>()(key.palette);
    for (const int64_t part : {int64_t{key.width}, int64_t{key.height}, int64_t{key.state}, int64_t{key.fill},
                               int64_t{key.direction}, int64_t{key.lineWidth}, int64_t{key.midLineWidth},
                               int64_t{key.features}, int64_t{key.shape}})
        hash = hash * 1000003u ^ std::hash<int64_t>()(part);
    return hash;
}

bool RwFrameCache::CanCopy(const QPainter* painter, const QBrush& fill) {
    if (fill.style() != Qt::SolidPattern || fill.color().alpha() != 255)
        return false;
    const QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    if (painter->device()->devicePixelRatio() != 1.0)
        return false;
    // The style strokes with the painter's brush still set: a brush of its
    // own would fill the frame.
    if (painter->brush().style() != Qt::NoBrush)
        return false;
    if (painter->compositionMode() != QPainter::CompositionMode_SourceOver || painter->opacity() != 1.0)
        return false;
    const QTransform& device = painter->deviceTransform();
    return device.type() <= QTransform::TxTranslate && device.dx() == std::floor(device.dx()) &&
           device.dy() == std::floor(device.dy());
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
        frames_.clear();
        style_ = style;
    }
    Key key{option.rect.width(),
            option.rect.height(),
            static_cast<uint32_t>(option.state),
            static_cast<int>(option.direction),
            option.palette.cacheKey(),
            fill.color().rgba(),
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
    painter->drawImage(option.rect.topLeft(), FrameFor(key, option, fill, style));
}

const QImage& RwFrameCache::FrameFor(const Key& key, const QStyleOption& option, const QBrush& fill,
                                     QStyle* style) {
    const auto found = frames_.find(key);
    if (found != frames_.end())
        return found->second;
    if (frames_.size() >= kMaxFrames)
        frames_.clear();
    QImage image(key.width, key.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill.color());
    {
        QPainter painter(&image);
        // The style draws at the option's place; only whole pixels move.
        painter.translate(-option.rect.x(), -option.rect.y());
        style->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, nullptr);
    }
    return frames_.emplace(key, std::move(image)).first->second;
}
