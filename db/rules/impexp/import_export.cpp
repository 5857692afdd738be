/*
 * Answers an item's questions by passing them up the parent chain, and makes export items by
 * looking up the keyword of a definition node. A getter goes upwards until an override answers; an
 * item without parent empties the out value. ResolveName builds on these getters. The registry is
 * one shared list that Register fills and MakeItem searches, so a kind must be registered before
 * its nodes are read.
 */
#include "db/rules/impexp/import_export.h"

#include "db/rules/impexp/export_item.h"

void XiDbPassOver(XiResourceImp& reader) {
    if (reader.GetCurrent().IsEmpty() || reader.GetCurrent()->GetKind() != kXiKindComposite)
        return;
    // An empty composite is finished by this first step. Otherwise the reader stands on the first
    // child, and a second step is needed after the skipping to finish it.
    if (reader.NextInOrder()) {
        reader.SkipRest();
        reader.NextInOrder();
    }
}

bool XiDbImportExportImp::Check(int32_t) {
    return true;
}

void XiDbImportExportImp::GetChecker(XiHandleBase& out) {
    if (parent_)
        parent_->GetChecker(out);
    else
        out.Reset();
}

void XiDbImportExportImp::GetDatabase(XiDbDatabase& out) {
    if (parent_)
        parent_->GetDatabase(out);
    else
        out.Reset();
}

void XiDbImportExportImp::GetTable(XiDbTable& out) {
    if (parent_)
        parent_->GetTable(out);
    else
        out.Reset();
}

void XiDbImportExportImp::GetRowGroup(XiDbRowGroup& out) {
    if (parent_)
        parent_->GetRowGroup(out);
    else
        out.Reset();
}

void XiDbImportExportImp::GetContext(XiResVariableContext& out) {
    if (parent_)
        parent_->GetContext(out);
    else
        out.Reset();
}

void XiDbImportExportImp::GetName(XiString& out) {
    if (parent_)
        parent_->GetName(out);
    else
        out = XiString();
}

bool XiDbImportExportImp::EscapesDisabled() {
    return parent_ && parent_->EscapesDisabled();
}

bool XiDbImportExportImp::ResolveName(const XiString& name, XiDbRowGroup& rowGroup, XiDbColumn& column,
                                      XiValue& value) {
    // GetRowGroup itself falls back to the parent, so the nearest group may be searched more than
    // once. Walking on is what reaches outer groups when it lacks the column.
    for (XiDbImportExportImp* item = this; item; item = item->parent_) {
        item->GetRowGroup(rowGroup);
        if (rowGroup.IsEmpty())
            continue;
        column = rowGroup->FindColumn(name, false);
        if (column.IsSet())
            return true;
    }
    // Variables come second, so a column hides a variable of the same name. For a column, value is
    // left untouched.
    XiResVariableContext context;
    GetContext(context);
    for (XiResScopeImp* scope = context.Get(); scope; scope = scope->GetParentPointer()) {
        if (!scope->IsKindOf(XiResVariableContextImp::StaticTypeId()))
            continue;
        XiHandle<XiVariableImp> variable;
        static_cast<XiResVariableContextImp*>(scope)->LookupVariable(variable, name);
        if (variable.IsSet()) {
            XiHandle<XiValueImp> held;
            variable->GetValue(held);
            value = XiValue(held);
            return true;
        }
    }
    return false;
}

namespace {

XiHandleArray& ExportKinds() {
    static XiHandleArray entries(10);
    return entries;
}

} // namespace

void XiDbMakeExportImp::Register(XiResKeywordId code, XiDbExportCreator creator) {
    // Duplicates are not refused: MakeItem stops at the first entry for a code, so a later one has
    // no effect.
    ExportKinds().Append(XiMake<XiDbMakeExportImp>(code, creator));
}

bool XiDbMakeExportImp::MakeItem(XiHandle<XiDbExportItemImp>& out, XiResourceImp& reader,
                                 XiDbImportExportImp* parent, const XiResVariableContext& context) {
    const XiResKeywordId id = reader.GetKeywordId();
    for (int32_t i = 0; i < ExportKinds().GetCount(); ++i) {
        const auto* entry = ExportKinds().AtAs<XiDbMakeExportImp>(i);
        if (entry->GetTypeCode() != id)
            continue;
        out = XiHandle<XiDbExportItemImp>(entry->creator_(reader, parent, context));
        return out.IsSet();
    }
    return false;
}

void XiDbMakeExportImp::RemoveAll() {
    ExportKinds().RemoveAll();
}
