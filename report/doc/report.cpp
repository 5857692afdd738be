/*
 * Builds the report document around its line group and answers questions about it: titles, column
 * widths, databases, views and the blocks its lines form. The lookups scan the view list or the
 * lines afresh on each call and keep no index, so their answers follow the current line order.
 * Block matching rests on one rule: query and section lines open a block, and a Query Close ends
 * the nearest one still open. View and line lookups empty their out handle before filling it, so a
 * miss leaves no earlier result behind.
 */
#include "report/doc/report.h"

#include "db/views/view.h"
#include "project/project.h"
#include "report/doc/detail_line.h"
#include "report/doc/report_environment.h"
#include "report/doc/report_query.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/window.h"
#include "xin/printing/print.h"

namespace {

int32_t KindAt(const XiRwReportLineGroupImp& lines, int32_t index) {
    return lines.LineAt(index)->GetKind();
}

bool NameAt(const XiRwReportLineGroupImp& lines, int32_t index, const XiString& name) {
    XiString lineName;
    lines.LineAt(index)->GetQueryName(lineName);
    return lineName.Equals(name);
}

} // namespace

XiRwReportImp::XiRwReportImp(uint8_t ownContext)
    : viewList(XiMake<XiDbViewListImp>()), ownContext_(ownContext) {
    MakeLineGroup();
}

XiRwReportImp::XiRwReportImp(const XiHandle<XiDbViewListImp>& views, uint8_t ownContext)
    : viewList(views), ownContext_(ownContext) {
    MakeLineGroup();
}

void XiRwReportImp::MakeLineGroup() {
    IncRef(); // the group's handle to the report must not destroy it half-built
    lineGroup = XiMake<XiRwReportLineGroupImp>(XiHandle<XiRwReportImp>(this));
    DecRef();
}

XiRwReportImp::~XiRwReportImp() {
    if (printRecord) {
        XinPrintRecordDestroy(printRecord);
        printRecord = nullptr;
    }
}

void XiRwReportImp::SetTextForm(uint8_t flag) {
    if (flag == textForm_)
        return;
    // Stored before the editor is told, so an editor that reads the form back during the call sees
    // the new value.
    textForm_ = flag;
    if (XiRwLineEditorLink* editor = lineGroup->GetEditor())
        editor->TextFormChanged(flag != 0);
}

void XiRwReportImp::GetTitle(XiString& out) const {
    out = fileName.IsEmpty() ? XiString("(untitled)") : fileName;
}

void XiRwReportImp::GetWindowTitle(XiString& out) const {
    XiString title;
    GetTitle(title);
    out = XiString("Report ") + title;
}

void XiRwReportImp::FitColumns() {
    lineGroup->FitColumns();
}

void XiRwReportImp::FitColumnsToWidth() {
    const int64_t width = width_;
    if (width <= 0)
        return;
    for (int16_t i = 0; i < lineGroup->GetLineCount(); ++i) {
        XiRwReportLineImp* line = lineGroup->LineAt(i);
        // The cast below is unchecked, so the line must pass both the kind test and the type test
        // first.
        if (line->GetKind() != kRwLineDetail || !line->IsKindOf(XiRwReportDetailImp::StaticTypeId()))
            continue;
        auto& detail = static_cast<XiRwReportDetailImp&>(*line);
        const int16_t count = detail.GetColumnCount();
        // The total is fixed before any column changes, so all columns shrink by the same ratio.
        // With width 750 and columns of 500 and 494, it is 6 + 994 = 1000, and the columns become
        // 375 and 370 (370.5 cut).
        int64_t total = 3 * int64_t{count};
        for (int16_t c = 0; c < count; ++c)
            total += detail.GetColumnWidth(c);
        // Past this test the total is at least the positive width, so the division below cannot be
        // by zero.
        if (count == 0 || total < width)
            continue;
        // In whole numbers, so that the cut is the same as in exact arithmetic.
        for (int16_t c = 0; c < count; ++c)
            detail.SetColumnWidth(c, static_cast<uint16_t>(detail.GetColumnWidth(c) * width / total));
    }
}

// ---- Context and database lookups ----

void XiRwReportImp::GetParentContext(XiHandle<XiCvContextImp>& out) const {
    GetReportParentContext(out, ownContext_ != 0);
}

void XiRwReportImp::GetDatabaseAt(XiHandle<XiDbDatabaseImp>& out, int32_t index) const {
    XiHandle<XiCvContextImp> parent;
    GetParentContext(parent);
    // Emptied here because nothing else sets it when there is no parent context.
    out.Reset();
    if (parent.IsSet())
        parent->GetDatabase(out, index);
}

int32_t XiRwReportImp::GetDatabaseCount() const {
    XiHandle<XiCvContextImp> parent;
    GetParentContext(parent);
    return parent.IsSet() ? parent->GetDatabaseCount() : 0;
}

void XiRwReportImp::GetCurrentDatabase(XiHandle<XiDbDatabaseImp>& out) const {
    XiHandle<XiCvContextImp> parent;
    GetParentContext(parent);
    out.Reset();
    if (parent.IsSet())
        parent->GetDefaultDatabase(out);
}

void XiRwReportImp::GetProjectSearchPath(XiString& out) const {
    GetReportSearchPath(out, ownContext_ != 0);
}

XiHandle<XiCvContextImp> XiRwReportImp::GetRunContext() const {
    return runContext_;
}

// ---- View and line lookups ----

bool XiRwReportImp::HasView(const XiString& name) const {
    XiHandle<XiDbViewImp> view;
    FindView(view, name);
    return view.IsSet();
}

void XiRwReportImp::FindView(XiHandle<XiDbViewImp>& out, const XiString& name) const {
    out.Reset();
    if (viewList.IsEmpty())
        return;
    for (int32_t i = 0; i < viewList->GetCount(); ++i) {
        XiDbView view = viewList->GetAt(i);
        // List entries can be empty handles, so each is tested before its name is read; the first
        // match wins.
        if (view.IsSet() && view->GetName().Equals(name)) {
            out = view;
            return;
        }
    }
}

void XiRwReportImp::FindQueryView(XiHandle<XiDbViewImp>& out, const XiString& queryName) const {
    out.Reset();
    const XiRwReportLineGroupImp& lines = *lineGroup;
    // Searches from the top, so when two Query Open lines share a name the earlier one answers,
    // wherever the caller stands. FindQuerySpan instead takes the nearest one before its index,
    // and accepts sections too.
    for (int32_t i = 0; i < lines.GetLineCount(); ++i) {
        if (KindAt(lines, i) == kRwLineQueryOpen && NameAt(lines, i, queryName)) {
            lines.LineAt(i)->GetView(out);
            return;
        }
    }
}

void XiRwReportImp::FindQueryRowGroup(XiHandle<XiDbRowGroupImp>& out, const XiString& queryName) const {
    XiHandle<XiDbViewImp> view;
    FindQueryView(view, queryName);
    out.Reset();
    if (view.IsSet())
        out = view->GetRowGroup();
}

XiRwLineSpan XiRwReportImp::FindQuerySpan(int16_t lineIndex, const XiString& queryName) const {
    const XiRwReportLineGroupImp& lines = *lineGroup;
    const int32_t last = lines.GetLineCount() - 1;
    const int32_t l = lineIndex;
    // The nearest open line of the name before the index.
    int32_t f = -1;
    for (int32_t i = (l - 1 < last ? l - 1 : last); i >= 1; --i) {
        if (XiRwIsOpenKind(KindAt(lines, i)) && NameAt(lines, i, queryName)) {
            f = i;
            break;
        }
    }
    if (f < 0)
        return XiRwLineSpan{};
    // Its close before the index, if any.
    int32_t c = l;
    // Depth starts at 1 for the block opened at f. The close that brings it to 0 is the block's
    // own; if none comes before the index, c keeps the value l, which marks the block as still
    // open.
    for (int32_t i = f + 1, depth = 1; i < l && i <= last; ++i) {
        const int32_t kind = KindAt(lines, i);
        if (XiRwIsOpenKind(kind))
            ++depth;
        else if (kind == kRwLineQueryClose && --depth == 0) {
            c = i;
            break;
        }
    }
    if (c == l)
        return XiRwLineSpan{static_cast<int16_t>(f), static_cast<int16_t>(l)};
    // Closes between the open line and the index that close blocks opened
    // before it widen the span back over those blocks.
    int32_t surplus = 0;
    for (int32_t i = f + 1, open = 1; i < l && i <= last; ++i) {
        const int32_t kind = KindAt(lines, i);
        if (XiRwIsOpenKind(kind))
            ++open;
        else if (kind == kRwLineQueryClose) {
            if (open > 0)
                --open;
            else
                ++surplus;
        }
    }
    while (surplus > 0 && f >= 0) {
        --f;
        if (f < 0)
            break;
        const int32_t kind = KindAt(lines, f);
        // A close met on the way back belongs to a complete earlier block, so its opener must be
        // used up as well before the walk can stop.
        if (kind == kRwLineQueryClose)
            ++surplus;
        else if (XiRwIsOpenKind(kind))
            --surplus;
    }
    return XiRwLineSpan{static_cast<int16_t>(f < 0 ? 0 : f), static_cast<int16_t>(c)};
}

void XiRwReportImp::FindOpenLine(XiHandle<XiRwReportLineImp>& out, int32_t closeIndex) const {
    out.Reset();
    const XiRwReportLineGroupImp& lines = *lineGroup;
    int32_t depth = 0;
    // Nested blocks are skipped by counting their closes. Sections count as openers here, whereas
    // XiRwFindEnclosingQuery passes over them at depth 0. An index beyond the group is tolerated:
    // lines that do not exist are stepped over.
    for (int32_t i = closeIndex - 1; i >= 1; --i) {
        if (i >= lines.GetLineCount())
            continue;
        const int32_t kind = KindAt(lines, i);
        if (kind == kRwLineQueryClose) {
            ++depth;
        } else if (XiRwIsOpenKind(kind)) {
            if (depth == 0) {
                lines.GetLineAt(out, i);
                return;
            }
            --depth;
        }
    }
}

void XiRwReportImp::FindCloseLine(XiHandle<XiRwReportLineImp>& out, int32_t openIndex) const {
    out.Reset();
    const XiRwReportLineGroupImp& lines = *lineGroup;
    int32_t depth = 0;
    for (int32_t i = openIndex + 1; i < lines.GetLineCount(); ++i) {
        if (i < 0)
            continue;
        const int32_t kind = KindAt(lines, i);
        if (XiRwIsOpenKind(kind)) {
            ++depth;
        } else if (kind == kRwLineQueryClose) {
            if (depth == 0) {
                lines.GetLineAt(out, i);
                return;
            }
            --depth;
        }
    }
}

void XiRwReportImp::DrawPageBitmap(XinWindow* window) const {
    if (pageBitmap.IsEmpty() || !window)
        return;
    auto xiWindow = XiMake<XiWindowImp>(window);
    XiDrawContext context(xiWindow);
    XiRect rect;
    // The rectangle takes the height before the width. It serves as both clip and target, so
    // drawing stays within the bitmap's own size.
    rect.Set(0, 0, pageBitmap->GetHeight(), pageBitmap->GetWidth());
    context.SetClipRect(rect);
    context.DrawBitmap(*pageBitmap, rect);
}
