/*
 * Links script scopes into a tree of plain pointers, looks names up from the inner scope outwards,
 * and reads declarations through a table of makers keyed by type code. SetParent and the
 * destructor change both ends of a link together, so a walk up parent_ meets no destroyed scope.
 * ReadDeclaration can only build what was registered beforehand; a code without a maker is
 * skipped.
 */
#include "script/variable_context.h"

#include <map>

#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"

XiResVariableContextImp::XiResVariableContextImp() : XiExprContextImp(1) {}

XiResVariableContextImp::~XiResVariableContextImp() {
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        static_cast<XiResVariableContextImp*>(children_.At(i))->parent_ = nullptr;
    children_.RemoveAll();
    LeaveParent();
}

void XiResVariableContextImp::LeaveParent() {
    if (!parent_)
        return;
    // The comparer answers 0 for a match, so the child is found by its address.
    int32_t index = parent_->children_.FindIndex(
        this, [](const void* element, const void* key) { return element == key ? 0 : 1; });
    if (index >= 0)
        parent_->children_.RemoveAt(index);
}

void XiResVariableContextImp::TakeResourceName(const XiString&) {}

void XiResVariableContextImp::SetParent(const XiResVariableContext& parent) {
    // Has to run before parent_ is overwritten, because it reaches the old list of children
    // through parent_.
    LeaveParent();
    parent_ = parent.Get();
    if (parent_)
        parent_->children_.Append(this);
}

void XiResVariableContextImp::GetParent(XiResVariableContext& out) const {
    out = XiResVariableContext(parent_);
}

void XiResVariableContextImp::FindDefinition(XiHandle<XiResBasePropertyImp>& out,
                                             const XiString& name) const {
    for (const XiResVariableContextImp* context = this; context; context = context->parent_) {
        if (context->actionsSchema_.IsSet()) {
            context->actionsSchema_->FindPropertyByName(out, name, nullptr);
            if (out.IsSet())
                return;
        }
    }
    out.Reset();
}

void XiResVariableContextImp::SetActionsSchema(const XiHandle<XiResBasePropertyImp>& schema) {
    actionsSchema_ = schema;
}

void XiResVariableContextImp::SetDataTypeSchema(const XiHandle<XiResBasePropertyImp>& schema) {
    dataTypeSchema_ = schema;
}

namespace {

std::map<int32_t, XiDeclarationMaker>& Makers() {
    // Built on the first call, so a maker can be registered even while other static objects are
    // still being initialised.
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

void ReadDeclaration(XiHandleBase& out, XiResourceImp& reader, const XiResVariableContext& context) {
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
    // A lookup with find adds nothing for an unknown code, where operator[] would insert a null
    // maker.
    auto found = Makers().find(code);
    if (found == Makers().end()) {
        PassOverRest(reader);
        return;
    }
    // A refusing maker may already have filled out, so it is cleared again.
    if (!found->second(out, reader, context))
        out.Reset();
}
