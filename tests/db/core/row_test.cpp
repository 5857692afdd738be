/*
 * Checks how database rows hold, find, copy and compare their columns, and how one value is copied
 * onto another. Most tests build small integer rows with IntRow, run one row operation, and read
 * the result back through IntAt and NullAt; tests that need fields, keys or a limited field list
 * build a table first. Two kinds of sharing run through the cases: rows may share a record class,
 * and an attached column is one object held by two rows, so many checks compare object identity
 * and not only contents. Operations that refuse their input are also checked for leaving the row
 * unchanged. The last part compares the direct column copy with the value's own assignment, used
 * as the reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/date_time.h"
#include "db/core/access_row.h"
#include "db/core/row.h"
#include "tests/db/core/db_test_support.h"

namespace {

using dbtest::DbTest;
using dbtest::TestTable;

XiValueType TypeOf(int32_t code) {
    return XiMake<XiValueTypeImp>(code);
}

// A row of LongInt columns named by the letters, values as given (a null
// for each -1).
XiDbRow IntRow(const char* names, std::vector<int32_t> values) {
    // The values list must be at least as long as the names, since it is indexed by the position
    // in names without a check. Extra values are ignored.
    XiDbRow row(new XiDbRowImp());
    for (int32_t i = 0; names[i]; ++i) {
        EXPECT_TRUE(row->AddColumn(XiString(std::string(1, names[i]).c_str()), TypeOf(kXiTypeLongInt), false,
                                   XiHandle<XiDbColumnInfoImp>()));
        // The column has just been appended, so it stands at index i; this holds only while the
        // names contain no duplicate, because a refused column would shift the later ones.
        const XiValue& value = row->ColumnAt(i)->GetValue();
        // Any negative number gives a null, not only -1, so a row built here cannot hold a
        // negative value. XiValue(value) in the other branch is a second handle to the same value
        // object, which is why assigning through the temporary changes the column.
        if (values[i] < 0)
            value->SetNull(true);
        else
            XiValue(value).AssignValue(XiValue(values[i]));
    }
    return row;
}

int32_t IntAt(const XiDbRowImp& row, int32_t index) {
    return XiValue(row.ColumnAt(index)->GetValue()).AsLongInt();
}

bool NullAt(const XiDbRowImp& row, int32_t index) {
    return row.ColumnAt(index)->GetValue()->IsNull();
}

TEST(RowTest, NamesAreFoundWithoutCaseAndADuplicateChangesNothing) {
    XiDbRow row = IntRow("AB", {1, 2});
    // Comparing addresses proves that the lookup returns the row's own column object and not an
    // equal copy.
    EXPECT_EQ(row->FindColumn(XiString("a")).Get(), row->ColumnAt(0));
    EXPECT_TRUE(row->FindColumn(XiString("Z")).IsEmpty());

    // The third argument says whether a duplicate name is allowed. With false, "b" collides with
    // "B" despite the different case and the different type.
    EXPECT_FALSE(
        row->AddColumn(XiString("b"), TypeOf(kXiTypeVarString), false, XiHandle<XiDbColumnInfoImp>()));
    EXPECT_EQ(row->GetColumnCount(), 2);
    // The class's declarations are counted as well as the columns: a refused column must not leave
    // a declaration behind, or the two lists would no longer match by position.
    EXPECT_EQ(row->GetRecordClass()->GetDeclarationCount(), 2);
    EXPECT_EQ(IntAt(*row, 1), 2);

    // Allowed, the second column of the name exists, yet the name finds the first.
    EXPECT_TRUE(row->AddColumn(XiString("b"), TypeOf(kXiTypeVarString), true, XiHandle<XiDbColumnInfoImp>()));
    EXPECT_EQ(row->GetColumnCount(), 3);
    // Index 1 is the original B and index 2 the new one. A lookup that took the last match would
    // return index 2.
    EXPECT_EQ(row->FindColumn(XiString("B")).Get(), row->ColumnAt(1));
    // The row's object holds the columns as its variables, in order.
    EXPECT_EQ(row->GetVariableContext()->GetVariableCount(), 3);
    // The variable and the column's variable must be one object, so that a value set through
    // either is seen through the other.
    EXPECT_TRUE(row->GetVariableContext()->GetVariable(2).SameObject(row->ColumnAt(2)->GetVariable()));
}

TEST(RowTest, ACopyHasTheStructureWithItsOwnValues) {
    XiDbRow source = IntRow("AB", {1, 2});
    XiDbRow copy(new XiDbRowImp(*source));
    ASSERT_EQ(copy->GetColumnCount(), 2);
    // The copy shares the record class and the column info with its source by identity; only the
    // value objects are separate, as the SameObject check that expects false shows.
    EXPECT_TRUE(copy->GetRecordClass().SameObject(source->GetRecordClass()));
    EXPECT_TRUE(copy->ColumnAt(0)->GetInfo().SameObject(source->ColumnAt(0)->GetInfo()));
    EXPECT_STREQ(copy->ColumnAt(1)->GetName().c_str(), "B");
    EXPECT_FALSE(copy->ColumnAt(0)->GetValue().SameObject(source->ColumnAt(0)->GetValue()));
    EXPECT_TRUE(copy->HasSameColumnTypes(*source));

    // Values are copied explicitly before the rows are expected to compare equal; the checks above
    // concern structure only.
    copy->CopyValuesFrom(*source);
    EXPECT_EQ(copy->Compare(*source), 0);
    // Writing 9 into the copy must leave the source's 1 alone. The comparison then stops at the
    // first column with 9 > 1, which gives 1.
    XiValue(copy->ColumnAt(0)->GetValue()).AssignValue(XiValue(int32_t(9)));
    EXPECT_EQ(IntAt(*source, 0), 1);
    EXPECT_EQ(copy->Compare(*source), 1);
}

TEST(RowTest, CopyingFromAShorterRowNullsOrKeepsTheSurplus) {
    XiDbRow shorter = IntRow("A", {7});
    XiDbRow all = IntRow("AB", {1, 2});
    // CopyValuesFrom makes the target match the source: A takes 7, and B, which has no counterpart
    // in the shorter row, loses its 2 and becomes null.
    all->CopyValuesFrom(*shorter);
    EXPECT_EQ(IntAt(*all, 0), 7);
    EXPECT_TRUE(NullAt(*all, 1));

    XiDbRow changed = IntRow("AB", {1, 2});
    // CopyChangedValuesFrom treats a missing source column as no change, so A becomes 7 while B
    // keeps its 2.
    changed->CopyChangedValuesFrom(*shorter);
    EXPECT_EQ(IntAt(*changed, 0), 7);
    EXPECT_EQ(IntAt(*changed, 1), 2);

    // Given the row itself, neither does anything.
    changed->CopyValuesFrom(*changed);
    // With source and target the same row, a copy that cleared the target before reading would
    // lose the values, so B must still be 2.
    changed->CopyChangedValuesFrom(*changed);
    EXPECT_EQ(IntAt(*changed, 1), 2);
    EXPECT_FALSE(shorter->HasSameColumnTypes(*all));
}

TEST(RowTest, ComparisonPutsNullsFirstAndStopsAtTheFirstDifference) {
    // Here -1 stands for null, as in IntRow. In the second case the B columns alone would give 1
    // (9 > 1), but A has already decided with null before 0. Using 0 there also shows that a null
    // is not treated as a zero.
    struct Case {
        const char* name;
        std::vector<int32_t> mine;
        std::vector<int32_t> theirs;
        int32_t expected;
    } cases[] = {
        {"null equals null, then 1 < 2", {-1, 1}, {-1, 2}, -1},
        {"null before a value whatever follows", {-1, 9}, {0, 1}, -1},
        {"a value after null", {0, 1}, {-1, 9}, 1},
        {"all equal", {3, 4}, {3, 4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IntRow("AB", c.mine)->Compare(*IntRow("AB", c.theirs)), c.expected);
    }
    // A text column against a boolean cannot be compared: 2 ends it.
    XiDbRow text(new XiDbRowImp()), flag(new XiDbRowImp());
    // The pair built here is a Binary column against a Date column.
    ASSERT_TRUE(text->AddColumn(XiString("A"), TypeOf(kXiTypeBinary), false, {}));
    ASSERT_TRUE(flag->AddColumn(XiString("A"), TypeOf(kXiTypeDate), false, {}));
    XiValue(flag->ColumnAt(0)->GetValue()).AssignValue(XiValue(XiHandle<XiDateTimeImp>(new XiDateTimeImp())));
    // Both sides have to be non-null here; otherwise the rule that puts nulls first could settle
    // the order before the types are looked at.
    text->ColumnAt(0)->GetValue()->SetNull(false);
    EXPECT_EQ(text->Compare(*flag), kXiNotComparable);
    // The other row lacks a column: no comparison, no read past it.
    EXPECT_EQ(IntRow("AB", {1, 2})->Compare(*IntRow("A", {1})), kXiNotComparable);
}

TEST_F(DbTest, KeyPartsCompareInTheirDirectionAndOnlyInsideTheRows) {
    XiDbTable table(new TestTable("T"));
    XiDbField a(new XiDbFieldImp(XiString("A"), TypeOf(kXiTypeLongInt)));
    XiDbField b(new XiDbFieldImp(XiString("B"), TypeOf(kXiTypeLongInt)));
    // The order of the AddField calls matters: A becomes the table's first field and B its second,
    // matching the columns of the rows built by IntRow("AB", ...).
    ASSERT_TRUE(table->AddField(a, true));
    ASSERT_TRUE(table->AddField(b, true));
    XiDbRow low = IntRow("AB", {1, 5}), high = IntRow("AB", {1, 6});

    XiHandleArray parts(10);
    // The second argument is the direction flag: false keeps the natural order, true reverses it.
    parts.Append(XiMake<XiDbIndexFieldImp>(a, false));
    parts.Append(XiMake<XiDbIndexFieldImp>(b, true));
    // A ties at 1, so B decides: 5 < 6 would give -1, and the reversed direction of B turns it
    // into 1. Swapping the rows gives the opposite sign, and a row against itself gives 0.
    EXPECT_EQ(low->CompareByKeyParts(XiHandleArrayConstIterator(parts), *high), 1);
    EXPECT_EQ(high->CompareByKeyParts(XiHandleArrayConstIterator(parts), *low), -1);
    EXPECT_EQ(low->CompareByKeyParts(XiHandleArrayConstIterator(parts), *low), 0);

    // A part whose field stands past the rows' columns.
    XiDbField c(new XiDbFieldImp(XiString("C"), TypeOf(kXiTypeLongInt)));
    // C becomes the table's third field, at index 2, while both rows have columns at 0 and 1 only.
    // The key part must give kXiNotComparable and not read past the columns.
    ASSERT_TRUE(table->AddField(c, true));
    XiHandleArray outside(10);
    outside.Append(XiMake<XiDbIndexFieldImp>(c, true));
    EXPECT_EQ(low->CompareByKeyParts(XiHandleArrayConstIterator(outside), *high), kXiNotComparable);
}

TEST(RowTest, ResetGivesEachColumnItsOwnCopyOfTheDefault) {
    XiValue defaultValue(int32_t(42));
    // The info carries the default 42. It is passed only to column B; column A is made by IntRow
    // with an empty info handle and so has no default.
    auto info = XiMake<XiDbColumnInfoImp>(XiString("Qty"), XiString(), true, defaultValue, XiString());
    XiDbRow row = IntRow("A", {1});
    ASSERT_TRUE(row->AddColumn(XiString("B"), TypeOf(kXiTypeLongInt), false, info));
    XiValue(row->ColumnAt(1)->GetValue()).AssignValue(XiValue(int32_t(3)));
    defaultValue.AssignValue(XiValue(int32_t(0))); // the info keeps its own copy
    // The reset gives A a null for want of a default, and replaces B's 3 with 42. The 0 assigned
    // to defaultValue just before must not show up here.
    row->ResetColumns();
    EXPECT_TRUE(NullAt(*row, 0));
    EXPECT_EQ(IntAt(*row, 1), 42);
    // If the reset had put the info's own value object into the column, this 5 would overwrite the
    // default and the next reset would give 5 instead of 42.
    XiValue(row->ColumnAt(1)->GetValue()).AssignValue(XiValue(int32_t(5)));
    EXPECT_EQ(XiValue(info->GetDefaultValue()).AsLongInt(), 42);
}

TEST(RowTest, CompactDateTextsAreCheckedBeforeTheyAreRead) {
    // The accepted forms have a fixed length: 8 digits for a date, 9 for a time with milliseconds,
    // and 17 for both joined. "2024O131" has the right length but a letter O in the place of a
    // zero, so a length check alone would let it through.
    struct Case {
        const char* name;
        int32_t code;
        const char* text;
        bool accepted;
        const char* shown; // "null", or the date key / time key / sort key read back
    } cases[] = {
        {"date", kXiTypeDate, "20240131", true, "20240131"},
        {"time", kXiTypeTime, "235958123", true, "235958123"},
        {"date and time", kXiTypeDateTime, "20240131235958123", true, "20240131235958123"},
        {"empty makes null", kXiTypeDate, "", true, "null"},
        {"date too short", kXiTypeDate, "2024013", false, "unchanged"},
        {"date with a letter", kXiTypeDate, "2024O131", false, "unchanged"},
        {"time too long", kXiTypeTime, "2359581234", false, "unchanged"},
        {"date-time without its time", kXiTypeDateTime, "20240131", false, "unchanged"},
    };
    // One scope serves all the cases, because the expressions are plain values.
    auto scope = XiMake<XiResVariableContextImp>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbRow row(new XiDbRowImp());
        ASSERT_TRUE(row->AddColumn(XiString("D"), TypeOf(c.code), false, {}));
        XiDbColumnImp* column = row->ColumnAt(0);
        // The column starts with a date that differs from those in the cases, so a text that was
        // refused but partly stored would be noticed.
        XiValue before(XiHandle<XiDateTimeImp>(new XiDateTimeImp(1999, 12, 31, 1, 2, 3, 4)));
        XiValue(column->GetValue()).AssignValue(before);
        // The text is read back from the column after the assignment, not taken from before, so
        // the later comparison uses the form the column itself gives the value.
        XiString beforeText = XiValue(column->GetValue()).AsString();

        EXPECT_EQ(column->SetFromExpression(XiExpr(XiValue(c.text)), scope), c.accepted);
        const XiValue& value = column->GetValue();
        if (std::string(c.shown) == "null") {
            EXPECT_TRUE(value->IsNull());
        } else if (std::string(c.shown) == "unchanged") {
            EXPECT_STREQ(XiValue(value).AsString().c_str(), beforeText.c_str());
        } else {
            XiHandle<XiDateTimeImp> date = value->GetDateTime();
            // ASSERT ends the whole test here, which keeps the calls below from going through an
            // unset date.
            ASSERT_TRUE(date.IsSet());
            // The key read back depends on the column type: the date key for Date, the time key
            // for Time, and the sort key, which is both together, for DateTime.
            XiString key = c.code == kXiTypeDate
                               ? date->GetDateKey()
                               : (c.code == kXiTypeTime ? date->GetTimeKey() : date->GetSortKey());
            EXPECT_STREQ(key.c_str(), c.shown);
            // A Date column has no time part and a Time column no date part. For DateTime both
            // expected values are false, so both parts must be present.
            EXPECT_EQ(date->IsTimeNull(), c.code == kXiTypeDate);
            EXPECT_EQ(date->IsDateNull(), c.code == kXiTypeTime);
        }
    }
    // Any other column takes the value as it comes, converted to its type.
    XiDbRow row = IntRow("N", {1});
    // The text "12" goes into a LongInt column and is read back as the number 12; the digit-count
    // rules above do not apply.
    EXPECT_TRUE(row->ColumnAt(0)->SetFromExpression(XiExpr(XiValue("12")), scope));
    EXPECT_EQ(IntAt(*row, 0), 12);
}

TEST_F(DbTest, RowsOfATableShareItsClassAndGetAColumnForEveryField) {
    XiDbTable table = ReadTable("Name( Orders )\n"
                                "Field { Name( Id ) DataType( LongInt ) }\n"
                                "Field { Name( Note ) DataType( VarString ) Heading( \"The note\" ) }\n");
    ASSERT_TRUE(Errors().empty());
    XiDbRow first(new XiDbRowImp(*table)), second(new XiDbRowImp(*table));
    // Two rows built separately from one table must hold the very same class object, not two equal
    // ones.
    EXPECT_TRUE(first->GetRecordClass().SameObject(second->GetRecordClass()));
    XiString className;
    first->GetRecordClass()->GetName(className);
    EXPECT_STREQ(className.c_str(), "Orders");
    EXPECT_TRUE(first->GetRecordClass()->IsRecordClass());
    ASSERT_EQ(first->GetColumnCount(), 2);
    EXPECT_EQ(first->ColumnAt(0)->GetDataType(), kXiTypeLongInt);
    // The lookup ignores case here too, and the heading from the field's definition must have
    // reached the column's info.
    EXPECT_STREQ(first->FindColumn(XiString("note"))->GetInfo()->GetHeading().c_str(), "The note");

    // A field added after the class was made still gets a column with a value.
    ASSERT_TRUE(
        table->AddField(XiDbField(new XiDbFieldImp(XiString("Extra"), TypeOf(kXiTypeLongInt))), true));
    // By now the shared class exists with two declarations. The new row must still get a third
    // column, with a value object in it, for the field added later.
    XiDbRow third(new XiDbRowImp(*table));
    ASSERT_EQ(third->GetColumnCount(), 3);
    ASSERT_TRUE(third->ColumnAt(2)->GetValue().IsSet());
    EXPECT_EQ(third->FindColumn(XiString("Extra")).Get(), third->ColumnAt(2));
    // An older row of the class sees the declaration but has no such column.
    EXPECT_TRUE(first->FindColumn(XiString("Extra")).IsEmpty());
}

// Two rows of one class each grow a column of their own. Each row, and a
// copy of each made afterwards (as undo and change entries copy rows), must
// name and hold its own columns; neither row finds the other's column.
TEST_F(DbTest, RowsOfOneClassGrowColumnsOfTheirOwn) {
    XiDbTable table = ReadTable("Name( Orders )\n"
                                "Field { Name( Id ) DataType( LongInt ) }\n"
                                "Field { Name( Code ) DataType( VarString ) }\n");
    ASSERT_TRUE(Errors().empty());
    // Both rows of a pair begin with the same class. One pair gets it by copying a row, the other
    // by building two rows from a table, so both ways of sharing are covered.
    struct Pair {
        const char* label;
        XiDbRow first;
        XiDbRow second;
    };
    XiDbRow source = IntRow("AB", {1, 2});
    Pair pairs[] = {
        {"a row and its copy", source, XiDbRow(new XiDbRowImp(*source))},
        {"two rows of a table", XiDbRow(new XiDbRowImp(*table)), XiDbRow(new XiDbRowImp(*table))},
    };
    for (Pair& pair : pairs) {
        SCOPED_TRACE(pair.label);
        // Without a shared class at the start the checks below would prove nothing, so this is
        // asserted first.
        ASSERT_TRUE(pair.first->GetRecordClass().SameObject(pair.second->GetRecordClass()));
        // Both rows grow at index 2, one with Qty as a LongInt and the other with Note as a
        // VarString. If they went on sharing one list of declarations, position 2 would have the
        // wrong name or type for one of them.
        ASSERT_TRUE(pair.first->AddColumn(XiString("Qty"), TypeOf(kXiTypeLongInt), false,
                                          XiHandle<XiDbColumnInfoImp>()));
        XiValue(pair.first->ColumnAt(2)->GetValue()).AssignValue(XiValue(int32_t(7)));
        ASSERT_TRUE(pair.second->AddColumn(XiString("Note"), TypeOf(kXiTypeVarString), false,
                                           XiHandle<XiDbColumnInfoImp>()));
        XiValue(pair.second->ColumnAt(2)->GetValue()).AssignValue(XiValue(XiString("late")));

        struct Expected {
            XiDbRowImp* row;
            const char* own;
            const char* other;
            const char* text;
        };
        const Expected rows[] = {{pair.first.Get(), "Qty", "Note", "7"},
                                 {pair.second.Get(), "Note", "Qty", "late"}};
        for (const Expected& expected : rows) {
            SCOPED_TRACE(expected.own);
            XiDbRowImp& row = *expected.row;
            ASSERT_EQ(row.GetColumnCount(), 3);
            EXPECT_EQ(row.FindColumn(XiString(expected.own)).Get(), row.ColumnAt(2));
            EXPECT_TRUE(row.FindColumn(XiString(expected.other)).IsEmpty());
            EXPECT_STREQ(row.ColumnAt(2)->GetName().c_str(), expected.own);
            // The lookup through the variable context must reach the same object as the column at
            // index 2, so that names resolve alike by either route.
            EXPECT_EQ(row.GetVariableContext()->LookupVariable(XiString(expected.own)).Get(),
                      row.ColumnAt(2)->GetVariable().Get());

            // The copy is made after the row has grown. It must take the row's present class with
            // three columns, and its values follow through CopyValuesFrom.
            XiDbRow copy(new XiDbRowImp(row));
            copy->CopyValuesFrom(row);
            ASSERT_EQ(copy->GetColumnCount(), 3);
            EXPECT_TRUE(copy->HasSameColumnTypes(row));
            EXPECT_EQ(copy->Compare(row), 0);
            for (int32_t i = 0; i < 3; ++i)
                EXPECT_STREQ(copy->ColumnAt(i)->GetName().c_str(), row.ColumnAt(i)->GetName().c_str());
            XiDbColumn found = copy->FindColumn(XiString(expected.own));
            ASSERT_TRUE(found.IsSet());
            EXPECT_STREQ(XiValue(found->GetValue()).AsString().c_str(), expected.text);
            EXPECT_TRUE(copy->FindColumn(XiString(expected.other)).IsEmpty());
        }
    }
    // A row that holds its class alone keeps it while it grows.
    const XiDbRecordClassImp* own = source->GetRecordClass().Get();
    ASSERT_TRUE(
        source->AddColumn(XiString("More"), TypeOf(kXiTypeLongInt), false, XiHandle<XiDbColumnInfoImp>()));
    EXPECT_EQ(source->GetRecordClass().Get(), own);
    // The source already has A, B and the Qty it gained as the first row of its pair, so More
    // lands at index 3.
    EXPECT_EQ(source->FindColumn(XiString("More")).Get(), source->ColumnAt(3));
    // A row of the table made afterwards has the table's columns only.
    XiDbRow later(new XiDbRowImp(*table));
    // Growing single rows must not reach the table's class: a new row has just Id and Code.
    ASSERT_EQ(later->GetColumnCount(), 2);
    EXPECT_TRUE(later->FindColumn(XiString("Qty")).IsEmpty());
    EXPECT_TRUE(later->FindColumn(XiString("Note")).IsEmpty());
}

TEST(RowTest, AttachedColumnsAndQualifiedNamesKeepLookupsWorking) {
    XiDbRow orders = IntRow("AB", {1, 2});
    XiDbRow view = IntRow("C", {3});
    // The lookup in the other row ignores case. The column is appended after the view's own C, at
    // index 1.
    EXPECT_TRUE(view->AttachColumn(*orders, XiString("b")));
    // This is refused because the view already has a B; the next call is refused because orders
    // has no Z. Neither adds a column, so the count stays at 2.
    EXPECT_FALSE(view->AttachColumn(*orders, XiString("B")));
    EXPECT_FALSE(view->AttachColumn(*orders, XiString("Z")));
    ASSERT_EQ(view->GetColumnCount(), 2);
    // The same column object: a value written through one row shows in the other.
    XiValue(view->ColumnAt(1)->GetValue()).AssignValue(XiValue(int32_t(20)));
    EXPECT_EQ(IntAt(*orders, 1), 20);
    EXPECT_EQ(view->FindColumn(XiString("B")).Get(), view->ColumnAt(1));

    XiDbRow row = IntRow("AB", {1, -1});
    // The columns are renamed to "T.A" and "T.B", yet a lookup by the bare name must go on finding
    // them.
    row->QualifyColumnNames(XiString("T"));
    EXPECT_STREQ(row->ColumnAt(0)->GetName().c_str(), "T.A");
    EXPECT_EQ(row->FindColumn(XiString("a")).Get(), row->ColumnAt(0));
    // The text is name(value) and a space for each column, the last one included; the null in B
    // shows as empty parentheses.
    EXPECT_STREQ(row->GetValuesText().c_str(), "T.A(1) T.B() ");
}

// A database whose access rows may be limited to listed fields.
class ListingDatabase : public XiDbDatabaseImp {
public:
    ListingDatabase() : XiDbDatabaseImp(XiString("Listing")) {}
    bool AllowsAccessRowOption() const override { return true; }
};

// Listing a field the table's row lacks (a field of another table) changes
// nothing, with or without a primary key, first or after listed fields.
TEST(AccessRowTest, AFieldTheTableLacksLeavesTheRowAsItWas) {
    // The handle is declared outside the loop so that the database outlives the tables, which are
    // given a raw pointer to it.
    XiHandle<ListingDatabase> database(new ListingDatabase);
    // Listing B narrows the row to B, plus the key field A when there is a key: "R.B " without it,
    // "R.A R.B " with it. If the stranger comes first, nothing has been listed yet, so all three
    // columns must remain.
    struct Case {
        const char* name;
        bool keyed;
        bool listFirst;        // B listed before the stranger
        const char* columns;   // the row's columns afterwards
    } cases[] = {
        {"no key, stranger first", false, false, "R.A R.B R.C "},
        {"key, stranger first", true, false, "R.A R.B R.C "},
        {"no key, after a listed field", false, true, "R.B "},
        {"key, after a listed field", true, true, "R.A R.B "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbTable table(new TestTable("T", database.Get()));
        for (const char* name : {"A", "B", "C"})
            ASSERT_TRUE(table->AddField(XiDbField(new XiDbFieldImp(XiString(name), TypeOf(kXiTypeLongInt))), true));
        if (c.keyed) {
            XiDbKey key(new XiDbKeyImp(XiString("Primary"), false));
            // The key holds A only, and A is never listed, so its presence in the last case comes
            // from the key alone.
            key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
            ASSERT_TRUE(table->AddKey(key));
        }
        XiDbTable other(new TestTable("Other", database.Get()));
        // Four fields are needed here: the one listed below, W, stands at index 3, past the last
        // field of T at index 2. A lookup by position alone would run outside the table's row.
        for (const char* name : {"X", "Y", "Z", "W"})
            ASSERT_TRUE(other->AddField(XiDbField(new XiDbFieldImp(XiString(name), TypeOf(kXiTypeLongInt))), true));
        // "R" is the name that goes in front of the column names, which is why they read "R.A" and
        // not "T.A".
        XiDbAccessRowImp access(XiString("R"), *table);
        if (c.listFirst)
            access.AddField(XiDbField(table->FieldAt(1)));
        access.AddField(XiDbField(other->FieldAt(3)));
        std::string columns;
        for (int32_t i = 0; i < access.GetRow()->GetColumnCount(); ++i)
            columns += std::string(access.GetRow()->ColumnAt(i)->GetName().c_str()) + " ";
        EXPECT_EQ(columns, c.columns);
    }
}

} // namespace

// A record read copies every column through XiDbCopyColumnValue; the target
// must end exactly as the value's own assignment leaves it, whether the
// direct store or the general conversion takes the pair.
namespace {
namespace column_copy {

// Describes one value to build. The text pointer is borrowed, so the string behind it must live
// until Make has run.
struct Side {
    int32_t code;
    int32_t decimals; // Numeric only
    const char* text; // set through its text form; null: a null value
};

XiValue Make(const Side& side) {
    // Only Numeric needs a type with its own decimals; the other types are made from the code
    // alone and ignore the decimals field.
    XiValue value(side.code == kXiTypeNumeric ? XiMake<XiValueTypeImp>(XiString("N"), kXiTypeNumeric, side.decimals)
                                              : XiMake<XiValueTypeImp>(side.code));
    if (!side.text)
        value->SetNull(true);
    else
        (void)value->SetFromData(kXiTypeVarString, side.text);
    return value;
}

// Stores the number from its bytes and not through a text, so the sign of a zero and a NaN arrive
// as given.
XiValue MakeDouble(double number) {
    XiValue value(XiMake<XiValueTypeImp>(kXiTypeDouble));
    (void)value->SetFromData(kXiTypeDouble, &number);
    return value;
}

// The ASSERT checks leave only this function, so after a failure the caller goes on with its next
// case.
void ExpectSameState(const XiValue& copied, const XiValue& assigned) {
    ASSERT_EQ(copied->GetTypeCode(), assigned->GetTypeCode());
    EXPECT_EQ(copied->IsNull(), assigned->IsNull());
    EXPECT_EQ(copied->IsInitialised(), assigned->IsInitialised());
    // A value with a text is judged by text, noted length and buffer size, then the function
    // returns: bytes beyond the terminator are not compared.
    if (const char* text = assigned->GetText()) {
        EXPECT_STREQ(copied->GetText(), text);
        // The length the copy noted is the one a measure gives.
        EXPECT_EQ(copied->LengthOfText(copied->GetText()), static_cast<int32_t>(std::strlen(text)));
        // The buffer is sized to the text as the conversion sizes it.
        EXPECT_EQ(copied->GetLength(), assigned->GetLength());
        return;
    }
    // A null has no contents to compare; the matching null and initialised flags are enough.
    if (assigned->IsNull())
        return;
    // Fixed-size numbers: the very same bits (a negative zero, a NaN).
    ASSERT_EQ(copied->GetLength(), assigned->GetLength());
    EXPECT_EQ(std::memcmp(copied->DataPointer(), assigned->DataPointer(), static_cast<size_t>(assigned->GetLength())),
              0);
}

} // namespace column_copy
} // namespace

TEST(RowTest, AColumnCopyLeavesTheTargetAsItsAssignmentWould) {
    using column_copy::Side;
    // Must outlive the case table, which keeps only pointers to its characters.
    const std::string longText(70, 'q');
    // The target's old contents matter as much as the source: old and new texts of different
    // lengths test resizing, and a null target tests that its null flag is cleared. The pairs of
    // unlike types cover the general conversion.
    struct Case {
        const char* name;
        Side source;
        Side target; // the target's type and what it held before
    } cases[] = {
        {"LongInt over LongInt", {kXiTypeLongInt, 0, "-42"}, {kXiTypeLongInt, 0, "7"}},
        {"null LongInt over LongInt", {kXiTypeLongInt, 0, nullptr}, {kXiTypeLongInt, 0, "7"}},
        {"LongInt over a null LongInt", {kXiTypeLongInt, 0, "5"}, {kXiTypeLongInt, 0, nullptr}},
        {"short text over a long one", {kXiTypeVarString, 0, "abc"}, {kXiTypeVarString, 0, longText.c_str()}},
        {"long text over a short one", {kXiTypeVarString, 0, longText.c_str()}, {kXiTypeVarString, 0, "x"}},
        {"empty text", {kXiTypeVarString, 0, ""}, {kXiTypeVarString, 0, "held"}},
        {"text of the same length", {kXiTypeVarString, 0, "bcd"}, {kXiTypeVarString, 0, "abc"}},
        {"null text over a text", {kXiTypeVarString, 0, nullptr}, {kXiTypeVarString, 0, "held"}},
        {"Double over Double", {kXiTypeDouble, 0, "2.5"}, {kXiTypeDouble, 0, "9"}},
        {"null Double over Double", {kXiTypeDouble, 0, nullptr}, {kXiTypeDouble, 0, "9"}},
        {"Double over a null Double", {kXiTypeDouble, 0, "-1e300"}, {kXiTypeDouble, 0, nullptr}},
        {"Double into LongInt", {kXiTypeDouble, 0, "3.7"}, {kXiTypeLongInt, 0, "1"}},
        {"text into LongInt", {kXiTypeVarString, 0, "12"}, {kXiTypeLongInt, 0, "1"}},
        {"unreadable text into Double", {kXiTypeVarString, 0, "x"}, {kXiTypeDouble, 0, "1"}},
        {"LongInt into text", {kXiTypeLongInt, 0, "31"}, {kXiTypeVarString, 0, "held"}},
        {"LongInt into Double", {kXiTypeLongInt, 0, "31"}, {kXiTypeDouble, 0, "1"}},
        {"Double into text", {kXiTypeDouble, 0, "0.125"}, {kXiTypeVarString, 0, "held"}},
        {"Numeric into Numeric of other decimals", {kXiTypeNumeric, 3, "1.2345"}, {kXiTypeNumeric, 1, "4"}},
        {"ShortInt over ShortInt", {kXiTypeShortInt, 0, "12"}, {kXiTypeShortInt, 0, "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XiValue source = column_copy::Make(c.source);
        // The two targets are built alike but separately, so one can take the direct copy and the
        // other the reference assignment from the same starting state.
        const XiValue copied = column_copy::Make(c.target);
        const XiValue assigned = column_copy::Make(c.target);
        XiDbCopyColumnValue(copied, source);
        assigned->Assign(source);
        column_copy::ExpectSameState(copied, assigned);
    }
    // Doubles whose bits a comparison would not tell apart.
    for (const double number : {-0.0, std::nan("")}) {
        SCOPED_TRACE(number);
        const XiValue source = column_copy::MakeDouble(number);
        const XiValue copied = column_copy::MakeDouble(1);
        const XiValue assigned = column_copy::MakeDouble(1);
        XiDbCopyColumnValue(copied, source);
        assigned->Assign(source);
        column_copy::ExpectSameState(copied, assigned);
        EXPECT_EQ(std::signbit(copied->GetStoredNumber()), std::signbit(number));
    }
    // A value copied onto itself keeps its text; an empty handle changes nothing.
    const XiValue text = column_copy::Make({kXiTypeVarString, 0, longText.c_str()});
    // Source and target share one buffer here. A copy that freed or resized the target before
    // reading the source would lose the 70 characters.
    XiDbCopyColumnValue(text, text);
    EXPECT_EQ(std::string(text->GetText()), longText);
    // The empty handle is tried first as the source and then as the target; in both cases the call
    // must return without going through it, and the text must survive.
    XiDbCopyColumnValue(text, XiValue());
    XiDbCopyColumnValue(XiValue(), text);
    EXPECT_EQ(std::string(text->GetText()), longText);
}
