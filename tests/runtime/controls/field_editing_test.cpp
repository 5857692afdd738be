// Runtime fields taking the user's input: conversion when the focus
// leaves, required fields, change actions that may veto, the key filter,
// the null key, rows changed by another client, popup menus, typing that
// opens a window and context events.
#include "platform/window/shell.h"
#include "runtime/windows/window.h"
#include "tests/runtime/controls/field_test_support.h"
#include "xi/lib/access.h"
#include "xi/lib/focus.h"
#include "xin/window_ops.h"

namespace {

using namespace fieldtest;

// Each case opens its own window, so the type of V's start value alone decides how the typed text
// is read. A text that converts is stored and the focus may go. A text that does not convert
// leaves V untouched, holds the focus and tells one message.
TEST_F(FieldWindowTest, TheTextIsConvertedByTheValuesTypeWhenTheFocusLeaves) {
    struct Case {
        const char* name;
        XiValue start;
        const char* typed;
        bool leaves;
        // V afterwards, as TextOf writes it: the double typed as 2.25 comes back as 2.250000.
        const char* stored;
        const char* told = ""; // the message of a refused text
    } const cases[] = {
        {"a number", XiValue(int32_t{7}), "42", true, "42"},
        {"letters in a number are refused", XiValue(int32_t{7}), "12x", false, "7",
         "The value cannot be converted to LongInt."},
        {"only letters in a number are refused", XiValue(int32_t{1984}), "abcd", false, "1984",
         "The value cannot be converted to LongInt."},
        {"a double", XiValue(1.5), "2.25", true, "2.250000"},
        {"a text", XiValue("a"), "abc", true, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window = OpenOver({Control(3122, 10, {Expr(3495, "V")})}, {{"V", c.start}});
        auto* field = Find<XiCvFieldImp>(window, 10);
        ASSERT_NE(field, nullptr);
        Type(*field, c.typed);
        // Cleared after the typing, so the list compared below holds just what the leave itself
        // told.
        asked.clear();
        EXPECT_EQ(Leave(*field), c.leaves);
        EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "V")), c.stored);
        EXPECT_EQ(field->IsModified(), !c.leaves) << "a refused text stays an edit";
        // An empty told means no message at all, so the expected list is then empty and not a list
        // holding one empty string.
        EXPECT_EQ(asked, *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
        ASSERT_TRUE(window->Close(true));
    }
}

// The change pass that runs between two keys reports the field's own edit
// back to it: the typed text must stay until the focus loss stores it, and a
// change made while nobody types still shows.
TEST_F(FieldWindowTest, TypedTextOutlivesTheChangePassesUntilTheFocusLeaves) {
    // The second field gives the focus somewhere to go: here the text is stored by a real move of
    // the focus, not by the Leave helper.
    XiHandle<XiCvWindowImp> window =
        OpenOver({Control(3122, 10, {Expr(3495, "V")}), Control(3122, 11, {Expr(3495, "W")})},
                 {{"V", XiValue("Ada")}, {"W", XiValue("x")}});
    auto* field = Find<XiCvFieldImp>(window, 10);
    ASSERT_NE(field, nullptr);
    // The pass is started by hand, so the test decides exactly where it falls between two keys.
    const auto pass = [] { XiCvWindowsChangePass(XiChangedVariableList(), false); };
    pass(); // the values the window opened with
    XiObj* itf = window->GetCvInterface().GetCObject();
    ASSERT_TRUE(xi_focus_set(xi_get_obj(itf, 10), 0));
    Type(*field, "Bob");
    pass();
    EXPECT_EQ(Shown(*field), "Bob") << "the pass after a key keeps the typed text";
    Type(*field, "Bobby");
    pass();
    EXPECT_EQ(Shown(*field), "Bobby");
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "V")), "Ada") << "stored only when the focus leaves";
    ASSERT_TRUE(xi_focus_set(xi_get_obj(itf, 11), 0));
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "V")), "Bobby");
    pass();
    EXPECT_EQ(Shown(*field), "Bobby");
    // The temporary shares its value object with V, so assigning to it changes the variable
    // itself. The edit ended with the focus loss, so nothing typed stands in the way of the next
    // pass.
    XiValue(ValueOf(window->GetContext(), "V")).AssignValue(XiValue("Carl"));
    pass();
    EXPECT_EQ(Shown(*field), "Carl") << "a program's change shows while nobody types";
    ASSERT_TRUE(window->Close(true));
}

TEST_F(FieldWindowTest, AnEmptyTextStoresNullWhereTheColumnTakesEmptyAsNull) {
    // The last argument leaves the window unshown, so the columns can be filled before Show brings
    // them into the fields.
    XiHandle<XiCvWindowImp> window = OpenOver(
        {Control(3122, 10, {Expr(3495, "Shown.Note")}), Control(3122, 11, {Expr(3495, "Shown.Name")}),
         Control(3122, 12, {Expr(3495, "Shown.Qty"), Flag(3330, false)})},
        {}, false);
    XiValue(Column("Note")).AssignValue(XiValue("old"));
    XiValue(Column("Name")).AssignValue(XiValue("old"));
    ASSERT_TRUE(window->Show());
    auto* note = Find<XiCvFieldImp>(window, 10);
    auto* name = Find<XiCvFieldImp>(window, 11);
    ASSERT_TRUE(note && name);
    // Both columns start as "old" and both fields get the same empty text, so the different
    // outcomes come from the columns: Note ends as null, Name as an empty text that is not null.
    Type(*note, "");
    EXPECT_TRUE(Leave(*note));
    EXPECT_TRUE(Column("Note")->IsNull());
    Type(*name, "");
    EXPECT_TRUE(Leave(*name));
    EXPECT_FALSE(Column("Name")->IsNull()) << "a column without null keeps an empty text";
    EXPECT_EQ(TextOf(Column("Name")), "");
}

TEST_F(FieldWindowTest, AnEmptyRequiredFieldKeepsTheFocusExceptForClosingCodes) {
    // V starts filled, so it is the typing that breaks the requirement and not the state the
    // window opened with.
    XiHandle<XiCvWindowImp> window =
        OpenOver({Control(3122, 10, {Expr(3495, "V"), Flag(3801)})}, {{"V", XiValue("x")}});
    auto* field = Find<XiCvFieldImp>(window, 10);
    ASSERT_NE(field, nullptr);
    // All rounds share one field, and a code that passes ends the edit, so the empty text is typed
    // again before each leave.
    for (const int32_t code : {0, 1, 12, 15, 16}) {
        SCOPED_TRACE(code);
        Type(*field, "");
        // The comparison just sorts the five listed codes: 0 and 1 are held back, 12, 15 and 16
        // pass with the field still empty. It makes no statement about the codes between 1 and 12.
        EXPECT_EQ(Leave(*field, code), code >= 12);
    }
}

// The new value is stored before the actions run, and a veto takes it back. With V at 1 and "5"
// typed, the actions see V as 5 and Old as 1. After a veto V is 1 again, while the field keeps "5"
// as an unfinished edit.
TEST_F(FieldWindowTest, ChangeActionsMayVetoTheEditAndSeeTheOldValue) {
    struct Case {
        const char* name;
        ExecuteStatus status;
        // 1 and 0 are the true and false results the case names speak of; the cases that name no
        // result carry -1. A false result vetoes together with kXiExecuteReturn, but not with
        // kXiExecuteGoOn, as the last case shows.
        int result;
        bool leaves;
    } const cases[] = {
        {"go on", kXiExecuteGoOn, -1, true},
        {"return true", kXiExecuteReturn, 1, true},
        {"return false", kXiExecuteReturn, 0, false},
        {"abort", kXiExecuteAbort, -1, false},
        {"go on with a false result", kXiExecuteGoOn, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old starts at 0, so the 1 the actions find in it can only be V's value from before the
        // edit.
        XiHandle<XiCvWindowImp> window = OpenOver(
            {Control(3122, 10, {Expr(3495, "V"), Composite(3110, {Composite(3294), Expr(3500, "Old")})})},
            {{"V", XiValue(int32_t{1})}, {"Old", XiValue(int32_t{0})}});
        auto* field = Find<XiCvFieldImp>(window, 10);
        ASSERT_NE(field, nullptr);
        // The probe's members are static and outlive a round, so the counter, status and result
        // are set anew before each leave.
        GroupProbe::runs = 0;
        GroupProbe::status = c.status;
        GroupProbe::result = c.result;
        std::string during;
        bool checkOff = false;
        // Called while Leave is still at work. What it sees is copied into locals, because a veto
        // has already put V back by the time Leave returns.
        GroupProbe::during = [&] {
            during = TextOf(ValueOf(window->GetContext(), "V")) + "/" +
                     TextOf(ValueOf(window->GetContext(), "Old"));
            checkOff = !window->GetCvInterface().IsModificationCheckOn();
        };
        Type(*field, "5");
        EXPECT_EQ(Leave(*field), c.leaves);
        EXPECT_EQ(during, "5/1") << "the new value stored, the old one in the change variable";
        EXPECT_TRUE(checkOff) << "the modification check is off while they run";
        EXPECT_TRUE(window->GetCvInterface().IsModificationCheckOn());
        EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "V")), c.leaves ? "5" : "1");
        EXPECT_EQ(field->IsModified(), !c.leaves);
        // The refused "5" is still in the field and still counts as an edit, so a second leave
        // without any typing stores it again and runs the actions again, which makes two runs.
        // This time they let it through.
        if (!c.leaves) {
            GroupProbe::status = kXiExecuteGoOn;
            EXPECT_TRUE(Leave(*field)) << "the next leave runs them again";
            EXPECT_EQ(GroupProbe::runs, 2);
            EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "V")), "5");
        }
        // The function refers to locals of this round, so it must be removed before they go out of
        // scope; a later run of the probe would use dead references.
        GroupProbe::during = nullptr;
        ASSERT_TRUE(window->Close(true));
    }
}

TEST_F(FieldWindowTest, AChangeVariableTheWindowLacksIsMadeForTheActions) {
    XiHandle<XiCvWindowImp> window = OpenOver(
        {Control(3122, 10, {Expr(3495, "V"), Composite(3110, {Composite(3294), Expr(3500, "Before")})})},
        {{"V", XiValue(int32_t{1})}});
    auto* field = Find<XiCvFieldImp>(window, 10);
    ASSERT_NE(field, nullptr);
    GroupProbe::ranIn.clear();
    std::string during;
    // The last entry of ranIn is the context the actions are running in. The lookup has to happen
    // there and at this moment, since the window's own context never gets the variable. If it were
    // not found, value would stay unassigned and the comparison with "1" would fail.
    GroupProbe::during = [&] {
        XiHandle<XiVariableImp> before;
        GroupProbe::ranIn.back()->LookupVariable(before, XiString("Before"));
        XiValue value;
        if (before.IsSet())
            before->GetValue(value);
        during = TextOf(value);
    };
    Type(*field, "5");
    EXPECT_TRUE(Leave(*field));
    GroupProbe::during = nullptr;
    EXPECT_EQ(during, "1") << "the old value, in a variable of the actions' own";
    XiHandle<XiVariableImp> inWindow;
    window->GetContext()->LookupVariable(inWindow, XiString("Before"));
    EXPECT_TRUE(inWindow.IsEmpty()) << "the window's context is left as it was";
}

// OnChar answers true when the field may handle the key and false when the key is refused. V fills
// the limit of three characters, so a further character has no room unless it replaces selected
// text.
TEST_F(FieldWindowTest, AFullFieldTakesOnlyEditingKeysUnlessTextIsSelected) {
    application->Definition().SetBeepOnInvalidInput(true);
    XiHandle<XiCvWindowImp> window =
        OpenOver({Control(3122, 10, {Expr(3495, "V"), Int(1554, 3), Flag(3094)})}, {{"V", XiValue("abc")}});
    auto* field = Find<XiCvFieldImp>(window, 10);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->GetBufferLength(), 3);
    // A starting count, so beeps from before this point do not matter.
    const int beeps = plat::test::BeepCount();
    // 8, 127 and 27 are the ASCII codes of backspace, delete and escape. None of the keys in this
    // list may be refused or cause a beep, however full the field is.
    for (const int32_t key : {8, 127, 27, 301, 305, 310, 313, 314}) {
        SCOPED_TRACE(key);
        XiKeyEvent record{key};
        EXPECT_TRUE(field->OnChar(XiHandle<XiControlImp>(field), record));
    }
    EXPECT_EQ(plat::test::BeepCount(), beeps);
    // An empty selection behind the last character: nothing is marked that a typed character could
    // replace.
    field->SetSelection(3, 3);
    // 13 and 10 are carriage return and line feed, refused here because Enter does not move the
    // focus in this window. Each of the four keys beeps once, hence the four added below.
    for (const int32_t key : {int32_t{'x'}, 311, 13, 10}) {
        SCOPED_TRACE(key);
        XiKeyEvent record{key};
        EXPECT_FALSE(field->OnChar(XiHandle<XiControlImp>(field), record));
    }
    EXPECT_EQ(plat::test::BeepCount(), beeps + 4);
    // With two of the three characters selected, the letter leaves a text of 3 - 2 + 1 = 2
    // characters, which fits.
    field->SetSelection(0, 2);
    XiKeyEvent letter{'x'};
    EXPECT_TRUE(field->OnChar(XiHandle<XiControlImp>(field), letter)) << "typed over the selection";
}

TEST_F(FieldWindowTest, TheNullKeyStoresNullWithoutLeavingTheField) {
    XiHandle<XiCvWindowImp> window =
        OpenOver({Control(3122, 10, {Expr(3495, "Shown.Note")}),
                  Control(3122, 11, {Expr(3495, "Shown.Note"), Code(1548, "TRUE")})},
                 {}, false);
    XiValue(Column("Note")).AssignValue(XiValue("old"));
    ASSERT_TRUE(window->Show());
    auto* field = Find<XiCvFieldImp>(window, 10);
    auto* locked = Find<XiCvFieldImp>(window, 11);
    ASSERT_TRUE(field && locked);
    // The code is asked of the application's definition, so the test holds for whichever key is
    // set there.
    XiKeyEvent key{application->Definition().GetNullKey()};
    // The read-only field gets the key first, while the column still holds "old", so the check
    // after it proves that this field stored nothing. Both fields show the same column.
    EXPECT_TRUE(locked->OnChar(XiHandle<XiControlImp>(locked), key)) << "a read-only field passes it on";
    EXPECT_FALSE(Column("Note")->IsNull());
    EXPECT_FALSE(field->OnChar(XiHandle<XiControlImp>(field), key)) << "swallowed";
    EXPECT_TRUE(Column("Note")->IsNull());
    EXPECT_EQ(Shown(*field), "");
    EXPECT_FALSE(field->IsModified());
}

// Three rows meet here: the field's own row, first with the value known before ("1") and second
// with the other client's value ("50%"). If the own row still equals first, the new value is taken
// without a question; if it differs, the user chooses.
TEST_F(FieldWindowTest, ARowChangedElsewhereIsTakenOrAskedAbout) {
    struct Case {
        const char* name;
        const char* typed; // null: the user did not edit
        // The number of the button pressed, counted from 1: "1" is Keep and "2" is Take. In the
        // silent case no question comes up to use it.
        const char* answer;
        const char* shown;
        bool asked;
    } const cases[] = {
        {"unchanged: taken silently", nullptr, "1", "50%", false},
        {"changed, kept", "7", "1", "7", true},
        {"changed, the new value taken", "7", "2", "50%", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window = OpenOver({Control(3122, 10, {Expr(3495, "Shown.Name")})}, {}, false);
        XiValue(Column("Name")).AssignValue(XiValue("1"));
        ASSERT_TRUE(window->Show());
        auto* field = Find<XiCvFieldImp>(window, 10);
        ASSERT_NE(field, nullptr);
        if (c.typed) {
            Type(*field, c.typed);
            // Typing changes the text alone, and the column would get it only when the focus
            // leaves. No leave happens here, so the value is stored by hand for the row to differ
            // from first.
            XiValue(Column("Name")).AssignValue(XiValue(c.typed));
        }
        XiDbRowImp& row = *group->AccessRowAt(0)->GetRow();
        // Two copies with values of their own, so the assignments below change neither the field's
        // row nor each other.
        XiDbRow first(new XiDbRowImp(row)), second(new XiDbRowImp(row));
        XiValue(first->ColumnAt(1)->GetValue()).AssignValue(XiValue("1"));
        XiValue(second->ColumnAt(1)->GetValue()).AssignValue(XiValue("50%"));
        asked.clear();
        answers = {c.answer};
        EXPECT_FALSE(SendHookEvent(
            *field, [&](XiCvHookImp& hook) { return hook.RowChanged(XiDbRow(&row), first, second); }));
        EXPECT_EQ(Shown(*field), c.shown);
        // Stops the test on a mismatch, because asked[0] is read next.
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(asked[0], "Yours 7, now 50%") << "formatted once: the percent sign stays";
            EXPECT_EQ(buttons, (std::vector<std::string>{"Keep", "Take", ""}));
        }
        // In all three cases first moves on from "1" to "50%", even where the field keeps "7".
        EXPECT_EQ(TextOf(first->ColumnAt(1)->GetValue()), "50%");
        ASSERT_TRUE(window->Close(true));
    }
}

TEST_F(FieldWindowTest, AContextEventShowsTheValueOnlyWhenTheContextHasItChanged) {
    struct Case {
        const char* name;
        const char* expression;
        const char* assigned; // assigned after the change pass; null: nothing
        const char* shown;
    } const cases[] = {
        {"a variable left alone keeps the typed text", "V", nullptr, "typed"},
        {"an assigned variable shows", "V", "new", "new"},
        {"a column left alone keeps the typed text", "Shown.Note", nullptr, "typed"},
        {"an assigned column shows", "Shown.Note", "new", "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window =
            OpenOver({Control(3122, 10, {Expr(3495, c.expression)})}, {{"V", XiValue("old")}}, false);
        XiValue(Column("Note")).AssignValue(XiValue("old"));
        ASSERT_TRUE(window->Show());
        auto* field = Find<XiCvFieldImp>(window, 10);
        ASSERT_NE(field, nullptr);
        // Collecting uses up the changes made by opening the window. From here on the context has
        // a change to report only if the case assigns something, which is what separates the four
        // cases.
        XiChangedVariableList pass;
        (void)window->GetContext()->CollectChanges(pass);
        Type(*field, "typed");
        // GetBoundValue leads to the variable or to the column, whichever the expression names, so
        // one line serves both kinds of case.
        if (c.assigned)
            XiValue(field->GetBoundValue()).AssignValue(XiValue(c.assigned));
        const XiHandle<XiCvContextImp> context(window->GetContext().Get());
        SendHookEvent(*field, [&](XiCvHookImp& hook) { hook.ResumeFocus(context); });
        EXPECT_EQ(Shown(*field), c.shown);
        ASSERT_TRUE(window->Close(true));
    }
}

TEST_F(FieldWindowTest, EnterPassesAFullFieldOnlyWhenItMovesTheFocus) {
    for (const bool moves : {false, true}) {
        SCOPED_TRACE(moves ? "Enter moves the focus" : "Enter stays");
        XiHandle<XiCvWindowImp> window = OpenOver(
            {Control(3122, 10, {Expr(3495, "V"), Int(1554, 3), Flag(3094)})}, {{"V", XiValue("abc")}}, false);
        // Set before Show, while the window is built but not yet on the screen.
        window->GetCvInterface().SetEnterMovesFocus(moves);
        ASSERT_TRUE(window->Show());
        auto* field = Find<XiCvFieldImp>(window, 10);
        ASSERT_NE(field, nullptr);
        // Nothing is selected and the field is full, so the answer depends on the Enter setting
        // alone.
        field->SetSelection(3, 3);
        for (const int32_t key : {13, 10}) {
            SCOPED_TRACE(key);
            XiKeyEvent record{key};
            EXPECT_EQ(field->OnChar(XiHandle<XiControlImp>(field), record), moves);
        }
        ASSERT_TRUE(window->Close(true));
    }
}

TEST_F(FieldWindowTest, APopupMenuShowsAtTheFieldFromTheKeysAndAtTheClickFromTheMouse) {
    // Keeps the hooks that were in place, since those set here stay in force beyond this window;
    // they are put back at the end.
    const XiCvPopupMenuHooks before = NotePopupMenus();
    XiHandle<XiCvWindowImp> window = OpenOver(
        {Control(3122, 10, {Expr(3495, "V"), Text(3627, "Menu")}), Control(3122, 11, {Expr(3495, "V")})},
        {{"V", XiValue("v")}});
    auto* field = Find<XiCvFieldImp>(window, 10);
    auto* plain = Find<XiCvFieldImp>(window, 11);
    ASSERT_TRUE(field && plain);
    EXPECT_TRUE(field->OnContextMenu());
    XiRect rect;
    field->GetRect(rect);
    // A click 5 pixels right of and below the corner, the very place the keyboard's menu uses, so
    // the two recorded entries must be equal.
    XiEvent42Record click{XiPoint().Set(rect.left + 5, rect.top + 5)};
    field->OnEvent42(click);
    ASSERT_EQ(ShownMenus().size(), 2u);
    EXPECT_EQ(ShownMenus()[0], ShownMenus()[1]) << "from the keys: 5 pixels inside the field's corner";
    EXPECT_NE(ShownMenus()[0].find(" for 10"), std::string::npos) << ShownMenus()[0];
    EXPECT_FALSE(plain->OnContextMenu()) << "no menu of its own: the window's, which has none";
    EXPECT_EQ(ShownMenus().size(), 2u);
    SetPopupMenuHooks(before);
    application->Projects().SetMainProject(project);
}

TEST_F(FieldWindowTest, TypingThatOpensAnotherWindowSendsItTheKey) {
    struct Case {
        const char* name;
        int32_t key;
        bool opens;
        // What OnChar answers: false means the field must not take the key itself, either because
        // it went to the other window or because it was dropped, as with the space.
        bool passes;
        const char* typed; // into the other window's field
    } const cases[] = {
        {"a letter goes to the opened window", 'x', true, false, "x"},
        {"a space does not", ' ', true, false, ""},
        {"nothing opened: the field takes it", 'x', false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window =
            OpenOver({Control(3122, 10, {Expr(3495, "V"), Composite(3111, {Composite(3294), Flag(3986)})})},
                     {{"V", XiValue("")}});
        auto* field = Find<XiCvFieldImp>(window, 10);
        ASSERT_NE(field, nullptr);
        XiHandle<XiCvWindowImp> other;
        GroupProbe::runs = 0;
        // Runs inside OnChar. The handle other is declared outside, so the window opened here
        // stays reachable for the checks that follow.
        GroupProbe::during = [&] {
            if (c.opens)
                other = OpenOver({Control(3122, 20, {Expr(3495, "W")})}, {{"W", XiValue("")}});
        };
        XiKeyEvent record{c.key};
        EXPECT_EQ(field->OnChar(XiHandle<XiControlImp>(field), record), c.passes);
        EXPECT_EQ(GroupProbe::runs, 1) << "the activation actions ran";
        GroupProbe::during = nullptr;
        // Lets the waiting messages run first, so the activation and the passed-on key have
        // arrived before the other window is examined.
        plat::PumpUntilIdle();
        if (other.IsSet()) {
            EXPECT_EQ(XinWindowGetActive(), other->GetNativeWindow());
            auto* taker = Find<XiCvFieldImp>(other, 20);
            ASSERT_NE(taker, nullptr);
            EXPECT_EQ(Shown(*taker), c.typed);
            ASSERT_TRUE(other->Close(true));
        }
        ASSERT_TRUE(window->Close(true));
    }
}

} // namespace
