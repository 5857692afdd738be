#pragma once

#include <cstdint>

#include "core/object.h"

class XiRwReportConsumerImp;
class XiRwReportLineImp;

// The query of a Query Open or Open Section line as the step engine drives
// it: fetched once when its line opens it and again at each close, until it
// has no further row. The report keeps its open queries on its stack.
class XiRwQueryImp : public XiImp {
    XI_TYPE_KIND(XiRwQueryImp, XiImp)

public:
    XiRwQueryImp() = default;
    ~XiRwQueryImp() override = default;
    XiRwQueryImp(const XiRwQueryImp&) = delete;
    XiRwQueryImp& operator=(const XiRwQueryImp&) = delete;

    // The first call positions on the first row, later calls on the next;
    // false when there is none.
    [[nodiscard]] virtual bool Fetch(const XiHandle<XiRwReportConsumerImp>& consumer) = 0;
    // Whether the query counts as a nesting level; true here.
    virtual bool IsNestingLevel() const { return true; }
    // The line that made the query gives it up once the query has no
    // further row; nothing here.
    virtual void ReleaseFromOwningLine() {}

    // The index of the line at which the query opened.
    int16_t GetStartLine() const noexcept { return startLine_; }
    void SetStartLine(int16_t line) noexcept { startLine_ = line; }
    // Whether the first fetch found no row: the pass over the block is
    // skipped, and its close must not count a row that never was.
    bool IsRowless() const noexcept { return rowless_; }
    void SetRowless(bool rowless) noexcept { rowless_ = rowless; }

private:
    int16_t startLine_ = 0; // set when the report opens the query
    bool rowless_ = false;  // set when the report opens the query
};
