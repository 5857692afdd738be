/*
 * Checks the core of the interface class: forwarding events to its controls, running its
 * definition's groups, reading and writing its state and layout, and merging changed rows into its
 * records. Probe controls and group probes write what they are asked to a shared log or to static
 * counters, and the tests compare those records, order included. The small control and hook pairs
 * in between run test code from inside an event, to cover calls that come back into the interface.
 * Several tests exchange hooks that are global, and those save the former ones first and restore
 * them at the end.
 */
#include "runtime/windows/interface.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "db/core/memory_table.h"
#include "runtime/app/copies.h"
#include "runtime/app/service_hooks.h"
#include "script/model/script_variable.h"
#include "tests/core/message_match.h"
#include "tests/runtime/windows/interface_test_support.h"
#include "tests/runtime/windows/window_fixture.h"

namespace {

using namespace windowstest;

TEST_F(InterfaceTest, TheInterfaceHookHandsTheTreeEventsToTheInterfaceAndOnToEveryControl) {
    auto itf = XiMake<TestInterface>();
    auto first = XiMake<Probe>("first", &log);
    itf->Add(first);
    // This control is held by the interface alone; the first one also keeps a handle here, so that
    // the context it was bound with can be read later.
    itf->Add(XiMake<Probe>("second", &log));
    ASSERT_TRUE(Read(*itf, kXiKwBeforeRefreshGroup, kXiKindComposite, errors));
    // The group logs into the same list as the controls, which fixes its place: after both
    // BindNames calls and ahead of the first Refresh.
    GroupProbe::during = [&] { log.push_back("before refresh"); };

    XiHandle<XiCvHookImp> hook = MakeCvHook(*itf);
    ASSERT_TRUE(hook.IsSet());
    EXPECT_TRUE(hook->IsKindOf(XiCvInterfaceHookImp::StaticTypeId()));
    EXPECT_TRUE(hook->IsKindOf(XiCvHookImp::StaticTypeId()));
    // The type check follows the declared kinds, not the C++ base classes: the hook fits where an
    // XiHookImp is expected, yet answers no to that type id.
    EXPECT_FALSE(hook->IsKindOf(XiHookImp::StaticTypeId()));

    // The context passed in is a fresh one, so finding the interface's own context in the control
    // proves that it was replaced on the way.
    hook->BindNames(XiMake<XiResVariableContextImp>());
    EXPECT_EQ(first->boundWith, itf->GetContext().Get()) << "controls bind in the window's own context";
    hook->Refresh();
    XiHandleArray changes(10);
    hook->ObjectChanged(changes);
    XiDbRow row;
    EXPECT_TRUE(hook->RowChanged(row, row, row)) << "rows go straight to the controls";
    EXPECT_EQ(log,
              (Log{"first:BindNames", "second:BindNames", "before refresh", "first:Refresh", "second:Refresh",
                   "first:ObjectChanged", "second:ObjectChanged", "first:RowChanged", "second:RowChanged"}));

    EXPECT_EQ(itf->GetContext()->GetOwningInterface(), itf.Get());
    XiHandle<XiResVariableContextImp> runContext;
    static_cast<const XiInterfaceImp&>(*itf).GetRunContext(runContext);
    EXPECT_EQ(runContext.Get(), itf->GetContext().Get()) << "controls' actions run in the window's context";
    // This extra handle keeps the context alive beyond the interface. Its way back to the owner is
    // then cleared, not left pointing at an object that is gone.
    XiHandle<XiCvContextImp> context = itf->GetContext();
    itf.Reset();
    EXPECT_EQ(context->GetOwningInterface(), nullptr) << "a context outliving its window names none";
}

// A request made while the group runs is remembered instead of nested, and served once when the
// current run has ended.
TEST_F(InterfaceTest, ANestedEvent49RunRepeatsTheGroupOnceAfterTheFirstRun) {
    auto itf = XiMake<TestInterface>();
    auto other = XiMake<TestInterface>();
    ASSERT_TRUE(Read(*itf, kXiKwEvent49Group, kXiKindComposite, errors));
    itf->RunEvent49Group();
    EXPECT_EQ(GroupProbe::runs, 0) << "not bound yet";

    itf->BindNames({});
    ASSERT_TRUE(itf->IsEvent49GroupBound());
    std::vector<int> seen;
    GroupProbe::during = [&] {
        seen.push_back(GroupProbe::runs);
        if (GroupProbe::runs == 1) {
            // Asked of this and of another interface while the group runs.
            itf->RunEvent49Group();
            other->RunEvent49Group();
            // Logs the run count negated, right after the two nested requests. It is still 1, so
            // -1 shows that neither of them ran the group on the spot. The second run then adds 2
            // and does not enter this branch again.
            seen.push_back(-GroupProbe::runs);
        }
    };
    itf->RunEvent49Group();
    EXPECT_EQ(seen, (std::vector<int>{1, -1, 2})) << "the rerun follows the first run and happens once";

    GroupProbe::during = nullptr;
    // The count goes from 2 to 3: one request gives one run, so the earlier nested request was
    // used up.
    itf->RunEvent49Group();
    EXPECT_EQ(GroupProbe::runs, 3) << "nothing stays pending";
}

// Of the three window types tried, 5 accepts the event 27 group without a word, while 0 and 2
// report message 3266. The property still counts as read, and the group is kept and runs even
// then.
TEST_F(InterfaceTest, ReadsTheWindowGroupsAndReportsTheEvent27GroupOnTheWrongWindowType) {
    struct Case {
        int32_t windowType;
        bool reported;
    };
    for (const Case& c : {Case{5, false}, Case{0, true}, Case{2, true}}) {
        SCOPED_TRACE(c.windowType);
        // The run counter is static and shared by the three interfaces, so it has to start at 0
        // for each.
        GroupProbe::runs = 0;
        auto itf = XiMake<TestInterface>();
        itf->SetWindowType(c.windowType);
        auto readErrors = XiMake<XiErrorGroupImp>();
        EXPECT_TRUE(Read(*itf, kXiKwWindowEvent27Group, kXiKindComposite, readErrors));
        ASSERT_EQ(readErrors->GetErrorCount(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_NE(std::string(readErrors->GetErrorAt(0)->GetMessage().c_str()).find("3266"),
                      std::string::npos);
        }
        itf->OnWindowEvent27(true);
        EXPECT_EQ(GroupProbe::runs, 0) << "the flag skips the group";
        itf->OnWindowEvent27(false);
        EXPECT_EQ(GroupProbe::runs, 1) << "the group is kept either way";
    }

    auto itf = XiMake<TestInterface>();
    EXPECT_TRUE(Read(*itf, kXiKwPopupMenuName, kXiKindString, errors));
    EXPECT_EQ(std::string(itf->GetPopupMenuName().c_str()), "Menu");
    // The false answer is what lets a caller offer the property to another reader.
    EXPECT_FALSE(Read(*itf, 1234, kXiKindLong, errors)) << "not the interface's: left to the caller";
}

// A control whose hook notes how many changed variables the interface
// gathered for the changes it is handed (-1: none gathered for them); the
// first one it sees may send other changes meanwhile.
class GatheredProbe : public XiControlImp {
    XI_TYPE_OWN(GatheredProbe)

public:
    GatheredProbe(std::vector<int32_t>* seen, std::function<void()> during)
        : seen_(seen), during_(std::move(during)) {}
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    std::vector<int32_t>* seen_;
    // Empty for a control that should only watch. The hook takes it out on the first change, so it
    // runs at most once.
    std::function<void()> during_;
};

class GatheredHook : public XiCvHookImp {
    XI_TYPE_KIND(GatheredHook, XiCvHookImp)

public:
    explicit GatheredHook(GatheredProbe* probe) : XiCvHookImp(probe), probe_(probe) {}
    // The gathered list is looked up by the changes being handed over, so the answer shows whether
    // the interface keeps the list that belongs to this very send.
    void ObjectChanged(const XiHandleArray& changes) override {
        XiHandle<XiInterfaceImp> itf;
        probe_->GetInterface(itf);
        const XiChangedVariableList* gathered =
            static_cast<XiCvInterfaceImp*>(itf.Get())->VariablesBeingSent(changes);
        probe_->seen_->push_back(gathered ? gathered->GetCount() : -1);
        // The member is emptied before the call. The nested send comes back to this same control,
        // and with the function still in place it would start another send each time without end.
        if (std::function<void()> during = std::exchange(probe_->during_, nullptr))
            during();
    }

private:
    GatheredProbe* probe_;
};

inline void GatheredProbe::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    // Only the hook type under test is replaced; requests for another type go to the base class.
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<GatheredHook>(this);
    else
        XiControlImp::CreateHook(out, hookType);
}

TEST_F(InterfaceTest, ChangedVariablesAreGatheredOnceForTheChangesBeingSentAndNestedSendsKeepTheirOwn) {
    auto itf = XiMake<TestInterface>();
    const auto variable = [](const char* name) {
        return XiMake<XiResVariableImp>(XiString(name), XiValue(int32_t{1}));
    };
    XiHandleArray outer(10), inner(10);
    outer.Append(variable("A"));
    // A table among the changes is passed on like the rest but is no variable, so the outer list
    // holds two objects and counts 1.
    outer.Append(XiMake<XiDbMemoryTableImp>(XiString("NotAVariable"), nullptr, false));
    inner.Append(variable("B"));
    inner.Append(variable("C"));
    std::vector<int32_t> seen;
    auto first = XiMake<GatheredProbe>(&seen, [&] { itf->ObjectChanged(inner); });
    auto second = XiMake<GatheredProbe>(&seen, nullptr);
    itf->Add(first);
    itf->Add(second);
    // The outer send reaches the first control (1), whose callback sends inner to both controls
    // (2, 2), and then the second control gets outer (1). If a nested send overwrote the outer
    // list, the last number would not be 1 again.
    itf->ObjectChanged(outer);
    // The first control sees the outer changes, sends the inner ones to both,
    // and the second control then gets the outer ones as they were.
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 2, 1}));
    EXPECT_EQ(itf->VariablesBeingSent(outer), nullptr) << "nothing is kept once the send is over";
}

// Row copies and accepted fields share one list that follows the order of the definition, and a
// faulty entry still takes its place in it, so three entries give a count of 3.
TEST_F(InterfaceTest, TheWindowDefinitionsCopiesAreKeptInOrderAndTheirFaultsReported) {
    using wintest::Composite;
    using wintest::Expr;
    using wintest::Text;
    auto itf = XiMake<TestInterface>();
    auto readErrors = XiMake<XiErrorGroupImp>();
    XiResource reader = wintest::Definition(
        {Composite(kXiKwCopyRow, {Text(kXiKwCopySource, "Here"), Text(kXiKwCopyTarget, "There")}),
         Composite(kXiKwAcceptField, {Expr(kXiKwCopySource, "a"), Expr(kXiKwCopyTarget, "b")}),
         Composite(kXiKwCopyRow, {Text(kXiKwCopyTarget, "There")})},
        XiError(readErrors), "Window");
    // Reads the properties in the order they were written, which the checks by index below rely
    // on.
    while (reader->NextInOrder())
        EXPECT_TRUE(itf->ReadProperty(*reader));
    ASSERT_EQ(itf->CopyDefinitions().GetCount(), 3);
    const auto* row = dynamic_cast<const XiCvDefineCopyRow*>(itf->CopyDefinitions().At(0));
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->GetSourceName().c_str(), "Here");
    EXPECT_NE(dynamic_cast<const XiCvDefineAcceptField*>(itf->CopyDefinitions().At(1)), nullptr);
    // The row copy without a source is kept and its missing name reported.
    ASSERT_EQ(readErrors->GetErrorCount(), 1);
    EXPECT_TRUE(HoldsMessage(readErrors->GetErrorAt(0)->GetMessage().c_str(), 3015));
}

// Runs through all 35 pairs of five frame kinds and seven window types.
TEST_F(InterfaceTest, WriteStateGivesTheFrameKindAndWindowTypeAsKeywordsThenTheControls) {
    // The index is the frame kind, so kind 2 is written as keyword 1579; the window types below
    // work in the same way.
    const int32_t frames[] = {1709, 1710, 1579, 1711, 1863};
    const int32_t types[] = {1580, 1520, 1011, 1744, 1587, 1804, 1561};
    for (int32_t kind = 0; kind < 5; ++kind) {
        for (int32_t type = 0; type < 7; ++type) {
            SCOPED_TRACE(std::to_string(kind) + "/" + std::to_string(type));
            log.clear();
            auto itf = XiMake<TestInterface>();
            itf->Add(XiMake<Probe>("c", &log));
            itf->SetFrameKind(kind);
            itf->SetWindowType(type);
            XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("State"), -1));
            itf->WriteState(builder);

            auto readErrors = XiMake<XiErrorGroupImp>();
            XiResourceImp reader(builder.Root(), readErrors);
            std::vector<std::string> written;
            while (reader.Next()) {
                // Two of the properties hold text, the state name and the probe's 9999, and have
                // to be read with GetString; the rest are read as Long. The error count of 0 at
                // the end confirms that no property was read as the wrong kind.
                const XiResKeywordId id = reader.GetKeywordId();
                written.push_back(std::to_string(id) + "=" +
                                  (id == kXiKwStateName || id == 9999
                                       ? std::string(reader.GetString().c_str())
                                       : std::to_string(reader.GetLong())));
            }
            // The state name is written even though it is empty here, and the controls follow
            // after the interface's own three properties.
            EXPECT_EQ(written, (std::vector<std::string>{"1812=", "1708=" + std::to_string(frames[kind]),
                                                         "1573=" + std::to_string(types[type]), "9999=c"}));
            EXPECT_EQ(readErrors->GetErrorCount(), 0);
        }
    }
}

TEST(LayoutTargetTest, TheOptionsChooseWhatTheSavedRectangleChanges) {
    const XiRect current{10, 20, 110, 220}; // 100 high, 200 wide
    const XiRect saved{50, 60, 90, 160};    // 40 high, 100 wide
    struct Case {
        // The first option takes over the saved size, the second the saved position.
        XiCvLayoutOptions options;
        XiRect expected;
    };
    // Position alone moves the corner to 50, 60 and adds the current 100 and 200, giving 150, 260.
    // Size alone stays at 10, 20 and adds the saved 40 and 100, giving 50, 120.
    const Case cases[] = {
        {{true, true}, saved},
        {{false, true}, {50, 60, 150, 260}}, // the position alone keeps the size
        {{true, false}, {10, 20, 50, 120}},  // the size alone keeps the corner
    };
    for (const Case& c : cases) {
        const XiRect got = XiCvLayoutTarget(current, saved, c.options);
        EXPECT_EQ(
            (std::vector<int32_t>{got.top, got.left, got.bottom, got.right}),
            (std::vector<int32_t>{c.expected.top, c.expected.left, c.expected.bottom, c.expected.right}));
    }
}

// Adds a Long property with the value.
void AddLong(XiResNodeBuilder& builder, XiResKeywordId id, int32_t value) {
    // A failed ASSERT in a helper leaves only the helper: the test is marked as failed, but its
    // caller goes on.
    ASSERT_TRUE(builder.AddProperty(id, kXiKindLong));
    ASSERT_TRUE(builder.SetValue(XiValue(value)));
}

TEST_F(InterfaceTest, LayoutsGoToTheControlsTheirEntriesNameAndUnknownIdsAreReported) {
    auto itf = XiMake<TestInterface>();
    itf->Add(XiMake<Probe>("four", &log, 4));
    itf->Add(XiMake<Probe>("five", &log, 5));

    XiResNodeBuilder written(XiMake<XiResCompositePropertyImp>(XiString("Layout"), -1));
    itf->WriteLayout(written);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < written.Root()->GetChildCount(); ++i) {
        XiResNode child;
        written.Root()->GetChild(child, i);
        ids.push_back(child->GetProperty()->GetId());
    }
    // These four are all the children there are: the probes log their call but add nothing, and no
    // further property appears for them.
    EXPECT_EQ(ids, (std::vector<int32_t>{1513, 1514, 1515, 1516})) << "the rectangle first";
    EXPECT_EQ(log, (Log{"four:WriteLayout", "five:WriteLayout"}));

    log.clear();
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Layout"), -1));
    AddLong(builder, 1513, 1);
    ASSERT_TRUE(builder.AddProperty(kXiKwControlLayouts, kXiKindComposite));
    // The ids are out of the controls' order, with the unknown 77 in the middle, to show that
    // entries are matched by id and that one without a control does not stop those after it.
    for (int32_t id : {5, 77, 4}) {
        ASSERT_TRUE(builder.AddProperty(1, kXiKindComposite));
        AddLong(builder, 2, id);
        // The value is ten times the id, so a log entry such as "5 50" shows that a control got
        // its own entry and not its neighbour's.
        AddLong(builder, 3, id * 10);
        ASSERT_TRUE(builder.EndComposite(1));
    }
    ASSERT_TRUE(builder.EndComposite(kXiKwControlLayouts));
    AddLong(builder, 4321, 0); // not a layout word: passed over
    auto readErrors = XiMake<XiErrorGroupImp>();
    XiResourceImp reader(builder.Root(), readErrors);
    // Sent to the interface's hook, as the layout-reading statement does.
    SendHookEvent(*itf, [&](XiCvHookImp& hook) { hook.ApplyLayout(reader, {true, false}); });

    // The calls follow the order of the entries, 5 before 4, although control 4 was added first.
    // The word "size" comes from the first of the two options passed above.
    EXPECT_EQ(log, (Log{"five:ApplyLayout 5 50 size", "four:ApplyLayout 4 40 size"}));
    // One error for two oddities: id 77 is reported with 3017, while the foreign property 4321 is
    // skipped without a message.
    ASSERT_EQ(readErrors->GetErrorCount(), 1);
    EXPECT_NE(std::string(readErrors->GetErrorAt(0)->GetMessage().c_str()).find("3017 77"), std::string::npos)
        << readErrors->GetErrorAt(0)->GetMessage().c_str();
}

TEST_F(InterfaceTest, AnUpdatedRowReachesTheRecordsThatShowItAndKeepsTheUsersEdits) {
    for (const bool controlHoldsChanges : {true, false}) {
        SCOPED_TRACE(controlHoldsChanges);
        asked.clear();
        log.clear();
        auto items = runtimetest::MemoryTable("Items", {"Id", "Qty", "Price"});
        auto itf = XiMake<TestInterface>();
        if (controlHoldsChanges)
            itf->Add(XiMake<Probe>("field", &log)); // answers RowChanged with true

        // Two records over the table: row 1 edited by the user, row 2 not shown.
        XiDbAccessRow shown, other;
        // Each tuple carries the address of the handle to fill, so both records are set up by the
        // same code and can still be told apart afterwards.
        for (auto [name, id, out] : {std::tuple{"Shown", 1, &shown}, std::tuple{"Other", 2, &other}}) {
            XiDbRowGroup group = runtimetest::GroupOf(name, *items);
            *out = XiDbAccessRow(group->AccessRowAt(0));
            SetValues((*out)->GetRow(), {id, 2, 10});
            (*out)->KeepSavedRow();
            itf->GetContext()->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
        }
        SetValues(shown->GetRow(), {1, 5, 10}); // the user changed Qty

        XiDbRow oldRow(new XiDbRowImp(*items));
        // Equal to the saved row of "Shown", with the key 1; the record with key 2 must not match.
        SetValues(oldRow, {1, 2, 10});
        XiDbRow newRow(new XiDbRowImp(*items));
        SetValues(newRow, {1, 3, 20});
        itf->OnRowUpdated(*items, *oldRow, *newRow);

        // Column by column: Qty was changed from 2 to 5 by the user, so 5 stays although the
        // database now has 3. Price was untouched at 10 and takes the new 20. The saved row takes
        // all the new values, so Qty still counts as edited.
        EXPECT_EQ(ValuesOf(shown->GetRow()), (std::vector<int32_t>{1, 5, 20})) << "the edit stays";
        EXPECT_EQ(ValuesOf(shown->GetSavedRow()), (std::vector<int32_t>{1, 3, 20}));
        EXPECT_EQ(ValuesOf(other->GetRow()), (std::vector<int32_t>{2, 2, 10})) << "another row is left alone";
        EXPECT_EQ(ValuesOf(other->GetSavedRow()), (std::vector<int32_t>{2, 2, 10}));
        EXPECT_EQ(log, controlHoldsChanges ? Log{"field:RowChanged"} : Log{});
        // Message 3013 appears only when a control answers RowChanged with true; without a control
        // the record is updated quietly.
        EXPECT_EQ(asked, controlHoldsChanges ? std::vector<std::string>{"3013"} : std::vector<std::string>{});
    }
}

TEST_F(InterfaceTest, TheCanCloseGroupRefusesByAbortOrByReturningFalse) {
    struct Case {
        ExecuteStatus status;
        int result;
        bool expected;
    };
    // The result matters only together with the return status, where 0 refuses and both 1 and -1
    // allow. Going on allows even with result 0, and an abort refuses.
    const Case cases[] = {
        {kXiExecuteGoOn, -1, true},   {kXiExecuteGoOn, 0, true},   {kXiExecuteAbort, -1, false},
        {kXiExecuteReturn, 0, false}, {kXiExecuteReturn, 1, true}, {kXiExecuteReturn, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + "/" + std::to_string(c.result));
        auto itf = XiMake<TestInterface>();
        // The first call comes before the group is read, to fix the answer of an interface that
        // has none.
        EXPECT_TRUE(itf->CanClose(false)) << "no group: true";
        ASSERT_TRUE(Read(*itf, kXiKwCanCloseGroup, kXiKindComposite, errors));
        GroupProbe::status = c.status;
        GroupProbe::result = c.result;
        EXPECT_EQ(itf->CanClose(true), c.expected);
    }
}

TEST_F(InterfaceTest, ThePendingChangesGroupRunsOnlyForUnsavedChangesAndNotWhenSkipped) {
    auto items = runtimetest::MemoryTable("Items", {"Id", "Qty"});
    auto itf = XiMake<TestInterface>();
    ASSERT_TRUE(Read(*itf, kXiKwPendingChangesGroup, kXiKindComposite, errors));
    XiDbRowGroup group = runtimetest::GroupOf("Items", *items);
    itf->GetContext()->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
    // The scope is in the context but its row has not been touched, so it does not count as
    // modified.
    EXPECT_TRUE(itf->CanClose(false));
    EXPECT_EQ(GroupProbe::runs, 0) << "nothing unsaved";

    SetValues(group->GetFirstRow(), {1, 7});
    // Makes sure that the change counts as unsaved. Otherwise a count of 0 in the next check would
    // prove nothing about the flag.
    ASSERT_TRUE(itf->GetContext()->AnyScopeModified());
    EXPECT_TRUE(itf->CanClose(true));
    EXPECT_EQ(GroupProbe::runs, 0) << "the flag skips the offer";
    EXPECT_TRUE(itf->CanClose(false));
    EXPECT_EQ(GroupProbe::runs, 1);
}

// A row copied into the window: its after-copy group (3919) runs before a
// full transfer when the window's context holds a modified row; a copy from
// another context collects the window for its notify group (3403) only when
// the definition gave one, and the collected window runs it.
TEST_F(InterfaceTest, ARowCopiedIntoTheWindowReachesItsAfterCopyAndNotifyGroups) {
    // RegisterCopyTargets changes hooks that are global, so the whole set is kept here and put
    // back after the last case.
    const XiCvServiceHooks saved = GetServiceHooks();
    RegisterCopyTargets();
    struct Case {
        const char* name;
        // At most one group is given to the target, so the shared run counter can only be counting
        // that one.
        XiResKeywordId group; // 0: none
        bool fullTransfer, crossContext, modified;
        bool collected;
        int runs; // of the group, the collected window's notify run included
    };
    const Case cases[] = {
        {"NotifyFromAnotherContext", kXiKwNotifyGroup, false, true, false, true, 1},
        {"NotifyFromTheSameContext", kXiKwNotifyGroup, false, false, false, false, 0},
        {"NoNotifyGroup", 0, false, true, false, false, 0},
        {"AfterCopyOverAModifiedRow", kXiKwAfterCopyGroup, true, false, true, false, 1},
        {"AfterCopyWithNothingModified", kXiKwAfterCopyGroup, true, false, false, false, 0},
        {"AfterCopyWithoutFullTransfer", kXiKwAfterCopyGroup, false, false, true, false, 0},
    };
    auto items = runtimetest::MemoryTable("Items", {"Id", "Qty"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before each case because the counter is static and would carry over the runs of
        // the case before.
        GroupProbe::runs = 0;
        auto source = XiMake<TestInterface>();
        auto target = XiMake<TestInterface>();
        if (c.group) {
            ASSERT_TRUE(Read(*target, c.group, kXiKindComposite, errors));
        }
        XiDbRowGroup from = runtimetest::GroupOf("Src", *items);
        XiDbRowGroup into = runtimetest::GroupOf("Dst", *items);
        source->GetContext()->PushRowScope(from, XiDbView(), XiDbClient(), XiError(), XiResAction());
        target->GetContext()->PushRowScope(into, XiDbView(), XiDbClient(), XiError(), XiResAction());
        SetValues(from->GetFirstRow(), {1, 4});
        // Writing to the target's row without saving it is what makes the window's context count
        // as modified before the copy.
        if (c.modified)
            SetValues(into->GetFirstRow(), {2, 9});
        XiCvCopyRowImp::Parts parts;
        parts.sourceRows = from;
        parts.targetRows = into;
        parts.targetContext = target->GetContext().Get();
        parts.fullTransfer = c.fullTransfer;
        parts.crossContext = c.crossContext;
        parts.noViewTransfer = true;
        auto copy = XiMake<XiCvCopyRowImp>(parts);
        XiCvInterfaceList collected;
        // The copy runs in the source's context but reports windows to notify through the list;
        // notify groups do not run in here, only the after-copy group does.
        copy->Execute(collected, source->GetContext());
        EXPECT_EQ(collected.size(), c.collected ? 1u : 0u);
        for (XiCvInterfaceImp* interface : collected) {
            EXPECT_EQ(interface, target.Get());
            // Runs the notify group in the way the caller of a copy would, so the first case
            // reaches its one run here and not during Execute.
            GetServiceHooks().runNotifyActions(interface);
        }
        EXPECT_EQ(GroupProbe::runs, c.runs);
        // Qty of the source is 4. It arrives in each case, even over the modified {2, 9}, so
        // neither group decides whether the row is transferred.
        EXPECT_EQ(XiValue(into->GetFirstRow()->ColumnAt(1)->GetValue()).AsLongInt(), 4)
            << "the row was copied";
    }
    (void)SetServiceHooks(saved);
}

// Each fault has two messages, and the opener's text chooses between them: with "Orders" a
// repeated id 7 gives 3073 and ends in the name, with an empty text it gives 3065 and only the id.
TEST_F(InterfaceTest, ControlDefinitionFaultsNameTheWindowWhenTheOpenerDoes) {
    struct Case {
        const char* opener;
        void (*report)(XiCvInterfaceImp&);
        const char* expected;
    };
    const Case cases[] = {
        {"Orders", [](XiCvInterfaceImp& i) { i.ReportDuplicateControlId(7); }, "101 3073 7 in Orders"},
        {"", [](XiCvInterfaceImp& i) { i.ReportDuplicateControlId(7); }, "101 3065 7"},
        {"Orders", [](XiCvInterfaceImp& i) { i.ReportControlFaultA(7, 9); }, "101 3092 7 9 in Orders"},
        {"", [](XiCvInterfaceImp& i) { i.ReportControlFaultA(7, 9); }, "101 3093 7 9"},
        {"Orders", [](XiCvInterfaceImp& i) { i.ReportControlFaultB(7, 9); }, "101 3106 7 9 in Orders"},
        {"", [](XiCvInterfaceImp& i) { i.ReportControlFaultB(7, 9); }, "101 3105 7 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The error group is shared by the cases and would otherwise still hold the message of the
        // case before.
        errors->Clear();
        auto itf = XiMake<TestInterface>(XiResAction(), XiString(c.opener));
        c.report(*itf);
        EXPECT_EQ(Messages(), (std::vector<std::string>{c.expected}));
    }
}

// A control that runs the test's code when it hears of changed objects.
class Reacting : public XiControlImp {
    XI_TYPE_OWN(Reacting)

public:
    explicit Reacting(std::function<void()> react) : react_(std::move(react)) {}
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    std::function<void()> react_;
};

class ReactingHook : public XiCvHookImp {
    XI_TYPE_KIND(ReactingHook, XiCvHookImp)

public:
    explicit ReactingHook(Reacting* control) : XiCvHookImp(control), control_(control) {}
    // Runs the test's code while the interface is still in the middle of handing out the change.
    void ObjectChanged(const XiHandleArray&) override { control_->react_(); }

private:
    Reacting* control_;
};

void Reacting::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<ReactingHook>(this);
    else
        XiControlImp::CreateHook(out, hookType);
}

TEST_F(InterfaceTest, ARelayoutAskedForDuringAnUpdateWaitsForItsEndAndMarksTheContextForTheChangePass) {
    auto itf = XiMake<TestInterface>();
    bool deferredMeanwhile = false;
    // Captures by reference, so the control, which the interface owns, holds no handle back to its
    // owner.
    itf->Add(XiMake<Reacting>([&] {
        deferredMeanwhile = itf->IsLayoutDeferred();
        itf->Relayout();
    }));
    // The tests compare against this starting value, as the application may have counted passes
    // before.
    const int32_t before = application->GetChangePassCount();
    itf->Relayout();
    EXPECT_EQ(application->GetChangePassCount(), before) << "outside an update the layout runs at once";

    itf->ObjectChanged(XiHandleArray(10));
    EXPECT_TRUE(deferredMeanwhile);
    EXPECT_FALSE(itf->IsLayoutDeferred());
    // Exactly one more: the relayout asked for during the update was put off and led to a single
    // change pass at its end, while the direct call above added none.
    EXPECT_EQ(application->GetChangePassCount(), before + 1);

    // An update the caller runs already is not ended by this one.
    itf->DeferLayout();
    // The update finds the layout already deferred by the caller, and so leaves that state alone
    // when it ends. Were it to resume here, the caller's own batch of changes would be cut short.
    itf->ObjectChanged(XiHandleArray(10));
    EXPECT_TRUE(itf->IsLayoutDeferred());
    // Ends the deferral begun above, so the pair is balanced before the interface goes away.
    itf->ResumeLayout();
}

// An interface whose focus control refuses to let the focus go.
class RefusingInterface : public TestInterface {
public:
    bool CanLeaveFocus() override { return false; }
};

TEST_F(InterfaceTest, AContextAsksItsInterfaceWhetherTheFocusMayLeave) {
    const XiCvContextHooks before = GetContextHooks();
    // Installs the check through which a context asks its interface; it has to be in place before
    // MayProceed is called. The hooks are global, hence the copy taken before and restored at the
    // end.
    RegisterInterfaceFocusCheck();
    auto refusing = XiMake<RefusingInterface>();
    auto plain = XiMake<TestInterface>();
    // The context knows nothing about focus itself: the refusal of CanLeaveFocus in the overriding
    // class comes back as the answer of MayProceed.
    EXPECT_FALSE(refusing->GetContext()->MayProceed());
    EXPECT_TRUE(plain->GetContext()->MayProceed()) << "an interface not created has nothing to validate";
    SetContextHooks(before);
}

} // namespace
