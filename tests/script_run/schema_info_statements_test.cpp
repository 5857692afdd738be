/*
 * Runs one-statement scripts that look up databases, tables, fields and keys, and compares their
 * answers as text. The fixture builds a small fixed schema in two nested contexts, which the
 * expected names, counts and positions are read off, so a change to it shifts them. A runner is
 * first hung under the inner context and given its variables, then loads the script, executes the
 * statement and is asked for the variables it wrote. Positions count from zero, and a lookup that
 * finds nothing answers FALSE and leaves its outputs null.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/values/value_type.h"
#include "db/core/database.h"
#include "db/core/db_context.h"
#include "tests/db/core/db_test_support.h"
#include "tests/script_run/builtin_schema.h"
#include "tests/script_run/statement_runner.h"

namespace {

using scriptrun::CallFirst;
using scriptrun::StatementRunner;

// Two databases in an outer database context, a third in an inner one that
// the runner's global scope hangs under. "Shop" holds Customer and Order.
class SchemaInfoTest : public dbtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Id is field 0 and Label field 1. The tests expect two indexes here: the primary key at
        // position 0 and ByLabel at 1. ByLabel has two parts, Label then Id.
        ReadTable("Name(Customer) Field{Name(Id) DataType(LongInt)} "
                  "Field{Name(Label) DataType(VarString) Length(30) AllowNull(true) Heading(\"The label\") "
                  "Description(\"What to call it\") Hidden(true)} "
                  "Key{Part(Id)} Index{Name(ByLabel) Part(Label) Part(Id)}");
        // Read after Customer, so Order is table 1 of the database. It declares no index of its
        // own, yet one is expected, the one that belongs to its primary key.
        ReadTable("Name(Order) Field{Name(No) DataType(LongInt)} Field{Name(Buyer) DataType(LongInt)} "
                  "Key{Part(No)} ForeignKey{Name(ToBuyer) Part(Buyer) Table(Customer)}");
        // Set by hand so that Shop answers TRUE to DatabaseIsChanged, while Stock, which is left
        // alone, answers FALSE.
        database->SetChanged(true);
        other = XiMake<XiDbDatabaseImp>(XiString("Stock"));
        context->AddDatabase(other);
        // Local lives only in this inner context: it can be found by name from a script, but
        // positions and DatabaseCount, which use the outermost context, pass it by.
        inner = XiMake<XiDbContextImp>();
        inner->SetParent(context);
        inner->AddDatabase(XiMake<XiDbDatabaseImp>(XiString("Local")));
    }

    // Declares the output variables, loads the script under the inner
    // context and runs its first statement as a function.
    XiValue Run(StatementRunner& run, const char* script) {
        run.Global()->SetParent(inner);
        // Every script gets the same set, whichever of them it names. They start without a value,
        // so "<null>" in an expectation means the statement did not write that variable.
        const struct {
            const char* name;
            int32_t type;
        } variables[] = {{"text", kXiTypeVarString},  {"number", kXiTypeLongInt},
                         {"flag", kXiTypeBoolean},    {"text2", kXiTypeVarString},
                         {"number2", kXiTypeLongInt}, {"number3", kXiTypeLongInt},
                         {"flag2", kXiTypeBoolean}};
        for (const auto& v : variables)
            run.Declare(v.name, v.type);
        // Unlike the others it starts at 0, a valid position, so a 1 read back afterwards must
        // have been written by the statement.
        run.Declare("pos", kXiTypeLongInt, "0");
        EXPECT_TRUE(run.Load(script)) << script;
        return CallFirst(run, kXiTypeBoolean);
    }

    // The empty handle has to be tested first, because IsNull is called through it. The two
    // markers keep a missing value, a null and an empty string apart in a failure message.
    static std::string Text(const XiValue& value) {
        if (value.IsEmpty())
            return "<none>";
        if (value->IsNull())
            return "<null>";
        return value.AsString().c_str();
    }

    XiDbDatabase other;
    XiHandle<XiDbContextImp> inner;
};

TEST_F(SchemaInfoTest, DatabaseInfoByNameBeforePositionAndByOutermostPosition) {
    struct Case {
        const char* script;
        const char* found;
        const char* name;
        const char* tables;
    };
    // The first row gives a name and a position that disagree: position 1 would be Stock, but
    // Local is found. The last row shows that an unknown name does not fall back to the position,
    // since position 0 would have found Shop. "shop" finds Shop, so case is ignored and NameOut
    // gives the declared spelling.
    const Case cases[] = {
        {"DatabaseInfo { Database(\"Local\") Position(1) NameOut(text) TablesOut(number) }", "TRUE", "Local",
         "0"},
        {"DatabaseInfo { Database(\"shop\") NameOut(text) TablesOut(number) }", "TRUE", "Shop", "2"},
        // Positions count in the outermost context: Shop, Stock.
        {"DatabaseInfo { Position(1) NameOut(text) TablesOut(number) }", "TRUE", "Stock", "0"},
        {"DatabaseInfo { Position(2) NameOut(text) }", "FALSE", "<null>", "<null>"},
        {"DatabaseInfo { Database(\"Nowhere\") Position(0) NameOut(text) }", "FALSE", "<null>", "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new runner for each row, so that outputs of an earlier row cannot pass for results of
        // this one.
        StatementRunner run;
        EXPECT_EQ(Text(Run(run, c.script)), c.found);
        EXPECT_EQ(Text(run.Value("text")), c.name);
        EXPECT_EQ(Text(run.Value("number")), c.tables);
    }
}

TEST_F(SchemaInfoTest, TableInfoReportsThePositionOfANamedTable) {
    StatementRunner run;
    // With Table given, pos is an output: its initial 0 would select Customer, yet Order is found
    // and pos becomes 1.
    EXPECT_EQ(Text(Run(run, "TableInfo { Database(\"Shop\") Table(\"ORDER\") Position(pos) NameOut(text) "
                            "FieldsOut(number) KeysOut(number2) IndexesOut(number3) "
                            "ForeignKeysOut(flag) }")),
              "TRUE");
    EXPECT_EQ(Text(run.Value("pos")), "1");
    EXPECT_EQ(Text(run.Value("text")), "Order");
    EXPECT_EQ(Text(run.Value("number")), "2");
    EXPECT_EQ(Text(run.Value("number2")), "1"); // the primary key
    EXPECT_EQ(Text(run.Value("number3")), "1"); // its index
    EXPECT_EQ(Text(run.Value("flag")), "TRUE"); // one foreign key, as a Boolean variable

    StatementRunner byPosition;
    EXPECT_EQ(Text(Run(byPosition, "TableInfo { Database(\"Shop\") Position(0) NameOut(text) "
                                   "IndexesOut(number3) }")),
              "TRUE");
    EXPECT_EQ(Text(byPosition.Value("text")), "Customer");
    // The primary key's index and ByLabel.
    EXPECT_EQ(Text(byPosition.Value("number3")), "2");
}

TEST_F(SchemaInfoTest, FieldInfoGivesEveryAnswerAndNothingOutOfRange) {
    StatementRunner run;
    EXPECT_EQ(Text(Run(run, "FieldInfo { Database(\"Shop\") TablePosition(0) Field(\"label\") Position(pos) "
                            "NameOut(text) AllowNullOut(flag) HeadingOut(text2) TypeOut(number) "
                            "LengthOut(number2) HiddenOut(flag2) }")),
              "TRUE");
    EXPECT_EQ(Text(run.Value("pos")), "1");
    EXPECT_EQ(Text(run.Value("text")), "Label");
    EXPECT_EQ(Text(run.Value("flag")), "TRUE");
    EXPECT_EQ(Text(run.Value("text2")), "The label");
    // TypeOut delivers the numeric type code, so the constant is turned into text for the
    // comparison.
    EXPECT_EQ(Text(run.Value("number")), std::to_string(kXiTypeVarString));
    EXPECT_EQ(Text(run.Value("number2")), "30");
    EXPECT_EQ(Text(run.Value("flag2")), "TRUE");

    // A position equal to the number of fields: false, outputs untouched.
    StatementRunner beyond;
    EXPECT_EQ(
        Text(Run(beyond, "FieldInfo { Database(\"Shop\") TablePosition(0) Position(2) NameOut(text) }")),
        "FALSE");
    EXPECT_EQ(Text(beyond.Value("text")), "<null>");
    // Without the required table position nothing is found.
    StatementRunner noTable;
    // The database and a valid field position are both given, so only the missing table selection
    // can cause the FALSE.
    EXPECT_EQ(Text(Run(noTable, "FieldInfo { Database(\"Shop\") Position(0) NameOut(text) }")), "FALSE");
}

TEST_F(SchemaInfoTest, KeysAreTheTablesIndexes) {
    struct Case {
        const char* script;
        const char* found;
        const char* text;
        const char* number;
    };
    // Position(number) receives 1 in the first row, as the primary key holds position 0 under the
    // name Primary. ByLabel's parts are Label at 0 and Id at 1, so part 2 is out of range. Without
    // a table, even an existing key name finds nothing.
    const Case cases[] = {
        {"KeyInfo { Database(\"Shop\") Table(\"Customer\") Key(\"bylabel\") Position(number) NameOut(text) }",
         "TRUE", "ByLabel", "1"},
        {"KeyInfo { Database(\"Shop\") Table(\"Customer\") Position(0) NameOut(text) PartsOut(number) }",
         "TRUE", "Primary", "1"},
        {"KeyInfo { Database(\"Shop\") Key(\"ByLabel\") NameOut(text) }", "FALSE", "<null>", "<null>"},
        {"KeyFieldInfo { Database(\"Shop\") Table(\"Customer\") Key(\"ByLabel\") Position(1) NameOut(text) }",
         "TRUE", "Id", "<null>"},
        {"KeyFieldInfo { Database(\"Shop\") Table(\"Customer\") Key(\"ByLabel\") Position(2) NameOut(text) }",
         "FALSE", "<null>", "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        StatementRunner run;
        EXPECT_EQ(Text(Run(run, c.script)), c.found);
        EXPECT_EQ(Text(run.Value("text")), c.text);
        EXPECT_EQ(Text(run.Value("number")), c.number);
    }
}

TEST_F(SchemaInfoTest, ChangedStateAndCountOfTheOutermostContext) {
    struct Case {
        const char* script;
        const char* value;
    };
    const Case cases[] = {
        {"DatabaseIsChanged(Shop)", "TRUE"},
        {"DatabaseIsChanged(Stock)", "FALSE"},
        {"DatabaseIsChanged(Nowhere)", "FALSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        StatementRunner run;
        EXPECT_EQ(Text(Run(run, c.script)), c.value);
    }
    // Set up by hand, since Run asks for a Boolean result and this statement is called for a
    // ShortInt. The 2 stands for Shop and Stock.
    StatementRunner count;
    count.Global()->SetParent(inner);
    ASSERT_TRUE(count.Load("DatabaseCount()"));
    EXPECT_EQ(Text(CallFirst(count, kXiTypeShortInt)), "2");
}

TEST_F(SchemaInfoTest, AStatementWithoutSelectionIsReportedAndAnswersFalse) {
    struct Case {
        const char* script;
        const char* ids;
    };
    // Each row leaves out both the name and the position of the thing asked for, and the first
    // four expect a report with an id of their own. KeyFieldInfo is the exception: it answers
    // FALSE with no report.
    const Case cases[] = {
        {"DatabaseInfo { NameOut(text) }", "101/2153"},
        {"TableInfo { Database(\"Shop\") NameOut(text) }", "101/2151"},
        {"FieldInfo { Database(\"Shop\") TablePosition(0) NameOut(text) }", "101/2150"},
        {"KeyInfo { Database(\"Shop\") Table(\"Customer\") NameOut(text) }", "101/2152"},
        {"KeyFieldInfo { NameOut(text) }", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        StatementRunner run;
        EXPECT_EQ(Text(Run(run, c.script)), "FALSE");
        EXPECT_EQ(run.ErrorIds(), c.ids);
        EXPECT_EQ(Text(run.Value("text")), "<null>");
    }
}

TEST_F(SchemaInfoTest, RunWithoutResultStillFillsOutputs) {
    StatementRunner run;
    run.Global()->SetParent(inner);
    run.Declare("text", kXiTypeVarString);
    ASSERT_TRUE(run.Load("DatabaseInfo { Database(\"Stock\") NameOut(text) }"));
    // Executed as a plain statement, with nobody taking its Boolean answer: the script goes on and
    // NameOut is written all the same.
    EXPECT_EQ(run.Run(), kXiExecuteGoOn);
    EXPECT_EQ(Text(run.Value("text")), "Stock");
}

} // namespace
