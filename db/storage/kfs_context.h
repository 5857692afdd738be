#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "db/storage/record_file.h"
#include "db/storage/record_types.h"
#include "db/storage/tree_file.h"

// The working state of the current file set, shared by the engine's files.
// Exactly one exists; kfs_open saves it into the open-set table and loads
// another set's copy. It is trivially copyable by design.

// Indexes of the set's file names.
enum KfsFileName { kKfsIdx = 0, kKfsDat, kKfsInf, kKfsErr, kKfsTrl, kKfsDef, kKfsNameCount };

struct KfsContext {
    uint8_t cursorKey[kKfsEntryMax + 16]; // the entry the index cursor is on
    KfsTypeDefState typeDef;              // the type selected last
    KfsTree index;                        // .idx
    KfsTree defs;                         // .def
    KfsDataFile data;                     // .dat and .inf
    char* names[kKfsNameCount];           // owned copies
    int8_t verifyFinding;                 // 1 + file of a verification finding, 0 none
    KfsJournal* journal;                  // .trl, owned; shared by the three controls
    bool restored;                        // opening undid an interrupted writer's changes
    // A reorganisation could not bring its files back to one whole set
    // while the set is open: the set refuses writes and commits, and its
    // close leaves the journal as it stands for the next open to settle.
    bool reorgUnsettled;
    // The last whole-key find of kfs_find_key: its key, the record address
    // it gave and the index's change count then. While the index is
    // unchanged the same key finds the same address (an update or delete
    // locates the record a find just read).
    uint8_t foundKey[kKfsEntryMax + 16];
    int32_t foundLength; // 0: none
    uint32_t foundAddress;
    uint64_t foundChanges;
    // The entry that find landed on, as the index holds it (its address
    // included), and the cursor's path to it (foundPathLength steps, 0:
    // none kept); while the index is unchanged both hold.
    uint8_t foundEntry[kKfsEntryMax + 16];
    KfsPathStep foundPath[16];
    int32_t foundPathLength;
    // The seal of the last clean close (kfs_seal.h).
    bool sealed;       // a seal that the files still match lies in .def: cleared before the first write
    bool sealDurable;  // that seal holds after a power cut
    bool walked;       // the whole verification found the set sound since the open
    bool filesDurable; // every byte of the files as opened is known to be on the disk
    // The seal's place may hold a seal that did not hold at the open (or
    // that an undo brought back): a new seal is synced over it.
    bool staleSeal;
};

extern KfsContext g_kfs;
// False only where a benchmark measures what the checks of sizes, fill
// levels and nodes read from the files cost (kfs_set_read_checks).
extern bool g_kfsReadChecks;
// False where syncs are switched off for every set (kfs_set_sync).
extern bool g_kfsSync;

// Resets the error word (every public operation starts with it).
void KfsClearError();
// Sets the error word while it is still 0.
void KfsSetError(uint16_t code);
// True when a set is open and its state is in g_kfs.
bool KfsHaveSet();
// The set's .err report stream (opened on the first problem); closed when
// any set's names are freed.
FILE*& KfsReportStream();
void KfsCloseReport();

// The file of the current set found damaged (kKfsIdx, kKfsDat, kKfsInf,
// kKfsDef), or -1 while nothing read from the set failed to fit.
int KfsDamagedFile();
// Every write operation asks it before it changes anything: true (with
// error 5) when the current set is damaged, and the write is refused. A set
// opened sealed is walked first, where its open did not walk it, and its
// seal cleared (true with error 3 when that fails).
bool KfsRefuseDamaged();
// kfs_verify's walk of the current set (the error word not reset); true
// when sound, else the finding is noted and the error word set.
bool KfsVerifyWhole();
// Records a verification finding of the file: the set counts as damaged.
void KfsNoteFinding(int fileName, const char* text);

// Writes every changed node, block and fill level of the set and then
// empties its journal; 1/0 (the journal is kept when a write failed).
int KfsFlushAll();

// What a reorganisation stopped before its end left beside the set's
// files (kfs_verify.cpp): put back or removed, so that the set's files are
// the old set or the new one as its journal says; an open calls it before
// the journal's undo. False when a file could not be moved or removed.
// A listing of the set's folder taken just before (null: none) answers
// for the names it holds as spelt.
bool KfsSettleReorganisation(char* const* names, const std::vector<plat::ListedName>* listed);
// True when the listing of the path's folder holds the path's last
// component exactly as spelt: what an lstat of the path would find.
bool KfsListedAsSpelt(const std::vector<plat::ListedName>& listed, const char* path);
// Removes the reorganisation's files of a set that is gone.
void KfsRemoveReorganisationFiles(char* const* names);

// Selects the type of g_kfs; 1/0 with error 2.
int KfsSelect(int16_t type);

// A field value list with one empty array per field (element size 1);
// null on memory shortage.
KfsArray** KfsNewValueList(int fieldCount);
void KfsFreeValueList(KfsArray** values, int fieldCount);
