/*
 * Checks how reference-counted fonts are shared, copied and followed as the default. XiFontGet
 * hands out one object per description, while copying a XiFontImp gives an independent one, or one
 * that follows the default if the source has no record of its own. The live count, the default and
 * the empty font are shared state, so tests compare counts with a starting value and the fixture
 * releases both fonts after each test.
 */
#include <cstdlib>

#include "tests/xin/xin_fixture.h"
#include "xi/base/font.h"
#include "xi/lib/geometry.h"

namespace {

class FontTest : public xin_test::XinTest {
protected:
    void SetUp() override {
        // Fontconfig reads this variable when it loads its configuration, so it has to be set
        // before the base fixture can touch a font.
        setenv("FONTCONFIG_FILE", QN_TEST_FONTS_CONF, 1);
        XinTest::SetUp();
    }
    // The default and the empty font are held outside the tests' own handles, so they are let go
    // here while the base fixture is still up.
    void TearDown() override {
        XiFontReleaseDefault();
        XiFontReleaseEmpty();
        XinTest::TearDown();
    }
};

TEST_F(FontTest, SameDescriptionSharesOneFontUntilReleased) {
    const int32_t before = XiFontLiveCount();
    XiFontImp* first_object = nullptr;
    {
        XiFontHandle a, b;
        XiFontGet(a, 2, 12, true, false, false);
        XiFontGet(b, 2, 12, true, false, false);
        ASSERT_TRUE(a.IsSet());
        EXPECT_TRUE(a.SameObject(b));
        // Two handles give a count of exactly 2, so the lookup that shares the font holds no
        // reference of its own. That is what lets the font disappear with the last handle.
        EXPECT_EQ(a->GetRefCount(), 2);
        EXPECT_EQ(XiFontLiveCount(), before + 1);
        first_object = a.Get();
        XiFontHandle other;
        XiFontGet(other, 2, 12, false, false, false);
        EXPECT_FALSE(other.SameObject(a)) << "bold is part of the description";
    }
    EXPECT_EQ(XiFontLiveCount(), before);
    XiFontHandle found;
    // Finding never creates: after the release it comes back empty, while XiFontGet below makes a
    // new font.
    XiFontFind(found, 2, 12, true, false, false);
    EXPECT_TRUE(found.IsEmpty());
    XiFontHandle again;
    XiFontGet(again, 2, 12, true, false, false);
    EXPECT_TRUE(again.IsSet());
    EXPECT_EQ(XiFontLiveCount(), before + 1);
    (void)first_object;
}

TEST_F(FontTest, DescriptionIsReadBackFromTheNativeFont) {
    // Each style flag is set in exactly one row, so two flags that were swapped would show.
    struct Row {
        const char* name;
        int32_t family, size;
        bool bold, italic, underline;
    } const rows[] = {
        {"serif bold", 2, 12, true, false, false},
        {"sans italic", 3, 9, false, true, false},
        {"fixed underlined", 1, 14, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiFontHandle f;
        XiFontGet(f, row.family, row.size, row.bold, row.italic, row.underline);
        EXPECT_EQ(f->GetFamily(), row.family);
        EXPECT_EQ(f->GetSize(), row.size);
        EXPECT_EQ(f->IsBold(), row.bold);
        EXPECT_EQ(f->IsItalic(), row.italic);
        EXPECT_EQ(f->IsUnderline(), row.underline);
    }
}

TEST_F(FontTest, EmptyFontCopyFollowsTheCurrentDefault) {
    XiFontHandle nine, fourteen;
    XiFontGet(nine, 3, 9, false, false, false);
    XiFontGet(fourteen, 2, 14, false, false, false);
    XiFontSetDefault(nine);
    EXPECT_TRUE(XiFontDefaultIsSetByApp());
    // The empty font has no record, and neither has its copy; it asks the default each time. That
    // is why its size goes from 9 to 14 below without the copy being touched.
    XiFontHandle copy(new XiFontImp(*XiFontEmpty().Get()));
    EXPECT_FALSE(copy->HasOwnRecord());
    EXPECT_EQ(copy->GetXinFont(), nine->GetXinFont());
    EXPECT_EQ(copy->GetSize(), 9);
    XiFontSetDefault(fourteen);
    EXPECT_EQ(copy->GetXinFont(), fourteen->GetXinFont());
    EXPECT_EQ(copy->GetSize(), 14);
    // A font that follows the default is never handed out for a description.
    XiFontHandle found;
    // The copy also reads as family 2, size 14 at this point, so a search that compared
    // descriptions alone could return it.
    XiFontFind(found, 2, 14, false, false, false);
    EXPECT_TRUE(found.SameObject(fourteen));
}

TEST_F(FontTest, CopiesAndAssignmentOwnTheirOwnRecords) {
    XiFontHandle a;
    XiFontGet(a, 4, 11, false, false, false);
    XiFontHandle copy(new XiFontImp(*a.Get()));
    ASSERT_TRUE(copy->HasOwnRecord());
    // The native fonts differ although the descriptions match: XiFontSame compares what the font
    // is, not which object it is.
    EXPECT_NE(copy->GetXinFont(), a->GetXinFont());
    EXPECT_TRUE(XiFontSame(copy.Get(), a.Get()));
    XiFontHandle other;
    XiFontGet(other, 1, 20, false, false, false);
    *copy = *other.Get();
    EXPECT_EQ(copy->GetSize(), 20);
    EXPECT_TRUE(XiFontSame(copy.Get(), other.Get()));
    EXPECT_FALSE(XiFontSame(copy.Get(), a.Get()));
    *copy = *copy.Get(); // the same record: nothing happens
    EXPECT_EQ(copy->GetSize(), 20);
}

// The cell of an interface without one of its own is the default font's as
// it is now: a default font changed in place, or released and replaced by
// another (which may live where the old one did), is measured again.
TEST_F(FontTest, TheDefaultCellFollowsTheDefaultFont) {
    XiFontHandle small, large;
    XiFontGet(small, 3, 9, false, false, false);
    XiFontGet(large, 3, 24, false, false, false);
    // If both fonts measured the same, a stale cell would pass every check below.
    ASSERT_NE(XiFontCharWidth(small.Get()), XiFontCharWidth(large.Get()));
    ASSERT_NE(XiFontCharHeight(small.Get()), XiFontCharHeight(large.Get()));
    // A separate copy is the default, so changing it in place leaves small intact as the measure
    // to compare with.
    XiFontHandle def(new XiFontImp(*small.Get()));
    XiFontSetDefault(def);
    EXPECT_EQ(XiCharWidth(nullptr), XiFontCharWidth(small.Get()));
    EXPECT_EQ(XiCharHeight(nullptr), XiFontCharHeight(small.Get()));

    *def = *large.Get();
    EXPECT_EQ(XiCharWidth(nullptr), XiFontCharWidth(large.Get()));
    EXPECT_EQ(XiCharHeight(nullptr), XiFontCharHeight(large.Get()));

    XiFontReleaseDefault();
    // The default's reference has to be released first; then this drops the last one and the
    // object is really gone.
    def.Reset();
    XiFontSetDefault(small);
    EXPECT_EQ(XiCharWidth(nullptr), XiFontCharWidth(small.Get()));
    EXPECT_EQ(XiCharHeight(nullptr), XiFontCharHeight(small.Get()));
}

} // namespace
