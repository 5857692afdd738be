#pragma once

#include "db/core/client.h"
#include "runtime/windows/hook.h"

class XiCvAbstractListImp;
class XiCvColumnImp;

// The database client through which a list hears of its view's changes:
// each notification goes unchanged to the list's operation of the same
// meaning. It holds the list by a plain pointer (it does not keep the list
// alive); the list registers it with exactly the view it shows and takes it
// off before the view changes or the list goes.
class XiCvListClientImp : public XiDbClientImp {
    XI_TYPE_KIND(XiCvListClientImp, XiDbClientImp)

public:
    // REQUIRES: list is not null.
    explicit XiCvListClientImp(XiCvAbstractListImp* list) noexcept : list_(list) { assert(list_); }

    void OnInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    void OnDelete(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnRefresh(XiDbTableImp& table, bool defer) override;

private:
    XiCvAbstractListImp* list_; // not counted: the list owns this client
};

// The hook of a runtime list column: the set-up, change, configuration,
// format and state events go to the column alone, not to other hooks.
class XiCvColumnHookImp : public XiCvHookImp {
    XI_TYPE_KIND(XiCvColumnHookImp, XiCvHookImp)

public:
    explicit XiCvColumnHookImp(XiCvColumnImp* column) noexcept;

    void BindNames(const XiHandle<XiResVariableContextImp>& context) override;
    void Refresh() override;
    void ObjectChanged(const XiHandleArray& changes) override;
    void WriteLayout(XiResNodeBuilder& builder) override;
    void ApplyLayout(XiResourceImp& reader, const XiCvLayoutOptions& options) override;
    void FormatChanged(const XiHandleArray& formats) override;
    void WriteState(XiResNodeBuilder& builder) override;

private:
    XiCvColumnImp& Column() const noexcept;
};
