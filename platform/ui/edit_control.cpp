/*
 * Runs the program's own edit control, single-line or multi-line, over the window text, which is
 * read anew for each operation. EditProc takes each message with the window's EditState: typing
 * and EM_REPLACESEL go through ReplaceSel, which stores the text, tells the parent and scrolls,
 * while keys and clicks only move anchor and caret. Line breaks are not stored: LinesOf works them
 * out from the text, font and client width whenever painting, scrolling or hit testing needs them.
 * Positions are byte offsets into the text. The system caret exists only while the control has the
 * focus.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/window/caret.h"
#include "platform/ui/controls_private.h"
#include "platform/window/cursor.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/ui/scroll_bar.h"
#include "platform/window/shell.h"
#include "platform/window/window_system.h"

namespace plat {
namespace detail {
namespace {

constexpr size_t kDefaultLimit = 30000;
constexpr size_t kNoLimit = 0x7FFFFFFE;
constexpr int kMargin = 1; // pixels between the client edge and the text

// What an edit control keeps besides its text (the window text). The
// selection runs from anchor to caret; either may be the larger.
struct EditState {
    // Equal anchor and caret mean no selection. Backspace and Delete rely on this: they first move
    // the anchor by one and then replace the selection they have made.
    size_t anchor = 0;
    size_t caret = 0;
    size_t limit = kDefaultLimit; // the most characters typing or EM_REPLACESEL may leave
    size_t first = 0;             // single line: first visible character; multi-line: first visible line
    HFONT font = nullptr;         // WM_SETFONT; not owned
    // Set and cleared by Focus. While it is false the caret is left alone and the selection is not
    // painted, though anchor and caret keep their values.
    bool focused = false;
};

// One shown line of a multi-line control: [begin, end) of the text.
struct Line {
    // The line break is left out of a line, so after "ab\r\n" the next line begins at 4 while this
    // one ends at 2. Where a line was wrapped, its end is the begin of the next.
    size_t begin, end;
};

std::map<HWND, EditState>& Edits() {
    // Never destroyed: what it holds may be used until the process ends.
    static auto* edits = new std::map<HWND, EditState>;
    return *edits;
}

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
}

bool IsMulti(HWND hwnd) {
    return (StyleOf(hwnd) & ES_MULTILINE) != 0;
}

// A device context of the control with its font selected, for measuring.
class Measure {
public:
    // The font must be selected before anything is measured, as widths and line height come from
    // what the context holds.
    Measure(HWND hwnd, const EditState& s) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
        old_ = SelectObject(dc_, ControlFont(s.font));
    }
    // The old font goes back before the context is released, so the control's font is not left
    // selected in it.
    ~Measure() {
        SelectObject(dc_, old_);
        ReleaseDC(hwnd_, dc_);
    }
    // A copy would release the same context twice.
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    // An empty or reversed range measures 0, so callers may pass a caret that lies before the
    // first shown character.
    int Width(const std::string& text, size_t from, size_t to) const {
        SIZE size{0, 0};
        if (to > from) {
            GetTextExtentPoint32(dc_, text.c_str() + from, static_cast<int>(to - from), &size);
        }
        return size.cx;
    }
    int Height() const {
        TEXTMETRIC tm;
        GetTextMetrics(dc_, &tm);
        // At least 1, because VisibleLines and Click divide by it.
        return std::max<int>(1, tm.tmHeight);
    }
    HDC dc() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
    HGDIOBJ old_;
};

int ClientWidth(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    // At least 1 even in a window narrower than its margins, so LinesOf wraps only lines that have
    // characters.
    return std::max<int>(1, r.right - r.left - 2 * kMargin);
}

// The shown lines: a multi-line control breaks at line ends and wraps
// words at its width; a single-line one is one line.
std::vector<Line> LinesOf(HWND hwnd, const Measure& m, const std::string& text) {
    // Both branches give at least one line, for empty text too; Click and PlaceCaret index the
    // result without checking.
    if (!IsMulti(hwnd)) {
        return {Line{0, text.size()}};
    }
    const int width = ClientWidth(hwnd);
    std::vector<Line> lines;
    size_t begin = 0;
    while (true) {
        size_t end = text.find('\n', begin);
        size_t hard = end == std::string::npos ? text.size() : end;
        // The '\r' of a "\r\n" pair is not shown; a bare '\n' ends a line as well.
        size_t shown = hard > begin && text[hard - 1] == '\r' ? hard - 1 : hard;
        // Wrap: take words while they fit; a word wider than the line is cut.
        size_t start = begin;
        while (m.Width(text, start, shown) > width) {
            // Each piece takes at least one character, even one wider than the control; otherwise
            // start would not advance and the loop would not end.
            size_t cut = start + 1;
            while (cut < shown && m.Width(text, start, cut + 1) <= width) {
                ++cut;
            }
            // Goes back to the last space so that a word stays whole; the space stays on the upper
            // line. With room for 8 equally wide characters, "hello world" is first cut at 8, the
            // space is found at 5, and the lines become [0, 6) and [6, 11).
            size_t space = text.rfind(' ', cut);
            if (space != std::string::npos && space > start && space < cut) {
                cut = space + 1;
            }
            lines.push_back(Line{start, cut});
            start = cut;
        }
        // The rest that fits, or an empty line. Text ending in a line break thus gets one more
        // empty line, where the caret can stand.
        lines.push_back(Line{start, shown});
        if (end == std::string::npos) {
            return lines;
        }
        begin = end + 1;
    }
}

// Searches from the end, so a position where a line was wrapped counts as the start of the lower
// line, not the end of the upper.
size_t LineOf(const std::vector<Line>& lines, size_t pos) {
    for (size_t i = lines.size(); i-- > 0;) {
        if (pos >= lines[i].begin) {
            return i;
        }
    }
    return 0;
}

int VisibleLines(HWND hwnd, const Measure& m) {
    RECT r;
    GetClientRect(hwnd, &r);
    return std::max(1, static_cast<int>(r.bottom - r.top) / m.Height());
}

// The character nearest to x on a line.
size_t PositionAt(const Measure& m, const std::string& text, Line line, size_t from, int x) {
    size_t best = from;
    for (size_t i = from; i <= line.end; ++i) {
        if (m.Width(text, from, i) > x) {
            // x falls within character i - 1, and the nearer edge wins: for a character from 10 to
            // 18, x = 13 gives the position before it and x = 15 the one after. An x beyond the
            // text gives the line's end.
            int before = m.Width(text, from, i - 1);
            int after = m.Width(text, from, i);
            return (x - before < after - x) ? i - 1 : i;
        }
        best = i;
    }
    return best;
}

void UpdateScrollBar(HWND hwnd, const Measure& m, size_t lines, size_t first) {
    if (!(StyleOf(hwnd) & WS_VSCROLL)) {
        return;
    }
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    // The range is inclusive and counts from 0, so 20 lines give a maximum of 19.
    info.nMax = static_cast<int>(lines) - 1;
    info.nPage = static_cast<UINT>(VisibleLines(hwnd, m));
    info.nPos = static_cast<int>(first);
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
}

void PlaceCaret(HWND hwnd, const EditState& s, const Measure& m, const std::string& text,
                const std::vector<Line>& lines) {
    if (!s.focused) {
        return;
    }
    if (IsMulti(hwnd)) {
        size_t line = LineOf(lines, s.caret);
        // Negative when the caret's line is scrolled off above, which puts the caret outside the
        // client area.
        int y = (static_cast<int>(line) - static_cast<int>(s.first)) * m.Height();
        SetCaretPos(kMargin + m.Width(text, lines[line].begin, s.caret), y);
    } else {
        SetCaretPos(kMargin + m.Width(text, s.first, s.caret), 0);
    }
}

// Scrolls so that the caret is in view.
void ScrollCaret(HWND hwnd, EditState& s) {
    Measure m(hwnd, s);
    std::string text = TextOf(hwnd);
    std::vector<Line> lines = LinesOf(hwnd, m, text);
    size_t old = s.first;
    if (IsMulti(hwnd)) {
        size_t line = LineOf(lines, s.caret);
        size_t visible = static_cast<size_t>(VisibleLines(hwnd, m));
        s.first = std::min(s.first, line);
        if (line >= s.first + visible) {
            s.first = line - visible + 1;
        }
        UpdateScrollBar(hwnd, m, lines.size(), s.first);
    } else {
        s.first = std::min(s.first, s.caret);
        // Drops characters on the left until the text from first to the caret fits the width.
        while (s.first < s.caret && m.Width(text, s.first, s.caret) > ClientWidth(hwnd)) {
            ++s.first;
        }
    }
    if (s.first != old) {
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    PlaceCaret(hwnd, s, m, text, lines);
}

void Changed(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, TRUE);
    // The parent's handler runs before this returns. ReplaceSel has stored the text and moved the
    // caret by then, so the handler reads the new state.
    SendMessage(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), EN_CHANGE),
                reinterpret_cast<LPARAM>(hwnd));
}

void SetSel(HWND hwnd, EditState& s, intptr_t start, intptr_t end) {
    const size_t length = TextOf(hwnd).size();
    // A start of 0 with an end of -1 selects everything. Offsets past the text are cut to its
    // length, and the view does not scroll; EM_SCROLLCARET is the message for that.
    if (start < 0) { // no selection: the caret stays where it is
        s.anchor = s.caret;
    } else {
        s.anchor = std::min(static_cast<size_t>(start), length);
        s.caret = end < 0 ? length : std::min(static_cast<size_t>(end), length);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Replaces the selection by insert, as much of it as the limit leaves
// room for; false when nothing could go in.
bool ReplaceSel(HWND hwnd, EditState& s, std::string insert) {
    std::string text = TextOf(hwnd);
    size_t lo = std::min(s.anchor, s.caret), hi = std::max(s.anchor, s.caret);
    // The selected characters make room for the new ones. With 10 characters, 3 of them selected
    // and a limit of 8, 7 are kept and 1 may go in.
    size_t kept = text.size() - (hi - lo);
    size_t room = kept < s.limit ? s.limit - kept : 0;
    if (insert.size() > room) {
        insert.resize(room);
        // With a selection the work goes on even if nothing fits: the selected text is still
        // removed.
        if (insert.empty() && hi == lo) {
            return false;
        }
    }
    text = text.substr(0, lo) + insert + text.substr(hi);
    // Straight to DefWindowProc, since the control's own WM_SETTEXT handler would put selection
    // and scroll position back to 0.
    DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    s.anchor = s.caret = lo + insert.size();
    Changed(hwnd);
    ScrollCaret(hwnd, s);
    return true;
}

void Char(HWND hwnd, EditState& s, WPARAM c) {
    if (StyleOf(hwnd) & ES_READONLY) {
        return;
    }
    if (c == VK_BACK) {
        // Without a selection, the character before the caret becomes the selection; at the start
        // of the text there is none to take.
        if (s.anchor == s.caret && s.caret > 0) {
            s.anchor = s.caret - 1;
        }
        ReplaceSel(hwnd, s, "");
        return;
    }
    std::string insert;
    if (c == '\r' && IsMulti(hwnd)) {
        // A line break is two characters of the text and counts as two against the limit.
        insert = "\r\n";
    } else if (c >= 32 && c <= 255 && c != 127) {
        // Control characters and 127 are dropped; the codes from 128 to 255 go in as single bytes.
        insert = std::string(1, static_cast<char>(c));
    } else {
        return;
    }
    if (!ReplaceSel(hwnd, s, insert)) {
        MessageBeep(0);
    }
}

void KeyDown(HWND hwnd, EditState& s, WPARAM key) {
    const size_t length = TextOf(hwnd).size();
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    size_t to = s.caret;
    switch (key) {
    case VK_LEFT:
        to = s.caret > 0 ? s.caret - 1 : 0;
        break;
    case VK_RIGHT:
        to = std::min(length, s.caret + 1);
        break;
    // Home and End go to the ends of the whole text, in a multi-line control too.
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = length;
        break;
    case VK_DELETE:
        if (!(StyleOf(hwnd) & ES_READONLY)) {
            if (s.anchor == s.caret && s.caret < length) {
                // The caret stays and the anchor goes one further, so ReplaceSel removes the
                // character after the caret and leaves the caret in place.
                s.anchor = s.caret + 1;
            }
            ReplaceSel(hwnd, s, "");
        }
        return;
    default:
        return;
    }
    s.caret = to;
    // With Shift the anchor stays, so the selection grows or shrinks at the caret's end.
    if (!shift) {
        s.anchor = to;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    ScrollCaret(hwnd, s);
}

void Click(HWND hwnd, EditState& s, LPARAM lparam, bool extend) {
    Measure m(hwnd, s);
    std::string text = TextOf(hwnd);
    std::vector<Line> lines = LinesOf(hwnd, m, text);
    size_t row = 0;
    if (IsMulti(hwnd)) {
        // While the mouse is captured, y can lie above or below the client area: above counts as
        // the first visible line, and below the text as the last line.
        row = std::min(lines.size() - 1, s.first + static_cast<size_t>(std::max(0, GET_Y_LPARAM(lparam))) /
                                                       static_cast<size_t>(m.Height()));
    }
    size_t from = IsMulti(hwnd) ? lines[row].begin : s.first;
    s.caret = PositionAt(m, text, lines[row], from, GET_X_LPARAM(lparam) - kMargin);
    if (!extend) {
        s.anchor = s.caret;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    PlaceCaret(hwnd, s, m, text, lines);
}

// Draws text[from, to) at x, y; the part inside the selection highlighted.
int DrawRun(HDC dc, const Measure& m, const std::string& text, size_t from, size_t to, int x, int y,
            size_t lo, size_t hi, COLORREF fore) {
    // Three runs: before, inside and after the selection, each clamped to the range. For the range
    // 10 to 20 and a selection from 15 to 30 the cuts are 10, 15, 20, 20, so the last run is empty
    // and skipped.
    size_t cuts[4] = {from, std::clamp(lo, from, to), std::clamp(hi, from, to), to};
    for (int i = 0; i < 3; ++i) {
        if (cuts[i + 1] <= cuts[i]) {
            continue;
        }
        const bool selected = i == 1;
        SetBkMode(dc, selected ? OPAQUE : TRANSPARENT);
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fore);
        TextOut(dc, x, y, text.c_str() + cuts[i], static_cast<int>(cuts[i + 1] - cuts[i]));
        x += m.Width(text, cuts[i], cuts[i + 1]);
    }
    return x;
}

void Paint(HWND hwnd, EditState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const DWORD style = StyleOf(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    const bool grey = (style & ES_READONLY) || !IsWindowEnabled(hwnd);
    FillRect(dc, &r, GetSysColorBrush(grey ? COLOR_BTNFACE : COLOR_WINDOW));
    {
        Measure m(hwnd, s);
        // The text is measured in one context and drawn in another; both need the same font for
        // the runs to join up.
        HGDIOBJ old = SelectObject(dc, ControlFont(s.font));
        std::string text = TextOf(hwnd);
        std::vector<Line> lines = LinesOf(hwnd, m, text);
        size_t lo = std::min(s.anchor, s.caret), hi = std::max(s.anchor, s.caret);
        // An empty range at 0 clamps to an empty middle run in DrawRun, so all text is drawn
        // plain.
        if (!s.focused) {
            lo = hi = 0;
        }
        const COLORREF fore = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        if (IsMulti(hwnd)) {
            for (size_t i = s.first; i < lines.size(); ++i) {
                int y = static_cast<int>(i - s.first) * m.Height();
                if (y >= r.bottom) {
                    break;
                }
                DrawRun(dc, m, text, lines[i].begin, lines[i].end, kMargin, y, lo, hi, fore);
            }
        } else {
            DrawRun(dc, m, text, s.first, text.size(), kMargin, 0, lo, hi, fore);
        }
        SelectObject(dc, old);
    }
    EndPaint(hwnd, &ps);
}

void VScroll(HWND hwnd, EditState& s, int code) {
    Measure m(hwnd, s);
    size_t count = LinesOf(hwnd, m, TextOf(hwnd)).size();
    size_t page = static_cast<size_t>(VisibleLines(hwnd, m));
    // The last page stays full: 20 lines with 6 visible let first go up to 14. The cases below may
    // overshoot, as first is cut to this at the end.
    size_t last = count > page ? count - page : 0;
    size_t first = s.first;
    switch (code) {
    case SB_LINEUP:
        first = first > 0 ? first - 1 : 0;
        break;
    case SB_LINEDOWN:
        first = first + 1;
        break;
    case SB_PAGEUP:
        first = first > page ? first - page : 0;
        break;
    case SB_PAGEDOWN:
        first = first + page;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(hwnd, SB_VERT, &info);
        // The thumb's position comes from the scroll bar's own data, since only the low word of
        // the message reaches this function.
        first = static_cast<size_t>(std::max(0, info.nTrackPos));
        break;
    }
    default:
        return;
    }
    s.first = std::min(first, last);
    UpdateScrollBar(hwnd, m, count, s.first);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Focus(HWND hwnd, EditState& s, bool gained) {
    // Must be set before ScrollCaret, whose PlaceCaret does nothing for a control without the
    // focus.
    s.focused = gained;
    if (gained) {
        Measure m(hwnd, s);
        CreateCaret(hwnd, nullptr, 1, m.Height());
        ShowCaret(hwnd);
        ScrollCaret(hwnd, s);
    } else {
        DestroyCaret();
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT GetSel(const EditState& s, WPARAM wparam, LPARAM lparam) {
    DWORD lo = static_cast<DWORD>(std::min(s.anchor, s.caret));
    DWORD hi = static_cast<DWORD>(std::max(s.anchor, s.caret));
    // Either pointer may be null. The return value has just 16 bits for each end, so an end at
    // 70000 comes back there as 4464, but in full through the pointer.
    if (wparam) {
        *reinterpret_cast<DWORD*>(wparam) = lo;
    }
    if (lparam) {
        *reinterpret_cast<DWORD*>(lparam) = hi;
    }
    return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The first message of a window creates its state. Handlers can cause further messages, even
    // to other edit controls; the reference stays good because a std::map does not move its
    // entries when others are added.
    EditState& s = Edits()[hwnd];
    switch (message) {
    case WM_PAINT:
        Paint(hwnd, s);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so erasing first would only flicker.
        return TRUE;
    case WM_SETTEXT: {
        // The new text is stored first, because ScrollCaret reads it back. Text set this way is
        // not held to the limit and sends no EN_CHANGE.
        LRESULT r = DefWindowProc(hwnd, message, wparam, lparam);
        s.anchor = s.caret = s.first = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        ScrollCaret(hwnd, s);
        return r;
    }
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wparam);
        if (lparam) {
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Focus(hwnd, s, message == WM_SETFOCUS);
        return 0;
    case WM_CHAR:
        Char(hwnd, s, wparam);
        return 0;
    case WM_KEYDOWN:
        KeyDown(hwnd, s, wparam);
        return 0;
    case WM_LBUTTONDOWN:
        // Focus before Click, so that PlaceCaret finds focused set; the capture then keeps the
        // drag going outside the window.
        SetFocus(hwnd);
        SetCapture(hwnd);
        Click(hwnd, s, lparam, (wparam & MK_SHIFT) != 0);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd && (wparam & MK_LBUTTON)) {
            Click(hwnd, s, lparam, true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd) {
            ReleaseCapture();
        }
        return 0;
    case WM_VSCROLL:
        VScroll(hwnd, s, LOWORD(wparam));
        return 0;
    case EM_GETSEL:
        return GetSel(s, wparam, lparam);
    case EM_SETSEL:
        // Through int, so that a -1 passed as a 32-bit value is still negative when WPARAM is
        // wider.
        SetSel(hwnd, s, static_cast<intptr_t>(static_cast<int>(wparam)), static_cast<intptr_t>(lparam));
        return 0;
    case EM_SCROLLCARET:
        ScrollCaret(hwnd, s);
        return TRUE;
    case EM_REPLACESEL:
        // Works on a read-only control too: ES_READONLY is tested only for keys and typed
        // characters.
        ReplaceSel(hwnd, s, lparam ? reinterpret_cast<const char*>(lparam) : "");
        return 0;
    case EM_LIMITTEXT:
        // Text already longer than a new limit is kept; it just leaves no room for more.
        s.limit = wparam == 0 ? kNoLimit : static_cast<size_t>(wparam);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(s.limit);
    case EM_GETLINECOUNT: {
        Measure m(hwnd, s);
        return static_cast<LRESULT>(LinesOf(hwnd, m, TextOf(hwnd)).size());
    }
    case EM_GETFIRSTVISIBLELINE:
        return static_cast<LRESULT>(s.first);
    case EM_SETREADONLY: {
        DWORD style = StyleOf(hwnd);
        style = wparam ? style | ES_READONLY : style & ~ES_READONLY;
        // The style bit is the only record of the read-only state; Char, KeyDown and Paint read it
        // each time.
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case WM_NCDESTROY:
        if (s.focused) {
            DestroyCaret();
        }
        // From here on s refers to nothing, so focused is looked at before the erase and only the
        // arguments are used after it.
        Edits().erase(hwnd);
        return DefWindowProc(hwnd, message, wparam, lparam);
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

void RegisterEditClass() {
    // Must have run before a window of kEditClass is created.
    RegisterControlClass(kEditClass, EditProc, CS_DBLCLKS, IDC_IBEAM);
}

} // namespace detail
} // namespace plat
