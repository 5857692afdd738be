/*
 * Builds a domain from its stored definition. Properties are read one at a time into a new domain,
 * while the initial value and the question of whether decimals were given are held aside, because
 * their effect depends on a type that may come later. The length is checked against the type after
 * the last property. Properties not known here go to a rule reader that another layer can install,
 * and installing this reader in the database core makes it the one used for domains.
 */
#include "db/views/domain_reader.h"

#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"

namespace {

// A static inside a function is initialised on first use, so the slot can be set during start-up
// whatever the order of other statics. The reference lets the setter assign through it, and null
// means no rule reader is installed.
XiDbDomainRuleReader& RuleReaderSlot() {
    static XiDbDomainRuleReader reader = nullptr;
    return reader;
}

enum XiDbDomainKeyword : int32_t {
    kXiKwDomainName = 2011,
    kXiKwDomainType = 2012,
    kXiKwDomainLength = 2013,
    kXiKwDomainDecimals = 2014,
    kXiKwDomainFirstFlag = 2015,
    kXiKwDomainSecondFlag = 2016,
    kXiKwDomainNumber = 2081,
    kXiKwDomainFirstSwitch = 2106,
    kXiKwDomainSecondSwitch = 2118,
    kXiKwDomainInitialValue = 2170,
    kXiKwDomainWidth = 2198,
    kXiKwDomainColor = 2233,
    // Base of three consecutive keywords, 2234 to 2236, which ReadColor turns into indexes 0 to 2.
    kXiKwColorFirst = 2234,
};

// The type code of a type keyword; -1 for any other keyword.
int32_t TypeCodeOf(int32_t keyword) {
    // Pairs of type keyword and type code, searched from the top. The -1 for a miss is what
    // ReadProperty recognises as a bad value.
    static const int32_t table[][2] = {
        {2000, kXiTypeString}, {2009, kXiTypeVarString}, {2001, kXiTypeShortInt}, {2002, kXiTypeLongInt},
        {2003, kXiTypeFloat},  {2004, kXiTypeDouble},    {2008, kXiTypeBoolean},  {2005, kXiTypeDateTime},
        {2006, kXiTypeDate},   {2007, kXiTypeTime},      {2137, kXiTypeNumeric},  {2218, kXiTypeBinary},
    };
    for (const auto& entry : table)
        if (entry[0] == keyword)
            return entry[1];
    return -1;
}

// Used for the checks made after the loop, which concern the definition as a whole and not a
// single property.
void ReportAtNode(XiResourceImp& reader, int32_t id) {
    XiString text;
    LookupString(text, id);
    reader.ReportError(text);
}

// Evaluates in a variable context created for this one call, so values set elsewhere are not seen
// through it. A property without an expression gives an empty value.
XiValue ConstantOf(XiResourceImp& reader) {
    XiExpr expression = reader.GetValue();
    XiValue value;
    if (expression.IsSet())
        expression->Evaluate(value, XiExprContext(XiMake<XiResVariableContextImp>()));
    return value;
}

XiHandle<XiDbDomainColorImp> ReadColor(XiResourceImp& reader) {
    // Created before the composite is checked, so the caller gets a colour object even when the
    // definition is malformed.
    auto color = XiMake<XiDbDomainColorImp>();
    if (!reader.ExpectComposite())
        return color;
    while (reader.NextInOrder()) {
        // Keyword 2235 gives index 1; 2237 gives 3, which is reported and skipped while the loop
        // goes on with the next property.
        int32_t index = reader.GetKeywordId() - kXiKwColorFirst;
        if (index < 0 || index > 2) {
            reader.ReportUnknownProperty();
            continue;
        }
        // Both forms are stored under the same index: the expression as defined and the value it
        // has now.
        color->SetExpression(index, reader.GetValue());
        color->SetValue(index, ConstantOf(reader));
    }
    return color;
}

// The value of the expression as read; the domain's final type takes it at
// the end, so a value read before the type is not cut to an interim type.
void ReadInitialValue(XiValue& initial, XiResourceImp& reader) {
    ActionExpression expression;
    expression.Read(reader);
    // Binding and evaluation share this scope, so the names found while binding refer to the same
    // variables when the value is computed.
    auto scope = XiMake<XiResVariableContextImp>();
    if (!expression.Bind(XiResScope(scope.Get()), XiHandle<XiExprParserImp>()))
        return;
    XiValue value;
    expression.Bound->Evaluate(value, XiExprContext(scope.Get()));
    // A failed binding or an empty result leaves the value as it was, and an unset one means the
    // domain gets no initial value.
    if (value.IsSet())
        initial = value;
}

// What a definition gives that the domain takes only after its last property.
struct Deferred {
    bool decimalsGiven = false;
    XiValue initial;
};

void ReadProperty(XiDbDomainImp& domain, XiResourceImp& reader, Deferred& deferred) {
    switch (reader.GetKeywordId()) {
    case kXiKwDomainName:
        domain.SetName(reader.GetName());
        return;
    case kXiKwDomainType: {
        // An unknown type keyword is reported and leaves the domain's type and decimals unchanged.
        int32_t code = TypeCodeOf(reader.GetKeyword());
        if (code < 0) {
            reader.ReportBadValue();
            return;
        }
        // Decimals follow the type (Double's 6) unless the definition gave them.
        if (!deferred.decimalsGiven)
            domain.SetDecimals(XiValueTypeImp(code).GetDecimals());
        domain.SetTypeCode(code);
        return;
    }
    case kXiKwDomainLength:
        domain.SetLength(reader.GetInteger());
        return;
    case kXiKwDomainDecimals:
        // Makes the order of the two properties irrelevant: decimals 2 before type Double stay 2,
        // because the type case then leaves them alone, and decimals after the type simply replace
        // the type's own.
        deferred.decimalsGiven = true;
        domain.SetDecimals(reader.GetInteger());
        return;
    case kXiKwDomainFirstFlag:
        domain.SetGeneralFormat(reader.GetBoolean());
        return;
    case kXiKwDomainSecondFlag:
        domain.SetInitiallyNull(reader.GetBoolean());
        return;
    case kXiKwDomainWidth:
        domain.SetDisplayWidth(reader.GetInteger());
        return;
    case kXiKwDomainNumber:
        domain.SetNumber(reader.GetInteger());
        return;
    case kXiKwDomainFirstSwitch:
        domain.SetFirstSwitch(reader.GetBoolean());
        return;
    case kXiKwDomainSecondSwitch:
        domain.SetSecondSwitch(reader.GetBoolean());
        return;
    case kXiKwDomainInitialValue:
        ReadInitialValue(deferred.initial, reader);
        return;
    case kXiKwDomainColor:
        domain.AddColor(ReadColor(reader));
        return;
    // The slot is tested before it is called, so a missing rule reader and one that returns false
    // both end in the unknown-property report.
    default:
        // Validation definitions are read by the layer that owns them.
        if (!RuleReaderSlot() || !RuleReaderSlot()(domain, reader))
            reader.ReportUnknownProperty();
    }
}

} // namespace

void XiDbReadDomainDefinition(XiDbDomain& out, XiResourceImp& reader, XiDbDatabaseImp&,
                              const XiHandle<XiExprContextImp>&) {
    XiDbDomain domain(new XiDbDomainImp(XiString(), int32_t(0)));
    // A definition that names no type is therefore held to the String rule below and needs a
    // length of at least 1.
    domain->SetTypeCode(kXiTypeString);
    Deferred deferred;
    if (reader.ExpectComposite())
        while (reader.NextInOrder())
            ReadProperty(*domain, reader, deferred);
    // Has to wait for the end of the loop, since the length may follow the type. A String of
    // length 0 and a VarString of length 20 are both reported; other types are not checked.
    if (domain->GetTypeCode() == kXiTypeString && domain->GetLength() < 1)
        ReportAtNode(reader, kXiMsgStringWithoutLength);
    else if (domain->GetTypeCode() == kXiTypeVarString && domain->GetLength() > 0)
        ReportAtNode(reader, kXiMsgVarStringWithLength);
    // The initial value takes the domain's final type.
    if (deferred.initial.IsSet())
        domain->SetInitialValue(deferred.initial);
    out = domain;
}

// Replaces the reader set before; passing null brings back the unknown-property report.
void XiDbSetDomainRuleReader(XiDbDomainRuleReader reader) {
    RuleReaderSlot() = reader;
}

void XiDbInstallViewReaders() {
    XiDbDatabaseDomains::SetReader(XiDbReadDomainDefinition);
}
