#pragma once

#include <cstdint>
#include <memory>

#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/database.h"
#include "db/core/table.h"
#include "db/fileeng/dbase/dbase_file.h"

class XiDbContextImp;

// A database of kind dBase (type code 6): one dBase table file,
// "<path>.dbf", used as a database with exactly one table. The table's
// fields, keys and indexes come from the project's definition, not from the
// file; its indexes are trees in memory, kept in "<path>.dbx" between
// openings. The engine deletes no records and has no transactions of its
// own (the base's levels apply).
//
// States: closed (no file) -> open (file open, the base's open flag set) by
// the base's Open or Create -> closed by Close, which writes the index file
// when an index changed. Every table and range operation makes this
// database's file the engine's current one first.
class XiDbDBaseDatabaseImp : public XiDbDatabaseImp {
    XI_TYPE_KIND(XiDbDBaseDatabaseImp, XiDbDatabaseImp)

public:
    XiDbDBaseDatabaseImp(const XiString& name, const XiHandle<XiDbContextImp>& context);
    // Built from a definition: the first table definition (2033) becomes
    // the table; a second one is reported (210/2147) and skipped; a
    // non-empty name replaces the defined name.
    XiDbDBaseDatabaseImp(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context, int32_t loadMode,
                         const XiString& name);
    ~XiDbDBaseDatabaseImp() override;

    int32_t GetDatabaseType() const override { return kXiDbTypeDBase; }
    void MakeCurrent() override;
    // Opens "<path>.dbf" for the first table; with create set a missing or
    // unusable file is created empty. Failure: 210/2027 with "<path>.dbf".
    [[nodiscard]] bool OpenStorage(const XiString& path, const XiString& openArgument, const XiString& a3,
                                   const XiString& a4, bool create) override;
    // Closes the table and the file (writing a changed index file); true.
    [[nodiscard]] bool CloseStorage() override;

    // The open file; null while closed.
    XiDbDBaseFile* GetFile() const noexcept { return file_.get(); }
    // Reports the code and message to the receiver.
    template <class... A> bool Report(int32_t code, int32_t messageId, const A&... args) {
        XiString text;
        LookupString(text, messageId, args...);
        ReportError(code, text);
        return false;
    }

private:
    bool ReadDBaseProperty(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context, int32_t loadMode);

    std::unique_ptr<XiDbDBaseFile> file_; // the open table file; null while closed
};

// The one table of a dBase database. Records are appended and rewritten,
// never deleted (an aborted append is taken off again); reading in key
// order goes through its ranges.
class XiDbDBaseTableImp : public XiDbTableImp {
    XI_TYPE_KIND(XiDbDBaseTableImp, XiDbTableImp)

public:
    XiDbDBaseTableImp(const XiString& name, XiDbDatabaseImp* database);
    XiDbDBaseTableImp(XiResourceImp& reader, XiDbDatabaseImp* database,
                      const XiHandle<XiExprContextImp>& context);
    explicit XiDbDBaseTableImp(const XiDbDBaseTableImp& source);
    ~XiDbDBaseTableImp() override;

    bool IsOpen() const override;
    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>& arguments) override;
    // 0 while closed; else the records not flagged deleted.
    int32_t GetRecordCount() override;
    [[nodiscard]] bool Open() override;
    // False while no file is open; tells the clients when the database is
    // being closed with notices.
    [[nodiscard]] bool Close() override;
    [[nodiscard]] bool DeleteAll() override { return false; }
    // The record whose key under the index equals the key row's values (by
    // field position); false when one of them is null or none matches.
    bool FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                    const XiHandleBase& extra) override;
    [[nodiscard]] bool InsertPhysical(XiDbRowImp& row, bool keepGivenKey) override;
    [[nodiscard]] bool UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) override;
    // Refused, except while an aborted transaction takes back an insert.
    [[nodiscard]] bool DeletePhysical(const XiDbRowImp& row) override;
    // The engine keeps no undo of its own: an abort takes the logged
    // appends and rewrites back through the physical operations.
    bool UndoesFromLog() const override { return true; }
    void EndChange(const XiDbChangeEntry& entry) override;

    // The database's file made current; null while it is closed.
    XiDbDBaseFile* CurrentFile();
    XiDbDBaseDatabaseImp* GetDBaseDatabase() const noexcept {
        return static_cast<XiDbDBaseDatabaseImp*>(GetDatabase());
    }

private:
    bool undoing_ = false; // an aborted change is being taken back
};

// Registers the creator of the kind under the type code (6).
void RegisterDBaseDatabase(int32_t code);
