// The workbook target: a file opened by the ad-hoc import's spreadsheet
// automation, as loading a source file opens it, and its used range
// counted. The first byte picks the kind the name claims (.xlsx, .ods,
// .xls); the rest is the file.
#include <cstdio>

#include "actions/db/adhoc_transfer.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_support.h"

int FuzzWorkbook(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static const char* const kNames[] = {"input.xlsx", "input.ods", "input.xls"};
    const char* name = kNames[data[0] % 3];
    InFuzzDirectory directory;
    WriteFuzzFile(name, data + 1, size - 1);
    {
        AdHocTransfer transfer;
        transfer.mode = AdHocTransfer::kModeLoadSource; // silent: failures are only kept
        transfer.fileName = XiString(name);
        if (adhocbook::Open(transfer))
            (void)adhocbook::CountColumns(transfer);
    }
    std::remove(name);
    return 0;
}
