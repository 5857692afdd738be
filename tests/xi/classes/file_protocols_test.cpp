/*
 * Tests how a location splits into protocol and path, how registered creators turn it into file
 * and directory objects, and how a copy brings the bytes of another file object to disk. A file
 * held in memory plays the source and records its reads and CopyTo calls, which shows the way
 * CopyFrom went. Further copies run into a full disk, a file size limit and a folder closed to
 * writing, and most of them check what is left on the disk. Registered handlers are shared by the
 * whole process, so the fixture registers the disk protocol before each of its tests and clears
 * the handlers afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "file_test_dir.h"
#include "platform/os/raw_file.h"
#include "tests/core/file_size_limit.h"
#include "xi/classes/disk_files.h"
#include "xi/classes/file_protocols.h"

namespace {

// A file in memory of a protocol of the test's own: it records the sizes its
// reads answer, and its CopyTo answers what the test asks.
class MemoryFile : public XiFsFileImp {
public:
    explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}

    bool Open(int32_t mode) override {
        // Refuses a second Open without a Close between, and a mode that asks for neither reading
        // nor writing.
        if (open_ || !(mode & (kXiFsOpenRead | kXiFsOpenWrite)))
            return false;
        open_ = true;
        // Reading restarts at the first byte on each Open, which lets one source serve several
        // copies in a row.
        at_ = 0;
        return true;
    }
    bool Close() override {
        // Answers whether the file was open, so a second Close in a row gives false.
        const bool was = open_;
        open_ = false;
        return was;
    }
    XiString GetName() const override { return XiString("memory"); }
    int32_t GetChar() override {
        // The cast keeps a byte of 0xFF at 255; as a signed char it would come out as -1 and look
        // like the end.
        return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : -1;
    }
    int32_t Write(const void* buffer, int32_t size) override {
        bytes_.append(static_cast<const char*>(buffer), static_cast<size_t>(size));
        return size;
    }
    int32_t Read(void* buffer, int32_t size) override {
        // The position never passes the size, so the subtraction cannot wrap. At the end n is 0,
        // and that empty read is recorded too.
        const size_t n = std::min(bytes_.size() - at_, static_cast<size_t>(size));
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        reads.push_back(static_cast<int32_t>(n));
        return static_cast<int32_t>(n);
    }
    bool Rename(const XiString&) override { return false; }
    bool Delete() override { return false; }
    int32_t HasError() const override { return 0; }
    bool Exists() override { return true; }
    bool IsReadOnly() override { return false; }
    bool IsDirectory() override { return false; }
    bool SetReadOnly(bool) override { return false; }
    int64_t GetSize() override { return static_cast<int64_t>(bytes_.size()); }
    XiString GetProtocol() const override { return XiString("memory"); }
    bool CopyTo(XiFsFileImp&, bool) override {
        // Moves no bytes even when it answers true, so a target that stays absent proves the
        // caller relied on this answer.
        ++copy_to_calls;
        return copy_to_answer;
    }

    std::vector<int32_t> reads;
    bool copy_to_answer = false;
    int copy_to_calls = 0;

private:
    std::string bytes_;
    size_t at_ = 0;
    bool open_ = false;
};

XiFsFileImp* MakeMemoryFile(const XiString& path) {
    // The path text becomes the file's content. The new object is handed over as a raw pointer for
    // the caller to own.
    return new MemoryFile(path.c_str());
}
XiFsDirImp* MakeNoDir(const XiString&) {
    return nullptr;
}

class FileProtocols : public FileTestDir {
protected:
    void SetUp() override {
        FileTestDir::SetUp();
        RegisterDiskProtocol();
    }
    void TearDown() override {
        ClearProtocols();
        FileTestDir::TearDown();
    }
};

TEST(XiLocation, SplitsProtocolAndPath) {
    // A single letter before the colon counts as a drive, so "x:/a" is a plain file path. A longer
    // name needs two slashes or two backslashes after its colon; without them the protocol is
    // "invalid" and the path keeps the whole text, as with "abc:/a". Letter case is kept.
    struct Case {
        const char* text;
        const char* protocol;
        const char* path;
    } cases[] = {
        {"C:\\data\\a.txt", "file", "C:\\data\\a.txt"},
        {"data/a.txt", "file", "data/a.txt"},
        {"x:/a", "file", "x:/a"},
        {"ftp://host/a.txt", "ftp", "host/a.txt"},
        {"server:\\\\box\\a", "server", "box\\a"},
        {"abc:/a", "invalid", "abc:/a"},
        {"FTP://h/a", "FTP", "h/a"},
        {"ab:", "invalid", "ab:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const XiLocation location = SplitLocation(XiString(c.text));
        EXPECT_STREQ(location.protocol.c_str(), c.protocol);
        EXPECT_STREQ(location.path.c_str(), c.path);
    }
}

TEST_F(FileProtocols, LocationsResolveThroughTheRegisteredHandlers) {
    // GetProtocol is answered by the object, not taken from the location, so an "ftp" location
    // shows up as "memory" in the table below.
    RegisterFileProtocol(XiString("ftp"), MakeMemoryFile);
    struct Case {
        const char* text;
        const char* protocol; // null: no object
        const char* name;
    } cases[] = {
        {"C:\\a.txt", "file", "C:\\a.txt"},
        {"data/a.txt", "file", "data/a.txt"},
        {"x:/a", "file", "x:/a"},
        {"ftp://host/a.txt", "memory", "memory"},
        {"abc:/a", nullptr, nullptr},
        {"FTP://h/a", nullptr, nullptr}, // names match with their letter case
        {"gopher://h/a", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XiHandle<XiFsFileImp> file = CreateFileFor(XiString(c.text));
        if (!c.protocol) {
            EXPECT_TRUE(file.IsNull());
            continue;
        }
        ASSERT_TRUE(file.IsSet());
        EXPECT_STREQ(file->GetProtocol().c_str(), c.protocol);
        EXPECT_STREQ(file->GetName().c_str(), c.name);
    }
    // "ftp" has a file creator only; a directory creator completes the same handler.
    EXPECT_TRUE(CreateDirFor(XiString("ftp://host/d")).IsNull());
    RegisterDirProtocol(XiString("ftp"), MakeNoDir);
    EXPECT_TRUE(CreateDirFor(XiString("ftp://host/d")).IsNull()) << "a creator that answers none";
    EXPECT_TRUE(CreateFileFor(XiString("ftp://host/a")).IsSet()) << "the file creator stays";
    // Plain paths go through a registered handler like the others, so after clearing even
    // "data/a.txt" gives no object.
    ClearProtocols();
    EXPECT_TRUE(CreateFileFor(XiString("data/a.txt")).IsNull());
}

TEST_F(FileProtocols, GenericCopyAsksTheSourceFirstThenReadsInChunks) {
    const std::string bytes(150000, 'q');
    MemoryFile source(bytes);
    // With the source claiming success, CopyFrom answers true without reading anything itself.
    source.copy_to_answer = true;
    XiFsDiskFileImp target(XiString(Path("t.bin").c_str()));
    EXPECT_TRUE(target.CopyFrom(source, false));
    EXPECT_EQ(source.copy_to_calls, 1);
    EXPECT_FALSE(target.Exists()) << "the source's own copy did the work";

    source.copy_to_answer = false;
    EXPECT_TRUE(target.CopyFrom(source, false));
    // 64000 + 64000 + 22000 makes the 150000 bytes, and the read of 0 ends the loop. The list is
    // never cleared, so it has to be compared before the later copies add to it.
    EXPECT_EQ(source.reads, (std::vector<int32_t>{64000, 64000, 22000, 0}));
    EXPECT_EQ(ReadFile("t.bin"), bytes);

    WriteFile("t.bin", "old");
    EXPECT_FALSE(target.CopyFrom(source, false)) << "no overwrite";
    EXPECT_EQ(ReadFile("t.bin"), "old");
    EXPECT_TRUE(target.CopyFrom(source, true));
    EXPECT_EQ(ReadFile("t.bin").size(), bytes.size());
}

// The observer is a plain function without captures, so the test passes it the list and the
// target's path through these two globals.
std::vector<int64_t>* g_folderSyncs = nullptr; // the target's size at each folder sync, -1: absent
std::string g_syncedTarget;

bool SeeFolderSyncs(plat::RawFileOp op, int, const char*, int64_t, const void*, int64_t) {
    if (op == plat::RawFileOp::kSyncFolder) {
        struct stat info {};
        // The size tells the order of the steps. For a 70000-byte copy over "old", a sync before
        // the move would record 3, and one after it 70000; for a new file the early sync would
        // record -1.
        g_folderSyncs->push_back(::stat(g_syncedTarget.c_str(), &info) == 0 ? info.st_size : -1);
    }
    return true;
}

// A copy that answers true is on the disk under its name: the folder is
// synced once, after the copy took the name, new or replaced.
TEST_F(FileProtocols, AGenericCopySyncsTheFolderAfterTheMove) {
    const std::string bytes(70000, 'm');
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "over a file" : "a new file");
        if (overwrite)
            WriteFile("synced.bin", "old");
        MemoryFile source(bytes);
        XiFsDiskFileImp target(XiString(Path("synced.bin").c_str()));
        std::vector<int64_t> syncs;
        g_folderSyncs = &syncs;
        g_syncedTarget = Path("synced.bin");
        // Installed only once both globals are set, and removed before the list pointer is
        // cleared, because the observer uses that pointer without a check.
        plat::SetRawFileObserver(SeeFolderSyncs);
        const bool copied = target.CopyFrom(source, overwrite);
        plat::SetRawFileObserver(nullptr);
        g_folderSyncs = nullptr;
        EXPECT_TRUE(copied);
        // A list of exactly one entry checks both things: a second sync would add an entry, and a
        // sync made too early would carry another size.
        EXPECT_EQ(syncs, std::vector<int64_t>{static_cast<int64_t>(bytes.size())});
        EXPECT_TRUE(ReadFile("synced.bin") == bytes);
        EXPECT_TRUE(target.Delete());
    }
}

TEST_F(FileProtocols, GenericCopyOntoAFullDiskFails) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    MemoryFile source(std::string(150000, 'q'));
    // This device can be opened, but writes to it fail for lack of space. Its name already exists,
    // so overwrite has to be true, or the copy would be refused before it wrote anything.
    XiFsDiskFileImp full(XiString("/dev/full"));
    EXPECT_FALSE(full.CopyFrom(source, true));
    XiFsDiskFileImp plain(XiString(Path("p.bin").c_str()));
    EXPECT_FALSE(full.CopyFrom(plain, true)) << "the disk copy too";
}

TEST_F(FileProtocols, AGenericCopyCutShortLeavesTheDiskTargetAsItWas) {
    const std::string bytes(150000, 'q');
    struct Case {
        const char* name;
        const char* old; // the target before; nullptr: none
        bool overwrite;
    } cases[] = {
        {"over a file", "old", true},
        {"a new file", nullptr, true},
        {"a new file, exclusive", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a target; removing a file that is not there is no error.
        std::filesystem::remove(Path("t.bin"));
        if (c.old)
            WriteFile("t.bin", c.old);
        MemoryFile source(bytes);
        XiFsDiskFileImp target(XiString(Path("t.bin").c_str()));
        {
            // The limit is 65536 bytes: the first chunk of 64000 fits and the second crosses it,
            // so the copy breaks off after some bytes were written. The braces end the limit's
            // life before the checks that follow.
            qn_test::FileSizeLimit limit(64 * 1024);
            ASSERT_TRUE(limit.IsSet());
            EXPECT_FALSE(target.CopyFrom(source, c.overwrite));
        }
        EXPECT_EQ(std::filesystem::exists(Path("t.bin")), c.old != nullptr);
        EXPECT_EQ(ReadFile("t.bin"), c.old ? c.old : "");
        // Counts everything in the folder: 1 when the old target stays, 0 when there was none. A
        // partly written file under another name would raise the count.
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()),
            c.old ? 1 : 0)
            << "nothing left beside the target";
    }
}

TEST_F(FileProtocols, AFileThatMayBeWrittenInAFolderThatMayNotIsStillCopiedOver) {
    WriteFile("source.txt", "disk");
    std::filesystem::create_directories(Path("shut"));
    WriteFile("shut/disk.txt", "old");
    WriteFile("shut/memory.txt", "old");
    // chmod ignores the umask, so these files are open to the unprivileged user that the child may
    // become.
    for (const char* name : {"source.txt", "shut/disk.txt", "shut/memory.txt"})
        ::chmod(Path(name).c_str(), 0666);
    // Root may write any folder: the copy runs as nobody then.
    const bool root = ::geteuid() == 0;
    ::chmod(Path("shut").c_str(), root ? 0755 : 0555);
    // Empties the stdio buffers so that the child does not inherit pending output and print it a
    // second time.
    std::fflush(nullptr);
    // A process cannot take root back after giving it up for good, so only a child does so and the
    // test runner keeps its rights.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, since after setuid the process would no longer be allowed to
        // change it. Status 8 sets this failure apart from the copy results.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(8);
        XiFsDiskFileImp source(XiString(Path("source.txt").c_str()));
        XiFsDiskFileImp disk(XiString(Path("shut/disk.txt").c_str()));
        XiFsDiskFileImp memory(XiString(Path("shut/memory.txt").c_str()));
        MemoryFile remote("memory");
        // This copy must fail: a new name needs write permission on the folder, while an existing
        // file can be written in place. Each wrong result sets its own bit, so a status of 5 means
        // that the disk copy failed and the new file was made.
        XiFsDiskFileImp added(XiString(Path("shut/new.txt").c_str()));
        MemoryFile another("new");
        ::_exit((disk.CopyFrom(source, true) ? 0 : 1) | (memory.CopyFrom(remote, true) ? 0 : 2) |
                (added.CopyFrom(another, true) ? 4 : 0));
    }
    // If fork fails, waitpid is called with -1 and may return -1 as well, which passes the next
    // check. The status then keeps this value, which is no normal exit, and WIFEXITED reports it.
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(Path("shut").c_str(), 0755);
    // Comes after the folder's mode is restored, so a failure here does not leave a folder that
    // cannot be emptied.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: disk to disk, 2: memory to disk failed; 4: a new file was made";
    EXPECT_EQ(ReadFile("shut/disk.txt"), "disk");
    EXPECT_EQ(ReadFile("shut/memory.txt"), "memory");
}

TEST_F(FileProtocols, DirectoriesListLazilyAndAgainOnFirst) {
    WriteFile("b.txt", "bb");
    XiHandle<XiFsDirImp> dir = CreateDirFor(XiString(dir_.c_str()));
    ASSERT_TRUE(dir.IsSet());
    std::vector<std::string> names;
    // The first Next makes the listing, which includes "." and "..".
    while (const XiFsDirEntry* entry = dir->Next())
        names.push_back(entry->name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "b.txt"}));
    EXPECT_EQ(dir->Next(), nullptr) << "none after the last until First";
    WriteFile("a.txt", "a");
    // The count still comes from the listing made before a.txt was written.
    EXPECT_EQ(dir->GetCount(), 3) << "GetCount does not list again";
    // First lists the folder again, so the count below rises to 4: ".", "..", "a.txt" and "b.txt".
    const XiFsDirEntry* first = dir->First();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name.c_str(), ".");
    EXPECT_EQ(dir->GetCount(), 4);
}

TEST_F(FileProtocols, OpenPrintFilesAreClosedAtShutdown) {
    WriteFile("a.txt", "a");
    XiHandle<XiFsFileImp> file = CreateFileFor(XiString(Path("a.txt").c_str()));
    // A second object for the same path: a lookup by name would confuse it with the first.
    XiHandle<XiFsFileImp> other = CreateFileFor(XiString(Path("a.txt").c_str()));
    ASSERT_TRUE(file->Open(kXiFsOpenRead));
    AddOpenPrintFile(file);
    EXPECT_TRUE(IsOpenPrintFile(file.Get()));
    EXPECT_FALSE(IsOpenPrintFile(other.Get())) << "by identity, not by name";
    CloseOpenPrintFiles();
    EXPECT_FALSE(IsOpenPrintFile(file.Get()));
    // Close answers true only for an open file, so false shows that the shutdown call really
    // closed it and did not just drop it from the list.
    EXPECT_FALSE(file->Close()) << "already closed";
    // This file was never opened: being on the list depends on adding and removing alone.
    AddOpenPrintFile(other);
    RemoveOpenPrintFile(other.Get());
    EXPECT_FALSE(IsOpenPrintFile(other.Get()));
}

} // namespace
