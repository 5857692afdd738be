#pragma once

// A report with one Detail line over the row "Orders" of a memory table,
// visible in the run context as the row of a query of that name would be:
// Amount (Double), Qty (LongInt), Name (VarString), Flag (Boolean) and Data
// (Binary). Templates are compiled by the column itself against it.

#include <gtest/gtest.h>

#include <string>

#include "db/core/access_row.h"
#include "db/core/domain.h"
#include "db/core/memory_table.h"
#include "report/doc/detail_column.h"
#include "report/doc/detail_line.h"
#include "report/doc/expression_token.h"
#include "runtime/app/context.h"
#include "tests/report/doc/report_fixture.h"

namespace reporttest {

class DetailTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        table = XiMake<XiDbMemoryTableImp>(XiString("Orders"), nullptr, false);
        const std::pair<const char*, int32_t> fields[] = {{"Amount", kXiTypeDouble},
                                                          {"Qty", kXiTypeLongInt},
                                                          {"Name", kXiTypeVarString},
                                                          {"Flag", kXiTypeBoolean},
                                                          {"Data", kXiTypeBinary}};
        for (const auto& [name, type] : fields)
            ASSERT_TRUE(table->AddField(
                XiMake<XiDbFieldImp>(XiString(name), XiValueType(XiMake<XiDbDomainImp>(type))), true));
        report = NewReport();
        XiHandle<XiRwReportLineImp> line;
        report->Lines().InsertDetail(line, report->Lines().LineAt(0), kRwDetailDetail);
        detail.FromPointer(static_cast<XiRwReportDetailImp*>(line.Get()));
        consumer = XiMake<RecordingConsumer>(report);
        row = XiMake<XiDbAccessRowImp>(XiString("Orders"), *table);
        report->GetRunContext()->PushSingleRowScope(row, XiDbView(), false, XiDbClient());
    }
    void TearDown() override {
        consumer.Reset();
        detail.Reset();
        report.Reset();
        row.Reset();
        table.Reset();
        ReportTest::TearDown();
    }
    XiValue Field(const char* name) const { return row->GetRow()->FindColumn(XiString(name))->GetValue(); }
    void Set(const char* name, const XiValue& value) {
        ASSERT_TRUE(Field(name)->AssignFrom(value));
        Field(name)->SetNull(false);
    }
    XiRwReportColumnImp& Column(int32_t index = 0) const { return *detail->ColumnAt(index); }
    // The first column compiled from the template: "error <text> at <n>" or
    // the tokens, "L<pos>'text'" for literals and "E<pos>|format" for fields.
    std::string Compiled(const char* text) {
        XiRwReportColumnImp& column = Column();
        column.SetTemplate(XiString(text));
        if (!column.Compile(consumer))
            return "error " + std::string(column.GetErrorText().c_str()) + " at " +
                   std::to_string(column.GetErrorPosition());
        std::string out;
        const XiRwTokenListImp& tokens = *column.GetTokens();
        for (int32_t i = 0; i < tokens.GetCount(); ++i) {
            const XiRwTokenImp* token = tokens.TokenAt(i);
            if (!out.empty())
                out += " ";
            if (token->IsLiteral())
                out += "L" + std::to_string(token->GetPosition()) + "'" + token->GetText().c_str() + "'";
            else
                out += "E" + std::to_string(token->GetPosition()) + "|" +
                       static_cast<const XiRwTokenExprImp*>(token)->GetFormat().c_str();
        }
        return out;
    }
    // The text of the first column for the current row: compiled, then
    // made into an output column and read.
    std::string Rendered(const char* text) {
        XiRwReportColumnImp& column = Column();
        column.SetTemplate(XiString(text));
        if (!column.Compile(consumer))
            return "error " + std::string(column.GetErrorText().c_str());
        return column.MakeOutputColumn()->Text().c_str();
    }

    XiHandle<XiDbTableImp> table;
    XiHandle<XiRwReportImp> report;
    XiHandle<XiRwReportDetailImp> detail;
    XiHandle<RecordingConsumer> consumer;
    XiHandle<XiDbAccessRowImp> row;
};

} // namespace reporttest
