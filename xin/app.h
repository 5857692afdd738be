#pragma once

#include <cstdint>

#include "xin/window_record.h"

// Process-wide services of the native layer: memory blocks, the shared
// dialog text buffer, quitting, the restricted modal loop, draining the
// queue, notifications to the main frame, the shell, the wait cursor, the
// wait window, status texts and the error entry through which every
// numbered error of the XI layers passes. GUI thread only; none throws.

// Memory blocks of the C runtime heap, freed with XinMemoryFree.
void* XinMemoryAlloc(uint32_t size);
void* XinMemoryAllocZero(uint32_t size);
// A null block gives null and allocates nothing.
void* XinMemoryRealloc(void* block, uint32_t size);
void XinMemoryFree(void* block);
constexpr uint32_t kXinDialogBufferSize = 3200;
void XinDialogBufferEnsure();
// The shared 3200-byte text buffer (made on first use); each use overwrites it.
char* XinDialogBuffer();

void XinAppQuit();
[[noreturn]] void XinAppExit();
void XinAppEndSessionAllow();
void XinAppCleanup();
void XinAppStateSet(int32_t state);
void XinThemeLoad();

// Serves only the given windows (and paints) until message 6031; answers its wParam.
int32_t XinModalLoopRun(int32_t count, XinWindow** windows);
int32_t XinModalLoopEnd(int32_t value);
int32_t XinPendingEventsProcess();
int32_t XinPendingEventsActive();

void XinPostEvent38();
void XinPostEvent39();
int32_t XinBeep();
intptr_t XinShellOpen(const char* path);
int16_t XinFileActivate(const char* path);
// A new, unique name in the temporary directory starting with "QN"; the
// file is created empty so that no other caller gets the same name. Free
// with XinMemoryFree; null when no file could be made.
char* XinTempFileNameGet();
int32_t XinCall(int32_t (*function)(int32_t), int32_t argument);

void XinWaitBegin();
void XinWaitEnd();
void XinWaitTextSet(const char* text);
void XinWaitProgressSet(int32_t position, int32_t total);
void XinStatusTextSet(const char* text);
const char* XinStatusTextGet();
void XinWindowStatusTextSet(XinWindow* window, const char* text);

// The wait-window thread of the host.
struct XinWaitThreadOps {
    void* (*start)() = nullptr; // starts the thread, its handle
    void (*stop)(void* thread) = nullptr;
    void (*text)(void* thread, const char* text) = nullptr;
    void (*progress)(void* thread, int32_t position, int32_t total) = nullptr;
};
void XinWaitThreadOpsSet(const XinWaitThreadOps& ops);
int32_t XinWaitDepth();

// The error entry: the handler's answer (its low 16 bits), or 1 for
// severity 1 without a handler, ends the process at once with the exit
// status kXinErrorExitStatus.
constexpr int kXinErrorExitStatus = 1;
using XinErrorHandler = uint16_t (*)(int32_t code, int32_t severity, int32_t argument);
void XinError(int32_t code, int32_t severity, int32_t argument);
void XinErrorHandlerSet(XinErrorHandler handler);
XinErrorHandler XinErrorHandlerGet();

// Installs the native layer's wait cursor and event posting as the core's
// services, and connects the GUI post queue to the event loop.
void XinServicesInstall();
