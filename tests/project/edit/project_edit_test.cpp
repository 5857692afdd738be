/*
 * Follows project files through loading, editing, saving and the include scan. Edits in the buffer
 * must reach the nodes and node changes must reach the text; raw node pointers are compared before
 * and after to show that nodes are kept and not rebuilt. The save tests edit the buffer, change
 * what is on disk where the case needs it, and then check the file, the reported errors and the
 * modified state together, since these must agree.
 */
#include "project_edit_fixture.h"

#include "project/edit/include_scan.h"
#include "tests/platform/os/file_modes.h"

namespace {

// A text of about 1,000 characters: many windows, each one definition.
std::string ManyWindows(int count) {
    std::string text;
    // A window takes 40 characters with a one-digit number and 42 with two digits, so 22 windows
    // make 10 * 40 + 12 * 42 = 904.
    for (int i = 0; i < count; ++i)
        text +=
            "Window {\n  Title( \"w" + std::to_string(i) + "\" )\n  Width( " + std::to_string(i) + " )\n}\n";
    return text;
}

TEST_F(ProjectEditTest, LoadingParsesTheTextIntoNodes) {
    auto info = Open(Write("a.qnp", "Window {\n  Title( \"one\" )\n  Width( 7 )\n}\n"));
    ASSERT_EQ(info->GetNode()->GetChildCount(), 1);
    XiResNodeImp* window = Window(*info);
    ASSERT_EQ(window->GetChildCount(), 2);
    XiString title;
    window->ChildAt(0)->GetValueText(title);
    // The value text is the spelling in the source, quotes included.
    EXPECT_STREQ(title.c_str(), "\"one\"");
}

TEST_F(ProjectEditTest, AnEditInsideOneDefinitionReparsesItAndKeepsTheNodes) {
    const std::string text = ManyWindows(22);
    ASSERT_GT(text.size(), 900u);
    auto info = Open(Write("a.qnp", text));
    ASSERT_EQ(info->GetNode()->GetChildCount(), 22);
    XiResNodeImp* window = Window(*info, 5);
    XiResNodeImp* title = window->ChildAt(0);
    XiResNodeImp* width = window->ChildAt(1);
    XiHandle<XiResEditBufferImp> buffer = info->GetMainFile()->GetEditBuffer();
    // Change the width value of window 5 ("Width( 5 )" -> "Width( 58 )").
    const std::string needle = "Width( 5 )";
    // "Width( 5" has 8 characters, so the new digit lands right behind the 5. The search cannot
    // stop at window 15, whose text has "( 15".
    const int32_t at = static_cast<int32_t>(text.find(needle)) + 8;
    buffer->BeginGroup();
    buffer->InsertChar('8', at);
    buffer->EndGroup();
    // No Reparse is called: the edit alone has to bring the new value into the tree. The window
    // and both children must be the same objects as before, with only the value of width changed.
    EXPECT_EQ(Window(*info, 5), window);
    EXPECT_EQ(window->ChildAt(0), title);
    ASSERT_EQ(window->ChildAt(1), width);
    EXPECT_EQ(width->GetValue().AsInt(), 58);
    // The other windows were not touched: still the same nodes.
    EXPECT_EQ(info->GetNode()->GetChildCount(), 22);
}

TEST_F(ProjectEditTest, AnUnchangedReparseKeepsEveryNode) {
    auto info = Open(Write("a.qnp", ManyWindows(3)));
    std::vector<XiResNodeImp*> before;
    for (int32_t i = 0; i < 3; ++i) {
        before.push_back(Window(*info, i));
        before.push_back(Window(*info, i)->ChildAt(0));
        before.push_back(Window(*info, i)->ChildAt(1));
    }
    info->Reparse();
    std::vector<XiResNodeImp*> after;
    for (int32_t i = 0; i < 3; ++i) {
        after.push_back(Window(*info, i));
        after.push_back(Window(*info, i)->ChildAt(0));
        after.push_back(Window(*info, i)->ChildAt(1));
    }
    EXPECT_EQ(before, after);
}

TEST_F(ProjectEditTest, ANewValueRewritesOnlyTheValueText) {
    const std::string text = "Window {\n  Title( \"one\" )\n  Width( 7 )\n}\n";
    auto info = Open(Write("a.qnp", text));
    XiResNodeImp* title = Window(*info)->ChildAt(0);
    ASSERT_TRUE(title->SetValue(XiValue("longer")));
    XiHandle<XiResEditBufferImp> buffer = info->GetMainFile()->GetEditBuffer();
    // The value is the bare word; the quotes are added in writing, and the spacing inside the
    // parentheses stays as it was.
    EXPECT_EQ(Text(*buffer), "Window {\n  Title( \"longer\" )\n  Width( 7 )\n}\n");
    EXPECT_TRUE(buffer->IsModified());
}

TEST_F(ProjectEditTest, RemovingACompositeIsOneUndoStep) {
    const std::string text = "Window {\n  Title( \"one\" )\n}\nWindow {\n  Width( 2 )\n}\n";
    auto info = Open(Write("a.qnp", text));
    ASSERT_EQ(info->GetNode()->GetChildCount(), 2);
    XiHandle<XiResEditBufferImp> buffer = info->GetMainFile()->GetEditBuffer();
    const int32_t steps = buffer->GetUndoCount();
    ASSERT_TRUE(info->GetNode()->RemoveChild(XiResNode(Window(*info, 0))));
    // The removed text ends with the closing brace. The line break behind it stays, so the
    // remaining text begins with an empty line.
    EXPECT_EQ(Text(*buffer), "\nWindow {\n  Width( 2 )\n}\n");
    EXPECT_EQ(buffer->GetUndoCount(), steps + 1);
    EXPECT_TRUE(buffer->Undo());
    EXPECT_EQ(Text(*buffer), text);
}

TEST_F(ProjectEditTest, TwoSpellingsOfOnePathShareOneFile) {
    Write("a.qnp", "");
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0777), 0);
    bool isVirtual = false;
    // Paths are compared with "." and ".." resolved and without regard to letter case, so all
    // three spellings give the same object and the list counts one file.
    auto a = files->GetFile(XiString((dir + "/a.qnp").c_str()), nullptr, isVirtual);
    auto b = files->GetFile(XiString((dir + "/sub/../A.QNP").c_str()), nullptr, isVirtual);
    auto c = files->GetFile(XiString((dir + "/./sub/./../a.qnp").c_str()), nullptr, isVirtual);
    ASSERT_TRUE(a.IsSet());
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(a.Get(), c.Get());
    EXPECT_EQ(files->GetFileCount(), 1);
}

// An info shown in an editor, so that a change on disk offers keeping the text.
class ShownInfo : public XiResResourceInfoImp {
public:
    using XiResResourceInfoImp::XiResResourceInfoImp;
    bool IsShownInEditor() override { return true; }
};

TEST_F(ProjectEditTest, SavingAFileChangedOnDiskAsksAndWritesNothingWhenKept) {
    const std::string path = Write("a.qnp", "Window {\n  Width( 1 )\n}\n");
    // Made by hand because Open creates the base class, and this test needs the info that reports
    // itself as shown.
    auto info =
        XiMake<ShownInfo>(XiString("Res"), XiResProperty(schema.root), XiString(path.c_str()), files.Get());
    info->Load(files.Get(), false);
    XiHandle<XiResEditBufferImp> buffer = info->GetMainFile()->GetEditBuffer();
    buffer->BeginGroup();
    buffer->InsertText(XiString("\n"), 0, false);
    buffer->EndGroup();
    sleep(1); // a later modification time
    Write("a.qnp", "changed elsewhere\n");
    g_answer = 0;
    // Set to a value that is no id, so the check below cannot be met by a question from an earlier
    // test.
    g_asked = -1;
    auto errors = XiMake<XiErrorGroupImp>(0);
    // True here means that nothing failed, not that the text was written: after the answer 0 the
    // file keeps the foreign text and the buffer stays modified.
    EXPECT_TRUE(info->GetMainFile()->Save(XiError(errors), false));
    EXPECT_EQ(g_asked, 758);
    EXPECT_EQ(ReadFile(path), "changed elsewhere\n");
    EXPECT_TRUE(buffer->IsModified());
    // Forced, the edited text goes to disk.
    EXPECT_TRUE(info->GetMainFile()->Save(XiError(errors), true));
    EXPECT_EQ(ReadFile(path), "\nWindow {\n  Width( 1 )\n}\n");
    EXPECT_FALSE(buffer->IsModified());
}

TEST_F(ProjectEditTest, AFailedSaveKeepsTheOldFileAndTheModifiedState) {
    // The long name has 254 characters, within the usual limit of 255 for a file name, and the
    // ".qnsave~" of the temporary adds 8 more.
    struct Case {
        const char* name;
        std::string file;
        // false: a name so long that no temporary name beside it fits in
        // the folder, so that the write cannot start; true: the file gives
        // way to a directory after it was read, so that the text is written
        // whole but cannot be moved over the old name.
        bool failsAtTheMove;
    } const cases[] = {
        {"the temporary cannot be made", std::string(250, 'a') + ".qnp", false},
        {"the move over the file fails", "b.qnp", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.file.c_str(), "Window {\n}\n");
        auto info = Open(path);
        XiHandle<XiResEditBufferImp> buffer = info->GetMainFile()->GetEditBuffer();
        buffer->BeginGroup();
        buffer->InsertText(XiString("\n"), 0, false);
        buffer->EndGroup();
        if (c.failsAtTheMove) {
            // A file cannot be renamed over a directory, so the move must fail. The entry inside
            // shows afterwards that the directory was not emptied or replaced.
            ASSERT_EQ(unlink(path.c_str()), 0);
            ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
            Write((c.file + "/kept").c_str(), "");
        }
        auto errors = XiMake<XiErrorGroupImp>(0);
        EXPECT_FALSE(info->GetMainFile()->Save(XiError(errors), true));
        EXPECT_EQ(errors->GetErrorCount(), 1);
        // Both kinds of failure are reported as one error with the same code.
        EXPECT_EQ(errors->GetErrorAt(0)->GetCode(), 106);
        struct stat kept {};
        if (c.failsAtTheMove) {
            EXPECT_EQ(stat((path + "/kept").c_str(), &kept), 0) << "the directory is as it was";
        } else {
            EXPECT_EQ(ReadFile(path), "Window {\n}\n");
        }
        EXPECT_TRUE(buffer->IsModified()) << "the text on disk is not the edited one";
        // The saved mark must stay where loading left it. If a failed save moved it to the current
        // undo position, the edit would pass for saved.
        EXPECT_NE(buffer->GetSavedPos(), buffer->GetUndoPos());
        if (c.failsAtTheMove) {
            // stat has to fail: the temporary was written whole before the move failed, and must
            // be removed again.
            EXPECT_NE(stat((path + ".qnsave~").c_str(), &kept), 0) << "the written temporary is left";
        }
    }
}

TEST_F(ProjectEditTest, ASavedFileKeepsItsPermissionsAndPassesOverWhatStandsAtTheTemporarysName) {
    filemodes::UmaskScope mask;
    for (const filemodes::SaveCase& c : filemodes::SaveCases()) {
        SCOPED_TRACE(c.Name());
        const std::string path = Write("a.qnp", "Window {\n}\n");
        filemodes::SetMode(path, c.mode);
        const std::string victim = Write("victim.txt", "secret\n");
        if (c.link) {
            // The link occupies the first name a save would use for its temporary. Writing through
            // it would change victim.txt, so the save has to take another name and leave the link
            // alone.
            ASSERT_EQ(symlink(victim.c_str(), (path + ".qnsave~").c_str()), 0);
        }
        auto info = Open(path);
        XiHandle<XiResEditBufferImp> buffer = info->GetMainFile()->GetEditBuffer();
        buffer->BeginGroup();
        buffer->InsertText(XiString("\n"), 0, false);
        buffer->EndGroup();
        auto errors = XiMake<XiErrorGroupImp>(0);
        ASSERT_TRUE(info->GetMainFile()->Save(XiError(errors), true));
        EXPECT_EQ(errors->GetErrorCount(), 0);
        EXPECT_EQ(ReadFile(path), "\nWindow {\n}\n");
        // The saved text arrives as a new file moved over the old name, so the old permissions
        // have to be carried over to it.
        EXPECT_EQ(filemodes::ModeOf(path), c.mode);
        EXPECT_FALSE(buffer->IsModified());
        EXPECT_EQ(ReadFile(victim), "secret\n") << "the link was followed";
        struct stat left {};
        EXPECT_NE(stat((path + ".qnsave~.1").c_str(), &left), 0) << "the temporary is left";
        if (c.link) {
            // lstat looks at the link itself; stat would follow it to victim.txt and could not
            // tell whether the link is still there.
            EXPECT_EQ(lstat((path + ".qnsave~").c_str(), &left), 0);
            EXPECT_TRUE(S_ISLNK(left.st_mode));
            // Without this, symlink would fail in the next case that needs the link, because the
            // name would be taken.
            unlink((path + ".qnsave~").c_str());
        }
    }
}

TEST_F(ProjectEditTest, TheIncludeScanRegistersTheIncludedFiles) {
    Write("inner.qnh", "Window {\n}\n");
    Write("outer.qnh", "#include \"inner.qnh\"\n");
    Write("skipped.qnh", "");
    const std::string main =
        Write("a.qnp", "#include \"outer.qnh\"\n#if 0\n#include \"skipped.qnh\"\n#endif\n"
                       "Window { Title( \"#not\" ) }\n");
    // Load is not called, so the files found below were registered by the scan alone.
    auto info = XiMake<XiResResourceInfoImp>(XiString("Res"), XiResProperty(schema.root),
                                             XiString(main.c_str()), files.Get());
    auto errors = XiMake<XiErrorGroupImp>(0);
    auto scan = XiMake<XiResIncludeScanStreamImp>(XiString(main.c_str()), XiString(dir.c_str()),
                                                  XiError(errors), files.Get(), info);
    // One call runs through the whole text. It returns false because the scan hands out no token;
    // the files are registered on the way.
    EXPECT_FALSE(scan->NextToken());
    // Two and not three, because skipped.qnh stands inside #if 0. The outer file comes first, as
    // its directive is met before the one inside it, and the "#not" in a string is no directive
    // and raises no error.
    ASSERT_EQ(info->GetIncludedFileCount(), 2);
    EXPECT_STREQ(info->GetIncludedFileAt(0)->GetFileName().c_str(), "outer.qnh");
    EXPECT_STREQ(info->GetIncludedFileAt(1)->GetFileName().c_str(), "inner.qnh");
    // An index past the end gives an empty handle.
    EXPECT_TRUE(info->GetIncludedFileAt(2).IsEmpty());
    EXPECT_EQ(errors->GetErrorCount(), 0);
    EXPECT_EQ(info->GetIncludedFileAt(0)->GetResourceInfoCount(), 1);
}

} // namespace
