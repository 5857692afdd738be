#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "actions/db/definition_records.h"
#include "core/defs/node.h"

#include "core/string.h"
#include "db/core/database.h"
#include "db/core/row.h"
#include "db/core/table.h"
#include "runtime/app/test_controller.h"

// One difference between a recorded and a played-back snapshot tree, and a
// snapshot file that accepted differences have changed.
using XiCvTestNodeDifference = NodeReplacement;
using XiCvTestChangedSnapshot = ChangedResource;

// The kinds of a recorded row (its EventType).
enum XiCvTestEventType : int32_t {
    kXiTestEventMouse = 100,
    kXiTestEventCharacter = 110,
    kXiTestEventMenu = 120,
    kXiTestEventFocus = 130,
    kXiTestEventMove = 140,
    kXiTestEventSize = 150,
    kXiTestEventClose = 160,
    kXiTestEventKeyDown = 170,
    kXiTestEventTabs = 180,
    kXiTestEventScroll7 = 190,
    kXiTestEventScroll8 = 200,
    kXiTestEventApplicationState = 210,
    kXiTestEventWindowState = 220,
    kXiTestEventDatabase = 230,
    kXiTestEventFile = 240,
    kXiTestEventPause = 250,
    kXiTestEventScreenImage = 260,
    kXiTestEventDialog = 270,
    kXiTestEventControl4 = 280,
    kXiTestEventControl6 = 290,
    kXiTestEventControl5 = 300,
};

// EventMouseType of a mouse row.
enum XiCvTestMouseType : int32_t {
    kXiTestMouseMove = 100,
    kXiTestMouseDouble = 200,
    kXiTestMouseDown = 300,
    kXiTestMouseUp = 400,
    kXiTestMouseWheel = 500,
};

// EventMouseType of a dialog-answer row.
enum XiCvTestAnswerKind : int32_t {
    kXiTestAnswerFile = 100,
    kXiTestAnswerNote = 110,
    kXiTestAnswerQuestion = 120,
    kXiTestAnswerWarning = 130,
    kXiTestAnswerPrompt = 140,
    kXiTestAnswerColor = 150,
    kXiTestAnswerFolder = 160,
};

// The control kinds whose events the recorder knows and playback sends.
enum XiCvTestControlKind : int32_t {
    kControlKind4 = 4,
    kControlKind5 = 5,
    kControlKind6 = 6,
    kControlScroll7 = 7,
    kControlScroll8 = 8,
    kControlTabs = 13,
};

// The window name and instance under which the main frame's rows are kept.
constexpr const char* kMainFrameName = "TaskWindow";
constexpr int32_t kMainFrameInstance = -1;

// How a recording times its rows.
enum XiCvTestTimingMode : int32_t {
    kXiTestTimingNone = 1,  // no event times, no mouse moves
    kXiTestTimingDrag = 2,  // times within a mouse drag
    kXiTestTimingStart = 3, // times from the start of the recording
};

// Menu commands whose rows a recording takes back: the command that ends it
// and those that ask for a checkpoint (the checkpoint is the row instead).
constexpr int32_t kXiTestTagEndRecording = 32142;
constexpr int32_t kXiTestTagScreenImage = 32145;
constexpr int32_t kXiTestTagWindowState = 32176;
constexpr int32_t kXiTestTagApplicationState = 32177;
constexpr int32_t kXiTestTagFile = 32178;
constexpr int32_t kXiTestTagDatabase = 32179;
constexpr int32_t kXiTestTagPause = 32185;

// Status-bar texts of the string table.
constexpr int32_t kXiMsgTestRecording = 3144;
constexpr int32_t kXiMsgTestPaused = 3145;
constexpr int32_t kXiMsgTestChooseDatabase = 3138;

// Column positions of TestSubItem, in the order the controller keeps them.
enum XiCvSubItemColumn : int32_t {
    kSubTestClassID,
    kSubTestItemID,
    kSubSequenceNbr,
    kSubEventType,
    kSubEventTime,
    kSubEventKeyMode,
    kSubEventMouseType,
    kSubEventMouseX,
    kSubEventMouseY,
    kSubEventMouseButton,
    kSubEventMouseDelta,
    kSubEventKey,
    kSubEventMenuTag,
    kSubEventWindow,
    kSubEventWindowInstance,
    kSubEventMinimize,
    kSubEventControlID,
    kSubEventControlTabID,
    kSubEventControlTabChanging,
    kSubEventControlScrollPosition,
    kSubEventControlScrollAction,
    kSubFileName,
    kSubCopyFileName,
    kSubPauseLength,
    kSubDatabaseName,
    kSubFileFilter,
    kSubFileType,
    kSubDialogTitle,
    kSubFinalFileName,
    kSubApplicationID,
    kSubChosenColor,
    kSubColumnCount
};

// Column positions of TestCycleSubItem.
enum XiCvCycleColumn : int32_t {
    kCycTestCycleID,
    kCycTestClassID,
    kCycTestItemID,
    kCycBuildID,
    kCycSequenceNbr,
    kCycTestStatus,
    kCycApplicationID,
    kCycColumnCount
};

// The test recorder. It writes what the user does in a project that runs in
// test mode as rows of the project's own database "QNTestSuite": one
// TestSubItem row and one TestCycleSubItem row for every event, checkpoint,
// pause and dialog answer, numbered 10, 20, 30 ... It binds the tables by
// name when it is made and writes through template rows; a table the
// project lacks leaves its part empty, and a recording needs TestSubItem and
// TestCycleSubItem.
//
// States: Idle -> Recording (BeginRecording); Recording -> Paused
// (PauseRecording) -> Recording (ResumeRecording); any -> Idle
// (EndRecording). Events and answers are written only while Recording,
// checkpoints while Recording or Paused (the window state only while
// Recording). Idle -> Playing -> Idle is a playback (Playback), which
// answers false and changes nothing from any other state.
//
// Made by the application through the maker that RegisterTestRecorder
// installs. GUI thread only; checkpoints change the current directory for
// their duration.
class XiCvTestControllerImp : public XiCvTestControllerBase {
    XI_TYPE_KIND(XiCvTestControllerImp, XiCvTestControllerBase)

public:
    // Binds the tables of the application's "QNTestSuite", makes the folder
    // "TestSuiteData" in the main project's folder and lists the project's
    // own file databases in Schemas.
    XiCvTestControllerImp();
    ~XiCvTestControllerImp() override = default;

    int32_t GetState() const override { return state_; }
    int32_t GetTimingMode() const noexcept { return timingMode_; }
    // The test-suite folder; empty when it could not be made.
    const XiString& GetFolder() const noexcept { return folder_; }
    bool HasRecordingTables() const noexcept { return subItemTable_.IsSet() && cycleTable_.IsSet(); }

    // --- States ---------------------------------------------------------------
    // False (nothing changed) unless Idle and both recording tables exist.
    // REQUIRES: mode is an XiCvTestTimingMode.
    [[nodiscard]] bool BeginRecording(int32_t mode, const XiString& applicationId, const XiString& classId,
                                      const XiString& itemId, const XiString& cycleId,
                                      const XiString& buildId);
    void EndRecording();
    // Only from Recording; a tag other than 0 takes back the newest row of
    // that menu command.
    void PauseRecording(int32_t menuTag, bool showTestWindows);
    // Only from Paused.
    void ResumeRecording();
    void AddTestWindow(XinWindow* window);
    void ShowTestWindows(bool show);
    int32_t GetTestWindowCount() const noexcept { return static_cast<int32_t>(testWindows_.size()); }
    void UpdateMenuCommands(const XiHandle<XiWindowImp>& window, XiMenuImp& menuBar) override;
    bool HoldsTestTable(const XiDbDatabaseImp& database) const override;
    // A binary copy of a regular file into a destination that does not
    // exist or that the caller has just made empty (OpenReservedFile): the
    // copy takes the source's permission bits and is synced. False on any
    // read or write error, with no partial copy left; a destination that is
    // a link or another file is refused and left as it was.
    [[nodiscard]] static bool CopyFile(const XiString& source, const XiString& destination);

    // --- Events -----------------------------------------------------------------
    void RecordEvent(XinWindow* window, const XinEvent& event) override;
    // A row pair for the next item, numbered and timed, tied to the window.
    // REQUIRES: HasRecordingTables(), here and in StoreSubItemRows.
    void NewSubItemRows(XiDbRow& row, XiDbRow& cycleRow, XinWindow* window, bool restartTimer);
    // Inserts both rows in one transaction; a refused insert goes to the
    // debug log and leaves no cycle row of its own.
    void StoreSubItemRows(XiDbRowImp& row, XiDbRowImp& cycleRow);
    // Deletes the newest menu row pair of the tag in the current cycle.
    void RemoveLastMenuEvent(int32_t tag);

    // --- Checkpoints --------------------------------------------------------------
    void CheckpointApplicationState();
    void CheckpointWindowState();
    void CheckpointDatabase(const XiString& name);
    void CheckpointFile(const XiString& name);
    void InsertPause(int32_t length);
    // 0 the main frame, 1 the active window, 2 the task window; another kind
    // records nothing.
    void CheckpointScreenImage(int32_t kind);

    // The snapshots a state checkpoint writes: the runtime windows but test
    // and closed ones under "ApplicationState", or the window's own state
    // under "WindowState"; empty when the project defines no such root.
    XiResNode BuildApplicationSnapshot() const;
    XiResNode BuildWindowSnapshot(const XiWindowImp& window) const;
    // Replays a state checkpoint row (210 or 220): takes the snapshot again,
    // keeps it in the folder and compares the recorded one with it. A
    // recorded file that cannot be read, or a window-state row whose window
    // is no runtime window, is a finding.
    void ReplayStateCheckpoint(const XiDbRowImp& row, int32_t type, const XiHandle<XiWindowImp>& window);

    // --- Comparison of screen images ---------------------------------------------------
    // Captures the window of the kind (as the screen-image checkpoint does)
    // and compares the capture with the recorded bitmap file.
    void CompareScreenImage(const XiString& recorded, int32_t kind);
    // Compares a fresh bitmap file with the recorded one and writes what
    // differs as ReplayError rows; equal images delete the fresh file.
    void CompareBitmapFiles(const XiString& recorded, const XiString& fresh);
    // ReplayError rows (ErrorType 50, 100 and 100 with the difference image).
    void RecordError(const XiString& message);
    void RecordFileDifference(const XiString& message, const XiString& recorded, const XiString& fresh);
    void RecordImageDifference(const XiString& message, const XiString& recorded, const XiString& fresh,
                               const XiString& difference, int32_t height, int32_t width);
    // Pixel access in a bottom-up pixel array of the stride and depth.
    // REQUIRES: row and column inside the array, 1 <= bits <= 32.
    static uint32_t GetPixel(const uint8_t* pixels, int32_t row, int32_t column, int64_t stride,
                             int32_t bits);
    static void SetPixel(uint32_t value, uint8_t* pixels, int32_t row, int32_t column, int64_t stride,
                         int32_t bits);

    // --- Comparison of snapshots ----------------------------------------------------------
    // Compares the children of the two nodes (recursing into composite ones)
    // and writes each difference as a ReplayError row of ErrorType 110 with
    // its entry; path names the ancestors of the recorded node, empty at the
    // root. REQUIRES: both nodes set.
    void CompareNodes(const XiResNode& recorded, const XiResNode& played, const XiString& path,
                      const XiString& file);
    // Compares two list rows: selection, then values (at most one value finding).
    void CompareListRow(const XiResNode& recorded, const XiResNode& played, const XiString& file);
    // The sub-property that tells apart several nodes of the definition
    // under one parent; empty when it has none.
    static XiResProperty GetIdentifyingProperty(const XiResBasePropertyImp& definition);
    // The child of other that corresponds to node, searched in the run of
    // children of node's keyword; empty when none. key 0: no identifying child.
    static XiResNode FindMatchingNode(const XiResNodeImp& other, const XiResNodeImp& node,
                                      XiResKeywordId key);
    // Keeps the entry (the list owns it) and writes its row; NodeInfo is a
    // number of the entry, unique while the controller lives.
    // REQUIRES: entry is not null.
    void RecordNodeDifference(const XiString& message, std::unique_ptr<XiCvTestNodeDifference> entry);
    // The live entry of a NodeInfo number; null once it is accepted or cleared.
    XiCvTestNodeDifference* FindNodeDifference(int32_t info);
    int32_t GetNodeDifferenceCount() const noexcept { return static_cast<int32_t>(nodeDifferences_.size()); }
    // Accepts the entry into its recorded tree, notes the snapshot file once
    // and forgets the entry. False, nothing changed, when it is gone.
    [[nodiscard]] bool ReplaceNode(int32_t info);
    // With save, writes every changed snapshot file once; either way the
    // changes are forgotten. Answers the files that could not be written.
    [[nodiscard]] std::vector<XiString> SaveReplacements(bool save);
    int32_t GetChangedSnapshotCount() const noexcept {
        return static_cast<int32_t>(changedSnapshots_.size());
    }
    // Empties both lists and clears the replay-error flag (a playback starts).
    void ClearDifferences();
    // True once a ReplayError row was written since the last ClearDifferences.
    bool HasReplayError() const noexcept { return replayError_; }

    // --- Playback -------------------------------------------------------------------------
    // Plays the rows of the test that the row names (columns TestItemID,
    // TestClassID, ApplicationID, TestCycleID, BuildID) in sequence order and
    // answers whether any ReplayError row was written. False, nothing
    // changed, unless Idle with the key columns and the suite's foreign key.
    [[nodiscard]] bool Playback(const XiDbRowImp& test);
    // The loop over the rows; a window that runs its own loop enters it with
    // itself and it returns after that window's close row.
    void PlayEvents(const XiHandle<XiWindowImp>& window) override;
    // True while a playback reads its rows (the dialogs answer from them).
    bool IsPlaying() const noexcept { return playing_; }
    // The row the cursor stands on; null when none or not playing.
    const XiDbRowImp* CurrentPlaybackRow() const;
    // Moves the cursor on; false when no row is left.
    bool MovePlaybackNext();

    // --- Dialog answers ---------------------------------------------------------------
    int32_t RecordAsk(const char* button1, const char* button2, const char* button3,
                      const char* text) override;
    void RecordWarning(const char* text) override;
    void RecordNote(const char* text) override;
    int32_t RecordChooseFile(XinFileSpec* file, const char* title, int16_t save) override;
    int32_t RecordChooseFolder(const char* title, XinFileSpec* file) override;
    char* RecordPromptString(const char* message, char* buffer, int32_t size) override;
    bool RecordChooseColor(XiColor initial, XiColor* chosen) override;
    // While playing, the recorded answer of the next answer row when it is of
    // the same kind and request; otherwise the dialog is shown.
    int32_t PlayAsk(const char* button1, const char* button2, const char* button3, const char* text) override;
    void PlayWarning(const char* text) override;
    void PlayNote(const char* text) override;
    int32_t PlayChooseFile(XinFileSpec* file, const char* title, int16_t save) override;
    int32_t PlayChooseFolder(const char* title, XinFileSpec* file) override;
    char* PlayPromptString(const char* message, char* buffer, int32_t size) override;
    bool PlayChooseColor(XiColor initial, XiColor* chosen) override;
    // Replays the activation rows after the current one; true when the
    // cursor then stands on an answer row.
    bool ReplayWindowActivations();

    // The bound tables (empty when the project lacks them).
    const XiDbTable& GetSubItemTable() const noexcept { return subItemTable_; }
    const XiDbTable& GetCycleTable() const noexcept { return cycleTable_; }

private:
    void BindTables();
    void MakeFolder();
    void FillSchemas();
    void SetRecordingCommands();
    void SetStatusMessage(int32_t id);
    // The row pair of a checkpoint or answer; false when nothing may be
    // recorded (no tables).
    bool NewCheckpointRows(XiDbRow& row, XiDbRow& cycleRow, XinWindow* window, int32_t eventType);
    bool RecordFileDialog(int32_t kind, XinFileSpec* file, const char* title, int16_t save, int32_t& result);
    void SetColumn(XiDbRowImp& row, int32_t position, const XiValue& value);
    void StoreReplayError(int32_t type, const XiString& message, const XiString& saved, const XiString& fresh,
                          const XiString& difference, int32_t height, int32_t width, int32_t nodeInfo = 0);
    // The first pass of CompareNodes for one recorded child.
    void CompareRecordedChild(const XiResNode& recorded, const XiResNode& played, const XiResNode& child,
                              const XiString& suffix, const XiString& inner, const XiString& file);
    // The answer row of the kind the cursor reaches; null when none.
    const XiDbRowImp* RecordedAnswer(int32_t kind);
    bool FileRequestMatches(const XiDbRowImp& row, const char* title, const XinFileSpec* file);
    enum class RowOutcome { kNext, kReturn }; // kReturn: the entered window closed
    void ClearReplayErrors();
    int32_t TimingModeOf(const XiString& item, const XiString& testClass, const XiString& application);
    void LoadPlaybackRows(const XiDbForeignKey& key, const XiString& item, const XiString& testClass,
                          const XiString& application, const XiString& cycle, const XiString& build);
    RowOutcome PlayRow(const XiDbRowImp& row, const XiHandle<XiWindowImp>& entered);
    RowOutcome PlayOperation(const XiDbRowImp& row, int32_t type, const XiHandle<XiWindowImp>& window,
                             XinWindow* target, const XiHandle<XiWindowImp>& entered);
    void FillMouseEvent(const XiDbRowImp& row, XinEvent& event);
    void PlaySize(const XiDbRowImp& row, XinWindow* target);
    void PlayTabs(const XiDbRowImp& row, const XiHandle<XiWindowImp>& window);
    // The database checkpoint: the recorded copy of the file set back over
    // the database's files, all four or none; the database reopened either
    // way. A target whose folder is not below the project's folder (links
    // resolved) is refused with a ReplayError and the database left as it is.
    void RestoreDatabase(const XiString& target, const XiString& copy, const XiString& name);
    // The database of the name among the root context's database entries
    // when it is an own file database (a set of files to copy); else empty.
    static XiDbDatabase FileDatabaseNamed(const XiString& name);
    // The recorded snapshot of the file; empty (and a finding written) when
    // it cannot be read.
    XiResNode ReadSnapshot(const XiString& file);
    // The file checkpoint: the fresh file against its recorded copy, line by line.
    void CompareFiles(const XiString& name, const XiString& copy);
    // Sleeps until eventTime milliseconds have passed since the start time.
    void WaitUntil(int32_t eventTime);
    // The fields of a control event: its control's id, kind, position and action.
    void SetControlEventFields(XiDbRowImp& row, const XinEvent& event);
    void SetSub(XiDbRowImp& row, XiCvSubItemColumn column, const XiValue& value) {
        SetColumn(row, subColumns_[column], value);
    }
    int32_t ElapsedMilliseconds() const;
    // The invariants of the states (see the class comment), for the debug
    // build's check at every move between them.
    bool StateIsConsistent() const noexcept;

    int32_t timingMode_ = kXiTestTimingNone;
    int32_t state_ = kXiTestIdle;
    int32_t nextSequence_ = 10;           // TestSubItemSequenceNbr of the next row
    bool buttonHeld_ = false;             // between a recorded button-down and button-up
    int64_t startTime_ = 0;               // clock milliseconds at which event times start
    XiString folder_;                     // the main project's folder + "/TestSuiteData", or empty
    XiString projectFolder_;              // the main project's folder, links resolved, or empty
    XiString savedStatus_;                // the status-bar text before the recording began
    std::vector<XinWindow*> testWindows_; // registered by the project, hidden while recording
    XiDbTable schemasTable_;
    XiDbRow subItemRow_, cycleRow_, errorRow_, itemRow_; // template rows
    XiDbTable subItemTable_, cycleTable_, errorTable_, itemTable_;
    int32_t subColumns_[kSubColumnCount];
    int32_t cycleColumns_[kCycColumnCount];
    int32_t errorColumns_[8];
    int32_t itemColumns_[4];
    // Differences found since the last playback began, by NodeInfo number.
    std::vector<std::pair<int32_t, std::unique_ptr<XiCvTestNodeDifference>>> nodeDifferences_;
    ChangedResourceList changedSnapshots_; // one per snapshot file changed by accepted differences
    int32_t nextNodeInfo_ = 1;             // NodeInfo of the next difference entry
    bool replayError_ = false;             // a ReplayError row was written
    // The rows of the test being played, in sequence order, and the cursor
    // over them that the loop and the dialog answers share.
    std::vector<XiDbRow> playRows_;
    size_t playIndex_ = 0;
    bool playing_ = false;  // a playback reads playRows_
    bool advanced_ = false; // a dialog answer moved the cursor onto the next row to play
};

// Installs the controller's maker in the runtime application.
void RegisterTestRecorder();
