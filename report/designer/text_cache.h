#pragma once

#include <QFont>
#include <QSize>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;
class QRect;
class QTextLayout;
class QTextOption;

// Texts of the designer's forms laid out once and drawn again wherever they
// stand. The labels of every Query Open form and the templates of a block's
// detail lines repeat from line to line; laying a text out (shaping it) is
// most of what drawing it costs. A text is kept as the layout QPainter's
// drawText makes for it, for its font, flags and (when it wraps) its width,
// and drawn at each rectangle's place with the offsets and the clip drawText
// gives it there, so that it lands pixel for pixel as drawText draws it.
// Only texts of plain characters, left to right, on a raster painter are
// kept, on one line unless they wrap top left; every other text, and every
// other painter, is drawn by drawText itself. Owned by one delegate; GUI
// thread only.
class RwTextCache {
public:
    RwTextCache();
    ~RwTextCache();
    RwTextCache(const RwTextCache&) = delete;
    RwTextCache& operator=(const RwTextCache&) = delete;

    // As painter->drawText(rect, flags, text). Flags: Qt::AlignLeft,
    // Qt::AlignRight, Qt::AlignHCenter | Qt::AlignVCenter or Qt::TextWordWrap
    // (others are drawn by drawText).
    void Draw(QPainter* painter, const QRect& rect, int flags, const QString& text);
    // As painter->drawText(QRectF(rect), text, QTextOption()): top left,
    // wrapped at words.
    void DrawWrapped(QPainter* painter, const QRect& rect, const QString& text);

    // The layouts held; for tests.
    size_t size() const noexcept { return layouts_; }

private:
    struct Entry;
    // The entry for the text as painter and flags lay it out; null where
    // drawText must draw it. wrap is the rectangle's size for a wrapping
    // text, invalid otherwise.
    const Entry* Find(const QPainter* painter, int flags, const QSize& wrap, const QString& text);
    static bool CanKeep(const QPainter* painter, const QString& text);
    static void DrawEntry(QPainter* painter, const QRect& rect, int flags, const Entry& entry);

    // Past this many layouts the cache starts again rather than grow.
    static constexpr size_t kMaxEntries = 512;

    std::unordered_map<QString, std::vector<std::unique_ptr<Entry>>> byText_; // the layouts of each text
    size_t entries_ = 0;                                                      // entries byText_ holds
    size_t layouts_ = 0;                                                      // those of them with a layout
};
