#pragma once

#include "runtime/windows/hook.h"
#include "xi/controls/lists/list_column.h"

class XiCvListImp;
struct XiRowEventRecord;

// The hook of every data-bound list: set-up, change, configuration and
// state events go to the list's own operations (which decide whether the
// columns take part); the search for a named object finds the list's view
// by its exact name. Everything else is the base hook's.
class XiCvListHookImp : public XiCvHookImp {
    XI_TYPE_KIND(XiCvListHookImp, XiCvHookImp)

public:
    explicit XiCvListHookImp(XiCvListImp* list) noexcept;

    void FindNamedObject(XiHandleBase& out, const XiString& name) override;
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override;
    void Refresh() override;
    void ObjectChanged(const XiHandleArray& changes) override;
    void WriteLayout(XiResNodeBuilder& builder) override;
    void ApplyLayout(XiResourceImp& reader, const XiCvLayoutOptions& options) override;
    void WriteState(XiResNodeBuilder& builder) override;

private:
    XiCvListImp& List() const noexcept;
};

// The runtime wrapper of one displayed row: its focus events go to the
// list; a click goes first to the clicked column (which may cycle its value
// and keep the click), then enters the row and hands the click or the
// activation to the list. The row lives for one event; the list outlives it.
class XiCvRowImp : public XiRowImp {
    XI_TYPE_KIND(XiCvRowImp, XiRowImp)

public:
    // REQUIRES: list is not null.
    XiCvRowImp(const XiObj& record, XiCvListImp* list);

    bool OnLoseFocus(XiFocusEvent& record) override;
    bool OnGetFocus(const XiHandle<XiControlImp>& control) override;
    // The row-select event: selected, activation, shift and control flags,
    // the clicked column's number and the choose flag. False when the event
    // was dealt with (or refused).
    bool OnRowEvent(const XiHandle<XiControlImp>& control, XiRowEventRecord& record) override;
    // The row's XI index in its list.
    int32_t GetXiRow() const noexcept;

private:
    XiCvListImp* list_; // not counted: rows live within one event of the list
};
