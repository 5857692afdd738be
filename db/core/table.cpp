/*
 * Keeps a table's schema lists consistent and supplies the default behaviour that engine tables
 * override. An add tests its part first and appends it to the table's own lists only once it is
 * accepted; a new key also passes through AddIndex, because it brings its own index. Foreign keys
 * link two tables, so adding, refusing, removing and destroying must keep both sides in step.
 * Rolled-back log entries arrive at EndChange, which reverses them through the physical
 * operations. The list of global names and the post-change creator are shared by the whole
 * process.
 */
#include "db/core/table.h"

#include "core/message_text.h"
#include "db/core/client_registration.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"

namespace {

// Built on the first call, so code that runs during static initialization can already use the
// list.
XiStringArray& GlobalTableNames() {
    static XiStringArray names(10);
    return names;
}

// Null until a creator is set, so whoever fetches it must be ready for null.
XiDbPostChangeProcessingCreator& PostChangeCreatorSlot() {
    static XiDbPostChangeProcessingCreator creator = nullptr;
    return creator;
}

} // namespace

XiDbTableImp::XiDbTableImp(XiDbDatabaseImp* database) : errors_(new XiErrorImp()), database_(database) {}

// Delegating first gives the table its error receiver and database; SetName then also fills the
// global name, which is still empty here.
XiDbTableImp::XiDbTableImp(const XiString& name, XiDbDatabaseImp* database) : XiDbTableImp(database) {
    SetName(name);
}

// The name is copied by initializer and not through SetName, which would fill the copy's empty
// global name as well. The copy gets an error receiver of its own, so its refusals do not reach
// the source's.
XiDbTableImp::XiDbTableImp(const XiDbTableImp& source)
    : XiImp(source), name_(source.name_), errors_(new XiErrorImp()), hidden_(source.hidden_),
      database_(source.database_) {
    processing_.integrity_ = source.processing_.integrity_;
    processing_.postChange_ = source.processing_.postChange_;
    // The extra count keeps a temporary handle to this table, taken and dropped while the parts
    // are copied, from bringing the count to zero midway.
    IncRef();
    for (int32_t i = 0; i < source.GetFieldCount(); ++i) {
        bool added = AddField(XiDbField(new XiDbFieldImp(*source.FieldAt(i))), true);
        assert(added);
        (void)added;
    }
    // Appended directly, because AddKey would make an index for each key and the next loop copies
    // the key indexes too. A source with one key and two indexes, one of them the key's, must give
    // two indexes here, not three.
    for (int32_t i = 0; i < source.GetKeyCount(); ++i)
        keys_.Append(XiDbKey(new XiDbKeyImp(*source.keys_.AtAs<XiDbKeyImp>(i), *this)));
    for (int32_t i = 0; i < source.GetIndexCount(); ++i)
        indexes_.Append(XiDbIndex(new XiDbIndexImp(*source.indexes_.AtAs<XiDbIndexImp>(i), *this)));
    for (int32_t i = 0; i < source.foreignKeys_.GetCount(); ++i)
        foreignKeys_.own_.Append(XiDbForeignKey(
            new XiDbForeignKeyImp(*source.foreignKeys_.own_.AtAs<XiDbForeignKeyImp>(i), *this)));
    for (int32_t i = 0; i < source.sets_.GetCount(); ++i)
        sets_.Append(source.sets_.At(i));
    DecRef();
}

XiDbTableImp::~XiDbTableImp() {
    // A NotifyChange under way still works with the registrations that are deleted below.
    assert(delivering_ == 0);
    // Own foreign keys leave their parents' lists, so that no referential
    // action of a parent ever reaches a key whose table is gone.
    for (int32_t i = 0; i < foreignKeys_.own_.GetCount(); ++i) {
        XiDbForeignKeyImp* key = foreignKeys_.own_.AtAs<XiDbForeignKeyImp>(i);
        // A key that refers to its own table is passed over: the referencing list it would leave
        // goes away with this table.
        if (key->ReferencedTable() && key->ReferencedTable() != this)
            key->SetReferencedTable(nullptr);
    }
    // Every key still pointing here, own or of another table, forgets it.
    for (int32_t i = 0; i < foreignKeys_.tied_.GetCount(); ++i)
        static_cast<XiDbForeignKeyImp*>(foreignKeys_.tied_.At(i))->ForgetTable(this);
    for (int32_t i = 0; i < registrations_.GetCount(); ++i)
        delete static_cast<XiDbClientRegistration*>(registrations_.At(i));
}

// The result is false in every case, so a caller can report and refuse in one return statement.
template <class... A> bool XiDbTableImp::Refuse(int32_t code, int32_t messageId, const A&... args) {
    XiString text;
    LookupString(text, messageId, args...);
    ReportError(code, text);
    return false;
}

void XiDbTableImp::FindField(XiDbField& out, const XiString& name) const {
    // An unknown name gives index -1, which FieldAt turns into null, and so the handle comes out
    // empty.
    out = XiDbField(FieldAt(FindFieldIndex(name)));
}

bool XiDbTableImp::IsCaseSensitive() const {
    return database_ && database_->IsCaseSensitive();
}

bool XiDbTableImp::GetEngineSwitch() const {
    return database_ && database_->GetEngineSwitch();
}

// The receiver must not be empty, since ReportError calls through it without a test.
void XiDbTableImp::SetErrorReceiver(const XiError& receiver) {
    errors_ = receiver;
    if (processing_.integrity_.IsSet())
        processing_.integrity_->SetErrorReceiver(receiver);
}

bool XiDbTableImp::AddField(const XiDbField& field, bool checkDuplicates) {
    // Position -1 marks a field that belongs to no table. The append below replaces it with the
    // index, so a third field gets position 2 and is refused if offered again.
    if (field->GetPosition() != -1)
        return Refuse(kXiDbErrSchema, kXiMsgFieldInOtherTable, field->GetName());
    if (checkDuplicates && FindFieldIndex(field->GetName()) >= 0)
        return Refuse(kXiDbErrDuplicate, kXiMsgDuplicateField, field->GetName());
    fields_.Append(field);
    field->SetPosition(fields_.GetCount() - 1);
    return true;
}

bool XiDbTableImp::AddIndex(const XiDbIndex& index) {
    if (XiDbFindByName<XiDbIndexImp>(indexes_, index->GetName()) >= 0)
        return Refuse(kXiDbErrSchema, kXiMsgDuplicateIndex, index->GetName());
    indexes_.Append(index);
    return true;
}

bool XiDbTableImp::AddKey(const XiDbKey& key) {
    // Refuses both wrong cases in one comparison: an alternate key on an empty list (true == true)
    // and a primary key on a list that already has one (false == false).
    if (key->IsAlternate() == (keys_.GetCount() == 0))
        return Refuse(kXiDbErrSchema, kXiMsgKeyNotPrimary);
    if (XiDbFindByName<XiDbKeyImp>(keys_, key->GetName()) >= 0)
        return Refuse(kXiDbErrSchema, kXiMsgDuplicateKey, key->GetName());
    // The index goes in before the key, so a refused index leaves the key list untouched. AddIndex
    // has then already reported the reason.
    if (!AddIndex(XiDbIndex(new XiDbIndexImp(*key))))
        return false;
    keys_.Append(key);
    return true;
}

bool XiDbTableImp::AddForeignKey(const XiDbForeignKey& foreignKey) {
    int32_t same = XiDbFindByName<XiDbForeignKeyImp>(foreignKeys_.own_, foreignKey->GetName());
    // A key made without its table becomes this table's: the checks of its
    // parts and the referenced table's referential actions need the owner.
    const bool adopted = !foreignKey->GetOwningTable();
    if (adopted)
        foreignKey->SetOwningTable(this);
    // A duplicate name skips Validate, so that only the duplicate is reported, further down.
    bool accepted = same < 0 && foreignKey->Validate(errors_);
    if (accepted) {
        foreignKeys_.own_.Append(foreignKey);
        return true;
    }
    // Only an ownership given above is taken back; a key that came with its table keeps it.
    if (adopted)
        foreignKey->SetOwningTable(nullptr);
    if (same >= 0)
        Refuse(kXiDbErrSchema, kXiMsgDuplicateForeignKey, foreignKey->GetName());
    // A refused key must not stay among its parent's referencing keys, where
    // the parent's referential actions would find it; one of this table's
    // own keys offered again keeps its place.
    if (same < 0 || foreignKeys_.own_.At(same).Get() != foreignKey.Get())
        foreignKey->SetReferencedTable(nullptr);
    return false;
}

bool XiDbTableImp::AddSet(const XiHandle<XiDbSetImp>& set) {
    if (XiDbFindByName<XiDbSetImp>(sets_, set->GetName()) >= 0)
        return false;
    sets_.Append(set);
    return true;
}

void XiDbTableImp::AddReferencingForeignKey(const XiDbForeignKey& foreignKey) {
    foreignKeys_.referencing_.Append(foreignKey);
}

// Compares objects, not names: foreign keys of different tables may bear the same name.
void XiDbTableForeignKeys::RemoveReferencing(const XiDbForeignKeyImp* foreignKey) {
    for (int32_t i = 0; i < referencing_.GetCount(); ++i)
        if (referencing_.At(i).Get() == foreignKey) {
            referencing_.RemoveAt(i);
            return;
        }
}

// The list holds plain pointers through which the table's destructor calls, so a key must be
// untied before it is destroyed.
void XiDbTableForeignKeys::Tie(XiDbForeignKeyImp* foreignKey) {
    for (int32_t i = 0; i < tied_.GetCount(); ++i)
        if (tied_.At(i) == foreignKey)
            return;
    tied_.Append(foreignKey);
}

// Removal moves later entries down, so a walk by index would skip one. The destructor walks this
// list and relies on ForgetTable not removing entries from it.
void XiDbTableForeignKeys::Untie(const XiDbForeignKeyImp* foreignKey) {
    for (int32_t i = 0; i < tied_.GetCount(); ++i)
        if (tied_.At(i) == foreignKey) {
            tied_.RemoveAt(i);
            return;
        }
}

void XiDbTableImp::RemoveForeignKey(const XiDbForeignKeyImp* foreignKey) {
    for (int32_t i = 0; i < foreignKeys_.own_.GetCount(); ++i) {
        if (foreignKeys_.own_.At(i).Get() != foreignKey)
            continue;
        // This handle keeps the key alive once the list has dropped its own; the calls below still
        // need it.
        XiDbForeignKey key(foreignKeys_.own_.AtAs<XiDbForeignKeyImp>(i));
        foreignKeys_.own_.RemoveAt(i);
        key->SetReferencedTable(nullptr);
        if (key->GetOwningTable() == this)
            key->SetOwningTable(nullptr);
        return;
    }
}

void XiDbTableImp::GetPrimaryKey(XiDbKey& out) const {
    out = XiDbKey(PrimaryKey());
}

void XiDbTableImp::GetIndex(XiDbIndex& out, int32_t position) const {
    assert(position >= 0 && position < indexes_.GetCount());
    out = XiDbIndex(indexes_.AtAs<XiDbIndexImp>(position));
}

int32_t XiDbTableImp::FindFieldIndex(const XiString& name) const {
    return XiDbFindByName<XiDbFieldImp>(fields_, name);
}

void XiDbTableImp::FindKey(XiDbKey& out, const XiString& name) const {
    const int32_t at = XiDbFindByName<XiDbKeyImp>(keys_, name);
    out = at >= 0 ? XiDbKey(keys_.AtAs<XiDbKeyImp>(at)) : XiDbKey();
}

void XiDbTableImp::FindIndex(XiDbIndex& out, const XiString& name) const {
    const int32_t at = XiDbFindByName<XiDbIndexImp>(indexes_, name);
    out = at >= 0 ? XiDbIndex(indexes_.AtAs<XiDbIndexImp>(at)) : XiDbIndex();
}

void XiDbTableImp::FindForeignKey(XiDbForeignKey& out, const XiString& name) const {
    const int32_t at = XiDbFindByName<XiDbForeignKeyImp>(foreignKeys_.own_, name);
    out = at >= 0 ? XiDbForeignKey(foreignKeys_.own_.AtAs<XiDbForeignKeyImp>(at)) : XiDbForeignKey();
}

void XiDbTableImp::FindSet(XiHandle<XiDbSetImp>& out, const XiString& name) const {
    const int32_t at = XiDbFindByName<XiDbSetImp>(sets_, name);
    out = at >= 0 ? XiHandle<XiDbSetImp>(sets_.AtAs<XiDbSetImp>(at)) : XiHandle<XiDbSetImp>();
}

void XiDbTableImp::FindFieldByAnyName(XiDbField& out, const XiString& name) const {
    // Plain names are tried on all fields before any global name: if field 0 has the global name X
    // and field 3 is named X, field 3 is found.
    FindField(out, name);
    for (int32_t i = 0; out.IsEmpty() && i < fields_.GetCount(); ++i)
        if (FieldAt(i)->GetGlobalName().Equals(name))
            out = XiDbField(FieldAt(i));
}

void XiDbTableImp::BindProcessing() {
    if (processing_.integrity_.IsSet())
        processing_.integrity_->Bind();
    if (processing_.postChange_.IsSet())
        processing_.postChange_->Bind();
}

bool XiDbTableImp::FindRecord(const XiDbIndex&, const XiDbRowImp&, XiDbRowImp&, const XiHandleBase&) {
    return false;
}

bool XiDbTableImp::FindRecordAlt(const XiDbIndex&, const XiDbRowImp&, XiDbRowImp&, const XiHandleBase&) {
    return false;
}

void XiDbTableImp::EndChange(const XiDbChangeEntry& entry) {
    // Handled before the UndoesFromLog test, so the flag is also cleared on tables whose engine
    // undoes its own changes.
    if (entry.kind == kXiDbChangeTable) {
        switches_.refreshPending_ = 0;
        return;
    }
    if (!UndoesFromLog())
        return;
    // The physical operations are used because InsertRecord, UpdateRecord and DeleteRecord would
    // run the checks and referential actions again and log new changes during the rollback.
    switch (entry.kind) {
    case kXiDbChangeInsert:
        if (entry.after.IsSet())
            (void)DeletePhysical(*entry.after);
        break;
    case kXiDbChangeUpdate:
        // The roles are swapped: the after row identifies what is stored now, the before row holds
        // the values to restore. If 5 was changed to 7, the record holding 7 is found and 5
        // written back.
        if (entry.after.IsSet() && entry.before.IsSet())
            (void)UpdatePhysical(*entry.after, *entry.before);
        break;
    case kXiDbChangeDelete:
        // The record comes back as it was: a numbered key keeps its number.
        if (entry.before.IsSet())
            (void)InsertPhysical(*entry.before, true);
        break;
    default:
        break;
    }
}

void XiDbTableImp::MarkChanged() {
    if (database_)
        database_->SetChanged(true);
}

// The base stores nothing and answers false; an engine that can change records overrides this and
// the two below.
bool XiDbTableImp::InsertPhysical(XiDbRowImp&, bool) {
    return false;
}

bool XiDbTableImp::UpdatePhysical(const XiDbRowImp&, XiDbRowImp&) {
    return false;
}

bool XiDbTableImp::DeletePhysical(const XiDbRowImp&) {
    return false;
}

bool XiDbTableImp::IsWriteProtected() const {
    return database_ && database_->IsWriteProtected();
}

// Only the first name reaches the global name: after SetName with A and then with B, the name is B
// and the global name still A. Nothing is registered in the process-wide list here.
void XiDbTableImp::SetName(const XiString& name) {
    name_ = name;
    if (globalName_.name_.IsEmpty())
        globalName_.name_ = name;
}

void XiDbTableImp::GetRowDescriptor(XiHandle<XiDbRecordClassImp>& out) {
    // Built once from the name and fields of that moment. Fields added or a name set afterwards do
    // not show in it, so the schema should be complete before the first call.
    if (rowDescriptor_.IsEmpty()) {
        rowDescriptor_ = XiMake<XiDbRecordClassImp>(name_);
        for (int32_t i = 0; i < fields_.GetCount(); ++i)
            rowDescriptor_->Declare(XiMake<XiVariableImp>(FieldAt(i)->GetName(), FieldAt(i)->ValueType()));
        rowDescriptor_->MarkAsRecordClass();
    }
    out = rowDescriptor_;
}

void XiDbTableImp::GetIntegrityCheck(XiHandleBase& out, const XiHandleBase& argument) const {
    // Cleared first, so that a table without checks does not leave the caller's earlier item in
    // place.
    out.Reset();
    if (processing_.integrity_.IsSet())
        processing_.integrity_->FindItem(out, argument);
}

void XiDbTableImp::EnableProcessing(bool flag) {
    if (processing_.integrity_.IsSet())
        processing_.integrity_->SetEnabled(flag);
    if (processing_.postChange_.IsSet())
        processing_.postChange_->SetEnabled(flag);
}

void XiDbTableImp::MakeDatabaseCurrent() {
    if (database_)
        database_->MakeCurrent();
}

// Changes only the shared list; a false answer means the name is already taken and the list stays
// as it was.
bool XiDbTableGlobalName::Register(const XiString& name) {
    XiStringArray& names = GlobalTableNames();
    if (names.Find(name) >= 0)
        return false;
    names.Append(name);
    return true;
}

void XiDbTableImp::ReleaseGlobalName() {
    if (globalName_.name_.IsEmpty())
        return;
    XiStringArray& names = GlobalTableNames();
    int32_t index = names.Find(globalName_.name_);
    // The name may be absent, since SetName fills it without registering it; then nothing happens.
    // The table keeps its global name in either case.
    if (index >= 0)
        names.RemoveAt(index);
}

// Empties the list for the whole process, while the tables keep their global names; a later
// ReleaseGlobalName then finds no entry and does nothing.
void XiDbTableGlobalName::ClearAll() {
    GlobalTableNames().RemoveAll();
}

// Replaces the creator for all tables at once; null takes it away again.
void XiDbTableProcessing::SetPostChangeProcessingCreator(XiDbPostChangeProcessingCreator creator) {
    PostChangeCreatorSlot() = creator;
}

XiDbPostChangeProcessingCreator XiDbTableProcessing::GetPostChangeProcessingCreator() {
    return PostChangeCreatorSlot();
}
