#pragma once

#include <cstdint>
#include <string>

#include "xin/main_frame.h"

// The program's one top-level window: the MDI workbook frame that the XI
// side sees as the frame record (kind 0). Beyond what the native layer's
// base does with its event core, it decides the window's creation from the
// set-up record, the status texts of commands, the bar context menu and its
// commands (64000 + n toolbar n, 64500 + n docking bar n, 64998 the status
// bar), the quit (6024), the toolbar queries (6028, 6029), the hosted Qt
// widget (1538 show, 1539 hide), the commands on the active document and
// the edit commands, which reach both the XI side and a focused Qt edit
// widget.
class CMainFrame : public XinFrameBase {
    PLAT_DECLARE_DYNAMIC(CMainFrame)

public:
    static constexpr plat::UINT kToolbarQuery = 6028;
    static constexpr plat::UINT kToolbarShow = 6029;
    static constexpr plat::UINT kHostedShow = 1538;
    static constexpr plat::UINT kHostedHide = 1539;
    static constexpr plat::UINT kBarMenuToolbar = 64000;
    static constexpr plat::UINT kBarMenuDockBar = 64500;
    static constexpr plat::UINT kBarMenuStatusBar = 64998;
    static constexpr plat::UINT kBarMenuCustomize = 64999;
    static constexpr size_t kToolTipMax = 79;

    plat::BOOL PreCreateWindow(plat::CREATESTRUCT& cs) override;
    plat::BOOL PreTranslateMessage(plat::MSG* msg) override;
    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;
    void PostNcDestroy() override;
    // The application became active or inactive: XinAppActive follows; an
    // activation lowers XinFocusIgnore by one, a deactivation takes the
    // focus from the XIN window that holds it.
    void OnActivateApp(bool active);
    // 57345: the idle text. Below it: the help text of the item in the open
    // popup menu, else of the toolbar button, else of the item in the active
    // document's (or the frame's) menu. 64000 and above: the bar menu's text.
    // An empty result is the idle text.
    void GetMessageString(plat::UINT id, std::string& text) const override;
    // A request while the layout runs only asks for another round; once the
    // layout settles, the attached windows follow a move of the client area.
    void RecalcLayout() override;
    // Items 0 to 55000 of an opening popup: enabled and checked as their XI
    // menu item (of the active document, else the frame's own menu, where
    // closing every document, 32768, is greyed).
    plat::BOOL OnUpdateCmdUI(plat::CCmdUI* ui) override;
    // For the bar of a document's XI menu: the popup of its window-list item
    // (32100); else the framework's choice.
    plat::HMENU GetWindowMenuPopup(plat::HMENU bar) override;
    // The key indicator panes show CAP, NUM and SCRL while those keys are on.
    void KeyIndicatorsUpdate() override;
    // The status bar's second pane (33000) shows texts only with the
    // set-up's extra-pane flag.
    void StatusPaneShow(const char* text) override;

    // Sets the caption (null: the default caption), storing it as the new
    // default when asked.
    void CaptionSet(const char* text, bool store_default);
    // The bar context menu (the caller destroys it): each docking bar with a
    // caption, a separator when there are toolbars too, each named toolbar,
    // each checked when shown; "&Status Bar" when the set-up asks for one;
    // "&Toolbars" and "&Customize...".
    plat::HMENU BarMenuBuild() const;
    // Tracks the bar context menu at the screen point; the chosen command
    // comes back as WM_COMMAND.
    void BarMenuTrack(plat::POINT screen);
    // The toolbar button's tool tip for command, cut to kToolTipMax
    // characters; "" when no button has one.
    std::string ToolTipText(uint32_t command) const;

    std::string class_name;        // the main window class (from the application object)
    std::string program_directory; // ending with "/"
    void* hosted_widget = nullptr; // a hosted Qt widget (1538, 1539), not owned
    plat::POINT last_client{0, 0}; // where the client area was at the last layout
    bool layout_running = false;
    bool extra_pane = false;

private:
    int OnCreate();
    plat::CStatusBar* StatusBarCreate();
    int IndicatorFirst() const { return extra_pane ? 2 : 1; }
    void BarMenuCommand(uint32_t id);
    // The customise sheet (command 64999) over the XI toolbars; nothing
    // without any. Toolbars whose box the user changed are shown or hidden.
    void CustomizeSheetRun();
    void ActiveDocumentCommand(uint32_t id);
    bool EditCommand(uint32_t id);
    void Quit();
    CXinToolBar* ToolbarById(int32_t id) const;
    void AttachedWindowsMove(int32_t dx, int32_t dy);
};
