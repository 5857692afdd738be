/*
 * Turns location texts into file and directory objects and holds the default copy and listing code
 * of their base classes. CreateFileFor and CreateDirFor split the text, look the protocol up in
 * one registry and call the creator found there, so a protocol must be registered before its
 * locations work. CopyFrom tries the source's own CopyTo and falls back to StreamFrom, which works
 * through Open, Read and Write. A separate list holds the files of the print actions.
 */
#include "xi/classes/file_protocols.h"

#include <cstring>
#include <memory>

namespace {

std::vector<XiHandle<ProtocolHandlerImp>>& Registry() {
    static std::vector<XiHandle<ProtocolHandlerImp>> registry;
    return registry;
}

std::vector<XiHandle<XiFsFileImp>>& OpenPrintFiles() {
    static std::vector<XiHandle<XiFsFileImp>> files;
    return files;
}

// Protocol names match exactly: "FTP" is not "ftp".
ProtocolHandlerImp* FindHandler(const char* name) {
    for (const XiHandle<ProtocolHandlerImp>& handler : Registry())
        if (std::strcmp(handler->GetName().c_str(), name) == 0)
            return handler.Get();
    return nullptr;
}

ProtocolHandlerImp& FindOrAddHandler(const XiString& name) {
    if (ProtocolHandlerImp* handler = FindHandler(name.c_str()))
        return *handler;
    Registry().push_back(XiMake<ProtocolHandlerImp>(name));
    // The reference is to the handler object, not to the vector's slot, so it stays good when
    // later registrations grow the vector.
    return *Registry().back();
}

// The handler for a location, with the path its creators take.
ProtocolHandlerImp* HandlerFor(const XiString& text, XiString& path) {
    XiLocation location = SplitLocation(text);
    if (location.protocol == "invalid")
        return nullptr;
    path = location.path;
    return FindHandler(location.protocol.c_str());
}

// Closes an open file when it goes out of scope.
class CloseGuard {
public:
    explicit CloseGuard(XiFsFileImp& file) : file_(&file) {}
    ~CloseGuard() {
        if (file_)
            (void)file_->Close();
    }
    // Closes now; the answer of the close.
    bool Close() {
        XiFsFileImp* file = file_;
        file_ = nullptr;
        return file->Close();
    }
    CloseGuard(const CloseGuard&) = delete;
    CloseGuard& operator=(const CloseGuard&) = delete;

private:
    XiFsFileImp* file_;
};

} // namespace

// ---- XiFsFileImp ----

bool XiFsFileImp::CopyFrom(XiFsFileImp& source, bool overwrite) {
    if (source.CopyTo(*this, overwrite))
        return true;
    if (!overwrite && Exists())
        return false;
    // The exclusive flag covers a file that appears between Exists and Open. Without overwrite the
    // mode is 2 + 8 + 16 = 26, with it 10.
    return StreamFrom(source, kXiFsOpenWrite | kXiFsOpenBinary | (overwrite ? 0 : kXiFsOpenExclusive));
}

bool XiFsFileImp::StreamFrom(XiFsFileImp& source, int32_t mode) {
    // The source is opened first: opening the target for writing truncates it, which must not
    // happen when the source cannot be read.
    if (!source.Open(kXiFsOpenRead | kXiFsOpenBinary))
        return false;
    CloseGuard source_guard(source);
    if (!Open(mode))
        return false;
    CloseGuard target_guard(*this);
    std::unique_ptr<char[]> buffer(new char[kCopyChunk]);
    bool ok = true;
    for (;;) {
        const int32_t n = source.Read(buffer.get(), kCopyChunk);
        if (n <= 0)
            break;
        if (Write(buffer.get(), n) != n) {
            ok = false; // a full disk must not pass for a copy
            break;
        }
    }
    // A read of 0 or less ends the loop at the end and on an error alike, so HasError has to tell
    // them apart.
    ok = source.HasError() == 0 && ok;
    ok = target_guard.Close() && ok;
    (void)source_guard.Close();
    return ok;
}

bool XiFsFileImp::CopyTo(XiFsFileImp&, bool) {
    return false;
}

// ---- XiFsDirImp ----

int32_t XiFsDirImp::GetCount() {
    if (cursor_ < 0) {
        (void)Load();
        // Set even when Load fails, so later calls do not repeat the listing; a Next that follows
        // starts at the first entry without listing again.
        cursor_ = 0;
    }
    return static_cast<int32_t>(entries_.size());
}

const XiFsDirEntry* XiFsDirImp::First() {
    (void)Load();
    cursor_ = 0;
    return Next();
}

const XiFsDirEntry* XiFsDirImp::Next() {
    if (cursor_ < 0)
        return First();
    if (cursor_ >= static_cast<int32_t>(entries_.size()))
        return nullptr;
    // The pointer leads into entries_ and is good only until the next listing.
    return &entries_[static_cast<size_t>(cursor_++)];
}

// ---- ProtocolHandlerImp and the registry ----

XiHandle<XiFsFileImp> ProtocolHandlerImp::CreateFile(const XiString& path) const {
    return XiHandle<XiFsFileImp>(file_creator_ ? file_creator_(path) : nullptr);
}

XiHandle<XiFsDirImp> ProtocolHandlerImp::CreateDir(const XiString& path) const {
    return XiHandle<XiFsDirImp>(dir_creator_ ? dir_creator_(path) : nullptr);
}

void RegisterFileProtocol(const XiString& name, XiFsFileCreator creator) {
    FindOrAddHandler(name).SetFileCreator(creator);
}

void RegisterDirProtocol(const XiString& name, XiFsDirCreator creator) {
    FindOrAddHandler(name).SetDirCreator(creator);
}

void ClearProtocols() {
    Registry().clear();
}

XiLocation SplitLocation(const XiString& text) {
    const char* chars = text.c_str();
    const char* colon = std::strchr(chars, ':');
    if (!colon || colon - chars == 1)
        return {XiString("file"), text};
    const bool backslashes = colon[1] == '\\' && colon[2] == '\\';
    const bool slashes = colon[1] == '/' && colon[2] == '/';
    if (!backslashes && !slashes)
        return {XiString("invalid"), text};
    return {XiString(chars, static_cast<int32_t>(colon - chars)), XiString(colon + 3)};
}

XiHandle<XiFsFileImp> CreateFileFor(const XiString& text) {
    XiString path;
    ProtocolHandlerImp* handler = HandlerFor(text, path);
    return handler ? handler->CreateFile(path) : XiHandle<XiFsFileImp>();
}

XiHandle<XiFsDirImp> CreateDirFor(const XiString& text) {
    XiString path;
    ProtocolHandlerImp* handler = HandlerFor(text, path);
    return handler ? handler->CreateDir(path) : XiHandle<XiFsDirImp>();
}

// ---- files of the print-file actions ----

void AddOpenPrintFile(const XiHandle<XiFsFileImp>& file) {
    if (file.IsSet())
        OpenPrintFiles().push_back(file);
}

bool IsOpenPrintFile(const XiFsFileImp* file) {
    for (const XiHandle<XiFsFileImp>& listed : OpenPrintFiles())
        if (listed.Get() == file)
            return true;
    return false;
}

void RemoveOpenPrintFile(const XiFsFileImp* file) {
    std::vector<XiHandle<XiFsFileImp>>& files = OpenPrintFiles();
    for (auto it = files.begin(); it != files.end(); ++it)
        if (it->Get() == file) {
            // Takes out one entry and does not close the file. The erase invalidates the iterator,
            // so the loop must end here.
            files.erase(it);
            return;
        }
}

void CloseOpenPrintFiles() {
    std::vector<XiHandle<XiFsFileImp>> files;
    // The list is emptied before the closing starts, so a Close that led to RemoveOpenPrintFile
    // could not disturb the loop below.
    files.swap(OpenPrintFiles());
    for (const XiHandle<XiFsFileImp>& file : files)
        (void)file->Close();
}
