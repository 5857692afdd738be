#pragma once

#include <cstdint>
#include <ctime>

struct XinFileListSpec;
struct XinWindow;

// The program's folder, folders of paths, file lists and file times, and the
// help calls. Paths handed back use '/' as separator.

inline constexpr int32_t XIN_PATH_BUFFER = 257; // the buffers below hold this much with the terminator

// Keeps the program's own path (the first command-line argument) for
// XinDirectoryExecutableGet; the host calls it at start. Without it the
// system's link to the running program is used.
void XinProgramPathSet(const char* path);
// The folder of the program's path: cut at its last '/' or '\' (which goes),
// or after a ':' met first from the end; "" for a bare name. Answers 1.
int32_t XinDirectoryExecutableGet(char* buffer);
// The full path of path, without its last part; 0 when the full path is
// longer than the buffer.
int32_t XinDirectoryOfPath(const char* path, char* buffer);

// The process-wide file list: each XinFileListGet frees the previous one.
struct XinFileList {
    int32_t count = 0;
    char** names = nullptr; // XIN memory blocks, as is the array
};
// The names of the current folder that match request (or the drive names);
// the empty list for a null request.
XinFileList* XinFileListGet(const XinFileListSpec* request);
void XinFileListFree();

// The file's modification time as the C runtime's time text, or null when
// the file cannot be examined. The text lives in the runtime's buffer.
const char* XinFileTimeTextGet(const char* path);
const char* XinTimeText(const std::time_t* time);

// The help file of the program (a copy, '/' separated) or null.
void XinHelpFileSet(const char* path);
const char* XinHelpFileGet();
// 1 when path is longer than ".chm" and ends in it, letter case ignored.
int16_t XinHelpFileIsChm(const char* path);

// Help commands of the help calls.
inline constexpr uint32_t XIN_HELP_CONTEXT = 1;
inline constexpr uint32_t XIN_HELP_QUIT = 2;
inline constexpr uint32_t XIN_HELP_FINDER = 11;
inline constexpr uint32_t XIN_HELP_KEY = 257;
inline constexpr uint32_t XIN_HELP_PARTIALKEY = 258;
inline constexpr uint32_t XIN_HELP_MULTIKEY = 261;

// Help for the window: the contents for a null topic, else the keyword, from
// the program's help file; 0 without a help file or window.
int32_t XinHelpShow(XinWindow* window, const char* topic);
// One help command on file. This system has no help viewer of its own: the
// file is opened with the desktop's program for it, which can take neither
// a keyword nor a topic; asking help to quit opens nothing. A file other than
// ".chm" answers 1 when it was opened, a ".chm" file always 0.
int32_t XinHelpCall(XinWindow* window, uint32_t command, uintptr_t data, const char* file);
// Keyword help from file; 0 unless window, keyword and file are given.
int32_t XinHelpKeywordShow(XinWindow* window, const char* keyword, const char* file);
// The compiled help's start and end have nothing to set up here; both 0.
int32_t XinHtmlHelpInit();
int32_t XinHtmlHelpEnd();

namespace xin_test {
// Forgets the program folder read, so that the next call reads it again.
void ProgramFolderForget();
} // namespace xin_test
