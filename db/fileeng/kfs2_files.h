#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/string.h"
#include "db/storage/kfs.h"
#include "platform/os/file_share.h"

// The conventions of the own file databases above the storage engine: the
// base path of a file set, its two bookkeeping record types (the catalogue,
// record type 1, naming every table's record type, and the info type with
// its one info record), and the field value lists that carry values to and
// from the engine. Every routine works on the engine's current file set.

// Name of the info type in the catalogue.
inline constexpr const char* kKfs2InfoTypeName = "CorvelDbInfo";
// A base path is accepted when its length plus 5 is at most this.
constexpr int32_t kKfs2MaxPathLength = 250;

// The path without its last four characters when it is longer than four and
// ends in ".dat", ".def", ".idx" or ".inf" (letter case counts); otherwise
// unchanged.
XiString StripFileSetExtension(const XiString& path);
// The lock file of the database named by the path (the path + ".lck"), as
// every opener spells it, so that openers naming one set in other letter
// cases lock one file: the set's definition file gives the spelling (one
// stat when the path is spelt as it is); while the set has none, a lock
// file there in another letter case is taken, else the name as given.
XiString Kfs2LockPathOf(const XiString& named);
// True when the base path fits the length rule.
inline bool FileSetPathFits(const XiString& base) {
    return base.GetLength() + 5 <= kKfs2MaxPathLength;
}

// One listing of a set's folder for an open, taken under the set's lock:
// it answers which of the set's files and replacement markers are there,
// each of which would otherwise cost the open a system call of its own.
// Not listed when the base is not a plain name (a backslash or "//" in it,
// or no name) or its folder does not open as spelt; callers then ask the
// system name by name, as they would without it.
class Kfs2SetFolder {
public:
    explicit Kfs2SetFolder(const XiString& base);
    Kfs2SetFolder(const Kfs2SetFolder&) = delete;
    Kfs2SetFolder& operator=(const Kfs2SetFolder&) = delete;

    bool IsListed() const noexcept { return listed_; }
    // REQUIRES (for the three below): IsListed().
    // The folder's entries whose names begin with the base's name in any
    // letter case: every name the set's open looks up does.
    const std::vector<plat::ListedName>& Entries() const noexcept { return entries_; }
    // True when a regular file named the base's name + extension, exactly
    // as spelt, was listed: what a stat of that path finds there.
    bool HoldsFile(const char* extension) const;
    // True when an entry named the base's name + one of the extensions in
    // any letter case was listed.
    bool HoldsAnyInAnyCase(const char* const* extensions, int count) const;
    // The folder changed since the listing (a replacement was finished):
    // from now on it answers nothing.
    void Forget() noexcept;

private:
    std::string name_;                      // the base's last component
    std::vector<plat::ListedName> entries_; // the folder's entries when listed
    bool listed_ = false;
};

// A field value list of n arrays of element size 1, owned and freed here.
class Kfs2ValueList {
public:
    explicit Kfs2ValueList(int32_t count);
    ~Kfs2ValueList();
    Kfs2ValueList(const Kfs2ValueList&) = delete;
    Kfs2ValueList& operator=(const Kfs2ValueList&) = delete;

    // False when an array could not be allocated.
    bool IsValid() const noexcept { return valid_; }
    KfsArray** Get() noexcept { return arrays_; }
    KfsArray* At(int32_t i) const noexcept { return arrays_[i]; }
    int32_t GetCount() const noexcept { return count_; }
    // REQUIRES (for the field operations below): IsValid(), 0 <= i < GetCount().
    // Replaces field i's bytes by the text with its terminating zero; the
    // text is not null.
    [[nodiscard]] bool SetText(int32_t i, const char* text);
    // Replaces field i's bytes by the two bytes of the number.
    [[nodiscard]] bool SetShort(int32_t i, int16_t number);
    // Field i as a zero-terminated text (empty when it has no bytes).
    XiString GetText(int32_t i) const;

private:
    KfsArray** arrays_;
    int32_t count_;
    bool valid_ = true;
};

// The catalogue's type number for the name (0: not there); the address of
// its catalogue record goes to address when given.
int16_t LookupTypeNumber(const char* name, uint32_t* address);
// False when the current set's catalogue cannot be what the set was
// written with: its own definition is not the catalogue's, an entry does
// not read, or a record type that holds records has no entry. A name that
// an existing set's catalogue lacks is then damage, not a table not yet
// stored.
bool CatalogueCoversStoredTypes();
// True when the stored definitions of the two bookkeeping types are theirs:
// the catalogue's (type 1) and, unless infoType is 0, the info type's. Both
// are fixed, and every lookup of a table goes through the catalogue's, so
// that one changed byte would bind the tables to the wrong record types.
bool BookkeepingTypesAreSound(int16_t infoType);
// Enters the name with the type number; false also for a name present.
[[nodiscard]] bool AddCatalogueEntry(const char* name, int16_t typeNumber);
// Defines the catalogue type; the engine's new type number (1 in a new set).
int16_t CreateCatalogueType();
// Defines the info type and enters it in the catalogue; 0 on failure.
int16_t CreateInfoType();
// Reads the info record (the first entry of the info type's field 0).
bool ReadInfoRecord(int16_t infoType, XiString& name, XiString& version);
// Inserts an info record; the engine's answer.
int InsertInfoRecord(int16_t infoType, const XiString& name, const XiString& version);
// Rewrites the info record in place; false when there is none.
[[nodiscard]] bool UpdateInfoRecord(int16_t infoType, const XiString& name, const XiString& version);

// The pause between two attempts to copy a file that another opener holds
// (no other failure is tried again); replaceable so that tests need not
// wait. Null restores the real sleep.
using Kfs2WaitFunction = void (*)(int32_t milliseconds);
void SetKfs2RetryWait(Kfs2WaitFunction wait);
void Kfs2RetryWait(int32_t milliseconds);
// The waits between the copy attempts, in order.
inline constexpr int32_t kKfs2RetryWaits[] = {10, 100, 1000, 10000, 60000};
