#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/geometry.h"
#include "core/object.h"
#include "report/doc/output_line.h"

class XiDrawContext;
class XiRwReportPreviewWindowImp;
class XiScrollBarImp;
struct XiNotifyEvent;

// The preview's message when the spooler is full.
constexpr int32_t kXiRwMsgPreviewFull = 810;
// The most lines (and journal entries) the spooler keeps: positions are
// 16-bit.
constexpr int32_t kXiRwPreviewMaxLines = 16000;

// The preview's commands: line up and down, page up and down, top, end.
enum XiRwPreviewCommand : int32_t {
    kRwPreviewLineUp = 301,
    kRwPreviewLineDown = 302,
    kRwPreviewPageUp = 305,
    kRwPreviewPageDown = 306,
    kRwPreviewTop = 307,
    kRwPreviewEnd = 308,
};

// One strip above or below the preview's page area that shows one line (the
// page header or footer that applies where the view stands). Belongs to the
// spooler; the window is not counted.
class XiRwOutputLineViewerImp : public XiImp {
    XI_TYPE_OWN(XiRwOutputLineViewerImp)

public:
    XiRwOutputLineViewerImp(XiRwReportPreviewWindowImp* window, uint16_t screenDpi);

    // When the rectangle changes, the old and the new one are repainted.
    virtual void SetRect(const XiRect& rect);
    // Paints the strip when the paint rectangle meets it.
    virtual void Paint(XiDrawContext& target, const XiRect& paint);
    virtual const XiRect& GetRect() const noexcept { return rect_; }
    virtual int32_t GetLineHeight() const noexcept { return lineHeight_; }
    // A line other than the one shown is taken, measured and repainted.
    void SetLine(const XiHandle<XiRwOutputLineImp>& line);
    const XiHandle<XiRwOutputLineImp>& GetLine() const noexcept { return line_; }

private:
    XiRwReportPreviewWindowImp* window_; // not counted: the window owns the spooler
    XiHandle<XiRwOutputLineImp> line_;   // the line shown; at first an empty detail line
    XiRect rect_{};                      // in window coordinates
    uint16_t screenDpi_;
    int32_t lineHeight_ = 0;
};

// The spooler of the preview window: it keeps every detail line a report
// run hands to the window, shows them in a page area that scrolls by lines,
// pins the lines of the groups open at the view's position at the top of
// the page, and keeps the page header and footer strips. A journal written
// while spooling (pushes and pops of the open groups' lines, new page
// headers and footers) is replayed forward and backward to rebuild, for any
// position, which group lines are open and which header and footer apply.
//
// States: spooling (from construction to the end-of-report line, a stop or
// a cancellation), then browsing (every position reachable through the
// journal). Cancelled (Cancel, the window gone, Clear) answers false to
// every further line. After every spooled line the pending window events
// run, so everything here may be called between two lines of the run;
// inCommand keeps one movement from starting inside another.
//
// Owned by the preview window by a handle; the window pointer is not
// counted. GUI thread only.
class XiRwPreviewDataManagerImp : public XiImp {
    XI_TYPE_OWN(XiRwPreviewDataManagerImp)

public:
    // The journal's entry kinds.
    enum JournalKind : int32_t { kPushed = 0, kPopped = 1, kNewHeader = 2, kNewFooter = 3 };
    struct JournalEntry {
        uint16_t index; // spool index of the line pushed or popped; 0 for headers and footers
        int32_t kind;   // JournalKind
    };

    XiRwPreviewDataManagerImp(XiRwReportPreviewWindowImp* window, const XiRect& area);
    ~XiRwPreviewDataManagerImp() override;

    // Stops spooling: every later line is answered false.
    virtual void SetCancelled() { cancelled_ = true; }

    // Takes the window's scroll bars and makes the two strips; after the
    // window's native frame exists.
    void Attach(const XiHandle<XiScrollBarImp>& vertical, const XiHandle<XiScrollBarImp>& horizontal);
    // One line of the run: true to go on.
    [[nodiscard]] bool Spool(const XiHandle<XiRwOutputLineImp>& line);
    void Stop();
    // Cancels and drops everything spooled (the window is gone).
    void Clear();
    void SetFollowEnd(bool follow) noexcept { followEnd_ = follow; }
    // The page area (window coordinates); ignored once cancelled.
    void SetArea(const XiRect& area);
    const XiRect& GetArea() const noexcept { return area_; }
    XiRwReportPreviewWindowImp* GetWindow() const noexcept { return window_; }

    void Resize(const XiRect& area);
    void Paint(const XiRect& paint);
    // Sideways scrolling by the scroll-bar event; false once it scrolled.
    bool ScrollHorizontal(const XiNotifyEvent& event);
    // Vertical scroll-bar events: ignored while the view follows a running report.
    bool FilterEvent(const XiNotifyEvent& event);
    // Commands 301 to 308; false when handled, true for other ids.
    bool Command(int32_t command);
    // The wheel: line up or down as many times as the wheel-lines preference.
    bool Wheel(int32_t delta);
    // Keyboard scrolling: arrows, page keys, Home and End; false when handled.
    bool Key(int32_t key);
    // One step of the journal forward (up to and including the next pop)
    // or back (down to and including the previous pop); false at its end
    // or start, where nothing moves.
    bool NextStep();
    bool PreviousStep();

    // ---- What the window lays out ----
    const XiHandle<XiRwOutputLineViewerImp>& GetHeaderViewer() const noexcept { return headerViewer_; }
    const XiHandle<XiRwOutputLineViewerImp>& GetFooterViewer() const noexcept { return footerViewer_; }
    // Strip heights: the tallest line of the kind so far and a frame; 0
    // while no line of the kind came.
    int32_t HeaderPaneHeight() const noexcept;
    int32_t FooterPaneHeight() const noexcept;
    // The three tallest lines and a horizontal scroll bar's height.
    int32_t MinimumContentHeight() const;

    // ---- State, for the window and for tests ----
    int32_t GetStoreCount() const noexcept { return static_cast<int32_t>(store_.size()); }
    int32_t GetJournalCount() const noexcept { return static_cast<int32_t>(journal_.size()); }
    const std::vector<JournalEntry>& GetJournal() const noexcept { return journal_; }
    int32_t GetLinePos() const noexcept { return linePos_; }
    int32_t GetPageFirst() const noexcept { return pageFirst_; }
    int32_t GetPageEnd() const noexcept { return pageEnd_; }
    int32_t GetThumbSize() const noexcept { return thumbSize_; }
    int32_t GetHOffset() const noexcept { return hOffset_; }
    bool IsPageFull() const noexcept { return pageFull_; }
    bool IsSpooling() const noexcept { return spooling_; }
    bool IsCancelled() const noexcept { return cancelled_; }
    bool IsFollowingEnd() const noexcept { return followEnd_; }
    int32_t GetHeaderIndex() const noexcept { return headerIndex_; }
    int32_t GetFooterIndex() const noexcept { return footerIndex_; }
    // The spool indexes of the page's lines, top to bottom (laid out first).
    std::vector<int32_t> PageIndexes();

private:
    void Measure(XiRwOutputLineImp& line);
    void SpoolDetail(const XiHandle<XiRwOutputLineImp>& line);
    void LayOut();
    void Remember();
    void RepaintChanged();
    void UpdateVerticalBar();
    void UpdateHorizontalBar();
    // The end line of the page as laid out: the store count when the
    // position is past the last line.
    int32_t PageEndLine();
    void GoToLine(int32_t target);
    void GoToEnd() { GoToLine(GetStoreCount()); }
    void MoveTo(int32_t linePos);
    // Moves as the scroll action (an XinScrollAction) asks; position is the
    // thumb's line for the thumb actions.
    void Navigate(int32_t kind, int32_t position);
    // REQUIRES: 0 <= index < GetStoreCount().
    XiRwOutputLineImp* Stored(int32_t index) const {
        assert(index >= 0 && index < GetStoreCount());
        return store_[static_cast<size_t>(index)].Get();
    }
    void Journal(uint16_t index, int32_t kind) { journal_.push_back(JournalEntry{index, kind}); }
    void SetStatus(const char* text);
    // The invariants of the journal and the position, for the debug build's
    // checks after spooling and around each step.
    bool JournalIsConsistent() const noexcept;

    XiRwReportPreviewWindowImp* window_; // not counted
    bool cancelled_ = false;
    XiRect area_{};
    XiHandle<XiScrollBarImp> vScroll_, hScroll_;
    int32_t detailCount_ = 0;
    int32_t maxHeaderHeight_ = 0, maxFooterHeight_ = 0, maxDetailHeight_ = 0;
    XiHandle<XiRwOutputLineViewerImp> headerViewer_, footerViewer_;
    std::vector<XiHandle<XiRwOutputLineImp>> headers_; // every page header, after one empty line
    uint16_t headerIndex_ = 0;                         // the entry that applies at the position
    std::vector<XiHandle<XiRwOutputLineImp>> footers_;
    uint16_t footerIndex_ = 0;
    uint16_t linePos_ = 0;   // detail lines pushed by the journal up to journalPos
    uint16_t pageEnd_ = 0;   // spool index of the last line that fits on the page
    uint16_t pageFirst_ = 0; // linePos less the pinned lines: the scroll position
    bool pageFull_ = false;
    bool layoutValid_ = false;
    std::vector<XiHandle<XiRwOutputLineImp>> store_;     // every detail line; index = spool index
    std::vector<XiHandle<XiRwOutputLineImp>> openNow_;   // open groups' lines as spooling stands
    std::vector<XiHandle<XiRwOutputLineImp>> openAtPos_; // open groups' lines at the position
    std::vector<XiHandle<XiRwOutputLineImp>> page_;      // shown on the page area, top to bottom
    std::vector<XiHandle<XiRwOutputLineImp>> shown_;     // the page as last painted
    std::vector<JournalEntry> journal_;
    uint16_t journalPos_ = 0; // entries replayed for the position
    uint16_t thumbSize_ = 100;
    uint16_t hOffset_ = 0;
    uint16_t visibleWidth_ = 0;
    bool spooling_ = true;
    bool stopRequested_ = false;
    bool followEnd_ = false;
    uint16_t areaHeight_ = 0, areaWidth_ = 0;
    uint16_t screenDpi_;
    uint16_t pageWidth_; // the report's width on the screen
    bool inCommand_ = false;
};
