/*
 * Tests how an undo group merges the changes added to it, and whether undo and redo of merged
 * edits give the right text. One test feeds changes straight into a group and compares what the
 * group holds afterwards; another makes edits in a real buffer, undoes them to the starting point
 * and redoes them. A change names both a text position and a store range, and two changes may
 * become one only if they carry on from each other in both respects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/edit/edit_change.h"
#include "tests/project/edit/edit_test_support.h"

namespace {

// A plain copy of the five values of a change, so that whole lists can be written as literals and
// compared with ==.
struct ChangeView {
    uint32_t op;
    int32_t position;
    uint32_t length;
    bool inAdd;
    uint32_t offset;

    bool operator==(const ChangeView& o) const {
        return op == o.op && position == o.position && length == o.length && inAdd == o.inAdd &&
               offset == o.offset;
    }
};

// Lives in the same namespace as ChangeView, where gtest finds it to print the lists of a failed
// comparison.
std::ostream& operator<<(std::ostream& out, const ChangeView& c) {
    return out << (c.op == kXiEditInsert ? "insert" : "delete") << "(" << c.position << "," << c.length << ","
               << (c.inAdd ? "add" : "loaded") << "," << c.offset << ")";
}

std::vector<ChangeView> Changes(const XiEditChangeGroupImp& group) {
    std::vector<ChangeView> out;
    for (int32_t i = 0; i < group.GetCount(); ++i) {
        const XiEditChangeImp& c = *group.At(i);
        out.push_back({c.GetOp(), c.GetPosition(), c.GetLength(), c.IsInAdd(), c.GetOffset()});
    }
    return out;
}

constexpr uint32_t I = kXiEditInsert;
constexpr uint32_t D = kXiEditDelete;

TEST(EditChangeGroup, JoinsOnlyAnEditCarriedOn) {
    // When deleting forwards the position stays at 5 while the offsets climb from 5 to 7; when
    // deleting backwards both fall, and the joined change takes the lowest. Two insertions at 0
    // and 9 have touching store ranges, 0 to 1 and 2 to 3, but the second would have to be at 2 to
    // continue the first, or at 0 to precede it.
    struct Case {
        const char* name;
        // added goes into an empty group in this order; kept is what the group must then hold.
        std::vector<ChangeView> added;
        std::vector<ChangeView> kept;
    } cases[] = {
        {"typing forwards",
         {{I, 5, 1, true, 20}, {I, 6, 1, true, 21}, {I, 7, 1, true, 22}},
         {{I, 5, 3, true, 20}}},
        {"deleting forwards",
         {{D, 5, 1, false, 5}, {D, 5, 1, false, 6}, {D, 5, 1, false, 7}},
         {{D, 5, 3, false, 5}}},
        {"deleting backwards: the run starts where the last deletion was",
         {{D, 7, 1, false, 7}, {D, 6, 1, false, 6}, {D, 5, 1, false, 5}},
         {{D, 5, 3, false, 5}}},
        {"inserting before the inserted text",
         {{I, 4, 2, true, 12}, {I, 4, 2, true, 10}},
         {{I, 4, 4, true, 10}}},
        {"typing at two places (store adjacent only)",
         {{I, 0, 2, true, 0}, {I, 9, 2, true, 2}},
         {{I, 0, 2, true, 0}, {I, 9, 2, true, 2}}},
        {"an insert and a delete never join",
         {{I, 5, 2, true, 10}, {D, 4, 1, true, 9}},
         {{I, 5, 2, true, 10}, {D, 4, 1, true, 9}}},
        {"different stores",
         {{D, 1, 1, false, 1}, {D, 1, 2, true, 1}},
         {{D, 1, 1, false, 1}, {D, 1, 2, true, 1}}},
        {"a change between keeps adjacent ones apart",
         {{D, 1, 1, false, 1}, {D, 1, 3, true, 0}, {D, 1, 2, false, 2}},
         {{D, 1, 1, false, 1}, {D, 1, 3, true, 0}, {D, 1, 2, false, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiEditChangeGroupImp group;
        for (const ChangeView& v : c.added)
            group.AddChange(XiMake<XiEditChangeImp>(v.op, v.position, v.length, v.inAdd ? 1 : 0, v.offset));
        EXPECT_EQ(Changes(group), c.kept);
    }
}

TEST(EditChangeGroup, ClassIdentity) {
    auto change = XiMake<XiEditChangeImp>(I, 0, 1, 1, 0);
    EXPECT_TRUE(change->IsKindOf(XiEditChangeImp::StaticTypeId()));
    EXPECT_FALSE(change->IsKindOf(XiEditChangeGroupImp::StaticTypeId()));
}

// Edits whose undo went wrong when changes were joined on their store
// ranges alone.
TEST(EditChangeGroup, UndoOfJoinedEditsRestoresTheText) {
    struct Case {
        const char* name;
        const char* text;
        void (*edit)(XiEditBufferImp&);
        const char* edited;
    } cases[] = {
        {"backspacing before a short piece", "abcdefgh",
         [](XiEditBufferImp& b) {
             TypeAt(b, "XY", 8); // a piece of its own after the loaded text
             b.BeginGroup();
             // Removes h, g and f from "abcdefghXY". The joined change must start at 5: undone at
             // 7, where the first deletion was, it would give "abcdeXYfgh".
             for (int32_t p : {7, 6, 5})
                 b.Delete(p, 1, true);
             b.EndGroup();
         },
         "abcdeXY"},
        {"one group inserting at two line starts", "one\ntwo\n",
         [](XiEditBufferImp& b) {
             b.BeginGroup();
             b.InsertText(XiString("//"), 0, false);
             // The first insertion makes the line "//one\n" six characters long, so the second
             // line now starts at 6. The two insertions are neighbours in the add store, but
             // undoing them as one run of four at 0 would take out "//on".
             b.InsertText(XiString("//"), 6, false);
             b.EndGroup();
         },
         "//one\n//two\n"},
        {"deleting across text typed into the middle", "abcdef",
         [](XiEditBufferImp& b) {
             TypeAt(b, "XYZ", 3);
             // Deletes "c", "XYZ" and "d" from "abcXYZdef". "c" and "d" are neighbours in the
             // loaded store, yet they have to stay separate changes because "XYZ" was removed
             // between them.
             DeleteAt(b, 2, 5);
         },
         "abef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = BufferWith(c.text);
        // Taken before the edit, so the loop below undoes just the steps the edit made, however
        // many there are.
        const int32_t steps = buffer->GetUndoPos();
        c.edit(*buffer);
        EXPECT_EQ(Text(*buffer), c.edited);
        while (buffer->GetUndoPos() > steps)
            ASSERT_TRUE(buffer->Undo());
        EXPECT_EQ(Text(*buffer), c.text);
        while (buffer->Redo()) {
        }
        EXPECT_EQ(Text(*buffer), c.edited);
        CheckIndex(*buffer);
    }
}

} // namespace
