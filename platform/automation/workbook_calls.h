#pragma once

#include <cstdint>

// The reading and writing of workbook files. They live in a module of our
// own (libqn_workbook.so, over liborcus, libixion, FreeXL and
// libxlsxwriter), loaded when the first workbook is opened or saved rather
// than when the program starts: those libraries and theirs (boost among
// them) cost every start, and most projects never touch a workbook. The
// module answers one table of plain functions; a sheet crosses it as the
// bytes of plat::workbook::PackReading, so that no C++ type does.
extern "C" {

struct QnWorkbookCalls {
    int32_t version; // kQnWorkbookVersion of the module's build
    // Reads the first sheet of the workbook file at path (.xlsx, .ods, or
    // .xls by its suffix; the path's bytes as the program holds them) and
    // answers the reading as PackReading packs it, in a buffer of `size`
    // bytes that free_bytes frees.
    char* (*read_book)(const char* path, uint64_t* size);
    void (*free_bytes)(char* bytes);
    // Writes the sheet of PackReading's bytes as an .xlsx workbook at path;
    // nonzero when it was written.
    int32_t (*write_book)(const char* path, const char* sheet, uint64_t size);
};

// The module's one exported function; it answers its QnWorkbookCalls table
// (of the type the loader calls, QnOwnModuleEntry).
const void* qn_workbook_calls(void);
}

namespace plat {

// Bumped when the table above or the packed sheet changes, so that a stale
// module is refused.
constexpr int32_t kQnWorkbookVersion = 1;

// The module's table, loaded on the first call and kept for the life of the
// process; null when the module is missing or of another build, and then on
// every later call too (the reason goes to standard error once).
const QnWorkbookCalls* LoadWorkbook();

} // namespace plat
