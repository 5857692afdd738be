/*
 * Drives the setters on live objects, then first-use initialisation and a few low-level helpers.
 * The setter tests build a definition tree, turn it into objects with Make and reach them through
 * Child by position, counted from 0 in the order of definition. Results are read back through a
 * getter or straight from the type's data record, and refused calls are seen as codes collected in
 * Errors(). The LibUtilityTest cases need no interface and call the helpers directly.
 */
#include "platform/window/test_answerer.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/lib/object_setters.h"
#include "xi/text/field.h"

namespace xi_test {
namespace {

using ObjectSettersTest = XiLibTest;

TEST_F(ObjectSettersTest, CheckingARadioButtonUnchecksTheOthersOfItsContainer) {
    XiObjDef* def = ItfDef();
    XiObjDef* box = ContainerDef(def, 10, {0, 0, 30, 400});
    for (int i = 0; i < 4; ++i)
        ButtonDef(box, 11 + i, kXiBtnRadio, "r", {});
    static_cast<XiBtnDef*>(box->children[0]->type_def)->checked = 1;
    XiObj* itf = Make(def);
    XiObj* c = Child(itf, 0);
    auto states = [&] {
        std::vector<int16_t> out;
        for (int i = 0; i < 4; ++i)
            out.push_back(xi_checked_get(Child(c, i)));
        return out;
    };
    EXPECT_EQ(states(), (std::vector<int16_t>{1, 0, 0, 0}));
    // Any non-zero value checks the button and reads back as 1, not 7. Checking child 2 also
    // clears child 0, which the definition had checked.
    xi_checked_set(Child(c, 2), 7);
    EXPECT_EQ(states(), (std::vector<int16_t>{0, 0, 1, 0}));
    // Unchecking does not pass the mark to a sibling, so a radio group may end with none checked.
    xi_checked_set(Child(c, 2), 0);
    EXPECT_EQ(states(), (std::vector<int16_t>{0, 0, 0, 0}));
    EXPECT_EQ(xi_checked_get(c), 0) << "not a button";
}

TEST_F(ObjectSettersTest, ColourPartsByType) {
    XiObjDef* def = ItfDef();
    LineDef(def, 1, {5, 5}, {5, 50});
    RectDef(def, 2, {10, 10, 20, 20});
    TextDef(def, 3, "t", {30, 10, 40, 50});
    ButtonDef(def, 4, kXiBtnPush, "b", {50, 10, 60, 50});
    XiObj* itf = Make(def);
    auto* line = static_cast<XiLineData*>(Child(itf, 0)->data);
    auto* rect = static_cast<XiRectData*>(Child(itf, 1)->data);
    auto* text = static_cast<XiTextData*>(Child(itf, 2)->data);
    auto* button = static_cast<XiBtnData*>(Child(itf, 3)->data);
    struct Row {
        const char* name;
        int child;
        int32_t part;
        // Points into the live object's data, so it is read after the setter has run and is valid
        // only while that object exists.
        const uint32_t* slot;
    } const rows[] = {
        {"line colour part 12 is its fore colour", 0, 12, &line->fore_color},
        {"line colour part 1", 0, 1, &line->back_color},
        {"rect colour part 2", 1, 2, &rect->color2},
        {"rect colour part 3", 1, 3, &rect->color3},
        {"text colour part 0", 2, 0, &text->fore_color},
        {"button colour part 9", 3, 9, &button->color9},
        {"button colour part 1", 3, 1, &button->colors[1]},
    };
    // Raised before every call and carried on into the field rows, so no colour repeats and a
    // value left by an earlier row cannot satisfy a later one. The first row sets 0x102031.
    uint32_t next = 0x102030;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        xi_color_set(Child(itf, row.child), row.part, ++next);
        EXPECT_EQ(*row.slot, next);
    }
    XiObjDef* field_def = Keep(ItfDef());
    // Adds the field to the interface that is already running, from a definition made apart from
    // the one given to Make.
    XiObj* field = xi_create(itf, FieldDef(field_def, 7, {70, 10, 90, 100}));
    STX_RECORD* stx = static_cast<XiFieldData*>(field->data)->stx;
    ASSERT_NE(stx, nullptr);
    const Row field_rows[] = {
        {"field colour part 0: its text colour", 0, 0, &stx->fore_color},
        {"field colour part 1: its back colour", 0, 1, &stx->back_color},
        {"field colour part 4: its focused text colour", 0, 4, &stx->active_fore_color},
        {"field colour part 8: its focused back colour", 0, 8, &stx->active_back_color},
    };
    for (const Row& row : field_rows) {
        SCOPED_TRACE(row.name);
        xi_color_set(field, row.part, ++next);
        EXPECT_EQ(*row.slot, next);
    }
    // Holds 0x102032 from the second row; the unknown part 5 must leave it alone.
    const XiColor before = line->back_color;
    xi_color_set(Child(itf, 0), 5, 0x123456); // a part lines do not have
    EXPECT_EQ(line->back_color, before);
    xi_color_set(itf, 1, 0x00FF00);
    EXPECT_EQ(XiItfDataOf(itf)->back_color, 0x00FF00u);
}

TEST_F(ObjectSettersTest, SettersOnTypesWithoutThePropertyReportTheirErrors) {
    XiObjDef* def = ItfDef();
    TextDef(def, 1, "t", {0, 0, 10, 40});
    LineDef(def, 2, {5, 5}, {5, 50});
    ButtonDef(def, 3, kXiBtnPush, "Go", {20, 0, 40, 60});
    XiObj* itf = Make(def);
    xi_set_icon(Child(itf, 0), nullptr);
    xi_set_bitmap(Child(itf, 1), 1, 2);
    xi_mnemonic_set(Child(itf, 1), 'x', 1);
    // The codes come in call order: icon on a text, bitmap on a line, mnemonic on a line. A text
    // does accept a mnemonic, as the call further down shows.
    EXPECT_EQ(Errors(), (std::vector<int32_t>{20088, 20088, 20090}));
    Errors().clear();
    xi_set_bitmap(Child(itf, 2), 7, 9);
    xi_mnemonic_set(Child(itf, 2), 'G', 1);
    xi_mnemonic_set(Child(itf, 0), 't', 1);
    EXPECT_TRUE(Errors().empty());
    auto* b = static_cast<XiBtnData*>(Child(itf, 2)->data);
    EXPECT_EQ(b->icon_ptr, 7u);
    EXPECT_EQ(b->icon_rid, 9u);
    EXPECT_EQ(b->mnemonic, 'G');
    // Letters start at index 10 of the table: 'A' is 65 - 55 = 10 and 'G' is 71 - 55 = 16.
    EXPECT_NE(XiItfDataOf(itf)->window->hot_keys['G' - 55], 0u) << "Alt+G is a hot key of the window";
}

using LibInitTest = XiLibTest;

TEST_F(LibInitTest, FirstCreationSetsTheDefaultFontAndWarnsOnceForAMissingBitmap) {
    int warnings = 0;
    std::string text;
    plat::SetTestAnswerer([&](const plat::TestQuestion& q) {
        ++warnings;
        text = q.title;
        return std::string();
    });
    xi_set_pref(kXiPrefDropDownFile, reinterpret_cast<intptr_t>("/nonexistent/combo.bmp"));
    // The preference must be in place before the first creation, since that is when the bitmap is
    // loaded.
    ASSERT_FALSE(XiIsInitialised());
    Make(ItfDef());
    Make(ItfDef());
    // The answerer captures locals by reference, so it is removed before they go out of scope.
    plat::SetTestAnswerer({});
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(text, "Could not load bitmap /nonexistent/combo.bmp.");
    EXPECT_EQ(XiDropDownBitmap(), nullptr);
    XiFontHandle def;
    XiFontGetDefault(def);
    ASSERT_TRUE(def.IsSet());
    EXPECT_EQ(def->GetFamily(), 3);
    EXPECT_EQ(def->GetSize(), 9);
    EXPECT_FALSE(def->IsBold());
    EXPECT_FALSE(XiFontDefaultIsSetByApp());
}

TEST(LibUtilityTest, StringCopiesTerminateAsDocumented) {
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    XiStrCopyN(buf, "abc", 5);
    EXPECT_STREQ(buf, "abc");
    std::memset(buf, 'x', sizeof buf);
    XiStrCopyN(buf, "abcdef", 3);
    // Reads a fixed four characters, because the copy left buf[3] as the filler 'x' and the text
    // has no end of its own.
    EXPECT_EQ(std::string(buf, 4), "abcx") << "no terminator when n characters were copied";
    // Here the count includes the terminator: 4 gives three characters and a null, which replaces
    // the 'x' still in buf[3].
    XiStrCopyZ(buf, "abcdef", 4);
    EXPECT_STREQ(buf, "abc");
}

TEST(LibUtilityTest, BlockResizeAllocatesGrowsAndFrees) {
    void* parent = XiTreeAlloc(4, nullptr);
    void* block = nullptr;
    // Zero elements with no block yet counts as success and allocates nothing.
    ASSERT_TRUE(XiBlockResize(&block, 0, 8, parent));
    EXPECT_EQ(block, nullptr);
    ASSERT_TRUE(XiBlockResize(&block, 3, 8, parent));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(xi_tree_parent(block), parent);
    // Three elements of 8 bytes make 24, so index 23 is the last byte; it must survive the growth
    // to 80 bytes, even if the block moves.
    static_cast<char*>(block)[23] = 'z';
    ASSERT_TRUE(XiBlockResize(&block, 10, 8, parent));
    EXPECT_EQ(static_cast<char*>(block)[23], 'z');
    ASSERT_TRUE(XiBlockResize(&block, 0, 8, parent));
    EXPECT_EQ(block, nullptr);
    XiTreeFree(parent);
}

TEST(LibUtilityTest, NativeButtonByKindModeAndPreference) {
    XiPrefsReset();
    // Mode 0 follows the preference, 1 forces drawing and 2 forces the native control. Kinds 4 and
    // 5 override all that: the kind 4 row has both mode 2 and the preference asking for native,
    // and still gets false.
    struct Row {
        const char* name;
        int32_t kind, mode;
        intptr_t pref;
        bool native;
    } const rows[] = {
        {"follows preference on", kXiBtnPush, 0, 1, true},
        {"follows preference off", kXiBtnCheck, 0, 0, false},
        {"always drawn", kXiBtnPush, 1, 1, false},
        {"always native", kXiBtnRadio, 2, 0, true},
        {"kind 4 never", kXiBtnDrawn4, 2, 1, false},
        {"kind 5 never", kXiBtnDrawn5, 0, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        xi_set_pref(kXiPrefNativeButtons, row.pref);
        XiBtnData data{};
        data.kind = row.kind;
        data.native_mode = row.mode;
        XiObj obj{};
        obj.type = XIT_BTN;
        obj.data = &data;
        EXPECT_EQ(XiNativeButton(&obj), row.native);
    }
    // Preferences outlive the test, so they are put back for whichever runs next.
    XiPrefsReset();
}

} // namespace
} // namespace xi_test
