#pragma once

#include <cstdint>

#include "core/string.h"

class XiDbDatabaseImp;

// Where and how a database's storage is open: the copy mode in effect and
// the one requested for the next close, the argument of the last close,
// the path the storage is open at (the file name, or the working copy in
// copy mode) and the current directory when the file name was stored.
// Owned by the database, reached through XiDbDatabaseImp::OpenState(); the
// open and close protocol of the database sets it.
class XiDbOpenState {
public:
    XiDbOpenState() = default;
    XiDbOpenState(const XiDbOpenState&) = delete;
    XiDbOpenState& operator=(const XiDbOpenState&) = delete;

    // Open on a working copy.
    bool IsCopyMode() const noexcept { return copyMode_ != 0; }
    // The copy mode that takes effect at the next close.
    bool GetRequestedCopyMode() const noexcept { return requestedCopyMode_ != 0; }
    // The argument of the last Close or CloseDiscard.
    bool GetCloseMode() const noexcept { return closeMode_ != 0; }
    // Where the storage is open: the file name or the working copy.
    const XiString& GetWorkingPath() const noexcept { return workingPath_; }
    // The current directory when Open stored the file name.
    const XiString& GetDirectory() const noexcept { return directory_; }

private:
    friend class XiDbDatabaseImp; // the open and close protocol

    uint8_t copyMode_ = 0;          // effective: open on a working copy
    uint8_t requestedCopyMode_ = 0; // takes effect at the next close
    uint8_t closeMode_ = 0;         // argument of the last Close or CloseDiscard
    XiString workingPath_;          // where the storage is open: the file name or the copy
    XiString directory_;            // current directory when Open stored the file name
};
