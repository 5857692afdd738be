#pragma once

#include <cstdint>

// The seal of a clean close: what lets an open of a set that nothing has
// touched since its last clean close skip the walk of its index and data
// (which costs time linear in the set's size) without ever taking a
// damaged set for a sound one.
//
// A close that leaves a sound set (verified since its open, or opened
// sealed and not written, and nothing found damaged since) writes the
// seal into the spare bytes of the definition file's header block, after
// every other byte of the set is written: the stamps of the index, data
// and fill files (size, inode, device, times of the last write and of the
// last change, which no program can set), the definition file's size and
// the journal's last commit. An open whose files still carry those stamps
// finds them as the close left them; the definition tree (small, and not
// stamped, since the seal is written into it) is still walked. Any other
// state (no seal, a torn one, another stamp, a journal undone by the
// open) is verified whole, as a set without a seal is.
//
// The first write after an open that skipped the walk runs it first (a
// damaged set never takes a write) and clears the seal, on the disk, before
// anything of the set is written: a crash after that leaves a set that the
// next open verifies whole.
//
// A seal is "durable" when every file of the set was synced before it was
// written: it holds after a power cut, if it reached the disk. A close
// does not sync it where its place held a cleared seal (one lost costs
// only the next open's walk), only over a seal that did not hold. Where
// commits do not sync (kfs_set_sync off), the seal holds only within the
// boot it was made in, whose unsynced writes the system's cache keeps; a
// crash or power cut ends the boot. A working copy (write-through off) is
// never sealed: it is thrown away or copied over the user's files, whose
// stamps its own never match.
//
// Layout, at kKfsSealOffset of block 0 of the .def file (zeros there in a
// file never sealed; readers of the tree format ignore these bytes):
//   offset  size  meaning
//   0       4     marker "QSL1"; zeros when cleared
//   4       4     kind: 1 durable, 2 this boot only
//   8       4     generation of the journal's last commit (0: no journal)
//   12      4     zero
//   16      36    kind 2: the boot's id; else zeros
//   52      12    zero
//   64      40    .idx stamp: size, inode, device, written ns, changed ns (8 bytes each)
//   104     40    .dat stamp
//   144     40    .inf stamp
//   184     8     size of the .def file
//   192     4     check value of bytes 0 to 191

constexpr int32_t kKfsSealOffset = 2048;
constexpr int32_t kKfsSealSize = 196;

// At the end of a successful open of the current set: whether its seal
// holds (g_kfs.sealed). lastCommit: the journal's last commit as the open
// found it; created: the open made the set's files.
void KfsSealCheckAtOpen(uint32_t lastCommit, bool created);
// Before the first write of a set opened sealed: the seal is cleared, on
// the disk before anything the write changes. False when it could not be.
[[nodiscard]] bool KfsSealClear();

// What a close decides about sealing, before its journal goes.
struct KfsSealPlan {
    bool seal;      // the set is sound and written in place
    bool durable;   // its commits sync
    bool overStale; // the seal's place holds one that did not hold at the open
};
KfsSealPlan KfsSealPlanAtClose();
// At the close of the set whose descriptors these are (.idx, .dat, .inf,
// .def; its trees and data closed, its journal ended, the descriptors still
// open): writes the seal the plan asks for (lastCommit: the journal's last
// commit at its close). A seal that cannot be written is no failure of the
// close: the next open then verifies whole.
void KfsSealAfterClose(const KfsSealPlan& plan, const int* fds, uint32_t lastCommit);
