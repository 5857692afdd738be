#pragma once

#include <cstdint>

class XiDbDatabaseImp;

// The switches of a database that its definition, its context and the
// actions set from outside and that its engine and the actions read: the
// debug and open-debug options, the option of the OpenDatabase action with
// its engine and reference options, the context's flags, the system-table
// option, the maintenance mode of the file check and compress actions, the
// work-database choice of the context, and what the load mode left (a
// conversion load, the global-name test). Owned by the database, reached
// through XiDbDatabaseImp::Options(); plain values, no side effects.
class XiDbDatabaseOptions {
public:
    XiDbDatabaseOptions() = default;
    XiDbDatabaseOptions(const XiDbDatabaseOptions&) = delete;
    XiDbDatabaseOptions& operator=(const XiDbDatabaseOptions&) = delete;

    void SetDebug(bool flag) noexcept { debug_ = flag ? 1 : 0; }
    bool IsDebug() const noexcept { return debug_ != 0; }
    // Keyword 2187 of the definition.
    bool GetOpenDebugOption() const noexcept { return openDebug_ != 0; }
    // The store option that the OpenDatabase action sets before each open;
    // true from construction.
    void SetOpenActionOption(bool flag) noexcept { openActionOption_ = flag ? 1 : 0; }
    bool GetOpenActionOption() const noexcept { return openActionOption_ != 0; }
    // Set by the OpenDatabase action.
    void SetEngineOption(bool flag) noexcept { engineOption_ = flag ? 1 : 0; }
    bool GetEngineOption() const noexcept { return engineOption_ != 0; }
    // The reference (schema) option of the OpenDatabase action; false from
    // construction.
    void SetReferenceOption(bool flag) noexcept { referenceOption_ = flag ? 1 : 0; }
    bool HasReferenceOption() const noexcept { return referenceOption_ != 0; }
    // Set by the context that made the database.
    void SetContextEngineFlag(bool flag) noexcept { contextEngineFlag_ = flag ? 1 : 0; }
    bool GetContextEngineFlag() const noexcept { return contextEngineFlag_ != 0; }
    // A flag of the context (not owned); null for a database no context
    // gave one.
    void SetContextFlag(uint8_t* flag) noexcept { contextFlag_ = flag; }
    uint8_t* GetContextFlag() const noexcept { return contextFlag_; }
    // The blank-trimming option: the context's flag while it is set.
    bool IsTrimOn() const noexcept { return contextFlag_ && *contextFlag_ != 0; }
    // Keyword 2218 of the definition; true from construction.
    bool GetSystemTableOption() const noexcept { return systemTables_ != 0; }
    void SetSystemTableOption(bool flag) noexcept { systemTables_ = flag ? 1 : 0; }
    // Set by the file check and compress actions.
    void SetMaintenance(bool flag) noexcept { maintenance_ = flag ? 1 : 0; }
    bool IsMaintenance() const noexcept { return maintenance_ != 0; }
    // The context's work (default) database candidate.
    void SetWorkFlag(bool flag) noexcept { workDatabase_ = flag ? 1 : 0; }
    bool IsWorkDatabase() const noexcept { return workDatabase_ != 0; }
    // Made with load mode 2 (a stored schema read for a conversion).
    bool IsConversionLoad() const noexcept { return conversionLoad_ != 0; }
    // False with load modes 2 and 3: table names are not checked against
    // the global names.
    bool ChecksGlobalNames() const noexcept { return checkGlobalNames_ != 0; }

private:
    friend class XiDbDatabaseImp; // reads the definition and the load mode into these

    uint8_t debug_ = 0;
    uint8_t openDebug_ = 0;          // keyword 2187
    uint8_t openActionOption_ = 1;   // set by the OpenDatabase action
    uint8_t engineOption_ = 0;       // set by the OpenDatabase action
    uint8_t referenceOption_ = 0;    // set by the OpenDatabase action
    uint8_t contextEngineFlag_ = 0;  // set by the context that made the database
    uint8_t* contextFlag_ = nullptr; // a flag of the context; not owned
    uint8_t systemTables_ = 1;       // keyword 2218
    uint8_t maintenance_ = 0;        // set by the file check and compress actions
    uint8_t workDatabase_ = 0;       // the context's work database candidate
    uint8_t conversionLoad_ = 0;     // made with load mode 2
    uint8_t checkGlobalNames_ = 1;   // false with load modes 2 and 3
};
