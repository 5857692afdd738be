// The self-drawn tree's selection, focus and the operations of the tree
// statements over node paths.
#include "runtime/trees/tree_v2_control.h"

#include <string>
#include <vector>

#include "core/xin_services.h"
#include "runtime/trees/tree_v2_path_pattern.h"

namespace {

// The instance positions of a place from the top level down.
std::vector<int32_t> PositionsOf(const XiCvTreeViewIndexImp& place) {
    std::vector<int32_t> positions;
    for (const XiCvTreeViewIndexImp* p = &place; p; p = p->GetParent().Get())
        positions.insert(positions.begin(), p->GetPosition());
    return positions;
}

XiString WithSlash(const XiString& text) {
    if (!text.IsEmpty() && text.c_str()[0] == '/')
        return text;
    return XiString(("/" + std::string(text.c_str())).c_str());
}

// What a walk over the places does after a place.
enum class Walk {
    kStop,         // ends the walk
    kInto,         // goes on with the place's children, if any
    kPastChildren, // goes on after the place's children: none of them can be wanted
};

// Whether a definition at or below the node is recursive: the levels of a
// recursive node share their argument rows, so that a place is shown
// right only after its own records are copied back into them.
bool HasRecursiveNode(const XiCvTreeScriptNodeV2Imp& node) {
    if (node.IsRecursive())
        return true;
    for (int32_t i = 0; i < node.GetChildCount(); ++i)
        if (HasRecursiveNode(*node.ChildPointer(i)))
            return true;
    return false;
}

// The path of a place of a walk: its text and how many slashes it holds,
// both valid only for the call that is given them.
struct PlacePath {
    const std::string& text;
    int32_t slashes;
};

int32_t SlashCount(const char* text) {
    int32_t n = 0;
    for (const char* c = text; *c; ++c)
        n += *c == '/' ? 1 : 0;
    return n;
}

// Calls fn(place, path) for every place in view order until it answers
// kStop; the children of a place whose answer is kPastChildren are not
// visited. Each place is made just before fn sees it, which leaves the
// nodes on its records: without recursive nodes the places hold positions
// only (a copy of every record walked is most of a walk's cost), and fn
// gives a place it keeps its records with Kept.
template <class Fn> void WalkPlacesPruned(const XiCvTreeV2Imp& tree, Fn&& fn) {
    const bool recursive = HasRecursiveNode(tree.RootNode());
    const XiIndexRows rows = recursive ? XiIndexRows::kCopied : XiIndexRows::kNone;
    // The ancestor rows of the last place, outermost first, each with the
    // length and slashes of its path: in view order a place's parent row is
    // among them, so that its path is the parent's and one segment, and one
    // text holds the path of the last place. A level of a recursive node
    // reads the argument rows it shares with the others: its paths are made
    // whole.
    struct Level {
        const XiCvTreeScriptNodeV2Imp* node;
        size_t length;
        int32_t slashes;
    };
    std::vector<Level> levels;
    std::string text;
    // Every node of the tree reads its expressions in the root's context.
    XiHandle<XiResVariableContextImp> context;
    tree.RootNode().GetContext(context);
    const auto pathOf = [&](const XiCvTreeViewIndex& place) {
        XiCvTreeScriptNodeV2Imp* node = place->GetNode();
        if (recursive) {
            text = tree.PathOf(place).c_str();
            return PlacePath{text, SlashCount(text.c_str())};
        }
        while (!levels.empty() && levels.back().node != node->GetParent())
            levels.pop_back();
        node->PositionOn(place);
        if (levels.empty() && !node->GetParent()->IsRoot()) {
            // Not reached from its parent row: made whole.
            XiString path;
            node->GetPath(path);
            text = path.c_str();
            levels.push_back(Level{node, text.size(), SlashCount(text.c_str())});
            return PlacePath{text, levels.back().slashes};
        }
        const int32_t slashes = levels.empty() ? 0 : levels.back().slashes;
        text.resize(levels.empty() ? 0 : levels.back().length);
        const XiString segment = node->PathSegment(context);
        text += '/';
        text += segment.c_str();
        levels.push_back(Level{node, text.size(), slashes + 1 + SlashCount(segment.c_str())});
        return PlacePath{text, levels.back().slashes};
    };
    XiCvTreeViewIndex place;
    tree.TopViewIndex()->NextInView(place, rows);
    while (place.IsSet()) {
        const Walk walk = fn(place, pathOf(place));
        if (walk == Walk::kStop)
            return;
        // The step makes new places over the records of this one and
        // changes none of them; a row made for a place takes a copy of it.
        XiCvTreeViewIndex next;
        if (walk == Walk::kPastChildren)
            place->NextPastChildren(next, rows);
        else
            place->NextInView(next, rows);
        place = next;
    }
}

// A place of the walk as a place kept past it: with its records, so that
// it is found again by them.
XiCvTreeViewIndex Kept(const XiCvTreeViewIndex& place) {
    return place->GetRows().IsSet() ? place : place->Clone(XiIndexRows::kCopied, XiIndexNode::kKept);
}

} // namespace

// --- Places and rows --------------------------------------------------------------------------

XiString XiCvTreeV2Imp::PathOf(const XiCvTreeViewIndex& place) const {
    XiString path;
    if (place.IsEmpty())
        return path;
    place->GetNode()->PositionOn(place);
    place->GetNode()->GetPath(path);
    return path;
}

XiHandle<XiCvTreeDisplayNodeImp> XiCvTreeV2Imp::RowForPlace(const XiCvTreeViewIndex& place) {
    XiHandle<XiCvTreeDisplayNodeImp> row;
    FindDisplayRow(row, place);
    if (row.IsEmpty()) {
        row = XiMake<XiCvTreeDisplayNodeImp>(place);
        AddDisplayRow(row);
    }
    return row;
}

int32_t XiCvTreeV2Imp::RowOfNode(XiCvTreeDisplayNodeImp& row) {
    int32_t position = 0;
    if (!root_->LocateRow(row, TopViewIndex(), &position))
        return -1;
    return row.GetRow();
}

void XiCvTreeV2Imp::RevealRow(XiCvTreeDisplayNodeImp& row) {
    XiHandle<XiCvTreeDisplayNodeImp> up;
    row.ParentRow(up);
    bool topCollapsed = false;
    while (up.IsSet()) {
        topCollapsed = !up->IsExpanded();
        const bool expand = true;
        up->SetExpanded(expand, XiExpandMemory::kRemember);
        XiHandle<XiCvTreeDisplayNodeImp> next;
        up->ParentRow(next);
        up = next;
    }
    if (topCollapsed)
        for (int32_t i = 0; i < rows_.GetCount(); ++i)
            rows_.AtAs<XiCvTreeDisplayNodeImp>(i)->SetRow(-1);
    if (panes_.first_.IsSet())
        panes_.first_->EnsureVisible(row);
    if (panes_.second_.IsSet())
        panes_.second_->Refresh();
    InvalidateAll();
}

void XiCvTreeV2Imp::ActivateCurrentRow() {
    if (currentRows_.GetCount() > 0)
        currentRows_.AtAs<XiCvTreeDisplayNodeImp>(currentRows_.GetCount() - 1)->Position();
}

// --- Selection --------------------------------------------------------------------------------

void XiCvTreeV2Imp::SelectRow(XiCvTreeDisplayNodeImp& row, XiRowSelect how) {
    const bool extend = how.extend, toggle = how.toggle, setFocus = how.setFocus;
    XiHandle<XiControlImp> keep(this);
    XiHandle<XiCvTreeDisplayNodeImp> keepRow(&row);
    bool changed = false;
    if (setFocus && focus_.Get() != &row) {
        SetFocusRow(&row);
        changed = true;
    }
    XiCvTreeScriptNodeV2Imp* node = row.GetNode();
    if (!(look_.multipleSelection_ && extend && anchor_.IsSet() && anchor_->GetNode() != node)) {
        XiHandleArray before(10);
        CollectSelected(before);
        XiCvTreeScriptNodeV2Imp* firstBefore =
            before.GetCount() ? before.AtAs<XiCvTreeDisplayNodeImp>(0)->GetNode() : nullptr;
        const bool off = false, on = true;
        if (!toggle || !look_.multipleSelection_)
            for (int32_t i = 0; i < before.GetCount(); ++i)
                if (before.AtAs<XiCvTreeDisplayNodeImp>(i) != &row)
                    before.AtAs<XiCvTreeDisplayNodeImp>(i)->SetSelected(off);
        if (!extend || anchor_.IsEmpty()) {
            if (!(toggle && firstBefore && firstBefore != node)) {
                XiHandleArray now(10);
                CollectSelected(now);
                if (now.GetCount() == 0 ||
                    now.AtAs<XiCvTreeDisplayNodeImp>(0)->GetNode()->AllowsMultipleSelection()) {
                    const bool select = !(toggle && row.IsSelected());
                    row.SetSelected(select);
                }
                if (anchor_.IsSet())
                    anchor_->ReleaseKeep();
                anchor_.Reset();
                if (node->AllowsMultipleSelection()) {
                    anchor_ = XiHandle<XiCvTreeDisplayNodeImp>(&row);
                    row.AddKeep();
                }
            }
        } else if (look_.multipleSelection_ && node->AllowsMultipleSelection() &&
                   anchor_->GetNode() == node && anchor_.Get() != &row) {
            // The range between the two in view order, whichever is higher.
            XiCvTreeDisplayNodeImp* first = anchor_.Get();
            XiCvTreeDisplayNodeImp* last = &row;
            if (PositionsOf(*last->ViewIndex()) < PositionsOf(*first->ViewIndex()))
                std::swap(first, last);
            first->SetSelected(on);
            last->SetSelected(on);
            XiCvTreeViewIndex place;
            first->ViewIndex()->Clone(XiIndexRows::kCopied, XiIndexNode::kKept)->NextInView(place);
            while (place.IsSet() && !last->ViewIndex()->Matches(place, true)) {
                if (place->GetNode() == node)
                    RowForPlace(place)->SetSelected(on);
                XiCvTreeViewIndex next;
                place->NextInView(next);
                place = next;
            }
        }
        NotifyNewlySelected(before);
        changed = true;
    }
    if (changed && IsCreated()) {
        XiRect rect;
        GetRect(rect);
        Paint(rect);
    }
}

// --- Paths ------------------------------------------------------------------------------------------

bool XiCvTreeV2Imp::PathMatches(const XiString& path, const XiString& pattern, XiPathDepth reach) {
    // Working copies cut from the end: each step ends the text at the
    // slash before its last segment, so that the segments are compared in
    // place (a path of a few levels fits the strings' own buffer).
    std::string p(path.c_str()), q(pattern.c_str());
    size_t pl = p.size(), ql = q.size();
    while (pl >= 2 && ql >= 2) {
        const size_t ps = p.rfind('/', pl - 1), qs = q.rfind('/', ql - 1);
        const char* pathSegment = ps == std::string::npos ? p.c_str() : p.c_str() + ps + 1;
        const char* patternSegment = qs == std::string::npos ? q.c_str() : q.c_str() + qs + 1;
        if (!XiString::MatchWildcardText(pathSegment, patternSegment, 0))
            return false;
        pl = ps == std::string::npos ? 0 : ps;
        ql = qs == std::string::npos ? 0 : qs;
        p[pl] = '\0';
        q[ql] = '\0';
    }
    if (ql == 0)
        return pl == 0 || reach == XiPathDepth::kAnyDepth;
    return false;
}

bool XiCvTreeV2Imp::MayMatchBelow(const XiString& path, const XiString& pattern, XiPathDepth reach) {
    // From the top a path matches only a pattern of as many segments, and
    // every level below a place adds a segment to its path.
    return reach == XiPathDepth::kAnyDepth || SlashCount(path.c_str()) < SlashCount(pattern.c_str());
}

void XiCvTreeV2Imp::SelectByPath(const XiString& patternText, XiPathDepth reach) {
    XiHandle<XiControlImp> keep(this);
    const XiCvTreePathPattern pattern(WithSlash(patternText), reach);
    XiHandleArray matches(10);
    WalkPlacesPruned(*this, [&](const XiCvTreeViewIndex& place, const PlacePath& path) {
        const Walk onward = pattern.MayMatchBelow(path.slashes) ? Walk::kInto : Walk::kPastChildren;
        if (!pattern.Matches(path.text))
            return onward;
        XiCvTreeScriptNodeV2Imp* first =
            matches.GetCount() ? matches.AtAs<XiCvTreeDisplayNodeImp>(0)->GetNode() : nullptr;
        if (first && first != place->GetNode())
            return onward;
        XiHandle<XiCvTreeDisplayNodeImp> row = RowForPlace(Kept(place));
        matches.Append(row);
        return look_.multipleSelection_ && row->GetNode()->AllowsMultipleSelection() ? onward : Walk::kStop;
    });
    if (matches.GetCount() == 0)
        return;
    XiHandleArray before(10);
    CollectSelected(before);
    XiCvTreeDisplayNodeImp* firstBefore =
        before.GetCount() ? before.AtAs<XiCvTreeDisplayNodeImp>(0) : nullptr;
    const bool keepOthers = look_.multipleSelection_ && firstBefore &&
                            firstBefore->GetNode()->AllowsMultipleSelection() &&
                            firstBefore->GetNode() == matches.AtAs<XiCvTreeDisplayNodeImp>(0)->GetNode();
    const bool off = false, on = true;
    if (!keepOthers)
        for (int32_t i = 0; i < before.GetCount(); ++i)
            before.AtAs<XiCvTreeDisplayNodeImp>(i)->SetSelected(off);
    for (int32_t i = 0; i < matches.GetCount(); ++i)
        matches.AtAs<XiCvTreeDisplayNodeImp>(i)->SetSelected(on);
    NotifyNewlySelected(before);
}

void XiCvTreeV2Imp::SetHiddenByPath(const XiString& patternText, bool hidden, XiPathDepth reach) {
    XiHandle<XiControlImp> keep(this);
    if (!paint_.refreshed_)
        Refresh();
    const std::string pattern(WithSlash(patternText).c_str());
    const size_t cut = pattern.rfind('/');
    const XiString parentPattern(pattern.substr(0, cut).c_str());
    const std::string last = pattern.substr(cut + 1);
    const auto hideMatching = [&](XiCvTreeScriptNodeV2Imp& parent, const XiString& childPattern) {
        bool any = false;
        for (int32_t i = 0; i < parent.GetChildCount(); ++i) {
            XiCvTreeScriptNodeV2Imp* child = parent.ChildPointer(i);
            XiString path;
            child->GetPath(path);
            if (PathMatches(path, childPattern, reach)) {
                child->SetHidden(hidden);
                any = true;
            }
        }
        return any;
    };
    if (parentPattern.IsEmpty()) {
        (void)hideMatching(*root_, XiString(("/" + last).c_str()));
        return;
    }
    const XiString childPattern((std::string(parentPattern.c_str()) + "/" + last).c_str());
    const XiCvTreePathPattern parents(parentPattern, reach);
    WalkPlacesPruned(*this, [&](const XiCvTreeViewIndex& place, const PlacePath& path) {
        if (parents.Matches(path.text)) {
            XiHandle<XiCvTreeDisplayNodeImp> row = RowForPlace(Kept(place));
            place->GetNode()->PositionOn(place);
            if (hideMatching(*place->GetNode(), childPattern) && hidden)
                (void)row->ViewIndex()->Resync();
        }
        return parents.MayMatchBelow(path.slashes) ? Walk::kInto : Walk::kPastChildren;
    });
}

void XiCvTreeV2Imp::SetStateByPath(const XiString& patternText, int16_t depth, bool expanded,
                                   XiPathDepth reach) {
    XiHandle<XiControlImp> keep(this);
    XinCursorWaitBegin();
    SetUpdating(true);
    XiString pattern = WithSlash(patternText);
    if (patternText.IsEmpty()) {
        pattern = XiString("/*");
        reach = XiPathDepth::kFromTop; // every row of the top level
    }
    // The rows to change first: expanding changes the places the walk meets.
    XiHandleArray rows(10);
    // Each row is kept in the cache until all have changed: expanding one
    // lays the panes out, which drops the rows no one keeps, and a row
    // expanded outside the cache would be forgotten.
    const XiCvTreePathPattern wanted(pattern, reach);
    WalkPlacesPruned(*this, [&](const XiCvTreeViewIndex& place, const PlacePath& path) {
        if (wanted.Matches(path.text)) {
            rows.Append(RowForPlace(Kept(place)));
            rows.AtAs<XiCvTreeDisplayNodeImp>(rows.GetCount() - 1)->AddKeep();
        }
        return wanted.MayMatchBelow(path.slashes) ? Walk::kInto : Walk::kPastChildren;
    });
    // The rows are counted and the panes laid out once, at the end.
    const bool outerBatch = !expandBatch_;
    expandBatch_ = true;
    for (int32_t i = 0; i < rows.GetCount(); ++i)
        rows.AtAs<XiCvTreeDisplayNodeImp>(i)->ExpandLevels(expanded, depth);
    if (outerBatch)
        expandBatch_ = false;
    for (int32_t i = 0; i < rows.GetCount(); ++i)
        rows.AtAs<XiCvTreeDisplayNodeImp>(i)->ReleaseKeep();
    RenumberRows();
    if (outerBatch && layoutOwed_) {
        layoutOwed_ = false;
        InvalidateAll();
    }
    SetUpdating(false);
}

XiString XiCvTreeV2Imp::SelectedNodeName() {
    XiHandleArray selected(10);
    CollectSelected(selected);
    if (selected.GetCount() == 0)
        return {};
    XiCvTreeDisplayNodeImp* row = selected.AtAs<XiCvTreeDisplayNodeImp>(0);
    row->Position();
    XiString path;
    row->GetNode()->GetPath(path);
    return path;
}

XiString XiCvTreeV2Imp::SelectedViewName() {
    XiHandleArray selected(10);
    CollectSelected(selected);
    if (selected.GetCount() == 0)
        return {};
    XiDbView view;
    selected.AtAs<XiCvTreeDisplayNodeImp>(0)->GetNode()->GetView(view);
    return view.IsSet() ? view->GetName() : XiString();
}

XiString XiCvTreeV2Imp::FindNodePath(const XiString& startText, const XiString& patternText,
                                     XiPathDepth reach) {
    const bool fromTop = startText.IsEmpty() || std::string(startText.c_str()) == "/";
    const XiCvTreePathPattern start(WithSlash(startText), reach), pattern(WithSlash(patternText), reach);
    bool started = fromTop;
    XiString found;
    WalkPlacesPruned(*this, [&](const XiCvTreeViewIndex&, const PlacePath& path) {
        const bool wanted =
            pattern.MayMatchBelow(path.slashes) || (!started && start.MayMatchBelow(path.slashes));
        const Walk onward = wanted ? Walk::kInto : Walk::kPastChildren;
        if (!started) {
            started = start.Matches(path.text);
            return onward;
        }
        if (!pattern.Matches(path.text))
            return onward;
        found = XiString(path.text.c_str());
        return Walk::kStop;
    });
    return found;
}

bool XiCvTreeV2Imp::FocusByPath(const XiString& patternText, XiPathDepth reach) {
    const XiCvTreePathPattern pattern(WithSlash(patternText), reach);
    XiCvTreeViewIndex match;
    WalkPlacesPruned(*this, [&](const XiCvTreeViewIndex& place, const PlacePath& path) {
        if (!pattern.Matches(path.text))
            return pattern.MayMatchBelow(path.slashes) ? Walk::kInto : Walk::kPastChildren;
        match = Kept(place);
        return Walk::kStop;
    });
    if (match.IsEmpty())
        return false;
    XiHandle<XiCvTreeDisplayNodeImp> row = RowForPlace(match);
    if (focus_.Get() != row.Get())
        SetFocusRow(row.Get());
    RevealRow(*row);
    return true;
}
