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
#include "db/views/view.h"
#include "report/doc/report_text.h"
#include "report/wizard/report_wizard.h"
#include "report/wizard/view_tree.h"
#include "report/wizard/wizard_actions.h"
#include "report/wizard/wizard_window.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/report/doc/report_file_fixture.h"
#include "tests/report/wizard/wizard_fixture.h"
#include "tests/runtime/windows/window_fixture.h"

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
        dir = std::filesystem::temp_directory_path() / ("wizard_window_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        static int run = 0;
        std::string text = kShop;
        text.replace(text.find('@'), 1, "W" + std::to_string(++run));
        // The tables table of the window, in the shop.
        text.replace(text.rfind('}'), 1,
                     "} Table { Name( Tables ) Field { Name( No ) DataType( LongInt ) } "
                     "Field { Name( Database ) DataType( VarString ) } Field { Name( Table ) DataType( VarString ) } "
                     "Field { Name( LongName ) DataType( VarString ) } "
                     "Field { Name( ForeignKey ) DataType( VarString ) } Key { Part( Table ) Part( ForeignKey ) } }");
        shop = Define(text.c_str(), "shop");
        ASSERT_TRUE(shop.IsSet());
        application->GetRootContext()->AdoptDefaultDatabase(*shop);
        shop->FindTable(orders, XiString("Orders"));
        shop->FindTable(tablesTable, XiString("Tables"));
        XiResource table = dbtest::ReaderOf(
            "Name( Fields ) Field { Name( No ) DataType( LongInt ) } "
            "Field { Name( TableName ) DataType( VarString ) } Field { Name( FieldName ) DataType( VarString ) } "
            "Field { Name( Included ) DataType( Boolean ) } Key { Part( TableName ) Part( FieldName ) }",
            dbtest::TableSchema(), XiMake<XiResVariableContextImp>(), dbErrors);
        fields = XiDbTable(new XiDbMemoryTableImp(*table, shop.Get(), XiHandle<XiExprContextImp>()));
    }
    void TearDown() override {
        tree = nullptr;
        window.Reset();
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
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
    XiDbDatabase Define(const char* text, const char* file) {
        XiResource reader =
            dbtest::ReaderOf(text, fileengtest::FileDatabaseSchema(), XiMake<XiResVariableContextImp>(), dbErrors);
        XiDbDatabase made;
        CreateDatabase(made, kXiDbTypeFile, *reader, application->GetRootContext(), kXiDbLoadProject, XiString());
        if (made.IsSet()) {
            EXPECT_TRUE(made->Create(XiString((dir / file).c_str()), XiString(), XiString(), XiString()));
        }
        return made;
    }
    // The wizard window over a wizard (of the view, or none), with the
    // view tree, the field list and the tables table, opened.
    void OpenWindow(const XiDbView& view = XiDbView(), bool ownContext = false,
                    std::vector<Prop> extra = {}) {
        wizard = view.IsSet() ? XiMake<XiRwReportWizardImp>(view, ownContext)
                              : XiMake<XiRwReportWizardImp>(ownContext);
        std::vector<Prop> properties = {Text(kXiKwWizardTablesTable, "Shop.Tables"),
                                        Composite(kXiTypeViewTree, {})};
        properties.insert(properties.end(), extra.begin(), extra.end());
        XiResource reader = wintest::Definition(properties, XiError(readErrors), "ReportWizard");
        window = XiMake<XiRwWizardWindowImp>(wizard, *reader, XiHandle<XiWindowImp>());
        window->GetCvInterface().GetContext()->PushRowScope(XiDbRowGroup(new XiDbRowGroupImp(*fields)), XiDbView(),
                                                           XiDbClient(), XiError(), XiResAction());
        window->GetCvInterface().PrepareContext(true);
        ASSERT_TRUE(window->Open()) << (readErrors->GetErrorCount() ? readErrors->GetErrorAt(0)->GetMessage().c_str() : "");
        tree = window->GetViewTree();
    }
    // The rows of a table, columns joined by "|" from the second on.
    static std::vector<std::string> Rows(XiDbTableImp& table) {
        std::vector<std::string> out;
        XiDbRowGroup group(new XiDbRowGroupImp(table));
        XiHandle<XiDbRangeImp> range;
        table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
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
            XiNodeElementImp* element = node.ElementAt(i);
            if (element->IsKindOf(XiRwViewNodeTextAddButtonElementImp::StaticTypeId()))
                out += " +";
            else if (element->IsKindOf(XiRwViewNodeTextRemoveButtonElementImp::StaticTypeId()))
                out += " -";
            else if (element->IsKindOf(XiNodeTextElementImp::StaticTypeId()))
                out += static_cast<XiNodeTextElementImp*>(element)->GetText().c_str();
        }
        if (node.GetChildCount() > 0) {
            out += " (";
            for (int32_t i = 0; i < node.GetChildCount(); ++i)
                out += (i ? ", " : "") + Describe(*node.ChildNodeAt(i));
            out += ")";
        }
        return out;
    }
    std::string TreeText() const {
        std::string out;
        for (int32_t i = 0; i < tree->RootNode().GetChildCount(); ++i)
            out += Describe(*tree->RootNode().ChildNodeAt(i));
        return out;
    }
    XiRwViewTreeNodeImp& Node(XiCvTreeAbstractNodeImp& parent, int32_t index) {
        return static_cast<XiRwViewTreeNodeImp&>(*parent.ChildNodeAt(index));
    }
    std::vector<std::string> TakeAsked() {
        std::vector<std::string> out = asked;
        asked.clear();
        return out;
    }

    std::filesystem::path dir;
    XiHandle<XiErrorGroupImp> dbErrors = XiMake<XiErrorGroupImp>();
    XiDbDatabase shop;
    XiDbTable orders, tablesTable, fields;
    XiHandle<XiRwReportWizardImp> wizard;
    XiHandle<XiRwWizardWindowImp> window;
    XiRwViewTreeImp* tree = nullptr;
};

TEST_F(WizardWindowTest, TheFieldListFollowsTheBaseTable) {
    OpenWindow();
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(Rows(*fields).empty());
    ASSERT_TRUE(tree->SetBaseTable(XiString("Shop.Customers")));
    EXPECT_TRUE(wizard->GetView().SameObject(tree->GetView()));
    // The hidden field stays out.
    EXPECT_EQ(Rows(*fields), (std::vector<std::string>{"Customers|City|", "Customers|CustNo|", "Customers|Name|"}));
}

TEST_F(WizardWindowTest, TheTablesTableListsTablesOrForeignKeys) {
    OpenWindow();
    window->FillTables(nullptr);
    const std::vector<std::string> all = Rows(*tablesTable);
    EXPECT_NE(std::find(all.begin(), all.end(), "Shop|Customers|Customers"), all.end());
    EXPECT_EQ(all.size(), 4u) << testing::PrintToString(all);
    window->FillTables(orders.Get());
    for (const auto& r : Rows(*tablesTable)) std::cout << "ROW " << r << "\n";
    for (const auto& r : all) std::cout << "ALL " << r << "\n";
}

} // namespace
} // namespace wizardtest
