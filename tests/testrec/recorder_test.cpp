// The test controller over a real suite database: its construction, its
// states with their rows, status texts and menu commands, the event rows,
// their timing and windows, taken-back menu rows and the dialog answers.

#include <string>
#include <vector>

#include "core/xin_services.h"
#include "runtime/windows/menu.h"
#include "runtime/windows/window.h"
#include "tests/testrec/recorder_fixture.h"
#include "xi/lib/xi_event.h"

namespace testrectest {
namespace {

using wintest::Definition;

// DefineSuite() is not called, so the controller is built with no suite to bind, and beginning a
// recording has to fail and leave the state idle.
TEST_F(RecorderTest, AProjectWithoutTheSuiteGivesAControllerWithoutTablesThatCannotRecord) {
    XiCvTestControllerImp& controller = Controller();
    EXPECT_FALSE(controller.HasRecordingTables());
    EXPECT_TRUE(controller.GetFolder().IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(folder + "/TestSuiteData")) << "no folder is made";
    EXPECT_FALSE(Begin(kXiTestTimingNone));
    EXPECT_EQ(controller.GetState(), kXiTestIdle);
    // Nothing is compared here: the call only has to return although there is no table to write
    // to.
    controller.RecordEvent(XinWindowMainFrameGet(), Key(XinEventCharacter, 'a'));
}

TEST_F(RecorderTest, ConstructionMakesTheFolderAndListsTheOwnFileDatabasesInSchemasEachTime) {
    DefineSuite();
    XiCvTestControllerImp& controller = Controller();
    EXPECT_TRUE(controller.HasRecordingTables());
    EXPECT_EQ(std::string(controller.GetFolder().c_str()), folder + "/TestSuiteData");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/TestSuiteData"));
    auto names = [&] {
        std::vector<std::string> out;
        for (const Record& r : Records("Schemas"))
            out.push_back(r.at("SchemaName"));
        return out;
    };
    EXPECT_EQ(names(), std::vector<std::string>{"QNTestSuite"});
    // A second controller, as after a resolve of the suite database, lists
    // the entries again (here into an emptied table); the folder is kept.
    XiHandle<XiDbTableImp> schemas;
    suite->FindTable(schemas, XiString("Schemas"));
    ASSERT_TRUE(suite->BeginTransaction(false));
    ASSERT_TRUE(schemas->DeleteAll());
    ASSERT_TRUE(suite->EndTransaction(true));
    // Construction alone writes the entry: the table was emptied just before, so the name found
    // next can come only from this controller.
    auto second = XiMake<XiCvTestControllerImp>();
    EXPECT_EQ(names(), std::vector<std::string>{"QNTestSuite"});
    EXPECT_TRUE(second->HoldsTestTable(*suite));
    XiDbDatabaseImp other(XiString("Other"));
    EXPECT_FALSE(second->HoldsTestTable(other));
}

// The menu bars ask for the controller before the start actions open the
// suite database: a closed database is bound but not written, and nothing
// is shown to the user.
TEST_F(RecorderTest, AControllerMadeBeforeTheSuiteIsOpenedBindsItWithoutWritingOrAsking) {
    DefineSuite();
    ASSERT_TRUE(suite->Close(true));
    // Questions or errors from defining and closing the suite are cleared, so that the checks
    // below see only what the construction does.
    asked.clear();
    suite->GetErrorReceiver()->Clear();
    auto early = XiMake<XiCvTestControllerImp>();
    EXPECT_TRUE(early->HasRecordingTables());
    EXPECT_EQ(suite->GetErrorReceiver()->GetCode(), 0) << suite->GetErrorReceiver()->GetMessage().c_str();
    EXPECT_TRUE(asked.empty()) << asked.front();
    // The rows are read once the suite is open again. No entry in Schemas shows that construction
    // on the closed database wrote nothing, while over an open suite, as in the test above, it
    // writes QNTestSuite.
    ASSERT_TRUE(suite->Open(XiString("suite"), XiString(), XiString(), XiString()));
    EXPECT_TRUE(Records("Schemas").empty());
    // The binding made while the database was closed holds after it is opened, without a new
    // controller.
    EXPECT_TRUE(early->HoldsTestTable(*suite));
}

TEST_F(RecorderTest, StatesMoveOnlyWhereTheyMayAndKeepStatusAndMenuCommandsInStep) {
    DefineSuite();
    XiCvTestControllerImp& controller = Controller();
    // A text to find again: recording and pausing replace it with their own, and the end has to
    // put it back.
    XinStatusTextSet("ready");
    // A menu bar that holds the four commands, set as a window would get it.
    auto item = [](const char* text, int32_t id) {
        return wintest::Composite(kXiKwCvMenuItem, {wintest::Str(1065, text), wintest::Int(1503, id)});
    };
    XiResource reader =
        Definition({item("End", kXiCmdEndRecording), item("Begin", kXiCmdBeginRecording),
                    item("Pause", kXiCmdPauseRecording), item("Resume", kXiCmdResumeRecording)},
                   readErrors);
    auto bar = XiMake<XiCvMenuImp>(XiString("Suite"), *reader, XiCvContext(), kXiFirstMenuCommandId);
    auto enabled = [&] {
        std::vector<int> out;
        for (int32_t i = 0; i < bar->GetItemCount(); ++i)
            out.push_back(bar->GetMenu()->items[i].enabled);
        return out;
    };
    // One step's operation and what has to hold after it. The states are 0 idle, 1 recording and 2
    // paused; rows is the total in TestSubItem, not the number the step adds.
    struct Step {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the test and the
        // controller come in as arguments.
        void (*operation)(RecorderTest&, XiCvTestControllerImp&);
        int32_t state;
        size_t rows;
        const char* status;
        std::vector<int> menu; // End, Begin, Pause, Resume
    } const steps[] = {
        {"resume from idle",
         [](RecorderTest&, XiCvTestControllerImp& c) { c.ResumeRecording(); },
         0,
         0,
         "ready",
         {0, 1, 0, 0}},
        {"pause from idle",
         [](RecorderTest&, XiCvTestControllerImp& c) { c.PauseRecording(0, false); },
         0,
         0,
         "ready",
         {0, 1, 0, 0}},
        {"begin",
         [](RecorderTest& t, XiCvTestControllerImp&) { EXPECT_TRUE(t.Begin(kXiTestTimingNone)); },
         1,
         1,
         "3144",
         {1, 0, 1, 0}},
        {"begin while recording",
         [](RecorderTest& t, XiCvTestControllerImp&) { EXPECT_FALSE(t.Begin(kXiTestTimingNone)); },
         1,
         1,
         "3144",
         {1, 0, 1, 0}},
        {"pause",
         [](RecorderTest&, XiCvTestControllerImp& c) { c.PauseRecording(0, false); },
         2,
         1,
         "3145",
         {0, 0, 0, 1}},
        {"an event while paused",
         [](RecorderTest&, XiCvTestControllerImp& c) {
             // Dropped while paused: the count stays at 1 and no sequence number is used up, so
             // the event recorded after the resume gets 20, right after the state row's 10.
             c.RecordEvent(XinWindowMainFrameGet(), Key(11, 'x'));
         },
         2,
         1,
         "3145",
         {0, 0, 0, 1}},
        {"begin while paused",
         [](RecorderTest& t, XiCvTestControllerImp&) { EXPECT_FALSE(t.Begin(kXiTestTimingNone)); },
         2,
         1,
         "3145",
         {0, 0, 0, 1}},
        {"resume",
         [](RecorderTest&, XiCvTestControllerImp& c) { c.ResumeRecording(); },
         1,
         1,
         "3144",
         {1, 0, 1, 0}},
        {"an event",
         [](RecorderTest&, XiCvTestControllerImp& c) {
             c.RecordEvent(XinWindowMainFrameGet(), Key(11, 'x'));
         },
         1,
         2,
         "3144",
         {1, 0, 1, 0}},
        {"end",
         [](RecorderTest&, XiCvTestControllerImp& c) { c.EndRecording(); },
         0,
         2,
         "ready",
         {0, 1, 0, 0}},
    };
    // The steps build on each other: each starts in the state the one before has left, so moving
    // or removing one changes what the later ones have to expect.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.operation(*this, controller);
        EXPECT_EQ(controller.GetState(), step.state);
        EXPECT_EQ(SubItems().size(), step.rows);
        EXPECT_STREQ(XinStatusTextGet(), step.status);
        // Brings the bar's flags in line with the controller's state, so it has to come before
        // enabled() reads them.
        controller.UpdateMenuCommands(XiHandle<XiWindowImp>(), *bar);
        EXPECT_EQ(enabled(), step.menu);
    }
    // The first row is the application state; every row has its cycle row.
    const std::vector<Record> rows = SubItems();
    EXPECT_EQ(rows[0].at("EventType"), "210");
    // rfind with the start position 0 can match only at the beginning, so 0 means that the name
    // starts with this prefix; the part between app and .tmp is left open.
    EXPECT_EQ(rows[0].at("FileName").rfind(folder + "/TestSuiteData/app", 0), 0u) << rows[0].at("FileName");
    EXPECT_EQ(rows[0].at("FileName").substr(rows[0].at("FileName").size() - 4), ".tmp");
    EXPECT_EQ(Column("TestSubItemSequenceNbr"), (std::vector<std::string>{"10", "20"}));
    const std::vector<Record> cycles = Records("TestCycleSubItem");
    ASSERT_EQ(cycles.size(), 2u);
    for (const Record& cycle : cycles) {
        EXPECT_EQ(cycle.at("TestStatus"), "Not Tested");
        EXPECT_EQ(cycle.at("TestCycleID"), "Cycle");
        EXPECT_EQ(cycle.at("BuildID"), "Build");
    }
}

TEST_F(RecorderTest, RowsNameTheirWindowAndItsInstanceAmongWindowsOfTheName) {
    DefineSuite();
    XiHandle<XiCvWindowImp> first = Open({}, {}, "Orders");
    XiHandle<XiCvWindowImp> second = Open({}, {}, "Orders");
    ASSERT_TRUE(Begin(kXiTestTimingNone));
    // Recorded in the reverse order of opening, so the instances 2 and 1 must come from the
    // windows' own order and not from that of the events.
    Controller().RecordEvent(second->GetNativeWindow(), Key(11, 'a'));
    Controller().RecordEvent(first->GetNativeWindow(), Key(11, 'b'));
    int stranger = 0;
    // Only an address that matches no window: there is no XinWindow behind it, so a lookup may
    // compare the pointer but must not read through it. The event still makes a row, with a null
    // name.
    Controller().RecordEvent(reinterpret_cast<XinWindow*>(&stranger), Key(11, 'c'));
    const std::vector<Record> rows = SubItems();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].at("EventWindow"), "Orders");
    EXPECT_EQ(rows[1].at("EventWindowInstance"), "2");
    EXPECT_EQ(rows[2].at("EventWindowInstance"), "1");
    EXPECT_EQ(rows[3].at("EventWindow"), "null") << "a window the application does not know";
}

TEST_F(RecorderTest, TheApplicationHandsEventsToTheRecorderOnlyInTestMode) {
    DefineSuite();
    XiHandle<XiCvWindowImp> window = Open({}, {}, "Orders");
    ASSERT_TRUE(Begin(kXiTestTimingNone));
    XinEvent key = Key(11, 'a');
    XiEvent native{};
    native.type = 10; // an XI event that carries a XIN event
    native.v.xin_event = Key(11, 'b');
    // Carries a filled XIN event like the one above, so only its type keeps it out; its key 99
    // must not turn up among the rows.
    XiEvent other{};
    other.type = 11;
    other.v.xin_event = Key(11, 'c');
    const XiHandle<XiWindowImp> shown(window.Get());
    application->PreviewTaskEvent(XinWindowMainFrameGet(), key);
    application->PreviewEvent(shown, native);
    EXPECT_EQ(SubItems().size(), 1u) << "not in test mode";
    application->StartState().SetTestMode(true);
    application->PreviewTaskEvent(XinWindowMainFrameGet(), key);
    application->PreviewEvent(shown, native);
    application->PreviewEvent(shown, other);
    application->StartState().SetTestMode(false);
    // The letter a is 97 and b is 98; the null is the state row, which has no key.
    EXPECT_EQ(Column("EventKey"), (std::vector<std::string>{"null", "97", "98"}));
    EXPECT_EQ(Column("EventWindow"), (std::vector<std::string>{"TaskWindow", "TaskWindow", "Orders"}));
}

TEST_F(RecorderTest, MenuRowsAreTakenBackNewestFirstOnlyWhereTheRecordingSaysSo) {
    DefineSuite();
    ASSERT_TRUE(Begin(kXiTestTimingNone));
    // Joins type and tag, so a menu command reads 120:500 and a key, which has no tag, 110:null.
    auto tags = [&] {
        std::vector<std::string> out;
        for (const Record& r : SubItems())
            out.push_back(r.at("EventType") + ":" + r.at("EventMenuTag"));
        return out;
    };
    Controller().RecordEvent(XinWindowMainFrameGet(), Command(500));
    Controller().RecordEvent(XinWindowMainFrameGet(), Key(11, 'a'));
    Controller().RecordEvent(XinWindowMainFrameGet(), Command(500));
    Controller().RecordEvent(XinWindowMainFrameGet(), Command(kXiTestTagEndRecording));
    // The newest row is the end command with the tag 32142; it does not match and stays. The
    // second 500 goes, and the first, before the key, stays.
    Controller().RemoveLastMenuEvent(500);
    EXPECT_EQ(tags(), (std::vector<std::string>{"210:null", "120:500", "110:null", "120:32142"}))
        << "the later of the two";
    EXPECT_EQ(Records("TestCycleSubItem").size(), 4u);
    // Paused, the end keeps the command row; recording, it goes.
    Controller().PauseRecording(0, false);
    Controller().EndRecording();
    EXPECT_EQ(tags().size(), 4u);
    // Another item id gives the second recording keys of its own, so its rows stand beside the
    // first one's in the same tables.
    ASSERT_TRUE(Controller().BeginRecording(kXiTestTimingNone, XiString("App"), XiString("Class"),
                                            XiString("Item2"), XiString("Cycle"), XiString("Build")));
    Controller().RecordEvent(XinWindowMainFrameGet(), Command(kXiTestTagEndRecording));
    // Ending while recording takes back the end command row just written; the recording's state
    // row, the second 210 below, is what remains of it.
    Controller().EndRecording();
    // Only the newest of this test went; the first test's stays.
    EXPECT_EQ(tags(), (std::vector<std::string>{"210:null", "210:null", "120:500", "110:null", "120:32142"}));
}

TEST_F(RecorderTest, ARefusedItemLeavesNoCycleRowAndTheNumbersRunOn) {
    DefineSuite();
    // Begin writes the state row as 10, so the recorder's next row will be 20, the number taken
    // below by hand.
    ASSERT_TRUE(Begin(kXiTestTimingNone));
    // A record that takes the key of the next row.
    XiHandle<XiDbTableImp> items;
    suite->FindTable(items, XiString("TestSubItem"));
    XiDbRow taken(new XiDbRowImp(*items));
    for (const char* name : {"TestClassID", "TestItemID", "ApplicationID"})
        XiValue(taken->FindColumn(XiString(name))->GetValue())
            .AssignValue(XiValue(name[4] == 'C'   ? "Class"
                                 : name[4] == 'I' ? "Item"
                                                  : "App"));
    XiValue(taken->FindColumn(XiString("TestSubItemSequenceNbr"))->GetValue())
        .AssignValue(XiValue(int32_t{20}));
    ASSERT_TRUE(suite->BeginTransaction(false));
    ASSERT_TRUE(items->InsertRecord(*taken, true));
    ASSERT_TRUE(suite->EndTransaction(true));
    std::vector<std::string> logged;
    // The sink is a plain function pointer, which a lambda with captures cannot become; the static
    // pointer lets it reach the vector without one.
    static std::vector<std::string>* log = &logged;
    const XinDebugLogSink previous =
        XinSetDebugLogSink(+[](const XiString& line) { log->push_back(line.c_str()); });
    Controller().RecordEvent(XinWindowMainFrameGet(), Key(11, 'a'));
    Controller().RecordEvent(XinWindowMainFrameGet(), Key(11, 'b'));
    (void)XinSetDebugLogSink(previous);
    EXPECT_EQ(logged, std::vector<std::string>{"TestSubItem insert failed."});
    std::vector<std::string> cycles;
    for (const Record& r : Records("TestCycleSubItem"))
        cycles.push_back(r.at("TestSubItemSequenceNbr"));
    EXPECT_EQ(cycles, (std::vector<std::string>{"10", "30"})) << "no orphan for 20";
    // The nulls are the state row and the row inserted by hand; the refused key 97 is missing, and
    // 98 follows under the number 30.
    EXPECT_EQ(Column("EventKey"), (std::vector<std::string>{"null", "null", "98"}));
}

TEST_F(RecorderTest, DialogAnswersAreRowsOfTheirRequestAndAnswerOnlyWhileRecording) {
    DefineSuite();
    ASSERT_TRUE(Begin(kXiTestTimingStart));
    XiCvTestControllerImp& controller = Controller();
    // A Note's row is numbered before what is recorded while it is open.
    plat::SetTestAnswerer([&](const plat::TestQuestion& question) {
        asked.push_back(question.title);
        if (question.title == "Heads up")
            controller.RecordEvent(XinWindowMainFrameGet(), Key(11, 'n'));
        // Answers are used up from the front; with none left the answer is "1", which is what the
        // Note below gets.
        const std::string answer = answers.empty() ? std::string("1") : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return answer;
    });
    application->Note("Heads up");
    answers = {"No"};
    // The result is the label's index: No is 1 among Yes, No and Maybe. The row's title is the
    // formatted text, "Sure now?".
    EXPECT_EQ(application->Ask("Yes", "No", "Maybe", "Sure %s?", "now"), 1);
    answers = {"escape"}; // the prompt cancelled
    char buffer[32] = "";
    EXPECT_EQ(application->PromptString("Name?", buffer, sizeof buffer), nullptr);
    // A small script for the prompt: text for control 1004, then a press of 1. A cancelled prompt
    // returns null, an answered one does not.
    answers = {"type 1004 typed\npress 1"};
    EXPECT_NE(application->PromptString("Name?", buffer, sizeof buffer), nullptr);
    answers = {""};
    XiColor colour(0x111111);
    EXPECT_FALSE(application->ChooseColor(XiColor(0), &colour));
    // Read as hexadecimal, so the row must hold 0x123456, in decimal 1193046.
    answers = {"123456"};
    EXPECT_TRUE(application->ChooseColor(XiColor(0), &colour));
    const std::vector<Record> rows = SubItems();
    // The state row, the Note, the key recorded during it, the Ask, two prompts and two colour
    // choices.
    ASSERT_EQ(rows.size(), 8u);
    const Record& note = rows[1];
    EXPECT_EQ(note.at("EventType"), "270");
    EXPECT_EQ(note.at("EventMouseType"), "110");
    EXPECT_EQ(note.at("DialogTitle"), "Heads up");
    EXPECT_EQ(rows[2].at("EventType"), "110") << "recorded while the note was open, numbered after it";
    const Record& ask = rows[3];
    EXPECT_EQ(ask.at("EventMouseType"), "120");
    EXPECT_EQ(ask.at("DialogTitle"), "Sure now?");
    // The three button labels are stored in the file name columns, in the order they were given.
    EXPECT_EQ(ask.at("FileName") + ask.at("CopyFileName") + ask.at("FinalFileName"), "YesNoMaybe");
    EXPECT_EQ(ask.at("EventKey"), "1");
    EXPECT_EQ(rows[4].at("EventMouseType"), "140");
    // For prompts and colours this column tells whether an answer was given, 0 or 1; a prompt's
    // EventKey holds the buffer size, here 32.
    EXPECT_EQ(rows[4].at("EventControlScrollAction"), "0");
    EXPECT_EQ(rows[4].at("FileName"), "null");
    EXPECT_EQ(rows[4].at("EventKey"), "32");
    EXPECT_EQ(rows[5].at("EventControlScrollAction"), "1");
    EXPECT_EQ(rows[5].at("FileName"), "typed");
    EXPECT_EQ(rows[6].at("EventMouseType"), "150");
    EXPECT_EQ(rows[6].at("EventControlScrollAction"), "0") << "cancelled";
    EXPECT_EQ(rows[7].at("EventControlScrollAction"), "1") << "chosen";
    EXPECT_EQ(rows[7].at("ChosenColor"), std::to_string(0x123456));
    for (const Record& r : rows)
        EXPECT_NE(r.at("EventTime"), "null") << "timing mode 3 times the answers too";
    // Paused, the dialogs are shown as usual and nothing is written.
    controller.PauseRecording(0, false);
    asked.clear();
    answers = {"Yes"};
    EXPECT_EQ(application->Ask("Yes", "No", nullptr, "Again?"), 0);
    application->Warning("Careful");
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(SubItems().size(), 8u);
}

} // namespace
} // namespace testrectest
