// The dBase database and its table.

#include "db/fileeng/dbase/dbase_database.h"

#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"
#include "db/fileeng/dbase/dbase_messages.h"
#include "db/fileeng/dbase/dbase_range.h"

namespace {

constexpr int32_t kTableKeyword = 2033;

void MakeDBaseDatabase(XiDbDatabase& out, XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                       int32_t loadMode, const XiString& name) {
    out = XiDbDatabase(new XiDbDBaseDatabaseImp(reader, context, loadMode, name));
}

} // namespace

// --- database ----------------------------------------------------------------------

XiDbDBaseDatabaseImp::XiDbDBaseDatabaseImp(const XiString& name, const XiHandle<XiDbContextImp>& context)
    : XiDbDatabaseImp(name, context, kXiDbLoadProject) {}

// The base starts with the fixed name "database"; the name argument is handed over only in
// FinishDefinition, after the properties have been read.
XiDbDBaseDatabaseImp::XiDbDBaseDatabaseImp(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                                           int32_t loadMode, const XiString& name)
    : XiDbDatabaseImp(XiString("database"), context, loadMode) {
    // Held while the definition is read: the table built on the way receives this object before
    // the caller's handle owns it. DecRef at the end gives the reference back.
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadDBaseProperty(reader, context, loadMode))
                reader.ReportUnknownProperty();
    }
    FinishDefinition(context, name);
    DecRef();
}

XiDbDBaseDatabaseImp::~XiDbDBaseDatabaseImp() {
    CloseOnDestroy();
}

bool XiDbDBaseDatabaseImp::ReadDBaseProperty(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                                             int32_t loadMode) {
    // A false answer from the base makes the constructor report an unknown property, so both table
    // branches below answer true, even when the definition is skipped.
    if (reader.GetKeywordId() != kTableKeyword)
        return ReadProperty(reader, context, loadMode);
    if (Tables().GetCount() > 0) {
        (void)Report(kDBaseErrAccess, kDBaseMsgSecondTable);
        // Enter the definition and pass over what it holds.
        if (reader.ExpectComposite() && reader.NextInOrder())
            reader.SkipRest();
        return true;
    }
    // The constructor reads the whole definition from the reader, so the table is complete when it
    // is added.
    XiHandle<XiDbTableImp> table(
        new XiDbDBaseTableImp(reader, this, XiHandle<XiExprContextImp>(context.Get())));
    (void)AddDefinedTable(reader, table);
    return true;
}

// While closed file_ is null, so this also clears the engine's current file; CloseStorage relies
// on that.
void XiDbDBaseDatabaseImp::MakeCurrent() {
    XiDbDBaseFile::SetCurrent(file_.get());
}

bool XiDbDBaseDatabaseImp::OpenStorage(const XiString& path, const XiString&, const XiString&,
                                       const XiString&, bool create) {
    (void)CloseStorage();
    // The file is opened against the table's definition. Without one this fails with no report,
    // unlike a file that cannot be opened.
    if (Tables().GetCount() == 0)
        return false;
    XiDbTableImp& table = *Tables().At(0);
    auto file = std::make_unique<XiDbDBaseFile>();
    // Create is tried only after Open has failed, and it refuses to write over an existing file. A
    // file that is there but unreadable as a table therefore ends in the report, even with create
    // set.
    if (!file->Open(path, table) && !(create && file->Create(path, table)))
        return Report(kDBaseErrAccess, kXiMsgFileNotOpened, path.PlusText(".dbf"));
    // Stored only after success, so a failed opening leaves the database without a file.
    // MakeCurrent reads file_ and has to come after the move.
    file_ = std::move(file);
    MakeCurrent();
    return true;
}

bool XiDbDBaseDatabaseImp::CloseStorage() {
    bool onDisk = true;
    if (file_) {
        // The table closes while file_ is still set, because its Close looks at the file to decide
        // whether there is anything to close.
        if (Tables().GetCount() > 0)
            (void)Tables().At(0)->Close();
        // Finish writes a changed index file and syncs; its result has to be fetched before the
        // reset. The file is let go even when Finish fails, and the caller learns of it from the
        // false answer.
        onDisk = file_->Finish();
        file_.reset();
    }
    MakeCurrent();
    return onDisk;
}

void RegisterDBaseDatabase(int32_t code) {
    RegisterDatabaseType(code, MakeDBaseDatabase);
}

// --- table ---------------------------------------------------------------------------

XiDbDBaseTableImp::XiDbDBaseTableImp(const XiString& name, XiDbDatabaseImp* database)
    : XiDbTableImp(name, database) {}

XiDbDBaseTableImp::XiDbDBaseTableImp(XiResourceImp& reader, XiDbDatabaseImp* database,
                                     const XiHandle<XiExprContextImp>& context)
    : XiDbTableImp(database) {
    ReadDefinitionNode(reader, database, context);
}

// undoing_ is not copied: the new table starts with it false.
XiDbDBaseTableImp::XiDbDBaseTableImp(const XiDbDBaseTableImp& source) : XiDbTableImp(source) {}

XiDbDBaseTableImp::~XiDbDBaseTableImp() = default;

XiDbDBaseFile* XiDbDBaseTableImp::CurrentFile() {
    XiDbDBaseDatabaseImp* database = GetDBaseDatabase();
    // The open flag and the file are tested separately, since during a close the flag is already
    // cleared while the file still exists.
    if (!database || !database->IsOpen() || !database->GetFile())
        return nullptr;
    // The current file is one global shared by all dBase databases, so it is set again for every
    // operation.
    database->MakeCurrent();
    return XiDbDBaseFile::Current();
}

bool XiDbDBaseTableImp::IsOpen() const {
    return GetDatabase() && GetDatabase()->IsOpen();
}

void XiDbDBaseTableImp::CreateRange(XiHandle<XiDbRangeImp>& out,
                                    const XiHandle<XiDbRangeArgumentsImp>& arguments) {
    out = XiHandle<XiDbRangeImp>(new XiDbDBaseTableRangeImp(*this, arguments));
}

int32_t XiDbDBaseTableImp::GetRecordCount() {
    XiDbDBaseFile* file = CurrentFile();
    return file ? file->GetLiveRecordCount() : 0;
}

// The storage belongs to the database; the table only answers whether it is available.
bool XiDbDBaseTableImp::Open() {
    return CurrentFile() != nullptr;
}

bool XiDbDBaseTableImp::Close() {
    // The base clears the open flag before it closes the storage: the file
    // is what tells whether there is anything to close.
    XiDbDBaseDatabaseImp* database = GetDBaseDatabase();
    if (!database || !database->GetFile())
        return false;
    if (database->OpenState().GetCloseMode())
        NotifyClosed();
    return true;
}

bool XiDbDBaseTableImp::FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                                   const XiHandleBase&) {
    XiDbDBaseFile* file = index.IsSet() ? CurrentFile() : nullptr;
    if (!file)
        return false;
    XiDbDBaseKey values;
    for (int32_t i = 0; i < index->GetPartCount(); ++i) {
        // The key row is addressed by table field position, not by index part: an index over
        // fields 3 and 1 takes columns 3 and 1, in that order.
        const XiDbColumnImp* column = key.ColumnAtOrNull(index->PartAt(i)->GetFieldPosition());
        if (!column || column->GetValue()->IsNull())
            return false;
        values.push_back(column->GetValue());
    }
    const int32_t position = file->Search(index->GetName(), values, kDBaseExact, 0);
    if (position < 0)
        return false;
    // Read into a row of its own, so that out keeps its values when the record cannot be read.
    XiDbRowImp record(*this);
    if (file->ReadRecordAt(index->GetName(), position, record) < 0)
        return false;
    out.CopyValuesFrom(record);
    return true;
}

bool XiDbDBaseTableImp::InsertPhysical(XiDbRowImp& row, bool) {
    XiDbDBaseFile* file = CurrentFile();
    return file && file->InsertRecord(row);
}

// UpdateRecord looks up both rows' primary keys and fails unless they lead to the same record, so
// a row cannot move to another key this way.
bool XiDbDBaseTableImp::UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) {
    XiDbDBaseFile* file = CurrentFile();
    return file && file->UpdateRecord(oldRow, newRow);
}

bool XiDbDBaseTableImp::DeletePhysical(const XiDbRowImp& row) {
    // The engine deletes no records of its own accord: only the undo of an
    // aborted insert takes one away.
    XiDbDBaseFile* file = undoing_ ? CurrentFile() : nullptr;
    return file && file->RemoveRecord(row);
}

void XiDbDBaseTableImp::EndChange(const XiDbChangeEntry& entry) {
    // The flag spans just the base call, in which an aborted insert comes back through
    // DeletePhysical; outside it a deletion is refused.
    undoing_ = true;
    XiDbTableImp::EndChange(entry);
    undoing_ = false;
}
