// The bound controls over a record of a real file-database table: disabled
// while the database is write-protected, whatever Enable asks, enabled
// again when the protection is lifted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/row_group.h"
#include "db/fileeng/kfs2_database.h"
#include "runtime/app/service_hooks.h"
#include "runtime/controls/image_control.h"
#include "runtime/controls/tab_control.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "tests/runtime/controls/shown_controls_fixture.h"

namespace {

using namespace shown;

// Adds to the shown-controls fixture a file database Shop with one table, Items, whose Qty and Pic
// fields the tests bind controls to. The database lives in a folder of its own for the length of
// one test.
class FileRecordTest : public ShownControlsTest {
protected:
    // The base class runs first because the database is made for its application object, and the
    // file database type is registered before a database of that type is made.
    void SetUp() override {
        ShownControlsTest::SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        // The process id in the folder name keeps test processes that run at the same time out of
        // each other's files.
        dir = std::filesystem::temp_directory_path() / ("bound_controls_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        shop = runtimetest::NewFileDatabase(
            *application,
            "Name( Shop ) Version( \"1.0\" ) Table { Name( Items ) Field { Name( Id ) DataType( LongInt ) } "
            "Field { Name( Qty ) DataType( LongInt ) } Field { Name( Pic ) DataType( Binary ) } "
            "Key { Part( Id ) } }",
            fileengtest::FileDatabaseSchema(), dir / "shop", dbErrors);
        ASSERT_TRUE(shop.IsSet());
        application->GetRootContext()->AddDatabase(shop);
        shop->FindTable(items, XiString("Items"));
        ASSERT_TRUE(items.IsSet());
    }
    // The order matters: windows with bound controls go first, while their database is still open,
    // then pending messages are handled and the databases closed. The folder is removed last, when
    // nothing should need its files any more.
    void TearDown() override {
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        application->GetRootContext()->CloseDatabases();
        ShownControlsTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    XiHandle<XiErrorGroupImp> dbErrors = XiMake<XiErrorGroupImp>();
    XiDbDatabase shop;
    XiDbTable items;
};

TEST_F(FileRecordTest, ControlsBoundToAFieldFollowTheDatabasesWriteProtection) {
    // The group's name is the first half of the binding expressions: Shown.Qty and Shown.Pic are
    // looked up through it.
    XiDbRowGroup group = runtimetest::GroupOf("Shown", *items);
    XiHandle<XiCvWindowImp> window =
        Build({Control(1770, 10, {Expr(3495, "Shown.Qty"), Composite(1769, {Int(1050, 11), Str(1065, "A")})}),
               Control(3940, 20, {Expr(3495, "Shown.Pic")})});
    // The scope is pushed between Build and Show, so that the name Shown is already known when the
    // window is shown.
    window->GetContext()->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
    ASSERT_TRUE(window->Show());
    XiControlImp* tabs = Find<XiCvFolderTabsImp>(window, 10);
    XiControlImp* image = Find<XiCvImageImp>(window, 20);
    ASSERT_TRUE(tabs && image);
    // Both controls lie over the same database, so a pass must leave the protection lifted: the
    // next pass begins by expecting its control enabled.
    for (XiControlImp* control : {tabs, image}) {
        SCOPED_TRACE(control->GetId());
        EXPECT_TRUE(control->IsEnabled());
        shop->SetWriteProtected(true);
        window->GetCvInterface().UpdateBinding();
        EXPECT_FALSE(control->IsEnabled());
        // Enable records a wish, and the control is enabled when the wish is set and the database
        // is not protected. Here the wish is true and the protection on, which gives disabled.
        control->SetEnabled(true);
        EXPECT_FALSE(control->IsEnabled()) << "Enable cannot lift the protection";
        shop->SetWriteProtected(false);
        window->GetCvInterface().UpdateBinding();
        EXPECT_TRUE(control->IsEnabled()) << "without another Enable";
        control->SetEnabled(false);
        // The protection is off by now, so a binding pass that looked at the database alone would
        // enable the control again.
        window->GetCvInterface().UpdateBinding();
        EXPECT_FALSE(control->IsEnabled()) << "the wish stays";
        control->SetEnabled(true);
    }
    EXPECT_EQ(dbErrors->GetErrorCount(), 0);
}

// What the database statements and the conversion's completion call after
// a database's protection changed reaches the bound controls of every open
// window, with no pass made by hand.
TEST_F(FileRecordTest, AProtectionChangeAnnouncedReachesTheBoundControlsOfEveryOpenWindow) {
    // Both windows get the same row group but hold one control each, so an announcement that
    // reached a single window would leave the other control in its old state.
    XiDbRowGroup group = runtimetest::GroupOf("Shown", *items);
    XiHandle<XiCvWindowImp> first =
        Build({Control(1770, 10, {Expr(3495, "Shown.Qty"), Composite(1769, {Int(1050, 11), Str(1065, "A")})})},
              "First");
    XiHandle<XiCvWindowImp> second = Build({Control(3940, 20, {Expr(3495, "Shown.Pic")})}, "Second");
    for (const XiHandle<XiCvWindowImp>& window : {first, second}) {
        window->GetContext()->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
        ASSERT_TRUE(window->Show());
    }
    XiControlImp* tabs = Find<XiCvFolderTabsImp>(first, 10);
    XiControlImp* image = Find<XiCvImageImp>(second, 20);
    ASSERT_TRUE(tabs && image);
    // The hook takes no arguments, so it is not told which database changed or which windows to
    // visit. It is checked for null before it is called.
    void (*announce)() = GetServiceHooks().announceDatabaseState;
    ASSERT_NE(announce, nullptr) << "the runtime installs the announcement";
    const struct {
        bool protect;
        bool enabled;
    } kSteps[] = {{true, false}, {false, true}, {true, false}, {false, true}};
    // Two full rounds show that lifting the protection leaves the controls able to react to the
    // next change.
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.protect ? "protected" : "lifted");
        shop->SetWriteProtected(step.protect);
        announce();
        EXPECT_EQ(tabs->IsEnabled(), step.enabled);
        EXPECT_EQ(image->IsEnabled(), step.enabled);
    }
    EXPECT_EQ(dbErrors->GetErrorCount(), 0);
}

} // namespace
