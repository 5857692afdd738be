#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "actions/db/iterate_actions.h"
#include "actions/db/row_references.h"
#include "core/message_text.h"
#include "runtime/windows/references.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiControlImp;
class XiCvTreeImp;
class XiCvTreeV2Imp;
class XiResourceImp;

constexpr XiResKeywordId kXiKwListFocusStatement = 3353;
constexpr XiResKeywordId kXiKwListRowSelectStatement = 3675;
constexpr XiResKeywordId kXiKwListRowSelectStatement2 = 3805;
constexpr XiResKeywordId kXiKwTreeSelectionIterateStatement = 3684;
constexpr XiResKeywordId kXiKwListFocusRow = 3344;
constexpr XiResKeywordId kXiKwRowSelectRow = 3148;
constexpr XiResKeywordId kXiKwRowSelectFlag = 3638;
constexpr XiStringId kXiMsgRowOtherLayout = 3255;
constexpr XiStringId kXiMsgNotAColumn = 3055;

// ListFocus (3353): the list row that shows the named row's current record
// gets the focus, in the column of the id when one is given. The result:
// whether the focus was set.
class XiCvActionListFocusImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionListFocusImp, XiResActionImp)

public:
    explicit XiCvActionListFocusImp(XiResourceImp& reader);
    XiCvActionListFocusImp(const XiCvActionListFocusImp& other);

    // Resolves the list and the row, checks that the row fits the list's
    // view (3028, 3255, 3043) and looks a literal column up at once.
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionListFocusImp>(*this); }

private:
    // The list's column of the id; reports 3002 or 3055 when asked to.
    XiControlImp* LookUpColumn(bool report, const XiError& at);

    ObjectReference list_;
    RowGroupReference row_;
    XiError columnErrorReference_;
    int32_t columnId_ = -1;
    ActionExpression column_;
};

// ListRowSelect (3675, 3805): the list rows that show the current records
// of the named rows are selected, or deselected when the argument is false.
class XiCvActionListRowSelectImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionListRowSelectImp, XiResActionImp)

public:
    explicit XiCvActionListRowSelectImp(XiResourceImp& reader);
    XiCvActionListRowSelectImp(const XiCvActionListRowSelectImp& other);

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionListRowSelectImp>(*this); }

private:
    ObjectReference list_;
    std::vector<std::unique_ptr<RowGroupReference>> rows_;
    ActionExpression select_;
};

// TreeSelectionIterate (3684): the body runs once for every selected node
// of the tree, the node's record in the target row (whose table must be the
// first node's view's table).
class XiCvActionTreeSelectionIterateImp : public XiCvActionBaseIterateImp {
    XI_TYPE_KIND(XiCvActionTreeSelectionIterateImp, XiCvActionBaseIterateImp)

public:
    XiCvActionTreeSelectionIterateImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionTreeSelectionIterateImp(const XiCvActionTreeSelectionIterateImp& other);

    void Bind(const XiResVariableContext& context) override;
    // Keeps the running context for the walk, in which the tree is found.
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionTreeSelectionIterateImp>(*this); }
    int32_t GetCount() override;
    bool First() override;
    bool Next() override;
    void End(bool aborted) override;

private:
    // The target row takes the node's record and writes it back.
    bool Take(const XiDbRowGroup& record);

    XiCvTreeImp* first_ = nullptr;    // while iterating; held by the window
    XiCvTreeV2Imp* second_ = nullptr; // while iterating; held by the window
    ControlReference tree_;
    RowGroupReference target_;
    XiHandleArray nodes_{10}; // the second generation's selected nodes
    int32_t position_ = 0;
    XiResVariableContext running_; // the context of the run, for finding the tree
};

// Registers the three statements under their codes.
[[nodiscard]] bool RegisterListRowStatements();
