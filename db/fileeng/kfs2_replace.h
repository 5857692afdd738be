#pragma once

#include "core/string.h"

// Replacing the file set at a name by another set as one step that a kill
// or a power cut at any point leaves whole: the name then holds either the
// whole old set or the whole new one, never a mix and never nothing.
//
// The new set S lies beside the target T (same folder) under a name of its
// own. A small marker T.rpl names S; it is the commit point. States of a
// name and what moves between them:
//
//   idle       no T.rpl: T's files are the set at the name.
//   staging    S's files are synced, then the folder; a marker is written
//              to T.rpn and synced. T is untouched: a stop here leaves
//              the old set (the next open removes T.rpn; S stays as it is).
//   committed  T.rpn renamed to T.rpl and the folder synced. From here the
//              new set is the one at the name. The moves: T's journal is
//              removed, or S's journal renamed over it, so that the old
//              set's journal is never applied to the new set; then S.def,
//              S.inf, S.dat and S.idx are each renamed over T's file (a
//              rename replaces in one step). A stop anywhere here is
//              finished by the next open, which does what is left.
//   idle again the folder synced after the moves, T.rpl removed, the folder
//              synced.
//
// A T.rpl that does not read whole (cut short, its check value wrong) was
// never renamed into place after its sync, so it is no commit point: the
// next open removes it and the old set stays. Finishing is idempotent: a
// stop while finishing is finished again.
//
// Every routine here expects the caller to hold the lock of T's name, so
// that no other opener sees the set while it changes.

// What went wrong in a replacement, for the caller's message.
struct Kfs2ReplaceFailure {
    XiString file;          // the file of the step that failed
    int error = 0;          // its errno
    bool committed = false; // past the commit point: the next open finishes
};

// Puts the set at the base staged in place of the set at the base target.
// REQUIRES: staged lies in target's folder, its four files exist and are
// closed; the caller holds target's lock. False with the failure filled.
[[nodiscard]] bool Kfs2ReplaceFileSet(const XiString& staged, const XiString& target,
                                      Kfs2ReplaceFailure& failure);

class Kfs2SetFolder;

// True when a replacement of the target was left unfinished or a marker is
// being written: a cheap test (one listing of the folder) for every open.
// A listing of the target's folder that the caller holds answers it.
bool Kfs2ReplacementLeft(const XiString& target, const Kfs2SetFolder* listed = nullptr);

// Finishes a committed replacement of the target, or removes a marker that
// never became one. REQUIRES: the caller holds target's lock. True when the
// name is idle afterwards.
[[nodiscard]] bool Kfs2FinishReplacement(const XiString& target, Kfs2ReplaceFailure& failure);
