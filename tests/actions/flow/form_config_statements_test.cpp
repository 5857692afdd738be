// Query by form, window configuration files and the parent-window group,
// in windows over Items (Id, A, B) and Names (Name, N) of a file database:
// the filters the views take, the configuration projects written into a
// temporary folder and read back, and where a group's names resolve.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "actions/flow/form_filter_action.h"
#include "core/expr/expr_node.h"
#include "project/project.h"
#include "runtime/controls/form.h"
#include "runtime/controls/query_field.h"
#include "tests/actions/flow/list_statements_fixture.h"
#include "xi/controls/lists/list_column.h"

namespace {

using namespace liststatements;

constexpr XiResKeywordId kFormFilter = 3283, kReadConfig = 3176, kWriteConfig = 3177, kConfigList = 3272;
constexpr XiResKeywordId kParentGroup = 3319, kAddressOf = 3039, kBreak = 1019;

Prop ListOf(int32_t id, const char* table) {
    return Composite(kXiTypeDataBoundList,
                     {Int(1050, id), Text(3008, table), Int(1731, 300), Int(1732, 220)});
}
Prop QueryField(int32_t id, const char* column) {
    return Composite(kXiTypeQueryField, {Int(1050, id), Text(3002, column)});
}

// The operators of an expression, "code(left,right)", leaves as "x".
std::string Operators(const XiExpr& expr) {
    // An empty expression gives "-", so a view without a filter reads differently from one whose
    // filter is a single leaf.
    if (expr.IsEmpty())
        return "-";
    XiExpr left, right;
    expr->GetChild(left, 0);
    expr->GetChild(right, 1);
    // A node lacking either of its first two children counts as a leaf, so an operator with one
    // operand also shows as "x" and its code is not printed.
    if (left.IsEmpty() || right.IsEmpty())
        return "x";
    // Both operands are written in order, so the text shows nesting as well as codes: code 22 over
    // two leaves gives "22(x,x)", and code 29 joining two of those gives "29(22(x,x),22(x,x))".
    return std::to_string(expr->GetOperatorCode()) + "(" + Operators(left) + "," + Operators(right) + ")";
}

// --- FormFilter ------------------------------------------------------------------------------

class FormFilterTest : public ListStatementsTest {
protected:
    void SetUp() override {
        ListStatementsTest::SetUp();
        // Two records share A = 20 and differ in B. Typing 20 alone therefore leaves 2 and 3, and
        // only the second condition B = 300 narrows that to 3.
        Insert({{1, 10, 100}, {2, 20, 200}, {3, 20, 300}});
        XiDbTable names;
        shop->FindTable(names, XiString("Names"));
        ASSERT_TRUE(names.IsSet());
        ASSERT_TRUE(shop->BeginTransaction(false));
        for (const auto& [name, n] :
             std::vector<std::pair<const char*, int32_t>>{{"Smith", 1}, {"Smart", 2}, {"Jones", 3}}) {
            XiDbRow row(new XiDbRowImp(*names));
            (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(name));
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(n));
            ASSERT_TRUE(names->InsertRecord(*row, false));
        }
        ASSERT_TRUE(shop->EndTransaction(true));
        // Field 42 sits inside form 50 rather than directly in the window, so a condition on B
        // appears only if the statement also looks into forms. A and B are columns of Items alone,
        // Name of Names alone, so each field fits exactly one of the two lists.
        window = Build({ListOf(7, "Items"), ListOf(8, "Names"), QueryField(40, "A"), QueryField(41, "Name"),
                        Composite(kXiTypeForm, {Int(1050, 50), QueryField(42, "B")})});
        itemList = Find<XiCvListImp>(window, 7);
        nameList = Find<XiCvListImp>(window, 8);
        ASSERT_TRUE(itemList && nameList);
        itemList->AddMember(XiMake<XiCvColumnImp>(11, 6, XiString("Id")));
        nameList->AddMember(XiMake<XiCvColumnImp>(21, 10, XiString("Name")));
        // The variable has to exist before a statement naming it is made, because Filter binds its
        // expressions at once.
        AddVariable(window->GetContext(), "Wanted", XiValue(true));
        ASSERT_TRUE(window->Show());
        for (int32_t id : {40, 41, 42})
            ASSERT_NE(Find<XiCvQueryFieldImp>(window, id), nullptr) << id;
        asked.clear();
    }
    // The list pointers are raw and point to controls found in the window, so they are dropped
    // before the window handle. The window in turn is released before the base fixture tears down
    // what it ran on.
    void TearDown() override {
        itemList = nameList = nullptr;
        window.Reset();
        ListStatementsTest::TearDown();
    }
    // The id must be one of 40, 41 and 42, which SetUp has checked; the result of Find is used
    // without a test.
    void Type(int32_t id, const char* text) {
        XiCvQueryFieldImp* field = Find<XiCvQueryFieldImp>(window, id);
        // The qualified call runs this class's SetText even if the query field overrides it.
        field->XiResFieldImp::SetText(XiString(text));
    }
    // Reads column 0 of the records in the order the view gives them, which is why the tests
    // expect Jones, Smart, Smith and not the order of insertion.
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        XiDbRowGroup record;
        const XiDbView& view = nameList->GetView();
        for (bool more = view->First(record); more && record.IsSet();) {
            out.emplace_back(record->GetFirstRow()->ColumnAt(0)->GetValue().AsString().c_str());
            // Next needs the current record to find the one after it, so the result goes into a
            // handle of its own and replaces the current one afterwards.
            XiDbRowGroup next;
            more = view->Next(record, next);
            record = next;
        }
        return out;
    }
    // The views are named after the caller's properties, Items first and Names second. The
    // statement comes back already bound in the window, so variables used in the properties must
    // have been added before.
    XiResAction Filter(std::vector<Prop> properties = {}) {
        properties.push_back(Text(3350, itemList->GetView()->GetName().c_str()));
        properties.push_back(Text(3350, nameList->GetView()->GetName().c_str()));
        return Make(Composite(kFormFilter, std::move(properties)), window);
    }

    XiHandle<XiCvWindowImp> window;
    // Both lists are borrowed from the window and are valid only while it is held.
    XiCvListImp* itemList = nullptr;
    XiCvListImp* nameList = nullptr;
};

TEST_F(FormFilterTest, TypedTextsFilterEveryListedView) {
    const std::string items = itemList->GetView()->GetName().c_str();
    const std::string names = nameList->GetView()->GetName().c_str();
    // A view that lacks the column of a typed field is not narrowed by it, and the miss is
    // reported with the column and the view. With 20 in field A, Items keeps 2 and 3, Names keeps
    // its three records, and one message names A and the Names view.
    const struct {
        const char* name;
        const char *a, *b, *text;
        std::vector<int32_t> itemIds;
        std::vector<std::string> names;
        std::vector<std::string> messages;
    } cases[] = {
        {"nothing typed: no filter", "", "", "", {1, 2, 3}, {"Jones", "Smart", "Smith"}, {}},
        {"a number column equals the typed number",
         "20",
         "",
         "",
         {2, 3},
         {"Jones", "Smart", "Smith"},
         {"101 3081 A " + names}},
        {"two fields join with AND; the field in a form is taken",
         "20",
         "300",
         "",
         {3},
         {"Jones", "Smart", "Smith"},
         {"101 3081 A " + names, "101 3081 B " + names}},
        {"a text column matches what begins with the text",
         "",
         "",
         "Sm",
         {1, 2, 3},
         {"Smart", "Smith"},
         {"101 3081 Name " + items}},
        {"a comparison that does not bind shows nothing",
         "> Nobody",
         "",
         "",
         {},
         {"Jones", "Smart", "Smith"},
         {}},
    };
    // One bound statement serves all the cases, so each run has to replace the filter of the run
    // before: after 20 and 300 have left only record 3, the case that types "Sm" expects Items to
    // be complete again.
    XiResAction filter = Filter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three fields are set in each case, empty ones included, so no text is left over from
        // the case before.
        Type(40, c.a);
        Type(42, c.b);
        Type(41, c.text);
        // Cleared after typing and just before the run, so the messages compared below come from
        // the statement alone.
        errors->Clear();
        EXPECT_EQ(Run(filter, window), kXiExecuteGoOn);
        EXPECT_EQ(ViewIds(itemList->GetView()), c.itemIds);
        EXPECT_EQ(Names(), c.names);
        std::vector<std::string> reported = Messages();
        // For the comparison that does not bind, only the presence of a message is checked, not
        // its wording. The empty message list in that row is therefore not compared, and the loop
        // goes on before the exact check.
        if (std::string(c.a).find("Nobody") != std::string::npos) {
            EXPECT_FALSE(reported.empty()) << "the binding error is shown";
            continue;
        }
        EXPECT_EQ(reported, c.messages);
    }
}

TEST_F(FormFilterTest, TheFixedConditionIsTheRightMostOperand) {
    XiResAction filter = Filter({Expr(3142, "Wanted")});
    Type(40, "20");
    Type(42, "300");
    EXPECT_EQ(Run(filter, window), kXiExecuteGoOn);
    // The two inner 22(x,x) are the comparisons for A and B, the inner 29 joins them, and the
    // outer 29 has the fixed condition as its single leaf on the right. Put first, the condition
    // would give a text starting "29(x,".
    EXPECT_EQ(Operators(itemList->GetView()->UserFilterRef()), "29(29(22(x,x),22(x,x)),x)")
        << "(A AND B) AND F";
    EXPECT_EQ(ViewIds(itemList->GetView()), (std::vector<int32_t>{3}));

    // With the fields empty no typed comparison is left, and since Wanted is still true the fixed
    // condition lets the three records through.
    Type(40, "");
    Type(42, "");
    EXPECT_EQ(Run(filter, window), kXiExecuteGoOn);
    EXPECT_EQ(ViewIds(itemList->GetView()), (std::vector<int32_t>{1, 2, 3})) << "the fixed condition alone";
    ASSERT_TRUE(XiValue(XiValue()).IsEmpty());
    XiHandle<XiVariableImp> wanted;
    // The value is changed through the handle the variable gives out, and the statement is not
    // bound again. An empty list after the run shows that the condition is evaluated with the
    // variable's present value and not with the one it had at binding.
    window->GetContext()->LookupVariable(wanted, XiString("Wanted"));
    XiValue held;
    wanted->GetValue(held);
    held.AssignValue(XiValue(false));
    EXPECT_EQ(Run(filter, window), kXiExecuteGoOn);
    EXPECT_EQ(ViewIds(itemList->GetView()), std::vector<int32_t>{});
}

TEST_F(FormFilterTest, AQueryFieldTheFirstViewLacksIsReportedWhenBound) {
    readErrors->Clear();
    // The steps of Make are done by hand here so that the error sink can be set around the binding
    // alone. Only the Items view is named, and that view has A and B but no Name, hence exactly
    // one message.
    XiResource reader = PropertyReader(
        Composite(kFormFilter, {Text(3350, itemList->GetView()->GetName().c_str())}), readErrors);
    XiResAction filter;
    const XiResVariableContext context(window->GetContext());
    MakeAction(filter, *reader, context);
    ASSERT_TRUE(filter.IsSet());
    const XiError kept = context->GetErrors();
    auto bindErrors = XiMake<XiErrorGroupImp>();
    // Set after the statement is made and taken away right after Bind, so messages of making it or
    // of later calls do not reach the group.
    SetErrorSink(bindErrors);
    filter->Bind(context);
    SetErrorSink(XiError());
    EXPECT_EQ(MessagesOf(*bindErrors), (std::vector<std::string>{"101 2029 Name"}));
}

// --- Configuration files ------------------------------------------------------------------

class ConfigFileTest : public ListStatementsTest {
protected:
    void SetUp() override {
        ListStatementsTest::SetUp();
        // The values of A are out of step with the ids, so the orders can be told apart: by id 1,
        // 2, 3; by A ascending 2, 3, 1; by A descending 1, 3, 2.
        Insert({{1, 30, 100}, {2, 10, 200}, {3, 20, 300}});
        // Only the name is set; neither folder nor file is created here, so the first write has to
        // make both.
        path = (dir / "settings" / "layout.qnb").string();
    }
    void TearDown() override {
        // The windows are let go before the base fixture takes down the database and the
        // application they use.
        windows.clear();
        ListStatementsTest::TearDown();
    }
    // A shown window of the name with the list 7 over Items.
    XiHandle<XiCvWindowImp> Open(const char* name, const XiHandle<XiWindowImp>& owner = {}) {
        XiHandle<XiCvWindowImp> window = Build({ListOf(7, "Items")}, name, owner);
        if (owner.IsSet())
            window->GetCvInterface().SetFrameKind(1); // a window of its own keeps its opener
        XiCvListImp* list = Find<XiCvListImp>(window, 7);
        EXPECT_NE(list, nullptr);
        // EXPECT_NE does not stop the function, so a missing list is caught here before it is
        // used. The window then comes back without columns and not shown.
        if (!list)
            return window;
        for (int32_t id : {11, 12, 13})
            list->AddMember(XiMake<XiCvColumnImp>(id, 6, XiString(id == 11 ? "Id" : id == 12 ? "A" : "B")));
        // The variable takes the path as it is at this moment. UseScriptFile changes the path and
        // so has to run before the window is opened.
        AddVariable(window->GetContext(), "Path", XiValue(path.c_str()));
        // Arrange passes its numbers as expressions, so each needs a variable: n0 to n13 cover the
        // places, the fixed counts and the column ids up to 13.
        for (int32_t n = 0; n < 14; ++n)
            AddVariable(window->GetContext(), ("n" + std::to_string(n)).c_str(), XiValue(n));
        EXPECT_TRUE(window->Show());
        // Kept here so that the window lives until TearDown, even when the caller drops its own
        // handle.
        windows.push_back(window);
        return window;
    }
    XiCvListImp* ListIn(const XiHandle<XiCvWindowImp>& window) { return Find<XiCvListImp>(window, 7); }
    // Makes a new statement for each call and returns its Boolean result. Answer starts from
    // false, so a statement that sets no result counts as failed.
    bool Write(const XiHandle<XiCvWindowImp>& window, std::vector<Prop> more = {}) {
        more.insert(more.begin(), Expr(3058, "Path"));
        return Answer(Make(Composite(kWriteConfig, std::move(more)), window), window);
    }
    bool Read(const XiHandle<XiCvWindowImp>& window, std::vector<Prop> more = {}) {
        more.insert(more.begin(), Expr(3058, "Path"));
        return Answer(Make(Composite(kReadConfig, std::move(more)), window), window);
    }
    // The columns 11, 12, 13 in the order given, and the fixed columns.
    void Arrange(const XiHandle<XiCvWindowImp>& window, const std::vector<int32_t>& order, int32_t fixed) {
        std::vector<Prop> properties{Flag(3811)};
        // Each column is paired with its place. The order {13, 11, 12} gives n13 with n0, n11 with
        // n1 and n12 with n2. A column left out of the order is not shown afterwards.
        for (size_t i = 0; i < order.size(); ++i)
            properties.push_back(Composite(1637, {Expr(1050, ("n" + std::to_string(order[i])).c_str()),
                                                  Expr(1725, ("n" + std::to_string(i)).c_str())}));
        properties.push_back(Expr(1611, ("n" + std::to_string(fixed)).c_str()));
        // In a helper, a failed ASSERT leaves only the helper; the calling test goes on.
        ASSERT_EQ(Run(Make(Composite(kConfigList, std::move(properties)), window), window), kXiExecuteGoOn);
    }
    // The resource names of the configuration file, and the file's project
    // (empty when it cannot be opened).
    std::vector<std::string> Resources(XiResProject* out = nullptr) {
        auto fileErrors = XiMake<XiErrorGroupImp>();
        // The file is opened anew as a project of its own, so the result shows what was really
        // saved and not what a statement may still hold in memory.
        XiResProject project(new XiResProjectImp(XiString(path.c_str()), XiError(fileErrors), XiString(),
                                                 XiString(), XiResVariableContext(), 0, 1, 0));
        std::vector<std::string> names;
        // On failure the out handle is left untouched. SavedFixedColumns relies on that: its
        // project stays empty and it answers -1.
        if (fileErrors->GetCode() != 0)
            return names;
        for (int32_t i = 0; i < project->GetResourceCount(); ++i)
            names.emplace_back(project->GetResourceEntry(i)->name.c_str());
        if (out)
            *out = project;
        return names;
    }
    // The fixed-columns number the list's saved entry holds in the window's resource; -1 when none.
    int32_t SavedFixedColumns(const char* window) {
        XiResProject project;
        (void)Resources(&project);
        if (project.IsEmpty())
            return -1;
        XiResource reader;
        project->GetResource(reader, XiString(window), 0, XiString(), 0);
        if (reader.IsEmpty())
            return -1;
        // -1 also stands for a file that does not open and for a resource that is absent, which
        // keeps these apart from a saved count of 0.
        int32_t found = -1;
        // Visits the whole tree depth first, so the entry is found at whatever depth it is stored.
        // The walk does not stop at a hit; with several entries the last one visited counts. It is
        // a std::function because a lambda needs a name to call itself.
        std::function<void(const XiResNode&)> walk = [&](const XiResNode& node) {
            for (int32_t i = 0; i < node->GetChildCount(); ++i) {
                XiResNode child;
                node->GetChild(child, i);
                if (child->GetProperty()->GetId() == kXiKwListStateFixedColumns) {
                    XiString text;
                    child->GetValueText(text);
                    found = std::atoi(text.c_str());
                }
                walk(child);
            }
        };
        walk(reader->GetCurrent());
        return found;
    }

    // The configuration file becomes a script project file without
    // resources, as a program may be given one.
    void UseScriptFile() {
        // fopen does not create folders, so the folder has to be there before the text is written.
        std::filesystem::create_directories(dir / "settings");
        path = (dir / "settings" / "layout.qnp").string();
        WriteText(path, "ScriptDefinition( \"\" )\n");
    }
    static void WriteText(const std::string& file, const char* text) {
        std::FILE* out = std::fopen(file.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs(text, out);
        std::fclose(out);
    }
    static std::string ReadText(const std::filesystem::path& file) {
        // Binary mode leaves line ends as they are stored. A file that cannot be opened gives an
        // empty string.
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string path;
    std::vector<XiHandle<XiCvWindowImp>> windows;
};

// The two forms of a configuration file: a binary one, made by the first
// write, and a script project file the program was given, each resource of
// which is a text file beside it.
enum class ConfigForm { kBinary, kScript };

class ConfigFileFormTest : public ConfigFileTest, public ::testing::WithParamInterface<ConfigForm> {
protected:
    void SetUp() override {
        // The base comes first, since it sets the path that UseScriptFile then replaces.
        ConfigFileTest::SetUp();
        if (GetParam() == ConfigForm::kScript)
            UseScriptFile();
    }
};

INSTANTIATE_TEST_SUITE_P(Forms, ConfigFileFormTest,
                         ::testing::Values(ConfigForm::kBinary, ConfigForm::kScript),
                         [](const ::testing::TestParamInfo<ConfigForm>& info) {
                             // The returned text ends the name of each test, as in "/Binary", and
                             // may hold only letters, digits and underscores.
                             return std::string(info.param == ConfigForm::kBinary ? "Binary" : "Script");
                         });

TEST_P(ConfigFileFormTest, WritingKeepsOneResourcePerWindowAndTheLastContent) {
    XiHandle<XiCvWindowImp> a = Open("A");
    // The number of fixed columns marks which write the file holds: 1 for the first, 2 for the
    // second, and 0 for window B.
    Arrange(a, {11, 12, 13}, 1);
    EXPECT_TRUE(Write(a)) << "the file and its folder are made";
    EXPECT_EQ(Resources(), std::vector<std::string>{"A"});
    EXPECT_EQ(SavedFixedColumns("A"), 1);

    Arrange(a, {11, 12, 13}, 2);
    EXPECT_TRUE(Write(a)) << "the resource of the existing file is rewritten and saved";
    EXPECT_EQ(Resources(), std::vector<std::string>{"A"});
    EXPECT_EQ(SavedFixedColumns("A"), 2) << "the reopened file holds the new content";

    XiHandle<XiCvWindowImp> b = Open("B");
    Arrange(b, {11, 12, 13}, 0);
    EXPECT_TRUE(Write(b));
    EXPECT_EQ(Resources(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(SavedFixedColumns("A"), 2) << "window A's resource is left as it was";
    EXPECT_EQ(SavedFixedColumns("B"), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_P(ConfigFileFormTest, ReadingPutsTheSavedColumnsBack) {
    XiHandle<XiCvWindowImp> a = Open("A");
    Arrange(a, {13, 11, 12}, 2);
    ASSERT_EQ(ShownIds(*ListIn(a)), (std::vector<int32_t>{13, 11, 12}));
    ASSERT_TRUE(Write(a));
    // The list is brought into another state first; otherwise a read that did nothing would pass
    // as well.
    Arrange(a, {11, 12, 13}, 0);
    EXPECT_TRUE(Read(a));
    EXPECT_EQ(ShownIds(*ListIn(a)), (std::vector<int32_t>{13, 11, 12}));
    EXPECT_EQ(ListIn(a)->GetFixedColumnCount(), 2);
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_P(ConfigFileFormTest, AColumnComesBackAsWideAsItWasSaved) {
    XiHandle<XiCvWindowImp> a = Open("A");
    XiCvListImp* list = ListIn(a);
    // The shown column of the id, and its width as the list shows it.
    const auto shown = [&](int32_t id) -> XiColumnImp* {
        // Looked up by id on each call, so no column pointer is held across the read, which may
        // rebuild the columns.
        for (int32_t i = 0; i < list->GetChildCount(); ++i)
            if (XiColumnImp* column = list->ColumnAt(i); column && column->GetId() == id)
                return column;
        return nullptr;
    };
    const auto pixels = [&](int32_t id) {
        XiColumnImp* column = shown(id);
        return column ? lm_get_column_width(XiListLm(list->GetCObject()), column->GetColumnIndex()) : -1;
    };
    ASSERT_NE(shown(12), nullptr);
    shown(12)->SetWidth(96); // twelve characters
    // The expected width is what the column reports after being set, and the pixels are kept
    // beside it, so both the stored number and the width on screen are compared after reading.
    const int32_t width = shown(12)->GetWidth();
    const int32_t wide = pixels(12);
    ASSERT_GT(wide, pixels(13));
    ASSERT_TRUE(Write(a));
    shown(12)->SetWidth(40);
    ASSERT_NE(pixels(12), wide);
    EXPECT_TRUE(Read(a));
    ASSERT_NE(shown(12), nullptr);
    EXPECT_EQ(shown(12)->GetWidth(), width);
    EXPECT_EQ(pixels(12), wide);
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_P(ConfigFileFormTest, ASavedSortOrderIsTakenOnlyWhenAskedFor) {
    XiHandle<XiCvWindowImp> a = Open("A");
    XiCvListImp* list = ListIn(a);
    // A reference to the list's own view, so each ViewIds call below sees the order of that
    // moment.
    const XiDbView& view = list->GetView();
    const std::vector<int32_t> byId = ViewIds(view);
    ASSERT_EQ(byId, (std::vector<int32_t>{1, 2, 3}));
    XiHandle<XiCvColumnImp> byA;
    list->FindColumnObject(byA, 12);
    // A holds 30, 10 and 20 for the ids 1, 2 and 3, so ascending order gives 2, 3, 1.
    list->SortByColumn(*byA, false);
    ASSERT_EQ(ViewIds(view), (std::vector<int32_t>{2, 3, 1}));
    ASSERT_TRUE(Write(a));

    list->SortByColumn(*byA, true);
    const std::vector<int32_t> descending = ViewIds(view);
    ASSERT_EQ(descending, (std::vector<int32_t>{1, 3, 2}));
    EXPECT_TRUE(Read(a, {Flag(3358, false)}));
    EXPECT_EQ(ViewIds(view), descending) << "restore sort order off: the list keeps its order";
    // Without the flag the saved order is taken; it takes an explicit false, as above, to keep the
    // list's own.
    EXPECT_TRUE(Read(a));
    EXPECT_EQ(ViewIds(view), (std::vector<int32_t>{2, 3, 1}));
}

TEST_P(ConfigFileFormTest, TheSavedRectangleIsAppliedAsFarAsTheFlagsAllow) {
    XiHandle<XiCvWindowImp> a = Open("A");
    XiCvInterfaceImp& interface = a->GetCvInterface();
    interface.SetNativeWindowRect(XiRect{20, 30, 220, 330}); // top, left, bottom, right
    // The comparison uses the rectangle the frame reports, not the numbers passed in, so an
    // adjustment made by the frame does not disturb it.
    XiRect written{};
    ASSERT_TRUE(interface.GetMainFrameRect(written));
    ASSERT_TRUE(Write(a));
    const struct {
        const char* name;
        bool position, size;
    } cases[] = {{"both", true, true},
                 {"size only: the window stays where it is", false, true},
                 {"position only: the window keeps its size", true, false},
                 {"neither: the rectangle is ignored", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from this rectangle, 100 high and 200 wide against the 200 by 300 set
        // before writing, so nothing carries over from the case before.
        interface.SetNativeWindowRect(XiRect{60, 80, 160, 280});
        XiRect before{};
        ASSERT_TRUE(interface.GetMainFrameRect(before));
        // If top or width were equal in both rectangles, applying and ignoring the saved one would
        // look the same.
        ASSERT_NE(before.top, written.top);
        ASSERT_NE(before.right - before.left, written.right - written.left);
        EXPECT_TRUE(Read(a, {Flag(3315, c.position), Flag(3316, c.size)}));
        XiRect after{};
        ASSERT_TRUE(interface.GetMainFrameRect(after));
        // The corner and the extent are chosen separately. For "size only" the corner comes from
        // before the read and the extent from the file, so the window grows in place.
        const XiRect& corner = c.position ? written : before;
        const XiRect& extent = c.size ? written : before;
        EXPECT_EQ(after.top, corner.top);
        EXPECT_EQ(after.left, corner.left);
        EXPECT_EQ(after.bottom - after.top, extent.bottom - extent.top);
        EXPECT_EQ(after.right - after.left, extent.right - extent.left);
    }
}

TEST_F(ConfigFileTest, AScriptFileKeepsEachLayoutAsTextBesideItAndNoOtherFileIsReplaced) {
    UseScriptFile();
    // This file occupies the name the layout of window A would otherwise get, so the layout has to
    // go to another one, A_2.qnr.
    const std::filesystem::path other = dir / "settings" / "A.qnr";
    WriteText(other.string(), "kept\n");
    XiHandle<XiCvWindowImp> a = Open("A");
    Arrange(a, {13, 11, 12}, 2);
    ASSERT_TRUE(Write(a));
    EXPECT_EQ(ReadText(other), "kept\n") << "a file of the window's name was there already";
    XiResProject project;
    ASSERT_EQ(Resources(&project), std::vector<std::string>{"A"});
    ASSERT_TRUE(project->GetBinaryFile().IsEmpty()) << "the file stays a script project";
    const XiString stored = project->GetResourceFileName(XiString("A"));
    EXPECT_STREQ(stored.c_str(), "A_2.qnr");
    EXPECT_NE(ReadText(dir / "settings" / stored.c_str()).find("@3170 {"), std::string::npos)
        << "the layout is definition text";
    Arrange(a, {11, 12, 13}, 0);
    EXPECT_TRUE(Read(a));
    EXPECT_EQ(ShownIds(*ListIn(a)), (std::vector<int32_t>{13, 11, 12}));
    EXPECT_EQ(ListIn(a)->GetFixedColumnCount(), 2);
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(ConfigFileTest, FailuresGiveFalse) {
    XiHandle<XiCvWindowImp> a = Open("A");
    {
        SCOPED_TRACE("a missing file is no message");
        // Nothing has been written yet, so the path leads to no file: the answer is false, and
        // silent.
        EXPECT_FALSE(Read(a));
        EXPECT_EQ(Messages(), std::vector<std::string>{});
    }
    XiHandle<XiCvWindowImp> b = Open("B");
    // The file now exists but holds only the resource B, so reading into window A fails for a
    // different reason, this time with a message naming A.
    ASSERT_TRUE(Write(b));
    {
        SCOPED_TRACE("a file without the window's resource");
        errors->Clear();
        EXPECT_FALSE(Read(a));
        EXPECT_EQ(Messages(), (std::vector<std::string>{"103 628 A"}));
    }
    {
        SCOPED_TRACE("a file that is no project is reported");
        errors->Clear();
        std::filesystem::create_directories(dir / "other");
        const std::string notes = (dir / "other" / "notes.qnb").string();
        std::FILE* file = std::fopen(notes.c_str(), "w");
        std::fputs("These are notes.\n", file);
        std::fclose(file);
        AddVariable(a->GetContext(), "Notes", XiValue(notes.c_str()));
        EXPECT_FALSE(Answer(Make(Composite(kReadConfig, {Expr(3058, "Notes")}), a), a));
        EXPECT_FALSE(Messages().empty());
    }
    {
        SCOPED_TRACE("the parent window of a window without one");
        errors->Clear();
        // With this flag the statement works on the window's parent, and A was opened without an
        // owner. The resource list checked below still holds B alone, so the write did not fall
        // back to A itself.
        EXPECT_FALSE(Read(a, {Flag(3042)}));
        EXPECT_FALSE(Write(a, {Flag(3042)}));
        EXPECT_EQ(Resources(), std::vector<std::string>{"B"}) << "nothing was written";
    }
    {
        SCOPED_TRACE("outside a window");
        // Make needs a window, so the statements are made and bound in the application's root
        // context by hand. That context needs its own Path variable.
        const XiResVariableContext root(application->GetRootContext());
        AddVariable(application->GetRootContext(), "Path", XiValue(path.c_str()));
        for (XiResKeywordId code : {kReadConfig, kWriteConfig}) {
            XiResource reader = PropertyReader(Composite(code, {Expr(3058, "Path")}), readErrors);
            XiResAction action;
            MakeAction(action, *reader, root);
            ASSERT_TRUE(action.IsSet());
            action->Bind(root);
            // Starts as true, so false can only come from the statement.
            XiValue result(true);
            EXPECT_EQ(action->Execute(root, result), kXiExecuteGoOn);
            EXPECT_FALSE(result.AsBoolean()) << code;
        }
    }
}

TEST_P(ConfigFileFormTest, TheParentWindowsLayoutIsWrittenAndRead) {
    XiHandle<XiCvWindowImp> parent = Open("Parent");
    XiHandle<XiCvWindowImp> child = Open("Child", XiHandle<XiWindowImp>(parent.Get()));
    // The parent shows two columns and the child three, so a layout taken from or put into the
    // wrong window would be noticed.
    Arrange(parent, {12, 13}, 1);
    EXPECT_TRUE(Write(child, {Flag(3042)}));
    // The resource carries the parent's name although the statement was made and run in the child.
    EXPECT_EQ(Resources(), std::vector<std::string>{"Parent"});
    Arrange(parent, {11, 12, 13}, 0);
    EXPECT_TRUE(Read(child, {Flag(3042)}));
    EXPECT_EQ(ShownIds(*ListIn(parent)), (std::vector<int32_t>{12, 13}));
    EXPECT_EQ(ShownIds(*ListIn(child)), (std::vector<int32_t>{11, 12, 13})) << "the child is left alone";
}

// --- ParentGroup ---------------------------------------------------------------------------

TEST_F(ListStatementsTest, AParentGroupsNamesResolveInTheParentWindow) {
    XiHandle<XiCvWindowImp> parent = Build({}, "P");
    AddVariable(parent->GetContext(), "InParent", XiValue(1));
    AddVariable(parent->GetContext(), "Yes", XiValue(true));
    ASSERT_TRUE(parent->Show());
    XiHandle<XiCvWindowImp> child = Build({}, "C", XiHandle<XiWindowImp>(parent.Get()));
    child->GetCvInterface().SetFrameKind(1); // a window of its own keeps its opener
    AddVariable(child->GetContext(), "InChild", XiValue(2));
    ASSERT_TRUE(child->Show());

    const struct {
        const char* name;
        const char* variable;
        bool resolves;
    } cases[] = {{"a name of the parent window", "InParent", true},
                 {"a name of the calling window", "InChild", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiResAction group = Make(Composite(kParentGroup, {Expr(kAddressOf, c.variable)}), child);
        // Starting from 0 keeps three outcomes apart: a positive number for a name that resolves,
        // -1 for one that does not, and 0 if the inner statement never ran.
        XiValue result(0);
        EXPECT_EQ(Run(group, child, result), kXiExecuteGoOn);
        if (c.resolves)
            EXPECT_GT(result.AsLong(), 0);
        else
            EXPECT_EQ(result.AsLong(), -1);
        // Again: every run links the scope under the caller's parent.
        result.AssignValue(XiValue(0));
        EXPECT_EQ(Run(group, child, result), kXiExecuteGoOn);
        EXPECT_EQ(result.AsLong() > 0, c.resolves);
    }
    {
        SCOPED_TRACE("a child's break ends the group with its status");
        readErrors->Clear();
        // The break stands before the statement that would set the result, so a result still 0
        // shows that the group stopped there.
        XiResAction group =
            Make(Composite(kParentGroup, {Expr(kBreak, "Yes"), Expr(kAddressOf, "InParent")}), child);
        XiValue result(0);
        EXPECT_EQ(Run(group, child, result), kXiExecuteBreak);
        EXPECT_EQ(result.AsLong(), 0) << "nothing after the break ran";
        result.AssignValue(XiValue(0));
        EXPECT_EQ(Run(group, child, result), kXiExecuteBreak) << "and it runs again after";
    }
    {
        SCOPED_TRACE("a window without a parent runs nothing");
        // InParent is a variable of this very window, so an inner statement resolving it here
        // would give a positive number. The 0 shows that the group did not fall back to the
        // calling window.
        XiResAction group = Make(Composite(kParentGroup, {Expr(kAddressOf, "InParent")}), parent);
        XiValue result(0);
        EXPECT_EQ(Run(group, parent, result), kXiExecuteGoOn);
        EXPECT_EQ(result.AsLong(), 0);
    }
}

} // namespace
