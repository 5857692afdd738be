#include "xin/services/files_help.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/file_list.h"
#include "platform/window/shell.h"
#include "platform/window/win_constants.h"
#include "xin/app.h"
#include "xin/small.h"
#include "xin/window_ops.h"

namespace {

std::string g_program_path;
bool g_program_path_set = false;
char g_program_folder[XIN_PATH_BUFFER];
bool g_program_folder_read = false;
XinFileList g_file_list;
char* g_help_file = nullptr;

void ToSlashes(std::string& text) {
    std::replace(text.begin(), text.end(), '\\', '/');
}

char* XinCopy(const std::string& text) {
    char* copy = static_cast<char*>(XinMemoryAlloc(static_cast<uint32_t>(text.size() + 1)));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

std::string RunningProgram() {
    std::vector<char> buffer(4096);
    ssize_t size = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return size > 0 ? std::string(buffer.data(), static_cast<size_t>(size)) : std::string();
}

// The full path of path, made lexically as the C runtime's full-path call
// does: relative paths start at the current folder, "." and ".." are taken
// out, nothing is looked up on disk.
bool FullPath(const char* path, std::string& out) {
    std::string text = path ? path : "";
    ToSlashes(text);
    if (text.empty() || text[0] != '/') {
        std::vector<char> cwd(4096);
        if (!getcwd(cwd.data(), cwd.size()))
            return false;
        text = std::string(cwd.data()) + "/" + text;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    out.clear();
    for (const std::string& part : parts)
        out += "/" + part;
    if (out.empty() || text.back() == '/')
        out += "/";
    return true;
}

bool IsDirectory(const char* name) {
    struct stat info {};
    return stat(name, &info) == 0 && S_ISDIR(info.st_mode);
}

bool OpenWithDesktop(XinWindow* window, const char* file) {
    intptr_t handle = XinWindowNativeHandleGet(window);
    auto owner = handle == -1 ? nullptr : reinterpret_cast<plat::HWND>(handle);
    return plat::ShellExecute(owner, "open", file, nullptr, nullptr, plat::SW_SHOWNORMAL) > 32;
}

} // namespace

void XinProgramPathSet(const char* path) {
    g_program_path = path ? path : "";
    g_program_path_set = true;
    g_program_folder_read = false;
}

int32_t XinDirectoryExecutableGet(char* buffer) {
    assert(buffer); // of XIN_PATH_BUFFER bytes
    if (!g_program_folder_read) {
        std::string path = g_program_path_set ? g_program_path : RunningProgram();
        if (path.size() > XIN_PATH_BUFFER - 1)
            path.resize(XIN_PATH_BUFFER - 1);
        size_t cut = path.find_last_of("/\\:");
        if (cut == std::string::npos)
            path.clear();
        else
            path.resize(path[cut] == ':' ? cut + 1 : cut);
        ToSlashes(path);
        std::memcpy(g_program_folder, path.c_str(), path.size() + 1);
        g_program_folder_read = true;
    }
    std::memcpy(buffer, g_program_folder, std::strlen(g_program_folder) + 1);
    return 1;
}

int32_t XinDirectoryOfPath(const char* path, char* buffer) {
    assert(buffer); // of XIN_PATH_BUFFER bytes
    std::string full;
    if (!FullPath(path, full) || full.size() > XIN_PATH_BUFFER - 1)
        return 0;
    size_t cut = full.find_last_of('/');
    // The root keeps its separator: "" would name the current folder.
    full.resize(cut == 0 ? 1 : cut);
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return 1;
}

XinFileList* XinFileListGet(const XinFileListSpec* request) {
    XinFileListFree();
    if (!request)
        return &g_file_list;
    plat::XinFilePattern pattern;
    pattern.pattern = request->pattern ? request->pattern : "";
    pattern.drives = request->drives != 0;
    if (request->include_directories || request->directories_only)
        pattern.attributes = plat::kXinFileAttrDirectory;
    std::vector<std::string> names;
    for (const std::string& name : plat::XinFileListGet(pattern).names) {
        if (request->drives || XinFileListFilter(request, IsDirectory(name.c_str()) ? 0x10 : 0))
            names.push_back(name);
    }
    if (!names.empty()) {
        g_file_list.names =
            static_cast<char**>(XinMemoryAlloc(static_cast<uint32_t>(names.size() * sizeof(char*))));
        for (std::string& name : names) {
            ToSlashes(name);
            g_file_list.names[g_file_list.count++] = XinCopy(name);
        }
        assert(g_file_list.count == static_cast<int32_t>(names.size()));
    }
    return &g_file_list;
}

void XinFileListFree() {
    for (int32_t i = 0; i < g_file_list.count; ++i)
        XinMemoryFree(g_file_list.names[i]);
    if (g_file_list.names)
        XinMemoryFree(g_file_list.names);
    g_file_list.names = nullptr;
    g_file_list.count = 0;
}

const char* XinFileTimeTextGet(const char* path) {
    struct stat info {};
    if (!path || stat(path, &info) != 0)
        return nullptr;
    std::time_t time = info.st_mtime;
    return std::ctime(&time);
}

const char* XinTimeText(const std::time_t* time) {
    return time ? std::ctime(time) : nullptr;
}

void XinHelpFileSet(const char* path) {
    if (g_help_file)
        XinMemoryFree(g_help_file);
    g_help_file = nullptr;
    if (path) {
        std::string copy = path;
        ToSlashes(copy);
        g_help_file = XinCopy(copy);
    }
}

const char* XinHelpFileGet() {
    return g_help_file;
}

int16_t XinHelpFileIsChm(const char* path) {
    size_t size = path ? std::strlen(path) : 0;
    return size > 4 && strcasecmp(path + size - 4, ".chm") == 0 ? 1 : 0;
}

int32_t XinHelpShow(XinWindow* window, const char* topic) {
    if (!g_help_file || !window)
        return 0;
    if (!topic)
        return XinHelpCall(window, XIN_HELP_FINDER, 0, g_help_file);
    return XinHelpCall(window, XIN_HELP_KEY, reinterpret_cast<uintptr_t>(topic), g_help_file);
}

int32_t XinHelpCall(XinWindow* window, uint32_t command, uintptr_t data, const char* file) {
    if (!file || !window)
        return 0;
    if (XinHelpFileIsChm(file)) {
        if (command == XIN_HELP_KEY || command == XIN_HELP_PARTIALKEY || command == XIN_HELP_MULTIKEY)
            return XinHelpKeywordShow(window, reinterpret_cast<const char*>(data), file);
        OpenWithDesktop(window, file); // the topic or the contents: the viewer starts at its own page
        return 0;
    }
    if (command == XIN_HELP_QUIT)
        return 1;
    return OpenWithDesktop(window, file) ? 1 : 0;
}

int32_t XinHelpKeywordShow(XinWindow* window, const char* keyword, const char* file) {
    if (!window || !keyword || !file)
        return 0;
    if (!XinHelpFileIsChm(file))
        return XinHelpCall(window, XIN_HELP_KEY, reinterpret_cast<uintptr_t>(keyword), file);
    OpenWithDesktop(window, file);
    return 0;
}

int32_t XinHtmlHelpInit() {
    return 0;
}
int32_t XinHtmlHelpEnd() {
    return 0;
}

namespace xin_test {
void ProgramFolderForget() {
    g_program_folder_read = false;
}
} // namespace xin_test
