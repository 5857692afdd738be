#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <ostream>

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QString>

#include "core/array.h"
#include "core/object.h"
#include "report/doc/output_line.h"
#include "report/doc/report_line.h"
#include "xi/base/font.h"

class XiResourceImp;
class XiRwReportColumnImp;

// Which output a Detail line produces; also the kind of its output lines.
enum ReportDetailKind : int32_t {
    kRwDetailPageHeader = 0,
    kRwDetailPageFooter = 1,
    kRwDetailDetail = 2,
};
using DetailKind = ReportDetailKind;

// The narrowest a column is shrunk to when a line is fitted to the report.
constexpr uint16_t kRwMinColumnWidth = 10;
// The width a new column takes when the free width is out of reason.
constexpr uint16_t kRwDefaultColumnWidth = 100;

// The line that produces output: at each step it evaluates its columns
// against the rows of the queries open at it and hands one output line of
// its kind (page header, page footer or detail) to the consumer. It owns
// its columns, left to right, each knowing its index; a line made by the
// editor, the designer or the binary reader has at least one. It carries
// the line's font (with the shared XI font of the same size and style for
// the editor window), a text colour, a background and the designer's
// preview name and preview-footer flag.
//
// Property i of the line is the template of column i. The line belongs to
// its group; GUI thread only.
class XiRwReportDetailImp : public XiRwColumnsLineImp {
    XI_TYPE_KIND(XiRwReportDetailImp, XiRwColumnsLineImp)

public:
    // A new line with one column: the report's default font, black text on
    // a solid white background, no preview settings.
    XiRwReportDetailImp(const XiHandle<XiRwReportLineGroupImp>& owner, int32_t detailKind);
    // The same without a column, then the line node at the reader; unknown
    // properties are reported to the reader.
    XiRwReportDetailImp(const XiHandle<XiRwReportLineGroupImp>& owner, int32_t detailKind,
                        XiResourceImp& reader);
    // A copy keeps the kind, the fonts, the colours, the background, the
    // preview settings and a copy of every column, so that copying a line
    // never changes its look.
    XiRwReportDetailImp(const XiRwReportDetailImp& other);
    ~XiRwReportDetailImp() override;

    // ---- The line's virtual operations ----
    // Prepares each column in order; the first that fails gives its text.
    [[nodiscard]] bool Prepare(const XiHandle<XiRwReportConsumerImp>& consumer,
                               const XiHandle<XiCvContextImp>& context) override;
    // Empties every column's tokens, then the base's lists.
    void Clear() override;
    // The base step, then one output line to the consumer; its answer.
    [[nodiscard]] bool Step(const XiHandle<XiRwReportConsumerImp>& consumer) override;
    // Points an attached editor at each column that fails to prepare.
    void ShowInEditor(const XiHandle<XiRwReportConsumerImp>& consumer) override;
    void Clone(XiHandle<XiRwReportLineImp>& out) const override;
    // The payload of the binary form: font record, column count, columns.
    [[nodiscard]] bool ReadBinary(std::istream& in) override;
    // Kind 4, the detail kind, then the payload.
    [[nodiscard]] bool WriteBinary(std::ostream& out) const override;
    [[nodiscard]] bool WriteText(XiResNodeBuilder& builder) const override;
    // The template value of the column; empty for an index outside.
    void GetProperty(XiValue& out, int32_t index) const override;
    // Sets the template of the column; nothing for an index outside.
    void SetProperty(int32_t index, const XiValue& value) override;
    int16_t GetColumnCount() const override { return static_cast<int16_t>(columns_.GetCount()); }
    uint16_t GetColumnWidth(int32_t index) const override;
    void SetColumnWidth(int32_t index, uint16_t width) override;

    // ---- Columns ----
    // REQUIRES: 0 <= index < GetColumnCount(), here and in the column getters and setters.
    XiRwReportColumnImp* ColumnAt(int32_t index) const noexcept;
    // A new column at index (index + 1 when after), taking the free width
    // of the report (100 when that is below 10 or above 100), then the
    // columns renumbered and fitted.
    void InsertColumn(bool after, int32_t index);
    // Removes the column unless it is the only one, then renumbers.
    void RemoveColumn(int32_t index);
    void Renumber();
    // Shrinks columns first..last - 1, from the left, until the line fits
    // the report width, none below 10; a line that still does not fit stays wider.
    void FitColumnsFrom(int32_t first, int32_t last);
    void FitColumns() { FitColumnsFrom(0, GetColumnCount()); }
    // The sum of the widths of columns first..last - 1, in 32 bits so that
    // wide lines cannot wrap it.
    int32_t TotalWidth(int32_t first, int32_t last) const;
    uint32_t GetColumnAlignment(int32_t index) const;
    void SetColumnAlignment(int32_t index, uint32_t alignment);
    QFont GetColumnFont(int32_t index) const;
    void SetColumnFont(const QFont& font, int32_t index);
    QColor GetColumnColor(int32_t index) const;
    void SetColumnColor(const QColor& color, int32_t index);

    // ---- Look ----
    int32_t GetDetailKind() const noexcept { return detailKind_; }
    const QFont& GetFont() const noexcept { return font_; }
    // Sets the font and the XI font of the default family in its size and style.
    void SetFont(const QFont& font);
    const XiFontHandle& GetXiFont() const noexcept { return xiFont_; }
    // Sets the XI font and the font of its family, size and style.
    void SetXiFont(const XiFontHandle& font);
    QColor GetTextColor() const { return textColor_; }
    void SetTextColor(const QColor& color) { textColor_ = color; }
    QBrush GetBackground() const { return background_; }
    // Takes the brush's colour and style.
    void SetBackground(const QBrush& brush);
    const QString& GetPreviewName() const noexcept { return previewName_; }
    void SetPreviewName(const QString& name) { previewName_ = name; }
    bool GetPreviewFooter() const noexcept { return previewFooter_ != 0; }
    void SetPreviewFooter(bool footer) noexcept { previewFooter_ = footer ? 1 : 0; }
    // The report's default expand level names this line.
    bool IsDefaultExpandLevel() const;

    // ---- Reading and writing ----
    // A font node at the reader: 10 points of the default family unless the
    // node says otherwise. Columns read their font nodes with it too.
    static QFont ReadFont(XiResourceImp& reader);
    // The font node: family (Latin-1), point size, and true for each style
    // that is set.
    [[nodiscard]] static bool WriteFontNode(XiResNodeBuilder& builder, const QFont& font);
    // One property of the line node; false for one the line does not take.
    [[nodiscard]] bool ReadProperty(XiResourceImp& reader);
    // The binary font record: family length + 1 (u16), family and a zero
    // byte (Latin-1), point size (u32), style bits (u32: 1 bold, 2 italic,
    // 4 underline).
    static void WriteFontRecord(std::ostream& out, const QFont& font);
    // false when the stream failed.
    [[nodiscard]] static bool ReadFontRecord(std::istream& in, QFont& out);

private:
    // Everything of the first constructor but the column.
    void InitLook();
    // The report width, 0 without a report.
    int32_t ReportWidth() const;
    // The output line for the current row: the oldest kept one refilled
    // when nobody else holds it or any of its columns, else a new one (kept).
    XiHandle<XiRwOutputLineImp> NextOutputLine(uint16_t level);
    // False when the line cannot be refilled (held by anyone but the
    // caller, or made before the columns changed).
    bool RefillKeptLine(XiRwOutputLineImp& line, uint16_t level);

    XiFontHandle xiFont_;       // the line's font for the editor window
    QFont font_;                // the line's font for output
    QColor textColor_;          // colour of the line's text
    QBrush background_;         // background of the line
    QString previewName_;       // the designer's preview header name; empty for none
    uint8_t previewFooter_ = 0; // the designer shows the line as a preview footer
    int32_t detailKind_;        // ReportDetailKind
    XiHandleArray columns_{10}; // XiRwReportColumnImp, left to right
    // The output lines made for the last rows, oldest first. A consumer
    // lets a line go at once (a dry run) or with the page that holds it, so
    // the oldest is the first to be free and is refilled for the next row.
    // At most kKeptLines; never copied with the line.
    static constexpr size_t kKeptLines = 256;
    std::deque<XiHandle<XiRwOutputLineImp>> keptLines_;
};
