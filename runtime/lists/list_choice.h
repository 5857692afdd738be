#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/expr/expr_node.h"
#include "script/model/action.h"

class XiCvInterfaceImp;
class XiCvListImp;
class XiResVariableContextImp;

// Choosing a row of a data-bound list, as a drop-down's list is used: the
// select action (installed at run time with the interface it runs in, its
// opener's), the accept action of the definition, the initial keys a
// drop-down positions its list by, and the drop-down mark with which the
// list closes its window after a choice.
//
// A member of its list. SelectRow and AcceptSelection stay virtual on the
// list (list kinds choose otherwise); the list's AcceptSelection runs
// Accept. GUI thread only.
class XiCvListChoice {
public:
    explicit XiCvListChoice(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListChoice(const XiCvListChoice&) = delete;
    XiCvListChoice& operator=(const XiCvListChoice&) = delete;

    // A clone of the group, bound in the interface's context, runs when the
    // user chooses a record.
    void SetSelectAction(const XiResAction& group, XiCvInterfaceImp* interface);
    bool HasSelectAction() const noexcept { return hasSelectAction_; }
    const XiResAction& GetSelectAction() const noexcept { return selectAction_; }
    // Runs the select action, when there is one, with the interface's context.
    void RunSelectAction();

    // The action Accept runs; kept as given and bound by Bind.
    void SetAcceptAction(const XiResAction& action) { acceptAction_ = action; }
    void Bind(const XiHandle<XiResVariableContextImp>& context);
    // Runs the accept action with the interface's context.
    void Accept();

    void AddInitialKey(const XiExpr& key) { initialKeys_.Append(key); }
    int32_t GetInitialKeyCount() const noexcept { return initialKeys_.GetCount(); }
    // With the mark the list closes its window after a choice.
    void SetDropDownMark(bool on) noexcept { dropDownMark_ = on; }
    bool HasDropDownMark() const noexcept { return dropDownMark_; }

    // The user chose the record at the index: it becomes the view's current
    // record, the select action runs, and a drop-down closes its window.
    // False when there is no such record.
    bool Choose(int32_t index);
    // Runs the row action (the definition's in the list's own context, else
    // the select action in its opener's) with the owning interface's
    // modification check off, then closes the window when the list closes
    // after a choice.
    void ChooseRow();
    // Whether a row action or a select action would run on a choice.
    bool HasRowAction() const;

private:
    // The interface the actions run in: the select action's, else the list's.
    XiCvInterfaceImp* ActionInterface() const;

    XiCvListImp& list_;
    XiResAction selectAction_;
    XiCvInterfaceImp* actionInterface_ = nullptr; // where the select action runs; not counted
    bool hasSelectAction_ = false;
    XiResAction acceptAction_;      // 3295; empty when none
    XiHandleArray initialKeys_{10}; // XiExprImp
    bool dropDownMark_ = false;
};
