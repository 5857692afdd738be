// Copies of rows and values between execution contexts: reading their
// definitions, running and re-running them, and their withdrawal when a
// context goes.

#include <memory>
#include <string>
#include <vector>

#include "db/core/db_messages.h"
#include "runtime/app/copies.h"
#include "runtime/app/service_hooks.h"
#include "script/model/script_variable.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace runtimetest {
namespace {

using dbtest::Group;
using dbtest::Simple;

// Source and Target are plain names here, where the field schema takes expressions. "Other" is a
// property the copy has no use for, so a test can show that it is passed over without a report.
XiHandle<XiResCompositePropertyImp> CopyRowSchema() {
    auto root = Group("CopyRow", kXiKwCopyRow);
    root->AddProperty(Simple("Source", kXiKwCopySource, kXiKindName), 0);
    root->AddProperty(Simple("Target", kXiKwCopyTarget, kXiKindName), 0);
    root->AddProperty(Simple("NoLink", kXiKwCopyNoLink, kXiKindBoolean), 0);
    root->AddProperty(Simple("Other", 2300, kXiKindInteger), 0);
    return root;
}

XiHandle<XiResCompositePropertyImp> CopyFieldSchema() {
    auto root = Group("CopyField", kXiKwCopyField);
    root->AddProperty(Simple("Source", kXiKwCopySource, kXiKindExpression), 0);
    root->AddProperty(Simple("Target", kXiKwCopyTarget, kXiKindExpression), 0);
    return root;
}

// Stand-ins for the runtime interfaces that own the window contexts: only
// their addresses travel.
int interfaceX = 0, interfaceY = 0;
// Turns the address of one of the two integers into an identity for an owner. It may be compared
// and recorded but not read through.
XiCvInterfaceImp* Interface(int& which) {
    return reinterpret_cast<XiCvInterfaceImp*>(&which);
}
// Interfaces in the order they were notified, with repeats kept. It stands outside the fixture
// because the hook that fills it captures nothing, so each SetUp has to clear it.
std::vector<XiCvInterfaceImp*> notified;

class CopiesTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The two tables have the same columns on purpose: a copy refused between them is refused
        // for the table's identity, not for its layout.
        items = MemoryTable("Items", {"Id", "Qty"});
        others = MemoryTable("Others", {"Id", "Qty"});
        XiCvServiceHooks hooks;
        // Each interface claims to have notify actions, so that a notification reaches the
        // recording hook below.
        hooks.hasNotifyActions = [](XiCvInterfaceImp*) { return true; };
        hooks.runNotifyActions = [](XiCvInterfaceImp* interface) { notified.push_back(interface); };
        savedHooks = SetServiceHooks(hooks);
        notified.clear();
    }
    void TearDown() override {
        // The hooks are replaced for more than this fixture, so the saved ones go back before the
        // base part is taken down.
        SetServiceHooks(savedHooks);
        RuntimeTest::TearDown();
    }
    // A window context under the root, owned by the interface (or none).
    XiCvContext Window(int* owner) {
        auto context = XiMake<XiCvContextImp>();
        context->SetParent(XiResScope(application->GetRootContext()));
        // Without an owner the context has no interface, which is the case where a linked copy
        // cannot be kept.
        context->SetOwningInterface(owner ? Interface(*owner) : nullptr);
        return context;
    }
    // A row of the name over the table in the context, its Qty set.
    void AddRow(const XiCvContext& context, const char* name, XiDbTableImp& table, int32_t qty) {
        context->PushRowScope(GroupOf(name, table), XiDbView(), XiDbClient(), XiError(), XiResAction());
        SetQty(context, name, qty);
    }
    // Writes straight into the row's second column, Qty. This alone does not carry the value to
    // linked rows; a test calls RunCopiesOfRow for that. A failed assertion leaves only this
    // helper, and the calling test goes on.
    void SetQty(const XiCvContext& context, const char* name, int32_t qty) {
        XiDbAccessRow row;
        context->FindAccessRow(row, XiString(name));
        ASSERT_TRUE(row.IsSet());
        ASSERT_TRUE(row->GetRow()->ColumnAt(1)->GetValue()->AssignFrom(XiValue(qty)));
    }
    // Gives -1 when the context finds no row of the name, so tests should keep to quantities that
    // cannot be mistaken for it.
    int32_t Qty(const XiCvContext& context, const char* name) {
        XiDbAccessRow row;
        context->FindAccessRow(row, XiString(name));
        return row.IsSet() ? XiValue(row->GetRow()->ColumnAt(1)->GetValue()).AsLongInt() : -1;
    }
    // The text is read during construction, so what is wrong with it can be fetched with Ids
    // before the copy is ever executed.
    std::unique_ptr<XiCvDefineCopyRow> CopyRow(const std::string& text) {
        return std::make_unique<XiCvDefineCopyRow>(
            *dbtest::ReaderOf(text, CopyRowSchema(), definitions, errors), definitions);
    }
    // Takes the reports out as well as listing them, so a second call in the same test sees only
    // what was reported in between.
    std::vector<int32_t> Ids() {
        std::vector<int32_t> ids;
        for (const dbtest::Reported& reported : dbtest::ReportedOf(errors))
            ids.push_back(reported.id);
        errors->Clear();
        return ids;
    }

    XiHandle<XiDbTableImp> items, others;
    XiCvServiceHooks savedHooks;
};

TEST_F(CopiesTest, AMissingNameIsReportedAtReading) {
    struct Row {
        const char* text;
        std::vector<int32_t> ids;
    };
    // The last case lacks both names and gets both reports, the source's first: reading does not
    // stop at the first missing name.
    const Row rows[] = {
        {"Source(a) Target(b) Other(1)", {}},
        {"Target(b)", {kXiMsgCopyNoSource}},
        {"Source(a)", {kXiMsgCopyNoTarget}},
        {"NoLink(true)", {kXiMsgCopyNoSource, kXiMsgCopyNoTarget}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto definition = CopyRow(row.text);
        EXPECT_EQ(Ids(), row.ids);
    }
    XiCvDefineCopyField field(*dbtest::ReaderOf("Source(1)", CopyFieldSchema(), definitions, errors));
    EXPECT_EQ(Ids(), std::vector<int32_t>{kXiMsgCopyNoTarget});
}

TEST_F(CopiesTest, ALinkedCopyRunsAgainWhenItsSourceRowChanges) {
    struct Row {
        const char* name;
        const char* text;
        int* sourceOwner;
        int32_t qtyAfterChange;
        std::vector<int32_t> ids;
    };
    // Each case starts with 4 in the source and 0 in the target, and the first transfer makes the
    // target 4. After the source changes to 9, only the linked copy brings 9 across. NoLink leaves
    // 4 without a report, while a source without an interface also leaves 4 but reports it.
    const Row rows[] = {
        {"linked", "Source(Src) Target(Dst)", &interfaceX, 9, {}},
        {"once only", "Source(Src) Target(Dst) NoLink(true)", &interfaceX, 4, {}},
        {"no interface to keep it", "Source(Src) Target(Dst)", nullptr, 4, {kXiMsgCopyNoInterface}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // New contexts for each case, so that no link from an earlier one can run again.
        XiCvContext source = Window(row.sourceOwner), target = Window(&interfaceY);
        AddRow(source, "Src", *items, 4);
        AddRow(target, "Dst", *items, 0);
        auto definition = CopyRow(row.text);
        // Starts as true so that the check after Execute proves the copy has set it to false.
        bool isAccept = true;
        definition->Execute(source, target, isAccept);
        EXPECT_FALSE(isAccept);
        EXPECT_EQ(Qty(target, "Dst"), 4) << "the first transfer";
        SetQty(source, "Src", 9);
        source->RunCopiesOfRow(XiString("Src"));
        EXPECT_EQ(Qty(target, "Dst"), row.qtyAfterChange);
        EXPECT_EQ(Ids(), row.ids);
    }
}

TEST_F(CopiesTest, RowsOverDifferentTablesAreNotCopied) {
    XiCvContext source = Window(&interfaceX), target = Window(&interfaceY);
    AddRow(source, "Src", *items, 4);
    AddRow(target, "Dst", *others, 0);
    bool isAccept = true;
    CopyRow("Source(Src) Target(Dst)")->Execute(source, target, isAccept);
    EXPECT_EQ(Qty(target, "Dst"), 0);
    EXPECT_EQ(Ids(), std::vector<int32_t>{kXiMsgCopyOtherTables});
    // The lists may not exist for a context that has kept no copy, so a null pointer counts as
    // zero outgoing copies.
    EXPECT_EQ(source->PeekCopyLists() ? source->PeekCopyLists()->outgoing.GetCount() : 0, 0);
}

TEST_F(CopiesTest, TwoLinkedCopiesIntoOneInterfaceNotifyItTwice) {
    XiCvContext source = Window(&interfaceX);
    // Two windows with one owner: the copies differ in their target context but lead to the same
    // interface.
    XiCvContext first = Window(&interfaceY), second = Window(&interfaceY);
    AddRow(source, "Src", *items, 4);
    AddRow(first, "Dst", *items, 0);
    AddRow(second, "Dst", *items, 0);
    auto definition = CopyRow("Source(Src) Target(Dst)");
    bool isAccept = false;
    definition->Execute(source, first, isAccept);
    definition->Execute(source, second, isAccept);
    EXPECT_TRUE(notified.empty()) << "the first transfers notify nobody";
    source->RunCopiesOfRow(XiString("Src"));
    // One entry for each copy that ran; notifications to the same interface are not merged.
    EXPECT_EQ(notified, (std::vector<XiCvInterfaceImp*>{Interface(interfaceY), Interface(interfaceY)}));
    source->RunCopiesOfRow(XiString("Other"));
    EXPECT_EQ(notified.size(), 2u) << "copies of another row do not run";
}

TEST_F(CopiesTest, AContextFedByTwoSourcesLeavesNoCopyBehind) {
    XiCvContext left = Window(&interfaceX), right = Window(&interfaceX);
    XiCvContext target = Window(&interfaceY);
    AddRow(left, "Src", *items, 4);
    AddRow(right, "Src", *items, 5);
    AddRow(target, "Dst", *items, 0);
    auto definition = CopyRow("Source(Src) Target(Dst)");
    bool isAccept = false;
    definition->Execute(left, target, isAccept);
    // The second transfer overwrites the first, 4 and then 5, but both links stay, one in each
    // source's outgoing list.
    definition->Execute(right, target, isAccept);
    EXPECT_EQ(Qty(target, "Dst"), 5);
    ASSERT_EQ(left->GetCopyLists().outgoing.GetCount(), 1);
    ASSERT_EQ(right->GetCopyLists().outgoing.GetCount(), 1);
    // The links do not keep the target alive. Dropping this handle ends the context, and its
    // copies must leave both sources, or a later run would write into a context that is gone.
    target.Reset(); // the window closes
    EXPECT_EQ(left->GetCopyLists().outgoing.GetCount(), 0);
    EXPECT_EQ(right->GetCopyLists().outgoing.GetCount(), 0);
    left->RunCopiesOfRow(XiString("Src")); // nothing to write into
    right->RunCopiesOfRow(XiString("Src"));

    // A source that closes first takes its copy out of the window's list.
    XiCvContext window = Window(&interfaceY);
    AddRow(window, "Dst", *items, 0);
    definition->Execute(left, window, isAccept);
    ASSERT_EQ(window->GetCopyLists().incoming.GetCount(), 1);
    // The same clean-up from the other end: the incoming list of a window that stays open must not
    // keep a copy whose source is gone.
    left.Reset();
    EXPECT_EQ(window->GetCopyLists().incoming.GetCount(), 0);
}

TEST_F(CopiesTest, AnAcceptRowWritesBackWhenTheWindowIsAccepted) {
    auto schema = Group("AcceptRow", kXiKwAcceptRow);
    schema->AddProperty(Simple("Source", kXiKwCopySource, kXiKindName), 0);
    schema->AddProperty(Simple("Target", kXiKwCopyTarget, kXiKindName), 0);
    // The calling side is a function's context inside a window's.
    XiCvContext callerWindow = Window(&interfaceX);
    auto inner = XiMake<XiCvContextImp>();
    inner->SetParent(XiResScope(callerWindow));
    XiCvContext window = Window(&interfaceY);
    AddRow(callerWindow, "c", *items, 1);
    AddRow(window, "w", *items, 6);
    XiCvDefineAcceptRow definition(*dbtest::ReaderOf("Source(w) Target(c)", schema, definitions, errors));
    bool isAccept = false;
    // The roles are turned round compared with a copied row: Source is looked up in the second
    // context, the window, and Target on the calling side. The inner context has no row "c", so
    // the search goes on to its parent.
    definition.Execute(inner, window, isAccept);
    EXPECT_TRUE(isAccept);
    EXPECT_EQ(Qty(callerWindow, "c"), 1) << "not before the window is accepted";
    window->RunAcceptCopies();
    EXPECT_EQ(Qty(callerWindow, "c"), 6);
    EXPECT_TRUE(Ids().empty());

    // Found nowhere up to the first window: only the first attempt reports.
    XiCvDefineAcceptRow missing(*dbtest::ReaderOf("Source(w) Target(nobody)", schema, definitions, errors));
    // The search passes the inner context and the caller's window without a match, yet leaves a
    // single report.
    missing.Execute(inner, window, isAccept);
    EXPECT_EQ(Ids(), std::vector<int32_t>{kXiMsgUnknownName});
    // The one entry is the earlier definition's copy; the failed one adds nothing.
    EXPECT_EQ(window->GetCopyLists().accept.GetCount(), 1);
}

TEST_F(CopiesTest, AnAcceptFieldWritesBackOnlyWhenTheWindowIsAccepted) {
    XiCvContext caller = Window(&interfaceX), window = Window(&interfaceY);
    // The caller's total starts at 1 and the window's entered at 7, so the value read later tells
    // whether the copy has run.
    ASSERT_TRUE(caller->AddVariable(XiMake<XiResVariableImp>(XiString("total"), XiValue(1)), false));
    ASSERT_TRUE(window->AddVariable(XiMake<XiResVariableImp>(XiString("entered"), XiValue(7)), false));
    auto root = Group("AcceptField", kXiKwAcceptField);
    root->AddProperty(Simple("Source", kXiKwCopySource, kXiKindExpression), 0);
    root->AddProperty(Simple("Target", kXiKwCopyTarget, kXiKindExpression), 0);
    XiCvDefineAcceptField definition(
        *dbtest::ReaderOf("Source(entered) Target(total)", root, definitions, errors));
    bool isAccept = false;
    definition.Execute(caller, window, isAccept);
    // The opposite of a copied row, which sets the flag to false: it tells the caller that
    // something waits for the window to be accepted.
    EXPECT_TRUE(isAccept);
    XiHandle<XiVariableImp> variable;
    caller->LookupVariable(variable, XiString("total"));
    ASSERT_TRUE(variable.IsSet());
    XiValue total;
    // The value obtained here stays tied to the variable. The check after the accept copies reads
    // 7 from it without fetching it again.
    variable->GetValue(total);
    EXPECT_EQ(total.AsLongInt(), 1) << "not yet";
    // The window already knows the caller's value as a target while the copy is still waiting to
    // run.
    EXPECT_TRUE(window->IsAcceptTarget(total));
    window->RunAcceptCopies();
    EXPECT_EQ(total.AsLongInt(), 7);
    EXPECT_TRUE(Ids().empty());
}

} // namespace
} // namespace runtimetest
