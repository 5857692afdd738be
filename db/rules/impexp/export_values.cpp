/*
 * Writes fields and expressions as text into the export. A field binds once, while it is read, to
 * the value object of a column or variable, and each Write takes whatever that object holds at the
 * time. An expression is bound once too, but evaluated anew for each Write. Both hand their text
 * to WriteValue, which gets the tabbed flag along with it.
 */
#include "db/rules/impexp/export_values.h"

#include <cstring>

#include "core/message_text.h"
#include "core/values/value_text.h"
#include "db/core/db_messages.h"
#include "db/core/domain.h"
#include "script/model/action_expression.h"

namespace {

// The type codes for which BindName aligns a field to the right: 3 is one of them, 6 is not.
bool IsNumericCode(int32_t code) {
    return code == 2 || code == 3 || code == 4 || code == 5 || code == 10;
}

// The types that Write first formats through the type itself and then, if that gives nothing, from
// their raw data.
bool IsDateCode(int32_t code) {
    return code == kXiTypeDateTime || code == kXiTypeDate || code == kXiTypeTime;
}

// The raw text of a date is cut to 63 characters, as a value's text form cuts it.
constexpr int32_t kRawTextSize = 64;

} // namespace

// --- Field ----------------------------------------------------------------------------

XiDbExportFieldImp::XiDbExportFieldImp(XiResourceImp& reader, XiDbImportExportImp* parent)
    : XiDbExportItemImp(parent) {
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadFieldProperty(reader))
                reader.ReportUnknownProperty();
    }
    // This waits until all properties are read, since the value, the explicit format and the
    // domain switch together decide what is done.
    if (value_.IsEmpty()) {
        XiDbReportAt(reader, kXiMsgTargetRequired);
    } else if (useDomainFormat_) {
        const XiValueType& type = value_->GetType();
        // A template or picture given in the definition wins. The domain's rule is taken only when
        // there is none, and only if it is a validation definition; otherwise the field is written
        // without a format.
        if (format_.IsEmpty() && type.HoldsKind<XiDbDomainImp>()) {
            const XiHandle<XiImp>& rule = static_cast<XiDbDomainImp*>(type.Get())->GetValidateDef();
            if (rule.HoldsKind<XiDbValidateDefImp>())
                format_ = XiDbValidateDef::Cast(rule);
        }
        if (format_.IsSet()) {
            XiResVariableContext context;
            GetContext(context);
            format_->Prepare(XiResScope(context));
        }
    }
    DecRef();
}

// True means the keyword was recognised, not that its content was good. Only false makes the
// constructor report an unknown property.
bool XiDbExportFieldImp::ReadFieldProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwExportFieldName:
        BindName(reader, reader.GetName());
        return true;
    case kXiKwExportTemplate:
    case kXiKwExportPicture: {
        // Read into a local first, so a template that cannot be read leaves an earlier format in
        // place. The value's type is passed along, which means a template read before the field
        // name gets an empty type.
        XiDbValidateDef read;
        if (XiDbMakeValidImp::ReadValidateDef(read, reader,
                                              value_.IsSet() ? value_->GetType() : XiValueType()))
            format_ = read;
        return true;
    }
    case kXiKwExportUseDomainFormat:
        useDomainFormat_ = reader.GetBoolean();
        return true;
    default:
        return ReadProperty(reader);
    }
}

void XiDbExportFieldImp::BindName(XiResourceImp& reader, const XiString& name) {
    // Only the nearest row group, and only the run's context itself.
    XiDbRowGroup group;
    GetRowGroup(group);
    // A column hides a variable of the same name. The variable is looked up only when the row
    // group has no such column or there is no row group.
    XiDbColumn column = group.IsSet() ? group->FindColumn(name, false) : XiDbColumn();
    if (column.IsSet()) {
        // The column's value object is kept, not its text, which is why the field follows the
        // record from row to row without being bound again.
        value_ = column->GetValue();
    } else {
        XiResVariableContext context;
        GetContext(context);
        XiHandle<XiVariableImp> variable;
        if (context.IsSet())
            context->LookupVariable(variable, name);
        if (variable.IsSet()) {
            XiHandle<XiValueImp> held;
            variable->GetValue(held);
            value_ = XiValue(held);
        }
    }
    if (value_.IsEmpty()) {
        XiDbReportAt(reader, kXiMsgUnknownName, name);
        return;
    }
    // Reached only with a bound value, whose type code is known by now.
    if (IsNumericCode(value_->GetTypeCode()))
        SetRightAligned(true);
}

void XiDbExportFieldImp::Write(ExportWriter& writer, const XiDbProgressBar&, int32_t*, int32_t tabbed) {
    // A field that was never bound writes nothing at all, not even an empty value.
    if (value_.IsEmpty())
        return;
    // Null is handled before any formatting, so the format never sees one, and the empty text
    // still takes the field's place in the line.
    if (value_->IsNull())
        return WriteValue(writer, "", 0, tabbed);
    XiString text;
    // An explicit or domain format comes before all the type-specific ways below.
    if (format_.IsSet()) {
        XiDbValidateDefImp::FormatValue(*format_, text, value_);
        return WriteValue(writer, text, tabbed);
    }
    // Texts, numbers and dates without a format of their type's own are
    // written from the value's data, without a text made per value; they
    // read as value_.AsString would give them.
    XiValueImp& value = *value_;
    // A null pointer means the value has no text of its own and the next way is tried. The length
    // is counted up to the first zero character.
    if (const char* chars = value.GetText())
        return WriteValue(writer, chars, static_cast<int32_t>(std::strlen(chars)), tabbed);
    char buffer[kRawTextSize];
    // A negative length says that the value is not a number this call can write; zero or more is
    // the count of characters in the buffer.
    const int32_t length = XiNumberText(value, buffer, kRawTextSize);
    if (length >= 0)
        return WriteValue(writer, buffer, length, tabbed);
    if (IsDateCode(value.GetTypeCode())) {
        value.GetType()->FormatValue(text, value_);
        // The raw form is used only if the type's own format gives an empty text. If the raw form
        // fails as well, that empty text is written.
        if (text.IsEmpty() && XiFormatRawText(value.GetTypeCode(), value.DataPointer(), buffer, kRawTextSize))
            return WriteValue(writer, buffer, static_cast<int32_t>(std::strlen(buffer)), tabbed);
        return WriteValue(writer, text, tabbed);
    }
    // Whatever is neither text, number nor date takes the general conversion.
    value_.AsString(text);
    WriteValue(writer, text, tabbed);
}

XiDbExportItemImp* XiDbExportFieldImp::Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                            const XiResVariableContext&) {
    return new XiDbExportFieldImp(reader, parent);
}

// --- Expression -----------------------------------------------------------------------

XiDbExportExpressionImp::XiDbExportExpressionImp(XiResourceImp& reader, XiDbImportExportImp* parent)
    : XiDbExportItemImp(parent) {
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder()) {
            if (reader.GetKeywordId() == kXiKwExportExpressionValue) {
                ActionExpression expression;
                expression.Read(reader);
                XiResVariableContext context;
                GetContext(context);
                // The expression is kept only if it binds within the run's context. If it does
                // not, bound_ stays as it was, and with no earlier success the item writes empty
                // texts.
                if (context.IsSet() && expression.Bind(XiResScope(context), XiHandle<XiExprParserImp>()))
                    bound_ = expression.Bound;
            } else if (!ReadProperty(reader)) {
                reader.ReportUnknownProperty();
            }
        }
    }
    DecRef();
}

void XiDbExportExpressionImp::Write(ExportWriter& writer, const XiDbProgressBar&, int32_t*, int32_t tabbed) {
    XiString text;
    // The context is fetched again for each evaluation, so the result follows the variables as
    // they are when the row is written.
    if (bound_.IsSet()) {
        XiResVariableContext context;
        GetContext(context);
        XiValue value;
        bound_->Evaluate(value, XiExprContext(context));
        if (value.IsSet() && !value->IsNull())
            value.AsString(text);
    }
    // Written in every case, so an unbound expression, an unset result and a null each give an
    // empty value, unlike an unbound field, which gives none.
    WriteValue(writer, text, tabbed);
}

XiDbExportItemImp* XiDbExportExpressionImp::Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                 const XiResVariableContext&) {
    return new XiDbExportExpressionImp(reader, parent);
}
