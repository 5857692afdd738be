#pragma once

// Registers the Qt print consumer (RWReportPrintImp) as the report's print
// and PDF output. Free of Qt, for the program's registration routine.
void XiRwRegisterQtPrint();
