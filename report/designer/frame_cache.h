#pragma once

#include <QImage>

#include <cstdint>
#include <unordered_map>

class QBrush;
class QPainter;
class QStyle;
class QStyleOption;

// Filled line-edit frames of the style, drawn once per size and look and
// copied after that. The frames of the detail columns are most of what
// painting a report line costs, and a frame drawn on an opaque solid fill
// covers its rectangle with pixels that depend only on what its key holds:
// its size, the fill colour, the option's state, direction and palette, the
// frame fields of a frame option, and the style. A copy therefore lands
// pixel for pixel as filling and drawing would. Where anything else could
// change the pixels (a fill that is not opaque and solid, a painter with no
// raster device, a scale, a brush or blend of its own) the rectangle is
// filled and the style draws the frame itself. A frame over what the image
// holds already (the fields of Query Open and Section lines) is stroked
// only at its edges: where those run straight and the pixels under it
// repeat along its rows, a narrow frame is drawn and its middle repeated,
// which gives the same pixels at a fraction of the stroking. Owned by one
// delegate; GUI thread only.
class RwFrameCache {
public:
    RwFrameCache() = default;
    RwFrameCache(const RwFrameCache&) = delete;
    RwFrameCache& operator=(const RwFrameCache&) = delete;

    // Fills option.rect with fill, then draws style's PE_FrameLineEdit for
    // option over it.
    void DrawFilledLineEditFrame(QPainter* painter, const QStyleOption& option, const QBrush& fill,
                                 QStyle* style);

    // Draws style's PE_FrameLineEdit for option over what the painter's
    // image already holds in option.rect. Copied only where the rectangle
    // held the very same pixels when the frame was drawn before.
    void DrawLineEditFrame(QPainter* painter, const QStyleOption& option, QStyle* style);

    // Fills rect with a pattern brush (Dense1Pattern to DiagCrossPattern)
    // pixel for pixel as painter->fillRect does, setting only the pixels
    // the pattern covers instead of blending every pixel of the rectangle
    // with the pattern's texture. Where the painter, the brush or the clip
    // could give other pixels, fillRect fills.
    static void FillPattern(QPainter* painter, const QRect& rect, const QBrush& pattern);

    // The frames held; for tests.
    size_t size() const noexcept { return frames_.size() + overs_.size(); }

private:
    struct Key {
        int width, height;
        uint32_t state;
        int direction;
        int64_t palette;
        uint32_t fill;
        int lineWidth, midLineWidth, features, shape;
        // A frame partly past its image or clip: where it stands and the part drawn.
        int placeX = 0, placeY = 0, cutX = 0, cutY = 0, cutWidth = 0, cutHeight = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const noexcept;
    };

    // True when a copy of an image drawn apart gives the painter's pixels.
    static bool CanCopy(const QPainter* painter, const QBrush& fill);
    static bool CanCopy(const QPainter* painter);
    // True when pixels written in Source mode land unchanged on the
    // painter's raster image at whole-pixel offsets.
    static bool CanWrite(const QPainter* painter);
    static Key KeyOf(const QStyleOption& option, uint32_t fill);
    // The image the painter draws on, the frame's whole rectangle there and
    // the part of it inside the image and the widget's rectangle, when that
    // part lies wholly inside the painter's clip.
    static QImage* TargetOf(QPainter* painter, const QRect& rect, QRect& onImage, QRect& visible);
    // Draws a wide frame as a narrow one where that gives its pixels: a style
    // whose frame edges run straight between corners (every column between
    // them changes the pixel under it alike), over pixels that, past the
    // frame's first columns, repeat along each row with a period dividing
    // kStretchPeriod (a plain fill, the designer's block pattern). The narrow
    // frame is drawn over a copy of the wide one's first columns and its
    // right corner, and one period of its middle repeats across the wide
    // one's middle. False, with nothing drawn, elsewhere.
    static bool DrawStretched(const QStyleOption& option, QStyle* style, QImage& target, const QRect& onImage,
                              const QRect& visible);
    // The same over pixels, an image of the frame's rows from its left edge
    // (width the frame's width, or fewer columns where the rest is cut):
    // true with the frame drawn onto them, false with them left as they were.
    static bool StretchFrame(QImage& pixels, int width, const QStyleOption& option, QStyle* style);
    // A filled frame as drawn, and whether every pixel of it is opaque: then
    // it replaces what lies under it, and its rows can be copied in.
    struct Frame {
        QImage image;
        bool opaque;
    };
    static bool IsOpaque(const QImage& image);
    const Frame& FrameFor(const Key& key, const QStyleOption& option, const QBrush& fill, QStyle* style);

    // A user's reports have a handful of column widths; past this many
    // frames the cache starts again rather than grow.
    static constexpr size_t kMaxFrames = 256;
    // Frames narrower or lower than this are drawn, never copied.
    static constexpr int kMinSide = 5;
    // Columns at each end of a stretched frame drawn as the style draws its
    // corners: wider than any corner of the styles that stretch.
    static constexpr int kStretchCorner = 8;
    // The middle of the narrow frame: one period of the pixels under it
    // (any period dividing it: 1, 2, 4 or 8 columns).
    static constexpr int kStretchPeriod = 8;
    // Frames over pixels keep two images each: past this many pixels the
    // cache starts again.
    static constexpr size_t kMaxOverPixels = size_t{8} << 20;

    // A frame drawn over other pixels: what the rectangle held before and after.
    struct Over {
        QImage before, after;
    };
    const Over* Find(const Key& key, const QImage& target, const QRect& onImage) const;
    void Clear();

    std::unordered_map<Key, Frame, KeyHash> frames_;    // the filled frames, one per key
    std::unordered_multimap<Key, Over, KeyHash> overs_; // the frames drawn over pixels
    size_t overPixels_ = 0;                             // pixels the overs_ hold
    const QStyle* style_ = nullptr;                     // the style they were drawn with
};
