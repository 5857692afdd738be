// The comparison of snapshot trees into ReplayError rows and difference
// entries, and accepting those entries into the recorded tree.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/core/defs/defs_test_support.h"
#include "tests/testrec/recorder_fixture.h"

namespace testrectest {
namespace {

// The definitions of a small snapshot: windows told apart by their name,
// a panel, a plain and a repeatable value, and list rows.
struct Snapshot {
    // The second argument is the number by which a definition is addressed: the builder in
    // ListRowValuesWrittenAsLiteralsCompareByTheirValues opens its row with BeginNode(3842). Row
    // messages seem tied to these numbers and not to names, since that test names the same two
    // definitions Record and Row and still gets the same wording. Keep the numbers when renaming a
    // definition.
    XiHandle<XiResCompositePropertyImp> state = defstest::Composite("State", 9901);
    XiHandle<XiResCompositePropertyImp> window = defstest::Composite("Window", 3839);
    XiHandle<XiResCompositePropertyImp> panel = defstest::Composite("Panel", 2003);
    XiHandle<XiResCompositePropertyImp> row = defstest::Composite("Row", 3842);
    XiResProperty windowName = defstest::Prop("WindowName", 1812, kXiKindString);
    XiResProperty title = defstest::Prop("Title", 2001, kXiKindString);
    XiResProperty item = defstest::Prop("Item", 2002, kXiKindString);
    XiResProperty rowKey = defstest::Prop("RowKey", 3037, kXiKindString);
    XiResProperty selected = defstest::Prop("Selected", 3638, kXiKindNone);
    XiResProperty value = defstest::Prop("Value", 1028, kXiKindString);
    XiResProperty more = defstest::Prop("More", 2004, kXiKindString);

    // Repeatable or not decides how a change is reported. Item is repeatable, so a new text shows
    // up as one value deleted and another inserted, while Title is plain and gives a single "don't
    // match" row. More stays plain although one case writes it twice.
    Snapshot() {
        window->SetRepeatable(true);
        row->SetRepeatable(true);
        item->SetRepeatable(true);
        state->AddProperty(XiResProperty(window), 0);
        window->AddProperty(windowName, 0);
        window->AddProperty(XiResProperty(panel), 0);
        window->AddProperty(XiResProperty(row), 0);
        panel->AddProperty(title, 0);
        panel->AddProperty(item, 0);
        row->AddProperty(rowKey, 0);
        row->AddProperty(selected, 0);
        row->AddProperty(value, 0);
        row->AddProperty(more, 0);
    }
};

// A tree written as nested lines: a name, optionally "=value", children by
// two more spaces of indent.
XiResNode Tree(const Snapshot& s, const std::string& text) {
    // Looks a name up among all the definitions but State, which text cannot name because the root
    // is made separately. An unknown name fails the test and yields an unset handle, so a new
    // definition must be added to this list before a tree can use it.
    auto definitionOf = [&](const std::string& name) -> XiResProperty {
        for (const XiResProperty& p : {XiResProperty(s.window), XiResProperty(s.panel), XiResProperty(s.row),
                                       s.windowName, s.title, s.item, s.rowKey, s.selected, s.value, s.more})
            if (name == p->GetName().c_str())
                return p;
        ADD_FAILURE() << "no definition " << name;
        return XiResProperty();
    };
    XiResNode root = XiMake<XiResNodeImp>(XiResProperty(s.state), 1, true);
    // parents[d] is the node open at depth d, with the root at 0, so a line's parent is the last
    // element once deeper levels are cut off.
    std::vector<XiResNode> parents{root};
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos)
            continue;
        const std::string body = line.substr(indent);
        // Without an equals sign the position is npos, and substr(0, npos) below takes the whole
        // body as the name.
        const size_t equals = body.find('=');
        const XiResProperty definition = definitionOf(body.substr(0, equals));
        // For "    Title=A" the indent is 4, so the size becomes 3: root, Window, Panel, and Panel
        // is the parent. A line may step in by one level at most under the line before it; a
        // larger step would fill the gap with unset handles.
        parents.resize(indent / 2 + 1);
        // One order for all keeps the children in the order written.
        XiResNode node = defstest::NodeOf(definition, 1);
        // "Value=" sets an empty text while "Value" leaves the node without any. The list row test
        // relies on the two being built differently and still comparing as equal.
        if (equals != std::string::npos) {
            EXPECT_TRUE(node->SetValue(XiValue(XiString(body.substr(equals + 1).c_str()))));
        }
        parents.back()->AddChild(node, kXiLinkParent);
        parents.push_back(node);
    }
    return root;
}

class NodeCompareTest : public RecorderTest {
protected:
    // Compares the two trees and answers the messages of the new rows.
    std::vector<std::string> Compare(const std::string& recorded, const std::string& played) {
        // Rows of earlier comparisons stay in the table, so the count taken here marks where this
        // comparison's rows begin.
        const size_t before = Records("ReplayError").size();
        // Both trees are built from the same Snapshot and so share their definitions; only
        // structure and values can differ.
        Controller().CompareNodes(Tree(s, recorded), Tree(s, played), XiString(), XiString("snap.qnr"));
        std::vector<std::string> out;
        const std::vector<Record> rows = Records("ReplayError");
        for (size_t i = before; i < rows.size(); ++i) {
            // Holds for each row a tree comparison writes, whatever its message. NodeInfo is the
            // number that ReplaceNode later takes to accept the difference.
            EXPECT_EQ(rows[i].at("ErrorType"), "110");
            EXPECT_NE(rows[i].at("NodeInfo"), "null");
            EXPECT_EQ(rows[i].at("SavedFile"), "null");
            out.push_back(rows[i].at("Message"));
        }
        return out;
    }
    Snapshot s;
};

// The recorded side of most cases below. A change here shifts the expected messages of every case
// that names it.
const char* const kWindow = "Window\n"
                            "  WindowName=Orders\n"
                            "  Panel\n"
                            "    Title=A\n"
                            "    Item=x\n";

// The table fixes the wording and the order of the rows: a deletion comes before the matching
// insertion, and the place is read from the inside out, as in "Panel in Window in State". A window
// whose name differs counts as another window, so it gives one deletion and one insertion and
// nothing about its contents.
TEST_F(NodeCompareTest, DifferencesBecomeRowsWithTheirPlaceInTheTree) {
    DefineSuite();
    using Messages = std::vector<std::string>;
    // In the split run case the recorded Items are x, Title, y and the played ones x, y, Title.
    // Recorded y is found in the played run x, y, so nothing is deleted. Played y is looked for in
    // the recorded first run, which holds x alone, so it is reported as inserted.
    struct Case {
        const char* name;
        const char* recorded;
        const char* played;
        Messages messages;
    } const cases[] = {
        {"equal trees", kWindow, kWindow, {}},
        {"a nested value",
         kWindow,
         "Window\n  WindowName=Orders\n  Panel\n    Title=B\n    Item=x\n",
         {"Values 'A' and 'B' don't match for property 'Title' in 'Panel' in Window in State."}},
        {"a repeatable value changed",
         kWindow,
         "Window\n  WindowName=Orders\n  Panel\n    Title=A\n    Item=y\n",
         {"Property Item(x) has been deleted from Panel in Window in State.",
          "Property Item(y) has been inserted into Panel in Window in State."}},
        {"a plain property lost",
         kWindow,
         "Window\n  WindowName=Orders\n  Panel\n    Item=x\n",
         {"Property Title has been deleted from Panel in Window in State."}},
        {"a window of another name",
         kWindow,
         "Window\n  WindowName=Clients\n  Panel\n    Title=A\n    Item=x\n",
         {"Window with WindowName(Orders) has been deleted from State.",
          "Window with WindowName(Clients) has been inserted into State."}},
        {"windows without their names",
         "Window\n  Panel\n",
         "Window\n  WindowName=Orders\n",
         {"Window has been deleted from State.",
          "Window with WindowName(Orders) has been inserted into State."}},
        // A plain property twice matches the one played-back child both times.
        {"a plain property twice",
         "Window\n  Panel\n    Title=A\n    Title=A\n",
         "Window\n  Panel\n    Title=A\n",
         {}},
        // Only the first run of a keyword is searched.
        {"a split run",
         "Window\n  Panel\n    Item=x\n    Title=A\n    Item=y\n",
         "Window\n  Panel\n    Item=x\n    Item=y\n    Title=A\n",
         {"Property Item(y) has been inserted into Panel in Window in State."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Compare(c.recorded, c.played), c.messages);
    }
    // Checked once after the table: no case calls ClearDifferences, so the findings of the cases
    // add up.
    EXPECT_TRUE(Controller().HasReplayError());
}

// A row reports its selection first and then one value finding at most, however many values
// differ: two added More values still give the single "has extra values". The number in the
// message is the text of RowKey.
TEST_F(NodeCompareTest, ListRowsCompareSelectionAndAtMostOneValueFinding) {
    DefineSuite();
    using Messages = std::vector<std::string>;
    // Both sides get the same named window, so the windows match and only the rows can differ. The
    // messages say "in View in List" although this tree has no definitions of those names.
    const std::string head = "Window\n  WindowName=Orders\n";
    struct Case {
        const char* name;
        const char* recorded;
        const char* played;
        Messages messages;
    } const cases[] = {
        {"equal rows",
         "  Row\n    RowKey=7\n    Value=a\n    More=b\n",
         "  Row\n    RowKey=7\n    Value=a\n    More=b\n",
         {}},
        {"selection lost and a value changed",
         "  Row\n    RowKey=7\n    Selected\n    Value=a\n    More=b\n",
         "  Row\n    RowKey=7\n    Value=a\n    More=c\n",
         {"Row 7 was previously selected in View in List.", "Values don't match in row 7 in View in List."}},
        {"selected now",
         "  Row\n    RowKey=7\n    Value=a\n",
         "  Row\n    RowKey=7\n    Selected\n    Value=a\n",
         {"Row 7 was not previously selected in View in List."}},
        {"an extra value",
         "  Row\n    RowKey=7\n    Value=a\n",
         "  Row\n    RowKey=7\n    Value=a\n    More=b\n    More=c\n",
         {"Row 7 has extra values in View in List."}},
        {"a missing value",
         "  Row\n    RowKey=7\n    Value=a\n    More=b\n",
         "  Row\n    RowKey=7\n    Value=a\n",
         {"Row 7 is missing values in View in List."}},
        {"an empty value equals a value without text",
         "  Row\n    RowKey=7\n    Value\n",
         "  Row\n    RowKey=7\n    Value=\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Compare(head + c.recorded, head + c.played), c.messages);
    }
}

// A list writes the values of its rows as expressions (literals of the
// column's value); they compare by those values.
TEST_F(NodeCompareTest, ListRowValuesWrittenAsLiteralsCompareByTheirValues) {
    // The trees here come from XiResNodeBuilder and not from Tree(), because Tree() can only set
    // texts and these cases need numbers and texts as expression values.
    DefineSuite();
    auto state = defstest::Composite("State", 9901);
    auto record = defstest::Composite("Record", 3842);
    record->SetRepeatable(true);
    record->AddProperty(defstest::Prop("Row", 3037, kXiKindLong), 0);
    XiResProperty value = defstest::Prop("Value", 1028, kXiKindExpression);
    // Repeatable, since one row holds several values under the same number, one for each
    // AddValueProperty call.
    value->SetRepeatable(true);
    record->AddProperty(value, 0);
    state->AddProperty(XiResProperty(record), 0);
    // Builds one State tree with a single row. The key is fixed at 1, which is why the messages
    // speak of row 1. BeginNode and EndComposite must name the same definition, and the order of
    // the values is kept because they are added one by one.
    auto rowOf = [&](std::vector<XiValue> values) {
        XiResNodeBuilder builder(state);
        EXPECT_TRUE(builder.BeginNode(3842));
        if (builder.AddProperty(3037, kXiKindLong))
            (void)builder.SetValue(XiValue(1));
        for (const XiValue& v : values)
            builder.AddValueProperty(1028, v);
        EXPECT_TRUE(builder.EndComposite(3842));
        return builder.Root();
    };
    // Both changes, in the text and in the number, give the same message: it names the row but not
    // the value that differs.
    const struct {
        const char* name;
        std::vector<XiValue> recorded, played;
        std::vector<std::string> messages;
    } cases[] = {
        {"equal values", {XiValue(7), XiValue("42")}, {XiValue(7), XiValue("42")}, {}},
        {"a text changed",
         {XiValue(7), XiValue("42")},
         {XiValue(7), XiValue("43")},
         {"Values don't match in row 1 in View in List."}},
        {"a number changed",
         {XiValue(7), XiValue("42")},
         {XiValue(8), XiValue("42")},
         {"Values don't match in row 1 in View in List."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // As in Compare(), rows of the earlier cases are skipped by position.
        const size_t before = Records("ReplayError").size();
        Controller().CompareNodes(rowOf(c.recorded), rowOf(c.played), XiString(), XiString("snap.qnr"));
        std::vector<std::string> messages;
        const std::vector<Record> rows = Records("ReplayError");
        for (size_t i = before; i < rows.size(); ++i)
            messages.push_back(rows[i].at("Message"));
        EXPECT_EQ(messages, c.messages);
    }
}

// A file that cannot be opened gives an empty string and no failure, so a check that some text is
// absent proves something only next to a check that other text is present.
std::string Contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Follows one difference from comparison through acceptance to the saved file, then repeats the
// path with saving declined and with a path that cannot be written. Each part starts with no
// changed snapshots pending, which the counts depend on.
TEST_F(NodeCompareTest, AcceptedDifferencesChangeTheRecordedTreeOnceAndSaveEachFileOnce) {
    DefineSuite();
    const std::string file = folder + "/snap.qnr";
    XiResNode recorded = Tree(s, kWindow);
    XiResNode played = Tree(s, "Window\n  WindowName=Orders\n  Panel\n    Title=B\n    Item=y\n");
    Controller().CompareNodes(recorded, played, XiString(), XiString(file.c_str()));
    const std::vector<Record> rows = Records("ReplayError");
    // Title A against B is one row; Item x against y is a deletion and an insertion. Each row has
    // its own entry in the controller, so the count below is 3 as well.
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(Controller().GetNodeDifferenceCount(), 3);

    // Each row's NodeInfo accepts its own difference, once.
    for (const Record& row : rows)
        EXPECT_TRUE(Controller().ReplaceNode(std::stoi(row.at("NodeInfo")))) << row.at("Message");
    // Accepting an entry uses it up, so a second try with the same number answers false and does
    // not apply the change again.
    EXPECT_FALSE(Controller().ReplaceNode(std::stoi(rows[0].at("NodeInfo")))) << "an accepted entry is gone";
    EXPECT_EQ(Controller().GetNodeDifferenceCount(), 0);
    // Three accepted changes, one file: changes are gathered by snapshot path and the file is
    // written once.
    EXPECT_EQ(Controller().GetChangedSnapshotCount(), 1) << "one record per snapshot file";
    EXPECT_TRUE(Controller().SaveReplacements(true).empty());
    // The presence of the new title also shows that the file was written, without which the next
    // check would pass on an empty text.
    EXPECT_NE(Contents(file).find("Title( \"B\" )"), std::string::npos) << Contents(file);
    EXPECT_EQ(Contents(file).find("Item( \"x\" )"), std::string::npos) << "the deleted value is gone";
    EXPECT_EQ(Controller().GetChangedSnapshotCount(), 0);
    // The recorded tree now equals the played-back one.
    Controller().ClearDifferences();
    // ReplaceNode changed the very tree that the handle "recorded" refers to, so comparing it
    // again finds nothing. ClearDifferences has to come first, or the earlier findings would still
    // make HasReplayError true.
    Controller().CompareNodes(recorded, played, XiString(), XiString(file.c_str()));
    EXPECT_FALSE(Controller().HasReplayError());

    // Without saving, nothing is written and the changes are forgotten.
    std::filesystem::remove(file);
    // A fresh tree is needed, since the first one already took over the played values and would
    // give no difference to accept.
    Controller().CompareNodes(Tree(s, kWindow), played, XiString(), XiString(file.c_str()));
    // The table has grown over several comparisons; its last row belongs to the latest one, and
    // its entry is still open.
    ASSERT_TRUE(Controller().ReplaceNode(std::stoi(Records("ReplayError").back().at("NodeInfo"))));
    EXPECT_TRUE(Controller().SaveReplacements(false).empty());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(Controller().GetChangedSnapshotCount(), 0);

    // A file that cannot be written is answered.
    const std::string unwritable = folder + "/no/such/folder/snap.qnr";
    // The folders in this path do not exist, so opening the file for writing fails.
    Controller().CompareNodes(Tree(s, kWindow), played, XiString(), XiString(unwritable.c_str()));
    ASSERT_TRUE(Controller().ReplaceNode(std::stoi(Records("ReplayError").back().at("NodeInfo"))));
    // The answer lists the paths that could not be written. Only this one is expected because the
    // save before it left no changes behind.
    const std::vector<XiString> failed = Controller().SaveReplacements(true);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_STREQ(failed[0].c_str(), unwritable.c_str());
}

} // namespace
} // namespace testrectest
