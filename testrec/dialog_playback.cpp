// Answers of the standard dialogs during playback: the next recorded row,
// after the window activations before it, answers the dialog when it is an
// answer of the same kind to the same request; otherwise the dialog is shown
// and the loop skips the unused answer later.

#include <algorithm>
#include <cstring>
#include <string>

#include "testrec/test_controller.h"
#include "xi/classes/window.h"
#include "xin/main_frame.h"
#include "xin/window_ops.h"

namespace {

// The file and folder dialogs' answer for a cancel, and for a choice too
// long for the request's fields.
constexpr int32_t kXinDialogCancelled = 1;

const XiDbColumnImp* ColumnOf(const XiDbRowImp& row, int32_t position) {
    return row.ColumnAtOrNull(position);
}

bool IsNull(const XiDbRowImp& row, int32_t position) {
    const XiDbColumnImp* column = ColumnOf(row, position);
    return !column || column->GetValue()->IsNull();
}

XiString TextAt(const XiDbRowImp& row, int32_t position) {
    XiString text;
    if (!IsNull(row, position))
        ColumnOf(row, position)->GetValue()->ToString(text);
    return text;
}

int32_t NumberAt(const XiDbRowImp& row, int32_t position) {
    return IsNull(row, position) ? 0 : ColumnOf(row, position)->GetValue().AsLongInt();
}

// A text detail matches when both are absent, or both present and equal.
bool TextMatches(const XiDbRowImp& row, int32_t position, const char* asked) {
    if (!asked)
        return IsNull(row, position);
    return !IsNull(row, position) && std::strcmp(TextAt(row, position).c_str(), asked) == 0;
}

// The recorded answer of a file dialog (the chosen path) put where the
// dialog itself puts it: the folder, with its last '/', in the directory
// and the bare name in the name. False, the request left as it was, when a
// part does not fit its field: a cut path would name another file.
bool PutChosenFile(XinFileSpec& file, const XiString& path) {
    std::string chosen(path.c_str());
    std::replace(chosen.begin(), chosen.end(), '\\', '/');
    const size_t slash = chosen.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    if (name.empty() || name.size() >= sizeof file.name || folder.size() >= sizeof file.directory)
        return false;
    std::memcpy(file.name, name.c_str(), name.size() + 1);
    std::memcpy(file.directory, folder.c_str(), folder.size() + 1);
    return true;
}

// The recorded answer of a folder dialog: the chosen folder in the
// directory, the name as the request had it.
bool PutChosenFolder(XinFileSpec& file, const XiString& folder) {
    const size_t length = static_cast<size_t>(folder.GetLength());
    if (length == 0 || length >= sizeof file.directory)
        return false;
    std::memcpy(file.directory, folder.c_str(), length + 1);
    return true;
}

void CopyCut(char* out, size_t size, const XiString& text) {
    if (size == 0)
        return;
    const size_t n = std::min(size - 1, static_cast<size_t>(text.GetLength()));
    std::memcpy(out, text.c_str(), n);
    out[n] = '\0';
}

} // namespace

bool XiCvTestControllerImp::ReplayWindowActivations() {
    if (!advanced_)
        advanced_ = MovePlaybackNext();
    while (const XiDbRowImp* row = CurrentPlaybackRow()) {
        const int32_t type = NumberAt(*row, subColumns_[kSubEventType]);
        if (type == kXiTestEventDialog)
            return true;
        if (type != kXiTestEventFocus)
            return false;
        const XiString name = TextAt(*row, subColumns_[kSubEventWindow]);
        const int32_t instance = NumberAt(*row, subColumns_[kSubEventWindowInstance]);
        XinWindow* target = nullptr;
        if (instance == kMainFrameInstance && std::strcmp(name.c_str(), kMainFrameName) == 0)
            target = XinWindowMainFrameGet();
        else if (XiHandle<XiWindowImp> w = XiWindowImp::FindByNameNthIgnoringCase(name, instance); w.IsSet())
            target = w->GetNativeWindow();
        if (target) {
            XinWindowBringToTop(target);
            XinWindowActivate(target);
        }
        advanced_ = MovePlaybackNext();
        if (!advanced_)
            return false;
    }
    return false;
}

const XiDbRowImp* XiCvTestControllerImp::RecordedAnswer(int32_t kind) {
    if (!playing_ || !ReplayWindowActivations())
        return nullptr;
    const XiDbRowImp* row = CurrentPlaybackRow();
    if (!row || NumberAt(*row, subColumns_[kSubEventMouseType]) != kind)
        return nullptr;
    return row;
}

int32_t XiCvTestControllerImp::PlayAsk(const char* button1, const char* button2, const char* button3,
                                       const char* text) {
    const XiDbRowImp* row = RecordedAnswer(kXiTestAnswerQuestion);
    if (row && TextMatches(*row, subColumns_[kSubDialogTitle], text) &&
        TextMatches(*row, subColumns_[kSubFileName], button1) &&
        TextMatches(*row, subColumns_[kSubCopyFileName], button2) &&
        TextMatches(*row, subColumns_[kSubFinalFileName], button3)) {
        advanced_ = false;
        return NumberAt(*row, subColumns_[kSubEventKey]);
    }
    return XiCvTestControllerBase::RecordAsk(button1, button2, button3, text);
}

void XiCvTestControllerImp::PlayWarning(const char* text) {
    const XiDbRowImp* row = RecordedAnswer(kXiTestAnswerWarning);
    if (row && TextMatches(*row, subColumns_[kSubDialogTitle], text)) {
        advanced_ = false;
        return;
    }
    XiCvTestControllerBase::RecordWarning(text);
}

void XiCvTestControllerImp::PlayNote(const char* text) {
    const XiDbRowImp* row = RecordedAnswer(kXiTestAnswerNote);
    if (row && TextMatches(*row, subColumns_[kSubDialogTitle], text)) {
        advanced_ = false;
        return;
    }
    XiCvTestControllerBase::RecordNote(text);
}

bool XiCvTestControllerImp::FileRequestMatches(const XiDbRowImp& row, const char* title,
                                               const XinFileSpec* file) {
    bool same = TextMatches(row, subColumns_[kSubDialogTitle], title);
    if (file) {
        same = same && TextMatches(row, subColumns_[kSubCopyFileName], file->default_extension) &&
               TextMatches(row, subColumns_[kSubDatabaseName], file->directory) &&
               TextMatches(row, subColumns_[kSubFileName], file->name) &&
               TextMatches(row, subColumns_[kSubFileFilter], file->filter);
    }
    return same;
}

int32_t XiCvTestControllerImp::PlayChooseFile(XinFileSpec* file, const char* title, int16_t save) {
    const XiDbRowImp* row = RecordedAnswer(kXiTestAnswerFile);
    if (row && NumberAt(*row, subColumns_[kSubEventControlScrollAction]) == save &&
        FileRequestMatches(*row, title, file) &&
        (!file || TextMatches(*row, subColumns_[kSubFileType], file->type))) {
        advanced_ = false;
        // A cancelled dialog leaves the request as it was; so does playback.
        const int32_t result = NumberAt(*row, subColumns_[kSubEventKey]);
        if (result != 0 || !file)
            return result;
        return PutChosenFile(*file, TextAt(*row, subColumns_[kSubFinalFileName])) ? 0 : kXinDialogCancelled;
    }
    return XiCvTestControllerBase::RecordChooseFile(file, title, save);
}

int32_t XiCvTestControllerImp::PlayChooseFolder(const char* title, XinFileSpec* file) {
    const XiDbRowImp* row = RecordedAnswer(kXiTestAnswerFolder);
    if (row && FileRequestMatches(*row, title, file)) {
        advanced_ = false;
        const int32_t result = NumberAt(*row, subColumns_[kSubEventKey]);
        if (result != 0 || !file)
            return result;
        return PutChosenFolder(*file, TextAt(*row, subColumns_[kSubFinalFileName])) ? 0 : kXinDialogCancelled;
    }
    return XiCvTestControllerBase::RecordChooseFolder(title, file);
}

char* XiCvTestControllerImp::PlayPromptString(const char* message, char* buffer, int32_t size) {
    const XiDbRowImp* row = RecordedAnswer(kXiTestAnswerPrompt);
    if (row && TextMatches(*row, subColumns_[kSubDialogTitle], message) &&
        NumberAt(*row, subColumns_[kSubEventKey]) == size) {
        advanced_ = false;
        if (NumberAt(*row, subColumns_[kSubEventControlScrollAction]) == 0 || !buffer || size <= 0)
            return nullptr;
        CopyCut(buffer, static_cast<size_t>(size), TextAt(*row, subColumns_[kSubFileName]));
        return buffer;
    }
    return XiCvTestControllerBase::RecordPromptString(message, buffer, size);
}

bool XiCvTestControllerImp::PlayChooseColor(XiColor initial, XiColor* chosen) {
    const XiDbRowImp* row = RecordedAnswer(kXiTestAnswerColor);
    if (!row)
        return XiCvTestControllerBase::RecordChooseColor(initial, chosen);
    advanced_ = false;
    // A recorded cancel answers "not chosen"; rows recorded before the
    // recorder kept that flag have none and were chosen.
    if (!IsNull(*row, subColumns_[kSubEventControlScrollAction]) &&
        NumberAt(*row, subColumns_[kSubEventControlScrollAction]) == 0)
        return false;
    if (chosen)
        chosen->word = static_cast<uint32_t>(NumberAt(*row, subColumns_[kSubChosenColor]));
    return true;
}
