#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "db/core/domain.h"

class XiDbDatabaseImp;
class XiExprContextImp;
class XiResourceImp;

// Reads a domain definition at the reader's current property (out domain,
// reader, database, definition context); the view layer installs it.
using XiDbDomainReader = void (*)(XiDbDomain& out, XiResourceImp& reader, XiDbDatabaseImp& database,
                                  const XiHandle<XiExprContextImp>& context);

// The domains a database's definition declares, each held by handle, and
// the one reader of domain definitions for every database. Owned by the
// database, reached through XiDbDatabaseImp::Domains(); only the database
// adds (AddDomain).
class XiDbDatabaseDomains {
public:
    XiDbDatabaseDomains() = default;
    XiDbDatabaseDomains(const XiDbDatabaseDomains&) = delete;
    XiDbDatabaseDomains& operator=(const XiDbDatabaseDomains&) = delete;

    int32_t GetCount() const noexcept { return list_.GetCount(); }
    // REQUIRES: 0 <= index < GetCount().
    XiDbDomainImp* At(int32_t index) const noexcept {
        assert(index >= 0 && index < list_.GetCount());
        return list_.AtAs<XiDbDomainImp>(index);
    }

    // The reader of domain definitions; null until the view layer installs
    // one (a domain property is then not valid).
    static void SetReader(XiDbDomainReader reader);

private:
    friend class XiDbDatabaseImp; // adds and reads definitions

    static XiDbDomainReader GetReader() noexcept;

    XiHandleArray list_{10}; // XiDbDomainImp
};
