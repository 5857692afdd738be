/*
 * Builds sample reports, plays the user's part in dialogs and turns report lines into plain text,
 * so tests can compare whole reports as strings. ReportFileTest puts a ScriptedApplication in
 * place of the base fixture's application and fills the string table from a ReportStringSet. A
 * test fills the answer lists before it runs a command and reads the recorded questions
 * afterwards; answers are taken from the front, so they must stand in the order the dialogs
 * appear. DescribeLines passes each inner line to DescribeLine, which finds the line's class
 * through AsKind. The string table and text schema outlive a single test, so both are reset before
 * and after it.
 */
#pragma once

// Reports of every line kind for the file-form tests, and a description of
// a report's lines that two reports can be compared by.

#include <QFont>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core/message_text.h"
#include "core/defs/string_set.h"
#include "platform/os/directory.h"
#include "report/doc/detail_column.h"
#include "report/doc/detail_line.h"
#include "report/doc/open_section_line.h"
#include "report/doc/query_open_line.h"
#include "report/doc/report_text.h"
#include "tests/report/doc/report_fixture.h"

namespace reporttest {

// The line as the class T, or null when it is of another kind.
template <class T>
T* AsKind(const XiRwReportLineImp* line) {
    // A null line gives null, so a caller can test the result alone. The cast also drops const,
    // which lets tests change a line they reached through a const report.
    return line && line->IsKindOf(T::StaticTypeId()) ? static_cast<T*>(const_cast<XiRwReportLineImp*>(line)) : nullptr;
}

// The texts of the shipped ReportStrings resource, read from its string
// definitions.
class ReportStringSet : public XiStringSet {
public:
    // Reads the file line by line, so a definition has to stand on one line to be found. If the
    // file cannot be opened the loop does not run and the set stays empty, which the count check
    // in SetUp catches.
    ReportStringSet() {
        std::ifstream in(QN_REPORT_STRINGS_FILE);
        // The first group is the id and the second the text up to the next quote: String { Id( 5 )
        // Text( "Yes" ) } stores Yes under 5. The raw string needs its own delimiter because the
        // pattern contains a parenthesis followed by a quote.
        const std::regex definition(R"re(String \{ Id\( (\d+) \) Text\( "([^"]*)" \) \})re");
        std::string line;
        while (std::getline(in, line)) {
            std::smatch match;
            if (std::regex_search(line, match, definition))
                texts_[std::stoi(match[1])] = match[2];
        }
    }
    // An id that is not in the file gives an empty text, not an error.
    XiString Answer(XiStringId id) override {
        const auto found = texts_.find(id);
        return found == texts_.end() ? XiString() : XiString(found->second.c_str());
    }
    size_t Count() const { return texts_.size(); }

private:
    std::map<int32_t, std::string> texts_;
};

// The application with scripted answers to its questions, file dialogs and
// prompts (each list answered in order; an empty list cancels), every
// question recorded.
class ScriptedApplication : public RecordingApplication {
public:
    // The result is the position of the button, counted from 0: for Save, Discard and Cancel, 1
    // means Discard. With no answer left it returns 2, the third button.
    int32_t Ask(const char* b1, const char* b2, const char* b3, const char* format, ...) override {
        char text[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        // The buttons are recorded with the text, as in "Save Changes to c.rpt?
        // [Save|Discard|Cancel]". A null button is written as nothing, because a std::string must
        // not be built from a null pointer.
        questions.push_back(std::string(text) + " [" + (b1 ? b1 : "") + "|" + (b2 ? b2 : "") + "|" +
                            (b3 ? b3 : "") + "]");
        if (askAnswers.empty())
            return 2;
        const int32_t answer = askAnswers.front();
        askAnswers.erase(askAnswers.begin());
        return answer;
    }
    // Returns 0 for a chosen file and 1 for a cancelled dialog. What the caller put into the file
    // record is noted first, so tests can check the folder, name and type it proposed.
    int32_t ChooseFile(XinFileSpec* file, const char* title, int16_t save) override {
        fileDialogs.push_back(std::string(title) + " " + file->directory + " " + file->name + " " +
                              (file->type ? file->type : "") + (save ? " save" : " open"));
        std::string current;
        plat::GetCurrentDir(current);
        if (fileAnswers.empty())
            return 1;
        // The pair is copied, not referenced, because the next line erases it from the list while
        // its texts are still needed.
        const auto [directory, name] = fileAnswers.front();
        fileAnswers.erase(fileAnswers.begin());
        std::snprintf(file->directory, sizeof file->directory, "%s", directory.c_str());
        std::snprintf(file->name, sizeof file->name, "%s", name.c_str());
        // A dialog may leave the folder it showed current.
        (void)plat::SetCurrentDir("/");
        return 0;
    }
    // The buffer comes in holding the proposed entry, which is recorded, and goes out holding the
    // answer, cut to the given size with its closing zero. Null means cancelled.
    char* PromptString(const char* message, char* buffer, int32_t size) override {
        prompts.push_back(std::string(message) + " " + buffer);
        if (promptAnswers.empty())
            return nullptr;
        std::snprintf(buffer, static_cast<size_t>(size), "%s", promptAnswers.front().c_str());
        promptAnswers.erase(promptAnswers.begin());
        return buffer;
    }
    std::vector<int32_t> askAnswers;
    std::vector<std::pair<std::string, std::string>> fileAnswers;
    std::vector<std::string> promptAnswers;
    std::vector<std::string> questions, fileDialogs, prompts;
};

// A report test with the ReportStrings texts in the string table (or
// without them) and a temporary folder.
class ReportFileTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        // The base fixture has already made an application. It is deleted and replaced, and both
        // pointers then lead to the same object.
        delete application;
        scripted = new ScriptedApplication;
        application = scripted;
        ClearStringTable();
        XiRwReleaseReportTextSchema();
        auto* strings = new ReportStringSet;
        // A missing resource file or a changed layout of its definitions would leave few or no
        // texts; stopping here is clearer than later failures over empty messages.
        ASSERT_GT(strings->Count(), 60u);
        XiStringTableAppend(strings);
        // The process id keeps test processes that run at the same time out of each other's
        // folder. What an earlier process with the same id left behind is removed next.
        dir = std::filesystem::temp_directory_path() / ("report_files_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        ClearStringTable();
        XiRwReleaseReportTextSchema();
        ReportTest::TearDown();
    }
    // Without ReportStrings, the schema forgotten.
    void DropStrings() {
        ClearStringTable();
        XiRwReleaseReportTextSchema();
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // The names of the files in the folder, sorted.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir;
    // The same object as application, kept under its own type to reach the answer lists.
    ScriptedApplication* scripted = nullptr;
};

inline std::string Text(const XiString& text) {
    return text.c_str();
}

// For example "Times New Roman 12 bold". Two fonts that differ in anything beyond family, size and
// these three styles give the same text.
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
        // Goes through the properties by number, so adding or reordering them changes the expected
        // texts of the tests.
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
        // The remaining kinds are told apart by their number alone; a page break gives K2.
        out << "K" << line.GetKind();
    }
    return out.str();
}

inline std::string DescribeLines(const XiRwReportImp& report) {
    std::string out;
    const XiRwReportLineGroupImp& lines = report.Lines();
    // Skips the first and last line. A report with just those two gives an empty string.
    for (int32_t i = 1; i + 1 < lines.GetLineCount(); ++i)
        out += DescribeLine(*lines.LineAt(i)) + "\n";
    return out;
}

// A file that cannot be opened gives an empty string, so a comparison with expected bytes fails
// without a separate check.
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
    // The set name and the style string are left out; the tests that need them set them.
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
    // Adds a second column after the first, reached below as column 1.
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
    // Sections are nested by default, so false is the value that shows whether the field is
    // stored.
    section->SetProperty(kRwSectionNested, XiValue(false));
    // A section is closed by the same call as a query.
    group.InsertQueryClose(sectionClose, section.Get());
    group.InsertClearHeaders(clearHeaders, sectionClose.Get());
    return report;
}

} // namespace reporttest
