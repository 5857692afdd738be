// The records through which checkpoint differences become changes of the
// project's definition trees.

#include "actions/db/definition_records.h"

#include <cassert>

namespace {

// The content of a node of a value-holding kind, copied into the node's own
// value object; the expression and the binary of the kinds that hold them.
void CopyContent(XiResNodeImp& into, const XiResNodeImp& from) {
    const XiValue& value = from.GetValue();
    if (value.IsSet() && into.GetValue().IsSet())
        XiValue(into.GetValue()).AssignValue(value);
    if (from.GetExpression().IsSet())
        (void)into.SetExpression(from.GetExpression());
    if (from.GetBlob().IsSet())
        (void)into.SetBinary(from.GetBlob());
}

} // namespace

XiResNode CopyNodeTree(const XiResNode& node) {
    if (node.IsEmpty())
        return XiResNode();
    XiResNode copy = XiMake<XiResNodeImp>(node->GetProperty(), node->GetOrder(), false);
    CopyContent(*copy, *node);
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
        XiResNode child;
        node->GetChild(child, i);
        (void)copy->AddChild(CopyNodeTree(child), kXiLinkParent);
    }
    return copy;
}

NodeReplacement::NodeReplacement(const XiResNode& target, const XiResNode& child, int32_t positionA,
                                 const XiResNode& sourceParent, const XiResNode& newNode, int32_t positionB,
                                 const XiString& fileName)
    : target_(target), sourceParent_(sourceParent), child_(child), newNode_(newNode), positionA_(positionA),
      positionB_(positionB), fileName_(fileName) {
    assert(target.IsSet());
    if (target_.IsSet())
        target_->GetRoot(root_);
}

void NodeReplacement::Apply() {
    if (target_.IsEmpty())
        return;
    if (child_.IsSet()) {
        if (sourceParent_.IsEmpty())
            (void)target_->RemoveChild(child_);
        else if (newNode_.IsSet())
            CopyContent(*child_, *newNode_);
        return;
    }
    if (newNode_.IsSet()) {
        (void)target_->InsertChildAt(-1, CopyNodeTree(newNode_), kXiLinkParent);
        return;
    }
    while (target_->GetChildCount() > 0) {
        XiResNode first;
        target_->GetChild(first, 0);
        (void)target_->RemoveChild(first);
    }
    for (int32_t i = 0; sourceParent_.IsSet() && i < sourceParent_->GetChildCount(); ++i) {
        XiResNode child;
        sourceParent_->GetChild(child, i);
        (void)target_->AddChild(CopyNodeTree(child), kXiLinkParent);
    }
}

ChangedResource& ApplyAndNote(NodeReplacement& replacement, ChangedResourceList& changed) {
    replacement.Apply();
    for (const std::unique_ptr<ChangedResource>& record : changed)
        if (record->GetFileName().Equals(replacement.GetFileName()))
            return *record;
    changed.push_back(std::make_unique<ChangedResource>(replacement.GetRoot(), replacement.GetFileName()));
    return *changed.back();
}
