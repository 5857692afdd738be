#pragma once

// Fixtures of the database conversion tests: a project whose schema and
// "DatabaseConversion" resources are texts, and real file databases stored
// in the test's temporary folder.

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "db/core/database_registry.h"
#include "db/fileeng/kfs2_database.h"
#include "runtime/app/service_hooks.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace runtimetest {

inline XiHandle<XiResCompositePropertyImp> DefinitionSchema() {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("DatabaseDefinition"), -1);
    root->AddProperty(dbtest::Simple("Name", 3057, kXiKindName), 0);
    root->AddProperty(dbtest::Simple("ConversionSource", 3058, kXiKindString), 0);
    root->AddProperty(
        dbtest::Keywords("Engine", 3222, {{"KFS2", 3628}, {"Plain", 3629}, {"Unresolved", 3849}}), 0);
    root->AddProperty(dbtest::Simple("LookupName", 3431, kXiKindName), 0);
    return root;
}

// The conversion definitions of a database: a list (2195) of definitions
// (2174), each naming the schema (2172) of a stored version.
inline XiHandle<XiResCompositePropertyImp> ConversionListSchema() {
    auto definition = dbtest::Group("Conversion", 2174);
    definition->AddProperty(dbtest::Simple("Schema", 2172, kXiKindName), 0);
    auto root = dbtest::Group("Conversions", 2195);
    root->AddProperty(XiResProperty(definition), 0);
    return root;
}

// A project whose schema resources and "DatabaseConversion" resources are texts.
class ConversionProject : public SchemaProject {
public:
    ConversionProject(const XiError& errors, const XiResVariableContext& scope)
        : SchemaProject("main.qnp", errors, fileengtest::FileDatabaseSchema()), scope_(scope) {}
    void GetResource(XiResource& out, const XiString& name, int32_t typeId, const XiString& typeName,
                     uint8_t flag) override {
        auto found = conversions.find(name.c_str());
        if (typeId != 2195 || found == conversions.end()) {
            SchemaProject::GetResource(out, name, typeId, typeName, flag);
            return;
        }
        out = dbtest::ReaderOf(found->second, ConversionListSchema(), scope_, XiMake<XiErrorGroupImp>(0));
    }
    std::map<std::string, std::string> conversions;

private:
    XiResVariableContext scope_;
};

inline std::string Schema(const char* name, const char* version, const char* extraField = nullptr) {
    std::string text = std::string("Name(") + name + ") Version(\"" + version +
                       "\") Table{Name(Items) Field{Name(Id) DataType(LongInt)}";
    if (extraField)
        text += std::string(" Field{Name(") + extraField + ") DataType(LongInt)}";
    return text + " Key{Part(Id)}}";
}

inline bool FileExists(const char* path) {
    struct stat status;
    return stat(path, &status) == 0;
}

inline std::string FileText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Real file databases of one project database "Shop" over the source
// "shop" in the test's folder; the derived fixture decides how the analysis
// window is answered through the service hooks it installs.
class ConversionTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        project = XiMake<ConversionProject>(errors, definitions);
        application->Projects().SetMainProject(project);
        savedHooks = GetServiceHooks();
    }
    void TearDown() override {
        SetServiceHooks(savedHooks);
        project.Reset();
        RuntimeTest::TearDown();
    }
    // Stores the database at "shop" with the schema and one item.
    void Store(const std::string& schema, int32_t id) {
        XiDbDatabase stored;
        CreateDatabase(stored, kXiDbTypeFile,
                       *dbtest::ReaderOf(schema, fileengtest::FileDatabaseSchema(), definitions, errors),
                       XiHandle<XiDbContextImp>(context), 0, XiString());
        ASSERT_TRUE(stored.IsSet());
        ASSERT_TRUE(stored->Create(XiString("shop"), XiString(), XiString(), XiString()));
        XiHandle<XiDbTableImp> items;
        stored->FindTable(items, XiString("Items"));
        ASSERT_TRUE(items.IsSet());
        XiDbRow row = dbtest::RowOf(*items, {std::to_string(id).c_str()});
        (void)stored->BeginTransaction(false);
        EXPECT_TRUE(items->InsertPhysical(*row, true));
        (void)stored->EndTransaction(true);
        ASSERT_TRUE(stored->Close(true));
        context->RemoveDatabase(stored.Get());
    }
    // The project's database "Shop" over the source "shop", with the schema.
    XiDbDatabase Define(const std::string& schema, const char* engine = "KFS2") {
        project->schemas["Shop"] = schema;
        Root().AddDatabaseDefinition(*dbtest::ReaderOf(std::string("Name(Shop) LookupName(Shop) Engine(") +
                                                           engine + ") ConversionSource(\"shop\")",
                                                       DefinitionSchema(), definitions, errors));
        return Root().Definitions().At(Root().Definitions().GetCount() - 1)->database;
    }
    bool Convert(const XiDbDatabase& database, int32_t mode) {
        return application->ConvertDatabase(*database, XiString("shop"), XiString(), XiString(), XiString(),
                                            mode);
    }
    // The version stored at "shop" as a database of the schema reads it.
    std::string StoredVersion(const std::string& schema) {
        XiDbDatabase probe;
        CreateDatabase(probe, kXiDbTypeFile,
                       *dbtest::ReaderOf(schema, fileengtest::FileDatabaseSchema(), definitions, errors),
                       XiHandle<XiDbContextImp>(context), 0, XiString());
        const bool opened = probe->Open(XiString("shop"), XiString(), XiString(), XiString());
        std::string version = probe->GetStoredVersionText().c_str();
        if (opened) {
            EXPECT_TRUE(probe->Close(false));
        }
        context->RemoveDatabase(probe.Get());
        return opened ? version : "(" + version + ")";
    }

    XiHandle<ConversionProject> project;
    XiCvServiceHooks savedHooks;
};

} // namespace runtimetest
