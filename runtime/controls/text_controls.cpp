/*
 * Lets static texts and rectangle frames take their text, colours and picture from expressions.
 * Each control reads its expressions from the definition, has them bound by BindNames and applies
 * their values in Refresh. Later, ObjectChanged tests whether a changed object is used by one of
 * them and, if so, applies them all again. A colour set through the public SetColor discards the
 * expression of that part, so the evaluating code calls the base class's SetColor instead.
 */
#include "runtime/controls/text_controls.h"

#include <cassert>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "runtime/windows/interface.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/res_registry.h"

namespace {

// Evaluates a colour expression and sets it through set; a missing value
// leaves the colour as it is.
template <class Set> void ApplyColor(ActionExpression& expression, const XiControlImp& control, Set&& set) {
    if (expression.IsEmpty())
        return;
    const XiValue value = XiCvEvaluate(expression, control);
    // The long integer's bits are taken over unchanged as the unsigned colour, so -1 becomes
    // 0xFFFFFFFF. An unset value never reaches the setter.
    if (value.IsSet())
        set(XiColor(static_cast<uint32_t>(value.AsLongInt())));
}

// A constant gives the same result at each evaluation, so once it has been applied both its forms
// can go. Expressions that use variables are left untouched.
void DropIfLiteral(ActionExpression& expression) {
    if (expression.Defined.IsSet() && expression.Defined->IsConstant()) {
        expression.Defined.Reset();
        expression.Bound.Reset();
    }
}

// Both forms have to go: with one of them left, a later evaluation or a new binding could bring
// the old colour back over the one set from outside.
void Forget(ActionExpression& expression) {
    expression.Defined.Reset();
    expression.Bound.Reset();
}

} // namespace

// --- Text ------------------------------------------------------------------------

XiCvTextImp::XiCvTextImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) { return ReadProperty(n, interface); });
}

bool XiCvTextImp::ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    switch (node.GetKeywordId()) {
    case kXiKwControlText:
        XiCvReadDisplayExpression(node, text_, *this, XiCvTextSlot::kText, interface);
        return true;
    case kXiKwControlToolTip:
        XiCvReadDisplayExpression(node, toolTip_, *this, XiCvTextSlot::kToolTip, interface);
        return true;
    case kXiKwColor0:
        color0_.Read(node);
        return true;
    case kXiKwColor1:
        color1_.Read(node);
        return true;
    default:
        return ReadTextProperty(node, XiHandle<XiTextImp>(this));
    }
}

void XiCvTextImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    XiCvMakeKindHook<XiCvTextHookImp>(this, out, hookType);
}

void XiCvTextImp::SetColor(int32_t part, XiColor color) {
    // Parts other than 0 and 1 have no expression here and go straight to the base class.
    if (part == 0)
        Forget(color0_);
    else if (part == 1)
        Forget(color1_);
    XiResTextImp::SetColor(part, color);
}

void XiCvTextImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    XiCvBindExpression(text_, context);
    XiCvBindExpression(toolTip_, context);
    XiCvBindExpression(color0_, context);
    XiCvBindExpression(color1_, context);
}

void XiCvTextImp::ApplyColors() {
    // The base class's SetColor is named explicitly. The override would forget the very expression
    // that has just been evaluated, and the colour would stop following its variable after the
    // first refresh.
    ApplyColor(color0_, *this, [&](XiColor c) { XiResTextImp::SetColor(0, c); });
    ApplyColor(color1_, *this, [&](XiColor c) { XiResTextImp::SetColor(1, c); });
}

void XiCvTextImp::Refresh() {
    // Evaluating the expressions may release the control, so it is held until the last step.
    XiHandle<XiControlImp> keep(this);
    XiCvShowExpression(text_, *this, XiCvTextSlot::kText, true);
    XiCvShowExpression(toolTip_, *this, XiCvTextSlot::kToolTip, true);
    ApplyColors();
    // The literals may go only after ApplyColors has used them; dropped earlier, their colours
    // would never be set.
    DropIfLiteral(color0_);
    DropIfLiteral(color1_);
}

void XiCvTextImp::Update() {
    XiCvShowExpression(text_, *this, XiCvTextSlot::kText, false);
    XiCvShowExpression(toolTip_, *this, XiCvTextSlot::kToolTip, false);
    ApplyColors();
}

void XiCvTextImp::ObjectChanged(const XiHandleArray& changes) {
    // One hit among the four expressions is enough to evaluate them all again.
    if (XiCvRefersTo(changes, *this, {&text_, &toolTip_, &color0_, &color1_}))
        Update();
}

void XiCvTextImp::WriteState(XiResNodeBuilder& builder) {
    XiCvWriteControlState(builder, kXiTypeText, *this, text_, false);
}

// --- Rectangle -------------------------------------------------------------------

XiCvRectangleImp::XiCvRectangleImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) { return ReadProperty(n, interface); });
}

bool XiCvRectangleImp::ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    switch (node.GetKeywordId()) {
    case kXiKwColor0:
        color0_.Read(node);
        return true;
    case kXiKwColor1:
        color1_.Read(node);
        return true;
    case kXiKwColor2:
        color2_.Read(node);
        return true;
    case kXiKwColor3:
        color3_.Read(node);
        return true;
    case kXiKwPicture: {
        // Pictures are looked for in the main project's folder.
        picture_.Reset();
        ReadApplicationBitmap(node, picture_);
        return true;
    }
    default:
        return ReadRectangleProperty(node, XiHandle<XiResInterfaceImp>(interface));
    }
}

// The one place that maps a part number to its expression. Other numbers give null, which SetColor
// accepts; HasColorExpression dereferences the result and therefore needs a part from 0 to 3.
ActionExpression* XiCvRectangleImp::ColorOf(int32_t part) {
    switch (part) {
    case 0:
        return &color0_;
    case 1:
        return &color1_;
    case 2:
        return &color2_;
    case 3:
        return &color3_;
    default:
        return nullptr;
    }
}

bool XiCvRectangleImp::HasColorExpression(int32_t part) const {
    assert(part >= 0 && part < 4);
    // The cast is needed because ColorOf hands out a changeable pointer; the expression is only
    // read here.
    return !const_cast<XiCvRectangleImp*>(this)->ColorOf(part)->IsEmpty();
}

void XiCvRectangleImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    XiCvMakeKindHook<XiCvRectangleHookImp>(this, out, hookType);
}

void XiCvRectangleImp::SetColor(int32_t part, XiColor color) {
    if (ActionExpression* expression = ColorOf(part))
        Forget(*expression);
    XiResRectangleImp::SetColor(part, color);
}

namespace {

// The runtime kind tells whether the picture's name is an expression. For an empty handle or a
// plain bitmap the result is null, and callers then use the ordinary bitmap methods or skip the
// expression part.
XiResBitmapImp* ExpressionPicture(const XiHandle<XiBitmapImp>& picture) {
    return picture.IsSet() && picture->IsKindOf(XiResBitmapImp::StaticTypeId())
               ? static_cast<XiResBitmapImp*>(picture.Get())
               : nullptr;
}

} // namespace

void XiCvRectangleImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    if (XiResBitmapImp* picture = ExpressionPicture(picture_))
        picture->Bind(XiResScope(context.Get()));
    for (ActionExpression* color : {&color0_, &color1_, &color2_, &color3_})
        XiCvBindExpression(*color, context);
}

void XiCvRectangleImp::Reevaluate() {
    XiHandle<XiControlImp> keep(this);
    XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
    // Without an interface there is no context for a picture expression, so the picture is
    // skipped; the colours below are applied all the same.
    if (picture_.IsSet() && itf) {
        XiResBitmapImp* named = ExpressionPicture(picture_);
        XI_BITMAP* image =
            named ? named->GetImage(XiExprContext(itf->GetContext().Get())) : picture_->GetImage();
        // The icon changes only once an image was obtained, so a picture that cannot be loaded
        // leaves the previous icon in place.
        if (image)
            SetIcon(picture_);
    }
    // The parts in the order the frame has always taken them.
    for (const int32_t part : {0, 2, 3, 1})
        ApplyColor(*ColorOf(part), *this, [&](XiColor c) { XiResRectangleImp::SetColor(part, c); });
}

void XiCvRectangleImp::ObjectChanged(const XiHandleArray& changes) {
    bool refers = XiCvRefersTo(changes, *this, {&color0_, &color2_, &color3_, &color1_});
    XiResBitmapImp* named = ExpressionPicture(picture_);
    // The picture is tested only if no colour matched and it has no fixed file name, as a fixed
    // name depends on no variable. The qualified call asks for the name held by the base bitmap,
    // not for one evaluated in a context.
    if (!refers && named && named->XiBitmapImp::GetFileName().IsEmpty()) {
        // The temporary wraps the picture's expression so that XiCvRefersTo can test it in the
        // same way as a colour.
        ActionExpression name;
        name.Set(named->GetExpression());
        refers = XiCvRefersTo(changes, *this, {&name});
    }
    if (refers)
        Reevaluate();
}

void XiCvRectangleImp::WriteState(XiResNodeBuilder& builder) {
    if (!builder.BeginNode(kXiStateRectangle) && !builder.AddProperty(kXiStateRectangle, kXiKindComposite))
        return;
    if (builder.AddProperty(kXiKwStateControlId, kXiKindLong))
        (void)builder.SetValue(XiValue(GetId()));
    if (picture_.IsSet()) {
        XiString file = picture_->GetFileName();
        XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
        // A picture named by an expression is stored under the name it evaluates to now. Without
        // an interface the base file name from above is kept.
        if (XiResBitmapImp* named = ExpressionPicture(picture_); named && itf)
            file = named->GetFileName(XiExprContext(itf->GetContext().Get()));
        if (builder.AddProperty(kXiKwPicture, kXiKindString))
            (void)builder.SetValue(XiValue(file));
    }
    builder.EndComposite(kXiStateRectangle);
}

void RegisterRuntimeTexts() {
    RegisterResMakeInfo(kXiTypeText, &XiCvMakeControl<XiCvTextImp>);
    RegisterResMakeInfo(kXiTypeRectangle, &XiCvMakeControl<XiCvRectangleImp>);
}
