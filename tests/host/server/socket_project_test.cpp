/*
 * Runs a socket project against a scripted server on the loopback address and checks both sides of
 * the exchange: the messages that arrive and the cache file left in the working folder. A test
 * hands a responder to the fixture, which starts the server, connects a session thread and returns
 * it for the project to use. Requests are recorded in arrival order, so a test can compare the
 * whole sequence of tags as well as single fields. Opening a project already performs its startup
 * exchange, so the expectations can follow at once. To look at the file or start a second time, a
 * test first lets the project go and then ends the session.
 */
#include "host/server/socket_project.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/blob.h"
#include "core/message_text.h"
#include "fake_server.h"
#include "host/server/socket_thread.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Responder = std::function<XiResNode(const XiNetworkResource&)>;

// Serves twice in an answer: as the value of the resource type property and as the id of the
// composite that holds the definition.
constexpr int32_t kWindowType = 3113;
constexpr int32_t kTitle = 3061;

XiResNode NameNode(int32_t id, const char* text) {
    XiResNode node = NewTextProperty(id, XiString(text), kXiKindName);
    return node;
}

// The value is passed as a 16-bit integer to match the integer kind. The result of SetValue is
// dropped, so a refused value would show up later as a missing number in the answer.
XiResNode IntegerNode(int32_t id, int16_t value) {
    XiResNode node = NewMessageProperty(id, kXiKindInteger);
    (void)node->SetValue(XiValue(value));
    return node;
}

// A string resource of one text.
XiResNode StringsAnswer(const char* stamp, int16_t id, const char* text) {
    // The definition composite must carry the id announced as the resource type, here 1059 in both
    // places. Inside it, one entry pairs the string's id with its text, so id 3400 and "Welcome"
    // make XiStringTableText(3400) answer "Welcome".
    return MessageWith(
        {StringNode(kServerTagServerStamp, stamp), LongNode(kServerTagResourceType, 1059),
         CompositeNode(1059, {CompositeNode(14, {IntegerNode(3, id), StringNode(28, text)})})});
}

XiResNode WindowAnswer(const char* stamp, const char* title) {
    return MessageWith({StringNode(kServerTagServerStamp, stamp),
                        LongNode(kServerTagResourceType, kWindowType),
                        CompositeNode(kWindowType, {StringNode(kTitle, title)})});
}

// The text of the message's first property's child with the id.
std::string Field(const XiNetworkResource& message, int32_t id) {
    // Looks one level down and no deeper: the request's own tag is the first property of the root,
    // and its arguments are that property's children.
    const XiResNodeImp* first = message->GetRoot()->ChildAt(0);
    for (int32_t i = 0; i < first->GetChildCount(); ++i)
        if (first->ChildAt(i)->GetKeywordId() == id)
            return first->ChildAt(i)->GetValue().AsString().c_str();
    // Differs from an empty text on purpose: an argument that was sent empty gives "", while one
    // that was not sent gives this.
    return "(none)";
}

// Each test runs in a folder of its own, with no string table loaded and
// a server that answers every message through the test's responder and
// keeps what it received.
class SocketProjectTest : public ::testing::Test {
protected:
    // The project names its files relative to the current folder, so the test moves into a folder
    // of its own. Process id and test name keep parallel runs apart, and the removal clears what
    // an earlier run with the same id may have left.
    void SetUp() override {
        ClearStringTable();
        dir_ = fs::temp_directory_path() / ("qn_socket_project_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_ = fs::current_path();
        fs::current_path(dir_);
    }
    // The order matters: the session ends before its folder goes away, and the process steps back
    // to the saved folder before the test's folder is removed. The string table is cleared last so
    // that the next test starts without one.
    void TearDown() override {
        EndSession();
        fs::current_path(saved_);
        fs::remove_all(dir_);
        ClearStringTable();
    }

    // The returned session stays owned by the fixture and is valid until EndSession or the next
    // Serve, so a project must not use it beyond that. The responder is copied into the server's
    // handler and may outlive the caller's own copy, but whatever it captured by reference must
    // live as long as the session.
    CXINSocketThread* Serve(Responder responder) {
        server_ = std::make_unique<FakeServer>([this, responder](FakeServer& s) {
            // The server numbers its own frames from 100 and passes the request's sequence along
            // with each answer, which ties the answer to its request. An empty message ends the
            // loop.
            for (uint32_t sequence = 100;; ++sequence) {
                FakeServer::Frame frame;
                XiNetworkResource message = s.ReadMessage(&frame);
                if (message.IsEmpty())
                    return;
                XiResNode answer = responder(message);
                {
                    // The request is recorded before its answer goes out. Once a client has its
                    // answer, the request is therefore already visible to Tags and Received;
                    // sending first would make the counts in the tests a race.
                    std::lock_guard<std::mutex> lock(mutex_);
                    received_.push_back(message);
                }
                // A responder may return an unset node for a request it has nothing to say about.
                // The client still gets an answer, a message without properties, and is not left
                // waiting.
                s.Send(answer.IsSet() ? answer : MessageWith({}), sequence, frame.header.sequence);
            }
        });
        thread_ = std::make_unique<CXINSocketThread>(ServerSessionSettings());
        thread_->SetServer("127.0.0.1", server_->GetPort());
        thread_->Start();
        EXPECT_TRUE(thread_->WaitConnected());
        return thread_.get();
    }
    // The client side is taken down before the server it talks to. Resetting an empty pointer does
    // nothing, so a test may end the session itself and TearDown can call this again.
    void EndSession() {
        thread_.reset();
        server_.reset();
    }
    // The tags of the messages received so far (their first property's id).
    std::vector<int32_t> Tags() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<int32_t> tags;
        for (const XiNetworkResource& message : received_)
            tags.push_back(FirstId(message));
        return tags;
    }
    // An index past the end gives an empty resource, so check the number of messages before going
    // through its root.
    XiNetworkResource Received(size_t index) {
        std::lock_guard<std::mutex> lock(mutex_);
        return index < received_.size() ? received_[index] : XiNetworkResource();
    }
    // Strings are in the process (none are asked), and no earlier
    // project's strings keep its file open.
    static void PretendStringsLoaded() {
        struct NoStrings : XiStringSet {
            XiString Answer(XiStringId) override { return XiString(); }
        };
        // Clearing has to come first, since it would otherwise drop the set that is about to be
        // added.
        ClearStringTable();
        XiStringTableAppend(new NoStrings);
    }
    // The startup exchange runs inside the constructor, on the given session. A null session is
    // allowed and gives a project that works from its file alone.
    static XiHandle<XiSocketProjectImp> Open(CXINSocketThread* session, const XiError& errors,
                                             const char* name = "Hello", bool refresh = false) {
        return XiHandle<XiSocketProjectImp>(new XiSocketProjectImp(session, errors, XiString(), XiString(),
                                                                   XiResScope(), XiString(name), refresh));
    }
    // Binary mode keeps the bytes as they are on disk for exact comparison. A file that cannot be
    // opened reads as an empty string, the same as an empty file.
    static std::string Contents(const char* file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Moves the reader forward and leaves it on the title, so a second call on the same reader
    // continues from there. To check again, fetch a new reader, as the first test does.
    static std::string Title(XiResource& reader) {
        while (reader.IsSet() && reader->Next())
            if (reader->GetKeywordId() == kTitle)
                return reader->GetString().c_str();
        return "(no title)";
    }

    fs::path dir_, saved_;
    std::unique_ptr<FakeServer> server_;
    std::unique_ptr<CXINSocketThread> thread_;
    std::mutex mutex_;
    std::vector<XiNetworkResource> received_;
};

// The usual first answers: one string resource, one bitmap to store and
// one to delete; windows on demand.
XiResNode FirstStartAnswers(const XiNetworkResource& message) {
    // The startup chain is visible here: the answer to the no-data message names "Texts", the
    // project then requests that name and gets strings, and any other name gets a window. In the
    // bitmap answer, a list item carries data to store, while a bare name stands for a bitmap to
    // delete.
    switch (FirstId(message)) {
    case kServerTagNoData:
        return MessageWith({NameNode(1, "Texts")});
    case kServerTagResourceRequest:
        if (Field(message, kServerTagName) == "Texts")
            return StringsAnswer("S1", 3400, "Welcome");
        return WindowAnswer("W1", "Hello");
    case kServerTagBitmapList:
        return MessageWith({CompositeNode(kServerTagListItem, {StringNode(kServerTagName, "logo"),
                                                               StringNode(kServerTagServerStamp, "B1"),
                                                               BinaryNode(kServerTagBitmapData, {1, 2, 3})}),
                            StringNode(kServerTagBitmaps, "old")});
    default:
        return XiResNode();
    }
}

// Follows one new cache through three stages: the startup messages, the later lookups, and the
// file reopened without a server. The inner block releases the project before the file is
// reopened.
TEST_F(SocketProjectTest, AFirstStartFillsANewCacheAndFetchesEachResourceOnce) {
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp());
    {
        auto project = Open(Serve(FirstStartAnswers), errors);
        EXPECT_EQ(errors->GetErrorCount(), 0);
        EXPECT_STREQ(XiStringTableText(3400).c_str(), "Welcome");
        EXPECT_EQ(Tags(),
                  (std::vector<int32_t>{kServerTagNoData, kServerTagResourceRequest, kServerTagBitmapList}));
        // The strings were asked by name with no local stamp; the bitmap
        // list has its flag and no bitmap of a new cache.
        EXPECT_EQ(Field(Received(1), kServerTagName), "Texts");
        EXPECT_EQ(Field(Received(1), kServerTagTimeStamp), "");
        EXPECT_EQ(Received(2)->GetRoot()->ChildAt(0)->GetChildCount(), 1);

        XiResource window;
        // This first use is the fourth message, after the three of the startup. The second lookup
        // below must find the window in the cache and leave the count at four.
        project->GetResource(window, XiString("Hello"), kWindowType, XiString(), 0);
        EXPECT_EQ(Title(window), "Hello");
        XiResource again;
        project->GetResource(again, XiString("Hello"), kWindowType, XiString(), 0);
        EXPECT_EQ(Title(again), "Hello");
        EXPECT_EQ(Tags().size(), 4u); // the second use asked nothing

        int32_t size = 0;
        // The caller owns the returned array, and the size comes back through the second argument.
        // The bytes arrived with the bitmap list, so reading them sends no message.
        std::unique_ptr<uint8_t[]> logo(project->ReadBitmapBlock(XiString("logo"), size));
        ASSERT_TRUE(logo);
        EXPECT_EQ(Bytes(logo.get(), logo.get() + size), (Bytes{1, 2, 3}));
        EXPECT_EQ(Tags().size(), 4u);
    }
    EndSession();
    ClearStringTable(); // the strings keep the cache open
    // The cache reads back as a plain binary project of this application.
    XiResProject cache(
        new XiResProjectImp(XiString("project.qnc"), errors, XiString(), XiString(), XiResScope(), 0, 0, 0));
    ASSERT_EQ(errors->GetErrorCount(), 0) << errors->GetErrorAt(0)->GetMessage().c_str();
    EXPECT_STREQ(cache->GetApplicationName().c_str(), "Hello");
    EXPECT_STREQ(cache->GetResourceTimestamp(XiString("Texts")).c_str(), "S1");
    EXPECT_STREQ(cache->GetResourceTimestamp(XiString("Hello")).c_str(), "W1");
    XiString stamp;
    cache->GetBitmapTimestamp(stamp, XiString("logo"));
    EXPECT_STREQ(stamp.c_str(), "B1");
}

// The first block fills the cache with the bitmap stamped "B1" and the window stamped "W1". The
// second start must send these stamps back and keep the file byte for byte when the server
// confirms them.
TEST_F(SocketProjectTest, ASecondStartSendsTheStoredStampsAndRewritesNothingThatIsCurrent) {
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp());
    {
        auto project = Open(Serve(FirstStartAnswers), errors);
        XiResource window;
        project->GetResource(window, XiString("Hello"), kWindowType, XiString(), 0);
    }
    EndSession();
    // No lock is needed because the session has ended and nothing adds messages any more. Without
    // this, the four messages of the first start would stand in front of those checked below.
    received_.clear();
    PretendStringsLoaded();
    const std::string before = Contents("project.qnc");

    // The strings are in the process already; the server answers the same stamps.
    auto answers = [](const XiNetworkResource& message) {
        // The answer repeats the stored stamp and brings no definition, so the title found below
        // can come from nowhere but the cache.
        if (FirstId(message) == kServerTagResourceRequest)
            return MessageWith({StringNode(kServerTagServerStamp, "W1")});
        return MessageWith({});
    };
    {
        auto project = Open(Serve(answers), errors);
        XiResource window;
        project->GetResource(window, XiString("Hello"), kWindowType, XiString(), 0);
        EXPECT_EQ(Title(window), "Hello");
    }
    EndSession();
    // Neither the no-data message nor a request for strings appears: the cache exists and a string
    // set is loaded. The window is asked about when it is first used, after the bitmap list.
    ASSERT_EQ(Tags(), (std::vector<int32_t>{kServerTagBitmapList, kServerTagResourceRequest}));
    const XiResNodeImp* list = Received(0)->GetRoot()->ChildAt(0);
    // The first child is the flag that a new cache sends alone; the second is the item for the
    // stored "logo".
    ASSERT_EQ(list->GetChildCount(), 2);
    EXPECT_EQ(list->ChildAt(1)->GetKeywordId(), kServerTagListItem);
    EXPECT_EQ(Field(Received(1), kServerTagTimeStamp), "W1");
    EXPECT_EQ(Contents("project.qnc"), before);
    EXPECT_EQ(errors->GetErrorCount(), 0);
}

// The first project lives in its own block so that it has let go of the file before the second one
// opens it with a session.
TEST_F(SocketProjectTest, WithoutASessionEveryLookupIsEmptyAndSoundsAreNeverAsked) {
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp());
    {
        auto project = Open(nullptr, errors);
        XiResource reader;
        project->GetResource(reader, XiString("Hello"), 0, XiString(), 0);
        EXPECT_TRUE(reader.IsEmpty());
        int32_t size = 0;
        EXPECT_EQ(project->ReadBitmapBlock(XiString("logo"), size), nullptr);
    }
    EXPECT_TRUE(fs::exists("project.qnc"));

    auto project = Open(Serve(FirstStartAnswers), errors);
    // Taken after the startup exchange, so that the comparison below counts messages caused by the
    // sound lookups alone. The two names also cover both cases of the extension.
    const size_t asked = Tags().size();
    for (const char* sound : {"Beep.WAV", "x.wav"}) {
        SCOPED_TRACE(sound);
        int32_t size = 0;
        EXPECT_EQ(project->ReadBitmapBlock(XiString(sound), size), nullptr);
    }
    EXPECT_EQ(Tags().size(), asked);
}

TEST_F(SocketProjectTest, AnotherApplicationsCacheIsLeftAlone) {
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp());
    // The handle is a temporary and is released at the end of this statement, so the file is
    // complete and closed when its contents are read on the next line.
    Open(nullptr, errors, "Other");
    const std::string before = Contents("project.qnc");
    {
        auto project = Open(Serve(FirstStartAnswers), errors, "Hello");
        EXPECT_TRUE(project->IsOtherApplication());
        EXPECT_STREQ(project->GetApplicationName().c_str(), "Other");
    }
    EndSession();
    // The session was connected, yet nothing was sent, not even the startup messages. The session
    // is ended first so that no late message can slip in after the check.
    EXPECT_TRUE(Tags().empty());
    EXPECT_EQ(Contents("project.qnc"), before);
}

// Every answer is sent for the same name through one open project. A case that stored anything
// would make the index lookup find "Hello" from then on, in its own turn and in the later ones.
TEST_F(SocketProjectTest, UnusableResourceAnswersWriteNothing) {
    struct Case {
        const char* what;
        XiResNode answer;
        int32_t errorCode; // reported to the project's receiver, 0 none
    };
    const Case cases[] = {
        {"no type",
         MessageWith({StringNode(kServerTagServerStamp, "W2"),
                      CompositeNode(kWindowType, {StringNode(kTitle, "x")})}),
         0},
        {"a definition that is no composite",
         MessageWith({StringNode(kServerTagServerStamp, "W2"), LongNode(kServerTagResourceType, kWindowType),
                      StringNode(kWindowType, "x")}),
         0},
        {"no definition",
         MessageWith(
             {StringNode(kServerTagServerStamp, "W2"), LongNode(kServerTagResourceType, kWindowType)}),
         0},
        {"the server's error", MessageWith({StringNode(kServerTagError, "no such resource")}),
         kServerErrorText},
    };
    XiResNode next;
    // The responder holds a reference to the node, so each case swaps the answer without a new
    // session. The startup messages do not use it and get empty answers, which is why it may still
    // be unset when the project opens.
    auto answers = [&next](const XiNetworkResource& message) {
        return FirstId(message) == kServerTagResourceRequest ? next : MessageWith({});
    };
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp());
    auto project = Open(Serve(answers), errors);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the code reported for one case would still be there for the next, and a
        // case expecting 0 could not be told from a leftover.
        errors->Clear();
        next = c.answer;
        XiResource reader;
        EXPECT_FALSE(project->TransferResource(XiString("Hello"), reader, 1));
        EXPECT_TRUE(reader.IsEmpty());
        EXPECT_EQ(project->FindResourceIndex(XiString("Hello")), -1);
        EXPECT_EQ(errors->GetCode(), c.errorCode);
    }
}

// The expected order is the resource list, one request for each name in it, the package, the two
// file requests and the bitmap list. Two resources are listed and no strings are asked for, so the
// project ends with a count of 2.
TEST_F(SocketProjectTest, ARefreshBringsEveryResourceAndOnlyPackagesBelowThisFolder) {
    auto answers = [](const XiNetworkResource& message) {
        switch (FirstId(message)) {
        case kServerTagResourceList:
            return MessageWith({NameNode(kServerTagName, "A"), StringNode(kServerTagTimeStamp, "a1"),
                                NameNode(kServerTagName, "B"), StringNode(kServerTagTimeStamp, "b1")});
        case kServerTagResourceRequest:
            return WindowAnswer(Field(message, kServerTagName) == "A" ? "a1" : "b1", "t");
        case kServerTagPackage: {
            XiResNode answer = MessageWith({});
            // Only the first folder stays below the current one. The others climb out directly,
            // start at the root, climb out after a detour ("a/../../x" goes down one level and up
            // two, ending one above), or name a drive.
            for (const char* folder : {"files/x", "../x", "/abs", "a/../../x", "C:\\x"})
                answer->AddChild(CompositeNode(kServerTagFileList, {NameNode(kServerTagName, folder),
                                                                    StringNode(kServerTagDirectory, folder)}),
                                 kXiLinkParent);
            return answer;
        }
        case kServerTagFiles: // a file request: the listing, then the contents
            // Both file requests have the same tag and are told apart by their number of
            // arguments: one child asks for the listing, more ask for the contents.
            if (message->GetRoot()->ChildAt(0)->GetChildCount() == 1)
                return MessageWith({CompositeNode(
                    kServerTagFileList,
                    {CompositeNode(kServerTagFileEntry, {StringNode(kServerTagFileName, "f.txt"),
                                                         LongNode(kServerTagTimeStamp, 1)})})});
            return MessageWith({CompositeNode(
                kServerTagFileList,
                {CompositeNode(kServerTagFileEntry, {StringNode(kServerTagFileName, "f.txt"),
                                                     BinaryNode(kServerTagFileContents, {'x'})})})});
        default:
            return MessageWith({});
        }
    };
    PretendStringsLoaded();
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp());
    {
        auto project = Open(Serve(answers), errors, "Hello", true);
        EXPECT_EQ(project->GetResourceCount(), 2);
    }
    EndSession();
    // One package, with the two requests of a file request; the folders
    // that reach out of this one fetch nothing.
    EXPECT_EQ(Tags(), (std::vector<int32_t>{kServerTagResourceList, kServerTagResourceRequest,
                                            kServerTagResourceRequest, kServerTagPackage, kServerTagFiles,
                                            kServerTagFiles, kServerTagBitmapList}));
    // Index 4 is the first file request, after the list, two resources and the package. Its name
    // shows which of the five folders was followed.
    EXPECT_EQ(Field(Received(4), kServerTagName), "files/x");
    // A refresh in an empty folder writes its result under this name and leaves no cache file,
    // unlike the ordinary starts above.
    EXPECT_TRUE(fs::exists("project.qnb"));
    EXPECT_FALSE(fs::exists("project.qnc"));
    EXPECT_EQ(Contents("files/x/f.txt"), "x");
}

} // namespace
