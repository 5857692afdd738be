// Field filters showing a view's filter as script text, and the
// field-filter action setting it from a text.
#include "db/views/expression_row.h"
#include "runtime/controls/field_filter.h"
#include "tests/runtime/controls/field_test_support.h"

namespace {

using namespace fieldtest;

// Adds a view that controls and actions find by its name. OpenWithView comes first in each test:
// it creates the view and the window whose context Action and Run then work in.
class FieldFilterTest : public FieldWindowTest {
protected:
    // A window over the record with the view ItemsView of the record's
    // group, and the controls.
    XiHandle<XiCvWindowImp> OpenWithView(const std::vector<Prop>& controls) {
        // Left unshown until the view is named, bound and added to the context, so that field
        // filters can find it by name when the window appears.
        XiHandle<XiCvWindowImp> window = OpenOver(controls, {{"T", XiValue("")}}, false);
        view = XiMake<XiDbViewImp>(group);
        view->SetNameOnly(XiString("ItemsView")); // its row keeps the name Shown
        view->Bind(XiResScope(window->GetContext().Get()));
        window->GetContext()->AddViewScope(view);
        EXPECT_TRUE(window->Show());
        return window;
    }
    // The action of the properties, bound in the window's context.
    XiHandle<XiCvActionFieldFilterImp> Action(const XiHandle<XiCvWindowImp>& window,
                                              std::vector<Prop> properties) {
        XiResource node = Definition({Composite(3182, std::move(properties))}, readErrors);
        // Steps from the root of the definition to the action's own composite, the node the action
        // is built from.
        EXPECT_TRUE(node->NextInOrder());
        auto action = XiMake<XiCvActionFieldFilterImp>(*node);
        action->Bind(XiResVariableContext(window->GetContext().Get()));
        return action;
    }
    // Runs the action with the text in T; its Boolean result.
    bool Run(const XiHandle<XiCvWindowImp>& window, XiCvActionFieldFilterImp& action, const char* text) {
        XiValue(ValueOf(window->GetContext(), "T")).AssignValue(XiValue(text));
        XiValue result(false);
        // The status is to go on even for a refused text; a refusal shows in the Boolean result
        // alone.
        EXPECT_EQ(action.Execute(XiResVariableContext(window->GetContext().Get()), result), kXiExecuteGoOn);
        return result.AsBoolean();
    }
    // A view without a user filter gives an empty string, the same as a field filter shows for it.
    static std::string FilterText(XiDbViewImp& view) {
        XiString text;
        if (view.UserFilterRef().IsSet())
            view.UserFilterRef()->ToTextAs(text, 0);
        return text.c_str();
    }
    XiDbView view;
};

TEST_F(FieldFilterTest, EveryFieldFilterOnTheViewShowsTheFilterTheActionSet) {
    // The two controls name the view through different properties, and both must arrive at the
    // same view.
    XiHandle<XiCvWindowImp> window = OpenWithView(
        {Control(3183, 50, {Text(3152, "ItemsView")}), Control(3183, 51, {Text(3350, "ItemsView")})});
    auto* first = Find<XiCvFieldFilterImp>(window, 50);
    auto* second = Find<XiCvFieldFilterImp>(window, 51);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetView().Get(), view.Get());
    XiHandle<XiCvActionFieldFilterImp> action = Action(window, {Expr(3495, "T"), Text(3152, "ItemsView")});
    EXPECT_TRUE(Run(window, *action, "Shown.Qty > 3"));
    // The expected text is read from the view, as the filter is written out anew from its
    // expression and need not match the typed text letter by letter.
    const std::string shown = FilterText(*view);
    EXPECT_NE(shown.find("Qty"), std::string::npos) << shown;
    EXPECT_EQ(Shown(*first), shown);
    EXPECT_EQ(Shown(*second), shown);

    EXPECT_FALSE(Run(window, *action, "Shown.Qty >")) << "a text that does not read";
    EXPECT_FALSE(Run(window, *action, "Shown.Nothing > 1")) << "a text that does not bind";
    EXPECT_EQ(FilterText(*view), shown) << "neither changes the filter";
    EXPECT_TRUE(Run(window, *action, "Shown.Qty < 9")) << "earlier errors do not refuse a good text";
    EXPECT_TRUE(Run(window, *action, ""));
    EXPECT_EQ(FilterText(*view), "") << "an empty text removes the filter";
    EXPECT_EQ(Shown(*first), "");
}

// Items 1 to 4 (names a to d) whose Qty names another item; the view
// Joined pairs each line with the item its Qty names, as the access row Ref.
class JoinedFilterTest : public FieldFilterTest {
protected:
    // Builds the pairing by hand: a group with the row Line, a second access row Ref that depends
    // on it, and the condition that ties them, all in place before the view is made over the
    // group.
    XiHandle<XiCvWindowImp> OpenJoined() {
        Insert({{1, "a", 2}, {2, "b", 3}, {3, "c", 1}, {4, "d", 9}});
        XiHandle<XiCvWindowImp> window = OpenOver({}, {{"T", XiValue("")}, {"R", XiValue("")}}, false);
        XiDbRowGroup rows = runtimetest::GroupOf("Line", *items);
        // The plain pointer is kept because the condition can be set only after Ref has joined the
        // group; the group's handle keeps the object alive meanwhile.
        auto* ref = new XiDbExpressionAccessRowImp(XiString("Ref"), *items, rows->AccessRowAt(0));
        EXPECT_TRUE(rows->AddAccessRow(XiDbAccessRow(ref), XiError()));
        // Taken after Ref was added, since the condition names both Ref.Id and Line.Qty and each
        // has to be found in this scope.
        const XiResScope scope(rows->GetContext().Get());
        XiExpr condition;
        XiResTextSource(XiError(XiMake<XiErrorGroupImp>()), XiString("Ref.Id == Line.Qty"), scope)
            .ParseValue(condition);
        ref->SetCondition(condition, scope);
        EXPECT_TRUE(condition.IsSet() && ref->GetBoundCondition().IsSet());
        joined = XiMake<XiDbViewImp>(rows);
        joined->SetNameOnly(XiString("Joined"));
        joined->Bind(XiResScope(window->GetContext().Get()));
        window->GetContext()->AddViewScope(joined);
        EXPECT_TRUE(window->Show());
        return window;
    }
    struct Item {
        int32_t id;
        const char* name;
        int32_t qty;
    };
    void Insert(const std::vector<Item>& rows) {
        EXPECT_TRUE(shop->BeginTransaction(false));
        for (const Item& item : rows) {
            XiDbRow row(new XiDbRowImp(*items));
            XiValue(row->FindColumn(XiString("Id"))->GetValue()).AssignValue(XiValue(item.id));
            XiValue(row->FindColumn(XiString("Name"))->GetValue()).AssignValue(XiValue(item.name));
            XiValue(row->FindColumn(XiString("Qty"))->GetValue()).AssignValue(XiValue(item.qty));
            EXPECT_TRUE(items->InsertRecord(*row, false));
        }
        EXPECT_TRUE(shop->EndTransaction(true));
    }
    // Each record as line id, colon, the name of the item it names, read
    // into the view's own group, whose Ref follows its line.
    std::string Records() const {
        std::string out;
        XiDbRowGroup own = joined->GetRowGroup();
        // The same group serves as the position to go on from and as the place the next record is
        // read into.
        for (bool got = joined->First(own); got; got = joined->Next(own, own)) {
            own->Refresh();
            XiString line, ref;
            own->AccessRowAt(0)->GetRow()->FindColumn(XiString("Id"))->GetValue().AsString(line);
            const XiValue name = own->AccessRowAt(1)->GetRow()->FindColumn(XiString("Name"))->GetValue();
            // A line without a matching item has a null name here and ends at its colon, like
            // "4:".
            if (!name->IsNull())
                name.AsString(ref);
            out += (out.empty() ? "" : " ") + std::string(line.c_str()) + ":" + ref.c_str();
        }
        return out;
    }
    XiDbView joined;
};

// The cases share one action and one view, so each starts with the filters the one before left
// behind. That is what shows the starting over: the last case sets nothing for Ref, yet the "c"
// filter of the third is gone and all four lines are back.
TEST_F(JoinedFilterTest, ItemsFilterTheirAccessRowsAndStartOverAtEachRun) {
    XiHandle<XiCvWindowImp> window = OpenJoined();
    XiHandle<XiCvActionFieldFilterImp> action =
        Action(window, {Expr(3495, "T"), Text(3152, "Joined"),
                        Composite(2130, {Text(3664, "Ref"), Expr(3495, "R")})});
    EXPECT_TRUE(MessagesOf(*readErrors).empty()) << "Ref is an access row of the view";
    const std::string all = Records();
    EXPECT_EQ(all, "1:b 2:c 3:a 4:");
    struct Case {
        const char* name;
        const char* filter; // the view's, in T
        const char* row;    // Ref's, in R
        const char* records;
    } cases[] = {
        {"the row's filter leaves lines without their item", "", "Ref.Name != \"b\"", "1: 2:c 3:a 4:"},
        {"an empty item text clears the row's filter", "", "", "1:b 2:c 3:a 4:"},
        {"the view's filter and the row's together", "Line.Id < 3", "Ref.Name == \"c\"", "1: 2:c"},
        {"an item text that does not read sets nothing", "", "Ref.Name ==", "1:b 2:c 3:a 4:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiValue(ValueOf(window->GetContext(), "R")).AssignValue(XiValue(c.row));
        EXPECT_TRUE(Run(window, *action, c.filter)) << "an item never refuses the action";
        EXPECT_EQ(Records(), c.records);
    }
}

TEST_F(FieldFilterTest, AFieldFilterWithoutItsViewShowsItsOwnValue) {
    XiHandle<XiCvWindowImp> window =
        OpenWithView({Control(3183, 50, {Text(3152, "Nowhere"), Expr(3495, "T")})});
    XiValue(ValueOf(window->GetContext(), "T")).AssignValue(XiValue("own"));
    auto* field = Find<XiCvFieldFilterImp>(window, 50);
    ASSERT_NE(field, nullptr);
    // Counted before the refresh, so that a field wrongly attaching itself to ItemsView would show
    // as a difference.
    const int32_t clients = view->GetClientCount();
    SendHookEvent(*field, [](XiCvHookImp& hook) { hook.Refresh(); });
    EXPECT_TRUE(field->GetView().IsEmpty());
    EXPECT_EQ(Shown(*field), "own");
    EXPECT_EQ(view->GetClientCount(), clients) << "it follows no view";
}

TEST_F(FieldFilterTest, AFieldFilterRegistersOneClientForAsLongAsItLives) {
    XiHandle<XiCvWindowImp> window = OpenWithView({Control(3183, 50, {Text(3152, "ItemsView")})});
    auto* field = Find<XiCvFieldFilterImp>(window, 50);
    ASSERT_NE(field, nullptr);
    // This count already includes the field's own client, which is why it drops by one, and not to
    // the same number, once the field is gone.
    const int32_t before = view->GetClientCount();
    for (int i = 0; i < 3; ++i)
        SendHookEvent(*field, [](XiCvHookImp& hook) { hook.Refresh(); });
    EXPECT_EQ(view->GetClientCount(), before) << "the refreshes add no client";
    ASSERT_TRUE(window->Close(true));
    // The test's own handle would keep the window and its field alive after closing, so it is
    // released before the clients are counted again.
    window.Reset();
    plat::PumpUntilIdle();
    EXPECT_EQ(view->GetClientCount(), before - 1) << "none once the field is gone";
}

TEST_F(FieldFilterTest, DefinitionErrorsOfTheViewNameAndTheItems) {
    // The control names a view twice. The first name counts, and the second is reported and
    // otherwise ignored, although it comes through another property.
    XiHandle<XiCvWindowImp> window =
        OpenWithView({Control(3183, 50, {Text(3350, "ItemsView"), Text(3152, "Other")})});
    auto* field = Find<XiCvFieldFilterImp>(window, 50);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetView().Get(), view.Get()) << "the first name stays";
    EXPECT_EQ(MessagesOf(*readErrors), (std::vector<std::string>{"101 3079"}));
    // Emptied so that the second list holds the action's messages alone.
    readErrors->Clear();
    // The action repeats the doubled view name and adds two items. Shown is an access row of
    // ItemsView and passes; Elsewhere is not, and its message carries the name.
    XiHandle<XiCvActionFieldFilterImp> action = Action(
        window,
        {Text(3350, "ItemsView"), Text(3152, "Other"),
         Composite(2130, {Text(3664, "Shown"), Expr(3495, "T"), Text(3664, "Elsewhere"), Expr(3495, "T")})});
    EXPECT_EQ(MessagesOf(*readErrors), (std::vector<std::string>{"101 3079", "101 2115 Elsewhere"}));
}

} // namespace
