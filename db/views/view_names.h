#pragma once

#include "core/string.h"

class XiDbViewImp;

// The names a view's definition gives beside the view's own: the alias of
// its first access row, the name of its record, and the prefix and suffix
// its sub-views' names are made with. Owned by the view, reached through
// XiDbViewImp::Names().
class XiDbViewNames {
public:
    XiDbViewNames() = default;
    XiDbViewNames(const XiDbViewNames&) = delete;
    XiDbViewNames& operator=(const XiDbViewNames&) = delete;

    const XiString& GetRowAlias() const noexcept { return rowAlias_; }
    const XiString& GetRecordName() const noexcept { return recordName_; }
    XiString& NamePrefixRef() noexcept { return namePrefix_; }
    XiString& NameSuffixRef() noexcept { return nameSuffix_; }

private:
    friend class XiDbViewImp; // reads, writes and copies definitions

    XiString rowAlias_; // the first access row's alias
    XiString recordName_;
    XiString namePrefix_;
    XiString nameSuffix_;
};
