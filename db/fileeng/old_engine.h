#pragma once

#include <cstdint>

#include "db/storage/kfs_array.h"

// The engine library of the previous generation of file database, used only
// to read a database of that generation when it is converted. Its functions
// take and give the same arrays and field value lists as the current engine
// (KfsArray), and its file sets carry the same catalogue (record type 1:
// name, type number) and info type ("CorvelDbInfo": name, version).
//
// The library is "kfs412"; a build of it for this platform exports the
// function of ordinal n under the name "kfs412_<n>". Loading goes through a
// replaceable loader so that the conversion can run over another
// implementation of the same nine functions.
struct OldEngineApi {
    void* module = nullptr; // the loaded library, as the loader keeps it
    // 11: opens the file set of the base path (create 0); non-zero when open.
    int (*open)(int create, const char* base) = nullptr;
    // 12: the cursor on the first entry of the type's index (field code, or
    // 240 + key); non-zero when there is one.
    int (*indexFirst)(int16_t type, uint8_t fieldCode, KfsArray* value, uint8_t* buffer) = nullptr;
    // 13: the cursor to the next entry; non-zero while it moved.
    int (*indexNext)(KfsArray* value, uint8_t* buffer) = nullptr;
    // 14: the cursor's entry: its type and record address.
    int (*current)(int16_t* type, uint8_t* fieldCode, KfsArray* value, uint8_t* buffer,
                   uint32_t* address) = nullptr;
    // 15: the record's field bytes into the list's arrays.
    int (*read)(int16_t type, uint32_t address, KfsArray** values) = nullptr;
    // 16: appends the addresses of the records whose field stands in the
    // mode's relation to the value (an array, or raw bytes such as a text).
    int (*scanField)(int16_t type, int mode, int field, const KfsArray* value, const uint8_t* raw,
                     KfsArray* out) = nullptr;
    // 17: closes the file set; non-zero when closed.
    int (*close)() = nullptr;
    // 18 and 19: arrays of the library's own allocation.
    KfsArray* (*newArray)(uint16_t elementSize, int32_t capacity) = nullptr;
    void (*freeArray)(KfsArray* array) = nullptr;
};

// Fills the functions; false when the library cannot be loaded or lacks one.
using OldEngineLoader = bool (*)(OldEngineApi& api);
// Lets go of what the loader took; may be null.
using OldEngineRelease = void (*)(OldEngineApi& api);

// Replaces the loader (null: the library "kfs412" again).
void SetOldEngineLoader(OldEngineLoader loader, OldEngineRelease release);
// Loads through the current loader.
[[nodiscard]] bool LoadOldEngine(OldEngineApi& api);
void ReleaseOldEngine(OldEngineApi& api);
