#include "platform/gdi/kept_glyphs.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <QGlyphRun>
#include <QHash>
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
    struct Kept { // changed where found (see Seen)
        mutable State state = State::kSeenOnce;
        mutable std::optional<QGlyphRun> run; // made when shaped: a text drawn once needs none
    };
    uint64_t key = 0;
    QFont font; // the painter's font, resolved for its device: the one shaped in
    // The texts drawn, by their strings or, for texts given as bytes, by
    // those (one caller keeps to one kind).
    QHash<QString, Kept> byText;
    std::unordered_map<std::string, Kept, BytesHash, std::equal_to<>> byBytes;
};

namespace {

using Texts = KeptGlyphs::Texts;
using Kept = Texts::Kept;
using ByText = decltype(Texts::byText);
using ByBytes = decltype(Texts::byBytes);

const Kept& ValueOf(ByText::const_iterator found) {
    return found.value();
}
const Kept& ValueOf(ByBytes::const_iterator found) {
    return found->second;
}
bool SeenOnce(const Kept& kept) {
    return kept.state == Texts::State::kSeenOnce;
}
void ForgetSeenOnce(ByText& texts) {
    texts.removeIf([](const auto& entry) { return SeenOnce(entry.value()); });
}
void ForgetSeenOnce(ByBytes& texts) {
    std::erase_if(texts, [](const auto& entry) { return SeenOnce(entry.second); });
}
void TakeIn(ByText& texts, const QString& text) {
    texts.insert(text, Kept());
}
void TakeIn(ByBytes& texts, std::string_view text) {
    texts.emplace(std::string(text), Kept());
}

// The entry of a text drawn before, or null for one seen the first time,
// which the texts take in. The store is never copied: looked up as a
// constant, a QHash is not asked whether it is shared, and the entries
// found change in place.
template <class Map, class Text> const Kept* Seen(Map& texts, size_t bound, const Text& text) {
    const auto found = std::as_const(texts).find(text);
    if (found != texts.cend())
        return &ValueOf(found);
    if (static_cast<size_t>(texts.size()) >= bound) {
        // The texts seen once go first: those drawn again are what the
        // store is for, and shaping them again costs more than drawing.
        ForgetSeenOnce(texts);
        if (static_cast<size_t>(texts.size()) >= bound / 2)
            texts.clear();
    }
    TakeIn(texts, text);
    return nullptr;
}

// Draws a text seen before from its glyphs, shaping the string that
// Shaped makes on the text's second drawing; false when they cannot
// stand for it.
template <class Shaped>
bool DrawFound(QPainter& painter, const QFont& font, const Kept& kept, const QPointF& at, Shaped&& text) {
    if (kept.state == Texts::State::kSeenOnce) {
        QGlyphRun shaped;
        kept.state = ShapeAsOneRun(font, text(), shaped) ? Texts::State::kShaped : Texts::State::kAsText;
        if (kept.state == Texts::State::kShaped)
            kept.run = std::move(shaped);
    }
    if (kept.state != Texts::State::kShaped)
        return false;
    painter.drawGlyphRun(at, *kept.run);
    return true;
}

} // namespace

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

bool KeptGlyphs::Draw(QPainter& painter, Texts& texts, const QPointF& at, const QString& text) {
    const Kept* kept = Seen(texts.byText, bound_, text);
    if (!kept || !DrawFound(painter, texts.font, *kept, at, [&]() -> const QString& { return text; }))
        return false;
    ++drawn_;
    return true;
}

bool KeptGlyphs::Draw(QPainter& painter, Texts& texts, const QPointF& at, std::string_view ascii) {
    const Kept* kept = Seen(texts.byBytes, bound_, ascii);
    if (!kept || !DrawFound(painter, texts.font, *kept, at, [&] {
            return QString::fromLatin1(ascii.data(), static_cast<qsizetype>(ascii.size()));
        }))
        return false;
    ++drawn_;
    return true;
}

} // namespace plat::gdi
