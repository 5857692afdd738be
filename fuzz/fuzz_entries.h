#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// A dBase table: the input holds the index file's length (u16, little-
// endian), the index file ("shop.dbx") and the table file ("shop.dbf") of a
// table with a field of every stored type and three indexes. The table is
// opened, walked in the order of each index, searched, given an insert and
// two updates, closed and opened again.
int FuzzDBase(const uint8_t* data, size_t size);

// Bitmaps and icons; the first byte picks the reader of the rest: a bitmap
// of the image cache (BMP, stored compressed or not, other formats), an icon
// file of the image cache, the compression of a bitmap file for storing and
// its expansion, the expansion of a packed DIB, an old bitmap file made
// current, a bitmap file read for its palette, or one image of an icon file
// and a picture through the platform.
int FuzzBitmaps(const uint8_t* data, size_t size);

// The edit buffer as a differential target: the input is a sequence of
// steps (insertions of a piece, typing, deletions, appends, undo, redo)
// applied to a buffer and to a plain string; the two must hold the same
// text after each step, and undo and redo must succeed exactly when the
// string's history allows them.
int FuzzEditBuffer(const uint8_t* data, size_t size);

// The four files of a file set (each a u32 length and its bytes, in the
// order .idx, .dat, .inf, .def): opened, every index of every record type
// scanned with its records read, verified and closed.
int FuzzFileDatabase(const uint8_t* data, size_t size);

// The newer file database as a data-loss oracle: the four files of a set
// (as for FuzzFileDatabase: .idx, .dat, .inf, .def) opened by the
// database, every row read, one inserted and committed. The open must be
// refused with the set's trees unchanged, or a write that answered true
// must read back with every row read before after a reopen, or, once the
// damage was reported, every write must be refused; anything else aborts.
int FuzzFileSetWrites(const uint8_t* data, size_t size);

// A message body received from a server: the first byte picks a plain body
// read in place, a plain body the message may take over, or a zipped one
// unzipped within a bound and then read.
int FuzzMessageFrame(const uint8_t* data, size_t size);

// Keys typed into a control under a template mask (a length byte and the
// mask, a byte choosing the value's type, then the keys), the entry checked,
// taken as a value and formatted.
int FuzzEditTemplate(const uint8_t* data, size_t size);

// A workbook opened as the ad-hoc import opens a source file; the first
// byte picks the name's kind (.xlsx, .ods, .xls), the rest is the file.
int FuzzWorkbook(const uint8_t* data, size_t size);

// A data set of any values shown by a graph control of any kind, painted,
// zoomed, scrolled, resized and printed; a value the axis cannot show must
// stand inside the plot or nowhere.
int FuzzGraphData(const uint8_t* data, size_t size);

// A report file as the report opens it (binary by its magic, else text
// against the shipped report strings); what reads is saved, read again and
// saved again, and the two saves must be the same bytes.
int FuzzReportFile(const uint8_t* data, size_t size);

// The two files a recorder checkpoint compares (the recorded file's length,
// u32 little-endian, the recorded file, then the fresh one): compared line
// by line and as bitmaps; a file must equal itself, and only a pixel finding
// may paint the fresh image.
int FuzzRecorderFiles(const uint8_t* data, size_t size);

// A text editor control in a window given a text and a sequence of what a
// user does: keys, the edit menu and the clipboard, Replace All, Find Next,
// line jumps, selections, presses, drags, the wheel, the scroll bars, the
// read-only switch and resizing. The caret and the selection must stay in
// the text, the pieces must spell it, each undo position must give back its
// text, and the pane must show the lines a plain scan finds.
int FuzzTextEditor(const uint8_t* data, size_t size);

// Text pasted over a selection of rows, cells or whole columns of a list
// whose columns show a field of each number type, a Boolean and a text, in
// a file database; then undone when the input asks. Every record keeps its
// key, a number field holds its old value, a number a pasted field names,
// or null or 0 for a blank field (never an infinity or NaN), and an undo
// gives every record back.
int FuzzListPaste(const uint8_t* data, size_t size);

// The entry of a target by its name (script_text, binary_project,
// binary_record, value_text, script_project, dbase, bitmaps, edit_buffer,
// file_database, file_set_writes, message_frame, edit_template, workbook,
// graph_data, report_file, recorder_files, text_editor, list_paste);
// null when none.
using FuzzEntry = int (*)(const uint8_t*, size_t);
FuzzEntry FindFuzzEntry(const char* name);

// Writes a seed of the dBase target into the folder (an absolute path): a
// table created through the engine with the rows (values in field order,
// null for a null value), its indexes built and saved. False on a failure.
bool MakeDBaseSeed(const char* folder, const char* name, const std::vector<std::vector<const char*>>& rows);

// Writes a seed of the file-set writes target into the folder (an absolute
// path): a set made by the database with the rows; false on a failure.
bool MakeFileSetWritesSeed(const char* folder, const char* name, int rows);
