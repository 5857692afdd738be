#pragma once

// The tables of a project's "QNTestSuite" database, for the recorder's
// tests and its benchmark: as definition text of an own file database, and
// as the SQL that makes the same tables in an SQLite file.

#include <string>
#include <vector>

namespace testrectest {

struct SuiteField {
    const char* name;
    bool text; // VarString(240), else LongInt; both allow null
};

struct SuiteTable {
    const char* name;
    std::vector<SuiteField> fields;
    std::vector<const char*> key;
    bool sequentialKey = false;
};

// The tables in the order a project defines them, fields in field order.
inline const std::vector<SuiteTable>& SuiteTables() {
    static const std::vector<SuiteTable> tables = [] {
        SuiteTable sub{"TestSubItem",
                       {{"TestClassID", true},
                        {"TestItemID", true},
                        {"ApplicationID", true},
                        {"TestSubItemSequenceNbr", false}},
                       {"TestClassID", "TestItemID", "ApplicationID", "TestSubItemSequenceNbr"}};
        for (const char* name : {"EventWindow", "FileName", "CopyFileName", "DatabaseName", "FileFilter",
                                 "FileType", "DialogTitle", "FinalFileName"})
            sub.fields.push_back({name, true});
        for (const char* name :
             {"EventType", "EventTime", "EventKeyMode", "EventMouseType", "EventMouseX", "EventMouseY",
              "EventMouseButton", "EventMouseDelta", "EventKey", "EventMenuTag", "EventWindowInstance",
              "EventMinimize", "EventControlID", "EventControlTabID", "EventControlTabChanging",
              "EventControlScrollPosition", "EventControlScrollAction", "PauseLength", "ChosenColor"})
            sub.fields.push_back({name, false});
        const SuiteTable cycle{"TestCycleSubItem",
                               {{"TestCycleID", true},
                                {"BuildID", true},
                                {"TestClassID", true},
                                {"TestItemID", true},
                                {"ApplicationID", true},
                                {"TestSubItemSequenceNbr", false},
                                {"TestStatus", true}},
                               {"TestCycleID", "BuildID", "TestClassID", "TestItemID", "ApplicationID",
                                "TestSubItemSequenceNbr"}};
        const SuiteTable error{"ReplayError",
                               {{"ErrorNbr", false},
                                {"ErrorType", false},
                                {"Message", true},
                                {"SavedFile", true},
                                {"NewFile", true},
                                {"NodeInfo", false},
                                {"DiffFile", true},
                                {"BitmapHeight", false},
                                {"BitmapWidth", false}},
                               {"ErrorNbr"},
                               true};
        const SuiteTable item{
            "TestItem",
            {{"TestClassID", true}, {"TestItemID", true}, {"TimingMode", false}, {"ApplicationID", true}},
            {"TestClassID", "TestItemID"}};
        const SuiteTable schemas{"Schemas", {{"SchemaNbr", false}, {"SchemaName", true}}, {"SchemaName"}};
        return std::vector<SuiteTable>{sub, cycle, error, item, schemas};
    }();
    return tables;
}

// The foreign key from a cycle row to its TestSubItem row.
inline const char* const kSuiteForeignKeyParts[] = {"TestClassID", "TestItemID", "ApplicationID",
                                                    "TestSubItemSequenceNbr"};

// The test-suite tables as a project defines them.
// Without the foreign key the cycle rows are inserted unchecked, as SQLite
// inserts them with its foreign keys off.
inline std::string SuiteSchema(bool withForeignKey = true) {
    std::string out = "Name(QNTestSuite)";
    for (const SuiteTable& table : SuiteTables()) {
        out += std::string(" Table{Name(") + table.name + ")";
        for (const SuiteField& field : table.fields)
            out += std::string(" Field{Name(") + field.name +
                   (field.text ? ") DataType(VarString) Length(240)" : ") DataType(LongInt)") +
                   " AllowNull(true)}";
        out += " Key{";
        for (const char* part : table.key)
            out += std::string("Part(") + part + ") ";
        out += table.sequentialKey ? "Sequential(TRUE)}" : "}";
        if (withForeignKey && std::string(table.name) == "TestCycleSubItem") {
            out += " ForeignKey{Name(TestCycleSubItem2TestSubItem)";
            for (const char* part : kSuiteForeignKeyParts)
                out += std::string(" Part(") + part + ")";
            out += " Table(TestSubItem)}";
        }
        out += "}";
    }
    return out;
}

// The same tables made in SQLite by its own command: the types a project's
// tables get there, and the primary keys.
inline std::string SuiteSql() {
    std::string out;
    for (const SuiteTable& table : SuiteTables()) {
        out += std::string("CREATE TABLE \"") + table.name + "\" (";
        for (const SuiteField& field : table.fields)
            out += std::string("\"") + field.name + (field.text ? "\" VARCHAR(240), " : "\" INTEGER, ");
        out += "PRIMARY KEY (";
        for (size_t i = 0; i < table.key.size(); ++i)
            out += std::string(i ? ", \"" : "\"") + table.key[i] + "\"";
        out += "));\n";
    }
    return out;
}

} // namespace testrectest
