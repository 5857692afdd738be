#include "project_edit_fixture.h"

namespace {

int g_created = 0;
void CountCreated(const XiResNode&) {
    ++g_created;
}

// Counts the nodes made while it lives: a parse makes one for every
// definition it reads (and then reuses the existing node where it can).
class CreationCount {
public:
    CreationCount() : previous_(XiResNodeImp::GetNodeCreatedHook()) {
        g_created = 0;
        XiResNodeImp::SetNodeCreatedHook(CountCreated);
    }
    ~CreationCount() { XiResNodeImp::SetNodeCreatedHook(previous_); }
    int Count() const { return g_created; }

private:
    XiResNodeCreatedHook previous_;
};

// Every node of the tree in depth-first order.
void Collect(XiResNodeImp* node, std::vector<XiResNodeImp*>& out) {
    out.push_back(node);
    for (int32_t i = 0; i < node->GetChildCount(); ++i)
        Collect(node->ChildAt(i), out);
}
std::vector<XiResNodeImp*> Nodes(XiResResourceInfoImp& info) {
    std::vector<XiResNodeImp*> out;
    Collect(info.GetNode().Get(), out);
    return out;
}

// 1,000 characters of windows; window 5's title definition is 40
// characters long.
std::string Windows(int& count) {
    std::string text;
    for (count = 0;; ++count) {
        const std::string title = count == 5 ? "a title of twenty-six char" : "w" + std::to_string(count);
        const std::string window =
            "Window {\n  Title( \"" + title + "\" )\n  Width( " + std::to_string(count) + " )\n}\n";
        if (text.size() + window.size() > 1000)
            break;
        text += window;
    }
    text.resize(1000, '\n');
    return text;
}

TEST_F(ProjectEditTest, AnEditInsideOneDefinitionRereadsOnlyThatDefinition) {
    int windows = 0;
    const std::string text = Windows(windows);
    ASSERT_NE(text.find("\n  Title( \"a title of twenty-six char\" )\n"), std::string::npos);
    ASSERT_EQ(std::string("\n  Title( \"a title of twenty-six char\" )").size(), 40u);
    auto info = Open(Write("a.qnp", text));
    XiResEditBufferImp& buffer = Buffer(*info);
    const std::vector<XiResNodeImp*> before = Nodes(*info);
    ASSERT_EQ(before.size(), 1u + 3u * static_cast<size_t>(windows));
    {
        CreationCount created;
        TypeAt(buffer, "X", static_cast<int32_t>(text.find("twenty")));
        EXPECT_EQ(created.Count(), 1); // the title, and nothing else, was read again
    }
    EXPECT_EQ(Nodes(*info), before);
    XiString title;
    Window(*info, 5)->ChildAt(0)->GetValueText(title);
    EXPECT_STREQ(title.c_str(), "\"a title of Xtwenty-six char\"");
    EXPECT_FALSE(buffer.IsFullReparsePending());

    // Pasting 60 characters at once is above the limit: every resource of
    // the file is parsed again, and still keeps its nodes.
    {
        CreationCount created;
        buffer.BeginGroup();
        buffer.InsertText(XiString(std::string(60, 'y').c_str()), static_cast<int32_t>(text.find("twenty")),
                          false);
        buffer.EndGroup();
        EXPECT_EQ(created.Count(), 3 * windows);
    }
    EXPECT_EQ(Nodes(*info), before);
}

// The limit is a twentieth of the text with the edit in it.
TEST_F(ProjectEditTest, TheLimitCountsTheInsertedCharacters) {
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "Window {\n  Title( \"t" + std::to_string(10 + i) + "\" )\n}\n";
    text.resize(1000, '\n');
    auto info = Open(Write("a.qnp", text));
    XiResEditBufferImp& buffer = Buffer(*info);
    // "\n  Title( \"t15\" )" is 17 characters; with 34 more the stretch to
    // read is 51: above a twentieth of the old length (50), within a
    // twentieth of the new one (1,034 / 20 = 51).
    const int32_t at = static_cast<int32_t>(text.find("t15")) + 1;
    CreationCount created;
    buffer.BeginGroup();
    buffer.InsertText(XiString(std::string(34, 'x').c_str()), at, false);
    buffer.EndGroup();
    EXPECT_EQ(created.Count(), 1);
    XiString title;
    Window(*info, 5)->ChildAt(0)->GetValueText(title);
    EXPECT_EQ(std::string(title.c_str()), "\"t" + std::string(34, 'x') + "15\"");
}

// Changing a property's keyword in the text gives a new node; the old one
// leaves the tree and takes no text with it.
TEST_F(ProjectEditTest, ANewKeywordGivesANewNodeAndKeepsTheText) {
    const std::string text = "Window {\n  Title( \"a\" )\n  Width( 5 )\n}\n";
    auto info = Open(Write("a.qnp", text));
    XiResEditBufferImp& buffer = Buffer(*info);
    XiResNode width(Window(*info)->ChildAt(1));
    const int32_t at = static_cast<int32_t>(text.find("Width"));
    buffer.BeginGroup();
    buffer.Delete(at, 5, true);
    buffer.InsertText(XiString("Height"), at, false);
    buffer.EndGroup();
    const std::string edited = "Window {\n  Title( \"a\" )\n  Height( 5 )\n}\n";
    EXPECT_EQ(Text(buffer), edited);
    ASSERT_EQ(Window(*info)->GetChildCount(), 2) << Describe(buffer);
    XiResNodeImp* height = Window(*info)->ChildAt(1);
    EXPECT_STREQ(height->GetProperty()->GetName().c_str(), "Height");
    EXPECT_EQ(height->GetValue().AsInt(), 5);
    EXPECT_EQ(width->GetParentPointer(), nullptr);
    info->Reparse();
    EXPECT_EQ(Text(buffer), edited);
    EXPECT_EQ(Window(*info)->ChildAt(1), height);
}

// A property that a macro name starts keeps its node through reparses and
// edits around it, and its piece marks where the definition begins.
TEST_F(ProjectEditTest, AMacroStartedPropertyKeepsItsNode) {
    std::string text = "#define W Width( 5 )\nWindow {\n  W\n  Title( \"x\" )\n}\n";
    text.resize(1000, '\n'); // long enough for partial reparses
    auto info = Open(Write("a.qnp", text));
    XiResEditBufferImp& buffer = Buffer(*info);
    ASSERT_EQ(Window(*info)->GetChildCount(), 2) << Describe(buffer);
    XiResNode width;
    Window(*info)->FindChild(width, 102);
    ASSERT_TRUE(width.IsSet());
    EXPECT_EQ(width->GetValue().AsInt(), 5);
    const int32_t macro = static_cast<int32_t>(text.find("  W\n"));
    XiEditDescriptor* finger = buffer.FindDescriptor(macro + 2);
    auto* piece = static_cast<XiResEditDescriptor*>(finger->GetFound());
    EXPECT_TRUE(piece->startsDefinition) << Describe(buffer);
    ASSERT_EQ(piece->startedNodes.GetCount(), 1);
    EXPECT_EQ(piece->startedNodes.At(0).Get(), width.Get());
    const std::vector<XiResNodeImp*> before = Nodes(*info);
    info->Reparse();
    EXPECT_EQ(Nodes(*info), before);
    // An edit in the title after the macro rereads the title only.
    {
        CreationCount created;
        TypeAt(buffer, "y", static_cast<int32_t>(text.find("x\"")));
        EXPECT_EQ(created.Count(), 1);
    }
    EXPECT_EQ(Nodes(*info), before);
    EXPECT_EQ(width->GetParentPointer(), Window(*info));
}

// Registers the includes that a parse of its file opens with a resource,
// as the resource editor does.
class IncludeRegistrar : public XiResFileClientImp {
    XI_TYPE_OWN(IncludeRegistrar)
public:
    explicit IncludeRegistrar(XiResResourceInfoImp* info) : info_(info) {}
    void OnModifiedChanged(XiResEditBufferImp*) override {}
    void OnIncludeOpened(XiResFileImp* file) override {
        opened.push_back(file->GetFileName().c_str());
        info_->AddIncludedFile(file);
    }
    void OnNotification3(XiResFileImp*) override {}
    void OnFileWritten(XiResFileImp*) override {}
    void OnNotification5() override {}
    void OnNotification6() override {}
    std::vector<std::string> opened;

private:
    XiResResourceInfoImp* info_;
};

class IncludeTest : public ProjectEditTest {
protected:
    // The window of the resource whose first child has the keyword id.
    static XiResNodeImp* WindowWith(XiResResourceInfoImp& info, XiResKeywordId id) {
        for (int32_t i = 0; i < info.GetNode()->GetChildCount(); ++i) {
            XiResNodeImp* window = info.GetNode()->ChildAt(i);
            if (window->GetChildCount() > 0 && window->ChildAt(0)->GetKeywordId() == id)
                return window;
        }
        ADD_FAILURE() << "no window with " << id;
        return info.GetNode()->ChildAt(0);
    }
    // a.qnp includes inc.qnh (both long enough for partial reparses); the
    // resource "Res" of a.qnp is loaded with a registrar on a.qnp.
    void SetUp() override {
        ProjectEditTest::SetUp();
        std::string inc = "Window {\n  Width( 5 )\n}\n";
        inc.resize(1000, '\n');
        incPath = Write("inc.qnh", inc);
        std::string main = "#include \"" + incPath + "\"\nWindow {\n  Title( \"t\" )\n}\n";
        main.resize(1000, '\n');
        res = XiMake<XiResResourceInfoImp>(XiString("Res"), XiResProperty(schema.root),
                                           XiString(Write("a.qnp", main).c_str()), files.Get());
        registrar = XiMake<IncludeRegistrar>(res.Get());
        res->GetMainFile()->AddClient(registrar);
        res->Load(files.Get(), false);
        bool isVirtual = false;
        incFile = files->GetFile(XiString(incPath.c_str()), nullptr, isVirtual);
    }
    void TearDown() override {
        res->GetMainFile()->RemoveClient(registrar.Get());
        res.Reset();
        incFile.Reset();
        ProjectEditTest::TearDown();
    }
    std::string incPath;
    XiHandle<XiResResourceInfoImp> res;
    XiHandle<IncludeRegistrar> registrar;
    XiHandle<XiResFileImp> incFile;
};

TEST_F(IncludeTest, TheIncludedTextIsReadFromTheIncludedFilesBuffer) {
    ASSERT_EQ(res->GetNode()->GetChildCount(), 2);
    XiResNodeImp* included = WindowWith(*res, 102);
    ASSERT_EQ(included->GetChildCount(), 1);
    EXPECT_EQ(included->ChildAt(0)->GetValue().AsInt(), 5);
    EXPECT_NE(WindowWith(*res, 101), included);
    EXPECT_EQ(registrar->opened, (std::vector<std::string>{"inc.qnh"}));
    ASSERT_EQ(res->GetIncludedFileCount(), 1);
    EXPECT_EQ(res->GetIncludedFileAt(0).Get(), incFile.Get());
    EXPECT_EQ(incFile->GetIncludingFile(), res->GetMainFile().Get());
    // The included text's pieces carry the including resource's nodes,
    // in a list of the included file's buffer named after the resource.
    XiResEditBufferImp& inc = *incFile->GetEditBuffer();
    XiString list;
    inc.GetListName(list);
    EXPECT_STREQ(list.c_str(), "Res");
    EXPECT_EQ(inc.FindNodePosition(included), 0);
    EXPECT_FALSE(inc.GetCurrentContext()->isMainFile);
    // A reparse keeps every node, the included ones too.
    const std::vector<XiResNodeImp*> before = Nodes(*res);
    res->Reparse();
    EXPECT_EQ(Nodes(*res), before);
    EXPECT_EQ(res->GetIncludedFileCount(), 1);
}

TEST_F(IncludeTest, EditingTheIncludedFileUpdatesTheIncludingResource) {
    XiResEditBufferImp& inc = *incFile->GetEditBuffer();
    const std::vector<XiResNodeImp*> before = Nodes(*res);
    {
        CreationCount created;
        TypeAt(inc, "7", Text(inc).find("5"));
        EXPECT_EQ(created.Count(), 1);
    }
    EXPECT_EQ(Nodes(*res), before);
    EXPECT_EQ(WindowWith(*res, 102)->ChildAt(0)->GetValue().AsInt(), 75);
}

// The included file is also the main file of a resource of its own: an edit
// of its text updates both resources, whichever context is selected.
TEST_F(IncludeTest, EveryContextOfTheTextFollowsAnEdit) {
    auto own = XiMake<XiResResourceInfoImp>(XiString("Inc"), XiResProperty(schema.root),
                                            XiString(incPath.c_str()), files.Get());
    own->Load(files.Get(), false);
    ASSERT_EQ(own->GetMainFile().Get(), incFile.Get());
    ASSERT_EQ(incFile->GetResourceInfoCount(), 2);
    XiResEditBufferImp& inc = *incFile->GetEditBuffer();
    ASSERT_EQ(own->GetNode()->GetChildCount(), 1);
    XiResNodeImp* ownWidth = own->GetNode()->ChildAt(0)->ChildAt(0);
    XiResNodeImp* resWidth = WindowWith(*res, 102)->ChildAt(0);
    ASSERT_NE(ownWidth, resWidth);
    for (const char* selected : {"Inc", "Res"}) {
        SCOPED_TRACE(selected);
        ASSERT_TRUE(incFile->SelectResourceInfo(XiString(selected)));
        TypeAt(inc, "1", Text(inc).find("( ") + 2);
        EXPECT_EQ(ownWidth->GetValue().AsInt(), resWidth->GetValue().AsInt());
        XiString list;
        inc.GetListName(list);
        EXPECT_STREQ(list.c_str(), selected); // the selection stays
    }
    EXPECT_EQ(ownWidth->GetValue().AsInt(), 115);
    EXPECT_EQ(own->GetNode()->ChildAt(0)->ChildAt(0), ownWidth);
    EXPECT_EQ(WindowWith(*res, 102)->ChildAt(0), resWidth);
    own.Reset();
}

} // namespace
