#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <QFont>
#include <QtGlobal>

class QPainter;
class QPointF;

namespace plat::gdi {

// Whether a length lies on Qt's fixed-point grid of 1/64.
inline bool OnSixtyFourths(qreal v) {
    return v * 64 == std::floor(v * 64);
}

// The glyphs of the one-line texts a printed document draws again and again
// (a column's few values, a footer), shaped once and drawn as glyph runs:
// a PDF engine writes a glyph run as the same glyphs at the same places as
// the text drawn there. A text is shaped on its second drawing, so that a
// text drawn once costs no more than before and every glyph of a kept text
// was first written by a text of the same document. A store lives for one
// document; a font that holds the bound forgets the texts it saw once, and
// all of them when the others fill half of it. What a caller draws through
// it is its own to choose: text that draws left to right as one line at its
// baseline, in a font the caller names by a key of its own.
class KeptGlyphs {
public:
    static constexpr size_t kBound = 8192; // texts of one font
    static constexpr size_t kFonts = 8;    // fonts kept at a time (the oldest goes)

    explicit KeptGlyphs(size_t bound = kBound);
    ~KeptGlyphs();
    KeptGlyphs(const KeptGlyphs&) = delete;
    KeptGlyphs& operator=(const KeptGlyphs&) = delete;

    // How the caller's key names a font: alone (a key no two fonts share),
    // or together with the painter's font (a key that tells only the
    // device apart, such as its resolution).
    enum class Key : uint8_t { kAlone, kWithFont };

    // The kept texts of one font.
    struct Texts;
    // The texts of the painter's font, made on first use; null when the
    // painter's glyph runs may differ from its texts: not a PDF engine (one
    // of Qt's own hands a glyph run on another way), an opaque background
    // (filled only behind a text), a scaled or turned device (glyphs placed
    // by their transformed places).
    Texts* For(const QPainter& painter, uint64_t key, Key how);
    // Draws the printable ASCII text, given as its bytes, with its baseline
    // starting at the point (x on the 1/64 grid) from its kept glyphs,
    // shaped in the font of the texts; false when the caller is to draw it
    // as text: the first time, or when its glyphs cannot stand for it (a
    // fallback font, a glyph off the baseline or off the grid). No string
    // is made for a text drawn from its glyphs.
    bool Draw(QPainter& painter, Texts& texts, const QPointF& at, std::string_view ascii);
    // How many texts were drawn from kept glyphs.
    int64_t Drawn() const noexcept { return drawn_; }

private:
    size_t bound_;
    int64_t drawn_ = 0;
    std::vector<std::unique_ptr<Texts>> fonts_;
};

} // namespace plat::gdi
