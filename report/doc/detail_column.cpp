/*
 * Turns a column's template text into output and moves the column to and from the binary and text
 * forms of a report. Compile cuts the template into literal and expression tokens, and Check binds
 * the aggregates of those expressions; Prepare runs the two in that order. During the run
 * MakeOutputColumn or RefillOutputColumn evaluates the same token list for a line, so Prepare has
 * to come before them and Clear after the last of them. Width, alignment, font and colour are
 * handed over beside the tokens each time.
 */
#include "report/doc/detail_column.h"

#include <cassert>
#include <cstdio>
#include <string>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "report/doc/binary_words.h"
#include "report/doc/detail_keywords.h"
#include "report/doc/detail_line.h"
#include "report/doc/expression_parser.h"
#include "report/doc/expression_token.h"
#include "report/doc/line_group.h"
#include "report/doc/output_line.h"
#include "report/doc/query_scopes.h"
#include "report/doc/report.h"
#include "report/expr/leaf_nodes.h"
#include "report/expr/report_utilities.h"

namespace {

constexpr const char* kMissingBraceText = "Expression missing closing }";
constexpr const char* kUntypedText = "Expression has no value type";
constexpr const char* kNotShownText = "A field of this type cannot be shown as text";

// The first version whose numeric pictures are written in the current form.
constexpr int32_t kPictureFormVersion = 107;

// font, or a copy of an equal font its line already holds (the line's own
// or an earlier column's). A page compares each column's font with the one
// before as it draws a line; copies compare at once, separately read equal
// fonts field by field. The same resolve mask keeps a copy drawing as the
// font itself would.
QFont SharedWithLine(const XiRwReportDetailImp& line, const QFont& font) {
    const auto same = [&font](const QFont& held) {
        return held.resolveMask() == font.resolveMask() && held == font;
    };
    if (same(line.GetFont()))
        return line.GetFont();
    // The line appends a column only after its constructor has returned, so this loop sees the
    // finished earlier columns and not the one being read. It starts with the nearest neighbour.
    for (int32_t i = line.GetColumnCount() - 1; i >= 0; --i)
        if (const QFont& held = line.ColumnAt(i)->GetFont(); same(held))
            return held;
    return font;
}

std::string StdOf(const XiString& text) {
    return std::string(text.c_str(), static_cast<size_t>(text.GetLength()));
}

// Arrays, objects and binary data have no text; a field over one could
// only fail when its line is output.
bool IsShowable(uint32_t type) {
    return type != kXiTypeArray && type != kXiTypeObject && type != kXiTypeBinary;
}

bool ReadText(std::istream& in, std::string& out) {
    out.clear();
    char c = 0;
    while (in.get(c) && c != '\0')
        out += c;
    // The end of the stream closes the text just as a zero byte does; only a bad stream answers
    // false. A record cut off inside the text is left to the reads that follow in ReadBinary.
    return !in.bad();
}

int32_t AlignmentKeyword(uint32_t alignment) {
    switch (alignment) {
    case kRwAlignRight:
        return kRwKwAlignRight;
    case kRwAlignCentre:
        return kRwKwAlignCentre;
    case kRwAlignWrapped:
        return kRwKwAlignWrapped;
    // Left lands here, and so does a code outside the four, which ReadBinary can store because it
    // takes any 16-bit value.
    default:
        return kRwKwAlignLeft;
    }
}

// The alignment of a keyword value; false for a value that is none.
bool AlignmentOfKeyword(int32_t keyword, uint32_t& out) {
    switch (keyword) {
    case kRwKwAlignRight:
        out = kRwAlignRight;
        return true;
    case kRwKwAlignLeft:
        out = kRwAlignLeft;
        return true;
    case kRwKwAlignCentre:
        out = kRwAlignCentre;
        return true;
    case kRwKwAlignWrapped:
        out = kRwAlignWrapped;
        return true;
    default:
        return false;
    }
}

} // namespace

// Example: in "{n,0.00}" the picture is "0.00"; its last zero is at 3 and the point at 1, so two
// decimals remain and the result is "{n,ZZZZZZZZZZ9.99}". A template without a brace, a format, a
// zero or a point before that zero comes back as it was.
XiString XiRwConvertOldPicture(const XiString& text) {
    std::string s = StdOf(text);
    const size_t open = s.find('{');
    if (open == std::string::npos)
        return text;
    const size_t close = s.find('}', open);
    const size_t comma = s.find(',', open);
    // A comma past the closing brace belongs to literal text: in "{n} a, b" the brace closes at 2
    // and the comma stands at 5, so the field has no format to convert.
    if (comma == std::string::npos || (close != std::string::npos && comma > close))
        return text;
    size_t end = close == std::string::npos ? s.size() : close;
    const size_t second = s.find(',', comma + 1);
    if (second != std::string::npos && second < end)
        end = second;
    const std::string picture = s.substr(comma + 1, end - comma - 1);
    const size_t lastZero = picture.rfind('0');
    if (lastZero == std::string::npos)
        return text;
    // The search runs back from the last zero, so a point behind it is not taken. In "0.0##" the
    // zero is at 2 and the point at 1, which gives one decimal.
    const size_t point = picture.rfind('.', lastZero);
    if (point == std::string::npos)
        return text;
    const std::string replaced = "ZZZZZZZZZZ9." + std::string(lastZero - point, '9');
    s.replace(comma + 1, end - comma - 1, replaced);
    return XiString(s.c_str());
}

// ---- Construction ----

XiRwReportColumnImp::XiRwReportColumnImp(XiRwReportDetailImp* line)
    : line_(line), font_(line->GetFont()), template_(XiString()) {
    // font_ is a copy taken now: a font given to the line later does not reach this column.
    // Without a report the width is 0.
    XiRwReportImp* report = line->GetReport();
    width_ = static_cast<uint16_t>(report ? report->GetWidth() : 0);
}

XiRwReportColumnImp::XiRwReportColumnImp(XiRwReportDetailImp* line, XiResourceImp& reader)
    : XiRwReportColumnImp(line) {
    if (!reader.ExpectComposite())
        return;
    while (reader.Next())
        if (!ReadProperty(reader))
            reader.ReportUnknownProperty();
}

XiRwReportColumnImp::XiRwReportColumnImp(const XiRwReportColumnImp& other, XiRwReportDetailImp* line)
    : line_(line), index_(other.index_), width_(other.width_), font_(other.font_), color_(other.color_),
      alignment_(other.alignment_), template_(other.GetTemplate()) {}

bool XiRwReportColumnImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kRwKwFont:
        font_ = SharedWithLine(*line_, XiRwReportDetailImp::ReadFont(reader));
        return true;
    case kRwKwColumnTemplate:
        SetTemplate(reader.GetString());
        return true;
    case kRwKwColumnWidth:
        width_ = static_cast<uint16_t>(reader.GetInteger());
        return true;
    case kRwKwColumnAlignment:
        return AlignmentOfKeyword(reader.GetKeyword(), alignment_);
    case kRwKwTextColor:
        color_ = QColor(QString::fromLatin1(reader.GetString().c_str()));
        return true;
    default:
        return false;
    }
}

// ---- Accessors ----

XiString XiRwReportColumnImp::GetTemplate() const {
    return template_.IsSet() ? template_.AsString() : XiString();
}

void XiRwReportColumnImp::SetTemplate(const XiString& text) {
    template_ = XiValue(text);
}

void XiRwReportColumnImp::SetTemplateValue(const XiValue& value) {
    SetTemplate(value.IsSet() ? value.AsString() : XiString());
}

// ---- The run ----

bool XiRwReportColumnImp::Fail(const XiString& text, uint32_t position) {
    // The answer is false in every case, so that a caller can record an error and return in one
    // statement. A later success does not clear the two fields; they have a meaning only after a
    // false answer.
    errorText_ = text;
    errorPosition_ = position;
    return false;
}

bool XiRwReportColumnImp::Prepare(const XiHandle<XiRwReportConsumerImp>& consumer) {
    return Compile(consumer) && Check();
}

// Example: "Qty {n,9} pcs" gives the literal "Qty " at 0, a field at 5 with expression n and
// format 9, and the literal " pcs" at 9. Positions count from the start of the template. After a
// failure the list still holds the tokens cut before the bad field.
bool XiRwReportColumnImp::Compile(const XiHandle<XiRwReportConsumerImp>& consumer) {
    const std::string text = StdOf(GetTemplate());
    const size_t length = text.size();
    tokens_ = XiMake<XiRwTokenListImp>();
    XiHandle<XiRwReportImp> report;
    report.FromPointer(line_->GetReport());
    size_t i = 0;
    while (i < length) {
        if (text[i] != '{') {
            size_t next = text.find('{', i);
            if (next == std::string::npos)
                next = length;
            tokens_->Append(XiMake<XiRwTokenStringImp>(XiString(text.substr(i, next - i).c_str()),
                                                       static_cast<uint16_t>(i)));
            i = next;
            continue;
        }
        // A field: the expression up to the first comma outside strings and
        // brackets, the format after it, both ending at the first '}'.
        const size_t start = i + 1;
        std::string expression;
        std::string format;
        bool inString = false;
        bool separated = false;
        int32_t depth = 0;
        size_t k = start;
        for (; k < length && text[k] != '}'; ++k) {
            const char c = text[k];
            // k - 1 is at least the position of the opening brace, so the look back stays inside
            // the text. A quote behind a backslash does not open or close a string.
            if (c == '"' && text[k - 1] != '\\')
                inString = !inString;
            if (separated) {
                format += c;
                continue;
            }
            if (!inString && c == ',' && depth == 0) {
                separated = true;
                continue;
            }
            // Brackets are counted so that the comma in "{a[1,2],9}" stays in the expression. A
            // closing bracket with none open leaves the depth at 0, and the next comma still
            // separates.
            if (!inString && c == '[')
                ++depth;
            else if (!inString && c == ']' && depth > 0)
                --depth;
            expression += c;
        }
        if (k >= length)
            return Fail(XiString(kMissingBraceText), static_cast<uint32_t>(length));
        // Moving past the brace comes before the empty test below, whose continue would otherwise
        // meet the same field again without end.
        i = k + 1;
        const XiString source = XiRwTrim(XiString(expression.c_str()));
        // An empty field such as "{}" or "{ ,9}" makes no token and is no error.
        if (source.GetLength() == 0)
            continue;
        const XiRwExpr node = XiRwExprParser::Parse(source, report, consumer, line_->IndexInGroup());
        const uint32_t type = node->GetType();
        if (node.HoldsKind<XiRwExprErrorImp>() || type == kXiTypeUnknown) {
            const XiString message = node->GetErrorText();
            return Fail(message.GetLength() > 0 ? message : XiString(kUntypedText),
                        node->GetPosition() + static_cast<uint32_t>(start));
        }
        if (!IsShowable(type))
            return Fail(XiString(kNotShownText), static_cast<uint32_t>(start));
        std::string trimmed = StdOf(XiRwTrim(XiString(format.c_str())));
        // One pair of quotes round the format is taken off. The size test keeps a lone quote,
        // which is both the first and the last character, from counting as a pair.
        if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"')
            trimmed = trimmed.substr(1, trimmed.size() - 2);
        tokens_->Append(
            XiMake<XiRwTokenExprImp>(node, XiString(trimmed.c_str()), static_cast<uint16_t>(start), report));
    }
    return true;
}

// Literals have no expression to bind. errorPosition_ is written for bound fields too, so it is
// the position of an error only when this answers false.
bool XiRwReportColumnImp::Check() {
    if (tokens_.IsEmpty())
        return true;
    for (int32_t i = 0; i < tokens_->GetCount(); ++i) {
        const XiRwTokenImp* token = tokens_->TokenAt(i);
        if (token->IsLiteral())
            continue;
        int32_t position = static_cast<int32_t>(token->GetPosition());
        const bool bound = XiRwBindIncrementals(*line_, token->GetExpression(), position, errorText_);
        errorPosition_ = static_cast<uint32_t>(position);
        if (!bound)
            return false;
    }
    return true;
}

void XiRwReportColumnImp::Clear() {
    tokens_.Reset();
}

XiHandle<XiRwOutputColumnImp> XiRwReportColumnImp::MakeOutputColumn() const {
    const XiHandle<XiRwTokenListImp> content =
        tokens_.IsSet() ? tokens_->Instantiate() : XiMake<XiRwTokenListImp>();
    return XiMake<XiRwOutputColumnImp>(width_, content, alignment_, font_, color_);
}

bool XiRwReportColumnImp::RefillOutputColumn(XiRwOutputColumnImp& out) const {
    // The shared case is settled before this method changes anything in out; no later step answers
    // false.
    XiRwTokenListImp* content = out.RefillableContent();
    if (!content)
        return false;
    // Without tokens the old content has to go, or the text of the previous line would stay in the
    // column.
    if (tokens_.IsSet())
        tokens_->InstantiateInto(*content);
    else
        content->RemoveAll();
    out.SetLook(width_, alignment_, font_, color_);
    return true;
}

// ---- The file forms ----
//
// Binary record of a column:
//   template    the characters, Latin-1, then one zero byte
//   width       u16 little-endian, hundredths of an inch
//   alignment   u16 little-endian, the alignment code
// Font and colour are not stored: a column read back has the line's font.

bool XiRwReportColumnImp::ReadBinary(std::istream& in, int32_t version) {
    // All three parts are read before any is stored, so a failed read leaves the column as it was.
    std::string text;
    uint16_t width = 0;
    uint16_t alignment = 0;
    if (!ReadText(in, text) || !XiRwReadU16(in, width) || !XiRwReadU16(in, alignment))
        return false;
    XiString stored(text.c_str());
    SetTemplate(version < kPictureFormVersion ? XiRwConvertOldPicture(stored) : stored);
    width_ = width;
    alignment_ = alignment;
    return true;
}

bool XiRwReportColumnImp::WriteBinary(std::ostream& out) const {
    const XiString text = GetTemplate();
    out.write(text.c_str(), text.GetLength());
    out.put('\0');
    XiRwWriteU16(out, width_);
    XiRwWriteU16(out, alignment_);
    return out.good();
}

bool XiRwReportColumnImp::WriteText(XiResNodeBuilder& builder) const {
    if (!XiRwOpenNode(builder, kRwKwColumn, kXiKindComposite))
        return false;
    bool good =
        XiRwPutString(builder, kRwKwColumnTemplate, GetTemplate()) &&
        XiRwPutValue(builder, kRwKwColumnWidth, kXiKindInteger, XiValue(static_cast<int16_t>(width_)));
    // A column without a colour of its own prints in its line's; writing
    // one would fix it to black when the file is read again.
    if (good && color_.isValid())
        good = XiRwPutString(builder, kRwKwTextColor, XiString(color_.name().toLatin1().constData()));
    good = good && XiRwPutValue(builder, kRwKwColumnAlignment, kXiKindKeyword,
                                XiValue(static_cast<int32_t>(AlignmentKeyword(alignment_))));
    // A font with no family name is left out, and the column then reads back with the line's font.
    if (good && !font_.family().isEmpty())
        good = XiRwReportDetailImp::WriteFontNode(builder, font_);
    return good && builder.EndComposite(kRwKwColumn);
}
