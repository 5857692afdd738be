#pragma once

#include "report/doc/report_line.h"

// A Query Close with nothing open to close.
constexpr int32_t kXiRwMsgNothingToClose = 822;

// The base of the five lines without properties: Report Start, Report End,
// Query Close, Page Break and Clear Headers. Their binary payload is empty
// and Report Start and Report End are never stored.
class XiRwReportSimpleImp : public XiRwReportLineImp {
    XI_TYPE_KIND(XiRwReportSimpleImp, XiRwReportLineImp)

public:
    // The label is not kept: editor rows show their own.
    XiRwReportSimpleImp(const XiHandle<XiRwReportLineGroupImp>& owner, int32_t kind, const char* label,
                        int32_t flag);
    XiRwReportSimpleImp(const XiRwReportSimpleImp& other) = default;

    // Reads nothing; true while the stream is good.
    [[nodiscard]] bool ReadBinary(std::istream& in) override;
    // Report Start and End write nothing; the others their kind code as a
    // 16-bit little-endian word.
    [[nodiscard]] bool WriteBinary(std::ostream& out) const override;
    // The text form of these lines is one empty property of the line's
    // keyword; Report Start and End add nothing.
    [[nodiscard]] bool WriteText(XiResNodeBuilder& builder) const override;
};

class XiRwReportBeginImp : public XiRwReportSimpleImp {
    XI_TYPE_KIND(XiRwReportBeginImp, XiRwReportSimpleImp)

public:
    explicit XiRwReportBeginImp(const XiHandle<XiRwReportLineGroupImp>& owner);
    void Clone(XiHandle<XiRwReportLineImp>& out) const override;
};

class XiRwReportEndImp : public XiRwReportSimpleImp {
    XI_TYPE_KIND(XiRwReportEndImp, XiRwReportSimpleImp)

public:
    explicit XiRwReportEndImp(const XiHandle<XiRwReportLineGroupImp>& owner);
    void Clone(XiHandle<XiRwReportLineImp>& out) const override;
};

// Ends the block of the nearest open Query Open or Open Section line.
class XiRwReportQueryCloseImp : public XiRwReportSimpleImp {
    XI_TYPE_KIND(XiRwReportQueryCloseImp, XiRwReportSimpleImp)

public:
    explicit XiRwReportQueryCloseImp(const XiHandle<XiRwReportLineGroupImp>& owner);
    void Clone(XiHandle<XiRwReportLineImp>& out) const override;
    // Pops the name of the block it closes; message 822 when none is open.
    [[nodiscard]] bool Prepare(const XiHandle<XiRwReportConsumerImp>& consumer,
                               const XiHandle<XiCvContextImp>& context) override;
    // The base step, then the report closes its innermost query (which may
    // loop back); the block's name is popped either way.
    [[nodiscard]] bool Step(const XiHandle<XiRwReportConsumerImp>& consumer) override;
};

// Emits one page-break output line (kind 4) at the current nesting level.
class XiRwReportPageBreakImp : public XiRwReportSimpleImp {
    XI_TYPE_KIND(XiRwReportPageBreakImp, XiRwReportSimpleImp)

public:
    explicit XiRwReportPageBreakImp(const XiHandle<XiRwReportLineGroupImp>& owner);
    void Clone(XiHandle<XiRwReportLineImp>& out) const override;
    [[nodiscard]] bool Step(const XiHandle<XiRwReportConsumerImp>& consumer) override;
};

// Emits one clear-headers output line (kind 3) at the current nesting level.
class XiRwReportClearHeadersImp : public XiRwReportSimpleImp {
    XI_TYPE_KIND(XiRwReportClearHeadersImp, XiRwReportSimpleImp)

public:
    explicit XiRwReportClearHeadersImp(const XiHandle<XiRwReportLineGroupImp>& owner);
    void Clone(XiHandle<XiRwReportLineImp>& out) const override;
    [[nodiscard]] bool Step(const XiHandle<XiRwReportConsumerImp>& consumer) override;
};
