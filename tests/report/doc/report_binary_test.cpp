// The binary report form: the exact bytes written, every version's fields
// read from files made by an independent writer (golden/make_reports.py),
// damaged headers, and round trips of every line kind.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/report/doc/report_file_fixture.h"

namespace reporttest {
namespace {

// Appends the values one by one, so zero bytes stay in the string; a string made from a plain
// literal would end at the first of them. A value above 0x7F, such as 0xEE, becomes the char with
// the same bits.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (const int b : bytes)
        out += static_cast<char>(b);
    return out;
}

// Looks the wording up in the string table at run time, so a test names a message by its id and
// still holds when the text is reworded.
std::string Message(int32_t id) {
    XiString text;
    LookupString(text, id);
    return text.c_str();
}

std::string Golden(int version) {
    return std::string(QN_REPORT_GOLDEN_DIR) + "/v" + std::to_string(version) + ".rpt";
}

using ReportBinaryTest = ReportTest;

TEST_F(ReportBinaryTest, AnEmptyReportAndSingleRecordsHaveTheirExactBytes) {
    const auto report = NewReport();
    std::ostringstream empty;
    ASSERT_TRUE(report->WriteBinary(empty));
    // The first seven bytes spell AHRW200 and the next two zeros end the two empty user texts.
    // 0xEE 0x02 is the default width with the low byte first: 0x02EE is 750. 0x0A is the default
    // of 10 characters per inch.
    EXPECT_EQ(empty.str(), Bytes({0x41, 0x48, 0x52, 0x57, 0x32, 0x30, 0x30, 0x00, 0x00, 0xEE, 0x02, 0x00, 0x00,
                                  0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}));

    AddLines(*report, "P");
    std::ostringstream pageBreak;
    ASSERT_TRUE(report->Lines().LineAt(1)->WriteBinary(pageBreak));
    EXPECT_EQ(pageBreak.str(), Bytes({0x02, 0x00}));

    std::ostringstream font;
    XiRwReportDetailImp::WriteFontRecord(font, QFont("Arial", 10));
    // The record opens with a two-byte length, low byte first, that counts the closing zero: Arial
    // has five letters, so 6. The bytes after the name are not compared.
    EXPECT_EQ(font.str().substr(0, 8), Bytes({0x06, 0x00, 0x41, 0x72, 0x69, 0x61, 0x6C, 0x00}));
}

// What each golden file holds, field by field, as that version stores it.
std::string ExpectedLines(int v) {
    // A field is expected from the version named here onwards. For a smaller version the text
    // below puts an empty or default value in its place, so the number of fields stays the same.
    const bool hasForce = v >= 104, hasRequired = v >= 105, hasStyle = v >= 106;
    // Files before the current version get the names of their time
    // converted; a current file holds them as they were saved.
    const bool current = v == 200;
    std::string query = current ? "Q|Shop#Customers|ByName|" : "Q|Shop.Customers|ByName|";
    // Three cases: 200 gives the name as saved, 150 gives it without its #, and 100 stores no
    // query name, so the table name stands in.
    query += current ? "Shop#Cust" : v >= 101 ? "ShopCust" : "Shop.Customers";
    query += "|1||Customers.Name = \"a#b\"|";
    query += hasForce ? "1|" : "0|";
    query += hasRequired ? "Orders|" : "|";
    // Both branches write four fields, the style number and three texts, so the fields after them
    // keep their places.
    query += hasStyle ? "1|Name|Balance|total(Balance)|" : "0||||";
    query += v >= 112 ? "V|" : "|";
    query += "|"; // StyleString is never stored
    query += v >= 114 ? "T|S|P" : "||";
    std::string section = "S|";
    section += hasRequired ? "Orders|" : "|";
    section += v >= 111 ? "Customers.Balance > 0|" : "|";
    section += v >= 115 ? "flat" : "nested";
    // K1 comes twice because a section is closed by the same kind of line as a query.
    return query + "\n" + "D0|Arial 12 bold|[Page {page} 300 2]\n" +
           "D2|Times 9 italic underline|[{Customers.Name} 200 0]|[x 100 1]\n" + "K1\nK2\n" + section +
           "\nK1\nK3\n";
}

TEST_F(ReportBinaryTest, EveryVersionReadsTheFieldsItCarries) {
    // Each version adds to the one before it: 102 the query name, 108 the user texts, force flag,
    // required children and style, 113 the section filter, view string and characters per inch,
    // 150 the template fields and nesting, 200 names left unconverted.
    for (const int v : {100, 102, 108, 113, 150, 200}) {
        SCOPED_TRACE("version " + std::to_string(v));
        const auto report = NewReport();
        std::ifstream in(Golden(v), std::ios::binary);
        ASSERT_TRUE(in.is_open());
        ASSERT_TRUE(report->ReadBinary(in));
        // After a read the report holds the version of the file, so v100.rpt gives 100 here.
        EXPECT_EQ(report->GetVersion(), v);
        EXPECT_EQ(report->GetTextForm(), 0);
        EXPECT_EQ(Text(report->userText1), v >= 103 ? "first" : "");
        EXPECT_EQ(Text(report->userText2), v >= 103 ? "second" : "");
        EXPECT_EQ(report->GetWidth(), v == 150 ? 900 : 750);
        EXPECT_EQ(report->stackedDetails, 1);
        EXPECT_EQ(report->exportCharsPerInch, v >= 113 ? 12 : 10);
        EXPECT_EQ(DescribeLines(*report), ExpectedLines(v));
    }
}

TEST_F(ReportBinaryTest, NamesReadBackUnchangedAfterASave) {
    // An older file's names are converted once, when it is read; saving and
    // reading again keeps what the first read gave.
    struct Case {
        const char* name;
        const char* version; // the version digits the file carries
        const char* table;   // the names as stored
        const char* query;
        // In the older file just the first # of a table name becomes a point: Sh#p#Customers reads
        // as Sh.p#Customers.
        const char* readTable; // the names after the first read
        // In a query name the first # is dropped instead: Sh#p#Cust reads as Shp#Cust.
        const char* readQuery;
    } const cases[] = {
        {"an older file", "150", "Sh#p#Customers", "Sh#p#Cust", "Sh.p#Customers", "Shp#Cust"},
        {"a current file", "200", "Sh#p#Customers", "Shop.Customers", "Sh#p#Customers", "Shop.Customers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = EveryKindReport();
        auto* query = AsKind<XiRwReportQueryOpenImp>(report->Lines().LineAt(1));
        query->SetText(kRwQueryTableName, XiString(c.table));
        query->SetText(kRwQueryQueryName, XiString(c.query));
        std::ostringstream out;
        ASSERT_TRUE(report->WriteBinary(out));
        // Version 150 carries every field that 200 does.
        std::string bytes = out.str();
        // The digits follow the four letters AHRW. Three characters replace three, so no later
        // byte moves.
        bytes.replace(4, 3, c.version);

        std::string saved;
        // The first pass reads the relabelled bytes, the other two read what the pass before them
        // saved. A name converted twice would show here, since Sh.p#Customers still holds a # to
        // change.
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE("read " + std::to_string(pass + 1));
            const auto copy = NewReport();
            std::istringstream in(pass == 0 ? bytes : saved);
            ASSERT_TRUE(copy->ReadBinary(in));
            const auto* read = AsKind<XiRwReportQueryOpenImp>(copy->Lines().LineAt(1));
            EXPECT_EQ(Text(read->GetText(kRwQueryTableName)), c.readTable);
            EXPECT_EQ(Text(read->GetText(kRwQueryQueryName)), c.readQuery);
            std::ostringstream again;
            ASSERT_TRUE(copy->WriteBinary(again));
            if (pass > 0) {
                EXPECT_EQ(again.str(), saved) << "a save of what was read writes the same bytes";
            }
            saved = again.str();
        }
    }

    // Version 100 has no query name: the table's, with its point, and it
    // keeps the point through a save.
    const auto old = NewReport();
    std::ifstream in(Golden(100), std::ios::binary);
    ASSERT_TRUE(old->ReadBinary(in));
    std::ostringstream out;
    ASSERT_TRUE(old->WriteBinary(out));
    const auto copy = NewReport();
    std::istringstream back(out.str());
    ASSERT_TRUE(copy->ReadBinary(back));
    EXPECT_EQ(DescribeLines(*copy), DescribeLines(*old));
    EXPECT_EQ(Text(AsKind<XiRwReportQueryOpenImp>(copy->Lines().LineAt(1))->GetText(kRwQueryQueryName)),
              "Shop.Customers");
}

TEST_F(ReportBinaryTest, ADamagedOrNewerHeaderIsRefusedWithItsMessage) {
    const std::string good = FileBytes(Golden(200));
    struct Case {
        const char* name;
        std::string bytes;
        int32_t message;
        // A well-formed version is stored even when it is refused, hence 201 for the newer file;
        // the malformed headers leave the new report's 200.
        int16_t version; // the version the report holds afterwards
    } const cases[] = {
        {"bad magic", "AHRX200" + good.substr(7), 801, 200},
        {"a letter among the digits", "AHRW1a0" + good.substr(7), 801, 200},
        {"too few digits", "AHRW20", 801, 200},
        {"a newer version", "AHRW201" + good.substr(7), 802, 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        application->warnings.clear();
        const auto report = NewReport();
        // With its start and end lines the report now has three, so a read that cleared it before
        // checking the header would change the count.
        AddLines(*report, "P");
        std::istringstream in(c.bytes);
        EXPECT_FALSE(report->ReadBinary(in));
        ASSERT_EQ(application->warnings.size(), 1u);
        EXPECT_EQ(application->warnings[0], Message(c.message));
        EXPECT_EQ(report->GetVersion(), c.version);
        EXPECT_EQ(report->Lines().GetLineCount(), 3) << "the report keeps its lines";
    }
}

TEST_F(ReportBinaryTest, ATruncatedFileLeavesANewReportsDefaults) {
    const std::string good = FileBytes(Golden(200));
    // The header is 7 bytes, two strings, width, flags and characters per
    // inch; the file is cut inside its third line.
    const size_t third = good.find("{Customers.Name}");
    ASSERT_NE(third, std::string::npos);
    const auto report = NewReport();
    std::istringstream in(good.substr(0, third + 3));
    EXPECT_FALSE(report->ReadBinary(in));
    // Just Report Start and Report End remain: the two lines that were read in full before the cut
    // are dropped as well.
    EXPECT_EQ(report->Lines().GetLineCount(), 2);
    EXPECT_EQ(report->GetWidth(), 750);
    // The complete file holds 1 here and 12 characters per inch, so header values that were
    // already read must be put back.
    EXPECT_EQ(report->stackedDetails, 0);
    EXPECT_EQ(report->exportCharsPerInch, 10);
    EXPECT_EQ(report->GetVersion(), 200);
    EXPECT_EQ(report->GetTextForm(), 0);
}

TEST_F(ReportBinaryTest, EveryLineKindRoundTripsInOrderLosingOnlyTheStyleString) {
    const auto report = EveryKindReport();
    auto* query = AsKind<XiRwReportQueryOpenImp>(report->Lines().LineAt(1));
    query->SetText(kRwQueryStyleString, XiString("lost"));
    report->userText1 = XiString("one");
    std::ostringstream out;
    ASSERT_TRUE(report->WriteBinary(out));

    const auto copy = NewReport();
    std::istringstream in(out.str());
    ASSERT_TRUE(copy->ReadBinary(in));
    // The pointer leads into the original report, so clearing the text here leaves both reports
    // equal in everything the binary form stores.
    query->SetText(kRwQueryStyleString, XiString());
    EXPECT_EQ(DescribeLines(*copy), DescribeLines(*report));
    EXPECT_EQ(Text(copy->userText1), "one");
    EXPECT_EQ(copy->Lines().GetLineCount(), report->Lines().GetLineCount());

    // A set instead of a filter: the set name with a set flag of 1.
    query->SetFlag(kRwQueryFilterFlag, false);
    query->SetText(kRwQuerySetName, XiString("Chosen"));
    std::ostringstream set;
    ASSERT_TRUE(query->WriteBinary(set));
    // The length is passed because the text contains a zero: six letters, the zero that ends the
    // name and the flag byte make 8.
    EXPECT_NE(set.str().find(std::string("Chosen\0\x01", 8)), std::string::npos);
    const auto setCopy = NewReport();
    std::ostringstream whole;
    ASSERT_TRUE(report->WriteBinary(whole));
    std::istringstream setIn(whole.str());
    ASSERT_TRUE(setCopy->ReadBinary(setIn));
    auto* readQuery = AsKind<XiRwReportQueryOpenImp>(setCopy->Lines().LineAt(1));
    EXPECT_FALSE(readQuery->GetFlag(kRwQueryFilterFlag));
    EXPECT_EQ(Text(readQuery->GetText(kRwQuerySetName)), "Chosen");
}

TEST_F(ReportBinaryTest, AFailingStreamIsReportedAsAFailedWrite) {
    const auto report = EveryKindReport();
    std::ostringstream out;
    // The stream is bad before the first write, so the result has to come from the stream's state
    // and not from any line.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(report->WriteBinary(out));
}

} // namespace
} // namespace reporttest
