#pragma once

#include "core/defs/keyword.h"
#include "core/defs/scope.h"
#include "runtime/controls/field_control.h"

// The definition node of a query field, and its column name.
constexpr XiResKeywordId kXiTypeQueryField = 3282;
constexpr XiResKeywordId kXiKwQueryColumn = 3002;

// An edit field of a search window: tied to a column by name (3002) and
// not bound to a value. It takes its widths, domain colours and prompt from
// the column like a field, checks when the window binds its names that the
// name resolves (in the window, else in the views the opening action
// passed), and its snapshot holds the typed text. In kind tests it is a
// field definition but not a runtime field; it is never modified for the
// window and ignores row changes and format changes.
class XiCvQueryFieldImp : public XiCvFieldImp {
    XI_TYPE_KIND(XiCvQueryFieldImp, XiResFieldImp)

public:
    XiCvQueryFieldImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvQueryFieldImp() override = default;

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    // The field's binding, then the column name's check: one 101 error at
    // the name's place when nothing knows it.
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override;
    void WriteState(XiResNodeBuilder& builder) override;
    XiString GetExpressionText() const override { return columnName_; }
    // An empty text with a null colour shows the null colour.
    void ApplyColors(const XiHandle<XiCvContextImp>& context) override;

    const XiString& GetColumnName() const noexcept { return columnName_; }

private:
    XiString columnName_;                // 3002
    XiResErrorReference nameReference_;  // where 3002 stands
};

// The query field's hook: binding, refresh, changed objects, the snapshot
// and the built window reach the field; every other event is the base's.
class XiCvQueryFieldHookImp : public XiCvHookImp {
    XI_TYPE_KIND(XiCvQueryFieldHookImp, XiCvHookImp)

public:
    explicit XiCvQueryFieldHookImp(XiCvQueryFieldImp* field) noexcept : XiCvHookImp(field), field_(field) {}

    void BindNames(const XiHandle<XiResVariableContextImp>& context) override { field_->BindNames(context); }
    void Refresh() override { field_->Refresh(); }
    void ObjectChanged(const XiHandleArray& changes) override { field_->OnObjectChanged(changes); }
    void WriteState(XiResNodeBuilder& builder) override { field_->WriteState(builder); }
    void WindowBuilt(const XiHandle<XiCvContextImp>& context) override { field_->ResolveBinding(context); }

private:
    XiCvQueryFieldImp* field_; // not counted
};

// Registers the query field (3282) in the object map and as a form child.
void RegisterRuntimeQueryFields();
