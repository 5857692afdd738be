/*
 * Runs a report like a small interpreter: currentLine_ says which line steps next, and the open
 * queries form a stack with the innermost at index 0. Generate runs to the end, FetchMore a
 * bounded number of steps at a time. Both add one to currentLine_ after each StepOnce, so code
 * that jumps must aim one line before its target. Prepare has to bind the lines before they step.
 * RunByMode loads a report, tries it on a null consumer and then hands it to the maker registered
 * for the mode.
 */
#include <cassert>

#include <QBrush>
#include <QFont>
#include <QPageSize>
#include <QPrinter>

#include "core/xin_services.h"
#include "platform/os/text_1252.h"
#include "report/doc/output_line.h"
#include "report/doc/report.h"
#include "report/doc/report_consumer.h"
#include "report/doc/report_makers.h"
#include "report/doc/report_query.h"
#include "runtime/app/context.h"
#include "xin/dialogs.h"

namespace {

constexpr const char* kUnknownModeText = "Internal error";
constexpr const char* kNoOutputText = "This report output is not available.";

// A refusal of the run modes, through the native layer's message routine.
void ShowPlainError(const char* text) {
    XinDialogWarning("%s", text);
}

} // namespace

// A reference count of one is marker_ itself. With a higher count someone still holds the last
// marker, and restarting it would change the line they kept.
bool XiRwReportImp::Emit(const XiHandle<XiRwReportConsumerImp>& consumer, uint32_t kind, uint16_t level) {
    // A query closes once per row: its end-of-pass marker is made again in
    // place unless a consumer kept the last one.
    if (marker_.IsSet() && marker_->GetRefCount() == 1)
        marker_->Restart(kind, level, marker_->GetFont(), marker_->GetBrush());
    else
        marker_ = XiMake<XiRwOutputLineImp>(kind, level, QFont(), QBrush());
    return consumer->OutputLine(marker_);
}

bool XiRwReportImp::Prepare(const XiHandle<XiRwReportConsumerImp>& consumer) {
    lineGroup->QueryNames().RemoveAll();
    runContext_ = XiMake<XiCvContextImp>();
    XiHandle<XiCvContextImp> parent;
    GetParentContext(parent);
    if (parent.IsSet())
        runContext_->SetParent(XiResScope(parent));
    // Stops at the first line that fails. Its message is shown and its row pointed out before
    // Reset clears all lines, including those already bound.
    for (int16_t i = 0; i < lineGroup->GetLineCount(); ++i) {
        XiHandle<XiRwReportLineImp> line;
        lineGroup->GetLineAt(line, i);
        if (line->Prepare(consumer, runContext_))
            continue;
        XiRwWarning(line->GetErrorText());
        line->ShowInEditor(consumer);
        Reset();
        return false;
    }
    return true;
}

// Queries that are no nesting level sit on the stack uncounted, so the level may be below the
// stack's depth but not above it.
void XiRwReportImp::CheckRunState() const {
    assert(countedLevel_ >= 0 && countedLevel_ <= queryStack_.GetCount());
    assert(currentLine_ >= 0);
}

bool XiRwReportImp::StepOnce(const XiHandle<XiRwReportConsumerImp>& consumer, bool rewind) {
    CheckRunState();
    if (currentLine_ < lineGroup->GetLineCount()) {
        XiHandle<XiRwReportLineImp> line; // held: a step may change the group
        lineGroup->GetLineAt(line, currentLine_);
        return line->Step(consumer);
    }
    // Past the last line, queries still open are closed one per step. One with a further row sends
    // currentLine_ back into its block; the report ends only when the stack is empty.
    if (queryStack_.GetCount() == 0) {
        finished_ = 1;
        if (rewind)
            currentLine_ = 0;
        return true;
    }
    return CloseTopQuery(consumer);
}

void XiRwReportImp::Generate(const XiHandle<XiRwReportConsumerImp>& consumer) {
    XinCursorWaitBegin();
    finished_ = 0;
    currentLine_ = 0;
    bool failed = false;
    while (!finished_ && !failed) {
        failed = !StepOnce(consumer, false);
        ++currentLine_;
    }
    if (!failed) {
        (void)Emit(consumer, kRwOutEndOfPass, 0); // the closing lines' answers do not matter
        (void)Emit(consumer, kRwOutEndOfReport, 0);
    }
    // A failed step can leave queries open; they are dropped here so that the next run starts with
    // an empty stack at level 0.
    queryStack_.RemoveAll();
    countedLevel_ = 0;
    marker_.Reset();
}

// Neither finished_ nor currentLine_ is reset here, so a call goes on where the one before
// stopped, and takes no step once the report has finished.
void XiRwReportImp::FetchMore(const XiHandle<XiRwReportConsumerImp>& consumer) {
    XinCursorWaitBegin();
    bool stopped = false;
    for (int32_t steps = 0; !finished_ && !stopped && steps < kFetchSteps; ++steps) {
        stopped = !StepOnce(consumer, true);
        ++currentLine_;
    }
}

void XiRwReportImp::Reset() {
    finished_ = 0;
    currentLine_ = 0;
    for (int32_t i = 0; i < lineGroup->GetLineCount(); ++i)
        lineGroup->LineAt(i)->Clear();
}

void XiRwReportImp::OpenQuery(const XiHandle<XiRwQueryImp>& query,
                              const XiHandle<XiRwReportConsumerImp>& consumer) {
    assert(query.IsSet() && "an open line pushes the query it made");
    // Noted before the fetch, because a skip moves currentLine_ away from the open line.
    query->SetStartLine(currentLine_);
    queryStack_.InsertAt(query, 0);
    if (query->IsNestingLevel())
        ++countedLevel_;
    // A query without a row stays on the stack. The skip leads to the close of its own block, and
    // CloseTopQuery takes it off.
    const bool found = query->Fetch(consumer);
    query->SetRowless(!found);
    if (!found)
        SkipToClose();
}

bool XiRwReportImp::IsTopQueryRowless() const {
    return queryStack_.GetCount() > 0 && XiHandle<XiRwQueryImp>::Cast(queryStack_.At(0))->IsRowless();
}

void XiRwReportImp::SkipToClose() {
    const int16_t count = lineGroup->GetLineCount();
    int32_t depth = 0;
    while (true) {
        ++currentLine_;
        if (currentLine_ >= count) {
            // The block has no close line; StepOnce then closes the query as one left open past
            // the end.
            currentLine_ = count;
            return;
        }
        const int32_t kind = lineGroup->LineAt(currentLine_)->GetKind();
        if (XiRwIsOpenKind(kind)) {
            ++depth;
        } else if (kind == kRwLineQueryClose) {
            if (depth == 0) {
                --currentLine_; // the engine's own increment lands on the close
                return;
            }
            --depth;
        }
    }
}

// The marker carries the level before the query is removed: with two counted queries open, closing
// the inner one emits level 2. If the consumer refuses the marker, the query stays on the stack
// and the run stops.
bool XiRwReportImp::CloseTopQuery(const XiHandle<XiRwReportConsumerImp>& consumer) {
    if (queryStack_.GetCount() == 0)
        return true; // nothing open: nothing to close
    const auto query = XiHandle<XiRwQueryImp>::Cast(queryStack_.At(0));
    const bool counted = query->IsNestingLevel();
    if (counted && !Emit(consumer, kRwOutEndOfPass, static_cast<uint16_t>(countedLevel_)))
        return false;
    if (query->Fetch(consumer)) {
        currentLine_ = query->GetStartLine(); // the increment goes on after the open line
        return true;
    }
    // The local handle keeps the query alive while its line lets it go and the stack drops it.
    query->ReleaseFromOwningLine();
    if (counted)
        --countedLevel_;
    queryStack_.RemoveAt(0);
    CheckRunState();
    return true;
}

bool XiRwReportImp::RunByMode(const XiString& dir, const XiString& name, ReportRunMode mode,
                              const XiString& outputName, QPrinter* printer) {
    assert(GetRefCount() > 0 && "a report run by mode is held by a handle");
    if (!Load(dir, name))
        return false;
    const XiHandle<XiRwReportImp> self(this);
    {
        // The dry run: a report that cannot be prepared is not output. A
        // failed first preparation has shown its message; it is not shown twice.
        const auto dry = XiMake<XiRwReportNullImp>(self);
        if (!dry->IsPrepared() || !Prepare(dry))
            return false;
        // Clears what the lines bound for the null consumer, before the real output begins.
        Reset();
    }
    const XiRwReportMakers& makers = XiRwGetReportMakers();
    switch (mode) {
    case kRwRunPrint:
    case kRwRunPdf:
        if (!makers.qtPrint || !printer) {
            ShowPlainError(kNoOutputText);
            return false;
        }
        if (mode == kRwRunPdf) {
            // The output file must not change the paper the printer had.
            const QSizeF paper = printer->pageLayout().pageSize().size(QPageSize::Inch);
            // The name is held in Windows-1252 and goes to Qt by way of UTF-8; a euro sign, byte
            // 80 hex, becomes the three bytes E2 82 AC.
            printer->setOutputFileName(QString::fromStdString(plat::Utf8From1252(outputName.c_str())));
            printer->setPageSize(QPageSize(paper, QPageSize::Inch));
        }
        makers.qtPrint(self, *printer);
        return true;
    case kRwRunTextExport:
        if (!makers.textExport) {
            ShowPlainError(kNoOutputText);
            return false;
        }
        makers.textExport(self, directory, exportCharsPerInch, outputName);
        return true;
    case kRwRunPreview: {
        if (!makers.previewDialog) {
            ShowPlainError(kNoOutputText);
            return false;
        }
        const auto again = XiMake<XiRwReportNullImp>(self);
        if (!again->IsPrepared())
            return false;
        makers.previewDialog(self);
        return true;
    }
    default:
        // A number cast to the mode from outside the enum.
        ShowPlainError(kUnknownModeText);
        return false;
    }
}
