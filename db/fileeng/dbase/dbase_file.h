#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/array.h"
#include "core/string.h"
#include "core/values/value.h"
#include "db/core/row.h"
#include "db/core/table.h"
#include "db/fileeng/dbase/dbase_tree.h"

// The open table file of a dBase database: "<path>.dbf", read and written in
// place (each write goes to the file at once), with its header and field
// descriptors in memory, a cache of recently read records and the table's
// loaded index trees, which are saved to "<path>.dbx" when the file is
// destroyed and an index changed (an index file that fails to be written
// is removed, so that the next opening builds the indexes again; so is one
// that an update about to change a key would leave describing the table
// as it was, before the record is written).
//
// Table file, little-endian:
//
//   offset  size       content
//   0       1          version: written 3; accepted when its low 3 bits are 3, 4 or 5
//   1       3          date of the last change: year - 1900, month, day
//   4       4          record count (u32)
//   8       2          header length (u16): 32 x fields + 33 as written
//   10      2          record length (u16): 1 + the sum of the field widths
//   12      20         zero as written, kept as read
//   32      32/field   descriptors: name 0-10 (zero-padded), type letter at 11
//                      (C, N or L), width at 16, decimals at 17 (0), rest zero
//   then    1          0x0D
//   header  length x count   records: flag byte (blank; '*' marks a record
//   length                   deleted elsewhere), then each field as width
//                            bytes of text, left-aligned, blank-padded
//
// Numbers are written and read in the C notation whatever the process
// locale. A text longer than its field is refused, never cut.
//
// The engine keeps one current file per process (the database of the last
// table or range operation makes its file current first). GUI thread only.
class XiDbDBaseFile {
public:
    XiDbDBaseFile() = default;
    // Writes the index file when it is dirty and closes the table file.
    ~XiDbDBaseFile();

    XiDbDBaseFile(const XiDbDBaseFile&) = delete;
    XiDbDBaseFile& operator=(const XiDbDBaseFile&) = delete;

    // The process-wide current file, or null.
    static XiDbDBaseFile* Current() noexcept;
    static void SetCurrent(XiDbDBaseFile* file) noexcept;

    // Opens "<path>.dbf" for the table and loads "<path>.dbx" when it fits
    // the table file. False for a missing or unreadable file, a version
    // other than 3, 4 or 5, no fields, short descriptors, a descriptor with
    // an empty or repeated name, a type letter other than C, N and L or a
    // width of 0, field widths that do not add up to the record length, or
    // a record count that the file's size does not hold (header length +
    // count x record length; after that at most one uncounted record, as an
    // append stopped before its header leaves, and an end-of-file byte).
    [[nodiscard]] bool Open(const XiString& path, XiDbTableImp& table);
    // Writes an empty table file with one field per table field and opens
    // it. False with no fields, a field whose type has no dBase field, a
    // width above 255, two field names equal in their first 11 characters,
    // or a file that cannot be written.
    [[nodiscard]] bool Create(const XiString& path, XiDbTableImp& table);

    int32_t GetRecordCount() const noexcept { return recordCount_; }
    // Records not flagged deleted.
    int32_t GetLiveRecordCount() const noexcept { return recordCount_ - deletedCount_; }
    int32_t GetDeletedCount() const noexcept { return deletedCount_; }
    int32_t GetDataOffset() const noexcept { return dataOffset_; }
    int32_t GetRecordLength() const noexcept { return recordLength_; }
    int32_t GetFieldCount() const noexcept { return static_cast<int32_t>(fields_.size()); }
    bool IsIndexFileDirty() const noexcept { return indexDirty_; }

    // The record's bytes (record length of them) from the cache or the file;
    // null when the offset holds no whole record. Valid until the next read.
    const uint8_t* ReadRecord(int32_t offset);
    // Writes and flushes one record at the offset; the cache shows it.
    [[nodiscard]] bool WriteRecord(int32_t offset, const uint8_t* bytes);
    // True for a record flagged deleted ('*').
    static bool IsDeleted(const uint8_t* bytes) noexcept { return bytes && bytes[0] == '*'; }

    // The field of that name (first 11 characters, case ignored) from the
    // record: C a VarString, N a Double, other letters a Boolean; empty text
    // a null value; a name no field has a null value.
    void ReadField(XiValue& out, const XiString& name, const uint8_t* bytes) const;
    // The field of the table field at that position, or by name for a row
    // of another layout.
    void ReadFieldAt(XiValue& out, int32_t descriptor, const uint8_t* bytes) const;
    // Each column of the row takes the field of its name; false without
    // record bytes.
    bool FillRow(const uint8_t* bytes, XiDbRowImp& row) const;
    // Reads the record at the position of the index into the row; the
    // offset, or -1 (also for a record flagged deleted, which is not read).
    int32_t ReadRecordAt(const XiString& indexName, int32_t position, XiDbRowImp& row);
    // XiDbDBaseTree::Search in the index; -1 when the index is unknown.
    int32_t Search(const XiString& indexName, const XiDbDBaseKey& values, int32_t mode, int32_t side);
    // The loaded index of the name (with case), built now when not loaded;
    // null when the table defines no such index.
    XiDbDBaseIndex* FindIndex(const XiString& name);

    // Appends the row at data offset + count x record length and puts it
    // into every loaded index. False when its primary key is present, a
    // text does not fit its field or the record or the header fails to be
    // written; the file and its indexes then hold the records they held.
    [[nodiscard]] bool InsertRecord(const XiDbRowImp& row);
    // Rewrites the record of the old row's primary key with the new row.
    // False when the key changes or is unknown, a text does not fit, or the
    // write fails; the record and its indexes then stay as they were.
    [[nodiscard]] bool UpdateRecord(const XiDbRowImp& oldRow, const XiDbRowImp& newRow);
    // Takes back a record that an aborted transaction wrote: the record of
    // the row's primary key leaves every loaded index; the last record of
    // the file is cut off (the file then reads as before the append), any
    // other one is flagged deleted. False when the key is unknown or the
    // file cannot be changed.
    [[nodiscard]] bool RemoveRecord(const XiDbRowImp& row);
    // Sets today's date and the record count in the header and writes it.
    [[nodiscard]] bool WriteHeader();
    // Writes the index file when it is dirty and puts what this file wrote
    // into the table file on the disk, with the name of a table file made
    // by Create; false when a sync fails. A close
    // that answers done runs it first: the writes themselves go straight to
    // the file but stay in the system's cache until then.
    [[nodiscard]] bool Finish();

    // The descriptor index of the table field at the position, or -1.
    int32_t DescriptorOfField(int32_t position) const noexcept {
        return position >= 0 && position < static_cast<int32_t>(fieldMap_.size()) ? fieldMap_[position] : -1;
    }
    // The descriptor of the row's column: by position in a row of the
    // table's layout, else by the column's name without qualifier; -1 none.
    int32_t DescriptorOfColumn(const XiDbRowImp& row, int32_t column) const;
    // The descriptor of that name, or -1.
    int32_t FindDescriptor(const XiString& name) const;
    const XiDbTableImp& GetTable() const noexcept { return *table_; }

private:
    struct Field {
        char name[12];    // up to 11 characters and a zero
        char type;        // 'C', 'N', 'L' or another letter read as logical
        int32_t width;    // bytes in the record
        int32_t position; // of its first byte in the record
    };
    struct CacheEntry {
        int32_t offset = -1; // -1: slot free
        int16_t hits = 0;
        std::vector<uint8_t> bytes;
    };
    static bool KnownField(const Field& field);
    static constexpr int32_t kCacheSlots = 60;
    static constexpr size_t kBlockSize = 64 * 1024;

    // Bytes read at the offset (fewer at the end of the file).
    int64_t ReadAt(int64_t offset, void* bytes, size_t length) const;
    [[nodiscard]] bool WriteAt(int64_t offset, const void* bytes, size_t length) const;
    bool ReadHeader();
    bool ReadDescriptors(int32_t count);
    // The header's record count agrees with the file's size.
    bool CountFitsSize() const;
    void MapTableFields();
    void CountDeleted();
    // One record at the offset into the bytes, through the read-ahead block.
    bool ReadThroughBlock(int32_t offset, uint8_t* bytes);
    CacheEntry* FindCached(int32_t offset);
    // Cuts the file to the records the header counts; false when it cannot.
    [[nodiscard]] bool CutAfterRecords();
    void Forget(int32_t offset);
    // Writes the column's text into its field; false when it does not fit.
    [[nodiscard]] bool WriteColumn(const XiDbColumnImp& column, int32_t descriptor, uint8_t* bytes) const;
    [[nodiscard]] bool RowToRecord(const XiDbRowImp& row, uint8_t* bytes) const;
    bool PrimaryKeyValues(const XiDbRowImp& row, XiDbDBaseKey& out) const;
    void BuildIndex(XiDbDBaseIndex& index);
    void LoadIndexFile();
    [[nodiscard]] bool LoadIndexEntries(FILE* in, long size);
    void WriteIndexFile();
    // Removes an index file that describes the table before a change of
    // keys about to be written, before the change reaches the table file.
    void DropStaleIndexFile();
    void Close();

    CacheEntry cache_[kCacheSlots];
    std::vector<uint8_t> block_; // read-ahead: the file's bytes from blockStart_ on
    int64_t blockStart_ = 0;
    size_t blockFill_ = 0; // bytes of block_ that hold the file; 0 none
    int fd_ = -1;          // the table file, open for reading and writing; writes go straight to it
    uint8_t header_[32] = {};
    int64_t headerDateTime_ = -1; // the time (seconds) whose local date is in header_[1..3]; -1 none
    std::vector<Field> fields_;
    std::vector<int32_t> fieldMap_; // table field position -> descriptor, -1 none
    int32_t dataOffset_ = 0;
    int32_t recordLength_ = 0;
    int32_t recordCount_ = -1;
    int32_t deletedCount_ = 0;
    XiString path_; // without extension
    bool indexDirty_ = false;
    mutable bool unsynced_ = false; // the table file changed since its last sync
    bool newName_ = false;          // made by Create, its folder not synced since
    bool indexFileThere_ = false;   // an index file of this table may be on the disk
    XiDbTableImp* table_ = nullptr; // not counted; the database holds it
    XiHandleArray definitions_{10}; // the table's XiDbIndexImp, in definition order
    std::vector<std::unique_ptr<XiDbDBaseIndex>> loaded_;
};
