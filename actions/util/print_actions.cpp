#include "actions/util/print_actions.h"

#include <cstring>

#include "actions/util/action_reading.h"
#include "core/blob.h"
#include "core/message_text.h"
#include "core/values/value_type.h"
#include "script/model/action_errors.h"
#include "xi/classes/file_print.h"
#include "xin/image.h"
#include "xin/printing/offscreen.h"
#include "xin/printing/print.h"

namespace {

constexpr XiResKeywordId kKwPath = 3058;
constexpr XiResKeywordId kKwPrinter = 3936;
constexpr XiResKeywordId kKwPrinterName = 3086;
constexpr XiResKeywordId kKwOrientation = 3482;
constexpr XiResKeywordId kKwCopies = 3579;
constexpr XiResKeywordId kKwBitmap = 3452;
constexpr XiResKeywordId kKwMaxWidth = 3984;
constexpr XiResKeywordId kKwMaxHeight = 3985;
constexpr XiResKeywordId kKwResolution = 3989;

constexpr XiStringId kMsgNotABitmap = 3264;
constexpr int32_t kLandscape = 2;
constexpr int32_t kPortrait = 1;

ExecuteStatus Deliver(const XiValue& result, bool flag) {
    XiSetResult(result, XiValue(flag));
    return kXiExecuteGoOn;
}

// Binds the bitmap argument and checks once, in the definition's context,
// that it holds a Binary value; any other is reported and dropped.
void BindBitmap(ActionExpression& bitmap, const XiResVariableContext& context) {
    if (bitmap.IsEmpty() || !XiBindStatementArgument(bitmap, context))
        return;
    const XiValue value = XiArgumentValue(bitmap, context);
    if (value.IsSet() && value->GetTypeCode() == kXiTypeBinary)
        return;
    XiString text;
    LookupString(text, kMsgNotABitmap);
    bitmap.ReportError(text);
    bitmap.Set(XiExpr());
}

// A limit from the argument; absent, or 0 and below, counts as none (0).
int16_t Limit(ActionExpression& argument, const XiResVariableContext& context) {
    if (!UtilUsable(argument))
        return 0;
    const int16_t limit = XiArgumentValue(argument, context).AsShortInt();
    return limit > 0 ? limit : 0;
}

} // namespace

XiBitmapSize XiBitmapFitSize(int16_t width, int16_t height, int16_t maxWidth, int16_t maxHeight) {
    int32_t w = width;
    int32_t h = height;
    if (maxWidth > 0 && w > maxWidth) {
        h = (h * maxWidth + w / 2) / w;
        w = maxWidth;
    }
    if (maxHeight > 0 && h > maxHeight && h > 0) {
        w = (w * maxHeight + h / 2) / h;
        h = maxHeight;
    }
    return {static_cast<int16_t>(w), static_cast<int16_t>(h)};
}

// --- PrintFile -----------------------------------------------------------------------------

XiCvActionPrintFileImp::XiCvActionPrintFileImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    UtilReadOwnValue(reader, path_);
}

void XiCvActionPrintFileImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&path_});
}

ExecuteStatus XiCvActionPrintFileImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    if (path_.IsEmpty())
        return Deliver(result, false);
    auto print = XiMake<XiFilePrintImp>(XiArgumentText(path_, context));
    return Deliver(result, print->Print());
}

// --- FilePrintRaw, FilePrintRawEx ------------------------------------------------------------

XiCvActionFilePrintRawImp::XiCvActionFilePrintRawImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    UtilReadOwnValue(reader, path_);
}

void XiCvActionFilePrintRawImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&path_});
}

void XiCvActionFilePrintRawImp::GetPrinterName(const XiResVariableContext&, XiString& out) {
    out = XiString();
}

ExecuteStatus XiCvActionFilePrintRawImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    if (path_.IsEmpty())
        return Deliver(result, false);
    const XiString path = XiArgumentText(path_, context);
    XiString printer;
    GetPrinterName(context, printer);
    XiError notes;
    GetActionNoteErrors(notes);
    auto print = XiMake<XiFilePrintRawImp>(path, printer, notes);
    return Deliver(result, print->SendRaw());
}

XiCvActionFilePrintRawExImp::XiCvActionFilePrintRawExImp(XiResourceImp& reader)
    : XiCvActionFilePrintRawImp(WithArguments{}) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    UtilReadProperties(reader, {{kKwPath, &path_}, {kKwPrinter, &printer_}});
}

void XiCvActionFilePrintRawExImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&path_, &printer_});
}

void XiCvActionFilePrintRawExImp::GetPrinterName(const XiResVariableContext& context, XiString& out) {
    if (UtilUsable(printer_))
        out = XiArgumentText(printer_, context);
    else
        XiCvActionFilePrintRawImp::GetPrinterName(context, out);
}

// --- PrinterGet ------------------------------------------------------------------------------

XiCvActionPrinterGetImp::XiCvActionPrinterGetImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    UtilReadProperties(reader,
                       {{kKwPrinterName, &printer_}, {kKwOrientation, &orientation_}, {kKwCopies, &copies_}});
}

void XiCvActionPrinterGetImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&printer_, &orientation_, &copies_});
}

ExecuteStatus XiCvActionPrinterGetImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XinPrintSetup setup;
    XinPrintRecordInit(&setup);
    if (UtilUsable(copies_))
        setup.copies = XiArgumentLong(copies_, context);
    if (UtilUsable(orientation_))
        setup.landscape = XiArgumentLong(orientation_, context) == kLandscape ? 1 : 0;
    if (UtilUsable(printer_)) {
        const XiString name = XiArgumentText(printer_, context);
        std::strncpy(setup.printer_name, name.c_str(), sizeof setup.printer_name - 1);
        setup.printer_name[sizeof setup.printer_name - 1] = 0;
    }
    XinPrinterRecord* record = XinPrintRecordCreate(&setup);
    if (!record || setup.status != kXinPrintReady) {
        if (record)
            XinPrintRecordDestroy(record);
        return Deliver(result, false);
    }
    UtilStoreOutput(printer_, context, XiValue(setup.printer_name));
    UtilStoreOutput(orientation_, context, XiValue(setup.landscape == 1 ? kLandscape : kPortrait));
    UtilStoreOutput(copies_, context, XiValue(setup.copies));
    XinPrintRecordDestroy(record);
    return Deliver(result, true);
}

// --- BitmapSave, BitmapLoad ------------------------------------------------------------------

XiCvActionBitmapSaveImp::XiCvActionBitmapSaveImp(XiResourceImp& reader) {
    UtilReadProperties(reader, {{kKwPath, &path_},
                                {kKwBitmap, &bitmap_},
                                {kKwMaxWidth, &maxWidth_},
                                {kKwMaxHeight, &maxHeight_},
                                {kKwResolution, &resolution_}});
}

void XiCvActionBitmapSaveImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&path_, &maxWidth_, &maxHeight_, &resolution_});
    BindBitmap(bitmap_, context);
}

ExecuteStatus XiCvActionBitmapSaveImp::Execute(const XiResVariableContext& context, const XiValue&) {
    if (bitmap_.IsEmpty())
        return kXiExecuteGoOn;
    const XiValue value = XiArgumentValue(bitmap_, context);
    if (value.IsEmpty() || value->IsNull() || value->GetTypeCode() != kXiTypeBinary)
        return kXiExecuteGoOn;
    const XiHandle<XiBlobImp> blob = value->GetBlob();
    // The bytes come from the script: only a complete bitmap is read.
    if (blob.IsEmpty() || blob->GetSize() == 0 || !XinBitmapDIBFits(blob->GetData(), blob->GetSize()))
        return kXiExecuteGoOn;
    plat::CBitmap* bitmap = XinBitmapFromDIB(0, blob->GetData());
    if (!bitmap)
        return kXiExecuteGoOn;
    uint16_t width = 0;
    uint16_t height = 0;
    (void)XinBitmapDIBSizeGet(bitmap, &width, &height);
    const XiString path = path_.IsEmpty() ? XiString() : XiArgumentText(path_, context);
    const int32_t dpi = UtilUsable(resolution_) ? XiArgumentLong(resolution_, context) : 0;
    const XiBitmapSize fit = XiBitmapFitSize(static_cast<int16_t>(width), static_cast<int16_t>(height),
                                             Limit(maxWidth_, context), Limit(maxHeight_, context));
    if (fit.width != static_cast<int16_t>(width) || fit.height != static_cast<int16_t>(height)) {
        XinOffscreen* surface = XinOffscreenCreate(fit.width, fit.height);
        const XiRect from{0, 0, static_cast<int32_t>(height), static_cast<int32_t>(width)};
        const XiRect to{0, 0, fit.height, fit.width};
        XinOffscreenBitmapStretchDraw(surface, bitmap, &to, &from);
        if (!path.IsEmpty())
            (void)XinOffscreenSave(surface, path.c_str(), dpi);
        XinOffscreenDestroy(surface);
    } else if (!path.IsEmpty()) {
        (void)XinBitmapSave(bitmap, path.c_str(), dpi);
    }
    (void)XinImageRelease(bitmap);
    return kXiExecuteGoOn;
}

XiCvActionBitmapLoadImp::XiCvActionBitmapLoadImp(XiResourceImp& reader) {
    UtilReadProperties(reader, {{kKwPath, &path_}, {kKwBitmap, &bitmap_}});
}

void XiCvActionBitmapLoadImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&path_});
    BindBitmap(bitmap_, context);
}

ExecuteStatus XiCvActionBitmapLoadImp::Execute(const XiResVariableContext& context, const XiValue&) {
    if (bitmap_.IsEmpty())
        return kXiExecuteGoOn;
    XiValue value = XiArgumentValue(bitmap_, context);
    if (value.IsEmpty() || value->GetTypeCode() != kXiTypeBinary)
        return kXiExecuteGoOn;
    const XiString path = path_.IsEmpty() ? XiString() : XiArgumentText(path_, context);
    plat::CBitmap* image = path.IsEmpty() ? nullptr : XinImageLoad(path.c_str(), nullptr, 1, 1, 0);
    uint16_t width = 0;
    uint16_t height = 0;
    const uint32_t size = image ? XinBitmapDIBSizeGet(image, &width, &height) : 0;
    if (size > 0) {
        auto blob = XiMake<XiBlobImp>();
        blob->Allocate(size);
        XinBitmapDIBFill(image, size, blob->GetData());
        value->SetBlob(blob);
    } else {
        value->SetNull(true);
    }
    if (image)
        (void)XinImageRelease(image);
    return kXiExecuteGoOn;
}

// --- Registration ---------------------------------------------------------------------------

UTIL_REGISTER(XiCvActionPrintFileImp)
UTIL_REGISTER(XiCvActionFilePrintRawImp)
UTIL_REGISTER(XiCvActionFilePrintRawExImp)
UTIL_REGISTER(XiCvActionPrinterGetImp)
UTIL_REGISTER(XiCvActionBitmapSaveImp)
UTIL_REGISTER(XiCvActionBitmapLoadImp)
