#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/defs/block_heap.h"
#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/defs/text_writer.h"
#include "core/values/value_type.h"
#include "script/reader/file_stream.h"
#include "script/reader/text_parser.h"
#include "script/actions/live_objects.h"
#include "tests/script_run/builtin_schema.h"
#include "tests/script_run/statement_runner.h"

namespace {

namespace fs = std::filesystem;
using scriptrun::CallFirst;
using scriptrun::StatementRunner;
using Composite = XiHandle<XiResCompositePropertyImp>;

XiResProperty Prop(const char* name, XiResKeywordId id, XiResPropertyKind kind) {
    auto property = XiMake<XiResPropertyImp>(XiString(name), id, kind);
    property->SetRepeatable(true);
    return property;
}

// The schema of the resources read: a form with one property of each kind,
// nested items and, unless left out, builder hints.
Composite FormSchema(bool withHints = true) {
    auto form = XiMake<XiResCompositePropertyImp>(XiString("Form"), -1);
    form->AddProperty(Prop("Title", 2001, kXiKindString), 0);
    form->AddProperty(Prop("Count", 2002, kXiKindInteger), 0);
    form->AddProperty(Prop("Size", 2003, kXiKindLong), 0);
    form->AddProperty(Prop("Ratio", 2004, kXiKindDouble), 0);
    form->AddProperty(Prop("Visible", 2005, kXiKindBoolean), 0);
    auto align = XiMake<XiResKeywordPropertyImp>(XiString("Align"), 2006);
    align->AddKeyword(XiMake<XiResKeywordImp>(XiString("Left"), 2101));
    align->AddKeyword(XiMake<XiResKeywordImp>(XiString("Right"), 2102));
    form->AddProperty(XiResProperty(align), 0);
    form->AddProperty(Prop("Label", 2007, kXiKindName), 0);
    form->AddProperty(Prop("Formula", 2008, kXiKindExpression), 0);
    auto item = XiMake<XiResCompositePropertyImp>(XiString("Item"), 2009);
    item->SetRepeatable(true);
    item->AddProperty(Prop("Title", 2001, kXiKindString), 0);
    form->AddProperty(XiResProperty(item), 0);
    if (withHints) {
        auto hints = XiMake<XiResCompositePropertyImp>(XiString("Hints"), kXiKwHintCollection);
        auto hint = XiMake<XiResCompositePropertyImp>(XiString("Hint"), kXiKwHint);
        hint->SetRepeatable(true);
        hint->AddProperty(Prop("HintName", kXiKwHintName, kXiKindString), 0);
        hint->AddProperty(Prop("HintValue", kXiKwHintValue, kXiKindString), 0);
        hints->AddProperty(XiResProperty(hint), 0);
        form->AddProperty(XiResProperty(hints), 0);
    }
    form->Renumber();
    return form;
}

fs::path TempPath(const char* name) {
    return fs::temp_directory_path() /
           (std::string("resource_statements_") + std::to_string(::getpid()) + name);
}

// A reader over the resource read from the text, standing on its root.
XiResource ReadResource(const std::string& text, const Composite& schema, const XiError& errors) {
    const fs::path path = TempPath(".qnr");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    auto stream =
        XiMake<XiResFileStreamImp>(XiString(path.c_str()), XiString(), errors, XiHandleBase(), XiString());
    auto parser = XiMake<XiResParseImp>(stream, errors, 0);
    auto reader = XiMake<XiResourceImp>(XiResStream(parser), XiResProperty(schema), XiHandle<XiResScopeImp>(),
                                        errors, nullptr, 0, 1, 1);
    fs::remove(path);
    return reader;
}

// The node written as text, as a project file holds it.
std::string TextOf(const XiResNode& root) {
    const fs::path path = TempPath(".out");
    {
        auto writer = XiMake<XiResOutputTextImp>(XiString(path.c_str()), XiError(XiMake<XiErrorImp>()), 0);
        EXPECT_TRUE(root->WriteTo(XiHandle<XiResOutputImp>(writer), kXiNoRootHeader, kXiWriteInOrder));
        EXPECT_TRUE(writer->Close());
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(path);
    return text.str();
}

std::string Shown(const XiValue& value) {
    if (value.IsEmpty())
        return "<none>";
    if (value->IsNull())
        return "<null>";
    return value.AsString().c_str();
}

// A project object that tells when it goes.
class TestProject : public XiImp {
    XI_TYPE_OWN(TestProject)

public:
    explicit TestProject(bool* gone) : gone_(gone) {}
    ~TestProject() override { *gone_ = true; }

private:
    bool* gone_;
};

const char* const kForm = "Title( \"First\" )\n"
                          "Title(  \"Second\"  )\n"
                          "Count( 7 )\n"
                          "Size( 123456 )\n"
                          "Ratio( 2.5 )\n"
                          "Visible( TRUE )\n"
                          "Align( Right )\n"
                          "Label( word )\n"
                          "Formula( a + 1 )\n"
                          "Item { Title( \"inner\" ) }\n"
                          "Hints { Hint { HintName( \"h\" ) HintValue( \"x\" ) } }\n";

// A script over a form resource: "h" holds the read handle's number; "nm",
// "id" and "kd" receive what a step finds.
class ResourceReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = XiHandle<XiImp>(XiMake<TestProject>(&projectGone));
        errors = XiMake<XiErrorGroupImp>(0);
        XiResource reader = ReadResource(kForm, FormSchema(), XiError(errors));
        ASSERT_EQ(errors->GetErrorCount(), 0) << errors->GetErrorAt(0)->GetMessage().c_str();
        handle = AddReadHandle(project, reader);
        ASSERT_NE(handle, 0);
    }
    void TearDown() override { ForgetProjectHandles(project.Get()); }

    // A runner with the variables of the fixture.
    std::unique_ptr<StatementRunner> Runner() {
        auto run = std::make_unique<StatementRunner>();
        run->Declare("h", kXiTypeLongInt, std::to_string(handle).c_str());
        run->Declare("nm", kXiTypeVarString, "before");
        run->Declare("id", kXiTypeLongInt, "-7");
        run->Declare("kd", kXiTypeLongInt, "-7");
        return run;
    }
    XiValue Call(StatementRunner& run, const std::string& script, int32_t type) {
        EXPECT_TRUE(run.Load(script.c_str())) << script;
        return CallFirst(run, type);
    }

    bool projectGone = false;
    XiHandle<XiImp> project;
    XiHandle<XiErrorGroupImp> errors;
    int32_t handle = 0;
};

TEST_F(ResourceReadTest, TypedReadsByNameAndId) {
    struct Case {
        const char* script;
        int32_t type;
        const char* value;
    };
    const Case cases[] = {
        {"ReadString { Resource(h) Property(\"Title\") }", kXiTypeVarString, "Second"},
        {"ReadAny { Resource(h) Property(\"Title\") }", kXiTypeVarString, "\"Second\""},
        {"ReadInteger { Resource(h) Property(\"Count\") }", kXiTypeShortInt, "7"},
        {"ReadLong { Resource(h) Id(2003) }", kXiTypeLongInt, "123456"},
        {"ReadLong { Resource(h) Property(\"nosuch\") Id(2003) }", kXiTypeLongInt, "123456"},
        {"ReadDouble { Resource(h) Property(\"Ratio\") }", kXiTypeDouble, "2.500000"},
        {"ReadBoolean { Resource(h) Property(\"Visible\") }", kXiTypeBoolean, "TRUE"},
        {"ReadKeywordName { Resource(h) Property(\"Align\") }", kXiTypeVarString, "Right"},
        {"ReadName { Resource(h) Property(\"Label\") }", kXiTypeVarString, "word"},
        {"ReadExpression { Resource(h) Property(\"Formula\") }", kXiTypeVarString, "a + 1"},
        {"ReadString { Resource(h) Property(\"title\") }", kXiTypeVarString, "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto run = Runner();
        EXPECT_EQ(Shown(Call(*run, c.script, c.type)), c.value);
        EXPECT_EQ(run->NoteIds(), "");
    }
}

TEST_F(ResourceReadTest, AKindMismatchIsReportedAtThePropertyAndGivesNull) {
    auto run = Runner();
    EXPECT_EQ(Shown(Call(*run, "ReadLong { Resource(h) Property(\"Title\") }", kXiTypeLongInt)), "<null>");
    ASSERT_EQ(run->Notes()->GetErrorCount(), 1);
    EXPECT_EQ(run->Notes()->GetErrorAt(0)->GetCode(), 101);
    const std::string note = run->Notes()->GetErrorAt(0)->GetMessage().c_str();
    EXPECT_NE(note.find("#752"), std::string::npos) << note;
    EXPECT_NE(note.find("line 2 of file"), std::string::npos) << "not placed at the property: " << note;
    EXPECT_NE(note.find("Title"), std::string::npos) << note;

    // The resource's root is a composite: no string to read.
    auto again = Runner();
    EXPECT_EQ(Shown(Call(*again, "ReadString { Resource(h) }", kXiTypeVarString)), "<null>");
    EXPECT_EQ(again->Notes()->GetErrorCount(), 1);
}

TEST_F(ResourceReadTest, KindNamesOfTheMismatchMessage) {
    // Without project texts the message's default text shows the kind names.
    ClearStringTable();
    auto run = std::make_unique<StatementRunner>();
    ClearStringTable();
    run->Declare("h", kXiTypeLongInt, std::to_string(handle).c_str());
    Call(*run, "ReadKeyword { Resource(h) Property(\"Formula\") }", kXiTypeShortInt);
    ASSERT_EQ(run->Notes()->GetErrorCount(), 1);
    const std::string note = run->Notes()->GetErrorAt(0)->GetMessage().c_str();
    EXPECT_NE(
        note.find("Expected a property of type String #506, but property Formula is of type String #521."),
        std::string::npos)
        << note;
}

TEST_F(ResourceReadTest, SteppingWalksTheDocumentAndPassesOverHints) {
    auto run = Runner();
    ASSERT_TRUE(run->Load("PropertyStep { Resource(h) NameOut(nm) IdOut(id) KindOut(kd) }"));
    std::vector<std::string> seen;
    for (int i = 0; i < 40; ++i) {
        const XiValue answer = CallFirst(*run, kXiTypeBoolean);
        if (!answer.AsBoolean())
            break;
        seen.push_back(std::string(run->Value("nm").AsString().c_str()) + "/" +
                       std::to_string(run->Value("id").AsLongInt()) + "/" +
                       std::to_string(run->Value("kd").AsLongInt()));
    }
    const std::vector<std::string> expected = {
        "Title/2001/4", "Title/2001/4", "Count/2002/5",   "Size/2003/6", "Ratio/2004/7", "Visible/2005/8",
        "Align/2006/3", "Label/2007/2", "Formula/2008/9", "Item/2009/1", "Title/2001/4",
    };
    EXPECT_EQ(seen, expected);
    // The end of the root: both outputs null, the kind left as it was.
    EXPECT_TRUE(run->Value("nm")->IsNull());
    EXPECT_TRUE(run->Value("id")->IsNull());
    EXPECT_EQ(run->Value("kd").AsLongInt(), 4);
    // Nothing stands current any more: null, and nothing moves.
    EXPECT_EQ(Shown(CallFirst(*run, kXiTypeBoolean)), "<null>");
    EXPECT_EQ(run->NoteIds(), "");
}

TEST_F(ResourceReadTest, ANameIsSearchedOnlyBelowAComposite) {
    auto run = Runner();
    ASSERT_TRUE(run->Load("PropertyStep { Resource(h) }"));
    ASSERT_TRUE(CallFirst(*run, kXiTypeBoolean).AsBoolean()); // on the first Title
    EXPECT_EQ(Shown(Call(*run, "ReadString { Resource(h) Property(\"Title\") }", kXiTypeVarString)),
              "<null>");
    EXPECT_EQ(Shown(Call(*run, "ReadString { Resource(h) }", kXiTypeVarString)), "First");
}

TEST_F(ResourceReadTest, UnknownNumbersReadNothing) {
    XiResUserHandle listed;
    FindReadHandle(listed, handle);
    ASSERT_TRUE(listed.IsSet());
    const int32_t address = static_cast<int32_t>(reinterpret_cast<intptr_t>(listed.Get()));
    for (int32_t number : {handle + 1000, 0, -1, address}) {
        SCOPED_TRACE(number);
        auto run = Runner();
        run->Declare("u", kXiTypeLongInt, std::to_string(number).c_str());
        EXPECT_EQ(Shown(Call(*run, "PropertyStep { Resource(u) NameOut(nm) IdOut(id) }", kXiTypeBoolean)),
                  "FALSE");
        EXPECT_EQ(Shown(run->Value("nm")), "before");
        EXPECT_EQ(Shown(Call(*run, "ReadDone { Resource(u) }", kXiTypeBoolean)), "FALSE");
    }
}

TEST_F(ResourceReadTest, ReadDoneEndsTheHandle) {
    auto run = Runner();
    run->Declare("p", kXiTypeLongInt, "999");
    EXPECT_EQ(Shown(Call(*run, "ReadDone { Resource(h) Project(p) }", kXiTypeBoolean)), "FALSE")
        << "a project number that is not open";
    EXPECT_EQ(Shown(Call(*run, "ReadDone { Resource(h) }", kXiTypeBoolean)), "TRUE");
    EXPECT_EQ(Shown(Call(*run, "ReadDone { Resource(h) }", kXiTypeBoolean)), "FALSE");
    EXPECT_EQ(Shown(Call(*run, "ReadString { Resource(h) Property(\"Title\") }", kXiTypeVarString)), "FALSE");
    EXPECT_EQ(Shown(Call(*run, "ReadDone { }", kXiTypeBoolean)), "FALSE");
}

TEST_F(ResourceReadTest, ClosingAProjectEndsItsReadsAndReleasesIt) {
    // The reference that opening the project took.
    XiBaseObject::AddRef(project.Get());
    const int32_t number = AddOpenProject(project.Get());
    ASSERT_NE(number, 0);
    XiImp* raw = project.Get();
    project.Reset();
    auto run = Runner();
    run->Declare("p", kXiTypeLongInt, std::to_string(number).c_str());
    EXPECT_EQ(Shown(Call(*run, "ReadDone { Resource(h) Project(p) }", kXiTypeBoolean)), "TRUE");
    const int32_t second = AddReadHandle(XiHandle<XiImp>(raw), XiResNode());
    run->Declare("s", kXiTypeLongInt, std::to_string(second).c_str());
    EXPECT_FALSE(projectGone);
    EXPECT_EQ(Shown(Call(*run, "ProjectClose { Project(p) }", kXiTypeBoolean)), "TRUE");
    EXPECT_TRUE(projectGone);
    EXPECT_EQ(ReadHandleCount(), 0);
    EXPECT_EQ(Shown(Call(*run, "ReadDone { Resource(s) }", kXiTypeBoolean)), "FALSE");
    EXPECT_EQ(Shown(Call(*run, "ProjectClose { Project(p) }", kXiTypeBoolean)), "FALSE");
}

TEST(ProjectVerifyTest, AnswersTrueOnlyForAFileThatOpens) {
    const fs::path path = TempPath(".qnb");
    {
        auto file =
            XiMake<XiResBinaryFileImp>(XiString(path.c_str()), 1, XiError(XiMake<XiErrorImp>()), false);
        ASSERT_TRUE(file->IsOpen());
    }
    StatementRunner run;
    run.Declare("good", kXiTypeVarString, path.c_str());
    run.Declare("missing", kXiTypeVarString, (path.string() + ".missing").c_str());
    const struct {
        const char* script;
        const char* answer;
    } cases[] = {
        {"ProjectVerify { Path(good) Key(\"any\") }", "TRUE"},
        {"ProjectVerify { Path(good) }", "TRUE"},
        {"ProjectVerify { Path(missing) Key(\"any\") }", "FALSE"},
        {"ProjectVerify { Key(\"any\") }", "FALSE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(run.Load(c.script));
        EXPECT_EQ(Shown(CallFirst(run, kXiTypeBoolean)), c.answer);
    }
    EXPECT_EQ(run.NoteIds(), "");
    fs::remove(path);
}

// Hints written through a write handle, the resource written as text and
// read back through a read handle.
TEST(BuilderHintsTest, WrittenValuesReadBackInOrderThenFalseWithNull) {
    auto project = XiHandle<XiImp>(XiMake<XiErrorImp>());
    const Composite schema = FormSchema();
    auto owned = std::make_unique<XiResNodeBuilder>(schema);
    XiResNodeBuilder* builder = owned.get();
    ASSERT_TRUE(builder->BeginNode(2002));
    ASSERT_TRUE(builder->SetValue(XiValue(int32_t{3})));
    const int32_t write = AddWriteHandle(project, XiString("Form"), std::move(owned));

    StatementRunner run;
    run.Declare("w", kXiTypeLongInt, std::to_string(write).c_str());
    ASSERT_TRUE(run.Load("HintWrite { Name(\"h\") Value(\"x\") Handle(w) }\n"
                         "HintWrite { Name(\"other\") Value(\"o\") Handle(w) }\n"
                         "HintWrite { Name(\"h\") Value(\"y\") Handle(w) }\n"
                         "HintWrite { Name(\"h\") Value(\"z\") Handle(w) }\n"));
    EXPECT_EQ(run.Run(), kXiExecuteGoOn);
    builder->AppendGeneratedSection();
    const std::string text = TextOf(builder->Root());
    const size_t marker = text.find("// Do not edit anything below this line\n");
    ASSERT_NE(marker, std::string::npos) << text;
    EXPECT_LT(marker, text.find("Hints")) << text;
    EXPECT_EQ(text.find("\"x\""), text.rfind("\"x\"")) << "one entry for the name: " << text;

    auto errors = XiMake<XiErrorGroupImp>(0);
    const int32_t read = AddReadHandle(project, ReadResource(text, schema, XiError(errors)));
    ASSERT_EQ(errors->GetErrorCount(), 0) << errors->GetErrorAt(0)->GetMessage().c_str();
    run.Declare("r", kXiTypeLongInt, std::to_string(read).c_str());
    run.Declare("v", kXiTypeVarString, "");
    ASSERT_TRUE(run.Load("HintRead { Name(\"h\") Value(v) Handle(r) }"));
    std::vector<std::string> seen;
    for (int i = 0; i < 5 && CallFirst(run, kXiTypeBoolean).AsBoolean(); ++i)
        seen.push_back(run.Value("v").AsString().c_str());
    EXPECT_EQ(seen, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_TRUE(run.Value("v")->IsNull());

    // A value the hint does not hold leaves the variable; so does an unknown name.
    XiValue(run.Value("v")).AssignValue(XiValue("nosuch"));
    EXPECT_EQ(Shown(CallFirst(run, kXiTypeBoolean)), "FALSE");
    EXPECT_EQ(Shown(run.Value("v")), "nosuch");
    ASSERT_TRUE(run.Load("HintRead { Name(\"absent\") Value(v) Handle(r) }"));
    EXPECT_EQ(Shown(CallFirst(run, kXiTypeBoolean)), "FALSE");
    // Stepping passes over the whole hint collection.
    ASSERT_TRUE(run.Load("PropertyStep { Resource(r) NameOut(v) }"));
    EXPECT_EQ(Shown(CallFirst(run, kXiTypeBoolean)), "TRUE");
    EXPECT_EQ(Shown(run.Value("v")), "Count");
    EXPECT_EQ(Shown(CallFirst(run, kXiTypeBoolean)), "FALSE");
    ForgetProjectHandles(project.Get());
}

TEST(BuilderHintsTest, RepeatedValuesAndLaterEntriesAndRefusals) {
    auto project = XiHandle<XiImp>(XiMake<XiErrorImp>());
    const Composite schema = FormSchema();
    const char* const text = "Hints { Hint { HintName( \"h\" ) HintValue( \"early\" ) }\n"
                             "        Hint { HintName( \"h\" ) HintValue( \"x\" ) HintValue( \"x\" ) } }\n";
    auto errors = XiMake<XiErrorGroupImp>(0);
    const int32_t read = AddReadHandle(project, ReadResource(text, schema, XiError(errors)));
    ASSERT_EQ(errors->GetErrorCount(), 0);
    const int32_t write =
        AddWriteHandle(project, XiString("Bare"), std::make_unique<XiResNodeBuilder>(FormSchema(false)));

    StatementRunner run;
    run.Declare("r", kXiTypeLongInt, std::to_string(read).c_str());
    run.Declare("w", kXiTypeLongInt, std::to_string(write).c_str());
    run.Declare("v", kXiTypeVarString, "");
    ASSERT_TRUE(run.Load("HintRead { Name(\"h\") Value(v) Handle(r) }"));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Shown(CallFirst(run, kXiTypeBoolean)), "TRUE");
        EXPECT_EQ(Shown(run.Value("v")), "x") << "the later entry is read, and x never ends";
    }
    ASSERT_TRUE(run.Load("HintWrite { Name(\"h\") Value(\"x\") Handle(w) }"));
    EXPECT_EQ(Shown(CallFirst(run, kXiTypeBoolean)), "FALSE") << "no hint collection in the schema";
    ASSERT_TRUE(run.Load("HintWrite { Name(\"h\") Value(\"x\") Handle(r) }"));
    EXPECT_EQ(Shown(CallFirst(run, kXiTypeBoolean)), "FALSE") << "a read handle's number";
    ForgetProjectHandles(project.Get());
}

} // namespace
