/*
 * Collects the output lines of a running report and shows one page of them in the preview window,
 * between a header strip and a footer strip. Spool measures and stores a line and notes in a
 * journal which lines open and close. Moving through the report replays the journal forwards or
 * backwards, which changes the position and the list of lines open there. LayOut builds the page
 * from these and keeps it until layoutValid_ is cleared; RepaintChanged compares it with the page
 * shown before. Attach supplies the bars and strips, and Clear ends the spooler's work.
 */
#include "report/output/preview_spooler.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "core/message_text.h"
#include "report/doc/report.h"
#include "report/expr/report_utilities.h"
#include "report/output/report_preview.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/controls/scroll_bar.h"
#include "xi/lib/preferences.h"
#include "xin/app.h"
#include "xin/event.h"
#include "xin/services/scroll_clipboard.h"

namespace {

// System colours of the page area and the strips.
constexpr int32_t kColorWindow = 1;
constexpr int32_t kColorFace = 2;
constexpr int32_t kColorLight = 3;
constexpr int32_t kColorShadow = 4;
// The pixels-per-inch metric of the screen.
constexpr int32_t kMetricScreenDpi = 19;
// The wheel-lines preference.
constexpr int32_t kPrefWheelLines = 13;
// A sideways line step in pixels.
constexpr int32_t kSidewaysStep = 40;
// Lines spooled past the position that still repaint at once.
constexpr int32_t kNearLines = 150;
// A target this close to the page end is reached step by step.
constexpr int32_t kStepDistance = 25;
// The bars are scroll-bar controls of their own: the native layer's code for
// such a bar.
constexpr int16_t kBarControl = 2;
// The frame of a strip: one pixel on every side.
constexpr int32_t kStripFrame = 2;

// A line with a default font and brush, which stands in until a real one comes.
XiHandle<XiRwOutputLineImp> EmptyLine(uint32_t kind) {
    return XiMake<XiRwOutputLineImp>(kind, uint16_t{0}, QFont(), QBrush());
}

int32_t Height(const XiRwOutputLineImp& line, int32_t dpi) {
    return line.XiHeight(dpi);
}

void Fill(XiDrawContext& target, const XiRect& rect, uint32_t color) {
    if (rect.bottom <= rect.top || rect.right <= rect.left)
        return;
    XiDrawPen pen;
    // The hollow pen leaves the outline undrawn, so the brush alone colours the rectangle.
    pen.Set(XiColor(color), kXiPenHollow, 1);
    XiDrawBrush brush;
    brush.Set(XiColor(color), kXiBrushSolid);
    target.SetPen(pen);
    target.SetBrush(brush);
    target.DrawPolygon(
        {{rect.top, rect.left}, {rect.top, rect.right}, {rect.bottom, rect.right}, {rect.bottom, rect.left}});
}

// For rectangles that do not overlap the result is inverted or empty, with bottom <= top or right
// <= left; callers test for that before they draw.
XiRect Intersect(const XiRect& a, const XiRect& b) {
    XiRect r{};
    r.Set(std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
          std::min(a.right, b.right));
    return r;
}

bool Meets(const XiRect& a, const XiRect& b) {
    const XiRect r = Intersect(a, b);
    return r.top < r.bottom && r.left < r.right;
}

} // namespace

// ---- The strip ----

XiRwOutputLineViewerImp::XiRwOutputLineViewerImp(XiRwReportPreviewWindowImp* window, uint16_t screenDpi)
    : window_(window), line_(EmptyLine(kRwOutDetail)), screenDpi_(screenDpi) {}

void XiRwOutputLineViewerImp::SetRect(const XiRect& rect) {
    if (rect.top == rect_.top && rect.left == rect_.left && rect.bottom == rect_.bottom &&
        rect.right == rect_.right)
        return;
    // Both the old and the new place are marked for painting, the old one before rect_ is
    // overwritten and its position lost.
    window_->InvalidateRect(&rect_);
    rect_ = rect;
    window_->InvalidateRect(&rect_);
}

void XiRwOutputLineViewerImp::Paint(XiDrawContext& target, const XiRect& paint) {
    if (!Meets(rect_, paint))
        return;
    XiDrawPen pen;
    pen.Set(XiColor(XinColorSystemGet(kColorShadow)), kXiPenSolid, 1);
    XiDrawBrush brush;
    brush.Set(XiColor(XinColorSystemGet(kColorFace)), kXiBrushSolid);
    target.SetPen(pen);
    target.SetBrush(brush);
    target.Draw3DRect(rect_, XiDrawContext::kXiFrameRaised, XiColor(XinColorSystemGet(kColorLight)));
    // The clip is narrowed to the part of the strip being painted and put back afterwards, because
    // the caller uses the same target for both strips.
    const XiRect saved = target.GetClipRect();
    target.SetClipRect(Intersect(rect_, paint));
    line_->DrawXi(target, screenDpi_, rect_.left, (rect_.top + rect_.bottom - lineHeight_) / 2, kRwNoBand);
    target.SetClipRect(saved);
}

void XiRwOutputLineViewerImp::SetLine(const XiHandle<XiRwOutputLineImp>& line) {
    // Compares the handles' objects, not their contents: another line with the same text is still
    // taken over and painted.
    if (line.Get() == line_.Get())
        return;
    line_ = line;
    // The height is taken once, here, so a line has to be measured before it is handed over; Spool
    // does that.
    lineHeight_ = line_->XiHeight(screenDpi_);
    window_->InvalidateRect(&rect_);
}

// ---- The spooler ----

XiRwPreviewDataManagerImp::XiRwPreviewDataManagerImp(XiRwReportPreviewWindowImp* window, const XiRect& area)
    : window_(window), area_(area) {
    const int32_t dpi = XinMetricGet(kMetricScreenDpi);
    screenDpi_ = static_cast<uint16_t>(dpi > 0 ? dpi : 96);
    const XiRwReportImp* report = window_ ? window_->GetReportPointer() : nullptr;
    // Width times dots per inch over 100: a report width of 850 at 96 dots per inch gives 816
    // pixels. Without a window or report the width is 0.
    pageWidth_ = static_cast<uint16_t>(XiRwScale(report ? report->GetWidth() : 0, screenDpi_));
    areaHeight_ = static_cast<uint16_t>(std::max(0, area.bottom - area.top));
    areaWidth_ = static_cast<uint16_t>(std::max(0, area.right - area.left));
    visibleWidth_ = std::min(areaWidth_, pageWidth_);
    headers_.push_back(EmptyLine(kRwOutPageHeader));
    footers_.push_back(EmptyLine(kRwOutPageFooter));
}

XiRwPreviewDataManagerImp::~XiRwPreviewDataManagerImp() = default;

void XiRwPreviewDataManagerImp::Attach(const XiHandle<XiScrollBarImp>& vertical,
                                       const XiHandle<XiScrollBarImp>& horizontal) {
    vScroll_ = vertical;
    // A thumb as long as the whole range leaves nothing to scroll before lines arrive.
    if (vScroll_.IsSet())
        XinScrollBarDataSet(vScroll_->GetNativeWindow(), kBarControl, 0, 1, 1, 0);
    thumbSize_ = 100;
    hScroll_ = horizontal;
    if (hScroll_.IsSet())
        XinScrollBarDataSet(hScroll_->GetNativeWindow(), kBarControl, 0, 100, 100, 0);
    // Until the strips exist, pane heights are 0 and spooled headers and footers are stored
    // without being shown. A strip made here starts with its own empty line.
    headerViewer_ = XiMake<XiRwOutputLineViewerImp>(window_, screenDpi_);
    footerViewer_ = XiMake<XiRwOutputLineViewerImp>(window_, screenDpi_);
}

int32_t XiRwPreviewDataManagerImp::HeaderPaneHeight() const noexcept {
    // The frame is added once a header with a height has come: 20 pixels make a pane of 22, while
    // 0 stays 0 and takes no room.
    return headerViewer_.IsSet() && maxHeaderHeight_ > 0 ? maxHeaderHeight_ + kStripFrame : 0;
}

int32_t XiRwPreviewDataManagerImp::FooterPaneHeight() const noexcept {
    return footerViewer_.IsSet() && maxFooterHeight_ > 0 ? maxFooterHeight_ + kStripFrame : 0;
}

int32_t XiRwPreviewDataManagerImp::MinimumContentHeight() const {
    return maxHeaderHeight_ + maxFooterHeight_ + maxDetailHeight_ + XinMetricGet(2);
}

void XiRwPreviewDataManagerImp::SetStatus(const char* text) {
    if (window_)
        window_->SetStatusText(XiString(text));
}

void XiRwPreviewDataManagerImp::Measure(XiRwOutputLineImp& line) {
    // These stay 0 when there is no window, when the line has no font, or when the font cannot be
    // selected.
    int32_t leading = 0, ascent = 0, descent = 0;
    const XiFontHandle& font = line.GetXiFont();
    if (window_ && font.IsSet()) {
        XiDrawContext target(window_);
        if (target.SetFont(font))
            font->GetMetrics(&leading, &ascent, &descent);
    }
    line.SetMetrics(static_cast<uint16_t>(leading), static_cast<uint16_t>(ascent),
                    static_cast<uint16_t>(descent));
    // A new line counts as not yet closed; the end of a pass sets this mark later, and SpoolDetail
    // then takes the line off the open list.
    line.SetPlaced(false);
    const int32_t height = line.XiHeight(screenDpi_);
    int32_t* tallest = line.GetKind() == kRwOutPageHeader   ? &maxHeaderHeight_
                       : line.GetKind() == kRwOutPageFooter ? &maxFooterHeight_
                                                            : &maxDetailHeight_;
    // The maximum can only grow here, so the window is laid out again just when a taller line of
    // the kind arrives, not for every line.
    if (height > *tallest) {
        *tallest = height;
        if (window_) {
            window_->Layout(false);
            window_->EnsureHeight();
        }
    }
}

// Takes the next line from the report run. False tells the caller to stop: the preview was
// cleared, is full, or was asked to stop.
bool XiRwPreviewDataManagerImp::Spool(const XiHandle<XiRwOutputLineImp>& handle) {
    assert(handle.IsSet());
    if (cancelled_)
        return false;
    // Spool indexes are stored in sixteen bits, so the limit must stay within that range or two
    // lines would share an index.
    if (GetStoreCount() >= kXiRwPreviewMaxLines || GetJournalCount() >= kXiRwPreviewMaxLines) {
        XiString text;
        LookupStringOr(text, kXiRwMsgPreviewFull,
                       "The preview cannot hold more lines; the rest of the report is not shown.");
        XiRwWarning(text);
        return false;
    }
    // Closing the window while its events run below releases the window's
    // hold on this spooler; the run keeps it until the line is done.
    const XiHandle<XiRwPreviewDataManagerImp> keep(this);
    XiRwOutputLineImp& line = *handle;
    const uint32_t kind = line.GetKind();
    const uint16_t level = line.GetLevel();
    // Counts on the kinds that are drawn being numbered up to kRwOutDetail. They are measured
    // before the switch because the strips and the layout read their heights.
    if (kind <= kRwOutDetail) {
        Measure(line);
    } else if (kind == kRwOutClearHeaders) {
        line.SetMetrics(0, 0, 0);
        line.SetPlaced(false);
    }
    switch (kind) {
    case kRwOutPageHeader:
        headers_.push_back(handle);
        // The entry carries no useful index: replay finds the header by counting entries of this
        // kind, so list and journal must grow together.
        Journal(0, kNewHeader);
        if (headerViewer_.IsSet())
            headerViewer_->SetLine(handle);
        break;
    case kRwOutPageFooter:
        footers_.push_back(handle);
        Journal(0, kNewFooter);
        if (footerViewer_.IsSet())
            footerViewer_->SetLine(handle);
        break;
    case kRwOutDetail:
        SpoolDetail(handle);
        break;
    case kRwOutClearHeaders:
        // The page has to be remembered before the open list and the position change, or
        // RepaintChanged would have no earlier page to compare with.
        if (followEnd_)
            Remember();
        while (!openNow_.empty() && openNow_.back()->GetLevel() >= level) {
            Journal(openNow_.back()->GetSpoolIndex(), kPopped);
            openNow_.pop_back();
        }
        if (followEnd_) {
            GoToEnd();
            RepaintChanged();
        }
        break;
    case kRwOutEndOfPass:
        if (followEnd_)
            Remember();
        // The lines are marked, not removed: they stay open above the page until the next detail
        // line comes.
        for (const auto& open : openNow_)
            if (open->GetLevel() >= level)
                open->SetPlaced(true);
        if (followEnd_) {
            GoToEnd();
            RepaintChanged();
        }
        break;
    case kRwOutEndOfReport:
        SetStatus("Report Finished.");
        if (followEnd_)
            Remember();
        // With spooling_ off, FilterEvent lets the vertical bar move the page even when the end
        // was being followed.
        spooling_ = false;
        UpdateVerticalBar();
        if (followEnd_) {
            GoToEnd();
            RepaintChanged();
        }
        break;
    default:
        break;
    }
    // The user's events run between the lines that change what is shown
    // and at the end; the markers between two detail lines (clear headers,
    // page break, end of pass) wait for the next line, which comes at once.
    // A report ends every row with such a marker: one pass of the event
    // loop per row instead of two.
    assert(JournalIsConsistent());
    if (kind <= kRwOutDetail || kind == kRwOutEndOfReport)
        (void)XinPendingEventsProcess();
    // Read after the events have run, since a handler may have called Stop or Clear in the
    // meantime.
    return !cancelled_ && !stopRequested_;
}

void XiRwPreviewDataManagerImp::SpoolDetail(const XiHandle<XiRwOutputLineImp>& handle) {
    ++detailCount_;
    if (detailCount_ % 20 == 0) {
        char text[40];
        std::snprintf(text, sizeof text, "Spooling line %d", static_cast<int>(detailCount_));
        SetStatus(text);
    }
    // A line far below the page cannot change it, so comparing and painting are skipped. At
    // position 10, a line arriving with 159 stored is near; with 160 stored it is not.
    const bool near = GetStoreCount() < linePos_ + kNearLines;
    if (near)
        Remember();
    // Cleared after Remember, which still needs the old layout, and before anything lays out the
    // page with the new line.
    layoutValid_ = false;
    // Set before the line is added, so the count is the line's own place in store_; the journal
    // and the page comparison rely on that match.
    handle->SetSpoolIndex(static_cast<uint16_t>(GetStoreCount()));
    store_.push_back(handle);
    // A line stays open until a later line comes after its group's end.
    while (!openNow_.empty() && openNow_.back()->IsPlaced()) {
        Journal(openNow_.back()->GetSpoolIndex(), kPopped);
        openNow_.pop_back();
    }
    // Every detail line goes on the open list, so the journal holds one push for each stored line
    // and the pushes replayed give the position.
    openNow_.push_back(handle);
    Journal(handle->GetSpoolIndex(), kPushed);
    if (GetStoreCount() % 20 == 0)
        UpdateVerticalBar();
    if (near)
        RepaintChanged();
}

// Ends the run but keeps the lines, so what has been spooled can still be looked through, unlike
// after Clear.
void XiRwPreviewDataManagerImp::Stop() {
    UpdateVerticalBar();
    stopRequested_ = true;
    spooling_ = false;
}

void XiRwPreviewDataManagerImp::Clear() {
    // Nothing here resets this flag again, so later calls of Spool and SetArea return at once. The
    // window pointer is dropped too, which the other methods test before they use it.
    cancelled_ = true;
    store_.clear();
    openNow_.clear();
    openAtPos_.clear();
    page_.clear();
    shown_.clear();
    headers_.clear();
    footers_.clear();
    journal_.clear();
    journalPos_ = linePos_ = pageFirst_ = pageEnd_ = 0;
    headerIndex_ = footerIndex_ = 0;
    layoutValid_ = false;
    window_ = nullptr;
}

void XiRwPreviewDataManagerImp::SetArea(const XiRect& area) {
    if (cancelled_)
        return;
    Resize(area);
}

// ---- Layout ----

void XiRwPreviewDataManagerImp::LayOut() {
    // Whatever changes the position, the open list, the stored lines or the area must clear
    // layoutValid_, or the old page is kept.
    if (layoutValid_)
        return;
    page_.clear();
    const int32_t areaHeight = areaHeight_;
    int32_t total = 0;
    int32_t pinned = 0;
    // The open groups' lines from the innermost out, while they take less
    // than three quarters of the area.
    int32_t open = static_cast<int32_t>(openAtPos_.size()) - 1;
    std::vector<XiHandle<XiRwOutputLineImp>> front;
    for (; open >= 0; --open) {
        const int32_t h = Height(*openAtPos_[static_cast<size_t>(open)], screenDpi_);
        // Leaves at least part of the area for the lines at the position. In an area of 400 the
        // limit is 300: of three open lines of 100 each, the two innermost are taken, as the third
        // would reach 300.
        if (total + h >= 3 * areaHeight / 4)
            break;
        front.push_back(openAtPos_[static_cast<size_t>(open)]);
        total += h;
        ++pinned;
    }
    std::vector<XiHandle<XiRwOutputLineImp>> body;
    // The last line added may run past the bottom and be shown cut off.
    for (int32_t i = linePos_; i < GetStoreCount() && total < areaHeight; ++i) {
        body.push_back(store_[static_cast<size_t>(i)]);
        total += Height(*Stored(i), screenDpi_);
    }
    // Room left at the end of the report: more of the open lines above.
    for (; open >= 0 && total < areaHeight; --open) {
        const int32_t h = Height(*openAtPos_[static_cast<size_t>(open)], screenDpi_);
        // These extra lines have to fit whole, since they would otherwise push the end of the
        // report out of the area. They are not counted in pinned.
        if (total + h >= areaHeight)
            break;
        front.push_back(openAtPos_[static_cast<size_t>(open)]);
        total += h;
    }
    // The open lines were gathered from the innermost out, so they are reversed to stand with the
    // outermost on top.
    page_.assign(front.rbegin(), front.rend());
    page_.insert(page_.end(), body.begin(), body.end());
    // The bar's position counts the pinned lines as if they stood right before the body: position
    // 10 with 2 pinned gives 8.
    pageFirst_ = static_cast<uint16_t>(std::max(0, linePos_ - pinned));
    pageFull_ = total >= areaHeight && areaHeight > 0;
    // On a full page the last line may be cut off, so the one before it counts as the end, unless
    // it is the page's sole line.
    if (page_.empty())
        pageEnd_ = 0;
    else if (pageFull_ && page_.size() >= 2)
        pageEnd_ = page_[page_.size() - 2]->GetSpoolIndex();
    else
        pageEnd_ = page_.back()->GetSpoolIndex();
    layoutValid_ = true;
}

void XiRwPreviewDataManagerImp::Remember() {
    LayOut();
    shown_ = page_;
}

std::vector<int32_t> XiRwPreviewDataManagerImp::PageIndexes() {
    LayOut();
    std::vector<int32_t> out;
    for (const auto& line : page_)
        out.push_back(line->GetSpoolIndex());
    return out;
}

void XiRwPreviewDataManagerImp::RepaintChanged() {
    LayOut();
    if (!window_)
        return;
    // The longest run of lines shown before and now: moved as a block, and
    // only the rows above and below it painted again.
    size_t bestLength = 0, bestOld = 0, bestNew = 0;
    // Tries every pair of starting places. Both lists hold one page at most, which keeps this
    // short; lines are matched by spool index.
    for (size_t i = 0; i < shown_.size(); ++i) {
        for (size_t j = 0; j < page_.size(); ++j) {
            size_t n = 0;
            while (i + n < shown_.size() && j + n < page_.size() &&
                   shown_[i + n]->GetSpoolIndex() == page_[j + n]->GetSpoolIndex())
                ++n;
            if (n > bestLength) {
                bestLength = n;
                bestOld = i;
                bestNew = j;
            }
        }
    }
    const auto top = [&](const std::vector<XiHandle<XiRwOutputLineImp>>& lines, size_t index) {
        int32_t y = area_.top;
        for (size_t k = 0; k < index; ++k)
            y += Height(*lines[k], screenDpi_);
        return y;
    };
    if (bestLength == 0) {
        window_->InvalidateRect(&area_);
    } else {
        const int32_t oldTop = top(shown_, bestOld);
        const int32_t newTop = top(page_, bestNew);
        const int32_t newBottom = top(page_, bestNew + bestLength);
        if (oldTop != newTop) {
            XiDrawContext target(window_);
            target.ScrollRect(area_, 0, newTop - oldTop);
        }
        XiRect above{};
        above.Set(area_.top, area_.left, std::min(newTop, area_.bottom), area_.right);
        XiRect below{};
        below.Set(std::max(newBottom, area_.top), area_.left, area_.bottom, area_.right);
        if (above.bottom > above.top)
            window_->InvalidateRect(&above);
        if (below.bottom > below.top)
            window_->InvalidateRect(&below);
    }
    // The new page becomes the basis of the next comparison, which lets Navigate work without
    // calling Remember.
    shown_ = page_;
}

void XiRwPreviewDataManagerImp::UpdateVerticalBar() {
    LayOut();
    const int32_t n = GetStoreCount();
    // The highest index, but at least one above the first line shown, so the range is not empty
    // even with no lines or one.
    int32_t maximum = n == 1 ? 1 : n - 1;
    maximum = std::max(maximum, pageFirst_ + 1);
    const int32_t end = std::max<int32_t>(pageEnd_, pageFirst_ + 1);
    // A full page gets a thumb from its first line to its end; any other fills the rest of the
    // bar. With 101 lines, first 40 and end 60, the thumb is 20 when full and 60 when not.
    const int32_t thumb = pageFull_ && end <= maximum ? end - pageFirst_ : maximum - pageFirst_;
    thumbSize_ = static_cast<uint16_t>(std::max(0, thumb));
    if (vScroll_.IsSet())
        XinScrollBarDataSet(vScroll_->GetNativeWindow(), kBarControl, 0, maximum, thumbSize_, pageFirst_);
}

void XiRwPreviewDataManagerImp::UpdateHorizontalBar() {
    if (hScroll_.IsSet())
        XinScrollBarDataSet(hScroll_->GetNativeWindow(), kBarControl, 0, pageWidth_, visibleWidth_, hOffset_);
}

void XiRwPreviewDataManagerImp::Resize(const XiRect& area) {
    area_ = area;
    areaHeight_ = static_cast<uint16_t>(std::max(0, area.bottom - area.top));
    areaWidth_ = static_cast<uint16_t>(std::max(0, area.right - area.left));
    if (areaWidth_ < pageWidth_) {
        visibleWidth_ = areaWidth_;
        // Pulls the offset back so that no gap opens at the right: a page of 800 with 600 visible
        // allows 200, so an offset of 300 becomes 200.
        hOffset_ = static_cast<uint16_t>(std::min<int32_t>(hOffset_, pageWidth_ - visibleWidth_));
    } else {
        hOffset_ = 0;
        visibleWidth_ = pageWidth_;
    }
    UpdateHorizontalBar();
    if (window_)
        window_->InvalidateRect(nullptr);
    layoutValid_ = false;
    LayOut();
    if (!pageFull_)
        GoToEnd();
    UpdateVerticalBar();
}

// ---- Movements ----

bool XiRwPreviewDataManagerImp::NextStep() {
    assert(JournalIsConsistent());
    if (journalPos_ >= journal_.size())
        return false;
    layoutValid_ = false;
    while (journalPos_ < journal_.size()) {
        const JournalEntry entry = journal_[journalPos_++];
        assert((entry.kind != kPushed && entry.kind != kPopped) || entry.index < store_.size());
        switch (entry.kind) {
        case kPushed:
            openAtPos_.push_back(store_[entry.index]);
            // The line leaves the body of the page and is from here on shown, if at all, as an
            // open line above it.
            ++linePos_;
            break;
        case kNewHeader:
            ++headerIndex_;
            if (headerViewer_.IsSet() && headerIndex_ < headers_.size())
                headerViewer_->SetLine(headers_[headerIndex_]);
            break;
        case kNewFooter:
            ++footerIndex_;
            if (footerViewer_.IsSet() && footerIndex_ < footers_.size())
                footerViewer_->SetLine(footers_[footerIndex_]);
            break;
        case kPopped:
            if (!openAtPos_.empty())
                openAtPos_.pop_back();
            return true;
        default:
            break;
        }
    }
    return true;
}

bool XiRwPreviewDataManagerImp::PreviousStep() {
    assert(JournalIsConsistent());
    if (journalPos_ == 0)
        return false;
    layoutValid_ = false;
    while (journalPos_ > 0) {
        const JournalEntry entry = journal_[--journalPos_];
        switch (entry.kind) {
        case kPushed:
            --linePos_;
            if (!openAtPos_.empty())
                openAtPos_.pop_back();
            break;
        case kNewHeader:
            // Before the first header the first one is still shown: the
            // empty entry only stands in while no header exists.
            --headerIndex_;
            if (headerViewer_.IsSet() && headers_.size() > 1)
                headerViewer_->SetLine(headers_[std::max<size_t>(headerIndex_, 1)]);
            break;
        case kNewFooter:
            --footerIndex_;
            if (footerViewer_.IsSet() && footers_.size() > 1)
                footerViewer_->SetLine(footers_[std::max<size_t>(footerIndex_, 1)]);
            break;
        case kPopped:
            openAtPos_.push_back(store_[entry.index]);
            return true;
        default:
            break;
        }
    }
    return true;
}

int32_t XiRwPreviewDataManagerImp::PageEndLine() {
    LayOut();
    // At the end of the store this is the count, one past the last index, so it lies beyond any
    // line.
    if (linePos_ >= GetStoreCount())
        return GetStoreCount();
    return pageEnd_;
}

void XiRwPreviewDataManagerImp::MoveTo(int32_t target) {
    // GoToLine subtracts a page length from its target, which can go below 0 near the start.
    target = std::max(0, target);
    while (linePos_ < target && NextStep()) {
    }
    // A forward step can pass several lines and overshoot; going back then leaves the position at
    // or before the target, short of it if need be.
    while (linePos_ > target && PreviousStep()) {
    }
    assert(JournalIsConsistent());
}

bool XiRwPreviewDataManagerImp::JournalIsConsistent() const noexcept {
    // Clear leaves nothing, not even the empty first header and footer.
    if (headers_.empty() || footers_.empty())
        return cancelled_ && store_.empty() && journal_.empty() && journalPos_ == 0 && linePos_ == 0;
    // Each push the position replayed put one line on the open list, each
    // pop took one off; the first header and footer stand in before any came.
    return journalPos_ <= journal_.size() && linePos_ <= store_.size() && openAtPos_.size() <= linePos_ &&
           openNow_.size() <= store_.size() && headerIndex_ < headers_.size() &&
           footerIndex_ < footers_.size() && (!layoutValid_ || pageFirst_ <= linePos_);
}

void XiRwPreviewDataManagerImp::GoToLine(int32_t target) {
    // For a far target, jumps to about one page before it and leaves the rest to single steps:
    // target 200 with 30 lines on the page goes to 170. Measuring the page at every step of a long
    // way would mean a layout each time.
    if (std::abs(PageEndLine() - target) > kStepDistance) {
        LayOut();
        MoveTo(target - static_cast<int32_t>(page_.size()));
    }
    int32_t end = PageEndLine();
    // The page already ends where it should, so one step back is taken to make the view move at
    // all.
    if (end == target && pageFull_) {
        (void)PreviousStep();
        return;
    }
    while (end > target && !(pageFull_ && end <= target)) {
        if (!PreviousStep())
            break;
        end = PageEndLine();
        if (end <= target && pageFull_)
            break;
    }
    // The way back may have gone too far, so the page moves forward until its end reaches the
    // target again.
    while (end < target && pageFull_) {
        if (!NextStep())
            break;
        end = PageEndLine();
    }
}

void XiRwPreviewDataManagerImp::Navigate(int32_t kind, int32_t position) {
    // A call that arrives while another is running is dropped, since both would move the same
    // position.
    if (inCommand_)
        return;
    inCommand_ = true;
    LayOut();
    switch (kind) {
    case XinScrollLineUp:
        (void)PreviousStep();
        break;
    case XinScrollLineDown:
        // A page that is not full already shows the last line, so there is nothing further down.
        if (pageFull_)
            (void)NextStep();
        break;
    case XinScrollPageUp:
        // The line at the current position becomes the end of the new page.
        GoToLine(linePos_);
        break;
    case XinScrollPageDown: {
        const int32_t end = PageEndLine();
        // Moving on by end - linePos_ lines would bring the end to 2 * end - linePos_. From 40
        // with end 60 that is 80: with 80 lines stored it goes to the end, with 100 it steps until
        // the position is at least 60.
        if (2 * end - linePos_ >= GetStoreCount() - 1) {
            GoToEnd();
        } else {
            while (linePos_ < end && NextStep()) {
            }
        }
        break;
    }
    case XinScrollThumb:
    case XinScrollThumbTrack:
        if (position + thumbSize_ >= GetStoreCount()) {
            GoToEnd();
        } else if (position == 0) {
            while (PreviousStep()) {
            }
        } else {
            // Takes one step per line of distance. A step can pass more or fewer lines than one,
            // so the page lands near the thumb, not exactly on it.
            for (int32_t n = pageFirst_ - position; n > 0; --n)
                (void)PreviousStep();
            for (int32_t n = position - pageFirst_; n > 0; --n)
                (void)NextStep();
        }
        break;
    default:
        break;
    }
    RepaintChanged();
    UpdateVerticalBar();
    inCommand_ = false;
}

bool XiRwPreviewDataManagerImp::Command(int32_t command) {
    switch (command) {
    case kRwPreviewLineUp:
        Navigate(XinScrollLineUp, 0);
        return false;
    case kRwPreviewLineDown:
        Navigate(XinScrollLineDown, 0);
        return false;
    case kRwPreviewPageUp:
        Navigate(XinScrollPageUp, 0);
        return false;
    case kRwPreviewPageDown:
        Navigate(XinScrollPageDown, 0);
        return false;
    case kRwPreviewTop:
        Navigate(XinScrollThumb, 0);
        return false;
    case kRwPreviewEnd:
        // The line count as position meets the test for the end whatever the thumb size is.
        Navigate(XinScrollThumb, GetStoreCount());
        return false;
    default:
        return true;
    }
}

bool XiRwPreviewDataManagerImp::FilterEvent(const XiNotifyEvent& event) {
    // While the page follows a running report, bar movements are not acted on and the event is
    // passed on with true.
    if (followEnd_ && spooling_)
        return true;
    Navigate(event.action, event.thumb);
    return false;
}

bool XiRwPreviewDataManagerImp::ScrollHorizontal(const XiNotifyEvent& event) {
    if (areaWidth_ >= pageWidth_)
        return true;
    const int32_t most = pageWidth_ - visibleWidth_;
    int32_t offset = hOffset_;
    switch (event.action) {
    case 1:
        offset -= kSidewaysStep;
        break;
    case 2:
        offset += kSidewaysStep;
        break;
    case 3:
        offset -= visibleWidth_;
        break;
    case 4:
        offset += visibleWidth_;
        break;
    case 5:
    case 6:
        offset = event.thumb;
        break;
    default:
        break;
    }
    // Keeps line steps, page steps and thumb positions alike between 0 and the part of the page
    // that does not fit.
    offset = std::clamp(offset, 0, std::max(0, most));
    if (offset != hOffset_ && window_) {
        XiDrawContext target(window_);
        // Uses the old hOffset_, so it must run before the new one is stored. Going from 0 to 40
        // moves the picture by -40, to the left.
        target.ScrollRect(area_, hOffset_ - offset, 0);
    }
    hOffset_ = static_cast<uint16_t>(offset);
    UpdateHorizontalBar();
    return false;
}

bool XiRwPreviewDataManagerImp::Wheel(int32_t delta) {
    if (delta == 0)
        return true;
    const intptr_t lines = xi_get_pref(kPrefWheelLines);
    // The sign of delta gives the direction and the preference the number of lines; the size of
    // delta plays no part. A preference of 0 moves nothing.
    for (intptr_t i = 0; i < lines; ++i)
        (void)Command(delta > 0 ? kRwPreviewLineUp : kRwPreviewLineDown);
    return false;
}

bool XiRwPreviewDataManagerImp::Key(int32_t key) {
    switch (key) {
    case XinKeyUp:
        return Command(kRwPreviewLineUp);
    case XinKeyDown:
        return Command(kRwPreviewLineDown);
    case XinKeyPageUp:
        return Command(kRwPreviewPageUp);
    case XinKeyPageDown:
        return Command(kRwPreviewPageDown);
    case XinKeyHome:
        return Command(kRwPreviewTop);
    case XinKeyEnd:
        return Command(kRwPreviewEnd);
    default:
        return true;
    }
}

void XiRwPreviewDataManagerImp::Paint(const XiRect& paint) {
    if (!window_)
        return;
    XiDrawContext target(window_);
    const XiRect r = Intersect(paint, area_);
    if (r.top < r.bottom && r.left < r.right) {
        const XiRect saved = target.GetClipRect();
        target.SetClipRect(r);
        XiRect pageRect = area_;
        // The sideways offset is not needed here: a page wider than the area covers it at every
        // permitted offset, and a narrower one has offset 0.
        pageRect.right = std::min<int32_t>(area_.right, area_.left + pageWidth_);
        Fill(target, pageRect, XinColorSystemGet(kColorWindow));
        if (pageWidth_ < areaWidth_) {
            XiRect rest = area_;
            rest.left = pageRect.right;
            Fill(target, rest, XinColorSystemGet(kColorFace));
        }
        LayOut();
        int32_t y = area_.top;
        for (const auto& line : page_) {
            const int32_t h = Height(*line, screenDpi_);
            if (y > r.bottom)
                break;
            // Lines above the painted part are not drawn, but their height still counts towards
            // the place of the next one.
            if (y + h >= r.top)
                line->DrawXi(target, screenDpi_, area_.left - hOffset_, y, kRwNoBand);
            y += h;
        }
        // Put back before the strips are painted, as they set and restore a clip of their own.
        target.SetClipRect(saved);
    }
    if (headerViewer_.IsSet())
        headerViewer_->Paint(target, paint);
    if (footerViewer_.IsSet())
        footerViewer_->Paint(target, paint);
}
