#pragma once
// Fixtures of the file-database tests: a fresh temporary folder made
// current, message texts that show their ids, databases of the newer kind
// built from definition text, and small helpers to read what was stored.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "db/core/database_registry.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "db/fileeng/kfs2_database.h"
#include "db/fileeng/kfs2_files.h"
#include "db/fileeng/kfs2_table.h"
#include "db/fileeng/kfs_database.h"
#include "db/fileeng/kfs_table.h"
#include "tests/db/core/db_test_support.h"

namespace fileengtest {

inline XiHandle<XiResCompositePropertyImp> FileDatabaseSchema() {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Database"), -1);
    root->AddProperty(dbtest::Simple("Name", 2011, kXiKindName), 0);
    root->AddProperty(dbtest::Simple("Version", 2171, kXiKindString), 0);
    root->AddProperty(XiResProperty(dbtest::TableSchemaAs("Table", 2033)), 0);
    auto set = dbtest::Group("Set", 2064);
    set->AddProperty(dbtest::Simple("Name", 2011, kXiKindName), 0);
    set->AddProperty(dbtest::Simple("Owner", 2058, kXiKindName), 0);
    set->AddProperty(dbtest::Simple("Member", 2059, kXiKindName), 0);
    set->AddProperty(dbtest::Simple("FirstFlag", 2060, kXiKindBoolean), 0);
    root->AddProperty(XiResProperty(set), 0);
    return root;
}

// The whole bytes of a file ("" when it cannot be read).
inline std::string FileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of each of a file set's four files, to compare before and after.
inline std::vector<std::string> FileSetBytes(const char* const (&files)[4]) {
    std::vector<std::string> out;
    for (const char* file : files)
        out.push_back(FileContents(file));
    return out;
}

// Every file of the current folder by name with its bytes: what an
// operation that must change nothing is compared by, files made beside a
// set included.
inline std::map<std::string, std::string> FolderBytes() {
    std::map<std::string, std::string> out;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(std::filesystem::current_path()))
        out[entry.path().filename().string()] = FileContents(entry.path().string());
    return out;
}

inline bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

class FileDbTest : public dbtest::ScratchDatabaseTest {
protected:
    FileDbTest() : ScratchDatabaseTest("kfs2") {}

    void SetUp() override {
        ScratchDatabaseTest::SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        RegisterKFSDatabase(kXiDbTypeFileOld);
        SetKfs2RetryWait(+[](int32_t ms) { Waits().push_back(ms); });
        Waits().clear();
    }
    void TearDown() override {
        databases_.clear();
        SetKfs2RetryWait(nullptr);
        ScratchDatabaseTest::TearDown();
    }
    static std::vector<int32_t>& Waits() {
        static std::vector<int32_t> waits;
        return waits;
    }
    // A database of the newer kind from definition text.
    XiHandle<XiDbKFS2DatabaseImp> Define(const std::string& text) { return DefineKind(text, kXiDbTypeFile); }
    // A database of the older kind from definition text.
    XiHandle<XiDbKFSDatabaseImp> DefineOld(const std::string& text) {
        XiHandle<XiDbKFS2DatabaseImp> made = DefineKind(text, kXiDbTypeFileOld);
        return XiHandle<XiDbKFSDatabaseImp>(static_cast<XiDbKFSDatabaseImp*>(made.Get()));
    }
    // A database of the kind (type code) from definition text.
    XiHandle<XiDbKFS2DatabaseImp> DefineKind(const std::string& text, int32_t kind) {
        XiDbDatabase made = DefineDatabase(text, FileDatabaseSchema(), kind, true);
        return XiHandle<XiDbKFS2DatabaseImp>(static_cast<XiDbKFS2DatabaseImp*>(made.Get()));
    }
    static XiDbKFS2TableImp* Table(const XiDbDatabase& db, const char* name) {
        XiDbTable table;
        db->FindTable(table, XiString(name));
        return static_cast<XiDbKFS2TableImp*>(table.Get());
    }
    std::vector<dbtest::Reported> Errors() const { return dbtest::ReportedOf(errors); }
    // "code/id" of every error, in order.
    std::vector<std::string> Codes() const {
        std::vector<std::string> out;
        for (const dbtest::Reported& r : Errors())
            out.push_back(std::to_string(r.code) + "/" + std::to_string(r.id));
        return out;
    }
    void ClearErrors() { errors = XiMake<XiErrorGroupImp>(0), ReattachErrors(); }
    void ReattachErrors() {
        for (const XiDbDatabase& db : databases_) {
            db->SetErrorReceiver(errors);
            for (int32_t i = 0; i < db->Tables().GetCount(); ++i)
                db->Tables().At(i)->SetErrorReceiver(errors);
        }
    }
    // A row of the table with the values in field order (null: nullptr).
    static XiDbRow Row(XiDbTableImp& table, std::vector<const char*> values) {
        return dbtest::RowOf(table, values);
    }
    static std::string Text(const XiDbRowImp& row, int32_t column) {
        XiString text;
        row.ColumnAt(column)->GetValue()->ToString(text);
        return row.ColumnAt(column)->GetValue()->IsNull() ? "null" : text.c_str();
    }
    // Every record of the table in its order, each as its column texts (as
    // Text gives them) joined by commas.
    static std::vector<std::string> Contents(XiDbTableImp& table) {
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(table);
        XiDbRange range;
        table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        std::vector<std::string> out;
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
            std::string line;
            for (int32_t i = 0; i < group->GetFirstRow()->GetColumnCount(); ++i)
                line += (i ? "," : "") + Text(*group->GetFirstRow(), i);
            out.push_back(line);
        }
        return out;
    }
    // Inserts inside one transaction level.
    static bool Insert(XiDbTableImp& table, XiDbRowImp& row) {
        (void)table.GetDatabase()->BeginTransaction(false);
        const bool ok = table.InsertRecord(row, false);
        (void)table.GetDatabase()->EndTransaction(true);
        return ok;
    }
};

} // namespace fileengtest
