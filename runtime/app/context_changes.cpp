#include "core/values/variable.h"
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
    for (int32_t i = 0; i < count; ++i) {
        XiVariableImp* now = VariablePointerAt(i);
        if (!now)
            continue;
        const XiHandle<XiVariableImp> current(now);
        // Variables added since the last pass are all changes.
        if (i >= snapshot_.GetCount() || Differs(*snapshot_.AtAs<XiVariableImp>(i), *now))
            if (!Listed(changes, current))
                changes.Append(current);
    }
    if (changes.GetCount() > before) {
        TakeSnapshot();
        changePending_ = 0;
        return true;
    }
    if (changePending_) {
        changePending_ = 0;
        return true;
    }
    return false;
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
}

void XiCvContextImp::NotifyModifiedStates() {
    bool ran = false;
    for (int32_t i = 0; i < GetRowScopeCount(); ++i) {
        XiCvScopeEntry& scope = *RowScopeAt(i);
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
    for (int32_t i = 0; i < GetRowScopeCount(); ++i) {
        const XiCvScopeEntry& scope = *RowScopeAt(i);
        if (scope.rowGroup.IsSet() && scope.rowGroup->GetAccessRowCount() > 0)
            scope.rowGroup->AccessRowAt(0)->Propagate(changes);
    }
}

void XiCvContextImp::RefreshDependentViews(XiChangedVariableList& changes) {
    (void)changes;
    // The view decides from the changed context whether its filters or its
    // rows depend on what changed.
    for (int32_t i = 0; i < GetRowScopeCount(); ++i) {
        const XiDbView view = RowScopeAt(i)->view;
        if (view.IsSet())
            (void)view->NotifyChange(XiExprContext(this), XiExprContext(this));
    }
}

void XiCvContextImp::PassOnChanges(XiChangedVariableList& changes) {
    NotifyModifiedStates();
    PropagateChanges(changes);
    RefreshDependentViews(changes);
}
