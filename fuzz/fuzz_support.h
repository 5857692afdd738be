#pragma once

#include <cstddef>
#include <string>

#include "core/defs/property_def.h"
#include "core/error.h"

// What the entry functions share: the private temporary directory of the
// process, files in it, and the reports of an input.

// Makes the private directory current for the life of the object (made on
// first use, removed at exit) and puts the message-text table back to empty
// before and after.
class InFuzzDirectory {
public:
    InFuzzDirectory();
    ~InFuzzDirectory();
    InFuzzDirectory(const InFuzzDirectory&) = delete;
    InFuzzDirectory& operator=(const InFuzzDirectory&) = delete;

private:
    std::string saved_; // the directory current before
};

// Writes the bytes as the file (relative to the current directory); aborts
// when it cannot, as no input may make that fail.
void WriteFuzzFile(const std::string& path, const void* data, size_t size);
// The file's bytes; empty when it cannot be read.
std::string ReadFuzzFile(const std::string& path);

// With QN_FUZZ_VERBOSE set, the reports of an input go to stderr.
void ShowFuzzErrors(const XiHandle<XiErrorGroupImp>& errors);

// The part of the database definition language the database targets write
// their tables in: names, versions, fields of the stored types with a
// length, keys (sequential or not) and indexes (with descending parts).
XiHandle<XiResCompositePropertyImp> FuzzDatabaseSchema();
