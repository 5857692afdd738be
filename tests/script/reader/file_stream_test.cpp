/*
 * Reads scripts from real files in a scratch folder and checks the tokens, the messages with their
 * file and line, and the nodes a resource reader makes of them. Tests write their files first,
 * open a stream on the main one and let its include lines pull in the others. Later tests put a
 * parser and a resource reader on top of the stream and check that nodes still know their place
 * after the read is over. The search order for include names is checked on its own, without
 * touching any file.
 */
#include "script_test_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <fstream>

#include "core/defs/resource_reader.h"
#include "script/reader/file_stream.h"
#include "script/reader/text_parser.h"

namespace {

using script_test::AllTokens;
using script_test::ScriptTest;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Copies the result into standard strings, so lists can be compared and printed as a whole.
std::vector<std::string> Candidates(const char* name, const char* path) {
    XiStringArray out(10);
    XiIncludeCandidates(XiString(name), XiString(path), out);
    std::vector<std::string> list;
    for (int32_t i = 0; i < out.GetCount(); ++i)
        list.push_back(out.At(i).c_str());
    return list;
}

// The name as written comes first, then one candidate per path entry, split at ";" or ",", with a
// slash added unless the entry ends in one. In the first list the middle entry x gives the plain
// name again, while as the last entry it gives x/a.txt. An empty name gives no candidates,
// whatever the path.
TEST(IncludePath, CandidatesInOrder) {
    using List = std::vector<std::string>;
    EXPECT_EQ(Candidates("a.txt", "inc;x;lib"), (List{"a.txt", "inc/a.txt", "a.txt", "lib/a.txt"}));
    EXPECT_EQ(Candidates("a.txt", "inc;x"), (List{"a.txt", "inc/a.txt", "x/a.txt"}));
    EXPECT_EQ(Candidates("a.txt", "lib/,inc"), (List{"a.txt", "lib/a.txt", "inc/a.txt"}));
    EXPECT_EQ(Candidates("a.txt", ""), (List{"a.txt"}));
    EXPECT_EQ(Candidates("", "inc"), (List{}));
}

class FileStreamTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // mkdtemp writes the folder's final name over the X's, so this must be a writable array;
        // dir then takes a copy, as the array ends with this function.
        char pattern[] = "/tmp/qn_script_XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override {
        // Removes the folder with whatever a test put in it, subfolders and pipes included. The
        // result is checked with EXPECT, so the base class is torn down even if this fails.
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        ScriptTest::TearDown();
    }
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        // Binary mode keeps "\r\n" as written. The temporary stream closes at the end of this
        // statement, so the file is complete before its path is returned, and an older file of
        // that name is replaced.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The last argument is the resource name, which messages mention when it is set; it is empty
    // here, so they name just line and file.
    XiHandle<XiResFileStreamImp> Open(const std::string& path) {
        return XiMake<XiResFileStreamImp>(XiString(path.c_str()), XiString(dir.c_str()), XiError(errors),
                                          XiHandleBase(), XiString());
    }

    std::string dir;
};

TEST_F(FileStreamTest, MessagesNameTheIncludedFileAndItsLines) {
    Write("b.txt", "b1\n@\n");
    std::string main = Write("main.qnp", "#include \"b.txt\"\nm1\n\n@ m2");
    auto stream = Open(main);
    EXPECT_EQ(AllTokens(*stream), "n:b1 n:m1 n:m2");
    auto reported = Errors();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].text, "Error in line 2 of file " + dir + "/b.txt: Illegal character 0x40 ('@')");
    EXPECT_EQ(reported[1].text, "Error in line 4 of file " + main + ": Illegal character 0x40 ('@')");
}

TEST_F(FileStreamTest, WindowsLineEndsReadLikeUnixOnes) {
    // The text puts line ends where they are easily miscounted or kept wrongly: after a continued
    // #define, inside a string, behind a comment and on an empty line.
    const std::string unix = "Name(1)\n#define X \\\n  2\nX \"a\nb\" // c\n\n@\n";
    std::string crlf;
    for (char c : unix)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    auto first = Open(Write("unix.qnp", unix));
    auto second = Open(Write("dos.qnp", crlf));
    // The first stream is read to its end before the second starts, so the first report belongs to
    // the Unix file and the second to the Windows one.
    const std::string tokens = AllTokens(*first);
    EXPECT_EQ(tokens, "n:Name ( i:1 ) i:2 s:a\nb");
    EXPECT_EQ(AllTokens(*second), tokens);
    auto reported = Errors();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].text.substr(0, 14), "Error in line ");
    // The same line for both files: 7.
    EXPECT_EQ(reported[0].text.substr(0, 16), "Error in line 7 ");
    // The paths differ, so just the first 16 characters are compared; the space behind the 7 rules
    // out a line such as 70.
    EXPECT_EQ(reported[1].text.substr(0, 16), "Error in line 7 ");
}

TEST_F(FileStreamTest, MissingFile) {
    // A file that is not there still gives a stream object; it is not open, yields no token and
    // leaves a single report.
    auto stream = Open(dir + "/none.qnp");
    EXPECT_FALSE(stream->IsOpen());
    EXPECT_FALSE(stream->NextToken());
    EXPECT_EQ(Codes(), (Pairs{{102, 605}}));
}

TEST_F(FileStreamTest, IncludeCyclesAreFoundWhateverTheSpelling) {
    // The folder has to exist, or the system could not resolve "sub/../a.txt" to the file already
    // being read.
    mkdir((dir + "/sub").c_str(), 0755);
    Write("b.txt", "b\n#include \"sub/../a.txt\"\nb2\n");
    std::string a = Write("a.txt", "a\n#include \"./a.txt\"\n#include \"b.txt\"\na2\n");
    auto stream = Open(a);
    EXPECT_EQ(AllTokens(*stream), "n:a n:b n:b2 n:a2");
    // Two includes are refused, a.txt from itself and again from b.txt, with two codes each. Both
    // files are read on behind the refused line.
    EXPECT_EQ(Codes(), (Pairs{{101, 739}, {109, 559}, {101, 739}, {109, 559}}));
}

TEST_F(FileStreamTest, DevicesAndPipesAreRefusedUnderAnySpelling) {
    // Opening a pipe for reading waits for a writer, and none comes here, while /dev/zero never
    // ends. Either one has to be turned down before it is read.
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    for (const std::string& name :
         {std::string("/dev/zero"), std::string("/Dev/zero"), std::string("/DEV/ZERO"), dir + "/pipe",
          dir + "/PIPE", std::string("PiPe")}) {
        SCOPED_TRACE(name);
        errors->Clear();
        std::string main = Write("main.qnp", "#include \"" + name + "\"\nafter\n");
        // The clock starts before the stream is made, so the limit covers opening as well as
        // reading.
        const auto start = std::chrono::steady_clock::now();
        auto stream = Open(main);
        EXPECT_EQ(AllTokens(*stream), "n:after");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        auto reported = Errors();
        ASSERT_FALSE(reported.empty());
        // Just the first report is pinned; the token "after" shows that the including file goes
        // on.
        EXPECT_EQ(reported[0].id, 9005) << reported[0].text;
    }
}

TEST_F(FileStreamTest, IncludeNestingIsCapped) {
    // The extra files make sure the chain is cut by the limit and not by a missing file: f0 is
    // opened directly, f1 to f64 are nested 64 deep, and f65 exists but is refused.
    const int32_t files = XiResFileStreamImp::kMaxIncludeDepth + 5;
    for (int32_t i = 0; i < files; ++i)
        Write("f" + std::to_string(i) + ".txt", "#include \"f" + std::to_string(i + 1) + ".txt\"\n");
    auto stream = Open(dir + "/f0.txt");
    EXPECT_EQ(AllTokens(*stream), "");
    auto reported = Errors();
    ASSERT_EQ(reported.size(), 2u);
    // The message spells out 64 and f65.txt, so a change of the limit needs a change here too.
    EXPECT_NE(reported[0].text.find("Include files nested more than 64 deep: \"f65.txt\" is not read."),
              std::string::npos);
    EXPECT_EQ(reported[1].id, 559);
}

TEST_F(FileStreamTest, NodesCanBeReadAgainFromTheirOffsets) {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Root"), -1);
    auto a = XiMake<XiResPropertyImp>(XiString("A"), 1, kXiKindInteger);
    a->SetRepeatable(true);
    root->AddProperty(XiResProperty(a), 0);
    root->AddProperty(XiMake<XiResPropertyImp>(XiString("B"), 2, kXiKindString), 0);
    // Both bytes of a line end count in the file, so B starts at byte 6, after the four of "A(1)"
    // and two more.
    std::string path = Write("r.qnp", "A(1)\r\nB(\"second\")\r\nA(3)\r\n");
    XiResNode tree;
    {
        // The parser and reader handles end with this block; what follows works from the tree
        // alone.
        auto parser = XiMake<XiResParseImp>(XiResCharStream(Open(path)), XiError(errors), 1);
        XiResourceImp reader(XiResStream(parser), XiResProperty(root), XiMake<XiResScopeImp>(),
                             XiError(errors), nullptr, 0, 0, 1);
        tree = reader.GetRoot();
    }
    ASSERT_TRUE(Codes().empty()) << Errors()[0].text;
    XiResNode b;
    tree->FindChild(b, 2);
    ASSERT_TRUE(b.IsSet() && b->GetOffset().IsSet());
    XiResNode again;
    // The stored offset must lead back to B itself, between the two A values, and give a new node
    // with the same value.
    b->GetOffset()->ReadAgain(again);
    ASSERT_TRUE(again.IsSet());
    EXPECT_STREQ(again->GetValue().AsString().c_str(), "second");
}

// Every node of a read keeps its file, resource and line: the walk's
// receivers and the nodes' own references put them in front of later
// errors, across includes, sources read one after another and references
// handed out while the read goes on.
TEST_F(FileStreamTest, NodesKeepTheirPositionsForLaterErrors) {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Root"), -1);
    auto inner = XiMake<XiResCompositePropertyImp>(XiString("C"), 3);
    // Both levels get an A and a B with the same ids but definitions of their own, so a position
    // mixed up between root and C would show in the walk. Z is declared in neither.
    for (XiResCompositePropertyImp* composite : {root.Get(), inner.Get()}) {
        auto a = XiMake<XiResPropertyImp>(XiString("A"), 1, kXiKindInteger);
        auto b = XiMake<XiResPropertyImp>(XiString("B"), 2, kXiKindString);
        a->SetRepeatable(true);
        b->SetRepeatable(true);
        composite->AddProperty(XiResProperty(a), 0);
        composite->AddProperty(XiResProperty(b), 0);
    }
    inner->SetRepeatable(true);
    root->AddProperty(XiResProperty(inner), 0);

    struct File {
        const char* name;
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<File> files; // the first one is read
        const char* resource;
        std::vector<std::string> nodes;  // "name: message" in walk order (by order, then as read)
        std::vector<std::string> errors; // reported while reading
    };
    const Case cases[] = {
        {"one file",
         {{"main.qnp", "A(1)\nB(\"x\")\n\nC {\n  A(2) B(\"y\")\n}\n"}},
         "",
         {"A: Error in line 1 of file <dir>/main.qnp: x", "B: Error in line 2 of file <dir>/main.qnp: x",
          "C: Error in line 4 of file <dir>/main.qnp: x", "A: Error in line 5 of file <dir>/main.qnp: x",
          "B: Error in line 5 of file <dir>/main.qnp: x"},
         {}},
        {"includes",
         {{"main.qnp", "A(1)\n#include \"inc.txt\"\nB(\"back\")\nZ(1)\nA(4)\n"},
          {"inc.txt", "B(\"in\")\nC {\n A(7)\n #include \"deep.txt\"\n A(8) }\n"},
          {"deep.txt", "\n\nB(\"deep\")\nZ(2)\n"}},
         "",
         {"A: Error in line 1 of file <dir>/main.qnp: x", "A: Error in line 5 of file <dir>/main.qnp: x",
          "B: Error in line 1 of file <dir>/inc.txt: x", "B: Error in line 3 of file <dir>/main.qnp: x",
          "C: Error in line 2 of file <dir>/inc.txt: x", "A: Error in line 3 of file <dir>/inc.txt: x",
          "A: Error in line 5 of file <dir>/inc.txt: x", "B: Error in line 3 of file <dir>/deep.txt: x"},
         {"Error in line 4 of file <dir>/deep.txt: #601 Z|C",
          "Error in line 4 of file <dir>/main.qnp: #601 Z|Root"}},
        {"resource",
         {{"menu.qnp", "C { B(\"m\")\n}\n#include \"inc.txt\"\nA(2)\n"}, {"inc.txt", "\nA(1)\n"}},
         "Menu",
         {"A: Error in resource Menu, line 2 of file <dir>/inc.txt: x",
          "A: Error in resource Menu, line 4 of file <dir>/menu.qnp: x",
          "C: Error in resource Menu, line 1 of file <dir>/menu.qnp: x",
          "B: Error in resource Menu, line 1 of file <dir>/menu.qnp: x"},
         {}},
    };
    const auto relative = [this](std::string text) {
        // The folder name differs from run to run, so it is replaced before comparing. The loop
        // ends because the replacement does not contain the folder's path.
        for (size_t at; (at = text.find(dir)) != std::string::npos;)
            text.replace(at, dir.size(), "<dir>");
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new group per case keeps earlier reports out; it must be in place before the stream
        // and reader below are given it.
        errors = XiMake<XiErrorGroupImp>(0);
        for (const File& file : c.files)
            Write(file.name, file.text);
        auto stream =
            XiMake<XiResFileStreamImp>(XiString((dir + "/" + c.files[0].name).c_str()), XiString(dir.c_str()),
                                       XiError(errors), XiHandleBase(), XiString(c.resource));
        // A reference held from the start keeps its first line.
        XiResErrorReference held;
        stream->GetReference(held);
        auto parser = XiMake<XiResParseImp>(XiResCharStream(stream), XiError(errors), 1);
        XiResourceImp reader(XiResStream(parser), XiResProperty(root), XiMake<XiResScopeImp>(),
                             XiError(errors), nullptr, 0, 0, 1);
        std::vector<std::string> reported;
        for (const script_test::Reported& r : Errors())
            reported.push_back(relative(r.text));
        // Compared before the walk, which makes reports of its own. An unknown name is reported
        // with the composite it stands in: Z in deep.txt belongs to C, although the brace of C was
        // opened in inc.txt.
        EXPECT_EQ(reported, c.errors);
        XiString first;
        held->FormatMessage(first, XiString("x"));
        const std::string resource = c.resource[0] ? std::string("resource ") + c.resource + ", " : "";
        EXPECT_EQ(relative(first.c_str()),
                  "Error in " + resource + "line 1 of file <dir>/" + c.files[0].name + ": x");

        // Walked, each node's receiver and reference put its position in front.
        std::vector<std::string> walked;
        std::vector<std::string> kept;
        reader.Rewind();
        // Next steps into a composite by itself and returns false at the end of each level. In the
        // first case C raises depth to 1, the false after its B lowers it to 0 and the walk goes
        // on in the root; a false at depth 0 ends it.
        for (int depth = 0;;) {
            if (!reader.Next()) {
                if (depth-- == 0)
                    break;
                continue;
            }
            const std::string name = reader.GetCurrent()->GetProperty()->GetName().c_str();
            if (reader.GetCurrent()->GetKind() == kXiKindComposite)
                ++depth;
            XiError receiver;
            // Receiver and reference both take the reader's current position, so they are made
            // anew for each node before the walk moves on.
            reader.MakeErrorReference(receiver);
            receiver->Report(101, XiString("x"));
            walked.push_back(name + ": " + relative(receiver->GetMessage().c_str()));
            XiResErrorReference reference;
            reader.GetSourceReference(reference);
            XiString text;
            reference->FormatMessage(text, XiString("x"));
            kept.push_back(name + ": " + relative(text.c_str()));
        }
        EXPECT_EQ(walked, c.nodes);
        // Both ways of asking must give the same positions, so they share one expected list.
        EXPECT_EQ(kept, c.nodes);
    }
}

} // namespace
