/*
 * Gives a report run its receiver, with a page number and one fixed moment for its date and time.
 * The base constructor takes the moment from the installed clock or the system and only then
 * prepares the report, so both values are ready if the preparation asks for them. The destructor
 * resets the report if the preparation succeeded.
 */
#include "report/doc/report_consumer.h"

#include "core/date_time.h"
#include "db/core/domain.h"
#include "report/doc/report.h"

namespace {

XiRwClock currentClock = nullptr;

// A value of the type code (an unnamed domain of its own) set from the moment.
XiValue ValueOf(int32_t typeCode, const XiHandle<XiDateTimeImp>& moment) {
    XiValue value(XiMake<XiValueImp>(XiHandle<XiValueTypeImp>(XiMake<XiDbDomainImp>(typeCode))));
    (void)value->AssignFrom(XiMake<XiValueImp>(moment));
    return value;
}

} // namespace

XiRwClock XiRwSetClock(XiRwClock next) noexcept {
    const XiRwClock before = currentClock;
    currentClock = next;
    return before;
}

XiRwReportConsumerImp::XiRwReportConsumerImp(const XiHandle<XiRwReportImp>& report) : report_(report.Get()) {
    IncRef(); // handles made from this during the preparation must not destroy it
    const auto now =
        currentClock ? XiMake<XiDateTimeImp>(currentClock()) : XiMake<XiDateTimeImp>(XiDateTimeImp::kModeNow);
    // The time value gets a moment object of its own, equal to the one behind the date value.
    const auto copy = XiMake<XiDateTimeImp>(*now);
    dateValue_ = ValueOf(kXiTypeDate, now);
    timeValue_ = ValueOf(kXiTypeTime, copy);
    if (report_)
        prepared_ = report_->Prepare(XiHandle<XiRwReportConsumerImp>(this));
    DecRef();
}

XiRwReportConsumerImp::~XiRwReportConsumerImp() {
    if (prepared_ && report_)
        report_->Reset();
}

XiValue& XiRwReportConsumerImp::GetPageNumber(XiValue& out) const {
    out = XiMake<XiValueImp>(static_cast<int16_t>(pageNumber_));
    return out;
}

XiRwReportNullImp::XiRwReportNullImp(const XiHandle<XiRwReportImp>& report) : XiRwReportConsumerImp(report) {
    // IsPrepared stays true after this, so the destructor resets the report a second time.
    if (IsPrepared())
        GetReport()->Reset();
}

bool XiRwReportNullImp::OutputLine(const XiHandle<XiRwOutputLineImp>&) {
    return true;
}
