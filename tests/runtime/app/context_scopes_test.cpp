/*
 * Tests the scopes in which a context keeps table rows under a name. ReadRowScope and
 * DefineCalculatedView build them from parsed definitions, while PushRowScope takes a row group
 * made by hand. A pushed scope makes its row a variable of the context and can carry a view, a
 * client of the table and a listener. BindScopes comes after the scopes are in place: it binds
 * listeners and rows and, for a calculated view, reads the first record. Classes declared from
 * structures and the written form of a context's rows are tested as well.
 */
#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "runtime/app/context.h"
#include "script/model/class_def.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace runtimetest {
namespace {

using dbtest::AddSimple;
using dbtest::Group;
using dbtest::Simple;

// Row-scope definitions as these tests write them.
XiHandle<XiResCompositePropertyImp> ScopeSchema() {
    // Color is known to the parser but refused by the row scope with 618, which gives the tests a
    // property that is not valid there.
    auto view = Group("View", 3152);
    view->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    view->AddProperty(Simple("Table", 2033, kXiKindName), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Scope"), -1);
    AddSimple(*root, {{"Name", 2011, kXiKindName},
                      {"Table", 2033, kXiKindName},
                      {"Flag", 2194, kXiKindBoolean},
                      {"Color", 2300, kXiKindInteger}});
    root->AddProperty(XiResProperty(view), 0);
    return root;
}

// An action that notes the context it was bound in.
class BindingAction : public XiResActionImp {
    XI_TYPE_KIND(BindingAction, XiResActionImp)

public:
    // Keeps the plain address to compare with later and holds no reference to the context. The
    // scope has to bind this very object: a clone starts with a null boundIn, and the test would
    // not see the binding.
    void Bind(const XiHandle<XiResVariableContextImp>& context) override { boundIn = context.Get(); }
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>&, const XiValue&) override {
        return kXiExecuteGoOn;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<BindingAction>(); }
    XiResVariableContextImp* boundIn = nullptr;
};

// Adds nothing to its base; the counting is done by the table, through GetClientCount.
class CountingClient : public XiDbClientImp {
    XI_TYPE_KIND(CountingClient, XiDbClientImp)
};

class ContextScopesTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Root().GetWorkDatabase(work);
        items = MemoryTable("Items", {"Id", "Qty"}, work.Get());
        ASSERT_TRUE(work->AddTable(items));
        window = XiMake<XiCvContextImp>();
        window->SetParent(application->GetRootContext());
    }
    void TearDown() override {
        window.Reset();
        items.Reset();
        work.Reset();
        RuntimeTest::TearDown();
    }
    // Leaves errors as it is, so a test that reads several texts clears the group itself.
    std::vector<int32_t> Ids() const {
        std::vector<int32_t> ids;
        for (const dbtest::Reported& reported : dbtest::ReportedOf(errors))
            ids.push_back(reported.id);
        return ids;
    }
    XiDbDatabase work;
    XiHandle<XiDbTableImp> items;
    XiCvContext window;
};

TEST_F(ContextScopesTest, RowScopeDefinitionsPushTheirRows) {
    struct Row {
        const char* text;
        const char* row; // the scope's first access row, "" for no scope
        bool flag;
        std::vector<int32_t> ids;
    };
    // Without a Name the row takes the table's name. Flag belongs to a row already given: before
    // Table it reports 3078, and the row still ends up with its flag set. A second source after
    // Table reports 2119 and the first stays. An unknown table is the one case here that leaves no
    // scope.
    const Row rows[] = {
        {"Name(Current) Table(Items)", "Current", true, {}},
        {"Table(Items)", "Items", true, {}},
        {"Table(Items) Flag(false)", "Items", false, {}},
        {"Table(Nope)", "", true, {2007}},
        {"Flag(true) Table(Items)", "Items", true, {3078}},
        {"Name(Listed) View{Table(Items)}", "Listed", true, {}},
        {"Table(Items) View{Table(Items)}", "Items", true, {2119}},
        {"Table(Items) Color(3)", "Items", true, {618}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        errors->Clear();
        // A context of its own for each text, since the count below expects the one scope that
        // this text pushed.
        auto context = XiMake<XiCvContextImp>();
        context->SetParent(application->GetRootContext());
        context->ReadRowScope(*dbtest::ReaderOf(row.text, ScopeSchema(), definitions, errors), XiDbClient());
        EXPECT_EQ(Ids(), row.ids);
        if (*row.row == 0) {
            EXPECT_EQ(context->RowScopes().GetCount(), 0);
            continue;
        }
        ASSERT_EQ(context->RowScopes().GetCount(), 1);
        const XiDbAccessRowImp& first = *context->RowScopes().At(0)->rowGroup->AccessRowAt(0);
        EXPECT_STREQ(first.GetName().c_str(), row.row);
        EXPECT_EQ(first.GetTable(), items.Get());
        EXPECT_EQ(first.GetFlag(), row.flag);
        EXPECT_TRUE(first.GetSavedRow().IsSet()) << "a last-read copy for the table";
        EXPECT_GE(context->FindVariable(XiString(row.row), false), 0);
    }
}

TEST_F(ContextScopesTest, ARowScopeOverAViewTakesACopyOfItsRows) {
    window->ReadRowScope(
        *dbtest::ReaderOf("Name(Listed) View{Table(Items)}", ScopeSchema(), definitions, errors),
        XiDbClient());
    ASSERT_EQ(window->RowScopes().GetCount(), 1);
    const XiCvScopeEntry& scope = *window->RowScopes().At(0);
    ASSERT_TRUE(scope.view.IsSet());
    EXPECT_STREQ(scope.view->GetName().c_str(), "Listed");
    // The scope works on a row group of its own, not on the one that belongs to the view.
    EXPECT_FALSE(scope.rowGroup.SameObject(scope.view->GetRowGroup()));
    XiDbView found;
    window->FindView(found, XiString("LISTED"));
    EXPECT_TRUE(found.SameObject(scope.view));
}

TEST_F(ContextScopesTest, BindingBindsListenersAndRowsInTheContext) {
    auto listener = XiMake<BindingAction>();
    XiDbRowGroup group = GroupOf("Items", *items);
    window->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), listener);
    window->BindScopes();
    EXPECT_EQ(listener->boundIn, window.Get());
    // The group keeps a context of its own, placed below the window, and is not bound to the
    // window directly.
    EXPECT_EQ(group->GetContext()->GetParentPointer(), window.Get());
}

TEST_F(ContextScopesTest, ModifiedRowsAreSeenInScopesThatAreNotCalculated) {
    XiDbRowGroup group = GroupOf("Items", *items);
    window->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
    EXPECT_FALSE(window->AnyScopeModified());
    // The XiValue wraps the column's own value handle, so assigning to the temporary changes the
    // row itself. That change alone makes the scope count as modified.
    XiValue(group->GetFirstRow()->ColumnAt(1)->GetValue()).AssignValue(XiValue(int32_t{7}));
    EXPECT_TRUE(window->AnyScopeModified());
}

TEST_F(ContextScopesTest, TableClientsAreRegisteredAndRemovedWithTheScope) {
    auto client = XiMake<CountingClient>();
    const int32_t before = items->GetClientCount();
    XiDbRowGroup group = GroupOf("Items", *items);
    window->PushRowScope(group, XiDbView(), client, XiError(), XiResAction());
    EXPECT_EQ(items->GetClientCount(), before + 1);
    EXPECT_TRUE(window->PopRowScope(group.Get(), client.Get()));
    EXPECT_EQ(items->GetClientCount(), before);
    window->PushRowScope(group, XiDbView(), client, XiError(), XiResAction());
    // Takes the client off the table and leaves the scope's variable in place, so a client can go
    // before the rows do.
    window->RemoveTableClient(client.Get());
    EXPECT_EQ(items->GetClientCount(), before);
    // The row variable stays.
    EXPECT_GE(window->FindVariable(XiString("Items"), false), 0);
}

TEST_F(ContextScopesTest, AChangedRecordResetsTheRowsThatHoldIt) {
    struct Row {
        const char* name;
        bool flag;
        int32_t changedId;
        bool result;
        bool reset;
    };
    // A row is reset when its flag is set and it holds the changed record. With Id 4 in the row, a
    // change of record 4 empties it and one of record 5 does not; with the flag clear even record
    // 4 leaves it alone. The result follows the flag and not the reset: it is true for record 5 as
    // well.
    const Row rows[] = {{"held, flag set", true, 4, true, true},
                        {"held, flag clear", false, 4, false, false},
                        {"another record", true, 5, true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto context = XiMake<XiCvContextImp>();
        XiDbRowGroup group = GroupOf("Items", *items);
        XiDbAccessRowImp& accessRow = *group->AccessRowAt(0);
        accessRow.SetFlag(row.flag);
        XiValue(accessRow.GetRow()->ColumnAt(0)->GetValue()).AssignValue(XiValue(int32_t{4}));
        context->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
        // A row apart from the scope's own, so the match is made by the value of Id and not by the
        // object.
        XiDbRow record(new XiDbRowImp(*items));
        XiValue(record->ColumnAt(0)->GetValue()).AssignValue(XiValue(row.changedId));
        EXPECT_EQ(context->OnRecordChanged(*items, *record), row.result);
        EXPECT_EQ(accessRow.GetRow()->ColumnAt(0)->GetValue()->IsNull(), row.reset);
    }
}

TEST_F(ContextScopesTest, AViewIsHandedToTheScopeOfItsRowName) {
    XiDbRowGroup group = GroupOf("Items", *items);
    window->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
    auto view = XiMake<XiDbViewImp>(*items);
    view->SetName(XiString("Source"));
    // PassViewToScope wants the exact case, unlike FindView, which finds Listed as LISTED.
    window->PassViewToScope(XiString("items"), view);
    EXPECT_TRUE(window->RowScopes().At(0)->view.IsEmpty()) << "the row name is compared with case";
    window->PassViewToScope(XiString("Items"), view);
    const XiDbView& passed = window->RowScopes().At(0)->view;
    ASSERT_TRUE(passed.IsSet());
    EXPECT_FALSE(passed.SameObject(view));
    EXPECT_STREQ(passed->GetName().c_str(), "Items");
    EXPECT_STREQ(view->GetName().c_str(), "Source");
    // An empty row name and an empty view together take the view away again.
    window->PassViewToScope(XiString(), XiDbView());
    EXPECT_TRUE(window->RowScopes().At(0)->view.IsEmpty());
}

TEST_F(ContextScopesTest, ACalculatedViewKeepsItsFirstRecordUnderItsName) {
    // Stores each record in a transaction of its own, so that it is in the table before the view
    // reads. A failed ASSERT here ends just the lambda.
    const auto insert = [&](const char* id, const char* qty) {
        ASSERT_TRUE(work->BeginTransaction(false));
        XiDbRow row = dbtest::RowOf(*items, {id, qty});
        EXPECT_TRUE(items->InsertRecord(*row, false));
        ASSERT_TRUE(work->EndTransaction(true));
    };
    const auto firstId = [](const XiDbRow& row) { return XiValue(row->ColumnAt(0)->GetValue()).AsLongInt(); };
    insert("7", "70");

    window->DefineCalculatedView(*dbtest::ReaderOf("Color(3)", ScopeSchema(), definitions, errors), nullptr);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{618, 3053}))
        << "other properties are not valid; no view is a fault";
    ASSERT_EQ(window->RowScopes().GetCount(), 0);
    errors->Clear();

    window->DefineCalculatedView(
        *dbtest::ReaderOf("View{Name(Top) Table(Items)}", ScopeSchema(), definitions, errors), nullptr);
    EXPECT_TRUE(Ids().empty());
    ASSERT_EQ(window->RowScopes().GetCount(), 1);
    const XiCvScopeEntry& scope = *window->RowScopes().At(0);
    EXPECT_EQ(scope.calculated, 1);
    ASSERT_TRUE(scope.view.IsSet() && scope.viewClient.IsSet());
    const XiDbAccessRowImp& record = *scope.rowGroup->AccessRowAt(0);
    EXPECT_STREQ(record.GetName().c_str(), "Top");
    EXPECT_GE(window->FindVariable(XiString("Top"), false), 0);
    ASSERT_TRUE(record.GetRow().IsSet() && record.GetSavedRow().IsSet());

    window->BindScopes();
    EXPECT_EQ(firstId(record.GetRow()), 7) << "binding reads the view's first record";

    // A change of the view as a whole: the record reads the first record again
    // and its last-read copy follows, so the record does not count as edited.
    insert("3", "30");
    // The test reports the change itself. Record 3 comes before 7, so rereading the first record
    // moves the scope's row from 7 to 3.
    scope.view->OnTableRefreshed(*items, false);
    EXPECT_EQ(firstId(record.GetRow()), 3);
    EXPECT_EQ(firstId(record.GetSavedRow()), 3);
    EXPECT_FALSE(window->AnyScopeModified());
}

TEST_F(ContextScopesTest, StructuresDeclareAClassAndAnObjectVariable) {
    auto field = Group("Field", 2026);
    field->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    field->AddProperty(dbtest::Keywords("DataType", 2012, {{"LongInt", 2002}, {"VarString", 2009}}), 0);
    auto schema = XiMake<XiResCompositePropertyImp>(XiString("Structure"), -1);
    schema->AddProperty(Simple("ClassName", 3024, kXiKindName), 0);
    schema->AddProperty(XiResProperty(field), 0);
    // ClassName has to come first: it makes the class to which the following fields are added as
    // members. In the second text below the field comes too early, so it reports 618 and is
    // dropped, and Early ends up with no members.
    window->ReadStructure(*dbtest::ReaderOf(
        "ClassName(Point) Field{Name(X) DataType(LongInt)} Field{Name(Label) DataType(VarString)}", schema,
        definitions, errors));
    EXPECT_TRUE(Ids().empty());
    XiResClassDef point;
    window->FindClass(point, XiString("Point"));
    ASSERT_TRUE(point.IsSet());
    const XiResVariableContext& members = static_cast<XiResClassDefImp*>(point.Get())->MemberContext();
    ASSERT_EQ(members->GetVariableCount(), 2);
    EXPECT_STREQ(members->VariablePointerAt(0)->GetName().c_str(), "X");
    EXPECT_EQ(members->VariablePointerAt(0)->GetValueType()->GetTypeCode(), kXiTypeLongInt);
    // The object variable bears the name of the class and is found here in another case.
    const int32_t index = window->FindVariable(XiString("point"), false);
    ASSERT_GE(index, 0);
    EXPECT_EQ(window->VariablePointerAt(index)->GetValueType()->GetTypeCode(), kXiTypeObject);
    // A field before the class name has nothing to belong to.
    errors->Clear();
    window->ReadStructure(
        *dbtest::ReaderOf("Field{Name(X) DataType(LongInt)} ClassName(Early)", schema, definitions, errors));
    EXPECT_EQ(Ids(), (std::vector<int32_t>{618}));
    window->FindClass(point, XiString("Early"));
    ASSERT_TRUE(point.IsSet());
    EXPECT_EQ(static_cast<XiResClassDefImp*>(point.Get())->MemberContext()->GetVariableCount(), 0);
}

TEST_F(ContextScopesTest, DefinitionsWriteEveryRowWithItsColumns) {
    // The words in the expected text come from this schema, which the builder was given; the
    // numbers are the ids its properties go by.
    auto column = Group("Column", 3002);
    column->AddProperty(Simple("Name", 1004, kXiKindName), 0);
    column->AddProperty(Simple("Value", 1028, kXiKindInteger), 0);
    auto row = Group("Row", 3148);
    row->AddProperty(Simple("Name", 1004, kXiKindName), 0);
    row->AddProperty(XiResProperty(column), 0);
    auto variable = Group("Variable", 1003);
    variable->AddProperty(Simple("Name", 1004, kXiKindName), 0);
    variable->AddProperty(Simple("Value", 1028, kXiKindInteger), 0);
    auto schema = XiMake<XiResCompositePropertyImp>(XiString("Definitions"), -1);
    schema->AddProperty(XiResProperty(variable), 0);
    schema->AddProperty(XiResProperty(row), 0);
    XiDbRowGroup group = GroupOf("Items", *items);
    XiValue(group->GetFirstRow()->ColumnAt(0)->GetValue()).AssignValue(XiValue(int32_t{4}));
    XiValue(group->GetFirstRow()->ColumnAt(1)->GetValue()).AssignValue(XiValue(int32_t{9}));
    window->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
    XiResNodeBuilder builder(schema);
    // Variables are written before rows. Items appears in both: first as a variable with its name
    // and no value, then as a Row with a Column for each field, here Id with 4 and Qty with 9.
    window->WriteDefinitions(builder);
    XiString text;
    builder.Root()->GetText(text, 0, 0);
    EXPECT_STREQ(text.c_str(),
                 " Variable { Name( Items ) } Row { Name( Items ) Column { Name( Id ) Value( 4 ) } "
                 "Column { Name( Qty ) Value( 9 ) } }");
}

} // namespace
} // namespace runtimetest
