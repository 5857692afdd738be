/*
 * Tests the statements that ask a server for updates or a file package and those that tell the
 * client state and the version. The fixture replaces the application with a RecordingServer, so a
 * statement's request ends as text in a vector instead of going out. Whether anything is sent
 * depends on the session switch `connected` and, for the two updates, on the application's flag.
 * Replacement wait-thread functions collect the texts shown meanwhile in waitTexts, and failures
 * are read from notes.
 */
#include "actions/util/server_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/defs/node.h"
#include "tests/actions/util/util_test_support.h"
#include "xin/app.h"

namespace {

// The application with a recording stand-in for the server session: every
// request node is kept, the file transfer answers a scripted error text.
class RecordingServer : public XiCvApplication {
public:
    bool HasServerSession() const override { return connected; }
    // The request is turned into text at once, so later checks do not depend on the node. The wait
    // depth has to be sampled here, during the call, as it is back at 0 when the statement has
    // finished. The reply is left empty.
    void RequestServerMessage(XiResNode& out, const XiResNode& message) override {
        requests.push_back(Render(message));
        waitDepths.push_back(XinWaitDepth());
        out.Reset();
    }
    // Records the package and the local name, then answers with the scripted text; while that is
    // empty, the transfer counts as successful.
    void RequestFilePackage(XiString& out, const XiString& name, const XiString& local) override {
        transfers.push_back(std::string(name.c_str()) + " -> " + local.c_str());
        out = transferError;
    }
    // "tag{child=value,...}" of the request's first node.
    static std::string Render(const XiResNode& message) {
        // The message node itself is not written, only its children. Text values keep their
        // quotes, as in 4553{4575="2.1"}, and a tag without properties gives 4553{}.
        std::string out;
        for (int32_t i = 0; i < message->GetChildCount(); ++i) {
            const XiResNodeImp& tag = *message->ChildAt(i);
            out += std::to_string(tag.GetKeywordId()) + "{";
            for (int32_t c = 0; c < tag.GetChildCount(); ++c) {
                XiResNodeImp& property = *tag.ChildAt(c);
                XiString text;
                property.GetValueText(text);
                out += (c ? "," : "") + std::to_string(property.GetKeywordId()) + "=" + text.c_str();
            }
            out += "}";
        }
        return out;
    }

    bool connected = true;
    XiString transferError;
    std::vector<std::string> requests;
    std::vector<std::string> transfers;
    std::vector<int32_t> waitDepths;
};

// Global because the wait functions set in SetUp capture nothing.
std::vector<std::string> waitTexts;

XiHandle<XiResCompositePropertyImp> Schema() {
    static XiHandle<XiResCompositePropertyImp> schema = utiltest::GroupSchema({
        {"ServerFileTransfer", 3859, {{"Package", 3860}, {"Local", 3861}}},
        {"ServerUpdate", 3884, {{"First", 3062}, {"Second", 3896}}},
        {"UsersUpdate", 2993, {{"Unknown", 9999}}},
        {"IsClient", 4008, {{"Unknown", 9999}}},
        {"Version", 3871, {{"Unknown", 9999}}},
    });
    return schema;
}

class ServerActionsTest : public utiltest::UtilActionsTest {
protected:
    void SetUp() override {
        UtilActionsTest::SetUp();
        // The base fixture has already made an application. It is deleted first, and the new one
        // takes its place in `application`; `server` is a second pointer to the same object,
        // giving access to the recorded data.
        delete application;
        server = new RecordingServer;
        application = server;
        SetActionNoteErrors(XiError(notes)); // the new application installed its own
        waitTexts.clear();
        XinWaitThreadOps ops;
        // Returns some address that is not null as the handle of the wait thread; no thread is
        // started.
        ops.start = [] { return static_cast<void*>(&waitTexts); };
        ops.stop = [](void*) {};
        ops.text = [](void*, const char* text) { waitTexts.push_back(text); };
        XinWaitThreadOpsSet(ops);
    }
    void TearDown() override {
        // Puts back default functions before the base fixture ends, so nothing later writes into
        // waitTexts.
        XinWaitThreadOpsSet(XinWaitThreadOps{});
        UtilActionsTest::TearDown();
    }
    void Run(const std::string& text) {
        XiResAction group = Group(text, Schema());
        // The text must be read without errors, so that a test can blame the messages it finds on
        // running the statement.
        EXPECT_EQ(readErrors->GetErrorCount(), 0) << text;
        (void)Call(First(group));
    }
    RecordingServer* server = nullptr;
};

TEST_F(ServerActionsTest, UpdatesCarryOnlyTheirNonEmptyTextsUnderTheirWaitTexts) {
    // While the flag is set the updates send nothing, as the next test shows, so it has to be
    // cleared first.
    server->SetFlag(false); // the server cleared the server-update flag
    Declare("empty", kXiTypeVarString, XiValue(""));
    struct Case {
        const char* text;
        const char* request;
        const char* wait;
    } cases[] = {
        {"ServerUpdate { First(\"app\") Second(\"2.1\") }", "4553{4547=\"app\",4575=\"2.1\"}",
         "Updating server applications."},
        {"ServerUpdate { Second(\"2.1\") }", "4553{4575=\"2.1\"}", "Updating server applications."},
        {"ServerUpdate { First(empty) Second(\"\") }", "4553{}", "Updating server applications."},
        {"UsersUpdate { }", "4595{}", "Updating password information."},
    };
    // Texts that are empty, from a variable or written directly, are left out, but the request
    // still goes out as 4553{}. Requests and wait texts are cleared for each case; the depths pile
    // up, so only the last one is checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        server->requests.clear();
        waitTexts.clear();
        Run(c.text);
        EXPECT_EQ(server->requests, std::vector<std::string>{c.request});
        EXPECT_EQ(waitTexts, std::vector<std::string>{c.wait});
        EXPECT_EQ(server->waitDepths.back(), 1) << "the request waits inside the wait dialog";
        EXPECT_EQ(XinWaitDepth(), 0);
    }
    EXPECT_EQ(notes->GetErrorCount(), 0);
}

TEST_F(ServerActionsTest, WithoutAServerOrUnderTheUpdateFlagNothingIsSent) {
    // The flag keeps its start-up value: both updates are silent.
    EXPECT_TRUE(server->GetFlag());
    Run("ServerUpdate { First(\"app\") }");
    Run("UsersUpdate { }");
    EXPECT_TRUE(server->requests.empty());
    EXPECT_EQ(notes->GetErrorCount(), 0);
    EXPECT_TRUE(waitTexts.empty());
    // Without a session the updates report 3164 once the flag is cleared.
    server->SetFlag(false);
    server->connected = false;
    Run("ServerUpdate { First(\"app\") }");
    Run("UsersUpdate { }");
    EXPECT_TRUE(server->requests.empty());
    const std::vector<std::string> messages = Messages(*notes);
    // One message from each of the two updates.
    ASSERT_EQ(messages.size(), 2u);
    for (const std::string& message : messages)
        EXPECT_EQ(message.rfind("109 #3164", 0), 0u) << message;
}

TEST_F(ServerActionsTest, FileTransferReportsTheSessionsErrorOr3164) {
    Run("ServerFileTransfer { Package(\"reports\") Local(\"here\") }");
    EXPECT_EQ(server->transfers, std::vector<std::string>{"reports -> here"});
    EXPECT_EQ(notes->GetErrorCount(), 0);
    server->transferError = XiString("package not found");
    Run("ServerFileTransfer { Package(\"missing\") }");
    // Without Local the transfer still takes place, with an empty local name.
    EXPECT_EQ(server->transfers.back(), "missing -> ");
    EXPECT_EQ(Messages(*notes), std::vector<std::string>{"109 package not found"});
    notes->Clear();
    server->connected = false;
    Run("ServerFileTransfer { Package(\"reports\") }");
    // Still the two transfers from before: without a session the application is not asked.
    EXPECT_EQ(server->transfers.size(), 2u);
    ASSERT_EQ(notes->GetErrorCount(), 1);
    EXPECT_EQ(Messages(*notes)[0].rfind("109 #3164", 0), 0u);
    // Without a package name nothing happens.
    Run("ServerFileTransfer { Local(\"here\") }");
    // The session is still off, yet the count stays at 1: a missing package name ends the
    // statement before the session is reported.
    EXPECT_EQ(notes->GetErrorCount(), 1);
}

TEST_F(ServerActionsTest, ClientFlagAndVersionText) {
    XiResAction isClient = First(Group("IsClient { }", Schema()));
    XiResAction version = First(Group("Version { }", Schema()));
    EXPECT_TRUE(Call(isClient).AsBoolean());
    // The same bound statement is called again, so the answer must follow the session's current
    // state and not the one found at binding.
    server->connected = false;
    EXPECT_FALSE(Call(isClient).AsBoolean()) << "no session: no client";
    // Run as a plain statement, it discards its answer and lets the script go on.
    EXPECT_EQ(isClient->Execute(RootScope(), XiValue()), kXiExecuteGoOn);
    const std::string text = Call(version).AsString().c_str();
    EXPECT_EQ(text.rfind("Version ", 0), 0u) << text;
    EXPECT_NE(text.find(" build "), std::string::npos) << text;
    EXPECT_EQ(std::string(Call(version).AsString().c_str()), text);
}

} // namespace
