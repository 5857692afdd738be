/*
 * Builds tree controls from one-line resource texts and checks which settings they end up with and
 * which messages they raise. TreeSchema describes the Tree block, First turns a text and that
 * schema into a reader, and the control is constructed straight from the reader. Messages gather
 * in the fixture's error group, so each case installs a new group before it reads anything.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/xi/classes/resource_fixture.h"
#include "xi/controls/tree/res_tree.h"

namespace xi_test {
namespace {

constexpr int32_t kMsgUnknownProperty = 618;
constexpr int32_t kMsgNegativeMargin = 729;

// Junk and Other are declared here although the tree has no setting for them. The third row of the
// test below uses both and expects one unknown-property message for each.
XiHandle<XiResCompositePropertyImp> TreeSchema() {
    auto root = TestSchema();
    auto tree = Group("Tree", 1700);
    AddSimple(tree, {{"Back", 1526, kXiKindLong},
                     {"HPage", 1555, kXiKindInteger},
                     {"VPage", 1556, kXiKindInteger},
                     {"Line", 1685, kXiKindLong},
                     {"Top", 1686, kXiKindInteger},
                     {"Left", 1687, kXiKindInteger},
                     {"Bottom", 1688, kXiKindInteger},
                     {"Right", 1689, kXiKindInteger},
                     {"FitH", 1690, kXiKindBoolean},
                     {"FitW", 1691, kXiKindBoolean},
                     {"Replace", 1761, kXiKindBoolean},
                     {"Expands", 1826, kXiKindBoolean},
                     {"Junk", 1999, kXiKindInteger},
                     {"Other", 1998, kXiKindInteger}});
    Add(root, tree);
    return root;
}

class TreeReaderTest : public ResourceTest {};

TEST_F(TreeReaderTest, PropertiesSetTheTreeAndNegativeMarginsAreRefused) {
    // The last two rows show what a tree keeps when nothing valid is read: 4 for top and left, 0
    // for bottom and right. Top(0) in the first row is taken as it stands, so zero counts as a
    // valid margin and only values below it are refused.
    struct Row {
        const char* text;
        std::vector<int32_t> margins; // top, left, bottom, right
        std::vector<int32_t> reported;
    } const rows[] = {
        {"Tree{Top(0) Left(7) Bottom(2) Right(3)}", {0, 7, 2, 3}, {}},
        {"Tree{Top(-1) Left(-5)}", {4, 4, 0, 0}, {kMsgNegativeMargin, kMsgNegativeMargin}},
        {"Tree{Junk(1) Other(2)}", {4, 4, 0, 0}, {kMsgUnknownProperty, kMsgUnknownProperty}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // A new group for each row, or the ids of the row before would still be in the list
        // compared below.
        errors = XiMake<XiErrorGroupImp>(0);
        XiResource reader = First(row.text, TreeSchema());
        auto tree = XiMake<XiResHierControlImp>(*reader);
        EXPECT_EQ(
            (std::vector<int32_t>{tree->Settings().GetMarginTop(), tree->Settings().GetMarginLeft(),
                                  tree->Settings().GetMarginBottom(), tree->Settings().GetMarginRight()}),
            row.margins);
        // One id is expected for each bad property, so two negative margins give the same id
        // twice.
        EXPECT_EQ(IdsOf(errors), row.reported);
    }

    // Each pair of like properties gets two different numbers, 255 and 65280 for the colors, 40
    // and 3 for the page, so a value stored in the wrong one of the two shows up.
    errors = XiMake<XiErrorGroupImp>(0);
    XiResource reader = First("Tree{Back(255) Line(65280) HPage(40) VPage(3) FitH(true) FitW(true) "
                              "Replace(true) Expands(true)}",
                              TreeSchema());
    auto tree = XiMake<XiResHierControlImp>(*reader);
    EXPECT_TRUE(IdsOf(errors).empty());
    EXPECT_EQ(tree->GetBackColor().word, 255u);
    EXPECT_EQ(tree->Settings().GetLineColor().word, 65280u);
    EXPECT_EQ(tree->Settings().GetPageCharacters(), 40);
    EXPECT_EQ(tree->Settings().GetPageLines(), 3);
    EXPECT_TRUE(tree->Settings().GetFitHeight());
    EXPECT_TRUE(tree->Settings().GetFitWidth());
    EXPECT_TRUE(tree->Settings().GetClickReplacesSelection());
    EXPECT_TRUE(tree->Settings().GetClickExpands());
    // The control read from a resource must also answer to the type id of the plain tree control.
    EXPECT_TRUE(tree->IsKindOf(XiHierControlImp::StaticTypeId()));
}

} // namespace
} // namespace xi_test
