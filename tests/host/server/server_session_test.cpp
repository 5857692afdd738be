/*
 * Starts the demo application with command line arguments against a FakeServer and checks what
 * reaches both sides. The fixture swaps in an application with the real session client and points
 * the configuration at a folder of its own. A test then picks up the server's port, writes the
 * settings for it and starts, in that order. The servers record the tags they receive, so the
 * order of the requests can be checked once the session is over. Deleting the application ends its
 * session, which lets the server's script return and be joined.
 */
#include "host/server/server_session.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/blob.h"
#include "fake_server.h"
#include "host/demo_application.h"
#include "host/server/client_socket.h"
#include "host/server/socket_project.h"
#include "platform/os/post_queue.h"
#include "runtime/data/network_database.h"
#include "runtime/data/server_exchange.h"
#include "runtime/data/server_files.h"
#include "tests/host/start_support.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace {

namespace fs = std::filesystem;

// The executable's application with the real server session, in a folder
// of its own whose configuration lets a session without a key through.
class ServerSessionTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The base fixture has already made an application. It is replaced, and demo and
        // application then point to the same object, so a test that deletes demo must also clear
        // application.
        delete application;
        demo = new DemoApplication;
        application = demo;
        InstallServerClient();
        // An unset variable and an empty one are both kept as the empty string, and TearDown
        // unsets the variable for either.
        const char* config = std::getenv("XDG_CONFIG_HOME");
        savedConfig = config ? config : "";
        configDir = fs::current_path() / "config";
        fs::create_directories(configDir / "qncorvel");
        ::setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
    }
    void TearDown() override {
        // The maker is set through a free function and not on the application, so it would
        // otherwise outlast this test.
        SetDemoSessionMaker(nullptr);
        if (savedConfig.empty())
            ::unsetenv("XDG_CONFIG_HOME");
        else
            ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
        RuntimeTest::TearDown();
    }
    void AllowPlainSession(uint32_t port) {
        const fs::path file = configDir / "qncorvel" / "servers.ini";
        std::ofstream(file) << "[127.0.0.1:" << port << "]\nAllowPlainSession=1\n";
        ::chmod(file.c_str(), 0600);
    }
    // Reading the arguments also performs the start, so the session's state can be checked as soon
    // as this returns.
    void Start(uint32_t port) {
        hosttest::ReadArguments(*demo, {"/nowhere/qncorvel", "--host=127.0.0.1",
                                        "--port=" + std::to_string(port), "--name=Hello"});
    }
    std::vector<std::string> Collected() const { return hosttest::Collected(*demo); }

    DemoApplication* demo = nullptr;
    std::string savedConfig;
    fs::path configDir;
};

TEST_F(ServerSessionTest, ARefusedConnectionIsReportedAndTheStartGoesOnLocally) {
    uint32_t port = 0;
    {
        ::FakeServer probe([](::FakeServer&) {});
        // Borrowing the port of a short-lived server gives a number that was just in use. The
        // connection shows that it answered; once the scope ends the listener is gone, and the
        // start below meets a refusal.
        port = probe.GetPort();
        CorvelClientSocket knock{ServerSessionSettings()};
        EXPECT_TRUE(knock.Connect("127.0.0.1", port));
    }
    Start(port);
    EXPECT_FALSE(demo->HasServerSession());
    EXPECT_TRUE(demo->GetDownloadedProject().IsEmpty());
    // One message is expected, and searching backwards from position 0 makes the check a prefix
    // test: the text must begin with the id, host and port, while what follows the last bar is
    // left open.
    ASSERT_EQ(Collected().size(), 1u);
    // The fixture's texts show the message id and its arguments.
    EXPECT_EQ(Collected()[0].rfind("106: #3216 127.0.0.1|" + std::to_string(port) + "|", 0), 0u)
        << Collected()[0];
}

// Connect, hello, download; then the server's closing text, after which
// the end of the connection shows nothing, and a database change signal.
TEST_F(ServerSessionTest, AServerStartDownloadsAndFollowsTheServer) {
    std::vector<int32_t> tags;
    bool signalHasNoValue = false;
    ::FakeServer server([&](::FakeServer& s) {
        // The server numbers its own messages from 10 and names the client's sequence as the one
        // it replies to.
        for (uint32_t sequence = 10;; ++sequence) {
            ::FakeServer::Frame frame;
            XiNetworkResource message = s.ReadMessage(&frame);
            // An empty message means that the connection is over; returning here is what lets Join
            // finish.
            if (message.IsEmpty())
                return;
            const int32_t tag = FirstId(message);
            tags.push_back(tag);
            // A request without a case of its own still gets an empty answer, so the client is not
            // left waiting.
            XiResNode answer = MessageWith({});
            if (tag == kServerTagHello)
                answer = MessageWith(
                    {CompositeNode(kServerTagCapability, {StringNode(kServerTagName, "ZipResources"),
                                                          StringNode(kServerTagCapabilityValue, "1")}),
                     [] {
                         // The value has to be set on the finished node, hence a lambda called on
                         // the spot inside the list.
                         XiResNode flag = NewMessageProperty(kServerTagServerFlag, kXiKindBoolean);
                         (void)flag->SetValue(XiValue(false));
                         return flag;
                     }()});
            // The signal must consist of one property with an empty text. The count is tested
            // first, so the child is looked at only when it exists.
            if (tag == kServerTagDatabaseChange)
                signalHasNoValue = message->GetRoot()->GetChildCount() == 1 &&
                                   message->GetRoot()->ChildAt(0)->GetValue().AsString().IsEmpty();
            s.Send(answer, sequence, frame.header.sequence);
            // Sent after the answer to the last request of the start and with 0 as its reply
            // number, so it arrives as the server's own message and not as an answer.
            if (tag == kServerTagBitmapList)
                s.Send(MessageWith({StringNode(kServerTagShowAndQuit, "Bye")}), 99, 0);
        }
    });
    AllowPlainSession(server.GetPort());
    Start(server.GetPort());
    EXPECT_TRUE(Collected().empty());
    ASSERT_TRUE(demo->HasServerSession());
    EXPECT_TRUE(demo->GetDownloadedProject().IsSet());
    EXPECT_TRUE(fs::exists("project.qnc"));
    // The hello's answer carried false, which has to reach the application.
    EXPECT_FALSE(demo->GetFlag()); // the server's flag
    XiString option;
    demo->GetServerOption(option, XiString("ZipResources"));
    EXPECT_STREQ(option.c_str(), "1");

    // The closing text arrives on its own: the main frame is told, and the
    // application handles it.
    for (int i = 0; i < 500 && plat::CountGuiPosts() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The test stands in for the main loop: it drains the posts and then calls the notification by
    // hand.
    plat::DrainGuiPosts();
    demo->OnServerNotification();
    EXPECT_TRUE(demo->IsServerClosing());
    // The local hides the fixture's member of the same name, which is why the member is reached
    // through this.
    const size_t asked = this->asked.size();
    int ended = -1;
    // The lambda captures nothing, so it reaches the local through a static pointer. The -1 stays
    // as long as the process is not told to end.
    static int* endedAt = nullptr;
    endedAt = &ended;
    demo->endProcess = [](int code) { *endedAt = code; };
    demo->OnServerDisconnected();
    EXPECT_EQ(this->asked.size(), asked); // no note of a lost connection
    EXPECT_EQ(ended, -1);

    // Needs the session, so it comes before the application is deleted; it is the last tag the
    // server sees.
    demo->SignalDatabaseChange();
    demo->GetRootContext()->ReleaseDatabases();
    delete demo; // ends the session
    application = nullptr;
    server.Join();
    // Read only after the join, when the script no longer adds to it. This start asks for the
    // bitmap list straight after the hello, without the resource list and package requests that
    // the refresh test below expects.
    EXPECT_EQ(tags, (std::vector<int32_t>{kServerTagOpenApplication, kServerTagHello, kServerTagBitmapList,
                                          kServerTagDatabaseChange}));
    EXPECT_TRUE(signalHasNoValue);
}

// A server that answers every message with nothing, keeping the tags.
class QuietServer {
public:
    // The script reads until the session ends and gives each message an empty answer, which is
    // enough for the hello and the download requests of these tests.
    QuietServer()
        : server_([this](::FakeServer& s) {
              for (uint32_t sequence = 10;; ++sequence) {
                  ::FakeServer::Frame frame;
                  XiNetworkResource message = s.ReadMessage(&frame);
                  if (message.IsEmpty())
                      return;
                  tags_.push_back(FirstId(message));
                  s.Send(MessageWith({}), sequence, frame.header.sequence);
              }
          }) {}
    uint32_t GetPort() const { return server_.GetPort(); }
    // After the session ended.
    std::vector<int32_t> Tags() {
        // Blocks until the script has returned, so a caller must first make sure that the session
        // ends.
        server_.Join();
        return tags_;
    }

private:
    // Declared before the server so that it exists when the script starts and is destroyed after
    // the server.
    std::vector<int32_t> tags_;
    ::FakeServer server_;
};

// The cached project belongs to "Other" while the start asks for "Hello". The session must end
// after the hello, and the cache file must stay the same byte for byte.
TEST_F(ServerSessionTest, AnotherApplicationsCacheEndsTheSessionAndStaysAsItWas) {
    // The handle is a temporary, so the project is released at the end of this statement, before
    // the file is read.
    XiHandle<XiResProjectImp>(new XiSocketProjectImp(nullptr, XiError(new XiErrorImp()), XiString(),
                                                     XiString(), XiResScope(), XiString("Other"), false));
    std::ifstream in("project.qnc", std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), {});
    QuietServer server;
    AllowPlainSession(server.GetPort());
    Start(server.GetPort());
    EXPECT_FALSE(demo->HasServerSession());
    ASSERT_EQ(Collected().size(), 1u);
    // Two arguments are filled in, the name asked for and then the cached one; the other two
    // places still read %s.
    EXPECT_EQ(Collected()[0], "105: #3218 Hello|Other|%s|%s");
    demo->GetRootContext()->ReleaseDatabases();
    delete demo;
    application = nullptr;
    // Nothing was asked after the hello, and nothing written.
    EXPECT_EQ(server.Tags(), (std::vector<int32_t>{kServerTagOpenApplication, kServerTagHello}));
    std::ifstream again("project.qnc", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
}

TEST_F(ServerSessionTest, ARefreshEndsTheSessionBeforeTheLocalStart) {
    QuietServer server;
    AllowPlainSession(server.GetPort());
    // The short options take their values as separate arguments, unlike the --name=value form that
    // Start uses.
    hosttest::ReadArguments(*demo, {"/nowhere/qncorvel", "-h", "127.0.0.1", "-p",
                                    std::to_string(server.GetPort()), "-n", "Hello", "-r"});
    EXPECT_TRUE(Collected().empty());
    EXPECT_FALSE(demo->HasServerSession());
    EXPECT_FALSE(demo->StartState().IsServerStart());
    EXPECT_TRUE(demo->GetDownloadedProject().IsEmpty());
    EXPECT_TRUE(fs::exists("project.qnb"));
    // The application is still alive here, so the join can return only because the refresh itself
    // ended the session. The tags show that the whole download came before that.
    EXPECT_EQ(server.Tags(),
              (std::vector<int32_t>{kServerTagOpenApplication, kServerTagHello, kServerTagResourceList,
                                    kServerTagPackage, kServerTagBitmapList}));
}

} // namespace

namespace {

// A server-held database over the real session: the open request arrives
// framed with its properties in order, the password stays at home on a
// session without encryption, and the reply opens the database.
TEST_F(ServerSessionTest, AServerHeldDatabaseOpensOverTheSession) {
    // Each property is kept as "id=value" in the order it arrived, so one comparison covers ids,
    // values and order.
    std::vector<std::string> openRequest;
    int reads = 0;
    ::FakeServer server([&](::FakeServer& s) {
        for (uint32_t sequence = 10;; ++sequence) {
            ::FakeServer::Frame frame;
            XiNetworkResource message = s.ReadMessage(&frame);
            if (message.IsEmpty())
                return;
            const int32_t tag = FirstId(message);
            XiResNode answer = MessageWith({});
            if (tag == kXiMsgDbOpen) {
                const XiResNodeImp* request = message->GetRoot()->ChildAt(0);
                for (int32_t i = 0; i < request->GetChildCount(); ++i) {
                    const XiResNodeImp* property = request->ChildAt(i);
                    XiString value;
                    // A property without a value is recorded with nothing after the equals sign.
                    if (property->GetValue().IsSet())
                        property->GetValue()->ToString(value);
                    openRequest.push_back(std::to_string(property->GetKeywordId()) + "=" + value.c_str());
                }
                // Travels beside the open reply, and HasServerFeature must then return true.
                XiResNode feature = NewMessageProperty(kXiSrvServerFeature, kXiKindBoolean);
                (void)feature->SetValue(XiValue(true));
                answer = MessageWith({NewMessageProperty(kXiMsgDbOpenReply, kXiKindNone), feature});
            } else if (tag == kXiMsgFileOpen) {
                // The open request is answered with the handle 5, the read with data and the close
                // with a plain OK.
                XiResNode handle = NewMessageProperty(kXiSrvHandle, kXiKindLong);
                (void)handle->SetValue(XiValue(int32_t(5)));
                answer = MessageWith({handle});
            } else if (tag == kXiMsgFileRead) {
                // The literal is split because a hex escape takes every hex digit that follows:
                // written as one piece, \x01A would be the single byte 0x1A, and the three bytes
                // would no longer be FF 01 41.
                XiResNode data = NewMessageProperty(kXiSrvData, kXiKindBinary);
                (void)data->SetBinary(XiMake<XiBlobImp>(3, "\xff\x01"
                                                           "A"));
                answer = MessageWith({data});
                ++reads;
            } else if (tag == kXiMsgFileClose) {
                answer = MessageWith({NewMessageProperty(kXiMsgReplyOk, kXiKindNone)});
            }
            s.Send(answer, sequence, frame.header.sequence);
        }
    });
    AllowPlainSession(server.GetPort());
    Start(server.GetPort());
    ASSERT_TRUE(demo->HasServerSession());
    {
        // The inner scope drops the database and file handles before the application and its
        // session go.
        XiHandle<XiCvNetworkDatabaseImp> database = XiMake<XiCvNetworkDatabaseImp>(
            XiString("Shop"), XiHandle<XiDbContextImp>(demo->GetRootContext().Get()));
        EXPECT_TRUE(
            database->Open(XiString("shop.db"), XiString("ann"), XiString("secret"), XiString("main")));
        EXPECT_TRUE(database->IsOpen());
        EXPECT_TRUE(database->HasServerFeature());
        demo->GetRootContext()->ReleaseDatabases();
        // A server file: the block travels as binary data, 0xFF is a byte.
        XiHandle<XiFsFileImp> file(new XiFsServerFileImp(XiString("docs/a.bin")));
        ASSERT_TRUE(file->Open(kXiFsOpenRead | kXiFsOpenBinary));
        // A byte read as a signed char would come back as -1, which is also the usual end-of-file
        // value.
        EXPECT_EQ(file->GetChar(), 255);
        EXPECT_EQ(file->GetChar(), 1);
        EXPECT_EQ(file->GetChar(), 'A');
        EXPECT_TRUE(file->Close());
    }
    delete demo; // ends the session
    application = nullptr;
    server.Join();
    // The password "secret" was passed to Open, yet 4508 is sent without a value.
    EXPECT_EQ(openRequest, (std::vector<std::string>{"4005=Shop", "4007=shop.db", "4507=ann",
                                                     "4508=", "4591=main", "4574=FALSE"}));
    // Three characters were taken from the file with one read request, so the later two came from
    // the block already fetched.
    EXPECT_EQ(reads, 1);
}

} // namespace
