/*
 * Gives a row its script face: a class lists the declarations, and each object made from it clones
 * them into variables of its own scope. Declaration index and scope index are meant to agree, so a
 * member is found by name in the class and then read by position in the scope. Comparison and
 * assignment pair members by position and ignore names.
 */
#include "db/core/record_class.h"

#include <cstring>

#include "core/values/value.h"
#include "db/core/db_messages.h"

XiHandle<XiVariableImp> XiDbRecordScopeImp::GetVariable(int32_t index) const {
    return XiHandle<XiVariableImp>(VariableAt(index));
}

int32_t XiDbRecordScopeImp::IndexOf(const XiString& name) const {
    // Two passes, so a full name anywhere beats a suffix match further up: with variables "T.ID"
    // and "ID", "id" gives 1, not 0. The second pass cuts at the first dot only.
    for (int32_t i = 0; i < GetVariableCount(); ++i)
        if (VariableAt(i)->GetName().CompareString(name, true) == 0)
            return i;
    for (int32_t i = 0; i < GetVariableCount(); ++i) {
        const char* dot = std::strchr(VariableAt(i)->GetName().c_str(), '.');
        if (dot && name.Compare(dot + 1, true) == 0)
            return i;
    }
    return -1;
}

void XiDbRecordClassImp::FindMemberType(XiHandle<XiValueTypeImp>& out, const XiString& name) const {
    int32_t index = IndexOf(name);
    if (index < 0) {
        out.Reset();
        return;
    }
    out = DeclarationAt(index)->GetValueType();
}

void XiDbRecordClassImp::FindMethodResultType(XiHandle<XiValueTypeImp>& out, const XiString&) const {
    out.Reset();
}

void XiDbRecordClassImp::CreateInstance(XiHandle<XiValueObjectImp>& out) {
    out = XiHandle<XiValueObjectImp>(new XiDbRecordObjectImp(*this));
}

int32_t XiDbRecordClassImp::IndexOf(const XiString& name) const {
    return XiDbFindByName<XiVariableImp>(declarations_, name);
}

XiDbRecordObjectImp::XiDbRecordObjectImp(XiDbRecordClassImp& recordClass)
    : recordClass_(&recordClass), scope_(new XiDbRecordScopeImp()) {
    // Duplicate names are let in because dropping one would shift each later variable off its
    // declaration's index.
    for (int32_t i = 0; i < recordClass.GetDeclarationCount(); ++i) {
        XiHandle<XiVariableImp> member;
        recordClass.DeclarationAt(i)->Clone(member);
        scope_->AddVariable(member, true);
    }
}

void XiDbRecordObjectImp::LookupMember(XiHandle<XiVariableImp>& out, const XiString& name) {
    // A row qualifies its column variables with the access row's name; the
    // declarations keep the short names by which members are named.
    const int32_t declared = recordClass_->IndexOf(name);
    if (declared >= 0 && declared < scope_->GetVariableCount()) {
        out = scope_->GetVariable(declared);
        return;
    }
    // Reached for names the class lacks, such as a qualified "T.ID", or when the scope holds fewer
    // variables than the class declares.
    out = scope_->LookupVariable(name);
}

int32_t XiDbRecordObjectImp::CompareDeep(const XiHandle<XiValueObjectImp>& other, int32_t nullMode) {
    if (!other.HoldsKind<XiDbRecordObjectImp>())
        return kXiNotComparable;
    XiDbRecordScopeImp& theirs = static_cast<XiDbRecordObjectImp*>(other.Get())->Scope();
    int32_t count = scope_->GetVariableCount();
    for (int32_t i = 0; i < count && i < theirs.GetVariableCount(); ++i) {
        int32_t result = scope_->VariableAt(i)->GetValueHandle()->Compare(
            theirs.VariableAt(i)->GetValueHandle(), nullMode);
        if (result != 0)
            return result;
    }
    // The shared members were equal, so the object with fewer members sorts first.
    if (count == theirs.GetVariableCount())
        return 0;
    return count < theirs.GetVariableCount() ? -1 : 1;
}

void XiDbRecordObjectImp::Assign(const XiHandle<XiValueImp>& source) {
    if (source.IsEmpty())
        return;
    XiHandle<XiValueObjectImp> object = source->GetObject();
    if (!object.HoldsKind<XiDbRecordObjectImp>() || object.Get() == this)
        return;
    XiDbRecordScopeImp& theirs = static_cast<XiDbRecordObjectImp*>(object.Get())->Scope();
    // Members past the shorter scope keep their values.
    for (int32_t i = 0; i < scope_->GetVariableCount() && i < theirs.GetVariableCount(); ++i)
        XiValue(scope_->VariableAt(i)->GetValueHandle()).AssignValue(theirs.VariableAt(i)->GetValueHandle());
}

XiHandle<XiValueObjectImp> XiDbRecordObjectImp::Clone() {
    return XiHandle<XiValueObjectImp>(new XiDbRecordObjectImp(*recordClass_));
}
