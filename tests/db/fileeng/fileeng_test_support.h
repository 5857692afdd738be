#pragma once
// Fixtures of the file-database tests: a fresh temporary folder made
// current, message texts that show their ids, databases of the newer kind
// built from definition text, and small helpers to read what was stored.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "db/core/database_registry.h"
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

inline bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

class FileDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearStringTable();
        XiStringTableAppend(new dbtest::IdTexts);
        char pattern[] = "/tmp/kfs2XXXXXX";
        folder_ = mkdtemp(pattern);
        char saved[4096];
        saved_ = getcwd(saved, sizeof saved);
        ASSERT_EQ(chdir(folder_.c_str()), 0);
        errors = XiMake<XiErrorGroupImp>(0);
        context = XiMake<XiDbContextImp>();
        definitions = XiMake<XiResVariableContextImp>();
        definitions->SetParent(context);
        ClearDatabaseTypes();
        RegisterKFS2Database(kXiDbTypeFile);
        RegisterKFSDatabase(kXiDbTypeFileOld);
        SetKfs2RetryWait(+[](int32_t ms) { Waits().push_back(ms); });
        Waits().clear();
    }
    void TearDown() override {
        databases_.clear();
        SetKfs2RetryWait(nullptr);
        ClearDatabaseTypes();
        XiDbTableImp::ClearGlobalNames();
        ClearStringTable();
        (void)chdir(saved_.c_str());
        std::string command = "chmod -R u+w " + folder_ + " && rm -rf " + folder_;
        (void)std::system(command.c_str());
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
        auto stream = XiMake<XiResStringStreamImp>(XiString(text.c_str()), XiError(errors));
        auto parser = XiMake<XiResParseImp>(stream, XiError(errors), 0);
        XiResource reader = XiMake<XiResourceImp>(XiResStream(parser), XiResProperty(FileDatabaseSchema()),
                                                  definitions, XiError(errors), nullptr, 0, 1, 1);
        XiDbDatabase made;
        CreateDatabase(made, kind, *reader, context, kXiDbLoadProject, XiString());
        EXPECT_TRUE(made.IsSet());
        made->SetErrorReceiver(errors);
        for (int32_t i = 0; i < made->GetTableCount(); ++i)
            made->TableAt(i)->SetErrorReceiver(errors);
        databases_.push_back(made);
        return XiHandle<XiDbKFS2DatabaseImp>(static_cast<XiDbKFS2DatabaseImp*>(made.Get()));
    }
    static XiDbKFS2TableImp* Table(const XiDbDatabase& db, const char* name) {
        XiDbTable table;
        db->FindTable(table, XiString(name));
        return static_cast<XiDbKFS2TableImp*>(table.Get());
    }
    std::vector<dbtest::Reported> Errors() const {
        std::vector<dbtest::Reported> out;
        for (int32_t i = 0; i < errors->GetErrorCount(); ++i) {
            std::string text = errors->GetErrorAt(i)->GetMessage().c_str();
            size_t at = text.find('#');
            int32_t id = at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 1);
            std::string args;
            size_t blank = at == std::string::npos ? std::string::npos : text.find(' ', at);
            if (blank != std::string::npos)
                args = text.substr(blank + 1);
            while (args.size() >= 3 && args.compare(args.size() - 3, 3, "|%s") == 0)
                args.resize(args.size() - 3);
            if (args == "%s")
                args.clear();
            out.push_back({errors->GetErrorAt(i)->GetCode(), id, args});
        }
        return out;
    }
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
            for (int32_t i = 0; i < db->GetTableCount(); ++i)
                db->TableAt(i)->SetErrorReceiver(errors);
        }
    }
    // A row of the table with the values in field order (null: nullptr).
    static XiDbRow Row(XiDbTableImp& table, std::vector<const char*> values) {
        XiDbRow row(new XiDbRowImp(table));
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i])
                (void)row->ColumnAt(static_cast<int32_t>(i))->GetValue()->AssignFrom(XiValue(values[i]));
            else
                row->ColumnAt(static_cast<int32_t>(i))->GetValue()->SetNull(true);
        }
        return row;
    }
    static std::string Text(const XiDbRowImp& row, int32_t column) {
        XiString text;
        row.ColumnAt(column)->GetValue()->ToString(text);
        return row.ColumnAt(column)->GetValue()->IsNull() ? "null" : text.c_str();
    }
    // Inserts inside one transaction level.
    static bool Insert(XiDbTableImp& table, XiDbRowImp& row) {
        (void)table.GetDatabase()->BeginTransaction(false);
        const bool ok = table.InsertRecord(row, false);
        (void)table.GetDatabase()->EndTransaction(true);
        return ok;
    }

    XiHandle<XiErrorGroupImp> errors;
    XiHandle<XiDbContextImp> context;
    XiResVariableContext definitions;
    std::string folder_;
    std::string saved_;
    std::vector<XiDbDatabase> databases_;
};

} // namespace fileengtest
