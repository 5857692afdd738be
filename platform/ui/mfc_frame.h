#pragma once

#include <string>
#include <vector>

#include "platform/gdi/image_list.h"
#include "platform/ui/mfc_wnd.h"
#include "platform/window/mdi.h"

// Frames and views of the application framework, and the workbook frame
// of the docking toolkit built on them.
//
// CFrameWnd: a top-level (or MDI document) frame that keeps its client
// area filled with its pane (the view, or the MDI client), gives the focus
// to its active view, translates its accelerator table and deletes itself
// after its window is gone. CMDIFrameWnd creates its MDI client as its
// first child when its window is created; CMDIChildWnd windows are the
// client's document windows. CView is a child window that deletes itself
// after its window is gone and becomes its frame's active view when
// clicked.
namespace plat {

constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

class CView;
class CMDIChildWnd;
class CMenu;
class CTabCtrl;

// What a frame asks the owner of a command while a popup opens: whether the
// item is enabled, checked, and its text. Each call changes the item at
// m_nIndex of m_pMenu.
class CCmdUI {
public:
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
    virtual void SetText(const char* text);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    HMENU m_pMenu = nullptr; // the popup that holds the item
    bool m_bEnableChanged = false;
};

// The first and last commands of the framework's "Window" menu; the popup
// that holds one of them is the frame's window menu.
constexpr UINT AFX_IDM_WINDOW_FIRST = 0xE130;
constexpr UINT AFX_IDM_WINDOW_LAST = 0xE13F;
constexpr UINT AFX_IDM_FIRST_MDICHILD = 0xFF00;
constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001;

class CFrameWnd : public CWnd {
    PLAT_DECLARE_DYNCREATE(CFrameWnd)

public:
    // The system's default position and size.
    static const RECT rectDefault;

    BOOL Create(const char* class_name, const char* title, DWORD style = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* parent = nullptr, DWORD ex_style = 0);
    // Sizes the pane (the child with id AFX_IDW_PANE_FIRST) to the client area.
    virtual void RecalcLayout();
    CView* GetActiveView() const { return m_pViewActive; }
    // The status text of a command: its string (SetAppString) up to the
    // first line feed; empty when there is none.
    virtual void GetMessageString(UINT id, std::string& text) const;
    // Shows alt (or the default menu) as the frame's bar.
    virtual void OnUpdateFrameMenu(HMENU alt);
    // Called for each command item of a popup that opens (WM_INITMENUPOPUP,
    // system menus excepted); TRUE when the frame answered it.
    virtual BOOL OnUpdateCmdUI(CCmdUI* ui);
    void SetActiveView(CView* view);
    // The frame whose document is active: this frame, or an MDI frame's
    // active document frame.
    virtual CFrameWnd* GetActiveFrame() { return this; }

    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void PostNcDestroy() override { delete this; }

    // Places the docked bars along the client area's sides (in list order,
    // outermost first; the status bar always at the bottom edge) and the
    // floating ones at their points; answers the rectangle they leave.
    RECT RepositionBars();

    std::vector<class CControlBar*> m_listControlBars; // the frame's bars, not owned
    HACCEL m_hAccelTable = nullptr;                    // translated by PreTranslateMessage; not owned
    HMENU m_hMenuDefault = nullptr; // the bar shown when no document has its own; not owned

protected:
    CView* m_pViewActive = nullptr;
};

// A document: the views that show it, first view first. It deletes itself
// when it is closed or when its last view's window is gone.
class CDocument : public CObject {
    PLAT_DECLARE_DYNAMIC(CDocument)

public:
    ~CDocument() override;
    CView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
    // The view shows this document from now on (the view keeps a pointer back).
    void AddView(CView* view);
    // The view's window is gone; the last view leaving deletes the document,
    // unless the document is closing (then the close deletes it).
    void RemoveView(CView* view);
    // The menu a frame shows while one of the document's views is active.
    virtual HMENU GetDefaultMenu() { return nullptr; }
    // Destroys the frame of each view, then deletes the document.
    virtual void OnCloseDocument();

protected:
    bool m_bClosing = false; // set from the start of a close on

private:
    std::vector<CView*> m_views; // not owned; each view's window removes it when it goes
};

class CView : public CWnd {
    PLAT_DECLARE_DYNAMIC(CView)

public:
    CDocument* GetDocument() const { return m_pDocument; }
    // Creates the view as its frame's pane and makes it the active view.
    BOOL CreateInFrame(CFrameWnd* frame, DWORD style = WS_CHILD | WS_VISIBLE);
    // Drawing of the view's contents: WM_PAINT calls it with the paint
    // context (clipped to the paint rectangle, the background erased).
    virtual void OnDraw(CDC* dc) { (void)dc; }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    void PostNcDestroy() override { delete this; }

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr; // the document shown, or null; not owned
};

class CMDIFrameWnd : public CFrameWnd {
    PLAT_DECLARE_DYNCREATE(CMDIFrameWnd)

public:
    // Creates the MDI client (on WM_CREATE); FALSE fails the frame.
    virtual BOOL CreateClient(HMENU window_menu);
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIActivate(CWnd* child) const;
    void MDINext() const;
    void MDIMaximize(CWnd* child) const;
    void MDIRestore(CWnd* child) const;
    void MDICascade() const;
    void MDITile() const;
    CFrameWnd* GetActiveFrame() override;
    void RecalcLayout() override;
    // The popup of bar that lists the documents: the one holding a command
    // of the framework's Window menu, searched from the last; null for none.
    virtual HMENU GetWindowMenuPopup(HMENU bar);
    // Without an active document: the bar and its window menu through the
    // MDI client (WM_MDISETMENU).
    void OnUpdateFrameMenu(HMENU alt) override;
    // The active document answers first.
    BOOL OnUpdateCmdUI(CCmdUI* ui) override;

    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    // The active document's accelerators, then the frame's own.
    BOOL PreTranslateMessage(MSG* msg) override;

    HWND m_hWndMDIClient = nullptr;
};

class CMDIChildWnd : public CFrameWnd {
    PLAT_DECLARE_DYNCREATE(CMDIChildWnd)

public:
    // Creates the document window in the frame's MDI client (the main
    // window's when frame is null). PreCreateWindow may add an extended style.
    BOOL Create(const char* class_name, const char* title,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                CMDIFrameWnd* frame = nullptr);
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate() const;
    void MDIDestroy() const;
    void MDIMaximize() const;
    void MDIRestore() const;
    BOOL DestroyWindow() override;
    // Activated: its shared menu (or alt) becomes the frame's bar with its
    // window menu; deactivated with no document following (activate_wnd
    // null): the frame's default menu; otherwise the list is refreshed.
    virtual void OnUpdateFrameMenu(BOOL activate, CWnd* activate_wnd, HMENU alt);

    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

    HMENU m_hMenuShared = nullptr; // the bar shown while this document is active; not owned
};

// The workbook frame's MDI client (a subclass of the frame's "MDICLIENT").
// WM_MDISETMENU and kWorksheetMenuChanged tell the frame
// (kWorkbookMenuChanged), which redraws its bar.
class SECWorkbookClientWnd : public CWnd {
    PLAT_DECLARE_DYNAMIC(SECWorkbookClientWnd)

public:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
};

class SECWorksheetWnd;

// An MDI frame that can show one tab per document window (workbook mode).
class SECWorkbookWnd : public CMDIFrameWnd {
    PLAT_DECLARE_DYNAMIC(SECWorkbookWnd)

public:
    ~SECWorkbookWnd() override;
    // In workbook mode a strip of sheet tabs runs along the bottom of the
    // client area (the MDI client shrinks by its height): one tab per
    // document, with its label and icon, the active one selected; a click
    // on a tab activates its document.
    void SetWorkbookMode(bool on);
    bool GetWorkbookMode() const { return m_bWorkbookMode; }
    // The icon shown on a sheet's tab (not owned; null: the program's icon).
    void SetTabIcon(SECWorksheetWnd* sheet, HICON icon);
    // The strip of sheet tabs; null before the client exists.
    CTabCtrl* GetSheetTabs() const { return m_pTabs; }
    static constexpr int kSheetTabHeight = 24;
    static constexpr UINT kSheetTabsId = 0xE900;
    int GetTabCount() const { return static_cast<int>(m_sheets.size()); }
    // The sheet and label of a tab, in the order the sheets were made.
    SECWorksheetWnd* GetTabSheet(int index) const;
    std::string GetTabLabel(int index) const;

    BOOL CreateClient(HMENU window_menu) override;
    void RecalcLayout() override;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    // Rebuilds the tabs from the sheets: labels, icons, selection.
    void UpdateSheetTabs();

protected:
    // The object that subclasses the MDI client; the frame owns it.
    virtual SECWorkbookClientWnd* CreateClientWnd() { return new SECWorkbookClientWnd; }

private:
    friend class SECWorksheetWnd;
    bool m_bWorkbookMode = false;
    SECWorkbookClientWnd* m_pClientWnd = nullptr;
    std::vector<SECWorksheetWnd*> m_sheets; // in creation order
    CTabCtrl* m_pTabs = nullptr;            // owned
    HIMAGELIST m_hTabImages = nullptr;      // owned
    HICON m_hDefaultTabIcon = nullptr;      // owned
};

// A document window of a workbook frame, with its tab label.
class SECWorksheetWnd : public CMDIChildWnd {
    PLAT_DECLARE_DYNAMIC(SECWorksheetWnd)

public:
    // Takes the window's title as the tab label again.
    void RefreshTabLabel(int unused = 0);
    const std::string& GetTabLabel() const { return m_label; }
    // Also tells the MDI client (kWorksheetMenuChanged, both parameters -1).
    void OnUpdateFrameMenu(BOOL activate, CWnd* activate_wnd, HMENU alt) override;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    friend class SECWorkbookWnd;
    SECWorkbookWnd* Workbook() const;
    std::string m_label;
    HICON m_hTabIcon = nullptr; // not owned
};

// The application's string table: command status texts ("status\ntip").
void SetAppString(UINT id, const char* text);
std::string GetAppString(UINT id);

} // namespace plat
