// The standard script definition that the examples and users' projects name:
// it reads without an error through a project, it defines every kind that the
// runtime registers, and a definition's properties can be told apart by name
// and by id.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/register_types.h"
#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "project/project.h"
#include "project/project_schema.h"
#include "script/model/action_factory.h"
#include "script/model/variable_context.h"
#include "script/reader/file_stream.h"
#include "script/reader/text_parser.h"
#include "tests/project/project_test_fixture.h"

namespace {

const std::string kDefinition = QN_EXAMPLES_DIR "/common/standard.qnr";
const std::string kStrings = QN_EXAMPLES_DIR "/common/standard_strings.qnr";

// The kinds that the runtime registers outside the action registry, by the
// registry that knows them (the actions are found by asking that registry).
const struct {
    const char* registry;
    std::vector<XiResKeywordId> codes;
} kRegisteredKinds[] = {
    {"controls",
     {1631, 1767, 1896, 1630, 1629, 1604, 1838, 1898, 3696, 1884, 1885, 3345, 3346, 3114, 3168, 3197, 3217,
      3218, 3422, 3467, 1770, 3117, 3035, 3620, 3121, 3987, 3307, 3308, 3000, 3511, 3106, 3621, 3108, 3857,
      3865, 3878, 3940, 3943}},
    {"button container items", {3115, 3116, 3124}},
    {"form items", {3122, 3282, 3183, 3021}},
    {"list columns", {3123, 3424}},
    {"validation rules", {2065, 2190, 2066, 2067, 2068, 2112}},
    {"integrity rules", {2114, 2113, 2121, 2128, 2127, 3931}},
    {"table kinds", {2078, 2069}},
    {"print items", {1652, 1629, 1065}},
    {"script classes", {1912, 1914}},
    {"import items", {2099, 2104, 2026, 2102, 2105, 2097, 2164, 2167, 2168}},
    {"export items", {2026, 2100, 2079, 2090, 2080, 2101, 2102, 2103, 2099}},
    {"file-list views", {2226, 2229, 2230}},
};

std::string Lower(const XiString& text) {
    std::string out(text.c_str());
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Every composite definition reachable from the root, each once (includes
// make the schema a graph with cycles).
void CollectComposites(const XiResBasePropertyImp* definition, std::set<const XiResBasePropertyImp*>& seen,
                       std::vector<const XiResBasePropertyImp*>& out) {
    if (definition->GetKind() != kXiKindComposite || !seen.insert(definition).second)
        return;
    out.push_back(definition);
    XiHandleArray children(10);
    definition->CollectProperties(children);
    for (int32_t i = 0; i < children.GetCount(); ++i)
        CollectComposites(children.AtAs<const XiResBasePropertyImp>(i), seen, out);
}

class StandardDefinitionTest : public ProjectDirTest {
protected:
    StandardDefinitionTest() : ProjectDirTest("qn_standard_") {}

    void SetUp() override {
        ProjectDirTest::SetUp();
        WriteText("probe.qnp", "StringResource {\n  Name( Texts )\n  FileName( \"" + kStrings +
                                   "\" )\n  ResourceType( Strings )\n}\nScriptDefinition( \"" + kDefinition +
                                   "\" )\nVersion( \"1.0\" )\n");
        project_ = XiResProject(new XiResProjectImp(XiString("probe.qnp"), errors_, XiString("0.30"), XiString(),
                                                    XiResVariableContext(), 0, 1, 0));
    }
    void TearDown() override {
        project_ = XiResProject();
        ProjectDirTest::TearDown();
    }

    std::vector<const XiResBasePropertyImp*> Composites() const {
        std::set<const XiResBasePropertyImp*> seen;
        std::vector<const XiResBasePropertyImp*> all;
        CollectComposites(project_->GetRootSchema().Get(), seen, all);
        return all;
    }

    XiResProject project_;
};

TEST_F(StandardDefinitionTest, ReadsWithoutAnErrorAndDefinesTheLanguageRoots) {
    ASSERT_TRUE(project_.IsSet());
    EXPECT_EQ(Messages(), "");
    EXPECT_STREQ(project_->GetScriptDefinitionVersion().c_str(), "0.30");
    // What the runtime looks up by name: the statements, the application
    // and the resource kinds of a small application.
    for (const char* name : {"Actions", "Application", "Window", "MenuBar", "DatabaseSchema"}) {
        XiResProperty found;
        project_->GetRootSchema()->FindPropertyByName(found, XiString(name), nullptr);
        EXPECT_TRUE(found.IsSet()) << name;
    }
    // A statement list reaches the statements, nested ones included.
    XiResProperty application;
    project_->GetRootSchema()->FindPropertyByName(application, XiString("Application"), nullptr);
    ASSERT_TRUE(application.IsSet());
    XiResProperty start;
    application->FindPropertyById(start, 3074, nullptr);
    ASSERT_TRUE(start.IsSet());
    XiResProperty branch;
    start->FindPropertyByName(branch, XiString("If"), nullptr);
    ASSERT_TRUE(branch.IsSet());
    XiResProperty then;
    branch->FindPropertyByName(then, XiString("Then"), nullptr);
    ASSERT_TRUE(then.IsSet());
    XiResProperty title;
    then->FindPropertyByName(title, XiString("SetTaskWindowTitle"), nullptr);
    ASSERT_TRUE(title.IsSet());
    EXPECT_EQ(title->GetId(), 3284);
    EXPECT_EQ(title->GetKind(), kXiKindExpression);
}

TEST_F(StandardDefinitionTest, EveryKindTheRuntimeRegistersIsDefined) {
    ASSERT_EQ(Messages(), "");
    std::set<XiResKeywordId> defined;
    for (const XiResBasePropertyImp* composite : Composites()) {
        defined.insert(composite->GetId());
        XiHandleArray children(10);
        composite->CollectProperties(children);
        for (int32_t i = 0; i < children.GetCount(); ++i)
            defined.insert(children.AtAs<const XiResBasePropertyImp>(i)->GetId());
    }

    // The actions: every code for which the action registry makes a statement.
    RegisterRuntimeTypes(nullptr);
    std::vector<XiResKeywordId> actions;
    for (XiResKeywordId code = 1; code < 5000; ++code) {
        auto definition = XiMake<XiResCompositePropertyImp>(XiString("Probe"), code);
        auto node = XiMake<XiResNodeImp>(XiResProperty(definition), 0, true);
        auto reader = XiMake<XiResourceImp>(XiResNode(node), XiMake<XiErrorGroupImp>(0));
        XiResAction action;
        MakeAction(action, *reader, XiMake<XiResVariableContextImp>());
        if (action.IsSet())
            actions.push_back(code);
    }
    ASSERT_EQ(static_cast<int32_t>(actions.size()), ActionMakerCount()) << "the probe missed a registered action";
    for (XiResKeywordId code : actions)
        EXPECT_TRUE(defined.count(code)) << "the statement " << code << " is not defined";
    for (const auto& registry : kRegisteredKinds)
        for (XiResKeywordId code : registry.codes)
            EXPECT_TRUE(defined.count(code)) << "the " << registry.registry << " kind " << code << " is not defined";
}

// The resources of a small business application, written against the
// definition: a window with a form, a list, buttons and a graph, a menu bar
// and a database schema. Each reads without an error.
TEST_F(StandardDefinitionTest, ASmallApplicationsResourcesRead) {
    ASSERT_EQ(Messages(), "");
    WriteText("main.qnw", R"(Title( "Customers" )
Top( 10 ) Left( 10 ) Bottom( 400 ) Right( 600 )
MenuBar( Bar )
Form {
  Top( 1 ) Left( 1 ) Bottom( 10 ) Right( 40 )
  Field {
    Field( Customers.Name )
    Top( 1 ) Left( 1 ) Bottom( 2 ) Right( 30 )
    Prompt { Text( "Name" ) }
  }
}
List {
  Table( Customers )
  Top( 12 ) Left( 1 ) Bottom( 30 ) Right( 60 )
  Column { Text( "Name" ) Value( Customers.Name ) }
}
ButtonContainer {
  Button {
    Text( "Save" )
    Actions {
      DatabaseUpdate( Customers )
      If {
        Condition( 1 = 1 )
        Then { Note( "Saved" ) }
        Else { Ask { Question( "Again?" ) FirstReply { CloseWindow { } } } }
      }
      WritePDF { ReportFile( "customers.qnt" ) OutputFile( "customers.pdf" ) }
    }
  }
  CheckBox { Text( "Regular" ) Field( Customers.Regular ) }
}
Graph { Top( 1 ) Left( 1 ) Bottom( 5 ) Right( 5 ) GraphKind( Bar ) YValue( Orders.Amount ) }
)");
    WriteText("shop.qns", R"(Name( Shop )
Table {
  Name( Customers )
  Field { Name( Id ) Type( LongInt ) }
  Field { Name( Name ) Type( String ) Length( 40 ) }
  Key { Field( Id ) Sequential( True ) }
  Index { Name( ByName ) Field( Name ) }
}
)");
    WriteText("bar.qnm", R"(MenuItem {
  Text( "&File" )
  MenuItem { Text( "&Quit" ) Actions { Exit { } } }
}
)");
    std::string resources;
    for (const char* entry : {"Main main.qnw Window", "Shop shop.qns DatabaseSchema", "Bar bar.qnm MenuBar"}) {
        std::istringstream words(entry);
        std::string name, file, type;
        words >> name >> file >> type;
        resources += "Resource {\n  Name( " + name + " )\n  FileName( \"" + file + "\" )\n  ResourceType( " + type +
                     " )\n}\n";
    }
    WriteText("shop.qnp", "ScriptDefinition( \"" + kDefinition + "\" )\nVersion( \"1.0\" )\n" + resources);
    XiResProject shop(new XiResProjectImp(XiString("shop.qnp"), errors_, XiString("0.30"), XiString(),
                                          XiResVariableContext(), 0, 1, 0));
    ASSERT_EQ(Messages(), "");
    for (const char* name : {"Main", "Shop", "Bar"}) {
        XiResource reader;
        shop->GetResource(reader, XiString(name), 0, XiString(), 0);
        EXPECT_TRUE(reader.IsSet()) << name;
        EXPECT_EQ(Messages(), "") << name;
    }
}

// The ids of the wanted set as a reader walks the node's tree two levels
// deep (a resource's properties and their children): each node's children
// in the order Next gives them, depth first.
void CollectInReadingOrder(const XiResNodeImp& node, const std::vector<XiResKeywordId>& wanted,
                           std::vector<XiResKeywordId>& out, int32_t depth = 2) {
    for (int32_t i = 0; i < node.GetChildCount() && depth > 0; ++i) {
        XiResNode child;
        node.GetChild(child, i);
        if (std::count(wanted.begin(), wanted.end(), child->GetKeywordId()))
            out.push_back(child->GetKeywordId());
        CollectInReadingOrder(*child, wanted, out, depth - 1);
    }
}

// The runtime reads a resource's properties in the order of the definition,
// not of the file: what a later property names must come first (the
// databases and row scopes before the start actions, a window's tables before
// its controls, its controls before its menu actions), and statements and
// controls, which depend on each other as written, keep the file's order.
TEST_F(StandardDefinitionTest, PropertiesAreReadBeforeWhatNamesThem) {
    const struct {
        const char* name;
        const char* kind;
        const char* text;
        std::vector<XiResKeywordId> order; // of these ids, as the reader meets them
    } cases[] = {
        {"application",
         "Application",
         "StartActions {\n  Window { WindowName( Main ) }\n  OpenDatabase { Database( Shop ) Path( \"shop\" "
         ") }\n"
         "  If { Condition( 1 ) }\n}\nRowScope { Name( R ) Table( T ) }\nDatabase { Name( Shop ) }\n",
         {3494, 3148, 3074, 3113, 3129, 1022}},
        {"window",
         "Window",
         "MenuAction { CommandId( 1 ) }\nForm { }\nList { Table( T ) }\nRow { Name( R ) Table( T ) }\n",
         {3148, 3117, 3121, 3015}},
        {"master window",
         "MasterWindow",
         "DetailWindow { WindowName( Detail ) }\nList { Table( T ) }\nForm { }\nRow { Name( R ) Table( T ) "
         "}\n",
         {3148, 3121, 3117, 3018}},
    };
    ASSERT_EQ(Messages(), "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText("probe.res", c.text);
        WriteText("order.qnp", "StringResource {\n  Name( Texts )\n  FileName( \"" + kStrings +
                                   "\" )\n  ResourceType( Strings )\n}\nScriptDefinition( \"" + kDefinition +
                                   "\" )\nVersion( \"1.0\" )\nResource {\n  Name( Probe )\n  FileName( "
                                   "\"probe.res\" )\n  ResourceType( " +
                                   c.kind + " )\n}\n");
        XiResProject order(new XiResProjectImp(XiString("order.qnp"), errors_, XiString("0.30"), XiString(),
                                               XiResVariableContext(), 0, 1, 0));
        XiResource reader;
        order->GetResource(reader, XiString("Probe"), 0, XiString(), 0);
        ASSERT_TRUE(reader.IsSet());
        ASSERT_EQ(Messages(), "");
        std::vector<XiResKeywordId> met;
        CollectInReadingOrder(*reader->GetCurrent(), c.order, met);
        EXPECT_EQ(met, c.order);
    }
}

// Within one definition, a property is found by its name (ignoring case) in
// script text and by its id in binary projects: both must name one property,
// whether it is the definition's own or comes through an include.
TEST_F(StandardDefinitionTest, APropertyIsOneByNameAndByIdInEveryDefinition) {
    ASSERT_EQ(Messages(), "");
    const auto composites = Composites();
    ASSERT_GT(composites.size(), 100u);
    for (const XiResBasePropertyImp* composite : composites) {
        XiHandleArray children(10);
        composite->CollectProperties(children);
        std::map<std::string, int32_t> names;
        std::map<XiResKeywordId, std::string> ids;
        for (int32_t i = 0; i < children.GetCount(); ++i) {
            const auto* child = children.AtAs<const XiResBasePropertyImp>(i);
            EXPECT_EQ(++names[Lower(child->GetName())], 1)
                << composite->GetName().c_str() << " has two properties named " << child->GetName().c_str();
            if (child->GetId() == -1)
                continue; // a group that is only included
            const auto [at, fresh] = ids.emplace(child->GetId(), child->GetName().c_str());
            EXPECT_TRUE(fresh) << composite->GetName().c_str() << ": " << at->second << " and "
                               << child->GetName().c_str() << " share the id " << child->GetId();
        }
    }
}

// The schema keeps only the last of two definitions of one name, so a name
// written twice in one place is caught in the file as written.
void CheckSiblingNames(const XiResNodeImp& node, const std::string& where) {
    std::map<std::string, int32_t> names;
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        XiResNode child;
        node.GetChild(child, i);
        if (child->GetKeywordId() != 1)
            continue;
        XiResNode name;
        child->FindChild(name, 2);
        ASSERT_TRUE(name.IsSet()) << "a property without a name in " << where;
        XiString text;
        name->GetValueText(text);
        EXPECT_EQ(++names[Lower(text)], 1) << where << " defines " << text.c_str() << " twice";
        CheckSiblingNames(*child, where + "/" + text.c_str());
    }
}

TEST_F(StandardDefinitionTest, NoNameIsWrittenTwiceInOnePlace) {
    ASSERT_EQ(Messages(), "");
    auto errors = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiResCharStreamImp> file(
        new XiResFileStreamImp(XiString(kDefinition.c_str()), XiString(), errors, XiHandleBase(), XiString()));
    XiResStream parser(new XiResParseImp(file, errors, 0));
    XiResource reader(new XiResourceImp(parser, XiScriptDefinitionSchema(), XiMake<XiResVariableContextImp>(),
                                        errors, nullptr, 0, 2, 1));
    ASSERT_EQ(errors->GetErrorCount(), 0);
    CheckSiblingNames(*reader->GetRoot(), "the root");
}

} // namespace

// A statement list runs in the order it is written, whatever kinds it mixes:
// the reader keeps a node's children sorted by their definitions' ordinals,
// so the statements (and the local definitions among them) must share one.
TEST_F(StandardDefinitionTest, StatementsKeepTheOrderTheyAreWrittenIn) {
    ASSERT_EQ(Messages(), "");
    WriteText("application.qna", R"(StartActions {
  Note( "first" )
  Beep { }
  Variable { Name( Count ) Type( LongInt ) }
  SetTaskWindowTitle( "second" )
  Note( "third" )
  Beep { }
}
)");
    WriteText("order.qnp", "ScriptDefinition( \"" + kDefinition + "\" )\nVersion( \"1.0\" )\n" +
                               "Resource {\n  Name( Application )\n  FileName( \"application.qna\" )\n"
                               "  ResourceType( Application )\n}\n");
    XiResProject order(new XiResProjectImp(XiString("order.qnp"), errors_, XiString("0.30"), XiString(),
                                           XiResVariableContext(), 0, 1, 0));
    ASSERT_EQ(Messages(), "");
    XiResource reader;
    order->GetResource(reader, XiString("Application"), 0, XiString(), 0);
    ASSERT_TRUE(reader.IsSet());
    ASSERT_EQ(Messages(), "");
    XiResNode actions;
    reader->GetCurrent()->FindChild(actions, 3074);
    ASSERT_TRUE(actions.IsSet());
    std::vector<XiResKeywordId> kinds;
    for (int32_t i = 0; i < actions->GetChildCount(); ++i) {
        XiResNode child;
        actions->GetChild(child, i);
        kinds.push_back(child->GetKeywordId());
    }
    EXPECT_EQ(kinds, (std::vector<XiResKeywordId>{3125, 3451, 1003, 3284, 3125, 3451}));
}

// A window's controls come from three included lists (the general controls,
// the form items and the buttons); mixed as a project writes them, they
// keep the written order, which is the order of their creation and so the
// order the focus takes from one to the next.
TEST_F(StandardDefinitionTest, AWindowsControlsKeepTheOrderTheyAreWrittenIn) {
    ASSERT_EQ(Messages(), "");
    WriteText("probe.qnw", R"(Title( "Probe" )
CheckBox { ControlId( 1 ) }
Field { ControlId( 2 ) }
Button { ControlId( 3 ) }
Form { Field { ControlId( 4 ) } }
Button { ControlId( 5 ) }
List { ControlId( 6 ) }
CheckBox { ControlId( 7 ) }
)");
    WriteText("order.qnp", "ScriptDefinition( \"" + kDefinition + "\" )\nVersion( \"1.0\" )\n" +
                               "Resource {\n  Name( Probe )\n  FileName( \"probe.qnw\" )\n"
                               "  ResourceType( Window )\n}\n");
    XiResProject order(new XiResProjectImp(XiString("order.qnp"), errors_, XiString("0.30"), XiString(),
                                           XiResVariableContext(), 0, 1, 0));
    ASSERT_EQ(Messages(), "");
    XiResource reader;
    order->GetResource(reader, XiString("Probe"), 0, XiString(), 0);
    ASSERT_TRUE(reader.IsSet());
    ASSERT_EQ(Messages(), "");
    const XiResNode window = reader->GetCurrent();
    std::vector<XiResKeywordId> kinds;
    for (int32_t i = 0; i < window->GetChildCount(); ++i) {
        XiResNode child;
        window->GetChild(child, i);
        if (child->GetKeywordId() != 3061) // the title
            kinds.push_back(child->GetKeywordId());
    }
    EXPECT_EQ(kinds, (std::vector<XiResKeywordId>{3116, 3122, 3115, 3117, 3115, 3121, 3116}));
}
