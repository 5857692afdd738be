#include "script/model/variable_context.h"

#include <map>

#include "core/defs/resource_reader.h"

XiResVariableContextImp::XiResVariableContextImp() = default;

XiResVariableContextImp::~XiResVariableContextImp() = default;

namespace {

// Readings that start afresh make variable contexts, so that what a script
// declares has a place in them.
void MakeVariableContext(XiResScope& out) {
    out = XiMake<XiResVariableContextImp>();
}

struct FreshScopeMakerInstaller {
    FreshScopeMakerInstaller() { SetFreshScopeMaker(MakeVariableContext); }
} installFreshScopeMaker;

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
