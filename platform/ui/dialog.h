#pragma once

#include <vector>

#include "platform/ui/controls.h"

// Dialogs from the program's own dialog templates: a popup of the dialog
// class whose controls are made from the template, placed in dialog units
// (a quarter of the dialog font's average character width, an eighth of
// its height). The dialog procedure answers TRUE for the messages it
// handles; WM_INITDIALOG goes to it once the controls exist.
//
// Built-in templates: 100 (the About box: OK 1, black frame 2003, version
// text 6699, web-address button 1006, fixed texts -1) and "PRINTABORT" (the
// text 1005 "Printing..." and Cancel 2), 130 (the message box: icon 1001,
// read-only multi-line text 1002 with a vertical bar, buttons 1 (OK, the
// default), 1003 and 1000), 143 (the wait dialog "Network Transfer In
// Progress": text 1004 "Transferring...", progress bar 1011 and its text
// 1012), 137 (the prompt: OK 1, Cancel 2, message
// text 1002 "Generic Dialog", one-line edit field 1004) and 20538 (the
// toolbars' customise sheet "Customize": OK 1 and Cancel 2; SECToolBarSheet
// adds its tabs and pages).
namespace plat {

using DLGPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

struct DialogItem {
    int id;
    const char* class_name;
    const char* text;
    DWORD style; // besides WS_CHILD | WS_VISIBLE
    int x, y, cx, cy;
};

struct DialogTemplate {
    const char* caption;
    DWORD style;
    int cx, cy;
    const char* font;
    int points;
    std::vector<DialogItem> items;
};

// The template of a name or number, or null.
const DialogTemplate* FindDialogTemplate(const char* name);

// A modeless dialog owned by owner; null when there is no such template.
// Shown when the template has WS_VISIBLE.
HWND CreateDialogParam(HINSTANCE instance, const char* name, HWND owner, DLGPROC proc, LPARAM init);
inline HWND CreateDialog(HINSTANCE instance, const char* name, HWND owner, DLGPROC proc) {
    return CreateDialogParam(instance, name, owner, proc, 0);
}
// Dialog keys for a message meant for dialog or its controls: Tab and
// Shift+Tab move the focus among WS_TABSTOP controls, Return is the
// default button's (else IDOK's) WM_COMMAND, Escape is IDCANCEL's; any other
// message of the dialog is translated and dispatched. FALSE (nothing done)
// for messages of other windows.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
// Gives a control of the dialog the focus, now when the dialog is shown,
// else when it is (a dialog's initialisation runs while it is hidden, when
// no window can take the focus). FALSE for a window that is not the
// dialog's.
BOOL SetDialogFocus(HWND dialog, HWND control);
// Ends a dialog: a modeless one is destroyed, a modal one's loop ends with
// result.
BOOL EndDialog(HWND dialog, LRESULT result);
// Pixels of a rectangle in the dialog's units.
BOOL MapDialogRect(HWND dialog, RECT* rect);

// The framework's dialog over a template. DoModal runs its own loop with
// the owner disabled. With a test answerer (or in test mode) the answerer
// is asked first (TestQuestionKind::kDialog) and its steps are done; in
// test mode a dialog nobody ended when the queue is idle is closed as by
// Escape (OnCancel), and ends with 0 when it refuses that.
class CDialog : public CWnd {
    PLAT_DECLARE_DYNAMIC(CDialog)

public:
    explicit CDialog(const char* name, CWnd* parent = nullptr) : m_name(name), m_parent(parent) {}
    BOOL Create(const char* name, CWnd* parent = nullptr);
    virtual LRESULT DoModal();
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(m_hWnd, IDOK); }
    virtual void OnCancel() { EndDialog(m_hWnd, IDCANCEL); }
    CWnd* GetDlgItem(int id) const { return FromHandlePermanent(::plat::GetDlgItem(m_hWnd, id)); }
    // The focus to the control (SetDialogFocus); OnInitDialog then answers FALSE.
    void GotoDlgCtrl(HWND control) { (void)SetDialogFocus(m_hWnd, control); }
    HWND GetDlgItemHwnd(int id) const { return ::plat::GetDlgItem(m_hWnd, id); }
    void CenterWindow();
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    const char* m_name;
    CWnd* m_parent;
};

} // namespace plat
