// Conditions built from what a user typed for one field: their shape per
// value type and text form, the refusals, and the records they select when
// installed as a view filter over Names, compared with sqlite3 on the same
// rows.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/expr/expr_identifier.h"
#include "core/values/value_type.h"
#include "runtime/lists/field_condition.h"
#include "tests/runtime/lists/list_fixture.h"

namespace {

using namespace listtest;

// The case tables hold plain type codes; this wraps one in the type object that MakeFieldCondition
// takes.
XiValueType TypeOf(int32_t code) {
    return XiValueType(XiMake<XiValueTypeImp>(code));
}

// The condition as "operator(left, right)" with literal texts and
// identifier names, e.g. "24(n,abc*)"; "-" for an empty condition.
std::string Shape(const XiExpr& expr) {
    // Tested before anything dereferences the handle. It also ends the recursion for a child that
    // stays empty, which then shows as "-" in its operand's place.
    if (expr.IsEmpty())
        return "-";
    // Identifiers and literals are the leaves. Both kind tests come before the child lookup below,
    // and each cast is valid only because its kind test has passed.
    if (expr->IsKindOf(XiExprIdentifierImp::StaticTypeId()))
        return static_cast<XiExprIdentifierImp&>(*expr.Get()).GetName().c_str();
    // The type code stands before the text so that literals that print alike stay apart: the
    // number 42 gives "3:42", while the text 42 would give "1:42".
    if (expr->IsKindOf(XiExprValueImp::StaticTypeId())) {
        const XiValue& value = static_cast<XiExprValueImp&>(*expr.Get()).GetValue();
        return std::to_string(value->GetTypeCode()) + ":" + value.AsString().c_str();
    }
    // What is neither identifier nor literal is read as an operator with two operands, children 0
    // and 1. Nesting follows from the recursion: a range comes out as "29(19(n,...),20(n,...))".
    XiExpr left, right;
    expr->GetChild(left, 0);
    expr->GetChild(right, 1);
    return std::to_string(expr->GetOperatorCode()) + "(" + Shape(left) + "," + Shape(right) + ")";
}

// Each test goes through Make, which builds one condition and returns its Shape, and then looks at
// errors for what that call reported. The filter tests call MakeFieldCondition themselves, because
// they need the expression and not its text.
class FieldConditionTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        // The base SetUp has to run first, since the root context is taken from its application.
        context = XiResScope(application->GetRootContext().Get());
    }
    // Builds the condition for a field called n and returns its shape, "-" when none was made. The
    // error receiver is replaced on each call, so a code left by an earlier text cannot leak into
    // the next check.
    std::string Make(const char* text, int32_t type, const char* format = "", bool exact = false) {
        errors = XiMake<XiErrorImp>();
        XiExpr out;
        // The process-wide sink is put aside for the one call and restored below. Nothing between
        // the two may return early, or later tests would run without a sink.
        const XiError keep = XiErrorSink();
        SetErrorSink(XiError()); // the refusals are checked on the receiver
        MakeFieldCondition(out, XiString(text), XiFieldConditionOptions{exact, XiString(format)},
                           XiString("n"), TypeOf(type), context, errors);
        SetErrorSink(keep);
        return Shape(out);
    }

    XiResScope context;
    // Belongs to the latest Make only; read it before calling Make again.
    XiError errors;
};

// Covers the accepted texts. Word, number, comparison, time and date each lead to their own shape,
// and none of them may leave an error code.
TEST_F(FieldConditionTest, TheFieldsTypeChoosesTheComparison) {
    const struct {
        const char* name;
        const char* text;
        int32_t type;
        const char* format;
        bool exact;
        // What Shape must return. Time and date fields compare against text literals (prefix 1),
        // not date values. For a date-time the second bound is the following day written in the
        // same format: 28 February 2024 gives 2024/02/29 because 2024 is a leap year, and
        // 31/12/2023 gives 01/01/2024.
        std::string shape;
    } cases[] = {
        {"a word on a text field", "abc", kXiTypeVarString, "", false, "24(n,1:abc*)"},
        {"the exact flag", "abc", kXiTypeVarString, "", true, "25(n,1:abc*)"},
        {"the word in quotes is the same literal", "\"abc\"", kXiTypeVarString, "", false, "24(n,1:abc*)"},
        {"a Boolean field takes the pattern rule", "1", kXiTypeBoolean, "", false, "24(n,1:1*)"},
        {"a number on a LongInt field", "42", kXiTypeLongInt, "", false, "22(n,3:42)"},
        {"a number on a Double field", "2.5", kXiTypeDouble, "", false, "22(n,5:2.500000)"},
        {"a typed comparison is the condition", "<3", kXiTypeLongInt, "", false, "20(n,3:3)"},
        {"a time compares its text", "10:30", kXiTypeTime, "", false, "22(n,1:10:30)"},
        {"a date with a format", "05/03/2024", kXiTypeDate, "DD/MM/YYYY", false, "22(n,1:05/03/2024)"},
        {"a date-time is one day, half open", "2024/02/28", kXiTypeDateTime, "YYYY/MM/DD", false,
         "29(19(n,1:2024/02/28),20(n,1:2024/02/29))"},
        {"a day at the year's end", "31/12/2023", kXiTypeDateTime, "DD/MM/YYYY", false,
         "29(19(n,1:31/12/2023),20(n,1:01/01/2024))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Make(c.text, c.type, c.format, c.exact), c.shape);
        // Has to follow the Make call above, which creates the receiver read here.
        EXPECT_EQ(errors->GetCode(), 0);
    }
    // A text holding a comparison is never turned into a pattern.
    EXPECT_EQ(Make("a<3", kXiTypeVarString).substr(0, 3), "20(") << "parsed as it was typed";
}

// Two outcomes are kept apart. A text such as "31/02" fits the pattern but names no day, so it is
// refused with an error; "someday" does not fit the pattern at all and is taken as today, without
// an error.
TEST_F(FieldConditionTest, TextsTheFieldCannotTakeGiveNoCondition) {
    const struct {
        const char* name;
        const char* text;
        int32_t type;
        const char* format;
        bool error;
    } cases[] = {
        {"letters on a LongInt field", "x1", kXiTypeLongInt, "", true},
        {"a day beyond its month", "31/02", kXiTypeDate, "DD/MM", true},
        {"a quote that does not parse", "\"abc", kXiTypeVarString, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Make(c.text, c.type, c.format), "-");
        // Compares in both directions: an error that was not expected fails the row just as an
        // expected one that did not come.
        EXPECT_EQ(errors->GetCode() != 0, c.error);
    }
    // A date text that does not fit the format stands for today.
    XiDateTimeImp today(XiDateTimeImp::kModeNow);
    XiString text;
    // Formatted with the same pattern that Make receives, because the literal in the condition
    // carries the date as text in the field's format.
    today.Format(text, "DD/MM/YYYY");
    EXPECT_EQ(Make("someday", kXiTypeDate, "DD/MM/YYYY"), std::string("22(n,1:") + text.c_str() + ")");
    EXPECT_EQ(errors->GetCode(), 0);
}

// The names sqlite3 selects from the rows with the condition.
std::vector<std::string> SqliteNames(const std::vector<std::pair<const char*, int32_t>>& rows,
                                     const std::string& where) {
    // The script is passed to the shell inside single quotes, so its texts are written in double
    // quotes, which sqlite3 takes as string literals when they name no column. Names and where
    // clauses must therefore contain no single quote.
    std::string sql = "CREATE TABLE t(name TEXT, n INTEGER);";
    for (const auto& [name, n] : rows)
        sql += "INSERT INTO t VALUES(\"" + std::string(name) + "\"," + std::to_string(n) + ");";
    // Sorted by name because the caller compares whole vectors, so the view has to deliver its
    // records in the same order.
    sql += "SELECT name FROM t WHERE " + where + " ORDER BY name;";
    std::vector<std::string> names;
    // The database lives in memory, so nothing is left on disk. If no pipe can be opened the
    // result is an empty list, which the caller's check for a non-empty selection turns into a
    // failure.
    FILE* pipe = popen(("/usr/bin/sqlite3 :memory: '" + sql + "'").c_str(), "r");
    if (!pipe)
        return names;
    // Takes 127 characters at a time; a longer name would be split over several entries.
    char line[128];
    while (fgets(line, sizeof line, pipe)) {
        std::string name(line);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        names.push_back(name);
    }
    pclose(pipe);
    return names;
}

TEST_F(FieldConditionTest, AsAViewFilterItSelectsWhatSqliteSelects) {
    // The rows hold near misses for each case: "xabc" contains abc without starting with it, and
    // "ab" is shorter than the prefix. So "abc" selects abc and abcd, "42" selects ab and abd, and
    // ">2" selects ab, abd, b and xabc.
    const std::vector<std::pair<const char*, int32_t>> rows = {{"abc", 1}, {"abcd", 2}, {"xabc", 3},
                                                               {"ab", 42}, {"abd", 42}, {"b", 7}};
    XiDbTable names;
    shop->FindTable(names, XiString("Names"));
    ASSERT_TRUE(names.IsSet());
    ASSERT_TRUE(shop->BeginTransaction(false));
    for (const auto& [name, n] : rows) {
        XiDbRow row(new XiDbRowImp(*names));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(name));
        (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(n));
        ASSERT_TRUE(names->InsertRecord(*row, false));
    }
    // The rows are committed before a view reads them.
    ASSERT_TRUE(shop->EndTransaction(true));
    const struct {
        const char* name;
        const char* field;
        const char* text;
        int32_t type;
        std::string where;
    } cases[] = {
        {"a word: its prefix", "Names.Name", "abc", kXiTypeVarString, "name LIKE \"abc%\""},
        {"a number: equality", "Names.N", "42", kXiTypeLongInt, "n = 42"},
        {"a typed comparison", "Names.N", ">2", kXiTypeLongInt, "n > 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view per case, so no filter from the case before is still set.
        XiDbView view = XiMake<XiDbViewImp>(*names);
        view->Bind(context);
        XiExpr condition;
        MakeFieldCondition(condition, XiString(c.text), XiFieldConditionOptions{}, XiString(c.field),
                           TypeOf(c.type), context, XiMake<XiErrorImp>());
        ASSERT_TRUE(condition.IsSet());
        // The condition still holds names only. Binding resolves them in the context of the view's
        // own row group, and the view is given the bound form, not the condition itself. The
        // filter is set before First so that it applies from the first record on.
        ActionExpression filter;
        filter.Set(condition);
        ASSERT_TRUE(filter.Bind(XiResScope(view->GetRowGroup()->GetContext()), XiHandle<XiExprParserImp>()));
        view->SetFilter(filter.Bound);
        std::vector<std::string> got;
        XiDbRowGroup record;
        for (bool more = view->First(record); more && record.IsSet();) {
            got.emplace_back(record->GetFirstRow()->ColumnAt(0)->GetValue().AsString().c_str());
            // Next reads the current record while it fills the following one, so the two need
            // separate handles.
            XiDbRowGroup next;
            more = view->Next(record, next);
            record = next;
        }
        EXPECT_EQ(got, SqliteNames(rows, c.where));
        // Without this, two empty lists would count as agreement.
        EXPECT_FALSE(got.empty());
    }
}

// A typed day on a DateTime field selects the records of that day, as
// sqlite3 does with d >= X AND d < date(X, '+1 day') over the same times.
TEST_F(FieldConditionTest, ADayOnADateTimeFieldSelectsThatDayAsSqliteDoes) {
    // A database of its own with a DateTime field. Its key is Name, matching the ORDER BY name of
    // the sqlite3 query.
    XiDbDatabase diary = runtimetest::NewFileDatabase(
        *application,
        "Name( Diary ) Version( \"1.0\" ) Table { Name( Events ) Field { Name( Name ) DataType( VarString ) "
        "Length( 10 ) } Field { Name( D ) DataType( DateTime ) AllowNull( true ) } Key { Part( Name ) } }",
        fileengtest::FileDatabaseSchema(), dir / "diary", dbErrors);
    ASSERT_TRUE(diary.IsSet());
    XiDbTable events;
    diary->FindTable(events, XiString("Events"));
    ASSERT_TRUE(events.IsSet());
    struct Moment {
        const char* name;
        int32_t year, month, day, hour, minute;
    };
    // The times sit on both edges of 28 February 2024: one minute before it, its first minute, its
    // last minute, and midnight of the next day. The entry "year" has the same day and month in
    // 2023, so a comparison that ignored the year would be caught.
    const std::vector<Moment> moments = {
        {"before", 2024, 2, 27, 23, 59}, {"midnight", 2024, 2, 28, 0, 0}, {"noon", 2024, 2, 28, 12, 0},
        {"late", 2024, 2, 28, 23, 59},   {"next", 2024, 2, 29, 0, 0},     {"year", 2023, 2, 28, 12, 0},
    };
    std::string sql = "CREATE TABLE t(name TEXT, d TEXT);";
    ASSERT_TRUE(diary->BeginTransaction(false));
    for (const Moment& m : moments) {
        XiDbRow row(new XiDbRowImp(*events));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(m.name));
        // Checked, unlike the name above, because D allows null: a refused date could otherwise be
        // stored as null and simply not be selected.
        ASSERT_TRUE(row->ColumnAt(1)->GetValue()->AssignFrom(
            XiValue(XiMake<XiDateTimeImp>(m.year, m.month, m.day, m.hour, m.minute, 0, 0))));
        ASSERT_TRUE(events->InsertRecord(*row, false));
        char line[128];
        // Every part is padded with zeros, so that comparing the texts in sqlite3 gives the order
        // of the times.
        std::snprintf(line, sizeof line, "INSERT INTO t VALUES(\"%s\",\"%04d-%02d-%02d %02d:%02d:00\");",
                      m.name, m.year, m.month, m.day, m.hour, m.minute);
        sql += line;
    }
    ASSERT_TRUE(diary->EndTransaction(true));
    // The bounds are texts too. "2024-02-28 00:00:00" is longer than "2024-02-28" and sorts after
    // it, so midnight is in; date() gives "2024-02-29", and "2024-02-29 00:00:00" sorts after
    // that, so the next midnight is out.
    sql += "SELECT name FROM t WHERE d >= \"2024-02-28\" AND d < date(\"2024-02-28\", \"+1 day\") ORDER BY "
           "name;";
    std::vector<std::string> theirs;
    if (FILE* pipe = popen(("/usr/bin/sqlite3 :memory: '" + sql + "'").c_str(), "r")) {
        char line[128];
        while (fgets(line, sizeof line, pipe)) {
            std::string name(line);
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
                name.pop_back();
            theirs.push_back(name);
        }
        pclose(pipe);
    }
    // Pins the reference answer first, so the comparison further down cannot pass against an empty
    // list from an sqlite3 that did not run.
    ASSERT_EQ(theirs, (std::vector<std::string>{"late", "midnight", "noon"})) << "sqlite3 answers";
    // The day in the process-wide date pattern.
    XiDbView view = XiMake<XiDbViewImp>(*events);
    view->Bind(context);
    XiExpr condition;
    MakeFieldCondition(condition, XiString("2024/02/28"), XiFieldConditionOptions{}, XiString("Events.D"),
                       TypeOf(kXiTypeDateTime), context, XiMake<XiErrorImp>());
    ASSERT_TRUE(condition.IsSet());
    ActionExpression filter;
    filter.Set(condition);
    ASSERT_TRUE(filter.Bind(XiResScope(view->GetRowGroup()->GetContext()), XiHandle<XiExprParserImp>()));
    view->SetFilter(filter.Bound);
    std::vector<std::string> ours;
    XiDbRowGroup record;
    for (bool more = view->First(record); more && record.IsSet();) {
        ours.emplace_back(record->GetFirstRow()->ColumnAt(0)->GetValue().AsString().c_str());
        XiDbRowGroup next;
        more = view->Next(record, next);
        record = next;
    }
    EXPECT_EQ(ours, theirs);
    // Released from the user to the owner: the view reads the table, and the table belongs to the
    // database.
    view.Reset();
    events.Reset();
    diary.Reset();
}

} // namespace
