#include "runtime/windows/setup_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/core/memory_table.h"
#include "db/core/row.h"
#include "db/core/table.h"
#include "platform/window/message_queue.h"
#include "runtime/windows/dropdown_window.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xi/controls/text.h"

namespace {

using namespace wintest;

constexpr XiResKeywordId kWindowKind = 3113;

// What the callbacks heard, one text per call.
std::vector<std::string> g_heard;

void HearSelection(void* userData, const XiString* selection) {
    g_heard.push_back(std::string(static_cast<const char*>(userData)) + ":" + selection->c_str());
}

void HearFont(void*, const XiString* family, uint16_t size, bool bold, bool italic, bool underline) {
    g_heard.push_back(std::string(family->c_str()) + " " + std::to_string(size) + (bold ? " bold" : "") +
                      (italic ? " italic" : "") + (underline ? " underline" : ""));
}

void HearParameter(void*, const XiString* name, const XiValue* value) {
    g_heard.push_back(std::string(name->c_str()) + "=" + value->AsString().c_str());
}

// A choice table that keeps every row it takes, as "text second third"
// (as many columns as it has).
class ChoiceTable : public XiDbMemoryTableImp {
public:
    ChoiceTable() : XiDbMemoryTableImp(XiString("Choices"), nullptr, false) {}
    bool InsertPhysical(XiDbRowImp& row, bool keepGivenKey) override {
        std::string line;
        for (int32_t c = 0; c < row.GetColumnCount(); ++c)
            line += (c ? " " : "") + std::string(row.ColumnAt(c)->GetValue().AsString().c_str());
        rows.push_back(line);
        return XiDbMemoryTableImp::InsertPhysical(row, keepGivenKey);
    }
    std::vector<std::string> rows;
};

class SetupWindowsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        g_heard.clear();
        project = XiMake<TableProject>(XiError(application->ErrorHandlers().GetCollectHandler()));
        application->Projects().SetMainProject(project);
        for (const char* name : {"DropDownList", "EditorDropDown", "FontDialog"})
            project->resources[name] = {kWindowKind, {}};
    }
    // The project's window definition of the name, looked up as the openers do.
    XiResource WindowDefinition(const char* name) {
        XiResource found;
        const int32_t kinds[] = {kWindowKind};
        project->FindResource(found, XiString(name), 1, XiString("Window"), kinds, 0);
        EXPECT_TRUE(found.IsSet()) << name;
        return found;
    }
    // A drop-down window over a choice table of the columns (VarString,
    // then LongInt ones) and, unless told not to, a "Selection" variable.
    XiHandle<XiCvDDLWindowImp> DropDown(const char* current, int32_t columns, bool withSelection = true,
                                        const char* definition = "DropDownList") {
        XiResource reader = WindowDefinition(definition);
        auto window = XiMake<XiCvDDLWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString(),
                                               XiResAction(), XiResAction(), XiString(current));
        auto table = XiMake<ChoiceTable>();
        const char* names[] = {"Text", "Second", "Third"};
        for (int32_t i = 0; i < columns; ++i) {
            const int32_t type = i == 0 ? kXiTypeVarString : kXiTypeLongInt;
            EXPECT_TRUE(table->AddField(
                XiMake<XiDbFieldImp>(XiString(names[i]), XiValueType(XiMake<XiDbDomainImp>(type))), true));
        }
        XiHandle<XiDbTableImp> added;
        window->GetCvInterface().AddTable(added, table);
        choices = table;
        // The opener readies the context; the window's own variables then
        // hold what its definition gives them.
        XiCvPrepareWindowContext(window->GetCvInterface(), true);
        if (withSelection)
            AddVariable(window->GetContext(), "Selection", XiValue("preset by the window"));
        return window;
    }
    static void Show(const XiHandle<XiCvWindowImp>& window) {
        EXPECT_TRUE(window->Show());
        plat::PumpUntilIdle();
    }
    std::vector<std::string> Rows() const { return choices->rows; }

    XiHandle<TableProject> project;
    XiHandle<ChoiceTable> choices;
};

TEST_F(SetupWindowsTest, DropDownFillsTheFirstTableAndPresetsAListedCurrentValue) {
    struct Case {
        const char* name;
        const char* current;
        int32_t columns;
        std::vector<std::string> rows;
        const char* selection; // afterwards
    } cases[] = {
        {"three columns, the current value listed", "Beta", 3, {"Alpha 0 7", "Beta 2 8", "Beta 3 9"}, "Beta"},
        {"not listed: the window's own value stays",
         "beta",
         2,
         {"Alpha 0", "Beta 2", "Beta 3"},
         "preset by the window"},
        {"one column: the texts only", "Alpha", 1, {"Alpha", "Beta", "Beta"}, "Alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvDDLWindowImp> window = DropDown(c.current, c.columns);
        window->AddItem(XiString("Alpha"), 0, 7);
        window->AddItem(XiString("Beta"), 2, 8);
        window->AddItem(XiString("Beta"), 3, 9);
        EXPECT_FALSE(window->IsFilled());
        Show(window);
        EXPECT_TRUE(window->IsFilled());
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_STREQ(ValueOf(window->GetContext(), "Selection").AsString().c_str(), c.selection);
        (void)window->Close(true);
    }
}

TEST_F(SetupWindowsTest, DropDownChoicesAddedWhileOpenGoStraightIntoTheTable) {
    XiHandle<XiCvDDLWindowImp> window = DropDown("Late", 3, true, "EditorDropDown");
    window->AddItem(XiString("Early"), 1, 1);
    Show(window);
    window->AddItem(XiString("Late"), 5, 6);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Early 1 1", "Late 5 6"}));
    EXPECT_FALSE(window->IsCurrentValueListed()) << "a late choice is not compared";
    EXPECT_EQ(window->GetItemCount(), 2);
    (void)window->Close(true);
}

TEST_F(SetupWindowsTest, ASecondValueHasTheListBringItsColumnForward) {
    static std::vector<int32_t> asked;
    asked.clear();
    const XiCvDropDownColumnHook saved =
        SetDropDownColumnHook([](XiControlImp& list) { asked.push_back(list.GetId()); });
    struct Case {
        const char* name;
        bool withList;
        std::vector<int32_t> asked;
    } cases[] = {{"a list control", true, {100}}, {"no control 100", false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        XiHandle<XiCvDDLWindowImp> window = DropDown("", 3);
        if (c.withList)
            window->GetCvInterface().AddChild(XiMake<XiTextImp>(100, XiRect{0, 0, 8, 80}, XiString()));
        Show(window);
        window->AddItem(XiString("Plain"), 0, 0);
        window->AddItem(XiString("Numbered"), 4, 0);
        EXPECT_EQ(asked, c.asked);
        (void)window->Close(true);
    }
    (void)SetDropDownColumnHook(saved);
}

TEST_F(SetupWindowsTest, DropDownHandsTheSelectionBackOnlyOnAnUnforcedClose) {
    static char tag[] = "ddl";
    struct Case {
        const char* name;
        bool force, withCallback, withSelection;
        XiValue selection; // set by the "user" before the close
        std::vector<std::string> heard;
    } cases[] = {
        {"a normal close", false, true, true, XiValue("Beta"), {"ddl:Beta"}},
        {"a number as its text", false, true, true, XiValue(42), {"ddl:42"}},
        {"forced: nothing", true, true, true, XiValue("Beta"), {}},
        {"no callback: nothing", false, false, true, XiValue("Beta"), {}},
        {"no Selection variable: nothing", false, true, false, XiValue("Beta"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_heard.clear();
        XiHandle<XiCvDDLWindowImp> window = DropDown("Zeta", 1, c.withSelection); // not listed: no preset
        window->AddItem(XiString("Alpha"), 0, 0);
        window->AddItem(XiString("Beta"), 0, 0);
        if (c.withCallback) {
            window->SetCallback(nullptr, [](void*, const XiString*) { g_heard.push_back("replaced"); });
            window->SetSelectCallback(tag, &HearSelection); // the completion lists' name replaces it
        }
        if (c.withSelection) {
            XiHandle<XiVariableImp> variable;
            window->GetContext()->LookupVariable(variable, XiString("Selection"));
            variable->SetValueHandle(c.selection); // the project's actions chose
        }
        Show(window);
        EXPECT_TRUE(window->Close(c.force));
        plat::PumpUntilIdle();
        EXPECT_EQ(g_heard, c.heard);
    }
}

TEST_F(SetupWindowsTest, FontWindowLoadsTheStartFontAndReportsTheEditedOne) {
    struct Case {
        const char* name;
        int32_t family;
        const char* loaded;
    } cases[] = {
        {"fixed", 1, "Fixed"}, {"times", 2, "Times"}, {"helvetica", 3, "Helvetica"}, {"system", 0, "System"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(XiCvFontWindowImp::FamilyName(c.family), c.loaded);
    }
    EXPECT_STREQ(XiCvFontWindowImp::FamilyName(4), "Verdana");
    EXPECT_STREQ(XiCvFontWindowImp::FamilyName(5), "System");

    XiFontHandle start;
    XiFontGet(start, 2, 12, true, false, true);
    XiResource reader = WindowDefinition("FontDialog");
    auto window = XiMake<XiCvFontWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString(), XiResAction(),
                                            XiResAction(), start);
    EXPECT_EQ(window->GetCvInterface().GetWindowType(), 1);
    const XiCvContext& context = window->GetContext();
    AddVariable(context, "Family", XiValue(""));
    AddVariable(context, "Size", XiValue(0));
    for (const char* name : {"Bold", "Italic", "Underline"})
        AddVariable(context, name, XiValue(false));
    window->SetCallback(nullptr, &HearFont);
    XiCvPrepareWindowContext(window->GetCvInterface(), true);
    window->LoadVariables();
    EXPECT_STREQ(ValueOf(context, "Family").AsString().c_str(), "Times");
    EXPECT_EQ(ValueOf(context, "Size").AsLongInt(), 12);
    EXPECT_TRUE(ValueOf(context, "Bold").AsBoolean());
    EXPECT_FALSE(ValueOf(context, "Italic").AsBoolean());
    EXPECT_TRUE(ValueOf(context, "Underline").AsBoolean());
    ASSERT_TRUE(window->Show());
    plat::PumpUntilIdle();
    // The user's edits; a family text is handed back as it stands.
    XiValue(ValueOf(context, "Family")).AssignValue(XiValue("Courier New"));
    XiValue(ValueOf(context, "Size")).AssignValue(XiValue(9));
    XiValue(ValueOf(context, "Italic")).AssignValue(XiValue(true));
    EXPECT_TRUE(window->Close(false));
    EXPECT_EQ(g_heard, (std::vector<std::string>{"Courier New 9 bold italic underline"}));
}

TEST_F(SetupWindowsTest, FontWindowWithoutAStartFontLoadsTheDefaultAndAMissingVariableReportsNothing) {
    XiFontHandle defaults;
    XiFontGetDefault(defaults);
    ASSERT_TRUE(defaults.IsSet());
    XiResource reader = WindowDefinition("FontDialog");
    auto window = XiMake<XiCvFontWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString(), XiResAction(),
                                            XiResAction(), XiFontHandle());
    AddVariable(window->GetContext(), "Size", XiValue(0)); // the only variable
    window->SetCallback(nullptr, &HearFont);
    XiCvPrepareWindowContext(window->GetCvInterface(), true);
    window->LoadVariables();
    EXPECT_EQ(ValueOf(window->GetContext(), "Size").AsLongInt(), defaults->GetSize());
    ASSERT_TRUE(window->Show());
    plat::PumpUntilIdle();
    EXPECT_TRUE(window->Close(false));
    EXPECT_TRUE(g_heard.empty()) << "Family does not resolve: no font is reported";
}

TEST_F(SetupWindowsTest, InternalWindowLoadsParametersAndReportsEachExistingVariable) {
    struct Case {
        const char* name;
        bool force;
        std::vector<std::string> heard;
    } cases[] = {
        {"normal close: each parameter with the final value",
         false,
         {"output_file=b.pdf", "output_file=b.pdf", "orientation=2"}},
        {"forced: nothing", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_heard.clear();
        auto window = XiMake<XiCvInternalWindowImp>(nullptr, XiHandle<XiWindowImp>(), XiString());
        AddVariable(window->GetContext(), "output_file", XiValue(""));
        AddVariable(window->GetContext(), "orientation", XiValue(0));
        window->SetCallback(nullptr, &HearParameter);
        window->AddParameter(XiString("output_file"), XiValue("a.pdf"));
        window->AddParameter(XiString("output_file"), XiValue("b.pdf"));
        window->AddParameter(XiString("missing"), XiValue("x"));
        window->AddParameter(XiString("orientation"), XiValue(1));
        XiCvPrepareWindowContext(window->GetCvInterface(), true);
        window->LoadVariables();
        EXPECT_STREQ(ValueOf(window->GetContext(), "output_file").AsString().c_str(), "b.pdf")
            << "the later wins";
        ASSERT_TRUE(window->Show());
        plat::PumpUntilIdle();
        XiValue(ValueOf(window->GetContext(), "orientation")).AssignValue(XiValue(2));
        EXPECT_TRUE(window->Close(c.force));
        EXPECT_EQ(g_heard, c.heard);
    }
}

} // namespace
