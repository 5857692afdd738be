// Schema comparison and upgrade of the newer file database.

#include "db/core/column_expr.h"
#include "db/fileeng/kfs2_conversion.h"
#include "db/fileeng/validation.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

// The stored side of each upgrade. Each table has a LongInt primary key, and Orders points at
// Customers through ToCustomer, so Customers has to be carried over before Orders can be checked
// against it.
const char* kOld = "Name( Shop ) Version( \"1\" )\n"
                   "Table { Name( Customers ) Field { Name( Id ) DataType( LongInt ) }\n"
                   "  Field { Name( Name ) DataType( VarString ) } Key { Part( Id ) } }\n"
                   "Table { Name( Orders ) Field { Name( No ) DataType( LongInt ) }\n"
                   "  Field { Name( Customer ) DataType( LongInt ) } Key { Part( No ) }\n"
                   "  ForeignKey { Name( ToCustomer ) Part( Customer ) Table( Customers ) } }\n"
                   "Table { Name( Notes ) Field { Name( Id ) DataType( LongInt ) } Key { Part( Id ) } }\n";

// Customers gains a field, Orders are renamed Sales, Notes go.
const char* kNew = "Name( Shop ) Version( \"2\" )\n"
                   "Table { Name( Customers ) Field { Name( Id ) DataType( LongInt ) }\n"
                   "  Field { Name( Name ) DataType( VarString ) }\n"
                   "  Field { Name( Rank ) DataType( ShortInt ) } Key { Part( Id ) } }\n"
                   "Table { Name( Sales ) Field { Name( No ) DataType( LongInt ) }\n"
                   "  Field { Name( Customer ) DataType( LongInt ) } Key { Part( No ) }\n"
                   "  ForeignKey { Name( ToCustomer ) Part( Customer ) Table( Customers ) } }\n";

// Records what the upgrade shows.
class Progress : public XiDbKFS2ProgressImp {
public:
    void ShowText(const XiString& text) override { shown.push_back(text.c_str()); }
    void SetPosition(int32_t position) override { last = position; }
    std::vector<std::string> shown;
    int32_t last = -1;
};

// StoreOld gives the filled old set, still open, and Plan describes the way from kOld to the
// tables of kNew. A test hands both to ExecuteConversion together with the new definition.
class Kfs2SchemaTest : public fileengtest::FileDbTest {
protected:
    // The old set with two customers, two orders (one of them pointing
    // nowhere) and a note.
    XiHandle<XiDbKFS2DatabaseImp> StoreOld() {
        auto old = Define(kOld);
        // The set is stored under the path "shop". The tests later open that same path with
        // another definition, so the name here and there must stay the same.
        EXPECT_TRUE(old->Create(XiString("shop"), XiString(), XiString(), XiString()));
        XiDbKFS2TableImp* customers = Table(XiDbDatabase(old.Get()), "Customers");
        XiDbKFS2TableImp* orders = Table(XiDbDatabase(old.Get()), "Orders");
        XiDbKFS2TableImp* notes = Table(XiDbDatabase(old.Get()), "Notes");
        (void)old->BeginTransaction(false);
        // Customers get the keys 1 and 2. The orders below refer to these numbers, so a change
        // here changes which order counts as pointing nowhere.
        for (auto [table, values] : std::vector<std::pair<XiDbKFS2TableImp*, std::vector<const char*>>>{
                 {customers, {"1", "Ann"}}, {customers, {"2", "Bob"}}, {notes, {"1"}}}) {
            XiDbRow row = Row(*table, values);
            EXPECT_TRUE(table->InsertPhysical(*row, true));
        }
        // The first value is No, the second Customer. Order 7 belongs to customer 1, Ann; order 8
        // names customer 5, which does not exist. InsertPhysical takes it all the same, and the
        // upgrade test needs that stray record.
        for (auto values : std::vector<std::vector<const char*>>{{"7", "1"}, {"8", "5"}}) {
            XiDbRow row = Row(*orders, values);
            EXPECT_TRUE(orders->InsertPhysical(*row, true));
        }
        (void)old->EndTransaction(true);
        // The transaction has ended but the database is still open, so each caller has to close
        // it.
        return old;
    }
    XiHandle<XiDbKFS2ConversionImp> Plan(XiDbKFS2DatabaseImp& old, XiDbKFS2DatabaseImp& fresh) {
        XiHandle<XiDbKFS2ConversionImp> plan(new XiDbKFS2ConversionImp);
        plan->AddRename(XiString("Orders"), XiString("Sales"));
        plan->AddRename(XiString("Notes"), XiString());
        auto restructure = XiMake<XiDbKFS2TableChangeImp>();
        restructure->kind = kKfs2ChangeRestructure;
        restructure->tableName = XiString("Customers");
        // The target is a table of the fresh definition, so the plan goes with the very database
        // object that is later passed to ExecuteConversion.
        restructure->target = XiDbTable(Table(XiDbDatabase(&fresh), "Customers"));
        auto rename = XiMake<XiDbKFS2TableChangeImp>();
        rename->kind = kKfs2ChangeRename;
        // A change names its table by the old name; the new name, Sales, comes from the target.
        rename->tableName = XiString("Orders");
        rename->target = XiDbTable(Table(XiDbDatabase(&fresh), "Sales"));
        auto drop = XiMake<XiDbKFS2TableChangeImp>();
        drop->kind = kKfs2ChangeDrop;
        drop->tableName = XiString("Notes");
        // The changes go in as Notes, Orders, Customers, the reverse of the order in which the
        // upgrade has to show them. That makes the conversion's own ordering visible; adding them
        // in the right order would prove nothing.
        plan->AddChange(drop);
        plan->AddChange(rename);
        plan->AddChange(restructure);
        (void)old;
        return plan;
    }
};

// Against kOld, Customers lacks Name, Orders has a Double key and no ForeignKey, Notes has one
// more index and Unstored was not stored at all. Three codes in one call show that the comparison
// goes on after the first difference.
TEST_F(Kfs2SchemaTest, CompareSchemaAsksEveryTable) {
    auto old = StoreOld();
    // The definition that made the set must agree with it, which gives the base for the refusal
    // below.
    EXPECT_TRUE(old->CheckTables(XiHandleBase()));
    EXPECT_TRUE(old->Close(false));
    auto other =
        Define("Name( Shop ) Version( \"1\" )\n"
               "Table { Name( Customers ) Field { Name( Id ) DataType( LongInt ) } Key { Part( Id ) } }\n"
               "Table { Name( Orders ) Field { Name( No ) DataType( Double ) }\n"
               "  Field { Name( Customer ) DataType( LongInt ) } Key { Part( No ) } }\n"
               "Table { Name( Notes ) Field { Name( Id ) DataType( LongInt ) } Key { Part( Id ) }\n"
               "  Index { Name( Again ) Part( Id ) } }\n"
               "Table { Name( Unstored ) Field { Name( Id ) DataType( LongInt ) } Key { Part( Id ) } }\n");
    // Opening succeeds in spite of the differences; it is CheckTables that finds them.
    ASSERT_TRUE(other->Open(XiString("shop"), XiString(), XiString(), XiString()));
    EXPECT_FALSE(other->CheckTables(XiHandleBase()));
    EXPECT_EQ(Codes(), (std::vector<std::string>{"204/2198", "204/2199", "204/2200"}));
    EXPECT_TRUE(other->Close(false));
}

TEST_F(Kfs2SchemaTest, UpgradeCarriesEveryTableOverReferencedTablesFirst) {
    auto old = StoreOld();
    auto fresh = Define(kNew);
    auto plan = Plan(*old, *fresh);
    XiHandle<Progress> progress(new Progress);
    // The old database is open and does the work, while fresh serves as a definition and is still
    // closed afterwards.
    ASSERT_TRUE(old->ExecuteConversion(plan, XiDbDatabase(fresh.Get()), progress))
        << testing::PrintToString(Codes());
    // The names shown are the old ones, Orders and not Sales. The position ends at 3, one for each
    // change of the plan.
    EXPECT_EQ(progress->shown, (std::vector<std::string>{"Customers", "Orders", "Notes"}));
    EXPECT_EQ(progress->last, 3);
    EXPECT_FALSE(fresh->IsOpen());
    EXPECT_TRUE(old->Close(false));

    // The new definition now opens the path that the old set was stored under. Rank reads as null,
    // since the old customer records held no value for it.
    ASSERT_TRUE(fresh->Open(XiString("shop"), XiString(), XiString(), XiString()))
        << testing::PrintToString(Codes());
    EXPECT_EQ(Contents(*Table(XiDbDatabase(fresh.Get()), "Customers")),
              (std::vector<std::string>{"1,Ann,null", "2,Bob,null"}));
    // The order that pointed nowhere was purged before the upgrade.
    EXPECT_EQ(Contents(*Table(XiDbDatabase(fresh.Get()), "Sales")), std::vector<std::string>{"7,1"});
    // LookupTypeNumber looks in the catalogue of the current database, so fresh must be made
    // current first. A result of 0 means that the name has no entry: Notes went, and Orders is now
    // entered as Sales.
    fresh->MakeCurrent();
    EXPECT_EQ(LookupTypeNumber("Notes", nullptr), 0);
    EXPECT_EQ(LookupTypeNumber("Orders", nullptr), 0);
    EXPECT_TRUE(fresh->CheckTables(XiHandleBase()));
    EXPECT_TRUE(fresh->Close(false));
    EXPECT_TRUE(Codes().empty()) << testing::PrintToString(Codes());
}

// Refuses the name "Bob".
class NoBob : public XiDbValidateDefImp {
public:
    // True lets the value pass. "Ann" is accepted and "Bob" is not, so the restructure of
    // Customers meets a good record and a refused one.
    bool Check(const XiValue& value) const override { return value.AsString().NotEqualsText("Bob"); }
};

TEST_F(Kfs2SchemaTest, ARefusedValueStopsTheRestructureAndKeepsEveryOldRecord) {
    auto old = StoreOld();
    auto fresh = Define(kNew);
    auto plan = Plan(*old, *fresh);
    // The lookup is a plain function pointer, which is why the lambda captures nothing; the unary
    // plus converts it. It hands NoBob to each VarString type, and so to Customers' Name.
    XiDbSetValidationLookup(+[](XiDbValidateDef& out, const XiValueTypeImp& type) {
        if (type.GetTypeCode() == kXiTypeVarString)
            out = XiDbValidateDef(new NoBob);
    });
    EXPECT_FALSE(old->ExecuteConversion(plan, XiDbDatabase(fresh.Get()), XiHandleBase()));
    // The lookup is set through a free function and does not belong to this fixture, so it is
    // cleared before later checks can meet it.
    XiDbSetValidationLookup(nullptr);
    // Reported by the table and handed on by the database (one receiver here).
    EXPECT_EQ(Codes().front(), "204/2139");
    // Both records still have two values and no Rank, so the refusal left the table in its old
    // shape, with Ann's record as well.
    EXPECT_EQ(Contents(*Table(XiDbDatabase(old.Get()), "Customers")),
              (std::vector<std::string>{"1,Ann", "2,Bob"}));
    EXPECT_TRUE(old->Close(false));
}

TEST_F(Kfs2SchemaTest, ARenameWhoseNewNameIsTakenKeepsTheOldName) {
    auto old = StoreOld();
    XiDbKFS2TableImp* orders = Table(XiDbDatabase(old.Get()), "Orders");
    // No tableName is set, because the change is applied directly to the Orders object and not
    // looked up through a plan.
    auto change = XiMake<XiDbKFS2TableChangeImp>();
    change->kind = kKfs2ChangeRename;
    // The target is a table of the same database, so the wanted name, Customers, already stands in
    // its catalogue.
    change->target = XiDbTable(Table(XiDbDatabase(old.Get()), "Customers"));
    EXPECT_FALSE(orders->ApplySchemaChange(*change));
    EXPECT_EQ(Codes(), std::vector<std::string>{"204/2053"});
    old->MakeCurrent();
    // The old name still leads to the number that the table object holds, so catalogue and object
    // agree after the failed rename.
    EXPECT_EQ(LookupTypeNumber("Orders", nullptr), orders->GetTypeNumber());
    EXPECT_TRUE(old->Close(false));
}

} // namespace
