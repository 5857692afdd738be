#pragma once

// What the Xvfb probes of the runtime lists share beside the runtime probes'
// steps: a file database in the probe's folder, made with its records or
// opened again for the check, its records printed, a list cell's place on
// the screen, and the main of a probe that shows its window or checks its
// database.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/table.h"
#include "db/fileeng/kfs2_database.h"
#include "db/views/view.h"
#include "runtime/lists/list.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/controls/probe_support.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"

namespace listprobe {

// Whether a probe's database is made anew (the run that shows the window)
// or opened again (the check afterwards).
enum class Opening { kCreate, kOpenAgain };

// The file database of the newer kind with the schema at the path, made or
// opened and added to the application's databases; empty when that failed.
inline XiDbDatabase FileDatabase(XiCvApplication& application, const char* schema,
                                 const std::filesystem::path& path, Opening opening) {
    RegisterKFS2Database(kXiDbTypeFile);
    XiResource reader = dbtest::ReaderOf(schema, fileengtest::FileDatabaseSchema(),
                                         XiMake<XiResVariableContextImp>(), XiMake<XiErrorGroupImp>());
    XiDbDatabase database;
    CreateDatabase(database, kXiDbTypeFile, *reader, application.GetRootContext(), kXiDbLoadProject,
                   XiString());
    const XiString file(path.c_str());
    if (database.IsEmpty() ||
        !(opening == Opening::kCreate ? database->Create(file, XiString(), XiString(), XiString())
                                      : database->Open(file, XiString(), XiString(), XiString())))
        return XiDbDatabase();
    application.GetRootContext()->AddDatabase(database);
    return database;
}

// Puts the rows (each its column texts in field order) into the table in
// one transaction of the database; false when the table is missing or a
// row or the transaction is refused.
inline bool InsertRows(const XiDbDatabase& database, const char* table,
                       const std::vector<std::vector<std::string>>& rows) {
    XiDbTable into;
    database->FindTable(into, XiString(table));
    if (into.IsEmpty() || !database->BeginTransaction(false))
        return false;
    for (const std::vector<std::string>& values : rows) {
        std::vector<const char*> texts;
        for (const std::string& value : values)
            texts.push_back(value.c_str());
        if (!into->InsertRecord(*dbtest::RowOf(*into, texts), false))
            return false;
    }
    return database->EndTransaction(true);
}

// How a record's null columns are printed.
enum class Nulls { kAsText, kAsWord };

// Prints a line "<label> <column> …" for each record of the table, the
// first columns of it, and closes the application's databases. Answers 0,
// or 1 after "not opened" when the database has no such table.
inline int PrintRecords(XiCvApplication& application, const XiDbDatabase& database, const char* table,
                        const char* label, int32_t columns, Nulls nulls) {
    XiDbTable found;
    if (database.IsSet())
        database->FindTable(found, XiString(table));
    if (found.IsEmpty()) {
        std::printf("not opened\n");
        return 1;
    }
    XiDbView view = XiMake<XiDbViewImp>(*found);
    XiDbRowGroup record;
    for (bool more = view->First(record); more && record.IsSet();) {
        const XiDbRow& row = record->GetFirstRow();
        std::printf("%s", label);
        for (int32_t i = 0; i < columns; ++i) {
            const XiValue value = row->ColumnAt(i)->GetValue();
            const bool word = nulls == Nulls::kAsWord && value->IsNull();
            std::printf(" %s", word ? "null" : value.AsString().c_str());
        }
        std::printf("\n");
        XiDbRowGroup next;
        more = view->Next(record, next);
        record = next;
    }
    view.Reset();
    found.Reset();
    application.GetRootContext()->CloseDatabases();
    return 0;
}

// The list cell's rectangle inside its margins, on the screen.
inline XiRect CellOnScreen(XiCvWindowImp& window, XiCvListImp& list, int32_t row, int32_t column) {
    XiRect r{};
    lm_get_cell_rect(&r, XiListLm(list.GetCObject()), row, column, true, true);
    return ctlprobe::OnScreen(window, r);
}

// The two runs of a probe over a database in its folder: Show makes the
// database and shows the window, Check opens the database again afterwards
// and prints its records.
struct ShowOrCheck {
    const char* program = ""; // named in the usage line
    const char* applicationName = "";
    int (*show)(XinAppBase&, ctlprobe::RuntimeProbe&) = nullptr;
    int (*check)(ctlprobe::RuntimeProbe&) = nullptr;
    void (*afterShowEnd)() = nullptr; // runs after End when the run was Show
};

// The main of such a probe, called "<program> <folder>" to show or
// "<program> check <folder>" to check: the folder into folder, the runtime
// started, the run made and the runtime ended. Answers the run's code, 1
// when the runtime did not start, or 2 after the usage line.
inline int RunShowOrCheck(int argc, char** argv, std::filesystem::path& folder, const ShowOrCheck& runs) {
    const bool check = argc == 3 && std::string(argv[1]) == "check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [check] <folder>\n", runs.program);
        return 2;
    }
    folder = argv[argc - 1];
    XinAppBase app(runs.applicationName);
    ctlprobe::RuntimeProbe probe;
    if (!probe.Start("RT-Main", &ctlprobe::NoGroups))
        return 1;
    const int code = check ? runs.check(probe) : runs.show(app, probe);
    probe.End();
    if (!check && runs.afterShowEnd)
        runs.afterShowEnd();
    return code;
}

} // namespace listprobe
