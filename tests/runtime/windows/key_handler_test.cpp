/*
 * Tests which keys a window offers to its key handlers, how one handler matches a key with its
 * modifiers, and how the handlers' actions decide whether the key is consumed. The table tests
 * fill a handler directly through AddKey, while the fixture tests build a property tree, read
 * handlers from it and send key events through them. Actions are observed through the static
 * GroupProbe fields, which hold the answer the group gives, a callback and a run count. A test
 * therefore has to set those fields before it sends the key they should affect.
 */
#include "runtime/windows/key_handler.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/runtime/windows/window_fixture.h"
#include "xi/classes/event_records.h"

namespace {

using namespace wintest;

// Shift comes before control in the arguments. In the masks and keywords below, "First" means
// shift and "Second" means control, so Key(13, false, true) is a "second only" key.
XiKeyEvent Key(int32_t code, bool shift = false, bool control = false) {
    XiKeyEvent key;
    key.key = code;
    key.shift = shift;
    key.control = control;
    return key;
}

TEST(KeyHandlerTables, TheWindowOffersOnlyTheEditingAndNavigationKeys) {
    std::set<int32_t> offered;
    for (int32_t code : {9, 13, 27, 42, 43, 127, 312, 315, 317})
        offered.insert(code);
    for (int32_t code = 45; code <= 57; ++code)
        offered.insert(code);
    for (int32_t code = 303; code <= 310; ++code)
        offered.insert(code);
    for (int32_t code = 331; code <= 342; ++code)
        offered.insert(code);
    for (int32_t code = 372; code <= 375; ++code)
        offered.insert(code);
    // The sweep covers the gaps as well as the listed codes: 44, between 43 and the range from 45,
    // must be refused, as must -1 and everything above 375.
    for (int32_t code = -1; code <= 400; ++code)
        EXPECT_EQ(XiCvWindowOffersKey(code), offered.count(code) == 1) << code;
}

TEST(KeyHandlerTables, EachModifierKeywordTakesItsStatesOnly) {
    struct Case {
        int32_t keyword;
        bool plain, secondOnly, firstOnly, both; // taken with no modifier, control, shift, both
    };
    // The last row uses a number that is none of the modifier keywords; its mask must match no
    // state at all.
    const Case cases[] = {
        {kXiKwKeyPlain, true, false, false, false},     {kXiKwKeySecondOnly, false, true, false, false},
        {kXiKwKeyFirstOnly, false, false, true, false}, {kXiKwKeyBoth, false, false, false, true},
        {kXiKwKeyAnyModifiers, true, true, true, true}, {1234, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        // A new handler for each row is needed because AddKey on a known key adds bits to its
        // mask, so the rows would otherwise mix.
        XiCvKeyHandler handler;
        handler.AddKey(13, XiCvKeyMaskOfKeyword(c.keyword));
        EXPECT_EQ(handler.Matches(Key(13)), c.plain);
        EXPECT_EQ(handler.Matches(Key(13, false, true)), c.secondOnly);
        EXPECT_EQ(handler.Matches(Key(13, true, false)), c.firstOnly);
        EXPECT_EQ(handler.Matches(Key(13, true, true)), c.both);
        EXPECT_FALSE(handler.Matches(Key(27))) << "another key";
    }
}

TEST(KeyHandlerTables, AKeyBeyondTheTwoHundredthIsIgnoredAndKeyZeroNeverTakesAnEntry) {
    XiCvKeyHandler handler;
    handler.AddKey(0, kXiKeyMaskAny); // nothing: 0 ends the used entries
    for (int32_t code = 1; code <= 200; ++code)
        handler.AddKey(code, kXiKeyMaskPlain);
    ASSERT_EQ(handler.GetKeyCount(), 200);
    EXPECT_FALSE(handler.Matches(Key(1, true))) << "key 0's bits did not go to the next key";
    // With 200 entries used, a new key is dropped without changing the count.
    handler.AddKey(201, kXiKeyMaskAny);
    EXPECT_EQ(handler.GetKeyCount(), 200);
    EXPECT_FALSE(handler.Matches(Key(201)));
    handler.AddKey(200, kXiKeyMaskFirst); // a known key still gets further bits
    EXPECT_TRUE(handler.Matches(Key(200, true)));
    EXPECT_TRUE(handler.Matches(Key(200)));
    EXPECT_FALSE(handler.Matches(Key(0)));
}

class KeyHandlerTest : public WindowTest {};

TEST_F(KeyHandlerTest, ReadsTheKeyListInOrderAndStoresTheKeyAndModifiersBeforeTheActions) {
    XiHandle<XiCvWindowImp> window = XiMake<XiCvWindowImp>();
    const XiCvContext& context = window->GetContext();
    AddVariable(context, "k", XiValue(int32_t{0}));
    AddVariable(context, "s", XiValue(false));
    AddVariable(context, "c", XiValue(false));
    // A modifier keyword applies to the key code read before it. The first one has no code yet, so
    // it falls on key 0 and leaves no entry; the two after 13 are combined into one mask.
    XiResource reader = PropertyReader(
        Composite(3732,
                  {Composite(kXiKwKeyList, {Keyword(kXiKwKeyModifiers, kXiKwKeyAnyModifiers), // key 0
                                            Int(kXiKwKeyCode, 13), Keyword(kXiKwKeyModifiers, kXiKwKeyPlain),
                                            Keyword(kXiKwKeyModifiers, kXiKwKeyFirstOnly),
                                            Int(kXiKwKeyCode, 27), Keyword(kXiKwKeyModifiers, kXiKwKeyBoth)}),
                   Expr(kXiKwKeyVariable, "k"), Expr(kXiKwFirstModifierVariable, "s"),
                   Expr(kXiKwSecondModifierVariable, "c"), Composite(kXiKwActions)}),
        readErrors);
    XiCvKeyHandler handler(*reader, context);
    handler.Bind(context);
    EXPECT_EQ(MessagesOf(*readErrors), std::vector<std::string>{});
    ASSERT_EQ(handler.GetKeyCount(), 2);
    EXPECT_EQ(handler.KeyAt(0), 13);
    EXPECT_EQ(handler.MaskAt(0), kXiKeyMaskPlain | kXiKeyMaskFirst);
    EXPECT_EQ(handler.KeyAt(1), 27);
    EXPECT_EQ(handler.MaskAt(1), kXiKeyMaskBoth);

    std::vector<std::string> seen;
    // The callback runs inside the action group, so the values it records show that the variables
    // were assigned before the actions ran. It captures locals by reference and must not run after
    // this test body ends.
    GroupProbe::during = [&] {
        seen.push_back(std::to_string(ValueOf(context, "k").AsInt()) +
                       (ValueOf(context, "s").AsBoolean() ? " s" : "") +
                       (ValueOf(context, "c").AsBoolean() ? " c" : ""));
    };
    EXPECT_TRUE(handler.HandleKey(Key(13, true), context));
    EXPECT_TRUE(handler.HandleKey(Key(27, true, true), context));
    // Key 27 was listed for both modifiers together, so shift alone is refused. Refused keys must
    // not reach the actions, which is why seen ends with two entries.
    EXPECT_FALSE(handler.HandleKey(Key(27, true), context));
    EXPECT_FALSE(handler.HandleKey(Key(13, false, true), context));
    EXPECT_EQ(seen, (std::vector<std::string>{"13 s", "27 s c"}));
}

TEST_F(KeyHandlerTest, TheActionsDecideWhetherTheKeyIsTaken) {
    struct Case {
        ExecuteStatus status;
        int result; // -1: left true
        bool taken;
    };
    // The result counts only with kXiExecuteReturn: a false result with kXiExecuteGoOn still takes
    // the key, while an untouched result stays true. Abort and break refuse it.
    const Case cases[] = {{kXiExecuteGoOn, 0, true},
                          {kXiExecuteReturn, -1, true},
                          {kXiExecuteReturn, 0, false},
                          {kXiExecuteAbort, -1, false},
                          {kXiExecuteBreak, -1, false}};
    XiHandle<XiCvWindowImp> window = XiMake<XiCvWindowImp>();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.result));
        GroupProbe::status = c.status;
        GroupProbe::result = c.result;
        XiResource reader = PropertyReader(
            Composite(3732, {Composite(kXiKwKeyList,
                                       {Int(kXiKwKeyCode, 9), Keyword(kXiKwKeyModifiers, kXiKwKeyPlain)}),
                             Composite(kXiKwActions)}),
            readErrors);
        XiCvKeyHandler handler(*reader, window->GetContext());
        EXPECT_EQ(handler.HandleKey(Key(9), window->GetContext()), c.taken);
    }
    // With no action group nothing can refuse the key, so a match is enough.
    XiCvKeyHandler withoutActions;
    withoutActions.AddKey(9, kXiKeyMaskPlain);
    EXPECT_TRUE(withoutActions.HandleKey(Key(9), window->GetContext())) << "taken after the assignments";
}

TEST_F(KeyHandlerTest, TheWindowOffersListedKeysToItsHandlersInOrderUntilOneTakesIt) {
    const auto handler = [](int32_t code) {
        return Composite(kXiKwKeyHandler,
                         {Composite(kXiKwKeyList, {Int(kXiKwKeyCode, code),
                                                   Keyword(kXiKwKeyModifiers, kXiKwKeyAnyModifiers)}),
                          Composite(kXiKwActions)});
    };
    // Two handlers list 13 so that the run count shows how far the walk went.
    XiHandle<XiCvWindowImp> window = Build({handler(65), handler(13), handler(13)});
    ASSERT_EQ(window->GetKeyHandlerCount(), 3);
    XiKeyEvent letter = Key(65);
    // OnWindowKey answers the opposite way to HandleKey: true means the key goes on, false that it
    // was taken. Code 65 is outside the offered keys, so even the handler that lists it does not
    // run.
    EXPECT_TRUE(window->OnWindowKey(letter)) << "a letter is not offered and goes on";
    EXPECT_EQ(GroupProbe::runs, 0);
    XiKeyEvent enter = Key(13, true, true);
    EXPECT_FALSE(window->OnWindowKey(enter)) << "taken";
    EXPECT_EQ(GroupProbe::runs, 1) << "the first handler that takes it ends the walk";
    // Runs are not reset here: one from the taken key plus two refusals gives 3.
    GroupProbe::status = kXiExecuteAbort;
    EXPECT_TRUE(window->OnWindowKey(enter)) << "both refused";
    EXPECT_EQ(GroupProbe::runs, 3);
}

} // namespace
