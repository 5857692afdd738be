#pragma once

// Export items that write values of the current row: fields (a column of the
// nearest record or a variable of the run, formatted through a template or
// picture or the domain's rule) and expressions.

#include "core/expr/expr_node.h"
#include "db/fileeng/validation.h"
#include "db/rules/impexp/export_item.h"

enum XiDbExportValueKeyword : int32_t {
    kXiKwExportFieldName = 2011,
    kXiKwExportTemplate = 2067,
    kXiKwExportPicture = 2068,
    kXiKwExportUseDomainFormat = 2107,
    kXiKwExportExpressionValue = 2043,
};

enum XiDbExportValueMessage : int32_t {};

class XiDbExportFieldImp : public XiDbExportItemImp {
    XI_TYPE_KIND(XiDbExportFieldImp, XiDbExportItemImp)

public:
    XiDbExportFieldImp(XiResourceImp& reader, XiDbImportExportImp* parent);

    // Nothing without a value; an empty text for a null; else the value
    // formatted, or as text.
    void Write(ExportWriter& writer, const XiDbProgressBar& progress, int32_t* counter,
               int32_t tabbed) override;
    bool IsBound() const noexcept { return value_.IsSet(); }

    static XiDbExportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext& context);

private:
    bool ReadFieldProperty(XiResourceImp& reader);
    void BindName(XiResourceImp& reader, const XiString& name);

    XiValue value_; // the live value of the column or variable
    bool useDomainFormat_ = true;
    XiDbValidateDef format_;
};

class XiDbExportExpressionImp : public XiDbExportItemImp {
    XI_TYPE_KIND(XiDbExportExpressionImp, XiDbExportItemImp)

public:
    XiDbExportExpressionImp(XiResourceImp& reader, XiDbImportExportImp* parent);

    // The value's text; an empty text without a bound expression.
    void Write(ExportWriter& writer, const XiDbProgressBar& progress, int32_t* counter,
               int32_t tabbed) override;

    static XiDbExportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext& context);

private:
    XiExpr bound_;
};
