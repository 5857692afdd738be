#pragma once

#include <cstdint>

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QString>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "report/doc/report_token.h"
#include "xi/base/font.h"

class QPaintDevice;
class QPainter;
class QRectF;
class XiDrawContext;
namespace plat::gdi {
class KeptGlyphs;
}

// The kinds of output lines.
enum OutputLineKind : uint32_t {
    kRwOutPageHeader = 0,
    kRwOutPageFooter = 1,
    kRwOutDetail = 2,
    kRwOutClearHeaders = 3,
    kRwOutPageBreak = 4,
    kRwOutEndOfPass = 5,
    kRwOutEndOfReport = 6,
};

// How a column's text sits in its width.
enum XiRwColumnAlignment : uint32_t {
    kRwAlignLeft = 0,
    kRwAlignRight = 1,
    kRwAlignCentre = 2,
    kRwAlignWrapped = 3, // word-wrapped, left
};

// No band behind a line drawn through the XI path.
constexpr uint32_t kRwNoBand = 0xFFFFFF;

// One evaluated column of an output line: its text (a token list whose
// texts, joined, are the column text), width in hundredths of an inch,
// alignment, font and colour (invalid: the line's text colour).
class XiRwOutputColumnImp : public XiImp {
    XI_TYPE_OWN(XiRwOutputColumnImp)

public:
    XiRwOutputColumnImp(uint16_t width, const XiHandle<XiRwTokenListImp>& content, uint32_t alignment,
                        const QFont& font, const QColor& color);

    // The column text (empty without content).
    XiString Text() const;
    // The text of a column that holds one literal, read in place (valid
    // until the column is refilled); null for any other column.
    const XiString* PeekText() const noexcept {
        return content_.IsSet() ? content_->PeekSingleLiteral() : nullptr;
    }
    // The content to refill for the next row: null when another holder
    // than this column shares it (or there is none).
    XiRwTokenListImp* RefillableContent() const noexcept {
        return content_.IsSet() && content_->GetRefCount() == 1 ? content_.Get() : nullptr;
    }
    // The look for the next row, set together with a refilled content. A
    // font or alignment other than the one its line measured makes the
    // line measure again.
    void SetLook(uint16_t width, uint32_t alignment, const QFont& font, const QColor& color) {
        if (alignment != alignment_ || !font_.isCopyOf(font))
            lookMeasured_ = false;
        width_ = width;
        alignment_ = alignment;
        font_ = font;
        color_ = color;
    }
    // True when the content holds no token.
    bool IsEmpty() const noexcept { return content_.IsEmpty() || content_->GetCount() == 0; }
    uint16_t GetWidth() const noexcept { return width_; }
    uint32_t GetAlignment() const noexcept { return alignment_; }
    const QFont& GetFont() const noexcept { return font_; }
    QColor GetColor() const { return color_; }
    // The number of pieces the text falls into when it is broken to the
    // scaled width in the font; at least 1.
    int32_t WrappedLineCount(const XiFontHandle& font, int32_t scale) const;

private:
    friend class XiRwOutputLineImp; // keeps whether its height holds the column's look

    uint16_t width_;                     // hundredths of an inch
    XiHandle<XiRwTokenListImp> content_; // the evaluated template
    uint32_t alignment_;                 // XiRwColumnAlignment
    QFont font_;                         // the column font
    QColor color_;                       // invalid: the line's text colour
    bool lookMeasured_ = false;          // font and alignment as its line measured its kept height
};

// What one page being painted holds below the lines painted on it so far.
// A page starts as white paper and every line fills from its top down to
// the page's bottom, so the page stays white below its last line until a
// line fills with something else. The painting consumer keeps one per page.
struct XiRwPageBackground {
    bool white = true; // nothing but white lies below the lines painted so far
};

// One line that a report run hands to its consumer: a page header, page
// footer or detail line with its columns, or a marker without columns
// (clear headers, page break, end of pass, end of report). It draws itself
// with a Qt painter on any device (units: width x 0.96 pixels) and through
// the XI drawing context (units: width x scale / 100).
//
// Made by the line that produces it; whoever keeps a handle owns it. Only
// placed, printed, the spool index and the metrics change once a consumer has it.
class XiRwOutputLineImp : public XiImp {
    XI_TYPE_OWN(XiRwOutputLineImp)

public:
    // Copies the font and brush; text colour black, no columns, an XI font
    // of the default family in the font's size and style.
    XiRwOutputLineImp(uint32_t kind, uint16_t level, const QFont& font, const QBrush& brush);

    // ---- Built by the Detail line ----
    // Makes the line as the constructor would for the next row, keeping its
    // columns for the line to refill; only the maker calls it, and only
    // while nobody else holds the line.
    void Restart(uint32_t kind, uint16_t level, const QFont& font, const QBrush& brush);
    void AppendColumn(const XiHandle<XiRwOutputColumnImp>& column) {
        columns_.Append(column);
        heightDpi_ = -1;
    }
    void SetTextColor(const QColor& color) { textColor_ = color; }
    void SetPreviewName(const QString& name) { previewName_ = name; }
    void SetPreviewFooter(bool footer) noexcept { previewFooter_ = footer; }

    // ---- Set by the consumers ----
    void SetMetrics(uint16_t leading, uint16_t ascent, uint16_t descent) noexcept;
    uint16_t GetLeading() const noexcept { return leading_; }
    uint16_t GetAscent() const noexcept { return ascent_; }
    uint16_t GetDescent() const noexcept { return descent_; }
    void SetPlaced(bool placed) noexcept { placed_ = placed; }
    bool IsPlaced() const noexcept { return placed_; }
    void SetSpoolIndex(uint16_t index) noexcept { spoolIndex_ = index; }
    uint16_t GetSpoolIndex() const noexcept { return spoolIndex_; }
    void MarkPrinted() noexcept { printed_ = true; }
    bool IsPrinted() const noexcept { return printed_; }

    // ---- Getters ----
    uint32_t GetKind() const noexcept { return kind_; }
    uint16_t GetLevel() const noexcept { return level_; }
    // The XI font of the default family in the line font's size and style.
    const XiFontHandle& GetXiFont() const;
    const QFont& GetFont() const noexcept { return font_; }
    const QBrush& GetBrush() const noexcept { return brush_; }
    QColor GetTextColor() const { return textColor_; }
    const QString& GetPreviewName() const noexcept { return previewName_; }
    bool IsPreviewFooter() const noexcept { return previewFooter_; }
    int32_t GetColumnCount() const noexcept { return columns_.GetCount(); }
    // REQUIRES: 0 <= index < GetColumnCount().
    XiRwOutputColumnImp* ColumnAt(int32_t index) const noexcept {
        return columns_.AtAs<XiRwOutputColumnImp>(index);
    }
    // True when no column holds a token (also without columns).
    bool AllColumnsEmpty() const;

    // ---- Drawing ----
    // The height for the XI path: the height of one text row (the metrics
    // once a consumer set them, else the screen font's) times the most lines
    // a word-wrapped column needs; the scale is not used.
    int32_t XiHeight(int32_t scale) const;
    // The height in pixels of the device (null: the screen) for the Qt path;
    // 0 without columns. Kept per device resolution for lines of one-line
    // columns until the line is given a column or restarted; a restarted
    // line keeps it while its columns keep their fonts and alignments and
    // no text is an HTML document.
    int32_t Height(QPaintDevice* device) const;
    // Fills the rectangle with the brush, draws the columns from its top
    // left and moves its top below the line. With a page, a plain white fill
    // onto what the page holds as still white is left out (it would change
    // no pixel), and a fill of any other kind marks the page as not white.
    // With kept glyphs (a print job's, kept for its fonts at its device's
    // resolution), a column that draws as one line and was drawn before in
    // its font is drawn from its glyphs: the same page.
    void Paint(QPainter& painter, QRectF& rect, XiRwPageBackground* page = nullptr,
               plat::gdi::KeptGlyphs* kept = nullptr) const;
    // Draws a line of kind 0 to 2 at (left, top) through the context, with a
    // band of the colour behind it unless it is kRwNoBand; other kinds draw
    // nothing.
    void DrawXi(XiDrawContext& target, int32_t scale, int32_t left, int32_t top, uint32_t bandColor) const;

private:
    // Whether the ink of the text, drawn with the XI font at x on baseline,
    // stays inside clip; false when that cannot be told.
    bool InkInside(XiDrawContext& target, int32_t x, int32_t baseline, const char* text, int32_t length,
                   const XiRect& clip) const;

    uint32_t kind_;        // OutputLineKind
    uint16_t level_;       // nesting level when the line was made
    bool placed_ = false;  // laid out on the current page
    uint16_t leading_ = 0; // metrics set by the paging consumers
    uint16_t ascent_ = 0;
    uint16_t descent_ = 0;
    uint16_t spoolIndex_ = 0;     // index in the preview spooler's store
    mutable XiFontHandle xiFont_; // the line font for the XI path; made on first use
    mutable int32_t heightDpi_ = -1; // the vertical resolution height_ was measured at; -1: none
    mutable int32_t height_ = 0;
    mutable bool heightUnchecked_ = false; // restarted since height_ was measured or checked
    QFont font_;                  // the line font
    QBrush brush_;                // the line's background
    XiHandleArray columns_{10};   // XiRwOutputColumnImp, left to right
    QColor textColor_;            // for columns without a valid colour
    QString previewName_;         // not empty: the line is a preview header
    bool previewFooter_ = false;  // the line is a preview footer
    bool printed_ = false;        // the XI print consumer printed it
};
