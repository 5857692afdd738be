// How a bound column decorates its cells (row backgrounds, the insert row,
// colours, fonts, icons, tool tips, formatted expression values), the
// user's colour, font and filter, and the column's node of the window's
// layout.
#include <string>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "db/core/domain.h"
#include "db/core/row.h"
#include "db/fileeng/validation.h"
#include "runtime/lists/field_condition.h"
#include "runtime/lists/list.h"
#include "runtime/lists/list_steps.h"
#include "runtime/windows/interface.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/event_records.h"
#include "xin/fonts.h"

namespace {

// Keywords of the column's layout node.
enum : XiResKeywordId {
    kXiKwConfigValue = 1070,
    kXiKwConfigId = 1050,
    kXiKwConfigWidth = 1555,
    kXiKwConfigNoInput = 1618,
    kXiKwConfigReadOnly = 1548,
    kXiKwConfigFilter = 3142,
    kXiKwConfigColour = 3045,
    kXiKwConfigFont = 1557,
};
// The family keywords by the font's family code 0 to 4.
constexpr XiResKeywordId kXiFamilyKeywords[] = {1519, 1520, 1521, 1522, 1536};
constexpr uint32_t kXiAttrNoInput = 0x4000;
// Row background expressions by their index in rowBackgrounds_.
enum : int32_t { kEvenRow = 0, kOddRow = 1, kInsertRowBackground = 2, kInsertRowText = 3 };

// The condition of the items that hold the user's colour and font: it applies in every row.
XiExpr ConstantTrue() {
    return XiExpr(XiMake<XiExprValueImp>(XiValue(true)));
}

XiExprContext ContextOf(const XiHandle<XiResVariableContextImp>& context) {
    return XiExprContext(context.Get());
}

// The expression's value as a colour word; false when it does not type-check.
bool ColourOf(ActionExpression& expression, XiColor& out, const XiExprContext& context) {
    if (expression.IsEmpty() || !expression.IsEvaluable())
        return false;
    XiValue value;
    expression.Evaluate(value, context, false);
    // An empty result leaves out untouched and answers false, so the caller keeps the colour it
    // had from an earlier step.
    if (value.IsEmpty())
        return false;
    out = XiColor(static_cast<uint32_t>(value.AsLongInt()));
    return true;
}

// Unlike ColourOf, an empty result counts as an answer here: it gives an empty text and true, so
// it replaces the text the caller had. Only a missing expression or one that cannot be evaluated
// answers false.
bool TextOf(ActionExpression& expression, XiString& out, const XiExprContext& context) {
    if (expression.IsEmpty() || !expression.IsEvaluable())
        return false;
    XiValue value;
    expression.Evaluate(value, context, false);
    out = value.IsSet() ? value.AsString() : XiString();
    return true;
}

// An expression that is not set leaves no property behind, so the node holds just what the column
// has.
void AddExpression(XiResNodeBuilder& builder, XiResKeywordId id, const XiExpr& expression) {
    if (expression.IsSet() && builder.AddProperty(id, kXiKindExpression))
        (void)builder.SetExpression(expression);
}

// A false flag is written too, so that reading the layout can switch an attribute off again and
// not only on.
void AddFlag(XiResNodeBuilder& builder, XiResKeywordId id, bool on) {
    if (builder.AddProperty(id, kXiKindBoolean))
        (void)builder.SetValue(XiValue(on));
}

// The result points into the type and is not held: it may be used only while the type lives.
const XiDbDomainImp* DomainOfType(const XiValueType& type) {
    if (type.IsEmpty() || !type->IsKindOf(XiDbDomainImp::StaticTypeId()))
        return nullptr;
    return static_cast<const XiDbDomainImp*>(type.Get());
}

} // namespace

// --- Cells ------------------------------------------------------------------------------

void XiCvColumnImp::FillCellRequest(XiCellRequest& request, const XiCvListRow& record, bool editing) {
    if (!IsRefreshed()) {
        refreshNeeded_ = 1; // the list asks again once the column is refreshed
        return;
    }
    XiCvListImp* list = GetCvList();
    if (!list || list->RowWindow().GetCellRowGroup().IsEmpty())
        return;
    // The list has loaded the row's values into its cell row group, which
    // the expressions see through the window's context.
    const XiExprContext context = ContextOf(CellContext(RuntimeContext()));
    // A row whose number is not known yet (-1) counts as odd.
    ActionExpression& background = rowBackgrounds_[record.GetPosition() % 2 != 0 ? kOddRow : kEvenRow];
    XiColor colour;
    // The steps from here on write into the same request and a later one overrides an earlier one.
    // For color2 the order is row background, insert row, cell colour; a step whose expression
    // gives no colour leaves the earlier colour standing.
    if (ColourOf(background, colour, context))
        request.color2 = colour;
    // The field's text comes first because the insert row's text and the value of an unbound
    // column replace it further down.
    FillCellText(request, record, *list->RowWindow().GetCellRowGroup(), editing);
    if (request.flag1)
        FillInsertRow(request, context);
    FillColorsAndFont(request, context);
    FillExpressionValue(request, context);
    FillBitmap(request, context);
    XiString tip;
    if (TextOf(toolTip_, tip, context))
        request.tip = tip;
}

// Text and background are independent: either may be missing, and the request then keeps what the
// earlier steps put there.
void XiCvColumnImp::FillInsertRow(XiCellRequest& request, const XiExprContext& context) {
    XiString text;
    if (TextOf(rowBackgrounds_[kInsertRowText], text, context))
        request.text = text;
    XiColor colour;
    if (ColourOf(rowBackgrounds_[kInsertRowBackground], colour, context))
        request.color2 = colour;
}

void XiCvColumnImp::FillColorsAndFont(XiCellRequest& request, const XiExprContext& context) {
    // Only the first applying item counts, also when it sets one colour.
    for (int32_t i = 0; i < cellColors_.GetCount(); ++i) {
        XiCvCellColorImp* item = cellColors_.AtAs<XiCvCellColorImp>(i);
        if (!item->Applies(context))
            continue;
        XiColor colour;
        if (item->FirstColour(colour, context))
            request.color1 = colour;
        // This comes after both row backgrounds, so the second colour of the item that applies
        // wins over them.
        if (item->SecondColour(colour, context))
            request.color2 = colour;
        break;
    }
    for (int32_t i = 0; i < cellFonts_.GetCount(); ++i) {
        XiCvCellFontImp* item = cellFonts_.AtAs<XiCvCellFontImp>(i);
        if (!item->Applies(context))
            continue;
        // An item that applies but stands for the default font sets nothing and still ends the
        // search. It thereby shields its rows from the items after it.
        if (!item->IsDefaultFont() && item->GetFont().IsSet())
            request.SetCellObject(item->GetFont());
        break;
    }
}

// Only for a column without a field that has both an expression and a declared type. The result
// goes through declared_, so that the shown text follows the declared type and its format and not
// the type the expression happened to give.
void XiCvColumnImp::FillExpressionValue(XiCellRequest& request, const XiExprContext& context) {
    if (IsBound() || value_.IsEmpty() || declared_.IsEmpty())
        return;
    XiValue result;
    value_.Evaluate(result, context, false);
    // declared_ is one object used for all rows. Without a result it must be set to null, or the
    // cell would show the value of the row painted before.
    if (result.IsSet())
        declared_.AssignValue(result);
    else
        declared_->SetNull(true);
    (void)GetValidation(); // a domain's format becomes the display format
    ValueText(request.text, declared_);
    // The length belongs to the text just replaced and has to be renewed with it.
    request.textLength = request.text.GetLength();
}

void XiCvColumnImp::FillBitmap(XiCellRequest& request, const XiExprContext& context) {
    // In a column of cell kind 3 the picture takes the place of the cell's main bitmap or icon; in
    // the other kinds it goes to the second one and the main one stays.
    const bool replaces = GetCellKind() == 3;
    for (int32_t i = 0; i < expressionBitmaps_.GetCount(); ++i) {
        XiCvCellExpressionBitmapImp* item = expressionBitmaps_.AtAs<XiCvCellExpressionBitmapImp>(i);
        if (!item->Applies(context))
            continue;
        // A bitmap goes before an icon number, and -1 stands for no icon.
        if (item->GetBitmap().IsSet())
            (replaces ? request.bitmap : request.bitmap2) = item->GetBitmap();
        else if (item->GetIconNumber() != -1)
            (replaces ? request.icon : request.icon2) = item->GetIconNumber();
        return; // the first match ends the search, also when it shows nothing
    }
}

// Takes over the colour rules of the field's domain as the column's own items. It does so only
// while the column has no cell colours at all: colours of its own or the user's keep the domain's
// rules out, and a second call after rules were added adds nothing.
void XiCvColumnImp::AddDomainColors() {
    if (cellColors_.GetCount() > 0 || value_.Defined.IsEmpty() || !IsBound())
        return;
    XiValueType type;
    value_.Defined->GetType(type);
    const XiDbDomainImp* domain = DomainOfType(type);
    if (!domain) {
        // An unbound field name has no type yet: the bound field's value has.
        XiCvListImp* list = GetCvList();
        if (list && list->GetView().IsSet())
            if (XiDbColumnImp* column = GetRowColumn(*list->GetView()->GetRowGroup()))
                if (column->GetValue().IsSet())
                    domain = DomainOfType(column->GetValue()->GetType());
    }
    if (!domain || domain->GetColorCount() == 0)
        return;
    // The expression's own text is the fallback for when there is no view or the field has no
    // qualified name.
    XiString valueText;
    value_.Defined->ToTextAs(valueText, 0);
    // A bare field name binds through the row group but names nothing where
    // the rules are bound (an unbound condition would then always hold):
    // the rules see the field by its qualified name.
    if (XiCvListImp* list = GetCvList(); list && list->GetView().IsSet()) {
        XiString qualified;
        if (!GetQualifiedFieldName(qualified, *list->GetView()->GetRowGroup()).IsEmpty())
            valueText = qualified;
    }
    // A domain's rule names the value by the domain's name, which is renamed to the column's
    // field. With a domain D and the field T.F, the condition D < 0 becomes T.F < 0.
    XiStringArray from(1), to(1);
    from.Append(domain->GetName());
    to.Append(valueText);
    for (int32_t i = 0; i < domain->GetColorCount(); ++i) {
        const XiDbDomainColorImp* entry = domain->ColorAt(i);
        auto item = XiMake<XiCvCellColorImp>();
        if (const XiExpr& condition = entry->GetExpression(0); condition.IsSet()) {
            XiExpr clone;
            // Rename works on the expression itself, and the domain's rules serve every column of
            // that domain. So the clone is renamed and the original stays as it is.
            condition->Clone(clone);
            if (clone.IsSet())
                clone->Rename(from, to);
            item->SetExpression(clone);
        }
        for (int32_t part = 1; part <= 2; ++part) {
            const XiExpr& colour = entry->GetExpression(part);
            if (colour.IsEmpty())
                continue;
            XiExpr clone;
            colour->Clone(clone);
            (part == 1) ? item->SetFirstColour(clone) : item->SetSecondColour(clone);
        }
        item->SetErrorSink(value_.ErrorReceiver, value_.SourceReference);
        cellColors_.Append(item);
    }
}

// --- The user's colour and font ------------------------------------------------------------

void XiCvColumnImp::SetColor(int32_t part, XiColor color) {
    // Part 0 is the first colour of a cell colour item and part 1 the second; other parts are left
    // to the base class.
    if (part != 0 && part != 1) {
        XiResColumnImp::SetColor(part, color);
        return;
    }
    // The user's colour is one item at the end of cellColors_, made at the first call and changed
    // by later ones. While userColor_ is set, the last item is taken to be the user's, here as in
    // WriteConfig and ReadConfig, so nothing may be appended behind it. As the first item that
    // applies wins, the user's colour shows in the rows where no earlier item applies.
    if (!userColor_) {
        auto item = XiMake<XiCvCellColorImp>();
        item->SetExpression(ConstantTrue());
        cellColors_.Append(item);
        userColor_ = 1;
    }
    XiCvCellColorImp* item = cellColors_.AtAs<XiCvCellColorImp>(cellColors_.GetCount() - 1);
    // The colour is wrapped as a constant expression, so that painting evaluates it like a
    // declared one; ColourOf turns the number back into the same colour word.
    const XiExpr word(XiMake<XiExprValueImp>(XiValue(static_cast<uint32_t>(color.Get()))));
    (part == 0) ? item->SetFirstColour(word) : item->SetSecondColour(word);
    // Binding is repeated at each call because the constant just set is a new expression.
    const XiResScope scope(CellContext(RuntimeContext()).Get());
    item->Bind(scope, scope);
    if (IsCreated())
        RequestCells();
}

void XiCvColumnImp::SetFont(const XiFontHandle& font) {
    font_ = font;
    XiResColumnImp::SetFont(font);
    // An empty font is kept in font_ and handed to the base class, but makes no cell font item.
    if (font.IsEmpty())
        return;
    // The same rule as for the user's colour: while userFont_ is set, the last item of cellFonts_
    // is the user's, and a later call exchanges its font instead of adding an item.
    if (!userFont_) {
        auto item = XiMake<XiCvCellFontImp>(font);
        item->SetExpression(ConstantTrue());
        cellFonts_.Append(item);
        userFont_ = 1;
    } else {
        cellFonts_.AtAs<XiCvCellFontImp>(cellFonts_.GetCount() - 1)->SetFont(font);
    }
    const XiResScope scope(CellContext(RuntimeContext()).Get());
    cellFonts_.AtAs<XiCvCellFontImp>(cellFonts_.GetCount() - 1)->Bind(scope, scope);
    if (IsCreated())
        RequestCells();
}

// The filter's text without the name of its field, as the layout stores it. With the field T.F,
// the filter T.F > 5 gives " > 5"; ReadFilter builds the condition again from such a text and the
// field's name.
XiString& XiCvColumnImp::GetFilterText(XiString& out, const XiDbRowGroupImp& group) const {
    out = XiString();
    if (filter_.IsEmpty() || !IsBound())
        return out;
    XiString name, text;
    GetQualifiedFieldName(name, group);
    filter_->ToTextAs(text, 0);
    std::string result = text.c_str();
    const std::string field = name.c_str();
    // Each round searches from the start and removes one occurrence, so the text gets shorter and
    // the loop ends. The test for an empty name is needed: an empty string is found at 0 every
    // time, and the loop would never stop.
    for (size_t at; !field.empty() && (at = result.find(field)) != std::string::npos;)
        result.erase(at, field.size());
    out = XiString(result.c_str());
    return out;
}

// --- Layout -----------------------------------------------------------------------------------

void XiCvColumnImp::WriteConfig(XiResNodeBuilder& builder) {
    if (!builder.AddProperty(kXiKwListStateColumn, kXiKindComposite))
        return;
    AddExpression(builder, kXiKwConfigValue, value_.Defined);
    if (builder.AddProperty(kXiKwConfigId, kXiKindLong))
        (void)builder.SetValue(XiValue(GetId()));
    if (builder.AddProperty(kXiKwConfigWidth, kXiKindLong))
        (void)builder.SetValue(XiValue(GetWidth()));
    AddFlag(builder, kXiKwConfigNoInput, HasAttribute(kXiAttrNoInput));
    AddFlag(builder, kXiKwConfigReadOnly, HasAttribute(kXiColumnReadOnly));
    // The filter is kept by the column object that the list finds by id, not necessarily by this
    // column. ReadFilter stores it there, so it has to be fetched from there.
    XiCvListImp* list = GetCvList();
    XiHandle<XiCvColumnImp> held;
    if (list && list->GetView().IsSet())
        list->FindColumnObject(held, GetId());
    XiString filter;
    // held can be set only when the list and its view were there above, so both may be used here
    // without another test.
    if (held.IsSet())
        held->GetFilterText(filter, *list->GetView()->GetRowGroup());
    if (!filter.IsEmpty() && builder.AddProperty(kXiKwConfigFilter, kXiKindString))
        (void)builder.SetValue(XiValue(filter));
    // Only the user's item is written, which is the last one. The declared and the domain's
    // colours are not part of the layout.
    if (userColor_ && cellColors_.GetCount() > 0 &&
        builder.AddProperty(kXiKwConfigColour, kXiKindComposite)) {
        XiCvCellColorImp* item = cellColors_.AtAs<XiCvCellColorImp>(cellColors_.GetCount() - 1);
        AddExpression(builder, kXiKwCellCondition, item->GetExpression());
        AddExpression(builder, kXiKwCellFirstColour, item->GetFirstColour());
        AddExpression(builder, kXiKwCellSecondColour, item->GetSecondColour());
        (void)builder.EndComposite(kXiKwConfigColour);
    }
    if (userFont_ && cellFonts_.GetCount() > 0 && builder.AddProperty(kXiKwConfigFont, kXiKindComposite)) {
        const XiFontHandle& font = cellFonts_.AtAs<XiCvCellFontImp>(cellFonts_.GetCount() - 1)->GetFont();
        // Without a font the family is -1, which the range test below turns away before it can
        // index the keyword table.
        const int32_t family = font.IsSet() ? XinFontFamilyGet(font->GetXinFont()) : -1;
        if (builder.AddProperty(kXiKwFontFamily, kXiKindKeyword) && family >= 0 && family <= 4)
            (void)builder.SetValue(XiValue(static_cast<int32_t>(kXiFamilyKeywords[family])));
        if (font.IsSet() && builder.AddProperty(kXiKwFontSize, kXiKindInteger))
            (void)builder.SetValue(XiValue(static_cast<int16_t>(font->GetSize())));
        // The three style flags are written only when on; a missing one stands for off.
        if (font.IsSet() && font->IsBold())
            AddFlag(builder, kXiKwFontBold, true);
        if (font.IsSet() && font->IsItalic())
            AddFlag(builder, kXiKwFontItalic, true);
        if (font.IsSet() && font->IsUnderline())
            AddFlag(builder, kXiKwFontUnderline, true);
        (void)builder.EndComposite(kXiKwConfigFont);
    }
    (void)builder.EndComposite(kXiKwListStateColumn);
}

void XiCvColumnImp::ReadConfig(XiResourceImp& reader, const XiCvLayoutOptions& options) {
    (void)options;
    // A return inside the lambda ends the work on this one property, not the whole of ReadConfig.
    XiCvEachChildProperty(reader, [&](XiResourceImp& property) {
        switch (property.GetKeywordId()) {
        case kXiKwConfigValue:
        case kXiKwConfigId:
            return; // they name the column; the list found it by them
        case kXiKwConfigNoInput: {
            const bool on = property.GetBoolean();
            // The stored flag is taken over only by columns of cell kind 0, although WriteConfig
            // writes it for every kind.
            if (GetCellKind() == 0)
                SetAttribute(kXiAttrNoInput, on);
            return;
        }
        case kXiKwConfigReadOnly:
            SetReadOnly(property.GetBoolean());
            return;
        case kXiKwConfigWidth:
            SetWidth(XiCvIntegerOf(property));
            return;
        case kXiKwConfigFont: {
            XiFontHandle font;
            // A font that cannot be read leaves the present one in place. A readable one goes
            // through SetFont and so becomes the user's item, or replaces it.
            if (ReadFontDefinition(property, font) && font.IsSet())
                SetFont(font);
            return;
        }
        case kXiKwConfigColour: {
            // The item is built whole from the node, with its condition and both colours, and
            // bound before it joins the list, as painting evaluates it from then on.
            auto item = XiMake<XiCvCellColorImp>(property);
            const XiResScope scope(CellContext(RuntimeContext()).Get());
            item->Bind(scope, scope);
            // Reading the same layout again must not stack constant-true
            // entries: the first one would hide every later colour.
            if (userColor_ && cellColors_.GetCount() > 0)
                cellColors_.RemoveAt(cellColors_.GetCount() - 1);
            cellColors_.Append(item);
            userColor_ = 1;
            if (IsCreated())
                RequestCells();
            return;
        }
        case kXiKwConfigFilter:
            ReadFilter(property);
            return;
        default: {
            XiString text, message;
            if (const XiResNode& node = property.GetCurrent(); node.IsSet())
                node->GetValueDisplayText(text);
            // A keyword this column does not know is reported with the text of its value and
            // changes nothing.
            LookupString(message, kXiMsgBadValue, text.c_str(), "");
            property.ReportError(message);
            return;
        }
        }
    });
}

// The way back from GetFilterText: the stored text, which lacks the field's name, is made into a
// condition on the bound field. The value's type is needed for that, so a column without variable
// or value keeps its filter.
void XiCvColumnImp::ReadFilter(XiResourceImp& node) {
    const XiString text = node.GetString();
    XiCvListImp* list = GetCvList();
    // Without a bound field there is no field to put the condition on.
    if (!IsBound() || !list || list->GetView().IsEmpty())
        return;
    const XiDbRowGroup group = list->GetView()->GetRowGroup();
    XiDbColumnImp* column = GetRowColumn(*group);
    if (!column || column->GetVariable().IsEmpty() || column->GetValue().IsEmpty())
        return;
    XiString qualified;
    GetQualifiedFieldName(qualified, *group);
    auto errors = XiMake<XiErrorImp>();
    XiExpr condition;
    // Errors of a rejected text stay in this receiver: the old filter holds.
    const XiError quiet(errors);
    // The current sink is replaced by an empty one while the text is parsed. It has to be put back
    // before the error test below, since that may leave the method.
    const XiError keep = XiErrorSink();
    SetErrorSink(XiError());
    MakeFieldCondition(condition, text, XiFieldConditionOptions{}, qualified, column->GetValue()->GetType(),
                       XiResScope(RuntimeContext().Get()), quiet);
    SetErrorSink(keep);
    if (errors->GetCode() != 0)
        return;
    // The condition goes to the column object with this id, where WriteConfig looks for it. If the
    // list finds none, the condition is dropped.
    XiHandle<XiCvColumnImp> held;
    list->FindColumnObject(held, GetId());
    if (held.IsSet())
        held->SetFilter(condition);
}
