#include "actions/flow/print_actions.h"

#include <cassert>
#include <cstring>

#include "actions/flow/action_support.h"
#include "db/core/db_messages.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/pdf_printer.h"
#include "runtime/windows/references.h"
#include "runtime/windows/window.h"
#include "script/model/action_factory.h"
#include "xi/classes/print_layout.h"
#include "xin/printing/print.h"

using namespace flowact;

namespace {

constexpr XiResKeywordId kKwLayoutName = 3024;
constexpr XiResKeywordId kKwLayoutNameExpression = 3877;
constexpr XiResKeywordId kKwPrinterName = 3936;
constexpr XiResKeywordId kKwCopies = 3579;
constexpr XiResKeywordId kKwOrientation = 3482;
constexpr XiResKeywordId kKwShowDialog = 3178;
constexpr XiResKeywordId kKwOption4 = 3318;
constexpr XiResKeywordId kKwOption5 = 3317;
constexpr XiResKeywordId kKwWindowLayout = 3005;
constexpr XiResKeywordId kKwFileName = 3058;
constexpr XiResKeywordId kKwReset = 3083;

constexpr int32_t kOrientationLandscape = 2;
constexpr int32_t kErrBothNames = 109;

constexpr XiStringId kMsgNoFileName = 3068;
constexpr XiStringId kMsgBothNames = 3234;
constexpr XiStringId kMsgNoWindowLayout = 3292;

// The window's own print layout; empty when the window is not a runtime
// window or has none.
XiHandle<XiPrintImp> OwnLayoutOf(const XiCvInterfaceImp& interface) {
    XiCvWindowImp* window = XiCvWindowOf(&interface);
    return window ? window->GetOwnPrintLayout() : XiHandle<XiPrintImp>();
}

} // namespace

// --- Print -------------------------------------------------------------------------------

XiCvActionPrintImp::XiCvActionPrintImp(XiResourceImp& reader) {
    ReadProperties(reader, [&](XiResKeywordId) { return ReadPrintProperty(reader); });
}

bool XiCvActionPrintImp::ReadPrintProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kKwLayoutName:
        layoutName = reader.GetString();
        reader.MakeErrorReference(namePosition);
        return true;
    case kKwLayoutNameExpression:
        if (!layoutName.IsEmpty()) {
            XiResErrorReference at;
            reader.GetSourceReference(at);
            reader.Report(kErrBothNames, XiCvPlacedMessage(at, kMsgBothNames));
        }
        layoutNameExpression.Read(reader);
        return true;
    case kKwWindowLayout:
        windowLayout = reader.GetBoolean() ? 1 : 0;
        reader.GetSourceReference(windowLayoutPosition);
        return true;
    default:
        return ReadArgument(reader, reader.GetKeywordId(),
                            {{kKwPrinterName, &printerName},
                             {kKwCopies, &copies},
                             {kKwOrientation, &orientation},
                             {kKwShowDialog, &showDialog},
                             {kKwOption4, &option4},
                             {kKwOption5, &option5}});
    }
}

void XiCvActionPrintImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    BindArguments(context, {&option4, &option5, &printerName, &copies, &orientation, &showDialog});
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (!interface)
        return;
    if (windowLayout) {
        layout = OwnLayoutOf(*interface);
        if (layout.IsEmpty()) {
            ReportActionNote(kXiErrRunTime, XiCvPlacedMessage(windowLayoutPosition, kMsgNoWindowLayout));
            return;
        }
    }
    if (layoutName.IsEmpty() && layoutNameExpression.Defined.IsEmpty()) {
        interface->PrintLayouts().Get(layout, 0);
    } else if (!layoutName.IsEmpty()) {
        // The fixed name wins over a computed one (reported while reading):
        // the expression is not bound and not evaluated.
        layoutNameExpression.Bound.Reset();
        interface->PrintLayouts().Find(layout, layoutName);
        if (layout.IsEmpty()) {
            XiString text;
            LookupString(text, kXiMsgUnknownName, layoutName.c_str());
            XiCvReportAt(namePosition, text);
        }
    } else {
        BindArguments(context, {&layoutNameExpression});
    }
}

ExecuteStatus XiCvActionPrintImp::Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue&) {
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (interface && windowLayout) {
        layout = OwnLayoutOf(*interface);
        if (layout.IsEmpty()) {
            ReportActionNote(kXiErrRunTime, XiCvPlacedMessage(windowLayoutPosition, kMsgNoWindowLayout));
            return kXiExecuteGoOn;
        }
    }
    if (interface && !layoutNameExpression.IsEmpty()) {
        const XiString name = TextOf(layoutNameExpression, context);
        interface->PrintLayouts().Find(layout, name);
        if (layout.IsEmpty()) {
            XiString text;
            LookupString(text, kXiMsgUnknownName, name.c_str());
            ReportActionNote(kXiErrRunTime, text);
            return kXiExecuteGoOn;
        }
    }
    if (!interface || layout.IsEmpty())
        return kXiExecuteGoOn;
    // The window and the layout stay while the output runs actions of its own.
    const XiHandle<XiInterfaceImp> window(interface);
    const XiHandle<XiPrintImp> printed(layout);
    if (!interface->CommitFocusedEdit())
        return kXiExecuteGoOn;
    if (!option5.IsEmpty())
        printed->SetLoadedRowsOnly(XiEvaluateCondition(option5, context));
    if (!option4.IsEmpty())
        printed->SetVisibleColumnsOnly(XiEvaluateCondition(option4, context));

    XinPrintSetup setup;
    XinPrintRecordInit(&setup);
    if (!printerName.IsEmpty()) {
        const XiString name = TextOf(printerName, context);
        std::strncpy(setup.printer_name, name.c_str(), sizeof(setup.printer_name) - 1);
        setup.printer_name[sizeof(setup.printer_name) - 1] = 0;
    }
    if (!copies.IsEmpty())
        setup.copies = IntegerOf(copies, context, setup.copies);
    if (!orientation.IsEmpty())
        setup.landscape = IntegerOf(orientation, context, 0) == kOrientationLandscape ? 1 : 0;
    if (!showDialog.IsEmpty())
        setup.show_dialog = static_cast<uint16_t>(IntegerOf(showDialog, context, setup.show_dialog));
    printRecord = &setup;
    Output(window, context);
    printRecord = nullptr;
    return kXiExecuteGoOn;
}

void XiCvActionPrintImp::Output(const XiHandle<XiInterfaceImp>& window,
                                const XiHandle<XiResVariableContextImp>&) {
    // Execute found the layout and set the record for this one output.
    assert(layout.IsSet() && printRecord);
    layout->Print(window, printRecord);
}

bool XiCvActionPrintImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionPrintImp>);
}

// --- PrintPreview -----------------------------------------------------------------------

void XiCvActionPrintPreviewImp::Output(const XiHandle<XiInterfaceImp>& window,
                                       const XiHandle<XiResVariableContextImp>&) {
    assert(layout.IsSet() && printRecord);
    layout->Preview(window, 1, 1);
}

bool XiCvActionPrintPreviewImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionPrintPreviewImp>);
}

// --- PrintToDisk and PrintToPDF ----------------------------------------------------------

XiCvActionPrintToFileBase::XiCvActionPrintToFileBase(XiResourceImp& reader) {
    ReadProperties(reader, [&](XiResKeywordId id) {
        if (id != kKwFileName)
            return ReadPrintProperty(reader);
        fileName.Read(reader);
        return true;
    });
}

void XiCvActionPrintToFileBase::Bind(const XiHandle<XiResVariableContextImp>& context) {
    BindArguments(context, {&fileName});
    XiCvActionPrintImp::Bind(context);
}

void XiCvActionPrintToFileBase::Output(const XiHandle<XiInterfaceImp>& window,
                                       const XiHandle<XiResVariableContextImp>& context) {
    XiCvErrorCollectGuard collecting;
    const XiString file = TextOf(fileName, context);
    if (!file.IsEmpty()) {
        Write(*layout, window, file);
        return;
    }
    XiString text;
    LookupString(text, kMsgNoFileName);
    // Without the argument there is no place to report at: the user is told
    // through the note receiver instead.
    if (fileName.ErrorReceiver.IsEmpty())
        ReportActionNote(kXiErrRunTime, text);
    else
        fileName.ReportError(text);
    if (XiCvApplication* application = XiCvApplication::Get())
        (void)application->FlushCollectedErrors();
}

void XiCvActionPrintToDiskImp::Write(XiPrintImp& printed, const XiHandle<XiInterfaceImp>& window,
                                     const XiString& file) {
    printed.ExportList(window, file);
}

bool XiCvActionPrintToDiskImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionPrintToDiskImp>);
}

void XiCvActionPrintToPDFImp::Write(XiPrintImp& printed, const XiHandle<XiInterfaceImp>& window,
                                    const XiString& file) {
    printed.PrintToPdf(window, file);
}

bool XiCvActionPrintToPDFImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionPrintToPDFImp>);
}

// --- PDFPrinterSetup ---------------------------------------------------------------------

XiCvActionPDFPrinterSetupImp::XiCvActionPDFPrinterSetupImp(XiResourceImp& reader) {
    ReadArguments(reader, {{kKwFileName, &outputFile}, {kKwOrientation, &orientation}},
                  [&](XiResKeywordId id) {
                      if (id != kKwReset)
                          return false;
                      reset = 1; // its value is not read
                      return true;
                  });
}

void XiCvActionPDFPrinterSetupImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    BindArguments(context, {&outputFile, &orientation});
}

ExecuteStatus XiCvActionPDFPrinterSetupImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                    const XiValue&) {
    if (reset) {
        ResetPdfPrinterOptions(nullptr);
        return kXiExecuteGoOn;
    }
    if (outputFile.IsEmpty() || !outputFile.IsEvaluable())
        return kXiExecuteGoOn;
    const XiString file = TextOf(outputFile, context);
    bool landscape = false;
    if (!orientation.IsEmpty() && orientation.IsEvaluable()) {
        const XiValue value = ValueOf(orientation, context);
        landscape = value.IsSet() && !value->IsNull() && value.AsShortInt() == kOrientationLandscape;
    }
    // The driver keeps the settings for the next printout. (No printer
    // record is made to be dropped at once: here a record of the PDF printer
    // is its output file, which it would create and then remove.)
    XiError notes;
    GetActionNoteErrors(notes);
    (void)PresetPdfPrinter(file, landscape, notes);
    return kXiExecuteGoOn;
}

bool XiCvActionPDFPrinterSetupImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionPDFPrinterSetupImp>);
}
