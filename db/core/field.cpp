/*
 * Builds a table field from code, from another field or from a definition node, and keeps a
 * process-wide list of table-qualified global names. Properties take effect in the order written,
 * and several depend on what came before: a size or default needs a value type, a data type
 * replaces the type, and a domain brings its own null rule and perhaps a default. Once registered,
 * a global name stays taken until ReleaseGlobalName or ReleaseStatics removes it.
 */
#include "db/core/field.h"

#include "core/message_text.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"
#include "script/model/action_expression.h"

namespace {

// Keywords of the data types a field definition names.
struct TypeKeyword {
    int32_t keyword;
    int32_t typeCode;
};

// The keywords are not contiguous (2009 is followed by 2137 and 2218), so the code is searched for
// and not computed from the keyword.
constexpr TypeKeyword kTypeKeywords[] = {
    {2000, kXiTypeString},  {2001, kXiTypeShortInt},  {2002, kXiTypeLongInt}, {2003, kXiTypeFloat},
    {2004, kXiTypeDouble},  {2005, kXiTypeDateTime},  {2006, kXiTypeDate},    {2007, kXiTypeTime},
    {2008, kXiTypeBoolean}, {2009, kXiTypeVarString}, {2137, kXiTypeNumeric}, {2218, kXiTypeBinary},
};

// The type code of a data-type keyword, or -1.
int32_t TypeCodeOfKeyword(int32_t keyword) {
    for (const TypeKeyword& entry : kTypeKeywords)
        if (entry.keyword == keyword)
            return entry.typeCode;
    return -1;
}

// Built at first use. ReleaseStatics empties the string but not the static object, so a local
// domain made afterwards gets an empty name.
XiString& LocalDomainNameSlot() {
    static XiString name("LocalDomain");
    return name;
}

// Every table-qualified global field name accepted in this run.
XiStringArray& QualifiedGlobalNames() {
    static XiStringArray names(10);
    return names;
}

template <class... A> void Report(XiResourceImp& reader, int32_t id, const A&... args) {
    XiString text;
    LookupString(text, id, args...);
    reader.ReportError(text);
}

} // namespace

// REQUIRES: type is not empty, since its nullable flag is read here. The flag sharedType_ is set
// because other holders may use the same type object, which ReadSize must then not change.
XiDbFieldImp::XiDbFieldImp(const XiString& name, const XiHandle<XiValueTypeImp>& type)
    : name_(name), type_(type), allowNull_(type->GetInitiallyNull() ? 1 : 0), sharedType_(1) {}

// The copy leaves registeredName_ empty, so releasing it cannot free the name that the source
// still holds.
XiDbFieldImp::XiDbFieldImp(const XiDbFieldImp& source)
    : XiImp(source), name_(source.name_), type_(source.type_), allowNull_(source.allowNull_),
      hidden_(source.hidden_), sharedType_(1) {}

XiDbFieldImp::XiDbFieldImp(XiResourceImp& reader, XiDbDatabaseImp* database, const XiString& tableGlobalName,
                           const XiHandle<XiExprContextImp>& definitionContext, bool unqualified) {
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadProperty(reader, database, tableGlobalName, definitionContext, unqualified))
                reader.ReportUnknownProperty();
    }
    // Reached when no type was given, or when the domain lookup failed and nothing later supplied
    // a type.
    if (type_.IsEmpty())
        ReportNoType(reader);
    DecRef();
}

bool XiDbFieldImp::ReadProperty(XiResourceImp& reader, XiDbDatabaseImp* database,
                                const XiString& tableGlobalName,
                                const XiHandle<XiExprContextImp>& definitionContext, bool unqualified) {
    int32_t keyword = reader.GetKeywordId();
    switch (keyword) {
    case kXiKwFieldName:
        name_ = reader.GetName();
        return true;
    case kXiKwFieldDataType:
        ReadDataType(reader);
        return true;
    case kXiKwFieldLength:
    case kXiKwFieldPrecision:
    case kXiKwFieldWidth:
        ReadSize(reader, keyword);
        return true;
    case kXiKwFieldAllowNull:
        allowNull_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwFieldDomain:
        ReadDomain(reader, database, definitionContext);
        return true;
    case kXiKwFieldHeading:
        heading_ = reader.GetString();
        return true;
    case kXiKwFieldDescription:
        description_ = reader.GetString();
        return true;
    case kXiKwFieldDefault:
        ReadDefault(reader);
        return true;
    case kXiKwFieldHidden:
        hidden_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwFieldGlobalName:
        return ReadGlobalName(reader, tableGlobalName, unqualified);
    default:
        return false;
    }
}

// The new domain replaces the old type entirely, so sizes read earlier are lost: a length of 20
// written before the data type does not survive it.
void XiDbFieldImp::MakeLocalDomain(int32_t typeCode) {
    type_ = XiHandle<XiValueTypeImp>(new XiDbDomainImp(LocalDomainName(), 1));
    type_->SetTypeCode(typeCode);
}

void XiDbFieldImp::ReportNoType(XiResourceImp& reader) {
    Report(reader, kXiMsgNoDataType);
    MakeLocalDomain(kXiTypeVarString);
}

void XiDbFieldImp::ReadDataType(XiResourceImp& reader) {
    // A data type always gives the field a local domain of its own, even
    // after a named domain; the shared-type flag keeps its state.
    MakeLocalDomain(kXiTypeString);
    int32_t code = TypeCodeOfKeyword(reader.GetKeyword());
    // An unknown keyword leaves the String domain made above, so the field still has a type.
    if (code < 0) {
        reader.ReportBadValue();
        return;
    }
    type_->SetTypeCode(code);
}

void XiDbFieldImp::ReadSize(XiResourceImp& reader, int32_t keyword) {
    EnsureType();
    int32_t number = reader.GetInteger();
    // Setting a size on a named domain would change it for the other fields that share it. When a
    // length of 20 is the first property, EnsureType has just made a local domain, the flag is
    // still 0 and the length is set.
    if (sharedType_) {
        Report(reader, kXiMsgDomainFixed, name_);
        return;
    }
    if (keyword == kXiKwFieldLength)
        type_->SetLength(number);
    else if (keyword == kXiKwFieldPrecision)
        type_->SetDecimals(number);
    else
        type_->SetDisplayWidth(number);
}

void XiDbFieldImp::ReadDomain(XiResourceImp& reader, XiDbDatabaseImp* database,
                              const XiHandle<XiExprContextImp>& definitionContext) {
    sharedType_ = 1;
    XiDbDomain domain;
    XiDbContextImp::LookupDomainFor(domain, definitionContext.Get(), reader.GetName(), database);
    if (domain.IsEmpty()) {
        reader.ReportBadValue();
        type_.Reset();
        return;
    }
    type_ = domain;
    allowNull_ = domain->GetInitiallyNull() ? 1 : 0;
    // A default already read wins over the domain's initial value. The value is copied into a new
    // object, so the field does not share it with the domain.
    if (defaultValue_.IsEmpty() && domain->GetDefaultValue().IsSet())
        defaultValue_ = XiValue(new XiValueImp(*domain->GetDefaultValue()));
}

// The default is evaluated once, here, and kept as a constant. It is converted to the type the
// field has now; a data type read later does not convert it again.
void XiDbFieldImp::ReadDefault(XiResourceImp& reader) {
    if (type_.IsEmpty())
        ReportNoType(reader);
    ActionExpression expression;
    expression.Read(reader);
    auto scope = XiMake<XiResVariableContextImp>();
    // An expression that does not bind, or gives no result, leaves the earlier default in place.
    if (!expression.Bind(scope, XiHandle<XiExprParserImp>()) || expression.Bound.IsEmpty())
        return;
    XiValue result;
    expression.Bound->Evaluate(result, scope);
    if (result.IsEmpty())
        return;
    XiValue value(type_);
    value.AssignValue(result);
    defaultValue_ = value;
}

bool XiDbFieldImp::ReadGlobalName(XiResourceImp& reader, const XiString& tableGlobalName, bool unqualified) {
    // Without a table global name the property counts as unknown, and the constructor reports it.
    if (tableGlobalName.IsEmpty())
        return false;
    globalName_ = reader.GetName();
    // Unqualified names are neither checked for duplicates nor registered, so ReleaseGlobalName
    // has nothing to do for them.
    if (unqualified)
        return true;
    XiString qualified = tableGlobalName;
    qualified += ".";
    qualified += globalName_;
    XiStringArray& names = QualifiedGlobalNames();
    // Table "Orders" and field "Id" give "Orders.Id", which may be taken once per process. The
    // message needs the refused name, so it is emptied only after the report.
    if (globalName_.IsEmpty() || names.Find(qualified) >= 0) {
        Report(reader, kXiMsgGlobalNameTaken, globalName_, name_, tableGlobalName);
        globalName_.Empty();
        return true;
    }
    names.Append(qualified);
    registeredName_ = qualified;
    return true;
}

void XiDbFieldImp::ReleaseGlobalName() {
    if (registeredName_.IsEmpty())
        return;
    XiStringArray& names = QualifiedGlobalNames();
    const int32_t index = names.Find(registeredName_);
    // The name may already be gone, because ReleaseStatics clears the whole list without visiting
    // the fields.
    if (index >= 0)
        names.RemoveAt(index);
    registeredName_.Empty();
}

const XiString& XiDbFieldImp::LocalDomainName() {
    return LocalDomainNameSlot();
}

void XiDbFieldImp::ReleaseStatics() {
    LocalDomainNameSlot().Empty();
    QualifiedGlobalNames().RemoveAll();
}
