/*
 * Runs the script statements that select, hide, expand, find and focus nodes of a tree control,
 * for either of two tree implementations. A factory function creates a statement from its
 * definition, the constructor reads its properties, Bind prepares the tree reference and arguments
 * for a context, and Execute does the work. Execute looks the tree up again on each run, evaluates
 * its arguments and then calls the first or the second tree class, whose methods differ. The
 * statements keep just the reference, the expressions and their flags between runs. A missing tree
 * or argument does not stop the script: Execute returns kXiExecuteGoOn on every path, and the
 * outcome shows in the result or in nothing having changed.
 */
#include "runtime/windows/actions/tree_actions.h"

#include <algorithm>
#include <cassert>

#include "core/defs/resource_reader.h"
#include "runtime/app/context.h"
#include "runtime/trees/tree.h"
#include "runtime/windows/actions/list_actions.h"
#include "runtime/windows/interface.h"
#include "script/actions/statement_results.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"

namespace {

// The AnyDepth property of a tree statement as the trees' path depth.
XiPathDepth DepthOf(uint8_t anyDepth) {
    return anyDepth != 0 ? XiPathDepth::kAnyDepth : XiPathDepth::kFromTop;
}

// A null argument reads as an empty text, so callers cannot tell the two apart.
XiString TextOf(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context) {
    const XiValue value = XiCvEvaluateArgument(argument, context);
    return value.IsSet() ? value.AsString() : XiString();
}

// A null argument counts as false: a null select flag means deselect, and a null visible flag
// means hide.
bool TruthOf(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context) {
    const XiValue value = XiCvEvaluateArgument(argument, context);
    return value.IsSet() && value.AsBoolean();
}

// The result may be unset, for instance when the caller wants no value; that is why it is tested
// before it is dereferenced.
void SetNull(const XiValue& result) {
    if (result.IsSet())
        result->SetNull(true);
}

// An empty text is delivered as null rather than as an empty string, so a script tests for null to
// learn that nothing was selected.
void SetText(const XiValue& result, const XiString& text) {
    if (!result.IsSet())
        return;
    if (text.IsEmpty())
        SetNull(result);
    else
        XiValue(result).AssignValue(XiValue(text));
}

// Adapts a statement's constructor to the function signature that RegisterAction takes. The
// context goes unused here because arguments are bound later, in Bind. The new action is handed
// over as a raw pointer.
template <class Action>
XiResActionImp* Create(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    return new Action(reader);
}

// The hide and show codes share one class; the template argument fixes the default that applies
// when the definition has no visible argument.
template <bool Hide>
XiResActionImp* CreateHide(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    return new XiCvActionTreeNodeHideImp(reader, Hide);
}

// The view name has a class of its own instead of just the flag, so that its Clone yields the same
// type again.
template <bool ViewName>
XiResActionImp* CreateSelected(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    if (ViewName)
        return new XiCvActionTreeSelectedViewNameImp(reader);
    return new XiCvActionTreeSelectedNodeNameImp(reader, false);
}

} // namespace

// Gives whichever tree is set as a plain control, or null when neither is. Callers use it both as
// the test for a usable tree and as the pointer to hold.
XiControlImp* XiCvTreeTarget::Any() const {
    assert(!(first && second) && "a tree is of one generation");
    assert((!missing || (!first && !second)) && "a missing control is no tree");
    return first ? static_cast<XiControlImp*>(first) : static_cast<XiControlImp*>(second);
}

// --- The shared part ------------------------------------------------------------

void XiCvTreeActionImp::ReadTreeProperties(XiResourceImp& reader, std::initializer_list<Argument> arguments,
                                           XiResKeywordId anyDepthId,
                                           std::vector<std::unique_ptr<ActionExpression>>* paths) {
    // The callback returns true for a child it has consumed and false for one it does not know.
    // The order of the tests matters for the node path: with a paths list each such child is
    // appended to it, without one the keyword falls through to the arguments, which is how
    // TreeStateChange takes its single path.
    XiCvReadEachChild(reader, [&](XiResKeywordId id) {
        if (id == kXiKwTreeControl) {
            tree_.ReadProperty(reader);
            return true;
        }
        // The keyword varies by statement: TreeNodeFind passes 3952, the others use the default
        // 3966.
        if (id == anyDepthId) {
            anyDepth_ = reader.GetBoolean() ? 1 : 0;
            return true;
        }
        if (paths && id == kXiKwTreeNodePath) {
            // The expression is added before it is read, so paths keep the order of the definition
            // and Execute handles them in that order.
            paths->push_back(std::make_unique<ActionExpression>());
            paths->back()->Read(reader);
            return true;
        }
        for (const Argument& argument : arguments)
            if (argument.id == id) {
                argument.expression->Read(reader);
                return true;
            }
        return false;
    });
}

// Statements override BindArguments rather than this method, so the tree reference is bound for
// all of them.
void XiCvTreeActionImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    tree_.Bind(context);
    BindArguments(context);
}

XiCvTreeTarget XiCvTreeActionImp::FindTree(const XiHandle<XiResVariableContextImp>& context) {
    return XiCvFindTree(tree_, context);
}

// There are three outcomes. No control leaves missing true and both pointers null; a tree sets one
// pointer; another kind of control leaves both null with missing false and reports message 3090.
// The pointers do not own the tree, so callers that go on to use it take a handle.
XiCvTreeTarget XiCvFindTree(ControlReference& reference, const XiHandle<XiResVariableContextImp>& context) {
    XiCvTreeTarget target;
    XiHandle<XiControlImp> control;
    reference.FindControl(control, FindInterfaceOf(context.Get()), context);
    if (control.IsEmpty())
        return target;
    // Set before the kind is tested, so a control that is no tree can still be told from an absent
    // one.
    target.missing = false;
    // The window's control tree holds the control while the statement runs.
    if (control->IsKindOf(XiCvTreeImp::StaticTypeId()))
        target.first = static_cast<XiCvTreeImp*>(control.Get());
    else if (control->IsKindOf(XiCvTreeV2Imp::StaticTypeId()))
        target.second = static_cast<XiCvTreeV2Imp*>(control.Get());
    else {
        XiString text;
        LookupString(text, kXiMsgNotATree, control->GetId());
        ReportActionNote(kXiErrContent, text);
    }
    return target;
}

// Called after the tree work, since that work is what moves the current rows. It does nothing when
// the target holds no tree.
void XiCvTreeActionImp::TellRunningNode(const XiCvTreeTarget& tree) {
    if (tree.first) {
        // The node on which the statement ran shows its records again.
        XiHandle<XiCvTreeAbstractNodeImp> node;
        tree.first->GetRunningNode(node);
        if (node.IsSet())
            node->LoadCurrentRows(true);
    } else if (tree.second) {
        // The operation moved the database cursors while it walked the rows;
        // a statement run from a row's action leaves them on that row again.
        tree.second->ActivateCurrentRow();
    }
}

// First-generation trees need no such step here. For the second generation it must come before a
// call that reads rows, otherwise the call would work on rows from before the refresh.
void XiCvTreeActionImp::EnsureUpToDate(const XiCvTreeTarget& tree) {
    if (tree.second)
        tree.second->RefreshRows();
}

// --- TreeNodeSelect -----------------------------------------------------------------

XiCvTreePathsActionImp::XiCvTreePathsActionImp(XiResourceImp& reader, XiResKeywordId flagId) {
    ReadTreeProperties(reader, {{flagId, &flag_}}, kXiKwTreeAnyDepth, &paths_);
}

// The paths are held by unique_ptr and cannot be copied by default, so each expression is
// duplicated in order. The defaulted copy constructors of the derived statements, and through them
// Clone, rely on this.
XiCvTreePathsActionImp::XiCvTreePathsActionImp(const XiCvTreePathsActionImp& other)
    : XiCvTreeActionImp(other), flag_(other.flag_) {
    for (const auto& path : other.paths_)
        paths_.push_back(std::make_unique<ActionExpression>(*path));
}

void XiCvTreePathsActionImp::BindArguments(const XiHandle<XiResVariableContextImp>& context) {
    for (auto& path : paths_)
        XiCvBindArgument(*path, context);
    XiCvBindArgument(flag_, context);
}

// Needs at least one path and the select argument; without either, nothing happens. The statement
// has no result, so a missing tree passes silently.
ExecuteStatus XiCvActionTreeNodeSelectImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                   const XiValue& result) {
    (void)result;
    if (paths_.empty() || flag_.IsEmpty())
        return kXiExecuteGoOn;
    const XiCvTreeTarget tree = FindTree(context);
    if (!tree.Any())
        return kXiExecuteGoOn;
    // Holds the tree by handle until Execute returns, because evaluating arguments and changing
    // nodes happen while the raw pointers in the target are still in use.
    XiHandle<XiControlImp> keep(tree.Any());
    // Evaluated once, so the same choice applies to all paths, while each path text is evaluated
    // just before its own use and after the earlier paths took effect.
    const bool select = TruthOf(flag_, context);
    for (auto& path : paths_) {
        const XiString text = TextOf(*path, context);
        if (tree.first) {
            tree.first->SelectNodesByPath(text, select, DepthOf(anyDepth_));
        } else {
            // The self-drawn tree selects the matching rows; it has no deselect.
            EnsureUpToDate(tree);
            tree.second->SelectByPath(text, DepthOf(anyDepth_));
        }
        TellRunningNode(tree);
    }
    return kXiExecuteGoOn;
}

// --- TreeNodeHide -------------------------------------------------------------------

ExecuteStatus XiCvActionTreeNodeHideImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                 const XiValue& result) {
    (void)result;
    if (paths_.empty())
        return kXiExecuteGoOn;
    const XiCvTreeTarget tree = FindTree(context);
    if (!tree.Any())
        return kXiExecuteGoOn;
    XiHandle<XiControlImp> keep(tree.Any());
    // The argument says visible, the trees expect hidden, hence the negation. With the hide code
    // and visible true, hide becomes false and the nodes are shown; with no argument, hide_
    // decides.
    const bool hide = flag_.IsEmpty() ? hide_ != 0 : !TruthOf(flag_, context);
    for (auto& path : paths_) {
        const XiString text = TextOf(*path, context);
        if (tree.first)
            tree.first->HideNodesByPath(text, hide, DepthOf(anyDepth_));
        else
            tree.second->SetHiddenByPath(text, hide, DepthOf(anyDepth_));
    }
    if (tree.first)
        TellRunningNode(tree);
    return kXiExecuteGoOn;
}

// --- TreeStateChange ----------------------------------------------------------------

XiCvActionTreeStateChangeImp::XiCvActionTreeStateChangeImp(XiResourceImp& reader) {
    // No paths list is passed, so the node path is read as an ordinary single argument.
    ReadTreeProperties(
        reader, {{kXiKwTreeExpand, &expand_}, {kXiKwTreeLevels, &levels_}, {kXiKwTreeNodePath, &path_}});
}

void XiCvActionTreeStateChangeImp::BindArguments(const XiHandle<XiResVariableContextImp>& context) {
    XiCvBindArgument(expand_, context);
    XiCvBindArgument(levels_, context);
    XiCvBindArgument(path_, context);
}

ExecuteStatus XiCvActionTreeStateChangeImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                    const XiValue& result) {
    // Without the expand argument the result is left untouched, whereas a missing tree sets it to
    // null.
    if (expand_.IsEmpty())
        return kXiExecuteGoOn;
    const XiCvTreeTarget tree = FindTree(context);
    if (!tree.Any()) {
        SetNull(result);
        return kXiExecuteGoOn;
    }
    XiHandle<XiControlImp> keep(tree.Any());
    const bool expand = TruthOf(expand_, context);
    // The default depends on the direction, so expand has to be evaluated first.
    int32_t levels = expand ? kXiTreeExpandAllLevels : 0;
    if (!levels_.IsEmpty()) {
        const XiValue value = XiCvEvaluateArgument(levels_, context);
        // A null or negative count becomes 0: a levels argument of -3 gives 0, and 5 stays 5. A
        // given argument replaces the default in both directions.
        levels = std::max(value.IsSet() ? value.AsInt() : 0, 0);
    }
    // An absent path gives an empty text, which stands for the whole tree.
    const XiString path = path_.IsEvaluable() ? TextOf(path_, context) : XiString();
    if (tree.first) {
        tree.first->ExpandNodesByPath(path, levels, expand, DepthOf(anyDepth_));
    } else {
        EnsureUpToDate(tree);
        // The second generation counts levels in 16 bits.
        levels = std::min<int32_t>(levels, INT16_MAX);
        // The clamp above keeps this cast from wrapping: 40000 becomes 32767, while the default of
        // 10000 passes unchanged.
        tree.second->SetStateByPath(path, static_cast<int16_t>(levels), expand, DepthOf(anyDepth_));
    }
    TellRunningNode(tree);
    return kXiExecuteGoOn;
}

// --- TreeSelectedNodeName, TreeSelectedViewName ------------------------------------------

XiCvActionTreeSelectedNodeNameImp::XiCvActionTreeSelectedNodeNameImp(XiResourceImp& reader, bool viewName)
    : viewName_(viewName ? 1 : 0) {
    SetResultType(XiResultTypeOf(kXiTypeVarString));
    // The definition is the tree reference itself, not a list of children, so ReadTreeProperties
    // is not used and anyDepth_ stays 0.
    tree_.ReadProperty(reader);
}

ExecuteStatus XiCvActionTreeSelectedNodeNameImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                         const XiValue& result) {
    // The statement exists for its result alone, so without one the tree is not even looked up.
    if (!result.IsSet())
        return kXiExecuteGoOn;
    const XiCvTreeTarget tree = FindTree(context);
    // With no tree, the node name answers null, while the view name leaves the result as it was.
    if (!tree.Any()) {
        if (!viewName_)
            SetNull(result);
        return kXiExecuteGoOn;
    }
    XiHandle<XiControlImp> keep(tree.Any());
    EnsureUpToDate(tree);
    XiString text;
    if (viewName_) {
        if (tree.first)
            tree.first->GetSelectedViewName(text);
        else
            text = tree.second->SelectedViewName();
    } else {
        if (tree.first)
            tree.first->GetSelectedNodePath(text);
        else
            text = tree.second->SelectedNodeName();
        TellRunningNode(tree);
    }
    // Covers the case of no selection too: text is then still empty and the result becomes null.
    SetText(result, text);
    return kXiExecuteGoOn;
}

// --- TreeNodeFind -------------------------------------------------------------------

XiCvActionTreeNodeFindImp::XiCvActionTreeNodeFindImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    ReadTreeProperties(
        reader,
        {{kXiKwTreeFindName, &name_}, {kXiKwTreeFindParent, &parent_}, {kXiKwTreeFindVariable, &variable_}},
        kXiKwTreeFindAnyDepth);
}

void XiCvActionTreeNodeFindImp::BindArguments(const XiHandle<XiResVariableContextImp>& context) {
    XiCvBindArgument(name_, context);
    XiCvBindArgument(parent_, context);
    XiCvBindArgument(variable_, context);
}

ExecuteStatus XiCvActionTreeNodeFindImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                 const XiValue& result) {
    // Set first, so the early return below and a search without a match both answer false. A
    // missing tree overrides this with null.
    XiCvSetBooleanResult(result, false);
    // Both the name and a variable to receive the path are required before the tree is looked up.
    if (name_.IsEmpty() || !variable_.IsEvaluable())
        return kXiExecuteGoOn;
    const XiCvTreeTarget tree = FindTree(context);
    if (!tree.Any()) {
        SetNull(result);
        return kXiExecuteGoOn;
    }
    XiHandle<XiControlImp> keep(tree.Any());
    const XiString parent = parent_.IsEmpty() ? XiString() : TextOf(parent_, context);
    const XiString name = TextOf(name_, context);
    XiString found;
    if (tree.first) {
        XiHandle<XiCvTreeAbstractNodeImp> node;
        if (!anyDepth_) {
            // Without any depth, the name has to be at exactly the joined path, counted from the
            // top.
            tree.first->FindNodeByPath(node, XiCvJoinNodePath(parent, name), XiPathDepth::kFromTop);
        } else {
            // The search starts at the root unless a parent path is given. The parent itself is
            // always located from the top; any depth applies to the name below it.
            XiHandle<XiCvTreeAbstractNodeImp> start(&tree.first->RootNode());
            if (!parent.IsEmpty())
                tree.first->FindNodeByPath(start, parent, XiPathDepth::kFromTop);
            XiHandleArray nodes(10);
            // Below a found parent the name may stand at any depth.
            if (start.IsSet() && !start->IsRoot()) {
                // Starting at the children keeps the parent itself from being the match when it
                // bears the searched name. Children are tried in order and the loop ends with the
                // first that yields a node, so a deep match under child 0 wins over child 1.
                for (int32_t i = 0; i < start->GetChildCount() && nodes.GetCount() == 0; ++i)
                    (void)start->ChildNodeAt(i)->FindByPath(name, nodes, XiPathFind::kFirst,
                                                            XiPathDepth::kAnyDepth);
            } else if (start.IsSet()) {
                (void)start->FindByPath(name, nodes, XiPathFind::kFirst, XiPathDepth::kAnyDepth);
            }
            if (nodes.GetCount() > 0)
                node = XiHandle<XiCvTreeAbstractNodeImp>(nodes.AtAs<XiCvTreeAbstractNodeImp>(0));
        }
        // When no node was found, found stays empty, and that emptiness is the signal for a failed
        // search further down.
        if (node.IsSet())
            node->GetPath(found, true);
    } else {
        // The parent path is where the search starts; with any depth the
        // name may match the last segments of a longer path.
        EnsureUpToDate(tree);
        found = tree.second->FindNodePath(parent, name, DepthOf(anyDepth_));
    }
    // Both generations answer true exactly when a node was found.
    if (!found.IsEmpty()) {
        // The result is true even when the variable yields no place to store the path. On a failed
        // search the variable is not written and keeps its earlier value.
        XiCvSetBooleanResult(result, true);
        XiValue place;
        variable_.Evaluate(place, XiExprContext(context), true);
        if (place.IsSet())
            place.AssignValue(XiValue(found));
        variable_.Release();
    }
    TellRunningNode(tree);
    return kXiExecuteGoOn;
}

// --- TreeNodeFocusSet ---------------------------------------------------------------

XiCvActionTreeNodeFocusSetImp::XiCvActionTreeNodeFocusSetImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    ReadTreeProperties(reader, {{kXiKwTreeNodePath, &path_}});
}

void XiCvActionTreeNodeFocusSetImp::BindArguments(const XiHandle<XiResVariableContextImp>& context) {
    XiCvBindArgument(path_, context);
}

ExecuteStatus XiCvActionTreeNodeFocusSetImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                     const XiValue& result) {
    // The answer is false until a node has really received the focus, which covers a missing path,
    // a missing tree and a path without a match.
    XiCvSetBooleanResult(result, false);
    if (path_.IsEmpty())
        return kXiExecuteGoOn;
    const XiCvTreeTarget tree = FindTree(context);
    if (!tree.Any())
        return kXiExecuteGoOn;
    XiHandle<XiControlImp> keep(tree.Any());
    const XiString path = TextOf(path_, context);
    if (tree.first) {
        XiHandle<XiCvTreeAbstractNodeImp> node;
        tree.first->FindNodeByPath(node, path, DepthOf(anyDepth_));
        if (node.IsSet()) {
            // Walks from the node's parent up to the top and opens the collapsed ones. The node
            // itself is not expanded.
            for (XiCvTreeAbstractNodeImp* up = node->ParentNode(); up; up = up->ParentNode())
                if (!up->IsExpanded())
                    up->SetExpanded(true);
            // Opening parents changes where rows lie, so the layout is renewed before scrolling;
            // otherwise the scroll would use outdated positions.
            tree.first->Relayout();
            // Scrolling needs the tree's window. Without one the focus is still set and the answer
            // is still true.
            if (tree.first->GetTreeWindow().IsSet())
                tree.first->ScrollNodeIntoView(XiHierNodeHandle(node.Get()));
            tree.first->SetFocusNode(node, true);
            XiCvSetBooleanResult(result, true);
        }
    } else {
        EnsureUpToDate(tree);
        // The second generation does the whole job in one call, and its return value becomes the
        // statement's answer.
        XiCvSetBooleanResult(result, tree.second->FocusByPath(path, DepthOf(anyDepth_)));
    }
    TellRunningNode(tree);
    return kXiExecuteGoOn;
}

// The chain stops at the first registration that fails: false then means that the statements
// before it are registered and those after it are not. Select and hide are registered under two
// codes each, with the same maker for both.
bool RegisterTreeStatements() {
    return RegisterAction(kXiKwTreeNodeSelectStatement, &Create<XiCvActionTreeNodeSelectImp>) &&
           RegisterAction(kXiKwTreeNodeHideStatement, &CreateHide<true>) &&
           RegisterAction(kXiKwTreeNodeShowStatement, &CreateHide<false>) &&
           RegisterAction(kXiKwTreeStateChangeStatement, &Create<XiCvActionTreeStateChangeImp>) &&
           RegisterAction(kXiKwTreeSelectedNodeNameStatement, &CreateSelected<false>) &&
           RegisterAction(kXiKwTreeSelectedViewNameStatement, &CreateSelected<true>) &&
           RegisterAction(kXiKwTreeNodeFindStatement, &Create<XiCvActionTreeNodeFindImp>) &&
           RegisterAction(kXiKwTreeNodeSelectStatement2, &Create<XiCvActionTreeNodeSelectImp>) &&
           RegisterAction(kXiKwTreeNodeHideStatement2, &CreateHide<true>) &&
           RegisterAction(kXiKwTreeNodeFocusSetStatement, &Create<XiCvActionTreeNodeFocusSetImp>);
}
