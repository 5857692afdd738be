#include "actions/db/list_row_actions.h"

#include "actions/db/action_frame.h"
#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/app/copies.h"
#include "runtime/lists/list.h"
#include "runtime/trees/tree.h"
#include "runtime/windows/actions/list_actions.h"
#include "runtime/windows/actions/tree_actions.h"
#include "runtime/windows/interface.h"
#include "script/actions/statement_results.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"

namespace {

template <class Action>
XiResActionImp* Create(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    return new Action(reader);
}

XiCvListImp* ListOf(const ObjectReference& reference) {
    return static_cast<XiCvListImp*>(reference.GetObject()); // resolved to the kind
}

// The first access row of the view's group; empty without one.
XiDbAccessRow ListRow(XiCvListImp& list) {
    const XiDbView& view = list.GetView();
    const XiDbRowGroup group = view.IsSet() ? view->GetRowGroup() : XiDbRowGroup();
    if (group.IsEmpty() || group->GetAccessRowCount() == 0)
        return XiDbAccessRow();
    return XiDbAccessRow(group->AccessRowAt(0));
}

XiString TableName(const XiDbTableImp* table) {
    return table ? table->GetName() : XiString();
}

} // namespace

// --- ListFocus -------------------------------------------------------------------

XiCvActionListFocusImp::XiCvActionListFocusImp(XiResourceImp& reader) : list_(reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        if (id == kXiKwListFocusRow) {
            row_.ReadProperty(reader);
            return true;
        }
        if (id == kXiKwFocusColumn) {
            column_.Read(reader);
            reader.MakeErrorReference(columnErrorReference_);
            return true;
        }
        return list_.ReadProperty(reader);
    });
}

XiCvActionListFocusImp::XiCvActionListFocusImp(const XiCvActionListFocusImp& other)
    : XiResActionImp(other), list_(other.list_), row_(other.row_),
      columnErrorReference_(other.columnErrorReference_), columnId_(other.columnId_), column_(other.column_) {
}

XiControlImp* XiCvActionListFocusImp::LookUpColumn(bool report, const XiError& at) {
    XiCvListImp* list = ListOf(list_);
    XiHandle<XiInterfaceImp> interface;
    if (list)
        list->GetInterface(interface);
    XiHandle<XiControlImp> found;
    if (interface.IsSet())
        interface->FindById(found, columnId_);
    XiStringId fault = 0;
    if (found.IsEmpty())
        fault = kXiMsgNoControlWithId;
    else if (!found->IsKindOf(XiCvColumnImp::StaticTypeId()))
        fault = kXiMsgNotAColumn;
    if (fault == 0)
        return found.Get(); // the window's control tree holds it
    if (report) {
        XiString text;
        LookupString(text, fault, columnId_);
        if (at.IsSet())
            XiCvReportAt(at, text);
        else
            ReportActionNote(kXiErrContent, text);
    }
    return nullptr;
}

void XiCvActionListFocusImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    list_.Resolve(FindInterfaceOf(context.Get()), XiCvListImp::StaticTypeId(), kXiMsgNotAList);
    row_.Resolve(context.Get(), true);
    XiCvBindArgument(column_, context);
    XiDbAccessRow named;
    row_.GetFirstAccessRow(named);
    XiCvListImp* list = ListOf(list_);
    if (named.IsEmpty() || !list)
        return;
    XiString text;
    const XiDbAccessRow shown = ListRow(*list);
    XiDbTableImp* listTable = shown.IsSet() ? shown->GetTable() : nullptr;
    if (!named->GetTable() && listTable) {
        LookupString(text, kXiMsgRowWithoutTable, row_.GetName().c_str());
        row_.ReportError(text);
        return;
    }
    if (!named->GetTable() && !listTable && shown.IsSet() && !named->IsCompatible(*shown)) {
        LookupString(text, kXiMsgRowOtherLayout, row_.GetName().c_str(), shown->GetName().c_str());
        row_.ReportError(text);
        return;
    }
    if (named->GetTable() && named->GetTable() != listTable) {
        LookupString(text, kXiMsgCopyOtherTables, TableName(named->GetTable()).c_str(),
                     TableName(listTable).c_str());
        row_.ReportError(text);
    }
    if (!column_.IsEmpty() && column_.Bound->IsConstant()) {
        const XiValue id = XiCvEvaluateArgument(column_, context);
        columnId_ = id.IsSet() ? id.AsInt() : -1;
        column_.Set(XiExpr());
        (void)LookUpColumn(columnErrorReference_.IsSet(), columnErrorReference_);
    }
}

ExecuteStatus XiCvActionListFocusImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                              const XiValue& result) {
    bool focused = false;
    XiControlImp* column = nullptr;
    if (!column_.IsEmpty()) {
        const XiValue id = XiCvEvaluateArgument(column_, context);
        columnId_ = id.IsSet() ? id.AsInt() : -1;
        column = LookUpColumn(true, XiError());
        if (!column) {
            XiCvSetBooleanResult(result, false);
            return kXiExecuteGoOn;
        }
    } else {
        column = LookUpColumn(false, XiError());
    }
    XiDbAccessRow named;
    row_.GetFirstAccessRow(named);
    XiCvListImp* list = ListOf(list_);
    if (named.IsSet() && list && list->GetView().IsSet()) {
        XiHandle<XiControlImp> keep(list);
        XiDbView view(list->GetView());
        auto copy = XiMake<XiDbRowGroupImp>(*view->GetRowGroup());
        copy->AssignAccessRow(*named);
        view->PrepareSeek(*copy);
        XiDbRowGroup target(copy);
        if (view->FindRecord(copy, target))
            focused = list->FocusRecord(target, column);
    }
    XiCvSetBooleanResult(result, focused);
    return kXiExecuteGoOn;
}

// --- ListRowSelect ---------------------------------------------------------------

XiCvActionListRowSelectImp::XiCvActionListRowSelectImp(XiResourceImp& reader) : list_(reader) {
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        if (id == kXiKwRowSelectRow) {
            rows_.push_back(std::make_unique<RowGroupReference>());
            rows_.back()->ReadProperty(reader);
            return true;
        }
        if (id == kXiKwRowSelectFlag) {
            select_.Read(reader);
            return true;
        }
        return list_.ReadProperty(reader);
    });
}

XiCvActionListRowSelectImp::XiCvActionListRowSelectImp(const XiCvActionListRowSelectImp& other)
    : XiResActionImp(other), list_(other.list_), select_(other.select_) {
    for (const auto& row : other.rows_)
        rows_.push_back(std::make_unique<RowGroupReference>(*row));
}

void XiCvActionListRowSelectImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    list_.Resolve(FindInterfaceOf(context.Get()), XiCvListImp::StaticTypeId(), kXiMsgNotAList);
    for (auto& row : rows_)
        row->Resolve(context.Get(), true);
    XiCvBindArgument(select_, context);
}

ExecuteStatus XiCvActionListRowSelectImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                  const XiValue& result) {
    (void)result;
    XiCvListImp* list = ListOf(list_);
    if (!list)
        return kXiExecuteGoOn;
    XiHandle<XiControlImp> keep(list);
    for (auto& row : rows_) {
        if (row->GetRowGroup().IsEmpty())
            continue;
        bool select = true;
        if (!select_.IsEmpty()) {
            const XiValue value = XiCvEvaluateArgument(select_, context);
            select = value.IsSet() && value.AsBoolean();
        }
        list->SelectRecord(row->GetRowGroup(), select);
    }
    return kXiExecuteGoOn;
}

// --- TreeSelectionIterate ----------------------------------------------------------

XiCvActionTreeSelectionIterateImp::XiCvActionTreeSelectionIterateImp(XiResourceImp& reader,
                                                                     const XiResVariableContext& context) {
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        if (id == kXiKwTreeControl) {
            tree_.ReadProperty(reader);
            return true;
        }
        if (id == kXiKwRowSelectRow) {
            target_.ReadProperty(reader);
            return true;
        }
        return ReadBaseProperty(reader, context);
    });
}

XiCvActionTreeSelectionIterateImp::XiCvActionTreeSelectionIterateImp(
    const XiCvActionTreeSelectionIterateImp& other)
    : XiCvActionBaseIterateImp(other), tree_(other.tree_), target_(other.target_) {}

void XiCvActionTreeSelectionIterateImp::Bind(const XiResVariableContext& context) {
    target_.Resolve(context.Get(), true);
    XiDbAccessRow first;
    target_.GetFirstAccessRow(first);
    if (first.IsEmpty())
        return;
    tree_.Bind(context);
    XiCvActionBaseIterateImp::Bind(context);
}

ExecuteStatus XiCvActionTreeSelectionIterateImp::Execute(const XiResVariableContext& context,
                                                         const XiValue& result) {
    running_ = context;
    const ExecuteStatus status = XiCvActionBaseIterateImp::Execute(context, result);
    running_.Reset();
    return status;
}

bool XiCvActionTreeSelectionIterateImp::Take(const XiDbRowGroup& record) {
    const XiDbRowGroup& target = target_.GetRowGroup();
    if (record.IsEmpty() || target.IsEmpty())
        return false;
    target->CopyFrom(*record);
    target->WriteBack();
    return true;
}

int32_t XiCvActionTreeSelectionIterateImp::GetCount() {
    if (first_)
        return first_->GetCollectedCount();
    return second_ ? nodes_.GetCount() : 0;
}

bool XiCvActionTreeSelectionIterateImp::First() {
    first_ = nullptr;
    second_ = nullptr;
    position_ = 0;
    const XiCvTreeTarget tree = XiCvFindTree(tree_, running_);
    const XiDbRowGroup& target = target_.GetRowGroup();
    if (!tree.Any() || target.IsEmpty())
        return false;
    // The node's records must be of the target's table; no message otherwise.
    const auto fits = [&](const auto& node) {
        return node.GetView().IsSet() && node.GetView()->GetTable() == target->GetFirstTable();
    };
    if (tree.first) {
        first_ = tree.first;
        XiHandle<XiCvTreeAbstractNodeImp> node;
        first_->GetFirstSelectedNode(node);
        if (node.IsEmpty() || !fits(*node) || !Take(node->GetRecord()))
            return false;
        node->LoadCurrentRows(true);
        return first_->CollectSelectedNodes();
    }
    second_ = tree.second;
    nodes_.RemoveAll();
    second_->RefreshRows();
    second_->CollectSelected(nodes_);
    if (nodes_.GetCount() == 0)
        return false;
    auto* row = nodes_.AtAs<XiCvTreeDisplayNodeImp>(0);
    XiDbView view;
    row->GetNode()->GetView(view);
    XiDbRowGroup record;
    row->GetRecord(record);
    if (view.IsEmpty() || view->GetTable() != target->GetFirstTable() || record.IsEmpty() ||
        record->GetFirstRow().IsEmpty())
        return false;
    target->AssignRow(*record->GetFirstRow());
    target->WriteBack();
    return true;
}

bool XiCvActionTreeSelectionIterateImp::Next() {
    if (first_) {
        XiHandle<XiCvTreeAbstractNodeImp> node;
        first_->NextCollectedNode(node);
        return node.IsSet() && Take(node->GetRecord());
    }
    if (!second_ || ++position_ >= nodes_.GetCount())
        return false;
    XiDbRowGroup record;
    nodes_.AtAs<XiCvTreeDisplayNodeImp>(position_)->GetRecord(record);
    return Take(record);
}

void XiCvActionTreeSelectionIterateImp::End(bool aborted) {
    (void)aborted;
    if (XiCvApplication* application = XiCvApplication::Get())
        application->UpdateDatabaseChangedState();
    if (first_) {
        if (XiCvTreeAbstractNodeImp* current = first_->GetFocusNode())
            current->LoadCurrentRows(true);
        first_->SelectionChanged();
    }
    first_ = nullptr;
    second_ = nullptr;
    nodes_.RemoveAll();
}

bool RegisterListRowStatements() {
    return RegisterAction(kXiKwListFocusStatement, &Create<XiCvActionListFocusImp>) &&
           RegisterAction(kXiKwListRowSelectStatement, &Create<XiCvActionListRowSelectImp>) &&
           RegisterAction(kXiKwTreeSelectionIterateStatement,
                          dbaction::CreateInContext<XiCvActionTreeSelectionIterateImp>) &&
           RegisterAction(kXiKwListRowSelectStatement2, &Create<XiCvActionListRowSelectImp>);
}
