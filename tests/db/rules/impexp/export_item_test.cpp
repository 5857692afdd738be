// The layout of exported values: separators, widths, alignment, quotes,
// escapes and line ends, as they reach a real file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "db/rules/impexp/export_item.h"
#include "db/rules/impexp/export_root.h"
#include "db/rules/impexp/export_values.h"
#include "tests/db/core/db_test_support.h"
#include "tests/db/rules/impexp/csv_read_back.h"

namespace {

// One value item of a case: its layout and the text it writes.
struct Value {
    // A borrowed pointer: the string it points to must outlive every use of the Value. Literals
    // do, and the test with generated texts keeps them in a vector of its own.
    const char* text;
    // Zero leaves SetWidth uncalled. Any other width cuts or pads the text to that many characters
    // and drops the separators on both sides.
    int32_t width = 0;
    bool quoted = false;
    bool right = false;
    bool separated = true; // false: a literal text item between values
};

// Gives each test a folder of its own and turns a list of values into the bytes of a finished
// file, so the cases compare whole outputs and not single calls on the writer.
class ExportLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place and returns a pointer into the same buffer. The
        // pattern therefore has to be a writable string, and folder_ takes its copy before the
        // pattern goes out of scope.
        std::string pattern = "/tmp/qnexportXXXXXX";
        folder_ = mkdtemp(pattern.data());
    }
    void TearDown() override {
        // The overload with an error code does not throw for a failed removal, so a leftover
        // folder cannot turn a passing test into a failing one.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // The bytes a run writes for the values.
    std::string Written(const std::vector<Value>& values, int32_t tabbed) {
        // The path is the same for each call within a test, so a second call replaces the first
        // one's output. Callers compare the returned bytes and do not go back to the file.
        const std::string path = folder_ + "/out.txt";
        ExportWriter writer;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so compiles
        // only in functions that return void.
        EXPECT_TRUE(writer.Open(path.c_str(), tabbed != 0));
        for (const Value& v : values) {
            // The item is made new for each value and has no parent. The writer is the one object
            // handed from value to value, so a separator that depends on the previous value needs
            // state that outlives the item.
            XiDbExportTextImp item(nullptr, XiString(v.text), v.separated);
            if (v.width)
                item.SetWidth(v.width);
            item.SetQuoted(v.quoted);
            item.SetRightAligned(v.right);
            item.Write(writer, XiDbProgressBar(), nullptr, tabbed);
        }
        // The file is complete only after Close, so it must come before the read below. Its result
        // counts too, since buffered bytes may meet their first write error here.
        EXPECT_TRUE(writer.Close());
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string folder_;
};

// Each layout is written in both modes. Untabbed, a quoted text gets backslash escapes; tabbed, a
// double quote is doubled and a tab becomes a space. Width decides whether escaping happens at
// all: a"b at width 3 fills its width and is escaped, while "b at width 3 is one short, so it is
// padded to three characters and put between quotes as it stands. Cutting works on the text alone:
// abcdefg at width 5 leaves abcde, with A and B directly beside it.
TEST_F(ExportLayoutTest, ValuesAreSeparatedFittedQuotedAndEscaped) {
    struct Case {
        const char* name;
        std::vector<Value> values;
        const char* comma;  // not tabbed
        const char* tabbed; // tabbed 1
    } cases[] = {
        {"separated", {{"A"}, {"B"}, {"C"}}, "A,B,C", "A\tB\tC"},
        {"a text clears the separator", {{"A"}, {"x", 0, false, false, false}, {"B"}}, "AxB", "AxB"},
        {"fixed width: no separator before or after",
         {{"A"}, {"abcdefg", 5}, {"B"}},
         "Aabcde"
         "B",
         "AabcdeB"},
        {"padded", {{"ab", 5}}, "ab   ", "ab   "},
        {"right aligned", {{"ab", 5, false, true}}, "   ab", "   ab"},
        {"quoted double quote", {{"a\"b", 0, true}}, "\"a\\\"b\"", "\"a\"\"b\""},
        {"quoted escapes", {{"t\tn\nb\\", 0, true}}, "\"t\\tn\\nb\\\\\"", "\"t n\nb\\\""},
        {"quoted at its width is escaped", {{"a\"b", 3, true}}, "\"a\\\"b\"", "\"a\"\"b\""},
        {"quoted and padded is not escaped", {{"\"b", 3, true}}, "\"\"b \"", "\"\"b \""},
        {"a null writes an empty text", {{"A"}, {""}, {"C", 0, true}}, "A,,\"C\"", "A\t\t\"C\""},
        {"line end text", {{"A"}, {"\n", 0, false, false, false}, {"B"}}, "A\r\nB", "A\r\nB"},
        {"a text starting a line keeps its rest", {{"\nrest"}}, "\r\nrest", "\r\nrest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(c.values, 0), c.comma);
        EXPECT_EQ(Written(c.values, 1), c.tabbed);
    }
}

// Short values are copied into the writer's buffer a byte at a time, long
// ones and those that would reach past the buffer's end go the general way:
// every byte must arrive either way, line feeds widened only in text mode.
TEST_F(ExportLayoutTest, ShortAndLongValuesAcrossTheBuffersEndKeepEveryByte) {
    // All texts are finished before any Value is made. Growing this vector moves the strings, and
    // a short string keeps its characters inside the object, so pointers taken during the loop
    // would dangle.
    std::vector<std::string> texts;
    for (int32_t i = 0; i < 10000; ++i) {
        // Every text starts with 'v', so none falls under the rule for a text that opens with a
        // line feed, which becomes CR LF even when tabbed. Every seventh text has a line feed
        // inside. Every fiftieth also gets a run of 70 to 100 L's, a line feed and five T's, so
        // text 0 is "v0", a line feed, "x", 70 L's, a line feed and "TTTTT".
        std::string text = "v" + std::to_string(i) + (i % 7 == 0 ? "\nx" : "");
        if (i % 50 == 0)
            text += std::string(70 + i % 40, 'L') + "\n" + std::string(5, 'T');
        texts.push_back(text);
    }
    // None of the values is separated, so the expected output is the plain concatenation of the
    // texts and a lost or doubled byte shifts everything after it.
    std::vector<Value> values;
    for (const std::string& text : texts)
        values.push_back({text.c_str(), 0, false, false, false});
    for (int32_t tabbed : {0, 1}) {
        SCOPED_TRACE(tabbed);
        std::string expected;
        for (const std::string& text : texts)
            for (char c : text) {
                // The expectation is built here byte by byte, without the writer. Only the
                // untabbed mode puts a carriage return before a line feed inside a text.
                if (c == '\n' && tabbed == 0)
                    expected += '\r';
                expected += c;
            }
        // Guards the test itself, because a smaller output might never reach the end of the
        // buffer. The texts come to 69,948 bytes tabbed and 71,577 with the carriage returns, so a
        // shorter loop or shorter texts could drop below the limit.
        ASSERT_GT(expected.size(), 65536u);
        EXPECT_EQ(Written(values, tabbed), expected);
    }
}

// The expected records are the same in both modes although the bytes differ: the quoted text is
// written with backslash escapes in one and with doubled quotes in the other. The empty value at
// the end of the second record still has its separator before it, which gives the closing '|' in
// "2|plain|".
TEST_F(ExportLayoutTest, WrittenFilesReadBackAsTheirDialect) {
    // Two records of a key, a quoted text with a comma, quotes and a
    // backslash, and a number.
    const std::vector<Value> values = {
        {"1"}, {"a, \"b\"\\c", 0, true}, {"2.5"}, {"\n", 0, false, false, false},
        {"2"}, {"plain", 0, true},       {""},    {"\n", 0, false, false, false}};
    for (int32_t tabbed : {0, 1}) {
        SCOPED_TRACE(tabbed);
        const std::string bytes = Written(values, tabbed);
        const std::string file = folder_ + "/back.txt";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the reader opens it.
        std::ofstream(file, std::ios::binary) << bytes;
        EXPECT_EQ(impexptest::ReadBackThroughCsv(folder_, file, tabbed != 0),
                  "1|a, \"b\"\\c|2.5\n2|plain|\n");
    }
}

// The folder in the path does not exist, so Open has nowhere to create the file. Close on a writer
// that holds no file reports success, so a caller may close after a refused Open.
TEST_F(ExportLayoutTest, AFileThatCannotBeMadeIsRefused) {
    ExportWriter writer;
    EXPECT_FALSE(writer.Open((folder_ + "/missing/out.txt").c_str(), false));
    EXPECT_TRUE(writer.Close());
}

} // namespace

namespace {

// An item that holds a row group and a context, as records and roots do.
class Holder : public XiDbExportItemImp {
public:
    // A null table leaves the group empty, and GetRowGroup then defers to the base class. The
    // tests use that for a root that has a context but no rows.
    Holder(XiDbImportExportImp* parent, XiDbTableImp* table) : XiDbExportItemImp(parent) {
        if (table)
            group = XiMake<XiDbRowGroupImp>(*table);
    }
    void GetRowGroup(XiDbRowGroup& out) override {
        if (group.IsSet())
            out = group;
        else
            XiDbExportItemImp::GetRowGroup(out);
    }
    void GetContext(XiResVariableContext& out) override {
        if (context.IsSet())
            out = context;
        else
            XiDbExportItemImp::GetContext(out);
    }
    // Both are open to the tests, which set the root's context after construction and compare the
    // group by identity.
    XiDbRowGroup group;
    XiResVariableContext context;
};

// Every column is a LongInt, added in the order of the names, so the tests can reach a column by
// its index.
XiDbTable TableOf(const char* name, std::vector<const char*> fields) {
    XiDbTable table(new dbtest::TestTable(name));
    for (const char* field : fields)
        EXPECT_TRUE(table->AddField(
            XiMake<XiDbFieldImp>(XiString(field), XiMake<XiValueTypeImp>(kXiTypeLongInt)), true));
    return table;
}

// The leaf has no group or context of its own, so each name is looked up through innerRecord,
// outerRecord and root. Id exists in both tables and the nearer one wins; Outer.Id reaches past
// it. Name is both a column of Outer and a variable with the value 1, and the column wins. Rate
// lies one scope above the root's own context, so finding 7 shows that parent scopes are searched
// too.
TEST(ExportNames, AColumnOfTheNearestRowGroupHidesOuterColumnsAndVariables) {
    XiDbTable outer = TableOf("Outer", {"Id", "Name"});
    XiDbTable inner = TableOf("Inner", {"Id"});
    Holder root(nullptr, nullptr);
    root.context = XiMake<XiResVariableContextImp>();
    auto parentScope = XiMake<XiResVariableContextImp>();
    ASSERT_TRUE(parentScope->AddVariable(XiMake<XiVariableImp>(XiString("Rate"), XiValue(7)), false));
    ASSERT_TRUE(root.context->AddVariable(XiMake<XiVariableImp>(XiString("Name"), XiValue(1)), false));
    root.context->SetParent(XiResScope(parentScope));
    Holder outerRecord(&root, outer.Get());
    Holder innerRecord(&outerRecord, inner.Get());
    XiDbExportTextImp leaf(&innerRecord, XiString("x"), true);

    struct Case {
        const char* name;
        bool found;
        // Compared as a pointer, because both tables have a column named Id and the name alone
        // could not tell which one was found.
        XiDbRowGroupImp* group; // whose column it is; null for a variable
        int32_t number;         // the variable's value
    } cases[] = {
        {"Id", true, innerRecord.group.Get(), 0},
        {"id", true, innerRecord.group.Get(), 0},
        {"Outer.Id", true, outerRecord.group.Get(), 0},
        {"Name", true, outerRecord.group.Get(), 0},
        {"Rate", true, nullptr, 7},
        {"Nope", false, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three results are declared inside the loop, so a case cannot pass on what an earlier
        // one left in them.
        XiDbRowGroup group;
        XiDbColumn column;
        XiValue value;
        EXPECT_EQ(leaf.ResolveName(XiString(c.name), group, column, value), c.found);
        if (!c.found)
            continue;
        if (c.group) {
            ASSERT_TRUE(column.IsSet());
            EXPECT_EQ(group.Get(), c.group);
        } else {
            ASSERT_TRUE(value.IsSet());
            EXPECT_EQ(value.AsLongInt(), c.number);
        }
    }
}

} // namespace

namespace {

// Builds items from definition text instead of by hand. Read makes them under record, whose parent
// is root: columns come from the row of record, variables from the context of root, and
// WrittenItems sends the result to a file.
class ExportValuesTest : public ExportLayoutTest {
protected:
    void SetUp() override {
        ExportLayoutTest::SetUp();
        ClearStringTable();
        XiStringTableAppend(new dbtest::IdTexts);
        errors = XiMake<XiErrorGroupImp>(0);
        definitions = XiMake<XiResVariableContextImp>();
        root.context = XiMake<XiResVariableContextImp>();
        ASSERT_TRUE(root.context->AddVariable(XiMake<XiVariableImp>(XiString("Rate"), XiValue(7)), false));
        ASSERT_TRUE(root.context->AddVariable(
            XiMake<XiVariableImp>(XiString("Label"), XiValue(XiString("lab"))), false));
        // The record keeps root as its parent and opens a row group over the table. Its first row
        // then gets Qty 42 and a null Note, the values the field cases expect.
        record = std::make_unique<Holder>(&root, table.Get());
        (void)record->group->GetFirstRow()->ColumnAt(0)->GetValue()->AssignFrom(XiValue(42));
        record->group->GetFirstRow()->ColumnAt(1)->GetValue()->SetNull(true);
    }
    void TearDown() override {
        // The items were made with the record as their parent, so they are released before it.
        items.clear();
        record.reset();
        ClearStringTable();
        ExportLayoutTest::TearDown();
    }
    // The items of the definition text, in order.
    void Read(const char* text) {
        auto schema = XiMake<XiResCompositePropertyImp>(XiString("Export"), -1);
        auto field = dbtest::Group("Field", 2026);
        field->AddProperty(dbtest::Simple("Name", 2011, kXiKindName), 0);
        field->AddProperty(dbtest::Simple("Width", 2081, kXiKindInteger), 0);
        field->AddProperty(dbtest::Simple("Quoted", 2082, kXiKindBoolean), 0);
        field->AddProperty(dbtest::Simple("RightAligned", 2106, kXiKindBoolean), 0);
        schema->AddProperty(XiResProperty(field), 0);
        auto expression = dbtest::Group("Expression", 2102);
        expression->AddProperty(dbtest::Simple("Value", 2043, kXiKindExpression), 0);
        schema->AddProperty(XiResProperty(expression), 0);
        schema->AddProperty(dbtest::Simple("Text", 2079, kXiKindString), 0);
        schema->AddProperty(XiResProperty(dbtest::Group("ViewName", 2101)), 0);
        schema->AddProperty(XiResProperty(dbtest::Group("LineEnd", 2090)), 0);
        XiResource reader = dbtest::ReaderOf(text, schema, definitions, errors);
        XiDbRegisterExportKinds();
        while (reader->NextInOrder()) {
            XiHandle<XiDbExportItemImp> item;
            if (XiDbMakeExportImp::MakeItem(item, *reader, record.get(), root.context))
                items.push_back(item);
            else
                refused.push_back(reader->GetKeywordId()), reader->ReportUnknownProperty();
        }
        XiDbMakeExportImp::RemoveAll();
    }
    // What a field of a run variable holding the value writes.
    std::string WrittenField(const XiValue& value) {
        // Starts from an empty list, so that the count below shows that exactly one item was made.
        // The new context replaces the one from SetUp, and Rate and Label are gone after this
        // call. The field sets neither width nor quotes, so the bytes are the bare text of the
        // value.
        items.clear();
        root.context = XiMake<XiResVariableContextImp>();
        EXPECT_TRUE(root.context->AddVariable(XiMake<XiVariableImp>(XiString("V"), value), false));
        Read("Field { Name( V ) }");
        EXPECT_EQ(items.size(), 1u);
        return WrittenItems(0);
    }
    std::string WrittenItems(int32_t tabbed) {
        const std::string path = folder_ + "/values.txt";
        ExportWriter writer;
        EXPECT_TRUE(writer.Open(path.c_str(), tabbed != 0));
        for (const XiHandle<XiDbExportItemImp>& item : items)
            item->Write(writer, XiDbProgressBar(), nullptr, tabbed);
        EXPECT_TRUE(writer.Close());
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    XiHandle<XiErrorGroupImp> errors;
    XiResVariableContext definitions;
    // Column 0 is Qty and column 1 is Note; SetUp fills the row by these positions.
    XiDbTable table = TableOf("Items", {"Qty", "Note"});
    Holder root{nullptr, nullptr};
    std::unique_ptr<Holder> record;
    std::vector<XiHandle<XiDbExportItemImp>> items;
    std::vector<int32_t> refused; // keyword ids that made no item
};

// Field names reach columns with or without the table's name, as well as variables of the run, and
// an expression is computed when it is written: Rate is 7, so Rate * 2 gives 14.
TEST_F(ExportValuesTest, FieldsAndExpressionsWriteTheCurrentValues) {
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {
        {"Field { Name( Qty ) Width( 5 ) }", "   42"}, // a number is right-aligned
        {"Field { Name( Qty ) Width( 5 ) RightAligned( FALSE ) }", "42   "},
        {"Field { Name( Items.Qty ) } Field { Name( Note ) Quoted( TRUE ) } Field { Name( Label ) }",
         "42,\"\",lab"}, // a null writes an empty text
        {"Expression { Value( Rate * 2 ) } Field { Name( Rate ) }", "14,7"},
        {"Field { Name( Nothing ) } Field { Name( Qty ) }", "42"}, // unbound: nothing, no separator
        {"Field { Name( Qty ) } Text( \"x\" ) Field { Name( Qty ) } LineEnd { }", "42x42\r\n"},
        {"ViewName { } Field { Name( Qty ) }", "42"}, // no view: no item
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Only the items start afresh. Reported errors and refused keywords pile up over all
        // cases, so the order of the cases decides the order of the ids checked after the loop.
        items.clear();
        Read(c.text);
        EXPECT_EQ(WrittenItems(0), c.written);
    }
    // The unknown name was reported, then the field without a value; the
    // refused view name is not valid there.
    std::vector<int32_t> ids;
    for (const dbtest::Reported& r : dbtest::ReportedOf(errors))
        ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{2029, 2008, 618}));
    EXPECT_EQ(refused, std::vector<int32_t>{2101});
}

// A field writes its value's text form whatever the type; texts, numbers
// and dates take a way of their own to the file, which must not show.
TEST_F(ExportValuesTest, AFieldWritesTheTextFormOfItsValueForEveryType) {
    // The decimals and the general format are set on the type before the value is made from it,
    // and the assignment then converts the source into that type.
    auto typed = [](int32_t code, int32_t decimals, bool general, const XiValue& from) {
        XiValueType type = XiMake<XiValueTypeImp>(code);
        if (decimals >= 0)
            type->SetDecimals(decimals);
        type->SetGeneralFormat(general);
        XiValue value(type);
        EXPECT_TRUE(value->AssignFrom(from));
        return value;
    };
    XiValueType fixed = XiMake<XiValueTypeImp>(XiString(), 6);
    XiValue padded(fixed);
    ASSERT_TRUE(padded->AssignFrom(XiValue("ab")));
    // Where the text is given, it pins the rounding as well. 2.675 has no exact double and the
    // nearest one lies just below it, so two decimals give 2.67; 2.25 is exact, and the tie goes
    // to the even digit, 2.2. The smallest long is written as a subtraction because 2147483648
    // does not fit an int.
    struct Case {
        const char* name;
        XiValue value;
        const char* written; // null: whatever the text form is
    } cases[] = {
        {"long", XiValue(-2147483647 - 1), "-2147483648"},
        {"short", XiValue(int16_t{-5}), "-5"},
        {"true", XiValue(true), "TRUE"},
        {"false", XiValue(false), "FALSE"},
        {"double", XiValue(0.25), "0.250000"},
        {"double, two decimals", typed(kXiTypeDouble, 2, false, XiValue(2.675)), "2.67"},
        {"double, general", typed(kXiTypeDouble, 6, true, XiValue(1.5e-7)), "1.5e-07"},
        {"double, too long for a buffer", typed(kXiTypeDouble, 60, false, XiValue(1.0e300)), nullptr},
        {"double, not a number", XiValue(std::nan("")), nullptr},
        {"float", typed(kXiTypeFloat, 1, false, XiValue(2.25)), "2.2"},
        {"numeric", typed(kXiTypeNumeric, 2, false, XiValue(1234.5)), nullptr},
        {"date", XiValue(XiMake<XiDateTimeImp>(2024, 3, 5, -1, -1, -1, -1)), "2024/03/05"},
        {"date and time", XiValue(XiMake<XiDateTimeImp>(2024, 3, 5, 14, 7, 9, 250)),
         "2024/03/05 14:07:09.250"},
        {"time", XiValue(XiMake<XiDateTimeImp>(-1, -1, -1, 14, 7, 9, 0)), nullptr},
        {"text with a comma", XiValue("a, \"b\""), "a, \"b\""},
        {"fixed-length text", padded, nullptr},
        {"empty text", XiValue(""), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied into a string at once, because the text returned by AsString is a temporary that
        // ends with this statement.
        const std::string form = c.value.AsString().c_str();
        if (c.written) {
            EXPECT_EQ(form, c.written);
        }
        EXPECT_EQ(WrittenField(c.value), form);
    }
}

// Dates without a format of their own are written straight from the
// value; the text must be the value's text form under any process-wide
// format, also one longer than that form keeps (it cuts at 63).
TEST_F(ExportValuesTest, ADateFieldWritesTheTextFormUnderTheProcessWideFormats) {
    // The formats belong to the whole process, so both are saved here and put back at the end;
    // otherwise later tests would format their dates with the last pattern. The checks in between
    // are non-fatal, so a failed one still reaches the restoring lines.
    const XiString savedDate = XiDateTimeImp::GetDateFormat();
    const XiString savedTime = XiDateTimeImp::GetTimeFormat();
    // The cases keep a pointer into this string, so it has to stay unchanged and alive until the
    // loop is done. Twelve repeats of nine characters make 108.
    std::string longPattern;
    for (int i = 0; i < 12; ++i)
        longPattern += "YYYY.MM| "; // no D: three of them would show the day of the year
    struct Case {
        const char* name;
        const char* datePattern;
        XiValue value;
        const char* written; // null: whatever the text form is
    } cases[] = {
        {"dotted date", "DD.MM.YYYY", XiValue(XiMake<XiDateTimeImp>(2024, 3, 5, -1, -1, -1, -1)),
         "05.03.2024"},
        {"dotted date and time", "DD.MM.YYYY", XiValue(XiMake<XiDateTimeImp>(1999, 12, 31, 23, 59, 59, 999)),
         "31.12.1999 23:59:59.999"},
        {"names", "Nnn D, YYYY", XiValue(XiMake<XiDateTimeImp>(2024, 3, 5, -1, -1, -1, -1)), "Mar 5, 2024"},
        {"longer than the text form", longPattern.c_str(),
         XiValue(XiMake<XiDateTimeImp>(2024, 3, 5, -1, -1, -1, -1)), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the text form is taken, since the value formats itself with the pattern in
        // force at that moment.
        XiDateTimeImp::SetDateFormat(c.datePattern);
        const std::string form = c.value.AsString().c_str();
        if (c.written) {
            EXPECT_EQ(form, c.written);
        } else {
            // Each repeat becomes "2024.03| ", nine characters, so the cut at 63 falls exactly
            // after the seventh.
            EXPECT_EQ(form,
                      std::string("2024.03| 2024.03| 2024.03| 2024.03| 2024.03| 2024.03| 2024.03| 2024.03| ",
                                  0, 63));
        }
        EXPECT_EQ(WrittenField(c.value), form);
    }
    XiDateTimeImp::SetDateFormat(savedDate.c_str());
    XiDateTimeImp::SetTimeFormat(savedTime.c_str());
}

} // namespace
