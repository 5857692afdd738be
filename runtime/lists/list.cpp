#include "runtime/lists/list.h"

#include <cctype>
#include <string>
#include <vector>

#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "runtime/windows/display_text.h"
#include "runtime/windows/drag_rows.h"
#include "runtime/windows/dropdown_window.h"
#include "runtime/windows/interface.h"
#include "xi/classes/window.h"
#include "xi/lib/xi_obj.h"

namespace {

// Case-insensitive match of the text against the pattern, where a trailing
// "*" stands for any rest.
bool MatchesSearch(const XiString& text, const XiString& pattern) {
    std::string p(pattern.c_str());
    std::string t(text.c_str());
    bool prefix = !p.empty() && p.back() == '*';
    if (prefix)
        p.pop_back();
    if (prefix ? t.size() < p.size() : t.size() != p.size())
        return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(t[i])) != std::tolower(static_cast<unsigned char>(p[i])))
            return false;
    return true;
}

// The text the column shows for the group's current record.
XiString CellText(const XiDbRowGroupImp& group, const XiControlImp& column) {
    XiString text;
    if (!column.IsKindOf(XiCvColumnImp::StaticTypeId()))
        return text;
    const auto& runtime = static_cast<const XiCvColumnImp&>(column);
    XiDbColumn field = group.FindColumn(runtime.GetFieldName(), true);
    if (field.IsEmpty())
        return text;
    return FormatValueText(text, field->GetValue());
}

} // namespace

// --- Columns ---------------------------------------------------------------------

XiCvColumnImp::XiCvColumnImp(XiResourceImp& node, XiCvListImp* list, XiCvInterfaceImp* interface) {
    (void)list;
    (void)interface;
    if (!node.ExpectComposite())
        return;
    // The base's readers take handles on the column while it is made.
    IncRef();
    while (node.NextInOrder()) {
        if (node.GetKeywordId() == kXiKwColumnField) {
            // The field is named by an identifier; any other expression shows nothing here.
            XiExpr field = node.GetValue();
            if (field.IsSet() && field->IsKindOf(XiExprIdentifierImp::StaticTypeId()))
                field_ = static_cast<XiExprIdentifierImp*>(field.Get())->GetName();
        } else if (!ReadProperty(node)) {
            node.ReportUnknownProperty();
        }
    }
    DecRef();
}

XiCvColumnImp::XiCvColumnImp(int32_t id, int32_t width, const XiString& field) : field_(field) {
    SetId(id);
    SetWidth(width);
}

XiCvColumnImp::XiCvColumnImp(const XiCvColumnImp& other)
    : XiResColumnImp(other), field_(other.field_), font_(other.font_) {
    SetShown(other.IsShownItself());
}

void XiCvColumnImp::MakeCopy(XiHandle<XiCvColumnImp>& out) const {
    out = XiMake<XiCvColumnImp>(*this);
    out->copy_ = true;
}

void XiCvColumnImp::MakeControl(XiHandle<XiControlImp>& out) const {
    out = XiMake<XiCvColumnImp>(*this);
}

void XiCvColumnImp::SetFont(const XiFontHandle& font) {
    font_ = font;
    XiResColumnImp::SetFont(font);
}

// --- The list's columns -----------------------------------------------------------

XiCvInterfaceImp* XiCvListImp::RuntimeInterface() const {
    XiHandle<XiInterfaceImp> interface;
    GetInterface(interface);
    if (interface.IsEmpty() || !interface->IsKindOf(XiCvInterfaceImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiCvInterfaceImp*>(interface.Get()); // the window's control tree holds it
}

void XiCvListImp::AddColumn(const XiHandle<XiCvColumnImp>& column) {
    if (column.IsEmpty())
        return;
    columns_.Append(column);
    if (!column->IsShownItself())
        return;
    XiHandle<XiControlImp> shown;
    column->MakeControl(shown);
    AddChild(shown);
}

void XiCvListImp::FindColumnObject(XiHandle<XiCvColumnImp>& out, int32_t id) const {
    out.Reset();
    for (int32_t i = 0; i < columns_.GetCount(); ++i)
        if (ColumnObjectAt(i)->GetId() == id) {
            out = XiHandle<XiCvColumnImp>(ColumnObjectAt(i));
            return;
        }
}

void XiCvListImp::FindShownColumn(XiHandle<XiControlImp>& out, int32_t id) const {
    out.Reset();
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        GetChild(child, i);
        if (child.IsSet() && child->GetId() == id) {
            out = child;
            return;
        }
    }
}

void XiCvListImp::RemoveShownColumn(XiControlImp& column) {
    if (focusColumn_ == &column)
        focusColumn_ = nullptr;
    column.Remove();
}

void XiCvListImp::BringColumnForward(int32_t id) {
    XiHandle<XiControlImp> shown;
    FindShownColumn(shown, id);
    XiHandle<XiCvColumnImp> first;
    FindColumnObject(first, id);
    if (shown.IsSet() || first.IsEmpty())
        return;
    // The column objects of the shown columns, in their order; then the
    // shown columns come down.
    std::vector<XiHandle<XiCvColumnImp>> before;
    std::vector<XiHandle<XiControlImp>> down;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        GetChild(child, i);
        if (child.IsEmpty())
            continue;
        XiHandle<XiCvColumnImp> object;
        FindColumnObject(object, child->GetId());
        if (object.IsSet())
            before.push_back(object);
        down.push_back(child);
    }
    for (const XiHandle<XiControlImp>& child : down)
        RemoveShownColumn(*child);
    before.insert(before.begin(), first);
    for (const XiHandle<XiCvColumnImp>& object : before) {
        XiHandle<XiControlImp> control;
        object->MakeControl(control);
        if (control.IsSet())
            AddChild(control);
    }
}

void XiCvListImp::MoveColumn(int32_t from, int32_t to, bool flag) {
    if (XiColumnImp* column = ColumnAt(from))
        column->SetPosition(to, flag);
    if (XiCvInterfaceImp* interface = RuntimeInterface())
        interface->SyncColumnMoved(*this, XiCvColumnMove{from, to, flag});
}

void XiCvListImp::RemoveColumnAt(int32_t position) {
    XiHandle<XiControlImp> column;
    GetChild(column, position);
    if (column.IsEmpty())
        return;
    // The other lists find the column by its place, so they hear first.
    if (XiCvInterfaceImp* interface = RuntimeInterface())
        interface->SyncColumnRemoved(*this, position);
    RemoveShownColumn(*column);
}

void XiCvListImp::ShowColumn(int32_t id) {
    XiHandle<XiCvColumnImp> object;
    FindColumnObject(object, id);
    if (object.IsEmpty())
        return;
    object->SetVisible(true);
    XiHandle<XiControlImp> shown;
    object->MakeControl(shown);
    AddChild(shown);
    if (XiCvInterfaceImp* interface = RuntimeInterface())
        interface->SyncColumnAdded(*this, *shown);
}

void XiCvListImp::ScrollToColumn(int32_t position) {
    SetFirstVisibleColumn(position);
    if (XiCvInterfaceImp* interface = RuntimeInterface())
        interface->SyncListValue(*this, position);
}

void XiCvListImp::ChangeColumnWidth(int32_t position, int32_t width) {
    XiColumnImp* column = ColumnAt(position);
    if (!column)
        return;
    column->SetWidth(width);
    if (XiCvInterfaceImp* interface = RuntimeInterface())
        (void)interface->OnColumnWidthChanged(*column, width);
}

int32_t XiCvListImp::GetScrollColumn() const {
    if (XiListDef* def = Def())
        return def->first_hscroll_column;
    return const_cast<XiCvListImp*>(this)->GetFirstVisibleColumn();
}

// --- View and records --------------------------------------------------------------

void XiCvListImp::SetView(const XiDbView& view, const XiError& errorReference) {
    view_ = view;
    viewErrorReference_ = errorReference;
}

void XiCvListImp::CreateSelectionTable(XiCvInterfaceImp* interface, const XiError& errors) {
    (void)interface;
    (void)errors;
    selectionTable_ = true;
}

bool XiCvListImp::FocusRecord(const XiDbRowGroup& group, XiControlImp* column) {
    if (!IsCreated()) {
        focusRecord_ = group;
        focusColumn_ = column;
        return true;
    }
    if (view_.IsEmpty() || group.IsEmpty())
        return false;
    const int32_t index = view_->IndexOf(group);
    if (index < 0)
        return false;
    focusRecord_ = group;
    focusIndex_ = index;
    focusColumn_ = column;
    if (!focusColumn_)
        for (int32_t i = 0; i < GetChildCount() && !focusColumn_; ++i)
            if (XiColumnImp* shown = ColumnAt(i); shown && shown->IsVisible())
                focusColumn_ = shown;
    return true;
}

bool XiCvListImp::FocusSearch(XiControlImp* column, const XiString& text, bool fromFocus,
                              XiControlImp* second) {
    (void)second; // the cursor's second key orders equal texts; one view order serves here
    if (!column || view_.IsEmpty())
        return false;
    if (fromFocus && focusIndex_ < 0)
        return false;
    XiDbRowGroup record = XiMake<XiDbRowGroupImp>(*view_->GetRowGroup());
    for (int32_t index = fromFocus ? focusIndex_ + 1 : 0; view_->GetRecordAt(index, record); ++index) {
        if (!MatchesSearch(CellText(*record, *column), text))
            continue;
        focusIndex_ = index;
        focusRecord_ = record;
        focusColumn_ = column;
        return true;
    }
    return false;
}

void XiCvListImp::SelectRecord(const XiDbRowGroup& group, bool select) {
    if (view_.IsEmpty() || group.IsEmpty())
        return;
    const int32_t index = view_->IndexOf(group);
    if (index < 0)
        return;
    if (select)
        selected_.insert(index);
    else
        selected_.erase(index);
}

// --- Drop-down ---------------------------------------------------------------------

void XiCvListImp::SetSelectAction(const XiResAction& group, XiCvInterfaceImp* interface) {
    selectAction_.Reset();
    hasSelectAction_ = group.IsSet();
    actionInterface_ = interface;
    if (group.IsEmpty())
        return;
    group->Clone(selectAction_);
    if (interface)
        selectAction_->Bind(XiHandle<XiResVariableContextImp>(interface->GetContext()));
}

bool XiCvListImp::Choose(int32_t index) {
    if (view_.IsEmpty())
        return false;
    XiDbRowGroup current = view_->GetRowGroup();
    if (!view_->GetRecordAt(index, current))
        return false;
    focusIndex_ = index;
    XiHandle<XiControlImp> keep(this);
    if (selectAction_.IsSet()) {
        XiCvInterfaceImp* interface = actionInterface_ ? actionInterface_ : RuntimeInterface();
        XiResAction run(selectAction_); // the window may close while it runs
        if (interface)
            run->Execute(XiHandle<XiResVariableContextImp>(interface->GetContext()), XiValue());
    }
    if (dropDownMark_)
        if (XiCvInterfaceImp* interface = RuntimeInterface()) {
            XiHandle<XiWindowImp> window;
            interface->GetWindow(window);
            if (window.IsSet())
                (void)window->Close(false);
        }
    return true;
}

// --- Dragging rows out ---------------------------------------------------------------

void XiCvListImp::BeginRowDrag(int32_t index) {
    if (view_.IsEmpty() || dropInfo_.IsEmpty() || dropInfo_->GetDropCondition().IsEmpty())
        return;
    XiCvInterfaceImp* interface = RuntimeInterface();
    XiDbTableImp* table = view_->GetTable();
    XiDbRowGroup current = view_->GetRowGroup();
    if (!interface || !table || !view_->GetRecordAt(index, current))
        return;
    XiHandle<XiControlImp> keep(this); // the condition may close the window
    XiValue allowed;
    dropInfo_->GetDropCondition().Evaluate(allowed, XiExprContext(interface->GetContext()), false);
    if (allowed.IsEmpty() || allowed->IsNull() || !allowed.AsBoolean())
        return;
    XiCvDragRows drag{XiHandle<XiDbTableImp>(table)};
    if (!selectionTable_) {
        drag.AddRow(*current->GetFirstRow());
    } else {
        XiDbRowGroup record = XiMake<XiDbRowGroupImp>(*view_->GetRowGroup());
        for (const int32_t selected : selected_)
            if (view_->GetRecordAt(selected, record))
                drag.AddRow(*record->GetFirstRow());
    }
    (void)drag.DoDragDrop();
}

// --- Matrix list -------------------------------------------------------------------

void XiCvMatrixListImp::Refresh() {
    XiCvListImp::Refresh();
    if (XiCvInterfaceImp* interface = RuntimeInterface())
        interface->QueueListSync(XiHandle<XiControlImp>(this));
}

void RegisterDropDownColumnHook() {
    (void)SetDropDownColumnHook([](XiControlImp& control) {
        if (control.IsKindOf(XiCvListImp::StaticTypeId()))
            static_cast<XiCvListImp&>(control).BringColumnForward(4);
    });
}
