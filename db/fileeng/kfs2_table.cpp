// The newer file database's table: its record type, storage and records.

#include "db/fileeng/kfs2_table.h"

#include <cstring>

#include "core/message_text.h"
#include "db/core/client.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/fileeng/kfs2_files.h"
#include "db/fileeng/kfs2_messages.h"
#include "db/fileeng/kfs2_range.h"
#include "db/storage/kfs_bytes.h"

namespace {

// Stores a table's rows as records of one engine type, with one compound key per index. An
// operation first has EnsureStorage look up, or define, the type number and make one byte array
// per field, then selects the database's file set for the engine. Rows and search keys are encoded
// into those shared arrays, the engine works on them, and a record that is read comes back through
// them, so each step overwrites what the one before left there. The cached record count and the
// last key number given save index scans, and are dropped once they may no longer hold.
constexpr int32_t kMaxKeyBytes = 250;

// An address list for the engine's scans, freed with the scope.
class AddressList {
public:
    // Each element is a four-byte record address. Allocation may fail, so users test Get() before
    // they scan; GetCount() then answers 0.
    AddressList() : list_(kfs_array_new(4, 16)) {}
    ~AddressList() { kfs_array_free(list_); }
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;
    KfsArray* Get() const noexcept { return list_; }
    int32_t GetCount() const noexcept { return list_ ? list_->count : 0; }
    uint32_t At(int32_t i) const {
        uint32_t address;
        // Copied byte by byte because the array's storage is plain bytes, with no promise of
        // alignment for a 32-bit number. The index must be below GetCount().
        std::memcpy(&address, kfs_array_at(list_, i), 4);
        return address;
    }

private:
    KfsArray* list_;
};

} // namespace

// The size is non-zero only for values of one fixed width. DefinedPartBytes relies on that: it
// takes such a size as it is and works out the rest from the value type.
KfsFieldDesc XiDbKFS2DescriptorOf(const XiValueTypeImp& type) {
    XiString format;
    switch (type.GetTypeCode()) {
    case kXiTypeShortInt:
        return {kKfsTypeI16, 2};
    case kXiTypeLongInt:
        // A format turns the number into text of varying size, so the same type code leads to two
        // different stored forms.
        return XiDbKFS2FormatOf(type, format) ? KfsFieldDesc{kKfsTypeString, 0}
                                              : KfsFieldDesc{kKfsTypeI32, 4};
    case kXiTypeFloat:
        return {kKfsTypeBytes, 4};
    case kXiTypeDouble:
    case kXiTypeNumeric:
        return {kKfsTypeDouble, 8};
    case kXiTypeBoolean:
        return {kKfsTypeString, 2};
    case kXiTypeBinary:
        return {kKfsTypeBytes, 0};
    case kXiTypeString:
    case kXiTypeVarString:
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime:
        return {kKfsTypeString, 0};
    default:
        return {kKfsTypeBytes, 0}; // Array, Object, Unknown: stored as nothing
    }
}

namespace {

// What a part adds to a compound key when the record type is defined.
int32_t DefinedPartBytes(const XiValueTypeImp& type) {
    // Fixed sizes count as they are, with no length byte: a Double part adds 8, a ShortInt 2. The
    // cases further down are reached only by types whose descriptor has size 0, and by a plain
    // LongInt never, as its descriptor already says 4.
    const KfsFieldDesc descriptor = XiDbKFS2DescriptorOf(type);
    if ((descriptor.flags & kKfsSizeMask) != 0)
        return descriptor.flags & kKfsSizeMask;
    XiString format;
    switch (type.GetTypeCode()) {
    case kXiTypeString:
        // One byte more than the declared length: a String of 30 adds 31, so eight such parts make
        // 248 and still fit the limit of 250, while nine make 279 and do not.
        return 1 + type.GetLength();
    case kXiTypeLongInt:
        return XiDbKFS2FormatOf(type, format) ? 1 + format.GetLength() : 4;
    case kXiTypeDateTime:
        return 18;
    case kXiTypeDate:
        return 9;
    case kXiTypeTime:
        return 10;
    // A VarString or Binary part has no declared width to count, so it enters with 2 here. For
    // VarString the real text is measured by CheckKeyLengths for each row written.
    default:
        return 2;
    }
}

} // namespace

// --- construction --------------------------------------------------------------

XiDbKFS2TableImp::XiDbKFS2TableImp(const XiString& name, XiDbDatabaseImp* database)
    : XiDbTableImp(name, database) {}

XiDbKFS2TableImp::XiDbKFS2TableImp(XiResourceImp& reader, XiDbDatabaseImp* database,
                                   const XiHandle<XiExprContextImp>& context)
    : XiDbTableImp(database) {
    ReadDefinitionNode(reader, database, context);
    // The field count is known only once the definition node has been read. Too many fields do not
    // stop construction; without a database there is nobody to tell and the check is skipped.
    if (GetFieldCount() > kKfsMaxFields && database) {
        XiString text;
        LookupString(text, kXiMsgTooManyFields, GetName(), static_cast<int32_t>(kKfsMaxFields));
        database->ReportError(kKfs2ErrFields, text);
    }
}

XiDbKFS2TableImp::XiDbKFS2TableImp(const XiDbKFS2TableImp& source) : XiDbTableImp(source) {}

XiDbKFS2TableImp::~XiDbKFS2TableImp() {
    // No notices from a table being destroyed: nobody may hold it any more.
    FreeBuffers();
}

bool XiDbKFS2TableImp::IsOpen() const {
    return GetDatabase() && GetDatabase()->IsOpen();
}

void XiDbKFS2TableImp::CreateRange(XiHandle<XiDbRangeImp>& out,
                                   const XiHandle<XiDbRangeArgumentsImp>& arguments) {
    // A registered maker takes precedence over the walking range and is then solely responsible
    // for setting out.
    if (XiDbKFS2RangeMaker maker = XiDbGetKFS2RangeMaker()) {
        maker(out, *this, arguments);
        return;
    }
    out = XiHandle<XiDbRangeImp>(new XiDbKFS2WalkRangeImp(*this, arguments));
}

// --- storage --------------------------------------------------------------------

bool XiDbKFS2TableImp::MakeBuffers() {
    // Starts from nothing, so a repeated call neither leaks the old arrays nor keeps a count that
    // no longer matches the fields.
    FreeBuffers();
    // The extra array for the link field comes last, so the arrays before it keep the numbers of
    // the fields.
    fieldBufferCount_ = GetFieldCount() + (GetSetIterator().IsValid() ? 1 : 0);
    // At least one slot is allocated even for a table without fields, because a null fieldBuffers_
    // means that the storage is closed.
    fieldBuffers_ = new KfsArray*[fieldBufferCount_ > 0 ? fieldBufferCount_ : 1];
    bool ok = true;
    // The loop goes on after a failed allocation, so that every slot has been set before
    // FreeBuffers walks over them.
    for (int32_t i = 0; i < fieldBufferCount_; ++i) {
        fieldBuffers_[i] = kfs_array_new(1, 16);
        ok = ok && fieldBuffers_[i];
    }
    if (!ok)
        FreeBuffers();
    else
        PlanDecoding();
    return ok;
}

void XiDbKFS2TableImp::FreeBuffers() {
    if (!fieldBuffers_)
        return;
    for (int32_t i = 0; i < fieldBufferCount_; ++i)
        kfs_array_free(fieldBuffers_[i]);
    delete[] fieldBuffers_;
    // Pointer and count are reset together. This makes a second call do nothing, which
    // MakeBuffers, Close and the destructor rely on.
    fieldBuffers_ = nullptr;
    fieldBufferCount_ = 0;
}

// Builds the engine's description of the type from the fields and indexes, defines it, then enters
// it in the catalogue. Every failure after the buffers exist frees them and leaves the type number
// 0, so the table stays closed and not half open.
bool XiDbKFS2TableImp::CreateStorage() {
    const int32_t fields = GetFieldCount();
    // Storage numbers follow the field order, the same order in which the descriptors and buffers
    // are laid out.
    for (int32_t i = 0; i < fields; ++i)
        FieldAt(i)->SetStorageNumber(i);
    if (!MakeBuffers())
        return false;
    std::vector<KfsFieldDesc> descriptors;
    for (int32_t i = 0; i < fields; ++i)
        descriptors.push_back(XiDbKFS2DescriptorOf(*FieldAt(i)->ValueType()));
    // One buffer more than there are fields means the table has sets. The link descriptor must
    // come last, to match the place of its buffer.
    if (fieldBufferCount_ > fields)
        descriptors.push_back({kKfsTypeLinks, 0});
    std::vector<uint8_t> partCounts;
    std::vector<uint16_t> parts;
    for (int32_t k = 0; k < GetIndexCount(); ++k) {
        XiDbIndex index;
        GetIndex(index, k);
        // The low seven bits hold the number of parts and the top bit marks a unique index: three
        // parts of a unique index give 0x83.
        partCounts.push_back(
            static_cast<uint8_t>((index->GetPartCount() & 0x7F) | (index->IsUnique() ? 0x80 : 0)));
        int32_t bytes = 0;
        for (int32_t p = 0; p < index->GetPartCount(); ++p) {
            const XiDbIndexFieldImp* part = index->PartAt(p);
            // The low fifteen bits hold the field position and the top bit marks descending order:
            // field 2 descending gives 0x8002. The parts of all indexes lie in one list, and the
            // engine tells them apart by the part counts.
            parts.push_back(static_cast<uint16_t>((part->GetFieldPosition() & 0x7FFF) |
                                                  (part->IsDescending() ? 0x8000 : 0)));
            bytes += DefinedPartBytes(*part->GetField()->ValueType());
        }
        // Checked before anything is defined, so an index that is too long leaves no type behind
        // in the file set.
        if (bytes > kMaxKeyBytes) {
            FreeBuffers();
            return Fail(kKfs2ErrKeyLength, kKfs2MsgIndexTooLong, GetName(), index->GetName());
        }
    }
    const KfsTypeHeader header{static_cast<uint16_t>(descriptors.size()), 0,
                               static_cast<uint8_t>(partCounts.size())};
    MakeDatabaseCurrent();
    typeNumber_ = kfs_define_type(&header, descriptors.data(), partCounts.data(), parts.data());
    if (typeNumber_ == 0) {
        FreeBuffers();
        return false;
    }
    if (!AddCatalogueEntry(GetName().c_str(), typeNumber_)) {
        // Without its catalogue entry the type would hold rows that no later
        // open finds: the table stays unusable instead.
        FreeBuffers();
        typeNumber_ = 0;
        return false;
    }
    // A type just defined holds no records: the count is known from here on
    // and follows every insert and delete, with no scan of the index.
    cachedRecordCount_ = 0;
    MarkChanged();
    return true;
}

// Tries the type number noted when the database was opened, then the catalogue, and defines a new
// type only when both have nothing and the set is sound. A table that is already open is answered
// at once.
bool XiDbKFS2TableImp::OpenStorage() {
    if (!IsOpen())
        return false;
    MakeDatabaseCurrent();
    if (typeNumber_ != 0)
        return true;
    typeNumber_ = TakeTypeFoundAtOpen();
    if (typeNumber_ == 0)
        typeNumber_ = LookupTypeNumber(GetName().c_str(), nullptr);
    // A catalogue that cannot be read is not a missing entry: the type is
    // never made again beside the one the damage hides.
    if (typeNumber_ == 0 && kfs_is_damaged() == 1)
        return false;
    // A name the catalogue lacks is a table never stored only while the
    // catalogue is sound and names every type that holds records; else the
    // new type would hide the table's rows, and its catalogue entry would
    // make the set unreadable.
    if (typeNumber_ == 0 && !CatalogueCoversStoredTypes()) {
        // Damage was ruled out just above, so a mark found now was set during the coverage check
        // and needs no second note.
        if (kfs_is_damaged() == 1)
            return false;
        if (BookkeepingTypesAreSound(0))
            kfs_note_damage(); // the catalogue's records
        else
            kfs_note_definition_damage();
        return false;
    }
    if (typeNumber_ == 0)
        return CreateStorage();
    if (MakeBuffers())
        return true;
    // Cleared because a type number without buffers would make the next OpenStorage answer true at
    // once.
    typeNumber_ = 0;
    return false;
}

void XiDbKFS2TableImp::NoteTypeFoundAtOpen(int16_t typeNumber, uint64_t recordStamp) {
    typeFoundAtOpen_ = typeNumber;
    foundAtOpenStamp_ = recordStamp;
    foundAtOpenName_ = GetName();
}

int16_t XiDbKFS2TableImp::TakeTypeFoundAtOpen() {
    const int16_t found = typeFoundAtOpen_;
    // Cleared before the tests, so the note serves one attempt at most, whether it is accepted or
    // not. A result of 0 sends OpenStorage to the catalogue.
    typeFoundAtOpen_ = 0;
    // While the stamp holds, every record reads as it read at the open, so
    // a lookup of the same name would find the same entry. A damaged set
    // is looked up again, as before, whatever the note says.
    if (found == 0 || foundAtOpenStamp_ != kfs_record_stamp() || kfs_is_damaged() == 1 ||
        foundAtOpenName_.NotEquals(GetName()))
        return 0;
    return found;
}

bool XiDbKFS2TableImp::EnsureStorage() {
    // Both are tested because the engine calls that follow pass the type number and the buffers
    // together.
    if (typeNumber_ != 0 && fieldBuffers_)
        return true;
    if (OpenStorage() && fieldBuffers_)
        return true;
    // CheckSound has already reported a damaged set, so the message about a closed database is not
    // added to it.
    if (!CheckSound())
        return false;
    Fail(kKfs2ErrAccess, kXiMsgDatabaseClosed);
    if (GetDatabase()) {
        XiString text;
        LookupString(text, kXiMsgDatabaseClosed);
        GetDatabase()->ReportError(kKfs2ErrAccess, text);
    }
    return false;
}

bool XiDbKFS2TableImp::Close() {
    cachedRecordCount_ = -1;
    typeFoundAtOpen_ = 0;
    // Listeners are told while the type number and the buffers are still in place; they are
    // released only afterwards.
    if (GetDatabase() && GetDatabase()->OpenState().GetCloseMode())
        NotifyClosed();
    if (fieldBuffers_ || typeNumber_ != 0) {
        MakeDatabaseCurrent();
        FreeBuffers();
        typeNumber_ = 0;
    }
    return true;
}

bool XiDbKFS2TableImp::ReadRecordAt(uint32_t address) {
    return ReadFieldsAt(address, INT32_MAX);
}

bool XiDbKFS2TableImp::ReadFieldsAt(uint32_t address, int32_t fieldLimit) {
    if (kfs_read_fields(typeNumber_, address, fieldBuffers_, fieldLimit) == 1)
        return true;
    // All buffers are emptied, not just those below the limit, since a failed read may have filled
    // some of them. The null test covers a call made while the storage is closed.
    for (int32_t i = 0; fieldBuffers_ && i < fieldBufferCount_; ++i)
        fieldBuffers_[i]->count = 0;
    return false;
}

bool XiDbKFS2TableImp::CheckSound() {
    MakeDatabaseCurrent();
    if (kfs_is_damaged() != 1)
        return true;
    return Fail(kKfs2ErrAccess, kXiMsgFileNotOpened, XiString(kfs_damaged_path()));
}

bool XiDbKFS2TableImp::IsListedRecordLost(uint64_t scanStamp) {
    MakeDatabaseCurrent();
    // A changed stamp means that records were written or removed since the scan, so a missing
    // record has an ordinary explanation. With the same stamp the index and the records contradict
    // each other.
    if (kfs_is_damaged() != 1 && kfs_record_stamp() != scanStamp)
        return false;
    // The mark has to be set before CheckSound, which reports only a set already marked. Its
    // answer is dropped because the record counts as lost either way.
    kfs_note_damage();
    (void)CheckSound();
    return true;
}

bool XiDbKFS2TableImp::CheckScan(int result) {
    // A result other than 1 is not a failure by itself: with no error in the engine it just means
    // that nothing matched.
    if (result == 1 || kfs_last_error() == 0)
        return true;
    if (!CheckSound())
        return false;
    return Fail(kKfs2ErrAccess, kXiMsgFileNotOpened,
                GetDatabase() ? GetDatabase()->GetFileName() : GetName());
}

// Empties the buffers of the index's parts starting at part number from; the parts before it keep
// their encoded values. Without this, bytes of an earlier record would take part in the next
// search.
void XiDbKFS2TableImp::ClearBuffers(const XiDbIndexImp& index, int32_t from) {
    for (int32_t p = from; p < index.GetPartCount(); ++p) {
        const int32_t position = index.PartAt(p)->GetFieldPosition();
        if (position >= 0 && position < fieldBufferCount_)
            fieldBuffers_[position]->count = 0;
    }
}

// Writes each value to the buffer of the part's field, not to the buffer with the part's number,
// as the engine's key picks its fields by position. A partCount beyond the index's own is cut to
// it. On false, the parts before the failing one have already been overwritten.
bool XiDbKFS2TableImp::EncodeParts(const XiDbIndexImp& index, const XiDbRowImp& key, int32_t partCount) {
    for (int32_t p = 0; p < partCount && p < index.GetPartCount(); ++p) {
        const XiDbIndexFieldImp* part = index.PartAt(p);
        const XiDbColumnImp* column = key.ColumnAtOrNull(part->GetFieldPosition());
        if (!column || !EncodeValue(*column->GetValue(), *part->GetField()->ValueType(),
                                    fieldBuffers_[part->GetFieldPosition()]))
            return false;
    }
    return true;
}

int32_t XiDbKFS2TableImp::IndexPosition(const XiDbIndexImp& index) const {
    for (int32_t k = 0; k < GetIndexCount(); ++k) {
        XiDbIndex candidate;
        GetIndex(candidate, k);
        // The index itself needs no comparison of names; one before it of
        // the same name is still found first.
        if (candidate.Get() == &index || XiDbNamesEqual(candidate->GetName(), index.GetName()))
            return k;
    }
    return -1;
}

// Searches with the key parts now in the field buffers, so the caller must have encoded or cleared
// every part of the index first. The address is set only when the result is true.
bool XiDbKFS2TableImp::FirstAddress(int mode, uint8_t code, uint32_t& address) {
    if (mode == kKfsScanEqual) // the first equal entry ends the search: no list, no step past it
        return kfs_find_key(typeNumber_, code, fieldBuffers_, &address) == 1;
    AddressList found;
    if (!found.Get() || kfs_scan_key(typeNumber_, mode, code, fieldBuffers_, found.Get(), 0) != 1 ||
        found.GetCount() == 0)
        return false;
    address = found.At(0);
    return true;
}

int32_t XiDbKFS2TableImp::GetRecordCount() {
    if (!EnsureStorage())
        return -1;
    // A known count is answered without touching the buffers. The scan further down overwrites
    // them, so nothing should be kept in them across this call.
    if (cachedRecordCount_ != -1)
        return cachedRecordCount_;
    MakeDatabaseCurrent();
    if (GetIndexCount() == 0)
        return 0;
    XiDbIndex primary;
    GetIndex(primary, 0);
    // With every part empty, a scan for greater or equal keys starts below all entries and lists
    // the whole primary index; its length is the count.
    ClearBuffers(*primary, 0);
    AddressList found;
    if (!found.Get())
        return -1;
    (void)kfs_scan_key(typeNumber_, kKfsScanGreaterEqual, kKfsCompoundBase, fieldBuffers_, found.Get(), 0);
    // An empty list is not kept as the count, so the next call scans again.
    if (found.GetCount() > 0)
        cachedRecordCount_ = found.GetCount();
    return found.GetCount();
}

bool XiDbKFS2TableImp::DeleteAll() {
    // Forgotten first, so that a deletion that stops halfway leaves the count unknown and not
    // wrong.
    cachedRecordCount_ = -1;
    if (!EnsureStorage())
        return false;
    MakeDatabaseCurrent();
    // Each pass removes the record of the first index entry, so the next pass finds a new first
    // entry until none is left. On a failure the records deleted so far stay deleted, and no
    // change is announced.
    while (kfs_index_first(typeNumber_, kKfsCompoundBase, nullptr, nullptr) == 1) {
        int16_t type;
        uint8_t code;
        uint32_t address;
        if (kfs_cursor_current(&type, &code, nullptr, nullptr, &address) != 1 ||
            kfs_delete(typeNumber_, address, nullptr) != 1)
            return false;
    }
    XiDbChangeEntry entry(kXiDbChangeTable, XiDbTable(this), nullptr, nullptr, XiHandleBase());
    NotifyChange(entry);
    MarkChanged();
    return true;
}

bool XiDbKFS2TableImp::FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                                  const XiHandleBase&) {
    if (index.IsEmpty() || !EnsureStorage())
        return false;
    MakeDatabaseCurrent();
    const int32_t position = IndexPosition(*index);
    uint32_t address;
    // The order matters: the key must be in the buffers before the search, and reading the record
    // then replaces it. The row out is filled only after all steps succeed, so a failed search
    // leaves it as it was.
    if (position < 0 || !EncodeParts(*index, key, index->GetPartCount()) ||
        !FirstAddress(kKfsScanEqual, static_cast<uint8_t>(kKfsCompoundBase + position), address) ||
        !ReadRecordAt(address))
        return false;
    BuffersToRow(fieldBuffers_, out);
    return true;
}

bool XiDbKFS2TableImp::FindRecordByPrefix(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                                          int32_t partCount) {
    if (index.IsEmpty() || !EnsureStorage())
        return false;
    MakeDatabaseCurrent();
    const int32_t position = IndexPosition(*index);
    uint32_t address;
    if (position < 0 || !EncodeParts(*index, key, partCount))
        return false;
    // The parts not given must count as empty, or leftovers in their buffers would move the
    // starting point of the search.
    ClearBuffers(*index, partCount);
    // The search accepts greater keys too, so the record found need not begin with the given
    // parts; a caller that needs an exact prefix compares them itself.
    if (!FirstAddress(kKfsScanGreaterEqual, static_cast<uint8_t>(kKfsCompoundBase + position), address) ||
        !ReadRecordAt(address))
        return false;
    BuffersToRow(fieldBuffers_, out);
    return true;
}

// Finds the address through the primary key alone; the row's other columns are not looked at. It
// leaves the key in the field buffers, so values to be stored must be encoded after this call. It
// does not select the database when the storage is already open, which the callers here do
// beforehand.
bool XiDbKFS2TableImp::LocateRecord(const XiDbRowImp& row, uint32_t& address) {
    if (!EnsureStorage() || GetIndexCount() == 0)
        return false;
    XiDbIndex primary;
    GetIndex(primary, 0);
    return EncodeParts(*primary, row, primary->GetPartCount()) &&
           FirstAddress(kKfsScanEqual, kKfsCompoundBase, address);
}

// --- record changes ----------------------------------------------------------------

namespace {

// Replaces the bytes of a compound key's value by those of its first part;
// false (the bytes then unchanged) when the part does not fit them.
bool TakeFirstPart(KfsArray* key) {
    // The first byte is the length of the first part. An empty part, or one that claims more bytes
    // than follow it, is refused and the caller reads the record instead.
    if (key->count < 1 || key->data[0] == 0 || key->data[0] >= key->count)
        return false;
    const int32_t length = key->data[0];
    // Source and target overlap, which memmove allows. The bytes 04 2A 00 00 00 with count 5
    // become 2A 00 00 00 with count 4, the stored form of 42.
    std::memmove(key->data, key->data + 1, static_cast<size_t>(length));
    key->count = length;
    return true;
}

// Puts a key's number into its column. A LongInt column takes the number
// straight, as converting a LongInt value into it would, without making
// that value first (one per insert); other types are converted.
void SetKeyNumber(XiDbColumnImp& column, int32_t number) {
    // StoreLongInt refuses columns of other types, and only then is a temporary value made for the
    // conversion.
    if (!column.GetValue()->StoreLongInt(number))
        (void)column.GetValue()->AssignFrom(XiValue(number));
}

} // namespace

// Gives the row the number after the highest primary key. It answers true also when there is
// nothing to number, and false only when the row lacks the key column. It uses the field buffers
// as working space, so the row must be encoded afterwards.
bool XiDbKFS2TableImp::NumberSequentialKey(XiDbRowImp& row, bool keepGivenKey) {
    const XiDbKeyImp* key = PrimaryKey();
    if (!key || !key->IsSequential() || !Switches().NumbersAutomatically() || key->GetPartCount() == 0)
        return true;
    const int32_t position = key->PartAt(0)->GetFieldPosition();
    XiDbColumnImp* column = row.ColumnAtOrNull(position);
    if (!column)
        return false;
    if (keepGivenKey && !column->GetValue()->IsNull())
        return true;
    // Inserts in a row number from the last one, without a look at the
    // index's last entry.
    if (numberStamp_ != 0 && numberStamp_ == kfs_index_stamp()) {
        numberedPlain_ = true;
        // The sum cannot overflow, because InsertPhysical does not remember INT32_MAX as the last
        // number.
        plainNumber_ = lastNumber_ + 1;
        SetKeyNumber(*column, plainNumber_);
        return true;
    }
    // Stands when the index has no entry, so the first record gets 1.
    int32_t next = 1;
    int16_t type;
    uint8_t code;
    uint32_t address;
    // The last key's first part holds the key field's stored bytes, so the
    // number is read from the index entry; only an entry whose part does
    // not fit sends the read to the record.
    KfsArray* stored = fieldBuffers_[position];
    if (kfs_index_last(typeNumber_, kKfsCompoundBase, stored, nullptr) == 1 &&
        (TakeFirstPart(stored) ||
         (kfs_cursor_current(&type, &code, nullptr, nullptr, &address) == 1 && ReadRecordAt(address)))) {
        // A plain LongInt that is not null is its four bytes; anything else
        // is decoded as the field's value.
        const XiValueTypeImp& valueType = *FieldAt(position)->ValueType();
        XiString format;
        // INT32_MIN is the stored null of a LongInt, so it can also stand for having no plain
        // number; both cases go to the general decoding.
        int32_t number = INT32_MIN;
        if (valueType.GetTypeCode() == kXiTypeLongInt && stored->count == 4 &&
            !XiDbKFS2FormatOf(valueType, format))
            number = static_cast<int32_t>(KfsGet32(stored->data));
        if (number != INT32_MIN) {
            next = number + 1;
            numberedPlain_ = number != INT32_MAX;
            plainNumber_ = next;
        } else {
            XiValue last(FieldAt(position)->ValueType());
            DecodeValue(position, fieldBuffers_, *last);
            next = last.AsLongInt() + 1;
        }
    }
    SetKeyNumber(*column, next);
    return true;
}

bool XiDbKFS2TableImp::InsertPhysical(XiDbRowImp& row, bool keepGivenKey) {
    if (!EnsureStorage())
        return false;
    MakeDatabaseCurrent();
    // Reset for each insert, since NumberSequentialKey may return without giving a number, for
    // instance when the caller's own key is kept.
    numberedPlain_ = false;
    // The key is numbered first, so that the length check and the encoding see the row as it will
    // be stored.
    if (!NumberSequentialKey(row, keepGivenKey) || !CheckKeyLengths(&row))
        return false;
    if (!RowToBuffers(row, fieldBuffers_))
        return Fail(kKfs2ErrRecord, kKfs2MsgInsertFailed);
    uint32_t address;
    const int result = kfs_insert(typeNumber_, fieldBuffers_, &address);
    // Dropped after every attempt, so an insert with a given key or a failed one makes the next
    // numbering read the index again.
    numberStamp_ = 0;
    if (result == 1) {
        if (cachedRecordCount_ != -1)
            ++cachedRecordCount_;
        // The stamp is taken after the insert, which itself changes the index. If the last key was
        // 41, this insert stored 42, and with the stamp unchanged the next one gets 43 without a
        // search.
        if (numberedPlain_ && plainNumber_ != INT32_MAX) {
            lastNumber_ = plainNumber_;
            numberStamp_ = kfs_index_stamp();
        }
        return true;
    }
    if (result == 3)
        return Fail(kKfs2ErrRecord, kXiMsgDuplicateRecord);
    return Fail(kKfs2ErrRecord, kKfs2MsgInsertFailed);
}

bool XiDbKFS2TableImp::UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) {
    if (!EnsureStorage())
        return false;
    MakeDatabaseCurrent();
    if (!CheckKeyLengths(&newRow))
        return false;
    uint32_t address;
    // The old record is located first because that search puts its key into the same buffers;
    // encoding the new row before it would lose the new key values.
    if (!LocateRecord(oldRow, address) || !RowToBuffers(newRow, fieldBuffers_))
        return Fail(kKfs2ErrNoRecord, kXiMsgRecordNotFound);
    const int result = kfs_update(typeNumber_, address, fieldBuffers_);
    if (result == 1)
        return true;
    if (result == 3)
        return Fail(kKfs2ErrNoRecord, kXiMsgDuplicateRecord);
    return Fail(kKfs2ErrNoRecord, kXiMsgRecordNotFound);
}

bool XiDbKFS2TableImp::DeletePhysical(const XiDbRowImp& row) {
    if (!EnsureStorage())
        return false;
    MakeDatabaseCurrent();
    uint32_t address;
    if (!LocateRecord(row, address))
        return Fail(kKfs2ErrNoRecord, kKfs2MsgDeleteNotFound);
    if (kfs_delete(typeNumber_, address, nullptr) != 1)
        return Fail(kKfs2ErrNoRecord, kKfs2MsgDeleteFailed);
    // An unknown count stays unknown; taking one from -1 would turn it into a false number.
    if (cachedRecordCount_ != -1)
        --cachedRecordCount_;
    return true;
}

// Adds up the parts of each key much as DefinedPartBytes does, but can measure VarString parts
// from the row, whose length is not known when the type is defined. The row may be null.
bool XiDbKFS2TableImp::CheckKeyLengths(const XiDbRowImp* row) {
    for (auto it = GetKeyIterator(); it.IsValid(); it.Next()) {
        const XiDbKeyImp* key = it.CurrentAs<XiDbKeyImp>();
        int32_t bytes = 0;
        for (int32_t p = 0; p < key->GetPartCount(); ++p) {
            const XiDbIndexFieldImp* part = key->PartAt(p);
            const XiValueTypeImp& type = *part->GetField()->ValueType();
            XiString format;
            switch (type.GetTypeCode()) {
            case kXiTypeString:
                bytes += 1 + type.GetLength();
                break;
            case kXiTypeVarString: {
                const XiDbColumnImp* column = row ? row->ColumnAtOrNull(part->GetFieldPosition()) : nullptr;
                XiString text;
                if (column)
                    column->GetValue()->ToString(text);
                // With a row, the text's own length counts: Berlin adds 7. Without a row or its
                // column, the part counts 2, as at definition.
                bytes += column ? 1 + text.GetLength() : 2;
                break;
            }
            case kXiTypeLongInt:
                bytes += XiDbKFS2FormatOf(type, format) ? 1 + format.GetLength() : 4;
                break;
            case kXiTypeDateTime:
                bytes += 18;
                break;
            case kXiTypeDate:
                bytes += 9;
                break;
            case kXiTypeTime:
                bytes += 10;
                break;
            default:
                bytes += type.DataSize();
            }
        }
        // The limit applies to each key separately, and exactly 250 bytes still pass. The first
        // key that is too long ends the check, before anything is written.
        if (bytes > kMaxKeyBytes)
            return Fail(kKfs2ErrKeyLength, kKfs2MsgKeyTooLong, GetName());
    }
    return true;
}
