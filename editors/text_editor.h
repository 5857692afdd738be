#pragma once

#include <cassert>
#include <cstdint>

#include "core/geometry.h"
#include "core/string.h"
#include "editors/text_editor_bars.h"
#include "editors/text_editor_fit.h"
#include "project/edit/edit_buffer.h"
#include "xi/classes/event_records.h"
#include "xi/controls/self_drawn.h"
#include "xi/lib/text_view.h"

class XiTextEditorImp;
class XiDrawContext;

// Key codes of the character events the editor takes.
enum XiTextEditorKey : int32_t {
    kXiKeyUp = 301,
    kXiKeyDown = 302,
    kXiKeyRight = 303,
    kXiKeyLeft = 304,
    kXiKeyPageUp = 305,
    kXiKeyPageDown = 306,
    kXiKeyHome = 307,
    kXiKeyEnd = 308,
    kXiKeyInsert = 312,
    kXiKeyWordLeft = 313,
    kXiKeyWordRight = 314,
    kXiKeyShiftTab = 315,
};

// A hit-test of a window point: the caret place nearest to it.
struct XiTextHit {
    int32_t offset = 0, line = 0, column = 0;
};

// An event of one of the editor's scroll bars: the bar's control id, the
// action (1 line up or left, 2 line down or right, 3 page up or left, 4 page
// down or right, 5 and 6 thumb moved) and the thumb position.
struct XiScrollBarEvent {
    int32_t id = 0;
    int32_t action = 0;
    int32_t position = 0;
};

// A match of the editor's search, [start, end) of the buffer.
struct XiTextMatch {
    int32_t start = -1;
    int32_t end = -1;
    bool wrapped = false;
};

// The caret words of GetCaretInfo.
struct XiTextCaretInfo {
    int32_t offset, line, column, preferred, sel_start, sel_end;
};

// A self-drawn multi-line plain-text editor over an edit buffer: a caret, a
// selection, the status text "Line %d, Col %d" of its window, line jumps,
// search and replace, loading and saving a file, and caret movement by the
// keys. Its view state maps offsets to the laid-out lines of its pane; the
// table of those lines is valid from the last RebuildLineStarts (or paint)
// until the text or the scroll position changes. The editor owns its
// buffer handle and is the buffer's attached view. GUI thread only.
class XiTextEditorImp : public XiSelfDrawnImp {
    XI_TYPE_KIND(XiTextEditorImp, XiSelfDrawnImp)

public:
    XiTextEditorImp(int32_t id, const XiRect& rect);
    // A copy of the other's geometry, flags and view words over a new empty
    // buffer and a line table of its own.
    explicit XiTextEditorImp(const XiTextEditorImp& other);
    ~XiTextEditorImp() override;
    XiTextEditorImp& operator=(const XiTextEditorImp&) = delete;

    // ---- buffer ----
    XiEditBufferImp* GetBuffer() const { return buffer_.Get(); }
    void NewBuffer();
    void SetBuffer(const XiHandle<XiEditBufferImp>& buffer);
    void AppendText(const XiString& text);
    // Replaces the selection by text as one undo step; false (and nothing
    // inserted) without a selection.
    bool InsertText(const XiString& text);
    // The line holding offset without its line feed, with its bounds.
    // REQUIRES: a buffer, 0 <= offset <= its length.
    XiString GetLineText(int32_t offset, int32_t* start, int32_t* end);
    XiTextCaretInfo GetCaretInfo() const;

    // ---- files ----
    // Reads the whole file into the buffer; false (nothing changed) when it
    // cannot be opened.
    [[nodiscard]] bool LoadFromFile(const char* path);
    // Writes the buffer to the loaded file's path through a temporary file
    // in the same folder that replaces it only when every write succeeded;
    // false without a path or on any failure, the old file then untouched.
    [[nodiscard]] virtual bool SaveToFile();
    const XiString& GetFilePath() const { return path_; }
    // Closes the window of the editor's interface (the close asks the
    // window's controls first, this editor's save question included);
    // nothing outside a window.
    void CloseWindow();
    // The path that saving and the close question name, for an editor
    // whose text comes from a buffer rather than LoadFromFile.
    void SetFilePath(const XiString& path) { path_ = path; }

    // ---- caret, view ----
    void SetCaret(int32_t offset);
    void GoToLine(int32_t line);
    int32_t GetFirstVisibleLine() const { return firstLine_; }
    void SetFirstVisibleLine(int32_t line) { firstLine_ = line; }
    int32_t GetFirstVisibleColumn() const { return firstColumn_; }
    void SetLineCountStale(bool stale);
    void RecountLines();
    void RebuildLineStarts();
    void KeepCaretColumnVisible();
    XiPoint WindowToDocumentPoint(const XiPoint& point) const;
    void SetSplitMode(bool splittable);
    void SetMinimumRight(int32_t x);
    void SetTextRect(const XiRect& rect) { view_.rect = rect; }
    // The pane's text area: the control inside its margins, left of the
    // vertical scroll bar.
    void GetTextRect(XiRect& out) const;
    XiTextViewState& View() { return view_; }
    const XiTextViewState& View() const { return view_; }
    bool IsOverwrite() const { return overwrite_ != 0; }
    bool IsReadOnly() const { return readOnly_ != 0; }
    void SetReadOnly(bool readOnly);

    // ---- scrolling: 0 line up, 1 line down, 2 page up, 3 page down, 4 to position ----
    // REQUIRES: code is one of those five.
    void ScrollVertical(int32_t code, int32_t position = 0);
    void ScrollHorizontal(int32_t code, int32_t position = 0);
    void ScrollToCaretLine();
    // The bars' values from the line count and the width: a full thumb when
    // the text fits; a horizontal bar only while 1024 columns do not fit.
    void UpdateVerticalScrollBars();
    void UpdateHorizontalScrollBar();
    // The native bars, the values they show and the extents behind them
    // (see XiTextEditorBars).
    const XiTextEditorBars& ScrollBars() const noexcept { return scrollBars_; }

    // ---- geometry: at least 40 pixels high and 100 wide ----
    void SetBottom(int32_t y);
    void SetRight(int32_t x);
    // The rectangle moved by the offset the container's move left (see
    // OnRectChanged), with the minimum height and width kept.
    void SetRect(const XiRect& rect, bool redraw) override;
    // Size hints from the font as that window draws it: preferred columns x
    // character width by preferred lines x line height, half of each as the
    // minimum, no maximum.
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    // Stores the layout rectangle; the editor has no exact mode.
    void ArrangeLayout(const XiRect& rect, bool flag) override {
        (void)flag;
        SetLayoutRect(rect);
    }
    // The editor is a tab stop of its own.
    int32_t GetFocusKind() const override { return kXiFocusSelf; }

    // ---- search ----
    static bool IsWordChar(uint8_t c);
    bool GetWordAt(int32_t offset, int32_t* start, int32_t* end);
    // The next position of a search over the text it measured, wrapping at
    // either end. REQUIRES: a text measured, 0 <= p <= its length.
    int32_t StepSearchPosition(int32_t p, bool backwards, bool* wrapped) const;
    bool FindText(const XiString& text, bool wholeWord, bool matchCase, bool backwards, XiTextMatch* match);
    bool FindNext(const XiString& text, bool wholeWord, bool matchCase, bool backwards);
    // The letters and digits at or after the caret on its line (white space
    // before them skipped), extended backwards when the caret stands in the
    // run; a punctuation byte on its own. With select, a found range becomes
    // the selection with the caret at its end.
    XiString PickWordAtCaret(bool select);
    bool ReplaceAll(const XiString& find, const XiString& replacement, bool wholeWord, bool matchCase);

    // ---- keys ----
    // Runs the key's command; always false, so that the window may offer
    // the event elsewhere too.
    bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& event) override;
    bool DeleteSelection();
    void UpdateEditMenu();

    // ---- mouse: true takes the event ----
    bool OnMouseDown(XiMouseEvent& event) override;
    bool OnMouseMove(XiMouseEvent& event) override;
    bool OnMouseUp(XiMouseEvent& event) override;
    bool OnMouseDoubleClick(XiMouseEvent& event) override;
    // One line up for a positive delta, else one line down.
    bool OnMouseWheel(XiMouseEvent& event) override;
    // 2 upper pane, 1 lower pane, -1 none at that window height.
    int32_t PaneAt(int32_t vertical) const;
    bool IsSplit() const { return splitPos_ != 0; }
    bool IsDragging() const { return drag_ != 0; }

    // ---- scroll bars: always true ----
    bool OnScrollBar(const XiScrollBarEvent& event);
    // The editor answers for the ids of its own scroll bars, so that their
    // native notifications reach it here.
    void FindById(XiHandle<XiControlImp>& out, int32_t id) override;
    bool OnTabChange(XiNotifyEvent& event) override;
    bool ScrollByScrollBar(const XiScrollBarEvent& event);

    // ---- edit menu: undo, redo, cut, copy, paste; other tags only update the menu ----
    void OnCommand(const XiHandle<XiControlImp>& control, XiCommandEvent& event) override;
    virtual void OnMenuCommand(int32_t tag);
    // Drops the CR of each CR LF and turns a lone CR into LF, in place;
    // answers the new length.
    static int32_t NormaliseLineBreaks(char* text);

    // ---- native scroll bars ----
    // Ids for the horizontal, vertical and second-pane bars that have none yet.
    void AssignIds(XiIdListImp& ids) override;
    // The bars follow the control; the second-pane bar only while split.
    void ApplyVisibility(bool shown) override;
    // Creates the three bars, hidden for an invisible editor, the
    // horizontal one taking its height at the bottom until the width check
    // of UpdateHorizontalScrollBar, and enables the caret when the editor's
    // window is the active one.
    void AttachCObject(XiObj* object) override;
    // Detached from a window that is being destroyed: the editor forgets
    // its C-level object and the native bars, which go with the window. An
    // editor kept alive past its window (one that closed the window itself)
    // otherwise reaches freed memory when it next redraws or is destroyed.
    void SetDetached(bool detached) override;
    using Bar = XiTextEditorBars::Bar;

    // ---- window events ----
    // A loss flushes the buffer; the caret follows the focus.
    void OnWindowFocus(bool gained);
    // The interface tells its focus control when its window gains or loses the focus.
    void OnWindowActive(bool active) override { OnWindowFocus(active); }
    // Follows the window's size with the edges the follow flags name.
    void OnSize(XiSizeEvent& event) override;
    // The container moved the C-level object to rect (as it does while the
    // interface scrolls): the offset between that rectangle and the
    // control's own, which SetRect adds from then on.
    void OnRectChanged(const XiRect& rect);
    // The XI event that reports such a move.
    void OnEvent46(XiRectEvent& record) override { OnRectChanged(record.rect); }
    // The preferred size and the edges that follow the window (see XiTextEditorFit).
    XiTextEditorFit& Fit() noexcept { return fit_; }
    const XiTextEditorFit& Fit() const noexcept { return fit_; }
    void SetFrameColor(uint32_t color) { frameColor_ = color; }
    uint32_t FrameColor() const { return frameColor_; }

    // ---- control ----
    // The window hands the editor its paints, mouse events, keys and menu
    // commands only as a self-drawn control.
    bool IsSelfDrawn() const override { return true; }
    void GetClientRect(XiRect& out) const override;
    void SetColor(int32_t part, XiColor color) override;
    void SetFont(const XiFontHandle& font) override { view_.font = font; }
    // Fills the pane, frames the control and draws the text from the first
    // visible line down, rebuilding the line table.
    void OnPaint(const XiRect& update) override;
    bool OnFocusGained();
    bool OnFocusLost();

private:
    class Link;
    // The buffer as the view state's text.
    class Source : public XiTextSource {
    public:
        explicit Source(XiEditBufferImp* buffer) : buffer_(buffer) {}
        char CharAt(int32_t offset) const override {
            assert(offset >= 0 && offset < Length());
            return buffer_ ? buffer_->GetChar(offset) : 0;
        }
        int32_t Length() const override { return buffer_ ? buffer_->GetLength() : 0; }
        int32_t CountLineFeeds(int32_t from, int32_t to) const override;
        int32_t LastLineFeed(int32_t from, int32_t to) const override;

    private:
        XiEditBufferImp* buffer_;
    };
    void Init();
    void Attach(const XiHandle<XiEditBufferImp>& buffer);
    void Detach();
    XinWindow* Window() const;
    XiHandle<XiWindowImp> DrawWindow() const;
    int32_t VisibleLines() const;
    int32_t VisibleColumns() const;
    // REQUIRES: a buffer, 0 <= offset < its length.
    char At(int32_t offset) const {
        assert(buffer_.IsSet() && offset >= 0 && offset < buffer_->GetLength());
        return buffer_->GetChar(offset);
    }
    int32_t Length() const { return buffer_.IsSet() ? buffer_->GetLength() : 0; }
    int32_t ColumnOf(int32_t offset) const;
    void PutCaret(int32_t offset, int32_t line, int32_t column, int32_t preferred);
    void SelectOrClear(bool shift, int32_t anchor, int32_t offset);
    void ShowCaret() { view_.ShowCaret(Window(), firstColumn_); }
    void Flush();
    bool Matches(const XiString& text, int32_t p, bool wholeWord, bool matchCase, bool backwards);
    // One character right or left; without shift a selection collapses to
    // its end on that side instead.
    void MoveCharacter(bool right, bool shift);
    void MoveUp(bool shift);
    void MoveDown(bool shift);
    void MoveHome(bool shift, bool control);
    void MoveEnd(bool shift, bool control);
    void MoveTextEnd(bool shift, int32_t target, int32_t column);
    void MovePage(bool down, bool shift, bool control);
    void MoveWord(bool right, bool shift);
    void StepCaret(bool right);
    void DrawText(XiDrawContext& dc);
    // The start of a line, counted from 0: of the last line when the text
    // has fewer lines.
    struct LineMark {
        int32_t line = 0, offset = 0;
    };
    LineMark MarkAtOrBefore(int32_t line);
    // After BeginLayout: the pen moved on to the start of the first visible
    // line (or of the last line, when the text ends above the pane); the
    // piece the walk goes on in and the index in it, null at the end.
    const XiEditDescriptor* SkipToFirstLine(int32_t* index);
    // Searches forward for text as FindText does, looking at the positions
    // whose byte can begin a match only.
    bool FindForward(const XiString& text, bool wholeWord, bool matchCase, XiTextMatch* match);
    static bool IsTextChangingKey(const XiKeyEvent& event);
    void OnEditingKey(const XiKeyEvent& event);
    void Backspace();
    void DeleteForward();
    void BreakLine();
    void Tab(bool outdent);
    void IndentBlock(bool outdent);
    void Type(char k);
    // Moves a '}' just typed at the caret to the column of the block it
    // closes; answers the change of the caret's advance.
    int32_t OutdentClosingBrace();
    void JumpToMatchingBracket();
    XiTextHit HitOf(const XiPoint& point) const;
    bool Contains(const XiPoint& point) const;
    bool RightPress(const XiMouseEvent& event);
    void AutoScrollTick(int32_t vertical);
    void SetCursorShape(int32_t shape);
    void CopySelection(bool cut);
    void Paste();
    // Invalidates the whole control in its window; while it is shown there,
    // also brings up to date what its paint would (RefreshLayout).
    void InvalidateWhole();
    void RefreshLayout();
    // Moves the control to rect as it stands, without the offset and the
    // minimums of SetRect.
    void ApplyRect(const XiRect& rect);

    XiTextViewState view_;             // caret, selection, line table, metrics, margins, font
    XiHandle<XiEditBufferImp> buffer_; // the text; this editor is its view
    XiHandle<Link> link_;              // the buffer's view interface, forwarding to this editor
    XiString path_;                    // file last loaded, the save path
    uint32_t frameColor_ = 0x80000000u;
    XiTextEditorFit fit_;
    uint8_t minRightEnabled_ = 0;
    uint8_t readOnly_ = 0;
    uint8_t linesStale_ = 1; // line count and scroll range to be recounted
    int32_t firstLine_ = 0;  // first visible line of the pane
    int32_t secondFirstLine_ = 0;
    int32_t firstColumn_ = 0;    // horizontal scroll position in columns
    int32_t hbarHeight_ = 0;     // pixels the horizontal scroll bar takes at the bottom
    XiRect clientRect_{};        // when not empty, the client rectangle
    uint8_t metricsPending_ = 1; // font and text rectangle not yet measured
    int16_t splitPos_ = 0;
    uint8_t splittable_ = 0;
    int32_t pane_ = 2; // 2 upper pane (the only one shown)
    uint8_t overwrite_ = 0;
    int32_t bottom_ = 0, right_ = 0, minRight_ = 0;
    int32_t rectOffsetH_ = 0, rectOffsetV_ = 0;
    int32_t searchLength_ = 0; // buffer length taken at the start of a search
    XiTextEditorBars scrollBars_;
    uint8_t drag_ = 0;        // a left press started a drag selection not yet released
    int32_t dragAnchor_ = 0;  // offset where the drag started
    int32_t autoScroll_ = 0;  // drag moves since the last automatic scroll step
    uint8_t barsCreated_ = 0; // AttachCObject has made the three bars
    // The start of the line last found by MarkAtOrBefore, so that a walk to
    // the lines near it (the pane after a scroll or an edit below it) need
    // not read the text from its start; it holds while no change of the
    // buffer since markChanges_ lies before it.
    LineMark mark_;
    const XiEditBufferImp* markBuffer_ = nullptr; // the buffer mark_ was found in; null: none
    uint32_t markChanges_ = 0;                    // the buffer's change count when mark_ was last checked
};
