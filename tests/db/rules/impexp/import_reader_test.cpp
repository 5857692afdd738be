// Reading an import's source: the text-mode byte reader, the value reader
// (separators, widths, quotes, escapes, trimming, line ends), and the groups,
// repeats and switches that walk the input.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "db/rules/impexp/import_groups.h"
#include "db/rules/impexp/import_source.h"
#include "tests/db/core/db_test_support.h"

namespace {

// The id texts, and the position of an import message with its arguments.
class PositionTexts : public dbtest::IdTexts {
public:
    // Message 610 takes three arguments, a line number, a file name and a detail, and the bars
    // keep them apart so that a test can check each one. Other ids get the plain id text of the
    // base.
    XiString Answer(XiStringId id) override {
        return id == 610 ? XiString("#610 %d|%s|%s") : dbtest::IdTexts::Answer(id);
    }
};

// Each test gets its own temporary folder and an empty error group. The string table is global, so
// it is cleared both before and after a test.
class ImportFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearStringTable();
        XiStringTableAppend(new PositionTexts);
        // mkdtemp writes the folder's name over the six X characters in place, so the pattern has
        // to be a writable string.
        std::string pattern = "/tmp/qnimportXXXXXX";
        folder_ = mkdtemp(pattern.data());
        errors = XiMake<XiErrorGroupImp>(0);
    }
    void TearDown() override {
        ClearStringTable();
        (void)std::system(("rm -rf " + folder_).c_str());
    }
    // Binary mode lets CR, 0x1A and 0xFF reach the disk unchanged. The stream is a temporary that
    // closes at the end of its statement, so the file is complete when the path is returned.
    // Writing the same name again replaces the content, which the table tests rely on.
    std::string Write(const std::string& bytes, const char* name = "in.txt") {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Every byte the source hands out, as text.
    static std::string Drain(XiDbImportSource& source) {
        // Starts at the current position, so after other reads it shows exactly what they left
        // behind.
        std::string out;
        for (int c = source.Get(); c >= 0; c = source.Get())
            out.push_back(static_cast<char>(c));
        return out;
    }
    // One entry per report, in the form "code/id arguments".
    std::vector<std::string> Reports() const {
        std::vector<std::string> out;
        for (const dbtest::Reported& r : dbtest::ReportedOf(errors))
            out.push_back(std::to_string(r.code) + "/" + std::to_string(r.id) + " " + r.args);
        return out;
    }

    std::string folder_;
    XiHandle<XiErrorGroupImp> errors;
};

// Only a CR directly before an LF is dropped: "a\r\r\nb" keeps its first CR and reads as "a\r\nb".
// The byte 0x1A hides itself and everything after it.
TEST_F(ImportFileTest, TheSourceReadsTextModeBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string read;
    } cases[] = {
        {"empty", "", ""},
        {"CR LF reads as LF", "a\r\nb\r\n", "a\nb\n"},
        {"a lone CR stays", "a\rb\r", "a\rb\r"},
        {"CR CR LF", "a\r\r\nb", "a\r\nb"},
        {"0x1A ends the data", std::string("ab\x1A") + "cd", "ab"},
        {"0xFF is a byte", "\xFF\xFE", "\xFF\xFE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbImportSource source{XiError(errors)};
        source.Open(XiString(Write(c.bytes).c_str()));
        ASSERT_TRUE(source.IsOpen());
        EXPECT_EQ(source.AtEnd(), c.read.empty());
        // The cast keeps 0xFF at 255. As a signed char it would become -1 and look like the end of
        // the data.
        EXPECT_EQ(source.Peek(), c.read.empty() ? -1 : static_cast<uint8_t>(c.read[0]));
        EXPECT_EQ(Drain(source), c.read);
        // The end is stable: further calls go on answering -1.
        EXPECT_EQ(source.Get(), -1);
        EXPECT_EQ(source.Peek(), -1);
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(ImportFileTest, TheSourceStepsBackAcrossARefillAndKnowsItsPosition) {
    // The file is exactly one buffer long. Its letters run from a to z and repeat, so index 26 is
    // 'a' again and a read that is off by one shows up as a wrong letter.
    std::string bytes(XiDbImportSource::kBufferSize, 'x');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    XiDbImportSource source{XiError(errors)};
    source.Open(XiString(Write(bytes).c_str()));
    std::string read;
    // Up to the first byte after the refill, stepping back every time.
    for (int32_t i = 0; i < XiDbImportSource::kBufferSize; ++i) {
        const int c = source.Get();
        ASSERT_EQ(c, static_cast<uint8_t>(bytes[static_cast<size_t>(i)])) << i;
        source.Unget();
        ASSERT_EQ(source.Get(), c) << i;
        read.push_back(static_cast<char>(c));
        // The step back and the second read cancel out, so the position is the number of distinct
        // bytes read so far.
        EXPECT_EQ(source.Tell(), i + 1);
    }
    EXPECT_EQ(read, bytes);
    EXPECT_TRUE(source.AtEnd());
    // Five back over the end of the data.
    for (int i = 0; i < XiDbImportSource::kKeep; ++i)
        source.Unget();
    // The expected tail is written with a literal 5, so this check holds only while kKeep is 5.
    EXPECT_EQ(Drain(source), bytes.substr(bytes.size() - 5));
    // The second argument is the origin as in fseek, 2 for the end and 0 for the start, and the
    // result is the new position.
    EXPECT_EQ(source.Seek(0, 2), XiDbImportSource::kBufferSize);
    EXPECT_EQ(source.Tell(), XiDbImportSource::kBufferSize);
    EXPECT_EQ(source.Seek(0, 0), 0);
    EXPECT_EQ(source.Get(), 'a');
}

TEST_F(ImportFileTest, LinesAreCountedAndRewound) {
    XiDbImportSource source{XiError(errors)};
    source.Open(XiString(Write("one\ntwo\nthree\n").c_str()));
    while (source.GetCountingLines() >= 0) {
    }
    EXPECT_EQ(source.GetLine(), 4);
    source.Rewind();
    EXPECT_EQ(source.GetLine(), 1);
    EXPECT_EQ(source.Get(), 'o');
}

TEST_F(ImportFileTest, AMissingFileIsReportedOnceAndReadsNothing) {
    XiDbImportSource source{XiError(errors)};
    const std::string missing = folder_ + "/none.txt";
    source.Open(XiString(missing.c_str()));
    EXPECT_FALSE(source.IsOpen());
    EXPECT_TRUE(source.GetFileName().IsEmpty());
    EXPECT_EQ(source.Get(), -1);
    EXPECT_TRUE(source.AtEnd());
    // The detail (message 2027 with the name) inside message 610, at line
    // 1 of no file yet.
    ASSERT_EQ(errors->GetErrorCount(), 1);
    EXPECT_EQ(errors->GetErrorAt(0)->GetCode(), 102);
    const std::string message = errors->GetErrorAt(0)->GetMessage().c_str();
    // rfind from position 0 is a prefix test, so text after the file name is left open. Nothing
    // stands between the two bars because no file name was set.
    EXPECT_EQ(message.rfind("#610 1||#2027 " + missing, 0), 0u) << message;
}

// A value item whose layout the case sets.
class Reader : public XiDbImportItemImp {
public:
    // Built without a parent, so the layout comes only from the setters and the flag below.
    explicit Reader(const XiError& errors) : XiDbImportItemImp(nullptr, errors) {}
    bool EscapesDisabled() override { return noEscapes; }
    bool noEscapes = false;
};

// With a width, separators are plain text: width 5 cuts "ab,cdefg" into "ab,cd" and "efg". Quotes
// and blanks count too, so width 6 uses up the blank, "ab" in its quotes and the next blank,
// leaving x. A doubled quote is no escape: the value ends at the second quote and the text up to
// the separator is dropped, so "a""b" gives a.
TEST_F(ImportFileTest, ValuesAreCutBySeparatorsWidthsQuotesAndEscapes) {
    struct Case {
        const char* name;
        std::string input;
        int32_t width;
        bool quoted;
        bool noEscapes;
        std::vector<std::string> values; // read until the line end or the end
        std::string rest;                // what is left
    } cases[] = {
        {"quoted", "a, b ,\"c, d\" ,e", 0, true, false, {"a", "b", "c, d", "e"}, ""},
        {"not quoted", "a, b ,\"c, d\" ,e", 0, false, false, {"a", "b", "\"c", "d\"", "e"}, ""},
        {"trimmed inside quotes",
         "\"  x  \",\"\",\"a\"\"b\",\"a\\\"b\"",
         0,
         true,
         false,
         {"x", "", "a", "a\"b"},
         ""},
        {"escapes", "a\\nb,t\\tu,\\\\\\,", 0, false, false, {"a\nb", "t\tu", "\\,"}, ""},
        {"escapes off", "a\\nb,c", 0, false, true, {"a\\nb", "c"}, ""},
        {"backslash at the line end", "ab\\\ncd", 0, false, false, {"ab"}, "\ncd"},
        {"a value ends at the line end", "a,b\nc", 0, false, false, {"a", "b"}, "\nc"},
        {"width", "ab,cdefg", 5, false, false, {"ab,cd", "efg"}, ""},
        {"width ends at the line end", "ab\nxy", 5, false, false, {"ab"}, "\nxy"},
        {"width counts quotes and blanks", " \"ab\" x", 6, true, false, {"ab", "x"}, ""},
        {"a value keeps 0xFF", "\xFF,b", 0, false, false, {"\xFF", "b"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbImportSource source{XiError(errors)};
        source.Open(XiString(Write(c.input).c_str()));
        Reader reader{XiError(errors)};
        // A width of 0 in the table means none is set, and the value is then cut at separators.
        if (c.width)
            reader.SetWidth(c.width);
        reader.SetQuoted(c.quoted);
        reader.noEscapes = c.noEscapes;
        std::vector<std::string> values;
        // Stops in front of a line end, because ReadText would skip it and go on into the next
        // line. The limit of ten values ends the loop even if a read consumes nothing.
        while (!source.AtEnd() && source.Peek() != '\n' && values.size() < 10) {
            XiString value;
            ASSERT_TRUE(reader.ReadText(source, value));
            // Copies by length, so a zero byte inside a value would not shorten it.
            values.emplace_back(value.c_str(), static_cast<size_t>(value.GetLength()));
        }
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(Drain(source), c.rest);
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(ImportFileTest, ALineEndBeforeAValueIsSkippedAndCounted) {
    XiDbImportSource source{XiError(errors)};
    source.Open(XiString(Write("\nab").c_str()));
    Reader reader{XiError(errors)};
    XiString value;
    ASSERT_TRUE(reader.ReadText(source, value));
    EXPECT_STREQ(value.c_str(), "ab");
    EXPECT_EQ(source.GetLine(), 2);
}

} // namespace

namespace {

using dbtest::Group;
using dbtest::Keywords;
using dbtest::Simple;

// A leaf that reads one value per parse into the log; "bad" rejects the
// record, a missing value logs "-".
std::vector<std::string>& Log() {
    // The items are created by plain factory functions that get no pointer to the test, so they
    // share this one log. SetUp and Run empty it.
    static std::vector<std::string> log;
    return log;
}

class Value : public XiDbImportItemImp {
public:
    // The base reads the layout properties such as Width and Quoted, and a property it does not
    // accept is reported.
    Value(XiResourceImp& reader, XiDbImportExportImp* parent) : XiDbImportItemImp(parent, XiError()) {
        if (reader.ExpectComposite())
            while (reader.NextInOrder())
                if (!ReadProperty(reader))
                    reader.ReportUnknownProperty();
    }
    ImportParseStatus Parse(XiDbImportSource& source, const XiDbProgressBar&) override {
        XiString text;
        if (!ReadText(source, text))
            return kImportStop;
        Log().push_back(text.c_str());
        // A rejected value is logged before it is refused, so "bad" still appears in the expected
        // logs.
        return Log().back() == "bad" ? kImportRejected : kImportGoOn;
    }
    void Missing() override { Log().push_back("-"); }
    static XiDbImportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext&) {
        return new Value(reader, parent);
    }
};

// A leaf that reads nothing.
class Mark : public XiDbImportItemImp {
public:
    explicit Mark(XiDbImportExportImp* parent) : XiDbImportItemImp(parent, XiError()) {}
    // Tells the group that this item needs no input, so it still runs on a line that has already
    // ended, where a Value would get Missing instead.
    bool ReadsInput() override { return false; }
    ImportParseStatus Parse(XiDbImportSource&, const XiDbProgressBar&) override {
        Log().push_back("|");
        return kImportGoOn;
    }
    static XiDbImportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext&) {
        // The constructor takes nothing from the definition, so the reader is moved past it here.
        XiDbPassOver(reader);
        return new Mark(parent);
    }
};

// The inner Repeat holds the Switch, whose cases hold the inner Repeat again, so definitions can
// nest through a Switch to any depth. Both Repeat groups share the number 2104.
XiHandle<XiResCompositePropertyImp> GroupSchema() {
    auto value = Group("Value", 2026);
    value->AddProperty(Simple("Width", 2081, kXiKindInteger), 0);
    value->AddProperty(Simple("Quoted", 2082, kXiKindBoolean), 0);
    auto repeat = Group("Repeat", 2104);
    auto inner = Group("Repeat", 2104);
    auto choose = Group("Switch", 2105);
    auto cases = Group("Case", 2134);
    auto otherwise = Group("Default", 2135);
    for (const auto& group : {repeat, inner, cases, otherwise}) {
        group->AddProperty(Simple("Name", 2011, kXiKindName), 0);
        // "Odd" is a keyword the schema accepts but the groups do not know, so the refusal has to
        // come from the group itself.
        group->AddProperty(
            Keywords("End", 2087, {{"Input", 2088}, {"Line", 2089}, {"Unfolded", 2091}, {"Odd", 2999}}), 0);
        group->AddProperty(XiResProperty(value), 0);
        group->AddProperty(XiResProperty(Group("Mark", 2102)), 0);
    }
    cases->AddProperty(Simple("Match", 2043, kXiKindString), 0);
    choose->AddProperty(XiResProperty(cases), 0);
    choose->AddProperty(XiResProperty(otherwise), 0);
    for (const auto& group : {repeat, cases, otherwise})
        group->AddProperty(XiResProperty(inner), 0);
    repeat->AddProperty(XiResProperty(choose), 0);
    inner->AddProperty(XiResProperty(choose), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("DatabaseImport"), -1);
    root->AddProperty(XiResProperty(repeat), 0);
    return root;
}

class ImportGroupTest : public ImportFileTest {
protected:
    // The registry of kinds is global. It is filled here before anything is built, and TearDown
    // empties it.
    void SetUp() override {
        ImportFileTest::SetUp();
        Log().clear();
        XiDbMakeImportImp::Register(2026, Value::Make);
        XiDbMakeImportImp::Register(2102, Mark::Make);
        XiDbRegisterImportGroupKinds();
        definitions = XiMake<XiResVariableContextImp>();
    }
    void TearDown() override {
        // The built tree is released first, while the registry and the string table are still
        // filled.
        top.Reset();
        XiDbMakeImportImp::RemoveAll();
        ImportFileTest::TearDown();
    }
    // The repeat of the text.
    void Build(const std::string& text) {
        XiResource reader = dbtest::ReaderOf(text, GroupSchema(), definitions, errors);
        ASSERT_TRUE(reader->NextInOrder());
        ASSERT_TRUE(XiDbMakeImportImp::MakeItem(top, *reader, nullptr, definitions));
    }
    // The status of a parse of the input, and the log as "a b c".
    std::string Run(const std::string& input, ImportParseStatus& status) {
        Log().clear();
        XiDbImportSource source{XiError(errors)};
        source.Open(XiString(Write(input).c_str()));
        status = top->Parse(source, XiDbProgressBar());
        std::string out;
        for (const std::string& entry : Log())
            out += (out.empty() ? "" : " ") + entry;
        return out;
    }

    XiResVariableContext definitions;
    XiDbImportItem top;
};

// A line-mode repeat handles one line per Parse: "a,b\nc,d\n" logs "a b |" and leaves the second
// line unread. With three values and the line "a", the other two log "-" and the status is
// kImportEnded. The default mode runs passes until the input ends or a pass reads nothing.
TEST_F(ImportGroupTest, GroupsEndTheirInputByTheirModeAndGiveMissingValuesTheirDefaults) {
    struct Case {
        const char* name;
        const char* definition;
        std::string input;
        std::string log;
        ImportParseStatus status;
    } cases[] = {
        {"a line end ends a line-mode repeat", "Repeat { End( Line ) Value { } Value { } Mark { } }",
         "a,b\nc,d\n", "a b |", kImportGoOn},
        {"a short line: defaults, the mark still runs, then the group answers 1",
         "Repeat { End( Line ) Value { } Value { } Value { } Mark { } }", "a\nb,c,d\n", "a - - |",
         kImportEnded},
        {"a rejected value outweighs the short line", "Repeat { End( Line ) Value { } Value { } Value { } }",
         "bad,b\n", "bad b -", kImportRejected},
        {"an unfolded line continues after a blank",
         "Repeat { End( Unfolded ) Value { } Value { } Mark { } }", "a,\n b\nc,d", "a b |", kImportGoOn},
        {"values skip the line end between passes", "Repeat { Value { } Value { } }", "a,b\nc,d", "a b c d",
         kImportGoOn},
        {"an empty input runs nothing", "Repeat { Value { } }", "", "", kImportGoOn},
        {"a pass that reads nothing ends the repeat", "Repeat { Mark { } }", "abc", "|", kImportGoOn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.definition);
        // The text after << is evaluated only when the check fails, so element 0 is never taken
        // from an empty list.
        EXPECT_TRUE(Reports().empty()) << Reports()[0];
        ImportParseStatus status;
        EXPECT_EQ(Run(c.input, status), c.log);
        EXPECT_EQ(status, c.status);
    }
}

// The token is compared without regard to case and is not logged itself. Here "h" takes the case
// "H" and logs "head |", "x" falls to the default with its two marks, and "D" takes the case "d"
// and logs "1 2".
TEST_F(ImportGroupTest, ASwitchHandsTheRestToTheCaseOfItsToken) {
    Build("Repeat { Switch {\n"
          "  Case { Match( \"H\" ) Value { } Mark { } }\n"
          "  Case { Match( \"d\" ) Value { } Value { } }\n"
          "  Default { Mark { } Mark { } } } }");
    EXPECT_TRUE(Reports().empty()) << Reports()[0];
    ImportParseStatus status;
    EXPECT_EQ(Run("h,head\nx,\nD,1,2", status), "head | | | 1 2");
    EXPECT_EQ(status, kImportGoOn);

    // Without a default a token no case takes stops the import.
    Build("Repeat { Switch { Case { Match( \"H\" ) Value { } } } }");
    errors->Clear();
    EXPECT_EQ(Run("H,a\nZ,b", status), "a");
    EXPECT_EQ(status, kImportStop);
    // The switch reports into its own group.
    const XiError& own = static_cast<XiDbImportGroupImp*>(top.Get())->ChildAt(0)->GetErrorReceiver();
    const std::vector<dbtest::Reported> reported =
        dbtest::ReportedOf(XiHandle<XiErrorGroupImp>(static_cast<XiErrorGroupImp*>(own.Get())));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].code, 206);
    EXPECT_EQ(reported[0].args.rfind("2|" + folder_ + "/in.txt|#2019 Z", 0), 0u) << reported[0].args;
}

TEST_F(ImportGroupTest, AnOddRecordEndIsRefusedAndTheFirstRegisteredKindIsUsed) {
    Build("Repeat { End( Odd ) }");
    const std::vector<dbtest::Reported> reported = dbtest::ReportedOf(errors);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].id, 602);
    auto* repeat = static_cast<XiDbImportGroupImp*>(top.Get());
    // A refused keyword leaves the group in the mode that ends at the input's end.
    EXPECT_EQ(repeat->GetRecordEndMode(), kImportEndAtInputEnd);

    // A second kind under the code of the values is never asked.
    XiDbMakeImportImp::Register(2026, Mark::Make);
    // Had the second registration won, the log would hold the "|" of a Mark instead of the value
    // "v".
    Build("Repeat { Value { } }");
    ImportParseStatus status;
    EXPECT_EQ(Run("v", status), "v");
}

} // namespace
