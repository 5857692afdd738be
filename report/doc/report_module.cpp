/*
 * Releases the shared schemas in a fixed order and calls the registered steps of the upper layers
 * in between; with no steps registered, the two schemas still go in that order.
 */
#include "report/doc/report_module.h"

#include "report/doc/query_open_line.h"
#include "report/doc/report_text.h"

namespace {

XiRwModuleShutdownSteps& Steps() {
    static XiRwModuleShutdownSteps steps;
    return steps;
}

} // namespace

void XiRwSetModuleShutdownSteps(const XiRwModuleShutdownSteps& steps) {
    Steps() = steps;
}

void XiRwReportModuleShutdown() {
    const XiRwModuleShutdownSteps& steps = Steps();
    if (steps.clearHelpFile)
        steps.clearHelpFile();
    XiRwReportQueryOpenImp::ReleaseSchema();
    if (steps.releaseEditor)
        steps.releaseEditor();
    XiRwReleaseReportTextSchema();
}
