#pragma once

// The wizard tests' shop: a file database of Customers, Orders and
// Products (Orders refers to both through foreign keys; some fields carry
// descriptions, headings, widths, a long name or the hidden flag), a second
// database with one table, a field-choice memory table, wizards over views
// built row by row, and the report text schema from the shipped strings.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/core/memory_table.h"
#include "db/core/row_group.h"
#include "db/fileeng/kfs2_database.h"
#include "db/views/row_group_reader.h"
#include "db/views/view.h"
#include "report/wizard/report_wizard.h"
#include "script/reader/text_source_value.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/report/doc/report_file_fixture.h"

namespace wizardtest {

inline const char* const kShop =
    "Name( Shop ) Version( \"1.0\" ) "
    "Table { Name( Customers ) Field { Name( CustNo ) DataType( LongInt ) } "
    "Field { Name( Name ) DataType( String ) Length( 20 ) Description( \"Customer name\" ) } "
    "Field { Name( City ) DataType( String ) Length( 15 ) Heading( \"Town\" ) } "
    "Field { Name( Secret ) DataType( String ) Length( 5 ) Hidden( true ) } Key { Part( CustNo ) } } "
    "Table { Name( Products ) GlobalName( Goods@ ) Field { Name( ProdNo ) DataType( LongInt ) } "
    "Field { Name( Title ) DataType( String ) Length( 30 ) GlobalName( ProductTitle ) } "
    "Field { Name( Blurb ) DataType( String ) Length( 120 ) } Key { Part( ProdNo ) } } "
    "Table { Name( Orders ) Field { Name( OrderNo ) DataType( LongInt ) } "
    "Field { Name( CustNo ) DataType( LongInt ) } Field { Name( ProdNo ) DataType( LongInt ) } "
    "Field { Name( Amount ) DataType( LongInt ) Description( \"Order amount\" ) } "
    "Field { Name( Code ) DataType( String ) Length( 4 ) Width( 40 ) } Key { Part( OrderNo ) } "
    "ForeignKey { Name( Buyer ) Part( CustNo ) Table( Customers ) } "
    "ForeignKey { Name( Item ) Part( ProdNo ) Table( Products ) } "
    "ForeignKey { Name( Payer ) Part( CustNo ) Table( Customers ) } }";
inline const char* const kOther =
    "Name( Other ) Version( \"1.0\" ) "
    "Table { Name( Rates ) Field { Name( RateNo ) DataType( LongInt ) } Key { Part( RateNo ) } }";

// The schema of the access rows a test adds to a view's group.
inline XiHandle<XiResCompositePropertyImp> RowsSchema() {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Rows"), -1);
    root->AddProperty(dbtest::Simple("ForeignKey", 2042, kXiKindName), 0);
    root->AddProperty(dbtest::Simple("Name", 2011, kXiKindName), 0);
    auto search = dbtest::Group("Search", 2200);
    search->AddProperty(dbtest::Simple("Table", 2033, kXiKindName), 0);
    search->AddProperty(dbtest::Simple("Name", 2011, kXiKindName), 0);
    search->AddProperty(dbtest::Simple("ForeignKey", 2042, kXiKindName), 0);
    root->AddProperty(XiResProperty(search.Get()), 0);
    return root;
}

class WizardTest : public reporttest::ReportFileTest {
protected:
    void SetUp() override {
        ReportFileTest::SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        XiDbViewImp::RegisterWithContexts();
        // Long field names are kept per run, qualified by the table's long
        // name: each test's tables get a long name of their own.
        static int run = 0;
        std::string shopText = kShop;
        shopText.replace(shopText.find('@'), 1, std::to_string(++run));
        shop = Define(shopText.c_str(), "shop");
        other = Define(kOther, "other");
        application->GetRootContext()->AdoptDefaultDatabase(*shop);
        application->GetRootContext()->AddDatabase(other);
        shop->FindTable(customers, XiString("Customers"));
        shop->FindTable(orders, XiString("Orders"));
        shop->FindTable(products, XiString("Products"));
        other->FindTable(rates, XiString("Rates"));
        ASSERT_TRUE(customers.IsSet() && orders.IsSet() && products.IsSet() && rates.IsSet());
        // The field list, in the order of its key, as a project declares it.
        XiResource table =
            dbtest::ReaderOf("Name( Fields ) Field { Name( No ) DataType( LongInt ) } "
                             "Field { Name( TableName ) DataType( VarString ) } Field { Name( FieldName ) "
                             "DataType( VarString ) } "
                             "Field { Name( Included ) DataType( Boolean ) } Key { Part( No ) }",
                             dbtest::TableSchema(), XiMake<XiResVariableContextImp>(), dbErrors);
        fields = XiDbTable(new XiDbMemoryTableImp(*table, shop.Get(), XiHandle<XiExprContextImp>()));
        ASSERT_EQ(fields->GetFieldCount(), 4);
    }
    void TearDown() override {
        wizard.Reset();
        fields.Reset();
        customers.Reset();
        orders.Reset();
        products.Reset();
        rates.Reset();
        application->GetRootContext()->CloseDatabases();
        shop.Reset();
        other.Reset();
        XiDbContextImp::SetViewFactory(nullptr);
        ReportFileTest::TearDown();
    }

    XiDbDatabase Define(const char* text, const char* file) {
        XiResource reader = dbtest::ReaderOf(text, fileengtest::FileDatabaseSchema(),
                                             XiMake<XiResVariableContextImp>(), dbErrors);
        XiDbDatabase made;
        CreateDatabase(made, kXiDbTypeFile, *reader, application->GetRootContext(), kXiDbLoadProject,
                       XiString());
        EXPECT_TRUE(made.IsSet());
        if (made.IsSet()) {
            EXPECT_TRUE(made->Create(XiString(Path(file).c_str()), XiString(), XiString(), XiString()));
        }
        return made;
    }

    // A wizard over a view of the table, with the access rows the text
    // defines under its first row.
    void MakeWizard(const XiDbTable& table, const char* rows = "", bool ownContext = false) {
        XiDbView view(new XiDbViewImp(*table));
        if (*rows) {
            XiResource reader = dbtest::ReaderOf(rows, RowsSchema(), application->GetRootContext(), dbErrors);
            XiDbRowGroup group = view->GetRowGroup();
            XiDbReadRowGroupDefinition(*group, *reader, group->AccessRowAt(0),
                                       XiResScope(application->GetRootContext()));
        }
        view->Bind(XiResScope(application->GetRootContext()));
        wizard = XiMake<XiRwReportWizardImp>(view, ownContext);
    }
    // The expression text bound in the view's row group.
    XiExpr Bound(const std::string& text) {
        const XiDbRowGroup group = wizard->GetView()->GetRowGroup();
        XiResTextSource source(XiError(parseErrors), XiString(text.c_str()),
                               XiResScope(group->GetContext().Get()));
        XiExpr out;
        source.ParseExpression(out, 0, XiString(), false);
        return out;
    }
    // Appends a row to the field list.
    void Choose(const char* table, const char* field, bool included = true) {
        XiDbRow row(new XiDbRowImp(*fields));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(++chosen));
        (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(table));
        (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(field));
        (void)row->ColumnAt(3)->GetValue()->AssignFrom(XiValue(included));
        ASSERT_TRUE(shop->BeginTransaction(false));
        EXPECT_TRUE(fields->InsertRecord(*row, false));
        ASSERT_TRUE(shop->EndTransaction(true));
    }

    XiHandle<XiErrorGroupImp> dbErrors = XiMake<XiErrorGroupImp>();
    XiHandle<XiErrorGroupImp> parseErrors = XiMake<XiErrorGroupImp>();
    XiDbDatabase shop, other;
    XiDbTable customers, orders, products, rates, fields;
    XiHandle<XiRwReportWizardImp> wizard;
    int32_t chosen = 0; // the field list's last key
};

} // namespace wizardtest
