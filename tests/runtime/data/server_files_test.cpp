// Files and folders under the protocol "server" over a scripted session:
// request layouts, the read-ahead buffer and the binary folder listing.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/data/server_files.h"
#include "tests/runtime/data/server_test_support.h"

namespace {

using servertest::Reply;

// Drives file and folder objects against a scripted session and checks the request texts, the
// return values and what the objects keep between calls. An answer is queued before the call that
// uses it, and the requests then pile up in the shared server object. An open file works through
// the handle from the open reply and serves reads from a buffered block, while calls such as
// rename, delete and size send the path. The parser of folder listings is also tested directly on
// byte strings built by the helpers below.
class ServerFilesTest : public servertest::ServerTest {
protected:
    // The handle's reply is queued before Open, which sends its request at once. The check is an
    // EXPECT because the framework's ASSERT macros cannot be used in a function that returns a
    // value.
    XiHandle<XiFsServerFileImp> OpenFile(int32_t handle = 12) {
        auto file = XiMake<XiFsServerFileImp>(XiString("docs/a.txt"));
        Answer(Reply().Long(kXiSrvHandle, handle));
        EXPECT_TRUE(file->Open(kXiFsOpenRead | kXiFsOpenBinary));
        return file;
    }
};

// Lowest byte first, whatever the machine's own order: 42 becomes 2a 00 00 00.
std::string U32(uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(v >> (8 * i));
    return out;
}

// A head of 20 bytes, namely kind, size, low and high half of the time and name length, followed
// by the name without a terminator. lengthDelta makes the stated length differ from the real one:
// "abc" with 1 claims four bytes where three follow.
std::string Entry(uint32_t kind, uint32_t size, uint64_t time, const std::string& name,
                  int32_t lengthDelta = 0) {
    return U32(kind) + U32(size) + U32(static_cast<uint32_t>(time)) + U32(static_cast<uint32_t>(time >> 32)) +
           U32(static_cast<uint32_t>(name.size() + lengthDelta)) + name;
}

TEST_F(ServerFilesTest, ReadsAreServedFromOneBlockAtATime) {
    auto file = OpenFile();
    std::string block(30, 'x');
    // 0xff is -1 in a signed char, the same as the end-of-file answer, so GetChar has to return it
    // as the unsigned 255.
    block[20] = '\xff';
    Answer(Reply().Bytes(kXiSrvData, block));
    char buffer[5000];
    EXPECT_EQ(file->Read(buffer, 10), 10);
    EXPECT_EQ(file->Read(buffer, 10), 10);
    EXPECT_EQ(server->sent.size(), 2u); // the open and one read
    // Ten bytes were wanted but 4096 are asked for; the second read is then served from the same
    // block.
    EXPECT_EQ(server->sent[1], "4753{4008=12 4585=4096}");
    EXPECT_EQ(file->GetChar(), 255); // a data byte, not the end
    // The rest of the block, then one request that answers nothing more.
    Answer(Reply());
    // Of the 30 bytes, two reads took ten each and GetChar took one, which leaves nine. A short
    // count is returned rather than a failure.
    EXPECT_EQ(file->Read(buffer, 5000), 9);
    EXPECT_EQ(file->Read(buffer, 5000), 0);
    EXPECT_EQ(file->GetChar(), -1);
    // A block larger than was asked for is refused.
    Answer(Reply().Bytes(kXiSrvData, std::string(5000, 'y')));
    // The request allows 4096 bytes and 5000 came back. The block is dropped as a whole, not cut
    // to size, so the read gives 0.
    EXPECT_EQ(file->Read(buffer, 100), 0);
    Answer(Reply().Tag(kXiMsgReplyOk));
    EXPECT_TRUE(file->Close());
    // Taken after the successful close, so that neither the second Close nor the destruction may
    // add a request.
    const size_t sent = server->sent.size();
    EXPECT_FALSE(file->Close());
    file.Reset(); // closed: no second close on destruction
    EXPECT_EQ(server->sent.size(), sent);
    EXPECT_EQ(server->sent.back(), "4752=12");
}

TEST_F(ServerFilesTest, OpeningEmptiesTheReadAheadBuffer) {
    auto file = OpenFile();
    Answer(Reply().Bytes(kXiSrvData, "abcdef"));
    char buffer[8] = {};
    EXPECT_EQ(file->Read(buffer, 2), 2);
    Answer(Reply().Tag(kXiMsgReplyOk));
    EXPECT_TRUE(file->Close());
    Answer(Reply().Long(kXiSrvHandle, 13));
    ASSERT_TRUE(file->Open(kXiFsOpenRead));
    Answer(Reply().Bytes(kXiSrvData, "XY"));
    // The first block left cdef unread. Had the buffer survived the reopening, this read would
    // return cd from the earlier session of the file.
    EXPECT_EQ(file->Read(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "XY");
}

TEST_F(ServerFilesTest, RequestLayoutsAndTheirAnswers) {
    struct Case {
        const char* name;
        std::function<int64_t(XiFsServerFileImp&)> run;
        XiResNode reply;
        std::string sent;
        // Yes or no answers are widened to 1 or 0 so that they share a field with sizes. The size
        // cases differ on purpose: a reply without a size gives -1, an empty reply gives 0.
        int64_t answer;
    };
    const XiResNode ok = Reply().Tag(kXiMsgReplyOk).Node();
    const std::vector<Case> cases = {
        {"rename", [](XiFsServerFileImp& f) { return int64_t(f.Rename(XiString("b.txt"))); }, ok,
         "4762{4007=docs/a.txt 4763=b.txt}", 1},
        {"rename refused", [](XiFsServerFileImp& f) { return int64_t(f.Rename(XiString("b.txt"))); },
         Reply().Text(kXiMsgServerError, "exists").Node(), "4762{4007=docs/a.txt 4763=b.txt}", 0},
        {"delete", [](XiFsServerFileImp& f) { return int64_t(f.Delete()); }, ok, "4755=docs/a.txt", 1},
        {"read-only", [](XiFsServerFileImp& f) { return int64_t(f.SetReadOnly(true)); }, ok,
         "4765{4007=docs/a.txt 4532=TRUE}", 1},
        {"exists", [](XiFsServerFileImp& f) { return int64_t(f.Exists()); },
         Reply().Bool(kXiSrvAttrExists, true).Node(), "4751{4008=docs/a.txt 4757}", 1},
        {"folder asked, other attribute answered",
         [](XiFsServerFileImp& f) { return int64_t(f.IsDirectory()); },
         Reply().Bool(kXiSrvAttrExists, true).Node(), "4751{4008=docs/a.txt 4759}", 0},
        {"size", [](XiFsServerFileImp& f) { return f.GetSize(); }, Reply().Long(kXiMsgReplyOk, 1234).Node(),
         "4766=docs/a.txt", 1234},
        {"size without a size", [](XiFsServerFileImp& f) { return f.GetSize(); },
         Reply().Text(kXiMsgServerError, "no").Node(), "4766=docs/a.txt", -1},
        {"size with an empty reply", [](XiFsServerFileImp& f) { return f.GetSize(); }, XiResNode(),
         "4766=docs/a.txt", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->sent.clear();
        XiFsServerFileImp file(XiString("docs/a.txt"));
        file.IncRef();
        server->replies.push_back(c.reply);
        EXPECT_EQ(c.run(file), c.answer);
        // One request per call, also when the server refuses; a refusal is not retried.
        ASSERT_EQ(server->sent.size(), 1u);
        EXPECT_EQ(server->sent[0], c.sent);
        EXPECT_STREQ(file.GetName().c_str(), "docs/a.txt"); // a rename keeps the object's path
        file.DecRef();
    }
}

TEST_F(ServerFilesTest, WritesSendTheBytesAndTrustOnlyAFittingCount) {
    auto file = OpenFile(3);
    Answer(Reply().Long(kXiSrvByteCount, 5));
    EXPECT_EQ(file->Write("hello", 5), 5);
    Answer(Reply().Long(kXiSrvByteCount, 900));
    // The server claims 900 bytes for a write of five. The result is held to what was passed in,
    // so a caller that advances by it cannot run past its data.
    EXPECT_EQ(file->Write("hello", 5), 5);
    Answer(Reply());
    // A reply without a count means that nothing was confirmed, hence 0.
    EXPECT_EQ(file->Write("hello", 5), 0);
    // Index 0 is the open. The text shows the data only by its length, so this checks the handle
    // and the five bytes but not their content.
    EXPECT_EQ(server->sent[1], "4754{4008=3 4009#5}");
    // For the close that the file sends when it is destroyed, still open, at the end of the test.
    Answer(Reply().Tag(kXiMsgReplyOk));
}

TEST_F(ServerFilesTest, WithoutASessionNothingIsSent) {
    auto file = OpenFile();
    server->sent.clear();
    // The file was opened before the session went away, so the calls below fail for want of a
    // session and not for want of a handle.
    server->session = false;
    char buffer[4];
    EXPECT_EQ(file->Read(buffer, 4), 0);
    EXPECT_EQ(file->Write("ab", 2), 0);
    EXPECT_FALSE(file->Rename(XiString("x")));
    EXPECT_FALSE(file->Delete());
    EXPECT_FALSE(file->Exists());
    EXPECT_FALSE(file->IsReadOnly());
    EXPECT_FALSE(file->IsDirectory());
    EXPECT_FALSE(file->SetReadOnly(true));
    // Without a session the size is 0, as with an empty reply, and not the -1 of a reply that
    // lacks a size.
    EXPECT_EQ(file->GetSize(), 0);
    EXPECT_FALSE(file->Close());
    XiFsServerFileImp other(XiString("b"));
    other.IncRef();
    EXPECT_FALSE(other.Open(kXiFsOpenRead));
    other.DecRef();
    auto folder = XiMake<XiFsServerDirImp>(XiString("docs"));
    EXPECT_FALSE(folder->Create());
    EXPECT_FALSE(folder->Remove());
    EXPECT_EQ(folder->GetCount(), 0);
    EXPECT_TRUE(server->sent.empty());
}

TEST_F(ServerFilesTest, ListingsAreReadFieldByFieldAndHostileOnesRefused) {
    struct Case {
        const char* name;
        std::string data;
        bool ok;
        std::vector<std::string> entries; // "name/kind/size/time"
    };
    // The kind 0x12345610 must come out as 16, which is 0x10 with the higher bits dropped. The
    // time 0x100000000 has a low half of 0 and a high half of 1, so it is right only if both
    // halves are joined.
    const std::string two = Entry(0x12345610, 0, 1700000000, "sub") + Entry(0, 42, 0x100000000ull, "a.txt");
    const std::vector<Case> cases = {
        {"two entries", U32(2) + two, true, {"sub/16/0/1700000000", "a.txt/0/42/4294967296"}},
        {"no entries", U32(0), true, {}},
        {"count past the data", U32(3) + two, false, {}},
        {"huge count", U32(0xffffffffu) + two, false, {}},
        {"name past the data", U32(1) + Entry(0, 1, 1, "abc", 1), false, {}},
        {"huge name length", U32(1) + Entry(0, 1, 1, "abc", 0x7ffffff0), false, {}},
        {"cut inside an entry head", U32(1) + Entry(0, 1, 1, "abc").substr(0, 10), false, {}},
        {"shorter than a count", "ab", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<XiFsDirEntry> entries;
        EXPECT_EQ(XiFsServerDirImp::ParseListing(reinterpret_cast<const uint8_t*>(c.data.data()),
                                                 static_cast<uint32_t>(c.data.size()), entries),
                  c.ok);
        std::vector<std::string> seen;
        for (const XiFsDirEntry& e : entries)
            seen.push_back(std::string(e.name.c_str()) + "/" + std::to_string(e.attributes) + "/" +
                           std::to_string(e.size) + "/" + std::to_string(e.time));
        // A refused listing yields no entries at all: with a count of 3 over two complete entries,
        // those two are not handed out either.
        EXPECT_EQ(seen, c.entries);
    }
}

TEST_F(ServerFilesTest, AFolderListsFromTheLastListingOfTheReply) {
    auto folder = XiMake<XiFsServerDirImp>(XiString("docs"));
    Answer(Reply()
               .Bytes(kXiMsgResultSet, U32(1) + Entry(0, 1, 1, "old"))
               .Bytes(kXiMsgResultSet, U32(1) + Entry(16, 0, 5, "new")));
    // GetCount fetches the listing, and the entry calls below work on what it stored.
    ASSERT_EQ(folder->GetCount(), 1);
    EXPECT_STREQ(folder->GetEntry(0).name.c_str(), "new");
    EXPECT_EQ(folder->GetEntry(0).attributes, kXiFsAttrDirectory);
    EXPECT_EQ(server->sent[0], "4764=docs");
    Answer(Reply().Tag(kXiMsgReplyOk));
    // The earlier entry must not be served again when the new reply has no listing.
    EXPECT_EQ(folder->First(), nullptr); // listed again: no listing in the reply
    Answer(Reply().Tag(kXiMsgReplyOk));
    EXPECT_TRUE(folder->Create());
    EXPECT_EQ(server->sent.back(), "4760=docs");
}

TEST_F(ServerFilesTest, TheProtocolMakesServerObjects) {
    RegisterServerProtocol();
    XiHandle<XiFsFileImp> file = CreateFileFor(XiString("server://docs/a.txt"));
    XiHandle<XiFsDirImp> folder = CreateDirFor(XiString("server://docs"));
    // Cleared before the first ASSERT, because a failing one leaves the test at once and the
    // protocol would stay registered for later tests. The objects already made do not need the
    // registration.
    ClearProtocols();
    ASSERT_TRUE(file.IsSet());
    ASSERT_TRUE(folder.IsSet());
    EXPECT_STREQ(file->GetProtocol().c_str(), "server");
    EXPECT_STREQ(file->GetName().c_str(), "docs/a.txt");
    EXPECT_TRUE(folder->IsKindOf(XiFsServerDirImp::StaticTypeId()));
}

} // namespace
