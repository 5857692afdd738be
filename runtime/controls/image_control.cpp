/*
 * Moves a picture both ways between a bound expression and the image control. Refresh and
 * ObjectChanged fetch the value through BinaryValue and hand it to LoadPicture, while Redraw takes
 * the control's bitmap back into the value and then draws. The loading_ flag keeps the two
 * directions apart, so a picture coming from the value is not stored again. AcceptImage stands
 * before a user's change and lets the acceptance actions refuse it.
 */
#include "runtime/controls/image_control.h"

#include <cassert>

#include "core/message_ids.h"
#include "core/message_text.h"
#include "runtime/windows/interface.h"
#include "script/model/action_errors.h"
#include "xi/classes/res_registry.h"

XiCvImageImp::XiCvImageImp(XiResourceImp& node, XiCvInterfaceImp* interface) : interface_(interface) {
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) { return ReadProperty(n); });
}

bool XiCvImageImp::ReadProperty(XiResourceImp& node) {
    switch (node.GetKeywordId()) {
    case kXiKwImageDrawing:
        SetStretch(node.GetBoolean());
        return true;
    case kXiKwImageAcceptClause:
        ReadAcceptClause(node);
        return true;
    case kXiKwControlValue:
        picture_.Read(node);
        return true;
    case kXiKwPreferredWidth:
        // The number is kept here as well as read by the base, because BindNames tells a missing
        // size from a given one by the initial -1.
        pixelWidth_ = node.GetInteger();
        return XiResImageImp::ReadProperty(node);
    case kXiKwPreferredHeight:
        pixelHeight_ = node.GetInteger();
        return XiResImageImp::ReadProperty(node);
    default:
        return XiResImageImp::ReadProperty(node);
    }
}

// A clause that is not a composite adds nothing; with no actions read, AcceptImage then takes
// every picture.
void XiCvImageImp::ReadAcceptClause(XiResourceImp& node) {
    if (!node.ExpectComposite())
        return;
    while (node.NextInOrder()) {
        switch (node.GetKeywordId()) {
        case kXiKwImageSizeVariable:
            size_.Read(node);
            break;
        case kXiKwControlActions:
            XiCvReadGroup(acceptActions_, node, interface_);
            break;
        default:
            node.ReportUnknownProperty();
            break;
        }
    }
}

void XiCvImageImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    XiCvMakeKindHook<XiCvImageHookImp>(this, out, hookType);
}

namespace {

// Reports a missing pixel size of an image in a box where the binding's
// errors are collected, else as a note.
void ReportMissingSize(const XiHandle<XiResVariableContextImp>& context, const char* size) {
    XiString message;
    LookupString(message, kXiMsgRequiredMissing, size, "Image");
    if (context.IsSet())
        context->GetErrors()->Report(101, message);
    else
        ReportActionNote(101, message);
}

} // namespace

void XiCvImageImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    if (IsInLayoutBox()) {
        XiLayoutSizes& s = GetLayoutSizes();
        // The default of 100 goes into the preferred, minimum and maximum width alike, which fixes
        // the width in the box. Storing it in pixelWidth_ too means a second binding finds 100
        // instead of -1 and does not report again.
        if (pixelWidth_ == -1) {
            ReportMissingSize(context, "PixelWidth");
            pixelWidth_ = s.preferred_width = s.minimum_width = s.maximum_width = 100;
        }
        if (pixelHeight_ == -1) {
            ReportMissingSize(context, "PixelHeight");
            pixelHeight_ = s.preferred_height = s.minimum_height = s.maximum_height = 100;
        }
    }
    XiCvBindExpression(picture_, context);
    XiCvBindExpression(size_, context);
    XiCvBindGroup(acceptActions_, context);
}

// Callers must test the result twice: it is empty when there is no usable value, and a binary
// value that is present may still be null.
XiValue XiCvImageImp::BinaryValue() {
    XiValue value = XiCvEvaluate(picture_, *this);
    if (value.IsEmpty() || value->GetTypeCode() == kXiTypeBinary)
        return value;
    XiString message;
    LookupString(message, kXiMsgPictureNotBinary);
    picture_.ReportError(message);
    // Dropping the expression is what limits the report to one, since Refresh and Redraw skip an
    // empty picture_.
    picture_.Defined.Reset();
    picture_.Bound.Reset();
    return XiValue();
}

void XiCvImageImp::LoadPicture(const XiHandle<XiBlobImp>& blob) {
    assert(!loading_ && "a picture is not loaded while one loads");
    loading_ = true;
    // A missing blob is replaced by a new empty one, so the base always gets an object. Should
    // this call lead to Redraw, the flag makes it draw only; otherwise the value just read would
    // be overwritten with the control's bitmap.
    SetImageFromDib(blob.IsSet() ? blob : XiMake<XiBlobImp>());
    loading_ = false;
}

void XiCvImageImp::Refresh() {
    XiHandle<XiControlImp> keep(this);
    if (!picture_.IsEmpty()) {
        const XiValue value = BinaryValue();
        // A null value clears the picture, whereas an empty one (nothing could be evaluated)
        // leaves the shown picture as it is.
        if (value.IsSet())
            LoadPicture(value->IsNull() ? XiHandle<XiBlobImp>() : value->GetBlob());
    }
    UpdateEditability();
}

void XiCvImageImp::ObjectChanged(const XiHandleArray& changes) {
    if (!XiCvRefersTo(changes, *this, {&picture_}))
        return;
    const XiValue value = BinaryValue();
    if (value.IsEmpty())
        return;
    LoadPicture(value->IsNull() ? XiHandle<XiBlobImp>() : value->GetBlob());
}

void XiCvImageImp::Redraw() {
    if (!loading_ && !picture_.IsEmpty()) {
        // The value is checked again: a statement may have given the
        // variable another type since it was shown.
        const XiValue value = BinaryValue();
        if (value.IsSet()) {
            XiHandle<XiBlobImp> blob;
            // No bitmap, or one of size 0, becomes null. The result is written into the value
            // object that the evaluation returned, not through a separate assignment.
            GetImageAsDib(blob);
            if (blob.IsEmpty() || blob->GetSize() == 0)
                value->SetNull(true);
            else
                value->SetBlob(blob);
        }
    }
    XiResImageImp::Redraw();
}

bool XiCvImageImp::AcceptImage(int32_t size) {
    if (acceptActions_.IsEmpty())
        return true;
    XiHandle<XiControlImp> keep(this);
    // The size is stored before the actions run so that they can test it. Without actions the
    // method has already returned, and the size variable stays untouched.
    if (!size_.IsEmpty() && size_.IsEvaluable())
        (void)XiCvWriteInto(size_, *this, XiValue(size));
    XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
    if (!itf)
        return false;
    XiValue accepted(false);
    // The answer starts as a null Boolean, so actions that finish without setting it refuse the
    // picture; only a true that is not null accepts.
    accepted->SetNull(true);
    XiResAction run(acceptActions_);
    (void)run->Execute(XiHandle<XiResVariableContextImp>(itf->GetContext()), accepted);
    return !accepted->IsNull() && accepted.AsBoolean();
}

void XiCvImageImp::SetEnabled(bool on) {
    // The wish is remembered apart from writable_. For example, SetEnabled(true) while writable_
    // is 0 leaves the control disabled, and once UpdateBinding finds it writable, 1 && 1 enables
    // it without another call.
    enabledWish_ = on ? 1 : 0;
    XiResImageImp::SetEnabled(enabledWish_ && writable_);
}

void XiCvImageImp::UpdateBinding() {
    if (XiCvComputeEditable(picture_, *this, writable_))
        XiResImageImp::SetEnabled(enabledWish_ && writable_);
}

void RegisterRuntimeImages() {
    RegisterResMakeInfo(kXiTypeImage, &XiCvMakeControl<XiCvImageImp>);
}
