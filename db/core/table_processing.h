#pragma once

#include "core/defs/resource_reader.h"
#include "core/object.h"
#include "db/core/processing.h"

class XiDbTableImp;
class XiExprContextImp;

// Makes the post-change processing of a table from its definition property
// (out handle, reader, table, definition context).
using XiDbPostChangeProcessingCreator = void (*)(XiHandle<XiDbPostChangeProcessingImp>& out,
                                                 XiResourceImp& reader, const XiHandle<XiDbTableImp>& table,
                                                 const XiHandle<XiExprContextImp>& context);

// Reads an integrity-check property of a table definition (the table's
// checks, made when empty; reader; table; definition context): true when a
// check kind is registered under the property's keyword id and the check was
// built into the table's checks. The rule layer installs it.
using XiDbIntegrityReader = bool (*)(XiHandle<XiDbIntegrityCheckImp>& checks, XiResourceImp& reader,
                                     const XiHandle<XiDbTableImp>& table,
                                     const XiHandle<XiExprContextImp>& context);

// What runs around a table's record changes: its integrity checks (before
// a change, and their undo) and its post-change processing (after it),
// each shared with the table's copies and either of them empty; and the
// process-wide hooks the rule layer installs to make them from a
// definition. Owned by the table, reached through
// XiDbTableImp::Processing().
class XiDbTableProcessing {
public:
    XiDbTableProcessing() = default;
    XiDbTableProcessing(const XiDbTableProcessing&) = delete;
    XiDbTableProcessing& operator=(const XiDbTableProcessing&) = delete;

    const XiHandle<XiDbIntegrityCheckImp>& GetIntegrityChecks() const noexcept { return integrity_; }
    void SetIntegrityChecks(const XiHandle<XiDbIntegrityCheckImp>& checks) { integrity_ = checks; }
    const XiHandle<XiDbPostChangeProcessingImp>& GetPostChangeProcessing() const noexcept {
        return postChange_;
    }
    void SetPostChangeProcessing(const XiHandle<XiDbPostChangeProcessingImp>& processing) {
        postChange_ = processing;
    }

    // The reader of integrity-check properties; null until the rule layer
    // installs one.
    static void SetIntegrityReader(XiDbIntegrityReader reader);
    // The maker of post-change processing; null until installed.
    static void SetPostChangeProcessingCreator(XiDbPostChangeProcessingCreator creator);
    static XiDbPostChangeProcessingCreator GetPostChangeProcessingCreator();

private:
    friend class XiDbTableImp; // runs the checks and the processing

    bool HasIntegrityChecks() const noexcept { return integrity_.IsSet() && integrity_->IsEnabled(); }
    bool HasPostChange() const noexcept { return postChange_.IsSet() && postChange_->IsEnabled(); }

    XiHandle<XiDbIntegrityCheckImp> integrity_;
    XiHandle<XiDbPostChangeProcessingImp> postChange_;
};
