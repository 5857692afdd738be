/*
 * Keeps one process-wide table of makers, empty at first and replaced only as a whole.
 */
#include "report/doc/report_makers.h"

namespace {
XiRwReportMakers makers;
} // namespace

XiRwReportMakers XiRwSetReportMakers(const XiRwReportMakers& next) {
    const XiRwReportMakers before = makers;
    makers = next;
    return before;
}

const XiRwReportMakers& XiRwGetReportMakers() noexcept {
    return makers;
}
