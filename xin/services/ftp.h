#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// FTP connections of the native layer, over libcurl. A connection is made
// for one URL, "ftp://" followed by [user[:password]@]host[:port]/path, and
// connects on demand: the first operation logs in, and the login is kept
// for the operations after it until Disconnect. Transfers run in active
// mode; the control connection and every data connection time out, so a
// dead server answers failure instead of blocking for ever. Nothing is
// reported: failures are the answers false, 0 or -1. GUI thread only (each
// operation blocks for its whole duration).

// One name of a remote listing.
struct VurOzaFtpEntry {
    std::string name; // at most 255 characters
    bool directory = false;
    int32_t size = 0; // the low 32 bits of the remote length
};

class VurOzaFtp {
public:
    // path: the URL without "ftp://".
    explicit VurOzaFtp(const char* path);
    virtual ~VurOzaFtp();
    VurOzaFtp(const VurOzaFtp&) = delete;
    VurOzaFtp& operator=(const VurOzaFtp&) = delete;

    // True when connected (logged in); a failure leaves nothing open.
    [[nodiscard]] bool Connect();
    void Disconnect();
    // Remote operations on the URL's path; each connects first.
    [[nodiscard]] bool Delete();
    // The new name is taken unchanged (relative to the login directory).
    [[nodiscard]] bool Rename(const char* new_name);
    bool Exists();
    bool IsDirectory();
    bool IsReadOnly();
    // The length (low 32 bits); -1 when nothing is found or no connection.
    int64_t GetSize();
    // Seconds since 1 January 1970 of the remote file's last change, as the
    // server reports it (MDTM); -1 when it reports none or cannot be asked.
    int64_t GetModificationTime();
    // Binary transfer between the remote path and a local file: upload sends
    // the local file, download replaces the local file by the remote one.
    [[nodiscard]] bool Transfer(const char* local_path, bool upload);
    const std::string& GetName() const noexcept { return url_; }
    [[nodiscard]] bool CreateDirectory();
    [[nodiscard]] bool RemoveDirectory();
    // The entries of the remote directory, "." and ".." left out; empty
    // when the path is not a directory or cannot be listed.
    std::vector<VurOzaFtpEntry> List();

protected:
    // A file transfer of the remote path between the server and stream.
    bool Download(FILE* stream, bool binary);
    bool Upload(FILE* stream, bool binary);

private:
    struct Place; // host, port, login and path taken from the URL
    // The URL of a remote path (segments escaped); a directory ends in '/'.
    std::string UrlOf(const std::string& path, bool directory) const;
    // A path of the URL or a name given, from the root: relative ones are
    // taken from the login directory.
    std::string Absolute(const std::string& path) const;
    // Raw commands after the login.
    bool Command(const std::vector<std::string>& commands);
    // The listing of a remote directory; false when it cannot be had.
    bool ListOf(const std::string& directory, std::vector<VurOzaFtpEntry>& out);
    // The entry of the remote path in its parent's listing.
    bool Find(VurOzaFtpEntry& out, bool* read_only);
    // Sets the session up afresh for one request to the URL: active mode,
    // the timeouts, the port and the login.
    void PrepareRequest(const std::string& url);

    std::string url_;         // "ftp://" and the path given
    void* session_ = nullptr; // the curl handle with its login, or null
    std::string remote_path_; // the object part of the URL, filled when connecting
    Place* place_ = nullptr;  // filled when connecting
};

// A remote file opened for reading or writing. The transfer goes through a
// temporary local copy: opening for reading fetches the file, opening for
// writing creates it empty on the server, and closing sends what was
// written. Closing the transfer also ends the connection.
class VurOzaFtpFile : public VurOzaFtp {
public:
    explicit VurOzaFtpFile(const char* path) : VurOzaFtp(path) {}
    ~VurOzaFtpFile() override;

    // False when already open or when the file cannot be reached.
    [[nodiscard]] bool Open(bool write, bool binary);
    // False when nothing was open or when sending the written bytes failed.
    [[nodiscard]] bool Close();
    int32_t Read(void* buffer, int32_t size);
    int32_t Write(const void* buffer, int32_t size);
    bool IsOpen() const noexcept { return spool_ != nullptr; }
    // Closes an open transfer first.
    [[nodiscard]] bool Delete();

private:
    FILE* spool_ = nullptr; // the local copy while open
    bool write_ = false;
    bool binary_ = true;
};

// A remote directory; the base's operations serve it.
class VurOzaFtpDir : public VurOzaFtp {
public:
    explicit VurOzaFtpDir(const char* path) : VurOzaFtp(path) {}
};

namespace xin_test {
// Seconds that connecting and each server answer may take (default 20).
void FtpTimeoutSet(int32_t seconds);
} // namespace xin_test
