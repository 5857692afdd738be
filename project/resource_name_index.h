#pragma once

#include <cstdint>
#include <unordered_map>

#include "core/array.h"
#include "core/string.h"

// The positions of a project's resources by name, case ignored as the
// table's lookup compares (CompareString without case): the first entry of
// a name is found without a walk over the whole table, which made reading a
// project of n resources cost n² comparisons. The owner reports every change
// of the table and of a name; an index that may be stale is made again.
class XiResNameIndex {
public:
    // The first position of entries (XiResResourceEntry) whose name equals
    // the name without regard to case, or -1.
    int32_t Find(const XiPtrArray& entries, const XiString& name);
    // The table grew by one entry at its end.
    void Appended(const XiPtrArray& entries);
    // Any other change of the table or of a name.
    void Invalidate() noexcept { built_ = false; }

private:
    void Build(const XiPtrArray& entries);
    void Add(const XiPtrArray& entries, int32_t position);
    int32_t FindIndexed(const XiPtrArray& entries, const XiString& name) const;

    std::unordered_multimap<uint64_t, int32_t> positions_; // by the case-blind hash of the name
    int32_t count_ = 0;                                    // entries indexed
    bool built_ = false;
};
