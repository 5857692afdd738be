#pragma once

#include <cstdint>

#include "db/storage/kfs_array.h"

// Record operations on the current set and its current type, without
// resetting the error word: the public operations and the link upkeep
// share them.

// kfs_update's work: 1, 3 or 0, nothing changed unless 1.
int KfsUpdateRecord(uint32_t address, KfsArray* const* values);
// kfs_delete's work: 1 or 0, nothing changed unless 1.
int KfsDeleteRecordWithKeys(uint32_t address, KfsArray* const* values);
