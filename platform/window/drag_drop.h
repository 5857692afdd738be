#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/win_types.h"

class QMimeData;

// Drag and drop between windows, over the window system's drags: a window
// registers a drop target, and a drag over it reaches the target of the
// innermost registered window under the pointer, in that window's client
// coordinates. GUI thread only.
namespace plat {

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;

constexpr UINT kDragTextFormat = 1; // CF_TEXT

// The data a drag offers, by clipboard format: CF_TEXT is the plain text
// (Windows-1252), a registered format its own bytes.
class DragData {
public:
    explicit DragData(const QMimeData* mime) : mime_(mime) {}
    bool Has(UINT format) const;
    std::string Get(UINT format) const;
    const QMimeData* Mime() const { return mime_; }

private:
    const QMimeData* mime_;
};

// What a registered window is told; keys are MK_* (MK_SHIFT 4, MK_CONTROL 8).
class DropTarget {
public:
    virtual ~DropTarget() = default;
    virtual DWORD OnDragEnter(HWND hwnd, const DragData& data, DWORD keys, POINT client) = 0;
    virtual DWORD OnDragOver(HWND hwnd, const DragData& data, DWORD keys, POINT client) = 0;
    virtual BOOL OnDrop(HWND hwnd, const DragData& data, DWORD effect, POINT client) = 0;
    virtual void OnDragLeave(HWND hwnd) = 0;
};

// FALSE for a window that does not exist; a second registration replaces the first.
BOOL RegisterDragDrop(HWND hwnd, DropTarget* target);
void RevokeDragDrop(HWND hwnd);
// The Qt type that carries a clipboard format in a drag ("" for none);
// the clipboard names each format it registers.
std::string DragMimeOf(UINT format);
void DragFormatMimeSet(UINT format, const std::string& mime);

// Offers the bytes of each clipboard format (CF_TEXT: Windows-1252 text,
// a registered format: its own bytes) in a drag that the window system runs
// modally from the pointer, with the allowed effects (DROPEFFECT_*).
// Answers the effect the drop target took, DROPEFFECT_NONE when none did.
using DragOffer = std::vector<std::pair<UINT, std::string>>;
DWORD DoDragDrop(const DragOffer& offer, DWORD allowed);

namespace detail {
enum class DragPhase { kEnter, kOver, kDrop, kLeave };
// One drag event over the surface of hwnd; answers the effect (TRUE/FALSE
// for a drop as 1 or 0).
DWORD DragDispatch(HWND hwnd, DragPhase phase, const QMimeData* mime, DWORD keys, POINT screen);
} // namespace detail

namespace test {
// A drag event as the window system reports it, at (x, y) in the client
// coordinates of hwnd; buttons MK_LBUTTON or MK_RBUTTON, modifiers MOD_*.
// Answers the drop action taken (DROPEFFECT_*), or for a drop 1 when it was taken.
DWORD InjectDrag(HWND hwnd, detail::DragPhase phase, int x, int y, const QMimeData* mime, WPARAM buttons,
                 UINT modifiers);
// Runs in place of the window system's drag while set (an empty function
// gives the drag back): it gets the offered data and the allowed effects
// and answers the effect taken, as a drop target would.
using DragRunner = std::function<DWORD(const DragData& data, DWORD allowed)>;
void SetDragRunner(DragRunner runner);
} // namespace test

} // namespace plat
