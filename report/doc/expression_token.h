#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/string.h"
#include "db/fileeng/validation.h"
#include "report/doc/report_token.h"
#include "report/expr/report_expression.h"

class XiRwReportImp;

// The format text that writes a number as an amount in words.
inline constexpr const char* kRwFormatAmountInWords = "textnum";

// A field of a template: an expression and its format. The format is a
// picture or a template of field validation, chosen once when the token is
// made: "Picture(...)" and "Template(...)" name the kind, any other text is
// a template for texts and dates and a picture for numbers, "textnum"
// writes numbers in words. The token renders its value each time its text
// is read, so a deferred part (the page number) shows its latest value.
//
// The token shares its expression tree with whoever handed it over and
// holds a reference to the report (whose parent context binds a domain's
// own display format).
class XiRwTokenExprImp : public XiRwTokenImp {
    XI_TYPE_KIND(XiRwTokenExprImp, XiRwTokenImp)

public:
    // REQUIRES: expression is set.
    XiRwTokenExprImp(const XiRwExpr& expression, const XiString& format, uint16_t position,
                     const XiHandle<XiRwReportImp>& report);

    // The value rendered now: empty for null; a database column's own format
    // when the field gives none; else by type through the format.
    XiString GetText() const override;
    // A literal of the text when the frozen expression is constant; else a
    // field over the frozen tree, which keeps its deferred parts.
    XiHandle<XiRwTokenImp> Instantiate() override;
    // The rendered value when no part of the tree waits for output time.
    bool InstantText(XiString& out) override;
    bool IsLiteral() const override { return false; }
    XiRwExpr GetExpression() const override { return expression_; }

    const XiString& GetFormat() const noexcept { return format_; }
    // The picture or template definition; empty for none.
    const XiDbValidateDef& GetFormatDef() const noexcept { return formatDef_; }

private:
    // A field over another tree with a format already chosen for its type.
    XiRwTokenExprImp(const XiRwExpr& expression, const XiString& format, uint16_t position,
                     const XiHandle<XiRwReportImp>& report, const XiDbValidateDef& formatDef, uint32_t type);
    void ChooseFormat();
    // Puts the value's text by this token's format into out.
    void RenderInto(const XiValue& value, XiString& out) const;

    XiRwExpr expression_;            // the field's tree; shared
    XiString format_;                // as written, quotes already stripped by the column
    XiDbValidateDef formatDef_;      // picture or template; empty for none
    XiHandle<XiRwReportImp> report_; // for the parent context of domain formats
    uint32_t formatType_;            // the expression's type code when the format was chosen
    bool amountInWords_;             // the format asks for the amount in words
};
