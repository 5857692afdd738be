// Comparison of snapshot trees: a recorded tree against the one taken again
// at playback, child by child, and the ReplayError rows of what differs.
// Each finding is also kept as a difference entry that the test author may
// accept later; its row carries the entry's number, never its address.

#include <cassert>
#include <cstring>
#include <string>

#include "core/defs/text_writer.h"
#include "core/error.h"
#include "core/expr/expr_identifier.h"
#include "testrec/test_controller.h"

namespace {

// Rows of this type carry the number of a difference entry in their node column, which
// FindNodeDifference and ReplaceNode take.
constexpr int32_t kXiTestErrorNode = 110;
constexpr XiResKeywordId kXiKwListRow = 3842;
constexpr XiResKeywordId kXiKwRowSelected = 3638;
constexpr XiResKeywordId kXiKwFirstRowValue = 1028;

// The keyword of the child that tells apart several nodes of a keyword
// under one parent; 0 for a keyword without one.
XiResKeywordId IdentifyingKeyword(XiResKeywordId id) {
    // A case here decides both how nodes of the keyword are matched and how their messages are
    // worded. Without one, a repeatable node is told apart by its own value and any other by its
    // keyword alone.
    switch (id) {
    case 1003:
    case 3002:
    case 3148:
    case 3434:
        return 1004;
    case 3000:
    case 3115:
    case 3116:
    case 3121:
    case 3122:
    case 3123:
    case 3124:
    case 3282:
    case 3621:
    case 3713:
        return 1050;
    case 3607:
    case 3608:
        return 3024;
    case 3839:
        return 1812;
    case 3841:
        return 3579;
    case 3842:
        return 3037;
    default:
        return 0;
    }
}

// The text of an expression as a script writes it.
constexpr int32_t kXiExprTextScript = 3;

// An expression node (a list row's values) keeps its expression, not a
// value: a literal counts as its value, another expression as its text.
bool HasValue(const XiResNodeImp& node) {
    const XiResPropertyKind kind = node.GetKind();
    if (kind == kXiKindExpression)
        return node.GetExpression().IsSet();
    // A composite never counts as having a value; CompareRecordedChild looks at its children
    // instead.
    return kind != kXiKindNone && kind != kXiKindComposite && !node.GetValue().IsNull();
}

// The node's value as text; empty without a value.
XiString ValueText(const XiResNodeImp* node) {
    // Null is accepted, so the handle of a child that was not found can be passed on. No node, no
    // value and an empty value all give empty text, so a caller that must tell a missing value
    // from an empty one compares HasValue too.
    if (!node || !HasValue(*node))
        return XiString();
    if (node->GetKind() != kXiKindExpression)
        return node->GetValue().AsString();
    const XiExpr& expression = node->GetExpression();
    // Only a literal is evaluated, as it needs nothing from the context, which is empty here.
    // Other expressions are compared as written, so two spellings of the same result count as
    // different.
    if (expression->IsKindOf(XiExprValueImp::StaticTypeId())) {
        XiValue value;
        expression->Evaluate(value, XiExprContext());
        return value.IsSet() && !value->IsNull() ? value.AsString() : XiString();
    }
    XiString text;
    expression->ToTextAs(text, kXiExprTextScript);
    return text;
}

// The value text of the node's first child of the keyword.
XiString IdentityText(const XiResNodeImp& node, XiResKeywordId key) {
    // A node that lacks the identifying child gives empty text, and so matches another node that
    // lacks it.
    XiResNode child;
    node.FindChild(child, key);
    return ValueText(child.Get());
}

// The comparison is exact, upper and lower case included.
bool SameText(const XiString& a, const XiString& b) {
    return std::strcmp(a.c_str(), b.c_str()) == 0;
}

const XiString& NameOf(const XiResNodeImp& node) {
    return node.GetProperty()->GetName();
}

XiResNode Handle(XiResNodeImp* node) {
    return XiResNode(node);
}

} // namespace

// --- Matching ----------------------------------------------------------------------------

XiResProperty XiCvTestControllerImp::GetIdentifyingProperty(const XiResBasePropertyImp& definition) {
    // The result is empty when the keyword has no identifying child and also when the definition
    // lacks that property. Callers then pass key 0 to FindMatchingNode, which falls back on the
    // value or the keyword.
    XiResProperty found;
    const XiResKeywordId key = IdentifyingKeyword(definition.GetId());
    if (key != 0)
        definition.FindPropertyById(found, key, nullptr);
    return found;
}

// Looks among the children of other for the counterpart of node: by the text of the identifying
// child if key is set, by the node's own value if it is repeatable, and otherwise by keyword
// alone. A match is not used up, so two equal recorded values both find the same played node.
XiResNode XiCvTestControllerImp::FindMatchingNode(const XiResNodeImp& other, const XiResNodeImp& node,
                                                  XiResKeywordId key) {
    const XiResKeywordId id = node.GetKeywordId();
    XiResNode candidate;
    other.FindChild(candidate, id);
    if (candidate.IsEmpty())
        return XiResNode();
    const XiString identity = key != 0 ? IdentityText(node, key) : XiString();
    const bool repeatable = node.GetProperty()->IsRepeatable();
    // Only the run of consecutive children that begins at the first child
    // of the keyword is searched.
    for (int32_t j = other.IndexOf(candidate.Get()); j >= 0 && j < other.GetChildCount(); ++j) {
        XiResNodeImp* c = other.ChildAt(j);
        if (c->GetKeywordId() != id)
            break;
        // Stays true for a child that is neither keyed nor repeatable: the first one of the
        // keyword is the counterpart whatever its value, and the values are compared later by
        // CompareRecordedChild.
        bool matches = true;
        if (key != 0)
            matches = SameText(IdentityText(*c, key), identity);
        else if (repeatable)
            matches = HasValue(*c) == HasValue(node) && SameText(ValueText(c), ValueText(&node));
        if (matches)
            return Handle(c);
    }
    return XiResNode();
}

// --- Trees -------------------------------------------------------------------------------

void XiCvTestControllerImp::CompareNodes(const XiResNode& recorded, const XiResNode& played,
                                         const XiString& path, const XiString& file) {
    // Works in two passes. The first goes over the recorded children and finds deletions, changed
    // values and differences further down; the second goes over the played children and looks only
    // for insertions.
    assert(recorded.IsSet() && played.IsSet());
    const XiResNodeImp& a = *recorded;
    const XiResNodeImp& b = *played;
    // Messages name the place from the inside out. For a node called Field with the path Window,
    // suffix is " in Window." and inner is "Field in Window", which the next level receives as its
    // path. At the top the path is empty and suffix is just the full stop.
    XiString suffix;
    if (path.IsEmpty())
        suffix = XiString(".");
    else
        suffix.Format(" in %s.", path.c_str());
    XiString inner;
    if (path.IsEmpty())
        inner = NameOf(a);
    else
        inner.Format("%s in %s", NameOf(a).c_str(), path.c_str());

    for (int32_t i = 0; i < a.GetChildCount(); ++i)
        CompareRecordedChild(recorded, played, Handle(a.ChildAt(i)), suffix, inner, file);

    // The search runs the other way here, from the played child into the recorded tree. A child
    // that finds a counterpart is passed over, since values and deeper levels belong to the first
    // pass.
    for (int32_t i = 0; i < b.GetChildCount(); ++i) {
        const XiResNodeImp& y = *b.ChildAt(i);
        const XiResProperty d = GetIdentifyingProperty(*y.GetProperty());
        const XiResKeywordId k = d.IsSet() ? d->GetId() : 0;
        if (FindMatchingNode(a, y, k).IsSet())
            continue;
        // The wording follows the way the node was matched, so the text in brackets is the one the
        // search compared.
        XiString message;
        if (d.IsEmpty() && y.GetProperty()->IsRepeatable())
            message.Format("Property %s(%s) has been inserted into %s", NameOf(y).c_str(),
                           ValueText(&y).c_str(), NameOf(b).c_str());
        else if (d.IsEmpty())
            message.Format("Property %s has been inserted into %s", NameOf(y).c_str(), NameOf(b).c_str());
        else
            message.Format("%s with %s(%s) has been inserted into %s", NameOf(y).c_str(),
                           d->GetName().c_str(), IdentityText(y, k).c_str(), NameOf(b).c_str());
        message.Append(suffix);
        // An inserted node has no recorded counterpart, so the recorded side of the entry holds
        // the parent and an empty child.
        RecordNodeDifference(message, std::make_unique<XiCvTestNodeDifference>(
                                          recorded, XiResNode(), -1, played, Handle(b.ChildAt(i)), -1, file));
    }
}

// Ends in one of three ways for a recorded child: a finding, a descent into its children, or
// nothing when the values agree. A child without a counterpart is reported as a whole and its own
// children are not walked.
void XiCvTestControllerImp::CompareRecordedChild(const XiResNode& recorded, const XiResNode& played,
                                                 const XiResNode& child, const XiString& suffix,
                                                 const XiString& inner, const XiString& file) {
    const XiResNodeImp& a = *recorded;
    const XiResNodeImp& x = *child;
    const XiResProperty d = GetIdentifyingProperty(*x.GetProperty());
    const XiResKeywordId k = d.IsSet() ? d->GetId() : 0;
    const XiResNode m = FindMatchingNode(*played, x, k);
    XiString message;
    if (m.IsEmpty()) {
        if (d.IsEmpty() && x.GetProperty()->IsRepeatable()) {
            message.Format("Property %s(%s) has been deleted from %s", NameOf(x).c_str(),
                           ValueText(&x).c_str(), NameOf(a).c_str());
        } else if (d.IsEmpty()) {
            message.Format("Property %s has been deleted from %s", NameOf(x).c_str(), NameOf(a).c_str());
        } else {
            // The definition can have an identifying property while this node lacks the child; the
            // message then names the node alone instead of showing empty brackets.
            XiResNode identifying;
            x.FindChild(identifying, k);
            if (identifying.IsSet())
                message.Format("%s with %s(%s) has been deleted from %s", NameOf(x).c_str(),
                               d->GetName().c_str(), ValueText(identifying.Get()).c_str(), NameOf(a).c_str());
            else
                message.Format("%s has been deleted from %s", NameOf(x).c_str(), NameOf(a).c_str());
        }
        message.Append(suffix);
        // For a deletion both played handles are empty, the parent's too, whereas an insertion
        // keeps both parents.
        RecordNodeDifference(message, std::make_unique<XiCvTestNodeDifference>(
                                          recorded, child, -1, XiResNode(), XiResNode(), -1, file));
        return;
    }
    // Composites are compared by content. List rows go to CompareListRow, which respects the order
    // of the values, and the others recurse with inner as the new path.
    if (x.GetKind() == kXiKindComposite) {
        if (x.GetKeywordId() == kXiKwListRow)
            CompareListRow(child, m, file);
        else
            CompareNodes(child, m, inner, file);
        return;
    }
    // HasValue is compared besides the text because a missing value and an empty string both read
    // as empty text, yet count as a difference.
    if (HasValue(x) == HasValue(*m) && SameText(ValueText(&x), ValueText(m.Get())))
        return;
    message.Format("Values '%s' and '%s' don't match for property '%s' in '%s'", ValueText(&x).c_str(),
                   ValueText(m.Get()).c_str(), NameOf(x).c_str(), NameOf(a).c_str());
    message.Append(suffix);
    RecordNodeDifference(message,
                         std::make_unique<XiCvTestNodeDifference>(recorded, child, -1, played, m, -1, file));
}

// --- List rows ---------------------------------------------------------------------------

void XiCvTestControllerImp::CompareListRow(const XiResNode& recorded, const XiResNode& played,
                                           const XiString& file) {
    // Gives at most two findings for a row: one about its selection and one about its values. The
    // value text of the first child names the row in the messages, and a row without children has
    // an empty name.
    const XiResNodeImp& a = *recorded;
    const XiResNodeImp& b = *played;
    const XiString rowA = ValueText(a.GetChildCount() > 0 ? a.ChildAt(0) : nullptr);
    XiResNode sa, sb;
    a.FindChild(sa, kXiKwRowSelected);
    b.FindChild(sb, kXiKwRowSelected);
    XiString message;
    // Only the presence of the selection child counts, not its value. When both rows have it or
    // neither does, nothing is recorded.
    if (sa.IsSet() && sb.IsEmpty()) {
        message.Format("Row %s was previously selected in View in List.", rowA.c_str());
        RecordNodeDifference(message, std::make_unique<XiCvTestNodeDifference>(recorded, sa, -1, XiResNode(),
                                                                               XiResNode(), -1, file));
    } else if (sa.IsEmpty() && sb.IsSet()) {
        // This message names the played row by its own first value, while the others name the
        // recorded one.
        const XiString rowB = ValueText(b.GetChildCount() > 0 ? b.ChildAt(0) : nullptr);
        message.Format("Row %s was not previously selected in View in List.", rowB.c_str());
        RecordNodeDifference(message, std::make_unique<XiCvTestNodeDifference>(recorded, XiResNode(), -1,
                                                                               played, sb, -1, file));
    }

    // Every child after the first value child counts as a value, whatever
    // its keyword.
    XiResNode va, vb;
    a.FindChild(va, kXiKwFirstRowValue);
    b.FindChild(vb, kXiKwFirstRowValue);
    // ia and ib are the index of the child after the current one: a first value at index 2 gives
    // 3. A side without any value keeps 0, which is never used, because the loop does not run or
    // breaks in its first round.
    int32_t ia = va.IsSet() ? a.IndexOf(va.Get()) + 1 : 0;
    int32_t ib = vb.IsSet() ? b.IndexOf(vb.Get()) + 1 : 0;
    const char* finding = nullptr;
    // Walks both rows in step until they run out together or the first finding is made. Recorded
    // 1, 2, 3 against played 1, 2 agree for two rounds; then vb is empty and the row is missing
    // values.
    while (va.IsSet() || vb.IsSet()) {
        if (va.IsEmpty()) {
            finding = "Row %s has extra values in View in List.";
            break;
        }
        if (vb.IsEmpty()) {
            finding = "Row %s is missing values in View in List.";
            break;
        }
        if (!SameText(ValueText(va.Get()), ValueText(vb.Get()))) {
            finding = "Values don't match in row %s in View in List.";
            break;
        }
        va = ia < a.GetChildCount() ? Handle(a.ChildAt(ia++)) : XiResNode();
        vb = ib < b.GetChildCount() ? Handle(b.ChildAt(ib++)) : XiResNode();
    }
    if (!finding)
        return;
    message.Format(finding, rowA.c_str());
    // The finding concerns the values as a whole, so the entry holds the two rows and no child on
    // either side.
    RecordNodeDifference(message, std::make_unique<XiCvTestNodeDifference>(recorded, XiResNode(), -1, played,
                                                                           XiResNode(), -1, file));
}

// --- Difference entries ------------------------------------------------------------------

void XiCvTestControllerImp::RecordNodeDifference(const XiString& message,
                                                 std::unique_ptr<XiCvTestNodeDifference> entry) {
    assert(entry);
    // Numbers are never reused while the controller lives, so a stale
    // NodeInfo can only find nothing.
    const int32_t info = nextNodeInfo_++;
    // The list owns the entry from here on, and the row gets only the number. The entry goes in
    // first, so the number can already be found when the row is stored.
    nodeDifferences_.push_back({info, std::move(entry)});
    StoreReplayError(kXiTestErrorNode, message, XiString(), XiString(), XiString(), 0, 0, info);
}

// Null for an unknown number. The entry still belongs to the list, so the pointer is good only
// until ReplaceNode or ClearDifferences removes it; adding further entries does not move it.
XiCvTestNodeDifference* XiCvTestControllerImp::FindNodeDifference(int32_t info) {
    for (auto& [number, entry] : nodeDifferences_)
        if (number == info)
            return entry.get();
    return nullptr;
}

// Accepts one difference: the entry is applied, changed snapshots are noted in changedSnapshots_,
// and the entry is removed, so a number works once. The result says whether the number was found.
bool XiCvTestControllerImp::ReplaceNode(int32_t info) {
    for (auto it = nodeDifferences_.begin(); it != nodeDifferences_.end(); ++it) {
        if (it->first != info)
            continue;
        (void)ApplyAndNote(*it->second, changedSnapshots_);
        // erase makes the iterator invalid, so the loop must end here.
        nodeDifferences_.erase(it);
        return true;
    }
    return false;
}

// Writes each changed snapshot to its own file and returns the names that failed; with save false
// the changes are dropped unwritten. The list is emptied either way, so a second call has nothing
// left to write.
std::vector<XiString> XiCvTestControllerImp::SaveReplacements(bool save) {
    std::vector<XiString> failed;
    if (save) {
        for (const auto& changed : changedSnapshots_) {
            const auto errors = XiMake<XiErrorGroupImp>(0);
            XiHandle<XiResOutputTextImp> output(
                new XiResOutputTextImp(changed->GetFileName(), XiError(errors), 0));
            bool good =
                output->IsOpen() && changed->GetRoot()->WriteTo(output, kXiWriteRootHeader, kXiWriteInOrder);
            // Close stands first so that it runs after a failed open or write too, and its own
            // failure counts like theirs.
            good = output->Close() && good;
            if (!good)
                failed.push_back(changed->GetFileName());
        }
    }
    changedSnapshots_.clear();
    return failed;
}

// Forgets the entries, the changed snapshots not yet saved and the error flag. Playback calls this
// before its first row, so accepted replacements have to be saved before the next playback.
void XiCvTestControllerImp::ClearDifferences() {
    nodeDifferences_.clear();
    changedSnapshots_.clear();
    replayError_ = false;
}
