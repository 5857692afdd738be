/*
 * Runs the statements that query and change the controls of an open window, and checks both the
 * effect on the controls and the errors noted. The fixture shows one window with a text, a button,
 * a field, a group and a probe, and declares variables in that window's context. A test sets
 * variables, builds a statement whose properties name them, runs it in the same context and then
 * reads the controls or the variables back. Probe controls record the notices that reach them.
 * Statements that need another window, such as those for shortcut bars, build their own and run in
 * its context.
 */
#include "runtime/windows/actions/control_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/fileeng/validation.h"
#include "platform/window/message_queue.h"
#include "tests/runtime/windows/actions/statement_test_support.h"
#include "xi/base/font.h"
#include "xi/classes/application.h"
#include "xi/controls/button.h"
#include "xi/controls/control_group.h"
#include "xi/controls/field.h"
#include "xi/controls/lists/list_column.h"
#include "xi/controls/shortcut_bar.h"
#include "xi/controls/text.h"
#include "xi/lib/xi_obj.h"

namespace {

using namespace stmttest;

// A control whose hook keeps the kind-0 format of every format list it hears.
class FormatProbe : public XiTextImp {
    XI_TYPE_KIND(FormatProbe, XiTextImp)

public:
    explicit FormatProbe(int32_t id) : XiTextImp(id, XiRect{40, 0, 48, 80}, XiString("probe")) {}
    // Defined below the hook class, because it creates a hook and needs the complete type for
    // that.
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    // One entry per format list heard, as the kind 0 format, a slash and the kind 3 format, with
    // "-" for a kind that is not set.
    std::vector<std::string> heard;
};

// The hook writes what it hears into the probe, so that a test can read it from the control
// without reaching for the hook.
class FormatProbeHook : public XiCvHookImp {
public:
    explicit FormatProbeHook(FormatProbe* probe) : XiCvHookImp(probe), probe_(probe) {}
    // One notice can carry several lists, and each gives an entry of its own. A list with "#,##0"
    // for kind 0 and nothing for kind 3 is kept as "#,##0/-".
    void FormatChanged(const XiHandleArray& formats) override {
        for (int32_t i = 0; i < formats.GetCount(); ++i) {
            auto* list = formats.AtAs<XiDbValidateFormatImp>(i);
            XiValue template0, template3;
            list->GetFormat(template0, 0);
            list->GetFormat(template3, 3);
            probe_->heard.push_back(std::string(template0.IsSet() ? template0.AsString().c_str() : "-") +
                                    "/" + (template3.IsSet() ? template3.AsString().c_str() : "-"));
        }
    }

private:
    // A plain pointer back to the control that created the hook. It does not keep the probe alive,
    // so the probe must outlive the hook.
    FormatProbe* probe_;
};

void FormatProbe::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    // The handle is emptied first, so a request for any other hook type ends with no hook instead
    // of whatever the caller passed in.
    out.Reset();
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<FormatProbeHook>(this);
}

// A shortcut bar with one section of the id holding entries of the ids.
XiHandle<XiShortcutBarImp> ShortcutBar(int32_t sectionId, std::vector<int32_t> entryIds) {
    auto bar = XiMake<XiShortcutBarImp>();
    bar->SetPixelRect(XiRect{60, 0, 160, 120});
    // The section is given its bar and each entry its section when they are made, but they join
    // their parents only through InsertSection and AppendEntry.
    auto section = XiMake<XiShortcutBarSectionImp>(bar.Get());
    section->SetId(sectionId);
    for (int32_t id : entryIds) {
        auto entry = XiMake<XiShortcutBarEntryImp>(section.Get());
        entry->SetId(id);
        section->AppendEntry(entry);
    }
    // The section goes in last, with its id and all its entries already in place.
    bar->InsertSection(section, 0);
    return bar;
}

// The edges go in the order top, left, bottom, right, so Rect(16, 0, 32, 80) is 16 high and 80
// wide.
XiRect Rect(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    XiRect r;
    return r.Set(top, left, bottom, right);
}

// Controls have the ids 10 to 14 in the order of their creation, and no control has 99, which the
// tests use for a missing one.
class ControlActionsTest : public StatementTest {
protected:
    // The base class is handed the function that registers the control statements.
    ControlActionsTest() : StatementTest(&RegisterControlStatements) {}
    void SetUp() override {
        StatementTest::SetUp();
        window = Build({}, "Controls");
        XiCvInterfaceImp& interface = window->GetCvInterface();
        text = XiMake<XiTextImp>(10, Rect(0, 0, 8, 80), XiString("Label"));
        button = XiMake<XiButtonImp>(11, XiString("OK"), Rect(16, 0, 32, 80));
        field = XiMake<XiFieldImp>(12, XiPoint{}, int16_t(10), int16_t(20));
        group = XiMake<XiGroupImp>(13);
        probe = XiMake<FormatProbe>(14);
        // The controls join the interface before the window is shown, and the pending messages are
        // handled before a test begins.
        for (const XiHandle<XiControlImp>& control :
             {XiHandle<XiControlImp>(text), XiHandle<XiControlImp>(button), XiHandle<XiControlImp>(field),
              XiHandle<XiControlImp>(group), XiHandle<XiControlImp>(probe)})
            interface.AddChild(control);
        ASSERT_TRUE(window->Show());
        plat::PumpUntilIdle();
        // The variables are inputs for some statements and outputs for others. They live in this
        // window's context, so a statement run in another window does not find them there and
        // needs its own.
        for (const char* name :
             {"Id", "Top", "Left", "Bottom", "Right", "UTop", "ULeft", "UBottom", "URight", "Size"})
            AddVariable(context(), name, XiValue(0));
        for (const char* name : {"Text", "Family", "Format", "Format2"})
            AddVariable(context(), name, XiValue(""));
        for (const char* name : {"On", "Bold"})
            AddVariable(context(), name, XiValue(false));
    }
    const XiCvContext& context() const { return window->GetContext(); }
    // Assigning to the value that ValueOf returns changes the variable itself, so a test can use
    // one variable for several cases without declaring it again.
    void Set(const char* name, const XiValue& value) { XiValue(ValueOf(context(), name)).AssignValue(value); }
    // The statement is made and run in the context of the fixture's window. The value passed as
    // result is the one the statement answers into, so a caller can preset it to see whether it
    // gets overwritten.
    XiValue RunIn(const Prop& statement, const XiValue& result = XiValue()) {
        return Run(Make(statement, context()), context(), result);
    }
    static std::string TextOf(XiControlImp& control) {
        XiString shown;
        control.GetText(shown);
        return shown.c_str();
    }
    XiRect RectOf(XiControlImp& control) const {
        XiRect r;
        control.GetRect(r);
        return r;
    }

    XiHandle<XiCvWindowImp> window;
    XiHandle<XiTextImp> text;
    XiHandle<XiButtonImp> button;
    XiHandle<XiFieldImp> field;
    XiHandle<XiGroupImp> group;
    XiHandle<FormatProbe> probe;
};

// A query for a missing control still writes an answer, an empty text or false, and also notes the
// error.
TEST_F(ControlActionsTest, QueriesAnswerForTheControlOfTheIdAndReportAMissingOne) {
    struct Case {
        const char* name;
        XiResKeywordId code;
        int32_t id;
        const char* answer; // the result as text
        std::vector<std::string> notes;
    } cases[] = {
        {"text of a text", kXiKwGetTextStatement, 10, "Label", {}},
        {"text of a button", kXiKwGetTextStatement, 11, "OK", {}},
        {"text of nothing", kXiKwGetTextStatement, 99, "", {"101 3002 99"}},
        {"visible", kXiKwControlIsVisibleStatement, 10, "true", {}},
        {"visible of nothing", kXiKwControlIsVisibleStatement, 99, "false", {"101 3002 99"}},
        {"enabled", kXiKwControlIsEnabledStatement, 11, "true", {}},
        {"enabled of nothing", kXiKwControlIsEnabledStatement, 99, "false", {"101 3002 99"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set("Id", XiValue(c.id));
        const bool text = c.code == kXiKwGetTextStatement;
        // The result starts as "stale" or true, the opposite of what a missing control must give.
        // A statement that left the result alone would fail those cases.
        const XiValue answer = RunIn(Expr(c.code, "Id"), text ? XiValue("stale") : XiValue(true));
        EXPECT_EQ(text ? std::string(answer.AsString().c_str())
                       : std::string(answer.AsBoolean() ? "true" : "false"),
                  c.answer);
        EXPECT_EQ(TakeNotes(), c.notes);
    }
    // The control is disabled directly, so this checks the query alone and not a statement that
    // disables.
    button->SetEnabled(false);
    Set("Id", XiValue(11));
    EXPECT_FALSE(RunIn(Expr(kXiKwControlIsEnabledStatement, "Id"), XiValue(true)).AsBoolean());
}

// The same statement is run against each kind of control, and after each run all three texts are
// checked, so a change to the wrong control would show as well.
TEST_F(ControlActionsTest, SetTextChangesTextsButRefusesDataFields) {
    Set("Text", XiValue("New"));
    struct Case {
        const char* name;
        int32_t id;
        bool withText;
        std::vector<std::string> notes;
    } cases[] = {
        {"a text", 10, true, {}},
        {"a button", 11, true, {}},
        {"a field is refused", 12, true, {"106 3124"}},
        {"no text property changes nothing", 10, false, {}},
        {"no control", 99, true, {"101 3002 99"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases change these texts, so both are put back before each run.
        text->SetText(XiString("Label"));
        button->SetText(XiString("OK"));
        // The text of the field is compared with what it was just before the run, so the test need
        // not know what an empty field shows.
        const std::string fieldBefore = TextOf(*field);
        Set("Id", XiValue(c.id));
        std::vector<Prop> properties{Expr(kXiKwStatementControl, "Id")};
        // Without this property the statement still finds the control, but has no text to give it
        // and notes no error.
        if (c.withText)
            properties.push_back(Expr(kXiKwSetTextValue, "Text"));
        RunIn(Composite(kXiKwSetTextStatement, properties));
        EXPECT_EQ(TakeNotes(), c.notes);
        EXPECT_EQ(TextOf(*text), c.id == 10 && c.withText ? "New" : "Label");
        EXPECT_EQ(TextOf(*button), c.id == 11 ? "New" : "OK");
        EXPECT_EQ(TextOf(*field), fieldBefore);
    }
}

TEST_F(ControlActionsTest, SetDefaultButtonMarksButtonsAndReportsOtherControls) {
    ASSERT_NE(button->GetCObject(), nullptr);
    // The mark is read from the data of the native button, which shows that the change got through
    // to the window system's own control.
    const auto isDefault = [this] {
        return static_cast<XiBtnData*>(button->GetCObject()->data)->default_button != 0;
    };
    Set("Id", XiValue(11));
    // Without the flag property the button becomes the default; the next statement passes the flag
    // as false and takes the mark away.
    RunIn(Composite(kXiKwSetDefaultButtonStatement, {Expr(kXiKwStatementControl, "Id")}));
    EXPECT_TRUE(isDefault());
    RunIn(Composite(kXiKwSetDefaultButtonStatement,
                    {Expr(kXiKwStatementControl, "Id"), Flag(kXiKwDefaultFlag, false)}));
    EXPECT_FALSE(isDefault());
    // This error arrives in readErrors and not among the notes. The count taken before the run is
    // also the index of the one new error.
    const int32_t before = readErrors->GetErrorCount();
    Set("Id", XiValue(10));
    RunIn(Composite(kXiKwSetDefaultButtonStatement, {Expr(kXiKwStatementControl, "Id")}));
    ASSERT_EQ(readErrors->GetErrorCount(), before + 1);
    EXPECT_EQ(readErrors->GetErrorAt(before)->GetCode(), 101);
    // Message 3044 carries the id of the control, 10, which is a text and not a button.
    EXPECT_NE(std::string(readErrors->GetErrorAt(before)->GetMessage().c_str()).find("3044 10"),
              std::string::npos);
}

TEST_F(ControlActionsTest, SetIconGivesAButtonTheIconAndABitmapThatDoesNotLoadChangesNothing) {
    const auto iconOf = [this] { return static_cast<XiBtnData*>(button->GetCObject()->data)->icon_rid; };
    Set("Size", XiValue(7));
    // The icon id comes from the variable Size, here only a number at hand, while the control is
    // named by a constant.
    RunIn(Composite(kXiKwSetIconStatement, {Int(kXiKwIconControlId, 11), Expr(kXiKwIconId, "Size")}));
    EXPECT_EQ(iconOf(), 7u);
    Set("Size", XiValue(9));
    // A bitmap property takes the place of the icon id. As the file does not load, the button
    // keeps icon 7 and does not take the 9 given beside it.
    RunIn(Composite(kXiKwSetIconStatement, {Int(kXiKwIconControlId, 11), Expr(kXiKwIconId, "Size"),
                                            Str(kXiKwIconBitmap, "missing.bmp")}));
    EXPECT_EQ(iconOf(), 7u) << "the icon id is no fallback for the bitmap";
    EXPECT_EQ(static_cast<XiBtnData*>(button->GetCObject()->data)->bitmap_up, nullptr);
    RunIn(Composite(kXiKwSetIconStatement, {Int(kXiKwIconControlId, 99), Expr(kXiKwIconId, "Size")}));
    // The notes are taken only here, so the single entry also shows that the bitmap that failed to
    // load left no note.
    EXPECT_EQ(TakeNotes(), (std::vector<std::string>{"101 3002 99"}));
}

TEST_F(ControlActionsTest, SetIconGivesAListColumnItsIconId) {
    // A window not shown yet: the column still has its definition to look at.
    XiHandle<XiCvWindowImp> unshown = Build({}, "Unshown");
    auto column = XiMake<XiColumnImp>(15, 8, 20, "Heading");
    unshown->GetCvInterface().AddChild(XiHandle<XiControlImp>(column));
    // The statement is made and run in the context of this second window, which therefore needs a
    // Size variable of its own.
    const XiCvContext& there = unshown->GetContext();
    AddVariable(there, "Size", XiValue(5));
    ASSERT_NE(column->Def(), nullptr);
    Run(Make(Composite(kXiKwSetIconStatement, {Int(kXiKwIconControlId, 15), Expr(kXiKwIconId, "Size")}),
             there),
        there);
    EXPECT_EQ(column->Def()->icon, 5u);
}

// Counts the data-changed notices that reach it.
class DataProbe : public XiTextImp {
public:
    explicit DataProbe(int32_t id) : XiTextImp(id, XiRect{0, 0, 8, 80}, XiString("probe")) {}
    // Counts the notice and then passes it on, so the control still reacts as a plain text does.
    void NotifyDataChanged() override {
        ++heard;
        XiTextImp::NotifyDataChanged();
    }
    int heard = 0;
};

TEST_F(ControlActionsTest, ADataChangeReachesTheControlsOfEveryOpenWindow) {
    XiHandle<XiCvWindowImp> other = Build({}, "Other");
    auto here = XiMake<DataProbe>(20), there = XiMake<DataProbe>(21);
    // This control joins a window that is already shown, the other one a window not shown yet.
    // Both must hear of the change.
    window->GetCvInterface().AddChild(XiHandle<XiControlImp>(here));
    other->GetCvInterface().AddChild(XiHandle<XiControlImp>(there));
    ASSERT_TRUE(other->Show());
    plat::PumpUntilIdle();
    XiApplication::NotifyWindowsOfDataChange();
    // Exactly one notice per control: a window that was visited twice would give 2.
    EXPECT_EQ(here->heard, 1);
    EXPECT_EQ(there->heard, 1);
    // The second window belongs to this test alone, so it is closed here and its messages are
    // handled before the fixture ends.
    EXPECT_TRUE(other->Close(true));
    plat::PumpUntilIdle();
}

TEST_F(ControlActionsTest, ShowHideAndVisibleSetChangeVisibility) {
    Set("Id", XiValue(10));
    RunIn(Expr(kXiKwControlHideStatement, "Id"));
    EXPECT_FALSE(text->IsVisible());
    RunIn(Expr(kXiKwControlShowStatement, "Id"));
    EXPECT_TRUE(text->IsVisible());

    // The focus control is hidden after the focus moved to the interface.
    Set("Id", XiValue(11));
    // The button must really hold the focus first, otherwise hiding it would not go through the
    // step that moves the focus away.
    ASSERT_TRUE(window->GetCvInterface().MoveFocusTo(XiHandle<XiControlImp>(button), 0));
    RunIn(Expr(kXiKwControlHideStatement, "Id"));
    EXPECT_FALSE(button->IsVisible());
    XiHandle<XiControlImp> focus;
    window->GetCvInterface().GetFocusControl(focus);
    EXPECT_NE(focus.Get(), button.Get());
    // The button is shown again because the last check needs it visible beforehand.
    button->SetShown(true);

    // Several at once; the interface is passed over; a missing id stops the walk.
    Set("On", XiValue(false));
    Set("Size", XiValue(window->GetCvInterface().GetId()));
    // The controls are walked in order. The interface is skipped, 10 is hidden, 99 is noted and
    // ends the walk, so 11 stays visible although On is false. Shortcut entry 5 exists nowhere and
    // adds no note.
    RunIn(Composite(kXiKwControlsVisibleSetStatement,
                    {Expr(kXiKwStatementControl, "Size"), Int(kXiKwStatementControl, 10),
                     Int(kXiKwStatementControl, 99), Int(kXiKwStatementControl, 11),
                     Expr(kXiKwControlsVisible, "On"), Int(kXiKwShortcutEntryId, 5)}));
    EXPECT_TRUE(window->GetCvInterface().IsVisible());
    EXPECT_FALSE(text->IsVisible());
    EXPECT_TRUE(button->IsVisible()) << "after the missing control";
    EXPECT_EQ(TakeNotes(), (std::vector<std::string>{"101 3002 99"}));
}

TEST_F(ControlActionsTest, VisibleSetReachesShortcutBarEntriesAndSectionsInAnyBar) {
    // (Two bars cannot share an id: the window refuses duplicate ids.)
    XiHandle<XiShortcutBarImp> first = ShortcutBar(7, {70, 71});
    XiHandle<XiShortcutBarImp> second = ShortcutBar(8, {80});
    // This local window hides the fixture's member of the same name for the rest of the test.
    auto window = Build({}, "Bars");
    window->GetCvInterface().AddChild(first);
    window->GetCvInterface().AddChild(second);
    ASSERT_TRUE(window->Show());
    plat::PumpUntilIdle();
    // An entry counts as shown only if this bar holds it and it is visible.
    const auto shown = [](const XiHandle<XiShortcutBarImp>& bar, int32_t entry) {
        XiHandle<XiShortcutBarEntryImp> found;
        bar->FindEntryById(found, entry);
        return found.IsSet() && found->IsShown();
    };
    const auto sectionShown = [](const XiHandle<XiShortcutBarImp>& bar, int32_t id) {
        XiHandle<XiShortcutBarSectionImp> found;
        bar->FindSectionById(found, id);
        return found.IsSet() && found->IsShown();
    };
    // The fixture's On belongs to the other window's context, so this window gets its own.
    AddVariable(window->GetContext(), "On", XiValue(false));
    // Each id is looked up across both bars: 71 is in the first, 80 in the second and 999 in
    // neither. Section 8 is hidden as a whole. Entry 70 and section 7 are not named and must stay
    // as they are.
    Run(Make(Composite(kXiKwControlsVisibleSetStatement,
                       {Expr(kXiKwControlsVisible, "On"), Int(kXiKwShortcutEntryId, 71),
                        Int(kXiKwShortcutEntryId, 80), Int(kXiKwShortcutEntryId, 999),
                        Int(kXiKwShortcutSectionId, 8)}),
             window->GetContext()),
        window->GetContext());
    EXPECT_TRUE(shown(first, 70));
    EXPECT_FALSE(shown(first, 71));
    EXPECT_FALSE(shown(second, 80)) << "an entry only the second bar holds";
    EXPECT_TRUE(sectionShown(first, 7));
    EXPECT_FALSE(sectionShown(second, 8));
    EXPECT_TRUE(TakeNotes().empty()) << "ids nobody holds are dropped silently";
}

// An edge that is not given keeps its place. If an edge is given both ways, the pixel value counts
// and the form-unit value is ignored.
TEST_F(ControlActionsTest, ControlMoveTakesTheGivenEdgesPixelsFirst) {
    XiInterfaceImp& interface = window->GetCvInterface();
    const XiRect start = RectOf(*text);
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int32_t>> values; // variable, value
        std::vector<XiResKeywordId> given;                   // properties, each naming its variable
        const char* note;
        XiRect want; // relative to the start when not inverted
    } cases[] = {
        {"a pixel left alone",
         {{"Left", 10}},
         {kXiKwMovePixelTop + 1},
         nullptr,
         {start.top, 10, start.bottom, start.right}},
        {"pixels win over form units",
         {{"Top", 3}, {"UTop", 16}},
         {kXiKwMovePixelTop, kXiKwMoveFormTop},
         nullptr,
         {3, start.left, start.bottom, start.right}},
        {"left equal to right",
         {{"Left", 50}, {"Right", 50}},
         {kXiKwMovePixelTop + 1, kXiKwMovePixelTop + 3},
         nullptr,
         {start.top, 50, start.bottom, 50}},
        {"inverted",
         {{"Left", 200}, {"Right", 100}},
         {kXiKwMovePixelTop + 1, kXiKwMovePixelTop + 3},
         "106 3107",
         start},
    };
    const char* names[] = {"Top", "Left", "Bottom", "Right"};
    const char* unitNames[] = {"UTop", "ULeft", "UBottom", "URight"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same rectangle, since the expected edges that are not given
        // come from it.
        text->SetRect(start, true);
        for (const auto& [name, value] : c.values)
            Set(name, XiValue(value));
        std::vector<Prop> properties{Int(kXiKwStatementControl, 10)};
        for (XiResKeywordId id : c.given) {
            // The test tells the two kinds apart by number: the pixel keywords must lie above the
            // form-unit ones. The distance from the first keyword of its kind then picks the
            // variable.
            const bool pixel = id >= kXiKwMovePixelTop;
            properties.push_back(
                Expr(id, pixel ? names[id - kXiKwMovePixelTop] : unitNames[id - kXiKwMoveFormTop]));
        }
        RunIn(Composite(kXiKwControlMoveStatement, properties));
        const XiRect now = RectOf(*text);
        EXPECT_EQ(now.top, c.want.top);
        EXPECT_EQ(now.left, c.want.left);
        EXPECT_EQ(now.bottom, c.want.bottom);
        EXPECT_EQ(now.right, c.want.right);
        EXPECT_EQ(TakeNotes(), c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
    }
    // A form-unit edge alone goes through the interface's cell.
    text->SetRect(start, true);
    Set("UBottom", XiValue(24));
    RunIn(Composite(kXiKwControlMoveStatement,
                    {Int(kXiKwStatementControl, 10), Expr(kXiKwMoveFormTop + 2, "UBottom")}));
    // The expected edge comes from the interface's own conversion, because the pixel size of a
    // form unit depends on its cell.
    EXPECT_EQ(RectOf(*text).bottom, interface.FormUnitsToPixels(XiPoint{24, 0}).vertical);
}

TEST_F(ControlActionsTest, ControlRectangleGetStoresEdgesOrZeros) {
    XiInterfaceImp& interface = window->GetCvInterface();
    // All eight outputs are requested at once, so one run fills the pixel and the form-unit edges
    // from the same rectangle.
    const std::vector<Prop> outputs{
        Expr(kXiKwMovePixelTop, "Top"),        Expr(kXiKwMovePixelTop + 1, "Left"),
        Expr(kXiKwMovePixelTop + 2, "Bottom"), Expr(kXiKwMovePixelTop + 3, "Right"),
        Expr(kXiKwMoveFormTop, "UTop"),        Expr(kXiKwMoveFormTop + 1, "ULeft"),
        Expr(kXiKwMoveFormTop + 2, "UBottom"), Expr(kXiKwMoveFormTop + 3, "URight")};
    struct Case {
        const char* name;
        int32_t id;
        bool zeros;
        std::vector<std::string> notes;
    } cases[] = {
        {"a text", 10, false, {}},
        {"a group gives zeros", 13, true, {}},
        {"no control gives zeros", 99, true, {"101 3002 99"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every output starts at -1, so a zero read afterwards must have been stored by the
        // statement.
        for (const char* name : {"Top", "Left", "Bottom", "Right", "UTop", "ULeft", "UBottom", "URight"})
            Set(name, XiValue(-1));
        std::vector<Prop> properties = outputs;
        properties.push_back(Int(kXiKwStatementControl, c.id));
        RunIn(Composite(kXiKwControlRectangleGetStatement, properties));
        EXPECT_EQ(TakeNotes(), c.notes);
        // Both rectangles start out as zeros and are filled only for a control with a real
        // rectangle. The checks below can then be the same for every case.
        XiRect pixels, units;
        if (!c.zeros) {
            pixels = RectOf(*text);
            units = interface.PixelRectToFormUnits(pixels);
            // Makes sure the units of the text are not zeros themselves, which would make this
            // case look like the other two.
            ASSERT_GT(units.right, 0);
        }
        EXPECT_EQ(ValueOf(context(), "Top").AsLongInt(), pixels.top);
        EXPECT_EQ(ValueOf(context(), "Left").AsLongInt(), pixels.left);
        EXPECT_EQ(ValueOf(context(), "Bottom").AsLongInt(), pixels.bottom);
        EXPECT_EQ(ValueOf(context(), "Right").AsLongInt(), pixels.right);
        EXPECT_EQ(ValueOf(context(), "UTop").AsLongInt(), units.top);
        EXPECT_EQ(ValueOf(context(), "ULeft").AsLongInt(), units.left);
        EXPECT_EQ(ValueOf(context(), "UBottom").AsLongInt(), units.bottom);
        EXPECT_EQ(ValueOf(context(), "URight").AsLongInt(), units.right);
    }
}

TEST_F(ControlActionsTest, FontSetNamesAFamilyAndScalesTheSize) {
    XiApplication* app = XiApplication::Get();
    ASSERT_NE(app, nullptr);
    // The scale belongs to the application and not to the window, so it is put back after the
    // cases.
    const double savedScale = app->GetFontScale();
    XiFontHandle defaultFont;
    XiFontGetDefault(defaultFont);
    ASSERT_TRUE(defaultFont.IsSet());
    struct Case {
        const char* name;
        const char* family; // null: no family property
        int32_t size;       // 0: no size property
        double scale;
        int32_t wantFamily, wantSize;
        bool wantBold;
        const char* note;
    } cases[] = {
        {"only the control", nullptr, 0, 1.0, 0, 10, false, nullptr},
        {"scaled and truncated", "Times", 9, 1.5, 2, 13, true, nullptr},
        {"fixed", "Fixed", 12, 1.0, 1, 12, true, nullptr},
        {"helvetica", "Helvetica", 8, 2.0, 3, 16, true, nullptr},
        {"verdana", "Verdana", 11, 1.0, 4, 11, true, nullptr},
        {"default family with the size given", "Default", 14, 1.0, defaultFont->GetFamily(), 14, true,
         nullptr},
        {"lower case is no family", "times", 9, 1.0, -1, 0, false, "106 3118 times"},
    };
    Set("Bold", XiValue(true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->SetFontScale(c.scale);
        // The font is taken away before each run, so a font found afterwards was set by this case,
        // and an empty one means the statement changed nothing.
        text->SetFont(XiFontHandle());
        std::vector<Prop> properties{Int(kXiKwFontSetControl, 10)};
        if (c.family) {
            Set("Family", XiValue(c.family));
            properties.push_back(Expr(kXiKwFontSetFamily, "Family"));
            // Bold is passed only together with a family, which is why the first case expects a
            // font that is not bold.
            properties.push_back(Expr(kXiKwFontSetBold, "Bold"));
        }
        if (c.size) {
            Set("Size", XiValue(c.size));
            properties.push_back(Expr(kXiKwFontSetSize, "Size"));
        }
        RunIn(Composite(kXiKwFontSetStatement, properties));
        EXPECT_EQ(TakeNotes(), c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
        XiFontHandle font;
        text->GetFont(font);
        // A wanted family of -1 marks the case that is refused; it has no font whose size or style
        // could be checked.
        if (c.wantFamily < 0) {
            EXPECT_TRUE(font.IsEmpty()) << "nothing changes";
            continue;
        }
        ASSERT_TRUE(font.IsSet());
        // Verdana reads back with its pitch family, that of Helvetica.
        EXPECT_EQ(font->GetFamily(), c.wantFamily == 4 ? 3 : c.wantFamily);
        EXPECT_EQ(font->GetSize(), c.wantSize);
        EXPECT_EQ(font->IsBold(), c.wantBold);
        EXPECT_FALSE(font->IsItalic() || font->IsUnderline());
    }
    app->SetFontScale(savedScale);
    // The interface has an id like a control but cannot be given a font this way, and the refusal
    // is noted as 3132.
    Set("Id", XiValue(window->GetCvInterface().GetId()));
    RunIn(Composite(kXiKwFontSetStatement, {Expr(kXiKwFontSetControl, "Id")}));
    EXPECT_EQ(TakeNotes(), (std::vector<std::string>{"106 3132"}));
}

TEST_F(ControlActionsTest, ChangeFormatHandsTheLaterFormatOfAKindToTheControls) {
    Set("Format", XiValue("##.##"));
    Set("Format2", XiValue("#,##0"));
    // Two formats of kind 0 are given and the later one, "#,##0", wins; kind 3 gets "##.##". All
    // of them travel in one list, so the probe hears a single entry.
    RunIn(Composite(kXiKwChangeFormatStatement,
                    {Expr(kXiKwFirstFormat, "Format"), Expr(kXiKwFirstFormat, "Format2"),
                     Expr(kXiKwFirstFormat + 3, "Format")}));
    EXPECT_EQ(probe->heard, (std::vector<std::string>{"#,##0/##.##"}));
    // Outside a window nothing hears of it.
    Run(Make(Composite(kXiKwChangeFormatStatement, {Str(kXiKwFirstFormat, "x")})));
    // The count stays at the 1 from the run above, so the statement run without a window did not
    // reach the probe.
    EXPECT_EQ(probe->heard.size(), 1u);
}

} // namespace
