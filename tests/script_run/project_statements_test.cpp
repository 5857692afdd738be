/*
 * Runs project statements as small scripts against real files in a temporary folder and checks
 * what they answer, what they leave on disk and what stays registered. Script variables carry the
 * state: a statement that creates or opens something stores a number in one, and later statements
 * pass that number back. The same numbers let a test look up the project object in C++ and inspect
 * its errors, schema or resources directly. Failures surface in three separate places, which the
 * tests keep apart: the statement's answer, the runner's notes, and the project's own error list.
 * Open projects and handles are counted outside the fixture, so closing is part of what is tested.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/defs/text_writer.h"
#include "project/actions/project_open.h"
#include "project/project.h"
#include "script/actions/live_objects.h"
#include "tests/script/model/model_test_support.h"
#include "tests/script_run/builtin_schema.h"
#include "tests/script_run/statement_runner.h"

namespace {

namespace fs = std::filesystem;
using scriptrun::StatementRunner;

// Scripts that build projects in a temporary folder; "p" holds the
// project's number, "h" a write handle's, "rh" a read handle's and "ok"
// each statement's answer.
class ProjectStatementsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keeps test processes running side by side out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("project_statements_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left, since the tests
        // check which files exist.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The count is not tied to this fixture, so tests compare against this starting value
        // instead of zero.
        openBefore = OpenProjectCount();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const char* name) const { return (dir / name).string(); }

    // The variables start at -1 so that a test can tell a refused statement left its output alone.
    void Declare(StatementRunner& run) {
        run.Declare("p", kXiTypeLongInt, "-1");
        run.Declare("q", kXiTypeLongInt, "-1");
        run.Declare("h", kXiTypeLongInt, "-1");
        run.Declare("rh", kXiTypeLongInt, "-1");
    }
    // Runs each statement on its own as a function (the path's place
    // holder "@" replaced); their answers as "T" and "F".
    std::string Answers(StatementRunner& run, std::initializer_list<std::string> statements) {
        std::string out;
        // Taken by value because the elements of an initializer list are const and the placeholder
        // is replaced in place.
        for (std::string statement : statements) {
            // "@app.qnb" becomes the test's folder, a slash and "app.qnb"; the loop repeats until
            // no placeholder is left.
            for (size_t at; (at = statement.find('@')) != std::string::npos;)
                statement.replace(at, 1, dir.string() + "/");
            // Loading replaces the statement but keeps the runner's variables, so a number stored
            // by one statement is there for the next.
            EXPECT_TRUE(run.Load(statement.c_str())) << statement;
            const XiValue answer = scriptrun::CallFirst(run, kXiTypeBoolean);
            // An unset answer counts as "F" too, so the letter alone does not tell a refusal from
            // no answer.
            out += answer.IsSet() && answer.AsBoolean() ? 'T' : 'F';
        }
        // A refused statement must show in its answer, a note or the project's errors, never as a
        // script error.
        EXPECT_EQ(run.ErrorIds(), "");
        return out;
    }
    // A project may hold an error group or a single error. The cast tells which: a group gives its
    // ids, as in "103/665", a single error just its code.
    static std::string ProjectErrors(XiResProjectImp* project) {
        XiHandle<XiErrorGroupImp> group = XiHandle<XiErrorGroupImp>::Cast(project->GetErrors());
        return group.IsSet() ? scriptrun::IdsOf(group) : std::to_string(project->GetErrors()->GetCode());
    }

    fs::path dir;
    int32_t openBefore = 0;
};

TEST_F(ProjectStatementsTest, CreatesTextOrBinaryProjectsAndNumbersThem) {
    StatementRunner run;
    Declare(run);
    EXPECT_EQ(
        Answers(run, {"ProjectCreate { Path(\"@text/app.qnp\") Version(\"2\") Project(p) }",
                      "ProjectCreate { Path(\"@bin/app.qnb\") Version(\"2\") Project(q) FileForm(Binary) }"}),
        "TT");
    const int32_t p = run.Value("p").AsLongInt();
    const int32_t q = run.Value("q").AsLongInt();
    // These raw pointers are used only before the closes below, because closing releases the
    // project.
    XiResProjectImp* text = XiOpenProjectOf(p);
    XiResProjectImp* binary = XiOpenProjectOf(q);
    ASSERT_TRUE(text && binary);
    // Numbers of the registry, never addresses.
    EXPECT_NE(static_cast<int64_t>(p), static_cast<int64_t>(reinterpret_cast<intptr_t>(text)));
    EXPECT_TRUE(text->GetBinaryFile().IsEmpty());
    EXPECT_TRUE(binary->GetBinaryFile().IsSet());
    // SetUp made only the top folder, so creating the project has to make "bin" as well. The
    // binary file is there at once, whereas the text file is checked only after the close.
    EXPECT_TRUE(fs::exists(dir / "bin/app.qnb"));
    EXPECT_EQ(OpenProjectCount(), openBefore + 2);
    EXPECT_EQ(Answers(run, {"ProjectClose { Project(p) }", "ProjectClose { Project(q) }",
                            "ProjectClose { Project(p) }"}),
              "TTF");                              // refused once closed
    EXPECT_TRUE(fs::exists(dir / "text/app.qnp")); // saved as text when released
    EXPECT_EQ(OpenProjectCount(), openBefore);
}

TEST_F(ProjectStatementsTest, OpensOnlyWhatIsThereInTheVersionAsked) {
    StatementRunner run;
    Declare(run);
    // The project is closed first, so the three refusals concern opening alone: an empty path,
    // version 3 of a project made as version 2, and a file that is not there.
    EXPECT_EQ(Answers(run, {"ProjectCreate { Path(\"@app.qnb\") Version(\"2\") Project(p) FileForm(Binary) }",
                            "ProjectClose { Project(p) }", "ProjectOpen { Path(\"\") Project(q) }",
                            "ProjectOpen { Path(\"@app.qnb\") Version(\"3\") Project(q) }",
                            "ProjectOpen { Path(\"@missing.qnb\") Project(q) }"}),
              "TTFFF");
    EXPECT_EQ(run.Value("q").AsLongInt(), -1); // untouched
    EXPECT_EQ(OpenProjectCount(), openBefore); // nothing registered

    EXPECT_EQ(
        Answers(run, {"ProjectOpen { Path(\"@app.qnb\") Project(q) }", "ProjectClose { Project(q) }",
                      // without extension: the binary file
                      "ProjectOpen { Path(\"@app\") Version(\"2\") Project(q) Writable(FALSE) }",
                      "CreateResource { Project(q) Name(\"R\") FileName(\"r.qnw\") ResourceType(\"T\") }"}),
        "TTTF"); // read-only
    XiResProjectImp* project = XiOpenProjectOf(run.Value("q").AsLongInt());
    ASSERT_NE(project, nullptr);
    // The refused CreateResource leaves its error on the project, reached here through the number
    // the script holds.
    EXPECT_EQ(project->GetErrors()->GetCode(), 104);
    EXPECT_NE(std::string(project->GetErrors()->GetMessage().c_str()).find("#754"), std::string::npos);
    EXPECT_EQ(Answers(run, {"ProjectClose { Project(q) }"}), "T");
}

TEST_F(ProjectStatementsTest, CreateReportsItsErrorsAndStillNumbersTheProject) {
    StatementRunner run;
    Declare(run);
    EXPECT_EQ(Answers(run, {"ProjectCreate { Path(\"@app.qnp\") IncludePath(\"@nowhere\") Project(p) }"}),
              "F");
    EXPECT_EQ(run.NoteIds(), "102/678");
    // An answer of "F" does not mean there is nothing to close: the project is open under the
    // number in "p", and the script still has to close it.
    EXPECT_NE(XiOpenProjectOf(run.Value("p").AsLongInt()), nullptr);
    EXPECT_EQ(Answers(run, {"ProjectClose { Project(p) }"}), "T");
}

// A binary project: declare, write, finish twice, read back.
TEST_F(ProjectStatementsTest, WritesAResourceAndReadsItBack) {
    StatementRunner run;
    Declare(run);
    EXPECT_EQ(
        Answers(
            run,
            {"ProjectCreate { Path(\"@app.qnb\") Project(p) FileForm(Binary) }",
             "CreateResource { Project(p) Name(\"Form\") FileName(\"form.qnw\") ResourceType(\"Form\") }",
             // a second resource of the name
             "CreateResource { Project(p) Name(\"Form\") FileName(\"other.qnw\") ResourceType(\"Form\") }",
             "WriteResource { Name(\"Form\") Handle(h) Project(p) }",
             "WriteProperty { Handle(h) KeywordId(2001) Kind(4) Value(\"hello\") }",
             "WriteProperty { Handle(h) KeywordId(2009) Kind(1) }",
             "WriteProperty { Handle(h) KeywordId(2002) Kind(5) Value(7) }",
             "WriteEndComposite { Handle(h) KeywordId(2009) }",
             "WriteProperty { Handle(h) KeywordId(2003) Kind(12) }", "WriteDone { Handle(h) }",
             "WriteDone { Handle(h) }",
             "WriteProperty { Handle(h) KeywordId(2001) Kind(4) Value(\"late\") }"}),
        "TTFTTTTTTTFF");
    // The first WriteDone ended the handle; the repeated one and the late value are refused by
    // their answers and add nothing to the project's errors, which hold just the duplicate name.
    EXPECT_EQ(WriteHandleCount(), 0);
    XiResProjectImp* project = XiOpenProjectOf(run.Value("p").AsLongInt());
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(ProjectErrors(project), "103/665");

    XiResource reader;
    project->GetResource(reader, XiString("Form"), 0, XiString(), 0);
    ASSERT_TRUE(reader.IsSet());
    std::string seen;
    // Next goes down into composites: 2002 was written inside 2009 and follows it in the walk.
    while (reader->Next())
        seen += std::to_string(reader->GetKeywordId()) + " ";
    // Three ids of four digits, each with a space, make 15 characters; whatever follows them is
    // not compared.
    EXPECT_EQ(seen.substr(0, 15), "2001 2009 2002 ");

    // The resource is found under its name prefixed with "app.", too.
    EXPECT_EQ(Answers(run, {"ReadResource { Name(\"app.Form\") Handle(rh) Project(p) }",
                            "ReadResource { Name(\"Nothing\") Handle(h) Project(p) }"}),
              "TF");
    // The reader taken straight from the project is not listed, and neither is the failed read,
    // which leaves one.
    EXPECT_EQ(ReadHandleCount(), 1);
    EXPECT_EQ(Answers(run, {"ProjectClose { Project(p) }"}), "T");
    EXPECT_EQ(ReadHandleCount(), 0); // closing forgot the read
}

// A text project whose schema defines the resource's type: typed values,
// parsed expressions and raw text, written to the resource's own file.
TEST_F(ProjectStatementsTest, WritesTextResourcesByTheSchema) {
    StatementRunner run;
    Declare(run);
    EXPECT_EQ(Answers(run, {"ProjectCreate { Path(\"@app.qnp\") Project(p) }"}), "T");
    XiResProjectImp* project = XiOpenProjectOf(run.Value("p").AsLongInt());
    ASSERT_NE(project, nullptr);
    // What the project's script definition would declare.
    auto form = XiMake<XiResCompositePropertyImp>(XiString("Form"), 3000);
    form->AddProperty(XiMake<XiResPropertyImp>(XiString("Title"), 3001, kXiKindString), 0);
    form->AddProperty(XiMake<XiResPropertyImp>(XiString("Formula"), 3002, kXiKindExpression), 0);
    form->AddProperty(XiMake<XiResPropertyImp>(XiString("Count"), 3003, kXiKindInteger), 0);
    // Has to come before CreateResource, which looks the resource type up in this schema.
    project->GetRootSchema()->AddProperty(XiResProperty(form), 0);

    EXPECT_EQ(
        Answers(run,
                {"CreateResource { Project(p) Name(\"Main\") FileName(\"main.qnw\") ResourceType(\"Form\") }",
                 // not a type of the schema (603)
                 "CreateResource { Project(p) Name(\"X\") FileName(\"x.qnw\") ResourceType(\"Nothing\") }",
                 "WriteResource { Name(\"Main\") Handle(h) Project(p) }",
                 // the keyword id wins over the name
                 "WriteProperty { Handle(h) PropertyName(\"Count\") KeywordId(3001) Value(\"Hi\") }",
                 // does not parse: reported as a note...
                 "WriteProperty { Handle(h) PropertyName(\"Formula\") Value(\"a + \") }",
                 // ...and does not fail the next value
                 "WriteProperty { Handle(h) PropertyName(\"Formula\") Value(\"b * 2\") }",
                 "WriteProperty { Handle(h) PropertyName(\"Count\") Value(\"zz\") Typed(FALSE) }",
                 "WriteProperty { Handle(h) KeywordId(4444) }", // not in the schema
                 "TextWrite { Handle(h) Text(\"// one\\n\") }", "WriteDone { Handle(h) }"}),
        "TFTTFTTFTT");
    // Checks only that the broken expression was noted, without fixing the ids.
    EXPECT_NE(run.NoteIds(), "");
    // The two refused values, "a + " and keyword 4444, do not reach the project's list; only the
    // unknown resource type does.
    EXPECT_EQ(ProjectErrors(project), "103/603");

    // WriteDone has already written the file, so it can be read while the project is still open.
    std::ifstream in(dir / "main.qnw");
    std::stringstream text;
    text << in.rdbuf();
    const std::string written = text.str();
    // Proves that id 3001 decided: "Hi" stands under Title although the statement also named
    // Count.
    EXPECT_NE(written.find("Title( \"Hi\" )"), std::string::npos) << written;
    EXPECT_NE(written.find("b * 2"), std::string::npos) << written;
    // With Typed(FALSE) the text goes out as given, so "zz" is accepted for an integer property
    // and appears without quotes.
    EXPECT_NE(written.find("Count( zz )"), std::string::npos) << written;
    EXPECT_NE(written.find("// one"), std::string::npos) << written;
    EXPECT_EQ(Answers(run, {"ProjectClose { Project(p) }"}), "T");
}

TEST_F(ProjectStatementsTest, ClosingAProjectRefusesItsOpenWrite) {
    StatementRunner run;
    Declare(run);
    EXPECT_EQ(
        Answers(run,
                {"ProjectCreate { Path(\"@app.qnb\") Project(p) FileForm(Binary) }",
                 "CreateResource { Project(p) Name(\"R\") FileName(\"r.qnw\") ResourceType(\"T\") }",
                 "WriteResource { Name(\"R\") Handle(h) Project(p) }",
                 "WriteResource { Name(\"None\") Handle(q) Project(p) }", "ProjectClose { Project(p) }",
                 "WriteProperty { Handle(h) KeywordId(1) Kind(4) Value(\"x\") }", "WriteDone { Handle(h) }",
                 "CreateResource { Project(p) Name(\"S\") FileName(\"s.qnw\") ResourceType(\"T\") }"}),
        "TTTFTFFF");
    // The write of the missing resource "None" was to store its handle in "q", which keeps its
    // starting value.
    EXPECT_EQ(run.Value("q").AsLongInt(), -1);
    // "h" still holds its old number, but closing the project dropped the handle behind it without
    // a WriteDone.
    EXPECT_EQ(WriteHandleCount(), 0);
}

TEST_F(ProjectStatementsTest, AnUnknownFileFormIsABadValue) {
    StatementRunner run;
    Declare(run);
    // Loading succeeds and still records the error, so Answers, which expects no errors, cannot be
    // used. The statement is never run, and no project is created.
    ASSERT_TRUE(run.Load("ProjectCreate { Path(\"x\") Project(p) FileForm(Other) }\n"));
    EXPECT_EQ(run.ErrorIds(), "101/602");
}

} // namespace
