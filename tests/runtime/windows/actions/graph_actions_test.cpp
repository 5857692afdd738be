/*
 * Runs the statements that print a graph, save it as a PDF or picture and zoom it, and judges them
 * by what they leave behind: files, zoom state and reported messages. A test opens the graph with
 * ShowGraph, reads a statement from numbered properties with Make, binds it to a context and
 * executes it; binding has to come before executing, because it is what finds the graph. What is
 * refused while reading goes to readErrors, and what goes wrong while executing goes to notes.
 * Execute is expected to answer kXiExecuteGoOn even when nothing could be written, so a failure
 * shows in the messages and the missing file instead.
 */
#include "runtime/windows/actions/graph_actions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/message_ids.h"
#include "platform/gdi/printer.h"
#include "script/model/action_errors.h"
#include "tests/core/file_size_limit.h"
#include "tests/platform/gdi/pdf_check.h"
#include "tests/runtime/controls/graph_fixture.h"
#include "xin/app.h"
#include "xin/printing/print.h"

namespace graphtest {
namespace {

// The texts of the PDF messages, with their argument.
class PdfIds : public XiStringSet {
public:
    // The numbers in the texts let a test tell which message was chosen. The %d takes the reason
    // code, so code 1 comes out as "782 code 1".
    XiString Answer(XiStringId id) override {
        if (id == kXiMsgPdfNotWrittenWhy)
            return XiString("782 code %d");
        return XiString(id == kXiMsgPdfNotWritten ? "781" : "");
    }
};

class GraphActionsTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        XiStringTableAppend(new PdfIds);
        notes = XiMake<XiErrorGroupImp>();
        // Statements report into this group while they execute. The fixture keeps its own handle
        // on it, so a test can read the messages or clear them between runs.
        SetActionNoteErrors(XiError(notes));
    }
    void TearDown() override {
        // Takes the group away again before the base fixture goes, so that a statement in a later
        // test does not report into this one's group.
        SetActionNoteErrors(XiError());
        GraphTest::TearDown();
    }
    // A shown graph of a title over two points, kind 0.
    XiCvGraphImp* ShowGraph() {
        Insert({{1, 1, 10}, {2, 2, 20}});
        // The title "Sales" is also the text that the PDF test looks for on the page.
        return OpenGraph({PointsView(), Expr(3550, "Points.X"), Expr(3551, "Points.Y"), Str(3061, "Sales")});
    }
    // Reads a statement the way a definition would give it; what its constructor refuses is added
    // to readErrors. The statement comes back unbound, so a caller binds it before Execute unless
    // the unbound state is what it tests.
    template <class Statement> XiHandle<Statement> Make(const std::vector<Prop>& properties) {
        XiResource reader = Definition(properties, readErrors);
        return XiHandle<Statement>(new Statement(*reader));
    }
    XiHandle<XiResVariableContextImp> Context() const {
        return XiHandle<XiResVariableContextImp>(window->GetContext());
    }
    std::vector<std::string> Notes() const { return MessagesOf(*notes); }
    std::string Out(const char* name) const { return (dir / name).string(); }

    XiHandle<XiErrorGroupImp> notes;
};

// Finding the graph takes both a matching id and a context that leads to the window: id 77 fails
// on the first, a new empty context on the second.
TEST_F(GraphActionsTest, StatementsFindOnlyAGraphOfTheirIdAndACloneMustBeBoundAgain) {
    XiCvGraphImp* shown = ShowGraph();
    ASSERT_NE(shown, nullptr);
    struct Case {
        const char* name;
        int32_t id;
        bool withInterface;
        bool found;
    } cases[] = {
        {"the graph's id", 5, true, true},
        {"no control of the id", 77, true, false},
        {"no interface", 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto print = Make<XiCvActionPrintGraphImp>({Int(3004, c.id)});
        print->Bind(c.withInterface ? Context() : XiMake<XiResVariableContextImp>());
        EXPECT_EQ(print->GetGraph() == shown, c.found);
        // Finding no graph is not an error that stops the script, so the answer is the same in all
        // the cases.
        EXPECT_EQ(print->Execute(Context(), XiValue()), kXiExecuteGoOn);
    }
    auto pdf = Make<XiCvActionGraphPrintToPDFImp>({Int(3004, 5), Str(3058, Out("clone.pdf").c_str())});
    pdf->Bind(Context());
    XiHandle<XiResActionImp> clone;
    pdf->Clone(clone);
    // Clone hands back the base type, so the cast is needed to ask for the graph. The source is
    // bound at this point and the clone still has none: the binding is not copied with the
    // properties.
    EXPECT_EQ(static_cast<XiCvActionGraphPrintToPDFImp*>(clone.Get())->GetGraph(), nullptr);
    EXPECT_EQ(clone->Execute(Context(), XiValue()), kXiExecuteGoOn);
    EXPECT_FALSE(std::filesystem::exists(Out("clone.pdf"))) << "an unbound clone prints nothing";
    clone->Bind(Context());
    clone->Execute(Context(), XiValue());
    EXPECT_EQ(qn_test::PdfPages(Out("clone.pdf")), 1) << "bound again, it prints";
}

TEST_F(GraphActionsTest, ZoomPercentsSelectTheStepsAndOthersAreRefusedAndDoNothing) {
    XiCvGraphImp* shown = ShowGraph();
    ASSERT_NE(shown, nullptr);
    struct Case {
        // The accepted percents are 25, 50, 100, 200 and 400, giving steps 0 to 4. The cases run
        // on one graph, and their order matters: 150 follows 400, so step 4 has to stay, and 0
        // follows 200, so step 3 has to stay.
        int32_t percent;
        int32_t step; // -1: refused, the step stays
    } cases[] = {{25, 0}, {50, 1}, {400, 4}, {150, -1}, {100, 2}, {200, 3}, {0, -1}};
    // Carries the last accepted step from case to case, starting with whatever level the graph
    // opened with.
    int32_t expected = shown->GetZoomLevel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        // A new group for each case, so that the count below is of this statement's messages
        // alone.
        readErrors = XiMake<XiErrorGroupImp>();
        auto zoom = Make<XiCvActionZoomGraphImp>({Int(3004, 5), Int(3570, c.percent)});
        EXPECT_EQ(zoom->GetPercent(), c.percent) << "a refused percent is kept";
        EXPECT_EQ(MessagesOf(*readErrors).size(), c.step < 0 ? 1u : 0u);
        zoom->Bind(Context());
        zoom->Execute(Context(), XiValue());
        if (c.step >= 0)
            expected = c.step;
        EXPECT_EQ(shown->GetZoomLevel(), expected);
        // The control and the layout state of its graph both hold the level; they have to agree
        // after each statement.
        EXPECT_EQ(shown->GetGraph()->LayoutState().zoomLevel, expected);
    }
}

TEST_F(GraphActionsTest, PrintToPdfFillsThePageDownToTheBottomMarginAndIgnoresThePrinter) {
    XiCvGraphImp* shown = ShowGraph();
    ASSERT_NE(shown, nullptr);
    const std::string file = Out("graph.pdf");
    // 1513 and 1514 give the top and left edge. The negative 1515 is measured up from the bottom
    // of the page. The printer name matches no printer, and the statement has to succeed all the
    // same.
    auto pdf = Make<XiCvActionGraphPrintToPDFImp>({Int(3004, 5), Int(1513, 10), Int(1514, 20), Int(1515, -50),
                                                   Str(3936, "No Such Printer"), Str(3058, file.c_str())});
    pdf->Bind(Context());
    EXPECT_EQ(pdf->Execute(Context(), XiValue()), kXiExecuteGoOn);
    // Notes()[0] is evaluated only when the check fails, and then there is at least one message,
    // so the index is valid.
    EXPECT_TRUE(Notes().empty()) << Notes()[0];
    EXPECT_EQ(qn_test::PdfPages(file), 1);
    EXPECT_NE(qn_test::PdfText(file).find("Sales"), std::string::npos) << "the graph's title is on the page";
    // The page of a PDF record of the same kind.
    XinPrinterRecord* record = XinPrintRecordCreateForFile(nullptr, Out("probe.pdf").c_str(), nullptr);
    ASSERT_NE(record, nullptr);
    int32_t height = 0, width = 0;
    XinPrintRecordMetricsGet(record, &height, &width, nullptr, nullptr);
    XinPrintRecordDestroy(record);
    // Keeps the expected rectangle meaningful: with the bottom at height - 50 and the top at 10, a
    // very small page would turn it upside down.
    ASSERT_GT(height, 100);
    // On a page 3000 pixels high, for example, the bottom edge would be 2950. No right margin is
    // given, so the right edge is the page width.
    EXPECT_EQ(shown->GetLastPrintRect(), (XiRect{10, 20, height - 50, width}))
        << "50 pixels above the bottom edge, across the whole width";
    EXPECT_FALSE(shown->GetGraph()->LayoutState().printing) << "the print copies are gone";
}

TEST_F(GraphActionsTest, PrintingOnAPrinterTitlesTheJobGraphAndOnlyOrientationTwoIsLandscape) {
    XiCvGraphImp* shown = ShowGraph();
    ASSERT_NE(shown, nullptr);
    struct Case {
        const char* name;
        std::vector<Prop> orientation;
        bool landscape;
    } cases[] = {
        {"2: landscape", {Int(3482, 2)}, true},
        {"3: portrait", {Int(3482, 3)}, false},
        {"not given: portrait", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Out("printer.pdf");
        // A file left by the case before must not pass for the output of this one.
        std::filesystem::remove(file);
        // The printer "Office" writes its job to the file, which makes the printed page readable
        // with the PDF tools.
        plat::SetTestPrinters({{"Office", file, 300}});
        std::vector<Prop> properties{Int(3004, 5), Str(3936, "Office"), Int(3178, 0)};
        // With an empty list the orientation property is left out altogether, which is the third
        // case.
        properties.insert(properties.end(), c.orientation.begin(), c.orientation.end());
        auto print = Make<XiCvActionPrintGraphImp>(properties);
        print->Bind(Context());
        EXPECT_EQ(print->Execute(Context(), XiValue()), kXiExecuteGoOn);
        // The test printers are removed before the ASSERTs that follow, since a failing ASSERT
        // leaves the test at once and would leave them installed for later tests.
        plat::SetTestPrinters({});
        EXPECT_TRUE(Notes().empty());
        ASSERT_EQ(qn_test::PdfPages(file), 1);
        const std::string info = qn_test::CommandOutput("pdfinfo '" + file + "' 2>/dev/null");
        const size_t title = info.find("Title:");
        ASSERT_NE(title, std::string::npos) << info;
        // Steps over the six characters of "Title:" and the blanks that pad the column; the value
        // then runs to the end of the line.
        const size_t value = info.find_first_not_of(' ', title + 6);
        EXPECT_EQ(info.substr(value, info.find('\n', value) - value), kXiGraphPrintTitle) << info;
        double width = 0, height = 0;
        const size_t at = info.find("Page size:");
        ASSERT_NE(at, std::string::npos) << info;
        // The blank before each number in the format matches any run of white space, so the
        // padding does not matter. The answer 2 means that both numbers were read.
        ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &width, &height), 2) << info;
        // Comparing the two sides makes the check independent of the paper size.
        EXPECT_EQ(width > height, c.landscape) << info;
    }
}

TEST_F(GraphActionsTest, PrintToPdfWithoutARecordReportsWhy) {
    XiCvGraphImp* shown = ShowGraph();
    ASSERT_NE(shown, nullptr);
    auto pdf = Make<XiCvActionGraphPrintToPDFImp>(
        {Int(3004, 5), Str(3058, (dir / "no such folder" / "graph.pdf").string().c_str())});
    pdf->Bind(Context());
    EXPECT_EQ(pdf->Execute(Context(), XiValue()), kXiExecuteGoOn);
    const std::vector<std::string> notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    // 782 shows that the message with a reason was chosen, not the plain 781.
    EXPECT_EQ(notes[0], "106 782 code 1") << "the PDF component gives a reason: code 1";
    // The statement must not make the missing folder on its way to the file either.
    EXPECT_FALSE(std::filesystem::exists(dir / "no such folder"));
}

TEST_F(GraphActionsTest, APdfCutShortByAFailedWriteIsNotLeftAndSaysSo) {
    XiCvGraphImp* shown = ShowGraph();
    ASSERT_NE(shown, nullptr);
    const std::string file = Out("cut.pdf");
    auto pdf = Make<XiCvActionGraphPrintToPDFImp>({Int(3004, 5), Str(3058, file.c_str())});
    pdf->Bind(Context());
    ASSERT_EQ(pdf->Execute(Context(), XiValue()), kXiExecuteGoOn);
    ASSERT_TRUE(Notes().empty()) << Notes()[0];
    // The size of a complete PDF is the measure for the limits below: whole - 8 lets nearly all of
    // it through and stops the write just before the end.
    const auto whole = static_cast<rlim_t>(std::filesystem::file_size(file));
    // Makes sure that the limit of 600 falls well inside the file and lies far from whole - 8.
    ASSERT_GT(whole, 1000u);
    const struct {
        const char* name;
        // Zero stands for no limit. That case comes last and shows that the same statement writes
        // a full PDF again after two failed runs.
        rlim_t limit;
    } cases[] = {{"in the first page", 600}, {"in the last bytes", whole - 8}, {"no limit", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        // Cleared in place: the handler set in SetUp reports into this very group, so putting a
        // new one into the member would leave the messages in the old one.
        notes->Clear();
        {
            // The limit lives for this inner block only and is gone before the results are read.
            qn_test::FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.IsSet());
            EXPECT_EQ(pdf->Execute(Context(), XiValue()), kXiExecuteGoOn);
        }
        // From here on the local list hides the fixture's member of the same name.
        const std::vector<std::string> notes = Notes();
        if (c.limit == 0) {
            EXPECT_TRUE(notes.empty());
            EXPECT_EQ(qn_test::PdfPages(file), 1);
            continue;
        }
        EXPECT_FALSE(std::filesystem::exists(file)) << "no PDF cut short is left under the name";
        ASSERT_EQ(notes.size(), 1u);
        // The plain message is expected here, unlike for the missing folder, where a reason code
        // is given.
        EXPECT_NE(notes[0].find(std::to_string(kXiMsgPdfNotWritten)), std::string::npos) << notes[0];
    }
}

// A file name's text is converted as every file name is, for the check that
// the file may be written as for the file the PDF writer makes: a letter
// past ASCII leaves no empty file under its unconverted name.
TEST_F(GraphActionsTest, APdfNamedWithALetterPastAsciiIsTheOnlyFileMade) {
    XiCvGraphImp* shown = ShowGraph();
    ASSERT_NE(shown, nullptr);
    // A folder of its own, so that the listing below holds nothing but what the statement made.
    const std::filesystem::path folder = dir / "named";
    std::filesystem::create_directories(folder);
    // \xe4 is the single byte for the letter in Latin-1. A hex escape runs on as long as hex
    // digits follow; the "p" after it ends it here, which matters when changing the name.
    const std::string file = (folder / "gr\xe4ph.pdf").string(); // the text as a project holds it
    auto pdf = Make<XiCvActionGraphPrintToPDFImp>({Int(3004, 5), Str(3058, file.c_str())});
    pdf->Bind(Context());
    EXPECT_EQ(pdf->Execute(Context(), XiValue()), kXiExecuteGoOn);
    EXPECT_TRUE(Notes().empty()) << Notes()[0];
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // \xc3\xa4 is the same letter in UTF-8. One expected name also means that the unspecified
    // order of the directory listing plays no part.
    EXPECT_EQ(names, std::vector<std::string>{"gr\xc3\xa4ph.pdf"});
    EXPECT_EQ(qn_test::PdfPages((folder / "gr\xc3\xa4ph.pdf").string()), 1);
}

TEST_F(GraphActionsTest, PrintToFileSavesTheGraphAreaWithoutTheScrollBarInTheFormatOfTheName) {
    XiCvGraphImp* shown = ShowGraph();
    ASSERT_NE(shown, nullptr);
    const XiRect area = shown->GetGraphArea(3);
    // If both areas were equally high, the size check below could not show that the scroll bar is
    // left out.
    ASSERT_LT(area.bottom, shown->GetGraphArea(0).bottom) << "a point graph leaves room for its scroll bar";
    // The format follows the name without regard to case. In "graph.Bmp.png" the ".Bmp" in the
    // middle decides, not the last extension, so the file is expected to hold a BMP.
    struct Case {
        const char* file;
        const char* format;
    } cases[] = {{"graph.png", "PNG"}, {"graph.BMP", "BMP"}, {"graph.Bmp.png", "BMP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // 1515 is given, but the picture still has the full height of the area: the bottom margin
        // has no effect on it.
        auto save =
            Make<XiCvActionGraphPrintToFileImp>({Int(3004, 5), Int(1515, 7), Str(3058, Out(c.file).c_str())});
        save->Bind(Context());
        EXPECT_EQ(save->Execute(Context(), XiValue()), kXiExecuteGoOn);
        EXPECT_TRUE(Notes().empty());
        // Pillow reads the file independently and prints format, width and height. Its errors are
        // sent to the same output, so a failed check shows them.
        const std::string seen =
            qn_test::CommandOutput("/usr/bin/python3 -c \"from PIL import Image; i = Image.open('" +
                                   Out(c.file) + "'); print(i.format, i.size[0], i.size[1])\" 2>&1");
        EXPECT_EQ(seen, std::string(c.format) + " " + std::to_string(area.right - area.left) + " " +
                            std::to_string(area.bottom - area.top) + "\n");
    }
    // An empty name does nothing; a place that cannot be written is reported.
    auto empty = Make<XiCvActionGraphPrintToFileImp>({Int(3004, 5), Str(3058, "")});
    empty->Bind(Context());
    empty->Execute(Context(), XiValue());
    EXPECT_TRUE(Notes().empty());
    auto lost = Make<XiCvActionGraphPrintToFileImp>(
        {Int(3004, 5), Str(3058, (dir / "no such folder" / "graph.png").string().c_str())});
    lost->Bind(Context());
    lost->Execute(Context(), XiValue());
    ASSERT_EQ(Notes().size(), 1u);
    // rfind with position 0 can match at the start only, so this checks how the message begins and
    // leaves the rest open.
    EXPECT_EQ(Notes()[0].rfind("106 The picture of the graph could not be saved", 0), 0u) << Notes()[0];
}

} // namespace
} // namespace graphtest
