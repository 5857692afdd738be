/*
 * Sends ready-made printer bytes to a queue, either through libcups or through a hook that
 * replaces all the steps at once. A job runs start, any number of writes, then either finish or
 * cancel, and both of these use up the handle. libcups is opened at run time and its entry points
 * are kept in a table, so without the library the queue check answers false and start answers 0.
 */
#include "platform/gdi/raw_print.h"

#include <cups/cups.h>
#include <dlfcn.h>

#include "platform/os/entry_point.h"

namespace plat {

namespace {

RawPrintHook g_hook;
bool g_hooked = false;

// The entry points of libcups that raw printing uses. The library (with the
// Kerberos and TLS libraries it brings) is loaded when a project first
// prints raw, not when the program starts.
struct CupsCalls {
    // The types come from the CUPS header, so a call through a pointer is checked against the real
    // signature.
    decltype(&::cupsGetDests2) cupsGetDests2 = nullptr;
    decltype(&::cupsGetDest) cupsGetDest = nullptr;
    decltype(&::cupsFreeDests) cupsFreeDests = nullptr;
    decltype(&::cupsCreateJob) cupsCreateJob = nullptr;
    decltype(&::cupsStartDocument) cupsStartDocument = nullptr;
    decltype(&::cupsCancelJob2) cupsCancelJob2 = nullptr;
    decltype(&::cupsWriteRequestData) cupsWriteRequestData = nullptr;
    decltype(&::cupsFinishDocument) cupsFinishDocument = nullptr;
};

// Uses one word as both the symbol's name and the member to fill, so the two cannot drift apart.
#define QN_CUPS_FIND(name) FindEntryPoint(library, #name, calls.name)

[[nodiscard]] bool LoadCupsCalls(CupsCalls& calls) {
    // RTLD_NOW makes unresolved symbols fail here, not in the middle of a print.
    void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    return library && QN_CUPS_FIND(cupsGetDests2) && QN_CUPS_FIND(cupsGetDest) &&
           QN_CUPS_FIND(cupsFreeDests) && QN_CUPS_FIND(cupsCreateJob) && QN_CUPS_FIND(cupsStartDocument) &&
           QN_CUPS_FIND(cupsCancelJob2) && QN_CUPS_FIND(cupsWriteRequestData) &&
           QN_CUPS_FIND(cupsFinishDocument);
}

// The calls, loaded on the first use and kept; null when libcups or one of
// its entry points is missing (then no queue is found and no job starts).
const CupsCalls* Cups() {
    // Runs once, and a failure is kept as well: after a null answer the library is not tried again
    // in this process.
    static const CupsCalls* const loaded = [] {
        static CupsCalls calls;
        return LoadCupsCalls(calls) ? &calls : nullptr;
    }();
    return loaded;
}

// A job of the CUPS steps: its queue and id.
struct CupsJob {
    std::string queue;
    int id = 0;
};

// The destination found lies inside the dests array, so it is reduced to a bool before the array
// is freed.
bool CupsHasQueue(const std::string& queue) {
    const CupsCalls* cups = Cups();
    if (!cups)
        return false;
    cups_dest_t* dests = nullptr;
    const int count = cups->cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    const bool found = cups->cupsGetDest(queue.c_str(), nullptr, count, dests) != nullptr;
    cups->cupsFreeDests(count, dests);
    return found;
}

uintptr_t CupsStart(const std::string& queue, const std::string& title) {
    const CupsCalls* cups = Cups();
    if (!cups)
        return 0;
    const int id = cups->cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), 0, nullptr);
    if (id <= 0)
        return 0;
    if (cups->cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), id, title.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        // The server already holds the job when its document is refused, so it is cancelled
        // instead of being left there empty.
        cups->cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), id, 0);
        return 0;
    }
    return reinterpret_cast<uintptr_t>(new CupsJob{queue, id});
}

// The handle is only tested for 0: the bytes go to the document open on the default connection, so
// jobs must not be interleaved.
bool CupsWrite(uintptr_t job, const void* data, int32_t size) {
    return job && Cups()->cupsWriteRequestData(CUPS_HTTP_DEFAULT, static_cast<const char*>(data),
                                               static_cast<size_t>(size)) == HTTP_STATUS_CONTINUE;
}

// Frees the job even when the server refuses the document, so no cancel may follow.
bool CupsFinish(uintptr_t job) {
    auto* j = reinterpret_cast<CupsJob*>(job);
    if (!j)
        return false;
    const bool ok = Cups()->cupsFinishDocument(CUPS_HTTP_DEFAULT, j->queue.c_str()) == IPP_STATUS_OK;
    delete j;
    return ok;
}

// The open document is ended first, whatever the answer, so that the connection is free for the
// cancel request.
void CupsCancel(uintptr_t job) {
    auto* j = reinterpret_cast<CupsJob*>(job);
    if (!j)
        return;
    (void)Cups()->cupsFinishDocument(CUPS_HTTP_DEFAULT, j->queue.c_str());
    Cups()->cupsCancelJob2(CUPS_HTTP_DEFAULT, j->queue.c_str(), j->id, 0);
    delete j;
}

} // namespace

// The hook is copied, so the caller's struct may go away. Switch only between jobs: a handle must
// return to the steps that made it.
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
