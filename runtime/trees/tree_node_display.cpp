// What a first-generation tree node shows: its elements built from its
// expressions and kept current, the clipped-text tip and the connector
// lines drawn over the hierarchy control's painting.
#include <algorithm>

#include "core/draw_tools.h"
#include "runtime/controls/change_notice.h"
#include "runtime/trees/tree.h"
#include "runtime/trees/tree_node.h"
#include "runtime/windows/interface.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/draw_context.h"

namespace {

// Tells whether one evaluation settles the expression for good. The node applies such a value once
// and then empties the expression, so that later refreshes have nothing left to evaluate.
bool IsConstantExpression(const ActionExpression& expression) {
    return expression.Defined.IsSet() && expression.Defined->IsConstant();
}

// The value of the expression, or empty when it gives none.
XiValue ValueOf(ActionExpression& expression, const XiExprContext& context) {
    XiValue value;
    expression.Evaluate(value, context, false);
    return value;
}

// No value, a null value and a false value all come out as false, so a caller cannot tell a failed
// evaluation from a condition that does not hold.
bool BooleanOf(ActionExpression& expression, const XiExprContext& context) {
    const XiValue value = ValueOf(expression, context);
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}

// The cast is unchecked: pass the result of FindTextElement or an empty handle. The raw pointer
// stays usable after the handle is gone because the node's own element list still holds the
// element.
XiNodeTextElementImp* AsText(const XiHandle<XiNodeElementImp>& element) {
    return element.IsSet() ? static_cast<XiNodeTextElementImp*>(element.Get()) : nullptr;
}

// Returns a reference, hence the static empty string for a missing bitmap. In a comparison by
// name, two missing bitmaps are therefore equal.
const XiString& NameOf(const XiHandle<XiBitmapImp>& bitmap) {
    static const XiString none;
    return bitmap.IsSet() ? bitmap->GetFileName() : none;
}

} // namespace

// Call it after the value has been applied to an element or a field, because the expression is
// empty afterwards and the value cannot be worked out again.
void XiCvTreeAbstractNodeImp::DropIfConstant(ActionExpression& expression) {
    if (IsConstantExpression(expression))
        expression.Set(XiExpr());
}

// Takes a member pointer instead of a reference so that the test can read through Expressions()
// and the change can go through Own(). Other nodes that use the same set keep their expression.
void XiCvTreeAbstractNodeImp::DropIfConstant(ActionExpression XiCvTreeNodeExpressionsImp::*expression) {
    // Only a constant is dropped: a shared set stays shared otherwise.
    if (IsConstantExpression(Expressions().*expression))
        (Own().*expression).Set(XiExpr());
}

XiHandle<XiNodeElementImp> XiCvTreeAbstractNodeImp::FindTextElement() const {
    for (int32_t i = 0; i < GetElementCount(); ++i)
        if (ElementAt(i)->IsKindOf(XiNodeTextElementImp::StaticTypeId()))
            return XiHandle<XiNodeElementImp>(ElementAt(i));
    return {};
}

// Relies on BuildElements adding the element for the chosen bitmap ahead of those from
// moreBitmaps_: the first match is the one that RefreshAll and DataChanged may change, and the
// additional bitmaps stay as they were built.
XiHandle<XiNodeElementImp> XiCvTreeAbstractNodeImp::FindBitmapElement() const {
    for (int32_t i = 0; i < GetElementCount(); ++i)
        if (ElementAt(i)->IsKindOf(XiNodeBitmapElementImp::StaticTypeId()))
            return XiHandle<XiNodeElementImp>(ElementAt(i));
    return {};
}

XiHandle<XiNodeElementImp> XiCvTreeAbstractNodeImp::FindTextButtonElement() const {
    for (int32_t i = 0; i < GetElementCount(); ++i)
        if (ElementAt(i)->IsKindOf(XiNodeTextButtonElementImp::StaticTypeId()))
            return XiHandle<XiNodeElementImp>(ElementAt(i));
    return {};
}

// The first bitmap whose condition holds wins, so the order of the list is its priority: when the
// second and third conditions both hold, the second bitmap is taken and the third is not tested.
// With no match, or an empty list, the node's plain bitmap_ is the answer, which may itself be
// empty.
XiHandle<XiBitmapImp> XiCvTreeAbstractNodeImp::ChooseBitmap(const XiExprContext& context) {
    for (int32_t i = 0; i < expressionBitmaps_.GetCount(); ++i) {
        auto* candidate = expressionBitmaps_.AtAs<XiCvTreeExpressionBitmapImp>(i);
        if (candidate->Test(context))
            return candidate->GetBitmap();
    }
    return bitmap_;
}

// --- Building and refreshing ------------------------------------------------------

void XiCvTreeAbstractNodeImp::BuildElements() {
    // A node whose only element is its expand box is not built yet.
    if (GetElementCount() > 1)
        return;
    // Evaluating an expression can run code that closes the window. This handle keeps the node
    // alive until the method returns.
    XiHandle<XiHierNodeImp> keep(this);
    const XiExprContext context = GetContext(true);
    // The first bitmap element: the one the bitmap chosen below goes to.
    const XiHandle<XiNodeBitmapElementImp> bitmap = XiMake<XiNodeBitmapElementImp>(bitmap_);
    // Added even when bitmap_ is empty, so that a bitmap chosen by a condition, now or in a later
    // refresh, has an element to go to.
    AddElement(bitmap);
    for (int32_t i = 0; i < moreBitmaps_.GetCount(); ++i)
        AddElement(XiMake<XiNodeBitmapElementImp>(XiHandle<XiBitmapImp>(moreBitmaps_.AtAs<XiBitmapImp>(i))));
    XiNodeTextElementImp* textElement = nullptr;
    // A text that is missing or not evaluable at this point leaves the node without a text
    // element. RefreshAll and DataChanged do not add one later; they just change an element they
    // find.
    if (!Expressions().text.IsEmpty() && Expressions().text.IsEvaluable()) {
        const XiValue value = ValueOf(Expressions().text, context);
        const XiFontHandle treeFont = tree_ ? tree_->GetFont() : XiFontHandle();
        auto element = XiMake<XiNodeTextElementImp>(XiHierNodeHandle(this),
                                                    value.IsSet() ? value.AsString() : XiString(), treeFont);
        // The node's own font goes before the tree's. It has to be set before CalcSize, which
        // measures the text in it.
        element->SetFont(IsFontSet(font_) ? font_ : treeFont);
        // A text is measured in its font alone: the tree's window is not asked for.
        if (tree_)
            element->CalcSize(XiWindowHandle(), XiRect{});
        textElement = element.Get();
        AddElement(element);
        DropIfConstant(&XiCvTreeNodeExpressionsImp::text);
    }
    if (textElement) {
        // A colour expression that gives no value leaves the element's colour untouched, unlike
        // the text, where no value means an empty string.
        if (!Expressions().foreground.IsEmpty() && Expressions().foreground.IsEvaluable()) {
            if (const XiValue value = ValueOf(Expressions().foreground, context); value.IsSet())
                textElement->SetTextColor(static_cast<XiColor>(value.AsLong()));
            DropIfConstant(&XiCvTreeNodeExpressionsImp::foreground);
        }
        if (!Expressions().background.IsEmpty() && Expressions().background.IsEvaluable()) {
            if (const XiValue value = ValueOf(Expressions().background, context); value.IsSet())
                textElement->SetBackColor(static_cast<XiColor>(value.AsLong()));
            DropIfConstant(&XiCvTreeNodeExpressionsImp::background);
        }
    }
    // The node is disabled already; the call is repeated for the elements added above, which did
    // not exist when the state was first set.
    if (!IsEnabled())
        XiHierNodeImp::SetEnabled(false); // the new elements take the state
    // At this point the expression can disable the node but not enable it, since a node that is
    // already disabled skips the block and keeps its expression. RefreshAll and DataChanged set
    // the state both ways.
    if (!Expressions().disabling.IsEmpty() && Expressions().disabling.IsEvaluable() && IsEnabled()) {
        if (BooleanOf(Expressions().disabling, context))
            SetEnabled(false);
        DropIfConstant(&XiCvTreeNodeExpressionsImp::disabling);
    }
    if (!Expressions().tip.IsEmpty() && Expressions().tip.IsEvaluable()) {
        const XiValue value = ValueOf(Expressions().tip, context);
        tipText_ = value.IsSet() ? value.AsString() : XiString();
        DropIfConstant(&XiCvTreeNodeExpressionsImp::tip);
    }
    if (dropInfo_.IsSet()) {
        // The drop condition goes into this node's own set, not the shared one. It is bound and
        // evaluated in the interface's context, whereas the other expressions here use the node's
        // context.
        ActionExpression& drag = Own().drag;
        drag.Set(dropInfo_->GetDropCondition().Defined);
        XiCvInterfaceImp* interface = tree_ ? tree_->GetRuntimeInterface() : nullptr;
        if (!drag.IsEmpty() && interface && interface->GetContext().IsSet()) {
            const XiHandle<XiResVariableContextImp> scope(interface->GetContext().Get());
            if (drag.Bind(XiResScope(scope), XiHandle<XiExprParserImp>()) && drag.IsEvaluable()) {
                // For a constant condition this result is final: the expression is emptied next,
                // and CanDrag then answers with dragAllowed_. A condition that varies stays in
                // place and is evaluated again at each CanDrag.
                dragAllowed_ = BooleanOf(drag, XiExprContext(interface->GetContext().Get()));
                DropIfConstant(&XiCvTreeNodeExpressionsImp::drag);
            }
        }
    }
    bitmap->SetBitmap(ChooseBitmap(context));
    for (int32_t i = 0; i < GetChildCount(); ++i)
        ChildNodeAt(i)->BuildElements();
    // Comes after the loop, so the children have their elements before the node may open. A
    // disabled node starts closed without its expression being evaluated, because the && stops at
    // IsEnabled().
    if (!Expressions().expanded.IsEmpty() && Expressions().expanded.IsEvaluable()) {
        SetExpanded(IsEnabled() && BooleanOf(Expressions().expanded, GetContext(true)));
        DropIfConstant(&XiCvTreeNodeExpressionsImp::expanded);
    }
}

// Evaluates every expression that is still there, without asking what changed, and goes down to
// all children, open or not. After a record is replaced, assign the new row first: the row
// handling does so and then calls this method.
void XiCvTreeAbstractNodeImp::RefreshAll() {
    XiHandle<XiHierNodeImp> keep(this);
    const XiExprContext context = GetContext(true);
    XiNodeTextElementImp* textElement = AsText(FindTextElement());
    if (textElement && !Expressions().text.IsEmpty()) {
        const XiValue value = ValueOf(Expressions().text, context);
        textElement->SetText(value.IsSet() ? value.AsString() : XiString());
    }
    if (!Expressions().expanded.IsEmpty())
        SetExpanded(BooleanOf(Expressions().expanded, context));
    if (!Expressions().disabling.IsEmpty())
        SetEnabled(!BooleanOf(Expressions().disabling, context));
    if (textElement && !Expressions().foreground.IsEmpty())
        if (const XiValue value = ValueOf(Expressions().foreground, context); value.IsSet())
            textElement->SetTextColor(static_cast<XiColor>(value.AsLong()));
    if (textElement && !Expressions().background.IsEmpty())
        if (const XiValue value = ValueOf(Expressions().background, context); value.IsSet())
            textElement->SetBackColor(static_cast<XiColor>(value.AsLong()));
    if (!Expressions().tip.IsEmpty()) {
        const XiValue value = ValueOf(Expressions().tip, context);
        tipText_ = value.IsSet() ? value.AsString() : XiString();
    } else if (tree_ && tree_->WantsResizeRemeasure()) {
        // False limits the work to this node, as the loop at the end lets each child settle its
        // own tip. It has to follow SetText above, because the clipping depends on the width of
        // the current text.
        UpdateClippedTip(false);
    }
    if (XiHandle<XiNodeElementImp> bitmap = FindBitmapElement(); bitmap.IsSet())
        bitmap->SetBitmap(ChooseBitmap(context));
    for (int32_t i = 0; i < GetChildCount(); ++i)
        ChildNodeAt(i)->RefreshAll();
}

// Evaluates just the expressions that refer to a changed context. The answer is true when the
// text, the expansion, the enabled state or the bitmap of this node or of a descendant was
// affected. New colours and tips do not count: colours are repainted here and a tip is not part of
// the row.
bool XiCvTreeAbstractNodeImp::DataChanged(const XiHandleArray& changes) {
    XiHandle<XiHierNodeImp> keep(this);
    const XiExprContext context = GetContext(true);
    bool answer = false;
    XiNodeTextElementImp* textElement = AsText(FindTextElement());
    if (textElement && XiCvRefersToChangedContext(changes, Expressions().text, context.Get())) {
        const XiValue value = ValueOf(Expressions().text, context);
        textElement->SetText(value.IsSet() ? value.AsString() : XiString());
        answer = true;
    }
    if (XiCvRefersToChangedContext(changes, Expressions().expanded, context.Get())) {
        const bool expand = BooleanOf(Expressions().expanded, context);
        if (expand != IsExpanded())
            SetExpanded(expand);
        // Opening or closing counts as a visible change just for a node that shows an expand box,
        // and this is asked after SetExpanded has done its work.
        if (ShowsExpandBox())
            answer = true;
    }
    if (XiCvRefersToChangedContext(changes, Expressions().disabling, context.Get())) {
        const bool enabled = !BooleanOf(Expressions().disabling, context);
        if (enabled != IsEnabled())
            SetEnabled(enabled);
        answer = true;
    }
    // Both colours are set first and the row is then painted once. An expression without a value
    // sets no colour and causes no painting.
    if (textElement) {
        bool colored = false;
        if (XiCvRefersToChangedContext(changes, Expressions().foreground, context.Get()))
            if (const XiValue value = ValueOf(Expressions().foreground, context); value.IsSet()) {
                textElement->SetTextColor(static_cast<XiColor>(value.AsLong()));
                colored = true;
            }
        if (XiCvRefersToChangedContext(changes, Expressions().background, context.Get()))
            if (const XiValue value = ValueOf(Expressions().background, context); value.IsSet()) {
                textElement->SetBackColor(static_cast<XiColor>(value.AsLong()));
                colored = true;
            }
        if (colored && tree_)
            PaintRow(XiHierControlHandle(tree_));
    }
    if (XiCvRefersToChangedContext(changes, Expressions().tip, context.Get())) {
        const XiValue value = ValueOf(Expressions().tip, context);
        tipText_ = value.IsSet() ? value.AsString() : XiString();
    } else if (tree_ && tree_->WantsResizeRemeasure()) {
        UpdateClippedTip(false);
    }
    if (XiHandle<XiNodeElementImp> bitmap = FindBitmapElement(); bitmap.IsSet()) {
        const XiHandle<XiBitmapImp> chosen = ChooseBitmap(context);
        auto& element = static_cast<XiNodeBitmapElementImp&>(*bitmap);
        // Bitmaps are compared by file name, not by object, so a different object for the same
        // file neither replaces the element's bitmap nor reports a change.
        if (!NameOf(element.GetBitmap()).Equals(NameOf(chosen))) {
            element.SetBitmap(chosen);
            answer = true;
        }
    }
    // Each child must be called even when the answer is already true. Joining the two in a
    // short-circuiting || would leave later children with outdated contents.
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (ChildNodeAt(i)->DataChanged(changes))
            answer = true;
    return answer;
}

// --- Clipped text -------------------------------------------------------------------

bool XiCvTreeAbstractNodeImp::IsTextClipped() const {
    if (!tree_)
        return false;
    const XiRect area = tree_->GetVisibleArea();
    // x runs along the row in window coordinates. Example: with the area from 0 to 150, no scroll
    // and a node at 20, x starts at 18; elements 12 and 16 wide bring it to 34 and 54, and a text
    // 100 wide to 158. That exceeds 150, so the text is clipped. Elements after the text do not
    // matter.
    int32_t x = GetRect().left + area.left - tree_->GetHorizontalScroll() - 2;
    for (int32_t i = 0; i < GetElementCount(); ++i) {
        x += ElementAt(i)->GetWidth() + 4;
        if (ElementAt(i)->IsKindOf(XiNodeTextElementImp::StaticTypeId()))
            return x > area.right;
    }
    return false;
}

// The tip is the whole text while it is clipped and empty otherwise, so a tip disappears once the
// text fits. With recurse, the children of a closed node are left out and keep the tips they had.
void XiCvTreeAbstractNodeImp::UpdateClippedTip(bool recurse) {
    XiNodeTextElementImp* text = AsText(FindTextElement());
    tipText_ = text && IsTextClipped() ? text->GetText() : XiString();
    if (recurse && IsExpanded())
        for (int32_t i = 0; i < GetChildCount(); ++i)
            ChildNodeAt(i)->UpdateClippedTip(true);
}

// --- Connectors ------------------------------------------------------------------

XiCvConnectorLines XiCvTreeAbstractNodeImp::ConnectorLines() const {
    XiCvConnectorLines lines;
    if (!tree_)
        return lines;
    const XiRect area = tree_->GetVisibleArea();
    const int32_t dv = area.top - tree_->GetPaneScroll(), dh = area.left - tree_->GetHorizontalScroll();
    const XiRect& r = GetRect();
    const int32_t top = r.top + dv, left = r.left + dh;
    const int32_t boxHeight = expandBox_ ? expandBox_->GetHeight() : 12;
    // XiPoint takes the vertical coordinate first. In a row 18 high with a box 12 high the centre
    // lies (18 - 12) / 2 + 6 = 9 below the top. The default height of 12 keeps nodes without a box
    // on the same line.
    const XiPoint centre{top + (GetRowHeight() - boxHeight) / 2 + 6, left + 2 + 6};
    const bool box = ShowsExpandBox() && IsEnabled();
    if (tree_->GetCurrentNode().Get() == this)
        lines.horizontalColor = tree_->GetColorWord(2);
    else
        lines.horizontalColor = IsEnabled() ? tree_->GetColorWord(1) : tree_->GetColorWord(3);
    // With a box the line starts 4 right of the centre, clear of the box. For a left edge at 20
    // the centre is 28, so the line runs from 32 to 36 with a box and from 28 to 36 without.
    lines.horizontalFrom = XiPoint{centre.vertical, centre.horizontal + (box ? 4 : 0)};
    lines.horizontalTo = XiPoint{centre.vertical, centre.horizontal + 8};
    lines.x = centre.horizontal;
    XiCvTreeAbstractNodeImp* parent = ParentNode();
    const XiHierNodeHandle previous =
        tree_->GetRoot().IsSet() ? tree_->GetRoot()->PreviousNode(this, true) : XiHierNodeHandle();
    int32_t upper = 0;
    // The parent check ensures that the node found is really a sibling. If it is not, this is a
    // first child and its line comes down from the parent instead.
    if (previous.IsSet() && previous->GetParentPointer() == GetParentPointer()) {
        const XiRect& s = previous->GetRect();
        const auto& sibling = static_cast<const XiCvTreeAbstractNodeImp&>(*previous);
        const bool siblingBox = sibling.ShowsExpandBox() && sibling.IsEnabled();
        // Starts at the sibling's centre, or below its box. For a sibling row from 40 to 58 this
        // gives 98 / 2 - 1 = 48, and with a box 107 / 2 - 1 = 52 in whole numbers.
        upper = ((s.top + dv) + (s.bottom + dv) + (siblingBox ? 9 : 0)) / 2 - 1;
    } else if (parent && !parent->IsRoot()) {
        const XiRect& p = parent->GetRect();
        XiHandle<XiNodeElementImp> element = parent->FindBitmapElement();
        // An element without a bitmap in it does not count: the height is then taken from the
        // parent's text.
        if (element.IsSet() && static_cast<XiNodeBitmapElementImp&>(*element).GetBitmap().IsEmpty())
            element.Reset();
        if (element.IsEmpty())
            element = parent->FindTextElement();
        // A parent with neither a bitmap nor a text gives no height: the
        // line starts at its row's centre.
        const int32_t height = element.IsSet() ? element->GetHeight() : 0;
        // Starts at the lower edge of the parent's picture or text. For a parent row from 40 to 58
        // and a height of 16 this gives 114 / 2 - 1 = 56.
        upper = ((p.top + dv) + (p.bottom + dv) + height) / 2 - 1;
    } else {
        return lines; // a top-level node's first line has nothing above it
    }
    int32_t lower = centre.vertical - (box ? 4 : 0);
    // Both ends are brought into the visible area, so a line that starts far above it is drawn
    // from the area's top edge. std::clamp requires area.top not to exceed area.bottom.
    upper = std::clamp(upper, area.top, area.bottom);
    lower = std::clamp(lower, area.top, area.bottom);
    lines.top = upper;
    lines.bottom = lower;
    lines.vertical = upper <= lower;
    return lines;
}

void XiCvTreeAbstractNodeImp::DrawConnectors(const XiWindowHandle& window) {
    if (!tree_ || window.IsEmpty())
        return;
    // The drawing switches the tree's current pane, which is state shared with whoever is
    // painting, so it is remembered here and put back at the end.
    const int32_t pane = tree_->Panes().GetCurrentPane();
    auto draw = [&](int32_t pass) {
        tree_->Panes().SelectPane(pass);
        // Computed anew in each pass, after SelectPane, because the same node lies at different
        // window positions in the two panes.
        const XiCvConnectorLines lines = ConnectorLines();
        XiDrawContext dc(window);
        const XiRect saved = dc.GetClipRect();
        // The horizontal line is not clamped by ConnectorLines, so this clip is what keeps it
        // inside the visible area.
        dc.SetClipRect(tree_->GetVisibleArea());
        dc.SetPen(XiDrawPen().Set(lines.horizontalColor, kXiPenSolid, 1));
        dc.DrawLine(lines.horizontalFrom, lines.horizontalTo, 0);
        if (lines.vertical) {
            dc.SetPen(XiDrawPen().Set(tree_->GetColorWord(1), kXiPenSolid, 1));
            dc.DrawLine(XiPoint{lines.top, lines.x}, XiPoint{lines.bottom, lines.x}, 0);
        }
        dc.SetClipRect(saved);
    };
    draw(XiHierControlImp::kUpperPane);
    if (tree_->Panes().GetSplitPosition() != 0)
        draw(XiHierControlImp::kLowerPane);
    tree_->Panes().SelectPane(pane);
}

void XiCvTreeAbstractNodeImp::PaintRow(const XiHierControlHandle& control) {
    if (IsRoot() || IsHidden())
        return;
    // The base goes first, since the background it paints would otherwise cover the connector
    // lines.
    XiHierNodeImp::PaintRow(control);
    if (!tree_ || tree_->GetRoot().IsEmpty())
        return;
    const XiWindowHandle window = tree_->GetTreeWindow();
    DrawConnectors(window);
    // The row's background (and a current-node frame going away) cuts the
    // lines of the first child and of the next sibling that pass through it.
    const XiHierNodeImp& root = *tree_->GetRoot();
    const XiHierNodeHandle child = IsExpanded() ? root.NextNode(this, false) : XiHierNodeHandle();
    if (child.IsSet() && child->GetParentPointer() == this)
        static_cast<XiCvTreeAbstractNodeImp&>(*child).DrawConnectors(window);
    const XiHierNodeHandle sibling = root.NextNode(this, true);
    if (sibling.IsSet())
        static_cast<XiCvTreeAbstractNodeImp&>(*sibling).DrawConnectors(window);
}

void XiCvTreeAbstractNodeImp::PaintFocusBackground(const XiWindowHandle& window, const XiRect& row) {
    constexpr XiColor kFrameGrey = 0x808080u;
    const XiColor back = tree_ ? tree_->GetBackColor() : XiColor(0xFFFFFFu);
    XiDrawContext dc(window);
    dc.SetBrush(XiDrawBrush().Set(back, kXiBrushSolid));
    dc.SetPen(XiDrawPen().Set(kFrameGrey, kXiPenSolid, 1));
    XiRect frame = row;
    // The frame is drawn one unit inside the row at top and bottom: a row from 40 to 58 gets a
    // frame from 41 to 57.
    ++frame.top;
    --frame.bottom;
    dc.Draw3DRect(frame, XiDrawContext::kXiFramePlain, XiColor());
}

// --- Drop marker -------------------------------------------------------------------

namespace {

// Serves for drawing and for erasing: a second call with the same position and the tree's
// background colour paints over the line.
void DrawMarkerLine(const XiWindowHandle& window, const XiRect& area, int32_t left, int32_t y,
                    XiColor color) {
    if (window.IsEmpty())
        return;
    XiDrawContext dc(window);
    const XiRect saved = dc.GetClipRect();
    dc.SetClipRect(area);
    dc.SetPen(XiDrawPen().Set(color, kXiPenSolid, 1));
    dc.DrawLine(XiPoint{y, left}, XiPoint{y, area.right}, 0);
    dc.SetClipRect(saved);
}

} // namespace

// Mode 0 marks the node itself by selecting it; any other mode draws a line at its upper or lower
// edge. dropMarker_ carries the state between calls: line_ is the vertical position of the line on
// screen, or -1 for none, and atTop_ tells which edge it is at.
bool XiCvTreeAbstractNodeImp::ShowDropMarker(const XiPoint& point, int32_t mode) {
    (void)point; // the half comes from the CanDrop that accepted the point
    if (!tree_)
        return true;
    if (mode == 0) {
        if (!IsSelected())
            SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kRepaint);
        // With no line recorded, HideDropMarker undoes the selection instead of erasing a line.
        dropMarker_.line_ = -1;
        return true;
    }
    const XiRect area = tree_->GetVisibleArea();
    const int32_t dv = area.top - tree_->GetPaneScroll(), dh = area.left - tree_->GetHorizontalScroll();
    const XiRect& r = GetRect();
    // HideDropMarker repeats this sum for the left end. Change both together, or erasing will not
    // cover what was drawn.
    const int32_t top = r.top + dv, bottom = r.bottom + dv, left = r.left + dh + 14;
    const XiWindowHandle window = tree_->GetTreeWindow();
    const bool lower = dropMarker_.lowerHalf_;
    // Equality means the wrong edge: a line at the top while the lower half is wanted, or one at
    // the bottom while the upper half is wanted. It is erased before the other is drawn; a line
    // already at the wanted edge is left alone.
    if (dropMarker_.line_ >= 0 && dropMarker_.atTop_ == lower) {
        DrawMarkerLine(window, area, left, dropMarker_.line_, tree_->GetBackColor());
        dropMarker_.line_ = -1;
    }
    constexpr XiColor kMarkerColor = 0x80000000u; // the default colour
    if (!lower) {
        if (dropMarker_.line_ < 0 || !dropMarker_.atTop_) {
            DrawMarkerLine(window, area, left, top, kMarkerColor);
            dropMarker_.line_ = top;
            dropMarker_.atTop_ = true;
        }
    } else if (bottom < area.bottom && (dropMarker_.line_ < 0 || dropMarker_.atTop_)) {
        DrawMarkerLine(window, area, left, bottom, kMarkerColor);
        dropMarker_.line_ = bottom;
        dropMarker_.atTop_ = false;
    }
    return true;
}

void XiCvTreeAbstractNodeImp::HideDropMarker() {
    if (!tree_)
        return;
    if (dropMarker_.line_ < 0) {
        SetSelected(false, XiSelectReach::kNode, XiSelectPaint::kRepaint);
        return;
    }
    const XiRect area = tree_->GetVisibleArea();
    const int32_t left = GetRect().left + area.left - tree_->GetHorizontalScroll() + 14;
    DrawMarkerLine(tree_->GetTreeWindow(), area, left, dropMarker_.line_, tree_->GetBackColor());
    dropMarker_.line_ = -1;
}

bool XiCvTreeAbstractNodeImp::PaintTree(const XiWindowHandle& window, XiHierPaintContext& context) {
    const bool answer = XiHierNodeImp::PaintTree(window, context);
    if (!IsHidden() && !IsRoot())
        DrawConnectors(window);
    return answer;
}

// Without drop info a node cannot be dragged. An empty expression means that the answer was
// settled when the elements were built; otherwise the condition is evaluated now, in the context
// the caller passes.
bool XiCvTreeAbstractNodeImp::CanDrag(const XiExprContext& context) {
    if (dropInfo_.IsEmpty())
        return false;
    if (Expressions().drag.IsEmpty())
        return dragAllowed_;
    XiHandle<XiHierNodeImp> keep(this); // the expression may close the window
    return BooleanOf(Expressions().drag, context);
}
