#pragma once

#include <cstdint>
#include <vector>

#include "db/storage/kfs_array.h"

namespace plat {
struct ListedName;
}

// The storage engine: the records, record types and indexes of one file
// database in one set of files sharing a base path (base.idx index tree,
// base.dat record blocks, base.inf block fill table, base.def record type
// definitions, base.err verification report).
//
// Plain functions over one *current* file set: callers select the set with
// kfs_open before each group of calls. Several sets may be open; switching
// keeps each set's index cursor and current record type. Single-threaded.
//
// Results: 1 success, 0 failure; insert and update answer 3 when a unique
// index already holds the value. The first cause of a failure is kept in the
// error word (kfs_last_error), cleared at the start of every operation.
//
// A field value list is an array of KfsArray*, one per field of the record
// type in field order, each holding the field's value bytes (a string's
// bytes include its terminating zero). Callers own the arrays.

// Error word codes.
constexpr uint16_t kKfsErrorMemory = 1;
constexpr uint16_t kKfsErrorNoType = 2;
constexpr uint16_t kKfsErrorSeek = 3;
constexpr uint16_t kKfsErrorArgument = 4;
// Something read from a file of the set does not fit the format (a block or
// record past the end of its file, a chain that leaves the file or loops, a
// header that does not match its kind, a length past its block), or the
// set failed verification. The read fails; the set then refuses writes.
constexpr uint16_t kKfsErrorDamaged = 5;

// Field types.
constexpr uint8_t kKfsTypeI16 = 1;
constexpr uint8_t kKfsTypeI32 = 2;
constexpr uint8_t kKfsTypeDouble = 3;
constexpr uint8_t kKfsTypeString = 4;
constexpr uint8_t kKfsTypeBytes = 5;
constexpr uint8_t kKfsTypeLinks = 6;

// Field descriptor flags: bits 0-5 fixed size (0 variable), indexed, unique.
constexpr uint8_t kKfsSizeMask = 0x3F;
constexpr uint8_t kKfsIndexed = 0x40;
constexpr uint8_t kKfsUnique = 0x80;
// Compound keys: part-count byte bits 0-6 parts, bit 7 unique; the field
// code of key k is 240 + k.
constexpr uint8_t kKfsKeyUnique = 0x80;
constexpr uint8_t kKfsCompoundBase = 240;
constexpr int kKfsMaxKeys = 16;
constexpr int kKfsMaxFields = 256;
constexpr int16_t kKfsEndType = 32767;

struct KfsTypeHeader {
    uint16_t fieldCount; // at most 256
    uint8_t parentType;  // 0 for none
    uint8_t keyCount;    // compound keys, at most 16
};

struct KfsFieldDesc {
    uint8_t type;  // kKfsType...
    uint8_t flags; // size bits, kKfsIndexed, kKfsUnique
};

// Scan modes of kfs_scan_field and kfs_scan_key.
enum KfsScanMode : int {
    kKfsScanLess = 1,         // from the index's first entry, entry < key
    kKfsScanLessEqual = 2,    // from the first entry, entry <= key
    kKfsScanEqual = 3,        // from the key, entry = key
    kKfsScanGreaterEqual = 4, // from the last entry backward, entry >= key
    kKfsScanGreater = 5,      // from the last entry backward, entry > key
    kKfsScanPrefix = 6,       // from the key, strings that begin with it
};

// Link operations.
constexpr int kKfsLinkAdd = 1;
constexpr int kKfsLinkRemove = 2;
// Addresses one link entry holds at most.
constexpr int32_t kKfsLinkMaxAddresses = 16382;

// --- file sets ---

// Makes the set of base (null: "db") current, opening it when it is not
// open; with create, missing .idx and .def files are created (missing .inf
// and .dat always are). 1, or 0 (the other open sets stay as they were).
[[nodiscard]] int kfs_open(int create, const char* base);
// kfs_open(0, base) of a set whose folder the caller has just listed (the
// folder of base, plain names; base holds no backslash), under the set's lock:
// the open answers its lookups of the set's files, and of what a stopped
// reorganisation left beside them, from the listing wherever the names are
// there as spelt, instead of asking the system for each.
[[nodiscard]] int kfs_open_listed(const char* base, const std::vector<plat::ListedName>& folder);
// Flushes and closes the current set, ending its journal as a commit does
// (with the same syncs); the one opened before it becomes current. 1, or 0
// when nothing is open or a step failed.
[[nodiscard]] int kfs_close();
// With write-through on, flushes every cache; 1, or 0 when a write or a
// sync failed. With syncs on (kfs_set_sync), what a commit answered 1 for
// stays after a power cut: a rollback journal's syncs order the writes on
// the disk (see kfs_journal.h).
[[nodiscard]] int kfs_commit();
// Write-through mode of the current set (off when a set is opened). Off,
// the set is a working copy that a crash throws away: nothing is synced
// until kfs_sync.
void kfs_set_write_through(int on);
// Syncs for every set of the process, on by default; 0 turns them off for
// bulk loads and benchmarks: commits then survive a killed process, not a
// power cut. A sync still due when they are turned on again is made by the
// next commit of that set.
void kfs_set_sync(int on);
// Writes every change of the current set as a commit does and makes its
// files durable whatever the modes (all four files, the journal's end and
// the folder are synced): for a working copy before it is put in place.
// 1, or 0 when nothing is open or a write or sync failed.
[[nodiscard]] int kfs_sync();
// 1 when opening the current set converted its data file.
int kfs_was_converted();
// For benchmarks only: 0 skips the checks that what an open and a node read
// take from the files fits them (file sizes, fill levels, node structure);
// 1, the default, checks. Damaged files are then read as they come.
void kfs_set_read_checks(int on);
// 1 when opening the current set undid the changes that a writer stopped
// between two commits had made (the set is as its last commit left it).
int kfs_was_restored();
uint16_t kfs_last_error();
// 0, -1 (index or definition file missing or unreadable) or -3 (not a tree
// file of version 11): the result of the last tree-file step of kfs_open.
int kfs_last_open_error();
// 1 when the current set was found damaged (kKfsErrorDamaged): every write
// operation then answers 0 with that error, and closing writes only what
// was changed before.
int kfs_is_damaged();
// For callers that find the current set's index and data at odds (an
// entry whose record its data file does not hold): the set counts as
// damaged in its data file from now on, as if a read had found it.
void kfs_note_damage();
// The same for a definition the current set's definition file holds that
// cannot be what the set was written with.
void kfs_note_definition_damage();
// The path of the file found damaged by the current set's reads, by its
// last verification or by the last failed kfs_open; "" when none.
const char* kfs_damaged_path();
// The text of the last verification problem (as written to base.err), ""
// when the last verification found none.
const char* kfs_verify_finding();
// Drops unwritten changes and re-reads the headers; 0 when something was
// written since the open.
int kfs_discard();
// Removes base's .idx, .dat, .inf and .def; 1 when all four went.
int kfs_remove_files(const char* base);
// 1 when the file can be opened for reading and writing.
int kfs_file_exists(const char* path);

// --- record types ---

// Defines a record type with its compound keys (partCounts: one byte per
// key; partFields: the field indexes of all parts). The new type number
// (1 to 32766), or 0.
int16_t kfs_define_type(const KfsTypeHeader* header, const KfsFieldDesc* fields, const uint8_t* partCounts,
                        const uint16_t* partFields);
// A type whose fields are the parent's followed by its own; no keys.
int16_t kfs_define_derived_type(const KfsTypeHeader* header, const KfsFieldDesc* fields);
// Copies the header and the descriptors (2 bytes per field); 1/0.
int kfs_get_type(int16_t type, KfsTypeHeader* header, KfsFieldDesc* fields);
// Makes the type current; 1, or 0 (error 2) when it is not defined.
int kfs_select_type(int16_t type);

// --- records ---

// Stores a record and its index entries; 1, 3 (duplicate in a unique index:
// nothing is left behind) or 0. *address receives the new address, -1 on
// failure.
[[nodiscard]] int kfs_insert(int16_t type, KfsArray** values, uint32_t* address);
[[nodiscard]] int kfs_read(int16_t type, uint32_t address, KfsArray** values);
// kfs_read of the fields below fieldLimit: the later ones are checked as
// kfs_read checks them (a damaged record fails alike) and left empty.
[[nodiscard]] int kfs_read_fields(int16_t type, uint32_t address, KfsArray** values, int fieldLimit);
// The record's fields seen where they lie instead of copied out: views
// (room for viewCount) get one byte view per field of the type, valid until
// the next call into the engine. 1 for a record the engine keeps in one
// piece per field; else 0, and the record is to be read with kfs_read or
// kfs_read_fields, which report what they find (a record in several
// chunks, a damaged one, one removed). The views from fieldLimit on are
// left as they were, their fields checked as kfs_read_fields checks them.
[[nodiscard]] int kfs_view_fields(int16_t type, uint32_t address, KfsArray* views, int viewCount,
                                  int fieldLimit = INT32_MAX);
// A null array keeps the stored value. 1, 3 or 0; nothing is changed unless
// the result is 1. The address does not change.
[[nodiscard]] int kfs_update(int16_t type, uint32_t address, KfsArray** values);
// Null values: the stored ones are used. Nothing is changed unless 1.
[[nodiscard]] int kfs_delete(int16_t type, uint32_t address, KfsArray** values);

// Cursor on the first (last) entry of an index (a field index, or 240 + key
// number); its value copied out when value or buffer is given (a buffer of
// 256 bytes). 0 when the index is empty.
int kfs_index_first(int16_t type, uint8_t fieldCode, KfsArray* value, uint8_t* buffer);
int kfs_index_last(int16_t type, uint8_t fieldCode, KfsArray* value, uint8_t* buffer);
// Steps within the cursor's index; 0 at its end.
int kfs_index_next(KfsArray* value, uint8_t* buffer);
int kfs_index_prev(KfsArray* value, uint8_t* buffer);
// The cursor's entry; 0 on the end entry or an undefined type.
int kfs_cursor_current(int16_t* type, uint8_t* fieldCode, KfsArray* value, uint8_t* buffer,
                       uint32_t* address);
// Reads the record of the cursor's entry with the current type.
int kfs_read_current(KfsArray** values);

// Appends to out (element size 4) the record addresses of the entries that
// stand in the mode's relation to the key; 1 when something was appended.
// The field scan takes a value array, or a raw value (fixed bytes, a
// zero-terminated string, or a length byte and bytes), or neither (empty).
int kfs_scan_field(int16_t type, int mode, int field, const KfsArray* value, const uint8_t* raw,
                   KfsArray* out);
// partLimit 0 compares all parts of the compound key.
int kfs_scan_key(int16_t type, int mode, uint8_t fieldCode, KfsArray** values, KfsArray* out, int partLimit);
// kfs_scan_key with an upward mode (greater or equal, greater) whose walk
// stops at the first entry whose parts 0 to endParts-1 lie above those of
// endValues' key: it lists the same entries as kfs_scan_key from the key up
// to that bound. The bound is kept only where those parts are all numbers
// (whose order the key and its values share) with an end value each;
// otherwise, and for other modes, the walk is kfs_scan_key's.
int kfs_scan_key_to(int16_t type, int mode, uint8_t fieldCode, KfsArray** values, KfsArray* out,
                    int partLimit, KfsArray** endValues, int endParts);
// The record address of the first entry equal to the compound key on all
// its parts, as the equal scan lists first, without walking past it; 1 when
// there is one.
int kfs_find_key(int16_t type, uint8_t fieldCode, KfsArray** values, uint32_t* address);
// A value of the current set's index that changes with every change of its
// entries; no two states of the index of any set opened in this process
// share one. 0 when no set is open.
uint64_t kfs_index_stamp();
// A value of the current set that changes with every change of its records
// and of its type definitions, and at every open and reload: while it
// holds, a record reads as it read before. No two states of any set opened
// in this process share one. 0 when no set is open.
uint64_t kfs_record_stamp();
// Whether the record that a list of addresses, taken when kfs_record_stamp
// answered listedStamp, names at the address has been removed since: 1
// (its place may hold another record, of any type, by now: it is not read
// as the listed one), 0 not, -1 unknown (too many removals since, or the
// set was opened or reloaded since). 0 when no set is open.
int kfs_record_removed_since(uint32_t address, uint64_t listedStamp);
// kfs_record_stamp for a list of addresses just taken, which later asks
// kfs_record_removed_since: the set keeps a log of its removals only while
// some list may ask it.
uint64_t kfs_listing_stamp();
// The change stamp of the latest removal of a record in any set opened in
// this process; 0 before the first. While it is not above a listing's
// stamp, no record of that listing has been removed: a walk asks this
// first, without making its set current.
uint64_t kfs_latest_removal_stamp();
// A hint that the record at the address of the current set will be read
// soon (a walk over an address list calls it some records ahead): its
// bytes start coming into memory. Changes nothing, reports nothing.
void kfs_prefetch(uint32_t address);
// kfs_prefetch for the record a walk reads some records after the one at
// current, except when the two lie close (in the same or the next blocks):
// a walk over records stored in its own order finds the later one next to
// those it reads, which memory brings in without being asked.
void kfs_prefetch_after(uint32_t current, uint32_t later);
// How far ahead of its reads a walk asks for the records it will read: far
// enough for memory to answer before the read, near enough for what came
// in to stay in the processor's caches.
constexpr int kKfsPrefetchDistance = 8;
// Deletes every record whose field value (compound key) equals the given
// one; 1 when at least one went and nothing failed.
int kfs_delete_by_field(int16_t type, int field, const KfsArray* value, const uint8_t* raw);
int kfs_delete_by_key(int16_t type, uint8_t fieldCode, KfsArray** values);

// --- links ---

// Adds or removes links of an owner and members on both sides (the owner's
// entry under setId, each member's under -setId); 1, or 0 with every record
// as it was.
int kfs_link(int op, int16_t setId, int16_t ownerType, uint32_t ownerAddress, int16_t memberType,
             const KfsArray* members);
// Finds the entry (setId, otherType) in a link field value; 1 when found,
// its addresses appended to out. *position: the entry's byte position, or
// where it would go.
int kfs_link_members(int16_t setId, int16_t otherType, const KfsArray* fieldValue, KfsArray* out,
                     int32_t* position);
// Appends the addresses of the record's entries that match (0 matches any
// owner-side set id, respectively any type).
int kfs_link_query(int16_t setId, int16_t type, uint32_t address, int16_t otherType, KfsArray* out);

// --- maintenance ---

// Checks the definition tree, the index tree and the data file; 1 when
// sound, else 0 with the first problem written to base.err.
int kfs_verify();
// The check of a set just opened: kfs_verify, except where the set was
// sealed by its last clean close and its files are still as that close
// left them (kfs_is_sealed): then only the definition tree is checked, and
// the rest waits for the first write, which answers 0 with error 5 should
// it find damage. Readers of a set not walked still fail cleanly on what
// does not fit the format.
int kfs_verify_opened();
// 1 while the current set stands on its seal: opened sealed, not written
// since (the seal is cleared before the first write).
int kfs_is_sealed();
// The close of the current set writes no seal: for a caller that refuses
// the set it opened, which is left byte for byte as it was.
void kfs_forgo_seal();
// Rewrites the data file compactly in index order (4096-byte blocks) and
// re-addresses the index; 1, or 0 with files and index as they were.
[[nodiscard]] int kfs_reorganize();
