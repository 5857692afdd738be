/*
 * Ties validation codes to the rule classes behind them and gives domains their rule support. Each
 * maker builds one kind of rule from a resource reader. The makers and domain hooks are local to
 * this unit, so other code reaches them only through what XiDbRegisterValidationKinds installs.
 */
#include "db/rules/validation/validation_kinds.h"

#include "db/core/domain.h"
#include "db/rules/validation/picture_rule.h"
#include "db/rules/validation/simple_rules.h"
#include "db/rules/validation/template_rule.h"
#include "db/views/domain_reader.h"

namespace {

enum : int32_t {
    kCodeChar = 2065,
    kCodeCharConvert = 2190,
    kCodeRange = 2066,
    kCodeTemplate = 2067,
    kCodePicture = 2068,
    kCodeString = 2112,
};

// The makers share one signature so that they can be registered alike; only MakeRange uses the
// type argument.
void MakeChar(XiDbValidateDef& out, XiResourceImp& reader, const XiValueType&) {
    out = XiDbValidateDef(new XiDbValidateDefCharImp(reader));
}

void MakeCharConvert(XiDbValidateDef& out, XiResourceImp& reader, const XiValueType&) {
    out = XiDbValidateDef(new XiDbValidateDefCharConvertImp(reader));
}

void MakeRange(XiDbValidateDef& out, XiResourceImp& reader, const XiValueType& type) {
    if (type.IsEmpty()) {
        // Bounds need the owner's type: the rule is read (and its errors
        // reported) but not kept.
        XiDbValidateDefRangeImp dropped(reader, XiValueTypeImp(kXiTypeDouble));
        out.Reset();
        return;
    }
    out = XiDbValidateDef(new XiDbValidateDefRangeImp(reader, *type));
}

void MakeTemplate(XiDbValidateDef& out, XiResourceImp& reader, const XiValueType&) {
    out = XiDbValidateDef(new XiDbValidateDefTemplateImp(reader));
}

void MakePicture(XiDbValidateDef& out, XiResourceImp& reader, const XiValueType&) {
    out = XiDbValidateDef(new XiDbValidateDefPictureImp(reader));
}

void MakeString(XiDbValidateDef& out, XiResourceImp& reader, const XiValueType&) {
    out = XiDbValidateDef(new XiDbValidateDefStringImp(reader));
}

// Domains hold their rules under the general XiImp handle, so the kind is tested before the cast;
// anything else gives an empty handle.
XiDbValidateDef RulesOf(const XiDbDomainImp& domain) {
    const XiHandle<XiImp>& rules = domain.GetValidateDef();
    return rules.HoldsKind<XiDbValidateDefImp>() ? XiDbValidateDef::Cast(rules) : XiDbValidateDef();
}

bool ReadDomainRule(XiDbDomainImp& domain, XiResourceImp& reader) {
    // Taken before the reader is handed on, so the picture test below does not depend on where
    // reading leaves it.
    const int32_t code = reader.GetKeywordId();
    // Reading starts from the rules the domain already has. On failure neither setter below is
    // called.
    XiDbValidateDef rules = RulesOf(domain);
    if (!XiDbMakeValidImp::ReadValidateDef(rules, reader, XiValueType(&domain)))
        return false;
    domain.SetValidateDef(rules);
    // The flag is only ever raised here: 2068 sets it, while 2067 leaves it as it was.
    if (code == kCodePicture)
        domain.SetPictureFlag(true);
    return true;
}

void FormatDomainValue(XiString& out, const XiHandle<XiImp>& rules, const XiHandle<XiValueImp>& value) {
    // Cleared first, so a domain without rules yields an empty text.
    out = XiString();
    if (rules.HoldsKind<XiDbValidateDefImp>())
        XiDbValidateDefImp::FormatValue(*XiDbValidateDef::Cast(rules), out, XiValue(value));
}

// The kind test makes the downcast valid; a type that is not a domain gets an empty handle.
void LookupDomainRules(XiDbValidateDef& out, const XiValueTypeImp& type) {
    out.Reset();
    if (type.IsKindOf(XiDbDomainImp::StaticTypeId()))
        out = RulesOf(static_cast<const XiDbDomainImp&>(type));
}

} // namespace

void XiDbRegisterValidationKinds() {
    RegisterValidation(kCodeChar, MakeChar);
    RegisterValidation(kCodeCharConvert, MakeCharConvert);
    RegisterValidation(kCodeRange, MakeRange);
    RegisterValidation(kCodeTemplate, MakeTemplate);
    RegisterValidation(kCodePicture, MakePicture);
    RegisterValidation(kCodeString, MakeString);
    XiDbSetDomainRuleReader(ReadDomainRule);
    XiDbDomainImp::SetFormatter(FormatDomainValue);
    XiDbSetValidationLookup(LookupDomainRules);
}
