#pragma once

#include <cstdint>
#include <vector>

#include "core/error.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/table.h"
#include "db/storage/kfs.h"

class XiDbKFS2TableChangeImp;
class XiValueTypeImp;

// A table of the newer file database: one record type of the database's
// file set, with one compound key per index (index 0 the primary key's).
// The table keeps one field value list (one engine array per field, plus the
// link field of its sets) through which every record it reads or writes
// passes, and its own encoding of values into stored bytes:
//
//   value type            engine type, size   stored form
//   String, VarString     4 string            text and zero; null 7F 00
//   ShortInt              1 i16, 2            little-endian; null -32768
//   LongInt               2 i32, 4            little-endian; null -2^31
//   LongInt with format   4 string            the number right-aligned in the
//                                             format text; null 7F 00
//   Float                 5 bytes, 4          IEEE single; null -FLT_MAX
//   Double, Numeric       3 double, 8         IEEE double; null -DBL_MAX
//   Boolean               4 string, 2         value byte, 0; null 7F 00
//   DateTime/Date/Time    4 string            "YYYYMMDD" "HHmmssSSS"; null ""
//   Binary                5 bytes             the bytes; null 7F 00
//
// States: storage closed (typeNumber 0) -> open (type known, buffers made)
// by OpenStorage on demand -> closed by Close. Every operation opens the
// storage first and selects the database's file set before engine calls.
// Failures go to the table's error receiver (code, message id).
class XiDbKFS2TableImp : public XiDbTableImp {
    XI_TYPE_KIND(XiDbKFS2TableImp, XiDbTableImp)

public:
    XiDbKFS2TableImp(const XiString& name, XiDbDatabaseImp* database);
    // Reads the table-definition node; more than 256 fields are reported
    // (206/2155) to the database and the table is still built.
    XiDbKFS2TableImp(XiResourceImp& reader, XiDbDatabaseImp* database,
                     const XiHandle<XiExprContextImp>& context);
    // The schema of the source; no storage state.
    explicit XiDbKFS2TableImp(const XiDbKFS2TableImp& source);
    ~XiDbKFS2TableImp() override;

    // --- the table interface ---
    bool IsOpen() const override;
    bool IsExtendedKind() const override { return true; }
    bool SupportsSearch() const override { return true; }
    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>& arguments) override;
    // -1 on failure; kept until a change makes it unknown.
    int32_t GetRecordCount() override;
    // For writers that store records of the type past this table: the
    // count is worked out again at the next ask.
    void ForgetRecordCount() noexcept { cachedRecordCount_ = -1; }
    // Defines the record type and enters it in the catalogue.
    [[nodiscard]] bool CreateStorage() override;
    [[nodiscard]] bool Open() override { return OpenStorage(); }
    // Frees the storage state; true.
    [[nodiscard]] bool Close() override;
    [[nodiscard]] bool DeleteAll() override;
    // The first record whose key under the index equals the key row's
    // columns at the parts' field positions.
    bool FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                    const XiHandleBase& extra) override;
    // The engine keeps no undo log: a rollback undoes the logged changes.
    bool UndoesFromLog() const override { return true; }
    // keepGivenKey: a non-null Sequential key value is kept.
    [[nodiscard]] bool InsertPhysical(XiDbRowImp& row, bool keepGivenKey) override;
    [[nodiscard]] bool UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) override;
    [[nodiscard]] bool DeletePhysical(const XiDbRowImp& row) override;

    // --- storage ---
    // Finds the record type (creating it when the file set has none) and
    // makes the field value list; false while the database is closed.
    [[nodiscard]] bool OpenStorage();
    // The type number the database's open found for the table in the
    // catalogue, with the engine's record stamp then: the table's first
    // OpenStorage takes it instead of looking the name up again, as long as
    // the set's records (the catalogue's among them) stand as they stood
    // and the name is the one looked up. Close forgets it.
    void NoteTypeFoundAtOpen(int16_t typeNumber, uint64_t recordStamp);
    // The last record in the index's order whose first parts are not below
    // the key row's (the later parts count as empty).
    bool FindRecordByPrefix(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                            int32_t partCount);
    int16_t GetTypeNumber() const noexcept { return typeNumber_; }
    KfsArray** GetFieldBuffers() const noexcept { return fieldBuffers_; }
    int32_t GetFieldBufferCount() const noexcept { return fieldBufferCount_; }
    // kfs_read of the record into the field buffers; on failure the buffers
    // are emptied, so that nothing of another record is taken for it.
    bool ReadRecordAt(uint32_t address);
    // ReadRecordAt of the fields below fieldLimit; the buffers of the later
    // ones are left empty.
    bool ReadFieldsAt(uint32_t address, int32_t fieldLimit);
    // False, with the damaged file reported (210, the file's path), once the
    // engine has found this table's file set damaged; true otherwise.
    bool CheckSound();
    // After ReadRecordAt failed for an address that an index scan listed
    // when the engine's record stamp was scanStamp: false when the record
    // was deleted since (a walk passes over it); true, with the damage
    // reported and the set marked damaged, when the set is damaged or has
    // not changed since the scan (its index names a record it lacks).
    bool IsListedRecordLost(uint64_t scanStamp);
    // False, with the failure reported, when a key scan answered result
    // with a cause in the engine's error word (an empty answer of a sound
    // index has none); a walk then ends.
    bool CheckScan(int result);
    // The index's position in the index list, found by its name (case
    // ignored); the engine's code of the index is 240 plus it. -1 when the
    // table has no index of that name.
    int32_t FindIndexNumber(const XiDbIndexImp& index) const { return IndexPosition(index); }
    // The primary key's record of the row.
    bool LocateRecord(const XiDbRowImp& row, uint32_t& address);
    // Every key fits the engine's 250 bytes (with a row: VarString parts at
    // their text's length); else 215/2142.
    bool CheckKeyLengths(const XiDbRowImp* row);

    // --- encoding ---
    // Encodes the value (of the field's type) into the buffer; false when a
    // formatted LongInt does not fit its format.
    [[nodiscard]] bool EncodeValue(const XiValueImp& value, const XiValueTypeImp& type, KfsArray* buffer);
    // Encodes the value into the buffer as EncodeValue does with field i's
    // type, by the kind planned for the field while it keeps that type.
    // REQUIRES: 0 <= field < GetFieldCount().
    [[nodiscard]] bool EncodeFieldValue(int32_t field, const XiValueImp& value, KfsArray* buffer);
    // Decodes buffer i of the list into the value (of field i's type).
    // REQUIRES: 0 <= field < GetFieldCount().
    void DecodeValue(int32_t field, KfsArray** buffers, XiValueImp& value) const;
    // The number a field planned as a plain LongInt holds in the buffer, as
    // DecodeValue would store it in a LongInt value, read from the bytes
    // without a value; false (out unchanged) for null, for bytes too short
    // to hold it and for any other field (DecodeValue serves then).
    // REQUIRES: 0 <= field < GetFieldCount().
    bool PeekPlainLongInt(int32_t field, const KfsArray& buffer, int32_t& out) const;
    [[nodiscard]] bool RowToBuffers(const XiDbRowImp& row, KfsArray** buffers);
    void BuffersToRow(KfsArray** buffers, XiDbRowImp& row) const;

    // --- schema maintenance ---
    // Compares the stored record type with the definition; findings go to
    // the receiver (204 with 2131, 2197-2201).
    bool CompareStoredSchema(const XiError& errors);
    // Fixes or deletes the records whose foreign keys point nowhere.
    void PurgeDanglingReferences();
    // Drop, rename or restructure by the item.
    [[nodiscard]] bool ApplySchemaChange(const XiDbKFS2TableChangeImp& change);
    static bool MatchesStoredDescriptor(const KfsFieldDesc& descriptor, const XiDbFieldImp& field);
    // The position of the index (by name) in the index list; -1 when absent.
    int32_t IndexPosition(const XiDbIndexImp& index) const;

protected:
    // OpenStorage, or 210/2122 to the table and the database.
    [[nodiscard]] bool EnsureStorage();
    // Rules in which the older kind's table differs:
    // a stored DateTime, Date or Time text is null only when empty or all
    // zeros (a shorter text is read as far as it goes) ...
    bool lenientDateTexts_ = false;
    // ... and a restructure accepts no failed insert, not even of a record
    // already stored as it would be now.
    bool strictRestructure_ = false;

private:
    template <class... A> bool Fail(int32_t code, int32_t messageId, const A&... args);
    // The decoding of every field, from the fields' types as they are now.
    void PlanDecoding();
    // Decodes by the field's type, whatever it is.
    void DecodeAnyValue(int32_t field, KfsArray** buffers, XiValueImp& value) const;
    struct DecodeStep;
    // Decodes the buffer into the value by the kind planned for the field;
    // false, with nothing done, where the field's type is no longer the one
    // planned for or its kind has no plan (DecodeAnyValue serves then).
    static bool DecodeByPlan(const DecodeStep& step, const XiDbFieldImp& field, const KfsArray* buffer,
                             XiValueImp& value);
    [[nodiscard]] bool MakeBuffers();
    void FreeBuffers();
    void ClearBuffers(const XiDbIndexImp& index, int32_t from);
    [[nodiscard]] bool EncodeParts(const XiDbIndexImp& index, const XiDbRowImp& key, int32_t partCount);
    bool FirstAddress(int mode, uint8_t code, uint32_t& address);
    [[nodiscard]] bool NumberSequentialKey(XiDbRowImp& row, bool keepGivenKey);
    [[nodiscard]] bool DeleteCatalogueEntry(uint32_t& typeNumber);
    // REQUIRES: the storage is open (ApplySchemaChange sees to it).
    [[nodiscard]] bool Restructure(const XiDbKFS2TableChangeImp& change);
    [[nodiscard]] bool MoveRecords(const XiDbKFS2TableChangeImp& change, XiDbKFS2TableImp& target,
                                   int16_t oldType);
    [[nodiscard]] bool MoveOneRecord(XiDbKFS2TableImp& target, int16_t oldType, uint32_t address,
                                     const XiHandleArray& expressions, XiDbRowGroupImp& oldRows,
                                     XiDbRowGroupImp& newRows);
    void RestoreCatalogueEntry(int16_t typeNumber);

    // The note of NoteTypeFoundAtOpen, taken (and cleared) by the next
    // OpenStorage; the number found back while the stamp and name hold.
    int16_t TakeTypeFoundAtOpen();

    int16_t typeNumber_ = 0;            // engine record type; 0 while the storage is closed
    int16_t typeFoundAtOpen_ = 0;       // 0: no note
    uint64_t foundAtOpenStamp_ = 0;     // kfs_record_stamp() when the note was made
    XiString foundAtOpenName_;          // the name the open looked up
    int32_t fieldBufferCount_ = 0;      // fields, plus one link field with sets
    KfsArray** fieldBuffers_ = nullptr; // owned; one array per field
    int32_t cachedRecordCount_ = -1;    // -1: not known
    // Per field, the type its decoding and encoding were planned for (held,
    // so that the address names no other type while planned) and the kind
    // of coding (made with the buffers).
    struct DecodeStep {
        XiHandle<XiValueTypeImp> type;
        uint8_t kind;
    };
    std::vector<DecodeStep> decodeSteps_;
    // The plain LongInt number the last insert gave the sequential key and
    // the index's stamp right after it: while the stamp holds, that number
    // is the last key, and the next is one more (kfs_index_stamp).
    int32_t lastNumber_ = 0;
    uint64_t numberStamp_ = 0;   // 0: none
    bool numberedPlain_ = false; // the insert under way numbered its key plainNumber_ from a plain LongInt
    int32_t plainNumber_ = 0;
};

template <class... A> bool XiDbKFS2TableImp::Fail(int32_t code, int32_t messageId, const A&... args) {
    XiString text;
    LookupString(text, messageId, args...);
    ReportError(code, text);
    return false;
}

// The engine descriptor that stores a field of the value type: its type and
// fixed size (0: sized by the record). Array, Object and Unknown store as
// nothing.
KfsFieldDesc XiDbKFS2DescriptorOf(const XiValueTypeImp& type);

// A value type's format text, when it has one (formatted LongInt storage).
bool XiDbKFS2FormatOf(const XiValueTypeImp& type, XiString& format);
