/*
 * Creates views from definition text and checks their names, rows, filters, settings and reports,
 * then the nodes they write and the copies made from them. Properties take effect in the order
 * they are written, so those that need a table fail when they come before it. Make returns a view
 * that is not yet bound, and the tests that list record ids bind it first. Definitions registered
 * with a context serve as bases for later views, while table and view kinds are registered
 * separately and cleared by the tests that add them.
 */
#include <gtest/gtest.h>

#include "core/defs/node.h"
#include "core/defs/node_builder.h"
#include "core/expr/expr_identifier.h"
#include "core/values/value.h"
#include "db/core/database_registry.h"
#include "db/core/memory_table.h"
#include "db/views/related_views.h"
#include "tests/db/core/node_shape.h"
#include "tests/db/views/view_test_support.h"

namespace {

using dbtest::AddSimple;
using dbtest::Group;
using dbtest::Keywords;
using dbtest::Simple;
using viewstest::ViewTest;

// The same code can stand under different names at different levels: 2026 is Field at the root,
// Asc inside Sort and Column inside NamedGroup. A code therefore has its meaning only within its
// composite.
XiHandle<XiResCompositePropertyImp> ViewSchema() {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("View"), -1);
    for (auto [name, id] : std::vector<std::pair<const char*, int32_t>>{{"Name", 2011},
                                                                        {"Table", 2033},
                                                                        {"Field", 2026},
                                                                        {"Base", 2067},
                                                                        {"Alias", 2196},
                                                                        {"Prefix", 2220},
                                                                        {"Suffix", 2221},
                                                                        {"ForeignKey", 2042},
                                                                        {"Set", 2064}})
        root->AddProperty(Simple(name, id, kXiKindName), 0);
    AddSimple(*root, {{"Filter", 2076, kXiKindExpression},
                      {"UserFilter", 2197, kXiKindExpression},
                      {"OrderByKey", 2117, kXiKindBoolean},
                      {"Limit", 2146, kXiKindLong}});
    // Odd is a keyword the schema accepts but the view does not know. It lets a test get past the
    // parser and see the view itself report 602.
    root->AddProperty(
        Keywords("Storage", 2108, {{"Keys", 2109}, {"FirstRow", 2110}, {"Group", 2111}, {"Odd", 2999}}), 0);
    auto sort = Group("Sort", 2077);
    sort->AddProperty(Simple("Asc", 2026, kXiKindName), 0);
    sort->AddProperty(Simple("Desc", 2031, kXiKindName), 0);
    root->AddProperty(XiResProperty(sort), 0);
    auto aggregation = viewstest::AggregationSchema();
    auto named = Group("NamedGroup", 2225);
    named->AddProperty(Simple("Column", 2026, kXiKindName), 0);
    named->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    aggregation->AddProperty(XiResProperty(named), 0);
    root->AddProperty(XiResProperty(aggregation), 0);
    auto noRecords = Group("NoRecords", 2184);
    noRecords->AddProperty(Simple("First", 2185, kXiKindName), 0);
    noRecords->AddProperty(Simple("Second", 2129, kXiKindName), 0);
    root->AddProperty(XiResProperty(noRecords), 0);
    root->AddProperty(XiResProperty(dbtest::TableSchemaAs("MemTable", 2078)), 0);
    // This property changes nothing in a view until a view kind is registered for the code 2226.
    root->AddProperty(Simple("Files", 2226, kXiKindName), 0);
    auto search = Group("Search", 2200);
    search->AddProperty(Simple("Table", 2033, kXiKindName), 0);
    root->AddProperty(XiResProperty(search), 0);
    return root;
}

using dbtest::Shape;

// An empty handle gives an empty text, so a missing filter can be compared like any other.
std::string TextOf(const XiExpr& expression) {
    if (expression.IsEmpty())
        return "";
    XiString text;
    expression->ToTextAs(text, kXiTextScript);
    return text.c_str();
}

class NoAggregates : public XiDbDatabaseImp {
public:
    explicit NoAggregates(const char* name) : XiDbDatabaseImp(XiString(name)) {}
    // A view with an aggregation over such a database gets the report 2134 and is built
    // regardless.
    bool SupportsAggregates() const override { return false; }
};

class ViewDefinitionTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        XiDbViewImp::RegisterWithContexts();
        // The record lists expected below rest on these six records, of which those with the ids 1
        // and 4 have a Qty of 1.
        Fill({1, 2, 3, 4, 5, 6});
    }
    XiDbView Make(const char* text) {
        XiResource reader = Reader(text, ViewSchema());
        return XiDbViewImp::Create(*reader, XiResScope(definitions), database.Get());
    }
    // Leaves the definition with the context under its name instead of returning a view. Make can
    // then refer to it through Base.
    void Register(XiDbContextImp& target, const char* text) {
        XiResource reader = Reader(text, ViewSchema());
        target.AddViewDefinition(*reader, database.Get());
    }
    static std::string RowName(const XiDbView& view, int32_t i = 0) {
        return view->GetRowGroup()->AccessRowAt(i)->GetName().c_str();
    }
};

// Order decides much here. Name before Table names both the view and its row V; after Table it
// renames the row and the view stays Items. Limit after an unknown table gives 602 for the table
// and 2038 for itself. Filter before Table is reported and dropped, but the view still gets its
// table. After a failed Base or an Aggregation that came too early, the Table that follows no
// longer makes a row group.
TEST_F(ViewDefinitionTest, PropertiesBuildTheViewAndReportWhatNamesNothing) {
    struct Case {
        const char* text;
        const char* name; // view; "" without row group
        const char* row;
        std::vector<int32_t> ids;
    } cases[] = {
        {"Name(V) Table(Items)", "V", "V", {}},
        {"Table(Items) Name(V)", "Items", "V", {}},
        {"Name(V) Table(Nope) Limit(5)", "", "", {602, 2038}},
        {"Table(Items) Storage(Odd)", "Items", "Items", {602}},
        {"Filter(Items.Qty == 1) Table(Items)", "Items", "Items", {2038}},
        {"Search{Table(Items)} Table(Items)", "Items", "Items", {602}},
        {"Table(Items) Aggregation{GroupBy(Items.Qty)}", "Items", "Items", {2133}},
        {"Aggregation{Count{Name(N)}} Table(Items)", "", "", {2038, 2038}},
        {"Table(Items) NoRecords{First(a) Second(b)}", "Items", "Items", {2114, 2113}},
        {"Base(Unknown) Table(Items)", "", "", {2175}},
        {"Table(Items) Field(Label) Field(Nope)", "Items", "Items", {602}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        errors->Clear();
        XiDbView view = Make(c.text);
        EXPECT_EQ(Ids(), c.ids);
        XiDbRowGroup group = view->GetRowGroup();
        // An empty expected name stands for a view without a row group. The check is an ASSERT
        // because the lines below use the group whenever one is expected.
        ASSERT_EQ(group.IsSet(), *c.name != 0);
        if (group.IsEmpty())
            continue;
        EXPECT_EQ(group->GetAccessRowCount(), 1);
        EXPECT_STREQ(view->GetName().c_str(), c.name);
        EXPECT_EQ(RowName(view), c.row);
    }
    XiDbView limited = Make("Table(Items) Limit(2) Storage(Keys) OrderByKey(false)");
    EXPECT_EQ(limited->Settings().GetRecordLimit(), 2);
    EXPECT_EQ(limited->Settings().GetStorageMode(), 0);
    EXPECT_FALSE(limited->Settings().IsOrderByKey());
    XiDbView noRecords = Make("Table(Items) NoRecords{First(a) Second(b)}");
    // The references a and b were reported with 2114 and 2113, yet the entry itself is kept.
    ASSERT_EQ(noRecords->GetNoRecordsCount(), 1);
}

TEST_F(ViewDefinitionTest, FiltersAndOrderReadFromTheDefinitionRunOnceBound) {
    errors->Clear();
    // Desc(Id) and Desc(Items.Id) name the same column, so the sort order ends up with one column.
    // Asc(Nope) names none and accounts for the single report.
    XiDbView view = Make("Table(Items) Filter(Items.Qty == 1) UserFilter(Items.Id > 1) "
                         "Sort{Desc(Id) Desc(Items.Id) Asc(Nope)}");
    EXPECT_EQ(Errors().size(), 1u);
    view->Bind(XiResScope(definitions));
    // The filter leaves 1 and 4, and the user filter takes away 1.
    EXPECT_EQ(RecordIds(view), "4");
    EXPECT_EQ(view->GetSortOrder()->GetColumnCount(), 1);
    // SetFilter acts on the user filter only. With that emptied, 1 comes back, while the Filter of
    // the definition still keeps the other four out. Desc(Id) puts 4 before 1.
    view->SetFilter(XiExpr());
    EXPECT_EQ(RecordIds(view), "4 1");
}

TEST_F(ViewDefinitionTest, AggregationsMakeAResultRowOfGroupsThenAggregates) {
    errors->Clear();
    XiDbView view =
        Make("Table(Items) Aggregation{Name(T) GroupBy(Items.Qty) NamedGroup{Column(Label) Name(L)} "
             "Sum{Name(S) Arg(Items.Id)} Count{Name(N)}} Storage(Group)");
    EXPECT_TRUE(Ids().empty());
    ASSERT_TRUE(view->GetResultRow().IsSet());
    std::string columns;
    for (int32_t i = 0; i < view->GetResultRow()->GetColumnCount(); ++i)
        columns += XiDbShortColumnName(*view->GetResultRow()->ColumnAt(i)).c_str() + std::string(" ");
    // The grouped columns come first, Qty and then Label under its given name L, followed by the
    // aggregates S and N. The two grouped columns are also the two key fields counted below.
    EXPECT_EQ(columns, "Qty L S N ");
    EXPECT_EQ(view->Settings().GetStorageMode(), 1);
    EXPECT_STREQ(view->GetName().c_str(), "T");
    EXPECT_EQ(view->GetKeyFields()->GetCount(), 2);
    // A database without aggregates is told, the view is built all the same.
    auto flat = XiMake<NoAggregates>("Flat");
    context->AddDatabase(flat);
    // Memory creates its table in the fixture's current database, so that member is swapped for
    // this one call. It is put back before Make, which finds the table Flat although it passes the
    // first database.
    XiDbDatabase keep = database;
    database = flat;
    Memory("Name(Flat) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}");
    database = keep;
    errors->Clear();
    XiDbView flatView = Make("Table(Flat) Aggregation{GroupBy(Flat.Id) Count{Name(N)}}");
    EXPECT_EQ(Ids(), std::vector<int32_t>{2134});
    ASSERT_TRUE(flatView->GetResultRow().IsSet());
    // The group column Id and the count N.
    EXPECT_EQ(flatView->GetResultRow()->GetColumnCount(), 2);
}

TEST_F(ViewDefinitionTest, RegisteredViewsAreBasesOfDerivedViewsAndNamedOnce) {
    Register(*context, "Name(Base) Table(Items) Filter(Base.Qty == 1) Limit(3)");
    ASSERT_EQ(context->GetViewDefinitionCount(), 1);
    errors->Clear();
    // The base fixes the definition: Table(People) and Storage(Keys) are each refused with 2176,
    // so the table remains Items. Limit may still be changed and goes from 3 to 1. The base is
    // found although its name is written in another case.
    XiDbView derived = Make("Prefix(X) Base(base) Table(People) Limit(1) Storage(Keys)");
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2176, 2176}));
    EXPECT_TRUE(derived->Settings().IsDefinitionLocked());
    EXPECT_STREQ(derived->GetName().c_str(), "XBase");
    EXPECT_EQ(RowName(derived), "XBase");
    EXPECT_EQ(derived->GetTable(), items.Get());
    EXPECT_EQ(derived->Settings().GetRecordLimit(), 1);
    // The prefix reaches into the filter, where Base.Qty becomes XBase.Qty. Without that the
    // filter would name a row the derived view does not have.
    EXPECT_EQ(TextOf(derived->GetFilterArgument().Defined), "XBase.Qty == 1");
    derived->Bind(XiResScope(definitions));
    // Records 1 and 4 pass the filter and the limit of 1 keeps the first.
    EXPECT_EQ(RecordIds(derived), "1");
    // A second definition of the name, here or in a context below, is refused.
    errors->Clear();
    Register(*context, "Name(BASE) Table(Items)");
    auto child = XiMake<XiDbContextImp>();
    // The parent link lets the child see the name Base registered above it. Its own definition
    // named base is refused for that reason, and Other is the one it counts at the end.
    child->SetParent(XiResScope(context));
    child->AddDatabase(database);
    Register(*child, "Name(base) Table(Items)");
    Register(*child, "Name(Other) Table(Items)");
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2180, 2180}));
    EXPECT_EQ(context->GetViewDefinitionCount(), 1);
    EXPECT_EQ(child->GetViewDefinitionCount(), 1);
}

TEST_F(ViewDefinitionTest, AWrittenViewReadsBackWithBothFilters) {
    XiDbView view = Make("Name(V) Table(Items) Storage(Keys) Filter(V.Qty == 1) UserFilter(V.Id > 1) "
                         "OrderByKey(false) Sort{Desc(Qty)} Limit(7) NoRecords{First(V.Id) Second(V.Qty)}");
    view->Bind(XiResScope(definitions));
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>());
    view->WriteDefinition(builder);
    const XiResNodeImp& root = *builder.Root();
    // Filter and UserFilter are written as separate nodes, 2076 and 2197. Were they joined into
    // one, the view read back could no longer drop the user's part and keep the other.
    EXPECT_EQ(Shape(root), "2145[2011 2033 2108 2076 2197 2077[2031] 2117 2146 2184[2185 2129]]");
    XiResNode node;
    // The builder's root only wraps the result. The view is its first child, and the new reader
    // starts from that node, without any text or schema.
    root.GetChild(node, 0);
    errors->Clear();
    XiResource reader = XiMake<XiResourceImp>(node, XiError(errors));
    XiDbView again = XiDbViewImp::Create(*reader, XiResScope(definitions), database.Get());
    EXPECT_TRUE(Ids().empty());
    EXPECT_EQ(TextOf(again->GetFilterArgument().Defined), "V.Qty == 1");
    EXPECT_EQ(TextOf(again->GetUserFilterArgument().Defined), "V.Id > 1");
    again->Bind(XiResScope(definitions));
    // Both views are bound by now, so this compares what they select and not merely how they are
    // written.
    EXPECT_EQ(RecordIds(again), RecordIds(view));
    EXPECT_EQ(RecordIds(again), "4");
    EXPECT_EQ(again->Settings().GetRecordLimit(), 7);
    EXPECT_EQ(again->Settings().GetStorageMode(), 0);
    EXPECT_EQ(again->GetNoRecordsCount(), 1);
}

TEST_F(ViewDefinitionTest, AnAggregateViewWritesTheSameNodeTwice) {
    XiDbView view = Make("Table(Items) Aggregation{Name(T) GroupBy(Items.Qty) Count{Name(N)}} Sort{Desc(N)}");
    // Both shapes come from the same view, so a write that altered the view would make the second
    // differ from the first.
    std::string shapes[2];
    for (std::string& shape : shapes) {
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>());
        view->WriteDefinition(builder);
        shape = Shape(*builder.Root());
    }
    EXPECT_EQ(shapes[0], shapes[1]);
    // The sort group holds an ascending entry, 2026, after the Desc(N) that the text asked for.
    // Such an addition must not pile up from one write to the next.
    EXPECT_NE(shapes[0].find("2077[2031 2026] 2117 2146 2139[2011 2143[2011 2102] 2144]"), std::string::npos)
        << shapes[0];
    EXPECT_STREQ(view->Names().GetRecordName().c_str(), "T");
}

TEST_F(ViewDefinitionTest, CopiesRenameRowsAndTheirExpressions) {
    XiDbTable orders =
        Memory("Name(Orders) Field{Name(No) DataType(LongInt)} Field{Name(Date) DataType(LongInt)} "
               "Key{Part(No)}");
    // The filter names Items before the group has a row of that name. Nothing is bound in this
    // test, so the name only has to be there for the copies to rename. The row is added next, so
    // that a copy has two rows to rename.
    XiDbView view = Make("Table(Orders) Filter(Orders.Date > Items.Due)");
    ASSERT_TRUE(
        view->GetRowGroup()->AddAccessRow(XiMake<XiDbAccessRowImp>(XiString("Items"), *items), XiError()));
    struct Case {
        const char* prefix;
        const char* suffix;
        const char* name;
        const char* rows;
        const char* filter;
    } cases[] = {
        {"", "", "Orders", "Orders Items", "Orders.Date > Items.Due"},
        {"X", "", "XOrders", "XOrders XItems", "XOrders.Date > XItems.Due"},
        {"", "2", "Orders2", "Orders2 Items2", "Orders2.Date > Items2.Due"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prefix and suffix go to each row and to the row names inside the filter: X turns
        // Orders.Date > Items.Due into XOrders.Date > XItems.Due. The copy is locked even when
        // both are empty.
        XiDbView copy = view->CreateSubView(XiString(c.prefix), XiString(c.suffix));
        EXPECT_STREQ(copy->GetName().c_str(), c.name);
        EXPECT_EQ(RowName(copy, 0) + " " + RowName(copy, 1), c.rows);
        EXPECT_EQ(TextOf(copy->GetFilterArgument().Defined), c.filter);
        EXPECT_TRUE(copy->Settings().IsDefinitionLocked());
    }
    // The copies must own their expressions; a shared filter would have been renamed here as well.
    EXPECT_EQ(TextOf(view->GetFilterArgument().Defined), "Orders.Date > Items.Due");
}

TEST_F(ViewDefinitionTest, ViewListsFindByNameIgnoringCase) {
    auto list = XiMake<XiDbViewListImp>();
    // The view's name differs from that of its table, so the search below can only succeed by the
    // view's name.
    XiDbView orders = Make("Name(Orders) Table(Items)");
    list->Add(Make("Name(Items) Table(Items)"));
    list->Add(orders);
    EXPECT_TRUE(list->FindByName(XiString("ORDERS")).SameObject(orders));
    EXPECT_TRUE(list->FindByName(XiString("Nope")).IsEmpty());
    // Replaces the entry at 0 with a view the list already holds at 1. The list allows the repeat,
    // and the count stays 2.
    list->SetAt(0, orders);
    EXPECT_TRUE(list->GetAt(0).SameObject(orders));
    EXPECT_EQ(list->GetCount(), 2);
}

TEST_F(ViewDefinitionTest, InlineTablesNeedADatabase) {
    // The code 2078 is the one the schema gives to MemTable. Registering a maker for it lets the
    // view create the table written inside its definition.
    RegisterTableType(2078, MakeMemoryTable);
    errors->Clear();
    XiDbView view =
        Make("Name(Here) MemTable{Name(Local) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}} Limit(4)");
    EXPECT_TRUE(Ids().empty());
    ASSERT_NE(view->GetTable(), nullptr);
    EXPECT_STREQ(view->GetTable()->GetName().c_str(), "Local");
    // Name(Here) goes to the row, while the inline table keeps its own name, Local.
    EXPECT_EQ(RowName(view), "Here");
    EXPECT_EQ(view->Settings().GetRecordLimit(), 4);
    XiResource reader = Reader(
        "MemTable{Name(Local) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}} Limit(4)", ViewSchema());
    XiDbView without = XiDbViewImp::Create(*reader, XiResScope(definitions), nullptr);
    // Without a database the table is not made, which gives 2125. Limit then finds no table to
    // apply to, gives 2038 and leaves the record limit at 0. The first view raised no report, so
    // the list holds only these two.
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2125, 2038}));
    EXPECT_EQ(without->Settings().GetRecordLimit(), 0);
    ClearTableTypes();
}

// A registered kind: a copy of the current view under another name.
void MakeFileList(XiDbView& out, const XiDbView& current) {
    // Copying the current view carries over the table read so far, so Table has to come before
    // Files in the text.
    out = XiMake<XiDbViewImp>(*current);
    out->SetNameOnly(XiString("Files"));
}

TEST_F(ViewDefinitionTest, RegisteredKindsReplaceTheViewByTheirCode) {
    // Made before the kind is registered, to show that the same text otherwise leaves the view as
    // it is.
    XiDbView plain = Make("Table(Items) Files(x)");
    EXPECT_STREQ(plain->GetName().c_str(), "Items");
    XiDbViewImp::RegisterViewType(2226, &MakeFileList);
    XiDbView made = Make("Table(Items) Files(x)");
    EXPECT_STREQ(made->GetName().c_str(), "Files");
    EXPECT_EQ(made->GetTable(), items.Get());
    // The registration is made on the class, not on a view, so it would otherwise still hold for
    // views created later.
    XiDbViewImp::ClearViewTypes();
}

TEST_F(ViewDefinitionTest, AnOddStorageKeywordAndAReferenceWithoutPointChangeNothing) {
    XiDbView view =
        Make("Table(Items) Storage(FirstRow) Storage(Odd) NoRecords{First(abc) Second(Items.Qty)}");
    // FirstRow sets mode 1, and the unknown keyword after it does not put the mode back.
    EXPECT_EQ(view->Settings().GetStorageMode(), 1);
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>());
    view->WriteDefinition(builder);
    XiResNode node, entry, first;
    builder.Root()->GetChild(node, 0);
    // NoRecords is written last in the view's node, so its index is one less than the child count.
    // The keyword check confirms that before its first child is taken.
    node->GetChild(entry, node->GetChildCount() - 1);
    ASSERT_EQ(entry->GetKeywordId(), 2184);
    entry->GetChild(first, 0);
    XiString text;
    first->GetValueDisplayText(text);
    // A reference is written as row, point, column. With no point in abc the row part is empty,
    // which gives .abc.
    EXPECT_STREQ(text.c_str(), ".abc");
}

TEST_F(ViewDefinitionTest, ATableRestrictionJoinsTheFixedFilter) {
    // The restriction names the table, Items, while the views below call their row V. It must
    // apply all the same: it leaves 1 and 4, and together with V.Id > 1 only 4.
    items->SqlText().SetRestriction(XiExpr(new XiExprIdentifierImp(XiString("Items.Qty"))) ==
                                    XiExpr(XiValue(int32_t(1))));
    struct Case {
        const char* text;
        const char* ids;
    } cases[] = {
        {"Name(V) Table(Items)", "1 4"},
        {"Name(V) Table(Items) Filter(V.Id > 1)", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XiDbView view = Make(c.text);
        view->Bind(XiResScope(definitions));
        EXPECT_EQ(RecordIds(view), c.ids);
    }
    // The restriction belongs to the table and not to the views, so it is taken off there.
    items->SqlText().SetRestriction(XiExpr());
}

TEST_F(ViewDefinitionTest, RowValuesBecomeTheRowsExtraCondition) {
    XiDbView view = Make("Table(Items)");
    XiDbRowGroup out;
    // Reading the first record gives the view a range, which the checks below watch.
    ASSERT_TRUE(view->First(out));
    const XiExpr condition(XiValue(true));
    // A name that matches no row changes nothing, so the range stays. The name items matches the
    // row whatever its case; its condition can change which records are selected, and the range is
    // dropped.
    view->SetRowValue(XiString("Nope"), condition);
    EXPECT_TRUE(view->HasRange());
    view->SetRowValue(XiString("items"), condition);
    EXPECT_FALSE(view->HasRange());
    EXPECT_TRUE(view->GetRowGroup()->AccessRowAt(0)->GetExtraCondition().SameObject(condition));
    // Returns how many rows had a condition to clear, here the one set through items.
    EXPECT_EQ(view->ClearRowValues(), 1);
    EXPECT_TRUE(view->GetRowGroup()->AccessRowAt(0)->GetExtraCondition().IsEmpty());
}

TEST_F(ViewDefinitionTest, ANewTableTakesTheClientOffTheOldOne) {
    XiDbTable other = Memory("Name(Other) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}");
    XiDbView view = XiMake<XiDbViewImp>(*other);
    EXPECT_EQ(other->GetClientCount(), 1);
    XiResource reader = Reader("Table(Items)", ViewSchema());
    // Puts the reader on the Table property, which ReadDefinition then applies to the view that
    // already exists.
    ASSERT_TRUE(reader->NextInOrder());
    EXPECT_TRUE(view->ReadDefinition(*reader, XiResScope(definitions), database.Get()));
    // The view registered with Other when it was made. Taking the new table must end that, or
    // changes in Other would still reach a view that no longer uses it.
    EXPECT_EQ(other->GetClientCount(), 0);
    EXPECT_EQ(view->GetTable(), items.Get());
    view->Bind(XiResScope(definitions));
    // This was the last handle to the view. The insert that follows must find no client left on
    // Items.
    view.Reset();
    // The released view is no longer told of changes.
    Commit([&] { EXPECT_TRUE(items->InsertRecord(*ItemRow(9), true)); });
    EXPECT_EQ(items->GetClientCount(), 0);
}

} // namespace
