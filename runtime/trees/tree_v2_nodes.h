#pragma once

#include <cassert>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/array.h"
#include "core/color.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/client.h"
#include "db/core/row_group.h"
#include "db/views/view.h"
#include "runtime/app/context.h"
#include "runtime/trees/tree_node.h"
#include "runtime/windows/drop_info.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "xi/base/font.h"

class XiBitmapImp;
class XiCvInterfaceImp;
class XiCvTreeDisplayNodeImp;
class XiCvTreeV2Imp;
class XiCvTreeViewIndexImp;
class XiResourceImp;
class XiWindowImp;

// What a copy of a place carries: its records copied or none, and its own
// node definition or that of the database node it hangs under.
enum class XiIndexRows : uint8_t { kNone, kCopied };
enum class XiIndexNode : uint8_t { kDatabase, kKept };

using XiCvTreeViewIndex = XiHandle<XiCvTreeViewIndexImp>;

// A node definition of the self-drawn tree and the class of its invisible
// root. A definition stands for many rows: its instances in the current
// node view (one per instance of its parent for an action node, one per
// record and parent instance for a database node). It holds the
// expressions, font, bitmaps and actions of its rows and its child
// definitions; the rows themselves are made on demand (row model below).
//
// Ownership: the tree owns the root, each node its children through
// handles; the tree and parent pointers are not counted. All children of
// one node are of one class (CheckChildKinds reports a mix). GUI thread.
class XiCvTreeScriptNodeV2Imp : public XiImp {
    XI_TYPE_OWN(XiCvTreeScriptNodeV2Imp)

public:
    // The root (no parent) or the common part of a kind.
    XiCvTreeScriptNodeV2Imp(XiCvTreeV2Imp* tree, XiCvTreeScriptNodeV2Imp* parent);
    ~XiCvTreeScriptNodeV2Imp() override = default;
    XiCvTreeScriptNodeV2Imp(const XiCvTreeScriptNodeV2Imp&) = delete;
    XiCvTreeScriptNodeV2Imp& operator=(const XiCvTreeScriptNodeV2Imp&) = delete;

    // One definition property of a node; false for a keyword it does not know.
    bool ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface);
    void AddChild(const XiHandle<XiCvTreeScriptNodeV2Imp>& child);
    // False, reported once with 3094 at the first child of another class
    // (depth first); the child is kept.
    bool CheckChildKinds();

    // Getters evaluated in the node's context for the records the chain is
    // positioned on.
    void GetText(XiString& out);
    void GetTextColor(XiColor& out);
    void GetBackColor(XiColor& out);
    // The window of the tree's interface; empty without one.
    void GetWindow(XiHandle<XiWindowImp>& out) const;
    // Index 0 tries the expression bitmaps first; empty when none.
    XiHandle<XiBitmapImp> GetBitmap(int32_t index);
    bool HasExpressionBitmaps() const noexcept { return expressionBitmaps_.GetCount() > 0; }
    // "/" + key per level from the top; the root's path is empty.
    void GetPath(XiString& out);
    // Appends this level's "/" + key, read from the current record in the
    // node's context (GetContext's, fetched once by a caller that names
    // many places). REQUIRES: not the root.
    void AppendPathSegment(XiString& out, const XiHandle<XiResVariableContextImp>& context);
    // This level's key alone, as AppendPathSegment appends it.
    // REQUIRES: not the root.
    XiString PathSegment(const XiHandle<XiResVariableContextImp>& context);
    XiString GetTipText(const XiCvTreeViewIndex& index);
    XiString GetHoverText(XiCvTreeDisplayNodeImp& row);
    int32_t GetChildCount() const noexcept { return children_.GetCount(); }
    // Empty when index is not below the child count.
    void ChildAt(XiHandle<XiCvTreeScriptNodeV2Imp>& out, int32_t index) const;
    XiCvTreeScriptNodeV2Imp* ChildPointer(int32_t index) const {
        assert(index >= 0 && index < children_.GetCount());
        return children_.AtAs<XiCvTreeScriptNodeV2Imp>(index);
    }
    // The first child after the given one that is not hidden; empty when none.
    void NextShownSibling(XiHandle<XiCvTreeScriptNodeV2Imp>& out, const XiCvTreeScriptNodeV2Imp* child) const;
    bool HasShownSiblingAfter(const XiCvTreeScriptNodeV2Imp* child) const;

    // The actions run for a row, with the row as the tree's current row.
    void Activate(XiCvTreeDisplayNodeImp& row);
    [[nodiscard]] bool RunClickAction(XiCvTreeDisplayNodeImp& row);
    void RunButtonAction(XiCvTreeDisplayNodeImp& row);
    void RunSelectAction(XiCvTreeDisplayNodeImp& row);
    bool DragOver(XiCvDropRecord& record, XiCvTreeDisplayNodeImp& row);
    void Drop(XiCvDropRecord& record, int32_t code);
    // Marks the tree's rows dirty where a view says the change concerns it.
    void NoteChange(const XiHandleArray& changes);

    // Row model (tree_v2_node_rows.cpp).
    bool IsRowExpanded(const XiCvTreeViewIndex& index, bool askDisplay);
    bool IsRowHidden(const XiCvTreeViewIndex& index);
    // Writes the state into what the expanded expression names; false when
    // it names nothing assignable (or is a constant).
    [[nodiscard]] bool StoreExpanded(bool state);
    bool HasChildren(int32_t instance);
    // True when the row must be repainted.
    bool RefreshDisplayNode(const XiHandleArray& changes, XiCvTreeDisplayNodeImp& row);

    // Virtual operations with the base behaviour of the root.
    virtual void GetContext(XiHandle<XiResVariableContextImp>& out) const;
    virtual int32_t CountRows(const XiCvTreeViewIndex& parent);
    virtual void GetCursor(XiDbRowGroup& out) const;
    virtual void GetButtonText(XiString& out) { out = XiString(); }
    virtual XiFontHandle GetButtonFont() const;
    virtual bool HasButton() const { return false; }
    // The nearest database node: itself for a database node.
    virtual XiCvTreeScriptNodeV2Imp* GetDatabaseNode();
    virtual void Recount();
    // The place of the instance under the parent's place; with kNone it
    // carries no copy of the records, only positions.
    virtual void MakeViewIndex(XiCvTreeViewIndex& out, const XiCvTreeViewIndex& parent, int32_t instance,
                               XiIndexRows rows);
    virtual void DisplayNodeAtRow(XiHandle<XiCvTreeDisplayNodeImp>& out, int32_t* remaining,
                                  const XiCvTreeViewIndex& parent);
    virtual bool LocateRow(XiCvTreeDisplayNodeImp& row, const XiCvTreeViewIndex& parent, int32_t* position);
    virtual int32_t InstanceCount(int32_t parentInstance) const {
        (void)parentInstance;
        return 1;
    }
    virtual int32_t FirstInstance(int32_t parentInstance) const {
        (void)parentInstance;
        return 0;
    }
    virtual void GetView(XiDbView& out) const { out.Reset(); }
    virtual bool HasFollowingSibling(const XiCvTreeViewIndex& index) {
        (void)index;
        return false;
    }
    virtual void AddLineBits(const XiCvTreeViewIndex& index, bool last, uint32_t* mask);
    virtual void InitDisplayNode(XiCvTreeDisplayNodeImp& row);
    virtual void PositionOn(const XiCvTreeViewIndex& index);
    virtual bool AllowsMultipleSelection() const { return false; }
    virtual void SelectInstance(int32_t instance);
    virtual int32_t InstanceOfKey(int32_t parentInstance, const XiDbRowGroup& key);
    virtual bool CanDrag(XiCvTreeDisplayNodeImp& row) {
        (void)row;
        return false;
    }
    virtual bool HasJoinedRows() const { return false; }
    virtual void InvalidateCursor();
    virtual void SetHidden(bool hidden) { (void)hidden; }
    virtual bool IsHidden() const { return false; }
    virtual bool IsRecursive() const { return false; }
    // Makes the window's variables show this node's current record where
    // other nodes share them (the levels of a recursive node), so that an
    // expression of this level reads its own record.
    virtual void ShowOwnRecord() {}
    virtual void BindNames();
    virtual void SetLevel(int16_t level);

    XiCvTreeV2Imp* GetTree() const noexcept { return tree_; }
    XiCvTreeScriptNodeV2Imp* GetParent() const noexcept { return parent_; }
    bool IsRoot() const noexcept { return parent_ == nullptr; }
    int16_t GetLevel() const noexcept { return level_; }
    int32_t GetInstanceCount() const noexcept { return instanceCount_; }
    const XiFontHandle& GetFont() const noexcept { return font_; }
    const XiString& GetPopupMenuName() const noexcept { return popupMenu_; }
    const XiHandle<XiCvDropInfoImp>& GetDropInfo() const noexcept { return dropInfo_; }
    bool IsExpandedPerRow() const noexcept { return expandedPerRow_; }
    int8_t GetExpandedShared() const noexcept { return expandedShared_; }

protected:
    // The next-level copy of a recursive database node: texts, bitmaps,
    // actions, drop rules and expressions of the source (unbound), one level
    // deeper, below the parent given; no children.
    XiCvTreeScriptNodeV2Imp(const XiCvTreeScriptNodeV2Imp& source, XiCvTreeScriptNodeV2Imp* parent);
    // Reads the composite the reader stands on through the kind's reader,
    // then takes the error reference.
    template <class Kind> void ReadDefinition(Kind& kind, XiResourceImp& reader, XiCvInterfaceImp* interface);
    // The value of a usable expression in the node's context; empty otherwise.
    XiValue Evaluate(ActionExpression& expression);
    // The same in the given context, the node's own.
    static XiValue EvaluateIn(ActionExpression& expression, const XiHandle<XiResVariableContextImp>& context);
    // Binds a non-empty expression; one that does not bind is emptied.
    static void BindExpression(ActionExpression& expression,
                               const XiHandle<XiResVariableContextImp>& context);
    void RunAction(const XiResAction& action, XiCvTreeDisplayNodeImp& row);
    // The base walks of the row model over the children.
    int32_t CountChildRows(const XiCvTreeViewIndex& parent);
    void ChildDisplayNodeAtRow(XiHandle<XiCvTreeDisplayNodeImp>& out, int32_t* remaining,
                               const XiCvTreeViewIndex& parent);
    bool LocateInChildren(XiCvTreeDisplayNodeImp& row, const XiCvTreeViewIndex& parent, int32_t* position);
    void SetInstanceCount(int32_t count) noexcept { instanceCount_ = count; }
    XiResAction& ButtonAction() noexcept { return buttonAction_; }

private:
    bool SharedValue(ActionExpression& expression, int8_t& shared, bool asInteger);

    XiHandleArray children_{10};          // XiCvTreeScriptNodeV2Imp, definition order
    XiCvTreeV2Imp* tree_;                 // not counted: the tree outlives its nodes
    XiCvTreeScriptNodeV2Imp* parent_;     // null for the root; not counted
    XiHandleArray bitmaps_{10};           // XiBitmapImp, by index (1704 in order)
    XiHandleArray expressionBitmaps_{10}; // XiCvTreeExpressionBitmapImp (3624)
    XiHandle<XiCvDropInfoImp> dropInfo_;  // 3687; empty: none
    XiFontHandle font_;                   // the tree's font unless 3048 was read
    XiResAction activateAction_;          // 3026
    XiResAction clickAction_;             // 3610
    XiResAction selectAction_;            // 3611
    XiResAction buttonAction_;            // the action node's 3294
    XiString popupMenu_;                  // 3627
    ActionExpression expanded_, hidden_, pathName_, hoverText_, shortcut_, text_, background_, textColour_,
        tip_;                     // 3609, 3014, 3024, 3597, 3935, 3000, 3208, 3046, 1754
    XiError errors_;              // the definition's error reference; empty for the root
    int32_t instanceCount_ = 1;   // instances in the current node view
    int16_t level_ = 0;           // depth; the root gets -1
    bool expandedPerRow_ = false; // the expanded expression reads a record
    int8_t expandedShared_ = -1;  // -1 not yet evaluated, else 0 or 1
    bool hiddenPerRow_ = false;
    int8_t hiddenShared_ = -1;
};

// A node the project defines directly: one row per instance of its parent,
// an optional push button (3115: text 3000, font 3048, action 3294) and a
// hidden state the tree's hide operation switches.
class XiCvTreeActionNodeV2Imp : public XiCvTreeScriptNodeV2Imp {
    XI_TYPE_KIND(XiCvTreeActionNodeV2Imp, XiCvTreeScriptNodeV2Imp)

public:
    XiCvTreeActionNodeV2Imp(XiResourceImp& reader, XiCvInterfaceImp* interface, XiCvTreeV2Imp* tree,
                            XiCvTreeScriptNodeV2Imp* parent);

    bool ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface);
    int32_t CountRows(const XiCvTreeViewIndex& parent) override;
    void GetButtonText(XiString& out) override;
    XiFontHandle GetButtonFont() const override { return buttonFont_; }
    bool HasButton() const override { return hasButton_; }
    void Recount() override;
    void MakeViewIndex(XiCvTreeViewIndex& out, const XiCvTreeViewIndex& parent, int32_t instance,
                       XiIndexRows rows) override;
    void DisplayNodeAtRow(XiHandle<XiCvTreeDisplayNodeImp>& out, int32_t* remaining,
                          const XiCvTreeViewIndex& parent) override;
    bool LocateRow(XiCvTreeDisplayNodeImp& row, const XiCvTreeViewIndex& parent, int32_t* position) override;
    int32_t InstanceCount(int32_t parentInstance) const override {
        (void)parentInstance;
        return hidden_ ? 0 : 1;
    }
    bool HasFollowingSibling(const XiCvTreeViewIndex& index) override;
    void AddLineBits(const XiCvTreeViewIndex& index, bool last, uint32_t* mask) override;
    void InitDisplayNode(XiCvTreeDisplayNodeImp& row) override;
    void SetHidden(bool hidden) override;
    bool IsHidden() const override { return hidden_; }
    void BindNames() override;

private:
    void ReadButton(XiResourceImp& reader, XiCvInterfaceImp* interface);

    XiFontHandle buttonFont_; // the parent's font unless the block has 3048
    ActionExpression buttonText_;
    bool hasButton_ = false;
    bool hidden_ = false; // no rows, no descendant rows
};

// A node whose rows are the records of a view, one group per instance of
// the enclosing database node (or one group at the top). Its instances are
// numbered across all groups; the instance ends hold, per parent instance,
// the running total up to and including that group.
class XiCvTreeDatabaseNodeV2Imp : public XiCvTreeScriptNodeV2Imp {
    XI_TYPE_KIND(XiCvTreeDatabaseNodeV2Imp, XiCvTreeScriptNodeV2Imp)

public:
    XiCvTreeDatabaseNodeV2Imp(XiResourceImp& reader, XiCvInterfaceImp* interface, XiCvTreeV2Imp* tree,
                              XiCvTreeScriptNodeV2Imp* parent);
    // Takes the argument rows out of the window's scopes.
    ~XiCvTreeDatabaseNodeV2Imp() override;

    bool ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface);
    // Fixes the instance ends (one entry per parent instance, running
    // totals) instead of reading the view; Recount keeps them.
    void SetFixedInstanceEnds(std::vector<int32_t> ends);
    const std::vector<int32_t>& GetInstanceEnds() const noexcept { return ends_; }
    // The parent instance whose group holds the global instance; -1 when none.
    int32_t ParentInstanceOf(int32_t instance) const;
    int32_t GetCurrentInstance() const noexcept { return current_; }

    int32_t CountRows(const XiCvTreeViewIndex& parent) override;
    void GetCursor(XiDbRowGroup& out) const override { out = cursor_; }
    // The current record as the window's variables, which child filters read.
    void GetArguments(XiDbRowGroup& out) const { out = arguments_; }
    XiCvTreeScriptNodeV2Imp* GetDatabaseNode() override { return this; }
    void Recount() override;
    void MakeViewIndex(XiCvTreeViewIndex& out, const XiCvTreeViewIndex& parent, int32_t instance,
                       XiIndexRows rows) override;
    void DisplayNodeAtRow(XiHandle<XiCvTreeDisplayNodeImp>& out, int32_t* remaining,
                          const XiCvTreeViewIndex& parent) override;
    bool LocateRow(XiCvTreeDisplayNodeImp& row, const XiCvTreeViewIndex& parent, int32_t* position) override;
    int32_t InstanceCount(int32_t parentInstance) const override;
    int32_t FirstInstance(int32_t parentInstance) const override;
    void GetView(XiDbView& out) const override { out = view_; }
    bool HasFollowingSibling(const XiCvTreeViewIndex& index) override;
    void AddLineBits(const XiCvTreeViewIndex& index, bool last, uint32_t* mask) override;
    void PositionOn(const XiCvTreeViewIndex& index) override;
    bool AllowsMultipleSelection() const override { return multipleSelection_; }
    void SelectInstance(int32_t instance) override;
    int32_t InstanceOfKey(int32_t parentInstance, const XiDbRowGroup& key) override;
    void InvalidateCursor() override;
    bool IsRecursive() const override { return recursive_; }
    void ShowOwnRecord() override {
        if (recursive_)
            ShowCursorInArguments();
    }
    // A next-level copy, not the node the definition made.
    bool IsNextLevel() const noexcept { return recursive_ && !recursionTop_; }
    void BindNames() override;
    // A shown row may be dragged when the drag condition holds for its
    // record; a constant condition holds or fails for every row alike, and
    // a condition that gives no value fails.
    bool CanDrag(XiCvTreeDisplayNodeImp& row) override;

    // Changes of the view's table, from the node's client. Nothing happens
    // while the tree's window closes. Inserts and deletes mark the rows
    // dirty; the next rebuild moves the instance ends of the group the
    // record joins or leaves where the node can name that group, and
    // recounts otherwise. An update that keeps the record's place in the
    // view re-initialises its rows, one that moves it marks the rows dirty;
    // a reset re-reads or drops the node's rows.
    void OnRowInserted(const XiDbRowImp& row);
    void OnRowUpdated(const XiDbRowImp& oldRow, const XiDbRowImp& newRow);
    void OnRowDeleted(const XiDbRowImp& row);
    void OnViewReset();
    // Whether the last rebuild moved the ends by the followed changes alone,
    // without reading the view.
    bool LastCountFollowed() const noexcept { return lastCountFollowed_; }
    // Moves whenever the instance ends may have changed: the nodes below
    // count in full when their enclosing node's version moved.
    uint32_t GetCountVersion() const noexcept { return countVersion_; }

private:
    // The next level below the source: its view takes the child filter,
    // which reads the record of the level above under the row name.
    explicit XiCvTreeDatabaseNodeV2Imp(XiCvTreeDatabaseNodeV2Imp& source);
    bool ReadRecursion(XiResourceImp& reader);
    // The parent instance the view was last read for, and its reading.
    void ReadGroup(int32_t parentInstance);
    // Whether a next level may grow below this one: a level count below
    // the table's record count, since a chain without repeats holds each
    // record once.
    bool MayGrowNextLevel() const;
    // The parent's record repeats a record of the levels above it: a
    // record that is its own ancestor gets no children.
    bool ParentRecordRepeats() const;

    // The parent instance a row's place hangs under: its parent place's
    // position, 0 at the top.
    static int32_t ParentPosition(const XiCvTreeViewIndex& parent);
    // True while the window holding the tree closes or has closed.
    bool WindowClosing() const;
    // The window's variables of this node's record (which the texts and
    // the filters below read) take the cursor's record.
    void ShowCursorInArguments();
    // Makes the client and registers it with the view's table, once.
    void RegisterClient();

    // Counting (tree_v2_counts.cpp). A full count reads the view once per
    // parent instance and notes, where the node can key its groups, each
    // group's key; a change whose group that key names has only that group
    // read again at the next rebuild.
    void CountAll();
    // Reads the noted groups again and moves the ends by their new counts;
    // false when they cannot be followed and a full count is due.
    bool FollowChanges();
    // Notes the group an inserted or deleted record joins or leaves, or
    // that the next rebuild must count in full.
    void NoteChangedGroup(const XiDbRowImp& record);
    // The grouping of the view's filter, looked for when a full count
    // begins: kNone unless the groups can be keyed.
    void FindGrouping();
    // The ends never fall, start at 0 or above and end at the instance
    // count: a debug check after each count.
    bool EndsAreRunningTotals() const;

    // How a record's group is known without reading the view.
    enum class Grouping : uint8_t {
        kNone,  // not known: every change needs a full count
        kWhole, // no enclosing node and no filter: every record is in group 0
        kKeyed, // the filter is "own column == enclosing record's column", integers
    };
    Grouping grouping_ = Grouping::kNone;
    XiString ownKeyName_;                      // kKeyed: the record's column the filter compares
    XiDbColumn parentKey_;                     // kKeyed: the enclosing record's column the filter reads
    const XiExprImp* groupedFilter_ = nullptr; // the filter the grouping was found in; not counted
    std::unordered_map<int32_t, int32_t> groupOfKey_; // kKeyed: each parent instance's key -> instance
    std::vector<int32_t> keyOfGroup_;                 // kKeyed: the key of each parent instance
    std::vector<int32_t> changedGroups_;              // parent instances changed since the last count
    bool counted_ = false; // ends_ hold the last count and changedGroups_ what changed since
    bool lastCountFollowed_ = false;
    uint32_t countVersion_ = 0;     // moves whenever ends_ may have changed
    uint32_t enclosingVersion_ = 0; // the enclosing node's countVersion_ at the last count

    XiDbView view_;                  // 3152; empty: instances only from fixed ends
    XiDbRowGroup cursor_;            // the view's current record
    XiDbRowGroup arguments_;         // the current record as variables of the window (child filters read it)
    XiHandle<XiCvContextImp> scope_; // where the argument rows are pushed
    XiHandle<XiDbClientImp> client_; // registered with table_ from BindNames on
    XiDbTableImp* table_ = nullptr;  // the view's table while client_ is registered
    int32_t group_ = -1;             // the parent instance the view was last read for
    std::vector<int32_t> ends_;      // running totals per parent instance
    bool fixedEnds_ = false;
    int32_t current_ = -1; // the instance the cursor stands on
    bool multipleSelection_ = false;
    bool recursive_ = false;       // 3897: the node grows next levels of itself
    bool recursionTop_ = false;    // recursive and made by the definition
    ActionExpression childFilter_; // 3142: the next level's filter
    XiString rowName_;             // 3898: the level above's record as the child filter names it
    XiDbRowGroup rowTemplate_;     // the view's row group at construction; next levels' views copy it
    XiDbRowGroup upRow_;           // next levels: the level above's record under the row name
};

// The database client of a database node: it hands the changes of the
// view's table to its node.
class XiCvTreeClientV2Imp : public XiDbClientImp {
    XI_TYPE_KIND(XiCvTreeClientV2Imp, XiDbClientImp)

public:
    explicit XiCvTreeClientV2Imp(XiCvTreeDatabaseNodeV2Imp* node) noexcept : node_(node) {}
    void OnInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    void OnDelete(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnRefresh(XiDbTableImp& table, bool flag) override;

private:
    XiCvTreeDatabaseNodeV2Imp* node_; // not counted: the node removes its client before it goes
};

// A place in the node view: the node definition, which instance of it, a
// copy of the instance's records and the place of the parent instance.
// Places of action nodes share the position and records of the place they
// hang under; only database nodes make new levels of places.
class XiCvTreeViewIndexImp : public XiImp {
    XI_TYPE_OWN(XiCvTreeViewIndexImp)

public:
    XiCvTreeViewIndexImp(const XiHandle<XiCvTreeScriptNodeV2Imp>& node, int32_t position, XiDbRowGroup rows,
                         const XiCvTreeViewIndex& parent);

    // The same place: equal known positions, the same node when asked, equal
    // record keys where a position is unknown, and matching parents.
    bool Matches(const XiCvTreeViewIndex& other, bool compareNodes) const;
    // The cheap first test of Matches: false when the places plainly differ.
    bool MayMatch(const XiCvTreeViewIndexImp& other, bool compareNodes) const noexcept {
        return (position_ == -1 || other.position_ == -1 || position_ == other.position_) &&
               (!compareNodes || node_.Get() == other.node_.Get());
    }
    // A new chain of places; the parents always take their database node's.
    XiCvTreeViewIndex Clone(XiIndexRows rows, XiIndexNode node) const;
    // Clone(kCopied, kKept) of a place its holder gives up: the records of
    // the places of the chain that nothing else holds move to the new chain
    // instead of being copied (the given chain goes with the handle).
    static XiCvTreeViewIndex Keep(XiCvTreeViewIndex&& place);
    // True when Clone(kCopied, kKept) would give this chain's own content:
    // every place holds its records or has none to take, and every parent
    // stands for its database node. A walk that changes no place of the
    // chain may then step from the chain itself instead of from a clone.
    bool HoldsOwnRecords() const;
    void CopyPositions(const XiCvTreeViewIndexImp& other);
    // Finds the positions again from the records' keys; false when a record
    // of the chain is gone.
    bool Resync();
    bool Reposition(bool check);
    // The place of the next row in view order, whatever rows are expanded;
    // empty after the last. With kNone the new places hold positions only
    // (cheaper, for a walk that positions the nodes on each place as it
    // goes); a place kept past the walk takes its records with Clone.
    void NextInView(XiCvTreeViewIndex& out, XiIndexRows rows = XiIndexRows::kCopied) const;
    // The place of the next row after this one's children, as NextInView
    // would reach it with this row collapsed; empty after the last.
    void NextPastChildren(XiCvTreeViewIndex& out, XiIndexRows rows = XiIndexRows::kCopied) const;
    // Makes the records of the chain the current records of their tables in
    // the window's context, the outer ones first.
    void Activate(bool force);

    XiCvTreeScriptNodeV2Imp* GetNode() const noexcept { return node_.Get(); }
    const XiHandle<XiCvTreeScriptNodeV2Imp>& GetNodeHandle() const noexcept { return node_; }
    void SetNode(XiCvTreeScriptNodeV2Imp* node) { node_ = XiHandle<XiCvTreeScriptNodeV2Imp>(node); }
    int32_t GetPosition() const noexcept { return position_; }
    void SetPosition(int32_t position) noexcept { position_ = position; }
    const XiDbRowGroup& GetRows() const noexcept { return rows_; }
    const XiCvTreeViewIndex& GetParent() const noexcept { return parent_; }

private:
    void NextPlace(XiCvTreeViewIndex& out, bool intoChildren, XiIndexRows rows) const;
    // Clone's chain copy; given is this place when its records may move
    // (its holder gives it up), else null.
    XiCvTreeViewIndex CopyChain(XiCvTreeViewIndexImp* given, XiIndexRows rows, XiIndexNode node) const;

    int32_t position_;                       // -1: to be found again
    XiDbRowGroup rows_;                      // may be empty
    XiCvTreeViewIndex parent_;               // empty at the top
    XiHandle<XiCvTreeScriptNodeV2Imp> node_; // never empty
};

// Whether two records hold equal values column by column; texts ignore
// case unless exactTexts.
bool XiCvTreeKeysEqual(const XiDbRowImp& a, const XiDbRowImp& b, bool exactTexts);
