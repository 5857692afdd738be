#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/defs/node.h"
#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "db/core/domain.h"
#include "db/core/row.h"
#include "report/expr/report_expression.h"
#include "script/model/variable_context.h"
#include "script/reader/string_stream.h"
#include "script/reader/text_parser.h"
#include "tests/report/doc/report_fixture.h"

namespace reporttest {
namespace {

using LineGroupTest = ReportTest;

// Reduces the group to its kind codes in index order, so one vector comparison checks count, order
// and the two end lines together.
std::vector<int32_t> Kinds(const XiRwReportLineGroupImp& group) {
    std::vector<int32_t> kinds;
    for (int32_t i = 0; i < group.GetLineCount(); ++i)
        kinds.push_back(group.LineAt(i)->GetKind());
    return kinds;
}

// Takes the bytes as numbers because most of these strings hold zero bytes; built from a plain
// literal, a string would stop at the first zero. Bytes({0x02, 0x00}) has length 2.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string text;
    for (int b : bytes)
        text.push_back(static_cast<char>(b));
    return text;
}

// Follows one group through a chain of edits, so each expectation depends on the state the steps
// before it left behind.
TEST_F(LineGroupTest, InsertingRemovingAndClearingKeepReportStartAndEnd) {
    const auto report = NewReport();
    XiRwReportLineGroupImp& group = report->Lines();
    EXPECT_EQ(Kinds(group), (std::vector<int32_t>{5, 6}));

    XiHandle<XiRwReportLineImp> pageBreak, clearHeaders, close, stray;
    // Each insert names the line it goes after. The kinds grow from {5, 6} to {5, 2, 6}, then {5,
    // 2, 3, 6}, then {5, 2, 3, 1, 6}.
    group.InsertPageBreak(pageBreak, group.LineAt(0));
    EXPECT_EQ(group.IndexOf(pageBreak.Get()), 1) << "after Report Start";
    group.InsertClearHeaders(clearHeaders, pageBreak.Get());
    group.InsertQueryClose(close, clearHeaders.Get());
    EXPECT_EQ(Kinds(group), (std::vector<int32_t>{5, 2, 3, 1, 6}));
    EXPECT_EQ(close->IndexInGroup(), 3);
    EXPECT_EQ(group.LineAt(0)->IndexInGroup(), 0);

    group.Remove(clearHeaders.Get());
    // A removed line answers 0, the same index that Report Start has. IndexOf, which gives -1, is
    // what tells a removed line from the first one.
    EXPECT_EQ(clearHeaders->IndexInGroup(), 0) << "a removed line";
    EXPECT_EQ(group.IndexOf(clearHeaders.Get()), -1);
    group.Remove(clearHeaders.Get()); // not there: nothing
    EXPECT_EQ(Kinds(group), (std::vector<int32_t>{5, 2, 1, 6}));

    // An unknown predecessor counts as index -1, so the new line lands at 0, ahead of Report
    // Start. It is taken out again to bring back {5, 2, 1, 6} for the count below.
    group.InsertPageBreak(stray, clearHeaders.Get());
    EXPECT_EQ(group.IndexOf(stray.Get()), 0) << "after a line that is not in the group";
    group.Remove(stray.Get());

    AddLines(*report, "P");
    // Four lines were left, and the added page break makes five.
    ASSERT_EQ(group.GetLineCount(), 5);
    group.Clear();
    EXPECT_EQ(Kinds(group), (std::vector<int32_t>{5, 6}));
    // Clearing a group that is already empty must not drop or double the two end lines.
    group.Clear();
    EXPECT_EQ(Kinds(group), (std::vector<int32_t>{5, 6}));
}

// The loop covers Report Start and Report End as well as the three added lines, so all five kinds
// must support cloning.
TEST_F(LineGroupTest, SimpleLinesCloneIntoTheirGroup) {
    const auto report = NewReport();
    AddLines(*report, "CPH");
    for (int32_t i = 0; i < report->Lines().GetLineCount(); ++i) {
        const XiRwReportLineImp* line = report->Lines().LineAt(i);
        SCOPED_TRACE(line->GetKind());
        XiHandle<XiRwReportLineImp> clone;
        line->Clone(clone);
        ASSERT_TRUE(clone.IsSet());
        EXPECT_NE(clone.Get(), line);
        EXPECT_EQ(clone->GetKind(), line->GetKind());
        EXPECT_EQ(clone->ClassId(), line->ClassId());
        // The clone belongs to the same group object, although cloning does not insert it there:
        // the line count that bounds the loop stays as it was.
        EXPECT_EQ(clone->GetOwner(), &report->Lines());
    }
}

// Checks the format from the inside out: a line that stores nothing, one stored line, the whole
// list, then a read into a second report.
TEST_F(LineGroupTest, TheBinaryLineListRoundTrips) {
    const auto report = NewReport();
    std::ostringstream start;
    EXPECT_TRUE(report->Lines().LineAt(0)->WriteBinary(start));
    EXPECT_EQ(start.str(), "") << "Report Start writes no byte";

    AddLines(*report, "PHC");
    std::ostringstream one;
    EXPECT_TRUE(report->Lines().LineAt(1)->WriteBinary(one));
    // A stored simple line is just its kind code, two bytes with the low byte first: kind 2 gives
    // 02 00.
    EXPECT_EQ(one.str(), Bytes({0x02, 0x00}));

    std::ostringstream all;
    EXPECT_TRUE(report->Lines().WriteBinary(all));
    // The list starts with a two-byte count, here 3, followed by kinds 2, 3 and 1. Report Start
    // and Report End are neither counted nor stored; a reading group supplies its own.
    EXPECT_EQ(all.str(), Bytes({0x03, 0x00, 0x02, 0x00, 0x03, 0x00, 0x01, 0x00}));

    const auto copy = NewReport();
    EditorLink editor;
    // Attached before the read so that the rebuild is counted. It must come off again because
    // editor is declared after copy and is therefore destroyed first.
    copy->Lines().AttachEditor(&editor);
    std::istringstream in(all.str());
    EXPECT_TRUE(copy->Lines().ReadBinary(in));
    EXPECT_EQ(Kinds(copy->Lines()), (std::vector<int32_t>{5, 2, 3, 1, 6}));
    EXPECT_EQ(editor.builds, 1) << "the editor builds its rows again";
    copy->Lines().DetachEditor();
}

// Each input fails at a different point: on a kind, on a missing or half kind code, or on the
// count itself. Where valid lines come before the bad one, such as kinds 2 and 3 before 9, they
// must not stay in the group.
TEST_F(LineGroupTest, ABinaryListThatFailsLeavesTheGroupAsItWas) {
    struct Case {
        const char* name;
        std::string bytes;
    } const cases[] = {
        {"third line of an unknown kind", Bytes({0x03, 0x00, 0x02, 0x00, 0x03, 0x00, 0x09, 0x00})},
        {"a stored Report End", Bytes({0x02, 0x00, 0x02, 0x00, 0x06, 0x00})},
        {"truncated after the second line", Bytes({0x03, 0x00, 0x02, 0x00, 0x03, 0x00})},
        {"half a kind code", Bytes({0x01, 0x00, 0x02})},
        {"no count", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = NewReport();
        // The group starts with one line of its own, {5, 3, 6}, so a failed read that emptied it
        // would show up as {5, 6}.
        AddLines(*report, "H");
        EditorLink editor;
        report->Lines().AttachEditor(&editor);
        std::istringstream in(c.bytes);
        EXPECT_FALSE(report->Lines().ReadBinary(in));
        EXPECT_EQ(Kinds(report->Lines()), (std::vector<int32_t>{5, 3, 6}));
        // No rebuild may reach the editor, since the lines it shows have not changed.
        EXPECT_EQ(editor.builds, 0);
        report->Lines().DetachEditor();
    }
}

// A text-form report body read through the definition reader.
TEST_F(LineGroupTest, TextLinesGoBeforeReportEndInFileOrder) {
    auto body = XiMake<XiResCompositePropertyImp>(XiString("Report"), 5001);
    const std::pair<const char*, int32_t> words[] = {
        {"ClearHeaders", 5008}, {"PageBreak", 5009}, {"QueryClose", 5010}, {"Other", 5099}};
    for (const auto& [name, id] : words) {
        auto property = XiMake<XiResPropertyImp>(XiString(name), id, kXiKindNone);
        // PageBreak occurs twice in the text, so the keywords have to be repeatable.
        property->SetRepeatable(true);
        body->AddProperty(property, 1); // one position: the lines keep their order
    }
    auto errors = XiMake<XiErrorGroupImp>(0);
    auto stream = XiMake<XiResStringStreamImp>(
        XiString("PageBreak() QueryClose() ClearHeaders() PageBreak() Other()"), XiError(errors));
    auto parser = XiMake<XiResParseImp>(stream, XiError(errors), 0);
    XiResource reader =
        XiMake<XiResourceImp>(XiResStream(parser), XiResProperty(body), XiMake<XiResVariableContextImp>(),
                              XiError(errors), nullptr, 0, 1, 1);
    const auto report = NewReport();
    std::vector<bool> answers;
    // ReadTextLine answers for the reader's current entry. A false answer does not stop the loop,
    // so the unknown keyword adds a false and an error while the four lines before it stay.
    while (reader->NextInOrder())
        answers.push_back(report->Lines().ReadTextLine(*reader));
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(Kinds(report->Lines()), (std::vector<int32_t>{5, 2, 1, 3, 2, 6}));
    EXPECT_EQ(errors->GetErrorCount(), 1) << "the stray keyword is reported";

    // Written back: one bare keyword per stored line, none for Start and End.
    XiResNodeBuilder builder(body);
    EXPECT_TRUE(report->Lines().WriteText(builder));
    const XiResNode& root = builder.Root();
    std::vector<int32_t> keywords;
    for (int32_t i = 0; i < root->GetChildCount(); ++i)
        keywords.push_back(root->ChildAt(i)->GetKeywordId());
    // The keyword ids follow the kinds in the group: 2, 1, 3, 2 become 5009, 5010, 5008, 5009.
    EXPECT_EQ(keywords, (std::vector<int32_t>{5009, 5010, 5008, 5009}));
}

// A Detail line as the group sees it: columns with widths.
class ColumnsLine : public XiRwColumnsLineImp {
    XI_TYPE_KIND(ColumnsLine, XiRwColumnsLineImp)

public:
    // Passes the Detail kind to the base, which makes the group treat it as a Detail line. In the
    // initialiser, the inner widths is the parameter and the outer one the member.
    ColumnsLine(const XiHandle<XiRwReportLineGroupImp>& group, std::vector<uint16_t> widths)
        : XiRwColumnsLineImp(group, kRwLineDetail, 1), widths(std::move(widths)) {}
    int16_t GetColumnCount() const override { return static_cast<int16_t>(widths.size()); }
    // The index is not checked; callers must stay within 0 to GetColumnCount() - 1.
    uint16_t GetColumnWidth(int32_t index) const override { return widths[index]; }
    void SetColumnWidth(int32_t index, uint16_t width) override { widths[index] = width; }
    bool ReadBinary(std::istream&) override { return true; }
    bool WriteBinary(std::ostream&) const override { return true; }
    bool WriteText(XiResNodeBuilder&) const override { return true; }
    std::vector<uint16_t> widths;
};

// The expected widths agree with width * report width / (sum of widths + 3 per column), fraction
// dropped. For three columns of 300 on 750 that is 300 * 750 / 909 = 247.5, so 247. Two columns of
// 150 need 306: at 306 they stay, at 305 they become 149. Three of 30000 sum to 90000, more than
// 16 bits hold, and must still give 249.
TEST_F(LineGroupTest, FitColumnsShrinksDetailLinesInProportion) {
    struct Case {
        const char* name;
        int16_t reportWidth;
        std::vector<uint16_t> widths, expected;
    } const cases[] = {
        {"three of 300 on 750", 750, {300, 300, 300}, {247, 247, 247}},
        {"a line that fits stays", 750, {100, 200, 300}, {100, 200, 300}},
        {"exactly the width with the gaps stays", 306, {150, 150}, {150, 150}},
        {"one short of it is shrunk", 305, {150, 150}, {149, 149}},
        {"wide columns whose sum passes 16 bits", 750, {30000, 30000, 30000}, {249, 249, 249}},
        {"no columns", 750, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = NewReport();
        report->SetWidth(c.reportWidth);
        const XiHandle<XiRwReportLineGroupImp> group(&report->Lines());
        auto line = XiMake<ColumnsLine>(group, c.widths);
        // Index 1 puts the line between Report Start and Report End.
        report->Lines().InsertAt(line, 1);
        report->FitColumns();
        EXPECT_EQ(line->widths, c.expected);
    }
}

// A line with one LongInt property.
class PropertyLine : public XiRwReportLineImp {
    XI_TYPE_KIND(PropertyLine, XiRwReportLineImp)

public:
    // The property record is a database row, and a property's index is its column index. With one
    // column, index 0 is valid and index 1 is not.
    explicit PropertyLine(const XiHandle<XiRwReportLineGroupImp>& group) : XiRwReportLineImp(group, 2, 1) {
        auto row = XiMake<XiDbRowImp>();
        row->AddColumn(XiString("Count"), XiMake<XiDbDomainImp>(kXiTypeLongInt), false,
                       XiHandle<XiDbColumnInfoImp>());
        SetPropertyRecord(row);
    }
    PropertyLine(const PropertyLine& other) = default;
    bool ReadBinary(std::istream&) override { return true; }
    bool WriteBinary(std::ostream&) const override { return true; }
    bool WriteText(XiResNodeBuilder&) const override { return true; }
};

TEST_F(LineGroupTest, PropertiesAreTheLinesOwn) {
    const auto report = NewReport();
    const XiHandle<XiRwReportLineGroupImp> group(&report->Lines());
    XiValue value;
    report->Lines().LineAt(0)->GetProperty(value, 0);
    EXPECT_TRUE(value.IsEmpty()) << "a line without properties";
    report->Lines().LineAt(0)->SetProperty(0, XiMake<XiValueImp>(int32_t{5})); // nothing happens

    auto line = XiMake<PropertyLine>(group);
    line->SetProperty(0, XiMake<XiValueImp>(int32_t{7}));
    line->GetProperty(value, 0);
    ASSERT_TRUE(value.IsSet());
    EXPECT_EQ(value.AsLongInt(), 7);
    // value still holds 7 from the call before, so this also shows that a bad index empties the
    // result instead of leaving the old one.
    line->GetProperty(value, 1);
    EXPECT_TRUE(value.IsEmpty()) << "an index outside the record";

    auto copy = XiMake<PropertyLine>(*line);
    copy->SetProperty(0, XiMake<XiValueImp>(int32_t{9}));
    line->GetProperty(value, 0);
    EXPECT_EQ(value.AsLongInt(), 7) << "the copy has a record of its own";
    copy->GetProperty(value, 0);
    EXPECT_EQ(value.AsLongInt(), 9);
}

// An incremental that writes each reset and feed, named, into a shared log.
class NoteNode : public XiRwExprImp {
    XI_TYPE_KIND(NoteNode, XiRwExprImp)

public:
    // Keeps a reference to the log and the bare name pointer, so both must outlive the node and
    // its clones, which write to the same log.
    NoteNode(std::vector<std::string>& log, const char* name) : XiRwExprImp(0), log_(log), name_(name) {}
    uint32_t GetType() override { return kXiTypeLongInt; }
    XiValueType GetTypeHandle() override { return XiRwNewResultType(kXiTypeLongInt); }
    XiValue Evaluate(uint32_t) override { return XiValue(); }
    XiRwExprImp* Clone() override { return new NoteNode(log_, name_); }
    XiExpr MakeFilterExpr(const XiString&) override { return XiExpr(); }
    void Reset() override { log_.push_back(std::string("reset ") + name_); }
    void Accumulate() override { log_.push_back(std::string("accumulate ") + name_); }

private:
    std::vector<std::string>& log_;
    const char* name_;
};

TEST_F(LineGroupTest, AStepResetsBeforeItAccumulatesAndClearEmptiesTheLists) {
    // Declared before the report, and so destroyed after it, because nodes held in the line's
    // lists refer to this vector.
    std::vector<std::string> seen;
    const auto report = NewReport();
    XiRwReportLineImp& line = *report->Lines().LineAt(0);
    auto consumer = XiMake<RecordingConsumer>(report);
    EXPECT_TRUE(line.Step(consumer)) << "empty lists";
    EXPECT_TRUE(seen.empty());
    // The accumulating nodes are appended before the resetting one, so the expected order can come
    // from Step alone and not from the order of these calls.
    line.AccumulateList().Append(XiMake<NoteNode>(seen, "a"));
    line.AccumulateList().Append(XiMake<NoteNode>(seen, "b"));
    line.ResetList().Append(XiMake<NoteNode>(seen, "c"));
    EXPECT_TRUE(line.Step(consumer));
    EXPECT_EQ(seen, (std::vector<std::string>{"reset c", "accumulate a", "accumulate b"}));
    line.Clear();
    EXPECT_EQ(line.ResetList().GetCount(), 0);
    EXPECT_EQ(line.AccumulateList().GetCount(), 0);

    // A refused Clear Headers line leaves its lists alone.
    seen.clear();
    AddLines(*report, "H");
    XiRwReportLineImp& headers = *report->Lines().LineAt(1);
    headers.ResetList().Append(XiMake<NoteNode>(seen, "d"));
    // The consumer turns down kind 3, so Step returns false before it runs the reset list. The
    // refused line is still recorded, and it is the sole entry: stepping Report Start added none.
    consumer->refuseKind = kRwOutClearHeaders;
    EXPECT_FALSE(headers.Step(consumer));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(consumer->lines, (std::vector<KindLevel>{{3, 0}}));
}

TEST_F(LineGroupTest, ShowInEditorWithoutAnEditorDoesNothing) {
    const auto report = NewReport();
    auto consumer = XiMake<XiRwReportNullImp>(report);
    // With no editor attached this call must have no effect; the later check finds just the line
    // at index 1 in the shown list.
    report->Lines().LineAt(0)->ShowInEditor(consumer);
    EditorLink editor;
    report->Lines().AttachEditor(&editor);
    report->Lines().LineAt(1)->ShowInEditor(consumer);
    EXPECT_EQ(editor.shown, (std::vector<const XiRwReportLineImp*>{report->Lines().LineAt(1)}));
    report->Lines().WidthChanged();
    EXPECT_EQ(editor.refreshes, 1);
    report->Lines().DetachEditor();
    // After detaching, a width change no longer reaches the editor, so the count stays at 1.
    report->Lines().WidthChanged();
    EXPECT_EQ(editor.refreshes, 1);
}

} // namespace
} // namespace reporttest
