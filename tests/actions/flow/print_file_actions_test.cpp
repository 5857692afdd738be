/*
 * Runs short action statements that open, print to, read from and close files, then checks their
 * answers, the notes they leave and the bytes on disk. The fixture supplies the property schema,
 * and its helpers put the arguments into statement text, run it and turn the answer into a plain
 * value. The number that Open returns goes as text into the later statements, so an open has to
 * come first. Open files sit in a table that outlives a single test, so the fixture empties it
 * after each one.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/blob.h"
#include "tests/actions/flow/system_actions_fixture.h"
#include "xi/classes/open_file_table.h"

namespace {

using dbtest::Keywords;
using dbtest::Simple;
XiValueType TypeOf(int32_t code) {
    return XiMake<XiValueTypeImp>(code);
}

class PrintFileActionsTest : public flowtest::SystemActionsTest {
protected:
    // The tree is built on the first call and kept in a static, so later calls and later tests get
    // the same handle and must not change it.
    XiHandle<XiResCompositePropertyImp> Schema() override {
        static XiHandle<XiResCompositePropertyImp> root = [] {
            auto group = dbtest::Group("Group", 1030);
            auto open = dbtest::Group("OpenPrintFile", 3298);
            open->AddProperty(Simple("File", 3058, kXiKindExpression), 1);
            open->AddProperty(Keywords("Mode", 3496, {{"Read", 3602}, {"Write", 3603}, {"Append", 3604}}), 1);
            open->AddProperty(Simple("Binary", 3762, kXiKindBoolean), 1);
            group->AddProperty(XiResProperty(open), 1);
            group->AddProperty(Simple("ClosePrintFile", 3299, kXiKindExpression), 1);
            auto print = dbtest::Group("PrintToFile", 3300);
            print->AddProperty(Simple("Number", 3297, kXiKindExpression), 1);
            print->AddProperty(Simple("Data", 3022, kXiKindExpression), 1);
            group->AddProperty(XiResProperty(print), 1);
            auto read = dbtest::Group("ReadFromFile", 3605);
            read->AddProperty(Simple("Number", 3297, kXiKindExpression), 1);
            read->AddProperty(Simple("Target", 3495, kXiKindExpression), 1);
            group->AddProperty(XiResProperty(read), 1);
            return group;
        }();
        return root;
    }
    void SetUp() override {
        SystemActionsTest::SetUp();
        MakeFolder("print_files");
    }
    void TearDown() override {
        // Some tests end with files still open. Without this, the check for an empty table in
        // another test would depend on the order in which tests run.
        XiFsOpenFileTable::CloseAll();
        SystemActionsTest::TearDown();
    }
    // OpenPrintFile's number, 0 for null.
    int32_t Open(const std::string& path, const std::string& more) {
        // Starts at -1, which no caller accepts, so a statement that gave no answer can't pass for
        // a null (0) or a valid number (above 0).
        const XiValue result(int32_t{-1});
        Run("OpenPrintFile { File(\"" + path + "\") " + more + " }", result);
        return result->IsNull() ? 0 : result.AsLongInt();
    }
    bool Close(int32_t number) {
        const XiValue result(false);
        Run("ClosePrintFile(" + std::to_string(number) + ")", result);
        return result.AsBoolean();
    }
    // ReadFromFile into Line: "<text>/<answer>".
    std::string ReadLine(int32_t number) {
        // The test must have declared Line beforehand. On false, the text is whatever Line holds
        // then: empty at the end of a file, the old content when the number is refused.
        const XiValue result(false);
        Run("ReadFromFile { Number(" + std::to_string(number) + ") Target(Line) }", result);
        return std::string(Value("Line").AsString().c_str()) + "/" + (result.AsBoolean() ? "true" : "false");
    }
    std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Looks for the id anywhere in the text of notes with code 106, then clears all notes. Each
    // call therefore covers just what was noted since the previous one, and a second call in a row
    // finds nothing.
    bool Noted(const char* id) {
        bool found = false;
        for (int32_t i = 0; i < notes->GetErrorCount(); ++i)
            found = found ||
                    (notes->GetErrorAt(i)->GetCode() == 106 &&
                     std::string(notes->GetErrorAt(i)->GetMessage().c_str()).find(id) != std::string::npos);
        notes->Clear();
        return found;
    }
};

TEST_F(PrintFileActionsTest, LinesEndAtLineFeedsAndTextModeTakesCrLfAsOne) {
    Declare("Line", kXiTypeVarString, XiValue("?"));
    // The reads are listed in order, up to the false that marks the end. In binary mode "ab\r\ncd"
    // gives "ab", an empty line and "cd", because CR and LF each end a line; in text mode the pair
    // ends one. Last text without a line end still counts as a line.
    struct Case {
        const char* name;
        std::string bytes;
        const char* mode;
        std::vector<std::string> reads;
    } cases[] = {
        {"text, line feed", "ab\ncd", "Mode(Read)", {"ab/true", "cd/true", "/false"}},
        {"binary, CR LF", "ab\r\ncd", "Mode(Read) Binary(TRUE)", {"ab/true", "/true", "cd/true", "/false"}},
        {"text, CR LF", "ab\r\ncd\r\n", "Mode(Read)", {"ab/true", "cd/true", "/false"}},
        {"text, a lone CR", "ab\rcd", "Mode(Read)", {"ab/true", "cd/true", "/false"}},
        {"an empty line", "\n", "Mode(Read)", {"/true", "/false"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/lines.txt";
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before Open runs. The same file is overwritten in each round.
        std::ofstream(path, std::ios::binary) << c.bytes;
        const int32_t number = Open(path, c.mode);
        ASSERT_GT(number, 0);
        for (const std::string& expected : c.reads)
            EXPECT_EQ(ReadLine(number), expected);
        EXPECT_TRUE(Close(number)); // true when it closed the file
    }
    // A line longer than three read chunks comes whole.
    const std::string longLine(3 * 64999 + 17, 'q');
    std::ofstream(folder + "/long.txt", std::ios::binary) << longLine << "\nz";
    const int32_t number = Open(folder + "/long.txt", "Mode(Read)");
    EXPECT_EQ(ReadLine(number), longLine + "/true");
    // Shows that reading goes on right after the long line's end, with nothing lost or repeated.
    EXPECT_EQ(ReadLine(number), "z/true");
}

TEST_F(PrintFileActionsTest, WritesAppendWithoutLineEndsAndBinaryReadsTheRest) {
    const std::string path = folder + "/out.txt";
    const int32_t number = Open(path, "Mode(Write)");
    ASSERT_GT(number, 0);
    for (int i = 0; i < 3; ++i)
        Run("PrintToFile { Number(" + std::to_string(number) + ") Data(\"x\") }");
    // A number is written as its digits, with nothing between it and the text before: three "x"
    // and 42 give "xxx42".
    Run("PrintToFile { Number(" + std::to_string(number) + ") Data(42) }");
    EXPECT_TRUE(Close(number));
    EXPECT_EQ(Contents(path), "xxx42");
    const int32_t more = Open(path, "Mode(Append)");
    ASSERT_GT(more, number); // numbers are never reused
    Run("PrintToFile { Number(" + std::to_string(more) + ") Data(\"!\") }");
    EXPECT_TRUE(Close(more));
    EXPECT_EQ(Contents(path), "xxx42!");

    // The target's type decides how much is read: into a binary variable, one read takes all six
    // bytes of "xxx42!" rather than a line.
    Declare("Bytes", kXiTypeBinary, XiValue(TypeOf(kXiTypeBinary)));
    const int32_t binary = Open(path, "Mode(Read) Binary(TRUE)");
    const XiValue result(false);
    Run("ReadFromFile { Number(" + std::to_string(binary) + ") Target(Bytes) }", result);
    EXPECT_TRUE(result.AsBoolean());
    const XiHandle<XiBlobImp> blob = Value("Bytes")->GetBlob();
    ASSERT_TRUE(blob.IsSet());
    // Built from pointer and size, so the comparison doesn't rely on a closing zero byte in the
    // blob.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob->GetData()), blob->GetSize()), "xxx42!");
}

TEST_F(PrintFileActionsTest, NumbersThatNameNoOpenFileAreNotedAndRefused) {
    EXPECT_EQ(Open(folder + "/missing.txt", "Mode(Read)"), 0); // cannot open: null
    EXPECT_EQ(Open(folder + "/none.txt", ""), 0);              // no mode: null
    // A failed open must leave no entry behind in the table.
    EXPECT_EQ(XiFsOpenFileTable::GetCount(), 0);
    const int32_t number = Open(folder + "/a.txt", "Mode(Write)");
    ASSERT_GT(number, 0);
    EXPECT_TRUE(Close(number));
    // Besides checking that a good close notes nothing, this call clears the notes, so the next
    // check can only see the second close.
    EXPECT_FALSE(Noted("3069"));
    EXPECT_FALSE(Close(number)); // the second close
    EXPECT_TRUE(Noted("3069"));
    EXPECT_FALSE(Close(0));
    EXPECT_TRUE(Noted("3069"));
    Declare("Line", kXiTypeVarString, XiValue("kept"));
    // A refused read leaves the target alone: Line still holds "kept".
    EXPECT_EQ(ReadLine(number), "kept/false");
    EXPECT_TRUE(Noted("3069"));
    Run("PrintToFile { Number(" + std::to_string(number) + ") Data(\"x\") }");
    // The print ran without a result variable, so the note is the only sign of the refusal.
    EXPECT_TRUE(Noted("3069"));
    // A number of another type is reported when bound.
    Run("ClosePrintFile(\"1\")");
    // The wrong type shows up in readErrors, not among the notes that Noted() searches.
    ASSERT_GT(readErrors->GetErrorCount(), 0);
    EXPECT_NE(std::string(readErrors->GetErrorAt(0)->GetMessage().c_str()).find("3035"), std::string::npos);
    readErrors->Clear();
    // What is left open is closed at the end.
    EXPECT_GT(Open(folder + "/b.txt", "Mode(Write)"), 0);
    XiFsOpenFileTable::CloseAll();
    EXPECT_EQ(XiFsOpenFileTable::GetCount(), 0);
}

} // namespace
