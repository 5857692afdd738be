#include "xin/services/ftp.h"

#include <unistd.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/curl_calls.h"
#include "platform/os/temp_file_name.h"

namespace {

int32_t g_timeout_seconds = 20;

CURL* Handle(void* session) {
    return static_cast<CURL*>(session);
}

size_t AppendToString(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

size_t WriteToStream(char* data, size_t size, size_t count, void* stream) {
    return std::fwrite(data, size, count, static_cast<FILE*>(stream)) * size;
}

size_t ReadFromStream(char* data, size_t size, size_t count, void* stream) {
    FILE* file = static_cast<FILE*>(stream);
    const size_t n = std::fread(data, 1, size * count, file);
    if (n == 0 && std::ferror(file))
        return CURL_READFUNC_ABORT;
    return n;
}

// A text that goes into a command line or a URL: a line break would start
// another command.
bool IsSafeText(const std::string& text) {
    return text.find_first_of("\r\n") == std::string::npos;
}

std::string Unescaped(const std::string& text) {
    int length = 0;
    char* raw =
        plat::Curl().curl_easy_unescape(nullptr, text.c_str(), static_cast<int>(text.size()), &length);
    if (!raw)
        return text;
    std::string out(raw, static_cast<size_t>(length));
    plat::Curl().curl_free(raw);
    return out;
}

// Splits "a/b/c" into its parent "a/b" and its name "c".
void SplitPath(const std::string& path, std::string& parent, std::string& name) {
    std::string trimmed = path;
    while (!trimmed.empty() && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        parent.clear();
        name = trimmed;
    } else {
        parent = trimmed.substr(0, slash);
        name = trimmed.substr(slash + 1);
    }
}

// One line of an MLSD answer: "fact=value;fact=value; name".
bool ParseMlsdLine(const std::string& line, VurOzaFtpEntry& entry, bool& skip, bool& read_only) {
    const size_t space = line.find(' ');
    if (space == std::string::npos)
        return false;
    entry = VurOzaFtpEntry();
    entry.name = line.substr(space + 1);
    skip = false;
    read_only = false;
    bool has_perm = false;
    size_t at = 0;
    const std::string facts = line.substr(0, space);
    while (at < facts.size()) {
        size_t end = facts.find(';', at);
        if (end == std::string::npos)
            end = facts.size();
        const std::string fact = facts.substr(at, end - at);
        at = end + 1;
        const size_t equals = fact.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = fact.substr(0, equals);
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = fact.substr(equals + 1);
        for (char& c : value)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (key == "type") {
            entry.directory = value == "dir" || value == "cdir" || value == "pdir";
            skip = value == "cdir" || value == "pdir";
        } else if (key == "size" || key == "sizd") {
            entry.size =
                static_cast<int32_t>(static_cast<uint32_t>(std::strtoull(value.c_str(), nullptr, 10)));
        } else if (key == "perm") {
            has_perm = true;
            read_only = value.find_first_of("wa") == std::string::npos && !entry.directory;
        }
    }
    if (!has_perm)
        read_only = false;
    return true;
}

// One line of a Unix-style LIST answer:
// "drwxr-xr-x 1 owner group 4096 Jan 01 12:00 name".
bool ParseListLine(const std::string& line, VurOzaFtpEntry& entry) {
    if (line.empty() || (line[0] != 'd' && line[0] != '-' && line[0] != 'l'))
        return false;
    size_t at = 0;
    std::string field;
    std::string size_text;
    for (int i = 0; i < 8; ++i) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        const size_t end = line.find(' ', at);
        if (end == std::string::npos)
            return false;
        if (i == 4)
            size_text = line.substr(at, end - at);
        at = end;
    }
    while (at < line.size() && line[at] == ' ')
        ++at;
    entry = VurOzaFtpEntry();
    entry.name = line.substr(at);
    if (line[0] == 'l') {
        const size_t arrow = entry.name.find(" -> ");
        if (arrow != std::string::npos)
            entry.name.resize(arrow);
    }
    entry.directory = line[0] == 'd';
    entry.size = static_cast<int32_t>(static_cast<uint32_t>(std::strtoull(size_text.c_str(), nullptr, 10)));
    return true;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

} // namespace

struct VurOzaFtp::Place {
    std::string host;
    long port = 21;
    std::string user;
    std::string password;
    bool has_user = false;
    std::string entry_path; // the login directory, as the server named it
};

namespace xin_test {
void FtpTimeoutSet(int32_t seconds) {
    g_timeout_seconds = seconds > 0 ? seconds : 20;
}
} // namespace xin_test

VurOzaFtp::VurOzaFtp(const char* path) : url_(std::string("ftp://") + (path ? path : "")) {}

VurOzaFtp::~VurOzaFtp() {
    Disconnect();
}

bool VurOzaFtp::Connect() {
    if (session_)
        return true;
    // Without libcurl no FTP location can be reached.
    if (!plat::LoadCurl())
        return false;
    const std::string rest = url_.substr(6);
    if (!IsSafeText(rest))
        return false;
    const size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    remote_path_ = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    auto* place = new Place();
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string login = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const size_t colon = login.find(':');
        place->user = Unescaped(login.substr(0, colon));
        if (colon != std::string::npos)
            place->password = Unescaped(login.substr(colon + 1));
        place->has_user = true;
    }
    const size_t colon = authority.rfind(':');
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
        char* end = nullptr;
        const long port = std::strtol(authority.c_str() + colon + 1, &end, 10);
        if (!end || *end != '\0' || port <= 0 || port > 65535) {
            delete place;
            return false;
        }
        place->port = port;
        authority.resize(colon);
    }
    if (authority.empty() || authority.find_first_of(" /?#") != std::string::npos) {
        delete place;
        return false;
    }
    place->host = authority;
    place_ = place;
    session_ = plat::Curl().curl_easy_init();
    if (!session_) {
        Disconnect();
        return false;
    }
    // Logging in to the login directory proves the connection.
    PrepareRequest(UrlOf("", true));
    plat::Curl().curl_easy_setopt(Handle(session_), CURLOPT_NOBODY, 1L);
    if (plat::Curl().curl_easy_perform(Handle(session_)) != CURLE_OK) {
        Disconnect();
        return false;
    }
    // Commands name paths from the login directory, wherever a listing left
    // the connection.
    char* entry = nullptr;
    if (plat::Curl().curl_easy_getinfo(Handle(session_), CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK &&
        entry)
        place_->entry_path = entry;
    return true;
}

std::string VurOzaFtp::Absolute(const std::string& path) const {
    assert(place_); // paths are resolved only while connected
    if (!path.empty() && path[0] == '/')
        return path;
    std::string base = place_->entry_path.empty() ? std::string("/") : place_->entry_path;
    if (base.back() != '/')
        base += '/';
    return base + path;
}

void VurOzaFtp::Disconnect() {
    if (session_)
        plat::Curl().curl_easy_cleanup(Handle(session_));
    session_ = nullptr;
    delete place_;
    place_ = nullptr;
}

void VurOzaFtp::PrepareRequest(const std::string& url) {
    assert(session_ && place_);
    CURL* curl = Handle(session_);
    plat::Curl().curl_easy_reset(curl);
    plat::Curl().curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    plat::Curl().curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    plat::Curl().curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    plat::Curl().curl_easy_setopt(curl, CURLOPT_FTPPORT,
                                  "-"); // active mode on the control connection's address
    plat::Curl().curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 1L);
    plat::Curl().curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(g_timeout_seconds));
    plat::Curl().curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                                  static_cast<long>(g_timeout_seconds));
    plat::Curl().curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS,
                                  static_cast<long>(g_timeout_seconds) * 1000L);
    // A transfer that stalls (under one byte a second) for that long fails.
    plat::Curl().curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    plat::Curl().curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(g_timeout_seconds));
    plat::Curl().curl_easy_setopt(curl, CURLOPT_PORT, place_->port);
    if (place_->has_user) {
        plat::Curl().curl_easy_setopt(curl, CURLOPT_USERNAME, place_->user.c_str());
        plat::Curl().curl_easy_setopt(curl, CURLOPT_PASSWORD, place_->password.c_str());
    }
}

std::string VurOzaFtp::UrlOf(const std::string& path, bool directory) const {
    assert(place_);
    std::string url = "ftp://" + place_->host + "/";
    size_t at = 0;
    while (at < path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(at, end - at);
        char* escaped =
            plat::Curl().curl_easy_escape(nullptr, segment.c_str(), static_cast<int>(segment.size()));
        if (escaped) {
            url += escaped;
            plat::Curl().curl_free(escaped);
        }
        if (end < path.size())
            url += '/';
        at = end + 1;
    }
    if (directory && !path.empty() && url.back() != '/')
        url += '/';
    return url;
}

bool VurOzaFtp::Command(const std::vector<std::string>& commands) {
    if (!Connect())
        return false;
    curl_slist* list = nullptr;
    for (const std::string& command : commands) {
        if (!IsSafeText(command)) {
            plat::Curl().curl_slist_free_all(list);
            return false;
        }
        list = plat::Curl().curl_slist_append(list, command.c_str());
    }
    PrepareRequest(UrlOf("", true));
    plat::Curl().curl_easy_setopt(Handle(session_), CURLOPT_NOBODY, 1L);
    plat::Curl().curl_easy_setopt(Handle(session_), CURLOPT_QUOTE, list);
    const CURLcode result = plat::Curl().curl_easy_perform(Handle(session_));
    plat::Curl().curl_slist_free_all(list);
    return result == CURLE_OK;
}

bool VurOzaFtp::ListOf(const std::string& directory, std::vector<VurOzaFtpEntry>& out) {
    out.clear();
    if (!Connect())
        return false;
    // A fresh listing: machine-readable (MLSD) where the server has it, else LIST.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string text;
        PrepareRequest(UrlOf(directory, true));
        CURL* curl = Handle(session_);
        if (attempt == 0)
            plat::Curl().curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "MLSD");
        plat::Curl().curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToString);
        plat::Curl().curl_easy_setopt(curl, CURLOPT_WRITEDATA, &text);
        if (plat::Curl().curl_easy_perform(curl) != CURLE_OK)
            continue;
        for (const std::string& line : Lines(text)) {
            VurOzaFtpEntry entry;
            bool skip = false;
            bool read_only = false;
            const bool parsed =
                attempt == 0 ? ParseMlsdLine(line, entry, skip, read_only) : ParseListLine(line, entry);
            if (!parsed || skip || entry.name == "." || entry.name == "..")
                continue;
            if (entry.name.size() > 255)
                entry.name.resize(255);
            out.push_back(std::move(entry));
        }
        return true;
    }
    return false;
}

bool VurOzaFtp::Find(VurOzaFtpEntry& out, bool* read_only) {
    if (!Connect())
        return false;
    std::string parent;
    std::string name;
    SplitPath(remote_path_, parent, name);
    if (name.empty()) { // the login directory itself
        out = VurOzaFtpEntry();
        out.directory = true;
        if (read_only)
            *read_only = false;
        return true;
    }
    // The parent's machine-readable listing also tells the permissions.
    std::string text;
    PrepareRequest(UrlOf(parent, true));
    CURL* curl = Handle(session_);
    plat::Curl().curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "MLSD");
    plat::Curl().curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToString);
    plat::Curl().curl_easy_setopt(curl, CURLOPT_WRITEDATA, &text);
    if (plat::Curl().curl_easy_perform(curl) == CURLE_OK) {
        for (const std::string& line : Lines(text)) {
            VurOzaFtpEntry entry;
            bool skip = false;
            bool entry_read_only = false;
            if (ParseMlsdLine(line, entry, skip, entry_read_only) && !skip && entry.name == name) {
                out = entry;
                if (read_only)
                    *read_only = entry_read_only;
                return true;
            }
        }
        return false;
    }
    std::vector<VurOzaFtpEntry> entries;
    if (!ListOf(parent, entries))
        return false;
    for (const VurOzaFtpEntry& entry : entries)
        if (entry.name == name) {
            out = entry;
            if (read_only)
                *read_only = false;
            return true;
        }
    return false;
}

bool VurOzaFtp::Delete() {
    if (!Connect())
        return false;
    return Command({"DELE " + Absolute(remote_path_)});
}

bool VurOzaFtp::Rename(const char* new_name) {
    if (!new_name || !Connect())
        return false;
    return Command({"RNFR " + Absolute(remote_path_), "RNTO " + Absolute(new_name)});
}

bool VurOzaFtp::Exists() {
    VurOzaFtpEntry entry;
    return Find(entry, nullptr);
}

bool VurOzaFtp::IsDirectory() {
    VurOzaFtpEntry entry;
    return Find(entry, nullptr) && entry.directory;
}

bool VurOzaFtp::IsReadOnly() {
    VurOzaFtpEntry entry;
    bool read_only = false;
    return Find(entry, &read_only) && read_only;
}

int64_t VurOzaFtp::GetSize() {
    VurOzaFtpEntry entry;
    if (!Find(entry, nullptr))
        return -1;
    return static_cast<int64_t>(static_cast<uint32_t>(entry.size));
}

int64_t VurOzaFtp::GetModificationTime() {
    if (!Connect())
        return -1;
    std::string parent;
    std::string name;
    SplitPath(remote_path_, parent, name);
    if (name.empty())
        return -1; // the login directory has no time of its own to ask for
    PrepareRequest(UrlOf(remote_path_, false));
    CURL* curl = Handle(session_);
    plat::Curl().curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    plat::Curl().curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);
    if (plat::Curl().curl_easy_perform(curl) != CURLE_OK)
        return -1;
    curl_off_t seconds = -1;
    if (plat::Curl().curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &seconds) != CURLE_OK)
        return -1;
    return seconds < 0 ? -1 : static_cast<int64_t>(seconds);
}

bool VurOzaFtp::Download(FILE* stream, bool binary) {
    assert(stream);
    if (!Connect())
        return false;
    PrepareRequest(UrlOf(remote_path_, false));
    CURL* curl = Handle(session_);
    plat::Curl().curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, binary ? 0L : 1L);
    plat::Curl().curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToStream);
    plat::Curl().curl_easy_setopt(curl, CURLOPT_WRITEDATA, stream);
    return plat::Curl().curl_easy_perform(curl) == CURLE_OK && std::fflush(stream) == 0;
}

bool VurOzaFtp::Upload(FILE* stream, bool binary) {
    assert(stream);
    if (!Connect())
        return false;
    PrepareRequest(UrlOf(remote_path_, false));
    CURL* curl = Handle(session_);
    plat::Curl().curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    plat::Curl().curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, binary ? 0L : 1L);
    plat::Curl().curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadFromStream);
    plat::Curl().curl_easy_setopt(curl, CURLOPT_READDATA, stream);
    return plat::Curl().curl_easy_perform(curl) == CURLE_OK;
}

bool VurOzaFtp::Transfer(const char* local_path, bool upload) {
    if (!local_path || !Connect())
        return false;
    if (upload) {
        FILE* in = std::fopen(local_path, "rb");
        if (!in)
            return false;
        const bool ok = Upload(in, true);
        std::fclose(in);
        return ok;
    }
    // Fetched beside the target first, so that a failed download keeps the old file.
    // Made anew (as a new file is), never through a link or over a file
    // left there.
    std::string part = std::string(local_path) + ".part";
    const int made = plat::CreateBeside(part, std::string());
    if (made < 0)
        return false;
    FILE* out = fdopen(made, "wb");
    if (!out) {
        ::close(made);
        std::remove(part.c_str());
        return false;
    }
    bool ok = Download(out, true);
    ok = std::fclose(out) == 0 && ok;
    if (ok && std::rename(part.c_str(), local_path) == 0)
        return true;
    std::remove(part.c_str());
    return false;
}

bool VurOzaFtp::CreateDirectory() {
    if (!Connect())
        return false;
    return Command({"MKD " + Absolute(remote_path_)});
}

bool VurOzaFtp::RemoveDirectory() {
    if (!Connect())
        return false;
    return Command({"RMD " + Absolute(remote_path_)});
}

std::vector<VurOzaFtpEntry> VurOzaFtp::List() {
    std::vector<VurOzaFtpEntry> entries;
    // A directory is told by its own path, not by what its listing begins with.
    if (!IsDirectory())
        return entries;
    std::string path = remote_path_;
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    if (!ListOf(path, entries))
        entries.clear();
    return entries;
}

// ---- VurOzaFtpFile ----

VurOzaFtpFile::~VurOzaFtpFile() {
    (void)Close();
}

bool VurOzaFtpFile::Open(bool write, bool binary) {
    if (spool_ || !Connect())
        return false;
    FILE* spool = std::tmpfile();
    if (!spool) {
        Disconnect();
        return false;
    }
    // Reading fetches the whole file now; writing creates it empty on the
    // server, so that a path that cannot be written fails here.
    const bool ok = write ? Upload(spool, binary) : Download(spool, binary);
    if (!ok) {
        std::fclose(spool);
        Disconnect();
        return false;
    }
    std::rewind(spool);
    spool_ = spool;
    write_ = write;
    binary_ = binary;
    return true;
}

bool VurOzaFtpFile::Close() {
    if (!spool_)
        return false;
    bool ok = true;
    if (write_) {
        ok = std::fflush(spool_) == 0 && std::ferror(spool_) == 0;
        std::rewind(spool_);
        ok = ok && Upload(spool_, binary_);
    }
    std::fclose(spool_);
    spool_ = nullptr;
    Disconnect();
    return ok;
}

int32_t VurOzaFtpFile::Read(void* buffer, int32_t size) {
    if (!spool_ || write_ || size <= 0)
        return 0;
    assert(buffer);
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(size), spool_));
}

int32_t VurOzaFtpFile::Write(const void* buffer, int32_t size) {
    if (!spool_ || !write_ || size <= 0)
        return 0;
    assert(buffer);
    const size_t n = std::fwrite(buffer, 1, static_cast<size_t>(size), spool_);
    return n == static_cast<size_t>(size) ? size : 0;
}

bool VurOzaFtpFile::Delete() {
    (void)Close();
    return VurOzaFtp::Delete();
}
