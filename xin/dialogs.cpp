#include "xin/dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/xin_services.h"
#include "platform/ui/common_dialogs.h"
#include "xin/app.h"
#include "xin/focus.h"
#include "xin/fonts.h"
#include "xin/main_frame.h"
#include "xin/popup_frame.h"
#include "xin/prompt_dialog.h"
#include "xin/small.h"

using namespace plat;

namespace {

constexpr int kFormatMax = 1024;
constexpr uint8_t kBullet = 149;

// What every dialog does first: end the wait cursor, deliver a pending focus
// loss, and find the owner.
CWnd* PrepareOwner(bool end_wait = true) {
    if (end_wait)
        if (XinAppBase* app = XinAppGet())
            app->WaitCursorEnd();
    XinWindowFocusLeave(nullptr);
    return XinDialogParentGet();
}

HWND Prepare(bool end_wait = true) {
    CWnd* owner = PrepareOwner(end_wait);
    return owner ? owner->GetSafeHwnd() : nullptr;
}

const char* FormatInto(const char* format, va_list args) {
    XinDialogBufferEnsure();
    char* buffer = XinDialogBuffer();
    if (!buffer)
        return "";
    vsnprintf(buffer, kFormatMax + 1, format, args);
    return buffer;
}

std::string Label(const char* text) {
    return text ? text : "";
}

XinGenDialogRunner gen_dialog = nullptr; // the host's message dialog, or null

const char* const kKindTitles[] = {"Question", "Information", "Warning", "Fatal error"};

// Shows the dialog text buffer in the message dialog of kind (1..4).
int RunKind(int32_t kind, CWnd* owner, const char* b1, const char* b2, const char* b3) {
    if (gen_dialog)
        return gen_dialog(kind, owner, XinDialogBuffer(), b1, b2, b3);
    std::vector<std::string> labels = {Label(b1), Label(b2), Label(b3)};
    return MessageDialogRun(owner ? owner->GetSafeHwnd() : nullptr, kKindTitles[kind - 1], XinDialogBuffer(),
                            labels);
}

int RunMessage(int32_t kind, const char* b1, const char* b2, const char* b3) {
    CWnd* owner = PrepareOwner();
    XinDialogTextPrepare();
    return RunKind(kind, owner, b1, b2, b3);
}

int32_t HookedAsk(const char* b1, const char* b2, const char* b3, const XiString& message) {
    return XinDialogAskMessage(b1, b2, b3, message.c_str());
}

} // namespace

void XinDialogTextPrepareIn(char* text, uint32_t capacity) {
    size_t length = std::strlen(text);
    size_t extra = 0;
    bool any = false;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if ((c == '\n' && (i == 0 || text[i - 1] != '\r')) || c == '\t') {
            ++extra;
            any = true;
        } else if (c == kBullet) {
            any = true;
        }
    }
    if (!any)
        return;
    // Cut the text so that the grown one still fits the buffer.
    while (length + extra + 1 > capacity && length > 0) {
        --length;
        const auto c = static_cast<uint8_t>(text[length]);
        if ((c == '\n' && (length == 0 || text[length - 1] != '\r')) || c == '\t')
            --extra;
    }
    size_t out = length + extra;
    text[out] = '\0';
    for (size_t i = length; i-- > 0;) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == '\n' && (i == 0 || text[i - 1] != '\r')) {
            text[--out] = '\n';
            text[--out] = '\r';
        } else if (c == '\t') {
            text[--out] = ' ';
            text[--out] = ' ';
        } else {
            text[--out] = c == kBullet ? '-' : static_cast<char>(c);
        }
    }
}

void XinDialogTextPrepare() {
    XinDialogBufferEnsure();
    if (char* buffer = XinDialogBuffer())
        XinDialogTextPrepareIn(buffer, kXinDialogBufferSize);
}

int32_t XinDialogAskMessage(const char* b1, const char* b2, const char* b3, const char* message) {
    XinDialogBufferEnsure();
    char* buffer = XinDialogBuffer();
    if (!buffer)
        return 0;
    std::snprintf(buffer, kFormatMax + 1, "%s", message);
    const int code = RunMessage(1, b1, b2, b3);
    return code >= 1 && code <= 3 ? code - 1 : 0;
}

int32_t XinDialogAskV(const char* b1, const char* b2, const char* b3, const char* format, va_list args) {
    FormatInto(format, args);
    const int code = RunMessage(1, b1, b2, b3);
    return code >= 1 && code <= 3 ? code - 1 : 0;
}

void XinDialogNote(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatInto(format, args);
    va_end(args);
    RunMessage(2, nullptr, nullptr, nullptr);
}

void XinDialogWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatInto(format, args);
    va_end(args);
    RunMessage(3, nullptr, nullptr, nullptr);
}

void XinDialogFatal(const char* format, ...) {
    if (!XinAppInitialised)
        return;
    va_list args;
    va_start(args, format);
    FormatInto(format, args);
    va_end(args);
    RunKind(4, PrepareOwner(false), nullptr, nullptr, nullptr);
    std::_Exit(0);
}

void XinDialogFilterBuild(const XinFileSpec* file, char* out, uint32_t capacity) {
    if (file->filter && *file->filter)
        std::snprintf(out, capacity, "%s", file->filter);
    else if (file->type && *file->type)
        std::snprintf(out, capacity, "*.%s|*.%s||", file->type, file->type);
    else if (capacity)
        *out = '\0';
}

int32_t XinDialogFile(const char* title, XinFileSpec* file, int16_t save) {
    if (!file)
        return 2;
    CWnd* owner_window = PrepareOwner();
    HWND owner = owner_window ? owner_window->GetSafeHwnd() : nullptr;
    char filter[1024];
    XinDialogFilterBuild(file, filter, sizeof filter);
    char directory[kXinFileSpecText];
    std::memcpy(directory, file->directory, sizeof directory);
    directory[kXinFileSpecText - 1] = '\0';
    XinPathToBackslashes(directory);
    std::string chosen = FileDialogRun(owner, title ? title : "", filter, directory, file->name, save != 0);
    // A popup that owned the chooser is shown again in front, with the focus.
    if (owner_window && owner_window->IsKindOf(RUNTIME_CLASS(CChildPopup)) && owner_window->GetSafeHwnd()) {
        owner_window->ShowWindow(SW_HIDE);
        owner_window->ShowWindow(SW_SHOWNORMAL);
        owner_window->SetFocus();
    }
    if (chosen.empty())
        return 1;
    for (char& c : chosen)
        if (c == '\\')
            c = '/';
    const size_t slash = chosen.rfind('/');
    const std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    const std::string dir = slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
    if (name.empty())
        return 2;
    // Neither part may be cut to fit the record: a cut path names another place.
    if (name.size() >= kXinFileSpecText || dir.size() >= kXinFileSpecText)
        return 1;
    std::memcpy(file->name, name.c_str(), name.size() + 1);
    std::memcpy(file->directory, dir.c_str(), dir.size() + 1);
    return 0;
}

int32_t XinDialogFolder(const char* title, XinFileSpec* file) {
    if (!file)
        return 1;
    HWND owner = Prepare();
    std::string chosen = FolderDialogRun(owner, title ? title : "", file->directory);
    if (chosen.empty())
        return 1;
    for (char& c : chosen)
        if (c == '/')
            c = '\\';
    std::snprintf(file->directory, kXinFileSpecText, "%s", chosen.c_str());
    return 0;
}

char* XinDialogPrompt(const char* message, char* buffer, int32_t size) {
    if (!buffer || size < 1)
        return nullptr;
    CXinPromptDialog dialog(PrepareOwner());
    dialog.PromptSet(message, buffer, size);
    return dialog.DoModal() == IDOK ? buffer : nullptr;
}

int16_t XinDialogColor(uint32_t initial, uint32_t* chosen) {
    HWND owner = Prepare();
    const COLORREF start = ((initial & 0xFF) << 16) | (initial & 0xFF00) | ((initial >> 16) & 0xFF);
    COLORREF c = 0;
    if (!ColorDialogRun(owner, start, &c))
        return 0;
    *chosen = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    return 1;
}

int32_t XinDialogFont(CXinFont* font) {
    if (!font)
        return 0;
    Prepare();
    LOGFONT lf;
    font->GetLogFont(&lf);
    if (!FontDialogRun(nullptr, &lf))
        return 0;
    font->DeleteObject();
    font->CreateFontIndirect(&lf);
    CWnd* frame = XinMainFrameGet();
    HWND hwnd = frame ? frame->GetSafeHwnd() : nullptr;
    HDC dc = GetDC(hwnd);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ReleaseDC(hwnd, dc);
    font->point_size = -(lf.lfHeight * 72) / dpi;
    return 1;
}

int32_t XinDialogDate(int16_t* day, int16_t* month, int16_t* year, int16_t h, int16_t v) {
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame)
        return 0;
    Prepare();
    int y = *year, m = *month, d = *day;
    const XinPopupCalendar calendar{h, v, *day, *month, *year};
    MainFrameCalendarSet(&calendar);
    const BOOL chosen = DateDialogRun(frame->GetSafeHwnd(), h, v, &y, &m, &d);
    MainFrameCalendarSet(nullptr);
    if (!chosen)
        return 0;
    *day = static_cast<int16_t>(d);
    *month = static_cast<int16_t>(m);
    *year = static_cast<int16_t>(y);
    return 1;
}

XinGenDialogRunner XinGenDialogRunnerSet(XinGenDialogRunner runner) {
    XinGenDialogRunner old = gen_dialog;
    gen_dialog = runner;
    return old;
}

void XinDialogsInstall() {
    XinHooks hooks = XinSetHooks(XinHooks{});
    hooks.dialogAsk = HookedAsk;
    XinSetHooks(hooks);
}
