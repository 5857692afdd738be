#pragma once

// The inner nodes of an export definition: groups write their children in
// order; a record writes its children once for every row of its view, so
// nested records nest loops over views; a definition is the named group
// below the export root that owns the check items, the progress title and
// the references by name to items defined later in it.

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/expr/expr_node.h"
#include "db/rules/impexp/export_item.h"
#include "db/views/view.h"

enum XiDbExportGroupKeyword : int32_t {
    kXiKwExportGroupName = 2011,
    kXiKwExportGroupView = 2033,
    kXiKwExportGroupViewInPlace = 2145,
    kXiKwExportDefinitionExpression = 2045,
    kXiKwExportDefinitionCheck = 2097,
    kXiKwExportDefinitionTitle = 2208,
};

enum XiDbExportGroupMessage : int32_t {
    kXiMsgExportUnresolvedName = 2034, // (name)
};

class XiDbExportGroupImp : public XiDbExportItemImp {
    XI_TYPE_KIND(XiDbExportGroupImp, XiDbExportItemImp)

public:
    // Takes the parent's view and name when there is a parent.
    explicit XiDbExportGroupImp(XiDbImportExportImp* parent);

    // Every child in order; false at the first that refuses.
    bool Check(int32_t code) override;
    void GetName(XiString& out) override;
    // The sum over the children.
    int32_t GetRecordCount() override;
    void GetView(XiHandle<XiDbViewImp>& out) override;
    // The children in order; a cancelled progress stops before the next.
    void Write(ExportWriter& writer, const XiDbProgressBar& progress, int32_t* counter,
               int32_t tabbed) override;
    // The run's view list (the root answers); null without a root.
    virtual XiHandle<XiDbViewListImp>* GetViewList();
    virtual void SetView(const XiHandle<XiDbViewImp>& view);

    // Appends the item, then tells the definition that it exists.
    void AddChild(const XiHandle<XiDbExportItemImp>& item);
    // Name, view, a view given in place, else an item of the registry;
    // false when nothing takes the property.
    bool ReadGroupProperty(XiResourceImp& reader, const XiResVariableContext& context);

    int32_t GetChildCount() const noexcept { return children_.GetCount(); }
    // REQUIRES: 0 <= index < GetChildCount().
    XiDbExportItemImp* ChildAt(int32_t index) const noexcept {
        assert(index >= 0 && index < children_.GetCount());
        return children_.AtAs<XiDbExportItemImp>(index);
    }
    bool HasOwnView() const noexcept { return ownView_; }

protected:
    // The children in order under the progress (empty: no cancel test).
    void WriteChildren(ExportWriter& writer, const XiDbProgressBar& progress, int32_t* counter,
                       int32_t tabbed);
    // Appends without telling anyone (the root's definitions).
    void AppendChild(const XiHandleBase& item) { children_.Append(item); }
    void SetName(const XiString& name) { name_ = name; }
    const XiHandle<XiDbViewImp>& View() const noexcept { return view_; }

private:
    XiString name_;
    XiHandleArray children_{10}; // XiDbExportItemImp, in definition order
    XiHandle<XiDbViewImp> view_; // where the group's records read their rows
    bool ownView_ = false;       // a view named by the group itself
};

// Writes its children once per row of its view that passes its filter.
class XiDbExportRecordImp : public XiDbExportGroupImp {
    XI_TYPE_KIND(XiDbExportRecordImp, XiDbExportGroupImp)

public:
    XiDbExportRecordImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                        const XiResVariableContext& context);

    void GetRowGroup(XiDbRowGroup& out) override;
    // The row group's context; the parent's without a row group.
    void GetContext(XiResVariableContext& out) override;
    // The rows that pass the filter; 0 without a view.
    int32_t GetRecordCount() override;
    void Write(ExportWriter& writer, const XiDbProgressBar& progress, int32_t* counter,
               int32_t tabbed) override;
    // A view of the same name in the run's view list replaces the given one
    // and takes its filter as an extra filter.
    void SetView(const XiHandle<XiDbViewImp>& view) override;

    static XiDbExportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext& context);

private:
    // Moves to the first (or next) row that passes the filter.
    bool Step(bool first);

    XiDbRowGroup rowGroup_; // the view's current row
    bool hasFilter_ = false;
    XiExpr filter_; // bound to the row group's context
};

// A reference by name to an item defined later in the same definition.
class XiDbExportForwardRefImp : public XiImp {
    XI_TYPE_OWN(XiDbExportForwardRefImp)

public:
    XiDbExportForwardRefImp(XiHandleBase* target, const XiString& name, XiTypeId kind)
        : target_(target), name_(name), kind_(kind) {}

    // Fills the target when the item has the name and the kind; its view
    // then takes updates again.
    bool TryResolve(const XiHandle<XiDbExportItemImp>& item);
    const XiString& GetName() const noexcept { return name_; }

private:
    XiHandleBase* target_; // a handle member of the referring item
    XiString name_;        // compared ignoring case
    XiTypeId kind_;
};

class XiDbExportDefinitionImp : public XiDbExportGroupImp {
    XI_TYPE_KIND(XiDbExportDefinitionImp, XiDbExportGroupImp)

public:
    XiDbExportDefinitionImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                            const XiResVariableContext& context);

    // Counter reset, the check pass, the progress range, then the children.
    void Write(ExportWriter& writer, const XiDbProgressBar& progress, int32_t* counter,
               int32_t tabbed) override;
    // A direct child of the name and kind fills the target at once (true);
    // else the reference waits for the item.
    bool AddForwardRef(XiHandleBase* target, const XiString& name, XiTypeId kind) override;
    void ItemCreated(const XiHandleBase& item) override;

    // The title, else the name.
    XiString GetTitle();
    int32_t GetPendingCount() const noexcept { return pending_.GetCount(); }

private:
    bool ReadDefinitionProperty(XiResourceImp& reader, const XiResVariableContext& context);

    XiExpr expression_;         // bound, used by nothing in a run
    XiHandleArray pending_{10}; // XiDbExportForwardRefImp
    XiString title_;
};
