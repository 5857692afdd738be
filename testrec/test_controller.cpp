// The test controller: its tables, its folder, its states and the menu
// commands and windows it keeps in step with them.

#include "testrec/test_controller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/database.h"
#include "platform/os/directory.h"
#include "platform/os/directory_guard.h"
#include "platform/os/file_copy.h"
#include "platform/os/raw_file.h"
#include "platform/os/test_clock.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/windows/rules.h"
#include "runtime/windows/window.h"
#include "testrec/file_compare.h"
#include "xi/classes/window.h"
#include "xin/app.h"
#include "xin/main_frame.h"

namespace {

// The column names, in the order of the position enums.
const char* const kSubItemNames[kSubColumnCount] = {"TestClassID",
                                                    "TestItemID",
                                                    "TestSubItemSequenceNbr",
                                                    "EventType",
                                                    "EventTime",
                                                    "EventKeyMode",
                                                    "EventMouseType",
                                                    "EventMouseX",
                                                    "EventMouseY",
                                                    "EventMouseButton",
                                                    "EventMouseDelta",
                                                    "EventKey",
                                                    "EventMenuTag",
                                                    "EventWindow",
                                                    "EventWindowInstance",
                                                    "EventMinimize",
                                                    "EventControlID",
                                                    "EventControlTabID",
                                                    "EventControlTabChanging",
                                                    "EventControlScrollPosition",
                                                    "EventControlScrollAction",
                                                    "FileName",
                                                    "CopyFileName",
                                                    "PauseLength",
                                                    "DatabaseName",
                                                    "FileFilter",
                                                    "FileType",
                                                    "DialogTitle",
                                                    "FinalFileName",
                                                    "ApplicationID",
                                                    "ChosenColor"};
// Bind fills cycleColumns_ by index from this list, so a name moved here must move in
// XiCvCycleColumn too. For example, "TestSubItemSequenceNbr" is entry 4, and kCycSequenceNbr is 4.
const char* const kCycleNames[kCycColumnCount] = {
    "TestCycleID", "TestClassID",  "TestItemID", "BuildID", "TestSubItemSequenceNbr",
    "TestStatus",  "ApplicationID"};
// No enum names these positions: an index into this list is the index into errorColumns_, so
// "NodeInfo" is found at errorColumns_[4]. Inserting or reordering a name shifts the meaning of
// every later index.
const char* const kErrorNames[8] = {"ErrorType", "Message",  "SavedFile",    "NewFile",
                                    "NodeInfo",  "DiffFile", "BitmapHeight", "BitmapWidth"};
// Indexes here are those of itemColumns_, again without an enum; "TimingMode" is at 2.
const char* const kItemNames[4] = {"TestClassID", "TestItemID", "TimingMode", "ApplicationID"};

constexpr const char* kSuiteFolderName = "TestSuiteData";
// The project's own test database, which Schemas does not list.
constexpr const char* kLocalSuiteEntry = "QNTestSuite.QNTestLocalOne";

// Null while there is no application or it has no root context yet, so callers that dereference
// the result must test it first.
XiCvContextImp* RootContext() {
    XiCvApplication* application = XiCvApplication::Get();
    return application ? application->GetRootContext().Get() : nullptr;
}

// A template row of the named table and the positions of its columns (-1
// for a column the table lacks); nothing when the table is not defined.
template <size_t N>
void Bind(const char* name, const char* const (&columns)[N], XiDbTable& table, XiDbRow& row,
          int32_t (&positions)[N]) {
    // The positions are reset before the lookup, because the early return below must not leave
    // indexes that were never set.
    for (int32_t& position : positions)
        position = -1;
    FindTableOf(table, RootContext(), XiString(name), nullptr);
    if (table.IsEmpty())
        return;
    // One row is made per bound table and kept by the caller as its template. It is created from
    // the table just found, so the positions read from it below hold for other rows of that table.
    row = XiDbRow(new XiDbRowImp(*table));
    // A missing column does not stop the binding. Its position stays -1 and the remaining names
    // are still looked up.
    for (size_t i = 0; i < N; ++i)
        if (XiDbColumn column = row->FindColumn(XiString(columns[i])); column.IsSet())
            positions[i] = column->GetPosition();
}

void MakeController(XiCvTestController& out) {
    out = XiMake<XiCvTestControllerImp>();
}

} // namespace

// Only the maker is installed here. Tables are bound and the folder is made later, in the
// constructor, when the maker is called.
void RegisterTestRecorder() {
    (void)SetTestControllerMaker(&MakeController);
}

// --- Construction ------------------------------------------------------------------------

XiCvTestControllerImp::XiCvTestControllerImp() {
    // Binding comes first because it decides whether the rest runs: without TestSubItem the
    // project has no test suite, so no folder is made on disk and nothing is written to Schemas.
    BindTables();
    if (subItemTable_.IsEmpty())
        return;
    MakeFolder();
    FillSchemas();
}

// TestSubItem is bound first and acts as the switch for the other three tables. Each of those may
// be missing on its own, which leaves its handle and template row empty; HasRecordingTables later
// asks for the first two.
void XiCvTestControllerImp::BindTables() {
    Bind("QNTestSuite.TestSubItem", kSubItemNames, subItemTable_, subItemRow_, subColumns_);
    // The position arrays have no initializers in the class, and the Bind calls that would reset
    // these three are skipped when TestSubItem is missing. Without these loops they would hold
    // indeterminate values in that case.
    for (int32_t& position : cycleColumns_)
        position = -1;
    for (int32_t& position : errorColumns_)
        position = -1;
    for (int32_t& position : itemColumns_)
        position = -1;
    if (subItemTable_.IsEmpty())
        return;
    Bind("QNTestSuite.TestCycleSubItem", kCycleNames, cycleTable_, cycleRow_, cycleColumns_);
    Bind("QNTestSuite.ReplayError", kErrorNames, errorTable_, errorRow_, errorColumns_);
    Bind("QNTestSuite.TestItem", kItemNames, itemTable_, itemRow_, itemColumns_);
}

// Sets folder_ and projectFolder_ together. Every failure returns before either is assigned, so an
// empty folder_ tells callers that there is no folder to keep copies in.
void XiCvTestControllerImp::MakeFolder() {
    XiCvApplication* application = XiCvApplication::Get();
    XiHandle<XiResProjectImp> project;
    if (application)
        application->FindProjectOf(project, XiString());
    XiString projectFolder = project.IsSet() ? project->GetProjectDirectory() : XiString();
    // With no project, or one without a directory, the current directory stands in for the
    // project's folder.
    if (projectFolder.IsEmpty()) {
        std::string current;
        if (!plat::GetCurrentDir(current))
            return;
        projectFolder = XiString(current.c_str());
    }
    std::string path = projectFolder.c_str();
    // One trailing slash is dropped so that the join below does not double it: "/work/demo/"
    // becomes "/work/demo" and then "/work/demo/TestSuiteData". For the root folder "/" the path
    // becomes empty and the result is "/TestSuiteData".
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    path += std::string("/") + kSuiteFolderName;
    // The folder is made directly, never through a shell: the project's path
    // may hold any character.
    plat::DirectoryGuard back;
    // Entering the folder is tried first, so one left by an earlier run is reused. Only when that
    // fails is it made and entered, and a folder that can be made but not entered counts as a
    // failure.
    if (!plat::SetCurrentDir(path.c_str()) &&
        (!plat::MakeDir(path.c_str()) || !plat::SetCurrentDir(path.c_str())))
        return;
    std::string made;
    // The path is read back from the system after entering the folder, which gives an absolute
    // name. The assembled path is used only if that read fails.
    folder_ = XiString(plat::GetCurrentDir(made) ? made.c_str() : path.c_str());
    // realpath writes into a buffer of the caller that must hold at least PATH_MAX bytes.
    char resolved[PATH_MAX];
    // Links are resolved because RestoreDatabase tests whether a target lies below this folder,
    // and a path reached through a link would not compare. If it cannot be resolved,
    // projectFolder_ stays empty.
    if (::realpath(projectFolder.c_str(), resolved))
        projectFolder_ = XiString(resolved);
}

void XiCvTestControllerImp::FillSchemas() {
    FindTableOf(schemasTable_, RootContext(), XiString("QNTestSuite.Schemas"), nullptr);
    XiCvContextImp* root = RootContext();
    // A project opens its databases in its start actions, after the menu
    // bars that first ask for the controller: a closed suite database is
    // not written (its writes would only report that it is closed).
    if (schemasTable_.IsEmpty() || !root || !schemasTable_->GetDatabase() ||
        !schemasTable_->GetDatabase()->IsOpen())
        return;
    XiDbRow row(new XiDbRowImp(*schemasTable_));
    // Position 1 is written below, so a table with fewer than two columns is left alone.
    if (row->GetColumnCount() < 2)
        return;
    XiDbDatabaseImp& database = *schemasTable_->GetDatabase();
    // One transaction spans all the inserts. If it cannot be started, nothing is inserted.
    if (!database.BeginTransaction(false))
        return;
    for (int32_t i = 0; i < root->Definitions().GetCount(); ++i) {
        const XiCvDatabaseDefinition& entry = *root->Definitions().At(i);
        if (entry.engineType != kXiDbTypeFile || entry.name.Equals(XiString(kLocalSuiteEntry)))
            continue;
        // The same row object serves every entry, so it is cleared before each name is set and
        // carries nothing over from the previous insert.
        row->ResetColumns();
        SetColumn(*row, 1, XiValue(entry.name));
        (void)schemasTable_->InsertRecord(*row, false); // a refused name is left out
    }
    (void)database.EndTransaction(true);
}

// Tables are matched by identity, not by name: a table with the same name in another database does
// not count. Schemas is not among the four tables tested.
bool XiCvTestControllerImp::HoldsTestTable(const XiDbDatabaseImp& database) const {
    for (int32_t i = 0; i < database.Tables().GetCount(); ++i) {
        const XiDbTableImp* table = database.Tables().At(i);
        if (table == subItemTable_.Get() || table == cycleTable_.Get() || table == errorTable_.Get() ||
            table == itemTable_.Get())
            return table != nullptr;
    }
    return false;
}

// A value whose column is not found is dropped without any sign to the caller. This lets the
// recorder fill its rows without testing each position that Bind may have left at -1.
void XiCvTestControllerImp::SetColumn(XiDbRowImp& row, int32_t position, const XiValue& value) {
    if (XiDbColumnImp* column = row.ColumnAtOrNull(position))
        XiValue(column->GetValue()).AssignValue(value);
}

// --- States ----------------------------------------------------------------------------

bool XiCvTestControllerImp::BeginRecording(int32_t mode, const XiString& applicationId,
                                           const XiString& classId, const XiString& itemId,
                                           const XiString& cycleId, const XiString& buildId) {
    assert(mode >= kXiTestTimingNone && mode <= kXiTestTimingStart);
    // This test precedes every change, so a refused call leaves the windows, the status text and
    // the template rows untouched.
    if (state_ != kXiTestIdle || !HasRecordingTables())
        return false;
    ShowTestWindows(false);
    // The old text is kept before the recording message replaces it, since EndRecording puts it
    // back. A null text is stored as an empty string.
    const char* before = XinStatusTextGet();
    savedStatus_ = XiString(before ? before : "");
    SetStatusMessage(kXiMsgTestRecording);
    (void)XinPendingEventsProcess();
    // The state changes only after the test windows are hidden and the pending events have been
    // processed. Events are written only while Recording, so what that hiding sets off does not
    // become part of the test.
    timingMode_ = mode;
    state_ = kXiTestRecording;
    // Numbering starts again for each recording and runs 10, 20, 30. StateIsConsistent relies on
    // the value being a multiple of 10.
    nextSequence_ = 10;
    // A recording that ended between a button-down and its button-up must not make this one begin
    // inside a drag.
    buttonHeld_ = false;
    // The ids go into the template rows once, here, and stay the same for the whole recording. A
    // resumed recording therefore needs no ids of its own.
    SetSub(*subItemRow_, kSubApplicationID, XiValue(applicationId));
    SetSub(*subItemRow_, kSubTestClassID, XiValue(classId));
    SetSub(*subItemRow_, kSubTestItemID, XiValue(itemId));
    SetColumn(*cycleRow_, cycleColumns_[kCycTestCycleID], XiValue(cycleId));
    SetColumn(*cycleRow_, cycleColumns_[kCycApplicationID], XiValue(applicationId));
    SetColumn(*cycleRow_, cycleColumns_[kCycTestClassID], XiValue(classId));
    SetColumn(*cycleRow_, cycleColumns_[kCycTestItemID], XiValue(itemId));
    SetColumn(*cycleRow_, cycleColumns_[kCycBuildID], XiValue(buildId));
    SetColumn(*cycleRow_, cycleColumns_[kCycTestStatus], XiValue("Not Tested"));
    // Must follow the assignment to state_, from which the commands are derived.
    SetRecordingCommands();
    if (mode == kXiTestTimingStart)
        startTime_ = plat::ClockMilliseconds();
    assert(StateIsConsistent());
    // Comes last because the checkpoint is itself written as a row: it needs the state, the ids,
    // the sequence number and, in kXiTestTimingStart, the start time set above.
    CheckpointApplicationState();
    return true;
}

void XiCvTestControllerImp::EndRecording() {
    // Both facts are taken before state_ is overwritten, because the steps below depend on the
    // state being left.
    const bool wasRecording = state_ == kXiTestRecording;
    const bool wasActive = state_ == kXiTestRecording || state_ == kXiTestPaused;
    state_ = kXiTestIdle;
    // Only a running recording has written a row for the menu command that ends it. While Paused
    // no events are recorded, so there is no such row to take back.
    if (wasRecording)
        RemoveLastMenuEvent(kXiTestTagEndRecording);
    SetRecordingCommands();
    ShowTestWindows(true);
    // BeginRecording saved the text, so it is put back only when a recording was running or
    // paused. After Idle or a playback, savedStatus_ could be empty or left from an earlier
    // recording.
    if (wasActive)
        XinStatusTextSet(savedStatus_.c_str());
    assert(StateIsConsistent());
}

void XiCvTestControllerImp::PauseRecording(int32_t menuTag, bool showTestWindows) {
    // Pausing belongs to a recording: a playing or idle controller stays as it is.
    if (state_ != kXiTestRecording)
        return;
    state_ = kXiTestPaused;
    // The command that asked for the pause was recorded as a menu event before it ran; left in
    // place, a playback would pause too. A tag of 0 means that no menu row is to be removed.
    if (menuTag != 0)
        RemoveLastMenuEvent(menuTag);
    SetRecordingCommands();
    if (showTestWindows)
        ShowTestWindows(true);
    SetStatusMessage(kXiMsgTestPaused);
    assert(StateIsConsistent());
}

void XiCvTestControllerImp::ResumeRecording() {
    // From Idle there is no recording whose ids the rows could carry.
    if (state_ != kXiTestPaused)
        return;
    // The windows are hidden again while the state is still Paused, before events are recorded
    // once more. Sequence number, ids and start time are left alone, so the rows continue where
    // they stopped.
    ShowTestWindows(false);
    SetStatusMessage(kXiMsgTestRecording);
    state_ = kXiTestRecording;
    SetRecordingCommands();
    assert(StateIsConsistent());
}

void XiCvTestControllerImp::SetStatusMessage(int32_t id) {
    XiString text;
    LookupString(text, id);
    XinStatusTextSet(text.c_str());
}

// Derives all four commands from state_ alone, so it is called after each change of state. In
// Recording, End and Pause are on; in Paused, only Resume is on.
void XiCvTestControllerImp::SetRecordingCommands() {
    const bool recording = state_ == kXiTestRecording;
    EnableMenuCommandInAllWindows(kXiCmdEndRecording, recording);
    EnableMenuCommandInAllWindows(kXiCmdPauseRecording, recording);
    EnableMenuCommandInAllWindows(kXiCmdBeginRecording,
                                  state_ == kXiTestIdle || state_ == kXiTestPlayingBack);
    EnableMenuCommandInAllWindows(kXiCmdResumeRecording, state_ == kXiTestPaused);
}

void XiCvTestControllerImp::UpdateMenuCommands(const XiHandle<XiWindowImp>& window, XiMenuImp& menuBar) {
    (void)window; // the commands are the menu bar's, whichever window shows it
    // SetRecordingCommands reaches menus when the state changes; this brings a single given menu
    // bar into step with the current state.
    XiCvApplyRecordingCommands(menuBar, state_);
}

// --- Test windows ------------------------------------------------------------------------

void XiCvTestControllerImp::AddTestWindow(XinWindow* window) {
    // The main frame is never taken in, since ShowTestWindows(false) would otherwise hide it when
    // a recording begins.
    if (window && window != XinWindowMainFrameGet())
        testWindows_.push_back(window);
}

void XiCvTestControllerImp::ShowTestWindows(bool show) {
    // The index moves on only when an entry is kept. With entries A, B, C and B gone, the erase at
    // 1 moves C to 1, and the next pass looks at C.
    for (size_t i = 0; i < testWindows_.size();) {
        // The list holds raw native pointers and does not own the windows, so each is looked up
        // anew and used only through the handle found.
        XiHandle<XiWindowImp> found = XiWindowImp::FindByNative(testWindows_[i]);
        if (found.IsEmpty()) { // the window is gone
            testWindows_.erase(testWindows_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        found->Show(show);
        ++i;
    }
}

// --- Copies ------------------------------------------------------------------------------

bool XiCvTestControllerImp::CopyFile(const XiString& source, const XiString& destination) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    // The type is read from the open descriptor, so it describes the very file that is copied
    // below. Folders and devices are refused before a destination is opened.
    if (in < 0 || ::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (in >= 0)
            ::close(in);
        return false;
    }
    // The copy sits in the test-suite folder beside the user's file: never
    // written through a link planted under its name, and no more readable
    // than the file it copies.
    const int out = OpenReservedFile(destination.c_str(), info.st_mode);
    // Returns without unlinking: a destination that was refused belongs to someone else and must
    // stay.
    if (out < 0) {
        ::close(in);
        return false;
    }
    // The sync runs only after a complete copy, and a failure of either counts as a failed copy.
    bool good = plat::CopyBytes(in, out, nullptr) && plat::RawSync(out);
    ::close(in);
    // close stands on the left of && so that it runs even when the copy already failed; swapped,
    // the descriptor would leak. Its result counts because a write error may be reported only at
    // closing.
    good = ::close(out) == 0 && good;
    // A copy that is not whole would later stand as the reference: none is kept.
    if (!good)
        (void)::unlink(destination.c_str());
    return good;
}

bool XiCvTestControllerImp::StateIsConsistent() const noexcept {
    // A script's EndRecording may end the state of a playback that goes on
    // reading its rows: the cursor is not tied to the state.
    if (state_ < kXiTestIdle || state_ > kXiTestPlayingBack || (playing_ && playIndex_ > playRows_.size()))
        return false;
    // Timing mode and sequence number have no meaning in Idle, so what a past recording left there
    // is not checked.
    if (state_ == kXiTestIdle)
        return true;
    const bool recording = state_ == kXiTestRecording || state_ == kXiTestPaused;
    // A playback needs the tables only; the timing and numbering rules bind a recording, running
    // or paused. For instance, a next number of 30 passes and 35 does not.
    return HasRecordingTables() &&
           (!recording || (timingMode_ >= kXiTestTimingNone && timingMode_ <= kXiTestTimingStart &&
                           nextSequence_ >= 10 && nextSequence_ % 10 == 0));
}

int32_t XiCvTestControllerImp::ElapsedMilliseconds() const {
    // The 64-bit difference is narrowed to the 32 bits of an event time, which holds 2147483647
    // milliseconds, a little under 25 days.
    return static_cast<int32_t>(plat::ClockMilliseconds() - startTime_);
}
