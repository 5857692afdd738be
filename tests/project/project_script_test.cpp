/*
 * Checks projects in script form, where a text file names the string resources, the script
 * definition and the resources. SetUp lays out such a project under app, and the tests open, read,
 * change and save it or copy it into a binary project. The strings supply the words in which
 * defs.qnr is written, and the definitions supply the names, ids and types for reading main.qnw,
 * so each step needs the one before. ResourceText turns a resource of either form back into text,
 * which makes the two comparable. The string table and the hooks outlive a project, so tests that
 * depend on them clear or restore them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/defs/node_builder.h"
#include "core/defs/text_writer.h"
#include "core/expr/expr_identifier.h"
#include "core/message_text.h"
#include "core/values/operator_tables.h"
#include "core/xin_services.h"
#include "project/project.h"
#include "project/project_schema.h"
#include "tests/project/project_test_fixture.h"

namespace {

namespace fs = std::filesystem;

// The names of the script-definition language, as a project's string
// definitions give them.
const char* const kDefinitionStrings = R"(String { Id( 500 ) Text( "Property" ) }
String { Id( 501 ) Text( "Name" ) }
String { Id( 502 ) Text( "Id" ) }
String { Id( 503 ) Text( "Type" ) }
String { Id( 504 ) Text( "Repeatable" ) }
String { Id( 505 ) Text( "Include" ) }
String { Id( 506 ) Text( "Keyword" ) }
String { Id( 509 ) Text( "Composite" ) }
String { Id( 510 ) Text( "Word" ) }
String { Id( 511 ) Text( "Integer" ) }
String { Id( 512 ) Text( "Long" ) }
String { Id( 513 ) Text( "String" ) }
String { Id( 514 ) Text( "Boolean" ) }
String { Id( 521 ) Text( "Expression" ) }
String { Id( 522 ) Text( "Version" ) }
String { Id( 628 ) Text( "No resource '%s' here" ) }
)";

// The tests look properties up by these ids, so text and tests must change together. Use is the
// property through which one window refers to another in the splicing test, and Align knows a
// single keyword, Left with the value 1, which leaves other numbers without a name.
const char* const kDefinitions = R"(Version( "7" )
Property {
  Name( Window )
  Id( 1000 )
  Type( Composite )
  Property {
    Name( Title )
    Id( 1001 )
    Type( String )
  }
  Property {
    Name( Width )
    Id( 1002 )
    Type( Integer )
  }
  Property {
    Name( Visible )
    Id( 1003 )
    Type( Boolean )
  }
  Property {
    Name( Use )
    Id( 1101 )
    Type( Word )
    Repeatable( True )
  }
}
Property {
  Name( Sheet )
  Id( 1200 )
  Type( Composite )
  Property {
    Name( Formula )
    Id( 1201 )
    Type( Expression )
  }
  Property {
    Name( Moment )
    Id( 1202 )
    Type( Expression )
  }
  Property {
    Name( Align )
    Id( 1203 )
    Keyword {
      Name( Left )
      Id( 1 )
    }
  }
}
)";

// The round trip through the binary form compares its output with this text exactly, so spacing,
// order, escaped quotes and the last newline must be just what the text writer produces.
const char* const kWindow = R"(Title( "Hello \"world\"" )
Width( 300 )
Visible( True )
)";

class ScriptProjectTest : public ProjectDirTest {
protected:
    ScriptProjectTest() : ProjectDirTest("qn_scriptproj_") {}

    void SetUp() override {
        // The base fixture has to run first, since the directories and files below are made under
        // its dir_.
        ProjectDirTest::SetUp();
        fs::create_directories(dir_ / "app");
        WriteText("app/strings.qnr", kDefinitionStrings);
        WriteText("app/defs.qnr", kDefinitions);
        WriteText("app/main.qnw", kWindow);
        // File names in the project are relative to the directory of the project file, app, while
        // the tests themselves stay one level above. The strings come before ScriptDefinition
        // because the definitions are written in their words.
        WriteText("app/app.qnp", R"(StringResource {
  Name( Texts )
  FileName( "strings.qnr" )
  ResourceType( Strings )
}
ScriptDefinition( "defs.qnr" )
Version( "1.0" )
Description( "The test application" )
Resource {
  Name( Main )
  FileName( "main.qnw" )
  ResourceType( Window )
  Comment( "the main window" )
}
)");
    }
    static std::string ReadText(const std::string& path) {
        // A file that cannot be opened gives an empty string and no failure, so callers see the
        // problem only in their own comparison.
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Script projects are allowed here and no version is expected. The resolve flag is set by
    // tests that read a binary project back against its script definition.
    XiResProject Open(const char* path, uint8_t writable = 0, uint8_t resolve = 0) {
        return XiResProject(new XiResProjectImp(XiString(path), errors_, XiString(), XiString(),
                                                XiResVariableContext(), writable, 1, resolve));
    }
    // The resource written as definition text.
    std::string ResourceText(XiResProjectImp& project, const char* name, const char* file) {
        XiResource reader;
        project.GetResource(reader, XiString(name), 0, XiString(), 0);
        // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is
        // recorded here and an empty text is returned by hand.
        EXPECT_TRUE(reader.IsSet()) << Messages();
        if (reader.IsEmpty())
            return std::string();
        {
            // The output object lives in its own scope so that the file is finished and closed
            // before ReadText opens it.
            XiHandle<XiResOutputTextImp> output(new XiResOutputTextImp(XiString(file), errors_, 0));
            EXPECT_TRUE(reader->GetRoot()->WriteTo(output, kXiNoRootHeader, kXiWriteInOrder));
        }
        return ReadText(file);
    }
};

TEST_F(ScriptProjectTest, OpensWithScriptDefinitionAndStrings) {
    // Only app.qnp exists, so the name without extension ends at the script form.
    XiResProject project = Open("app/app");
    ASSERT_EQ(errors_->GetErrorCount(), 0) << Messages();
    EXPECT_STREQ(project->GetDescription().c_str(), "The test application");
    EXPECT_STREQ(project->GetScriptDefinitionVersion().c_str(), "7");
    // The project directory is absolute even though the project was opened by a relative name.
    // Opening must also leave the current directory where it was, or later relative names would
    // miss their files.
    EXPECT_EQ(project->GetProjectDirectory(), (dir_ / "app").string().append("/").c_str());
    EXPECT_EQ(fs::current_path(), dir_);
    ASSERT_EQ(project->GetResourceCount(), 2);
    // The script gives the type by its name, Window; the id 1000 comes from defs.qnr.
    EXPECT_EQ(project->GetResourceEntry(1)->GetTypeId(), 1000);
    EXPECT_STREQ(project->GetResourceEntry(1)->description.c_str(), "the main window");
    // The string resources became the message texts.
    XiString text;
    LookupString(text, 500);
    EXPECT_STREQ(text.c_str(), "Property");

    XiResource reader;
    // The name is written in another case than in the project and is still found.
    project->GetResource(reader, XiString("main"), 1000, XiString(), 0);
    ASSERT_TRUE(reader.IsSet()) << Messages();
    std::vector<std::string> names;
    // Next() starts before the first property, so this loop visits all three, in the order of
    // main.qnw.
    while (reader->Next()) {
        XiString name;
        reader->PropertyDisplayName(name);
        names.push_back(name.c_str());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Title", "Width", "Visible"}));
    EXPECT_EQ(fs::current_path(), dir_);

    // The project's own text for 628 is used for the missing resource.
    project->GetResource(reader, XiString("Absent"), 0, XiString(), 0);
    EXPECT_STREQ(errors_->GetMessage().c_str(), "No resource 'Absent' here");
}

// The application installs the wait cursor as the resource-read hook: it
// shows for each resource actually read, not for a lookup that fails.
TEST_F(ScriptProjectTest, ResourceReadHookRunsForEachRead) {
    // Opened before the hook is installed, so whatever opening reads is not counted.
    XiResProject project = Open("app/app");
    ASSERT_EQ(errors_->GetErrorCount(), 0) << Messages();
    static int waits = 0;
    // A static is initialised once per process, so the reset lets a repeated run start from zero.
    waits = 0;
    XinHooks hooks;
    hooks.cursorWaitBegin = [] { ++waits; };
    const XinHooks previous = XinSetHooks(hooks);
    // Two links are needed: the project calls XinCursorWaitBegin for a read, and that passes the
    // call on to the counting lambda in the hooks.
    XiResProjectImp::SetResourceReadHook(XinCursorWaitBegin);

    XiResource reader;
    project->GetResource(reader, XiString("Main"), 0, XiString(), 0);
    EXPECT_TRUE(reader.IsSet()) << Messages();
    project->GetResource(reader, XiString("Absent"), 0, XiString(), 0);
    // Main exists, but not with the type 999, so the lookup fails before anything is read and the
    // count stays the same.
    project->GetResource(reader, XiString("Main"), 999, XiString("Report"), 0);
    EXPECT_TRUE(reader.IsEmpty());
    const int afterReads = waits;
    // A null hook switches the call off. The read after it must still work without a hook and must
    // leave the count at 1.
    XiResProjectImp::SetResourceReadHook(nullptr);
    project->GetResource(reader, XiString("Main"), 0, XiString(), 0);
    XinSetHooks(previous);

    EXPECT_EQ(afterReads, 1);
    EXPECT_EQ(waits, 1);
}

TEST_F(ScriptProjectTest, SaveWritesEveryPropertyAndReopensTheSameTable) {
    {
        XiResProject project = Open("app/app.qnp", 1);
        ASSERT_EQ(errors_->GetErrorCount(), 0) << Messages();
        // The file sub/second.qnw does not exist, and adding the entry does not need it: only the
        // table of the project is written here. The backslash is there to show that the saved text
        // uses forward slashes.
        ASSERT_TRUE(project->AddResource(XiString("Second"), XiString("sub\\second.qnw"), XiString("Window"),
                                         0, XiString("Wizard"), XiString()));
        ASSERT_TRUE(project->Save());
        EXPECT_FALSE(project->IsModified());
        ASSERT_EQ(project->GetSourceFiles().GetCount(), 1);
        // Saving must not add a second source, such as the temporary file; the list still names
        // only the project file.
        EXPECT_EQ(std::string(project->GetSourceFiles().At(0).c_str()), (dir_ / "app" / "app.qnp").string());
    }
    const std::string saved = ReadText("app/app.qnp");
    EXPECT_NE(saved.find("Description( \"The test application\" )"), std::string::npos) << saved;
    EXPECT_LT(saved.find("StringResource"), saved.find("ScriptDefinition"));
    // The newline in front keeps the search from matching inside "StringResource {", which ends in
    // the same words.
    EXPECT_LT(saved.find("ScriptDefinition"), saved.find("\nResource {"));
    EXPECT_NE(saved.find("sub/second.qnw"), std::string::npos);
    // No temporary file is left behind.
    int files = 0;
    // A tilde in the name marks a temporary file. Each comparison adds 1 for a match and 0
    // otherwise.
    for (const auto& entry : fs::directory_iterator(dir_ / "app"))
        files += entry.path().filename().string().find('~') != std::string::npos;
    EXPECT_EQ(files, 0);

    // The first open has filled the string table. Emptying it makes the second open depend on the
    // strings that the saved project itself names.
    ClearStringTable();
    XiResProject again = Open("app/app.qnp");
    ASSERT_EQ(errors_->GetErrorCount(), 0) << Messages();
    ASSERT_EQ(again->GetResourceCount(), 3);
    const char* const names[] = {"Texts", "Main", "Second"};
    // The order of the table has to survive the round trip, with the added entry at the end.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_STREQ(again->GetResourceEntry(i)->name.c_str(), names[i]);
    EXPECT_STREQ(again->GetResourceEntry(1)->description.c_str(), "the main window");
    EXPECT_STREQ(again->GetResourceEntry(2)->generatedBy.c_str(), "Wizard");
    EXPECT_EQ(again->GetResourceEntry(2)->GetTypeId(), 1000);
    EXPECT_STREQ(again->GetDescription().c_str(), "The test application");
}

TEST_F(ScriptProjectTest, FailedSaveKeepsTheOldFileAndTheFlag) {
    XiResProject project = Open("app/app.qnp", 1);
    ASSERT_EQ(errors_->GetErrorCount(), 0) << Messages();
    project->SetApplicationName(XiString("Changed"));
    // Taken from disk after the change in memory, so it does not hold the new application name
    // yet.
    const std::string before = ReadText("app/app.qnp");
    // The project file cannot be replaced: a directory stands in its place.
    fs::rename("app/app.qnp", "app/app.keep");
    // With an entry inside, the directory cannot be cleared away by a plain remove either, so the
    // save has no way to put its file there.
    fs::create_directories("app/app.qnp/inside");
    EXPECT_FALSE(project->Save());
    // The flag has to survive the failure, since it is what tells that the change is still
    // unsaved.
    EXPECT_TRUE(project->IsModified());
    fs::remove_all("app/app.qnp");
    fs::rename("app/app.keep", "app/app.qnp");
    EXPECT_EQ(ReadText("app/app.qnp"), before);
    for (const auto& entry : fs::directory_iterator(dir_ / "app"))
        EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos) << entry.path();
    // With the obstacle gone the same project saves normally, and the change that was held in
    // memory reaches the file.
    EXPECT_TRUE(project->Save());
    EXPECT_NE(ReadText("app/app.qnp").find("ApplicationName( \"Changed\" )"), std::string::npos);
}

// Text -> binary -> text: a binary copy of the project read back against its
// definitions writes the same definition text.
TEST_F(ScriptProjectTest, TextToBinaryToTextKeepsTheDefinitions) {
    XiResProject text = Open("app/app.qnp");
    ASSERT_EQ(errors_->GetErrorCount(), 0) << Messages();
    // Shows first that the text side alone can produce a text, so that a later difference points
    // to the binary step.
    ASSERT_FALSE(ResourceText(*text, "Main", "main.txt").empty());

    // An absolute path, because the binary project lies in bin and not beside the definitions.
    const std::string definitions = (dir_ / "app" / "defs.qnr").string();
    {
        XiResProject binary(new XiResProjectImp(XiString("bin/app.qnb"), errors_, XiString(),
                                                XiString(definitions.c_str()), XiString(), XiString("1.0"),
                                                1));
        ASSERT_EQ(errors_->GetErrorCount(), 0) << Messages();
        // Copies the string resource as well as the window. The copy is made entry by entry: the
        // type goes over by name, and the tree read from one project is handed directly to the
        // other.
        for (int32_t i = 0; i < text->GetResourceCount(); ++i) {
            const XiResResourceEntry* entry = text->GetResourceEntry(i);
            ASSERT_TRUE(binary->AddResource(entry->name, XiString(), entry->definition->GetName(),
                                            entry->isStringResource, XiString(), XiString()));
            XiResource reader;
            text->GetResource(reader, entry->name, 0, XiString(), 0);
            ASSERT_TRUE(reader.IsSet());
            // The entry must have been added before, because WriteResource finds it by name.
            ASSERT_TRUE(
                binary->WriteResource(entry->name, reader->GetRoot(), XiString("20240101000000000"), 0));
        }
        // The scope ends after the save, so the file is closed when it is opened again below.
        ASSERT_TRUE(binary->Save());
    }
    ASSERT_EQ(errors_->GetErrorCount(), 0) << Messages();

    // Resolve is on, so that the stored ids are matched with the definitions again; the names in
    // the text output depend on them.
    XiResProject back = Open("bin/app", 0, 1);
    ASSERT_EQ(errors_->GetErrorCount(), 0) << Messages();
    ASSERT_EQ(back->GetResourceCount(), 2);
    EXPECT_EQ(back->GetResourceEntry(1)->GetTypeId(), 1000);
    // Compared with the source text itself and not with main.txt, so an error made equally in both
    // outputs would still show.
    EXPECT_EQ(ResourceText(*back, "Main", "again.txt"), kWindow);
}

// What the text reader builds is saved in both forms and read back: a
// chain of 10,000 terms, a literal time whose time is null and a keyword
// value the definition has no name for.
TEST_F(ScriptProjectTest, DeepAndUnusualValuesSurviveBothForms) {
    const int32_t terms = 10000;
    WriteText("app/calc.qnp", R"(StringResource {
  Name( Texts )
  FileName( "strings.qnr" )
  ResourceType( Strings )
}
ScriptDefinition( "defs.qnr" )
Resource {
  Name( Calc )
  FileName( "calc.qns" )
  ResourceType( Sheet )
}
)");
    // The file calc.qns does not exist yet. Opening reports nothing about that, since a resource
    // file is read only when the resource is asked for; WriteResource below creates it.
    XiResProject text = Open("app/calc.qnp", 1);
    ASSERT_EQ(errors_->GetErrorCount(), 0) << Messages();
    const XiResProperty sheet = text->GetResourceDefinition(XiString("Calc"));
    ASSERT_TRUE(sheet.IsSet());
    // Makes a node for the named property of Sheet, hangs it below the parent and returns it, so
    // that the caller can set its value in the same statement.
    auto child = [&](const XiResNode& parent, const char* name) {
        XiResProperty definition;
        sheet->FindPropertyByName(definition, XiString(name), nullptr);
        EXPECT_TRUE(definition.IsSet()) << name;
        XiResNode node(new XiResNodeImp(definition, definition->GetOrdinal(), false));
        parent->AddChild(node, 1);
        return node;
    };
    XiResNode root(new XiResNodeImp(sheet, 1, true));
    XiExpr a(new XiExprIdentifierImp("a"));
    XiExpr chain = a;
    // Each step puts the chain so far on the left: three terms give (a + a) + a. The 10,000 terms
    // therefore make a tree 9,999 additions deep, which puts code that recurses over the left side
    // to the test.
    for (int32_t i = 1; i < terms; ++i)
        chain = chain + a;
    ASSERT_TRUE(child(root, "Formula")->SetExpression(chain));
    XiValue nullTime(XiValueType(new XiValueTypeImp(kXiTypeTime)), kXiNullValue);
    nullTime->Assign(XiValue(-1));
    ASSERT_TRUE(child(root, "Moment")->SetExpression(XiExpr(new XiExprValueImp(nullTime))));
    // The only keyword of Align has the value 1, so 77 has to be written and read back as a
    // number.
    ASSERT_TRUE(child(root, "Align")->SetValue(XiValue(77)));

    // The values read back from a project.
    // The text form has no literal of the Time type: there the null time
    // reads back as a null value.
    auto check = [&](XiResProjectImp& project, bool typed) {
        XiResource reader;
        project.GetResource(reader, XiString("Calc"), 0, XiString(), 0);
        // An ASSERT inside a lambda leaves only the lambda, so the test goes on after a failed
        // check.
        ASSERT_TRUE(reader.IsSet()) << Messages();
        EXPECT_EQ(errors_->GetErrorCount(), 0) << Messages();
        XiResNode formula, moment, align;
        reader->GetRoot()->FindChild(formula, 1201);
        reader->GetRoot()->FindChild(moment, 1202);
        reader->GetRoot()->FindChild(align, 1203);
        ASSERT_TRUE(formula.IsSet() && moment.IsSet() && align.IsSet());
        // The chain leans left: each node adds one more a.
        int32_t count = 1;
        XiExpr node = formula->GetExpression();
        // Goes down the left side in a loop and not by recursion, so the depth does not matter
        // here. The count starts at 1 for the leftmost a, and each addition brings one more: 9,999
        // additions give 10,000.
        for (; node.IsSet() && node->GetOperatorCode() == kXiOpAdd; ++count) {
            XiExpr right;
            node->GetChild(right, 1);
            ASSERT_TRUE(right.IsSet());
            EXPECT_TRUE(right->IsEqual(a));
            XiExpr left;
            node->GetChild(left, 0);
            // The handle keeps the left part alive when the parent is let go by this assignment.
            node = left;
        }
        EXPECT_EQ(count, terms);
        // The loop also ends on an empty node or another operator, so what is left must be shown
        // to be the plain a.
        ASSERT_TRUE(node.IsSet());
        EXPECT_TRUE(node->IsEqual(a));
        ASSERT_TRUE(moment->GetExpression().IsSet());
        XiValue value;
        moment->GetExpression()->Evaluate(value, XiExprContext(new XiExprContextImp(1u)));
        ASSERT_TRUE(value.IsSet());
        // Only the binary form stores the type with the value, so only there is a Time expected.
        // The value itself then exists, and it is the time part inside it that is null.
        if (typed) {
            EXPECT_EQ(value->GetTypeCode(), kXiTypeTime);
        }
        if (typed) {
            XiDateTime stamp;
            value.AsDateTime(stamp);
            ASSERT_TRUE(stamp.IsSet());
            EXPECT_TRUE(stamp->IsTimeNull());
        } else {
            EXPECT_TRUE(value->IsNull());
        }
        EXPECT_EQ(align->GetValue().AsLongInt(), 77);
    };

    ASSERT_TRUE(text->WriteResource(XiString("Calc"), root, XiString(), 0)) << Messages();
    // Closes the project so that the next open works from the files and not from anything held in
    // memory.
    text.Reset();
    XiResProject textAgain = Open("app/calc.qnp");
    ASSERT_EQ(errors_->GetErrorCount(), 0) << Messages();
    check(*textAgain, false);

    const std::string definitions = (dir_ / "app" / "defs.qnr").string();
    {
        XiResProject binary(new XiResProjectImp(XiString("bin/calc.qnb"), errors_, XiString(),
                                                XiString(definitions.c_str()), XiString(), XiString("1.0"),
                                                1));
        ASSERT_TRUE(
            binary->AddResource(XiString("Calc"), XiString(), XiString("Sheet"), 0, XiString(), XiString()));
        // The same tree that went into the text form is written here, so both checks measure
        // against one source.
        ASSERT_TRUE(binary->WriteResource(XiString("Calc"), root, XiString("20240101000000000"), 0))
            << Messages();
        ASSERT_TRUE(binary->Save()) << Messages();
    }
    ASSERT_EQ(errors_->GetErrorCount(), 0) << Messages();
    XiResProject binaryAgain = Open("bin/calc", 0, 1);
    ASSERT_EQ(errors_->GetErrorCount(), 0) << Messages();
    check(*binaryAgain, true);
}

TEST_F(ScriptProjectTest, ResourceReferencesAreSplicedOnce) {
    // The two windows refer to each other, so following the references without a guard would not
    // end.
    WriteText("app/part.qnw", "Use( Whole )\nWidth( 5 )\n");
    WriteText("app/whole.qnw", "Use( Part )\n");
    XiResProject project = Open("app/app.qnp", 1);
    ASSERT_EQ(errors_->GetErrorCount(), 0) << Messages();
    ASSERT_TRUE(project->AddResource(XiString("Part"), XiString("part.qnw"), XiString("Window"), 0,
                                     XiString(), XiString()));
    ASSERT_TRUE(project->AddResource(XiString("Whole"), XiString("whole.qnw"), XiString("Window"), 0,
                                     XiString(), XiString()));
    // The two added entries are meant for this test only; a clear flag keeps the project from
    // saving them when it is destroyed.
    project->SetModified(false);
    XiResource reader;
    project->ReadResourceAs(reader, XiString("Whole"), project->GetResourceDefinition(XiString("Whole")));
    // Whole splices Part, whose reference back to Whole is refused once.
    int32_t recursions = 0;
    // Counts the messages that report the refused reference. A second one would mean that the
    // circle was entered again.
    for (int32_t i = 0; i < errors_->GetErrorCount(); ++i)
        recursions += std::string(errors_->GetErrorAt(i)->GetMessage().c_str()).find("already being read") !=
                      std::string::npos;
    EXPECT_EQ(recursions, 1) << Messages();
    ASSERT_TRUE(reader.IsSet());
    // Whole holds only Use( Part ). Part adds its own content in that place, its Use( Whole ) is
    // refused, and Width( 5 ) with the id 1002 is the first property left.
    ASSERT_TRUE(reader->Next());
    EXPECT_EQ(reader->GetKeywordId(), 1002);
}

TEST_F(ScriptProjectTest, MissingScriptDefinitionIsReported) {
    WriteText("app/bad.qnp", "ScriptDefinition( \"nowhere\" )\nVersion( \"1\" )\n");
    XiResProject project = Open("app/bad.qnp");
    bool reported = false;
    // The list is searched as a whole, because other errors may stand beside the one that names
    // the file.
    for (int32_t i = 0; i < errors_->GetErrorCount(); ++i)
        reported |=
            std::string(errors_->GetErrorAt(i)->GetMessage().c_str()).find("nowhere") != std::string::npos;
    EXPECT_TRUE(reported) << Messages();
    // The way out after an error must restore the current directory just as a successful open
    // does.
    EXPECT_EQ(fs::current_path(), dir_);
}

} // namespace
