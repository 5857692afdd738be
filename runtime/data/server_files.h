#pragma once

#include <cstdint>

#include "core/string.h"
#include "xi/classes/file_protocols.h"

// Files and folders kept by the application server, under the protocol
// "server". Every operation is one request over the application's session;
// without a session each answers false, 0 or -1 and sends nothing. Failures
// are answers only: nothing is reported.

// A file on the server. While open it holds the server's handle and a
// read-ahead buffer of one block; each Read sends at most one request.
class XiFsServerFileImp : public XiFsFileImp {
    XI_TYPE_KIND(XiFsServerFileImp, XiFsFileImp)

public:
    explicit XiFsServerFileImp(const XiString& path) : path_(path) {}
    ~XiFsServerFileImp() override;

    XiFsServerFileImp(const XiFsServerFileImp&) = delete;
    XiFsServerFileImp& operator=(const XiFsServerFileImp&) = delete;

    // The mode flags pass through to the server; a fresh open starts with an
    // empty read-ahead buffer.
    [[nodiscard]] bool Open(int32_t mode) override;
    // False when no file is open; the handle is forgotten either way.
    [[nodiscard]] bool Close() override;
    XiString GetName() const override { return path_; }
    // The next byte as 0-255; -1 at the end or when nothing could be read.
    int32_t GetChar() override;
    [[nodiscard]] int32_t Write(const void* buffer, int32_t size) override;
    int32_t Read(void* buffer, int32_t size) override;
    // The object keeps its own path: later operations still use the old name.
    [[nodiscard]] bool Rename(const XiString& newName) override;
    [[nodiscard]] bool Delete() override;
    int32_t HasError() const override { return 0; }
    bool Exists() override;
    bool IsReadOnly() override;
    bool IsDirectory() override;
    [[nodiscard]] bool SetReadOnly(bool flag) override;
    // 0 without a session or reply, -1 when the reply holds no size.
    int64_t GetSize() override;
    XiString GetProtocol() const override { return XiString("server"); }

    // The size of the read-ahead buffer and of every read request.
    static constexpr uint32_t kBlockSize = 4096;

private:
    bool QueryAttribute(int32_t tag);
    // Up to size bytes from the buffer; the count taken.
    // REQUIRES: out holds size bytes.
    uint32_t TakeBuffered(uint8_t* out, uint32_t size);

    XiString path_;         // the file's name on the server
    int32_t handle_ = 0;    // the server's handle; 0 while no file is open
    uint32_t buffered_ = 0; // unread bytes in the buffer
    uint32_t offset_ = 0;   // the next unread byte in the buffer
    uint8_t buffer_[kBlockSize] = {};
};

// A folder on the server; its listing comes in one binary block.
class XiFsServerDirImp : public XiFsDirImp {
    XI_TYPE_KIND(XiFsServerDirImp, XiFsDirImp)

public:
    explicit XiFsServerDirImp(const XiString& path) : XiFsDirImp(path) {}

    [[nodiscard]] bool Create() override;
    [[nodiscard]] bool Remove() override;
    // A listing whose counts or lengths run past its data is refused whole.
    bool Load() override;

    // Parses a listing block into entries; false (out unchanged) when it is
    // malformed.
    static bool ParseListing(const uint8_t* data, uint32_t size, std::vector<XiFsDirEntry>& out);
};

// Registers both creators under "server".
void RegisterServerProtocol();
