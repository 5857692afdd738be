#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xi/classes/resource_fixture.h"
#include "xi/classes/menu.h"
#include "xi/classes/toolbar.h"
#include "xi/classes/window.h"
#include "xin/menu.h"
#include "xin/toolbar.h"

namespace xi_test {
namespace {

XiMenuItemImp Item(const char* text, int32_t id) {
    return XiMenuItemImp(XiString(text), XiString(), id, true, false, false);
}

std::vector<std::string> Texts(const XinMenuItem* items, int32_t count) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i)
        out.push_back(items[i].text ? items[i].text : "");
    return out;
}

std::vector<std::string> Texts(const XiMenuImp& menu) {
    return Texts(menu.GetMenu()->items, menu.GetMenu()->count);
}

// A menu and a document window whose live menu bar is given.
class MenuTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        XinBarStateFolderSet(dir.c_str());
        window = XiMake<XiWindowImp>(DocRecord());
    }
    void TearDown() override {
        window.Reset();
        XinBarStateFolderSet(nullptr);
        ResourceTest::TearDown();
    }
    XiHandle<XiWindowImp> window;
};

TEST_F(MenuTest, InsertingAndRemovingByPosition) {
    XiHandle<XiMenuImp> menu = XiMake<XiMenuImp>(XiString("Bar"));
    EXPECT_FALSE(menu->RemoveItem(-1)) << "nothing to remove";
    struct Case {
        const char* text;
        int32_t position;
        bool answer;
        std::vector<std::string> after;
    } const cases[] = {
        {"a", 0, true, {"a"}},
        {"c", 1, true, {"a", "c"}},  // at the count: appended
        {"x", 3, false, {"a", "c"}}, // count + 1
        {"b", 1, true, {"a", "b", "c"}},
        {"d", -1, true, {"a", "b", "c", "d"}},
        {"y", -2, false, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(menu->InsertItem(Item(c.text, 1), c.position), c.answer);
        EXPECT_EQ(Texts(*menu), c.after);
    }
    EXPECT_TRUE(menu->RemoveItem(-1));
    EXPECT_TRUE(menu->RemoveItem(0));
    EXPECT_FALSE(menu->RemoveItem(2));
    EXPECT_EQ(Texts(*menu), (std::vector<std::string>{"b", "c"}));
    menu->RemoveAll();
    EXPECT_EQ(menu->GetItemCount(), 0);
}

TEST_F(MenuTest, SearchIsPreOrderAndAnswersViews) {
    XiHandle<XiMenuImp> menu = XiMake<XiMenuImp>(XiString("Bar"));
    XiMenuItemImp file = Item("File", 10);
    ASSERT_TRUE(file.InsertItem(Item("Open", 11), -1));
    ASSERT_TRUE(file.InsertItem(Item("Twin", 30), -1));
    ASSERT_TRUE(menu->InsertItem(file, -1));
    ASSERT_TRUE(menu->InsertItem(Item("Twin", 30), -1));
    ASSERT_TRUE(menu->InsertItem(Item("Edit", 20), -1));

    XiHandle<XiMenuItemImp> found = menu->FindItem(30);
    ASSERT_TRUE(found.IsSet());
    EXPECT_EQ(found->GetRecord(), &menu->GetMenu()->items[0].children[1])
        << "the submenu of an earlier item comes before a later top-level item";
    EXPECT_FALSE(found->IsOwned());
    EXPECT_EQ(menu->FindItemByText(XiString("Edit"))->GetId(), 20);
    EXPECT_TRUE(menu->FindItemByText(XiString("edit")).IsNull()) << "texts compare case-sensitively";
    EXPECT_TRUE(menu->FindItem(99).IsNull());

    // A view changes the menu's own record; a copy does not.
    found->SetText(XiString("Renamed"));
    EXPECT_STREQ(menu->GetMenu()->items[0].children[1].text, "Renamed");
    XiHandle<XiMenuItemImp> copy = XiMake<XiMenuItemImp>(*menu->FindItem(10));
    EXPECT_TRUE(copy->IsOwned());
    copy->SetId(77);
    EXPECT_EQ(menu->GetMenu()->items[0].tag, 10);
    EXPECT_EQ(copy->FindItem(11)->GetId(), 11) << "the copy holds the submenu too";
    EXPECT_EQ(copy->FindItem(77).Get(), copy.Get()) << "an item that matches answers itself";
}

TEST_F(MenuTest, SettersReachTheLiveMenuOfTheWindowWhetherOrNotTheItemIsHere) {
    XiHandle<XiMenuImp> bar = XiMake<XiMenuImp>(XiString("Bar"));
    XiMenuItemImp file = Item("File", 10);
    XiMenuItemImp check("Check", "", 7, true, true, false);
    ASSERT_TRUE(file.InsertItem(check, -1));
    ASSERT_TRUE(bar->InsertItem(file, -1));
    ASSERT_TRUE(bar->SetInWindow(window, true));

    XiHandle<XiMenuImp> other = XiMake<XiMenuImp>(XiString("Other"));
    EXPECT_FALSE(other->SetItemEnabled(window, 7, false)) << "not in this menu";
    EXPECT_EQ(XinWindowMenuItemIsEnabled(DocRecord(), 7), 0) << "greyed in the window all the same";

    EXPECT_TRUE(bar->SetItemChecked(window, 7, true));
    EXPECT_EQ(XinWindowMenuItemIsChecked(DocRecord(), 7), 1);
    EXPECT_EQ(bar->FindItem(7)->GetRecord()->checked, 1);
    EXPECT_TRUE(bar->SetItemText(window, 7, XiString("Mark")));
    EXPECT_STREQ(XinWindowMenuItemTextGet(DocRecord(), 7), "Mark");
    EXPECT_STREQ(bar->FindItem(7)->GetRecord()->text, "Mark");
    EXPECT_TRUE(bar->SetItemHelp(XiHandle<XiWindowImp>(), 7, XiString("Marks it")));
    EXPECT_STREQ(bar->FindItem(7)->GetRecord()->help_text, "Marks it");

    // The window's menu read back is a copy of what it shows.
    XiHandle<XiMenuImp> fromWindow = XiMake<XiMenuImp>(window);
    ASSERT_TRUE(fromWindow->FindItem(7).IsSet());
    EXPECT_EQ(fromWindow->FindItem(7)->GetRecord()->enabled, 0);
    other->ReplaceFromWindow(window);
    EXPECT_EQ(Texts(*other), (std::vector<std::string>{"File"}));
}

TEST_F(MenuTest, IteratorInsertKeepsItsPlaceOnTheSameItem) {
    XiHandle<XiMenuImp> menu = XiMake<XiMenuImp>(XiString("Bar"));
    ASSERT_TRUE(menu->InsertItem(Item("a", 1), -1));
    ASSERT_TRUE(menu->InsertItem(Item("c", 3), -1));
    XiHandle<XiMenuIterImp> it = XiMake<XiMenuIterImp>(menu);
    ASSERT_TRUE(it->First());
    ASSERT_TRUE(it->Next());
    EXPECT_EQ(it->Current()->GetId(), 3);
    ASSERT_TRUE(it->Insert(Item("b", 2)));
    EXPECT_EQ(it->Current()->GetId(), 3) << "still on the item it was on";
    EXPECT_FALSE(it->Next()) << "past the last item";
    EXPECT_EQ(Texts(*menu), (std::vector<std::string>{"a", "b", "c"}));

    ASSERT_TRUE(it->Last());
    ASSERT_TRUE(it->InsertAfter(Item("d", 4)));
    ASSERT_TRUE(it->Prev());
    EXPECT_TRUE(it->Remove());
    EXPECT_EQ(Texts(*menu), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(it->GetCount(), 3);

    XiHandle<XiMenuIterImp> sub = XiMake<XiMenuIterImp>(menu->FindItem(1));
    EXPECT_FALSE(sub->First());
    EXPECT_FALSE(sub->Last());
    EXPECT_EQ(sub->GetPosition(), 0);
    ASSERT_TRUE(sub->Insert(Item("inner", 9)));
    EXPECT_EQ(menu->GetMenu()->items[0].child_count, 1);
}

TEST_F(MenuTest, AcceleratorsKeepPlainCharactersAndMapEditingKeys) {
    XiMenuItemImp item = Item("Delete", 5);
    item.AddAccelerator(127, true, false, false); // the delete key
    item.AddAccelerator('d', false, false, false);
    const XinMenuItem* record = item.GetRecord();
    ASSERT_EQ(record->accel_count, 2);
    EXPECT_EQ(record->accels[0].virtual_key, 1);
    EXPECT_EQ(record->accels[0].control, 1);
    EXPECT_EQ(record->accels[1].virtual_key, 0);
    EXPECT_EQ(record->accels[1].key, 'd');
}

// Toolbars of the main frame ----------------------------------------------

XiHandle<XiToolBarButtonImp> Button(int32_t id, const XiString& bitmap, const XiString& dir, int32_t kind) {
    return XiMake<XiToolBarButtonImp>(id, XiString("tip"), XiString("help"), true, true, false, bitmap, dir,
                                      kind);
}

TEST_F(MenuTest, ToolbarNamesAreUniqueIgnoringCase) {
    XiHandle<XiMenuImp> menu = XiMake<XiMenuImp>(XiString("Bar"));
    EXPECT_TRUE(menu->AddToolBar(XiString("Main"), -1, 1, 0, 0, false));
    EXPECT_FALSE(menu->AddToolBar(XiString("MAIN"), -1, 1, 0, 0, false));
    EXPECT_FALSE(menu->AddToolBar(XiString(""), -1, 1, 0, 0, false));
    XiHandle<XiMenuImp> other = XiMake<XiMenuImp>(XiString("Other"));
    EXPECT_FALSE(other->AddToolBar(XiString("Main"), -1, 1, 0, 0, false)) << "the frame knows the name";
    EXPECT_EQ(menu->GetToolBarCount(), 1);
    XinToolbarDef* made = XinToolbarGet("Main");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->allowed_sides, 16) << "sides below 0 allow every side";
    ASSERT_TRUE(menu->AddToolBar(XiString("Tools"), 4, 4, 0, 0, false));
    menu->ShowToolBars(false, window);
    EXPECT_EQ(MainFrameToolbarGet("Main")->shown, 0);
    EXPECT_EQ(MainFrameToolbarGet("Tools")->shown, 0);
    menu->ShowToolBars(true, window);
    EXPECT_EQ(MainFrameToolbarGet("Main")->shown, 1);
    EXPECT_EQ(MainFrameToolbarGet("Tools")->shown, 1);

    menu->DestroyToolBars();
    EXPECT_EQ(menu->GetToolBarCount(), 0);
    EXPECT_EQ(XinToolbarGet("Main"), nullptr);
    EXPECT_EQ(XinToolbarGet("Tools"), nullptr);
    EXPECT_TRUE(other->AddToolBar(XiString("Main"), 3, 2, 0, 0, true)) << "the name is free again";
}

TEST_F(MenuTest, ButtonsNeedAPictureExceptSeparators) {
    XiHandle<XiMenuImp> menu = XiMake<XiMenuImp>(XiString("Bar"));
    ASSERT_TRUE(menu->AddToolBar(XiString("Main"), -1, 1, 0, 0, false));
    XinToolbarDef* toolbar = XinToolbarGet("Main");
    ASSERT_NE(toolbar, nullptr);
    struct Case {
        const char* name;
        XiHandle<XiToolBarButtonImp> button;
        bool added;
    } const cases[] = {
        {"picture", Button(65, XiString("tile.bmp"), Dir(), 4), true},
        {"picture without file", Button(66, XiString(), Dir(), 4), false},
        {"picture not found", Button(67, XiString("missing.bmp"), Dir(), 5), false},
        {"separator", Button(0, XiString(), Dir(), 12), true},
        {"other kind", Button(68, XiString("tile.bmp"), Dir(), 7), false},
        {"negative id", Button(-1, XiString("tile.bmp"), Dir(), 6), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = toolbar->button_count;
        EXPECT_EQ(c.button->AddTo(toolbar), c.added);
        EXPECT_EQ(toolbar->button_count, before + (c.added ? 1 : 0));
    }
    EXPECT_EQ(XinToolbarCommandExists(65), 1);
    EXPECT_TRUE(menu->HasCommand(65)) << "a toolbar button carries it";
    EXPECT_FALSE(menu->HasCommand(66));

    XiHandle<XiToolBarButtonImp> later = Button(69, XiString("tile.bmp"), Dir(), 4);
    EXPECT_FALSE(menu->AddToolBarButton(XiString("Nowhere"), *later));
    EXPECT_TRUE(menu->AddToolBarButton(XiString("main"), *later));
    EXPECT_EQ(XinToolbarCommandExists(69), 1);
    XiHandle<XiToolBarButtonImp> refused = Button(70, XiString(), Dir(), 4);
    EXPECT_TRUE(menu->AddToolBarButton(XiString("Main"), *refused)) << "true whatever the button answers";
    EXPECT_EQ(XinToolbarCommandExists(70), 0);
}

} // namespace
} // namespace xi_test
