#pragma once

#include <cstdint>

// The rollback journal of a file set (its ".trl" file). Before a region of
// one of the set's files is written for the first time since the last
// commit, the bytes it holds (and, at the file's first write, the file's
// length) are appended to the journal; a commit ends the journal once every
// changed node, block and fill level is in the files. A journal that
// still holds entries when the set is opened was left by a writer that was
// stopped between two commits: the open writes the saved bytes back, cuts
// the files to their saved lengths and removes it, so the set is as the
// last commit left it. A clean close leaves the journal committed, and the
// next session writes over it: removing a file that holds many saved blocks
// costs the system more than the whole open of the set.
//
// The journal is written before the region it saves. A killed process
// leaves both in the operating system's cache, in that order; a power cut
// may leave any subset of the cached writes, so where commits are to be
// durable (write-through on and syncs not switched off) three syncs keep
// the order on the disk:
//   - the journal is synced before the first write that follows entries
//     written since its last sync (its folder too when it was just
//     created), so that no byte is overwritten before what undoes it is
//     on the disk: once per gathered write of entries (a commit's flush,
//     a batch of evicted blocks or nodes), once per save written alone;
//   - every file of the set written since the last commit is synced, once,
//     before the commit clears the journal's first marker, so that no
//     commit is ended while what it wrote may still be lost;
//   - the cleared marker is synced before the commit answers, so that the
//     next open does not undo it.
// A recovery syncs the files it wrote back before it removes the journal,
// and the folder after. Without durable commits nothing is synced, and
// the files written stay due for a sync at the next durable commit. The
// syncs change no byte that is written.
//
// Entry, little-endian, back to back from offset 0:
//   0   4  marker "QTJ1"
//   4   1  file: index of the set's file name (0 .idx, 1 .dat, 2 .inf, 5 .def)
//   5   1  kind: 0 saved bytes, 1 the file's length
//   6   2  zero
//   8   8  kind 0: offset of the bytes; kind 1: the length
//   16  4  bytes that follow (kind 0)
//   20  4  generation: the commit the entry belongs to
//   24  4  check value of the entry (computed with this field 0) and its bytes
// A commit clears the first entry's marker, and the next changes are saved
// over the old entries with the next generation; the journal's entries are
// the whole ones from offset 0 that share the first one's generation. A
// short or mismatching entry ends it: it was being written when the writer
// stopped, so the region it saves was not yet written. Generations grow
// over the file's whole life, across sessions too (a session goes on from
// the generation of the committed first entry it finds), so that an old
// entry behind the new ones never counts.

struct KfsJournal;

// A journal for the path; it is created by the first write, or written over
// from its start when the open found it committed with the generation
// lastGeneration (0: none found). Null when memory is short.
KfsJournal* KfsJournalNew(const char* path, uint32_t lastGeneration);
// Writes n bytes at the offset of the set's file (name index, descriptor):
// with a journal, what they replace is saved first. False when saving or
// writing failed (the file is then not written).
[[nodiscard]] bool KfsWriteAt(KfsJournal* journal, int file, int fd, int64_t offset, const void* bytes,
                              int32_t n);
// As KfsWriteAt, for a region the caller holds whole (a block, a node):
// only the stretch from its first to its last byte that differs from what
// the file holds is saved and written, so a small change costs a small
// entry and a small write, and the file ends up the same. Where the file's
// bytes are not at hand in the current set's mapping (past its end, or
// another file), the whole region is.
[[nodiscard]] bool KfsWriteChangedAt(KfsJournal* journal, int file, int fd, int64_t offset,
                                     const uint8_t* bytes, int32_t n);
// As KfsWriteChangedAt for count regions of n bytes each, one after the
// other from offset (bytes[i] the i-th): each is saved as it would be on
// its own, and neighbours written whole go out as one write. At most
// kKfsWriteRunLimit regions. False when a save or a write failed (regions
// of the run may then be written or not).
constexpr int32_t kKfsWriteRunLimit = 32;
[[nodiscard]] bool KfsWriteChangedRun(KfsJournal* journal, int file, int fd, int64_t offset,
                                      const uint8_t* const* bytes, int32_t count, int32_t n);
// Several writes saved with one write of the journal: between
// KfsJournalGather and KfsJournalWriteGathered, KfsJournalSave collects
// what the writes that follow will replace. A failed save or journal write
// leaves the journal refusing every further write of the set (until it is
// closed and undone by the next open); KfsJournalWriteGathered then
// answers false.
void KfsJournalGather(KfsJournal* journal);
void KfsJournalSave(KfsJournal* journal, int file, int fd, int64_t offset, int32_t n);
bool KfsJournalWriteGathered(KfsJournal* journal);
// KfsJournalSave for a KfsWriteChangedAt that follows with the same bytes.
void KfsJournalSaveChanged(KfsJournal* journal, int file, int fd, int64_t offset, const uint8_t* bytes,
                           int32_t n);
// The journal keeps each file's length from one commit to the next; a
// caller that puts another file under one of the set's names (or changes a
// length other than by the journal's writes) makes it ask again.
void KfsJournalForgetLengths(KfsJournal* journal);
// Whether commits of the set are to be durable: on with write-through (a
// set written in place), off for a working copy, which is thrown away
// after a crash. Off when the journal is made.
void KfsJournalSetWriteThrough(KfsJournal* journal, bool on);
// True when the journal's commits sync (KfsJournalSetWriteThrough on and
// syncs not switched off by kfs_set_sync, or KfsJournalForceSync).
bool KfsJournalSyncs(const KfsJournal* journal);
// While on, the writes and commits sync as durable ones do, whatever the
// modes.
void KfsJournalForceSync(KfsJournal* journal, bool on);
// Notes a file of the set written other than through the journal (created
// just now: also its folder, with created) as due for a sync at the next
// durable commit.
void KfsJournalNoteWritten(KfsJournal* journal, int file, int fd, bool created);
// Before a file of the set is closed: syncs it when it was written since
// the last durable commit and commits are durable, and forgets it. False
// when the sync failed.
[[nodiscard]] bool KfsJournalFileClosing(KfsJournal* journal, int file, int fd);
// The set's files hold everything written: the journal ends (with durable
// commits, once those files and then the end are synced). False when it
// could not be ended; a failed sync of a file leaves the journal as it was,
// to be ended by the next commit or undone by the next open.
bool KfsJournalCommit(KfsJournal* journal);
// Closes and frees the journal. When the set was flushed whole its file is
// left committed (removed should the end fail to be written); otherwise, or
// when a file could not be synced, what it saved since the last commit
// stays for the next open to undo. False when the set's last state may not
// be on the disk as a commit leaves it. lastCommit (when given) receives
// the generation of the last commit, as KfsJournalRecover will find it
// (0: none, or the journal was not left committed).
[[nodiscard]] bool KfsJournalClose(KfsJournal* journal, bool flushed, uint32_t* lastCommit = nullptr);
// At open, with the set's file names: 0 no journal to undo, 1 the set was
// brought back to its last commit (the files written back are synced
// before the journal is removed, and its folder after, unless kfs_set_sync
// switched syncs off), -1 a file could not be brought back. A committed journal is left in place and its
// generation goes to lastGeneration (else 0), for KfsJournalNew.
int KfsJournalRecover(char* const* names, uint32_t* lastGeneration);
// At open, before KfsJournalRecover, for whoever must know which state of
// the set its files stand for: 1 when the journal at the path holds
// changes since the last commit (its first entry is marked), so that the
// open will undo them; 0 when it is committed, empty or absent (as
// KfsJournalRecover finds it); -1 when it cannot be read.
int KfsJournalPending(const char* path);
