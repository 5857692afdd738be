/*
 * Checks the shortcut bar from measuring and reading definitions through to the native bar it
 * drives. Bar() builds a tree of sections and entries with running ids, and CreateWith then gives
 * it a native bar; before that GetNativeBar returns null. From there the tests change the shown
 * state, remove sections or send size events, and compare the native lists and rectangles with
 * what the control objects say. Tests that create a bar in each round of a loop remove the
 * interface at the end of the round and make a new one, so no round meets the bar of the one
 * before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xi/controls/controls_fixture.h"
#include "xi/base/font.h"
#include "xi/classes/event_records.h"
#include "xi/controls/shortcut_bar.h"
#include "xin/controls/shortcut_bar.h"

namespace xi_test {
namespace {

class ShortcutBarTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // The bitmap files must exist before Bar() is called, since Bitmap() loads them at once.
        WritePlainImage(dir / "b32.bmp", 32, 32);
        WritePlainImage(dir / "b16.bmp", 16, 16);
    }
    XiHandle<XiBitmapImp> Bitmap(const char* name) {
        auto bitmap = XiMake<XiBitmapImp>(XiString(name), Dir(), 0);
        bitmap->Load();
        return bitmap;
    }
    // A bar with sections of the texts, each with the given number of
    // entries (with both bitmaps, ids from 100).
    XiHandle<XiShortcutBarImp> Bar(std::initializer_list<std::pair<const char*, int>> sections) {
        auto bar = XiMake<XiShortcutBarImp>();
        bar->SetPixelRect(XiRect{0, 0, 300, 120});
        // The ids run on across sections rather than starting again in each: {"A", 2}, {"B", 1}
        // gives A the entries 100 and 101 and B the entry 102.
        int32_t entryId = 100;
        for (auto [text, entries] : sections) {
            auto section = XiMake<XiShortcutBarSectionImp>(bar.Get());
            section->SetText(XiString(text));
            for (int i = 0; i < entries; ++i) {
                auto entry = XiMake<XiShortcutBarEntryImp>(section.Get());
                entry->SetId(entryId++);
                entry->SetText(XiString("e"));
                entry->SetLargeBitmap(Bitmap("b32.bmp"));
                entry->SetSmallBitmap(Bitmap("b16.bmp"));
                section->AppendEntry(entry);
            }
            // Inserting at the current count appends, so the sections keep the order of the list.
            bar->InsertSection(section, bar->GetSectionCount());
        }
        return bar;
    }
    // Reads the labels in native order. A bar without a native bar gives an empty list, the same
    // as a native bar without sections, so a test that has to tell the two apart must check
    // GetNativeBar itself.
    static std::vector<std::string> NativeLabels(const XiShortcutBarImp& bar) {
        std::vector<std::string> labels;
        if (const XinShortcutBar* native = bar.GetNativeBar())
            for (const XinShortcutSection* s : native->sections)
                labels.push_back(s->label);
        return labels;
    }
};

TEST_F(ShortcutBarTest, MeasuresItsHeadersAndTheLongestSection) {
    XiFontHandle font;
    // The expected sizes come from the metrics of this font instead of fixed numbers, so they hold
    // whatever font the machine provides, as long as the bar measures with the same one.
    XiFontGet(font, 0, 8, false, false, false);
    int32_t leading = 0, ascent = 0, descent = 0;
    font->GetMetrics(&leading, &ascent, &descent);
    const int32_t line = leading + ascent + descent;
    const int32_t headers = 3 * (line + 6) + 15;
    struct Case {
        const char* name;
        int entries;
    } const cases[] = {{"empty sections", 0}, {"one entry", 1}, {"four entries", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = Bar({{"A", 0}, {"Longer header", c.entries}, {"C", 0}});
        bar->MeasureLayout(window);
        const XiLayoutSizes& s = bar->GetLayoutSizes();
        EXPECT_EQ(s.minimum_height, headers + 2 * line + 98);
        // The preferred height is never below the minimum. With a line of 13, headers is 3 * 19 +
        // 15 = 72 and the minimum 72 + 26 + 98 = 196; one entry needs only 72 + 62 = 134, so 196
        // stands, while four need 72 + 248 = 320 and win.
        EXPECT_EQ(s.preferred_height, std::max(headers + 2 * line + 98, headers + (line + 49) * c.entries));
        // The widest header decides the width; the short texts "A" and "C" have no effect.
        EXPECT_EQ(s.minimum_width, font->TextWidth("Longer header", -1) + 16);
        EXPECT_EQ(s.preferred_width, s.minimum_width);
        EXPECT_EQ(s.maximum_width, 0);
        EXPECT_EQ(s.maximum_height, 0);
    }
}

TEST_F(ShortcutBarTest, SectionsAndEntriesComeAndGoInTheNativeBar) {
    auto bar = Bar({{"A", 2}, {"B", 1}, {"C", 0}});
    EXPECT_EQ(bar->GetNativeBar(), nullptr) << "no native bar before creation";
    CreateWith({bar});
    ASSERT_NE(bar->GetNativeBar(), nullptr);
    EXPECT_EQ(NativeLabels(*bar), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(bar->GetNativeBar()->active, 0) << "the first section is selected";
    // Bar() gives ids to entries only, so a positive section id here was handed out during
    // creation.
    EXPECT_GT(bar->GetSection(0)->GetId(), 0) << "sections got ids";

    // GetSection counts hidden sections too: B stays at index 1 while the native bar holds only A
    // and C. That is why the same index brings it back below.
    bar->GetSection(1)->SetShown(false);
    EXPECT_EQ(NativeLabels(*bar), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(bar->GetSection(1)->GetNative(), nullptr);
    bar->GetSection(1)->SetShown(true);
    EXPECT_EQ(NativeLabels(*bar), (std::vector<std::string>{"A", "B", "C"})) << "back at index 1";

    // Entries: hidden ones leave the native list, shown ones come back in place.
    XiShortcutBarSectionImp* a = bar->GetSection(0);
    ASSERT_EQ(a->GetNative()->items.size(), 2u);
    a->GetEntry(0)->SetShown(false);
    ASSERT_EQ(a->GetNative()->items.size(), 1u);
    // The data of a native item is the id of its entry, so 101 shows that the second entry stayed
    // and 100 was taken out.
    EXPECT_EQ(a->GetNative()->items[0].data, 101u);
    a->GetEntry(0)->SetShown(true);
    ASSERT_EQ(a->GetNative()->items.size(), 2u);
    EXPECT_EQ(a->GetNative()->items[0].data, 100u);
    auto bare = XiMake<XiShortcutBarEntryImp>(a);
    bare->SetId(150);
    a->AppendEntry(bare);
    // Hiding and showing goes through the same step that put entry 100 back above, so an entry
    // without bitmaps has its chance to slip into the native list here.
    bare->SetShown(false);
    bare->SetShown(true);
    EXPECT_EQ(a->GetNative()->items.size(), 2u) << "an entry without bitmaps is never native";

    // The selection is made on the native side by item data, and IsActive must see it under the
    // entry id.
    XinShortcutItemSelect(a->GetNative(), 101);
    EXPECT_TRUE(a->IsActive(101));
    EXPECT_FALSE(a->IsActive(100));
    XiHandle<XiShortcutBarEntryImp> found;
    bar->FindEntryById(found, 101);
    EXPECT_EQ(found.Get(), a->GetEntry(1));

    // The section and entry objects outlive the native bar, which is built again from them when
    // the bar is shown. Pointers to native sections do not survive this and must be fetched again
    // through GetNative.
    bar->SetShown(false);
    EXPECT_EQ(bar->GetNativeBar(), nullptr) << "hiding destroys the native bar";
    EXPECT_EQ(a->GetNative(), nullptr);
    bar->SetShown(true);
    EXPECT_EQ(NativeLabels(*bar), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(ShortcutBarTest, ARemovedSectionLeavesTheNativeBarAtItsShownPlace) {
    // The native bar holds only the shown sections: a removal behind a
    // hidden one, or of a hidden one, must not take a neighbour with it.
    struct Case {
        const char* name;
        int32_t remove;
        std::vector<std::string> labels;
    } const cases[] = {
        {"behind the hidden section", 2, {"A", "D"}},
        {"the hidden section itself", 1, {"A", "C", "D"}},
        {"before the hidden section", 0, {"C", "D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = Bar({{"A", 1}, {"B", 0}, {"C", 0}, {"D", 0}});
        CreateWith({bar});
        // With B hidden the native bar holds A, C and D at 0, 1 and 2. Removing section 2, which
        // is C, must therefore take native index 1; using 2 unchanged would take D instead.
        bar->GetSection(1)->SetShown(false);
        // This handle keeps the section alive after the bar drops it, so its native link can still
        // be asked for.
        XiHandle<XiShortcutBarSectionImp> removed(bar->GetSection(c.remove));
        bar->RemoveSection(c.remove);
        EXPECT_EQ(NativeLabels(*bar), c.labels);
        EXPECT_EQ(bar->GetSectionCount(), 3);
        EXPECT_EQ(removed->GetNative(), nullptr) << "no link into the native bar is kept";
        itf->Remove();
        itf = XiMake<XiInterfaceImp>(ItfDef());
    }
}

TEST_F(ShortcutBarTest, EveryEntryMustHaveTheFirstEntrysBitmapSizes) {
    // One bar serves all the cases, so their order matters: the first call fixes the sizes at
    // those of b16.bmp and b32.bmp, and the later ones are held against them.
    auto bar = XiMake<XiShortcutBarImp>();
    auto small = Bitmap("b16.bmp"), large = Bitmap("b32.bmp"), other = Bitmap("b20x16.bmp");
    struct Case {
        const char* name;
        XiHandle<XiBitmapImp> small, large;
        bool fits;
    } const cases[] = {
        {"the first fixes the sizes", small, large, true},
        {"the same sizes", small, large, true},
        {"another small size", other, large, false},
        {"another large size", small, other, false},
        {"a missing bitmap", XiHandle<XiBitmapImp>(), large, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bar->CheckBitmapSizes(c.small, c.large), c.fits) << c.name;
}

TEST_F(ShortcutBarTest, StretchingFollowsOnlyTheEdgesAsked) {
    struct Case {
        const char* name;
        bool down, right;
        XiRect want;
    } const cases[] = {
        {"down only", true, false, {0, 0, 400, 120}},
        {"right only", false, true, {0, 0, 300, 500}},
        {"neither", false, false, {0, 0, 300, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = Bar({{"A", 0}});
        bar->SetStretchDown(c.down);
        bar->SetStretchRight(c.right);
        CreateWith({bar});
        XiSizeEvent minimized{500, 400, true, false};
        bar->OnSize(minimized);
        // The event brings a width of 500 and a height of 400. Stretching down moves the bottom
        // from 300 to 400, stretching right moves the right edge from 120 to 500, and the top left
        // corner stays where it was.
        XiSizeEvent size{500, 400, false, false};
        bar->OnSize(size);
        XiRect r;
        bar->GetRect(r);
        EXPECT_EQ((std::vector<int32_t>{r.top, r.left, r.bottom, r.right}),
                  (std::vector<int32_t>{c.want.top, c.want.left, c.want.bottom, c.want.right}));
        // The native bar has to move along with the control's own rectangle.
        EXPECT_EQ(bar->GetNativeBar()->rect.bottom, r.bottom);
        itf->Remove();
        itf = XiMake<XiInterfaceImp>(ItfDef());
    }
}

TEST_F(ShortcutBarTest, ItsOwnFreeIdEndsLaterRegistrationsAtOnce) {
    auto bar = Bar({{"A", 1}});
    bar->SetId(40);
    bar->GetSection(0)->SetId(41);
    bar->GetSection(0)->GetEntry(0)->SetId(41); // a duplicate
    // The bar's own id 40 is free and goes in, but section and entry share 41, so the result is
    // false. The second call returns true without meeting the duplicate again.
    EXPECT_FALSE(bar->RegisterIds(itf));
    EXPECT_TRUE(bar->RegisterIds(itf)) << "its own id went in: no second check";

    // This bar asks for id 40 on the same interface, where the first bar already holds it.
    auto taken = Bar({{"B", 0}});
    taken->SetId(40);
    EXPECT_FALSE(taken->RegisterIds(itf));
    EXPECT_FALSE(taken->RegisterIds(itf)) << "its own id was taken: checked again";
}

TEST_F(ShortcutBarTest, TheReadersTakeTheirOwnProperties) {
    // All three readers share one schema, so each also meets properties that belong to another and
    // has to refuse them.
    auto root = Group("Root", 1);
    for (auto [name, id] : {std::pair{"Text", 1065}, {"Caption", 1004}, {"Tip", 1765}})
        Add(root, Simple(name, id, kXiKindString));
    Add(root, Simple("Id", 1050, kXiKindInteger));
    Add(root, Simple("Hidden", 1510, kXiKindBoolean));
    Add(root, Simple("Down", kXiKwStretchDown, kXiKindBoolean));
    Add(root, Simple("Right", kXiKwStretchRight, kXiKindBoolean));
    auto large = Group("Large", kXiKwLargeBitmap);
    Add(large, Simple("File", 1697, kXiKindString));
    Add(root, large);
    Add(root, Simple("Junk", 1999, kXiKindInteger));
    // Walks the properties in the order of the text and records for each whether the object took
    // it. A false marks a property left to the caller, such as Tip on the bar or Down on a
    // section.
    auto read = [&](auto& object, const std::string& text) {
        XiResource node = Reader(text, root);
        std::vector<bool> taken;
        while (node->NextInOrder())
            taken.push_back(object.ReadProperty(*node));
        return taken;
    };
    auto bar = XiMake<XiResShortcutBarImp>();
    EXPECT_EQ(read(*bar, "Caption(\"Bar\") Down(true) Id(5) Tip(\"x\") Junk(1)"),
              (std::vector<bool>{true, true, true, false, false}));
    EXPECT_STREQ(bar->GetBarText().c_str(), "Bar");
    EXPECT_EQ(bar->GetId(), 5);
    auto section = XiMake<XiResShortcutBarSectionImp>(bar.Get());
    EXPECT_EQ(read(*section, "Text(\"S\") Id(7) Tip(\"t\") Hidden(true) Down(true)"),
              (std::vector<bool>{true, true, true, true, false}));
    EXPECT_FALSE(section->IsShown());
    auto entry = XiMake<XiResShortcutBarEntryImp>(section.Get());
    const std::string file = (dir / "b32.bmp").string();
    EXPECT_EQ(read(*entry, "Text(\"E\") Large{File(\"" + file + "\")} Junk(2)"),
              (std::vector<bool>{true, true, false}));
    // Only the large bitmap was given, so both getters must lead to the same bitmap object.
    ASSERT_TRUE(entry->GetLargeBitmap().IsSet());
    EXPECT_EQ(entry->GetSmallBitmap().Get(), entry->GetLargeBitmap().Get())
        << "the small bitmap takes the large";
    // The entry was read without an Id; its copy carries the text over and reports 99 as its id.
    XiShortcutBarEntryImp copy(*entry);
    EXPECT_EQ(copy.GetId(), 99);
    EXPECT_STREQ(copy.GetText().c_str(), "E");
}

} // namespace
} // namespace xi_test
