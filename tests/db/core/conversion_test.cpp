// Conversion definitions and conversion plans between a stored schema and a
// changed definition, over databases read from definition text with memory
// and text tables.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "db/core/conversion.h"
#include "db/core/conversion_def.h"
#include "db/core/database_registry.h"
#include "db/core/memory_table.h"
#include "db/core/text_table.h"
#include "db_test_support.h"
#include "project/project.h"
#include "script/reader/file_stream.h"

namespace {

using dbtest::Group;
using dbtest::Simple;

// A SQL-like database: it records the statements it runs (one that reads
// "fail" fails), and can pose as the SQL Server driver.
class StatementDatabase : public XiDbDatabaseImp {
public:
    using XiDbDatabaseImp::XiDbDatabaseImp;
    // The type is decided on each call, so a test can create the database under the plain type
    // that is registered and turn it into a server afterwards by setting the flag.
    int32_t GetDatabaseType() const override { return sqlServer ? kXiDbTypeOdbc : kXiDbTypePlain; }
    int32_t GetDriverKind() const override { return sqlServer ? 4 : 0; }
    bool ExecuteStatement(const XiString& statement) override {
        // The text is recorded before the result is decided, so a failing statement also shows up
        // in the record. The semicolon separates entries.
        run += std::string(statement.c_str()) + ";";
        return std::string(statement.c_str()) != "fail";
    }
    bool sqlServer = false;
    std::string run;
};

// Has the signature the database registry expects of a factory. Since SetUp registers it for the
// plain type, databases made by Db() are of the class above.
void MakeStatementDatabase(XiDbDatabase& out, XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                           int32_t loadMode, const XiString& name) {
    out = XiDbDatabase(new StatementDatabase(reader, context, loadMode, name));
}

// The node format of conversion definitions, under a root of keyword 2174.
XiHandle<XiResCompositePropertyImp> DefinitionSchema() {
    // The five rename groups differ only in name and keyword; inside, the old and new names use
    // the same two keywords everywhere.
    auto rename = [](const char* name, XiResKeywordId id) {
        auto group = Group(name, id);
        group->AddProperty(Simple("Old", 2176, kXiKindName), 0);
        group->AddProperty(Simple("New", 2177, kXiKindName), 0);
        return XiResProperty(group);
    };
    auto added = Group("AddField", 2182);
    added->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    added->AddProperty(Simple("Initial", 2170, kXiKindExpression), 0);
    auto converted = Group("ConvertField", 2183);
    converted->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    converted->AddProperty(Simple("Expression", 2102, kXiKindExpression), 0);
    auto statements = Group("Statements", 2027);
    // Statements nest two levels deep: a changed field has a Statements group, which holds Group
    // entries with the statement texts. The conversion must flatten them in order.
    auto statementGroup = Group("Group", 2028);
    statementGroup->AddProperty(Simple("Statement", 2191, kXiKindString), 0);
    statementGroup->AddProperty(Simple("Comment", 2120, kXiKindString), 0);
    statements->AddProperty(XiResProperty(statementGroup), 0);
    auto changed = Group("ChangeField", 2010);
    changed->AddProperty(Simple("Field", 2026, kXiKindName), 0);
    changed->AddProperty(XiResProperty(statements), 0);
    // The instructions for one table sit together under its name; renames and drops of whole
    // tables belong to the root instead.
    auto table = Group("Table", 2033);
    table->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    table->AddProperty(rename("FieldRename", 2178), 0);
    table->AddProperty(rename("KeyRename", 2179), 0);
    table->AddProperty(rename("IndexRename", 2180), 0);
    table->AddProperty(rename("ForeignKeyRename", 2181), 0);
    table->AddProperty(XiResProperty(added), 0);
    table->AddProperty(XiResProperty(converted), 0);
    table->AddProperty(XiResProperty(changed), 0);
    auto root = Group("Conversion", 2174);
    root->AddProperty(Simple("Schema", 2172, kXiKindName), 0);
    root->AddProperty(rename("TableRename", 2175), 0);
    root->AddProperty(Simple("TableDrop", 2212, kXiKindName), 0);
    root->AddProperty(XiResProperty(table), 0);
    return root;
}

// A list of definitions under the resource keyword 2195.
XiHandle<XiResCompositePropertyImp> ListSchema() {
    auto root = Group("Conversions", 2195);
    // Reuses the schema of a single definition as the element, so a list entry and a stand-alone
    // definition are read by the same rules.
    root->AddProperty(XiResProperty(DefinitionSchema()), 0);
    return root;
}

// A project without files whose "DatabaseSchema" resources are texts.
class SchemaProject : public XiResProjectImp {
public:
    SchemaProject(const XiError& errors, XiResVariableContext scope)
        : XiResProjectImp(XiString("app.qnp"), errors, XiString(), XiString(), XiString(), XiString()),
          scope_(scope), errors_(errors) {}
    // Stands in for the project's resource lookup: a known name is parsed from its text in memory,
    // and an unknown one goes to the base class, which has no files to find it in.
    void GetResource(XiResource& out, const XiString& name, int32_t typeId, const XiString& typeName,
                     uint8_t flag) override {
        // The conversion code must ask for schemas by this resource type; the type is checked even
        // for names that are not found.
        EXPECT_EQ(typeId, 2192);
        auto found = schemas.find(name.c_str());
        if (found == schemas.end()) {
            XiResProjectImp::GetResource(out, name, typeId, typeName, flag);
            return;
        }
        auto stream = XiMake<XiResStringStreamImp>(XiString(found->second.c_str()), errors_);
        auto parser = XiMake<XiResParseImp>(stream, errors_, 0);
        // Each schema reads into a receiver of its own, as a resource does.
        out = XiMake<XiResourceImp>(XiResStream(parser), XiResProperty(dbtest::DatabaseSchema()), scope_,
                                    XiError(XiMake<XiErrorImp>()), nullptr, 0, 1, 1);
    }
    std::map<std::string, std::string> schemas;

private:
    XiResVariableContext scope_;
    XiError errors_;
};

class ConversionTest : public dbtest::DbTest {
protected:
    // The types must be registered before a test builds its first database, because CreateDatabase
    // and the table reader find their factories through these registrations.
    void SetUp() override {
        DbTest::SetUp();
        RegisterDatabaseType(kXiDbTypePlain, MakeStatementDatabase);
        RegisterTableType(2078, MakeMemoryTable);
        RegisterTableType(2077, MakeTextTable);
    }
    // Undoes SetUp in reverse, so that no factory stays registered for a later test, and deletes
    // the temporary definition files. The base class is torn down last.
    void TearDown() override {
        ClearDatabaseTypes();
        ClearTableTypes();
        for (const std::string& file : files)
            std::remove(file.c_str());
        DbTest::TearDown();
    }

    // A database of memory tables ("MemTable { ... }") from its definition.
    XiDbDatabase Db(const std::string& text) {
        XiResource reader = Reader(text.c_str(), dbtest::DatabaseSchema());
        XiDbDatabase made;
        // Every database made here joins the fixture's context, whose count a later test compares
        // before and after a search.
        CreateDatabase(made, kXiDbTypePlain, *reader, context, kXiDbLoadConversion, XiString());
        EXPECT_TRUE(made.IsSet());
        return made;
    }
    // A reader over the definition text, read from a file so that reports
    // name their place.
    XiResource DefinitionReader(const std::string& text, const XiHandle<XiResCompositePropertyImp>& schema) {
        // Must be a writable array: mkstemp replaces the six X characters in place, and the
        // resulting path is used for writing, reading and deleting the file.
        char pattern[] = "/tmp/cvtdefXXXXXX";
        const int fd = mkstemp(pattern);
        EXPECT_GE(fd, 0);
        ::close(fd);
        // Remembered at once, so the file is removed in TearDown even if the test stops early. The
        // descriptor is closed first because the stream below opens the file by name.
        files.push_back(pattern);
        std::ofstream(pattern, std::ios::binary) << text;
        // The stream, the parser and the resource share the fixture's error list, so mistakes in
        // syntax, binding or content can all be read through Errors().
        auto stream = XiMake<XiResFileStreamImp>(XiString(pattern), XiString("/tmp"), XiError(errors),
                                                 XiHandleBase(), XiString());
        auto parser = XiMake<XiResParseImp>(stream, XiError(errors), 0);
        return XiMake<XiResourceImp>(XiResStream(parser), XiResProperty(schema), definitions, XiError(errors),
                                     nullptr, 0, 1, 1);
    }
    XiHandle<XiDbConversionDefImp> Definition(const std::string& text) {
        // The definition is built from the reader right here, and the reader is released on
        // return.
        XiResource reader = DefinitionReader(text, DefinitionSchema());
        return XiMake<XiDbConversionDefImp>(*reader);
    }
    // The log of the plan from the old to the new database.
    std::string Log(const XiDbDatabase& from, const XiDbDatabase& to, const std::string& definition = "") {
        // The plan is kept in a member so that a test can examine it after comparing the log. Each
        // call replaces the previous plan, and an empty definition text leaves only the automatic
        // comparison.
        plan = XiMake<XiDbConversionImp>(Definition(definition), from, to, XiError(errors));
        XiString text;
        plan->Describe(text);
        return text.c_str();
    }
    // Parses both sides separately, so even equal texts give distinct objects and the comparison
    // has to go by content.
    std::string Log(const std::string& from, const std::string& to, const std::string& definition = "") {
        return Log(Db(from), Db(to), definition);
    }

    XiDbConversion plan;
    std::vector<std::string> files;
};

const char* const kPeople = "MemTable{Name(People) Field{Name(Id) DataType(LongInt)} "
                            "Field{Name(Name) DataType(VarString) Length(20)} Key{Part(Id)} "
                            "Index{Name(ByName) Part(Name)}}";

TEST_F(ConversionTest, IdenticalDefinitionsGiveAnEmptyPlan) {
    const std::string text = std::string("Version(\"1\") ") + kPeople +
                             " MemTable{Name(Notes) Field{Name(No) DataType(LongInt)} Key{Part(No)}}";
    // An empty log and a count of 0 belong together: tables without differences get no entry, not
    // an entry with an empty list.
    EXPECT_EQ(Log(text, text), "");
    EXPECT_EQ(plan->GetTableConversionCount(), 0);
    EXPECT_TRUE(Errors().empty());
}

// One table T whose definition changes; the log of its conversion.
TEST_F(ConversionTest, TheAutomaticComparisonOfOneTable) {
    // Each row changes one aspect of the table. In the swap of A and B, field A stays matched and
    // only B moves, which shows as one Add and one Drop of the same name. The Add comes first
    // there, while a replaced field is dropped before it is added.
    struct Case {
        const char* name;
        const char* before; // the members of T in the stored schema
        const char* after;  // in the new definition
        const char* log;    // the lines after "Conversions for table 'T':"
    } cases[] = {
        {"a type that converts", "Field{Name(F) DataType(LongInt)}", "Field{Name(F) DataType(Double)}",
         "Converting data type for field 'F'.\n"},
        {"only the length", "Field{Name(F) DataType(VarString) Length(10)}",
         "Field{Name(F) DataType(VarString) Length(30)}", "Converting data type for field 'F'.\n"},
        {"a type that does not convert", "Field{Name(F) DataType(Binary)}",
         "Field{Name(F) DataType(Boolean)}", "Dropping field 'F'.\nAdding field 'F'.\n"},
        {"fields that swap places", "Field{Name(A) DataType(LongInt)} Field{Name(B) DataType(LongInt)}",
         "Field{Name(B) DataType(LongInt)} Field{Name(A) DataType(LongInt)}",
         "Adding field 'B'.\nDropping field 'B'.\n"},
        {"added and dropped fields", "Field{Name(Old) DataType(LongInt)}",
         "Field{Name(New) DataType(LongInt)}", "Dropping field 'Old'.\nAdding field 'New'.\n"},
        {"a changed index", "Index{Name(ByK) Part(K)}", "Index{Name(ByK) Part(K) Unique(true)}",
         "Index definition changed for 'ByK'.\n"},
        {"an index that goes, one that comes", "Index{Name(X) Part(K)}", "Index{Name(Y) DescendingPart(K)}",
         "Dropping index 'X'.\nAdding index 'Y'.\n"},
        {"a numbered key", "", "SEQ", "Key definition changed for 'Primary'.\n"},
        {"a changed view", "ViewText(\"select 1\") Field{Name(F) DataType(LongInt)}",
         "ViewText(\"select 2\") Field{Name(F) DataType(Double)}", "Recreating view 'T'.\n"},
        {"a view text that differs in case only", "ViewText(\"select 1\")", "ViewText(\"SELECT 1\")",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = [](const char* members) {
            // "SEQ" is a marker, not definition text: it makes the key sequential instead of
            // adding members, because the key clause is written by this helper and cannot be
            // changed from the table.
            const bool numbered = std::string(members) == "SEQ";
            return std::string("MemTable{Name(T) Field{Name(K) DataType(LongInt)} ") +
                   (numbered ? "" : members) +
                   (numbered ? " Key{Part(K) Sequential(true)}}" : " Key{Part(K)}}");
        };
        const std::string log = Log(table(c.before), table(c.after));
        // A null log expects an entirely empty result, without even the heading line for the
        // table.
        EXPECT_EQ(log, c.log ? std::string("\nConversions for table 'T':\n") + c.log : "");
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ConversionTest, TablesAddedDroppedAndRenamed) {
    const std::string notes = "MemTable{Name(Notes) Field{Name(No) DataType(LongInt)} Key{Part(No)}}";
    const std::string memos = "MemTable{Name(Memos) Field{Name(No) DataType(LongInt)} Key{Part(No)}}";
    // Same as the table above it plus a field Text, so a rename to Memos meets a real difference
    // in the members.
    const std::string memosChanged = "MemTable{Name(Memos) Field{Name(No) DataType(LongInt)} "
                                     "Field{Name(Text) DataType(VarString) Length(5)} Key{Part(No)}}";
    // The definition is given per case, since a rename cannot be told from a drop and an add by
    // comparison alone: the first row, without a definition, reports exactly those two.
    struct Case {
        const char* name;
        std::string before, after, definition, log;
    } cases[] = {
        {"added and dropped", kPeople, notes, "", "\nAdding table 'Notes'.\n\nDropping table 'People'.\n"},
        {"renamed by the definition", notes, memos, "TableRename{Old(Notes) New(Memos)}",
         "\nRenaming table 'Notes' to 'Memos'.\n"},
        {"renamed and changed: the Convert replaces the Rename", notes, memosChanged,
         "TableRename{Old(Notes) New(Memos)}",
         "\nConversions for table 'Notes':\nRename to 'Memos'.\nAdding field 'Text'.\n"},
        {"a new table takes a renamed table's name", notes + " " + kPeople, memos + " " + notes,
         "TableRename{Old(Notes) New(Memos)}",
         "\nRenaming table 'Notes' to 'Memos'.\n\nAdding table 'Notes'.\n\nDropping table 'People'.\n"},
        {"dropped by the definition", notes + " " + kPeople, kPeople, "TableDrop(Notes)",
         "\nDropping table 'Notes'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plan left over after the loop is that of the last row, in which Notes is dropped and
        // People stays. The name lookups below depend on that order of rows.
        EXPECT_EQ(Log(c.before, c.after, c.definition), c.log);
    }
    EXPECT_TRUE(Errors().empty());
    // Names before and after, from the last plan.
    XiString name;
    plan->OldTableName(name, XiString("People"));
    EXPECT_STREQ(name.c_str(), "People"); // no entry: the name itself
    plan->OldTableName(name, XiString("Notes"));
    EXPECT_STREQ(name.c_str(), ""); // dropped
    // Called only to replace the plan; the log was already checked in the first row.
    Log(kPeople, notes);
    plan->OldTableName(name, XiString("Notes"));
    EXPECT_STREQ(name.c_str(), ""); // added
    plan->NewTableName(name, XiString("People"));
    EXPECT_STREQ(name.c_str(), ""); // dropped
    // A name the plan has no entry for comes back unchanged, so an empty result can only mean that
    // the table has no counterpart.
    plan->NewTableName(name, XiString("Other"));
    EXPECT_STREQ(name.c_str(), "Other");
}

TEST_F(ConversionTest, ExplicitFieldInstructions) {
    // The index ByFirst lies over the field that will be renamed, so that the rename also has to
    // be followed inside the index.
    const std::string before = "MemTable{Name(P) Field{Name(Id) DataType(LongInt)} "
                               "Field{Name(First) DataType(VarString) Length(10)} "
                               "Field{Name(Last) DataType(VarString) Length(10)} Key{Part(Id)} "
                               "Index{Name(ByFirst) Part(First)}}";
    const std::string after = "MemTable{Name(P) Field{Name(Id) DataType(LongInt)} "
                              "Field{Name(Given) DataType(VarString) Length(10)} "
                              "Field{Name(Last) DataType(VarString) Length(10)} "
                              "Field{Name(Full) DataType(VarString) Length(30)} "
                              "Field{Name(Rank) DataType(LongInt)} Field{Name(Score) DataType(LongInt)} "
                              "Key{Part(Id)} Index{Name(ByFirst) Part(Given)}}";
    // Covers each kind of field instruction once, including two that cannot take full effect:
    // Nowhere is no known name, and Last has no conversion to which its statements could be
    // attached.
    const std::string definition =
        "Table{Name(P) FieldRename{Old(First) New(Given)} AddField{Name(Rank) Initial(5)} "
        "AddField{Name(Score) Initial(Nowhere)} ConvertField{Name(Full) Expression(First + \" \" + Last)} "
        "ChangeField{Field(Last) Statements{Group{Statement(\"one\") Statement(\"two\")} "
        "Group{Statement(\"three\")}}}}";
    XiDbDatabase stored = Db(before);
    XiDbDatabase current = Db(after);
    // Full has no counterpart in the old table, so the comparison adds it by itself and its line
    // comes first. The explicit entries follow in the order of the definition. Score is still
    // added, but without an initial value.
    const std::string log = Log(stored, current, definition);
    // The rename replaces the Drop and Add of the two names and leaves the
    // index over the renamed field unchanged; the automatic Convert of the
    // table is discarded in favour of the explicit one.
    EXPECT_EQ(log, "\nConversions for table 'P':\n"
                   "Adding field 'Full'.\n"
                   "Renaming field 'First' to 'Given'.\n"
                   "Adding field 'Rank' with initial value '5'.\n"
                   "Adding field 'Score'.\n"
                   "Converting field 'Full' using expression 'First + \" \" + Last'.\n");
    ASSERT_EQ(plan->GetTableConversionCount(), 1);
    const XiDbCvtTableImp& table = *plan->TableConversionAt(0);
    // An explicit instruction for a table makes its whole entry count as not automatic.
    EXPECT_FALSE(table.IsAutomatic());
    // The expression reads the old row: filling that row gives its value.
    const XiHandleArray& fields = table.GetFieldConversions();
    // The entry for Full is the last one, as the last log line shows.
    const XiDbCvtFieldImp& full = *fields.AtAs<XiDbCvtFieldImp>(fields.GetCount() - 1);
    const XiDbRowImp& oldRow = *table.GetOldRowGroup()->GetFirstRow();
    // Columns follow the field order of the stored table: 0 is Id, 1 is First and 2 is Last.
    oldRow.ColumnAt(1)->GetValue()->Assign(XiValue("Ada"));
    oldRow.ColumnAt(2)->GetValue()->Assign(XiValue("King"));
    XiValue value;
    // The expression is evaluated in the scope of the old row, so the values just assigned are
    // what its field names find: the two texts joined by the space in the literal.
    full.GetExpression()->Evaluate(value, XiExprContext(table.GetOldRowScope().Get()));
    ASSERT_TRUE(value.IsSet());
    EXPECT_STREQ(value.AsString().c_str(), "Ada King");
    // No field conversion has Last as new field: the statements go nowhere.
    for (int32_t i = 0; i < fields.GetCount(); ++i)
        EXPECT_EQ(fields.AtAs<XiDbCvtFieldImp>(i)->GetStatements().GetCount(), 0);
    // The initial value that does not bind is reported where it stands.
    EXPECT_FALSE(Errors().empty());
}

TEST_F(ConversionTest, StatementsOfAChangedFieldRunThroughTheDatabase) {
    // Code changes from LongInt to Double, so the comparison yields a field conversion to which
    // the statements can be attached. Without such a difference they would have no place to go.
    const std::string before = "MemTable{Name(P) Field{Name(Id) DataType(LongInt)} "
                               "Field{Name(Code) DataType(LongInt)} Key{Part(Id)}}";
    const std::string after = "MemTable{Name(P) Field{Name(Id) DataType(LongInt)} "
                              "Field{Name(Code) DataType(Double)} Key{Part(Id)}}";
    XiDbDatabase current = Db(after);
    // The second ChangeField writes the name in lower case. Field names are matched with case
    // here, so its statement must not be added to the three of the first.
    Log(Db(before), current,
        "Table{Name(P) ChangeField{Field(Code) Statements{Group{Statement(\"one\") Comment(\"x\") "
        "Statement(\"two\")} Group{Statement(\"three\")}}} ChangeField{Field(code) "
        "Statements{Group{Statement(\"ignored: other case\")}}}}");
    ASSERT_EQ(plan->GetTableConversionCount(), 1);
    const XiHandleArray& fields = plan->TableConversionAt(0)->GetFieldConversions();
    ASSERT_EQ(fields.GetCount(), 1);
    const XiDbCvtFieldImp& code = *fields.AtAs<XiDbCvtFieldImp>(0);
    ASSERT_EQ(code.GetStatements().GetCount(), 3);
    // The cast holds because the registered factory makes nothing but this class for the plain
    // type.
    auto& database = static_cast<StatementDatabase&>(*current);
    EXPECT_TRUE(code.ExecuteStatements(database));
    // The statements run in the order of the definition, across the boundary between the two
    // groups.
    EXPECT_EQ(database.run, "one;two;three;");
    EXPECT_EQ(Ids(), std::vector<int32_t>{618}); // the comment is no statement
    XiDbCvtFieldImp empty(kXiCvtConvert, XiDbField(), XiDbField(), XiExpr());
    // With no statements at all the result is false, so callers cannot read false as proof that a
    // statement failed.
    EXPECT_FALSE(empty.ExecuteStatements(database));
    XiStringArray failing(10);
    failing.Append(XiString("fail"));
    failing.Append(XiString("after"));
    empty.AddStatements(failing);
    database.run.clear();
    EXPECT_FALSE(empty.ExecuteStatements(database));
    // The run stops at the first failure: "fail" was tried and recorded, while "after" was never
    // reached.
    EXPECT_EQ(database.run, "fail;");
}

TEST_F(ConversionTest, ErrorsInTheDefinitionNameTheirPlace) {
    // The three tables are equal except for their names, so any entry in a log comes from the
    // names or the definition, not from a difference in fields.
    const std::string a = "MemTable{Name(A) Field{Name(No) DataType(LongInt)} Key{Part(No)}}";
    const std::string b = "MemTable{Name(B) Field{Name(No) DataType(LongInt)} Key{Part(No)}}";
    const std::string c = "MemTable{Name(C) Field{Name(No) DataType(LongInt)} Key{Part(No)}}";
    // The errors are written as code, slash, id and, for a positive id, the argument. In the last
    // row no instruction can be carried out, yet the table has been named by the definition, so
    // its heading still appears with nothing below it.
    struct Case {
        const char* name;
        std::string before, after, definition;
        const char* errors; // "code/id arg" items
        const char* log;
    } cases[] = {
        {"a drop of a table that is not stored", a, a, "TableDrop(Gone)", "206/2102 Gone ", ""},
        {"rename A to B, then drop B: A is dropped", a, c, "TableRename{Old(A) New(B)} TableDrop(B)",
         "206/2103 B ", "\nDropping table 'A'.\n\nAdding table 'C'.\n"},
        {"a chain A to B to C: the same rename twice", a, c,
         "TableRename{Old(A) New(B)} TableRename{Old(B) New(C)}", "206/2112 A ",
         "\nRenaming table 'A' to 'C'.\n"},
        {"a table definition for a table the new definition lacks", a, b, "Table{Name(A)}", "206/2103 A ",
         "\nAdding table 'B'.\n\nDropping table 'A'.\n"},
        {"a table definition for a table that is not stored", a, b, "Table{Name(B)}", "206/2102 B ",
         "\nAdding table 'B'.\n\nDropping table 'A'.\n"},
        {"renames of members that do not exist", a, a,
         "Table{Name(A) FieldRename{Old(X) New(No)} FieldRename{Old(No) New(Y)} KeyRename{Old(K) "
         "New(Primary)} "
         "IndexRename{Old(Primary) New(J)} ForeignKeyRename{Old(F) New(G)} AddField{Name(Z)} "
         "ConvertField{Name(No) Expression(Unknown + 1)}}",
         "206/2104 X 206/2105 Y 206/2106 K 206/2109 J 206/2110 F 206/2105 Z 109/644 Unknown| 109/-1 ",
         "\nConversions for table 'A':\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Reports pile up in the shared list, so it is emptied to let each row see its own reports
        // only.
        errors->Clear();
        EXPECT_EQ(Log(k.before, k.after, k.definition), k.log);
        std::string reported;
        // Builds one string in the order of reporting, so a change in order, a missing report and
        // an extra one all fail the comparison.
        for (const dbtest::Reported& r : Errors())
            reported +=
                std::to_string(r.code) + "/" + std::to_string(r.id) + (r.id > 0 ? " " + r.args : "") + " ";
        EXPECT_EQ(reported, k.errors);
    }
    // Reports of items carry the place; the missing new table of a table
    // definition does not.
    errors->Clear();
    Log(a, b, "TableDrop(Gone)\nTable{Name(A)}");
    // Asserted, because the next lines take both reports by index.
    ASSERT_EQ(errors->GetErrorCount(), 2);
    const std::string placed = errors->GetErrorAt(0)->GetMessage().c_str();
    const std::string bare = errors->GetErrorAt(1)->GetMessage().c_str();
    EXPECT_NE(placed.find("#2102"), std::string::npos);
    // A message with a place has text ahead of its id, so the id is found but not at position 0.
    // The report without a place starts with the id itself.
    EXPECT_NE(placed.find("#2102"), 0u);
    EXPECT_EQ(bare.find("#2103"), 0u);
}

TEST_F(ConversionTest, KeysOverARenamedFieldAreUnchanged) {
    // Table Q points to P through the foreign key Up, so renaming P's key field could affect P's
    // key, its primary index and Q's foreign key. None of them may be listed when the rename is
    // declared.
    const std::string before = "MemTable{Name(P) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}} "
                               "MemTable{Name(Q) Field{Name(No) DataType(LongInt)} Field{Name(Ref) "
                               "DataType(LongInt)} Key{Part(No)} ForeignKey{Name(Up) Part(Ref) Table(P)}}";
    const std::string after = "MemTable{Name(P) Field{Name(Code) DataType(LongInt)} Key{Part(Code)}} "
                              "MemTable{Name(Q) Field{Name(No) DataType(LongInt)} Field{Name(Ref) "
                              "DataType(LongInt)} Key{Part(No)} ForeignKey{Name(Up) Part(Ref) Table(P)}}";
    EXPECT_EQ(Log(before, after, "Table{Name(P) FieldRename{Old(Id) New(Code)}}"),
              "\nConversions for table 'P':\nRenaming field 'Id' to 'Code'.\n");
    // Without the rename the key changes, the foreign key does not (its
    // tables correspond by name and its field is the same).
    EXPECT_EQ(Log(before, after),
              "\nConversions for table 'P':\nDropping field 'Id'.\nAdding field 'Code'.\n"
              "Key definition changed for 'Primary'.\nIndex definition changed for 'Primary'.\n");
    // A foreign key that changes, in a SQL Server database opened with the
    // option: no foreign-key entries at all.
    const std::string looser =
        "MemTable{Name(P) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}} "
        "MemTable{Name(Q) Field{Name(No) DataType(LongInt)} Field{Name(Ref) "
        "DataType(LongInt)} Key{Part(No)} ForeignKey{Name(Up) AllowNull(true) Part(Ref) "
        "Table(P)}}";
    // The plain database serves as the reference: this difference does produce an entry, so the
    // empty log further down is due to the server type and the option.
    EXPECT_EQ(Log(before, looser),
              "\nConversions for table 'Q':\nForeign key definition changed for 'Up'.\n");
    XiDbDatabase server = Db(looser);
    // Set after Db() has created the database, since only the plain type has a factory registered.
    // It must precede the plan, which asks for the type while comparing.
    static_cast<StatementDatabase&>(*server).sqlServer = true;
    server->Options().SetEngineOption(true);
    EXPECT_EQ(Log(Db(before), server), "");
}

TEST_F(ConversionTest, TheApplicableDefinitionIsTheLastWhoseSchemaHasTheVersion) {
    auto project = XiMake<SchemaProject>(XiError(errors), definitions);
    const std::string tables = "MemTable{Name(T) Field{Name(No) DataType(LongInt)} Key{Part(No)}}";
    // V1 and V1b have the same version on purpose: only the order in the list can decide between
    // them.
    project->schemas["V1"] = "Name(Shop) Version(\"1\") " + tables;
    project->schemas["V1b"] = "Name(Shop) Version(\"1\") " + tables;
    project->schemas["V2"] = "Name(Shop) Version(\"2\") " + tables;
    // The missing schema stands at the end so that a search from the back meets it first,
    // whichever version is wanted.
    XiResource reader =
        DefinitionReader("Conversion{Schema(V1)} Conversion{Schema(V1b)} Conversion{Schema(V2)} "
                         "Conversion{Schema(Missing)}",
                         ListSchema());
    auto list = XiMake<XiDbConversionDefListImp>(*reader);
    // Reading the list does not load the schemas: the entry whose schema does not exist is counted
    // like the others.
    ASSERT_EQ(list->GetDefinitions().GetCount(), 4);
    struct Case {
        const char* version;
        const char* schema; // of the chosen definition; "" for none
    } cases[] = {{"1", "V1b"}, {"2", "V2"}, {"3", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        errors->Clear();
        // Taken anew for each version, because a schema chosen in an earlier round may still be
        // registered in the context.
        const int32_t databases = context->GetDatabaseCount();
        XiHandle<XiDbConversionDefImp> chosen;
        XiDbDatabase schema;
        // For version 1 the search tries Missing, which is reported, then V2, whose version
        // differs, and stops at V1b, so V1 is never chosen. For version 3 no entry fits and both
        // outputs stay unset.
        list->FindApplicable(chosen, *project, XiString(c.version), kXiDbTypePlain, definitions,
                             XiError(errors), schema);
        EXPECT_STREQ(chosen.IsSet() ? chosen->GetSchemaName().c_str() : "", c.schema);
        EXPECT_EQ(schema.IsSet(), chosen.IsSet());
        if (schema.IsSet()) {
            EXPECT_STREQ(schema->GetVersion().c_str(), c.version);
        }
        // The missing schema was tried first and reported; schemas of other
        // versions leave the context again.
        EXPECT_EQ(Errors().front().code, 103);
        // The chosen schema remains in the context as one more database; when nothing fits, the
        // count must be back where it was.
        EXPECT_EQ(context->GetDatabaseCount(), databases + (schema.IsSet() ? 1 : 0));
    }
}

TEST_F(ConversionTest, TextTablesConvertLikeMemoryTables) {
    const std::string before = "OtherTable{Name(Log) Field{Name(No) DataType(LongInt)} Key{Part(No)}}";
    const std::string after = "OtherTable{Name(Log) Field{Name(No) DataType(LongInt)} "
                              "Field{Name(At) DataType(DateTime)} Key{Part(No)}}";
    XiDbDatabase stored = Db(before);
    XiDbTable table;
    stored->FindTable(table, XiString("Log"));
    // Makes sure the definition really produced a text table; otherwise the comparison below would
    // only repeat what the memory table tests show.
    ASSERT_TRUE(table.IsSet() && table->IsKindOf(XiDbTextTableImp::StaticTypeId()));
    EXPECT_EQ(Log(stored, Db(after)), "\nConversions for table 'Log':\nAdding field 'At'.\n");
}

} // namespace
