#include "actions/flow/row_actions.h"

#include <string>

#include "actions/flow/action_support.h"
#include "db/core/row.h"
#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "script/model/action_factory.h"
#include "xin/services/scroll_clipboard.h"

using namespace flowact;

namespace {

constexpr XiResKeywordId kKwSourceRow = 3150;
constexpr XiResKeywordId kKwTargetRow = 3151;
constexpr XiResKeywordId kKwPropagate = 3371;
constexpr int32_t kClipboardText = 0;

bool IsComposite(const XiResourceImp& reader) {
    const XiResNode& current = reader.GetCurrent();
    return current.IsSet() && current->GetKind() == kXiKindComposite;
}

// A row group named by the node's own value; a composite node names none.
void ReadOwnRowName(XiResourceImp& reader, RowGroupReference& row) {
    if (IsComposite(reader))
        PassOver(reader);
    else
        row.ReadProperty(reader);
}

// Lets the calling window end the edit of its focused field or cell; true
// when it did or there is no window.
bool CommitEdit(const XiResVariableContext& context) {
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    return !interface || interface->CommitFocusedEdit();
}

} // namespace

// --- AssignRow ------------------------------------------------------------------------

XiCvActionAssignRowImp::XiCvActionAssignRowImp(XiResourceImp& reader) {
    ReadProperties(reader, [&](XiResKeywordId id) {
        switch (id) {
        case kKwSourceRow:
            source.ReadProperty(reader);
            return true;
        case kKwTargetRow:
            target.ReadProperty(reader);
            return true;
        case kKwPropagate:
            propagate = reader.GetBoolean() ? 1 : 0;
            return true;
        default:
            return false;
        }
    });
}

void XiCvActionAssignRowImp::Bind(const XiResVariableContext& context) {
    source.Resolve(context.Get());
    target.Resolve(context.Get(), true);
}

ExecuteStatus XiCvActionAssignRowImp::Execute(const XiResVariableContext&, const XiValue&) {
    XiDbRow from;
    source.GetRow(from);
    XiDbRow to;
    target.GetFirstRow(to);
    if (from.IsEmpty() || to.IsEmpty())
        return kXiExecuteGoOn;
    if (propagate)
        target.SetRow(*from);
    else
        target.GetRowGroup()->AssignRow(*from);
    return kXiExecuteGoOn;
}

bool XiCvActionAssignRowImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionAssignRowImp>);
}

// --- ClearRow -------------------------------------------------------------------------

XiCvActionClearRowImp::XiCvActionClearRowImp(XiResourceImp& reader) {
    ReadOwnRowName(reader, row);
}

void XiCvActionClearRowImp::Bind(const XiResVariableContext& context) {
    row.Resolve(context.Get(), true);
}

ExecuteStatus XiCvActionClearRowImp::Execute(const XiResVariableContext& context, const XiValue&) {
    (void)CommitEdit(context);
    XiDbAccessRow first;
    row.GetFirstAccessRow(first);
    if (first.IsEmpty() || first->GetRow().IsEmpty())
        return kXiExecuteGoOn;
    first->GetRow()->ResetColumns();
    // The read values follow, so that the cleared row counts as unchanged.
    if (const XiDbRow& saved = first->GetSavedRow(); saved.IsSet())
        saved->CopyValuesFrom(*first->GetRow());
    return kXiExecuteGoOn;
}

bool XiCvActionClearRowImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionClearRowImp>);
}

// --- RowRevert ------------------------------------------------------------------------

XiCvActionRowRevertImp::XiCvActionRowRevertImp(XiResourceImp& reader) {
    ReadOwnRowName(reader, row);
}

void XiCvActionRowRevertImp::Bind(const XiResVariableContext& context) {
    row.Resolve(context.Get(), true);
}

ExecuteStatus XiCvActionRowRevertImp::Execute(const XiResVariableContext& context, const XiValue&) {
    (void)CommitEdit(context);
    const XiDbRowGroup& group = row.GetRowGroup();
    if (group.IsEmpty())
        return kXiExecuteGoOn;
    for (int32_t i = 0; i < group->GetAccessRowCount(); ++i) {
        const XiDbAccessRowImp* access = group->AccessRowAt(i);
        if (access->GetRow().IsSet() && access->GetSavedRow().IsSet())
            access->GetRow()->CopyValuesFrom(*access->GetSavedRow());
    }
    return kXiExecuteGoOn;
}

bool XiCvActionRowRevertImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionRowRevertImp>);
}

// --- CopyList -------------------------------------------------------------------------

XiCvActionCopyListImp::XiCvActionCopyListImp(XiResourceImp& reader) : list(reader) {
    if (IsComposite(reader))
        PassOver(reader); // no id: the first list of the window
    else
        list.ReadIndex(reader);
}

XiCvActionCopyListImp::XiCvActionCopyListImp(const XiCvActionCopyListImp& other)
    : XiResActionImp(other), list(other.list) {
    for (int32_t i = 0; i < other.lines.GetCount(); ++i)
        lines.Append(other.lines.At(i));
}

void XiCvActionCopyListImp::Bind(const XiResVariableContext& context) {
    list.ResolveList(FindInterfaceOf(context.Get()));
}

XiString XiCvActionCopyListImp::JoinedText() const {
    std::string text;
    for (int32_t i = 0; i < lines.GetCount(); ++i) {
        const XiString& line = lines.At(i);
        // A line that does not fit is left out with all after it: the text
        // holds whole records only.
        if (static_cast<int64_t>(text.size()) + line.GetLength() > kMaxText)
            break;
        text.append(line.c_str(), static_cast<size_t>(line.GetLength()));
    }
    return XiString(text.c_str());
}

ExecuteStatus XiCvActionCopyListImp::Execute(const XiResVariableContext& context, const XiValue&) {
    XiControlImp* object = list.GetObject();
    if (!object || !object->IsKindOf(XiCvListImp::StaticTypeId()))
        return kXiExecuteGoOn;
    if (!CommitEdit(context))
        return kXiExecuteGoOn;
    const XiHandle<XiCvListImp> shown(static_cast<XiCvListImp*>(object));
    lines.RemoveAll();
    const XiDbView view = shown->GetView();
    XiDbRowGroup record;
    for (bool more = view.IsSet() && view->First(record); more && record.IsSet();) {
        std::string line;
        for (int32_t column = 0; column < shown->GetChildCount(); ++column) {
            if (column > 0)
                line += '\t';
            line += shown->GetCellText(column, record, kMaxCellText).c_str();
        }
        line += '\n';
        lines.Append(XiString(line.c_str()));
        XiDbRowGroup next;
        more = view->Next(record, next);
        record = next;
    }
    const XiString text = JoinedText();
    (void)XinClipboardPut(kClipboardText, text.GetLength(), text.c_str());
    return kXiExecuteGoOn;
}

bool XiCvActionCopyListImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionCopyListImp>);
}
