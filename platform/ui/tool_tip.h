#pragma once

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/mfc_wnd.h"

// A tool-tip control: a hidden popup that shows a tool's text when the
// mouse rests over the tool. Its owner relays its mouse messages to it
// (RelayEvent or TTM_RELAYEVENT); while active, a mouse move onto a tool
// starts the initial delay, after which the tip shows for the auto-pop time
// (both on the message queue's clock); leaving the tool or pressing a
// button hides it. TTM_ACTIVATE switches it on and off.
//
// A tool is the pair (window, id), or with TTF_IDISHWND the window whose
// handle is the id (its whole client area). Its text is kept (a copy) or,
// given as LPSTR_TEXTCALLBACK, asked for each time the tip shows: the
// tool's window gets WM_NOTIFY TTN_GETDISPINFOA (NMTTDISPINFOA; idFrom the
// tool id) for tools added with TTM_ADDTOOLA, TTN_GETDISPINFOW
// (NMTTDISPINFOW, 16-bit characters) for those added with TTM_ADDTOOLW.
namespace plat {

using WCHAR = char16_t;

constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
constexpr UINT TTM_ADDTOOLA = WM_USER + 4;
constexpr UINT TTM_DELTOOLA = WM_USER + 5;
constexpr UINT TTM_NEWTOOLRECTA = WM_USER + 6;
constexpr UINT TTM_GETTOOLINFOA = WM_USER + 8;
constexpr UINT TTM_GETTEXTA = WM_USER + 11;
constexpr UINT TTM_UPDATETIPTEXTA = WM_USER + 12;
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_POP = WM_USER + 28;
constexpr UINT TTM_ADDTOOLW = WM_USER + 50;
constexpr UINT TTM_DELTOOLW = WM_USER + 51;
constexpr UINT TTM_NEWTOOLRECTW = WM_USER + 52;
constexpr UINT TTM_UPDATETIPTEXTW = WM_USER + 57;
constexpr UINT TTM_ADDTOOL = TTM_ADDTOOLA;
constexpr UINT TTM_DELTOOL = TTM_DELTOOLA;
constexpr UINT TTM_NEWTOOLRECT = TTM_NEWTOOLRECTA;
constexpr UINT TTM_UPDATETIPTEXT = TTM_UPDATETIPTEXTA;

constexpr UINT TTN_GETDISPINFOA = static_cast<UINT>(-520); // 0xFDF8 in 16 bits
constexpr UINT TTN_GETDISPINFOW = static_cast<UINT>(-530); // 0xFDEE
constexpr UINT TTN_NEEDTEXTA = TTN_GETDISPINFOA;
constexpr UINT TTN_NEEDTEXTW = TTN_GETDISPINFOW;

constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_SUBCLASS = 0x0010;

constexpr WPARAM TTDT_AUTOMATIC = 0;
constexpr WPARAM TTDT_RESHOW = 1;
constexpr WPARAM TTDT_AUTOPOP = 2;
constexpr WPARAM TTDT_INITIAL = 3;

// The text of a tool that is asked for when the tip shows.
inline char* const LPSTR_TEXTCALLBACKA = reinterpret_cast<char*>(-1);
inline WCHAR* const LPSTR_TEXTCALLBACKW = reinterpret_cast<WCHAR*>(-1);
inline char* const LPSTR_TEXTCALLBACK = LPSTR_TEXTCALLBACKA;

struct TOOLINFOA {
    UINT cbSize = sizeof(TOOLINFOA);
    UINT uFlags = 0;
    HWND hwnd = nullptr; // the window that holds the tool and gets its callbacks
    uintptr_t uId = 0;
    RECT rect; // in hwnd's client coordinates (not with TTF_IDISHWND)
    HINSTANCE hinst = nullptr;
    char* lpszText = nullptr; // a text, LPSTR_TEXTCALLBACKA, or a string id with hinst
    LPARAM lParam = 0;
};
struct TOOLINFOW {
    UINT cbSize = sizeof(TOOLINFOW);
    UINT uFlags = 0;
    HWND hwnd = nullptr;
    uintptr_t uId = 0;
    RECT rect;
    HINSTANCE hinst = nullptr;
    WCHAR* lpszText = nullptr;
    LPARAM lParam = 0;
};
using TOOLINFO = TOOLINFOA;

// The callback's record: the receiver sets lpszText (to szText, to a text
// of its own that lives until the call returns, or to a string id with
// hinst).
struct NMTTDISPINFOA {
    NMHDR hdr;
    char* lpszText = nullptr;
    char szText[80] = {};
    HINSTANCE hinst = nullptr;
    UINT uFlags = 0;
    LPARAM lParam = 0;
};
struct NMTTDISPINFOW {
    NMHDR hdr;
    WCHAR* lpszText = nullptr;
    WCHAR szText[80] = {};
    HINSTANCE hinst = nullptr;
    UINT uFlags = 0;
    LPARAM lParam = 0;
};
using NMTTDISPINFO = NMTTDISPINFOA;

class CToolTipCtrl : public CWnd {
    PLAT_DECLARE_DYNAMIC(CToolTipCtrl)

public:
    static constexpr UINT kInitialDelayMs = 500;
    static constexpr UINT kAutoPopMs = 5000;

    // A hidden popup owned by parent's frame (or by owner).
    BOOL Create(CWnd* parent, DWORD style = 0);
    BOOL Create(HWND owner, DWORD style = 0);
    void Activate(BOOL active);
    bool IsActive() const { return m_active; }
    // A tool: the window (and an id), its text (LPSTR_TEXTCALLBACK: asked
    // for), the area of its client area (null: all of it).
    BOOL AddTool(CWnd* wnd, const char* text, const RECT* rect = nullptr, UINT id = 0);
    void DelTool(CWnd* wnd, UINT id = 0);
    void UpdateTipText(const char* text, CWnd* wnd, UINT id = 0);
    void SetToolRect(CWnd* wnd, UINT id, const RECT* rect);
    int GetToolCount() const { return static_cast<int>(m_tools.size()); }
    void SetDelayTime(UINT ms) { m_delay = ms; }
    void RelayEvent(const MSG* msg);
    // The text shown now; empty while no tip is shown.
    std::string GetShownText() const { return m_shown; }

    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    struct Tool {
        HWND hwnd = nullptr;
        uintptr_t id = 0;
        UINT flags = 0;
        std::string text;
        bool callback = false; // asked for with TTN_GETDISPINFO
        bool wide = false;     // added with the W message: asked for with the W callback
        RECT rect;
        bool whole_client = false;
        HINSTANCE hinst = nullptr;
        LPARAM lparam = 0;
    };
    Tool* Find(HWND hwnd, uintptr_t id);
    Tool* ToolAt(HWND hwnd, POINT client);
    BOOL Add(Tool tool);
    LRESULT AddToolMessage(bool wide, LPARAM lparam);
    void ToolMessage(UINT message, LPARAM lparam);
    void SetDelayMessage(WPARAM which, int ms);
    void Delete(HWND hwnd, uintptr_t id);
    std::string AskText(const Tool& tool);
    void Hide();
    void Show();

    std::vector<Tool> m_tools;
    bool m_active = true;
    UINT m_delay = kInitialDelayMs;
    UINT m_autopop = kAutoPopMs;
    int m_pending = -1; // the tool under the mouse (index), -1 for none
    POINT m_pt;         // screen position of the last relayed move
    std::string m_shown;
};

} // namespace plat
