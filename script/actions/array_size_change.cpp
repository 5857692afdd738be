#include "script/actions/array_size_change.h"

#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/values/variable.h"
#include "script/actions/statement_support.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "script/model/script_messages.h"

namespace {

XiResActionImp* Create(XiResourceImp& reader, const XiResVariableContext&) {
    return new XiResActionArraySizeChangeImp(reader);
}

// Dimensions of the type: how deep arrays nest in it.
int32_t DimensionsOf(XiValueType type) {
    int32_t count = 0;
    while (type.IsSet() && type->GetTypeCode() == kXiTypeArray) {
        ++count;
        type = type->GetElementType();
    }
    return count;
}

} // namespace

XiResActionArraySizeChangeImp::XiResActionArraySizeChangeImp(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    while (reader.Next()) {
        if (reader.GetKeywordId() == kXiKwResizedArray) {
            array_.Read(reader);
        } else if (reader.GetKeywordId() == kXiKwNewSize) {
            sizes_.push_back(std::make_unique<ActionExpression>());
            sizes_.back()->Read(reader);
        } else {
            reader.ReportUnknownProperty();
        }
    }
}

XiResActionArraySizeChangeImp::XiResActionArraySizeChangeImp(const XiResActionArraySizeChangeImp& other)
    : XiResActionImp(other), array_(other.array_) {
    for (const auto& size : other.sizes_)
        sizes_.push_back(std::make_unique<ActionExpression>(*size));
}

void XiResActionArraySizeChangeImp::Bind(const XiResVariableContext& context) {
    valid_ = array_.Bind(context, XiHandle<XiExprParserImp>()) && CheckTarget(context);
    if (!BindSizes(context))
        valid_ = false;
}

bool XiResActionArraySizeChangeImp::CheckTarget(const XiResVariableContext& context) {
    XiString message;
    if (array_.Bound.IsEmpty() || !array_.Bound->IsAccessor()) {
        XiString text;
        if (array_.Defined.IsSet())
            array_.Defined->ToTextAs(text, kXiTextScript);
        LookupString(message, kXiMsgNotAVariable, text);
        array_.ReportError(message);
        return false;
    }
    XiHandle<XiVariableImp> variable;
    array_.Bound->GetVariable(variable, context);
    const int32_t dimensions = variable.IsSet() ? DimensionsOf(variable->GetValueType()) : 0;
    if (dimensions == 0) {
        LookupString(message, kXiMsgNotAnArray);
        array_.ReportError(message);
        return false;
    }
    if (dimensions != static_cast<int32_t>(sizes_.size())) {
        LookupString(message, kXiMsgDimensionCount, dimensions);
        array_.ReportError(message);
        return false;
    }
    return true;
}

bool XiResActionArraySizeChangeImp::BindSizes(const XiResVariableContext& context) {
    bool all = true;
    XiError note;
    GetActionNoteErrors(note);
    for (const auto& size : sizes_) {
        if (!size->Bind(context, XiHandle<XiExprParserImp>()))
            all = false;
        // Run-time reports of the sizes reach the user, without a position.
        size->ErrorReceiver = note;
        size->SourceReference.Reset();
    }
    return all;
}

ExecuteStatus XiResActionArraySizeChangeImp::Execute(const XiResVariableContext& context, const XiValue&) {
    XiValidateFocus(context);
    if (!valid_)
        return kXiExecuteGoOn;
    std::vector<int32_t> counts;
    counts.reserve(sizes_.size());
    for (const auto& size : sizes_) {
        XiValue value;
        size->Evaluate(value, context, false);
        const int32_t count = value.IsSet() ? value.AsLongInt() : 0;
        if (count < 1) {
            XiString message;
            LookupString(message, kXiMsgSizeBelowOne);
            size->ReportError(message);
            return kXiExecuteGoOn;
        }
        counts.push_back(count);
    }
    XiHandle<XiVariableImp> variable;
    array_.Bound->GetVariable(variable, context);
    if (variable.IsSet())
        variable->ApplyDimensions(counts);
    return kXiExecuteGoOn;
}

bool XiResActionArraySizeChangeImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, Create);
}
