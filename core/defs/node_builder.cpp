#include "core/defs/node_builder.h"

#include "core/blob.h"
#include "core/date_time.h"
#include "core/expr/expr_identifier.h"
#include "core/values/value_type.h"

XiResNodeBuilder::XiResNodeBuilder(const XiHandle<XiResCompositePropertyImp>& schema)
    : root_(XiMake<XiResNodeImp>(XiResProperty(schema), 1, true)), composite_(root_) {}

bool XiResNodeBuilder::AddNode(const XiResProperty& definition, int32_t order) {
    XiResNode node = XiMake<XiResNodeImp>(definition, order, false);
    composite_->AddChild(node, kXiLinkParent);
    current_ = node;
    if (definition->GetKind() == kXiKindComposite)
        composite_ = node;
    return true;
}

bool XiResNodeBuilder::BeginNode(XiResKeywordId id) {
    if (composite_.IsEmpty())
        return false;
    XiResProperty definition;
    int32_t ordinal = 0;
    composite_->GetProperty()->FindPropertyById(definition, id, &ordinal);
    if (definition.IsEmpty())
        return false;
    return AddNode(definition, ordinal);
}

bool XiResNodeBuilder::BeginNodeByName(const XiString& name) {
    if (composite_.IsEmpty())
        return false;
    XiResProperty definition;
    int32_t ordinal = 0;
    composite_->GetProperty()->FindPropertyByName(definition, name, &ordinal);
    if (definition.IsEmpty())
        return false;
    return AddNode(definition, ordinal);
}

bool XiResNodeBuilder::AddProperty(XiResKeywordId id, XiResPropertyKind kind) {
    if (composite_.IsEmpty())
        return false;
    XiResProperty definition;
    int32_t ordinal = 0;
    composite_->GetProperty()->FindPropertyById(definition, id, &ordinal);
    if (definition.IsSet() && definition->GetKind() == kind)
        return AddNode(definition, ordinal);
    definition.Reset();
    if (kind == kXiKindComposite)
        definition = XiMake<XiResCompositePropertyImp>(XiString(), id);
    else if (kind == kXiKindKeyword)
        definition = XiMake<XiResKeywordPropertyImp>(XiString(), id);
    else
        definition = XiMake<XiResPropertyImp>(XiString(), id, kind);
    return AddNode(definition, 1);
}

bool XiResNodeBuilder::SetValue(const XiValue& value) {
    if (current_.IsEmpty())
        return false;
    const XiResProperty& definition = current_->GetProperty();
    if (definition->GetKind() == kXiKindKeyword && value.IsSet() &&
        value->GetTypeCode() == kXiTypeVarString) {
        XiResKeyword keyword;
        definition->FindKeyword(keyword, value.AsString());
        if (keyword.IsEmpty())
            return false;
        return current_->SetValue(XiValue(static_cast<int32_t>(keyword->GetId())));
    }
    return current_->SetValue(value);
}

bool XiResNodeBuilder::SetExpression(const XiExpr& expression) {
    return current_.IsSet() && current_->SetExpression(expression);
}

bool XiResNodeBuilder::SetBinary(const XiHandle<XiBlobImp>& blob) {
    return current_.IsSet() && current_->SetBinary(blob);
}

void XiResNodeBuilder::SetSourceText(const XiString& text) {
    if (current_.IsSet())
        current_->SetSourceText(text);
}

namespace {

// A literal expression holding a new text value.
XiExpr TextLiteral(const XiString& text) {
    return XiExpr(XiValue(text));
}

// The key text of a date value by its code; empty for a null value.
XiString DateKey(const XiValue& value, int32_t code) {
    if (value->IsNull())
        return XiString();
    XiHandle<XiDateTimeImp> dateTime;
    value.AsDateTime(dateTime);
    if (dateTime.IsEmpty())
        return XiString();
    if (code == kXiTypeDate)
        return dateTime->GetDateKey();
    if (code == kXiTypeTime)
        return dateTime->GetTimeKey();
    return dateTime->GetSortKey();
}

} // namespace

void XiResNodeBuilder::AddValueProperty(XiResKeywordId id, const XiValue& value) {
    if (value.IsEmpty())
        return;
    const int32_t code = value->GetTypeCode();
    if (!AddProperty(id, code == kXiTypeBinary ? kXiKindBinary : kXiKindExpression))
        return;
    switch (code) {
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime:
        current_->SetExpression(TextLiteral(DateKey(value, code)));
        return;
    case kXiTypeNumeric:
        current_->SetExpression(XiExpr(XiValue(value.AsDouble())));
        return;
    case kXiTypeBinary:
        current_->SetBinary(value->GetBlob());
        return;
    default:
        current_->SetExpression(XiExpr(XiValue(new XiValueImp(*value))));
        return;
    }
}

bool XiResNodeBuilder::EndLevel(bool matches) {
    XiResNode parent;
    composite_->GetParent(parent);
    composite_ = parent;
    current_.Reset();
    if (composite_.Get() == root_.Get())
        return true;
    if (composite_.IsEmpty()) {
        composite_ = root_;
        return false;
    }
    return matches;
}

bool XiResNodeBuilder::EndComposite(XiResKeywordId id) {
    if (composite_.IsEmpty())
        return false;
    return EndLevel(composite_->GetKeywordId() == id);
}

bool XiResNodeBuilder::EndCompositeByName(const XiString& name) {
    if (composite_.IsEmpty())
        return false;
    return EndLevel(composite_->GetProperty()->GetName().Equals(name));
}

XiResPropertyKind XiResNodeBuilder::GetCurrentKind() const {
    return current_.IsSet() ? current_->GetKind() : kXiKindNone;
}

bool XiResNodeBuilder::AddHintNode(const XiResNode& parent, XiResKeywordId id, const XiString& text,
                                   XiResNode* made) {
    XiResProperty definition;
    int32_t ordinal = 0;
    parent->GetProperty()->FindPropertyById(definition, id, &ordinal);
    if (definition.IsEmpty())
        return false;
    XiResNode node = XiMake<XiResNodeImp>(definition, ordinal, false);
    if (made) {
        *made = node;
    } else if (!node->SetValue(XiValue(text))) {
        return false;
    }
    return parent->AddChild(node, kXiLinkParent);
}

bool XiResNodeBuilder::AddBuilderHint(const XiString& name, const XiString& value) {
    if (extra_.IsEmpty()) {
        XiResProperty definition;
        int32_t ordinal = 0;
        root_->GetProperty()->FindPropertyById(definition, kXiKwHintCollection, &ordinal);
        if (definition.IsEmpty())
            return false;
        extra_ = XiMake<XiResNodeImp>(definition, 0, false);
    }
    XiValue key(name);
    XiResNode hint;
    for (int32_t i = extra_->GetChildCount() - 1; i >= 0 && hint.IsEmpty(); --i) {
        XiResNodeImp* candidate = extra_->ChildAt(i);
        XiResNode hintName;
        candidate->FindChild(hintName, kXiKwHintName);
        if (hintName.IsSet() && hintName->GetValue().IsSet() &&
            hintName->GetValue()->Compare(key, kXiNullsFirst) == 0)
            hint = XiResNode(candidate);
    }
    if (hint.IsEmpty()) {
        if (!AddHintNode(extra_, kXiKwHint, XiString(), &hint))
            return false;
        if (!AddHintNode(hint, kXiKwHintName, name, nullptr))
            return false;
    }
    return AddHintNode(hint, kXiKwHintValue, value, nullptr);
}

void XiResNodeBuilder::AppendGeneratedSection() {
    if (extra_.IsEmpty())
        return;
    XiResProperty marker = XiMake<XiResPropertyImp>(XiString(), kXiKwRawText, kXiKindNone);
    XiResNode node = XiMake<XiResNodeImp>(marker, 0, false);
    node->SetSourceText(XiString("// Do not edit anything below this line\n"));
    root_->AddChild(node, kXiLinkParent);
    root_->AddChild(extra_, kXiLinkParent);
}
