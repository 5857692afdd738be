/*
 * Decides, before a project is opened, whether a display can be used, which file a project name
 * stands for and what to tell the user when it is missing or out of date. ProjectCandidates lists
 * the names to try, FirstExistingFile picks from that list, and MissingProjectMessage words the
 * failure from the same list. All of it works from names, environment variables and file status,
 * and no project is read.
 */
#include "app/command_line_checks.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/os/file_share.h"

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// As the project open decides it: a '.' in the last path component.
bool HasExtension(const std::string& path) {
    // The early return keeps size() - 1 from wrapping round. The scan then stops at the first '.'
    // or separator from the end: "a.b/c" stops at '/' and has no extension, "a/c.d" has one.
    if (path.empty())
        return false;
    size_t at = path.size() - 1;
    while (at > 0 && path[at] != '.' && !IsSeparator(path[at]))
        --at;
    return path[at] == '.';
}

bool EndsWithNoCase(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    // The text must be longer than the tail, so a bare ".qnp" does not match and cutting the tail
    // off always leaves a name.
    return text.size() > n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so a link to a file counts, while a folder does not.
    return ::stat(plat::ResolvePath(path.c_str()).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Platforms a Qt program starts on without a display server.
bool NeedsDisplayServer(std::string_view platform) {
    return platform == "xcb" || platform.substr(0, 7) == "wayland";
}

std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // Three names come out as "a, b or c", two as "a or b".
        if (i > 0)
            text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

} // namespace

bool HasDisplay() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(variable); value && *value)
            return true;
    const char* platforms = std::getenv("QT_QPA_PLATFORM");
    if (!platforms)
        return false;
    // A list of platforms tried in turn ("xcb;offscreen"), each with its
    // options after a colon ("offscreen:size=800x600").
    std::string_view rest(platforms);
    while (!rest.empty()) {
        const size_t end = rest.find(';');
        std::string_view entry = rest.substr(0, end);
        entry = entry.substr(0, entry.find(':'));
        // One platform that needs no server is enough: "xcb;offscreen:size=800x600" gives true,
        // "xcb" alone false. Empty entries are skipped.
        if (!entry.empty() && !NeedsDisplayServer(entry))
            return true;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

std::vector<std::string> ProjectCandidates(const std::string& name, bool scriptProjects) {
    // With script projects, "shop" gives shop.qnb, shop.qnp, shop; without them, "shop.qnp" gives
    // shop.qnb, shop. The list is never empty, which MissingProjectMessage relies on when it takes
    // the first entry.
    std::string file = name;
    if (!scriptProjects && EndsWithNoCase(file, ".qnp"))
        file.resize(file.size() - 4);
    std::vector<std::string> candidates;
    if (!HasExtension(file)) {
        candidates.push_back(file + ".qnb");
        if (scriptProjects)
            candidates.push_back(file + ".qnp");
    }
    candidates.push_back(file);
    return candidates;
}

// The order of the list is the priority, so a binary project wins over a script project of the
// same name.
std::string FirstExistingFile(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates)
        if (IsRegularFile(candidate))
            return candidate;
    return std::string();
}

std::string MissingProjectMessage(const std::string& name, const std::vector<std::string>& candidates,
                                  bool scriptProjects) {
    // A script project given to the program that runs binary projects only:
    // the binary project made from it is what is missing.
    if (!scriptProjects && EndsWithNoCase(name, ".qnp") && IsRegularFile(name))
        return "the project " + name + " is a script project, and its binary project " + candidates.front() +
               " is not there: make it with make_binary_project, or run the script project with qncorvel-dev.";
    if (candidates.size() == 1 && candidates.front() == name)
        return "the project " + name + " is not there.";
    return "the project " + name + " is not there (no file " + Listed(candidates) + ").";
}

std::string StaleBinaryWarning(const std::string& binaryPath) {
    if (!EndsWithNoCase(binaryPath, ".qnb"))
        return std::string();
    const std::string script = binaryPath.substr(0, binaryPath.size() - 4) + ".qnp";
    long long binaryTime = 0, scriptTime = 0;
    // The times are compared only once both were read. Equal times give no warning, nor does a
    // binary without a script beside it.
    if (!IsRegularFile(script) || !plat::GetModificationTime(binaryPath.c_str(), binaryTime) ||
        !plat::GetModificationTime(script.c_str(), scriptTime) || scriptTime <= binaryTime)
        return std::string();
    return "warning: the binary project " + binaryPath + " is older than the script project " + script +
           " beside it; " + binaryPath + " runs as it is (make it anew with make_binary_project).";
}

std::vector<std::string> TestSuiteCandidates(const std::string& programFolder) {
    // A dot in the folder's name does no harm, as the extension test stops at the last separator.
    return ProjectCandidates(programFolder + "/testsuite", true);
}
