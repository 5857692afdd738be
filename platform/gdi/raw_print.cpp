#include "platform/gdi/raw_print.h"

#include <cups/cups.h>

namespace plat {

namespace {

RawPrintHook g_hook;
bool g_hooked = false;

// A job of the CUPS steps: its queue and id.
struct CupsJob {
    std::string queue;
    int id = 0;
};

bool CupsHasQueue(const std::string& queue) {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    const bool found = cupsGetDest(queue.c_str(), nullptr, count, dests) != nullptr;
    cupsFreeDests(count, dests);
    return found;
}

uintptr_t CupsStart(const std::string& queue, const std::string& title) {
    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), 0, nullptr);
    if (id <= 0)
        return 0;
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), id, title.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), id, 0);
        return 0;
    }
    return reinterpret_cast<uintptr_t>(new CupsJob{queue, id});
}

bool CupsWrite(uintptr_t job, const void* data, int32_t size) {
    return job && cupsWriteRequestData(CUPS_HTTP_DEFAULT, static_cast<const char*>(data),
                                       static_cast<size_t>(size)) == HTTP_STATUS_CONTINUE;
}

bool CupsFinish(uintptr_t job) {
    auto* j = reinterpret_cast<CupsJob*>(job);
    if (!j)
        return false;
    const bool ok = cupsFinishDocument(CUPS_HTTP_DEFAULT, j->queue.c_str()) == IPP_STATUS_OK;
    delete j;
    return ok;
}

void CupsCancel(uintptr_t job) {
    auto* j = reinterpret_cast<CupsJob*>(job);
    if (!j)
        return;
    (void)cupsFinishDocument(CUPS_HTTP_DEFAULT, j->queue.c_str());
    cupsCancelJob2(CUPS_HTTP_DEFAULT, j->queue.c_str(), j->id, 0);
    delete j;
}

} // namespace

void SetRawPrintHook(const RawPrintHook* hook) {
    g_hooked = hook != nullptr;
    g_hook = hook ? *hook : RawPrintHook();
}

bool RawPrintHasQueue(const std::string& queue) {
    return g_hooked ? g_hook.has_queue(queue) : CupsHasQueue(queue);
}

uintptr_t RawPrintStart(const std::string& queue, const std::string& title) {
    return g_hooked ? g_hook.start(queue, title) : CupsStart(queue, title);
}

bool RawPrintWrite(uintptr_t job, const void* data, int32_t size) {
    return g_hooked ? g_hook.write(job, data, size) : CupsWrite(job, data, size);
}

bool RawPrintFinish(uintptr_t job) {
    return g_hooked ? g_hook.finish(job) : CupsFinish(job);
}

void RawPrintCancel(uintptr_t job) {
    if (g_hooked)
        g_hook.cancel(job);
    else
        CupsCancel(job);
}

} // namespace plat
