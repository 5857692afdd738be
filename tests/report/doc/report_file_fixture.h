#pragma once

// Reports of every line kind for the file-form tests, and a description of
// a report's lines that two reports can be compared by.

#include <QFont>

#include <fstream>
#include <sstream>
#include <string>

#include "core/message_text.h"
#include "report/doc/detail_column.h"
#include "report/doc/detail_line.h"
#include "report/doc/open_section_line.h"
#include "report/doc/query_open_line.h"
#include "tests/report/doc/report_fixture.h"

namespace reporttest {

// The line as the class T, or null when it is of another kind.
template <class T>
T* AsKind(const XiRwReportLineImp* line) {
    return line && line->IsKindOf(T::StaticTypeId()) ? static_cast<T*>(const_cast<XiRwReportLineImp*>(line)) : nullptr;
}

inline std::string Text(const XiString& text) {
    return text.c_str();
}

inline std::string DescribeFont(const QFont& font) {
    std::ostringstream out;
    out << font.family().toStdString() << ' ' << font.pointSize() << (font.bold() ? " bold" : "")
        << (font.italic() ? " italic" : "") << (font.underline() ? " underline" : "");
    return out.str();
}

// One text per line between Report Start and Report End, with every field
// that a file form stores.
inline std::string DescribeLine(const XiRwReportLineImp& line) {
    std::ostringstream out;
    if (const auto* query = AsKind<XiRwReportQueryOpenImp>(&line)) {
        out << "Q";
        for (int32_t p = 0; p < kRwQueryPropertyCount; ++p) {
            if (p == kRwQueryFilterFlag || p == kRwQueryForceOutputFlag)
                out << '|' << (query->GetFlag(p) ? "1" : "0");
            else if (p == kRwQueryStyleFlag)
                out << '|' << query->GetStyle();
            else
                out << '|' << Text(query->GetText(p));
        }
    } else if (const auto* detail = AsKind<XiRwReportDetailImp>(&line)) {
        out << "D" << detail->GetDetailKind() << '|' << DescribeFont(detail->GetFont());
        for (int32_t c = 0; c < detail->GetColumnCount(); ++c) {
            const XiRwReportColumnImp* column = detail->ColumnAt(c);
            out << "|[" << Text(column->GetTemplate()) << ' ' << column->GetWidth() << ' '
                << column->GetAlignment() << ']';
        }
    } else if (const auto* section = AsKind<XiRwReportSectionOpenImp>(&line)) {
        out << "S|" << Text(section->GetRequiredChildrenText()) << '|' << Text(section->GetFilter()) << '|'
            << (section->IsNested() ? "nested" : "flat");
    } else {
        out << "K" << line.GetKind();
    }
    return out.str();
}

inline std::string DescribeLines(const XiRwReportImp& report) {
    std::string out;
    const XiRwReportLineGroupImp& lines = report.Lines();
    for (int32_t i = 1; i + 1 < lines.GetLineCount(); ++i)
        out += DescribeLine(*lines.LineAt(i)) + "\n";
    return out;
}

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A report holding one line of every kind, with every field set away from
// its default: a Query Open, a page header, a Detail line of two columns,
// a Query Close, a Page Break, an Open Section and its close, Clear Headers.
inline XiHandle<XiRwReportImp> EveryKindReport() {
    const auto report = NewReport();
    XiRwReportLineGroupImp& group = report->Lines();
    XiHandle<XiRwReportLineImp> line;
    group.InsertQueryOpen(line, group.LineAt(0));
    auto* query = AsKind<XiRwReportQueryOpenImp>(line.Get());
    const std::pair<int32_t, const char*> texts[] = {
        {kRwQueryTableName, "Shop.Customers"}, {kRwQueryIndexName, "ByName"}, {kRwQueryQueryName, "Cust"},
        {kRwQueryFilterString, "Cust.Name = \"a#b\""}, {kRwQueryRequiredChildren, "Orders"},
        {kRwQueryGroupBy, "Name"}, {kRwQuerySortBy, "Balance"}, {kRwQueryAggregates, "total(Balance)"},
        {kRwQueryViewString, "V"}, {kRwQueryTemplateName, "T"}, {kRwQuerySuffix, "S"}, {kRwQueryPrefix, "P"}};
    for (const auto& [property, text] : texts)
        query->SetText(property, XiString(text));
    query->SetFlag(kRwQueryForceOutputFlag, true);
    query->SetStyle(1);
    XiHandle<XiRwReportLineImp> header;
    group.InsertDetail(header, line.Get(), kRwDetailPageHeader);
    auto* headerLine = AsKind<XiRwReportDetailImp>(header.Get());
    headerLine->ColumnAt(0)->SetTemplate(XiString("Page {page}"));
    headerLine->ColumnAt(0)->SetWidth(300);
    headerLine->ColumnAt(0)->SetAlignment(2);
    XiHandle<XiRwReportLineImp> detail;
    group.InsertDetail(detail, header.Get(), kRwDetailDetail);
    auto* detailLine = AsKind<XiRwReportDetailImp>(detail.Get());
    QFont font("Times New Roman", 12);
    font.setBold(true);
    detailLine->SetFont(font);
    detailLine->ColumnAt(0)->SetTemplate(XiString("{Cust.Name}"));
    detailLine->ColumnAt(0)->SetWidth(200);
    detailLine->InsertColumn(true, 0);
    detailLine->ColumnAt(1)->SetTemplate(XiString("x"));
    detailLine->ColumnAt(1)->SetWidth(100);
    detailLine->ColumnAt(1)->SetAlignment(1);
    XiHandle<XiRwReportLineImp> close, pageBreak, section, sectionClose, clearHeaders;
    group.InsertQueryClose(close, detail.Get());
    group.InsertPageBreak(pageBreak, close.Get());
    group.InsertSectionOpen(section, pageBreak.Get());
    section->SetProperty(kRwSectionFilter, XiValue("Cust.Balance > 0"));
    section->SetProperty(kRwSectionRequiredChildren, XiValue("Orders"));
    section->SetProperty(kRwSectionNested, XiValue(false));
    group.InsertQueryClose(sectionClose, section.Get());
    group.InsertClearHeaders(clearHeaders, sectionClose.Get());
    return report;
}

} // namespace reporttest
