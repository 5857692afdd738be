#pragma once

#include <cstddef>
#include <cstdint>

// Entry functions of the fuzz targets. Each takes one input of any bytes,
// runs a reader of the system over it and returns 0; none may crash, hang
// or leak whatever the input holds. The libFuzzer programs of this folder
// call them from LLVMFuzzerTestOneInput; the replay test calls them with
// each file of the seed corpora and the kept reproducers, so a normal build
// checks every input ever found.
//
// Inputs that name files work in a private temporary directory of the
// process (made on first use, left current only while an entry runs).

// Script text read from a file through the full reader (character stream,
// preprocessor, tokenizer, resource parser) against the project schema, with
// an include path of one directory that holds a small include file.
int FuzzScriptText(const uint8_t* data, size_t size);

// A binary project file: opened, every resource read, saved and reopened.
int FuzzBinaryProject(const uint8_t* data, size_t size);

// Binary definition records decoded from a block held in memory; the first
// byte picks self-describing or schema mode. What reads is written back and
// read again.
int FuzzBinaryRecord(const uint8_t* data, size_t size);

// Text readers of values: the text converted into a value of every type, the
// number readers, and the date-time parsers with each pattern form.
int FuzzValueText(const uint8_t* data, size_t size);

// A script project opened through the project class. The input holds up to
// four files separated by lines "@@@": the project file, its script
// definition, its string definitions and one resource file.
int FuzzScriptProject(const uint8_t* data, size_t size);

// The four files of a file set (each a u32 length and its bytes, in the
// order .idx, .dat, .inf, .def): opened, every index of every record type
// scanned with its records read, verified and closed.
int FuzzFileDatabase(const uint8_t* data, size_t size);

// The entry of a target by its name (script_text, binary_project,
// binary_record, value_text, script_project, file_database); null when none.
using FuzzEntry = int (*)(const uint8_t*, size_t);
FuzzEntry FindFuzzEntry(const char* name);
