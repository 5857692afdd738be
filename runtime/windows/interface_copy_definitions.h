#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/app/copies.h"

// The row and field copy definitions of a window definition, in order.
// Owned by the window's runtime interface, which applies them with its
// context on both sides at its first refresh; reached through
// XiCvInterfaceImp::CopyDefinitions(). GUI thread only.
class XiCvCopyDefinitions {
public:
    XiCvCopyDefinitions() = default;
    XiCvCopyDefinitions(const XiCvCopyDefinitions&) = delete;
    XiCvCopyDefinitions& operator=(const XiCvCopyDefinitions&) = delete;

    // The list owns the definition from then on.
    void Add(XiCvDefineCopy* definition) { definitions_.emplace_back(definition); }
    int32_t GetCount() const noexcept { return static_cast<int32_t>(definitions_.size()); }
    // REQUIRES: 0 <= index < GetCount().
    XiCvDefineCopy* At(int32_t index) const noexcept {
        assert(index >= 0 && index < GetCount());
        return definitions_[static_cast<size_t>(index)].get();
    }

private:
    std::vector<std::unique_ptr<XiCvDefineCopy>> definitions_;
};
