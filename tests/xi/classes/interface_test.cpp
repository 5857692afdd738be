/*
 * Checks the C++ interface object against the two places its state lives: the words of its
 * definition before creation, and the C-level record afterwards. Tests add controls to itf, call
 * CreateIt where a live interface is needed, then compare the object's answers with the raw words,
 * the focus and the reported error codes. Creation is the dividing point: settings kept in the
 * definition must be made before it, while focus moves, the cursor and unit conversions work only
 * after it. Error codes gather in one shared list, so a test clears it where earlier calls may
 * have added to it. C objects that TearDown cannot reach through itf go into made, for the fixture
 * to delete.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/xi/classes/interface_fixture.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/classes/interface_events.h"
#include "xi/classes/list_hook.h"
#include "xi/classes/menu.h"
#include "xi/classes/window.h"
#include "xi/lib/bitmap.h"
#include "xi/lib/interface.h"
#include "xi/lib/preferences.h"
#include "xin/main_frame.h"

namespace xi_test {
namespace {

class InterfaceClassTest : public InterfaceTreeTest {
protected:
    // Usable only before creation: a created interface answers null for its definition. The
    // pointer leads to the live words, so a setter's effect shows through it at once.
    XiItfDef* Words() { return static_cast<XiItfDef*>(itf->GetDefinition()->type_def); }
};

TEST_F(InterfaceClassTest, WindowTypesAndStyleFlagsBeforeCreation) {
    // Copied before the call, because type_set is the word that marks a type as chosen and an
    // unknown type must leave it alone.
    const int16_t given = static_cast<int16_t>(Words()->type_set);
    itf->SetWindowType(7);
    EXPECT_EQ(Words()->type_set, given) << "an unknown type changes nothing";
    struct Case {
        int32_t type, native;
    } const types[] = {{0, 2}, {1, 3}, {2, 0}, {3, 1}, {6, 6}};
    // The public numbers are not the native ones: type 0 is stored as 2 and type 2 as 0, and
    // GetWindowType maps them back. Only 6 is the same on both sides.
    for (const Case& k : types) {
        itf->SetWindowType(k.type);
        EXPECT_EQ(Words()->window_type, k.native) << k.type;
        EXPECT_EQ(Words()->type_set, 1);
        EXPECT_EQ(itf->GetWindowType(), k.type);
    }

    // -1 means no flags were set yet and is not used as a bit mask: the first call gives plain 2.
    // Later calls add bits, so 2 and then 8 make 10, and a negative value clears them all to 0.
    EXPECT_EQ(itf->Options().GetStyleFlags(), -1);
    itf->SetStyleFlags(2);
    EXPECT_EQ(itf->Options().GetStyleFlags(), 2);
    itf->SetStyleFlags(8);
    EXPECT_EQ(itf->Options().GetStyleFlags(), 10);
    itf->SetStyleFlags(-5);
    EXPECT_EQ(itf->Options().GetStyleFlags(), 0);

    // Kind 3 raises the modal word alone among the four. Kind 9 lowers it again, yet GetFrameKind
    // still answers 9, so the kind is remembered apart from these words.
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
    // These calls need a created interface. The conversions must also return zeros rather than the
    // given numbers, so a caller that ignores the error gets an empty result.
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
    // The list is emptied for each case, so the comparison proves that the call reported its own
    // code exactly once and nothing else.
    for (const Case& k : before) {
        SCOPED_TRACE(k.name);
        Errors().clear();
        k.call();
        EXPECT_EQ(Errors(), std::vector<int32_t>{k.error});
    }
    // Icon and Enter handling are set here while the interface is not yet created; the same
    // setters are refused in the second table. The test keeps its own reference to the bitmap
    // until the release at the end.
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
    // The refused calls asked for false in both cases, so true here shows that they reported the
    // error without touching the setting.
    EXPECT_TRUE(itf->GetEnterMovesFocus());
    EXPECT_TRUE(itf->Options().HasMaximizeBox());
    xi_bitmap_release(image);
}

TEST_F(InterfaceClassTest, PixelsRoundToTheNearestFormUnit) {
    // A cell is 8 form units, so units are pixels * 8 / cell: 10 pixels in a cell of 7 are 80 / 7
    // = 11.4, giving 11, and 3 pixels are 24 / 7 = 3.4, giving 3. A cell size of 0 gives 0 instead
    // of dividing by it.
    struct Case {
        int32_t pixels, cell, units;
    } const cases[] = {{10, 7, 11}, {3, 7, 3}, {16, 8, 16}, {0, 7, 0}, {10, 0, 0}};
    for (const Case& k : cases)
        EXPECT_EQ(XiPixelsToFormUnit(k.pixels, k.cell), k.units) << k.pixels << " in " << k.cell;
    CreateIt();
    // Eight units each way give the size of one cell in pixels. Three cells down and two across
    // must then come back as 3 * 8 = 24 and 2 * 8 = 16, whatever font the cell comes from. XiPoint
    // takes the vertical value first.
    const XiPoint cell = itf->FormUnitsToPixels({8, 8});
    ASSERT_GT(cell.horizontal, 0);
    const XiPoint back = itf->PixelsToFormUnits({cell.vertical * 3, cell.horizontal * 2});
    EXPECT_EQ(back.vertical, 24);
    EXPECT_EQ(back.horizontal, 16);
    EXPECT_TRUE(Errors().empty());
}

// A change that overrides nothing, so undoing it gets the base class's answer, which is a refusal.
class Refusing : public XiDeltaImp {
    XI_TYPE_KIND(Refusing, XiDeltaImp)
};

TEST_F(InterfaceClassTest, EditCommandsRunTheChangeListAndTheCreatedInterfaceFollowsItsFlags) {
    CreateIt();
    // The undo and redo flags are read from the C-level record, which exists only once the
    // interface is created. They must follow the change list after each step: added 1 and 0,
    // undone 0 and 1, cleared 0 and 0.
    XiItfData* data = XiItfDataOf(itf->GetCObject());
    itf->AddChange(XiMake<Refusing>());
    EXPECT_EQ((std::vector<int>{data->undo_available, data->redo_available}), (std::vector<int>{1, 0}));
    XiCommandEvent undo;
    undo.tag = kXiCmdUndo;
    // Sent straight to the handler with an empty control handle, as a command that comes from no
    // control. The cursor value -1 stands before the first change, so nothing is left to undo.
    itf->OnCommand(XiHandle<XiControlImp>(), undo);
    EXPECT_EQ(itf->GetChanges().GetCursor(), -1) << "a refused undo still steps back";
    EXPECT_EQ((std::vector<int>{data->undo_available, data->redo_available}), (std::vector<int>{0, 1}));
    itf->ClearChanges();
    EXPECT_EQ((std::vector<int>{data->undo_available, data->redo_available}), (std::vector<int>{0, 0}));
}

TEST_F(InterfaceClassTest, ANewInterfaceHasTheDefaultWordsAndItsSettersEditThem) {
    auto fresh = XiMake<XiInterfaceImp>(int32_t{4});
    // Stays valid to the end of the test because fresh is never created; the setters below are
    // checked through it.
    auto* w = static_cast<XiItfDef*>(fresh->GetDefinition()->type_def);
    EXPECT_EQ(w->callback, &XiInterfaceEventHandler);
    EXPECT_EQ(fresh->GetId(), 4);
    EXPECT_EQ(fresh->GetWindowType(), 1) << "a fixed frame";
    EXPECT_EQ((std::vector<int>{w->type_set, w->win_flag1, w->visible, w->edit_menu, w->own_margins}),
              (std::vector<int>{1, 1, 1, 1, 0}));
    EXPECT_EQ(w->margin_h, xi_get_pref(kXiPrefItfMarginH));
    EXPECT_EQ(w->margin_v, xi_get_pref(kXiPrefItfMarginV));
    EXPECT_EQ(w->parent_window, XinWindowMainFrameGet());
    EXPECT_EQ(fresh->GetWindowWords().title_bar, 1);

    // The texts are kept one by one, hence the count of 2, and also joined with a line break into
    // the single string of the window words.
    fresh->SetTitle("Orders");
    fresh->AddText("first");
    fresh->AddText("second");
    fresh->SetSizeB(12);
    fresh->SetMainWindowStyle();
    fresh->SetDefinitionFlag(false);
    EXPECT_STREQ(w->title, "Orders");
    EXPECT_EQ(std::string(fresh->GetWindowWords().text.c_str()), "first\nsecond");
    EXPECT_EQ(fresh->GetTexts().GetCount(), 2);
    EXPECT_EQ((std::vector<int>{w->own_margins, w->margin_v, w->win_flag1}), (std::vector<int>{1, 12, 0}));
    EXPECT_EQ(fresh->GetWindowType(), 0) << "the main window's resizable frame";
    const auto& words = fresh->GetWindowWords();
    EXPECT_EQ((std::vector<int>{words.maximized, words.minimize_box, words.frame_words[0],
                                words.frame_words[1], words.frame_words[2], words.frame_words[3]}),
              (std::vector<int>{1, 1, 1, 0, 0, 1}))
        << "frame word 2 is left as it was";
    EXPECT_EQ((std::vector<int>{w->win_flag4, w->win_flags[0], w->win_flag5}), (std::vector<int>{1, 1, 0}))
        << "the library makes the window with a minimise box, maximised, with its title bar";
    fresh->SetMaximizeBox(false);
    fresh->SetNoMinMaxBoxes(true);
    EXPECT_EQ((std::vector<int>{w->win_flag3, w->win_flag2}), (std::vector<int>{1, 1}));

    // Replaces the main frame, which was the default parent checked above.
    XiHandle<XiWindowImp> parent = XiMake<XiWindowImp>(DocRecord());
    fresh->AttachWindowId(*parent);
    EXPECT_EQ(w->parent_window, DocRecord()) << "the interface's window opens under it";
    // Both calls need a created interface and report the same code, so the list holds it twice;
    // the option keeps its old value.
    fresh->SetCursor(3);
    fresh->SetOptionF(true);
    EXPECT_EQ(Errors(), (std::vector<int32_t>{kXiErrCursorNotCreated, kXiErrCursorNotCreated}));
    EXPECT_FALSE(fresh->Options().GetOptionF());
}

TEST_F(InterfaceClassTest, CreatedInItsWindowTheFirstEventBindsTheTree) {
    auto fresh = XiMake<XiInterfaceImp>(int32_t{4});
    fresh->SetFrameKind(3);
    fresh->SetDefinitionRect({40, 50, 240, 450});
    // The window takes a handle on the interface, and CreateFrame then creates both, in place of
    // the Create call that CreateIt makes.
    XiHandle<XiWindowImp> window = XiMake<XiWindowImp>(XiHandle<XiInterfaceImp>(fresh));
    ASSERT_TRUE(window->CreateFrame());
    // TearDown registers only the object of itf, so this one has to be handed over here.
    made.push_back(fresh->GetCObject());
    EXPECT_TRUE(fresh->Options().IsModalFrame());
    EXPECT_EQ(fresh->GetWindowType(), 1) << "kept from the definition";
    XiHandle<XiWindowImp> held;
    fresh->GetWindow(held);
    EXPECT_EQ(held.Get(), window.Get());
    // A modal frame's creation event comes through the handler while the
    // window is made: the window is complete, and the tree answers from the
    // objects from then on.
    EXPECT_TRUE(window->IsCreated());
    // This slot names a window only while it is being made; it must be empty again afterwards, or
    // the next creation could bind to the wrong window.
    EXPECT_TRUE(XiWindowImp::GetWindowBeingCreated().IsEmpty());
    EXPECT_EQ(window->GetNativeWindow(), fresh->GetWindowHandle());
    EXPECT_EQ(fresh->GetDefinition(), nullptr);
    EXPECT_NE(fresh->GetWindowHandle(), nullptr);
    XiCallbackRecord record;
    fresh->FillCallbackRecord(record);
    EXPECT_EQ(record.itf, fresh->GetCObject());
    EXPECT_EQ(record.callback, &XiInterfaceEventHandler);

    // The two calls that were refused before creation in the previous test now take effect without
    // an error.
    Errors().clear();
    fresh->SetCursor(3);
    fresh->SetOptionF(true);
    EXPECT_TRUE(fresh->Options().GetOptionF());
    EXPECT_TRUE(Errors().empty());
    window.Reset();
    held.Reset();
}

// A control that paints itself and may refuse to let the focus go.
class SelfDrawn : public XiControlImp {
    XI_TYPE_OWN(SelfDrawn)

public:
    explicit SelfDrawn(XiObjDef* def) : XiControlImp(def) {}
    bool IsSelfDrawn() const override { return true; }
    // Called before the focus leaves. It notes the argument that the caller gave MoveFocus and
    // answers with mayLeave; false stops the move.
    bool OnLoseFocus(XiFocusEvent& record) override {
        lastArgument = record.argument;
        return mayLeave;
    }
    bool OnGetFocus(const XiHandle<XiControlImp>&) override {
        ++regained;
        return true;
    }
    bool mayLeave = true;
    int32_t lastArgument = -1;
    int regained = 0;
};

class Plain : public XiControlImp {
    XI_TYPE_OWN(Plain)

public:
    explicit Plain(XiObjDef* def) : XiControlImp(def) {}
};

// Made without a parent, since AddChild places the control in the tree later. It is visible and
// enabled so that it can take the focus.
XiObjDef* SelfDrawnDef(int32_t cid, XiRect pixel_rect) {
    XiObjDef* def = AddDef(nullptr, XIT_SELF_DRAWN, cid, nullptr);
    auto* sd = TypeDef<XiSelfDrawnDef>(def);
    sd->pixel_rect = pixel_rect;
    sd->attrib = kXiAttrVisible | kXiAttrEnabled;
    def->type_def = sd;
    return def;
}

TEST_F(InterfaceClassTest, FocusMovesAskASelfDrawnFocusControlFirst) {
    auto a = XiMake<Plain>(ButtonDef(nullptr, 2, kXiBtnPush, "a", {10, 10, 30, 80}));
    auto area = XiMake<SelfDrawn>(SelfDrawnDef(3, {40, 10, 80, 80}));
    auto hidden = XiMake<Plain>(ButtonDef(nullptr, 5, kXiBtnPush, "h", {90, 10, 110, 80}));
    for (XiControlImp* c : std::initializer_list<XiControlImp*>{a.Get(), area.Get(), hidden.Get()})
        itf->AddChild(XiHandle<XiControlImp>(c));
    hidden->SetShown(false);
    EXPECT_FALSE(a->MoveFocus(0)) << "nothing moves before creation";
    EXPECT_FALSE(itf->IsFocusMoving());
    CreateIt();
    EXPECT_EQ(itf->GetFocusId(), 2);

    // Returns a bare pointer for comparison only; the controls outlive it through the handles of
    // the test.
    auto focus = [&] {
        XiHandle<XiControlImp> f;
        itf->GetFocusControl(f);
        return f.Get();
    };
    ASSERT_TRUE(area->MoveFocus(0));
    EXPECT_EQ(focus(), area.Get());
    EXPECT_TRUE(area->MoveFocus(0)) << "already there";

    // The control that has the focus is asked first, and the 7 given to the target's MoveFocus
    // reaches it as the argument.
    area->mayLeave = false;
    EXPECT_FALSE(a->MoveFocus(7));
    EXPECT_EQ(area->lastArgument, 7);
    EXPECT_EQ(focus(), area.Get()) << "refused";

    // Now the old control agrees but the target cannot take the focus, so the move is taken back
    // and area is told through OnGetFocus. A total of 1 means that neither its first arrival nor
    // the refused move counted.
    area->mayLeave = true;
    EXPECT_FALSE(hidden->MoveFocus(0)) << "a hidden control takes no focus";
    EXPECT_EQ(area->regained, 1) << "the old control has the focus back";
    EXPECT_EQ(focus(), area.Get());

    ASSERT_TRUE(a->MoveFocus(0));
    EXPECT_EQ(focus(), a.Get());
    EXPECT_TRUE(itf->CanLeaveFocusByMove());
    EXPECT_EQ(focus(), a.Get()) << "to the interface and back";
    area->SetFocus();
    EXPECT_EQ(focus(), area.Get());
    EXPECT_FALSE(itf->IsFocusMoving());

    // Ids 1, 2, 3 and 5 are taken.
    EXPECT_EQ(itf->NextFreeId(), 4);
    // The 4 counts as handed out although no control took it, and 5 is in use, so the next answer
    // is 6.
    EXPECT_EQ(itf->NextFreeId(), 6);
}

TEST_F(InterfaceClassTest, DetachingLetsGoOfTheTreeAndLeavesTheObjectsAlone) {
    auto form = XiMake<Plain>(FormDef(nullptr, 2));
    auto field = XiMake<Plain>(FieldDef(nullptr, 3, {}));
    itf->AddChild(XiHandle<XiControlImp>(form.Get()));
    form->AddChild(XiHandle<XiControlImp>(field.Get()));
    itf->DetachTree();
    EXPECT_FALSE(form->IsDetached() || itf->IsDetached()) << "nothing to detach before creation";
    CreateIt();
    XiObj* obj = itf->GetCObject();
    // Noted before detaching, because itf lets go of its object there and TearDown could no longer
    // find it for deletion.
    made.push_back(obj);
    itf->DetachTree();
    EXPECT_TRUE(form->IsDetached() && field->IsDetached() && itf->IsDetached());
    EXPECT_FALSE(itf->IsCreated());
    XiHandle<XiInterfaceImp> found;
    field->GetInterface(found);
    EXPECT_TRUE(found.IsNull());
    // The form is the interface's one direct child; the field hangs under the form and is not
    // counted.
    EXPECT_EQ(obj->nbr_children, 1) << "the objects stay for the window to delete";
    // The handles here are the last references: the leak checker sees the
    // parents' references given back once.
}

// A list whose one column makes a control for each cell it is asked about,
// and which makes one for each row.
class CellColumn : public XiColumnBaseImp {
    XI_TYPE_KIND(CellColumn, XiColumnBaseImp)

public:
    void MakeCell(XiHandle<XiControlImp>& out, XiObj* cell) override {
        asked = cell;
        out = made;
    }
    XiObj* asked = nullptr;
    XiHandle<XiControlImp> made = XiMake<Plain>(nullptr);
};

class RowList : public XiListBaseImp {
    XI_TYPE_KIND(RowList, XiListBaseImp)

public:
    // The column is the list's only child, so index 0 is the one valid column number and others
    // leave the handle empty.
    int32_t GetChildCount() const override { return 1; }
    void GetChild(XiHandle<XiControlImp>& out, int32_t index) const override {
        out.Reset();
        if (index == 0)
            out.FromPointer(column.Get());
    }
    void MakeRow(XiHandle<XiControlImp>& out, XiObj* row) override {
        asked = row;
        out = made;
    }
    XiHandle<CellColumn> column = XiMake<CellColumn>();
    XiObj* asked = nullptr;
    XiHandle<XiControlImp> made = XiMake<Plain>(nullptr);
};

TEST_F(InterfaceClassTest, AFocusCellOrRowIsTheControlItsListMakesForIt) {
    CreateIt();
    // Cells and rows are records the list hands out, never bound to a
    // control; made up here around a list object that names its control.
    auto list = XiMake<RowList>();
    // Zeroed first, so that fields not set here hold no stray values. The object points to the
    // list without owning it; the handle above keeps the list alive.
    XiObj listObj{};
    listObj.type = XIT_LIST;
    listObj.app_data = reinterpret_cast<uintptr_t>(list.Get());
    XiObj cell{};
    cell.type = XIT_CELL;
    cell.parent = &listObj;
    cell.column = 0;
    XiObj row = cell;
    row.type = XIT_ROW;

    XiItfData* data = XiItfDataOf(itf->GetCObject());
    // The real focus is put back at the end, since cell and row are locals and the record must not
    // point to them once the test returns.
    XiObj* const kept = data->focus;
    XiHandle<XiControlImp> focus;
    // The lookup goes from the cell to its parent object, from there through app_data to the list,
    // then to the child numbered by cell.column, whose MakeCell supplies the control. A row stops
    // at the list and uses MakeRow.
    data->focus = &cell;
    itf->GetFocusControl(focus);
    EXPECT_EQ(focus.Get(), list->column->made.Get());
    EXPECT_EQ(list->column->asked, &cell);
    data->focus = &row;
    itf->GetFocusControl(focus);
    EXPECT_EQ(focus.Get(), list->made.Get());
    // The list has a single column, so number 3 finds none and the handle is emptied rather than
    // keeping the row's control from the call before.
    cell.column = 3; // no such column
    data->focus = &cell;
    itf->GetFocusControl(focus);
    EXPECT_TRUE(focus.IsNull());
    data->focus = kept;
    itf->GetFocusControl(focus);
    EXPECT_TRUE(focus.IsNull()) << "the interface itself holds the focus";
}

TEST_F(InterfaceClassTest, AnInterfaceAndEveryControlKindAnswerForTheControlBase) {
    // Mixed object lists (changed objects, menu targets) are sorted by kind:
    // a control that denied being a control would be passed over.
    struct Case {
        const char* name;
        XiHandleBase object;
        bool control, interface;
    } const cases[] = {
        {"interface", XiHandleBase(itf.Get()), true, true},
        {"column", XiHandleBase(XiMake<XiColumnBaseImp>().Get()), true, false},
        {"list", XiHandleBase(XiMake<XiListBaseImp>().Get()), true, false},
        {"menu", XiHandleBase(XiMake<XiMenuImp>(XiString("m")).Get()), false, false},
    };
    // An interface counts as both kinds, columns and lists as controls only, and a menu as
    // neither.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.object.HoldsKind<XiControlImp>(), k.control);
        EXPECT_EQ(k.object.HoldsKind<XiInterfaceImp>(), k.interface);
    }
}

TEST_F(InterfaceClassTest, ReleasingTheChildObjectsGivesEachItsReferenceOnce) {
    // This control has a second owner in the test, while the next one has none and goes away when
    // the interface releases it. Together they cover both outcomes of giving a reference back.
    auto kept = XiMake<Plain>(ButtonDef(nullptr, 2, kXiBtnPush, "k", {}));
    itf->AddChild(XiHandle<XiControlImp>(kept.Get()));
    itf->AddChild(XiMake<Plain>(TextDef(nullptr, 3, "t", {}))); // held by the interface alone
    itf->ReleaseChildObjects();
    EXPECT_EQ(itf->GetChildCount(), 2) << "the definitions stay in the tree";
    XiHandle<XiControlImp> child;
    itf->GetChild(child, 0);
    EXPECT_TRUE(child.IsNull()) << "no control is named any more";
    EXPECT_EQ(kept->GetId(), 2) << "a control held elsewhere lives on";
    // The first call left the children without controls, so a repeat must not give back the
    // reference that kept still holds.
    itf->ReleaseChildObjects(); // nothing left to give back
    // The interface's destructor finds no control to give a reference back
    // to: the address checker would see a second release.
}

} // namespace
} // namespace xi_test
