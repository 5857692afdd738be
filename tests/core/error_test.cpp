/*
 * Error receivers are checked alone, chained by ForwardTo, and as the process-wide current
 * receiver. A plain XiErrorImp keeps its last error and passes each report to the current
 * receiver; a group also collects records up to a limit; a file receiver appends a line per
 * report. The tests read the results through Recorder, which notes what arrives, or through
 * Collected, which lists the records of a group. The current receiver is shared state, so the
 * fixture resets it after each test, and the receiver must not be fed its own reports again.
 */
#include "core/error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A receiver that keeps every report it gets and refuses once it holds
// `accept` of them (a negative accept takes everything).
class Recorder : public XiErrorImp {
public:
    explicit Recorder(int accept = -1) : accept_(accept) {}

    // The base class runs first, so even a refused report becomes the last error and goes on to
    // the current receiver. With accept 2 the third report finds two entries and returns false;
    // with accept 0 the first is refused already.
    bool Report(int32_t code, const XiString& message) override {
        XiErrorImp::Report(code, message);
        if (accept_ >= 0 && static_cast<int>(seen.size()) >= accept_)
            return false;
        seen.push_back(std::to_string(code) + ":" + message.c_str());
        return true;
    }

    std::vector<std::string> seen;

private:
    int accept_;
};

// Gives each record as "code:text" in the order collected, so that a whole group can be compared
// at once.
std::vector<std::string> Collected(const XiErrorGroupImp& group) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < group.GetErrorCount(); ++i) {
        XiErrorImp* e = group.GetErrorAt(i);
        out.push_back(std::to_string(e->GetCode()) + ":" + e->GetMessage().c_str());
    }
    return out;
}

// Every test leaves the process-wide receiver as it found it: empty.
class ErrorTest : public ::testing::Test {
protected:
    // Without this the receiver of one test would stay alive and get the reports of the next.
    void TearDown() override { SetErrorSink(XiError()); }
};

TEST_F(ErrorTest, ReceiverKeepsTheLastErrorAndForwardsIt) {
    XiError error = XiMake<XiErrorImp>();
    EXPECT_EQ(error->GetCode(), 0);
    EXPECT_TRUE(error->GetMessage().IsEmpty());
    EXPECT_TRUE(error->Report(101, "first"));
    EXPECT_TRUE(error->Report(102, "second"));
    EXPECT_EQ(error->GetCode(), 102);
    EXPECT_TRUE(error->GetMessage() == "second");

    auto target = XiMake<Recorder>();
    EXPECT_TRUE(error->ForwardTo(target));
    // Only the last error is kept, so 101 is lost and the target gets 102 alone.
    EXPECT_EQ(target->seen, (std::vector<std::string>{"102:second"}));
    EXPECT_FALSE(error->ForwardTo(XiMake<Recorder>(0))) << "the receiver's refusal is the answer";
    EXPECT_FALSE(error->ForwardTo(XiError())) << "no receiver accepts nothing";

    error->Clear();
    EXPECT_EQ(error->GetCode(), 0);
    EXPECT_TRUE(error->GetMessage().IsEmpty());

    EXPECT_TRUE(error->IsKindOf(XiErrorImp::StaticTypeId()));
    XiError group = XiMake<XiErrorGroupImp>(0);
    EXPECT_FALSE(group->IsKindOf(XiErrorImp::StaticTypeId())) << "each class answers for its own kind only";
}

// Clear skips its work when there is nothing to clear; whatever the receiver
// held before, it must then read exactly as a fresh one, down to sharing the
// common empty text (a text that is merely empty, or has room, is not that).
TEST_F(ErrorTest, ClearedReceiverReadsAsAFreshOne) {
    // Empty, but with a buffer of its own. A Clear that only asked whether the text is empty would
    // leave this buffer in place, and the capacity and sharing checks below would fail.
    XiString roomy;
    roomy.Reserve(100, false);
    struct Case {
        const char* name;
        bool report;
        int32_t code;
        XiString message;
    };
    const Case cases[] = {
        {"never reported", false, 0, XiString()},
        {"code and text", true, 106, "it failed"},
        {"code, no text", true, 7, XiString()},
        {"text, code 0", true, 0, "only text"},
        {"own empty text, code 0", true, 0, ""},
        {"empty text with room, code 0", true, 0, roomy},
        {"shared empty text, code 0", true, 0, XiString()},
    };
    // The reference is taken from a new receiver instead of being written down as numbers, so the
    // test doesn't depend on the capacity of the common empty text.
    const XiError fresh = XiMake<XiErrorImp>();
    const XiString freshMessage = fresh->GetMessage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool grouped : {false, true}) {
            SCOPED_TRACE(grouped ? "group" : "plain");
            // The explicit XiError gives both branches of the conditional one common type.
            XiError error = grouped ? XiError(XiMake<XiErrorGroupImp>(0)) : XiMake<XiErrorImp>();
            if (c.report) {
                ASSERT_TRUE(error->Report(c.code, c.message));
            }
            const XiString before = error->GetMessage();
            for (int round = 0; round < 2; ++round) {  // a second Clear finds nothing to do
                error->Clear();
                EXPECT_EQ(error->GetCode(), fresh->GetCode());
                const XiString message = error->GetMessage();
                EXPECT_TRUE(message.Equals(freshMessage));
                EXPECT_EQ(message.GetLength(), freshMessage.GetLength());
                EXPECT_EQ(message.GetCapacity(), freshMessage.GetCapacity());
                EXPECT_TRUE(message.SharesBodyWith(freshMessage));
                if (grouped) {
                    // The cast holds only because this branch runs for groups alone; error itself
                    // is a handle to the base type.
                    EXPECT_EQ(static_cast<XiErrorGroupImp*>(error.Get())->GetErrorCount(), 0);
                }
            }
            EXPECT_TRUE(before.Equals(c.message)) << "a copy taken before Clear keeps its text";
            auto target = XiMake<Recorder>();
            EXPECT_TRUE(error->ForwardTo(target));
            // A cleared plain receiver still forwards its code 0 and empty text as one report,
            // while a cleared group has no records to send.
            EXPECT_EQ(target->seen, grouped ? std::vector<std::string>{} : std::vector<std::string>{"0:"});
            ASSERT_TRUE(error->Report(3, "again"));
            EXPECT_EQ(error->GetCode(), 3) << "a cleared receiver stores again";
            EXPECT_TRUE(error->GetMessage() == "again");
        }
    }
}

TEST_F(ErrorTest, ReportsReachTheCurrentReceiverButNeverItselfAgain) {
    auto sink = XiMake<Recorder>();
    XiError plain = XiMake<XiErrorImp>();
    plain->Report(1, "before");  // no current receiver: only stored
    EXPECT_TRUE(plain->GetMessage() == "before");

    SetErrorSink(sink);
    EXPECT_TRUE(XiErrorSink().SameObject(sink));
    plain->Report(2, "a");
    // Recorder calls the base Report, which passes errors to the current receiver, here the same
    // object. Without a check for that, the call would repeat itself without end.
    sink->Report(3, "b");  // its own report does not come back to it
    EXPECT_EQ(sink->seen, (std::vector<std::string>{"2:a", "3:b"}));

    SetErrorSink(XiError());
    plain->Report(4, "after");
    EXPECT_EQ(sink->seen.size(), 2u);
}

TEST_F(ErrorTest, GroupOfLimitTwoEndsWithOneLimitRecord) {
    auto group = XiMake<XiErrorGroupImp>(2);
    // The limit is two: the third report is refused and adds the limit record, the fourth is
    // refused and adds nothing. Three records therefore stand in a group of limit two.
    const bool expected[] = {true, true, false, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(group->Report(10 + i, XiString(std::to_string(i).c_str())), expected[i]) << "report " << i;
    EXPECT_EQ(Collected(*group), (std::vector<std::string>{"10:0", "11:1", "0:Error limit exceeded"}));
    EXPECT_EQ(group->GetCode(), 11) << "refused errors leave the group's last error alone";
    EXPECT_TRUE(group->GetMessage() == "1");

    group->Clear();
    EXPECT_EQ(group->GetErrorCount(), 0);
    EXPECT_EQ(group->GetCode(), 0);
    EXPECT_TRUE(group->GetMessage().IsEmpty());
    EXPECT_TRUE(group->Report(5, "again")) << "a cleared group collects again";
}

// Each report accepted by a group reaches the sink twice, so 25 reports make 50 entries. The limit
// record arrives once, and the refused "y" does not arrive.
TEST_F(ErrorTest, GroupWithoutLimitCollectsAndPassesEachErrorToTheSinkTwice) {
    auto sink = XiMake<Recorder>();
    SetErrorSink(sink);
    auto group = XiMake<XiErrorGroupImp>(0);
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(group->Report(i, "m"));
    EXPECT_EQ(group->GetErrorCount(), 25);
    EXPECT_EQ(sink->seen.size(), 50u);

    auto limited = XiMake<XiErrorGroupImp>(1);
    sink->seen.clear();
    limited->Report(1, "x");
    limited->Report(2, "y");
    EXPECT_EQ(sink->seen, (std::vector<std::string>{"1:x", "1:x", "0:Error limit exceeded"}));
}

TEST_F(ErrorTest, GroupForwardsItsErrorsInOrderUntilRefused) {
    auto source = XiMake<XiErrorGroupImp>(0);
    // Even a target that refuses everything gives true here, because nothing is sent to it.
    EXPECT_TRUE(source->ForwardTo(XiMake<Recorder>(0))) << "an empty group forwards nothing";
    source->Report(1, "a");
    source->Report(2, "b");
    source->Report(3, "c");

    auto target = XiMake<XiErrorGroupImp>(0);
    EXPECT_TRUE(source->ForwardTo(target));
    EXPECT_EQ(Collected(*target), (std::vector<std::string>{"1:a", "2:b", "3:c"}));

    // This target has room for "1:a" only. It answers "2:b" with its limit record and a refusal,
    // which becomes the result of ForwardTo.
    auto full = XiMake<XiErrorGroupImp>(1);
    EXPECT_FALSE(source->ForwardTo(full));
    EXPECT_EQ(Collected(*full), (std::vector<std::string>{"1:a", "0:Error limit exceeded"}));

    auto picky = XiMake<Recorder>(2);
    EXPECT_FALSE(source->ForwardTo(picky));
    EXPECT_EQ(picky->seen, (std::vector<std::string>{"1:a", "2:b"}));

    // Three records become six. The number to send has to be settled before the first one goes
    // out, since a loop that kept asking for the current count would never reach its end.
    EXPECT_TRUE(source->ForwardTo(source)) << "forwarding to itself sends what it held";
    EXPECT_EQ(source->GetErrorCount(), 6);
}

// A group made the current receiver must neither call itself without end
// nor collect its own records twice.
TEST_F(ErrorTest, GroupAsCurrentReceiverCollectsEachErrorOnce) {
    auto group = XiMake<XiErrorGroupImp>(0);
    SetErrorSink(group);
    EXPECT_TRUE(group->Report(1, "own"));
    XiMake<XiErrorImp>()->Report(2, "elsewhere");
    EXPECT_EQ(Collected(*group), (std::vector<std::string>{"1:own", "2:elsewhere"}));

    auto limited = XiMake<XiErrorGroupImp>(1);
    // The first report fills the group and the second adds the limit record. The third comes in by
    // way of the current receiver and must not add another.
    SetErrorSink(limited);
    limited->Report(1, "a");
    EXPECT_FALSE(limited->Report(2, "b"));
    XiMake<XiErrorImp>()->Report(3, "c");
    EXPECT_EQ(Collected(*limited), (std::vector<std::string>{"1:a", "0:Error limit exceeded"}));
}

class ErrorFileTest : public ErrorTest {
protected:
    void SetUp() override {
        // The process id and the test name keep test runs that go on at the same time out of each
        // other's directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("qn_error_file_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an earlier process with the same id may have left behind, since one of the
        // tests expects an empty directory.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        ErrorTest::TearDown();
    }

    static std::string ReadAll(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir_;
};

TEST_F(ErrorFileTest, AppendsOneLinePerError) {
    std::filesystem::path path = dir_ / "errors.log";
    {
        // The inner block closes this stream, so "kept" is in the file before the receiver appends
        // to it.
        std::ofstream earlier(path, std::ios::binary);
        earlier << "kept\n";
    }
    auto file = XiMake<XiErrorFileImp>(XiString(path.string().c_str()));
    EXPECT_TRUE(file->Report(7, "m"));
    // Read while the receiver still exists, so a report has to be in the file by the time Report
    // returns.
    EXPECT_EQ(ReadAll(path), "kept\nError 7: m\n");
    // The lone byte e9 is not valid UTF-8, and the percent sign would matter in a format string.
    // Both have to come out unchanged.
    EXPECT_TRUE(file->Report(-3, "caf\xe9 100%"));
    EXPECT_EQ(ReadAll(path), "kept\nError 7: m\nError -3: caf\xe9 100%\n");
    EXPECT_EQ(file->GetCode(), -3);
}

TEST_F(ErrorFileTest, UnopenableOrEmptyFileNameOnlyStores) {
    // The directories in this path don't exist, so the file cannot be opened; Report still returns
    // true and keeps the error.
    auto missing = XiMake<XiErrorFileImp>(XiString((dir_ / "no" / "such" / "dir.log").string().c_str()));
    EXPECT_TRUE(missing->Report(1, "lost"));
    EXPECT_TRUE(missing->GetMessage() == "lost");

    auto sink = XiMake<Recorder>();
    SetErrorSink(sink);
    auto unnamed = XiMake<XiErrorFileImp>(XiString());
    EXPECT_TRUE(unnamed->Report(2, "plain"));
    EXPECT_EQ(unnamed->GetCode(), 2);
    EXPECT_EQ(sink->seen, (std::vector<std::string>{"2:plain"}));
    // An empty file name must not create a file, and the failed open above must not have created
    // its directories.
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(ErrorFileTest, FileAsCurrentReceiverLogsEveryReportOnce) {
    std::filesystem::path path = dir_ / "sink.log";
    // The only handle goes to the current receiver, which keeps the object alive until TearDown
    // resets it.
    SetErrorSink(XiMake<XiErrorFileImp>(XiString(path.string().c_str())));
    XiMake<XiErrorImp>()->Report(101, "bad definition");
    // This goes straight to the current receiver, which must log it once and not a second time as
    // its own receiver.
    XiErrorSink()->Report(102, "direct");
    EXPECT_EQ(ReadAll(path), "Error 101: bad definition\nError 102: direct\n");
}

}  // namespace
