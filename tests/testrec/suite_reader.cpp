// Prints the rows of one table of a project's "QNTestSuite" file database,
// for the Xvfb probes of the recorder and of playback, which read what a
// run of qncorvel-dev stored in a fresh process.
//
//   testrec_suite_reader PROJECT.qnb FOLDER TABLE
//
// The database is built from the project's own schema resource and opened
// from FOLDER/suite. Each row becomes one line of "Field=value" pairs
// separated by tabs ("null" for a null value), in the order of
// TestSubItemSequenceNbr where the table has it. Exits 1 when the project,
// the database or the table cannot be read.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "db/fileeng/kfs2_database.h"
#include "project/project.h"
#include "runtime/app/database_definition.h"

namespace {

int Fail(const char* what, const char* name) {
    std::fprintf(stderr, "testrec_suite_reader: %s %s\n", what, name);
    return 1;
}

std::string TextOf(const XiDbColumnImp& column) {
    if (column.GetValue()->IsNull())
        return "null";
    XiString text;
    column.GetValue()->ToString(text);
    return text.c_str();
}

// Prints the table; the answer is the exit code.
int Print(char** argv) {
    const auto errors = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiResProjectImp> project(new XiResProjectImp(XiString(argv[1]), XiError(errors), XiString(),
                                                          XiString(), XiResScope(), 0, 0, 0));
    XiResource schema;
    project->GetResource(schema, XiString("QNTestSuite"), kXiKwDatabaseSchemaResource,
                         XiString("DatabaseSchema"), 0);
    if (schema.IsEmpty())
        return Fail("no QNTestSuite schema in", argv[1]);
    XiDbDatabase suite;
    CreateDatabase(suite, kXiDbTypeFile, *schema, XiMake<XiDbContextImp>(), kXiDbLoadProject, XiString());
    if (suite.IsEmpty())
        return Fail("no database from the schema of", argv[1]);
    const std::string path = std::string(argv[2]) + "/suite";
    if (!suite->Open(XiString(path.c_str()), XiString(), XiString(), XiString()))
        return Fail("cannot open", path.c_str());
    XiHandle<XiDbTableImp> table;
    suite->FindTable(table, XiString(argv[3]));
    if (table.IsEmpty())
        return Fail("no table", argv[3]);

    std::multimap<int, std::string> lines;
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*table);
    XiHandle<XiDbRangeImp> range;
    table->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        const XiDbRowImp& row = *group->AccessRowAt(0)->GetRow();
        std::string line;
        int order = 0;
        for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
            // An access row names its columns "Table.Field".
            std::string name = row.ColumnAt(i)->GetName().c_str();
            name = name.substr(name.find('.') + 1);
            const std::string value = TextOf(*row.ColumnAt(i));
            if (name == "TestSubItemSequenceNbr" && value != "null")
                order = std::stoi(value);
            line += (line.empty() ? "" : "\t") + name + "=" + value;
        }
        lines.emplace(order, line);
    }
    range.Reset();
    group.Reset();
    table.Reset();
    (void)suite->Close(true);
    for (const auto& [order, line] : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: testrec_suite_reader PROJECT.qnb FOLDER TABLE\n");
        return 64;
    }
    RegisterKFS2Database(kXiDbTypeFile);
    const int code = Print(argv);
    // The project's texts and the engines stay registered for the process.
    ClearStringTable();
    ClearDatabaseTypes();
    return code;
}
