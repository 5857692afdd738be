#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/lib/bitmap.h"
#include "xi/lib/interface.h"

namespace xi_test {
namespace {

class InterfaceClassTest : public XiLibTest {
protected:
    void TearDown() override {
        if (itf->GetCObject())
            made.push_back(itf->GetCObject()); // deleted with the window by the fixture
        itf.Reset();
        XiLibTest::TearDown();
    }
    XiItfDef* Words() { return static_cast<XiItfDef*>(itf->GetDefinition()->type_def); }
    void CreateIt() {
        ASSERT_TRUE(itf->Create(XiHandle<XiControlImp>()));
        Errors().clear();
    }
    XiHandle<XiInterfaceImp> itf = XiMake<XiInterfaceImp>(ItfDef());
};

TEST_F(InterfaceClassTest, WindowTypesAndStyleFlagsBeforeCreation) {
    const int16_t given = static_cast<int16_t>(Words()->type_set);
    itf->SetWindowType(7);
    EXPECT_EQ(Words()->type_set, given) << "an unknown type changes nothing";
    struct Case {
        int32_t type, native;
    } const types[] = {{0, 2}, {1, 3}, {2, 0}, {3, 1}, {6, 6}};
    for (const Case& k : types) {
        itf->SetWindowType(k.type);
        EXPECT_EQ(Words()->window_type, k.native) << k.type;
        EXPECT_EQ(Words()->type_set, 1);
        EXPECT_EQ(itf->GetWindowType(), k.type);
    }

    EXPECT_EQ(itf->GetStyleFlags(), -1);
    itf->SetStyleFlags(2);
    EXPECT_EQ(itf->GetStyleFlags(), 2);
    itf->SetStyleFlags(8);
    EXPECT_EQ(itf->GetStyleFlags(), 10);
    itf->SetStyleFlags(-5);
    EXPECT_EQ(itf->GetStyleFlags(), 0);

    itf->SetFrameKind(3);
    EXPECT_EQ((std::vector<int>{Words()->frame_single, Words()->frame_kind2, Words()->frame_modal,
                                Words()->frame_kind4}),
              (std::vector<int>{0, 0, 1, 0}));
    itf->SetFrameKind(9);
    EXPECT_EQ(Words()->frame_modal, 0);
    EXPECT_EQ(itf->GetFrameKind(), 9);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(InterfaceClassTest, EachCallInTheWrongStateReportsItsCodeAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void()> call;
        int32_t error;
    };
    const Case before[] = {
        {"closing", [&] { itf->CloseNative(); }, kXiErrCloseNotCreated},
        {"to pixels",
         [&] {
             EXPECT_EQ(itf->FormUnitsToPixels({8, 8}).vertical, 0);
         },
         kXiErrToPixelsNotCreated},
        {"to form units",
         [&] {
             EXPECT_EQ(itf->PixelRectToFormUnits({7, 7, 70, 70}).bottom, 0);
         },
         kXiErrToFormNotCreated},
    };
    for (const Case& k : before) {
        SCOPED_TRACE(k.name);
        Errors().clear();
        k.call();
        EXPECT_EQ(Errors(), std::vector<int32_t>{k.error});
    }
    XI_BITMAP* image = xi_bitmap_create(nullptr, nullptr, 0, 0);
    itf->SetIcon(image);
    itf->SetEnterMovesFocus(true);
    CreateIt();
    EXPECT_TRUE(itf->GetEnterMovesFocus()) << "the created interface keeps the word";
    const Case after[] = {
        {"edit menu updates", [&] { itf->SetEditMenuUpdates(false); }, kXiErrEditMenuCreated},
        {"default background", [&] { itf->SetDefaultBackground(true); }, kXiErrBackgroundCreated},
        {"window scroll bars", [&] { itf->SetWindowScrollBars(true); }, kXiErrScrollBarsCreated},
        {"native window", [&] { itf->UseNativeWindow(nullptr); }, kXiErrNativeWindowCreated},
        {"enter moves focus", [&] { itf->SetEnterMovesFocus(false); }, kXiErrEnterMovesCreated},
        {"icon", [&] { itf->SetIcon(image); }, kXiErrIconCreated},
        {"maximise box", [&] { itf->SetMaximizeBox(false); }, kXiErrMaximizeBoxCreated},
    };
    for (const Case& k : after) {
        SCOPED_TRACE(k.name);
        Errors().clear();
        k.call();
        EXPECT_EQ(Errors(), std::vector<int32_t>{k.error});
    }
    EXPECT_TRUE(itf->GetEnterMovesFocus());
    EXPECT_TRUE(itf->HasMaximizeBox());
    xi_bitmap_release(image);
}

TEST_F(InterfaceClassTest, PixelsRoundToTheNearestFormUnit) {
    struct Case {
        int32_t pixels, cell, units;
    } const cases[] = {{10, 7, 11}, {3, 7, 3}, {16, 8, 16}, {0, 7, 0}, {10, 0, 0}};
    for (const Case& k : cases)
        EXPECT_EQ(XiPixelsToFormUnit(k.pixels, k.cell), k.units) << k.pixels << " in " << k.cell;
    CreateIt();
    const XiPoint cell = itf->FormUnitsToPixels({8, 8});
    ASSERT_GT(cell.horizontal, 0);
    const XiPoint back = itf->PixelsToFormUnits({cell.vertical * 3, cell.horizontal * 2});
    EXPECT_EQ(back.vertical, 24);
    EXPECT_EQ(back.horizontal, 16);
    EXPECT_TRUE(Errors().empty());
}

class Refusing : public XiDeltaImp {
    XI_TYPE_KIND(Refusing, XiDeltaImp)
};

TEST_F(InterfaceClassTest, EditCommandsRunTheChangeListAndTheCreatedInterfaceFollowsItsFlags) {
    CreateIt();
    XiItfData* data = XiItfDataOf(itf->GetCObject());
    itf->AddChange(XiMake<Refusing>());
    EXPECT_EQ((std::vector<int>{data->undo_available, data->redo_available}), (std::vector<int>{1, 0}));
    XiCommandEvent undo;
    undo.tag = kXiCmdUndo;
    itf->OnCommand(XiHandle<XiControlImp>(), undo);
    EXPECT_EQ(itf->GetChanges().GetCursor(), -1) << "a refused undo still steps back";
    EXPECT_EQ((std::vector<int>{data->undo_available, data->redo_available}), (std::vector<int>{0, 1}));
    itf->ClearChanges();
    EXPECT_EQ((std::vector<int>{data->undo_available, data->redo_available}), (std::vector<int>{0, 0}));
}

} // namespace
} // namespace xi_test
