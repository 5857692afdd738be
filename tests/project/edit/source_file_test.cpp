#include "project_edit_fixture.h"

namespace {

// An info shown in an editor that records what it is told.
class ShownInfo : public XiResResourceInfoImp {
public:
    using XiResResourceInfoImp::XiResResourceInfoImp;
    bool IsShownInEditor() override { return true; }
    void OnKeepBuffer(XiResFileImp*, const XiString&) override { ++kept; }
    int kept = 0;
};

TEST_F(ProjectEditTest, AChangeOnDiskIsAnsweredAsTheUserChooses) {
    const std::string original = "Window {\n  Width( 1 )\n}\n";
    const std::string edited = "\n" + original;
    const std::string elsewhere = "Window {\n  Width( 2 )\n}\nWindow {\n}\n";
    struct Case {
        const char* name;
        bool shown;
        bool modified;
        int answer;
        int question;
        const std::string& disk;   // the file afterwards
        const std::string& buffer; // the text afterwards
        int windows;               // the resource's nodes afterwards
    } cases[] = {
        {"edited text kept", true, true, 0, 758, elsewhere, edited, 1},
        {"edited text reloaded", true, true, 1, 758, elsewhere, elsewhere, 2},
        {"edited text saved over", true, true, 2, 758, edited, edited, 1},
        {"not shown: reloaded", false, true, 0, 759, elsewhere, elsewhere, 2},
        {"not shown: saved over", false, true, 1, 759, edited, edited, 1},
        {"unmodified: reloaded", true, false, 0, 759, elsewhere, elsewhere, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("a.qnp", original);
        XiHandle<ShownInfo> shown;
        XiHandle<XiResResourceInfoImp> used;
        const XiString name("Res"), file(path.c_str());
        if (c.shown)
            used = shown = XiMake<ShownInfo>(name, XiResProperty(schema.root), file, files.Get());
        else
            used = XiMake<XiResResourceInfoImp>(name, XiResProperty(schema.root), file, files.Get());
        used->Load(files.Get(), false);
        XiResFileImp& source = *used->GetMainFile();
        XiResEditBufferImp& buffer = *source.GetEditBuffer();
        if (c.modified) {
            buffer.BeginGroup();
            buffer.InsertText(XiString("\n"), 0, false);
            buffer.EndGroup();
        }
        Write("a.qnp", elsewhere);
        g_answer = c.answer;
        g_asked = -1;
        auto errors = XiMake<XiErrorGroupImp>(0);
        source.CheckChangedOnDisk(XiError(errors));
        EXPECT_EQ(g_asked, c.question);
        EXPECT_EQ(ReadFile(path), c.disk);
        EXPECT_EQ(Text(buffer), c.modified || c.answer == 0 ? c.buffer : original);
        EXPECT_EQ(used->GetNode()->GetChildCount(), c.windows);
        EXPECT_EQ(errors->GetErrorCount(), 0);
        if (c.shown) {
            EXPECT_EQ(shown->kept, c.answer == 0 && c.modified ? 1 : 0);
        }
        used->Detach(files.Get());
    }
}

TEST_F(ProjectEditTest, ReloadReadsTheDiskAndRebuildsTheNodes) {
    const std::string path = Write("a.qnp", "Window {\n  Width( 1 )\n}\n");
    auto info = Open(path);
    XiResEditBufferImp& buffer = Buffer(*info);
    TypeAt(buffer, "Window {\n}\n", 0);
    ASSERT_EQ(info->GetNode()->GetChildCount(), 2);
    Write("a.qnp", "Window {\n  Title( \"new\" )\n}\n");
    info->GetMainFile()->Reload();
    EXPECT_EQ(Text(buffer), "Window {\n  Title( \"new\" )\n}\n");
    EXPECT_FALSE(buffer.IsModified());
    ASSERT_EQ(info->GetNode()->GetChildCount(), 1);
    XiString title;
    Window(*info)->ChildAt(0)->GetValueText(title);
    EXPECT_STREQ(title.c_str(), "\"new\"");
    // The reloaded text is marked with the new nodes.
    ASSERT_TRUE(Window(*info)->ChildAt(0)->SetValue(XiValue("newer")));
    EXPECT_EQ(Text(buffer), "Window {\n  Title( \"newer\" )\n}\n");
}

// A root scope that records the resource name it is told.
class NamedScope : public XiResScopeImp {
public:
    void TakeResourceName(const XiString& name) override { told = name.c_str(); }
    std::string told;
};
NamedScope* g_scope = nullptr;
void GiveRootsAScope(const XiResNode& node) {
    if (node->IsRoot()) {
        auto scope = XiMake<NamedScope>();
        g_scope = scope.Get();
        node->SetContext(scope);
    }
}

TEST_F(ProjectEditTest, LoadingTellsTheRootsContextTheResourceName) {
    const std::string path = Write("a.qnp", "Window {\n}\n");
    for (bool name : {true, false}) {
        SCOPED_TRACE(name);
        XiResNodeCreatedHook previous = XiResNodeImp::GetNodeCreatedHook();
        XiResNodeImp::SetNodeCreatedHook(GiveRootsAScope);
        auto info = XiMake<XiResResourceInfoImp>(XiString("Res"), XiResProperty(schema.root),
                                                 XiString(path.c_str()), files.Get());
        info->Load(files.Get(), name);
        XiResNodeImp::SetNodeCreatedHook(previous);
        ASSERT_NE(g_scope, nullptr);
        EXPECT_EQ(g_scope->told, name ? "Res" : "");
        info->Detach(files.Get());
        g_scope = nullptr;
    }
}

TEST_F(ProjectEditTest, VirtualDirectoriesAreCanonicalAndCreatedOnDemand) {
    ASSERT_EQ(mkdir((dir + "/exists").c_str(), 0777), 0);
    struct Case {
        std::string given;
        std::string path;
        std::string existing;
    } cases[] = {
        {dir + "/exists/./new/../deeper/more", dir + "/exists/deeper/more", dir + "/exists"},
        {dir + "\\exists\\sub", dir + "/exists/sub", dir + "/exists"},
        {"/no_such_top_qn/a", "/no_such_top_qn/a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        auto directory = XiMake<XiResVirtualDirectoryImp>(XiString(c.given.c_str()));
        EXPECT_STREQ(directory->GetPath().c_str(), c.path.c_str());
        EXPECT_STREQ(directory->GetExistingPrefix().c_str(), c.existing.c_str());
    }
    // Relative to the current directory.
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    auto relative = XiMake<XiResVirtualDirectoryImp>(XiString("./exists/../x"));
    EXPECT_STREQ(relative->GetPath().c_str(), (dir + "/x").c_str());
    ASSERT_EQ(chdir(saved), 0);

    // A directory that exists needs no virtual one; a missing one is made
    // only when asked, and found again afterwards.
    XiHandle<XiResVirtualDirectoryImp> found;
    const XiString missing((dir + "/exists/a/b").c_str());
    EXPECT_TRUE(files->FindVirtualDirectory(XiString((dir + "/exists").c_str()), found, true));
    EXPECT_TRUE(found.IsEmpty());
    EXPECT_FALSE(files->FindVirtualDirectory(missing, found, false));
    EXPECT_TRUE(files->AddVirtualDirectory(missing));
    EXPECT_TRUE(files->FindVirtualDirectory(missing, found, false));
    ASSERT_TRUE(found.IsSet());
    EXPECT_STREQ(found->GetPath().c_str(), missing.c_str());
    auto errors = XiMake<XiErrorGroupImp>(0);
    EXPECT_TRUE(files->CreateDirectory(missing, XiError(errors)));
    struct stat st;
    EXPECT_EQ(stat(missing.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // A directory under a plain file cannot be made: 102.
    Write("plain", "");
    auto blocked = XiMake<XiResVirtualDirectoryImp>(XiString((dir + "/plain/sub").c_str()));
    EXPECT_FALSE(blocked->CreateDirectories(XiError(errors)));
    ASSERT_EQ(errors->GetErrorCount(), 1);
    EXPECT_EQ(errors->GetErrorAt(0)->GetCode(), 102);
}

// The view of a removed resource's text: what the file asks of it, with the
// save question's state at the time.
class ClosingView : public XiBufferEditorImp {
    XI_TYPE_OWN(ClosingView)
public:
    ClosingView(XiResEditBufferImp& buffer, int32_t state) : buffer_(buffer) { editorState_ = state; }
    void RecalcExtents() override {}
    void RebuildLineTable() override {}
    void SetCaretPosition(int32_t) override {}
    void SetReadOnly(bool) override {}
    void RepaintAll() override {}
    void CloseWindow() override {
        calls.push_back(std::string("close, asking ") + (buffer_.GetPromptOnClose() ? "yes" : "no"));
    }
    std::vector<std::string> calls;

private:
    XiResEditBufferImp& buffer_;
};

// A resource taken out of the project closes the window of the editor that
// shows its file, without the question about the changed text; an editor
// whose state forbids it stays, asking as before.
TEST_F(ProjectEditTest, RemovingAResourceClosesItsEditorsWindowWithoutTheSaveQuestion) {
    struct Case {
        const char* name;
        int32_t state;
        std::vector<std::string> calls;
        bool asksAfterwards;
    } cases[] = {
        {"a plain editor", 0, {"close, asking no"}, false},
        {"an editor that stays", 1, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("a.qnp", "Window {\n}\n");
        auto info = Open(path);
        XiHandle<XiResFileImp> file = info->GetMainFile();
        XiHandle<XiResEditBufferImp> buffer = file->GetEditBuffer();
        TypeAt(*buffer, "\n", 0);
        auto view = XiMake<ClosingView>(*buffer, c.state);
        buffer->SetEditor(view);
        info->Detach(files.Get());
        info.Reset();
        EXPECT_EQ(view->calls, c.calls);
        EXPECT_EQ(buffer->GetPromptOnClose(), c.asksAfterwards);
        buffer->SetEditor(XiHandle<XiBufferEditorImp>());
    }
}

} // namespace
