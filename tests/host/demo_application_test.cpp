/*
 * Feeds command lines to a DemoApplication and checks the options it read, the calls it made on
 * its server session and the errors it collected, then tests the helpers that keep arguments, copy
 * a file and spawn a program. The fixture installs a session maker whose sessions write to one
 * FakeServer through the global fake, so a test sets that record before Start and reads its calls
 * afterwards. The members demo and application name the same object, and a test that replaces it
 * has to set both. Many tests create files by relative path, so they work in the current
 * directory.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "core/message_text.h"
#include "host/demo_application.h"
#include "tests/host/start_support.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "xin/app.h"

namespace {

namespace fs = std::filesystem;

using hosttest::Argv;

// Copies the array into a standard vector, which the test macros can compare and print as a whole.
std::vector<std::string> Texts(const XiStringArray& array) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < array.GetCount(); ++i)
        out.emplace_back(array.At(i).c_str());
    return out;
}

// A session that connects as the test says and records what it was asked.
struct FakeServer {
    bool connects = true;
    std::string applicationName; // the downloaded project's marker
    std::vector<std::string> calls;
    // Stays -1 until SetServer is called. The port is kept here and does not appear in calls.
    int32_t port = -1;
};
// Points at the fixture's server between SetUp and TearDown. The session's methods use it without
// a null check, so no session may be called outside that span.
FakeServer* fake = nullptr;

class FakeSession : public DemoServerSession {
public:
    void SetServer(const XiString& host, int32_t port) override {
        fake->calls.push_back(std::string("server ") + host.c_str());
        fake->port = port;
    }
    // Answers at once with what the case chose, so a failed connection costs the test no waiting
    // time.
    bool WaitConnected() override { return fake->connects; }
    void Stop() override { fake->calls.push_back("stop"); }
    void ConnectToApplication(const XiString& name, const XiError&) override {
        fake->calls.push_back(std::string("connect ") + name.c_str());
    }
    void ConnectAndUpdate(bool, const XiError&) override { fake->calls.push_back("update"); }
    void DownloadProject(XiHandle<XiResProjectImp>& out, const XiError& errors, const XiString& name,
                         bool refresh) override {
        // The suffix lets a case tell the two kinds of download apart: with -r the entry reads
        // "download Shop refresh", without it "download Shop".
        fake->calls.push_back(std::string("download ") + name.c_str() + (refresh ? " refresh" : ""));
        // A project that names its application, as the local marker file does.
        fs::create_directories("server");
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete on disk before the project below is built from it. Its one line carries the
        // marker that is compared with the name asked for.
        std::ofstream("server/project.qnp") << "ApplicationName( \"" << fake->applicationName << "\" )\n";
        out = XiHandle<XiResProjectImp>(new XiResProjectImp(
            XiString("server/project.qnp"), errors, XiString(), XiString(), XiResVariableContext(), 0, 1, 0));
    }
};
// Takes no arguments, so the session it makes has to find its server through the global fake.
std::unique_ptr<DemoServerSession> MakeFake() {
    return std::make_unique<FakeSession>();
}

class DemoApplicationTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The base SetUp has run by now, so whatever application it left is deleted before a
        // DemoApplication takes its place.
        delete application;
        demo = new DemoApplication;
        demo->waits = DemoUpdateWaits{0, 0};
        application = demo;
        fake = &server;
        // The setter returns the maker it replaces, which TearDown puts back so that later tests
        // do not get fake sessions.
        previousMaker = SetDemoSessionMaker(MakeFake);
        previousHandler = XinErrorHandlerGet();
    }
    void TearDown() override {
        XinErrorHandlerSet(previousHandler);
        SetDemoSessionMaker(previousMaker);
        fake = nullptr;
        RuntimeTest::TearDown();
    }
    // Puts a program path in front, as in a real argument vector. The path does not exist, and the
    // test of -R depends on that: there is no running program to copy.
    void Start(std::vector<std::string> args) {
        args.insert(args.begin(), "/nowhere/qncorvel");
        // The command line alone: the runtime's start has its own tests.
        hosttest::ReadArguments(*demo, std::move(args));
    }
    std::vector<std::string> Collected() const { return hosttest::Collected(*demo); }

    DemoApplication* demo = nullptr;
    FakeServer server;
    DemoSessionMaker previousMaker = nullptr;
    XinErrorHandler previousHandler = nullptr;
};

TEST_F(DemoApplicationTest, OptionsOfTheCommandLine) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* host;
        int32_t port;
        const char* first;
        std::vector<std::string> actions;
        bool multiProject;
    };
    // The rows fix the parsing rules. A long option may be shortened ("--ho=server" sets the
    // host), but "-hserver" is not split: the host stays empty, and the word does not become the
    // first argument either. A port that is no number gives 0, not the default 22222. For "-a A
    // one --actions=B two" both spellings add to one list, A then B, while "one" is kept as the
    // first plain argument and "two" does not replace it.
    const Case cases[] = {
        {"nothing", {}, "", 22222, "", {}, false},
        {"long name by prefix", {"--ho=server"}, "server", 22222, "", {}, false},
        {"short with its value", {"-h", "server", "hello.qnb"}, "server", 22222, "hello.qnb", {}, false},
        {"long with nothing after equals", {"--host=", "p"}, "", 22222, "p", {}, false},
        {"letter and value run together", {"-hserver"}, "", 22222, "", {}, false},
        {"port", {"--port", "8080"}, "", 8080, "", {}, false},
        {"port that is no number", {"-p", "x"}, "", 0, "", {}, false},
        {"actions in order, first plain argument",
         {"-a", "A", "one", "--actions=B", "two"},
         "",
         22222,
         "one",
         {"A", "B"},
         false},
        {"multi-project", {"-m"}, "", 22222, "", {}, true},
        {"two dashes alone match nothing", {"--", "p"}, "", 22222, "p", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new application for each row keeps options and actions of the row before out of this
        // one.
        delete demo;
        demo = new DemoApplication;
        application = demo;
        Start(c.args);
        const DemoStartOptions& options = demo->GetStartOptions();
        EXPECT_STREQ(options.host.c_str(), c.host);
        EXPECT_EQ(options.portNumber, c.port);
        EXPECT_STREQ(options.firstArgument.c_str(), c.first);
        EXPECT_EQ(Texts(options.startActions), c.actions);
        EXPECT_EQ(options.multiProject, c.multiProject);
        EXPECT_FALSE(demo->HasServerSession());
        EXPECT_TRUE(Collected().empty());
    }
    EXPECT_TRUE(server.calls.empty()); // a host alone, or nothing, never connects
}

TEST_F(DemoApplicationTest, TestModeIsRefusedWithItsMessage) {
    Start({"-t"});
    EXPECT_FALSE(demo->GetStartOptions().testMode);
    // The fixture's message texts show the id and the arguments.
    EXPECT_EQ(Collected(), std::vector<std::string>{"109: #3152 %s|%s|%s|%s"});
}

TEST(KeepProgramArguments, UpdatePairsAreLeftOutAndOnlyTheFirstCallKeeps) {
    // "-D x" and "-R y" go as pairs, option and value, which leaves prog, a and b. The second call
    // below leaves the array as the first one filled it.
    Argv argv({"prog", "-D", "x", "a", "-R", "y", "b"});
    XiStringArray kept(10);
    KeepProgramArguments(kept, argv.Count(), argv.pointers.data());
    EXPECT_EQ(Texts(kept), (std::vector<std::string>{"prog", "a", "b"}));
    Argv other({"other", "c"});
    KeepProgramArguments(kept, other.Count(), other.pointers.data());
    EXPECT_EQ(Texts(kept), (std::vector<std::string>{"prog", "a", "b"}));
}

TEST_F(DemoApplicationTest, NativeErrorsReachTheCurrentHandler) {
    XinErrorHandlerSet(HandleXinError); // as the runtime's start installs it
    const XiString classText = XinErrorMessage(18179, 0, 0), otherText = XinErrorMessage(11001, 0, 0);
    // Guards the comparison further down: the class text has to be a real message and not a
    // placeholder with "String #" in it, otherwise two equal placeholders could match.
    EXPECT_EQ(std::string(classText.c_str()).find("String #"), std::string::npos) << classText.c_str();
    EXPECT_EQ(HandleXinError(18179, 0, 0), 0);
    EXPECT_EQ(HandleXinError(11001, 0, 0), 0);
    EXPECT_EQ(Collected(), (std::vector<std::string>{std::string("110: ") + classText.c_str(),
                                                     std::string("110: ") + otherText.c_str()}));
    // Severity 1 warns and asks the native layer to end the process.
    EXPECT_EQ(HandleXinError(20001, 1, 0), 1);
    // The severity 1 error was shown as a question and not collected, so the list still holds the
    // two earlier errors.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(Collected().size(), 2u);
}

TEST_F(DemoApplicationTest, ServerSessionOutcomes) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool connects;
        const char* marker;
        std::vector<std::string> calls;
        bool session;
        bool serverStart;
        // Compared as a prefix, so a case can stop after the arguments it cares about, as in "106:
        // #3216 server|7|".
        std::string error; // the start of the collected error, empty for none
        bool watching;     // project sources are watched afterwards
    };
    // The calls show how far each start got. Without a connection the session is stopped before
    // any "connect" entry, and the error carries host and port. When Shop is asked for and the
    // project names Bakery, the stop comes after the download. A refresh also ends in a stop, but
    // without an error and with serverStart false. A host without a name makes no call at all and
    // leaves the project files watched.
    const Case cases[] = {
        {"connected",
         {"-h", "server", "-n", "Shop"},
         true,
         "Shop",
         {"server server", "connect Shop", "update", "download Shop"},
         true,
         true,
         "",
         false},
        {"no connection",
         {"--host=server", "--name=Shop", "-p", "7"},
         false,
         "",
         {"server server", "stop"},
         false,
         true,
         "106: #3216 server|7|",
         false},
        {"another application's project",
         {"-h", "server", "-n", "Shop"},
         true,
         "Bakery",
         {"server server", "connect Shop", "update", "download Shop", "stop"},
         false,
         true,
         "105: #3218 Shop|Bakery|",
         false},
        {"refresh ends the session",
         {"-h", "server", "-n", "Shop", "-r"},
         true,
         "Shop",
         {"server server", "connect Shop", "update", "download Shop refresh", "stop"},
         false,
         false,
         "",
         false},
        {"a host without a name", {"-h", "server"}, true, "", {}, false, false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The delete has to come before server is reset. A session kept by the row before is
        // stopped here, and that "stop" goes into the old record, which is then thrown away; the
        // other way round it would show up in this row's calls.
        delete demo;
        demo = new DemoApplication;
        application = demo;
        server = FakeServer{c.connects, c.marker, {}, -1};
        Start(c.args);
        EXPECT_EQ(server.calls, c.calls);
        EXPECT_EQ(demo->HasServerSession(), c.session);
        EXPECT_EQ(demo->GetStartOptions().serverStart, c.serverStart);
        EXPECT_EQ(demo->Watch().IsWatchingFiles(), c.watching);
        const std::vector<std::string> errors = Collected();
        if (c.error.empty()) {
            // The streamed text is evaluated only when the check fails, so front() is not reached
            // on an empty list.
            EXPECT_TRUE(errors.empty()) << errors.front();
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors.front().rfind(c.error, 0), 0u) << errors.front();
        }
    }
    // The session ends with the application.
    server = FakeServer{};
    Start({"-h", "server", "-n", "Shop"});
    ASSERT_TRUE(demo->HasServerSession());
    // Drops the calls of the start, so what remains afterwards comes from the delete alone.
    server.calls.clear();
    delete demo;
    application = demo = nullptr;
    EXPECT_EQ(server.calls, std::vector<std::string>{"stop"});
    // TearDown again finds a live application, this time one without a session.
    demo = new DemoApplication;
    application = demo;
}

// -1 means that the process was not asked to end.
int endedWith = -1;
// Stands in for the real end of the process, so the test goes on and can look at the code.
void RecordEnd(int code) {
    endedWith = code;
}

TEST_F(DemoApplicationTest, ALostServerClosesTheDatabasesAndEndsWithAnErrorCode) {
    demo->endProcess = RecordEnd;
    // The server said it closes: nothing happens.
    demo->SetServerClosing(true);
    endedWith = -1;
    demo->OnServerDisconnected();
    EXPECT_EQ(endedWith, -1);
    EXPECT_TRUE(asked.empty());

    demo->SetServerClosing(false);
    // Gives the root context something to close; the count check below makes sure that a later 0
    // is a change.
    demo->GetRootContext()->AddDatabase(XiMake<XiDbDatabaseImp>(XiString("Orders")));
    ASSERT_GT(demo->GetRootContext()->GetDatabaseCount(), 0);
    demo->OnServerDisconnected();
    EXPECT_EQ(asked.size(), 1u); // the note
    EXPECT_EQ(demo->GetRootContext()->GetDatabaseCount(), 0);
    EXPECT_EQ(endedWith, DemoApplication::kExitServerLost);
    EXPECT_NE(endedWith, 0);
}

TEST_F(DemoApplicationTest, DeleteOptionRemovesItsFile) {
    // The temporary stream closes here, so the file exists before Start. Since -D takes
    // "old-program" as its value, "hello.qnb" is still the first plain argument.
    std::ofstream("old-program") << "old";
    Start({"-D", "old-program", "hello.qnb"});
    EXPECT_FALSE(fs::exists("old-program"));
    EXPECT_STREQ(demo->GetStartOptions().firstArgument.c_str(), "hello.qnb");
}

TEST_F(DemoApplicationTest, ReplaceWithoutARunningProgramStartsNothing) {
    std::ofstream("target") << "kept";
    Start({"-R", "target"}); // the running program "/nowhere/qncorvel" cannot be copied
    std::ifstream in("target");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(asked.size(), 1u); // the warning that nothing was started
    // A partial copy next to the target would have a name starting with "target."; none may be
    // left behind.
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().rfind("target.", 0), std::string::npos) << entry.path();
}

TEST(CopyFileOver, ReplacesWholeOrNotAtAll) {
    // The process id keeps test programs running at the same time apart, and remove_all clears
    // what an earlier run with the same id may have left.
    const fs::path dir = fs::temp_directory_path() / ("qn_copy_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string source = (dir / "new").string(), target = (dir / "target").string();
    std::ofstream(source) << "new contents";
    ::chmod(source.c_str(), 0755);
    std::ofstream(target) << "old";
    ASSERT_TRUE(CopyFileOver(source.c_str(), target.c_str()));
    std::ifstream in(target);
    // The extra parentheses around the first iterator are needed: without them this line would
    // declare a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "new contents");
    // The copy takes over the execute permission given to the source above, which a replaced
    // program needs in order to run.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

    EXPECT_FALSE(CopyFileOver((dir / "missing").c_str(), target.c_str()));
    // Opened anew because the first stream is already at its end and may refer to the file as it
    // was before.
    std::ifstream again(target);
    std::string still((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(still, "new contents");
    // Exactly "new" and "target" remain, so neither the copy that worked nor the one that failed
    // left a temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    fs::remove_all(dir);
}

TEST(SpawnWithArguments, EachArgumentArrivesAsItStands) {
    const fs::path dir = fs::temp_directory_path() / ("qn_spawn_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    XiStringArray kept(10);
    kept.Append(XiString("ignored-program-path"));
    kept.Append(XiString((dir / "a b").c_str()));
    // A shell would split or expand the quotes, the semicolon and the $(x). A file with exactly
    // this name shows that the argument reached the program untouched.
    kept.Append(XiString((dir / "\"quoted\"; $(x)").c_str()));
    ASSERT_EQ(SpawnWithArguments("/usr/bin/touch", kept, {(dir / "extra").string()}), 0);
    // The spawn does not wait for its child, so this polls for up to 200 times 10 ms, about two
    // seconds.
    for (int i = 0; i < 200 && !fs::exists(dir / "extra"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(dir))
        made.push_back(entry.path().filename().string());
    // Directory order is unspecified. After sorting, the name with the quote comes first, as it
    // precedes the letters.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"\"quoted\"; $(x)", "a b", "extra"}));
    // A program that cannot be started is reported through a result other than 0.
    EXPECT_NE(SpawnWithArguments("/nowhere/program", kept, {}), 0);
    fs::remove_all(dir);
}

} // namespace
