#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xi/classes/resource_fixture.h"
#include "xi/base/font.h"
#include "xi/classes/event_records.h"
#include "xi/classes/line_edit.h"
#include "xi/classes/window.h"

namespace xi_test {
namespace {

constexpr int32_t kRight = XiLineEditImp::kKeyRight;
constexpr int32_t kLeft = XiLineEditImp::kKeyLeft;
constexpr int32_t kShiftRight = -kRight; // a step with shift held
constexpr int32_t kShiftLeft = -kLeft;
constexpr int32_t kSelectAll = 0;

class LineEditTest : public ResourceTest {};

// Keys from the start of 'abc' (caret 0, nothing selected); each case gives
// the text, the caret and the selection afterwards.
TEST_F(LineEditTest, KeysMoveTheCaretGrowTheSelectionAndReplaceIt) {
    struct Case {
        const char* name;
        std::vector<int32_t> keys;
        const char* text;
        int32_t caret, start, end;
    } const cases[] = {
        {"select all", {kSelectAll}, "abc", 0, 0, 3},
        {"typing replaces the selection", {kSelectAll, 'x'}, "x", 1, -1, -1},
        {"typing inserts at the caret", {kRight, 'x'}, "axbc", 2, -1, -1},
        {"right to the end", {kRight, kRight, kRight, kRight}, "abc", 3, -1, -1},
        {"shift right at the end does nothing", {kRight, kRight, kRight, kShiftRight}, "abc", 3, -1, -1},
        {"shift right grows the selection", {kShiftRight, kShiftRight}, "abc", 2, 0, 2},
        {"shift left shrinks it again", {kShiftRight, kShiftRight, kShiftLeft}, "abc", 1, 0, 1},
        {"shift left at the start does nothing", {kShiftLeft}, "abc", 0, -1, -1},
        {"shift left before the anchor", {kRight, kRight, kShiftLeft, kShiftLeft}, "abc", 0, 0, 2},
        {"left with a selection goes to its start",
         {kRight, kShiftRight, kShiftRight, kLeft},
         "abc",
         1,
         -1,
         -1},
        {"right with a selection goes to its end", {kRight, kRight, kShiftLeft, kRight}, "abc", 2, -1, -1},
        {"right after select all", {kSelectAll, kRight}, "abc", 3, -1, -1},
        {"left after select all", {kSelectAll, kLeft}, "abc", 0, -1, -1},
        {"key 200 is ignored", {200}, "abc", 0, -1, -1},
        {"a control character is ignored", {'\t', 10}, "abc", 0, -1, -1},
        {"typing into a shift selection", {kRight, kShiftRight, 'Z'}, "aZc", 2, -1, -1},
    };
    XiFontHandle font;
    XiFontGet(font, 0, 10, false, false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto edit = XiMake<XiLineEditImp>(XiHandle<XiWindowImp>(), XiRect{0, 0, 20, 100}, font);
        edit->SetText(XiString("abc"));
        for (int32_t key : c.keys) {
            if (key == kSelectAll) {
                edit->SelectAll();
                continue;
            }
            XiKeyEvent record;
            record.key = key < 0 ? -key : key;
            record.shift = key < 0;
            EXPECT_FALSE(edit->OnKey(record)) << "every key goes on to the owner";
        }
        EXPECT_STREQ(edit->GetText().c_str(), c.text);
        EXPECT_EQ(edit->GetCaret(), c.caret);
        EXPECT_EQ(edit->GetSelectionStart(), c.start);
        EXPECT_EQ(edit->GetSelectionEnd(), c.end);
        const std::string before(edit->GetText().c_str(), static_cast<size_t>(edit->GetCaret()));
        EXPECT_EQ(edit->GetCaretOffset(),
                  font->TextWidth(before.c_str(), static_cast<int32_t>(before.size())))
            << "the caret's pixel offset follows its index";
    }
}

TEST_F(LineEditTest, TheCaretShowsOnlyWithTheFocus) {
    XiFontHandle font;
    XiFontGet(font, 0, 10, false, false, false);
    auto edit = XiMake<XiLineEditImp>(XiHandle<XiWindowImp>(), XiRect{0, 0, 20, 100}, font);
    EXPECT_EQ(edit->GetTextColor(), XiColor(0));
    EXPECT_EQ(edit->GetBackColor(), XiColor(0));
    EXPECT_FALSE(edit->HasFocus());
    EXPECT_TRUE(edit->FocusGained());
    EXPECT_TRUE(edit->HasFocus());
    EXPECT_TRUE(edit->IsCaretShown());
    EXPECT_TRUE(edit->FocusLost());
    EXPECT_FALSE(edit->HasFocus());
    EXPECT_FALSE(edit->IsCaretShown());
    edit->Activate();
    EXPECT_TRUE(edit->IsActive()) << "the list's name for gaining the focus";
    edit->Deactivate();
    EXPECT_FALSE(edit->IsActive());
}

} // namespace
} // namespace xi_test
