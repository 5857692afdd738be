/*
 * Calls the automation object as a client would, through IDispatch with VARIANT arguments, and
 * checks which calls start the runtime, show the frame or end the process. SetUp starts the
 * application on its automation road, which makes no frame, and creates the object from its
 * program id. The runtime starts later, through StartCorvel or by setting bVisible to true, and
 * Register then notes what it was given in the global seen. SetUp clears that record, so its run
 * count tells how many starts the calls caused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/automation.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/host/host_support.h"
#include "xin/app.h"
#include "xin/xin.h"

namespace {

using namespace plat;

// What the registration routine saw of the set-up record.
struct Registration {
    int runs = 0;
    std::vector<std::string> argv;
    uint16_t start_flag = 0;
};
Registration seen;

// Copies the arguments into strings of its own, so a test can compare them after the start. The
// list is cleared on each run, but the run count grows, which exposes an unwanted second start.
void Register(XinSystemSetup* setup) {
    ++seen.runs;
    seen.argv.clear();
    for (int i = 0; i < setup->argc; ++i)
        seen.argv.push_back(setup->argv[i]);
    seen.start_flag = setup->start_flag;
    setup->title = "Driven";
    setup->handler = NotingHandler;
}

// Allocates the string. Call frees it after use, so each call needs a fresh value.
VARIANT Text(const char16_t* text) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}
VARIANT Bool(bool value) {
    VARIANT v;
    v.vt = VT_BOOL;
    // An automation true has all bits set, hence -1 and not 1.
    v.boolVal = value ? -1 : 0;
    return v;
}

class CorvelAutomationTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnableTestMode();
        TestApp();
        seen = Registration{};
        folder_ = std::filesystem::current_path();
        // The automation road of the start: only the class factories.
        args_ = {"qncorvel", "-Automation"};
        argv_ = {args_[0].data(), args_[1].data()};
        TestApp().CommandLineSet(2, argv_.data());
        ASSERT_TRUE(TestApp().InitInstance());
        ASSERT_TRUE(TestApp().automation_start);
        // Installed after InitInstance, so each run counted in seen comes from a call on the
        // object.
        TestApp().register_types = Register;
        IUnknown* made = nullptr;
        MULTI_QI qi;
        qi.iid = &IID_IDispatch;
        CLSID clsid;
        ASSERT_EQ(CLSIDFromProgID(u"QN.Corvel", &clsid), S_OK);
        ASSERT_EQ(CoCreateInstanceEx(clsid, nullptr, 4, nullptr, 1, &qi), S_OK);
        made = qi.itf;
        ASSERT_NE(made, nullptr);
        // The query adds a reference and the Release below gives up the first one. corvel_ then
        // holds the sole reference, which the tests of the last object depend on.
        ASSERT_EQ(made->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&corvel_)), S_OK);
        made->Release();
    }
    void TearDown() override {
        if (corvel_)
            corvel_->Release();
        std::filesystem::current_path(folder_);
        HostReset();
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // Takes the arguments in reading order and frees them after the call, whatever the result. For
    // StartCorvel, the project given first ends up last in rgvarg and the visible flag comes
    // first.
    HRESULT Call(DISPID id, uint16_t flags, std::vector<VARIANT> args, VARIANT* result = nullptr) {
        // The dispatch arguments come last first.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params;
        params.rgvarg = reversed.empty() ? nullptr : reversed.data();
        params.cArgs = static_cast<uint32_t>(reversed.size());
        // A property put must name its value argument with DISPID_PROPERTYPUT; methods and
        // property reads pass no named arguments.
        if (flags == DISPATCH_PROPERTYPUT) {
            params.rgdispidNamedArgs = &put;
            params.cNamedArgs = 1;
        }
        VARIANT ignored;
        const HRESULT hr = corvel_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                           result ? result : &ignored, nullptr, nullptr);
        for (VARIANT& v : reversed)
            VariantClear(&v);
        VariantClear(&ignored);
        return hr;
    }
    bool Visible() {
        VARIANT v;
        EXPECT_EQ(Call(CQNCorvel::kVisible, DISPATCH_PROPERTYGET, {}, &v), S_OK);
        EXPECT_EQ(v.vt, VT_BOOL);
        return v.boolVal != 0;
    }
    // StartCorvel's answer.
    bool Start(const char16_t* project, const char16_t* folder, bool flag, bool visible) {
        VARIANT v;
        EXPECT_EQ(Call(CQNCorvel::kStartCorvel, DISPATCH_METHOD,
                       {Text(project), Text(folder), Bool(flag), Bool(visible)}, &v),
                  S_OK);
        return v.vt == VT_BOOL && v.boolVal != 0;
    }
    static int Frames() {
        int count = 0;
        for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
            if (XinMainFrameGet() && h == XinMainFrameGet()->GetSafeHwnd())
                ++count;
        return count;
    }

    IDispatch* corvel_ = nullptr;

private:
    std::filesystem::path folder_;
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

TEST_F(CorvelAutomationTest, MembersAreFoundByNameAndTheClassByItsProgId) {
    struct Row {
        const char16_t* name;
        DISPID id;
        HRESULT hr;
    };
    // Names are matched without regard to case, as "startcorvel" shows. An unknown name also
    // overwrites the id with DISPID_UNKNOWN instead of leaving the 0 set before the call.
    const Row rows[] = {
        {u"bVisible", 1, S_OK},
        {u"startcorvel", 2, S_OK},
        {u"ProcessCorvelScript", 3, S_OK},
        {u"Quit", DISPID_UNKNOWN, DISP_E_UNKNOWNNAME},
    };
    for (const Row& row : rows) {
        DISPID id = 0;
        const char16_t* names[] = {row.name};
        EXPECT_EQ(corvel_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), row.hr);
        EXPECT_EQ(id, row.id);
    }
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(u"QN.Corvel", &clsid), S_OK);
    EXPECT_TRUE(clsid == kCorvelClassId);
    // Members end at 3, so 4 is the first id not found.
    EXPECT_EQ(Call(4, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Call(CQNCorvel::kStartCorvel, DISPATCH_METHOD, {Text(u"p")}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(
        Call(CQNCorvel::kStartCorvel, DISPATCH_METHOD, {Bool(true), Text(u""), Bool(false), Bool(true)}),
        DISP_E_TYPEMISMATCH);
    EXPECT_EQ(seen.runs, 0) << "a refused call starts nothing";
}

TEST_F(CorvelAutomationTest, BeforeAnyStartNothingIsShownAndNoScriptRuns) {
    EXPECT_FALSE(Visible());
    EXPECT_EQ(Call(CQNCorvel::kVisible, DISPATCH_PROPERTYPUT, {Bool(false)}), S_OK);
    EXPECT_EQ(Call(CQNCorvel::kProcessCorvelScript, DISPATCH_METHOD, {Text(u"SetTaskWindowTitle( \"x\" )")}),
              S_OK);
    VARIANT null_text;
    null_text.vt = VT_NULL;
    EXPECT_EQ(Call(CQNCorvel::kProcessCorvelScript, DISPATCH_METHOD, {null_text}), S_OK);
    // A script call without an argument is accepted, unlike StartCorvel, which refuses a short
    // argument list.
    EXPECT_EQ(Call(CQNCorvel::kProcessCorvelScript, DISPATCH_METHOD, {}), S_OK);
    EXPECT_EQ(seen.runs, 0);
    EXPECT_EQ(XinMainFrameGet(), nullptr);
    EXPECT_FALSE(TestApp().Started());
}

TEST_F(CorvelAutomationTest, StartCorvelStartsOnceWithTheProjectAsTheOnlyPlainArgument) {
    struct Row {
        const char* name;
        const char16_t* project;
        bool flag, visible;
        std::vector<std::string> argv;
    };
    // The first argument is empty and a project follows it; the server's own "-Automation" is not
    // passed on. The second row gives {"", "orders.qnb"}, a start flag of 1 and a hidden frame.
    const Row rows[] = {
        {"a plain start", u"", false, true, {""}},
        {"a project, hidden", u"orders.qnb", true, false, {"", "orders.qnb"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        seen = Registration{};
        ASSERT_TRUE(Start(row.project, u"", row.flag, row.visible));
        EXPECT_EQ(seen.runs, 1);
        EXPECT_EQ(seen.argv, row.argv);
        EXPECT_EQ(seen.start_flag, row.flag ? 1 : 0);
        ASSERT_NE(XinMainFrameGet(), nullptr);
        EXPECT_EQ(Visible(), row.visible);
        char caption[32] = {};
        GetWindowText(XinMainFrameGet()->GetSafeHwnd(), caption, sizeof caption);
        EXPECT_STREQ(caption, "Driven");
        EXPECT_NE(XinWindowTaskGet(), nullptr);
        EXPECT_EQ(XinAppReady, 1);
        // A second start changes nothing while the runtime runs.
        HWND frame = XinMainFrameGet()->GetSafeHwnd();
        // Asks for a visible frame, yet in the hidden row the frame must stay hidden: a refused
        // start does not apply its visible argument either.
        EXPECT_FALSE(Start(u"other.qnb", u"", false, true));
        EXPECT_EQ(seen.runs, 1);
        EXPECT_EQ(XinMainFrameGet()->GetSafeHwnd(), frame);
        EXPECT_EQ(Frames(), 1);
        EXPECT_EQ(Visible(), row.visible);
        // Ends the runtime but keeps the object, so the next row can start again through the same
        // pointer.
        XinHostStop();
    }
}

TEST_F(CorvelAutomationTest, AFolderThatCannotBeEnteredStartsNothing) {
    const std::filesystem::path before = std::filesystem::current_path();
    EXPECT_FALSE(Start(u"", u"/nonexistent/qncorvel-automation", false, true));
    // The folder is entered before the registration runs, so a failure there leaves no half-made
    // start behind.
    EXPECT_EQ(seen.runs, 0);
    EXPECT_EQ(XinMainFrameGet(), nullptr);
    EXPECT_EQ(std::filesystem::current_path(), before);
    // A folder that can be entered becomes the current one.
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    const std::u16string folder = temp.u16string();
    EXPECT_TRUE(Start(u"", folder.c_str(), false, false));
    // The temporary path may contain symbolic links, while the current path is reported resolved,
    // so the expected side is resolved too.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(temp));
}

TEST_F(CorvelAutomationTest, VisibleTrueStartsTheRuntimeWithoutAProjectAndFalseHidesTheFrame) {
    ASSERT_EQ(Call(CQNCorvel::kVisible, DISPATCH_PROPERTYPUT, {Bool(true)}), S_OK);
    EXPECT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.argv, std::vector<std::string>{""});
    EXPECT_TRUE(Visible());
    EXPECT_TRUE(TestApp().user_control);
    // The same value again changes nothing.
    ASSERT_EQ(Call(CQNCorvel::kVisible, DISPATCH_PROPERTYPUT, {Bool(true)}), S_OK);
    EXPECT_EQ(seen.runs, 1);
    // Hiding does not stop the runtime: the frame remains, and showing it again below causes no
    // second registration.
    ASSERT_EQ(Call(CQNCorvel::kVisible, DISPATCH_PROPERTYPUT, {Bool(false)}), S_OK);
    EXPECT_FALSE(Visible());
    ASSERT_NE(XinMainFrameGet(), nullptr);
    ASSERT_EQ(Call(CQNCorvel::kVisible, DISPATCH_PROPERTYPUT, {Bool(true)}), S_OK);
    EXPECT_TRUE(Visible());
    EXPECT_EQ(seen.runs, 1);
}

// Whether the pending messages hold one of the two that end the process
// (the quit stays pending once posted: the look is bounded).
bool EndPending() {
    MSG m;
    // Messages are removed as they are looked at, so each call judges just what was posted since
    // the one before.
    for (int i = 0; i < 100 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i)
        if (m.message == WM_QUIT || m.message == kXinMsgCloseRequest)
            return true;
    return false;
}

TEST_F(CorvelAutomationTest, TheLastObjectEndsTheProcessWhenTheUserNeverHadTheFrame) {
    EXPECT_EQ(TestApp().AutomationLocks(), 1);
    // The count goes from one to two and back, and the application's lock must not follow it.
    corvel_->AddRef();
    corvel_->Release();
    EXPECT_EQ(TestApp().AutomationLocks(), 1) << "one lock an object, not a reference";
    EXPECT_FALSE(EndPending());
    corvel_->Release();
    // Keeps TearDown from releasing the object a second time.
    corvel_ = nullptr;
    EXPECT_EQ(TestApp().AutomationLocks(), 0);
    EXPECT_TRUE(EndPending()) << "no frame and no user: the server ends";
}

TEST_F(CorvelAutomationTest, AFrameShownToTheUserOutlivesTheLastObject) {
    ASSERT_TRUE(Start(u"", u"", false, true));
    // Also empties the queue of messages left by the start, so the check after the release sees
    // what the release itself posted.
    EXPECT_FALSE(EndPending());
    corvel_->Release();
    corvel_ = nullptr;
    EXPECT_EQ(TestApp().AutomationLocks(), 0);
    EXPECT_FALSE(EndPending());
}

} // namespace
