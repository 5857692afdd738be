/*
 * Reads the settings for one server from an ini file in the user's configuration folder.
 * LoadServerSettings starts from the defaults, checks the file's owner and mode, then passes the
 * key lines of the matching section to Apply, which tests a value before it stores it. A bad value
 * is logged and leaves the setting as it was, so loading has no failure to report.
 */
#include "host/server/server_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

std::string Trim(const std::string& text) {
    size_t from = 0;
    size_t to = text.size();
    // The cast matters: isspace is undefined for negative values, which a plain char above 127 can
    // have.
    while (from < to && std::isspace(static_cast<unsigned char>(text[from])))
        ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1])))
        --to;
    return text.substr(from, to - from);
}

// A whole decimal number within the bounds, or false.
bool ParseNumber(const std::string& text, uint64_t lowest, uint64_t highest, uint64_t& out) {
    // Twelve digits give at most 999999999999, which fits 64 bits, so the sum below cannot
    // overflow.
    if (text.empty() || text.size() > 12)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value < lowest || value > highest)
        return false;
    // Written on success alone; a failed parse leaves the caller's number untouched.
    out = value;
    return true;
}

bool IsDigest(const std::string& text) {
    if (text.size() != 64)
        return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

void Apply(ServerSessionSettings& settings, const std::string& key, const std::string& value) {
    uint64_t number = 0;
    // A key that matches no branch leaves this true, so unknown keys are passed over without a log
    // line.
    bool ok = true;
    if (key == "TrustedKey") {
        ok = IsDigest(value);
        if (ok) {
            settings.trustedKeyDigest = value;
            // Stored in lower case, so the same digest written as AB or ab gives the same setting.
            for (char& c : settings.trustedKeyDigest)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    } else if (key == "TrustedPublisher") {
        // A certificate file that others may write could name anybody.
        struct stat status {};
        // The order counts: the first character is read once the value is known not to be empty,
        // and the mode and owner once stat has filled the status. As stat follows links, the
        // checks apply to the link's target.
        ok = !value.empty() && value[0] == '/' && ::stat(value.c_str(), &status) == 0 &&
             S_ISREG(status.st_mode) && (status.st_uid == ::getuid() || status.st_uid == 0) &&
             (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
        if (ok)
            settings.trustedPublisher = value;
    } else if (key == "AllowPlainSession") {
        ok = value == "0" || value == "1";
        if (ok)
            settings.allowPlainSession = value == "1";
    } else if (key == "TimeOut") {
        // The upper bound keeps the milliseconds in range: 86400 * 1000 is 86400000, well within
        // int32_t.
        ok = ParseNumber(value, 1, 86400, number);
        if (ok)
            settings.timeoutMs = static_cast<int32_t>(number * 1000);
    } else if (key == "LargestMessage") {
        ok = ParseNumber(value, 1024, 0xFFFFFFFFu, number);
        if (ok)
            settings.largestMessage = static_cast<uint32_t>(number);
    }
    if (!ok)
        std::fprintf(stderr, "qncorvel: servers.ini: the value of %s is not valid and is not used\n",
                     key.c_str());
}

} // namespace

std::string DefaultServerSettingsPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty value is passed over in favour of HOME.
    if (config && config[0] == '/')
        return std::string(config) + "/qncorvel/servers.ini";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return std::string();
    return std::string(home) + "/.config/qncorvel/servers.ini";
}

ServerSessionSettings LoadServerSettings(const std::string& path, const std::string& host, uint32_t port) {
    ServerSessionSettings settings;
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return settings;
    if (status.st_uid != ::getuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        std::fprintf(stderr, "qncorvel: %s is ignored: others than its owner may write it\n", path.c_str());
        return settings;
    }
    std::ifstream in(path);
    // The header is compared as a whole and by case: host db1 with port 4000 needs exactly
    // [db1:4000], without spaces inside.
    const std::string wanted = "[" + host + ":" + std::to_string(port) + "]";
    bool inSection = false;
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Another header ends the section. If the wanted one appears twice, both parts apply
            // and the later valid value wins.
            inSection = line == wanted;
            continue;
        }
        // The first equals sign divides the line, so a value may contain more of them.
        const size_t equals = line.find('=');
        if (inSection && equals != std::string::npos)
            Apply(settings, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
    return settings;
}
