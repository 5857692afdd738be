// The outline mode of the hierarchical editor beside a resource editor
// over a real source file in a temporary folder: selecting a row moves the
// editor's caret to the row's text, and without such an editor the
// selection stays.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "project/edit/resource_info.h"
#include "runtime/controls/resource_editor.h"
#include "tests/runtime/controls/hier/hier_fixture.h"

namespace hiertest {
namespace {

// The test body calls Load before it opens a window; SetUp only prepares the folder, an empty file
// list and the Root composite that the resource is attached to. The process id in the folder name
// keeps runs at the same time apart.
class HierOutlineTest : public HierTest {
protected:
    void SetUp() override {
        HierTest::SetUp();
        dir = std::filesystem::temp_directory_path() / ("qn_hier_outline_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "src");
        files = XiMake<XiResFileListImp>(nullptr);
        top = XiMake<XiResCompositePropertyImp>(XiString("Root"), -1);
        top->AddProperty(XiResProperty(schema), 0);
    }
    void TearDown() override {
        // The window goes first, then the node and file held by the application, then the resource
        // that owns them, so nothing still on screen refers to a resource that is already
        // detached. The folder is removed last.
        if (window.IsSet())
            (void)window->Close(true);
        window.Reset();
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        application->EditInPlace().SetHierEditNode(XiResNode());
        application->EditInPlace().SetResourceFile(XiHandle<XiResFileImp>());
        // A test that never calls Load has no info, and then there is nothing to detach.
        if (info.IsSet())
            info->Detach(files.Get());
        info.Reset();
        files.Reset();
        HierTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    // Reads the text as the resource and answers its window node.
    XiResNode Load(const std::string& text) {
        const std::string path = (dir / "src" / "a.qns").string();
        std::ofstream(path) << text;
        info = XiMake<XiResResourceInfoImp>(XiString("Res"), XiResProperty(top), XiString(path.c_str()),
                                            files.Get());
        info->Load(files.Get(), false);
        application->EditInPlace().SetResourceFile(info->GetMainFile());
        application->EditInPlace().SetResourceName(XiString("Res"));
        // The text has to begin with its window block, because the first child of the resource's
        // node is taken without looking at its kind.
        return XiResNode(info->GetNode()->ChildAt(0));
    }
    std::string Text() {
        XiResEditBufferImp& buffer = *info->GetMainFile()->GetEditBuffer();
        // The caller owns the array that GetRange returns and frees it with delete[].
        char* range = buffer.GetRange(0, buffer.GetLength());
        std::string text(range);
        delete[] range;
        return text;
    }

    std::filesystem::path dir;
    XiHandle<XiResCompositePropertyImp> top;
    XiHandle<XiResFileListImp> files;
    XiHandle<XiResResourceInfoImp> info;
};

TEST_F(HierOutlineTest, SelectingARowMovesTheEditorsCaretToItsText) {
    // The first line is 9 characters long and the second 17, and Frame is indented by 2, so its
    // name begins at offset 28 of this text.
    XiResNode node = Load("Window {\n  Title( \"abc\" )\n  Frame {\n    Color( 3 )\n  }\n}\n");
    ASSERT_TRUE(node.IsSet());
    // The window definition below names no node; the node to edit is handed over through the
    // application before the window is opened.
    application->EditInPlace().SetHierEditNode(node);
    window =
        Open({Control(kXiTypeResourceEditor, kXiHierOutlineEditorId, {}),
              Control(kHierOutlineType, kEditId, {Int(1513, 0), Int(1514, 0), Int(1515, 30), Int(1516, 80)})},
             {});
    auto* edit = Find<XiHierEditImp>(window, kEditId);
    auto* editor = Find<XiCvResourceEditorImp>(window, kXiHierOutlineEditorId);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(editor, nullptr);
    // RowOf needs the rows, so they are built here if opening has not done it yet.
    if (!edit->GetRootRow())
        edit->Refresh();
    XiResNode frame;
    node->FindChild(frame, kFrame);
    ASSERT_TRUE(frame.IsSet());
    XiEditNodeImp* row = RowOf(*edit, frame);
    ASSERT_NE(row, nullptr);
    // Frame does not stand at offset 0, so the caret can only match below if the selection moved
    // it.
    editor->SetCaret(0);
    edit->SetCurrentNode(XiHierNodeHandle(row), true);
    EXPECT_EQ(edit->GetCurrentNode().Get(), row);
    EXPECT_EQ(editor->View().caret_offset, static_cast<int32_t>(Text().find("Frame")));
}

TEST_F(HierOutlineTest, WithoutTheEditorTheSelectionStays) {
    XiResNode root = SampleTree();
    XiHierEditImp* edit = OpenEditor(root, kXiHierModeOutline);
    ASSERT_NE(edit, nullptr);
    XiResNode frame;
    root->FindChild(frame, kFrame);
    edit->SetCurrentNode(XiHierNodeHandle(RowOf(*edit, frame)), true);
    // Nothing was selected before, so a selection that stays is an empty one.
    EXPECT_TRUE(edit->GetCurrentNode().IsEmpty());
    // Nor does the outline open an insert list.
    XiHandle<XiControlImp> popup;
    edit->OpenPopup(popup, XiHierNodeHandle(RowOf(*edit, frame)), XiPoint{1, 1}, false);
    EXPECT_TRUE(popup.IsEmpty());
}

} // namespace
} // namespace hiertest
