#pragma once

#include <string>
#include <vector>

#include "platform/ui/mfc_wnd.h"
#include "platform/ui/tool_tip.h"

// Bars of a frame: child windows of the frame, drawn with our own drawing
// calls and laid out by the frame (CFrameWnd::RepositionBars), which gives
// what they leave to its pane or MDI client. A bar is docked at one side or
// floats at a point of the frame. GUI thread only.
namespace plat {

// Bar styles: where the bar is docked, which borders it draws, whether it floats.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_FLOATING = 0x0001;

// Toolbar button styles.
constexpr UINT TBBS_SEPARATOR = 0x0001;
constexpr UINT TBBS_CHECKBOX = 0x0002;
constexpr UINT TBBS_CHECKED = 0x0800;
constexpr UINT TBBS_DISABLED = 0x40000;

constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
// Asks a frame to show the status text of the command in wparam.
constexpr UINT WM_SETMESSAGESTRING = 0x0362;

// The one-pixel edge of bars and their buttons: light at the top and left
// when raised, shadow there when sunken.
void DrawBarEdge(HDC dc, RECT r, bool raised);

// The base of every bar: its bar style, the sides it may dock at and its
// size along the frame. The frame holds the bars in m_listControlBars.
class CControlBar : public CWnd {
public:
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style) { m_dwStyle = style; }
    void EnableDocking(DWORD sides) { m_dwDockStyle = sides & CBRS_ALIGN_ANY; }
    DWORD GetDockingSides() const { return m_dwDockStyle; }
    bool IsFloating() const { return (m_dwStyle & CBRS_FLOATING) != 0; }
    // The thickness the bar needs across its side (height when docked at
    // the top or bottom, width at the left or right).
    virtual int Thickness() const = 0;
    // The length it needs along its side; floating bars take it as width.
    virtual int Length() const = 0;
    // Floats the bar with its top-left corner at point (frame client coordinates).
    void FloatAt(POINT point);
    POINT FloatPoint() const { return m_float; }
    // Docks the bar at the side of align (CBRS_ALIGN_*), in the frame's list order.
    void DockAt(DWORD align);
    // The bar was floated or docked.
    virtual void OnBarStateChanged() {}
    // How near a side of the frame's client area (in pixels) a dragged bar
    // must be let go to dock there.
    static constexpr int kDockZone = 24;

protected:
    // Where a press starts dragging the bar (client coordinates).
    virtual bool IsDragPoint(POINT client) const {
        (void)client;
        return false;
    }
    // Moves the bar with the mouse: a press on a drag point captures it, the
    // moves show a not-xor outline on the frame, the release docks the bar
    // at a side it may dock at when let go within kDockZone of it, else
    // floats it where the outline was. True when the message was taken.
    bool DragMessage(UINT message, WPARAM wparam, LPARAM lparam);
    // Creates the bar as a child of frame and adds it to the frame's bars.
    // The bar object is made with new and deletes itself with its window.
    BOOL CreateBar(CWnd* frame, UINT id, DWORD style);
    void PostNcDestroy() override;

    DWORD m_dwStyle = 0;     // CBRS_* of the bar
    DWORD m_dwDockStyle = 0; // the sides it may dock at
    POINT m_float{0, 0};     // where it floats
    HWND m_frame = nullptr;  // the frame whose list holds the bar

private:
    RECT DragOutline(POINT frame_point) const;
    bool m_dragging = false;
    bool m_moved = false;       // the pointer moved off the press since it came
    POINT m_grab{0, 0};         // the press, in the bar's client coordinates
    RECT m_outline{0, 0, 0, 0}; // the outline shown, in the frame's client coordinates
};

// The side (CBRS_ALIGN_*) among allowed whose edge of frame's client area
// lies within CControlBar::kDockZone of at (frame client coordinates); 0
// when none does. Top wins over bottom, bottom over left, left over right.
DWORD DockSideNear(HWND frame, POINT at, DWORD allowed);
// A not-xor outline of r (frame client coordinates) on the frame; drawing
// the same outline again takes it away.
void DrawDragOutline(HWND frame, const RECT& r);

// A status bar along the frame's bottom: a stretching first pane for the
// status line and further panes of given widths at the right; a pane of
// width 0 is hidden.
class CStatusBar : public CControlBar {
public:
    static constexpr int kHeight = 20;
    BOOL Create(CWnd* frame, int panes = 2);
    void SetPaneText(int pane, const char* text);
    std::string GetPaneText(int pane) const;
    void SetPaneWidth(int pane, int width);
    int GetPaneWidth(int pane) const;
    // The pane's rectangle in the bar's client coordinates (empty when hidden).
    RECT GetItemRect(int pane) const;
    int Thickness() const override { return kHeight; }
    int Length() const override { return 0; }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    struct Pane {
        std::string text;
        int width = 0;
    };
    void Paint();
    std::vector<Pane> m_panes; // pane 0 stretches; its width is not used
};

// A bar that holds one client window: a small caption with a close box
// at its top, and three sizes of its own (docked along the top or bottom,
// along the left or right, floating). The close box hides the bar.
class SECControlBar : public CControlBar {
public:
    static constexpr int kCaption = 14;
    // Creates the bar under frame with the title and the bar style.
    BOOL Create(CWnd* frame, const char* title, DWORD style, UINT id);
    // Where the client window goes, in the bar's client coordinates.
    RECT GetInsideRect() const;
    // The close box, in the bar's client coordinates.
    RECT CloseBoxRect() const;
    int Thickness() const override;
    int Length() const override;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

    SIZE m_szHorz{200, 100};  // docked at the top or bottom: its height counts
    SIZE m_szVert{150, 200};  // docked at the left or right: its width counts
    SIZE m_szFloat{300, 300}; // floating

protected:
    // The caption, off the close box.
    bool IsDragPoint(POINT client) const override;

private:
    void PaintCaption();
};

// A toolbar of image buttons that send WM_COMMAND with their command to the
// frame; separators are gaps. Check buttons keep TBBS_CHECKED themselves.
// While toolbars are being customised (a customise sheet is open) a press
// on a button sends no command but drags the button: let go on a toolbar of
// the same frame it moves there, let go off every toolbar it leaves its bar.
// Each button is a tool of the bar's tool tip, whose text the frame gives
// (WM_NOTIFY TTN_NEEDTEXT with the command as idFrom, passed on to it); the
// pointer resting on a button has the frame show the command's status text
// (WM_SETMESSAGESTRING), leaving the buttons its idle text.
class SECCustomToolBar : public CControlBar {
public:
    static constexpr int kSeparatorWidth = 8;
    ~SECCustomToolBar() override;
    // The tool tip of the buttons; null before Create.
    CToolTipCtrl* GetToolTips() const { return m_pTips; }
    BOOL Create(CWnd* frame, UINT id, const char* title);
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    // Sets button index (appending when index is the count) to command;
    // separator makes it a gap.
    void SetButton(int index, UINT command, bool separator);
    UINT GetItemID(int index) const;
    void SetButtonStyle(int index, UINT style);
    UINT GetButtonStyle(int index) const;
    // The images of the button's normal and pressed look; not owned.
    void SetButtonImages(int index, HBITMAP normal, HBITMAP pressed);
    void RemoveButton(int index);
    // A button put in at index (0 to the count) with its style and images
    // (not owned); nothing for another index.
    void InsertButton(int index, UINT command, UINT style, HBITMAP normal, HBITMAP pressed);
    HBITMAP GetButtonImage(int index) const;
    HBITMAP GetButtonPressedImage(int index) const;
    // Where a button let go at the point (client coordinates) goes in: before
    // the button under it, or after it when the point is past its middle;
    // the count when no button is there.
    int DropIndex(POINT client) const;
    // Customising mode, process-wide: on while a customise sheet is open.
    static void SetCustomizing(bool on);
    static bool IsCustomizing();
    // The shown toolbar of frame whose window holds the screen point; null
    // when there is none.
    static SECCustomToolBar* FromScreenPoint(HWND frame, POINT screen);
    // The frame whose bars the toolbar is among.
    HWND GetFrame() const { return m_frame; }
    // The sizes of the button images (a face is 7 wider and 6 higher).
    void SetSizes(SIZE image);
    // The button's rectangle in the bar's client coordinates.
    RECT GetItemRect(int index) const;
    // Sizes the window to its buttons and asks the frame to lay out.
    void RecalcLayout();
    int Thickness() const override;
    int Length() const override;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

protected:
    // Anywhere off the buttons: the edges and the separators.
    bool IsDragPoint(POINT client) const override { return HitButton(client) < 0; }

private:
    struct Button {
        UINT command = 0;
        UINT style = 0;
        HBITMAP image = nullptr;
        HBITMAP pressed = nullptr;
    };
    bool Vertical() const;
    int Extent(const Button& b) const;
    void Paint();
    void Click(int index);
    // Customising: the button from was let go at the screen point.
    void DropButton(int from, POINT screen);
    int HitButton(POINT client) const;
    // One tool per button at its rectangle, made again after every change.
    void ToolsRefresh();
    void HoverSet(int index);

    std::vector<Button> m_buttons;
    SIZE m_image{16, 15};
    int m_pressed = -1;              // the button held down, or -1
    int m_dragged = -1;              // customising: the button being dragged, or -1
    int m_hover = -1;                // the button under the pointer, or -1
    CToolTipCtrl* m_pTips = nullptr; // owned
    std::vector<UINT> m_toolIds;     // the tools added, by command
};

} // namespace plat
