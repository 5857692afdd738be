#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/array.h"
#include "core/color.h"
#include "core/geometry.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/client.h"
#include "db/core/row_group.h"
#include "db/views/view.h"
#include "runtime/app/context.h"
#include "runtime/trees/node_path.h"
#include "runtime/trees/tree_drop_marker.h"
#include "runtime/windows/drop_info.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "xi/base/font.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/tree/hier_node.h"

class XiBitmapImp;
class XiCvInterfaceImp;
class XiCvTreeImp;
class XiCvTreeDatabaseNodeImp;
class XiResNodeBuilder;
class XiResourceImp;

// Where an owner puts a row node it adds: after a given child, or at the
// place of its record in view order.
enum class XiRowNodePlace : uint8_t { kAfter, kSorted };

// Keywords of a first-generation tree node's definition and state.
enum XiCvTreeNodeKeyword : XiResKeywordId {
    kXiKwTreeNodeBitmap = 1704,
    kXiKwTreeNodeTip = 1754,
    kXiKwTreeNodeText = 3000,
    kXiKwTreeNodeDisabling = 3014,
    kXiKwTreeNodeCondition = 3022,
    kXiKwTreeNodeKey = 3024,
    kXiKwTreeNodeClick = 3026,
    kXiKwTreeNodeForeground = 3046,
    kXiKwTreeNodeFont = 3048,
    kXiKwTreeNodeButton = 3115,
    kXiKwTreeNodeView = 3152,
    kXiKwTreeNodeBackground = 3208,
    kXiKwTreeNodeButtonAction = 3294,
    kXiKwTreeNodeEnabled = 3460,
    kXiKwTreeNodeHint = 3597,
    kXiKwTreeNodeAction = 3607,
    kXiKwTreeNodeDatabase = 3608,
    kXiKwTreeNodeExpanded = 3609,
    kXiKwTreeNodeTextClick = 3610,
    kXiKwTreeNodeSelect = 3611,
    kXiKwTreeNodeExpressionBitmap = 3624,
    kXiKwTreeNodeMultiple = 3625,
    kXiKwTreeNodePopupMenu = 3627,
    kXiKwTreeNodeHidden = 3634,
    kXiKwTreeNodeStatePath = 3637,
    kXiKwTreeNodeDropInfo = 3687,
    kXiKwTreeNodeDragTest = 3688,
    kXiKwTreeNodeRecursion = 3897,
    kXiKwTreeNodeChildFilter = 3142,
    kXiKwTreeNodeRowName = 3898,
    kXiKwTreeNodeShortcut = 3935,
    kXiKwTreeSnapshotText = 1065,
    kXiKwTreeSnapshotSelected = 1616,
};

// Node kinds mixed (an action node after a database node, a recursion
// block after children), reported with code 101.
constexpr XiStringId kXiMsgTreeNodeKindsMixed = 3094;

// A bitmap that a node shows while its condition holds. Shared between a
// definition node and its row nodes; the condition is bound once.
class XiCvTreeExpressionBitmapImp : public XiImp {
    XI_TYPE_OWN(XiCvTreeExpressionBitmapImp)

public:
    // Reads the 3624 composite at the reader: the bitmap (1704) and the
    // condition (3022); anything else is passed over without a report.
    explicit XiCvTreeExpressionBitmapImp(XiResourceImp& reader);
    XiCvTreeExpressionBitmapImp(const XiHandle<XiBitmapImp>& bitmap, const XiExpr& condition);
    XiHandle<XiCvTreeExpressionBitmapImp> Clone() const;

    bool Bind(const XiResScope& context);
    // Whether the condition holds; one that gives no value does not.
    bool Test(const XiExprContext& context);
    const XiHandle<XiBitmapImp>& GetBitmap() const noexcept { return bitmap_; }

private:
    XiHandle<XiBitmapImp> bitmap_;
    ActionExpression condition_;
};

// The ten expressions of a first-generation node. A definition owns its
// set; its clones share one set of its bound expressions (each unbound
// again, as a clone's own copy would be) until a clone changes one of them,
// which copies the set for that clone alone. Evaluating changes no field of
// such a set: its expressions are unchecked and have no compact form.
class XiCvTreeNodeExpressionsImp : public XiImp {
    XI_TYPE_OWN(XiCvTreeNodeExpressionsImp)

public:
    XiCvTreeNodeExpressionsImp() = default;
    // The set of a clone of the source's node: each expression the source's
    // bound one (its defined one while unbound).
    explicit XiCvTreeNodeExpressionsImp(const XiCvTreeNodeExpressionsImp& source);

    ActionExpression text, foreground, background, expanded, disabling, tip, hint, key, drag, shortcut;
};

// Where a node's connector lines run, in the control's scrolled
// coordinates; the vertical line is drawn only when `vertical` is set.
struct XiCvConnectorLines {
    XiPoint horizontalFrom{}, horizontalTo{};
    bool vertical = false;
    int32_t x = 0, top = 0, bottom = 0;
    XiColor horizontalColor = 0;
};

// A node of the first-generation runtime tree and the base of its kinds.
// Definition nodes are read with the tree; a database node definition is
// held by its owner (the node above it) and shown as row nodes, clones of
// itself that each carry one record of its view with clones of its action
// children. The parent and the owning control are not counted (the
// parent outlives its children, the control its nodes); the template of a
// row node is the definition it was cloned from and outlives it.
class XiCvTreeAbstractNodeImp : public XiHierNodeImp {
    XI_TYPE_KIND(XiCvTreeAbstractNodeImp, XiHierNodeImp)

public:
    // The kinds' definition constructors read the properties themselves
    // (ending in ReadProperty); the reader gives the error reference.
    XiCvTreeAbstractNodeImp(XiResourceImp& reader, XiCvTreeImp* tree, bool isRoot);
    XiCvTreeAbstractNodeImp(XiCvTreeImp* tree, bool isRoot);
    // A row node's or an action node's clone: expressions unbound again,
    // actions, font, bitmaps and database node shared, children cloned.
    XiCvTreeAbstractNodeImp(const XiCvTreeAbstractNodeImp& source);
    ~XiCvTreeAbstractNodeImp() override;

    // One property of the definition; false for a keyword it does not know.
    bool ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface);
    // The node becomes this node's database node (replacing an earlier one).
    void AddDatabaseNode(const XiHandle<XiCvTreeDatabaseNodeImp>& node);
    XiCvTreeDatabaseNodeImp* GetDatabaseNode() const noexcept { return databaseNode_.Get(); }

    // Hierarchy node operations.
    // A disabled node (a repeated record of a cycle among them) stays closed.
    bool CanExpand() override { return IsEnabled(); }
    void SetExpanded(bool flag) override;
    void SetEnabled(bool flag) override;
    bool AddChild(const XiHierNodeHandle& child) override;
    // The base's answer: false when `after` is not a child of this node.
    bool InsertChildAfter(const XiHierNodeHandle& after, const XiHierNodeHandle& child) override;
    bool RemoveChild(const XiHierNodeHandle& child) override;
    void SetHidden(bool flag) override;
    void PaintRow(const XiHierControlHandle& control) override;
    bool PaintTree(const XiWindowHandle& window, XiHierPaintContext& context) override;
    bool SelectRange(const XiHierNodeHandle& first, const XiHierNodeHandle& last, bool exclusive,
                     bool& inside) override;

    // Node kinds.
    virtual XiHandle<XiCvTreeAbstractNodeImp> Clone() const { return {}; }
    virtual void BuildElements();
    // The context the node's expressions run in; with loadRows the node's
    // records (and its ancestors') are made current there first.
    virtual XiResScope GetContext(bool loadRows);
    virtual bool GetSelectedViewName(XiString& out);
    virtual const XiDbView& GetChildView() const;
    virtual const XiDbView& GetRecursiveView() const;
    virtual void BindNames(const XiHandle<XiResVariableContextImp>& context);
    virtual void OpenData();
    // Reads a saved entry of the node's kind at the reader (keyword its
    // keyword); the base takes nothing.
    virtual void RestoreState(XiResourceImp& reader, XiResKeywordId keyword) { (void)reader, (void)keyword; }
    virtual void SaveState(XiResNodeBuilder& builder);
    virtual void MakeRowsCurrent(bool force);
    virtual void LoadCurrentRows(bool force);
    virtual void CompleteDefinition();
    virtual void RefreshAll();
    // True when the layout must be recomputed.
    virtual bool DataChanged(const XiHandleArray& changes);
    virtual void WriteTestState(XiResNodeBuilder& builder);
    virtual bool IsRecursiveRow() const { return false; }
    virtual bool IsMainViewRow() const { return true; }
    // The record a row node shows (empty for other nodes) and its view.
    virtual const XiDbRowGroup& GetRecord() const;
    virtual const XiDbView& GetView() const { return GetChildView(); }

    // Children and their rows.
    bool ShowsExpandBox() const;
    bool ChildrenBuilt() const noexcept { return childrenBuilt_; }
    void SetChildrenBuilt(bool on) noexcept { childrenBuilt_ = on; }
    bool HasRows() const noexcept { return hasRows_; }
    void PrepareRows(bool force);
    void ReleaseRows();
    // Inserts the row node after the last child that comes before it in
    // view order (first when none does).
    void InsertChildSorted(const XiHandle<XiCvTreeAbstractNodeImp>& node);
    // Merges the row nodes of this subtree with their views; true when
    // anything visible changed.
    bool RefreshDatabaseChildren(const XiHandleArray& changes, bool force);
    // One record of the rows' table changed; this node, an owner of row
    // nodes, follows it without reading its view again: the node of a
    // deleted record goes, an updated one takes its new values (a record
    // new to the owner gets a node), an inserted one gets a node at its
    // place unless one shows it already. An owner whose row nodes were
    // never built only probes again for a first row.
    void RowDeleted(const XiDbRowImp& row);
    void RowUpdated(const XiDbRowImp& oldRow, const XiDbRowImp& newRow);
    void RowInserted(const XiDbRowImp& row);
    // The view was requeried or reset: the nodes of records still there
    // are kept (with their expansion and selection) and take the records'
    // values, the others go, new records get nodes.
    void ReloadRows();
    XiCvTreeAbstractNodeImp* GetTemplate() const noexcept { return template_; }
    XiCvTreeAbstractNodeImp* ChildNodeAt(int32_t index) const {
        return static_cast<XiCvTreeAbstractNodeImp*>(ChildAt(index));
    }
    // The parent; for a database node definition, its owner.
    XiCvTreeAbstractNodeImp* ParentNode() const {
        XiHierNodeImp* parent = GetParentPointer();
        return parent ? static_cast<XiCvTreeAbstractNodeImp*>(parent) : owner_;
    }
    XiCvTreeImp* GetTree() const;

    // Elements.
    XiHandle<XiNodeElementImp> FindTextElement() const;
    XiHandle<XiNodeElementImp> FindBitmapElement() const;
    XiHandle<XiNodeElementImp> FindTextButtonElement() const;
    XiNodeExpandBoxElementImp* GetExpandBox() const noexcept { return expandBox_; }
    bool IsTextClipped() const;
    void UpdateClippedTip(bool recurse);
    // The lines DrawConnectors draws, from the node rectangles.
    XiCvConnectorLines ConnectorLines() const;
    void DrawConnectors(const XiWindowHandle& window);
    // The current node's frame: a grey line inside the row, one pixel in
    // from its top and bottom, so that the connectors above and below stay.
    void PaintFocusBackground(const XiWindowHandle& window, const XiRect& row) override;
    // Where a dragged row would land. Mode 0 (onto the node) highlights the
    // node; other modes draw a line on the half's edge the last CanDrop
    // found, the lower one only while it lies inside the visible area.
    bool ShowDropMarker(const XiPoint& point, int32_t mode);
    // Removes the line, or the highlight when no line was drawn.
    void HideDropMarker();
    // The half the last CanDrop found and the marker line now drawn.
    const XiCvTreeDropMarker& DropMarker() const noexcept { return dropMarker_; }
    const XiString& GetTipText() const noexcept { return tipText_; }

    // Paths and state.
    // The key escaped, after the ancestors' path and "/" when asked; the
    // root's path is empty.
    void GetPath(XiString& out, bool withAncestors);
    // Appends the nodes the path names; true when one was found.
    bool FindByPath(const XiString& path, XiHandleArray& out, XiPathFind find, XiPathDepth depth);
    void HideByPath(const XiString& path, bool hide, XiPathDepth depth);
    void ChangeStateByPath(const XiString& path, int32_t levels, bool expand, XiPathDepth depth);
    XiHandle<XiCvTreeAbstractNodeImp> FindFirstSelected();
    bool GetSelectedPath(XiString& out);
    // Takes a saved enabled, expanded or hidden flag; false for others.
    bool ReadStateProperty(XiResourceImp& reader);

    // A press on the expand box or the first button keeps the release from
    // acting as a click; a click runs the click action, or opens or closes
    // a node that has neither click action.
    bool OnMouseDown(const XiHierControlHandle& control, XiMouseEvent& mouse) override;
    void OnMouseUp(const XiHierControlHandle& control, XiMouseEvent& mouse) override;
    // Enter runs the click action, Space the text-click action; false when
    // one ran (the key is used up).
    bool FilterKey(const XiKeyEvent& key);
    bool OnKey(const XiHierControlHandle& control, XiKeyEvent& key) override {
        (void)control;
        return FilterKey(key);
    }
    // The first child whose shortcut text starts with the character becomes
    // the focus node; the key is handled whether one does or not.
    bool SelectChildByKey(int32_t character);
    bool MatchesShortcut(int32_t character);
    // Runs the action with this node as the tree's current node and its
    // records current.
    void RunAction(const XiResAction& action);
    // The node joined the selection: its select action runs with the node
    // as the tree's current node and its records current.
    void Selected();
    bool IsMultipleSelection() const noexcept { return multipleSelection_; }
    bool IsNotified() const noexcept { return notified_; }
    void SetNotified(bool on) noexcept { notified_ = on; }
    const XiHandle<XiCvDropInfoImp>& GetDropInfo() const noexcept { return dropInfo_; }
    bool IsDragAllowed() const noexcept { return dragAllowed_; }
    // Whether the node's row may be dragged: never without drop rules; the
    // drag expression's value while it stands, else the constant it gave.
    bool CanDrag(const XiExprContext& context);
    // Whether the dragged rows may drop on this node (the answer also goes
    // into the record); notes which half of the row the point is over, the
    // exact middle counting as the upper half. A disabled node or one
    // without drop rules refuses.
    bool CanDrop(XiCvDropRecord& record);
    // The node's drop rules take the drop with the node's records current.
    bool Drop(XiCvDropRecord& record);
    // The node's popup menu below its top-left corner, or at the point;
    // false when the node names none.
    bool ShowPopupMenu();
    bool ShowPopupMenuAt(const XiPoint& point);
    // The hint expression's text becomes the hover text of the mouse event
    // being handled; without one nothing changes.
    void EvaluateHint(XiMouseEvent& record);
    const XiResAction& GetClickAction() const noexcept { return clickAction_; }
    const XiResAction& GetTextClickAction() const noexcept { return textClickAction_; }
    const XiResAction& GetSelectAction() const noexcept { return selectAction_; }
    const XiString& GetPopupMenuName() const noexcept { return popupMenu_; }
    const XiFontHandle& GetFont() const noexcept { return font_; }

protected:
    // The key of paths and snapshots, unescaped.
    XiString Key();
    // The value of the expression as text; empty without one.
    XiString TextOf(ActionExpression& expression, const XiExprContext& context);
    // The bitmap of the first expression bitmap that holds, else the node's.
    XiHandle<XiBitmapImp> ChooseBitmap(const XiExprContext& context);
    // Makes the row nodes of a collapsed node only probe for a first row.
    void ProbeRows(XiCvTreeDatabaseNodeImp& definition, const XiDbView& view, bool registerOwner);
    // The expand box follows ShowsExpandBox.
    void UpdateExpandBox();
    void SetHasRows(bool on) noexcept { hasRows_ = on; }
    // The expression of a clone: the source's bound one when it has one.
    static void TakeBound(ActionExpression& to, const ActionExpression& from);
    // Replaces a constant expression by an empty one after its evaluation.
    static void DropIfConstant(ActionExpression& expression);
    // The hook of derived kinds (the report wizard's nodes) to name their
    // nodes without a definition.
    ActionExpression& KeyExpression() { return Own().key; }
    ActionExpression& TextExpression() { return Own().text; }
    // The expanded and disabling expressions, emptied by the recursion guard.
    ActionExpression& ExpandedExpression() { return Own().expanded; }
    ActionExpression& DisablingExpression() { return Own().disabling; }
    XiCvTreeImp* OwningTree() const noexcept { return tree_; }
    // The default font handle of the class layer.
    static XiFontHandle DefaultFont();
    // The saved entry of a node kind whose keyword is kind: the node's flags
    // inside a composite of that keyword, its children's entries after it.
    // RestoreKindState reads an entry only when keyword is kind.
    void RestoreKindState(XiResourceImp& reader, XiResKeywordId keyword, XiResKeywordId kind);
    void SaveKindState(XiResNodeBuilder& builder, XiResKeywordId kind);

private:
    // The node's expressions to read and evaluate; perhaps shared with other
    // clones of the same source.
    XiCvTreeNodeExpressionsImp& Expressions() const noexcept { return *expressions_; }
    // The node's expressions to change: copied first while shared. A node
    // that changes its own set makes its later clones share a new one.
    XiCvTreeNodeExpressionsImp& Own();
    // DropIfConstant on one expression of the node's set.
    void DropIfConstant(ActionExpression XiCvTreeNodeExpressionsImp::*expression);
    // The set this node's clones share, made on the first clone.
    const XiHandle<XiCvTreeNodeExpressionsImp>& SetForClones() const;
    void MakeExpandBox();
    // The merge of an expanded or built owner with its view (the rows of
    // the definition, the owner being this node).
    bool MergeRows(XiCvTreeDatabaseNodeImp& definition);
    // The definition of this owner's row nodes: its database node, or for a
    // recursive row node its template; null when neither. The view its rows
    // come from goes into view.
    XiCvTreeDatabaseNodeImp* RowDefinition(XiDbView& view) const;
    // RowDefinition for an owner whose row nodes are built; null when there
    // is none or no view, and for an owner whose nodes were never built,
    // which only probes again for a first row.
    XiCvTreeDatabaseNodeImp* BuiltRowDefinition(XiDbView& view);
    // A row node of the record the definition's row group holds, placed
    // after `after` (first when null), or at its place in view order.
    void AddRowNode(XiCvTreeDatabaseNodeImp& definition, XiCvTreeAbstractNodeImp* after,
                    XiRowNodePlace place);
    // The same for a row node cloned from the definition before: a
    // recursive row registered with its definition and guarded, its rows
    // and elements made.
    void PlaceRowNode(XiCvTreeDatabaseNodeImp& definition, const XiHandle<XiCvTreeAbstractNodeImp>& node,
                      XiCvTreeAbstractNodeImp* after, XiRowNodePlace place);
    // Puts the child at its place in view order again, keeping the
    // control's current node.
    void MoveRowNode(const XiHandle<XiCvTreeAbstractNodeImp>& node);
    bool IsFontSet(const XiFontHandle& font) const;

    XiCvTreeImp* tree_;                              // not counted: the control outlives its nodes
    XiCvTreeAbstractNodeImp* owner_ = nullptr;       // a definition's owner (not a child of it); not counted
    XiHandle<XiCvTreeDatabaseNodeImp> databaseNode_; // the definition whose rows are the children
    XiNodeExpandBoxElementImp* expandBox_ = nullptr; // owned through the element list (first)
    XiHandle<XiCvTreeNodeExpressionsImp> expressions_; // never empty; see Expressions and Own
    mutable XiHandle<XiCvTreeNodeExpressionsImp>
        forClones_; // empty until the first clone, and after a change
    XiResAction clickAction_, textClickAction_, selectAction_;
    bool pressOnBox_ = false;
    bool dragAllowed_ = false; // the drag expression's value when it was constant
    XiFontHandle font_;        // the default font handle unless 3048 was read
    bool savedExpanded_ = false;
    XiError errors_; // the definition's error reference; empty for clones
    XiString popupMenu_;
    XiCvTreeAbstractNodeImp* template_ = nullptr; // the definition a row node came from; not counted
    XiHandle<XiCvDropInfoImp> dropInfo_;
    XiCvTreeDropMarker dropMarker_;
    bool multipleSelection_ = false; // set by the database node's reader
    bool notified_ = false;
    XiHandle<XiBitmapImp> bitmap_;
    XiHandleArray expressionBitmaps_{10}; // XiCvTreeExpressionBitmapImp, in definition order
    bool childrenBuilt_ = false;
    bool hasRows_ = false;
    XiHandleArray moreBitmaps_{10}; // XiBitmapImp, the second and later 1704
    XiString tipText_;
    friend class XiCvTreeDatabaseNodeImp;
};

// A node with a push button that runs an action (3115: label 3000, font
// 3048, action 3294); a block without an action shows no button.
class XiCvTreeActionNodeImp : public XiCvTreeAbstractNodeImp {
    XI_TYPE_KIND(XiCvTreeActionNodeImp, XiCvTreeAbstractNodeImp)

public:
    XiCvTreeActionNodeImp(XiResourceImp& reader, XiCvInterfaceImp* interface, XiCvTreeImp* tree, bool isRoot);
    XiCvTreeActionNodeImp(XiCvTreeImp* tree, bool isRoot) : XiCvTreeAbstractNodeImp(tree, isRoot) {}
    XiCvTreeActionNodeImp(const XiCvTreeActionNodeImp& source);

    bool ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface);
    XiHandle<XiCvTreeAbstractNodeImp> Clone() const override;
    void BuildElements() override;
    bool GetSelectedViewName(XiString& out) override;
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override;
    void RestoreState(XiResourceImp& reader, XiResKeywordId keyword) override;
    void SaveState(XiResNodeBuilder& builder) override;
    void RefreshAll() override;
    bool DataChanged(const XiHandleArray& changes) override;
    void WriteTestState(XiResNodeBuilder& builder) override;

private:
    void ReadButton(XiResourceImp& reader, XiCvInterfaceImp* interface);

    ActionExpression label_;
    XiFontHandle buttonFont_;
    XiResAction action_;
};

// The listener of one database node definition: for the view's table
// (inserted, updated and deleted rows) or, with the ignore flag, for the
// view (resets only).
class XiCvTreeClientImp : public XiDbClientImp {
    XI_TYPE_KIND(XiCvTreeClientImp, XiDbClientImp)

public:
    XiCvTreeClientImp(XiCvTreeDatabaseNodeImp* node, bool ignoreRows) noexcept
        : node_(node), ignoreRows_(ignoreRows) {}

    void OnInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    void OnDelete(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnRefresh(XiDbTableImp& table, bool flag) override;

private:
    XiCvTreeDatabaseNodeImp* node_; // not counted: the definition owns its clients
    bool ignoreRows_;
};

// A level of the tree read from a view (3152): the definition is never
// shown; each record of its view becomes a row node under the owner, in
// view order. With the recursion block (3897: child filter 3142, row name
// 3898) each row node owns further row nodes from a child view whose
// filter relates a record to the row node's, with a guard against cycles.
class XiCvTreeDatabaseNodeImp : public XiCvTreeAbstractNodeImp {
    XI_TYPE_KIND(XiCvTreeDatabaseNodeImp, XiCvTreeAbstractNodeImp)

public:
    XiCvTreeDatabaseNodeImp(XiResourceImp& reader, XiCvInterfaceImp* interface, XiCvTreeImp* tree,
                            bool isRoot);
    // A row node holding the definition's current record.
    explicit XiCvTreeDatabaseNodeImp(const XiCvTreeDatabaseNodeImp& definition);
    ~XiCvTreeDatabaseNodeImp() override;

    bool ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface);
    XiHandle<XiCvTreeAbstractNodeImp> Clone() const override;
    XiResScope GetContext(bool loadRows) override;
    bool GetSelectedViewName(XiString& out) override;
    const XiDbView& GetChildView() const override { return view_; }
    const XiDbView& GetRecursiveView() const override { return childView_; }
    void OpenData() override;
    void RestoreState(XiResourceImp& reader, XiResKeywordId keyword) override;
    void SaveState(XiResNodeBuilder& builder) override;
    void MakeRowsCurrent(bool force) override;
    void LoadCurrentRows(bool force) override;
    void CompleteDefinition() override;
    void WriteTestState(XiResNodeBuilder& builder) override;
    bool IsRecursiveRow() const override { return recursive_; }
    bool IsMainViewRow() const override { return fromMainView_; }
    const XiDbRowGroup& GetRecord() const override;
    const XiDbView& GetView() const override { return fromMainView_ ? view_ : childView_; }

    bool IsDefinition() const noexcept { return definitionGroup_.IsEmpty(); }
    // The node's record as a group of the view's make; a row node that held
    // only its values makes the group now, once.
    const XiDbRowGroup& GetRowGroup() const;
    const XiDbRowGroup& GetChildRowGroup() const noexcept { return childRowGroup_; }
    void SetMainViewRow(bool on) noexcept { fromMainView_ = on; }
    void RegisterOwner(XiCvTreeAbstractNodeImp* node);
    void UnregisterOwner(const XiCvTreeAbstractNodeImp* node);
    int32_t GetOwnerCount() const noexcept { return owners_.GetCount(); }
    void FillChildren(XiCvTreeAbstractNodeImp& owner);
    void FillChildrenFromChildView(XiCvTreeAbstractNodeImp& owner);
    // On a new row node read from the child view: a record that repeats
    // one of its recursive ancestors' is disabled and collapsed for good.
    void GuardRecursion();
    // Where this row node's record stands against the group's in view
    // order: -1 before, 0 the same, 1 after.
    int32_t CompareRowWith(const XiDbRowGroup& group);
    bool IsAffectedBy(const XiHandleArray& changes);
    bool RowMatchesFilter(bool ownerRecursive, const XiDbRowImp& row);
    bool HasInstalledChildFilter() const noexcept { return childFilterInstalled_; }
    // A group of the view's make for the probes of collapsed owners to read
    // a first record into; nothing reads its values.
    XiDbRowGroup& ProbeGroup(const XiDbView& view);

    // The change handlers of the definition.
    void OnRowInserted(XiDbTableImp& table, const XiDbRowImp& row);
    void OnRowUpdated(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow);
    void OnRowDeleted(XiDbTableImp& table, const XiDbRowImp& row);
    void OnViewReset();

private:
    // Every owner merges again with the view; the tree repaints.
    void RefreshOwners();
    // Whether a row change is patched into the owners' row nodes: false
    // without a view or rows, and for an aggregating view, whose sums any
    // change may alter, after every owner merged again.
    bool PatchesRowChange();
    // A copy of the owners list, which changes while owners follow a change.
    std::vector<XiHandle<XiCvTreeAbstractNodeImp>> Owners() const;
    void Repaint();
    XiHandle<XiCvTreeDatabaseNodeImp> MakeRowNode() const;

    // The record of a row node (see record_). A node whose record is held
    // as values answers exactly as one holding a group: the group it makes
    // on demand, and every copy out of it, take the values as a copy of
    // the definition's group would have taken them.
    friend class XiCvTreeAbstractNodeImp;
    bool HasRecord() const noexcept { return rowGroup_.IsSet() || !record_.empty(); }
    // Takes the values of the definition's group when the group can be made
    // from them later (the same make as the view's group, every column a
    // LongInt, VarString or Double); false leaves the node without them.
    bool TakeRecordValues(const XiDbRowGroupImp& source);
    // The record copied into the target as XiDbRowGroupImp::CopyFrom copies
    // a group: the values at the positions both have, further columns null.
    void CopyRecordInto(XiDbRowGroupImp& target) const;
    // The record as a group to compare with: its own group, or while it
    // holds values one of its definition's two compare groups loaded with
    // them, never the group `busy` (the other side of the comparison), so
    // that two records loaded at once never share one. A compare group
    // still loaded with this node's values is taken as it is; given the
    // choice, the group holding `keep`'s values is left alone.
    const XiDbRowGroup& RecordToCompare(const XiDbRowGroupImp* busy,
                                        const XiCvTreeDatabaseNodeImp* keep) const;
    XiDbRowGroup& CompareGroupFor(const XiCvTreeDatabaseNodeImp& node, const XiDbRowGroupImp* busy,
                                  const XiCvTreeDatabaseNodeImp* keep);

    XiDbView view_, childView_;
    // A definition's current record; a row node's record, empty while the
    // node holds its values in record_ instead.
    mutable XiDbRowGroup rowGroup_;
    XiDbRowGroup childRowGroup_, argumentGroup_, definitionGroup_, definitionChildGroup_;
    // One column value of a record held as values: a LongInt, Double or
    // VarString that is not null by its number or text, as a column copy
    // would store it; any other value (a null one) as a copy of the value.
    struct HeldValue {
        XiValue whole; // the copy, when the value is held so
        XiString text; // a VarString's text
        double number = 0;
        int32_t longInt = 0;
        int32_t code = 0; // the value's type code
    };
    // A row node's record while it has no group: the values of every column
    // of every access row of the definition's group, in order (the
    // definition's group gives the rows' column counts). Empty once the
    // group is made, and in definitions.
    mutable std::vector<HeldValue> record_;
    static void HoldValue(const XiValueImp& value, HeldValue& held);
    static void StoreHeld(XiValueImp& to, const HeldValue& held);
    static void CopyHeldValue(const XiValue& target, const HeldValue& held, const XiValueImp& origin);
    XiHandleArray owners_{10}; // XiCvTreeAbstractNodeImp; never the same twice
    // The filters the definition tests changed rows with: its view's and
    // the recursion's child filter. Made on first use, so that row nodes,
    // which never use them, do not carry them.
    struct DefinitionFilters {
        ActionExpression view, recursion;
    };
    DefinitionFilters& Filters();
    std::unique_ptr<DefinitionFilters> filters_;
    XiString recursionRowName_;
    XiHandle<XiCvTreeClientImp> tableClient_, viewClient_;
    bool recursive_ = false;
    bool fromMainView_ = true;
    bool childFilterInstalled_ = false;
    bool opened_ = false;
    XiHandle<XiCvContextImp> scopeContext_; // where the argument rows are variables
    // The groups a definition reads probes and comparisons into. Made on
    // first use, so that row nodes, which never use them, do not carry them.
    struct ScratchGroups {
        XiDbRowGroup probe;                           // see ProbeGroup
        const XiDbViewImp* probeView = nullptr;       // the view probe was made for; not counted
        XiDbRowGroup compare[2];                      // see RecordToCompare; each made on first use
        const XiDbRowGroupImp* compareMake = nullptr; // the view's group they were made from; not counted
        // The row node whose values each compare group was last loaded
        // with, and its serial: a later node may stand at the same address.
        const XiCvTreeDatabaseNodeImp* held[2] = {nullptr, nullptr}; // not counted
        uint64_t heldSerial[2] = {0, 0};
        bool Holds(int32_t slot, const XiCvTreeDatabaseNodeImp* node) const noexcept {
            return node && held[slot] == node && heldSerial[slot] == node->serial_;
        }
    };
    ScratchGroups& Scratch();
    std::unique_ptr<ScratchGroups> scratch_;
    uint64_t serial_ = 0; // a row node's number in the order row nodes were made (from 1)
};
