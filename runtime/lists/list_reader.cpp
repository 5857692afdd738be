// The data-bound list's definition: its construction from a node, its
// property reader and its creator in the object map.
#include "runtime/lists/list_reader.h"
#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "runtime/app/context.h"
#include "runtime/app/reader_steps.h"
#include "runtime/controls/bound_control.h"
#include "runtime/lists/change_empty_list.h"
#include "runtime/lists/list.h"
#include "runtime/lists/list_client.h"
#include "runtime/lists/list_steps.h"
#include "runtime/windows/interface.h"
#include "script/model/action_group.h"
#include "xi/classes/res_registry.h"

namespace {

XiCvInterfaceImp* RuntimeInterfaceOf(const XiHandle<XiResInterfaceImp>& interface) {
    if (interface.IsEmpty() || !interface->IsKindOf(XiCvInterfaceImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiCvInterfaceImp*>(interface.Get());
}

XiHandle<XiResVariableContextImp> ContextOf(XiCvInterfaceImp* interface) {
    if (!interface)
        return {};
    return XiHandle<XiResVariableContextImp>(interface->GetContext().Get());
}

// Reports the message of the id, formatted with the arguments, on the node.
template <typename... A> void ReportOn(XiResourceImp& node, int32_t id, const A&... args) {
    XiString message;
    LookupString(message, id, args...);
    node.ReportError(message);
}

} // namespace

XiHandle<XiImp>& XiCvListImp::Create(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& argument,
                                     const XiHandle<XiResInterfaceImp>& interface) {
    out = XiHandle<XiImp>(new XiCvListImp(node, XiCvCreatorInterface(argument, interface)));
    return out;
}

XiCvListImp::XiCvListImp() : client_(XiMake<XiCvListClientImp>(this)) {}

XiCvListImp::XiCvListImp(XiResourceImp& node, XiCvInterfaceImp* interface) : XiCvListImp() {
    reader_.ReadDefinition(node, interface);
}

void XiCvListReader::ReadDefinition(XiResourceImp& node, XiCvInterfaceImp* interface) {
    // Handles taken while the definition is read must not end the list.
    list_.IncRef();
    XiCvReadListProperties(list_, node, interface);
    if (list_.view_.IsEmpty())
        ReportOn(node, kXiMsgViewRequired);
    list_.CreateSelectionTable(interface, node.GetErrors());
    // Without a multi-line column every row is one line high.
    bool multiLine = false;
    for (int32_t i = 0; i < list_.columns_.GetColumnObjectCount() && !multiLine; ++i)
        multiLine = list_.Columns().ColumnObjectAt(i)->IsMultiLine();
    if (!multiLine)
        list_.SetLinesPerCell(1);
    list_.definedSize_.Keep();
    list_.DecRef();
}

bool XiCvListImp::ReadProperty(XiResourceImp& node, const XiHandleBase& second,
                               const XiHandle<XiResInterfaceImp>& context) {
    return reader_.ReadProperty(node, second, context);
}

bool XiCvListReader::ReadProperty(XiResourceImp& node, const XiHandleBase& second,
                                  const XiHandle<XiResInterfaceImp>& context) {
    if (ReadMember(node, context))
        return true;
    XiCvInterfaceImp* interface = RuntimeInterfaceOf(context);
    const XiHandle<XiResVariableContextImp> scope = ContextOf(interface);
    XiResAction* action = nullptr;
    ActionExpression* variable = nullptr;
    switch (node.GetKeywordId()) {
    case kXiKwListTable:
    case kXiKwListView:
        return ReadSource(node, interface);
    case kXiKwListKeepSelection:
        ReadMarkTableMode(node);
        return true;
    case kXiKwListRowEvent:
        list_.rowEvent_.Read(node, scope);
        return true;
    case kXiKwListLinkEvent: {
        XiResAction made;
        MakeGroupAction(made, node, scope);
        list_.SetEventAction(XiCvListImp::Event::kLink, made);
        return true;
    }
    case kXiKwListEnableWhenEmpty:
    case kXiKwListEnableWhenFilled:
        list_.viewListeners_.Add(XiMake<XiCvChangeEmptyListImp>(
            node, list_.view_, node.GetKeywordId() == kXiKwListEnableWhenEmpty));
        return true;
    case kXiKwListRowName:
        list_.SetRowName(node.GetName());
        return true;
    case kXiKwListMarkField:
        ReadMarkField(node);
        return true;
    case kXiKwListLinkValues:
        list_.keyValues_.Read(node);
        return true;
    case kXiKwListDropInfo:
        list_.SetFlagB(true); // the rows take drops
        list_.DragDrop().SetDropInfo(XiMake<XiCvDropInfoImp>(node, scope));
        return true;
    case kXiKwListSelectionViewName:
        list_.selection_.SetViewName(node.GetName());
        return true;
    case kXiKwListReloadFromTop:
        list_.reload_.SetFromTop(node.GetBoolean());
        return true;
    case kXiKwListFirstRowCurrent:
        list_.reload_.SetFirstRowCurrent(node.GetBoolean());
        return true;
    case kXiKwListCompositeFlag:
        compositeFlag_ = true;
        return true;
    case kXiKwListInsertRow:
        return ReadInsertRow(node);
    case kXiKwListColumnComposite:
        ReadColumnComposite(node);
        return true;
    case kXiKwListCountVariable:
        variable = &list_.countVariable_;
        break;
    case kXiKwListMarkedCountVariable:
        variable = &list_.markedCountVariable_;
        break;
    case kXiKwListCurrentColumnVariable:
        variable = &list_.current_.ColumnVariable();
        break;
    case kXiKwListSearchVariable:
        variable = &list_.search_.Variable();
        break;
    case kXiKwListEnterRowAction:
        action = &list_.enterRowAction_;
        break;
    case kXiKwListLeaveRowAction:
        action = &list_.leaveRowAction_;
        break;
    case kXiKwListRowChangedAction:
        action = &list_.rowChangedAction_;
        break;
    case kXiKwListMarkChangedAction:
        action = &list_.markChangedAction_;
        break;
    case kXiKwListRowAction:
        action = &list_.rowAction_;
        break;
    default:
        break;
    }
    if (variable) {
        variable->Read(node);
        return true;
    }
    if (action) {
        MakeGroupAction(*action, node, scope);
        return true;
    }
    // A table defined in the list: made in the application's default
    // database (else the context's work database) and shown.
    const XiCvContextImp* runtimeContext = interface ? interface->GetContext().Get() : nullptr;
    XiDbDatabase database;
    GetDefaultDatabaseOf(database, runtimeContext);
    if (database.IsEmpty())
        GetWorkDatabaseOf(database, runtimeContext);
    if (database.IsSet()) {
        XiHandle<XiDbTableImp> table;
        database->CreateTable(table, node,
                              XiHandle<XiDbContextImp>(const_cast<XiCvContextImp*>(runtimeContext)), true);
        if (table.IsSet()) {
            // The window keeps the table in its work database while it is
            // open; the list keeps it for its view.
            if (interface) {
                XiHandle<XiDbTableImp> kept;
                interface->AddTable(kept, table);
            }
            list_.ownTable_ = table;
            list_.SetView(XiMake<XiDbViewImp>(*table), node.GetErrors());
            return true;
        }
    }
    return list_.XiCvAbstractListImp::ReadProperty(node, second, context);
}

void XiCvListImp::AddMember(const XiHandle<XiImp>& object) {
    if (object.IsEmpty())
        return;
    if (object->IsKindOf(XiCvColumnImp::StaticTypeId())) {
        AddColumn(XiHandle<XiCvColumnImp>(static_cast<XiCvColumnImp*>(object.Get())));
        return;
    }
    if (object->IsKindOf(XiControlImp::StaticTypeId()))
        AddChild(XiHandle<XiControlImp>(static_cast<XiControlImp*>(object.Get())));
}

bool XiCvListReader::ReadMember(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& interface) {
    // The runtime column kinds first, then every kind of the object map.
    XiHandle<XiImp> made;
    XiRuntimeListColumnRegistry().Create(made, node.GetKeywordId(), node, list_.Self(), interface);
    if (made.IsEmpty())
        XiResObjectRegistry().Create(made, node.GetKeywordId(), node, list_.Self(), interface);
    if (made.IsEmpty())
        return false;
    list_.AddMember(made);
    return true;
}

bool XiCvListReader::ReadSource(XiResourceImp& node, XiCvInterfaceImp* interface) {
    const XiCvContextImp* scope = interface ? interface->GetContext().Get() : nullptr;
    if (node.GetKeywordId() == kXiKwListTable) {
        // A table name never replaces a source already given.
        if (list_.view_.IsSet()) {
            ReportOn(node, kXiMsgListSecondSource);
            return true;
        }
        XiHandle<XiDbTableImp> table;
        FindTableOf(table, scope, node.GetName(), GlobalLookupScopeRef().Get());
        if (table.IsEmpty())
            node.ReportInvalidValue();
        else
            list_.SetView(XiMake<XiDbViewImp>(*table), node.GetErrors());
        list_.viewOverTable_ = list_.view_.IsSet();
        return true;
    }
    if (list_.view_.IsSet())
        ReportOn(node, kXiMsgListSecondSource);
    XiDbDatabase database;
    GetDefaultDatabaseOf(database, scope);
    XiDbView view = XiDbViewImp::Create(node, XiResScope(const_cast<XiCvContextImp*>(scope)), database.Get());
    if (view.IsSet())
        list_.SetView(view, node.GetErrors());
    return true;
}

void XiCvListReader::ReadMarkTableMode(XiResourceImp& node) {
    const bool on = node.GetBoolean();
    // An XI list that excludes mark tables keeps its mode.
    if (list_.GetFlag1796()) {
        ReportOn(node, kXiMsgListMarkTableRefused);
        return;
    }
    list_.selection_.SetKeep(on);
}

void XiCvListReader::ReadMarkField(XiResourceImp& node) {
    const XiString name = node.GetName();
    if (list_.view_.IsEmpty()) {
        ReportOn(node, kXiMsgListMarkWithoutView);
        return;
    }
    const XiDbRowGroup group = list_.view_->GetRowGroup();
    XiHandle<XiDbArrayPositionImp> position = group->ResolveColumn(name, true, XiError());
    if (position.IsEmpty()) {
        const XiDbTableImp* table = list_.view_->GetTable();
        ReportOn(node, kXiMsgFieldNotInTable, name.c_str(), table ? table->GetName().c_str() : "");
        return;
    }
    if (position->GetRowIndex() != 0) {
        ReportOn(node, kXiMsgListMarkOtherRow);
        return;
    }
    list_.marks_.UseMarkField(position);
}

bool XiCvListReader::ReadInsertRow(XiResourceImp& node) {
    // The insert row belongs to the data-bound list itself, not to the
    // lists built on it.
    if (list_.ClassId() != XiCvListImp::StaticTypeId())
        return false;
    const int32_t keyword = node.GetKeyword();
    if (list_.GetMirrorOf1665()) {
        ReportOn(node, kXiMsgListInsertRowLinked);
        return true;
    }
    switch (keyword) {
    case kXiKwInsertRowFirst:
        list_.records_.SetInsertPosition(XiCvListImp::InsertRow::kFirst);
        break;
    case kXiKwInsertRowLast:
        list_.records_.SetInsertPosition(XiCvListImp::InsertRow::kLast);
        break;
    case kXiKwInsertRowNone:
        list_.records_.SetInsertPosition(XiCvListImp::InsertRow::kNone);
        break;
    default:
        break; // another keyword leaves the position as it was
    }
    return true;
}

void XiCvListReader::ReadColumnComposite(XiResourceImp& node) {
    if (!node.ExpectComposite())
        return;
    XiResource inner = XiCvSubReader(node);
    while (inner->NextInOrder()) {
        switch (inner->GetKeywordId()) {
        case kXiKwListCompositeFlag:
            compositeFlag_ = true;
            break;
        case kXiKwListColumnNumber:
            list_.SetSearchColumn(inner->GetInteger(), false);
            columnNumberRead_ = true;
            break;
        case kXiKwListColumnNumberAlt:
            if (columnNumberRead_)
                ReportOn(*inner, kXiMsgPropertyOnlyOnce);
            else
                list_.SetSearchColumn(inner->GetInteger(), false);
            break;
        case kXiKwListSearchVariable:
            list_.search_.Variable().Read(*inner);
            // A search text the scripts follow is matched as the user types.
            list_.SetFlagD();
            break;
        default:
            inner->ReportInvalidValue();
        }
    }
    XiCvPassOver(node);
}

void RegisterDataBoundList() {
    RegisterResMakeInfo(kXiTypeDataBoundList, &XiCvListImp::Create);
    RegisterBoundColumn();
}
