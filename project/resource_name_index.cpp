/*
 * Answers lookups by name from a multimap of case-blind name hashes to table positions. It is
 * built on the first search and again after the owner invalidates it or the entry count no longer
 * fits. An append to a fitting index adds just the new entry.
 */
#include "project/resource_name_index.h"

#include <cassert>

#include "platform/os/collation.h"
#include "project/resource_entry.h"

namespace {

const XiString& NameAt(const XiPtrArray& entries, int32_t position) {
    return static_cast<const XiResResourceEntry*>(entries.At(position))->name;
}

#ifndef NDEBUG
// The lookup the index stands for: the first equal name in table order.
int32_t FindByWalk(const XiPtrArray& entries, const XiString& name) {
    for (int32_t i = 0; i < entries.GetCount(); ++i)
        if (NameAt(entries, i).CompareString(name, true) == 0)
            return i;
    return -1;
}
#endif

} // namespace

int32_t XiResNameIndex::Find(const XiPtrArray& entries, const XiString& name) {
    // The count reveals a table that grew or shrank; a rename leaves it unchanged and needs
    // Invalidate.
    if (!built_ || count_ != entries.GetCount())
        Build(entries);
    const int32_t found = FindIndexed(entries, name);
    // A change the owner did not report would make the index lie; the
    // checked builds compare every answer with the walk.
    assert(found == FindByWalk(entries, name) && "resource table changed without telling its index");
    return found;
}

void XiResNameIndex::Appended(const XiPtrArray& entries) {
    // The index must cover everything before the new entry: with five entries now, count_ must be
    // 4, and position 4 is added.
    if (built_ && count_ == entries.GetCount() - 1)
        Add(entries, count_);
    else
        built_ = false;
}

void XiResNameIndex::Build(const XiPtrArray& entries) {
    positions_.clear();
    positions_.reserve(static_cast<size_t>(entries.GetCount()));
    count_ = 0;
    for (int32_t i = 0; i < entries.GetCount(); ++i)
        Add(entries, i);
    built_ = true;
}

void XiResNameIndex::Add(const XiPtrArray& entries, int32_t position) {
    positions_.emplace(plat::CollateHashIgnoringCase(NameAt(entries, position).c_str()), position);
    count_ = position + 1;
}

int32_t XiResNameIndex::FindIndexed(const XiPtrArray& entries, const XiString& name) const {
    int32_t first = -1;
    auto [from, to] = positions_.equal_range(plat::CollateHashIgnoringCase(name.c_str()));
    // Equal hashes come in no promised order and may belong to different names, so the whole range
    // is searched: matches at 7, 3 and 5 give 3.
    for (auto it = from; it != to; ++it) {
        const int32_t position = it->second;
        if ((first < 0 || position < first) && NameAt(entries, position).CompareString(name, true) == 0)
            first = position;
    }
    return first;
}
