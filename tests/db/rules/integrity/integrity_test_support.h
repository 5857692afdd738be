/*
 * Parses definition text into a file database, runs single record changes against it and reads the
 * stored records back as plain strings. RulesDatabaseSchema supplies the grammar that Open hands
 * to the reader together with a text, usually from ShopText. Open must run before the record
 * helpers, because db, orders and lines are unset until then. After that, Insert, Update and
 * Delete report whether a change was accepted, Records shows what is stored, and Find reaches a
 * rule by its name.
 */
#pragma once
// Fixtures of the integrity-rule tests: the table definition language with
// the rule kinds, a file database of orders and their lines made from
// definition text in a temporary folder, and helpers to read what was stored.

#include <string>
#include <vector>

#include "db/core/range.h"
#include "db/rules/integrity/integrity_process.h"
#include "db/rules/integrity/integrity_rules.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace integritytest {

using dbtest::AddSimple;
using dbtest::Group;
using dbtest::Keywords;
using dbtest::Simple;

// The rule kinds as a table definition writes them; a conditional's
// branches take the same kinds (one level deep).
inline void AddRuleKinds(const XiHandle<XiResCompositePropertyImp>& into, bool withConditional) {
    // The numeric id 2102 serves Condition, Value and Amount alike, and 2114 serves both Assign
    // and Set, so a change to one of these ids has to consider its other uses.
    auto check = Group("Check", 2113);
    AddSimple(*check, {{"Name", 2011, kXiKindName},
                       {"Condition", 2102, kXiKindExpression},
                       {"Message", 2115, kXiKindString}});
    check->AddProperty(Keywords("Mode", 2210, {{"Insert", 2147}, {"Update", 2131}, {"Both", 2211}}), 0);
    into->AddProperty(XiResProperty(check), 0);

    auto assign = Group("Assign", 2114);
    AddSimple(*assign, {{"Name", 2011, kXiKindName},
                        {"Field", 2026, kXiKindName},
                        {"Value", 2102, kXiKindExpression},
                        {"InsertOnly", 2147, kXiKindBoolean}});
    into->AddProperty(XiResProperty(assign), 0);

    auto total = Group("RunningTotal", 2121);
    total->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    total->AddProperty(Simple("Key", 2042, kXiKindName), 0);
    // Total is a group inside RunningTotal, pairing one Field with the Amount expression for it,
    // while Key stays outside the pair.
    auto item = Group("Total", 2122);
    item->AddProperty(Simple("Field", 2026, kXiKindName), 0);
    item->AddProperty(Simple("Amount", 2102, kXiKindExpression), 0);
    total->AddProperty(XiResProperty(item), 0);
    into->AddProperty(XiResProperty(total), 0);

    auto process = Group("Process", 2127);
    AddSimple(
        *process,
        {{"Name", 2011, kXiKindName}, {"Table", 2033, kXiKindName}, {"Filter", 2076, kXiKindExpression}});
    auto set = Group("Set", 2114);
    set->AddProperty(Simple("Field", 2026, kXiKindName), 0);
    set->AddProperty(Simple("Value", 2102, kXiKindExpression), 0);
    process->AddProperty(XiResProperty(set), 0);
    AddSimple(*process, {{"Progress", 2125, kXiKindString},
                         {"Delete", 2126, kXiKindBoolean},
                         {"NoReferenceChecks", 2136, kXiKindBoolean}});
    into->AddProperty(XiResProperty(process), 0);

    // This ends the recursion: Then and Else call back with false, so neither branch can hold a
    // When. Without it the schema would build itself without end.
    if (!withConditional)
        return;
    auto when = Group("When", 2128);
    when->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    when->AddProperty(Simple("Condition", 2102, kXiKindExpression), 0);
    auto then = Group("Then", 2123);
    AddRuleKinds(then, false);
    auto otherwise = Group("Else", 2124);
    AddRuleKinds(otherwise, false);
    when->AddProperty(XiResProperty(then), 0);
    when->AddProperty(XiResProperty(otherwise), 0);
    into->AddProperty(XiResProperty(when), 0);
}

inline XiHandle<XiResCompositePropertyImp> RulesDatabaseSchema() {
    // The rule groups are added to the table's own schema, so a definition writes them inside the
    // braces of its Table.
    auto table = dbtest::TableSchemaAs("Table", 2033);
    AddRuleKinds(table, true);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Database"), -1);
    root->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    root->AddProperty(Simple("Version", 2171, kXiKindString), 0);
    root->AddProperty(XiResProperty(table), 0);
    return root;
}

// Orders and their lines; each table's rules are the texts given.
inline std::string ShopText(const std::string& orderRules, const std::string& lineRules,
                            const std::string& more = "") {
    // Each rule text is spliced in just before its table's closing brace, after the fields and
    // keys it may name, while more follows both tables at database level. AllowNull lets a line
    // without an order be stored; any other OrderId needs a matching order.
    return "Name( Shop ) Version( \"1\" )\n"
           "Table { Name( Orders )\n"
           "  Field { Name( Id ) DataType( LongInt ) }\n"
           "  Field { Name( Status ) DataType( VarString ) Length( 20 ) }\n"
           "  Field { Name( Total ) DataType( Double ) }\n"
           "  Key { Part( Id ) }\n" +
           orderRules +
           "}\n"
           "Table { Name( Lines )\n"
           "  Field { Name( Id ) DataType( LongInt ) }\n"
           "  Field { Name( OrderId ) DataType( LongInt ) }\n"
           "  Field { Name( Amount ) DataType( Double ) }\n"
           "  Field { Name( Note ) DataType( VarString ) Length( 20 ) }\n"
           "  Key { Part( Id ) }\n"
           "  ForeignKey { Name( ToOrder ) Part( OrderId ) Table( Orders ) AllowNull( TRUE ) }\n" +
           lineRules + "}\n" + more;
}

class IntegrityTest : public fileengtest::FileDbTest {
protected:
    // The base fixture is set up first, then the rule kinds are registered, which has to happen
    // before Open reads a text that uses them.
    void SetUp() override {
        FileDbTest::SetUp();
        XiDbRegisterIntegrityKinds();
        RegisterIntegrityKind(kXiKwRuleProcess, XiDbIntegrityProcessImp::Create);
    }
    void TearDown() override {
        // The database is let go before the base fixture is torn down. The registry and the reader
        // are shared by the whole process, so they are emptied for the next test.
        db.Reset();
        FileDbTest::TearDown();
        ClearIntegrityKinds();
        XiDbTableProcessing::SetIntegrityReader(nullptr);
    }

    // Makes the database from the text, creates its files and takes its
    // tables; the reading leaves no error unless expected.
    void Open(const std::string& text, bool expectClean = true) {
        // Opening again within a test replaces db, and orders and lines are then taken anew; table
        // pointers kept from the earlier database must not be used.
        db = DefineKind(text, kXiDbTypeFile, RulesDatabaseSchema());
        ASSERT_TRUE(db.IsSet());
        (void)db->BindTables(); // the bind phase, once every table exists
        // The streamed Codes()[0] is evaluated only when the expectation fails, so an empty list
        // is never indexed.
        if (expectClean) {
            EXPECT_TRUE(Codes().empty()) << Codes()[0];
        }
        // Errors from the reading, expected or not, are dropped here so that later checks count
        // only what the test's own changes report.
        ClearErrors();
        // Each database of a test has its own files.
        const std::string files = "shop" + std::to_string(++made_);
        ASSERT_TRUE(db->Create(XiString(files.c_str()), XiString(), XiString(), XiString()));
        orders = Table(XiDbDatabase(db.Get()), "Orders");
        lines = Table(XiDbDatabase(db.Get()), "Lines");
    }
    XiHandle<XiDbKFS2DatabaseImp> DefineKind(const std::string& text, int32_t kind,
                                             const XiHandle<XiResCompositePropertyImp>& schema) {
        // The cast below is unchecked, so the kind passed in must be one whose database is a
        // XiDbKFS2DatabaseImp.
        XiDbDatabase made = DefineDatabase(text, schema, kind, true);
        return XiHandle<XiDbKFS2DatabaseImp>(static_cast<XiDbKFS2DatabaseImp*>(made.Get()));
    }

    using FileDbTest::Insert;
    // One change inside its own transaction.
    bool Insert(XiDbTableImp& table, std::vector<const char*> values) {
        // Values stand in field order, with a null pointer for a null field. The using declaration
        // above keeps the base overload visible, which this one would otherwise hide.
        XiDbRow row = Row(table, values);
        return FileDbTest::Insert(table, *row);
    }
    // Both lists give whole rows: the record as it is stored, then its replacement. The
    // transaction is ended the same way after a refusal, and only the change's own result is
    // returned.
    bool Update(XiDbTableImp& table, std::vector<const char*> before, std::vector<const char*> after) {
        XiDbRow oldRow = Row(table, before);
        XiDbRow newRow = Row(table, after);
        (void)db->BeginTransaction(false);
        const bool ok = table.UpdateRecord(*oldRow, *newRow);
        (void)db->EndTransaction(true);
        return ok;
    }
    bool Delete(XiDbTableImp& table, std::vector<const char*> values) {
        XiDbRow row = Row(table, values);
        (void)db->BeginTransaction(false);
        const bool ok = table.DeleteRecord(*row, XiHandleBase());
        (void)db->EndTransaction(true);
        return ok;
    }
    // Every stored record of the table as "a|b|c", in key order.
    static std::vector<std::string> Records(XiDbTableImp& table) {
        std::vector<std::string> out;
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(table);
        XiDbRange range;
        table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        // A table without records ends the loop at MoveFirst and gives an empty list. Each move
        // refills the same group, so the row's text is taken before the next one.
        for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
            std::string text;
            // The separator precedes every column but the first, and a null column reads as null,
            // as in "1|9998|1|null".
            for (int32_t i = 0; i < group->GetFirstRow()->GetColumnCount(); ++i)
                text += (i ? "|" : "") + Text(*group->GetFirstRow(), i);
            out.push_back(text);
        }
        return out;
    }
    // The finding of a rule by name through the table.
    static XiDbIntegrityCheckImp* Find(XiDbTableImp& table, const char* name) {
        // The cast is unchecked and the returned pointer holds no share of its own, since the
        // local handle ends with the call.
        XiHandleBase found;
        table.GetIntegrityCheck(found, XiValue(name));
        return static_cast<XiDbIntegrityCheckImp*>(found.Get());
    }

    // This handle keeps the database; orders and lines are plain pointers to its tables and are
    // null until Open.
    XiHandle<XiDbKFS2DatabaseImp> db;
    XiDbKFS2TableImp* orders = nullptr;
    XiDbKFS2TableImp* lines = nullptr;

private:
    // Counts the calls of Open, giving the file names shop1, shop2 and so on.
    int made_ = 0;
};

} // namespace integritytest
