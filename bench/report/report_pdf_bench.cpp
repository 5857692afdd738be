// A report printed to a Letter PDF against two peers over the same rows:
// 10,000 items in a table of the newer file database. The report, saved in
// its text form, has a page header with the page number, a Query Open over
// the table by its primary index, a detail line of five columns
//
//   {I.Id}  {I.Name}  {I.Qty}  {I.Price,ZZZ9.99}  {I.City}
//
// and a page footer. One round of ours is a run by the PDF mode from the
// file: load, dry run, print through the Qt print consumer.
//
//   (a) LibreOffice's headless Calc converts a CSV file of the same rows,
//       each column formatted as ours prints it, to PDF: a child process
//       with a profile of its own in the run's folder, made before the
//       rounds, so that every round starts the same warm program.
//   (b) A plain Qt program draws the same texts with QPainter on a Letter
//       QPrinter writing PDF, a page header and footer on every page: the
//       floor of the writer both Qt sides use.
//
// Every side's PDF is read back with pdftotext and pdfinfo outside the
// timed part; a round's answer is the number of distinct row ids found in
// its text, so all three must find every one of the 10,000. Ours and the
// Qt program are timed in processor time of this process, LibreOffice in
// that of its finished processes.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/child_process_time.h"
#include "bench/paired_benchmark.h"
#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/fileeng/kfs2_database.h"
#include "db/views/view.h"
#include "report/doc/detail_column.h"
#include "report/doc/detail_line.h"
#include "report/doc/query_open_line.h"
#include "report/doc/report_text.h"
#include "report/output/qt_print_maker.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/report/doc/report_file_fixture.h"

namespace {

namespace fs = std::filesystem;
using bench::Round;

int32_t RowCount() {
    const char* text = std::getenv("QN_REPORT_PDF_BENCH_ROWS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 10000;
}

// Ids of six digits that no other text of a page can be mistaken for.
constexpr int32_t kFirstId = 100001;
const char* const kCities[] = {"Aberdeen", "Bergen", "Cordoba", "Dresden", "Evora", "Florence", "Gdansk"};

int32_t QtyOf(int32_t i) {
    return 1 + i % 20;
}
// Quarters only, so that every side formats the same digits.
double PriceOf(int32_t i) {
    return (i % 500) + 0.25 * (i % 4);
}
std::string NameOf(int32_t i) {
    char text[32];
    std::snprintf(text, sizeof text, "Item %c%c%04d", 'A' + i % 26, 'A' + (i / 26) % 26, i % 7919);
    return text;
}
// The price as the picture ZZZ9.99 prints it.
std::string PriceText(int32_t i) {
    char text[32];
    std::snprintf(text, sizeof text, "%7.2f", PriceOf(i));
    return text;
}
// The five texts of a row, as every side prints them.
std::vector<std::string> RowTexts(int32_t i) {
    return {std::to_string(kFirstId + i), NameOf(i), std::to_string(QtyOf(i)), PriceText(i),
            kCities[i % (sizeof kCities / sizeof kCities[0])]};
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

int PdfPageCount(const std::string& pdf) {
    const std::string info = Output("pdfinfo '" + pdf + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

// The number of distinct row ids in the PDF's text; 0 when it cannot be read.
uint64_t IdsFound(const std::string& pdf) {
    std::istringstream words(Output("pdftotext '" + pdf + "' - 2>/dev/null"));
    std::vector<bool> seen(static_cast<size_t>(RowCount()), false);
    uint64_t found = 0;
    for (std::string word; words >> word;) {
        if (word.size() != 6 || word.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int32_t id = std::atoi(word.c_str()) - kFirstId;
        if (id >= 0 && id < RowCount() && !seen[static_cast<size_t>(id)]) {
            seen[static_cast<size_t>(id)] = true;
            ++found;
        }
    }
    return found;
}

// The answer of a round: the ids found, and whether the PDF had pages.
Round Checked(double seconds, const std::string& pdf, int* pages) {
    Round r;
    r.seconds = seconds;
    *pages = PdfPageCount(pdf);
    r.check = IdsFound(pdf);
    r.ok = *pages > 0 && r.check == static_cast<uint64_t>(RowCount());
    fs::remove(pdf);
    return r;
}

QPrinter* LetterPdf(QPrinter& printer, const std::string& path) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setOutputFileName(QString::fromStdString(path));
    return &printer;
}

// The report side: the database, the ReportStrings texts that the text
// form needs and the saved report, in the fixture's folder.
class OursSide : public reporttest::ReportFileTest {
public:
    void TestBody() override {}
    bool Start() {
        SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        XiDbViewImp::RegisterWithContexts();
        XiRwRegisterQtPrint();
        XiResource reader = dbtest::ReaderOf(
            "Name( Stock ) Version( \"1.0\" ) "
            "Table { Name( Items ) Field { Name( Id ) DataType( LongInt ) } "
            "Field { Name( Name ) DataType( String ) Length( 20 ) } "
            "Field { Name( Qty ) DataType( LongInt ) } Field { Name( Price ) DataType( Double ) } "
            "Field { Name( City ) DataType( String ) Length( 20 ) } Key { Part( Id ) } }",
            fileengtest::FileDatabaseSchema(), XiMake<XiResVariableContextImp>(), errors_);
        CreateDatabase(stock_, kXiDbTypeFile, *reader, application->GetRootContext(), kXiDbLoadProject,
                       XiString());
        if (!stock_.IsSet() ||
            !stock_->Create(XiString((dir / "stock").c_str()), XiString(), XiString(), XiString()))
            return false;
        application->GetRootContext()->AdoptDefaultDatabase(*stock_);
        XiDbTable items;
        stock_->FindTable(items, XiString("Items"));
        if (!items.IsSet() || !stock_->BeginTransaction(false))
            return false;
        for (int32_t i = 0; i < RowCount(); ++i) {
            XiDbRow row(new XiDbRowImp(*items));
            (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(kFirstId + i));
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(NameOf(i).c_str()));
            (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(QtyOf(i)));
            (void)row->ColumnAt(3)->GetValue()->AssignFrom(XiValue(PriceOf(i)));
            (void)row->ColumnAt(4)->GetValue()->AssignFrom(
                XiValue(kCities[i % (sizeof kCities / sizeof kCities[0])]));
            if (!items->InsertRecord(*row, false))
                return false;
        }
        if (!stock_->EndTransaction(true))
            return false;
        return SaveReport();
    }
    void Stop() {
        application->GetRootContext()->CloseDatabases();
        stock_.Reset();
        XiRwReportQueryOpenImp::ReleaseSchema();
        XiDbContextImp::SetViewFactory(nullptr);
        TearDown();
    }
    Round Run(int* pages) {
        const std::string pdf = Path("ours.pdf");
        const double start = bench::ProcessSeconds();
        bool done = false;
        {
            QPrinter printer(QPrinter::ScreenResolution);
            const auto report = XiMake<XiRwReportImp>(uint8_t{0});
            done = report->RunByMode(XiString(dir.c_str()), XiString("items.rpt"), kRwRunPdf,
                                     XiString(pdf.c_str()), LetterPdf(printer, pdf));
        }
        Round r = Checked(bench::ProcessSeconds() - start, pdf, pages);
        r.ok = r.ok && done;
        return r;
    }
    std::string Folder() const { return dir.string(); }

private:
    void AddDetail(XiRwReportImp& report, int32_t kind,
                   const std::vector<std::pair<const char*, int16_t>>& columns) {
        XiRwReportLineGroupImp& group = report.Lines();
        XiHandle<XiRwReportLineImp> made;
        group.InsertDetail(made, group.LineAt(group.GetLineCount() - 2), kind);
        auto& line = static_cast<XiRwReportDetailImp&>(*made);
        for (size_t i = 1; i < columns.size(); ++i)
            line.InsertColumn(true, static_cast<int32_t>(i) - 1);
        for (size_t i = 0; i < columns.size(); ++i) {
            line.SetColumnWidth(static_cast<int32_t>(i), columns[i].second);
            line.ColumnAt(static_cast<int32_t>(i))->SetTemplate(XiString(columns[i].first));
        }
    }
    bool SaveReport() {
        const auto report = XiMake<XiRwReportImp>(uint8_t{0});
        XiRwReportLineGroupImp& group = report->Lines();
        AddDetail(*report, kRwDetailPageHeader, {{"Stock list, page {page}", 400}});
        AddDetail(*report, kRwDetailPageFooter, {{"End of page", 400}});
        auto open = XiMake<XiRwReportQueryOpenImp>(XiHandle<XiRwReportLineGroupImp>(&group));
        open->SetText(kRwQueryTableName, XiString("Items"));
        open->SetText(kRwQueryIndexName, XiString("Primary"));
        open->SetText(kRwQueryQueryName, XiString("I"));
        group.InsertAt(open, group.GetLineCount() - 1);
        AddDetail(*report, kRwDetailDetail,
                  {{"{I.Id}", 100},
                   {"{I.Name}", 200},
                   {"{I.Qty}", 100},
                   {"{I.Price,ZZZ9.99}", 150},
                   {"{I.City}", 150}});
        XiHandle<XiRwReportLineImp> close;
        group.InsertQueryClose(close, group.LineAt(group.GetLineCount() - 2));
        report->SetTextForm(1);
        return report->Save(XiString(dir.c_str()), XiString("items.rpt"));
    }

    XiHandle<XiErrorGroupImp> errors_ = XiMake<XiErrorGroupImp>();
    XiDbDatabase stock_;
};

// LibreOffice's Calc converting the rows as CSV.
class OfficeSide {
public:
    explicit OfficeSide(const std::string& folder) : folder_(folder + "/office") {
        fs::create_directories(folder_);
        std::ofstream csv(folder_ + "/items.csv", std::ios::binary);
        for (int32_t i = 0; i < RowCount(); ++i) {
            const std::vector<std::string> texts = RowTexts(i);
            // Quoted, so that Calc keeps each text as it stands (the price's
            // two decimals).
            for (size_t c = 0; c < texts.size(); ++c)
                csv << (c ? "," : "") << '"' << texts[c] << '"';
            csv << "\r\n";
        }
    }
    // The first start makes the profile; false when soffice is missing.
    bool Start() {
        int pages = 0;
        return Run(&pages).ok;
    }
    Round Run(int* pages) {
        const std::string pdf = folder_ + "/items.pdf";
        fs::remove(pdf);
        const double before = bench::ChildSeconds();
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string profile = "-env:UserInstallation=file://" + folder_ + "/profile";
            // Text columns, so that no row is read as a number and reformatted.
            ::execlp("soffice", "soffice", profile.c_str(), "--headless", "--norestore", "--convert-to",
                     "pdf", "--infilter=CSV:44,34,76,1,1/2/2/2/3/2/4/2/5/2", "--outdir", folder_.c_str(),
                     (folder_ + "/items.csv").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            Round failed;
            failed.ok = false;
            return failed;
        }
        return Checked(bench::ChildSeconds() - before, pdf, pages);
    }

private:
    std::string folder_;
};

// The plain Qt program: the same texts at the report's column places, a
// header and footer on every page.
class PainterSide {
public:
    explicit PainterSide(const std::string& folder) : pdf_(folder + "/painter.pdf") {}
    Round Run(int* pages) {
        const double start = bench::ProcessSeconds();
        {
            QPrinter printer(QPrinter::ScreenResolution);
            LetterPdf(printer, pdf_);
            printer.setPageMargins(QMarginsF(0.25, 0.5, 0.25, 0.5), QPageLayout::Inch);
            QPainter painter(&printer);
            const QFont font("Arial", 10);
            painter.setFont(font);
            const QFontMetrics metrics(font, &printer);
            const int line = metrics.lineSpacing(), ascent = metrics.ascent();
            const int height = printer.pageLayout().paintRectPixels(printer.resolution()).height();
            const double perInch = printer.resolution() / 100.0; // columns are in hundredths of an inch
            const int offsets[] = {0, 100, 300, 400, 550};
            const int rowsPerPage = std::max(1, (height - 2 * line) / line);
            int page = 1;
            for (int32_t i = 0; i < RowCount(); ++i) {
                const int slot = i % rowsPerPage;
                if (slot == 0) {
                    if (i > 0) {
                        printer.newPage();
                        ++page;
                    }
                    painter.drawText(0, ascent, QString("Stock list, page %1").arg(page));
                    painter.drawText(0, height - line + ascent, QStringLiteral("End of page"));
                }
                const int y = (slot + 1) * line + ascent;
                const std::vector<std::string> texts = RowTexts(i);
                for (size_t c = 0; c < texts.size(); ++c)
                    painter.drawText(static_cast<int>(offsets[c] * perInch), y,
                                     QString::fromStdString(texts[c]));
            }
        }
        return Checked(bench::ProcessSeconds() - start, pdf_, pages);
    }

private:
    std::string pdf_;
};

void ReportPdfAgainstPeers(benchmark::State& state) {
    OursSide ours;
    if (!ours.Start()) {
        ours.Stop();
        return state.SkipWithError("the report's database or file could not be made");
    }
    const std::string folder = ours.Folder();
    int oursPages = 0, officePages = 0, painterPages = 0;
    std::vector<bench::Paired> paired;
    {
        OfficeSide office(folder);
        if (office.Start()) {
            paired.push_back(bench::RunPaired([&] { return ours.Run(&oursPages); },
                                              [&] { return office.Run(&officePages); }));
        } else {
            std::printf("LibreOffice (soffice) is missing or failed: tools/run-bench installs it\n");
            paired.push_back(bench::Paired{0, 0, false});
        }
    }
    PainterSide painter(folder);
    paired.push_back(
        bench::RunPaired([&] { return ours.Run(&oursPages); }, [&] { return painter.Run(&painterPages); }));
    std::printf("pages: ours %d (Letter), LibreOffice %d (its default paper), QPainter %d (Letter)\n",
                oursPages, officePages, painterPages);
    ours.Stop();
    // The QPainter pairing first: it is told even when LibreOffice failed,
    // which the LibreOffice pairing then reports as answers that differ.
    bench::Record("report to PDF, 10,000 rows", "QPainter", paired[1], ">= 0.5");
    bench::Report(state, "LibreOffice", {{"report to PDF, 10,000 rows", ">= 1.0"}}, {paired[0]});
}

BENCHMARK(ReportPdfAgainstPeers)->Apply(bench::Once);

} // namespace

int main(int argc, char** argv) {
    // Offscreen and the pinned fonts, so that every machine lays the same
    // pages out.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("FONTCONFIG_FILE", QN_BENCH_FONTS_CONF, 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
