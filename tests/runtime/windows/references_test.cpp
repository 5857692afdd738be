/*
 * Checks how statements refer to controls, lists and views: a reference is read from a property
 * node, resolved against a window's interface or a context, and then asked for what it found. The
 * windows are small control trees built in memory. Messages are compared as exact texts, and the
 * group they land in matters: notes takes those of control references, readErrors those tied to a
 * place in the definition, and referenceErrors in the object reference test those without an
 * index. These groups fill up during a test, so expected lists follow the order of the calls.
 */
#include "runtime/windows/references.h"

#include <gtest/gtest.h>

#include "runtime/windows/opener.h"
#include "script/model/action_errors.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xi/classes/list_hook.h"

namespace {

using namespace wintest;

using Plain = TreeControl<XiControlImp>;
using List = TreeControl<XiListBaseImp>;

// A statement that opened a window and designates one of its objects.
class Designating : public XiCvWindowOpenerImp {
public:
    // Execution plays no part in these tests; what counts here is the target and the views the
    // statement offers.
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>&, const XiValue&) override {
        return kXiExecuteGoOn;
    }
    // The clone starts blank: neither target nor views are carried over.
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<Designating>(); }
    void MarkErrorsReported() override {}
    bool RunAcceptActions() override { return true; }
    void GetTarget(XiHandle<XiControlImp>& out) const override { out = target; }
    const ViewListReference& GetViews() const override { return views; }
    // Set directly by a test to choose the designated object; an empty handle means that none is
    // designated.
    XiHandle<XiControlImp> target;
    ViewListReference views;
};

class ReferencesTest : public WindowTest {
protected:
    // The note group is installed for code outside the fixture to report into, so it must be in
    // place before a test looks up a control. TearDown takes it out again before the base class
    // dismantles the application.
    void SetUp() override {
        WindowTest::SetUp();
        notes = XiMake<XiErrorGroupImp>();
        SetActionNoteErrors(notes);
    }
    void TearDown() override {
        SetActionNoteErrors(XiError());
        WindowTest::TearDown();
    }
    XiHandle<XiErrorGroupImp> notes;
};

// Control 5 lies below group 2, so finding it needs a search deeper than the container's direct
// children. The id is an expression over the variable "id", not a fixed number.
TEST_F(ReferencesTest, AControlIdThatNamesNoControlIsANote) {
    auto container = XiMake<Plain>(1);
    auto group = XiMake<Plain>(2);
    group->Add(XiMake<Plain>(5));
    container->Add(group);
    const XiCvContext& context = application->GetRootContext();
    AddVariable(context, "id", XiValue(int32_t{5}));

    ControlReference reference;
    XiResource reader = PropertyReader(Expr(3001, "id"), readErrors);
    reference.ReadProperty(*reader);
    reference.Bind(XiResVariableContext(context));
    XiHandle<XiControlImp> found;
    reference.FindControl(found, container.Get(), XiResVariableContext(context));
    ASSERT_TRUE(found.IsSet()) << "depth first, below a group";
    EXPECT_EQ(found->GetId(), 5);

    (void)ValueOf(context, "id").AssignValue(XiValue(int32_t{9}));
    // The same bound reference is used again without a new Bind: the expression is evaluated at
    // each search, so the changed variable makes it look for 9. The miss also empties the handle
    // that still held control 5.
    reference.FindControl(found, container.Get(), XiResVariableContext(context));
    EXPECT_TRUE(found.IsEmpty());
    ControlReference empty;
    empty.FindControl(found, container.Get(), XiResVariableContext(context));
    EXPECT_TRUE(found.IsEmpty());
    // The last number of a note is the id that was looked for; a reference that was never read
    // looks for 0.
    EXPECT_EQ(MessagesOf(*notes), (std::vector<std::string>{"101 3002 9", "101 3002 0"}));

    ControlReference unbound;
    XiResource bad = PropertyReader(Expr(3001, "nowhere"), readErrors);
    unbound.ReadProperty(*bad);
    unbound.Bind(XiResVariableContext(context));
    EXPECT_TRUE(unbound.IsEmpty()) << "a name that does not bind is dropped";
}

// An index is searched at any depth, so 7 is found inside 6, but without an index only direct
// children count, so the same list is not found there. A designated object goes before the list
// child 8, and taking it without the implicit flag is reported as 3040. With the flag and nothing
// designated, the children are not searched and the result is 3039.
TEST_F(ReferencesTest, AnObjectReferenceTakesItsIndexTheDesignatedObjectOrTheFirstListChild) {
    auto opener = XiMake<Designating>();
    auto interface = XiMake<ParentInterface>(XiResAction(opener), XiString("W"));
    auto button = XiMake<Plain>(5);
    auto nested = XiMake<Plain>(6);
    auto inner = XiMake<List>(7);
    nested->Add(inner);
    interface->Add(button);
    interface->Add(nested);

    struct Case {
        const char* what;
        std::vector<Prop> properties;
        bool listChild, designate;
        XiControlImp* resolved;
        std::vector<std::string> reported;
    };
    auto second = XiMake<List>(8);
    const Case cases[] = {
        {"an index naming no control", {Int(kXiKwObjectIndex, 4)}, false, false, nullptr, {"101 3017 4"}},
        {"an index naming no list", {Int(kXiKwObjectIndex, 5)}, false, false, nullptr, {"101 3018 5"}},
        {"an index naming a nested list", {Int(kXiKwObjectIndex, 7)}, false, false, inner.Get(), {}},
        {"no list among the direct children", {}, false, false, nullptr, {"101 3039"}},
        {"the first direct list child", {}, true, false, second.Get(), {}},
        {"implicit: no search of children", {Flag(kXiKwObjectImplicit)}, true, false, nullptr, {"101 3039"}},
        {"the designated object, implicitly", {Flag(kXiKwObjectImplicit)}, true, true, inner.Get(), {}},
        {"the designated object, noted", {}, true, true, inner.Get(), {"101 3040"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // List 8 is added once, when the count is still 2, and then stays for the remaining cases.
        // Cases that need a window without a direct list child must therefore stand before the
        // first one with listChild set.
        if (c.listChild && interface->GetChildCount() == 2)
            interface->Add(second);
        opener->target = c.designate ? XiHandle<XiControlImp>(inner) : XiHandle<XiControlImp>();
        auto referenceErrors = XiMake<XiErrorGroupImp>();
        ObjectReference reference(referenceErrors);
        XiResource reader = Definition(c.properties, readErrors);
        while (reader->NextInOrder())
            EXPECT_TRUE(reference.ReadProperty(*reader));
        reference.ResolveList(interface.Get());
        EXPECT_EQ(reference.GetObject(), c.resolved);
        // Reports without an index go where the reference was made; with
        // one, to where its index stands.
        std::vector<std::string> reported = MessagesOf(*referenceErrors);
        for (const std::string& m : MessagesOf(*readErrors))
            reported.push_back(m);
        // The group belongs to the fixture and outlives the case, so without clearing it the
        // messages would be counted again in the next one.
        readErrors->Clear();
        EXPECT_EQ(reported, c.reported);
        // A copy keeps the index but not the resolved object, so it has to be resolved for itself.
        ObjectReference copy(reference);
        EXPECT_EQ(copy.GetObject(), nullptr) << "a copy is unresolved";
        EXPECT_EQ(copy.GetIndex(), reference.GetIndex());
    }
}

// A control whose hook names one view.
class NamingControl : public TreeControl<XiControlImp> {
public:
    NamingControl(int32_t id, XiDbView view) : TreeControl(id), view_(std::move(view)) {}
    // Only a request for the XiCvHookImp type gets a hook; for other types the handle is emptied,
    // so that no earlier content passes for a hook.
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override {
        if (hookType == XiCvHookImp::StaticTypeId())
            out = XiMake<Hook>(this, view_);
        else
            out.Reset();
    }

private:
    class Hook : public XiCvHookImp {
    public:
        Hook(XiControlImp* control, XiDbView view) : XiCvHookImp(control), view_(std::move(view)) {}
        // The comparison ignores case, which the test relies on when it looks for "THIRD" and
        // expects the view "Third".
        void FindNamedObject(XiHandleBase& out, const XiString& name) override {
            if (name.CompareString(view_->GetName(), true) == 0)
                out = view_;
            else
                out.Reset();
        }

    private:
        XiDbView view_;
    };
    XiDbView view_;
};

XiDbView NamedView(const char* name) {
    auto view = XiMake<XiDbViewImp>();
    view->SetNameOnly(XiString(name));
    return view;
}

// Each name takes a different way: "first" is found in the context's view scope, "THIRD" through
// the hook of control 2, and "Second" nowhere. Control 1 has no hook, and the search must carry on
// past it.
TEST_F(ReferencesTest, AWindowsViewsComeFromItsContextAndItsControlsAndAMissingNameIsReportedOnce) {
    auto interface = XiMake<ParentInterface>(XiResAction(), XiString("W"));
    XiDbView first = NamedView("First");
    XiDbView third = NamedView("Third");
    interface->GetContext()->AddViewScope(first);
    interface->Add(XiMake<Plain>(1)); // gives no hook
    interface->Add(XiMake<NamingControl>(2, third));

    ViewListReference views;
    for (const char* name : {"first", "Second", "THIRD"}) {
        XiResource reader = PropertyReader(Text(3350, name), readErrors);
        views.AddFromNode(*reader);
    }
    views.Resolve(XiResVariableContext(interface->GetContext()));
    ASSERT_EQ(views.GetViewCount(), 2);
    XiDbView found;
    views.GetView(found, 0);
    EXPECT_EQ(found.Get(), first.Get());
    // Found views are numbered without gaps: the third name has index 1 because the missing second
    // one takes no place.
    views.GetView(found, 1);
    EXPECT_EQ(found.Get(), third.Get());
    views.FindView(found, XiString("third"));
    EXPECT_EQ(found.Get(), third.Get());
    EXPECT_EQ(MessagesOf(*readErrors), (std::vector<std::string>{"101 2029 Second"}));
}

// The definition can give the index as a plain number, read by ReadIndex, or as a composite of
// properties, read by ReadProperties. Both forms with index 5 must lead to the same list.
TEST_F(ReferencesTest, AnObjectReferenceReadsItsIndexOrItsPropertiesFromTheDefinition) {
    auto interface = XiMake<ParentInterface>(XiResAction(), XiString("W"));
    auto list = XiMake<List>(5);
    interface->Add(XiMake<Plain>(4));
    interface->Add(list);

    XiResource index = PropertyReader(Int(3001, 5), readErrors);
    ObjectReference byIndex(*index);
    byIndex.ReadIndex(*index);
    byIndex.ResolveList(interface.Get());
    EXPECT_EQ(byIndex.GetObject(), list.Get());

    XiResource wrong = PropertyReader(Int(3001, 4), readErrors);
    ObjectReference notAList(*wrong);
    notAList.ReadIndex(*wrong);
    notAList.ResolveList(interface.Get());
    EXPECT_EQ(notAList.GetObject(), nullptr);

    // Property 3999 is unknown to the reference. It adds a message but does not keep the index
    // beside it from being read.
    XiResource composite =
        PropertyReader(Composite(3001, {Int(kXiKwObjectIndex, 5), Int(3999, 1)}), readErrors);
    ObjectReference fromProperties(*composite);
    fromProperties.ReadProperties(*composite);
    EXPECT_EQ(fromProperties.GetIndex(), 5);
    fromProperties.ResolveList(interface.Get());
    EXPECT_EQ(fromProperties.GetObject(), list.Get());

    const std::vector<std::string> reported = MessagesOf(*readErrors);
    ASSERT_EQ(reported.size(), 2u) << "the wrong kind, and the property the reference does not know";
    EXPECT_EQ(reported[0], "101 3018 4");
}

// The root context knows neither view, so each name is reported in the order it was added, and no
// view remains.
TEST_F(ReferencesTest, AViewNameThatIsNotFoundIsReportedAtItsPositionAndSkipped) {
    ViewListReference views;
    for (const char* name : {"First", "Second"}) {
        XiResource reader = PropertyReader(Text(3350, name), readErrors);
        views.AddFromNode(*reader);
    }
    views.Resolve(XiResVariableContext(application->GetRootContext()));
    EXPECT_EQ(views.GetViewCount(), 0);
    EXPECT_EQ(MessagesOf(*readErrors), (std::vector<std::string>{"101 2029 First", "101 2029 Second"}));
    // The copy still has both names, although none was resolved, and asking it for view 0 gives an
    // empty handle.
    ViewListReference copy(views);
    EXPECT_EQ(copy.GetNameCount(), 2);
    XiDbView view;
    copy.GetView(view, 0);
    EXPECT_TRUE(view.IsEmpty());
}

} // namespace
