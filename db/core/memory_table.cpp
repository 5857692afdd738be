#include "db/core/memory_table.h"

#include <cassert>
#include <cstring>
#include <new>
#include <utility>

#include "core/block_pool.h"
#include "core/message_text.h"
#include "db/core/client.h"
#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/db_messages.h"
#include "db/core/domain.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"

namespace {

// Compares an entry's value with another by the entry's case rule.
int32_t CompareValues(const XiValue& mine, const XiValue& other, bool caseSensitive) {
    const int32_t type = mine->GetTypeCode();
    if (!caseSensitive && (type == kXiTypeString || type == kXiTypeVarString) && !mine->IsNull() &&
        !other->IsNull()) {
        const int result = mine.AsString().CompareString(other.AsString(), true);
        return result < 0 ? -1 : (result > 0 ? 1 : 0);
    }
    return mine->Compare(other, 1);
}

int CompareEntries(const void* item, const void* key) {
    return static_cast<const XiDbMemoryIndexEntry*>(item)->CompareToEntry(
        *static_cast<const XiDbMemoryIndexEntry*>(key));
}

int CompareToKeyRow(const void* item, const void* key) {
    return static_cast<const XiDbMemoryIndexEntry*>(item)->CompareToKey(*static_cast<const XiDbRowImp*>(key));
}

XiDbMemoryIndexEntry* EntryAt(XiSkipList& list, const XiDbRowImp& key) {
    return static_cast<XiDbMemoryIndexEntry*>(list.Find(&key, CompareToKeyRow, XiSkipList::kEqual));
}

template <class... A> void Report(XiDbTableImp& table, int32_t code, int32_t messageId, const A&... args) {
    XiString text;
    LookupString(text, messageId, args...);
    table.ReportError(code, text);
}

// The scope in which record values of a definition are bound.
XiResScope ScopeOf(const XiHandle<XiExprContextImp>& context) {
    if (context.IsSet() && context->IsKindOf(XiResScopeImp::StaticTypeId()))
        return XiResScope(static_cast<XiResScopeImp*>(context.Get()));
    return XiResScope(XiMake<XiResVariableContextImp>());
}

// Exactly the same name: one text body, or equal bytes.
bool SameName(const XiString& own, const XiString& name) {
    return own.c_str() == name.c_str() || (own.GetLength() == name.GetLength() &&
                                           std::memcmp(own.c_str(), name.c_str(), name.GetLength()) == 0);
}

// Values whose copy and whose assignment into a fresh value of the type
// differ (objects are cloned by one, shared by the other).
bool CopiedByAssigning(int32_t code) {
    return code == kXiTypeObject || code == kXiTypeArray || code == kXiTypeBinary;
}

// A stored value of its own: what a row copy makes, a fresh value of the
// type assigned, or for plain data simply a copy.
XiValue StoredCopy(const XiValue& source) {
    if (CopiedByAssigning(source->GetTypeCode())) {
        XiValue fresh(XiMake<XiValueImp>(source->GetType()));
        fresh.AssignValue(source);
        return fresh;
    }
    return XiValue(XiMake<XiValueImp>(*source));
}

// A non-null text of a type whose values read the same whatever their type
// object: VarString without a format text or a validation definition (the
// two things that make a type's text form its own).
bool IsPlainText(const XiValueImp& value) {
    if (value.GetTypeCode() != kXiTypeVarString || value.IsNull())
        return false;
    const XiValueTypeImp& type = *value.GetType();
    if (type.ClassId() == XiValueTypeImp::StaticTypeId())
        return true;
    if (type.ClassId() != XiDbDomainImp::StaticTypeId())
        return false;
    const auto& domain = static_cast<const XiDbDomainImp&>(type);
    return domain.GetValidateDef().IsEmpty() && domain.GetFormatText().IsEmpty();
}

// The lent value may stand for a copy of the row's: both plain texts of the
// same bytes.
bool MayShare(const XiValue& lent, const XiValue& own) {
    if (lent.IsEmpty() || !IsPlainText(*lent) || !IsPlainText(*own) || lent->GetLength() != own->GetLength())
        return false;
    return std::memcmp(lent->GetText(), own->GetText(), static_cast<size_t>(own->GetLength())) == 0;
}

// The entry's stored values where they are what a copy of the record into
// the row would hold, so that a change entry may share them instead: a
// compact record of the row's width whose every value has the code and the
// type object of the row's column and is copied, not cloned, by a row copy.
// Null otherwise.
const XiValue* ValuesAsCopied(const XiDbMemoryIndexEntry& entry, const XiDbRowImp& row) {
    if (!entry.IsCompact() || entry.count != row.GetColumnCount())
        return nullptr;
    for (int32_t i = 0; i < entry.count; ++i) {
        const XiValueImp& stored = *entry.values[i];
        const XiValueImp& column = *row.ColumnAt(i)->GetValue();
        if (CopiedByAssigning(stored.GetTypeCode()) || stored.GetTypeCode() != column.GetTypeCode() ||
            stored.GetType().Get() != column.GetType().Get())
            return nullptr;
    }
    return entry.values;
}

// REQUIRES: the entry is about to be destroyed; nothing reads its values.
void LetGoOfValues(XiDbMemoryIndexEntry& entry) {
    for (int32_t i = 0; i < entry.count; ++i)
        entry.values[i].Reset();
}

void PrefetchValues(const XiDbMemoryIndexEntry& entry) {
    for (int32_t i = 0; i < entry.count; ++i)
        __builtin_prefetch(entry.values[i].Get());
}

// The row's column of the part's field: the column at the field's position
// when it bears exactly that name (the rows of the table itself), else the
// column found by name. Null when the row has none; the row owns it.
const XiDbColumnImp* ColumnOfPart(const XiDbRowImp& row, const XiDbIndexFieldImp& part) {
    const XiString& name = part.GetField()->GetName();
    if (XiDbColumnImp* at = row.ColumnAtOrNull(part.GetFieldPosition())) {
        if (SameName(at->GetName(), name))
            return at;
    }
    return row.FindColumn(name).Get();
}

} // namespace

// ---------------------------------------------------------------------------
// Entries.

namespace {

// Where the values stand behind an entry.
constexpr size_t kValuesOffset =
    (sizeof(XiDbMemoryIndexEntry) + alignof(XiValue) - 1) / alignof(XiValue) * alignof(XiValue);

// Entries come from pools of blocks by size, in steps of 32 bytes up to 512
// (records of up to 59 values), larger ones from the heap. A table's records
// mostly go together, when it is emptied or dropped: given back to the heap
// one by one, they would crowd its lists of small free blocks, which the
// next large allocation then merges one block at a time.
constexpr size_t kEntryStep = 32;
constexpr size_t kEntryClasses = 16;

size_t EntryBytes(int32_t count) {
    return kValuesOffset + sizeof(XiValue) * static_cast<size_t>(count);
}

bool IsPooledEntry(size_t bytes) {
    return bytes <= kEntryStep * kEntryClasses;
}

size_t EntryBlockSize(size_t bytes) {
    return (bytes + kEntryStep - 1) / kEntryStep * kEntryStep;
}

// REQUIRES: IsPooledEntry(bytes).
XiBlockPool*& EntryPool(size_t bytes) {
    static XiBlockPool* pools[kEntryClasses] = {};
    assert(bytes > 0 && IsPooledEntry(bytes));
    return pools[(bytes - 1) / kEntryStep];
}

void* TakeEntryBlock(size_t bytes) {
    if (!IsPooledEntry(bytes))
        return ::operator new(bytes);
    const size_t blockSize = EntryBlockSize(bytes);
    return XiPooledAlloc(EntryPool(bytes), blockSize, static_cast<int32_t>(32000 / blockSize), bytes);
}

void GiveEntryBlock(void* block, size_t bytes) noexcept {
    if (!IsPooledEntry(bytes)) {
        ::operator delete(block);
        return;
    }
    XiPooledFree(EntryPool(bytes), EntryBlockSize(bytes), block, bytes);
}

} // namespace

XiDbMemoryIndexEntry* XiDbMemoryIndexEntry::New(const XiDbIndex& ofIndex, uint8_t caseFlag, int32_t count) {
    assert(count >= 0);
    void* block = TakeEntryBlock(EntryBytes(count));
    auto* entry = ::new (block) XiDbMemoryIndexEntry(ofIndex, caseFlag);
    if (count == 0)
        return entry;
    auto* values = reinterpret_cast<XiValue*>(static_cast<char*>(block) + kValuesOffset);
    for (int32_t i = 0; i < count; ++i)
        ::new (values + i) XiValue();
    entry->values = values;
    entry->count = count;
    return entry;
}

XiDbMemoryIndexEntry::~XiDbMemoryIndexEntry() {
    for (int32_t i = count; i-- > 0;)
        values[i].~XiValue();
}

void XiDbMemoryIndexEntry::operator delete(XiDbMemoryIndexEntry* entry, std::destroying_delete_t) noexcept {
    const size_t bytes = EntryBytes(entry->count);
    entry->~XiDbMemoryIndexEntry();
    GiveEntryBlock(entry, bytes);
}

const XiValue* XiDbMemoryIndexEntry::ValueAt(int32_t position) const noexcept {
    if (!IsCompact()) {
        const XiDbColumnImp* column = row->ColumnAtOrNull(position);
        return column ? &column->GetValue() : nullptr;
    }
    return position >= 0 && position < count ? &values[position] : nullptr;
}

const XiValue* XiDbMemoryIndexEntry::ValueOfPart(const XiDbIndexFieldImp& part) const {
    if (IsCompact())
        return ValueAt(part.GetFieldPosition());
    const XiDbColumnImp* column = ColumnOfPart(*row, part);
    return column ? &column->GetValue() : nullptr;
}

void XiDbMemoryIndexEntry::CopyInto(XiDbRowImp& out) const {
    if (!IsCompact()) {
        out.CopyValuesFrom(*row);
        return;
    }
    for (int32_t i = 0; i < out.GetColumnCount(); ++i) {
        const XiValue& mine = out.ColumnAt(i)->GetValue();
        if (i < count)
            XiValue(mine).AssignValue(values[i]);
        else
            mine->SetNull(true);
    }
}

void XiDbMemoryIndexEntry::CopyFrom(const XiDbRowImp& source) {
    if (!IsCompact()) {
        row->CopyValuesFrom(source);
        return;
    }
    // Compact records may share value objects: each value is replaced by a
    // new one of its type, never changed in place.
    for (int32_t i = 0; i < count; ++i) {
        XiValue fresh = StoredCopy(values[i]);
        if (i < source.GetColumnCount())
            fresh.AssignValue(source.ColumnAt(i)->GetValue());
        else
            fresh->SetNull(true);
        values[i] = fresh;
    }
}

int32_t XiDbMemoryIndexEntry::CompareToEntry(const XiDbMemoryIndexEntry& other) const {
    for (int32_t i = 0; i < index->GetPartCount(); ++i) {
        const XiDbIndexFieldImp* part = index->PartAt(i);
        const XiValue* mine = ValueOfPart(*part);
        const XiValue* theirs = other.ValueOfPart(*part);
        if (!mine || !theirs)
            continue;
        int32_t result = CompareValues(*mine, *theirs, caseSensitive != 0);
        if (result != 0 && part->IsDescending() && result != 2)
            result = -result;
        if (result != 0)
            return result;
    }
    return 0;
}

int32_t XiDbMemoryIndexEntry::CompareToKey(const XiDbRowImp& key) const {
    for (int32_t i = 0; i < index->GetPartCount() && i < key.GetColumnCount(); ++i) {
        const XiDbIndexFieldImp* part = index->PartAt(i);
        const XiValue* mine = ValueOfPart(*part);
        if (!mine)
            continue;
        int32_t result = CompareValues(*mine, key.ColumnAt(i)->GetValue(), caseSensitive != 0);
        if (result != 0 && part->IsDescending() && result != 2)
            result = -result;
        if (result != 0)
            return result;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Construction.

XiDbMemoryTableImp::XiDbMemoryTableImp(const XiString& name, XiDbDatabaseImp* database, bool ignoreCase)
    : XiDbTableImp(name, database), caseSensitive_(ignoreCase ? 0 : 1) {}

XiDbMemoryTableImp::XiDbMemoryTableImp(XiResourceImp& reader, XiDbDatabaseImp* database,
                                       const XiHandle<XiExprContextImp>& context)
    : XiDbTableImp(database) {
    ReadEachProperty(reader, [&] { return ReadProperty(reader, database, context); });
}

XiDbMemoryTableImp::XiDbMemoryTableImp(const XiDbTableImp& source)
    : XiDbTableImp(source), caseSensitive_(source.IsCaseSensitive() ? 1 : 0) {
    for (int32_t i = 0; i < GetIndexCount(); ++i)
        AddList();
    Processing().SetIntegrityChecks(XiHandle<XiDbIntegrityCheckImp>());
    SetPostChangeProcessing(XiHandle<XiDbPostChangeProcessingImp>());
}

XiDbMemoryTableImp::~XiDbMemoryTableImp() {
    ClearIndexLists();
    for (int32_t i = 0; i < lists_.GetCount(); ++i)
        delete ListAt(i);
}

void XiDbMemoryTableImp::ClearIndexLists() {
    justStored_ = nullptr;
    EndLoan();
    for (int32_t i = 0; i < lists_.GetCount(); ++i) {
        XiSkipList* list = ListAt(i);
        // Every node goes, so none is unlinked on its own (no search per
        // entry); a node a range stands on is only marked removed and stays
        // until the range lets go of it.
        XiSkipListIterator walk(*list);
        while (walk.IsValid()) {
            auto* entry = static_cast<XiDbMemoryIndexEntry*>(walk.DetachCurrent());
            // The next record's value objects load while this one's go.
            if (walk.IsValid())
                PrefetchValues(*static_cast<const XiDbMemoryIndexEntry*>(walk.Current()));
            delete entry;
        }
        list->Reset();
    }
}

bool XiDbMemoryTableImp::AddIndex(const XiDbIndex& index) {
    if (!XiDbTableImp::AddIndex(index))
        return false;
    AddList();
    return true;
}

void XiDbMemoryTableImp::Register(int32_t typeCode) {
    RegisterTableType(typeCode, MakeMemoryTable);
}

void MakeMemoryTable(XiHandle<XiDbTableImp>& out, XiResourceImp& reader, const XiDbDatabase& database,
                     const XiHandle<XiDbContextImp>& context) {
    out =
        XiDbTable(new XiDbMemoryTableImp(reader, database.Get(), XiHandle<XiExprContextImp>(context.Get())));
}

// ---------------------------------------------------------------------------
// Definitions.

bool XiDbMemoryTableImp::ReadProperty(XiResourceImp& reader, XiDbDatabaseImp* database,
                                      const XiHandle<XiExprContextImp>& context) {
    switch (reader.GetKeywordId()) {
    case kXiKwMemoryRecordValue:
        ReadRecord(reader, context, false);
        return true;
    case kXiKwMemoryRecord:
        ReadRecord(reader, context, true);
        return true;
    case kXiKwMemoryIgnoreCase:
        caseSensitive_ = 0;
        return true;
    default:
        return ReadDefinition(reader, database, context);
    }
}

void XiDbMemoryTableImp::ReadRecord(XiResourceImp& reader, const XiHandle<XiExprContextImp>& context,
                                    bool several) {
    XiDbRow row(new XiDbRowImp(*this));
    const XiResScope scope = ScopeOf(context);
    auto readValue = [&](int32_t column) {
        ActionExpression value;
        value.Read(reader);
        if (value.Bind(scope, XiHandle<XiExprParserImp>())) {
            XiValue result;
            value.Evaluate(result, XiExprContext(scope.Get()), false);
            if (result.IsSet())
                row->ColumnAt(column)->GetValue()->Assign(result);
        }
    };
    if (!several) {
        if (row->GetColumnCount() > 0)
            readValue(0);
    } else if (reader.ExpectComposite()) {
        int32_t column = 0;
        while (reader.Next()) {
            if (reader.GetKeywordId() == kXiKwMemoryRecordValue && column < row->GetColumnCount())
                readValue(column++);
        }
    }
    if (GetKeyCount() == 0) {
        XiString text;
        LookupString(text, kXiMsgRecordWithoutKey);
        reader.ReportError(text);
        return;
    }
    if (!InsertLoadedRecord(*row, false))
        reader.Report(GetErrorReceiver()->GetCode(), GetErrorReceiver()->GetMessage());
}

bool XiDbMemoryTableImp::InsertLoadedRecord(XiDbRowImp& row, bool bulk) {
    // A table without database opens no level: there is nothing to open it on.
    XiDbDatabaseImp* database = GetDatabase();
    if (database)
        (void)database->BeginTransaction(bulk);
    const bool inserted = InsertRecord(row, false);
    if (database)
        (void)database->EndTransaction(true);
    return inserted;
}

// ---------------------------------------------------------------------------
// Records.

void XiDbMemoryTableImp::MakeKeyRow(XiDbRow& out, const XiDbRowImp& row, const XiDbIndexImp& index) const {
    out = XiDbRow(new XiDbRowImp());
    for (int32_t i = 0; i < index.GetPartCount(); ++i) {
        const XiDbFieldImp& field = *index.PartAt(i)->GetField();
        (void)out->AddFieldColumn(field, true, false);
        const XiDbColumn source = row.FindColumn(field.GetName());
        if (source.IsSet())
            out->ColumnAt(i)->GetValue()->Assign(source->GetValue());
    }
}

XiSkipList* XiDbMemoryTableImp::GetIndexList(const XiString& indexName) const {
    for (int32_t i = 0; i < GetIndexCount() && i < lists_.GetCount(); ++i) {
        XiDbIndex index;
        GetIndex(index, i);
        if (XiDbNamesEqual(index->GetName(), indexName))
            return ListAt(i);
    }
    return nullptr;
}

XiDbMemoryIndexEntry* XiDbMemoryTableImp::FindEntryOf(int32_t list, const XiDbRowImp& row) const {
    XiDbIndex index;
    GetIndex(index, list);
    XiDbRow key;
    MakeKeyRow(key, row, *index);
    return EntryAt(*ListAt(list), *key);
}

bool XiDbMemoryTableImp::HasKeyOf(int32_t list, const XiDbRowImp& row) const {
    return FindEntryOf(list, row) != nullptr;
}

bool XiDbMemoryTableImp::FieldNamesDistinct() const {
    for (; namesChecked_ < GetFieldCount(); ++namesChecked_)
        for (int32_t j = 0; j < namesChecked_ && namesDistinct_; ++j)
            if (XiDbNamesEqual(FieldAt(j)->GetName(), FieldAt(namesChecked_)->GetName()))
                namesDistinct_ = 0;
    return namesDistinct_ != 0;
}

bool XiDbMemoryTableImp::HasOwnShape(const XiDbRowImp& row) const {
    if (row.GetColumnCount() != GetFieldCount())
        return false;
    // A row over the table's own class declares the fields' names in order,
    // whatever its columns are called (access rows qualify them): with no
    // two names alike, a column found by a field's name is the one at the
    // field's position.
    if (row.GetRecordClass().Get() == PeekRowDescriptor() && FieldNamesDistinct())
        return true;
    for (int32_t i = 0; i < row.GetColumnCount(); ++i)
        if (!SameName(row.ColumnAt(i)->GetName(), FieldAt(i)->GetName()))
            return false;
    return true;
}

XiDbMemoryIndexEntry* XiDbMemoryTableImp::NewEntry(const XiDbRowImp& row, const XiDbIndex& index,
                                                   const XiDbMemoryIndexEntry* sharing) const {
    if (!HasOwnShape(row)) {
        XiDbMemoryIndexEntry* entry = XiDbMemoryIndexEntry::New(index, caseSensitive_, 0);
        entry->row = XiDbRow(new XiDbRowImp(row));
        entry->row->CopyValuesFrom(row);
        return entry;
    }
    XiDbMemoryIndexEntry* entry = XiDbMemoryIndexEntry::New(index, caseSensitive_, row.GetColumnCount());
    const XiValue* lent = lentTo_ == &row ? lent_ : nullptr;
    if (sharing && (!sharing->IsCompact() || sharing->count != entry->count))
        sharing = nullptr;
    for (int32_t i = 0; i < entry->count; ++i) {
        const XiValue& own = row.ColumnAt(i)->GetValue();
        // The other entry's value is a stored copy of this same column; an
        // object, array or binary keeps a value object of its own, as a
        // row copy would give it.
        if (sharing && !CopiedByAssigning(own->GetTypeCode()))
            entry->values[i] = sharing->values[i];
        else if (lent && MayShare(lent[i], own))
            entry->values[i] = lent[i];
        else
            entry->values[i] = StoredCopy(own);
    }
    return entry;
}

bool XiDbMemoryTableImp::InsertValues(XiValue* values) {
    assert(values);
    if (lists_.GetCount() != 1) {
        // Several lists check every key first: through a row.
        XiDbRowImp row(*this);
        for (int32_t i = 0; i < row.GetColumnCount(); ++i)
            XiValue(row.ColumnAt(i)->GetValue()).AssignValue(values[i]);
        delete[] values;
        return InsertPhysical(row, false);
    }
    XiDbIndex index;
    GetIndex(index, 0);
    XiDbMemoryIndexEntry* entry = XiDbMemoryIndexEntry::New(index, caseSensitive_, GetFieldCount());
    for (int32_t i = 0; i < entry->count; ++i)
        entry->values[i] = std::move(values[i]);
    delete[] values;
    if (ListAt(0)->Insert(entry, CompareEntries))
        return true;
    delete entry;
    Report(*this, kXiDbErrDuplicateRecord, kXiMsgDuplicateRecord);
    return false;
}

XiDbMemoryIndexEntry* XiDbMemoryTableImp::InsertCopy(XiSkipList& list, const XiDbRowImp& row,
                                                     const XiDbIndex& index,
                                                     const XiDbMemoryIndexEntry* sharing) const {
    XiDbMemoryIndexEntry* entry = NewEntry(row, index, sharing);
    if (list.Insert(entry, CompareEntries))
        return entry;
    delete entry;
    return nullptr;
}

void XiDbMemoryTableImp::KeepJustStored(const XiDbMemoryIndexEntry* entry, const XiDbRowImp& row) {
    if (!entry || !entry->IsCompact() || entry->count != row.GetColumnCount())
        return;
    for (int32_t i = 0; i < entry->count; ++i) {
        // Such values are not what a change entry's own copy would be.
        if (CopiedByAssigning(entry->values[i]->GetTypeCode()))
            return;
    }
    justStored_ = entry;
    justStoredFrom_ = &row;
}

const XiValue* XiDbMemoryTableImp::TakeStoredValues(const XiDbRowImp& row) {
    const XiDbMemoryIndexEntry* entry = justStoredFrom_ == &row ? justStored_ : nullptr;
    justStored_ = nullptr;
    justStoredFrom_ = nullptr;
    return entry ? entry->values : nullptr;
}

XiDbMemoryIndexEntry* XiDbMemoryTableImp::InsertEntryOf(int32_t list, const XiDbRowImp& row,
                                                        const XiDbMemoryIndexEntry* sharing) {
    XiDbIndex index;
    GetIndex(index, list);
    return InsertCopy(*ListAt(list), row, index, sharing);
}

void XiDbMemoryTableImp::RemoveEntryOf(int32_t list, const XiDbRowImp& row) {
    XiDbIndex index;
    GetIndex(index, list);
    XiDbRow key;
    MakeKeyRow(key, row, *index);
    delete static_cast<XiDbMemoryIndexEntry*>(ListAt(list)->Remove(key.Get(), CompareToKeyRow));
}

void XiDbMemoryTableImp::NumberKey(XiDbRowImp& row, bool keepGivenKey) {
    const XiDbKeyImp* primary = PrimaryKey();
    if (!Switches().NumbersAutomatically() || !primary ||
        !(primary->IsSequential() || primary->IsIdentity()) || primary->GetPartCount() == 0)
        return;
    const int32_t position = primary->PartAt(0)->GetFieldPosition();
    XiDbColumnImp* column = row.ColumnAtOrNull(position);
    if (!column || (keepGivenKey && !column->GetValue()->IsNull()))
        return;
    // The highest number so far as a plain LongInt: stored LongInt keys are
    // read in place, any other key through the value comparison.
    int32_t highest = 0;
    if (lists_.GetCount() > 0) {
        XiSkipListIterator walk(*ListAt(0));
        // The first list is ordered by the key, so its end holds the highest
        // number: an insert needs no walk over every record.
        const XiDbIndexFieldImp* first = FirstPartOfFirstList();
        const bool ordered = first && first->GetFieldPosition() == position;
        const bool fromEnd = ordered && !first->IsDescending();
        for (bool on = fromEnd ? walk.Last() : walk.First(); on; on = fromEnd ? walk.Prev() : walk.Next()) {
            const auto* entry = static_cast<const XiDbMemoryIndexEntry*>(walk.Current());
            const XiValue* stored = entry->ValueAt(position);
            if (!stored || (*stored)->IsNull())
                continue;
            int32_t number = 0;
            if ((*stored)->PeekLongInt(number)) {
                if (number > highest)
                    highest = number;
            } else if ((*stored)->Compare(XiValue(highest), 1) == 1) {
                highest = stored->AsLongInt();
            }
            if (ordered)
                break;
        }
    }
    if (!column->GetValue()->StoreLongInt(highest + 1))
        column->GetValue()->Assign(XiValue(highest + 1));
}

const XiDbIndexFieldImp* XiDbMemoryTableImp::FirstPartOfFirstList() const {
    XiDbIndex index;
    GetIndex(index, 0);
    return index.IsSet() && index->GetPartCount() > 0 ? index->PartAt(0) : nullptr;
}

bool XiDbMemoryTableImp::InsertPhysical(XiDbRowImp& row, bool keepGivenKey) {
    const bool inserted = InsertStoring(row, keepGivenKey);
    EndLoan();
    return inserted;
}

bool XiDbMemoryTableImp::InsertStoring(XiDbRowImp& row, bool keepGivenKey) {
    justStored_ = nullptr;
    NumberKey(row, keepGivenKey);
    // With one list its own insert finds a taken key: one search, not two.
    if (lists_.GetCount() == 1) {
        XiDbIndex index;
        GetIndex(index, 0);
        if (const XiDbMemoryIndexEntry* entry = InsertCopy(*ListAt(0), row, index)) {
            KeepJustStored(entry, row);
            return true;
        }
        Report(*this, kXiDbErrDuplicateRecord, kXiMsgDuplicateRecord);
        return false;
    }
    for (int32_t i = 0; i < lists_.GetCount(); ++i) {
        if (HasKeyOf(i, row)) {
            Report(*this, kXiDbErrDuplicateRecord, kXiMsgDuplicateRecord);
            return false;
        }
    }
    // Every list takes the record (no key is taken): the first list's
    // entry lends its values to the others.
    const XiDbMemoryIndexEntry* first = nullptr;
    for (int32_t i = 0; i < lists_.GetCount(); ++i) {
        const XiDbMemoryIndexEntry* entry = InsertEntryOf(i, row, first);
        if (i == 0) {
            KeepJustStored(entry, row);
            first = entry;
        }
    }
    return true;
}

bool XiDbMemoryTableImp::UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) {
    justStored_ = nullptr;
    EndLoan();
    const int32_t count = lists_.GetCount();
    std::vector<XiDbMemoryIndexEntry*> kept(static_cast<size_t>(count), nullptr);
    std::vector<uint8_t> moved(static_cast<size_t>(count), 0);
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) {
        XiDbIndex index;
        GetIndex(index, i);
        XiDbMemoryIndexEntry probeOld(index, caseSensitive_);
        XiDbMemoryIndexEntry probeNew(index, caseSensitive_);
        MakeKeyRow(probeOld.row, oldRow, *index);
        MakeKeyRow(probeNew.row, newRow, *index);
        const bool same = probeNew.CompareToEntry(probeOld) == 0;
        if (!same && HasKeyOf(i, newRow)) {
            Report(*this, kXiDbErrDuplicateRecord, kXiMsgDuplicateRecord);
            ok = false;
        }
        XiDbMemoryIndexEntry* stored = FindEntryOf(i, oldRow);
        if (!stored) {
            Report(*this, kXiDbErrNoRecord, kXiMsgRecordNotFound);
            ok = false;
        }
        if (same)
            kept[static_cast<size_t>(i)] = stored;
        else
            moved[static_cast<size_t>(i)] = 1;
    }
    if (!ok)
        return false;
    for (XiDbMemoryIndexEntry* entry : kept)
        if (entry)
            entry->CopyFrom(newRow);
    for (int32_t i = 0; i < count; ++i) {
        if (!moved[static_cast<size_t>(i)])
            continue;
        RemoveEntryOf(i, oldRow);
        InsertEntryOf(i, newRow);
    }
    return true;
}

bool XiDbMemoryTableImp::DeletePhysical(const XiDbRowImp& row) {
    justStored_ = nullptr;
    EndLoan();
    for (int32_t i = 0; i < lists_.GetCount(); ++i) {
        if (!HasKeyOf(i, row)) {
            Report(*this, kXiDbErrNoRecord, kXiMsgRecordNotFound);
            return false;
        }
    }
    for (int32_t i = 0; i < lists_.GetCount(); ++i)
        RemoveEntryOf(i, row);
    return true;
}

bool XiDbMemoryTableImp::FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                                    const XiHandleBase&) {
    XiSkipList* list = index.IsSet() ? GetIndexList(index->GetName()) : nullptr;
    if (!list)
        return false;
    XiDbRow keyRow;
    MakeKeyRow(keyRow, key, *index);
    const XiDbMemoryIndexEntry* entry = EntryAt(*list, *keyRow);
    if (!entry)
        return false;
    entry->CopyInto(out);
    return true;
}

int32_t XiDbMemoryTableImp::GetRecordCount() {
    return lists_.GetCount() > 0 ? ListAt(0)->GetCount() : 0;
}

bool XiDbMemoryTableImp::DeleteAll() {
    // Inside a transaction level every record goes into the log as a delete
    // of its own, so that an abort gives them back as it gives back single
    // deletes.
    if (GetDatabase() && GetDatabase()->ChangeLog().KeepsChanges() && lists_.GetCount() > 0) {
        XiDbRowImp row(*this);
        XiSkipListIterator walk(*ListAt(0));
        // Two records on, the value objects load while the records between
        // are logged: the test of what a record's values are reads every one.
        XiSkipListIterator ahead(walk);
        (void)ahead.Next();
        for (bool on = walk.First(); on; on = walk.Next()) {
            auto& entry = *static_cast<XiDbMemoryIndexEntry*>(walk.Current());
            if (ahead.Next())
                PrefetchValues(*static_cast<const XiDbMemoryIndexEntry*>(ahead.Current()));
            // Where the entry shares the stored values, the row gives it only
            // its shape: a deleted record's values never change again.
            if (const XiValue* stored = ValuesAsCopied(entry, row)) {
                LogChangeOf(kXiDbChangeDelete, &row, nullptr, XiHandleBase(), stored);
            } else {
                entry.CopyInto(row);
                LogChangeOf(kXiDbChangeDelete, &row, nullptr, XiHandleBase());
            }
            // The record lets go of its values while they are at hand (the
            // log holds what it keeps): emptying the lists then finds
            // nothing of them to release, where each would be a load of its
            // own from memory.
            LetGoOfValues(entry);
        }
    }
    ClearIndexLists();
    XiDbChangeEntry entry(kXiDbChangeTable, XiDbTable(this), nullptr, nullptr, XiHandleBase());
    NotifyChange(entry);
    return true;
}

void XiDbMemoryTableImp::CreateRange(XiHandle<XiDbRangeImp>& out,
                                     const XiHandle<XiDbRangeArgumentsImp>& arguments) {
    out = XiDbRange(new XiDbMemoryTableRangeImp(*this, arguments));
}
