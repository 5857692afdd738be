#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/color.h"
#include "core/object.h"
#include "core/string.h"
#include "xin/dialogs.h"

class XiDbDatabaseImp;

// The states of a test run that the application's dialogs look at.
enum XiCvTestState : int32_t {
    kXiTestIdle = 0,
    kXiTestRecording = 1,
    kXiTestPaused = 2,
    kXiTestPlayingBack = 3,
};

// The standard dialogs a test run records and plays back.
enum class XiCvDialogKind : int32_t {
    kAsk,
    kWarning,
    kNote,
    kChooseFile,
    kChooseFolder,
    kPromptString,
    kChooseColor,
};

// One dialog of a recording: how it was called and what the user answered.
struct XiCvRecordedDialog {
    XiCvDialogKind kind = XiCvDialogKind::kAsk;
    std::string text;       // the message, title or prompt it was called with
    int32_t answer = 0;     // the button, the dialog's result code, or the chosen colour
    std::string answerText; // the chosen directory or the entered text
    std::string answerName; // the chosen file name
    bool chosen = false;    // a colour or a text was given (not cancelled)
};

// The test controller: while it records, every standard dialog is shown and
// kept with the user's answer in the recording; while it plays back, the
// dialogs are not shown and the recorded answers are returned in order. A
// call whose kind differs from the next recorded one is counted as a
// mismatch and answered as a cancelled dialog; so is a call past the end.
//
// States: idle -> recording (StartRecording) -> idle (Stop);
// idle -> playing back (StartPlayback) -> idle (Stop). Made by the
// application on first use. GUI thread only.
class XiCvTestControllerImp : public XiImp {
    XI_TYPE_OWN(XiCvTestControllerImp)

public:
    XiCvTestControllerImp() = default;
    ~XiCvTestControllerImp() override = default;

    int32_t GetState() const noexcept { return state_; }
    // The recording starts empty.
    void StartRecording();
    // Plays the dialogs back from the start of the list.
    void StartPlayback(std::vector<XiCvRecordedDialog> recording);
    void Stop() noexcept { state_ = kXiTestIdle; }
    const std::vector<XiCvRecordedDialog>& GetRecording() const noexcept { return recording_; }
    int32_t GetMismatchCount() const noexcept { return mismatches_; }

    // Per dialog kind: Record shows the dialog and keeps the call with its
    // answer; Playback returns the next recorded answer without showing
    // anything. Texts are already formatted.
    int32_t RecordAsk(const char* button1, const char* button2, const char* button3, const char* text);
    int32_t PlaybackAsk(const char* button1, const char* button2, const char* button3, const char* text);
    void RecordWarning(const char* text);
    void PlaybackWarning(const char* text);
    void RecordNote(const char* text);
    void PlaybackNote(const char* text);
    int32_t RecordChooseFile(XinFileSpec* file, const char* title, int16_t save);
    int32_t PlaybackChooseFile(XinFileSpec* file, const char* title, int16_t save);
    int32_t RecordChooseFolder(const char* title, XinFileSpec* file);
    int32_t PlaybackChooseFolder(const char* title, XinFileSpec* file);
    char* RecordPromptString(const char* message, char* buffer, int32_t size);
    char* PlaybackPromptString(const char* message, char* buffer, int32_t size);
    bool RecordChooseColor(XiColor initial, XiColor* chosen);
    bool PlaybackChooseColor(XiColor initial, XiColor* chosen);

    // The names of the tables a test suite keeps in a database.
    void SetTestSuiteTables(const std::vector<std::string>& names) { suiteTables_ = names; }
    // Whether the database holds one of them (case ignored).
    bool HoldsTestSuiteTable(const XiDbDatabaseImp& database) const;

private:
    XiCvRecordedDialog& Keep(XiCvDialogKind kind, const char* text, int32_t answer);
    // The next recorded dialog when it is of the kind; null (a mismatch) otherwise.
    const XiCvRecordedDialog* Next(XiCvDialogKind kind);

    int32_t state_ = kXiTestIdle;
    std::vector<XiCvRecordedDialog> recording_; // what was recorded, or what is played back
    size_t next_ = 0;                           // playback position in recording_
    int32_t mismatches_ = 0;                    // playback calls that did not fit the recording
    std::vector<std::string> suiteTables_;
};

using XiCvTestController = XiHandle<XiCvTestControllerImp>;
