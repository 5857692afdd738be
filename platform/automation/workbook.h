#pragma once

// An in-process automation class that stands for a spreadsheet application
// for the database transfer: it answers the members that transfer calls
// ("Visible", "Workbooks", "Open", "Add", "ActiveWorkbook", "ActiveSheet",
// "SheetsInNewWorkbook", "UsedRange", "Columns", "Rows", "Count", "Cells",
// "Item", "Value", "Font", "Bold", "SaveAs", "Quit") over one workbook of one
// sheet held in memory.
//
// Reading: .xlsx and .ods through liborcus, .xls through FreeXL; the first
// sheet is the active one. Cells answer their cached values: a number as a
// double, a text, a Boolean, a date (a number whose format is a date
// format, or a date cell) as a date; a formula without a cached result and
// an empty cell answer an empty value. The used range always starts at A1
// and reaches the last used row and the last used column, so that a sheet
// whose cells start elsewhere is read whole from the sheet's origin.
//
// Writing: a new workbook keeps the texts put into its cells and "SaveAs"
// writes them with libxlsxwriter, always as .xlsx: a text that is a plain
// number becomes a number cell, any other text a text cell (never a
// formula); cells whose font was made bold are bold.
//
// The libraries are called from the spreadsheet module (workbook_calls.h),
// loaded at the first workbook opened or saved; without the module, opening
// fails as for a file that cannot be read and saving as for one that cannot
// be written.
//
// Not done: recalculation, writing .xls, protected workbooks.
// GUI thread only, like the rest of this layer.

#include <string>

#include "platform/automation/automation.h"
#include "platform/automation/workbook_sheet.h" // IsPlainNumber

namespace plat {

// The class (ProgID "Excel.Application") for a dispatcher's own classes; it
// is not put into the process-wide registry.
AutomationClass WorkbookApplicationClass();

} // namespace plat
