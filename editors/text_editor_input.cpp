// The text editor's input other than keys: the mouse with drag selection
// and auto-scroll, the wheel, the events of its scroll bars, the edit menu
// with the clipboard, and the window's focus and size.

#include <algorithm>
#include <cstring>

#include "editors/text_editor.h"
#include "xi/classes/id_list.h"
#include "xi/classes/interface.h"
#include "xi/lib/edit_menu.h"
#include "xi/lib/preferences.h"
#include "xin/app.h"
#include "xin/geometry.h"
#include "xin/scroll_bar_create.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

namespace {

constexpr int16_t kButtonLeft = 0;
constexpr int16_t kButtonRight = 1;
constexpr int32_t kClipboardText = 0;
constexpr int32_t kCursorIBeam = 1;

// Scroll-bar actions onto the codes of ScrollVertical and ScrollHorizontal.
int32_t ScrollCodeOf(int32_t action) {
    // Actions 5 and 6 share code 4. An action outside 1 to 6 gives -1, which ScrollByScrollBar
    // takes as handled without scrolling.
    switch (action) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
    case 6:
        return 4;
    default:
        return -1;
    }
}

} // namespace

// ---- mouse ----

XiTextHit XiTextEditorImp::HitOf(const XiPoint& point) const {
    // The view measures from the unscrolled left edge, so the columns scrolled off to the left are
    // added back in pixels. With firstColumn_ 10 and a character width of 8, a click at 30 is
    // looked up at 110. The vertical position goes in unchanged.
    XiTextHit hit;
    const int32_t x = point.horizontal + firstColumn_ * view_.char_width;
    hit.offset = view_.OffsetFromPoint(Source(buffer_.Get()), x, point.vertical, &hit.column, &hit.line);
    return hit;
}

bool XiTextEditorImp::Contains(const XiPoint& point) const {
    XiRect r;
    GetRect(r);
    return r.Contains(point);
}

void XiTextEditorImp::SetCursorShape(int32_t shape) {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    if (itf.IsSet())
        itf->SetCursor(shape);
}

// Starts a drag: OnMouseMove extends the selection from dragAnchor_ while drag_ is set, and
// OnMouseUp ends it. Focus is taken before the button is looked at, so a press of any button gives
// it.
bool XiTextEditorImp::OnMouseDown(XiMouseEvent& event) {
    if (!IsVisible() || !IsEnabled() || !Contains(event.point))
        return false;
    // HitOf and the word lookups below read the buffer, so an editor without one gets an empty
    // buffer first.
    if (!buffer_.IsSet())
        Attach(XiMake<XiEditBufferImp>());
    SetFocus();
    if (event.button == kButtonRight)
        return RightPress(event);
    if (event.button != kButtonLeft)
        return true; // taken: the press only gave the editor the focus
    drag_ = 1;
    XiTextHit hit = HitOf(event.point);
    int32_t p = hit.offset;
    // With shift the selection runs from the caret as it was before the press. Without shift the
    // caret moves to the hit and the anchor becomes the same offset.
    int32_t a = view_.caret_offset;
    if (!event.shift) {
        PutCaret(hit.offset, hit.line, hit.column, hit.column);
        a = p;
    }
    // The anchor is stored before the word snapping below, so each later move can snap it afresh
    // in either direction.
    dragAnchor_ = a;
    // Control widens both ends to whole words. If the anchor 12 lies in a word 10 to 15 and the
    // press at 3 in a word 2 to 6, a becomes 15 and p becomes 2. Without shift p equals a, so the
    // word under the pointer is selected from start to end.
    if (event.control) {
        // The second comparison needs the unsnapped anchor, as a may already have moved to a word
        // edge.
        const int32_t a0 = a;
        int32_t ws = 0, we = 0;
        if (GetWordAt(a, &ws, &we))
            a = p < a0 ? we : ws;
        if (GetWordAt(p, &ws, &we))
            p = p < a0 ? ws : we;
    }
    if (!event.shift)
        view_.ClearSelection(Window());
    if (event.shift || p != a)
        view_.ExtendSelection(Window(), view_.caret_offset, p, a);
    else
        view_.ClearSelection(Window());
    ShowCaret();
    autoScroll_ = 0;
    // The trap belongs to the drag and is released in OnMouseUp together with drag_.
    XinWindowMouseTrap(Window(), 1);
    Flush();
    return true;
}

bool XiTextEditorImp::RightPress(const XiMouseEvent& event) {
    const XiTextHit hit = HitOf(event.point);
    // A press inside the selection, both ends included, leaves it in place so that a menu command
    // can act on it. A sel_start of -1 means there is no selection.
    if (view_.sel_start != -1 && view_.sel_start <= hit.offset && hit.offset <= view_.sel_end)
        return false;
    PutCaret(hit.offset, hit.line, hit.column, hit.column);
    view_.ClearSelection(Window());
    ShowCaret();
    Flush();
    return false; // the window may still offer its context menu
}

bool XiTextEditorImp::OnMouseMove(XiMouseEvent& event) {
    if (!IsVisible() || !Contains(event.point))
        return false;
    if (!drag_) {
        SetCursorShape(kCursorIBeam);
        UpdateEditMenu();
        return true;
    }
    const XiTextHit hit = HitOf(event.point);
    int32_t p = hit.offset;
    int32_t a = dragAnchor_;
    // Snapping starts from the raw anchor on each move, so the anchor's word stays selected when
    // the pointer crosses it. With the anchor 12 in a word 10 to 15, a pointer in a word 28 to 33
    // selects 10 to 33, and one in a word 2 to 6 selects 2 to 15.
    if (event.control) {
        int32_t ws = 0, we = 0;
        if (GetWordAt(a, &ws, &we))
            a = p >= dragAnchor_ ? ws : we;
        if (GetWordAt(p, &ws, &we))
            p = p >= dragAnchor_ ? we : ws;
    }
    view_.ExtendSelection(Window(), dragAnchor_, p, a);
    // The hit's line and column belong to the raw offset, so they serve for the caret just when
    // snapping left p where it was.
    if (p == hit.offset) {
        PutCaret(p, hit.line, hit.column, hit.column);
    } else {
        // A snapped end: its own line and column, the selection kept.
        const int32_t s = view_.sel_start, e = view_.sel_end, an = view_.anchor;
        view_.SetCaretOffset(Source(buffer_.Get()), p, Window(), firstLine_);
        view_.sel_start = s, view_.sel_end = e, view_.anchor = an;
        view_.preferred_col = view_.caret_col;
    }
    SetCursorShape(kCursorIBeam);
    AutoScrollTick(event.point.vertical);
    return true;
}

void XiTextEditorImp::AutoScrollTick(int32_t vertical) {
    // Every drag move counts, including those inside the text, so the first move past an edge may
    // scroll at once.
    ++autoScroll_;
    XiRect r;
    GetTextRect(r);
    // The farther beyond the edge, the fewer moves between two scroll steps.
    if (vertical < r.top) {
        // At 4 above the top t is 12 / 8 + 1 = 2, so the third move scrolls. At 12 above t is 1,
        // and from 24 above it is 0 or less, so each move scrolls. The bottom edge mirrors this.
        const int32_t t = (vertical - r.top + 16) / 8 + 1;
        if (autoScroll_ > t) {
            autoScroll_ = 0;
            ScrollVertical(0, 0);
        }
    } else if (vertical > r.bottom) {
        const int32_t t = (r.bottom - vertical + 16) / 8 + 1;
        if (autoScroll_ > t) {
            autoScroll_ = 0;
            ScrollVertical(1, 0);
        }
    }
}

// The position is not tested, so a release outside the editor still ends the drag. A left release
// without a drag is passed on and leaves the mouse trap alone.
bool XiTextEditorImp::OnMouseUp(XiMouseEvent& event) {
    if (event.button != kButtonLeft)
        return true;
    if (!drag_)
        return false;
    XinWindowMouseRelease();
    drag_ = 0;
    UpdateEditMenu();
    return true;
}

bool XiTextEditorImp::OnMouseDoubleClick(XiMouseEvent& event) {
    if (!Contains(event.point))
        return false;
    SetFocus();
    int32_t ws = 0, we = 0;
    // The word is looked up at the caret, not at the event's point, so this relies on an earlier
    // press having placed the caret.
    if (buffer_.IsSet() && GetWordAt(view_.caret_offset, &ws, &we))
        view_.ExtendSelection(Window(), ws, we, -1);
    return true;
}

bool XiTextEditorImp::OnMouseWheel(XiMouseEvent& event) {
    if (!IsVisible() || !Contains(event.point))
        return false;
    const int32_t pane = PaneAt(event.point.vertical);
    if (pane == -1)
        return true;
    // ScrollVertical works on the pane in pane_, so the pane under the pointer is put there for
    // the one call and the previous pane is restored afterwards.
    const int32_t saved = pane_;
    pane_ = pane;
    // One line per event, whatever the delta says.
    ScrollVertical(event.wheel_delta > 0 ? 0 : 1, 0);
    pane_ = saved;
    return true;
}

int32_t XiTextEditorImp::PaneAt(int32_t vertical) const {
    XiRect r;
    GetRect(r);
    // Pane 2 is the upper one, or the whole editor when it is not split; pane 1 starts 6 below the
    // split. With top 100, bottom 300 and splitPos_ 80, positions 100 to 180 give 2, 186 to 300
    // give 1, and 181 to 185 give -1 for the divider.
    const int32_t d = IsSplit() ? r.top + splitPos_ : r.bottom;
    if (r.top <= vertical && vertical <= d)
        return 2;
    if (d + 6 <= vertical && vertical <= r.bottom)
        return 1;
    return -1;
}

// ---- scroll bars ----

bool XiTextEditorImp::OnScrollBar(const XiScrollBarEvent& event) {
    // A vertical bar selects its own pane for the scroll. Any other id, such as the horizontal
    // bar's, scrolls with the pane already current.
    const int32_t saved = pane_;
    if (event.id == scrollBars_.vBarId_)
        pane_ = 2;
    else if (event.id == scrollBars_.v2BarId_)
        pane_ = 1;
    (void)ScrollByScrollBar(event);
    pane_ = saved;
    return true;
}

bool XiTextEditorImp::ScrollByScrollBar(const XiScrollBarEvent& event) {
    const int32_t code = ScrollCodeOf(event.action);
    if (code == -1)
        return true;
    // The editor's own id counts as a vertical bar too, and then the current pane scrolls.
    if (event.id == GetId() || event.id == scrollBars_.vBarId_ || event.id == scrollBars_.v2BarId_)
        ScrollVertical(code, event.position);
    else if (event.id == scrollBars_.hBarId_ && scrollBars_.hasHBar_)
        ScrollHorizontal(code, event.position);
    return true;
}

// ---- edit menu and clipboard ----

void XiTextEditorImp::OnCommand(const XiHandle<XiControlImp>& control, XiCommandEvent& event) {
    (void)control;
    OnMenuCommand(event.tag);
}

void XiTextEditorImp::OnMenuCommand(int32_t tag) {
    if (!buffer_.IsSet())
        Attach(XiMake<XiEditBufferImp>());
    const bool changes = tag == kXiTagUndo || tag == kXiTagRedo || tag == kXiTagCut || tag == kXiTagPaste;
    if (readOnly_ && changes) {
        // Copy still works; the changing commands would alter a read-only text.
        XinBeep();
        UpdateEditMenu();
        return;
    }
    switch (tag) {
    case kXiTagUndo:
    case kXiTagRedo: {
        // The batch flag covers just the buffer's step. The line starts are rebuilt after it is
        // cleared, and then only if the step changed something.
        buffer_->SetBatchFlag(true);
        const bool stepped = tag == kXiTagUndo ? buffer_->Undo() : buffer_->Redo();
        buffer_->SetBatchFlag(false);
        if (stepped)
            RebuildLineStarts();
        InvalidateWhole();
        break;
    }
    case kXiTagCut:
    case kXiTagCopy:
        CopySelection(tag == kXiTagCut);
        break;
    case kXiTagPaste:
        Paste();
        break;
    default:
        break;
    }
    UpdateEditMenu();
}

void XiTextEditorImp::InvalidateWhole() {
    // In the window's native window, as the line bands are: the window
    // paints it once when it next paints, however many changes came first.
    // What a paint computes besides the pixels (the text rectangle, the
    // line count, the scroll ranges, the line table) holds from now on.
    XiRect r;
    GetRect(r);
    if (XinWindow* window = Window())
        XinWindowRectInvalidate(window, &r);
    if (IsCreated() && IsVisible() && DrawWindow().IsSet())
        RefreshLayout();
}

void XiTextEditorImp::RefreshLayout() {
    GetTextRect(view_.rect);
    RebuildLineStarts();
    if (linesStale_) {
        // RecountLines can move firstLine_, which makes the line starts just built begin at the
        // wrong line, so they are built again when it did.
        const int32_t first = firstLine_;
        RecountLines();
        if (firstLine_ != first)
            RebuildLineStarts();
    }
    UpdateHorizontalScrollBar();
}

void XiTextEditorImp::CopySelection(bool cut) {
    const int32_t s = view_.sel_start, e = view_.sel_end;
    // With nothing selected the clipboard keeps its content, and a cut deletes nothing.
    if (s == -1 || s == e)
        return;
    // The range comes as an array that this method owns and must free with delete[], once the
    // clipboard call is done with it.
    char* bytes = buffer_->GetRange(s, e);
    (void)XinClipboardPut(kClipboardText, e - s, bytes);
    delete[] bytes;
    if (!cut)
        return;
    buffer_->SetBatchFlag(true);
    buffer_->BeginGroup();
    (void)DeleteSelection();
    buffer_->EndGroup();
    buffer_->SetBatchFlag(false);
    RebuildLineStarts();
    ShowCaret();
}

int32_t XiTextEditorImp::NormaliseLineBreaks(char* text) {
    // A CR LF pair becomes its LF, a lone CR a LF: the text stores only LF.
    int32_t out = 0;
    // Works in place: out never passes in, so no unread byte is overwritten. The text must end in
    // a zero byte. "a\r\nb\rc" becomes "a\nb\nc", and the result is the new length, 5, without the
    // terminator.
    for (int32_t in = 0; text[in] != '\0'; ++in) {
        if (text[in] == '\r' && text[in + 1] == '\n')
            continue;
        text[out++] = text[in] == '\r' ? '\n' : text[in];
    }
    text[out] = '\0';
    return out;
}

void XiTextEditorImp::Paste() {
    int32_t size = 0;
    // The clipboard block is owned here and goes back through XinMemoryFree on each way out, not
    // through delete[].
    char* block = static_cast<char*>(XinClipboardGet(kClipboardText, &size, nullptr, 0));
    if (!block)
        return;
    const int32_t n = NormaliseLineBreaks(block);
    // An empty text returns before the selection is touched, so it does not delete what is
    // selected.
    if (n <= 0) {
        XinMemoryFree(block);
        return;
    }
    buffer_->SetBatchFlag(true);
    buffer_->BeginGroup();
    int32_t at = view_.caret_offset;
    // The insertion point is the start of the selection, since the caret may stand at its other
    // end. With 4 to 9 selected and 3 bytes pasted, 5 bytes go, the text enters at 4 and the caret
    // ends at 7.
    if (view_.sel_start != -1) {
        at = view_.sel_start;
        buffer_->Delete(at, view_.sel_end - at, true);
        view_.ClearSelection(Window());
    }
    buffer_->InsertText(XiString(block), at, false);
    buffer_->EndGroup();
    buffer_->SetBatchFlag(false);
    XinMemoryFree(block);
    // The recount comes first because it can change the first line that the line starts are built
    // from.
    RecountLines();
    RebuildLineStarts();
    SetCaret(at + n);
    InvalidateWhole();
}

// ---- window events ----

void XiTextEditorImp::OnWindowFocus(bool gained) {
    if (!gained)
        Flush();
    view_.EnableCaret(gained, Window(), firstColumn_);
}

void XiTextEditorImp::OnSize(XiSizeEvent& event) {
    // A minimized window's size must not reach the edges, and an editor that follows neither
    // dimension has nothing to do.
    if (event.minimized || (!fit_.FollowHeight() && !fit_.FollowWidth()))
        return;
    GetTextRect(view_.rect);
    RebuildLineStarts();
    if (fit_.FollowHeight())
        SetBottom(event.height);
    if (fit_.FollowWidth())
        SetRight(event.width);
}

void XiTextEditorImp::OnRectChanged(const XiRect& rect) {
    XiRect own;
    GetRect(own);
    // Keeps how far the given rectangle lies from the editor's own: a top of 50 against an own top
    // of 30 stores 20.
    rectOffsetV_ = rect.top - own.top;
    rectOffsetH_ = rect.left - own.left;
}

// ---- native scroll bars ----

void XiTextEditorImp::AssignIds(XiIdListImp& ids) {
    XiSelfDrawnImp::AssignIds(ids);
    // Ids already positive are kept, so a repeated call does not renumber the bars. OnScrollBar
    // and FindById tell the bars apart by these ids.
    for (int32_t* id : {&scrollBars_.hBarId_, &scrollBars_.vBarId_, &scrollBars_.v2BarId_})
        if (*id <= 0)
            *id = ids.TakeNext();
}

void XiTextEditorImp::ApplyVisibility(bool shown) {
    XiSelfDrawnImp::ApplyVisibility(shown);
    if (!barsCreated_)
        return;
    XinWindowVisibleSet(scrollBars_.vBar_, shown ? 1 : 0);
    // The second vertical bar belongs to a split editor, so showing the editor unsplit must not
    // bring it up.
    if (IsSplit())
        XinWindowVisibleSet(scrollBars_.v2Bar_, shown ? 1 : 0);
    if (scrollBars_.hasHBar_)
        XinWindowVisibleSet(scrollBars_.hBar_, shown ? 1 : 0);
}

namespace {

XinWindow* CreateBar(uint32_t kind, int32_t id, XiRect rect, XinWindow* parent, XiControlImp* owner,
                     bool hidden) {
    XinWindow* bar = XinControlBarCreate(parent, {.id = static_cast<uint32_t>(id),
                                                  .kind = kind,
                                                  .rect = rect,
                                                  .owner = reinterpret_cast<uintptr_t>(owner)});
    // A failed creation gives null; for the horizontal bar AttachCObject turns that into hasHBar_
    // 0.
    if (!bar)
        return nullptr;
    if (hidden)
        XinWindowVisibleSet(bar, 0);
    return bar;
}

} // namespace

void XiTextEditorImp::AttachCObject(XiObj* object) {
    XiSelfDrawnImp::AttachCObject(object);
    XiRect base;
    // The qualified call takes the base class's rectangle, bypassing any override. It sets bottom_
    // and right_ before the editor's own rectangle is asked for.
    XiControlImp::GetRect(base);
    bottom_ = base.bottom;
    right_ = base.right;
    XiRect r;
    GetRect(r);
    const int32_t v = static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
    const int32_t h = static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight));
    // The order is top, left, bottom, right. For an editor 300 wide and 200 high at 0, 0 with both
    // bar sizes 16, the vertical bar gets 1, 283, 183, 299 and the horizontal one 183, 1, 199,
    // 283. That leaves a border of 1 and a free corner between them.
    scrollBars_.vBarRect_.Set(r.top + 1, r.right - v - 1, r.bottom - h - 1, r.right - 1);
    scrollBars_.hBarRect_.Set(r.bottom - h - 1, r.left + 1, r.bottom - 1, r.right - v - 1);
    XinWindow* parent = Window();
    const bool hidden = !IsVisible();
    scrollBars_.vBar_ =
        CreateBar(kXinBarVertical, scrollBars_.vBarId_, scrollBars_.vBarRect_, parent, this, hidden);
    // The second bar is created even when the editor cannot be split, but then hidden; it starts
    // on the same rectangle as the first.
    scrollBars_.v2Bar_ = CreateBar(kXinBarVertical, scrollBars_.v2BarId_, scrollBars_.vBarRect_, parent, this,
                                   hidden || !splittable_);
    scrollBars_.hBar_ =
        CreateBar(kXinBarHorizontal, scrollBars_.hBarId_, scrollBars_.hBarRect_, parent, this, hidden);
    barsCreated_ = 1;
    // The horizontal bar exists from here and takes its height at the
    // bottom; UpdateHorizontalScrollBar (from the first paint on) hides it
    // and gives the height back while 1024 columns fit.
    scrollBars_.hasHBar_ = scrollBars_.hBar_ ? 1 : 0;
    hbarHeight_ = h;
    // If the window is already active, the caret is enabled here in the same way as OnWindowFocus
    // does it on gaining focus.
    if (parent && XinWindowGetActive() == parent)
        view_.EnableCaret(true, parent, firstColumn_);
}

void XiTextEditorImp::SetDetached(bool detached) {
    XiSelfDrawnImp::SetDetached(detached);
    if (!detached)
        return;
    // The base's attach, not this class's, which would make new bars.
    XiSelfDrawnImp::AttachCObject(nullptr);
    // The pointers are dropped without destroying the windows here. Clearing barsCreated_ keeps
    // ApplyVisibility from using them until AttachCObject makes new bars.
    scrollBars_.vBar_ = scrollBars_.v2Bar_ = scrollBars_.hBar_ = nullptr;
    barsCreated_ = 0;
    scrollBars_.hasHBar_ = 0;
    hbarHeight_ = 0;
}

void XiTextEditorImp::FindById(XiHandle<XiControlImp>& out, int32_t id) {
    // A bar's id answers with the editor itself, as the bars are not controls of their own. The
    // test for a positive id keeps unassigned bar ids from matching.
    if (id > 0 && (id == scrollBars_.vBarId_ || id == scrollBars_.v2BarId_ || id == scrollBars_.hBarId_)) {
        out.FromPointer(this);
        return;
    }
    XiSelfDrawnImp::FindById(out, id);
}

bool XiTextEditorImp::OnTabChange(XiNotifyEvent& event) {
    if (event.code != kXiNotifyHScroll && event.code != kXiNotifyVScroll)
        return XiSelfDrawnImp::OnTabChange(event);
    // The notification's thumb becomes the position, and its action goes through ScrollCodeOf like
    // that of a direct scroll-bar event.
    return OnScrollBar(XiScrollBarEvent{event.control_id, event.action, event.thumb});
}
