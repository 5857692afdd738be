/*
 * Checks tab definitions as plain data, apart from any live control: which ids are accepted, how
 * tabs are added, looked up and removed, and how their images are held. Lookups by index accept
 * values outside the array and give defaults. Images come from a shared cache, whose entry count
 * shows whether a definition has let go of them.
 */
#include <gtest/gtest.h>

#include "platform/window/message_queue.h"
#include "xin/controls/tab_defs.h"
#include "xin/image_cache.h"

namespace {

TEST(XinTabDefs, CreateFillAndRemove) {
    struct Case {
        const char* name;
        int32_t id;
        bool made;
    } cases[] = {{"below -1", -2, false}, {"-1", -1, true}, {"0", 0, true}, {"positive", 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XinTabControlDef* def = XinTabControlDefCreate(c.id, XiRect{1, 2, 30, 40}, 1, 2);
        EXPECT_EQ(def != nullptr, c.made);
        if (def) {
            EXPECT_EQ(def->rect.right, 40);
            EXPECT_EQ(def->position, 2u);
            EXPECT_EQ(def->tab_count, 0);
        }
        // For id -2 this frees a null pointer, which the call has to accept.
        XinTabControlDefFree(def);
    }

    XinTabControlDef* def = XinTabControlDefCreate(1, XiRect{}, 0, 0);
    for (int32_t id = 1; id <= 3; ++id) {
        XinTabDef* tab = XinTabDefAdd(def);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->shown, 1);
        EXPECT_EQ(tab->enabled, 1);
        XinTabDefIdSet(tab, id * 10);
        XinTabDefTextSet(tab, "Tab");
        XinTabDefTooltipSet(tab, "Tip");
        XinTabDefHelpSet(tab, "Help");
    }
    XinTabDefTextSet(def->tabs[0], nullptr);
    EXPECT_EQ(def->tabs[0]->text, nullptr);
    // Finds the tab by its id: 20 is the second of 10, 20 and 30, so index 1 changes. The window
    // is null, and the definition is updated all the same.
    XinTabEnabledSet(nullptr, def, 20, 0);
    EXPECT_EQ(XinTabDefEnabledAt(def, 1), 0);
    // Past the array: enabled, no tip, no help.
    EXPECT_EQ(XinTabDefEnabledAt(def, 3), 1);
    EXPECT_EQ(XinTabDefTooltipAt(def, 3), nullptr);
    EXPECT_EQ(XinTabDefHelpAt(def, -1), nullptr);
    EXPECT_STREQ(XinTabDefTooltipAt(def, 2), "Tip");
    EXPECT_EQ(XinTabDefGet(def, 3), nullptr);
    EXPECT_EQ(XinTabDefIdGet(nullptr), -1);

    EXPECT_FALSE(XinTabControlDefRemove(def, 99));
    EXPECT_TRUE(XinTabControlDefRemove(def, 20));
    ASSERT_EQ(def->tab_count, 2);
    // The tabs behind the removed one close the gap, so 30 moves from index 2 to 1.
    EXPECT_EQ(def->tabs[1]->tab_id, 30);
    XinTabControlDefClear(def);
    EXPECT_EQ(def->tab_count, 0);
    EXPECT_EQ(def->tabs, nullptr);
    XinTabControlDefFree(def);
}

TEST(XinTabDefs, ImagesHeldThroughTheCache) {
    plat::EnableTestMode();
    XinImageCacheInit();
    XinTabControlDef* def = XinTabControlDefCreate(1, XiRect{}, 0, 0);
    XinTabDef* tab = XinTabDefAdd(def);
    XinTabDefImageSet(tab, "TREEUP.BMP", nullptr);
    ASSERT_NE(tab->image, nullptr);
    EXPECT_EQ(XinImageCacheGet()->entries.size(), 1u);
    XinTabDefImageSet(tab, "no-such-image.bmp", nullptr);
    EXPECT_EQ(tab->image, nullptr); // the old one released, nothing new
    // The failed load still released the earlier image, and as this tab was its one holder the
    // cache entry went too.
    EXPECT_TRUE(XinImageCacheGet()->entries.empty());
    XinTabDefImageSet(tab, "TREEDOWN.BMP", nullptr);
    // Freeing the definition releases the images of its tabs, so it has to happen while the cache
    // still exists.
    XinTabControlDefFree(def);
    EXPECT_TRUE(XinImageCacheGet()->entries.empty());
    XinImageCacheFree();
}

} // namespace
