#pragma once

#include "core/defs/property_def.h"
#include "core/object.h"

// The schema of the text form of report files: the report node, its line
// nodes and their nested nodes. Its names are texts of the project's string
// table ("ReportStrings"); without them there is no schema.

// Built on first use and kept; empty (code 103, message 3248 reported to the
// error sink) when the string table lacks the report keyword names.
void XiRwGetReportTextSchema(XiHandle<XiResCompositePropertyImp>& out);
// Forgets the kept schema; the next use builds it again.
void XiRwReleaseReportTextSchema();

// Keywords of the report node.
enum : int32_t {
    kRwKwReport = 5001,
    kRwKwVersion = 5002,
    kRwKwUserText1 = 5003,
    kRwKwUserText2 = 5004,
    kRwKwWidth = 5005,
    kRwKwStackedDetails = 5006,
    kRwKwExportChars = 5051,
    kRwKwExpandLevel = 5063,
    kRwKwTopMargin = 5067,
    kRwKwBottomMargin = 5068,
    kRwKwRightMargin = 5069,
    kRwKwLeftMargin = 5070,
    kRwKwOrientation = 5071,
    kRwKwAllowEdit = 5072,
};
