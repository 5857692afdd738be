#pragma once

#include "core/string.h"

class XiDbTableImp;

// The global name of a table: the name its fields' global names are
// qualified with, the table's own name until the definition gives another,
// and the process-wide list in which a name read from a definition is taken
// once. Owned by the table, reached through XiDbTableImp::GlobalName(); the
// list is used by the GUI thread only.
class XiDbTableGlobalName {
public:
    XiDbTableGlobalName() = default;
    XiDbTableGlobalName(const XiDbTableGlobalName&) = delete;
    XiDbTableGlobalName& operator=(const XiDbTableGlobalName&) = delete;

    const XiString& Get() const noexcept { return name_; }
    void Set(const XiString& name) { name_ = name; }

    // Takes the name in the process-wide list; false when it is taken.
    [[nodiscard]] static bool Register(const XiString& name);
    // Empties the list (at exit).
    static void ClearAll();

private:
    friend class XiDbTableImp; // reads the definition and releases the name

    XiString name_; // empty once a refused definition name was dropped
};
