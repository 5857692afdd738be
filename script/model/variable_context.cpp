#include "script/model/variable_context.h"

#include <cassert>
#include <map>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_node.h"
#include "core/expr/expr_services.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "script/model/com_class.h"
#include "script/model/dll_declaration.h"
#include "script/model/expr_function.h"
#include "script/model/script_variable.h"

namespace {

// Names whose first characters are ASCII letters or digits other than each
// other's case forms differ whatever follows: those characters weigh apart
// at the first level of the order, where only hyphens and apostrophes are
// passed over. The usual answer of a lookup, without the full comparison.
bool FirstCharactersDiffer(const XiString& a, const XiString& b) {
    const auto plain = [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    const auto x = static_cast<unsigned char>(a.c_str()[0]), y = static_cast<unsigned char>(b.c_str()[0]);
    // Setting bit 5 gives a letter's lower case and leaves digits as they are.
    return plain(x) && plain(y) && (x | 0x20) != (y | 0x20);
}

// The index of the first handle whose name (as the getter gives it) equals
// the name without regard to case; -1 when none.
template <class T, class GetNameFn>
int32_t IndexByName(const XiHandleArray& list, const XiString& name, GetNameFn getName) {
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const auto& candidate = getName(*list.AtAs<T>(i));
        if (!FirstCharactersDiffer(candidate, name) && candidate.CompareString(name, true) == 0)
            return i;
    }
    return -1;
}

XiString FunctionName(const XiResFunctionDefImp& function) {
    XiString name;
    function.GetName(name);
    return name;
}

XiString ClassName(const XiResClassDefImp& classDef) {
    XiString name;
    classDef.GetName(name);
    return name;
}

const XiString& VariableName(const XiVariableImp& variable) {
    return variable.GetName();
}

const XiString& TypeName(const XiValueTypeImp& type) {
    return type.GetName();
}

// Writes one value of a written variable: arrays element by element, objects
// through their members, every other value as it is.
void WriteValue(XiResNodeBuilder& builder, const XiValue& value) {
    if (value.IsSet() && value->GetTypeCode() == kXiTypeArray) {
        builder.BeginNode(kXiKwDimension);
        // A count always converts to the dimension's integer kind.
        (void)builder.SetValue(XiValue(value->GetElementCount()));
        for (int32_t i = 0; i < value->GetElementCount(); ++i) {
            builder.BeginNode(kXiKwArrayElement);
            WriteValue(builder, value->GetElement(i));
            builder.EndComposite(kXiKwArrayElement);
        }
        return;
    }
    if (value.IsSet() && value->GetTypeCode() == kXiTypeObject) {
        XiHandle<XiValueObjectImp> object = value->GetObject();
        if (object.IsSet())
            object->WriteMembers(builder);
        return;
    }
    builder.BeginNode(kXiKwVariableValue);
    // A value the value property cannot hold is left out: the variable then
    // reads back as null, as an unset one does.
    if (value.IsSet())
        (void)builder.SetValue(value);
}

void AppendEntry(XiHandleArray& out, const XiString& name, int32_t kind) {
    for (int32_t i = 0; i < out.GetCount(); ++i) {
        const auto* entry = out.AtAs<XiContextContentsImp>(i);
        if (entry->GetName().CompareString(name, true) == 0 && entry->GetKind() == kind)
            return;
    }
    out.Append(XiMake<XiContextContentsImp>(name, kind));
}

} // namespace

XiResVariableContextImp::XiResVariableContextImp() = default;

XiResVariableContextImp::XiResVariableContextImp(const XiResVariableContextImp& other)
    : XiResScopeImp(other), hasThis_(other.hasThis_) {
    for (int32_t i = 0; i < other.types_.GetCount(); ++i)
        types_.Append(other.types_.At(i));
    for (int32_t i = 0; i < other.variables_.GetCount(); ++i)
        variables_.Append(other.variables_.At(i));
    for (int32_t i = 0; i < other.functions_.GetCount(); ++i) {
        XiResFunctionDef copy;
        other.functions_.AtAs<XiResFunctionDefImp>(i)->Clone(copy);
        if (copy.IsSet())
            functions_.Append(copy);
    }
    for (int32_t i = 0; i < other.classes_.GetCount(); ++i) {
        XiResClassDef copy;
        other.classes_.AtAs<XiResClassDefImp>(i)->Copy(copy);
        if (copy.IsSet())
            classes_.Append(copy);
    }
    for (int32_t i = 0; i < other.dllDeclarations_.GetCount(); ++i)
        dllDeclarations_.Append(
            XiMake<XiResDllDeclarationImp>(*other.dllDeclarations_.AtAs<XiResDllDeclarationImp>(i)));
}

XiResVariableContextImp::~XiResVariableContextImp() {
    NextLinkGeneration();
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiResScopeImp* child = GetChildAt(i);
        if (child->IsKindOf(StaticTypeId())) {
            auto* context = static_cast<XiResVariableContextImp*>(child);
            if (context->outer_ == this)
                context->outer_ = nullptr;
        }
    }
}

void XiResVariableContextImp::Clone(XiHandle<XiExprContextImp>& out) {
    GetErrors(); // made now, so that the clone shares one collection
    out = XiHandle<XiExprContextImp>(new XiResVariableContextImp(*this));
}

uint32_t& XiResVariableContextImp::LinkGeneration() noexcept {
    static uint32_t generation = 1;
    return generation;
}

void XiResVariableContextImp::NextLinkGeneration() noexcept {
    uint32_t& generation = LinkGeneration();
    if (++generation == 0)
        generation = 1;
}

XiResVariableContextImp* XiResVariableContextImp::FindFocusTarget() noexcept {
    XiResVariableContextImp* context = this;
    while (context && context->ClassId() == StaticTypeId())
        context = context->GetParentContext();
    focusTarget_ = context;
    focusGeneration_ = CurrentLinkGeneration();
    return context;
}

void XiResVariableContextImp::ParentChanged(XiResScopeImp* parent) {
    NextLinkGeneration();
    outer_ =
        parent && parent->IsKindOf(StaticTypeId()) ? static_cast<XiResVariableContextImp*>(parent) : nullptr;
}

XiResVariableContextImp* XiResVariableContextImp::GetParentContext() const noexcept {
    XiResScopeImp* parent = GetParentPointer();
    return parent && parent->IsKindOf(StaticTypeId()) ? static_cast<XiResVariableContextImp*>(parent)
                                                      : nullptr;
}

int32_t XiResVariableContextImp::IndexOfVariable(const XiString& name, bool) {
    return IndexByName<XiVariableImp>(variables_, name, VariableName);
}

void XiResVariableContextImp::CopyVariablesTo(const XiResVariableContext& target) {
    if (target.IsEmpty())
        return;
    const bool wasEmpty = target->variables_.GetCount() == 0;
    for (int32_t i = 0; i < variables_.GetCount(); ++i) {
        XiHandle<XiVariableImp> copy;
        variables_.AtAs<XiVariableImp>(i)->Clone(copy);
        if (copy.IsSet())
            (void)target->AddVariable(copy, false); // a duplicate is dropped silently
    }
    // A whole copy into an empty scope holds the same names, and variables
    // of the same classes, as every other whole copy of this list: they
    // share one stamp, so that a lookup kept for one object of a class
    // serves the others without comparing names.
    if (wasEmpty && target.Get() != this && target->variables_.GetCount() == variables_.GetCount() &&
        variables_.GetCount() > 0) {
        // A rename since the stamp was taken may have given the copies
        // other names than the earlier ones had.
        if (copyStamp_ == 0 || copyRenames_ != XiVariableImp::RenameCount()) {
            copyStamp_ = NewVariablesStamp();
            copyRenames_ = XiVariableImp::RenameCount();
        }
        target->variablesStamp_ = copyStamp_;
        target->sharedRenames_ = copyRenames_ + 1;
    }
    target->ownerClass_ = ownerClass_;
}

void XiResVariableContextImp::InitialiseVariables() {
    if (variables_.GetCount() == 0)
        return;
    const XiResVariableContext self(this);
    for (int pass = 0; pass < 2; ++pass) {
        const bool objects = pass == 1;
        for (int32_t i = 0; i < variables_.GetCount(); ++i) {
            XiVariableImp* variable = variables_.AtAs<XiVariableImp>(i);
            const XiValue& value = variable->GetValueHandle();
            const bool isObject = value.IsSet() && value->GetTypeCode() == kXiTypeObject;
            if (isObject == objects && variable->IsKindOf(XiResVariableImp::StaticTypeId()))
                static_cast<XiResVariableImp*>(variable)->Initialise(self);
        }
    }
}

bool XiResVariableContextImp::ValidateFocus() {
    XiResVariableContextImp* parent = GetParentContext();
    return parent ? parent->ValidateFocus() : true;
}

void XiResVariableContextImp::WriteVariables(XiResNodeBuilder& builder) {
    for (int32_t i = 0; i < variables_.GetCount(); ++i) {
        XiVariableImp* variable = variables_.AtAs<XiVariableImp>(i);
        builder.BeginNode(kXiKwVariable);
        builder.BeginNode(kXiKwVariableName);
        // A name always converts to the name kind.
        (void)builder.SetValue(XiValue(variable->GetName()));
        WriteValue(builder, variable->GetValueHandle());
        builder.EndComposite(kXiKwVariable);
    }
}

void XiResVariableContextImp::Register() {}

void XiResVariableContextImp::Unregister() {}

void XiResVariableContextImp::CollectContents(XiHandleArray& out) {
    for (int32_t i = 0; i < variables_.GetCount(); ++i)
        AppendEntry(out, variables_.AtAs<XiVariableImp>(i)->GetName(), XiContextContentsImp::kVariable);
    for (int32_t i = 0; i < functions_.GetCount(); ++i)
        AppendEntry(out, FunctionName(*functions_.AtAs<XiResFunctionDefImp>(i)),
                    XiContextContentsImp::kFunction);
    if (XiResVariableContextImp* parent = GetParentContext())
        parent->CollectContents(out);
}

bool XiResVariableContextImp::AddType(const XiValueType& type, bool allowDuplicates) {
    assert(type.IsSet());
    if (!allowDuplicates && IndexByName<XiValueTypeImp>(types_, type->GetName(), TypeName) >= 0)
        return false;
    types_.Append(type);
    return true;
}

void XiResVariableContextImp::FindType(XiValueType& out, const XiString& name) const {
    const int32_t i = IndexByName<XiValueTypeImp>(types_, name, TypeName);
    out = i < 0 ? XiValueType() : XiValueType(types_.AtAs<XiValueTypeImp>(i));
}

bool XiResVariableContextImp::AddVariable(const XiHandle<XiVariableImp>& variable, bool allowDuplicates) {
    assert(variable.IsSet());
    if (!allowDuplicates && IndexOfVariable(variable->GetName(), false) != -1)
        return false;
    variables_.Append(variable);
    variablesStamp_ = NewVariablesStamp();
    copyStamp_ = 0;
    sharedRenames_ = 0;
    return true;
}

void XiResVariableContextImp::LookupVariable(XiHandle<XiVariableImp>& out, const XiString& name) const {
    const int32_t i = IndexByName<XiVariableImp>(variables_, name, VariableName);
    out = i < 0 ? XiHandle<XiVariableImp>() : XiHandle<XiVariableImp>(variables_.AtAs<XiVariableImp>(i));
}

void XiResVariableContextImp::LookupVariableKept(XiHandle<XiVariableImp>& out, const XiString& name,
                                                 XiMemberLookupMemo& memo) const {
    out = XiHandle<XiVariableImp>(FindVariableKept(name, memo));
}

XiVariableImp* XiResVariableContextImp::FindVariableUnkept(const XiString& name,
                                                           XiMemberLookupMemo& memo) const {
    // The same body is the same text: the memo's copy keeps it from changing.
    if (memo.renames == XiVariableImp::RenameCount() && memo.name.c_str() == name.c_str()) {
        if (HasMemoPrefix(memo)) {
            memo.stamp = variablesStamp_;
            return variables_.AtAs<XiVariableImp>(memo.index);
        }
    }
    const int32_t i = IndexByName<XiVariableImp>(variables_, name, VariableName);
    if (i < 0)
        return nullptr;
    memo.stamp = variablesStamp_;
    memo.renames = XiVariableImp::RenameCount();
    memo.name = name;
    memo.index = i;
    for (int32_t j = 0; j <= i && i < XiMemberLookupMemo::kPrefix; ++j)
        memo.prefix[j] = variables_.AtAs<XiVariableImp>(j)->GetName();
    return variables_.AtAs<XiVariableImp>(i);
}

bool XiResVariableContextImp::HasMemoPrefix(const XiMemberLookupMemo& memo) const noexcept {
    if (memo.index < 0 || memo.index >= XiMemberLookupMemo::kPrefix || memo.index >= variables_.GetCount())
        return false;
    // Bodies held by the memo are shared, never changed in place: the same
    // body is the same text.
    for (int32_t j = 0; j <= memo.index; ++j)
        if (variables_.AtAs<XiVariableImp>(j)->GetName().c_str() != memo.prefix[j].c_str())
            return false;
    return true;
}

void XiResVariableContextImp::GetVariable(XiHandle<XiVariableImp>& out, int32_t index) const {
    assert(index >= 0 && "variable indexes are never negative");
    if (index < 0 || index >= variables_.GetCount())
        out.Reset();
    else
        out = XiHandle<XiVariableImp>(variables_.AtAs<XiVariableImp>(index));
}

void XiResVariableContextImp::RemoveVariable(const XiString& name) {
    const int32_t i = IndexByName<XiVariableImp>(variables_, name, VariableName);
    if (i >= 0) {
        variables_.RemoveAt(i);
        variablesStamp_ = NewVariablesStamp();
        copyStamp_ = 0;
        sharedRenames_ = 0;
    }
}

bool XiResVariableContextImp::AddFunction(const XiResFunctionDef& function, bool allowDuplicates) {
    assert(function.IsSet());
    if (!allowDuplicates &&
        IndexByName<XiResFunctionDefImp>(functions_, FunctionName(*function), FunctionName) >= 0)
        return false;
    functions_.Append(function);
    return true;
}

int32_t XiResVariableContextImp::FindFunctionIndex(const XiString& name) const {
    return IndexByName<XiResFunctionDefImp>(functions_, name, FunctionName);
}

void XiResVariableContextImp::FindFunction(XiResFunctionDef& out, const XiString& name) const {
    const int32_t i = FindFunctionIndex(name);
    out = i < 0 ? XiResFunctionDef() : XiResFunctionDef(functions_.AtAs<XiResFunctionDefImp>(i));
}

bool XiResVariableContextImp::AddDllDeclaration(const XiHandle<XiResDllDeclarationImp>& declaration) {
    assert(declaration.IsSet());
    XiHandle<XiResDllDeclarationImp> existing;
    FindDllDeclaration(existing, declaration->GetLibrary());
    if (existing.IsSet())
        return false;
    dllDeclarations_.Append(declaration);
    const XiHandleArray& functions = declaration->GetFunctions();
    for (int32_t i = 0; i < functions.GetCount(); ++i) {
        if (!AddFunction(XiResFunctionDef(functions.AtAs<XiResFunctionDefImp>(i)), false))
            return false;
    }
    return true;
}

void XiResVariableContextImp::FindDllDeclaration(XiHandle<XiResDllDeclarationImp>& out,
                                                 const XiString& name) const {
    out.Reset();
    for (int32_t i = 0; i < dllDeclarations_.GetCount(); ++i) {
        auto* declaration = dllDeclarations_.AtAs<XiResDllDeclarationImp>(i);
        if (declaration->GetLibrary().Equals(name)) {
            out = XiHandle<XiResDllDeclarationImp>(declaration);
            return;
        }
    }
}

bool XiResVariableContextImp::AddClass(const XiResClassDef& classDef, bool allowDuplicates) {
    assert(classDef.IsSet());
    if (!allowDuplicates && IndexByName<XiResClassDefImp>(classes_, ClassName(*classDef), ClassName) >= 0)
        return false;
    classes_.Append(classDef);
    return true;
}

void XiResVariableContextImp::FindClass(XiResClassDef& out, const XiString& name) const {
    const int32_t i = IndexByName<XiResClassDefImp>(classes_, name, ClassName);
    out = i < 0 ? XiResClassDef() : XiResClassDef(classes_.AtAs<XiResClassDefImp>(i));
}

void XiResVariableContextImp::FindActionDefinition(XiHandle<XiResBasePropertyImp>& out,
                                                   const XiString& name) const {
    FindDefinition(out, name);
}

void XiResVariableContextImp::ReadTypeDeclaration(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    XiValueType type;
    while (reader.Next()) {
        if (reader.GetKeywordId() == kXiKwVariableName) {
            const XiString name = reader.GetName();
            if (type.IsSet())
                type->SetName(name);
        } else if (!XiResVariableImp::ReadTypeProperty(reader, type)) {
            reader.ReportUnknownProperty();
        }
    }
    if (type.IsEmpty())
        return;
    XiString message;
    if (type->GetTypeCode() == kXiTypeString && type->GetLength() < 1)
        LookupString(message, kXiMsgStringWithoutLength);
    else if (type->GetTypeCode() == kXiTypeVarString && type->GetLength() > 0)
        LookupString(message, kXiMsgVarStringWithLength);
    else if (!AddType(type, false))
        LookupString(message, kXiMsgTypeDefinedTwice, type->GetName());
    if (!message.IsEmpty())
        reader.ReportError(message);
}

int32_t XiResVariableContextImp::VariablesDataSize() const {
    int32_t size = 0;
    for (int32_t i = 0; i < variables_.GetCount(); ++i) {
        XiValueType type = variables_.AtAs<XiVariableImp>(i)->GetValueType();
        if (type.IsSet())
            size += type->DataSize();
    }
    return size;
}

void XiResVariableContextImp::CopyVariableValues(const XiResVariableContextImp& other) {
    assert(other.variables_.GetCount() >= variables_.GetCount());
    for (int32_t i = 0; i < variables_.GetCount() && i < other.variables_.GetCount(); ++i) {
        XiHandle<XiValueImp> ignored;
        variables_.AtAs<XiVariableImp>(i)->SetValue(
            ignored, other.variables_.AtAs<XiVariableImp>(i)->GetValueHandle());
    }
}

int32_t XiResVariableContextImp::CompareVariables(const XiResVariableContext& other, int32_t nullMode) const {
    assert(other.IsSet());
    for (int32_t i = 0; i < variables_.GetCount() && i < other->variables_.GetCount(); ++i) {
        const XiValue& mine = variables_.AtAs<XiVariableImp>(i)->GetValueHandle();
        const XiValue& theirs = other->variables_.AtAs<XiVariableImp>(i)->GetValueHandle();
        if (mine.IsEmpty() || theirs.IsEmpty())
            continue;
        const int32_t result = mine->CompareDeep(theirs, nullMode);
        if (result != 0)
            return result;
    }
    return 0;
}

void XiResVariableContextImp::ReleaseVariables() {
    for (int32_t i = 0; i < variables_.GetCount(); ++i)
        variables_.AtAs<XiVariableImp>(i)->ReleaseObjects();
}

void XiResVariableContextImp::ReleaseObjectVariables(bool add) {
    for (int32_t i = 0; i < variables_.GetCount(); ++i) {
        const XiValue& value = variables_.AtAs<XiVariableImp>(i)->GetValueHandle();
        if (value.IsEmpty() || value->GetTypeCode() != kXiTypeObject)
            continue;
        XiHandle<XiValueObjectImp> object = value->GetObject();
        if (object.IsSet())
            object->AddScriptReference(add);
    }
}

void XiResVariableContextImp::SetOuterContext(const XiResVariableContext& outer) {
    outer_ = outer.Get();
}

void XiResVariableContextImp::ReparentDefinitions(const XiResVariableContext& context) {
    for (int32_t i = 0; i < functions_.GetCount(); ++i)
        functions_.AtAs<XiResFunctionDefImp>(i)->SetParentContext(context);
    for (int32_t i = 0; i < classes_.GetCount(); ++i)
        classes_.AtAs<XiResClassDefImp>(i)->ReparentDefinitions(context);
}

// ---- fresh scopes and expression services ----

namespace {

// Readings that start afresh make variable contexts, so that what a script
// declares has a place in them.
void MakeVariableContext(XiResScope& out) {
    out = XiMake<XiResVariableContextImp>();
}

// What the expression nodes ask of the scopes: the variables a context
// declares and the initialisation of declared variables.
class VariableContextServices : public XiExprServices {
public:
    void LookupVariable(XiHandle<XiVariableImp>& out, const XiExprContext& context,
                        const XiString& name) override {
        out.Reset();
        if (context.HoldsKind<XiResVariableContextImp>())
            static_cast<XiResVariableContextImp*>(context.Get())->LookupVariable(out, name);
    }
    void InitialiseVariable(XiVariableImp& variable, const XiExprContext& context) override {
        if (!variable.IsKindOf(XiResVariableImp::StaticTypeId()))
            return;
        XiResVariableContext scope;
        if (context.HoldsKind<XiResVariableContextImp>())
            scope = XiResVariableContext(static_cast<XiResVariableContextImp*>(context.Get()));
        static_cast<XiResVariableImp&>(variable).Initialise(scope);
    }
    // An automation object may lack a member its class declares (an object
    // whose members were not copied from the class): the declaration in the
    // class's member scope is the model the member is made from.
    void FindDeclaredMember(XiHandle<XiVariableImp>& out, XiValueObjectDefImp& classDef,
                            const XiString& name) override {
        out.Reset();
        if (!classDef.IsKindOf(XiResCOMClassDefImp::StaticTypeId()))
            return;
        const auto& members = static_cast<XiResCOMClassDefImp&>(classDef).MemberContext();
        if (members.IsSet())
            members->LookupVariable(out, name);
    }
    // The made member reads and writes the property of this object.
    void SetOwnerObject(XiVariableImp& member, XiValueObjectImp& object) override {
        if (member.IsKindOf(XiResCOMVariableImp::StaticTypeId()) &&
            object.IsKindOf(XiResCOMObjectImp::StaticTypeId()))
            static_cast<XiResCOMVariableImp&>(member).SetOwner(static_cast<XiResCOMObjectImp*>(&object));
    }
};

struct Installer {
    Installer() {
        SetFreshScopeMaker(MakeVariableContext);
        static VariableContextServices services;
        SetExprServices(&services);
        XiInstallCallResolution();
    }
} install;

} // namespace

namespace {

std::map<int32_t, XiDeclarationMaker>& Makers() {
    static std::map<int32_t, XiDeclarationMaker> makers;
    return makers;
}

// Leaves the declaration as a maker does: its end consumed, so that the
// caller's walk goes on with the next property.
void PassOverRest(XiResourceImp& reader) {
    reader.SkipRest();
    reader.Next();
}

} // namespace

void RegisterDeclarationMaker(int32_t typeCode, XiDeclarationMaker maker) {
    if (maker)
        Makers()[typeCode] = maker;
    else
        Makers().erase(typeCode);
}

void ReadDeclaration(XiHandleBase& out, XiResourceImp& reader, const XiResScope& context) {
    out.Reset();
    if (!reader.ExpectComposite())
        return;
    if (!reader.Next())
        return; // an empty declaration: the walk has already left it
    if (reader.GetKeywordId() != kXiKwId) {
        PassOverRest(reader);
        return;
    }
    const int32_t code = reader.GetInteger();
    auto found = Makers().find(code);
    if (found == Makers().end()) {
        PassOverRest(reader);
        return;
    }
    if (!found->second(out, reader, context))
        out.Reset();
}
