/*
 * Exports small reports as fixed-width text and compares the files byte by byte, along with the
 * warnings the application was given. A test describes its lines as shapes, the fixture turns them
 * into a report, and making the export object runs the whole export. A named target is written
 * directly, while an empty one goes through the file dialog, which the fixture answers from a
 * string that has to be set before the export starts. Failures are provoked with missing folders,
 * locked files, a full device and absurd widths.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/xin_services.h"
#include "report/doc/detail_column.h"
#include "report/doc/detail_line.h"
#include "report/doc/report_makers.h"
#include "report/output/text_export.h"
#include "tests/report/doc/report_fixture.h"

namespace reporttest {
namespace {

namespace fs = std::filesystem;

// The width is in hundredths of an inch, so a column gets width x perInch / 100 characters,
// rounded down: at 10 per inch 150 gives 15 and 9 gives 0. The text is a template in which braces
// hold an expression, so {1 < 2} comes out as True.
struct ColumnShape {
    uint16_t width;
    uint32_t alignment;
    const char* text;
};

struct LineShape {
    int32_t kind;
    std::vector<ColumnShape> columns;
};

// A file that cannot be opened gives an empty string, just as an empty file does, so a test that
// must tell the two apart checks first that the file exists.
std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A command that cannot be started gives an empty string, and the exit status is not looked at; a
// failure shows up as output that differs from the expected text.
std::string OutputOf(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    return out;
}

// Sets or clears the immutable flag; false where the file system or the
// user's rights do not allow it.
bool SetImmutable(const fs::path& path, bool on) {
    // Reading rights are enough for the flag calls, and an immutable file refuses to be opened for
    // writing, so opening it that way would make clearing the flag impossible.
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // The flags just read are written back with one bit changed, so the file keeps its others.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

class TextExportTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        folder = fs::path(testing::TempDir()) / ("text_export_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_TRUE(XinDirectoryGetCurrent(before));
        // A file dialog adds its title and then its items to asked, 5 entries in all. The answer
        // is read when the question comes, so a test can set it after SetUp. Other kinds of
        // question get "1".
        plat::SetTestAnswerer([this](const plat::TestQuestion& question) {
            if (question.kind != plat::TestQuestionKind::kFile)
                return std::string("1");
            asked.push_back(question.title);
            asked.insert(asked.end(), question.items.begin(), question.items.end());
            return answer;
        });
    }
    void TearDown() override {
        // An immutable file cannot be deleted, so the flag must be cleared before the folder is
        // removed.
        if (!locked.empty())
            SetImmutable(locked, false);
        fs::remove_all(folder);
        ReportTest::TearDown();
    }
    // A report of the lines, each column's template as it is given.
    XiHandle<XiRwReportImp> ReportOf(const std::vector<LineShape>& lines) {
        const auto report = NewReport();
        XiRwReportLineGroupImp& group = report->Lines();
        for (const LineShape& shape : lines) {
            XiHandle<XiRwReportLineImp> made;
            group.InsertDetail(made, group.LineAt(group.GetLineCount() - 2), shape.kind);
            auto& line = static_cast<XiRwReportDetailImp&>(*made);
            // A new line already has one column, so inserting starts with the second. All columns
            // exist before the next loop fills them by index.
            for (size_t i = 1; i < shape.columns.size(); ++i)
                line.InsertColumn(true, static_cast<int32_t>(i) - 1);
            for (size_t i = 0; i < shape.columns.size(); ++i) {
                const auto c = static_cast<int32_t>(i);
                line.SetColumnWidth(c, shape.columns[i].width);
                line.SetColumnAlignment(c, shape.columns[i].alignment);
                line.ColumnAt(c)->SetTemplate(XiString(shape.columns[i].text));
            }
        }
        return report;
    }
    // The export is over when this returns: the file is closed or the warning has been shown. An
    // empty target brings up the dialog.
    void Export(const XiHandle<XiRwReportImp>& report, const std::string& target, uint32_t perInch = 10) {
        (void)XiMake<XiRwReportExportImp>(report, XiString(folder.c_str()), perInch,
                                          XiString(target.c_str()));
    }
    std::string CurrentDirectory() const {
        XiString now;
        EXPECT_TRUE(XinDirectoryGetCurrent(now));
        return now.c_str();
    }

    fs::path folder;
    // Stays empty unless a test has really made a file immutable, which tells TearDown whether
    // there is a flag to clear.
    fs::path locked;
    XiString before;
    std::string answer;
    std::vector<std::string> asked;
};

TEST_F(TextExportTest, DetailLinesBecomeFixedWidthRows) {
    // Centred text starts at width / 2 - length / 2 in whole numbers: "x" in 4 characters starts
    // at 2 - 0 = 2, "ab" in 5 at 2 - 1 = 1. Wrapped text breaks at spaces: "one two" needs 7
    // characters and its column has 6, so each word gets a row of its own, on which the column
    // beside it is filled with blanks.
    struct Case {
        const char* name;
        std::vector<LineShape> lines;
        std::string bytes;
    } cases[] = {
        {"left, right, centre",
         {{kRwDetailDetail,
           {{100, kRwAlignLeft, "ab"}, {150, kRwAlignRight, "12"}, {100, kRwAlignCentre, "x"}}}},
         "ab        " + std::string(13, ' ') + "12" + "     x    " + "\r\n"},
        {"centred in four", {{kRwDetailDetail, {{40, kRwAlignCentre, "x"}}}}, "  x \r\n"},
        {"centred even text", {{kRwDetailDetail, {{50, kRwAlignCentre, "ab"}}}}, " ab  \r\n"},
        {"cut at the width", {{kRwDetailDetail, {{50, kRwAlignRight, "abcdefgh"}}}}, "abcde\r\n"},
        {"narrower than a character",
         {{kRwDetailDetail, {{9, kRwAlignLeft, "zz"}, {30, kRwAlignRight, "a"}}}},
         "  a\r\n"},
        {"wrapped text goes on below",
         {{kRwDetailDetail, {{60, kRwAlignWrapped, "one two three"}, {30, kRwAlignLeft, "x"}}}},
         "one   x  \r\ntwo      \r\nthree    \r\n"},
        {"two wrapped columns take the longer",
         {{kRwDetailDetail, {{30, kRwAlignWrapped, "aa bb cc"}, {30, kRwAlignWrapped, "dd"}}}},
         "aa dd \r\nbb    \r\ncc    \r\n"},
        {"headers and footers are not exported",
         {{kRwDetailPageHeader, {{50, kRwAlignLeft, "HEAD"}}},
          {kRwDetailDetail, {{50, kRwAlignLeft, "d1"}}},
          {kRwDetailPageFooter, {{50, kRwAlignLeft, "FOOT"}}},
          {kRwDetailDetail, {{50, kRwAlignLeft, "{1 < 2}"}}}},
         "d1   \r\nTrue \r\n"},
        {"no detail lines", {{kRwDetailPageHeader, {{50, kRwAlignLeft, "HEAD"}}}}, ""},
        {"a field between literals, and an empty column",
         {{kRwDetailDetail, {{100, kRwAlignLeft, "n={\"ab\"}!"}, {30, kRwAlignRight, ""}}}},
         "n=ab!        \r\n"},
    };
    // The cases share one file name, so they also check that old contents are replaced: the case
    // without detail lines must turn a filled file into an empty one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / "out.txt";
        Export(ReportOf(c.lines), file.string());
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(Contents(file), c.bytes);
    }
    EXPECT_TRUE(application->warnings.empty());
}

// The rows read back by field widths, and their line ends byte by byte.
TEST_F(TextExportTest, RowsReadBackByFieldWidthsWithCrLf) {
    const fs::path file = folder / "rows.txt";
    Export(
        ReportOf(
            {{kRwDetailDetail,
              {{100, kRwAlignLeft, "ab"}, {150, kRwAlignRight, "12"}, {100, kRwAlignCentre, "x"}}},
             {kRwDetailDetail,
              {{100, kRwAlignLeft, "Smith"}, {150, kRwAlignRight, "1234.50"}, {100, kRwAlignCentre, "ok"}}}}),
        file.string());
    // FIELDWIDTHS, a gawk extension, cuts by position and not at blanks, so the padding stays in
    // the fields and shows between the brackets.
    EXPECT_EQ(OutputOf("gawk 'BEGIN { FIELDWIDTHS = \"10 15 10\"; RS = \"\\r\\n\" } "
                       "{ printf \"[%s][%s][%s]\\n\", $1, $2, $3 }' " +
                       file.string()),
              "[ab        ][             12][     x    ]\n"
              "[Smith     ][        1234.50][    ok    ]\n");
    // One dump line per row of 37 bytes: each ends in CR LF.
    std::istringstream dump(OutputOf("od -An -c -v -w37 " + file.string()));
    // 10 + 15 + 10 characters and 2 for the line end make the 37. od prints those last two as \r,
    // two blanks and \n, which are the 6 characters compared. Without -v it would fold repeated
    // rows into a star.
    int rows = 0;
    for (std::string row; std::getline(dump, row); ++rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(row.substr(row.size() - 6), "\\r  \\n");
    }
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(fs::file_size(file), 2u * 37u);
}

TEST_F(TextExportTest, TheDialogChoosesTheFileAndTheDirectoryIsRestored) {
    // The folder must exist beforehand, because the export changes into it and does not create it.
    fs::create_directories(folder / "sub");
    answer = (folder / "sub" / "chosen.txt").string();
    Export(ReportOf({{kRwDetailDetail, {{30, kRwAlignLeft, "hi"}}}}), "");
    EXPECT_EQ(Contents(folder / "sub" / "chosen.txt"), "hi \r\n");
    ASSERT_GE(asked.size(), 5u);
    EXPECT_EQ(asked[0], "Export as...");
    EXPECT_EQ(asked[3], "unknown.txt");
    EXPECT_EQ(asked[4], "save");
    EXPECT_EQ(CurrentDirectory(), std::string(before.c_str()));
    EXPECT_TRUE(application->warnings.empty());
}

TEST_F(TextExportTest, ACancelledDialogWritesAndShowsNothing) {
    answer = "";
    const auto report = ReportOf({{kRwDetailDetail, {{30, kRwAlignLeft, "hi"}}}});
    Export(report, "");
    EXPECT_EQ(asked.size(), 5u) << "the dialog was shown";
    EXPECT_TRUE(application->warnings.empty());
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(CurrentDirectory(), std::string(before.c_str()));
}

TEST_F(TextExportTest, ADirectoryThatCannotBeMadeCurrentShows804) {
    answer = (folder / "missing" / "out.txt").string();
    Export(ReportOf({{kRwDetailDetail, {{30, kRwAlignLeft, "hi"}}}}), "");
    EXPECT_EQ(application->warnings,
              (std::vector<std::string>{"Cannot change to the directory of the export file."}));
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_EQ(CurrentDirectory(), std::string(before.c_str()));
}

// A file chosen in the dialog that cannot be opened is left as it was; the
// export once deleted it.
TEST_F(TextExportTest, AChosenFileThatCannotBeOpenedShows812AndKeepsItsBytes) {
    const fs::path file = folder / "kept.txt";
    { std::ofstream(file, std::ios::binary) << "precious\r\n"; }
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Permission bits do not stop root, so the immutable flag is tried when the file is still
    // writable.
    if (::access(file.c_str(), W_OK) == 0 && SetImmutable(file, true))
        locked = file;
    // Opening in append mode tests for write access without cutting the contents. If it works, the
    // failure cannot be provoked for this user.
    if (::access(file.c_str(), W_OK) == 0 || std::ofstream(file, std::ios::app).is_open())
        GTEST_SKIP() << "this user can write any file here";
    answer = file.string();
    Export(ReportOf({{kRwDetailDetail, {{30, kRwAlignLeft, "hi"}}}}), "");
    EXPECT_EQ(application->warnings, (std::vector<std::string>{"Cannot write the export file."}));
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(Contents(file), "precious\r\n");
    EXPECT_EQ(CurrentDirectory(), std::string(before.c_str()));

    // A named target that cannot be opened is refused the same way.
    application->warnings.clear();
    Export(ReportOf({{kRwDetailDetail, {{30, kRwAlignLeft, "hi"}}}}), file.string());
    EXPECT_EQ(application->warnings, (std::vector<std::string>{"Cannot write the export file."}));
    EXPECT_EQ(Contents(file), "precious\r\n");
}

// Rows of a query that fill the export's own buffer several times over all
// reach the file, none lost or written twice at the buffer's edges.
TEST_F(TextExportTest, RowsBeyondTheWriteBufferAllReachTheFile) {
    const auto report = ReportOf({{kRwDetailDetail, {{500, kRwAlignLeft, "a row of the report"}}}});
    XiRwReportLineGroupImp& group = report->Lines();
    const XiHandle<XiRwReportLineGroupImp> self(&group);
    constexpr int32_t kRows = 7000; // 7000 rows of 52 bytes: about 5.5 buffers
    group.InsertAt(XiMake<OpenLine>(self, kRwLineQueryOpen, "q", kRows), 1);
    XiHandle<XiRwReportLineImp> close;
    group.InsertQueryClose(close, group.LineAt(2));
    const fs::path file = folder / "many.txt";
    Export(report, file.string());
    // The text has 19 characters, and 31 blanks fill the column of 50; with the line end that is
    // 52 bytes, or 364,000 for the whole file.
    const std::string row = "a row of the report" + std::string(31, ' ') + "\r\n";
    std::string expected;
    for (int32_t i = 0; i < kRows; ++i)
        expected += row;
    EXPECT_EQ(Contents(file), expected);
    EXPECT_TRUE(application->warnings.empty());
}

// Rows of a query that fill more than the file's buffer, into a device
// that takes nothing: the failing row shows 812 once and stops the run.
TEST_F(TextExportTest, ARowThatCannotBeWrittenShows812AndStopsTheRun) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    const auto report = ReportOf({{kRwDetailDetail, {{500, kRwAlignLeft, "a row of the report"}}}});
    XiRwReportLineGroupImp& group = report->Lines();
    const XiHandle<XiRwReportLineGroupImp> self(&group);
    // /dev/full can be opened but fails writes for lack of space. 100000 rows of 52 bytes are 5.2
    // million bytes, so a write fails long before the rows end. Comparing with a list of one
    // warning shows that later rows add no second one.
    group.InsertAt(XiMake<OpenLine>(self, kRwLineQueryOpen, "q", 100000), 1);
    XiHandle<XiRwReportLineImp> close;
    group.InsertQueryClose(close, group.LineAt(2));
    Export(report, "/dev/full");
    EXPECT_EQ(application->warnings, (std::vector<std::string>{"Cannot write the export file."}));
}

// A few rows stay in the file's buffer until the end of the run: their
// failing write when the file is closed shows 812 just the same.
TEST_F(TextExportTest, AFailingLastWriteShows812) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    // The open succeeds and the single row of 52 bytes fits the buffer, so closing is the first
    // moment at which the failure can be seen.
    Export(ReportOf({{kRwDetailDetail, {{500, kRwAlignLeft, "a row of the report"}}}}), "/dev/full");
    EXPECT_EQ(application->warnings, (std::vector<std::string>{"Cannot write the export file."}));
}

// Characters per inch come from the report file or the user: a setting that
// makes a row wider than any stored report can ask for (a 3-inch column at
// six million characters per inch) stops the export with 812 instead of
// building rows of gigabytes.
TEST_F(TextExportTest, ARowTooWideToHoldShows812AndStopsTheRun) {
    // The 300 wide column asks for 300 x 1000 / 100 = 3000 characters in the first case and for
    // 18,000,000 in the second.
    const struct {
        const char* name;
        uint32_t perInch;
        size_t rowLength; // of the one row written; 0: none
    } cases[] = {{"a wide setting", 1000, 3000}, {"a setting past any row", 6'000'000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        application->warnings.clear();
        const fs::path file = folder / "wide.txt";
        Export(ReportOf({{kRwDetailDetail, {{300, kRwAlignLeft, "text"}}}}), file.string(), c.perInch);
        const std::string text = Contents(file);
        if (c.rowLength == 0) {
            EXPECT_EQ(application->warnings, (std::vector<std::string>{"Cannot write the export file."}));
            // The first case left 3002 bytes under this name, so empty contents show that those
            // are gone as well.
            EXPECT_EQ(text.size(), 0u) << "nothing written";
            continue;
        }
        EXPECT_TRUE(application->warnings.empty());
        EXPECT_EQ(text, "text" + std::string(c.rowLength - 4, ' ') + "\r\n");
    }
}

TEST_F(TextExportTest, TheRunModeExportsThroughTheRegisteredConsumer) {
    // The makers are shared across the process, so the set found here is kept and put back at the
    // end for later tests.
    const XiRwReportMakers saved = XiRwGetReportMakers();
    XiRwRegisterTextExport();
    const auto report = ReportOf({{kRwDetailDetail, {{100, kRwAlignRight, "7"}}}});
    // At 5 per inch the 100 wide column has 5 characters, 4 blanks and the 7; at the 10 the other
    // tests mostly use there would be 9 blanks, so the bytes show that the setting arrived.
    report->exportCharsPerInch = 5;
    ASSERT_TRUE(XiRwGetReportMakers().textExport);
    XiRwGetReportMakers().textExport(report, XiString(folder.c_str()), report->exportCharsPerInch,
                                     XiString((folder / "mode.txt").c_str()));
    EXPECT_EQ(Contents(folder / "mode.txt"), "    7\r\n");
    (void)XiRwSetReportMakers(saved);
}

} // namespace
} // namespace reporttest
