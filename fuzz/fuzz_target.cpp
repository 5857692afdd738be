// One libFuzzer program; QN_FUZZ_ENTRY names the entry function it drives.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return QN_FUZZ_ENTRY(data, size);
}
