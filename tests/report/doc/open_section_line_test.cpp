/*
 * Builds reports from sections, queries and probe lines, then checks how a section line stores its
 * properties, prepares its list of required children and decides whether its block runs. The
 * fixture's helpers append lines in call order, so the sequence of Open, Section, Probe and Close
 * calls in a test is the structure of its report. Outcomes are read from the text the probes put
 * out, from the message of a failed prepare, or from the line kinds a recording consumer received.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/report/doc/query_fixture.h"

namespace reporttest {
namespace {

class OpenSectionTest : public QueryLineTest {
protected:
    // The end-of-pass lines (kind 5) the last run sent.
    int EndOfPassLines(const std::vector<KindLevel>& lines) const {
        int count = 0;
        for (const KindLevel& line : lines)
            count += line.first == kRwOutEndOfPass ? 1 : 0;
        return count;
    }
    // Generates the report into a fresh recording consumer. The output is cleared first because a
    // test may run several reports, and the lines are copied out before the consumer is let go.
    std::vector<KindLevel> RunRecording() {
        output.clear();
        consumer = XiMake<RecordingConsumer>(report);
        EXPECT_TRUE(consumer->IsPrepared());
        report->Generate(consumer);
        std::vector<KindLevel> lines = consumer->lines;
        consumer.Reset();
        return lines;
    }
};

TEST_F(OpenSectionTest, PropertiesOfANewLineAndItsCopy) {
    auto line = XiMake<XiRwReportSectionOpenImp>(GroupHandle());
    EXPECT_TRUE(line->IsNested());
    EXPECT_STREQ(line->GetFilter().c_str(), "");
    EXPECT_STREQ(line->GetRequiredChildrenText().c_str(), "");
    // All three properties are moved off their defaults (empty, empty, true), so a copy or a read
    // that skipped one would show.
    line->SetProperty(kRwSectionFilter, XiValue("c.Balance > 1"));
    line->SetProperty(kRwSectionRequiredChildren, XiValue("o"));
    line->SetProperty(kRwSectionNested, XiValue(false));
    XiHandle<XiRwReportLineImp> copy;
    line->Clone(copy);
    XiValue value;
    copy->GetProperty(value, kRwSectionFilter);
    EXPECT_STREQ(value.AsString().c_str(), "c.Balance > 1");
    copy->GetProperty(value, kRwSectionRequiredChildren);
    EXPECT_STREQ(value.AsString().c_str(), "o");
    copy->GetProperty(value, kRwSectionNested);
    EXPECT_FALSE(value.AsBoolean());
    // Index 3 belongs to none of the three properties, and the value read just before must be
    // emptied.
    copy->GetProperty(value, 3);
    EXPECT_TRUE(value.IsEmpty());

    std::stringstream stream;
    ASSERT_TRUE(line->WriteBinary(stream));
    // WriteBinary puts a two-byte kind code in front, and ReadBinary expects the stream to stand
    // after it. Reading the code here is therefore a needed step as well as a check.
    char kind[2];
    stream.read(kind, 2);
    EXPECT_EQ(kind[0], kRwLineSectionOpen);
    auto back = XiMake<XiRwReportSectionOpenImp>(GroupHandle());
    ASSERT_TRUE(back->ReadBinary(stream));
    EXPECT_STREQ(back->GetFilter().c_str(), "c.Balance > 1");
    EXPECT_STREQ(back->GetRequiredChildrenText().c_str(), "o");
    EXPECT_FALSE(back->IsNested());
}

// The short form takes a single text, which becomes the required children. The full form names
// each property. The reader has to be moved on before each line is built from it.
TEST_F(OpenSectionTest, TheReaderTakesTheShortAndTheFullForm) {
    auto errors = XiMake<XiErrorGroupImp>();
    XiResource reader = dbtest::ReaderOf(
        "Section( \"a, b\" ) OpenSection { Filter( \"x > 1\" ) Nested( false ) RequiredChildren( \"c\" ) }",
        LineNodeSchema(), application->GetRootContext(), errors);
    ASSERT_TRUE(reader->NextInOrder());
    auto shortForm = XiMake<XiRwReportSectionOpenImp>(GroupHandle(), *reader);
    EXPECT_STREQ(shortForm->GetRequiredChildrenText().c_str(), "a, b");
    ASSERT_TRUE(reader->NextInOrder());
    auto full = XiMake<XiRwReportSectionOpenImp>(GroupHandle(), *reader);
    EXPECT_STREQ(full->GetFilter().c_str(), "x > 1");
    EXPECT_STREQ(full->GetRequiredChildrenText().c_str(), "c");
    EXPECT_FALSE(full->IsNested());
    EXPECT_EQ(errors->GetErrorCount(), 0);
}

TEST_F(OpenSectionTest, TheSectionIsNamedByItsIndexAtPrepareAndStep) {
    Append(XiMake<XiRwReportPageBreakImp>(GroupHandle()));
    Append(XiMake<XiRwReportPageBreakImp>(GroupHandle()));
    Append(XiMake<XiRwReportPageBreakImp>(GroupHandle()));
    auto section = Section();
    // Report Start is 0 and the page breaks are 1 to 3, which puts the section at 4 and gives the
    // name OpenSection.4.
    ASSERT_EQ(Group().IndexOf(section.Get()), 4);
    ASSERT_TRUE(section->Prepare(XiHandle<XiRwReportConsumerImp>(), report->GetRunContext()));
    ASSERT_EQ(Group().QueryNames().GetCount(), 1);
    EXPECT_STREQ(Group().QueryNames().At(0).c_str(), "OpenSection.4");
    Close();
    Probe({"\"in\""});
    EXPECT_EQ(Run(), std::vector<std::string>{"in"}) << "an empty section runs its block once";
}

TEST_F(OpenSectionTest, RequiredChildrenOfTheSection) {
    // 1 c, 2 S, 3 A, 4 close, 5 B, 6 close, 7 x, 8 d, 9 close, 10 close, 11 close (S), 12 e, 13 close, 14 close (c)
    auto build = [&](const char* required) {
        // Clearing leaves Report Start and Report End, so the line numbers listed above hold again
        // for every case.
        Group().Clear();
        Open("Customers", "Primary", "c");
        auto section = Section("", required);
        Open("Orders", "Primary", "A");
        Close();
        Open("Orders", "Primary", "B");
        Close();
        Open("Orders", "Primary", "x");
        Open("Orders", "Primary", "d");
        Close();
        Close();
        Close();
        Open("Orders", "Primary", "e");
        Close();
        Close();
        return section;
    };
    // Names are split at commas, with blanks and empty entries dropped: "B , ,A" gives two
    // children. The others fail: d lies inside x and is not a direct child, e opens after the
    // section has closed, and c is already open around it.
    struct Case {
        const char* required;
        std::string failure;
    } const cases[] = {
        {"B , ,A", ""},
        {"d", Msg(kXiRwMsgChildNotDirect)},
        {"e", Msg(kXiRwMsgNoChild)},
        {"c", Msg(kXiRwMsgChildOpen)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.required);
        auto section = build(c.required);
        EXPECT_EQ(PrepareFailure(), c.failure);
        if (c.failure.empty()) {
            ASSERT_EQ(section->GetRequiredChildren().GetCount(), 2);
            // The children come in the order of their lines, A at 3 and then B at 5, although the
            // text names B first.
            EXPECT_EQ(section->GetRequiredChildren().At(0), Group().LineAt(3));
            EXPECT_EQ(section->GetRequiredChildren().At(1), Group().LineAt(5));
        }
    }
}

// The outer query is cut to one customer, so each probe can put out at most one row per run. When
// the section is skipped, "in" is missing but "after" still appears, which shows that control goes
// on behind the section's close.
TEST_F(OpenSectionTest, AConditionOrAChildWithoutRowsSkipsTheBlock) {
    struct Case {
        const char* name;
        const char* filter;
        const char* childFilter;
        std::vector<std::string> rows;
    } const cases[] = {
        {"a true condition", "c.CustNo = 1", "o.CustNo = c.CustNo", {"in", "after"}},
        {"a false condition", "c.CustNo = 2", "o.CustNo = c.CustNo", {"after"}},
        {"a child without rows", "", "o.CustNo = 99", {"after"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report = NewReport();
        Open("Customers", "Primary", "c", "c.CustNo <= 1");
        Section(c.filter, "o");
        Probe({"\"in\""});
        Open("Orders", "Primary", "o", c.childFilter);
        Close();
        Close();
        Probe({"\"after\""});
        Close();
        EXPECT_EQ(Run(), c.rows);
    }
    report = NewReport();
    // No query named c is open in this report, so the filter already fails at prepare.
    Section("c.nosuch = 1");
    Close();
    EXPECT_EQ(PrepareFailure(), "Unknown variable: c.nosuch") << "a filter that does not parse";
}

TEST_F(OpenSectionTest, NestedCountsALevelAndEndsItsPasses) {
    for (const bool nested : {true, false}) {
        SCOPED_TRACE(nested ? "nested" : "not nested");
        report = NewReport();
        // The probe inside the query prints its level for two customers: 2 under a nested section,
        // 1 under one that is not, since the latter adds no level of its own.
        Section("", "", nested);
        Open("Customers", "Primary", "c", "c.CustNo <= 2");
        Probe({"#level"});
        Close();
        Close();
        const std::vector<KindLevel> lines = RunRecording();
        const std::vector<std::string> expected = nested ? std::vector<std::string>{"2", "2"}
                                                         : std::vector<std::string>{"1", "1"};
        EXPECT_EQ(output, expected);
        // Two passes of c and the report's own end, and one more for a nested section.
        EXPECT_EQ(EndOfPassLines(lines), nested ? 4 : 3);
    }
}

} // namespace
} // namespace reporttest
