// Row nodes over a table of LongInt, VarString and Double columns hold their
// records as values until someone asks for the record; over the same table
// with a further Date column they hold row groups from the start. Both must
// answer alike through every change: the nodes, their order (equal names in
// the view's order among them), texts, expansion, selection, focus and
// records.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/runtime/trees/tree_fixture.h"
#include "xi/controls/tree/node_elements.h"

namespace {

using namespace treetest;
using Node = XiCvTreeAbstractNodeImp;

// Adds three tables to the fixture's Groups and Nodes: Dated, Priced and PricedDated. Nodes pairs
// with Dated and Priced with PricedDated. The tables of a pair differ only in a Day column, which
// stands last so that the columns before it keep the same positions in both.
class TreeRecordTest : public TreeV1Test {
protected:
    std::string Schema() const override {
        // The fixture's SetUp creates the database from this virtual method, so the further tables
        // exist before a test body runs.
        return TreeV1Test::Schema() +
               " Table { Name( Dated ) Field { Name( Id ) DataType( LongInt ) } "
               "Field { Name( Parent ) DataType( LongInt ) AllowNull( true ) } "
               "Field { Name( Name ) DataType( VarString ) Length( 20 ) AllowNull( true ) } "
               "Field { Name( Day ) DataType( Date ) AllowNull( true ) } Key { Part( Id ) } }" +
               PricedTable("Priced", "") +
               PricedTable("PricedDated", "Field { Name( Day ) DataType( Date ) AllowNull( true ) } ");
    }
    // The text in more goes behind Price, so Id, Parent, Name and Price stay columns 0 to 3, which
    // RowOf addresses by position.
    static std::string PricedTable(const char* name, const char* more) {
        return std::string(" Table { Name( ") + name +
               " ) Field { Name( Id ) DataType( LongInt ) } "
               "Field { Name( Parent ) DataType( LongInt ) AllowNull( true ) } "
               "Field { Name( Name ) DataType( VarString ) Length( 20 ) AllowNull( true ) } "
               "Field { Name( Price ) DataType( Double ) AllowNull( true ) } " +
               more + "Key { Part( Id ) } }";
    }
};

struct Record {
    int32_t id, parent;
    const char* name;  // null: no name
    // Zero is a real price: record 2 stores 0, while record 4, given none, stores null.
    double price = -1; // below 0: none (tables with a Price only)
};

// Builds a row for whichever of the four tables is given, to insert, update or delete. Day is
// never assigned.
XiDbRow RowOf(XiDbTableImp& table, const Record& r) {
    XiDbRow row(new XiDbRowImp(table));
    (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(r.id));
    (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(r.parent));
    if (r.name)
        (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(r.name));
    else
        row->ColumnAt(2)->GetValue()->SetNull(true);
    // Nodes has three columns, so the count is tested before column 3 is touched. The type test
    // then tells Price from the Day of Dated, which stands at the same position.
    if (row->GetColumnCount() > 3 && row->ColumnAt(3)->GetValue()->GetTypeCode() == kXiTypeDouble) {
        if (r.price >= 0)
            (void)row->ColumnAt(3)->GetValue()->AssignFrom(XiValue(r.price));
        else
            row->ColumnAt(3)->GetValue()->SetNull(true);
    }
    return row;
}

// Null becomes the word null, so a missing name can be told from an empty one in the compared
// lines.
std::string TextOf(const XiValue& value) {
    if (value.IsEmpty() || value->IsNull())
        return "null";
    XiString text;
    value.AsString(text);
    return text.c_str();
}

// Each node below the node in display order: its path, text, expansion,
// children, expand box, selection and whether it is the current node, and
// a row node's record as its group answers it (the first columns, which
// both tables of a pair have).
void Describe(Node& node, const XiHierNodeImp* current, int32_t columns, std::vector<std::string>& out) {
    // The node passed in gets no line of its own. Children are visited whether or not their parent
    // is open, so a closed node that has children still shows them.
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        Node* child = node.ChildNodeAt(i);
        XiString path;
        child->GetPath(path, true);
        std::string line = path.c_str();
        // A node without a text element adds nothing here, while one with an empty text adds a
        // pair of quotes, as record 6 does.
        if (const XiHandle<XiNodeElementImp> text = child->FindTextElement(); text.IsSet())
            line += " '" + std::string(static_cast<XiNodeTextElementImp&>(*text).GetText().c_str()) + "'";
        line += child->IsExpanded() ? " open" : " closed";
        line += " " + std::to_string(child->GetChildCount());
        line += child->GetExpandBox() && child->GetExpandBox()->IsShown() ? " box" : "";
        line += child->IsSelected() ? " selected" : "";
        line += child == current ? " current" : "";
        if (const XiDbRowGroup& record = child->GetRecord();
            record.IsSet() && record->GetFirstRow().IsSet()) {
            const XiDbRow& row = record->GetFirstRow();
            line += " [";
            // The limit cuts off Day, without which the lines of a pair could not be equal. The
            // row's own count matters for the Groups nodes, whose two columns give "[1,null]".
            for (int32_t c = 0; c < row->GetColumnCount() && c < columns; ++c)
                line += (c ? "," : "") + TextOf(row->ColumnAt(c)->GetValue());
            line += "]";
        }
        out.push_back(line);
        Describe(*child, current, columns, out);
    }
}

// Runs the same steps over both tables of a pair, takes a description of the whole tree after each
// step and compares the two step by step. Fixed lists for one step then catch the case where both
// tables agree on a wrong answer.
TEST_F(TreeRecordTest, RowNodesHoldingValuesAnswerAsRowNodesHoldingGroups) {
    // Groups is filled once and shared by all four runs, as no step changes it. Its names stay
    // null.
    InsertGroups({1, 2});
    const std::vector<Record> records = {{1, 1, "a", 1.5},  {2, 1, "b", 0}, {3, 1, "c", 1e9},
                                         {8, 1, "b", 2.25}, {4, 2, "b"},    {5, 2, "a", 0.125},
                                         {6, 2, nullptr}};

    struct Step {
        const char* name;
        std::function<void(XiCvTreeImp&, XiDbTableImp&)> change;
    };
    // A failed assertion leaves only this lambda, and the run goes on. The steps give no price, so
    // over a Priced table both rows carry a null Price.
    auto update = [&](XiDbTableImp& table, const Record& from, const Record& to) {
        ASSERT_TRUE(shop->BeginTransaction(false));
        ASSERT_TRUE(table.UpdateRecord(*RowOf(table, from), *RowOf(table, to)));
        ASSERT_TRUE(shop->EndTransaction(true));
    };
    auto nodeOf = [](XiCvTreeImp& tree, const char* path) {
        XiHandle<Node> node;
        tree.FindNodeByPath(node, XiString(path), XiPathDepth::kFromTop);
        return node;
    };
    // The steps act on one window in order, each starting from what the former left. The first
    // changes nothing, so the tree as first shown is described too. The fixed lists below rely on
    // the second step's index.
    const std::vector<Step> steps = {
        {"shown", [](XiCvTreeImp&, XiDbTableImp&) {}},
        {"every group expanded",
         [](XiCvTreeImp& tree, XiDbTableImp&) {
             tree.ExpandNodesByPath(XiString(), 0, true, XiPathDepth::kFromTop);
         }},
        {"a node selected and current",
         [&](XiCvTreeImp& tree, XiDbTableImp&) {
             // The path is made of keys, so this is record 2 of group 1. It is selected before the
             // records change, so that the later steps must carry selection and focus along.
             XiHandle<Node> node = nodeOf(tree, "/1/2");
             ASSERT_TRUE(node.IsSet());
             tree.SetFocusNode(node, true);
             node->SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kQuiet);
         }},
        {"a record of a name already shown",
         [&](XiCvTreeImp&, XiDbTableImp& table) {
             // Record 7 is the third "b" of group 1 beside 2 and 8, which tests the place of a new
             // node among equal names.
             ASSERT_TRUE(shop->BeginTransaction(false));
             ASSERT_TRUE(table.InsertRecord(*RowOf(table, {7, 1, "b"}), false));
             ASSERT_TRUE(shop->EndTransaction(true));
         }},
        {"a name that moves its node to the end",
         [&](XiCvTreeImp&, XiDbTableImp& table) {
             // This is the selected and current node, and "z" sorts behind every other name in its
             // group.
             update(table, {2, 1, "b"}, {2, 1, "z"});
         }},
        {"a record moved to the other group",
         [&](XiCvTreeImp&, XiDbTableImp& table) {
             update(table, {3, 1, "c"}, {3, 2, "c"});
         }},
        {"a name taken away",
         [&](XiCvTreeImp&, XiDbTableImp& table) {
             // Record 6 has no name either, so group 2 now holds two nodes whose order the name
             // cannot decide.
             update(table, {4, 2, "b"}, {4, 2, nullptr});
         }},
        {"a record removed",
         [&](XiCvTreeImp&, XiDbTableImp& table) {
             // With 3 moved away and 1 deleted, group 1 is left with 2, 7 and 8.
             ASSERT_TRUE(shop->BeginTransaction(false));
             ASSERT_TRUE(table.DeleteRecord(*RowOf(table, {1, 1, "a"}), XiHandleBase()));
             ASSERT_TRUE(shop->EndTransaction(true));
         }},
        {"the first group reloaded",
         [&](XiCvTreeImp& tree, XiDbTableImp&) { tree.RootNode().ChildNodeAt(0)->ReloadRows(); }},
        {"the whole tree merged again",
         [](XiCvTreeImp& tree, XiDbTableImp&) {
             (void)tree.RootNode().RefreshDatabaseChildren(XiHandleArray(10), true);
         }},
    };

    // A failed assertion returns from this lambda early and leaves shown short, which the size
    // checks after the calls notice.
    auto run = [&](const char* name, int32_t columns, std::vector<std::vector<std::string>>& shown) {
        XiDbTable found;
        shop->FindTable(found, XiString(name));
        ASSERT_TRUE(found.IsSet());
        XiDbTableImp& table = *found;
        ASSERT_TRUE(shop->BeginTransaction(false));
        for (const Record& r : records)
            ASSERT_TRUE(table.InsertRecord(*RowOf(table, r), false));
        ASSERT_TRUE(shop->EndTransaction(true));
        const std::string t(name);
        // The inner level takes the records whose Parent equals the Id of the Groups node above.
        // Its paths come from Id and its texts from Name, which gives "/1/2 'b'".
        XiCvTreeImp* tree = ShowTree({DatabaseNode(
            "Groups", XiExpr(),
            {DComp(3608, {DComp(3152, {DName(2033, name),
                                       DExpr(2076, Id((t + ".Parent").c_str()) == Id("Groups.Id")),
                                       DComp(2077, {DName(2026, "Name")})}),
                          DId(3024, (t + ".Id").c_str()), DId(3000, (t + ".Name").c_str())})})});
        ASSERT_NE(tree, nullptr);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.change(*tree, table);
            // Messages still waiting are handled before the tree is described, so that a change
            // has reached the nodes.
            plat::PumpUntilIdle();
            std::vector<std::string> lines;
            // The current node is asked for anew after each step, since a step may move the focus
            // or rebuild nodes.
            Describe(tree->RootNode(), tree->GetCurrentNode().Get(), columns, lines);
            shown.push_back(lines);
        }
        CloseWindow();
    };
    // Each pair: the table whose row nodes hold values, the one whose row
    // nodes hold groups, the columns both have.
    const struct {
        const char* values;
        const char* groups;
        int32_t columns;
    } pairs[] = {{"Nodes", "Dated", 3}, {"Priced", "PricedDated", 4}};
    // Indexed by pair, then step, then line.
    std::vector<std::vector<std::vector<std::string>>> shownByValues;
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.values);
        std::vector<std::vector<std::string>> values, groups;
        run(pair.values, pair.columns, values);
        run(pair.groups, pair.columns, groups);
        // Must stop the test on a mismatch, as the loop below indexes both lists by step.
        ASSERT_EQ(values.size(), steps.size());
        ASSERT_EQ(groups.size(), steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(steps[i].name);
            EXPECT_EQ(values[i], groups[i]);
        }
        shownByValues.push_back(values);
    }
    // What both show once every group is open: each group's nodes in the
    // order of their names (equal names by id), a record without a name
    // first.
    const std::vector<std::string> open = {
        "/1 '1' open 4 box [1,null]",  "/1/1 'a' closed 0 [1,1,a]", "/1/2 'b' closed 0 [2,1,b]",
        "/1/8 'b' closed 0 [8,1,b]",   "/1/3 'c' closed 0 [3,1,c]", "/2 '2' open 3 box [2,null]",
        "/2/6 '' closed 0 [6,2,null]", "/2/5 'a' closed 0 [5,2,a]", "/2/4 'b' closed 0 [4,2,b]",
    };
    // Pair 0 is Nodes and step 1 is the one that expands every group; a step put before it would
    // shift this index.
    EXPECT_EQ(shownByValues[0][1], open);
    // A Double field without decimals keeps whole numbers.
    const std::vector<std::string> priced = {
        "/1 '1' open 4 box [1,null]",           "/1/1 'a' closed 0 [1,1,a,2]",
        "/1/2 'b' closed 0 [2,1,b,0]",          "/1/8 'b' closed 0 [8,1,b,2]",
        "/1/3 'c' closed 0 [3,1,c,1000000000]", "/2 '2' open 3 box [2,null]",
        "/2/6 '' closed 0 [6,2,null,null]",     "/2/5 'a' closed 0 [5,2,a,0]",
        "/2/4 'b' closed 0 [4,2,b,null]",
    };
    // The stored prices are rounded: 1.5 and 2.25 both show as 2, and 0.125 as 0. Records 4 and 6
    // had no price and show null.
    EXPECT_EQ(shownByValues[1][1], priced);
}

} // namespace
