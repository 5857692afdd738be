#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/defs/node.h"
#include "core/object.h"
#include "core/string.h"

// A new tree like the node's: the same property definitions and orders,
// the values, expressions and binaries copied (never shared), the children
// copied in order and linked to their copies. Source references and clients
// are not copied. Empty for an empty node.
XiResNode CopyNodeTree(const XiResNode& node);

// A proposed change of a definition tree, kept until a tester accepts it.
// What it changes follows from which handles are set:
//
//   child  source parent  new node   change
//   set    empty          any        the child is removed from the target
//   set    set            set        the child's value takes the new node's
//   set    set            empty      nothing
//   empty  any            set        a copy of the new node is inserted among
//                                    the target's children (at the end, as
//                                    the children's orders allow)
//   empty  any            empty      the target's children are replaced by
//                                    copies of the source parent's children
//
// The record holds every node counted, so the nodes outlive a project tree
// that drops them.
class NodeReplacement {
public:
    // REQUIRES: target is set. The root is found from the target.
    NodeReplacement(const XiResNode& target, const XiResNode& child, int32_t positionA,
                    const XiResNode& sourceParent, const XiResNode& newNode, int32_t positionB,
                    const XiString& fileName);

    NodeReplacement(const NodeReplacement&) = delete;
    NodeReplacement& operator=(const NodeReplacement&) = delete;

    // Carries the change out on the target (nothing without one).
    void Apply();

    const XiResNode& GetRoot() const noexcept { return root_; }
    const XiResNode& GetTarget() const noexcept { return target_; }
    const XiString& GetFileName() const noexcept { return fileName_; }
    int32_t GetPositionA() const noexcept { return positionA_; }
    int32_t GetPositionB() const noexcept { return positionB_; }

private:
    XiResNode root_;         // the topmost parent of the target
    XiResNode target_;       // whose children or child value change
    XiResNode sourceParent_; // whose children become the target's; may be empty
    XiResNode child_;        // the child to remove or to give a new value; may be empty
    XiResNode newNode_;      // the node to add, or whose value the child takes; may be empty
    int32_t positionA_;      // carried with the proposal; -1 when none
    int32_t positionB_;      // likewise
    XiString fileName_;      // the definition file that holds the target
};

// A definition file whose tree was changed by an applied replacement.
class ChangedResource {
public:
    ChangedResource(const XiResNode& root, const XiString& fileName) : root_(root), fileName_(fileName) {}

    const XiResNode& GetRoot() const noexcept { return root_; }
    const XiString& GetFileName() const noexcept { return fileName_; }

private:
    XiResNode root_;
    XiString fileName_;
};

using ChangedResourceList = std::vector<std::unique_ptr<ChangedResource>>;

// Applies the replacement and notes its file in the list, unless a record
// of the same file name (compared with case) is there already; answers the
// record of the file.
ChangedResource& ApplyAndNote(NodeReplacement& replacement, ChangedResourceList& changed);
