// What the runtime interface answers others: its objects and records by
// name, the control its opener works for, the focus hand-back to the window
// it was opened from, its own copy definitions, and the windows' share of
// the application's change pass.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/app/copies.h"
#include "runtime/app/start.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/opener.h"
#include "runtime/windows/window.h"
#include "tests/runtime/windows/window_fixture.h"

namespace {

using namespace wintest;

// What the probes' hooks heard, in order.
struct Heard {
    std::vector<std::string> events;
    // Addresses for comparison only; they keep no context alive.
    std::vector<XiCvContextImp*> resumedWith;
    // One entry per ObjectChanged call, holding the number of changes passed, so a call with no
    // changes shows as 0 and a missing call as no entry.
    std::vector<int32_t> changeCounts;
};

// A control from a native definition (so that it can hold the focus) whose
// hook answers one name with an object and records what it is told.
class Probe : public XiControlImp {
    XI_TYPE_KIND(Probe, XiControlImp)

public:
    // Tests that need no focus pass a null definition. A probe without an answer hands out an
    // empty handle whatever name is asked for.
    Probe(XiObjDef* def, Heard* heard, const char* name = "", XiHandleBase answer = {})
        : XiControlImp(def), heard_(heard), name_(name), answer_(answer) {}
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    // Shared by the probes of a test and not owned, so the record must outlive every probe that
    // points to it.
    Heard* heard_;
    XiString name_;
    XiHandleBase answer_;
};

class ProbeHook : public XiCvHookImp {
    XI_TYPE_KIND(ProbeHook, XiCvHookImp)

public:
    explicit ProbeHook(Probe* probe) : XiCvHookImp(probe), probe_(probe) {}
    void FindNamedObject(XiHandleBase& out, const XiString& name) override {
        // Noted before the comparison, so the number of entries is the number of controls asked
        // and not the number that matched.
        probe_->heard_->events.push_back("find " + std::string(name.c_str()));
        // Always overwrites the result: a name that does not match gives an empty handle, never
        // what the caller had in it before.
        out = name.Equals(probe_->name_) ? probe_->answer_ : XiHandleBase();
    }
    void ResumeFocus(const XiHandle<XiCvContextImp>& context) override {
        probe_->heard_->events.push_back("resume");
        probe_->heard_->resumedWith.push_back(context.Get());
    }
    void Refresh() override { probe_->heard_->events.push_back("refresh"); }
    void ObjectChanged(const XiHandleArray& changes) override {
        probe_->heard_->events.push_back("changed");
        probe_->heard_->changeCounts.push_back(changes.GetCount());
    }

private:
    Probe* probe_;
};

void Probe::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    // Only a request for the runtime hook type gets the recording hook; other type ids keep the
    // base class's answer.
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<ProbeHook>(this);
    else
        XiControlImp::CreateHook(out, hookType);
}

XiObjDef* ButtonAt(int32_t id, int32_t top) {
    // The last argument is built from top: ButtonAt(3, 10) passes {10, 10, 30, 80}.
    return xi_test::ButtonDef(nullptr, id, kXiBtnPush, "b", {top, 10, top + 20, 80});
}

// A window-opening statement that counts its accept runs and names a target.
class CountingOpener : public XiCvWindowOpenerImp {
    XI_TYPE_KIND(CountingOpener, XiCvWindowOpenerImp)

public:
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>&, const XiValue&) override {
        // Opens nothing; the tests attach this statement to windows they build themselves.
        return kXiExecuteGoOn;
    }
    // A clone starts at zero accepts without target or callback, so counts show only on the object
    // the test itself holds.
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<CountingOpener>(); }
    void MarkErrorsReported() override {}
    bool RunAcceptActions() override {
        // Counted before the callback, which may release the window that is calling. Nothing of
        // this object is used after the callback returns.
        ++accepts;
        if (during)
            during();
        return true;
    }
    void GetTarget(XiHandle<XiControlImp>& out) const override { out = target; }
    const ViewListReference& GetViews() const override { return views; }
    int accepts = 0;
    std::function<void()> during;
    XiHandle<XiControlImp> target;
    ViewListReference views;
};

class InterfaceLookupsTest : public WindowTest {};

TEST_F(InterfaceLookupsTest, AnObjectByNameIsTheFirstAControlAnswersAndNoneForAnUnknownName) {
    Heard heard;
    XiHandleBase thing(XiMake<XiErrorGroupImp>().Get());
    XiHandleBase other(XiMake<XiErrorGroupImp>().Get());
    auto itf = XiMake<ParentInterface>();
    // Has no object to give, so the search has to go on past it.
    itf->Add(XiMake<Probe>(nullptr, &heard, "Nothing"));
    itf->Add(XiMake<Probe>(nullptr, &heard, "Thing", thing));
    // Answers to the same name with a different object. It must not be asked for "Thing", since
    // the probe before it has already answered.
    itf->Add(XiMake<Probe>(nullptr, &heard, "Thing", other));
    struct Case {
        const char* name;
        const XiImp* found;
        int asked; // controls asked
    } const cases[] = {{"Thing", thing.Get(), 2}, {"Unknown", nullptr, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        heard.events.clear();
        XiHandleBase out(XiMake<XiErrorGroupImp>().Get()); // a stale answer is cleared
        itf->FindObject(out, XiString(k.name));
        EXPECT_EQ(out.Get(), k.found);
        EXPECT_EQ(static_cast<int>(heard.events.size()), k.asked) << "asked in order until one answers";
    }
    XiDbAccessRow row;
    itf->FindVariable(row, XiString("Nobody"));
    EXPECT_TRUE(row.IsEmpty());
}

TEST_F(InterfaceLookupsTest, TheOpenerTargetIsTheWindowStatementsOnly) {
    Heard heard;
    auto target = XiMake<Probe>(nullptr, &heard);
    auto opener = XiMake<CountingOpener>();
    opener->target = target;
    struct Case {
        const char* name;
        XiResAction action;
        const XiControlImp* expected;
    } const cases[] = {
        {"window statement", XiResAction(opener), target.Get()},
        {"another action", XiResAction(XiMake<ProbeGroup>()), nullptr},
        {"no opener", XiResAction(), nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto itf = XiMake<XiCvInterfaceImp>(k.action, XiString("W"));
        XiHandle<XiControlImp> out(target); // a stale answer is cleared
        itf->GetOpenerTarget(out);
        EXPECT_EQ(out.Get(), k.expected);
    }
}

TEST_F(InterfaceLookupsTest, ResumingHandsTheContextToTheOwnersFocusControlThenRunsTheAcceptActions) {
    Heard heard;
    auto ownerItf = XiMake<XiCvInterfaceImp>();
    // Needs a real button definition, unlike the probes in the other tests, because it has to take
    // the focus in a shown window.
    auto field = XiMake<Probe>(ButtonAt(3, 10), &heard);
    ownerItf->AddChild(field);
    XiHandle<XiCvWindowImp> owner = XiMake<XiCvWindowImp>(ownerItf);
    ASSERT_TRUE(owner->Show());
    ownerItf->SetFocusTo(field);

    struct Case {
        const char* name;
        bool opened, owned, focusOnField;
        std::vector<std::string> events;
        int accepts;
    } const cases[] = {
        {"opened from the owner", true, true, true, {"resume"}, 1},
        {"the owner's focus on its interface", true, true, false, {}, 1},
        {"opened without an owner", true, false, true, {}, 1},
        {"not opened by a window statement", false, true, true, {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Forgets what the previous case recorded, so that only this case's hand-back is compared.
        heard = Heard{};
        if (k.focusOnField)
            ownerItf->SetFocusTo(field);
        else
            (void)ownerItf->MoveFocus(0);
        // Made anew for each case, so the count starts at zero. In the last case it is not
        // attached to the window and must stay there.
        auto opener = XiMake<CountingOpener>();
        XiHandle<XiCvWindowImp> detail =
            Build({}, "Detail", k.owned ? XiHandle<XiWindowImp>(owner) : XiHandle<XiWindowImp>(),
                  k.opened ? XiResAction(opener) : XiResAction());
        detail->GetCvInterface().ResumeFocus();
        EXPECT_EQ(heard.events, k.events);
        if (!k.events.empty()) {
            EXPECT_EQ(heard.resumedWith.front(), detail->GetContext().Get()) << "the detail's own context";
        }
        EXPECT_EQ(opener->accepts, k.accepts);
    }
    // The accept actions may close and release the window that resumes.
    auto opener = XiMake<CountingOpener>();
    XiHandle<XiCvWindowImp> detail = Build({}, "Detail", XiHandle<XiWindowImp>(owner), XiResAction(opener));
    // A bare pointer, so that the test holds no reference that would keep the interface alive once
    // the callback resets detail.
    XiCvInterfaceImp* raw = &detail->GetCvInterface();
    opener->during = [&] { detail.Reset(); };
    raw->ResumeFocus();
    // The opener is still held by the test and can be read although the window's handle was reset
    // during the call.
    EXPECT_EQ(opener->accepts, 1);
}

TEST_F(InterfaceLookupsTest, TheWindowsOwnCopiesActAtItsFirstRefreshAndRegisterOnce) {
    auto itf = XiMake<ParentInterface>();
    AddVariable(itf->GetContext(), "a", XiValue("first"));
    AddVariable(itf->GetContext(), "b", XiValue(""));
    // One copy definition with a as its source and b as its target.
    XiResource reader = Definition(
        {Composite(kXiKwCopyField, {Expr(kXiKwCopySource, "a"), Expr(kXiKwCopyTarget, "b")})}, readErrors);
    // Moves the reader onto the copy definition; ReadProperty below reads the entry the reader
    // stands on.
    ASSERT_TRUE(reader->NextInOrder());
    ASSERT_TRUE(itf->ReadProperty(*reader));
    EXPECT_EQ(itf->GetContext()->PeekCopyLists(), nullptr) << "reading applies nothing";

    itf->Refresh();
    // The copy has run: b now holds the value of a.
    EXPECT_STREQ(ValueOf(itf->GetContext(), "b").AsString().c_str(), "first");
    ASSERT_NE(itf->GetContext()->PeekCopyLists(), nullptr);
    EXPECT_EQ(itf->GetContext()->PeekCopyLists()->outgoing.GetCount(), 1);
    itf->Refresh();
    EXPECT_EQ(itf->GetContext()->PeekCopyLists()->outgoing.GetCount(), 1) << "a later refresh adds no copy";
    EXPECT_EQ(readErrors->GetErrorCount(), 0);
}

TEST_F(InterfaceLookupsTest, AFinishedPreparationIsTheStartingPointOfTheChangePass) {
    struct Case {
        const char* name;
        bool finish;
        bool changedAtNextPass;
    } const cases[] = {{"finished", true, false}, {"not finished", false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto itf = XiMake<ParentInterface>();
        AddVariable(itf->GetContext(), "v", XiValue(int32_t{1}));
        itf->PrepareContext(k.finish);
        XiChangedVariableList changes;
        EXPECT_EQ(itf->GetContext()->CollectChanges(changes), k.changedAtNextPass);
    }
}

TEST_F(InterfaceLookupsTest, TheChangePassTellsEachWindowOfItsChangesAndSynchronisesItsChangedLists) {
    Heard heard;
    auto itf = XiMake<ParentInterface>();
    itf->Add(XiMake<Probe>(nullptr, &heard));
    XiHandle<XiCvWindowImp> window = XiMake<XiCvWindowImp>(XiHandle<XiCvInterfaceImp>(itf));
    ASSERT_TRUE(window->Show());
    // The start hooks are shared by the whole process, so they are saved here and put back at the
    // end of the test.
    const XiCvStartHooks saved = GetStartHooks();
    RegisterRuntimeWindows();
    const auto pass = GetStartHooks().windowsChangePass;
    ASSERT_NE(pass, nullptr);
    RegisterRuntimeWindows(); // a second registration chains nothing twice
    EXPECT_EQ(GetStartHooks().windowsChangePass, pass);

    AddVariable(itf->GetContext(), "v", XiValue(int32_t{1}));
    // Not added to the interface as a child, so it receives no change event and the counts below
    // come from the one probe that was added.
    auto list = XiMake<Probe>(nullptr, &heard);
    itf->AddChangedControl(list);
    itf->AddChangedControl(list);
    EXPECT_EQ(itf->GetPendingSyncListCount(), 1) << "each changed list once";

    struct Case {
        const char* name;
        bool rootChanged;
        std::vector<int32_t> changeCounts;
    } const passes[] = {
        {"a new variable", false, {1}},
        {"nothing changed", false, {}},
        {"only the root changed", true, {0}},
    };
    for (const Case& k : passes) {
        SCOPED_TRACE(k.name);
        heard = Heard{};
        XiChangedVariableList changes;
        pass(changes, k.rootChanged);
        EXPECT_EQ(heard.changeCounts, k.changeCounts);
        EXPECT_EQ(itf->GetPendingSyncListCount(), 0) << "waiting lists are synchronised at every pass";
    }
    (void)SetStartHooks(saved);
}

TEST_F(InterfaceLookupsTest, RefreshingEveryWindowReachesEachControlOnceThroughItsInterface) {
    Heard heard;
    // Holds both windows until RefreshAll has run; otherwise each would lose its handle at the end
    // of its loop round.
    std::vector<XiHandle<XiCvWindowImp>> windows;
    for (int i = 0; i < 2; ++i) {
        auto itf = XiMake<ParentInterface>();
        itf->Add(XiMake<Probe>(nullptr, &heard));
        windows.push_back(XiMake<XiCvWindowImp>(XiHandle<XiCvInterfaceImp>(itf)));
        ASSERT_TRUE(windows.back()->Show());
    }
    // Drops anything recorded while the windows were shown, so that only the refresh below counts.
    heard = Heard{};
    XiWindowImp::RefreshAll();
    // One entry for each window's single probe; reaching each probe twice would give four.
    EXPECT_EQ(heard.events, (std::vector<std::string>{"refresh", "refresh"}));
}

} // namespace
