// Recorded answers of the standard dialogs: the request before the dialog
// is shown, the answer after it, in one row of the active window.

#include <string>

#include "core/xin_services.h"
#include "testrec/test_controller.h"
#include "xin/dialogs.h"
#include "xin/window_ops.h"

namespace {

// Playback splits the stored path at its last '/', so the two parts are joined with exactly one
// separator. "/tmp" or "/tmp/" with "a.txt" both give "/tmp/a.txt". A null or empty directory adds
// no slash and leaves the bare name.
std::string JoinPath(const char* directory, const char* name) {
    std::string path = directory ? directory : "";
    if (name && *name) {
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += name;
    }
    return path;
}

} // namespace

// Returns whether a row was stored, while result carries the dialog's own answer in either case.
// The two callers ignore the return value, so the dialog behaves the same with recording off.
bool XiCvTestControllerImp::RecordFileDialog(int32_t kind, XinFileSpec* file, const char* title, int16_t save,
                                             int32_t& result) {
    // Read before the dialog opens, so that the row is tied to the window that was active when the
    // request was made.
    XinWindow* active = XinWindowGetActive();
    XiDbRow row, cycleRow;
    // row and cycleRow may be dereferenced only when this is true. The state is tested first, so
    // no rows are requested outside recording.
    const bool recording =
        state_ == kXiTestRecording && NewCheckpointRows(row, cycleRow, active, kXiTestEventDialog);
    if (recording) {
        SetSub(*row, kSubEventMouseType, XiValue(kind));
        if (title)
            SetSub(*row, kSubDialogTitle, XiValue(title));
        // The request has to be copied now, because the dialog writes the user's choice into this
        // same structure. Playback compares these columns with the fields of the new request.
        if (file) {
            SetSub(*row, kSubFileName, XiValue(file->name));
            SetSub(*row, kSubDatabaseName, XiValue(file->directory));
            // An absent detail leaves its column unset rather than storing an empty text, since
            // playback matches a null argument only with a null column.
            if (file->type)
                SetSub(*row, kSubFileType, XiValue(file->type));
            if (file->filter)
                SetSub(*row, kSubFileFilter, XiValue(file->filter));
            if (file->default_extension)
                SetSub(*row, kSubCopyFileName, XiValue(file->default_extension));
        }
        // Playback answers a file dialog only when this value equals the one it is asked with. A
        // folder dialog has no such value.
        if (kind == kXiTestAnswerFile)
            SetSub(*row, kSubEventControlScrollAction, XiValue(int32_t{save}));
    }
    result = kind == kXiTestAnswerFile ? XinDialogFile(title, file, save) : XinDialogFolder(title, file);
    // Recording may have ended while the dialog was open, so the state is tested again. The
    // prepared row is then dropped without being stored.
    if (!recording || state_ != kXiTestRecording)
        return false;
    // The chosen file comes back as a folder and a name: the row keeps the
    // whole path, which playback splits again; a folder dialog's answer is
    // its directory.
    if (file)
        SetSub(*row, kSubFinalFileName,
               XiValue(kind == kXiTestAnswerFile ? JoinPath(file->directory, file->name).c_str()
                                                 : file->directory));
    // Stored for a cancelled dialog too. Playback takes 0 as a choice and hands back any other
    // value with the request untouched.
    SetSub(*row, kSubEventKey, XiValue(result));
    StoreSubItemRows(*row, *cycleRow);
    return true;
}

int32_t XiCvTestControllerImp::RecordChooseFile(XinFileSpec* file, const char* title, int16_t save) {
    int32_t result = 0;
    (void)RecordFileDialog(kXiTestAnswerFile, file, title, save, result);
    return result;
}

int32_t XiCvTestControllerImp::RecordChooseFolder(const char* title, XinFileSpec* file) {
    int32_t result = 0;
    (void)RecordFileDialog(kXiTestAnswerFolder, file, title, 0, result);
    return result;
}

// A note has no answer to wait for, so its row is complete and stored before the base class is
// called.
void XiCvTestControllerImp::RecordNote(const char* text) {
    XiDbRow row, cycleRow;
    if (state_ == kXiTestRecording &&
        NewCheckpointRows(row, cycleRow, XinWindowGetActive(), kXiTestEventDialog)) {
        SetSub(*row, kSubEventMouseType, XiValue(int32_t{kXiTestAnswerNote}));
        if (text)
            SetSub(*row, kSubDialogTitle, XiValue(text));
        StoreSubItemRows(*row, *cycleRow);
    }
    XiCvTestControllerBase::RecordNote(text);
}

void XiCvTestControllerImp::RecordWarning(const char* text) {
    XiDbRow row, cycleRow;
    if (state_ == kXiTestRecording &&
        NewCheckpointRows(row, cycleRow, XinWindowGetActive(), kXiTestEventDialog)) {
        SetSub(*row, kSubEventMouseType, XiValue(int32_t{kXiTestAnswerWarning}));
        if (text)
            SetSub(*row, kSubDialogTitle, XiValue(text));
        StoreSubItemRows(*row, *cycleRow);
    }
    XiCvTestControllerBase::RecordWarning(text);
}

// The three captions borrow file name columns, which hold other things in a file dialog's row. The
// kind in kSubEventMouseType tells the two apart, and PlayAsk compares the same columns, so both
// sides must change together.
int32_t XiCvTestControllerImp::RecordAsk(const char* button1, const char* button2, const char* button3,
                                         const char* text) {
    XiDbRow row, cycleRow;
    const bool recording = state_ == kXiTestRecording &&
                           NewCheckpointRows(row, cycleRow, XinWindowGetActive(), kXiTestEventDialog);
    if (recording) {
        SetSub(*row, kSubEventMouseType, XiValue(int32_t{kXiTestAnswerQuestion}));
        if (text)
            SetSub(*row, kSubDialogTitle, XiValue(text));
        if (button1)
            SetSub(*row, kSubFileName, XiValue(button1));
        if (button2)
            SetSub(*row, kSubCopyFileName, XiValue(button2));
        if (button3)
            SetSub(*row, kSubFinalFileName, XiValue(button3));
    }
    const int32_t answer = XiCvTestControllerBase::RecordAsk(button1, button2, button3, text);
    if (recording && state_ == kXiTestRecording) {
        SetSub(*row, kSubEventKey, XiValue(answer));
        StoreSubItemRows(*row, *cycleRow);
    }
    return answer;
}

// The initial colour is not recorded: playback matches a colour dialog by its kind alone.
bool XiCvTestControllerImp::RecordChooseColor(XiColor initial, XiColor* chosen) {
    XiDbRow row, cycleRow;
    const bool recording = state_ == kXiTestRecording &&
                           NewCheckpointRows(row, cycleRow, XinWindowGetActive(), kXiTestEventDialog);
    if (recording)
        SetSub(*row, kSubEventMouseType, XiValue(int32_t{kXiTestAnswerColor}));
    const bool answered = XiCvTestControllerBase::RecordChooseColor(initial, chosen);
    if (recording && state_ == kXiTestRecording) {
        // The cast keeps the bits, and playback casts back: a word of 0xFFFFFFFF is stored as -1
        // and returns as 0xFFFFFFFF.
        SetSub(*row, kSubChosenColor, XiValue(static_cast<int32_t>(chosen ? chosen->word : 0)));
        // Whether a colour was chosen, so that playback does not answer a
        // cancelled dialog as chosen.
        SetSub(*row, kSubEventControlScrollAction, XiValue(answered));
        StoreSubItemRows(*row, *cycleRow);
    }
    return answered;
}

char* XiCvTestControllerImp::RecordPromptString(const char* message, char* buffer, int32_t size) {
    XiDbRow row, cycleRow;
    const bool recording = state_ == kXiTestRecording &&
                           NewCheckpointRows(row, cycleRow, XinWindowGetActive(), kXiTestEventDialog);
    if (recording) {
        SetSub(*row, kSubEventMouseType, XiValue(int32_t{kXiTestAnswerPrompt}));
        if (message)
            SetSub(*row, kSubDialogTitle, XiValue(message));
        // Here kSubEventKey holds part of the request, not the answer. Playback uses the row only
        // when the caller's buffer size is the same.
        SetSub(*row, kSubEventKey, XiValue(size));
    }
    char* answer = XiCvTestControllerBase::RecordPromptString(message, buffer, size);
    if (recording && state_ == kXiTestRecording) {
        if (answer)
            SetSub(*row, kSubFileName, XiValue(answer));
        // The flag separates a null answer from an empty text that was entered; playback returns
        // null when it is 0.
        SetSub(*row, kSubEventControlScrollAction, XiValue(answer != nullptr));
        StoreSubItemRows(*row, *cycleRow);
    }
    return answer;
}
