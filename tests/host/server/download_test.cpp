/*
 * Checks the two-step file download of the client socket against a scripted server and a temporary
 * folder. The server first answers with a listing of names and time stamps; the client compares it
 * with the folder and asks for the files it lacks or has in an older state, and the second answer
 * carries their contents. The tests look at the requests the server saw, the files on disk and the
 * returned text, which is empty on success. Most tests send an empty message at the end so that
 * the scenario's last read returns and the server thread can be joined.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fake_server.h"
#include "host/server/client_socket.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Owns a folder per test and the client socket. No application is asked for and no key exchanged
// here, so the downloads run over a plain session.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep test processes that run at the same time apart.
        dir_ = fs::temp_directory_path() / ("qn_download_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        socket_.reset();
        fs::remove_all(dir_);
    }
    // Replaces the fixture's socket and thereby ends the connection of an earlier round;
    // references to the old socket are invalid afterwards.
    CorvelClientSocket& Connect(FakeServer& server) {
        socket_ = std::make_unique<CorvelClientSocket>(ServerSessionSettings());
        EXPECT_TRUE(socket_->Connect("127.0.0.1", server.GetPort()));
        return *socket_;
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file, so the
    // tests compare with contents that are not empty.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    std::unique_ptr<CorvelClientSocket> socket_;
};

// Builds the first answer: one file list with an entry of name and time stamp per file. Stamps are
// seconds on the scale of std::time.
XiResNode Listing(std::initializer_list<std::pair<const char*, int32_t>> files) {
    XiResNode list = CompositeNode(kServerTagFileList, {});
    for (const auto& [name, stamp] : files)
        list->AddChild(CompositeNode(kServerTagFileEntry, {StringNode(kServerTagFileName, name),
                                                           LongNode(kServerTagTimeStamp, stamp)}),
                       kXiLinkParent);
    return MessageWith({list});
}

// Builds the second answer: the same list structure, but with the file's bytes in place of the
// stamp.
XiResNode Contents(std::initializer_list<std::pair<const char*, Bytes>> files) {
    XiResNode list = CompositeNode(kServerTagFileList, {});
    for (const auto& [name, bytes] : files)
        list->AddChild(CompositeNode(kServerTagFileEntry, {StringNode(kServerTagFileName, name),
                                                           BinaryNode(kServerTagFileContents, bytes)}),
                       kXiLinkParent);
    return MessageWith({list});
}

// A request as the server reads it: each top-level property's id, with a
// text's value after "=" and a composite's children in braces.
std::string Shape(const XiResNodeImp* node) {
    // For a request 4545 that holds the text "package" under 4002 this gives "4545{4002=package}".
    // Siblings are separated by one space, and a property without a value shows its id alone.
    std::string text;
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
        const XiResNodeImp* child = node->ChildAt(i);
        text += (i > 0 ? " " : "") + std::to_string(child->GetKeywordId());
        if (child->GetKind() == kXiKindComposite)
            text += "{" + Shape(child) + "}";
        else if (child->GetValue().IsSet())
            text += "=" + std::string(child->GetValue().AsString().c_str());
    }
    return text;
}

// A read that failed becomes "(none)", so a missing request shows up in the comparison instead of
// being dereferenced.
std::string Shape(const XiNetworkResource& request) {
    return request.IsSet() ? Shape(request->GetRoot().Get()) : "(none)";
}

TEST_F(DownloadTest, OnlyNewerFilesAreFetchedAndWrittenWhole) {
    const fs::path target = dir_ / "a" / "b" / "c";
    fs::create_directories(target);
    { std::ofstream(target / "current.txt") << "old"; }
    // current.txt was written a moment ago and is listed as an hour older, so the local copy
    // counts as current; the other two files do not exist yet and must be fetched.
    const int32_t now = static_cast<int32_t>(std::time(nullptr));
    // More than 65535 bytes, with a pattern that repeats every 256 bytes, so lost or shifted data
    // shows in the comparison.
    Bytes big(70000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    std::vector<std::string> asked;
    int requests = 0;
    FakeServer server([&](FakeServer& s) {
        FakeServer::Frame frame;
        asked.push_back(Shape(s.ReadMessage(&frame)));
        ++requests;
        s.Send(Listing({{"current.txt", now - 3600}, {"big.bin", now}, {"sub\\new.txt", now}}), 1,
               frame.header.sequence);
        XiNetworkResource second = s.ReadMessage(&frame);
        if (second.IsEmpty())
            return;
        ++requests;
        asked.push_back(Shape(second));
        s.Send(Contents({{"big.bin", big}, {"sub\\new.txt", {'n', 'e', 'w'}}}), 2, frame.header.sequence);
        s.ReadFrame();
    });
    CorvelClientSocket& socket = Connect(server);
    // Mixes both separators on purpose: "a\b/c" has to end up in the folder a/b/c made above. In
    // the same way "sub\new.txt" must become a file in a new folder sub.
    const std::string directory = (dir_ / "a").string() + "\\b/c";
    EXPECT_STREQ(socket.DownloadFiles("package", directory.c_str()).c_str(), "");
    (void)socket.SendMessage(MessageWith({}));
    server.Join();
    EXPECT_EQ(requests, 2);
    // Both are file requests (4545) of the package (4002); the second names
    // the files it wants (4007).
    EXPECT_EQ(asked, (std::vector<std::string>{"4545{4002=package}",
                                               "4545{4002=package 4007=big.bin 4007=sub\\new.txt}"}));
    EXPECT_EQ(Read(target / "current.txt"), "old");
    // Compares the whole content, which also catches a file that was cut short.
    EXPECT_EQ(Read(target / "big.bin"), std::string(big.begin(), big.end()));
    EXPECT_EQ(Read(target / "sub" / "new.txt"), "new");
    // No temporary file is left behind.
    for (const auto& entry : fs::recursive_directory_iterator(target))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

// When the listing holds nothing newer than the folder, the client must stop after it and report
// success.
TEST_F(DownloadTest, AllCurrentSendsOneRequest) {
    { std::ofstream(dir_ / "x.txt") << "x"; }
    int requests = 0;
    FakeServer server([&](FakeServer& s) {
        FakeServer::Frame frame;
        s.ReadMessage(&frame);
        ++requests;
        // Stamp 1000 lies far before the file just written, so the local copy wins.
        s.Send(Listing({{"x.txt", 1000}}), 1, frame.header.sequence);
        // Any further message counts as a request. That is why this test sends no closing message
        // and drops the socket instead, which ends this read.
        if (s.ReadMessage(&frame).IsSet())
            ++requests;
    });
    CorvelClientSocket& socket = Connect(server);
    EXPECT_STREQ(socket.DownloadFiles("package", dir_.c_str()).c_str(), "");
    socket_.reset();
    server.Join();
    EXPECT_EQ(requests, 1);
}

// Names that would reach outside the directory write nothing; the others
// of the same answer are written.
TEST_F(DownloadTest, NamesOutsideTheDirectoryWriteNothing) {
    const fs::path target = dir_ / "target";
    // A sibling of the target, reachable from it through the symbolic link below; a write to
    // "link/x" would land here.
    const fs::path outside = dir_ / "outside";
    fs::create_directories(target);
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, target / "link");
    // Covers parent steps with either separator, an absolute path, a drive letter, a climb hidden
    // behind a folder name, and a path through a link.
    const char* const refused[] = {"../x", "/abs", "C:\\x", "a/../../x", "link/x", "..\\y"};
    FakeServer server([&](FakeServer& s) {
        FakeServer::Frame frame;
        s.ReadMessage(&frame);
        // The listing names just the two good files; the bad names first appear in the second
        // answer, so the check has to happen when files are written.
        s.Send(Listing({{"good.txt", 5}, {"also/ok.txt", 5}}), 1, frame.header.sequence);
        s.ReadMessage(&frame);
        XiResNode list = CompositeNode(kServerTagFileList, {});
        for (const char* name : refused)
            list->AddChild(
                CompositeNode(kServerTagFileEntry, {StringNode(kServerTagFileName, name),
                                                    BinaryNode(kServerTagFileContents, {'b', 'a', 'd'})}),
                kXiLinkParent);
        // The good files come after the refused ones, so a client that stopped at the first bad
        // name would fail the test.
        for (const char* name : {"good.txt", "also/ok.txt"})
            list->AddChild(
                CompositeNode(kServerTagFileEntry, {StringNode(kServerTagFileName, name),
                                                    BinaryNode(kServerTagFileContents, {'o', 'k'})}),
                kXiLinkParent);
        s.Send(MessageWith({list}), 2, frame.header.sequence);
        s.ReadFrame();
    });
    CorvelClientSocket& socket = Connect(server);
    // Refused names are skipped without an error text.
    EXPECT_STREQ(socket.DownloadFiles("package", target.c_str()).c_str(), "");
    (void)socket.SendMessage(MessageWith({}));
    server.Join();
    EXPECT_EQ(Read(target / "good.txt"), "ok");
    EXPECT_EQ(Read(target / "also" / "ok.txt"), "ok");
    EXPECT_TRUE(fs::is_empty(outside));
    // Both "../x" and "a/../../x" resolve to this path from the target, and "..\y" to the one
    // below.
    EXPECT_FALSE(fs::exists(dir_ / "x"));
    EXPECT_FALSE(fs::exists(dir_ / "y"));
    EXPECT_FALSE(fs::exists("/abs"));
}

// A folder that cannot be made (a file stands in its place) fails the
// download with the cannot-open text of the file it was to hold; nothing
// is written in its place.
TEST_F(DownloadTest, AFolderThatCannotBeMadeFailsTheDownload) {
    struct Case {
        const char* what;
        const char* directory; // below the test's folder
        const char* file;      // the one file of the package
    };
    // In the first row the download folder lies below a file; in the second the folder is fine,
    // but the file's own path runs through one.
    const Case cases[] = {
        {"the directory itself", "plain/below", "a.txt"},
        {"a folder of the file's path", "target", "plain/a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a rebuilt folder, so nothing from the row before can affect it.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "target");
        { std::ofstream(dir_ / "plain") << "p"; }
        { std::ofstream(dir_ / "target" / "plain") << "p"; }
        FakeServer server([&](FakeServer& s) {
            FakeServer::Frame frame;
            s.ReadMessage(&frame);
            s.Send(Listing({{c.file, 5}}), 1, frame.header.sequence);
            if (s.ReadMessage(&frame).IsEmpty())
                return;
            s.Send(Contents({{c.file, {'x'}}}), 2, frame.header.sequence);
            s.ReadFrame();
        });
        CorvelClientSocket& socket = Connect(server);
        const std::string error = socket.DownloadFiles("package", (dir_ / c.directory).c_str()).c_str();
        (void)socket.SendMessage(MessageWith({}));
        server.Join();
        // The text must hold the full path, joined with "/": for the second row the test's folder
        // followed by "target/plain/a.txt".
        EXPECT_NE(error.find((dir_ / c.directory).string() + "/" + c.file), std::string::npos) << error;
        // Both blocking files must keep their single letter, so neither was replaced by a folder
        // or overwritten.
        EXPECT_EQ(Read(dir_ / "plain"), "p");
        EXPECT_EQ(Read(dir_ / "target" / "plain"), "p");
    }
}

// An error property in place of the listing ends the download, and its text comes back to the
// caller unchanged. The server's destructor joins the scenario here.
TEST_F(DownloadTest, ServerErrorTextEndsTheTransfer) {
    FakeServer server([&](FakeServer& s) {
        FakeServer::Frame frame;
        s.ReadMessage(&frame);
        s.Send(MessageWith({StringNode(kServerTagError, "No package 'package'.")}), 1, frame.header.sequence);
        s.ReadFrame();
    });
    CorvelClientSocket& socket = Connect(server);
    EXPECT_STREQ(socket.DownloadFiles("package", dir_.c_str()).c_str(), "No package 'package'.");
    (void)socket.SendMessage(MessageWith({}));
}

} // namespace
