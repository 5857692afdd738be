// The editing window of an editable import opened from a window resource of
// the project over the offscreen main frame: its list built from the
// definition, the cells of fields in error drawn with the list's error
// colours and font, and the checks that run as the user edits a cell and
// leaves it or its row.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/rules/impexp/import_root.h"
#include "runtime/app/context.h"
#include "runtime/data/editable_import.h"
#include "runtime/data/editing_window.h"
#include "tests/core/message_match.h"
#include "tests/platform/os/test_folder.h"
#include "tests/runtime/data/editable_import_support.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"

namespace {

using namespace wintest;
using editimporttest::EditingOf;
using editimporttest::Rows;
using editimporttest::Schema;
using editimporttest::TextOf;
namespace fs = std::filesystem;

constexpr XiResKeywordId kWindowKind = 3113;
constexpr XiResKeywordId kControlId = 1050;
constexpr XiResKeywordId kFontBold = 1523;
constexpr uint32_t kErrorCell = 0xFF0000;
constexpr uint32_t kErrorText = 0xFFFFFF;

// Message texts of the editing list that show their id.
class EditingIds : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        return id == 3059 || id == 2038 || id == 779 ? XiString(std::to_string(id).c_str()) : XiString();
    }
};

// The error colours are long numbers in a definition.
bool IsLongProperty(XiResKeywordId id) {
    return id == kXiKwEditingErrorCellColour || id == kXiKwEditingErrorTextColour;
}

void AddWithLongs(XiResNodeBuilder& builder, const Prop& p) {
    if (p.composite) {
        ASSERT_TRUE(builder.AddProperty(p.id, kXiKindComposite));
        for (const Prop& child : p.children)
            AddWithLongs(builder, child);
        ASSERT_TRUE(builder.EndComposite(p.id));
    } else if (const auto* number = std::get_if<int32_t>(&p.value); number && IsLongProperty(p.id)) {
        ASSERT_TRUE(builder.AddProperty(p.id, kXiKindLong));
        ASSERT_TRUE(builder.SetValue(XiValue(*number)));
    } else {
        Add(builder, p);
    }
}

// A project without files whose one resource is the window "Fix" (kind
// 3113) of the properties; other names report as the project would.
class WindowProject : public XiResProjectImp {
public:
    explicit WindowProject(const XiError& errors)
        : XiResProjectImp(XiString("/nowhere/fix"), errors, XiString(), XiString(), XiString(), XiString()),
          errors_(errors) {}
    void FindResource(XiResource& out, const XiString& name, int32_t count, const XiString& typeName,
                      const int32_t* typeIds, uint8_t flag) override {
        (void)typeName;
        (void)flag;
        out.Reset();
        if (!name.Equals(XiString("Fix")) || count < 1 || typeIds[0] != kWindowKind) {
            errors_->Report(103, XiString(("628 " + std::string(name.c_str())).c_str()));
            return;
        }
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Fix"), -1));
        for (const Prop& p : window)
            AddWithLongs(builder, p);
        out = XiMake<XiResourceImp>(builder.Root(), XiError(XiMake<XiErrorGroupImp>()));
    }
    std::vector<Prop> window;

private:
    XiError errors_;
};

// Column ids are unique in a window: list id * 10 + the column's number.
Prop Column(int32_t id, const char* field) {
    return Composite(kXiTypeEditingColumn, {Int(kControlId, id), Expr(kXiKwColumnField, field)});
}

// An editing list over the work table with the three columns and the
// extra properties.
Prop EditingList(int32_t id, std::vector<Prop> extra) {
    std::vector<Prop> properties = {Int(kControlId, id), Text(kXiKwListTable, "WorkItems"),
                                    Column(id * 10 + 1, "Id"), Column(id * 10 + 2, "Label"),
                                    Column(id * 10 + 3, "Price")};
    properties.insert(properties.end(), extra.begin(), extra.end());
    return Composite(kXiTypeEditingList, std::move(properties));
}

class EditingWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        XiStringTableAppend(new EditingIds);
        XiDbViewImp::RegisterWithContexts();
        XiDbRegisterImportKinds();
        RegisterEditableImport();
        project = XiMake<WindowProject>(XiError(application->ErrorHandlers().GetCollectHandler()));
        application->Projects().SetMainProject(project);
        application->GetRootContext()->GetWorkDatabase(work);
        ASSERT_TRUE(work.IsSet());
        // The real table: Id and Price numbers, Label a text.
        items = XiMake<XiDbMemoryTableImp>(XiString("Items"), work.Get(), false);
        const struct {
            const char* name;
            int32_t type;
        } fields[] = {{"Id", kXiTypeLongInt}, {"Label", kXiTypeVarString}, {"Price", kXiTypeLongInt}};
        for (const auto& f : fields)
            ASSERT_TRUE(items->AddField(
                XiMake<XiDbFieldImp>(XiString(f.name), XiValueType(XiMake<XiDbDomainImp>(f.type))), true));
        auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
        key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(items->FieldAt(0)), false));
        ASSERT_TRUE(items->AddKey(key));
        ASSERT_TRUE(work->AddTable(items));
    }
    void TearDown() override {
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        root.Reset();
        XiDbMakeImportImp::RemoveAll();
        XiDbImportImp::SetEditingDefinitionCreator(nullptr);
        XiCvEditingImportDefinitionImp::SetWindowOpener(nullptr);
        items.Reset();
        work.Reset();
        WindowTest::TearDown();
    }
    // Reads the Items definition that opens the window "Fix" and runs it
    // over the lines; the answer of the run.
    bool Run(const std::string& lines) {
        const std::string text = "Definition { Name( Items ) Window( Fix ) " +
                                 EditingOf("Items", "WorkItems") +
                                 "  Repeat { Record { Table( Items ) End( Line ) Field { Name( Id ) }"
                                 " Field { Name( Label ) } Field { Name( Price ) } } } }\n";
        XiResource reader = dbtest::ReaderOf(
            text, Schema(), XiResVariableContext(application->GetRootContext()), XiMake<XiErrorGroupImp>(0));
        root = XiMake<XiDbImportImp>(work, XiHandleBase(), *reader,
                                     XiResVariableContext(application->GetRootContext()));
        runErrors = XiMake<XiErrorGroupImp>(0);
        root->SetErrorReceiver(runErrors);
        const fs::path path = folder / "in.txt";
        std::ofstream(path, std::ios::binary) << lines;
        return root->Run(XiString("Items"), XiString(path.c_str()), XiDbProgressBar(), kImportInsertOnly);
    }
    XiCvEditingImportDefinitionImp& Editing() const {
        return *static_cast<XiCvEditingImportDefinitionImp*>(root->FindDefinition(XiString("Items")));
    }
    // The open editing window and its list of the id.
    XiCvEditingWindowImp* OpenWindow() const {
        for (XiHandle<XiWindowImp> w; XiWindowImp::FirstWindow(w);) {
            for (bool more = true; more && w.IsSet(); more = XiWindowImp::NextWindow(w))
                if (w->IsKindOf(XiCvEditingWindowImp::StaticTypeId()))
                    return static_cast<XiCvEditingWindowImp*>(w.Get());
            break;
        }
        return nullptr;
    }
    static XiCvEditingListImp* ListOf(XiCvWindowImp& window, int32_t id) {
        XiHandle<XiControlImp> found;
        XiCvInterfaceImp& interface = window.GetCvInterface();
        for (int32_t i = 0; i < interface.GetChildCount(); ++i) {
            interface.GetChild(found, i);
            if (found.IsSet() && found->GetId() == id && found->IsKindOf(XiCvEditingListImp::StaticTypeId()))
                return static_cast<XiCvEditingListImp*>(found.Get());
        }
        return nullptr;
    }
    // "cell text" of the three columns' attributes in the row: c (cell
    // colour), t (text colour), f (font) or - for each column.
    static std::string Marks(XiCvEditingListImp& list, const XiDbRowGroup& row) {
        std::string out;
        for (int32_t i = 0; i < list.Columns().GetColumnObjectCount(); ++i) {
            XiCvCellAttributes attributes;
            list.Columns().ColumnObjectAt(i)->GetCellAttributes(attributes, row, false);
            std::string mark;
            if (attributes.cellColourSet)
                mark += attributes.cellColour.Get() == kErrorCell ? "c" : "?";
            if (attributes.textColourSet)
                mark += attributes.textColour.Get() == kErrorText ? "t" : "?";
            if (attributes.fontSet)
                mark += attributes.font.IsSet() && attributes.font->IsBold() ? "f" : "?";
            out += (i ? " " : "") + (mark.empty() ? std::string("-") : mark);
        }
        return out;
    }
    static std::string ValueOf(const XiDbRowGroup& group, const char* name) {
        return TextOf(group->GetFirstRow()->FindColumn(XiString(name))->GetValue());
    }

    XiHandle<WindowProject> project;
    XiDbDatabase work;
    XiHandle<XiDbTableImp> items;
    XiHandle<XiDbImportImp> root;
    XiHandle<XiErrorGroupImp> runErrors;
    TestFolder folder{"editing_window_"};
};

TEST_F(EditingWindowTest, TheWindowOfTheProjectShowsTheWorkRowsAndMarksTheFieldsInError) {
    project->window = {EditingList(7, {Int(kXiKwEditingErrorCellColour, static_cast<int32_t>(kErrorCell)),
                                       Int(kXiKwEditingErrorTextColour, static_cast<int32_t>(kErrorText)),
                                       Composite(kXiKwEditingErrorFont, {Flag(kFontBold)})})};
    // The second line's price is no number: the first line goes straight to
    // Items, the window opens over the other two.
    EXPECT_TRUE(Run("1,one,10\n2,two,x5\n3,three,30\n"));
    EXPECT_TRUE(Messages().empty());
    XiCvEditingWindowImp* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetDefinition().Get(), &Editing());
    XiCvEditingListImp* list = ListOf(*window, 7);
    // A list of another window over the same rows, without error colours
    // and font (a window names the row being edited once).
    readErrors = XiMake<XiErrorGroupImp>();
    XiResource other = Definition({EditingList(8, {})}, readErrors);
    auto otherWindow = XiMake<XiCvEditingWindowImp>(other.Get(), XiString("Other"),
                                                    XiHandle<XiCvEditingImportDefinitionImp>(&Editing()));
    XiCvEditingListImp* plain = ListOf(*otherWindow, 8);
    ASSERT_TRUE(list && plain);
    EXPECT_TRUE(MessagesOf(*readErrors).empty()) << ::testing::PrintToString(MessagesOf(*readErrors));
    // The window's scripts reach the row being edited by its table's name.
    XiDbRowGroup named;
    window->GetContext()->FindRowGroup(named, XiString("WorkItems"));
    EXPECT_TRUE(named.IsSet() && named.SameObject(list->CurrentRow().Group()));
    XiHandle<XiCvEditingImportRecordImp> record;
    list->GetImportRecord(record);
    EXPECT_EQ(record.Get(), Editing().EditingTableAt(0)->GetRecord());
    ASSERT_EQ(list->Columns().GetColumnObjectCount(), 3);
    EXPECT_EQ(list->GetChildCount(), 3) << "each column is shown";
    XiHandle<XiControlImp> shown;
    list->GetChild(shown, 2);
    EXPECT_TRUE(shown.IsSet() && shown->IsKindOf(XiCvEditingImportColumnImp::StaticTypeId()));

    // The rows as read: only the first has an error, in its price.
    const XiDbView& view = list->GetView();
    ASSERT_EQ(view->GetRecordCount(), 2);
    XiDbRowGroup row = XiMake<XiDbRowGroupImp>(*view->GetRowGroup());
    const struct {
        int32_t index;
        const char* marked; // with the error colours and font
        const char* plain;  // the list without them
    } rows[] = {{0, "- - ctf", "- - -"}, {1, "- - -", "- - -"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        ASSERT_TRUE(view->GetRecordAt(r.index, row));
        EXPECT_EQ(Marks(*list, row), r.marked);
        EXPECT_EQ(Marks(*plain, row), r.plain);
    }

    // A flags text "0010" marks only the column whose field has index 2.
    (void)row->GetFirstRow()->FindColumn(XiString("F"))->GetValue()->AssignFrom(XiValue(XiString("0010")));
    EXPECT_EQ(Marks(*list, row), "- - ctf");
    (void)row->GetFirstRow()->FindColumn(XiString("F"))->GetValue()->AssignFrom(XiValue(XiString("110")));
    EXPECT_EQ(Marks(*list, row), "ctf ctf -");

    // AbortImport's way: the definition is abandoned and the run asked to stop.
    window->GetDefinition()->Abort();
    EXPECT_EQ(Editing().GetStatus(), 4);
    EXPECT_TRUE(root->IsAbortRequested());
}

TEST_F(EditingWindowTest, AbandoningTheWindowWhileItOpensMakesTheRunAnswerFour) {
    // The window's refresh plays the user: the import is abandoned as
    // AbortImport does it, while the window's open operation runs.
    project->window = {Composite(kXiKwAfterRefreshGroup), EditingList(7, {})};
    int abandoned = 0;
    GroupProbe::during = [&] {
        XiCvEditingWindowImp* window = XiCvEditingWindowOf(FindInterfaceOf(GroupProbe::ranIn.back()));
        if (!window || abandoned++)
            return;
        window->GetDefinition()->Abort();
    };
    EXPECT_FALSE(Run("1,one,10\n2,two,x5\n3,three,30\n"));
    EXPECT_EQ(abandoned, 1) << "the window refreshed while it opened";
    EXPECT_TRUE(root->IsAbortRequested());
    // The rows the user did not import stay in the work table.
    EXPECT_EQ(Rows(*Editing().EditingTableAt(0)->GetWorkTable()).size(), 2u);
}

TEST_F(EditingWindowTest, EditsAreCheckedWhenTheUserLeavesTheCellAndTheRow) {
    project->window = {EditingList(7, {Int(kXiKwEditingErrorCellColour, static_cast<int32_t>(kErrorCell))})};
    EXPECT_TRUE(Run("1,one,10\n2,two,x5\n3,three,30\n"));
    XiCvEditingWindowImp* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    XiCvEditingListImp* list = ListOf(*window, 7);
    ASSERT_NE(list, nullptr);
    XiDbTableImp& workItems = *Editing().EditingTableAt(0)->GetWorkTable();

    // The first line went straight to Items; the work rows are the second
    // line (its price in error) and the third.
    ASSERT_EQ(Rows(workItems).size(), 2u);

    // Leaving a row the user did not change checks and writes nothing.
    ASSERT_TRUE(list->SetCurrentRow(1));
    (void)list->CurrentRow()
        .Group()
        ->GetFirstRow()
        ->FindColumn(XiString("M"))
        ->GetValue()
        ->AssignFrom(XiValue(XiString("kept")));
    list->CurrentRow().Group()->WriteBack();
    ASSERT_TRUE(list->SetCurrentRow(0));
    EXPECT_EQ(Rows(workItems)[1].find("kept"), std::string::npos);

    // The user corrects the price; the stored row's cell shows the error
    // until the row is checked.
    const XiDbRowGroup& current = list->CurrentRow().Group();
    EXPECT_EQ(ValueOf(current, "F"), "001");
    const XiDbColumn price = current->GetFirstRow()->FindColumn(XiString("Price"));
    const XiValue before(new XiValueImp(*price->GetValue()));
    (void)price->GetValue()->AssignFrom(XiValue(XiString("12")));
    list->Editing().NoteListEdit(*current, *price, before); // typed into the list's price cell
    ASSERT_TRUE(list->SetCurrentRow(0));
    EXPECT_EQ(ValueOf(current, "Price"), "12") << "choosing the current row again keeps its edits";
    XiDbRowGroup stored = XiMake<XiDbRowGroupImp>(*list->GetView()->GetRowGroup());
    ASSERT_TRUE(list->GetView()->GetRecordAt(0, stored));
    EXPECT_EQ(Marks(*list, stored), "- - c");

    // Leaving the price cell checks that field only: the message goes, the
    // field's flag stays until the row is checked; nothing is written.
    XiHandle<XiControlImp> priceColumn;
    list->GetChild(priceColumn, 2);
    ASSERT_TRUE(list->FocusRecord(current, priceColumn.Get()));
    XiHandle<XiCvCellImp> cell;
    list->Focus().GetCell(cell);
    ASSERT_TRUE(cell.IsSet() && cell->IsKindOf(XiCvEditingImportCellImp::StaticTypeId()));
    EXPECT_TRUE(cell->CheckLeaveField(0));
    EXPECT_EQ(ValueOf(current, "F"), "001");
    EXPECT_EQ(ValueOf(current, "M"), "null");
    EXPECT_NE(Rows(workItems)[0].find("|x5|001|"), std::string::npos) << Rows(workItems)[0];

    // The unsaved flags of the current row show at once on its stored row.
    (void)current->GetFirstRow()->FindColumn(XiString("F"))->GetValue()->AssignFrom(XiValue(XiString("1")));
    EXPECT_EQ(Marks(*list, stored), "c - -");

    // Leaving the row checks it again and writes it: the flags are clear,
    // the row is valid and no cell is marked any more.
    ASSERT_TRUE(list->SetCurrentRow(1));
    const std::vector<std::string> left = Rows(workItems);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].substr(0, 22), "2|two|12|null|null|TRU") << left[0];
    ASSERT_TRUE(list->GetView()->GetRecordAt(0, stored));
    EXPECT_EQ(Marks(*list, stored), "- - -");
}

// Leaving a cell or its row changes the row's error flags: the row is drawn
// again, so that its other cells show what its current values hold now.
TEST_F(EditingWindowTest, LeavingACellOrItsRowDrawsTheRowAgain) {
    project->window = {EditingList(7, {Int(kXiKwEditingErrorCellColour, static_cast<int32_t>(kErrorCell))})};
    EXPECT_TRUE(Run("1,one,10\n2,two,x5\n3,three,30\n"));
    XiCvEditingWindowImp* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    XiCvEditingListImp* list = ListOf(*window, 7);
    ASSERT_TRUE(list && list->GetCObject());
    ASSERT_TRUE(list->SetCurrentRow(0));
    XiHandle<XiControlImp> priceColumn;
    list->GetChild(priceColumn, 2);
    const XiDbRowGroup& current = list->CurrentRow().Group();
    ASSERT_TRUE(list->FocusRecord(current, priceColumn.Get()));
    XiHandle<XiCvCellImp> cell;
    list->Focus().GetCell(cell);
    ASSERT_TRUE(cell.IsSet() && cell->IsKindOf(XiCvEditingImportCellImp::StaticTypeId()));
    LM lm = XiListLm(list->GetCObject());
    auto shownLabel = [&] {
        const char* text = lm_get_text(lm, nullptr, 0, cell->GetRow(), 1, 0);
        return std::string(text ? text : "");
    };
    const struct {
        const char* name;
        bool leaveRow;
        const char* label;
    } cases[] = {{"leaving the cell", false, "fixed"}, {"leaving the row", true, "mended"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (void)shownLabel(); // the cell holds its text
        // A statement changes the label behind the list's back.
        (void)current->GetFirstRow()
            ->FindColumn(XiString("Label"))
            ->GetValue()
            ->AssignFrom(XiValue(XiString(c.label)));
        ASSERT_NE(shownLabel(), c.label);
        EXPECT_TRUE(c.leaveRow ? cell->CheckLeaveRow(0) : cell->CheckLeaveField(0));
        plat::PumpUntilIdle();
        EXPECT_EQ(shownLabel(), c.label);
    }
}

// The editing column is checked as the runtime column is: a column that
// takes no input cannot have a cell kind.
TEST_F(EditingWindowTest, AnEditingColumnWithoutInputRefusesACellKind) {
    XiResource definition =
        dbtest::ReaderOf("Definition { Name( Items ) " + EditingOf("Items", "WorkItems") + "}\n", Schema(),
                         XiResVariableContext(application->GetRootContext()), XiMake<XiErrorGroupImp>(0));
    root = XiMake<XiDbImportImp>(work, XiHandleBase(), *definition,
                                 XiResVariableContext(application->GetRootContext()));
    const Prop cellKind =
        Composite(kXiKwColumnAppearance, {Keyword(kXiKwColumnCellKind, kXiKwCellKindFirst)});
    const struct {
        const char* name;
        std::vector<Prop> extra;
        std::vector<std::string> messages;
    } cases[] = {
        {"no input and a cell kind", {Flag(1618), cellKind}, {"101 779"}},
        {"no input alone", {Flag(1618)}, {}},
        {"a cell kind alone", {cellKind}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        readErrors = XiMake<XiErrorGroupImp>();
        std::vector<Prop> column = {Int(kControlId, 71), Expr(kXiKwColumnField, "Id")};
        column.insert(column.end(), c.extra.begin(), c.extra.end());
        XiResource reader =
            Definition({Composite(kXiTypeEditingList, {Int(kControlId, 7), Text(kXiKwListTable, "WorkItems"),
                                                       Composite(kXiTypeEditingColumn, column)})},
                       readErrors);
        auto made = XiMake<XiCvEditingWindowImp>(reader.Get(), XiString("Fix"),
                                                 XiHandle<XiCvEditingImportDefinitionImp>(&Editing()));
        EXPECT_EQ(MessagesOf(*readErrors), c.messages);
        XiCvEditingListImp* list = ListOf(*made, 7);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Columns().GetColumnObjectCount(), 1);
        EXPECT_TRUE(list->Columns().ColumnObjectAt(0)->IsKindOf(XiCvEditingImportColumnImp::StaticTypeId()));
    }
}

TEST_F(EditingWindowTest, AnEditingListNeedsAnEditingWindowAndAView) {
    const struct {
        const char* name;
        bool editingWindow;
        bool view;
        std::vector<std::string> messages;
    } cases[] = {
        {"ordinary window", false, true, {"101 3059"}},
        {"without view", true, false, {"101 2038"}},
        {"ordinary window without view", false, false, {"101 3059", "101 2038"}},
    };
    XiResource definition =
        dbtest::ReaderOf("Definition { Name( Items ) " + EditingOf("Items", "WorkItems") + "}\n", Schema(),
                         XiResVariableContext(application->GetRootContext()), XiMake<XiErrorGroupImp>(0));
    root = XiMake<XiDbImportImp>(work, XiHandleBase(), *definition,
                                 XiResVariableContext(application->GetRootContext()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        readErrors = XiMake<XiErrorGroupImp>();
        std::vector<Prop> properties = {Int(kControlId, 7), Column(1, "Id")};
        if (c.view)
            properties.insert(properties.begin() + 1, Text(kXiKwListTable, "WorkItems"));
        XiResource reader = Definition({Composite(kXiTypeEditingList, properties)}, readErrors);
        XiHandle<XiCvWindowImp> window;
        if (c.editingWindow)
            window = XiMake<XiCvEditingWindowImp>(reader.Get(), XiString("Fix"),
                                                  XiHandle<XiCvEditingImportDefinitionImp>(&Editing()));
        else
            window = XiMake<XiCvWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString("W"),
                                           XiResAction(), XiResAction());
        EXPECT_EQ(MessagesOf(*readErrors), c.messages);
        XiCvEditingListImp* list = ListOf(*window, 7);
        ASSERT_NE(list, nullptr);
        XiHandle<XiCvEditingImportRecordImp> record;
        list->GetImportRecord(record);
        EXPECT_EQ(record.IsSet(), c.editingWindow && c.view);
        EXPECT_EQ(list->GetDefinition().IsSet(), c.editingWindow);
    }
}

TEST_F(EditingWindowTest, TheListTakesOneDataSource) {
    XiResource definition =
        dbtest::ReaderOf("Definition { Name( Items ) " + EditingOf("Items", "WorkItems") + "}\n", Schema(),
                         XiResVariableContext(application->GetRootContext()), XiMake<XiErrorGroupImp>(0));
    root = XiMake<XiDbImportImp>(work, XiHandleBase(), *definition,
                                 XiResVariableContext(application->GetRootContext()));
    const Prop inlineView = Composite(kXiKwListView, {Text(kXiKwViewTable, "WorkItems")});
    const struct {
        const char* name;
        std::vector<Prop> sources;
        const char* table; // of the list's view; nullptr: no view
        std::vector<const char*> messages;
    } cases[] = {
        {"a table name", {Text(kXiKwListTable, "WorkItems")}, "WorkItems", {}},
        {"an unknown table",
         {Text(kXiKwListTable, "Nowhere")},
         nullptr,
         {"is not a valid value of property", "2038"}},
        {"a second table name is refused",
         {Text(kXiKwListTable, "WorkItems"), Text(kXiKwListTable, "Items")},
         "WorkItems",
         {"3050"}},
        {"an inline view replaces the table",
         {Text(kXiKwListTable, "Items"), inlineView},
         "WorkItems",
         {"3050"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        readErrors = XiMake<XiErrorGroupImp>();
        std::vector<Prop> properties = {Int(kControlId, 7)};
        properties.insert(properties.end(), c.sources.begin(), c.sources.end());
        XiResource reader = Definition({Composite(kXiTypeEditingList, properties)}, readErrors);
        auto window = XiMake<XiCvEditingWindowImp>(reader.Get(), XiString("Fix"),
                                                   XiHandle<XiCvEditingImportDefinitionImp>(&Editing()));
        const std::vector<std::string> said = MessagesOf(*readErrors);
        ASSERT_EQ(said.size(), c.messages.size()) << ::testing::PrintToString(said);
        for (size_t i = 0; i < said.size(); ++i)
            EXPECT_TRUE(MentionsMessage(said[i], c.messages[i])) << said[i];
        XiCvEditingListImp* list = ListOf(*window, 7);
        ASSERT_NE(list, nullptr);
        const XiDbView& view = list->GetView();
        EXPECT_EQ(view.IsSet() && view->GetTable() ? view->GetTable()->GetName().c_str() : "",
                  std::string(c.table ? c.table : ""));
    }
}

} // namespace
