/*
 * Checks when an interface window offers a popup menu, which menu that is and where it appears.
 * MenuProject answers a resource request with an empty definition, and Build, Show and Merge stand
 * in for the native menu work by leaving their traces in the static MenuLog. Because that log and
 * the hooks outlive a single test, the fixture clears the one and installs the other after the
 * base SetUp, and puts the earlier hooks back before the base TearDown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/windows/interface.h"
#include "tests/runtime/app/fixed_state_controller.h"
#include "tests/runtime/windows/interface_test_support.h"

namespace {

using namespace windowstest;

// A project whose popup menu definitions are empty composites; it logs the
// names it is asked for.
class MenuProject : public XiResProjectImp {
public:
    explicit MenuProject(const XiError& errors)
        : XiResProjectImp(XiString("/nowhere/main.qnp"), errors, XiString(), XiString(), XiString(), XiString()),
          errors_(errors) {}
    void GetResource(XiResource& out, const XiString& name, int32_t typeId, const XiString& typeName,
                     uint8_t) override {
        // An entry reads name, type id, type name, such as "Menu 3627 PopupMenu", so a test can
        // check the complete request as one string.
        asked.push_back(std::string(name.c_str()) + " " + std::to_string(typeId) + " " + typeName.c_str());
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("PopupMenu"), -1));
        out = XiMake<XiResourceImp>(builder.Root(), errors_);
    }
    std::vector<std::string> asked;

private:
    XiError errors_;
};

struct MenuLog {
    static inline std::vector<std::string> shown;
    static inline std::vector<const XiImp*> menus; // the menu of each showing
    static inline int merges = 0;
    // When set, Build reports an error halfway through, which is how a test plays a definition
    // with a faulty item.
    static inline bool reportWhileBuilding = false;
};

void Build(XiHandleBase& out, XiResourceImp&, const XiHandle<XiCvContextImp>& context, XiWindowImp*) {
    EXPECT_TRUE(context.IsSet());
    // The report goes through the application while the menu is being built, and a menu object is
    // still handed out afterwards, so whether it is shown depends on the answer to the error and
    // not on an empty handle.
    if (MenuLog::reportWhileBuilding)
        XiCvApplication::Get()->ReportError(101, XiString("bad item"));
    // A new object for each build also means that its address differs from that of a menu a test
    // made itself.
    out = XiMake<XiErrorGroupImp>(); // any object stands for the menu
}

void Show(const XiHandleBase& menu, XiWindowImp*, const XiPoint& point, int32_t controlId) {
    EXPECT_TRUE(menu.IsSet());
    // The pointers are kept for comparing addresses and for counting the showings; the log holds
    // no reference to the menus.
    MenuLog::menus.push_back(menu.Get());
    MenuLog::shown.push_back(std::to_string(point.horizontal) + "," + std::to_string(point.vertical) +
                             " for " + std::to_string(controlId));
}

// Merging a menu into itself fails here, so a test counting merges also knows that two distinct
// menus took part.
void Merge(const XiHandleBase& into, const XiHandleBase& from) {
    EXPECT_TRUE(into.IsSet() && from.IsSet() && !into.SameObject(from));
    ++MenuLog::merges;
}

class InterfaceMenusTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        project = XiMake<MenuProject>(XiError(errors));
        application->Projects().SetMainProject(project);
        before = SetPopupMenuHooks(XiCvPopupMenuHooks{&Build, &Show, &Merge});
        MenuLog::shown.clear();
        MenuLog::menus.clear();
        MenuLog::merges = 0;
        MenuLog::reportWhileBuilding = false;
    }
    void TearDown() override {
        SetPopupMenuHooks(before);
        project.Reset();
        InterfaceTest::TearDown();
    }
    XiHandle<MenuProject> project;
    XiCvPopupMenuHooks before;
};

TEST_F(InterfaceMenusTest, AWindowOffersItsContextMenuOnlyWhenItNamesOne) {
    auto itf = XiMake<TestInterface>();
    itf->SetId(42);
    EXPECT_FALSE(itf->ContextMenu()) << "no menu named";
    EXPECT_FALSE(itf->ContextMenuAt(XiPoint{30, 40}));
    EXPECT_TRUE(project->asked.empty());
    EXPECT_TRUE(MenuLog::shown.empty());

    ASSERT_TRUE(Read(*itf, kXiKwPopupMenuName, kXiKindString, errors)); // names "Menu"
    EXPECT_TRUE(itf->ContextMenu());
    EXPECT_TRUE(itf->ContextMenuAt(XiPoint{30, 40}));
    // Two showings make two requests: the definition is fetched again for each, and not kept from
    // the first.
    EXPECT_EQ(project->asked, (std::vector<std::string>{"Menu 3627 PopupMenu", "Menu 3627 PopupMenu"}));
    // XiPoint takes the vertical coordinate first, while Show writes the horizontal one first, so
    // XiPoint{30, 40} is logged as "40,30". ContextMenu() is given no point and shows at 5,5. The
    // 42 is the interface's own id.
    EXPECT_EQ(MenuLog::shown, (std::vector<std::string>{"5,5 for 42", "40,30 for 42"}));
}

TEST_F(InterfaceMenusTest, ARightClickOnTheWindowShowsItsMenuAtTheClick) {
    auto itf = XiMake<TestInterface>();
    itf->SetId(42);
    XiEvent42Record click{XiPoint{30, 40}};
    itf->OnEvent42(click);
    EXPECT_TRUE(MenuLog::shown.empty()) << "no menu named";
    ASSERT_TRUE(Read(*itf, kXiKwPopupMenuName, kXiKindString, errors));
    itf->OnEvent42(click);
    EXPECT_EQ(MenuLog::shown, std::vector<std::string>{"40,30 for 42"});
}

// An error dialog that the user answers with Cancel or Continue.
class AnsweringDialog : public XiErrorImp {
public:
    explicit AnsweringDialog(bool accept) : accept_(accept) {}
    // The message is logged whatever the answer is. The returned flag is the user's choice: false
    // for Cancel, true for Continue.
    bool Report(int32_t code, const XiString& message) override {
        XiErrorImp::Report(code, message);
        shown.push_back(message.c_str());
        return accept_;
    }
    std::vector<std::string> shown;

private:
    bool accept_;
};

TEST_F(InterfaceMenusTest, AMenuWhoseDefinitionReportsErrorsIsNotShownWhenTheUserCancels) {
    auto itf = XiMake<TestInterface>();
    MenuLog::reportWhileBuilding = true;
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        MenuLog::shown.clear();
        // Each pass needs its own dialog, as its list of shown messages grows and is compared with
        // exactly one entry.
        auto dialog = XiMake<AnsweringDialog>(accept);
        application->SetErrorHandler(dialog);
        itf->ShowPopupMenu(XiString("Menu"), XiPoint{1, 2}, 7);
        EXPECT_EQ(dialog->shown, (std::vector<std::string>{"bad item"})) << "the collected error is shown";
        EXPECT_EQ(MenuLog::shown,
                  accept ? std::vector<std::string>{"2,1 for 7"} : std::vector<std::string>{});
    }
}

// The suite's menu is offered only while recording and only for frame kinds 1 and 3. An interface
// that names a menu still offers it in the other cases, without a merge.
TEST_F(InterfaceMenusTest, WhileATestIsRecordedFramesOneAndThreeOfferTheTestMenuWithTheirOwn) {
    const XiHandleBase testMenu(XiMake<XiErrorGroupImp>().Get());
    application->TestSuite().SetPopupMenu(testMenu);
    runtimetest::FixedStateControllerScope fixedState;
    struct Case {
        const char* name;
        int32_t frameKind;
        bool recording, named;
        bool offered, testMenuAlone;
        int merges;
    } const cases[] = {
        {"frame 1, recording, no menu of its own", 1, true, false, true, true, 0},
        {"frame 3, recording, a menu of its own", 3, true, true, true, false, 1},
        {"frame 2, recording", 2, true, false, false, false, 0},
        {"frame 1, not recording", 1, false, false, false, false, 0},
        {"frame 2, not recording, a menu of its own", 2, false, true, true, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MenuLog::menus.clear();
        MenuLog::merges = 0;
        // The state has to be set before ContextMenu is asked, since it decides whether the
        // suite's menu takes part.
        runtimetest::FixedStateControllerScope::Of(*application).state =
            k.recording ? kXiTestRecording : kXiTestIdle;
        auto itf = XiMake<TestInterface>();
        itf->SetFrameKind(k.frameKind);
        if (k.named) {
            ASSERT_TRUE(Read(*itf, kXiKwPopupMenuName, kXiKindString, errors));
        }
        EXPECT_EQ(itf->ContextMenu(), k.offered);
        ASSERT_EQ(MenuLog::menus.size(), k.offered ? 1u : 0u);
        if (k.offered) {
            // With no menu of its own the interface shows the suite's menu object itself. With
            // one, the two are merged and the object shown is not the suite's, so the addresses
            // differ.
            EXPECT_EQ(MenuLog::menus.front() == testMenu.Get(), k.testMenuAlone);
        }
        EXPECT_EQ(MenuLog::merges, k.merges);
    }
}

} // namespace
