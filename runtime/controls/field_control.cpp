// The runtime field's definition, binding and display.

#include "runtime/controls/field_control.h"

#include <algorithm>

#include "core/defs/resource_reader.h"
#include "core/expr/expr_conditional.h"
#include "core/message_text.h"
#include "core/values/variable.h"
#include "db/core/access_row.h"
#include "db/core/database.h"
#include "db/core/domain.h"
#include "db/core/row.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/windows/interface.h"
#include "script/model/action_group.h"
#include "xi/classes/application.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/form.h"
#include "xi/lib/xi_obj.h"
#include "xin/services/scroll_clipboard.h"

namespace {

enum : int32_t {
    kKwBufferLength = 1554,
    kKwWidth = 1555,
    kKwRightAligned = 1547,
    kKwPrompt = 1562,
    kKwButtonModeOne = 3034,
    kKwButtonModeTwo = 3033,
};

// Explicit-setting bits: what the definition gave, so that the binding
// does not override it.
enum : uint8_t {
    kGivenLength = 1,
    kGivenPixelWidth = 2,
    kGivenAttribute16 = 4,
    kGivenAttribute8 = 8,
    kGivenPrompt = 16,
};

constexpr int32_t kSystemWindowColor = 1;
// A computed field is at least this many characters wide.
constexpr int32_t kComputedWidth = 100;
// Converts between characters and pixels both ways: 20 characters make 160 pixels, and 165 pixels
// make 20 characters, the remainder being dropped.
constexpr int32_t kPixelsPerCharacter = 8;
// The text colour the domain's chain falls back to: none given.
constexpr uint32_t kNoTextColor = 0x80000000u;
// The operator code of the conditional node.
constexpr int32_t kConditional = 31;

XiColor WindowColor() {
    return XiColor(XinColorSystemGet(kSystemWindowColor));
}

bool IsConstantDefinition(const ActionExpression& expression) {
    return expression.Defined.IsSet() && expression.Defined->IsConstant();
}

void ForgetExpression(ActionExpression& expression) {
    expression.Defined.Reset();
    expression.Bound.Reset();
}

// The expression's value in the context; empty without one.
XiValue EvaluateIn(ActionExpression& expression, XiCvContextImp* context) {
    XiValue value;
    if (!expression.IsEmpty() && context)
        expression.Evaluate(value, XiExprContext(context), false);
    return value;
}

// Takes the bound form where there is one and the definition otherwise, so the text can be asked
// for both before and after binding. With neither it is empty.
XiString TextOf(const ActionExpression& expression) {
    XiString text;
    const XiExpr& form = expression.Bound.IsSet() ? expression.Bound : expression.Defined;
    if (form.IsSet())
        form->ToTextAs(text, 0);
    return text;
}

} // namespace

// --- Construction ------------------------------------------------------------------

XiCvFieldImp::XiCvFieldImp() : background_(WindowColor()), nullBackground_(WindowColor()) {
    // Without an application the member keeps its initial value. A limit-input property in the
    // definition is read later and replaces this default.
    if (const XiCvApplication* application = XiCvApplication::Get())
        limitInput_ = application->Definition().GetLimitInputDefault() ? 1 : 0;
}

// Delegates to the default constructor first, so that the colours and the input limit hold their
// defaults before the definition's properties overwrite them.
XiCvFieldImp::XiCvFieldImp(XiResourceImp& node, XiCvInterfaceImp* interface) : XiCvFieldImp() {
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) { return ReadProperty(n, interface); });
}

XiCvFieldImp::~XiCvFieldImp() = default;

// Searches the six coloured parts for the slot that holds the part's expression; -1 means the part
// has none, which SetColor relies on.
int32_t XiCvFieldImp::SlotOfPart(int32_t part) {
    for (int32_t i = 0; i < 6; ++i)
        if (kColorParts[i] == part)
            return i;
    return -1;
}

// Takes the properties that the runtime field keeps or must note, and passes the rest to
// ReadFieldProperty. The explicit_ bits set on the way later keep ResolveBinding and Refresh from
// replacing what the definition gave.
bool XiCvFieldImp::ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    const int32_t id = node.GetKeywordId();
    switch (id) {
    case kXiKwControlValue:
        expression_.Read(node);
        return true;
    case 1525:
    case 1526:
    case 1529:
    case 1530:
    case 1531:
    case 1752: {
        // The keywords from 1525 to 1531 lie above 1525 by the number of their part, so 1529
        // stands for part 4. 1752 is outside that run and stands for part 8.
        const int32_t slot = SlotOfPart(id == 1752 ? 8 : id - 1525);
        assert(slot >= 0); // each of these keywords names a part with a slot
        colors_[slot].Read(node);
        return true;
    }
    case kXiKwFieldNullColor:
        nullColor_.Read(node);
        // Noted apart from the expression, because DropConstants forgets a constant null colour
        // while ApplyColors must still know that one applies.
        nullColorGiven_ = 1;
        return true;
    case kXiKwFieldProtection:
        protection_.Read(node);
        return true;
    case kXiKwControlToolTip:
        toolTip_.Read(node);
        return true;
    case kXiKwControlPopupMenu:
        popupMenu_ = node.GetName();
        return true;
    case kXiKwFieldRequired:
        required_ = node.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwFieldEmptyIsNull:
        emptyIsNull_ = node.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwFieldLimitInput:
        limitInput_ = node.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwFieldTemplate:
    case kXiKwFieldPicture:
        return ReadValidation(node);
    case kXiKwFieldChangeActions:
        return ReadChangeActions(node, interface);
    case kXiKwFieldActivation:
        return ReadActivation(node, interface);
    case kXiKwLeaveCheck:
        leaveCheck_ = std::make_unique<LeaveCheck>(node, interface);
        return true;
    case kKwRightAligned:
        // Set whichever value is read, so that a definition turning the attribute off is not
        // overruled by the domain's switch in ResolveBinding.
        explicit_ |= kGivenAttribute16;
        return ReadFieldProperty(node);
    case kKwBufferLength: {
        explicit_ |= kGivenLength;
        const bool taken = ReadFieldProperty(node);
        // A length without a width sizes the field too: 20 characters give 160 pixels. The length
        // has to be read first, since GetBufferLength supplies the number.
        if (!(explicit_ & kGivenPixelWidth))
            SetPixelWidth(GetBufferLength() * kPixelsPerCharacter);
        return taken;
    }
    case kKwWidth:
        // Has to come before the width's bit is set, as the helper does nothing once either bit is
        // there.
        TakeEarlierMaxLength(node);
        explicit_ |= kGivenPixelWidth;
        return ReadFieldProperty(node);
    case kKwPrompt:
        explicit_ |= kGivenPrompt;
        return ReadFieldProperty(node);
    default:
        return ReadFieldProperty(node);
    }
}

void XiCvFieldImp::TakeEarlierMaxLength(XiResourceImp& node) {
    // The properties come in the order of the file, which a binary project
    // does not keep: it holds them in the order of the script definition.
    // A maximum length that the definition puts before the width sizes the
    // field in both, whichever of the two the file gives first.
    if (explicit_ & (kGivenLength | kGivenPixelWidth))
        return;
    const XiResNode& width = node.GetCurrent();
    const XiResNode& field = node.GetParent();
    if (width.IsEmpty() || field.IsEmpty())
        return;
    XiResNode length;
    field->FindChild(length, kKwBufferLength);
    // A length placed after the width in the script does not size the field here; it is left to
    // its own case in ReadProperty.
    if (length.IsEmpty() || length->GetKind() != kXiKindInteger || length->GetOrder() >= width->GetOrder())
        return;
    // SetPixelWidth also sets the width's bit, so when the length's own turn comes it no longer
    // changes the pixel width.
    if (const int32_t characters = length->GetValue().AsInt(); characters > 0)
        SetPixelWidth(characters * kPixelsPerCharacter);
}

bool XiCvFieldImp::ReadValidation(XiResourceImp& node) {
    const bool picture = node.GetKeywordId() == kXiKwFieldPicture;
    // A definition that cannot be read is reported and still counts as taken, hence true on both
    // paths.
    if (!XiDbMakeValidImp::ReadValidateDef(validation_, node, XiValueType())) {
        node.ReportUnknownProperty();
        return true;
    }
    // A picture that yields a format turns attribute 16 on and marks it as given, so the domain's
    // switch is not consulted for it.
    if (picture && validation_.IsSet() && validation_->IsFormat()) {
        explicit_ |= kGivenAttribute16;
        SetAttributeBits(16, true);
    }
    return true;
}

bool XiCvFieldImp::ReadChangeActions(XiResourceImp& node, XiCvInterfaceImp* interface) {
    if (!node.ExpectComposite())
        return true;
    // The parts are just read here. BindNames later resolves the variable before it binds the
    // actions, so either may come first in the composite.
    while (node.NextInOrder()) {
        switch (node.GetKeywordId()) {
        case kXiKwControlActions:
            XiCvReadGroup(changeActions_, node, interface);
            break;
        case kXiKwFieldChangeVariable:
            changeVariable_.Read(node);
            changeVariableGiven_ = 1;
            break;
        default:
            // An unknown part ends the composite.
            node.ReportUnknownProperty();
            return true;
        }
    }
    return true;
}

bool XiCvFieldImp::ReadActivation(XiResourceImp& node, XiCvInterfaceImp* interface) {
    if (!node.ExpectComposite())
        return true;
    while (node.NextInOrder()) {
        switch (node.GetKeywordId()) {
        case kXiKwControlActions:
            XiCvReadGroup(activationActions_, node, interface);
            break;
        case kXiKwFieldButtonMode:
            // Keyword 3033 selects button kind 2 and 3034 kind 1; another keyword is reported and
            // leaves the kind as it was.
            if (node.GetKeyword() == kKwButtonModeTwo)
                SetButtonKind(2);
            else if (node.GetKeyword() == kKwButtonModeOne)
                SetButtonKind(1);
            else
                node.ReportInvalidValue();
            break;
        case kXiKwFieldActivateOnTyping:
            activateOnTyping_ = node.GetBoolean() ? 1 : 0;
            break;
        default:
            // Unlike in ReadChangeActions, the parts after an unknown one are still read.
            node.ReportUnknownProperty();
            break;
        }
    }
    return true;
}

// Supplies the field's own hook for the runtime hook type; requests for other types go to
// XiControlImp.
void XiCvFieldImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<XiCvFieldHookImp>(this);
    else
        XiControlImp::CreateHook(out, hookType);
}

// Null when the field has no interface or the interface has no context, so callers have to test
// the result.
XiCvContextImp* XiCvFieldImp::InterfaceContext() const {
    XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
    return itf ? itf->GetContext().Get() : nullptr;
}

XiString XiCvFieldImp::GetExpressionText() const {
    return TextOf(expression_);
}

// --- Widths and protection --------------------------------------------------------

void XiCvFieldImp::SetMaxLength(int32_t length) {
    SetBufferLength(length);
    // The length counts as given from here on, even when ResolveBinding or Refresh derived it. The
    // first derived length therefore stands, and later refreshes do not change it.
    explicit_ |= kGivenLength;
}

void XiCvFieldImp::SetPixelWidth(int32_t pixels) {
    pixelWidth_ = pixels;
    // Once created the field widens through its form width; the pixel
    // setter of the definition is for fields not yet shown.
    if (!IsCreated())
        XiResFieldImp::SetPixelWidth(pixels);
    // The defined width is kept in whole characters: 100 pixels give 12. As with SetMaxLength, the
    // bit set below makes a derived width final for later bindings and refreshes.
    SetDefinedWidth(pixels / kPixelsPerCharacter);
    explicit_ |= kGivenPixelWidth;
}

void XiCvFieldImp::SetReadOnly(bool flag) {
    readOnly_ = flag ? 1 : 0;
    // Two independent reasons share attribute bit 256. Clearing the flag leaves the bit on while
    // the database is write-protected.
    SetAttributeBit256(flag || databaseProtected_);
}

void XiCvFieldImp::UpdateWriteProtection() {
    XiCvContextImp* context = InterfaceContext();
    const XiExpr& form = expression_.Bound.IsSet() ? expression_.Bound : expression_.Defined;
    // A computed expression, or a field without a context, has no row to look up, so the
    // protection noted earlier stays as it is.
    if (!context || form.IsEmpty() || !form->IsAccessor())
        return;
    const XiString name = TextOf(expression_);
    // What precedes the first dot names the access row: for "A.B" the row "A" is looked up. A name
    // without a dot has no row part and changes nothing.
    const char* dot = std::strchr(name.c_str(), '.');
    if (!dot)
        return;
    XiDbAccessRow row;
    context->FindAccessRow(row, XiString(name.c_str(), static_cast<int32_t>(dot - name.c_str())));
    if (row.IsEmpty() || !row->GetTable())
        return;
    const XiDbDatabaseImp* database = row->GetTable()->GetDatabase();
    databaseProtected_ = database && database->IsWriteProtected() ? 1 : 0;
    // Combined with readOnly_, so that a writable database does not undo a protection set through
    // SetReadOnly.
    SetAttributeBit256(databaseProtected_ || readOnly_);
}

// --- Binding ----------------------------------------------------------------------

void XiCvFieldImp::ResolveBinding(const XiHandle<XiCvContextImp>& context) {
    // Looks up the column that the expression's text names and fills in what the definition left
    // open: prompt, length, width, attributes and colours. Each is guarded by an explicit_ bit or
    // by a test for an existing setting.
    XiDbColumn column;
    if (context.IsSet())
        context->LookupVariable(column, GetExpressionText());
    // The column's name becomes the prompt text when there is none yet. This has to happen before
    // BuildPrompt below, which makes the prompt from it.
    if (column.IsSet() && !column->GetName().IsEmpty())
        if (FieldPromptDef* prompt = MutablePromptDef(); prompt && prompt->text.IsEmpty())
            prompt->SetText(column->GetName());
    if (XiCvInterfaceOf(*this))
        BuildPrompt(GetParent());
    if (column.IsEmpty()) {
        // -1 marks a field without a column; the type, domain and width steps below need one.
        columnIndex_ = -1;
        return;
    }
    columnIndex_ = column->GetPosition();
    const XiHandle<XiValueTypeImp>& type = column->GetValue()->GetType();
    if (type.IsSet() && type->IsKindOf(XiDbDomainImp::StaticTypeId()))
        domain_ = XiHandle<XiDbDomainImp>(static_cast<XiDbDomainImp*>(type.Get()));
    const int32_t width = type.IsSet() ? type->GetDisplayWidth() : 0;
    if (!(explicit_ & kGivenLength) && width > 0)
        SetMaxLength(width);
    // A domain's own number is taken as pixels and wins over the type's display width, which
    // counts characters. A display width of 12 gives 96 pixels when the domain has no number.
    if (!(explicit_ & kGivenPixelWidth)) {
        const int32_t domainWidth = domain_.IsSet() ? domain_->GetNumber() : 0;
        if (domainWidth != 0)
            SetPixelWidth(domainWidth);
        else if (width > 0)
            SetPixelWidth(width * kPixelsPerCharacter);
    }
    // The domain's switch can turn the attribute on but not off, and is asked only while nothing
    // has settled the attribute. The same holds for attribute 8 below.
    if (domain_.IsSet() && !(explicit_ & kGivenAttribute16) && domain_->GetFirstSwitch()) {
        SetAttributeBits(16, true);
        explicit_ |= kGivenAttribute16;
    }
    if (domain_.IsSet() && !(explicit_ & kGivenAttribute8) && domain_->GetSecondSwitch()) {
        SetAttributeBits(8, true);
        explicit_ |= kGivenAttribute8;
    }
    if (column->GetDataType() == kXiTypeVarString)
        SetRuntimeOption(true);
    nullOnEmpty_ = column->GetInfo().IsSet() && column->GetInfo()->AllowsNull() ? 1 : 0;
    // The domain's rules apply only if the definition gives neither a text nor a background
    // colour; one of the two is enough to keep both chains out.
    if (domain_.IsSet() && colors_[0].Defined.IsEmpty() && colors_[1].Defined.IsEmpty() &&
        domain_->GetColorCount() > 0)
        BuildDomainColorRules(*domain_);
}

// The domain's rules become two conditional chains, the first rule
// outermost so that the first rule whose condition holds decides; the
// domain's name in a condition stands for what the field shows.
void XiCvFieldImp::BuildDomainColorRules(XiDbDomainImp& domain) {
    // The signed cast keeps the bits: 0x80000000 is stored as -2147483648, and the cast to
    // uint32_t in ApplyColors turns it back into 0x80000000.
    XiExpr text(XiValue(static_cast<int32_t>(kNoTextColor)));
    XiExpr back(XiValue(static_cast<int32_t>(WindowColor().Get())));
    XiStringArray from(1), to(1);
    from.Append(domain.GetName());
    to.Append(GetExpressionText());
    // Runs from the last rule to the first, each new node wrapping the chain so far. With rules A
    // and B the result is A ? colour of A : (B ? colour of B : fallback). A rule without a
    // condition is left out.
    for (int32_t i = domain.GetColorCount() - 1; i >= 0; --i) {
        const XiDbDomainColorImp& rule = *domain.ColorAt(i);
        if (rule.GetExpression(0).IsEmpty())
            continue;
        // Rename changes the expression in place, so it works on a clone and the domain's own rule
        // stays as it is. Each call makes a new clone, which gives the text and background chains
        // separate conditions.
        const auto condition = [&] {
            XiExpr copy;
            rule.GetExpression(0)->Clone(copy);
            copy->Rename(from, to);
            return copy;
        };
        const auto branch = [&](int32_t index) {
            XiExpr copy;
            rule.GetExpression(index)->Clone(copy);
            return copy;
        };
        // A rule may colour the text, the background or both, and joins only the chains it has a
        // colour for.
        if (rule.GetExpression(1).IsSet()) {
            text = XiExpr(new XiExprTernaryImp(kConditional, condition(), branch(1), text));
            domainTextRules_ = 1;
        }
        if (rule.GetExpression(2).IsSet()) {
            back = XiExpr(new XiExprTernaryImp(kConditional, condition(), branch(2), back));
            domainBackgroundRules_ = 1;
        }
    }
    // A chain without a single rule would be just its fallback, so it is not installed. The flags
    // also tell BindNames that a colour came from the domain, which decides whether a failed
    // binding is reported.
    if (domainTextRules_)
        colors_[0].Set(text);
    if (domainBackgroundRules_)
        colors_[1].Set(back);
}

void XiCvFieldImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    // The value expression is bound first, because the type of a change variable made below is
    // asked of its bound form.
    XiCvBindExpression(expression_, context);
    actionContext_ = context;
    if (changeVariableGiven_) {
        const XiString name = TextOf(changeVariable_);
        XiHandle<XiVariableImp> found;
        if (context.IsSet())
            context->LookupVariable(found, name);
        // A change variable that the context does not know is created in a child context, whose
        // parent still resolves the other names. Only this field's change actions and change
        // variable are bound there.
        if (found.IsEmpty() && context.IsSet()) {
            auto local = XiMake<XiResVariableContextImp>();
            local->SetParent(XiResScope(context.Get()));
            XiValueType type;
            // Gives the new variable the type of the field's value when that can be found;
            // otherwise the variable starts from an integer value.
            if (expression_.IsEvaluable())
                expression_.Bound->GetType(type);
            auto variable = type.IsSet() ? XiMake<XiVariableImp>(name, XiHandle<XiValueTypeImp>(type))
                                         : XiMake<XiVariableImp>(name, XiValue(int32_t{6}));
            (void)local->AddVariable(variable, false);
            actionContext_ = local;
        }
        XiCvBindExpression(changeVariable_, actionContext_);
    }
    // The change actions may use the change variable and need its context; the activation actions
    // are bound in the plain one and do not see a variable created here.
    XiCvBindGroup(changeActions_, actionContext_);
    XiCvBindGroup(activationActions_, context);
    // Slots 0 and 1 may hold domain chains, whose failure to bind is reported through the field's
    // expression with the value's type name. A colour that fails to bind is forgotten in either
    // case, so it is not evaluated later.
    const bool domainRules[2] = {domainTextRules_ != 0, domainBackgroundRules_ != 0};
    for (int32_t slot = 0; slot < 2; ++slot) {
        ActionExpression& color = colors_[slot];
        if (color.Defined.IsEmpty() || color.Bind(context, XiHandle<XiExprParserImp>()))
            continue;
        if (domainRules[slot]) {
            XiString message;
            const XiValue bound = GetBoundValue();
            const XiString typeName =
                bound.IsSet() && bound->GetType().IsSet() ? bound->GetType()->GetName() : XiString("Unknown");
            LookupString(message, kXiMsgFieldDomainColor, typeName.c_str(),
                         color.ErrorReceiver.IsSet() ? color.ErrorReceiver->GetMessage().c_str() : "");
            expression_.ReportError(message);
        }
        ForgetExpression(color);
    }
    for (ActionExpression* expression : {&colors_[2], &colors_[3], &colors_[4], &colors_[5], &nullColor_,
                                         &protection_, &toolTip_, &PromptExpression()})
        XiCvBindExpression(*expression, context);
    if (leaveCheck_)
        leaveCheck_->Bind(context);
}

XiValue XiCvFieldImp::GetBoundValue() const {
    const XiExpr& form = expression_.Bound;
    XiCvContextImp* context = InterfaceContext();
    // Gives a value only for an expression that names a variable. For a computed field the result
    // is empty, and callers evaluate the expression themselves or show it in another way.
    if (form.IsEmpty() || !form->IsAccessor() || !context)
        return XiValue();
    return EvaluateIn(const_cast<ActionExpression&>(expression_), context);
}

// --- Display ----------------------------------------------------------------------

void XiCvFieldImp::EnsureValidator(bool fresh) {
    const XiValue value = GetBoundValue();
    // A validation from the field's definition takes precedence; the domain's is adopted only when
    // there is none, and is then kept in validation_.
    if (validation_.IsEmpty() && value.IsSet() && value->GetType().IsSet() &&
        value->GetType()->IsKindOf(XiDbDomainImp::StaticTypeId())) {
        const auto* domain = static_cast<const XiDbDomainImp*>(value->GetType().Get());
        if (domain->GetValidateDef().IsSet() &&
            domain->GetValidateDef()->IsKindOf(XiDbValidateDefImp::StaticTypeId()))
            validation_ = XiDbValidateDef(static_cast<XiDbValidateDefImp*>(domain->GetValidateDef().Get()));
    }
    if (validation_.IsEmpty())
        return;
    // Prepared before its length is read and before a validator is created from it.
    if (XiCvContextImp* context = InterfaceContext())
        validation_->Prepare(XiResScope(context));
    // Uses SetBufferLength rather than SetMaxLength, so the length is not marked as given.
    if (validation_->GetLength() > 0)
        SetBufferLength(validation_->GetLength());
    // An existing validator is kept unless a fresh one is asked for. It reaches the field through
    // a text control object that wraps this field.
    if (validator_.IsEmpty() || fresh)
        validation_->CreateValidator(validator_, XiDbTextControl(XiMake<XiCvFieldTextControlImp>(this)));
}

void XiCvFieldImp::SetText(const XiString& text) {
    XiResFieldImp::SetText(text);
    // While showing_ is set the text comes from the value, and converting it back would store the
    // value into itself.
    if (storesEveryText_ && !showing_) {
        const XiValue value = GetBoundValue();
        if (value.IsSet())
            (void)ConvertText(value, text);
    }
}

// Shows the value through the validator when there is one, else as text.
namespace {

// REQUIRES: value is set, since it is dereferenced at once. Refresh substitutes the field's own
// text for a missing value and ShowValue handles that case before calling. Without a validator a
// null value shows as empty text.
void ShowThrough(XiCvFieldImp& field, const XiDbValidate& validator, const XiValue& value, bool limit) {
    if (validator.IsEmpty()) {
        field.XiResFieldImp::SetText(value->IsNull() ? XiString() : value.AsString());
        return;
    }
    validator->SetValue(value);
    validator->SetBeepAtEnd(limit);
}

} // namespace

void XiCvFieldImp::Refresh() {
    XiCvContextImp* context = InterfaceContext();
    // Stays set while the value is put on display, so that SetText does not take the shown text
    // for input.
    showing_ = true;
    const XiExpr& form = expression_.Bound;
    if (form.IsSet() && !form->IsAccessor()) {
        // A computed field: protected text, wide enough for what it shows.
        const XiValue shown = EvaluateIn(expression_, context);
        const XiString text = shown.IsSet() && !shown->IsNull() ? shown.AsString() : XiString();
        // A text of 130 characters gives a width of 130 and 1040 pixels; one of 40 characters gets
        // the minimum of 100 and 800 pixels.
        const int32_t width = std::max(kComputedWidth, text.GetLength());
        if (!(explicit_ & kGivenLength))
            SetMaxLength(width);
        if (!(explicit_ & kGivenPixelWidth))
            SetPixelWidth(width * kPixelsPerCharacter);
        XiResFieldImp::SetText(text);
        SetReadOnly(true);
    } else {
        // Also reached by a field whose expression is not bound. Its present text then serves as
        // the value, so showing it does not blank the field.
        XiValue value = GetBoundValue();
        if (value.IsEmpty()) {
            XiString text;
            GetText(text);
            value = XiValue(text);
        }
        const int32_t width = value->GetType().IsSet() ? value->GetType()->GetDisplayWidth() : 0;
        if (!(explicit_ & kGivenLength) && width > 0)
            SetMaxLength(width);
        if (!(explicit_ & kGivenPixelWidth) && width > 0)
            SetPixelWidth(width * kPixelsPerCharacter);
        EnsureValidator(false);
        ShowThrough(*this, validator_, value, limitInput_ != 0);
    }
    showing_ = false;
    modified_ = 0;
    // Colours have to be applied before DropConstants, which forgets the constant ones; likewise
    // ShowPrompt fills the label before it drops a constant prompt.
    ApplyColors(XiHandle<XiCvContextImp>(context));
    ShowPrompt(true);
    DropConstants();
    UpdateWriteProtection();
    // Reset before the lookup, so that a field which no longer has an expression or a context does
    // not keep its former variable.
    valueObject_->variable.Reset();
    if (!expression_.IsEmpty() && context)
        XiCvFindBoundVariable(expression_, *this, valueObject_->variable);
}

// Constant expressions were applied by ApplyColors; the background and the
// null colour keep their values, protection and tool tip take theirs once.
void XiCvFieldImp::DropConstants() {
    XiCvContextImp* context = InterfaceContext();
    // Slot 1 is left out because its value has to be saved before the expression goes. The other
    // parts keep the colour they were given.
    for (int32_t slot : {0, 2, 3, 4, 5})
        if (IsConstantDefinition(colors_[slot]))
            ForgetExpression(colors_[slot]);
    // The saved colour is what BackgroundFor falls back to once the expression is gone;
    // nullBackground_ serves the null colour in the same way.
    if (IsConstantDefinition(colors_[1])) {
        const XiValue value = EvaluateIn(colors_[1], context);
        if (value.IsSet())
            background_ = XiColor(static_cast<uint32_t>(value.AsLongInt()));
        ForgetExpression(colors_[1]);
    }
    if (IsConstantDefinition(nullColor_)) {
        const XiValue value = EvaluateIn(nullColor_, context);
        if (value.IsSet())
            nullBackground_ = XiColor(static_cast<uint32_t>(value.AsLongInt()));
        ForgetExpression(nullColor_);
    }
    // A protection that is not constant is kept after this evaluation, and ShowValue evaluates it
    // again each time it displays the value. The tool tip is treated alike.
    if (!protection_.IsEmpty()) {
        const XiValue value = EvaluateIn(protection_, context);
        if (value.IsSet())
            SetReadOnly(value.AsBoolean());
        if (IsConstantDefinition(protection_))
            ForgetExpression(protection_);
    }
    if (!toolTip_.IsEmpty()) {
        const XiValue value = EvaluateIn(toolTip_, context);
        if (value.IsSet())
            SetToolTip(value.AsString());
        if (IsConstantDefinition(toolTip_))
            ForgetExpression(toolTip_);
    }
}

void XiCvFieldImp::ShowPrompt(bool drop) {
    ActionExpression& prompt = PromptExpression();
    if (prompt.IsEvaluable()) {
        XiValue value = EvaluateIn(prompt, InterfaceContext());
        // A constant prompt needs no context, so it can still be shown when the field has no
        // interface.
        if (value.IsEmpty() && prompt.Bound.IsSet() && prompt.Bound->IsConstant())
            prompt.Bound->Evaluate(value, XiExprContext());
        const XiString text = value.IsSet() ? value.AsString() : XiString();
        XiString shown = text;
        // The field number is added unless it is -1. For number 7 and the text "Name" the label
        // reads "(7) Name" when the application's id display is 0, and "Name (7)" otherwise or
        // without an application.
        if (GetFieldNumber() != -1) {
            const XiApplication* application = XiApplication::Get();
            if (application && application->GetIdDisplay() == 0)
                shown.Format("(%d) %s", GetFieldNumber(), text.c_str());
            else
                shown.Format("%s (%d)", text.c_str(), GetFieldNumber());
        }
        if (GetLabel().IsSet())
            GetLabel()->SetText(shown);
    }
    // A prompt that can be evaluated and is not constant survives, so that later displays can
    // update it. ShowValue passes false and drops nothing.
    if (drop && !(prompt.IsEvaluable() && !IsConstantDefinition(prompt)))
        ForgetExpression(prompt);
}

void XiCvFieldImp::ShowValue() {
    // Recorded before the early return, so the request is remembered even if the field is not
    // created yet or its display is suppressed.
    displayRequested_ = 1;
    if (!IsCreated() || displaySuppressed_)
        return;
    XiCvContextImp* context = InterfaceContext();
    XiString before;
    GetText(before);
    showing_ = true;
    XiValue value = GetBoundValue();
    // GetBoundValue is empty for a computed expression, which is therefore evaluated directly.
    if (value.IsEmpty())
        value = EvaluateIn(expression_, context);
    if (value.IsEmpty()) {
        XiResFieldImp::SetText(XiString());
    } else {
        // An existing validator is replaced by a fresh one before it takes the new value. Refresh
        // creates the first one; without any, the value is shown as plain text.
        if (validator_.IsSet())
            EnsureValidator(true);
        ShowThrough(*this, validator_, value, limitInput_ != 0);
    }
    showing_ = false;
    XiString after;
    GetText(after);
    // The field's rectangle is invalidated only if the visible text has changed, which spares a
    // repaint when the same value is shown again.
    if (!before.Equals(after)) {
        XiRect rect;
        GetRect(rect);
        InvalidateRect(rect);
    }
    ApplyColors(XiHandle<XiCvContextImp>(context));
    if (!protection_.IsEmpty()) {
        const XiValue protect = EvaluateIn(protection_, context);
        if (protect.IsSet())
            SetReadOnly(protect.AsBoolean());
    }
    if (!toolTip_.IsEmpty()) {
        const XiValue tip = EvaluateIn(toolTip_, context);
        if (tip.IsSet())
            SetToolTip(tip.AsString());
    }
    modified_ = 0;
    ShowPrompt(false);
}

XiColor XiCvFieldImp::BackgroundFor(const XiValue& value, bool useNullColor) {
    XiCvContextImp* context = InterfaceContext();
    // The null colour applies only when the caller asks for it and the value is a null; a missing
    // value gets the ordinary background. In both cases an expression that gives no colour falls
    // back to the stored one.
    if (useNullColor && value.IsSet() && value->IsNull()) {
        const XiValue color = EvaluateIn(nullColor_, context);
        return color.IsSet() ? XiColor(static_cast<uint32_t>(color.AsLongInt())) : nullBackground_;
    }
    const XiValue color = EvaluateIn(colors_[1], context);
    return color.IsSet() ? XiColor(static_cast<uint32_t>(color.AsLongInt())) : background_;
}

void XiCvFieldImp::ApplyColors(const XiHandle<XiCvContextImp>& context) {
    // Calls XiControlImp's SetColor, because the field's own would forget the very expression
    // being applied. A slot without a value leaves its part's colour alone.
    const auto apply = [&](int32_t slot) {
        assert(slot >= 0 && slot < 6);
        const XiValue color = EvaluateIn(colors_[slot], context.Get());
        if (color.IsSet())
            XiControlImp::SetColor(kColorParts[slot], XiColor(static_cast<uint32_t>(color.AsLongInt())));
    };
    apply(0);
    apply(2);
    apply(3);
    // The background takes the place of slot 1 and is set even without an expression, as it
    // depends on whether the value is null.
    const XiValue value = EvaluateIn(expression_, context.Get());
    XiControlImp::SetColor(1, BackgroundFor(value, nullColorGiven_ != 0));
    apply(4);
    apply(5);
}

void XiCvFieldImp::SetColor(int32_t part, XiColor color) {
    const int32_t slot = SlotOfPart(part);
    // A colour set directly replaces the part's expression; otherwise the next ApplyColors would
    // put the expression's colour back.
    if (slot >= 0)
        ForgetExpression(colors_[slot]);
    // ApplyColors sets part 1 each time, falling back to background_, so the new colour has to be
    // stored there to last.
    if (part == 1)
        background_ = color;
    XiControlImp::SetColor(part, color);
}

// --- Text control -----------------------------------------------------------------

XiString XiCvFieldTextControlImp::GetText() const {
    XiString text;
    field_->GetText(text);
    return text;
}

void XiCvFieldTextControlImp::GetSelection(int32_t& start, int32_t& end) const {
    // Both ends start at zero, so the caller has defined values even if the field leaves them
    // untouched.
    start = end = 0;
    field_->GetSelection(start, end);
}

bool XiCvFieldTextControlImp::GetFlag() const {
    const XiObj* native = field_->GetCObject();
    // The native object's key state decides when there is one; a field without it answers from its
    // option.
    return native ? native->key_state != 0 : field_->GetOption1657();
}

void XiCvFieldTextControlImp::SetText(const XiString& text) {
    // Goes past XiCvFieldImp's SetText, so that text written by the validator is not converted
    // into the bound value.
    field_->XiResFieldImp::SetText(text);
}

void XiCvFieldTextControlImp::SetFlag(bool on) {
    // Setting the flag makes the field handle a change with itself as the source; clearing it does
    // nothing.
    if (on)
        field_->OnChange(XiHandle<XiControlImp>(field_));
}

// --- Registration -----------------------------------------------------------------

void RegisterRuntimeFields() {
    // The same creator is registered twice, once as the general maker for the field type and once
    // for fields that are children of a form.
    RegisterResMakeInfo(kXiTypeField, &XiCvMakeControl<XiCvFieldImp>);
    RegisterFormChildMaker(kXiTypeField, &XiCvMakeControl<XiCvFieldImp>);
}
