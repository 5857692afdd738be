// The statements that reach outside the window: a shell command, the
// clipboard, a document opened with its program, and the token AddressOf
// gives for a variable's data; run in a window over the offscreen frame.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "actions/flow/parent_group_actions.h"
#include "platform/window/shell.h"
#include "tests/actions/flow/list_statements_fixture.h"
#include "xin/app.h"
#include "xin/services/scroll_clipboard.h"

namespace {

using namespace liststatements;

constexpr XiResKeywordId kSystem = 3379, kToClipboard = 3406, kAddressOf = 3039, kFileActivate = 3049;

// Every statement here is made and run in one shown window, and the variables it names live in
// that window's context, so Let must come before a Make that uses the name.
class ShellStatementsTest : public ListStatementsTest {
protected:
    void SetUp() override {
        ListStatementsTest::SetUp();
        window = Build({});
        ASSERT_TRUE(window->Show());
    }
    void TearDown() override {
        // The window goes before the base teardown, so this handle does not outlive what the base
        // fixture takes down.
        window.Reset();
        ListStatementsTest::TearDown();
    }
    void Let(const char* name, const XiValue& value) { AddVariable(window->GetContext(), name, value); }
    // Runs AddressOf on the variable and returns the number it answers. The result starts as 0, so
    // a 0 means the statement answered 0 or wrote nothing.
    int32_t Token(const char* variable) {
        XiValue result(0);
        EXPECT_EQ(Run(Make(Expr(kAddressOf, variable), window), window, result), kXiExecuteGoOn);
        return result.AsLong();
    }

    XiHandle<XiCvWindowImp> window;
};

TEST_F(ShellStatementsTest, SystemRunsTheCommandAndAnswersWhetherItSucceeded) {
    // The commands below put this path between single quotes, so the shell takes it as one word
    // even when the folder's name holds blanks.
    const std::string marker = (dir / "ran").string();
    const struct {
        const char* name;
        std::string command;
        bool result;
    } cases[] = {
        {"an empty command asks whether there is a shell", "", true},
        {"exit status 0", "true", true},
        {"exit status 1", "exit 1", false},
        {"the shell runs the whole line", "echo x > '" + marker + "' && test -s '" + marker + "'", true},
    };
    // The marker appears in the fourth case: echo writes x and a newline, test -s finds the file
    // not empty, and && ends with status 0, which is answered as true.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Let("Command", XiValue(c.command.c_str()));
        EXPECT_EQ(Answer(Make(Expr(kSystem, "Command"), window), window), c.result);
        // Frees the name for the next round, which adds Command again with another text.
        window->GetContext()->RemoveVariable(XiString("Command"));
    }
    EXPECT_TRUE(std::filesystem::exists(marker)) << "and waited for it";
}

TEST_F(ShellStatementsTest, CopyExpressionToClipboardReplacesTheClipboardsText) {
    Let("Text", XiValue("some text"));
    Let("Nothing", XiValue(""));
    ASSERT_EQ(Run(Make(Expr(kToClipboard, "Text"), window), window), kXiExecuteGoOn);
    ASSERT_TRUE(XinClipboardFormatAvailable(0));
    int32_t size = 0;
    void* data = XinClipboardGet(0, &size, nullptr, 0);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(data), "some text");
    // XinClipboardGet hands out a block that the caller frees, so the text is compared before
    // this.
    XinMemoryFree(data);
    // The first text still lies on the clipboard here, so a statement that merely skipped an empty
    // text would fail the check below.
    ASSERT_EQ(Run(Make(Expr(kToClipboard, "Nothing"), window), window), kXiExecuteGoOn);
    EXPECT_FALSE(XinClipboardFormatAvailable(0)) << "an empty text leaves the clipboard empty";
}

TEST_F(ShellStatementsTest, AddressOfGivesAStableTokenForAVariablesData) {
    Let("Number", XiValue(7));
    Let("Other", XiValue(8));
    Let("Text", XiValue("abc"));
    Let("Thing", XiValue(XiMake<XiValueTypeImp>(kXiTypeObject)));
    const int32_t number = Token("Number");
    EXPECT_GT(number, 0);
    EXPECT_EQ(Token("Number"), number) << "the same while the variable lives";
    EXPECT_GT(Token("Other"), 0);
    EXPECT_NE(Token("Other"), number);
    EXPECT_GT(Token("Text"), 0);
    EXPECT_EQ(Token("Thing"), 0) << "an Object has no data of its own";
    readErrors->Clear();
    EXPECT_EQ(Token("Nobody"), -1) << "an argument that cannot be evaluated";
    // A null argument gives 0, the same as data that has no token.
    EXPECT_EQ(XiCvActionAddressOfImp::TokenOf(nullptr), 0);
}

TEST_F(ShellStatementsTest, FileActivateOpensAnExistingDocument) {
    const std::string document = (dir / "letter.txt").string();
    // The temporary stream closes at the end of this line, so the document is complete on disk
    // before it is opened.
    std::ofstream(document) << "Dear reader";
    Let("Document", XiValue(document.c_str()));
    Let("Missing", XiValue((dir / "missing.txt").string().c_str()));
    EXPECT_TRUE(Answer(Make(Composite(kFileActivate, {Expr(3058, "Document")}), window), window));
    EXPECT_EQ(plat::test::LastShellOpen(), document);
    EXPECT_FALSE(Answer(Make(Composite(kFileActivate, {Expr(3058, "Missing")}), window), window));
    EXPECT_FALSE(Answer(Make(Composite(kFileActivate), window), window)) << "without a document";
}

} // namespace
