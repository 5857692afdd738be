#pragma once

#include <cstdint>

#include "core/object.h"
#include "xi/classes/file_protocols.h"

// The process-wide table of the files that scripts opened by number. A
// number comes from a counter (never 0, never reused within the run, never
// an address), so a closed file's number is refused for good. The table
// holds a reference to each file while it is listed. GUI thread only.
class XiFsOpenFileTable {
public:
    // Lists the open file and answers its new number (> 0); 0 for no file.
    static int32_t Register(const XiHandle<XiFsFileImp>& file, int32_t mode);
    // Whether the number names a listed file.
    static bool Contains(int32_t number);
    // The listed file of the number; null when there is none.
    static XiFsFileImp* Find(int32_t number);
    // The mode bits the file was opened with; 0 when not listed.
    static int32_t GetMode(int32_t number);
    // A byte read ahead for the number's file, -2 when none is kept.
    static int32_t TakePending(int32_t number);
    static void SetPending(int32_t number, int32_t byte);
    // Drops the file from the table (closing it is the caller's).
    static void Remove(int32_t number);
    // Closes every listed file and empties the table (at shutdown).
    static void CloseAll();
    // The number of listed files.
    static int32_t GetCount();
};
