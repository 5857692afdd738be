// The text form of report files: the schema from the shipped ReportStrings,
// what a report writes, round trips of every line kind, and the failures
// without the strings.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/error.h"
#include "report/doc/report_module.h"
#include "tests/report/doc/report_file_fixture.h"

namespace reporttest {
namespace {

using ReportTextTest = ReportFileTest;

// Looks the expected text up by its id, so the tests need not repeat the wording. An empty
// argument selects the lookup without one, so this helper cannot fill an empty text into a
// message.
std::string Message(int32_t id, const std::string& argument = "") {
    XiString text;
    if (argument.empty())
        LookupString(text, id);
    else
        LookupString(text, id, XiString(argument.c_str()));
    return text.c_str();
}

// Writes the report as text into the file and reads it into a new report.
XiHandle<XiRwReportImp> ThroughText(const XiRwReportImp& report, const std::string& path) {
    // EXPECT and not ASSERT, because the function returns a value and a fatal assertion can only
    // return from a void one. A failed write is recorded and the read is still tried.
    EXPECT_TRUE(report.WriteText(XiString(path.c_str())));
    const auto copy = NewReport();
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(copy->ReadFile(XiString(path.c_str()), in));
    return copy;
}

TEST_F(ReportTextTest, ANewReportWritesItsSettingsInOrderAndNoLine) {
    const auto report = NewReport();
    ASSERT_TRUE(report->WriteText(XiString(Path("new.rpt").c_str())));
    // The whole file is compared, so order, indent and spacing are fixed too. Settings are written
    // even when they have their default value, texts and the version in quotes, numbers bare and
    // switches as True or False. The two user texts are empty and leave no entry, and neither do
    // the fixed start and end lines.
    EXPECT_EQ(FileBytes(Path("new.rpt")), "Report {\n"
                                          "  Version( \"200\" )\n"
                                          "  FontFamily( \"Arial\" )\n"
                                          "  FontSize( 10 )\n"
                                          "  ExpandLevel( \"All\" )\n"
                                          "  Width( 750 )\n"
                                          "  StackedDetails( False )\n"
                                          "  ExportCharsPerInch( 10 )\n"
                                          "  TopMargin( 0.5 )\n"
                                          "  BottomMargin( 0.5 )\n"
                                          "  LeftMargin( 0.25 )\n"
                                          "  RightMargin( 0.25 )\n"
                                          "  Orientation( 0 )\n"
                                          "  AllowEdit( True )\n"
                                          "}\n");
}

std::string DescribeSettings(const XiRwReportImp& r) {
    std::ostringstream out;
    // The settings become one string, so a failed comparison prints both sides whole. The casts
    // make the switches print as numbers, since a byte-sized type would be streamed as a
    // character.
    out << r.GetVersion() << '|' << Text(r.userText1) << '|' << Text(r.userText2) << '|'
        << r.defaultFontFamily.toStdString() << '|' << r.defaultFontSize << '|'
        << r.defaultExpandLevel.toStdString() << '|' << r.GetWidth() << '|' << int(r.stackedDetails) << '|'
        << r.exportCharsPerInch << '|' << r.topMargin << '|' << r.bottomMargin << '|' << r.leftMargin << '|'
        << r.rightMargin << '|' << r.orientation << '|' << int(r.allowPreviewEdit);
    return out.str();
}

TEST_F(ReportTextTest, EveryLineKindAndSettingRoundTripsInOrder) {
    const auto report = EveryKindReport();
    // Every setting below differs from what a new report has, so one that is not written or not
    // read shows up as its default in the copy. The font is not Helvetica, which the reader would
    // replace.
    report->userText1 = XiString("one");
    report->userText2 = XiString("two");
    report->defaultFontFamily = "Verdana";
    report->defaultFontSize = 9;
    report->defaultExpandLevel = "None";
    report->SetWidth(1000);
    report->stackedDetails = 1;
    report->exportCharsPerInch = 12;
    report->topMargin = 1;
    report->bottomMargin = 0.75;
    report->leftMargin = 0.5;
    report->rightMargin = 0.4;
    report->orientation = 1;
    report->allowPreviewEdit = 0;
    auto* query = AsKind<XiRwReportQueryOpenImp>(report->Lines().LineAt(1));
    // This text is set only to be lost on the way. It is blanked in the source after the copy is
    // made, because the line descriptions could not match otherwise.
    query->SetText(kRwQueryStyleString, XiString("kept only in the text form"));
    const auto copy = ThroughText(*report, Path("every.rpt"));
    EXPECT_EQ(copy->GetTextForm(), 1);
    EXPECT_EQ(DescribeSettings(*copy), DescribeSettings(*report));
    // The style string has no keyword in the text form either.
    query->SetText(kRwQueryStyleString, XiString());
    EXPECT_EQ(DescribeLines(*copy), DescribeLines(*report));
    // Comparing with an empty list instead of testing for emptiness prints any warning that did
    // come up.
    EXPECT_EQ(application->warnings, std::vector<std::string>{});
}

TEST_F(ReportTextTest, WritersLeaveOutWhatADefaultGivesBack) {
    const auto report = EveryKindReport();
    auto* query = AsKind<XiRwReportQueryOpenImp>(report->Lines().LineAt(1));
    // The line keeps its filter condition as text; only the flag is turned off and a set named
    // instead. The writer must go by that choice and leave the condition out.
    query->SetFlag(kRwQueryFilterFlag, false);
    query->SetText(kRwQuerySetName, XiString("Chosen"));
    auto* section = AsKind<XiRwReportSectionOpenImp>(report->Lines().LineAt(6));
    section->SetProperty(kRwSectionNested, XiValue(true));
    auto* detail = AsKind<XiRwReportDetailImp>(report->Lines().LineAt(3));
    detail->SetPreviewName("Totals");
    auto* header = AsKind<XiRwReportDetailImp>(report->Lines().LineAt(2));
    header->SetPreviewName("never written for a page header");
    header->SetPreviewFooter(true);
    header->SetColumnColor(QColor(Qt::red), 0);
    const auto copy = ThroughText(*report, Path("set.rpt"));
    const std::string text = FileBytes(Path("set.rpt"));
    EXPECT_NE(text.find("SetName( \"Chosen\" )"), std::string::npos);
    // The search text takes in the indent and the start of the condition, so it matches only an
    // entry that carries this filter.
    EXPECT_EQ(text.find("  Filter( \"Cust.Name"), std::string::npos) << "no filter beside a set";
    EXPECT_EQ(text.find("Nested("), std::string::npos);
    EXPECT_EQ(text.find("Brush"), std::string::npos) << "white background";
    EXPECT_EQ(text.find("never written"), std::string::npos);
    EXPECT_NE(text.find("PreviewName( \"Totals\" )"), std::string::npos);
    // Black text, and of the three columns only the one with a colour of
    // its own writes one.
    size_t colours = 0;
    // Each search starts one character past the last hit, so every occurrence is counted. A longer
    // keyword ending in the same letters would count as well, which makes the expected total of
    // one strict.
    for (size_t at = text.find("Color("); at != std::string::npos; at = text.find("Color(", at + 1))
        ++colours;
    EXPECT_EQ(colours, 1u);
    EXPECT_NE(text.find("Color( \"#ff0000\" )"), std::string::npos);

    auto* readQuery = AsKind<XiRwReportQueryOpenImp>(copy->Lines().LineAt(1));
    EXPECT_FALSE(readQuery->GetFlag(kRwQueryFilterFlag));
    EXPECT_EQ(Text(readQuery->GetText(kRwQuerySetName)), "Chosen");
    // Nothing about nesting was found in the file, yet the section comes back nested: the reader
    // has to supply the value that the writer left out.
    EXPECT_TRUE(AsKind<XiRwReportSectionOpenImp>(copy->Lines().LineAt(6))->IsNested());
    const auto* readDetail = AsKind<XiRwReportDetailImp>(copy->Lines().LineAt(3));
    EXPECT_EQ(DescribeFont(readDetail->GetFont()), "Times New Roman 12 bold")
        << "the line's own font is kept";
    EXPECT_EQ(readDetail->GetPreviewName().toStdString(), "Totals");

    // The query here is the source report's line, not the copy's, so the report is written a
    // second time with the name blank.
    query->SetText(kRwQueryTableName, XiString());
    ASSERT_TRUE(report->WriteText(XiString(Path("untitled.rpt").c_str())));
    EXPECT_NE(FileBytes(Path("untitled.rpt")).find("TableName( \"\" )"), std::string::npos)
        << "an empty table name is still written";
}

TEST_F(ReportTextTest, ReadingTurnsHelveticaIntoArialAndRefusesNewerVersions) {
    struct Case {
        const char* name;
        const char* text;
        bool read;
        const char* family;
        std::string warning;
    } const cases[] = {
        {"Helvetica", "Report { Version( \"200\" ) FontFamily( \"Helvetica\" ) }", true, "Arial", ""},
        {"version 201", "Report { Version( \"201\" ) }", false, "Arial", Message(802)},
        {"an older version", "Report { Version( \"150\" ) FontFamily( \"Times\" ) }", true, "Times", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The application object collects warnings over all the cases, so each case starts with an
        // empty list.
        application->warnings.clear();
        {
            // The stream is closed at the end of this block, which puts the text on disk before
            // the reader opens the file.
            std::ofstream out(Path("in.rpt"));
            out << c.text;
        }
        const auto report = NewReport();
        std::ifstream in(Path("in.rpt"), std::ios::binary);
        EXPECT_EQ(report->ReadFile(XiString(Path("in.rpt").c_str()), in), c.read);
        // For the refused version the family is still Arial, the default of the new report. Times
        // in the older file shows that other families are not replaced.
        EXPECT_EQ(report->defaultFontFamily.toStdString(), c.family);
        EXPECT_EQ(application->warnings,
                  c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    }
}

TEST_F(ReportTextTest, ColumnsWiderThanThePageAreNarrowedAsABinaryReadNarrowsThem) {
    // A save of what the text gave must read back to the same report: the
    // binary read narrows columns past the width, so the text read does too.
    struct Case {
        const char* name;
        const char* text;
        const char* first;  // the first column as the lines describe it
        const char* second; // and the second
    } const cases[] = {
        {"the default width",
         "Report { Version( \"200\" ) PageHeader { Column { Expression( \"a\" ) ColumnWidth( 600 ) }\n"
         "  Column { Expression( \"b\" ) ColumnWidth( 199 ) } } }",
         "[a 551 ", "[b 199 "},
        {"a width of its own",
         "Report { Version( \"200\" ) Width( 700 )\n"
         "  PageHeader { Column { Expression( \"a\" ) ColumnWidth( 600 ) }\n"
         "  Column { Expression( \"b\" ) ColumnWidth( 199 ) } } }",
         "[a 501 ", "[b 199 "},
        {"columns that fit",
         "Report { Version( \"200\" ) PageHeader { Column { Expression( \"a\" ) ColumnWidth( 300 ) }\n"
         "  Column { Expression( \"b\" ) ColumnWidth( 199 ) } } }",
         "[a 300 ", "[b 199 "},
    };
    // The second column keeps its 199 and the first gives up the excess. With 600 and 199 the sum
    // is 799: at the default width of 750 the first loses 49 and becomes 551, at 700 it loses 99
    // and becomes 501. In the last case 300 and 199 make 499, which fits, so neither changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream out(Path("wide.rpt"));
            out << c.text;
        }
        const auto report = NewReport();
        std::ifstream in(Path("wide.rpt"), std::ios::binary);
        ASSERT_TRUE(report->ReadFile(XiString(Path("wide.rpt").c_str()), in));
        const std::string lines = DescribeLines(*report);
        // The bracket before and the space after the number make the match exact, so 551 is not
        // found inside a longer number.
        EXPECT_NE(lines.find(c.first), std::string::npos) << lines;
        EXPECT_NE(lines.find(c.second), std::string::npos) << lines;
        // The narrowed report goes through the binary form once more. Equal line descriptions show
        // that the binary read finds nothing left to narrow.
        std::ostringstream first;
        ASSERT_TRUE(report->WriteBinary(first));
        const auto again = NewReport();
        std::istringstream saved(first.str());
        ASSERT_TRUE(again->ReadBinary(saved));
        EXPECT_EQ(DescribeLines(*again), lines);
    }
}

TEST_F(ReportTextTest, AFileThatDoesNotFollowTheSchemaFailsAndClearsTheReport) {
    {
        std::ofstream out(Path("bad.rpt"));
        // The unknown entry comes last, after a width and a line that are valid, so the reader may
        // already have taken those in when it fails.
        out << "Report { Version( \"200\" ) Width( 900 ) PageBreak() Nonsense( 1 ) }";
    }
    const auto report = NewReport();
    // The report has a line of its own before the read, so the two lines left afterwards show that
    // old content is cleared along with whatever was read.
    AddLines(*report, "P");
    std::ifstream in(Path("bad.rpt"), std::ios::binary);
    EXPECT_FALSE(report->ReadFile(XiString(Path("bad.rpt").c_str()), in));
    EXPECT_EQ(report->Lines().GetLineCount(), 2);
    // The default width is back, not the 900 from the file.
    EXPECT_EQ(report->GetWidth(), 750);
    EXPECT_FALSE(scripted->questions.empty()) << "the errors are shown in the error dialog";
}

TEST_F(ReportTextTest, WithoutReportStringsNothingIsReadOrWritten) {
    const auto report = EveryKindReport();
    // The file has to be written while the strings are still there. It serves as input for the
    // failing read and as the old report that the failing save must not touch.
    ASSERT_TRUE(report->WriteText(XiString(Path("old.rpt").c_str())));
    const std::string old = FileBytes(Path("old.rpt"));
    DropStrings();

    const auto sink = XiMake<XiErrorGroupImp>(0);
    // The receiver is shared by the whole program, so the one in place is kept here and put back
    // at the end of the test.
    const XiError saved = XiErrorSink();
    SetErrorSink(XiError(sink));
    XiHandle<XiResCompositePropertyImp> schema;
    XiRwGetReportTextSchema(schema);
    EXPECT_TRUE(schema.IsEmpty());
    ASSERT_EQ(sink->GetErrorCount(), 1);
    EXPECT_EQ(sink->GetErrorAt(0)->GetCode(), 103);
    EXPECT_EQ(Text(sink->GetErrorAt(0)->GetMessage()),
              "StringResource ReportStrings not included in project.");

    const auto reader = NewReport();
    std::ifstream in(Path("old.rpt"), std::ios::binary);
    EXPECT_FALSE(reader->ReadFile(XiString(Path("old.rpt").c_str()), in));
    ASSERT_FALSE(scripted->questions.empty());
    // Only the first 29 characters are compared, the fixed part of the message up to and including
    // the space; what follows is not checked.
    EXPECT_EQ(scripted->questions.back().substr(0, 29), "Cannot read text report file ");

    // Drops what the failed read may have left, so the list below holds the save's warning alone.
    application->warnings.clear();
    EXPECT_FALSE(report->Save(XiString(dir.string().c_str()), XiString("old.rpt")));
    EXPECT_EQ(application->warnings, std::vector<std::string>{Message(812)});
    // A save that emptied or replaced the target before it had the schema would fail here.
    EXPECT_EQ(FileBytes(Path("old.rpt")), old) << "the old report is untouched";
    EXPECT_EQ(Files(), std::vector<std::string>{"old.rpt"}) << "no temporary file is left";
    SetErrorSink(saved);
}

// Saving an untitled report without ReportStrings where no error receiver is
// installed once followed the empty receiver.
TEST_F(ReportTextTest, WithoutReportStringsOrAnErrorReceiverTheSaveFailsQuietly) {
    const auto report = EveryKindReport();
    DropStrings();
    const XiError saved = XiErrorSink();
    // An empty receiver is installed, so code that reports the missing strings has to check for
    // one before it uses it.
    SetErrorSink(XiError());
    XiHandle<XiResCompositePropertyImp> schema;
    XiRwGetReportTextSchema(schema);
    EXPECT_TRUE(schema.IsEmpty());
    // The target name is new in this test, so the folder must stay empty: neither the report nor a
    // temporary file may remain.
    EXPECT_FALSE(report->Save(XiString(dir.string().c_str()), XiString("new.rpt")));
    EXPECT_EQ(Files(), std::vector<std::string>{}) << "no file is left";
    SetErrorSink(saved);
}

TEST_F(ReportTextTest, TheSchemaIsKeptUntilTheModuleShutsDown) {
    XiHandle<XiResCompositePropertyImp> first, again, rebuilt;
    XiRwGetReportTextSchema(first);
    XiRwGetReportTextSchema(again);
    ASSERT_TRUE(first.IsSet());
    EXPECT_TRUE(again.SameObject(first));
    // The first handle is held across the shutdown. Its object therefore stays alive, and the
    // rebuilt schema cannot land at the same address and pass for the old one.
    XiRwReportModuleShutdown();
    XiRwReportModuleShutdown(); // twice does no harm
    // The shutdown drops the kept schema but does not block later use: the next request builds a
    // new one.
    XiRwGetReportTextSchema(rebuilt);
    ASSERT_TRUE(rebuilt.IsSet());
    EXPECT_FALSE(rebuilt.SameObject(first));
}

} // namespace
} // namespace reporttest
