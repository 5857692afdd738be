// The print statements over runtime windows built from definitions with
// print layouts: what reaches the printer set-up, which layout prints, and
// the files they write, read back with poppler's tools. The PDF printer
// set-up against the fake control library of the runtime window tests.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "actions/flow/flow_actions.h"
#include "actions/flow/print_actions.h"
#include "core/defs/stream.h"
#include "platform/gdi/printer.h"
#include "runtime/windows/pdf_printer.h"
#include "script/actions/registration.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "tests/platform/gdi/pdf_check.h"
#include "tests/platform/os/test_folder.h"
#include "tests/runtime/windows/fake_cdintf.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xi/classes/print_layout.h"
#include "xi/classes/print_run.h"
#include "xin/main_frame.h"
#include "xin/printing/print.h"

namespace {

using namespace wintest;
namespace fs = std::filesystem;

// Ids of the five statements and their arguments. As the tests below show, option 4 restricts the
// output to visible columns and option 5 to loaded rows.
constexpr XiResKeywordId kPrint = 3174, kPreview = 3175, kToDisk = 3368, kToPdf = 2999, kPdfSetup = 3084;
constexpr XiResKeywordId kLayoutName = 3024, kComputedName = 3877, kPrinterName = 3936, kCopies = 3579;
constexpr XiResKeywordId kOrientation = 3482, kShowDialog = 3178, kOption4 = 3318, kOption5 = 3317;
constexpr XiResKeywordId kWindowLayout = 3005, kFileName = 3058, kReset = 3083;

// Message texts that show their id and argument.
class PrintIds : public XiStringSet {
public:
    // Only 2029 and 3280 take an argument, so "2029 %s" with the name Nope reads "2029 Nope". The
    // other listed ids show as bare numbers, and any id not listed gives an empty text.
    XiString Answer(XiStringId id) override {
        switch (id) {
        case 2029:
            return XiString("2029 %s");
        case 3068:
        case 3069:
        case 3070:
        case 3234:
        case 3292:
            return XiString(std::to_string(id).c_str());
        case 3280:
            return XiString("3280 %s");
        default:
            return XiString("");
        }
    }
};

// A print layout definition: its name, a page with one text, an export header.
Prop Layout(const char* name, const char* text) {
    // The same text serves as the page text and as the export header, so one word tells which
    // layout was used both in a PDF and in an export file.
    return Composite(kXiKwPrintDefinition,
                     {Str(kXiKwPrintName, name), Str(kXiKwExportHeader, text),
                      Composite(kXiKwPage, {Composite(kXiKwPrintText,
                                                      {Int(kXiKwPrintTop, 16), Int(kXiKwPrintLeft, 16),
                                                       Int(kXiKwPrintBottom, 40), Int(kXiKwPrintRight, 600),
                                                       Str(kXiKwPrintText, text)})})});
}

// A 300-character printer name; the printer list holds one of its first 255.
std::string LongName() {
    std::string name;
    // The letters a to z repeat until there are 300. Cut to 255 characters the name ends in "u",
    // since index 254 leaves 20 when divided by 26.
    for (int i = 0; name.size() < 300; ++i)
        name += static_cast<char>('a' + i % 26);
    return name;
}

// What the set-up and the job record held when Output ran.
struct SeenOutput {
    int runs = 0;
    // A copy by value, because the action drops its set-up record when the execution ends and the
    // tests look at it later.
    XinPrintSetup setup{};
    std::string layout;
    uint16_t visibleColumnsOnly = 0, loadedRowsOnly = 0;
};

// A Print whose output only records what it was given.
class RecordingPrint : public XiCvActionPrintImp {
public:
    // The action keeps only a reference to the record, so that record has to live longer than the
    // action.
    RecordingPrint(XiResourceImp& reader, SeenOutput& seen) : XiCvActionPrintImp(reader), seen_(seen) {}
    // Stands in for the real output. Execute still prepares the set-up and chooses the layout, and
    // this method copies both at the point where printing would begin.
    void Output(const XiHandle<XiInterfaceImp>& window, const XiHandle<XiResVariableContextImp>&) override {
        ++seen_.runs;
        seen_.setup = *printRecord;
        seen_.layout = layout->GetName().c_str();
        // The two flags belong to the layout and become visible in a job record built from it. The
        // record is made only to read them and must be freed again here.
        XiPrintJobRecord* record = layout->BuildRecord(window);
        seen_.visibleColumnsOnly = record->visible_columns_only;
        seen_.loadedRowsOnly = record->loaded_rows_only;
        XiPrintJobRecordFree(record);
    }

private:
    SeenOutput& seen_;
};

// The page size pdfinfo reads, as "landscape" or "portrait".
std::string Orientation(const std::string& pdf) {
    // The error output of pdfinfo is thrown away, so a missing or unreadable file leads to "no
    // PDF" below.
    const std::string info = qn_test::CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null");
    const size_t at = info.find("Page size:");
    if (at == std::string::npos)
        return "no PDF";
    double width = 0, height = 0;
    // The offset 10 is the length of "Page size:". From "Page size: 595 x 842 pts" the two numbers
    // give portrait, and a square page counts as portrait too.
    if (std::sscanf(info.c_str() + at + 10, "%lf x %lf", &width, &height) != 2)
        return "no size";
    return width > height ? "landscape" : "portrait";
}

// Reads in binary mode, so line ends come back exactly as written. A file that cannot be opened
// gives an empty string.
std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FlowPrintTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        XiStringTableAppend(new PrintIds);
        // The makers are global. Clearing them first means that the registrations below start from
        // an empty set, whatever ran before.
        ClearActionMakers();
        ASSERT_TRUE(RegisterScriptStatements());
        ASSERT_TRUE(RegisterFlowActions());
        RegisterPrintObjectKinds();
        notes = XiMake<XiErrorGroupImp>();
        // Messages now go to two places: those made while a statement is read or its arguments are
        // checked to readErrors, those noted at the statement to this group.
        SetActionNoteErrors(notes);
        // Both printers write a PDF into the test folder. "Office" comes first and also serves as
        // the default printer; the second is named with just the first 255 characters of the long
        // name.
        plat::SetTestPrinters(
            {{"Office", Out("office.pdf"), 150}, {LongName().substr(0, 255), Out("long.pdf"), 150}});
    }
    // The printers, the note receiver and the registered kinds are global state, so each is undone
    // here before the base fixture takes down its own part.
    void TearDown() override {
        plat::SetTestPrinters({});
        SetActionNoteErrors(XiError());
        ClearActionMakers();
        ClearPrintObjectKinds();
        WindowTest::TearDown();
    }
    std::string Out(const std::string& name) const { return (folder / name).string(); }
    // A shown window with the two layouts "Main" and "Second", and a
    // variable Text for computed names and file names.
    XiHandle<XiCvWindowImp> OpenWindow() {
        XiHandle<XiCvWindowImp> window =
            Build({Layout("Main", "First layout"), Layout("Second", "Second layout")});
        EXPECT_TRUE(window->Show());
        EXPECT_EQ(window->GetCvInterface().PrintLayouts().GetCount(), 2);
        // The variable starts empty. Tests that use a computed layout or file name fill it with
        // SetText before the statement runs.
        AddVariable(window->GetContext(), "Text", XiValue(""));
        return window;
    }
    // Looks the variable up by name and assigns through the value it hands out, so the statements
    // see the new text the next time they compute the expression.
    static void SetText(const XiHandle<XiCvWindowImp>& window, const char* text) {
        XiHandle<XiVariableImp> variable;
        window->GetContext()->LookupVariable(variable, XiString("Text"));
        ASSERT_TRUE(variable.IsSet());
        XiValue value;
        variable->GetValue(value);
        value.AssignValue(XiValue(text));
    }
    // The action of the node, made and bound in the window's context.
    XiResAction Make(const Prop& node, const XiHandle<XiCvWindowImp>& window) {
        // Making and binding are two steps. Binding resolves fixed names against the window, so
        // messages about unknown layouts can appear before the action ever runs.
        XiResource reader = PropertyReader(node, readErrors);
        XiResAction action;
        MakeAction(action, *reader, XiResVariableContext(window->GetContext()));
        EXPECT_TRUE(action.IsSet());
        // An action that was not made fails the expectation above but is not bound, which would go
        // through an empty handle.
        if (action.IsSet())
            action->Bind(XiResVariableContext(window->GetContext()));
        return action;
    }
    static ExecuteStatus Run(const XiResAction& action, const XiHandle<XiCvWindowImp>& window) {
        return action->Execute(XiResVariableContext(window->GetContext()), XiValue());
    }
    // A recording Print of the properties, bound and run in the window.
    SeenOutput RunRecorded(const std::vector<Prop>& properties, const XiHandle<XiCvWindowImp>& window) {
        SeenOutput seen;
        XiResource reader = PropertyReader(Composite(kPrint, properties), readErrors);
        // The recording class is built directly from the reader. MakeAction would create the
        // registered Print and really write to a printer.
        auto action = XiMake<RecordingPrint>(*reader, seen);
        action->Bind(XiResVariableContext(window->GetContext()));
        EXPECT_EQ(action->Execute(XiResVariableContext(window->GetContext()), XiValue()), kXiExecuteGoOn);
        // An empty pointer here shows that the set-up record was dropped after Output, so nothing
        // from one run can carry over to the next.
        EXPECT_EQ(action->printRecord, nullptr) << "the set-up lives for one execution";
        return seen;
    }
    std::vector<std::string> Notes() const { return MessagesOf(*notes); }
    std::vector<std::string> ReadErrors() const { return MessagesOf(*readErrors); }

    // Receives the messages noted when a statement is bound or run. Each begins with a number such
    // as 106, followed by the text from PrintIds.
    XiHandle<XiErrorGroupImp> notes;
    TestFolder folder{"print_actions_"};
};

TEST_F(FlowPrintTest, ThePrinterSetUpTakesEachArgumentAndKeepsTheDefaultsOfTheOthers) {
    XiHandle<XiCvWindowImp> window = OpenWindow();
    const std::string name = LongName();
    // Only orientation 2 gives landscape; 0, 1 and 3 all end as portrait. A copy count of 0 is
    // passed on unchanged and not raised to the default of 1.
    struct Case {
        const char* name;
        std::vector<Prop> properties;
        int32_t copies, landscape;
        uint16_t showDialog;
        std::string printer;
    } cases[] = {
        {"defaults: one copy, portrait, the dialog, the default printer", {}, 1, 0, 1, ""},
        {"orientation 2 is landscape", {Int(kOrientation, 2)}, 1, 1, 1, ""},
        {"orientation 1 is portrait", {Int(kOrientation, 1)}, 1, 0, 1, ""},
        {"orientation 0 is portrait", {Int(kOrientation, 0)}, 1, 0, 1, ""},
        {"orientation 3 is portrait", {Int(kOrientation, 3)}, 1, 0, 1, ""},
        {"copies 0 stay 0 for the print layer", {Int(kCopies, 0)}, 0, 0, 1, ""},
        {"copies 3", {Int(kCopies, 3)}, 3, 0, 1, ""},
        {"no dialog", {Int(kShowDialog, 0)}, 1, 0, 0, ""},
        {"a 300-character printer name is cut to 255",
         {Str(kPrinterName, name.c_str())},
         1,
         0,
         1,
         name.substr(0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SeenOutput seen = RunRecorded(c.properties, window);
        // Output must have run exactly once. Otherwise the fields below would only show the empty
        // values that the record starts with.
        ASSERT_EQ(seen.runs, 1);
        EXPECT_EQ(seen.layout, "Main") << "without a name the first layout";
        EXPECT_EQ(seen.setup.copies, c.copies);
        EXPECT_EQ(seen.setup.landscape, c.landscape);
        EXPECT_EQ(seen.setup.show_dialog, c.showDialog);
        // An empty printer name stands for the default printer. The long name must arrive as its
        // first 255 characters and nothing after them.
        EXPECT_EQ(std::string(seen.setup.printer_name), c.printer);
    }
    EXPECT_EQ(Notes(), std::vector<std::string>{});
}

TEST_F(FlowPrintTest, TheOptionArgumentsSetTheLayoutsFlagsWhichKeepTheLastValues) {
    XiHandle<XiCvWindowImp> window = OpenWindow();
    // The flags are stored in the layout, which stays with the window, and not in the statement.
    // That is why the runs below see the values of the runs before them.
    SeenOutput seen = RunRecorded({Flag(kOption4, true), Flag(kOption5, true)}, window);
    EXPECT_EQ(seen.visibleColumnsOnly, 1);
    EXPECT_EQ(seen.loadedRowsOnly, 1);
    // A statement without them leaves what the last one set.
    seen = RunRecorded({}, window);
    EXPECT_EQ(seen.visibleColumnsOnly, 1);
    EXPECT_EQ(seen.loadedRowsOnly, 1);
    // Only option 4 is given, so only the column flag goes back to 0. The row flag still holds the
    // 1 from the first run.
    seen = RunRecorded({Flag(kOption4, false)}, window);
    EXPECT_EQ(seen.visibleColumnsOnly, 0);
    EXPECT_EQ(seen.loadedRowsOnly, 1);
}

TEST_F(FlowPrintTest, PrintPutsTheChosenLayoutOnTheNamedPrinterInItsOrientation) {
    XiHandle<XiCvWindowImp> window = OpenWindow();
    // The case with a computed name reads this text and must therefore print the second layout.
    SetText(window, "Second");
    const std::string longName = LongName();
    struct Case {
        const char* name;
        std::vector<Prop> properties;
        const char* file;
        const char* text;
        const char* orientation;
    } cases[] = {
        {"the first layout, portrait",
         {Str(kPrinterName, "Office")},
         "office.pdf",
         "First layout",
         "portrait"},
        {"a layout by its name, case ignored",
         {Str(kLayoutName, "sECOND"), Str(kPrinterName, "Office")},
         "office.pdf",
         "Second layout",
         "portrait"},
        {"a computed name",
         {Expr(kComputedName, "Text"), Str(kPrinterName, "Office")},
         "office.pdf",
         "Second layout",
         "portrait"},
        {"orientation 2 prints landscape",
         {Int(kOrientation, 2), Str(kPrinterName, "Office")},
         "office.pdf",
         "First layout",
         "landscape"},
        {"the printer of the name's first 255 characters",
         {Str(kPrinterName, longName.c_str())},
         "long.pdf",
         "First layout",
         "portrait"},
        {"the default printer", {}, "office.pdf", "First layout", "portrait"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both output files go before each case. Otherwise a PDF left by an earlier case could
        // satisfy the checks of one that printed nothing.
        fs::remove(folder / "office.pdf");
        fs::remove(folder / "long.pdf");
        std::vector<Prop> properties = c.properties;
        // Each case needs the dialog switched off, since nobody would answer it. It is added to a
        // copy because the case itself is const.
        properties.push_back(Int(kShowDialog, 0));
        EXPECT_EQ(Run(Make(Composite(kPrint, properties), window), window), kXiExecuteGoOn);
        const std::string pdf = Out(c.file);
        EXPECT_EQ(qn_test::PdfPages(pdf), 1);
        EXPECT_NE(qn_test::PdfText(pdf).find(c.text), std::string::npos) << qn_test::PdfText(pdf);
        EXPECT_EQ(Orientation(pdf), c.orientation);
    }
    EXPECT_EQ(Notes(), std::vector<std::string>{});
    EXPECT_EQ(ReadErrors(), std::vector<std::string>{});
}

TEST_F(FlowPrintTest, ANameThatNamesNoLayoutIsReportedAndNothingPrints) {
    XiHandle<XiCvWindowImp> window = OpenWindow();
    // Fixed names are checked when bound (101), computed ones when run (106).
    XiResAction fixed = Make(Composite(kPrint, {Str(kLayoutName, "Nope"), Int(kShowDialog, 0)}), window);
    // The fixed name is reported before Run is called. Running the statement afterwards adds no
    // further message, as the single note from the computed name below shows.
    EXPECT_EQ(ReadErrors(), std::vector<std::string>{"101 2029 Nope"});
    EXPECT_EQ(Run(fixed, window), kXiExecuteGoOn);
    SetText(window, "Missing");
    XiResAction computed =
        Make(Composite(kPrint, {Expr(kComputedName, "Text"), Int(kShowDialog, 0)}), window);
    EXPECT_EQ(Run(computed, window), kXiExecuteGoOn);
    EXPECT_EQ(Notes(), std::vector<std::string>{"106 2029 Missing"});
    EXPECT_FALSE(fs::exists(folder / "office.pdf"));
    // Outside a window nothing is printed and nothing reported.
    XiResource reader = PropertyReader(Composite(kPrint, {Int(kShowDialog, 0)}), readErrors);
    // The Make helper needs a window, so this statement is made and bound by hand in the root
    // context of the application.
    XiResAction outside;
    MakeAction(outside, *reader, XiResVariableContext(application->GetRootContext()));
    outside->Bind(XiResVariableContext(application->GetRootContext()));
    EXPECT_EQ(outside->Execute(XiResVariableContext(application->GetRootContext()), XiValue()),
              kXiExecuteGoOn);
    EXPECT_FALSE(fs::exists(folder / "office.pdf"));
}

TEST_F(FlowPrintTest, AComputedNameAfterAFixedOneIsReportedWhileReadingAndTheStatementStillLoads) {
    XiHandle<XiCvWindowImp> window = OpenWindow();
    XiResAction action = Make(Composite(kPrint, {Str(kLayoutName, "Second"), Expr(kComputedName, "Text"),
                                                 Str(kPrinterName, "Office"), Int(kShowDialog, 0)}),
                              window);
    ASSERT_TRUE(action.IsSet());
    // The second name is refused while the statement is read, but the rest of the statement stays
    // usable, printer and dialog arguments included.
    EXPECT_EQ(ReadErrors(), std::vector<std::string>{"109 3234"});
    // The fixed name is the one bound; the computed one is not used.
    EXPECT_EQ(Run(action, window), kXiExecuteGoOn);
    EXPECT_NE(qn_test::PdfText(Out("office.pdf")).find("Second layout"), std::string::npos);
    EXPECT_EQ(Notes(), std::vector<std::string>{});
}

TEST_F(FlowPrintTest, TheWindowsOwnLayoutPrintsWhenItHasOneAndIsReportedWhenItHasNone) {
    XiHandle<XiCvWindowImp> window = OpenWindow();
    const Prop node =
        Composite(kPrint, {Flag(kWindowLayout), Str(kPrinterName, "Office"), Int(kShowDialog, 0)});
    // Binding already looks for the window's own layout, which is why the first note is there
    // before anything runs.
    XiResAction action = Make(node, window);
    EXPECT_EQ(Notes(), std::vector<std::string>{"106 3292"}) << "reported when bound";
    EXPECT_EQ(Run(action, window), kXiExecuteGoOn);
    EXPECT_EQ(Notes(), (std::vector<std::string>{"106 3292", "106 3292"})) << "and when run";
    EXPECT_FALSE(fs::exists(folder / "office.pdf"));

    XiHandle<XiPrintImp> second;
    window->GetCvInterface().PrintLayouts().Find(second, XiString("Second"));
    // The same action is run again without being made or bound anew, so the own layout must be
    // looked up at each run and not just once at binding.
    window->SetOwnPrintLayout(second);
    EXPECT_EQ(Run(action, window), kXiExecuteGoOn);
    EXPECT_NE(qn_test::PdfText(Out("office.pdf")).find("Second layout"), std::string::npos);
    // The count is still 2 from the earlier attempts, so the successful run added no note.
    EXPECT_EQ(Notes().size(), 2u);
}

TEST_F(FlowPrintTest, TheFileStatementsWriteTheNamedFileAndReportAnEmptyName) {
    XiHandle<XiCvWindowImp> window = OpenWindow();
    // The file name is computed from the variable, so the full path in the test folder is stored
    // there first.
    SetText(window, Out("layout.pdf").c_str());
    EXPECT_EQ(
        Run(Make(Composite(kToPdf, {Expr(kFileName, "Text"), Str(kLayoutName, "Second")}), window), window),
        kXiExecuteGoOn);
    EXPECT_EQ(qn_test::PdfPages(Out("layout.pdf")), 1);
    EXPECT_NE(qn_test::PdfText(Out("layout.pdf")).find("Second layout"), std::string::npos);

    // The export writes the layout's header line (the window has no list).
    SetText(window, Out("layout.csv").c_str());
    // No layout is named here, so the first one, "Main", is used and its header gives the expected
    // line "First layout".
    EXPECT_EQ(Run(Make(Composite(kToDisk, {Expr(kFileName, "Text")}), window), window), kXiExecuteGoOn);
    EXPECT_EQ(FileText(folder / "layout.csv"), "First layout\n");
    EXPECT_EQ(Messages(), std::vector<std::string>{});

    // An empty name is reported at the argument and passed on; without the
    // argument the user is told through the note receiver.
    SetText(window, "");
    for (XiResKeywordId code : {kToPdf, kToDisk}) {
        SCOPED_TRACE(code);
        // Both groups are emptied for each statement, because the checks compare the full list of
        // messages.
        readErrors->Clear();
        notes->Clear();
        EXPECT_EQ(Run(Make(Composite(code, {Expr(kFileName, "Text")}), window), window), kXiExecuteGoOn);
        EXPECT_EQ(ReadErrors(), std::vector<std::string>{"101 3068"});
        // Here the file name argument is missing altogether. The same message 3068 then comes as a
        // note with 106 and not as an argument error with 101.
        EXPECT_EQ(Run(Make(Composite(code, {Str(kLayoutName, "Main")}), window), window), kXiExecuteGoOn);
        EXPECT_EQ(Notes(), std::vector<std::string>{"106 3068"});
    }
    // The two files are layout.pdf and layout.csv. Counting the whole folder also catches a file
    // written under an unexpected name by one of the runs with an empty name.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2) << "only the two named files were written";
}

// The titles of the main frame's document windows.
std::vector<std::string> DocumentTitles() {
    // Walks the child windows of the MDI client, from the first child through each next sibling.
    // Without a client window the list is empty.
    std::vector<std::string> titles;
    plat::CWnd* client = XinMdiClientGet();
    if (!client)
        return titles;
    for (plat::HWND w = plat::GetWindow(client->GetSafeHwnd(), plat::GW_CHILD); w;
         w = plat::GetWindow(w, plat::GW_HWNDNEXT))
        titles.push_back(plat::GetWindowTextString(w));
    return titles;
}

TEST_F(FlowPrintTest, PreviewOpensTheLayoutInAPreviewWindowAndPrintsNothing) {
    // This test builds its own layout because it needs a title: the preview window is recognised
    // by "Preview of Main" among the document titles.
    XiHandle<XiCvWindowImp> window = Build({Composite(
        kXiKwPrintDefinition,
        {Str(kXiKwPrintName, "Main"), Str(kXiKwPrintTitle, "Preview of Main"),
         Composite(kXiKwPage,
                   {Composite(kXiKwPrintText,
                              {Int(kXiKwPrintTop, 16), Int(kXiKwPrintLeft, 16), Int(kXiKwPrintBottom, 40),
                               Int(kXiKwPrintRight, 600), Str(kXiKwPrintText, "Shown")})})})});
    ASSERT_TRUE(window->Show());
    const std::vector<std::string> before = DocumentTitles();
    // The title must be absent at first, so that the one found afterwards can only be the new
    // preview window.
    EXPECT_EQ(std::count(before.begin(), before.end(), "Preview of Main"), 0);
    // The printer arguments make a set-up the preview does not use.
    EXPECT_EQ(
        Run(Make(Composite(kPreview, {Str(kPrinterName, "Office"), Int(kShowDialog, 0)}), window), window),
        kXiExecuteGoOn);
    // Pending window messages are worked off first, so that the preview has finished opening
    // before the titles are read again.
    plat::PumpUntilIdle();
    const std::vector<std::string> after = DocumentTitles();
    EXPECT_EQ(std::count(after.begin(), after.end(), "Preview of Main"), 1);
    EXPECT_FALSE(fs::exists(folder / "office.pdf"));
    EXPECT_EQ(Notes(), std::vector<std::string>{});
}

TEST_F(FlowPrintTest, EachStatementIsOnlyItsOwnKindAndACopyPrintsAsTheOriginal) {
    XiHandle<XiCvWindowImp> window = OpenWindow();
    struct Case {
        XiResKeywordId code;
        XiTypeId type;
    } cases[] = {{kPrint, XiCvActionPrintImp::StaticTypeId()},
                 {kPreview, XiCvActionPrintPreviewImp::StaticTypeId()},
                 {kToDisk, XiCvActionPrintToDiskImp::StaticTypeId()},
                 {kToPdf, XiCvActionPrintToPDFImp::StaticTypeId()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        XiResAction action = Make(Composite(c.code, {Str(kFileName, "x")}), window);
        EXPECT_EQ(action->ClassId(), c.type);
        // Only Print itself counts as its kind. Preview and the two file statements share its
        // arguments but must not pass as a Print in a kind check.
        EXPECT_EQ(action->IsKindOf(XiCvActionPrintImp::StaticTypeId()), c.code == kPrint);
    }
    XiResAction original = Make(
        Composite(kToPdf, {Str(kFileName, Out("copy.pdf").c_str()), Str(kLayoutName, "Second")}), window);
    XiResAction copy;
    original->Clone(copy);
    // The original is gone before the copy is bound and run, so the copy has to hold its own file
    // and layout names. It also needs a Bind of its own to find the layout.
    original.Reset();
    copy->Bind(XiResVariableContext(window->GetContext()));
    EXPECT_EQ(Run(copy, window), kXiExecuteGoOn);
    EXPECT_NE(qn_test::PdfText(Out("copy.pdf")).find("Second layout"), std::string::npos);
}

// A refused file or console number is noted at the statement's place in the
// script, so that the user finds which statement it was.
TEST_F(FlowPrintTest, RefusedFileAndConsoleNumbersAreNotedWhereTheStatementStands) {
    XiHandle<XiCvWindowImp> window = OpenWindow();
    struct Case {
        const char* name;
        Prop node;
        const char* message;
    } cases[] = {
        {"ClosePrintFile", Int(3299, 4242), "3069"},
        {"CloseConsole", Int(3399, 4242), "3070"},
        {"PrintToConsole", Composite(3400, {Int(3398, 4242), Str(3022, "line")}), "3070"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notes->Clear();
        // The source reference must be on the node before the action is made from it, so this test
        // prepares the reader itself and does not use the Make helper.
        XiResource reader = PropertyReader(c.node, readErrors);
        reader->GetCurrent()->SetSourceReference(
            XiMake<XiResFileReferenceImp>(XiString("flow.qnp"), 17, XiString()));
        XiResAction action;
        MakeAction(action, *reader, XiResVariableContext(window->GetContext()));
        ASSERT_TRUE(action.IsSet());
        action->Bind(XiResVariableContext(window->GetContext()));
        EXPECT_EQ(Run(action, window), kXiExecuteGoOn);
        // ASSERT stops the test if the note is missing, because the next line takes the first
        // element.
        ASSERT_EQ(Notes().size(), 1u);
        const std::string note = Notes()[0];
        EXPECT_EQ(note.substr(0, 4), "106 ");
        // The parts are searched one by one, so the test asks for the line, the script name and
        // the message without fixing their order or the words between them.
        for (const char* part : {"17", "flow.qnp", c.message})
            EXPECT_NE(note.find(part), std::string::npos) << note;
    }
}

// --- PDF printer set-up ------------------------------------------------------------------

class FlowPdfSetupTest : public FlowPrintTest {
protected:
    // The current directory moves into the test folder, because a file name without a path is
    // completed with it. The printer name and the driver path are set before anything loads the
    // driver.
    void SetUp() override {
        FlowPrintTest::SetUp();
        saved = fs::current_path();
        fs::current_path(folder.path());
        SetPdfPrinterName(XiString("PDF Out"));
        SetPdfPrinterDriverPath(QN_FAKE_CDINTF_COMPLETE);
        library.Clear();
    }
    // The driver is unloaded before its path is reset. The old current directory returns here too,
    // while the test folder still exists; the folder member goes only after TearDown.
    void TearDown() override {
        UnloadPdfPrinterDriver();
        SetPdfPrinterDriverPath("");
        SetPdfPrinterName(XiString(kXiDefaultPdfPrinterName));
        fs::current_path(saved);
        FlowPrintTest::TearDown();
    }
    // Runs the set-up statement in the root context, which shows that it needs no window, unlike
    // the print statements.
    ExecuteStatus RunSetup(const std::vector<Prop>& properties) {
        XiResource reader = PropertyReader(Composite(kPdfSetup, properties), readErrors);
        XiResAction action;
        MakeAction(action, *reader, XiResVariableContext(application->GetRootContext()));
        EXPECT_TRUE(action.IsSet());
        action->Bind(XiResVariableContext(application->GetRootContext()));
        return action->Execute(XiResVariableContext(application->GetRootContext()), XiValue());
    }

    fs::path saved;
    // Gives access to the call log of the complete fake library, which writes one line for each
    // call it receives.
    FakeLibrary library{QN_FAKE_CDINTF_COMPLETE};
};

TEST_F(FlowPdfSetupTest, TheDriverIsToldTheFileAndTheOrientation) {
    // The path is read back from the system and not taken from the folder object, so that it is
    // spelled the way the statement will find it.
    const std::string here = fs::current_path().string();
    // Each expected text is the full list of calls in order. For a file these are orientation,
    // file name, options 3 and configuration; a reset sends options 0 and an empty file name.
    // "c:x.pdf" counts as having a path and goes through unchanged.
    struct Case {
        const char* name;
        std::vector<Prop> properties;
        std::string calls; // after the driver's start
    } cases[] = {
        {"a bare name goes into the current directory",
         {Str(kFileName, "report.pdf")},
         "orientation 77 1\nfile 77 " + here + "/report.pdf\noptions 77 3\nconfig 77\n"},
        {"orientation 2 is landscape",
         {Str(kFileName, "/tmp/out/a.pdf"), Int(kOrientation, 2)},
         "orientation 77 2\nfile 77 /tmp/out/a.pdf\noptions 77 3\nconfig 77\n"},
        {"orientation 1 is portrait",
         {Str(kFileName, "/x.pdf"), Int(kOrientation, 1)},
         "orientation 77 1\nfile 77 /x.pdf\noptions 77 3\nconfig 77\n"},
        {"orientation 3 is portrait",
         {Str(kFileName, "c:x.pdf"), Int(kOrientation, 3)},
         "orientation 77 1\nfile 77 c:x.pdf\noptions 77 3\nconfig 77\n"},
        {"the reset wins over a file",
         {Flag(kReset), Str(kFileName, "r.pdf")},
         "options 77 0\nfile 77 \nconfig 77\n"},
        {"nothing without a file", {Int(kOrientation, 2)}, ""},
    };
    // The driver starts on the first use and stays.
    ASSERT_EQ(RunSetup({Str(kFileName, "first.pdf")}), kXiExecuteGoOn);
    // "init PDF Out" and its line end are 13 characters. The rest of the log holds the calls for
    // first.pdf and is not compared here.
    EXPECT_EQ(library.Log().substr(0, 13), "init PDF Out\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied for each case, and no expected text contains an init line. A driver
        // started a second time would therefore fail the comparison.
        library.Clear();
        EXPECT_EQ(RunSetup(c.properties), kXiExecuteGoOn);
        EXPECT_EQ(library.Log(), c.calls);
    }
    EXPECT_EQ(Notes(), std::vector<std::string>{});
}

TEST_F(FlowPdfSetupTest, NothingIsWrittenAndAFileOfTheNameStaysAsItWas) {
    {
        // The inner block closes the stream, so the text is on disk before the statement runs.
        std::ofstream keep(folder / "report.pdf");
        keep << "kept";
    }
    // The set-up only tells the driver where a later print should go. One run names an existing
    // file and one a new file, and neither may touch the disk.
    EXPECT_EQ(RunSetup({Str(kFileName, "report.pdf"), Int(kOrientation, 2)}), kXiExecuteGoOn);
    EXPECT_EQ(RunSetup({Str(kFileName, "new.pdf")}), kXiExecuteGoOn);
    EXPECT_EQ(FileText(folder / "report.pdf"), "kept");
    EXPECT_FALSE(fs::exists(folder / "new.pdf"));
}

TEST_F(FlowPdfSetupTest, AnUnusableDriverIsNotedEachTimeAndAResetWithoutDriverDoesNothing) {
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {{"no library", (folder / "none" / "libcdintf.so").string()},
                 {"an entry point missing", QN_FAKE_CDINTF_WITHOUT_CONFIG},
                 {"the driver does not start", QN_FAKE_CDINTF_INIT_FAILS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A driver once loaded stays loaded, so it has to be unloaded before the new path can take
        // effect.
        UnloadPdfPrinterDriver();
        SetPdfPrinterDriverPath(c.path);
        notes->Clear();
        EXPECT_EQ(RunSetup({Str(kFileName, "a.pdf")}), kXiExecuteGoOn);
        // The second run must give a second note: a failed start is neither remembered as loaded
        // nor silently skipped.
        EXPECT_EQ(RunSetup({Str(kFileName, "b.pdf")}), kXiExecuteGoOn);
        EXPECT_EQ(Notes(), (std::vector<std::string>{"106 3280 PDF Out", "106 3280 PDF Out"}));
        EXPECT_FALSE(IsPdfPrinterDriverLoaded());
    }
    notes->Clear();
    // The path still points to the library that fails to start. An empty list of notes therefore
    // shows that a reset does not even try to load the driver.
    EXPECT_EQ(RunSetup({Flag(kReset)}), kXiExecuteGoOn);
    EXPECT_EQ(Notes(), std::vector<std::string>{});
    EXPECT_FALSE(IsPdfPrinterDriverLoaded());
    EXPECT_EQ(library.Log(), "") << "the complete library was never used";
}

} // namespace
