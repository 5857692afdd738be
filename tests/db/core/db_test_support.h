#pragma once

// Fixtures of the database-core tests: message texts that show their id and
// arguments, a table kind with no storage, the definition schema of tables
// and a reader that builds a table from definition text as a project gives it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/defs/keyword.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/core/field.h"
#include "db/core/foreign_key.h"
#include "db/core/key.h"
#include "db/core/row.h"
#include "db/core/table.h"
#include "script/model/variable_context.h"
#include "script/reader/string_stream.h"
#include "script/reader/text_parser.h"

namespace dbtest {

// "#<id> <arg>|<arg>|..." for every message id, so a test reads which
// message was reported with which arguments.
class IdTexts : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        if (id == 610 || id == 768 || id == 734 || id == 554)
            return XiString();
        XiString text;
        text.Format("#%d %%s|%%s|%%s|%%s", static_cast<int>(id));
        return text;
    }
};

// A table kind without storage: every table of the tests.
class TestTable : public XiDbTableImp {
    XI_TYPE_KIND(TestTable, XiDbTableImp)

public:
    explicit TestTable(const char* name, XiDbDatabaseImp* database = nullptr)
        : XiDbTableImp(XiString(name), database) {}
    explicit TestTable(const XiDbTableImp& source) : XiDbTableImp(source) {}
    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>&) override {
        out.Reset();
    }
};

inline XiResProperty Simple(const char* name, XiResKeywordId id, XiResPropertyKind kind) {
    auto property = XiMake<XiResPropertyImp>(XiString(name), id, kind);
    property->SetRepeatable(true);
    return property;
}

// A simple property as a schema table names it: its name, keyword id and kind.
struct SimpleProperty {
    const char* name;
    XiResKeywordId id;
    XiResPropertyKind kind;
};

// The sameOrdinal of AddProperty where the children are alternatives that
// share one ordinal (the statements of a group).
inline constexpr uint8_t kSharedOrdinal = 1;

// Adds a repeatable simple property (Simple) for each entry, in order.
inline void AddSimple(XiResCompositePropertyImp& group, std::initializer_list<SimpleProperty> properties,
                      uint8_t sameOrdinal = 0) {
    for (const SimpleProperty& property : properties)
        group.AddProperty(Simple(property.name, property.id, property.kind), sameOrdinal);
}

inline XiHandle<XiResCompositePropertyImp> Group(const char* name, XiResKeywordId id) {
    auto group = XiMake<XiResCompositePropertyImp>(XiString(name), id);
    group->SetRepeatable(true);
    return group;
}

inline XiResProperty Keywords(const char* name, XiResKeywordId id,
                              std::vector<std::pair<const char*, int32_t>> words) {
    auto property = XiMake<XiResKeywordPropertyImp>(XiString(name), id);
    for (auto& [word, value] : words)
        property->AddKeyword(XiMake<XiResKeywordImp>(XiString(word), value));
    property->SetRepeatable(true);
    return property;
}

// The table definition language as far as these tests write it, under a
// root of the name and keyword id.
inline XiHandle<XiResCompositePropertyImp> TableSchemaAs(const char* name, XiResKeywordId id) {
    auto field = Group("Field", 2026);
    field->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    field->AddProperty(Keywords("DataType", 2012,
                                {{"String", 2000},
                                 {"ShortInt", 2001},
                                 {"LongInt", 2002},
                                 {"Float", 2003},
                                 {"Double", 2004},
                                 {"DateTime", 2005},
                                 {"Date", 2006},
                                 {"Time", 2007},
                                 {"Boolean", 2008},
                                 {"VarString", 2009},
                                 {"Numeric", 2137},
                                 {"Binary", 2218},
                                 {"Mystery", 2999}}),
                       0);
    AddSimple(*field, {{"Length", 2013, kXiKindInteger},
                       {"Precision", 2014, kXiKindInteger},
                       {"AllowNull", 2016, kXiKindBoolean},
                       {"Domain", 2039, kXiKindName},
                       {"Heading", 2119, kXiKindString},
                       {"Description", 2120, kXiKindString},
                       {"Default", 2170, kXiKindExpression},
                       {"Width", 2198, kXiKindInteger},
                       {"Hidden", 2206, kXiKindBoolean},
                       {"GlobalName", 2207, kXiKindName}});
    field->AddProperty(Simple("Color", 2300, kXiKindInteger), 0); // known to no field

    auto key = Group("Key", 2041);
    AddSimple(*key, {{"Part", 2026, kXiKindName},
                     {"Sequential", 2029, kXiKindBoolean},
                     {"Identity", 2237, kXiKindBoolean}});

    auto index = Group("Index", 2030);
    AddSimple(*index, {{"Name", 2011, kXiKindName},
                       {"Part", 2026, kXiKindName},
                       {"DescendingPart", 2031, kXiKindName},
                       {"Unique", 2032, kXiKindBoolean}});

    std::vector<std::pair<const char*, int32_t>> rules{
        {"Restrict", 2035}, {"Cascade", 2036}, {"SetNull", 2037}, {"Ignore", 2999}};
    auto foreign = Group("ForeignKey", 2042);
    AddSimple(*foreign, {{"Name", 2011, kXiKindName},
                         {"AllowNull", 2016, kXiKindBoolean},
                         {"Part", 2026, kXiKindName},
                         {"Table", 2033, kXiKindName}});
    foreign->AddProperty(Keywords("OnDelete", 2034, rules), 0);
    foreign->AddProperty(Keywords("OnUpdate", 2038, rules), 0);
    foreign->AddProperty(Simple("MissingText", 2132, kXiKindString), 0);
    foreign->AddProperty(Simple("RestrictText", 2133, kXiKindString), 0);

    auto postChange = Group("AfterChange", 2222);
    postChange->AddProperty(Simple("Step", 2011, kXiKindName), 0);
    auto check = Group("Check", 2400); // an integrity-check kind
    check->AddProperty(Simple("Rule", 2011, kXiKindName), 0);

    auto root = Group(name, id);
    AddSimple(*root, {{"Name", 2011, kXiKindName},
                      {"Hidden", 2206, kXiKindBoolean},
                      {"Qualifier", 2209, kXiKindString},
                      {"ViewText", 2219, kXiKindString}});
    root->AddProperty(XiResProperty(postChange), 0);
    root->AddProperty(XiResProperty(check), 0);
    root->AddProperty(Simple("GlobalName", 2207, kXiKindName), 0);
    root->AddProperty(XiResProperty(field), 0);
    root->AddProperty(XiResProperty(key), 0);
    root->AddProperty(XiResProperty(index), 0);
    root->AddProperty(XiResProperty(foreign), 0);
    return root;
}

inline XiHandle<XiResCompositePropertyImp> TableSchema() {
    return TableSchemaAs("Table", -1);
}

// A database definition: its own properties, tables of a registered kind
// (keyword 2078), placeholder tables (2033) and domains (2039).
inline XiHandle<XiResCompositePropertyImp> DatabaseSchema() {
    auto domain = Group("Domain", 2039);
    domain->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Database"), -1);
    AddSimple(*root, {{"Name", 2011, kXiKindName},
                      {"Version", 2171, kXiKindString},
                      {"OpenDebug", 2187, kXiKindBoolean},
                      {"CaseSensitive", 2188, kXiKindBoolean},
                      {"SystemTables", 2218, kXiKindBoolean}});
    root->AddProperty(XiResProperty(domain), 0);
    root->AddProperty(XiResProperty(TableSchemaAs("MemTable", 2078)), 0);
    root->AddProperty(XiResProperty(TableSchemaAs("Table", 2033)), 0);
    root->AddProperty(XiResProperty(TableSchemaAs("OtherTable", 2077)), 0);
    return root;
}

// One reported error: its code and the message id and arguments read from
// its text ("#id a|b|...", possibly behind a source position).
struct Reported {
    int32_t code;
    int32_t id;
    std::string args;
};

// Every message of the group with its code, id and arguments (from the
// texts of IdTexts), in order.
inline std::vector<Reported> ReportedOf(const XiHandle<XiErrorGroupImp>& errors) {
    std::vector<Reported> out;
    for (int32_t i = 0; i < errors->GetErrorCount(); ++i) {
        std::string text = errors->GetErrorAt(i)->GetMessage().c_str();
        size_t at = text.find('#');
        int32_t id = -1;
        std::string args;
        if (at != std::string::npos) {
            id = std::atoi(text.c_str() + at + 1);
            size_t blank = text.find(' ', at);
            if (blank != std::string::npos)
                args = text.substr(blank + 1);
            // Conversions without an argument stay as written.
            while (args.size() >= 3 && args.compare(args.size() - 3, 3, "|%s") == 0)
                args.resize(args.size() - 3);
            if (args == "%s")
                args.clear();
        }
        out.push_back({errors->GetErrorAt(i)->GetCode(), id, args});
    }
    return out;
}

// A reader over the definition text, standing on its root.
inline XiResource ReaderOf(const std::string& text, const XiHandle<XiResCompositePropertyImp>& schema,
                           const XiResVariableContext& definitions, const XiHandle<XiErrorGroupImp>& errors) {
    auto stream = XiMake<XiResStringStreamImp>(XiString(text.c_str()), XiError(errors));
    auto parser = XiMake<XiResParseImp>(stream, XiError(errors), 0);
    return XiMake<XiResourceImp>(XiResStream(parser), XiResProperty(schema), definitions, XiError(errors),
                                 nullptr, 0, 1, 1);
}

// A row of the table with the values in field order (null: nullptr).
inline XiDbRow RowOf(XiDbTableImp& table, const std::vector<const char*>& values) {
    XiDbRow row(new XiDbRowImp(table));
    for (size_t i = 0; i < values.size(); ++i) {
        XiDbColumnImp* column = row->ColumnAt(static_cast<int32_t>(i));
        if (values[i])
            (void)column->GetValue()->AssignFrom(XiValue(values[i]));
        else
            column->GetValue()->SetNull(true);
    }
    return row;
}

// Tests of database kinds that keep files: a fresh temporary folder made
// current (removed at the end, also what the test made read-only), the id
// texts, a database context with its definitions and no database kind
// registered. Databases made from definition text live until the test ends;
// every database the test or its fixture holds is released before the folder
// is left.
class ScratchDatabaseTest : public ::testing::Test {
protected:
    // The folder's name begins with the prefix.
    explicit ScratchDatabaseTest(const char* prefix) : prefix_(prefix) {}

    void SetUp() override {
        // A table of cases may start each case afresh with TearDown and
        // SetUp: the previous case's folder goes first, or it stays behind.
        RemoveScratchFolder();
        ClearStringTable();
        XiStringTableAppend(new IdTexts);
        std::string pattern = "/tmp/" + prefix_ + "XXXXXX";
        folder_ = mkdtemp(pattern.data());
        char saved[4096];
        saved_ = getcwd(saved, sizeof saved);
        ASSERT_EQ(chdir(folder_.c_str()), 0);
        errors = XiMake<XiErrorGroupImp>(0);
        context = XiMake<XiDbContextImp>();
        definitions = XiMake<XiResVariableContextImp>();
        definitions->SetParent(context);
        ClearDatabaseTypes();
    }
    void TearDown() override {
        databases_.clear();
        definitions.Reset();
        context.Reset();
        errors.Reset();
        ClearDatabaseTypes();
        XiDbTableGlobalName::ClearAll();
        ClearStringTable();
    }
    // The folder is left only here, after the derived fixture's members are
    // gone too: a database saves its files by relative path when it is
    // released, and none may land in the folder the tests started in.
    ~ScratchDatabaseTest() override { RemoveScratchFolder(); }

    // Back to the folder the test started in, and the scratch folder gone
    // with everything in it; what a process that ends without its fixture's
    // end (a death test's child) calls before it exits.
    void RemoveScratchFolder() {
        if (saved_.empty())
            return;
        (void)chdir(saved_.c_str());
        // Files a test made read-only are writable again first, so that
        // every one of them goes.
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(folder_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            std::filesystem::permissions(
                it->path(), std::filesystem::perms::owner_write,
                std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ignored);
        std::filesystem::remove_all(folder_, ignored);
        saved_.clear();
    }

    // A database of the kind (type code) from definition text against the
    // schema; with attach the database and its tables report to the
    // fixture's group, else they keep their own receivers.
    XiDbDatabase DefineDatabase(const std::string& text, const XiHandle<XiResCompositePropertyImp>& schema,
                                int32_t kind, bool attach) {
        XiResource reader = ReaderOf(text, schema, definitions, errors);
        XiDbDatabase made;
        CreateDatabase(made, kind, *reader, context, kXiDbLoadProject, XiString());
        EXPECT_TRUE(made.IsSet());
        databases_.push_back(made);
        if (attach && made.IsSet()) {
            made->SetErrorReceiver(errors);
            for (int32_t i = 0; i < made->Tables().GetCount(); ++i)
                made->Tables().At(i)->SetErrorReceiver(errors);
        }
        return made;
    }

    XiHandle<XiErrorGroupImp> errors;
    XiHandle<XiDbContextImp> context;
    XiResVariableContext definitions;
    std::string folder_;
    std::string saved_;
    std::vector<XiDbDatabase> databases_;

private:
    std::string prefix_;
};

// How DbTest::ReadInto reads a table's fields.
struct ReadOptions {
    bool unqualified = true;           // the fields' unqualified flag
    bool fieldsTakeGlobalName = false; // the table's global name, else none
};

// Every test: the id texts, a database in a database context (under which
// definitions are read) and a group collecting every error.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearStringTable();
        XiStringTableAppend(new IdTexts);
        errors = XiMake<XiErrorGroupImp>(0);
        database = XiMake<XiDbDatabaseImp>(XiString("Shop"));
        database->SetErrorReceiver(errors);
        context = XiMake<XiDbContextImp>();
        context->AddDatabase(database);
        definitions = XiMake<XiResVariableContextImp>();
        definitions->SetParent(context);
    }
    void TearDown() override {
        XiDbTableGlobalName::ClearAll();
        ClearStringTable();
    }

    std::vector<Reported> Errors() const { return ReportedOf(errors); }
    // The message ids reported, in order.
    std::vector<int32_t> Ids() const {
        std::vector<int32_t> ids;
        for (const Reported& r : Errors())
            ids.push_back(r.id);
        return ids;
    }

    // A reader over the definition text, standing on its root.
    XiResource Reader(const char* text, const XiHandle<XiResCompositePropertyImp>& schema = TableSchema()) {
        return ReaderOf(text, schema, definitions, errors);
    }

    // Builds a table from its definition text, the way a database reads its
    // tables (ReadInto). The table joins the database.
    XiDbTable ReadTable(const char* text, bool unqualified = true) {
        XiDbTable table(new TestTable("", database.Get()));
        ReadInto(table, text, {.unqualified = unqualified, .fieldsTakeGlobalName = !emptyTableGlobalName});
        return table;
    }

    // Reads the definition text into the table: every field, key, index and
    // foreign key added in order, the table's errors in the test's group, an
    // unknown property reported. The table joins the database.
    void ReadInto(const XiDbTable& table, const char* text, ReadOptions options = {}) {
        table->SetErrorReceiver(errors);
        XiResource reader = Reader(text);
        while (reader->NextInOrder()) {
            switch (reader->GetKeywordId()) {
            case 2011:
                table->SetName(reader->GetName());
                break;
            case 2207:
                table->GlobalName().Set(reader->GetName());
                break;
            case 2026: {
                XiString global = options.fieldsTakeGlobalName ? table->GlobalName().Get() : XiString();
                XiDbField field(
                    new XiDbFieldImp(*reader, database.Get(), global, definitions, options.unqualified));
                (void)table->AddField(field, true);
                break;
            }
            case 2041:
                (void)table->AddKey(XiDbKey(new XiDbKeyImp(*reader, *table)));
                break;
            case 2030:
                (void)table->AddIndex(XiDbIndex(new XiDbIndexImp(*reader, *table)));
                break;
            case 2042:
                (void)table->AddForeignKey(
                    XiDbForeignKey(new XiDbForeignKeyImp(*reader, *table, database.Get(), definitions)));
                break;
            default:
                reader->ReportUnknownProperty();
            }
        }
        EXPECT_TRUE(database->AddTable(table));
    }

    XiHandle<XiErrorGroupImp> errors;
    bool emptyTableGlobalName = false; // fields read as if the table had no global name
    XiDbDatabase database;
    XiHandle<XiDbContextImp> context;
    XiResVariableContext definitions;
};

// The type code, length and decimals of a field, as "code/length/decimals".
inline std::string TypeOf(const XiDbFieldImp& field) {
    const XiValueType& type = field.ValueType();
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d", static_cast<int>(type->GetTypeCode()),
                  static_cast<int>(type->GetLength()), static_cast<int>(type->GetDecimals()));
    return text;
}

} // namespace dbtest
