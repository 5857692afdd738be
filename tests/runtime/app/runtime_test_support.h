#pragma once

// Fixtures of the runtime-application tests: a fresh temporary folder made
// current, message texts that show their ids, the one application object,
// and questions answered through the platform's test answerer.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/xin_services.h"
#include "db/core/database_registry.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "runtime/app/application.h"
#include "tests/db/core/db_test_support.h"
#include "xin/dialogs.h"

namespace runtimetest {

// The file database of the newer kind that the text describes (read through
// the schema, its mistakes into errors), made anew at the path; empty when
// it could not be read or made.
inline XiDbDatabase NewFileDatabase(XiCvApplication& application, const char* text,
                                    const XiHandle<XiResCompositePropertyImp>& schema,
                                    const std::filesystem::path& path,
                                    const XiHandle<XiErrorGroupImp>& errors) {
    XiResource reader = dbtest::ReaderOf(text, schema, XiMake<XiResVariableContextImp>(), errors);
    XiDbDatabase database;
    CreateDatabase(database, kXiDbTypeFile, *reader, application.GetRootContext(), kXiDbLoadProject,
                   XiString());
    if (database.IsEmpty() || !database->Create(XiString(path.c_str()), XiString(), XiString(), XiString()))
        return XiDbDatabase();
    return database;
}

// A project without files whose "DatabaseSchema" resources are texts of the
// given schema.
class SchemaProject : public XiResProjectImp {
public:
    SchemaProject(const char* path, const XiError& errors, const XiHandle<XiResCompositePropertyImp>& schema)
        : XiResProjectImp(XiString(path), errors, XiString(), XiString(), XiString(), XiString()),
          schema_(schema), errors_(errors) {}
    void GetResource(XiResource& out, const XiString& name, int32_t typeId, const XiString& typeName,
                     uint8_t flag) override {
        auto found = schemas.find(name.c_str());
        if (typeId != kXiKwDatabaseSchemaResource || found == schemas.end()) {
            XiResProjectImp::GetResource(out, name, typeId, typeName, flag);
            return;
        }
        out = dbtest::ReaderOf(found->second, schema_, XiMake<XiResVariableContextImp>(),
                               XiMake<XiErrorGroupImp>(0));
    }
    std::map<std::string, std::string> schemas;

private:
    XiHandle<XiResCompositePropertyImp> schema_;
    XiError errors_;
};

// A memory table of LongInt fields of the names, keyed by the first.
inline XiHandle<XiDbTableImp> MemoryTable(const char* name, std::vector<const char*> fields,
                                          XiDbDatabaseImp* database = nullptr) {
    auto table = XiMake<XiDbMemoryTableImp>(XiString(name), database, false);
    for (const char* field : fields)
        EXPECT_TRUE(table->AddField(
            XiMake<XiDbFieldImp>(XiString(field), XiValueType(XiMake<XiDbDomainImp>(kXiTypeLongInt))), true));
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
    EXPECT_TRUE(table->AddKey(key));
    return table;
}

// A row group of one access row of the name over the table.
inline XiDbRowGroup GroupOf(const char* rowName, XiDbTableImp& table) {
    return XiMake<XiDbRowGroupImp>(XiMake<XiDbAccessRowImp>(XiString(rowName), table));
}

class RuntimeTest : public dbtest::ScratchDatabaseTest {
protected:
    RuntimeTest() : ScratchDatabaseTest("rtapp") {}

    void SetUp() override {
        ScratchDatabaseTest::SetUp();
        plat::EnableTestMode();
        savedHooks = XinSetHooks(XinHooks{});
        XinSetHooks(savedHooks);
        XinDialogsInstall();
        plat::SetTestAnswerer([this](const plat::TestQuestion& question) {
            asked.push_back(question.title);
            buttons = question.items;
            const std::string answer = answers.empty() ? std::string("1") : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return answer;
        });
        application = new XiCvApplication;
    }
    void TearDown() override {
        delete application;
        application = nullptr;
        plat::SetTestAnswerer({});
        XinSetHooks(savedHooks);
        ScratchDatabaseTest::TearDown();
    }
    XiCvContextImp& Root() { return *application->GetRootContext(); }

    XinHooks savedHooks;
    XiCvApplication* application = nullptr;
    std::vector<std::string> answers; // given to the questions in order; "1" when none is left
    std::vector<std::string> asked;   // the text of every question asked
    std::vector<std::string> buttons; // the button labels of the last question
};

} // namespace runtimetest
