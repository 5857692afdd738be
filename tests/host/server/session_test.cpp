#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/blob.h"
#include "fake_server.h"
#include "host/server/client_socket.h"
#include "resident_memory.h"
#include "xin/app.h"
#include "xin/services/crypt.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qn_session_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "keys");
        xin_test::CryptContainerFolderSet((dir_ / "keys").c_str());
        server_test::ResetSequence();
    }
    void TearDown() override {
        socket_.reset();
        fs::remove_all(dir_);
    }
    CorvelClientSocket& Connect(FakeServer& server, ServerSessionSettings settings = {}) {
        socket_ = std::make_unique<CorvelClientSocket>(settings);
        socket_->SetClosedHook([this] { ++closed_; });
        socket_->SetMessageHook([this] { ++posted_; });
        EXPECT_TRUE(socket_->Connect("127.0.0.1", server.GetPort()));
        return *socket_;
    }

    fs::path dir_;
    std::unique_ptr<CorvelClientSocket> socket_;
    int closed_ = 0;
    int posted_ = 0;
};

std::string Text(size_t n, char c = 'x') {
    return std::string(n, c);
}

TEST_F(SessionTest, SequenceAndReplyToFollowWhatWasPopped) {
    std::vector<MessageHeader> got;
    FakeServer server([&](FakeServer& s) {
        got.push_back(s.ReadFrame().header);
        s.Send(MessageWith({StringNode(1, "hi")}), 7, 0);
        for (int i = 0; i < 3; ++i)
            got.push_back(s.ReadFrame().header);
    });
    CorvelClientSocket& socket = Connect(server);
    const XiResNode message = MessageWith({StringNode(1, "a")});
    EXPECT_TRUE(socket.SendMessage(message));
    XiNetworkResource popped = socket.ReceiveMessage();
    ASSERT_TRUE(popped.IsSet());
    EXPECT_EQ(popped->GetSequence(), 7u);
    EXPECT_TRUE(socket.SendUnsolicited(message));
    EXPECT_TRUE(socket.SendMessage(message));
    EXPECT_TRUE(socket.SendMessage(message));
    server.Join();
    ASSERT_EQ(got.size(), 4u);
    const uint32_t sequences[] = {1, 2, 3, 4};
    const uint32_t replies[] = {0, kMessageNoReply, 7, 0};
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].sequence, sequences[i]);
        EXPECT_EQ(got[i].replyTo, replies[i]);
        EXPECT_EQ(got[i].reserved, 0u);
    }
}

TEST_F(SessionTest, OnlyBodiesAbove100BytesAreZippedWhenThatPays) {
    struct Case {
        const char* what;
        std::string text;
        uint32_t flags;
        size_t bodySize;
    };
    // A string record is 10 bytes around a short text, 12 around a longer one.
    const Case cases[] = {
        {"100 bytes", Text(90), 0, 100},
        {"101 bytes", Text(91), 0, 101},
        {"4,000 compressible bytes", Text(3988), kMessageZipped, 4000},
    };
    std::vector<FakeServer::Frame> frames;
    FakeServer server([&](FakeServer& s) {
        for (size_t i = 0; i < std::size(cases); ++i)
            frames.push_back(s.ReadFrame());
    });
    CorvelClientSocket& socket = Connect(server);
    socket.SetOption("ZipResources", "1");
    for (const Case& c : cases)
        EXPECT_TRUE(socket.SendMessage(MessageWith({StringNode(1, c.text.c_str())})));
    server.Join();
    ASSERT_EQ(frames.size(), std::size(cases));
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        ASSERT_TRUE(frames[i].ok);
        EXPECT_EQ(frames[i].header.flags, cases[i].flags);
        EXPECT_EQ(frames[i].plain.size(), cases[i].bodySize);
    }
}

// A frame in one-byte pieces and a thousand frames in one write both come
// out whole and in order.
TEST_F(SessionTest, FramesAssembleFromAnyPieces) {
    FakeServer server([&](FakeServer& s) {
        const Bytes frame = s.FrameOf(MessageWith({StringNode(1, "piecewise")}), 1, 0, kMessageZipped);
        for (uint8_t byte : frame) {
            s.SendRaw({byte});
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        Bytes burst;
        for (uint32_t i = 0; i < 1000; ++i) {
            const Bytes one = s.FrameOf(MessageWith({LongNode(2, static_cast<int32_t>(i))}), 100 + i, 0);
            burst.insert(burst.end(), one.begin(), one.end());
        }
        s.SendRaw(burst);
        s.ReadFrame(); // until the client is done
    });
    CorvelClientSocket& socket = Connect(server);
    XiNetworkResource first = socket.ReceiveMessage();
    ASSERT_TRUE(first.IsSet());
    ASSERT_TRUE(first->Next());
    EXPECT_STREQ(first->GetString().c_str(), "piecewise");
    for (uint32_t i = 0; i < 1000; ++i) {
        socket.OnReceive();
        while (socket.GetDeferredCount() <= i && socket.IsOpen())
            socket.OnReceive();
    }
    ASSERT_EQ(socket.GetDeferredCount(), 1000u);
    for (uint32_t i = 0; i < 1000; ++i) {
        XiNetworkResource message = socket.TakeDeferred();
        ASSERT_TRUE(message.IsSet());
        ASSERT_EQ(message->GetSequence(), 100 + i);
    }
    EXPECT_EQ(posted_, 1000);
    (void)socket.SendMessage(MessageWith({}));
}

// What the wait dialog was told while a body came in.
std::vector<std::pair<int32_t, int32_t>> gProgress;

TEST_F(SessionTest, ABodyInSeveralReadsShowsItsProgressInTheWaitDialog) {
    const std::string text = Text(60000, 'p');
    uint32_t bodyLength = 0;
    FakeServer server([&](FakeServer& s) {
        const Bytes frame = s.FrameOf(MessageWith({StringNode(1, text.c_str())}), 1, 0);
        bodyLength = static_cast<uint32_t>(frame.size() - 20);
        // The header, then the body in three pieces with pauses between them.
        s.SendRaw(Bytes(frame.begin(), frame.begin() + 20));
        const size_t third = (frame.size() - 20) / 3;
        for (size_t at = 20; at < frame.size(); at += third) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            s.SendRaw(Bytes(frame.begin() + static_cast<long>(at),
                            frame.begin() + static_cast<long>(std::min(frame.size(), at + third))));
        }
        s.ReadFrame();
    });
    XinWaitThreadOps ops;
    static int thread;
    ops.start = [] { return static_cast<void*>(&thread); };
    ops.progress = [](void*, int32_t position, int32_t total) { gProgress.emplace_back(position, total); };
    XinWaitThreadOpsSet(ops);
    gProgress.clear();
    XinWaitBegin();
    CorvelClientSocket& socket = Connect(server);
    XiNetworkResource message = socket.ReceiveMessage();
    XinWaitEnd();
    XinWaitThreadOpsSet(XinWaitThreadOps{});
    ASSERT_TRUE(message.IsSet());
    ASSERT_FALSE(gProgress.empty());
    int32_t last = -1;
    for (const auto& [position, total] : gProgress) {
        EXPECT_EQ(total, static_cast<int32_t>(bodyLength));
        EXPECT_GE(position, last) << "the count only grows";
        EXPECT_LT(position, total);
        last = position;
    }
    EXPECT_EQ(gProgress.front().first, 0) << "the first read starts the body";
    (void)socket.SendMessage(MessageWith({}));
}

// Bodies of many megabytes are received and unzipped into blocks of their
// own: lengths off any page size, on both sides of where that starts, and an
// archive that unzips to such a block, all arrive byte for byte.
TEST_F(SessionTest, BodiesOfManyMegabytesArriveWhole) {
    struct Case {
        const char* what;
        size_t size;
        uint32_t flags;
    };
    const Case cases[] = {
        {"just below 4 MiB, plain", (size_t{4} << 20) - 40, 0},
        {"5 MiB and 3 bytes, plain", (size_t{5} << 20) + 3, 0},
        {"9 MiB and 1 byte, zipped", (size_t{9} << 20) + 1, kMessageZipped},
    };
    std::vector<Bytes> payloads;
    for (const Case& c : cases) {
        Bytes bytes(c.size);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>((i * 7) ^ (i >> 13));
        payloads.push_back(std::move(bytes));
    }
    FakeServer server([&](FakeServer& s) {
        for (size_t i = 0; i < std::size(cases); ++i)
            s.Send(MessageWith({BinaryNode(2, payloads[i])}), 1 + static_cast<uint32_t>(i), 0,
                   cases[i].flags);
        s.ReadFrame(); // until the client is done
    });
    CorvelClientSocket& socket = Connect(server);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        XiNetworkResource message = socket.ReceiveMessage();
        ASSERT_TRUE(message.IsSet());
        ASSERT_EQ(message->GetRoot()->GetChildCount(), 1);
        const XiHandle<XiBlobImp>& blob = message->GetRoot()->ChildAt(0)->GetBlob();
        ASSERT_TRUE(blob.IsSet());
        ASSERT_EQ(blob->GetSize(), payloads[i].size());
        EXPECT_EQ(std::memcmp(blob->GetData(), payloads[i].data(), payloads[i].size()), 0);
    }
    EXPECT_EQ(closed_, 0);
    (void)socket.SendMessage(MessageWith({}));
}

// A file of many megabytes keeps the block its body came in rather than a
// copy: the values read before and after it, a second large value that is
// copied, and the file itself must all stay whole while later frames arrive
// and after the socket is gone.
TEST_F(SessionTest, LargeFileKeepsItsBodyBlockWhole) {
    const auto pattern = [](size_t size, uint8_t salt) {
        Bytes bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>((i * 13) ^ (i >> 11) ^ salt);
        return bytes;
    };
    struct Case {
        const char* what;
        uint32_t flags;
    };
    const Case cases[] = {{"plain", 0}, {"zipped", kMessageZipped}};
    const Bytes file = pattern((size_t{6} << 20) + 5, 1);
    const Bytes second = pattern((size_t{3} << 20) / 2, 2);
    FakeServer server([&](FakeServer& s) {
        uint32_t sequence = 1;
        for (const Case& c : cases) {
            s.Send(MessageWith({StringNode(1, "before"), BinaryNode(2, file), BinaryNode(3, second),
                                StringNode(4, "after")}),
                   sequence++, 0, c.flags);
            s.Send(MessageWith({BinaryNode(2, pattern(size_t{5} << 20, 3))}), sequence++, 0, c.flags);
        }
        s.ReadFrame(); // until the client is done
    });
    CorvelClientSocket& socket = Connect(server);
    std::vector<XiNetworkResource> kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XiNetworkResource message = socket.ReceiveMessage();
        ASSERT_TRUE(message.IsSet());
        ASSERT_TRUE(socket.ReceiveMessage().IsSet()); // the next body, received and dropped
        kept.push_back(message);
    }
    (void)socket.SendMessage(MessageWith({}));
    socket_.reset();
    for (size_t k = 0; k < kept.size(); ++k) {
        SCOPED_TRACE(cases[k].what);
        const XiResNode& root = kept[k]->GetRoot();
        ASSERT_EQ(root->GetChildCount(), 4);
        XiString text;
        ASSERT_TRUE(GetMessageText(root->ChildAt(0), text));
        EXPECT_EQ(std::string(text.c_str()), "before");
        ASSERT_TRUE(GetMessageText(root->ChildAt(3), text));
        EXPECT_EQ(std::string(text.c_str()), "after");
        const struct {
            int32_t child;
            const Bytes& bytes;
        } blobs[] = {{1, file}, {2, second}};
        for (const auto& b : blobs) {
            const XiHandle<XiBlobImp>& blob = root->ChildAt(b.child)->GetBlob();
            ASSERT_TRUE(blob.IsSet());
            ASSERT_EQ(blob->GetSize(), b.bytes.size());
            EXPECT_EQ(std::memcmp(blob->GetData(), b.bytes.data(), b.bytes.size()), 0) << "child " << b.child;
        }
    }
    EXPECT_EQ(closed_, 0);
}

// A freed large block serves the next large body, so whatever freed it must
// have cleansed all of it: after each way a body's block goes (a file that
// took it over, the receive and unzip blocks of a zipped body, values
// copied out of it, a body given up part way) the kept blocks hold zeros.
TEST_F(SessionTest, KeptBlocksHoldNoPlaintext) {
    // Bytes that do not zip smaller, so that the zipped body's receive block
    // is a large one too; none of them is zero.
    Bytes file((size_t{6} << 20) + 5);
    uint32_t state = 12345;
    for (uint8_t& byte : file) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 23) | 1;
    }
    const Bytes third(file.begin(), file.begin() + (size_t{3} << 20));
    struct Case {
        const char* what;
        std::function<void(FakeServer&)> send;
        bool arrives;
    };
    const Case cases[] = {
        {"a file that takes its body over",
         [&](FakeServer& s) { s.Send(MessageWith({BinaryNode(2, file)}), 1, 0); }, true},
        {"zipped", [&](FakeServer& s) { s.Send(MessageWith({BinaryNode(2, file)}), 1, 0, kMessageZipped); },
         true},
        {"values copied out",
         [&](FakeServer& s) {
             s.Send(MessageWith({BinaryNode(2, third), BinaryNode(3, third), BinaryNode(4, third)}), 1, 0);
         },
         true},
        {"given up part way",
         [&](FakeServer& s) {
             Bytes frame = s.FrameOf(MessageWith({BinaryNode(2, file)}), 1, 0);
             frame.resize(frame.size() / 2);
             s.SendRaw(frame);
             s.Close();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        message_frame_test::ReleaseKeptBlocks();
        {
            FakeServer server([&](FakeServer& s) {
                c.send(s);
                if (c.arrives)
                    s.ReadFrame(); // until the client is done
            });
            CorvelClientSocket& socket = Connect(server);
            XiNetworkResource message = socket.ReceiveMessage();
            ASSERT_EQ(message.IsSet(), c.arrives);
            if (c.arrives) {
                ASSERT_TRUE(socket.SendMessage(MessageWith({})));
            }
            server.Join();
            socket_.reset();
        }
        const std::vector<size_t> sizes = message_frame_test::KeptBlockSizes();
        ASSERT_FALSE(sizes.empty());
        std::vector<uint8_t*> blocks;
        for (size_t size : sizes)
            blocks.push_back(static_cast<uint8_t*>(AllocateMessageBlock(size)));
        for (size_t b = 0; b < blocks.size(); ++b) {
            const uint8_t* block = blocks[b];
            const size_t at = static_cast<size_t>(
                std::find_if(block, block + sizes[b], [](uint8_t byte) { return byte != 0; }) - block);
            EXPECT_EQ(at, sizes[b]) << "block of " << sizes[b] << " bytes";
            FreeMessageBlock(blocks[b], sizes[b]);
        }
    }
    message_frame_test::ReleaseKeptBlocks();
}

// A frame whose header claims a large body and that stops early costs the
// pages of what came in: its bytes are cleansed when it is given up, and
// the rest of the block taken for the claim is never touched.
TEST_F(SessionTest, AFrameGivenUpCostsOnlyWhatCameIn) {
    constexpr uint32_t kClaimed = 96u << 20;
    Bytes frame(kMessageHeaderSize, 0);
    MessageHeader header;
    header.length = kClaimed;
    header.sequence = 1;
    EncodeMessageHeader(header, frame.data());
    frame.resize(frame.size() + (size_t{1} << 20), 'p');
    FakeServer server([&](FakeServer& s) {
        s.SendRaw(frame);
        s.Close();
    });
    CorvelClientSocket& socket = Connect(server);
    message_frame_test::ReleaseKeptBlocks();
    if (!test_memory::ResetPeakResident())
        GTEST_SKIP() << "the system keeps no resettable peak of resident memory";
    const size_t before = test_memory::PeakResidentBytes();
    EXPECT_TRUE(socket.ReceiveMessage().IsEmpty());
    const size_t grown = test_memory::PeakResidentBytes() - before;
    server.Join();
    EXPECT_LT(grown, size_t{32} << 20) << "for a frame claiming " << kClaimed << " bytes";
    EXPECT_EQ(closed_, 1);
    message_frame_test::ReleaseKeptBlocks();
}

// Whatever the peer does wrong ends the wait with an empty answer, tells
// the closing at most once, and never hangs or crashes.
TEST_F(SessionTest, BrokenPeersEndTheRequestEmpty) {
    struct Case {
        const char* what;
        std::function<void(FakeServer&)> act;
        bool stillOpen; // a dropped frame leaves the connection
    };
    auto answer = [](FakeServer& s) { return s.FrameOf(MessageWith({StringNode(1, "answer")}), 9, 1); };
    const Case cases[] = {
        {"close mid-frame",
         [&](FakeServer& s) {
             Bytes frame = answer(s);
             frame.resize(frame.size() - 3);
             s.SendRaw(frame);
             s.Close();
         },
         false},
        {"unknown flag bit",
         [&](FakeServer& s) {
             Bytes frame = answer(s);
             frame[12] = 4;
             s.SendRaw(frame);
         },
         false},
        {"length above the largest message",
         [&](FakeServer& s) {
             Bytes frame = answer(s);
             frame[3] = 0x40;
             s.SendRaw(frame);
         },
         false},
        {"reset", [&](FakeServer& s) { s.Reset(); }, false},
        {"silent server", [&](FakeServer&) { std::this_thread::sleep_for(std::chrono::milliseconds(600)); },
         false},
        {"corrupt zip",
         [&](FakeServer& s) {
             Bytes frame = s.FrameOf(MessageWith({StringNode(1, Text(4000).c_str())}), 9, 1, kMessageZipped);
             frame[60] ^= 0xFF;
             s.SendRaw(frame);
         },
         true},
        {"unreadable body",
         [&](FakeServer& s) {
             Bytes frame = answer(s);
             frame.resize(frame.size() - 4); // no end mark
             frame[0] -= 4;
             s.SendRaw(frame);
         },
         true},
        {"encrypted without a key",
         [&](FakeServer& s) {
             s.SetKey({1, 2, 3});
             s.SendRaw(s.FrameOf(MessageWith({StringNode(1, "x")}), 9, 1, kMessageEncrypted));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        closed_ = 0;
        FakeServer server([&](FakeServer& s) {
            s.ReadFrame();
            c.act(s);
            s.ReadFrame(); // holds the connection until the client closes it
        });
        ServerSessionSettings settings;
        settings.largestMessage = 1u << 20;
        settings.timeoutMs = 300;
        CorvelClientSocket& socket = Connect(server, settings);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(socket.Request(MessageWith({StringNode(1, "ask")})).IsEmpty());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1300));
        EXPECT_EQ(socket.IsOpen(), c.stillOpen);
        EXPECT_EQ(closed_, c.stillOpen ? 0 : 1);
        // Nothing more to be had from a closed connection, and no second notice.
        if (!c.stillOpen) {
            EXPECT_TRUE(socket.ReceiveMessage().IsEmpty());
            EXPECT_EQ(closed_, 1);
        }
        socket_.reset();
        server.Join();
    }
}

// Sending in the clear what should be encrypted is refused: nothing goes out.
TEST_F(SessionTest, EncryptWithoutASendKeySendsNothing) {
    bool received = true;
    FakeServer server([&](FakeServer& s) { received = s.ReadFrame().ok; });
    CorvelClientSocket& socket = Connect(server);
    socket.SetOption("Encrypt", "1");
    EXPECT_FALSE(socket.SendMessage(MessageWith({StringNode(1, "secret")})));
    EXPECT_TRUE(socket.Request(MessageWith({StringNode(1, "secret")})).IsEmpty());
    socket_.reset();
    server.Join();
    EXPECT_FALSE(received);
}

TEST_F(SessionTest, ResetIsToldApartFromAClose) {
    FakeServer server([](FakeServer& s) {
        s.ReadFrame();
        s.Reset();
    });
    CorvelClientSocket& socket = Connect(server);
    EXPECT_TRUE(socket.Request(MessageWith({StringNode(1, "ask")})).IsEmpty());
    EXPECT_TRUE(socket.WasReset());
}

// Server requests that answer nothing reach the GUI side in order before the
// answer; an answer to an outer request that arrives during an inner one is
// kept for the outer.
TEST_F(SessionTest, PeerRequestsDuringARequest) {
    FakeServer server([](FakeServer& s) {
        const uint32_t outer = s.ReadFrame().header.sequence;
        s.Send(MessageWith({StringNode(4712, "first")}), 50, 0);
        s.Send(MessageWith({StringNode(4712, "second")}), 51, 0);
        // The handler's answer to 50, then its inner request.
        FakeServer::Frame reply = s.ReadFrame();
        s.Send(MessageWith({StringNode(1, "reply seen")}), 52, reply.header.replyTo == 50 ? 0 : 99);
        const uint32_t inner = s.ReadFrame().header.sequence;
        s.Send(MessageWith({StringNode(2, "outer answer")}), 53, outer);
        s.Send(MessageWith({StringNode(3, "inner answer")}), 54, inner);
        s.ReadFrame();
    });
    CorvelClientSocket& socket = Connect(server);
    std::vector<std::string> handled;
    XiNetworkResource innerAnswer;
    std::function<void()> handOver = [&] {
        for (XiNetworkResource request = socket.TakeDeferred(); request.IsSet();
             request = socket.TakeDeferred()) {
            request->Next();
            handled.push_back(request->GetString().c_str());
            if (handled.size() == 1) {
                (void)socket.SendMessage(MessageWith({XiResNode(new XiResNodeImp(
                    XiResProperty(new XiResPropertyImp(XiString(), 4563, kXiKindNone)), 1, false))}));
                innerAnswer = socket.RequestFrom(MessageWith({StringNode(1, "inner")}), handOver);
            }
        }
    };
    XiNetworkResource outerAnswer = socket.RequestFrom(MessageWith({StringNode(1, "outer")}), handOver);
    ASSERT_TRUE(outerAnswer.IsSet());
    EXPECT_EQ(FirstId(outerAnswer), 2);
    ASSERT_TRUE(innerAnswer.IsSet());
    EXPECT_EQ(FirstId(innerAnswer), 3);
    // The inner request met the server's own message 52 and kept it.
    EXPECT_EQ(handled, (std::vector<std::string>{"first", "second", "reply seen"}));
    (void)socket.SendMessage(MessageWith({}));
}

} // namespace
