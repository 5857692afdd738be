#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "runtime/app/database_definition.h"

// The database definitions a context read, in reading order, and the one
// among them that is the default. Owned by the context, reached through
// XiCvContextImp::Definitions(); only the context adds to them (it reads a
// record and makes its database) and destroys them, all together.
// GUI thread only.
class XiCvDatabaseDefinitions {
public:
    XiCvDatabaseDefinitions() = default;
    XiCvDatabaseDefinitions(const XiCvDatabaseDefinitions&) = delete;
    XiCvDatabaseDefinitions& operator=(const XiCvDatabaseDefinitions&) = delete;
    ~XiCvDatabaseDefinitions() { DestroyAll(); }

    int32_t GetCount() const noexcept { return records_.GetCount(); }
    // REQUIRES: 0 <= index < GetCount().
    XiCvDatabaseDefinition* At(int32_t index) const noexcept {
        assert(index >= 0 && index < records_.GetCount());
        return static_cast<XiCvDatabaseDefinition*>(records_.At(index));
    }
    // The default definition; null when none was set.
    XiCvDatabaseDefinition* GetDefault() const noexcept {
        assert(DefaultIsOwn());
        return default_;
    }

private:
    friend class XiCvContextImp; // reads, replaces and destroys them

    // Takes the record, which the list owns from then on.
    void Append(XiCvDatabaseDefinition* record) { records_.Append(record); }
    // REQUIRES: the record is one of the list's.
    void SetDefault(XiCvDatabaseDefinition* record) noexcept {
        default_ = record;
        assert(DefaultIsOwn());
    }
    void DestroyAll() {
        for (int32_t i = 0; i < records_.GetCount(); ++i)
            delete At(i);
        records_.RemoveAll();
        default_ = nullptr;
    }
    // The debug check: the default is null or one of the list's own
    // records (which leave only all together).
    bool DefaultIsOwn() const noexcept {
        if (!default_)
            return true;
        for (int32_t i = 0; i < records_.GetCount(); ++i)
            if (records_.At(i) == default_)
                return true;
        return false;
    }

    XiPtrArray records_{10};                    // owned XiCvDatabaseDefinition, in reading order
    XiCvDatabaseDefinition* default_ = nullptr; // one of records_, or null
};
