#include "db/fileeng/validation.h"

#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int32_t, XiDbValidateReader>>& Readers() {
    static std::vector<std::pair<int32_t, XiDbValidateReader>> readers;
    return readers;
}

XiDbValidationLookup& LookupSlot() {
    static XiDbValidationLookup lookup = nullptr;
    return lookup;
}

} // namespace

bool XiDbMakeValidImp::ReadValidateDef(XiDbValidateDef& out, XiResourceImp& reader,
                                       const XiHandleBase& owner) {
    const int32_t keyword = reader.GetKeywordId();
    for (const auto& [id, read] : Readers())
        if (id == keyword)
            return read(out, reader, owner);
    return false;
}

void XiDbMakeValidImp::Register(int32_t keyword, XiDbValidateReader reader) {
    Readers().emplace_back(keyword, reader);
}

void XiDbMakeValidImp::Clear() {
    Readers().clear();
}

void XiDbSetValidationLookup(XiDbValidationLookup lookup) {
    LookupSlot() = lookup;
}

void XiDbGetValidation(XiDbValidateDef& out, const XiValueTypeImp& type) {
    out.Reset();
    if (LookupSlot())
        LookupSlot()(out, type);
}
