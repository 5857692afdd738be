#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/string.h"

class QPrinter;
struct XinPrinterRecord;
class XiRwReportImp;
class XiWindowImp;

// The outputs that the report document starts but that live in the layers
// above it (the consumers, the preview dialog, the designer, the wizard)
// and the reading of report files. Each layer registers its makers from the
// program's registration routine; a slot left empty is refused by the
// caller with a message.
struct XiRwReportMakers {
    // Reads the file into the report (its lines replaced); false when it
    // could not be read (the reader has shown why).
    bool (*load)(XiRwReportImp& report, const XiString& directory, const XiString& fileName) = nullptr;
    // Text export: runs the report into the file in its constructor.
    void (*textExport)(const XiHandle<XiRwReportImp>& report, const XiString& directory, int32_t charsPerInch,
                       const XiString& fileName) = nullptr;
    // The XI print consumer on the printer record.
    void (*xiPrint)(const XiHandle<XiRwReportImp>& report, XinPrinterRecord* printer) = nullptr;
    // The XI preview window over the report.
    void (*xiPreview)(const XiHandle<XiRwReportImp>& report) = nullptr;
    // The Qt print consumer on the printer (print and PDF runs).
    void (*qtPrint)(const XiHandle<XiRwReportImp>& report, QPrinter& printer) = nullptr;
    // The preview dialog over the report, run modally, without parent.
    void (*previewDialog)(const XiHandle<XiRwReportImp>& report) = nullptr;
    // The designer's main window on a file (empty: a new report), shown.
    void (*designer)(const XiString& fileName) = nullptr;
    // The report wizard, started from the window (may be null) that gets
    // the written report back.
    void (*wizard)(XiWindowImp* parent) = nullptr;
};

// Installs the makers; answers the ones before.
XiRwReportMakers XiRwSetReportMakers(const XiRwReportMakers& makers);
const XiRwReportMakers& XiRwGetReportMakers() noexcept;
