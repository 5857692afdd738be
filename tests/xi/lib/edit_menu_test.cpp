#include <string>

#include "platform/gdi/clipboard.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/lib/access.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/edit_menu.h"
#include "xi/lib/focus.h"
#include "xi/lib/list_events.h"
#include "xi/lib/preferences.h"
#include "xi/list/list_record.h"
#include "xi/text/field.h"
#include "xin/menu.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

namespace xi_test {
namespace {

class EditMenuTest : public XiLibTest {
protected:
    void SetUp() override {
        XiLibTest::SetUp();
        doc->DestroyWindow(); // without the fixture's document the frame shows its own bar
        plat::PumpUntilIdle();
        doc = nullptr;
        menu = XinMenuCreate(nullptr);
        XinMenuItem* edit = XinMenuItemCreate("&Edit", nullptr);
        edit->enabled = 1;
        const struct {
            const char* text;
            int32_t tag;
        } items[] = {
            {"Cu&t", kXiTagCut}, {"&Copy", kXiTagCopy}, {"&Paste", kXiTagPaste}, {"C&lear", kXiTagClear}};
        int32_t i = 0;
        for (const auto& item : items) {
            XinMenuItem* it = XinMenuItemCreate(item.text, nullptr);
            it->tag = item.tag; // built greyed
            XinMenuItemSubInsert(edit, i++, it);
            XinMenuItemDestroy(it);
        }
        XinMenuItemInsert(menu, 0, edit);
        XinMenuItemDestroy(edit);
        ASSERT_EQ(XinWindowMenuSet(frame_record, menu, 1), 1);
        if (plat::OpenClipboard(nullptr)) {
            plat::EmptyClipboard();
            plat::CloseClipboard();
        }
    }
    void TearDown() override {
        XinMenuFree(menu);
        XiLibTest::TearDown();
    }
    // An interface definition whose edit menu is the test frame's.
    XiObjDef* EditMenuDef() {
        XiObjDef* def = ItfDef();
        auto* id = static_cast<XiItfDef*>(def->type_def);
        id->edit_menu = 1;
        id->menu_window = reinterpret_cast<uintptr_t>(frame_record);
        return def;
    }
    // A field (id 5) of the definition that takes the edit commands.
    static void AddEditField(XiObjDef* def) {
        XiObjDef* f = FieldDef(def, 5, {20, 10, 40, 200});
        static_cast<XiFieldDef*>(f->type_def)->attrib |= 0x2;
    }
    // The interface's window made the active one.
    static void Activate(XiObj* itf) {
        XinWindowActivate(XiItfDataOf(itf)->window);
        plat::PumpUntilIdle();
    }
    XiObj* MakeWithField(XiObj** field) {
        XiObjDef* def = EditMenuDef();
        AddEditField(def);
        XiObj* itf = Make(def);
        *field = xi_get_obj(itf, 5);
        Activate(itf);
        return itf;
    }
    bool On(int32_t tag) const { return XinWindowMenuItemIsEnabled(frame_record, tag) != 0; }
    void Command(XiObj* itf, int32_t tag) {
        XinEvent e = XinEventMake(XinEventMenuCommand);
        e.v.command.tag = static_cast<uint32_t>(tag);
        xi_event(XiItfDataOf(itf)->window, &e);
    }
    XinMenu* menu = nullptr;
};

TEST_F(EditMenuTest, TheItemsFollowTheSelectionAndTheClipboard) {
    XiObj* field = nullptr;
    XiObj* itf = MakeWithField(&field);
    if (XinWindowGetActive() != XiItfDataOf(itf)->window)
        GTEST_SKIP() << "the window system gives no active window";
    ASSERT_EQ(xi_get_focus(itf), field);
    xi_set_text(field, "copy me");
    XiEditMenuUpdate();
    EXPECT_FALSE(On(kXiTagCopy));
    EXPECT_FALSE(On(kXiTagPaste)) << "the clipboard is empty";
    xi_set_sel(field, 0, 4);
    XiEditMenuUpdate();
    EXPECT_TRUE(On(kXiTagCut));
    EXPECT_TRUE(On(kXiTagCopy));
    EXPECT_TRUE(On(kXiTagClear));
    Command(itf, kXiTagCopy);
    EXPECT_TRUE(On(kXiTagPaste)) << "after a copy the clipboard holds text";
    // Paste replaces the selection with the copied "copy".
    xi_set_sel(field, 5, 7);
    Command(itf, kXiTagPaste);
    EXPECT_STREQ(xi_get_text(field, nullptr, 0), "copy copy");
    EXPECT_EQ(XiItfDataOf(itf)->pasting, 0);
}

// With preference 44 on, a paste is one insert and one change event; off,
// every byte travels as a key of its own.
TEST_F(EditMenuTest, APasteIsOneInsertWhileThePreferenceAllowsIt) {
    XiObj* field = nullptr;
    XiObj* itf = MakeWithField(&field);
    if (XinWindowGetActive() != XiItfDataOf(itf)->window)
        GTEST_SKIP() << "the window system gives no active window";
    ASSERT_EQ(xi_get_focus(itf), field);
    const intptr_t before = xi_get_pref(kXiPrefWholePaste);
    const struct {
        intptr_t preference;
        size_t keys;
    } cases[] = {{1, 0}, {0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preference);
        xi_set_pref(kXiPrefWholePaste, c.preference);
        xi_set_text(field, "");
        XinClipboardPut(0, 3, "abc");
        plat::PumpUntilIdle();
        Events().clear();
        Command(itf, kXiTagPaste);
        plat::PumpUntilIdle();
        EXPECT_STREQ(xi_get_text(field, nullptr, 0), "abc");
        size_t keys = 0, changes = 0;
        for (const SeenEvent& e : Events()) {
            keys += e.type == 0 && e.obj == field;
            changes += e.type == kXiEventFieldChanged && e.obj == field;
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_GE(changes, 1u);
        if (c.preference) {
            EXPECT_EQ(changes, 1u) << "one change for the whole text";
        }
    }
    xi_set_pref(kXiPrefWholePaste, before);
}

// A self-drawn focus control handles the commands itself (a tree pastes into
// the field it edits in place): Paste follows the clipboard, cut and copy
// stay off, and the command changes nothing at this level.
TEST_F(EditMenuTest, ASelfDrawnFocusIsOfferedPasteByTheClipboard) {
    XiObjDef* def = EditMenuDef();
    XiObjDef* area = AddDef(def, XIT_SELF_DRAWN, 5, nullptr);
    auto* sd = TypeDef<XiSelfDrawnDef>(area);
    sd->pixel_rect = {10, 10, 40, 200};
    sd->attrib = kXiAttrVisible | kXiAttrEnabled;
    area->type_def = sd;
    XiObj* itf = Make(def);
    Activate(itf);
    if (XinWindowGetActive() != XiItfDataOf(itf)->window)
        GTEST_SKIP() << "the window system gives no active window";
    ASSERT_TRUE(xi_focus_set(xi_get_obj(itf, 5), 0));
    XiEditMenuUpdate();
    EXPECT_FALSE(On(kXiTagPaste)) << "the clipboard is empty";
    XinClipboardPut(0, 3, "abc");
    XiEditMenuUpdate();
    EXPECT_TRUE(On(kXiTagPaste));
    EXPECT_FALSE(On(kXiTagCopy));
    EXPECT_FALSE(On(kXiTagCut));
    Command(itf, kXiTagPaste);
    EXPECT_EQ(XiItfDataOf(itf)->pasting, 0);
}

TEST_F(EditMenuTest, ClearAndCutDeleteOnlyASelection) {
    struct Row {
        const char* name;
        int32_t tag, start, stop;
        const char* after;
        bool on_clipboard;
    } rows[] = {{"clear without a selection sends nothing", kXiTagClear, 3, 3, "abcdef", false},
                {"clear deletes the selection", kXiTagClear, 1, 3, "adef", false},
                {"cut copies and deletes", kXiTagCut, 0, 2, "cdef", true}};
    XiObj* field = nullptr;
    XiObj* itf = MakeWithField(&field);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        xi_set_text(field, "abcdef");
        xi_set_sel(field, row.start, row.stop);
        const int chars_before = CountEvents(itf, kXiEventXinPre);
        Command(itf, row.tag);
        EXPECT_STREQ(xi_get_text(field, nullptr, 0), row.after);
        if (row.start == row.stop) {
            EXPECT_EQ(CountEvents(itf, kXiEventXinPre) - chars_before, 1) << "only the menu command itself";
        }
        EXPECT_EQ(XinClipboardFormatAvailable(0) != 0, row.on_clipboard);
    }
}

// The commands reach a focus cell whose column takes them, as they reach a
// field, and the cell's text (what its owner reads) holds a paste made in
// one insert; a cell of a column without the attribute is left alone.
TEST_F(EditMenuTest, CutCopyAndPasteReachAFocusCellOfAColumnThatTakesThem) {
    XiObjDef* def = EditMenuDef();
    XiObjDef* l = xi_add_list_def(def, 30, 6, 2, 160, kXiAttrVisible | kXiAttrEnabled, 0, 0, 0, 0, 0, 11);
    xi_add_column_def(l, 40, kXiAttrVisible | kXiAttrEnabled | 0x2, 1, 10, 20, "takes");
    xi_add_column_def(l, 41, kXiAttrVisible | kXiAttrEnabled, 2, 10, 20, "plain");
    XiObj* itf = Make(def);
    XiObj* list = xi_get_obj(itf, 30);
    ASSERT_NE(list, nullptr);
    for (int32_t r = 0; r < 6; ++r)
        xi_insert_row(list, 100 + r, 0);
    Activate(itf);
    const struct {
        const char* name;
        int32_t column, tag;
        const char* after;
        const char* clipboard; // null: as before
    } rows[] = {
        {"copy", 0, kXiTagCopy, "abcdef", "bc"},
        {"cut", 0, kXiTagCut, "adef", "bc"},
        {"paste", 0, kXiTagPaste, "axyzdef", nullptr},
        {"a column without the attribute: no cut", 1, kXiTagCut, "abcdef", nullptr},
    };
    int32_t r = 0; // each case on a row of its own, read afresh by the focus
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ++r;
        XinClipboardPut(0, 3, "xyz");
        xi_set_text(XiListCell(list, r, row.column), "abcdef");
        ASSERT_TRUE(xi_focus_set(XiListCell(list, r, row.column), 0));
        XiObj* cell = xi_get_focus(itf);
        ASSERT_EQ(cell->type, XIT_CELL);
        xi_set_sel(cell, 1, 3);
        Command(itf, row.tag);
        cell = xi_get_focus(itf);
        EXPECT_STREQ(xi_get_text(cell, nullptr, 0), row.after);
        int32_t size = 0;
        char* held = static_cast<char*>(XinClipboardGet(0, &size, nullptr, 0));
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(std::string(held, static_cast<size_t>(size)).c_str(),
                  std::string(row.clipboard ? row.clipboard : "xyz"));
        XinMemoryFree(held);
    }
}

// A focus list offers Copy (never Cut or Clear) while it tracks a kind of
// selection, and Paste then follows the clipboard; a plain list, or one
// with nothing selected, offers neither.
TEST_F(EditMenuTest, AFocusListCopiesWhileItsSelectionKindHoldsSomething) {
    XiObj* field = nullptr;
    XiObjDef* def = EditMenuDef();
    AddEditField(def);
    XiObjDef* l = xi_add_list_def(def, 30, 6, 2, 3, kXiAttrVisible | kXiAttrEnabled, 0, 0, 0, 0, 0, 11);
    xi_add_column_def(l, 40, kXiAttrVisible | kXiAttrEnabled, 1, 5, 20, "a");
    XiObj* itf = Make(def);
    field = xi_get_obj(itf, 5);
    XiObj* list = xi_get_obj(itf, 30);
    ASSERT_NE(list, nullptr);
    Activate(itf);
    if (XinWindowGetActive() != XiItfDataOf(itf)->window)
        GTEST_SKIP() << "the window system gives no active window";
    XinClipboardPut(0, 3, "abc");
    const struct {
        const char* name;
        uint32_t kind;
        bool copies;
    } rows[] = {{"plain: the owner selects", kLmKindPlain, false},
                {"nothing selected", kLmKindNone, false},
                {"cells", kLmKindCells, true},
                {"rows", kLmKindRows, true},
                {"columns", kLmKindColumns, true}};
    XiItfData* d = XiItfDataOf(itf);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // From a field with a selection: Cut, Copy, Clear and Paste on.
        d->focus = field;
        xi_set_text(field, "abc");
        xi_set_sel(field, 0, 2);
        XiEditMenuUpdate();
        ASSERT_TRUE(On(kXiTagCut));
        ASSERT_TRUE(On(kXiTagPaste));
        XiListLm(list)->selection_kind = row.kind;
        d->focus = list;
        XiEditMenuUpdate();
        EXPECT_EQ(On(kXiTagCopy), row.copies);
        EXPECT_EQ(On(kXiTagPaste), row.copies) << "the clipboard holds text";
        EXPECT_FALSE(On(kXiTagCut));
        EXPECT_FALSE(On(kXiTagClear));
        EXPECT_EQ(d->cut_copy_state, row.copies ? 2u : 0u);
    }
    d->focus = field;
}

} // namespace
} // namespace xi_test
