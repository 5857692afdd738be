/*
 * Holds a printed line made of columns: its look, its columns, and the output lines it hands to a
 * consumer. Prepare compiles the columns, Step then sends an output line obtained from
 * NextOutputLine, and Clear drops both the compiled columns and the kept output lines. Columns are
 * renumbered after an insertion or removal, and their widths are fitted against the report's
 * width, which is asked of the report each time. Reading and writing exist in a binary and a node
 * form; in both the line's font is written before its columns, because a new column copies the
 * font the line has at that moment.
 */
#include "report/doc/detail_line.h"

#include <cassert>
#include <string>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "platform/os/text_1252.h"
#include "report/doc/binary_words.h"
#include "report/doc/detail_column.h"
#include "report/doc/detail_keywords.h"
#include "report/doc/line_group.h"
#include "report/doc/output_line.h"
#include "report/doc/report.h"
#include "report/doc/report_consumer.h"

namespace {

// One bit each in the style word of a font record, so they combine: bold and underline give 1 + 4
// = 5. Stored records depend on these values.
constexpr uint32_t kStyleBold = 1;
constexpr uint32_t kStyleItalic = 2;
constexpr uint32_t kStyleUnderline = 4;
// The black and white that a line's text and background have unless set.
constexpr const char* kBlackName = "#000000";
constexpr const char* kWhiteName = "#ffffff";

// The text of an XiString is treated as Windows code page 1252 and Qt is given UTF-8, so accented
// letters survive only through this conversion; TextOf goes the other way.
QString QStringOf(const XiString& text) {
    return QString::fromStdString(plat::Utf8From1252(text.c_str()));
}

XiString TextOf(const QString& text) {
    return XiString(plat::Cp1252FromUtf8(text.toStdString()).c_str());
}

XiString NameOf(const QColor& color) {
    return XiString(color.name().toLatin1().constData());
}

QColor ColorNamed(const XiString& name) {
    return QColor(QString::fromLatin1(name.c_str()));
}

// The family of an XI font's family code.
QString FamilyOfCode(int32_t code) {
    switch (code) {
    case 1:
        return QStringLiteral("Courier New");
    case 2:
        return QStringLiteral("Times");
    case 3:
        return QStringLiteral("Helvetica");
    case 4:
        return QStringLiteral("Verdana");
    default:
        return QFont().family();
    }
}

int32_t KeywordOfKind(int32_t detailKind) {
    switch (detailKind) {
    case kRwDetailPageHeader:
        return kRwKwPageHeader;
    case kRwDetailPageFooter:
        return kRwKwPageFooter;
    default:
        return kRwKwDetail;
    }
}

// A brush node: its colour (unset unless given) and style (solid unless
// given); other properties inside are passed over.
QBrush ReadBrush(XiResourceImp& reader) {
    QColor color;
    Qt::BrushStyle style = Qt::SolidPattern;
    if (!reader.ExpectComposite())
        return QBrush(color, style);
    while (reader.Next()) {
        switch (reader.GetKeywordId()) {
        case kRwKwBrushColor:
            color = ColorNamed(reader.GetString());
            break;
        case kRwKwBrushStyle: {
            // Codes 0 (no brush) to 14 (diagonal cross) are taken; 15, a linear gradient, leaves
            // the style as it was.
            const int32_t code = reader.GetInteger();
            // The plain patterns; the gradient and texture styles need more than a colour.
            if (code >= Qt::NoBrush && code <= Qt::DiagCrossPattern)
                style = static_cast<Qt::BrushStyle>(code);
            break;
        }
        default:
            break;
        }
    }
    return QBrush(color, style);
}

} // namespace

// ---- Construction ----

XiRwReportDetailImp::XiRwReportDetailImp(const XiHandle<XiRwReportLineGroupImp>& owner, int32_t detailKind)
    : XiRwColumnsLineImp(owner, kRwLineDetail, 1), detailKind_(detailKind) {
    // The look comes first because the column made next copies the line's font. As the line has no
    // column yet, InsertColumn does not replace the width the column takes from the report.
    InitLook();
    InsertColumn(false, 0);
}

XiRwReportDetailImp::XiRwReportDetailImp(const XiHandle<XiRwReportLineGroupImp>& owner, int32_t detailKind,
                                         XiResourceImp& reader)
    : XiRwColumnsLineImp(owner, kRwLineDetail, 1), detailKind_(detailKind) {
    // No column is made in advance here: the line gets just the columns its node lists.
    InitLook();
    if (!reader.ExpectComposite())
        return;
    while (reader.Next())
        if (!ReadProperty(reader))
            reader.ReportUnknownProperty();
}

XiRwReportDetailImp::XiRwReportDetailImp(const XiRwReportDetailImp& other)
    : XiRwColumnsLineImp(other), xiFont_(other.xiFont_), font_(other.font_), textColor_(other.textColor_),
      background_(other.background_), previewName_(other.previewName_), previewFooter_(other.previewFooter_),
      detailKind_(other.detailKind_) {
    // The columns are copied one by one, each bound to this line instead of the other. The kept
    // output lines are not among the members copied, so this line makes its own.
    for (int32_t i = 0; i < other.columns_.GetCount(); ++i)
        columns_.Append(XiMake<XiRwReportColumnImp>(*other.ColumnAt(i), this));
}

XiRwReportDetailImp::~XiRwReportDetailImp() = default;

void XiRwReportDetailImp::InitLook() {
    XiFontGet(xiFont_, 0, 10, false, false, false);
    const XiRwReportImp* report = GetReport();
    font_ = report ? QFont(report->defaultFontFamily, report->defaultFontSize) : QFont();
    font_.setWeight(QFont::Normal);
    font_.setItalic(false);
    textColor_ = QColor(QStringLiteral("black"));
    background_ = QBrush(QColor(QStringLiteral("white")), Qt::SolidPattern);
}

int32_t XiRwReportDetailImp::ReportWidth() const {
    const XiRwReportImp* report = GetReport();
    return report ? report->GetWidth() : 0;
}

// ---- The run ----

bool XiRwReportDetailImp::Prepare(const XiHandle<XiRwReportConsumerImp>& consumer,
                                  const XiHandle<XiCvContextImp>&) {
    for (int32_t i = 0; i < columns_.GetCount(); ++i) {
        XiRwReportColumnImp* column = ColumnAt(i);
        if (!column->Prepare(consumer)) {
            SetErrorText(column->GetErrorText());
            return false;
        }
    }
    return true;
}

void XiRwReportDetailImp::Clear() {
    keptLines_.clear();
    for (int32_t i = 0; i < columns_.GetCount(); ++i)
        ColumnAt(i)->Clear();
    XiRwColumnsLineImp::Clear();
}

bool XiRwReportDetailImp::Step(const XiHandle<XiRwReportConsumerImp>& consumer) {
    // When the base class answers false, no line is output. The level is asked of the report at
    // each step, and is 0 without one.
    if (!XiRwColumnsLineImp::Step(consumer))
        return false;
    const XiRwReportImp* report = GetReport();
    const auto level = static_cast<uint16_t>(report ? report->GetCountedLevel() : 0);
    return consumer->OutputLine(NextOutputLine(level));
}

// Output lines are reused in a ring, oldest first. While the consumer lets go of each line before
// the next step, one line is refilled again and again. While it holds on to them, each call adds a
// line, until the ring would pass kKeptLines and its oldest is dropped from the ring; the
// consumer's own reference keeps that one alive.
XiHandle<XiRwOutputLineImp> XiRwReportDetailImp::NextOutputLine(uint16_t level) {
    if (!keptLines_.empty()) {
        // The handle is taken out of the ring before the test, because RefillKeptLine wants a
        // reference count of 1 and the ring's own reference would make it 2.
        XiHandle<XiRwOutputLineImp> oldest = std::move(keptLines_.front());
        keptLines_.pop_front();
        if (RefillKeptLine(*oldest, level)) {
            keptLines_.push_back(oldest);
            return oldest;
        }
        // Held elsewhere, it stays in the ring while the ring has room; a
        // line half refilled is dropped.
        if (oldest->GetRefCount() > 1)
            keptLines_.push_front(std::move(oldest));
    }
    auto line = XiMake<XiRwOutputLineImp>(static_cast<uint32_t>(detailKind_), level, font_, background_);
    line->SetPreviewName(previewName_);
    line->SetPreviewFooter(previewFooter_ != 0);
    line->SetTextColor(textColor_);
    for (int32_t i = 0; i < columns_.GetCount(); ++i)
        line->AppendColumn(ColumnAt(i)->MakeOutputColumn());
    keptLines_.push_back(line);
    if (keptLines_.size() > kKeptLines)
        keptLines_.pop_front();
    return line;
}

// The counts of the line and its columns are tested before the first change, so a line turned down
// there is left as it was. If a column's content proves to be shared later, the line is already
// partly overwritten; its count is 1 then, and NextOutputLine lets it go.
bool XiRwReportDetailImp::RefillKeptLine(XiRwOutputLineImp& line, uint16_t level) {
    // A consumer that keeps a line (a page waiting for its footer, the
    // preview's store) holds it or its columns; such a line stays as made.
    if (line.GetRefCount() != 1 || line.GetColumnCount() != columns_.GetCount())
        return false;
    for (int32_t i = 0; i < columns_.GetCount(); ++i)
        if (line.ColumnAt(i)->GetRefCount() != 1)
            return false;
    // Restart and the setters below repeat what NextOutputLine gives a new line. A property added
    // to one place has to be added to the other, or refilled lines would differ from new ones.
    line.Restart(static_cast<uint32_t>(detailKind_), level, font_, background_);
    line.SetPreviewName(previewName_);
    line.SetPreviewFooter(previewFooter_ != 0);
    line.SetTextColor(textColor_);
    for (int32_t i = 0; i < columns_.GetCount(); ++i)
        if (!ColumnAt(i)->RefillOutputColumn(*line.ColumnAt(i)))
            return false;
    return true;
}

void XiRwReportDetailImp::ShowInEditor(const XiHandle<XiRwReportConsumerImp>& consumer) {
    // Unlike Prepare, this goes on after a failure, so the editor is shown each column in error.
    // Without an owner or an editor nothing is prepared.
    XiRwLineEditorLink* editor = GetOwner() ? GetOwner()->GetEditor() : nullptr;
    if (!editor)
        return;
    for (int32_t i = 0; i < columns_.GetCount(); ++i)
        if (!ColumnAt(i)->Prepare(consumer))
            editor->ShowColumn(*this, i);
}

void XiRwReportDetailImp::Clone(XiHandle<XiRwReportLineImp>& out) const {
    out = XiMake<XiRwReportDetailImp>(*this);
}

// ---- Properties: the columns' templates ----

void XiRwReportDetailImp::GetProperty(XiValue& out, int32_t index) const {
    if (index >= 0 && index < columns_.GetCount())
        out = ColumnAt(index)->GetTemplateValue();
    else
        out.Reset();
}

void XiRwReportDetailImp::SetProperty(int32_t index, const XiValue& value) {
    if (index >= 0 && index < columns_.GetCount())
        ColumnAt(index)->SetTemplateValue(value);
}

// ---- Columns ----

XiRwReportColumnImp* XiRwReportDetailImp::ColumnAt(int32_t index) const noexcept {
    assert(index >= 0 && index < columns_.GetCount() && "column index inside the line");
    return columns_.AtAs<XiRwReportColumnImp>(index);
}

uint16_t XiRwReportDetailImp::GetColumnWidth(int32_t index) const {
    return ColumnAt(index)->GetWidth();
}

void XiRwReportDetailImp::SetColumnWidth(int32_t index, uint16_t width) {
    ColumnAt(index)->SetWidth(width);
}

uint32_t XiRwReportDetailImp::GetColumnAlignment(int32_t index) const {
    return ColumnAt(index)->GetAlignment();
}

void XiRwReportDetailImp::SetColumnAlignment(int32_t index, uint32_t alignment) {
    ColumnAt(index)->SetAlignment(alignment);
}

QFont XiRwReportDetailImp::GetColumnFont(int32_t index) const {
    return ColumnAt(index)->GetFont();
}

void XiRwReportDetailImp::SetColumnFont(const QFont& font, int32_t index) {
    ColumnAt(index)->SetFont(font);
}

QColor XiRwReportDetailImp::GetColumnColor(int32_t index) const {
    return ColumnAt(index)->GetColor();
}

void XiRwReportDetailImp::SetColumnColor(const QColor& color, int32_t index) {
    ColumnAt(index)->SetColor(color);
}

void XiRwReportDetailImp::InsertColumn(bool after, int32_t index) {
    const int32_t count = columns_.GetCount();
    // An insertion point outside 0 to count means the end: with 3 columns, inserting after column
    // 2 gives position 3, and index 7 ends up at 3 as well.
    int32_t position = after ? index + 1 : index;
    if (position < 0 || position > count)
        position = count;
    auto column = XiMake<XiRwReportColumnImp>(this);
    if (count > 0) {
        // The free width is measured before the new column is in the line. With a report of 800
        // and columns totalling 650 it is 150, which is taken if it lies between the minimum and
        // the default width; otherwise the default is used. FitColumns follows in either case.
        const int32_t free = ReportWidth() - TotalWidth(0, count);
        column->SetWidth(free > kRwDefaultColumnWidth || free < kRwMinColumnWidth
                             ? kRwDefaultColumnWidth
                             : static_cast<uint16_t>(free));
    }
    columns_.InsertAt(column, position);
    Renumber();
    FitColumns();
}

void XiRwReportDetailImp::RemoveColumn(int32_t index) {
    // The last column cannot be removed; the request is ignored. The widths of the remaining
    // columns do not change.
    if (columns_.GetCount() <= 1)
        return;
    assert(index >= 0 && index < columns_.GetCount() && "column index inside the line");
    columns_.RemoveAt(index);
    Renumber();
}

void XiRwReportDetailImp::Renumber() {
    for (int32_t i = 0; i < columns_.GetCount(); ++i)
        ColumnAt(i)->SetIndex(static_cast<uint16_t>(i));
}

int32_t XiRwReportDetailImp::TotalWidth(int32_t first, int32_t last) const {
    int32_t total = 0;
    for (int32_t i = first; i < last; ++i)
        total += ColumnAt(i)->GetWidth();
    return total;
}

// Takes the excess from the columns first to last - 1 in turn until the line fits, none going
// below the minimum width. With a report of 800 and widths 300, 400 and 250 the total is 950;
// starting at 1, the second column becomes 800 - 950 + 400 = 250, if the minimum allows it, and
// the next round returns. When the minimum stops each column, the total can stay above the
// report's width.
void XiRwReportDetailImp::FitColumnsFrom(int32_t first, int32_t last) {
    const int32_t reportWidth = ReportWidth();
    const int32_t count = columns_.GetCount();
    for (int32_t i = first; i < last; ++i) {
        const int32_t total = TotalWidth(0, count);
        if (total <= reportWidth)
            return;
        const int32_t width = reportWidth - total + ColumnAt(i)->GetWidth();
        ColumnAt(i)->SetWidth(static_cast<uint16_t>(width < kRwMinColumnWidth ? kRwMinColumnWidth : width));
    }
}

// ---- Look ----

void XiRwReportDetailImp::SetFont(const QFont& font) {
    // Existing columns have fonts of their own and keep them; only columns made later copy this
    // one.
    font_ = font;
    XiFontGet(xiFont_, 0, font.pointSize(), font.bold(), font.italic(), font.underline());
}

void XiRwReportDetailImp::SetXiFont(const XiFontHandle& font) {
    assert(font.IsSet() && "an XI font to take");
    xiFont_ = font;
    QFont made(FamilyOfCode(font->GetFamily()));
    made.setPointSize(font->GetSize());
    made.setBold(font->IsBold());
    made.setUnderline(font->IsUnderline());
    made.setItalic(font->IsItalic());
    // font_ is set directly and not through SetFont, which would replace the handle just taken
    // with a font built from the Qt values.
    font_ = made;
}

void XiRwReportDetailImp::SetBackground(const QBrush& brush) {
    background_.setColor(brush.color());
    background_.setStyle(brush.style());
}

bool XiRwReportDetailImp::IsDefaultExpandLevel() const {
    const XiRwReportImp* report = GetReport();
    return report && report->defaultExpandLevel == previewName_;
}

// ---- Reading ----

QFont XiRwReportDetailImp::ReadFont(XiResourceImp& reader) {
    // Serves the line's and the columns' font nodes alike. It starts from the application's font
    // at 10 points and applies the properties in node order, so a family that follows a face
    // replaces it.
    QFont font;
    font.setPointSize(10);
    if (!reader.ExpectComposite())
        return font;
    while (reader.Next()) {
        switch (reader.GetKeywordId()) {
        case kRwKwFontFace:
            switch (reader.GetKeyword()) {
            case kRwKwFaceDefault:
                font.setFamily(QFont().family());
                break;
            case kRwKwFaceCourier:
                font.setFamily(QStringLiteral("Courier New"));
                break;
            case kRwKwFaceTimes:
                font.setFamily(QStringLiteral("Times"));
                break;
            case kRwKwFaceHelvetica:
                font.setFamily(QStringLiteral("Helvetica"));
                break;
            case kRwKwFaceVerdana:
                font.setFamily(QStringLiteral("Verdana"));
                break;
            default:
                break;
            }
            break;
        case kRwKwFontBold:
            font.setBold(reader.GetBoolean());
            break;
        case kRwKwFontItalic:
            font.setItalic(reader.GetBoolean());
            break;
        case kRwKwFontUnderline:
            font.setUnderline(reader.GetBoolean());
            break;
        case kRwKwFontSize: {
            const int32_t size = reader.GetInteger();
            if (size > 0)
                font.setPointSize(size);
            break;
        }
        case kRwKwFontFamily:
            font.setFamily(QStringOf(reader.GetString()));
            break;
        default:
            reader.ReportUnknownProperty();
        }
    }
    return font;
}

bool XiRwReportDetailImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kRwKwFont: {
        QFont font = ReadFont(reader);
        // ReadFont has already read the node. A false answer makes the constructor report the
        // property, and the line keeps the font it had.
        if (font.family().isEmpty())
            return false;
        // Helvetica is not installed where reports run; Arial has its metrics.
        if (font.family() == QLatin1String("Helvetica"))
            font.setFamily(QStringLiteral("Arial"));
        SetFont(font);
        return true;
    }
    case kRwKwColumn: {
        // The column's constructor copies the line's font and looks for equal fonts in the line,
        // so the line's font node has to come before its columns. The count before the append is
        // the new column's index.
        auto column = XiMake<XiRwReportColumnImp>(this, reader);
        column->SetIndex(static_cast<uint16_t>(columns_.GetCount()));
        columns_.Append(column);
        return true;
    }
    case kRwKwTextColor:
        textColor_ = ColorNamed(reader.GetString());
        return true;
    case kRwKwPreviewName:
        previewName_ = QStringOf(reader.GetString());
        return true;
    case kRwKwPreviewFooter:
        previewFooter_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case kRwKwBrush:
        SetBackground(ReadBrush(reader));
        return true;
    default:
        return false;
    }
}

// ---- The file forms ----
//
// Binary payload of a Detail line (after the kind code and the detail kind):
//   font          font record (WriteFontRecord)
//   column count  u16 little-endian
//   columns       one column record each, left to right

void XiRwReportDetailImp::WriteFontRecord(std::ostream& out, const QFont& font) {
    const QByteArray family = font.family().toLatin1();
    // The length counts the closing zero: "Arial" is stored as 6, five letters and the zero.
    // Latin-1 has one byte a letter, so the array's size is the number of bytes written.
    XiRwWriteU16(out, static_cast<uint32_t>(family.size() + 1));
    out.write(family.constData(), family.size());
    out.put('\0');
    XiRwWriteU32(out, static_cast<uint32_t>(font.pointSize()));
    const uint32_t bits = (font.bold() ? kStyleBold : 0) | (font.italic() ? kStyleItalic : 0) |
                          (font.underline() ? kStyleUnderline : 0);
    XiRwWriteU32(out, bits);
}

bool XiRwReportDetailImp::ReadFontRecord(std::istream& in, QFont& out) {
    uint16_t length = 0;
    if (!XiRwReadU16(in, length))
        return false;
    std::string family(length, '\0');
    if (length > 0 && !in.read(family.data(), length))
        return false;
    // The family ends at the first zero, the one WriteFontRecord puts there; a record without one
    // uses the whole length.
    family.resize(family.find('\0') == std::string::npos ? family.size() : family.find('\0'));
    uint32_t size = 0;
    uint32_t bits = 0;
    if (!XiRwReadU32(in, size) || !XiRwReadU32(in, bits))
        return false;
    QFont font(QString::fromLatin1(family.c_str()));
    if (size > 0 && size < 0x10000)
        font.setPointSize(static_cast<int>(size));
    font.setWeight(QFont::Normal);
    font.setBold((bits & kStyleBold) != 0);
    font.setItalic((bits & kStyleItalic) != 0);
    font.setUnderline((bits & kStyleUnderline) != 0);
    out = font;
    return true;
}

bool XiRwReportDetailImp::ReadBinary(std::istream& in) {
    const XiRwReportImp* report = GetReport();
    // Without a report, 200 stands in; being above 107, it keeps the columns from converting their
    // pictures.
    const int32_t version = report ? report->GetVersion() : 200;
    if (!ReadFontRecord(in, font_))
        return false;
    uint16_t count = 0;
    if (!XiRwReadU16(in, count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        // A line made without a reader already has one column. The first record fills that one
        // instead of adding another, so for such a line a count of 3 ends with 3 columns.
        if (i == 0 && columns_.GetCount() > 0) {
            if (!ColumnAt(0)->ReadBinary(in, version))
                return false;
            continue;
        }
        auto column = XiMake<XiRwReportColumnImp>(this);
        if (!column->ReadBinary(in, version))
            return false;
        columns_.InsertAt(column, i > columns_.GetCount() ? -1 : i);
    }
    if (!in.good())
        return false;
    // Inserted columns still have index 0 at this point, and the widths in the record may not suit
    // this report.
    Renumber();
    FitColumns();
    return true;
}

bool XiRwReportDetailImp::WriteBinary(std::ostream& out) const {
    // The kind code and detail kind written here are not read by ReadBinary, which starts at the
    // font; its caller must have taken them off the stream. Colours, brush and preview properties
    // have no place in this form.
    XiRwWriteU16(out, kRwLineDetail);
    XiRwWriteU16(out, static_cast<uint32_t>(detailKind_));
    WriteFontRecord(out, font_);
    XiRwWriteU16(out, static_cast<uint32_t>(columns_.GetCount()));
    for (int32_t i = 0; i < columns_.GetCount(); ++i)
        if (!ColumnAt(i)->WriteBinary(out))
            return false;
    return out.good();
}

bool XiRwReportDetailImp::WriteFontNode(XiResNodeBuilder& builder, const QFont& font) {
    bool good =
        XiRwOpenNode(builder, kRwKwFont, kXiKindComposite) &&
        XiRwPutString(builder, kRwKwFontFamily, XiString(font.family().toLatin1().constData())) &&
        XiRwPutValue(builder, kRwKwFontSize, kXiKindInteger, XiValue(static_cast<int16_t>(font.pointSize())));
    if (good && font.bold())
        good = XiRwPutValue(builder, kRwKwFontBold, kXiKindBoolean, XiValue(true));
    if (good && font.italic())
        good = XiRwPutValue(builder, kRwKwFontItalic, kXiKindBoolean, XiValue(true));
    if (good && font.underline())
        good = XiRwPutValue(builder, kRwKwFontUnderline, kXiKindBoolean, XiValue(true));
    return good && builder.EndComposite(kRwKwFont);
}

bool XiRwReportDetailImp::WriteText(XiResNodeBuilder& builder) const {
    const int32_t keyword = KeywordOfKind(detailKind_);
    if (!XiRwOpenNode(builder, keyword, kXiKindComposite))
        return false;
    bool good = true;
    // A font chosen for the line is kept; the report's default font is what
    // a line without a font node reads back with.
    if (const XiRwReportImp* report = GetReport()) {
        // This is the family and size InitLook gives a line, so a font that differs in neither and
        // has no style needs no node.
        const QFont plain(report->defaultFontFamily, report->defaultFontSize);
        if (font_.family() != plain.family() || font_.pointSize() != plain.pointSize() || font_.bold() ||
            font_.italic() || font_.underline())
            good = WriteFontNode(builder, font_);
    }
    // The page header and footer nodes have no preview name or footer.
    const bool inPreview = detailKind_ == kRwDetailDetail;
    if (good && inPreview && !previewName_.isEmpty())
        good = XiRwPutString(builder, kRwKwPreviewName, TextOf(previewName_));
    if (good && inPreview && previewFooter_)
        good = XiRwPutValue(builder, kRwKwPreviewFooter, kXiKindBoolean, XiValue(true));
    if (good && textColor_.name() != QLatin1String(kBlackName))
        good = XiRwPutString(builder, kRwKwTextColor, NameOf(textColor_));
    if (good && background_.color().name() != QLatin1String(kWhiteName)) {
        good = XiRwOpenNode(builder, kRwKwBrush, kXiKindComposite) &&
               XiRwPutString(builder, kRwKwBrushColor, NameOf(background_.color())) &&
               XiRwPutValue(builder, kRwKwBrushStyle, kXiKindInteger,
                            XiValue(static_cast<int16_t>(background_.style()))) &&
               builder.EndComposite(kRwKwBrush);
    }
    // Columns go last, after the line's font, and from left to right, since ReadProperty numbers
    // them in the order it meets them.
    for (int32_t i = 0; good && i < columns_.GetCount(); ++i)
        good = ColumnAt(i)->WriteText(builder);
    return good && builder.EndComposite(keyword);
}
