// The first-generation tree node: its definition, cloning, children and
// expansion, context and binding, the loading of row nodes, paths and state.
#include "runtime/trees/tree_node.h"

#include <string>
#include <utility>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "runtime/app/context.h"
#include "runtime/trees/tree.h"
#include "runtime/windows/interface.h"
#include "script/model/action_group.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/event_records.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

namespace {

// An empty handle stands for both a missing interface and one whose context is not there yet;
// ReadProperty hands it on as it is to the action and drop readers.
XiHandle<XiResVariableContextImp> ContextOf(XiCvInterfaceImp* interface) {
    if (!interface || interface->GetContext().IsEmpty())
        return {};
    return XiHandle<XiResVariableContextImp>(interface->GetContext().Get());
}

// An expression that does not bind is never evaluated.
void BindOrEmpty(ActionExpression& expression, const XiResScope& context) {
    if (expression.IsEmpty())
        return;
    // Once replaced by an empty expression, a failed one passes every later IsEmpty test as "not
    // given", so callers fall back on their defaults instead of evaluating unbound names.
    if (!expression.Bind(context, XiHandle<XiExprParserImp>()))
        expression.Set(XiExpr());
}

// "/" becomes "\/"; a "\" is doubled when it ends the key or stands
// before "/", so that the path can be split again.
XiString EscapeKey(const XiString& key) {
    // For example a/b becomes a\/b and a trailing backslash is doubled, while a\b stays as it is.
    // A key holding a\/b becomes a\\\/b, which SplitSegment reads as two escaped pairs and never
    // as a separator.
    std::string out;
    const std::string text(key.c_str());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/')
            out += "\\/";
        else if (c == '\\' && (i + 1 == text.size() || text[i + 1] == '/'))
            out += "\\\\";
        else
            out += c;
    }
    return XiString(out.c_str());
}

// The first segment of the path (its escapes kept) and the rest after the
// "/" that ends it.
void SplitSegment(const XiString& path, XiString& segment, XiString& rest) {
    const std::string text(path.c_str());
    size_t i = 0;
    std::string head;
    for (; i < text.size(); ++i) {
        // A backslash takes the next character along with it, so an escaped "/" does not end the
        // segment: a\/b/c splits into a\/b and c. A lone backslash at the very end is copied as a
        // plain character.
        if (text[i] == '\\' && i + 1 < text.size()) {
            head += text[i];
            head += text[++i];
        } else if (text[i] == '/') {
            break;
        } else {
            head += text[i];
        }
    }
    segment = XiString(head.c_str());
    // The rest is empty both when no "/" was found and when the path ends with one, so "a" and
    // "a/" give the same result and FindByPath treats both as ending at this segment.
    rest = i < text.size() ? XiString(text.substr(i + 1).c_str()) : XiString();
}

// The value is set only when the builder accepted the property; a refused property leaves no value
// behind.
void AddBoolean(XiResNodeBuilder& builder, XiResKeywordId id, bool value) {
    if (builder.AddProperty(id, kXiKindBoolean))
        (void)builder.SetValue(XiValue(value));
}

void AddString(XiResNodeBuilder& builder, XiResKeywordId id, const XiString& value) {
    if (builder.AddProperty(id, kXiKindString))
        (void)builder.SetValue(XiValue(value));
}

} // namespace

// --- Construction ---------------------------------------------------------------

XiCvTreeNodeExpressionsImp::XiCvTreeNodeExpressionsImp(const XiCvTreeNodeExpressionsImp& source)
    : text(source.text), foreground(source.foreground), background(source.background),
      expanded(source.expanded), disabling(source.disabling), tip(source.tip), hint(source.hint),
      key(source.key), drag(source.drag), shortcut(source.shortcut) {
    // Clones are made after the names were bound and are not bound again:
    // they take the source's bound expressions, which run in the same
    // definition context.
    for (auto [to, from] : {std::pair{&text, &source.text},
                            {&foreground, &source.foreground},
                            {&background, &source.background},
                            {&expanded, &source.expanded},
                            {&disabling, &source.disabling},
                            {&tip, &source.tip},
                            {&hint, &source.hint},
                            {&key, &source.key},
                            {&drag, &source.drag},
                            {&shortcut, &source.shortcut}})
        to->Set(from->Bound.IsSet() ? from->Bound : from->Defined);
}

// Definition nodes are made here. The reader's error reference is kept because ReadProperty may
// have to report a wrong mix of child kinds; the constructor without a reader leaves errors_
// unset, which is why it is tested before use.
XiCvTreeAbstractNodeImp::XiCvTreeAbstractNodeImp(XiResourceImp& reader, XiCvTreeImp* tree, bool isRoot)
    : XiHierNodeImp(XiHierControlHandle(tree), isRoot), tree_(tree),
      expressions_(XiMake<XiCvTreeNodeExpressionsImp>()), font_(DefaultFont()) {
    reader.MakeErrorReference(errors_);
    MakeExpandBox();
}

XiCvTreeAbstractNodeImp::XiCvTreeAbstractNodeImp(XiCvTreeImp* tree, bool isRoot)
    : XiHierNodeImp(XiHierControlHandle(tree), isRoot), tree_(tree),
      expressions_(XiMake<XiCvTreeNodeExpressionsImp>()), font_(DefaultFont()) {
    MakeExpandBox();
}

// This is how a clone is made. It shares the source's expression set, actions, drop rules and
// database node instead of copying them; the database node's owner_ goes on naming the source.
// template_ is a plain pointer to the source and holds no reference, so the source must outlive
// its clones.
XiCvTreeAbstractNodeImp::XiCvTreeAbstractNodeImp(const XiCvTreeAbstractNodeImp& source)
    : XiHierNodeImp(XiHierControlHandle(source.tree_), source.IsRoot()), tree_(source.tree_),
      databaseNode_(source.databaseNode_), expressions_(source.SetForClones()),
      clickAction_(source.clickAction_), textClickAction_(source.textClickAction_),
      selectAction_(source.selectAction_), dragAllowed_(source.dragAllowed_), font_(source.font_),
      popupMenu_(source.popupMenu_), template_(const_cast<XiCvTreeAbstractNodeImp*>(&source)),
      dropInfo_(source.dropInfo_), multipleSelection_(source.multipleSelection_), bitmap_(source.bitmap_) {
    // Handles to this node are made and dropped while it is still being built, by MakeExpandBox
    // and by adding children. The extra reference keeps the count from reaching zero in between;
    // DecRef at the end takes it back.
    IncRef();
    // A clone keeps the source's marker line, not the half of its last drop test.
    dropMarker_.line_ = source.dropMarker_.line_;
    // The hierarchy part keeps its own flags: the clone starts as the source stands.
    XiHierNodeImp::SetExpanded(source.IsExpanded());
    // The base versions are called by name because this class's own setters do more: SetExpanded
    // would load rows and write to the expanded expression, and SetEnabled would collapse or
    // reopen the node.
    XiHierNodeImp::SetEnabled(source.IsEnabled());
    // The clone gets lists of its own, but the entries are the same bitmap objects as in the
    // source.
    for (int32_t i = 0; i < source.expressionBitmaps_.GetCount(); ++i)
        expressionBitmaps_.Append(source.expressionBitmaps_.At(i));
    for (int32_t i = 0; i < source.moreBitmaps_.GetCount(); ++i)
        moreBitmaps_.Append(source.moreBitmaps_.At(i));
    MakeExpandBox();
    // Definition nodes hold only action nodes as children; each clones itself.
    for (int32_t i = 0; i < source.GetChildCount(); ++i)
        if (XiHandle<XiCvTreeAbstractNodeImp> child = source.ChildNodeAt(i)->Clone(); child.IsSet())
            (void)XiCvTreeAbstractNodeImp::AddChild(child);
    DecRef();
}

XiCvTreeAbstractNodeImp::~XiCvTreeAbstractNodeImp() = default;

// The bound form wins; an expression never bound is taken as it was defined. This is the same
// choice the expression set makes when it is copied.
void XiCvTreeAbstractNodeImp::TakeBound(ActionExpression& to, const ActionExpression& from) {
    to.Set(from.Bound.IsSet() ? from.Bound : from.Defined);
}

// Every write to the expressions goes through here. A clone starts on a set shared with its
// siblings, so the first write gives it a private copy. The cached set for clones is dropped as
// well, so that clones made later see the change and not the old state.
XiCvTreeNodeExpressionsImp& XiCvTreeAbstractNodeImp::Own() {
    // A clone set is its source's bound expressions, unchecked and without
    // compact forms: its copy is exact.
    if (expressions_->GetRefCount() > 1)
        expressions_ = XiMake<XiCvTreeNodeExpressionsImp>(*expressions_);
    forClones_.Reset();
    return *expressions_;
}

// One set is made at the first cloning and handed to every later clone until Own drops it. A
// definition that produces 500 row nodes thus needs one extra set, not 500.
const XiHandle<XiCvTreeNodeExpressionsImp>& XiCvTreeAbstractNodeImp::SetForClones() const {
    if (forClones_.IsEmpty())
        forClones_ = XiMake<XiCvTreeNodeExpressionsImp>(*expressions_);
    return forClones_;
}

// expandBox_ is a plain pointer; once the local handle is gone, the one given to AddElement is
// what holds the box. The reference taken around it protects a node whose constructor is still
// running.
void XiCvTreeAbstractNodeImp::MakeExpandBox() {
    IncRef();
    auto box = XiMake<XiNodeExpandBoxElementImp>(XiHierNodeHandle(this));
    expandBox_ = box.Get();
    AddElement(box);
    DecRef();
}

XiFontHandle XiCvTreeAbstractNodeImp::DefaultFont() {
    XiFontHandle font;
    XiFontGetDefault(font);
    return font;
}

// Each node starts with the default font, so a font equal to the default counts as not set, even
// where the definition names it.
bool XiCvTreeAbstractNodeImp::IsFontSet(const XiFontHandle& font) const {
    return font.IsSet() && font != DefaultFont();
}

XiCvTreeImp* XiCvTreeAbstractNodeImp::GetTree() const {
    return tree_;
}

// --- Definition -------------------------------------------------------------------

bool XiCvTreeAbstractNodeImp::ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface) {
    // True means the keyword was handled here, false leaves it to the caller. Expression keywords
    // are read through Own, so a set shared with clones is never written to.
    const XiHandle<XiResVariableContextImp> context = ContextOf(interface);
    switch (reader.GetKeywordId()) {
    case kXiKwTreeNodeText:
        Own().text.Read(reader);
        return true;
    case kXiKwTreeNodeForeground:
        Own().foreground.Read(reader);
        return true;
    case kXiKwTreeNodeBackground:
        Own().background.Read(reader);
        return true;
    case kXiKwTreeNodeExpanded:
        Own().expanded.Read(reader);
        return true;
    case kXiKwTreeNodeDisabling:
        Own().disabling.Read(reader);
        return true;
    case kXiKwTreeNodeTip:
        Own().tip.Read(reader);
        return true;
    case kXiKwTreeNodeHint:
        Own().hint.Read(reader);
        return true;
    case kXiKwTreeNodeKey:
        Own().key.Read(reader);
        return true;
    case kXiKwTreeNodeShortcut:
        Own().shortcut.Read(reader);
        return true;
    case kXiKwTreeNodeClick:
        MakeGroupAction(clickAction_, reader, context);
        return true;
    case kXiKwTreeNodeTextClick:
        MakeGroupAction(textClickAction_, reader, context);
        return true;
    case kXiKwTreeNodeSelect:
        MakeGroupAction(selectAction_, reader, context);
        return true;
    // The keyword counts as handled whether or not a font could be read.
    case kXiKwTreeNodeFont:
        (void)ReadFontDefinition(reader, font_);
        return true;
    case kXiKwTreeNodePopupMenu:
        popupMenu_ = reader.GetName();
        return true;
    case kXiKwTreeNodeDropInfo:
        dropInfo_ = XiMake<XiCvDropInfoImp>(reader, context);
        return true;
    case kXiKwTreeNodeExpressionBitmap:
        expressionBitmaps_.Append(XiMake<XiCvTreeExpressionBitmapImp>(reader));
        return true;
    case kXiKwTreeNodeBitmap: {
        XiHandle<XiBitmapImp> bitmap;
        ReadApplicationBitmap(reader, bitmap);
        if (bitmap.IsSet()) {
            bitmap->SetOffsetX(0);
            bitmap->SetOffsetY(0);
        }
        // The first usable bitmap becomes bitmap_ and the later ones go to moreBitmaps_: three
        // bitmaps give one and two. If the first could not be read, bitmap_ stays empty and the
        // next one takes its place.
        if (bitmap_.IsEmpty())
            bitmap_ = bitmap;
        else if (bitmap.IsSet())
            moreBitmaps_.Append(bitmap);
        return true;
    }
    case kXiKwTreeNodeAction: {
        XiHandle<XiCvTreeAbstractNodeImp> node(new XiCvTreeActionNodeImp(reader, interface, tree_, false));
        // Once a database node is set, a fixed action child is not added: it is dropped here and
        // reported as message 101 if the node has an error reference. The keyword still counts as
        // handled.
        if (databaseNode_.IsEmpty()) {
            (void)AddChild(node);
        } else {
            XiString message;
            LookupString(message, kXiMsgTreeNodeKindsMixed);
            if (errors_.IsSet())
                errors_->Report(101, message);
        }
        return true;
    }
    case kXiKwTreeNodeDatabase:
        AddDatabaseNode(
            XiHandle<XiCvTreeDatabaseNodeImp>(new XiCvTreeDatabaseNodeImp(reader, interface, tree_, false)));
        return true;
    default:
        return false;
    }
}

// owner_ is a plain pointer back to this node. The replaced node may live on through other
// handles, such as those of clones, so its pointer is cleared before the new one is set.
void XiCvTreeAbstractNodeImp::AddDatabaseNode(const XiHandle<XiCvTreeDatabaseNodeImp>& node) {
    if (databaseNode_.IsSet())
        databaseNode_->owner_ = nullptr;
    databaseNode_ = node;
    if (node.IsSet())
        node->owner_ = this;
}

// The database node is not in the child list, so it has to be visited separately after the
// children. OpenData and BindNames walk the definition in the same way.
void XiCvTreeAbstractNodeImp::CompleteDefinition() {
    for (int32_t i = 0; i < GetChildCount(); ++i)
        ChildNodeAt(i)->CompleteDefinition();
    if (databaseNode_.IsSet())
        databaseNode_->CompleteDefinition();
}

void XiCvTreeAbstractNodeImp::OpenData() {
    for (int32_t i = 0; i < GetChildCount(); ++i)
        ChildNodeAt(i)->OpenData();
    if (databaseNode_.IsSet())
        databaseNode_->OpenData();
}

// --- Children and expansion -------------------------------------------------------

bool XiCvTreeAbstractNodeImp::ShowsExpandBox() const {
    // Until the children are built, the answer comes from the last probe for rows. Afterwards only
    // children that are not hidden count: a node with three hidden children shows no box.
    if (!childrenBuilt_)
        return hasRows_;
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (!ChildAt(i)->IsHidden())
            return true;
    return false;
}

// This can switch the box on and off, while AddChild and InsertChildAfter only switch it on and
// RemoveChild only off. The pointer is tested because children may be added before a box exists.
void XiCvTreeAbstractNodeImp::UpdateExpandBox() {
    if (expandBox_)
        expandBox_->SetShown(ShowsExpandBox());
}

bool XiCvTreeAbstractNodeImp::AddChild(const XiHierNodeHandle& child) {
    if (!XiHierNodeImp::AddChild(child))
        return false;
    // While childrenBuilt_ is false, ShowsExpandBox still answers from hasRows_, so adding a child
    // does not by itself bring up the box; the code that builds the children updates it at the
    // end.
    if (ShowsExpandBox() && expandBox_)
        expandBox_->SetShown(true);
    return true;
}

bool XiCvTreeAbstractNodeImp::InsertChildAfter(const XiHierNodeHandle& after, const XiHierNodeHandle& child) {
    // A refused insertion must not look done: the caller would drop the node.
    const bool inserted = XiHierNodeImp::InsertChildAfter(after, child);
    if (inserted && ShowsExpandBox() && expandBox_)
        expandBox_->SetShown(true);
    return inserted;
}

bool XiCvTreeAbstractNodeImp::RemoveChild(const XiHierNodeHandle& child) {
    // The child and everything below it must leave the owner lists of their definitions while the
    // subtree is still whole; otherwise a definition would keep naming nodes that are no longer in
    // the tree.
    if (child.IsSet() && child->IsKindOf(XiCvTreeAbstractNodeImp::StaticTypeId()))
        static_cast<XiCvTreeAbstractNodeImp&>(*child).ReleaseRows();
    if (tree_)
        tree_->SelectionChanged();
    const bool removed = XiHierNodeImp::RemoveChild(child);
    // The box is tested only after the base class has taken the child out, for until then the
    // child would still be counted.
    if (!ShowsExpandBox() && expandBox_)
        expandBox_->SetShown(false);
    return removed;
}

void XiCvTreeAbstractNodeImp::SetHidden(bool flag) {
    XiHierNodeImp::SetHidden(flag);
    // A hidden child does not count for its parent's expand box, so hiding the last visible child
    // removes the box and showing it again brings the box back.
    if (XiCvTreeAbstractNodeImp* parent = ParentNode())
        parent->UpdateExpandBox();
}

void XiCvTreeAbstractNodeImp::SetExpanded(bool flag) {
    if (flag == IsExpanded())
        return;
    // Loading rows and evaluating the expression can run code that removes this node from the
    // tree; the handle keeps it alive until the method returns.
    XiHandle<XiHierNodeImp> keep(this);
    XiHierNodeImp::SetExpanded(flag);
    // The first expansion loads the rows. The base flag is already set by now, and it must be: a
    // node that is still collapsed and not yet built would only be probed by
    // RefreshDatabaseChildren, not filled.
    if (!childrenBuilt_ && flag)
        (void)RefreshDatabaseChildren(XiHandleArray(10), false);
    if (!Expressions().expanded.IsEmpty() && Expressions().expanded.IsEvaluable()) {
        // An expression that names a Boolean variable receives the new state.
        XiValue place;
        Expressions().expanded.Evaluate(place, XiExprContext(GetContext(true)), true);
        if (place.IsSet())
            place.AssignValue(XiValue(flag));
        Expressions().expanded.Release();
    }
    if (flag && tree_ && tree_->WantsResizeRemeasure())
        UpdateClippedTip(true);
}

void XiCvTreeAbstractNodeImp::SetEnabled(bool flag) {
    if (flag == IsEnabled())
        return;
    XiHandle<XiHierNodeImp> keep(this);
    if (flag) {
        SetExpanded(savedExpanded_);
    } else {
        // The expansion is saved before the collapse that overwrites it. An expanded node that is
        // disabled closes and opens again when enabled; one that was closed stays closed.
        savedExpanded_ = IsExpanded();
        SetExpanded(false);
        // A disabled node does not keep the focus; the tree is left without a focus node.
        if (tree_ && tree_->GetFocusNode() == this)
            tree_->SetFocusNode(XiHandle<XiCvTreeAbstractNodeImp>(), true);
    }
    XiHierNodeImp::SetEnabled(flag);
}

// Walks the subtree from the top down, carrying the inside flag from node to node. It flips at
// each of the two end nodes, so either may come first. With B and D as the ends of A, B, C, D, E,
// it turns on at B, C is selected in passing, and it turns off at D. False tells the caller that
// the range was closed in this subtree; the walk still goes on to the nodes after it.
bool XiCvTreeAbstractNodeImp::SelectRange(const XiHierNodeHandle& first, const XiHierNodeHandle& last,
                                          bool exclusive, bool& inside) {
    bool answer = true;
    if (first.Get() == this || last.Get() == this) {
        SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kRepaint);
        inside = !inside;
        if (!inside)
            answer = false;
    } else {
        // Outside the range, exclusive clears a node's selection; otherwise the node keeps the
        // selection it had.
        SetSelected(inside || (!exclusive && IsSelected()), XiSelectReach::kNode, XiSelectPaint::kRepaint);
    }
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (!ChildAt(i)->SelectRange(first, last, exclusive, inside))
            answer = false;
    return answer;
}

void XiCvTreeAbstractNodeImp::RunAction(const XiResAction& action) {
    // All early returns stand before PushRunningNode, so each push is matched by the pop at the
    // end.
    if (action.IsEmpty() || !tree_)
        return;
    XiHandle<XiHierNodeImp> keep(this);
    XiCvInterfaceImp* interface = tree_->GetRuntimeInterface();
    if (!interface || interface->GetContext().IsEmpty())
        return;
    const XiResAction run = action; // the action may change the tree
    // The node is announced as the running one and the rows above it are loaded before the action
    // executes, so the action works on this node's records and not on whichever were loaded last.
    tree_->PushRunningNode(XiHandle<XiCvTreeAbstractNodeImp>(this));
    LoadCurrentRows(true);
    (void)run->Execute(XiHandle<XiResVariableContextImp>(interface->GetContext().Get()), XiValue());
    tree_->PopRunningNode();
}

bool XiCvTreeAbstractNodeImp::CanDrop(XiCvDropRecord& record) {
    record.accept = false;
    if (!tree_)
        return false;
    const XiRect area = tree_->GetVisibleArea();
    // Row rectangles are in tree coordinates while the pointer is in window coordinates; dv is the
    // shift between them.
    const int32_t dv = area.top - tree_->GetPaneScroll();
    const XiRect& r = GetRect();
    // Top and bottom both shift, hence twice dv in the sum. A row from 100 to 120 with the area at
    // 30 and a scroll of 50 has dv -20 and its middle at 90: a pointer at 95 is in the lower half,
    // one at exactly 90 in the upper. The half is kept even when the drop is then refused.
    dropMarker_.lowerHalf_ = record.point.vertical > (r.top + r.bottom + 2 * dv) / 2;
    XiCvInterfaceImp* interface = tree_->GetRuntimeInterface();
    if (dropInfo_.IsEmpty() || !interface || interface->GetContext().IsEmpty())
        return false;
    XiHandle<XiHierNodeImp> keep(this); // the rules' actions may change the tree
    MakeRowsCurrent(true);
    if (!IsEnabled())
        return false;
    record.accept = dropInfo_->CanDrop(
        record, XiHandle<XiResVariableContextImp>(interface->GetContext().Get()), dropMarker_.lowerHalf_);
    return record.accept;
}

// The half comes from the last CanDrop over this row and is not worked out again from the record,
// so CanDrop has to run before Drop.
bool XiCvTreeAbstractNodeImp::Drop(XiCvDropRecord& record) {
    XiCvInterfaceImp* interface = tree_ ? tree_->GetRuntimeInterface() : nullptr;
    if (dropInfo_.IsSet() && interface && interface->GetContext().IsSet()) {
        XiHandle<XiHierNodeImp> keep(this);
        // The rules are held by a handle of their own, because the actions they run may change the
        // tree and this node with it.
        const XiHandle<XiCvDropInfoImp> rules = dropInfo_;
        MakeRowsCurrent(true);
        rules->Drop(record, XiHandle<XiResVariableContextImp>(interface->GetContext().Get()),
                    dropMarker_.lowerHalf_);
    }
    // The mouse is released and true is returned in every case, also for a node without drop
    // rules.
    XinWindowMouseRelease();
    return true;
}

bool XiCvTreeAbstractNodeImp::ShowPopupMenu() {
    if (popupMenu_.IsEmpty() || !tree_)
        return false;
    // Scrolling has to come first: it changes the scroll positions from which the corner is
    // computed.
    tree_->ScrollNodeIntoView(XiHierNodeHandle(this));
    const XiRect area = tree_->GetVisibleArea();
    const XiRect& r = GetRect();
    // The point lies 5 units inside the row's top left corner, vertical part first. A row top of
    // 100 with the area at 30 and a scroll of 50 gives 85.
    const XiPoint corner{r.top + area.top - tree_->GetPaneScroll() + 5,
                         r.left + area.left - tree_->GetHorizontalScroll() + 5};
    return ShowPopupMenuAt(corner);
}

bool XiCvTreeAbstractNodeImp::ShowPopupMenuAt(const XiPoint& point) {
    if (popupMenu_.IsEmpty() || !tree_)
        return false;
    XiCvInterfaceImp* interface = tree_->GetRuntimeInterface();
    if (interface)
        interface->ShowPopupMenu(popupMenu_, point, tree_->GetId());
    // True means that the node has a popup menu; it is returned even if there was no interface to
    // show it.
    return true;
}

// Without a hint expression the record's hover text is left as it was, so a text set earlier
// stays.
void XiCvTreeAbstractNodeImp::EvaluateHint(XiMouseEvent& record) {
    if (Expressions().hint.IsEmpty())
        return;
    XiHandle<XiHierNodeImp> keep(this);
    record.SetHoverText(TextOf(Expressions().hint, GetContext(true)));
}

void XiCvTreeAbstractNodeImp::Selected() {
    RunAction(selectAction_);
}

bool XiCvTreeAbstractNodeImp::OnMouseDown(const XiHierControlHandle& control, XiMouseEvent& mouse) {
    const XiHandle<XiNodeElementImp> element = FindElementAt(mouse.point);
    // Remembered for OnMouseUp, which must not run the click action or toggle the node for a press
    // that began on the expand box or the text button. A missing text button gives a null pointer,
    // which no element found equals.
    pressOnBox_ =
        element.IsSet() && (element.Get() == expandBox_ || element.Get() == FindTextButtonElement().Get());
    return XiHierNodeImp::OnMouseDown(control, mouse);
}

// The base class handles the release first, and its work may drop the node, hence the handle. A
// click action then replaces the default of opening or closing the node.
void XiCvTreeAbstractNodeImp::OnMouseUp(const XiHierControlHandle& control, XiMouseEvent& mouse) {
    XiHandle<XiHierNodeImp> keep(this);
    XiHierNodeImp::OnMouseUp(control, mouse);
    if (pressOnBox_)
        return;
    if (clickAction_.IsSet()) {
        RunAction(clickAction_);
        return;
    }
    // A node with a text click action is not toggled by a plain click, only through its box or the
    // other ways to expand it.
    if (ShowsExpandBox() && textClickAction_.IsEmpty()) {
        SetExpanded(!IsExpanded());
        if (tree_)
            tree_->Invalidate(true);
    }
}

// False is returned only when an action has run for the key; every other key, and these two
// without an action, gives true.
bool XiCvTreeAbstractNodeImp::FilterKey(const XiKeyEvent& key) {
    if (key.key == 13 && clickAction_.IsSet()) {
        RunAction(clickAction_);
        return false;
    }
    if (key.key == 32 && textClickAction_.IsSet()) {
        RunAction(textClickAction_);
        return false;
    }
    return true;
}

bool XiCvTreeAbstractNodeImp::MatchesShortcut(int32_t character) {
    if (Expressions().shortcut.IsEmpty() || !Expressions().shortcut.IsEvaluable())
        return false;
    const XiString text = TextOf(Expressions().shortcut, GetContext(true));
    // Only the first byte of the text counts, and case matters. The cast keeps bytes above 127
    // positive: 228 would become -28 where char is signed and never equal the character.
    return !text.IsEmpty() && static_cast<unsigned char>(text.c_str()[0]) == character;
}

// Only direct children are tried, and the first match takes the focus. True is returned even when
// no child matched.
bool XiCvTreeAbstractNodeImp::SelectChildByKey(int32_t character) {
    XiHandle<XiHierNodeImp> keep(this);
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiHandle<XiCvTreeAbstractNodeImp> child(ChildNodeAt(i));
        if (!child->MatchesShortcut(character))
            continue;
        if (tree_) {
            tree_->SetFocusNode(child, true);
        }
        break;
    }
    return true;
}

// --- Context and binding -----------------------------------------------------------

XiResScope XiCvTreeAbstractNodeImp::GetContext(bool loadRows) {
    // Rows are loaded only here, at the node first asked. LoadCurrentRows climbs the ancestors by
    // itself, so the parent is asked with false and no level loads them a second time.
    if (loadRows)
        LoadCurrentRows(true);
    if (XiCvTreeAbstractNodeImp* parent = ParentNode())
        return parent->GetContext(false);
    XiCvInterfaceImp* interface = tree_ ? tree_->GetRuntimeInterface() : nullptr;
    if (!interface || interface->GetContext().IsEmpty())
        return {};
    return XiResScope(interface->GetContext().Get());
}

// A plain node holds no record of its own, so the request goes up until it reaches a node that
// does, or ends without effect at the top.
void XiCvTreeAbstractNodeImp::LoadCurrentRows(bool force) {
    if (XiCvTreeAbstractNodeImp* parent = ParentNode())
        parent->LoadCurrentRows(force);
}

void XiCvTreeAbstractNodeImp::MakeRowsCurrent(bool force) {
    (void)force;
    // The caller's force ends here: the parent is always asked without it.
    if (XiCvTreeAbstractNodeImp* parent = ParentNode())
        parent->MakeRowsCurrent(false);
}

bool XiCvTreeAbstractNodeImp::GetSelectedViewName(XiString& out) {
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (ChildNodeAt(i)->GetSelectedViewName(out))
            return true;
    return false;
}

// A shared empty view stands for "none", so callers get a valid reference at all times and test it
// with IsSet.
const XiDbView& XiCvTreeAbstractNodeImp::GetChildView() const {
    static const XiDbView none;
    return none;
}

const XiDbView& XiCvTreeAbstractNodeImp::GetRecursiveView() const {
    return GetChildView();
}

const XiDbRowGroup& XiCvTreeAbstractNodeImp::GetRecord() const {
    static const XiDbRowGroup none;
    return none;
}

void XiCvTreeAbstractNodeImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    XiHandle<XiHierNodeImp> keep(this);
    // Binding needs only the names in the context, so no rows are loaded for it.
    const XiResScope binding = GetContext(false);
    const XiHandle<XiResVariableContextImp> scope(
        binding.IsSet() ? static_cast<XiResVariableContextImp*>(binding.Get()) : nullptr);
    // Own is called before anything is bound, which also discards a set prepared for clones
    // earlier. Clones made from now on therefore receive the bound expressions.
    XiCvTreeNodeExpressionsImp& own = Own();
    BindOrEmpty(own.text, binding);
    for (XiResAction* action : {&clickAction_, &selectAction_, &textClickAction_})
        if (action->IsSet())
            (*action)->Bind(scope);
    for (ActionExpression* expression : {&own.expanded, &own.disabling, &own.foreground, &own.background})
        BindOrEmpty(*expression, binding);
    // The tip then comes from the clipped text.
    if (tree_ && tree_->WantsResizeRemeasure())
        own.tip.Set(XiExpr());
    for (ActionExpression* expression : {&own.tip, &own.hint, &own.key, &own.shortcut})
        BindOrEmpty(*expression, binding);
    // The drop rules and the child nodes get the context the caller passed, while this node's
    // expressions and actions are bound to the one found through GetContext.
    if (dropInfo_.IsSet())
        dropInfo_->Bind(context);
    for (int32_t i = 0; i < expressionBitmaps_.GetCount(); ++i)
        (void)expressionBitmaps_.AtAs<XiCvTreeExpressionBitmapImp>(i)->Bind(binding);
    for (int32_t i = 0; i < GetChildCount(); ++i)
        ChildNodeAt(i)->BindNames(context);
    if (databaseNode_.IsSet())
        databaseNode_->BindNames(context);
}

// --- Row nodes ---------------------------------------------------------------------

void XiCvTreeAbstractNodeImp::ProbeRows(XiCvTreeDatabaseNodeImp& definition, const XiDbView& view,
                                        bool registerOwner) {
    // Finds out only whether a first row exists, so that a closed node can show its expand box
    // without building children. The flag is cleared first because ShowsExpandBox reads hasRows_
    // only while the children count as not built.
    childrenBuilt_ = false;
    // The rows above are loaded before the view is asked, since the child view may depend on them.
    LoadCurrentRows(true);
    bool rows = false;
    if (view.IsSet()) {
        view->Invalidate();
        rows = view->First(definition.ProbeGroup(view));
    }
    hasRows_ = rows;
    UpdateExpandBox();
    if (registerOwner)
        definition.RegisterOwner(this);
}

void XiCvTreeAbstractNodeImp::PrepareRows(bool force) {
    XiHandle<XiHierNodeImp> keep(this);
    // A repeated record of a cycle stays without children, or each level
    // of the cycle would be built again without end.
    const bool guarded = IsRecursiveRow() && !IsEnabled();
    // An open or forced node gets its children built now, level by level; force is passed down, so
    // with it closed nodes are filled too. Nodes that do not qualify are only probed below.
    if ((IsExpanded() || force) && !guarded) {
        // The node's own database definition comes first. A recursive row without one is filled by
        // the definition it was cloned from, through that definition's child view.
        if (databaseNode_.IsSet())
            databaseNode_->FillChildren(*this);
        else if (IsRecursiveRow() && template_ &&
                 template_->IsKindOf(XiCvTreeDatabaseNodeImp::StaticTypeId()))
            static_cast<XiCvTreeDatabaseNodeImp*>(template_)->FillChildrenFromChildView(*this);
        for (int32_t i = 0; i < GetChildCount(); ++i)
            ChildNodeAt(i)->PrepareRows(force);
        UpdateExpandBox();
        return;
    }
    if (databaseNode_.IsSet()) {
        ProbeRows(*databaseNode_, databaseNode_->GetChildView(), true);
    } else if (IsRecursiveRow() && template_ &&
               template_->IsKindOf(XiCvTreeDatabaseNodeImp::StaticTypeId())) {
        auto* definition = static_cast<XiCvTreeDatabaseNodeImp*>(template_);
        // A repeated record, or a definition without a child filter, cannot have rows below it:
        // the node is marked as empty and no view is asked.
        if (guarded || !definition->HasInstalledChildFilter()) {
            childrenBuilt_ = false;
            hasRows_ = false;
            UpdateExpandBox();
        } else {
            // The definition's owner list is left alone here; the branch for a node with its own
            // database node does register it.
            ProbeRows(*definition, definition->GetRecursiveView(), false);
        }
    } else {
        // A plain node's children come from its definition and already exist, so they count as
        // built and are only prepared in their turn.
        childrenBuilt_ = true;
        for (int32_t i = 0; i < GetChildCount(); ++i)
            ChildNodeAt(i)->PrepareRows(false);
        UpdateExpandBox();
    }
}

// Takes the node and its whole subtree off the owner lists, choosing the definition in the same
// order as PrepareRows so that the right one is asked.
void XiCvTreeAbstractNodeImp::ReleaseRows() {
    if (databaseNode_.IsSet())
        databaseNode_->UnregisterOwner(this);
    else if (IsRecursiveRow() && template_ && template_->IsKindOf(XiCvTreeDatabaseNodeImp::StaticTypeId()))
        static_cast<XiCvTreeDatabaseNodeImp*>(template_)->UnregisterOwner(this);
    for (int32_t i = 0; i < GetChildCount(); ++i)
        ChildNodeAt(i)->ReleaseRows();
}

void XiCvTreeAbstractNodeImp::InsertChildSorted(const XiHandle<XiCvTreeAbstractNodeImp>& node) {
    // A row node holding its record as values compares through a group
    // loaded with them, made for it only when someone asks for its record.
    auto* row = node->IsKindOf(XiCvTreeDatabaseNodeImp::StaticTypeId())
                    ? static_cast<XiCvTreeDatabaseNodeImp*>(node.Get())
                    : nullptr;
    // Rows that come in order are placed after the last child, whose
    // values are then still loaded from its own placing.
    XiCvTreeAbstractNodeImp* last = GetChildCount() > 0 ? ChildNodeAt(GetChildCount() - 1) : nullptr;
    const auto* lastRow = last && last->IsKindOf(XiCvTreeDatabaseNodeImp::StaticTypeId())
                              ? static_cast<const XiCvTreeDatabaseNodeImp*>(last)
                              : nullptr;
    const XiDbRowGroup& group =
        row && !row->IsDefinition() ? row->RecordToCompare(nullptr, lastRow) : node->GetRecord();
    // Searches backwards for the last child that sorts before the new row. Adding 4 to 1, 3, 5
    // passes 5 and stops at 3. Rows that arrive in order need one comparison each. A row equal to
    // existing ones is placed before them, and if no child sorts lower, the empty handle below
    // stands for the front.
    for (int32_t i = GetChildCount() - 1; i >= 0; --i) {
        XiCvTreeAbstractNodeImp* child = ChildNodeAt(i);
        if (group.IsSet() && child->IsKindOf(XiCvTreeDatabaseNodeImp::StaticTypeId()) &&
            static_cast<XiCvTreeDatabaseNodeImp*>(child)->CompareRowWith(group) == -1) {
            (void)InsertChildAfter(XiHierNodeHandle(child), node);
            return;
        }
    }
    (void)InsertChildAfter(XiHierNodeHandle(), node);
}

bool XiCvTreeAbstractNodeImp::RefreshDatabaseChildren(const XiHandleArray& changes, bool force) {
    XiHandle<XiHierNodeImp> keep(this);
    bool changed = false;
    if (databaseNode_.IsSet()) {
        // Held by a handle, because loading rows and building nodes may run code that changes this
        // node.
        XiHandle<XiCvTreeDatabaseNodeImp> definition = databaseNode_;
        const XiDbView& view = definition->GetChildView();
        // An empty list of changes means that anything may have changed, so it never leads to a
        // skip; only a list that does not touch this definition does, and force overrides that.
        const bool skip = !force && changes.GetCount() > 0 && !definition->IsAffectedBy(changes);
        if (!skip && view.IsSet()) {
            // Merging keeps the nodes whose records still match and does not rebuild them, so for
            // a view with aggregates all children are thrown away and built again.
            if (view->HasAggregates() && (childrenBuilt_ || IsExpanded())) {
                while (GetChildCount() > 0)
                    (void)RemoveChild(XiHierNodeHandle(ChildAt(GetChildCount() - 1)));
                PrepareRows(true);
                for (int32_t i = 0; i < GetChildCount(); ++i)
                    ChildNodeAt(i)->BuildElements();
                childrenBuilt_ = true;
                changed = true;
            } else if (!force && !IsExpanded() && !childrenBuilt_) {
                // For a closed node that was never built, a probe is enough, and it counts as a
                // change only if rows have appeared or vanished altogether.
                const bool before = hasRows_;
                ProbeRows(*definition, view, false);
                changed = before != hasRows_;
            } else {
                changed = MergeRows(*definition);
            }
        }
    } else if (IsRecursiveRow()) {
        auto* definition = static_cast<XiCvTreeDatabaseNodeImp*>(template_);
        // As in PrepareRows, a disabled recursive row repeats a record of the cycle and must stay
        // without children.
        const bool guarded = !IsEnabled();
        if (!guarded &&
            (force || changes.GetCount() == 0 || (definition && definition->IsAffectedBy(changes))) &&
            (childrenBuilt_ || IsExpanded() || force)) {
            // A recursive row is rebuilt as a whole, not merged. RemoveChild is used so that each
            // old subtree gives up its place in the owner lists first.
            while (GetChildCount() > 0)
                (void)RemoveChild(XiHierNodeHandle(ChildAt(0)));
            PrepareRows(true);
            for (int32_t i = 0; i < GetChildCount(); ++i)
                ChildNodeAt(i)->BuildElements();
            childrenBuilt_ = true;
            changed = true;
        }
    } else if (!childrenBuilt_) {
        childrenBuilt_ = true;
    }
    // Force covers this level only; the children decide from the change list and their own state.
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (ChildNodeAt(i)->RefreshDatabaseChildren(changes, false))
            changed = true;
    UpdateExpandBox();
    return changed;
}

// Compares the present children with the rows of the view, both in the view's order. With children
// 1, 2, 4 and rows 1, 3, 4, the nodes 1 and 4 are kept, 2 is removed and 3 is made. Kept nodes
// stay the same objects, along with their expansion and selection.
bool XiCvTreeAbstractNodeImp::MergeRows(XiCvTreeDatabaseNodeImp& definition) {
    const XiDbView view = definition.GetChildView();
    childrenBuilt_ = true;
    std::vector<XiHandle<XiCvTreeAbstractNodeImp>> stale, added;
    for (int32_t i = 0; i < GetChildCount(); ++i)
        stale.emplace_back(ChildNodeAt(i));
    LoadCurrentRows(true);
    view->Invalidate();
    XiDbRowGroup record = definition.GetRowGroup();
    bool more = view->First(record);
    // Already a change if there are rows but no children, or children but no rows; the walk below
    // finds the other cases.
    bool changed = more != !stale.empty();
    size_t cursor = 0;
    // The clone is given no record and finds its row through the definition, so this must run
    // before the view moves on to the next row. New nodes wait in a list of their own, leaving the
    // children untouched during the walk.
    auto make = [&]() {
        XiHandle<XiCvTreeAbstractNodeImp> node = definition.Clone();
        node->PrepareRows(true);
        node->BuildElements();
        if (definition.IsRecursiveRow())
            definition.RegisterOwner(node.Get());
        added.push_back(node);
        changed = true;
    };
    while (more && cursor < stale.size()) {
        XiCvTreeAbstractNodeImp* child = stale[cursor].Get();
        // A child that is not a database node has no record to compare; it counts as lower than
        // any row and is removed.
        const int32_t order = child->IsKindOf(XiCvTreeDatabaseNodeImp::StaticTypeId())
                                  ? static_cast<XiCvTreeDatabaseNodeImp*>(child)->CompareRowWith(record)
                                  : -1;
        if (order < 0) {
            ++cursor; // its record is gone
            changed = true;
        } else if (order == 0) {
            // The node is kept by taking it off the stale list. The cursor stays where it is,
            // since erasing moves the next child into its place.
            stale.erase(stale.begin() + static_cast<std::ptrdiff_t>(cursor));
            more = view->Next(record, record);
        } else {
            make();
            more = view->Next(record, record);
        }
    }
    // The children are used up, so every remaining row is new.
    while (more) {
        make();
        more = view->Next(record, record);
    }
    // What is left are children whose rows are gone, including those behind the last row, which
    // the walk never reached.
    for (const XiHandle<XiCvTreeAbstractNodeImp>& node : stale) {
        (void)RemoveChild(XiHierNodeHandle(node.Get()));
        changed = true;
    }
    // Insertion waits until the stale nodes are out, so that new rows are sorted only among nodes
    // that stay.
    for (const XiHandle<XiCvTreeAbstractNodeImp>& node : added)
        InsertChildSorted(node);
    // Worked out again from the children that are not hidden, in line with what ShowsExpandBox
    // answers for built children.
    hasRows_ = false;
    for (int32_t i = 0; i < GetChildCount() && !hasRows_; ++i)
        hasRows_ = !ChildAt(i)->IsHidden();
    return changed;
}

// --- Paths ----------------------------------------------------------------------------

XiString XiCvTreeAbstractNodeImp::TextOf(ActionExpression& expression, const XiExprContext& context) {
    if (expression.IsEmpty())
        return XiString();
    XiValue value;
    expression.Evaluate(value, context, false);
    // A value left unset by the evaluation becomes an empty string, so callers need no test of
    // their own.
    return value.IsSet() ? value.AsString() : XiString();
}

// The key expression is tried first, then the text expression, then the text shown by the text
// element. Paths, and with them saved state, rest on this result: siblings with equal keys cannot
// be told apart by path.
XiString XiCvTreeAbstractNodeImp::Key() {
    if (!Expressions().key.IsEmpty() && Expressions().key.IsEvaluable())
        return TextOf(Expressions().key, GetContext(true));
    if (!Expressions().text.IsEmpty())
        return TextOf(Expressions().text, GetContext(true));
    if (XiHandle<XiNodeElementImp> text = FindTextElement(); text.IsSet())
        return static_cast<XiNodeTextElementImp&>(*text).GetText();
    return XiString();
}

void XiCvTreeAbstractNodeImp::GetPath(XiString& out, bool withAncestors) {
    if (IsRoot()) {
        out = XiString();
        return;
    }
    const XiString own = EscapeKey(Key());
    // Without its ancestors the path is just the escaped key, the form FindByPath compares with
    // one segment.
    if (!withAncestors || !ParentNode()) {
        out = own;
        return;
    }
    XiString head;
    ParentNode()->GetPath(head, true);
    // The root's path is empty, so every full path starts with "/": B below A below the root is
    // /A/B. The root drops that first "/" again in FindByPath.
    out = XiString((std::string(head.c_str()) + "/" + own.c_str()).c_str());
}

// Each node uses up one segment and passes the rest to its children. For /A/B the root strips the
// "/", A matches its segment and passes on B, and B finds nothing left and is added to the result.
bool XiCvTreeAbstractNodeImp::FindByPath(const XiString& path, XiHandleArray& out, XiPathFind find,
                                         XiPathDepth depth) {
    XiHandle<XiHierNodeImp> keep(this);
    bool anywhere = depth == XiPathDepth::kAnyDepth;
    XiString segment, rest;
    if (IsRoot()) {
        rest = path.c_str()[0] == '/' ? XiString(path.c_str() + 1) : path;
    } else {
        SplitSegment(path, segment, rest);
        XiString key;
        GetPath(key, false);
        // Key and segment are both still escaped, so they are compared in the same form. The
        // segment is the pattern and may hold wildcards; 0 means no match.
        if (XinWildcardMatch(key.c_str(), segment.c_str(), 1) == 0) {
            if (!anywhere)
                return false;
            rest = path; // the search goes on below as if it started here
        } else {
            // Once a segment has matched, the next must match directly below. At any depth, B/C
            // passes unchanged through A, but below B only C is looked for.
            anywhere = false;
            if (rest.IsEmpty()) {
                out.Append(XiHandle<XiCvTreeAbstractNodeImp>(this));
                return true;
            }
        }
    }
    // Children not yet loaded are fetched by force, so that the search also reaches into closed
    // nodes.
    if (!childrenBuilt_)
        (void)RefreshDatabaseChildren(XiHandleArray(10), true);
    bool found = false;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        if (ChildNodeAt(i)->FindByPath(rest, out, find,
                                       anywhere ? XiPathDepth::kAnyDepth : XiPathDepth::kFromTop)) {
            found = true;
            // For the first match the search stops at once; otherwise all children are asked and
            // their matches gathered.
            if (find == XiPathFind::kFirst)
                return true;
        }
    }
    return found;
}

void XiCvTreeAbstractNodeImp::HideByPath(const XiString& path, bool hide, XiPathDepth depth) {
    XiHandleArray nodes(10);
    (void)FindByPath(path, nodes, XiPathFind::kAll, depth);
    // The matches are gathered before any is hidden, so the search is not disturbed by the
    // changes.
    for (int32_t i = 0; i < nodes.GetCount(); ++i)
        nodes.AtAs<XiCvTreeAbstractNodeImp>(i)->SetHidden(hide);
}

void XiCvTreeAbstractNodeImp::ChangeStateByPath(const XiString& path, int32_t levels, bool expand,
                                                XiPathDepth depth) {
    // A hidden or disabled node is left alone together with all that lies below it.
    if (IsHidden() || !IsEnabled())
        return;
    XiHandle<XiHierNodeImp> keep(this);
    if (!path.IsEmpty()) {
        XiHandleArray nodes(10);
        (void)FindByPath(path, nodes, XiPathFind::kAll, depth);
        // The tree is laid out once, after the last node found: the
        // layout of each node between would be laid over by the next.
        for (int32_t i = 0; i < nodes.GetCount(); ++i)
            nodes.AtAs<XiCvTreeAbstractNodeImp>(i)->ChangeStateByPath(XiString(), levels, expand, depth);
        if (tree_ && nodes.GetCount() > 0)
            tree_->Relayout();
        return;
    }
    if (!IsRoot()) {
        // When expanding, levels counts how far below the start to open: 0 opens the node alone, 1
        // its children too. When collapsing, it counts the levels to leave open: with 1 the node
        // stays as it is, and everything below it closes. The root is neither changed nor counted.
        if ((expand && levels >= 0) || (!expand && levels <= 0))
            SetExpanded(expand);
        --levels;
    }
    // The last level wanted has just been opened, so the walk stops. A collapse goes on with
    // negative numbers to the bottom.
    if (levels == -1 && expand)
        return;
    // SetExpanded has run by now, so rows built by opening the node are part of this walk.
    for (int32_t i = 0; i < GetChildCount(); ++i)
        ChildNodeAt(i)->ChangeStateByPath(XiString(), levels, expand, depth);
}

XiHandle<XiCvTreeAbstractNodeImp> XiCvTreeAbstractNodeImp::FindFirstSelected() {
    // The node itself is tested before its children, so of several selected nodes the topmost in
    // tree order is returned.
    if (IsSelected())
        return XiHandle<XiCvTreeAbstractNodeImp>(this);
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (XiHandle<XiCvTreeAbstractNodeImp> found = ChildNodeAt(i)->FindFirstSelected(); found.IsSet())
            return found;
    return {};
}

bool XiCvTreeAbstractNodeImp::GetSelectedPath(XiString& out) {
    if (IsSelected()) {
        GetPath(out, true);
        return true;
    }
    // If nothing is selected in the subtree, out is left unchanged and false is returned.
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (ChildNodeAt(i)->GetSelectedPath(out))
            return true;
    return false;
}

// --- State ---------------------------------------------------------------------------

void XiCvTreeAbstractNodeImp::SaveState(XiResNodeBuilder& builder) {
    // The root has no state of its own to write and passes the builder straight to its children.
    // Any other node writes only itself here; SaveKindState takes care of what lies below.
    if (IsRoot()) {
        for (int32_t i = 0; i < GetChildCount(); ++i)
            ChildNodeAt(i)->SaveState(builder);
        return;
    }
    XiString path;
    GetPath(path, true);
    AddString(builder, kXiKwTreeNodeStatePath, path);
    AddBoolean(builder, kXiKwTreeNodeExpanded, IsExpanded());
    AddBoolean(builder, kXiKwTreeNodeEnabled, IsEnabled());
    AddBoolean(builder, kXiKwTreeNodeHidden, IsHidden());
}

void XiCvTreeAbstractNodeImp::RestoreKindState(XiResourceImp& reader, XiResKeywordId keyword,
                                               XiResKeywordId kind) {
    // A keyword of another kind is ignored without reading anything from the reader.
    if (keyword != kind)
        return;
    while (reader.Next())
        if (!ReadStateProperty(reader))
            reader.ReportUnknownProperty();
}

void XiCvTreeAbstractNodeImp::SaveKindState(XiResNodeBuilder& builder, XiResKeywordId kind) {
    // The call by class name writes the common properties without entering an override of
    // SaveState. The children follow after the composite is closed, so the state is a flat list in
    // which the full path tells each node's place.
    if (builder.AddProperty(kind, kXiKindComposite)) {
        XiCvTreeAbstractNodeImp::SaveState(builder);
        (void)builder.EndComposite(kind);
    }
    for (int32_t i = 0; i < GetChildCount(); ++i)
        ChildNodeAt(i)->SaveState(builder);
}

bool XiCvTreeAbstractNodeImp::ReadStateProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwTreeNodeEnabled:
        // Goes through the setters with all their effects, so the order of the properties matters:
        // expanded followed by disabled leaves the node closed but remembers that it was open.
        SetEnabled(reader.GetBoolean());
        return true;
    case kXiKwTreeNodeExpanded:
        SetExpanded(reader.GetBoolean());
        return true;
    case kXiKwTreeNodeHidden:
        SetHidden(reader.GetBoolean());
        return true;
    default:
        return false;
    }
}

void XiCvTreeAbstractNodeImp::WriteTestState(XiResNodeBuilder& builder) {
    if (!IsRoot()) {
        // These two carry no value: their presence means true, and nothing is written for false.
        if (IsExpanded())
            (void)builder.AddProperty(kXiKwTreeNodeExpanded, kXiKindNone);
        if (IsSelected())
            (void)builder.AddProperty(kXiKwTreeSnapshotSelected, kXiKindNone);
        // If there is no key expression, the text is written as the key as well, so a node with a
        // text has a key in either case.
        const bool keyed = !Expressions().key.IsEmpty();
        if (keyed)
            AddString(builder, kXiKwTreeNodeKey, TextOf(Expressions().key, GetContext(true)));
        XiString text;
        bool hasText = false;
        if (!Expressions().text.IsEmpty()) {
            text = TextOf(Expressions().text, GetContext(true));
            hasText = true;
        } else if (XiHandle<XiNodeElementImp> element = FindTextElement(); element.IsSet()) {
            text = static_cast<XiNodeTextElementImp&>(*element).GetText();
            hasText = true;
        }
        if (hasText) {
            AddString(builder, kXiKwTreeSnapshotText, text);
            if (!keyed)
                AddString(builder, kXiKwTreeNodeKey, text);
        }
    }
    // The children are written into the same builder level after their parent, without nesting;
    // the root contributes nothing but its children.
    for (int32_t i = 0; i < GetChildCount(); ++i)
        ChildNodeAt(i)->WriteTestState(builder);
}
