/*
 * Runs the window in which a user corrects the work rows of an editable import. The opener finds
 * the named window resource, builds the window over an interface that holds the import definition,
 * and answers with the definition's status once the window's open call returns. Lists built in
 * that interface take the definition from it and attach to the record whose work table they show.
 * Leaving a row or cell has that record check the row group in memory, and drawing reads the flags
 * text held in the row to colour cells. The list and column makers must be registered before a
 * window definition that uses them is read.
 */
#include "runtime/data/editing_window.h"

#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/db_messages.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/app/error_receivers.h"
#include "runtime/controls/bound_control.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/lists/list_readers.h"

// The base receives a newly made editing interface around the same definition, so the window and
// its interface each hold a handle to it.
XiCvEditingWindowImp::XiCvEditingWindowImp(XiResourceImp* definition, const XiString& name,
                                           const XiHandle<XiCvEditingImportDefinitionImp>& editing)
    : XiCvWindowImp(XiHandle<XiCvInterfaceImp>(XiMake<XiCvEditingInterfaceImp>(editing).Get())),
      definition_(editing), name_(name) {
    if (definition)
        ReadDefinition(definition);
}

// --- Editing list --------------------------------------------------------------------

namespace {

enum : int32_t {
    kMsgNotInEditingInterface = 3059,
};

void ReportMessage(XiResourceImp& node, XiStringId id) {
    XiString message;
    LookupString(message, id);
    node.ReportError(message);
}

} // namespace

// In an interface of another kind the definition stays empty and the message is reported, but the
// properties are still read. The list then has no record, so its checks and error marks do
// nothing.
XiCvEditingListImp::XiCvEditingListImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    if (interface && interface->IsKindOf(XiCvEditingInterfaceImp::StaticTypeId()))
        definition_ = static_cast<XiCvEditingInterfaceImp*>(interface)->GetDefinition();
    else
        ReportMessage(node, kMsgNotInEditingInterface);
    const XiHandle<XiResInterfaceImp> context(interface);
    // The handles made while reading must not end the list.
    IncRef();
    if (node.ExpectComposite())
        while (node.NextInOrder())
            if (!ReadProperty(node, XiHandleBase(), context))
                node.ReportUnknownProperty();
    CreateSelectionTable(interface, node.GetErrors());
    if (GetView().IsEmpty())
        ReportMessage(node, kXiMsgViewRequired);
    else
        Attach(definition_);
    DecRef();
}

void XiCvEditingListImp::Attach(const XiHandle<XiCvEditingImportDefinitionImp>& definition) {
    // The constructor passes definition_ itself, so this can be a self-assignment; clearing the
    // member beforehand would lose the argument. The record and index are reset before the early
    // return, so a failed attach keeps nothing from an earlier one.
    definition_ = definition;
    record_.Reset();
    flagsIndex_ = -1;
    const XiDbView& view = GetView();
    if (definition.IsEmpty() || view.IsEmpty() || !view->GetTable())
        return;
    for (int32_t i = 0; XiCvEditingTableImp* table = definition->EditingTableAt(i); ++i) {
        // Tables are matched by name, not by object, so the view may hold its own table object for
        // the same work table.
        if (table->GetWorkTable().IsEmpty() ||
            !table->GetWorkTable()->GetName().Equals(view->GetTable()->GetName()))
            continue;
        // The record is null when no editable record registered with the table; the checks and the
        // marking test for that.
        record_ = XiHandle<XiCvEditingImportRecordImp>(table->GetRecord());
        const XiDbTableImp& work = *table->GetWorkTable();
        // The loop ends at the first field with the flags name. If none has it, the index stays -1
        // and no cell is marked, while the row and field checks still run.
        for (int32_t f = 0; f < work.GetFieldCount() && flagsIndex_ < 0; ++f)
            if (work.FieldAt(f)->GetName().Equals(table->GetFlagsField()))
                flagsIndex_ = f;
        return;
    }
}

bool XiCvEditingListImp::ReadProperty(XiResourceImp& node, const XiHandleBase& second,
                                      const XiHandle<XiResInterfaceImp>& context) {
    switch (node.GetKeywordId()) {
    case kXiTypeEditingColumn: {
        XiHandle<XiImp> made;
        XiRuntimeListColumnRegistry().Create(made, kXiTypeEditingColumn, node, Self(), context);
        // An object of another kind is dropped without a message, and the keyword still counts as
        // read.
        if (made.IsSet() && made->IsKindOf(XiCvEditingImportColumnImp::StaticTypeId()))
            AddColumn(XiHandle<XiCvColumnImp>(static_cast<XiCvColumnImp*>(made.Get())));
        return true;
    }
    case kXiKwEditingErrorCellColour:
        errorCellColour_ = XiColor(static_cast<uint32_t>(node.GetLong()));
        errorCellColourSet_ = true;
        return true;
    case kXiKwEditingErrorTextColour:
        errorTextColour_ = XiColor(static_cast<uint32_t>(node.GetLong()));
        errorTextColourSet_ = true;
        return true;
    case kXiKwEditingErrorFont:
        errorFontSet_ = XiListReadFont(node, errorFont_);
        return true;
    default:
        return XiCvListImp::ReadProperty(node, second, context);
    }
}

// The check runs before the base leaves the row, while the group is still the current one and
// holds the edits. Write-back 0 keeps the result in the group, and errors found do not stop the
// leaving.
bool XiCvEditingListImp::LeaveRow() {
    const XiDbRowGroup& current = CurrentRow().Group();
    if (record_.IsSet() && CurrentRow().GetIndex() >= 0 && current.IsSet() && current->HasChanges())
        record_->CheckRow(*current, 0);
    return XiCvListImp::LeaveRow();
}

XiDbRowGroup XiCvEditingListImp::GroupOf(const XiCvCellImp& cell) const {
    // The current row's group carries the unsaved edits, so it is preferred to the cell's own. The
    // test for 0 keeps a cell with row -1 from matching a list whose current index is -1.
    if (cell.GetListRow() >= 0 && cell.GetListRow() == CurrentRow().GetIndex())
        return CurrentRow().Group();
    return cell.GetRowGroup();
}

void XiCvEditingListImp::CheckCellRow(const XiCvCellImp& cell) {
    XiDbRowGroup group = GroupOf(cell);
    if (record_.IsSet() && group.IsSet())
        record_->CheckRow(*group, 0);
}

void XiCvEditingListImp::CheckCellField(const XiCvCellImp& cell) {
    XiDbRowGroup group = GroupOf(cell);
    if (record_.IsEmpty() || group.IsEmpty() || !cell.GetCvColumn())
        return;
    // The column is looked up in the group being checked, and its short name selects the record's
    // field items. A column bound to nothing there is not checked.
    const XiDbColumn column = cell.GetCvColumn()->GetBoundColumn(*group);
    if (column.IsSet())
        record_->CheckField(*group, XiDbShortColumnName(*column), 0);
}

void XiCvEditingListImp::MarkErrorCell(XiCvCellAttributes& attributes, const XiDbRowGroup& row,
                                       const XiCvColumnImp& column) {
    const XiHandle<XiDbArrayPositionImp> position = column.GetBoundPosition();
    if (position.IsEmpty() || row.IsEmpty() || flagsIndex_ < 0 || record_.IsEmpty())
        return;
    // Unsaved edits of the current record show at once.
    XiDbRowGroup flagsRow = row;
    const XiDbRowGroup& current = CurrentRow().Group();
    // The drawn row may be another object for the record being edited, so the records are compared
    // when the objects differ. The index test comes first, so that a group without a current row
    // is not used.
    if (CurrentRow().GetIndex() >= 0 && current.IsSet() && !current.SameObject(row) &&
        GetView()->CompareRecords(current, row) == 0)
        flagsRow = current;
    const XiDbColumnImp* flags = flagsRow->GetFirstRow()->ColumnAtOrNull(flagsIndex_);
    if (!flags || flags->GetValue()->IsNull())
        return;
    const XiString text = flags->GetValue().AsString();
    const int32_t index = position->GetColumnIndex();
    // The flags text has one character per column index, and '1' means error. With "0100", index 1
    // is marked, index 0 is not, and index 4 lies past the end and counts as no error.
    if (index < 0 || index >= text.GetLength() || text.c_str()[index] != '1')
        return;
    if (errorCellColourSet_) {
        attributes.cellColour = errorCellColour_;
        attributes.cellColourSet = true;
    }
    if (errorTextColourSet_) {
        attributes.textColour = errorTextColour_;
        attributes.textColourSet = true;
    }
    // The error colours replace colours already set, but the error font gives way to a font the
    // attributes already have.
    if (!attributes.fontSet && errorFontSet_) {
        attributes.font = errorFont_;
        attributes.fontSet = true;
    }
}

// --- Editing column and cell ------------------------------------------------------------

void XiCvEditingImportColumnImp::Clone(XiHandle<XiCvColumnImp>& out) const {
    out = XiMake<XiCvEditingImportColumnImp>(*this);
}

void XiCvEditingImportColumnImp::CreateCell(XiHandle<XiCvCellImp>& out, int32_t row,
                                            const XiDbRowGroup& group) {
    out = XiMake<XiCvEditingImportCellImp>(*this, row, group);
}

void XiCvEditingImportColumnImp::GetCellAttributes(XiCvCellAttributes& out, const XiDbRowGroup& row,
                                                   bool flag) {
    // The base fills the attributes first; in the other order it could overwrite the error
    // colours, and the font test in MarkErrorCell would not see the column's own font.
    XiCvColumnImp::GetCellAttributes(out, row, flag);
    if (XiCvListImp* list = GetCvList(); list && list->IsKindOf(XiCvEditingListImp::StaticTypeId()))
        static_cast<XiCvEditingListImp*>(list)->MarkErrorCell(out, row, *this);
}

// Null for a cell without a column or in a list of another kind; the leave checks then do only
// what the base does.
XiCvEditingListImp* XiCvEditingImportCellImp::EditingList() const {
    XiCvListImp* list = GetCvColumn() ? GetCvColumn()->GetCvList() : nullptr;
    return list && list->IsKindOf(XiCvEditingListImp::StaticTypeId()) ? static_cast<XiCvEditingListImp*>(list)
                                                                      : nullptr;
}

// The checks change the row's error flags, and so the colours and font of
// its cells: the row is drawn again (the focus cell keeps its editor).
bool XiCvEditingImportCellImp::CheckLeaveRow(int32_t flag) {
    // The base's answer is returned unchanged: the record check runs even when it is false, and
    // errors in the row do not alter it.
    const bool result = XiCvCellImp::CheckLeaveRow(flag);
    if (XiCvEditingListImp* list = EditingList()) {
        list->CheckCellRow(*this);
        list->RedrawRow(GetRow());
    }
    return result;
}

bool XiCvEditingImportCellImp::CheckLeaveField(int32_t flag) {
    const bool result = XiCvCellImp::CheckLeaveField(flag);
    if (XiCvEditingListImp* list = EditingList()) {
        list->CheckCellField(*this);
        list->RedrawRow(GetRow());
    }
    return result;
}

namespace {

XiHandle<XiImp>& MakeEditingList(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                 const XiHandle<XiResInterfaceImp>& second) {
    out = XiHandle<XiImp>(new XiCvEditingListImp(node, XiCvCreatorInterface(first, second)));
    return out;
}

// Here the first argument is the list and the second the interface. One that is missing or of
// another kind reaches the column as null.
XiHandle<XiImp>& MakeEditingColumn(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                   const XiHandle<XiResInterfaceImp>& second) {
    XiCvListImp* list = nullptr;
    if (first.IsSet() && first.Get()->IsKindOf(XiCvListImp::StaticTypeId()))
        list = static_cast<XiCvListImp*>(first.Get());
    XiCvInterfaceImp* interface = nullptr;
    if (second.IsSet() && second->IsKindOf(XiCvInterfaceImp::StaticTypeId()))
        interface = static_cast<XiCvInterfaceImp*>(second.Get());
    out = XiHandle<XiImp>(new XiCvEditingImportColumnImp(node, list, interface));
    return out;
}

} // namespace

void RegisterEditingControls() {
    RegisterResMakeInfo(kXiTypeEditingList, MakeEditingList);
    RegisterListChildMaker(kXiTypeEditingColumn, MakeEditingColumn);
}

XiCvEditingWindowImp* XiCvEditingWindowOf(const XiCvInterfaceImp* interface) {
    XiCvWindowImp* window = XiCvWindowOf(interface);
    if (!window || !window->IsKindOf(XiCvEditingWindowImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiCvEditingWindowImp*>(window);
}

namespace {

constexpr int32_t kWindowResourceKind = 3113;

} // namespace

int32_t XiCvOpenEditingWindow(XiCvEditingImportDefinitionImp& definition) {
    constexpr int32_t kFailed = kImportStop;
    XinCursorWaitBegin();
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return kFailed;
    const XiString& name = definition.GetWindowName();
    XiHandle<XiCvEditingWindowImp> window;
    XiHandle<XiCvErrorDialogImp> dialog;
    {
        // The guard collects errors until this block ends, so the collected ones are flushed
        // inside it, after the window is built.
        XiCvErrorCollectGuard collect;
        XiHandle<XiResProjectImp> project;
        application->FindProjectOf(project, name);
        XiResource resource;
        if (project.IsSet())
            project->FindResourceOfKind(resource, name, kWindowResourceKind, XiString("Window"), 0);
        if (resource.IsEmpty()) {
            // Without a project there is no error to pass on, so the call fails with no report
            // from here.
            const XiError& failure = project.IsSet() ? project->GetErrors() : XiError();
            if (failure.IsSet())
                application->ReportError(failure->GetCode(), failure->GetMessage());
            return kFailed;
        }
        // Errors in the window's definition are shown as they are found.
        dialog = XiMake<XiCvErrorDialogImp>();
        // The dialog must be the receiver before the window is made, because the window's
        // constructor reads the definition and reports into it.
        resource->SetErrors(XiError(dialog.Get()));
        window = XiMake<XiCvEditingWindowImp>(resource.Get(), name,
                                              XiHandle<XiCvEditingImportDefinitionImp>(&definition));
        (void)application->FlushCollectedErrors();
    }
    // Both parts are tested because an error may carry only a text, as those from ReportMessage
    // do.
    if (window.IsEmpty() || dialog->GetCode() != 0 || !dialog->GetMessage().IsEmpty())
        return kFailed;
    window->GetCvInterface().PrepareContext(true);
    if (!window->Open())
        return kFailed;
    // Read only after Open returns, since an abort in the window changes the status meanwhile. An
    // aborted run gives 4, the same answer as a window that did not open.
    return definition.GetStatus();
}
