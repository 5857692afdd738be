/*
 * Checks the two error handlers that put errors before the user: one shows a note and goes on, the
 * other asks whether to continue or cancel. Queued answers stand in for the user, and the recorded
 * questions and button labels show what appeared. Both handlers also pass their errors to a common
 * sink, which is set before they are made and taken away again after each test.
 */
#include "runtime/app/error_receivers.h"

#include <gtest/gtest.h>

#include <map>

#include "core/message_text.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace {

// The dialog buttons' texts as a project may define them.
class ButtonTexts : public XiStringSet {
public:
    // An id without an entry yields an empty text.
    XiString Answer(XiStringId id) override {
        static const std::map<XiStringId, const char*> texts = {{3004, "Go on"}, {2036, "Stop"}};
        auto found = texts.find(id);
        return XiString(found == texts.end() ? "" : found->second);
    }
};

class ErrorReceiversTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        ClearStringTable(); // no texts: the buttons take their defaults
    }
    void TearDown() override {
        // The sink is set outside the fixture's members, so it would otherwise stay in place for
        // later tests.
        SetErrorSink(XiError());
        ClearStringTable();
        RuntimeTest::TearDown();
    }
};

TEST_F(ErrorReceiversTest, TheNoteHandlerShowsEveryErrorAndKeepsTheLast) {
    auto notes = XiMake<XiCvErrorNoteImp>();
    answers = {"", "", ""};
    EXPECT_TRUE(notes->Report(101, XiString("first %d")));
    EXPECT_TRUE(notes->Report(106, XiString("second")));
    EXPECT_TRUE(notes->Report(103, XiString("third")));
    EXPECT_EQ(asked, (std::vector<std::string>{"first %d", "second", "third"})) << "shown as they are";
    // The codes arrive as 101, 106, 103, so keeping the last differs from keeping the highest.
    EXPECT_EQ(notes->GetCode(), 103);
    EXPECT_STREQ(notes->GetMessage().c_str(), "third");
}

TEST_F(ErrorReceiversTest, TheDialogAsksContinueOrCancelAndAClosedDialogGoesOn) {
    struct Case {
        const char* answer;
        bool goOn;
    };
    auto dialog = XiMake<XiCvErrorDialogImp>();
    // An answer may be a button's position or its label; the empty one stands for a dialog closed
    // without a choice.
    for (const Case& c : {Case{"1", true}, Case{"2", false}, Case{"", true}, Case{"Cancel", false}}) {
        SCOPED_TRACE(c.answer);
        answers = {c.answer};
        EXPECT_EQ(dialog->Report(106, XiString("it failed")), c.goOn);
        ASSERT_GE(buttons.size(), 2u);
        EXPECT_EQ(buttons[0], "Continue");
        EXPECT_EQ(buttons[1], "Cancel");
        EXPECT_EQ(asked.back(), "it failed");
    }
    // The texts arrive after the dialog was made and used, so it has to look them up when it
    // reports.
    XiStringTableAppend(new ButtonTexts);
    answers = {"1"};
    EXPECT_TRUE(dialog->Report(106, XiString("again")));
    ASSERT_GE(buttons.size(), 2u);
    EXPECT_EQ(buttons[0], "Go on") << "the project's texts replace the defaults";
    EXPECT_EQ(buttons[1], "Stop");
}

TEST_F(ErrorReceiversTest, AClonePassesOnToTheSameSinkAndStartsWithTheOriginalsError) {
    auto sink = XiMake<XiErrorGroupImp>();
    SetErrorSink(sink);
    auto notes = XiMake<XiCvErrorNoteImp>();
    auto dialog = XiMake<XiCvErrorDialogImp>();
    answers = {"", "1"};
    (void)notes->Report(101, XiString("note"));
    (void)dialog->Report(106, XiString("question"));
    ASSERT_EQ(sink->GetErrorCount(), 2);

    XiError noteCopy, dialogCopy;
    notes->Clone(noteCopy);
    dialog->Clone(dialogCopy);
    EXPECT_EQ(sink->GetErrorCount(), 2) << "copying reports nothing";
    EXPECT_EQ(noteCopy->GetCode(), 101);
    EXPECT_STREQ(noteCopy->GetMessage().c_str(), "note");
    EXPECT_EQ(dialogCopy->GetCode(), 106);
    EXPECT_STREQ(dialogCopy->GetMessage().c_str(), "question");
    EXPECT_EQ(noteCopy->GetRefCount(), 1) << "a copy starts with its own count";
    EXPECT_TRUE(noteCopy->IsKindOf(XiCvErrorNoteImp::StaticTypeId()));
    EXPECT_FALSE(noteCopy->IsKindOf(XiErrorImp::StaticTypeId())) << "each answers for its own type only";
    EXPECT_FALSE(dialogCopy->IsKindOf(XiErrorImp::StaticTypeId()));

    answers = {""};
    (void)noteCopy->Report(103, XiString("from the copy"));
    // The count grows from 2 to 3, so the copy's error sits at index 2.
    ASSERT_EQ(sink->GetErrorCount(), 3);
    EXPECT_STREQ(sink->GetErrorAt(2)->GetMessage().c_str(), "from the copy");
}

} // namespace
