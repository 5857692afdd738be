// Runtime fields bound to variables, record columns and computed
// expressions: what they show, their widths and protection, the domain's
// colour rules and the prompt.
#include "runtime/windows/opener.h"
#include "tests/runtime/controls/field_test_support.h"

namespace {

using namespace fieldtest;

TEST_F(FieldWindowTest, EachExpressionKindBindsAndShowsAsItShould) {
    struct Case {
        const char* name;
        std::vector<Prop> properties;
        const char* shown;
        bool readOnly;
        int32_t columnIndex, length, pixels;
    } const cases[] = {
        {"a variable", {Expr(3495, "N")}, "7", false, -1, 11, 88},
        {"a record's column", {Expr(3495, "Shown.Qty")}, "5", false, 2, 11, 88},
        {"a VarString column", {Expr(3495, "Shown.Name")}, "Pen", false, 1, 20, 160},
        {"computed", {Code(3495, "1 + 2")}, "3", true, -1, 100, 800},
        {"computed, 10 characters given", {Int(1554, 10), Code(3495, "1 + 2")}, "3", true, -1, 10, 80},
        {"a name without point is no column", {Expr(3495, "Qty")}, "", false, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Prop> properties = c.properties;
        XiHandle<XiCvWindowImp> window =
            OpenOver({Control(3122, 10, properties)}, {{"N", XiValue(int32_t{7})}}, false);
        XiValue(Column("Qty")).AssignValue(XiValue(int32_t{5}));
        XiValue(Column("Name")).AssignValue(XiValue("Pen"));
        ASSERT_TRUE(window->Show());
        auto* field = Find<XiCvFieldImp>(window, 10);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(Shown(*field), c.shown);
        EXPECT_EQ(field->IsReadOnlyControl(), c.readOnly);
        EXPECT_EQ(field->GetColumnIndex(), c.columnIndex);
        if (c.length) {
            EXPECT_EQ(field->GetBufferLength(), c.length);
            EXPECT_EQ(field->GetPixelWidth(), c.pixels);
        }
        ASSERT_TRUE(window->Close(true));
    }
}

TEST_F(FieldWindowTest, TheDomainsColourRulesDecideInOrderUnlessTheDefinitionGivesColours) {
    constexpr uint32_t kFirstText = 255, kFirstBack = 65280, kSecondText = 128, kSecondBack = 16711680;
    const uint32_t window = XinColorSystemGet(1);
    struct Case {
        const char* name;
        std::vector<Prop> extra;
        int32_t price;
        uint32_t text, back;
    } const cases[] = {
        {"both rules hold: the first decides", {}, 500, kFirstText, kFirstBack},
        {"only the second holds", {}, 50, kSecondText, kSecondBack},
        {"an explicit text colour leaves both parts out", {Int(1525, 7)}, 500, 7, window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Prop> properties = c.extra;
        properties.push_back(Expr(3495, "Shown.Price"));
        XiHandle<XiCvWindowImp> shown = OpenOver({Control(3122, 10, properties)}, {}, false);
        XiValue(Column("Price")).AssignValue(XiValue(c.price));
        ASSERT_TRUE(shown->Show());
        auto* field = Find<XiCvFieldImp>(shown, 10);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(Foreground(*field).Get(), c.text);
        EXPECT_EQ(Background(*field).Get(), c.back);
        EXPECT_TRUE(Messages().empty());
        ASSERT_TRUE(shown->Close(true));
    }
}

TEST_F(FieldWindowTest, BackgroundExpressionsAndTheNullColour) {
    const uint32_t window = XinColorSystemGet(1);
    XiHandle<XiCvWindowImp> shown =
        OpenOver({Control(3122, 10, {Expr(3495, "Shown.Note"), Int(1526, 1000)}),
                  Control(3122, 11, {Expr(3495, "Shown.Note"), Int(3328, 4242)}),
                  Control(3122, 12, {Expr(3495, "Shown.Note")}), Control(3122, 13, {Code(3495, "Back")})},
                 {{"Back", XiValue(int32_t{77})}}, false);
    Column("Note")->SetNull(true);
    ASSERT_TRUE(shown->Show());
    auto* constant = Find<XiCvFieldImp>(shown, 10);
    auto* nullColored = Find<XiCvFieldImp>(shown, 11);
    auto* plain = Find<XiCvFieldImp>(shown, 12);
    ASSERT_TRUE(constant && nullColored && plain);
    EXPECT_EQ(Background(*constant).Get(), 1000u);
    EXPECT_TRUE(constant->GetColorExpression(1).IsEmpty()) << "a constant background is evaluated once";
    EXPECT_EQ(constant->GetBackgroundColor().Get(), 1000u);
    EXPECT_EQ(Background(*nullColored).Get(), 4242u) << "a null value shows the null colour";
    EXPECT_EQ(Background(*plain).Get(), window) << "without 3328 the window colour";
    XiValue(Column("Note")).AssignValue(XiValue("x"));
    nullColored->ShowValue();
    EXPECT_EQ(Background(*nullColored).Get(), window);

    // An explicit background replaces an expression for good.
    XiHandle<XiCvWindowImp> second = OpenOver({Control(3122, 20, {Expr(3495, "N"), Expr(1526, "Back")})},
                                              {{"N", XiValue(int32_t{1})}, {"Back", XiValue(int32_t{99})}});
    auto* field = Find<XiCvFieldImp>(second, 20);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(Background(*field).Get(), 99u);
    field->SetColor(1, XiColor(5));
    Change(second, "Back", XiValue(int32_t{123}));
    field->ShowValue();
    EXPECT_EQ(Background(*field).Get(), 5u);
}

TEST_F(FieldWindowTest, ThePromptShowsTheFieldNumberInTheApplicationsOrder) {
    struct Case {
        const char* name;
        int32_t number, order;
        const char* prompt;
    } const cases[] = {
        {"number first", 12, 0, "(12) Name"},
        {"number after", 12, 1, "Name (12)"},
        {"no number", -1, 0, "Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        application->SetIdDisplay(c.order);
        std::vector<Prop> properties{Expr(3495, "N"), Composite(1562, {Str(1065, "Name")})};
        if (c.number != -1)
            properties.push_back(Int(1795, c.number));
        XiHandle<XiCvWindowImp> window =
            OpenOver({Control(3122, 10, properties)}, {{"N", XiValue(int32_t{1})}});
        auto* field = Find<XiCvFieldImp>(window, 10);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->GetLabel().IsSet());
        XiString prompt;
        field->GetLabel()->GetText(prompt);
        EXPECT_STREQ(prompt.c_str(), c.prompt);
        ASSERT_TRUE(window->Close(true));
    }
}

TEST_F(FieldWindowTest, AFieldsSnapshotHoldsItsIdValueAndPrompt) {
    XiHandle<XiCvWindowImp> window =
        OpenOver({Control(3122, 10, {Expr(3495, "N"), Composite(1562, {Str(1065, "Count")})})},
                 {{"N", XiValue(int32_t{4})}});
    auto* field = Find<XiCvFieldImp>(window, 10);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(StateOf(*field), "3122{1050=10 1028=\"4\" 1562=\"Count\"}");
}

// A field added by program shows its value at once in a form on screen,
// and waits for the window's refresh in one not yet created.
TEST_F(FieldWindowTest, AFieldAddedToAFormOnScreenShowsItsValueAtOnce) {
    XiHandle<XiCvWindowImp> window = OpenOver({Control(3117, 30, {})}, {{"N", XiValue(int32_t{9})}});
    auto* form = Find<XiCvFormImp>(window, 30);
    ASSERT_NE(form, nullptr);
    const auto make = [&](int32_t id) {
        XiResource node = Definition({Control(3122, id, {Expr(3495, "N")})}, readErrors);
        EXPECT_TRUE(node->NextInOrder());
        auto field = XiMake<XiCvFieldImp>(*node, &window->GetCvInterface());
        SendHookEvent(*field, [&](XiCvHookImp& hook) {
            hook.BindNames(XiResVariableContext(window->GetContext().Get()));
        });
        return field;
    };
    XiHandle<XiCvFieldImp> added = make(31);
    form->AddChild(XiHandle<XiControlImp>(added.Get()));
    EXPECT_EQ(Shown(*added), "9");
}

TEST_F(FieldWindowTest, AFieldAddedToAFormNotYetCreatedWaitsForTheWindowsRefresh) {
    XiHandle<XiCvWindowImp> window = OpenOver({Control(3117, 30, {})}, {{"N", XiValue(int32_t{9})}}, false);
    auto* form = Find<XiCvFormImp>(window, 30);
    ASSERT_NE(form, nullptr);
    XiResource node = Definition({Control(3122, 32, {Expr(3495, "N")})}, readErrors);
    ASSERT_TRUE(node->NextInOrder());
    auto later = XiMake<XiCvFieldImp>(*node, &window->GetCvInterface());
    form->AddChild(XiHandle<XiControlImp>(later.Get()));
    EXPECT_EQ(Shown(*later), "") << "not created: nothing shown yet";
    ASSERT_TRUE(window->Show());
    EXPECT_EQ(Shown(*later), "9") << "the window's refresh reaches it through the form's hook";
}

} // namespace

namespace {

using namespace fieldtest;

TEST_F(FieldWindowTest, AQueryFieldKeepsItsTextAndChecksItsColumnName) {
    XiHandle<XiCvWindowImp> window =
        OpenOver({Control(3282, 40, {Text(3002, "Shown.Qty"), Composite(1562, {Str(1065, "Qty")})}),
                  Control(3282, 41, {Text(3002, "Nowhere")})});
    auto* known = Find<XiCvQueryFieldImp>(window, 40);
    auto* unknown = Find<XiCvQueryFieldImp>(window, 41);
    ASSERT_TRUE(known && unknown);
    EXPECT_FALSE(known->IsKindOf(XiCvFieldImp::StaticTypeId()));
    EXPECT_TRUE(known->IsKindOf(XiResFieldImp::StaticTypeId()));
    EXPECT_EQ(known->GetColumnIndex(), 2) << "laid out by its column";
    EXPECT_EQ(known->GetBufferLength(), 11);
    EXPECT_TRUE(Messages().empty()) << "no opening error: the window stays open";
    // (The XI layer's own note on its drop-down bitmap is not the field's.)
    std::vector<std::string> notes;
    for (const std::string& note : asked)
        if (note.find("bitmap") == std::string::npos)
            notes.push_back(note);
    EXPECT_EQ(notes.size(), 1u) << "one note, for the unknown name only: " << ::testing::PrintToString(asked);
    Type(*unknown, "> 5");
    EXPECT_TRUE(Leave(*unknown)) << "it still takes input";
    Type(*known, "< 3");
    EXPECT_EQ(StateOf(*known), "3282{1050=40 1028=\"< 3\" 1562=\"Qty\"}");
    EXPECT_FALSE(SendHookEvent(*known, [](XiCvHookImp& hook) { return hook.NeedsFocusValidation(); }))
        << "never modified for the window";
}

// A window statement that hands the window the views it resolved.
class ViewOpener : public XiCvWindowOpenerImp {
public:
    void MarkErrorsReported() override {}
    bool RunAcceptActions() override { return true; }
    const ViewListReference& GetViews() const override { return views; }
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>&, const XiValue&) override {
        return kXiExecuteGoOn;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out.Reset(); }
    ViewListReference views;
};

TEST_F(FieldWindowTest, AQueryFieldMayNameAColumnOfAViewItsOpenerPassed) {
    // The view Picked over Items, known where the statement ran, not in
    // the window.
    auto picked = XiMake<XiDbViewImp>(runtimetest::GroupOf("Picked", *items));
    picked->SetNameOnly(XiString("Picked"));
    auto where = XiMake<XiCvContextImp>();
    where->SetParent(XiResScope(application->GetRootContext().Get()));
    picked->Bind(XiResScope(where.Get()));
    where->AddViewScope(picked);
    auto opener = XiMake<ViewOpener>();
    XiResource names = Definition({Text(1, "Picked")}, readErrors);
    ASSERT_TRUE(names->NextInOrder());
    opener->views.AddFromNode(*names);
    opener->views.Resolve(XiResVariableContext(where.Get()));
    ASSERT_EQ(opener->views.GetViewCount(), 1);

    asked.clear();
    XiHandle<XiCvWindowImp> window = OpenOver(
        {Control(3282, 40, {Text(3002, "Picked.Qty")}), Control(3282, 41, {Text(3002, "Nowhere.Qty")})}, {},
        true, XiResAction(opener.Get()));
    ASSERT_NE(Find<XiCvQueryFieldImp>(window, 40), nullptr);
    std::vector<std::string> notes;
    for (const std::string& note : asked)
        if (note.find("bitmap") == std::string::npos)
            notes.push_back(note);
    EXPECT_EQ(notes.size(), 1u) << "a note for Nowhere only: " << ::testing::PrintToString(asked);
    ASSERT_TRUE(window->Close(true));
}

} // namespace
