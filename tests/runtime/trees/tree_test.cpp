/*
 * Checks the path rules of the second-generation tree: how a pattern matches a node text, how a
 * path splits, escapes and joins, and how paths from the top or at any depth drive finding,
 * selecting and expanding nodes. The matching is held against Python's fnmatchcase in a
 * subprocess, so that test needs /usr/bin/python3 and a writable /tmp. The other tests carry their
 * expected values in tables, and the tree tests get a newly built tree from the fixture before
 * their body runs.
 */
#include "runtime/trees/tree_v2.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Writes the text to a new temporary file; its path.
std::string TempFile(const std::string& text) {
    // mkstemp replaces the six X's in place, so the path has to be a writable array. The file
    // stays on disk after close; the caller unlinks it.
    char path[] = "/tmp/qn_nodepath_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    return path;
}

// fnmatchcase of Python over the same names and patterns, one answer
// ("1" or "0") per pair.
std::vector<std::string> PythonAnswers(const std::vector<std::pair<std::string, std::string>>& pairs) {
    // The script skips blank lines, so the newline that ends the input gives no answer. An empty
    // name still gets one, since its line holds at least the tab.
    const std::string script = TempFile("import fnmatch, sys\n"
                                        "for line in sys.stdin.read().split('\\n'):\n"
                                        "    if line:\n"
                                        "        n, p = line.split('\\t')\n"
                                        "        print(1 if fnmatch.fnmatchcase(n, p) else 0)\n");
    std::string input;
    for (const auto& [name, pattern] : pairs)
        input += name + "\t" + pattern + "\n";
    // popen gives a pipe in one direction only, so the input goes through a file and the pipe
    // carries the answers back.
    const std::string data = TempFile(input);
    FILE* pipe = popen(("/usr/bin/python3 " + script + " < " + data).c_str(), "r");
    std::vector<std::string> out;
    char line[16];
    // An answer line is "1" or "0" with a newline, and its first character is kept. If popen fails
    // the loop does not run, and the caller sees the empty result by its size.
    while (pipe && fgets(line, sizeof line, pipe))
        out.emplace_back(1, line[0]);
    if (pipe)
        pclose(pipe);
    unlink(script.c_str());
    unlink(data.c_str());
    return out;
}

TEST(NodePathTest, ElementsMatchAsPythonsFnmatchcaseDoes) {
    const std::vector<std::string> names = {"Sales", "sales", "Sales 2024", "S", "",
                                            "a*b",   "Ab?c",  "x.y",        "Sa"};
    const std::vector<std::string> patterns = {"Sales", "sales", "S*",  "*", "S?les",   "?",  "*2024", "S*s*",
                                               "a*b",   "A*",    "*.*", "",  "Sa*les*", "**", "?*?"};
    std::vector<std::pair<std::string, std::string>> pairs;
    // 9 names times 15 patterns give 135 pairs. The answers come back in the order of the pairs,
    // so one index serves both lists.
    for (const std::string& n : names)
        for (const std::string& p : patterns)
            pairs.emplace_back(n, p);
    const std::vector<std::string> expected = PythonAnswers(pairs);
    // Stops the test here when answers are missing; the loop below would read past the end of
    // expected.
    ASSERT_EQ(expected.size(), pairs.size()) << "python3 gave no answers";
    for (size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(XiCvNodeTextMatches(XiString(pairs[i].first.c_str()), XiString(pairs[i].second.c_str())),
                  expected[i] == "1")
            << "name '" << pairs[i].first << "' pattern '" << pairs[i].second << "'";
}

TEST(NodePathTest, SlashesSplitUnlessEscapedAndJoinWithOneSlash) {
    // One leading slash is dropped, but an empty element in the middle stays: "a//b" has three
    // elements. A backslash escapes only a slash here, so "a\b" keeps its backslash while "a\/b/c"
    // splits into "a/b" and "c".
    struct Case {
        const char* path;
        std::vector<std::string> elements;
    } cases[] = {
        {"a/b", {"a", "b"}},      {"/a/b", {"a", "b"}}, {"a\\/b/c", {"a/b", "c"}}, {"/", {}}, {"", {}},
        {"a//b", {"a", "", "b"}}, {"a\\b", {"a\\b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::string> got;
        for (const XiString& e : XiCvSplitNodePath(XiString(c.path)))
            got.emplace_back(e.c_str());
        EXPECT_EQ(got, c.elements);
    }
    EXPECT_STREQ(XiCvEscapeNodeText(XiString("1/2")).c_str(), "1\\/2");
    // One slash stands between the parts, whether none, one or both of them bring it. An empty
    // parent adds none: "" and "b" give "b", while "" and "/b" keep the slash of the name.
    struct Join {
        const char* parent;
        const char* name;
        const char* joined;
    } joins[] = {
        {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"a/", "/b", "a/b"},
        {"/", "/b", "/b"}, {"", "/b", "/b"},   {"", "b", "b"},
    };
    for (const Join& j : joins)
        EXPECT_STREQ(XiCvJoinNodePath(XiString(j.parent), XiString(j.name)).c_str(), j.joined)
            << j.parent << " + " << j.name;
}

// A second-generation tree:  Europe / { France / { Paris, Lyon }, Spain / { Madrid } },
//          Asia / { Japan / { Tokyo } }, "1/2" / { Half }
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        XiCvTreeV2NodeImp& root = tree->GetRoot();
        auto* europe = Add(root, "Europe");
        auto* france = Add(*europe, "France");
        Add(*france, "Paris");
        Add(*france, "Lyon");
        Add(*Add(*europe, "Spain"), "Madrid");
        Add(*Add(*Add(root, "Asia"), "Japan"), "Tokyo");
        Add(*Add(root, "1/2"), "Half");
    }
    // Returns the added child, so that calls can be nested to build a branch downwards: the
    // innermost call makes the topmost node.
    static XiCvTreeV2NodeImp* Add(XiCvTreeV2NodeImp& parent, const char* text) {
        return parent.AddChild(XiMake<XiCvTreeV2NodeImp>(XiString(text)));
    }
    std::vector<std::string> Paths(const char* path, bool anyDepth) {
        XiHandleArray nodes(10);
        tree->NodesByPath(nodes, XiString(path), anyDepth ? XiPathDepth::kAnyDepth : XiPathDepth::kFromTop);
        std::vector<std::string> out;
        for (int32_t i = 0; i < nodes.GetCount(); ++i) {
            XiString text;
            nodes.AtAs<XiCvTreeV2NodeImp>(i)->GetPathText(text, true);
            out.emplace_back(text.c_str());
        }
        return out;
    }
    XiHandle<XiCvTreeV2Imp> tree = XiMake<XiCvTreeV2Imp>(7);
};

TEST_F(TreeTest, PathsNameNodesFromTheRootOrAtAnyDepth) {
    using V = std::vector<std::string>;
    struct Case {
        const char* path;
        bool anyDepth;
        V found;
    } cases[] = {
        {"Europe/France/Paris", false, {"Europe/France/Paris"}},
        {"/Europe/*/M*", false, {"Europe/Spain/Madrid"}},
        {"Europe/*", false, {"Europe/France", "Europe/Spain"}},
        {"europe/France", false, {}},
        {"France/Lyon", false, {}},
        {"France/Lyon", true, {"Europe/France/Lyon"}},
        {"?????", true, {"Asia/Japan", "Asia/Japan/Tokyo", "Europe/France/Paris", "Europe/Spain"}},
        {"1\\/2/Half", false, {"1\\/2/Half"}},
        {"1/2/Half", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        V got = Paths(c.path, c.anyDepth);
        V want = c.found;
        // Both lists are sorted, so the test fixes which nodes are found and not their order.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST_F(TreeTest, SelectionCollectsDepthFirstAndIteratesFromTheHead) {
    tree->SelectNodesByPath(XiString("Asia/Japan/Tokyo"), true, XiPathDepth::kFromTop);
    tree->SelectNodesByPath(XiString("Europe/*/*"), true, XiPathDepth::kFromTop);
    tree->SelectNodesByPath(XiString("Europe/France/Lyon"), false, XiPathDepth::kFromTop);
    XiString path;
    tree->GetSelectedNodePath(path);
    EXPECT_STREQ(path.c_str(), "Europe/France/Paris");
    XiHandleArray selected(10);
    tree->CollectSelectedNodes(selected);
    std::vector<std::string> walked;
    for (int32_t i = 0; i < selected.GetCount(); ++i)
        walked.emplace_back(selected.AtAs<XiCvTreeV2NodeImp>(i)->GetText().c_str());
    EXPECT_EQ(walked, (std::vector<std::string>{"Paris", "Madrid", "Tokyo"}));

    tree->SelectNodesByPath(XiString("*"), false, XiPathDepth::kAnyDepth);
    XiHandleArray none(10);
    tree->CollectSelectedNodes(none);
    EXPECT_EQ(none.GetCount(), 0);
    tree->GetSelectedNodePath(path);
    EXPECT_STREQ(path.c_str(), "");
}

TEST_F(TreeTest, ExpansionReachesTheGivenLevelsBelowEachNamedNode) {
    // One level below Europe opens France and Spain as well, but not Paris, which lies two levels
    // down.
    tree->ExpandNodesByPath(XiString("Europe"), 1, true, XiPathDepth::kFromTop);
    // Gives nullptr when the path finds nothing, so a wrong path fails an assertion in the loop
    // below instead of reaching through an empty array.
    auto node = [&](const char* path) {
        XiHandleArray nodes(10);
        tree->NodesByPath(nodes, XiString(path), XiPathDepth::kFromTop);
        return nodes.GetCount() ? nodes.AtAs<XiCvTreeV2NodeImp>(0) : nullptr;
    };
    for (const char* open : {"Europe", "Europe/France", "Europe/Spain"}) {
        ASSERT_NE(node(open), nullptr) << open;
        EXPECT_TRUE(node(open)->IsExpanded()) << open;
    }
    EXPECT_FALSE(node("Europe/France/Paris")->IsExpanded());
    // With levels 0 the collapse stops at the root, so Europe keeps its state.
    tree->ExpandNodesByPath(XiString(""), 0, false, XiPathDepth::kFromTop);
    EXPECT_TRUE(node("Europe")->IsExpanded()) << "an empty path names the root alone";
}

} // namespace
