#include <gtest/gtest.h>

#include "xi/lib/object_events.h"

namespace {

TEST(FieldButtonRectTest, TheButtonStandsOnTheCharacterGridOrInsideTheField) {
    // A character cell 8 pixels wide and 16 high, a field at 0, 80 wide.
    struct Row {
        const char* name;
        bool inside, text_moves;
        int32_t button_width, spacing;
        int32_t button_left, button_right, text_left;
    } rows[] = {{"outside, default width: 13 wide from 91 (gap 2, step 16)", false, false, 0, 0, 91, 104, 0},
                {"inside, the text moves past it", true, true, 0, 0, 0, 13, 16},
                {"inside, the text stays", true, false, 0, 0, 0, 13, 0},
                {"outside with a spacing of 5", false, false, 0, 5, 85, 98, 0},
                {"a width below 6 is raised to 6", false, false, 3, 5, 85, 91, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiRect field{0, 0, 20, 80};
        XiRect button{};
        XiFieldButtonRect(8, 16, 20, row.inside, row.text_moves, row.button_width, row.spacing, &field, &button);
        EXPECT_EQ(button.left, row.button_left);
        EXPECT_EQ(button.right, row.button_right);
        EXPECT_EQ(button.top, 0);
        EXPECT_EQ(button.bottom, 20);
        EXPECT_EQ(field.left, row.text_left);
        EXPECT_EQ(field.right, 80);
    }
}

} // namespace
