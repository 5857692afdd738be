#pragma once

#include <cstdint>
#include <string>

// Raw print jobs: bytes that already hold printer commands, sent to a
// printer queue unchanged (a CUPS job of the raw format). Tests put a
// stand-in behind the hook. GUI thread only.
namespace plat {

// One job's steps. Start answers a job handle (0 when the queue cannot be
// reached), Write one chunk, Finish ends the job (false when refused),
// Cancel throws it away.
struct RawPrintHook {
    bool (*has_queue)(const std::string& queue) = nullptr;
    uintptr_t (*start)(const std::string& queue, const std::string& title) = nullptr;
    bool (*write)(uintptr_t job, const void* data, int32_t size) = nullptr;
    bool (*finish)(uintptr_t job) = nullptr;
    void (*cancel)(uintptr_t job) = nullptr;
};

// Replaces the CUPS steps by the hook's (all members set), or restores them
// (a null hook).
void SetRawPrintHook(const RawPrintHook* hook);

// True when the queue exists (the print server answers for it).
bool RawPrintHasQueue(const std::string& queue);
uintptr_t RawPrintStart(const std::string& queue, const std::string& title);
bool RawPrintWrite(uintptr_t job, const void* data, int32_t size);
bool RawPrintFinish(uintptr_t job);
void RawPrintCancel(uintptr_t job);

} // namespace plat
