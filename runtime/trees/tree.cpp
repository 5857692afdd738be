// The first-generation runtime tree: definition, binding, refresh, changed
// objects with their deferral, saved state, the test snapshot, its hook and
// the operations of the tree statements.
#include "runtime/trees/tree.h"

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/controls/bound_control.h"
#include "runtime/controls/change_notice.h"
#include "runtime/windows/drag_rows.h"
#include "runtime/windows/interface.h"
#include "xi/classes/event_records.h"
#include "xi/classes/res_registry.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

namespace {

// An empty expression answers false, and the first test keeps IsConstant from being asked of it.
bool IsConstantExpression(const ActionExpression& expression) {
    return expression.Defined.IsSet() && expression.Defined->IsConstant();
}

// Supplies the colour for an expression that yields nothing. The argument is the colour's number,
// counted from 1, and not its index in colorWords_: the constructors store DefaultColor(4) at
// index 3. Numbers 1 and 2 take the last branch.
XiColor DefaultColor(int32_t which) {
    switch (which) {
    case 3:
        return 0x808080u;
    case 4:
        return XinColorSystemGet(1);
    default:
        return 0x80000000u;
    }
}

} // namespace

// --- Construction --------------------------------------------------------------------

XiCvTreeImp::XiCvTreeImp() {
    // The root node is given this tree while it is still being built. The extra count keeps a
    // short-lived handle made meanwhile from ending the tree.
    IncRef();
    colorWords_[3] = DefaultColor(4);
    SetRoot(XiHierNodeHandle(new XiCvTreeAbstractNodeImp(this, true)));
    // The view may be split into two panes unless the definition says not
    // (3727). The hierarchy control's own multiple selection stays off: the
    // tree decides who joins the selection itself (CanSelectNode), and a
    // plain click must select the node it makes current.
    SetSplitEnabled(true);
    DecRef();
}

// interface_ is set just for the time of reading, when ReadProperty passes it to the nodes it
// makes. It is cleared at the end, and from then on GetRuntimeInterface finds the window through
// the control itself.
XiCvTreeImp::XiCvTreeImp(XiResourceImp& reader, XiCvInterfaceImp* interface) : interface_(interface) {
    IncRef();
    colorWords_[3] = DefaultColor(4);
    // The error does not stop the construction: the definition is read to its end, so other
    // mistakes in it are reported as well.
    if (interface && interface->Options().UsesNativeWindow()) {
        XiString message;
        LookupString(message, kXiMsgTreeInNativeWindow);
        reader.ReportError(message);
    }
    SetRoot(XiHierNodeHandle(new XiCvTreeAbstractNodeImp(reader, this, true)));
    // The default has to stand before the definition is read, or it would override a split that
    // the definition switches off. The root must exist by then too, since ReadProperty adds nodes
    // to it.
    SetSplitEnabled(true);
    ReadDefinition(reader);
    RootNode().CompleteDefinition();
    interface_ = nullptr;
    DecRef();
}

XiCvTreeImp::~XiCvTreeImp() {
    // The rows are released here, while the tree and its nodes still exist. The kind is checked
    // first because the root is held through a handle of the base node type.
    if (GetRoot().IsSet() && GetRoot()->IsKindOf(XiCvTreeAbstractNodeImp::StaticTypeId()))
        RootNode().ReleaseRows();
}

XiHandle<XiImp>& XiCvTreeImp::Create(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& argument,
                                     const XiHandle<XiResInterfaceImp>& interface) {
    out = XiHandle<XiImp>(new XiCvTreeImp(node, XiCvCreatorInterface(argument, interface)));
    return out;
}

void XiCvTreeImp::ReadDefinition(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder())
        if (!ReadProperty(reader, interface_))
            reader.ReportUnknownProperty();
}

// True means that the keyword was consumed. Keywords unknown here go to the base class, and if it
// answers false as well, ReadDefinition reports the property. The context stays empty when there
// is no interface or the interface has none.
bool XiCvTreeImp::ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface) {
    const XiHandle<XiResVariableContextImp> context(
        interface && interface->GetContext().IsSet() ? interface->GetContext().Get() : nullptr);
    switch (reader.GetKeywordId()) {
    case kXiKwTreeNodeTip:
        textExpression_.Read(reader);
        // A constant text is shown once and needs no later evaluation.
        if (!textExpression_.IsEmpty() && IsConstantExpression(textExpression_) && context.IsSet()) {
            XiValue value;
            textExpression_.Evaluate(value, XiExprContext(context.Get()), false);
            if (value.IsSet())
                text_ = value.AsString();
            // BindNames and Refresh pass over an empty expression, so text_ keeps the value found
            // here.
            textExpression_.Set(XiExpr());
        }
        return true;
    case kXiKwTreeColor1:
        colors_[0].Read(reader);
        return true;
    case kXiKwTreeColor2:
        colors_[1].Read(reader);
        return true;
    case kXiKwTreeColor3:
        colors_[2].Read(reader);
        return true;
    case kXiKwTreeColor4:
        colors_[3].Read(reader);
        return true;
    case kXiKwTreeNodeAction: {
        XiHandle<XiCvTreeAbstractNodeImp> node(new XiCvTreeActionNodeImp(reader, interface, this, false));
        (void)RootNode().AddChild(node);
        if (topLevel_ == TopLevel::kDatabase) {
            XiString message;
            LookupString(message, kXiMsgTreeNodeKindsMixed);
            reader.ReportError(message);
        } else {
            topLevel_ = TopLevel::kActions;
        }
        return true;
    }
    case kXiKwTreeNodeDatabase:
        topLevel_ = TopLevel::kDatabase;
        RootNode().AddDatabaseNode(
            XiHandle<XiCvTreeDatabaseNodeImp>(new XiCvTreeDatabaseNodeImp(reader, interface, this, false)));
        return true;
    case kXiKwTreeNodeMultiple:
        multipleSelection_ = reader.GetBoolean();
        return true;
    case kXiKwTreeNodePopupMenu:
        popupMenu_ = reader.GetName();
        return true;
    case kXiKwTreeClippedTip:
        clippedTip_ = reader.GetBoolean();
        return true;
    case kXiKwTreeNodeDropInfo:
        dropInfo_ = XiMake<XiCvDropInfoImp>(reader, context);
        return true;
    case kXiKwTreeSplitAllowed:
        SetSplitEnabled(reader.GetBoolean());
        return true;
    default:
        return XiResHierControlImp::ReadProperty(reader);
    }
}

void XiCvTreeImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    XiCvMakeKindHook<XiCvTreeHookImp>(this, out, hookType);
}

// Tab, back tab and a tree without a focus node are answered with true before a node or the base
// class sees the key. Otherwise the focus node may swallow the key in FilterKey; what it lets
// through goes to the base class, and a typed character then also looks for a child of an expanded
// node.
bool XiCvTreeImp::OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) {
    constexpr int32_t kTab = 9, kBackTab = 315, kPageUp = 305, kPageDown = 306;
    XiHandle<XiCvTreeAbstractNodeImp> focus(GetFocusNode());
    if (record.key == kTab || record.key == kBackTab || focus.IsEmpty())
        return true;
    // What a key starts may drop the last outside handle to the tree; this one holds the tree
    // until the call returns. The other handlers use keep in the same way.
    XiHandle<XiControlImp> keep(this);
    if (!focus->FilterKey(record))
        return false;
    const bool paging = record.key == kPageUp || record.key == kPageDown;
    // While focusFollow_ is off, SetCurrentNode keeps a focus node that can be seen and
    // ExtendSelectionTo does nothing, so paging leaves focus and selection range alone.
    if (paging)
        focusFollow_ = false;
    const bool answer = XiResHierControlImp::OnChar(control, record);
    // On again before the child search below, so that SetCurrentNode does not hold back a focus
    // change made there.
    focusFollow_ = true;
    // Codes 33 to 255 count as typed: the letter a (97) does, the space (32) and the page keys
    // (305, 306) do not.
    const bool typed = record.key > 32 && record.key < 256;
    if (typed && focus->IsExpanded())
        return focus->SelectChildByKey(record.key);
    return answer;
}

namespace {

// Runs the handler; the outermost one applies the changes that came meanwhile.
template <class Handler> bool Deferring(XiCvTreeImp& tree, Handler&& handler) {
    XiHandle<XiControlImp> keep(&tree);
    // False means that an outer handler has the bracket open. This call must then leave it open,
    // or the queued changes would be applied in the middle of that handler.
    const bool owner = tree.BeginDeferChanges();
    const bool answer = handler();
    if (owner)
        tree.EndDeferChanges();
    return answer;
}

} // namespace

XiHandle<XiCvTreeAbstractNodeImp> XiCvTreeImp::NodeAt(const XiPoint& point) const {
    if (GetRoot().IsEmpty())
        return {};
    const XiHierNodeHandle node = HitTest(point.vertical); // it takes window rows
    // The root is no target for the mouse, so an empty answer means that no node was hit. The cast
    // below relies on the nodes under the root being XiCvTreeAbstractNodeImp.
    if (node.IsEmpty() || node->IsRoot())
        return {};
    return XiHandle<XiCvTreeAbstractNodeImp>(static_cast<XiCvTreeAbstractNodeImp*>(node.Get()));
}

bool XiCvTreeImp::OnMouseDown(XiMouseEvent& record) {
    XiHandle<XiControlImp> keep(this);
    // A press that arrives while another handler runs is dropped and answered with true. A release
    // is treated differently: OnMouseUp stores it for later.
    if (!BeginDeferChanges())
        return true;
    const bool answer = PressDown(record);
    EndDeferChanges();
    // A release that came while the press ran is not lost.
    if (releasePending_ && pendingRelease_) {
        // Copied out because OnMouseUp resets pendingRelease_ before it returns. The bracket must
        // be closed by now, or OnMouseUp would just store the release once more.
        XiMouseEvent release = *pendingRelease_;
        (void)OnMouseUp(release);
    }
    return answer;
}

// Records where the press fell before the base class acts on it, since Release and Move decide by
// these fields. A press on a disabled node, or beside the nodes, leaves both flags false.
bool XiCvTreeImp::PressDown(XiMouseEvent& record) {
    pressOnNode_ = pressOnText_ = false;
    const XiHandle<XiCvTreeAbstractNodeImp> node = NodeAt(record.point);
    if (node.IsSet() && node->IsEnabled()) {
        const XiHandle<XiNodeElementImp> element = node->FindElementAt(ContentPointFromWindow(record.point));
        if (element.IsSet()) {
            // The expand box and the text button operate the node itself. A press on one of them
            // starts no drag, and with button 0 it does not pull the focus away from a node that
            // can be seen.
            pressOnNode_ =
                element.Get() == node->GetExpandBox() || element.Get() == node->FindTextButtonElement().Get();
            pressOnText_ = element.Get() == node->FindTextElement().Get();
        }
    }
    // This outlasts the call: the setting holds through the moves that follow, until OnMouseUp has
    // handled the release and turns it on again.
    focusFollow_ = !(pressOnNode_ && record.button == 0);
    pressNode_ = node;
    pressPoint_ = record.point;
    buttonHeld_ = record.button == 0;
    return XiResHierControlImp::OnMouseDown(record);
}

bool XiCvTreeImp::OnMouseUp(XiMouseEvent& record) {
    XiHandle<XiControlImp> keep(this);
    if (!BeginDeferChanges()) {
        // Replayed by the handler that runs now, when it ends.
        releasePending_ = true;
        pendingRelease_.emplace(record);
        return false;
    }
    const bool answer = Release(record);
    // Restored after Release, which still reads both flags. The stored release is cleared while
    // the bracket is open, so that one stored during the replay in EndDeferChanges is not wiped
    // out.
    releaseActs_ = true;
    focusFollow_ = true;
    releasePending_ = false;
    pendingRelease_.reset();
    EndDeferChanges();
    return answer;
}

bool XiCvTreeImp::Release(XiMouseEvent& record) {
    buttonHeld_ = false;
    if (pressOnNode_)
        focusFollow_ = false;
    const bool answer = XiResHierControlImp::OnMouseUp(record);
    // The menu comes after the base class has handled the release, so it meets the focus and
    // selection that result. While BeginDrag runs a drag, releaseActs_ is false and no menu opens.
    if (record.button == 1 && releaseActs_)
        ShowReleasePopup(record.point);
    return answer;
}

// Looks for a menu in a fixed order: the focus node's own, then the one named in the tree's
// definition, then the window's. The first one found is shown. The node under the pointer makes
// its rows current first and the focus node after it, so where the two differ the focus node has
// the last word.
void XiCvTreeImp::ShowReleasePopup(const XiPoint& point) {
    if (XiHandle<XiCvTreeAbstractNodeImp> node = NodeAt(point); node.IsSet())
        node->MakeRowsCurrent(true);
    XiHandle<XiCvTreeAbstractNodeImp> focus(GetFocusNode());
    if (focus.IsSet()) {
        focus->MakeRowsCurrent(true);
        // Requests still waiting run before the node is asked for its menu, so the menu is shown
        // on the state they leave.
        if (XiCvApplication* application = XiCvApplication::Get())
            application->ProcessPendingRequests();
        if (focus->ShowPopupMenuAt(point))
            return;
    }
    XiCvInterfaceImp* interface = GetRuntimeInterface();
    if (!interface)
        return;
    const XiString name = !popupMenu_.IsEmpty() ? popupMenu_ : interface->GetPopupMenuName();
    if (!name.IsEmpty())
        interface->ShowPopupMenu(name, point, GetId());
}

void XiCvTreeImp::SetRect(const XiRect& rect, bool redraw) {
    XiResHierControlImp::SetRect(rect, redraw);
    UpdateClippedTips();
}

void XiCvTreeImp::OnSize(XiSizeEvent& record) {
    XiResHierControlImp::OnSize(record);
    UpdateClippedTips();
}

// Whether a text is clipped depends on the room it has, so SetRect and OnSize call this after the
// base class has taken the new size. Without the clipped tip property it does nothing.
void XiCvTreeImp::UpdateClippedTips() {
    if (!clippedTip_ || GetRoot().IsEmpty())
        return;
    RootNode().UpdateClippedTip(true);
    RecalcLayout();
}

bool XiCvTreeImp::OnContextMenu() {
    XiHandle<XiControlImp> keep(this);
    XiHandle<XiCvTreeAbstractNodeImp> focus(GetFocusNode());
    if (focus.IsSet() && focus->ShowPopupMenu())
        return false; // the node's own menu: the tree shows none
    XiCvInterfaceImp* interface = GetRuntimeInterface();
    // Here the window's own menu is not tried, unlike in ShowReleasePopup: a tree without a menu
    // name answers false.
    if (popupMenu_.IsEmpty() || !interface)
        return false;
    XiRect rect;
    GetRect(rect);
    // No pointer position comes with this call, so the menu opens 5 units inside the top left
    // corner: a rectangle with top 40 and left 10 gives the point 45, 15.
    interface->ShowPopupMenu(popupMenu_, XiPoint{rect.top + 5, rect.left + 5}, GetId());
    return true;
}

bool XiCvTreeImp::OnMouseDoubleClick(XiMouseEvent& record) {
    // A double click runs even when another handler has the bracket open, whereas a press or a
    // move is turned away then.
    return Deferring(*this, [&] {
        const XiHandle<XiCvTreeAbstractNodeImp> node = NodeAt(record.point);
        if (node.IsEmpty() || !node->IsEnabled())
            return false;
        const XiHandle<XiNodeElementImp> element = node->FindElementAt(ContentPointFromWindow(record.point));
        if (element.IsSet() && element.Get() == node->GetExpandBox()) {
            // The box toggles its node and the base never sees the click.
            node->GetExpandBox()->Activate(XiHierControlHandle(this), XiHierNodeHandle(node.Get()));
            return true;
        }
        // Off for the base class's work, so that a focus node that can be seen keeps the focus
        // through the double click.
        focusFollow_ = false;
        const bool answer = XiResHierControlImp::OnMouseDoubleClick(record);
        focusFollow_ = true;
        return answer;
    });
}

bool XiCvTreeImp::OnMouseMove(XiMouseEvent& record) {
    XiHandle<XiControlImp> keep(this);
    if (!BeginDeferChanges())
        return true;
    const bool answer = Move(record);
    EndDeferChanges();
    if (releasePending_ && pendingRelease_) {
        XiMouseEvent release = *pendingRelease_;
        (void)OnMouseUp(release);
    }
    return answer;
}

// Updates the hint of the node under the pointer and decides whether the move becomes a drag. That
// takes button 0 held since a press on an enabled node, outside its expand box and text button,
// and enough distance from the press point. Other moves go to the base class.
bool XiCvTreeImp::Move(XiMouseEvent& record) {
    const XiHandle<XiCvTreeAbstractNodeImp> node = NodeAt(record.point);
    if (node.IsSet()) {
        node->EvaluateHint(record);
        // The move ends here over a disabled node, so no drag begins while the pointer is on one.
        if (!node->IsEnabled())
            return true;
    }
    const int32_t dv = record.point.vertical - pressPoint_.vertical;
    const int32_t dh = record.point.horizontal - pressPoint_.horizontal;
    // Squares are compared, so no root is needed: 3 down and 4 across give 25. The sum must exceed
    // the limit; meeting it is not enough.
    const bool far = dv * dv + dh * dh > kDragStartDistance2;
    const XiHandle<XiCvTreeAbstractNodeImp> press = pressNode_;
    if (pressOnNode_ || !buttonHeld_ || !far || press.IsEmpty() || !press->IsEnabled())
        return XiResHierControlImp::OnMouseMove(record);
    buttonHeld_ = false; // one drag per press
    // The pressed node is dragged even where the press left it unselected
    // (the base selects some presses only on their release).
    if (GetFocusNode() != press.Get())
        SetFocusNode(press, false);
    if (!press->IsSelected())
        press->SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kRepaint);
    // Has to come before the drag: it stores the selection, the pressed node included, in
    // selectionSnapshot_. BeginDrag clears the selection and DragLeave puts it back from there.
    SelectionChanged();
    // The drag runs with the bracket closed, so changes that arrive meanwhile are applied at once
    // and mouse events are not turned away.
    EndDeferChanges();
    (void)BeginDrag();
    SelectionChanged();
    (void)BeginDeferChanges(); // the caller ends the bracket it opened
    return true;
}

XiCvInterfaceImp* XiCvTreeImp::GetRuntimeInterface() const {
    if (interface_)
        return interface_;
    return XiCvInterfaceOf(*this);
}

// --- Binding and refreshing ---------------------------------------------------------

void XiCvTreeImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    // Names are bound once. Refresh calls this itself if nobody has done so before.
    if (bound_)
        return;
    XiHandle<XiControlImp> keep(this);
    RootNode().BindNames(context);
    if (dropInfo_.IsSet())
        dropInfo_->Bind(context);
    ActionExpression* expressions[] = {&textExpression_, &colors_[0], &colors_[1], &colors_[2], &colors_[3]};
    // An expression that cannot be bound is emptied. Refresh then skips it, and a colour keeps the
    // value it has.
    for (ActionExpression* expression : expressions)
        if (!expression->IsEmpty() &&
            !expression->Bind(XiResScope(context.Get()), XiHandle<XiExprParserImp>()))
            expression->Set(XiExpr());
    bound_ = true;
}

XiColor XiCvTreeImp::GetColorWord(int32_t which) const {
    // Callers count the colours from 1 to 4, the array from 0 to 3: number 4 is read at index 3.
    assert(which >= 1 && which <= 4);
    return colorWords_[which - 1];
}

void XiCvTreeImp::SetColorWord(int32_t which, XiColor color) {
    colorWords_[which - 1] = color;
    // Number 4 is also the control's background, so the base class has to be told as well.
    if (which == 4)
        SetBackColor(color);
}

void XiCvTreeImp::ApplyColor(int32_t which, ActionExpression& expression, const XiExprContext& context) {
    XiValue value;
    expression.Evaluate(value, context, false);
    // A missing or null value brings back the default of that number, so an expression that stops
    // giving a colour does not leave the old one standing.
    SetColorWord(which, value.IsSet() && !value->IsNull() ? static_cast<XiColor>(value.AsLong())
                                                          : DefaultColor(which));
}

// Does its work once: names are bound, then the data is opened, the rows are prepared and the
// elements built from them. The order matters, as each step uses what the one before it made.
// Later changes come in through DataChanged.
void XiCvTreeImp::Refresh() {
    XiHandle<XiControlImp> keep(this);
    XiCvInterfaceImp* interface = GetRuntimeInterface();
    const XiHandle<XiResVariableContextImp> context(
        interface && interface->GetContext().IsSet() ? interface->GetContext().Get() : nullptr);
    if (!bound_)
        BindNames(context);
    if (refreshed_)
        return;
    XiCvTreeAbstractNodeImp& root = RootNode();
    root.OpenData();
    root.PrepareRows(false);
    root.BuildElements();
    // Set before the expressions run. If one of them leads back here, the call ends at the test
    // above, and from now on DataChanged no longer ignores changes.
    refreshed_ = true;
    const XiExprContext values(context.Get());
    if (!textExpression_.IsEmpty()) {
        XiValue value;
        textExpression_.Evaluate(value, values, false);
        if (value.IsSet())
            text_ = value.AsString();
        if (IsConstantExpression(textExpression_))
            textExpression_.Set(XiExpr());
    }
    for (int32_t i = 0; i < 4; ++i) {
        if (colors_[i].IsEmpty())
            continue;
        ApplyColor(i + 1, colors_[i], values);
        // A constant cannot change, so it is dropped after its one evaluation, and a later refresh
        // of the colours has nothing to do for it.
        if (IsConstantExpression(colors_[i]))
            colors_[i].Set(XiExpr());
    }
}

bool XiCvTreeImp::RefersTo(const XiHandleArray& changes, const ActionExpression& expression) const {
    XiCvInterfaceImp* interface = GetRuntimeInterface();
    return interface && XiCvRefersToChangedContext(changes, expression, interface->GetContext().Get());
}

void XiCvTreeImp::DataChanged(const XiHandleArray& changes) {
    // Before the first refresh there is nothing to update; Refresh will read the data as it is
    // then.
    if (!refreshed_)
        return;
    if (deferring_) {
        // The array belongs to the caller and may be gone when EndDeferChanges replays the change,
        // so its entries are copied.
        auto copy = std::make_unique<XiHandleArray>(10);
        for (int32_t i = 0; i < changes.GetCount(); ++i)
            copy->Append(changes.At(i));
        queued_.push_back(std::move(copy));
        return;
    }
    XiHandle<XiControlImp> keep(this);
    XiCvTreeAbstractNodeImp& root = RootNode();
    // The database children are brought up to date before the nodes are told of the change. Both
    // calls are made whatever the first one answers; changed just gathers whether a new layout is
    // needed.
    bool changed = root.RefreshDatabaseChildren(changes, false);
    if (root.DataChanged(changes))
        changed = true;
    XiCvInterfaceImp* interface = GetRuntimeInterface();
    const XiExprContext values(interface ? interface->GetContext().Get() : nullptr);
    for (int32_t i = 0; i < 4; ++i)
        if (RefersTo(changes, colors_[i])) {
            ApplyColor(i + 1, colors_[i], values);
            changed = true;
        }
    if (changed)
        Relayout();
    // A new text does not set changed, so it is evaluated after the layout and causes none.
    if (RefersTo(changes, textExpression_)) {
        XiValue value;
        textExpression_.Evaluate(value, values, false);
        if (value.IsSet())
            text_ = value.AsString();
    }
}

// True makes the caller the owner of the bracket, who must close it with EndDeferChanges. False
// means that it is open already and the caller must leave it alone; there is no count of nested
// calls.
bool XiCvTreeImp::BeginDeferChanges() {
    if (deferring_)
        return false;
    deferring_ = true;
    return true;
}

void XiCvTreeImp::EndDeferChanges() {
    // Cleared first, because DataChanged would otherwise put the replayed changes back into the
    // queue and the loop below would not end.
    deferring_ = false;
    // A replayed change may queue more (an action it starts opens a
    // handler): take the queue out first and replay what arrives after it.
    while (!queued_.empty()) {
        std::vector<std::unique_ptr<XiHandleArray>> replay;
        // After the swap queued_ is empty and may grow while the loop runs over replay. Looping
        // over queued_ itself would break as soon as a change was appended.
        replay.swap(queued_);
        for (const std::unique_ptr<XiHandleArray>& changes : replay)
            DataChanged(*changes);
    }
}

// --- State ------------------------------------------------------------------------------

void XiCvTreeImp::SaveState(XiResNodeBuilder& builder) {
    // The nodes and scroll positions to be saved exist only after a refresh.
    if (!refreshed_)
        Refresh();
    if (!builder.AddProperty(kXiKwTreeState, kXiKindComposite))
        return;
    auto add = [&](XiResKeywordId id, int32_t value) {
        if (builder.AddProperty(id, kXiKindInteger))
            (void)builder.SetValue(XiValue(value));
    };
    add(kXiKwTreeStateId, GetId());
    // A scroll position is read from the pane selected at the time, so the current pane is
    // remembered here and selected again below. The lower pane's position is written only when the
    // split position is not 0.
    const int32_t pane = Panes().GetCurrentPane();
    add(kXiKwTreeStateView, Panes().GetSplitPosition());
    Panes().SelectPane(kUpperPane);
    add(kXiKwTreeStateFirst, GetPaneScroll());
    if (Panes().GetSplitPosition() != 0) {
        Panes().SelectPane(kLowerPane);
        add(kXiKwTreeStateSecond, GetPaneScroll());
    }
    Panes().SelectPane(pane);
    RootNode().SaveState(builder);
    (void)builder.EndComposite(kXiKwTreeState);
}

// Takes the entries in the order in which they come. SaveState writes the split position before
// the scroll positions, so the split is in place when the lower pane is scrolled, and the nodes
// come last.
void XiCvTreeImp::RestoreState(XiResourceImp& reader) {
    XiHandle<XiControlImp> keep(this);
    ClearSelection();
    const int32_t pane = Panes().GetCurrentPane();
    while (reader.Next()) {
        const XiResKeywordId id = reader.GetKeywordId();
        switch (id) {
        case kXiKwTreeStateId:
            break;
        case kXiKwTreeStateView:
            SetSplitPosition(reader.GetInteger());
            break;
        case kXiKwTreeStateFirst:
            Panes().SelectPane(kUpperPane);
            SetPaneScroll(reader.GetInteger());
            break;
        case kXiKwTreeStateSecond:
            Panes().SelectPane(kLowerPane);
            SetPaneScroll(reader.GetInteger());
            break;
        case kXiKwTreeNodeAction:
        case kXiKwTreeNodeDatabase: {
            if (!reader.Next())
                break; // an empty entry: its end was passed already
            // An entry begins with the path of its node. The node found reads the rest; if no node
            // has that path now, the rest is skipped as a whole, so that the loop continues with
            // the next entry.
            const XiString path = reader.GetString();
            XiHandleArray found(10);
            if (!path.IsEmpty() &&
                RootNode().FindByPath(path, found, XiPathFind::kFirst, XiPathDepth::kFromTop)) {
                XiHandle<XiCvTreeAbstractNodeImp> node(found.AtAs<XiCvTreeAbstractNodeImp>(0));
                node->RestoreState(reader, id);
            } else {
                reader.SkipRest();
            }
            break;
        }
        default:
            reader.ReportUnknownProperty();
            break;
        }
    }
    // The pane that was current before the restore is selected again ahead of the layout, as the
    // entries above may have left the other one selected.
    Panes().SelectPane(pane);
    UpdateVisibleRange();
    Relayout();
}

void XiCvTreeImp::Relayout() {
    // Without a window the scroll bars cannot be made, and the layout
    // waits for the first paint.
    if (GetTreeWindow().IsEmpty()) {
        Invalidate(true);
        return;
    }
    RecalcLayout();
    Invalidate(false);
}

void XiCvTreeImp::WriteTestState(XiResNodeBuilder& builder) {
    if (!builder.BeginNode(kXiKwTreeSnapshot))
        return;
    if (builder.AddProperty(kXiKwTreeStateId, kXiKindInteger))
        (void)builder.SetValue(XiValue(GetId()));
    RootNode().WriteTestState(builder);
    (void)builder.EndComposite(kXiKwTreeSnapshot);
}

// --- Selection and the tree statements ---------------------------------------------------

void XiCvTreeImp::SetCurrentNode(const XiHierNodeHandle& node, bool clearSelection) {
    XiHandle<XiControlImp> keep(this);
    if (!focusFollow_ && node.IsSet()) {
        // A focus node that can be seen stays while keys and the mouse work.
        bool shown = GetFocusNode() != nullptr;
        // The focus node can be seen if every node above it is expanded; the climb stops at the
        // first collapsed one. A focus node inside a collapsed branch therefore gives way even
        // while focusFollow_ is off.
        for (XiCvTreeAbstractNodeImp* up = shown ? GetFocusNode()->ParentNode() : nullptr; up && shown;
             up = up->ParentNode())
            shown = up->IsExpanded();
        if (shown)
            return;
    }
    XiResHierControlImp::SetCurrentNode(node, clearSelection);
    if (node.IsSet() && !node->IsRoot()) {
        XiHandle<XiCvTreeAbstractNodeImp> focus(static_cast<XiCvTreeAbstractNodeImp*>(node.Get()));
        focus->MakeRowsCurrent(true);
    }
}

void XiCvTreeImp::ActivateElement(const XiHierNodeHandle& node, const XiHandle<XiNodeElementImp>& element) {
    if (node.IsEmpty() || node->IsRoot()) {
        XiResHierControlImp::ActivateElement(node, element);
        return;
    }
    XiHandle<XiControlImp> keep(this);
    XiHandle<XiCvTreeAbstractNodeImp> running(static_cast<XiCvTreeAbstractNodeImp*>(node.Get()));
    // The node is on the stack while its element is activated, so GetRunningNode can name it.
    // Activations can nest, and the last entry is the innermost one; push and pop must stay
    // paired.
    PushRunningNode(running);
    // The rows are loaded before the activation, which may read them.
    running->LoadCurrentRows(true);
    XiResHierControlImp::ActivateElement(node, element);
    PopRunningNode();
}

bool XiCvTreeImp::CanExtendSelection(const XiHierNodeHandle& from, const XiHierNodeHandle& to) {
    if (from.IsEmpty() || to.IsEmpty() || from->IsRoot() || to->IsRoot())
        return false;
    return SameNodeKind(static_cast<XiCvTreeAbstractNodeImp&>(*from),
                        static_cast<XiCvTreeAbstractNodeImp&>(*to));
}

void XiCvTreeImp::ExtendSelectionTo(int32_t position, XiExtendClear others, XiExtendWalk walk) {
    (void)walk; // the range runs over every shown node, not only the siblings
    // While the focus is held in place, the range is not stretched to a new position either.
    if (focusFollow_)
        XiResHierControlImp::ExtendSelectionTo(position, others, XiExtendWalk::kShownRows);
}

bool XiCvTreeImp::SameNodeKind(const XiCvTreeAbstractNodeImp& a, const XiCvTreeAbstractNodeImp& b) {
    // Two nodes are of one kind when they share a template and both allow multiple selection. The
    // first test turns away nodes without a template, since two null pointers would compare as
    // equal.
    return a.GetTemplate() && a.GetTemplate() == b.GetTemplate() && a.IsMultipleSelection() &&
           b.IsMultipleSelection();
}

// More than a question: without multiple selection it deselects the node selected so far and then
// agrees. With multiple selection, comparing with the first selected node is enough, since the
// others were held to the same test when they joined.
bool XiCvTreeImp::CanSelectNode(const XiHierNodeHandle& node) {
    if (restoringSnapshot_ || node.IsEmpty() || !GetRoot().IsSet())
        return true;
    XiHandle<XiCvTreeAbstractNodeImp> first = RootNode().FindFirstSelected();
    if (first.IsEmpty() || first.Get() == node.Get())
        return true;
    if (multipleSelection_)
        return SameNodeKind(static_cast<XiCvTreeAbstractNodeImp&>(*node), *first);
    first->SetSelected(false, XiSelectReach::kNode, XiSelectPaint::kRepaint);
    return true;
}

// Tells nodes that they were selected, once for each time they join. The notified mark separates
// new nodes from those in selectionSnapshot_, the selection of the last call.
void XiCvTreeImp::SelectionChanged() {
    ++selectionChanges_;
    if (!GetRoot().IsSet())
        return;
    XiHandle<XiControlImp> keep(this);
    XiHandleArray selected(10);
    RootNode().CollectSelected(selected);
    for (int32_t i = 0; i < selected.GetCount(); ++i) {
        XiHandle<XiCvTreeAbstractNodeImp> node(selected.AtAs<XiCvTreeAbstractNodeImp>(i));
        // IsSelected is asked again because what an earlier node started in Selected may have
        // deselected this one.
        if (node->IsSelected() && !node->IsNotified())
            node->Selected();
    }
    // Old marks are cleared before new ones are set, so a node in both selections ends up marked.
    // With A and B in the snapshot and B and C selected now, just C was told above; afterwards A
    // is unmarked and will be told again if it returns.
    for (int32_t i = 0; i < selectionSnapshot_.GetCount(); ++i)
        selectionSnapshot_.AtAs<XiCvTreeAbstractNodeImp>(i)->SetNotified(false);
    selectionSnapshot_.RemoveAll();
    for (int32_t i = 0; i < selected.GetCount(); ++i) {
        auto* node = selected.AtAs<XiCvTreeAbstractNodeImp>(i);
        node->SetNotified(node->IsSelected());
        selectionSnapshot_.Append(selected.At(i));
    }
    XiResHierControlImp::RebuildSelection();
}

XiCvTreeAbstractNodeImp* XiCvTreeImp::GetFocusNode() const {
    return static_cast<XiCvTreeAbstractNodeImp*>(GetCurrentNode().Get());
}

void XiCvTreeImp::NodesByPath(XiHandleArray& out, const XiString& path, XiPathDepth depth) {
    // Paths lead to nodes that opening the data may first have to make, so the tree is refreshed
    // before the search. The other path operations do the same.
    if (!refreshed_)
        Refresh();
    (void)RootNode().FindByPath(path, out, XiPathFind::kAll, depth);
}

void XiCvTreeImp::FindNodeByPath(XiHandle<XiCvTreeAbstractNodeImp>& out, const XiString& path,
                                 XiPathDepth depth) {
    out.Reset();
    if (!refreshed_)
        Refresh();
    XiHandleArray found(10);
    if (RootNode().FindByPath(path, found, XiPathFind::kFirst, depth))
        out = XiHandle<XiCvTreeAbstractNodeImp>(found.AtAs<XiCvTreeAbstractNodeImp>(0));
}

void XiCvTreeImp::SelectNodesByPath(const XiString& path, bool select, XiPathDepth depth) {
    XiHandle<XiControlImp> keep(this);
    XiHandleArray nodes(10);
    NodesByPath(nodes, path, depth);
    if (nodes.GetCount() > 0) {
        // A node of another kind than the selection's replaces it.
        XiHandle<XiCvTreeAbstractNodeImp> first = RootNode().FindFirstSelected();
        if (select && first.IsSet() && !SameNodeKind(*nodes.AtAs<XiCvTreeAbstractNodeImp>(0), *first))
            ClearSelection();
        // Each match asks whether it may join, as a click would: without
        // multiple selection a pattern of several nodes leaves one selected.
        for (int32_t i = 0; i < nodes.GetCount(); ++i)
            nodes.AtAs<XiCvTreeAbstractNodeImp>(i)->SetSelected(select, XiSelectReach::kNode,
                                                                XiSelectPaint::kRepaint);
    }
    // One call for the whole batch: the nodes are told after all matches have been changed, not in
    // between.
    SelectionChanged();
}

void XiCvTreeImp::HideNodesByPath(const XiString& path, bool hide, XiPathDepth depth) {
    if (!refreshed_)
        Refresh();
    RootNode().HideByPath(path, hide, depth);
}

void XiCvTreeImp::ExpandNodesByPath(const XiString& path, int32_t levels, bool expand, XiPathDepth depth) {
    if (!refreshed_)
        Refresh();
    RootNode().ChangeStateByPath(path, levels, expand, depth);
    // A path lays the tree out after each node it found; the whole tree's
    // change is laid out here, or the rows would stay where they were.
    if (path.IsEmpty())
        Relayout();
}

void XiCvTreeImp::GetFirstSelectedNode(XiHandle<XiCvTreeAbstractNodeImp>& out) {
    out = RootNode().FindFirstSelected();
}

void XiCvTreeImp::GetSelectedNodePath(XiString& out) {
    out = XiString();
    if (!refreshed_)
        Refresh();
    (void)RootNode().GetSelectedPath(out);
}

void XiCvTreeImp::GetSelectedViewName(XiString& out) {
    out = XiString();
    if (!refreshed_)
        Refresh();
    (void)RootNode().GetSelectedViewName(out);
}

// Starts a walk over the selected nodes. The list is fixed now, so a change of the selection
// during the walk does not disturb it.
bool XiCvTreeImp::CollectSelectedNodes() {
    collected_.RemoveAll();
    RootNode().CollectSelected(collected_);
    return collected_.GetCount() > 0;
}

void XiCvTreeImp::NextCollectedNode(XiHandle<XiCvTreeAbstractNodeImp>& out) {
    out.Reset();
    // The front entry is the node the walk stands on; it is dropped and the next one handed out.
    // With A, B and C collected, the first call gives B, the second C and the third an empty
    // handle, so A itself does not come from here.
    if (collected_.GetCount() > 0)
        collected_.RemoveAt(0);
    if (collected_.GetCount() > 0)
        out = XiHandle<XiCvTreeAbstractNodeImp>(collected_.AtAs<XiCvTreeAbstractNodeImp>(0));
}

void XiCvTreeImp::GetRunningNode(XiHandle<XiCvTreeAbstractNodeImp>& out) const {
    out.Reset();
    if (running_.GetCount() > 0)
        out = XiHandle<XiCvTreeAbstractNodeImp>(
            running_.AtAs<XiCvTreeAbstractNodeImp>(running_.GetCount() - 1));
}

bool XiCvTreeImp::BeginDrag() {
    XiHandleArray selected(10);
    RootNode().CollectSelected(selected);
    if (selected.GetCount() == 0)
        return false;
    XiHandle<XiControlImp> keep(this); // the drag expressions may close the window
    XinWindowMouseRelease();
    XiCvInterfaceImp* interface = GetRuntimeInterface();
    const XiExprContext context(interface ? interface->GetContext().Get() : nullptr);
    // Each node answers for its own row: one that may not be dragged stays.
    XiHandle<XiDbTableImp> table;
    std::vector<XiDbRow> rows;
    for (int32_t i = 0; i < selected.GetCount(); ++i) {
        XiHandle<XiCvTreeAbstractNodeImp> node(selected.AtAs<XiCvTreeAbstractNodeImp>(i));
        const XiDbRowGroup& record = node->GetRecord();
        const XiDbView& view = node->GetView();
        // A node without a record, or whose view has no table, has no row to give and is passed
        // over.
        if (record.IsEmpty() || record->GetFirstRow().IsEmpty() || view.IsEmpty() || !view->GetTable())
            continue;
        if (!node->CanDrag(context))
            continue;
        // The first node that may be dragged settles the table. Rows of other tables are left out,
        // as the drag is made for a single table.
        if (table.IsEmpty())
            table = XiHandle<XiDbTableImp>(view->GetTable());
        if (view->GetTable() == table.Get())
            rows.push_back(record->GetFirstRow());
    }
    if (rows.empty())
        return false;
    XiCvDragRows drag{table};
    for (const XiDbRow& row : rows)
        drag.AddRow(*row);
    releaseActs_ = false;
    // The tree enters the drag state itself, even if the pointer leaves without passing over it
    // again. DragLeave below then has a selection to restore.
    EnterDragOver();
    ClearDropTarget();
    const bool taken = drag.DoDragDrop();
    DragLeave(); // dropped elsewhere or given up: the selection comes back
    return taken;
}

// --- Drag over, leave and drop ------------------------------------------------------

void XiCvTreeImp::EnterDragOver() {
    ClearSelection();
    if (GetRoot().IsSet())
        GetRoot()->PaintVisibleRows(XiHierControlHandle(this));
    // From here until DragLeave the selection is cleared for show and selectionSnapshot_ holds the
    // real one, so the snapshot must not be renewed in between.
    dragOver_ = true;
}

void XiCvTreeImp::ClearDropTarget() {
    if (dropTarget_.IsSet())
        dropTarget_->HideDropMarker();
    dropTarget_.Reset();
}

void XiCvTreeImp::DragLeave() {
    // Without an open drag state nothing happens, so BeginDrag may call this after DropHere has
    // already done so.
    if (!dragOver_)
        return;
    XiHandle<XiControlImp> keep(this);
    ClearDropTarget();
    ClearSelection();
    restoringSnapshot_ = true; // the snapshot was one selection: it joins as it was
    for (int32_t i = 0; i < selectionSnapshot_.GetCount(); ++i)
        selectionSnapshot_.AtAs<XiCvTreeAbstractNodeImp>(i)->SetSelected(true, XiSelectReach::kNode,
                                                                         XiSelectPaint::kQuiet);
    restoringSnapshot_ = false;
    // Only the list: the nodes were told when they joined before the drag.
    XiResHierControlImp::RebuildSelection();
    dragOver_ = false;
    releaseActs_ = true;
    Invalidate(false);
}

bool XiCvTreeImp::DragOver(XiCvDropRecord& record) {
    // CanDrop passes this flag on as its answer, so it starts as false and the early returns
    // refuse the drop.
    record.accept = false;
    if (!(IsVisible() && IsEnabled()) || GetRoot().IsEmpty())
        return false;
    XiHandle<XiControlImp> keep(this);
    if (!dragOver_)
        EnterDragOver();
    // Near an edge with more rows beyond it the tree scrolls; the marker
    // would stand on the wrong row after that.
    constexpr int32_t kScrollZone = 16;
    const XiRect area = GetVisibleArea();
    const int32_t y = record.point.vertical;
    // Worked through for an area from 0 to 200 and content 500 high: y = 10 scrolls unless the
    // pane stands at 0, and y = 190 scrolls while rows remain below. At scroll position 300 the
    // sum 300 + 200 is no longer less than 500, so the bottom edge does nothing.
    const bool nearTop = y < area.top + kScrollZone && GetPaneScroll() != 0;
    const bool nearBottom = y > area.bottom - kScrollZone &&
                            GetPaneScroll() + (area.bottom - area.top) < Panes().GetContentHeight();
    if (nearTop || nearBottom) {
        ClearDropTarget();
        AutoScrollForDrag(y);
    }
    // Looked up after the scrolling, since another node may have moved under the point.
    const XiHandle<XiCvTreeAbstractNodeImp> node = NodeAt(record.point);
    if (node.IsSet()) {
        if (!node->CanDrop(record)) {
            ClearDropTarget();
            return false;
        }
        // The old marker is hidden only when the node changes; on the same node ShowDropMarker is
        // called again for the new point.
        if (dropTarget_.Get() != node.Get())
            ClearDropTarget();
        // The rows land between nodes: the marker is a line on the row's edge.
        constexpr int32_t kDropBetweenNodes = 1;
        (void)node->ShowDropMarker(record.point, kDropBetweenNodes);
        dropTarget_ = node;
        return true;
    }
    ClearDropTarget();
    // Beside the nodes the tree's own drop definition decides, provided there is one and the
    // window has a context to evaluate it in.
    XiCvInterfaceImp* interface = GetRuntimeInterface();
    if (dropInfo_.IsSet() && interface && interface->GetContext().IsSet())
        record.accept = dropInfo_->CanDrop(
            record, XiHandle<XiResVariableContextImp>(interface->GetContext().Get()), false);
    return record.accept;
}

bool XiCvTreeImp::DropHere(XiCvDropRecord& record) {
    if (!(IsVisible() && IsEnabled()))
        return false;
    XiHandle<XiControlImp> keep(this);
    XiCvInterfaceImp* interface = GetRuntimeInterface();
    // The drop goes to the node that the last DragOver marked; the point is not looked up again.
    // Without a marked node the tree's own drop definition takes it.
    if (dropTarget_.IsSet()) {
        // Held by a handle of its own, because the drop may lead to ClearDropTarget, which resets
        // dropTarget_ while the node is still at work.
        const XiHandle<XiCvTreeAbstractNodeImp> target = dropTarget_;
        (void)target->Drop(record);
    } else if (dropInfo_.IsSet() && interface && interface->GetContext().IsSet()) {
        dropInfo_->Drop(record, XiHandle<XiResVariableContextImp>(interface->GetContext().Get()), false);
    }
    // The drop may have moved the current rows, so the focus node makes its own current again
    // before the selection comes back.
    if (XiCvTreeAbstractNodeImp* focus = GetFocusNode())
        focus->MakeRowsCurrent(true);
    DragLeave();
    return true;
}

bool XiCvTreeImp::CanDrop(XiDropEvent& drop) {
    XiCvDropRecord record = XiCvDropRecordOf(drop);
    (void)DragOver(record);
    // The verdict travels in answers[0]; the return value is true whether or not the drop is
    // accepted.
    drop.answers[0] = record.accept;
    return true;
}

bool XiCvTreeImp::Drop(XiDropEvent& drop) {
    XiCvDropRecord record = XiCvDropRecordOf(drop);
    drop.answers[0] = DropHere(record);
    return true;
}

// --- The hook -----------------------------------------------------------------------

void XiCvTreeHookImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    Tree().BindNames(context);
}

void XiCvTreeHookImp::Refresh() {
    Tree().Refresh();
}

void XiCvTreeHookImp::ObjectChanged(const XiHandleArray& changes) {
    Tree().DataChanged(changes);
}

void XiCvTreeHookImp::WriteLayout(XiResNodeBuilder& builder) {
    Tree().SaveState(builder);
}

void XiCvTreeHookImp::ApplyLayout(XiResourceImp& reader, const XiCvLayoutOptions& options) {
    (void)options;
    Tree().RestoreState(reader);
}

// Writes the test snapshot, which ApplyLayout does not read; the counterpart of ApplyLayout is
// WriteLayout.
void XiCvTreeHookImp::WriteState(XiResNodeBuilder& builder) {
    Tree().WriteTestState(builder);
}

void RegisterRuntimeTree() {
    RegisterResMakeInfo(kXiTypeTree, &XiCvTreeImp::Create);
}
