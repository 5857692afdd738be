/*
 * Node trees are written to a text file by XiResOutputTextImp and the resulting bytes are compared
 * with the expected text. Each test gets a new temporary directory, and the writers share one
 * error group, errors_, so that reports can be checked afterwards. The usual path is Written: open
 * the file, call WriteTo on the node, let go of the writer, and read the file back. The other
 * tests drive the writer directly to check opening modes, refused calls, failed writes and number
 * formatting.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/blob.h"
#include "core/defs/node_builder.h"
#include "core/defs/text_writer.h"
#include "core/expr/expr_identifier.h"
#include "tests/core/defs/defs_test_support.h"

using namespace defstest;

namespace {

class TextWriterTest : public WithMessageTexts {
protected:
    // The base class is set up first and torn down last, so its message texts are in place for as
    // long as the directory and the writers are used.
    void SetUp() override {
        WithMessageTexts::SetUp();
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/qn_writer_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/out.qnp";
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        WithMessageTexts::TearDown();
    }

    // Mode 0 starts the file anew, which lets Written be called repeatedly on one path; mode 1
    // keeps the contents and appends.
    XiHandle<XiResOutputTextImp> Open(int32_t mode = 0) {
        return XiMake<XiResOutputTextImp>(XiString(path_.c_str()), errors_, mode);
    }
    // Opened in binary mode so that the bytes are compared as they were written, including a bare
    // carriage return.
    std::string Contents() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The text of one node written at depth 0.
    std::string Written(const XiResNode& node, uint8_t writeRootHeader = 0, uint8_t byPosition = 0) {
        {
            // The inner block lets go of the writer before the file is read; text still held in a
            // buffer would otherwise be missing from Contents.
            XiHandle<XiResOutputTextImp> writer = Open();
            EXPECT_TRUE(node->WriteTo(writer, writeRootHeader, byPosition));
        }
        return Contents();
    }

    XiHandle<XiErrorGroupImp> errors_ = XiMake<XiErrorGroupImp>(0);
    std::string dir_;
    std::string path_;
};

TEST_F(TextWriterTest, CloseReportsAWriteThatDidNotReachTheFile) {
    // On Linux /dev/full can be opened, but writes to it fail for lack of space. With buffered
    // output that may show only at the end, so the result of WriteTo is not checked and Close has
    // to give the failure.
    XiHandle<XiResOutputTextImp> full = XiMake<XiResOutputTextImp>(XiString("/dev/full"), errors_, 0);
    ASSERT_TRUE(full->IsOpen());
    XiResNode window = NodeOf(Composite("Window", 1));
    AddValue(window, Prop("Title", 2, kXiKindName), XiValue("abc"));
    window->WriteTo(full, kXiNoRootHeader, kXiWriteInOrder);
    EXPECT_FALSE(full->Close());
    // A failed Close still leaves the writer closed.
    EXPECT_FALSE(full->IsOpen());

    XiHandle<XiResOutputTextImp> fine = Open();
    window->WriteTo(fine, kXiNoRootHeader, kXiWriteInOrder);
    EXPECT_TRUE(fine->Close());
    EXPECT_EQ(Contents(), "Window {\n  Title( abc )\n}\n");
}

TEST_F(TextWriterTest, ACompositeWithItsProperties) {
    XiResNode window = NodeOf(Composite("Window", 1));
    AddValue(window, Prop("Title", 2, kXiKindName), XiValue("abc"));
    AddValue(window, Prop("Width", 3, kXiKindInteger), XiValue(int32_t(10)));
    EXPECT_EQ(Written(window), "Window {\n  Title( abc )\n  Width( 10 )\n}\n");
}

TEST_F(TextWriterTest, EachKindHasItsLine) {
    XiHandle<XiResKeywordPropertyImp> align = XiMake<XiResKeywordPropertyImp>(XiString("Align"), 20);
    align->AddKeyword(XiMake<XiResKeywordImp>(XiString("Left"), 1));
    // A definition without a name is written as @ and its id, and its value as a number: the
    // result is "@21( 1 )", although a keyword for 1 exists.
    XiHandle<XiResKeywordPropertyImp> unnamedAlign = XiMake<XiResKeywordPropertyImp>(XiString(), 21);
    unnamedAlign->AddKeyword(XiMake<XiResKeywordImp>(XiString("Left"), 1));
    XiResProperty optional = Prop("Opt", 25, kXiKindExpression);
    // This setting decides how a missing expression looks: with it the parentheses stay blank,
    // without it they hold NULL, as the Empty case shows.
    optional->SetExpressionA(1);
    XiResNode calc = NodeOf(Prop("Calc", 26, kXiKindExpression));
    calc->SetExpression(XiExpr(new XiExprIdentifierImp(XiString("total"))));
    XiResNode blob = NodeOf(Prop("Data", 27, kXiKindBinary));
    // Only the size of the binary value appears in the text, so no bytes are needed here.
    blob->SetBinary(XiMake<XiBlobImp>(300, nullptr));
    // A node with this id is written as its bare expression on a line, with neither name nor
    // parentheses.
    XiResNode statement = NodeOf(Prop("", kXiKwStatement, kXiKindExpression));
    statement->SetExpression(XiExpr(new XiExprIdentifierImp(XiString("Run"))));

    struct Case {
        XiResNode node;
        const char* line;
    };
    // Uses EXPECT and not ASSERT because a failing ASSERT returns without a value, which a lambda
    // that returns a node cannot do.
    auto valued = [](const XiResProperty& definition, const XiValue& value) {
        XiResNode node = NodeOf(definition);
        EXPECT_TRUE(node->SetValue(value));
        return node;
    };
    // In the string case the quote, the backslash and the newline get a backslash escape, while
    // the tab and the carriage return go into the file unchanged.
    const Case cases[] = {
        {valued(Prop("", 77, kXiKindString), XiValue("x")), "@77( \"x\" )\n"},
        {valued(Prop("S", 5, kXiKindString), XiValue("a\"b\\c\n\t\r")), "S( \"a\\\"b\\\\c\\n\t\r\" )\n"},
        {valued(Prop("N", 6, kXiKindName), XiValue("")), "N()\n"},
        {NodeOf(Prop("Flag", 7, kXiKindNone)), "Flag()\n"},
        {valued(align, XiValue(int32_t(1))), "Align( Left )\n"},
        // A value the definition has no name for is written by its number.
        {valued(align, XiValue(int32_t(77))), "Align( 77 )\n"},
        {valued(unnamedAlign, XiValue(int32_t(1))), "@21( 1 )\n"},
        {valued(Prop("L", 8, kXiKindLong), XiValue(int32_t(-70000))), "L( -70000 )\n"},
        {valued(Prop("", 9, kXiKindInteger), XiValue(int32_t(-5))), "@9( -5 )\n"},
        {valued(Prop("B", 10, kXiKindBoolean), XiValue(true)), "B( True )\n"},
        {valued(Prop("B", 10, kXiKindBoolean), XiValue(false)), "B( False )\n"},
        {valued(Prop("D", 11, kXiKindDouble), XiValue(2.5)), "D( 2.5 )\n"},
        {blob, "Data( BINARY( 300 ) )\n"},
        {NodeOf(Prop("Empty", 24, kXiKindExpression)), "Empty( NULL )\n"},
        {NodeOf(optional), "Opt(  )\n"},
        {calc, "Calc( total )\n"},
        {statement, "Run\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.node), c.line);
}

// The text is as short as it can be while still giving the same double: 0.1 stays "0.1", but a
// third needs sixteen digits. Six significant digits would not do, since 1234567 would lose its
// last one.
TEST_F(TextWriterTest, DoublesReadBackEqual) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {3.14159265, "3.14159265"},
        {0.1, "0.1"},
        {1e20, "1e+20"},
        {1234567.0, "1234567"},
        {-0.5, "-0.5"},
        {100.0, "100"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456.0, "123456"},
    };
    for (const Case& c : cases) {
        XiString text;
        XiResOutputTextImp::FormatDouble(text, c.value);
        EXPECT_STREQ(text.c_str(), c.text);
        double back = 0;
        std::from_chars(text.c_str(), text.c_str() + text.GetLength(), back);
        // An exact comparison is intended; a tolerance would hide a lost digit.
        EXPECT_EQ(back, c.value) << c.text;
    }
}

// The second argument of NodeOf is 5 for Late, 1 for Early and 9 for the raw text. With byPosition
// 0 they come out as 1, 5, 9; with byPosition 1 they come out here in the order they were added,
// so Late is first.
TEST_F(TextWriterTest, RootsSourceTextsAndPositions) {
    XiResNode root = XiMake<XiResNodeImp>(Composite("Project", -1), 1, true);
    XiResNode late = NodeOf(Prop("Late", 2, kXiKindLong), 5);
    EXPECT_TRUE(late->SetValue(XiValue(int32_t(1))));
    XiResNode early = NodeOf(Prop("Early", 3, kXiKindName), 1);
    EXPECT_TRUE(early->SetValue(XiValue("word")));
    root->AddChild(late, kXiLinkParent);
    root->AddChild(early, kXiLinkParent);
    // The source text takes the place of the stored value between the parentheses, so "word" is
    // written with its original capital and comment.
    early->SetSourceText(XiString("Word /* as typed */"));
    XiResNode raw = NodeOf(Prop("", kXiKwRawText, kXiKindNone), 9);
    // Raw text is written without name or indentation, even inside the braces of the root, and has
    // to bring its own newline.
    raw->SetSourceText(XiString("// verbatim\n"));
    root->AddChild(raw, kXiLinkParent);

    // Without the root header the children stand at depth 0. A node that is not a root, such as
    // Window above, writes its name and braces even then.
    EXPECT_EQ(Written(root), "Early( Word /* as typed */ )\nLate( 1 )\n// verbatim\n");
    EXPECT_EQ(Written(root, 0, 1), "Late( 1 )\nEarly( Word /* as typed */ )\n// verbatim\n");
    EXPECT_EQ(Written(root, 1), "Project {\n  Early( Word /* as typed */ )\n  Late( 1 )\n// verbatim\n}\n");
}

TEST_F(TextWriterTest, OpeningAppendingAndFailing) {
    {
        XiHandle<XiResOutputTextImp> writer = Open();
        EXPECT_TRUE(writer->WriteInclude(XiString("common.qnp")));
        // No composite is open yet, so this is refused, and the expected contents show that no
        // stray brace is written.
        EXPECT_FALSE(writer->EndComposite());
        EXPECT_TRUE(writer->BeginComposite(Composite("", 12)));
        EXPECT_EQ(writer->GetDepth(), 1u);
        EXPECT_TRUE(writer->EndComposite());
        // A text writer refuses expression tokens. The refusal shows only in the result: the group
        // still holds no error when it is checked below.
        EXPECT_FALSE(writer->WriteExprToken(1, 0, nullptr));
        EXPECT_FALSE(writer->IsBinary());
    }
    {
        XiHandle<XiResOutputTextImp> writer = Open(1);
        EXPECT_TRUE(writer->WriteText(XiString("tail")));
    }
    EXPECT_EQ(Contents(), "#include \"common.qnp\"\n@12 {\n}\ntail");
    EXPECT_EQ(errors_->GetErrorCount(), 0);

    std::string missing = dir_ + "/no/such/dir/out.qnp";
    // The writer object exists even when its file could not be opened. The failure is in the error
    // group and in IsOpen, and later writes return false.
    XiHandle<XiResOutputTextImp> writer = XiMake<XiResOutputTextImp>(XiString(missing.c_str()), errors_, 0);
    EXPECT_FALSE(writer->IsOpen());
    EXPECT_EQ(Errors(errors_), (std::vector<std::string>{"104: Cannot open " + missing}));
    EXPECT_FALSE(writer->WriteName(Prop("A", 1, kXiKindName), XiString("x")));
    EXPECT_FALSE(writer->BeginComposite(Composite("B", 2)));
    // The path can be written to, so it is the unknown mode 7 that keeps this writer closed.
    XiHandle<XiResOutputTextImp> none = XiMake<XiResOutputTextImp>(XiString(path_.c_str()), errors_, 7);
    EXPECT_FALSE(none->IsOpen());
}

TEST_F(TextWriterTest, AMessageBuiltWithoutSchemaIsWrittenByNumbers) {
    // The root definition has neither name nor properties, so each node below it can only be
    // written by its id and by the kind given to AddProperty. SetValue applies to the property
    // added last, and the composite 4500 stays open for further properties until EndComposite
    // names it.
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>());
    builder.AddProperty(4500, kXiKindComposite);
    builder.AddProperty(4501, kXiKindString);
    EXPECT_TRUE(builder.SetValue(XiValue("name")));
    builder.AddProperty(4502, kXiKindLong);
    EXPECT_TRUE(builder.SetValue(XiValue(int32_t(3))));
    EXPECT_TRUE(builder.EndComposite(4500));
    EXPECT_EQ(Written(builder.Root()), "@4500 {\n  @4501( \"name\" )\n  @4502( 3 )\n}\n");
}

} // namespace
