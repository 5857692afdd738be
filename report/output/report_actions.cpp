/*
 * Turns the report statements of a script into runs of a report. Each action reads its properties
 * from the resource reader when it is constructed, binds its expressions and resolves its views in
 * Bind, and evaluates the expressions only in Execute, where it makes a new report and hands it to
 * RunByMode with the mode of that statement. The preview, text export and PDF actions build on the
 * print action, sharing its property reader, its view list and its report maker. Bind has to come
 * before Execute, because the view list is filled there. Execute returns kXiExecuteGoOn on every
 * path, so a failed or cancelled output does not stop the script.
 */
#include "report/output/report_actions.h"

#include <unistd.h>

#include <QPageSize>
#include <QPrinter>

#include <cstdio>
#include <string>

#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/views/view.h"
#include "platform/gdi/printer.h"
#include "platform/os/text_1252.h"
#include "platform/ui/print_dialog.h"
#include "report/doc/report.h"
#include "report/doc/report_makers.h"
#include "runtime/app/application.h"
#include "runtime/app/error_receivers.h"
#include "script/actions/statement_support.h"
#include "script/model/action_factory.h"
#include "xi/classes/application.h"
#include "xin/dialogs.h"
#include "xin/printing/written_pdf.h"

namespace {

constexpr XiResKeywordId kKwReportFile = 3058;
constexpr XiResKeywordId kKwViewName = 3152;
// Treated exactly as 3152: both add to the same view list, so a node may use either or both.
constexpr XiResKeywordId kKwViewNameToo = 3350;
constexpr XiResKeywordId kKwInheritViews = 3360;
constexpr XiResKeywordId kKwUnused3452 = 3452;
constexpr XiResKeywordId kKwPrinterName = 3936;
constexpr XiResKeywordId kKwPaperWidth = 3224;
constexpr XiResKeywordId kKwPaperHeight = 3225;
constexpr XiResKeywordId kKwCopies = 3579;
constexpr XiResKeywordId kKwOrientation = 3482;
constexpr XiResKeywordId kKwShowDialog = 3178;
constexpr XiResKeywordId kKwUnused3100 = 3100;
constexpr XiResKeywordId kKwIgnored3433 = 3433;
constexpr XiResKeywordId kKwOutputFile = 3993;
constexpr XiResKeywordId kKwPromptForFile = 3080;
constexpr int32_t kErrDialog = 106;

// The callback returns true once it has taken the current property; false makes the reader report
// it as unknown. A property that is accepted but ignored must therefore still return true.
template <class Reader> void ReadProperties(XiResourceImp& reader, Reader&& read) {
    if (!reader.ExpectComposite())
        return;
    while (reader.Next())
        if (!read())
            reader.ReportUnknownProperty();
}

// An argument that was not given leaves the value unset, and an evaluated one may still be null,
// so callers test IsSet before IsNull and only then convert.
XiValue ValueOf(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context) {
    XiValue value;
    if (!argument.IsEmpty())
        argument.Evaluate(value, XiResVariableContext(context), false);
    return value;
}

// Not given, unset and null all come out as the empty string; callers cannot tell them apart from
// the result.
XiString TextOf(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context) {
    const XiValue value = ValueOf(argument, context);
    return value.IsSet() && !value->IsNull() ? value.AsString() : XiString();
}

// An argument that was not given counts as bound. The member functions call this as ::Bind, since
// the plain name would find their own Bind first.
bool Bind(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context) {
    return argument.IsEmpty() || XiBindStatementArgument(argument, XiResVariableContext(context));
}

// Each instantiation is a plain function of the form RegisterAction takes. The action reads its
// properties in its constructor, so it is complete when returned.
template <class Action> XiResActionImp* Create(XiResourceImp& reader, const XiResVariableContext&) {
    return new Action(reader);
}

XiResActionImp* CreateDesign(XiResourceImp& reader, const XiResVariableContext&) {
    // The statement has no properties: its node is passed over.
    const XiResNode& current = reader.GetCurrent();
    // Only a composite node that yields a first entry has anything to pass over; otherwise the
    // reader stays with the current node.
    if (current.IsSet() && current->GetKind() == kXiKindComposite && reader.Next()) {
        reader.SkipRest();
        (void)reader.Next();
    }
    return new XiRwActionDesignImp();
}

// Copies the bytes by length without converting the character set.
std::string Latin(const XiString& text) {
    return std::string(text.c_str(), static_cast<size_t>(text.GetLength()));
}

} // namespace

// ---- Print ----

XiRwActionPrintImp::XiRwActionPrintImp(XiResourceImp& reader) {
    ReadProperties(reader, [&]() { return ReadPrintProperty(reader); });
}

// Shared by the derived actions, which try their own keywords first and pass the rest here. False
// means that the keyword belongs to none of them.
bool XiRwActionPrintImp::ReadPrintProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kKwViewName:
    case kKwViewNameToo:
        views.AddFromNode(reader);
        return true;
    case kKwInheritViews:
        views.SetInherit(reader.GetBoolean());
        return true;
    // Accepted without reading its value, so that it is not reported as unknown.
    case kKwIgnored3433:
        return true;
    default:
        break;
    }
    // Built on each call because it holds the addresses of this object's own expressions.
    const std::pair<XiResKeywordId, ActionExpression*> arguments[] = {
        {kKwReportFile, &reportFile}, {kKwUnused3452, &unused3452}, {kKwPrinterName, &printerName},
        {kKwPaperWidth, &paperWidth}, {kKwPaperHeight, &paperHeight}, {kKwCopies, &copies},
        {kKwOrientation, &orientation}, {kKwShowDialog, &showDialog}, {kKwUnused3100, &unused3100}};
    for (const auto& [keyword, argument] : arguments) {
        if (keyword == reader.GetKeywordId()) {
            argument->Read(reader);
            return true;
        }
    }
    return false;
}

void XiRwActionPrintImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    (void)::Bind(reportFile, context);
    // The views must be resolved before they are counted and fetched below.
    views.Resolve(XiResVariableContext(context));
    // A new list for each Bind, so binding again does not add the same views twice. Views that
    // come back unset are left out.
    viewList_ = XiMake<XiDbViewListImp>();
    for (int32_t i = 0; i < views.GetViewCount(); ++i) {
        XiDbView view;
        views.GetView(view, i);
        if (view.IsSet())
            viewList_->Add(view);
    }
    for (ActionExpression* argument :
         {&printerName, &paperWidth, &paperHeight, &copies, &orientation, &showDialog, &unused3100, &unused3452})
        (void)::Bind(*argument, context);
}

XiHandle<XiRwReportImp> XiRwActionPrintImp::MakeReport() const {
    // Makes a report whether or not a file was named; the Execute methods test reportFile first.
    // Without a Bind there is no list, and the report is made without views.
    return viewList_.IsSet() ? XiMake<XiRwReportImp>(viewList_, uint8_t{0}) : XiMake<XiRwReportImp>(uint8_t{0});
}

XiString XiRwActionPrintImp::ReportFileName(const XiHandle<XiResVariableContextImp>& context) {
    return TextOf(reportFile, context);
}

ExecuteStatus XiRwActionPrintImp::Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue&) {
    if (reportFile.IsEmpty())
        return kXiExecuteGoOn;
    const auto report = MakeReport();
    const XiString name = ReportFileName(context);
    std::string printerText = printerName.IsEmpty() ? std::string() : Latin(TextOf(printerName, context));
    double width = 0;
    double height = 0;
    // Both sizes stay 0 unless both are given, and the page size is set only when both are above
    // 0. With 8.5 and 11 the page becomes 8.5 by 11 inches; with 8.5 alone the printer keeps its
    // own size.
    if (!paperWidth.IsEmpty() && !paperHeight.IsEmpty()) {
        const XiValue w = ValueOf(paperWidth, context);
        const XiValue h = ValueOf(paperHeight, context);
        width = w.IsSet() && !w->IsNull() ? w.AsDouble() : 0;
        height = h.IsSet() && !h->IsNull() ? h.AsDouble() : 0;
    }
    // 0 stands for no count: the dialog then starts at 1, and without the dialog the printer keeps
    // its own count.
    int32_t copyCount = 0;
    if (!copies.IsEmpty()) {
        const XiValue value = ValueOf(copies, context);
        copyCount = value.IsSet() && !value->IsNull() ? value.AsLongInt() : 0;
    }
    bool ask = false;
    if (!showDialog.IsEmpty()) {
        const XiValue value = ValueOf(showDialog, context);
        ask = value.IsSet() && !value->IsNull() && value.AsShortInt() != 0;
    }
    if (ask) {
        // The print dialog chooses the printer and the copies.
        plat::PRINTDLG dialog;
        dialog.device_name = printerText;
        dialog.nCopies = static_cast<plat::WORD>(copyCount > 0 ? copyCount : 1);
        if (!plat::PrintDlg(&dialog))
            return kXiExecuteGoOn;
        // The printer is opened below by its name, so the device context that came with the dialog
        // is not needed and is released here.
        if (dialog.hDC)
            (void)plat::DeleteDC(dialog.hDC);
        // The dialog's answer replaces both the printer name and the count of the statement.
        printerText = dialog.device_name;
        copyCount = dialog.nCopies;
    }
    // The report gets only a raw pointer, so the printer has to stay alive until RunByMode
    // returns.
    const std::unique_ptr<QPrinter> printer = plat::MakeQtPrinter(printerText);
    if (width > 0 && height > 0)
        printer->setPageSize(QPageSize(QSizeF(width, height), QPageSize::Inch));
    if (copyCount > 0)
        printer->setCopyCount(copyCount);
    (void)report->RunByMode(XiString(), name, kRwRunPrint, XiString(), printer.get());
    return kXiExecuteGoOn;
}

bool XiRwActionPrintImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, Create<XiRwActionPrintImp>);
}

// ---- Preview ----

ExecuteStatus XiRwActionPreviewImp::Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue&) {
    if (reportFile.IsEmpty())
        return kXiExecuteGoOn;
    const auto report = MakeReport();
    (void)report->RunByMode(XiString(), ReportFileName(context), kRwRunPreview, XiString(), nullptr);
    return kXiExecuteGoOn;
}

bool XiRwActionPreviewImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, Create<XiRwActionPreviewImp>);
}

// ---- Export ----

XiRwActionExportImp::XiRwActionExportImp(XiResourceImp& reader) {
    ReadProperties(reader, [&]() {
        if (reader.GetKeywordId() == kKwOutputFile) {
            outputFile.Read(reader);
            return true;
        }
        return ReadPrintProperty(reader);
    });
}

void XiRwActionExportImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    XiRwActionPrintImp::Bind(context);
    (void)::Bind(outputFile, context);
}

ExecuteStatus XiRwActionExportImp::Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue&) {
    if (reportFile.IsEmpty())
        return kXiExecuteGoOn;
    const auto report = MakeReport();
    const XiString name = ReportFileName(context);
    const XiString output = TextOf(outputFile, context);
    // The printer name, paper size and copies that the shared reader accepts are not evaluated for
    // an export.
    const std::unique_ptr<QPrinter> printer = plat::MakeQtPrinter(std::string());
    (void)report->RunByMode(XiString(), name, kRwRunTextExport, output, printer.get());
    return kXiExecuteGoOn;
}

bool XiRwActionExportImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, Create<XiRwActionExportImp>);
}

// ---- WritePDF ----

namespace {

// The statement's answer, for a caller that asks for one.
void AnswerWritten(const XiValue& result, bool written) {
    // The parameter is const, so the assignment goes through a temporary copy of it. An unset
    // result means that nobody asked for the answer.
    if (result.IsSet())
        XiValue(result).AssignValue(XiValue(written));
}

} // namespace

XiRwActionWritePDFImp::XiRwActionWritePDFImp(XiResourceImp& reader) {
    ReadProperties(reader, [&]() {
        switch (reader.GetKeywordId()) {
        case kKwOutputFile:
            outputFile.Read(reader);
            return true;
        case kKwPromptForFile:
            promptForFile = reader.GetBoolean() ? 1 : 0;
            return true;
        default:
            return ReadPrintProperty(reader);
        }
    });
}

void XiRwActionWritePDFImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    XiRwActionPrintImp::Bind(context);
    (void)::Bind(outputFile, context);
}

ExecuteStatus XiRwActionWritePDFImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                             const XiValue& result) {
    // Answered first, so that each early return below leaves false behind.
    AnswerWritten(result, false);
    if (reportFile.IsEmpty())
        return kXiExecuteGoOn;
    const auto report = MakeReport();
    const XiString name = ReportFileName(context);
    const std::unique_ptr<QPrinter> printer = plat::MakeQtPrinter(std::string());
    XiString output = TextOf(outputFile, context);
    if (promptForFile) {
        XiApplication* application = XiApplication::Get();
        XiString current;
        // Remembered so that it can be put back after each showing of the dialog, which also opens
        // there each time.
        const bool known = XinDirectoryGetCurrent(current);
        // Ends with an accepted path, a cancelled dialog or no application. The output name
        // changes only on acceptance, so each new round offers the same name as the first.
        for (;;) {
            if (!application)
                return kXiExecuteGoOn;
            XinFileSpec request{};
            request.type = "pdf";
            request.no_overwrite_prompt = 1;
            std::snprintf(request.directory, sizeof request.directory, "%s", current.c_str());
            std::snprintf(request.name, sizeof request.name, "%s", output.IsEmpty() ? "report.pdf" : output.c_str());
            const int32_t answer = application->ChooseFile(&request, "Save report as...", 1);
            if (known)
                (void)XinDirectorySetCurrent(current);
            // 1 leaves the statement with the answer false, 0 goes on with the chosen file, and
            // other answers show the dialog again.
            if (answer == 1)
                return kXiExecuteGoOn;
            if (answer != 0)
                continue;
            std::string path = request.directory;
            // The directory may come with or without its final slash: "/tmp" and "/tmp/" with
            // "a.pdf" both give "/tmp/a.pdf". An empty directory leaves the bare name.
            if (!path.empty() && path.back() != '/')
                path += '/';
            path += request.name;
            // Only a file that exists and cannot be written is turned down here. A new name
            // passes, so a directory that refuses it shows only when the report runs.
            if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
                XiString text;
                LookupString(text, kXiMsgFileNotWritable, XiString(path.c_str()));
                XiCvErrorDialogImp dialog;
                (void)dialog.Report(kErrDialog, text);
                continue;
            }
            output = XiString(path.c_str());
            break;
        }
    }
    // Only an orientation known without running anything turns the page.
    if (!orientation.IsEmpty() && orientation.Bound->IsConstant()) {
        const XiValue value = ValueOf(orientation, context);
        if (value.IsSet() && !value->IsNull()) {
            // Text is compared by name and everything else as a number: "Landscape" and the number
            // 2 turn the page, while the text "2" and the number 1 do not.
            const bool text = value->GetTypeCode() == kXiTypeString || value->GetTypeCode() == kXiTypeVarString;
            const bool landscape = text ? value.AsString().Compare("LANDSCAPE", true) == 0
                                        : value.AsDouble() == 2;
            if (landscape)
                printer->setPageOrientation(QPageLayout::Landscape);
        }
    }
    const bool ran = report->RunByMode(XiString(), name, kRwRunPdf, output, printer.get());
    // A printer whose file could not be opened ends in its error state.
    const bool printed = ran && printer->printerState() != QPrinter::Error;
    // With a file name, a successful run is not enough: the file itself is checked, under its name
    // converted to UTF-8. Without one there is no file to check, and the printer's state decides.
    AnswerWritten(result, printed && (output.IsEmpty() || XinPdfIsWhole(plat::Utf8From1252(output.c_str()))));
    return kXiExecuteGoOn;
}

bool XiRwActionWritePDFImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, Create<XiRwActionWritePDFImp>);
}

// ---- Design ----

ExecuteStatus XiRwActionDesignImp::Execute(const XiHandle<XiResVariableContextImp>&, const XiValue&) {
    const XiCvErrorCollectGuard collect;
    const XiRwReportMakers& makers = XiRwGetReportMakers();
    // The designer is reached through a registered maker, which may be absent; the statement then
    // only warns.
    if (makers.designer)
        makers.designer(XiString());
    else
        XiRwWarning(XiString("The report designer is not available."));
    return kXiExecuteGoOn;
}

bool XiRwActionDesignImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateDesign);
}

// Each Register call stands before "&& all", so it runs even after an earlier one failed. If Print
// fails, Preview, Export and WritePDF are still registered, and the result is false.
bool XiRwRegisterReportActions() {
    bool all = XiRwActionDesignImp::Register(3995);
    all = XiRwActionPrintImp::Register(3996) && all;
    all = XiRwActionPreviewImp::Register(3997) && all;
    all = XiRwActionExportImp::Register(3998) && all;
    all = XiRwActionWritePDFImp::Register(3060) && all;
    return all;
}
