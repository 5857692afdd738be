/*
 * Builds, stores, reads and writes the ordered line list of a report. The constructor puts the two
 * fixed lines in place, and the insert methods and both readers then add lines to that same list.
 * Text input arrives one property at a time through ReadTextLine, while ReadBinary takes a whole
 * counted list and lets MakeLineOfKind turn each kind code into an empty line that then reads its
 * own payload. Writing hands the work to the lines in list order. An attached editor is told after
 * a good binary read and when the width changes; FitColumns works on the column widths of the
 * lines themselves.
 */
#include "report/doc/line_group.h"

#include <cassert>
#include <vector>

#include "core/defs/resource_reader.h"
#include "db/core/database.h"
#include "report/doc/open_section_line.h"
#include "report/doc/query_open_line.h"
#include "report/doc/detail_keywords.h"
#include "report/doc/detail_line.h"
#include "report/doc/report.h"
#include "report/doc/simple_lines.h"

namespace {

// Keywords of the line nodes of the text form.
enum : int32_t {
    kKwClearHeaders = 5008,
    kKwPageBreak = 5009,
    kKwQueryClose = 5010,
    kKwSectionShort = 5011,
    kKwQueryOpen = 5012,
    kKwSection = 5045,
};

// Low byte first, then sign-extended from 16 bits: bytes 2C 01 give 300, FF FF give -1. On a short
// read out keeps its old value.
bool ReadWord(std::istream& in, int32_t& out) {
    unsigned char bytes[2];
    if (!in.read(reinterpret_cast<char*>(bytes), 2))
        return false;
    out = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

// Keeps the low 16 bits and does not look at the stream state; WriteBinary checks that once at its
// end.
void WriteWord(std::ostream& out, int32_t value) {
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
    out.write(bytes, 2);
}

} // namespace

XiRwReportLineGroupImp::XiRwReportLineGroupImp(const XiHandle<XiRwReportImp>& report)
    : report_(report.Get()) {
    IncRef(); // the two lines take handles to the group while it is made
    {
        // Without the extra count taken above, the release of this handle could bring the count to
        // zero and delete the group inside its own constructor. The inner block makes sure self is
        // gone before that count is given back.
        const XiHandle<XiRwReportLineGroupImp> self(this);
        // Both inserts go to index 0, so the end line is made first and the begin line then pushes
        // it to index 1.
        lines_.InsertAt(XiMake<XiRwReportEndImp>(self), 0);
        lines_.InsertAt(XiMake<XiRwReportBeginImp>(self), 0);
    }
    DecRef();
}

XiRwReportLineGroupImp::~XiRwReportLineGroupImp() = default;

// Pointer and flag change together, because GetEditor trusts the flag before it hands out the
// pointer. A second attach replaces the first window.
void XiRwReportLineGroupImp::AttachEditor(XiRwLineEditorLink* editor) noexcept {
    editorWindow_ = editor;
    editorAttached_ = 1;
}

void XiRwReportLineGroupImp::DetachEditor() noexcept {
    editorWindow_ = nullptr;
    editorAttached_ = 0;
}

void XiRwReportLineGroupImp::GetReport(XiHandle<XiRwReportImp>& out) const {
    out.FromPointer(report_);
}

int16_t XiRwReportLineGroupImp::GetWidth() const {
    return report_ ? report_->GetWidth() : 0;
}

void XiRwReportLineGroupImp::GetDatabaseAt(XiHandle<XiDbDatabaseImp>& out, int32_t index) const {
    if (report_)
        report_->GetDatabaseAt(out, index);
    else
        out.Reset();
}

void XiRwReportLineGroupImp::GetLineAt(XiHandle<XiRwReportLineImp>& out, int32_t index) const {
    assert(index >= 0 && index < lines_.GetCount());
    out.FromPointer(LineAt(index));
}

void XiRwReportLineGroupImp::InsertAt(const XiHandle<XiRwReportLineImp>& line, int32_t index) {
    lines_.InsertAt(line, index);
}

// Compares object identity, not content, so two page breaks are different lines.
int32_t XiRwReportLineGroupImp::IndexOf(const XiRwReportLineImp* line) const noexcept {
    for (int32_t i = 0; i < lines_.GetCount(); ++i)
        if (lines_.At(i).Get() == line)
            return i;
    return -1;
}

void XiRwReportLineGroupImp::Remove(const XiRwReportLineImp* line) {
    const int32_t index = IndexOf(line);
    if (index >= 0)
        lines_.RemoveAt(index);
}

// Index 1 is removed again and again as the rest slide down: five lines take three passes and
// leave the two fixed ones.
void XiRwReportLineGroupImp::Clear() {
    while (lines_.GetCount() >= 3)
        lines_.RemoveAt(1);
}

// The list gets the line before the handle is moved into out, so the caller and the group both end
// up holding it.
void XiRwReportLineGroupImp::InsertAfter(XiHandle<XiRwReportLineImp>& out, XiHandle<XiRwReportLineImp> line,
                                         const XiRwReportLineImp* after) {
    lines_.InsertAt(line, IndexOf(after) + 1);
    out = std::move(line);
}

// The handle made from this needs a group that is already counted elsewhere, as in the other
// insert methods.
void XiRwReportLineGroupImp::InsertQueryClose(XiHandle<XiRwReportLineImp>& out,
                                              const XiRwReportLineImp* after) {
    InsertAfter(out, XiMake<XiRwReportQueryCloseImp>(XiHandle<XiRwReportLineGroupImp>(this)), after);
}

void XiRwReportLineGroupImp::InsertPageBreak(XiHandle<XiRwReportLineImp>& out,
                                             const XiRwReportLineImp* after) {
    InsertAfter(out, XiMake<XiRwReportPageBreakImp>(XiHandle<XiRwReportLineGroupImp>(this)), after);
}

void XiRwReportLineGroupImp::InsertClearHeaders(XiHandle<XiRwReportLineImp>& out,
                                                const XiRwReportLineImp* after) {
    InsertAfter(out, XiMake<XiRwReportClearHeadersImp>(XiHandle<XiRwReportLineGroupImp>(this)), after);
}

void XiRwReportLineGroupImp::InsertQueryOpen(XiHandle<XiRwReportLineImp>& out,
                                             const XiRwReportLineImp* after) {
    InsertAfter(out, XiMake<XiRwReportQueryOpenImp>(XiHandle<XiRwReportLineGroupImp>(this)), after);
}

void XiRwReportLineGroupImp::InsertSectionOpen(XiHandle<XiRwReportLineImp>& out,
                                               const XiRwReportLineImp* after) {
    InsertAfter(out, XiMake<XiRwReportSectionOpenImp>(XiHandle<XiRwReportLineGroupImp>(this)), after);
}

void XiRwReportLineGroupImp::InsertDetail(XiHandle<XiRwReportLineImp>& out, const XiRwReportLineImp* after,
                                          int32_t detailKind) {
    InsertAfter(out, XiMake<XiRwReportDetailImp>(XiHandle<XiRwReportLineGroupImp>(this), detailKind), after);
}

// Lines built with the reader take their content from it; the other three kinds have nothing to
// pass on. An unknown keyword leaves the list unchanged.
bool XiRwReportLineGroupImp::ReadTextLine(XiResourceImp& reader) {
    const XiHandle<XiRwReportLineGroupImp> self(this);
    XiHandle<XiRwReportLineImp> line;
    switch (reader.GetKeywordId()) {
    case kKwClearHeaders:
        line = XiMake<XiRwReportClearHeadersImp>(self);
        break;
    case kKwPageBreak:
        line = XiMake<XiRwReportPageBreakImp>(self);
        break;
    case kKwQueryClose:
        line = XiMake<XiRwReportQueryCloseImp>(self);
        break;
    case kKwQueryOpen:
        line = XiMake<XiRwReportQueryOpenImp>(self, reader);
        break;
    case kKwSectionShort:
    // Two keywords lead to the same line class.
    case kKwSection:
        line = XiMake<XiRwReportSectionOpenImp>(self, reader);
        break;
    case kRwKwDetail:
        line = XiMake<XiRwReportDetailImp>(self, kRwDetailDetail, reader);
        break;
    case kRwKwPageHeader:
        line = XiMake<XiRwReportDetailImp>(self, kRwDetailPageHeader, reader);
        break;
    case kRwKwPageFooter:
        line = XiMake<XiRwReportDetailImp>(self, kRwDetailPageFooter, reader);
        break;
    default:
        reader.ReportUnknownProperty();
        return false;
    }
    // The last index belongs to the end line, so inserting there goes just before it: with two
    // lines the new one lands at 1, the next at 2, which keeps file order.
    lines_.InsertAt(line, lines_.GetCount() - 1);
    return true;
}

XiHandle<XiRwReportLineImp> XiRwReportLineGroupImp::MakeLineOfKind(int32_t kind, std::istream& in) {
    const XiHandle<XiRwReportLineGroupImp> self(this);
    switch (kind) {
    case kRwLineQueryOpen:
        return XiMake<XiRwReportQueryOpenImp>(self);
    case kRwLineSectionOpen:
        return XiMake<XiRwReportSectionOpenImp>(self);
    case kRwLineDetail: {
        // A Detail record names its detail kind before its payload.
        int32_t detailKind = 0;
        // The range test relies on the page header being the lowest detail kind and the detail the
        // highest.
        if (!ReadWord(in, detailKind) || detailKind < kRwDetailPageHeader || detailKind > kRwDetailDetail)
            return XiHandle<XiRwReportLineImp>();
        return XiMake<XiRwReportDetailImp>(self, detailKind);
    }
    case kRwLineQueryClose:
        return XiMake<XiRwReportQueryCloseImp>(self);
    case kRwLinePageBreak:
        return XiMake<XiRwReportPageBreakImp>(self);
    case kRwLineClearHeaders:
        return XiMake<XiRwReportClearHeadersImp>(self);
    default: // Report Start and End are never stored; others come with their classes
        return XiHandle<XiRwReportLineImp>();
    }
}

bool XiRwReportLineGroupImp::ReadBinary(std::istream& in) {
    int32_t count = 0;
    if (!ReadWord(in, count))
        return false;
    int32_t inserted = 0;
    bool good = true;
    for (int32_t i = 0; i < count && good; ++i) {
        int32_t kind = 0;
        XiHandle<XiRwReportLineImp> line;
        // The kind word must be read first, since a Detail takes one more word from the stream
        // inside MakeLineOfKind.
        good = ReadWord(in, kind) && (line = MakeLineOfKind(kind, in)).IsSet();
        if (!good)
            break;
        // The line is inserted and counted before its payload is read, so a payload that fails is
        // undone with the rest. Lines already in the group end up after the new ones.
        lines_.InsertAt(line, 1 + inserted);
        ++inserted;
        good = line->ReadBinary(in);
    }
    if (!good) {
        // If the third payload fails, inserted is 3 and indexes 3, 2 and 1 go. Earlier lines slide
        // back to their old places.
        for (int32_t i = inserted; i >= 1; --i)
            lines_.RemoveAt(i);
        return false;
    }
    // Reached on success alone; after a failure the list is as before, so the editor's rows still
    // match.
    if (XiRwLineEditorLink* editor = GetEditor())
        editor->BuildRows();
    return true;
}

bool XiRwReportLineGroupImp::WriteBinary(std::ostream& out) const {
    WriteWord(out, lines_.GetCount() - 2);
    // The loop also visits the two fixed lines, which the count leaves out, so they must write no
    // bytes or a reader would lose its place.
    for (int32_t i = 0; i < lines_.GetCount(); ++i)
        if (!LineAt(i)->WriteBinary(out))
            return false;
    return out.good();
}

bool XiRwReportLineGroupImp::WriteText(XiResNodeBuilder& builder) const {
    for (int32_t i = 0; i < lines_.GetCount(); ++i)
        if (!LineAt(i)->WriteText(builder))
            return false;
    return true;
}

void XiRwReportLineGroupImp::WidthChanged() {
    if (XiRwLineEditorLink* editor = GetEditor())
        editor->RefreshDetailRows();
}

void XiRwFitWidths(uint16_t* widths, int32_t count, int32_t reportWidth) {
    int32_t used = 3 * count;
    for (int32_t i = 0; i < count; ++i)
        used += widths[i];
    // With no columns used is 0, and returning here avoids a division by zero.
    if (used == 0 || used < reportWidth)
        return;
    // Widths 100 and 200 with report width 153 give used = 6 + 300 = 306 and scale 0.5, so they
    // become 50 and 100. The cast keeps the division from being done in integers, which would give
    // 0.
    const double scale = static_cast<double>(reportWidth) / used;
    for (int32_t i = 0; i < count; ++i)
        widths[i] = static_cast<uint16_t>(static_cast<int32_t>(widths[i] * scale));
}

void XiRwReportLineGroupImp::FitColumns() {
    const int32_t width = GetWidth();
    for (int32_t i = 0; i < lines_.GetCount(); ++i) {
        XiRwReportLineImp* line = LineAt(i);
        // The type test guards the static_cast below; the kind code alone is not relied on.
        if (line->GetKind() != kRwLineDetail || !line->IsKindOf(XiRwColumnsLineImp::StaticTypeId()))
            continue;
        auto* detail = static_cast<XiRwColumnsLineImp*>(line);
        const int32_t n = detail->GetColumnCount();
        std::vector<uint16_t> widths(n > 0 ? n : 0);
        for (int32_t c = 0; c < n; ++c)
            widths[c] = detail->GetColumnWidth(c);
        XiRwFitWidths(widths.data(), n, width);
        // Widths are written back even when nothing was scaled.
        for (int32_t c = 0; c < n; ++c)
            detail->SetColumnWidth(c, widths[c]);
    }
}
