#include <cassert>
#include <vector>

#include "core/values/variable.h"
#include "db/core/row.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"

namespace {

// Whether the two variables hold different values (nulls equal each other).
bool Differs(XiVariableImp& before, XiVariableImp& now) {
    const XiHandle<XiValueImp>& a = before.GetValueHandle();
    const XiHandle<XiValueImp>& b = now.GetValueHandle();
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() != b.IsEmpty();
    return a->Compare(b, kXiNullsFirst) != 0;
}

bool Listed(const XiChangedVariableList& changes, const XiHandle<XiVariableImp>& variable) {
    return changes.Contains(variable);
}

} // namespace

bool XiCvContextImp::CollectChanges(XiChangedVariableList& changes) {
    const int32_t count = GetVariableCount();
    const int32_t before = changes.GetCount();
    // The columns of every current row: a column not seen before, or whose
    // value differs from the copy, reports its member variable. Columns no
    // longer met (a row replaced) are dropped afterwards.
    // The snapshot holds a copy of each column's value at the same place.
    assert(columnValues_.GetCount() == columnSnapshot_.GetCount());
    std::vector<bool> met(static_cast<size_t>(columnSnapshot_.GetCount()), false);
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i) {
        const XiDbRowGroup& group = RowScopes().At(i)->rowGroup;
        for (int32_t j = 0; group.IsSet() && j < group->GetAccessRowCount(); ++j) {
            const XiDbRow& row = group->AccessRowAt(j)->GetRow();
            for (int32_t k = 0; row.IsSet() && k < row->GetColumnCount(); ++k) {
                XiDbColumnImp* column = row->ColumnAt(k);
                int32_t seen = -1;
                for (int32_t n = 0; n < columnSnapshot_.GetCount() && seen < 0; ++n)
                    if (columnSnapshot_.AtAs<XiDbColumnImp>(n) == column)
                        seen = n;
                const XiValue& value = column->GetValue();
                if (value.IsEmpty())
                    continue;
                XiValue copy(value->GetType());
                copy.AssignValue(value);
                bool changed = true;
                if (seen < 0) {
                    columnSnapshot_.Append(XiHandle<XiDbColumnImp>(column));
                    columnValues_.Append(copy);
                    met.push_back(true);
                } else {
                    assert(seen < columnValues_.GetCount()); // one kept value per snapshot column
                    met[static_cast<size_t>(seen)] = true;
                    XiValue kept(columnValues_.AtAs<XiValueImp>(seen));
                    changed = kept->Compare(value, kXiNullsFirst) != 0;
                    columnValues_.At(seen) = copy;
                }
                if (changed && column->GetVariable().IsSet() && !Listed(changes, column->GetVariable()))
                    changes.Append(column->GetVariable());
            }
        }
    }
    assert(met.size() == static_cast<size_t>(columnSnapshot_.GetCount()));
    for (int32_t n = columnSnapshot_.GetCount() - 1; n >= 0; --n)
        if (!met[static_cast<size_t>(n)]) {
            columnSnapshot_.RemoveAt(n);
            columnValues_.RemoveAt(n);
        }
    for (int32_t i = 0; i < count; ++i) {
        XiVariableImp* now = VariablePointerAt(i);
        if (!now)
            continue;
        const XiHandle<XiVariableImp> current(now);
        // A row variable's changes are its columns' (above).
        XiDbAccessRow row;
        FindAccessRow(row, now->GetName());
        if (row.IsSet())
            continue;
        // Variables added since the last pass are all changes.
        if (i >= snapshot_.GetCount() || Differs(*snapshot_.AtAs<XiVariableImp>(i), *now))
            if (!Listed(changes, current))
                changes.Append(current);
    }
    // The fields that had the focus report what the user edited in them,
    // whatever the value comparison says; the previous one only once.
    for (XiHandle<XiCvFieldValueObject>* field : {&currentField_, &previousField_}) {
        if (field->IsEmpty() || !(*field)->edited)
            continue;
        (*field)->edited = 0;
        const XiHandle<XiVariableImp>& variable = (*field)->variable;
        if (variable.IsSet() && !Listed(changes, variable))
            changes.Append(variable);
    }
    previousField_.Reset();
    if (changes.GetCount() > before) {
        TakeSnapshot();
        requests_.changePending_ = 0;
        return true;
    }
    if (requests_.changePending_) {
        requests_.changePending_ = 0;
        return true;
    }
    return false;
}

bool XiCvContextImp::IsValueChanged(const XiValueImp* value) const {
    if (!value)
        return false;
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i) {
        const XiDbRowGroup& group = RowScopes().At(i)->rowGroup;
        for (int32_t j = 0; group.IsSet() && j < group->GetAccessRowCount(); ++j) {
            const XiDbRow& row = group->AccessRowAt(j)->GetRow();
            for (int32_t k = 0; row.IsSet() && k < row->GetColumnCount(); ++k) {
                XiDbColumnImp* column = row->ColumnAt(k);
                if (column->GetValue().Get() != value)
                    continue;
                for (int32_t n = 0; n < columnSnapshot_.GetCount(); ++n)
                    if (columnSnapshot_.AtAs<XiDbColumnImp>(n) == column)
                        return columnValues_.AtAs<XiValueImp>(n)->Compare(column->GetValue(), kXiNullsFirst) != 0;
                return true; // a column the pass has not seen yet
            }
        }
    }
    for (int32_t i = 0; i < GetVariableCount(); ++i) {
        XiVariableImp* now = VariablePointerAt(i);
        if (!now || now->GetValueHandle().Get() != value)
            continue;
        return i >= snapshot_.GetCount() || Differs(*snapshot_.AtAs<XiVariableImp>(i), *now);
    }
    return false;
}

void XiCvContextImp::SetCurrentField(const XiHandle<XiCvFieldValueObject>& field) {
    if (previousField_.IsEmpty())
        previousField_ = currentField_;
    currentField_ = field;
    if (field.IsSet())
        field->edited = 0;
}

void XiCvContextImp::TakeSnapshot() {
    const int32_t count = GetVariableCount();
    while (snapshot_.GetCount() > count) // variables removed: the positions after them are stale
        snapshot_.RemoveAt(snapshot_.GetCount() - 1);
    for (int32_t i = 0; i < count; ++i) {
        XiVariableImp* now = VariablePointerAt(i);
        if (i >= snapshot_.GetCount()) {
            XiHandle<XiVariableImp> copy;
            if (now)
                now->Clone(copy);
            if (copy.IsEmpty())
                copy = XiMake<XiVariableImp>();
            snapshot_.Append(copy);
        }
        // The snapshot keeps values of its own: a copy, never the variable's object.
        XiVariableImp& kept = *snapshot_.AtAs<XiVariableImp>(i);
        if (!now || now->GetValueHandle().IsEmpty())
            continue;
        if (kept.GetValueHandle().IsEmpty() || kept.GetValueHandle().SameObject(now->GetValueHandle()))
            kept.SetValueHandle(XiValue(now->GetValueType()));
        XiValue(kept.GetValueHandle()).AssignValue(now->GetValueHandle());
    }
    // One kept copy a variable, at the variable's own place.
    assert(snapshot_.GetCount() == count);
}

void XiCvContextImp::NotifyModifiedStates() {
    bool ran = false;
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i) {
        XiCvScopeEntry& scope = *RowScopes().At(i);
        if (scope.listener.IsEmpty() || scope.rowGroup.IsEmpty())
            continue;
        const uint8_t modified = scope.rowGroup->HasChangedRows() ? 1 : 0;
        if (modified == scope.wasModified)
            continue;
        scope.wasModified = modified;
        // The listener may change the scopes: it is held for its run.
        const XiResAction listener = scope.listener;
        (void)listener->Execute(XiResVariableContext(this), XiValue());
        ran = true;
    }
    if (ran)
        if (XiCvApplication* application = XiCvApplication::Get())
            application->RequestPendingPass();
}

void XiCvContextImp::PropagateChanges(XiChangedVariableList& changes) {
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i) {
        const XiCvScopeEntry& scope = *RowScopes().At(i);
        if (scope.rowGroup.IsSet() && scope.rowGroup->GetAccessRowCount() > 0)
            scope.rowGroup->AccessRowAt(0)->Propagate(changes);
    }
}

void XiCvContextImp::RefreshDependentViews(XiChangedVariableList& changes) {
    (void)changes;
    // The view decides from the changed context whether its filters or its
    // rows depend on what changed.
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i) {
        const XiDbView view = RowScopes().At(i)->view;
        if (view.IsSet())
            (void)view->NotifyChange(XiExprContext(this), XiExprContext(this));
    }
}

void XiCvContextImp::PassOnChanges(XiChangedVariableList& changes) {
    NotifyModifiedStates();
    PropagateChanges(changes);
    RefreshDependentViews(changes);
}
