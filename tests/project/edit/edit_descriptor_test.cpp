/*
 * Builds piece lists by hand and checks how they find, split, cut, grow and copy pieces, then
 * looks at the default look and blankness of single pieces. The steps of linking have a fixed
 * order: Find places the finger, MakeDescriptor makes a piece with a height the list allows, Set
 * gives it its stretch, and LinkAfter puts it in behind the finger. CheckIndex follows most
 * changes, because the sequence of pieces can be right while the widths on the upper levels are
 * stale.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/edit/edit_descriptor.h"
#include "tests/project/edit/edit_test_support.h"

namespace {

// A list filled by hand, one piece per (store, offset, length), each
// linked at the end with a random height, the way the buffer links them.
class PieceListTest : public ::testing::Test {
protected:
    void SetUp() override { buffer_->Reset(); }

    // The list lives behind a unique_ptr in lists_, so the returned reference stays valid when a
    // later call makes the vector grow.
    XiDescriptorListInfo& NewList(const std::vector<PieceView>& pieces) {
        lists_.push_back(std::make_unique<XiDescriptorListInfo>(XiString("t")));
        XiDescriptorListInfo& list = *lists_.back();
        list.Init(*buffer_);
        for (const PieceView& piece : pieces) {
            // A position beyond the text leaves the finger at the end of the list, so the next
            // piece becomes the last one. The search is repeated for each piece because the end
            // moves with each link.
            list.Find(0x7FFFFFFF);
            XiEditDescriptor* p =
                buffer_->MakeDescriptor(piece.offset, list.AdjustLevel(XiEditRandomLevel()));
            p->Set(piece.inAdd, piece.offset, piece.length);
            p->LinkAfter(*list.GetFinger());
        }
        return list;
    }

    // Declared before lists_ and so destroyed after them: the lists were initialised with this
    // buffer.
    XiHandle<XiEditBufferImp> buffer_ = XiMake<XiEditBufferImp>();
    std::vector<std::unique_ptr<XiDescriptorListInfo>> lists_;
};

TEST_F(PieceListTest, FindLandsOnThePieceThatHoldsThePosition) {
    // A piece holds the positions from its start up to, but not including, its end: with lengths 3
    // and 5, position 2 is in the first piece and 3 in the second. When nothing is found,
    // foundPosition is the text length, so 60 in a text of 6 reports 6. A negative position counts
    // as 0.
    struct Case {
        const char* name;
        std::vector<PieceView> pieces;
        int32_t position;
        bool found;
        uint32_t foundPosition;
        uint32_t foundLength; // of the piece found (0 when none)
    } cases[] = {
        {"empty list", {}, 0, false, 0, 0},
        {"inside one piece", {{true, 0, 6}}, 5, true, 0, 6},
        {"end of one piece", {{true, 0, 6}}, 6, false, 6, 0},
        {"past the end", {{true, 0, 6}}, 60, false, 6, 0},
        {"negative position", {{true, 0, 6}}, -3, true, 0, 6},
        {"end of the first piece belongs to the next", {{true, 0, 3}, {false, 0, 5}}, 3, true, 3, 5},
        {"last character of the first piece", {{true, 0, 3}, {false, 0, 5}}, 2, true, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDescriptorListInfo& list = NewList(c.pieces);
        EXPECT_EQ(list.Find(c.position), c.found);
        EXPECT_EQ(list.GetFinger()->GetFoundPosition(), c.foundPosition);
        const XiEditDescriptor* found = list.GetFinger()->GetFound();
        EXPECT_EQ(found ? found->GetLength() : 0u, c.foundLength);
        // A lookup, found or not, must leave the index exact.
        CheckIndex(list);
    }
}

TEST_F(PieceListTest, ManyPiecesKeepAnExactIndex) {
    std::vector<PieceView> pieces;
    uint32_t total = 0;
    for (uint32_t i = 0; i < 500; ++i) {
        // The lengths run 1 to 5 over and over, so 500 pieces hold 100 * 15 = 1500 characters.
        // Each offset occurs once, which lets the loop below tell the pieces apart by offset.
        pieces.push_back({i % 2 == 0, i * 7, i % 5 + 1});
        total += i % 5 + 1;
    }
    XiDescriptorListInfo& list = NewList(pieces);
    EXPECT_EQ(CheckIndex(list), total);
    // About half of the heights are above 1, so among 500 pieces a second level is all but
    // certain.
    EXPECT_GT(list.GetLevels(), 1);
    // Every position lands on its own piece.
    uint32_t start = 0;
    for (const PieceView& piece : pieces) {
        for (uint32_t k = 0; k < piece.length; ++k) {
            ASSERT_TRUE(list.Find(static_cast<int32_t>(start + k)));
            ASSERT_EQ(list.GetFinger()->GetFoundPosition(), start);
            ASSERT_EQ(list.GetFinger()->GetFound()->GetOffset(), piece.offset);
        }
        start += piece.length;
    }
}

TEST_F(PieceListTest, SplitFrontKeepsTheTextAndTheIndex) {
    XiDescriptorListInfo& list = NewList({{false, 0, 6}});
    list.Find(3);
    XiEditDescriptor* whole = list.GetFinger()->GetFound();
    XiEditDescriptor* front = buffer_->MakeDescriptor(0, list.AdjustLevel(XiEditRandomLevel()));
    // The first 2 characters go to front, which is linked before whole; whole keeps the rest, so
    // (0,6) becomes (0,2) and (2,4). Pointers to whole stay valid, but it now starts at position
    // 2.
    EXPECT_EQ(whole->SplitFront(2, front, *list.GetFinger()), front);
    EXPECT_EQ(Pieces(list), (std::vector<PieceView>{{false, 0, 2}, {false, 2, 4}}));
    EXPECT_EQ(list.GetHeader()->GetNext(0), front);
    CheckIndex(list);
    list.Find(2);
    EXPECT_EQ(list.GetFinger()->GetFound(), whole);
}

TEST_F(PieceListTest, CutAndGrowChangeThePieceInPlace) {
    XiDescriptorListInfo& list = NewList({{false, 0, 4}, {false, 10, 6}, {true, 3, 2}});
    list.Find(5);
    XiEditDescriptor* middle = list.GetFinger()->GetFound();
    // One finger, from Find(5), serves all four edits, since the middle piece keeps its place at
    // position 4. Its (offset, length) goes from (10,6) to (12,4), (11,5), (11,2) and (11,3); the
    // text goes from 12 to 10 and ends at 9.
    middle->CutFront(*list.GetFinger(), 2, *buffer_);
    EXPECT_EQ(CheckIndex(list), 10u);
    middle->GrowFront(*list.GetFinger(), 1);
    middle->CutBack(*list.GetFinger(), 3);
    middle->GrowBack(*list.GetFinger(), 1);
    EXPECT_EQ(Pieces(list), (std::vector<PieceView>{{false, 0, 4}, {false, 11, 3}, {true, 3, 2}}));
    EXPECT_EQ(CheckIndex(list), 9u);
}

TEST_F(PieceListTest, LevelsStayWithinBoundsAndHalveUpwards) {
    int ones = 0;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) {
        int16_t level = XiEditRandomLevel();
        ASSERT_GE(level, 1);
        ASSERT_LE(level, kXiEditMaxLevels);
        ones += level == 1;
    }
    // The standard deviation of this share is about 0.0035 for 20000 draws, so a tolerance of 0.03
    // does not fail by chance.
    EXPECT_NEAR(static_cast<double>(ones) / kDraws, 0.5, 0.03);

    XiDescriptorListInfo list(XiString("levels"));
    EXPECT_EQ(list.AdjustLevel(3), 2); // from 1 level: grows by one only
    EXPECT_EQ(list.AdjustLevel(3), 3);
    // A height is capped at one above the current level count, and the count grows with it: 9
    // against 3 levels gives 4. The smaller request after it is granted as it is and does not
    // lower the count.
    EXPECT_EQ(list.AdjustLevel(9), 4);
    EXPECT_EQ(list.GetLevels(), 4);
    EXPECT_EQ(list.AdjustLevel(2), 2);
    EXPECT_EQ(list.GetLevels(), 4);
}

TEST_F(PieceListTest, CopyFromJoinsPiecesThatContinueEachOther) {
    XiDescriptorListInfo& from = NewList({{true, 10, 5}, {true, 15, 2}, {false, 0, 4}, {false, 4, 1}});
    from.GetPending()->Set(true, 30, 0);
    XiDescriptorListInfo fresh(XiString("copy")); // never initialised
    // (add,10,5) ends at 15, where the next piece begins, so both become (add,10,7); the loaded
    // pieces join to (0,5) in the same way. The pending piece stays unlinked in the copy, hence
    // position -1.
    fresh.CopyFrom(*buffer_, from);
    EXPECT_EQ(Pieces(fresh), (std::vector<PieceView>{{true, 10, 7}, {false, 0, 5}}));
    EXPECT_EQ(CheckIndex(fresh), 12u);
    EXPECT_EQ(fresh.GetPendingPos(), -1);
    EXPECT_EQ(fresh.GetPending()->GetOffset(), 30u);

    // Store order decides, not adjacency in the text alone.
    XiDescriptorListInfo& apart = NewList({{true, 0, 3}, {true, 4, 2}, {false, 3, 1}, {false, 2, 1}});
    // No neighbours join here: the first ends at 3 but the next begins at 4, then the store
    // changes, and the last pair runs backwards from 3 to 2.
    XiDescriptorListInfo again(XiString("again"));
    again.CopyFrom(*buffer_, apart);
    EXPECT_EQ(Pieces(again), Pieces(apart));
}

TEST_F(PieceListTest, CopyOfAnEmptyListStartsAfterTheOthersPendingText) {
    XiDescriptorListInfo& from = NewList({});
    from.GetPending()->Set(true, 40, 3);
    XiDescriptorListInfo copy(XiString("copy"));
    // The copy's pending piece is empty and begins where the source's ends, 40 + 3 = 43, so the
    // two do not share a stretch of the store.
    copy.CopyFrom(*buffer_, from);
    EXPECT_TRUE(Pieces(copy).empty());
    EXPECT_EQ(CheckIndex(copy), 0u);
    EXPECT_EQ(copy.GetPending()->GetOffset(), 43u);
    EXPECT_EQ(copy.GetPending()->GetLength(), 0u);
    from.GetPending()->Set(true, 40, 0); // back to the unlinked state the list owns
}

TEST(EditDescriptor, DefaultLookAndBlankness) {
    auto buffer = BufferWith(" \t\nx");
    const XiEditDescriptor* piece = buffer->GetFirstDescriptor()->GetNext(0);
    XiColor fore, back;
    piece->GetForeColor(fore);
    piece->GetBackColor(back);
    EXPECT_EQ(fore.Get(), kXiColorDefault);
    EXPECT_EQ(back.Get(), 0xFFFFFFu);
    EXPECT_FALSE(piece->HasBackColor());
    EXPECT_FALSE(piece->IsEmphasised());
    // The single x is enough to make the whole piece count as not blank.
    EXPECT_FALSE(piece->IsBlank(*buffer));

    // This piece is never linked into a list; IsBlank needs just its stretch and the buffer. An
    // empty stretch, set further down, counts as blank too.
    XiEditDescriptor blank(0, 1);
    blank.Set(false, 0, 3); // " \t\n" of the loaded text
    EXPECT_TRUE(blank.IsBlank(*buffer));
    blank.Set(true, 0, 0);
    EXPECT_TRUE(blank.IsBlank(*buffer));
}

} // namespace
