#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xi/classes/resource_fixture.h"
#include "xi/classes/id_list.h"
#include "xi/classes/menu_defs.h"
#include "xin/toolbar.h"

namespace xi_test {
namespace {

class MenuDefsTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        XinBarStateFolderSet(dir.c_str());
        ids = XiMake<XiIdListImp>(1);
    }
    void TearDown() override {
        menus.clear(); // their toolbars go before the frame
        XinBarStateFolderSet(nullptr);
        ResourceTest::TearDown();
    }
    XiResMenuImp& Read(const std::string& text) {
        XiResource reader = Reader(text, MenuSchema());
        menus.push_back(XiHandle<XiResMenuImp>(new XiResMenuImp(XiString("Bar"), *reader, *ids)));
        return *menus.back();
    }
    std::string Picture() const { return "\"" + (dir / "tile.bmp").string() + "\""; }
    static std::vector<uint32_t> Commands(const char* toolbar) {
        std::vector<uint32_t> out;
        const XinToolbarDef* def = XinToolbarGet(toolbar);
        for (int32_t i = 0; def && i < def->button_count; ++i)
            out.push_back(def->buttons[i].command);
        return out;
    }

    XiHandle<XiIdListImp> ids;
    std::vector<XiHandle<XiResMenuImp>> menus;
};

TEST_F(MenuDefsTest, ItemsWithoutIdTakeTheNextFreeOneAfterTheirProperties) {
    XiResMenuImp& menu =
        Read("Item{Text(\"File\") Item{Text(\"Open\") Id(7)} Item{Text(\"Save\")} Separator()} "
             "Item{Text(\"Edit\") Id(7)}");
    const XinMenu* record = menu.GetMenu();
    ASSERT_EQ(record->count, 2);
    const XinMenuItem& file = record->items[0];
    ASSERT_EQ(file.child_count, 3);
    EXPECT_STREQ(file.children[0].text, "Open");
    EXPECT_EQ(file.children[0].tag, 7);
    EXPECT_EQ(file.children[1].tag, 1) << "Save, the first to take one";
    EXPECT_EQ(file.children[2].tag, 2);
    EXPECT_EQ(file.children[2].separator, 1);
    EXPECT_EQ(file.tag, 3) << "the item itself after its properties";
    EXPECT_EQ(record->items[1].tag, 7) << "a duplicate explicit id stays on the item";
    EXPECT_TRUE(IdsOf(errors).empty());
}

TEST_F(MenuDefsTest, AnIdGivenTwiceIsRecordedOnce) {
    XiResMenuImp& menu = Read("Item{Id(5) Id(7) Id(7)}");
    EXPECT_EQ(menu.GetMenu()->items[0].tag, 7);
    EXPECT_FALSE(ids->Add(7)) << "7 is in use";
    EXPECT_TRUE(ids->Remove(7));
    EXPECT_FALSE(ids->Remove(7)) << "recorded once";
    EXPECT_TRUE(ids->Add(5)) << "the replaced id was given back";
}

TEST_F(MenuDefsTest, FlagsAndAccelerators) {
    XiResMenuImp& menu = Read("Item{Text(\"Bold\") Help(\"Makes it bold\") Disabled(true) Checkable(true) "
                              "Checked(true) Accelerator{Key(66) Control(true)} Accelerator{Shift(true)} "
                              "Accelerator{Key(67) Junk(1)} Junk(2)} Junk(3)");
    const XinMenuItem& item = menu.GetMenu()->items[0];
    EXPECT_STREQ(item.help_text, "Makes it bold");
    EXPECT_EQ(item.enabled, 0);
    EXPECT_EQ(item.checkable, 1);
    EXPECT_EQ(item.checked, 1);
    ASSERT_EQ(item.accel_count, 2) << "an accelerator without key adds none";
    EXPECT_EQ(item.accels[0].control, 1);
    EXPECT_EQ(IdsOf(errors), (std::vector<int32_t>{618, 618, 618}));
}

TEST_F(MenuDefsTest, ToolbarOptionsApplyToTheNextNameAndButtonsToTheLastName) {
    Read("ToolBars{Push{Bitmap(" + Picture() +
         ")} Dock(Top) Dock(Left) Dock(Top) Initial(Bottom) Place1(3) "
         "Place2(4) Hidden(true) Name(\"First\") Push{Bitmap(" +
         Picture() +
         ") Id(101)} Separator() "
         "Name(\"Second\") Check{Bitmap(" +
         Picture() +
         ") Text(\"Go\") Help(\"Goes\") Id(102) Checked(true)} "
         "Radio{Bitmap(" +
         Picture() + ")}}");
    const XinToolbarDef* first = XinToolbarGet("First");
    const XinToolbarDef* second = XinToolbarGet("Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->allowed_sides, 5) << "top and left, top counted once";
    EXPECT_EQ(first->initial_side, 2);
    EXPECT_EQ(first->window_owned, 1) << "hidden";
    EXPECT_EQ(second->allowed_sides, 16) << "docking sides do not carry over";
    EXPECT_EQ(second->initial_side, 1);
    EXPECT_EQ(second->window_owned, 0);
    EXPECT_EQ(second->row, 3) << "placements carry over";
    EXPECT_EQ(second->column, 4);
    EXPECT_EQ(Commands("First"), (std::vector<uint32_t>{101, 0}));
    // The button before any name took id 1 and went nowhere; the last one takes 2.
    EXPECT_EQ(Commands("Second"), (std::vector<uint32_t>{102, 2}));
    EXPECT_STREQ(second->buttons[0].tooltip, "Go");
    EXPECT_STREQ(second->buttons[0].status_text, "Goes");
    EXPECT_TRUE(IdsOf(errors).empty());
}

TEST_F(MenuDefsTest, InitialSideCodes) {
    struct Case {
        const char* side;
        int32_t code;
    } const cases[] = {{"Bottom", 2},   {"Left", 4}, {"Right", 8},
                       {"Floating", 0}, {"Top", 1},  {"Elsewhere", 1}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        const std::string name = "Bar" + std::to_string(n++);
        Read(std::string("ToolBars{Initial(") + c.side + ") Name(\"" + name + "\")}");
        ASSERT_NE(XinToolbarGet(name.c_str()), nullptr);
        EXPECT_EQ(XinToolbarGet(name.c_str())->initial_side, c.code);
    }
}

TEST_F(MenuDefsTest, DockingSidesAreBitsAndNoneClearsThem) {
    struct Case {
        const char* docks;
        int32_t sides;
    } const cases[] = {{"Dock(Bottom) Dock(Right)", 10},
                       {"Dock(Every)", 16},
                       {"Dock(Top) Dock(None)", 0},
                       {"Dock(Elsewhere)", 0}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.docks);
        const std::string name = "Dock" + std::to_string(n++);
        Read(std::string("ToolBars{") + c.docks + " Name(\"" + name + "\")}");
        ASSERT_NE(XinToolbarGet(name.c_str()), nullptr);
        EXPECT_EQ(XinToolbarGet(name.c_str())->allowed_sides, c.sides);
    }
}

TEST_F(MenuDefsTest, DefinitionErrorsAreReportedAndReadingGoesOn) {
    Read("ToolBars{Name(\"Main\") Push{Bitmap(" + Picture() +
         ") Id(0)} Push{Bitmap(\"missing.bmp\") Id(9)} "
         "Name(\"MAIN\") Push{Bitmap(" +
         Picture() + ") Id(10)} Junk(1)}");
    EXPECT_EQ(IdsOf(errors), (std::vector<int32_t>{760, 602, 602, 618}));
    EXPECT_TRUE(Commands("Main").empty()) << "id 0 is refused, a missing picture leaves an empty name that "
                                             "AddTo refuses, and after a name that "
                                             "failed buttons go nowhere";
}

TEST_F(MenuDefsTest, ACopyKeepsTheItemsAndNotTheToolbars) {
    XiResMenuImp& menu = Read("Item{Text(\"File\")} ToolBars{Name(\"Main\")}");
    XiResMenuImp copy(menu);
    EXPECT_EQ(copy.GetItemCount(), 1);
    EXPECT_NE(copy.GetMenu(), menu.GetMenu());
    EXPECT_EQ(copy.GetToolBarCount(), 0);
    EXPECT_EQ(menu.GetToolBarCount(), 1);
}

} // namespace
} // namespace xi_test
