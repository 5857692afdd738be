#include <gtest/gtest.h>

#include "tests/core/expr/expr_test_support.h"
#include "tests/xi/classes/resource_fixture.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/def_readers.h"

namespace xi_test {
namespace {

using BitmapTest = ResourceTest;

TEST_F(BitmapTest, LoadingAgainGivesBackTheRecordItReplaces) {
    XiHandle<XiBitmapImp> first = XiMake<XiBitmapImp>(XiString("tile.bmp"), Dir(), 0);
    first->Load();
    XI_BITMAP* old = first->GetImage();
    ASSERT_NE(old, nullptr);
    XiHandle<XiBitmapImp> sharer = XiMake<XiBitmapImp>(old);
    EXPECT_EQ(old->ref_count, 2) << "a bitmap over a record holds it";

    first->Load();
    EXPECT_NE(first->GetImage(), old);
    EXPECT_EQ(old->ref_count, 1) << "only the sharer holds the replaced record now";
    EXPECT_EQ(sharer->GetWidth(), 16);
}

TEST_F(BitmapTest, AMissingFileLeavesNoImageAndNoSize) {
    XiHandle<XiBitmapImp> bitmap = XiMake<XiBitmapImp>(XiString("missing.bmp"), Dir(), 0);
    bitmap->SetBackgroundColor(0x123456u);
    bitmap->Load();
    EXPECT_EQ(bitmap->GetImage(), nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 0);
    EXPECT_EQ(bitmap->GetHeight(), 0);
    EXPECT_EQ(bitmap->GetBackgroundColor(), 0x123456u) << "the stored colour without image";
    EXPECT_EQ(XiMake<XiBitmapImp>()->GetBackgroundColor(), 0u);
    EXPECT_TRUE(Errors().empty()) << "no error is reported";
}

TEST_F(BitmapTest, PlacementsOutsideTheKnownOnesAreKeptButDrawnAsZero) {
    XiHandle<XiBitmapImp> bitmap = XiMake<XiBitmapImp>(XiString("tile.bmp"), Dir(), 2);
    bitmap->Load();
    ASSERT_NE(bitmap->GetImage(), nullptr);
    EXPECT_EQ(bitmap->GetImage()->mode, 2u);
    bitmap->SetPlacement(7);
    EXPECT_EQ(bitmap->GetPlacement(), 7);
    EXPECT_EQ(bitmap->GetImage()->mode, 0u);
}

// Bitmaps whose file name is an expression -------------------------------

class ResBitmapTest : public ResourceTest {
protected:
    XiHandle<XiResBitmapImp> Read(const std::string& expression) {
        XiResource reader = First("Bitmap{Expression(" + expression + ")}");
        XiHandle<XiBitmapImp> bitmap;
        ReadBitmapDefinition(*reader, Dir(), bitmap, true);
        EXPECT_TRUE(bitmap.IsSet() && bitmap->IsKindOf(XiResBitmapImp::StaticTypeId()));
        return XiHandle<XiResBitmapImp>::Cast(bitmap);
    }
};

TEST_F(ResBitmapTest, ALiteralNameLoadsOnceWhenBound) {
    XiHandle<XiResBitmapImp> bitmap = Read("\"tile.bmp\"");
    bitmap->Bind(XiResScope(definitions.Get()));
    XI_BITMAP* image = bitmap->XiBitmapImp::GetImage();
    ASSERT_NE(image, nullptr) << "loaded by Bind";
    EXPECT_EQ(bitmap->GetImage(XiExprContext()), image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(bitmap->GetImage(XiExprContext()), image) << "not loaded again";
    EXPECT_EQ(image->ref_count, 1);
    EXPECT_EQ(bitmap->GetFileName(XiExprContext()), "tile.bmp");
    EXPECT_FALSE(bitmap->RefersTo(XiExprContext(definitions.Get()), XiExprContext(definitions.Get())))
        << "a fixed name never calls for a reload";
}

TEST_F(ResBitmapTest, AVariableNameIsFollowedAtEveryGetImage) {
    XiHandle<XiVariableImp> picture = exprtest::Variable("Pic", kXiTypeVarString, "tile.bmp");
    ASSERT_TRUE(definitions->AddVariable(picture, false));
    XiHandle<XiResBitmapImp> bitmap = Read("Pic");
    bitmap->Bind(XiResScope(definitions.Get()));
    const XiExprContext context(definitions.Get());
    EXPECT_EQ(bitmap->GetFileName(context), "tile.bmp");

    ASSERT_NE(bitmap->GetImage(context), nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 16);
    XiValue value = picture->GetValueHandle();
    value.AssignValue(XiValue("wide.bmp"));
    ASSERT_NE(bitmap->GetImage(context), nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 24) << "reloaded from the variable's new value";
    EXPECT_EQ(bitmap->GetImage()->ref_count, 1) << "the record it replaced was given back";
    EXPECT_TRUE(bitmap->RefersTo(context, context));
}

TEST_F(ResBitmapTest, AnExpressionThatCannotBeBoundGivesNoImageForEver) {
    XiHandle<XiResBitmapImp> bitmap = Read("nosuch");
    bitmap->Bind(XiResScope(definitions.Get()));
    EXPECT_NE(errors->GetErrorCount(), 0) << "the binding reports why";
    const XiExprContext context(definitions.Get());
    EXPECT_EQ(bitmap->GetImage(context), nullptr);
    EXPECT_EQ(bitmap->GetImage(context), nullptr);
    EXPECT_EQ(bitmap->GetFileName(context), "silly");
    EXPECT_TRUE(bitmap->GetExpression().IsNull());
}

} // namespace
} // namespace xi_test
