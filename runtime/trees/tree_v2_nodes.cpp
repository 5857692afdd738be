// The self-drawn tree's node definitions: reading, the kind check,
// binding, levels, the context chain, the getters and the row actions.
#include "runtime/trees/tree_v2_nodes.h"

#include "core/defs/resource_reader.h"
#include "core/message_text.h"

#include <algorithm>

#include "db/views/view.h"
#include "runtime/controls/change_notice.h"
#include "runtime/trees/tree_v2.h"
#include "runtime/trees/tree_v2_display.h"
#include "runtime/windows/drop_info.h"
#include "runtime/windows/interface.h"
#include "script/model/action_group.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/window.h"
#include "xin/services/scroll_clipboard.h"

namespace {

// A database node hears of inserts, updates, deletes and table resets.
constexpr uint32_t kXiTreeChangeKinds =
    kXiDbChangeInsert | kXiDbChangeUpdate | kXiDbChangeDelete | kXiDbChangeTable;

constexpr int32_t kXinColourWindowText = 7;

// Gives an empty handle when there is no interface or it has no context; the binding and
// evaluating methods test for that and do nothing.
XiHandle<XiResVariableContextImp> ContextOf(XiCvInterfaceImp* interface) {
    if (!interface || interface->GetContext().IsEmpty())
        return {};
    return XiHandle<XiResVariableContextImp>(interface->GetContext().Get());
}

XiFontHandle DefaultFont() {
    XiFontHandle font;
    XiFontGetDefault(font);
    return font;
}

} // namespace

// --- Construction and reading --------------------------------------------------------

XiCvTreeScriptNodeV2Imp::XiCvTreeScriptNodeV2Imp(XiCvTreeV2Imp* tree, XiCvTreeScriptNodeV2Imp* parent)
    : tree_(tree), parent_(parent), font_(tree ? tree->GetFont() : DefaultFont()) {}

// Makes the next level of a recursive node: everything defined on the source is taken over except
// its children, and the level is one deeper. What has to be bound to the new node's own context is
// cloned.
XiCvTreeScriptNodeV2Imp::XiCvTreeScriptNodeV2Imp(const XiCvTreeScriptNodeV2Imp& source,
                                                 XiCvTreeScriptNodeV2Imp* parent)
    : tree_(source.tree_), parent_(parent), font_(source.font_), popupMenu_(source.popupMenu_),
      expanded_(source.expanded_), hidden_(source.hidden_), pathName_(source.pathName_),
      hoverText_(source.hoverText_), shortcut_(source.shortcut_), text_(source.text_),
      background_(source.background_), textColour_(source.textColour_), tip_(source.tip_),
      errors_(source.errors_), level_(static_cast<int16_t>(source.level_ + 1)),
      expandedPerRow_(source.expandedPerRow_), expandedShared_(source.expandedShared_),
      hiddenPerRow_(source.hiddenPerRow_), hiddenShared_(source.hiddenShared_) {
    for (int32_t i = 0; i < source.bitmaps_.GetCount(); ++i)
        bitmaps_.Append(source.bitmaps_.At(i));
    // Expression bitmaps are bound in BindNames, so the new level gets clones; binding a shared
    // one would change it for the source as well. Plain bitmaps need no binding.
    for (int32_t i = 0; i < source.expressionBitmaps_.GetCount(); ++i)
        expressionBitmaps_.Append(source.expressionBitmaps_.AtAs<XiCvTreeExpressionBitmapImp>(i)->Clone());
    if (source.dropInfo_.IsSet())
        source.dropInfo_->Clone(dropInfo_);
    const std::pair<const XiResAction*, XiResAction*> actions[] = {
        {&source.activateAction_, &activateAction_},
        {&source.clickAction_, &clickAction_},
        {&source.selectAction_, &selectAction_},
        {&source.buttonAction_, &buttonAction_}};
    // An action the source does not define stays empty in the copy, which Activate and
    // RunClickAction depend on to tell whether the node has one.
    for (const auto& [from, to] : actions)
        if (from->IsSet())
            (*from)->Clone(*to);
}

// The derived constructors pass themselves as kind, so that their ReadProperty sees each keyword
// first and hands the rest to the base. An unknown keyword is reported and reading goes on with
// the next one.
template <class Kind>
void XiCvTreeScriptNodeV2Imp::ReadDefinition(Kind& kind, XiResourceImp& reader, XiCvInterfaceImp* interface) {
    if (reader.ExpectComposite())
        while (reader.NextInOrder())
            if (!kind.ReadProperty(reader, interface))
                reader.ReportUnknownProperty();
    // The reference into the source is kept in the node, because CheckChildKinds reports its
    // errors after the reading, when no reader is at hand.
    reader.MakeErrorReference(errors_);
}

// The result says whether the keyword is known here, not whether its value was usable: false makes
// ReadDefinition report an unknown property.
bool XiCvTreeScriptNodeV2Imp::ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface) {
    const XiHandle<XiResVariableContextImp> context = ContextOf(interface);
    switch (reader.GetKeywordId()) {
    case kXiKwTreeNodeBitmap: {
        XiHandle<XiBitmapImp> bitmap;
        ReadApplicationBitmap(reader, bitmap);
        // A bitmap that could not be read is left out of the list, so bitmaps_ holds only set
        // handles. The property still counts as handled.
        if (bitmap.IsSet()) {
            bitmap->SetOffsetX(0);
            bitmap->SetOffsetY(0);
            bitmaps_.Append(bitmap);
        }
        return true;
    }
    case kXiKwTreeNodeTip:
        tip_.Read(reader);
        return true;
    case kXiKwTreeNodeText:
        text_.Read(reader);
        return true;
    // The disabling property fills the hidden expression: a row for which it holds is hidden, not
    // merely greyed.
    case kXiKwTreeNodeDisabling:
        hidden_.Read(reader);
        return true;
    // The key becomes the node's segment in GetPath and takes precedence over the text.
    case kXiKwTreeNodeKey:
        pathName_.Read(reader);
        return true;
    // The click property fills activateAction_, while the text click property further down fills
    // clickAction_. The two are easily confused when following an action from the definition to
    // Activate or RunClickAction.
    case kXiKwTreeNodeClick:
        MakeGroupAction(activateAction_, reader, context);
        return true;
    case kXiKwTreeNodeForeground:
        textColour_.Read(reader);
        return true;
    case kXiKwTreeNodeFont: {
        XiFontHandle font = DefaultFont();
        // The node's font is replaced only when the definition was read successfully; until then
        // it keeps the tree's font from the constructor.
        if (ReadFontDefinition(reader, font))
            font_ = font;
        return true;
    }
    case kXiKwTreeNodeBackground:
        background_.Read(reader);
        return true;
    case kXiKwTreeNodeHint:
        hoverText_.Read(reader);
        return true;
    case kXiKwTreeNodeAction:
        // The child reads its whole definition, including its own children, inside its
        // constructor, so the tree is built depth first. The order of appending is also the order
        // of the rows.
        AddChild(
            XiHandle<XiCvTreeScriptNodeV2Imp>(new XiCvTreeActionNodeV2Imp(reader, interface, tree_, this)));
        return true;
    case kXiKwTreeNodeDatabase:
        AddChild(
            XiHandle<XiCvTreeScriptNodeV2Imp>(new XiCvTreeDatabaseNodeV2Imp(reader, interface, tree_, this)));
        return true;
    case kXiKwTreeNodeExpanded:
        expanded_.Read(reader);
        return true;
    case kXiKwTreeNodeTextClick:
        MakeGroupAction(clickAction_, reader, context);
        return true;
    case kXiKwTreeNodeSelect:
        MakeGroupAction(selectAction_, reader, context);
        return true;
    case kXiKwTreeNodeExpressionBitmap:
        expressionBitmaps_.Append(XiMake<XiCvTreeExpressionBitmapImp>(reader));
        return true;
    case kXiKwTreeNodePopupMenu:
        popupMenu_ = reader.GetName();
        return true;
    case kXiKwTreeNodeDropInfo:
        dropInfo_ = XiMake<XiCvDropInfoImp>(reader, context);
        return true;
    case kXiKwTreeNodeShortcut:
        shortcut_.Read(reader);
        return true;
    default:
        return false;
    }
}

// The parent is given in the child's constructor and is not set here, so a child made for another
// node must not be added: its context and cursor would come from the wrong chain.
void XiCvTreeScriptNodeV2Imp::AddChild(const XiHandle<XiCvTreeScriptNodeV2Imp>& child) {
    assert(child.IsSet() && child->parent_ == this);
    children_.Append(child);
}

// All children of one node must be of the same kind, either all action nodes or all database
// nodes. Deeper levels are checked first, and the first mixture found ends the check.
bool XiCvTreeScriptNodeV2Imp::CheckChildKinds() {
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        if (!ChildPointer(i)->CheckChildKinds())
            return false;
    if (children_.GetCount() == 0)
        return true;
    const XiTypeId first = ChildPointer(0)->ClassId();
    for (int32_t i = 1; i < children_.GetCount(); ++i) {
        XiCvTreeScriptNodeV2Imp* child = ChildPointer(i);
        if (child->ClassId() == first)
            continue;
        XiString message;
        LookupString(message, kXiMsgTreeNodeKindsMixed);
        // The message goes to the place of the first child that differs, not to the parent's, so
        // that it points at the definition to be changed.
        if (child->errors_.IsSet())
            child->errors_->Report(101, message);
        return false;
    }
    return true;
}

// --- Binding and levels ---------------------------------------------------------------

void XiCvTreeScriptNodeV2Imp::BindExpression(ActionExpression& expression,
                                             const XiHandle<XiResVariableContextImp>& context) {
    if (expression.IsEmpty() || context.IsEmpty())
        return;
    // An expression that cannot be bound is replaced by an empty one. The getters then treat it as
    // not defined and use their defaults.
    if (!expression.Bind(XiResScope(context.Get()), XiHandle<XiExprParserImp>()))
        expression.Set(XiExpr());
}

// Binds this node before its children, because a child gets its context through the parent chain.
// Expressions, actions, drop information and expression bitmaps are bound here; derived nodes bind
// their own parts first and then call this.
void XiCvTreeScriptNodeV2Imp::BindNames() {
    XiHandle<XiResVariableContextImp> context;
    GetContext(context);
    BindExpression(text_, context);
    for (XiResAction* action : {&activateAction_, &selectAction_, &clickAction_})
        if (action->IsSet() && context.IsSet())
            (*action)->Bind(context);
    for (ActionExpression* expression :
         {&expanded_, &hidden_, &textColour_, &background_, &tip_, &hoverText_, &pathName_, &shortcut_})
        BindExpression(*expression, context);
    if (dropInfo_.IsSet() && context.IsSet())
        dropInfo_->Bind(context);
    if (context.IsSet())
        for (int32_t i = 0; i < expressionBitmaps_.GetCount(); ++i)
            (void)expressionBitmaps_.AtAs<XiCvTreeExpressionBitmapImp>(i)->Bind(XiResScope(context.Get()));
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        ChildPointer(i)->BindNames();
}

// Besides numbering the levels this decides how the expanded and hidden expressions are evaluated.
// It needs bound expressions and a bound cursor, so it has to run after BindNames.
void XiCvTreeScriptNodeV2Imp::SetLevel(int16_t level) {
    level_ = level;
    XiCvTreeScriptNodeV2Imp* database = GetDatabaseNode();
    XiDbRowGroup cursor;
    if (database)
        database->GetCursor(cursor);
    // An expression that reads the nearest database node's record has a
    // value per row; others are evaluated once and shared by every row.
    const auto classify = [&](ActionExpression& expression, bool& perRow, int8_t& shared) {
        if (expression.IsEvaluable()) {
            if (database && cursor.IsSet() && cursor->GetContext().IsSet())
                perRow = expression.Bound->RefersTo(XiExprContext(cursor->GetContext().Get()));
        } else {
            // Without an expression the value is fixed at once, and SharedValue has nothing to
            // evaluate. Below the root it is 0, so such rows start collapsed and shown.
            shared = IsRoot() ? 1 : 0;
        }
    };
    classify(expanded_, expandedPerRow_, expandedShared_);
    classify(hidden_, hiddenPerRow_, hiddenShared_);
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        ChildPointer(i)->SetLevel(static_cast<int16_t>(level + 1));
}

// --- Context and cursor chains ---------------------------------------------------------

void XiCvTreeScriptNodeV2Imp::GetContext(XiHandle<XiResVariableContextImp>& out) const {
    // The request climbs to the node without a parent, which takes the context of the tree's
    // runtime interface. Without a tree or an interface the result is empty.
    if (parent_) {
        parent_->GetContext(out);
        return;
    }
    out = ContextOf(tree_ ? tree_->GetRuntimeInterface() : nullptr);
}

// The request climbs until a node answers with its own cursor. If the root is reached, out is
// reset, so no stale cursor is left in the caller's variable.
void XiCvTreeScriptNodeV2Imp::GetCursor(XiDbRowGroup& out) const {
    if (parent_)
        parent_->GetCursor(out);
    else
        out.Reset();
}

XiFontHandle XiCvTreeScriptNodeV2Imp::GetButtonFont() const {
    return DefaultFont();
}

XiCvTreeScriptNodeV2Imp* XiCvTreeScriptNodeV2Imp::GetDatabaseNode() {
    return parent_ ? parent_->GetDatabaseNode() : nullptr;
}

// A node without instances has nothing its children could hang under, so the walk ends there.
// Derived nodes set their own count before calling this.
void XiCvTreeScriptNodeV2Imp::Recount() {
    if (instanceCount_ == 0)
        return;
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        ChildPointer(i)->Recount();
}

// A plain node adds no place of its own to the chain: it gets a clone of its parent's, or an empty
// one when there is none.
void XiCvTreeScriptNodeV2Imp::MakeViewIndex(XiCvTreeViewIndex& out, const XiCvTreeViewIndex& parent,
                                            int32_t instance, XiIndexRows rows) {
    (void)instance;
    out = parent.IsSet() ? parent->Clone(rows, XiIndexNode::kKept) : XiCvTreeViewIndex();
}

// Positioning passes plain and action nodes by and is carried out by the nearest database node
// above. SelectInstance and InstanceOfKey climb in the same way.
void XiCvTreeScriptNodeV2Imp::PositionOn(const XiCvTreeViewIndex& index) {
    if (parent_)
        parent_->PositionOn(index);
}

void XiCvTreeScriptNodeV2Imp::SelectInstance(int32_t instance) {
    if (parent_)
        parent_->SelectInstance(instance);
}

// The result is -1 when no database node stands above, the same answer as for a key that is not
// found.
int32_t XiCvTreeScriptNodeV2Imp::InstanceOfKey(int32_t parentInstance, const XiDbRowGroup& key) {
    return parent_ ? parent_->InstanceOfKey(parentInstance, key) : -1;
}

// Walks the whole subtree, since cursors further down were read for a record above that may no
// longer be current.
void XiCvTreeScriptNodeV2Imp::InvalidateCursor() {
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        ChildPointer(i)->InvalidateCursor();
}

// --- Getters ----------------------------------------------------------------------------

XiValue XiCvTreeScriptNodeV2Imp::Evaluate(ActionExpression& expression) {
    if (expression.IsEmpty() || !expression.IsEvaluable())
        return {};
    XiHandle<XiResVariableContextImp> context;
    GetContext(context);
    return EvaluateIn(expression, context);
}

// Takes the context from the caller, so that GetPath can use one for the whole segment. An empty
// or unevaluable expression and an empty context all give an unset value, which callers must test
// before looking into it.
XiValue XiCvTreeScriptNodeV2Imp::EvaluateIn(ActionExpression& expression,
                                            const XiHandle<XiResVariableContextImp>& context) {
    XiValue value;
    if (expression.IsEmpty() || !expression.IsEvaluable() || context.IsEmpty())
        return value;
    expression.Evaluate(value, XiExprContext(context.Get()), false);
    return value;
}

namespace {
// A value that is missing or null gives no text.
XiString TextOf(const XiValue& value) {
    return value.IsSet() && !value->IsNull() ? value.AsString() : XiString();
}
} // namespace

void XiCvTreeScriptNodeV2Imp::GetText(XiString& out) {
    out = TextOf(Evaluate(text_));
}

// A missing or null value falls back to the system's window text colour, so the result is usable
// in each case.
void XiCvTreeScriptNodeV2Imp::GetTextColor(XiColor& out) {
    const XiValue value = Evaluate(textColour_);
    out = value.IsSet() && !value->IsNull() ? XiColor(static_cast<uint32_t>(value.AsLong()))
                                            : XiColor(XinColorSystemGet(kXinColourWindowText));
}

void XiCvTreeScriptNodeV2Imp::GetBackColor(XiColor& out) {
    // The fallback is the background of the tree's look, or white for a node without a tree. A
    // null value is treated like a missing expression.
    const XiValue value = Evaluate(background_);
    if (value.IsSet() && !value->IsNull())
        out = XiColor(static_cast<uint32_t>(value.AsLong()));
    else
        out = tree_ ? tree_->Look().GetBackgroundColour() : XiColor(0xFFFFFFu);
}

void XiCvTreeScriptNodeV2Imp::GetWindow(XiHandle<XiWindowImp>& out) const {
    out.Reset();
    XiHandle<XiInterfaceImp> interface;
    if (tree_)
        tree_->GetInterface(interface);
    if (interface.IsSet())
        interface->GetWindow(out);
}

// For index 0 the expression bitmaps come first, in the order of their definition, and the first
// whose test holds wins. If none holds, the fixed bitmap 0 is used. The tests read the current
// record, so the caller has to position the node beforehand.
XiHandle<XiBitmapImp> XiCvTreeScriptNodeV2Imp::GetBitmap(int32_t index) {
    if (index == 0 && expressionBitmaps_.GetCount() > 0) {
        XiHandle<XiResVariableContextImp> context;
        GetContext(context);
        if (context.IsSet())
            for (int32_t i = 0; i < expressionBitmaps_.GetCount(); ++i) {
                auto* candidate = expressionBitmaps_.AtAs<XiCvTreeExpressionBitmapImp>(i);
                if (candidate->Test(XiExprContext(context.Get())))
                    return candidate->GetBitmap();
            }
    }
    // Any other index goes straight to the fixed bitmaps; outside their range the result is empty.
    if (index >= 0 && index < bitmaps_.GetCount())
        return XiHandle<XiBitmapImp>(bitmaps_.AtAs<XiBitmapImp>(index));
    return {};
}

// The path is built from the top down: the root gives an empty text and each level below adds a
// slash and its segment. Keys A and B on two levels give /A and then /A/B.
void XiCvTreeScriptNodeV2Imp::GetPath(XiString& out) {
    if (!parent_) {
        out = XiString();
        return;
    }
    parent_->GetPath(out);
    XiHandle<XiResVariableContextImp> context;
    GetContext(context);
    // The levels above showed their own records; this one's ends the path
    // and stays shown.
    ShowOwnRecord();
    AppendPathSegment(out, context);
}

void XiCvTreeScriptNodeV2Imp::AppendPathSegment(XiString& out,
                                                const XiHandle<XiResVariableContextImp>& context) {
    const XiString segment = PathSegment(context);
    // The slash is added even when the segment is empty, so the number of slashes equals the
    // number of levels. With no key and no text on the middle level the path reads /A//C.
    out += '/';
    out += segment.c_str();
}

// The choice between key and text depends on which is defined, not on its value: a key that
// evaluates to null gives an empty segment and the text is not tried.
XiString XiCvTreeScriptNodeV2Imp::PathSegment(const XiHandle<XiResVariableContextImp>& context) {
    assert(parent_);
    // The key, else the text; a node with neither has an empty segment.
    if (pathName_.IsEvaluable())
        return TextOf(EvaluateIn(pathName_, context));
    if (text_.IsEvaluable())
        return TextOf(EvaluateIn(text_, context));
    return XiString();
}

XiString XiCvTreeScriptNodeV2Imp::GetTipText(const XiCvTreeViewIndex& index) {
    // The tip expression reads the current record, so the cursor is moved to the row asked about
    // and stays there afterwards. GetHoverText does the same.
    PositionOn(index);
    return TextOf(Evaluate(tip_));
}

XiString XiCvTreeScriptNodeV2Imp::GetHoverText(XiCvTreeDisplayNodeImp& row) {
    PositionOn(row.ViewIndex());
    return TextOf(Evaluate(hoverText_));
}

// An index outside the range resets out, so a caller can loop until it gets an empty handle.
void XiCvTreeScriptNodeV2Imp::ChildAt(XiHandle<XiCvTreeScriptNodeV2Imp>& out, int32_t index) const {
    if (index >= 0 && index < children_.GetCount())
        out = XiHandle<XiCvTreeScriptNodeV2Imp>(ChildPointer(index));
    else
        out.Reset();
}

void XiCvTreeScriptNodeV2Imp::NextShownSibling(XiHandle<XiCvTreeScriptNodeV2Imp>& out,
                                               const XiCvTreeScriptNodeV2Imp* child) const {
    out.Reset();
    bool after = false;
    for (int32_t i = 0; i < children_.GetCount(); ++i) {
        XiCvTreeScriptNodeV2Imp* candidate = ChildPointer(i);
        // The flag is raised after this test, at the end of the pass, so the child itself is not
        // returned as its own sibling. If child is last, or not among the children, out stays
        // empty.
        if (after && !candidate->IsHidden()) {
            out = XiHandle<XiCvTreeScriptNodeV2Imp>(candidate);
            return;
        }
        after = after || candidate == child;
    }
}

bool XiCvTreeScriptNodeV2Imp::HasShownSiblingAfter(const XiCvTreeScriptNodeV2Imp* child) const {
    XiHandle<XiCvTreeScriptNodeV2Imp> next;
    NextShownSibling(next, child);
    return next.IsSet();
}

// --- Actions for a row ---------------------------------------------------------------------

void XiCvTreeScriptNodeV2Imp::RunAction(const XiResAction& action, XiCvTreeDisplayNodeImp& row) {
    // Every action of a row comes through here. An empty action simply does nothing, so the
    // callers need not test for it.
    if (action.IsEmpty() || !tree_)
        return;
    XiHandle<XiResVariableContextImp> context;
    GetContext(context);
    if (context.IsEmpty())
        return;
    const XiResAction run = action; // the action may change the tree
    // The action may remove the row from the display or close the tree. The two handles keep both
    // objects alive until the call is over.
    XiHandle<XiCvTreeDisplayNodeImp> keep(&row);
    XiHandle<XiCvTreeV2Imp> keepTree(tree_);
    // The action's expressions read the row's record, so the cursor is moved before the row is
    // made the current one.
    PositionOn(row.ViewIndex());
    tree_->PushCurrentRow(row);
    (void)run->Execute(context, XiValue());
    // Takes back the row pushed above. The result of Execute is ignored, so a failing action
    // reaches this line as well.
    tree_->PopCurrentRow();
}

void XiCvTreeScriptNodeV2Imp::Activate(XiCvTreeDisplayNodeImp& row) {
    // Only a node with neither action opens and closes on activation. With just a click action
    // defined, the activation does nothing, since RunAction returns at once for the empty one.
    if (activateAction_.IsEmpty() && clickAction_.IsEmpty()) {
        const bool expand = !row.IsExpanded();
        // The change is made with kRemember because it comes from the user; RefreshDisplayNode
        // applies a change made by the expression with kForget.
        row.SetExpanded(expand, XiExpandMemory::kRemember);
        return;
    }
    RunAction(activateAction_, row);
}

// The result tells whether the node defines a click action, not whether the action succeeded.
bool XiCvTreeScriptNodeV2Imp::RunClickAction(XiCvTreeDisplayNodeImp& row) {
    if (clickAction_.IsEmpty())
        return false;
    RunAction(clickAction_, row);
    return true;
}

void XiCvTreeScriptNodeV2Imp::RunButtonAction(XiCvTreeDisplayNodeImp& row) {
    RunAction(buttonAction_, row);
}

void XiCvTreeScriptNodeV2Imp::RunSelectAction(XiCvTreeDisplayNodeImp& row) {
    RunAction(selectAction_, row);
}

bool XiCvTreeScriptNodeV2Imp::DragOver(XiCvDropRecord& record, XiCvTreeDisplayNodeImp& row) {
    bool accept = false;
    if (dropInfo_.IsSet()) {
        // The drop condition may read the record under the pointer, so the cursor is moved to that
        // row before CanDrop.
        PositionOn(row.ViewIndex());
        XiHandle<XiResVariableContextImp> context;
        GetContext(context);
        accept = dropInfo_->CanDrop(record, context, true);
    }
    // The answer is written in every case, so a yes left from the row dragged over before does not
    // survive.
    record.accept = accept;
    return accept;
}

void XiCvTreeScriptNodeV2Imp::Drop(XiCvDropRecord& record, int32_t code) {
    if (dropInfo_.IsEmpty())
        return;
    XiHandle<XiResVariableContextImp> context;
    GetContext(context);
    dropInfo_->Drop(record, context, code != 2);
}

// Asks the node's own view first. If that notices the change, the rows are marked dirty and the
// children are not asked, since the mark already covers the tree. Otherwise the change is passed
// down.
void XiCvTreeScriptNodeV2Imp::NoteChange(const XiHandleArray& changes) {
    XiDbView view;
    GetView(view);
    if (view.IsSet()) {
        XiHandle<XiResVariableContextImp> context;
        GetContext(context);
        if (XiCvViewNoticesChange(*view, changes, XiExprContext(context.Get()))) {
            if (tree_)
                tree_->MarkRowsDirty();
            return;
        }
    }
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        ChildPointer(i)->NoteChange(changes);
}

// --- Action node -----------------------------------------------------------------------

XiCvTreeActionNodeV2Imp::XiCvTreeActionNodeV2Imp(XiResourceImp& reader, XiCvInterfaceImp* interface,
                                                 XiCvTreeV2Imp* tree, XiCvTreeScriptNodeV2Imp* parent)
    : XiCvTreeScriptNodeV2Imp(tree, parent), buttonFont_(parent ? parent->GetFont() : DefaultFont()) {
    // No handle owns the node while its constructor runs. The extra count prevents a handle made
    // and dropped during the reading from taking the count to zero.
    IncRef();
    ReadDefinition(*this, reader, interface);
    DecRef();
}

// The button is the one property the action node adds; the rest is left to the base.
bool XiCvTreeActionNodeV2Imp::ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface) {
    if (reader.GetKeywordId() != kXiKwTreeNodeButton)
        return XiCvTreeScriptNodeV2Imp::ReadProperty(reader, interface);
    ReadButton(reader, interface);
    return true;
}

void XiCvTreeActionNodeV2Imp::ReadButton(XiResourceImp& reader, XiCvInterfaceImp* interface) {
    // Set before the body is looked at, so a button property without a composite value still gives
    // a button, one with neither text nor action.
    hasButton_ = true;
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwTreeNodeText:
            buttonText_.Read(reader);
            break;
        case kXiKwTreeNodeFont: {
            // As with the node's font, a failed reading leaves buttonFont_ at the parent's font
            // set by the constructor.
            XiFontHandle font = DefaultFont();
            if (ReadFontDefinition(reader, font))
                buttonFont_ = font;
            break;
        }
        case kXiKwTreeNodeButtonAction:
            MakeGroupAction(ButtonAction(), reader, ContextOf(interface));
            break;
        default:
            reader.ReportUnknownProperty();
            break;
        }
    }
}

void XiCvTreeActionNodeV2Imp::GetButtonText(XiString& out) {
    out = TextOf(Evaluate(buttonText_));
}

void XiCvTreeActionNodeV2Imp::Recount() {
    // An action node has one row under each instance of its parent, so it takes over the parent's
    // count: 5 parent instances give 5. A hidden node gets 0, which makes the base leave its
    // children out.
    SetInstanceCount(hidden_ ? 0 : (GetParent() ? GetParent()->GetInstanceCount() : 1));
    XiCvTreeScriptNodeV2Imp::Recount();
}

bool XiCvTreeActionNodeV2Imp::HasFollowingSibling(const XiCvTreeViewIndex& index) {
    (void)index;
    // Siblings of an action node are other definitions, not records, so the index plays no part. A
    // hidden sibling does not count, and no connector line is drawn towards it.
    return GetParent() && GetParent()->HasShownSiblingAfter(this);
}

void XiCvTreeActionNodeV2Imp::SetHidden(bool hidden) {
    // Setting the same state again must not mark the rows dirty, which would cause needless work
    // on each repeated call.
    if (hidden == hidden_)
        return;
    hidden_ = hidden;
    // Only this node's count is adjusted here; its descendants get theirs when Recount walks the
    // tree again.
    SetInstanceCount(hidden_ ? 0 : (GetParent() ? GetParent()->GetInstanceCount() : 1));
    if (GetTree())
        GetTree()->MarkRowsDirty();
}

void XiCvTreeActionNodeV2Imp::BindNames() {
    XiHandle<XiResVariableContextImp> context;
    GetContext(context);
    // The base does not bind the button's action and text, so they are bound here before it goes
    // on to the children.
    if (ButtonAction().IsSet() && context.IsSet())
        ButtonAction()->Bind(context);
    BindExpression(buttonText_, context);
    XiCvTreeScriptNodeV2Imp::BindNames();
}

// --- Database node ----------------------------------------------------------------------

XiCvTreeDatabaseNodeV2Imp::XiCvTreeDatabaseNodeV2Imp(XiResourceImp& reader, XiCvInterfaceImp* interface,
                                                     XiCvTreeV2Imp* tree, XiCvTreeScriptNodeV2Imp* parent)
    : XiCvTreeScriptNodeV2Imp(tree, parent) {
    IncRef();
    // Until the groups are counted and SetFixedInstanceEnds is called, the node has no instances.
    SetInstanceCount(0);
    ReadDefinition(*this, reader, interface);
    // Marks the node whose definition contains the recursion. The levels copied from it set
    // recursive_ but not this flag, which tells the top from the levels below.
    recursionTop_ = recursive_;
    // The access rows are kept as a template, from which each next level builds a view and a
    // cursor of its own.
    if (view_.IsSet() && view_->GetRowGroup().IsSet())
        rowTemplate_ = XiMake<XiDbRowGroupImp>(*view_->GetRowGroup());
    DecRef();
}

XiCvTreeDatabaseNodeV2Imp::XiCvTreeDatabaseNodeV2Imp(XiCvTreeDatabaseNodeV2Imp& source)
    : XiCvTreeScriptNodeV2Imp(source, &source), arguments_(source.arguments_),
      multipleSelection_(source.multipleSelection_), recursive_(true), childFilter_(source.childFilter_),
      rowName_(source.rowName_), rowTemplate_(source.rowTemplate_) {
    IncRef();
    SetInstanceCount(0);
    // Without a template or a source cursor the level gets no view, and BindNames then leaves out
    // the binding of cursor and view.
    if (rowTemplate_.IsSet() && source.cursor_.IsSet()) {
        // A view of its own lets this level read its group without moving the source's view. The
        // sort order is copied, while the filter is set from the child filter in BindNames.
        view_ = XiMake<XiDbViewImp>(XiMake<XiDbRowGroupImp>(*rowTemplate_));
        if (source.view_.IsSet() && source.view_->GetSortOrder().IsSet())
            view_->SetSortOrder(XiMake<XiDbSortOrderImp>(*source.view_->GetSortOrder()));
        cursor_ = XiMake<XiDbRowGroupImp>(*view_->GetRowGroup());
        // Holds the record of the level above while this level is read. Both come from the same
        // table, so the first row is given the defined name; the child filter can then tell the
        // parent's fields from its own.
        upRow_ = XiMake<XiDbRowGroupImp>(*source.cursor_);
        if (!rowName_.IsEmpty() && upRow_->GetAccessRowCount() > 0)
            upRow_->RenameFirstRow(rowName_);
    }
    // SetLevel has to follow BindNames, because it asks the bound expressions whether they refer
    // to the cursor's context. The level itself was already raised by the base constructor.
    BindNames();
    SetLevel(GetLevel());
    DecRef();
}

XiCvTreeDatabaseNodeV2Imp::~XiCvTreeDatabaseNodeV2Imp() {
    // The table has been given this client and must drop it before the node goes, or a later
    // change would be reported to a node that no longer exists.
    if (table_ && client_.IsSet())
        table_->RemoveClient(client_.Get());
    // Next levels share the source's argument rows and leave them alone.
    if (scope_.IsSet() && arguments_.IsSet())
        (void)scope_->PopRowScope(arguments_.Get(), nullptr);
}

void XiCvTreeDatabaseNodeV2Imp::BindNames() {
    if (view_.IsSet() && cursor_.IsSet()) {
        // The cursor's context stands below the window's, so that a filter
        // naming the record of an enclosing node (a variable of the window)
        // finds it as well as this node's own record.
        XiHandle<XiResVariableContextImp> context;
        GetContext(context);
        // For a next level the contexts are chained from the window over the record above to this
        // level's cursor and on to the view. Each link is bound before its context is handed to
        // the next one.
        if (IsNextLevel() && upRow_.IsSet()) {
            // The child filter finds the level above's record under the row
            // name, and this level's own record in the view.
            if (context.IsSet())
                upRow_->Bind(XiResScope(context.Get()));
            cursor_->Bind(XiResScope(upRow_->GetContext().Get()));
            if (childFilter_.Defined.IsSet())
                view_->SetFilter(childFilter_.Defined);
        } else if (context.IsSet()) {
            cursor_->Bind(XiResScope(context.Get()));
        }
        // The view is bound last, because it uses the cursor's context, which the branches above
        // have just set up.
        view_->Bind(XiResScope(cursor_->GetContext().Get()));
        RegisterClient();
    }
    XiCvTreeScriptNodeV2Imp::BindNames();
}

// Prepares the view for the children of one parent instance. The caller must have checked that
// there is a view, and the parent instance must not be negative.
void XiCvTreeDatabaseNodeV2Imp::ReadGroup(int32_t parentInstance) {
    assert(parentInstance >= 0);
    // The filter may compare with the enclosing record, so the nodes above are moved first; a view
    // read before that would show the children of another record.
    if (GetParent())
        GetParent()->SelectInstance(parentInstance);
    if (IsNextLevel() && upRow_.IsSet()) {
        // The level above stands on the parent instance: its record is what
        // the child filter compares with.
        XiDbRowGroup above;
        GetParent()->GetCursor(above);
        if (above.IsSet())
            upRow_->CopyFrom(*above);
        // A next level drops what the view has read on each call, even for the same group number,
        // because upRow_ has just been filled anew.
        view_->Invalidate();
        group_ = parentInstance;
        return;
    }
    // Within one group the view's records stay valid, so a walk through the instances of a group
    // does not read them again. A group_ of -1 matches no valid parent instance and forces the
    // reading.
    if (group_ != parentInstance) {
        group_ = parentInstance;
        view_->Invalidate();
    }
}

bool XiCvTreeDatabaseNodeV2Imp::ReadRecursion(XiResourceImp& reader) {
    // A recursive node grows its children itself, so child definitions and recursion exclude each
    // other. The mixture is reported and the reading continues.
    if (GetChildCount() > 0) {
        XiString message;
        LookupString(message, kXiMsgTreeNodeKindsMixed);
        reader.ReportError(message);
    }
    if (!reader.ExpectComposite())
        return true;
    recursive_ = true;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwTreeNodeChildFilter:
            childFilter_.Read(reader);
            break;
        case kXiKwTreeNodeRowName:
            rowName_ = reader.GetName();
            break;
        default:
            reader.ReportUnknownProperty();
            return false;
        }
    }
    return true;
}

// Decides whether another level may be added below this one. It needs a recursive node that has
// instances but no child yet, together with the template and the child filter from which the level
// is made.
bool XiCvTreeDatabaseNodeV2Imp::MayGrowNextLevel() const {
    if (!recursive_ || GetChildCount() > 0 || GetInstanceCount() == 0 || rowTemplate_.IsEmpty() ||
        childFilter_.Defined.IsEmpty())
        return false;
    // Counts the levels of the recursion down to this node, starting with 1 for the top; the first
    // next level gives 2.
    int32_t levels = 1;
    for (const XiCvTreeScriptNodeV2Imp* up = this; up && up->IsRecursive(); up = up->GetParent()) {
        const auto* node = static_cast<const XiCvTreeDatabaseNodeV2Imp*>(up);
        if (!node->IsNextLevel())
            break;
        ++levels;
    }
    XiDbTableImp* table = view_.IsSet() ? view_->GetTable() : nullptr;
    const int32_t records = table ? table->GetRecordCount() : 0;
    // A chain of different records cannot be longer than the table. With 3 records level 3 may
    // still grow a level and level 4 may not, which ends the growth when records name each other
    // as parents. A count of zero or less sets no limit.
    return records <= 0 || levels <= records;
}

// Tells whether the record the level above stands on already occurs higher up in the recursion, as
// in A, B, A. Keys are compared, and the cursors must stand on the chain in question when this is
// called.
bool XiCvTreeDatabaseNodeV2Imp::ParentRecordRepeats() const {
    if (!IsNextLevel())
        return false;
    // The cast holds because a next level is constructed with its source, a database node, as its
    // parent.
    const auto* parent = static_cast<const XiCvTreeDatabaseNodeV2Imp*>(GetParent());
    if (parent->cursor_.IsEmpty() || parent->cursor_->GetFirstRow().IsEmpty())
        return false;
    const XiDbRowImp& record = *parent->cursor_->GetFirstRow();
    for (const XiCvTreeScriptNodeV2Imp* up = parent->GetParent(); up && up->IsRecursive();
         up = up->GetParent()) {
        const auto* level = static_cast<const XiCvTreeDatabaseNodeV2Imp*>(up);
        if (level->cursor_.IsSet() && level->cursor_->GetFirstRow().IsSet() &&
            XiCvTreeKeysEqual(*level->cursor_->GetFirstRow(), record, true))
            return true;
        // The top of the recursion is the last level compared; nodes above it do not belong to
        // this recursion.
        if (!level->IsNextLevel())
            break;
    }
    return false;
}

bool XiCvTreeDatabaseNodeV2Imp::ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface) {
    switch (reader.GetKeywordId()) {
    case kXiKwTreeNodeMultiple:
        multipleSelection_ = reader.GetBoolean();
        return true;
    case kXiKwTreeNodeRecursion:
        return ReadRecursion(reader);
    case kXiKwTreeNodeView: {
        XiCvContextImp* scope = interface ? interface->GetContext().Get() : nullptr;
        XiDbDatabase database;
        GetDefaultDatabaseOf(database, scope);
        view_ = XiDbViewImp::Create(reader, XiResScope(scope), database.Get());
        if (view_.IsEmpty() || view_->GetRowGroup().IsEmpty() || cursor_.IsSet())
            return true;
        // The cursor is separate from the view's own row group: SelectInstance has the view fill
        // it with the record wanted.
        cursor_ = XiMake<XiDbRowGroupImp>(*view_->GetRowGroup());
        // The current record's access rows become variables of the window
        // under their names now, so that the filters of the child nodes read
        // after the view find them.
        arguments_ = XiMake<XiDbRowGroupImp>(*view_->GetRowGroup());
        if (scope) {
            XiError errors;
            reader.MakeErrorReference(errors);
            // The scope is remembered because the destructor has to take the pushed rows off
            // again.
            scope_ = XiHandle<XiCvContextImp>(scope);
            scope_->PushRowScope(arguments_, view_, XiDbClient(), errors, XiResAction());
        }
        return true;
    }
    default:
        return XiCvTreeScriptNodeV2Imp::ReadProperty(reader, interface);
    }
}

// The ends are running totals with one entry per parent instance, so they must not decrease.
// Groups of 2, 0 and 3 records give 2, 2, 5, and the last entry is the total number of instances.
void XiCvTreeDatabaseNodeV2Imp::SetFixedInstanceEnds(std::vector<int32_t> ends) {
    assert(std::is_sorted(ends.begin(), ends.end()) && (ends.empty() || ends.front() >= 0));
    ends_ = std::move(ends);
    fixedEnds_ = true;
    ++countVersion_;
    SetInstanceCount(ends_.empty() ? 0 : ends_.back());
    // A number may stand for another record under the new ends, so the next SelectInstance must
    // not trust the cursor.
    current_ = -1;
}

// A group's size is its end less the end before it: with 2, 2, 5 group 1 has none and group 2 has
// 3. A parent instance outside the range has no children.
int32_t XiCvTreeDatabaseNodeV2Imp::InstanceCount(int32_t parentInstance) const {
    if (parentInstance < 0 || parentInstance >= static_cast<int32_t>(ends_.size()))
        return 0;
    const auto i = static_cast<size_t>(parentInstance);
    return i == 0 ? ends_[0] : ends_[i] - ends_[i - 1];
}

// A group starts where the one before it ends: with 2, 2, 5 group 2 starts at instance 2. The
// first group and numbers out of range give 0.
int32_t XiCvTreeDatabaseNodeV2Imp::FirstInstance(int32_t parentInstance) const {
    if (parentInstance <= 0 || parentInstance > static_cast<int32_t>(ends_.size()))
        return 0;
    return ends_[static_cast<size_t>(parentInstance) - 1];
}

int32_t XiCvTreeDatabaseNodeV2Imp::ParentInstanceOf(int32_t instance) const {
    // A walk asks for the instances of one group after another: the group
    // the view read last is tried before the search.
    if (group_ >= 0 && static_cast<size_t>(group_) < ends_.size() && instance >= FirstInstance(group_) &&
        instance < ends_[static_cast<size_t>(group_)])
        return group_;
    // The ends are running totals: the first end above the instance is its
    // parent's.
    const auto end = std::upper_bound(ends_.begin(), ends_.end(), instance);
    // With ends 2, 2, 5 the search for instance 2 passes both twos and stops at 5, so the empty
    // group 1 is skipped and the parent is 2. A negative instance would land on the first end and
    // is therefore refused here.
    if (end == ends_.end() || instance < 0)
        return -1;
    return static_cast<int32_t>(end - ends_.begin());
}

// Moves the cursor, and through ReadGroup the nodes above, to the record of an instance. An
// invalid number leaves everything as it is.
void XiCvTreeDatabaseNodeV2Imp::SelectInstance(int32_t instance) {
    // The cursor already shows the current instance. Code that changes the cursor in another way
    // has to set current_ to -1, or this shortcut would keep the wrong record.
    if (instance == current_ || instance < 0 || ends_.empty())
        return;
    const int32_t group = ParentInstanceOf(instance);
    if (group < 0)
        return;
    assert(instance >= FirstInstance(group) && instance < ends_[static_cast<size_t>(group)]);
    if (view_.IsSet() && cursor_.IsSet()) {
        ReadGroup(group);
        // The view counts within its group: with ends 2, 2, 5 instance 3 is record 3 - 2 = 1 of
        // group 2. If the record cannot be read, current_ keeps its old value and the next call
        // tries again.
        if (!view_->GetRecordAt(instance - FirstInstance(group), cursor_))
            return;
        ShowCursorInArguments();
    } else if (GetParent()) {
        GetParent()->SelectInstance(group);
    }
    current_ = instance;
}

bool XiCvTreeDatabaseNodeV2Imp::CanDrag(XiCvTreeDisplayNodeImp& row) {
    if (row.IsHidden() || GetDropInfo().IsEmpty())
        return false;
    ActionExpression& condition = GetDropInfo()->GetDropCondition();
    // Without a condition that can be evaluated the row cannot be dragged; having drop information
    // is not enough.
    if (!condition.IsEvaluable())
        return false;
    // A constant condition reads no record, so the cursor is left alone.
    if (!condition.Bound->IsConstant())
        row.Position();
    const XiValue value = Evaluate(condition);
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}

// Brings the window's variables in line with the cursor. The levels of a recursion share one set
// of argument rows, so the level that calls this last is the one shown there.
void XiCvTreeDatabaseNodeV2Imp::ShowCursorInArguments() {
    if (arguments_.IsEmpty() || cursor_.IsEmpty())
        return;
    arguments_->CopyFrom(*cursor_);
    arguments_->WriteBack();
    arguments_->Refresh();
}

void XiCvTreeDatabaseNodeV2Imp::PositionOn(const XiCvTreeViewIndex& index) {
    if (index.IsEmpty())
        return;
    // A place of a node below stands on the same record chain; find this
    // node's own place in it.
    const XiCvTreeViewIndexImp* place = index.Get();
    // The place may belong to a node further down, so the chain is climbed to the place of this
    // node or of an action node that uses its record. If there is none, nothing moves.
    while (place && place->GetNode() != this && place->GetNode()->GetDatabaseNode() != this)
        place = place->GetParent().Get();
    if (!place)
        return;
    // A place without copied records is found by its number, and SelectInstance moves the nodes
    // above by itself.
    if (place->GetRows().IsEmpty() || cursor_.IsEmpty()) {
        SelectInstance(place->GetPosition());
        return;
    }
    // The levels above first: a next level shares their argument rows, which
    // must show this level's record at the end.
    if (GetParent())
        GetParent()->PositionOn(place->GetParent());
    cursor_->CopyFrom(*place->GetRows());
    ShowCursorInArguments();
    // The record came from the place and not from the view, so no instance number vouches for the
    // cursor and the next SelectInstance reads afresh.
    current_ = -1;
}

int32_t XiCvTreeDatabaseNodeV2Imp::InstanceOfKey(int32_t parentInstance, const XiDbRowGroup& key) {
    if (view_.IsEmpty() || key.IsEmpty())
        return -1;
    // A negative parent instance stands for the first group, the only one of a node with no
    // database node above it.
    const int32_t group = parentInstance >= 0 ? parentInstance : 0;
    ReadGroup(group);
    const int32_t r = view_->IndexOf(key);
    // IndexOf counts within the group, so the group's first instance is added: index 1 in group 2
    // of ends 2, 2, 5 is instance 3.
    return r < 0 ? -1 : FirstInstance(group) + r;
}

void XiCvTreeDatabaseNodeV2Imp::InvalidateCursor() {
    // Both marks are dropped: the first makes SelectInstance read again, the second makes
    // ReadGroup invalidate the view even for the group it read last.
    current_ = -1;
    group_ = -1;
    XiCvTreeScriptNodeV2Imp::InvalidateCursor();
}

int32_t XiCvTreeDatabaseNodeV2Imp::ParentPosition(const XiCvTreeViewIndex& parent) {
    // A missing place or position -1 stands for the top, whose records form group 0.
    return parent.IsSet() && parent->GetPosition() >= 0 ? parent->GetPosition() : 0;
}

void XiCvTreeDatabaseNodeV2Imp::RegisterClient() {
    XiDbTableImp* table = view_->GetTable();
    // BindNames may run more than once, but the client is added just once. A table and at least
    // one access row are needed to register.
    if (client_.IsSet() || !table || cursor_->GetAccessRowCount() == 0)
        return;
    client_ = XiHandle<XiDbClientImp>(new XiCvTreeClientV2Imp(this));
    table_ = table;
    table_->AddClient(XiDbClient(client_.Get()), cursor_->GetFirstRow(), XiExpr(), kXiTreeChangeKinds);
}

// A missing tree, interface or window counts as closing. The change handlers test this first and
// can then use GetTree() without a test of their own.
bool XiCvTreeDatabaseNodeV2Imp::WindowClosing() const {
    XiCvTreeV2Imp* tree = GetTree();
    XiCvInterfaceImp* interface = tree ? tree->GetRuntimeInterface() : nullptr;
    if (!interface)
        return true;
    XiHandle<XiWindowImp> window;
    interface->GetWindow(window);
    return window.IsEmpty() || window->IsClosed();
}

void XiCvTreeDatabaseNodeV2Imp::OnRowUpdated(const XiDbRowImp& oldRow, const XiDbRowImp& newRow) {
    if (WindowClosing() || view_.IsEmpty() || view_->GetRowGroup().IsEmpty())
        return;
    // The old and the new record are put into two row groups of the view's shape, so that the view
    // can compare their sort places.
    auto before = XiMake<XiDbRowGroupImp>(*view_->GetRowGroup());
    auto after = XiMake<XiDbRowGroupImp>(*view_->GetRowGroup());
    before->AssignRow(oldRow);
    after->AssignRow(newRow);
    // A filtered view (a child filter names the enclosing record) may gain
    // or lose the record with any change of its values, even one that keeps
    // its sort place: only an unfiltered view updates in place.
    if (view_->GetFilter().IsSet() || view_->CompareRecords(before, after) != 0) {
        GetTree()->MarkRowsDirty();
        return;
    }
    // Same place in the view: only the rows showing the record change. A
    // filter below may compare with any of its values, so the groups keyed
    // at the last count may have changed.
    GetTree()->RowState().RequireFullCount();
    // The cursor may show the old values of the record, so it takes the new ones and the marks are
    // cleared before RecordChanged has the rows read it.
    cursor_->AssignRow(newRow);
    current_ = -1;
    group_ = -1; // the view reads the changed record afresh
    GetTree()->RecordChanged(*this, after);
}

void XiCvTreeDatabaseNodeV2Imp::OnViewReset() {
    if (WindowClosing())
        return;
    if (view_.IsSet())
        view_->Invalidate();
    // The marks are cleared before the tree is told, so that whatever it reads in answer comes
    // from the invalidated view and not from the old cursor.
    current_ = -1;
    group_ = -1;
    GetTree()->NodeRowsChanged(*this);
    GetTree()->MarkRowsDirty();
}

// --- Database client --------------------------------------------------------------------

void XiCvTreeClientV2Imp::OnInsert(XiDbTableImp& table, const XiDbRowImp& row) {
    (void)table;
    // The client only passes the table's notices on to its node, and drops them when it has none.
    if (node_)
        node_->OnRowInserted(row);
}

void XiCvTreeClientV2Imp::OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) {
    (void)table;
    if (node_)
        node_->OnRowUpdated(oldRow, newRow);
}

void XiCvTreeClientV2Imp::OnDelete(XiDbTableImp& table, const XiDbRowImp& row) {
    (void)table;
    if (node_)
        node_->OnRowDeleted(row);
}

void XiCvTreeClientV2Imp::OnRefresh(XiDbTableImp& table, bool flag) {
    (void)table, (void)flag;
    // A refresh names no record, so the node cannot update in place and treats it as a reset of
    // the whole view.
    if (node_)
        node_->OnViewReset();
}
