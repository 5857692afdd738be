/*
 * Drives a project's resource table through real files and checks entry order, lookup by name and
 * the error codes reported. The base fixture gives each test a fresh current directory, so the
 * relative paths used here lead to files the test itself creates. A test either builds a new
 * binary project or writes script text and opens it. Errors pile up in errors_, which all projects
 * of one test share, so a test that checks codes in stages clears it in between. The later tests
 * follow effects beyond the table: the schema, the string table and the node hook.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "core/blob.h"
#include "core/defs/node_builder.h"
#include "core/message_text.h"
#include "project/project.h"
#include "project/project_schema.h"
#include "tests/platform/os/file_modes.h"
#include "tests/project/project_test_fixture.h"

namespace {

namespace fs = std::filesystem;

class ProjectTableTest : public ProjectDirTest {
protected:
    ProjectTableTest() : ProjectDirTest("qn_table_") {}

    // Errors met while opening go to errors_ and the handle comes back all the same, so callers
    // look at Codes() before they rely on the project. The value in expected is what GetVersion()
    // returns for a script that states no version.
    XiResProject Open(const char* path, const char* expected = "", uint8_t writable = 0) {
        return XiResProject(new XiResProjectImp(XiString(path), errors_, XiString(), XiString(expected),
                                                XiResVariableContext(), writable, 1, 0));
    }
    // No file has to exist at the path: the tests call this in a directory where nothing of that
    // name was written, and start with an empty table.
    XiResProject NewBinary(const char* path) {
        return XiResProject(
            new XiResProjectImp(XiString(path), errors_, XiString(), XiString(), XiString(), XiString(), 1));
    }
    // Lists the names in table order with duplicates kept, so one comparison checks both the
    // content and the position of the entries.
    static std::vector<std::string> Names(const XiResProjectImp& project) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < project.GetResourceCount(); ++i)
            names.push_back(project.GetResourceEntry(i)->name.c_str());
        return names;
    }
};

TEST_F(ProjectTableTest, StringResourcesStayInFront) {
    XiResProject project = NewBinary("app.qnb");
    // Returns what the project returns, so the calls can be chained with && and the first refused
    // name stops the test.
    auto add = [&](const char* name, uint8_t isString) {
        return project->AddResourceOfNewType(XiString(name), XiString(), 9, isString, XiString(), XiString());
    };
    // A goes to 0 and X to 1; B is a string resource, so it is inserted at 1 and pushes X to 2; Y
    // is appended at 3.
    ASSERT_TRUE(add("A", 1) && add("X", 0) && add("B", 1) && add("Y", 0));
    EXPECT_EQ(Names(*project), (std::vector<std::string>{"A", "B", "X", "Y"}));
    // A string resource goes behind the last string resource, not to the very front: S lands at 2,
    // and X and Y move up by one.
    ASSERT_TRUE(add("S", 1));
    EXPECT_EQ(Names(*project), (std::vector<std::string>{"A", "B", "S", "X", "Y"}));
    ASSERT_TRUE(add("R", 0));
    EXPECT_EQ(Names(*project), (std::vector<std::string>{"A", "B", "S", "X", "Y", "R"}));
    // A name in use, in any letter case, is refused and changes nothing.
    EXPECT_FALSE(add("x", 0));
    // Exactly one code also shows that the six successful additions reported nothing, since the
    // group is not cleared in this test.
    EXPECT_EQ(Codes(), (std::vector<int32_t>{103}));
    EXPECT_EQ(project->GetResourceCount(), 6);
    // Renaming keeps the entry's place: Y stood at 4 behind A, B, S and X, and Z is found there.
    EXPECT_TRUE(project->RenameResource(XiString("y"), XiString("Z")));
    EXPECT_EQ(project->FindResourceIndex(XiString("z")), 4);
    // The two lookups differ on purpose of the check: FindResourceIndex ignores letter case, while
    // HasResource wants the exact spelling.
    EXPECT_FALSE(project->HasResource(XiString("z")));
    EXPECT_TRUE(project->HasResource(XiString("Z")));
}

// Every change of the table moves or renames entries under the name
// lookup: after each, names are found at their new places only.
TEST_F(ProjectTableTest, LookupFollowsRemovalRenamingAndInsertion) {
    XiResProject project = NewBinary("app.qnb");
    for (const char* name : {"One", "Two", "Three", "Four"})
        ASSERT_TRUE(project->AddResourceOfNewType(XiString(name), XiString(), 9, 0, XiString(), XiString()));
    // Asks for all names in lower case, including ones not in the table at that moment, so a stale
    // entry shows as an index where -1 is expected.
    auto indexes = [&] {
        std::vector<int32_t> found;
        for (const char* name : {"one", "two", "three", "four", "five", "strings"})
            found.push_back(project->FindResourceIndex(XiString(name)));
        return found;
    };
    ASSERT_TRUE(project->RemoveResource(XiString("TWO"), 0));
    // With Two gone from place 1, Three and Four each move down by one.
    EXPECT_EQ(indexes(), (std::vector<int32_t>{0, -1, 1, 2, -1, -1}));
    ASSERT_TRUE(project->RenameResource(XiString("four"), XiString("Five")));
    // The old name must stop matching as well: four gives -1 and five takes over its index 2.
    EXPECT_EQ(indexes(), (std::vector<int32_t>{0, -1, 1, -1, 2, -1}));
    ASSERT_TRUE(project->AddResourceOfNewType(XiString("Strings"), XiString(), 9, 1, XiString(), XiString()));
    // Strings is a string resource, so it enters at 0 and every other entry moves up by one.
    EXPECT_EQ(indexes(), (std::vector<int32_t>{1, -1, 2, -1, 3, 0}));
    ASSERT_TRUE(project->AddResourceOfNewType(XiString("Two"), XiString(), 9, 0, XiString(), XiString()));
    // A name that was removed can be used again; it does not return to its old place 1 but is
    // appended at 4.
    EXPECT_EQ(indexes(), (std::vector<int32_t>{1, 4, 2, -1, 3, 0}));
}

TEST_F(ProjectTableTest, NamesAreFoundAsTheTextOrderCompares) {
    XiResProject project = NewBinary("app.qnb");
    // The order of this list fixes the indexes expected below, from W00010 at 0 to Ab at 6. The
    // literal with \xdf is split because a hex escape takes in every hex digit that follows, and
    // the "e" would become part of it.
    for (const char* name : {"W00010", "W00001", "Order-Form", "Caf\xe9",
                             "Stra\xdf"
                             "e",
                             "Line_2", "Ab"})
        ASSERT_TRUE(project->AddResourceOfNewType(XiString(name), XiString(), 9, 0, XiString(), XiString()));
    // Case is ignored, hyphens and apostrophes are passed over, an accent
    // (also that of \xdf against "ss") and a longer or shorter name make a
    // different name.
    const struct {
        const char* name;
        // Place in the table, or -1 where the name must not be found.
        int32_t index;
    } cases[] = {
        {"w00001", 1},
        {"W00010", 0},
        {"W0001", -1},
        {"W000010", -1},
        {"orderform", 2},
        {"ORDER-FORM", 2},
        {"Order'Form", 2},
        {"Orderform2", -1},
        {"CAF\xc9", 3},
        {"Cafe", -1},
        {"strasse", -1},
        {"STRA\xdf"
         "E",
         4},
        {"LINE_2", 5},
        {"Line-_2", 5},
        {"Line_3", -1},
        {"A-b", 6},
        {"Abc", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(project->FindResourceIndex(XiString(c.name)), c.index);
    }
}

TEST_F(ProjectTableTest, ScriptResourcesLiveInTheirFiles) {
    fs::create_directories("app/sub");
    WriteText("app/strings.qnr", "String { Id( 9000 ) Text( \"nine\" ) }\n");
    // The include path and file names are relative to app, where the script lies, not to the
    // test's current directory. The repeated entries differ in kind: two string resources named
    // Texts, and two plain resources whose names differ only in case.
    WriteText("app/app.qnp", R"(IncludePath( "sub; nowhere;;sub" )
StringResource {
  Name( Texts )
  FileName( "strings.qnr" )
  ResourceType( Strings )
}
StringResource {
  Name( Texts )
  FileName( "strings.qnr" )
  ResourceType( Strings )
}
Resource {
  Name( One )
  FileName( "sub/one.txt" )
}
Resource {
  Name( one )
  FileName( "other.txt" )
}
)");
    XiResProject project = Open("app/app.qnp", "9.9", 1);
    // The include path: "nowhere" and the empty entry are reported; the
    // second "One" is refused; the string resources both stay. A script
    // project is not version-checked.
    EXPECT_EQ(Codes(), (std::vector<int32_t>{101, 101, 101})) << errors_->GetMessage().c_str();
    // The refused "one" leaves no trace, and the accepted entries keep the order of the script.
    EXPECT_EQ(Names(*project), (std::vector<std::string>{"Texts", "Texts", "One"}));
    EXPECT_STREQ(project->GetVersion().c_str(), "9.9");
    // Opening a project in app must not leave app as the current directory; the relative paths
    // used below depend on that.
    EXPECT_EQ(fs::current_path(), dir_);
    // Cleared so that the check for code 108 further down sees only what is reported from here on.
    errors_->Clear();

    // The timestamp of a missing file is empty, and the directory stays.
    EXPECT_TRUE(project->GetResourceTimestamp(XiString("One")).IsEmpty());
    EXPECT_EQ(fs::current_path(), dir_);
    WriteText("app/sub/one.txt", "");
    // Only the length is compared, because the text itself depends on when the test runs.
    EXPECT_EQ(project->GetResourceTimestamp(XiString("One")).GetLength(), 17);

    // A resource written to its file, then removed with its file.
    XiResNodeBuilder builder{XiHandle<XiResCompositePropertyImp>(new XiResCompositePropertyImp())};
    // AddProperty opens the property that the following SetValue fills, so the two calls belong
    // together in this order.
    builder.AddProperty(77, kXiKindString);
    EXPECT_TRUE(builder.SetValue(XiValue("x")));
    // The usual umasks give a new file 0644, 0640 or 0600, so a file that was replaced without
    // carrying its mode over would not show 0604.
    filemodes::SetMode("app/sub/one.txt", 0604);
    EXPECT_TRUE(project->WriteResource(XiString("One"), builder.Root(), XiString(), 0));
    EXPECT_TRUE(fs::file_size("app/sub/one.txt") > 0);
    EXPECT_EQ(filemodes::ModeOf("app/sub/one.txt"), 0604) << "the file keeps the mode the user gave it";
    EXPECT_EQ(std::distance(fs::directory_iterator("app/sub"), {}), 1) << "a temporary is left";
    // The 1 asks for the file to be deleted too; the lower-case name finds the entry "One".
    EXPECT_TRUE(project->RemoveResource(XiString("one"), 1));
    EXPECT_FALSE(fs::exists("app/sub/one.txt"));
    // A file that cannot be deleted is reported; the entry goes all the same.
    ASSERT_TRUE(
        project->AddResourceOfNewType(XiString("Gone"), XiString("gone.txt"), 9, 0, XiString(), XiString()));
    // No gone.txt was ever written, so the deletion fails; the call still returns true and leaves
    // code 108 as the sign of it.
    EXPECT_TRUE(project->RemoveResource(XiString("Gone"), 1));
    EXPECT_EQ(Codes(), (std::vector<int32_t>{108}));
    EXPECT_EQ(Names(*project), (std::vector<std::string>{"Texts", "Texts"}));
    project->SetModified(false);

    // Bitmaps exist only in binary projects.
    int32_t size = 0;
    EXPECT_EQ(project->ReadBitmapBlock(XiString("logo"), size), nullptr);
    EXPECT_FALSE(
        project->AddBitmap(XiString("logo"), XiHandle<XiBlobImp>(new XiBlobImp(1, "x")), XiString()));
}

TEST_F(ProjectTableTest, PeekKeepsTheRememberedDirectory) {
    fs::create_directories("app/inc");
    // An empty file is enough: the reader is set even when the resource holds nothing.
    WriteText("app/inc/part.txt", "");
    WriteText("app/app.qnp", R"(IncludePath( "inc" )
StringResource {
  Name( Part )
  FileName( "part.txt" )
  ResourceType( Strings )
}
)");
    XiResProject project = Open("app/app.qnp");
    ASSERT_TRUE(Codes().empty()) << errors_->GetMessage().c_str();
    XiResource reader;
    // Peeking must find the file through the include path just as GetResource does, but without
    // recording where it was found.
    project->PeekResource(reader, XiString("Part"), 0, XiString(), 0);
    ASSERT_TRUE(reader.IsSet()) << errors_->GetMessage().c_str();
    EXPECT_TRUE(project->GetResourceDirectory(XiString("Part")).IsEmpty());
    project->GetResource(reader, XiString("Part"), 0, XiString(), 0);
    ASSERT_TRUE(reader.IsSet());
    // Only the real read stores the directory, with its closing slash; the file name stays as the
    // script gave it.
    EXPECT_STREQ(project->GetResourceDirectory(XiString("Part")).c_str(), "inc/");
    EXPECT_STREQ(project->GetResourceFileName(XiString("Part")).c_str(), "part.txt");
}

// A script definition kept as a binary project with its one resource
// "ScriptDefinition", found by name in the project directory.
TEST_F(ProjectTableTest, BinaryScriptDefinitionExtendsTheSchema) {
    {
        // The inner block lets go of this handle before main.qnp is opened, so the definition is
        // then read from sd.qnb and not through the project that wrote it.
        XiResProject definitions = NewBinary("sd.qnb");
        ASSERT_TRUE(definitions->AddResourceOfNewType(XiString("ScriptDefinition"), XiString(), 5, 0,
                                                      XiString(), XiString()));
        XiResNodeBuilder builder{XiHandle<XiResCompositePropertyImp>(new XiResCompositePropertyImp())};
        // This value comes back below as the script definition version, and the composite after it
        // as the property Report with id 2000.
        builder.AddProperty(18, kXiKindString);
        EXPECT_TRUE(builder.SetValue(XiValue("4")));
        builder.AddProperty(1, kXiKindComposite);
        builder.AddProperty(2, kXiKindName);
        EXPECT_TRUE(builder.SetValue(XiValue("Report")));
        builder.AddProperty(3, kXiKindInteger);
        EXPECT_TRUE(builder.SetValue(XiValue(static_cast<int16_t>(2000))));
        builder.AddProperty(4, kXiKindKeyword);
        EXPECT_TRUE(builder.SetValue(XiValue(static_cast<int32_t>(10))));
        // Closes the composite opened with the same id; without it the builder would still be
        // inside that property when the root is written.
        builder.EndComposite(1);
        ASSERT_TRUE(definitions->WriteResource(XiString("ScriptDefinition"), builder.Root(), XiString(), 0));
    }
    WriteText("main.qnp", "ScriptDefinition( \"sd.qnb\" )\n");
    // The name is given without its extension, and main.qnp must be found for it.
    XiResProject project = Open("main");
    ASSERT_TRUE(Codes().empty()) << errors_->GetMessage().c_str();
    XiResProperty report;
    project->GetRootSchema()->FindPropertyByName(report, XiString("Report"), nullptr);
    ASSERT_TRUE(report.IsSet());
    EXPECT_EQ(report->GetId(), 2000);
    EXPECT_EQ(report->GetKind(), kXiKindComposite);
    EXPECT_STREQ(project->GetScriptDefinitionVersion().c_str(), "4");
    // One resource only: it does not become the base project.
    EXPECT_TRUE(project->GetBaseProject().IsEmpty());

    // A script definition of another version is reported.
    errors_->Clear();
    // Asks for version 5 while sd.qnb holds 4; the group was cleared just before, so the one code
    // belongs to this opening.
    XiResProject strict(new XiResProjectImp(XiString("main.qnp"), errors_, XiString("5"), XiString(),
                                            XiResVariableContext(), 0, 1, 0));
    EXPECT_EQ(Codes(), (std::vector<int32_t>{101}));
}

TEST_F(ProjectTableTest, TheFirstStringTableStays) {
    WriteText("a.qnr", "String { Id( 9000 ) Text( \"first\" ) }\n");
    WriteText("b.qnr", "String { Id( 9000 ) Text( \"second\" ) }\n");
    // A format string: the file name is the one difference between the two projects, and both
    // tables define string 9000.
    const char* project = R"(StringResource {
  Name( Texts )
  FileName( "%s" )
  ResourceType( Strings )
}
ScriptDefinition( "" )
)";
    char text[512];
    std::snprintf(text, sizeof text, project, "a.qnr");
    WriteText("a.qnp", text);
    std::snprintf(text, sizeof text, project, "b.qnr");
    WriteText("b.qnp", text);
    // The order matters: whichever project is opened first supplies the text. The fixture empties
    // the string table before each test, so nothing earlier can hold 9000.
    XiResProject first = Open("a.qnp");
    XiResProject second = Open("b.qnp");
    ASSERT_TRUE(Codes().empty()) << errors_->GetMessage().c_str();
    XiString answer;
    LookupString(answer, 9000);
    EXPECT_STREQ(answer.c_str(), "first");
}

TEST_F(ProjectTableTest, NodeCreatedHookIsTheProjectsWhileReading) {
    // Static so that the lambdas below can count without a capture.
    static int created = 0;
    static int before = 0;
    WriteText("s.qnr", "String { Id( 9100 ) Text( \"t\" ) }\n");
    WriteText("p.qnp",
              "StringResource {\n  Name( S )\n  FileName( \"s.qnr\" )\n  ResourceType( Strings )\n}\n");
    XiResProject project = Open("p.qnp");
    ASSERT_TRUE(Codes().empty()) << errors_->GetMessage().c_str();
    // Two hooks are set: this one for nodes in general, the next for the nodes made while this
    // project reads. Each has its own counter, which shows who was called.
    XiResNodeImp::SetNodeCreatedHook([](const XiResNode&) { ++before; });
    project->SetNodeCreatedHook([](const XiResNode&) { ++created; });
    XiResource reader;
    // Counts are compared with a value taken just before the step, so earlier calls do not matter.
    const int outside = before;
    project->GetResource(reader, XiString("S"), 0, XiString(), 0);
    ASSERT_TRUE(reader.IsSet());
    EXPECT_GT(created, 0);
    EXPECT_EQ(before, outside);
    const int seen = before;
    // A node made outside any reading must reach the general hook again, which shows that the
    // project put it back after GetResource.
    XiResNode node(new XiResNodeImp(XiResProperty(new XiResCompositePropertyImp()), 1, false));
    EXPECT_EQ(before, seen + 1);
    // The hook is static and would otherwise stay set for the tests that run after this one.
    XiResNodeImp::SetNodeCreatedHook(nullptr);
}

// Covers a file with known properties, one with an unknown property and one in a directory that
// does not exist. The current directory is compared last, so it must survive the failed checks as
// well.
TEST_F(ProjectTableTest, ProjectFilesAreChecked) {
    WriteText("good.qnp", "Version( \"1\" )\nDescription( \"x\" )\n");
    WriteText("bad.qnp", "Version( \"1\" )\nNoSuchProperty( 1 )\n");
    EXPECT_TRUE(XiCheckProjectFile(XiString("good.qnp")));
    EXPECT_FALSE(XiCheckProjectFile(XiString("bad.qnp")));
    EXPECT_FALSE(XiCheckProjectFile(XiString("missing/x.qnp")));
    EXPECT_EQ(fs::current_path(), dir_);
}

} // namespace
