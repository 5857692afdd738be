// The merge of an update made elsewhere into the record the user edits in
// the list: a column the user left takes the new value, a column only the
// user changed keeps the user's value, and a column both changed differently
// is the user's choice.
#include "core/message_text.h"
#include "runtime/controls/field_control.h"
#include "runtime/lists/list.h"
#include "runtime/lists/list_row_changes.h"
#include "xi/classes/application.h"

void XiCvListRowChanges::CopyRecordByName(const XiDbRowImp& oldRow) {
    if (!list_.current_.GetLoaded() || list_.current_.Group().IsEmpty() ||
        list_.current_.Group()->GetAccessRowCount() == 0)
        return;
    const XiDbAccessRowImp* first = list_.current_.Group()->AccessRowAt(0);
    const XiDbRow& own = first->GetRow();
    const XiDbRow& source = first->GetSavedRow();
    if (own.IsEmpty() || source.IsEmpty())
        return;
    for (int32_t i = 0; i < oldRow.GetColumnCount(); ++i) {
        XiDbColumnImp* old = oldRow.ColumnAt(i);
        const XiDbColumn sourceColumn = source->FindColumn(old->GetName());
        const XiDbColumn ownColumn = own->FindColumn(old->GetName());
        if (sourceColumn.IsSet() && ownColumn.IsSet())
            CopyColumnValue(*sourceColumn, *old, *ownColumn);
    }
}

void XiCvListRowChanges::CopyColumnValue(const XiDbColumnImp& source, const XiDbColumnImp& old,
                                         XiDbColumnImp& own) {
    // Nulls equal each other and come before every other value.
    const XiValue& sourceValue = source.GetValue();
    const XiValue& oldValue = old.GetValue();
    const XiValue& ownValue = own.GetValue();
    if (oldValue->Compare(sourceValue, 1) == 0)
        return; // not changed elsewhere
    if (oldValue->Compare(ownValue, 1) == 0) {
        (void)ownValue->AssignFrom(sourceValue); // changed elsewhere only
        return;
    }
    if (sourceValue->Compare(ownValue, 1) == 0)
        return; // both made the same change
    XiApplication* asker = XiApplication::Get();
    if (!asker)
        return; // nobody to ask: the user's value stays
    XiString keep, take, question;
    LookupString(keep, kXiMsgFieldKeepMine);
    LookupString(take, kXiMsgFieldTakeNew);
    // The user's value first, then the one stored elsewhere.
    LookupString(question, kXiMsgFieldRowChanged, ownValue.AsString(), sourceValue.AsString());
    if (asker->Ask(keep.c_str(), take.c_str(), nullptr, "%s", question.c_str()) == 1)
        (void)ownValue->AssignFrom(sourceValue);
}
