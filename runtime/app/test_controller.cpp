/*
 * Supplies the idle behaviour of the test controller and the slot that holds the function making a
 * fuller one. The recording forms go straight to the native dialogs and hand back their answers,
 * while the playback forms open nothing and answer as if the user had dismissed the dialog. The
 * maker slot is one plain static pointer without a lock, so it relies on the GUI-thread rule.
 */
#include "runtime/app/test_controller.h"

#include "core/xin_services.h"

namespace {

// What a cancelled file or folder dialog answers.
constexpr int32_t kXiFileCancelled = 1;

XiCvTestControllerMaker controllerMaker = nullptr;

// A null text must not reach a %s conversion, where its effect is undefined.
const char* OrEmpty(const char* text) {
    return text ? text : "";
}

} // namespace

XiCvTestControllerMaker SetTestControllerMaker(XiCvTestControllerMaker maker) {
    const XiCvTestControllerMaker previous = controllerMaker;
    controllerMaker = maker;
    return previous;
}

XiCvTestControllerMaker GetTestControllerMaker() {
    return controllerMaker;
}

// --- Recording forms: the dialogs as without a recorder ---------------------------------

int32_t XiCvTestControllerBase::RecordAsk(const char* button1, const char* button2, const char* button3,
                                          const char* text) {
    // The text is passed as an argument, not as the format, so a percent sign in "50% done" is
    // shown as it stands.
    return XinDialogAsk(button1, button2, button3, "%s", OrEmpty(text));
}

void XiCvTestControllerBase::RecordWarning(const char* text) {
    XinDialogWarning("%s", OrEmpty(text));
}

void XiCvTestControllerBase::RecordNote(const char* text) {
    XinDialogNote("%s", OrEmpty(text));
}

int32_t XiCvTestControllerBase::RecordChooseFile(XinFileSpec* file, const char* title, int16_t save) {
    return XinDialogFile(title, file, save);
}

int32_t XiCvTestControllerBase::RecordChooseFolder(const char* title, XinFileSpec* file) {
    return XinDialogFolder(title, file);
}

char* XiCvTestControllerBase::RecordPromptString(const char* message, char* buffer, int32_t size) {
    return XinDialogPrompt(message, buffer, size);
}

bool XiCvTestControllerBase::RecordChooseColor(XiColor initial, XiColor* chosen) {
    // The dialog works on a copy, so a dismissed dialog leaves *chosen as it was. With a null
    // chosen the caller still learns whether a colour was picked.
    uint32_t word = chosen ? chosen->word : 0;
    const bool answered = XinDialogColor(initial.word, &word) != 0;
    if (answered && chosen)
        *chosen = XiColor(word);
    return answered;
}

// --- Playback forms: nothing recorded, every dialog cancelled ---------------------------

int32_t XiCvTestControllerBase::PlayAsk(const char*, const char*, const char*, const char*) {
    return 0; // what a closed question answers
}

void XiCvTestControllerBase::PlayWarning(const char*) {}

void XiCvTestControllerBase::PlayNote(const char*) {}

int32_t XiCvTestControllerBase::PlayChooseFile(XinFileSpec*, const char*, int16_t) {
    return kXiFileCancelled;
}

int32_t XiCvTestControllerBase::PlayChooseFolder(const char*, XinFileSpec*) {
    return kXiFileCancelled;
}

char* XiCvTestControllerBase::PlayPromptString(const char*, char*, int32_t) {
    return nullptr;
}

bool XiCvTestControllerBase::PlayChooseColor(XiColor, XiColor*) {
    return false;
}
