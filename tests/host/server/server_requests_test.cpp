/*
 * Runs HandleServerRequests over a real socket thread against a scripted FakeServer. The builders
 * below make the server's messages. A logging table client and the logging effects write to one
 * list, so the tests can compare the order of table changes and application effects. One test lets
 * pushes gather while the client is idle and handles them in a single pass; the other has them
 * arrive while the client waits inside a request. The fixture must attach the client before a push
 * is handled and remove it before the databases are released.
 */
#include "host/server/server_requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/core/client.h"
#include "db/core/database.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/memory_table.h"
#include "db/core/row.h"
#include "fake_server.h"
#include "host/server/socket_thread.h"
#include "runtime/app/context.h"

namespace {

using Log = std::vector<std::string>;

// Tells the log of every change of the table it watches, with the rows'
// values.
class LoggingClient : public XiDbClientImp {
public:
    explicit LoggingClient(Log& log) : log_(log) {}
    void OnInsert(XiDbTableImp&, const XiDbRowImp& row) override { log_.push_back("insert " + Values(row)); }
    // Both versions of the row are logged, so a column that the server's notice left out shows up
    // as a changed value.
    void OnUpdate(XiDbTableImp&, const XiDbRowImp& before, const XiDbRowImp& after) override {
        log_.push_back("update " + Values(before) + " -> " + Values(after));
    }
    void OnDelete(XiDbTableImp&, const XiDbRowImp& row) override { log_.push_back("delete " + Values(row)); }
    // A change of the whole table is logged as one word without rows; the flag is ignored.
    void OnRefresh(XiDbTableImp&, bool) override { log_.push_back("all"); }

    // Joins the columns' texts with commas in column order: Id 1 and Qty 10 give "1,10".
    static std::string Values(const XiDbRowImp& row) {
        std::string text;
        for (int32_t i = 0; i < row.GetColumnCount(); ++i)
            text += (i ? "," : "") + std::string(row.ColumnAt(i)->GetValue().AsString().c_str());
        return text;
    }

private:
    Log& log_;
};

XiResNode Name(int32_t id, const char* text) {
    return NewTextProperty(id, XiString(text), kXiKindName);
}

// A row goes over the wire as plain values under one shared tag, so a value's place decides its
// column. {1, 10} becomes a node with two children, the first for Id and the second for Qty; a
// shorter list leaves the later columns out.
XiResNode Values(std::initializer_list<int32_t> values, int32_t id = kServerTagRow) {
    XiResNode row = CompositeNode(id, {});
    for (int32_t value : values)
        row->AddChild(LongNode(kServerTagCapabilityValue, value), kXiLinkParent);
    return row;
}

// The database and table names come first and the rows follow in the order given. The table is
// "Items" in every notice, so a test varies only the database name and the rows.
XiResNode Notice(int32_t tag, const char* database, std::initializer_list<XiResNode> rows) {
    XiResNode notice =
        CompositeNode(tag, {Name(kServerTagDatabaseName, database), Name(kServerTagTableName, "Items")});
    for (const XiResNode& row : rows)
        notice->AddChild(row, kXiLinkParent);
    return notice;
}

XiResNode Bare(int32_t tag) {
    return NewMessageProperty(tag, kXiKindNone);
}

// A root context holding the database "Shop" with the table "Items" (Id,
// Qty), whose changes go to the log, as do the handler's other effects.
class ServerRequestsTest : public ::testing::Test {
protected:
    // The table gets its fields before it joins the database, and the client is attached after
    // both.
    void SetUp() override {
        context_ = XiHandle<XiCvContextImp>(new XiCvContextImp());
        XiDbDatabase shop(new XiDbDatabaseImp(XiString("Shop")));
        table_ = XiMake<XiDbMemoryTableImp>(XiString("Items"), shop.Get(), false);
        for (const char* field : {"Id", "Qty"})
            ASSERT_TRUE(table_->AddField(
                XiMake<XiDbFieldImp>(XiString(field), XiValueType(XiMake<XiDbDomainImp>(kXiTypeLongInt))),
                true));
        ASSERT_TRUE(shop->AddTable(table_));
        context_->AddDatabase(shop);
        client_ = XiDbClient(new LoggingClient(log_));
        table_->AddClient(client_, XiDbRow(), XiExpr(), 0xFFFFFFFF);
        effects_.context = context_.Get();
        // Each effect writes a word to the log that the table client uses, which makes its place
        // among the row changes visible.
        effects_.markClosing = [this] { log_.push_back("closing"); };
        effects_.showAndQuit = [this](const XiString& text) {
            log_.push_back(std::string("quit ") + text.c_str());
        };
        effects_.notifyWindows = [this] { log_.push_back("windows"); };
        effects_.afterUpdate = [this] { log_.push_back("after"); };
    }
    // The client goes first, while the table is still held by its database.
    void TearDown() override {
        table_->RemoveClient(client_.Get());
        context_->ReleaseDatabases();
    }
    // What a new row of the table holds, as the client logs it.
    std::string NewRow() { return LoggingClient::Values(XiDbRowImp(*table_)); }

    XiHandle<XiCvContextImp> context_;
    XiHandle<XiDbTableImp> table_;
    XiDbClient client_;
    Log log_;
    ServerRequestEffects effects_;
};

// Seven messages with the sequences 50 to 56 are waiting before one call handles them. The row for
// the database "Closed" and the unknown tag 4999 leave no trace in the log, and neither stops the
// messages after them. "after" comes once at the end of the pass, not once per message.
TEST_F(ServerRequestsTest, IdlePushesReachTheTableAndTheApplicationInArrivalOrder) {
    // Atomic because the server's script writes them while the test runs beside it.
    std::atomic<uint32_t> replyTo{0};
    std::atomic<int> answers{0};
    FakeServer server([&](FakeServer& s) {
        s.Send(MessageWith({Notice(kServerTagRowInserted, "Shop", {Values({1, 10})})}), 50, 0);
        s.Send(MessageWith({Notice(kServerTagRowInserted, "Shop", {Values({2, 20})})}), 51, 0);
        s.Send(MessageWith({Notice(kServerTagRowInserted, "Closed", {Values({3, 30})})}), 52, 0);
        s.Send(MessageWith({Notice(kServerTagRowUpdated, "Shop",
                                   {Values({1, 10}), Values({1}, kServerTagRowAfter)})}),
               53, 0);
        s.Send(MessageWith({Notice(kServerTagRowDeleted, "Shop", {Values({2, 20})}),
                            Notice(kServerTagAllRowsDeleted, "Shop", {})}),
               54, 0);
        s.Send(MessageWith(
                   {Bare(kServerTagAskAnswer), Bare(kServerTagAskAnswer), Bare(kServerTagDatabaseChange)}),
               55, 0);
        s.Send(MessageWith({StringNode(kServerTagShowAndQuit, "Bye"), StringNode(4999, "unknown")}), 56, 0);
        // Every frame that comes back is an answer to 4712.
        for (FakeServer::Frame frame = s.ReadFrame(); frame.ok; frame = s.ReadFrame()) {
            XiNetworkResource message = ReadMessageBody(
                frame.plain.data(), static_cast<uint32_t>(frame.plain.size()), XiResScope(), frame.header);
            if (FirstId(message) == kServerTagAnswerAsked)
                ++answers;
            // Overwritten by each frame that comes back, so the final value belongs to the last
            // one.
            replyTo = frame.header.replyTo;
        }
    });
    // Held by pointer so that the test can end the connection before it joins the server, whose
    // script reads frames until one fails.
    auto owned = std::make_unique<CXINSocketThread>(ServerSessionSettings());
    CXINSocketThread& thread = *owned;
    std::atomic<int> waiting{0};
    thread.SetMessageHook([&] { ++waiting; });
    thread.SetServer("127.0.0.1", server.GetPort());
    thread.Start();
    ASSERT_TRUE(thread.WaitConnected());
    // Waits at most 500 times 10 ms, about five seconds, for the hook to count all seven messages.
    // Handling them earlier could split the pass and log "after" more than once.
    for (int i = 0; i < 500 && waiting.load() < 7; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(waiting.load(), 7);

    HandleServerRequests(thread, effects_);
    owned.reset(); // the connection closes
    server.Join();
    const std::string fresh = NewRow();
    // The update's second row carries only the Id 1, and its Qty is expected to be that of a new
    // row, not the old 10. The text after the comma of the fresh row supplies it: if a new row
    // read "0,0", the entry would end in "1,0".
    EXPECT_EQ(log_,
              (Log{"insert 1,10", "insert 2,20", "update 1,10 -> 1," + fresh.substr(fresh.find(',') + 1),
                   "delete 2,20", "all", "windows", "closing", "quit Bye", "after"}));
    // Two asks in message 55 get a single answer, which names 55 as the message it replies to.
    EXPECT_EQ(answers.load(), 1);
    EXPECT_EQ(replyTo.load(), 55u);
}

// The script reads the answer to its ask before it sends "done". The request can therefore finish
// only if the handler runs while the request is still waiting.
TEST_F(ServerRequestsTest, PushesInsideARequestAreHandledBeforeItsAnswer) {
    std::atomic<uint32_t> replyTo{0};
    FakeServer server([&](FakeServer& s) {
        FakeServer::Frame request;
        s.ReadMessage(&request);
        s.Send(MessageWith({Bare(kServerTagAskAnswer)}), 60, 0);
        s.Send(MessageWith({Notice(kServerTagRowInserted, "Shop", {Values({7, 70})})}), 61, 0);
        FakeServer::Frame answer = s.ReadFrame();
        replyTo = answer.header.replyTo;
        // Naming the request's sequence makes this its answer; 60 and 61 carry 0 there and so
        // count as the server's own messages.
        s.Send(MessageWith({StringNode(1, "done")}), 62, request.header.sequence);
        // Keeps the script, and with it the connection, going until the client closes.
        s.ReadFrame();
    });
    auto owned = std::make_unique<CXINSocketThread>(ServerSessionSettings());
    CXINSocketThread& thread = *owned;
    thread.SetServer("127.0.0.1", server.GetPort());
    thread.Start();
    ASSERT_TRUE(thread.WaitConnected());
    thread.SetPeerRequestHandler([&] { HandleServerRequests(thread, effects_); });
    XiNetworkResource answer = thread.Request(MessageWith({StringNode(1, "ask")}));
    ASSERT_TRUE(answer.IsSet());
    log_.push_back("answer");
    owned.reset();
    server.Join();
    EXPECT_EQ(replyTo.load(), 60u);
    const auto insert = std::find(log_.begin(), log_.end(), "insert 7,70");
    EXPECT_NE(insert, log_.end());
    // Compares positions: in a log of three entries the insert must stand at index 0 or 1, because
    // "answer" was added last, after the request returned.
    EXPECT_LT(insert - log_.begin(), static_cast<long>(log_.size()) - 1); // the answer came last
}

} // namespace
