#include "platform/gdi/kept_glyphs.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QPointF>
#include <QTextLayout>
#include <QTextOption>

namespace plat::gdi {
namespace {

// The text shaped as drawText shapes it, as one glyph run whose glyph
// places are relative to the start of its baseline; false when it takes
// more than one run (a fallback font) or a glyph sits off the baseline or
// off the 1/64 grid, where placing the run could round differently.
bool ShapeAsOneRun(const QFont& font, const QString& text, QGlyphRun& shaped) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return false;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1)
        return false;
    QGlyphRun run = runs.front();
    QList<QPointF> places = run.positions();
    const qreal baseline = line.y() + line.ascent();
    for (QPointF& place : places) {
        place.ry() -= baseline;
        if (place.y() != 0 || !OnSixtyFourths(place.x()))
            return false;
    }
    run.setPositions(places);
    shaped = run;
    return true;
}

struct BytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
};

} // namespace

struct KeptGlyphs::Texts {
    enum class State : uint8_t { kSeenOnce, kShaped, kAsText };
    struct Kept {
        State state = State::kSeenOnce;
        std::optional<QGlyphRun> run; // made when shaped: a text drawn once needs none
    };
    uint64_t key = 0;
    QFont font; // the painter's font, resolved for its device: the one shaped in
    std::unordered_map<std::string, Kept, BytesHash, std::equal_to<>> byText;
};

KeptGlyphs::KeptGlyphs(size_t bound) : bound_(std::max<size_t>(bound, 1)) {}

KeptGlyphs::~KeptGlyphs() = default;

KeptGlyphs::Texts* KeptGlyphs::For(const QPainter& painter, uint64_t key, Key how) {
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Pdf || painter.backgroundMode() != Qt::TransparentMode ||
        painter.deviceTransform().type() > QTransform::TxTranslate)
        return nullptr;
    for (const auto& texts : fonts_)
        if (texts->key == key &&
            (how == Key::kAlone || texts->font.isCopyOf(painter.font()) || texts->font == painter.font()))
            return texts.get();
    if (fonts_.size() >= kFonts)
        fonts_.erase(fonts_.begin());
    auto texts = std::make_unique<Texts>();
    texts->key = key;
    texts->font = painter.font();
    fonts_.push_back(std::move(texts));
    return fonts_.back().get();
}

bool KeptGlyphs::Draw(QPainter& painter, Texts& texts, const QPointF& at, std::string_view ascii) {
    using State = Texts::State;
    auto found = texts.byText.find(ascii);
    if (found == texts.byText.end()) {
        if (texts.byText.size() >= bound_) {
            // The texts seen once go first: those drawn again are what the
            // store is for, and shaping them again costs more than drawing.
            std::erase_if(texts.byText, [](const auto& entry) { return entry.second.state == State::kSeenOnce; });
            if (texts.byText.size() >= bound_ / 2)
                texts.byText.clear();
        }
        texts.byText.emplace(std::string(ascii), Texts::Kept());
        return false;
    }
    Texts::Kept& kept = found->second;
    if (kept.state == State::kSeenOnce) {
        QGlyphRun shaped;
        const QString text = QString::fromLatin1(ascii.data(), static_cast<qsizetype>(ascii.size()));
        kept.state = ShapeAsOneRun(texts.font, text, shaped) ? State::kShaped : State::kAsText;
        if (kept.state == State::kShaped)
            kept.run = std::move(shaped);
    }
    if (kept.state != State::kShaped)
        return false;
    painter.drawGlyphRun(at, *kept.run);
    ++drawn_;
    return true;
}

} // namespace plat::gdi
