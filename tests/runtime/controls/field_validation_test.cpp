// Runtime fields with a template or picture: the text shown through the
// validator, the keys it types or refuses, the text kept back while the
// native field runs a key sequence, and formats the window hands on.
#include "db/fileeng/validation.h"
#include "tests/runtime/controls/field_test_support.h"
#include "xi/controls/field.h"
#include "xi/lib/xi_obj.h"
#include "xin/app.h"

namespace {

using namespace fieldtest;

// Types the keys one by one, the caret where the validator left it.
void Press(XiCvFieldImp& field, const char* keys) {
    // Whether OnChar passes the key on is ignored here, because a refused key simply leaves the
    // text as it was; callers judge by the text after the last key. An empty string sends nothing.
    for (const char* k = keys; *k; ++k) {
        XiKeyEvent record{static_cast<unsigned char>(*k)};
        (void)field.OnChar(XiHandle<XiControlImp>(&field), record);
    }
}

// A template (2067) lays the value's characters out around its literals, so 12345 under 999-99
// shows as 123-45. A picture (2068) formats a number: 1.5 under ZZ9.99 gives two blanks for the
// unused Z places, then 1.50. Only the picture sets attribute 16.
TEST_F(FieldWindowTest, TemplatesAndPicturesShowTheValueAndTypeTheKeys) {
    XiHandle<XiCvWindowImp> window =
        OpenOver({Control(3122, 10, {Expr(3495, "Code"), Code(2067, "\"999-99\"")}),
                  Control(3122, 11, {Expr(3495, "Amount"), Code(2068, "\"ZZ9.99\"")})},
                 {{"Code", XiValue("12345")}, {"Amount", XiValue(1.5)}});
    auto* code = Find<XiCvFieldImp>(window, 10);
    auto* amount = Find<XiCvFieldImp>(window, 11);
    ASSERT_TRUE(code && amount);
    ASSERT_TRUE(code->GetValidator().IsSet() && amount->GetValidator().IsSet());
    EXPECT_EQ(Shown(*code), "123-45");
    EXPECT_EQ(Shown(*amount), "  1.50");
    EXPECT_FALSE(code->HasAttributes(16));
    EXPECT_TRUE(amount->HasAttributes(16)) << "a picture aligns right";

    // The variable is emptied directly and not through the field, so ShowValue has to redraw the
    // text before the caret goes to the start.
    XiValue(ValueOf(window->GetContext(), "Code")).AssignValue(XiValue(""));
    code->ShowValue();
    code->SetSelection(0, 0);
    // 4 and 2 fill the first two places, and the refused letter between them does not move the
    // caret. The third digit is still blank, so the field cannot be left and Code stays empty.
    Press(*code, "4a2");
    EXPECT_EQ(Shown(*code), "42 -  ") << "the letter is refused";
    EXPECT_TRUE(code->IsModified()) << "the validator marks its typing";
    EXPECT_FALSE(Leave(*code)) << "an incomplete text keeps the focus";
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "Code")), "");
    // The caret still stands at the third place: 3 fills it, and 4 and 5 land behind the hyphen.
    // The complete text is stored without its literal, as 42345.
    Press(*code, "345");
    EXPECT_EQ(Shown(*code), "423-45");
    EXPECT_TRUE(Leave(*code));
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "Code")), "42345");
}

// The template 99 is already full with 12 and x is no digit, so the validator refuses the same key
// each time; only the native field's key_state differs. OnChar's result tells whether the key
// still goes on to the native field, and GetPendingText gives the text kept for later. State 4
// shows that the two are separate: the key passes, yet nothing is kept.
TEST_F(FieldWindowTest, ARefusedKeyGoesOnDuringAKeySequenceAndTheTextComesBack) {
    struct Case {
        const char* name;
        int32_t state; // the native field's key state
        bool passes;
        bool kept; // the text before the key comes back
    } const cases[] = {
        {"no sequence: swallowed", 0, false, false},
        {"after a minus", 2, true, true},
        {"after a point", 3, true, true},
        {"after two points", 4, true, false},
    };
    // Each case opens a window of its own and closes it at the end, so a kept text or a key state
    // cannot reach the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window = OpenOver(
            {Control(3122, 10, {Expr(3495, "Code"), Code(2067, "\"99\"")})}, {{"Code", XiValue("12")}});
        auto* field = Find<XiCvFieldImp>(window, 10);
        ASSERT_NE(field, nullptr);
        field->SetSelection(2, 2);
        field->GetCObject()->key_state = c.state;
        XiKeyEvent record{'x'};
        EXPECT_EQ(field->OnChar(XiHandle<XiControlImp>(field), record), c.passes);
        EXPECT_EQ(field->GetPendingText().c_str(), std::string(c.kept ? "12" : ""));
        if (c.kept) {
            // The native field typed the sequence; the next key restores the text.
            field->XiResFieldImp::SetText(XiString("12-"));
            // With the state back at 0, the next key puts the kept 12 in place of 12- and empties
            // the pending text, so the text is restored only once.
            field->GetCObject()->key_state = 0;
            XiKeyEvent next{307};
            (void)field->OnChar(XiHandle<XiControlImp>(field), next);
            EXPECT_EQ(Shown(*field), "12");
            EXPECT_TRUE(field->GetPendingText().IsEmpty());
        }
        ASSERT_TRUE(window->Close(true));
    }
}

TEST_F(FieldWindowTest, AKeptTextComesBackWhenTheFocusLeavesButNotAfterEscape) {
    XiHandle<XiCvWindowImp> window =
        OpenOver({Control(3122, 10, {Expr(3495, "Code"), Code(2067, "\"99\"")})}, {{"Code", XiValue("12")}});
    auto* field = Find<XiCvFieldImp>(window, 10);
    ASSERT_NE(field, nullptr);
    // Leaves the field as a refused key in mid-sequence would: 12 is kept, the native field shows
    // 12-x, and the state is already back at 0.
    const auto refuseDuringSequence = [&] {
        field->SetSelection(2, 2);
        field->GetCObject()->key_state = 2;
        XiKeyEvent record{'x'};
        EXPECT_TRUE(field->OnChar(XiHandle<XiControlImp>(field), record));
        field->XiResFieldImp::SetText(XiString("12-x"));
        field->GetCObject()->key_state = 0;
    };
    // 12-x does not fit the template, yet the field can be left, because the kept 12 comes back
    // and is what Code holds afterwards.
    refuseDuringSequence();
    EXPECT_TRUE(Leave(*field));
    EXPECT_EQ(Shown(*field), "12");
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "Code")), "12");

    refuseDuringSequence();
    XiKeyEvent escape{27};
    (void)field->OnChar(XiHandle<XiControlImp>(field), escape);
    EXPECT_TRUE(field->GetPendingText().IsEmpty()) << "Escape drops the kept text";
}

TEST_F(FieldWindowTest, AFormatOfTheWindowReplacesTheTemplatesMask) {
    XiHandle<XiCvWindowImp> window =
        OpenOver({Control(3122, 10, {Expr(3495, "Code"), Code(2067, "\"999-99\"")}),
                  Control(3122, 11, {Expr(3495, "Plain")})},
                 {{"Code", XiValue("")}, {"Plain", XiValue("p")}});
    auto* code = Find<XiCvFieldImp>(window, 10);
    auto* plain = Find<XiCvFieldImp>(window, 11);
    ASSERT_TRUE(code && plain);
    auto format = XiMake<XiDbValidateFormatImp>();
    format->SetFormat(0, XiValue("99/99"));
    XiHandleArray formats(1);
    formats.Append(format);
    // The format reaches the fields as a hook event of the window. Typing 1234 then puts the
    // separator after the second digit, where the old mask 999-99 had it after the third.
    SendHookEvent(window->GetCvInterface(), [&](XiCvHookImp& hook) { hook.FormatChanged(formats); });
    EXPECT_TRUE(plain->GetValidator().IsEmpty()) << "a field without a template makes none";
    code->SetSelection(0, 0);
    Press(*code, "1234");
    EXPECT_EQ(Shown(*code), "12/34");
}

// Collects the codes that the error handler below receives. That lambda captures nothing, so it
// cannot use a local list; this one lives as long as the program and is cleared before use.
std::vector<int32_t>& XinErrors() {
    static std::vector<int32_t> codes;
    return codes;
}

TEST_F(FieldWindowTest, TheTextControlReachesItsFieldAndReportsSelectionsBeforeItIsShown) {
    XiHandle<XiCvWindowImp> window =
        OpenOver({Control(3122, 10, {Expr(3495, "V")})}, {{"V", XiValue("v")}}, false);
    auto* field = Find<XiCvFieldImp>(window, 10);
    ASSERT_NE(field, nullptr);
    auto control = XiMake<XiCvFieldTextControlImp>(field);
    // The previous handler goes back right after the two calls, ahead of the next ASSERT, which
    // could end the test with the recording handler still installed.
    const XinErrorHandler before = XinErrorHandlerGet();
    XinErrors().clear();
    XinErrorHandlerSet([](int32_t code, int32_t, int32_t) -> uint16_t {
        XinErrors().push_back(code);
        return 0;
    });
    // Starting from -1 shows that the failed read still writes 0 to both ends.
    int32_t start = -1, end = -1;
    control->GetSelection(start, end);
    control->SetSelection(1, 2);
    XinErrorHandlerSet(before);
    EXPECT_EQ(XinErrors(), (std::vector<int32_t>{kXiErrSelectionRead, kXiErrSelectionSet}));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    EXPECT_FALSE(control->GetFlag()) << "the definition's edit-state option";

    ASSERT_TRUE(window->Show());
    control->SetText(XiString("abcd"));
    control->SetSelection(1, 3);
    control->GetSelection(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 3));
    EXPECT_EQ(Shown(*field), "abcd");
    control->SetFlag(false);
    EXPECT_FALSE(field->IsModified()) << "false marks nothing";
    control->SetFlag(true);
    EXPECT_TRUE(field->IsModified());
    control->SetMaxLength(7);
    EXPECT_EQ(field->GetBufferLength(), 7);
    EXPECT_TRUE(Leave(*field)) << "the marked text is stored";
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "V")), "abcd");
}

// Mask stands without inner quotes, so it is read as an expression naming the variable and not as
// the mask itself. The value 12345 stays the same; only its layout changes.
TEST_F(FieldWindowTest, AMaskThatNamesAVariableFollowsIt) {
    XiHandle<XiCvWindowImp> window = OpenOver({Control(3122, 10, {Expr(3495, "Code"), Code(2067, "Mask")})},
                                              {{"Code", XiValue("12345")}, {"Mask", XiValue("999-99")}});
    auto* field = Find<XiCvFieldImp>(window, 10);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(Shown(*field), "123-45");
    Change(window, "Mask", XiValue("99/999"));
    EXPECT_EQ(Shown(*field), "12/345") << "shown again in the new mask";
}

} // namespace
