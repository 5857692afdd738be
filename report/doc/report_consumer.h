#pragma once

#include <cstdint>
#include <ctime>

#include "core/object.h"
#include "core/values/value.h"

class XiRwOutputLineImp;
class XiRwReportImp;

// Where a consumer takes "now" from; null is the system clock.
using XiRwClock = time_t (*)();
// Installs the clock (tests advance a fake one); answers the one before.
XiRwClock XiRwSetClock(XiRwClock clock) noexcept;

// The receiver of one run of a report. Constructing a consumer prepares the
// report with it and keeps the answer; a consumer that produces output then
// runs the report into itself while prepared. Every output line reaches
// OutputLine, which answers false to stop the run. The consumer also gives
// the run its page number and one moment (date and time agree and do not
// move while the run goes on).
//
// The report is held by a plain pointer: whoever makes the consumer keeps
// the report alive for the consumer's whole life. The destructor resets the
// report once more when it was prepared.
class XiRwReportConsumerImp : public XiImp {
    XI_TYPE_OWN(XiRwReportConsumerImp)

public:
    // Page 1, date and time of now, then the report's preparation with this
    // consumer (only the base's operations are reachable while it runs).
    explicit XiRwReportConsumerImp(const XiHandle<XiRwReportImp>& report);
    ~XiRwReportConsumerImp() override;
    XiRwReportConsumerImp(const XiRwReportConsumerImp&) = delete;
    XiRwReportConsumerImp& operator=(const XiRwReportConsumerImp&) = delete;

    // True to go on, false stops the run.
    [[nodiscard]] virtual bool OutputLine(const XiHandle<XiRwOutputLineImp>& line) = 0;
    // A new ShortInt value of the page number, stored in out and returned.
    virtual XiValue& GetPageNumber(XiValue& out) const;

    // Handles that share the consumer's Date and Time values.
    void GetDate(XiValue& out) const { out = dateValue_; }
    void GetTime(XiValue& out) const { out = timeValue_; }
    bool IsPrepared() const noexcept { return prepared_; }
    XiRwReportImp* GetReport() const noexcept { return report_; }
    uint16_t GetPageNumberCount() const noexcept { return pageNumber_; }
    // Paging consumers count the pages they finish.
    void NextPage() noexcept { ++pageNumber_; }

private:
    uint16_t pageNumber_ = 1; // the current page
    XiRwReportImp* report_;   // the report being run; not counted
    bool prepared_ = false;   // the preparation with this consumer succeeded
    XiValue timeValue_;       // Time of the moment the consumer was made
    XiValue dateValue_;       // Date of the same moment
};

// The consumer of the dry run: takes every line and looks at none. A
// successful preparation is reset at once.
class XiRwReportNullImp : public XiRwReportConsumerImp {
    XI_TYPE_OWN(XiRwReportNullImp)

public:
    explicit XiRwReportNullImp(const XiHandle<XiRwReportImp>& report);
    [[nodiscard]] bool OutputLine(const XiHandle<XiRwOutputLineImp>& line) override;
};
