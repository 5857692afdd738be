/*
 * Runs the client socket against a scripted server in the same process and checks how a session
 * with an application begins. Each scenario runs on the server's thread and answers the client's
 * requests in a fixed order: the application request, then the offer of a session key, then
 * ordinary messages. The test thread drives the client meanwhile and collects errors in a shared
 * error group. Results the scenario stores in captured locals are compared after Join, when the
 * server thread no longer writes them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/blob.h"
#include "fake_server.h"
#include "host/server/client_socket.h"
#include "xin/services/crypt.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Gives each test its own folder, error group and client socket. The socket lives in the fixture
// so that a test can drop it early to end the connection, and TearDown drops it otherwise.
class ConnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name make the folder unique, so test processes running side by side
        // do not delete each other's files.
        dir_ = fs::temp_directory_path() / ("qn_connect_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "keys");
        // The crypt layer gets its container folder before the first socket is made; it lies below
        // dir_ and goes away with it.
        xin_test::CryptContainerFolderSet((dir_ / "keys").c_str());
        errors_ = XiHandle<XiErrorGroupImp>(new XiErrorGroupImp());
    }
    void TearDown() override {
        // The client goes first, while its folder still exists.
        socket_.reset();
        fs::remove_all(dir_);
    }
    // Replaces the fixture's socket, so a reference from an earlier call dangles afterwards. A
    // failed connection is recorded as a test failure but does not stop the test.
    CorvelClientSocket& Connect(FakeServer& server, const ServerSessionSettings& settings) {
        socket_ = std::make_unique<CorvelClientSocket>(settings);
        EXPECT_TRUE(socket_->Connect("127.0.0.1", server.GetPort()));
        return *socket_;
    }
    // Copies the collected errors into plain pairs of code and text, so one comparison covers
    // their number, order and content.
    std::vector<std::pair<int32_t, std::string>> Reports() const {
        std::vector<std::pair<int32_t, std::string>> reports;
        for (int32_t i = 0; i < errors_->GetErrorCount(); ++i)
            reports.emplace_back(errors_->GetErrorAt(i)->GetCode(),
                                 errors_->GetErrorAt(i)->GetMessage().c_str());
        return reports;
    }

    fs::path dir_;
    XiHandle<XiErrorGroupImp> errors_;
    std::unique_ptr<CorvelClientSocket> socket_;
};

const char kCannotConnectApp[] =
    "Could not connect to application 'App'.  Verify that the application name is correct.";

// The whole exchange against a server with its own cipher code: the simple
// blob decrypts to the 16-byte key, and from then on every body, both ways,
// is RC4 from the key stream's first byte.
TEST_F(ConnectTest, KeyExchangeThenEveryBodyEncryptedFromTheStart) {
    // These locals are declared before the server because its destructor joins the thread; they
    // therefore outlive the scenario that writes to them.
    std::string name;
    size_t blobSize = 0;
    std::vector<std::string> decrypted;
    Bytes key;
    bool plainDropped = false;
    FakeServer server([&](FakeServer& s) {
        FakeServer::Frame frame;
        XiNetworkResource open = s.ReadMessage(&frame);
        if (open.IsSet() && open->Next())
            name = open->GetString().c_str();
        s.Send(MessageWith({BinaryNode(kServerTagServerKey, key)}), 1, frame.header.sequence);
        XiNetworkResource offer = s.ReadMessage(&frame);
        Bytes blob;
        // An empty or different message leaves the blob empty; AcceptSessionKey then refuses it
        // for being shorter than 12 bytes and the scenario ends.
        if (FirstId(offer) == kServerTagSessionKey) {
            const XiHandle<XiBlobImp>& b = offer->GetRoot()->ChildAt(0)->GetBlob();
            blob.assign(static_cast<const uint8_t*>(b->GetData()),
                        static_cast<const uint8_t*>(b->GetData()) + b->GetSize());
        }
        blobSize = blob.size();
        if (!s.AcceptSessionKey(blob))
            return;
        // Still sent without the encrypted flag: the agreement itself travels in clear text, and
        // encryption begins with the next body.
        s.Send(MessageWith({StringNode(kServerTagEncryptionAccepted, "")}), 2, frame.header.sequence);
        for (int i = 0; i < 2; ++i) {
            XiNetworkResource request = s.ReadMessage(&frame);
            // A text is recorded when its frame carried the encrypted flag and its decrypted body
            // parsed, so a request sent in clear text would be missing from the final comparison.
            if (request.IsSet() && request->Next() && (frame.header.flags & kMessageEncrypted))
                decrypted.push_back(request->GetString().c_str());
            s.Send(MessageWith({StringNode(1, "answer")}), 10 + i, frame.header.sequence, kMessageEncrypted);
        }
        // Clear text after the agreement is refused; the encrypted one after it is read.
        s.ReadMessage(&frame);
        s.Send(MessageWith({StringNode(1, "plain")}), 20, frame.header.sequence);
        // With both flags the body is zipped first and then encrypted, so the client has to
        // decrypt before it unzips.
        s.Send(MessageWith({StringNode(1, "sealed")}), 21, frame.header.sequence,
               kMessageEncrypted | kMessageZipped);
        // Waits for the client's closing empty message, which keeps the connection open until the
        // client has read both answers.
        s.ReadFrame();
        plainDropped = true;
    });
    // The key exists before the client connects, so that it can be pinned.
    key = server.MakeKey();
    ServerSessionSettings settings;
    // The digest covers the same blob bytes that the server sends, header included, not just the
    // modulus.
    settings.trustedKeyDigest = ServerKeyDigest(key.data(), static_cast<uint32_t>(key.size()));
    CorvelClientSocket* socket = &Connect(server, settings);
    socket->ConnectToApplication("App", errors_);
    EXPECT_TRUE(Reports().empty());
    socket->SetOption("Encrypt", "1");
    for (const char* text : {"one", "two"}) {
        XiNetworkResource answer = socket->Request(MessageWith({StringNode(1, text)}));
        ASSERT_TRUE(answer.IsSet());
        ASSERT_TRUE(answer->Next());
        EXPECT_STREQ(answer->GetString().c_str(), "answer");
    }
    // The clear-text frame is dropped (an empty answer); the sealed one follows.
    EXPECT_TRUE(socket->Request(MessageWith({StringNode(1, "three")})).IsEmpty());
    // The request above already used up its answer, so the second frame is fetched without sending
    // anything.
    XiNetworkResource sealed = socket->ReceiveMessage();
    ASSERT_TRUE(sealed.IsSet());
    ASSERT_TRUE(sealed->Next());
    EXPECT_STREQ(sealed->GetString().c_str(), "sealed");
    (void)socket->SendMessage(MessageWith({}));
    server.Join();
    EXPECT_EQ(name, "App");
    // 12 bytes of header plus one RSA block of the 2048-bit key: 12 + 2048 / 8 = 268.
    EXPECT_EQ(blobSize, 268u);
    EXPECT_EQ(server.GetKey().size(), 16u);
    EXPECT_EQ(decrypted, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(plainDropped);
}

// ConnectToApplication end to end, with each way it must refuse.
TEST_F(ConnectTest, ConnectToApplicationTrustsOnlyThePinnedKey) {
    struct Case {
        const char* what;
        int keyBits;      // 0: the server sends no key
        bool pin;         // the settings trust the server's key
        bool allowPlain;  // a session without key is accepted
        bool answerError; // the server answers 4547 with 4711
        bool expectOffer; // a 4561 reaches the server
        std::vector<std::pair<int32_t, std::string>> reports;
    };
    // A refused session reports the same error 106 whatever the cause; in the last row the
    // server's own text does not appear in the report.
    const Case cases[] = {
        {"trusted key", 2048, true, false, false, true, {}},
        {"untrusted key", 2048, false, false, false, false, {{106, kCannotConnectApp}}},
        {"pinned key below 1024 bits", 768, true, false, false, false, {{106, kCannotConnectApp}}},
        {"no key, plain not allowed", 0, false, false, false, false, {{106, kCannotConnectApp}}},
        {"no key, plain allowed", 0, false, true, false, false, {}},
        {"error text at 4547", 0, false, false, true, false, {{106, kCannotConnectApp}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new group per row, since errors of the row before would otherwise show up in Reports.
        errors_ = XiHandle<XiErrorGroupImp>(new XiErrorGroupImp());
        bool offered = false;
        // The server's key is made before the connection, so that it can be pinned.
        auto keyHolder = std::make_shared<Bytes>();
        // The holder is captured by copy and the rest by reference; the server is declared after
        // those locals, so they outlive its thread.
        FakeServer server([&, keyHolder](FakeServer& s) {
            FakeServer::Frame frame;
            s.ReadMessage(&frame);
            if (c.answerError) {
                s.Send(MessageWith({StringNode(kServerTagError, "no such application")}), 1,
                       frame.header.sequence);
            } else if (c.keyBits == 0) {
                s.Send(MessageWith({StringNode(4020, "")}), 1, frame.header.sequence);
            } else {
                s.Send(MessageWith({BinaryNode(kServerTagServerKey, *keyHolder)}), 1, frame.header.sequence);
            }
            XiNetworkResource offer = s.ReadMessage(&frame);
            // A client that refuses the key sends the closing empty message instead of an offer;
            // FirstId gives -1 for it and offered stays false.
            offered = FirstId(offer) == kServerTagSessionKey;
            if (offered)
                s.Send(MessageWith({StringNode(kServerTagEncryptionAccepted, "")}), 2, frame.header.sequence);
            s.ReadFrame();
        });
        // The key is made on this thread before the client asks; the scenario
        // reads it only after the first request arrives.
        if (c.keyBits)
            *keyHolder = server.MakeKey(c.keyBits);
        ServerSessionSettings settings;
        settings.allowPlainSession = c.allowPlain;
        // Without a pin the digest keeps its default, which is what the untrusted row relies on.
        if (c.pin && c.keyBits)
            settings.trustedKeyDigest =
                ServerKeyDigest(keyHolder->data(), static_cast<uint32_t>(keyHolder->size()));
        CorvelClientSocket& socket = Connect(server, settings);
        socket.ConnectToApplication("App", errors_);
        EXPECT_EQ(Reports(), c.reports);
        (void)socket.SendMessage(MessageWith({}));
        // The client is dropped before the join because the scenario may still wait in its last
        // ReadFrame; an open, silent connection would hold it there for the ten-second read
        // timeout.
        socket_.reset();
        server.Join();
        EXPECT_EQ(offered, c.expectOffer);
    }
}

// Connecting with an empty host or port 0 must return false, and asking for an application on that
// unconnected socket must still report the ordinary connect error. The socket is local because the
// fixture's Connect expects success.
TEST_F(ConnectTest, NoConnectionGivesTheConnectError) {
    CorvelClientSocket socket{ServerSessionSettings()};
    EXPECT_FALSE(socket.Connect("", 1234));
    EXPECT_FALSE(socket.Connect("127.0.0.1", 0));
    socket.ConnectToApplication("App", errors_);
    EXPECT_EQ(Reports(), (std::vector<std::pair<int32_t, std::string>>{{106, kCannotConnectApp}}));
}

} // namespace
