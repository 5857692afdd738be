#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/xin_services.h"
#include "platform/window/shell.h"
#include "platform/window/test_answerer.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/base/font.h"
#include "xi/classes/application.h"
#include "xi/classes/interface.h"
#include "xi/lib/geometry.h"
#include "xi/lib/preferences.h"
#include "xin/dialogs.h"
#include "xin/main_frame.h"
#include "xin/services/app_setup.h"
#include "xin/services/scroll_clipboard.h"

namespace xi_test {
namespace {

// Logs the task-window operations that ran; CloseAllWindows answers as told.
class RecordingApplication : public XiApplication {
public:
    bool OnStartup() override {
        log.push_back("OnStartup");
        return true;
    }
    void Shutdown() override { log.push_back("Shutdown"); }
    void OnFocus(bool gained) override { log.push_back(gained ? "OnFocus 1" : "OnFocus 0"); }
    void OnSize(XiSizeEvent& size) override {
        log.push_back("OnSize " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                      (size.maximized ? " max" : ""));
    }
    void OnMove(XiMoveEvent& move) override {
        log.push_back("OnMove " + std::to_string(move.horizontal) + "," + std::to_string(move.vertical));
    }
    bool OnChar(XiKeyEvent& key) override {
        log.push_back("OnChar " + std::to_string(key.key) + (key.alt ? " alt" : ""));
        return true;
    }
    void OnPaint(XiRectEvent& rect) override { log.push_back("OnPaint " + std::to_string(rect.rect.bottom)); }
    void OnEvent(XiCommandEvent& command) override {
        log.push_back("OnEvent " + std::to_string(command.tag));
    }
    bool CloseAllWindows() override {
        log.push_back("CloseAllWindows");
        return closeAnswer;
    }
    bool CanQuit() override {
        log.push_back("CanQuit");
        return XiApplication::CanQuit();
    }
    void OnTimer(XiTimerEvent& timer) override { log.push_back("OnTimer " + std::to_string(timer.id)); }
    void OnServerDisconnected() override { log.push_back("OnServerDisconnected"); }
    void OnServerNotification() override { log.push_back("OnServerNotification"); }
    void PreviewTaskEvent(XinWindow*, XinEvent& event) override {
        log.push_back("Preview " + std::to_string(event.type));
    }
    void AfterEvent() override { log.push_back("AfterEvent"); }

    std::vector<std::string> log;
    bool closeAnswer = false;
};

// The main frame of the native layer's fixture, with the task record (the
// screen) and the native question dialog that the host sets up.
class ApplicationTest : public XiLibTest {
protected:
    void SetUp() override {
        XiLibTest::SetUp();
        task = XinWindowRecordNew(nullptr, XinKindTask);
        XinWindowTaskSet(task);
        XinDialogsInstall();
    }
    void TearDown() override {
        XinQuitRequested = 0;
        XinModalDepth = 0;
        plat::SetTestAnswerer({});
        XinSetHooks(XinHooks{});
        XinWindowTaskSet(nullptr);
        XinWindowRecordDelete(task);
        XiLibTest::TearDown();
    }
    XinWindow* task = nullptr;
};

TEST_F(ApplicationTest, TheConstructorTakesTheSystemsColoursMetricsAndDefaultFont) {
    XiApplication app;
    EXPECT_EQ(XiApplication::Get(), &app);
    struct Case {
        int32_t pref, color;
    } const colors[] = {{25, 3}, {26, 2}, {27, 4}, {28, 5}, {45, 6}, {55, 2}};
    for (const Case& c : colors)
        EXPECT_EQ(static_cast<uint32_t>(xi_get_pref(c.pref)), XinColorSystemGet(c.color)) << c.pref;
    EXPECT_EQ(xi_get_pref(17), XinMetricGet(3));
    EXPECT_EQ(xi_get_pref(18), XinMetricGet(2));
    EXPECT_EQ(xi_get_pref(4), 1);
    EXPECT_EQ(xi_get_pref(35), 0);
    XiFontHandle font;
    XiFontGetDefault(font);
    ASSERT_TRUE(font.IsSet());
    EXPECT_EQ(font->GetFamily(), 3);
    EXPECT_EQ(font->GetSize(), 9);
    EXPECT_FALSE(font->IsBold() || font->IsItalic() || font->IsUnderline());
}

TEST_F(ApplicationTest, TheApplicationIsGoneWithItsObject) {
    { XiApplication app; }
    EXPECT_EQ(XiApplication::Get(), nullptr);
}

// Made-up task-window events and the operation each reaches.
TEST_F(ApplicationTest, TaskEventsReachTheirOperations) {
    RecordingApplication app;
    struct Case {
        uint32_t type;
        void (*fill)(XinEvent&);
        std::vector<std::string> expected;
    } const cases[] = {
        {XinEventCreate, nullptr, {"OnStartup"}},
        {XinEventDestroy, nullptr, {"Shutdown"}},
        {XinEventFocus, [](XinEvent& e) { e.v.focus.active = 0x101; }, {"OnFocus 1"}},
        {XinEventFocus, [](XinEvent& e) { e.v.focus.active = 0x100; }, {"OnFocus 0"}}, // low byte only
        {XinEventMove,
         [](XinEvent& e) {
             e.v.move.h = 12;
             e.v.move.v = 34;
         },
         {"OnMove 12,34"}},
        {XinEventResize,
         [](XinEvent& e) {
             e.v.size.width = 300;
             e.v.size.height = 200;
             e.v.size.maximized = 1;
         },
         {"OnSize 300x200 max"}},
        {XinEventUpdate, [](XinEvent& e) { e.v.paint.bottom = 77; }, {"OnPaint 77"}},
        {XinEventCharacter,
         [](XinEvent& e) {
             e.v.key.key = 0xFFFF; // sign-extended
             e.v.key.alt = 1;
         },
         {"OnChar -1 alt"}},
        {XinEventMenuCommand, [](XinEvent& e) { e.v.command.tag = 501; }, {"OnEvent 501"}},
        {XinEventTimer, [](XinEvent& e) { e.v.timer.id = 7; }, {"OnTimer 7"}},
        {XinEventQuit, [](XinEvent& e) { e.v.end_session.query = 1; }, {"CloseAllWindows"}},
        {XinEventMenuUpdate, nullptr, {"AfterEvent"}},
        {XinEventPosted1, nullptr, {"OnServerDisconnected"}},
        {XinEventPosted2, nullptr, {"OnServerNotification"}},
        {XinEventCloseButton, nullptr, {"CanQuit", "CloseAllWindows"}},
    };
    for (const Case& c : cases) {
        app.log.clear();
        XinEvent event = XinEventMake(c.type);
        if (c.fill)
            c.fill(event);
        XiTaskEventHandler(frame_record, &event);
        std::vector<std::string> expected{"Preview " + std::to_string(c.type)};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(app.log, expected) << "type " << c.type;
    }
    EXPECT_EQ(XinQuitRequested, 0);
}

TEST_F(ApplicationTest, TheQuitPathsAskEveryWindowFirst) {
    RecordingApplication app;
    // The end of the session without a query quits at once.
    XinEvent end = XinEventMake(XinEventQuit);
    XiTaskEventHandler(frame_record, &end);
    EXPECT_EQ(XinQuitRequested, 1);
    EXPECT_EQ(app.log, (std::vector<std::string>{"Preview 19"}));
    XinQuitRequested = 0;

    // Closing the task window while a modal dialog runs only beeps.
    app.log.clear();
    const int beeps = plat::test::BeepCount();
    XinModalDepth = 1;
    XinEvent close = XinEventMake(XinEventCloseButton);
    XiTaskEventHandler(frame_record, &close);
    EXPECT_EQ(plat::test::BeepCount(), beeps + 1);
    EXPECT_EQ(app.log, (std::vector<std::string>{"Preview 6"}));
    XinModalDepth = 0;

    // Closing it when every window agrees destroys it.
    auto* second = NewDocument();
    const plat::HWND hwnd = second->GetSafeHwnd();
    XinWindow* record = XinWindowFromNative(second);
    ASSERT_NE(record, nullptr);
    app.closeAnswer = false;
    XiTaskEventHandler(record, &close);
    EXPECT_TRUE(plat::IsWindow(hwnd)) << "a refused close keeps the window";
    app.closeAnswer = true;
    XiTaskEventHandler(record, &close);
    plat::PumpUntilIdle();
    EXPECT_FALSE(plat::IsWindow(hwnd)) << "every window agreed: the window goes";
}

TEST_F(ApplicationTest, TheQuitCommandQuitsOnceAllWindowsAgree) {
    XiApplication app;
    XiCommandEvent other{501, false, false};
    app.OnEvent(other);
    EXPECT_EQ(XinQuitRequested, 0);
    XiCommandEvent quit{kXiCommandQuit, false, false};
    app.OnEvent(quit); // no window to ask
    EXPECT_EQ(XinQuitRequested, 1);
}

TEST_F(ApplicationTest, TheMainFrameSavesItsBarsBeforeWindowsClose) {
    static int saved = 0;
    saved = 0;
    XinBarStateSaver before = XinBarStateSaverSet([] { ++saved; });
    XiApplication app;
    EXPECT_TRUE(app.CloseAllWindows());
    EXPECT_EQ(saved, 1);
    XinBarStateSaverSet(before);
}

TEST_F(ApplicationTest, MessageDialogsFormatTheirText) {
    XiApplication app;
    std::vector<plat::TestQuestion> asked;
    plat::SetTestAnswerer([&](const plat::TestQuestion& q) {
        asked.push_back(q);
        return std::string("No");
    });
    EXPECT_EQ(app.Ask("Yes", "No", nullptr, "%s %d", "count", 3), 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "count 3");
    EXPECT_EQ(asked[0].items[0], "Yes");

    const std::string longText(5000, 'x');
    app.Ask("OK", nullptr, nullptr, "%s", longText.c_str());
    ASSERT_EQ(asked.size(), 2u);
    // Cut, not overrun: the application's buffer holds 3,203 characters and
    // the native dialog shows fewer still.
    EXPECT_LE(asked[1].title.size(), 3203u);
    EXPECT_EQ(asked[1].title, std::string(asked[1].title.size(), 'x'));
}

TEST_F(ApplicationTest, FillSetupTakesTheMainInterfaceAndTheProgramsPath) {
    XiApplication app;
    XiObjDef* def = ItfDef();
    static_cast<XiItfDef*>(def->type_def)->title = const_cast<char*>("Main");
    XiHandle<XiInterfaceImp> main = XiMake<XiInterfaceImp>(def);
    main->SetDefinitionRect(XiRect{10, 20, 300, 400});
    struct Case {
        const char* path;
        const char* directory;
    } const cases[] = {
        {"/opt/qn/bin/qncorvel", "/opt/qn/bin"},
        {"C:\\apps\\run.exe", "C:\\apps"},
        {"D:run.exe", "D"},
    };
    for (const Case& c : cases) {
        char* argv[] = {const_cast<char*>(c.path), nullptr};
        XinAppSetup setup;
        setup.argc = 1;
        setup.argv = argv;
        app.SetSetupFlag(true);
        app.FillSetup(setup, "Demo", *main, true);
        ASSERT_NE(setup.title, nullptr);
        EXPECT_STREQ(setup.title, "Main");
        EXPECT_NE(setup.title, static_cast<XiItfDef*>(def->type_def)->title) << "a copy";
        EXPECT_STREQ(setup.second_text, "Demo");
        EXPECT_EQ(setup.rect, (XiRect{10, 20, 300, 400}));
        EXPECT_EQ(setup.handler, &XiTaskEventHandler);
        EXPECT_EQ(setup.flag, 1);
        EXPECT_EQ(setup.setup_flag, 1);
        EXPECT_STREQ(app.GetProgramPath().c_str(), c.path);
        EXPECT_STREQ(app.GetProgramDirectory().c_str(), c.directory);
    }
    // A path without a separator leaves the directory as it was.
    char* bare[] = {const_cast<char*>("qncorvel"), nullptr};
    XinAppSetup setup;
    setup.argc = 1;
    setup.argv = bare;
    app.FillSetup(setup, "", *main, false);
    EXPECT_STREQ(app.GetProgramDirectory().c_str(), "D");
    // The main window's own words say whether it starts maximised.
    EXPECT_EQ(setup.maximized, 0);
    main->SetMainWindowStyle();
    app.FillSetup(setup, "", *main, false);
    EXPECT_EQ(setup.maximized, 1);
    EXPECT_EQ(setup.minimized, 0);
    // The start frees the title copy.
    app.OnStartup();
    EXPECT_EQ(app.GetSetupTitle(), nullptr);
}

// The font fitting: rows of the default font against the task area.
TEST_F(ApplicationTest, AFontThatAlreadyFitsStays) {
    XiApplication app;
    app.SetHeightUnits(24);
    app.SetWidthUnits(80);
    ASSERT_TRUE(app.OnStartup());
    XiFontHandle font;
    XiFontGetDefault(font);
    EXPECT_EQ(font->GetSize(), 9);
    EXPECT_EQ(app.GetFontScale(), 1.0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ApplicationTest, FittingStopsAtTheSmallestAcceptableFont) {
    XiApplication app;
    app.SetHeightUnits(100000); // no font meets it
    ASSERT_TRUE(app.OnStartup());
    EXPECT_EQ(Errors(), std::vector<int32_t>{kXiErrFontFitting});
    XiFontHandle best;
    XiFontGetDefault(best);
    ASSERT_TRUE(best.IsSet());
    EXPECT_LT(best->GetSize(), 9);
    EXPECT_GE(XiFontCharHeight(best.Get()), 18);
    EXPECT_GE(best->GetSize(), 4);
    // The next smaller one was refused.
    XiFontHandle smaller;
    XiFontGet(smaller, best->GetFamily(), best->GetSize() - 1, false, false, false);
    EXPECT_TRUE(smaller->GetSize() < 4 || XiFontCharHeight(smaller.Get()) < 18);
    EXPECT_DOUBLE_EQ(app.GetFontScale(), best->GetSize() / 9.0);
}

} // namespace
} // namespace xi_test
