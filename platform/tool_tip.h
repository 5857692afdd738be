#pragma once

#include <string>
#include <vector>

#include "platform/mfc_wnd.h"

// A tool-tip control: a hidden popup that shows a tool's text when the
// mouse rests over the tool. Its owner relays its mouse messages to it
// (RelayEvent or TTM_RELAYEVENT); while active, a mouse move onto a tool
// starts the initial delay, after which the tip shows; leaving the tool or
// pressing a button hides it. TTM_ACTIVATE switches it on and off.
namespace plat {

class CToolTipCtrl : public CWnd {
    PLAT_DECLARE_DYNAMIC(CToolTipCtrl)

public:
    static constexpr UINT kInitialDelayMs = 500;

    // A hidden popup owned by parent's frame.
    BOOL Create(CWnd* parent, DWORD style = 0);
    void Activate(BOOL active);
    bool IsActive() const { return m_active; }
    // A tool: the window (and an id), its text, the area of its client
    // area (null: all of it).
    BOOL AddTool(CWnd* wnd, const char* text, const RECT* rect = nullptr, UINT id = 0);
    void DelTool(CWnd* wnd, UINT id = 0);
    void UpdateTipText(const char* text, CWnd* wnd, UINT id = 0);
    void SetDelayTime(UINT ms) { m_delay = ms; }
    void RelayEvent(const MSG* msg);
    // The text shown now; empty while no tip is shown.
    std::string GetShownText() const { return m_shown; }

    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    struct Tool {
        HWND hwnd;
        UINT id;
        std::string text;
        RECT rect;
        bool whole_client;
    };
    Tool* ToolAt(HWND hwnd, POINT client);
    void Hide();
    void Show();

    std::vector<Tool> m_tools;
    bool m_active = true;
    UINT m_delay = kInitialDelayMs;
    int m_pending = -1; // the tool under the mouse (index), -1 for none
    POINT m_pt;         // screen position of the last relayed move
    std::string m_shown;
};

} // namespace plat
