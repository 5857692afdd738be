// The analysis window of a database conversion, created offscreen in the XI
// tests' main frame: what it shows, how its buttons answer, and what its
// answer does to a real conversion of a file database.

#include <string>
#include <vector>

#include "platform/window/input.h"
#include "runtime/app/analysis_window.h"
#include "tests/runtime/app/conversion_test_support.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/classes/interface.h"
#include "xi/classes/interface_events.h"
#include "xi/classes/window.h"
#include "xi/controls/field.h"
#include "xi/controls/form.h"
#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/text/field.h"
#include "xi/text/text_editor.h"
#include "xin/window_ops.h"

namespace runtimetest {
namespace {

// The XI tests' offscreen main frame and task window, started around a test
// of another fixture.
class OffscreenScreen : public xi_test::XiLibTest {
public:
    void Start() {
        XiLibTest::SetUp();
        task_ = XinWindowRecordNew(nullptr, XinKindTask);
        XinWindowTaskSet(task_);
    }
    void Stop() {
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        XiFlushDeferredEvents();
        XinWindowTaskSet(nullptr);
        XinWindowRecordDelete(task_);
        XiLibTest::TearDown();
    }

private:
    void TestBody() override {}
    XinWindow* task_ = nullptr;
};

// What a person does in the window: press one of its buttons, or none (the
// window is closed, or in its own loop nothing is clicked).
constexpr int32_t kCloseIt = 0;

// Each answer, and whether it lets the conversion go on.
struct Answer {
    const char* name;
    int32_t action;
    bool proceeds;
};
void PrintTo(const Answer& answer, std::ostream* out) {
    *out << answer.name;
}
const Answer kAnswers[] = {
    {"Continue", AnalysisWindowImp::kContinueId, true},
    {"Cancel", AnalysisWindowImp::kCancelId, false},
    {"NoButton", kCloseIt, false},
};

// What the window showed while it was open.
struct Seen {
    int32_t windows = 0;
    bool created = false;
    std::string title, text, continueLabel, cancelLabel;
    bool textInForm = false, continueIsDefault = false;
    int32_t windowsLeft = -1; // windows still listed once it was answered
    // Field 3's editor: its place against the definition's rectangle in
    // pixels, whether it takes several lines and shows a scroll bar.
    XiRect fieldRect{}, definedFieldRect{};
    bool multiLine = false, scrollBar = false;
    int32_t linesShown = 0;
};

int32_t action = AnalysisWindowImp::kCancelId;
// Where the button is pressed: its middle, or two pixels above its bottom
// edge (still on the button's face).
bool pressNearTheBottom = false;
Seen seen;

std::string TextOf(XiInterfaceImp& interface, int32_t id) {
    XiHandle<XiControlImp> control;
    interface.FindById(control, id);
    if (control.IsEmpty())
        return "(none)";
    XiString text;
    control->GetText(text);
    return text.c_str();
}

int32_t ListedWindows() {
    int32_t count = 0;
    XiHandle<XiWindowImp> window;
    for (bool more = XiWindowImp::FirstWindow(window); more; more = XiWindowImp::NextWindow(window))
        ++count;
    return count;
}

// Creates the window in the offscreen frame, notes what it shows and
// answers it with a click on one of its buttons (or closes it).
void AnswerInTheWindow(AnalysisWindowImp& window) {
    ++seen.windows;
    ASSERT_TRUE(window.CreateFrame());
    XiFlushDeferredEvents();
    plat::PumpUntilIdle();
    seen.created = window.IsCreated();
    ASSERT_TRUE(seen.created);
    XiInterfaceImp& interface = *window.GetInterface();
    seen.title = XinWindowTitleGet(window.GetNativeWindow());
    seen.text = TextOf(interface, AnalysisWindowImp::kTextId);
    seen.continueLabel = TextOf(interface, AnalysisWindowImp::kContinueId);
    seen.cancelLabel = TextOf(interface, AnalysisWindowImp::kCancelId);
    XiHandle<XiControlImp> form, field;
    interface.FindById(form, AnalysisWindowImp::kFormId);
    if (form.IsSet()) {
        form->FindById(field, AnalysisWindowImp::kTextId);
        seen.textInForm = form->IsKindOf(XiFormImp::StaticTypeId()) && field.IsSet() &&
                          field->IsKindOf(XiFieldImp::StaticTypeId());
    }
    XiHandle<XiControlImp> proceed;
    interface.FindById(proceed, AnalysisWindowImp::kContinueId);
    seen.continueIsDefault = proceed.IsSet() && proceed->GetCObject() &&
                             proceed->GetCObject()->type == XIT_BTN &&
                             static_cast<XiBtnData*>(proceed->GetCObject()->data)->default_button != 0;
    if (field.IsSet() && field->GetCObject() && field->GetCObject()->type == XIT_FIELD) {
        const XiFieldData* data = static_cast<const XiFieldData*>(field->GetCObject()->data);
        seen.definedFieldRect = data->made_from ? data->made_from->rect : XiRect{};
        XiFuToPixelsRect(interface.GetCObject(), &seen.definedFieldRect);
        if (const STX_RECORD* editor = data->stx) {
            seen.fieldRect = editor->rect;
            seen.multiLine = editor->multi_line != 0;
            seen.scrollBar = editor->text && editor->text->has_scroll_bar;
            seen.linesShown = editor->text ? editor->text->lines_shown : 0;
        }
    }
    if (action == kCloseIt) {
        EXPECT_TRUE(window.Close(false));
    } else {
        // A click as the XI library receives it from the window: press and
        // release in the middle of the button.
        XiHandle<XiControlImp> button;
        interface.FindById(button, action);
        ASSERT_TRUE(button.IsSet() && button->GetCObject());
        const XiRect& rect = static_cast<XiBtnData*>(button->GetCObject()->data)->rect;
        const int32_t v = pressNearTheBottom ? rect.bottom - 2 : (rect.top + rect.bottom) / 2;
        const int32_t h = (rect.left + rect.right) / 2;
        XinEvent down = xi_test::MouseEvent(XinEventMouseDown, v, h);
        xi_event(window.GetNativeWindow(), &down);
        XinEvent up = xi_test::MouseEvent(XinEventMouseUp, v, h);
        xi_event(window.GetNativeWindow(), &up);
    }
    plat::PumpUntilIdle();
    XiFlushDeferredEvents();
    seen.windowsLeft = ListedWindows();
}

class AnalysisWindowTest : public ConversionTest {
protected:
    void SetUp() override {
        screen.Start();
        ConversionTest::SetUp();
        XiCvServiceHooks hooks;
        hooks.runAnalysisWindow = AnswerInTheWindow;
        (void)SetServiceHooks(hooks);
        seen = Seen{};
    }
    void TearDown() override {
        ConversionTest::TearDown();
        screen.Stop();
    }
    OffscreenScreen screen;
};

TEST_F(AnalysisWindowTest, TheWindowShowsTheAnalysisAndOnlyContinueGoesOn) {
    const std::string analysis = "Table Items: field Rank added\nTable Items: 1 record copied";
    for (const Answer& row : kAnswers) {
        SCOPED_TRACE(row.name);
        seen = Seen{};
        action = row.action;
        EXPECT_EQ(ShowConversionAnalysis(XiString(analysis.c_str())), row.proceeds);
        EXPECT_EQ(seen.windows, 1);
        EXPECT_TRUE(seen.created);
        EXPECT_EQ(seen.title, "Analysis of database conversion");
        EXPECT_EQ(seen.text, analysis) << "the whole analysis stands in field 3";
        EXPECT_TRUE(seen.textInForm) << "field 3 is an edit field of form 2";
        EXPECT_EQ(seen.continueLabel, "Continue");
        EXPECT_EQ(seen.cancelLabel, "Cancel");
        EXPECT_TRUE(seen.continueIsDefault);
        EXPECT_EQ(seen.windowsLeft, 0) << "the answer closes the window";
    }
}

// Field 3 takes the place its definition gives it (40 form units high:
// several lines, with a scroll bar for the rest of a long analysis), and
// each button answers a press anywhere on its face, also where the
// container's layout lets the lower button reach past the container's
// rectangle.
TEST_F(AnalysisWindowTest, TheFieldShowsManyLinesAndEachButtonAnswersOverItsWholeFace) {
    std::string analysis;
    for (int line = 1; line <= 30; ++line)
        analysis += "Table Items: field Rank" + std::to_string(line) + " added\n";
    pressNearTheBottom = true;
    for (const Answer& row : kAnswers) {
        if (row.action == kCloseIt)
            continue;
        SCOPED_TRACE(row.name);
        seen = Seen{};
        action = row.action;
        EXPECT_EQ(ShowConversionAnalysis(XiString(analysis.c_str())), row.proceeds);
        EXPECT_EQ(seen.windowsLeft, 0) << "a press near the button's bottom edge answers the window";
        EXPECT_TRUE(seen.multiLine);
        EXPECT_TRUE(seen.scrollBar);
        EXPECT_EQ(seen.fieldRect.top, seen.definedFieldRect.top);
        EXPECT_EQ(seen.fieldRect.left, seen.definedFieldRect.left);
        EXPECT_EQ(seen.fieldRect.bottom, seen.definedFieldRect.bottom);
        EXPECT_EQ(seen.fieldRect.right, seen.definedFieldRect.right);
        EXPECT_GE(seen.linesShown, 4) << "field height " << seen.fieldRect.bottom - seen.fieldRect.top;
    }
    pressNearTheBottom = false;
}

// A click on one of the window's buttons, queued as a person's input once
// the window is created and served by the window's own modal loop. In the
// tests' message queue the loop also ends when nothing is left to serve.
void ClickInItsOwnLoop(AnalysisWindowImp& window) {
    ++seen.windows;
    ASSERT_TRUE(window.CreateFrame());
    XiFlushDeferredEvents();
    plat::PumpUntilIdle();
    ASSERT_TRUE(window.IsCreated());
    if (action != kCloseIt) {
        XiHandle<XiControlImp> button;
        window.GetInterface()->FindById(button, action);
        ASSERT_TRUE(button.IsSet() && button->GetCObject());
        const XiRect& rect = static_cast<XiBtnData*>(button->GetCObject()->data)->rect;
        ASSERT_TRUE(plat::test::InjectClick(window.GetNativeWindow()->native->GetSafeHwnd(),
                                            (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2,
                                            plat::MK_LBUTTON, false));
    }
    RunAnalysisWindowModally(window);
}

TEST_F(AnalysisWindowTest, ItsOwnModalLoopEndsWithTheButtonClicked) {
    XiCvServiceHooks hooks = GetServiceHooks();
    hooks.runAnalysisWindow = ClickInItsOwnLoop;
    (void)SetServiceHooks(hooks);
    for (const Answer& row : kAnswers) {
        SCOPED_TRACE(row.name);
        seen = Seen{};
        action = row.action;
        EXPECT_EQ(ShowConversionAnalysis(XiString("Adding field 'Rank'.")), row.proceeds);
        EXPECT_EQ(seen.windows, 1);
        plat::PumpUntilIdle();
        XiFlushDeferredEvents();
        EXPECT_EQ(ListedWindows(), 0) << "a window left unanswered is closed too";
    }
}

// One answer to the window during a conversion of a stored database whose
// schema differs from the project's.
class AnalysisAnswerTest : public AnalysisWindowTest, public testing::WithParamInterface<Answer> {};

TEST_P(AnalysisAnswerTest, OnlyContinueConvertsTheStoredDatabase) {
    const Answer& row = GetParam();
    Store(Schema("Shop", "1"), 7);
    project->schemas["Shop1"] = Schema("Shop", "1");
    project->conversions["Shop"] = "Conversion{Schema(Shop1)}";
    XiDbDatabase shop = Define(Schema("Shop", "2", "Rank"));
    answers = {"Analyze"};
    action = row.action;
    EXPECT_EQ(Convert(shop, 2), row.proceeds) << shop->GetErrorReceiver()->GetMessage().c_str();
    EXPECT_EQ(seen.windows, 1);
    EXPECT_NE(seen.text.find("Rank"), std::string::npos) << "the plan's analysis is shown: " << seen.text;
    EXPECT_EQ(shop->IsOpen(), row.proceeds);
    if (shop->IsOpen()) {
        ASSERT_TRUE(shop->Close(true));
    }
    if (row.proceeds) {
        EXPECT_EQ(StoredVersion(Schema("Shop", "2", "Rank")), "2");
    } else {
        EXPECT_EQ(StoredVersion(Schema("Shop", "1")), "1") << "the old database is untouched";
    }
    EXPECT_EQ(Root().GetDatabaseCount(), 1) << "the conversion's own database is gone";
}

INSTANTIATE_TEST_SUITE_P(Answers, AnalysisAnswerTest, testing::ValuesIn(kAnswers),
                         [](const testing::TestParamInfo<Answer>& info) { return info.param.name; });

// A window of the application that notes how many questions had been
// asked when it closed.
class NotingWindow : public AnalysisWindowImp {
public:
    explicit NotingWindow(const std::vector<std::string>& asked)
        : AnalysisWindowImp(XiString("")), asked_(asked) {}
    void OnClose() override { askedWhenClosed = static_cast<int32_t>(asked_.size()); }
    int32_t askedWhenClosed = -1; // not closed

private:
    const std::vector<std::string>& asked_;
};

// Closing the application asks whether to save before anything closes:
// "Cancel" keeps the window and the database as they were.
TEST_F(AnalysisWindowTest, QuittingAsksWhetherToSaveBeforeAnyWindowCloses) {
    const struct Row {
        const char* answer;
        bool quits;
    } rows[] = {{"Cancel", false}, {"Save", true}, {"Discard", true}};
    Store(Schema("Shop", "1"), 7);
    XiDbDatabase shop = Define(Schema("Shop", "1"));
    shop->SetOpenMode(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        if (!shop->IsOpen()) {
            ASSERT_TRUE(Convert(shop, 2));
        }
        shop->SetChanged(true);
        auto window = XiMake<NotingWindow>(asked);
        ASSERT_TRUE(window->CreateFrame());
        XiFlushDeferredEvents();
        plat::PumpUntilIdle();
        asked.clear();
        answers = {row.answer};
        EXPECT_EQ(application->CanQuit(), row.quits);
        ASSERT_EQ(asked, std::vector<std::string>{"Save Changes to \"Shop\" database ?"});
        EXPECT_EQ(shop->IsOpen(), !row.quits);
        EXPECT_EQ(window->askedWhenClosed, row.quits ? 1 : -1) << "closed after the question, or not at all";
        if (!row.quits) {
            EXPECT_TRUE(shop->HasUnsavedChanges());
            EXPECT_TRUE(window->Close(false));
            plat::PumpUntilIdle();
        }
    }
}

} // namespace
} // namespace runtimetest
