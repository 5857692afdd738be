#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/stream.h"
#include "core/error.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/domain.h"

class XiDbTableImp;
class XiDbForeignKeyImp;

// A foreign key whose referenced table was not read yet when its definition
// was: the database binds it (or reports it) once the whole definition has
// been read.
struct XiDbPendingReference {
    XiHandle<XiDbForeignKeyImp> foreignKey; // never empty
    XiString tableName;                     // the referenced table as written
    XiResErrorReference source;             // where the foreign key stands
    XiError errorReference;                 // reports placed at the property
};

// The database base as far as tables and their schema objects use it: its
// tables, domains and pending foreign-key references, its error receiver and
// the flags a table reads. The database owns its tables (handles); a table
// holds its database by plain pointer, which the database clears when it is
// destroyed. Storage, transactions and the definition reader are the
// database layer's own and extend this class.
class XiDbDatabaseImp : public XiImp {
    XI_TYPE_OWN(XiDbDatabaseImp)

public:
    explicit XiDbDatabaseImp(const XiString& name);
    // Clears the database pointer of each of its tables.
    ~XiDbDatabaseImp() override;

    XiDbDatabaseImp(const XiDbDatabaseImp&) = delete;
    XiDbDatabaseImp& operator=(const XiDbDatabaseImp&) = delete;

    // Makes this database the current one of its engine; nothing here.
    virtual void MakeCurrent() {}
    // True for a placeholder whose engine is not named yet.
    virtual bool IsUnresolved() const { return false; }

    const XiString& GetName() const noexcept { return name_; }
    const XiError& GetErrorReceiver() const noexcept { return errors_; }
    void SetErrorReceiver(const XiError& receiver) { errors_ = receiver; }
    // Passes the code and message to the error receiver.
    void ReportError(int32_t code, const XiString& message) { errors_->Report(code, message); }

    // Adds the table and makes this its database; false (nothing changed)
    // when a table of that name is present.
    [[nodiscard]] bool AddTable(const XiHandle<XiDbTableImp>& table);
    // The table of that name (case ignored); empty when none.
    void FindTable(XiHandle<XiDbTableImp>& out, const XiString& name) const;
    int32_t GetTableCount() const noexcept { return tables_.GetCount(); }
    // REQUIRES: 0 <= index < GetTableCount().
    XiDbTableImp* TableAt(int32_t index) const noexcept;

    // False when a domain of that name is present.
    [[nodiscard]] bool AddDomain(const XiDbDomain& domain);
    void FindDomain(XiDbDomain& out, const XiString& name) const;

    // Keeps a reference to bind once the referenced table is known.
    void AddPendingReference(const XiHandle<XiDbForeignKeyImp>& foreignKey, const XiString& tableName,
                             const XiResErrorReference& source, const XiError& errorReference);
    int32_t GetPendingReferenceCount() const noexcept { return pending_.GetCount(); }
    // REQUIRES: 0 <= index < GetPendingReferenceCount().
    const XiDbPendingReference& PendingReferenceAt(int32_t index) const noexcept {
        return *static_cast<const XiDbPendingReference*>(pending_.At(index));
    }

    void SetChanged(bool flag) noexcept { changed_ = flag ? 1 : 0; }
    bool IsChanged() const noexcept { return changed_ != 0; }
    void SetWriteProtected(bool flag) noexcept { writeProtected_ = flag ? 1 : 0; }
    bool IsWriteProtected() const noexcept { return writeProtected_ != 0; }
    void SetCaseSensitive(bool flag) noexcept { caseSensitive_ = flag ? 1 : 0; }
    bool IsCaseSensitive() const noexcept { return caseSensitive_ != 0; }
    void SetEngineSwitch(bool flag) noexcept { engineSwitch_ = flag ? 1 : 0; }
    bool GetEngineSwitch() const noexcept { return engineSwitch_ != 0; }

private:
    XiString name_;
    XiError errors_;             // the database's error receiver, never empty
    XiHandleArray tables_{10};   // XiDbTableImp, in the order added
    XiHandleArray domains_{10};  // XiDbDomainImp by name
    XiPtrArray pending_{10};     // owned XiDbPendingReference records
    uint8_t changed_ = 0;        // a record changed since the last save
    uint8_t writeProtected_ = 0; // changes are refused
    uint8_t caseSensitive_ = 0;  // the engine compares texts with case
    uint8_t engineSwitch_ = 0;   // second engine switch (SQL and server-held databases)
};

using XiDbDatabase = XiHandle<XiDbDatabaseImp>;
