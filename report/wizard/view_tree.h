#pragma once

#include "core/object.h"
#include "core/string.h"
#include "db/core/access_row.h"
#include "db/views/view.h"
#include "runtime/trees/tree.h"
#include "script/model/action.h"
#include "xi/controls/tree/node_elements.h"

class XiRwReportWizardImp;
class XiRwWizardWindowImp;

// The view tree's control kind and the property of its "Add Tables" actions.
constexpr XiResKeywordId kXiTypeViewTree = 3878;
constexpr XiResKeywordId kXiKwViewTreeAddTables = 3879;
// Messages of the view tree (code 106 unless said otherwise).
constexpr XiStringId kRwMsgNoMoreTables = 3230;
constexpr XiStringId kRwMsgAliasTaken = 3231; // a prompt
constexpr XiStringId kRwMsgFilterReduced = 3232;
constexpr XiStringId kRwMsgNoBaseTable = 3233;

// A node of the view tree: one access row of the view's row group (the
// first row for the top node, a foreign-key row for the others).
class XiRwViewTreeNodeImp : public XiCvTreeActionNodeImp {
    XI_TYPE_KIND(XiRwViewTreeNodeImp, XiCvTreeActionNodeImp)

public:
    XiRwViewTreeNodeImp(XiCvTreeImp* tree, const XiDbAccessRow& row)
        : XiCvTreeActionNodeImp(tree, false), row_(row) {}
    ~XiRwViewTreeNodeImp() override = default;

    // An empty bitmap, the table's display name, "Add Tables" when the
    // table has foreign keys, "Remove" below the top node; then the
    // children's elements.
    void BuildElements() override;
    const XiDbAccessRow& GetRow() const noexcept { return row_; }

private:
    XiDbAccessRow row_;
};

// The tree control of the wizard window that shows and edits the view a
// wizard report is built on: the base table at the top, under a node the
// tables joined through its foreign keys. It owns the view and hands it to
// the wizard whenever it makes a new one. The window's project attaches
// the actions that run once "Add Tables" found tables to offer.
//
// States: no view (after construction, or after an unknown base table) ->
// a view with its top node -> nodes added and removed below it.
class XiRwViewTreeImp : public XiCvTreeImp {
    XI_TYPE_KIND(XiRwViewTreeImp, XiCvTreeImp)

public:
    XiRwViewTreeImp(XiResourceImp& reader, XiCvInterfaceImp* interface);
    ~XiRwViewTreeImp() override;
    static XiHandle<XiImp>& Create(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& argument,
                                   const XiHandle<XiResInterfaceImp>& interface);

    bool ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface) override;

    // A new view on the table of the 'database.table' name, its first row
    // the top node; false (reported) when the table is unknown, which also
    // leaves tree and wizard without a view.
    bool SetBaseTable(const XiString& name);
    // Sets the typed filter when the wizard's reduction keeps it whole;
    // an empty text removes the filter. False (reported) otherwise.
    bool SetBaseFilter(const XiString& text);
    // Joins the table through the current node's foreign key of that exact
    // name, under an alias the user chooses when the table's name is taken.
    void AddTable(const XiString& tableName, const XiString& foreignKey);
    // "Add Tables": lists the node's further tables in the wizard window and
    // runs the add-tables actions with the node current.
    void AddTablesFor(XiRwViewTreeNodeImp& node);
    // "Remove": the node goes, and with its row every row joined through it.
    void RemoveNode(XiRwViewTreeNodeImp& node);

    const XiDbView& GetView() const noexcept { return view_; }
    XiRwViewTreeNodeImp* GetCurrentNode() const noexcept { return current_.Get(); }
    // The wizard window holding the tree; null outside one.
    XiRwWizardWindowImp* GetWizardWindow() const;
    // Called by the wizard window the tree registered with when that window
    // goes first, so that the tree's end does not reach it.
    void ForgetWindow() noexcept { window_ = nullptr; }

private:
    XiHandle<XiRwReportWizardImp> Wizard() const;
    XiHandle<XiDbTableImp> FindTable(const XiString& name) const;
    // Adds the node under the parent, builds, binds and shows it, and has
    // the window refill its field list.
    void Finish(XiCvTreeAbstractNodeImp& parent, const XiHandle<XiRwViewTreeNodeImp>& node);
    void Changed();

    XiDbView view_;                         // empty until a base table is set
    XiHandle<XiRwViewTreeNodeImp> current_; // where "Add Tables" last succeeded
    XiResAction addTables_;                 // 3879; empty when not defined
    bool addTablesBound_ = false;
    XiCvInterfaceImp* interface_ = nullptr; // the owning interface; not counted: it owns the tree
    XiRwWizardWindowImp* window_ = nullptr; // the window the tree registered with; null once it went
};

// The two buttons of a node: "Add Tables" and "Remove".
class XiRwViewNodeTextAddButtonElementImp : public XiNodeTextButtonElementImp {
    XI_TYPE_KIND(XiRwViewNodeTextAddButtonElementImp, XiNodeTextButtonElementImp)

public:
    using XiNodeTextButtonElementImp::XiNodeTextButtonElementImp;
    void Activate(const XiHierControlHandle& control, const XiHierNodeHandle& node) override;
};

class XiRwViewNodeTextRemoveButtonElementImp : public XiNodeTextButtonElementImp {
    XI_TYPE_KIND(XiRwViewNodeTextRemoveButtonElementImp, XiNodeTextButtonElementImp)

public:
    using XiNodeTextButtonElementImp::XiNodeTextButtonElementImp;
    void Activate(const XiHierControlHandle& control, const XiHierNodeHandle& node) override;
};

// Registers the view tree's creator under 3878.
void RegisterViewTree();
