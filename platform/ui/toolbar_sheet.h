#pragma once

#include <string>
#include <vector>

#include "platform/ui/control_bar.h"
#include "platform/ui/dialog.h"
#include "platform/ui/tab_control.h"

namespace plat {

// The Commands page's list (control 2001): the buttons of every toolbar,
// each under its toolbar's name, drawn with the button's image and text. A
// button dragged from the list and let go on a shown toolbar of the frame is
// put in there (SECCustomToolBar::DropIndex); let go anywhere else nothing
// happens. The wheel scrolls the rows. The window text holds the listing.
class SECToolBarCmdList : public CWnd {
public:
    struct Entry {
        std::string text; // a toolbar's name, or a button's text
        bool heading = false;
        UINT command = 0;
        UINT style = 0;
        HBITMAP image = nullptr; // not owned
        HBITMAP pressed = nullptr;
    };
    static constexpr int kRowHeight = 22;

    SECToolBarCmdList(HWND frame, std::vector<Entry> entries);
    BOOL Create(CWnd* parent, UINT id, const RECT& rect);
    // The row's rectangle in client coordinates (after scrolling).
    RECT RowRect(int row) const;
    int GetRowCount() const { return static_cast<int>(m_entries.size()); }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void Paint();
    int RowAt(POINT client) const;
    void Drop(int row, POINT screen);

    HWND m_frame; // whose toolbars take the drops
    std::vector<Entry> m_entries;
    int m_top = 0;      // the first row shown
    int m_dragged = -1; // the row being dragged, or -1
};

// The customise sheet of a frame's toolbars (dialog 20538), modal, without
// an Apply button: a tab control (kTabs) over two pages.
// - "Toolbars": one check box per toolbar (id kFirstToolbarBox + i),
//   checked while the toolbar shows. OK keeps the boxes' states in the
//   toolbars' shown flags; Cancel leaves them as given.
// - "Commands" (the page of dialog 20509): the list kCommandList of every
//   toolbar's buttons, to be dragged onto toolbars.
// While the sheet is open the frame's toolbars are customised: their buttons
// are dragged onto other toolbars or off them (SECCustomToolBar). Those
// moves take effect at once, whichever way the sheet ends.
class SECToolBarSheet : public CDialog {
public:
    struct Button {
        UINT command = 0;
        std::string text;
        UINT style = 0; // TBBS_* the button shows with
        HBITMAP image = nullptr;
        HBITMAP pressed = nullptr;
    };
    struct Toolbar {
        std::string name;
        bool shown = false;
        std::vector<Button> buttons; // in button order, no separators
    };
    static constexpr int kCommandList = 2001;
    static constexpr int kTabs = 12320;
    // The box of toolbar i has the id kFirstToolbarBox + i.
    static constexpr int kFirstToolbarBox = 3000;
    enum Page { kToolbarsPage = 0, kCommandsPage = 1 };

    SECToolBarSheet(CWnd* owner, std::vector<Toolbar> toolbars);
    ~SECToolBarSheet() override;
    const std::vector<Toolbar>& GetToolbars() const { return m_toolbars; }
    // Customising mode lasts as long as the sheet runs.
    LRESULT DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    // Shows the page's controls, hides the other page's.
    void ShowPage(int page);

    std::vector<Toolbar> m_toolbars;
    CWnd* m_owner;
    CTabCtrl m_tabs;
    SECToolBarCmdList* m_list = nullptr; // owned; its window is the sheet's child
};

} // namespace plat
