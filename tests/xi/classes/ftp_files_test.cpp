/*
 * Runs the FTP file and directory objects against a real server process whose root is the test's
 * "site" folder. A result can therefore be checked from two sides: through the object over FTP,
 * and straight on disk with ReadFile and WriteFile, which bypass the server. The fixture starts
 * the server and registers the ftp and disk protocols, which CreateFileFor and CreateDirFor need
 * to turn a location into an object. The last test adds a port without a listener and a socket
 * that stays silent.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "file_test_dir.h"
#include "ftp_server.h"
#include "tests/platform/gdi/pdf_check.h"
#include "xi/classes/disk_files.h"
#include "xi/classes/ftp_files.h"

namespace {

// Goes through c_str(), so a text holding a zero byte would be cut there; locations and paths hold
// none.
XiString Text(const std::string& s) {
    return XiString(s.c_str());
}

// A server over the test's folder "site"; local files go beside it.
class FtpFiles : public FileTestDir {
protected:
    // The base must run first because dir_ is empty until then, and "site" must exist before the
    // server is started on it. A skip leaves this method at once, before the protocols are
    // registered, but GoogleTest still calls TearDown; Stop does nothing when no process is
    // running.
    void SetUp() override {
        FileTestDir::SetUp();
        std::filesystem::create_directories(dir_ / "site");
        if (!server_.Start((dir_ / "site").string()))
            GTEST_SKIP() << "no FTP server (python3-pyftpdlib)";
        RegisterFtpProtocol();
        RegisterDiskProtocol();
    }
    void TearDown() override {
        ClearProtocols();
        // The server works inside the folder, so it has to end before the base removes it.
        server_.Stop();
        FileTestDir::TearDown();
    }
    // The location contains the server's port, so this is of use only after Start has chosen one.
    XiHandle<XiFsFileImp> Remote(const std::string& path) {
        return CreateFileFor(Text("ftp://" + server_.Place(path)));
    }
    std::string Site(const std::string& name) const { return "site/" + name; }
    // What the curl tool fetches from the server.
    std::string CurlFetch(const std::string& path) const {
        // With --ftp-port the server opens the data connection back to curl (active mode), and "-"
        // takes the address of the control connection. The location stands in single quotes for
        // the shell, so a path must not contain one.
        return qn_test::CommandOutput("curl -s --ftp-port - 'ftp://" + server_.Place(path) + "'");
    }

    FtpTestServer server_;
};

TEST_F(FtpFiles, OpenModesReadWriteAndRefuse) {
    WriteFile(Site("r.bin"), std::string("\xFF\x01", 2));
    struct Case {
        const char* name;
        int32_t mode;
        bool opens;
        bool reads;
    } cases[] = {
        {"read and write reads", kXiFsOpenRead | kXiFsOpenWrite | kXiFsOpenBinary, true, true},
        {"write alone writes", kXiFsOpenWrite | kXiFsOpenBinary, true, false},
        {"append alone is refused", kXiFsOpenAppend, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because the write case replaces the content with "new".
        WriteFile(Site("r.bin"), std::string("\xFF\x01", 2));
        XiHandle<XiFsFileImp> file = Remote("r.bin");
        ASSERT_TRUE(file.IsSet());
        ASSERT_EQ(file->Open(c.mode), c.opens);
        if (!c.opens)
            continue;
        if (c.reads) {
            // A byte held in a signed char would turn 0xFF into -1, which is the answer for the
            // end of the file.
            EXPECT_EQ(file->GetChar(), 255) << "a byte 0xFF is 255";
            EXPECT_EQ(file->GetChar(), 1);
            EXPECT_EQ(file->GetChar(), -1) << "-1 only when nothing was read";
        } else {
            EXPECT_EQ(file->WriteText(XiString("new")), 3);
        }
        EXPECT_TRUE(file->Close());
        // After a write the file is exactly "new": opening for writing drops the two old bytes
        // instead of adding to them.
        EXPECT_EQ(ReadFile(Site("r.bin")), c.reads ? std::string("\xFF\x01", 2) : std::string("new"));
    }
}

TEST_F(FtpFiles, UploadThenDownloadGiveTheSameBytes) {
    std::string bytes;
    // Since 7 is odd, the steps pass through all 256 byte values, zero, CR and LF included, so a
    // text conversion on the way would show. The length is above 65535: kept in 16 bits, 70000
    // would become 4464.
    for (int i = 0; i < 70000; ++i)
        bytes += static_cast<char>(i * 7);
    WriteFile("local.bin", bytes);
    XiFsDiskFileImp local(Text(Path("local.bin")));
    XiHandle<XiFsFileImp> remote = Remote("up.bin");
    EXPECT_TRUE(remote->CopyFrom(local, false));
    EXPECT_EQ(ReadFile(Site("up.bin")), bytes);
    EXPECT_EQ(CurlFetch("up.bin"), bytes) << "the curl tool reads what was sent";
    // With false as second argument a copy refuses a target that exists, so the same call that
    // worked above now fails.
    EXPECT_FALSE(remote->CopyFrom(local, false)) << "it exists now";

    XiFsDiskFileImp back(Text(Path("back.bin")));
    EXPECT_TRUE(back.CopyFrom(*remote, false)) << "the FTP file's own CopyTo downloads";
    EXPECT_EQ(ReadFile("back.bin"), bytes);
    EXPECT_FALSE(back.CopyFrom(*remote, false));

    // Through the generic open, read and write path as well.
    XiHandle<XiFsFileImp> written = Remote("w.bin");
    ASSERT_TRUE(written->Open(kXiFsOpenWrite | kXiFsOpenBinary));
    EXPECT_EQ(written->Write(bytes.data(), static_cast<int32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
    EXPECT_TRUE(written->Close());
    // The size is asked after Close, when the upload has ended and the server has the whole file.
    EXPECT_EQ(written->GetSize(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(CurlFetch("w.bin"), bytes);
}

// A download collects its bytes under the target's name plus ".part". When a link already has that
// name, the download must neither write through it nor remove it, and still has to deliver the
// file.
TEST_F(FtpFiles, ADownloadPassesOverALinkAtItsPartialFilesName) {
    WriteFile(Site("d.bin"), "fetched");
    struct Case {
        const char* name;
        const char* linkTo; // under the local folder
        bool there;         // the link's target exists
    } const cases[] = {
        {"a link to another file", "victim.txt", true},
        {"a link to no file yet", "made.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.there)
            WriteFile(c.linkTo, "secret");
        // A link can be made without its target existing, which the second case relies on.
        std::filesystem::create_symlink(Path(c.linkTo), Path("down.bin.part"));
        XiFsDiskFileImp down(Text(Path("down.bin")));
        EXPECT_TRUE(down.CopyFrom(*Remote("d.bin"), false));
        EXPECT_EQ(ReadFile("down.bin"), "fetched");
        EXPECT_FALSE(std::filesystem::is_symlink(Path("down.bin")));
        // In the second case, writing through the link would have created made.txt, so its absence
        // is the proof; in the first, the content "secret" checked below is.
        EXPECT_EQ(std::filesystem::exists(Path(c.linkTo)), c.there);
        if (c.there) {
            EXPECT_EQ(ReadFile(c.linkTo), "secret");
        }
        EXPECT_TRUE(std::filesystem::is_symlink(Path("down.bin.part")));
        EXPECT_FALSE(std::filesystem::exists(Path("down.bin.part.1"))) << "the partial file is left";
        // This removes the link itself, not what it points to. Both names must be free again: the
        // next case makes the link anew, and its copy refuses an existing down.bin.
        std::filesystem::remove(Path("down.bin.part"));
        std::filesystem::remove(Path("down.bin"));
    }
}

TEST_F(FtpFiles, CopyFromOnlyTakesLocalSources) {
    WriteFile(Site("a.txt"), "remote");
    XiHandle<XiFsFileImp> source = Remote("a.txt");
    XiHandle<XiFsFileImp> target = Remote("b.txt");
    // Overwriting is allowed and b.txt does not exist, so the refusal comes from the source being
    // remote. The check below shows that it comes before a target is created on the server.
    EXPECT_FALSE(target->CopyFrom(*source, true)) << "an FTP source";
    EXPECT_FALSE(std::filesystem::exists(dir_ / "site" / "b.txt"));
}

TEST_F(FtpFiles, QueriesRenameAndDelete) {
    WriteFile(Site("q.txt"), "12345");
    std::filesystem::create_directories(dir_ / "site" / "sub");
    XiHandle<XiFsFileImp> file = Remote("q.txt");
    EXPECT_TRUE(file->Exists());
    EXPECT_FALSE(file->IsDirectory());
    EXPECT_EQ(file->GetSize(), 5);
    EXPECT_FALSE(file->IsReadOnly());
    EXPECT_EQ(file->HasError(), 0);
    EXPECT_STREQ(file->GetProtocol().c_str(), "ftp");
    EXPECT_EQ(std::string(file->GetName().c_str()), "ftp://" + server_.Place("q.txt"));
    EXPECT_TRUE(Remote("sub")->IsDirectory());
    // The server reports the time the file was last changed.
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    // The second of the two times is the modification time. The same object is asked afterwards,
    // and the answer must be in seconds since 1970 in UTC; a shift by the local time zone would
    // show here.
    ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / "site" / "q.txt").c_str(), times, 0), 0);
    EXPECT_EQ(file->GetModificationTime(), 1000000000);
    XiHandle<XiFsFileImp> missing = Remote("missing.txt");
    EXPECT_FALSE(missing->Exists());
    EXPECT_EQ(missing->GetSize(), -1);
    EXPECT_EQ(missing->GetModificationTime(), -1);
    EXPECT_FALSE(missing->Open(kXiFsOpenRead));

    EXPECT_TRUE(file->Rename(XiString("r.txt")));
    // The object keeps the location it was made with, so after its own rename it names a file that
    // is gone. The new name needs a new object.
    EXPECT_FALSE(file->Exists());
    EXPECT_EQ(ReadFile(Site("r.txt")), "12345");
    XiHandle<XiFsFileImp> renamed = Remote("r.txt");
    EXPECT_TRUE(renamed->Delete());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "site" / "r.txt"));
    EXPECT_FALSE(renamed->Delete());
    EXPECT_FALSE(Remote("x\r\nDELE q.txt")->Delete()) << "no command through a name";
}

TEST_F(FtpFiles, DirectoriesListEveryEntryAndAreMadeAndRemoved) {
    // The listing begins with a plain file: still a directory, listed whole.
    WriteFile(Site("a.txt"), "aaa");
    std::filesystem::create_directories(dir_ / "site" / "z");
    XiHandle<XiFsDirImp> dir = CreateDirFor(Text("ftp://" + server_.Place("")));
    ASSERT_TRUE(dir.IsSet());
    ASSERT_EQ(dir->GetCount(), 2);
    std::vector<std::string> names;
    for (int32_t i = 0; i < 2; ++i)
        names.push_back(dir->GetEntry(i).name.c_str());
    // The order of entries is the server's choice, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "z"}));
    for (int32_t i = 0; i < 2; ++i) {
        const XiFsDirEntry& entry = dir->GetEntry(i);
        SCOPED_TRACE(entry.name.c_str());
        // A directory is marked by attribute 16 and a plain file by 0. The time stays 0 for both
        // kinds, although GetModificationTime of a file object does give one.
        EXPECT_EQ(entry.attributes, entry.name == "z" ? 16 : 0);
        EXPECT_EQ(entry.time, 0);
        // The size is checked for the file alone, as that of a directory depends on the file
        // system.
        if (entry.name == "a.txt") {
            EXPECT_EQ(entry.size, 3);
        }
    }

    XiHandle<XiFsDirImp> made = CreateDirFor(Text("ftp://" + server_.Place("made")));
    EXPECT_TRUE(made->Create());
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "site" / "made"));
    EXPECT_EQ(made->GetCount(), 0);
    EXPECT_TRUE(made->Remove());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "site" / "made"));

    XiHandle<XiFsDirImp> file_as_dir = CreateDirFor(Text("ftp://" + server_.Place("a.txt")));
    EXPECT_EQ(file_as_dir->GetCount(), 0) << "a file is no directory";
}

TEST_F(FtpFiles, ADeadOrMissingServerAnswersFailure) {
    // FreePort closes its socket before returning, so a connection to this port is refused at
    // once.
    const int closed = FtpTestServer::FreePort();
    XiHandle<XiFsFileImp> nobody =
        CreateFileFor(Text("ftp://127.0.0.1:" + std::to_string(closed) + "/a.txt"));
    EXPECT_FALSE(nobody->Exists());
    EXPECT_FALSE(nobody->Open(kXiFsOpenRead));
    EXPECT_EQ(nobody->GetSize(), -1);

    // A server that takes the connection and never answers.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The system completes connections to a listening socket even though accept is not called. The
    // client therefore connects and then waits for a greeting that does not come.
    ASSERT_EQ(listen(fd, 4), 0);
    socklen_t length = sizeof address;
    // The address was bound with port 0, so the system picked one, and it has to be read back for
    // the location.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // Shortens the client's wait so that the silent server is given up well within the 10 seconds
    // checked below.
    xin_test::FtpTimeoutSet(1);
    XiHandle<XiFsFileImp> silent =
        CreateFileFor(Text("ftp://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/a"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(silent->Open(kXiFsOpenRead));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The setting is not tied to one file object, so it is put back for the tests that follow.
    xin_test::FtpTimeoutSet(0);
    close(fd);
}

} // namespace
