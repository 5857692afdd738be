// The start hands each import or export the Application definition names to
// the import layer; the statements then find its definitions by that name.

#include <gtest/gtest.h>

#include "db/rules/impexp/import_definition.h"
#include "runtime/app/start.h"
#include "runtime/data/start_imports.h"
#include "tests/db/core/db_test_support.h"

namespace {

using dbtest::Group;
using dbtest::Simple;

// The tags 2011 and 2033 and the property names are what the definition text in the test is read
// by. The root itself has no tag of its own and carries -1.
XiHandle<XiResCompositePropertyImp> DefinitionsSchema() {
    auto definition = Group("Definition", 2093);
    definition->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    definition->AddProperty(Simple("Table", 2033, kXiKindName), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("DatabaseImport"), -1);
    root->AddProperty(XiResProperty(definition), 0);
    return root;
}

// The start hooks are shared by the whole test program, so they are saved before the registration
// and put back at the end.
TEST(StartImportsTest, AStartImportIsKnownUnderTheNameTheApplicationGaveIt) {
    const XiCvStartHooks saved = GetStartHooks();
    RegisterStartImports();
    ASSERT_NE(GetStartHooks().registerStartImportExport, nullptr);
    auto errors = XiMake<XiErrorGroupImp>(0);
    XiResVariableContext definitions;
    XiResource resource =
        dbtest::ReaderOf("Definition{Name(Items) Table(Items)} Definition{Name(Lines) Table(Lines)}",
                         DefinitionsSchema(), definitions, errors);
    GetStartHooks().registerStartImportExport(*resource, XiString("Loads"));
    EXPECT_EQ(errors->GetErrorCount(), 0);
    // The lookup spells the application's name in capitals although it was registered as "Loads":
    // case does not count in it.
    EXPECT_TRUE(XiDbFindDefinitionResource(XiString("LOADS"), XiString("Lines")).IsSet());
    EXPECT_TRUE(XiDbFindDefinitionResource(XiString("Loads"), XiString("Items")).IsSet());
    // Items exists, but under Loads, so a definition's own name is not enough to find it.
    EXPECT_FALSE(XiDbFindDefinitionResource(XiString("Other"), XiString("Items")).IsSet());
    // Definitions registered here would otherwise still be found by tests that run later.
    ClearDefinitionResources();
    (void)SetStartHooks(saved);
}

} // namespace
