#include "actions/util/list_animation_actions.h"

#include "actions/util/action_reading.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "runtime/app/context.h"
#include "runtime/windows/interface.h"
#include "xi/classes/control_iter.h"
#include "xi/controls/animation.h"
#include "xi/controls/lists/list_column.h"

namespace {

constexpr XiResKeywordId kKwAnimationId = 3004;
constexpr XiResKeywordId kKwAnimationFile = 3058;
constexpr XiResKeywordId kKwAnimationRepeat = 3078;

// The attribute bit of a selected column.
constexpr uint32_t kSelectedColumn = 0x1000;

// The running window's animation control of the id; null after reporting
// why there is none.
XiAnimationImp* FindAnimation(const XiResVariableContext& context, int32_t id, const XiError& at,
                              XiHandle<XiControlImp>& keep) {
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (!interface)
        return nullptr;
    interface->FindById(keep, id);
    XiStringId problem = 0;
    if (keep.IsEmpty())
        problem = kXiMsgNoControlWithId;
    else if (!keep->IsKindOf(XiAnimationImp::StaticTypeId()))
        problem = kXiMsgNotAnAnimation;
    if (problem == 0)
        return static_cast<XiAnimationImp*>(keep.Get());
    XiString message;
    LookupString(message, problem, id);
    XiCvReportAt(at, message);
    return nullptr;
}

// Whether the focus control is a cell of the list (held by the list
// itself or by one of its columns).
bool IsCellOf(const XiHandle<XiControlImp>& focus, const XiControlImp& list) {
    if (focus.IsEmpty() || !focus->IsKindOf(XiCellImp::StaticTypeId()))
        return false;
    const XiHandle<XiControlImp> parent = focus->GetParent();
    if (parent.Get() == &list)
        return true;
    return parent.IsSet() && parent->GetParent().Get() == &list;
}

} // namespace

// --- ListSelectAll ----------------------------------------------------------------------

XiCvActionListSelectAllImp::XiCvActionListSelectAllImp(XiResourceImp& reader) : list_(reader) {
    if (UtilIsComposite(reader))
        UtilReadNoArguments(reader); // no id given: the list is chosen implicitly
    else
        list_.ReadIndex(reader);
}

void XiCvActionListSelectAllImp::Bind(const XiResVariableContext& context) {
    list_.ResolveList(FindInterfaceOf(context.Get()));
}

ExecuteStatus XiCvActionListSelectAllImp::Execute(const XiResVariableContext&, const XiValue&) {
    XiControlImp* found = list_.GetObject();
    if (!found)
        return kXiExecuteGoOn;
    const XiHandle<XiControlImp> list(found);
    XiControlIterImp columns(list);
    for (columns.First(); columns.HasCurrent(); columns.Next()) {
        XiControlImp& column = *columns.Current();
        const uint32_t attributes = column.GetAttributes();
        if (!(attributes & kSelectedColumn))
            column.SetAttributes(attributes | kSelectedColumn);
    }
    XiHandle<XiInterfaceImp> interface;
    list->GetInterface(interface);
    if (interface.IsEmpty())
        return kXiExecuteGoOn;
    XiHandle<XiControlImp> focus;
    interface->GetFocusControl(focus);
    if (IsCellOf(focus, *list))
        list->SetFocus();
    return kXiExecuteGoOn;
}

// --- AnimationPlay, AnimationStop ----------------------------------------------------------

XiCvActionAnimationPlayImp::XiCvActionAnimationPlayImp(XiResourceImp& reader) {
    reader.MakeErrorReference(errorReference_);
    if (!reader.ExpectComposite())
        return;
    while (reader.Next()) {
        switch (reader.GetKeywordId()) {
        case kKwAnimationId:
            controlId_ = reader.GetInteger();
            break;
        case kKwAnimationFile:
            fileName_ = reader.GetString();
            break;
        case kKwAnimationRepeat:
            repeat_ = reader.GetBoolean() ? 1 : 0;
            break;
        default:
            reader.ReportUnknownProperty();
            break;
        }
    }
}

ExecuteStatus XiCvActionAnimationPlayImp::Execute(const XiResVariableContext& context, const XiValue&) {
    XiHandle<XiControlImp> keep;
    if (XiAnimationImp* animation = FindAnimation(context, controlId_, errorReference_, keep)) {
        if (!fileName_.IsEmpty())
            animation->SetFileName(fileName_); // an empty name keeps the clip the control has
        if (animation->GetRepeat() != (repeat_ != 0))
            animation->SetRepeat(repeat_ != 0); // starts the clip again with the new flag
        else
            animation->Play(true);
    }
    return kXiExecuteGoOn;
}

XiCvActionAnimationStopImp::XiCvActionAnimationStopImp(XiResourceImp& reader) {
    reader.MakeErrorReference(errorReference_);
    if (UtilIsComposite(reader))
        UtilReadNoArguments(reader);
    else
        controlId_ = reader.GetInteger();
}

ExecuteStatus XiCvActionAnimationStopImp::Execute(const XiResVariableContext& context, const XiValue&) {
    XiHandle<XiControlImp> keep;
    if (XiAnimationImp* animation = FindAnimation(context, controlId_, errorReference_, keep))
        animation->Play(false);
    return kXiExecuteGoOn;
}

// --- Registration -----------------------------------------------------------------------

UTIL_REGISTER(XiCvActionListSelectAllImp)
UTIL_REGISTER(XiCvActionAnimationPlayImp)
UTIL_REGISTER(XiCvActionAnimationStopImp)
