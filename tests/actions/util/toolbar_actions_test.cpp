/*
 * Tests the statements that show and hide toolbars, enable and check their buttons, and load
 * toolbar states. A test creates toolbars with Make, runs a statement built from properties
 * through Run, and then reads the effect from the toolbar's window or from the button states in
 * its definition. The toolbars are found by name across the whole program, so TearDown destroys
 * those that Make recorded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "actions/util/registration.h"
#include "actions/util/toolbar_actions.h"
#include "script/model/action_factory.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xin/image_cache.h"
#include "xin/toolbar.h"

namespace {

using namespace wintest;

class ToolbarActionsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        XinImageCacheInit();
        ClearActionMakers();
        ASSERT_TRUE(RegisterUtilityActions());
    }
    void TearDown() override {
        // The toolbars go first, while the image cache their buttons may use still exists.
        for (XinToolbarDef* def : made)
            XinToolbarDestroy(def);
        ClearActionMakers();
        XinImageCacheFree();
        WindowTest::TearDown();
    }
    // Returns null if the toolbar could not be created. Only real ones are recorded, so TearDown
    // never destroys a null pointer.
    XinToolbarDef* Make(const char* name) {
        XinToolbarDef* def = XinToolbarCreate(name, 1, 1, 0, 0, 0);
        if (def)
            made.push_back(def);
        return def;
    }
    // The statement of the definition, bound and run in the root context;
    // the statement itself.
    XiResAction Run(const Prop& definition) {
        const XiResVariableContext root(application->GetRootContext());
        XiResource reader = PropertyReader(definition, readErrors);
        XiResAction action;
        MakeAction(action, *reader, root);
        EXPECT_TRUE(action.IsSet());
        if (action.IsSet()) {
            action->Bind(root);
            // A statement must let the script go on in all these tests, even when the toolbar name
            // is unknown.
            EXPECT_EQ(action->Execute(root, XiValue()), kXiExecuteGoOn);
        }
        return action;
    }
    // False means an unknown name, a toolbar without a window or a hidden one, so tests first make
    // sure the toolbar was visible.
    static bool Shown(const char* name) {
        CXinToolBar* bar = MainFrameToolbarGet(name);
        return bar && bar->toolbar && bar->toolbar->IsWindowVisible();
    }
    std::vector<XinToolbarDef*> made;
};

TEST_F(ToolbarActionsTest, ShowAndHideFormsAndVisibilityOfSeveralToolbars) {
    ASSERT_NE(Make("Edit"), nullptr);
    ASSERT_NE(Make("Format"), nullptr);
    ASSERT_TRUE(Shown("Edit"));

    XiResAction hide = Run(Str(3665, "Edit"));
    EXPECT_FALSE(Shown("Edit"));
    XiResAction copy;
    hide->Clone(copy);
    // Clone hands out the general action type; the cast is needed to ask the copy whether it shows
    // or hides.
    EXPECT_FALSE(static_cast<XiCvActionToolBarShowImp*>(copy.Get())->Shows()) << "a copy keeps the form";
    Run(Str(3661, "Edit"));
    EXPECT_TRUE(Shown("Edit"));
    Run(Str(3661, "Nowhere")); // an unknown name changes nothing

    // One flag applies to all the names listed. Toolbars not named keep their state, as "Edit"
    // does in the next run.
    Run(Composite(3806, {Flag(3164, false), Str(1764, "Edit"), Str(1764, "Format")}));
    EXPECT_FALSE(Shown("Edit"));
    EXPECT_FALSE(Shown("Format"));
    Run(Composite(3806, {Flag(3164, true), Str(1764, "Format")}));
    EXPECT_FALSE(Shown("Edit"));
    EXPECT_TRUE(Shown("Format"));
    Run(Composite(3806, {Flag(3164, true)})); // no names: nothing changes
    EXPECT_FALSE(Shown("Edit"));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(readErrors->GetErrorCount(), 0);
}

TEST_F(ToolbarActionsTest, ButtonsAreEnabledAndCheckedByCommandWithTheirDefaults) {
    XinToolbarDef* def = Make("Edit");
    ASSERT_NE(def, nullptr);
    // A 16 x 15 24-bit button image.
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("toolbar-actions-" + std::to_string(::getpid()));
    // The process id in the folder's name keeps test runs going on at the same time apart.
    std::filesystem::create_directories(folder);
    // Headers of 14 + 40 = 54 bytes, then 15 rows. A row is 16 * 3 = 48 bytes, already a multiple
    // of 4, so it needs no padding; the file has 774 bytes.
    std::vector<char> bmp(54 + 48 * 15, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    // The fields in order: file size at 2, start of the pixels at 10, header length at 14, width
    // at 18, height at 22, planes at 26 and bits a pixel at 28.
    bmp[0] = 'B', bmp[1] = 'M';
    put32(2, static_cast<uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 16);
    put32(22, 15);
    bmp[26] = 1, bmp[28] = 24;
    std::ofstream(folder / "button.bmp", std::ios::binary)
        .write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
    const std::string images = folder.string() + "/";
    // A plain button and a check box.
    for (auto [command, kind] : {std::pair{40, 4u}, std::pair{41, 6u}})
        ASSERT_EQ(XinToolbarButtonAdd(def, command, kind, "button.bmp", nullptr, images.c_str(), "tip",
                                      "status", 0, 1, 0),
                  1);
    ASSERT_EQ(XinToolbarApply("Edit"), 1);

    Run(Composite(3662, {Int(3003, 40), Flag(3460, false)}));
    EXPECT_EQ(def->buttons[0].state[1], 0) << "greyed";
    // The button was greyed just before, so a 1 can only come from the default. The check
    // statement below has the opposite default: left out, its state means off.
    Run(Composite(3662, {Int(3003, 40)}));
    EXPECT_EQ(def->buttons[0].state[1], 1) << "enabled when the state is left out";

    Run(Composite(3663, {Int(3003, 41), Flag(3019, true)}));
    EXPECT_EQ(def->buttons[1].state[2], 1);
    Run(Composite(3663, {Int(3003, 41)}));
    EXPECT_EQ(def->buttons[1].state[2], 0) << "unchecked when the state is left out";
    EXPECT_EQ(def->buttons[0].state[2], 0) << "another command's button is left alone";
    std::filesystem::remove_all(folder);
}

TEST_F(ToolbarActionsTest, StateLoadsRunWithoutHiddenDockingWindows) {
    ASSERT_NE(Make("Edit"), nullptr);
    // The three statements are run only to show that they finish without a message; no toolbar
    // state is compared.
    Run(Composite(3622));
    Run(Composite(3626));
    Run(Composite(3623));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(readErrors->GetErrorCount(), 0);
}

} // namespace
