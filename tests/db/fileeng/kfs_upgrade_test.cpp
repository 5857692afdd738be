// Upgrades of the older file database: where they differ from the newer kind.

#include "db/fileeng/kfs2_conversion.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

const char* const kStored = "Name( Shop ) Version( \"1\" )\n"
                            "Table { Name( Customers ) Field { Name( Id ) DataType( LongInt ) }\n"
                            "  Field { Name( Name ) DataType( VarString ) } Key { Part( Id ) } }\n"
                            "Table { Name( Orders ) Field { Name( No ) DataType( LongInt ) }\n"
                            "  Field { Name( Customer ) DataType( LongInt ) } Key { Part( No ) }\n"
                            "  ForeignKey { Name( ToCustomer ) Part( Customer ) Table( Customers ) } }\n";

// Customers are known by name only: two customers of one name become one row.
const char* const kByName = "Name( Shop ) Version( \"2\" )\n"
                            "Table { Name( Customers ) Field { Name( Name ) DataType( VarString ) }\n"
                            "  Key { Part( Name ) } }\n"
                            "Table { Name( Orders ) Field { Name( No ) DataType( LongInt ) }\n"
                            "  Field { Name( Customer ) DataType( LongInt ) } Key { Part( No ) } }\n";

class KfsUpgradeTest : public fileengtest::FileDbTest {
protected:
    // Customers 1 Ann and 2 Ann; order 7 of customer 1 and order 8 of a
    // customer that does not exist.
    XiHandle<XiDbKFS2DatabaseImp> Store(int32_t kind) {
        auto db = DefineKind(kStored, kind);
        EXPECT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
        XiDbKFS2TableImp* customers = Table(XiDbDatabase(db.Get()), "Customers");
        XiDbKFS2TableImp* orders = Table(XiDbDatabase(db.Get()), "Orders");
        (void)db->BeginTransaction(false);
        for (auto [table, values] :
             std::vector<std::pair<XiDbKFS2TableImp*, std::vector<const char*>>>{{customers, {"1", "Ann"}},
                                                                                 {customers, {"2", "Ann"}},
                                                                                 {orders, {"7", "1"}},
                                                                                 {orders, {"8", "5"}}})
            EXPECT_TRUE(table->InsertPhysical(*Row(*table, values), true));
        (void)db->EndTransaction(true);
        return db;
    }
    static XiHandle<XiDbKFS2ConversionImp> Restructure(XiDbKFS2DatabaseImp& fresh) {
        XiHandle<XiDbKFS2ConversionImp> plan(new XiDbKFS2ConversionImp);
        auto change = XiMake<XiDbKFS2TableChangeImp>();
        change->kind = kKfs2ChangeRestructure;
        change->tableName = XiString("Customers");
        change->target = XiDbTable(Table(XiDbDatabase(&fresh), "Customers"));
        plan->AddChange(change);
        return plan;
    }
};

TEST_F(KfsUpgradeTest, TheOlderKindNeitherPurgesNorMergesRecords) {
    struct Case {
        const char* name;
        int32_t kind;
        bool upgraded;
        std::vector<std::string> customers; // afterwards, in the new or the old layout
        std::vector<std::string> orders;
    } cases[] = {
        // The newer kind purges the order of no customer first, and takes a
        // record already stored as the new row as moved.
        {"newer", kXiDbTypeFile, true, {"Ann"}, {"7,1"}},
        // The older kind keeps the order and refuses the second Ann: every
        // old record stays.
        {"older", kXiDbTypeFileOld, false, {"1,Ann", "2,Ann"}, {"7,1", "8,5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)kfs_remove_files("shop");
        auto stored = Store(c.kind);
        auto fresh = DefineKind(kByName, c.kind);
        EXPECT_EQ(stored->ExecuteConversion(Restructure(*fresh), XiDbDatabase(fresh.Get()), XiHandleBase()),
                  c.upgraded);
        XiDbDatabaseImp& now = c.upgraded ? static_cast<XiDbDatabaseImp&>(*fresh) : *stored;
        if (c.upgraded) {
            ASSERT_TRUE(stored->Close(false));
            ASSERT_TRUE(fresh->Open(XiString("shop"), XiString(), XiString(), XiString()))
                << testing::PrintToString(Codes());
        }
        EXPECT_EQ(Contents(*Table(XiDbDatabase(&now), "Customers")), c.customers);
        EXPECT_EQ(Contents(*Table(XiDbDatabase(&now), "Orders")), c.orders);
        EXPECT_TRUE(now.Close(false));
        ClearErrors();
    }
}

} // namespace
