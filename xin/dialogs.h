#pragma once

#include <cstdarg>
#include <cstdint>

// The modal dialogs of the native layer: messages (question with up to
// three buttons, note, warning, fatal), file and folder choosers and the
// one-line prompt. Messages are formatted into the shared dialog text
// buffer (at most 1024 characters of output, so even a doubled text fits).
// Dialogs raise no XIN errors; their results say what happened. GUI thread only.

namespace plat {
class CWnd;
}

constexpr int kXinFileSpecText = 257;

// The caller's record of a file or folder choice.
struct XinFileSpec {
    const char* type;                 // extension without dot, for a filter when none is given
    char directory[kXinFileSpecText]; // in: initial; out: the chosen directory ('/' for files)
    char name[kXinFileSpecText];      // in: initial name; out: the chosen name
    const char* filter;               // "description|pattern||", takes precedence over type
    const char* default_extension;
    int16_t no_overwrite_prompt; // 0: the save dialog asks before overwriting
};

// 0, 1 or 2 for the button pressed; 0 also when the dialog is closed.
int32_t XinDialogAskV(const char* b1, const char* b2, const char* b3, const char* format, va_list args);
int32_t XinDialogAskMessage(const char* b1, const char* b2, const char* b3, const char* message);
void XinDialogNote(const char* format, ...) __attribute__((format(printf, 1, 2)));
void XinDialogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Does not return once shown; returns at once before the application is initialised.
void XinDialogFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Lone line feeds become CR LF, tabs two spaces, byte 149 '-', in the dialog text buffer.
void XinDialogTextPrepare();
// The same on any buffer of the given capacity.
void XinDialogTextPrepareIn(char* text, uint32_t capacity);
// The filter a record offers: its own, else one built from its type, else empty.
void XinDialogFilterBuild(const XinFileSpec* file, char* out, uint32_t capacity);
// 0 chosen, 1 cancelled or too long for the record, 2 no record or empty result.
int32_t XinDialogFile(const char* title, XinFileSpec* file, int16_t save);
// 0 chosen ('\' separators kept), 1 cancelled.
int32_t XinDialogFolder(const char* title, XinFileSpec* file);
// The buffer with the answer (at most size - 1 characters) when confirmed, null when cancelled.
char* XinDialogPrompt(const char* message, char* buffer, int32_t size);
class CXinFont;
// 1 with *chosen (0x00RRGGBB) when a colour was chosen, 0 cancelled.
int16_t XinDialogColor(uint32_t initial, uint32_t* chosen);
// 1 when the font was replaced by the chosen one, 0 cancelled or no font.
int32_t XinDialogFont(CXinFont* font);
// Non-zero with the three words written when a date was chosen; 0 without main frame.
int32_t XinDialogDate(int16_t* day, int16_t* month, int16_t* year, int16_t h, int16_t v);
// The generic message dialog the host gives: kind 1 question, 2 information,
// 3 warning, 4 fatal; the owner (or null), the message and the three button
// labels (null each). Answers 1, 2 or 3 for the button that ended it.
using XinGenDialogRunner = int32_t (*)(int32_t kind, plat::CWnd* owner, const char* message, const char* b1,
                                       const char* b2, const char* b3);
// Installs runner for the message dialogs (null: this layer's own message
// box); answers the one installed before.
XinGenDialogRunner XinGenDialogRunnerSet(XinGenDialogRunner runner);
// Makes the core's XinDialogAsk show this layer's question dialog.
void XinDialogsInstall();
