// The wizard window over the runtime application: its field list and
// tables table, the view tree's operations and the wizard statements.

#include <unistd.h>

#include <filesystem>

#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/core/memory_table.h"
#include "db/core/row_group.h"
#include "db/fileeng/kfs2_database.h"
#include "db/views/foreign_key_row.h"
#include "db/views/row_group_reader.h"
#include "db/views/view.h"
#include "report/doc/report.h"
#include "report/doc/report_text.h"
#include "report/editor/editor_row.h"
#include "report/editor/editor_window.h"
#include "report/wizard/report_wizard.h"
#include "report/wizard/view_tree.h"
#include "report/wizard/wizard_actions.h"
#include "report/wizard/wizard_window.h"
#include "runtime/controls/bound_control.h"
#include "runtime/controls/registration.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/report/doc/report_file_fixture.h"
#include "tests/report/wizard/wizard_fixture.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xi/classes/def_readers.h"

namespace wizardtest {
namespace {

using wintest::Composite;
using wintest::Expr;
using wintest::Flag;
using wintest::Int;
using wintest::Prop;
using wintest::Str;
using wintest::Text;

// The wizard's messages with their ids, so that a test names what it saw.
class WizardIds : public XiStringSet {
public:
    // Ids with a "%s" are messages that take an argument, so a test sees for example "2007
    // Shop.Nowhere". The plain ones print as their number alone, and an id not listed gives an
    // empty string.
    XiString Answer(XiStringId id) override {
        switch (id) {
        case 2007:
            return XiString("2007 %s");
        case 3100:
            return XiString("3100 %s");
        case 3225:
            return XiString("3225 %s");
        case 3231:
            return XiString("3231 %s");
        case 3222:
        case 3223:
        case 3224:
        case 3226:
        case 3229:
        case 3230:
        case 3232:
        case 3233:
            return XiString(std::to_string(id).c_str());
        default:
            return XiString();
        }
    }
};

// Fixture for tests that need a real wizard window. SetUp builds the shop database on disk and the
// field list in memory but opens nothing. A test calls OpenWindow, drives the window or its tree,
// and reads the outcome through Rows, TreeText and TakeAsked, which turn tables, nodes and dialogs
// into plain strings.
class WizardWindowTest : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        XiStringTableAppend(new WizardIds);
        XiStringTableAppend(new reporttest::ReportStringSet);
        XiRwReleaseReportTextSchema();
        RegisterKFS2Database(kXiDbTypeFile);
        XiDbViewImp::RegisterWithContexts();
        ASSERT_TRUE(XiRwRegisterWizard() || true);
        // The process id keeps test programs running at the same time out of each other's files,
        // and a directory left behind under the same id is cleared first.
        dir = std::filesystem::temp_directory_path() / ("wizard_window_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Long names are kept per run: each test's products get their own.
        static int run = 0;
        // The replaced text is the six characters "Goods@", so the first test's Products table
        // gets the long name GoodsW1. The tree and the tables table show this name, which is why
        // tests compare with goods.
        goods = "GoodsW" + std::to_string(++run);
        std::string text = kShop;
        text.replace(text.find("Goods@"), 6, goods);
        // Products may be joined to their maker, so that a joined node can
        // offer tables too.
        const std::string productsKey = "Key { Part( ProdNo ) } }";
        // The last brace of the searched text closes the Products table, so the replacement puts
        // the foreign key inside it. Only Products has a key on ProdNo followed by that brace, so
        // the search cannot hit another table.
        text.replace(
            text.find(productsKey), productsKey.size(),
            "Key { Part( ProdNo ) } ForeignKey { Name( Maker ) Part( ProdNo ) Table( Customers ) } }");
        // The tables table of the window, in the shop.
        text.replace(
            text.rfind('}'), 1,
            "} Table { Name( Tables ) Field { Name( No ) DataType( LongInt ) } "
            "Field { Name( Database ) DataType( VarString ) } Field { Name( Table ) DataType( VarString ) } "
            "Field { Name( LongName ) DataType( VarString ) } "
            "Field { Name( ForeignKey ) DataType( VarString ) } Key { Part( Table ) Part( ForeignKey ) } }");
        // The text must be complete by now: both the extra foreign key and the Tables table are
        // part of the definition the database is created from.
        shop = Define(text.c_str(), "shop");
        ASSERT_TRUE(shop.IsSet());
        application->GetRootContext()->AdoptDefaultDatabase(*shop);
        shop->FindTable(orders, XiString("Orders"));
        shop->FindTable(tablesTable, XiString("Tables"));
        // Unlike the base wizard fixture, this list is keyed by table and field name instead of
        // No. Its rows therefore read back in name order, City before CustNo, although the table
        // declares CustNo first.
        XiResource table = dbtest::ReaderOf(
            "Name( Fields ) Field { Name( No ) DataType( LongInt ) } "
            "Field { Name( TableName ) DataType( VarString ) } Field { Name( FieldName ) DataType( VarString "
            ") } "
            "Field { Name( Included ) DataType( Boolean ) } Key { Part( TableName ) Part( FieldName ) }",
            dbtest::TableSchema(), XiMake<XiResVariableContextImp>(), dbErrors);
        fields = XiDbTable(new XiDbMemoryTableImp(*table, shop.Get(), XiHandle<XiExprContextImp>()));
    }
    // The order matters. The tree pointer and the window go first, then whatever windows are still
    // open, then the tables, and only then are the databases closed and their directory deleted.
    void TearDown() override {
        tree = nullptr;
        window.Reset();
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        // The first window is asked for anew on each pass, so the loop ends only because OnDestroy
        // takes the window out of the list.
        for (XiHandle<XiWindowImp> w; XiWindowImp::FirstWindow(w);)
            w->OnDestroy();
        wizard.Reset();
        fields.Reset();
        orders.Reset();
        tablesTable.Reset();
        application->GetRootContext()->CloseDatabases();
        shop.Reset();
        XiDbContextImp::SetViewFactory(nullptr);
        XiRwReleaseReportTextSchema();
        WindowTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    // Creates the database files under this test's own directory. When the definition yields no
    // database the handle comes back empty, so the caller has to check it.
    XiDbDatabase Define(const char* text, const char* file) {
        XiResource reader = dbtest::ReaderOf(text, fileengtest::FileDatabaseSchema(),
                                             XiMake<XiResVariableContextImp>(), dbErrors);
        XiDbDatabase made;
        CreateDatabase(made, kXiDbTypeFile, *reader, application->GetRootContext(), kXiDbLoadProject,
                       XiString());
        if (made.IsSet()) {
            EXPECT_TRUE(made->Create(XiString((dir / file).c_str()), XiString(), XiString(), XiString()));
        }
        return made;
    }
    // The wizard window over a wizard (of the view, or none), with the
    // view tree, the field list and the tables table, opened.
    void OpenWindow(const XiDbView& view = XiDbView(), bool ownContext = false,
                    std::vector<Prop> extra = {}) {
        // An unset view makes a wizard without one, which is the state where the user still has to
        // choose a base table through the tree.
        wizard = view.IsSet() ? XiMake<XiRwReportWizardImp>(view, ownContext)
                              : XiMake<XiRwReportWizardImp>(ownContext);
        std::vector<Prop> properties = {Text(kXiKwWizardTablesTable, "Shop.Tables"),
                                        Composite(kXiTypeViewTree, {})};
        // Extra properties, such as buttons, go after the two the window is built with here, so a
        // test adds controls without repeating the rest.
        properties.insert(properties.end(), extra.begin(), extra.end());
        XiResource reader = wintest::Definition(properties, XiError(readErrors), "ReportWizard");
        window = XiMake<XiRwWizardWindowImp>(wizard, *reader, XiHandle<XiWindowImp>());
        // The field list becomes a row scope of the window before its context is prepared and
        // before it opens. Opening already writes the view's fields into it, and the statements
        // later find it there by its table name.
        window->GetCvInterface().GetContext()->PushRowScope(
            XiDbRowGroup(new XiDbRowGroupImp(*fields)), XiDbView(), XiDbClient(), XiError(), XiResAction());
        window->GetCvInterface().PrepareContext(true);
        ASSERT_TRUE(window->Open()) << (readErrors->GetErrorCount()
                                            ? readErrors->GetErrorAt(0)->GetMessage().c_str()
                                            : "");
        // The tree is fetched anew for each opened window. Messages recorded up to here are
        // dropped, so a test's first TakeAsked holds only what its own steps caused.
        tree = window->GetViewTree();
        asked.clear();
    }
    // The rows of a table, columns joined by "|" from the second on.
    static std::vector<std::string> Rows(XiDbTableImp& table) {
        // Column 0 is skipped because it is the running number No. A null column prints as nothing
        // but keeps its separator, so a field row with no Included value reads "Customers|City|".
        std::vector<std::string> out;
        XiDbRowGroup group(new XiDbRowGroupImp(table));
        XiHandle<XiDbRangeImp> range;
        table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        // A range that could not be made and a table without rows both end the loop before its
        // first pass, so the two give the same empty list.
        for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
            std::string row;
            const XiDbRow& record = group->GetFirstRow();
            for (int32_t i = 1; i < record->GetColumnCount(); ++i) {
                const XiValue& value = record->ColumnAt(i)->GetValue();
                row += (i > 1 ? "|" : "") + std::string(value->IsNull() ? "" : value.AsString().c_str());
            }
            out.push_back(row);
        }
        return out;
    }
    // The node's element texts: its name, then "+" for "Add Tables" and
    // "-" for "Remove".
    static std::string Describe(XiCvTreeAbstractNodeImp& node) {
        std::string out;
        for (int32_t i = 0; i < node.GetElementCount(); ++i) {
            // The button kinds are tested before the plain text kind, so an element that is both
            // prints as its sign and not as its caption. Elements of other kinds add nothing.
            XiNodeElementImp* element = node.ElementAt(i);
            if (element->IsKindOf(XiRwViewNodeTextAddButtonElementImp::StaticTypeId()))
                out += " +";
            else if (element->IsKindOf(XiRwViewNodeTextRemoveButtonElementImp::StaticTypeId()))
                out += " -";
            else if (element->IsKindOf(XiNodeTextElementImp::StaticTypeId()))
                out += static_cast<XiNodeTextElementImp*>(element)->GetText().c_str();
        }
        // Children follow in parentheses, by recursion, separated by commas: a base table with one
        // joined table reads "Orders + (Customers -)".
        if (node.GetChildCount() > 0) {
            out += " (";
            for (int32_t i = 0; i < node.GetChildCount(); ++i)
                out += (i ? ", " : "") + Describe(*node.ChildNodeAt(i));
            out += ")";
        }
        return out;
    }
    // Describes the nodes below the root; the root itself is not printed, so a tree without a base
    // table gives an empty string.
    std::string TreeText() const {
        std::string out;
        for (int32_t i = 0; i < tree->RootNode().GetChildCount(); ++i)
            out += Describe(*tree->RootNode().ChildNodeAt(i));
        return out;
    }
    // The cast is unchecked, so the parent must have a child at this index and the child must be a
    // view tree node.
    XiRwViewTreeNodeImp& Node(XiCvTreeAbstractNodeImp& parent, int32_t index) {
        return static_cast<XiRwViewTreeNodeImp&>(*parent.ChildNodeAt(index));
    }
    // Returns the dialogs seen since the last call and forgets them, so each check covers only the
    // steps just before it.
    std::vector<std::string> TakeAsked() {
        std::vector<std::string> out = asked;
        asked.clear();
        return out;
    }

    std::filesystem::path dir;
    std::string goods; // the products' long name
    XiHandle<XiErrorGroupImp> dbErrors = XiMake<XiErrorGroupImp>();
    XiDbDatabase shop;
    XiDbTable orders, tablesTable, fields;
    XiHandle<XiRwReportWizardImp> wizard;
    XiHandle<XiRwWizardWindowImp> window;
    // A plain pointer to the window's tree, set by OpenWindow and cleared in TearDown before the
    // window is let go. It stays null in tests that build their window by hand.
    XiRwViewTreeImp* tree = nullptr;
};

TEST_F(WizardWindowTest, TheFieldListFollowsTheBaseTable) {
    OpenWindow();
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(Rows(*fields).empty());
    ASSERT_TRUE(tree->SetBaseTable(XiString("Shop.Customers")));
    // The tree and the wizard hold the same view object, not two equal ones, so an edit through
    // the tree is at once what the wizard works on.
    EXPECT_TRUE(wizard->GetView().SameObject(tree->GetView()));
    // The hidden field stays out.
    EXPECT_EQ(Rows(*fields),
              (std::vector<std::string>{"Customers|City|", "Customers|CustNo|", "Customers|Name|"}));
}

TEST_F(WizardWindowTest, TheTablesTableListsTablesOrForeignKeys) {
    OpenWindow();
    // Without a table every table of the shop is listed, including the Tables table being filled,
    // and the foreign key column reads None.
    window->FillTables(nullptr);
    EXPECT_EQ(Rows(*tablesTable),
              (std::vector<std::string>{"Shop|Customers|Customers|None", "Shop|Orders|Orders|None",
                                        "Shop|Products|" + goods + "|None", "Shop|Tables|Tables|None"}));
    // One row per key: Customers is referenced twice.
    window->FillTables(orders.Get());
    // The rows come in the order of the table's key, table name first and then foreign key, so
    // Buyer and Payer stand together ahead of Item.
    EXPECT_EQ(Rows(*tablesTable),
              (std::vector<std::string>{"Shop|Customers|Customers|Buyer", "Shop|Customers|Customers|Payer",
                                        "Shop|Products|" + goods + "|Item"}));
}

TEST_F(WizardWindowTest, AWizardOverAViewFillsTheFieldListWhenItOpens) {
    // Customers, their orders as a search row: the search row's fields are
    // not offered.
    XiDbTable customers;
    shop->FindTable(customers, XiString("Customers"));
    XiDbView view(new XiDbViewImp(*customers));
    XiResource rows = dbtest::ReaderOf("Search { Table( Orders ) ForeignKey( Buyer ) }", RowsSchema(),
                                       application->GetRootContext(), dbErrors);
    XiDbRowGroup group = view->GetRowGroup();
    XiDbReadRowGroupDefinition(*group, *rows, group->AccessRowAt(0),
                               XiResScope(application->GetRootContext()));
    // Two access rows prove that the search row was really read. Without this check, three
    // Customers fields below could also mean that Orders was never in the view.
    ASSERT_EQ(group->GetAccessRowCount(), 2);
    view->Bind(XiResScope(application->GetRootContext()));
    // Nothing is called on the tree in this test: opening the window over a view that has already
    // been bound is enough to fill the field list.
    OpenWindow(view);
    EXPECT_EQ(Rows(*fields),
              (std::vector<std::string>{"Customers|City|", "Customers|CustNo|", "Customers|Name|"}));
}

TEST_F(WizardWindowTest, TheViewTreeEditsTheView) {
    OpenWindow();
    // An unknown base table: no view anywhere, and no filter can be set.
    EXPECT_FALSE(tree->SetBaseTable(XiString("Shop.Nowhere")));
    EXPECT_EQ(TakeAsked(), (std::vector<std::string>{"2007 Shop.Nowhere"}));
    EXPECT_TRUE(tree->GetView().IsEmpty());
    EXPECT_TRUE(wizard->GetView().IsEmpty());
    // Even an empty filter, which would be accepted on a view, is refused while there is none.
    EXPECT_FALSE(tree->SetBaseFilter(XiString("")));
    EXPECT_EQ(TakeAsked(), (std::vector<std::string>{"3233"}));

    ASSERT_TRUE(tree->SetBaseTable(XiString("Shop.Orders")));
    EXPECT_EQ(TreeText(), "Orders +");
    // Before any "Add Tables" press nothing is added.
    tree->AddTable(XiString("Shop.Customers"), XiString("Buyer"));
    EXPECT_EQ(TreeText(), "Orders +");
    XiRwViewTreeNodeImp& top = Node(tree->RootNode(), 0);
    tree->AddTablesFor(top);
    // Pressing "Add Tables" does two things: it makes the node the one later AddTable calls join
    // to, and it lists the node's foreign keys, here Buyer, Item and Payer.
    EXPECT_EQ(tree->GetCurrentNode(), &top);
    EXPECT_EQ(Rows(*tablesTable).size(), 3u);
    tree->AddTable(XiString("Shop.Customers"), XiString("Buyer"));
    // The signs follow from the table and its place. The base table cannot be removed, so it has
    // no "-". Customers has no foreign keys, so it has no "+". Products, joined further down,
    // shows both because of its Maker key.
    EXPECT_EQ(TreeText(), "Orders + (Customers -)");
    EXPECT_EQ(wizard->GetView()->GetRowGroup()->GetAccessRowCount(), 2);
    // A key name that differs in case adds nothing and says nothing.
    tree->AddTable(XiString("Shop.Products"), XiString("item"));
    EXPECT_EQ(TreeText(), "Orders + (Customers -)");
    EXPECT_TRUE(TakeAsked().empty());
    // A name already in the view asks for another until one is free;
    // cancelling adds nothing.
    answers = {"type 1004 Customers\npress 1", "type 1004 Payers\npress 1"};
    // Payer leads to Customers again, whose name is taken. The first answer types the same name
    // and is asked once more; the second types Payers, which is free, and the row is added.
    tree->AddTable(XiString("Shop.Customers"), XiString("Payer"));
    EXPECT_EQ(TreeText(), "Orders + (Customers -, Customers -)");
    // The tree shows the table's name for both joins, so the chosen name can only be seen on the
    // access row. Row 0 is Orders and row 1 the Buyer join, which makes this one row 2.
    EXPECT_STREQ(wizard->GetView()->GetRowGroup()->AccessRowAt(2)->GetName().c_str(), "Payers");
    answers = {};
    EXPECT_EQ(TakeAsked().size(), 2u);
    // Control ids with their texts: 1 and 2 are the buttons, 1002 carries the message with the
    // taken name, and 1004 is the edit field the answers type into, which starts out with that
    // name.
    EXPECT_EQ(buttons,
              (std::vector<std::string>{"1 OK", "2 Cancel", "1002 3231 Customers", "1004 Customers"}));
    // From here on dialogs are recorded but get no answer. The first join of Products needs none;
    // the second finds the name taken, gets no new one, and adds nothing.
    plat::SetTestAnswerer([this](const plat::TestQuestion& question) {
        asked.push_back(question.title);
        return std::string();
    });
    tree->AddTable(XiString("Shop.Products"), XiString("Item"));
    tree->AddTable(XiString("Shop.Products"), XiString("Item"));
    EXPECT_EQ(TreeText(), "Orders + (Customers -, Customers -, " + goods + " + -)");
    // Every key followed: nothing more to offer.
    tree->AddTablesFor(top);
    EXPECT_TRUE(Rows(*tablesTable).empty());
    // Only the last message is compared, because the unanswered question for Products was recorded
    // before it.
    EXPECT_EQ(TakeAsked().back(), "3230");
    // The field list follows the view's rows.
    EXPECT_EQ(Rows(*fields).size(), 5u + 3u + 3u + 3u);
    // Removing a node removes its row.
    tree->RemoveNode(Node(top, 0));
    EXPECT_EQ(TreeText(), "Orders + (Customers -, " + goods + " + -)");
    EXPECT_EQ(wizard->GetView()->GetRowGroup()->GetAccessRowCount(), 3);
    EXPECT_EQ(Rows(*fields).size(), 5u + 3u + 3u);
}

TEST_F(WizardWindowTest, RemovingANodeRemovesTheRowsJoinedThroughIt) {
    OpenWindow();
    ASSERT_TRUE(tree->SetBaseTable(XiString("Shop.Orders")));
    tree->AddTablesFor(Node(tree->RootNode(), 0));
    tree->AddTable(XiString("Shop.Products"), XiString("Item"));
    // Joins under a joined row.
    XiDbRowGroup group = wizard->GetView()->GetRowGroup();
    XiDbForeignKey buyer;
    orders->FindForeignKey(buyer, XiString("Buyer"));
    // The row is added straight to the group, under the Products row at index 1, without going
    // through the tree. The group now has three rows, although the tree was only asked to add one.
    XiDbAccessRow below(new XiDbForeignKeyAccessRowImp(XiString("Deep"), *group->AccessRowAt(1), buyer));
    ASSERT_TRUE(group->AddAccessRow(below, XiError()));
    XiRwViewTreeNodeImp& products = Node(Node(tree->RootNode(), 0), 0);
    tree->AddTablesFor(products);
    ASSERT_EQ(tree->GetCurrentNode(), &products);
    tree->RemoveNode(products);
    // Both the Products row and the row below it are gone, and only the base table's row is left.
    // A row left behind would hang under a parent the view no longer has.
    EXPECT_EQ(group->GetAccessRowCount(), 1);
    // The removed node stays current, but nothing joins it any more.
    tree->AddTable(XiString("Shop.Customers"), XiString("Maker"));
    EXPECT_EQ(group->GetAccessRowCount(), 1);
    EXPECT_EQ(TreeText(), "Orders +");
}

// The tree accepts a filter only if the reduction has nothing to drop. With the customer joined,
// the City condition would be lost, so that whole filter is refused with 3232 instead of being
// stored in part.
TEST_F(WizardWindowTest, AFilterIsTakenOnlyWhenTheReductionKeepsItWhole) {
    OpenWindow();
    ASSERT_TRUE(tree->SetBaseTable(XiString("Shop.Orders")));
    tree->AddTablesFor(Node(tree->RootNode(), 0));
    tree->AddTable(XiString("Shop.Customers"), XiString("Buyer"));
    (void)TakeAsked();
    struct Case {
        const char* filter;
        bool taken;
        const char* shown; // the dialog's message, "" for none
    } cases[] = {
        {"Orders.Amount > 5", true, ""},
        {"Orders.Amount > 5 && Customers.City == \"Rome\"", false, "3232"},
        {"Orders.Amount > 5 || Orders.Amount < 2", true, ""},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(tree->SetBaseFilter(XiString(c.filter)), c.taken);
        const std::vector<std::string> shown = TakeAsked();
        EXPECT_EQ(shown, *c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{});
        if (c.taken) {
            XiString text;
            // The empty filter runs last, after another was accepted, so it also shows that an
            // empty text clears the view's filter: no expression is set and the text stays empty.
            if (tree->GetView()->GetFilter().IsSet())
                tree->GetView()->GetFilter()->ToTextAs(text, kXiTextScript);
            EXPECT_STREQ(text.c_str(), c.filter);
        }
    }
}

TEST_F(WizardWindowTest, TheWizardsStateHidesItsControls) {
    // The runtime's controls are registered before a window opens, because the definitions passed
    // to OpenWindow contain buttons.
    RegisterRuntimeControls();
    const std::vector<Prop> buttons = {
        Composite(kXiTypeButton, {Int(kXiKwControlId, kRwWizardOwnContextControl)}),
        Composite(kXiTypeButton, {Int(kXiKwControlId, kRwWizardViewlessControl)})};
    XiDbView view(new XiDbViewImp(*orders));
    view->Bind(XiResScope(application->GetRootContext()));
    // The two states act separately. A wizard with its own context hides the first control, and a
    // wizard over a view hides the second. The three cases are neither state, the first alone and
    // the second alone.
    struct Case {
        bool own;
        bool withView;
        bool shows30, shows12;
    } cases[] = {{false, false, true, true}, {true, false, false, true}, {false, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.own) + std::to_string(c.withView));
        OpenWindow(c.withView ? view : XiDbView(), c.own, buttons);
        for (const auto& [id, shown] : {std::pair{kRwWizardOwnContextControl, c.shows30},
                                        std::pair{kRwWizardViewlessControl, c.shows12}}) {
            XiHandle<XiControlImp> control;
            window->GetCvInterface().FindById(control, id);
            ASSERT_TRUE(control.IsSet());
            // The check is on the control's own shown state. FindById must find a hidden control
            // as well, so hiding does not remove it from the window.
            EXPECT_EQ(control->IsShownItself(), shown) << id;
        }
        (void)window->Close(true);
        // Lets the closing run to its end before the next pass puts a new wizard and window into
        // the same members.
        plat::PumpUntilIdle();
    }
}

// ---- The statements ----

class WizardStatementTest : public WizardWindowTest {
protected:
    // Errors reported while a statement runs go to a shared handler, which is swapped for the
    // test's own group. Errors from reading and binding go to statementErrors instead.
    void SetUp() override {
        WizardWindowTest::SetUp();
        notes = XiMake<XiErrorGroupImp>();
        GetActionNoteErrors(savedNotes);
        SetActionNoteErrors(XiError(notes));
    }
    // The former handler is put back before the rest is torn down, so that later code does not
    // report into this test's group.
    void TearDown() override {
        SetActionNoteErrors(savedNotes);
        WizardWindowTest::TearDown();
    }
    // A reader on the statement's node, reporting into statementErrors.
    XiResource Statement(const Prop& node) {
        // Each call starts a new error group, so Codes on statementErrors speaks of the latest
        // statement only. Check one statement before making the reader for the next.
        statementErrors = XiMake<XiErrorGroupImp>();
        return wintest::PropertyReader(node, XiError(statementErrors));
    }
    // Needs an open window, since the context is taken from it. Outside the wizard window the
    // tests pass the application's root context instead.
    XiHandle<XiResVariableContextImp> WindowContext() const {
        return XiHandle<XiResVariableContextImp>(window->GetCvInterface().GetContext().Get());
    }
    static std::vector<std::string> Codes(const XiErrorGroupImp& group) {
        std::vector<std::string> out;
        for (const std::string& message : MessagesOf(group))
            out.push_back(message);
        return out;
    }

    static int WindowCount() {
        int count = 0;
        // The handle is empty at the start, so the first pass asks for the first window and later
        // ones step on from the window just counted.
        for (XiHandle<XiWindowImp> w; count == 0 ? XiWindowImp::FirstWindow(w) : XiWindowImp::NextWindow(w);)
            ++count;
        return count;
    }

    XiHandle<XiErrorGroupImp> statementErrors, notes;
    XiError savedNotes;
};

TEST_F(WizardStatementTest, ViewWizardTakesANameOrTheWindowsView) {
    struct Case {
        const char* name;
        std::vector<Prop> properties;
        bool usesWindowView;
        const char* named;
        std::vector<std::string> reported;
    } cases[] = {
        {"name", {Str(3350, "V")}, false, "\"V\"", {}},
        {"window's view, then a name", {Flag(3040), Str(3350, "V")}, true, "", {"109 3223"}},
        {"a name, then the window's view", {Str(3350, "V"), Flag(3040)}, true, "\"V\"", {}},
        {"neither", {}, false, "", {"109 3229"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiResource reader = Statement(Composite(kXiActionViewWizard, c.properties));
        XiRwActionViewWizardImp action(*reader);
        EXPECT_EQ(action.useWindowView, c.usesWindowView);
        XiString text;
        // Without a name the expression is unset and the text stays empty. With one the text
        // includes the quotes, because a string constant is written as script.
        if (action.viewName.Defined.IsSet())
            action.viewName.Defined->ToTextAs(text, kXiTextScript);
        EXPECT_STREQ(text.c_str(), c.named);
        EXPECT_EQ(Codes(*statementErrors), c.reported);
    }
}

TEST_F(WizardStatementTest, ViewWizardOverAWindowWithoutListDoesNothing) {
    OpenWindow();
    XiResource reader = Statement(Composite(kXiActionViewWizard, {Flag(3040)}));
    XiRwActionViewWizardImp action(*reader);
    action.Bind(WindowContext());
    EXPECT_EQ(Codes(*statementErrors), (std::vector<std::string>{"109 3222"}));
    const int windows = WindowCount();
    // The missing list was already reported when binding. Running the statement then opens no
    // window, yet still answers that execution goes on, so the statements after it are not
    // stopped.
    EXPECT_EQ(action.Execute(WindowContext(), XiValue()), kXiExecuteGoOn);
    EXPECT_EQ(WindowCount(), windows);
}

TEST_F(WizardStatementTest, ConjureOutsideTheWizardWindowBindsNothing) {
    const Prop conjure = Composite(kXiActionConjure, {Str(3874, "Fields"), Int(3875, 2)});
    XiResource reader = Statement(conjure);
    XiRwActionConjureImp action(*reader);
    const XiCvContext plain = application->GetRootContext();
    action.Bind(XiHandle<XiResVariableContextImp>(plain.Get()));
    EXPECT_EQ(Codes(*statementErrors), (std::vector<std::string>{"109 3224"}));
    // Binding stops at the wrong context before anything is looked up: no table is set, and the
    // style is still the very object the reader produced.
    EXPECT_TRUE(action.table.IsEmpty());
    EXPECT_TRUE(action.style.Bound.SameObject(action.style.Defined)); // not bound: still as read
    // FillTables refuses the same way.
    XiResource fill = Statement(Composite(kXiActionFillTables, {}));
    XiRwActionFillTablesImp fillTables(*fill);
    fillTables.Bind(XiHandle<XiResVariableContextImp>(plain.Get()));
    EXPECT_EQ(Codes(*statementErrors), (std::vector<std::string>{"109 3224"}));
}

TEST_F(WizardStatementTest, ConjureWritesInTheStylesItKnows) {
    struct Case {
        int style;
        bool written;
        std::vector<std::string> notes;
    } cases[] = {
        {0, false, {"109 3226"}}, {1, true, {}}, {2, true, {}}, {3, true, {}}, {4, false, {"109 3226"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        notes->Clear();
        XiDbView view(new XiDbViewImp(*orders));
        view->Bind(XiResScope(application->GetRootContext()));
        OpenWindow(view);
        // Each style writes to a file of its own, so a file from an earlier pass cannot make a
        // later case look written.
        const std::string file = (dir / ("style" + std::to_string(c.style) + ".rpt")).string();
        XiResource reader = Statement(
            Composite(kXiActionConjure, {Str(3874, "fields"), Flag(3873, true), Str(3058, file.c_str()),
                                         Int(3875, c.style), Flag(3876, true), Flag(3881, false)}));
        XiRwActionConjureImp action(*reader);
        action.Bind(WindowContext());
        EXPECT_TRUE(Codes(*statementErrors).empty()) << testing::PrintToString(Codes(*statementErrors));
        // The name is given in lower case, and the statement must bind to the very table that was
        // pushed as the window's row scope, not to a copy.
        ASSERT_TRUE(action.table.SameObject(fields));
        EXPECT_EQ(action.Execute(WindowContext(), XiValue()), kXiExecuteGoOn);
        EXPECT_EQ(std::filesystem::exists(file), c.written);
        EXPECT_EQ(Codes(*notes), c.notes);
        plat::PumpUntilIdle();
    }
}

TEST_F(WizardStatementTest, ConjureNamesAMemoryTableOfTheWindow) {
    OpenWindow();
    struct Case {
        const char* table;
        std::vector<std::string> reported;
    } cases[] = {{"", {"109 2007 "}}, {"Nowhere", {"109 2007 Nowhere"}}, {"FIELDS", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        XiResource reader = Statement(Composite(kXiActionConjure, {Str(3874, c.table), Int(3875, 2)}));
        XiRwActionConjureImp action(*reader);
        action.Bind(WindowContext());
        EXPECT_EQ(Codes(*statementErrors), c.reported);
        // The table is set exactly when nothing was reported, so a statement that failed to bind
        // holds no table.
        EXPECT_EQ(action.table.IsSet(), c.reported.empty());
    }
    // A row group over a table of a file database is no memory table.
    window->GetCvInterface().GetContext()->PushRowScope(XiDbRowGroup(new XiDbRowGroupImp(*orders)),
                                                        XiDbView(), XiDbClient(), XiError(), XiResAction());
    XiResource reader = Statement(Composite(kXiActionConjure, {Str(3874, "Orders"), Int(3875, 2)}));
    XiRwActionConjureImp action(*reader);
    action.Bind(WindowContext());
    // The name is found this time, so the report is 3225 about the kind of table and not 2007
    // about an unknown name.
    EXPECT_EQ(Codes(*statementErrors), (std::vector<std::string>{"109 3225 Orders"}));
}

TEST_F(WizardStatementTest, TheTreeStatementsAnswerWhetherTheyTookIt) {
    OpenWindow();
    struct Case {
        XiResKeywordId code;
        const char* value;
        // The cases share one window and build on each other. The unknown base table leaves the
        // tree without a view, which is why the filter accepted in the second case is refused in
        // the fourth.
        bool taken;
    } cases[] = {{kXiActionSetBaseTable, "Shop.Orders", true},
                 {kXiActionSetBaseFilter, "Orders.Amount > 1", true},
                 {kXiActionSetBaseTable, "Shop.Nowhere", false},
                 {kXiActionSetBaseFilter, "Orders.Amount > 1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        XiResource reader = Statement(Str(c.code, c.value));
        XiResAction action;
        if (c.code == kXiActionSetBaseTable)
            action = XiMake<XiRwActionSetBaseTableImp>(*reader);
        else
            action = XiMake<XiRwActionSetBaseFilterImp>(*reader);
        EXPECT_EQ(action->GetResultTypeCode(), kXiTypeBoolean);
        action->Bind(WindowContext());
        // The result starts as the opposite of what is expected, so a statement that never writes
        // its answer fails the check.
        const XiValue result(!c.taken);
        (void)action->Execute(WindowContext(), result);
        EXPECT_EQ(result.AsBoolean(), c.taken);
    }
    // Outside the wizard window the statement refuses.
    XiResource reader = Statement(Str(kXiActionSetBaseTable, "Shop.Orders"));
    XiRwActionSetBaseTableImp outside(*reader);
    const XiValue result(true);
    (void)outside.Execute(XiHandle<XiResVariableContextImp>(application->GetRootContext().Get()), result);
    EXPECT_FALSE(result.AsBoolean());
    EXPECT_EQ(Codes(*statementErrors), (std::vector<std::string>{"106 3224"}));
}

TEST_F(WizardStatementTest, FillTablesWithAndWithoutATable) {
    OpenWindow();
    XiResource all = Statement(Composite(kXiActionFillTables, {}));
    XiRwActionFillTablesImp everyTable(*all);
    everyTable.Bind(WindowContext());
    (void)everyTable.Execute(WindowContext(), XiValue());
    // The shop has four tables: Customers, Products, Orders and Tables. The next statement
    // replaces these rows with the three foreign keys of Orders.
    EXPECT_EQ(Rows(*tablesTable).size(), 4u);
    XiResource one = Statement(Composite(kXiActionFillTables, {Str(3008, "Shop.Orders")}));
    XiRwActionFillTablesImp ofOrders(*one);
    ofOrders.Bind(WindowContext());
    (void)ofOrders.Execute(WindowContext(), XiValue());
    EXPECT_EQ(Rows(*tablesTable).size(), 3u);
    XiResource unknown = Statement(Composite(kXiActionFillTables, {Str(3008, "Shop.Nowhere")}));
    XiRwActionFillTablesImp ofNone(*unknown);
    ofNone.Bind(WindowContext());
    (void)ofNone.Execute(WindowContext(), XiValue());
    // An unknown table leaves the rows of the previous call in place. The error is noted when the
    // statement runs and not when it is bound.
    EXPECT_EQ(Rows(*tablesTable).size(), 3u);
    EXPECT_EQ(Codes(*notes), (std::vector<std::string>{"106 2007 Shop.Nowhere"}));
}

// Run looks up the project's resource named ReportWizard and opens a window only if it exists, has
// the wizard's kind and is read without error. A missing resource and one of another kind give
// different messages; the faulty definition shows none here.
TEST_F(WizardStatementTest, RunOpensTheProjectsWizardWindowOnly) {
    auto project = XiMake<wintest::TableProject>(XiError(application->ErrorHandlers().GetCollectHandler()));
    application->Projects().SetMainProject(project);
    struct Case {
        const char* name;
        int32_t kind; // 0: no resource
        bool faulty;  // the definition holds a property no reader takes
        std::vector<std::string> shown;
        bool opened;
    } cases[] = {{"missing", 0, false, {"103 628 ReportWizard"}, false},
                 {"of another kind", 3113, false, {"101 708 ReportWizard"}, false},
                 {"faulty", kRwWizardResourceType, true, {}, false},
                 {"the wizard's", kRwWizardResourceType, false, {}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resources and collected messages are cleared for each case, and windows are counted
        // afresh, so only what this pass did is compared.
        project->resources.clear();
        std::vector<Prop> definition = {Text(kXiKwWizardTablesTable, "Shop.Tables")};
        if (c.faulty)
            definition.push_back(Int(4999, 1));
        if (c.kind)
            project->resources["ReportWizard"] = {c.kind, definition};
        errors->Clear();
        const int windows = WindowCount();
        // No member holds the window opened in the last case; the sweep over the remaining windows
        // in TearDown closes it.
        XiMake<XiRwReportWizardImp>(false)->Run(XiHandle<XiWindowImp>());
        EXPECT_EQ(Messages(), c.shown);
        EXPECT_EQ(WindowCount(), windows + (c.opened ? 1 : 0));
    }
}

TEST_F(WizardWindowTest, AReportForTheEditorThatStartedTheWizardGoesBackIntoIt) {
    const auto report = XiMake<XiRwReportImp>(uint8_t{0});
    const auto editor = XiMake<XiRwReportEditorWindowImp>(report, nullptr);
    XiDbView view(new XiDbViewImp(*orders));
    view->Bind(XiResScope(application->GetRootContext()));
    wizard = XiMake<XiRwReportWizardImp>(view, false);
    XiResource reader = wintest::Definition({Text(kXiKwWizardTablesTable, "Shop.Tables")},
                                            XiError(readErrors), "ReportWizard");
    // The window is built by hand because the editor has to be its opener and the frame kind has
    // to be set before it opens; OpenWindow allows neither.
    window = XiMake<XiRwWizardWindowImp>(wizard, *reader, XiHandle<XiWindowImp>(editor.Get()));
    // A window of frame kind 0 forgets the window it was opened from.
    window->GetCvInterface().SetFrameKind(1);
    window->GetCvInterface().GetContext()->PushRowScope(XiDbRowGroup(new XiDbRowGroupImp(*fields)),
                                                        XiDbView(), XiDbClient(), XiError(), XiResAction());
    window->GetCvInterface().PrepareContext(true);
    ASSERT_TRUE(window->Open());
    // The field list opened with the view's fields; only Amount is chosen.
    ASSERT_EQ(Rows(*fields).size(), 5u);
    // The rows filled on opening are replaced by a single one. The columns are set by name and No
    // is left alone, since the list's key here is the table and field name.
    ASSERT_TRUE(fields->DeleteAll());
    // The field list belongs to the shop database, so the insert is wrapped in one of the shop's
    // transactions.
    ASSERT_TRUE(shop->BeginTransaction(false));
    XiDbRowGroup group(new XiDbRowGroupImp(*fields));
    const XiDbRow& row = group->GetFirstRow();
    (void)row->FindColumn(XiString("TableName"))->GetValue()->AssignFrom(XiValue("Orders"));
    (void)row->FindColumn(XiString("FieldName"))->GetValue()->AssignFrom(XiValue("Amount"));
    (void)row->FindColumn(XiString("Included"))->GetValue()->AssignFrom(XiValue(true));
    ASSERT_TRUE(fields->InsertRecord(*row, false));
    ASSERT_TRUE(shop->EndTransaction(true));
    XiRwConjureOptions options;
    options.reportFile = XiString((dir / "back.rpt").c_str());
    // The wizard window is passed along, which leads back to the editor that opened it. The lines
    // then show up in the report object the editor was made with.
    wizard->Conjure(*fields, options, window.Get());
    plat::PumpUntilIdle();
    // Report Start, the query, its Detail line, the close, Report End.
    EXPECT_EQ(report->Lines().GetLineCount(), 5);
    bool wizardOpen = false;
    // Walks the open windows until the wizard's is found or the list ends. The member still holds
    // the window object, so it can be compared even after the window has closed and left the list.
    for (XiHandle<XiWindowImp> w;
         !wizardOpen && (w.IsEmpty() ? XiWindowImp::FirstWindow(w) : XiWindowImp::NextWindow(w));)
        wizardOpen = w.SameObject(window);
    EXPECT_FALSE(wizardOpen);
}

} // namespace
} // namespace wizardtest
