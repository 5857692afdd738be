#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/node.h"
#include "core/error.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/controls/tree/hier_control.h"
#include "xi/controls/tree/node_elements.h"
#include "xi/controls/tree/node_field.h"

class XiEditNodeImp;
class XiHierEditImp;
class XiInsertNodeImp;

// Command numbers the rows of the hierarchical editor answer.
inline constexpr int32_t kXiHierCmdCut = 1005;
inline constexpr int32_t kXiHierCmdCopy = 1006;
inline constexpr int32_t kXiHierCmdPaste = 1007;
inline constexpr int32_t kXiHierCmdFieldCut = 32027;
inline constexpr int32_t kXiHierCmdFieldCopy = 32028;
inline constexpr int32_t kXiHierCmdFieldPaste = 32029;
// Composites of this keyword never show in the outline.
inline constexpr XiResKeywordId kXiHierOutlineHiddenKeyword = 1849;
// A composite row's value text is cut to this many characters and "...".
inline constexpr int32_t kXiHierValueTextLimit = 30;

// The observer each row registers with its definition node (a leaf row also
// with the node's parent). The node holds it by a counted handle; the row
// clears the back pointer (Detach) before it goes, so a later notice is
// dropped.
class XiEditNodeClientImp : public XiResNodeClientImp {
    XI_TYPE_OWN(XiEditNodeClientImp)

public:
    explicit XiEditNodeClientImp(XiEditNodeImp* row) : XiResNodeClientImp(0), row_(row) {}

    void NodeUpdated(const XiHandle<XiResNodeImp>& node, const XiResNodeUpdate& notice) override;
    void Detach() override { row_ = nullptr; }
    void NodeDestroyed() override {}

private:
    XiEditNodeImp* row_; // not counted: the row owns this client
};

// The observer the hierarchical edit control registers with its edited
// node and with that node's parent; cleared by the control's destructor.
class XiEditClientImp : public XiResNodeClientImp {
    XI_TYPE_OWN(XiEditClientImp)

public:
    explicit XiEditClientImp(XiHierEditImp* control) : XiResNodeClientImp(0), control_(control) {}

    void NodeUpdated(const XiHandle<XiResNodeImp>& node, const XiResNodeUpdate& notice) override;
    void Detach() override { control_ = nullptr; }
    void NodeDestroyed() override {}

private:
    XiHierEditImp* control_; // not counted: the control owns this client
};

// A checked reference to a row for callbacks that outlive the call that
// made them (the choice window's selection): the row clears it when it is
// destroyed, so a choice that arrives later finds no row and is dropped.
class XiEditRowTicketImp : public XiImp {
    XI_TYPE_OWN(XiEditRowTicketImp)

public:
    explicit XiEditRowTicketImp(XiEditNodeImp* row) : row_(row) {}
    // The row while it lives and still belongs to a tree; null otherwise.
    XiEditNodeImp* GetRow() const;
    void Clear() noexcept { row_ = nullptr; }

private:
    XiEditNodeImp* row_; // not counted; cleared by the row's destructor
};

// The drop-down button of keyword and boolean rows: a press first throws
// away field text typed but not committed, then works as any button; the
// control opens the choice list from it (XiHierEditImp::PressButton).
class XiEditNodeButtonElementImp : public XiNodeButtonElementImp {
    XI_TYPE_KIND(XiEditNodeButtonElementImp, XiNodeButtonElementImp)

public:
    XiEditNodeButtonElementImp(XiNodeFieldElementImp* field, int32_t height, int32_t width,
                               const XiHandle<XiBitmapImp>& bitmap)
        : XiNodeButtonElementImp(height, width, bitmap), field_(field) {}

    void OnMouseDown(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                     XiMouseEvent& mouse) override;
    // A click (or Alt+Down) opens the row's choice list through the control.
    void Activate(const XiHierControlHandle& control, const XiHierNodeHandle& node) override;

private:
    XiNodeFieldElementImp* field_; // not counted: the row owns both elements
};

// How an edit row is built: as the root row of its control (no elements of
// its own), without child rows, keeping in step with its node. The defaults
// make a child row.
struct XiEditRowShape {
    bool root = false;
    bool noChildren = false;
    bool observe = true;
};
// The edit control's root row; the insert control's, whose rows the insert
// list adds and which observes nothing; a child row.
inline constexpr XiEditRowShape kXiEditRootRow{.root = true};
inline constexpr XiEditRowShape kXiInsertRootRow{.root = true, .noChildren = true, .observe = false};
inline constexpr XiEditRowShape kXiEditChildRow{};

// One row of the hierarchical edit control, or the root row of its insert
// control: shows one definition node. Composite nodes are expandable rows
// with a label and a short value text; simple ones are leaves with a label,
// a field and, for keywords and booleans, a drop-down button. A row built
// to observe keeps itself and its child rows in step with every change of
// the definition tree through its node client; all edits go to the nodes
// only, and the rows follow the notices.
//
// Display mode: the edit control's (1 full, 2 outline); 0 for any other
// control. Mode 2 shows composite children only, never keyword 1849.
class XiEditNodeImp : public XiHierNodeImp {
    XI_TYPE_OWN(XiEditNodeImp)

public:
    XiEditNodeImp(const XiHierControlHandle& control, const XiResNode& node, XiEditRowShape shape);
    // Unregisters and detaches the node client first.
    ~XiEditNodeImp() override;

    XiEditNodeImp(const XiEditNodeImp&) = delete;
    XiEditNodeImp& operator=(const XiEditNodeImp&) = delete;

    // The kind of the row's property.
    int32_t GetPropertyKind() const { return node_->GetKind(); }
    // Alt+Down in a field followed by a button presses that button; false
    // when the key was taken here.
    bool OnKey(const XiHierControlHandle& control, XiKeyEvent& key) override;
    // Cut, copy and paste of the row's node; field commands go to the field.
    void OnCommand(const XiHierControlHandle& control, XiCommandEvent& command) override;
    // A field committed a changed text: converts it by kind and stores it.
    void OnElementTextChanged(const XiString& text, const XiHandle<XiNodeElementImp>& element) override;
    void ResumeEdits() override;
    void SuspendEdits() override;
    // A child row taken out stops observing at once, it and its rows.
    bool RemoveChild(const XiHierNodeHandle& child) override;
    void RemoveAllChildren() override;

    // Keeps the row in step with a change notice (code as the update has it).
    void OnDefinitionChanged(const XiResNode& changed, int32_t code);
    // The value text typed into the field, converted and stored.
    void SetValueText(const XiString& text);

    // The first visible child row showing the node; empty when none.
    XiHandle<XiEditNodeImp> FindChildNode(const XiResNodeImp* node) const;
    // Depth first over the visible rows below.
    XiHandle<XiEditNodeImp> FindDescendantNode(const XiResNodeImp* node) const;
    // The definition nodes of the expanded rows below an expanded row.
    static void CollectExpanded(const XiHierNodeImp* row, XiHandleArray& out);
    static void RestoreExpanded(const XiHierNodeImp* row, const XiHandleArray& expanded);

    // Node commands.
    void DeleteDefinition();
    // Whether the node may go: not required, or required and repeatable with
    // another visible row of the same keyword under the same parent row.
    bool MayDelete() const;
    [[nodiscard]] bool PasteDefinitionText(const XiString& text, const XiResProperty& property,
                                           const XiHandle<XiErrorGroupImp>& errors, bool asSibling);
    void InsertProperty(const XiInsertNodeImp& entry);
    void FillInsertList(const XiHierNodeHandle& insertRoot);
    static void MarkPresentProperties(const XiResNodeImp& node, const XiHierNodeImp& insertParent);

    // Choice lists of keyword and boolean rows.
    void OpenChoiceList(const XiHandle<XiWindowImp>& window, const XiPoint& point);
    // The choice window's callback; the context is a ticket of this row.
    static void ChoiceSelected(void* ticket, const XiString* text);
    // A checked reference for a callback made now.
    XiHandle<XiEditRowTicketImp> MakeTicket();

    const XiResNode& GetNode() const noexcept { return node_; }
    int32_t GetDisplayMode() const noexcept { return mode_; }
    // The parent row as an edit row; null for the root row.
    XiEditNodeImp* GetParentNode() const;
    bool IsObserving() const noexcept { return client_.IsSet(); }
    // Unregisters the row's client and those of its rows; idempotent.
    void StopObserving();

private:
    void AddCompositeElements();
    void AddLeafElements();
    // The field element of a leaf row; null when it has none.
    XiNodeFieldElementImp* Field() const;
    // Builds the child rows as construction does: mode 2 filter, ordered by
    // sequence number.
    void BuildChildRows();
    XiHandle<XiEditNodeImp> MakeChildRow(const XiResNode& child);
    void PlaceBySequence(const XiHandle<XiEditNodeImp>& row);
    void RefreshCompositeValue();
    void RefreshFieldText();
    // Merges the child rows with the node's children; false: rebuild needed.
    [[nodiscard]] bool MergeChildren();
    void Rebuild();
    bool ShownInMode(const XiResNodeImp& child) const;
    // Focuses a new row's first field (or its first child's), as paste and
    // insert do.
    void FocusNewRow(const XiHandle<XiEditNodeImp>& row, bool asChild);
    void Copy(const XiHierControlHandle& control);
    void Cut(const XiHierControlHandle& control);
    void Paste();
    void ListInsertable(const XiResBasePropertyImp& property, const XiHierNodeHandle& under, bool asChild,
                        XiHierNodeHandle* found);

    XiResNode node_;                       // the node this row shows; never changes
    XiHandle<XiEditNodeClientImp> client_; // empty when built without observing
    XiHandle<XiEditRowTicketImp> ticket_;  // handed to callbacks; cleared when the row goes
    XiResNode observedParent_;             // the parent a leaf's client registered with
    int32_t mode_ = 0;                     // display mode of the control
};

// Row value texts as the rows show them: a composite's (its display-value
// child's, strings unquoted) cut to 30 characters and "..." unless cut is
// false; a leaf field's, strings between double quotes.
void XiEditNodeValueText(XiString& out, XiResNodeImp& node, bool cut = true);
void XiEditNodeFieldText(XiString& out, XiResNodeImp& node);
// The text reports of the rows go to (the main project's receiver, else the
// application's current handler).
void XiEditNodeReport(int32_t code, const XiString& message);
