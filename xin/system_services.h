#pragma once

#include <cstdint>

// The debug log file, starting other programs and controlling their windows.

// The debug log's sink: the log is kept only when "DEBUG.TXT" already exists
// in the main frame's start directory at the first line of the run; that
// first line empties it, and each line is appended with "\r\n". Without the
// file the log switches itself off for the rest of the run. Nothing happens
// while the main frame does not exist.
void XinDebugLogInstall();

// Starts program (its text, then one space and the arguments when they are
// not empty), split into words as a command line but run without a shell.
// show: 1 minimised, 2 maximised, else normal (this system's windows are
// the only ones it shows, so a foreign program's window is left as it
// opens). Answers the new process's id, 0 when it did not start.
uint32_t XinProgramLaunch(const char* program, const char* arguments, int32_t show);
// The first top-level window of the process in z-order: action 0 shows it
// normally, 1 minimises, 2 maximises, 3 restores, any other closes it.
// Another program's window is found on the X display by the process id it
// names on its windows (a program that names none cannot be reached), and
// its close is a request the program may refuse. 0 when the process has no
// window that can be found; else 1.
int32_t XinProcessWindowControl(uint32_t process_id, int32_t action);

// The image cache's file search under the names the XI programs call:
// XinImageGet allows the image provider, XinImageFind does not; both answer
// a new path the caller frees with XinMemoryFree, or null.
char* XinImageGet(const char* name, int32_t use_search_path);
char* XinImageFind(const char* name, int32_t use_search_path);
void XinImageDirectorySet(const char* list);
void XinImageSearchBaseSet(const char* dir);
void XinImageBaseDirectorySet(const char* dir);

// Starts a drag from the pointer offering data in the program's own format
// ("QN Corvel Data": its length as a 32-bit word, then the bytes) and text
// as plain text, either may be null or empty; the drag runs until the
// button is released. 1 when a drop target took it (any effect other than
// none), 0 otherwise and when there is nothing to offer.
int32_t XinDragStart(const void* data, uint32_t length, const char* text, uint32_t text_length);

// The machine's id as a braced GUID text of 38 characters, from the
// system's machine-id file; "" when the system has none.
const char* XinMachineIdGet();

namespace xin_test {
// Forgets the log's first line and path and switches the log on again.
void DebugLogReset();
// Reads the machine id from path from now on, and forgets the one read.
void MachineIdFileSet(const char* path);
} // namespace xin_test
