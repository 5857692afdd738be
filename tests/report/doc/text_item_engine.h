// A paint engine that draws nothing and hands each text item reaching it,
// with the painter that drew it, to its owner: for tests that check which
// texts a drawing puts where, in what font, colour and clip.
#pragma once

#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include <functional>

namespace reporttest {

class TextItemEngine : public QPaintEngine {
public:
    using Take = std::function<void(const QPointF& at, const QTextItem& item, const QPainter& painter)>;
    explicit TextItemEngine(Take take) : QPaintEngine(QPaintEngine::AllFeatures), take_(std::move(take)) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override { take_(at, item, *painter()); }
    Type type() const override { return QPaintEngine::User; }

private:
    Take take_;
};

} // namespace reporttest
