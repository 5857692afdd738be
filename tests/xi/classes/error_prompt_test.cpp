#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/test_answerer.h"
#include "xi/classes/error_prompt.h"
#include "xi/classes/error_text.h"
#include "xin/app.h"

namespace {

TEST(ErrorTexts, RowsAndTheGenericText) {
    struct Case {
        int32_t code;
        const char* text;
    } const cases[] = {
        {20095, "XinAppSystemSetupInit was not provided."},
        {20092, "Window information corrupt"},
        {30209, "lm_start_edit: Internal error, called with focus not poperly set"},
        {18043, "XIN Error 18043"}, // the class layer's codes have no row
        {-5, "XIN Error -5"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(XinErrorText(c.code), c.text) << c.code;
}

TEST(ErrorTexts, CodesWithoutARowShareOneBuffer) {
    const char* first = XinErrorText(18043);
    const char* second = XinErrorText(18099);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "XIN Error 18099");
    // A row's text is its own and leaves the buffer alone.
    EXPECT_NE(XinErrorText(1000), second);
    EXPECT_STREQ(second, "XIN Error 18099");
}

TEST(ErrorPrompt, FatalErrorsAreShownAndEndWithoutAsking) {
    std::vector<plat::TestQuestion> asked;
    plat::SetTestAnswerer([&](const plat::TestQuestion& q) {
        asked.push_back(q);
        return std::string("Continue"); // ignored: nothing is asked
    });
    EXPECT_EQ(XinErrorPrompt(20095, 1, 0), 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "XinAppSystemSetupInit was not provided.");
    EXPECT_EQ(asked[0].items[0], "") << "a warning, not a question";
    plat::SetTestAnswerer({});
}

// The user chooses to terminate: the process ends, and its exit status says
// it failed.
TEST(ErrorPromptDeathTest, TerminatingExitsWithAFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string("Terminate"); });
            XinErrorHandlerSet(XinErrorPrompt);
            XinError(18043, 0, 0);
            _exit(0); // not reached
        },
        ::testing::ExitedWithCode(kXinErrorExitStatus), "");
    EXPECT_NE(kXinErrorExitStatus, 0);
}

} // namespace
