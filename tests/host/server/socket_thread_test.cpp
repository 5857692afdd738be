#include "host/server/socket_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_server.h"

namespace {

TEST(SocketThread, NoServerMeansNoConnection) {
    struct Case {
        const char* what;
        std::string host;
        uint32_t port;
    };
    // A port nothing listens on: one taken and released.
    uint32_t freePort = 0;
    {
        FakeServer probe([](FakeServer&) {});
        freePort = probe.GetPort();
        // Let the probe's accept see a connection so that it ends at once.
        CorvelClientSocket knock{ServerSessionSettings()};
        EXPECT_TRUE(knock.Connect("127.0.0.1", freePort));
    }
    const Case cases[] = {
        {"empty host", "", 1234},
        {"port 0", "127.0.0.1", 0},
        {"nothing listening", "127.0.0.1", freePort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXINSocketThread thread{ServerSessionSettings()};
        thread.SetServer(c.host, c.port);
        thread.Start();
        EXPECT_FALSE(thread.WaitConnected());
        // Every request answers empty at once; the owner joins the ended thread.
        EXPECT_TRUE(thread.Request(MessageWith({StringNode(1, "x")})).IsEmpty());
        thread.Stop();
    }
}

// Server requests during a request reach the GUI-side handler in order, and
// the handler's own requests travel to the socket thread that waits inside
// the pending request; the answer comes after them.
TEST(SocketThread, PeerRequestsAreHandedToTheGuiSide) {
    FakeServer server([](FakeServer& s) {
        // An option round trip travels no frame. A request while idle:
        FakeServer::Frame frame;
        XiNetworkResource first = s.ReadMessage(&frame);
        s.Send(MessageWith({StringNode(4712, "first")}), 40, 0);
        s.Send(MessageWith({StringNode(4712, "second")}), 41, 0);
        FakeServer::Frame reply1 = s.ReadFrame();
        FakeServer::Frame reply2 = s.ReadFrame();
        const bool repliesRight = reply1.header.replyTo == 40 && reply2.header.replyTo == 41;
        s.Send(MessageWith({StringNode(1, repliesRight ? "answer" : "wrong replies")}), 42,
               frame.header.sequence);
        // Then a message outside any request.
        s.Send(MessageWith({StringNode(4573, "notice")}), 43, 0);
        s.ReadFrame();
    });
    CXINSocketThread thread{ServerSessionSettings()};
    thread.SetServer("127.0.0.1", server.GetPort());
    thread.Start();
    ASSERT_TRUE(thread.WaitConnected());

    thread.SetSocketOption("ZipResources", "1");
    EXPECT_EQ(thread.GetDispatchDepthSeen(), 0); // idle: a plain wake-up
    EXPECT_STREQ(thread.GetSocketOption("ZipResources").c_str(), "1");
    EXPECT_STREQ(thread.GetSocketOption("Encrypt").c_str(), "");

    std::vector<std::string> handled;
    std::vector<int32_t> depths;
    thread.SetPeerRequestHandler([&] {
        for (XiNetworkResource request = thread.TakeDeferred(); request.IsSet();
             request = thread.TakeDeferred()) {
            depths.push_back(thread.GetDispatchDepthSeen());
            request->Next();
            handled.push_back(request->GetString().c_str());
            thread.Send(MessageWith({XiResNode(new XiResNodeImp(
                XiResProperty(new XiResPropertyImp(XiString(), kServerTagAnswerAsked, kXiKindNone)), 1,
                false))}));
        }
    });
    XiNetworkResource answer = thread.Request(MessageWith({StringNode(1, "ask")}));
    ASSERT_TRUE(answer.IsSet());
    ASSERT_TRUE(answer->Next());
    EXPECT_STREQ(answer->GetString().c_str(), "answer");
    EXPECT_EQ(handled, (std::vector<std::string>{"first", "second"}));
    ASSERT_FALSE(depths.empty());
    EXPECT_GT(depths[0], 0); // through the pipe, to the thread inside the request

    XiNetworkResource notice = thread.Receive();
    ASSERT_TRUE(notice.IsSet());
    EXPECT_EQ(notice->GetSequence(), 43u);
    thread.Send(MessageWith({}));
}

// Frames that come in one receive while the thread is idle are all handed
// on, in order, though nothing more arrives after them.
TEST(SocketThread, FramesOfOneReceiveAllReachTheGuiSide) {
    FakeServer server([](FakeServer& s) {
        std::vector<uint8_t> burst;
        for (uint32_t i = 0; i < 3; ++i) {
            const std::vector<uint8_t> one = s.FrameOf(MessageWith({LongNode(2, static_cast<int32_t>(i))}), 50 + i, 0);
            burst.insert(burst.end(), one.begin(), one.end());
        }
        s.SendRaw(burst);
        s.ReadFrame(); // until the client is done
    });
    CXINSocketThread thread{ServerSessionSettings()};
    std::atomic<int> posted{0};
    thread.SetMessageHook([&] { ++posted; });
    thread.SetServer("127.0.0.1", server.GetPort());
    thread.Start();
    ASSERT_TRUE(thread.WaitConnected());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (posted.load() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(posted.load(), 3);
    for (uint32_t i = 0; i < 3; ++i) {
        XiNetworkResource message = thread.TakeDeferred();
        ASSERT_TRUE(message.IsSet());
        EXPECT_EQ(message->GetSequence(), 50 + i);
    }
    thread.Send(MessageWith({}));
}

TEST(SocketThread, ResetDuringAReceiveIsTheLostConnection) {
    FakeServer server([](FakeServer& s) {
        s.ReadFrame();
        s.Reset();
    });
    CXINSocketThread thread{ServerSessionSettings()};
    std::atomic<int> closed{0};
    std::string lost;
    thread.SetClosedHook([&] { ++closed; });
    thread.SetLostHook([&](const XiString& text) { lost = text.c_str(); });
    thread.SetServer("127.0.0.1", server.GetPort());
    thread.Start();
    ASSERT_TRUE(thread.WaitConnected());
    thread.Send(MessageWith({StringNode(1, "x")}));
    EXPECT_TRUE(thread.Receive().IsEmpty());
    EXPECT_EQ(lost, "Connection to Application Server was lost.  Exiting.");
    // The closed socket left the poll set: a second look does not loop or post again.
    EXPECT_TRUE(thread.Receive().IsEmpty());
    EXPECT_EQ(closed.load(), 1);
}

TEST(SocketThread, ConnectThroughTheThreadAndFetchAPackage) {
    FakeServer server([](FakeServer& s) {
        FakeServer::Frame frame;
        s.ReadMessage(&frame);
        s.Send(MessageWith({StringNode(kServerTagError, "unknown application")}), 1, frame.header.sequence);
        s.ReadMessage(&frame);
        s.Send(MessageWith({StringNode(kServerTagError, "no package")}), 2, frame.header.sequence);
        s.ReadFrame();
    });
    CXINSocketThread thread{ServerSessionSettings()};
    thread.SetServer("127.0.0.1", server.GetPort());
    thread.Start();
    ASSERT_TRUE(thread.WaitConnected());
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp());
    thread.ConnectToApplication("App", errors);
    ASSERT_EQ(errors->GetErrorCount(), 1);
    EXPECT_EQ(errors->GetErrorAt(0)->GetCode(), kServerConnectFailed);
    EXPECT_STREQ(thread.TransferFilePackage("pack", "").c_str(), "no package");
    thread.Send(MessageWith({}));
}

} // namespace
