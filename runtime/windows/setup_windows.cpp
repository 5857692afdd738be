/*
 * Carries values into and out of two kinds of window through named variables of the window's
 * context. LoadVariables writes the start values by name, so the context must already hold its
 * variables. OnClose lets the base class close first and then, if the close was not forced and a
 * callback is set, reads the values again and reports them. The font window reads through the
 * expression parser and answers with all its values or none; the internal window looks its names
 * up directly and reports them one by one.
 */
#include "runtime/windows/setup_windows.h"

#include "core/expr/expr_identifier.h"
#include "runtime/app/error_receivers.h"
#include "script/model/expr_parser.h"

namespace {

// The order is fixed by OnClose, which takes entry 0 as the family, 1 as the size and 2 to 4 as
// the flags. The names must match those LoadVariables writes.
constexpr const char* kFontVariables[] = {"Family", "Size", "Bold", "Italic", "Underline"};

} // namespace

// Binds an identifier of the name in the scope of the window's context and evaluates the bound
// expression there. The result is emptied first, so after a false answer it holds no older value.
bool XiCvReadWindowVariable(XiValue& out, XiCvInterfaceImp& interface, const char* name) {
    out.Reset();
    const XiHandle<XiCvContextImp>& context = interface.GetContext();
    auto parser = XiMake<XiResExprParserImp>(XiResScope(context), false);
    XiExpr identifier(new XiExprIdentifierImp(XiString(name)));
    XiExpr bound;
    identifier->Bind(bound, XiExprParser(parser));
    const XiError& errors = parser->GetErrors();
    // An error object whose code is 0 counts as success, so a set handle alone is no failure.
    if (bound.IsEmpty() || (errors.IsSet() && errors->GetCode() != 0)) {
        // Shown to the user as a note, as a script's binding error would be.
        auto note = XiMake<XiCvErrorNoteImp>();
        if (errors.IsSet() && errors->GetCode() != 0)
            (void)errors->ForwardTo(note);
        return false;
    }
    bound->Evaluate(out, XiExprContext(context));
    return true;
}

// Looks the name up without the parser, so a missing name shows no note here.
bool XiCvLoadWindowVariable(XiCvInterfaceImp& interface, const char* name, const XiValue& value) {
    XiHandle<XiVariableImp> variable;
    interface.GetContext()->LookupVariable(variable, XiString(name));
    if (variable.IsEmpty())
        return false;
    XiHandle<XiValueImp> stored;
    variable->SetValue(stored, value);
    return true;
}

// --- The font window ----------------------------------------------------------------

XiCvFontWindowImp::XiCvFontWindowImp(XiResourceImp* definition, const XiHandle<XiWindowImp>& owner,
                                     const XiString& name, const XiResAction& opener,
                                     const XiResAction& closeReturnActions, const XiFontHandle& font)
    : XiCvWindowImp(definition, owner, name, opener, closeReturnActions), font_(font) {
    // Comes after the base constructor has read the definition, and so replaces a type given
    // there.
    GetCvInterface().SetWindowType(1);
}

XiCvFontWindowImp::XiCvFontWindowImp(const XiHandle<XiCvInterfaceImp>& interface)
    : XiCvWindowImp(interface) {}

XiCvFontWindowImp::XiCvFontWindowImp() = default;

const char* XiCvFontWindowImp::FamilyName(int32_t code) noexcept {
    switch (code) {
    case 1:
        return "Fixed";
    case 2:
        return "Times";
    case 3:
        return "Helvetica";
    case 4:
        return "Verdana";
    default:
        return "System";
    }
}

void XiCvFontWindowImp::LoadVariables() {
    // The default font goes into a local handle only; font_ stays empty.
    XiFontHandle font = font_;
    if (font.IsEmpty())
        XiFontGetDefault(font);
    if (font.IsEmpty())
        return;
    XiCvInterfaceImp& interface = GetCvInterface();
    (void)XiCvLoadWindowVariable(interface, "Family", XiValue(FamilyName(font->GetFamily())));
    (void)XiCvLoadWindowVariable(interface, "Size", XiValue(font->GetSize()));
    (void)XiCvLoadWindowVariable(interface, "Bold", XiValue(font->IsBold()));
    (void)XiCvLoadWindowVariable(interface, "Italic", XiValue(font->IsItalic()));
    (void)XiCvLoadWindowVariable(interface, "Underline", XiValue(font->IsUnderline()));
}

void XiCvFontWindowImp::OnClose() {
    // Members are still read after the base close, so the window must outlive it.
    XiHandle<XiWindowImp> keep(this);
    XiCvWindowImp::OnClose();
    if (IsCloseForced() || !callback_)
        return;
    // The first variable that fails ends the method, so the callback never gets a partial set.
    XiValue values[5];
    for (int i = 0; i < 5; ++i)
        if (!XiCvReadWindowVariable(values[i], GetCvInterface(), kFontVariables[i]))
            return;
    // A variable without a value is reported as an empty string, 0 or false.
    const auto text = [](const XiValue& v) { return v.IsSet() ? v.AsString() : XiString(); };
    const auto flag = [](const XiValue& v) { return v.IsSet() && v.AsBoolean(); };
    const XiString family = text(values[0]);
    const auto size = static_cast<uint16_t>(values[1].IsSet() ? values[1].AsShortInt() : 0);
    // The family points at a local string, valid only during the call.
    callback_(userData_, &family, size, flag(values[2]), flag(values[3]), flag(values[4]));
}

// --- The internal window --------------------------------------------------------------

XiCvInternalWindowImp::XiCvInternalWindowImp(XiResourceImp* definition, const XiHandle<XiWindowImp>& owner,
                                             const XiString& name)
    : XiCvWindowImp(definition, owner, name, XiResAction(), XiResAction()) {}

XiCvInternalWindowImp::~XiCvInternalWindowImp() = default;

// Duplicate names stay separate entries: loading assigns both in turn, so the later value wins,
// and closing reports the name twice.
void XiCvInternalWindowImp::AddParameter(const XiString& name, const XiValue& value) {
    parameters_.push_back(Parameter{name, value});
}

void XiCvInternalWindowImp::LoadVariables() {
    for (const Parameter& parameter : parameters_)
        (void)XiCvLoadWindowVariable(GetCvInterface(), parameter.name.c_str(), parameter.value);
}

void XiCvInternalWindowImp::OnClose() {
    XiHandle<XiWindowImp> keep(this);
    XiCvWindowImp::OnClose();
    if (IsCloseForced() || !callback_)
        return;
    // The callback runs inside this loop over parameters_, so it must not add parameters.
    for (const Parameter& parameter : parameters_) {
        XiHandle<XiVariableImp> variable;
        GetCvInterface().GetContext()->LookupVariable(variable, parameter.name);
        if (variable.IsEmpty())
            continue;
        XiHandle<XiValueImp> current;
        variable->GetValue(current);
        const XiValue value(current);
        callback_(userData_, &parameter.name, &value);
    }
}
