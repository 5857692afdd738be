#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/defs/keyword.h"
#include "core/message_text.h"
#include "runtime/windows/references.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiControlImp;
class XiCvTreeImp;
class XiCvTreeV2Imp;
class XiResourceImp;

constexpr XiResKeywordId kXiKwTreeNodeSelectStatement = 3633;
constexpr XiResKeywordId kXiKwTreeNodeSelectStatement2 = 3803;
constexpr XiResKeywordId kXiKwTreeNodeHideStatement = 3634;
constexpr XiResKeywordId kXiKwTreeNodeHideStatement2 = 3804;
constexpr XiResKeywordId kXiKwTreeNodeShowStatement = 3635;
constexpr XiResKeywordId kXiKwTreeStateChangeStatement = 3636;
constexpr XiResKeywordId kXiKwTreeSelectedNodeNameStatement = 3678;
constexpr XiResKeywordId kXiKwTreeSelectedViewNameStatement = 3679;
constexpr XiResKeywordId kXiKwTreeNodeFindStatement = 3717;
constexpr XiResKeywordId kXiKwTreeNodeFocusSetStatement = 3951;
// Their properties.
constexpr XiResKeywordId kXiKwTreeControl = 3170;
constexpr XiResKeywordId kXiKwTreeNodePath = 3637;
constexpr XiResKeywordId kXiKwTreeSelect = 3638;
constexpr XiResKeywordId kXiKwTreeAnyDepth = 3966;
constexpr XiResKeywordId kXiKwTreeVisible = 3164;
constexpr XiResKeywordId kXiKwTreeExpand = 3609;
constexpr XiResKeywordId kXiKwTreeLevels = 3639;
constexpr XiResKeywordId kXiKwTreeFindName = 3714;
constexpr XiResKeywordId kXiKwTreeFindParent = 3715;
constexpr XiResKeywordId kXiKwTreeFindVariable = 3716;
constexpr XiResKeywordId kXiKwTreeFindAnyDepth = 3952;
// A control that is not a tree.
constexpr XiStringId kXiMsgNotATree = 3090;
// Levels of an expansion without a levels argument.
constexpr int32_t kXiTreeExpandAllLevels = 10000;

// The tree a statement names, of either generation; both null when the
// control is missing or is no tree (3090 reported).
struct XiCvTreeTarget {
    XiCvTreeImp* first = nullptr;
    XiCvTreeV2Imp* second = nullptr;
    bool missing = true; // no control of the id at all
    XiControlImp* Any() const;
};

// The tree of the reference's id in the interface of the running context.
XiCvTreeTarget XiCvFindTree(ControlReference& reference, const XiHandle<XiResVariableContextImp>& context);

// What every tree statement shares: the tree reference, finding the tree,
// and telling the node whose actions run that the tree changed.
class XiCvTreeActionImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvTreeActionImp, XiResActionImp)

public:
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

protected:
    XiCvTreeActionImp() = default;
    XiCvTreeActionImp(const XiCvTreeActionImp& other) = default;
    XiCvTreeTarget FindTree(const XiHandle<XiResVariableContextImp>& context);
    static void TellRunningNode(const XiCvTreeTarget& tree);
    // Fills and updates a second-generation tree before it is read.
    static void EnsureUpToDate(const XiCvTreeTarget& tree);
    // Binds the statement's own arguments after the tree reference.
    virtual void BindArguments(const XiHandle<XiResVariableContextImp>& context) { (void)context; }
    // One argument of a statement and the property that gives it.
    struct Argument {
        XiResKeywordId id;
        ActionExpression* expression;
    };
    // Reads the children: the tree id (3170), the any-depth flag (under its
    // keyword), the arguments and, when paths are given, every node path
    // (3637); any other child is reported as unknown.
    void ReadTreeProperties(XiResourceImp& reader, std::initializer_list<Argument> arguments,
                            XiResKeywordId anyDepthId = kXiKwTreeAnyDepth,
                            std::vector<std::unique_ptr<ActionExpression>>* paths = nullptr);

    ControlReference tree_;
    uint8_t anyDepth_ = 0;
};

// What TreeNodeSelect and TreeNodeHide share: node paths and one Boolean
// argument (select, respectively visible).
class XiCvTreePathsActionImp : public XiCvTreeActionImp {
    XI_TYPE_KIND(XiCvTreePathsActionImp, XiCvTreeActionImp)

protected:
    // Reads the paths, the tree, the any-depth flag and the argument of the id.
    XiCvTreePathsActionImp(XiResourceImp& reader, XiResKeywordId flagId);
    XiCvTreePathsActionImp(const XiCvTreePathsActionImp& other);
    void BindArguments(const XiHandle<XiResVariableContextImp>& context) override;

    std::vector<std::unique_ptr<ActionExpression>> paths_;
    ActionExpression flag_;
};

// TreeNodeSelect (3633, 3803): selects or deselects the nodes of each path.
class XiCvActionTreeNodeSelectImp : public XiCvTreePathsActionImp {
    XI_TYPE_KIND(XiCvActionTreeNodeSelectImp, XiCvTreePathsActionImp)

public:
    explicit XiCvActionTreeNodeSelectImp(XiResourceImp& reader)
        : XiCvTreePathsActionImp(reader, kXiKwTreeSelect) {}
    XiCvActionTreeNodeSelectImp(const XiCvActionTreeNodeSelectImp& other) = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionTreeNodeSelectImp>(*this); }
};

// TreeNodeHide (3634, 3804 hide; 3635 show): the visible argument, when
// given, decides instead of the code.
class XiCvActionTreeNodeHideImp : public XiCvTreePathsActionImp {
    XI_TYPE_KIND(XiCvActionTreeNodeHideImp, XiCvTreePathsActionImp)

public:
    XiCvActionTreeNodeHideImp(XiResourceImp& reader, bool hide)
        : XiCvTreePathsActionImp(reader, kXiKwTreeVisible), hide_(hide ? 1 : 0) {}
    XiCvActionTreeNodeHideImp(const XiCvActionTreeNodeHideImp& other) = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionTreeNodeHideImp>(*this); }

private:
    uint8_t hide_;
};

// TreeStateChange (3636): expands or collapses the nodes of the path (all
// of the tree without one), 10000 levels deep on expanding and 0 on
// collapsing unless the levels argument says otherwise.
class XiCvActionTreeStateChangeImp : public XiCvTreeActionImp {
    XI_TYPE_KIND(XiCvActionTreeStateChangeImp, XiCvTreeActionImp)

public:
    explicit XiCvActionTreeStateChangeImp(XiResourceImp& reader);
    XiCvActionTreeStateChangeImp(const XiCvActionTreeStateChangeImp& other) = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionTreeStateChangeImp>(*this); }

private:
    void BindArguments(const XiHandle<XiResVariableContextImp>& context) override;
    ActionExpression expand_, levels_, path_;
};

// TreeSelectedNodeName (3678) and TreeSelectedViewName (3679): the path of
// the first selected node, or the name of the view that supplies it; null
// when none.
class XiCvActionTreeSelectedNodeNameImp : public XiCvTreeActionImp {
    XI_TYPE_KIND(XiCvActionTreeSelectedNodeNameImp, XiCvTreeActionImp)

public:
    XiCvActionTreeSelectedNodeNameImp(XiResourceImp& reader, bool viewName);
    XiCvActionTreeSelectedNodeNameImp(const XiCvActionTreeSelectedNodeNameImp& other) = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionTreeSelectedNodeNameImp>(*this); }

private:
    uint8_t viewName_;
};

class XiCvActionTreeSelectedViewNameImp : public XiCvActionTreeSelectedNodeNameImp {
    XI_TYPE_KIND(XiCvActionTreeSelectedViewNameImp, XiCvActionTreeSelectedNodeNameImp)

public:
    explicit XiCvActionTreeSelectedViewNameImp(XiResourceImp& reader)
        : XiCvActionTreeSelectedNodeNameImp(reader, true) {}
    XiCvActionTreeSelectedViewNameImp(const XiCvActionTreeSelectedViewNameImp& other) = default;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionTreeSelectedViewNameImp>(*this); }
};

// TreeNodeFind (3717): the node of the name below the parent path; its full
// path goes into the variable and the result is whether one was found.
class XiCvActionTreeNodeFindImp : public XiCvTreeActionImp {
    XI_TYPE_KIND(XiCvActionTreeNodeFindImp, XiCvTreeActionImp)

public:
    explicit XiCvActionTreeNodeFindImp(XiResourceImp& reader);
    XiCvActionTreeNodeFindImp(const XiCvActionTreeNodeFindImp& other) = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionTreeNodeFindImp>(*this); }

private:
    void BindArguments(const XiHandle<XiResVariableContextImp>& context) override;
    ActionExpression name_, parent_, variable_;
};

// TreeNodeFocusSet (3951): the node of the path becomes the focus node, its
// parents opened and the node scrolled into view.
class XiCvActionTreeNodeFocusSetImp : public XiCvTreeActionImp {
    XI_TYPE_KIND(XiCvActionTreeNodeFocusSetImp, XiCvTreeActionImp)

public:
    explicit XiCvActionTreeNodeFocusSetImp(XiResourceImp& reader);
    XiCvActionTreeNodeFocusSetImp(const XiCvActionTreeNodeFocusSetImp& other) = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionTreeNodeFocusSetImp>(*this); }

private:
    void BindArguments(const XiHandle<XiResVariableContextImp>& context) override;
    ActionExpression path_;
};

// Registers the tree statements under their codes.
[[nodiscard]] bool RegisterTreeStatements();
