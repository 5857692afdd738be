#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"
#include "db/core/row.h"
#include "xi/classes/control_iter.h"

class XiCvContextImp;
class XiResNodeBuilder;
class XiResourceImp;
class XiResVariableContextImp;
struct XiEvent;

// What a saved layout may change of a window: its size, its position.
struct XiCvLayoutOptions {
    bool applySize = false;
    bool applyPosition = false;
    bool applySortOrder = true; // a list's saved sort order reaches its view
};

// The hook through which the runtime's own events (binding names,
// refreshing, changed objects and rows, focus hand-back, layout and state
// snapshots) reach a data-bound control without knowing its kind. A sender
// asks the control for a hook (CreateHook with this class's type id), calls
// one event on it and releases it: a hook lives for one event only.
//
// The base answers the queries with nothing and passes the tree events on
// to the hooks of the served control's children, in child order; a child
// that gives no hook is skipped together with its own children. Each
// control kind derives its hook and turns the events it cares about into
// calls of its own operations.
//
// The served control is held by a plain pointer: a control's actions may
// close its window in the middle of an event, so every sender keeps its own
// counted handle to the control for the whole call (SendHookEvent does).
class XiCvHookImp : public XiHookImp {
    XI_TYPE_OWN(XiCvHookImp)

public:
    // REQUIRES: control is not null.
    explicit XiCvHookImp(XiControlImp* control) noexcept : control_(control) { assert(control_); }
    ~XiCvHookImp() override = default;
    XiCvHookImp(const XiCvHookImp&) = delete;
    XiCvHookImp& operator=(const XiCvHookImp&) = delete;

    XiControlImp* GetControl() const noexcept { return control_; }

    // Queries: the base has no value, no object and needs no validation.
    virtual void GetChoiceValue(XiValue& out) { out.Reset(); }
    virtual bool NeedsFocusValidation() { return false; }
    virtual void FindNamedObject(XiHandleBase& out, const XiString& name) {
        (void)name;
        out.Reset();
    }
    virtual void ChoiceMade(const XiValue& value) { (void)value; }
    // Tree events, forwarded by the base.
    virtual void BindNames(const XiHandle<XiResVariableContextImp>& context);
    virtual void Refresh();
    // No sender uses it; kept so that every kind forwards it alike.
    virtual void Reserved();
    virtual void ObjectChanged(const XiHandleArray& changes);
    // True when any control answered true; every child is asked.
    virtual bool RowChanged(const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow);
    virtual void ResumeFocus(const XiHandle<XiCvContextImp>& context) { (void)context; }
    virtual void WriteLayout(XiResNodeBuilder& builder);
    virtual void ApplyLayout(XiResourceImp& reader, const XiCvLayoutOptions& options);
    virtual void FormatChanged(const XiHandleArray& formats);
    // Only the interface's hook answers it (its notify group); nothing here.
    virtual void NotifyAfterFormat() {}
    virtual void WriteState(XiResNodeBuilder& builder);
    virtual void WindowBuilt(const XiHandle<XiCvContextImp>& context);
    virtual void PassWindowEvent(XiEvent& event) { (void)event; }

protected:
    // Calls send on the hook of each child of the served control, in child
    // order; children without a hook are skipped. The served control is
    // held counted while the walk runs.
    template <typename Send> void ForEachChildHook(Send&& send);

private:
    XiControlImp* control_; // not counted: the sender holds the control
};

// A new hook of the control (asked for with XiCvHookImp's type id); empty
// when the control has none.
XiHandle<XiCvHookImp> MakeCvHook(XiControlImp& control);

// Sends one event to the control's hook: holds the control counted for the
// call, skips a control without a hook (answering the default result).
template <typename Send>
auto SendHookEvent(XiControlImp& control, Send&& send) -> decltype(send(std::declval<XiCvHookImp&>())) {
    using Result = decltype(send(std::declval<XiCvHookImp&>()));
    XiHandle<XiControlImp> keep(&control);
    XiHandle<XiCvHookImp> hook = MakeCvHook(control);
    if (hook.IsEmpty()) {
        if constexpr (std::is_void_v<Result>)
            return;
        else
            return Result{};
    }
    return send(*hook);
}

template <typename Send> void XiCvHookImp::ForEachChildHook(Send&& send) {
    if (!control_)
        return;
    XiHandle<XiControlImp> keep(control_);
    XiControlIterImp children(keep);
    for (children.First(); children.HasCurrent(); children.Next())
        SendHookEvent(*children.Current(), send);
}
