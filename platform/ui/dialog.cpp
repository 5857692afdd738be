/*
 * Builds dialog windows from fixed templates, handles their keyboard and focus, and runs them
 * modally or modelessly. A template is found by number or name, its units are turned into pixels
 * with the measured font, and the window is created hidden, filled with controls, sent
 * WM_INITDIALOG and only then shown. A map from window handle to record holds the font, units,
 * wanted focus and modal state; the record begins in CreateDialogParam and ends with WM_NCDESTROY.
 * CDialog::DoModal disables the owner and loops until EndDialog marks the record or the window is
 * gone. Under test, scripted steps stand in for the user and act through messages.
 */
#include "platform/ui/dialog.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/window/cursor.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "platform/window/window_system.h"

namespace plat {
namespace {

constexpr const char* kDialogClass = "PlatDialog";
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;

// Positions and sizes in the templates are dialog units, not pixels. Items with id -1 are plain
// texts that no code looks up; the id is cut to 16 bits on creation and becomes 0xFFFF.
const DialogTemplate kAbout{
    nullptr,
    WS_POPUP | WS_CAPTION | WS_SYSMENU,
    246,
    174,
    "MS Sans Serif",
    8,
    {{IDOK, kButtonClass, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 102, 160, 44, 14},
     {2003, kStaticClass, "", SS_BLACKFRAME, 7, 7, 232, 62},
     {-1, kStaticClass, "QN Corvel", SS_CENTER, 7, 81, 232, 8},
     {6699, kStaticClass, "Version", SS_LEFT, 7, 90, 128, 8},
     {-1, kStaticClass, "Desktop application platform", SS_RIGHT, 139, 90, 100, 8},
     {1006, kButtonClass, "qncorvel.example.org", kPush, 82, 100, 83, 11},
     {-1, kStaticClass, "Made by the qncorvel developers.", SS_CENTER, 7, 118, 232, 8},
     {-1, kStaticClass,
      "This program is protected by copyright law. Copying or distributing it, or any part "
      "of it, may be restricted by its licence.",
      SS_CENTER, 7, 130, 232, 21}}};

// WS_VISIBLE makes CreateDialogParam show this one by itself, as a modeless dialog needs; the
// templates without it stay hidden until DoModal or the caller shows them.
const DialogTemplate kPrintAbort{
    "Printing",
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
    160,
    56,
    "MS Sans Serif",
    8,
    {{1005, kStaticClass, "Printing...", SS_CENTER, 8, 10, 144, 10},
     {IDCANCEL, kButtonClass, "Cancel", BS_DEFPUSHBUTTON | WS_TABSTOP, 55, 32, 50, 14}}};

// The one-line prompt: a message, an edit field and OK, Cancel.
const DialogTemplate kPrompt{
    "Dialog",
    WS_POPUP | WS_CAPTION | WS_SYSMENU,
    329,
    55,
    "MS Sans Serif",
    8,
    {{IDOK, kButtonClass, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 272, 7, 50, 14},
     {IDCANCEL, kButtonClass, "Cancel", kPush, 272, 30, 50, 14},
     {1002, kStaticClass, "Generic Dialog", SS_LEFT, 7, 7, 255, 18},
     {1004, kEditClass, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 30, 249, 14}}};

// The customise sheet of the toolbars: its tabs and pages are made when it
// opens (SECToolBarSheet); the template holds its buttons. No Apply button.
const DialogTemplate kToolBarSheet{
    "Customize",
    WS_POPUP | WS_CAPTION | WS_SYSMENU,
    300,
    180,
    "MS Sans Serif",
    8,
    {{IDOK, kButtonClass, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 190, 159, 50, 14},
     {IDCANCEL, kButtonClass, "Cancel", kPush, 243, 159, 50, 14}}};

// The wait dialog of long transfers: a text, and a progress bar with its
// text that stay hidden until the first progress.
const DialogTemplate kWait{
    "Network Transfer In Progress",
    WS_POPUP | WS_CAPTION,
    212,
    74,
    "MS Sans Serif",
    8,
    {{1004, kStaticClass, "Transferring...", SS_LEFT, 7, 7, 198, 18},
     {1011, kProgressClass, "", 0, 7, 32, 198, 10},
     {1012, kStaticClass, "", SS_CENTER, 7, 48, 198, 10}}};

// The message box: an icon, the message in a read-only box that scrolls,
// and up to three buttons.
const DialogTemplate kMessage{
    "",
    WS_POPUP | WS_CAPTION | WS_SYSMENU,
    262,
    104,
    "MS Sans Serif",
    8,
    {{1001, kStaticClass, "", SS_ICON, 7, 7, 21, 20},
     {1002, kEditClass, "", ES_MULTILINE | ES_READONLY | WS_BORDER | WS_VSCROLL, 35, 7, 220, 68},
     {IDOK, kButtonClass, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 71, 83, 58, 14},
     {1003, kButtonClass, "No", kPush, 134, 83, 58, 14},
     {1000, kButtonClass, "Cancel", kPush, 197, 83, 58, 14}}};

struct DialogData {
    // Null for dialogs made by CDialog::Create, whose messages are handled in CDialog::WindowProc.
    DLGPROC proc = nullptr;
    HFONT font = nullptr; // owned
    SIZE base{4, 8};      // dialog base units: pixels per 4 horizontal, 8 vertical units
    // Set by DoModal once the window exists. It decides whether EndDialog records a result or
    // destroys the window at once.
    bool modal = false;
    bool ended = false;
    HWND focus = nullptr; // the control to take the focus once the dialog is shown
    // Counts only for a modal dialog that still exists when its loop ends.
    LRESULT result = 0;
};

// References to a record stay valid while other dialogs are added, as a std::map never moves its
// elements. Indexing an unknown handle would add an empty record, so use find, or check IsWindow
// first.
std::map<HWND, DialogData>& Dialogs() {
    // Never destroyed: what it holds may be used until the process ends.
    static auto* dialogs = new std::map<HWND, DialogData>;
    return *dialogs;
}

HWND FirstTabStop(HWND dialog);

LRESULT DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto it = Dialogs().find(hwnd);
    // The dialog's procedure sees each message first, and a non-zero answer ends the handling. It
    // has to answer 0 to WM_NCDESTROY, or the font and the record are not released. Messages sent
    // while CreateWindowEx is still running find no record and get the default treatment.
    if (it != Dialogs().end() && it->second.proc != nullptr) {
        if (LRESULT r = it->second.proc(hwnd, message, wparam, lparam)) {
            return r;
        }
    }
    switch (message) {
    // Closing does not destroy the window. It becomes the Cancel command, so the close box and
    // Escape share one path and the command's handler decides whether the dialog ends.
    case WM_CLOSE:
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case WM_SETFOCUS: {
        // The dialog itself takes no keys: the focus goes back to the control
        // that had it (the window system activating the shown dialog takes
        // it away), else to the first control, which shows it (a button its
        // focus mark).
        HWND before = reinterpret_cast<HWND>(wparam);
        HWND wanted = it != Dialogs().end() ? it->second.focus : nullptr;
        HWND to = before && IsChild(hwnd, before) && IsWindowVisible(before) ? before
                  : wanted && IsChild(hwnd, wanted) && IsWindowVisible(wanted) ? wanted
                                                                                : FirstTabStop(hwnd);
        // With no visible earlier or wanted control and no tab stop there is nowhere to send the
        // focus, and it stays on the dialog.
        if (to) {
            SetFocus(to);
        }
        return 0;
    }
    // This is the last message a window gets, after its children are gone, so no control still
    // draws with the font when it is deleted.
    case WM_NCDESTROY:
        if (it != Dialogs().end()) {
            DeleteObject(it->second.font);
            Dialogs().erase(it);
        }
        return DefWindowProc(hwnd, message, wparam, lparam);
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

void RegisterDialogClass() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    WNDCLASS wc;
    wc.lpfnWndProc = DialogProc;
    wc.hCursor = LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW));
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kDialogClass;
    RegisterClass(&wc);
}

// Creates the template's font, which the caller then owns, and measures it to find how many pixels
// 4 horizontal and 8 vertical units take.
HFONT DialogFont(const DialogTemplate& t, SIZE* base) {
    LOGFONT lf;
    // Points become pixels at a fixed 96 per inch: 8 points give 8 * 96 / 72, rounded to 11. The
    // minus sign asks for that character height rather than the cell height.
    lf.lfHeight = -MulDiv(t.points, 96, 72);
    std::strncpy(lf.lfFaceName, t.font, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirect(&lf);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    // The horizontal base is the average width of these 52 letters, rounded to the nearest pixel.
    // A total of 312 gives 312 / 26 = 12 and (12 + 1) / 2 = 6; a total of 338 gives 13 and then 7.
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE s;
    GetTextExtentPoint32(dc, kLetters, 52, &s);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    *base = SIZE{(s.cx / 26 + 1) / 2, tm.tmHeight};
    // The font has to leave the context before the context is released, because the dialog deletes
    // the font later and a selected font must not be deleted.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return font;
}

RECT ToPixels(SIZE base, int x, int y, int cx, int cy) {
    // The right and bottom edges are scaled from the sums, not from the sizes, so items that touch
    // in units also touch in pixels. With a base width of 6, x 7 and cx 7 give 11 (10.5 rounded)
    // to 21, and a neighbour at 14 starts at 21; scaling the width alone would give 11 and overlap
    // it by a pixel.
    return RECT{MulDiv(x, base.cx, 4), MulDiv(y, base.cy, 8), MulDiv(x + cx, base.cx, 4),
                MulDiv(y + cy, base.cy, 8)};
}

// A control the focus can go to: a shown, enabled tab stop (the dialog
// itself may still be hidden).
bool IsTabStop(HWND h) {
    // The control's own style bits are read because IsWindowVisible also depends on the parent,
    // and the first tab stop is sought before the dialog is shown.
    DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

HWND FirstTabStop(HWND dialog) {
    for (HWND h = GetWindow(dialog, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
        if (IsTabStop(h)) {
            return h;
        }
    }
    return nullptr;
}

void MakeItems(HWND dialog, const DialogTemplate& t, const DialogData& d) {
    // Every item is created visible, so a dialog that wants some hidden at first has to hide them
    // itself, for instance on WM_INITDIALOG.
    for (const DialogItem& item : t.items) {
        RECT r = ToPixels(d.base, item.x, item.y, item.cx, item.cy);
        HWND h = CreateWindowEx(0, item.class_name, item.text, WS_CHILD | WS_VISIBLE | item.style, r.left,
                                r.top, r.right - r.left, r.bottom - r.top, dialog,
                                reinterpret_cast<HMENU>(static_cast<uintptr_t>(static_cast<WORD>(item.id))),
                                nullptr, nullptr);
        // The controls only borrow the font; the dialog's record owns it. No redraw is asked for,
        // as the dialog is still hidden.
        SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(d.font), FALSE);
    }
}

// The next (or previous) control with WS_TABSTOP after from, round.
HWND NextTabStop(HWND dialog, HWND from, bool back) {
    std::vector<HWND> stops;
    for (HWND h = GetWindow(dialog, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
        if (IsTabStop(h)) {
            stops.push_back(h);
        }
    }
    if (stops.empty()) {
        return nullptr;
    }
    auto it = std::find(stops.begin(), stops.end(), from);
    // A focus that is null, outside the dialog or on a control that is no tab stop starts at the
    // first stop, in either direction.
    if (it == stops.end()) {
        return stops.front();
    }
    size_t i = static_cast<size_t>(it - stops.begin());
    // Going back adds one less than the count, which keeps the unsigned index from dropping below
    // zero. With three stops, back from 0 gives (0 + 2) % 3 = 2, and forward from 2 gives 3 % 3 =
    // 0.
    return stops[(i + (back ? stops.size() - 1 : 1)) % stops.size()];
}

// Asks the controls in order and takes the first that calls itself the default. Without one the
// answer is IDOK, even when the dialog has no such button.
int DefaultButton(HWND dialog) {
    for (HWND h = GetWindow(dialog, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
        if (SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
            return GetDlgCtrlID(h);
        }
    }
    return IDOK;
}

// Sends what a clicked button would send. The handler runs before this returns and may end or
// destroy the dialog, so callers must check the handle before using it again.
void Command(HWND dialog, int id) {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// True means the key is used up; false lets IsDialogMessage translate and dispatch it to the
// control.
bool DialogKey(HWND dialog, const MSG& msg) {
    HWND focus = GetFocus();
    // The key is passed along so that the control can answer differently for each key.
    LRESULT code = focus ? SendMessage(focus, WM_GETDLGCODE, msg.wParam, 0) : 0;
    if (code & DLGC_WANTALLKEYS) {
        return false;
    }
    switch (msg.wParam) {
    case VK_TAB:
        if (code & DLGC_WANTTAB) {
            return false;
        }
        // The high bit of the key state tells that Shift is held, which reverses the direction.
        // Tab is used up even when there is no control to go to.
        if (HWND next = NextTabStop(dialog, focus, (GetKeyState(VK_SHIFT) & 0x8000) != 0)) {
            SetFocus(next);
        }
        return true;
    case VK_RETURN:
        Command(dialog, DefaultButton(dialog));
        return true;
    case VK_ESCAPE:
        Command(dialog, IDCANCEL);
        return true;
    default:
        return false;
    }
}

// Describes the dialog as a person sees it: title, owner and one line for each visible item with
// an id. The printing dialog gives "1005 Printing..." and "2 Cancel".
TestQuestion DialogQuestion(HWND dialog) {
    TestQuestion q;
    q.kind = TestQuestionKind::kDialog;
    q.owner = GetWindow(dialog, GW_OWNER);
    q.title = GetWindowTextString(dialog);
    for (HWND h = GetWindow(dialog, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
        // The cast makes -1 and 65535 compare alike, so plain texts are left out whichever way
        // their id is reported.
        if (IsWindowVisible(h) && static_cast<WORD>(GetDlgCtrlID(h)) != 0xFFFF) {
            q.items.push_back(std::to_string(GetDlgCtrlID(h)) + " " + GetWindowTextString(h));
        }
    }
    return q;
}

// One step of a test answer, done as a person would do it.
void AnswerStep(HWND dialog, const std::string& step) {
    if (step == "escape" || step == "return") {
        HWND focus = GetFocus();
        // The key is addressed to the focused control only if that lies in the dialog, since
        // IsDialogMessage turns down messages for other windows. From there it takes the same path
        // as a real key press.
        MSG key{focus && IsChild(dialog, focus) ? focus : dialog,
                WM_KEYDOWN,
                static_cast<WPARAM>(step == "escape" ? VK_ESCAPE : VK_RETURN),
                1,
                0,
                {}};
        IsDialogMessage(dialog, &key);
        return;
    }
    // A step is a verb, an id and, for typing, the text after the second space. "type 1004 a b"
    // splits into "type", 1004 and "a b", keeping the inner space.
    const size_t space = step.find(' ');
    const std::string verb = step.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : step.substr(space + 1);
    const size_t id_end = rest.find(' ');
    HWND item = GetDlgItem(dialog, std::atoi(rest.substr(0, id_end).c_str()));
    // A person could not use a hidden or disabled control either, so such a step is skipped
    // without notice.
    if (item == nullptr || !IsWindowVisible(item) || !IsWindowEnabled(item)) {
        return;
    }
    if (verb == "press") {
        // A click on an automatic box turns it over before it tells the dialog.
        char cls[16] = {};
        GetClassName(item, cls, sizeof cls);
        const DWORD type = static_cast<DWORD>(GetWindowLong(item, GWL_STYLE)) & BS_TYPEMASK;
        // The class has to be checked too, because the low style bits mean other things elsewhere:
        // SS_ICON of a static control has the same value 3 as BS_AUTOCHECKBOX. Window class names
        // ignore case.
        if (strcasecmp(cls, kButtonClass) == 0 &&
            (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON)) {
            SendMessage(item, BM_CLICK, 0, 0);
            return;
        }
        Command(dialog, GetDlgCtrlID(item));
    } else if (verb == "type") {
        SetFocus(item);
        for (char c : id_end == std::string::npos ? std::string() : rest.substr(id_end + 1)) {
            // The cast keeps bytes above 127 from being sign-extended: 0xE9 arrives as 233 and not
            // as a huge value.
            SendMessage(item, WM_CHAR, static_cast<uint8_t>(c), 1);
        }
    }
}

// True once a modal dialog's loop is to end: no later step reaches it.
bool Ended(HWND dialog) {
    // A dialog without a record also answers false, so callers test IsWindow as well.
    auto it = Dialogs().find(dialog);
    return it != Dialogs().end() && it->second.ended;
}

void AnswerDialog(HWND dialog) {
    std::string answer = AskTestAnswerer(DialogQuestion(dialog));
    size_t begin = 0;
    // The dialog is asked about once and the answer holds one step a line. Any step may end or
    // destroy the dialog, so both are checked again before the next one. A closing line break adds
    // no step: "press 1\n" has 8 characters, and begin becomes 8 after the first.
    while (begin < answer.size() && IsWindow(dialog) && !Ended(dialog)) {
        size_t end = answer.find('\n', begin);
        if (end == std::string::npos) {
            end = answer.size();
        }
        AnswerStep(dialog, answer.substr(begin, end - begin));
        begin = end + 1;
    }
}

} // namespace

const DialogTemplate* FindDialogTemplate(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    // A numbered resource carries its number in the pointer itself, so this test must come before
    // the name is read as text; comparing it as a string would read from an address such as 100.
    if (IS_INTRESOURCE(name)) {
        switch (reinterpret_cast<uintptr_t>(name)) {
        case 100:
            return &kAbout;
        case 130:
            return &kMessage;
        case 137:
            return &kPrompt;
        case 143:
            return &kWait;
        case 20538:
            return &kToolBarSheet;
        default:
            return nullptr;
        }
    }
    return strcasecmp(name, "PRINTABORT") == 0 ? &kPrintAbort : nullptr;
}

HWND CreateDialogParam(HINSTANCE, const char* name, HWND owner, DLGPROC proc, LPARAM init) {
    const DialogTemplate* t = FindDialogTemplate(name);
    if (t == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    RegisterDialogClass();
    DialogData data;
    data.proc = proc;
    // The font comes before the window because the window's size depends on the font's
    // measurements.
    data.font = DialogFont(*t, &data.base);
    RECT r = ToPixels(data.base, 0, 0, t->cx, t->cy);
    // The template gives the client area; this widens it by the caption and borders. The result is
    // centred on the screen, whatever the owner's place.
    AdjustWindowRectEx(&r, t->style, FALSE, WS_EX_DLGMODALFRAME);
    int cx = r.right - r.left, cy = r.bottom - r.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - cx) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - cy) / 2;
    // WS_VISIBLE is held back so that the dialog does not appear before its controls exist and
    // WM_INITDIALOG has run.
    HWND dialog = CreateWindowEx(WS_EX_DLGMODALFRAME, kDialogClass, t->caption ? t->caption : "",
                                 t->style & ~WS_VISIBLE, x, y, cx, cy, owner, nullptr, nullptr, nullptr);
    if (dialog == nullptr) {
        // Until the record is stored the font belongs to this function; afterwards WM_NCDESTROY
        // deletes it.
        DeleteObject(data.font);
        return nullptr;
    }
    const DialogData& d = Dialogs()[dialog] = data;
    MakeItems(dialog, *t, d);
    HWND first = FirstTabStop(dialog);
    // As in Windows, a non-zero answer asks for the focus to go to the first control, and zero
    // means the handler has chosen for itself. The handler may also destroy the dialog, hence the
    // IsWindow checks that follow.
    bool focus_first = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init) != 0;
    if ((t->style & WS_VISIBLE) && IsWindow(dialog)) {
        ShowWindow(dialog, SW_SHOW);
    }
    if (focus_first && IsWindow(first)) {
        SetDialogFocus(dialog, first);
    }
    return IsWindow(dialog) ? dialog : nullptr;
}

BOOL SetDialogFocus(HWND dialog, HWND control) {
    auto it = Dialogs().find(dialog);
    if (it == Dialogs().end() || control == nullptr || !IsChild(dialog, control)) {
        return FALSE;
    }
    // A hidden dialog only remembers the control, and its WM_SETFOCUS handling applies the choice
    // when the dialog is activated. A visible one moves the focus now as well.
    it->second.focus = control;
    if (IsWindowVisible(dialog)) {
        SetFocus(control);
    }
    return TRUE;
}

// TRUE means the message has been dealt with, dispatching included, so the caller must not
// dispatch it again. FALSE is kept for messages that belong to other windows.
BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    if (msg == nullptr || !IsWindow(dialog) || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) {
        return FALSE;
    }
    if (msg->message == WM_KEYDOWN && DialogKey(dialog, *msg)) {
        return TRUE;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

BOOL EndDialog(HWND dialog, LRESULT result) {
    auto it = Dialogs().find(dialog);
    if (it == Dialogs().end()) {
        return FALSE;
    }
    // A modeless dialog has no loop to hand a result to, so it is destroyed here and the result is
    // dropped.
    if (!it->second.modal) {
        return DestroyWindow(dialog);
    }
    // The modal window is only marked, and DoModal destroys it after its loop. The handler that
    // called this can therefore go on using the dialog; a second call replaces the result.
    it->second.ended = true;
    it->second.result = result;
    return TRUE;
}

// Converts the rectangle in place from dialog units to pixels. With a base of 6 by 13, the
// rectangle 0, 0, 4, 8 becomes 0, 0, 6, 13.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
    auto it = Dialogs().find(dialog);
    if (it == Dialogs().end() || rect == nullptr) {
        return FALSE;
    }
    *rect =
        ToPixels(it->second.base, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    return TRUE;
}

PLAT_IMPLEMENT_DYNAMIC(CDialog, CWnd)

BOOL CDialog::Create(const char* name, CWnd* parent) {
    // This has to come before the window is created, so that its messages, WM_INITDIALOG among
    // them, reach this object.
    HookNextWindow(this);
    m_name = name;
    m_parent = parent;
    return CreateDialogParam(nullptr, name, parent ? parent->m_hWnd : nullptr, nullptr, 0) != nullptr;
}

void CDialog::CenterWindow() {
    RECT r, area;
    GetWindowRect(&r);
    HWND owner = m_parent ? m_parent->m_hWnd : nullptr;
    if (owner == nullptr || !::plat::GetWindowRect(owner, &area)) {
        area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    // The place is not held within the screen. Over an owner from 100 to 500, a dialog 200 wide
    // starts at 100 + (400 - 200) / 2 = 200; one wider than its owner starts left of it.
    int cx = r.right - r.left, cy = r.bottom - r.top;
    ::plat::SetWindowPos(m_hWnd, nullptr, area.left + (area.right - area.left - cx) / 2,
                         area.top + (area.bottom - area.top - cy) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

LRESULT CDialog::DoModal() {
    if (!Create(m_name, m_parent)) {
        return -1;
    }
    // Kept apart from the member because a handler may destroy the window during the loop, and the
    // tests below still need the handle.
    HWND self = m_hWnd;
    Dialogs()[self].modal = true;
    HWND owner = m_parent ? m_parent->m_hWnd : nullptr;
    // Only an owner that was enabled is disabled and later enabled again. A second modal dialog
    // over the same owner thus leaves it disabled for the first.
    bool owner_enabled = owner && ::plat::IsWindowEnabled(owner);
    if (owner_enabled) {
        ::plat::EnableWindow(owner, FALSE);
    }
    ShowWindow(SW_SHOW);
    if (HasTestAnswerer() || IsTestMode()) {
        AnswerDialog(self);
    }
    MSG msg;
    // IsWindow comes first, since looking up a destroyed dialog would add an empty record for it.
    while (IsWindow(self) && !Dialogs()[self].ended) {
        if (IsTestMode()) {
            // Nobody ended it: it is closed as by Escape, and when it
            // refuses that, it ends with 0 (neither OK nor Cancel).
            PumpUntilIdle();
            // The state is looked up afresh after each step, because pumping messages and OnCancel
            // can both end or destroy the dialog.
            if (IsWindow(self) && !Dialogs()[self].ended) {
                OnCancel();
            }
            if (IsWindow(self) && !Dialogs()[self].ended) {
                EndDialog(self, 0);
            }
            continue;
        }
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            // GetMessage took the quit message from the queue, so it is posted again for the outer
            // loop to end as well. Unless EndDialog has set a result, this dialog then answers 0.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // The loop also serves every other window of the thread; their messages are dispatched in
        // the usual way.
        if (!IsDialogMessage(self, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // A dialog destroyed from within, without EndDialog, counts as cancelled.
    LRESULT result = IsWindow(self) ? Dialogs()[self].result : IDCANCEL;
    // The owner is enabled before the dialog goes, because a disabled window cannot be activated
    // and the activation would pass to some other window.
    if (owner_enabled) {
        ::plat::EnableWindow(owner, TRUE);
    }
    if (IsWindow(self)) {
        ::plat::DestroyWindow(self);
    }
    return result;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        // The answer goes back to CreateDialogParam, where non-zero puts the focus on the first
        // control.
        return OnInitDialog();
    }
    // Return, Escape and the close box send OK and Cancel whether or not the
    // template has a button of that id; the handle is null when it has none.
    if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED) {
        if (LOWORD(wparam) == IDOK) {
            OnOK();
            return 0;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            OnCancel();
            return 0;
        }
    }
    return DefWindowProc(message, wparam, lparam);
}

} // namespace plat
