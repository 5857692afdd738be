/*
 * Four script statements act on a graph control: print it, set its zoom, save it as a picture, and
 * print it into a PDF file. Each reads its definition node when built, looks up its graph in Bind
 * and works in Execute, which does nothing while there is no graph. Printing on paper and into PDF
 * share PrintOn and differ in how the print record is made; the caller creates and destroys that
 * record. A failed job or save becomes a note, and the script goes on.
 */
#include "runtime/windows/actions/graph_actions.h"

#include <cassert>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "platform/os/text_1252.h"
#include "runtime/app/application.h"
#include "runtime/controls/graph_control.h"
#include "runtime/windows/interface.h"
#include "script/actions/statement_results.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "xi/controls/progress_bar.h"
#include "xin/app.h"
#include "xin/geometry.h"
#include "xin/printing/bitmap_window.h"
#include "xin/printing/print.h"
#include "xin/printing/written_pdf.h"

namespace {

// Top to right must stay consecutive and in this order: the print-to-file statement turns such an
// id into an array index by subtracting kKwTop.
enum : XiResKeywordId {
    kKwGraphId = 3004,
    kKwTop = 1513,
    kKwLeft = 1514,
    kKwBottom = 1515,
    kKwRight = 1516,
    kKwPrinterName = 3936,
    kKwCopies = 3579,
    kKwOrientation = 3482,
    kKwPrintDialog = 3178,
    kKwPercent = 3570,
    kKwFileName = 3058,
};

// The zoom percents and their steps.
constexpr int32_t kZoomPercents[] = {25, 50, 100, 200, 400};

// Gives the index of an exact match in the table: 200 gives 3, 150 gives -1. The loop bound has to
// equal the number of table entries, and SetZoom receives the index, so the order of the table
// matters too.
int32_t ZoomStep(int32_t percent) {
    for (int32_t step = 0; step < 5; ++step)
        if (kZoomPercents[step] == percent)
            return step;
    return -1;
}

// Reads every property of the statement's node; what read does not take is
// reported. The statement is held meanwhile.
template <class Read> void ReadNode(XiResActionImp& statement, XiResourceImp& reader, Read read) {
    statement.IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!read(reader))
                reader.ReportUnknownProperty();
    }
    statement.DecRef();
}

void BindOrDrop(ActionExpression& expression, const XiHandle<XiResVariableContextImp>& context) {
    // An expression that was not given is left alone. One that fails to bind is replaced by an
    // empty one, and the IsEmpty tests in Execute then treat it as not given: copies that do not
    // bind leave the initial value of the print setup.
    if (!expression.Defined.IsEmpty() && !expression.Bind(XiResScope(context), XiHandle<XiExprParserImp>()))
        expression.Set(XiExpr());
}

// The graph of the id in the interface of the context; null when there is
// no interface, no control of the id, or one of another kind. interface
// tells whether an interface was found.
XiCvGraphImp* FindGraph(const XiHandle<XiResVariableContextImp>& context, int32_t id, XiCvGraphImp* kept,
                        bool& interface) {
    XiCvInterfaceImp* itf = FindInterfaceOf(context.Get());
    interface = itf != nullptr;
    // Each miss hands back kept, the caller's present graph: null on a first bind, but the graph
    // found earlier when a later bind finds none.
    if (!itf)
        return kept;
    XiHandle<XiControlImp> found;
    itf->FindById(found, id);
    if (found.IsSet() && found->IsKindOf(XiCvGraphImp::StaticTypeId()))
        return static_cast<XiCvGraphImp*>(found.Get());
    return kept;
}

void Note(const XiString& text) {
    ReportActionNote(106, text);
}

} // namespace

// --- Print ---------------------------------------------------------------------------------

XiCvActionPrintGraphImp::XiCvActionPrintGraphImp(XiResourceImp& reader) {
    ReadNode(*this, reader, [this](XiResourceImp& r) { return ReadProperty(r); });
}

XiCvActionPrintGraphImp::XiCvActionPrintGraphImp(const XiCvActionPrintGraphImp& other)
    : XiResActionImp(other), printer_(other.printer_), copies_(other.copies_),
      orientation_(other.orientation_), dialog_(other.dialog_), graphId_(other.graphId_), top_(other.top_),
      left_(other.left_), bottom_(other.bottom_), right_(other.right_) {}

bool XiCvActionPrintGraphImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kKwPrinterName:
        printer_.Read(reader);
        return true;
    case kKwCopies:
        copies_.Read(reader);
        return true;
    case kKwOrientation:
        orientation_.Read(reader);
        return true;
    case kKwPrintDialog:
        dialog_.Read(reader);
        return true;
    case kKwGraphId:
        graphId_ = reader.GetInteger();
        return true;
    case kKwTop:
        top_ = reader.GetInteger();
        return true;
    case kKwLeft:
        left_ = reader.GetInteger();
        return true;
    case kKwBottom:
        bottom_ = reader.GetInteger();
        return true;
    case kKwRight:
        right_ = reader.GetInteger();
        return true;
    default:
        return false;
    }
}

void XiCvActionPrintGraphImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    if (!FindInterfaceOf(context.Get()))
        return;
    for (ActionExpression* expression : {&printer_, &copies_, &orientation_, &dialog_})
        BindOrDrop(*expression, context);
    bool interface = false;
    graph_ = FindGraph(context, graphId_, graph_, interface);
}

ExecuteStatus XiCvActionPrintGraphImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                               const XiValue& result) {
    (void)result;
    if (!graph_)
        return kXiExecuteGoOn;
    XinPrintSetup setup;
    XinPrintRecordInit(&setup);
    if (!printer_.IsEmpty()) {
        const XiString name = XiArgumentText(printer_, context);
        // The name is cut to the size of the field. strncpy adds no terminator when the source
        // fills the count, so the last byte is set by hand.
        std::strncpy(setup.printer_name, name.c_str(), sizeof(setup.printer_name) - 1);
        setup.printer_name[sizeof(setup.printer_name) - 1] = 0;
    }
    if (!copies_.IsEmpty())
        setup.copies = XiArgumentLong(copies_, context);
    if (!orientation_.IsEmpty())
        setup.landscape = XiArgumentLong(orientation_, context) == 2 ? 1 : 0;
    // Narrowed to the low 16 bits: -1 arrives as 65535 and 65536 as 0.
    if (!dialog_.IsEmpty())
        setup.show_dialog = static_cast<uint16_t>(static_cast<int16_t>(XiArgumentLong(dialog_, context)));
    XinPrinterRecord* record = XinPrintRecordCreate(&setup);
    if (!record)
        return kXiExecuteGoOn; // no printer, or the dialog was cancelled
    // PrintOn only uses the record; it stays owned here and is destroyed after the print window is
    // gone.
    PrintOn(record);
    XinPrintRecordDestroy(record);
    return kXiExecuteGoOn;
}

void XiCvActionPrintGraphImp::PrintOn(XinPrinterRecord* record) {
    assert(graph_ && record && "printing starts with the bound graph and a print record");
    // The graph_ member is not counted, so this handle keeps the graph alive until the job has
    // ended.
    XiHandle<XiControlImp> keep(graph_);
    XinWindow* window = XinPrintWindowCreate(record, kXiGraphPrintTitle);
    if (!window) {
        Note(XiString("The graph could not be printed: the print job did not start."));
        return;
    }
    int32_t height = 0, width = 0;
    XinPrintRecordMetricsGet(record, &height, &width, nullptr, nullptr);
    // A bottom or right of 1 or more is a position on the page; a smaller one is added to the page
    // size. With a height of 3000, bottom 500 stays 500, 0 gives 3000 and -100 gives 2900. Top and
    // left are taken as they are.
    XiRect target{top_, left_, bottom_ >= 1 ? bottom_ : height + bottom_,
                  right_ >= 1 ? right_ : width + right_};
    // Paired with EndPrint below, which has to be reached even when a page fails; the loop
    // therefore leaves by break and not by return.
    graph_->PrepareForPrint(window, target);
    bool more = true;
    bool failed = false;
    while (more) {
        // A page that does not start would be asked for again and again.
        if (!XinPrintPageStart(record, &window)) {
            failed = true;
            break;
        }
        // A page may come in several bands. PrintPage runs once for each with the same target, so
        // it must not move on by itself; NextPrintPage does that after the page has ended and
        // tells whether another follows.
        while (XinPrintBandNext())
            graph_->PrintPage(window, target);
        (void)XinPrintPageEnd(record);
        more = graph_->NextPrintPage();
    }
    graph_->EndPrint();
    if (failed)
        XinPrintWindowAbortMark(window);
    XinPrintWindowDestroy(window);
    if (failed)
        Note(XiString("The graph could not be printed: a page did not start; the print job was ended."));
}

void XiCvActionPrintGraphImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionPrintGraphImp>(*this);
}

// --- Zoom ----------------------------------------------------------------------------------

XiCvActionZoomGraphImp::XiCvActionZoomGraphImp(XiResourceImp& reader) {
    ReadNode(*this, reader, [this](XiResourceImp& r) {
        switch (r.GetKeywordId()) {
        case kKwGraphId:
            graphId_ = r.GetInteger();
            return true;
        case kKwPercent:
            percent_ = r.GetInteger();
            // Returning true after a bad value keeps ReadNode from also reporting the property as
            // unknown. A percent of 150 stays stored, and Execute finds no step for it.
            if (ZoomStep(percent_) < 0)
                r.ReportBadValue(); // kept: executing it does nothing
            return true;
        default:
            return false;
        }
    });
}

XiCvActionZoomGraphImp::XiCvActionZoomGraphImp(const XiCvActionZoomGraphImp& other)
    : XiResActionImp(other), graphId_(other.graphId_), percent_(other.percent_) {}

void XiCvActionZoomGraphImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    bool interface = false;
    graph_ = FindGraph(context, graphId_, graph_, interface);
}

ExecuteStatus XiCvActionZoomGraphImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                              const XiValue& result) {
    (void)context;
    (void)result;
    const int32_t step = ZoomStep(percent_);
    if (graph_ && step >= 0)
        graph_->SetZoom(step);
    return kXiExecuteGoOn;
}

void XiCvActionZoomGraphImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionZoomGraphImp>(*this);
}

// --- Print to file -------------------------------------------------------------------------

XiCvActionGraphPrintToFileImp::XiCvActionGraphPrintToFileImp(XiResourceImp& reader) {
    ReadNode(*this, reader, [this](XiResourceImp& r) {
        const XiResKeywordId id = r.GetKeywordId();
        if (id == kKwGraphId) {
            graphId_ = r.GetInteger();
        } else if (id >= kKwTop && id <= kKwRight) {
            // Ids 1513 to 1516 map to indexes 0 to 3, so bottom, 1515, lands in edges_[2]. The
            // range test keeps the index inside the array.
            edges_[id - kKwTop] = r.GetInteger();
        } else if (id == kKwFileName) {
            file_.Read(r);
        } else {
            return false;
        }
        return true;
    });
}

XiCvActionGraphPrintToFileImp::XiCvActionGraphPrintToFileImp(const XiCvActionGraphPrintToFileImp& other)
    : XiResActionImp(other), graphId_(other.graphId_), file_(other.file_) {
    for (int32_t i = 0; i < 4; ++i)
        edges_[i] = other.edges_[i];
}

void XiCvActionGraphPrintToFileImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    if (!FindInterfaceOf(context.Get()))
        return;
    BindOrDrop(file_, context);
    bool interface = false;
    graph_ = FindGraph(context, graphId_, graph_, interface);
}

ExecuteStatus XiCvActionGraphPrintToFileImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                     const XiValue& result) {
    (void)result;
    if (!graph_ || file_.IsEmpty())
        return kXiExecuteGoOn;
    const XiString file = XiArgumentText(file_, context);
    // An expression can be present and still evaluate to an empty name; nothing is saved or
    // reported then.
    if (file.IsEmpty())
        return kXiExecuteGoOn;
    XinWindow* window = XiControlWindow(*graph_);
    // The area is taken in the client area the control draws in.
    const XiRect area = graph_->GetGraphArea(3);
    // The same area moved to the origin, so the picture keeps its size: top 10, left 20, bottom
    // 210, right 320 give 0, 0, 200, 300.
    XiRect size{0, 0, area.bottom - area.top, area.right - area.left};
    bool saved = false;
    if (window) {
        // The update comes first so that painting still due gets into the picture. Without a
        // window, saved stays false and the note below is written.
        XinWindowUpdate(window);
        saved = XinWindowSnapshotSave(window, file.c_str(), &area, &size) != 0;
    }
    if (!saved) {
        XiString message("The picture of the graph could not be saved in ");
        message.Append(file);
        message.Append(XiString("."));
        Note(message);
    }
    return kXiExecuteGoOn;
}

void XiCvActionGraphPrintToFileImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionGraphPrintToFileImp>(*this);
}

// --- Print to PDF --------------------------------------------------------------------------

XiCvActionGraphPrintToPDFImp::XiCvActionGraphPrintToPDFImp(XiResourceImp& reader)
    : XiCvActionPrintGraphImp(NoRead{}) {
    // The base was built with NoRead because its reading constructor would walk the node itself
    // and report the file name as unknown. One pass here takes both sets of properties.
    ReadNode(*this, reader, [this](XiResourceImp& r) {
        if (r.GetKeywordId() == kKwFileName) {
            file_.Read(r);
            return true;
        }
        return ReadProperty(r);
    });
}

XiCvActionGraphPrintToPDFImp::XiCvActionGraphPrintToPDFImp(const XiCvActionGraphPrintToPDFImp& other)
    : XiCvActionPrintGraphImp(other), file_(other.file_) {}

void XiCvActionGraphPrintToPDFImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    XiCvActionPrintGraphImp::Bind(context);
    BindOrDrop(file_, context);
}

ExecuteStatus XiCvActionGraphPrintToPDFImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                    const XiValue& result) {
    (void)result;
    if (!GetGraph() || file_.IsEmpty())
        return kXiExecuteGoOn;
    const XiString file = XiArgumentText(file_, context);
    char* error = nullptr;
    int32_t size = 0;
    XinPrinterRecord* record = XinPrintRecordCreateForFile(&size, file.c_str(), &error);
    // A record can exist and still not be valid. Printing needs both, while destroying it below
    // depends only on its existence.
    const bool valid = record && XinPrintRecordIsValid(record);
    if (valid) {
        PrintOn(record);
    } else {
        // The PDF component answers with a text; its presence is the code.
        const int32_t code = error ? 1 : 0;
        XiString message;
        if (code != 0)
            LookupString(message, kXiMsgPdfNotWrittenWhy, code);
        else
            LookupString(message, kXiMsgPdfNotWritten);
        Note(message);
    }
    XinMemoryFree(error);
    if (record)
        XinPrintRecordDestroy(record);
    // The record writes the document as it goes, and the PDF writer ends it
    // as done past a full disk: a file cut short is a PDF not written, not
    // one left under the user's name.
    std::error_code ignored;
    const std::string written = plat::Utf8From1252(file.c_str());
    // A record that could not be used was reported above, and a job that left no file adds no note
    // here. exists is given an error code so that it does not throw.
    if (valid && std::filesystem::exists(written, ignored) && !XinKeepPdfIfWhole(written)) {
        XiString message;
        LookupString(message, kXiMsgPdfNotWritten);
        Note(message);
    }
    return kXiExecuteGoOn;
}

// The inherited Clone would make a plain print statement out of this one and lose the file name,
// so the class needs its own.
void XiCvActionGraphPrintToPDFImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionGraphPrintToPDFImp>(*this);
}

bool RegisterGraphStatements() {
    // Registration stops at the first failure and gives false; statements registered before it are
    // not taken back here.
    return RegisterAction(kXiKwGraphPrintToPdf, XiCreateStatement<XiCvActionGraphPrintToPDFImp>) &&
           RegisterAction(kXiKwGraphPrintToFile, XiCreateStatement<XiCvActionGraphPrintToFileImp>) &&
           RegisterAction(kXiKwGraphPrint, XiCreateStatement<XiCvActionPrintGraphImp>) &&
           RegisterAction(kXiKwGraphZoom, XiCreateStatement<XiCvActionZoomGraphImp>);
}
