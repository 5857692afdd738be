#include "report/doc/report_module.h"

#include "report/doc/query_open_line.h"
#include "report/doc/report_text.h"

void XiRwReportModuleShutdown() {
    XiRwReportQueryOpenImp::ReleaseSchema();
    XiRwReleaseReportTextSchema();
}
