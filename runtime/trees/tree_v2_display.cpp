// The self-drawn tree's display rows: building a row's elements, its
// geometry and drawing, element hits and the row's state.
#include "runtime/trees/tree_v2_display.h"

#include <algorithm>

#include "core/draw_tools.h"
#include "runtime/trees/tree_v2.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/classes/window.h"
#include "xi/lib/preferences.h"

namespace {

// Takes the horizontal coordinate first, while XiPoint is initialised vertical first; the drawing
// code below relies on this swap.
constexpr XiPoint Pt(int32_t h, int32_t v) {
    return XiPoint{v, h};
}

constexpr int32_t kKeyEnter = 13, kKeySpace = 32;

} // namespace

// Builds the row's elements in drawing order: expand box, bitmaps, text, then the button if the
// node has one. The box must stay first, because ElementAt shortens the hit range of element 0 and
// Draw starts its child line search at element 1.
XiCvTreeDisplayNodeImp::XiCvTreeDisplayNodeImp(XiCvTreeViewIndex index) {
    assert(index.IsSet());
    // The elements get a pointer to this row while it is still being built. The extra reference,
    // given back by the DecRef at the end, keeps a handle that comes and goes meanwhile from
    // taking the count to zero.
    IncRef();
    // The node must be read before the next statement moves the index away.
    node_ = index->GetNodeHandle();
    index_ = XiCvTreeViewIndexImp::Keep(std::move(index));
    XiCvTreeScriptNodeV2Imp& node = *node_;
    auto box = XiMake<XiNodeExpandBoxElementV2Imp>(this);
    box->SetHasChildren(node.HasChildren(index_->GetPosition()));
    box->SetExpanded(node.IsRowExpanded(index_, false));
    AppendElement(box);
    // Runs until GetBitmap gives nothing. With expression bitmaps and none available yet, i = 0
    // still adds an empty element and i = 1 ends the loop.
    for (int32_t i = 0;; ++i) {
        XiHandle<XiBitmapImp> bitmap = node.GetBitmap(i);
        if (bitmap.IsEmpty()) {
            // Expression bitmaps may give the first bitmap later: it keeps its place.
            if (i > 0 || !node.HasExpressionBitmaps())
                break;
        }
        AppendElement(XiMake<XiNodeBitmapElementV2Imp>(this, bitmap));
    }
    AppendElement(XiMake<XiNodeTextElementV2Imp>(this, node));
    if (node.HasButton())
        AppendElement(XiMake<XiNodeButtonElementV2Imp>(this, node));
    XiHandle<XiWindowImp> window;
    node.GetWindow(window);
    // Elements are measured once all of them exist. Height, Draw and ElementAt use these sizes, so
    // an element whose content changes size needs measuring again.
    XiDrawContext context(window);
    for (int32_t i = 0; i < elements_.GetCount(); ++i)
        ElementPointer(i)->Measure(context);
    // The tree is not asked for a new layout here, since the row is still under construction.
    const bool hidden = node.IsRowHidden(index_), relayout = false;
    SetHidden(hidden, relayout);
    DecRef();
}

// --- Geometry and drawing ---------------------------------------------------------------

int32_t XiCvTreeDisplayNodeImp::Height() const {
    // The padding is added to the tallest element; Draw and ElementAt subtract it again to get the
    // content height in which elements are centred.
    int32_t tallest = 0;
    for (int32_t i = 0; i < elements_.GetCount(); ++i)
        tallest = std::max(tallest, ElementPointer(i)->GetHeight());
    return tallest + kXiTreeV2RowPadding;
}

// Draws the elements first, then the frame and the tree lines, and last the drop mark or the focus
// frame. The coordinates are those of the context; left is where level 0 starts, so the row's own
// indent is added here.
void XiCvTreeDisplayNodeImp::Draw(XiDrawContext& context, int32_t top, int32_t left, XiTreeDropMark mark) {
    XiHandle<XiCvTreeDisplayNodeImp> keep(this);
    XiCvTreeScriptNodeV2Imp& node = *node_;
    XiCvTreeV2Imp* tree = node.GetTree();
    const int32_t indent = left + node.GetLevel() * kXiTreeV2Indent;
    const int32_t content = Height() - kXiTreeV2RowPadding;
    int32_t x = indent;
    for (int32_t i = 0; i < elements_.GetCount(); ++i) {
        XiNodeElementV2Imp* element = ElementPointer(i);
        // Centres each element vertically: with a content height of 16, an element 10 high starts
        // 3 pixels below top.
        element->Draw(context, Pt(x, top + (content - element->GetHeight()) / 2));
        x += element->GetWidth() + kXiTreeV2ElementGap;
    }
    // XiRect is filled as top, left, bottom, right. The wipe below and the focus frame at the end
    // share this rectangle; if they differed, remains of an old frame would stay visible.
    const XiRect frame{top - 2, indent - 1, top + content + 2, x + 2};
    if (!focus_) {
        // Wipes out a focus frame an earlier paint left.
        XiColor back;
        node.GetBackColor(back);
        context.SetBrush(XiDrawBrush{}.Set(back, kXiBrushHollow));
        context.SetPen(XiDrawPen{}.Set(back, kXiPenSolid, 1));
        context.Draw3DRect(frame, XiDrawContext::kXiFramePlain, back);
    }
    // Without a tree the lines are drawn in this initial colour.
    XiColor line(0x80000000u);
    if (tree)
        tree->EvalColour1(line);
    context.SetPen(XiDrawPen{}.Set(line, kXiPenSolid, 1));
    context.SetBrush(XiDrawBrush{}.Set(line, kXiBrushHollow));
    XiNodeExpandBoxElementV2Imp* box = FindExpandBox();
    // The row_ != 0 argument is false just for the first row of the view; an unnumbered row (-1)
    // counts as having something above it.
    if (box)
        box->DrawConnector(context, indent, top, content, node.HasFollowingSibling(index_), row_ != 0, line);
    // Draws the stub that leads down to the children, starting at the bottom edge of the first
    // element after the box that has a height. With content 16 and h 10 it runs from top + 13 to
    // top + 20. Elements of height 0 are passed over, as a line from their edge would start in the
    // middle of the row.
    if (box && box->HasChildren() && box->IsExpanded() && !hidden_) {
        for (int32_t i = 1; i < elements_.GetCount(); ++i) {
            const int32_t h = ElementPointer(i)->GetHeight();
            if (h == 0)
                continue;
            context.SetPen(XiDrawPen{}.Set(line, kXiPenSolid, 1));
            context.DrawLine(Pt(indent + kXiTreeV2ChildLineX, top + content - (content - h) / 2),
                             Pt(indent + kXiTreeV2ChildLineX, top + content + 4), 0);
            break;
        }
    }
    uint32_t mask = 0;
    node.AddLineBits(index_, true, &mask);
    context.SetPen(XiDrawPen{}.Set(line, kXiPenSolid, 1));
    // The top bit stands for the leftmost column, and each shift brings up the next column to the
    // right. A mask of 0xA0000000 draws lines in the first and third columns, then the mask is 0
    // and the loop ends.
    for (int32_t lx = left + kXiTreeV2LevelLineX; mask != 0; mask <<= 1, lx += kXiTreeV2Indent)
        if (mask & 0x80000000u)
            context.DrawLine(Pt(lx, top), Pt(lx, top + content + 4), 0);
    XiRect control{};
    if (tree)
        tree->GetRect(control);
    // The drop marks end short of the control's right edge by the preferred width of a vertical
    // bar plus 3 pixels.
    const int32_t rx = control.right - 3 - static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
    switch (mark) {
    case XiTreeDropMark::kOnto:
        context.SetBrush(XiDrawBrush{}.Set(XiColor::FromBytes(0, 0x33, 0x33), kXiBrushSolid));
        context.SetPen(XiDrawPen{}.Set(XiColor(0xFFFFFFu), kXiPenSolid, 1));
        // The draw mode belongs to the context, so it is set back to 0 after the rectangle;
        // otherwise later drawing with the same context would use mode 2.
        context.SetDrawMode(2);
        context.Draw3DRect(XiRect{top - 1, control.left + 2, top + content + 2, rx},
                           XiDrawContext::kXiFramePlain, XiColor(0u));
        context.SetDrawMode(0);
        break;
    case XiTreeDropMark::kNone:
        // The focus frame is drawn only when there is no drop mark, so a row that is a drop target
        // shows the mark instead.
        if (focus_) {
            context.SetBrush(XiDrawBrush{}.Set(XiColor(0x808080u), kXiBrushHollow));
            context.SetPen(XiDrawPen{}.Set(XiColor(0x808080u), kXiPenSolid, 1));
            context.Draw3DRect(frame, XiDrawContext::kXiFramePlain, XiColor(0x808080u));
        }
        break;
    case XiTreeDropMark::kBefore:
    case XiTreeDropMark::kAfter: {
        const int32_t y = mark == XiTreeDropMark::kBefore ? top - 2 : top + content + 2;
        context.SetPen(XiDrawPen{}.Set(XiColor(0x80000000u), kXiPenSolid, 3));
        context.DrawLine(Pt(control.left + 2, y), Pt(rx, y), 0);
        break;
    }
    }
}

// The point is relative to the row: vertical 0 is its top, horizontal 0 is where level 0 starts.
// The element positions repeat the layout of Draw, so a change to indent, gap or centring must be
// made in both. The result is empty when the point is in a gap or above or below the element.
void XiCvTreeDisplayNodeImp::ElementAt(XiHandle<XiNodeElementV2Imp>& out, const XiPoint& point) const {
    out.Reset();
    const int32_t px = point.horizontal - node_->GetLevel() * kXiTreeV2Indent;
    const int32_t content = Height() - kXiTreeV2RowPadding;
    int32_t ex = 0;
    for (int32_t i = 0; i < elements_.GetCount(); ++i) {
        XiNodeElementV2Imp* element = ElementPointer(i);
        // The expand box's 4 rightmost pixels are a gap before the next element.
        const int32_t last = ex + element->GetWidth() - (i == 0 ? 5 : 1);
        // With an expand box 16 wide, px 0 to 11 hit it and 12 to 15 hit nothing. Elements do not
        // overlap sideways, so a miss in height ends the search.
        if (px >= ex && px <= last) {
            const int32_t top = (content - element->GetHeight()) / 2;
            if (point.vertical >= top && point.vertical <= top + element->GetHeight() - 1)
                out = XiHandle<XiNodeElementV2Imp>(element);
            return;
        }
        ex += element->GetWidth() + kXiTreeV2ElementGap;
    }
}

// Gives the first element of the kind, or null when the row has none.
template <class Kind> static Kind* FindKind(const XiHandleArray& elements) {
    for (int32_t i = 0; i < elements.GetCount(); ++i) {
        XiImp* element = elements.AtAs<XiImp>(i);
        if (element->IsKindOf(Kind::StaticTypeId()))
            return static_cast<Kind*>(element);
    }
    return nullptr;
}

XiNodeTextElementV2Imp* XiCvTreeDisplayNodeImp::FindText() const {
    return FindKind<XiNodeTextElementV2Imp>(elements_);
}

XiNodeExpandBoxElementV2Imp* XiCvTreeDisplayNodeImp::FindExpandBox() const {
    return FindKind<XiNodeExpandBoxElementV2Imp>(elements_);
}

// A row may hold several bitmaps; this finds the first.
XiNodeBitmapElementV2Imp* XiCvTreeDisplayNodeImp::FindBitmap() const {
    return FindKind<XiNodeBitmapElementV2Imp>(elements_);
}

// --- State ------------------------------------------------------------------------------------

bool XiCvTreeDisplayNodeImp::IsExpanded() const {
    XiNodeExpandBoxElementV2Imp* box = FindExpandBox();
    return box && box->IsExpanded();
}

// Changes the box and tells the tree, and keeps track of whether the row's state differs from the
// node's general one. Does nothing when the row has no box or already has the wanted state.
void XiCvTreeDisplayNodeImp::SetExpanded(const bool& expand, XiExpandMemory memory) {
    XiNodeExpandBoxElementV2Imp* box = FindExpandBox();
    if (!box || box->IsExpanded() == expand)
        return;
    XiHandle<XiCvTreeDisplayNodeImp> keep(this);
    // The row tracks its own state only when StoreExpanded returns false.
    if (!node_->StoreExpanded(expand)) {
        if (memory == XiExpandMemory::kRemember) {
            Position();
            // The node's general state: a place of the node with no row.
            const XiCvTreeViewIndex general =
                XiMake<XiCvTreeViewIndexImp>(node_, -1, XiDbRowGroup(), XiCvTreeViewIndex());
            const bool generalState = node_->IsRowExpanded(general, false);
            // The box still holds the old state here, so differing from the general state means
            // the new state equals it. If the general state is collapsed, expanding sets
            // remembered_ and collapsing again clears it. Moving the box's SetExpanded above this
            // would reverse the answer.
            const bool backToGeneral = box->IsExpanded() != generalState;
            if (backToGeneral && remembered_) {
                remembered_ = false;
                ChangeKeep(false);
            } else if (!backToGeneral && !remembered_) {
                remembered_ = true;
                ChangeKeep(true);
            }
        } else if (remembered_) {
            // A change that is not to be remembered also ends an earlier remembering. The
            // remembered_ flag pairs each ChangeKeep(true) with one ChangeKeep(false).
            remembered_ = false;
            ChangeKeep(false);
        }
    }
    box->SetExpanded(expand);
    // The tree is told after the box has changed, so it finds the new state.
    if (!hidden_ && node_->GetTree())
        node_->GetTree()->RowExpandChanged(*this);
}

// Walks the places that follow this row in view order and sets the state of those below it.
// Expanding with levels 0 opens just this row.
void XiCvTreeDisplayNodeImp::ExpandLevels(const bool& expand, int16_t levels) {
    XiHandle<XiCvTreeDisplayNodeImp> keep(this);
    // Expanding opens the row itself as well, whatever the depth: the
    // statement that opens rows some levels deep must show those levels.
    if (levels == 0 || expand) {
        SetExpanded(expand, XiExpandMemory::kRemember);
        if (expand && levels == 0)
            return;
    }
    XiCvTreeV2Imp* tree = node_->GetTree();
    const int16_t level = node_->GetLevel();
    XiCvTreeViewIndex place;
    // The walk starts from a clone, so the row's own index_ goes on naming this row.
    index_->Clone(XiIndexRows::kCopied, XiIndexNode::kKept)->NextInView(place);
    // The first place that is not deeper than this row lies outside its subtree and ends the walk.
    while (place.IsSet() && place->GetNode()->GetLevel() > level) {
        const int32_t depth = place->GetNode()->GetLevel() - level;
        // With levels 2, expanding opens depths 1 and 2, while collapsing leaves depth 1 alone and
        // closes depth 2 and deeper.
        if ((expand && depth <= levels) || (!expand && levels <= depth)) {
            XiHandle<XiCvTreeDisplayNodeImp> row;
            if (tree)
                tree->FindDisplayRow(row, place);
            if (row.IsEmpty()) {
                // The new row reads its texts from the records of its own
                // place: the levels of a recursive node share their argument
                // rows, which may still show another level's record.
                place->GetNode()->PositionOn(place);
                row = XiMake<XiCvTreeDisplayNodeImp>(place);
                if (tree)
                    tree->AddDisplayRow(row);
            }
            row->SetExpanded(expand, XiExpandMemory::kRemember);
        }
        XiCvTreeViewIndex next;
        place->NextInView(next);
        place = next;
    }
}

void XiCvTreeDisplayNodeImp::SetHidden(const bool& hidden, const bool& relayout) {
    XiCvTreeV2Imp* tree = node_->GetTree();
    // Comes before the check for no change, so a row that is already hidden gives up the focus
    // too.
    if (hidden && focus_ && tree)
        tree->SetFocusRow(nullptr);
    if (hidden == hidden_)
        return;
    // Deselecting must come before hidden_ is set, because SetSelected ignores hidden rows; the
    // selection would otherwise stay on a row nobody sees.
    if (hidden && selected_) {
        const bool off = false;
        SetSelected(off);
    }
    hidden_ = hidden;
    if (relayout && IsExpanded() && tree)
        tree->RowExpandChanged(*this);
    if (XiNodeExpandBoxElementV2Imp* box = FindExpandBox())
        box->SetHidden(hidden);
    if (XiNodeTextElementV2Imp* text = FindText())
        text->SetHidden(hidden);
}

void XiCvTreeDisplayNodeImp::SetSelected(const bool& selected) {
    // Leaving on an unchanged state also keeps the ChangeKeep calls in pairs.
    if (hidden_ || selected_ == selected)
        return;
    selected_ = selected;
    if (XiNodeTextElementV2Imp* text = FindText())
        text->SetSelected(selected);
    ChangeKeep(selected);
    if (XiCvTreeV2Imp* tree = node_->GetTree())
        tree->AddToRepaint(*this);
}

// Changes just this row's flag; the tree's own focus row is set through SetFocusRow. The repaint
// is requested even when the flag stays the same, but the place is activated only when the focus
// is gained.
void XiCvTreeDisplayNodeImp::SetFocus(bool focus) {
    if (focus_ != focus) {
        focus_ = focus;
        ChangeKeep(focus);
        if (focus)
            index_->Activate(true);
    }
    if (XiCvTreeV2Imp* tree = node_->GetTree())
        tree->AddToRepaint(*this);
}

void XiCvTreeDisplayNodeImp::Revalidate() {
    // The old row number may no longer hold, so it is dropped whether or not the record is still
    // found.
    row_ = -1;
    if (index_->Resync())
        node_->InitDisplayNode(*this);
    else
        Discard();
}

// Finds or makes the row of the parent node. The result is empty for a top-level row, whose parent
// is the root.
void XiCvTreeDisplayNodeImp::ParentRow(XiHandle<XiCvTreeDisplayNodeImp>& out) {
    out.Reset();
    XiCvTreeScriptNodeV2Imp* parent = node_->GetParent();
    if (!parent || parent->IsRoot())
        return;
    XiCvTreeViewIndex place = index_->Clone(XiIndexRows::kNone, XiIndexNode::kKept);
    // A database node's place is one of its own instances, so its parent row belongs to the
    // enclosing place. Any other node shares the place of its parent. Both paths clone, since
    // SetNode below would otherwise change an index that is in use elsewhere.
    if (node_->GetDatabaseNode() == node_.Get())
        place = place->GetParent()->Clone(XiIndexRows::kNone, XiIndexNode::kKept);
    place->SetNode(parent);
    XiCvTreeV2Imp* tree = node_->GetTree();
    if (tree)
        tree->FindDisplayRow(out, place);
    if (out.IsSet())
        return;
    // The new row goes into the tree's cache, where the next search for this place can find it.
    out = XiMake<XiCvTreeDisplayNodeImp>(place);
    if (tree)
        tree->AddDisplayRow(out);
}

// Returns false when the key was used and true when it was not. Space runs the click action and,
// if RunClick returns false, toggles a row with children; it counts as used even if neither
// happened.
bool XiCvTreeDisplayNodeImp::OnKey(const XiKeyEvent& key) {
    if (key.key == kKeyEnter) {
        RunActivate();
        return false;
    }
    if (key.key != kKeySpace)
        return true;
    XiHandle<XiCvTreeDisplayNodeImp> keep(this);
    if (!RunClick()) {
        XiNodeExpandBoxElementV2Imp* box = FindExpandBox();
        if (box && box->HasChildren()) {
            const bool expand = !IsExpanded();
            SetExpanded(expand, XiExpandMemory::kRemember);
        }
    }
    return false;
}

void XiCvTreeDisplayNodeImp::ToolTipText(XiString& out) const {
    out = node_->GetTipText(index_);
}

void XiCvTreeDisplayNodeImp::Position() {
    node_->PositionOn(index_->Clone(XiIndexRows::kCopied, XiIndexNode::kKept));
}

bool XiCvTreeDisplayNodeImp::CanDrag() {
    return node_->CanDrag(*this);
}

void XiCvTreeDisplayNodeImp::RunActivate() {
    // The action may make the tree let go of its rows, so this handle keeps the row alive until
    // the call returns. The other Run methods and OnObjectChanged hold one for the same reason.
    XiHandle<XiCvTreeDisplayNodeImp> keep(this);
    node_->Activate(*this);
}

bool XiCvTreeDisplayNodeImp::RunClick() {
    XiHandle<XiCvTreeDisplayNodeImp> keep(this);
    return node_->RunClickAction(*this);
}

void XiCvTreeDisplayNodeImp::RunButton() {
    XiHandle<XiCvTreeDisplayNodeImp> keep(this);
    node_->RunButtonAction(*this);
}

void XiCvTreeDisplayNodeImp::RunSelectAction() {
    XiHandle<XiCvTreeDisplayNodeImp> keep(this);
    node_->RunSelectAction(*this);
}

bool XiCvTreeDisplayNodeImp::OnObjectChanged(const XiHandleArray& changes) {
    XiHandle<XiCvTreeDisplayNodeImp> keep(this);
    return node_->RefreshDisplayNode(changes, *this);
}
