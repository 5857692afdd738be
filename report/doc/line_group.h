#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "report/doc/report_line.h"

class XiDbDatabaseImp;
class XiResNodeBuilder;
class XiResourceImp;
class XiRwReportImp;

// What a report editor window does for the lines it shows. The window lives
// in a layer above and attaches itself while it shows the report.
class XiRwLineEditorLink {
public:
    virtual ~XiRwLineEditorLink() = default;
    // The report's text-form flag changed to the value.
    virtual void TextFormChanged(bool textForm) = 0;
    // Makes the row of the line the current row and gives it the focus;
    // nothing when no row shows the line.
    virtual void ShowLine(const XiRwReportLineImp& line) = 0;
    // The same, with the focus on the field of the line's column; a window
    // without column fields shows the line.
    virtual void ShowColumn(const XiRwReportLineImp& line, int32_t column) {
        (void)column;
        ShowLine(line);
    }
    // The lines were read anew: every row is built again with full layout.
    virtual void BuildRows() = 0;
    // The report width changed: the Detail rows refresh themselves.
    virtual void RefreshDetailRows() = 0;
};

// The ordered lines of one report, and the one place that makes lines by
// kind. Invariant: at least two lines, Report Start first and Report End
// last, every other line between them; the constructor establishes it and
// inserting after a line of the group, reading and Clear keep it.
//
// The report owns the group (the group points back with a plain pointer);
// the group owns its lines. It also keeps the stack of the names of the
// queries and sections open at the current point of a pass.
class XiRwReportLineGroupImp : public XiImp {
    XI_TYPE_KIND(XiRwReportLineGroupImp, XiImp)

public:
    // (Report Start, Report End), no editor, empty stacks.
    explicit XiRwReportLineGroupImp(const XiHandle<XiRwReportImp>& report);
    ~XiRwReportLineGroupImp() override;
    XiRwReportLineGroupImp(const XiRwReportLineGroupImp&) = delete;
    XiRwReportLineGroupImp& operator=(const XiRwReportLineGroupImp&) = delete;

    // ---- Editor window ----
    void AttachEditor(XiRwLineEditorLink* editor) noexcept;
    void DetachEditor() noexcept;
    // The attached window, or null.
    XiRwLineEditorLink* GetEditor() const noexcept { return editorAttached_ ? editorWindow_ : nullptr; }

    // ---- The report ----
    XiRwReportImp* GetReport() const noexcept { return report_; }
    void GetReport(XiHandle<XiRwReportImp>& out) const;
    int16_t GetWidth() const;
    // The report's database at the index; empty outside its list.
    void GetDatabaseAt(XiHandle<XiDbDatabaseImp>& out, int32_t index) const;

    // ---- The lines ----
    int16_t GetLineCount() const noexcept { return static_cast<int16_t>(lines_.GetCount()); }
    // REQUIRES: 0 <= index < GetLineCount().
    XiRwReportLineImp* LineAt(int32_t index) const noexcept { return lines_.AtAs<XiRwReportLineImp>(index); }
    void GetLineAt(XiHandle<XiRwReportLineImp>& out, int32_t index) const;
    // An index of -1 or past the end appends.
    void InsertAt(const XiHandle<XiRwReportLineImp>& line, int32_t index);
    // The index of the first element holding the same object, -1 when absent.
    int32_t IndexOf(const XiRwReportLineImp* line) const noexcept;
    // Removes the first element holding the same object; nothing when absent.
    void Remove(const XiRwReportLineImp* line);
    // Removes every line between Report Start and Report End.
    void Clear();

    // New lines placed at IndexOf(after) + 1, so that a line not in the
    // group makes the new line the first one.
    void InsertQueryOpen(XiHandle<XiRwReportLineImp>& out, const XiRwReportLineImp* after);
    void InsertSectionOpen(XiHandle<XiRwReportLineImp>& out, const XiRwReportLineImp* after);
    void InsertQueryClose(XiHandle<XiRwReportLineImp>& out, const XiRwReportLineImp* after);
    void InsertPageBreak(XiHandle<XiRwReportLineImp>& out, const XiRwReportLineImp* after);
    void InsertClearHeaders(XiHandle<XiRwReportLineImp>& out, const XiRwReportLineImp* after);
    // A new Detail line of the detail kind (ReportDetailKind) with one column.
    void InsertDetail(XiHandle<XiRwReportLineImp>& out, const XiRwReportLineImp* after, int32_t detailKind);

    // ---- The file forms ----
    // A line from the reader's current property of a text-form report node,
    // by its keyword, inserted before Report End; a keyword that is not a
    // line is reported as a property that does not belong here: false.
    [[nodiscard]] bool ReadTextLine(XiResourceImp& reader);
    // The line list of the binary form: a 16-bit count, then one record per
    // line, inserted after Report Start in file order. When any line fails
    // every line of this call is removed again and the answer is false.
    [[nodiscard]] bool ReadBinary(std::istream& in);
    // The count (lines less Report Start and End) and every line's record;
    // false at the first line that fails or when the stream failed.
    [[nodiscard]] bool WriteBinary(std::ostream& out) const;
    // Every line's node in order; false at the first failure.
    [[nodiscard]] bool WriteText(XiResNodeBuilder& builder) const;

    // ---- Width ----
    // Tells an attached editor to refresh its Detail rows.
    void WidthChanged();
    // Shrinks the columns of every Detail line in proportion so that they fit
    // the report width with their gaps; a line that fits stays as it is.
    void FitColumns();

    // ---- The query-name stack of a pass ----
    XiStringArray& QueryNames() noexcept { return queryNames_; }

private:
    // Places the line after the given one and hands it out.
    void InsertAfter(XiHandle<XiRwReportLineImp>& out, XiHandle<XiRwReportLineImp> line,
                     const XiRwReportLineImp* after);
    // A new line of the binary kind code read from the stream, or empty for
    // a code that names no line that can be read.
    XiHandle<XiRwReportLineImp> MakeLineOfKind(int32_t kind, std::istream& in);

    XiRwReportImp* report_;                      // the owning report; not counted
    XiRwLineEditorLink* editorWindow_ = nullptr; // the attached editor window, or null
    uint8_t editorAttached_ = 0;                 // an editor window is attached
    XiStringArray queryNames_{10};               // names of the queries open at this point of a pass
    XiHandleArray lines_{10};                    // XiRwReportLineImp, in report order
};

// Scales widths so that their sum plus a gap of 3 per column fits the
// report width: with n widths whose sum plus 3n reaches the width, each
// becomes truncate(w * width / (sum + 3n)); otherwise they stay. The sum is
// taken in 32 bits, so wide columns cannot wrap it.
void XiRwFitWidths(uint16_t* widths, int32_t count, int32_t reportWidth);
