// The arranging actions on three document windows of a real main frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "actions/flow/arrange_actions.h"
#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "tests/xin/xin_fixture.h"

namespace {

// Adds two documents to the one from the base fixture, so three windows can be compared in pairs.
// Arrange builds a small definition by hand, reads it into an action and runs it; Rects then gives
// the screen rectangles in the order of docs.
class ArrangeMdiTest : public xin_test::XinTest {
protected:
    void SetUp() override {
        // Must come first, because doc is taken from the base fixture.
        XinTest::SetUp();
        docs = {doc, NewDocument(), NewDocument()};
        plat::PumpUntilIdle();
    }
    // The action of the type with the node's keyword value (0: none).
    void Arrange(XiCvActionArrangeImp::Operation operation, int32_t keyword) {
        XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Group"), -1));
        // The property number is 3481 for every operation, cascading and minimizing included: what
        // is done depends on the operation passed to the constructor.
        ASSERT_TRUE(b.AddProperty(3481, keyword ? kXiKindKeyword : kXiKindNone));
        if (keyword) {
            ASSERT_TRUE(b.SetValue(XiValue(keyword)));
        }
        auto errors = XiMake<XiErrorGroupImp>();
        XiResourceImp reader(b.Root(), XiError(errors));
        // The reader has to be inside the group and on its first property before the action is
        // constructed from it.
        ASSERT_TRUE(reader.ExpectComposite());
        ASSERT_TRUE(reader.Next());
        auto action = XiMake<XiCvActionArrangeImp>(reader, operation);
        EXPECT_EQ(errors->GetErrorCount(), 0);
        EXPECT_EQ(action->Execute(XiHandle<XiResVariableContextImp>(), XiValue()), kXiExecuteGoOn);
        // Lets the windows settle, so that callers measure final positions.
        plat::PumpUntilIdle();
    }
    std::vector<plat::RECT> Rects() const {
        std::vector<plat::RECT> out;
        for (CChildFrame* d : docs) {
            plat::RECT r{};
            plat::GetWindowRect(d->GetSafeHwnd(), &r);
            out.push_back(r);
        }
        return out;
    }
    static bool Overlap(const plat::RECT& a, const plat::RECT& b) {
        // The comparisons are strict, so windows that only share an edge do not overlap: with
        // a.right and b.left both 100, 100 < 100 is false.
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }
    std::vector<CChildFrame*> docs;
};

TEST_F(ArrangeMdiTest, CascadeStaggersAndTileSetsTheWindowsSideBySide) {
    Arrange(XiCvActionArrangeImp::kCascade, 0);
    std::vector<plat::RECT> r = Rects();
    std::vector<int> lefts, tops;
    for (const plat::RECT& rect : r) {
        lefts.push_back(rect.left);
        tops.push_back(rect.top);
    }
    // Which window ends up frontmost is not assumed. Each axis is sorted by itself, and strictly
    // rising values show three different offsets.
    std::sort(lefts.begin(), lefts.end());
    std::sort(tops.begin(), tops.end());
    EXPECT_LT(lefts[0], lefts[1]);
    EXPECT_LT(lefts[1], lefts[2]);
    EXPECT_LT(tops[0], tops[1]);
    EXPECT_LT(tops[1], tops[2]);
    EXPECT_TRUE(Overlap(r[0], r[1])) << "cascaded windows lie over each other";

    for (int32_t keyword : {3483, 3484}) {
        SCOPED_TRACE(keyword == 3483 ? "horizontally" : "vertically");
        Arrange(XiCvActionArrangeImp::kTile, keyword);
        r = Rects();
        for (size_t i = 0; i < r.size(); ++i)
            for (size_t j = i + 1; j < r.size(); ++j)
                EXPECT_FALSE(Overlap(r[i], r[j])) << i << " and " << j;
        // Horizontal tiling stacks them (same left edge), vertical sets them in a row (same top).
        if (keyword == 3483)
            EXPECT_TRUE(r[0].left == r[1].left && r[1].left == r[2].left);
        else
            EXPECT_TRUE(r[0].top == r[1].top && r[1].top == r[2].top);
    }
}

TEST_F(ArrangeMdiTest, MinimizeAndRestoreWalkEveryDocument) {
    // Allows minimizing on each window record before the action is tried.
    for (CChildFrame* d : docs)
        XinWindowFromNative(d)->minimizable = 1;
    Arrange(XiCvActionArrangeImp::kMinimize, 0);
    for (CChildFrame* d : docs)
        EXPECT_TRUE(plat::IsIconic(d->GetSafeHwnd()));
    // Starts from the minimized state checked above, so the order of the two halves matters.
    Arrange(XiCvActionArrangeImp::kRestore, 0);
    for (CChildFrame* d : docs)
        EXPECT_FALSE(plat::IsIconic(d->GetSafeHwnd()));
}

} // namespace
