#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include <QColor>
#include <QFont>

#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"
#include "report/doc/report_token.h"

class XiResNodeBuilder;
class XiResourceImp;
class XiRwOutputColumnImp;
class XiRwReportConsumerImp;
class XiRwReportDetailImp;

// One column of a Detail line: a width in hundredths of an inch, an
// alignment (XiRwColumnAlignment), a font, a colour (invalid: the line's
// text colour) and a template of literal text and fields. A field is
// "{expression}" or "{expression,format}"; the separating comma is the
// first outside double quotes and square brackets, and the first "}" ends
// the field.
//
// Before a run the column compiles its template into a token list and
// checks the fields' aggregates against the queries open at its line; at
// each step it makes an output column of the evaluated tokens. The column
// belongs to its line (a plain pointer back; the line outlives it).
class XiRwReportColumnImp : public XiImp {
    XI_TYPE_OWN(XiRwReportColumnImp)

public:
    // A new column: as wide as the report, empty template, left aligned,
    // the line's font, no colour of its own.
    explicit XiRwReportColumnImp(XiRwReportDetailImp* line);
    // The same, then the properties of the column node at the reader. A
    // node without a width keeps the report's width.
    XiRwReportColumnImp(XiRwReportDetailImp* line, XiResourceImp& reader);
    // A copy for the line: index, width, alignment, template (a value of its
    // own), font and colour; nothing compiled.
    XiRwReportColumnImp(const XiRwReportColumnImp& other, XiRwReportDetailImp* line);
    XiRwReportColumnImp(const XiRwReportColumnImp&) = delete;
    XiRwReportColumnImp& operator=(const XiRwReportColumnImp&) = delete;

    // ---- The run ----
    // Compile, then Check; false with the error text and position set.
    [[nodiscard]] bool Prepare(const XiHandle<XiRwReportConsumerImp>& consumer);
    // Cuts the template into literals and parsed fields. False for a field
    // without its "}" (at the end of the text), a field that does not parse
    // or has no value type, and a field whose value cannot be shown as text
    // (arrays, objects, binary data), at the field's position.
    [[nodiscard]] bool Compile(const XiHandle<XiRwReportConsumerImp>& consumer);
    // Each field's aggregates need columns of queries open at the line, on
    // nested queries; each is registered with the lines that reset and feed it.
    [[nodiscard]] bool Check();
    // Empties the token list.
    void Clear();
    // The tokens evaluated for one output line, with width, alignment,
    // font and colour.
    XiHandle<XiRwOutputColumnImp> MakeOutputColumn() const;
    // Makes out, an output column this column made that nobody else holds,
    // what MakeOutputColumn would answer now; false (out left to be
    // dropped) when its content is shared.
    [[nodiscard]] bool RefillOutputColumn(XiRwOutputColumnImp& out) const;

    // ---- The file forms ----
    // The record of the binary form (below); false when the stream failed.
    // Below version 107 the first field's old numeric picture is converted.
    [[nodiscard]] bool ReadBinary(std::istream& in, int32_t version);
    [[nodiscard]] bool WriteBinary(std::ostream& out) const;
    // The column node of the text form.
    [[nodiscard]] bool WriteText(XiResNodeBuilder& builder) const;

    // ---- Accessors ----
    // A copy of the template text.
    XiString GetTemplate() const;
    const XiValue& GetTemplateValue() const noexcept { return template_; }
    void SetTemplate(const XiString& text);
    // Takes the value's text as the template.
    void SetTemplateValue(const XiValue& value);
    uint16_t GetWidth() const noexcept { return width_; }
    void SetWidth(uint16_t width) noexcept {
        if (width != width_)
            width_ = width;
    }
    uint32_t GetAlignment() const noexcept { return alignment_; }
    void SetAlignment(uint32_t alignment) noexcept { alignment_ = alignment; }
    uint16_t GetIndex() const noexcept { return index_; }
    void SetIndex(uint16_t index) noexcept { index_ = index; }
    const QFont& GetFont() const noexcept { return font_; }
    void SetFont(const QFont& font) { font_ = font; }
    const QColor& GetColor() const noexcept { return color_; }
    void SetColor(const QColor& color) { color_ = color; }
    const XiString& GetErrorText() const noexcept { return errorText_; }
    uint32_t GetErrorPosition() const noexcept { return errorPosition_; }
    // The compiled tokens; empty before Compile and after Clear.
    const XiHandle<XiRwTokenListImp>& GetTokens() const noexcept { return tokens_; }

private:
    bool Fail(const XiString& text, uint32_t position);
    // One property of the column node; false when it is not a column's.
    bool ReadProperty(XiResourceImp& reader);

    XiRwReportDetailImp* line_;         // the owning line; not counted
    uint16_t index_ = 0;                // position in the line, kept by the line
    uint16_t width_ = 0;                // hundredths of an inch
    QFont font_;                        // the column font
    QColor color_;                      // invalid: the line's text colour
    uint32_t alignment_ = 0;            // XiRwColumnAlignment
    XiValue template_;                  // the template text (a String value)
    XiHandle<XiRwTokenListImp> tokens_; // compiled template; empty until Compile
    XiString errorText_;                // message of the last failure
    uint32_t errorPosition_ = 0;        // where in the template it lies
};

// The template of a report below version 107 with the format of its first
// field converted from the old numeric form ("0.00") to a picture
// ("ZZZZZZZZZZ9.99"); other templates unchanged.
XiString XiRwConvertOldPicture(const XiString& text);
