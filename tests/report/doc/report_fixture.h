#pragma once

// Fixtures of the report tests: one application object that records the
// warnings it is asked to show, the native layer's messages answered and
// recorded through the test answerer, a consumer that records the kinds and
// levels of the lines it receives, and small lines and queries that drive
// the step engine the way the real open lines do.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/xin_services.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "report/doc/line_group.h"
#include "report/doc/output_line.h"
#include "report/doc/report.h"
#include "report/doc/report_consumer.h"
#include "report/doc/report_query.h"
#include "report/doc/simple_lines.h"
#include "runtime/app/application.h"
#include "tests/report/expr/recording_application.h"
#include "xin/dialogs.h"

namespace reporttest {


class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::EnableTestMode();
        savedHooks = XinSetHooks(XinHooks{});
        XinSetHooks(savedHooks);
        XinDialogsInstall();
        plat::SetTestAnswerer([this](const plat::TestQuestion& question) {
            messages.push_back(question.title);
            return std::string("1");
        });
        application = new RecordingApplication;
    }
    void TearDown() override {
        delete application;
        application = nullptr;
        plat::SetTestAnswerer({});
        XinSetHooks(savedHooks);
    }

    XinHooks savedHooks;
    RecordingApplication* application = nullptr;
    std::vector<std::string> messages; // the native layer's messages, in order
};

// (kind, level) of an output line.
using KindLevel = std::pair<uint32_t, uint16_t>;

// Records every line; refuses the first line of refuseKind when set.
class RecordingConsumer : public XiRwReportConsumerImp {
    XI_TYPE_KIND(RecordingConsumer, XiRwReportConsumerImp)

public:
    explicit RecordingConsumer(const XiHandle<XiRwReportImp>& report) : XiRwReportConsumerImp(report) {}
    bool OutputLine(const XiHandle<XiRwOutputLineImp>& line) override {
        lines.emplace_back(line->GetKind(), line->GetLevel());
        if (keepLines)
            kept.push_back(line);
        if (refuseKind >= 0 && line->GetKind() == static_cast<uint32_t>(refuseKind)) {
            refuseKind = -1;
            return false;
        }
        return true;
    }
    std::vector<KindLevel> lines;
    int32_t refuseKind = -1;
    bool keepLines = false;                        // keep a handle on every line given
    std::vector<XiHandle<XiRwOutputLineImp>> kept; // with keepLines
};

// A query of a fixed number of rows.
class CountQuery : public XiRwQueryImp {
    XI_TYPE_KIND(CountQuery, XiRwQueryImp)

public:
    CountQuery(int32_t rows, bool counted) : rows_(rows), counted_(counted) {}
    bool Fetch(const XiHandle<XiRwReportConsumerImp>&) override { return rows_-- > 0; }
    bool IsNestingLevel() const override { return counted_; }

private:
    int32_t rows_;
    bool counted_;
};

// An open line (Query Open or Open Section kind) with a query name: it
// pushes its name while preparing, as the real open lines do, and opens a
// query of the given rows when it steps.
class OpenLine : public XiRwReportLineImp {
    XI_TYPE_KIND(OpenLine, XiRwReportLineImp)

public:
    OpenLine(const XiHandle<XiRwReportLineGroupImp>& group, int32_t kind, const char* name, int32_t rows = 1,
             bool counted = true)
        : XiRwReportLineImp(group, kind, 1), name_(name), rows_(rows), counted_(counted) {}
    bool Prepare(const XiHandle<XiRwReportConsumerImp>&, const XiHandle<XiCvContextImp>&) override {
        GetOwner()->QueryNames().Append(name_);
        return true;
    }
    bool Step(const XiHandle<XiRwReportConsumerImp>& consumer) override {
        GetReport()->OpenQuery(XiMake<CountQuery>(rows_, counted_), consumer);
        return true;
    }
    void GetQueryName(XiString& out) const override { out = name_; }
    bool ReadBinary(std::istream&) override { return true; }
    bool WriteBinary(std::ostream&) const override { return true; }
    bool WriteText(XiResNodeBuilder&) const override { return true; }

private:
    XiString name_;
    int32_t rows_;
    bool counted_;
};

// A line whose preparation fails with the text.
class FailingLine : public XiRwReportLineImp {
    XI_TYPE_KIND(FailingLine, XiRwReportLineImp)

public:
    FailingLine(const XiHandle<XiRwReportLineGroupImp>& group, const char* text)
        : XiRwReportLineImp(group, kRwLinePageBreak, 1), text_(text) {}
    bool Prepare(const XiHandle<XiRwReportConsumerImp>&, const XiHandle<XiCvContextImp>&) override {
        SetErrorText(text_);
        return false;
    }
    bool ReadBinary(std::istream&) override { return true; }
    bool WriteBinary(std::ostream&) const override { return true; }
    bool WriteText(XiResNodeBuilder&) const override { return true; }

private:
    XiString text_;
};

// An editor window that counts what the lines ask of it.
class EditorLink : public XiRwLineEditorLink {
public:
    void TextFormChanged(bool) override { ++textFormChanges; }
    void ShowLine(const XiRwReportLineImp& line) override { shown.push_back(&line); }
    void BuildRows() override { ++builds; }
    void RefreshDetailRows() override { ++refreshes; }
    int textFormChanges = 0, builds = 0, refreshes = 0;
    std::vector<const XiRwReportLineImp*> shown;
};

// The lines of a report described by letters, inserted before Report End:
// 'a'..'z' an open line (Query Open kind) of that one-letter name with one
// row, 'S' an Open Section line without name, 'C' a Query Close, 'P' a Page
// Break, 'H' Clear Headers.
inline void AddLines(XiRwReportImp& report, const char* letters) {
    XiRwReportLineGroupImp& group = report.Lines();
    const XiHandle<XiRwReportLineGroupImp> self(&group);
    for (const char* p = letters; *p; ++p) {
        XiHandle<XiRwReportLineImp> line;
        const char name[2] = {*p, 0};
        if (*p >= 'a' && *p <= 'z')
            line = XiMake<OpenLine>(self, kRwLineQueryOpen, name);
        else if (*p == 'S')
            line = XiMake<OpenLine>(self, kRwLineSectionOpen, "");
        else if (*p == 'C')
            line = XiMake<XiRwReportQueryCloseImp>(self);
        else if (*p == 'P')
            line = XiMake<XiRwReportPageBreakImp>(self);
        else if (*p == 'H')
            line = XiMake<XiRwReportClearHeadersImp>(self);
        else
            line = XiMake<FailingLine>(self, "failing line");
        group.InsertAt(line, group.GetLineCount() - 1);
    }
}

inline XiHandle<XiRwReportImp> NewReport() {
    return XiMake<XiRwReportImp>(uint8_t{0});
}

} // namespace reporttest
