#include "runtime/app/test_controller.h"

#include <cstdio>

#include "core/xin_services.h"
#include "db/core/database.h"

namespace {

// What a cancelled file or folder dialog answers.
constexpr int32_t kXiFileCancelled = 1;

const char* OrEmpty(const char* text) {
    return text ? text : "";
}

void CopyInto(char* out, size_t capacity, const std::string& text) {
    if (out && capacity > 0)
        std::snprintf(out, capacity, "%s", text.c_str());
}

} // namespace

void XiCvTestControllerImp::StartRecording() {
    recording_.clear();
    next_ = 0;
    mismatches_ = 0;
    state_ = kXiTestRecording;
}

void XiCvTestControllerImp::StartPlayback(std::vector<XiCvRecordedDialog> recording) {
    recording_ = std::move(recording);
    next_ = 0;
    mismatches_ = 0;
    state_ = kXiTestPlayingBack;
}

XiCvRecordedDialog& XiCvTestControllerImp::Keep(XiCvDialogKind kind, const char* text, int32_t answer) {
    XiCvRecordedDialog& entry = recording_.emplace_back();
    entry.kind = kind;
    entry.text = OrEmpty(text);
    entry.answer = answer;
    return entry;
}

const XiCvRecordedDialog* XiCvTestControllerImp::Next(XiCvDialogKind kind) {
    if (next_ >= recording_.size() || recording_[next_].kind != kind) {
        ++mismatches_;
        return nullptr;
    }
    return &recording_[next_++];
}

// --- Messages -------------------------------------------------------------------------

int32_t XiCvTestControllerImp::RecordAsk(const char* button1, const char* button2, const char* button3,
                                         const char* text) {
    const int32_t answer = XinDialogAsk(button1, button2, button3, "%s", OrEmpty(text));
    Keep(XiCvDialogKind::kAsk, text, answer);
    return answer;
}

int32_t XiCvTestControllerImp::PlaybackAsk(const char* button1, const char* button2, const char* button3,
                                           const char* text) {
    (void)button1;
    (void)button2;
    (void)button3;
    (void)text;
    const XiCvRecordedDialog* entry = Next(XiCvDialogKind::kAsk);
    return entry ? entry->answer : 0; // 0 is also what a closed question answers
}

void XiCvTestControllerImp::RecordWarning(const char* text) {
    XinDialogWarning("%s", OrEmpty(text));
    Keep(XiCvDialogKind::kWarning, text, 0);
}

void XiCvTestControllerImp::PlaybackWarning(const char* text) {
    (void)text;
    (void)Next(XiCvDialogKind::kWarning);
}

void XiCvTestControllerImp::RecordNote(const char* text) {
    XinDialogNote("%s", OrEmpty(text));
    Keep(XiCvDialogKind::kNote, text, 0);
}

void XiCvTestControllerImp::PlaybackNote(const char* text) {
    (void)text;
    (void)Next(XiCvDialogKind::kNote);
}

// --- Files and folders ---------------------------------------------------------------------

int32_t XiCvTestControllerImp::RecordChooseFile(XinFileSpec* file, const char* title, int16_t save) {
    const int32_t answer = XinDialogFile(title, file, save);
    XiCvRecordedDialog& entry = Keep(XiCvDialogKind::kChooseFile, title, answer);
    if (file) {
        entry.answerText = file->directory;
        entry.answerName = file->name;
    }
    return answer;
}

int32_t XiCvTestControllerImp::PlaybackChooseFile(XinFileSpec* file, const char* title, int16_t save) {
    (void)title;
    (void)save;
    const XiCvRecordedDialog* entry = Next(XiCvDialogKind::kChooseFile);
    if (!entry)
        return kXiFileCancelled;
    if (file) {
        CopyInto(file->directory, sizeof file->directory, entry->answerText);
        CopyInto(file->name, sizeof file->name, entry->answerName);
    }
    return entry->answer;
}

int32_t XiCvTestControllerImp::RecordChooseFolder(const char* title, XinFileSpec* file) {
    const int32_t answer = XinDialogFolder(title, file);
    XiCvRecordedDialog& entry = Keep(XiCvDialogKind::kChooseFolder, title, answer);
    if (file)
        entry.answerText = file->directory;
    return answer;
}

int32_t XiCvTestControllerImp::PlaybackChooseFolder(const char* title, XinFileSpec* file) {
    (void)title;
    const XiCvRecordedDialog* entry = Next(XiCvDialogKind::kChooseFolder);
    if (!entry)
        return kXiFileCancelled;
    if (file)
        CopyInto(file->directory, sizeof file->directory, entry->answerText);
    return entry->answer;
}

// --- Prompt and colour ------------------------------------------------------------------------

char* XiCvTestControllerImp::RecordPromptString(const char* message, char* buffer, int32_t size) {
    char* answer = XinDialogPrompt(message, buffer, size);
    XiCvRecordedDialog& entry = Keep(XiCvDialogKind::kPromptString, message, 0);
    entry.chosen = answer != nullptr;
    if (answer)
        entry.answerText = answer;
    return answer;
}

char* XiCvTestControllerImp::PlaybackPromptString(const char* message, char* buffer, int32_t size) {
    (void)message;
    const XiCvRecordedDialog* entry = Next(XiCvDialogKind::kPromptString);
    if (!entry || !entry->chosen || !buffer || size <= 0)
        return nullptr;
    CopyInto(buffer, static_cast<size_t>(size), entry->answerText);
    return buffer;
}

bool XiCvTestControllerImp::RecordChooseColor(XiColor initial, XiColor* chosen) {
    uint32_t word = 0;
    const bool answered = XinDialogColor(initial, &word) != 0;
    XiCvRecordedDialog& entry = Keep(XiCvDialogKind::kChooseColor, "", static_cast<int32_t>(word));
    entry.chosen = answered;
    if (answered && chosen)
        *chosen = XiColor(word);
    return answered;
}

bool XiCvTestControllerImp::PlaybackChooseColor(XiColor initial, XiColor* chosen) {
    (void)initial;
    const XiCvRecordedDialog* entry = Next(XiCvDialogKind::kChooseColor);
    if (!entry || !entry->chosen)
        return false;
    if (chosen)
        *chosen = XiColor(static_cast<uint32_t>(entry->answer));
    return true;
}

bool XiCvTestControllerImp::HoldsTestSuiteTable(const XiDbDatabaseImp& database) const {
    for (const std::string& name : suiteTables_) {
        XiHandle<XiDbTableImp> table;
        database.FindTable(table, XiString(name.c_str()));
        if (table.IsSet())
            return true;
    }
    return false;
}
